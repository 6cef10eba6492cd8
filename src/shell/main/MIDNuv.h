#pragma once
// The program's main window: a multiple-document window whose toolbar and
// menus open every other window after the user's permission test. Its load
// makes the company database current and runs the schema chain.

#include "shell/main/Comandos.h"
#include "shell/main/SchemaChain.h"

#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QMdiArea>
#include <QElapsedTimer>
#include <QTimeZone>
#include <QTimer>
#include <QToolBar>

namespace nuv::shell {

class MIDNuv : public QMainWindow {
    Q_OBJECT
public:
    explicit MIDNuv(QWidget* parent = nullptr);
    ~MIDNuv() override;

    // The load: USE of the company database, the schema chain, the status
    // bar. Runs once; showing the window runs it when nobody did before.
    void cargar();
    bool cargado() const { return m_cargado; }

    // Initial administrator password for the users step (the installation's
    // setting when not given).
    void setPasswordAdministrador(const QString& p) { m_adminPassword = p; }
    void setChain(const SchemaChain* chain) { m_chain = chain; }
    void setFuentePermisos(FuentePermisos* p) { m_permisos = p; }

    // Command dispatch by button index and by menu item text.
    void posiciones(int index);
    void menuComando(const QString& texto);

    QMdiArea* area() const { return m_area; }
    QToolBar* toolbar() const { return m_toolbar; }
    QString textoEstado() const { return m_empresa->text(); }

    void setVisible(bool visible) override;

signals:
    void programaTerminado();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void ejecutar(const ResultadoComando& r);
    void terminarPrograma();
    // Closes the work area's windows; false when one of them stays open.
    bool cierraVentanas();
    void actualizarReloj();
    // The background picture stretched over the whole work area.
    void actualizarFondo();

    QMdiArea* m_area;
    QToolBar* m_toolbar;
    QLabel* m_fecha;
    QLabel* m_empresa;
    QLabel* m_hora;
    QTimer m_reloj;
    QTimeZone m_zona;
    QElapsedTimer m_zonaLeida;
    QPixmap m_logotipo;
    QString m_adminPassword;
    const SchemaChain* m_chain = nullptr;
    FuentePermisos* m_permisos = nullptr;
    bool m_cargado = false;
    bool m_terminando = false;
};

// The main window's background picture, before stretching.
QPixmap logotipoPrincipal();
QPixmap iconoPrincipal();

// Adds the shell's own windows (user browser, about) to the registry.
void registrarVentanasShell();

} // namespace nuv::shell
