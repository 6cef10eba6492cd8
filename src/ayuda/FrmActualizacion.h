#pragma once
// The update notice: describes the pending update, lets the user postpone it
// while postponements are left, and otherwise ends the program after starting
// the signed updater or offering the manual download. With windows open in
// the program (a capture may hold unsaved work) it asks first; the user may
// finish the work, and the notice comes back at the next start.

#include "ayuda/Actualizaciones.h"

#include <QDialog>
#include <QUrl>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nuv::ayuda {

inline const QString kMsgVentanasAbiertasActualizacion = QStringLiteral(
    "Tiene ventanas abiertas en el sistema. Para instalar la actualización el sistema se cerrará y se perderá lo que "
    "no haya guardado. ¿Desea cerrar el sistema ahora para actualizarlo?");
inline const QString kMsgTermineAntesDeActualizar = QStringLiteral(
    "Guarde su trabajo y cierre el sistema; la actualización se instalará la próxima vez que entre.");

class FrmActualizacion : public QDialog {
    Q_OBJECT
public:
    FrmActualizacion(ContextoActualizacion ctx, DatosActualizacion datos, QWidget* parent = nullptr);

    // What the notice does outside itself; tests replace them.
    std::function<bool(const QString& programa, const QString& carpeta)> arrancar;
    std::function<bool(const QUrl& url)> abrirUrl;
    std::function<void()> terminar;
    // True while the main window has windows open (captures that may hold
    // unsaved work): the program then ends only if the user says so.
    std::function<bool()> ventanasAbiertas;

    bool pospuesto() const { return m_pospuesto; }

    QLabel* LblMensaje = nullptr;
    QLineEdit* txtURL = nullptr;
    QPushButton* CmdDescargar = nullptr;
    QPushButton* CmdPosponer = nullptr;

    void CmdDescargar_Click();
    void CmdPosponer_Click();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void reject() override;

private:
    // False when windows are open and the user chose to finish first.
    bool puedeTerminar() const;

    ContextoActualizacion m_ctx;
    DatosActualizacion m_datos;
    bool m_pospuesto = false;
    bool m_saliendo = false;
};

// Opens an http or https address in the desktop's browser; anything else is
// not opened.
bool AbrirDireccionWeb(const QString& direccion, const std::function<bool(const QUrl&)>& abrir = {});

} // namespace nuv::ayuda
