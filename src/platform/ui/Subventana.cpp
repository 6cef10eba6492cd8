#include "platform/ui/Subventana.h"

#include "platform/ui/Colocacion.h"
#include "platform/ui/Tamano.h"

#include <QCloseEvent>
#include <QEvent>
#include <QLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <QVariant>

namespace nuv::ui {

namespace {

const char* const kAltoMarco = "nuvAltoMarco";
const char* const kCorridaEnCurso = "nuvCorridaEnCurso";

// The scrolling area between a frame and its window: it wears the window's
// title and icon, hides and shows with it, and closes only when the window
// agrees to close.
class Envoltura : public QScrollArea {
public:
    explicit Envoltura(QWidget* ventana)
    {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setWindowTitle(ventana->windowTitle());
        setWindowIcon(ventana->windowIcon());
        setWindowModified(ventana->isWindowModified());
        setWidget(ventana);
        ventana->installEventFilter(this);
        // A window that deletes itself takes its frame with it.
        m_destruida = connect(ventana, &QObject::destroyed, this, [this] {
            if (QWidget* marco = parentWidget())
                marco->close();
        });
    }
    ~Envoltura() override { disconnect(m_destruida); }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (objeto == widget()) {
            switch (evento->type()) {
            case QEvent::WindowTitleChange:
                setWindowTitle(widget()->windowTitle());
                break;
            case QEvent::WindowIconChange:
                setWindowIcon(widget()->windowIcon());
                break;
            case QEvent::ModifiedChange:
                setWindowModified(widget()->isWindowModified());
                break;
            // Only inside its frame: on its own it would be a window.
            case QEvent::HideToParent:
                if (parentWidget())
                    hide();
                break;
            case QEvent::ShowToParent:
                if (parentWidget())
                    show();
                break;
            // A window that needs more room once it is filled takes its
            // frame with it, as far as the area lets it.
            case QEvent::LayoutRequest:
                QTimer::singleShot(0, this, [this] { creceMarco(); });
                break;
            default:
                break;
            }
        }
        return QScrollArea::eventFilter(objeto, evento);
    }

    void closeEvent(QCloseEvent* e) override
    {
        QWidget* ventana = widget();
        if (ventana && !ventana->isHidden() && !ventana->close()) {
            e->ignore();
            return;
        }
        e->accept();
    }

private:
    void creceMarco()
    {
        auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget());
        QWidget* ventana = widget();
        if (!sub || !ventana || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized())
            return;
        const QSize falta =
            (ventana->minimumSizeHint().expandedTo(ventana->minimumSize()) - viewport()->size()).expandedTo(QSize(0, 0));
        if (falta.isNull())
            return;
        const QSize area = sub->mdiArea()->viewport()->size();
        sub->resize((sub->size() + falta).boundedTo(area).expandedTo(sub->size()));
        colocaSubventana(sub);
    }

    QMetaObject::Connection m_destruida;
};

} // namespace

QMdiSubWindow* abreSubventana(QMdiArea* area, QWidget* ventana)
{
    if (!area || !ventana)
        return nullptr;
    // What the window asks for, taken before the scrolling area sizes it,
    // never below what its layout lets it shrink to, measured as it will
    // show (its style and its layout's own settings applied).
    ventana->ensurePolished();
    if (QLayout* l = ventana->layout())
        l->activate();
    const QSize pedido = (ventana->testAttribute(Qt::WA_Resized) ? ventana->size() : ventana->sizeHint())
                             .expandedTo(ventana->minimumSizeHint());
    auto* envoltura = new Envoltura(ventana);
    QMdiSubWindow* sub = area->addSubWindow(envoltura);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // The frame's default size clips most windows: start at what the window
    // asks for, within the area.
    const QSize conMarco = pedido + (sub->sizeHint() - envoltura->sizeHint());
    tamanoInicial(sub, conMarco);
    if (const QVariant alto = ventana->property(kAltoMarco); alto.isValid())
        sub->resize(sub->width(), alto.toInt());
    // A frame shorter than its window shows a vertical bar: it takes the
    // bar's width more, where the area has it, instead of a bar across too.
    if (sub->height() < conMarco.height() && sub->width() <= conMarco.width()) {
        const int barra = envoltura->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, envoltura);
        sub->resize(std::min(conMarco.width() + barra, std::max(area->viewport()->width(), sub->width())), sub->height());
    }
    sub->show();
    // The area places a new frame where it overlaps least; a window that
    // opens at the corner goes there instead.
    if (abreEnEsquina(ventana))
        sub->move(0, 0);
    ventana->show();
    return sub;
}

void altoConMarco(QWidget* ventana, int alto)
{
    if (!ventana)
        return;
    ventana->setProperty(kAltoMarco, alto);
    // Already in its frame: the frame takes the height, the window what the
    // frame's title bar and borders leave.
    for (QWidget* w = ventana->parentWidget(); w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
            ventana->resize(ventana->width(), alto - (sub->height() - ventana->height()));
            sub->resize(sub->width(), alto);
            return;
        }
    ventana->resize(ventana->width(), alto);
}

QWidget* ventanaDe(const QMdiSubWindow* sub)
{
    if (!sub)
        return nullptr;
    if (auto* e = dynamic_cast<const Envoltura*>(sub->widget()))
        return e->widget();
    return sub->widget();
}

void marcaCorridaEnCurso(QWidget* ventana, bool enCurso)
{
    ventana->setProperty(kCorridaEnCurso, enCurso);
}

bool hayCorridaEnCurso(const QMdiArea* area)
{
    const QList<QMdiSubWindow*> subs = area->subWindowList();
    return std::any_of(subs.begin(), subs.end(), [](const QMdiSubWindow* s) {
        const QWidget* v = ventanaDe(s);
        return v && v->property(kCorridaEnCurso).toBool();
    });
}

} // namespace nuv::ui
