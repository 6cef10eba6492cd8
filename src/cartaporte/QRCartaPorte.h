#pragma once
// The QR code of the SAT's Carta Porte verification text (IdCCP, departure
// at the origin, stamping moment), kept as BMP bytes in the document's
// Carta Porte header (CP2_CARTAPORTE.QrCCP) once the document is stamped.

#include <QDateTime>
#include <QString>

#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::cartaporte {

// Installation setting: the address of the SAT's Carta Porte verification page.
inline const QString kAjusteVerificacionCCP = QStringLiteral("SatCcpVerificationAddress");
inline const QString kVerificacionCCPPorOmision =
    QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/verificaccp/default.aspx");
QString DireccionVerificacionCCP();

// base?IdCCP=..&FechaOrig=yyyy-mm-ddThh:mm:ss&FechaTimb=yyyy-mm-ddThh:mm:ss
QString TextoQRCartaPorte(const QString &base, const QString &idCCP, const QDateTime &fechaOrigen,
                          const QDateTime &fechaTimbrado);

// Encodes the text and stores the image in the document's Carta Porte
// header. nullopt when stored; the reason otherwise.
std::optional<QString> GenerarQRCartaPorte(db::Db &db, const QString &texto, const QString &sucursal,
                                           const QString &serie, qint64 folio);

// After a stamp is stored: for a Carta Porte 3.0 or 3.1 document builds the
// verification text from its stored rows and stores its QR image. nullopt
// when done or when the document carries no such complement.
std::optional<QString> GenerarQRCartaPorteTimbrado(db::Db &db, const QString &serie, qint64 folio,
                                                   const QString &base = DireccionVerificacionCCP());

// Hooks the QR into the stamp storage (once, at start-up).
void InstalaQRCartaPorte();

} // namespace nuv::cartaporte
