#pragma once
// The stamp fields and the verification QR image of a stored document: a
// stamp text (the stored one, or one pasted by the user) read by attribute
// name, kept with its document only when it is that document's stamp, and
// the QR image rebuilt from what is stored.

#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::mantenimiento {

inline const QString kVersion40 = QStringLiteral("4.0");
inline const QString kVersion33 = QStringLiteral("3.3");

// A stored document as regeneration sees it.
struct DocumentoRegenerable {
    QString serie;
    qint32 folio = 0;
    QString tabla;   // FACTURAS, NOTASCRED, ..., PAGOS, TRASLADOS
    QString version; // "4.0", "3.3", or what else was stored
    bool timbrado = false;
    bool conImagenQR = false;
};

// The CFDI version of a stored document: VERSIONCFDI when set, otherwise
// the version its stored XML or cadena carries; a document stored with
// neither predates CFDI 4.0 and is "3.3".
QString VersionGuardada(const QString &versionCfdi, const QString &xmlGuardado, const QString &cadena);

// The document of a serie and folio (tables by its series' type); nullopt
// with *error when the serie or the document's electronic data are missing.
std::optional<DocumentoRegenerable> LeerDocumentoRegenerable(db::Db &db, const QString &serie, qint32 folio,
                                                             QString *error);

// "Problema: " and the text of the answer's first <DescripcionError> (none
// when it has none) when the text holds "Error", that is when it is a PAC's
// error answer instead of a stamp; nothing otherwise.
std::optional<QString> ProblemaRespuestaPac(const QString &texto);

struct ResultadoTimbre {
    bool guardado = false; // the stamp and its fields are stored
    QString uuid;
    QString mensaje;       // why nothing was stored
    QStringList avisos;    // after it was stored (QR image)
};

// Keeps a stamp text with the document: read by name (Timbre Fiscal
// Digital 1.0 or 1.1), stored only when its SelloCFD is the document's seal
// and the document has no other folio fiscal; the stored stamped XML, the
// stamp fields and the QR image (from the values as stored) follow. Not
// stored: the PAC's "Problema: " or kMsgDatosTimbre. A QR image not made
// leaves kMsgCodificacionQR, kMsgArchivoQR or kMsgImagenCBB in avisos.
ResultadoTimbre RegenerarTimbre(db::Db &db, const QString &serie, qint32 folio, const QString &textoTimbre,
                                const QString &rfcRegistro = {}, const QString &nombrePC = {});

inline const QString kMsgImagenCBB = QStringLiteral("Error al generar imagen CBB");
inline const QString kMsgCodificacionQR = QStringLiteral("Encode Error");
inline const QString kMsgArchivoQR = QStringLiteral("save file  Error");

// The QR image of a stamped document rebuilt from its stored amounts, its
// UUID and seal as stored. Not rebuilt: "Problema: " and the description
// when the stamp text is a PAC's error answer, kMsgCodificacionQR or
// kMsgArchivoQR when the image could not be made, kMsgImagenCBB otherwise.
std::optional<QString> RegenerarImagenQR(db::Db &db, const DocumentoRegenerable &d, const QString &timbrado);
// The same with the stamp text stored with the document.
std::optional<QString> RegenerarImagenQR(db::Db &db, const DocumentoRegenerable &d);

} // namespace nuv::mantenimiento
