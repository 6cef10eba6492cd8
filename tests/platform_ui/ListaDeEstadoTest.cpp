// A run's status list laid out from the sizes its lines had when they came
// looks as the list measured line by line: same places, same horizontal
// reach for a line longer than the list, and the newest line in sight.

#include "platform/ui/ListaDeEstado.h"

#include <QApplication>
#include <QListWidget>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace nuv;

TEST(ListaDeEstado, LasLineasQuedanComoLasMideLaListaYLaUltimaALaVista)
{
    QListWidget medida, agregada;
    for (QListWidget *l : {&medida, &agregada}) {
        l->resize(420, 160);
        l->show();
    }
    QStringList lineas;
    for (int i = 1; i <= 60; ++i)
        lineas << QStringLiteral("Documento A%1 generado").arg(i);
    lineas[20] = QStringLiteral("A21: El PAC respondió: CFDI40145 - El campo Nombre del receptor debe pertenecer al nombre "
                                "asociado al RFC registrado en el campo Rfc del Receptor.");
    lineas[41] = QString();
    for (const QString &t : lineas) {
        medida.addItem(t);
        medida.setCurrentRow(medida.count() - 1);
        ui::agregaAlFinal(&agregada, t);
        QApplication::processEvents();
    }

    ASSERT_EQ(agregada.count(), lineas.size());
    EXPECT_EQ(agregada.currentRow(), lineas.size() - 1);
    for (int i = 0; i < lineas.size(); ++i) {
        EXPECT_EQ(agregada.item(i)->text(), lineas[i]);
        EXPECT_EQ(agregada.visualItemRect(agregada.item(i)), medida.visualItemRect(medida.item(i))) << "line " << i;
    }
    EXPECT_GT(agregada.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(agregada.horizontalScrollBar()->maximum(), medida.horizontalScrollBar()->maximum());
    EXPECT_EQ(agregada.verticalScrollBar()->value(), medida.verticalScrollBar()->value());
    EXPECT_TRUE(agregada.viewport()->rect().intersects(agregada.visualItemRect(agregada.item(agregada.count() - 1))));
}
