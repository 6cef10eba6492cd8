#include "invoicing/Validacion.h"

#include "catalogs40/ClavesCatalogo.h"
#include "cfdi40/Cargador40.h"
#include "cfdi40/CatalogosSat40.h"
#include "cfdi40/LoteGeneracion40.h"
#include "company/EmpresaDatos.h"
#include "platform/db/Db.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/common/TextCleanup.h"

#include <utility>

namespace nuv::invoicing {

namespace {

const QString kNuvcfdir = QStringLiteral("NUVCFDIR");
const QString kTituloPartidas = QStringLiteral("NUVCFDIR (validando partidas)");

bool vacio(const QString &s)
{
    return s.trimmed().isEmpty();
}

Aviso aviso(const QString &mensaje, const QString &campo, const QString &titulo = kNuvcfdir)
{
    return Aviso{mensaje, titulo, IconoAviso::Exclamacion, campo, true};
}

} // namespace

Aviso AvisoRequerido(const QString &nombre, const QString &producto)
{
    Aviso a{QStringLiteral("El campo %1 es requerido").arg(nombre),
            QStringLiteral("%1 (Validando  el campo %2)").arg(producto, nombre), IconoAviso::Exclamacion,
            QStringLiteral("txt") + nombre, true};
    a.requerido = true;
    return a;
}

bool ValidaCampoDocumento(db::Db &db, const DocumentoCaptura &d, QString *serie, QList<Aviso> *avisos)
{
    serie->clear();
    if (d.documento.isEmpty()) {
        Aviso a = AvisoRequerido(QStringLiteral("Documento"));
        a.campo = QStringLiteral("cmbDocumento");
        avisos->append(a);
        return true;
    }
    const TipoDocumento *tipo = d.tipo();
    if (!tipo)
        return true;
    // An imported document is numbered over its serie whatever branch its
    // row names; the run's branch was checked for the serie.
    db::Query q = d.importado
                      ? db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE TIPO_DOCUMENTO=? AND SERIE=?"),
                                 {tipo->clafiel.trimmed(), d.serie.trimmed()})
                      : db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE %1 AND TIPO_DOCUMENTO=? AND SERIE=?")
                                     .arg(db::Dialect::equalsPadded(QStringLiteral("SUCURSAL"))),
                                 {d.sucursal, tipo->clafiel.trimmed(), d.serie.trimmed()});
    // A serie not configured for the branch and type stops without a word.
    if (!q.next())
        return true;
    *serie = q.text(QStringLiteral("SERIE"));
    return false;
}

void PresetsFacturaGlobal(db::Db &db, DocumentoCaptura &d)
{
    d.ingresoPor = QStringLiteral("VENTA GLOBAL");
    d.tipoDeComprobante = QStringLiteral("I - Ingreso");
    d.nombre = QStringLiteral("PUBLICO EN GENERAL");
    d.metodoPago = catalogs40::DescripcionMetodoPago(db, QStringLiteral("PUE"));
    d.usoCFDI = catalogs40::DescripcionUsoCFDI(db, QStringLiteral("S01"));
    d.rfc = QStringLiteral("XAXX010101000");
    d.regimenFiscalReceptor = catalogs40::DescripcionRegimenFiscal(db, QStringLiteral("616"));
    catalogs40::CargaDatosSucursal(db, d.sucursal, d.regimen, d.codigoPostal);
}

std::optional<Aviso> ValidarComercioExterior(db::Db &db, const DocumentoCaptura &d, const EntornoValidacion &entorno)
{
    const QString tituloCE = QStringLiteral("Validando Complemento Comercio Exterior");
    auto propio = [&](const QString &mensaje) {
        return Aviso{mensaje, tituloCE, IconoAviso::Exclamacion, QString(), false};
    };
    if (d.esTraslado()) {
        if (Clave(d.exportacion) != QLatin1String("02"))
            return propio(QStringLiteral("El campo \"Exportacion\" debe ser 02."));
        if (d.rfc != entorno.rfcEmisor)
            return propio(QStringLiteral("El campo \"RFC Receptor\" debe ser Igual al RFC Emisor."));
    } else if (d.rfc == entorno.rfcEmisor && d.rfc != QLatin1String("XEXX010101000")) {
        // An invoice or credit note exports to someone else: only a transfer
        // may name the issuer as its receiver.
        return propio(QStringLiteral("El campo \"RFC Receptor\" debe ser Diferente al RFC Emisor."));
    }
    if (!entorno.cuentaPredialDialogo.isEmpty())
        return propio(QStringLiteral("No debe Existir Cuenta Predial, Cuando lleva un Complemento de Comercio Exterior."));

    auto domicilio = [](const QString &mensaje, const char *campo, const QString &titulo = kNuvcfdir) {
        Aviso a = aviso(mensaje, QString::fromLatin1(campo), titulo);
        a.datosGenerales = true;
        return a;
    };
    const struct {
        const QString &valor;
        const char *nombre;
        const char *campo;
    } requeridos[] = {{d.direccion, "Direccion", "txtDireccion"},
                      {d.estado, "Estado", "txtEstado"},
                      {d.pais, "Pais", "txtPais"},
                      {d.codigoPostal, "Codigo Postal", "txtCodigoPostal"}};
    for (const auto &q : requeridos)
        if (vacio(q.valor))
            return domicilio(QStringLiteral("El campo %1 del Receptor es requerido.").arg(QString::fromLatin1(q.nombre)),
                             q.campo);

    // A failing look-up is reported as such, never as an invalid value.
    QString error;
    auto existe = [&](const QString &sql, const QString &valor) {
        db::Query q = db.query(sql, {valor});
        if (!q.ok()) {
            error = q.error();
            return false;
        }
        return q.next();
    };
    auto fallo = [&] { return Aviso{error, kNuvcfdir, IconoAviso::Exclamacion, QString(), false}; };
    db::Query pais = db.query(QStringLiteral("SELECT C_PAIS FROM CAT_PAIS WHERE C_PAIS=?"), {Clave(d.pais)});
    if (!pais.ok()) {
        error = pais.error();
        return fallo();
    }
    if (!pais.next())
        return domicilio(QStringLiteral("El país no es Válido."), "txtPais");
    if (pais.text(QStringLiteral("C_PAIS")) != QLatin1String("MEX"))
        return std::nullopt;

    const QString nuvfac = QStringLiteral("NUVFAC");
    const struct {
        bool aplica;
        const char *sql;
        const QString &valor;
        const char *mensaje;
        const char *campo;
        QString titulo;
    } catalogos[] = {
        {true, "SELECT 1 FROM CAT_ESTADOS WHERE C_DESCRIPCION=?", d.estado, "El Estado no es Válido.", "txtEstado", nuvfac},
        {true, "SELECT 1 FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL=?", d.codigoPostal, "El Código Postal no es Válido.",
         "txtCodigoPostal", nuvfac},
        {!vacio(d.colonia), "SELECT 1 FROM CAT_COLONIA WHERE DESCOLONIA=?", d.colonia, "El Campo Colonia no es Válido.",
         "txtColonia", nuvfac},
        {!vacio(d.ciudad), "SELECT 1 FROM CAT_LOCALIDAD WHERE C_DESCRIPCION=?", d.ciudad,
         "El Campo Ciudad (Localidad) no es Válido.", "txtCiudad", kNuvcfdir},
        {!vacio(d.delegacion), "SELECT 1 FROM CAT_MUNICIPIO WHERE C_DESCRIPCION=?", d.delegacion,
         "El Campo Delegacion (Municipio) no es Válido.", "txtDelegacion", nuvfac},
    };
    for (const auto &c : catalogos) {
        if (!c.aplica || existe(QString::fromLatin1(c.sql), c.valor))
            continue;
        if (!error.isEmpty())
            return fallo();
        return domicilio(QString::fromUtf8(c.mensaje), c.campo, c.titulo);
    }
    return std::nullopt;
}

namespace {

// A check that stops: its message goes with the result.
bool detiene(ResultadoValidacion &r, Aviso a)
{
    r.avisos.append(std::move(a));
    return true;
}

bool enCatalogo(db::Db &db, const QString &valor, int catalogo)
{
    // In a batch a key found serves the documents after it.
    if (cfdi40::ClaveVistaEnLote40(db, catalogo, valor))
        return true;
    const bool existe = catalogs40::ExisteClaveCatalogo(db, valor, catalogo);
    if (existe)
        cfdi40::RecuerdaClaveEnLote40(db, catalogo, valor);
    return existe;
}

// A global invoice: its presets, then its form of payment, period and month.
bool detieneGlobal(db::Db &db, DocumentoCaptura &d, const EntornoValidacion &entorno, ResultadoValidacion &r)
{
    PresetsFacturaGlobal(db, d);
    if (d.formaPago == QLatin1String("99 - Por definir"))
        return detiene(r, Aviso{QStringLiteral("La forma de Pago 'Por definir' no es válida para una factura Global."),
                                QString(), IconoAviso::Ninguno, QStringLiteral("txtFormaPago"), false});
    if (vacio(d.periodicidad))
        return detiene(r, aviso(QStringLiteral("Debe seleccionar un Tipo de Periodicidad."), QStringLiteral("txtPeriodicidad")));
    if (!enCatalogo(db, Clave(d.periodicidad), catalogs40::kCatPeriodicidad))
        return detiene(r, aviso(QStringLiteral("La Periodicidad no es Válido."), QStringLiteral("txtPeriodicidad")));
    // Bimonthly periods belong to individuals of régimen 621 only.
    if (Clave(d.periodicidad) == QLatin1String("05") && cfdi40::PersonaDeRfc(entorno.rfcEmisor) == cfdi40::Persona::Moral)
        return detiene(r, aviso(cfdi40::kMsgBimestralEmpresa.arg(entorno.rfcEmisor), QStringLiteral("txtPeriodicidad")));
    if (vacio(d.meses))
        return detiene(r, aviso(QStringLiteral("Debe seleccionar un Mes."), QStringLiteral("txtMeses")));
    if (!enCatalogo(db, Clave(d.meses), catalogs40::kCatMeses))
        return detiene(r, aviso(QStringLiteral("El Mes no es Válido."), QStringLiteral("txtMeses")));
    return false;
}

// The values missing, all reported together; the fields found filled are
// given back their normal colour.
bool detieneFaltantes(db::Db &db, DocumentoCaptura &d, const EntornoValidacion &entorno, ResultadoValidacion &r)
{
    QList<Aviso> faltan;
    if (d.sucursal.isEmpty()) {
        Aviso a = AvisoRequerido(QStringLiteral("Sucursal"));
        a.campo = QStringLiteral("cmbSucursal");
        faltan << a;
    } else {
        r.blanqueados << QStringLiteral("cmbSucursal");
    }
    // Any key but MXN asks for the rate, an empty currency too.
    if (Clave(d.moneda) != QLatin1String("MXN") && d.tipoCambio.isZero()) {
        Aviso a = AvisoRequerido(QStringLiteral("TipoCambio"));
        a.campo = QStringLiteral("tdbTipoCambio");
        faltan << a;
    }
    const bool sinSerie = ValidaCampoDocumento(db, d, &r.serieDocumento, &faltan);
    if (vacio(d.lugarExpedicion))
        faltan << AvisoRequerido(QStringLiteral("LugarExpedicion"), kNuvcfdir);
    else
        r.blanqueados << QStringLiteral("txtLugarExpedicion");

    // Required combos of the type.
    struct Requerido {
        const QString *valor;
        const char *nombre;
    };
    QList<Requerido> grupo;
    if (d.esTraslado())
        grupo = {{&d.tipoDeComprobante, "TipoDeComprobante"}, {&d.usoCFDI, "UsoCFDI"},
                 {&d.regimenFiscalReceptor, "RegimenFiscalReceptor"}, {&d.exportacion, "Exportacion"},
                 {&d.moneda, "Moneda"}};
    else
        grupo = {{&d.formaPago, "FormaPago"}, {&d.tipoDeComprobante, "TipoDeComprobante"}, {&d.metodoPago, "MetodoPago"},
                 {&d.regimenFiscalReceptor, "RegimenFiscalReceptor"}, {&d.usoCFDI, "UsoCFDI"},
                 {&d.exportacion, "Exportacion"}, {&d.moneda, "Moneda"}};
    if (!d.esTraslado() && entorno.vistaPrevia)
        std::swap(grupo[3], grupo[4]);
    for (const auto &g : grupo) {
        const QString nombre = QString::fromLatin1(g.nombre);
        if (vacio(*g.valor))
            faltan << AvisoRequerido(nombre);
        else
            r.blanqueados << QStringLiteral("txt") + nombre;
    }
    if (d.conRelacionados && vacio(d.tipoRelacion))
        faltan << AvisoRequerido(QStringLiteral("TipoRelacion"));
    else if (d.conRelacionados)
        r.blanqueados << QStringLiteral("txtTipoRelacion");
    if (vacio(d.rfc)) {
        Aviso a = AvisoRequerido(QStringLiteral("RFC"), kNuvcfdir);
        a.mensaje = QStringLiteral("El RFC es requerido,");
        a.titulo = kNuvcfdir;
        faltan << a;
    }
    r.avisos << faltan;
    return !faltan.isEmpty() || sinSerie;
}

// The RFC's form, then the catalogue membership of the fields that are filled.
bool detieneClaves(db::Db &db, const DocumentoCaptura &d, ResultadoValidacion &r)
{
    if (shell::ValidaFormatoRFCConEnie(d.rfc))
        return detiene(r, aviso(company::kMsgRfcNoValido, QStringLiteral("txtRFC"), QStringLiteral("NUVFAC (validando RFC)")));
    r.blanqueados << QStringLiteral("txtRFC");

    struct Miembro {
        bool aplica;
        QString valor;
        int catalogo;
        const char *mensaje;
        const char *campo;
    };
    const QList<Miembro> miembros{
        {!vacio(d.formaPago), Clave(d.formaPago), catalogs40::kCatFormaPago, "La Forma de Pago no es Válido.", "txtFormaPago"},
        {!vacio(d.tipoDeComprobante), Clave(d.tipoDeComprobante), catalogs40::kCatTipoDeComprobante,
         "El Tipo de Comprobante no es Válido.", "txtTipoDeComprobante"},
        {!vacio(d.metodoPago), Clave(d.metodoPago), catalogs40::kCatMetodoPago, "El Metodo de Pago no es Válido.",
         "txtMetodoPago"},
        {!vacio(d.lugarExpedicion), d.lugarExpedicion, catalogs40::kCatCodigoPostal,
         "El Lugar de Expedición no es Válido.", "txtLugarExpedicion"},
        {!vacio(d.residenciaFiscal), Clave(d.residenciaFiscal), catalogs40::kCatPais,
         "La Residencia Fiscal no es Válido.", "txtResidenciaFiscal"},
        {!vacio(d.usoCFDI), Clave(d.usoCFDI), catalogs40::kCatUsoCFDI, "El Uso CFDI no es Válido.", "txtUsoCFDI"},
        {!vacio(d.moneda), Clave(d.moneda), catalogs40::kCatMoneda, "La Moneda no es Válido.", "txtMoneda"},
        {d.conRelacionados && !vacio(d.tipoRelacion), Clave(d.tipoRelacion), catalogs40::kCatTipoRelacion,
         "El Tipo Relacion no es Válido.", "txtTipoRelacion"},
    };
    for (const auto &m : miembros)
        if (m.aplica && !enCatalogo(db, m.valor, m.catalogo))
            return detiene(r, aviso(QString::fromUtf8(m.mensaje), QString::fromLatin1(m.campo)));
    return false;
}

// The texts the CFDI carries cleaned, kept even when a later check stops.
void limpiaTextos(DocumentoCaptura &d)
{
    d.lugarExpedicion = shell::LimpiarTextoXML(d.lugarExpedicion);
    if (!d.numCtaPag.isEmpty())
        d.numCtaPag = shell::LimpiarTextoXML(d.numCtaPag);
    d.nombre = shell::LimpiarTextoCadena(d.nombre);
    for (QString *s : {&d.direccion, &d.colonia, &d.ciudad, &d.estado, &d.codigoPostal})
        *s = shell::LimpiarTextoXML(*s);
}

// Lines, taxes (an invoice or note without them goes on only when the user
// says so) and related documents.
bool detienePartidas(db::Db &db, const DocumentoCaptura &d, const EntornoValidacion &entorno, ResultadoValidacion &r)
{
    if (d.partidas.isEmpty())
        return detiene(r, Aviso{QStringLiteral("Debe insertar partidas en la factura"), kTituloPartidas,
                                IconoAviso::Exclamacion, QString(), false});
    if (d.documento == kFactura || d.documento == kNotaCredito) {
        const QVariant n = db.scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE FOLIO_TEMP=? AND QUIEN=?"),
                                     {d.folioTempImpuestos, entorno.usuario});
        if (n.toLongLong() < 1 &&
            !(entorno.preguntar &&
              entorno.preguntar(QStringLiteral("No se han agregado impuestos a la Factura, ¿Desea continuar?"),
                                kTituloPartidas)))
            return true;
    }
    if (d.conRelacionados && d.relacionados.isEmpty())
        return detiene(r, Aviso{QStringLiteral("Debe insertar comprobantes relacionados en la factura"), kTituloPartidas,
                                IconoAviso::Exclamacion, QString(), false});
    return false;
}

// The extra order data of one customer installation: staged when marked,
// else the user agrees to go without it.
bool detieneInfoCorvalo(db::Db &db, const DocumentoCaptura &d, const EntornoValidacion &entorno, ResultadoValidacion &r)
{
    if (d.infoCorvalo) {
        if (!db.tableExists(QStringLiteral("TEMP_INFO_CORVALO")) ||
            !db.query(QStringLiteral("SELECT FOLIO_TEMP FROM TEMP_INFO_CORVALO WHERE FOLIO_TEMP=? AND QUIEN=?"),
                      {d.folioTempInfoCorvalo, entorno.usuario})
                 .next())
            return detiene(r, Aviso{QStringLiteral("Marcó la opción de agregar su información extra, pero no llenó los datos o "
                                                   "no se guardaron, desmarque y marque de nuevo la opción y vuelva a intentarlo"),
                                    QStringLiteral("Sin Información Extra"), IconoAviso::Exclamacion, QString(), false});
        return false;
    }
    return !(entorno.preguntar &&
             entorno.preguntar(QStringLiteral("No ha agregado la información extra al documento, ¿Continuar?"),
                               QStringLiteral("Advertencia")));
}

} // namespace

ResultadoValidacion ValidarDocumento(db::Db &db, DocumentoCaptura &d, const EntornoValidacion &entorno)
{
    ResultadoValidacion r;
    if (d.esGlobal() && detieneGlobal(db, d, entorno, r))
        return r;
    if (detieneFaltantes(db, d, entorno, r) || detieneClaves(db, d, r))
        return r;
    limpiaTextos(d);
    if (detienePartidas(db, d, entorno, r))
        return r;
    if (d.complementos == QLatin1String("COMERCIO EXTERIOR"))
        if (std::optional<Aviso> a = ValidarComercioExterior(db, d, entorno)) {
            r.avisos.append(*a);
            return r;
        }
    if (entorno.esClienteCorvalo && detieneInfoCorvalo(db, d, entorno, r))
        return r;
    if (entorno.certificadoVencido && entorno.certificadoVencido(r.serieDocumento))
        return r;
    r.continuar = true;
    return r;
}

} // namespace nuv::invoicing
