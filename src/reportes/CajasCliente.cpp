#include "reportes/CajasCliente.h"

#include "platform/db/Db.h"
#include "shell/forms/Campos.h"
#include "shell/forms/FiltrosTeclado.h"
#include "shell/forms/ListaAlEscribir.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace nuv::reportes {

namespace {

std::optional<ClienteEncontrado> busca(db::Db& db, const QString& columna, const QString& valor)
{
    // The column comes from the two callers below; the value is bound, so
    // an apostrophe compares as typed.
    db::Query q = db.query(QStringLiteral("SELECT RFC, CONTRIBUYENTE FROM Clientes WHERE %1 = ?").arg(columna), {valor.trimmed()});
    std::optional<ClienteEncontrado> c;
    while (q.next())
        c = ClienteEncontrado{q.text(QStringLiteral("RFC")), q.text(QStringLiteral("CONTRIBUYENTE"))};
    return c;
}

QStringList lista(db::Db& db, const QString& columna)
{
    QStringList out;
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM Clientes ORDER BY %1 ASC").arg(columna));
    while (q.next())
        out << q.text(columna);
    return out;
}

} // namespace

std::optional<ClienteEncontrado> BuscarClientePorRfc(db::Db& db, const QString& rfc)
{
    return busca(db, QStringLiteral("RFC"), rfc);
}

std::optional<ClienteEncontrado> BuscarClientePorNombre(db::Db& db, const QString& nombre)
{
    return busca(db, QStringLiteral("CONTRIBUYENTE"), nombre);
}

QString Completa(const QStringList& lista, const QString& texto)
{
    if (texto.isEmpty())
        return {};
    for (const QString& e : lista)
        if (e.startsWith(texto, Qt::CaseInsensitive))
            return e;
    return {};
}

CajasCliente::CajasCliente(db::Db& db, QComboBox* txtRFC, QComboBox* txtNombreCliente, QObject* parent)
    : QObject(parent), m_db(db), m_rfc(txtRFC), m_nombre(txtNombreCliente)
{
    m_rfc->setToolTip(QStringLiteral("Escriba y Busque a su Cliente por su RFC"));
    m_nombre->setToolTip(QStringLiteral("Escriba y Busque a su Cliente por su Nombre"));
    for (QComboBox* c : {m_rfc, m_nombre}) {
        // The completion of the text is ours; the list only follows it.
        QCompleter* lista = forms::ListaAlEscribir(c);
        // The box takes the keys and the focus for its line edit.
        forms::instalaFiltroEventos(c, this);
        connect(c, &QComboBox::editTextChanged, this, [this, c] { cambio(c); });
        (c == m_rfc ? m_entradasRfc : m_entradasNombre) = {c, lista->popup()};
    }
    connect(m_rfc, &QComboBox::activated, this, [this] {
        if (!m_rfc->currentText().trimmed().isEmpty())
            LlenarCampos_txtRFC();
    });
    connect(m_nombre, &QComboBox::activated, this, [this] {
        if (!m_nombre->currentText().trimmed().isEmpty())
            LlenarCampos_txtNombreCliente();
    });
}

void CajasCliente::cargarListas()
{
    m_nombre->setEditText(QString());
    m_rfc->setEditText(QString());
    m_rfc->clear();
    m_rfc->addItems(lista(m_db, QStringLiteral("RFC")));
    m_nombre->clear();
    m_nombre->addItems(lista(m_db, QStringLiteral("CONTRIBUYENTE")));
    for (QComboBox* c : {m_rfc, m_nombre}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
}

void CajasCliente::cambio(QComboBox* caja)
{
    if (m_vaciando)
        return;
    const QString texto = caja->currentText();
    if (texto.trimmed().isEmpty()) {
        m_vaciando = true;
        m_rfc->setEditText(QString());
        m_nombre->setEditText(QString());
        m_vaciando = false;
    }
    if (texto.isEmpty() || BorrandoTexto) {
        BorrandoTexto = false;
        return;
    }
    QStringList entradas;
    for (int i = 0; i < caja->count(); ++i)
        entradas << caja->itemText(i);
    const QString entrada = Completa(entradas, texto);
    if (entrada.isEmpty())
        return;
    QLineEdit* e = caja->lineEdit();
    const int p = e->cursorPosition();
    if (entrada != texto)
        caja->setEditText(entrada);
    e->setSelection(entrada.size(), p - int(entrada.size()));
}

void CajasCliente::llena(const std::optional<ClienteEncontrado>& c)
{
    if (!c)
        return;
    m_rfc->setEditText(c->rfc);
    m_nombre->setEditText(c->nombre);
}

void CajasCliente::LlenarCampos_txtRFC()
{
    llena(BuscarClientePorRfc(m_db, m_rfc->currentText()));
}

void CajasCliente::LlenarCampos_txtNombreCliente()
{
    llena(BuscarClientePorNombre(m_db, m_nombre->currentText()));
}

qint16 CajasCliente::filtra(bool esRfc, QChar c) const
{
    const int codigo = forms::codigoTecla(c);
    const qint16 mayuscula = codigo < 0 ? 0 : forms::MayusculaTecla(qint16(codigo));
    return mayuscula == 0 ? 0 : (esRfc ? forms::FiltraRFC(mayuscula) : forms::FiltraTexto(mayuscula));
}

bool CajasCliente::eventFilter(QObject* obj, QEvent* ev)
{
    if (ev->type() != QEvent::FocusOut && ev->type() != QEvent::KeyPress && ev->type() != QEvent::InputMethod)
        return QObject::eventFilter(obj, ev);
    // While its list is open the keys of a box reach the list first. The
    // boxes are told apart without touching them: they may be going away.
    const bool esRfc = m_entradasRfc.contains(obj);
    if ((!esRfc && !m_entradasNombre.contains(obj)) || !m_rfc || !m_nombre)
        return QObject::eventFilter(obj, ev);
    QComboBox* caja = esRfc ? m_rfc : m_nombre;
    const bool enLista = obj == (esRfc ? m_entradasRfc : m_entradasNombre).value(1);
    auto lookup = [&] {
        if (caja->currentText().trimmed().isEmpty())
            return;
        esRfc ? LlenarCampos_txtRFC() : LlenarCampos_txtNombreCliente();
    };
    // Opening the list moves no focus: only really leaving the box looks up.
    if (ev->type() == QEvent::FocusOut && !enLista) {
        if (static_cast<QFocusEvent*>(ev)->reason() != Qt::PopupFocusReason)
            lookup();
        return false;
    }
    if (ev->type() == QEvent::InputMethod) {
        // A composed character (a dead key's) is a typed one as well.
        auto* im = static_cast<QInputMethodEvent*>(ev);
        if (im->commitString().isEmpty())
            return false;
        QString entrada;
        for (const QChar c : im->commitString())
            if (const qint16 f = filtra(esRfc, c); f != 0)
                entrada += forms::caracterTecla(f);
        QInputMethodEvent filtrado(im->preeditString(), im->attributes());
        filtrado.setCommitString(entrada, im->replacementStart(), im->replacementLength());
        QCoreApplication::sendEvent(caja->lineEdit(), &filtrado);
        forms::AbreLista(caja);
        return true;
    }
    auto* k = static_cast<QKeyEvent*>(ev);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        forms::CierraLista(caja);
        lookup();
        return true;
    }
    if ((k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) && !caja->currentText().isEmpty()) {
        BorrandoTexto = true;
        if (enLista) {
            QCoreApplication::sendEvent(caja->lineEdit(), ev);
            return true;
        }
        return false;
    }
    // Ctrl and a letter is its control code, which neither filter takes: the
    // shortcut does nothing and the list drops as for any refused key.
    if (forms::EsTeclaDeControl(k)) {
        forms::AbreLista(caja);
        return true;
    }
    const QString t = k->text();
    // Moving in the open list and closing it are the list's own keys.
    if (t.size() != 1 || t.at(0).unicode() < 32)
        return false;
    // Upper case first, then the box's own key filter; a refused key still
    // drops the list.
    if (const qint16 filtrado = filtra(esRfc, t.at(0)); filtrado != 0)
        caja->lineEdit()->insert(QString(forms::caracterTecla(filtrado)));
    forms::AbreLista(caja);
    return true;
}

} // namespace nuv::reportes
