#include "shell/forms/Campos.h"

#include "platform/ui/Medida.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tamano.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

namespace nuv::forms {

namespace {

constexpr qint16 kRetroceso = 8;
constexpr qint16 kEnter = 13;

// The key code VB's KeyPress would have seen for a key event; -1 when the
// key is no character (arrows, Delete, function keys, Tab, Escape...).
int codigoDeEvento(const QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Backspace)
        return kRetroceso;
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return kEnter;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Delete)
        return -1;
    if (EsTeclaDeControl(e))
        return key - Qt::Key_A + 1;
    if ((e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier))
        return -1;
    const QString t = e->text();
    if (t.size() != 1)
        return -1;
    if (t.at(0).unicode() < 32 || t.at(0).unicode() == 127)
        return -1;
    const int c = codigoTecla(t.at(0));
    return c < 0 ? 0x7FFF : c; // outside the code page: no filter accepts it
}

bool esCajaInterna(const QWidget* w)
{
    const QWidget* p = w->parentWidget();
    return p && (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p));
}

bool esTextoLibre(QWidget* w)
{
    return (qobject_cast<QLineEdit*>(w) && !esCajaInterna(w)) || qobject_cast<QPlainTextEdit*>(w)
        || qobject_cast<QTextEdit*>(w);
}

bool sinIndice(QWidget* w)
{
    if (qobject_cast<QLabel*>(w))
        return true;
    if (auto* f = qobject_cast<QFrame*>(w); f && w->metaObject() == &QFrame::staticMetaObject)
        return f->frameShape() == QFrame::HLine || f->frameShape() == QFrame::VLine;
    return false;
}

} // namespace

bool EsTeclaDeControl(const QKeyEvent* e)
{
    return (e->modifiers() & Qt::ControlModifier) && !(e->modifiers() & Qt::AltModifier) && e->key() >= Qt::Key_A &&
           e->key() <= Qt::Key_Z;
}

QColor colorInactivo()
{
    return QApplication::palette().color(QPalette::Inactive, QPalette::Window);
}

void pintaFondo(QWidget* campo, const QColor& color)
{
    if (!campo)
        return;
    QPalette p = campo->palette();
    p.setColor(QPalette::Base, color);
    campo->setPalette(p);
    if (auto* combo = qobject_cast<QComboBox*>(campo); combo && combo->lineEdit())
        pintaFondo(combo->lineEdit(), color);
}

QColor fondo(const QWidget* campo)
{
    return campo ? campo->palette().color(QPalette::Base) : QColor();
}

QString textoCampo(const QWidget* campo)
{
    if (auto* le = qobject_cast<const QLineEdit*>(campo))
        return le->text();
    if (auto* pt = qobject_cast<const QPlainTextEdit*>(campo))
        return pt->toPlainText();
    if (auto* te = qobject_cast<const QTextEdit*>(campo))
        return te->toPlainText();
    if (auto* cb = qobject_cast<const QComboBox*>(campo))
        return cb->currentText();
    return {};
}

void ponTextoCampo(QWidget* campo, const QString& texto)
{
    if (auto* le = qobject_cast<QLineEdit*>(campo))
        le->setText(texto);
    else if (auto* pt = qobject_cast<QPlainTextEdit*>(campo))
        pt->setPlainText(texto);
    else if (auto* te = qobject_cast<QTextEdit*>(campo))
        te->setPlainText(texto);
    else if (auto* cb = qobject_cast<QComboBox*>(campo)) {
        if (cb->isEditable())
            cb->setEditText(texto);
        else
            cb->setCurrentIndex(cb->findText(texto, Qt::MatchExactly | Qt::MatchCaseSensitive));
    }
}

QString nombreCampo(const QWidget* campo)
{
    return campo ? campo->objectName().mid(3) : QString();
}

QString tituloCampo(const QWidget* campo)
{
    if (!campo)
        return {};
    const QLabel* etiqueta = nullptr;
    // The form layouts of the field's parent (its own and nested ones).
    if (const QWidget* padre = campo->parentWidget()) {
        for (const QFormLayout* forma : padre->findChildren<QFormLayout*>())
            if ((etiqueta = qobject_cast<const QLabel*>(forma->labelForField(const_cast<QWidget*>(campo)))))
                break;
    }
    if (!etiqueta) {
        for (const QLabel* l : campo->window()->findChildren<QLabel*>())
            if (l->buddy() == campo) {
                etiqueta = l;
                break;
            }
    }
    if (!etiqueta)
        return nombreCampo(campo);
    QString t = etiqueta->text();
    t.remove(QLatin1Char('&')).remove(QLatin1Char('*'));
    t = t.trimmed();
    while (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    t = t.trimmed();
    return t.isEmpty() ? nombreCampo(campo) : t;
}

void muestraCampo(QWidget* campo)
{
    // From the field outwards: each page that holds it becomes the current one.
    for (QWidget* w = campo; w && !w->isWindow(); w = w->parentWidget()) {
        auto* pila = qobject_cast<QStackedWidget*>(w->parentWidget());
        if (!pila || pila->currentWidget() == w)
            continue;
        if (auto* pestanas = qobject_cast<QTabWidget*>(pila->parentWidget()))
            pestanas->setCurrentWidget(w);
        else
            pila->setCurrentWidget(w);
    }
}

void enfocaSiPuede(QWidget* campo)
{
    if (!campo)
        return;
    muestraCampo(campo);
    if (campo->isEnabled() && campo->isVisible())
        campo->setFocus(Qt::OtherFocusReason);
}

void ajustaColumnas(QTableView* rejilla)
{
    QHeaderView* h = rejilla->horizontalHeader();
    h->setMaximumSectionSize(std::max(h->minimumSectionSize(), 40 * h->fontMetrics().averageCharWidth()));
    h->setSectionResizeMode(QHeaderView::ResizeToContents);
    h->setStretchLastSection(true);
}

void anchosTwips(QTableView* rejilla, std::initializer_list<int> twips)
{
    QHeaderView* h = rejilla->horizontalHeader();
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setStretchLastSection(false);
    int c = 0;
    for (int t : twips) {
        rejilla->setColumnHidden(c, t == 0);
        if (t > 0) {
            // A cap left by a fit to contents must not cut a designed width.
            h->setMaximumSectionSize(std::max(h->maximumSectionSize(), t / 15));
            rejilla->setColumnWidth(c, t / 15);
            ui::anchoDelDiseno(h, c);
        }
        ++c;
    }
}

void anchosTwipsLegibles(QTableView* rejilla, std::initializer_list<int> twips)
{
    anchosTwips(rejilla, twips);
    ui::encabezadosEnteros(rejilla);
}

FiltroTeclado::FiltroTeclado(QObject* parent, FiltroCampo filtro, bool mayusculas)
    : QObject(parent), m_filtro(std::move(filtro)), m_mayusculas(mayusculas)
{
}

qint16 FiltroTeclado::aplica(qint16 codigo) const
{
    if (m_mayusculas)
        codigo = MayusculaTecla(codigo);
    if (m_filtro)
        codigo = m_filtro(codigo);
    return codigo;
}

bool FiltroTeclado::eventFilter(QObject* obj, QEvent* event)
{
    if (m_reenviando)
        return false;
    if (event->type() == QEvent::KeyPress) {
        auto* e = static_cast<QKeyEvent*>(event);
        const int codigo = codigoDeEvento(e);
        if (codigo < 0)
            return false;
        if (codigo > 0xFF) // a character outside the code page
            return m_filtro != nullptr;
        const qint16 r = aplica(qint16(codigo));
        if (r == 0)
            return true;
        if (r == codigo)
            return false;
        // The character changed (upper case, Ñ as N): insert the new one.
        const QChar c = caracterTecla(r);
        QKeyEvent nuevo(QEvent::KeyPress, e->key(), e->modifiers(), QString(c),
                        e->isAutoRepeat(), ushort(e->count()));
        m_reenviando = true;
        QCoreApplication::sendEvent(obj, &nuevo);
        m_reenviando = false;
        return true;
    }
    if (event->type() == QEvent::InputMethod) {
        // Composed characters (dead keys) arrive here instead of as key presses.
        auto* e = static_cast<QInputMethodEvent*>(event);
        const QString entrada = e->commitString();
        if (entrada.isEmpty())
            return false;
        QString salida;
        for (const QChar ch : entrada) {
            const int codigo = codigoTecla(ch);
            if (codigo < 0) {
                if (!m_filtro)
                    salida += m_mayusculas ? ch.toUpper() : ch;
                continue;
            }
            if (const qint16 r = aplica(qint16(codigo)); r != 0)
                salida += caracterTecla(r);
        }
        if (salida == entrada)
            return false;
        QInputMethodEvent nuevo(e->preeditString(), e->attributes());
        nuevo.setCommitString(salida, e->replacementStart(), e->replacementLength());
        m_reenviando = true;
        QCoreApplication::sendEvent(obj, &nuevo);
        m_reenviando = false;
        return true;
    }
    return false;
}

void instalaFiltroEventos(QWidget* campo, QObject* filtro)
{
    auto* caja = qobject_cast<QComboBox*>(campo);
    if (!caja && esCajaInterna(campo))
        if (auto* padre = qobject_cast<QComboBox*>(campo->parentWidget()); padre && padre->lineEdit() == campo)
            caja = padre;
    if (!caja) {
        campo->installEventFilter(filtro);
        return;
    }
    caja->installEventFilter(filtro);
    // Only a list that drops down takes keys; an inline completion has none.
    if (QCompleter* c = caja->completer(); c && c->completionMode() != QCompleter::InlineCompletion)
        c->popup()->installEventFilter(filtro);
}

FiltroTeclado* instalaFiltro(QWidget* campo, FiltroCampo filtro, bool mayusculas)
{
    auto* f = new FiltroTeclado(campo, std::move(filtro), mayusculas);
    instalaFiltroEventos(campo, f);
    if (auto* pt = qobject_cast<QPlainTextEdit*>(campo))
        pt->setTabChangesFocus(true);
    else if (auto* te = qobject_cast<QTextEdit*>(campo))
        te->setTabChangesFocus(true);
    return f;
}

void limitaLongitud(QPlainTextEdit* campo, int maximo)
{
    QObject::connect(campo, &QPlainTextEdit::textChanged, campo, [campo, maximo] {
        const QString t = campo->toPlainText();
        if (t.size() <= maximo)
            return;
        QTextCursor c = campo->textCursor();
        const int pos = std::min(c.position(), maximo);
        {
            const QSignalBlocker b(campo);
            campo->setPlainText(t.left(maximo));
            c = campo->textCursor();
            c.setPosition(pos);
            campo->setTextCursor(c);
        }
        emit campo->textChanged();
        // Said at once, by the caption the user reads.
        ui::messages().warning(QStringLiteral("El campo %1 admite hasta %2 caracteres; se quitaron los %3 que sobraban.")
                                   .arg(tituloCampo(campo))
                                   .arg(maximo)
                                   .arg(t.size() - maximo));
    });
}

bool ValidaCampoRequerido(QWidget* campo)
{
    if (!textoCampo(campo).trimmed().isEmpty()) {
        pintaFondo(campo, kColorNormal);
        return false;
    }
    pintaFondo(campo, kColorAviso);
    const QString nombre = tituloCampo(campo);
    ui::messages().warning(QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"),
                           QStringLiteral("NUVCFDIR (Validando  el campo ") + nombre + QStringLiteral(")"));
    enfocaSiPuede(campo);
    return true;
}

void LimpiaControles(QWidget* ventana)
{
    static const QStringList textosConservados{QStringLiteral("Ingresopor"), QStringLiteral("Descuento"),
                                               QStringLiteral("DescripRet1"), QStringLiteral("DescripRet2")};
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        const QString tag = w->property("tag").toString();
        if (esTextoLibre(w)) {
            if (!textosConservados.contains(tag, Qt::CaseInsensitive))
                ponTextoCampo(w, QString());
        } else if (auto* sb = qobject_cast<QAbstractSpinBox*>(w)) {
            if (tag.compare(QLatin1String("Impuesto"), Qt::CaseInsensitive) == 0)
                continue;
            if (auto* d = qobject_cast<QDoubleSpinBox*>(sb))
                d->setValue(0);
            else if (auto* i = qobject_cast<QSpinBox*>(sb))
                i->setValue(0);
        }
    }
}

int indiceTabulacion(QWidget* ventana, QWidget* control)
{
    const QVariant propio = control->property("tabIndex");
    if (propio.isValid())
        return propio.toInt();
    int i = 0;
    for (QWidget* w = ventana->nextInFocusChain(); w && w != ventana; w = w->nextInFocusChain()) {
        if (!ventana->isAncestorOf(w) || esCajaInterna(w) || !(w->focusPolicy() & Qt::TabFocus))
            continue;
        if (w == control)
            return i;
        ++i;
    }
    return -1;
}

void DeshabilitaControles(QWidget* ventana, int menor, int mayor)
{
    for (QWidget* w : ventana->findChildren<QWidget*>()) {
        if (sinIndice(w) || esCajaInterna(w))
            continue;
        const int i = indiceTabulacion(ventana, w);
        if (i >= menor && i <= mayor)
            w->setEnabled(false);
    }
}

} // namespace nuv::forms
