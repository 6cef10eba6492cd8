// Management reports over a month made through the real save paths: MXN and
// USD invoices, a cancelled invoice, a credit note, payment receipts (one in
// dollars, one of two payments, one cancelled). Rows and totals of every
// report, the layouts' totals in their PDF text, the look-up boxes and the
// window's commands. Both engines.

#include "EmpresaReal.h"
#include "LocalesApoyo.h"
#include "Muestras33.h"
#include "TextoPdf.h"
#include "PagosReal.h"

#include "platform/db/Db.h"
#include "platform/net/WaitWindow.h"
#include "support/Teclas.h"
#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/Render.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "complements/Complementos.h"
#include "reportes/CajasCliente.h"
#include "reportes/ConsultasReportes.h"
#include "reportes/DatosReportes.h"
#include "reportes/Disenos.h"
#include "reportes/frmReportes.h"
#include "shell/forms/ListaAlEscribir.h"
#include "shell/core/Polizas.h"
#include "shell/main/FrmAbout.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QTabWidget>
#include <QCoreApplication>
#include <QDateEdit>
#include <QRegularExpression>

#include "support/RelojMexico.h"
#include <optional>
#include <QCheckBox>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace nuv;
using namespace nuv::reportes;
using test::EmpresaReal;
using text::Decimal;

namespace {

const QString kRfcApostrofe = QStringLiteral("POA010101AB1");
const QString kNombreApostrofe = QStringLiteral("O'BRIEN ÁLVAREZ");

QString pdfTexto(report::Report &r)
{
    QString e;
    const QString texto = test::TextoPdf(r, &e);
    EXPECT_TRUE(e.isEmpty()) << e.toStdString();
    return texto;
}

Decimal d(const char *s) { return Decimal::fromString(QString::fromLatin1(s)); }

class Reportes : public ::testing::Test {
protected:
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
        if (!s_emp->crear(s_base->db(), s_base->settings(), &e) || !siembra(&e))
            s_error = e.isEmpty() ? QStringLiteral("seeding failed") : e;
    }
    static void TearDownTestSuite()
    {
        s_emp.reset();
        s_base.reset();
    }
    void SetUp() override
    {
        if (!s_base)
            GTEST_SKIP() << s_skip.toStdString();
        ASSERT_TRUE(s_error.isEmpty()) << s_error.toStdString();
    }

    static EmpresaReal::Guardado factura(QString *e, const QString &moneda, const QString &tc,
                                         QList<EmpresaReal::Linea> lineas, QDateTime cuando, bool generar = true)
    {
        EmpresaReal::Captura c;
        c.moneda = moneda;
        c.tipoCambio = tc;
        c.metodoPago = QStringLiteral("PPD");
        c.formaPago = QStringLiteral("99");
        c.lineas = std::move(lineas);
        c.ahoraUtc = cuando;
        const auto g = s_emp->captura(c, e);
        if (g.folio && generar) {
            const auto r = s_emp->genera(g);
            if (!r.ok) {
                *e = r.errores.join(u'\n');
                return {};
            }
        }
        return g;
    }
    static QDateTime marzo(int dia, int hora = 18) { return QDateTime(QDate(2025, 3, dia), QTime(hora, 0), Qt::UTC); }

    static bool siembra(QString *e)
    {
        db::Db &db = s_emp->db();
        test::PagosReal pagos(*s_emp);
        if (!pagos.preparar(e)
            || !s_emp->agregaCliente(kNombreApostrofe, kRfcApostrofe, QStringLiteral("64000"), QStringLiteral("601"), e))
            return false;
        const QString serv = QStringLiteral("SERV-1");
        s_f1 = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), {{serv, QStringLiteral("2"), QStringLiteral("1000")}}, marzo(3));
        s_f2 = factura(e, QStringLiteral("USD"), QStringLiteral("17.5"), {{serv, QStringLiteral("1"), QStringLiteral("100")}}, marzo(4));
        s_f3 = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), {{serv, QStringLiteral("1"), QStringLiteral("1000")}}, marzo(5));
        // The last day of the month, late in the evening.
        s_f4 = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), {{QStringLiteral("HON-1"), QStringLiteral("1"), QStringLiteral("1000")}},
                       QDateTime(QDate(2025, 4, 1), QTime(5, 30), Qt::UTC));
        const auto abril = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), {{serv, QStringLiteral("1"), QStringLiteral("1000")}},
                                   QDateTime(QDate(2025, 4, 10), QTime(18, 0), Qt::UTC));
        // Saved but never generated: in no report.
        const auto sinGenerar = factura(e, QStringLiteral("MXN"), QStringLiteral("1"), {{serv, QStringLiteral("1"), QStringLiteral("5")}},
                                        marzo(6), false);
        if (!s_f1.folio || !s_f2.folio || !s_f3.folio || !s_f4.folio || !abril.folio || !sinGenerar.folio)
            return false;
        if (!db.exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"), {s_f3.serie, s_f3.folio}))
            return false;
        EmpresaReal::Captura nc = EmpresaReal::capturaNotaCredito();
        nc.ahoraUtc = marzo(7);
        s_nc = s_emp->captura(nc, e);
        if (!s_nc.folio || !s_emp->genera(s_nc).ok)
            return false;

        // A dollar receipt at 18 paying the dollar invoice issued at 17.5.
        test::PagosReal::Pago usd;
        usd.fecha = QDate(2025, 3, 10);
        usd.moneda = QStringLiteral("USD");
        usd.tipoCambio = d("18");
        usd.doctos = {{s_f2, d("116"), std::nullopt}};
        // Two equal transfers to the same invoice in one receipt.
        test::PagosReal::Pago uno;
        uno.fecha = QDate(2025, 3, 12);
        uno.doctos = {{s_f1, d("500"), std::nullopt}};
        test::PagosReal::Pago cancelado;
        cancelado.fecha = QDate(2025, 3, 20);
        cancelado.doctos = {{s_f4, d("200"), std::nullopt}};
        const QDateTime ahora = marzo(25);
        s_r1 = pagos.recibo({usd}, e, ahora);
        if (!s_r1.folio || !pagos.genera(s_r1).ok)
            return false;
        s_r2 = pagos.recibo({uno, uno}, e, ahora);
        if (!s_r2.folio || !pagos.genera(s_r2).ok)
            return false;
        s_r3 = pagos.recibo({cancelado}, e, ahora);
        if (!s_r3.folio || !pagos.genera(s_r3).ok)
            return false;
        // The branch's default receipt serie, as set in the company window.
        return db.exec(QStringLiteral("UPDATE PAGOS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"), {s_r3.serie, s_r3.folio})
               && db.exec(QStringLiteral("UPDATE SUCURSALES SET SERIEPAGO = ?"), {s_r1.serie});
    }

    db::Db &db() { return s_emp->db(); }

    std::shared_ptr<report::MemoryRowSource> filas(const Peticion &p)
    {
        EXPECT_TRUE(p.consulta) << p.mensaje.toStdString();
        if (!p.consulta)
            return std::make_shared<report::MemoryRowSource>();
        QString e;
        auto datos = CargarDatos(db(), *p.consulta, &e);
        EXPECT_TRUE(datos) << e.toStdString();
        return datos ? datos->filas : std::make_shared<report::MemoryRowSource>();
    }
    // "SERIE FOLIO STATUS TOTAL" of each row, in order.
    static QStringList resumen(const report::RowSource &r, const QString &estado, const QString &importe)
    {
        QStringList out;
        for (int i = 0; i < r.rowCount(); ++i)
            out << QStringLiteral("%1%2 %3 %4")
                       .arg(r.value(i, QStringLiteral("SERIE")).toString(), r.value(i, QStringLiteral("FOLIO")).toString(),
                            r.value(i, estado).toString(), Decimal::fromVariant(r.value(i, importe)).toString(2));
        return out;
    }
    static QString clave(const EmpresaReal::Guardado &g) { return g.serie + QString::number(g.folio); }

    static inline std::unique_ptr<test::TestDatabase> s_base;
    static inline std::unique_ptr<EmpresaReal> s_emp;
    static inline QString s_skip, s_error;
    static inline EmpresaReal::Guardado s_f1, s_f2, s_f3, s_f4, s_nc, s_r1, s_r2, s_r3;
};

TEST_F(Reportes, ListaMensualEnPesosYTotalesSinCancelados)
{
    FiltroMensual f;
    f.mes = 3;
    f.anio = 2025;
    const auto p = ReporteMensual(db(), f);
    const auto r = filas(p);
    EXPECT_EQ(resumen(*r, QStringLiteral("STATUS"), QStringLiteral("TOTAL")),
              (QStringList{clave(s_f1) + " A 2320.00", clave(s_f2) + " A 2030.00", clave(s_f3) + " C 1160.00",
                           clave(s_f4) + " A 1060.00"}));
    // Dollars times the invoice's rate, every amount.
    EXPECT_EQ(Decimal::fromVariant(r->value(1, QStringLiteral("SUBTOTAL"))), d("1750"));
    EXPECT_EQ(Decimal::fromVariant(r->value(1, QStringLiteral("IVATRAS"))), d("280"));
    EXPECT_EQ(Decimal::fromVariant(r->value(3, QStringLiteral("IVARET"))), d("100"));
    EXPECT_EQ(r->value(0, QStringLiteral("TIPO")).toString(), "I");

    ArRepDoc lista(r);
    const QString texto = pdfTexto(lista);
    EXPECT_EQ(lista.sumas[0], d("4750"));
    EXPECT_EQ(lista.sumas[4], d("5410"));
    for (const char *t : {"Reporte de Documentos Emitidos", "$4,750.00", "$5,410.00", "$100.00", "$1,160.00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // Each column heading reads as its own word, none run into the next.
    const QStringList palabras = texto.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    for (const char *t : {"ST.", "FECHA", "SERIE", "FOLIO", "UUID", "CLIENTE", "PLAZO", "MÉTODO", "SUBTOTAL", "DESC.", "IMP.",
                          "TRAS.", "RET.", "TOTAL"})
        EXPECT_TRUE(palabras.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // The cancelled row on light red, the next one white again.
    const auto fondos = lista.pages->findAll(QStringLiteral("fondo"));
    ASSERT_EQ(fondos.size(), 4u);
    EXPECT_EQ(fondos[2]->backColor, kColorCancelado);
    EXPECT_EQ(fondos[3]->backColor, kColorNormal);

    // Credit notes of the month carry "I" too.
    f.tabla = QStringLiteral("NOTASCRED");
    const auto notas = filas(ReporteMensual(db(), f));
    ASSERT_EQ(notas->rowCount(), 1);
    EXPECT_EQ(notas->value(0, QStringLiteral("TIPO")).toString(), "I");
    EXPECT_EQ(Decimal::fromVariant(notas->value(0, QStringLiteral("TOTAL"))), d("174"));
}

TEST_F(Reportes, CobranzaPorFacturaPagadaConSuPropioTipoDeCambio)
{
    FiltroMensual f;
    f.mes = 3;
    f.anio = 2025;
    f.tabla = kTablaPagos;
    f.detalle = f.detalleImpuestos = true; // the collection list ignores them
    const auto p = ReporteMensual(db(), f);
    ASSERT_TRUE(p.consulta);
    EXPECT_EQ(p.consulta->diseno, Diseno::Cobranza);
    const auto r = filas(p);
    QStringList filasTexto;
    for (int i = 0; i < r->rowCount(); ++i)
        filasTexto << QStringLiteral("%1 %2%3 %4 %5 %6")
                          .arg(r->value(i, QStringLiteral("ESTATUS")).toString(), r->value(i, QStringLiteral("SERIEPAG")).toString(),
                               r->value(i, QStringLiteral("FOLIOPAG")).toString(),
                               Decimal::fromVariant(r->value(i, QStringLiteral("TOTALFAC"))).toString(2),
                               Decimal::fromVariant(r->value(i, QStringLiteral("ABONO"))).toString(2),
                               Decimal::fromVariant(r->value(i, QStringLiteral("SALDOFAC"))).toString(2));
    // The dollar payment at its own 18 (the invoice it pays is in dollars
    // too); the two transfers are two rows, each paired with its own payment
    // and the balance that payment left.
    EXPECT_EQ(filasTexto, (QStringList{"G " + clave(s_r1) + " 2088.00 2088.00 0.00", "G " + clave(s_r2) + " 2320.00 500.00 1820.00",
                                       "G " + clave(s_r2) + " 2320.00 500.00 1320.00", "C " + clave(s_r3) + " 1060.00 200.00 860.00"}));

    ArRepCobranzaPag cobranza(r);
    const QString texto = pdfTexto(cobranza);
    EXPECT_EQ(cobranza.totalFacturas, d("6728"));
    EXPECT_EQ(cobranza.totalAbonos, d("3088"));
    // Owed: the dollar invoice paid off, 1,320.00 of the one paid twice; each
    // invoice's total counts once in it, though it stands on two rows.
    EXPECT_EQ(cobranza.saldoTotal(), d("1320"));
    for (const char *t : {"Reporte de Recibos de Pagos", "$6,728.00", "$3,088.00", "Saldo Total:", "$1,320.00"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(t))) << t << "\n" << texto.toStdString();
    // The payment date as stored, its time included.
    EXPECT_TRUE(texto.contains(QStringLiteral("10/03/2025 12:00:00"))) << texto.toStdString();
    const auto estados = cobranza.pages->findAll(QStringLiteral("txtStatus"));
    ASSERT_EQ(estados.size(), 4u);
    EXPECT_EQ(estados[0]->text, "A");
    EXPECT_EQ(estados[3]->text, "C");

    // A receipt without its payment row is dated now, by the database's clock.
    const QString aparte = QStringLiteral("ZZ");
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET SERIE = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {aparte, s_r1.serie, s_r1.folio}));
    const auto sinPago = filas(ReporteMensual(db(), f));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET SERIE = ? WHERE SERIE = ? AND FOLIO = ?"),
                          {s_r1.serie, aparte, s_r1.folio}));
    QList<QDate> fechas;
    for (int i = 0; i < sinPago->rowCount(); ++i)
        if (sinPago->value(i, QStringLiteral("SERIEPAG")).toString().isEmpty())
            fechas << sinPago->value(i, QStringLiteral("FECHA")).toDateTime().date();
    ASSERT_EQ(fechas.size(), 1);
    EXPECT_TRUE(fechas[0] == QDate::currentDate() || fechas[0] == QDateTime::currentDateTimeUtc().date())
        << fechas[0].toString().toStdString();
}

TEST_F(Reportes, ListaMixtaDeUnClienteYRangoDeUnDia)
{
    FiltroRango f;
    f.rfc = EmpresaReal::kRfcCliente;
    f.nombre = QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA");
    f.usarFechas = true;
    f.desde = QDate(2025, 3, 1);
    f.hasta = QDate(2025, 3, 31);
    const auto p = ReporteRango(db(), f);
    ASSERT_TRUE(p.consulta);
    EXPECT_TRUE(p.consulta->tabla.isEmpty());
    const auto r = filas(p);
    // Every kind in folio order; each receipt row carries the paid invoice's
    // amounts in pesos and "P"; the receipt that pays one invoice in two
    // transfers lists that invoice once.
    QStringList tipos;
    Decimal totalPagos;
    for (int i = 0; i < r->rowCount(); ++i) {
        const QString tipo = r->value(i, QStringLiteral("TIPO")).toString();
        tipos << tipo;
        if (tipo == u"P")
            totalPagos += Decimal::fromVariant(r->value(i, QStringLiteral("TOTAL")));
    }
    EXPECT_EQ(tipos.count(QStringLiteral("I")), 4);
    EXPECT_EQ(tipos.count(QStringLiteral("E")), 1);
    EXPECT_EQ(tipos.count(QStringLiteral("P")), 3);
    EXPECT_EQ(totalPagos, d("5410")); // 2030 + 2320 + 1060
    for (int i = 1; i < r->rowCount(); ++i)
        EXPECT_LE(r->value(i - 1, QStringLiteral("FOLIO")).toInt(), r->value(i, QStringLiteral("FOLIO")).toInt());

    // One day: the invoice issued late on the 31st is in it.
    f.desde = f.hasta = QDate(2025, 3, 31);
    f.serie = s_f4.serie;
    const auto dia = filas(ReporteRango(db(), f));
    EXPECT_EQ(resumen(*dia, QStringLiteral("STATUS"), QStringLiteral("TOTAL")), QStringList{clave(s_f4) + " A 1060.00"});
}

TEST_F(Reportes, CombinacionesDeFiltros)
{
    struct Caso {
        const char *nombre;
        FiltroRango f;
        QString mensaje;
        std::optional<Diseno> diseno;
    };
    const QString cliente = QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA");
    auto con = [](auto cambia) {
        FiltroRango f;
        cambia(f);
        return f;
    };
    const QList<Caso> casos = {
        {"nada", {}, kMsgSinFiltro, std::nullopt},
        {"solo fecha", con([](FiltroRango &f) { f.usarFechas = true; }), kMsgSinFiltro, std::nullopt},
        {"serie de nadie", con([](FiltroRango &f) { f.serie = QStringLiteral("ZZ"); }), kMsgSerieDesconocida, std::nullopt},
        {"folio sin cliente", con([](FiltroRango &f) { f.serie = QStringLiteral("A"); f.folio = 3; }), kMsgFolioSinCliente,
         std::nullopt},
        {"rfc solo, sin serie ni fecha", con([](FiltroRango &f) { f.rfc = EmpresaReal::kRfcCliente; }), kMsgSinSerieNiFecha,
         std::nullopt},
        {"serie de pagos", con([](FiltroRango &f) { f.serie = QStringLiteral("P"); f.detalle = true; }), {}, Diseno::Cobranza},
        {"serie de facturas", con([](FiltroRango &f) { f.serie = QStringLiteral("A"); }), {}, Diseno::Documentos},
        {"detalle con impuestos", con([&](FiltroRango &f) {
             f.serie = QStringLiteral("A");
             f.rfc = EmpresaReal::kRfcCliente;
             f.nombre = cliente;
             f.detalleImpuestos = true;
         }),
         {}, Diseno::Detalle},
    };
    for (const Caso &c : casos) {
        const auto p = ReporteRango(db(), c.f);
        EXPECT_EQ(p.mensaje, c.mensaje) << c.nombre;
        EXPECT_EQ(p.consulta.has_value(), c.diseno.has_value()) << c.nombre;
        if (p.consulta && c.diseno)
            EXPECT_EQ(p.consulta->diseno, *c.diseno) << c.nombre;
    }
    EXPECT_EQ(ReporteMensual(db(), {}).mensaje, kMsgSinPeriodo);
    EXPECT_EQ(TablaDeSerie(db(), QStringLiteral("NC")), "NOTASCRED");
    EXPECT_EQ(TablaDeSerie(db(), QStringLiteral("nc")), "");
}

TEST_F(Reportes, DetalleConLineasEImpuestos)
{
    FiltroMensual f;
    f.mes = 3;
    f.anio = 2025;
    for (int impuestos : {0, 1}) {
        f.detalle = impuestos == 0;
        f.detalleImpuestos = impuestos == 1;
        const auto p = ReporteMensual(db(), f);
        ASSERT_TRUE(p.consulta);
        QString e;
        auto datos = CargarDatos(db(), *p.consulta, &e);
        ASSERT_TRUE(datos) << e.toStdString();
        // The cancelled invoice's lines are never read.
        EXPECT_EQ(datos->lineas.size(), 3);
        EXPECT_EQ(datos->impuestos.isEmpty(), impuestos == 0);
        ArRepDocDetalle det(*datos, p.consulta->tabla, p.consulta->impuestos);
        const QString texto = pdfTexto(det);
        EXPECT_EQ(det.sumas[4], d("5410"));
        EXPECT_TRUE(texto.contains(QStringLiteral("$5,410.00"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("ASESORÍA TÉCNICA")));
        EXPECT_EQ(texto.contains(QStringLiteral("Impuestos por Partida")), impuestos == 1);
        EXPECT_TRUE(texto.contains(QStringLiteral("Página 1 de 1")) || texto.contains(QStringLiteral("Página")));
        // Quantities as stored, not as money.
        QStringList cantidades;
        for (const auto *c : det.pages->findAll(QStringLiteral("Field5")))
            cantidades << c->text;
        EXPECT_EQ(cantidades, (QStringList{"2", "1", "1"}));
        // A row's colour fills its whole section: each row's background
        // starts where the one above ends, with no white strip between.
        const auto fondos = det.pages->findAll(QStringLiteral("fondo"));
        ASSERT_EQ(fondos.size(), 4u);
        for (size_t i = 1; i < fondos.size(); ++i)
            EXPECT_DOUBLE_EQ(fondos[i]->rect.top(), fondos[i - 1]->rect.bottom()) << i;
        // Three documents with lines, one line each: no rule above a first line.
        for (const auto *regla : det.pages->findAll(QStringLiteral("Line2")))
            EXPECT_EQ(regla->section, "ReportFooter");
    }

    // Lines that cannot be read leave their documents without lines; the
    // list and its totals are all there.
    f.detalle = true;
    f.detalleImpuestos = false;
    const auto p = ReporteMensual(db(), f);
    ASSERT_TRUE(p.consulta);
    ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE DETFAC RENAME TO DETFAC_APARTE")));
    QString e;
    auto datos = CargarDatos(db(), *p.consulta, &e);
    ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE DETFAC_APARTE RENAME TO DETFAC")));
    ASSERT_TRUE(datos) << e.toStdString();
    EXPECT_EQ(datos->filas->rowCount(), 4);
    EXPECT_TRUE(datos->lineas.isEmpty());
    ArRepDocDetalle det(*datos, p.consulta->tabla, p.consulta->impuestos);
    const QString texto = pdfTexto(det);
    EXPECT_EQ(det.sumas[4], d("5410"));
    EXPECT_FALSE(texto.contains(QStringLiteral("ARTICULO"))) << texto.toStdString();
}

// The folio box shows 0 as an empty box, and an emptied box reads 0.
TEST_F(Reportes, FolioEnCeroEsUnaCajaVacia)
{
    frmReportes w(db());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    QSpinBox *folio = w.TDBFolio();
    EXPECT_EQ(folio->value(), 0);
    EXPECT_EQ(folio->text(), QString());
    folio->setValue(123456789);
    EXPECT_EQ(folio->text(), QStringLiteral("123456789"));
    // Emptied and typed as the user does, through the box's validator.
    auto *edicion = folio->findChild<QLineEdit *>();
    ASSERT_TRUE(edicion);
    const auto tecla = [edicion](int key, const QString &texto = {}) {
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, texto);
        QCoreApplication::sendEvent(edicion, &ev);
    };
    edicion->selectAll();
    tecla(Qt::Key_Delete);
    EXPECT_EQ(edicion->text(), QString());
    folio->interpretText();
    EXPECT_EQ(folio->value(), 0);
    EXPECT_EQ(folio->text(), QString());
    tecla(Qt::Key_2, QStringLiteral("2"));
    tecla(Qt::Key_5, QStringLiteral("5"));
    folio->interpretText();
    EXPECT_EQ(folio->value(), 25);
}

// Converted amounts keep their fractions of a cent: the total is the sum
// rounded once, not the sum of rounded rows.
TEST_F(Reportes, TotalesRedondeanLaSumaNoCadaFila)
{
    const QString fila = QStringLiteral("SELECT 'A' AS SERIE, %1 AS FOLIO, 'A' AS STATUS, 1712.345 AS SUBTOTAL, 0 AS DESCUENTO, "
                                        "0 AS IVATRAS, 0 AS IVARET, 1712.345 AS TOTAL");
    ConsultaReporte c;
    c.sql = fila.arg(1) + QStringLiteral(" UNION ALL ") + fila.arg(2);
    QString e;
    auto datos = CargarDatos(db(), c, &e);
    ASSERT_TRUE(datos) << e.toStdString();
    ArRepDoc lista(datos->filas);
    const QString texto = pdfTexto(lista);
    EXPECT_EQ(lista.sumas[4], d("3424.69"));
    EXPECT_TRUE(texto.contains(QStringLiteral("$3,424.69"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("$3,424.70"))) << texto.toStdString();

    // Exact amounts are not cut to a few decimals on the way, and texts print
    // as stored, blanks included.
    const QString exacta = QStringLiteral("SELECT 'A' AS SERIE, %1 AS FOLIO, ' O''BRIEN  ' AS NOMBRE, 'A' AS STATUS, "
                                          "0.0024999996 AS SUBTOTAL, 0 AS DESCUENTO, 0 AS IVATRAS, 0 AS IVARET, "
                                          "0.0024999996 AS TOTAL");
    c.sql = exacta.arg(1) + QStringLiteral(" UNION ALL ") + exacta.arg(2);
    datos = CargarDatos(db(), c, &e);
    ASSERT_TRUE(datos) << e.toStdString();
    ArRepDoc casiMedio(datos->filas);
    const QString textoCasi = pdfTexto(casiMedio);
    EXPECT_EQ(casiMedio.sumas[4], d("0.0049999992"));
    EXPECT_FALSE(textoCasi.contains(QStringLiteral("$0.01"))) << textoCasi.toStdString();
    const auto clientes = casiMedio.pages->findAll(QStringLiteral("Field1"));
    ASSERT_EQ(clientes.size(), 2u);
    EXPECT_EQ(clientes[0]->text, " O'BRIEN  ");
}

TEST_F(Reportes, PolizasPorDocumentoYDelMes)
{
    const auto una = shell::poliza(db(), s_f1.serie, int(s_f1.folio));
    ASSERT_TRUE(una);
    // Titled as the month's entries are: the document and its date.
    const QDateTime fecha =
        db().scalar(QStringLiteral("SELECT FECHA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {s_f1.serie, s_f1.folio}).toDateTime();
    ASSERT_TRUE(fecha.isValid());
    RpPoliza poliza(*una, {clave(s_f1), fecha});
    const QString texto = pdfTexto(poliza);
    for (const QString &t : {QStringLiteral("POLIZA FOLIO ") + clave(s_f1), QStringLiteral("POLIZA DE DOCUMENTO ") + clave(s_f1),
                             text::Format(QVariant(fecha), QStringLiteral("m/d/yyyy h:mm:SS AM/PM"))})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("Label"))) << texto.toStdString();
    EXPECT_EQ(poliza.cargos, d("2320"));
    EXPECT_EQ(poliza.abonos, d("2320"));
    EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL POLIZA")));
    EXPECT_TRUE(texto.contains(QStringLiteral("$2,320.00")));
    const auto conceptos = poliza.pages->findAll(QStringLiteral("Field1"));
    ASSERT_EQ(conceptos.size(), 3u);
    EXPECT_LT(conceptos[0]->rect.left(), conceptos[1]->rect.left());

    const auto mes = shell::polizaGENERAL(db(), QStringLiteral("3"), 2025);
    ASSERT_TRUE(mes);
    QSet<QString> entradas;
    for (const auto &l : *mes)
        entradas << l.serie;
    RpPolizaGral general(*mes);
    const QString todo = pdfTexto(general);
    EXPECT_EQ(general.pages->pageCount(), entradas.size());
    for (const QString &e : entradas) {
        EXPECT_TRUE(todo.contains(QStringLiteral("POLIZA FOLIO ") + e)) << e.toStdString();
        EXPECT_TRUE(todo.contains(QStringLiteral("POLIZA DE DOCUMENTO ") + e)) << e.toStdString();
    }

    // Each entry balances; what the customer withheld has its line on the
    // customer's side, and a credit note reduces the receivable.
    const auto cuadra = [](const QList<shell::LineaPoliza> &lineas) {
        Decimal cargos, abonos;
        QStringList texto;
        for (const auto &l : lineas) {
            cargos += l.cargo.value_or(Decimal());
            abonos += l.abono.value_or(Decimal());
            texto << QStringLiteral("%1 %2 %3 %4")
                         .arg(l.tipo)
                         .arg(l.campo.value_or(QString()), l.cargo ? l.cargo->toString(2) : QString(),
                              l.abono ? l.abono->toString(2) : QString());
        }
        EXPECT_EQ(cargos, abonos) << texto.join(u'\n').toStdString();
        return texto;
    };
    const auto retenida = shell::poliza(db(), s_f4.serie, int(s_f4.folio));
    ASSERT_TRUE(retenida);
    const QStringList conIsr = cuadra(*retenida);
    EXPECT_EQ(conIsr.mid(1), (QStringList{"1 ISR RETENIDO 100.00 ", "2 INGRESO POR VENTA  1000.00",
                                          "3 IVA POR PAGAR   160.00"}));
    EXPECT_TRUE(conIsr[0].endsWith(QStringLiteral(" 1060.00 "))) << conIsr[0].toStdString();
    // Opened without its document, the titles print empty.
    RpPoliza impresa(*retenida);
    EXPECT_FALSE(pdfTexto(impresa).contains(QStringLiteral("Label")));
    EXPECT_EQ(impresa.cargos, d("1160"));
    EXPECT_EQ(impresa.abonos, d("1160"));

    const auto nota = shell::polizaNC(db(), s_nc.serie, int(s_nc.folio), 1);
    ASSERT_TRUE(nota);
    const QStringList lineasNota = cuadra(*nota);
    ASSERT_EQ(lineasNota.size(), 3);
    EXPECT_TRUE(lineasNota[2].startsWith(QStringLiteral("2 ")) && lineasNota[2].endsWith(QStringLiteral(" 174.00")))
        << lineasNota[2].toStdString();
    QList<shell::LineaPoliza> delMes;
    for (const auto &l : *mes)
        if (l.serie == clave(s_nc))
            delMes << l;
    EXPECT_EQ(cuadra(delMes), lineasNota);
    for (const auto &f : {s_f1, s_f2, s_f4}) {
        QList<shell::LineaPoliza> unaDelMes;
        for (const auto &l : *mes)
            if (l.serie == clave(f))
                unaDelMes << l;
        ASSERT_FALSE(unaDelMes.isEmpty());
        EXPECT_TRUE(unaDelMes[0].cargo) << clave(f).toStdString(); // the customer is debited for a sale
        cuadra(unaDelMes);
    }

    ui::ScopedRecordingMessages rec;
    RpPoliza vacia({});
    ASSERT_TRUE(report::run(vacia).ok);
    ASSERT_EQ(rec.box.entries.size(), 1u);
    EXPECT_EQ(rec.box.entries[0].text, kMsgSinInformacion);
}

namespace {

// An entry's lines as "tipo campo cargo abono".
QStringList comoTexto(const QList<shell::LineaPoliza> &lineas)
{
    QStringList texto;
    for (const auto &l : lineas)
        texto << QStringLiteral("%1 %2 %3 %4")
                     .arg(l.tipo)
                     .arg(l.campo.value_or(QString()), l.cargo ? l.cargo->toString(2) : QString(),
                          l.abono ? l.abono->toString(2) : QString());
    return texto;
}

// The amounts of a written CFDI an entry books: its totals, the summary of
// its taxes by tax and the local taxes of its complement.
struct MontosCfdi {
    Decimal subTotal, descuento, total;
    QList<QPair<QString, Decimal>> traslados, retenciones, localesTrasladados, localesRetenidos;
};

MontosCfdi leeCfdi(const QString &ruta)
{
    MontosCfdi m;
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << ruta.toStdString();
    QXmlStreamReader x(&f);
    QStringList camino;
    const auto suma = [](QList<QPair<QString, Decimal>> &a, const QString &nombre, const Decimal &importe) {
        for (auto &p : a)
            if (p.first == nombre) {
                p.second += importe;
                return;
            }
        a.append({nombre, importe});
    };
    const auto nombre = [](const QString &clave) {
        return clave == u"001" ? QStringLiteral("ISR") : clave == u"002" ? QStringLiteral("IVA") : QStringLiteral("IEPS");
    };
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement())
            camino.removeLast();
        if (!x.isStartElement())
            continue;
        camino << x.name().toString();
        const QString donde = camino.join(u'/');
        const auto a = [&x](const char *n) { return x.attributes().value(QLatin1String(n)).toString(); };
        const auto v = [&a](const char *n) { return Decimal::fromString(a(n)); };
        if (donde == u"Comprobante") {
            m.subTotal = v("SubTotal");
            m.descuento = v("Descuento");
            m.total = v("Total");
        } else if (donde == u"Comprobante/Impuestos/Traslados/Traslado" && !a("Importe").isEmpty()) {
            suma(m.traslados, nombre(a("Impuesto")), v("Importe"));
        } else if (donde == u"Comprobante/Impuestos/Retenciones/Retencion") {
            suma(m.retenciones, nombre(a("Impuesto")), v("Importe"));
        } else if (donde == u"Comprobante/Complemento/ImpuestosLocales/TrasladosLocales") {
            m.localesTrasladados.append({a("ImpLocTrasladado"), v("Importe")});
        } else if (donde == u"Comprobante/Complemento/ImpuestosLocales/RetencionesLocales") {
            m.localesRetenidos.append({a("ImpLocRetenido"), v("Importe")});
        }
    }
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return m;
}

// The entry a CFDI calls for. A sale debits the customer its total and
// what it withheld or was granted, and credits the income and each tax
// transferred; a credit note the other way round. The customer's and the
// income's captions are the entry's own (first line of their tipo).
QStringList entradaDelCfdi(const MontosCfdi &m, bool venta, const QString &iva, const QStringList &real)
{
    const auto campo = [&real](int tipo) {
        for (const QString &l : real)
            if (l.startsWith(QString::number(tipo) + u' '))
                return l.section(u' ', 1).section(u' ', 0, -3);
        return QString();
    };
    const auto linea = [](int tipo, const QString &c, bool cargo, const Decimal &importe) {
        return QStringLiteral("%1 %2 %3 %4").arg(tipo).arg(c, cargo ? importe.toString(2) : QString(),
                                                           cargo ? QString() : importe.toString(2));
    };
    Decimal ivaTrasladado;
    QList<QPair<QString, Decimal>> otros;
    for (const auto &[n, importe] : m.traslados)
        if (n == u"IVA")
            ivaTrasladado += importe;
        else
            otros.append({n, importe});
    otros += m.localesTrasladados;
    QStringList cliente, impuestos;
    const int ladoCliente = venta ? 1 : 2, ladoImpuestos = venta ? 3 : 1;
    cliente << linea(ladoCliente, campo(ladoCliente), venta, m.total);
    if (m.descuento.sign() > 0)
        cliente << linea(ladoCliente, QStringLiteral("DESCUENTO SOBRE VENTA"), venta, m.descuento);
    for (const auto &[n, importe] : m.retenciones + m.localesRetenidos)
        cliente << linea(ladoCliente, n + QStringLiteral(" RETENIDO"), venta, importe);
    impuestos << linea(ladoImpuestos, iva, !venta, ivaTrasladado);
    for (const auto &[n, importe] : otros)
        impuestos << linea(ladoImpuestos, venta ? n + QStringLiteral(" POR PAGAR") : n, !venta, importe);
    if (venta)
        return cliente + QStringList{linea(2, campo(2), false, m.subTotal)} + impuestos;
    return QStringList{linea(1, campo(1), true, m.subTotal)} + impuestos + cliente;
}

} // namespace

// Entries of documents with IEPS and local taxes, made as a user makes
// them (an article with IEPS, the local-taxes window's rows, a credit note
// of the article), each checked against the CFDI it comes from: it
// balances, and every tax the CFDI transfers or withholds has its line.
TEST_F(Reportes, PolizasConIepsEImpuestosLocales)
{
    QString e;
    complements::InstalaComplementos();
    const auto tasa = [](const char *t) { return Decimal::fromString(QString::fromLatin1(t)); };
    lines::ImpuestoLinea iva{.retencionOTraslado = lines::kTraslado, .impuesto = QStringLiteral("IVA"),
                             .tipoFactor = QStringLiteral("Tasa"), .tasaOCuota = tasa("0.16")};
    lines::ImpuestoLinea ieps = iva;
    ieps.impuesto = QStringLiteral("IEPS");
    ieps.tasaOCuota = tasa("0.265");
    if (!db().scalar(QStringLiteral("SELECT COUNT(*) FROM ARTICULOS WHERE ARTICULO = 'REF-1'")).toInt())
        ASSERT_TRUE(s_emp->agregaArticulo(QStringLiteral("REF-1"), QStringLiteral("BEBIDA SABORIZADA"), QStringLiteral("1000"),
                                          QStringLiteral("31161500"), QStringLiteral("H87"), {iva, ieps}, &e))
            << e.toStdString();
    const QDateTime junio(QDate(2025, 6, 10), QTime(18, 0), Qt::UTC);

    EmpresaReal::Captura conIeps;
    conIeps.lineas = {{QStringLiteral("REF-1"), QStringLiteral("1"), {}}};
    conIeps.ahoraUtc = junio;
    EmpresaReal::Captura conLocales;
    conLocales.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), {}}};
    conLocales.folioTempImpLocales = test::CapturarLocales(db(), {{true, "ISH", 3, 30}, {false, "RET LOCAL", 2, 20}}).folioTemp;
    conLocales.ahoraUtc = junio.addDays(1);
    EmpresaReal::Captura nota = EmpresaReal::capturaNotaCredito();
    nota.lineas = {{QStringLiteral("REF-1"), QStringLiteral("1"), QStringLiteral("200")}};
    nota.ahoraUtc = junio.addDays(2);

    const auto mes = [&] { return shell::polizaGENERAL(db(), QStringLiteral("6"), 2025); };
    const struct {
        const char *caso;
        EmpresaReal::Captura captura;
        bool venta;
        QStringList impuestos; // what the CFDI must carry
    } casos[] = {
        {"IEPS invoice", conIeps, true, {"3 IVA POR PAGAR   160.00", "3 IEPS POR PAGAR  265.00"}},
        {"local taxes", conLocales, true, {"1 RET LOCAL RETENIDO 20.00 ", "3 ISH POR PAGAR  30.00"}},
        {"IEPS credit note", nota, false, {"1 IVA 32.00 ", "1 IEPS 53.00 "}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        const auto g = s_emp->captura(c.captura, &e);
        ASSERT_TRUE(g.folio) << e.toStdString();
        const auto r = s_emp->genera(g);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        const MontosCfdi cfdi = leeCfdi(r.rutaXml);

        const auto entrada = c.venta ? shell::poliza(db(), g.serie, int(g.folio)) : shell::polizaNC(db(), g.serie, int(g.folio), 1);
        ASSERT_TRUE(entrada);
        const QStringList lineas = comoTexto(*entrada);
        EXPECT_EQ(lineas, entradaDelCfdi(cfdi, c.venta, c.venta ? QStringLiteral("IVA POR PAGAR ") : QStringLiteral("IVA"), lineas));
        for (const QString &t : c.impuestos)
            EXPECT_TRUE(lineas.contains(t)) << t.toStdString() << "\n" << lineas.join(u'\n').toStdString();
        // Line taxes named by their description, as an older program stored
        // them, book the same entry (the month's below too).
        ASSERT_TRUE(test::ImpuestosPorDescripcion(db(), g.serie, g.folio));
        ASSERT_GT(db().scalar(QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND IMPUESTO = 'IVA'"),
                              {g.serie, g.folio}).toInt(), 0);
        const auto porDescripcion = c.venta ? shell::poliza(db(), g.serie, int(g.folio)) : shell::polizaNC(db(), g.serie, int(g.folio), 1);
        ASSERT_TRUE(porDescripcion);
        EXPECT_EQ(comoTexto(*porDescripcion), lineas);
        RpPoliza impresa(*entrada);
        const QString texto = pdfTexto(impresa);
        EXPECT_EQ(impresa.cargos, impresa.abonos);
        for (const QString &t : c.impuestos)
            EXPECT_TRUE(texto.contains(t.section(u' ', 1).section(u' ', 0, -3).trimmed())) << t.toStdString();

        // The month's entry books it alike.
        const auto delMes = mes();
        ASSERT_TRUE(delMes);
        QList<shell::LineaPoliza> suyas;
        for (const auto &l : *delMes)
            if (l.serie == clave(g))
                suyas << l;
        const QStringList enElMes = comoTexto(suyas);
        EXPECT_EQ(enElMes, entradaDelCfdi(cfdi, c.venta, c.venta ? QStringLiteral("IVA POR PAGAR") : QStringLiteral("IVA"), enElMes));
    }
    const auto delMes = mes();
    ASSERT_TRUE(delMes);
    RpPolizaGral general(*delMes);
    const QString todo = pdfTexto(general);
    EXPECT_EQ(general.pages->pageCount(), 3);
    for (const char *t : {"IEPS POR PAGAR", "ISH POR PAGAR", "RET LOCAL RETENIDO", "IEPS"})
        EXPECT_TRUE(todo.contains(QString::fromUtf8(t))) << t;
}

// Typed as the user types, into the box that has the focus (the combo box
// itself, which hands the keys to its line edit, its list once it is open):
// lower case comes in capitals and is completed from the list, a refused key
// is not entered, Enter and leaving the box look the customer up.
TEST_F(Reportes, CajasDeClienteCompletanYBuscan)
{
    QWidget ventana;
    auto *rfc = new QComboBox(&ventana);
    auto *nombre = new QComboBox(&ventana);
    auto *otro = new QLineEdit(&ventana);
    auto *capa = new QVBoxLayout(&ventana);
    for (QWidget *w : std::initializer_list<QWidget *>{rfc, nombre, otro})
        capa->addWidget(w);
    CajasCliente cajas(db(), rfc, nombre);
    cajas.cargarListas();
    ASSERT_GE(rfc->count(), 2);
    ventana.show();
    QApplication::setActiveWindow(&ventana);
    rfc->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), rfc);

    test::Teclea(&ventana, QStringLiteral("po"));
    EXPECT_EQ(rfc->currentText(), kRfcApostrofe);
    EXPECT_EQ(rfc->lineEdit()->cursorPosition(), 2);
    EXPECT_EQ(rfc->lineEdit()->selectedText(), kRfcApostrofe.mid(2));
    EXPECT_TRUE(forms::ListaAbierta(rfc));
    // Backspace drops the completion and does not complete again.
    test::Tecla(&ventana, Qt::Key_Backspace);
    EXPECT_EQ(rfc->currentText(), "PO");
    // Refused in the RFC box: a blank, a hyphen, a composed accent and the
    // Ctrl shortcuts; the list stays down.
    test::Teclea(&ventana, QStringLiteral(" -"));
    QInputMethodEvent compuesta;
    compuesta.setCommitString(QStringLiteral("á"));
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &compuesta);
    EXPECT_EQ(rfc->currentText(), "PO");
    test::Tecla(&ventana, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(rfc->lineEdit()->hasSelectedText());
    EXPECT_TRUE(forms::ListaAbierta(rfc));
    test::Teclea(&ventana, QStringLiteral("a"));
    EXPECT_EQ(rfc->currentText(), kRfcApostrofe);
    test::Tecla(&ventana, Qt::Key_Return);
    EXPECT_FALSE(forms::ListaAbierta(rfc));
    EXPECT_EQ(nombre->currentText(), kNombreApostrofe);
    // Emptying one empties both.
    rfc->setEditText(QString());
    EXPECT_EQ(nombre->currentText(), "");
    // A name with an apostrophe and an accent, typed in lower case; leaving
    // the box looks it up.
    nombre->setFocus();
    test::Teclea(&ventana, QStringLiteral("o'brien á"));
    EXPECT_EQ(nombre->currentText(), kNombreApostrofe);
    EXPECT_EQ(rfc->currentText(), "");
    test::Tecla(&ventana, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), nombre);
    EXPECT_EQ(rfc->currentText(), kRfcApostrofe);
    // An RFC of no customer leaves the name as it was.
    EXPECT_FALSE(BuscarClientePorRfc(db(), QStringLiteral("XEXX010101000")));
}

// In the window, typing drops the box's list down and the keys go on into
// the box while it is open; a refused key still drops it; Enter closes it
// and fills the other box.
TEST_F(Reportes, CajasDeClienteAbrenSuListaAlEscribir)
{
    frmReportes w(db());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    auto *pestanas = w.findChild<QTabWidget *>();
    ASSERT_TRUE(pestanas);
    for (int i = 0; i < pestanas->count(); ++i)
        if (pestanas->widget(i)->isAncestorOf(w.txtRFC()))
            pestanas->setCurrentIndex(i);
    w.show();
    QApplication::setActiveWindow(&w);
    QComboBox *rfc = w.txtRFC();
    rfc->setFocus();
    test::Teclea(&w, QStringLiteral("p"));
    ASSERT_TRUE(forms::ListaAbierta(rfc));
    EXPECT_EQ(rfc->completer()->popup()->currentIndex().data().toString(), kRfcApostrofe);
    test::Teclea(&w, QStringLiteral("o"));
    EXPECT_EQ(rfc->currentText(), kRfcApostrofe);
    EXPECT_EQ(rfc->lineEdit()->selectedText(), kRfcApostrofe.mid(2));
    EXPECT_TRUE(forms::ListaAbierta(rfc));
    test::Tecla(&w, Qt::Key_Backspace);
    EXPECT_EQ(rfc->currentText(), u"PO");
    test::Teclea(&w, QStringLiteral("-"));
    EXPECT_EQ(rfc->currentText(), u"PO");
    EXPECT_TRUE(forms::ListaAbierta(rfc));
    test::Teclea(&w, QStringLiteral("a"));
    EXPECT_EQ(rfc->currentText(), kRfcApostrofe);
    test::Tecla(&w, Qt::Key_Return);
    EXPECT_FALSE(forms::ListaAbierta(rfc));
    EXPECT_EQ(w.txtNombreCliente()->currentText(), kNombreApostrofe);

    // In a narrow box the list of names still reads whole.
    QComboBox *nombre = w.txtNombreCliente();
    nombre->setFixedWidth(60);
    nombre->setEditText(QString());
    nombre->setFocus();
    test::Teclea(&w, kNombreApostrofe.left(1));
    ASSERT_TRUE(forms::ListaAbierta(nombre));
    QAbstractItemView *lista = nombre->completer()->popup();
    EXPECT_GT(lista->sizeHintForColumn(0), nombre->width());
    EXPECT_GE(lista->width(), lista->sizeHintForColumn(0));
}

TEST_F(Reportes, VentanaMuestraElDisenoElegido)
{
    ui::ScopedRecordingMessages rec;
    std::optional<test::RelojMexico> reloj(std::in_place);
    frmReportes w(db());
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    // On a machine on UTC already a day ahead, the filters start on Mexico's today.
    EXPECT_EQ(w.dtpfecha()->date(), reloj->hoyMexico());
    EXPECT_EQ(w.dtpfechafin()->date(), reloj->hoyMexico());
    EXPECT_EQ(w.dtpAnio()->date().year(), reloj->hoyMexico().year());
    EXPECT_EQ(w.dtpfecha()->text(), reloj->hoyMexico().toString(QStringLiteral("dd/MM/yyyy")));
    reloj.reset();
    std::vector<std::shared_ptr<report::Report>> mostrados;
    w.setMostrador([&](std::shared_ptr<report::Report> r) { mostrados.push_back(std::move(r)); });
    EXPECT_TRUE(w.optFacturas()->isChecked());
    EXPECT_EQ(w.CmbPeriodo()->currentIndex(), -1);
    EXPECT_EQ(w.txtSerie()->currentText(), "A");

    w.CmdSHP_Click();
    ASSERT_EQ(rec.box.entries.size(), 1u);
    EXPECT_EQ(rec.box.entries[0].text, kMsgSinPeriodo);
    // A plain OK box under the program's title.
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(rec.box.entries[0].title, shell::TituloPrograma());

    // Read on a worker with its own connection; meanwhile the wait window
    // is the one window opened, the window takes no input, and nothing is said.
    w.CmbPeriodo()->setCurrentIndex(2);
    w.dtpAnio()->setDate(QDate(2025, 1, 1));
    const QWidgetList antesDeLeer = QApplication::topLevelWidgets();
    QStringList abiertasAlLeer;
    bool leyendo = false, habilitadaAlLeer = true;
    QTimer::singleShot(0, &w, [&] {
        leyendo = true;
        habilitadaAlLeer = w.isEnabled();
        for (QWidget *v : QApplication::topLevelWidgets())
            if (!antesDeLeer.contains(v) && v->isVisible())
                abiertasAlLeer << (qobject_cast<net::WaitWindow *>(v) ? qobject_cast<net::WaitWindow *>(v)->text()
                                                                      : v->metaObject()->className());
    });
    w.CmdSHP_Click();
    EXPECT_TRUE(leyendo);
    EXPECT_EQ(abiertasAlLeer, QStringList{QStringLiteral("      Generando Reporte Espere...")});
    EXPECT_FALSE(habilitadaAlLeer);
    EXPECT_TRUE(w.isEnabled());
    for (QWidget *v : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<net::WaitWindow *>(v) && v->isVisible());
    EXPECT_EQ(rec.box.entries.size(), 1u) << rec.box.texts().join(u'\n').toStdString();
    ASSERT_EQ(mostrados.size(), 1u);
    EXPECT_TRUE(dynamic_cast<ArRepDoc *>(mostrados[0].get()));
    EXPECT_EQ(mostrados[0]->data->rowCount(), 4);

    w.chkDetallePeriodo()->setChecked(true);
    w.chkDetalleImpuestosPeriodo()->setChecked(true);
    w.CmdSHP_Click();
    EXPECT_EQ(mostrados.size(), 1u);
    EXPECT_EQ(rec.box.entries.back().text, kMsgUnSoloDetalle);
    EXPECT_EQ(rec.box.entries.back().kind, ui::RecordingMessageBox::Kind::Plain);

    // A month without documents shows nothing and says nothing.
    const auto antes = rec.box.entries.size();
    w.chkDetallePeriodo()->setChecked(false);
    w.CmbPeriodo()->setCurrentIndex(0);
    w.CmdSHP_Click();
    EXPECT_EQ(mostrados.size(), 1u);
    EXPECT_EQ(rec.box.entries.size(), antes);

    w.optRecPag()->setChecked(true);
    w.CmbPeriodo()->setCurrentIndex(2);
    w.CmdSHP_Click();
    ASSERT_EQ(mostrados.size(), 2u);
    EXPECT_TRUE(dynamic_cast<ArRepCobranzaPag *>(mostrados[1].get()));

    // A layout that cannot be read is said in words through the button; the
    // window stays and shows nothing.
    QPushButton *emitidos = nullptr;
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Documentos Emitidos"))
            emitidos = b;
    ASSERT_TRUE(emitidos);
    QTemporaryDir vacia;
    qputenv("NUV_LAYOUT_DIR", vacia.path().toUtf8());
    w.optFacturas()->setChecked(true);
    rec.box.clear();
    emitidos->click();
    qunsetenv("NUV_LAYOUT_DIR");
    ASSERT_EQ(rec.box.entries.size(), 1u);
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    EXPECT_TRUE(rec.box.entries[0].text.startsWith(QStringLiteral("No se pudo leer el diseño ARREPDOC")))
        << rec.box.entries[0].text.toStdString();
    EXPECT_EQ(mostrados.size(), 2u);
}

} // namespace
