#include "platform/ui/Tamano.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QWidget>

namespace nuv::ui {

void tamanoInicial(QWidget* ventana, QSize minimo)
{
    if (!ventana)
        return;
    QSize deseado = ventana->sizeHint().expandedTo(minimo).expandedTo(ventana->minimumSizeHint());
    QSize espacio;
    if (!ventana->isWindow() && ventana->parentWidget()) {
        // A parent not yet laid out has no size to go by.
        if (ventana->parentWidget()->isVisible())
            espacio = ventana->parentWidget()->size();
    } else {
        const QScreen* pantalla = ventana->screen() ? ventana->screen() : QGuiApplication::primaryScreen();
        if (pantalla)
            espacio = pantalla->availableGeometry().size();
    }
    if (espacio.isValid() && !espacio.isEmpty())
        deseado = deseado.boundedTo(espacio);
    ventana->resize(deseado);
}

void anchoParaImportes(std::initializer_list<QWidget*> cajas)
{
    for (QWidget* c : cajas)
        if (c)
            // The box's frame and inner margins on both sides.
            c->setMinimumWidth(c->fontMetrics().horizontalAdvance(QStringLiteral("$999,999,999.99")) + 12);
}

void encabezadosEnteros(QTableView* rejilla)
{
    if (!rejilla)
        return;
    QHeaderView* h = rejilla->horizontalHeader();
    for (int c = 0; c < h->count(); ++c) {
        const int necesita = h->sectionSizeHint(c);
        if (rejilla->isColumnHidden(c) || rejilla->columnWidth(c) >= necesita)
            continue;
        h->setMaximumSectionSize(std::max(h->maximumSectionSize(), necesita));
        rejilla->setColumnWidth(c, necesita);
    }
}

} // namespace nuv::ui
