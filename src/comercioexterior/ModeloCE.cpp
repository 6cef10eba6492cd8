#include "comercioexterior/ModeloCE.h"

#include "comercioexterior/ClavesCE.h"
#include "catalogs40/ClavesCatalogo.h"
#include "invoicing/Documento.h"
#include "platform/db/Db.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TextCleanup.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace nuv::comercioexterior {

namespace {

const QString kTituloCE = QStringLiteral("Validando Complemento Comercio Exterior");
const QString kTituloCampo = QStringLiteral("NUVCFDIR (Validando campo)");
const QString kTituloPartidas = QStringLiteral("NUVCFDIR (validando partidas)");
const QString kNuvcfdir = QStringLiteral("NUVCFDIR");
// The earlier window's titles.
const QString kNuvcfdi = QStringLiteral("NUVCFDI");
const QString kTituloPartidasAnterior = QStringLiteral("NUVFAC (validando partidas)");

// Header column and the control that captures it; keyed lists store their key.
struct Enlace {
    const char* control;
    const char* columna;
    bool esLista;
    bool conClave;
};
const Enlace kEnlaces[] = {
    {"cmbMtraslado", "MOTIVOTRASLADO", true, true},
    {"CmbTipoOp", "TIPOOPERACION", true, true},
    {"CmbCPedimento", "CLAVEDEPEDIMENTO", true, true},
    {"CmbCerOr", "CERTIFICADOORIGEN", true, true},
    {"Txtncer", "NUMEROCERTIFICADOORIGEN", false, false},
    {"Txtnconf", "NUMEROEXPORTADORCONFIABLE", false, false},
    {"Cmbincoterm", "INCOTERM", true, true},
    {"CmbSubdivision", "SUBDIVISION", true, true},
    {"Txtobscom", "OBSERVACIONES", false, false},
    {"txtECurp", "ECURP", false, false},
    {"txtEDireccion", "ECALLE", false, false},
    {"TxtENumExt", "ENUMEXTERIOR", false, false},
    {"TxtENumInt", "ENUMINTERIOR", false, false},
    {"txtEColonia", "ECOLONIA", true, false},
    {"txtECiudad", "ELOCALIDAD", true, false},
    {"TxtERef", "EREFERENCIA", false, false},
    {"txtEDelegacion", "EMUNICIPIO", true, false},
    {"txtEEstado", "EESTADO", true, false},
    {"txtEPais", "EPAIS", true, false},
    {"txtECodigoPostal", "ECODIGOPOSTAL", false, false},
    {"TxtPNumRegIdTrib", "PNUMREGIDTRIB", false, false},
    {"txtPResidenciaFiscal", "PRESIDENCIAFISCAL", true, false},
    {"TxtDNumRegIdTrib", "DNUMREGIDTRIB", false, false},
    {"TxtDNombre", "DNOMBRE", false, false},
    {"TxtDDireccion", "DCALLE", false, false},
    {"TxtDNumExt", "DNUMEROEXTERIOR", false, false},
    {"TxtDNumInt", "DNUMEROINTERIOR", false, false},
    {"txtDColonia", "DCOLONIA", true, false},
    {"txtDCiudad", "DLOCALIDAD", true, false},
    {"TxtDRef", "DREFERENCIA", false, false},
    {"txtDDelegacion", "DMUNICIPIO", true, false},
    {"txtDEstado", "DESTADO", true, false},
    {"txtDPais", "DPAIS", true, false},
    {"TxtDCodigoPostal", "DCODIGOPOSTAL", false, false},
};

QString s(const char* t) { return QString::fromLatin1(t); }

QString clave(const QString& texto) { return invoicing::Clave(texto); }

// A numeric unit key of one digit as the catalogue holds it ("6" -> "06").
QString claveUnidad(const QString& texto)
{
    const QString k = clave(texto);
    return k.size() == 1 && k.at(0).isDigit() ? k.rightJustified(2, u'0') : k;
}

QString claveMoneda(const QString& texto) { return clave(texto).toUpper(); }

// A stored number as plain text: no mask, no trailing zeros.
QString cifras(const std::optional<Decimal>& d)
{
    return d ? d->normalized().toString() : QString();
}

std::optional<Decimal> numeroDe(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return std::nullopt;
    bool ok = false;
    const Decimal d = Decimal::fromString(texto.trimmed(), &ok);
    return ok ? std::optional<Decimal>(d) : std::nullopt;
}

QStringList limpios(db::Query& q, const QString& columna)
{
    QStringList r;
    while (q.next())
        r << shell::LimpiarTextoXML(q.text(columna));
    return r;
}

const auto rellena = RellenaClave;

} // namespace

QStringList EntradasCatalogoCE(db::Db& db, CatalogoCE catalogo)
{
    static const struct {
        const char* tabla;
        const char* clave;
        const char* descripcion;
    } t[] = {{"CAT_MOTIVOTRASLADO", "C_MOTIVOTRASLADO", "C_DESCRIPCION"},
             {"CAT_TIPOOPERACION", "C_TIPOOPERACION", "C_DESCRIPCION"},
             {"CAT_CLAVEPEDIMENTO", "C_CLAVEPEDIMENTO", "C_DESCRIPCION"},
             {"CAT_INCOTERM", "C_INCOTERM", "DESCRIPCION"},
             {"CAT_FRACCIONARANCELARIA", "C_FRACCIONARANCELARIA", "C_DESCRIPCION"},
             {"CAT_UNIDADADUANA", "C_UNIDADMEDIDA", "C_DESCRIPCION"}};
    const auto& c = t[int(catalogo)];
    QStringList r;
    // In the catalogue's own order, as imported.
    db::Query q = db.query(QStringLiteral("SELECT %1, %2 FROM %3").arg(s(c.clave), s(c.descripcion), s(c.tabla)));
    while (q.next())
        r << q.text(s(c.clave)) + u'-' + q.text(s(c.descripcion));
    return r;
}

QStringList EntradasPaisCE(db::Db& db)
{
    db::Query q = db.query(QStringLiteral("SELECT DESCRIPCION FROM CAT_PAIS"));
    QStringList r;
    while (q.next())
        r << q.text(QStringLiteral("DESCRIPCION"));
    // Ascending as Spanish orders names, accents and case aside: the engines'
    // own order would put México after Myanmar.
    QCollator orden(QLocale(QLocale::Spanish, QLocale::Mexico));
    orden.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(r.begin(), r.end(), [&orden](const QString& a, const QString& b) { return orden.compare(a, b) < 0; });
    return r;
}

std::optional<ListasDomicilio> BuscarDomicilioCP(db::Db& db, const QString& codigoPostal, const QString& pais,
                                                 bool localidadesDelEstado)
{
    if (codigoPostal.isEmpty())
        return std::nullopt;
    db::Query p = db.query(QStringLiteral("SELECT C_ESTADO, C_MUNICIPIO, C_LOCALIDAD FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL=?"),
                           {codigoPostal});
    if (!p.next())
        return std::nullopt;
    const QString codEstado = p.text(QStringLiteral("C_ESTADO")).trimmed();
    const QString codMunicipio = rellena(p.text(QStringLiteral("C_MUNICIPIO")).trimmed(), 3);
    const QString codLocalidad = rellena(p.text(QStringLiteral("C_LOCALIDAD")).trimmed(), 2);
    const bool mexicano = pais.isEmpty() || pais == u"MEX";
    ListasDomicilio l;
    QString estado;
    if (pais != u"ZZZ") {
        // Every state of the code, whatever its country; the first one's code is S.
        db::Query q = db.query(QStringLiteral("SELECT C_ESTADO, C_DESCRIPCION FROM CAT_ESTADOS WHERE C_ESTADO=?"), {codEstado});
        while (q.next()) {
            if (estado.isEmpty())
                estado = q.text(QStringLiteral("C_ESTADO"));
            l.estados << shell::LimpiarTextoXML(q.text(QStringLiteral("C_DESCRIPCION")));
        }
    }
    if (!mexicano)
        return l;
    db::Query m = db.query(QStringLiteral("SELECT C_DESCRIPCION FROM CAT_MUNICIPIO WHERE C_MUNICIPIO=? AND C_ESTADO=?"),
                           {codMunicipio, estado});
    l.municipios = limpios(m, QStringLiteral("C_DESCRIPCION"));
    if (localidadesDelEstado) {
        db::Query q = db.query(QStringLiteral("SELECT C_DESCRIPCION FROM CAT_LOCALIDAD WHERE C_ESTADO=? ORDER BY C_DESCRIPCION"),
                               {estado.trimmed()});
        l.localidades = limpios(q, QStringLiteral("C_DESCRIPCION"));
    } else if (!codLocalidad.isEmpty()) {
        db::Query q = db.query(QStringLiteral("SELECT C_DESCRIPCION FROM CAT_LOCALIDAD WHERE C_ESTADO=? AND C_LOCALIDAD=? "
                                              "ORDER BY C_DESCRIPCION"),
                               {estado.trimmed(), codLocalidad});
        l.localidades = limpios(q, QStringLiteral("C_DESCRIPCION"));
    }
    db::Query c = db.query(QStringLiteral("SELECT DESCOLONIA FROM CAT_COLONIA WHERE CLAVECP=? ORDER BY DESCOLONIA"),
                           {codigoPostal.trimmed()});
    l.colonias = limpios(c, QStringLiteral("DESCOLONIA"));
    return l;
}

std::optional<ListasDomicilio> DomicilioReceptorCE(db::Db& db, const QString& codigoPostal, const QString& paisTexto)
{
    QString k = catalogs40::ObtenerClaveCatalogo(db, clave(paisTexto), catalogs40::kCatPais);
    if (k.isEmpty())
        k = catalogs40::ObtenerClaveCatalogo(db, paisTexto.trimmed(), catalogs40::kCatPais);
    return BuscarDomicilioCP(db, codigoPostal, k.isEmpty() ? QStringLiteral("?") : k);
}

ModeloCE::ModeloCE(db::Db& db, LlaveCE llave, std::function<FacturaCE()> factura)
    : m_db(db), m_llave(std::move(llave)), m_factura(std::move(factura))
{
    m_listas[QStringLiteral("CmbCerOr")].entradas = {QStringLiteral("0 - No funge como certificado de origen"),
                                                     QStringLiteral("1 - Funge como certificado de origen")};
    m_listas[QStringLiteral("CmbSubdivision")].entradas = {QStringLiteral("0 - No tiene Subdivisión"),
                                                           QStringLiteral("1 - Si tiene Subdivisión")};
}

QString ModeloCE::campo(const QString& nombre) const
{
    const auto l = m_listas.constFind(nombre);
    return l != m_listas.cend() ? l->texto : m_textos.value(nombre);
}

bool ModeloCE::abrir() { return abrirCon(true); }

bool ModeloCE::reabrir() { return abrirCon(false); }

bool ModeloCE::abrirCon(bool cargarVentana)
{
    const FacturaCE f = factura();
    if (EstaVacioTempCE(m_db, m_llave)) {
        QString e;
        if (!SembrarMercanciasCE(m_db, m_llave, f.lineas, &e)) {
            ui::messages().error(e, kNuvcfdir);
            return false;
        }
        if (cargarVentana && !cargar())
            return false;
        prefill();
        return true;
    }
    const bool editar = ui::messages().plainQuestion(QStringLiteral("Tienes datos Guardados en este modulo, ¿Desea editarlo?"),
                                                     QStringLiteral("Comercio Exterior"));
    if (cargarVentana && !cargar())
        return false;
    if (editar)
        return cargarGuardado();
    prefill();
    return true;
}

bool ModeloCE::cargar()
{
    for (const auto& [nombre, cat] :
         {std::pair{"cmbMtraslado", CatalogoCE::MotivoTraslado}, {"CmbTipoOp", CatalogoCE::TipoOperacion},
          {"CmbCPedimento", CatalogoCE::ClavePedimento}, {"Cmbincoterm", CatalogoCE::Incoterm},
          {"Cmbmercfrac", CatalogoCE::FraccionArancelaria}, {"Cmbmeruni", CatalogoCE::UnidadAduana}})
        m_listas[s(nombre)].entradas = EntradasCatalogoCE(m_db, cat);
    // A catalogue of more than 151 countries opens each country list on its
    // 152nd name (México in the SAT's catalogue).
    const QStringList paises = EntradasPaisCE(m_db);
    const QString paisInicial = paises.size() > 151 ? paises.at(151) : QString();
    for (const char* n : {"txtEPais", "txtDPais", "txtPResidenciaFiscal"})
        m_listas[s(n)].llenar(paises, paisInicial);
    // The window captures version 2.0 only: no operation type or subdivision.
    // The earlier form's version box keeps its text.
    if (!anterior) {
        version = QStringLiteral("2.0");
        for (const char* n : {"CmbTipoOp", "CmbSubdivision"})
            m_listas[s(n)].visible = false;
    }

    // The earlier window's load leaves its goods grid as it is.
    if (!anterior) {
        QString e;
        const QList<MercanciaCE> g = LeerTempMercanciaAgrupadaCE(m_db, m_llave, &e);
        if (!e.isEmpty()) {
            ui::messages().error(e, kNuvcfdir);
            return false;
        }
        cargarMercancias(g);
    }
    const bool traslado = factura().documento == invoicing::kTraslado;
    m_listas[QStringLiteral("cmbMtraslado")].habilitada = traslado;
    propietarioHabilitado = traslado;
    return true;
}

void ModeloCE::cargarMercancias(const QList<MercanciaCE>& lista)
{
    // The grid is replaced, never filled a second time.
    mercancias.clear();
    for (const MercanciaCE& m : lista)
        mercancias.append({m.noIdentificacion, m.fraccionArancelaria, cifras(m.cantidadAduana), m.unidadAduana,
                           cifras(m.valorUnitarioAduana), cifras(m.valorDolares)});
    edicionMercancia = -1;
    recalculaTotalUSD();
}

void ModeloCE::reglaTraslado(bool conPropietario)
{
    ListaCE& motivo = m_listas[QStringLiteral("cmbMtraslado")];
    const bool traslado = factura().tipoDeComprobante == u"T - Traslado";
    motivo.habilitada = traslado;
    if (!traslado)
        motivo.texto.clear();
    if (conPropietario)
        propietarioHabilitado = traslado;
}

void ModeloCE::reglaCurp(const QString& rfcEmisor)
{
    // A company (twelve-character RFC) has no CURP.
    curpHabilitada = rfcEmisor.size() != 12;
    if (!curpHabilitada)
        m_textos[QStringLiteral("txtECurp")].clear();
}

void ModeloCE::prefill()
{
    const FacturaCE f = factura();
    tipoCambioUSD = f.tipoCambio;
    // Version 2.0 sums the goods; the earlier form starts from the invoice's total.
    if (anterior)
        totalUSD = f.total;
    else
        recalculaTotalUSD();
    // Emptying a transfer reason is a change of the box: its rule runs
    // (an empty reason closes the owner's box).
    const bool habiaMotivo = !campo(QStringLiteral("cmbMtraslado")).isEmpty();
    reglaTraslado(false);
    if (habiaMotivo && campo(QStringLiteral("cmbMtraslado")).isEmpty())
        cambiaMotivoTraslado();
    db::Query q = m_db.query(QStringLiteral("SELECT CURP, DIRECCION, COLONIA, CIUDAD, REFERENCIA, DELEGACION, ESTADO, CP, RFC "
                                            "FROM VARSIS"));
    const QString cpAntes = campo(QStringLiteral("txtECodigoPostal"));
    if (q.next()) {
        m_textos[QStringLiteral("txtECurp")] = q.text(QStringLiteral("CURP"));
        m_textos[QStringLiteral("txtEDireccion")] = q.text(QStringLiteral("DIRECCION"));
        m_listas[QStringLiteral("txtEColonia")].texto = q.text(QStringLiteral("COLONIA"));
        m_listas[QStringLiteral("txtECiudad")].texto = q.text(QStringLiteral("CIUDAD"));
        m_textos[QStringLiteral("TxtERef")] = q.text(QStringLiteral("REFERENCIA"));
        m_listas[QStringLiteral("txtEDelegacion")].texto = q.text(QStringLiteral("DELEGACION"));
        m_listas[QStringLiteral("txtEEstado")].texto = q.text(QStringLiteral("ESTADO"));
        m_textos[QStringLiteral("txtECodigoPostal")] = q.text(QStringLiteral("CP"));
        reglaCurp(q.text(QStringLiteral("RFC")));
    }
    // The postal code put in last is a change of its box: its look-up
    // replaces the record's texts with the catalogue's.
    if (campo(QStringLiteral("txtECodigoPostal")) != cpAntes)
        buscaCPEmisor();
}

bool ModeloCE::cargarGuardado()
{
    QString e;
    const auto h = LeerTempEncabezadoCE(m_db, m_llave, &e);
    if (!e.isEmpty()) {
        ui::messages().error(e, kNuvcfdir);
        return false;
    }
    const QString numRegIdTribAntes = campo(QStringLiteral("TxtDNumRegIdTrib"));
    const QString cpEmisorAntes = campo(QStringLiteral("txtECodigoPostal"));
    const QString cpDestinatarioAntes = campo(QStringLiteral("TxtDCodigoPostal"));
    if (h) {
        for (const Enlace& k : kEnlaces) {
            const QString v = (*h)[s(k.columna)];
            if (!k.esLista)
                m_textos[s(k.control)] = v;
            else
                // A list shows the stored value itself, listed or not.
                m_listas[s(k.control)].texto = v;
        }
        tipoCambioUSD = h->tipoCambioUSD.value_or(Decimal());
        totalUSD = h->totalUSD.value_or(Decimal());
        recalculaTotalUSD();
    }
    cargarMercancias(LeerTempMercanciaAgrupadaCE(m_db, m_llave));
    descripciones.clear();
    for (const DescripcionCE& d : LeerTempDescripcionesCE(m_db, m_llave))
        descripciones.append({d.noIdentificacion, d.marca, d.modelo, d.subModelo, d.numeroSerie});
    edicionDescripcion = -1;
    // Filling the fields from the staged row changes them: their rules run
    // (the hidden operation type changes only here).
    if (!campo(QStringLiteral("cmbMtraslado")).isEmpty())
        cambiaMotivoTraslado();
    if (!campo(QStringLiteral("CmbCerOr")).isEmpty())
        cambiaCertificadoOrigen();
    cambiaTipoOperacion();
    // The same number put back is no change.
    if (campo(QStringLiteral("TxtDNumRegIdTrib")) != numRegIdTribAntes)
        cambiaNumRegIdTribDestinatario();
    // Each postal code, put in after the other boxes of its address, looks
    // its address up as a typed one does.
    if (campo(QStringLiteral("txtECodigoPostal")) != cpEmisorAntes)
        buscaCPEmisor();
    if (campo(QStringLiteral("TxtDCodigoPostal")) != cpDestinatarioAntes)
        buscaCPDestinatario();
    reglaTraslado(true);
    reglaCurp(m_db.scalar(QStringLiteral("SELECT RFC FROM VARSIS")).toString());
    return true;
}

void ModeloCE::cambiaPropietario(bool marcado)
{
    propietario = marcado;
    propietarioVisible = marcado;
}

void ModeloCE::cambiaCertificadoOrigen()
{
    if (anterior)
        return;
    if (clave(campo(QStringLiteral("CmbCerOr"))) == u"1" && campo(QStringLiteral("Txtncer")).isEmpty())
        ui::messages().warning(QStringLiteral("Debe Registrarse un valor en Numero Certificado Origen."), kTituloCE);
}

void ModeloCE::cambiaMotivoTraslado()
{
    if (anterior) {
        propietarioHabilitado = campo(QStringLiteral("cmbMtraslado")).contains(QStringLiteral("05"));
        return;
    }
    const QString k = clave(campo(QStringLiteral("cmbMtraslado")));
    if (k == u"01")
        for (const QString& uuid : factura().uuidsRelacionados)
            if (uuid.isEmpty())
                ui::messages().warning(QStringLiteral("Debe existir un Documento Relacionado con su Respectivo UUID."), kTituloCE);
    propietarioHabilitado = k == u"05";
}

void ModeloCE::cambiaTipoOperacion()
{
    if (anterior)
        return;
    if (!campo(QStringLiteral("CmbTipoOp")).startsWith(u'2'))
        return;
    for (const char* n : {"CmbCPedimento", "CmbCerOr", "Cmbincoterm", "CmbSubdivision"})
        if (!campo(s(n)).isEmpty())
            return;
    ui::messages().warning(QStringLiteral("deben existir los siguientes atributos: ClaveDePedimento, CertificadoOrigen, Incoterm, "
                                          "Subdivision, TipoCambioUSD, TotalUSD y Mercancias."),
                           kTituloCE);
}

void ModeloCE::cambiaNumRegIdTribDestinatario()
{
    if (anterior)
        return;
    if (factura().rfcReceptor == u"XEXX010101000" && campo(QStringLiteral("TxtDNumRegIdTrib")).isEmpty())
        ui::messages().warning(QStringLiteral("Si el RFC del Receptor es \"XEXX010101000\" entonces es necesario agregar un "
                                              "valor en Num Reg ID Trib del Receptor"),
                               kTituloCE);
}

void ModeloCE::cambiaCurpEmisor()
{
    if (anterior)
        return;
    QString& curp = m_textos[QStringLiteral("txtECurp")];
    if (curp.trimmed().size() != 12)
        return;
    ui::messages().warning(QStringLiteral("No debe de ir la CURP cuando la Longitud es de 12 Caracteres."), kTituloCE);
    curp.clear();
}

void ModeloCE::aplicaDomicilio(const QString& p, const std::optional<ListasDomicilio>& l)
{
    if (!l)
        return; // not catalogued (yet): the lists keep what they hold
    m_listas[QStringLiteral("txt%1Estado").arg(p)].llenar(l->estados, l->estados.value(0));
    m_listas[QStringLiteral("txt%1Delegacion").arg(p)].llenar(l->municipios, l->municipios.value(0));
    m_listas[QStringLiteral("txt%1Ciudad").arg(p)].llenar(l->localidades, l->localidades.value(0));
    m_listas[QStringLiteral("txt%1Colonia").arg(p)].llenar(l->colonias, l->colonias.value(0));
}

void ModeloCE::buscaCPEmisor()
{
    aplicaDomicilio(QStringLiteral("E"), BuscarDomicilioCP(m_db, campo(QStringLiteral("txtECodigoPostal")), QString(), anterior));
}

void ModeloCE::saleCPEmisor()
{
    const QString pais = campo(QStringLiteral("txtEPais"));
    if (anterior || pais == u"México" || pais == u"MEX")
        buscaCPEmisor();
}

void ModeloCE::buscaCPDestinatario()
{
    if (anterior) {
        // No step of the earlier look-up depends on a country.
        aplicaDomicilio(QStringLiteral("D"), BuscarDomicilioCP(m_db, campo(QStringLiteral("TxtDCodigoPostal")), QString(), true));
        return;
    }
    QString k = catalogs40::ObtenerClaveCatalogo(m_db, campo(QStringLiteral("txtDPais")), catalogs40::kCatPais);
    aplicaDomicilio(QStringLiteral("D"), BuscarDomicilioCP(m_db, campo(QStringLiteral("TxtDCodigoPostal")),
                                                           k.isEmpty() ? QStringLiteral("?") : k));
}

bool ModeloCE::agregarMercancia()
{
    campoFallido.clear();
    const QString iden = campo(QStringLiteral("TxtMerIden"));
    if (iden.trimmed().isEmpty()) {
        campoFallido = QStringLiteral("TxtMerIden");
        ui::messages().warning(QStringLiteral("El campo MerIden es requerido"),
                               QStringLiteral("NUVCFDIR (Validando  el campo MerIden)"));
        return false;
    }
    // Goods measured in unit 99 or E48 carry no tariff fraction.
    const QString unidad = claveUnidad(campo(QStringLiteral("Cmbmeruni")));
    if (campo(QStringLiteral("Cmbmercfrac")).trimmed().isEmpty() && unidad != u"99" && unidad != u"E48") {
        ui::messages().warning(QStringLiteral("El campo fracción Arancelaria es Requerido."), anterior ? kNuvcfdi : kNuvcfdir);
        return false;
    }
    if (campo(QStringLiteral("Cmbmeruni")).trimmed().isEmpty()) {
        ui::messages().warning(QStringLiteral("El campo Unidad es Requerido."), anterior ? kNuvcfdi : kNuvcfdir);
        return false;
    }
    // The customs unit is the tariff fraction's own (its UMT).
    const QString umt = unidadDeFraccion(clave(campo(QStringLiteral("Cmbmercfrac"))));
    if (!umt.isEmpty() && !unidad.isEmpty() && unidad != umt) {
        campoFallido = QStringLiteral("Cmbmeruni");
        ui::messages().warning(QStringLiteral("La Unidad de la fracción arancelaria %1 es %2, no %3.")
                                   .arg(clave(campo(QStringLiteral("Cmbmercfrac"))), umt, unidad),
                               kNuvcfdir);
        return false;
    }
    // Goods worth nothing in customs (unit 99, or a unit value of 0) are
    // worth nothing in dollars: the typed value is refused, not changed.
    if (version == u"2.0" && !valorUSD.isZero() && (unidad == u"99" || valorUnitario.isZero())) {
        campoFallido = QStringLiteral("TDBNmervausd");
        ui::messages().warning(unidad == u"99"
                                   ? QStringLiteral("Con la Unidad 99 el Valor USD de la mercancía debe ser 0.")
                                   : QStringLiteral("Con Valor Unitario 0 el Valor USD de la mercancía debe ser 0."),
                               kNuvcfdir);
        return false;
    }
    // The earlier window takes both values as typed, like the quantity.
    const QStringList fila{iden,
                           campo(QStringLiteral("Cmbmercfrac")),
                           cantidad.toString(),
                           campo(QStringLiteral("Cmbmeruni")),
                           anterior ? valorUnitario.toString() : valorUnitario.toString(6),
                           anterior ? valorUSD.toString() : valorUSD.toString(4)};
    // Each grid keeps its own edit: a row being changed is rewritten only
    // while it still exists.
    if (edicionMercancia >= 0 && edicionMercancia < mercancias.size()) {
        mercancias[edicionMercancia] = fila;
        m_listas[QStringLiteral("Cmbmeruni")].texto.clear();
    } else {
        mercancias.append(fila);
    }
    edicionMercancia = -1;
    m_textos[QStringLiteral("TxtMerIden")].clear();
    m_listas[QStringLiteral("Cmbmercfrac")].texto.clear();
    cantidad = valorUnitario = valorUSD = Decimal();
    recalculaTotalUSD();
    return true;
}

QString ModeloCE::unidadDeFraccion(const QString& fraccion) const
{
    if (fraccion.isEmpty())
        return {};
    return claveUnidad(m_db.scalar(QStringLiteral("SELECT C_UNIDAD FROM CAT_FRACCIONARANCELARIA WHERE C_FRACCIONARANCELARIA = ?"),
                                   {fraccion})
                           .toString());
}

void ModeloCE::cambiaFraccion()
{
    const QString umt = unidadDeFraccion(clave(campo(QStringLiteral("Cmbmercfrac"))));
    if (umt.isEmpty())
        return;
    ListaCE& u = m_listas[QStringLiteral("Cmbmeruni")];
    for (const QString& e : u.entradas)
        if (claveUnidad(e) == umt) {
            u.texto = e;
            return;
        }
}

void ModeloCE::recalculaTotalUSD()
{
    // Version 2.0: TotalUSD is the sum of the goods' ValorDolares.
    if (version != u"2.0")
        return;
    Decimal t;
    for (const QStringList& r : mercancias)
        t += numeroDe(r[5]).value_or(Decimal());
    totalUSD = t.round(2);
}

void ModeloCE::modificarMercancia(int r)
{
    if (r < 0 || r >= mercancias.size())
        return;
    const QStringList& f = mercancias[r];
    m_textos[QStringLiteral("TxtMerIden")] = f[0];
    m_listas[QStringLiteral("Cmbmercfrac")].texto = f[1];
    cantidad = numeroDe(f[2]).value_or(Decimal());
    m_listas[QStringLiteral("Cmbmeruni")].texto = f[3];
    valorUnitario = numeroDe(f[4]).value_or(Decimal());
    valorUSD = numeroDe(f[5]).value_or(Decimal());
    if (!anterior) {
        valorUnitario = valorUnitario.round(6);
        valorUSD = valorUSD.round(4);
    }
    edicionMercancia = r;
}

void ModeloCE::eliminarMercancia(int r)
{
    if (r >= 0 && r < mercancias.size()) {
        mercancias.removeAt(r);
        if (edicionMercancia == r)
            edicionMercancia = -1;
        else if (edicionMercancia > r)
            --edicionMercancia;
    }
    recalculaTotalUSD();
    if (mercancias.isEmpty())
        ui::messages().info(QStringLiteral("No existen partidas en la factura"), anterior ? kTituloPartidasAnterior : kTituloPartidas);
}

bool ModeloCE::agregarDescripcion()
{
    campoFallido.clear();
    for (const char* n : {"TxtDEIden", "Txtmermarca"})
        if (campo(s(n)).trimmed().isEmpty()) {
            campoFallido = s(n);
            const QString nombre = s(n).mid(3);
            ui::messages().warning(QStringLiteral("El campo %1 es requerido").arg(nombre),
                                   QStringLiteral("NUVCFDIR (Validando  el campo %1)").arg(nombre));
            return false;
        }
    QStringList fila;
    for (const char* n : {"TxtDEIden", "Txtmermarca", "Txtmermodelo", "Txtmersubmodelo", "Txtmerserie"}) {
        fila << campo(s(n));
        m_textos[s(n)].clear();
    }
    if (edicionDescripcion >= 0 && edicionDescripcion < descripciones.size())
        descripciones[edicionDescripcion] = fila;
    else
        descripciones.append(fila);
    edicionDescripcion = -1;
    return true;
}

void ModeloCE::modificarDescripcion(int r)
{
    if (r < 0 || r >= descripciones.size())
        return;
    int i = 0;
    for (const char* n : {"TxtDEIden", "Txtmermarca", "Txtmermodelo", "Txtmersubmodelo", "Txtmerserie"})
        m_textos[s(n)] = descripciones[r][i++];
    edicionDescripcion = r;
}

void ModeloCE::eliminarDescripcion(int r)
{
    if (r >= 0 && r < descripciones.size()) {
        descripciones.removeAt(r);
        if (edicionDescripcion == r)
            edicionDescripcion = -1;
        else if (edicionDescripcion > r)
            --edicionDescripcion;
    }
    if (descripciones.isEmpty())
        ui::messages().info(QStringLiteral("No existen partidas en la factura"), anterior ? kTituloPartidasAnterior : kTituloPartidas);
}

bool ModeloCE::fallaCampo(const QString& control, const QString& mensaje, const QString& titulo)
{
    campoFallido = control;
    ui::messages().warning(mensaje, titulo.isEmpty() ? kTituloCampo : titulo);
    return false;
}

bool ModeloCE::guardar()
{
    campoFallido.clear();
    const FacturaCE f = factura();
    if (campo(QStringLiteral("CmbCPedimento")).isEmpty())
        return fallaCampo(QStringLiteral("CmbCPedimento"), QStringLiteral("La Clave Pedimento es requerido"));
    if (campo(QStringLiteral("CmbCerOr")).isEmpty())
        return fallaCampo(QStringLiteral("CmbCerOr"), QStringLiteral("El Certificado Origen es requerido"));
    if (campo(QStringLiteral("Txtncer")).isEmpty() && clave(campo(QStringLiteral("CmbCerOr"))) == u"1")
        return fallaCampo(QStringLiteral("Txtncer"), QStringLiteral("El Número de Certificado Origen es requerido"));
    if (campo(QStringLiteral("Cmbincoterm")).isEmpty() && clave(f.exportacion) == u"02")
        return fallaCampo(QStringLiteral("Cmbincoterm"), QStringLiteral("Si Exportación es igual a 02. El campo Incoterm es requerido"));
    // A transfer says why the goods travel (the complement requires it then, and only then).
    if (f.documento == invoicing::kTraslado && campo(QStringLiteral("cmbMtraslado")).trimmed().isEmpty())
        return fallaCampo(QStringLiteral("cmbMtraslado"), QStringLiteral("El campo Motivo Traslado es requerido."));
    if (tipoCambioUSD.isZero())
        return fallaCampo(QStringLiteral("TDBNcambio"), QStringLiteral("El campo Tipo Cambio es requerido"));
    recalculaTotalUSD();
    if (totalUSD.isZero())
        // The same words as the exchange rate's; the Total USD box is the one marked.
        return fallaCampo(QStringLiteral("TDBNTUSD"), QStringLiteral("El campo Tipo Cambio es requerido"));
    for (const auto& [c, m] : {std::pair{"txtEPais", "El Pais del Emisor es requerido"},
                               {"txtECodigoPostal", "El Código Postal del Emisor es requerido"},
                               {"txtEDireccion", "La Dirección/Calle del Emisor es requerida"},
                               {"txtEEstado", "El Estado del Emisor es requerido"}})
        if (campo(s(c)).isEmpty())
            return fallaCampo(s(c), QString::fromUtf8(m));
    // Every goods row, whatever row the grid's cursor is on.
    for (const QStringList& r : mercancias) {
        const QString u = claveUnidad(r[3]);
        if ((u == u"99" || u == u"E48") && !clave(r[1]).isEmpty()) {
            ui::messages().warning(QStringLiteral("Si La ClaveUidad es 99 o E48. La FraccionArancelaria no debe existir."),
                                   kTituloCE);
            return false;
        }
    }
    for (const QStringList& r : mercancias)
        if (claveUnidad(r[3]) == u"99" && numeroDe(r[4]).value_or(Decimal()).isZero()) {
            ui::messages().warning(QStringLiteral("Si La ClaveUidad es 99. El Valor Unitarior Aduana debe ser mayor a cero."),
                                   kTituloCE);
            return false;
        }

    return almacenar();
}

bool ModeloCE::almacenar()
{
    QString e;
    if (!GuardarTempCE(m_db, m_llave, captura(), &e)) {
        ui::messages().error(e, kNuvcfdir);
        return false;
    }
    ui::messages().plain(QStringLiteral("Información de Comercio Exterior Almacenada."));
    edicionMercancia = edicionDescripcion = -1;
    return true;
}

bool ModeloCE::guardarAnterior()
{
    campoFallido.clear();
    const QString& nuvcfdi = kNuvcfdi;
    const QString nuvfac = QStringLiteral("NUVFAC");
    auto existe = [this](const char* sql, const QVariantList& p) { return m_db.query(s(sql), p).next(); };
    const QString tipoOp = campo(QStringLiteral("CmbTipoOp"));
    if (tipoOp.isEmpty())
        return fallaCampo(QStringLiteral("CmbTipoOp"), QStringLiteral("El Tipo de Operacion es requerido"),
                          QStringLiteral("NUVCFDI (Validando campo)"));
    if (version.isEmpty()) {
        ui::messages().plain(QStringLiteral("La version del complemento es \"1.0\""));
        return false;
    }
    if (!existe("SELECT 1 FROM CAT_TIPOOPERACION WHERE C_TIPOOPERACION=?", {clave(tipoOp)}))
        return fallaCampo(QStringLiteral("CmbTipoOp"), QStringLiteral("La Clave TipoOperacion no es Válido."), nuvfac);
    if (factura().tipoDeComprobante == u"Traslado" && campo(QStringLiteral("cmbMtraslado")).trimmed().isEmpty())
        return fallaCampo(QStringLiteral("cmbMtraslado"), QStringLiteral("El campo Motivo Traslado es requerido."), nuvcfdi);
    if (campo(QStringLiteral("cmbMtraslado")).contains(QStringLiteral("05"))) {
        if (campo(QStringLiteral("txtPResidenciaFiscal")).trimmed().isEmpty())
            return fallaCampo(QStringLiteral("txtPResidenciaFiscal"),
                              QStringLiteral("El campo Residencia Fiscal del Propietario es requerido."), nuvcfdi);
        if (campo(QStringLiteral("TxtPNumRegIdTrib")).trimmed().isEmpty())
            return fallaCampo(QStringLiteral("TxtPNumRegIdTrib"),
                              QStringLiteral("El campo Num. Reg. Id Trib. del Propietario es requerido"), nuvcfdi);
        if (ClavePaisPorDescripcion(m_db, campo(QStringLiteral("txtPResidenciaFiscal")).trimmed()).isEmpty())
            return fallaCampo(QStringLiteral("txtPResidenciaFiscal"), QStringLiteral("La Residencia Fiscal no es Válido."), nuvfac);
    }
    if (curpHabilitada && campo(QStringLiteral("txtECurp")).trimmed().isEmpty())
        return fallaCampo(QStringLiteral("txtECurp"), QStringLiteral("El campo CURP es requerido."), nuvcfdi);
    if (campo(QStringLiteral("txtEDireccion")).trimmed().isEmpty())
        return fallaCampo(QStringLiteral("txtEDireccion"), QStringLiteral("El campo Direccion del emisor es requerido."), nuvcfdi);
    if (campo(QStringLiteral("txtEPais")).trimmed().isEmpty())
        return fallaCampo(QStringLiteral("txtEPais"), QStringLiteral("El campo Pais del emisor es requerido."), nuvcfdi);
    if (ClavePaisPorDescripcion(m_db, campo(QStringLiteral("txtEPais")).trimmed()).isEmpty())
        return fallaCampo(QStringLiteral("txtEPais"), QStringLiteral("El campo Pais del emisor no es Válido."), nuvfac);
    const QString cp = campo(QStringLiteral("txtECodigoPostal")).trimmed();
    if (cp.isEmpty())
        return fallaCampo(QStringLiteral("txtECodigoPostal"), QStringLiteral("El campo Codigo Postal del emisor es requerido."), nuvcfdi);
    if (!existe("SELECT 1 FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL=?", {cp}))
        return fallaCampo(QStringLiteral("txtECodigoPostal"), QStringLiteral("El campo Codigo Postal del emisor no es Válido."), nuvfac);
    if (campo(QStringLiteral("txtEEstado")).trimmed().isEmpty())
        return fallaCampo(QStringLiteral("txtEEstado"), QStringLiteral("El campo Estado del emisor es requerido."), nuvcfdi);
    if (!existe("SELECT 1 FROM CAT_ESTADOS WHERE C_DESCRIPCION=?", {campo(QStringLiteral("txtEEstado")).trimmed()}))
        return fallaCampo(QStringLiteral("txtEEstado"), QStringLiteral("El campo Estado del emisor no es Válido."), nuvfac);
    // The rest of an address is checked only where it was filled.
    struct Opcional {
        const char *control, *sql, *mensaje;
    };
    auto revisa = [&](std::initializer_list<Opcional> campos, bool destinatario = false) {
        for (const Opcional& o : campos) {
            const QString v = campo(s(o.control)).trimmed();
            if (!v.isEmpty() && !existe(o.sql, {v})) {
                if (destinatario && antesDeAvisoDestinatario)
                    antesDeAvisoDestinatario();
                return fallaCampo(s(o.control), QString::fromUtf8(o.mensaje), nuvfac);
            }
        }
        return true;
    };
    if (!revisa({{"txtEColonia", "SELECT 1 FROM CAT_COLONIA WHERE DESCOLONIA=?", "El campo Colonia del emisor no es Válido."},
                 {"txtECiudad", "SELECT 1 FROM CAT_LOCALIDAD WHERE C_DESCRIPCION=?", "El campo Localidad del emisor no es Válido."},
                 {"txtEDelegacion", "SELECT 1 FROM CAT_MUNICIPIO WHERE C_DESCRIPCION=?",
                  "El campo Municipio del emisor no es Válido."}}))
        return false;
    // The recipient's address, once its street is given; a Mexican one in full.
    if (!campo(QStringLiteral("TxtDDireccion")).trimmed().isEmpty()) {
        const auto fallaDestinatario = [&](const char* control, const QString& mensaje) {
            if (antesDeAvisoDestinatario)
                antesDeAvisoDestinatario();
            return fallaCampo(s(control), mensaje, nuvfac);
        };
        const QString pais = ClavePaisPorDescripcion(m_db, campo(QStringLiteral("txtDPais")).trimmed());
        if (pais.isEmpty())
            return fallaDestinatario("txtDPais", QStringLiteral("El país del Destinatario no es Válido."));
        if (pais == u"MEX") {
            if (!existe("SELECT 1 FROM CAT_ESTADOS WHERE C_DESCRIPCION=?", {campo(QStringLiteral("txtDEstado")).trimmed()}))
                return fallaDestinatario("txtDEstado", QStringLiteral("El Estado del Destinatario no es Válido."));
            if (!existe("SELECT 1 FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL=?", {campo(QStringLiteral("TxtDCodigoPostal")).trimmed()}))
                return fallaDestinatario("TxtDCodigoPostal", QStringLiteral("El Código Postal del Destinatario no es Válido."));
            if (!revisa({{"txtDColonia", "SELECT 1 FROM CAT_COLONIA WHERE DESCOLONIA=?",
                          "El Campo Colonia del Destinatario no es Válido."},
                         {"txtDCiudad", "SELECT 1 FROM CAT_LOCALIDAD WHERE C_DESCRIPCION=?",
                          "El Campo Localidad del Destinatario no es Válido."},
                         {"txtDDelegacion", "SELECT 1 FROM CAT_MUNICIPIO WHERE C_DESCRIPCION=?",
                          "El Campo Municipio del Destinatario no es Válido."}},
                        true))
                return false;
        }
    }
    return almacenar();
}

CapturaCE ModeloCE::captura() const
{
    CapturaCE c;
    c.encabezado.fija(QStringLiteral("VERSION"), version.trimmed());
    for (const Enlace& k : kEnlaces) {
        const QString v = campo(s(k.control));
        c.encabezado.fija(s(k.columna), k.conClave ? clave(v) : v.trimmed());
    }
    c.encabezado.tipoCambioUSD = tipoCambioUSD;
    c.encabezado.totalUSD = totalUSD;
    for (const QStringList& r : mercancias)
        c.mercancias.append({r[0].trimmed(), clave(r[1]), numeroDe(r[2]), claveUnidad(r[3]), numeroDe(r[4]), numeroDe(r[5])});
    for (const QStringList& r : descripciones)
        c.descripciones.append({r[0].trimmed(), r[1].trimmed(), r[2].trimmed(), r[3].trimmed(), r[4].trimmed()});
    return c;
}

} // namespace nuv::comercioexterior
