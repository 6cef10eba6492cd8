#include "shell/forms/PanelesPlegables.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace nuv::forms {

namespace {

// The wheel over a page turns that page's bar.
class RuedaABarra : public QObject {
public:
    RuedaABarra(QScrollBar *barra, QObject *padre) : QObject(padre), m_barra(barra) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        QCoreApplication::sendEvent(m_barra, e);
        return true;
    }

private:
    QScrollBar *m_barra;
};

} // namespace

void PaginaPaneles::monta(QTabWidget *tabs, QScrollArea *fondo, const char *barra, QRect fondoTwips, QRect lugar, int left)
{
    const int i = tabs->indexOf(fondo);
    auto *hoja = new QWidget;
    tabs->insertTab(i, hoja, tabs->tabText(i));
    tabs->removeTab(i + 1);
    auto *capa = new QVBoxLayout(hoja);
    capa->setContentsMargins(pixeles(fondoTwips.left()),
                             std::max(0, pixeles(fondoTwips.top()) - tabs->tabBar()->sizeHint().height()), 0, 0);
    capa->addWidget(fondo, 1, Qt::AlignLeft | Qt::AlignTop);
    // The viewport keeps its designed size: aligned in the page's layout it
    // would shrink to its size hint, a few rows high.
    fondo->setFixedSize(pixeles(fondoTwips.width()), pixeles(fondoTwips.height()));
    fondo->setFrameShape(QFrame::NoFrame);
    fondo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget *movil = fondo->takeWidget();
    movil->setParent(fondo->viewport());
    movil->show();
    fondo->show();
    fondo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *b = new QScrollBar(Qt::Vertical, fondo);
    b->setObjectName(QString::fromLatin1(barra));
    b->setGeometry(pixeles(lugar.left()), pixeles(lugar.top()), pixeles(lugar.width()), pixeles(lugar.height()));
    b->raise();
    fondo->viewport()->installEventFilter(new RuedaABarra(b, fondo));
    this->barra(b, left);
    // The moving frames are light 3-D.
    movil->setAutoFillBackground(true);
    QPalette color = movil->palette();
    color.setColor(QPalette::Window, color.color(QPalette::Light));
    movil->setPalette(color);
}

void PaginaPaneles::barra(QScrollBar *b, int left)
{
    m_barra = b;
    m_left = left;
    b->setRange(0, 0);
    b->setSingleStep(100);
    b->setPageStep(500);
    // Dragging the thumb changes the value too (the bar tracks).
    QObject::connect(b, &QScrollBar::valueChanged, m_movil,
                     [this](int v) { m_movil->move(pixeles(m_left), -pixeles(v)); });
    m_movil->move(pixeles(left), 0);
}

void PaginaPaneles::coloca(QWidget *w, int left, int top, int width, int height)
{
    if (QLayout *l = m_movil->layout())
        l->removeWidget(w);
    m_twips.insert(w->objectName(), QRect(left, top, width, height));
    m_bloques.insert(w->objectName(), w);
    pinta(w->objectName());
}

void PaginaPaneles::pinta(const QString &bloque)
{
    const QRect t = m_twips.value(bloque);
    if (QWidget *w = m_bloques.value(bloque))
        w->setGeometry(pixeles(t.left()), pixeles(t.top()), pixeles(t.width()), pixeles(t.height()));
}

void PaginaPaneles::panel(const QString &nombre, QWidget *marco, QWidget *cuerpo, int top, int alto, const QStringList &mueve,
                          int plegado)
{
    // Every panel of a page has the same left and width, inside the page.
    coloca(marco, 120, top, std::min(10095, m_ancho - 120), plegado);
    // Its title row as designed: the title (a check box at 120, a label at
    // 360), "(opcional)", the "v" button and the rule; the body below it.
    QList<QWidget *> fila;
    if (QLayout *l = marco->layout()) {
        if (QLayout *titulo = l->itemAt(0) ? l->itemAt(0)->layout() : nullptr)
            for (int i = 0; i < titulo->count(); ++i)
                if (QWidget *w = titulo->itemAt(i)->widget())
                    fila << w;
        delete l;
    }
    for (QWidget *w : std::as_const(fila)) {
        const QSize t = w->sizeHint();
        if (qobject_cast<QPushButton *>(w))
            w->setGeometry(pixeles(9720), pixeles(120), pixeles(255), pixeles(255));
        else if (auto *e = qobject_cast<QLabel *>(w); e && e->text() == QLatin1String("(opcional)"))
            w->setGeometry(pixeles(8760), pixeles(120), t.width(), t.height());
        else
            w->setGeometry(qobject_cast<QCheckBox *>(w) ? pixeles(120) : pixeles(360), pixeles(120), t.width(), t.height());
    }
    for (QFrame *regla : marco->findChildren<QFrame *>(Qt::FindDirectChildrenOnly))
        if (regla->frameShape() == QFrame::HLine)
            regla->setGeometry(pixeles(240), pixeles(480), pixeles(9840) - pixeles(240), 1);
    cuerpo->hide();
    m_paneles.insert(nombre, {marco, cuerpo, alto, plegado, mueve});
}

void PaginaPaneles::pon(const QString &nombre, bool desplegado)
{
    const auto it = m_paneles.constFind(nombre);
    if (it == m_paneles.cend() || this->desplegado(nombre) == desplegado)
        return;
    const Panel &p = *it;
    // The shift is fixed per panel, whatever the others hold.
    const int desplazamiento = p.alto - p.plegado;
    m_twips[nombre].setHeight(desplegado ? p.alto : p.plegado);
    pinta(nombre);
    p.cuerpo->setGeometry(0, pixeles(495), p.marco->width(), pixeles(p.alto) - pixeles(495));
    p.cuerpo->setVisible(desplegado);
    for (const QString &otro : p.mueve)
        if (m_twips.contains(otro)) {
            m_twips[otro].translate(0, desplegado ? desplazamiento : -desplazamiento);
            pinta(otro);
        }
}

bool PaginaPaneles::desplegado(const QString &nombre) const
{
    const auto it = m_paneles.constFind(nombre);
    return it != m_paneles.cend() && m_twips.value(nombre).height() != it->plegado;
}

void PaginaPaneles::altoDesplegado(const QString &nombre, int alto)
{
    if (const auto it = m_paneles.find(nombre); it != m_paneles.end())
        it->alto = alto;
}

void PaginaPaneles::ajusta(const QString &ultimo)
{
    if (!m_twips.contains(ultimo))
        return;
    const QRect t = m_twips.value(ultimo);
    m_alto = t.top() + t.height() + m_fin;
    m_movil->setMinimumSize(pixeles(m_ancho), pixeles(m_alto));
    m_movil->resize(pixeles(m_ancho), pixeles(m_alto));
    // The maximum is a 16-bit integer; a page shorter than 5000 has nothing
    // to scroll and stays at its top.
    if (m_barra)
        m_barra->setMaximum(std::clamp(m_alto - 5000, 0, 32767));
}

void PanelesPlegables::agrega(std::initializer_list<Panel> paneles, QObject *contexto,
                              const std::function<void(const QString &)> &pulsado)
{
    for (const Panel &p : paneles) {
        const QString nombre = QString::fromLatin1(p.nombre);
        p.boton->setFixedSize(PaginaPaneles::pixeles(255), PaginaPaneles::pixeles(255));
        p.pagina->panel(nombre, p.marco, p.cuerpo, p.top, p.alto, p.mueve, p.plegado);
        m_paginaDe.insert(nombre, p.pagina);
        QObject::connect(p.boton, &QPushButton::clicked, contexto, [pulsado, nombre] { pulsado(nombre); });
    }
}

void PanelesPlegables::terminaEn(PaginaPaneles *pagina, const QString &ultimo)
{
    m_ultimo.insert(pagina, ultimo);
    pagina->ajusta(ultimo);
}

void PanelesPlegables::pon(const QString &nombre, bool desplegado)
{
    PaginaPaneles *p = m_paginaDe.value(nombre);
    if (!p)
        return;
    p->pon(nombre, desplegado);
    p->ajusta(m_ultimo.value(p));
}

bool PanelesPlegables::desplegado(const QString &nombre) const
{
    const PaginaPaneles *p = m_paginaDe.value(nombre);
    return p && p->desplegado(nombre);
}

void PintaBlanco(std::initializer_list<QWidget *> bloques)
{
    for (QWidget *w : bloques) {
        w->setAutoFillBackground(true);
        QPalette color = w->palette();
        color.setColor(QPalette::Window, Qt::white);
        w->setPalette(color);
    }
}

} // namespace nuv::forms
