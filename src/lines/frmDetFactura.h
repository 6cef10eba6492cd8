#pragma once
// "Partida del documento": the window in which one line of the document
// being captured is composed, priced, given its taxes and customs data and
// handed to the document. It shows a DetFactura and passes the user's
// actions to it. Modeless; the capture window creates it, keeps it and opens
// it with abrirAgregar() or abrirModificar().

#include "lines/DetFactura.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QMdiArea;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace nuv::lines {

class CampoNumerico;
class EditorImpuestosWidget;

class frmDetFactura : public QWidget {
    Q_OBJECT
public:
    frmDetFactura(db::Db& db, const QString& usuario, PartidasDocumento& documento, QWidget* parent = nullptr);
    ~frmDetFactura() override;

    // "Agregar partida": a fresh window loads; one already open keeps its fields.
    void abrirAgregar();
    // "Modificar Partida" on line renglon (1-based).
    bool abrirModificar(int renglon);

    DetFactura& logica() { return m_det; }
    const PartidasDocumento* documento() const { return m_documentoVivo ? &m_documento : nullptr; }
    // How "Agregar Nuevo" opens the article list modally (the article module
    // lives above this one, so the program sets it at start-up).
    using AbreListaArticulos = std::function<void(QWidget* padre)>;
    static void setAbrirListaArticulos(AbreListaArticulos abre);

    // Line fields (tab "Articulos").
    QTabWidget* SSTab1 = nullptr;
    QLineEdit* txtArticulo = nullptr;
    QPlainTextEdit* txtDescripcion = nullptr;
    QComboBox* cmbUnidad = nullptr;
    CampoNumerico* tdbCantidad = nullptr;
    CampoNumerico* tdbPrecio = nullptr;
    CampoNumerico* tdbPorcentajeIva = nullptr;
    CampoNumerico* tdbImpuesto = nullptr;
    CampoNumerico* tdbPorcentajeDscto = nullptr;
    CampoNumerico* tdbDescuentoArt = nullptr;
    CampoNumerico* tdbImporte = nullptr;
    QCheckBox* ChkGrabado = nullptr;
    QLineEdit* txtDescuento = nullptr;
    QLineEdit* txtClaveProdServ = nullptr;
    QLineEdit* txtClaveUnidad = nullptr;
    QPushButton* cmdBuscarClaveProdServ = nullptr;
    QPushButton* cmdBuscarClaveUnidad = nullptr;
    QComboBox* txtObjetoImp = nullptr;
    QLineEdit* txtCuentaPredial = nullptr;
    QComboBox* cmbBuscar = nullptr;
    QComboBox* cmbBuscarFiltros = nullptr;
    QLineEdit* TxtBusqueda = nullptr;
    QPushButton* CmdNuevo = nullptr;
    QTableWidget* DataGridPartidas = nullptr;
    // Taxes (tab "Impuestos Articulos").
    EditorImpuestosWidget* impuestos = nullptr;
    // Customs (tab "Información Aduana").
    QDateEdit* DTPFecha = nullptr;
    QComboBox* txtAduana = nullptr;
    QComboBox* txtPatente = nullptr;
    QLineEdit* txtNumPedimento = nullptr;
    QPushButton* cmdAgregarAduana = nullptr;
    QPushButton* cmdModificarAduana = nullptr;
    QPushButton* cmdEliminarAduana = nullptr;
    QTableWidget* MSFGAduana = nullptr;
    QPushButton* cmdAceptar = nullptr;
    QPushButton* cmdCancelar = nullptr;

    // Handlers the buttons and the list run (also driven by the tests).
    void cmdAceptar_Click();
    void DataGridPartidas_DblClick(int fila);
    void DataGridPartidas_HeadClick(int columna);
    void TxtBusqueda_Change();
    void cmdAgregarAduana_Click();
    void cmdModificarAduana_Click();
    void cmdEliminarAduana_Click();

signals:
    void cerrado();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void construye();
    void enlazaAduanas();
    void Form_Load();
    void muestraLinea();     // model -> line fields
    void leeTextos();        // typed texts -> model
    void camposNumericos();  // a numeric field was left: typed values -> model, CalcularValores
    void muestraArticulos();
    void muestraAduanas();
    void reportaError(const QString& error);
    // The numeric fields whose leaving prices the line.
    QList<CampoNumerico*> camposQueReprecian() const;
    QWidget* campoDe(DetFactura::Campo c) const;
    // After an added line: the search box emptied, the list searched again.
    void limpiaBusqueda();

    db::Db& m_db;
    QString m_usuario;
    PartidasDocumento& m_documento;
    DetFactura m_det;
    bool m_cargada = false;
    bool m_mostrando = false;
    bool m_documentoVivo = true;
};

// Opens the one line dialog through the program's window registry (created
// on first use, brought forward afterwards): modo 1 adds a line, 2 changes
// line renglon (1-based) of the document.
frmDetFactura* AbrirDetFactura(db::Db& db, const QString& usuario, PartidasDocumento& documento, int modo,
                               int renglon, QMdiArea* area);

} // namespace nuv::lines
