// The Carta Porte windows on the smallest screen the program is used on:
// their buttons stay on the screen, the main window scrolls in one place
// only, and the mouse wheel over a number box scrolls instead of editing.

#include "support/TestDb.h"

#include "CapturaCartaPorte.h"
#include "cartaporte/frmCartaPorte.h"
#include "cartaporte/frmCarroFerroviario.h"
#include "cartaporte/frmContenedorMaritimo.h"
#include "cartaporte/frmFiguraTransporte.h"
#include "cartaporte/frmMercanciaCartaPorte.h"
#include "cartaporte/frmUbicacionCP.h"
#include "platform/ui/Desplazamiento.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QMainWindow>
#include <QMdiArea>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using namespace nuv::test::cp;
using test::EmpresaReal;

namespace {

// The areas of the window that show a scroll bar now.
QStringList conBarras(const QWidget &ventana)
{
    QStringList r;
    for (const QScrollArea *s : ventana.findChildren<QScrollArea *>())
        if (s->isVisible() && s->verticalScrollBar()->isVisible())
            r << (s->widget() ? s->widget()->objectName() : QString());
    return r;
}

// A 1366x768 screen less a title bar and a panel: what the window cannot
// shrink below must fit there.
bool cabeEn1366(const QWidget &w)
{
    const QSize minimo = w.minimumSizeHint().expandedTo(w.minimumSize());
    return minimo.width() <= 1366 && minimo.height() <= 700;
}

} // namespace

TEST(VentanasEnPantalla, MercanciaYCartaPorteCabenYLaRuedaDesplaza)
{
    NUV_TEST_DATABASE(t);
    ui::ScopedRecordingMessages mensajes;
    ui::RuedaDesplaza::instala();
    CapturaConLlave f;
    NUV_PREPARA(f.prepara(*t));
    const QRect pantalla = QApplication::primaryScreen()->availableGeometry();

    {
        // Taller than the screen as laid out: the pages scroll, "Agregar" stays in sight.
        const ContextoCartaPorte ctx{QStringLiteral("3.1"), QStringLiteral("No"), QString(), QStringLiteral("Federal")};
        frmMercanciaCartaPorte d(f.db(), f.c, ctx, 0, [] {});
        d.show();
        QApplication::processEvents();
        EXPECT_TRUE(cabeEn1366(d));
        EXPECT_LE(d.height(), pantalla.height());
        EXPECT_LE(d.width(), pantalla.width());
        QPushButton *agregar = nullptr;
        for (QPushButton *b : d.findChildren<QPushButton *>())
            if (b->text() == QLatin1String("Agregar"))
                agregar = b;
        ASSERT_TRUE(agregar);
        EXPECT_TRUE(d.rect().contains(QRect(agregar->mapTo(&d, QPoint(0, 0)), agregar->size())));
        // Every tab's caption in sight where the screen has the room.
        auto *tabs = d.findChild<QTabWidget *>();
        ASSERT_TRUE(tabs);
        if (pantalla.width() >= 1000)
            EXPECT_GE(tabs->width(), tabs->tabBar()->sizeHint().width());
    }

    {
        // The other capture dialogs, each inside the screen.
        frmFiguraTransporte figura(f.db(), f.c, 0, QStringLiteral("Federal"), [] {});
        frmCarroFerroviario carro(f.db(), f.c, 0, [] {});
        frmContenedorMaritimo contenedor(f.db(), f.c, 0, [] {});
        CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        ASSERT_TRUE(c.abrir(f.k.folio));
        frmComplementoCartaPorteUbicacion ubicacion(c, 0);
        for (QDialog *d : std::initializer_list<QDialog *>{&figura, &carro, &contenedor, &ubicacion}) {
            d->show();
            QApplication::processEvents();
            EXPECT_LE(d->height(), pantalla.height()) << d->metaObject()->className();
            EXPECT_LE(d->width(), pantalla.width()) << d->metaObject()->className();
            EXPECT_TRUE(cabeEn1366(*d)) << d->metaObject()->className();
            d->hide();
        }
    }

    for (const char *sql : {"INSERT INTO CAT_TRANSPORTE_CP (C_TRANSPORTE, DESCRIPCION) VALUES ('01', 'Autotransporte')",
                            "INSERT INTO CAT_CLAVEUNIDADPESO_CP (C_UNIDAD, NOMBRE) VALUES ('KGM', 'Kilogramo')"})
        ASSERT_TRUE(f.db().exec(QString::fromUtf8(sql))) << f.db().lastError().toStdString();
    // The main window's work area on a 1366x768 screen, below its menu and toolbar.
    QMainWindow principal;
    auto *area = new QMdiArea;
    principal.setCentralWidget(area);
    principal.resize(1366, 600);
    principal.show();
    auto *w = new frmComplementoCartaPorte(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    w->FOLIOCP = f.k.folio;
    ASSERT_TRUE(w->Form_Load());
    ui::abreSubventana(area, w);
    QApplication::processEvents();
    auto *tabs = w->findChild<QTabWidget *>();
    ASSERT_TRUE(tabs);
    // No page needs the window's own frame to scroll, nor one area inside another.
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        const QList<QTabWidget *> subs = tabs->widget(i)->findChildren<QTabWidget *>();
        for (QTabWidget *sub : subs)
            for (int j = 0; j < sub->count(); ++j) {
                sub->setTabEnabled(j, true);
                sub->setCurrentIndex(j);
                QApplication::processEvents();
                EXPECT_LE(conBarras(principal).size(), 1) << i << "/" << j;
                EXPECT_FALSE(conBarras(principal).contains(w->objectName())) << i << "/" << j;
            }
        EXPECT_FALSE(conBarras(principal).contains(w->objectName())) << i;
    }

    // The wheel over the vehicle's weight, which has no focus: the page scrolls, the weight stays.
    tabs->setCurrentIndex(1);
    auto *tipo = w->findChild<QTabWidget *>(QStringLiteral("TabTipoDeTransporte"));
    ASSERT_TRUE(tipo);
    tipo->setTabEnabled(1, true);
    tipo->setCurrentIndex(1);
    w->TDBNPesoBrutoVehicular->setValue(10);
    QApplication::processEvents();
    QScrollArea *pagina = nullptr;
    for (QWidget *p = w->TDBNPesoBrutoVehicular->parentWidget(); p && !pagina; p = p->parentWidget())
        pagina = qobject_cast<QScrollArea *>(p);
    ASSERT_TRUE(pagina);
    pagina->verticalScrollBar()->setValue(0);
    const auto gira = [&](QWidget *destino) {
        const QPointF centro(destino->width() / 2.0, destino->height() / 2.0);
        QWheelEvent rueda(centro, destino->mapToGlobal(centro), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(destino, &rueda);
    };
    // The wheel alone gives it no focus (Qt would, and the focus would let it edit).
    EXPECT_EQ(w->TDBNPesoBrutoVehicular->focusPolicy(), Qt::StrongFocus);
    gira(w->TDBNPesoBrutoVehicular);
    EXPECT_EQ(w->TDBNPesoBrutoVehicular->value(), 10.0);
    if (pagina->verticalScrollBar()->maximum() > 0)
        EXPECT_GT(pagina->verticalScrollBar()->value(), 0);
    // Nor while the user works in the box: the wheel reaches the next field.
    w->TDBNPesoBrutoVehicular->setFocus();
    QApplication::processEvents();
    gira(w->TDBNPesoBrutoVehicular);
    EXPECT_EQ(w->TDBNPesoBrutoVehicular->value(), 10.0);
}
