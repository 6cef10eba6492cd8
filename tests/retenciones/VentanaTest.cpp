// The capture window offscreen: it opens on the company's branch and series,
// shows the complement tabs on demand, and generates a receipt.

#include "Fixture.h"

#include "platform/ui/MessageBox.h"
#include "retenciones/frmRetenciones.h"
#include "stamping/AlmacenTimbre.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

using namespace nuv;
using namespace nuv::retenciones;
using namespace nuv::retenciones::prueba;

namespace {

class Ventana : public Empresa {};

TEST_F(Ventana, AbreCapturaYGenera)
{
    ui::ScopedRecordingMessages rec;
    frmRetenciones w(db(), contexto());
    w.show();
    auto *serie = w.findChild<QComboBox *>(QStringLiteral("txtSerie"));
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("SSTab1"));
    ASSERT_TRUE(serie && tabs);
    EXPECT_EQ(serie->currentText(), kSerie);
    EXPECT_FALSE(tabs->isTabVisible(2));
    w.findChild<QCheckBox *>(QStringLiteral("chkIntereses"))->setChecked(true);
    EXPECT_TRUE(tabs->isTabVisible(2));
    w.findChild<QCheckBox *>(QStringLiteral("chkIntereses"))->setChecked(false);
    EXPECT_FALSE(tabs->isTabVisible(2));

    capturaBase(w.modelo());
    w.mostrar();
    EXPECT_EQ(w.findChild<QTableWidget *>(QStringLiteral("MSFGRetencion"))->rowCount(), 2);
    EXPECT_EQ(w.findChild<QTableWidget *>(QStringLiteral("MSFGRetencion"))->item(1, 4)->text(), QStringLiteral("$1,066.67"));
    w.findChild<QPushButton *>(QStringLiteral("cmdGenerar"))->click();
    bool generada = false;
    for (const QString &t : rec.box.texts())
        generada = generada || t.contains(QStringLiteral("GENERADA EXITOSAMENTE"));
    EXPECT_TRUE(generada) << rec.box.texts().join(u'\n').toStdString();
    // Reset for the next receipt: no lines, the receiver kept.
    EXPECT_EQ(w.findChild<QTableWidget *>(QStringLiteral("MSFGRetencion"))->rowCount(), 0);
    EXPECT_EQ(w.modelo().captura.nombre, kNombreNacional);
}

// The period shows a month and the fiscal year a year, in Spanish; the
// totals follow the lines and the withheld one is not typed.
TEST_F(Ventana, PeriodoPorMesYAnioYTotalesCalculados)
{
    ui::ScopedRecordingMessages rec;
    frmRetenciones w(db(), contexto());
    w.show();
    auto *ini = w.findChild<QDateEdit *>(QStringLiteral("DTPInicial"));
    auto *anio = w.findChild<QDateEdit *>(QStringLiteral("DTPAnio"));
    ASSERT_TRUE(ini && anio);
    ini->setDate(QDate(2025, 3, 1));
    EXPECT_EQ(ini->text(), QStringLiteral("marzo"));
    anio->setDate(QDate(2025, 6, 30));
    EXPECT_EQ(anio->text(), QStringLiteral("2025"));
    // Only the years of c_Ejercicio in force: none before 2021, none ahead.
    EXPECT_EQ(anio->minimumDate(), QDate(2021, 1, 1));
    EXPECT_LE(anio->maximumDate().year(), QDate::currentDate().year());

    auto caja = [&w](const char *n) { return w.findChild<QLineEdit *>(QString::fromLatin1(n)); };
    auto combo = [&w](const char *n) { return w.findChild<QComboBox *>(QString::fromLatin1(n)); };
    caja("tdbBaseRet")->setText(QStringLiteral("1000"));
    caja("tdbmontoRet")->setText(QStringLiteral("100"));
    combo("txtTipoImpuesto")->setCurrentIndex(0);   // 001 - ISR
    combo("txttipopagret")->setCurrentIndex(3);     // 04 - Pago provisional ISR
    w.findChild<QPushButton *>(QStringLiteral("cmdAgregarPartida"))->click();
    EXPECT_EQ(caja("tdbmontototret")->text(), QStringLiteral("100.00"));
    EXPECT_TRUE(caja("tdbmontototret")->isReadOnly());
    EXPECT_EQ(caja("tdbmontototgrav")->text(), QStringLiteral("1000.00"));
    EXPECT_EQ(caja("tdbmontototop")->text(), QStringLiteral("1000.00"));
    caja("tdbmontototexento")->setText(QStringLiteral("250"));
    emit caja("tdbmontototexento")->editingFinished();
    EXPECT_EQ(caja("tdbmontototop")->text(), QStringLiteral("1250.00"));

    // A payment type of another tax is refused at Agregar.
    caja("tdbBaseRet")->setText(QStringLiteral("1000"));
    caja("tdbmontoRet")->setText(QStringLiteral("160"));
    combo("txtTipoImpuesto")->setCurrentIndex(0);   // ISR
    combo("txttipopagret")->setCurrentIndex(0);     // 01 - Pago definitivo IVA
    w.findChild<QPushButton *>(QStringLiteral("cmdAgregarPartida"))->click();
    EXPECT_EQ(w.findChild<QTableWidget *>(QStringLiteral("MSFGRetencion"))->rowCount(), 1);
    EXPECT_EQ(caja("tdbmontototret")->text(), QStringLiteral("100.00"));
}

// What the stamp's storage reported after the stamp was kept reaches the
// user: the PAC's test mode in its own alert, a QR failure in another box.
TEST_F(Ventana, AvisosDelTimbreGuardadoSeMuestran)
{
    const QString sinQr = QStringLiteral("No se pudo generar la imagen QR del recibo.");
    ui::ScopedRecordingMessages rec;
    ContextoCapturaRetenciones c = contexto();
    c.ganchos.timbrar = [&](const QString &, qint32) {
        stamping::ResultadoTimbrado t;
        t.estado = stamping::EstadoTimbrado::Timbrado;
        t.avisos = {stamping::kMsgModoPruebas, sinQr};
        return t;
    };
    frmRetenciones w(db(), c);
    w.show();
    capturaBase(w.modelo());
    w.mostrar();
    w.findChild<QPushButton *>(QStringLiteral("cmdGenerar"))->click();
    QStringList vistos;
    for (const auto &e : rec.box.entries)
        vistos << e.title + QStringLiteral(": ") + e.text;
    auto hay = [&](ui::RecordingMessageBox::Kind k, const QString &titulo, const QString &texto) {
        for (const auto &e : rec.box.entries)
            if (e.kind == k && e.title == titulo && e.text.contains(texto))
                return true;
        return false;
    };
    using K = ui::RecordingMessageBox::Kind;
    EXPECT_TRUE(hay(K::Info, kTituloNuv, QStringLiteral("GENERADA EXITOSAMENTE"))) << vistos.join(u'\n').toStdString();
    EXPECT_TRUE(hay(K::Warning, stamping::kTituloModoPruebas, stamping::kMsgModoPruebas)) << vistos.join(u'\n').toStdString();
    EXPECT_TRUE(hay(K::Warning, kTituloTimbrado, sinQr)) << vistos.join(u'\n').toStdString();
}

} // namespace
