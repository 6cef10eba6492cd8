#include "printing/ImprimirRetenciones.h"

#include "printing/ImagenQRImpresa.h"

#include "platform/report/LayoutLoader.h"
#include "platform/report/RowSource.h"
#include "printing/Factura40.h"

#include <stdexcept>

namespace nuv::printing {

using report::Control;
using report::FormatContext;

namespace {

// Name as the layouts bind it, and its expression; a null expression is
// worked out after the query.
struct ColumnaRet {
    const char* nombre;
    const char* expr;
    bool solo20 = false;
};

const ColumnaRet kColumnasRet[] = {
    {"IMGCBBPAC", "A.IMGCBBPAC"},
    {"sellosat", "A.SELLOSAT"},
    {"UUID", "A.UUID"},
    {"FECHATIMBRADO", "A.FECHATIMBRADO"},
    {"VERSION", "COALESCE(B.VERSION, '1.0')", true},
    {"LUGAREXPEDICION", "B.LUGAREXPRETENC", true},
    {"REGIMENFISCALE", "B.REGIMENFISCALE", true},
    {"DOMICILIOFISCALR", "B.DOMICILIOFISCALR", true},
    {"UTILIDADBIMESTRAL", "B.UTILIDADBIMESTRAL", true},
    {"ISRCORRESPONDIENTE", "B.ISRCORRESPONDIENTE", true},
    {"anioaprob", "A.ANIOAPROB"},
    {"noaprob", "A.NOAPROB"},
    {"aniono", nullptr},
    {"CADENATIMBRE", nullptr},
    {"CadenaOrig", "A.CADENAORIG"},
    {"cancelada", "B.CANCELADA"},
    {"sucursal", "B.SUCURSAL"},
    {"folio", "B.FOLIO"},
    {"serie", "B.SERIE"},
    {"fecha", "B.FECHA"},
    {"cveretenc", "B.CVERETENC"},
    {"descretenc", "B.DESCRETENC"},
    {"cliente", "B.CLIENTE"},
    {"nacionalidad", "B.NACIONALIDAD"},
    {"rfcrecep", "B.RFCRECEP"},
    {"nombdenrazsocr", "B.NOMBDENRAZSOCR"},
    {"curp", "B.CURP"},
    {"numregidtrib", "B.NUMREGIDTRIB"},
    {"mesini", "B.MESINI"},
    {"mesfin", "B.MESFIN"},
    {"ejercicio", "B.EJERCICIO"},
    {"montototoperacion", "B.MONTOTOTOPERACION"},
    {"montototgrav", "B.MONTOTOTGRAV"},
    {"montototexent", "B.MONTOTOTEXENT"},
    {"montototret", "B.MONTOTOTRET"},
    {"folioref", "C.FOLIOREF"},
    {"serieref", "C.SERIEREF"},
    {"partida", "C.PARTIDA"},
    {"baseret", "C.BASERET"},
    {"impuesto", "C.IMPUESTO"},
    {"montoret", "C.MONTORET"},
    {"tipopagret", "C.TIPOPAGRET"},
    {"sello", "A.SELLO"},
    {"certi", "A.CERTIFICADO"},
    {"certificadoSAT", "A.CERTIFICADOSAT"},
    {"certificado", "A.NOCERTIFICADO"},
    {"TIMBRADO", "A.TIMBRADO"},
    {"CVETIPDIVOUTIL", "DD.CVETIPDIVOUTIL"},
    {"MONTORETDIVNAC", "DD.MONTORETDIVNAC"},
    {"MONTORETDIVEXT", "DD.MONTORETDIVEXT"},
    {"MONTORETSDIVEXT", "DD.MONTORETSDIVEXT"},
    {"TIPOSOCDISTRDIV", "DD.TIPOSOCDISTRDIV"},
    {"MONTOISRACREDNAC", "DD.MONTOISRACREDNAC"},
    {"MONTODIVACUMNAC", "DD.MONTODIVACUMNAC"},
    {"MONTODIVACUMEXT", "DD.MONTODIVACUMEXT"},
    {"PROPORCIONREM", "DD.PROPORCIONREM"},
    {"SistFinanciero", "CI.SistFinanciero"},
    {"RetiroAORESRetInt", "CI.RetiroAORESRetInt"},
    {"OperFinancDerivad", "CI.OperFinancDerivad"},
    {"MontIntNominal", "CI.MontIntNominal"},
    {"MontIntReal", "CI.MontIntReal"},
    {"Perdida", "CI.Perdida"},
    {"EsBenefEfectDelCobro", "CP.EsBenefEfectDelCobro"},
    {"PaisDeResidParaEfecFisc", "CP.PaisDeResidParaEfecFisc"},
    {"ConceptoPagoNoBeneficiario", "CP.ConceptoPagoNoBeneficiario"},
    {"DescripcionConceptoNoBeneficiario", "CP.DescripcionConceptoNoBeneficiario"},
    {"RFCBeneficiario", "CP.RFCBeneficiario"},
    {"CURPBeneficiario", "CP.CURPBeneficiario"},
    {"NomDenRazSocB", "CP.NomDenRazSocB"},
    {"ConceptoPagoBeneficiario", "CP.ConceptoPagoBeneficiario"},
    {"DescripcionConceptoBeneficiario", "CP.DescripcionConceptoBeneficiario"},
};

QString texto(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// Text of the first row of a query, empty when NULL; no value when the
// statement fails or finds no row.
std::optional<QString> primero(db::Db& db, const QString& sql, const QVariantList& params, const QString& columna,
                               QString* error)
{
    db::Query q = db.query(sql, params);
    if (!q.ok()) {
        *error = q.error();
        return std::nullopt;
    }
    if (!q.next()) {
        *error = QStringLiteral("No se encontraron los datos para imprimir la retención (%1).").arg(columna);
        return std::nullopt;
    }
    return texto(q.value(columna));
}

// What both drivers read before the layout opens.
struct DatosRetencion {
    QString nombre, rfc, curp, ruta, certificado, uuid;
};

std::optional<DatosRetencion> leerDatos(db::Db& db, const ArgumentosRetencion& a, bool es10, QString* error)
{
    DatosRetencion d;
    db::Query v = db.query(QStringLiteral("SELECT EMPRESA, DENOMINACION, RFC, CURP FROM VARSIS"));
    if (!v.ok() || !v.next()) {
        *error = v.ok() ? QStringLiteral("No hay datos del emisor (VARSIS).") : v.error();
        return std::nullopt;
    }
    d.nombre = texto(v.value(es10 ? QStringLiteral("EMPRESA") : QStringLiteral("DENOMINACION")));
    d.rfc = texto(v.value(QStringLiteral("RFC")));
    if (es10)
        d.curp = texto(v.value(QStringLiteral("CURP")));
    const QString serie = a.serie.trimmed();
    const auto ruta = primero(db, QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {serie}, QStringLiteral("RUTA"), error);
    if (!ruta)
        return std::nullopt;
    d.ruta = *ruta;
    // The series keeps one certificate (CLAFIEL has no active flag), for
    // either version.
    const auto cert = primero(db, QStringLiteral("SELECT CERTIFICADO FROM CLAFIEL WHERE SERIE = ?"), {serie},
                              QStringLiteral("CERTIFICADO"), error);
    if (!cert)
        return std::nullopt;
    d.certificado = *cert;
    const auto uuid = primero(db, QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                              {a.serie, a.folio}, QStringLiteral("UUID"), error);
    if (!uuid)
        return std::nullopt;
    d.uuid = *uuid;
    return d;
}

ResultadoImpresion imprimir(db::Db& db, const ArgumentosRetencion& a, bool es10, const ServiciosImpresion& servicios)
{
    ResultadoImpresion r;
    const auto datos = leerDatos(db, a, es10, &r.error);
    if (!datos)
        return r;
    const FilasImpresion filas = ConsultaReporteRetenciones20(db, es10 ? QStringLiteral("1.0") : QStringLiteral("2.0"), a.serie, a.folio);
    if (!filas.ok()) {
        r.error = filas.error;
        return r;
    }
    std::shared_ptr<ArRetenciones20> d;
    try {
        d = es10 ? std::make_shared<ArRetenciones>(db) : std::make_shared<ArRetenciones20>(db);
    } catch (const std::exception& e) {
        r.error = QString::fromStdString(e.what());
        return r;
    }
    d->data = filas.filas;
    d->sSerie = a.serie;
    d->lFolio = a.folio;
    d->at(QStringLiteral("FldRFCEmisor")).text = datos->rfc;
    d->at(QStringLiteral("FldRazonSocialEmisor")).text = datos->nombre;
    d->at(QStringLiteral("txtcertificado")).text = datos->certificado;
    d->at(QStringLiteral("FldFolioFiscal")).text = datos->uuid;
    if (es10)
        d->at(QStringLiteral("FldCURPEmisor")).text = datos->curp;
    d->opcion = a.opcion;
    d->Ruta = a.rutaSalida.isEmpty() ? datos->ruta : a.rutaSalida;
    if (es10) {
        d->MustStateOpen = a.opcion != 1;
    } else {
        d->IsPreview = a.vistaPrevia;
        d->MustStateOpen = a.permanecerAbierto;
    }
    r.ok = true;
    r.diseno = d;
    impresion::mostrarDiseno(d, servicios);
    return r;
}

} // namespace

FilasImpresion ConsultaReporteRetenciones20(db::Db& db, const QString& version, const QString& serie, qint32 folio)
{
    FilasImpresion res;
    const bool es10 = version == QLatin1String("1.0");
    QStringList nombres, exprs;
    QList<int> origen;
    int iAnio = -1, iNo = -1, iAnioNo = -1, iCadena = -1;
    for (const ColumnaRet& c : kColumnasRet) {
        if (es10 && c.solo20)
            continue;
        const QString n = QLatin1String(c.nombre);
        if (n == QLatin1String("aniono"))
            iAnioNo = int(nombres.size());
        else if (n == QLatin1String("CADENATIMBRE"))
            iCadena = int(nombres.size());
        else if (n == QLatin1String("anioaprob"))
            iAnio = int(exprs.size());
        else if (n == QLatin1String("noaprob"))
            iNo = int(exprs.size());
        nombres << n;
        origen << (c.expr ? int(exprs.size()) : -1);
        if (c.expr)
            exprs << QLatin1String(c.expr) + QStringLiteral(" AS C") + QString::number(exprs.size());
    }
    // The cadena of the stamp is one text for the whole receipt.
    QString error;
    const std::optional<QVariant> cadena = CadenaTimbreImpresa(db, serie, folio, es10, &error);
    if (!cadena) {
        res.error = error;
        return res;
    }
    db::Query q = db.query(QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", "))
                               + QStringLiteral(" FROM DATOSELECTRONICA A "
                                                "INNER JOIN RETENCIONES B ON B.SERIE = A.SERIE AND B.FOLIO = A.FOLIO "
                                                "LEFT JOIN DETRETENCIONES C ON C.FOLIO = B.FOLIO AND C.SERIE = B.SERIE "
                                                "INNER JOIN SUCURSALES D ON RTRIM(D.SUCURSAL) = RTRIM(B.SUCURSAL) "
                                                "LEFT JOIN DIVIDENDOS DD ON DD.FOLIO = B.FOLIO AND DD.SERIE = B.SERIE "
                                                "LEFT JOIN COMP_INTERESES CI ON CI.FOLIO = B.FOLIO AND CI.SERIE = B.SERIE "
                                                "LEFT JOIN COMP_PAGOS_EXTRANJERO CP ON CP.FOLIO = B.FOLIO AND CP.SERIE = B.SERIE "
                                                "WHERE A.FOLIO = ? AND A.SERIE = ? ORDER BY C.PARTIDA"),
                           {folio, serie});
    if (!q.ok()) {
        res.error = q.error();
        return res;
    }
    QList<QVariantList> filas;
    while (q.next()) {
        QVariantList fila;
        for (int k = 0; k < nombres.size(); ++k) {
            if (k == iAnioNo)
                fila << AnioNoAprobacion(q.value(iAnio), q.value(iNo));
            else if (k == iCadena)
                fila << *cadena;
            else
                fila << report::engineNeutral(q.value(origen[k]), q.decimalAsText(origen[k]));
        }
        filas << fila;
    }
    // A receipt stored with its stamp alone prints the stamp's own SAT
    // seal, SAT certificate and stamp date.
    const int iTimbrado = int(nombres.indexOf(QStringLiteral("TIMBRADO")));
    const std::pair<const char*, QString ValoresTimbre::*> delTimbre[] = {{"sellosat", &ValoresTimbre::selloSat},
                                                                          {"certificadoSAT", &ValoresTimbre::noCertificadoSat},
                                                                          {"FECHATIMBRADO", &ValoresTimbre::fechaTimbrado}};
    for (QVariantList& fila : filas) {
        const ValoresTimbre t = ValoresDelTimbre(texto(fila[iTimbrado]));
        for (const auto& [columna, valor] : delTimbre) {
            const int i = int(nombres.indexOf(QLatin1String(columna)));
            if (i >= 0 && texto(fila[i]).isEmpty() && !(t.*valor).isEmpty())
                fila[i] = t.*valor;
        }
    }
    res.filas = std::make_shared<report::MemoryRowSource>(nombres, filas);
    return res;
}

ArRetenciones20::ArRetenciones20(db::Db& db, const QString& diseno) : m_db(db)
{
    QString error;
    if (!report::LayoutLoader().load(diseno, *this, &error))
        throw std::runtime_error(QStringLiteral("No se pudo leer el diseño %1: %2").arg(diseno, error).toStdString());
    keepDesignAcrossRuns = true;
    if (section(QStringLiteral("GroupHeader1")))
        onFormat(QStringLiteral("GroupHeader1"), [this](FormatContext&) { relacionados(); });
}

void ArRetenciones20::reportStart()
{
    ReporteDocumento::reportStart();
    data = ConImagenQR(m_db, data, FormaQR::Retencion);
}

void ArRetenciones20::relacionados()
{
    Control& sub = at(QStringLiteral("SubReportRelacionado"));
    db::Query q = m_db.query(QStringLiteral("SELECT TIPORELACION, UUID FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ?"),
                             {sSerie, lFolio});
    if (!q.ok())
        throw std::runtime_error(q.error().toStdString());
    QList<QVariantList> filas;
    while (q.next()) {
        // A related row saved without its UUID names nothing.
        if (!texto(q.value(QStringLiteral("UUID"))).trimmed().isEmpty())
            filas << QVariantList{q.value(QStringLiteral("TIPORELACION")), q.value(QStringLiteral("UUID"))};
    }
    sub.visible = !filas.isEmpty();
    if (!sub.visible)
        return;
    if (!m_relacionados) {
        m_relacionados = std::make_shared<report::Report>();
        QString error;
        if (!report::LayoutLoader().load(QStringLiteral("ArDocRelacionadosRet20"), *m_relacionados, &error))
            throw std::runtime_error(error.toStdString());
        EnganchaRelacionados(*m_relacionados, m_db);
    }
    m_relacionados->data = std::make_shared<report::MemoryRowSource>(
        QStringList{QStringLiteral("TIPORELACION"), QStringLiteral("UUID")}, filas);
    sub.subreport = m_relacionados;
}

ArRetenciones::ArRetenciones(db::Db& db) : ArRetenciones20(db, QStringLiteral("ArRetenciones")) {}

ResultadoImpresion ImprimirRetenciones20(db::Db& db, const ArgumentosRetencion& args, const ServiciosImpresion& servicios)
{
    return imprimir(db, args, false, servicios);
}

ResultadoImpresion ImprimirRetenciones10(db::Db& db, const ArgumentosRetencion& args, const ServiciosImpresion& servicios)
{
    return imprimir(db, args, true, servicios);
}

ResultadoImpresion ImprimirRetencion(db::Db& db, const ArgumentosRetencion& args, const ServiciosImpresion& servicios)
{
    db::Query q = db.query(QStringLiteral("SELECT COALESCE(VERSION, '1.0') AS V FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"),
                           {args.serie, args.folio});
    if (!q.ok() || !q.next()) {
        ResultadoImpresion r;
        r.error = q.ok() ? QStringLiteral("No existe la retención %1%2.").arg(args.serie).arg(args.folio) : q.error();
        return r;
    }
    return q.text(QStringLiteral("V")).trimmed() == QLatin1String("1.0") ? ImprimirRetenciones10(db, args, servicios)
                                                                          : ImprimirRetenciones20(db, args, servicios);
}

} // namespace nuv::printing
