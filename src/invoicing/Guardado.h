#pragma once
// Saving a captured document: the next folio of its series and branch is
// taken inside one transaction that also writes the header, the lines and
// every staged satellite; a failure leaves nothing stored.

#include "invoicing/Documento.h"

#include <QDateTime>
#include <functional>

namespace nuv::db {
class Db;
}

namespace nuv::invoicing {

struct EntornoGuardado {
    QString usuario;   // UsuarioActual: QUIEN, nomvendedor, key of the staged rows
    QString nombrePC;  // DONDE
    int modoOperacion = 1; // 1 generate, 2 preview
    bool esClienteBALSIR = false;
    bool esClienteCorvalo = false;
    // The moment of the save; invalid: now. Fecha is this moment in the
    // local time of the place of issue, less two minutes.
    QDateTime ahoraUtc;
};

// Copies the order data a user's capture staged under folioTemp to the saved
// document (a customer installation's), inside the caller's transaction;
// quitarDeCaptura also removes the staged row. Nothing to do for key 0.
bool CopiaInfoCorvalo(db::Db &db, qint64 folioTemp, const QString &usuario, const QString &serie, qint64 folio,
                      bool quitarDeCaptura, QString *error);

// Removes the order data a user's capture staged (its window closed).
bool BorrarInfoCorvalo(db::Db &db, qint64 folioTemp, const QString &usuario);

struct ResultadoGuardado {
    qint64 folio = 0;       // 0: nothing saved
    QString encabezado;     // TablaEncabezado
    QString detalle;        // TablaDetalle
    QString mensaje;        // what went wrong, in the system's words
    QString titulo;
    QString errorBase;      // the database's own description, when any
    // The lines' staged taxes and customs rows left the staging with the
    // save's commit (a saved document, not a preview): the capture's keys
    // hold nothing more to clear.
    bool escalonadosGuardados = false;
};

// A complement's own save: copies what its window staged for this capture
// into its final tables under the document's serie and folio, inside the
// save's transaction. False with *error stops the save.
using GuardarComplemento = std::function<bool(db::Db &db, const DocumentoCaptura &d, const QString &serie,
                                              qint64 folio, const QString &codigoComplemento,
                                              const EntornoGuardado &entorno, QString *error)>;
// Releases what a complement's window staged for this capture (the capture
// window reset or closed).
using LiberarComplemento = std::function<bool(db::Db &db, const DocumentoCaptura &d, const QString &usuario)>;
// The generation of a saved document ended (its outcome reported): what a
// complement still holds for it under the document's serie and folio goes.
using TerminarComplemento = std::function<bool(db::Db &db, const QString &serie, qint64 folio, const QString &usuario)>;
// Complement modules register their save (and their release, and the end of
// a generation) once at start-up; saves run in the order registered, after
// the satellites of this module.
void registrarGuardadoComplemento(const QString &nombre, GuardarComplemento guardar, LiberarComplemento liberar = {},
                                  TerminarComplemento terminar = {});
// Every registered release for this capture; false when one failed (the
// others still run).
bool LiberarComplementosCaptura(db::Db &db, const DocumentoCaptura &d, const QString &usuario);
// Every registered end of generation for the document; false when one
// failed (the others still run).
bool TerminarGeneracionComplementos(db::Db &db, const QString &serie, qint64 folio, const QString &usuario);


// "No existe la Serie:" message of an unconfigured series.
QString MensajeSerieNoExiste(const QString &serie, const QString &nombreTipo);
inline const QString kTituloFolios = QStringLiteral("NUVCFDIR (validando folios)");
inline const QString kMsgErrorGuardado = QStringLiteral("Ha ocurrido un error, intentelo nuevamente");

// How a folio is numbered: a capture follows its own branch's folios of the
// serie, an imported document the serie's highest folio in any branch.
enum class Numeracion { PorSucursal, PorSerie };
// The next folio of serie in the document's header table, in its branch
// (an imported document: over every branch), or 0 when CLAFIEL has no row
// for serie, branch (trimmed) and type. Call it inside the save's
// transaction: on PostgreSQL it locks the series rows it numbers by, so
// concurrent saves of the same series wait for each other.
qint64 TraeFolio(db::Db &db, const DocumentoCaptura &d, const QString &serie, bool *configurada, QString *error,
                 QString *ocupado = nullptr);
// The same for a header table and CLAFIEL document type given by the
// caller (payment receipts: PAGOS, "Pagos").
// A capture's branch numbers a serie on its own, but the electronic data,
// the lines and the other rows of a document are keyed by serie and folio
// alone: a folio another document already holds under the serie (another
// branch, another document type, or generated data) is never handed out.
// Numbered over the serie, neither is the folio another branch that still
// has the serie in CLAFIEL would take next (it holds the highest). Then it
// returns 0 with *configurada true and the reason for the user in *ocupado
// (in *error when ocupado is null).
qint64 TraeFolio(db::Db &db, const QString &encabezado, const QString &tipoClafiel, const QString &sucursal,
                 const QString &serie, bool *configurada, QString *error, QString *ocupado = nullptr,
                 Numeracion numeracion = Numeracion::PorSucursal);
// Where serie and folio are already used, in the user's words ("un documento
// de FACTURAS de la sucursal 1"); empty when they are free. *error gets a
// failed query.
QString DocumentoConSerieFolio(db::Db &db, const QString &serie, qint64 folio, QString *error);
// The refusal of a folio another document holds.
QString MensajeFolioOcupado(const QString &serie, qint64 folio, const QString &donde, const QString &sucursal);
// The refusal of the folio that follows, in another branch's own numbering
// of the serie, its highest one.
QString MensajeFolioDeOtraSucursal(const QString &serie, qint64 folio, const QString &otra, const QString &sucursal);
// What Generate says of a document saved and sealed that no PAC stamped:
// that it is not stamped, the PAC's reason, and where to stamp it later.
QString MensajeSinTimbrar(const QString &documento, const QString &serie, qint64 folio, const QString &motivoPac);

// Saves the document under serieDocumento (the CLAFIEL serie the checks
// found). One transaction; the staged rows of this capture are carried.
ResultadoGuardado GuardarDocumento(db::Db &db, const DocumentoCaptura &d, const QString &serieDocumento,
                                   const EntornoGuardado &entorno);

// Saves the document and hands the saved rows (serie, folio) to `revisar`
// before they are committed: what generation would refuse stops the save,
// which then keeps nothing and takes no folio. What revisar found goes to
// *reparos (the result's folio is then 0, with no message); otherwise the
// result is the save's (folio 0 with its message when it failed).
ResultadoGuardado GuardarRevisado(db::Db &db, const DocumentoCaptura &d, const QString &serieDocumento,
                                  const EntornoGuardado &entorno,
                                  const std::function<QStringList(const QString &serie, qint64 folio)> &revisar,
                                  QStringList *reparos);

// The local date and time at a place of issue (postal code), from the time
// zone of its state; Mexico City time when the postal code is unknown.
QDateTime FechaLugarExpedicion(db::Db &db, const QString &codigoPostal, const QDateTime &ahoraUtc);

// CONVERTIRMAY: accented small vowels to capitals, runs of blanks folded,
// then upper case.
QString CONVERTIRMAY(QString texto);

// Addenda rows a user's capture staged under the empty serie and its addenda
// key go to the document (inside the save's transaction); quitarDeCaptura
// also removes them from the staging, otherwise they return under the key.
// Nothing to do for key 0.
bool GuardarAddendaSinSerie(db::Db &db, qint64 folioTempAddenda, const QString &usuario, const QString &serie,
                            qint64 folio, bool quitarDeCaptura, QString *error);

// Deletes the addenda rows staged under this capture's keys (the staged
// taxes and customs rows go with lines::BorraEscalonados).
bool BorrarAddendaCaptura(db::Db &db, const DocumentoCaptura &d, const QString &usuario, const QString &serieDocumento,
                          qint64 folioDocumento);

} // namespace nuv::invoicing
