#pragma once
// The picker window: lists one Carta Porte catalogue, narrowed by a column
// and a condition as the user types, and writes the accepted row's key into
// the caller's field (a combo box or a text box). Modal; it keeps nothing
// between openings but the catalogue number and the target.

#include "cartaporte/SelectorCatalogo.h"

#include <QDialog>
#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QTimer;

namespace nuv::cartaporte {

class frmSeleccionCatalogoCP : public QDialog {
    Q_OBJECT
public:
    explicit frmSeleccionCatalogoCP(db::Db &db, QWidget *parent = nullptr);
    ~frmSeleccionCatalogoCP() override;

    int CATALOGO = 0;
    QPointer<QWidget> Target;
    // The fixed filters of one opening; cleared when the window closes.
    QString ParameterTipoTransporte;
    QString ParameterPais;
    QString ParameterEstado;
    QString ParameterCodigoPostal;

    // Builds the lists for CATALOGO and shows the whole (filtered) catalogue.
    // exec() runs it; tests call it directly.
    void Form_Load();
    // The search the pause after typing would run, at once.
    void Buscar();
    void TxtValor_Change();
    void cmdAceptar_Click();
    void cmdCerrar_Click();

    int exec() override;
    void done(int r) override;

    // Every keystroke searches, except in the colony catalogue, which is
    // large: there the search waits for a pause in the typing.
    static constexpr int kPausaEscrituraMs = 250;

    QLabel *Label1 = nullptr;
    QComboBox *CmbBuscarPor = nullptr;
    QComboBox *CmbCondiciones = nullptr;
    QLineEdit *TxtValor = nullptr;
    QTableView *DataGrid = nullptr;
    QPushButton *cmdAceptar = nullptr;
    QPushButton *cmdCerrar = nullptr;
    QSqlQueryModel *modelo() const { return m_model; }
    FiltrosCatalogoCP filtros() const;

private:
    void AjustarColumnasGrid();

    db::Db &m_db;
    QSqlQueryModel *m_model = nullptr;
    QTimer *m_pausa = nullptr;
    bool m_cargado = false;
};

} // namespace nuv::cartaporte
