/*
 * Turns a Qt window into lines of text, so that two states or two constructions of it can be
 * compared as text. A recursive walk collects the controls with the tab or stack page each one
 * sits on; every control then becomes one line with its identity, geometry, state and
 * class-specific values. The lines are sorted under a header line for the window and can be
 * followed by the tab order. Most values at their Qt default are left out, so a field that appears
 * usually means something was set. The result can be saved to a file, and two such lists can be
 * compared line by line. The widgets are only read, and nothing is kept between calls.
 */
#include "support/ArbolControles.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMdiArea>
#include <QMenuBar>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTreeView>
#include <QVector>

#include <algorithm>
#include <cstring>

namespace nuv::test {

namespace {

// Puts a value in quotes and escapes it so that it stays on one line and its end can be found. A
// backslash is escaped too, which keeps a real line break, printed as \n, apart from a typed
// backslash and n, printed as \\n.
QString comillas(const QString& s)
{
    QString r;
    r.reserve(s.size() + 2);
    r += QLatin1Char('"');
    for (const QChar c : s) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            r += QLatin1Char('\\'), r += c;
        else if (c == QLatin1Char('\n'))
            r += QStringLiteral("\\n");
        else if (c == QLatin1Char('\t'))
            r += QStringLiteral("\\t");
        else if (c == QLatin1Char('\r'))
            r += QStringLiteral("\\r");
        else
            r += c;
    }
    r += QLatin1Char('"');
    return r;
}

// A class of Qt's own, not one of this program's.
bool esDeQt(const QMetaObject* mo)
{
    // className() includes the namespace, so a class such as nuv::Caja fails both tests, while
    // QLineEdit passes them.
    const char* n = mo->className();
    return n[0] == 'Q' && !std::strchr(n, ':');
}

// Widgets whose children are their own parts (a combo box's line edit, a
// grid's headers and scroll bars): reported as one control.
bool esAtomico(const QWidget* w)
{
    // Item views and text boxes are scroll areas by inheritance and count as one control.
    // QScrollArea is left out of that rule because its page holds controls that need lines of
    // their own.
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QScrollArea*>(w)) ||
           qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractButton*>(w) ||
           qobject_cast<const QLabel*>(w) || qobject_cast<const QTabBar*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QProgressBar*>(w) ||
           qobject_cast<const QCalendarWidget*>(w) || qobject_cast<const QMenuBar*>(w);
}

// Widgets that only hold and lay out others: left out, their controls stand
// for them (a form names every container, code often leaves them unnamed).
bool esContenedor(const QWidget* w)
{
    // Compares the exact class, since a cast to QWidget would succeed for everything. A subclass
    // of QWidget is therefore still reported.
    if (w->metaObject() == &QWidget::staticMetaObject)
        return true;
    if (qobject_cast<const QDialogButtonBox*>(w) || w->inherits("QSplitterHandle") || w->inherits("QSizeGrip") ||
        w->inherits("QRubberBand") || w->inherits("QFocusFrame"))
        return true;
    // A plain frame is a mere holder only while it draws nothing; with a box or line shape it is
    // visible and gets its line. The exact class test is also what makes the static_cast valid.
    if (w->metaObject() == &QFrame::staticMetaObject)
        return static_cast<const QFrame*>(w)->frameShape() == QFrame::NoFrame;
    return false;
}

// The text that helps to identify a widget, or an empty string for the classes not tried here.
QString textoDe(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w))
        return g->title();
    if (auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    return {};
}

// The widgets whose object names can be ignored through nombresDeEtiquetas: labels, group boxes
// and plain frames.
bool esEtiqueta(const QWidget* w)
{
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QGroupBox*>(w) ||
           w->metaObject() == &QFrame::staticMetaObject;
}

// Gives the object name, or else the class followed by the quoted text: an unnamed label reading
// Total becomes QLabel"Total". With nombresDeEtiquetas false, a named label is treated as unnamed,
// so two windows that differ only in those names give the same text. Identities are not unique:
// two unnamed labels with equal text share one.
QString identidad(const QWidget* w, bool nombresDeEtiquetas = true)
{
    if (!w->objectName().isEmpty() && (nombresDeEtiquetas || !esEtiqueta(w)))
        return w->objectName();
    const QString t = textoDe(w);
    return QString::fromLatin1(w->metaObject()->className()) + (t.isEmpty() ? QString() : comillas(t));
}

QString validador(const QValidator* v)
{
    if (!v)
        return {};
    if (auto* i = qobject_cast<const QIntValidator*>(v))
        return QStringLiteral("int(%1,%2)").arg(i->bottom()).arg(i->top());
    // Seventeen significant digits are enough to tell any two doubles apart, so limits that differ
    // only in the last bits still show as different.
    if (auto* d = qobject_cast<const QDoubleValidator*>(v))
        return QStringLiteral("double(%1,%2,%3,%4)")
            .arg(d->bottom(), 0, 'g', 17)
            .arg(d->top(), 0, 'g', 17)
            .arg(d->decimals())
            .arg(d->notation() == QDoubleValidator::StandardNotation ? QStringLiteral("std") : QStringLiteral("sci"));
    if (auto* r = qobject_cast<const QRegularExpressionValidator*>(v))
        return QStringLiteral("regex(%1)").arg(comillas(r->regularExpression().pattern()));
    // Other validators give only their class here. If the class is one of the program's,
    // describeControl adds its properties at the end of the line.
    return QString::fromLatin1(v->metaObject()->className());
}

// Qt moves the Tab stop of a group of exclusive buttons to the one last
// checked or focused: each is shown as taking Tab, whatever the moment.
Qt::FocusPolicy politicaFoco(const QWidget* w)
{
    Qt::FocusPolicy p = w->focusPolicy();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && b->isCheckable() && b->autoExclusive())
        p = Qt::FocusPolicy(p | Qt::TabFocus);
    return p;
}

QString foco(Qt::FocusPolicy p)
{
    switch (p) {
    case Qt::NoFocus:
        return QStringLiteral("N");
    case Qt::TabFocus:
        return QStringLiteral("T");
    case Qt::ClickFocus:
        return QStringLiteral("C");
    case Qt::StrongFocus:
        return QStringLiteral("S");
    case Qt::WheelFocus:
        return QStringLiteral("W");
    }
    // Reached by combinations without a name of their own. A checkable auto-exclusive button with
    // ClickFocus (2) gets TabFocus (1) added by politicaFoco and prints as 3; StrongFocus carries
    // a further bit, so it does not match.
    return QString::number(int(p));
}

// The properties a class of this program declares and the dynamic ones a
// form set (a promoted number box's mask and range).
void propiedadesPropias(const QObject* o, QStringList& partes)
{
    // Climbs to the nearest class of Qt's own. propertyCount() includes inherited properties, so
    // that class's count is the index of the first property declared by the program: if it were 60
    // and the program's class had 63, indexes 60 to 62 would be printed. For a plain Qt widget
    // both counts are equal and the loop does nothing.
    const QMetaObject* mo = o->metaObject();
    const QMetaObject* qt = mo;
    while (qt && !esDeQt(qt))
        qt = qt->superClass();
    for (int i = qt ? qt->propertyCount() : 0; i < mo->propertyCount(); ++i) {
        const QMetaProperty p = mo->property(i);
        if (!p.isReadable())
            continue;
        const QVariant v = p.read(o);
        // A value that cannot become a string is shown by its type name, so a change inside such a
        // value does not appear in the text.
        partes << QStringLiteral("%1=%2").arg(QString::fromLatin1(p.name()),
                                             comillas(v.canConvert<QString>() ? v.toString()
                                                                              : QString::fromLatin1(v.typeName())));
    }
    // Sorted by name, so the order in which the properties were set does not alter the line.
    QList<QByteArray> dinamicas = o->dynamicPropertyNames();
    std::sort(dinamicas.begin(), dinamicas.end());
    for (const QByteArray& n : dinamicas) {
        // Qt reserves this prefix for its internal dynamic properties.
        if (n.startsWith("_q_"))
            continue;
        const QVariant v = o->property(n.constData());
        partes << QStringLiteral("%1=%2").arg(QString::fromLatin1(n), comillas(v.toString()));
    }
}

// Reads the Active group whatever state the widget is in, so focus or disabling does not change
// the result. name() gives #rrggbb, without the alpha channel.
QString colores(const QPalette& p)
{
    QStringList r;
    const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::Window, "fondo"}, {QPalette::WindowText, "letra"}, {QPalette::Base, "base"},
        {QPalette::Text, "texto"},   {QPalette::Button, "boton"},     {QPalette::ButtonText, "letraBoton"}};
    for (const auto& [rol, nombre] : roles)
        r << QStringLiteral("%1:%2").arg(QLatin1String(nombre), p.color(QPalette::Active, rol).name());
    return r.join(QLatin1Char(','));
}

// Adds the columns, the row count and, if asked for, the cells of a view. A view without a model
// adds nothing.
void contenidoModelo(const QAbstractItemView* v, QStringList& partes, const OpcionesArbol& op)
{
    const QAbstractItemModel* m = v->model();
    if (!m)
        return;
    // Rows and columns are counted below the view's root, which may be a branch of the model and
    // not its top.
    const QModelIndex raiz = v->rootIndex();
    const int filas = m->rowCount(raiz), cols = m->columnCount(raiz);
    auto* tabla = qobject_cast<const QTableView*>(v);
    auto* arbol = qobject_cast<const QTreeView*>(v);
    // Only tables and trees have a horizontal header; for other views h stays null and no columns
    // are printed.
    const QHeaderView* h = tabla ? tabla->horizontalHeader() : arbol ? arbol->header() : nullptr;
    if (h) {
        QStringList columnas;
        for (int c = 0; c < cols; ++c) {
            const bool oculta = h->isSectionHidden(c);
            // A stretched column takes its width from the space left in the view, so a star is
            // printed in place of pixels. Hidden wins over stretched. Three columns could read
            // Clave:oculta|Nombre:*|Importe:80.
            const bool estira = h->sectionResizeMode(c) == QHeaderView::Stretch ||
                                (h->stretchLastSection() && c == cols - 1);
            columnas << QStringLiteral("%1:%2%3")
                            .arg(m->headerData(c, Qt::Horizontal).toString(),
                                 oculta   ? QStringLiteral("oculta")
                                 : estira ? QStringLiteral("*")
                                          : QString::number(h->sectionSize(c)),
                                 QString());
        }
        partes << QStringLiteral("columnas=%1").arg(comillas(columnas.join(QLatin1Char('|'))));
        // isHidden() tells whether the header was hidden on purpose, so the answer is right even
        // when the window has not been shown.
        if (tabla && !tabla->verticalHeader()->isHidden())
            partes << QStringLiteral("cabezaFilas");
    }
    partes << QStringLiteral("filas=%1").arg(filas);
    if (!op.contenido)
        return;
    QStringList celdas;
    // At most 200 rows are written out, and the rest are only counted: 250 rows give 200 and then
    // …(+50). A change beyond row 200 shows only if it alters the row count.
    const int tope = std::min(filas, 200);
    for (int r = 0; r < tope; ++r) {
        QStringList fila;
        for (int c = 0; c < cols; ++c) {
            const QModelIndex i = m->index(r, c, raiz);
            QString t = m->data(i, Qt::DisplayRole).toString();
            // The role is valid only in cells that have a check box. A partly checked one prints
            // as [ ], like an unchecked one.
            const QVariant marca = m->data(i, Qt::CheckStateRole);
            if (marca.isValid())
                t = (marca.toInt() == Qt::Checked ? QStringLiteral("[x]") : QStringLiteral("[ ]")) + t;
            fila << t;
        }
        celdas << fila.join(QLatin1Char('|'));
    }
    if (filas > tope)
        celdas << QStringLiteral("…(+%1)").arg(filas - tope);
    if (!celdas.isEmpty())
        partes << QStringLiteral("celdas=%1").arg(comillas(celdas.join(QLatin1Char(';'))));
}

// A plain or a rich text box.
template <class Caja> void textoLargo(const Caja* t, QStringList& partes)
{
    partes << QStringLiteral("texto=%1").arg(comillas(t->toPlainText()));
    if (t->isReadOnly())
        partes << QStringLiteral("solo-lectura");
    if (t->tabChangesFocus())
        partes << QStringLiteral("tab-cambia-foco");
    if (!t->placeholderText().isEmpty())
        partes << QStringLiteral("indicacion=%1").arg(comillas(t->placeholderText()));
}

// Adds the fields that only make sense for the widget's class. The first cast that succeeds
// decides, so order matters: labels, text boxes, item views, stacks, splitters and scroll areas
// are all QFrames, and the QFrame branch must stay last or it would take them.
void propiasDeClase(const QWidget* w, QStringList& partes, const OpcionesArbol& op)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) {
        partes << QStringLiteral("texto=%1").arg(comillas(l->text()));
        if (!l->pixmap().isNull())
            partes << QStringLiteral("imagen=%1x%2").arg(l->pixmap().width()).arg(l->pixmap().height());
        // Left and vertically centred is the default for labels, line edits and spin boxes, so
        // only another alignment is printed, as hexadecimal flags.
        if (l->alignment() != (Qt::AlignLeft | Qt::AlignVCenter))
            partes << QStringLiteral("alin=0x%1").arg(int(l->alignment()), 0, 16);
        if (l->wordWrap())
            partes << QStringLiteral("ajusta");
        if (l->buddy())
            partes << QStringLiteral("compañero=%1").arg(identidad(l->buddy(), op.nombresDeEtiquetas));
        if (l->frameShape() != QFrame::NoFrame)
            partes << QStringLiteral("marco=%1/%2").arg(int(l->frameShape())).arg(int(l->frameShadow()));
    } else if (auto* b = qobject_cast<const QAbstractButton*>(w)) {
        partes << QStringLiteral("texto=%1").arg(comillas(b->text()));
        if (b->isCheckable())
            partes << (b->isChecked() ? QStringLiteral("marcado") : QStringLiteral("sin-marcar"));
        if (!b->icon().isNull())
            partes << QStringLiteral("icono");
        if (!b->shortcut().isEmpty())
            partes << QStringLiteral("atajo=%1").arg(b->shortcut().toString());
        if (auto* p = qobject_cast<const QPushButton*>(w)) {
            if (p->isDefault())
                partes << QStringLiteral("predeterminado");
            if (p->isFlat())
                partes << QStringLiteral("plano");
        }
    } else if (auto* e = qobject_cast<const QLineEdit*>(w)) {
        partes << QStringLiteral("texto=%1").arg(comillas(e->text()));
        if (!e->inputMask().isEmpty())
            partes << QStringLiteral("mascara=%1").arg(comillas(e->inputMask()));
        // 32767 is the default maximum length of a QLineEdit, so a printed length is one that was
        // set.
        if (e->maxLength() != 32767)
            partes << QStringLiteral("largo=%1").arg(e->maxLength());
        if (e->echoMode() != QLineEdit::Normal)
            partes << QStringLiteral("eco=%1").arg(int(e->echoMode()));
        if (!e->placeholderText().isEmpty())
            partes << QStringLiteral("indicacion=%1").arg(comillas(e->placeholderText()));
        if (e->validator())
            partes << QStringLiteral("validador=%1").arg(validador(e->validator()));
        if (e->alignment() != (Qt::AlignLeft | Qt::AlignVCenter))
            partes << QStringLiteral("alin=0x%1").arg(int(e->alignment()), 0, 16);
        if (!e->hasFrame())
            partes << QStringLiteral("sin-marco");
        if (e->isReadOnly())
            partes << QStringLiteral("solo-lectura");
    } else if (auto* c = qobject_cast<const QComboBox*>(w)) {
        partes << QStringLiteral("texto=%1").arg(comillas(c->currentText()));
        partes << QStringLiteral("indice=%1").arg(c->currentIndex());
        if (c->isEditable()) {
            partes << QStringLiteral("editable");
            // A combo box is visited as one control and its line edit gets no line of its own, so
            // the limits of that editor have to be reported here.
            if (const QLineEdit* le = c->lineEdit()) {
                if (le->maxLength() != 32767)
                    partes << QStringLiteral("largo=%1").arg(le->maxLength());
                if (!le->inputMask().isEmpty())
                    partes << QStringLiteral("mascara=%1").arg(comillas(le->inputMask()));
                if (le->isReadOnly())
                    partes << QStringLiteral("solo-lectura");
            }
            if (c->validator())
                partes << QStringLiteral("validador=%1").arg(validador(c->validator()));
        }
        partes << QStringLiteral("entradas=%1").arg(c->count());
        // The number of entries is printed in any case; their texts only on request, for lists
        // whose contents vary with the data.
        if (op.contenido) {
            QStringList e;
            for (int i = 0; i < c->count(); ++i)
                e << c->itemText(i);
            partes << QStringLiteral("lista=%1").arg(comillas(e.join(QLatin1Char('|'))));
        }
    } else if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) {
        partes << QStringLiteral("texto=%1").arg(comillas(s->text()));
        // The range belongs to the concrete class. A spin box that is none of these three still
        // gets its text and the shared fields after this chain.
        if (auto* i = qobject_cast<const QSpinBox*>(w))
            partes << QStringLiteral("rango=%1..%2 paso=%3").arg(i->minimum()).arg(i->maximum()).arg(i->singleStep())
                   << QStringLiteral("prefijo=%1 sufijo=%2").arg(comillas(i->prefix()), comillas(i->suffix()));
        else if (auto* d = qobject_cast<const QDoubleSpinBox*>(w))
            partes << QStringLiteral("rango=%1..%2 paso=%3 decimales=%4")
                          .arg(d->minimum(), 0, 'g', 17)
                          .arg(d->maximum(), 0, 'g', 17)
                          .arg(d->singleStep())
                          .arg(d->decimals())
                   << QStringLiteral("prefijo=%1 sufijo=%2").arg(comillas(d->prefix()), comillas(d->suffix()));
        else if (auto* t = qobject_cast<const QDateTimeEdit*>(w)) {
            partes << QStringLiteral("formato=%1").arg(comillas(t->displayFormat()));
            partes << QStringLiteral("rango=%1..%2")
                          .arg(t->minimumDateTime().toString(Qt::ISODate), t->maximumDateTime().toString(Qt::ISODate));
            if (t->calendarPopup())
                partes << QStringLiteral("calendario");
        }
        if (s->alignment() != (Qt::AlignLeft | Qt::AlignVCenter))
            partes << QStringLiteral("alin=0x%1").arg(int(s->alignment()), 0, 16);
        if (s->buttonSymbols() != QAbstractSpinBox::UpDownArrows)
            partes << QStringLiteral("botones=%1").arg(int(s->buttonSymbols()));
        if (s->isReadOnly())
            partes << QStringLiteral("solo-lectura");
    } else if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) {
        textoLargo(t, partes);
    } else if (auto* t = qobject_cast<const QTextEdit*>(w)) {
        textoLargo(t, partes);
    } else if (auto* v = qobject_cast<const QAbstractItemView*>(w)) {
        contenidoModelo(v, partes, op);
        partes << QStringLiteral("seleccion=%1/%2 edicion=0x%3")
                      .arg(int(v->selectionMode()))
                      .arg(int(v->selectionBehavior()))
                      .arg(int(v->editTriggers()), 0, 16);
    } else if (auto* g = qobject_cast<const QGroupBox*>(w)) {
        partes << QStringLiteral("titulo=%1").arg(comillas(g->title()));
        if (g->isCheckable())
            partes << (g->isChecked() ? QStringLiteral("marcado") : QStringLiteral("sin-marcar"));
        if (g->isFlat())
            partes << QStringLiteral("plano");
    } else if (auto* tw = qobject_cast<const QTabWidget*>(w)) {
        QStringList p;
        for (int i = 0; i < tw->count(); ++i) {
            // State and tooltip are appended to the tab's text, so a hidden tab General with the
            // tooltip Datos reads General(oculta){Datos}.
            QString t = tw->tabText(i);
            if (!tw->isTabEnabled(i))
                t += QStringLiteral("(inhabilitada)");
            if (!tw->isTabVisible(i))
                t += QStringLiteral("(oculta)");
            if (!tw->tabToolTip(i).isEmpty())
                t += QStringLiteral("{%1}").arg(tw->tabToolTip(i));
            p << t;
        }
        partes << QStringLiteral("pestañas=%1 actual=%2").arg(comillas(p.join(QLatin1Char('|')))).arg(tw->currentIndex());
    } else if (auto* sw = qobject_cast<const QStackedWidget*>(w)) {
        partes << QStringLiteral("paginas=%1 actual=%2").arg(sw->count()).arg(sw->currentIndex());
    } else if (auto* pb = qobject_cast<const QProgressBar*>(w)) {
        partes << QStringLiteral("rango=%1..%2 valor=%3 formato=%4")
                      .arg(pb->minimum())
                      .arg(pb->maximum())
                      .arg(pb->value())
                      .arg(comillas(pb->format()));
        if (!pb->isTextVisible())
            partes << QStringLiteral("sin-texto");
    } else if (auto* sl = qobject_cast<const QAbstractSlider*>(w)) {
        partes << QStringLiteral("rango=%1..%2 valor=%3 orientacion=%4")
                      .arg(sl->minimum())
                      .arg(sl->maximum())
                      .arg(sl->value())
                      .arg(int(sl->orientation()));
    } else if (auto* sa = qobject_cast<const QScrollArea*>(w)) {
        if (sa->widgetResizable())
            partes << QStringLiteral("ajustable");
        if (sa->horizontalScrollBarPolicy() != Qt::ScrollBarAsNeeded ||
            sa->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
            partes << QStringLiteral("barras=%1/%2")
                          .arg(int(sa->horizontalScrollBarPolicy()))
                          .arg(int(sa->verticalScrollBarPolicy()));
    } else if (auto* sp = qobject_cast<const QSplitter*>(w)) {
        partes << QStringLiteral("orientacion=%1").arg(int(sp->orientation()));
    } else if (auto* mb = qobject_cast<const QMenuBar*>(w)) {
        QStringList a;
        for (const QAction* ac : mb->actions())
            a << ac->text();
        partes << QStringLiteral("menus=%1").arg(comillas(a.join(QLatin1Char('|'))));
    } else if (auto* st = qobject_cast<const QStatusBar*>(w)) {
        partes << QStringLiteral("mensaje=%1").arg(comillas(st->currentMessage()));
    } else if (auto* cw = qobject_cast<const QCalendarWidget*>(w)) {
        partes << QStringLiteral("fecha=%1").arg(cw->selectedDate().toString(Qt::ISODate));
    } else if (auto* f = qobject_cast<const QFrame*>(w)) {
        partes << QStringLiteral("marco=%1/%2").arg(int(f->frameShape())).arg(int(f->frameShadow()));
    }
}

// A control found by the walk and the pages that lead to it, empty when it is on no tab or stack
// page. The pointer is borrowed and holds only while the window lives.
struct Entrada {
    QString lugar;
    const QWidget* control;
};

// Declared ahead because recorreHijos and visita call each other.
void visita(const QWidget* w, const QString& lugar, QList<Entrada>& salida);

void recorreHijos(const QWidget* w, const QString& lugar, QList<Entrada>& salida)
{
    // Dialogs and popups can be children of a widget and yet be windows of their own; they are not
    // part of this window's layout, so they are skipped.
    for (QObject* o : w->children())
        if (auto* h = qobject_cast<QWidget*>(o); h && !h->isWindow())
            visita(h, lugar, salida);
}

QString lugarDe(const QString& lugar, const QString& parte)
{
    return lugar.isEmpty() ? parte : lugar + QStringLiteral(" > ") + parte;
}

// Records the widget unless it is a mere container, then goes down into it. A skipped container is
// still entered, otherwise the controls inside it would be lost.
void visita(const QWidget* w, const QString& lugar, QList<Entrada>& salida)
{
    if (!esContenedor(w))
        salida.append({lugar, w});
    if (auto* tw = qobject_cast<const QTabWidget*>(w)) {
        // Pages are taken by index, not through children(), because a tab widget keeps them inside
        // an internal stack. Pages that are not current are visited as well. A control on page 1
        // of a stack named pila, within the tab General of fichas, gets the place fichas:General >
        // pila#1.
        for (int i = 0; i < tw->count(); ++i)
            if (QWidget* p = tw->widget(i))
                visita(p, lugarDe(lugar, QStringLiteral("%1:%2").arg(identidad(tw), tw->tabText(i))), salida);
        return;
    }
    if (auto* sw = qobject_cast<const QStackedWidget*>(w)) {
        for (int i = 0; i < sw->count(); ++i)
            if (QWidget* p = sw->widget(i))
                visita(p, lugarDe(lugar, QStringLiteral("%1#%2").arg(identidad(sw)).arg(i)), salida);
        return;
    }
    if (auto* sa = qobject_cast<const QScrollArea*>(w)) {
        if (sa->widget()) {
            // The place is passed on unchanged: a scroll area does not count as a page.
            visita(sa->widget(), lugar, salida);
        } else {
            // A page taken out of its area stays in the viewport, moved by
            // a bar the area holds beside its own.
            recorreHijos(sa->viewport(), lugar, salida);
            // The area's own bars sit in internal containers, not directly under it, so this finds
            // only bars that were added beside them.
            for (QObject* o : sa->children())
                if (auto* b = qobject_cast<QScrollBar*>(o); b && b->parentWidget() == sa)
                    visita(b, lugar, salida);
        }
        return;
    }
    // Comes after the tab, stack and scroll area cases, which have their own way down. The parts
    // of an atomic control are not visited.
    if (esAtomico(w))
        return;
    recorreHijos(w, lugar, salida);
}

// Starts at the children, so the window itself is not in the list; arbolControles describes it in
// the header line.
QList<Entrada> controles(const QWidget* ventana)
{
    QList<Entrada> r;
    recorreHijos(ventana, QString(), r);
    return r;
}

// The control a widget of the focus chain belongs to (a combo box for its
// line edit, a grid for its viewport).
const QWidget* duenoDe(const QWidget* w, const QList<Entrada>& todos, const QWidget* ventana)
{
    // Climbs from the widget towards the window and stops at the first ancestor, or the widget
    // itself, that the walk listed.
    for (const QWidget* p = w; p && p != ventana; p = p->parentWidget()) {
        for (const Entrada& e : todos)
            if (e.control == p) {
                // Any control above it that keeps its parts to itself wins.
                const QWidget* arriba = p;
                // Goes on up to the window without stopping, so the outermost atomic ancestor is
                // the one kept.
                for (const QWidget* q = p->parentWidget(); q && q != ventana; q = q->parentWidget())
                    if (esAtomico(q))
                        arriba = q;
                return arriba;
            }
    }
    // Nothing on the way up was listed, as with a bare container that takes focus: the widget
    // stands for itself.
    return w;
}

} // namespace

// Builds the single line of one control: identity and class first, then geometry and state, the
// fields of its class, and last the properties of the program's own classes. Lines are compared as
// plain text, so changing the order or form of a field makes every text saved before differ.
QString describeControl(const QWidget* w, const QWidget* ventana, const OpcionesArbol& op)
{
    QStringList partes;
    partes << identidad(w, op.nombresDeEtiquetas) << QString::fromLatin1(w->metaObject()->className());
    // Asks whether the control would show if the window did, so the answer also holds for a window
    // not yet shown. Controls on a tab page that is not current count as hidden and print no
    // geometry.
    const bool visible = w->isVisibleTo(ventana);
    if (op.geometria && visible) {
        // Measured from the window's corner, so an extra container around the control makes no
        // difference while the control stays in the same spot.
        const QPoint p = w->mapTo(ventana, QPoint(0, 0));
        partes << QStringLiteral("@%1,%2 %3x%4").arg(p.x()).arg(p.y()).arg(w->width()).arg(w->height());
    }
    if (!visible)
        partes << QStringLiteral("oculto");
    if (!w->isEnabled())
        partes << QStringLiteral("inhabilitado");
    partes << QStringLiteral("foco=%1").arg(foco(politicaFoco(w)));
    propiasDeClase(w, partes, op);
    if (!w->toolTip().isEmpty())
        partes << QStringLiteral("tip=%1").arg(comillas(w->toolTip()));
    if (!w->statusTip().isEmpty())
        partes << QStringLiteral("estado=%1").arg(comillas(w->statusTip()));
    if (!w->whatsThis().isEmpty())
        partes << QStringLiteral("ayuda=%1").arg(comillas(w->whatsThis()));
    if (w->minimumSize() != QSize(0, 0))
        partes << QStringLiteral("min=%1x%2").arg(w->minimumWidth()).arg(w->minimumHeight());
    if (w->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
        partes << QStringLiteral("max=%1x%2").arg(w->maximumWidth()).arg(w->maximumHeight());
    if (!w->styleSheet().isEmpty())
        partes << QStringLiteral("estilo=%1").arg(comillas(w->styleSheet()));
    // A zero mask means that no font attribute was set on this widget, and a font that is merely
    // inherited is not printed.
    if (w->font().resolveMask() != 0) {
        const QFont f = w->font();
        partes << QStringLiteral("letra=%1").arg(comillas(QStringLiteral("%1 %2%3%4%5")
                                                              .arg(f.family())
                                                              .arg(f.pointSizeF())
                                                              .arg(f.bold() ? QStringLiteral(" negrita") : QString())
                                                              .arg(f.italic() ? QStringLiteral(" cursiva") : QString())
                                                              .arg(f.underline() ? QStringLiteral(" subrayada")
                                                                                 : QString())));
    }
    if (w->testAttribute(Qt::WA_SetPalette))
        partes << QStringLiteral("colores=%1").arg(colores(w->palette()));
    if (w->autoFillBackground())
        partes << QStringLiteral("relleno");
    propiedadesPropias(w, partes);
    // Qt's validators are already complete in the validador field. For one of the program's
    // classes only the class name was given there, and its declared and dynamic properties hold
    // the rest.
    if (auto* e = qobject_cast<const QLineEdit*>(w); e && e->validator() && !esDeQt(e->validator()->metaObject()))
        propiedadesPropias(e->validator(), partes);
    return partes.join(QLatin1Char(' '));
}

QStringList ordenTabulacion(const QWidget* ventana, bool todos)
{
    QStringList r;
    const QList<Entrada> lista = controles(ventana);
    const QWidget* anterior = nullptr;
    int vueltas = 0;
    // The focus chain is a ring, so the walk ends on coming back to the window. The step limit
    // ends it if it never does; the counter is in the loop header, so skipped widgets count as
    // well.
    for (const QWidget* w = ventana->nextInFocusChain(); w && w != ventana && vueltas < 100000;
         w = w->nextInFocusChain(), ++vueltas) {
        if (!ventana->isAncestorOf(w))
            continue;
        // A widget with a focus proxy hands its focus to another one, so listing it would add a
        // stop that does not exist.
        if (!(politicaFoco(w) & Qt::TabFocus) || w->focusProxy())
            continue;
        if (!todos && (!w->isEnabled() || !w->isVisibleTo(ventana)))
            continue;
        const QWidget* d = duenoDe(w, lista, ventana);
        // Several neighbouring parts of one control give a single entry. Only consecutive repeats
        // are dropped: a control met again after another one is listed twice, which shows that the
        // order jumps back.
        if (d == anterior)
            continue;
        anterior = d;
        r << identidad(d);
    }
    return r;
}

// Produces the complete text: the window's line, the sorted controls and, on request, the tab
// order.
QStringList arbolControles(const QWidget* ventana, const OpcionesArbol& op)
{
    QStringList cabeza;
    {
        QStringList partes;
        partes << QStringLiteral("ventana") << identidad(ventana)
               << QString::fromLatin1(ventana->metaObject()->className())
               << QStringLiteral("titulo=%1").arg(comillas(ventana->windowTitle()));
        if (op.geometria)
            partes << QStringLiteral("%1x%2").arg(ventana->width()).arg(ventana->height());
        if (ventana->minimumSize() != QSize(0, 0))
            partes << QStringLiteral("min=%1x%2").arg(ventana->minimumWidth()).arg(ventana->minimumHeight());
        if (ventana->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
            partes << QStringLiteral("max=%1x%2").arg(ventana->maximumWidth()).arg(ventana->maximumHeight());
        if (ventana->windowModality() != Qt::NonModal)
            partes << QStringLiteral("modal=%1").arg(int(ventana->windowModality()));
        if (!ventana->styleSheet().isEmpty())
            partes << QStringLiteral("estilo=%1").arg(comillas(ventana->styleSheet()));
        if (ventana->testAttribute(Qt::WA_SetPalette))
            partes << QStringLiteral("colores=%1").arg(colores(ventana->palette()));
        propiedadesPropias(ventana, partes);
        cabeza << partes.join(QLatin1Char(' '));
    }
    // Kept apart from the header so that the sort cannot move the window's line from the top.
    QStringList lineas;
    for (const Entrada& e : controles(ventana)) {
        const QString d = describeControl(e.control, ventana, op);
        lineas << (e.lugar.isEmpty() ? d : QStringLiteral("[%1] %2").arg(e.lugar, d));
    }
    // Sorting removes the order in which the widgets were created, so two windows with the same
    // controls compare equal however they were built. The real order that matters to the user is
    // given by the tab lines.
    std::sort(lineas.begin(), lineas.end());
    cabeza += lineas;
    if (op.tabulacion) {
        const QStringList tab = ordenTabulacion(ventana);
        // Numbered from 001 and left unsorted, since here the position is the information.
        for (int i = 0; i < tab.size(); ++i)
            cabeza << QStringLiteral("tab %1 %2").arg(i + 1, 3, 10, QLatin1Char('0')).arg(tab[i]);
    }
    return cabeza;
}

// Writes the tree as UTF-8, replacing any earlier file and creating missing folders. Returns false
// if the file cannot be opened or not all the bytes are accepted; a folder that could not be
// created shows up as a failed open.
bool guardaArbol(const QWidget* ventana, const QString& ruta, const OpcionesArbol& opciones)
{
    QDir().mkpath(QFileInfo(ruta).absolutePath());
    QFile f(ruta);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray texto = arbolControles(ventana, opciones).join(QLatin1Char('\n')).toUtf8() + '\n';
    return f.write(texto) == texto.size();
}

// Returns the lines to remove from a, marked with a minus, and those to add from b, marked with a
// plus. Common lines are not printed, so equal lists give an empty string.
QString arbolDiferencias(const QStringList& a, const QStringList& b)
{
    // Longest common subsequence, then the walk that prints the rest.
    const int n = a.size(), m = b.size();
    // l[i][j] is the length of the longest common subsequence of a from i on and b from j on. The
    // extra row and column stay at zero for the ends of the lists, and filling from the end makes
    // the three neighbours ready when they are read.
    QVector<QVector<int>> l(n + 1, QVector<int>(m + 1, 0));
    for (int i = n - 1; i >= 0; --i)
        for (int j = m - 1; j >= 0; --j)
            l[i][j] = a[i] == b[j] ? l[i + 1][j + 1] + 1 : std::max(l[i + 1][j], l[i][j + 1]);
    QStringList r;
    int i = 0, j = 0;
    // Follows the side that keeps the longer common part; on a tie the addition goes first. With a
    // = x, y and b = x, z, the x is skipped, both choices are worth 0, and the output is + z and
    // then - y. The test for i == n comes first because row n + 1 does not exist.
    while (i < n || j < m) {
        if (i < n && j < m && a[i] == b[j])
            ++i, ++j;
        else if (j < m && (i == n || l[i][j + 1] >= l[i + 1][j]))
            r << QStringLiteral("+ ") + b[j++];
        else
            r << QStringLiteral("- ") + a[i++];
    }
    return r.join(QLatin1Char('\n'));
}

} // namespace nuv::test
