#pragma once
// Series list window ("Registro de Folios de Hacienda").
#include "signing/db/EditorSerie.h"
#include "signing/db/ListaSeries.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QTableWidget;

namespace nuv::signing {

class FrmFiel;

class FrmFoliacion : public QWidget {
    Q_OBJECT
public:
    FrmFoliacion(std::shared_ptr<RegistroSeries> registro, const QString &usuario, QWidget *parent = nullptr);

    ListaSeries &lista() { return m_lista; }
    QTableWidget *grid() const { return FIELES; }
    // The search of the current mode into the grid.
    void buscar();
    void setModo(ListaSeries::Modo modo);
    // Commands of the buttons (tests call them directly).
    FrmFiel *agregar();
    FrmFiel *modificar();
    void eliminar();

protected:
    bool event(QEvent *e) override;

private:
    QString serieActual() const;
    FrmFiel *abreEditor(EditorSerie::Accion accion, const QString &serie);

    std::shared_ptr<RegistroSeries> m_registro;
    ListaSeries m_lista;
    QComboBox *cmbBusqueda;
    QLineEdit *txtBusqueda;
    QComboBox *cmbTipoDocumento;
    QTableWidget *FIELES;
    QPointer<FrmFiel> m_editor;
};

// Registers the series list with the main window's command registry (the
// command checks the view-series flag before it opens the window).
void registerSigningWindows();

} // namespace nuv::signing
