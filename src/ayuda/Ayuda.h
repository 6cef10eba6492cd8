#pragma once
// Context help of the capture windows: a balloon beside the window that
// explains the control under the pointer or holding the focus. Help mode is
// program-wide (sistema().ModoAyuda); the texts are fixed, one per key made of
// the window's name, "_" and the control's name, all in upper case.

#include <QDialog>
#include <QPointer>
#include <optional>

class QLabel;
class QScrollBar;
class QFrame;

namespace nuv::ayuda {

// The fixed text of a key (exact, case-sensitive match); keys of the payment
// receipt window ("FRMFACTURAR_PAGOS_...") share the invoice window's entries.
std::optional<QString> TextoAyuda(const QString& clave);
// Every key of the table, in table order.
QStringList ClavesAyuda();

// The balloon.
class frmAyuda : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAltoTexto = 12015; // twips: the label's height and the scroll range

    explicit frmAyuda(QWidget* parent = nullptr);
    void MostrarMensaje(const QString& texto);
    QString texto() const;
    QLabel* etiqueta() const { return lblTextoAyuda; }
    QScrollBar* barra() const { return FlatScrollBar1; }

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void desplaza(int valor);
    bool m_enCierre = false;
    QFrame* m_marco = nullptr;
    QLabel* lblTextoAyuda = nullptr;
    QScrollBar* FlatScrollBar1 = nullptr;
};

// Creates or moves the balloon beside `ventana` (10 twips right of its right
// edge, at the top of the screen) and turns help mode on.
void AbrirAyuda(QWidget* ventana);
// Closes the balloon and turns help mode off.
void CerrarAyuda();
// Shows the key's text while help mode is on and the key differs from the
// last one; an unknown key leaves the text and still becomes the last key.
void MostrarAyuda(const QString& clave);

// The balloon while it exists, and the last key shown (for the windows' tests).
frmAyuda* VentanaAyuda();
QString UltimaClaveAyuda();

// "<FORMA>_<CONTROL>" in upper case.
QString ClaveAyuda(const QString& forma, const QString& control);

// Asks for each control's help when it gets the focus or the mouse moves
// over it (a grid through its viewport too), by the key of `forma` and the
// control part given with it.
void ConectarAyuda(QWidget* ventana, const QString& forma, const QList<QPair<QWidget*, QString>>& controles);

// Puts `filtro` on the widgets that get a control's focus and mouse moves
// (the control, and a grid's viewport, which holds its cells), with mouse
// tracking when `raton`, and returns them. With a `ventana`, their moves do
// not reach the window's surface, which would answer with its own text.
QList<QWidget*> VigilaAyuda(QWidget* control, QObject* filtro, bool raton, QWidget* ventana = nullptr);

} // namespace nuv::ayuda
