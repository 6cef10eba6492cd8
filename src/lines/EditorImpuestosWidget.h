#pragma once
// The tax editor as a widget: the frame "Impuestos" of the invoice-line
// dialog and of the article editor. It shows an EditorImpuestos and passes
// the user's actions to it; the rows are read and set through the model API
// below, never through the grid's texts.
//
// Use:  EditorImpuestosWidget w(db, EditorImpuestos::Uso::Articulo);
//       w.carga();  w.ponFilas(rowsOfTheArticle);
//       ... user edits ...
//       w.filas() / w.eliminados()   (PARTIDA of stored rows removed)

#include "lines/EditorImpuestos.h"

#include <QWidget>

#include <functional>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;

namespace nuv::lines {

class CampoNumerico;

// Base, rate and amount of a line's tax row as the line dialog's grid shows
// them, in the form the row's last writer left (ImpuestoLinea::vista).
struct TextosFilaImpuesto {
    QString base, tasa, importe;
};
TextosFilaImpuesto TextosFila(const ImpuestoLinea& fila);

class EditorImpuestosWidget : public QWidget {
    Q_OBJECT
public:
    // With an editor of its own (the article editor).
    EditorImpuestosWidget(db::Db& db, EditorImpuestos::Uso uso, QWidget* parent = nullptr);
    // Showing an editor that lives elsewhere (the line dialog's logic).
    explicit EditorImpuestosWidget(EditorImpuestos& modelo, QWidget* parent = nullptr);
    ~EditorImpuestosWidget() override;

    EditorImpuestos& modelo() { return *m_modelo; }
    const EditorImpuestos& modelo() const { return *m_modelo; }

    // Fills the pickers from the catalogues; no rows, empty removal list.
    bool carga(QString* error = nullptr);
    QList<ImpuestoLinea> filas() const { return m_modelo->filas; }
    QList<int> eliminados() const { return m_modelo->eliminados; }
    void ponFilas(const QList<ImpuestoLinea>& filas);
    // The line's base (line use): every row's amount follows the model's rows.
    void ponBase(const Decimal& base);
    // Disables every input (an article being deleted).
    void soloLectura(bool si);
    // Model -> widgets, after the model was changed from outside.
    void refresca();
    // The controls at the article editor's design, in twips inside its
    // "Impuestos" frame (the earlier form's frame is narrower).
    void colocaComoArticulo(bool anterior);
    // The grid of a related document of a payment: TipoImpuesto, Base,
    // Impuesto, TipoFactor, TasaOCuota, Importe, Control (hidden) and the
    // Partida, BaseF and TotalF texts that extra gives for each row; the rate
    // of a row captured here as its editor held it.
    void usaRejillaDocumento(std::function<QStringList(int fila)> extra);

    // Controls, named as the windows name them.
    QComboBox* txtTipoImpuesto = nullptr;
    QComboBox* txtImpuesto = nullptr;
    QComboBox* txtTipoFactor = nullptr;
    QComboBox* txtTasaOCuota = nullptr;
    CampoNumerico* tdbBaseImpuesto = nullptr;     // line use only
    CampoNumerico* tdbImporteImpuesto = nullptr;  // line use only
    CampoNumerico* tdbRangoTasaOCuota = nullptr;
    QToolButton* updRangoArriba = nullptr;
    QToolButton* updRangoAbajo = nullptr;
    QLabel* lblRangoTasaOCuota = nullptr;
    QPushButton* cmdAgregaImpuesto = nullptr;
    QPushButton* cmdModificaImpuesto = nullptr;
    QPushButton* cmdEliminaImpuesto = nullptr;
    QTableWidget* MSFGDetImpuestos = nullptr;

    // Clicks of the three buttons (also what the tests drive).
    void cmdAgregaImpuesto_Click();
    void cmdModificaImpuesto_Click();
    void cmdEliminaImpuesto_Click();

signals:
    // A row was added, changed or removed.
    void filasCambiaron();
    // "Agregar" added or rewrote a row (after filasCambiaron).
    void impuestoAgregado();

private:
    void llenaGrid();
    int filaSeleccionada() const;
    template <typename F>
    void aplica(F&& accion);

    void construye();
    std::unique_ptr<EditorImpuestos> m_propio;
    EditorImpuestos* m_modelo = nullptr;
    bool m_refrescando = false;
    std::function<QStringList(int)> m_extraDocumento;
};

} // namespace nuv::lines
