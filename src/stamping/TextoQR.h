#pragma once
// The SAT verification text of a stamped document and its QR image, stored
// as BMP bytes with the document (DATOSELECTRONICA.IMGCBBPAC).

#include "platform/text/Decimal.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::stamping {

// Installation setting: the address of the SAT's verification page.
inline const QString kAjusteVerificacionQR = QStringLiteral("SatQrVerificationAddress");
inline const QString kVerificacionQRPorOmision =
    QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx");
// The setting, or the SAT's published address when it is not set.
QString DireccionVerificacionQR();

// Total of the verification text: no grouping, two to six decimals.
inline const QString kMascaraTotalQR = QStringLiteral("#################0.00####");
inline const QString kMascaraMontoQRRetencion = QStringLiteral("0000000000.000000");

struct DatosQR {
    QString base; // the verification page
    QString uuid;
    QString rfcEmisor;
    QString rfcReceptor;
    std::optional<text::Decimal> total; // nothing: the total is missing
    QString sello;                      // the document's seal
    // The UUID, RFCs and seal go into the text as stored, not trimmed.
    bool comoGuardados = false;
};

// base?id=..&re=..&rr=..&tt=..&fe=.. (fe: the last 8 characters of the seal).
QString TextoQRCfdi(const DatosQR &d);
// ?re=..&rr=..&tt=..&id=.. of a withholding receipt (no base address).
QString TextoQRRetencion(const QString &rfcEmisor, const QString &rfcReceptor, const text::Decimal &monto,
                         const QString &uuid);

// The series' document type of withholding receipts (CLAFIEL.TIPO_DOCUMENTO).
inline const QString kTipoDocumentoRetencionQR = QStringLiteral("Retenciones");

// The header table of a series' document type (CLAFIEL.TIPO_DOCUMENTO);
// empty for a type that has no verification QR.
QString TablaDocumentoQR(const QString &tipoDocumento);

// Which step of a document's QR image failed.
enum class FalloQR {
    Ninguno,
    SinDatos,     // the document or its series' type was not found
    Codificacion, // the text could not be encoded as a QR symbol
    Archivo,      // the symbol could not be written as a bitmap
    Guardado,     // the image could not be stored with the document
};

// The QR code of the text as BMP bytes; empty with *error on failure, and
// *fallo says whether the encoding or the bitmap failed.
QByteArray ImagenQR(const QString &texto, QString *error = nullptr, FalloQR *fallo = nullptr);

// Builds the verification text of the stored document from its row, its
// header and the issuer (a withholding receipt's text for a withholding
// series), and stores the image. nullopt when stored; the
// reason otherwise.
// With comoGuardados the document's values go into the text as stored;
// *fallo tells the step that failed.
std::optional<QString> GenerarQRDocumento(db::Db &db, const QString &serie, qint32 folio,
                                          const QString &base = DireccionVerificacionQR(), bool comoGuardados = false,
                                          FalloQR *fallo = nullptr);

// The image GenerarQRDocumento (with its defaults) stores for a CFDI once
// its stamp with `uuid` is stored, made from the rows as they stand before
// that: the stamp's own statement can carry it. Nothing whenever that call
// would not store an image (a withholding series, a type without QR, data
// not found, an encoding that fails); the caller then makes that call.
std::optional<QByteArray> ImagenQRAlTimbrar(db::Db &db, const QString &serie, qint32 folio, const QString &uuid);

// The stamp's own read of its document's row with what ImagenQRAlTimbrar
// reads for the text, in the one statement that read is, on SQLite: the row
// is the one that read finds. Nothing when the series' type has no QR, the
// statement finds no row or fails, or on another engine (where a failed
// statement would end the transaction): the row is then read alone and the
// image is not known before the stamp's statement.
struct FilaConDatosQR {
    QString uuid, sello;
    QByteArray xmlSellado;
    DatosQR qr;
};
std::optional<FilaConDatosQR> LeeFilaConDatosQR(db::Db &db, const QString &serie, qint32 folio);
// What ImagenQRAlTimbrar gives for the document once its stamp with `uuid`
// is stored, from its read values.
std::optional<QByteArray> ImagenQRLeida(DatosQR d, const QString &uuid);

// While one lives on this thread, the QR image stored for a document of its
// series on its connection takes the series' document type from it instead
// of reading it again: the generation that has its document stamped holds
// the series record already.
class TipoSerieQR {
public:
    TipoSerieQR(const db::Db &db, const QString &serie, const QString &tipoDocumento);
    ~TipoSerieQR();
    TipoSerieQR(const TipoSerieQR &) = delete;
    TipoSerieQR &operator=(const TipoSerieQR &) = delete;

    // The type held on this thread for the series of db; nothing when none.
    static std::optional<QString> para(const db::Db &db, const QString &serie);

private:
    const db::Db *m_db;
    QString m_serie;
    QString m_tipo;
    TipoSerieQR *m_anterior;
};

} // namespace nuv::stamping
