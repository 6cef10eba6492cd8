/*
 * Shows help for the control under the pointer or with the focus in one shared balloon window.
 * ConectarAyuda hangs an event filter on a window's controls; a focus change or mouse move then
 * sends the control's key to MostrarAyuda, which looks up its text and hands it to the balloon.
 * AbrirAyuda and CerrarAyuda keep g_ventana and the program-wide ModoAyuda in step, and closing
 * the balloon by hand does the same through closeEvent. Keys are ignored until help mode is on.
 */
#include "ayuda/Ayuda.h"

#include "ayuda/Twips.h"
#include "shell/core/Sistema.h"

#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QHash>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace nuv::ayuda {

namespace {

const QString kTextoInicial =
    QStringLiteral("Seleccione un componente del formulario para obtener información acerca de él.");

// QPointer turns null by itself when the balloon is destroyed.
QPointer<frmAyuda> g_ventana;
QString g_ultimaClave;
// Set while CerrarAyuda closes the balloon, so that its close event does not
// come back into CerrarAyuda.
bool g_cerrando = false;

} // namespace

frmAyuda::frmAyuda(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmAyuda"));
    setWindowTitle(QStringLiteral("Ayuda"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(px(4275), px(2715));

    m_marco = new QFrame(this);
    m_marco->setFrameShape(QFrame::StyledPanel);
    m_marco->setGeometry(px(120), px(120), px(3855), px(2415));
    // The label is much taller than the frame, which clips it; the scroll
    // bar moves it up.
    lblTextoAyuda = new QLabel(m_marco);
    lblTextoAyuda->setObjectName(QStringLiteral("lblTextoAyuda"));
    lblTextoAyuda->setWordWrap(true);
    lblTextoAyuda->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblTextoAyuda->setTextFormat(Qt::PlainText);
    lblTextoAyuda->setGeometry(0, 0, px(3735), px(kAltoTexto));
    lblTextoAyuda->setText(kTextoInicial);

    FlatScrollBar1 = new QScrollBar(Qt::Vertical, this);
    FlatScrollBar1->setObjectName(QStringLiteral("FlatScrollBar1"));
    FlatScrollBar1->setGeometry(px(3960), px(120), px(255), px(2535));
    FlatScrollBar1->setRange(0, kAltoTexto);
    FlatScrollBar1->setSingleStep(225);
    FlatScrollBar1->setPageStep(2415);
    // A drag can arrive by both signals; desplaza sets an absolute position, so the second call
    // changes nothing.
    connect(FlatScrollBar1, &QScrollBar::valueChanged, this, &frmAyuda::desplaza);
    connect(FlatScrollBar1, &QScrollBar::sliderMoved, this, &frmAyuda::desplaza);
}

void frmAyuda::MostrarMensaje(const QString& texto)
{
    QString t = texto;
    lblTextoAyuda->setText(t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

QString frmAyuda::texto() const
{
    return lblTextoAyuda->text();
}

void frmAyuda::desplaza(int valor)
{
    // The value counts the twips the text is moved up.
    lblTextoAyuda->move(0, -px(valor));
}

void frmAyuda::reject()
{
    // Escape closes the balloon as its close box does, ending help mode.
    if (!m_enCierre) {
        // close() runs closeEvent, whose base version calls reject() again; m_enCierre is set by
        // then, so that second call hides the dialog instead of asking to close once more.
        close();
        return;
    }
    QDialog::reject();
}

void frmAyuda::closeEvent(QCloseEvent* e)
{
    m_enCierre = true;
    QDialog::closeEvent(e);
    m_enCierre = false;
    // Closing the balloon itself ends help mode too.
    if (e->isAccepted() && !g_cerrando) {
        // WA_DeleteOnClose destroys the balloon later, from the event loop; clearing the pointer
        // now makes an AbrirAyuda in between build a new one.
        g_ventana = nullptr;
        shell::sistema().ModoAyuda = false;
    }
}

void AbrirAyuda(QWidget* ventana)
{
    if (!g_ventana)
        g_ventana = new frmAyuda;
    if (ventana) {
        // An MDI child is placed by its position on the screen.
        const bool suelta = ventana->isWindow();
        // For a top-level window at x = 200 and 800 wide, the balloon starts at 1000 plus the gap,
        // which is at least one pixel.
        const QPoint origen = suelta ? ventana->frameGeometry().topLeft() : ventana->mapToGlobal(QPoint(0, 0));
        const int ancho = suelta ? ventana->frameGeometry().width() : ventana->width();
        g_ventana->move(origen.x() + ancho + std::max(1, px(10)), 0);
    }
    g_ventana->setWindowState(Qt::WindowNoState);
    g_ventana->show();
    shell::sistema().ModoAyuda = true;
}

void CerrarAyuda()
{
    if (g_ventana) {
        g_cerrando = true;
        frmAyuda* v = g_ventana;
        g_ventana = nullptr;
        v->close();
        g_cerrando = false;
    }
    shell::sistema().ModoAyuda = false;
}

void MostrarAyuda(const QString& clave)
{
    // Mouse moves arrive in bursts; comparing keys spares a lookup and a new text for each one.
    // With help mode off the last key is left as it was.
    if (!shell::sistema().ModoAyuda || clave == g_ultimaClave)
        return;
    if (const auto texto = TextoAyuda(clave); texto && g_ventana)
        g_ventana->MostrarMensaje(*texto);
    g_ultimaClave = clave;
}

frmAyuda* VentanaAyuda()
{
    return g_ventana;
}

QString UltimaClaveAyuda()
{
    return g_ultimaClave;
}

QString ClaveAyuda(const QString& forma, const QString& control)
{
    // "frmFiel" and "txtSerie" give "FRMFIEL_TXTSERIE", the form of the table's keys.
    return (forma + QLatin1Char('_') + control).toUpper();
}

namespace {

class FiltroAyuda : public QObject {
public:
    explicit FiltroAyuda(QObject* padre) : QObject(padre) {}
    QHash<QObject*, QString> claves;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::MouseMove)
            if (const auto it = claves.constFind(o); it != claves.cend())
                MostrarAyuda(*it);
        // The event is not consumed, so the control still reacts to it.
        return false;
    }
};

} // namespace

void ConectarAyuda(QWidget* ventana, const QString& forma, const QList<QPair<QWidget*, QString>>& controles)
{
    auto* filtro = new FiltroAyuda(ventana);
    for (const auto& [control, nombre] : controles) {
        if (!control)
            continue;
        for (QWidget* r : VigilaAyuda(control, filtro, true))
            filtro->claves.insert(r, ClaveAyuda(forma, nombre));
    }
}

// `control` must not be null. A table view yields four receivers: itself, its viewport and the two
// header viewports.
QList<QWidget*> VigilaAyuda(QWidget* control, QObject* filtro, bool raton, QWidget* ventana)
{
    QList<QWidget*> receptores{control};
    if (auto* g = qobject_cast<QAbstractScrollArea*>(control))
        receptores << g->viewport();
    // A grid's headings are part of it, but its header views take the moves
    // over them on their own viewports.
    if (auto* t = qobject_cast<QTableView*>(control))
        receptores << t->horizontalHeader()->viewport() << t->verticalHeader()->viewport();
    for (QWidget* r : receptores) {
        r->installEventFilter(filtro);
        // Without tracking, moves arrive only while a button is held down.
        if (raton)
            r->setMouseTracking(true);
        if (ventana && r != ventana)
            r->setAttribute(Qt::WA_NoMousePropagation);
    }
    return receptores;
}

} // namespace nuv::ayuda
