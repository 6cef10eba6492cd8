// Regeneration of stored documents: files from what is stored (checked by the
// SAT's own tools), PDFs whose QR code reads back, failures listed while the
// run goes on, stamps kept only when they belong to the document, and the
// earlier tool refusing to seal or stamp again.

#include "Apoyo.h"
#include "ImpresoComplementoApoyo.h"
#include "Muestras33.h"
#include "EmpresaReal.h"
#include "PagosReal.h"
#include "mantenimiento/Regeneracion.h"
#include "addenda/AlmacenAddenda.h"
#include "mantenimiento/FrmRegenerador.h"
#include "mantenimiento/FrmRegeneradorCBB.h"
#include "mantenimiento/FrmRegeneradorMasivo.h"
#include "mantenimiento/RegeneracionAnterior.h"
#include "mantenimiento/SelloTimbre.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/TextoQR.h"
#include "pagos/CargadorPago40.h"
#include "platform/ui/MessageBox.h"
#include "support/FakeAteb.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrlQuery>
#include <QSpinBox>
#include <QThread>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::mantenimiento;
using test::EmpresaReal;

namespace {

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QR code of a PDF's last page, as a phone reads it.
QString qrDelPdf(const QString &pdf)
{
    const QString info = test::salida(QStringLiteral("pdfinfo"), {pdf});
    const int paginas = info.section(QStringLiteral("Pages:"), 1).section(u'\n', 0, 0).trimmed().toInt();
    return test::QrDePagina(pdf, paginas, pdf + QStringLiteral("-qr"));
}

// A PDF a test wrote, kept under test-output/pdf/ as NAME.pdf and put
// through the shared overprint check.
void conservaPdf(const QString &pdf, const QString &nombre)
{
    const QString copia = test::CarpetaTestOutput(QStringLiteral("pdf")) + QStringLiteral("/%1_%2.pdf").arg(nombre, test::testEngineName());
    QDir().mkpath(QFileInfo(copia).path());
    QFile::remove(copia);
    ASSERT_TRUE(QFile::copy(pdf, copia)) << pdf.toStdString();
    test::SinEncimados(copia);
}

struct Doc {
    QString nombre;
    QString serie;
    qint32 folio = 0;
    QString version;
};

} // namespace

class Regeneracion : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (test::satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the catalogues need it");
            return;
        }
        for (const char *h : {"pdftoppm", "pdfinfo", "zbarimg"})
            if (QStandardPaths::findExecutable(QLatin1String(h)).isEmpty()) {
                s_skip = QLatin1String(h) + QStringLiteral(" is not installed (scripts/install-deps.sh installs it)");
                return;
            }
        s_base = test::TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        s_m = std::make_unique<test::Muestras33>();
        if (!s_m->preparar(s_base->db(), s_base->settings(), &s_error))
            return;
        for (const test::Doc33 &d : s_m->docs())
            if (d.nombre != QLatin1String("mixta")) // never sealed
                s_docs << Doc{d.nombre, d.serie, d.folio, kVersion33};
        if (!preparar(&s_error) && s_error.isEmpty())
            s_error = QStringLiteral("fixture failed");
    }
    static void TearDownTestSuite()
    {
        s_docs.clear();
        s_m.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_skip.isEmpty())
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    static db::Db &db() { return s_m->db(); }
    static EmpresaReal &empresa() { return s_m->empresa(); }

    // A stamp of the test PAC kept as a PAC answer is kept.
    static bool timbrar(const QString &nombre, const QString &serie, qint64 folio, const cfdi40::ResultadoGeneracion &r,
                        QString *e)
    {
        if (!r.ok) {
            *e = nombre + QStringLiteral(": ") + r.errores.join(u'\n');
            return false;
        }
        stamping::ContextoPac ctx;
        ctx.db = &db();
        const stamping::ResultadoGuardado t = stamping::GuardarTimbre(ctx, test::FakeAteb::timbreDeSuFecha(r.sello, r.cadena), serie, qint32(folio));
        if (!t.guardado) {
            *e = nombre + QStringLiteral(": ") + t.mensaje;
            return false;
        }
        s_docs << Doc{nombre, serie, qint32(folio), kVersion40};
        return true;
    }

    static bool documento(const QString &nombre, const EmpresaReal::Captura &c, QString *e)
    {
        const EmpresaReal::Guardado g = empresa().captura(c, e);
        return g.folio != 0 && timbrar(nombre, g.serie, g.folio, empresa().genera(g), e);
    }

    // CFDI 4.0 documents stamped after the stored 3.3 ones, in the same series.
    static bool preparar(QString *e)
    {
        for (const char *n : {"factura1", "factura2", "factura3", "factura4"})
            if (!documento(QLatin1String(n), EmpresaReal::capturaFactura(), e))
                return false;
        if (!documento(QStringLiteral("nota40"), EmpresaReal::capturaNotaCredito(), e))
            return false;
        EmpresaReal::Captura ppd = EmpresaReal::capturaFactura();
        ppd.metodoPago = QStringLiteral("PPD");
        ppd.formaPago = QStringLiteral("99");
        ppd.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
        const EmpresaReal::Guardado f = empresa().captura(ppd, e);
        if (f.folio == 0)
            return false;
        test::PagosReal::Pago p;
        p.doctos = {{f, text::Decimal(116), {}}};
        const EmpresaReal::Guardado rp = s_m->pagos().recibo({p}, e);
        if (rp.folio == 0)
            return false;
        return timbrar(QStringLiteral("pago40"), rp.serie, rp.folio, s_m->pagos().genera(rp), e);
    }

    static const Doc &doc(const QString &nombre)
    {
        for (const Doc &d : s_docs)
            if (d.nombre == nombre)
                return d;
        static const Doc ninguno;
        return ninguno;
    }

    static QVariant dato(const Doc &d, const QString &columna)
    {
        // The column name comes from the test itself.
        return db().scalar(QStringLiteral("SELECT %1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?").arg(columna), {d.serie, d.folio});
    }

    // The whole electronic-data row, to compare before and after.
    static QVariantList fila(const Doc &d)
    {
        db::Query q = db().query(QStringLiteral("SELECT * FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
        QVariantList r;
        if (q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                r << q.value(i);
        return r;
    }

    static QString tipoDe(const Doc &d)
    {
        return db().scalar(QStringLiteral("SELECT TIPO_DOCUMENTO FROM CLAFIEL WHERE SERIE = ?"), {d.serie}).toString();
    }

    static QString carpeta(const QString &nombre)
    {
        const QString c = empresa().salida() + nombre + u'/';
        QDir().mkpath(c);
        return c;
    }

    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<test::Muestras33> s_m;
    static inline QList<Doc> s_docs;
    static inline QString s_skip, s_error;
};

TEST(RegeneracionMasiva, ChecksComeInOrderAndNameTheirField)
{
    struct Caso {
        const char *sucursal, *tipo;
        qint32 inicial, final_;
        const char *mensaje, *campo; // null: the run may start
    };
    const Caso casos[] = {
        {"", "Facturas", 1, 3, "Seleccione una Sucursal para realizar la Regeneración.", "cmbSucursal"},
        {"1", "", 1, 3, "Seleccione un Tipo de Documento para realizar la Regeneración.", "cmbTipoDocumento"},
        {"1", "Facturas", 0, 3, "El Folio Inicial no puede ser cero.", "TDBNFolioInicial"},
        {"1", "Facturas", 1, 0, "El Folio Final no puede ser cero.", "TDBNFolioFinal"},
        {"1", "Facturas", 8, 7, "El Folio Final no puede Menor al Folio Inicial.", "TDBNFolioInicial"},
        {"1", "Facturas", 7, 7, nullptr, nullptr},
    };
    for (const Caso &c : casos) {
        SolicitudRegeneracion s;
        s.sucursal = QLatin1String(c.sucursal);
        s.tipoDocumento = QLatin1String(c.tipo);
        s.folioInicial = c.inicial;
        s.folioFinal = c.final_;
        const auto f = ValidarRegeneracion(s);
        ASSERT_EQ(f.has_value(), c.mensaje != nullptr) << c.inicial << "-" << c.final_;
        if (f) {
            EXPECT_EQ(f->mensaje, QString::fromUtf8(c.mensaje));
            EXPECT_EQ(f->campo, QLatin1String(c.campo));
        }
    }
}

TEST(RegeneracionMasiva, StoredVersionComesFromTheRowThenTheFileThenTheCadena)
{
    EXPECT_EQ(VersionGuardada(QStringLiteral(" 4.0 "), {}, {}), kVersion40);
    EXPECT_EQ(VersionGuardada({}, QStringLiteral("<?xml version=\"1.0\"?><cfdi:Comprobante xmlns:cfdi=\"x\" Version=\"4.0\"/>"), {}),
              kVersion40);
    EXPECT_EQ(VersionGuardada({}, {}, QStringLiteral("||3.3|A|1|")), kVersion33);
    EXPECT_EQ(VersionGuardada({}, {}, {}), kVersion33);
    EXPECT_EQ(VersionGuardada({}, {}, QStringLiteral("||3.2|2010-01-01|")), QStringLiteral("3.2"));
}

// A range lists each document's version from its row, and from its stored
// texts only where the row's is blank, however it is blank.
TEST_F(Regeneracion, RangeListsTheVersionFromTheRowOrItsStoredTexts)
{
    const Doc &d = doc(QStringLiteral("factura1"));
    ASSERT_FALSE(d.serie.isEmpty());
    const struct {
        QVariant version;
        const char *esperada;
    } casos[] = {
        {QVariant(QMetaType::fromType<QString>()), "4.0"},
        {QString(), "4.0"},
        {QStringLiteral("   "), "4.0"},
        {QStringLiteral("\t"), "4.0"},
        {QStringLiteral(" 3.3 "), "3.3"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.version.toString().toStdString());
        db::Transaction tx(db());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET VERSIONCFDI = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {c.version, d.serie, d.folio}));
        QString e;
        const QList<DocumentoRegenerable> docs = DocumentosDelRango(db(), d.serie, d.folio, d.folio, &e);
        ASSERT_TRUE(e.isEmpty()) << e.toStdString();
        ASSERT_EQ(docs.size(), 1);
        EXPECT_EQ(docs[0].version, QLatin1String(c.esperada));
        EXPECT_TRUE(docs[0].timbrado);
        tx.rollback();
    }
}

TEST_F(Regeneracion, MixedRangeWritesCheckedFilesAndReadablePdfsAndListsWhatFailed)
{
    // The third 4.0 invoice's stored files are gone and its cadena no longer
    // is the one its seal covers: its XML cannot be written, the rest can.
    const Doc &roto = doc(QStringLiteral("factura3"));
    const QVariantList antes{dato(roto, QStringLiteral("XMLTIMBRADO")), dato(roto, QStringLiteral("XMLSELLADO")),
                             dato(roto, QStringLiteral("CADENAORIG"))};
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLTIMBRADO = NULL, XMLSELLADO = NULL, CADENAORIG = 'x' "
                                         "WHERE SERIE = ? AND FOLIO = ?"),
                          {roto.serie, roto.folio}));
    // A missing QR image is made again by the QR pass, after the PDFs.
    const Doc &sinQr = doc(QStringLiteral("factura2"));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET IMGCBBPAC = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {sinQr.serie, sinQr.folio}));

    QStringList series;
    for (const Doc &d : std::as_const(s_docs))
        if (!series.contains(d.serie))
            series << d.serie;
    QList<cfdi40::prueba::ArchivoARevisar> revisar;
    QStringList pdfs;
    QMap<QString, QString> fallos; // document name: reason
    for (const QString &serie : std::as_const(series)) {
        SCOPED_TRACE(serie.toStdString());
        Doc primero;
        for (const Doc &d : std::as_const(s_docs))
            if (d.serie == serie)
                primero = d;
        SolicitudRegeneracion s;
        s.sucursal = QStringLiteral("1");
        s.tipoDocumento = tipoDe(primero);
        s.serie = serie;
        s.folioInicial = 1;
        s.folioFinal = 1000;
        s.acciones = RegenerarXmlYPdf | RegenerarQr;
        s.carpeta = carpeta(QStringLiteral("rango"));
        s.carpetaPrograma = empresa().carpetaPrograma();
        s.hilos = 3; // parallel where there are several documents
        s.lote = 2;
        QList<int> avances;
        const ResultadoRegeneracion r = Regenerar(db(), s, [&](int hechos, int) {
            avances << hechos;
            return true;
        });
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        ASSERT_FALSE(avances.isEmpty());
        // Two passes: the files, then the QR images.
        EXPECT_EQ(avances.last(), 2 * r.documentos);
        // A payment receipt's layout stays open instead of being exported.
        const bool pagos = tipoDe(primero) == QLatin1String("Pagos");
        EXPECT_EQ(r.abiertos, pagos ? r.documentos : 0);
        for (const Doc &d : std::as_const(s_docs)) {
            if (d.serie != serie)
                continue;
            QString motivo;
            for (const FalloDocumento &f : r.fallos)
                if (f.folio == d.folio)
                    motivo = f.motivo;
            if (!motivo.isEmpty())
                fallos[d.nombre] = motivo;
            const QString base = s.carpeta + d.serie + QString::number(d.folio);
            if (!motivo.startsWith(QLatin1String("XML: ")))
                revisar.append({QStringLiteral("regen_%1_%2").arg(d.nombre, test::testEngineName()), leer(base + QStringLiteral(".xml")),
                                dato(d, QStringLiteral("CADENAORIG")).toString()});
            if (pagos)
                EXPECT_FALSE(QFile::exists(base + QStringLiteral(".PDF")));
            else if (!motivo.contains(QLatin1String("PDF: ")))
                pdfs << base + QStringLiteral(".PDF");
        }
    }
    // Listed: the broken invoice's XML; everything else was written, the
    // 3.3 documents on their own layouts.
    QMap<QString, QString> esperados;
    esperados[roto.nombre] = QStringLiteral("XML: ");
    EXPECT_EQ(fallos.keys(), esperados.keys());
    for (auto it = fallos.cbegin(); it != fallos.cend(); ++it)
        EXPECT_TRUE(it.value().startsWith(esperados.value(it.key()))) << it.key().toStdString() << ": " << it.value().toStdString();
    EXPECT_GT(revisar.size(), 10);
    const QList<cfdi40::prueba::ResultadoCheck> checks = cfdi40::prueba::revisarConSat(revisar);
    for (int i = 0; i < checks.size(); ++i)
        EXPECT_EQ(checks[i].codigo, 0) << revisar[i].nombre.toStdString() << "\n" << checks[i].salida.toStdString();
    for (const QString &pdf : std::as_const(pdfs)) {
        SCOPED_TRACE(pdf.toStdString());
        const QString qr = qrDelPdf(pdf);
        ASSERT_TRUE(qr.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?"))) << qr.toStdString();
        EXPECT_EQ(QUrlQuery(QUrl(qr).query()).queryItemValue(QStringLiteral("re")), EmpresaReal::kRfcEmisor);
    }
    // No stamp was removed anywhere.
    for (const Doc &d : std::as_const(s_docs))
        EXPECT_FALSE(dato(d, QStringLiteral("UUID")).toString().isEmpty()) << d.nombre.toStdString();
    EXPECT_FALSE(dato(sinQr, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLTIMBRADO = ?, XMLSELLADO = ?, CADENAORIG = ? "
                                         "WHERE SERIE = ? AND FOLIO = ?"),
                          {antes[0], antes[1], antes[2], roto.serie, roto.folio}));
}

// On many workers the others open their connections while the range is
// listed and take the first file pass; a later pass starts workers of its
// own, and workers given no pass at all (an empty range, more workers than
// documents) end without holding the run.
TEST_F(Regeneracion, WorkersOpenedWhileListingTakeTheFirstPassAndEndWithNone)
{
    const Doc &f1 = doc(QStringLiteral("factura1"));
    SolicitudRegeneracion s;
    s.sucursal = QStringLiteral("1");
    s.tipoDocumento = tipoDe(f1);
    s.serie = f1.serie;
    s.folioInicial = 1;
    s.folioFinal = 1000;
    s.acciones = RegenerarPdf | RegenerarXml;
    s.carpeta = carpeta(QStringLiteral("cuadrilla"));
    s.carpetaPrograma = empresa().carpetaPrograma();
    s.hilos = 8;
    s.lote = 1;
    const ResultadoRegeneracion r = Regenerar(db(), s);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    ASSERT_GT(r.documentos, 1);
    EXPECT_TRUE(r.fallos.isEmpty()) << r.fallos.value(0).motivo.toStdString();
    EXPECT_EQ(r.pdf, r.documentos);
    EXPECT_EQ(r.xml, r.documentos);
    const QString base = s.carpeta + f1.serie + QString::number(f1.folio);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".xml")));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".PDF")));

    s.folioInicial = 900000;
    s.folioFinal = 900100;
    const ResultadoRegeneracion vacio = Regenerar(db(), s);
    EXPECT_TRUE(vacio.ok()) << vacio.error.toStdString();
    EXPECT_EQ(vacio.documentos, 0);
}

// On many workers the range is listed in parts of consecutive folios, by
// the caller's thread and by each worker once its connection is open: the
// same documents as the caller's connection lists, each once and as it
// lists it (the same files, byte for byte), whether a part holds one folio
// or many. A caller inside a transaction has the range as it sees it.
TEST_F(Regeneracion, RangeListedInPartsByTheWorkersIsTheCallersOwn)
{
    const Doc &f2 = doc(QStringLiteral("factura2"));
    qint32 menor = f2.folio, mayor = f2.folio;
    for (const Doc &d : std::as_const(s_docs))
        if (d.serie == f2.serie) {
            menor = qMin(menor, d.folio);
            mayor = qMax(mayor, d.folio);
        }
    SolicitudRegeneracion s;
    s.sucursal = QStringLiteral("1");
    s.tipoDocumento = tipoDe(f2);
    s.serie = f2.serie;
    s.acciones = RegenerarXml;
    s.carpetaPrograma = empresa().carpetaPrograma();
    s.lote = 1;
    struct Corrida {
        ResultadoRegeneracion r;
        QMap<QString, QByteArray> archivos;
        QStringList fallos;
    };
    auto corre = [&](int hilos, qint32 desde, qint32 hasta) {
        s.hilos = hilos;
        s.folioInicial = desde;
        s.folioFinal = hasta;
        s.carpeta = carpeta(QStringLiteral("partes"));
        QDir(s.carpeta).removeRecursively();
        QDir().mkpath(s.carpeta);
        Corrida c;
        c.r = Regenerar(db(), s);
        for (const QString &n : QDir(s.carpeta).entryList(QDir::Files))
            c.archivos[n] = leer(s.carpeta + n);
        for (const FalloDocumento &f : std::as_const(c.r.fallos))
            c.fallos << QString::number(f.folio) + u' ' + f.motivo;
        return c;
    };
    const Corrida uno = corre(1, menor, mayor);
    ASSERT_TRUE(uno.r.ok()) << uno.r.error.toStdString();
    ASSERT_GT(uno.r.documentos, 3);
    EXPECT_EQ(uno.archivos.size(), uno.r.xml);
    struct Caso {
        int hilos;
        qint32 desde, hasta;
    };
    for (const Caso &k : {Caso{8, menor, mayor}, Caso{3, menor, mayor + 3}, Caso{2, 1, 1000}}) {
        SCOPED_TRACE(testing::Message() << k.hilos << " workers, " << k.desde << ".." << k.hasta);
        const Corrida varios = corre(k.hilos, k.desde, k.hasta);
        ASSERT_TRUE(varios.r.ok()) << varios.r.error.toStdString();
        EXPECT_EQ(varios.r.documentos, uno.r.documentos);
        EXPECT_EQ(varios.r.xml, uno.r.xml);
        EXPECT_EQ(varios.fallos, uno.fallos);
        EXPECT_EQ(QStringList(varios.archivos.keys()).join(u' ').toStdString(), QStringList(uno.archivos.keys()).join(u' ').toStdString());
        EXPECT_TRUE(varios.archivos == uno.archivos);
    }
    // Lines deleted but not committed: only this connection sees them gone.
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {f2.serie, f2.folio}));
    const Corrida enTransaccion = corre(3, menor, mayor);
    ASSERT_TRUE(enTransaccion.r.ok()) << enTransaccion.r.error.toStdString();
    EXPECT_EQ(enTransaccion.r.documentos, uno.r.documentos - 1);
    EXPECT_FALSE(enTransaccion.archivos.contains(f2.serie + QString::number(f2.folio) + QStringLiteral(".xml")));
}

// The actions through the window's controls: each ticked action is a pass
// of its own (XML y PDF, PDF, XML, QR), the XML and PDF passes list only
// documents with lines, the QR pass every electronic-data row, and a QR
// image is written only by "Genera QR", from the values as stored.
TEST_F(Regeneracion, ActionsRunAsPassesInTheirOrderOverWhatEachLists)
{
    const Doc &f1 = doc(QStringLiteral("factura1"));
    const Doc &f2 = doc(QStringLiteral("factura2"));
    ASSERT_EQ(f2.folio, f1.folio + 1);
    const QString sucursal =
        db().scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {f1.serie, f1.folio}).toString();
    ui::ScopedRecordingMessages rec;
    // Changed inside a transaction that is rolled back: the second invoice
    // loses its lines, both their images, and the first's receiver RFC ends
    // in a blank.
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {f2.serie, f2.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET IMGCBBPAC = NULL WHERE SERIE = ? AND FOLIO IN (?, ?)"),
                          {f1.serie, f1.folio, f2.folio}));
    const QString rr = db().scalar(QStringLiteral("SELECT RFC FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {f1.serie, f1.folio}).toString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = ? WHERE SERIE = ? AND FOLIO = ?"), {rr + u' ', f1.serie, f1.folio}));

    FrmRegeneradorMasivo w(db(), empresa().carpetaPrograma());
    w.cmbSucursal->setCurrentText(sucursal);
    w.cmbsucursal_Click();
    w.cmbTipoDocumento->setCurrentText(tipoDe(f1));
    w.cmbTipoDocumento_Click();
    w.cmbSerie->setCurrentText(f1.serie);
    w.TDBNFolioInicial->setValue(f1.folio);
    w.TDBNFolioFinal->setValue(f2.folio);
    const QString destino = carpeta(QStringLiteral("pasadas"));
    w.txtUbicacion->setText(destino);
    for (QCheckBox *c : {w.CheckXMLpdf, w.CheckPDF, w.CheckXML})
        c->setChecked(true);
    const QString base1 = destino + f1.serie + QString::number(f1.folio);
    const QString base2 = destino + f2.serie + QString::number(f2.folio);
    for (const QString &f : {base1, base2})
        for (const char *ext : {".xml", ".PDF"})
            QFile::remove(f + QLatin1String(ext));
    // The window runs on a connection of its own: this transaction's rows
    // are seen by the model on this one.
    SolicitudRegeneracion s;
    s.sucursal = sucursal;
    s.tipoDocumento = tipoDe(f1);
    s.serie = f1.serie;
    s.folioInicial = f1.folio;
    s.folioFinal = f2.folio;
    s.carpeta = destino;
    s.carpetaPrograma = empresa().carpetaPrograma();
    s.acciones = RegenerarXmlYPdf | RegenerarPdf | RegenerarXml;
    // Each step waits a little, so the passes' files never share a
    // modification time on a fast disk.
    ResultadoRegeneracion r = Regenerar(db(), s, [](int, int) {
        QThread::msleep(30);
        return true;
    });
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.documentos, 1);
    EXPECT_EQ(r.xml, 2);
    EXPECT_EQ(r.pdf, 2);
    EXPECT_EQ(r.qr, 0);
    EXPECT_TRUE(r.fallos.isEmpty()) << r.fallos.value(0).motivo.toStdString();
    EXPECT_FALSE(QFile::exists(base2 + QStringLiteral(".xml")));
    EXPECT_FALSE(QFile::exists(base2 + QStringLiteral(".PDF")));
    // The XML pass came after the PDF pass.
    EXPECT_GT(QFileInfo(base1 + QStringLiteral(".xml")).lastModified(), QFileInfo(base1 + QStringLiteral(".PDF")).lastModified());
    EXPECT_TRUE(dato(f1, QStringLiteral("IMGCBBPAC")).isNull());
    conservaPdf(base1 + QStringLiteral(".PDF"), QStringLiteral("regen_pasadas"));
    const cfdi40::prueba::ResultadoCheck sat =
        cfdi40::prueba::revisarConSat(QStringLiteral("regen_pasadas_%1").arg(test::testEngineName()), leer(base1 + QStringLiteral(".xml")),
                                      dato(f1, QStringLiteral("CADENAORIG")).toString());
    EXPECT_EQ(sat.codigo, 0) << sat.salida.toStdString();

    // "Genera QR" lists both rows; the first's stored answer is a PAC's error.
    const QVariant timbre2 = dato(f2, QStringLiteral("TIMBRADO"));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {QStringLiteral("<Error><DescripcionError> Sello mal formado </DescripcionError>"
                                          "<DescripcionError>otra</DescripcionError></Error>"),
                           f2.serie, f2.folio}));
    s.acciones = RegenerarQr;
    r = Regenerar(db(), s);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(r.documentos, 2);
    EXPECT_EQ(r.qr, 1);
    ASSERT_EQ(r.fallos.size(), 1);
    EXPECT_EQ(r.fallos[0].folio, f2.folio);
    EXPECT_EQ(r.fallos[0].motivo, QStringLiteral("QR: Problema:  Sello mal formado "));
    EXPECT_TRUE(dato(f2, QStringLiteral("IMGCBBPAC")).isNull());
    const QByteArray bmp = dato(f1, QStringLiteral("IMGCBBPAC")).toByteArray();
    ASSERT_FALSE(bmp.isEmpty());
    const QString imagen = destino + QStringLiteral("qr.bmp");
    QFile out(imagen);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bmp);
    out.close();
    const QString leido = test::salida(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), imagen});
    EXPECT_TRUE(leido.contains(QStringLiteral("&rr=") + rr + QStringLiteral(" &tt="))) << leido.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {timbre2, f2.serie, f2.folio}));
    tx.rollback();
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
}

// "Genera XML y PDF" of payment receipts writes their XML and leaves each
// layout open in the viewer, through the window.
TEST_F(Regeneracion, PaymentLayoutsStayOpenWithXmlAndPdf)
{
    const Doc &p = doc(QStringLiteral("pago40"));
    ASSERT_FALSE(p.serie.isEmpty());
    const QString sucursal =
        db().scalar(QStringLiteral("SELECT SUCURSAL FROM PAGOS WHERE SERIE = ? AND FOLIO = ?"), {p.serie, p.folio}).toString();
    ui::ScopedRecordingMessages rec;
    FrmRegeneradorMasivo w(db(), empresa().carpetaPrograma());
    QStringList abiertos;
    w.visor = [&](const std::shared_ptr<printing::ReporteDocumento> &d) { abiertos << d->caption; };
    w.cmbSucursal->setCurrentText(sucursal);
    w.cmbsucursal_Click();
    w.cmbTipoDocumento->setCurrentText(QStringLiteral("Pagos"));
    w.cmbTipoDocumento_Click();
    w.cmbSerie->setCurrentText(p.serie);
    w.TDBNFolioInicial->setValue(p.folio);
    w.TDBNFolioFinal->setValue(p.folio);
    const QString destino = carpeta(QStringLiteral("pagos_abiertos"));
    w.txtUbicacion->setText(destino);
    w.CheckXMLpdf->setChecked(true);
    w.cmdRegenerar->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(w.resultado().xml, 1);
    EXPECT_EQ(w.resultado().pdf, 0);
    EXPECT_EQ(abiertos.size(), 1);
    const QString base = destino + p.serie + QString::number(p.folio);
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".xml")));
    EXPECT_FALSE(QFile::exists(base + QStringLiteral(".PDF")));
    EXPECT_EQ(w.lstFallidos->count(), 0);
    const cfdi40::prueba::ResultadoCheck sat =
        cfdi40::prueba::revisarConSat(QStringLiteral("regen_pago_abierto_%1").arg(test::testEngineName()), leer(base + QStringLiteral(".xml")),
                                      dato(p, QStringLiteral("CADENAORIG")).toString());
    EXPECT_EQ(sat.codigo, 0) << sat.salida.toStdString();
}

TEST_F(Regeneracion, PastedStampIsKeptOnlyWhenItIsTheDocumentsOwn)
{
    const Doc &d = doc(QStringLiteral("factura4"));
    const QString timbre = dato(d, QStringLiteral("TIMBRADO")).toString();
    const QString selloSat = dato(d, QStringLiteral("SELLOSAT")).toString();
    ASSERT_FALSE(timbre.isEmpty());

    // Fields, folio fiscal and image lost, and the receiver's RFC stored with
    // a blank after it: the stamp pasted again brings them back, counts no
    // stamp, shows no box, and the QR carries the RFC as stored.
    ui::ScopedRecordingMessages rec;
    const QString uuid = dato(d, QStringLiteral("UUID")).toString();
    const QString rfc = db().scalar(QStringLiteral("SELECT RFC FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = ? WHERE SERIE = ? AND FOLIO = ?"), {rfc + u' ', d.serie, d.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLOSAT = NULL, FECHATIMBRADO = NULL, CERTIFICADOSAT = NULL, "
                                         "UUID = NULL, IMGCBBPAC = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio}));
    auto consumidos = [] { return db().scalar(QStringLiteral("SELECT COALESCE(SUM(FOLIOSCONSUMIDOS), 0) FROM NUV_CONSUMOTIMBRADO")).toInt(); };
    const int consumo = consumidos();
    // A refused text is not kept with the document either.
    const QVariantList sinTimbre = fila(d);
    EXPECT_FALSE(RegenerarTimbre(db(), d.serie, d.folio, dato(doc(QStringLiteral("factura1")), QStringLiteral("TIMBRADO")).toString()).guardado);
    EXPECT_EQ(fila(d), sinTimbre);
    const ResultadoTimbre ok = RegenerarTimbre(db(), d.serie, d.folio, timbre);
    ASSERT_TRUE(ok.guardado) << ok.mensaje.toStdString();
    EXPECT_TRUE(ok.avisos.isEmpty()) << ok.avisos.join(u'\n').toStdString();
    EXPECT_EQ(dato(d, QStringLiteral("SELLOSAT")).toString(), selloSat);
    EXPECT_EQ(dato(d, QStringLiteral("UUID")).toString(), uuid);
    EXPECT_FALSE(dato(d, QStringLiteral("FECHATIMBRADO")).toString().isEmpty());
    EXPECT_EQ(consumidos(), consumo);
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    stamping::DatosQR qr;
    qr.base = stamping::DireccionVerificacionQR();
    qr.comoGuardados = true;
    qr.uuid = uuid;
    qr.rfcEmisor = db().scalar(QStringLiteral("SELECT RFC FROM VARSIS")).toString();
    qr.rfcReceptor = rfc + u' ';
    qr.total = text::Decimal::fromString(
        db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toString());
    qr.sello = dato(d, QStringLiteral("SELLO")).toString();
    EXPECT_TRUE(stamping::TextoQRCfdi(qr).contains(QStringLiteral("&rr=") + rfc + QStringLiteral(" &tt=")));
    EXPECT_EQ(dato(d, QStringLiteral("IMGCBBPAC")).toByteArray(), stamping::ImagenQR(stamping::TextoQRCfdi(qr)));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = ? WHERE SERIE = ? AND FOLIO = ?"), {rfc, d.serie, d.folio}));

    // What is not this document's stamp changes nothing.
    const QString otroSello = dato(doc(QStringLiteral("factura1")), QStringLiteral("SELLO")).toString();
    QString ajeno = timbre;
    const QString sello = dato(d, QStringLiteral("SELLO")).toString();
    ASSERT_TRUE(ajeno.contains(sello));
    ajeno.replace(sello, otroSello);
    const struct {
        const char *caso;
        QString texto;
        QString mensaje; // the start of the reason
    } casos[] = {
        {"PAC error answer", QStringLiteral("<Resultado><Error><DescripcionError>RFC del emisor no válido</DescripcionError></Error></Resultado>"),
         QStringLiteral("Problema: RFC del emisor no válido")},
        {"another document's stamp", dato(doc(QStringLiteral("factura1")), QStringLiteral("TIMBRADO")).toString(),
         stamping::kMsgDatosTimbre},
        {"stamp of another seal", ajeno, stamping::kMsgDatosTimbre},
        {"not a stamp", QStringLiteral("<tfd:TimbreFiscalDigital"), stamping::kMsgDatosTimbre},
    };
    const QVariantList guardada = fila(d);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const ResultadoTimbre r = RegenerarTimbre(db(), d.serie, d.folio, c.texto);
        EXPECT_FALSE(r.guardado);
        EXPECT_EQ(r.mensaje, c.mensaje);
        EXPECT_EQ(fila(d), guardada);
    }

    // An image that cannot be made is said as the tool says it.
    DocumentoRegenerable perdido{d.serie, 999999, QStringLiteral("FACTURAS"), QStringLiteral("4.0"), true, false};
    EXPECT_EQ(RegenerarImagenQR(db(), perdido), std::optional<QString>(kMsgImagenCBB));
}

TEST_F(Regeneracion, EarlierToolExportsStampedDocumentsAndNeverStampsAgain)
{
    const Doc &f1 = doc(QStringLiteral("factura1"));
    const Doc &f2 = doc(QStringLiteral("factura2"));
    ASSERT_EQ(f2.folio, f1.folio + 1);
    SolicitudAnterior s;
    s.sucursal = db().scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {f1.serie, f1.folio}).toString();
    s.serie = f1.serie;
    s.folioInicial = f1.folio;
    s.folioFinal = f2.folio;
    s.exportar = true;
    s.carpetaPrograma = empresa().carpetaPrograma();
    ASSERT_EQ(TablaDeSerieSucursal(db(), s.sucursal, s.serie), QStringLiteral("FACTURAS"));

    const QString rutaSerie = db().scalar(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {s.serie}).toString();
    struct Caso {
        const char *caso;
        std::function<void(SolicitudAnterior &)> cambio;
        const char *mensaje;
    };
    const Caso casos[] = {
        {"no folder", [](SolicitudAnterior &x) { x.ubicacion.clear(); }, "Debe especificar una ruta"},
        {"the serie's folder", [&](SolicitudAnterior &x) { x.ubicacion = rutaSerie.toUpper(); },
         "La ruta especificada debe ser diferente a la de los documentos electrónicos"},
        {"unknown serie", [](SolicitudAnterior &x) { x.serie = QStringLiteral("ZZ9"); }, "La serie no es válida"},
        {"missing folio", [](SolicitudAnterior &x) { x.folioFinal += 500; }, "No se encontraron todos los folios especificados"},
        {"reversed range", [](SolicitudAnterior &x) { std::swap(x.folioInicial, x.folioFinal); },
         "No se encontraron todos los folios especificados"},
    };
    for (const Caso &c : casos) {
        SolicitudAnterior x = s;
        x.ubicacion = carpeta(QStringLiteral("anterior"));
        c.cambio(x);
        const auto f = ValidarAnterior(db(), x);
        ASSERT_TRUE(f.has_value()) << c.caso;
        EXPECT_EQ(f->mensaje, QString::fromUtf8(c.mensaje)) << c.caso;
    }

    s.ubicacion = carpeta(QStringLiteral("anterior"));
    ASSERT_FALSE(ValidarAnterior(db(), s).has_value());
    EXPECT_EQ(CorrerAnterior(db(), s), (QStringList{QStringLiteral("Documento : %1%2 Exportado Ok ").arg(f1.serie).arg(f1.folio),
                                                    QStringLiteral("Documento : %1%2 Exportado Ok ").arg(f2.serie).arg(f2.folio)}));
    for (const Doc &d : {f1, f2})
        for (const char *ext : {".xml", ".PDF"})
            EXPECT_TRUE(QFile::exists(s.ubicacion + d.serie + QString::number(d.folio) + QLatin1String(ext))) << ext;

    // Regenerate on stamped rows: refused, rows as they were.
    s.exportar = false;
    const QVariantList antes1 = fila(f1), antes2 = fila(f2);
    const QStringList lineas = CorrerAnterior(db(), s);
    ASSERT_EQ(lineas.size(), 2);
    for (const QString &l : lineas)
        EXPECT_TRUE(l.startsWith(QStringLiteral("Error: ")) && l.contains(QStringLiteral("timbrado"))) << l.toStdString();
    EXPECT_EQ(fila(f1), antes1);
    EXPECT_EQ(fila(f2), antes2);

    // A stored 3.3 invoice is refused the same way.
    const Doc &viejo = doc(QStringLiteral("factura"));
    ASSERT_EQ(viejo.version, kVersion33);
    ASSERT_EQ(viejo.serie, f1.serie);
    s.folioInicial = s.folioFinal = viejo.folio;
    const QVariantList antes33 = fila(viejo);
    const QStringList linea33 = CorrerAnterior(db(), s);
    ASSERT_EQ(linea33.size(), 1);
    EXPECT_TRUE(linea33[0].startsWith(QStringLiteral("Error: "))) << linea33[0].toStdString();
    EXPECT_EQ(fila(viejo), antes33);
}

TEST_F(Regeneracion, WindowsRunOffTheirThreadAndSayWhatWasStored)
{
    const Doc &f1 = doc(QStringLiteral("factura1"));
    const QString sucursal =
        db().scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {f1.serie, f1.folio}).toString();
    ui::ScopedRecordingMessages rec;

    FrmRegeneradorMasivo masivo(db(), empresa().carpetaPrograma());
    // The folio boxes take every folio a serie can reach, in both windows that range them.
    {
        FrmRegenerador anterior(db(), empresa().carpetaPrograma());
        for (QSpinBox *s : {masivo.TDBNFolioInicial, masivo.TDBNFolioFinal, anterior.TDBNFolioInicial, anterior.TDBNFolioFinal}) {
            EXPECT_EQ(s->minimum(), 0) << s->objectName().toStdString();
            EXPECT_EQ(s->maximum(), 2147483647) << s->objectName().toStdString();
        }
    }
    masivo.cmbSucursal->setCurrentText(sucursal);
    masivo.cmbsucursal_Click();
    masivo.cmbTipoDocumento->setCurrentText(tipoDe(f1));
    masivo.cmbTipoDocumento_Click();
    masivo.cmbSerie->setCurrentText(f1.serie);
    masivo.TDBNFolioInicial->setValue(0);
    masivo.TDBNFolioFinal->setValue(f1.folio);
    masivo.cmdRegenerar_Click();
    EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("El Folio Inicial no puede ser cero.")});
    EXPECT_EQ(masivo.TDBNFolioInicial->palette().color(QPalette::Base), QColor(255, 255, 128));

    rec.box.clear();
    masivo.TDBNFolioInicial->setValue(f1.folio);
    masivo.CheckXML->setChecked(true);
    masivo.txtUbicacion->setText(carpeta(QStringLiteral("ventana")));
    masivo.cmdRegenerar_Click();
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(masivo.resultado().documentos, 1);
    EXPECT_EQ(masivo.resultado().xml, 1);
    EXPECT_EQ(masivo.lstFallidos->count(), 0);
    EXPECT_EQ(masivo.pbAvance->value(), 1);
    EXPECT_TRUE(QFile::exists(masivo.txtUbicacion->text() + f1.serie + QString::number(f1.folio) + QStringLiteral(".xml")));

    {
        // A first branch below "1" is refused, and its series are listed all the same.
        db::Transaction tx(db());
        ASSERT_TRUE(tx.ok());
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA) VALUES ('0', 'Z0')")));
        rec.box.clear();
        FrmRegeneradorCBB primero(db(), empresa().carpetaPrograma());
        EXPECT_EQ(primero.cmbSucursal->currentText(), QStringLiteral("0"));
        EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("Debe especificar una sucursal")});
        EXPECT_EQ(rec.box.entries.value(0).title, QStringLiteral("NUVFAC"));
        EXPECT_EQ(primero.cmbSerie->currentText(), QStringLiteral("Z0"));
        EXPECT_TRUE(primero.CmdMostrarTimbre->text().isEmpty());
        EXPECT_FALSE(primero.CmdMostrarTimbre->icon().isNull());
        tx.rollback();
    }

    FrmRegeneradorCBB cbb(db(), empresa().carpetaPrograma());
    cbb.cmbSucursal->setCurrentText(sucursal);
    cbb.cmbsucursal_Click();
    cbb.cmbSerie->setCurrentText(f1.serie);
    // Folio 0 is a whole number: looked up like any other, as is one without a stamp.
    for (const QString &folio : {QStringLiteral("0"), QString::number(f1.folio + 900)}) {
        rec.box.clear();
        cbb.txtFolio->setText(folio);
        cbb.CmdMostrarTimbre_Click();
        EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("No Contiene Timbrado")}) << folio.toStdString();
        EXPECT_EQ(rec.box.entries.value(0).kind, ui::RecordingMessageBox::Kind::Plain);
    }

    rec.box.clear();
    cbb.txtFolio->setText(QString::number(f1.folio));
    cbb.CmdMostrarTimbre_Click();
    EXPECT_EQ(cbb.txtTimbre->toPlainText(), dato(f1, QStringLiteral("TIMBRADO")).toString());
    cbb.cmdRegTimbre_Click();
    EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("Documento Regenerado Exitosamente")});
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info);

    rec.box.clear();
    cbb.txtTimbre->setPlainText(dato(doc(QStringLiteral("factura2")), QStringLiteral("TIMBRADO")).toString());
    cbb.cmdRegTimbre_Click();
    ASSERT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_TRUE(rec.box.entries[0].text.startsWith(QStringLiteral("El timbre no se guardó"))) << rec.box.entries[0].text.toStdString();

    // The list holds the branch's four document series as stored; a serie of
    // two columns is listed twice, and payment or transfer series are not listed.
    // (The branch is changed inside a transaction that is rolled back.)
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIENOTADESCUENTO = SERIEFACTURA, SERIEPAGO = 'PX' "
                                         "WHERE SUCURSAL = ?"),
                          {sucursal}));
    cbb.cmbsucursal_Click();
    db::Query s = db().query(QStringLiteral("SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO "
                                            "FROM SUCURSALES WHERE SUCURSAL = ?"),
                             {sucursal});
    ASSERT_TRUE(s.next());
    QStringList esperadas;
    for (int i = 0; i < 4; ++i)
        if (!s.text(i).isEmpty())
            esperadas << s.text(i);
    s = db::Query();
    QStringList listadas;
    for (int i = 0; i < cbb.cmbSerie->count(); ++i)
        listadas << cbb.cmbSerie->itemText(i);
    EXPECT_EQ(listadas, esperadas);
    EXPECT_EQ(listadas.count(f1.serie), 2);
    EXPECT_FALSE(listadas.contains(QStringLiteral("PX")));
    tx.rollback();
}

// The earlier window's lists: a branch below 1 is refused on its click; the
// series are every branch's, blanks as " " and repeats kept. Its export
// reads a missing image's stamp fields again from the stored stamp text and
// tells each line as its document is done.
TEST_F(Regeneracion, EarlierWindowListsEverySerieAndExportRestoresStampFields)
{
    const Doc &f1 = doc(QStringLiteral("factura1"));
    const QString sucursal =
        db().scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {f1.serie, f1.folio}).toString();
    ui::ScopedRecordingMessages rec;
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, SERIEFACTURA, SERIERET) VALUES ('0', ?, '  ')"), {f1.serie}));
    {
        FrmRegenerador w(db(), empresa().carpetaPrograma());
        EXPECT_TRUE(w.cmdBrowser->text().isEmpty());
        EXPECT_FALSE(w.cmdBrowser->icon().isNull());
        QStringList listadas;
        for (int i = 0; i < w.cmbSerie->count(); ++i)
            listadas << w.cmbSerie->itemText(i);
        EXPECT_GE(listadas.count(f1.serie), 2) << listadas.join(u',').toStdString();
        EXPECT_TRUE(listadas.contains(QStringLiteral(" "))) << listadas.join(u',').toStdString();
        const struct {
            QString sucursal;
            QStringList avisos;
        } casos[] = {{QStringLiteral("0"), {QStringLiteral("Debe especificar una sucursal")}}, {sucursal, {}}};
        for (const auto &c : casos) {
            rec.box.clear();
            w.cmbsucursal->setCurrentText(c.sucursal);
            ASSERT_EQ(w.cmbsucursal->currentText(), c.sucursal);
            w.cmbSerie->clear();
            w.cmbsucursal_Click();
            EXPECT_EQ(rec.box.texts(), c.avisos) << c.sucursal.toStdString();
            EXPECT_EQ(w.cmbSerie->count() > 0, c.avisos.isEmpty());
        }
    }

    // The stamp fields are gone and the image is Null or empty; the stamp text stayed.
    const QVariantList antes{dato(f1, QStringLiteral("UUID")), dato(f1, QStringLiteral("SELLOSAT")),
                             dato(f1, QStringLiteral("CERTIFICADOSAT")), dato(f1, QStringLiteral("FECHATIMBRADO"))};
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = NULL, SELLOSAT = NULL, CERTIFICADOSAT = NULL, "
                                         "FECHATIMBRADO = NULL, IMGCBBPAC = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {QByteArray(""), f1.serie, f1.folio}));
    SolicitudAnterior s;
    s.sucursal = sucursal;
    s.serie = f1.serie;
    s.folioInicial = s.folioFinal = f1.folio;
    s.exportar = true;
    s.ubicacion = carpeta(QStringLiteral("anterior_timbre"));
    s.carpetaPrograma = empresa().carpetaPrograma();
    QStringList dichas;
    const QStringList lineas = CorrerAnterior(db(), s, [&](const QString &l) { dichas << l; });
    EXPECT_EQ(lineas, QStringList{QStringLiteral("Documento : %1%2 Exportado Ok ").arg(f1.serie).arg(f1.folio)});
    EXPECT_EQ(dichas, lineas);
    EXPECT_EQ((QVariantList{dato(f1, QStringLiteral("UUID")), dato(f1, QStringLiteral("SELLOSAT")),
                            dato(f1, QStringLiteral("CERTIFICADOSAT")), dato(f1, QStringLiteral("FECHATIMBRADO"))}),
              antes);
    EXPECT_FALSE(dato(f1, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty());
    conservaPdf(s.ubicacion + f1.serie + QString::number(f1.folio) + QStringLiteral(".PDF"), QStringLiteral("regen_anterior_timbre"));
    const cfdi40::prueba::ResultadoCheck sat = cfdi40::prueba::revisarConSat(
        QStringLiteral("regen_anterior_timbre_%1").arg(test::testEngineName()),
        leer(s.ubicacion + f1.serie + QString::number(f1.folio) + QStringLiteral(".xml")), dato(f1, QStringLiteral("CADENAORIG")).toString());
    EXPECT_EQ(sat.codigo, 0) << sat.salida.toStdString();
    tx.rollback();
}

// A 3.3 payment receipt kept with the invoices (complement "CRPagos")
// exports on the payment printout, with its payments.
TEST_F(Regeneracion, EarlierToolPrintsAReceiptKeptWithTheInvoicesAsOne)
{
    const Doc &f = doc(QStringLiteral("factura"));
    const Doc &p = doc(QStringLiteral("pago"));
    ASSERT_FALSE(f.serie.isEmpty());
    ASSERT_FALSE(p.serie.isEmpty());
    db::Transaction tx(db());
    ASSERT_TRUE(tx.ok());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = 'CRPagos' WHERE SERIE = ? AND FOLIO = ?"), {f.serie, f.folio}));
    SolicitudAnterior s;
    s.sucursal = db().scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {f.serie, f.folio}).toString();
    s.serie = f.serie;
    s.folioInicial = s.folioFinal = f.folio;
    s.exportar = true;
    s.ubicacion = carpeta(QStringLiteral("anterior_crpagos"));
    s.carpetaPrograma = empresa().carpetaPrograma();
    const QString docF = f.serie + QString::number(f.folio);
    // Without payments the payment printout has nothing to print.
    const QStringList sinPagos = CorrerAnterior(db(), s);
    ASSERT_EQ(sinPagos.size(), 1);
    EXPECT_TRUE(sinPagos[0].contains(QStringLiteral("no tiene pagos timbrados que imprimir"))) << sinPagos[0].toStdString();

    // The receipt's payments, kept under the invoice's serie and folio.
    QStringList columnas;
    for (const db::ColumnInfo &c : db().columns(QStringLiteral("RECEPCION_PAGOS")))
        if (c.name.compare(QLatin1String("SERIE"), Qt::CaseInsensitive) != 0 && c.name.compare(QLatin1String("FOLIO"), Qt::CaseInsensitive) != 0)
            columnas << c.name;
    const QString lista = columnas.join(QStringLiteral(", "));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO RECEPCION_PAGOS (SERIE, FOLIO, %1) SELECT ?, ?, %1 FROM RECEPCION_PAGOS "
                                         "WHERE SERIE = ? AND FOLIO = ?")
                              .arg(lista),
                          {f.serie, f.folio, p.serie, p.folio}))
        << db().lastError().toStdString();
    const QStringList conPagos = CorrerAnterior(db(), s);
    EXPECT_EQ(conPagos, QStringList{QStringLiteral("Documento : %1 Exportado Ok ").arg(docF)});
    // The page stays in the company's output folder: an invoice printed as
    // a receipt names no total of its own, so it is no printout of its CFDI
    // to keep beside the others.
    const QString pdf = s.ubicacion + docF + QStringLiteral(".PDF");
    test::SinEncimados(pdf);
    const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(texto.contains(QStringLiteral("RECEPCION DE PAGO"))) << texto.toStdString();
    tx.rollback();
}

// The earlier window through its controls: branch, serie, range, folder
// and export; the document's addenda text reaches its printout, and its
// print boxes reach the PDF: with "Incluir Addenda en PDF" the addenda's
// own block prints too, without it it does not.
TEST_F(Regeneracion, EarlierWindowPrintsWithTheBoxesTicked)
{
    QString e;
    ASSERT_TRUE(documento(QStringLiteral("conAddenda"), EmpresaReal::capturaFactura(), &e)) << e.toStdString();
    const Doc &d = doc(QStringLiteral("conAddenda"));
    const QString linea = QStringLiteral("ADDENDAPRUEBA|0000012345|USD");
    const QString segunda = QStringLiteral("SEGUNDALINEA|77");
    EXPECT_TRUE(TextoAddendaAnterior(db(), d.serie, d.folio).isEmpty());
    ASSERT_TRUE(addenda::GuardarAddenda(db(), {d.serie, d.folio, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")},
                                        QStringLiteral("PEMEX"), {linea, segunda}, &e))
        << e.toStdString();
    // The addenda text the export prints: the name once, then every row.
    EXPECT_EQ(TextoAddendaAnterior(db(), d.serie, d.folio),
              QStringLiteral("ADDENDA PEMEX\r = ") + linea + QStringLiteral("\r = ") + segunda + QStringLiteral("\r"));
    // With a promissory note its footer prints, and in it the addenda text.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '3/30 DIAS', PLAZO = '30' WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio}));
    const QString sucursal =
        db().scalar(QStringLiteral("SELECT SUCURSAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toString();
    const QString salidaPdf = QDir(QCoreApplication::applicationDirPath())
                                  .absoluteFilePath(QStringLiteral("../../test-output/pdf/regenerador_%1/").arg(test::testEngineName()));
    ui::ScopedRecordingMessages rec;

    auto exporta = [&](bool conAddenda, const QString &nombre) {
        FrmRegenerador w(db(), empresa().carpetaPrograma());
        w.cmbsucursal->setCurrentText(sucursal);
        emit w.cmbsucursal->activated(w.cmbsucursal->currentIndex());
        w.cmbSerie->setCurrentText(d.serie);
        w.TDBNFolioInicial->setValue(d.folio);
        w.TDBNFolioFinal->setValue(d.folio);
        const QString destino = carpeta(nombre);
        w.elegirCarpeta = [&] { return destino; };
        w.cmdBrowser->click();
        w.ChkExportar->click();
        if (conAddenda)
            w.chkAddendaPdf->click();
        w.chkImpuestoPartida->click();
        w.cmdRegenerar->click();
        const QString doc = d.serie + QString::number(d.folio);
        EXPECT_EQ(w.ListStatus->count(), 1);
        EXPECT_EQ(w.ListStatus->item(0)->text(), QStringLiteral("Documento : %1 Exportado Ok ").arg(doc))
            << rec.box.texts().join(u'\n').toStdString();
        const QString pdf = destino + doc + QStringLiteral(".PDF");
        QDir().mkpath(salidaPdf);
        QFile::remove(salidaPdf + nombre + QStringLiteral(".pdf"));
        EXPECT_TRUE(QFile::copy(pdf, salidaPdf + nombre + QStringLiteral(".pdf")));
        return test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    };
    // The addenda text prints either way; the box adds the addenda's own block.
    const QString bloque = QStringLiteral("ADDENDA PEMEX\n= ") + linea + QStringLiteral("\n= ") + segunda;
    const QString con = exporta(true, QStringLiteral("con_addenda"));
    EXPECT_TRUE(con.contains(bloque)) << con.toStdString();
    EXPECT_EQ(con.count(linea), 2);
    const QString sin = exporta(false, QStringLiteral("sin_addenda"));
    EXPECT_TRUE(sin.contains(bloque)) << sin.toStdString();
    EXPECT_EQ(sin.count(linea), 1);
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
}
