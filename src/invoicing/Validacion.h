#pragma once
// The checks of "Generar Documento" on the document model, in their order.
// A failing check gives its message (and the field to mark and focus); the
// values missing up to the RFC are reported together before stopping.

#include "invoicing/Documento.h"

#include <functional>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::invoicing {

enum class IconoAviso { Exclamacion, Informacion, Ninguno };

struct Aviso {
    QString mensaje;
    QString titulo;   // empty: the application title
    IconoAviso icono = IconoAviso::Exclamacion;
    QString campo;    // control to focus, empty when none
    bool colorear = true; // the field gets the light-yellow background
    bool datosGenerales = false; // the first tab (receiver's address) is shown first
    bool requerido = false; // a value missing: the window names the field by its caption
};

struct EntornoValidacion {
    QString usuario;
    QString rfcEmisor; // VARSIS RFC, for the foreign-trade transfer
    // Text of the property-tax account in the line dialog as it stands (empty
    // when the dialog is not open); foreign trade allows none.
    QString cuentaPredialDialogo;
    bool esClienteCorvalo = false;
    // Preview tests the use of CFDI before the receiver's regime.
    bool vistaPrevia = false;
    // Yes/No question, asked with no icon (rows 17 and 31); true goes on.
    std::function<bool(const QString &texto, const QString &titulo)> preguntar;
    // Certificate of the series missing or expired: true stops (the callee
    // reports its own messages).
    std::function<bool(const QString &serie)> certificadoVencido;
};

struct ResultadoValidacion {
    bool continuar = false;
    QList<Aviso> avisos;      // in the order shown
    QString serieDocumento;   // CLAFIEL serie when configured
    QStringList blanqueados;  // fields a check found filled (background back to white)
};

// "El campo <nombre> es requerido" under "NUVFAC (Validando  el campo <nombre>)",
// for the control "txt" + nombre; marked as a missing value.
Aviso AvisoRequerido(const QString &nombre, const QString &producto = QStringLiteral("NUVFAC"));

// The series check: true when the document may not proceed. Sets *serie to
// the CLAFIEL serie when branch, type and serie are configured; a document
// type missing is said; a serie the branch does not have for the type stops
// without a word.
bool ValidaCampoDocumento(db::Db &db, const DocumentoCaptura &d, QString *serie, QList<Aviso> *avisos);

// The presets a global invoice gets before its checks (receiver, use,
// method, regime and the branch's regime and postal code).
void PresetsFacturaGlobal(db::Db &db, DocumentoCaptura &d);

// The foreign-trade checks of the document (the complement "COMERCIO
// EXTERIOR"): the transfer's export key and receiver, no property-tax
// account, then the receiver's address and, for Mexico, its catalogue
// entries. Nothing when all pass; otherwise the failing check's message
// (or the engine's error).
std::optional<Aviso> ValidarComercioExterior(db::Db &db, const DocumentoCaptura &d, const EntornoValidacion &entorno);

// Runs the whole check sequence. The global-invoice presets and the text
// clean-up are written into d, also when a check stops. Every value missing
// among the branch, exchange rate, document type and serie, place of issue,
// the type's required combos, relation type and RFC is reported together
// before stopping; each later check stops at its own message.
ResultadoValidacion ValidarDocumento(db::Db &db, DocumentoCaptura &d, const EntornoValidacion &entorno);

} // namespace nuv::invoicing
