#include "invoicing/ControlesCaptura.h"

#include "invoicing/ReglasCaptura.h"
#include "platform/db/Db.h"
#include "shell/forms/Campos.h"
#include "shell/forms/ListaAlEscribir.h"

#include <QCheckBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace nuv::invoicing {

QComboBox *CajaLista(QWidget *padre, const char *nombre, bool editable)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

QLineEdit *CajaTexto(QWidget *padre, const char *nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    return e;
}

QPushButton *BotonCaptura(QWidget *padre, const char *nombre, const QString &texto)
{
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

QTableWidget *GridCaptura(QWidget *padre, const char *nombre, const QStringList &titulos, int filasVisibles)
{
    auto *g = new QTableWidget(0, int(titulos.size()), padre);
    g->setObjectName(QString::fromLatin1(nombre));
    g->setHorizontalHeaderLabels(titulos);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    AjustaGridCaptura(g, filasVisibles);
    return g;
}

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

void ColocaEnFilas(QWidget *contenedor, QGridLayout *filas, const QList<int> &left, const QList<int> &ancho)
{
    QList<std::tuple<QWidget *, int, int, int>> campos;
    for (int i = 0; i < filas->count(); ++i)
        if (QWidget *c = filas->itemAt(i)->widget()) {
            int fila, columna, alto, span;
            filas->getItemPosition(i, &fila, &columna, &alto, &span);
            campos << std::tuple{c, fila, columna, span};
        }
    delete contenedor->layout();
    for (const auto &[c, fila, columna, span] : std::as_const(campos)) {
        const int derecha = left[columna + span - 1] + ancho[columna + span - 1];
        c->setGeometry(PaginaPaneles::pixeles(left[columna]), PaginaPaneles::pixeles(120 + 420 * fila),
                       PaginaPaneles::pixeles(derecha) - PaginaPaneles::pixeles(left[columna]), c->sizeHint().height());
    }
}

void AjustaGridCaptura(QTableWidget *g, int filasVisibles)
{
    // In a scrolled tab a grid shrinks to one row unless it asks for its rows.
    g->setMinimumHeight(g->horizontalHeader()->sizeHint().height()
                        + g->verticalHeader()->defaultSectionSize() * filasVisibles + 2 * g->frameWidth());
    forms::ajustaColumnas(g);
}

PanelPlegable CreaPanelPlegable(QWidget *padre, const char *nombre, QWidget *titulo, const char *boton, bool opcional)
{
    const QString n = QString::fromLatin1(nombre);
    auto *f = new QFrame(padre);
    f->setObjectName(n);
    f->setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(f);
    auto *fila = new QHBoxLayout;
    if (qobject_cast<QLabel *>(titulo))
        titulo->setObjectName(QStringLiteral("lblF") + n.mid(1));
    fila->addWidget(titulo);
    fila->addStretch();
    if (opcional) {
        auto *o = new QLabel(QStringLiteral("(opcional)"), f);
        o->setStyleSheet(QStringLiteral("color: gray"));
        fila->addWidget(o);
    }
    auto *b = new QPushButton(QStringLiteral("v"), f);
    b->setObjectName(QString::fromLatin1(boton));
    b->setFixedSize(22, 22);
    fila->addWidget(b);
    v->addLayout(fila);
    auto *c = new QWidget(f);
    c->setObjectName(n + QStringLiteral("Contenido"));
    v->addWidget(c);
    c->hide(); // panels start folded
    return {f, b, c};
}

void LlenaListasClientes(db::Db &db, QComboBox *rfc, QComboBox *nombre, bool conClientes)
{
    for (auto [caja, columna] : {std::pair{rfc, QStringLiteral("RFC")}, std::pair{nombre, QStringLiteral("CONTRIBUYENTE")}}) {
        {
            // Filling the list is no change of the box's text: only the
            // emptying below is, when there was text to empty.
            const QString texto = caja->currentText();
            const QSignalBlocker callado(caja), sinTexto(caja->lineEdit());
            caja->clear();
            // The column comes from this list, never from input.
            if (conClientes) {
                db::Query q = db.query(QStringLiteral("SELECT ID, %1 FROM CLIENTES ORDER BY %1").arg(columna));
                while (q.next())
                    caja->addItem(q.text(columna), q.value(QStringLiteral("ID")));
            }
            caja->setCurrentIndex(-1);
            caja->setEditText(texto);
        }
        caja->setEditText(QString());
    }
}

void BorraReceptor(const CajasReceptor &c)
{
    for (QComboBox *b : {c.rfc, c.nombre, c.colonia, c.ciudad, c.estado, c.delegacion, c.pais})
        b->setEditText(QString());
    for (QLineEdit *e : {c.direccion, c.codigoPostal, c.correo, c.numCtaPag})
        e->clear();
}

bool DireccionPorCodigoPostal(db::Db &db, const CajasReceptor &c, const QString &cp, bool cualquierPais)
{
    const auto dom = ConsultaCodigoPostal(db, cp, cualquierPais ? QStringLiteral("MEX") : c.pais->currentText());
    if (!dom)
        return false;
    const QList<QPair<QComboBox *, QStringList>> listas{
        {c.estado, dom->estados}, {c.delegacion, dom->municipios}, {c.ciudad, dom->localidades}, {c.colonia, dom->colonias}};
    for (const auto &[caja, l] : listas) {
        caja->clear();
        caja->addItems(l);
        caja->setCurrentIndex(l.isEmpty() ? -1 : 0);
    }
    return true;
}

void ConectaRfcGenerico(const CajasReceptor &c, QObject *contexto)
{
    QComboBox *rfc = c.rfc;
    QObject::connect(c.nacional, &QRadioButton::clicked, contexto, [rfc] { rfc->setEditText(kRfcGenericoNacional); });
    QObject::connect(c.extranjero, &QRadioButton::clicked, contexto, [rfc] { rfc->setEditText(kRfcGenericoExtranjero); });
}

void QuitaRfcGenerico(const CajasReceptor &c)
{
    const QString rfc = c.rfc->currentText();
    if (rfc == kRfcGenericoNacional || rfc == kRfcGenericoExtranjero)
        return;
    // An exclusive option keeps its mark unless it stops being exclusive for the moment.
    for (QRadioButton *o : {c.nacional, c.extranjero}) {
        o->setAutoExclusive(false);
        o->setChecked(false);
        o->setAutoExclusive(true);
    }
}

CompletadoReceptor::CompletadoReceptor(QComboBox *rfc, QComboBox *nombre, std::function<void()> vaciado, QObject *parent,
                                       std::function<void(QComboBox *)> llenar)
    : QObject(parent), m_rfc(rfc), m_nombre(nombre), m_vaciado(std::move(vaciado)), m_llenar(std::move(llenar))
{
    for (QComboBox *c : {rfc, nombre}) {
        // The keys reach the box itself, which hands them to its line.
        c->installEventFilter(this);
        c->lineEdit()->installEventFilter(this);
        // The open list passes its keys on to the box.
        if (m_llenar)
            forms::ListaAlEscribir(c, this);
        // Every change of the text, typed or set by code (a fill too).
        connect(c, &QComboBox::editTextChanged, this, [this, c] { editado(c); });
    }
}

QComboBox *CompletadoReceptor::cajaDe(QObject *o) const
{
    for (QComboBox *c : {m_rfc, m_nombre})
        if (o == c || o == c->lineEdit() || (c->completer() && o == c->completer()->popup()))
            return c;
    return nullptr;
}

bool CompletadoReceptor::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress || m_reenviando)
        return QObject::eventFilter(o, e);
    QComboBox *c = cajaDe(o);
    if (!c)
        return QObject::eventFilter(o, e);
    auto *k = static_cast<QKeyEvent *>(e);
    const bool borra = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete;
    if (borra && !c->currentText().isEmpty())
        m_borrando = true;
    if (!m_llenar || o == c->lineEdit())
        return QObject::eventFilter(o, e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        forms::CierraLista(c);
        if (!c->currentText().trimmed().isEmpty())
            m_llenar(c);
        return true;
    }
    // Moving in the list and closing it are the list's own keys.
    if (!borra && (k->text().isEmpty() || k->text().at(0).unicode() < 32))
        return QObject::eventFilter(o, e);
    // The key goes through the box's own key filter; kept or dropped, the
    // list then opens on the text as it stands.
    m_reenviando = true;
    QCoreApplication::sendEvent(c, e);
    m_reenviando = false;
    forms::AbreLista(c);
    return true;
}

void CompletadoReceptor::editado(QComboBox *c)
{
    QLineEdit *e = c->lineEdit();
    if (e->text().trimmed().isEmpty()) {
        if (m_vaciado)
            m_vaciado();
        m_borrando = false;
        return;
    }
    if (m_borrando) {
        m_borrando = false;
        return;
    }
    QStringList lista;
    for (int i = 0; i < c->count(); ++i)
        lista << c->itemText(i);
    if (const auto m = Autocompletar(lista, e->text())) {
        const int pos = e->cursorPosition();
        e->setText(*m);
        e->setSelection(pos, int(m->size()) - pos);
    }
}

} // namespace nuv::invoicing
