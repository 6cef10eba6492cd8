#pragma once
// Seal (Sello) of a cadena original: RSA PKCS#1 v1.5 with SHA-256 over its
// UTF-8 bytes, in Base64.
#include "platform/crypto/Certificate.h"
#include "signing/Aviso.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace nuv::signing {

// Key, password and certificate of a series, resolved by the caller from the
// series record (full paths, password in clear only for the call).
struct CredencialesSerie {
    QString rutaKey;
    QString rutaCer;
    QString password;
};

struct ResultadoSello {
    QString sello; // empty on failure
    Avisos avisos;
};

struct ResultadoDigesto {
    QString digesto; // hex digits, empty on failure
    Avisos avisos;
};

inline const QString kMsgPasswordKey = QStringLiteral("La contraseña no corresponde al archivo key");
inline const QString kMsgSelloVacio = QStringLiteral("A ocurrido un error en su certificado, archivo key o contraseña");
inline const QString kMsgOtraLlave = QStringLiteral("A ocurrido un error en su certificado,archivo key o contraseña");
inline const QString kMsgCertificadoIlegible = QStringLiteral("El certificado no corresponde a la llave proporcionada");
inline const QString kMsgLongitudLlave = QStringLiteral("Key length does not match length of signature block");
inline const QString kMsgSinCadena = QStringLiteral("Aun no se genera la Cadena Original del documento");
inline const QString kTituloGeneradorSello = QStringLiteral("Generador de Sello");
inline const QString kTituloGeneradorSellos = QStringLiteral("Generador de Sellos");

// Sealing many documents in one run (bulk generation, an import). While one
// is open on this thread, each series' key is opened once and kept, with its
// signing and its certificate's verification set up, until the outermost
// batch ends; the keys are then let go and OpenSSL clears their secret
// parts. Without a batch every seal opens the key file anew and lets the key
// go as soon as the seal is made. Batches nest; the outermost one holds.
class LoteSellos {
public:
    LoteSellos();
    ~LoteSellos();
    LoteSellos(const LoteSellos &) = delete;
    LoteSellos &operator=(const LoteSellos &) = delete;
    // The keys the batch open on this thread holds; 0 without a batch.
    static int llavesAbiertas();

private:
    bool m_exterior;
};

// The files of the series' keys and certificates looked at once for a short
// stretch of seals (a generation batch: cfdi40::LoteGeneracion40 holds one),
// inside a LoteSellos of this thread. While one is open, a key or
// certificate found in its file is handed out again as it was, without
// looking at the file, for at most kVigenciaArchivosVistosMs since it was
// looked at; each new outermost one looks at every file anew. Nest; the
// outermost one holds.
class ArchivosVistosEnLote {
public:
    ArchivosVistosEnLote();
    ~ArchivosVistosEnLote();
    ArchivosVistosEnLote(const ArchivosVistosEnLote &) = delete;
    ArchivosVistosEnLote &operator=(const ArchivosVistosEnLote &) = delete;
};
inline constexpr int kVigenciaArchivosVistosMs = 1000;

// A series' certificate in the forms sealing uses, worked out once while its
// file stays the same (the certificate itself comes from the credential cache).
struct CertificadoSello {
    crypto::Certificate certificado;
    QString numero;  // NoCertificado
    QString base64;  // the Certificado attribute
    crypto::PublicKey llavePublica;
    QString rfc;            // the holder's RFC (RfcCertificado)
    QDateTime desde, hasta; // validity, UTC
};
std::optional<CertificadoSello> CertificadoDeSello(const QString &rutaCer, QString *error = nullptr);

ResultadoSello SellarCadenaArchivo(const QString &cadena, const QString &password, const QString &rutaKey);
// The cadena given as its UTF-8 bytes.
ResultadoSello SellarCadenaUtf8(const QByteArray &cadena, const QString &password, const QString &rutaKey);
ResultadoSello SellarCadena(const QString &cadena, const CredencialesSerie &serie);
ResultadoSello SellarCadenaRetenciones(const QString &cadena, const CredencialesSerie &serie);

// The SHA-256 digest carried in a seal, recovered with the certificate's key.
ResultadoDigesto VerificarSelloArchivo(const QString &sello, const QString &rutaCer);
ResultadoDigesto VerificarSello(const QString &sello, const CredencialesSerie &serie);

// What sealing a stored document produces: SELLO and CERTIFICADO to store
// when `guardar`. The seal is kept only when it verifies over this cadena
// with the series' certificate, so a document never carries a seal its
// certificate contradicts.
struct SelloDocumento {
    QString sello;
    QString certificado; // hex SHA-256 digest recovered from the seal
    bool guardar = false;
    Avisos avisos;
};

// Empty cadena: nothing to do, no message.
SelloDocumento SellarDocumento(const QString &cadena, const CredencialesSerie &serie);
// The cadena given as its UTF-8 bytes.
SelloDocumento SellarDocumento(const QByteArray &cadena, const CredencialesSerie &serie);
// The same with the series' certificate already read (CertificadoDeSello of
// serie.rutaCer): the seal is checked against that very certificate.
SelloDocumento SellarDocumento(const QByteArray &cadena, const CredencialesSerie &serie, const CertificadoSello &cert);

// Whether a seal of the series would verify under that certificate, told
// without signing: true only while a batch open on this thread holds the
// series' key (opened with its password) and the key is the certificate's
// own. False says only that a seal must tell.
bool SellariaSinFirmar(const CredencialesSerie &serie, const CertificadoSello &cert);

} // namespace nuv::signing
