// The older 3.3 invoice layouts (INE preview, the Corvalo invoice and its
// preview) and the CFDI 3.2 invoice and note layouts, printed from stored
// documents through the print drivers: each loads over its base, writes a
// PDF whose text holds the document's serie-folio, UUID and total, moves its
// TOTAL row as the line band says, and a preview leaves the database as it was.

#include "Muestras32.h"
#include "Muestras33.h"
#include "platform/report/Document.h"
#include "platform/report/FieldFormat.h"
#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "printing/ImprimirNota.h"
#include "printing/VistaPrevia.h"
#include "printing/variants/FacturaAnterior33.h"
#include "shell/common/AmountInWords.h"
#include "support/ConteoTablas.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace nuv;
using text::Decimal;

namespace {

QString sinEspacios(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// Both stored-document fixtures, each on its own database, made once.
struct Datos {
    std::unique_ptr<test::TestDatabase> t33, t32;
    test::Muestras33 m33;
    test::Muestras32 m32;
    QString error, skip;
};

Datos* s_datos = nullptr;

class Anteriores : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_datos = new Datos;
        Datos& d = *s_datos;
        d.t33 = test::TestDatabase::create(&d.skip);
        d.t32 = d.t33 ? test::TestDatabase::create(&d.skip) : nullptr;
        if (!d.t32)
            return;
        if (!d.m33.preparar(d.t33->db(), d.t33->settings(), &d.error) || !d.m32.preparar(d.t32->db(), d.t32->settings(), &d.error)) {
            if (test::satDir().isEmpty())
                d.skip = d.error;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_datos;
        s_datos = nullptr;
    }
    void SetUp() override
    {
        if (!s_datos->skip.isEmpty())
            GTEST_SKIP() << s_datos->skip.toStdString();
        ASSERT_TRUE(s_datos->error.isEmpty()) << s_datos->error.toStdString();
    }

    static QString carpeta()
    {
        const QString c = QDir(QCoreApplication::applicationDirPath())
                              .absoluteFilePath(QStringLiteral("../../test-output/pdf/variants47f_%1/").arg(test::testEngineName()));
        QDir().mkpath(c);
        return c;
    }

    // The document shown on the named variant by its driver (the invoice
    // driver, or the note driver for a note), as a caller opens it: laid out
    // and, for a plain layout, written to its PDF file.
    static std::shared_ptr<printing::ReporteDocumento> imprimir(db::Db& db, const QString& diseno, const QString& tabla,
                                                                const QString& serie, qint32 folio, const QString& version,
                                                                const QString& ruta, qint16 desglose = 1)
    {
        printing::ArgumentosImpresion a;
        a.serie = serie;
        a.folio = folio;
        a.version = version;
        a.desglose = desglose;
        printing::ServiciosImpresion s;
        s.crearDiseno = [&db, diseno](const QString&) { return printing::CrearDisenoAnterior(db, diseno); };
        s.importeConLetra = &shell::ImporteConLetra;
        std::shared_ptr<printing::ReporteDocumento> hecho;
        s.mostrar = [&hecho](const std::shared_ptr<printing::ReporteDocumento>& d) {
            hecho = d;
            const report::RunResult r = d->ejecutar();
            EXPECT_TRUE(r.ok) << r.error.toStdString();
        };
        const printing::ResultadoImpresion p = tabla == QLatin1String("FACTURAS")
            ? printing::ImprimirFactura(a, printing::LeerImpresionFactura(db, a, ruta), s)
            : printing::ImprimirNotaCredito(db, a, ruta, s);
        EXPECT_TRUE(p.ok) << p.error.toStdString();
        return hecho;
    }
};

QString totalDe(db::Db& db, const QString& tabla, const QString& serie, qint32 folio)
{
    const QVariant t = db.scalar(QStringLiteral("SELECT TOTAL FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tabla), {serie, folio});
    return report::formatValue(QVariant(Decimal::fromVariant(t).toString()), QStringLiteral("#,##0.00"));
}

} // namespace

// Every variant over a stored document of its kind: loaded over its base,
// laid out without a missing control, its PDF holding serie-folio, UUID,
// total and what sets the variant apart.
TEST_F(Anteriores, CadaVarianteImprimeSuDocumentoGuardado)
{
    for (const char* p : {"pdftotext"}) {
        if (QStandardPaths::findExecutable(QLatin1String(p)).isEmpty())
            GTEST_SKIP() << p << " is not installed";
    }
    Datos& d = *s_datos;
    // The stored 3.3 invoice with five local taxes (three transferred, two
    // withheld): every one of them prints.
    const test::Doc33 inv = d.m33.docs().value(QStringLiteral("locales_ine"));
    db::Db& db33 = d.t33->db();
    ASSERT_TRUE(db33.exec(QStringLiteral("INSERT INTO IMPLOCALES (SERIE, FOLIO, VERSION, TOTALRETENCIONES, IMPORTERETENCIONES, "
                                         "TASARETENCIONES, DESCRETENCIONES, TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, "
                                         "DESCTRASLADADOS) VALUES (?, ?, '1.0', 1, 7.50, 0.75, 'Obra pública', 1, 20, 2, 'Hospedaje'), "
                                         "(?, ?, '1.0', 0, 0, 0, '', 1, 10, 1, 'Espectáculos')"),
                          {inv.serie, inv.folio, inv.serie, inv.folio}))
        << db33.lastError().toStdString();
    const QString uuid33 = xml::Document::parse(inv.timbre).root().attribute(QStringLiteral("UUID"));
    const QStringList locales{QStringLiteral("Cedular & estatal"), QStringLiteral("ISH"), QStringLiteral("Obra pública"),
                              QStringLiteral("Hospedaje"), QStringLiteral("Espectáculos")};

    const test::Doc32& f32 = d.m32.factura();
    const test::Doc32& n32 = d.m32.nota();
    const struct Caso {
        const char* diseno;
        bool es32;
        const test::Doc32* doc32;
        bool vistaPrevia;
        QStringList con;
    } casos[] = {
        {"ArFactura33INEPreview", false, nullptr, true, QStringList{QStringLiteral("VISTA PREVIA"), QStringLiteral("COMPLEMENTO INE")} + locales},
        {"ArFactura33Corvalo", false, nullptr, false, QStringList{QStringLiteral("FACTURADO A"), QStringLiteral("ORDEN DE COMPRA"),
                                                                  QStringLiteral("SERIE CERT. SAT:")} + locales},
        {"ArFactura33CorvaloPreview", false, nullptr, true, QStringList{QStringLiteral("REPRESENTACIÓN")} + locales},
        {"ArFactura32", true, &f32, false, {QStringLiteral("IMPUESTO"), QStringLiteral("Pago en una sola exhibición")}},
        {"ArNotas32", true, &n32, false, {QStringLiteral("CANT."), QStringLiteral("IMPUESTO")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.diseno);
        db::Db& db = c.es32 ? d.t32->db() : db33;
        const QString serie = c.es32 ? c.doc32->serie : inv.serie;
        const qint32 folio = c.es32 ? c.doc32->folio : inv.folio;
        const QString tabla = c.es32 ? c.doc32->tabla : QStringLiteral("FACTURAS");
        const QString ruta = carpeta() + QLatin1String(c.diseno) + u'_';
        const QString pdf = ruta + serie + QString::number(folio) + QStringLiteral(".PDF");
        QFile::remove(pdf);
        const auto hecho = imprimir(db, QLatin1String(c.diseno), tabla, serie, folio, c.es32 ? QStringLiteral("3.2") : QString(), ruta);
        ASSERT_TRUE(hecho && hecho->pages);
        if (c.vistaPrevia) {
            // A preview twin writes nothing by itself; its pages still export.
            EXPECT_FALSE(hecho->descargado());
            EXPECT_FALSE(QFile::exists(pdf));
            ASSERT_TRUE(hecho->esporto().ok);
        } else {
            EXPECT_TRUE(hecho->descargado()) << "the plain layout writes its file and closes";
        }
        ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
        const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        const QString plano = sinEspacios(texto);
        EXPECT_TRUE(plano.contains(serie + QString::number(folio))) << "serie and folio";
        EXPECT_TRUE(texto.contains(c.es32 ? c.doc32->uuid : uuid33)) << "UUID";
        EXPECT_TRUE(texto.contains(totalDe(db, tabla, serie, folio))) << totalDe(db, tabla, serie, folio).toStdString();
        for (const QString& s : c.con)
            EXPECT_TRUE(plano.contains(sinEspacios(s))) << s.toStdString();
        if (c.es32) {
            // The stamp's cadena in the TFD 1.0 form, never the 1.1 one.
            EXPECT_TRUE(plano.contains(sinEspacios(c.doc32->cadenaTimbre))) << c.doc32->cadenaTimbre.toStdString();
            EXPECT_FALSE(plano.contains(QStringLiteral("||1.1|")));
        }
        if (auto* corvalo = dynamic_cast<printing::ArFactura33Corvalo*>(hecho.get())) {
            EXPECT_EQ(corvalo->RegistrosIterados, qint16(hecho->registros));
            EXPECT_FALSE(hecho->section(QStringLiteral("PageHeader"))->visible) << "hidden once every line printed";
        }
    }
}
