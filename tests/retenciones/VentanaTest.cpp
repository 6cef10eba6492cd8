// The capture window offscreen: it opens on the company's branch and series,
// shows the complement tabs on demand, and generates a receipt.

#include "Fixture.h"

#include "platform/ui/MessageBox.h"
#include "retenciones/frmRetenciones.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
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

} // namespace
