#include "lines/DetFactura.h"

#include "catalogs40/ClavesCatalogo.h"
#include "lines/LeeFilas.h"
#include "platform/db/Search.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"

namespace nuv::lines {

namespace {

const QString kCamposArticulo = QStringLiteral(
    "SELECT ARTICULO, DESCRIPCION, PRECIO, UNIDAD, COALESCE(GRAVADO, 0) AS GRAVADO, COALESCE(PGRAVADO, 0) AS PGRAVADO, "
    "COALESCE(DESCRIPDESCUENTO, 'Descuento:') AS DESCRIPDESCUENTO, COALESCE(PDESCUENTO, 0) AS PDESCUENTO, "
    "COALESCE(CLAVEPRODSERV, '') AS CLAVEPRODSERV, COALESCE(CLAVEUNIDAD, '') AS CLAVEUNIDAD, ID, "
    "COALESCE(OBJETOIMP, '') AS OBJETOIMP FROM ARTICULOS");

bool leeArticulos(db::Db& db, const QString& sql, const QVariantList& params, QList<ArticuloLista>& filas,
                  QString* error)
{
    bool ok = false;
    filas = leeFilas<ArticuloLista>(
        db, sql, params,
        [](db::Query& q) {
            ArticuloLista a;
            a.articulo = q.text(QStringLiteral("ARTICULO"));
            a.descripcion = q.text(QStringLiteral("DESCRIPCION"));
            a.precio = Decimal::fromVariant(q.value(QStringLiteral("PRECIO")));
            a.unidad = q.text(QStringLiteral("UNIDAD"));
            a.gravado = int(q.integer(QStringLiteral("GRAVADO")));
            a.pgravado = Decimal::fromVariant(q.value(QStringLiteral("PGRAVADO")));
            const QString descuento = q.text(QStringLiteral("DESCRIPDESCUENTO"));
            // An article saved with the box's hint left holds no text.
            a.descripDescuentoLista = descuento.isEmpty() ? kEtiquetaDescuento : descuento;
            a.descripDescuento = TextoDescuento(descuento);
            a.pdescuento = Decimal::fromVariant(q.value(QStringLiteral("PDESCUENTO")));
            a.claveProdServ = q.text(QStringLiteral("CLAVEPRODSERV"));
            a.claveUnidad = q.text(QStringLiteral("CLAVEUNIDAD"));
            a.id = q.integer(QStringLiteral("ID"));
            a.objetoImp = q.text(QStringLiteral("OBJETOIMP")).trimmed();
            return a;
        },
        error, &ok);
    return ok;
}

} // namespace

DetFactura::DetFactura(db::Db& db, const QString& usuario, PartidasDocumento& documento)
    : impuestos(db, EditorImpuestos::Uso::Linea), aduanas(db), m_db(db), m_usuario(usuario), m_documento(documento)
{
    impuestos.tipoDocumento = [this] { return m_documento.tipoDocumento; };
    aduanas.tipoDocumento = [this] { return m_documento.tipoDocumento; };
}

QString DetFactura::claveObjetoImp() const
{
    return catalogs40::ExtraeClaveCombo(objetoImp);
}

bool DetFactura::Form_Load(int modoOperacion, QString* error)
{
    ModoOperacion = modoOperacion;
    linea = LineaDocumento{};
    objetoImp.limpia();
    bool ok = aduanas.carga(error);
    ok = catalogs40::LlenaComboObjetoImp(m_db, objetoImp, error) && ok;
    ok = impuestos.carga(error) && ok;
    if (tipoDocumento() == kFacturaGlobal && ModoOperacion == 1) {
        linea.claveProdServ = QStringLiteral("01010101");
        linea.claveUnidad = QStringLiteral("ACT");
        linea.unidad.clear();
        linea.descripcion = QStringLiteral("Venta");
        linea.cantidad = 1;
    }
    if (tipoDocumento() != kTrasladoDoc)
        catalogs40::SeleccionaClaveCombo(objetoImp, kObjetoImpConImpuestos);
    return ok;
}

bool DetFactura::buscaArticulos(const QString& columna, const QString& posicion, const QString& texto, QString* error,
                                bool limpia)
{
    // The column comes from a fixed list; the text is data.
    const QString col = columna == QLatin1String("Descripcion") ? QStringLiteral("DESCRIPCION") : QStringLiteral("ARTICULO");
    const QString t = db::likeLiteral(texto.toUpper());
    QString patron;
    if (posicion == QLatin1String("Buscar al Inicio"))
        patron = t + QLatin1Char('%');
    else if (posicion == QLatin1String("Buscar en Medio"))
        patron = QLatin1Char('%') + t + QLatin1Char('%');
    else if (posicion == QLatin1String("Buscar al Final"))
        patron = QLatin1Char('%') + t;
    else
        patron = t;
    bool ok = true;
    if (!db::isSearchable(texto))
        articulos.clear(); // no article holds a control character
    else if (!columna.isEmpty())
        ok = leeArticulos(m_db, kCamposArticulo + QStringLiteral(" WHERE UPPER(%1) LIKE ?").arg(col) + db::kLikeEscape +
                                    QStringLiteral(" ORDER BY %1 ASC").arg(col),
                          {patron}, articulos, error);
    if (limpia)
        LimpiarPartida();
    return ok;
}

bool DetFactura::listaArticulos(int columna, QString* error)
{
    if (columna != 0 && columna != 1)
        return true;
    return leeArticulos(m_db,
                        kCamposArticulo + (columna == 0 ? QStringLiteral(" ORDER BY ARTICULO ASC")
                                                        : QStringLiteral(" ORDER BY DESCRIPCION ASC")),
                        {}, articulos, error);
}

bool DetFactura::tomaArticulo(int fila, QString* error)
{
    if (fila < 0 || fila >= articulos.size())
        return true;
    const ArticuloLista a = articulos[fila];
    LimpiarPartida();
    linea.articulo = a.articulo;
    linea.descripcion = a.descripcion;
    linea.unidad = a.unidad;
    linea.cantidad = 0;
    linea.precio = a.precio.round(4);
    linea.gravado = a.gravado != 0;
    linea.porcentajeIva = a.pgravado;
    linea.descripcionDescuento = a.descripDescuento;
    linea.porcentajeDescuento = a.pdescuento;
    linea.descuento = 0;
    linea.importe = 0;
    QString e;
    linea.claveProdServ = catalogs40::ObtenerClaveCatalogo(m_db, a.claveProdServ, catalogs40::kCatClaveProdServ, &e);
    linea.claveUnidad = catalogs40::ObtenerClaveCatalogo(m_db, a.claveUnidad, catalogs40::kCatClaveUnidad, &e);
    catalogs40::SeleccionaClaveCombo(objetoImp, a.objetoImp);

    std::optional<QList<ImpuestoLinea>> filas = ImpuestosArticulo(m_db, a.id, error);
    if (!filas)
        return false;
    // The article's taxes are new rows of the line.
    for (ImpuestoLinea& f : *filas) {
        f.partida = 0;
        f.vista = ImpuestoLinea::Vista::Articulo;
    }
    impuestos.ponFilas(*filas);
    if (error && !e.isEmpty())
        *error = e;
    return e.isEmpty();
}

bool DetFactura::historialArticulo(QString* error)
{
    const QString codigo = linea.articulo.trimmed();
    if (codigo.isEmpty())
        return true;
    db::Query q = m_db.query(QStringLiteral("SELECT DISTINCT ARTICULO, DESCRIPCION, PRECIO, UNIDAD, OBJETOIMP FROM DETFAC "
                                            "WHERE ARTICULO = ? ORDER BY DESCRIPCION, PRECIO"),
                             {codigo});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    if (!q.next())
        return true;
    linea.articulo = q.text(QStringLiteral("ARTICULO"));
    linea.descripcion = q.text(QStringLiteral("DESCRIPCION"));
    linea.precio = Decimal::fromVariant(q.value(QStringLiteral("PRECIO")));
    linea.unidad = q.text(QStringLiteral("UNIDAD"));
    if (!q.isNull(QStringLiteral("OBJETOIMP"))) {
        const QString clave = q.text(QStringLiteral("OBJETOIMP")).trimmed();
        if (clave.isEmpty()) {
            objetoImp.indice = -1;
            objetoImp.texto.clear();
        } else {
            catalogs40::SeleccionaClaveCombo(objetoImp, clave);
        }
    }
    return true;
}

void DetFactura::CalcularValores()
{
    linea.impuestos = impuestos.filas;
    lines::CalcularValores(linea);
    impuestos.filas = linea.impuestos;
    impuestos.cambiaBase(linea.baseImpuesto());
    linea.impuestos.clear();
}

void DetFactura::LimpiarPartida()
{
    linea.articulo.clear();
    linea.descripcion.clear();
    linea.unidad.clear();
    linea.cantidad = 0;
    linea.precio = 0;
    linea.impuesto = 0;
    linea.descuento = 0;
    linea.importe = 0;
    linea.porcentajeIva = 0;
    linea.porcentajeDescuento = 0;
    linea.gravado = false;
    linea.descripcionDescuento = QStringLiteral("DESCUENTO");
    linea.claveProdServ.clear();
    linea.claveUnidad.clear();
    linea.cuentaPredial.clear();
    impuestos.vacia();
    aduanas.vacia();
    impuestos.cambiaBase(0);
}

LineaDocumento DetFactura::lineaCompleta() const
{
    LineaDocumento l = linea;
    l.objetoImp = claveObjetoImp();
    l.impuestos = impuestos.filas;
    l.aduanas = aduanas.filas;
    l.impuestosEliminados = impuestos.eliminados;
    l.aduanasEliminadas = aduanas.eliminados;
    return l;
}

bool DetFactura::abreParaModificar(int renglon, QString* error)
{
    QString e;
    LineaDocumento l = CargaPartidaParaModificar({m_db, m_usuario, m_documento}, renglon, &e);
    if (!e.isEmpty()) {
        if (error)
            *error = e;
        return false;
    }
    ModoOperacion = 2;
    partidasel = renglon;
    impuestos.ponFilas(l.impuestos);
    aduanas.ponFilas(l.aduanas);
    l.impuestos.clear();
    l.aduanas.clear();
    if (!catalogs40::SeleccionaClaveCombo(objetoImp, l.objetoImp)) {
        objetoImp.indice = -1;
        objetoImp.texto.clear();
    }
    linea = l;
    impuestos.cambiaBase(linea.baseImpuesto());
    return true;
}

void DetFactura::falla(Campo campo, const QString& mensaje, const QString& titulo, bool critico)
{
    m_campoError = campo;
    if (critico)
        ui::messages().error(mensaje, titulo);
    else
        ui::messages().warning(mensaje, titulo);
}

bool DetFactura::requerido(const QString& texto, Campo campo, const QString& nombre)
{
    if (!texto.trimmed().isEmpty()) {
        m_validos.append(campo);
        return true;
    }
    falla(campo, QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"),
          QStringLiteral("NUVCFDIR (Validando  el campo ") + nombre + QLatin1Char(')'));
    return false;
}

ResultadoEntrada DetFactura::aceptar(QString* error)
{
    m_campoError = Campo::Ninguno;
    m_validos.clear();
    const QString tipo = tipoDocumento();
    const QString tituloCampo = QStringLiteral("NUVCFDI (Validando campo)");
    if (tipo == kFacturaGlobal) {
        linea.claveProdServ = QStringLiteral("01010101");
        linea.claveUnidad = QStringLiteral("ACT");
        linea.unidad.clear();
        linea.descripcion = QStringLiteral("Venta");
        linea.cantidad = 1;
        linea.cuentaPredial.clear();
        CalcularValores();
    } else if (linea.unidad.isEmpty()) {
        falla(Campo::Unidad, QStringLiteral("El campo Unidad es requerido"), tituloCampo);
        return ResultadoEntrada::Rechazada;
    } else {
        m_validos.append(Campo::Unidad);
    }
    if (!requerido(linea.descripcion, Campo::Descripcion, QStringLiteral("Descripcion")))
        return ResultadoEntrada::Rechazada;
    if (linea.descripcion.size() > 1500) {
        falla(Campo::Ninguno,
              QStringLiteral("Descripcion muy grande, Reduzca el tamaño hasta 1500 letras, a capturado: ") +
                  QString::number(linea.descripcion.size()),
              QStringLiteral("NUVFAC"), true);
        return ResultadoEntrada::Rechazada;
    }
    if (tipo != kTrasladoDoc) {
        if (linea.cantidad <= Decimal(0)) {
            falla(Campo::Cantidad, QStringLiteral("La Cantidad debe ser mayor a cero."), tituloCampo);
            return ResultadoEntrada::Rechazada;
        }
        m_validos.append(Campo::Cantidad);
        if (linea.precio <= Decimal(0)) {
            falla(Campo::Precio, QStringLiteral("El Precio debe ser mayor a cero."), tituloCampo);
            return ResultadoEntrada::Rechazada;
        }
        m_validos.append(Campo::Precio);
    } else {
        catalogs40::SeleccionaClaveCombo(objetoImp, kObjetoImpSinImpuestos);
    }
    linea.claveProdServ = linea.claveProdServ.trimmed();
    linea.claveUnidad = linea.claveUnidad.trimmed();
    if (!requerido(linea.claveProdServ, Campo::ClaveProdServ, QStringLiteral("ClaveProdServ")) ||
        !requerido(linea.claveUnidad, Campo::ClaveUnidad, QStringLiteral("ClaveUnidad")))
        return ResultadoEntrada::Rechazada;

    // A key typed as its description is stored as the catalogue's key.
    QString e;
    const QString prodServ =
        catalogs40::ObtenerClaveCatalogo(m_db, linea.claveProdServ, catalogs40::kCatClaveProdServ, &e);
    if (!e.isEmpty()) {
        if (error)
            *error = e;
        return ResultadoEntrada::ErrorBaseDatos;
    }
    if (prodServ.isEmpty()) {
        falla(Campo::ClaveProdServ, QStringLiteral("La Clave Producto/Servicio no es Válido."), QStringLiteral("NUVCFDIR"));
        return ResultadoEntrada::Rechazada;
    }
    const QString unidad = catalogs40::ObtenerClaveCatalogo(m_db, linea.claveUnidad, catalogs40::kCatClaveUnidad, &e);
    if (!e.isEmpty()) {
        if (error)
            *error = e;
        return ResultadoEntrada::ErrorBaseDatos;
    }
    if (unidad.isEmpty()) {
        falla(Campo::ClaveUnidad, QStringLiteral("La Clave Unidad no es Válido."), QStringLiteral("NUVCFDIR"));
        return ResultadoEntrada::Rechazada;
    }
    linea.claveProdServ = prodServ;
    linea.claveUnidad = unidad;

    if (claveObjetoImp() == kObjetoImpConImpuestos && impuestos.filas.isEmpty()) {
        falla(Campo::Ninguno,
              QStringLiteral("Si el valor de Objeto De Imp es \"") + objetoImp.texto +
                  QStringLiteral("\" se deben agregar Impuestos, si no agregará impuestos puede indicar el valor "
                                 "\"01 - No objeto de impuesto\" en el campo Objeto De Imp"),
              QStringLiteral("Validando Partida"));
        return ResultadoEntrada::Rechazada;
    }

    const Captura c{m_db, m_usuario, m_documento};
    if (ModoOperacion == 1) {
        const ResultadoEntrada r = AgregarPartidaDocumento(c, lineaCompleta(), error);
        if (r == ResultadoEntrada::Agregada || r == ResultadoEntrada::LimiteExcedido)
            limpiaTrasAgregar();
        return r;
    }
    return ModificarPartidaDocumento(c, partidasel, lineaCompleta(), error);
}

void DetFactura::limpiaTrasAgregar()
{
    // The IVA percentage and the discount text carry over; combos and the
    // taxed check box keep theirs.
    const Decimal iva = linea.porcentajeIva;
    const QString textoDescuento = linea.descripcionDescuento;
    const QString unidad = linea.unidad;
    const bool gravado = linea.gravado;
    linea = LineaDocumento{};
    linea.porcentajeIva = iva;
    linea.descripcionDescuento = textoDescuento;
    linea.unidad = unidad;
    linea.gravado = gravado;
    impuestos.vacia();
    aduanas.vacia();
    // The form's text boxes are emptied and its numbers zeroed: the
    // pedimento number, the range value and the tax amount too.
    aduanas.numPedimento.clear();
    impuestos.cambiaRango(0);
    impuestos.cambiaBase(0);
    impuestos.importe = 0;
}

} // namespace nuv::lines

namespace nuv::lines {

qint16 SoloLetras(qint16 codigo, const QString& textoActual)
{
    if (codigo == 13 || codigo == 8)
        return codigo;
    static const QString permitidos = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-. ");
    if (codigo <= 0 || codigo > 127 || !permitidos.contains(QChar(codigo)) || textoActual.trimmed().size() >= 10)
        return 0;
    return codigo;
}

} // namespace nuv::lines
