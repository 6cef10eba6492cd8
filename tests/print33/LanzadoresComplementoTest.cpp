// The launchers of the invoices with INE or used vehicles and of the credit
// note with INE, reached as the capture's Generate reaches them: a document
// captured, saved and stamped against the local PAC, then printed again with
// the issuer's and the document's data changed inside a transaction that is
// rolled back. What the launcher puts on the layout (amount in words, the
// issuer's lines, the pagaré's serie and folio, the note's title) and the
// PDF it writes.

#include "../complements/EmpresaComplementos.h"
#include "ImpresoComplementoApoyo.h"

#include "complements/INE.h"
#include "complements/VehiculoUsado.h"
#include "printing/ImpresoComplemento.h"
#include "printing/ImprimirNota.h"
#include "printing/INE33.h"
#include "printing/Vehiculo33.h"

using namespace nuv;
using namespace nuv::complements;
using nuv::test::EmpresaReal;
using text::Decimal;

namespace {

using Lanzador = test::LanzadorComplemento33;

class LanzadoresComplemento : public test::EmpresaComplementos {
protected:
    void SetUp() override
    {
        test::EmpresaComplementos::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        NUV_REQUIERE_IMPRESO();
        printing::InstalaImpresoComplementos();
    }

    // The capture's complement staged as its window stages it: one federal
    // entity of a pre-campaign, or a vehicle without customs data.
    static void estaga(EmpresaReal::Captura &cap)
    {
        LlaveCaptura llave{0, EmpresaReal::kUsuario};
        QString error;
        if (cap.complementos == u"INE") {
            CapturaINE ine;
            ine.procesoElegido(QStringLiteral("Precampaña"));
            ine.entidad = QStringLiteral("COL - COLIMA");
            ine.ambito = QStringLiteral("Federal");
            ine.claveContabilidad = QStringLiteral("777001");
            ine.registrar();
            EXPECT_TRUE(ine.guardarTemporal(db(), llave, &error)) << error.toStdString();
            cap.folioTempINE = llave.folioTemp;
            return;
        }
        const DatosVehiculoUsado v{.montoAdquisicion = Decimal(120000),
                                   .montoEnajenacion = Decimal::fromString(QStringLiteral("95000.5")),
                                   .claveVehicular = QStringLiteral("0098765"),
                                   .marca = QStringLiteral("NISSAN"),
                                   .tipo = QStringLiteral("PICKUP"),
                                   .modelo = QStringLiteral("2015"),
                                   .niv = QStringLiteral("1N6AD0EV5FN700001"),
                                   .valor = Decimal(80000)};
        EXPECT_TRUE(GuardarTempVehiculoUsado(db(), llave, v, QStringLiteral("CAJA2"), &error)) << error.toStdString();
        cap.folioTempVehiculoUsado = llave.folioTemp;
    }

    // Captured, saved, stamped and printed by Generate into
    // test-output/pdf/<engine>/<carpeta>/, through the overprint check; the
    // stamped file through the SAT's check and the PAC's rules.
    static EmpresaReal::Guardado generado(EmpresaReal::Captura cap, const QString &tabla, const QString &carpeta, const QString &diseno)
    {
        estaga(cap);
        const EmpresaReal::Guardado g = guarda(cap);
        if (g.folio == 0)
            return g;
        const test::ImpresoPdf p = test::TimbraEImprime(*s_emp, g, tabla, carpeta, true);
        EXPECT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        EXPECT_TRUE(p.impresion.diseno && p.impresion.diseno->name == diseno);
        test::RevisaTimbreImpreso(db(), p, g.serie, g.folio);
        test::SinEncimados(test::CarpetaPdf(carpeta) + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
        const QVariantList llave{g.serie, g.folio};
        QFile xml(db().scalar(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {g.serie}).toString() + g.serie +
                  QString::number(g.folio) + QStringLiteral(".xml"));
        EXPECT_TRUE(xml.open(QIODevice::ReadOnly)) << xml.fileName().toStdString();
        const QString cadena =
            db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), llave).toString();
        const auto check = cfdi40::prueba::revisarConSatYReglas(carpeta + u'_' + test::testEngineName(), xml.readAll(), cadena);
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        return g;
    }

    static void cambia(const QString &sql, const QVariantList &p)
    {
        EXPECT_TRUE(db().exec(sql, p)) << sql.toStdString() << ": " << db().lastError().toStdString();
    }

    // The launcher's layout as it would be shown, not run.
    static std::shared_ptr<printing::ReporteDocumento> prepara(Lanzador lanzar, const EmpresaReal::Guardado &g)
    {
        printing::ArgumentosImpresion a;
        a.desdeCaptura = true;
        a.version = QStringLiteral("4.0");
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.opcion = 1;
        a.desglose = 1;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db());
        s.importeConLetra = &shell::ImporteConLetra;
        s.carpetaPrograma = s_emp->carpetaPrograma();
        std::shared_ptr<printing::ReporteDocumento> hecho;
        s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento> &d) { hecho = d; };
        const printing::ResultadoImpresion r = lanzar(db(), a, QString(), s);
        EXPECT_TRUE(r.ok) << r.error.toStdString();
        return hecho;
    }

    static QString direccionEmisor() { return db().scalar(QStringLiteral("SELECT DIRECCION FROM VARSIS")).toString(); }
};

const Lanzador kImprimirINE = [](db::Db &db, const printing::ArgumentosImpresion &a, const QString &ruta,
                                 const printing::ServiciosImpresion &s) { return printing::ImprimirFacturaINE(db, a, ruta, s, {}); };

} // namespace

// Each of the three invoice launchers words the total for the one-letter
// currencies of older documents and for the SAT keys, heads the issuer's
// colonia with " COL. " unless it is already written "COL. ...", and writes
// serie, two blanks and folio on the pagaré.
TEST_F(LanzadoresComplemento, FacturasPorSuLanzador)
{
    EmpresaReal::Captura ine = EmpresaReal::capturaFactura();
    ine.complementos = QStringLiteral("INE");
    EmpresaReal::Captura vu = EmpresaReal::capturaFactura();
    vu.complementos = QStringLiteral("VEHICULOS USADOS");
    const EmpresaReal::Guardado gIne = generado(ine, QStringLiteral("FACTURAS"), QStringLiteral("lanzador_ine"), QStringLiteral("ArFactura33INE"));
    const EmpresaReal::Guardado gVu = generado(vu, QStringLiteral("FACTURAS"), QStringLiteral("lanzador_vu"), QStringLiteral("ArFactura33VU"));
    ASSERT_NE(gIne.folio, 0);
    ASSERT_NE(gVu.folio, 0);

    const struct {
        const char *nombre;
        Lanzador lanzar;
        const EmpresaReal::Guardado &g;
    } lanzadores[] = {{"ImprimirFacturaINE", kImprimirINE, gIne},
                      {"ImprimirFacturaVehiculoUsado", &printing::ImprimirFacturaVehiculoUsado, gVu},
                      {"VistaPreviaFacturaVehiculoUsado", &printing::VistaPreviaFacturaVehiculoUsado, gVu}};
    const struct {
        const char *moneda, *palabra;
    } monedas[] = {{"P", "PESOS"}, {" p  ", "PESOS"}, {"d", "DOLARES"}, {"U", "USD"},   {"E", "EUROS"},
                   {"MXN", "PESOS"}, {"USD", "DOLARES"}, {"EUR", "EUROS"}, {"PESOS", ""}, {"JPY", ""}};
    const QString direccion = direccionEmisor();
    const std::pair<const char *, QString> colonias[] = {{"COL CENTRO", direccion + QStringLiteral(" COL. COL CENTRO")},
                                                         {"CENTRO", direccion + QStringLiteral(" COL. CENTRO")},
                                                         {"COL. CENTRO", direccion + QStringLiteral(" COL. CENTRO")}};
    for (const auto &l : lanzadores) {
        SCOPED_TRACE(l.nombre);
        const QVariantList llave{l.g.serie, l.g.folio};
        const Decimal total =
            Decimal::fromVariant(db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), llave));
        ASSERT_TRUE(db().begin());
        cambia(QStringLiteral("UPDATE FACTURAS SET PAGARE = '3/30', PLAZO = 30 WHERE SERIE = ? AND FOLIO = ?"), llave);
        for (const auto &m : monedas) {
            SCOPED_TRACE(m.moneda);
            cambia(QStringLiteral("UPDATE FACTURAS SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"), QVariantList{QLatin1String(m.moneda)} + llave);
            const auto d = prepara(l.lanzar, l.g);
            ASSERT_TRUE(d);
            const QString palabra = QLatin1String(m.palabra);
            EXPECT_EQ(d->at(QStringLiteral("lblLetra")).text, palabra.isEmpty() ? QString() : shell::ImporteConLetra(total, palabra));
            EXPECT_EQ(d->at(QStringLiteral("Label55")).text, l.g.serie + QStringLiteral("  ") + QString::number(l.g.folio));
        }
        for (const auto &[colonia, linea] : colonias) {
            SCOPED_TRACE(colonia);
            cambia(QStringLiteral("UPDATE VARSIS SET COLONIA = ?"), {QLatin1String(colonia)});
            const auto d = prepara(l.lanzar, l.g);
            ASSERT_TRUE(d);
            EXPECT_EQ(d->at(QStringLiteral("Label16")).text, linea);
        }
        db().rollback();
    }
}

// A stored invoice with a one-letter currency and no stored amount in words
// and a series without output folder: the printout is written all the same,
// into the folder the program runs in, with the launcher's amount in words.
// An issuer without RFC stops it: a printed CFDI names its issuer.
TEST_F(LanzadoresComplemento, NulosSeImprimenVacios)
{
    EmpresaReal::Captura vu = EmpresaReal::capturaFactura();
    vu.complementos = QStringLiteral("VEHICULOS USADOS");
    const EmpresaReal::Guardado g = generado(vu, QStringLiteral("FACTURAS"), QStringLiteral("lanzador_nulos"), QStringLiteral("ArFactura33VU"));
    ASSERT_NE(g.folio, 0);
    const QVariantList llave{g.serie, g.folio};
    const Decimal total = Decimal::fromVariant(db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), llave));
    const QString carpeta = test::CarpetaPdf(QStringLiteral("lanzador_sin_ruta"));
    QDir().mkpath(carpeta);
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    auto imprime = [&](bool sinRfc) {
        QFile::remove(pdf);
        EXPECT_TRUE(db().begin());
        cambia(QStringLiteral("UPDATE FACTURAS SET MONEDA = 'p ', LETRA = NULL, PAGARE = '2/15', PLAZO = 15 WHERE SERIE = ? AND FOLIO = ?"),
               llave);
        if (sinRfc)
            cambia(QStringLiteral("UPDATE VARSIS SET RFC = NULL"), {});
        cambia(QStringLiteral("UPDATE CLAFIEL SET RUTA = NULL WHERE SERIE = ?"), {g.serie});
        const QString antes = QDir::currentPath();
        EXPECT_TRUE(QDir::setCurrent(carpeta));
        const printing::ResultadoImpresion r =
            test::ImprimirGuardado40(db(), *s_emp, QStringLiteral("FACTURAS"), g.serie, qint32(g.folio), QString(), false, {}, true);
        QDir::setCurrent(antes);
        db().rollback();
        return r;
    };

    const printing::ResultadoImpresion sinRfc = imprime(true);
    EXPECT_FALSE(sinRfc.ok);
    EXPECT_EQ(sinRfc.error, QStringLiteral("El emisor no tiene RFC"));
    EXPECT_FALSE(QFile::exists(pdf));

    const printing::ResultadoImpresion r = imprime(false);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(r.diseno);
    EXPECT_EQ(r.diseno->Ruta, QString());
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    test::EnOrden(texto, {shell::ImporteConLetra(total, QStringLiteral("PESOS"))});
    test::EnOrden(texto, {QStringLiteral("RFC: EKU-900317-3C9"), g.serie + QStringLiteral("  ") + QString::number(g.folio)});
    test::SinEncimados(pdf);
}

// The INE credit note's printout is titled "NOTA CREDITO" whoever issues it
// and cancelled or not, and heads a colonia written "COL ..." with " COL. ";
// the plain credit note keeps its own title and address line.
TEST_F(LanzadoresComplemento, NotaINETituladaPorSuTipo)
{
    EmpresaReal::Captura nota = EmpresaReal::capturaNotaCredito();
    nota.complementos = QStringLiteral("INE");
    const EmpresaReal::Guardado g = generado(nota, QStringLiteral("NOTASCRED"), QStringLiteral("lanzador_nota_ine"), QStringLiteral("ArNotas33INE"));
    ASSERT_NE(g.folio, 0);
    const QString carpeta = test::CarpetaPdf(QStringLiteral("lanzador_nota_titulo"));
    QDir().mkpath(carpeta);
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    const QString direccion = direccionEmisor();

    // The note's own issuer last: the page kept names the RFC its CFDI carries.
    const QString propio = db().scalar(QStringLiteral("SELECT RFC FROM VARSIS")).toString();
    for (const auto& [rfc, cancelada] : {std::pair{QStringLiteral("LMO850317QT4"), false}, std::pair{QStringLiteral("LMO850317QT4"), true},
                                         std::pair{propio, false}}) {
        SCOPED_TRACE((rfc + (cancelada ? QStringLiteral(" cancelada") : QStringLiteral(" vigente"))).toStdString());
        ASSERT_TRUE(db().begin());
        cambia(QStringLiteral("UPDATE VARSIS SET RFC = ?, COLONIA = 'COL CENTRO'"), {rfc});
        cambia(QStringLiteral("UPDATE NOTASCRED SET CANCELADA = ? WHERE SERIE = ? AND FOLIO = ?"), {cancelada, g.serie, g.folio});
        QFile::remove(pdf);
        const printing::ResultadoImpresion r =
            test::ImprimirGuardado40(db(), *s_emp, QStringLiteral("NOTASCRED"), g.serie, qint32(g.folio), carpeta, false, {}, true);

        // The same stored note through the plain credit note's driver.
        printing::ArgumentosImpresion a;
        a.version = QStringLiteral("4.0");
        a.serie = g.serie;
        a.folio = qint32(g.folio);
        a.permanecerAbierto = true;
        printing::ServiciosImpresion s;
        s.crearDiseno = printing::CrearDiseno40(db());
        s.carpetaPrograma = s_emp->carpetaPrograma();
        std::shared_ptr<printing::ReporteDocumento> simple;
        s.mostrar = [&simple](const std::shared_ptr<printing::ReporteDocumento> &d) { simple = d; };
        const printing::ResultadoImpresion rs = printing::ImprimirNotaCredito(db(), a, QString(), s);
        db().rollback();

        ASSERT_TRUE(r.ok && r.diseno) << r.error.toStdString();
        EXPECT_EQ(r.diseno->name, QStringLiteral("ArNotas33INE"));
        EXPECT_EQ(r.diseno->at(QStringLiteral("lblFactura")).text, QStringLiteral("NOTA CREDITO"));
        EXPECT_EQ(r.diseno->watermark.isNull(), !cancelada);
        EXPECT_EQ(r.diseno->at(QStringLiteral("Label16")).text, direccion + QStringLiteral(" COL. COL CENTRO"));
        ASSERT_TRUE(QFile::exists(pdf));
        const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        test::EnOrden(texto, {QStringLiteral("NOTA CREDITO"), QStringLiteral("COL. COL CENTRO")});
        EXPECT_FALSE(texto.contains(QStringLiteral("Recibo de Inversi"))) << texto.toStdString();
        test::SinEncimados(pdf);

        ASSERT_TRUE(rs.ok && simple) << rs.error.toStdString();
        if (!cancelada && rfc != propio)
            EXPECT_EQ(simple->at(QStringLiteral("lblFactura")).text, QStringLiteral("Recibo de Inversión"));
        EXPECT_EQ(simple->at(QStringLiteral("Label16")).text, direccion + QStringLiteral(" COL CENTRO"));
    }

    // Its texts are read as stored: a NULL issuer name or currency stops
    // the printout; a NULL committee or scope prints blank, not "-".
    for (const auto &[sql, error] : {std::pair{"UPDATE VARSIS SET EMPRESA = NULL", "El emisor no tiene EMPRESA"},
                                     std::pair{"UPDATE NOTASCRED SET MONEDA = NULL", "no tiene moneda"}}) {
        SCOPED_TRACE(sql);
        ASSERT_TRUE(db().begin());
        cambia(QString::fromLatin1(sql), {});
        const printing::ResultadoImpresion r =
            test::ImprimirGuardado40(db(), *s_emp, QStringLiteral("NOTASCRED"), g.serie, qint32(g.folio), carpeta, false, {}, true);
        db().rollback();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromLatin1(error))) << r.error.toStdString();
    }
    ASSERT_TRUE(db().begin());
    cambia(QStringLiteral("UPDATE REGINE SET TIPOCOMITE = NULL, AMBITO = NULL WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
    const printing::FilasImpresion ine = printing::ConsultaEntidadesINE(db(), g.serie, qint32(g.folio), {}, true);
    const printing::FilasImpresion comoVacio = printing::ConsultaEntidadesINE(db(), g.serie, qint32(g.folio), {});
    db().rollback();
    ASSERT_TRUE(ine.ok() && ine.filas && ine.filas->rowCount() > 0);
    EXPECT_EQ(ine.filas->value(0, QStringLiteral("TIPOCOMITE")).toString(), QString());
    EXPECT_EQ(ine.filas->value(0, QStringLiteral("AMBITO")).toString(), QString());
    ASSERT_TRUE(comoVacio.ok() && comoVacio.filas);
    EXPECT_EQ(comoVacio.filas->value(0, QStringLiteral("TIPOCOMITE")).toString(), QStringLiteral("-"));
}
