#pragma once
// The window that corrects a registered taxpayer's business name and RFC:
// the principal taxpayer above, the listed further companies below.

#include "mantenimiento/CambioRazonSocial.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>
#include <functional>

namespace nuv::mantenimiento {

class FrmReinicializarSistema : public QWidget {
    Q_OBJECT
public:
    // `carpetaConfiguracion`: folder of the settings store (empty: the installation's).
    FrmReinicializarSistema(db::Db& conexion, const QString& baseActual, QWidget* parent = nullptr,
                            const QString& carpetaConfiguracion = {});

    static QWidget* crearVentana(QWidget* parent);

    const Edicion& edicion() const { return m_edicion; }
    void MostrarBD();
    // Chooses the company of a grid row, as a double click does.
    void eligeFila(int fila);
    void CmdActualizarContribuyente_Click();
    void CmdActualizarMultiContribuyente_Click();

    // Ends the program after a change of the principal taxpayer.
    std::function<void()> terminar;
    // Lets a test make the change fail at a given point.
    std::function<bool(PasoCambio)> interrupcion;

    QGroupBox* framePrincipal;
    QGroupBox* frameEmpresas;
    QLineEdit* txtContribuyente;
    QLineEdit* txtRFC;
    QPushButton* CmdActualizarContribuyente;
    QTableWidget* DGEmpresas;
    QLineEdit* txtContribuyenteMultiContribuyente;
    QLineEdit* txtRFCMultiContribuyente;
    QLineEdit* TxtDB;
    QPushButton* CmdActualizarMultiContribuyente;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    bool rfcMalFormado(QLineEdit* campo);
    void actualiza(const Cambio& cambio);

    db::Db& m_db;
    Edicion m_edicion;
    QString m_carpetaConfiguracion;
};

} // namespace nuv::mantenimiento
