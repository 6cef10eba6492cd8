#include "platform/ui/Medida.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTreeView>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QCoreApplication>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QTabWidget>
#include <QLayout>

#include <algorithm>
#include <optional>

namespace nuv::ui {

namespace {

// Of a box's text at least this much must show; the rest may scroll.
constexpr int kCaracteresVisibles = 12;
// An empty box must still take a short value.
const QString kMinimoCaja = QStringLiteral("0000");

QString sinAmpersand(QString t)
{
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

QString nombreDe(const QWidget* w, const QString& texto)
{
    if (!w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")))
        return w->objectName();
    QString t = texto.simplified();
    if (t.size() > 30)
        t = t.left(30) + QStringLiteral("…");
    return QString::fromLatin1(w->metaObject()->className()) + (t.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(t));
}

// Pieces of a composite control (the box of a combo or a spin box, the
// rows of a grid, the buttons of a tab bar or a menu) are measured as the
// control they belong to.
bool esParteDeOtro(const QWidget* w, const QWidget* ventana)
{
    for (const QWidget* p = w->parentWidget(); p && p != ventana; p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p)
            || qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QTabBar*>(p)
            || qobject_cast<const QScrollBar*>(p) || qobject_cast<const QMenuBar*>(p) || qobject_cast<const QToolBar*>(p)
            || qobject_cast<const QCalendarWidget*>(p) || qobject_cast<const QMenu*>(p))
            return true;
    return qobject_cast<const QScrollBar*>(w) || qobject_cast<const QTabBar*>(w);
}

int ancho(const QFontMetrics& fm, const QString& texto)
{
    int r = 0;
    for (const QString& linea : texto.split(QLatin1Char('\n')))
        r = qMax(r, fm.horizontalAdvance(linea));
    return r;
}

int alto(const QFontMetrics& fm, const QString& texto)
{
    return fm.height() * int(texto.count(QLatin1Char('\n')) + 1);
}

// Room for the text of a box: its first characters, or a short value.
int anchoCaja(const QFontMetrics& fm, const QString& texto)
{
    return qMax(fm.horizontalAdvance(texto.left(kCaracteresVisibles)), fm.horizontalAdvance(kMinimoCaja));
}

// The room a control's text has and the room it needs; an empty size when
// the control shows no text of its own.
std::pair<QSize, QSize> medidas(const QWidget* w)
{
    const QFontMetrics fm = w->fontMetrics();
    QStyle* st = w->style();
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        if (l->text().trimmed().isEmpty())
            return {};
        if (l->wordWrap())
            return {l->size(), QSize(0, l->heightForWidth(l->width()))};
        return {l->size(), l->minimumSizeHint()};
    }
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        const QString texto = sinAmpersand(b->text());
        if (texto.trimmed().isEmpty())
            return {};
        int extra = 0;
        if (qobject_cast<const QCheckBox*>(w))
            extra = st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        else if (qobject_cast<const QRadioButton*>(w))
            extra = st->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w)
                + st->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
        else
            extra = 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w);
        if (!b->icon().isNull())
            extra += b->iconSize().width() + 4;
        return {b->size(), QSize(ancho(fm, texto) + extra, alto(fm, texto))};
    }
    if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        const QString titulo = sinAmpersand(g->title());
        if (titulo.trimmed().isEmpty())
            return {};
        int extra = 2 * fm.averageCharWidth();
        if (g->isCheckable())
            extra += st->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w) + st->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        // The title and at least one line of what the frame holds.
        return {g->size(), QSize(ancho(fm, titulo) + extra, 2 * fm.height())};
    }
    if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        const int marco = e->hasFrame() ? 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w) : 0;
        return {e->size(), QSize(anchoCaja(fm, e->displayText()) + marco + 4, fm.height() + marco)};
    }
    if (auto* c = qobject_cast<const QComboBox*>(w)) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = c->isEditable();
        opt.frame = c->hasFrame();
        opt.currentText = c->currentText();
        opt.subControls = QStyle::SC_All;
        const QRect campo = st->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        return {campo.size(), QSize(anchoCaja(fm, c->currentText()), fm.height())};
    }
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
        QStyleOptionSpinBox opt;
        opt.initFrom(s);
        opt.frame = s->hasFrame();
        opt.buttonSymbols = s->buttonSymbols();
        opt.subControls = QStyle::SC_All;
        const QRect campo = st->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, s);
        // A date or a number shows whole.
        return {campo.size(), QSize(qMax(ancho(fm, s->text()), fm.horizontalAdvance(kMinimoCaja)) + 4, fm.height())};
    }
    if (auto* v = qobject_cast<const QAbstractItemView*>(w))
        return {v->viewport()->size(), QSize(fm.horizontalAdvance(kMinimoCaja), fm.height())};
    if (auto* t = qobject_cast<const QTextEdit*>(w))
        return {t->viewport()->size(), QSize(fm.horizontalAdvance(kMinimoCaja), fm.height())};
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return {t->viewport()->size(), QSize(fm.horizontalAdvance(kMinimoCaja), fm.height())};
    return {};
}

constexpr char kAnchosDelDiseno[] = "nuvAnchosDelDiseno";

// Whether the column keeps the width its window's design gives it.
bool conAnchoDelDiseno(const QHeaderView* h, int columna)
{
    const QVariantList anchos = h->property(kAnchosDelDiseno).toList();
    return columna < anchos.size() && anchos.at(columna).toInt() == h->sectionSize(columna);
}

// The headings of a grid's columns that their columns cut: each must show
// whole in the width its column has (the sorted one beside its arrow).
// `delDiseno`: only those cut by the width the design gives their column,
// else only the others.
void encabezadosCortados(const QAbstractItemView* vista, bool delDiseno, QList<ControlEstrecho>& r)
{
    const QHeaderView* h = nullptr;
    if (auto* t = qobject_cast<const QTableView*>(vista))
        h = t->horizontalHeader();
    else if (auto* a = qobject_cast<const QTreeView*>(vista))
        h = a->header();
    if (!h || h->isHidden() || !h->model())
        return;
    const QFontMetrics fm = h->fontMetrics();
    const int margen = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int i = 0; i < h->count(); ++i) {
        const int columna = h->logicalIndex(i);
        if (h->isSectionHidden(columna) || h->sectionSize(columna) <= 0 || conAnchoDelDiseno(h, columna) != delDiseno)
            continue;
        const QString texto = h->model()->headerData(columna, h->orientation(), Qt::DisplayRole).toString();
        if (texto.trimmed().isEmpty())
            continue;
        int necesita = ancho(fm, texto) + 2 * margen;
        if (h->isSortIndicatorShown() && h->sortIndicatorSection() == columna)
            necesita += h->height() / 2 + 2 * margen;
        const int altoNecesario = alto(fm, texto);
        if (h->sectionSize(columna) + 1 >= necesita && h->height() + 1 >= altoNecesario)
            continue;
        ControlEstrecho c;
        c.nombre = nombreDe(vista, {}) + QStringLiteral(" columna \"%1\"").arg(texto.simplified());
        c.tiene = QSize(h->sectionSize(columna), h->height());
        c.necesita = QSize(necesita, altoNecesario);
        r.append(c);
    }
}

QString textoDe(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return sinAmpersand(b->text());
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return sinAmpersand(g->title());
    return {};
}

// Scroll bars moved while measuring, put back as they were afterwards.
class BarrasMovidas {
public:
    BarrasMovidas() = default;
    BarrasMovidas(const BarrasMovidas&) = delete;
    BarrasMovidas& operator=(const BarrasMovidas&) = delete;
    ~BarrasMovidas()
    {
        for (auto it = m_antes.crbegin(); it != m_antes.crend(); ++it)
            if (it->first)
                it->first->setValue(it->second);
    }
    void mueve(QScrollBar* b, int valor)
    {
        if (b->value() == valor)
            return;
        if (std::none_of(m_antes.cbegin(), m_antes.cend(), [b](const auto& p) { return p.first == b; }))
            m_antes.append({b, b->value()});
        b->setValue(valor);
    }

    void olvida() { m_antes.clear(); }

private:
    QList<QPair<QPointer<QScrollBar>, int>> m_antes;
};

// The part of the control that shows: inside every widget that holds it, up
// to its window, and inside the screen; in the control's coordinates.
QRect parteVisible(const QWidget* w)
{
    QRect r = w->rect();
    const QWidget* actual = w;
    while (!actual->isWindow() && actual->parentWidget()) {
        r.translate(actual->pos());
        actual = actual->parentWidget();
        r &= actual->rect();
    }
    const QPoint origen = w->mapTo(actual, QPoint(0, 0));
    if (actual->isWindow() && actual->isVisible())
        if (const QScreen* pantalla = actual->screen()) {
            const QPoint global = actual->mapToGlobal(QPoint(0, 0));
            r = (r.translated(global) & pantalla->availableGeometry()).translated(-global);
        }
    return r.translated(-origen);
}

QRect enViewport(const QWidget* w, const QWidget* vista)
{
    return QRect(w->mapTo(vista, QPoint(0, 0)), w->size());
}

// How much of r lies inside the viewport, as a measure of how close a
// scroll position comes to showing it.
qint64 cuantoSeVe(const QRect& r, const QRect& vista)
{
    const QRect i = r & vista;
    return i.isEmpty() ? 0 : qint64(i.width()) * i.height();
}

// The bars an area carries besides its own: a bar placed in the area that
// moves what it shows (its own bars live in containers of their own).
QList<QScrollBar*> barrasPropias(const QAbstractScrollArea* area)
{
    QList<QScrollBar*> r;
    for (QScrollBar* b : area->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
        if (b->isVisible() && b->isEnabled() && b->maximum() > b->minimum())
            r << b;
    return r;
}

void desplazaConSusBarras(QAbstractScrollArea* area, QWidget* vista, QWidget* w, BarrasMovidas& movidas)
{
    // Only areas whose bars count pixels: a list or grid counts rows.
    if (!qobject_cast<QScrollArea*>(area) && !qobject_cast<QMdiArea*>(area))
        return;
    for (const Qt::Orientation o : {Qt::Vertical, Qt::Horizontal}) {
        const bool vertical = o == Qt::Vertical;
        QScrollBar* b = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
        const Qt::ScrollBarPolicy politica = vertical ? area->verticalScrollBarPolicy() : area->horizontalScrollBarPolicy();
        if (politica == Qt::ScrollBarAlwaysOff || b->maximum() <= b->minimum())
            continue;
        const QRect r = enViewport(w, vista);
        const int inicio = vertical ? r.top() : r.left();
        const int fin = vertical ? r.bottom() : r.right();
        const int tam = vertical ? vista->height() : vista->width();
        int delta = 0;
        if (inicio < 0)
            delta = inicio;
        else if (fin >= tam)
            delta = std::min(fin - tam + 1, inicio);
        if (delta)
            movidas.mueve(b, std::clamp(b->value() + delta, b->minimum(), b->maximum()));
    }
}

// A bar of the area's own moved arrow step by step: the first position that
// shows the control whole, else the one that shows most of it.
void desplazaConBarraPropia(QScrollBar* b, const QRect& vista, QWidget* viewport, QWidget* w, BarrasMovidas& movidas)
{
    const int paso = std::max({1, b->singleStep(), (b->maximum() - b->minimum()) / 2000});
    int mejor = b->value();
    qint64 visto = cuantoSeVe(enViewport(w, viewport), vista);
    for (int v = b->minimum();; v = std::min(v + paso, b->maximum())) {
        movidas.mueve(b, v);
        const QRect r = enViewport(w, viewport);
        if (vista.contains(r))
            return;
        if (const qint64 n = cuantoSeVe(r, vista); n > visto) {
            visto = n;
            mejor = v;
        }
        if (v >= b->maximum())
            break;
    }
    movidas.mueve(b, mejor);
}

bool esViewport(const QWidget* p)
{
    auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
    return area && area->viewport() == p;
}

// The part of a viewport its frames leave in sight, up to the next area
// that scrolls (which moves it as a whole), in its own coordinates.
QRect vistaDe(const QWidget* vista)
{
    QRect r = vista->rect();
    const QWidget* actual = vista;
    while (!actual->isWindow() && actual->parentWidget() && !(actual != vista && esViewport(actual))) {
        r.translate(actual->pos());
        actual = actual->parentWidget();
        r &= actual->rect();
    }
    return r.translated(-vista->mapTo(actual, QPoint(0, 0)));
}

bool traeALaVista(QWidget* w, BarrasMovidas& movidas)
{
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (!esViewport(p))
            continue;
        auto* area = static_cast<QAbstractScrollArea*>(p->parentWidget());
        const QRect vista = vistaDe(p);
        if (vista.contains(enViewport(w, p)))
            continue;
        desplazaConSusBarras(area, p, w, movidas);
        for (QScrollBar* b : barrasPropias(area))
            if (!vista.contains(enViewport(w, p)))
                desplazaConBarraPropia(b, vista, p, w, movidas);
    }
    // A control larger than an area that scrolls to it shows as much of
    // itself as the area does.
    QSize cabe = w->size();
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
        if (esViewport(p))
            cabe = cabe.boundedTo(vistaDe(p).size());
    const QRect visto = parteVisible(w);
    return visto.width() >= cabe.width() && visto.height() >= cabe.height();
}

// Room a user could see more of an area in: the free part of its frame
// beyond it (below, or to its right), short of the controls there and of
// the frame's margins; where the area fills its frame, the room beyond that
// frame in the one holding it. Inside a page that scrolls there is none.
int espacioLibre(const QWidget* area, Qt::Orientation o)
{
    const bool vertical = o == Qt::Vertical;
    const QWidget* e = area;
    for (const QWidget* p = area->parentWidget(); p && !e->isWindow(); e = p, p = p->parentWidget()) {
        // A work area's windows may grow inside it; any other scrolled page
        // is as large as it is.
        if (auto* a = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
            a && a->viewport() == p && !qobject_cast<const QMdiArea*>(a))
            return 0;
        QRect marco = p->contentsRect();
        if (const QLayout* l = p->layout())
            marco = marco.marginsRemoved(l->contentsMargins());
        const QRect r = e->geometry();
        int limite = vertical ? marco.bottom() : marco.right();
        for (const QWidget* s : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (s == e || !s->isVisible() || s->isWindow())
                continue;
            const QRect g = s->geometry();
            if (vertical && g.top() > r.bottom() && g.left() <= r.right() && g.right() >= r.left())
                limite = std::min(limite, g.top() - 1);
            else if (!vertical && g.left() > r.right() && g.top() <= r.bottom() && g.bottom() >= r.top())
                limite = std::min(limite, g.left() - 1);
        }
        const int libre = limite - (vertical ? r.bottom() : r.right());
        if (libre > 0)
            return libre;
        if (p->isWindow())
            return 0;
    }
    return 0;
}

// An area is squeezed when it hides more than this of what it holds while
// its window leaves it at least this much more room.
constexpr int kHolgura = 8;

// What an area holds: its widget, else whatever lies in its viewport.
QSize contenidoDe(const QScrollArea* a)
{
    if (const QWidget* w = a->widget())
        return w->size();
    return a->viewport()->childrenRect().united(QRect(0, 0, 1, 1)).size();
}

std::optional<ControlEstrecho> apretada(const QScrollArea* a)
{
    const QSize vista = a->viewport()->size();
    const QSize contiene = contenidoDe(a);
    // Only an area that may grow: one whose window fixed its size keeps it.
    const int libreAbajo = contiene.height() - vista.height() > kHolgura && a->height() < a->maximumHeight()
        ? espacioLibre(a, Qt::Vertical)
        : 0;
    const int libreDerecha = contiene.width() - vista.width() > kHolgura && a->width() < a->maximumWidth()
        ? espacioLibre(a, Qt::Horizontal)
        : 0;
    if (libreAbajo <= kHolgura && libreDerecha <= kHolgura)
        return std::nullopt;
    ControlEstrecho c;
    c.nombre = nombreDe(a, {});
    c.tiene = vista;
    c.necesita = contiene;
    c.libre = std::max(libreAbajo, libreDerecha);
    c.motivo = QStringLiteral("apretada");
    return c;
}

// A box that does not have the focus shows the beginning of its text, where
// a catalogue's key stands, not its end.
bool muestraElFinal(const QLineEdit* e)
{
    if (e->hasFocus() || e->cursorPosition() == 0 || e->displayText().isEmpty())
        return false;
    const QFontMetrics fm = e->fontMetrics();
    const QMargins m = e->textMargins();
    const int cabe = e->contentsRect().width() - m.left() - m.right() - 4;
    if (fm.horizontalAdvance(e->displayText()) <= cabe)
        return false;
    // Where the cursor stands shows how far the text is scrolled; the box
    // works that out when it paints.
    const_cast<QLineEdit*>(e)->repaint();
    const QRect cursor = e->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int x = cursor.left() + cursor.width() / 2;
    const int sinDesplazar = e->contentsRect().left() + m.left() + 2 + fm.horizontalAdvance(e->displayText().left(e->cursorPosition()));
    return x < sinDesplazar - 3;
}

QList<ControlEstrecho> mide(const QWidget* ventana, QList<ControlEstrecho>* delDiseno)
{
    QList<ControlEstrecho> r;
    if (!ventana)
        return r;
    BarrasMovidas movidas;
    const QList<QWidget*> hijos = ventana->findChildren<QWidget*>();
    for (QWidget* w : hijos) {
        if (!w->isVisible() || esParteDeOtro(w, ventana))
            continue;
        const auto [tiene, necesita] = medidas(w);
        // Frames, pages and rules are looked at through what they hold.
        const bool propio = necesita.isValid() || (w->focusPolicy() != Qt::NoFocus && !qobject_cast<const QScrollArea*>(w));
        const bool fuera = propio && !traeALaVista(w, movidas);
        if (fuera || (necesita.isValid() && (tiene.width() + 1 < necesita.width() || tiene.height() + 1 < necesita.height()))) {
            r.append({nombreDe(w, textoDe(w)), tiene, necesita, fuera, 0, {}});
            continue;
        }
        if (auto* v = qobject_cast<const QAbstractItemView*>(w)) {
            encabezadosCortados(v, false, r);
            if (delDiseno)
                encabezadosCortados(v, true, *delDiseno);
        }
        const QLineEdit* caja = qobject_cast<const QLineEdit*>(w);
        if (auto* c = qobject_cast<const QComboBox*>(w))
            caja = c->lineEdit();
        if (caja && muestraElFinal(caja)) {
            r.append({nombreDe(w, textoDe(w)), tiene, necesita, false, 0, QStringLiteral("muestra el final")});
        }
    }
    QList<const QScrollArea*> areas;
    if (auto* propia = qobject_cast<const QScrollArea*>(ventana))
        areas << propia;
    for (const QScrollArea* a : ventana->findChildren<QScrollArea*>())
        areas << a;
    for (const QScrollArea* a : std::as_const(areas))
        if (a->isVisible())
            if (const auto c = apretada(a))
                r.append(*c);
    return r;
}

} // namespace

QList<ControlEstrecho> controlesEstrechos(const QWidget* ventana)
{
    return mide(ventana, nullptr);
}

void anchoDelDiseno(QHeaderView* encabezado, int columna)
{
    if (!encabezado || columna < 0)
        return;
    QVariantList anchos = encabezado->property(kAnchosDelDiseno).toList();
    while (anchos.size() <= columna)
        anchos.append(-1);
    anchos[columna] = encabezado->sectionSize(columna);
    encabezado->setProperty(kAnchosDelDiseno, anchos);
}

bool traeALaVista(QWidget* control)
{
    if (!control)
        return false;
    BarrasMovidas movidas;
    const bool r = traeALaVista(control, movidas);
    // The bars stay where they brought the control.
    movidas.olvida();
    return r;
}

QList<ControlEstrecho> recorreVentana(QWidget* ventana, QList<ControlEstrecho>* delDiseno)
{
    QList<ControlEstrecho> r;
    if (!ventana)
        return r;
    QSet<QString> vistos;
    QList<ControlEstrecho> notas;
    auto agrega = [&](const QList<ControlEstrecho>& l) {
        for (const ControlEstrecho& c : l)
            if (!vistos.contains(describe(c))) {
                vistos.insert(describe(c));
                r.append(c);
            }
        for (const ControlEstrecho& c : std::as_const(notas))
            if (delDiseno && !vistos.contains(describe(c))) {
                vistos.insert(describe(c));
                delDiseno->append(c);
            }
        notas.clear();
    };
    agrega(mide(ventana, &notas));
    QList<QPair<QPointer<QTabWidget>, int>> antes;
    for (QTabWidget* t : ventana->findChildren<QTabWidget*>())
        antes.append({t, t->currentIndex()});
    for (const auto& [t, inicial] : std::as_const(antes)) {
        if (!t)
            continue;
        for (int i = 0; i < t->count(); ++i) {
            if (i == inicial || !t->isTabEnabled(i) || !t->isTabVisible(i))
                continue;
            // Its own page in front, and the pages that hold it.
            for (QWidget* p = t; p && p != ventana; p = p->parentWidget())
                if (auto* arriba = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                    if (const int j = arriba->indexOf(p); j >= 0)
                        arriba->setCurrentIndex(j);
            t->setCurrentIndex(i);
            // Laid out as the user then sees it: a page the window grew or
            // shrank under while it was hidden takes its new size from the
            // events its showing posts, not only from a layout request.
            QCoreApplication::sendPostedEvents();
            agrega(mide(ventana, &notas));
        }
    }
    for (auto it = antes.crbegin(); it != antes.crend(); ++it)
        if (it->first)
            it->first->setCurrentIndex(it->second);
    QCoreApplication::sendPostedEvents();
    return r;
}

QString describe(const ControlEstrecho& c)
{
    if (c.fuera)
        return c.nombre + QStringLiteral(" fuera");
    if (c.motivo == QLatin1String("apretada"))
        return QStringLiteral("%1 apretada tiene=%2x%3 necesita=%4x%5 libre=%6")
            .arg(c.nombre)
            .arg(c.tiene.width())
            .arg(c.tiene.height())
            .arg(c.necesita.width())
            .arg(c.necesita.height())
            .arg(c.libre);
    if (!c.motivo.isEmpty())
        return c.nombre + QLatin1Char(' ') + c.motivo;
    return QStringLiteral("%1 tiene=%2x%3 necesita=%4x%5")
        .arg(c.nombre)
        .arg(c.tiene.width())
        .arg(c.tiene.height())
        .arg(c.necesita.width())
        .arg(c.necesita.height());
}

} // namespace nuv::ui
