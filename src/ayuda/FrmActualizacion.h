#pragma once
// The update notice: describes the pending update, lets the user postpone it
// while postponements are left, and otherwise ends the program after starting
// the signed updater or offering the manual download.

#include "ayuda/Actualizaciones.h"

#include <QDialog>
#include <QUrl>

class QLabel;
class QLineEdit;
class QPushButton;

namespace nuv::ayuda {

class FrmActualizacion : public QDialog {
    Q_OBJECT
public:
    FrmActualizacion(ContextoActualizacion ctx, DatosActualizacion datos, QWidget* parent = nullptr);

    // What the notice does outside itself; tests replace them.
    std::function<bool(const QString& programa, const QString& carpeta)> arrancar;
    std::function<bool(const QUrl& url)> abrirUrl;
    std::function<void()> terminar;

    bool pospuesto() const { return m_pospuesto; }

    QLabel* LblMensaje = nullptr;
    QLineEdit* txtURL = nullptr;
    QPushButton* CmdDescargar = nullptr;
    QPushButton* CmdPosponer = nullptr;

    void CmdDescargar_Click();
    void CmdPosponer_Click();

protected:
    void reject() override;

private:
    ContextoActualizacion m_ctx;
    DatosActualizacion m_datos;
    bool m_pospuesto = false;
    bool m_saliendo = false;
};

// Opens an http or https address in the desktop's browser; anything else is
// not opened.
bool AbrirDireccionWeb(const QString& direccion, const std::function<bool(const QUrl&)>& abrir = {});

} // namespace nuv::ayuda
