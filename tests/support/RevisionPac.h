#pragma once
// What every PAC checks of a sealed document before it stamps it, answered
// with the SAT's codes and texts (Anexo 20, "códigos de validación"): the
// structure (301), the seal over the SAT's cadena (302), the issuer's RFC
// against the certificate (303), the Fecha inside the certificate's validity
// (305), the Fecha within the 72 hours before the request and not after it
// (401), and the issuer in the list of taxpayers with seal certificates
// (402). The fake PACs wrap the refusal in each PAC's own answer form.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace nuv::test {

inline const QString kTexto301 = QStringLiteral("XML mal formado");
inline const QString kTexto302 = QStringLiteral("Sello mal formado o inválido");
inline const QString kTexto303 = QStringLiteral("Sello no corresponde a emisor");
inline const QString kTexto305 = QStringLiteral("La fecha de emisión no esta dentro de la vigencia del CSD del Emisor");
inline const QString kTexto401 = QStringLiteral("Fecha y hora de generación fuera de rango");
inline const QString kTexto402 = QStringLiteral("RFC del emisor no se encuentra en el régimen de contribuyentes");

struct RechazoPac {
    QString codigo; // "301", "302", ...
    QString texto;  // the SAT's text
    QString detalle; // what was found, as a PAC adds it
};

struct OpcionesRevisionPac {
    // The moment of the request (UTC); invalid: the PACs' clock.
    QDateTime ahoraUtc;
    // Issuer RFCs without seal certificates in the SAT's list (402).
    QStringList rfcsFueraDeLista;
};

// The refusal a PAC answers to the document, or nothing when it would
// stamp it. The seal is verified over the cadena of the SAT's own transform
// when ../shared is present; without it, only that the certificate's key
// made the seal.
std::optional<RechazoPac> RevisarAntesDeTimbrar(const QByteArray &xml, const OpcionesRevisionPac &opciones = {});

} // namespace nuv::test
