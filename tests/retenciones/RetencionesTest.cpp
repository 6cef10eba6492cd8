// Withholding receipts end to end: captured through the window's model,
// saved, sealed and written, then checked by the SAT's own schemas and
// transform; the refusals, the folios and the preview on both engines.

#include "Apoyo.h"
#include "Fixture.h"

#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "retenciones/TablasRetenciones.h"
#include "shell/main/SchemaChain.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/ContratoPac.h"

#include <QFile>
#include <set>
#include <thread>

using namespace nuv;
using namespace nuv::retenciones;
using namespace nuv::retenciones::prueba;
using nuv::text::Decimal;

namespace {

// Amounts are built from text so that the expected values are exact decimals: 2066.67 has no exact
// binary form, and a double literal would bring its error into the comparisons. Latin-1 decoding
// is enough because the arguments hold plain digits and a point.
Decimal D(const char *s)
{
    return Decimal::fromString(QString::fromLatin1(s));
}

// One receipt of the table in the next test: capturar types it into the window's model, and the
// two lists are then searched for in the decoded file. The match is by exact substring, so line
// breaks, tabs, double blanks and attribute order inside an entry are part of what is checked.
struct Caso {
    const char *nombre;
    std::function<void(CapturaRetenciones &)> capturar;
    QStringList enXml;    // texts the XML must carry
    QStringList fueraXml; // texts it must not
};

// The fixture adds nothing to Empresa; it gives the suite its name. The tests take two roads:
// through the model (nuevaCaptura, capturaBase, then generar), where messages land in a recording
// box, or straight into GuardarRetencion with a ContextoRetencion, where errors come back in the
// result.
class Retenciones : public Empresa {};

// Runs the table case by case in one company, so the receipts follow one another in the same
// series; the first case expects FolioInt="1". An ASSERT that fails in the loop ends the whole
// test, before the SAT check at the end is reached.
TEST_F(Retenciones, CadaFormaDeRecibosPasaLaRevisionDelSat)
{
    const QString uuid = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    const QList<Caso> casos{
        // An individual carries a CURP; a company never does (Reten20117).
        {"nacional_con_curp_dividendos",
         [](CapturaRetenciones &m) {
             capturaBase(m, kNombrePersona);
             m.elegirClaveRetencion(ClavesRetencion()[13]);
             m.conDividendos = true;
             m.dividendos.cveTipDivOUtil = ClavesDividendo()[0];
             // Amounts differ in how they are written: the accumulated dividend keeps its four
             // decimals (1234.5678), while the proportion is filled up to six (0.5 becomes
             // 0.500000).
             m.dividendos.montISRAcredRetMexico = D("300.5");
             m.dividendos.montISRAcredRetExtranjero = D("0");
             // An optional amount of zero is left out of the node, not written as 0.00; fueraXml
             // looks for the attribute's name to prove it.
             m.dividendos.montRetExtDivExt = D("0"); // absent
             m.dividendos.tipoSocDistrDiv = TiposSociedad()[0];
             m.dividendos.montDivAcumNal = D("1234.5678");
             m.dividendos.proporcionRem = D("0.5");
         },
         {QStringLiteral("CurpR=\"GODE561231HNLRRR08\""), QStringLiteral("MontDivAcumNal=\"1234.5678\""),
          QStringLiteral("ProporcionRem=\"0.500000\""), QStringLiteral("FechaExp=\"2025-03-05T12:07:00\""),
          // The file's own layout: its declaration, the root's attribute
          // order, each node's lines and tabs.
          QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<retenciones:Retenciones "),
          QStringLiteral(" Version=\"2.0\" FolioInt=\"1\" Sello=\""), QStringLiteral("\" NoCertificado=\"30001000000500003416\" Certificado=\""),
          QStringLiteral("\r\n\t<retenciones:Nacional RfcR=\"GODE561231GR8\" "),
          QStringLiteral("\"/>\r\n\t</retenciones:Receptor>\r\n\t<retenciones:Periodo "),
          QStringLiteral("\r\n\t<retenciones:Complemento>\r\n\t\t<dividendos:Dividendos Version=\"1.0\"> <dividendos:DividOUtil "),
          QStringLiteral("\"/>\r\n\t<dividendos:Remanente ProporcionRem=\"0.500000\"/>\r\n\t</dividendos:Dividendos>\r\n"
                         "</retenciones:Complemento>\r\n</retenciones:Retenciones>\r\n")},
         {QStringLiteral("MontRetExtDivExt"), QStringLiteral("CfdiRetenRelacionados")}},
        {"nacional_sin_curp_nombres_intereses_relacionado",
         [uuid](CapturaRetenciones &m) {
             capturaBase(m, kNombreEspecial);
             // An emptied CURP must take the whole attribute out of the receiver's node. An empty
             // CurpR="" would also be caught, since fueraXml searches for the bare name.
             m.captura.curp.clear(); // the user empties the box
             m.elegirClaveRetencion(ClavesRetencion()[15]);
             m.conIntereses = true;
             m.intereses.sistFinanciero = QStringLiteral("SI");
             m.intereses.retiroAORESRetInt = QStringLiteral("NO");
             m.intereses.operFinancDerivad = QStringLiteral("NO");
             m.intereses.montIntNominal = D("1500");
             m.intereses.montIntReal = D("1200.25");
             m.intereses.perdida = D("0");
             m.conRelacionado = true;
             // The box holds code and description together, and the file must carry the code
             // alone: the fourth entry "04 - ..." gives TipoRelacion="04".
             m.tipoRelacion = m.tiposRelacion().value(3); // "04 - ..."
             m.uuidRelacionado = uuid;
         },
         {QStringLiteral("&amp;"), QStringLiteral("PEÑA"), QStringLiteral("UUID=\"") + uuid,
          QStringLiteral("TipoRelacion=\"04\""), QStringLiteral("MontIntNominal=\"1500.00\""),
          QStringLiteral("\r\n\t<retenciones:CfdiRetenRelacionados TipoRelacion=\"04\" UUID=\"") + uuid + QStringLiteral("\" />\r\n"),
          // The interest node declares its namespace again.
          QStringLiteral("\r\n\t\t<intereses:Intereses xmlns:intereses=\"http://www.sat.gob.mx/esquemas/retencionpago/1/intereses\" "
                         "xsi:schemaLocation=\"http://www.sat.gob.mx/esquemas/retencionpago/1/intereses "
                         "http://www.sat.gob.mx/esquemas/retencionpago/1/intereses/intereses.xsd\" Version=\"1.0\" ")},
         {QStringLiteral("CurpR")}},
        {"extranjero_con_numregidtrib_pagos",
         [](CapturaRetenciones &m) {
             capturaBase(m, kNombreExtranjero);
             m.elegirClaveRetencion(ClavesRetencion()[17]);
             m.conPagosExtranjero = true;
             m.esBenefEfectDelCobro = QStringLiteral("NO");
             m.conNoBeneficiario = true;
             // The capture holds the country's name and the concept's text; the file holds their
             // catalogue codes. Here the country must come out as PaisDeResidParaEfecFisc="US" and
             // the concept as ConceptoPago="3".
             m.paisNoBeneficiario = QStringLiteral("ESTADOS UNIDOS DE AMERICA");
             m.conceptoNoBeneficiario = QStringLiteral("Persona moral");
             // The ampersand must be escaped in the attribute, or the file would not be
             // well-formed XML and the SAT's schemas could not read it. The apostrophe in the
             // beneficiary's name below is legal inside double quotes.
             m.descripcionNoBeneficiario = QStringLiteral("SERVICIOS DE CONSULTORIA & SOPORTE");
             m.conBeneficiario = true;
             m.rfcBeneficiario = QStringLiteral("AAA010101AAA");
             m.curpBeneficiario = QStringLiteral("XAXX010101HNEXXXA4");
             m.nombreBeneficiario = QStringLiteral("REPRESENTANTE O'NEIL");
             m.conceptoBeneficiario = QStringLiteral("Persona moral");
             m.descripcionBeneficiario = QStringLiteral("REPRESENTACION FISCAL");
         },
         {QStringLiteral("\r\n\t<retenciones:Extranjero NumRegIdTribR=\"987654321\" "), QStringLiteral("PaisDeResidParaEfecFisc=\"US\""),
          QStringLiteral("ConceptoPago=\"3\""),
          QStringLiteral("\r\n\t\t<pagosaextranjeros:Pagosaextranjeros xmlns:pagosaextranjeros=\""),
          QStringLiteral("\r\n\t\t<pagosaextranjeros:NoBeneficiario  PaisDeResidParaEfecFisc=\"US\" "),
          QStringLiteral("\"/>\r\n\t\t<pagosaextranjeros:Beneficiario  RFC=\"AAA010101AAA\" "),
          QStringLiteral("\"/>\r\n\t</pagosaextranjeros:Pagosaextranjeros>\r\n</retenciones:Complemento>\r\n")},
         {QStringLiteral("retenciones:Nacional")}},
        {"extranjero_sin_numregidtrib_sin_partidas",
         [](CapturaRetenciones &m) {
             capturaBase(m, kNombreExtranjero);
             // A foreign receiver without a tax registration number: the attribute has to be
             // missing altogether, as with the CURP of a national one.
             m.captura.numRegIdTrib.clear();
             // Nothing withheld, so no lines: only the amounts of the operation.
             m.captura.lineas.clear();
             // Leaving the detail out is accepted here because nothing is withheld. With an amount
             // withheld the same setting is refused, as ReglasDelSatAntesDelFolio shows.
             m.captura.incluirDetalle = false;
             // The order matters: the withheld total is first worked out again from the now empty
             // list, then the taxed amount is typed, and ajustarOperacion adds taxed and exempt to
             // give the operation. Adjusting before typing would leave the operation out of step
             // with its parts.
             m.recalcularTotales();
             m.captura.totalGravado = D("10000");
             m.ajustarOperacion();
         },
         {QStringLiteral("NomDenRazSocR=\"ACME CORPORATION LLC\"")},
         {QStringLiteral("NumRegIdTribR"), QStringLiteral("ImpRetenidos"), QStringLiteral("retenciones:Complemento")}},
        {"clave28_partida_sin_impuesto",
         [](CapturaRetenciones &m) {
             capturaBase(m);
             // The lists count from zero and the codes from one, so index 27 is the key written as
             // CveRetenc="28".
             m.elegirClaveRetencion(ClavesRetencion()[27]);
             // An empty tax is accepted for this line, and the file must then leave ImpuestoRet
             // out of ImpRetenidos. The assertion sits in a void lambda, so a failure leaves the
             // lambda and not the test around it.
             ASSERT_TRUE(m.agregarLinea(D("500"), QString(), D("50"), TiposPagoRetencion()[2]));
             m.recalcularTotales();
             // These two amounts are expected with two decimals: 8000 as 8000.00 and 160.4 as
             // 160.40. MontoTotGrav="0.00" is expected as well, although nothing in this lambda
             // assigns the taxed total.
             m.captura.utilidadBimestral = D("8000");
             m.captura.isrCorrespondiente = D("160.4");
         },
         {QStringLiteral("CveRetenc=\"28\""), QStringLiteral("MontoTotGrav=\"0.00\""),
          QStringLiteral("UtilidadBimestral=\"8000.00\""), QStringLiteral("ISRCorrespondiente=\"160.40\""),
          QStringLiteral("<retenciones:ImpRetenidos BaseRet=\"500.00\" MontoRet=\"50.00\" TipoPagoRet=\"03\"/>")},
         {}},
    };

    // The files are gathered here and handed to the SAT check in a single call after the loop.
    // Results are matched to files by position, so the order of this list must be kept.
    QList<cfdi40::prueba::ArchivoARevisar> archivos;
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // A new recorder for each case keeps the messages of one receipt from satisfying the
        // expectations of the next.
        ui::ScopedRecordingMessages rec;
        auto m = nuevaCaptura();
        caso.capturar(*m);
        const ResultadoRetencion r = m->generar(ModoRetencion::Generar);
        ASSERT_TRUE(r.ok) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_TRUE(rec.box.contains(kMsgGenerada.arg(r.folio))) << rec.box.texts().join(u'\n').toStdString();
        // The file is the stored sealed bytes; the stored cadena is the
        // model's, read again from the saved rows.
        QFile f(r.rutaXml);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        // The file on disk is the sealed XML behind a UTF-8 byte order mark (EF BB BF). The mark
        // belongs to the file alone: r.xml and the XMLSELLADO column, compared next, do not have
        // it.
        EXPECT_EQ(xml, QByteArray("\xEF\xBB\xBF") + r.xml);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                              {kSerie, r.folio})
                      .toString()
                      .toUtf8(),
                  r.xml);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                              {kSerie, r.folio})
                      .toString(),
                  r.cadena);
        // Building the cadena from the rows and getting the same text shows that the save lost or
        // rounded nothing the seal covers. A value stored with fewer decimals than were sealed
        // would make the two differ here.
        QStringList e;
        const auto leida = CargarRetencion20(db(), kSerie, r.folio, &e);
        ASSERT_TRUE(leida);
        EXPECT_EQ(GenerarCadenaOriginalRetenciones20(*leida), r.cadena);
        // Exactly one row is expected: none would mean the save skipped this table, two that it
        // wrote the receipt twice.
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                         {kSerie, r.folio}),
                  1);
        // "A" is the state after the file has been written. A receipt saved without its file stays
        // at "S", as SinArchivoNoSeTimbraNiSeDaPorGenerada shows.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"),
                              {kSerie, r.folio})
                      .toString(),
                  QStringLiteral("A"));
        const QString texto = QString::fromUtf8(xml);
        for (const QString &t : caso.enXml)
            EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        for (const QString &t : caso.fueraXml)
            EXPECT_FALSE(texto.contains(t)) << t.toStdString();
        // The bytes read from disk go to the check, not r.xml, so the byte order mark and the
        // layout are examined as they were delivered.
        archivos.append({QStringLiteral("retencion_") + QLatin1String(caso.nombre), xml, r.cadena});
    }
    // The stored cadena travels with each file so that it can be compared with the one the SAT's
    // transform yields from the XML. A code of 0 is the pass; the output is printed when it is
    // anything else.
    const auto revisados = cfdi40::prueba::revisarConSat(archivos);
    for (int i = 0; i < revisados.size(); ++i)
        EXPECT_EQ(revisados[i].codigo, 0) << archivos[i].nombre.toStdString() << "\n"
                                          << revisados[i].salida.toStdString();
}

// Calls the save directly, past the window's own checks, and holds it to a strict promise: a
// refused receipt gives its message, reports folio 0 and leaves neither a header row nor an
// electronic one.
TEST_F(Retenciones, LoQueNoSePuedeSellarSeRechazaSinFilaNiFolio)
{
    // cambiar spoils the copy of a good capture; preparar and deshacer are SQL for faults that lie
    // in the company's tables and not in the receipt. A %1 in preparar is replaced by the
    // capture's branch.
    struct Rechazo {
        const char *nombre;
        std::function<void(CapturaRetencion &)> cambiar;
        QString mensaje;
        QString preparar, deshacer; // a change of the company's own data, undone after
    };
    const QList<Rechazo> rechazos{
        {"sin_nacionalidad", [](CapturaRetencion &c) { c.nacionalidad.clear(); }, kMsgSinNacionalidad, {}, {}},
        {"rfc_receptor", [](CapturaRetencion &c) { c.rfc = QStringLiteral("URE18042"); },
         kMsgRfcReceptor.arg(QStringLiteral("URE18042")), {}, {}},
        {"mes_inicial_posterior",
         [](CapturaRetencion &c) {
             // The period runs backwards, May to February of 2025, so the message must name the
             // months as two digits, "05" and "02".
             c.mesIni = QDate(2025, 5, 1);
             c.mesFin = QDate(2025, 2, 1);
         },
         kMsgPeriodo.arg(QStringLiteral("05"), QStringLiteral("02")), {}, {}},
        {"ejercicio_fuera_de_catalogo", [](CapturaRetencion &c) { c.ejercicio = QDate(2019, 1, 1); },
         kMsgEjercicio.arg(2019), {}, {}},
        {"uuid_relacionado",
         [](CapturaRetencion &c) { c.relacionado = RelacionadoRet{QStringLiteral("04"), QStringLiteral("NO-ES-UUID")}; },
         kMsgUuidRelacionado.arg(QStringLiteral("NO-ES-UUID")), {}, {}},
        {"nacional_sin_nombre", [](CapturaRetencion &c) { c.nombre = QStringLiteral("   "); }, kMsgNombreNacional, {}, {}},
        {"nacional_sin_cp", [](CapturaRetencion &c) { c.domicilioFiscal.clear(); }, kMsgCpNacional, {}, {}},
        {"emisor_sin_nombre", [](CapturaRetencion &) {}, kMsgNombreEmisor,
         QStringLiteral("UPDATE VARSIS SET DENOMINACION = ''"),
         QStringLiteral("UPDATE VARSIS SET DENOMINACION = '") + test::EmpresaReal::kNombreEmisor + QLatin1Char('\'')},
        {"emisor_sin_regimen", [](CapturaRetencion &) {}, kMsgRegimenEmisor,
         QStringLiteral("UPDATE SUCURSALES SET REGIMEN = '' WHERE SUCURSAL = '%1'"), {}},
    };

    auto m = nuevaCaptura();
    capturaBase(*m);
    // Kept as a copy, so that each refusal starts from the same valid capture with one fault
    // added. Without it a fault would carry over, and a later case could be refused for the wrong
    // reason.
    const CapturaRetencion base = m->captura;
    // Read before the table runs, because the last case blanks this column and its old value is
    // known only at run time. That is why that case has no deshacer text and is restored by name
    // further down.
    const QString regimen =
        db().scalar(QStringLiteral("SELECT REGIMEN FROM SUCURSALES WHERE SUCURSAL = ?"), {base.sucursal}).toString();
    ContextoRetencion ctx;
    ctx.series = &empresa().registro();
    ctx.usuario = test::EmpresaReal::kUsuario;
    ctx.equipo = test::EmpresaReal::kEquipo;
    // The clock is fixed, so the date of issue does not depend on the day the tests run. The
    // catalogue years in force are judged by that day too.
    ctx.ahoraUtc = kAhora;
    // COALESCE turns the NULL of an empty series into 0, so the first folio expected below is 1.
    const qint64 antes = cuenta(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM RETENCIONES WHERE SERIE = 'R'"));
    const qint64 filas = cuenta(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA"));
    for (const Rechazo &x : rechazos) {
        SCOPED_TRACE(x.nombre);
        // The branch is put in only where the text has a marker: QString::arg on a string without
        // one prints a warning and changes nothing.
        if (!x.preparar.isEmpty())
            ASSERT_TRUE(db().exec(x.preparar.contains(u'%') ? x.preparar.arg(base.sucursal) : x.preparar)) << db().lastError().toStdString();
        CapturaRetencion c = base;
        x.cambiar(c);
        const ResultadoRetencion r = GuardarRetencion(db(), c, ctx, ModoRetencion::Generar);
        // The company's data is put back right after the save and before the expectations, so the
        // next case, and the preview and real save at the end, find it whole.
        if (!x.deshacer.isEmpty())
            ASSERT_TRUE(db().exec(x.deshacer));
        if (QString(x.nombre) == u"emisor_sin_regimen")
            ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET REGIMEN = ? WHERE SUCURSAL = ?"),
                                  {regimen, base.sucursal}));
        EXPECT_FALSE(r.ok);
        // Folio 0 stands for "none assigned". The row counts below confirm it in the database,
        // where a header saved and then abandoned would raise the maximum.
        EXPECT_EQ(r.folio, 0);
        EXPECT_TRUE(r.errores.contains(x.mensaje)) << r.errores.join(u'\n').toStdString();
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM RETENCIONES WHERE SERIE = 'R'")), antes);
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")), filas);
    }

    // A preview seals inside a transaction that is rolled back: the hook sees
    // the receipt, nothing stays and its folio is the next save's.
    qint64 vistos = 0;
    GanchosRetencion g;
    // The hook runs while the preview's transaction is still open and reads through the same
    // connection, so it can see the row that has not been committed. The empty string it returns
    // means the print went well; any text would be a failure.
    g.imprimir = [&](const QString &serie, qint32 folio, ModoRetencion modo) {
        EXPECT_EQ(modo, ModoRetencion::VistaPrevia);
        vistos = cuenta(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
        return QString();
    };
    const ResultadoRetencion previa = GuardarRetencion(db(), base, ctx, ModoRetencion::VistaPrevia, g);
    ASSERT_TRUE(previa.ok) << previa.errores.join(u'\n').toStdString();
    EXPECT_EQ(vistos, 1);
    // With antes = 0 the preview is numbered 1, and after its rollback the real save is numbered 1
    // again. A preview that used up its folio would leave a gap, and the last expectation would
    // get 2.
    EXPECT_EQ(previa.folio, antes + 1);
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")), filas);
    const ResultadoRetencion r = GuardarRetencion(db(), base, ctx, ModoRetencion::Generar);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_EQ(r.folio, antes + 1);
}

// What a PAC would refuse is refused before the folio: by the capture when
// it is typed, by the checks before the seal when it reaches the save.
TEST_F(Retenciones, ReglasDelSatAntesDelFolio)
{
    ui::ScopedRecordingMessages rec;
    auto m = nuevaCaptura();
    // The base capture brings two withholdings, 1000.00 and 1066.67, which make the 2066.67
    // expected below, on an operation of 10000 that is fully taxed.
    capturaBase(*m);
    // The withheld total follows the lines; the operation is taxed + exempt.
    EXPECT_EQ(m->captura.totalRetenido, D("2066.67"));
    EXPECT_EQ(m->captura.totalOperacion, D("10000"));
    // Typing the exempt amount does not move the operation by itself here; ajustarOperacion does:
    // 10000 + 500 = 10500. The exempt amount then goes back to 0 and is adjusted again, so the
    // rest of the test starts from a consistent capture.
    m->captura.totalExento = D("500");
    m->ajustarOperacion();
    EXPECT_EQ(m->captura.totalOperacion, D("10500"));
    m->captura.totalExento = D("0");
    m->ajustarOperacion();
    // A payment type of another tax is refused as it is typed.
    EXPECT_FALSE(m->agregarLinea(D("100"), ImpuestosRetencion()[0], D("10"), TiposPagoRetencion()[0]));
    EXPECT_TRUE(rec.box.contains(kMsgTipoPagoImpuesto.arg(TiposPagoRetencion()[0], ImpuestosRetencion()[0],
                                                          ImpuestosRetencion()[1])))
        << rec.box.texts().join(u'\n').toStdString();
    // A refused line must not be half added: the list still has the two lines of the base.
    EXPECT_EQ(m->captura.lineas.size(), 2);
    // Something withheld needs its lines in the file.
    const qint64 antes = cuenta(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM RETENCIONES WHERE SERIE = 'R'"));
    // Turning the detail off with 2066.67 withheld is refused, and the message shows the amount
    // formatted as money. The folio was read before this attempt, so the comparisons in the loop
    // below would also notice if it had used one up.
    m->captura.incluirDetalle = false;
    EXPECT_FALSE(m->generar(ModoRetencion::Generar).ok);
    EXPECT_TRUE(rec.box.contains(kMsgDetalleRetenido.arg(QStringLiteral("$2,066.67"))))
        << rec.box.texts().join(u'\n').toStdString();

    // The same faults reaching the save some other way stop there.
    m->captura.incluirDetalle = true;
    // Taken after the detail is switched on again; otherwise each case would carry that fault as
    // well as its own.
    const CapturaRetencion base = m->captura;
    ContextoRetencion ctx;
    ctx.series = &empresa().registro();
    ctx.usuario = test::EmpresaReal::kUsuario;
    ctx.equipo = test::EmpresaReal::kEquipo;
    ctx.ahoraUtc = kAhora;
    // regla is a fragment of the expected error, not the whole message: a rule's tag, a year, or
    // the start of a sentence. It is searched for in the joined errors, so other errors may stand
    // beside it.
    const struct {
        const char *nombre;
        std::function<void(CapturaRetencion &)> cambiar;
        const char *regla;
    } casos[] = {
        {"payment type of another tax", [](CapturaRetencion &c) { c.lineas[0].tipoPago = TiposPagoRetencion()[0]; }, "[RET-TIPOPAGO]"},
        {"withheld total typed apart from the lines", [](CapturaRetencion &c) { c.totalRetenido = D("999"); }, "[Reten20131]"},
        {"operation apart from taxed and exempt", [](CapturaRetencion &c) { c.totalExento = D("5"); }, "[Reten20127]"},
        {"withheld without its lines", [](CapturaRetencion &c) { c.incluirDetalle = false; }, "[Reten20130]"},
        // The catalogue's years in force on the day of issue (2025).
        {"fiscal year not yet in force", [](CapturaRetencion &c) { c.ejercicio = QDate(2026, 1, 1); }, "2026"},
        // The SAT's MXN amounts take two decimals (t_ImporteMXN): named, not rounded.
        {"line amount with three decimals",
         [](CapturaRetencion &c) {
             // The total is moved along with the line, 1000.005 + 1066.67 = 2066.675, so the lines
             // still add up and the decimals are the fault under test. The message counts lines
             // from one: lineas[0] is "partida 1".
             c.lineas[0].monto = D("1000.005");
             c.totalRetenido = D("2066.675");
         },
         "La partida 1: el importe MontoRet (1000.005) lleva más de dos decimales"},
        {"line base with four decimals", [](CapturaRetencion &c) { c.lineas[1].base = D("10000.0001"); },
         "La partida 2: el importe BaseRet (10000.0001)"},
        {"total with four decimals", [](CapturaRetencion &c) { c.totalGravado = D("10000.1234"); },
         "El importe MontoTotGrav (10000.1234) lleva más de dos decimales"},
    };
    for (const auto &k : casos) {
        CapturaRetencion c = base;
        k.cambiar(c);
        const ResultadoRetencion r = GuardarRetencion(db(), c, ctx, ModoRetencion::Generar);
        EXPECT_FALSE(r.ok) << k.nombre;
        // The fragments are decoded as UTF-8 because some have accented letters ("más"); read as
        // Latin-1 they would not match the message.
        EXPECT_TRUE(r.errores.join(u'\n').contains(QString::fromUtf8(k.regla))) << k.nombre << ": "
                                                                                  << r.errores.join(u'\n').toStdString();
        EXPECT_EQ(cuenta(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) FROM RETENCIONES WHERE SERIE = 'R'")), antes) << k.nombre;
    }

    // A company receiver carries no CURP, even one an older capture stored.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLIENTES SET CURP = 'XAXX010101HNEXXXA4' WHERE CONTRIBUYENTE = ?"),
                          {kNombreEspecial}));
    // Created after the CURP is put in the customer's row, so the capture meets the stored value
    // and must still leave the box empty. The CURP is then typed by hand to show that generar
    // leaves it out of the XML too, without refusing the receipt.
    auto e = nuevaCaptura();
    capturaBase(*e, kNombreEspecial);
    EXPECT_TRUE(e->captura.curp.isEmpty());
    e->captura.curp = QStringLiteral("XAXX010101HNEXXXA4"); // typed anyway
    const ResultadoRetencion r = e->generar(ModoRetencion::Generar);
    ASSERT_TRUE(r.ok) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_FALSE(r.xml.contains("CurpR"));
    // The engine's name is part of the file name, so runs on the two databases give files that can
    // be told apart.
    const auto revisado = cfdi40::prueba::revisarConSat(QStringLiteral("retencion_empresa_sin_curp_") + test::testEngineName(), r.xml, r.cadena);
    EXPECT_EQ(revisado.codigo, 0) << revisado.salida.toStdString();
}

// Follows the totals through typed lines and through lines brought in from invoices. The two
// behave differently: a typed line moves the withheld total alone, while an invoice also brings
// its subtotal to the operation and the taxed amount.
TEST_F(Retenciones, PartidasTotalesYFacturasDelPeriodo)
{
    ui::ScopedRecordingMessages rec;
    auto m = nuevaCaptura();
    capturaBase(*m);
    // The new line adds its 20 to the withheld total, 2066.67 + 20 = 2086.67, and its base of 200
    // is not added to the operation.
    ASSERT_TRUE(m->agregarLinea(D("200"), ImpuestosRetencion()[2], D("20"), TiposPagoRetencion()[1]));
    // Typed lines leave the typed operation and taxed totals alone, added
    // or deleted: the fee's two withholdings share one base.
    EXPECT_EQ(m->captura.totalOperacion, D("10000"));
    EXPECT_EQ(m->captura.totalRetenido, D("2086.67"));
    // Later lines move down one place, so the new line is at index 1 afterwards. The withheld
    // total loses 1066.67 and stays at 1000 + 20 = 1020.
    m->eliminarLinea(1); // the middle one
    ASSERT_EQ(m->captura.lineas.size(), 2);
    EXPECT_EQ(m->captura.lineas[1].impuesto, ImpuestosRetencion()[2]);
    EXPECT_EQ(m->captura.totalOperacion, D("10000"));
    EXPECT_EQ(m->captura.totalGravado, D("10000"));
    EXPECT_EQ(m->captura.totalRetenido, D("1020"));
    // This payment type does not belong to the tax either, as the previous test shows, but the
    // missing amount has to be among the messages.
    EXPECT_FALSE(m->agregarLinea(D("1"), ImpuestosRetencion()[0], D("0"), TiposPagoRetencion()[0]));
    EXPECT_TRUE(rec.box.contains(kMsgMontoRequerido));

    // An invoice to the receiver, stamped, in March 2025: ISR 10 % of 1000.
    test::EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("HON-1"), QStringLiteral("1"), {}}};
    QString e;
    const auto factura = empresa().captura(c, &e);
    ASSERT_GT(factura.folio, 0) << e.toStdString();
    ASSERT_TRUE(empresa().genera(factura).ok);
    // The invoice was generated without a PAC, so its UUID is written by hand to make it count as
    // stamped for the search.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {QStringLiteral("6FB2822E-396D-4725-8521-CDC4BDD20CCF"), factura.serie, factura.folio}));

    auto b = nuevaCaptura();
    capturaBase(*b);
    // The base's typed lines are removed first, so that the first line left after the search is
    // one that came from an invoice.
    b->captura.lineas.clear();
    ASSERT_GE(b->buscarFacturas(), 1);
    const int lineas = int(b->captura.lineas.size());
    ASSERT_GE(lineas, 1);
    // A reference into the capture's list: it is read before the second search, which may rebuild
    // the list and leave the reference dangling.
    const LineaRetencion &isr = b->captura.lineas.first();
    EXPECT_EQ(isr.serieRef, factura.serie);
    EXPECT_EQ(isr.impuesto, ImpuestosRetencion()[0]);
    EXPECT_EQ(isr.monto, D("100"));
    // Copied by value, so they still hold the totals of the first search once the second has run.
    // Searching twice must add no lines and count no invoice again.
    const Decimal operacion = b->captura.totalOperacion, retenido = b->captura.totalRetenido;
    b->buscarFacturas();
    EXPECT_EQ(b->captura.lineas.size(), lineas);
    EXPECT_EQ(b->captura.totalOperacion, operacion);
    EXPECT_EQ(b->captura.totalRetenido, retenido);
    // Deleting an invoice's lines takes its subtotal out of the totals.
    {
        // A separate capture, so that b keeps its lines and totals for the period check that
        // follows.
        auto sinFactura = nuevaCaptura();
        capturaBase(*sinFactura);
        sinFactura->captura.lineas.clear();
        sinFactura->buscarFacturas();
        // Goes from the end to the start because deleting a line shifts the ones after it; going
        // forward would skip the neighbour of each deleted line. However many lines the invoice
        // has, its subtotal of 1000 leaves the totals once, together with the 100 it withheld.
        for (int i = int(sinFactura->captura.lineas.size()) - 1; i >= 0; --i)
            if (sinFactura->captura.lineas[i].serieRef == factura.serie && sinFactura->captura.lineas[i].folioRef == factura.folio)
                sinFactura->eliminarLinea(i);
        EXPECT_EQ(sinFactura->captura.totalOperacion, operacion - D("1000"));
        EXPECT_EQ(sinFactura->captura.totalGravado, operacion - D("1000"));
        EXPECT_EQ(sinFactura->captura.totalRetenido, retenido - D("100"));
    }
    // Outside the period nothing is found.
    b->captura.mesIni = b->captura.mesFin = QDate(2025, 4, 1);
    EXPECT_EQ(b->buscarFacturas(), 0);

    // An invoice without withholdings gives no line, but its subtotal counts.
    test::EmpresaReal::Captura sin;
    // The third value is the price, 700, which becomes the subtotal expected on top of the
    // operation below; with no withholding the number of lines and the withheld total stay as they
    // were.
    sin.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("700")}};
    const auto otra = empresa().captura(sin, &e);
    ASSERT_GT(otra.folio, 0) << e.toStdString();
    ASSERT_TRUE(empresa().genera(otra).ok);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {QStringLiteral("0B7D2F4C-1A2B-4C3D-8E9F-A0B1C2D3E4F5"), otra.serie, otra.folio}));
    auto t = nuevaCaptura();
    capturaBase(*t);
    t->captura.lineas.clear();
    t->buscarFacturas();
    EXPECT_EQ(t->captura.lineas.size(), lineas);
    EXPECT_EQ(t->captura.totalOperacion, operacion + D("700"));
    EXPECT_EQ(t->captura.totalGravado, operacion + D("700"));
    EXPECT_EQ(t->captura.totalRetenido, retenido);
}

// A receipt a PAC stamped has its file written again, now the stored
// stamped bytes; one left unstamped keeps the sealed file.
TEST_F(Retenciones, ElArchivoSeEscribeDeNuevoConSuTimbre)
{
    // Both outcomes run through the same steps. The hook decides between them, and the presence of
    // the comment in the file must agree with timbra.
    for (const bool timbra : {true, false}) {
        SCOPED_TRACE(timbra);
        ui::ScopedRecordingMessages rec;
        GanchosRetencion g;
        g.timbrar = [&](const QString &serie, qint32 folio) {
            stamping::ResultadoTimbrado t;
            // A rejection changes nothing in the database, so there are no stamped bytes to write
            // and the sealed file stays as it was.
            if (!timbra) {
                t.estado = stamping::EstadoTimbrado::Rechazado;
                return t;
            }
            // What the stamp's storage keeps: the sealed bytes with the stamp
            // (a comment stands for it here, so the file stays one the SAT reads).
            const QString sellado = db().scalar(QStringLiteral("SELECT XMLSELLADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                                                {serie, folio})
                                        .toString();
            QString timbrado = sellado;
            // Inserted just before the root's closing tag, found from the end, so everything ahead
            // of it is byte for byte what was sealed.
            timbrado.insert(timbrado.lastIndexOf(QStringLiteral("</retenciones:Retenciones>")), QStringLiteral("<!--timbre-->"));
            // The hook stands in for the whole stamping step, so it has to store the UUID and the
            // stamped XML itself; the file is written again from this column, not from the value
            // returned.
            EXPECT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ?, XMLTIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                                  {QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"), timbrado, serie, folio}));
            t.estado = stamping::EstadoTimbrado::Timbrado;
            return t;
        };
        auto m = nuevaCaptura(g);
        capturaBase(*m);
        const ResultadoRetencion r = m->generar(ModoRetencion::Generar);
        ASSERT_TRUE(r.ok) << rec.box.texts().join(u'\n').toStdString();
        QFile f(r.rutaXml);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray xml = f.readAll();
        EXPECT_EQ(xml.contains("<!--timbre-->"), timbra);
        // The first 200 bytes are the same in both outcomes, since the insertion is at the end.
        // Comparing them together with the mark shows that the second writing also puts the byte
        // order mark in front.
        EXPECT_TRUE(xml.startsWith(QByteArray("\xEF\xBB\xBF") + r.xml.left(200)));
    }
}

// A file that cannot be written ends the road after the save: no stamp is
// asked for, the receipt stays saved ("S"), unprinted, and the window shows
// the general error box alone, never the success, and keeps the capture.
TEST_F(Retenciones, SinArchivoNoSeTimbraNiSeDaPorGenerada)
{
    const QString ruta = db().scalar(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {kSerie}).toString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"),
                          {ruta + QStringLiteral("no-existe/"), kSerie}));
    // The destructor puts the folder back on any way out, including an ASSERT that returns early.
    // It is created after the change, so if the UPDATE itself fails there is nothing to restore.
    struct Restaura {
        QString ruta;
        ~Restaura() { db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {ruta, kSerie}); }
    } restaura{ruta};
    ui::ScopedRecordingMessages rec;
    // Counters, because what is checked is that the hooks are not called at all; a hook that
    // merely failed would leave the same rows behind.
    int timbrados = 0, impresos = 0;
    GanchosRetencion g;
    g.timbrar = [&](const QString &, qint32) {
        ++timbrados;
        return stamping::ResultadoTimbrado{};
    };
    g.imprimir = [&](const QString &, qint32, ModoRetencion) {
        ++impresos;
        return QString();
    };
    auto m = nuevaCaptura(g);
    capturaBase(*m);
    const qsizetype lineas = m->captura.lineas.size();
    const ResultadoRetencion r = m->generar(ModoRetencion::Generar);
    // ok speaks of the save, not of the whole road: it is true here although there is no file. The
    // empty rutaXml is what tells a caller that the writing failed.
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.rutaXml.isEmpty());
    EXPECT_EQ(timbrados, 0);
    EXPECT_EQ(impresos, 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"), {kSerie, r.folio})
                  .toString(),
              QStringLiteral("S"));
    // Exactly one box: a count of two would mean that a success message, or a second error, was
    // shown as well.
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_EQ(rec.box.entries[0].text, kMsgErrorGuardado);
    // The number of lines serves as the sign that the capture was not reset, so the user still has
    // what was typed.
    EXPECT_EQ(m->captura.lineas.size(), lineas);
}

// A step of the road that fails stops it: a print that fails leaves the
// receipt generated but not marked printed, shows the general error box
// alone and keeps the capture.
TEST_F(Retenciones, UnPasoFallidoDetieneElCamino)
{
    ui::ScopedRecordingMessages rec;
    GanchosRetencion g;
    // Text returned from the print hook is the failure; the other tests return an empty string for
    // a print that went well.
    g.imprimir = [](const QString &, qint32, ModoRetencion) { return QStringLiteral("sin impresora"); };
    auto m = nuevaCaptura(g);
    capturaBase(*m);
    const qsizetype lineas = m->captura.lineas.size();
    const ResultadoRetencion r = m->generar(ModoRetencion::Generar);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"), {kSerie, r.folio})
                  .toString(),
              QStringLiteral("A"));
    // A NULL reads as 0 through toInt, so both an unset mark and a 0 pass; 1 is the value that
    // must not be there.
    EXPECT_NE(db().scalar(QStringLiteral("SELECT MOLVEDA FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {kSerie, r.folio})
                  .toInt(),
              1);
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].text, kMsgErrorGuardado);
    EXPECT_EQ(m->captura.lineas.size(), lineas);
}

// The payments-abroad blocks that are not ticked keep no text: the save
// empties their boxes, a preview too.
TEST_F(Retenciones, LosBloquesSinMarcarQuedanVacios)
{
    ui::ScopedRecordingMessages rec;
    auto m = nuevaCaptura();
    capturaBase(*m);
    // The blocks are unticked first and their boxes filled afterwards, so the texts are there when
    // generar starts and its clearing is what removes them.
    m->conNoBeneficiario = m->conBeneficiario = false;
    m->descripcionNoBeneficiario = QStringLiteral("Regalias");
    m->rfcBeneficiario = QStringLiteral("XEXX010101000");
    m->curpBeneficiario = QStringLiteral("XEXX010101HNEXXXA4");
    m->nombreBeneficiario = QStringLiteral("Beneficiario");
    m->descripcionBeneficiario = QStringLiteral("Servicios");
    ASSERT_TRUE(m->generar(ModoRetencion::VistaPrevia).ok) << rec.box.texts().join(u'\n').toStdString();
    // The five texts joined are empty only if each one is, so one comparison covers them and a
    // failure prints whatever was left.
    EXPECT_EQ(QStringList({m->descripcionNoBeneficiario, m->rfcBeneficiario, m->curpBeneficiario, m->nombreBeneficiario,
                           m->descripcionBeneficiario})
                  .join(QString()),
              QString());
}

// The receipt's rows hold what was typed, texts with their blanks; its
// amounts are written with two to four decimals (1234.5 as 1234.50); a
// failed statement shows the general error box alone.
TEST_F(Retenciones, LoGuardadoEsLoTecleadoYUnaFallaDaElAvisoGeneral)
{
    ui::ScopedRecordingMessages rec;
    auto m = nuevaCaptura();
    capturaBase(*m);
    m->captura.lineas.clear();
    ASSERT_TRUE(m->agregarLinea(D("1234.5"), ImpuestosRetencion()[0], D("123.45"), TiposPagoRetencion()[3]));
    m->captura.nombre = QStringLiteral("UNIVERSIDAD  ROBOTICA ESPAÑOLA  ");
    // Copied before generar, which may start a new capture after a success; the row is compared
    // with what was typed, the two trailing blanks included.
    const QString nombre = m->captura.nombre;
    const ResultadoRetencion r = m->generar(ModoRetencion::Generar);
    ASSERT_TRUE(r.ok) << rec.box.texts().join(u'\n').toStdString();
    const QVariantList clave{kSerie, r.folio};
    // Compared as Decimal and not as text, so the zeros a money column adds or drops do not
    // matter: 1234.5000 equals 1234.5.
    auto numero = [&](const char *sql) {
        return Decimal::fromVariant(db().scalar(QString::fromLatin1(sql), clave));
    };
    EXPECT_EQ(numero("SELECT BASERET FROM DETRETENCIONES WHERE SERIE = ? AND FOLIO = ?"), D("1234.5"));
    EXPECT_EQ(numero("SELECT MONTORET FROM DETRETENCIONES WHERE SERIE = ? AND FOLIO = ?"), D("123.45"));
    EXPECT_EQ(numero("SELECT MONTOTOTRET FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"), D("123.45"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT NOMBDENRAZSOCR FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"), clave)
                  .toString(),
              nombre);
    const QString texto = QString::fromUtf8(r.xml);
    EXPECT_TRUE(texto.contains(QStringLiteral("BaseRet=\"1234.50\" ImpuestoRet=\"001\" MontoRet=\"123.45\"")))
        << texto.toStdString();
    EXPECT_TRUE(r.cadena.contains(QStringLiteral("|1234.50|001|123.45|"))) << r.cadena.toStdString();
    // The row keeps the name as typed, but in the XML the trailing blanks are gone while the
    // double blank inside stays.
    EXPECT_TRUE(texto.contains(QStringLiteral("NomDenRazSocR=\"UNIVERSIDAD  ROBOTICA ESPAÑOLA\""))) << texto.toStdString();
    QFile f(r.rutaXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto revisados = cfdi40::prueba::revisarConSat({{QStringLiteral("retencion_importes_tecleados"), f.readAll(), r.cadena}});
    ASSERT_EQ(revisados.size(), 1);
    EXPECT_EQ(revisados[0].codigo, 0) << revisados[0].salida.toStdString();

    // A base wider than its money column: the line's insert fails.
    auto otra = nuevaCaptura();
    capturaBase(*otra);
    ASSERT_TRUE(otra->agregarLinea(D("12345678901234567"), ImpuestosRetencion()[0], D("1"), TiposPagoRetencion()[3]));
    // The successful receipt above left its message in the recorder; it is cleared so that the
    // count of one below refers to the failure alone.
    rec.box.clear();
    const qint64 antes = cuenta(QStringLiteral("SELECT COUNT(*) FROM RETENCIONES"));
    const ResultadoRetencion falla = otra->generar(ModoRetencion::Generar);
    // The line fails after the capture's checks have passed, so the transaction has to take the
    // header with it: the count must not show a receipt without its lines.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM RETENCIONES")), antes);
    EXPECT_FALSE(falla.ok);
    ASSERT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_EQ(rec.box.entries[0].text, kMsgErrorGuardado);
    EXPECT_EQ(rec.box.entries[0].title, ui::productTitle());
}

// Four sessions save four receipts each at the same time in one series. A folio read by two of
// them before either has written it would show up as a repeat.
TEST_F(Retenciones, GuardadosSimultaneosNuncaRepitenFolio)
{
    if (!esPostgres())
        GTEST_SKIP() << "concurrent sessions are a PostgreSQL matter";
    auto m = nuevaCaptura();
    capturaBase(*m);
    // Filled on the main thread and const from then on: the threads share it for reading and need
    // no lock.
    const CapturaRetencion base = m->captura;
    constexpr int kHilos = 4, kPorHilo = 4;
    // Sized before the threads start, so that each writes to its own slot and the outer vectors do
    // not move while they run.
    std::vector<std::vector<qint32>> folios(kHilos);
    std::vector<QString> errores(kHilos);
    std::vector<std::thread> hilos;
    for (int h = 0; h < kHilos; ++h)
        hilos.emplace_back([&, h] {
            QString e;
            // Each thread has its own connection, key protection and series registry, so the saves
            // compete in the database as separate sessions would, not through shared objects. The
            // connection must then be switched to the test's database.
            auto otra = db::Db::open(ajustes(), &e);
            if (!otra || !otra->use(db().currentDatabase())) {
                errores[h] = QStringLiteral("no connection ") + e;
                return;
            }
            auto proteccion = signing::ProteccionClave::deInstalacion(&e);
            if (!proteccion) {
                errores[h] = e;
                return;
            }
            signing::RegistroSeries registro(*otra, empresa().carpetaPrograma(), *proteccion);
            ContextoRetencion ctx;
            ctx.series = &registro;
            ctx.usuario = QStringLiteral("CAJA%1").arg(h);
            ctx.ahoraUtc = kAhora;
            for (int i = 0; i < kPorHilo; ++i) {
                const ResultadoRetencion r = GuardarRetencion(*otra, base, ctx, ModoRetencion::Generar);
                // The error is kept and the loop goes on. A refused save brings folio 0, which is
                // stored too, but the error text already makes the test fail with its reason.
                if (!r.ok)
                    errores[h] = r.errores.join(u'\n');
                folios[h].push_back(r.folio);
            }
        });
    // Joined before any result is read; the expectations run on the main thread, once the slots
    // are no longer being written.
    for (auto &h : hilos)
        h.join();
    // A set drops repeats, so 4 x 4 saves must leave 16 different folios; one shared number would
    // leave 15.
    std::set<qint32> todos;
    for (int h = 0; h < kHilos; ++h) {
        EXPECT_TRUE(errores[h].isEmpty()) << errores[h].toStdString();
        todos.insert(folios[h].begin(), folios[h].end());
    }
    EXPECT_EQ(todos.size(), size_t(kHilos * kPorHilo));
    // Asks the table as well, since the returned folios could differ while the rows did not: it
    // counts the pairs of series and folio found in more than one row.
    EXPECT_EQ(cuenta(QStringLiteral("SELECT COUNT(*) FROM (SELECT SERIE, FOLIO FROM DATOSELECTRONICA GROUP BY SERIE, FOLIO "
                                    "HAVING COUNT(*) > 1) X")),
              0);
}

// The step must be repeatable. On a table that already has the columns it finds nothing to do,
// which is shown by its running no statement at all, not merely by its ending without an error.
TEST_F(Retenciones, ElPasoDeEsquemaYaNoCambiaNada)
{
    // Checked first, because a count of zero statements means little unless the columns are known
    // to be there.
    for (const auto &c : ColumnasRetenciones20())
        EXPECT_TRUE(db().columnInfo(kTablaRetenciones, c.nombre)) << c.nombre.toStdString();
    shell::SchemaContext ctx(db());
    ActualizarTablaRetenciones(ctx);
    EXPECT_EQ(ctx.statements(), 0);
}

} // namespace
