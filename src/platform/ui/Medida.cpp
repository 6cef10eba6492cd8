#include "platform/ui/Medida.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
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
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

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

// Cut off: some part of it lies outside a frame that holds it, short of an
// area that scrolls to it.
bool cortado(const QWidget* w, const QWidget* ventana)
{
    QRect r = w->rect();
    const QWidget* actual = w;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        r.translate(actual->pos());
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
            return false;
        if (!p->rect().contains(r))
            return true;
        if (p == ventana)
            return false;
        actual = p;
    }
    return false;
}

} // namespace

QList<ControlEstrecho> controlesEstrechos(const QWidget* ventana)
{
    QList<ControlEstrecho> r;
    if (!ventana)
        return r;
    for (const QWidget* w : ventana->findChildren<QWidget*>()) {
        if (!w->isVisible() || esParteDeOtro(w, ventana))
            continue;
        const auto [tiene, necesita] = medidas(w);
        const bool fuera = cortado(w, ventana);
        if (!fuera && (!necesita.isValid() || (tiene.width() + 1 >= necesita.width() && tiene.height() + 1 >= necesita.height())))
            continue;
        r.append({nombreDe(w, textoDe(w)), tiene, necesita, fuera});
    }
    return r;
}

QString describe(const ControlEstrecho& c)
{
    if (c.fuera)
        return c.nombre + QStringLiteral(" fuera");
    return QStringLiteral("%1 tiene=%2x%3 necesita=%4x%5")
        .arg(c.nombre)
        .arg(c.tiene.width())
        .arg(c.tiene.height())
        .arg(c.necesita.width())
        .arg(c.necesita.height());
}

} // namespace nuv::ui
