// Invoices and notes with INE, used-vehicle and private-education data,
// captured as a user does, stamped against the local PAC and printed to PDF
// on their complement's layout: the file's text holds the complement's data,
// the UUID and the stamp's cadena, and its QR code reads back. A preview of
// each leaves every table as it was; a document whose complement rows are
// gone is refused with a message instead of an empty printout.

#include "EmpresaComplementos.h"
#include "ImpresoComplementoApoyo.h"

#include "complements/IEDU.h"
#include "complements/INE.h"
#include "complements/VehiculoUsado.h"
#include "platform/report/Export.h"
#include "printing/ImpresoComplemento.h"
#include "printing/ImprimirFactura.h"

using namespace nuv;
using namespace nuv::complements;
using nuv::test::EmpresaReal;
using text::Decimal;

namespace {

class ImpresoComplementos : public test::EmpresaComplementos {
protected:
    void SetUp() override
    {
        test::EmpresaComplementos::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        NUV_REQUIERE_IMPRESO();
        printing::InstalaImpresoComplementos();
    }

    // Two INE entities staged by the user's capture.
    static qint64 estagaINE()
    {
        CapturaINE c;
        c.procesoElegido(QStringLiteral("Campaña"));
        c.entidad = QStringLiteral("JAL - JALISCO");
        c.ambito = QStringLiteral("Local");
        c.claveContabilidad = QStringLiteral("123456");
        c.registrar();
        c.entidad = QStringLiteral("QUE - QUERETARO");
        c.ambito = QStringLiteral("Federal");
        c.claveContabilidad = QStringLiteral("654321");
        c.registrar();
        LlaveCaptura llave{0, EmpresaReal::kUsuario};
        QString error;
        EXPECT_TRUE(c.guardarTemporal(db(), llave, &error)) << error.toStdString();
        return llave.folioTemp;
    }

    static qint64 estagaVehiculo()
    {
        DatosVehiculoUsado v;
        v.montoAdquisicion = Decimal::fromString(QStringLiteral("250000.25"));
        v.montoEnajenacion = Decimal::fromString(QStringLiteral("180000"));
        v.claveVehicular = QStringLiteral("0012345");
        v.marca = QStringLiteral("VW & CO");
        v.tipo = QStringLiteral("SEDAN");
        v.modelo = QStringLiteral("2018");
        v.numeroMotor = QStringLiteral("MOT-778");
        v.niv = QStringLiteral("3VWFE21C04M000001");
        v.valor = Decimal::fromString(QStringLiteral("95000"));
        v.conAduana = true;
        v.numeroAduana = QStringLiteral("17-47-3807-7000123");
        v.fecha = QDate(2017, 6, 30);
        v.aduana = QStringLiteral("NUEVO LAREDO");
        LlaveCaptura llave{0, EmpresaReal::kUsuario};
        QString error;
        EXPECT_TRUE(GuardarTempVehiculoUsado(db(), llave, v, QStringLiteral("CAJA1"), &error)) << error.toStdString();
        return llave.folioTemp;
    }

    static qint64 estagaIEDU()
    {
        DatosIEDU d;
        d.nombreAlumno = QStringLiteral("ANA O'NEIL & CÍA");
        d.curp = QStringLiteral("GOMA850101HJCMRN09");
        d.nivelEducativo = QStringLiteral("Profesional técnico");
        d.autRVOE = QStringLiteral("RVOE-2019/0042");
        d.rfcPago = QStringLiteral("GOMA850101AB1");
        const qint64 folioTemp = NuevoFolioTempIEDU(db(), EmpresaReal::kUsuario);
        EXPECT_TRUE(StageIEDU(db(), {folioTemp, EmpresaReal::kUsuario}, d));
        return folioTemp;
    }

    struct Caso {
        const char *nombre;
        EmpresaReal::Captura captura;
        QString tabla;
        QStringList datos; // complement data the printout shows, in this order
    };

    static QList<Caso> casos()
    {
        EmpresaReal::Captura ine = EmpresaReal::capturaFactura();
        ine.complementos = QStringLiteral("INE");
        EmpresaReal::Captura nota = EmpresaReal::capturaNotaCredito();
        nota.complementos = QStringLiteral("INE");
        EmpresaReal::Captura vu = EmpresaReal::capturaFactura();
        vu.complementos = QStringLiteral("VEHICULOS USADOS");
        EmpresaReal::Captura iedu = EmpresaReal::capturaFactura();
        iedu.complementos = QStringLiteral("IEDU");
        // An empty committee prints "-".
        const QStringList datosINE{QStringLiteral("DATOS COMPLEMENTO INE"), QStringLiteral("Campaña"), QStringLiteral("-"),
                                   QStringLiteral("123456"), QStringLiteral("JAL"), QStringLiteral("Local"),
                                   QStringLiteral("654321"), QStringLiteral("QUE"), QStringLiteral("Federal")};
        return {
            {"factura INE", ine, QStringLiteral("FACTURAS"), datosINE},
            {"nota de credito INE", nota, QStringLiteral("NOTASCRED"), datosINE},
            {"factura vehiculo usado", vu, QStringLiteral("FACTURAS"),
             {QStringLiteral("COMPLEMENTO VEHICULOS USADOS"), QStringLiteral("250,000.250000"), QStringLiteral("180,000.000000"),
              QStringLiteral("0012345"), QStringLiteral("VW & CO"), QStringLiteral("SEDAN"), QStringLiteral("MOT-778"),
              QStringLiteral("3VWFE21C04M000001"), QStringLiteral("95,000.000000"), QStringLiteral("17-47-3807-7000123"),
              QStringLiteral("2017-06-30"), QStringLiteral("NUEVO LAREDO")}},
            {"factura IEDU", iedu, QStringLiteral("FACTURAS"),
             {QStringLiteral("DATOS COMPLEMENTO IEDU"), QStringLiteral("ANA O'NEIL & CÍA"), QStringLiteral("GOMA850101HJCMRN09"),
              QStringLiteral("Profesional técnico"), QStringLiteral("RVOE-2019/0042"), QStringLiteral("GOMA850101AB1")}},
        };
    }

    // A trade name and a taxpayer name of their own for the issuer, put
    // back when the result goes.
    static std::shared_ptr<void> nombresDelEmisor()
    {
        db::Query v = db().query(QStringLiteral("SELECT DENOMINACION, CONTRIBUYENTE FROM VARSIS"));
        EXPECT_TRUE(v.next());
        const QVariantList antes{v.value(QStringLiteral("DENOMINACION")), v.value(QStringLiteral("CONTRIBUYENTE"))};
        EXPECT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET DENOMINACION = 'NOMBRE COMERCIAL', CONTRIBUYENTE = 'KEMPER URGATE AC'")));
        return std::shared_ptr<void>(nullptr, [antes](void *) {
            db().exec(QStringLiteral("UPDATE VARSIS SET DENOMINACION = ?, CONTRIBUYENTE = ?"), antes);
        });
    }

    // Stages the case's complement under the user and points the capture at it.
    static void estaga(const Caso &c, EmpresaReal::Captura &cap)
    {
        if (c.captura.complementos == u"INE")
            cap.folioTempINE = estagaINE();
        else if (c.captura.complementos == u"VEHICULOS USADOS")
            cap.folioTempVehiculoUsado = estagaVehiculo();
        else
            cap.folioTempIEDU = estagaIEDU();
    }
};

} // namespace

TEST_F(ImpresoComplementos, CadaComplementoImprimeSusDatosConElTimbre)
{
    for (const Caso &c : casos()) {
        SCOPED_TRACE(c.nombre);
        EmpresaReal::Captura cap = c.captura;
        estaga(c, cap);
        const EmpresaReal::Guardado g = guarda(cap);
        ASSERT_NE(g.folio, 0);
        const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, c.tabla, QStringLiteral("complementos"));
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        // A note printed with its complement is titled as a note.
        const QString titulo = c.tabla == u"NOTASCRED" ? QStringLiteral("NOTA CREDITO") : QStringLiteral("FACTURA");
        test::EnOrden(p.texto, QStringList{titulo} + c.datos);
        test::RevisaTimbreImpreso(db(), p, g.serie, g.folio);
    }
}

TEST_F(ImpresoComplementos, SinSusDatosNoSeImprimeYSeAvisa)
{
    EmpresaReal::Captura cap = EmpresaReal::capturaFactura();
    cap.complementos = QStringLiteral("INE");
    cap.folioTempINE = estagaINE();
    const EmpresaReal::Guardado g = guarda(cap);
    ASSERT_NE(g.folio, 0);
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM REGINE WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    const QString carpeta = test::CarpetaPdf(QStringLiteral("complementos"));
    QDir().mkpath(carpeta);
    const printing::ResultadoImpresion r =
        test::ImprimirGuardado40(db(), *s_emp, QStringLiteral("FACTURAS"), g.serie, qint32(g.folio), carpeta);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, QStringLiteral("El documento %1 %2 no tiene los datos de su complemento INE; no se puede imprimir.")
                           .arg(g.serie)
                           .arg(g.folio));
    EXPECT_FALSE(QFile::exists(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF")));
}

TEST_F(ImpresoComplementos, VistaPreviaDejaLaBaseComoEstaba)
{
    for (const Caso &c : casos()) {
        SCOPED_TRACE(c.nombre);
        EmpresaReal::Captura cap = c.captura;
        estaga(c, cap);
        const QMap<QString, qint64> antes = test::FilasPorTabla(db());
        const printing::ResultadoVistaPrevia r = test::VistaPreviaDe(*s_emp, cap);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const QString texto = test::TextoPaginas(*r.diseno);
        // The INE invoice is previewed on its own printed layout, the INE
        // note on the 3.3 note's preview with the first entity's block.
        const bool facturaINE = c.tabla == u"FACTURAS" && c.captura.complementos == u"INE";
        const bool notaINE = c.tabla == u"NOTASCRED";
        EXPECT_TRUE(texto.contains(facturaINE ? QStringLiteral("FACTURA") : QStringLiteral("VISTA PREVIA"))) << texto.toStdString();
        if (notaINE)
            EXPECT_EQ(r.diseno->name, QStringLiteral("ArNotas33INEPreview"));
        test::EnOrden(texto, facturaINE ? QStringList{QStringLiteral("COMPLEMENTO INE"), QStringLiteral("Campaña"), QStringLiteral("-"),
                                                      QStringLiteral("123456"), QStringLiteral("JAL - JALISCO"), QStringLiteral("Local"),
                                                      QStringLiteral("654321"), QStringLiteral("QUE - QUERETARO"),
                                                      QStringLiteral("Federal")}
                             : notaINE ? QStringList{QStringLiteral("COMPLEMENTO INE"), QStringLiteral("TIPO PROCESO:"),
                                                     QStringLiteral("Campaña"), QStringLiteral("TIPO COMITÉ:"), QStringLiteral("-"),
                                                     QStringLiteral("ID CONTABILIDAD:"), QStringLiteral("123456"),
                                                     QStringLiteral("ENTIDAD FEDERATIVA:"), QStringLiteral("JAL"), QStringLiteral("AMBITO:"),
                                                     QStringLiteral("Local")}
                                       : c.datos);
        // The printed legend is never on the INE note's preview; each line's
        // rule stays inside the preview's lower line band.
        if (notaINE) {
            EXPECT_FALSE(texto.contains(QStringLiteral("ESTE DOCUMENTO ES UNA REPRESENTACION IMPRESA"))) << texto.toStdString();
            ASSERT_TRUE(r.diseno->pages);
            test::RevisaReglaDeCadaLinea(*r.diseno->pages);
            const QString carpeta = test::CarpetaPdf(QStringLiteral("ine_nota_vista"));
            QDir().mkpath(carpeta);
            const QString pdf = carpeta + QStringLiteral("vista.PDF");
            ASSERT_TRUE(report::exportPdf(*r.diseno->pages, pdf));
            test::SinEncimados(pdf);
            const QString impreso = test::salida(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
            test::EnOrden(impreso, {QStringLiteral("VISTA PREVIA"), QStringLiteral("COMPLEMENTO INE"), QStringLiteral("SUBTOTAL:"),
                                    QStringLiteral("IVA %:"), QStringLiteral("RET. ISR:"), QStringLiteral("IEPS:")});
            EXPECT_FALSE(impreso.contains(QStringLiteral("Num. Cta."))) << impreso.toStdString();
        }
        EXPECT_EQ(test::FilasPorTabla(db()), antes);
        // The staged complement is still the user's, for the real save.
        EXPECT_NE(guarda(cap).folio, 0);
    }
}

// Generate prints the IEDU invoice on its own layout: the pupil's block
// after the lines, and the tax summary of a document with transferred IVA
// only, no local taxes and no observations laid out as designed: the IVA row
// alone, the total 50 twips under the hidden local lines, the payment method
// 90 under the total and the stamp block stacked below it.
TEST_F(ImpresoComplementos, GenerarImprimeLaFacturaIEDUEnSuDiseno)
{
    const Caso c = casos().last();
    EmpresaReal::Captura cap = c.captura;
    estaga(c, cap);
    const EmpresaReal::Guardado g = guarda(cap);
    ASSERT_NE(g.folio, 0);
    // The taxpayer line is the company's taxpayer name, never its trade name.
    const auto restaura = nombresDelEmisor();
    ASSERT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND RETENCIONOTRASLADO <> 'Traslado'"),
                    {g.serie, g.folio}),
              0);
    const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, c.tabla, QStringLiteral("iedu_captura"), true);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    const auto &d = p.impresion.diseno;
    ASSERT_TRUE(d);
    EXPECT_EQ(d->name, QStringLiteral("ArFacturaIEDU33"));
    EXPECT_EQ(d->caption, g.serie + u' ' + QString::number(g.folio));
    EXPECT_EQ(d->at(QStringLiteral("Label39")).text, u"KEMPER URGATE AC");
    test::EnOrden(p.texto, QStringList{QStringLiteral("FACTURA")} + c.datos);
    test::RevisaTimbreImpreso(db(), p, g.serie, g.folio);
    EXPECT_TRUE(d->at(QStringLiteral("lblTituloIvaTras")).visible);
    for (const char *oculto : {"lblIvaExento", "lblTituloIepsTras", "lblTituloIsrTras", "lblImpuestosRetenidos", "lblTituloIvaRet",
                               "txtDescTraslados", "txtDescRetenciones"})
        EXPECT_FALSE(d->at(QLatin1String(oculto)).visible) << oculto;
    const struct {
        const char *control;
        double top;
    } posiciones[] = {{"lblIvaExento", 840},     {"txtIsrExento", 825}, {"lblTituloIvaRet", 1110}, {"txtDescTraslados", 1110},
                      {"Field28", 1160},         {"Label78", 1430},     {"imgCBB", 1490},          {"Label30", 1685},
                      {"Field16", 3155}};
    for (const auto &x : posiciones)
        EXPECT_EQ(d->at(QLatin1String(x.control)).top(), x.top) << x.control;
    EXPECT_EQ(d->at(QStringLiteral("Shape6")).height(), 3820);
    test::SinEncimados(test::CarpetaPdf(QStringLiteral("iedu_captura")) + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));

    // The footer's euro test: "Euro", "EUROS" and "E" once trimmed, exactly.
    test::RevisaEuros(*s_emp, g, QStringLiteral("iedu_moneda"), d->name,
                      {{"EUR", false}, {"euros", false}, {"EURO", false}, {"E", true}, {"Euro", true}, {" EUROS ", true}});
    // Printed again from its stored rows: the captions as stored, the
    // pupil's block by the serie as handed over, and a printout without its
    // header row.
    test::RevisaFilasComplemento33(*s_emp, g, &printing::ImprimirFacturaIEDU, QStringLiteral("iedu_filas"),
                                   QStringLiteral("GOMA850101HJCMRN09"));
}

// The INE note's amount in words: only a currency that is exactly P, D, U or
// E once trimmed and upper-cased has a word.
TEST(ImpresoNotaINE, ImporteEnLetraPorLetraDeMoneda)
{
    printing::ServiciosImpresion s;
    s.monedaPorLetra = true;
    s.importeConLetra = [](const text::Decimal &, const QString &palabra) { return palabra; };
    const struct {
        const char *moneda, *palabra;
    } casos[] = {{"P", "PESOS"}, {" p ", "PESOS"}, {"D", "DOLARES"}, {"U", "USD"}, {"E", "EUROS"},
                 {"MXN", ""},   {"PESOS", ""},    {"USD", ""},     {"", ""}};
    for (const auto &c : casos)
        EXPECT_EQ(printing::impresion::importeEnLetra(s, text::Decimal(10), QString::fromLatin1(c.moneda)), QString::fromLatin1(c.palabra))
            << c.moneda;
}

// Generate prints an INE credit note on the 3.3 note layout with the INE
// block under the receiver: the first entity's values, an empty committee as
// "-", and each line once per entity of the note.
TEST_F(ImpresoComplementos, GenerarImprimeLaNotaINEEnSuDiseno)
{
    const Caso c = casos().at(1);
    ASSERT_EQ(c.tabla, QStringLiteral("NOTASCRED"));
    EmpresaReal::Captura cap = c.captura;
    estaga(c, cap);
    const EmpresaReal::Guardado g = guarda(cap);
    ASSERT_NE(g.folio, 0);
    const auto restaura = nombresDelEmisor();
    const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, c.tabla, QStringLiteral("ine_nota_captura"), true);
    ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
    ASSERT_TRUE(p.impresion.diseno);
    EXPECT_EQ(p.impresion.diseno->name, QStringLiteral("ArNotas33INE"));
    EXPECT_EQ(p.impresion.diseno->at(QStringLiteral("Label39")).text, u"KEMPER URGATE AC");
    EXPECT_EQ(p.impresion.diseno->caption, g.serie + QLatin1Char(' ') + QString::number(g.folio));
    test::EnOrden(p.texto, {QStringLiteral("NOTA CREDITO"), QStringLiteral("RESIDENCIA FISCAL :"), QStringLiteral("COMPLEMENTO INE"),
                            QStringLiteral("TIPO PROCESO:"), QStringLiteral("Campaña"), QStringLiteral("TIPO COMITÉ:"), QStringLiteral("-"),
                            QStringLiteral("ID CONTABILIDAD:"), QStringLiteral("123456"), QStringLiteral("ENTIDAD FEDERATIVA:"),
                            QStringLiteral("JAL"), QStringLiteral("AMBITO:"), QStringLiteral("Local"), QStringLiteral("CANTIDAD")});
    EXPECT_FALSE(p.texto.contains(QStringLiteral("654321"))) << p.texto.toStdString();
    test::EnOrden(p.texto, {QStringLiteral("FOLIO FISCAL"), QStringLiteral("FECHA EMISION"), QStringLiteral("CERTIFICACION"),
                            QStringLiteral("SERIE - FOLIO"), QStringLiteral("NO. CERTIFICADO"), QStringLiteral("SERIE CERT. SAT")});
    EXPECT_FALSE(p.texto.contains(QStringLiteral("ESTADO:"))) << p.texto.toStdString();
    test::EnOrden(p.texto, {QStringLiteral("SUBTOTAL:"), QStringLiteral("DESCUENTO:"), QStringLiteral("TOTAL IMPUESTOS TRASLADADOS:"),
                            QStringLiteral("TOTAL IMPUESTOS RETENIDOS"), QStringLiteral("TOTAL:")});
    for (const char *ausente : {"IVA EXENTO:", "DATOS COMPLEMENTO INE", "Num. Cta."})
        EXPECT_FALSE(p.texto.contains(QLatin1String(ausente))) << ausente << p.texto.toStdString();
    test::EnOrden(p.texto, {QStringLiteral("IVA %:"), QStringLiteral("RET. ISR:"), QStringLiteral("IEPS:")});
    ASSERT_TRUE(p.impresion.diseno->pages);
    test::RevisaPieNotaComplemento(*p.impresion.diseno->pages);
    const QString linea = filas(QStringLiteral("SELECT COUNT(*) FROM DETNCRED WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}) > 0
                              ? db().scalar(QStringLiteral("SELECT DESCRIPCION FROM DETNCRED WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                                            {g.serie, g.folio})
                                    .toString()
                              : QString();
    ASSERT_FALSE(linea.isEmpty());
    EXPECT_EQ(p.texto.count(linea), 2) << p.texto.toStdString();
    const auto &datos = *p.impresion.diseno->data;
    ASSERT_EQ(datos.rowCount(), 2 * filas(QStringLiteral("SELECT COUNT(*) FROM DETNCRED WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    EXPECT_EQ(datos.value(0, QStringLiteral("CLAVEENTIDAD")).toString(), u"JAL");
    EXPECT_EQ(datos.value(1, QStringLiteral("CLAVEENTIDAD")).toString(), u"QUE");
    EXPECT_EQ(datos.value(1, QStringLiteral("CONTABILIDAD")).toString(), u"654321");
    EXPECT_EQ(datos.value(1, QStringLiteral("AMBITO")).toString(), u"Federal");
    test::RevisaTimbreImpreso(db(), p, g.serie, g.folio);
    test::SinEncimados(test::CarpetaPdf(QStringLiteral("ine_nota_captura")) + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
}
