#include "shell/grids/ListaCatalogo.h"

#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"
#include "ui_ListaCatalogo.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QtDebug>
#include <QLayout>
#include <QScrollBar>
#include <QHeaderView>

#include <algorithm>

namespace nuv::shell {

ListaCatalogo::ListaCatalogo(const QString& nombre, const QString& titulo, const QStringList& entradasBuscar,
                             const QList<ColumnaGrid>& columnas, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(nombre);
    Ui::ListaCatalogo f;
    f.setupUi(this);
    setWindowTitle(titulo);
    cmbBuscar = f.cmbBuscar;
    cmbBuscar->addItems(entradasBuscar);
    Text1 = f.Text1;
    forms::instalaFiltro(Text1, nullptr, true);
    DataGrid1 = f.DataGrid1;
    DataGrid1->setColumnCount(int(columnas.size()));
    for (int i = 0; i < columnas.size(); ++i) {
        DataGrid1->setHorizontalHeaderItem(i, new QTableWidgetItem(columnas[i].encabezado));
        // Twips to pixels, never narrower than the heading it shows.
        DataGrid1->setColumnWidth(i, std::max(columnas[i].ancho / 15, DataGrid1->horizontalHeader()->sectionSizeHint(i)));
        DataGrid1->setColumnHidden(i, columnas[i].ancho == 0);
    }
    // "Salir" is the window's cancel button: Esc closes the list.
    m_esc = new QShortcut(QKeySequence(Qt::Key_Escape), this, [this] { close(); });
    m_botones = f.capaBotones;
    connect(Text1, &QLineEdit::textChanged, this, &ListaCatalogo::busca);
}

QSize ListaCatalogo::sizeHint() const
{
    const QSize base = QWidget::sizeHint();
    int ancho = DataGrid1->verticalHeader()->sizeHint().width() + 2 * DataGrid1->frameWidth()
        + DataGrid1->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < DataGrid1->columnCount(); ++c)
        if (!DataGrid1->isColumnHidden(c))
            ancho += DataGrid1->columnWidth(c);
    const int alto = base.height() - DataGrid1->sizeHint().height() + DataGrid1->horizontalHeader()->sizeHint().height()
        + DataGrid1->verticalHeader()->defaultSectionSize() * 15 + 2 * DataGrid1->frameWidth();
    const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
    return QSize(std::max(base.width(), ancho + m.left() + m.right()), std::max(base.height(), alto));
}

void ListaCatalogo::sinSalidaConEsc()
{
    delete m_esc;
    m_esc = nullptr;
}

QPushButton* ListaCatalogo::agregaBoton(const char* nombre, const char* texto)
{
    auto* b = new QPushButton(QString::fromUtf8(texto), this);
    b->setObjectName(QString::fromLatin1(nombre));
    m_botones->insertWidget(m_botones->count() - 1, b);
    return b;
}

void ListaCatalogo::muestra(const QList<QStringList>& filas)
{
    DataGrid1->setRowCount(int(filas.size()));
    for (int r = 0; r < filas.size(); ++r)
        for (int c = 0; c < filas[r].size(); ++c) {
            auto* item = new QTableWidgetItem(filas[r][c]);
            if (c == m_derecha)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            DataGrid1->setItem(r, c, item);
        }
    if (!filas.isEmpty())
        DataGrid1->setCurrentCell(0, 0);
}

namespace {

// The engine's reason goes to the log; the user reads what failed.
void avisaFallaLista(const QString& titulo, const QString& error)
{
    qWarning().noquote() << "list" << titulo << error;
    ui::messages().error(QStringLiteral("No se pudo consultar la lista de ") + titulo + QStringLiteral(", intentelo nuevamente"));
}

} // namespace

void ListaCatalogo::actualiza()
{
    QString error;
    muestra(leeTodas(&error));
    if (!error.isEmpty())
        avisaFallaLista(windowTitle(), error);
    cmbBuscar->setCurrentIndex(0);
}

void ListaCatalogo::busca()
{
    if (cmbBuscar->currentIndex() < 0)
        return;
    QString error;
    const QList<QStringList> filas = buscaFilas(cmbBuscar->currentIndex(), Text1->text(), &error);
    if (!error.isEmpty()) {
        avisaFallaLista(windowTitle(), error);
        return;
    }
    muestra(filas);
}

int ListaCatalogo::filaActual() const
{
    const int r = DataGrid1->currentRow();
    return r >= 0 && r < DataGrid1->rowCount() ? r : -1;
}

void ListaCatalogo::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        actualiza();
    QWidget::changeEvent(e);
}

void ListaCatalogo::showEvent(QShowEvent* e)
{
    actualiza();
    QWidget::showEvent(e);
}

} // namespace nuv::shell
