#pragma once
// The goods dialog of the Carta Porte window: one goods line with its
// detail, its COFEPRIS data and its four lists (pedimentos, identification
// guides, quantities transported, customs documents). The rules live in
// MercanciaCartaPorte; this window gathers the values and shows the
// outcome. A line being added holds its number from the opening, so its
// lists can be filled first; cancelling it removes those list rows.

#include "cartaporte/MercanciaCartaPorte.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QComboBox;
class QDateEdit;
class QFormLayout;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace nuv::cartaporte {

class frmMercanciaCartaPorte : public QDialog {
    Q_OBJECT
public:
    // partida 0 adds a line; contexto holds the Carta Porte window's choices;
    // refrescar refills the window's goods list and totals after a save.
    frmMercanciaCartaPorte(db::Db &db, CapturaCP captura, const ContextoCartaPorte &contexto, qint64 partida,
                           std::function<void()> refrescar, QWidget *parent = nullptr);

    qint64 Partida() const { return m_partida; }
    // 1 once the product key of the line may be dangerous material.
    int VMPeligroso = 0;

    void CmbBienesTransp_Change();
    void cmbSectorCofepris_Click();
    void SSTMercancias_Click();
    void txtCantidad_Validate();
    void cmdAgregar_Click();
    void cmdCancelar_Click();
    // The lists
    void CmdAgregarCantidadTrasporta_Click();
    void CmdModificarCantidadTrasporta_Click();
    void CmdEliminarCantidadTrasporta_Click();
    void cmdAgregarPedimento_Click();
    void cmdModificarPedimento_Click();
    void cmdEliminarPedimento_Click();
    void cmdAgregaGuia_Click();
    void cmdModificaGuia_Click();
    void cmdEliminaGuia_Click();
    void cmdAgregarDocAduaneros_Click();
    void cmdModificarDocAduaneros_Click();
    void cmdEliminarDocAduaneros_Click();
    void cmbTipoDocumento_Click();
    void LlenarComboNumPedimento();
    void cmbDocPedimento_Click();

    // A field of the line by its column (COFEPRIS included), for tests and
    // the highlight of a failed check.
    QWidget *Campo(const QString &columna) const { return m_campos.value(columna); }

    QTabWidget *SSTMercancias = nullptr;
    QComboBox *CmbBienesTransp = nullptr, *CmbClaveSTCC = nullptr, *CmbClaveUnidad = nullptr, *cmbUnidad = nullptr;
    QComboBox *CmbMaterialPeligroso = nullptr, *CmbClaveMaterialPeligroso = nullptr, *CmbEmbalaje = nullptr;
    QComboBox *CmbMoneda = nullptr, *CmbFraccionArancelaria = nullptr, *cmbSectorCofepris = nullptr;
    QPushButton *CmdBuscarClavePordServ = nullptr, *CmdBuscarClaveSTCC = nullptr, *cmdBuscarClaveUnidad = nullptr;
    QPushButton *CmdBuscarClaveMaterialPeligroso = nullptr, *CmdBuscarEmbalaje = nullptr, *CmdBuscarMoneda = nullptr;
    QPushButton *CmdBuscarFraccionArancelaria = nullptr, *CmdBuscarClaveUnidadPeso = nullptr;
    QLineEdit *txtDescripcion = nullptr, *txtCantidad = nullptr, *txtDimensiones = nullptr;
    QPlainTextEdit *TxtDescripcionEmbalaje = nullptr;
    QLineEdit *txtPesoEnKg = nullptr, *TxtValorMencancia = nullptr, *TxtUUIDComercioExterior = nullptr;
    QDateEdit *DTPFechaCaducidad = nullptr;
    // Detail
    QGroupBox *frmDetalleMercancia = nullptr;
    QComboBox *CmbUnidadPeso = nullptr;
    QLineEdit *TxtPesoBruto = nullptr, *TxtPesoNeto = nullptr, *TxtPesoTara = nullptr, *TxtNumeroPiezas = nullptr;
    // Pedimentos
    QComboBox *txtAduana = nullptr, *txtPatente = nullptr;
    QDateEdit *DTPFecha = nullptr;
    QLineEdit *txtPedimentos = nullptr;
    QPushButton *cmdAgregarPedimento = nullptr, *cmdModificarPedimento = nullptr, *cmdEliminarPedimento = nullptr;
    QTableWidget *GridPedimentos = nullptr;
    // Guides
    QLineEdit *txtNumGuia = nullptr, *txtDescripGuia = nullptr, *txtPesoGuiaIdentificacion = nullptr;
    QPushButton *cmdAgregaGuia = nullptr, *cmdModificaGuia = nullptr, *cmdEliminaGuia = nullptr;
    QTableWidget *GridGuiasIdentificacion = nullptr;
    // Quantities transported
    QLineEdit *TxtCantidadCantidadTrasporta = nullptr, *TxtIdOrigenCantidadTrasporta = nullptr, *TxtIdDestinoCantidadTrasporta = nullptr;
    QComboBox *CmbClaveTrasporteCantidadTrasporta = nullptr;
    QPushButton *CmdAgregarCantidadTrasporta = nullptr, *CmdModificarCantidadTrasporta = nullptr, *CmdEliminarCantidadTrasporta = nullptr;
    QTableWidget *GridCantidadTrasporta = nullptr;
    // Customs documents
    QComboBox *cmbTipoDocumento = nullptr;
    QLineEdit *txtIdentDocAduanero = nullptr, *txtRFCImpo = nullptr, *txtNumPedimento = nullptr;
    QGroupBox *frmNumPedimento = nullptr;
    QComboBox *cmbDocAduana = nullptr, *cmbDocPatente = nullptr, *cmbDocPedimento = nullptr;
    QDateEdit *DTPFechaDocAduanera = nullptr;
    QPushButton *cmdAgregarDocAduaneros = nullptr, *cmdModificarDocAduaneros = nullptr, *cmdEliminarDocAduaneros = nullptr;
    QTableWidget *GridDocAduaneros = nullptr;

    QPushButton *cmdAgregar = nullptr;
    QPushButton *cmdCancelar = nullptr;

protected:
    void done(int r) override;
    bool eventFilter(QObject *objeto, QEvent *evento) override;

private:
    struct SubLista {
        ListaMercancia lista;
        QPushButton *agregar;
        QTableWidget *grid;
        QString fin; // ending of the delete question
        qint64 actual = 0;
    };
    void construir();
    void camposCofepris(QWidget *pagina, QFormLayout *f);
    void conectar();
    // The typed catalogue fields of the line, by column.
    QList<std::pair<QString, QComboBox *>> tecleados() const;
    void LlenarCombosMercancia();
    void HabilitarCamposMercancia();
    void CargarMercancia();
    void completar(QComboBox *campo, int catalogo);
    void limpiarCofepris();
    Mercancia mercancia() const;
    void mostrarLimpiezas(const Mercancia &m);
    void senalar(const FallaCaptura &f);
    void llenar(SubLista &s);
    bool guardarFila(SubLista &s, const std::function<qint64(qint64 numero, QString *error)> &guardar);
    void modificarFila(SubLista &s, const std::function<bool(qint64 numero)> &cargar);
    void eliminarFila(SubLista &s);

    db::Db &m_db;
    CapturaMercancia m_cm;
    ContextoCartaPorte m_ctx;
    qint64 m_partida;
    bool m_nuevo;
    qint64 m_destinos = 0;
    // M_PELIGROSO of the last product row found; kept from one opening of
    // the dialog to the next while the program runs.
    inline static QString s_valorMaterialPeligroso;
    std::function<void()> m_refrescar;
    QHash<QString, QWidget *> m_campos;
    QList<QWidget *> m_cofepris;
    bool m_completando = false;
    SubLista m_cantidades, m_pedimentos, m_guias, m_documentos;
};

// Fills the Carta Porte window's openers of the goods, figure, rail car,
// right-of-way and maritime container dialogs (once, at start-up).
void InstalaDialogosCartaPorte();

int AbrirMercancia(db::Db &db, const CapturaCP &c, const ContextoCartaPorte &contexto, qint64 partida,
                   std::function<void()> refrescar, int *vmPeligroso = nullptr, QWidget *parent = nullptr);

} // namespace nuv::cartaporte
