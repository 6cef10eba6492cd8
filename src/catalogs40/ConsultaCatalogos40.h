#pragma once
// The catalogue drop-downs of the invoice, invoice-line, payment-receipt and
// related-document windows, the filters that keep them consistent and the
// look-ups of a catalogue entry by key. They work on ListaCombo, a plain
// model of a combo box (list, current index, text), so that they run without
// widgets; CopiaACombo puts a model into a QComboBox.
//
// An entry is the key, " - " and the description. A failing query leaves
// what was filled before it and returns false with the error in *error.

#include "platform/db/Db.h"

#include <QStringList>

class QComboBox;

namespace nuv::catalogs40 {

struct ListaCombo {
    QStringList lista;
    int indice = -1;
    QString texto; // the edit text; the selected entry's text after a selection

    void limpia();                      // empties the list (and the selection)
    void agrega(const QString& entrada);
    void selecciona(int i);             // as a user's choice: the text becomes the entry
    int cuenta() const { return int(lista.size()); }
    QString actual() const { return indice >= 0 && indice < lista.size() ? lista[indice] : QString(); }
};

// Writes the model into the widget (list, selection, text).
void CopiaACombo(const ListaCombo& modelo, QComboBox* combo);
// Reads the widget's list, selection and text into the model.
ListaCombo LeeDeCombo(const QComboBox* combo);

// Defaults chosen by key, so a new SAT catalogue cannot move them.
inline const QString kMonedaNacional = QStringLiteral("MXN");
inline const QString kPaisNacional = QStringLiteral("MEX");
inline const QString kUsoCFDIPagos = QStringLiteral("CP01");

// ---------------------------------------------------------------- invoice form
bool LlenaComboRegimenReceptor(db::Db& db, ListaCombo& txtRegimenFiscalReceptor, QString* error = nullptr);
bool LlenaComboExportacion(db::Db& db, ListaCombo& txtExportacion, QString* error = nullptr); // first entry selected
bool LlenaComboPeriodicidad(db::Db& db, ListaCombo& txtPeriodicidad, QString* error = nullptr);
bool LlenaComboMeses(db::Db& db, ListaCombo& txtMeses, QString* error = nullptr);
bool LlenaComboObjetoImp(db::Db& db, ListaCombo& txtObjetoImp, QString* error = nullptr); // first entry selected
bool LlenaComboTasaOCuota(db::Db& db, ListaCombo& txtTasaOCuota, QString* error = nullptr); // maxima, "0.000000"
bool LlenaComboTipoFactor(db::Db& db, ListaCombo& txtTipoFactor, QString* error = nullptr);
bool LlenaComboTipoRelacion(db::Db& db, ListaCombo& txtTipoRelacion, QString* error = nullptr);
bool LlenaComboUsoCFDI(db::Db& db, ListaCombo& txtUsoCFDI, QString* error = nullptr);
// Both lists get every country; MEX is selected in both.
bool LlenaComboPais(db::Db& db, ListaCombo& txtResidenciaFiscal, ListaCombo& txtPais, QString* error = nullptr);
bool LlenaComboFormaPago(db::Db& db, ListaCombo& txtFormaPago, QString* error = nullptr);
bool LlenaComboImpuesto(db::Db& db, ListaCombo& txtImpuesto, QString* error = nullptr); // descriptions only
bool LlenaComboMetodoPago(db::Db& db, ListaCombo& txtMetodoPago, QString* error = nullptr); // empties first
// MXN is selected.
bool LlenaComboMoneda(db::Db& db, ListaCombo& txtMoneda, QString* error = nullptr);

// ---------------------------------------------------------------- filters and look-ups
// The receiver regime and use of CFDI the user chose last; they belong to
// the program and carry over from one document to the next.
struct SeleccionesCatalogos40 {
    QString RegimenReceptorSeleccionado;
    QString UsoCFDISeleccionado;
};
SeleccionesCatalogos40& selecciones();

// The branch's regime and postal code; both keep their text when the branch
// does not exist (or a value is NULL).
bool CargaDatosSucursal(db::Db& db, const QString& sucursal, QString& txtRegimen, QString& txtCodigoPostal,
                        QString* error = nullptr);
// The tipo de comprobante entry of a document ("Factura", "Nota de Crédito", ...).
bool FiltraTipoComprobante(db::Db& db, const QString& documento, ListaCombo& txtTipoDeComprobante,
                           QString* error = nullptr);
// The uses that allow the regime; then the remembered use and regime are shown.
bool FiltraUsoCFDIPorRegimen(db::Db& db, const QString& regimen, ListaCombo& txtUsoCFDI,
                             ListaCombo& txtRegimenFiscalReceptor, QString* error = nullptr);
// The regimes the use allows; then the remembered use and regime are shown.
bool FiltraRegimenPorUsoCFDI(db::Db& db, const QString& uso, ListaCombo& txtUsoCFDI,
                             ListaCombo& txtRegimenFiscalReceptor, QString* error = nullptr);
// Stores the regime on every customer with the RFC.
bool ActualizaRegimenCliente(db::Db& db, const QString& rfc, const QString& regimen, QString* error = nullptr);
// "05" gives the two-month periods 13-18, an empty key every row, any other the months 01-12.
bool FiltraMesesPorPeriodicidad(db::Db& db, const QString& periodicidad, ListaCombo& txtMeses,
                                QString* error = nullptr);
// The entry text of a key, empty when the key is not in the catalogue.
QString DescripcionRegimenFiscal(db::Db& db, const QString& clave, QString* error = nullptr);
QString DescripcionUsoCFDI(db::Db& db, const QString& clave, QString* error = nullptr);
QString DescripcionMetodoPago(db::Db& db, const QString& clave, QString* error = nullptr);

// ---------------------------------------------------------------- payment forms
// Every payment form but "Por definir".
bool LlenaComboFormaPagoP(db::Db& db, ListaCombo& txtFormaDePagoP, QString* error = nullptr);
bool LlenaComboMonedaP(db::Db& db, ListaCombo& txtMonedaP, QString* error = nullptr); // MXN selected
bool LlenaComboPaisP(db::Db& db, ListaCombo& txtResidenciaFiscal, ListaCombo& txtPais, QString* error = nullptr);
bool LlenaComboTipoCadenaPago(db::Db& db, ListaCombo& combo, QString* error = nullptr);
// Empties first; a filter keeps the regimes whose key occurs in it.
bool LlenaComboRegimenReceptorP(db::Db& db, ListaCombo& combo, const QString& filtro, QString* error = nullptr);
bool LlenaComboExportacionP(db::Db& db, ListaCombo& combo, QString* error = nullptr);
// Empties first; only the types that fit the document.
bool LlenaComboTipoComprobanteP(db::Db& db, ListaCombo& combo, const QString& documento, QString* error = nullptr);
// Empties first; a regime keeps the uses that allow it.
bool LlenaComboUsoCFDIP(db::Db& db, ListaCombo& combo, const QString& regimen, QString* error = nullptr);
bool LlenaComboImpuestoDR(db::Db& db, ListaCombo& combo, QString* error = nullptr); // descriptions only
bool LlenaComboMonedaDR(db::Db& db, ListaCombo& combo, QString* error = nullptr); // MXN selected
bool LlenaComboMetodoPagoDR(db::Db& db, ListaCombo& combo, QString* error = nullptr);
bool LlenaComboObjetoImpDR(db::Db& db, ListaCombo& combo, QString* error = nullptr);
bool FiltraTipoComprobanteP(db::Db& db, const QString& documento, ListaCombo& txtTipoDeComprobante,
                            QString* error = nullptr);

// The key of an entry: the text before its first '-', trimmed.
QString ClaveDeEntrada(const QString& entrada);
// Selects the (last) entry whose key equals the key exactly; no match keeps
// the selection. True when an entry was selected.
bool UbicaClaveCombo(const QString& clave, ListaCombo& combo);

} // namespace nuv::catalogs40
