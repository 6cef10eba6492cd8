// The customer installations: switches from the issuer's RFC, their schema
// additions, order data staged by two users at once and copied by the
// invoice save, and the customer's reports over a month made through the
// real save paths (an invoice in USD at 20, a cancelled invoice, one issued
// the month before and cancelled in this one, a credit note, another
// customer's invoice). Both engines.

#include "EmpresaReal.h"
#include "TextoPdf.h"
#include "PagosReal.h"

#include "extclientes/ArRepDocBalsir.h"
#include "extclientes/DatosPedido.h"
#include "extclientes/Interruptores.h"
#include "extclientes/ReportesCliente.h"
#include "extclientes/frmInfoCorvalo.h"
#include "extclientes/frmReportesBalsir.h"
#include "pagos/GuardadoPago.h"
#include "platform/db/Db.h"
#include "platform/excel/Workbook.h"
#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/Render.h"
#include "platform/ui/MessageBox.h"
#include "printing/VistaPrevia.h"
#include "reportes/Disenos.h"
#include "shell/core/HoraMexico.h"
#include "shell/core/Sistema.h"
#include "shell/main/FrmAbout.h"
#include "shell/main/SchemaChain.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the global
// namespace, where QString lives. With it, a failed comparison shows the text in quotes instead of
// a dump of its characters.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace nuv;
using namespace nuv::extclientes;
using test::EmpresaReal;
using text::Decimal;

namespace {

// Expected amounts are built from text and not from a double, so a value such as 273.9752 is exact
// and can be compared for equality.
Decimal d(const char *s) { return Decimal::fromString(QString::fromLatin1(s)); }

// A rendering failure is recorded with EXPECT because ASSERT needs a void function; the caller
// still gets whatever text came out. Callers run this before they read a report's sums.
QString pdfTexto(report::Report &r)
{
    QString e;
    const QString texto = test::TextoPdf(r, &e);
    EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    return texto;
}

TEST(Interruptores, ElRfcDelEmisorEnciendeSoloSuCliente)
{
    struct Caso {
        const char *rfc;
        bool corvalo, balsir, quvr;
    };
    const Caso casos[] = {
        {"CRV870512HT4", true, false, false},
        {"crv870512ht4", true, false, false},   // typed in lower case
        {"  CRV870512HT4 ", true, false, false}, // blanks around it
        {"CRV870512HT", false, false, false},
        {"BLR920817MQ5", false, true, false},
        {" blr920817mq5", false, true, false},
        {"QUVR781015KJ2", false, false, true},
        {"QUVR781115KJ2", false, false, false}, // the flag's name is not its RFC
        {"", false, false, false},
    };
    // The three checks read RFCEmisor from the shared Sistema object and all run for each case, so
    // a row also proves that a flag set by the one before is switched off again: the fourth RFC,
    // one character short, must clear what the third had set.
    shell::Sistema &s = shell::sistema();
    for (const Caso &c : casos) {
        s.RFCEmisor = QString::fromLatin1(c.rfc);
        VerificaClienteCorvalo();
        VerificaClienteBALSIR();
        VerificaClienteQUVR781115KJ2();
        EXPECT_EQ(s.EsClienteCorvalo, c.corvalo) << c.rfc;
        EXPECT_EQ(s.EsClienteBALSIR, c.balsir) << c.rfc;
        EXPECT_EQ(EsClienteQUVR781115KJ2(), c.quvr) << c.rfc;
    }
    // Sistema outlives the test, so the RFC is cleared and the flags are worked out again; one
    // left on would reach the tests that follow.
    s.RFCEmisor.clear();
    VerificaClienteCorvalo();
    VerificaClienteBALSIR();
}

// The tests share one database and one seeded company, made once for the suite, and what a test
// stores stays for the next. They keep apart by month: the main reports read March, the repeated
// rows are in April and the order data in June. Another document dated March would change counts
// and totals in several tests.
class ExtClientes : public ::testing::Test {
protected:
    // Nothing is asserted here: a missing prerequisite goes into s_skip and a failed setup into
    // s_error, and SetUp turns them into a skip or a failure of each test.
    static void SetUpTestSuite()
    {
        if (test::satDir().isEmpty()) {
            s_skip = QStringLiteral("../shared/sat is not present: the catalogues need it");
            return;
        }
        s_base = test::TestDatabase::create(&s_skip);
        if (!s_base)
            return;
        s_emp = std::make_unique<EmpresaReal>();
        QString e;
        // The seeding runs once the company exists, since || stops at the first failure. It can
        // return false without a message, hence the fallback text: an empty s_error would look
        // like success.
        if (!s_emp->crear(s_base->db(), s_base->settings(), &e) || !siembra(&e))
            s_error = e.isEmpty() ? QStringLiteral("seeding failed") : e;
    }
    static void TearDownTestSuite()
    {
        // The RFC and the flags are process-wide, so they are put back for other suites. The
        // company goes before the database because it works on the connection of s_base.
        shell::sistema().RFCEmisor.clear();
        shell::sistema().EsClienteCorvalo = shell::sistema().EsClienteBALSIR = false;
        s_emp.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    // At 18:00 UTC it is around midday in central Mexico, so the UTC date and the local date agree
    // and no document slips into a neighbouring day or month.
    static QDateTime dia(int mes, int d, int hora = 18) { return QDateTime(QDate(2025, mes, d), QTime(hora, 0), Qt::UTC); }

    static EmpresaReal::Guardado factura(QString *e, const QString &moneda, const QString &tc, const QString &precio,
                                         QDateTime cuando, const QString &rfc = EmpresaReal::kRfcCliente)
    {
        // The invoice has a single line with one unit of SERV-1, so the price is its subtotal.
        // Having a folio is not enough: generation must also succeed, and otherwise an empty
        // Guardado goes back, which callers detect by its folio.
        EmpresaReal::Captura c;
        c.moneda = moneda;
        c.tipoCambio = tc;
        c.rfcCliente = rfc;
        // A foreign customer is under regime 616, which takes only "Sin efectos fiscales".
        if (rfc == kRfcOtro)
            c.usoCFDI = QStringLiteral("S01");
        c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), precio}};
        c.ahoraUtc = cuando;
        const auto g = s_emp->captura(c, e);
        if (g.folio && !s_emp->genera(g).ok) {
            *e = QStringLiteral("generation failed");
            return {};
        }
        return g;
    }

    // The audit date a later change (a cancellation) leaves on the row.
    static bool cambio(const QString &tabla, const EmpresaReal::Guardado &g, const QDateTime &cuando, bool cancela)
    {
        // The table name is put in by arg because a placeholder can stand for a value but not for
        // an identifier. Rows are matched by serie and folio without the branch, and the UTC
        // moment is stored as local time.
        return s_emp->db().exec(QStringLiteral("UPDATE %1 SET CUANDO=?, CANCELADA=? WHERE SERIE=? AND FOLIO=?").arg(tabla),
                                {cuando.toLocalTime(), cancela ? 1 : 0, g.serie, g.folio});
    }

    static bool siembra(QString *e)
    {
        db::Db &db = s_emp->db();
        // The invoices are saved in the order in which the reports later list them, by folio. At
        // 16 % IVA the first comes to 1160 pesos and the second to 116 dollars, or 2320 pesos at
        // 20.
        s_f1 = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), QStringLiteral("1000"), dia(3, 3));
        s_f2 = factura(e, QStringLiteral("USD"), QStringLiteral("20"), QStringLiteral("100"), dia(3, 4));
        s_f3 = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), QStringLiteral("1000"), dia(3, 5));
        s_f4 = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), QStringLiteral("500"), dia(2, 20));
        if (!s_emp->agregaCliente(QStringLiteral("OTRO CLIENTE"), kRfcOtro, QStringLiteral("64000"), QStringLiteral("601"), e))
            return false;
        s_f5 = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), QStringLiteral("300"), dia(3, 8), kRfcOtro);
        EmpresaReal::Captura nc = EmpresaReal::capturaNotaCredito();
        nc.ahoraUtc = dia(3, 7);
        s_nc = s_emp->captura(nc, e);
        // factura has already generated the five invoices, but the note has so far only been
        // through captura, so it is generated here, once the folios are known to be non-zero.
        if (!s_f1.folio || !s_f2.folio || !s_f3.folio || !s_f4.folio || !s_f5.folio || !s_nc.folio ||
            !s_emp->genera(s_nc).ok)
            return false;
        // Each row last changed the day it was issued, but the cancelled ones.
        return cambio(QStringLiteral("FACTURAS"), s_f1, dia(3, 3), false) &&
               cambio(QStringLiteral("FACTURAS"), s_f2, dia(3, 4), false) &&
               cambio(QStringLiteral("FACTURAS"), s_f3, dia(3, 20), true) &&
               cambio(QStringLiteral("FACTURAS"), s_f4, dia(3, 10), true) &&
               cambio(QStringLiteral("FACTURAS"), s_f5, dia(3, 8), false) &&
               cambio(QStringLiteral("NOTASCRED"), s_nc, dia(3, 7), false) &&
               // IVA withheld at 6 %, stored under its SAT key.
               db.exec(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, RETENCIONOTRASLADO, BASE, "
                                      "IMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE) VALUES (?, ?, 1, 2, 'Retencion', 1000, "
                                      "'002', 'Tasa', 0.06, 60)"),
                       {s_f1.serie, s_f1.folio});
    }

    db::Db &db() { return s_emp->db(); }
    static qint64 cuenta(db::Db &db, const QString &sql, const QVariantList &p = {})
    {
        return db.scalar(sql, p).toLongLong();
    }

    static inline const QString kRfcOtro = QStringLiteral("XEXX010101000");
    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaReal> s_emp;
    static inline QString s_skip, s_error;
    // s_f1 is in pesos and carries the extra 60 withheld; s_f2 is in dollars; s_f3 was issued and
    // cancelled in March; s_f4 was issued in February and cancelled in March; s_f5 belongs to the
    // other customer; s_nc is the credit note. The March figures expected in the report tests are
    // traced from these six.
    static inline EmpresaReal::Guardado s_f1, s_f2, s_f3, s_f4, s_f5, s_nc;
};

// --------------------------------------------------------------- schema

TEST_F(ExtClientes, PasosDeEsquemaCompletanLoQueFaltaYLuegoSoloPreguntan)
{
    shell::SchemaChain chain;
    registerExtClientesSchemaSteps(chain);
    shell::Sistema &s = shell::sistema();
    // Each call uses a fresh SchemaContext, so the number returned counts the statements of that
    // run alone, and 0 means that the chain found nothing to change. RFCEmisor has to be set
    // first, as the steps choose their work by it.
    const auto corre = [&](const QString &rfc) {
        s.RFCEmisor = rfc;
        shell::SchemaContext ctx(db());
        chain.run(ctx);
        return ctx.statements();
    };

    // Another issuer: nothing is added.
    EXPECT_EQ(corre(EmpresaReal::kRfcEmisor), 0);
    EXPECT_FALSE(db().tableExists(kTablaInfoPedido));
    EXPECT_FALSE(db().columnInfo(QStringLiteral("FACTURAS"), kColumnaProyecto));

    // One note table already has the column; the others still get it.
    ASSERT_TRUE(db().addColumn(QStringLiteral("NOTASCRED"), QStringLiteral("NUMPROYECTO VARCHAR(100)")));
    EXPECT_GT(corre(kRfcBalsir), 0);
    EXPECT_TRUE(s.EsClienteBALSIR);
    for (const char *t : {"FACTURAS", "NOTASCRED", "NOTASCARGO", "NOTASDESC"})
        EXPECT_TRUE(db().columnInfo(QLatin1String(t), kColumnaProyecto)) << t;
    // Invoices stored before the column read the empty text.
    EXPECT_EQ(cuenta(db(), QStringLiteral("SELECT COUNT(*) FROM FACTURAS WHERE NUMPROYECTO=''")),
              cuenta(db(), QStringLiteral("SELECT COUNT(*) FROM FACTURAS")));
    EXPECT_EQ(corre(kRfcBalsir), 0);

    // Moving from one customer to the other in the same process must also switch the first flag
    // off, so the old one is checked along with the new.
    EXPECT_GT(corre(kRfcCorvalo), 0);
    EXPECT_TRUE(s.EsClienteCorvalo);
    EXPECT_FALSE(s.EsClienteBALSIR);
    EXPECT_TRUE(db().tableExists(kTablaInfoPedido));
    EXPECT_TRUE(db().columnInfo(kTablaInfoPedidoTemp, QStringLiteral("QUIEN")));
    // Only the staging table missing: it alone is made again.
    ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE TEMP_INFO_CORVALO")));
    // Exactly one statement: the order table that still exists is not made again, nor is anything
    // altered.
    EXPECT_EQ(corre(kRfcCorvalo), 1);
    EXPECT_TRUE(db().tableExists(kTablaInfoPedidoTemp));
    EXPECT_EQ(corre(kRfcCorvalo), 0);
}

// ------------------------------------------------------------ order data

TEST_F(ExtClientes, DatosDePedidoDeDosUsuariosYUnaSolaCopiaAlGenerar)
{
    shell::sistema().RFCEmisor = kRfcCorvalo;
    shell::SchemaContext ctx(db());
    // Called directly, so that the test does not depend on the schema test having run before it;
    // where the tables are already there, nothing is added.
    CrearTablasInfoCorvalo(ctx);
    ASSERT_TRUE(db().tableExists(kTablaInfoPedidoTemp));

    // A second login on its own connection stages at the same time.
    std::unique_ptr<db::Db> otra = s_base->openAnother();
    // The second connection is pointed at the company's database before use, as both logins have
    // to see the same tables.
    ASSERT_TRUE(otra && otra->use(db().currentDatabase()));
    const QString otroUsuario = QStringLiteral("CAJERO");
    // A key of 0 means not stored yet. GuardarPedido takes it by reference, stores a new row and
    // writes its key back; given a key already set, it rewrites that row.
    qint64 llaveAdmin = 0, llaveOtro = 0;
    // The apostrophe in the name would end an SQL literal early if the text were pasted unescaped
    // into the statement.
    DatosPedido mio{QStringLiteral("O'NEIL SA"), QStringLiteral("COMPRAS"), QStringLiteral("OC-1"), QStringLiteral("30 DIAS"),
                    QDate(2025, 4, 30)};
    DatosPedido suyo{QStringLiteral("OTRA"), QString(), QStringLiteral("OC-9"), QString(), QDate(2025, 5, 1)};
    QString e;
    ASSERT_TRUE(GuardarPedido(db(), EmpresaReal::kUsuario, llaveAdmin, mio, &e)) << e.toStdString();
    ASSERT_TRUE(GuardarPedido(*otra, otroUsuario, llaveOtro, suyo, &e)) << e.toStdString();
    EXPECT_NE(llaveAdmin, 0);
    EXPECT_NE(llaveOtro, 0);
    // Editing again rewrites the same row; a text longer than its column is cut.
    mio.condiciones = QString(60, u'X');
    const qint64 antes = llaveAdmin;
    ASSERT_TRUE(GuardarPedido(db(), EmpresaReal::kUsuario, llaveAdmin, mio, &e)) << e.toStdString();
    EXPECT_EQ(llaveAdmin, antes);
    // Three saves by two logins leave two rows, since the third rewrote the first.
    EXPECT_EQ(cuenta(db(), QStringLiteral("SELECT COUNT(*) FROM TEMP_INFO_CORVALO")), 2);
    const auto leido = LeerPedido(*otra, otroUsuario, llaveOtro);
    ASSERT_TRUE(leido);
    EXPECT_EQ(leido->ordenDeCompra, "OC-9");
    EXPECT_EQ(LeerPedido(db(), EmpresaReal::kUsuario, llaveAdmin)->condiciones, QString(50, u'X'));
    // One user's key never reads the other's row.
    if (llaveAdmin == llaveOtro)
        EXPECT_EQ(LeerPedido(db(), EmpresaReal::kUsuario, llaveOtro)->cliente, mio.cliente);

    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.clienteCorvalo = true;
    c.folioTempInfoCorvalo = llaveAdmin;
    c.ahoraUtc = dia(6, 2);

    // A preview saves, then everything is rolled back.
    c.ensayar = false;
    c.modoOperacion = 2;
    // The callback saves for real and sees the copied row inside the transaction, then returns a
    // null document with an error, so the preview ends as failed. The count of 1 in here and 0
    // afterwards shows that the copy was made and then undone.
    const printing::ResultadoVistaPrevia vp = printing::VistaPrevia(db(), [&](QString *error) {
        const auto g = s_emp->captura(c, error);
        if (g.folio != 0)
            EXPECT_EQ(cuenta(db(), QStringLiteral("SELECT COUNT(*) FROM INFO_CORVALO")), 1);
        *error = QStringLiteral("only the save");
        return std::shared_ptr<printing::ReporteDocumento>();
    });
    EXPECT_FALSE(vp.ok);
    EXPECT_EQ(cuenta(db(), QStringLiteral("SELECT COUNT(*) FROM INFO_CORVALO")), 0);
    // The rollback also leaves both staged rows as they were, with folio 0, so the real save below
    // can use the same key again.
    EXPECT_EQ(cuenta(db(), QStringLiteral("SELECT COUNT(*) FROM TEMP_INFO_CORVALO WHERE SERIE='' AND FOLIO=0")), 2);

    c.ensayar = true;
    c.modoOperacion = 1;
    const auto g = s_emp->captura(c, &e);
    ASSERT_NE(g.folio, 0) << e.toStdString();
    db::Query q = db().query(QStringLiteral("SELECT SERIE, FOLIO, CLIENTE, ORDENDECOMPRA, VENCIMIENTO FROM INFO_CORVALO"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("SERIE")), g.serie);
    EXPECT_EQ(q.value(QStringLiteral("FOLIO")).toLongLong(), g.folio);
    EXPECT_EQ(q.text(QStringLiteral("CLIENTE")), "O'NEIL SA");
    EXPECT_EQ(q.dateTime(QStringLiteral("VENCIMIENTO")).date(), QDate(2025, 4, 30));
    // A second row would mean that the other login's staged data had been copied too.
    EXPECT_FALSE(q.next());
    // The generation took its row; the other login's row is untouched.
    EXPECT_FALSE(LeerPedido(db(), EmpresaReal::kUsuario, llaveAdmin));
    EXPECT_EQ(LeerPedido(*otra, otroUsuario, llaveOtro)->cliente, "OTRA");
    // The documents of this test stay out of the month the reports read.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CUANDO=FECHA WHERE SERIE=? AND FOLIO=?"), {g.serie, g.folio}));

    // A payment receipt's order data go under the receipt's serie and folio.
    test::PagosReal pagos(*s_emp);
    ASSERT_TRUE(pagos.preparar(&e)) << e.toStdString();
    test::PagosReal::Pago pago;
    pago.doctos = {{s_f1, d("100"), std::nullopt}};
    auto recibo = pagos.capturar({pago}, &e);
    ASSERT_TRUE(recibo) << e.toStdString();
    // The first key went with the staging row that the invoice took, so the receipt starts again
    // from 0 and gets a row of its own.
    qint64 llaveRecibo = 0;
    ASSERT_TRUE(GuardarPedido(db(), EmpresaReal::kUsuario, llaveRecibo, mio, &e)) << e.toStdString();
    recibo->folioTempInfoCorvalo = llaveRecibo;
    const pagos::EntornoPago entorno{EmpresaReal::kUsuario, EmpresaReal::kEquipo, dia(6, 3), true};
    const auto guardado = pagos::GuardarPago(db(), *recibo, entorno);
    ASSERT_GT(guardado.folio, 0) << guardado.mensaje.toStdString() << guardado.errorBase.toStdString();
    EXPECT_EQ(cuenta(db(), QStringLiteral("SELECT COUNT(*) FROM INFO_CORVALO WHERE SERIE=? AND FOLIO=?"),
                     {recibo->serie.trimmed(), guardado.folio}),
              1);
    EXPECT_FALSE(LeerPedido(db(), EmpresaReal::kUsuario, llaveRecibo));
}

TEST_F(ExtClientes, VentanaDeDatosPreguntaPorCamposVaciosYEditaLaMismaFila)
{
    shell::SchemaContext ctx(db());
    CrearTablasInfoCorvalo(ctx);
    // Message boxes are recorded instead of shown, and questions are answered from the answers
    // list in order, so the test does not wait for a user.
    ui::ScopedRecordingMessages mensajes;
    const QString usuario = QStringLiteral("VENTAS");
    // The key is declared outside both windows because each gets a pointer to it: the first writes
    // the number of the row it stored, and the second uses it to find that row.
    qint64 llave = 0;
    {
        frmInfoCorvalo w(db(), usuario, &llave, QStringLiteral("CLIENTE DEL COMBO"));
        EXPECT_EQ(w.txtCliente->text(), "CLIENTE DEL COMBO");
        w.txtOrdenDeCompra->setText(QStringLiteral("OC-5"));
        // "No" to the empty Solicitado Por keeps the window open, nothing stored.
        mensajes.box.answers = {false};
        // One question is recorded although Condiciones is empty as well: the first No ends the
        // click before the next field is asked about and before anything is saved.
        EXPECT_FALSE(w.Command1_Click());
        EXPECT_EQ(mensajes.box.texts(), QStringList{PreguntaCampoVacio(QStringLiteral("Solicitado Por"))});
        EXPECT_EQ(mensajes.box.entries.last().title, kTituloFaltanCampos);
        EXPECT_EQ(mensajes.box.entries.last().icon, ui::RecordingMessageBox::Icon::None);
        EXPECT_EQ(llave, 0);
        // "Yes" to both empty boxes stores the row.
        mensajes.box.clear();
        // The customer and the order number are filled in while Solicitado Por and Condiciones are
        // not, so two answers are needed. In the second window Condiciones gets a value and one
        // answer is enough.
        mensajes.box.answers = {true, true};
        EXPECT_TRUE(w.Command1_Click());
        EXPECT_EQ(mensajes.box.texts().last(), kMsgDatosAgregados);
        EXPECT_NE(llave, 0);
    }
    // Opening again shows the stored customer, and "Agregar" edits that row.
    frmInfoCorvalo w(db(), usuario, &llave, QStringLiteral("OTRO TEXTO"));
    // With a key set, the stored row wins over the text handed to the constructor.
    EXPECT_EQ(w.txtCliente->text(), "CLIENTE DEL COMBO");
    EXPECT_EQ(w.txtOrdenDeCompra->text(), "OC-5");
    w.txtCondiciones->setText(QStringLiteral("CONTADO"));
    mensajes.box.answers = {true};
    const qint64 antes = llave;
    EXPECT_TRUE(w.Command1_Click());
    EXPECT_EQ(llave, antes);
    EXPECT_EQ(cuenta(db(), QStringLiteral("SELECT COUNT(*) FROM TEMP_INFO_CORVALO WHERE QUIEN=?"), {usuario}), 1);
    // Removing the row also leaves the shared staging table as it was: the test with two logins
    // counts its rows without a filter and expects exactly 2.
    EXPECT_TRUE(BorrarPedido(db(), usuario, llave));
}

// --------------------------------------------------------------- reports

TEST_F(ExtClientes, DocumentosEmitidosDelMesEnPesosYTotalesSinCancelados)
{
    const Lista l = DocumentosEmitidos(db(), QStringLiteral("FACTURAS"), 3, 2025);
    ASSERT_TRUE(l.error.isEmpty()) << l.error.toStdString();
    ASSERT_TRUE(l.filas);
    QStringList filas;
    for (int i = 0; i < l.filas->rowCount(); ++i) {
        const auto v = [&](const char *c) { return l.filas->value(i, QLatin1String(c)); };
        // A row is flattened into one string, so that a failure shows the whole line: folio,
        // status, subtotal, IVA, withheld IVA, total and kind.
        filas << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(v("FOLIO").toString(), v("STATUS").toString(), Decimal::fromVariant(v("SUBTOTAL")).toString(2),
                          Decimal::fromVariant(v("IVA")).toString(2), Decimal::fromVariant(v("IVA_RET")).toString(2),
                          Decimal::fromVariant(v("TOTAL")).toString(2), v("TIPO").toString());
    }
    const auto f = [](const EmpresaReal::Guardado &g) { return QString::number(g.folio); };
    // Dollars are turned into pesos: 100 × 20 = 2000, plus 320 of IVA, makes 2320. The February
    // invoice is absent although it was cancelled in March, while the one issued and cancelled in
    // March is listed with status C. The 60 withheld were added to IMPUESTOS alone, so the first
    // total is still 1160.
    EXPECT_EQ(filas, (QStringList{f(s_f1) + " A 1000.00 160.00 60.00 1160.00 I", f(s_f2) + " A 2000.00 320.00 0.00 2320.00 I",
                                  f(s_f3) + " C 1000.00 160.00 0.00 1160.00 I", f(s_f5) + " A 300.00 48.00 0.00 348.00 I"}));

    ArRepDocBalsir lista(l.filas);
    const QString texto = pdfTexto(lista);
    // The cancelled row is listed but not added: 1000 + 2000 + 300 = 3300, IVA 160 + 320 + 48 =
    // 528 and totals 1160 + 2320 + 348 = 3828.
    EXPECT_EQ(lista.SumaSubtotal, d("3300"));
    EXPECT_EQ(lista.SumaIVA, d("528"));
    EXPECT_EQ(lista.SumaIVARet, d("60"));
    EXPECT_EQ(lista.SumaTotal, d("3828"));
    for (const char *t : {"Reporte de Documentos Emitidos", "RET_6", "IVA_16", "$3,300.00", "$528.00", "$60.00", "$3,828.00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // There is one background per row. The fourth comes after the cancelled row and is back to the
    // normal colour, so the colour has to be set for each row and not just when one is cancelled.
    const auto fondos = lista.pages->findAll(QStringLiteral("fondo"));
    ASSERT_EQ(fondos.size(), 4u);
    EXPECT_EQ(fondos[2]->backColor, reportes::kColorCancelado);
    EXPECT_EQ(fondos[3]->backColor, reportes::kColorNormal);

    // Credit notes are of kind E; no month chosen stops with its message.
    const Lista notas = DocumentosEmitidos(db(), QStringLiteral("NOTASCRED"), 3, 2025);
    ASSERT_EQ(notas.filas->rowCount(), 1);
    EXPECT_EQ(notas.filas->value(0, QStringLiteral("TIPO")).toString(), "E");
    EXPECT_EQ(DocumentosEmitidos(db(), QStringLiteral("FACTURAS"), 0, 2025).mensaje, reportes::kMsgSinPeriodo);
}

TEST_F(ExtClientes, ReporteMensualDeFacturasEnExcelLeidoDeVuelta)
{
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET NUMPROYECTO=? WHERE SERIE=? AND FOLIO=?"),
                          {QStringLiteral("P-77"), s_f2.serie, s_f2.folio}) ||
                !db().columnInfo(QStringLiteral("FACTURAS"), kColumnaProyecto));
    QString e;
    int documentos = 0;
    const auto renglones = RenglonesReporteFacturas(db(), 2025, 3, &e, &documentos);
    ASSERT_TRUE(renglones) << e.toStdString();
    // This counts documents, not lines: the six of them give seven lines further down, as the
    // invoice cancelled in its own month is written twice.
    EXPECT_EQ(documentos, 6);
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("ReporteMarzo2025.xlsx"));
    ASSERT_TRUE(EscribirReporteFacturas(db(), ruta, *renglones, &e)) << e.toStdString();

    auto libro = excel::Workbook::open(ruta, &e);
    ASSERT_TRUE(libro) << e.toStdString();
    const auto hoja = libro->readSheet(libro->sheetNames().value(0), &e);
    ASSERT_TRUE(hoja) << e.toStdString();
    // Rows are looked up by their number in the sheet, since the reader leaves blank rows out and
    // an index would not match the layout: signature in 1, title in 3, headings in 7, data from 8.
    // The map points into hoja, which must stay alive while it is used.
    QMap<int, const excel::Row *> porNumero;
    for (const excel::Row &r : hoja->rows())
        porNumero.insert(r.number, &r);
    // The reader takes the first row as the sheet's header.
    EXPECT_EQ(hoja->headerRowNumber(), 1);
    EXPECT_EQ(hoja->headers().value(0), kFirmaReporte);
    ASSERT_TRUE(porNumero.contains(3) && porNumero.contains(7));
    EXPECT_EQ(porNumero[3]->cells.at(0).text(), kTituloReporteFacturas);
    QStringList encabezados;
    for (const excel::Cell &c : porNumero[7]->cells)
        encabezados << c.text();
    EXPECT_EQ(encabezados, ColumnasReporteFacturas());
    // A row or column beyond the data gives an empty Cell instead of an access out of range. Rows
    // count from 1, as in the sheet, and columns from 0.
    const auto cel = [&](int fila, int col) -> excel::Cell {
        const excel::Row *r = porNumero.value(fila);
        return r && col < int(r->cells.size()) ? r->cells[size_t(col)] : excel::Cell();
    };
    // Folio order, invoices before the note of the same folio; the invoice
    // cancelled in the month twice (issue, then cancellation), the one
    // issued in February once (its cancellation).
    QStringList eventos;
    // A line is reduced to serie, folio, a 1 for an issue or a 0 for a cancellation, and its date.
    // The loop stops at the first number without a row, so a gap between the lines would cut the
    // list short and fail the comparison.
    for (int fila = 8; porNumero.contains(fila); ++fila)
        eventos << QStringLiteral("%1%2 %3 %4")
                       .arg(cel(fila, 3).toText(), cel(fila, 4).toText(), cel(fila, 6).toText(),
                            cel(fila, 2).date().toString(QStringLiteral("MM-dd")));
    const auto k = [](const EmpresaReal::Guardado &g, const char *resto) {
        return g.serie + QString::number(g.folio) + QLatin1Char(' ') + QLatin1String(resto);
    };
    QStringList esperados{k(s_f1, "1 03-03"), k(s_f2, "1 03-04"), k(s_f3, "1 03-05"), k(s_f3, "0 03-20"),
                          k(s_f4, "0 03-10"), k(s_f5, "1 03-08")};
    // The note's place depends on its folio. If it equals that of the first invoice, the note
    // follows it at index 1; if it is one higher, the note follows the second invoice at index 2.
    esperados.insert(s_nc.folio <= s_f1.folio ? 1 : 2, k(s_nc, "1 03-07"));
    EXPECT_EQ(eventos, esperados);

    // The dollar invoice: USD amount as stored, pesos at its own rate.
    int usd = 8;
    // The folio alone finds the row, because an invoice comes before a note of the same folio.
    // Without a match the loop would end at the first missing row, and the checks below would fail
    // on empty cells.
    while (porNumero.contains(usd) && cel(usd, 4).number() != double(s_f2.folio))
        ++usd;
    EXPECT_EQ(cel(usd, 7).text(), "P-77");
    // Column 8 holds 100 dollars plus 16 of IVA and column 9 the rate, followed by the peso
    // figures 2000, 320 and 2320. With nothing withheld column 12 is empty and not 0, while the
    // first invoice has its 60 there.
    EXPECT_DOUBLE_EQ(cel(usd, 8).number(), 116);
    EXPECT_DOUBLE_EQ(cel(usd, 9).number(), 20);
    EXPECT_DOUBLE_EQ(cel(usd, 10).number(), 2000);
    EXPECT_DOUBLE_EQ(cel(usd, 11).number(), 320);
    EXPECT_TRUE(cel(usd, 12).isNull());
    EXPECT_DOUBLE_EQ(cel(usd, 13).number(), 2320);
    EXPECT_FALSE(cel(usd, 14).text().isEmpty());
    EXPECT_EQ(cel(8, 7).text(), "-");
    EXPECT_DOUBLE_EQ(cel(8, 12).number(), 60);

    // A serie with no line table: the concept cannot be read, no workbook.
    auto ajenos = *renglones;
    // The changed line is the last one of a copy, so the lines before it are all valid and the
    // failure comes late; even then no file may be left behind.
    ajenos.last().serie = QStringLiteral("ZZZ");
    const QString otra = dir.filePath(QStringLiteral("Ajeno.xlsx"));
    e.clear();
    EXPECT_FALSE(EscribirReporteFacturas(db(), otra, ajenos, &e));
    EXPECT_FALSE(e.isEmpty());
    EXPECT_FALSE(QFile::exists(otra));

    // The fonts and alignment the report asks for.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // Fonts and alignment are looked for in the raw XML of the style part. unzip -p sends that one
    // entry to standard output; where the tool is not installed, the check is left out.
    if (!unzip.isEmpty()) {
        QProcess p;
        p.start(unzip, {QStringLiteral("-p"), ruta, QStringLiteral("xl/styles.xml")});
        p.waitForFinished(10000);
        const QString estilos = QString::fromUtf8(p.readAllStandardOutput());
        for (const char *t : {"<b/>", "<sz val=\"9\"/>", "<sz val=\"8\"/>", "FFFF0000", "centerContinuous"})
            EXPECT_TRUE(estilos.contains(QLatin1String(t))) << t;
    }
}

// Pesos are "Peso Mexicano", "MXN" or no currency at all; an empty text is
// foreign. IVA counts by its rate, transferred or withheld.
TEST_F(ExtClientes, ReporteMensualMonedaYTasas)
{
    db::Query h = db().query(QStringLiteral("SELECT MONEDA, TIPOCAMBIO, SUBTOTAL, TOTAL FROM FACTURAS WHERE SERIE=? AND FOLIO=?"),
                             {s_f1.serie, s_f1.folio});
    ASSERT_TRUE(h.next());
    // Other tests read this invoice too, so its currency and rate are copied out before they are
    // changed.
    const QVariant moneda = h.value(QStringLiteral("MONEDA")), tc = h.value(QStringLiteral("TIPOCAMBIO"));
    const Decimal subtotal = Decimal::fromVariant(h.value(QStringLiteral("SUBTOTAL")));
    const Decimal total = Decimal::fromVariant(h.value(QStringLiteral("TOTAL")));
    // Assigning an empty query lets go of the open SELECT before the same row is updated.
    h = db::Query();
    // A shared_ptr built with its own deleter calls it even for a null pointer, so this puts the
    // row back and deletes PARTIDA 3 when the scope ends, also when an ASSERT returns early. It
    // captures copies of the old values.
    const std::shared_ptr<void> restaura(nullptr, [this, moneda, tc](void *) {
        db().exec(QStringLiteral("UPDATE FACTURAS SET MONEDA=?, TIPOCAMBIO=? WHERE SERIE=? AND FOLIO=?"),
                  {moneda, tc, s_f1.serie, s_f1.folio});
        db().exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE=? AND FOLIO=? AND PARTIDA=3"), {s_f1.serie, s_f1.folio});
    });
    // A transferred row at 6 % joins the withheld one.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, RETENCIONOTRASLADO, BASE, "
                                         "IMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE) VALUES (?, ?, 1, 3, 'Traslado', 100, "
                                         "'IVA', 'Tasa', 0.06, 6)"),
                          {s_f1.serie, s_f1.folio}));
    const struct {
        QVariant moneda;
        bool extranjera;
    } casos[] = {{QVariant(QMetaType(QMetaType::QString)), false}, {QStringLiteral("Peso Mexicano"), false},
                 {QStringLiteral("MXN"), false}, {QString(QLatin1String("")), true}, {QStringLiteral("USD"), true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.moneda.isNull() ? std::string("null") : c.moneda.toString().toStdString());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET MONEDA=?, TIPOCAMBIO=2 WHERE SERIE=? AND FOLIO=?"),
                              {c.moneda, s_f1.serie, s_f1.folio}));
        QString e;
        const auto renglones = RenglonesReporteFacturas(db(), 2025, 3, &e);
        ASSERT_TRUE(renglones) << e.toStdString();
        const RenglonReporte *r = nullptr;
        for (const RenglonReporte &x : *renglones)
            if (x.celdas.value(3).toString() == s_f1.serie && x.celdas.value(4).toLongLong() == s_f1.folio)
                r = &x;
        ASSERT_TRUE(r);
        const Decimal dos = Decimal::fromString(QStringLiteral("2"));
        // At a rate of 2, the total of 1160 stays as it is in column 8 for a foreign currency and
        // is doubled to 2320 for pesos, while the subtotal of 1000 in column 10 is doubled for a
        // foreign currency and kept for pesos. Column 12 adds both rows at 6 %, 60 + 6 = 66, or
        // 132 when converted.
        EXPECT_EQ(Decimal::fromVariant(r->celdas.value(8)), c.extranjera ? total : total * dos);
        EXPECT_EQ(Decimal::fromVariant(r->celdas.value(10)), c.extranjera ? subtotal * dos : subtotal);
        EXPECT_EQ(Decimal::fromVariant(r->celdas.value(12)), c.extranjera ? d("132") : d("66"));
    }
}

// April: two dollar invoices whose peso amounts have a third decimal, one
// of them stored twice (two branches) and its customer's name with a
// leading blank.
TEST_F(ExtClientes, ListasSinRedondeoPorRenglonYRenglonesRepetidosUnaVez)
{
    QString e;
    // At 17.12345 the 100 dollars are 1712.345 pesos and their 16 of IVA are 273.9752, amounts
    // that rounding to cents would change.
    const auto g1 = factura(&e, QStringLiteral("USD"), QStringLiteral("17.12345"), QStringLiteral("100"), dia(4, 2));
    const auto g2 = factura(&e, QStringLiteral("USD"), QStringLiteral("17.12345"), QStringLiteral("100"), dia(4, 3));
    ASSERT_TRUE(g1.folio && g2.folio) << e.toStdString();
    ASSERT_TRUE(cambio(QStringLiteral("FACTURAS"), g1, dia(4, 2), false) && cambio(QStringLiteral("FACTURAS"), g2, dia(4, 3), false));
    // The same serie and folio under a second branch (headers are keyed by
    // branch): one stamp row joins both.
    ASSERT_TRUE(db().exec(QStringLiteral("CREATE TEMP TABLE COPIA AS SELECT * FROM FACTURAS WHERE 1=0")) &&
                db().exec(QStringLiteral("INSERT INTO COPIA SELECT * FROM FACTURAS WHERE SERIE=? AND FOLIO=?"), {g1.serie, g1.folio}) &&
                db().exec(QStringLiteral("UPDATE COPIA SET SUCURSAL='OTRA'")) &&
                db().exec(QStringLiteral("INSERT INTO FACTURAS SELECT * FROM COPIA")) && db().exec(QStringLiteral("DROP TABLE COPIA")))
        << db().lastError().toStdString();
    // Serie and folio match both copies of the invoice, so the two rows get the same name and
    // still differ by branch.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET NOMBRE=? WHERE SERIE=? AND FOLIO=?"),
                          {QStringLiteral(" CLIENTE CON BLANCO"), g1.serie, g1.folio}));

    // Each line at its exact peso amount, the footer the sum of them: 2 ×
    // 1712.345, not 2 × 1712.35. The doubled header lists the invoice
    // twice (a plain join), each time with its own IVA once.
    const Lista l = DocumentosEmitidos(db(), QStringLiteral("FACTURAS"), 4, 2025);
    ASSERT_TRUE(l.filas) << l.error.toStdString();
    ASSERT_EQ(l.filas->rowCount(), 3);
    EXPECT_EQ(l.filas->value(0, QStringLiteral("NOMBRE")).toString(), " CLIENTE CON BLANCO");
    // If the tax were gathered for both copies together, the IVA of the repeated invoice would
    // come out as 547.9504, twice the right amount.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Decimal::fromVariant(l.filas->value(i, QStringLiteral("SUBTOTAL"))), d("1712.345")) << i;
        EXPECT_EQ(Decimal::fromVariant(l.filas->value(i, QStringLiteral("IVA"))), d("273.9752")) << i;
    }
    ArRepDocBalsir lista(l.filas);
    const QString texto = pdfTexto(lista);
    // 3 × 1712.345 = 5137.035 is rounded once, when it is printed. Lines first rounded to 1712.35
    // would add up to 5137.05.
    EXPECT_EQ(lista.SumaSubtotal, d("5137.035"));
    EXPECT_TRUE(texto.contains(QStringLiteral("$5,137.04"))) << texto.toStdString();

    FiltroDocumentos f;
    f.serie = g1.serie;
    f.usarFechas = true;
    f.desde = QDate(2025, 4, 1);
    f.hasta = QDate(2025, 4, 30);
    const Lista filtrada = ListaFiltrada(db(), f);
    ASSERT_TRUE(filtrada.filas);
    ASSERT_EQ(filtrada.filas->rowCount(), 3);
    EXPECT_EQ(Decimal::fromVariant(filtrada.filas->value(2, QStringLiteral("SUBTOTAL"))), d("1712.345"));

    // The workbook: the repeated row once, the name as stored.
    const auto renglones = RenglonesReporteFacturas(db(), 2025, 4, &e);
    ASSERT_TRUE(renglones) << e.toStdString();
    // The workbook gives one line for the two copies that the list shows apart. Its IVA is in
    // cents, so 273.9752 becomes 273.98.
    ASSERT_EQ(renglones->size(), 2);
    EXPECT_EQ(renglones->at(0).celdas.value(1).toString(), " CLIENTE CON BLANCO");
    EXPECT_EQ(Decimal::fromVariant(renglones->at(0).celdas.value(11)), d("273.98"));
    EXPECT_EQ(renglones->at(1).folio, g2.folio);
}

TEST_F(ExtClientes, ListaPorClienteSerieYFechas)
{
    // A refused filter brings a message instead of rows, so filas is tested before it is used and
    // such a list gives no folios.
    const auto folios = [](const Lista &l) {
        QStringList out;
        for (int i = 0; l.filas && i < l.filas->rowCount(); ++i)
            out << l.filas->value(i, QStringLiteral("SERIE")).toString() + l.filas->value(i, QStringLiteral("FOLIO")).toString();
        return out;
    };
    const auto k = [](const EmpresaReal::Guardado &g) { return g.serie + QString::number(g.folio); };

    // The RFC, with or without the name: that customer's documents alone.
    for (const QString &nombre : {QString(), QStringLiteral("OTRO CLIENTE")}) {
        FiltroDocumentos f;
        f.rfc = QStringLiteral(" ") + kRfcOtro;
        f.nombre = nombre;
        EXPECT_EQ(folios(ListaFiltrada(db(), f)), QStringList{k(s_f5)}) << nombre.toStdString();
    }
    // The name alone names no customer: the list follows the dates.
    FiltroDocumentos f;
    f.nombre = QStringLiteral("OTRO CLIENTE");
    EXPECT_EQ(ListaFiltrada(db(), f).mensaje, reportes::kMsgSinSerieNiFecha);
    f.usarFechas = true;
    f.desde = QDate(2025, 3, 1);
    f.hasta = QDate(2025, 3, 8);
    // The other customer has one invoice in these days, so more than one result shows that the
    // name did not narrow the list.
    EXPECT_GT(folios(ListaFiltrada(db(), f)).size(), 1);

    // The invoice serie over March, by folio; the dollar one in pesos.
    f = {};
    f.serie = s_f1.serie;
    f.usarFechas = true;
    f.desde = QDate(2025, 3, 1);
    f.hasta = QDate(2025, 3, 8); // the last day counts whole
    const Lista l = ListaFiltrada(db(), f);
    // The February invoice is outside the dates. The last one is dated the 8th at 18:00 UTC, so a
    // range that ended at the first moment of that day would miss it.
    EXPECT_EQ(folios(l), (QStringList{k(s_f1), k(s_f2), k(s_f3), k(s_f5)}));
    EXPECT_EQ(Decimal::fromVariant(l.filas->value(1, QStringLiteral("TOTAL"))), d("2320"));
    EXPECT_EQ(Decimal::fromVariant(l.filas->value(1, QStringLiteral("IVATRAS"))), d("320"));
    reportes::ArRepDoc lista(l.filas);
    const QString texto = pdfTexto(lista);
    EXPECT_TRUE(texto.contains(QStringLiteral("$3,828.00"))) << texto.toStdString(); // the cancelled one left out

    struct Caso {
        QString rfc, serie;
        bool fechas;
        qint32 folio;
        QString mensaje;
    };
    // The first case has dates but no RFC, name or serie and is refused, whereas a name with dates
    // was accepted above. The last shows that a folio needs a customer even when the serie and the
    // dates are given.
    const Caso casos[] = {
        {{}, {}, true, 0, reportes::kMsgSinFiltro},
        {{}, QStringLiteral("ZZ"), true, 0, reportes::kMsgSerieDesconocida},
        {{}, s_f1.serie, true, 7, reportes::kMsgFolioSinCliente},
    };
    for (const Caso &c : casos) {
        FiltroDocumentos g;
        g.rfc = c.rfc;
        g.serie = c.serie;
        g.usarFechas = c.fechas;
        g.folio = c.folio;
        EXPECT_EQ(ListaFiltrada(db(), g).mensaje, c.mensaje) << c.serie.toStdString();
    }
}

TEST_F(ExtClientes, VentanaMuestraLaListaYEscribeElLibro)
{
    ui::ScopedRecordingMessages mensajes;
    frmReportesBalsir w(db());
    // The window opens on the month of today in Mexico, whatever the machine's zone.
    EXPECT_EQ(w.CmbPeriodo()->currentText(), NombreMes(shell::HoyMexico().month()));
    // Reports land in this list instead of a viewer, and the file dialog is replaced by a function
    // that gets the proposed name and returns the path; an empty path stands for a cancelled
    // dialog.
    std::vector<std::shared_ptr<report::Report>> mostrados;
    w.setMostrador([&](std::shared_ptr<report::Report> r) { mostrados.push_back(std::move(r)); });
    QTemporaryDir dir;
    QString propuesta;
    w.setElegirArchivo([&](const QString &p) {
        propuesta = p;
        return dir.filePath(p);
    });

    // Months are indexed from 0: 2 is March, which has the seeded documents, and the 0 used
    // further down is January, which has none.
    w.CmbPeriodo()->setCurrentIndex(2);
    w.dtpAnio()->setDate(QDate(2025, 1, 1));
    w.CmdSHP_Click();
    ASSERT_EQ(mostrados.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<ArRepDocBalsir>(mostrados[0]));
    // A month without documents shows nothing and says nothing.
    w.CmbPeriodo()->setCurrentIndex(0);
    w.CmdSHP_Click();
    EXPECT_EQ(mostrados.size(), 1u);
    // No month at all: the plain refusal.
    w.CmbPeriodo()->setCurrentIndex(-1);
    mensajes.box.clear();
    w.CmdSHP_Click();
    ASSERT_EQ(mensajes.box.texts(), QStringList{reportes::kMsgSinPeriodo});
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mostrados.size(), 1u);

    // No month for the workbook: the failure box ends it, no dialog.
    w.CmbPeriodoReporte()->setCurrentIndex(-1);
    mensajes.box.clear();
    w.GenerarReporteFacturasExcel();
    ASSERT_EQ(mensajes.box.entries.size(), 1);
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_NE(mensajes.box.entries[0].text, kMsgReporteGenerado);
    // The chooser would have set propuesta, so finding it empty shows that the month is checked
    // before a file is asked for.
    EXPECT_TRUE(propuesta.isEmpty());

    // "Generando..." already shows while the file is chosen; the bar steps
    // through the columns 0..16 and both are reset at the end.
    QString rotuloAlElegir;
    w.setElegirArchivo([&](const QString &p) {
        propuesta = p;
        rotuloAlElegir = w.LblProgreso()->text();
        return dir.filePath(p);
    });
    QList<int> pasos;
    // Connected after the attempt without a month, so that pasos holds the steps of the complete
    // run alone when it is compared.
    QObject::connect(w.ProgressBar(), &QProgressBar::valueChanged, [&](int v) { pasos << v; });
    w.CmbPeriodoReporte()->setCurrentIndex(2);
    w.dtpAnioReporte()->setDate(QDate(2025, 1, 1));
    w.GenerarReporteFacturasExcel();
    EXPECT_EQ(propuesta, "ReporteMarzo2025.xlsx");
    EXPECT_EQ(rotuloAlElegir, "Generando...");
    QList<int> esperados;
    // Seventeen columns are numbered 0 to 16, so the signals are 1 to 16, followed by the 0 of the
    // reset.
    for (int c = 1; c < 17; ++c)
        esperados << c;
    esperados << 0;
    EXPECT_EQ(pasos, esperados); // 0 is the starting value: no signal for it
    EXPECT_TRUE(w.LblProgreso()->text().isEmpty());
    EXPECT_TRUE(QFile::exists(w.RutaArchivoExcel));
    // The closing box as it reads, with an OK button alone.
    ASSERT_FALSE(mensajes.box.entries.isEmpty());
    EXPECT_EQ(mensajes.box.entries.last().text, kMsgReporteGenerado);
    EXPECT_EQ(mensajes.box.entries.last().kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mensajes.box.entries.last().title, shell::TituloPrograma());

    // A cancelled dialog writes nothing and leaves "Generando..." up.
    w.setElegirArchivo([](const QString &) { return QString(); });
    w.GenerarReporteFacturasExcel();
    // The path left by the successful run is cleared, so the earlier file cannot be taken for the
    // result of the cancelled one.
    EXPECT_TRUE(w.RutaArchivoExcel.isEmpty());
    EXPECT_EQ(mensajes.box.entries.last().text, kMsgCancelado);
    EXPECT_EQ(mensajes.box.entries.last().title, "NUVFAC");
    EXPECT_EQ(w.LblProgreso()->text(), "Generando...");

    // The issuer's text file: proposed from the RFC, tab 1's month and year.
    w.CmbPeriodo()->setCurrentIndex(2);
    w.setElegirArchivo([&](const QString &p) {
        propuesta = p;
        return QStringLiteral("/datos/envios/") + p;
    });
    w.cmdubicacion_Click();
    // The RFC is read from the database because earlier tests can leave another customer's RFC in
    // sistema().
    const QString rfc = db().scalar(QStringLiteral("SELECT RFC FROM VARSIS")).toString();
    EXPECT_EQ(propuesta, "1" + rfc + "032025.TXT");
    EXPECT_EQ(w.lblDireccion()->text(), "/datos/envios/1" + rfc + "032025.TXT");
    // The second file shares the folder and the 032025 of month and year, but its name has neither
    // the leading 1 nor the RFC.
    EXPECT_EQ(w.lbladis()->text(), "/datos/envios/032025ADIS.TXT");
    w.setElegirArchivo([](const QString &) { return QString(); });
    w.cmdubicacion_Click();
    EXPECT_TRUE(w.lblDireccion()->text().isEmpty() && w.lbladis()->text().isEmpty());
    EXPECT_EQ(mensajes.box.entries.last().text, kMsgCancelado);

    // 7905 × 3225 twips; the workbook group in view on tab 2, the list
    // group and both file choices out of sight, though Tab reaches them.
    w.show();
    // A twip is 1/1440 of an inch, so at 96 dots per inch 15 of them make a pixel: 7905 / 15 = 527
    // and 3225 / 15 = 215.
    EXPECT_EQ(w.size(), QSize(527, 215));
    auto *tabs = w.findChild<QTabWidget *>();
    ASSERT_TRUE(tabs);
    EXPECT_EQ(tabs->currentIndex(), 0);
    tabs->setCurrentIndex(1);
    // visibleRegion is empty for a widget that is covered or lies outside its parent, where
    // isVisible could still say true, so the window has to be shown first. A name that is not
    // found counts as out of view.
    const auto visto = [&](const char *nombre) {
        auto *c = w.findChild<QWidget *>(QLatin1String(nombre));
        return c && !c->visibleRegion().isEmpty();
    };
    for (const char *c : {"Option2", "Frame1", "CmdExportarExcel", "CmdSalirReporte", "ProgressBar"})
        EXPECT_TRUE(visto(c)) << c;
    // The bar is empty: no percentage written over it.
    EXPECT_FALSE(w.ProgressBar()->isTextVisible());
    for (const char *c : {"Option1", "FrameFacturas", "CmdExportarPDF", "cmdubicacionExcel", "lbldireccionExcel", "cmdubicacion",
                          "lblubicacion", "lbladis"})
        EXPECT_FALSE(visto(c)) << c;
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("lblubicacion"))->text(), "Ubicación del Archivo:");
    QStringList inertes;
    // Buttons without an object name, other than the two expected ones, are gathered and then
    // sorted, so the order in which Qt finds the children does not matter.
    for (auto *b : w.findChildren<QPushButton *>())
        if (b->objectName().isEmpty() && b->text() != "Salir" && b->text() != "Documentos Emitidos")
            inertes << b->text();
    inertes.sort();
    EXPECT_EQ(inertes, (QStringList{"ADIS", "Exportar", "Poliza"}));
    w.hide();

    // No customer and no series, the date switch alone: the plain refusal.
    w.txtRFC()->setEditText(QString());
    w.txtNombreCliente()->setEditText(QString());
    w.txtSerie()->setEditText(QString());
    w.CHKFECHA()->setChecked(true);
    mensajes.box.clear();
    w.CmdExportarPDF_Click();
    ASSERT_EQ(mensajes.box.texts(), QStringList{reportes::kMsgSinFiltro});
    EXPECT_EQ(mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(mensajes.box.entries[0].title, shell::TituloPrograma());
    EXPECT_EQ(mostrados.size(), 1u);

    // The filter with the RFC alone goes to the generic list.
    w.txtRFC()->setEditText(kRfcOtro);
    // An RFC is filter enough, so the dates are switched off to show that it works without them.
    w.CHKFECHA()->setChecked(false);
    w.CmdExportarPDF_Click();
    ASSERT_EQ(mostrados.size(), 2u) << mensajes.box.texts().join(u'|').toStdString();
    EXPECT_TRUE(std::dynamic_pointer_cast<reportes::ArRepDoc>(mostrados[1]));
}

} // namespace
