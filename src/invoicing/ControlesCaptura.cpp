#include "invoicing/ControlesCaptura.h"

#include "invoicing/ReglasCaptura.h"
#include "platform/db/Db.h"
#include "shell/forms/Campos.h"
#include "shell/forms/ListaAlEscribir.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTableWidget>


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
        const auto px = &forms::PaginaPaneles::pixeles;
        c->setGeometry(px(left[columna]), px(120 + 420 * fila), px(derecha) - px(left[columna]), c->sizeHint().height());
    }
}

void AjustaGridCaptura(QTableWidget *g, int filasVisibles)
{
    // In a scrolled tab a grid shrinks to one row unless it asks for its rows.
    g->setMinimumHeight(g->horizontalHeader()->sizeHint().height()
                        + g->verticalHeader()->defaultSectionSize() * filasVisibles + 2 * g->frameWidth());
    forms::ajustaColumnas(g);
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
