#include "signing/Sello.h"

#include "platform/crypto/CredentialCache.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/Keys.h"
#include "signing/Codificacion.h"

namespace nuv::signing {

namespace {

// The key of a seal, kept open between seals while its file and password stay
// the same. The password is tried as UTF-8 and then as Windows-1252, as
// LeerLlavePrivada does.
std::optional<crypto::PrivateKey> llaveDeSello(const QString &rutaKey, const QString &password)
{
    if (rutaKey.isEmpty())
        return std::nullopt;
    QByteArray utf8 = password.toUtf8();
    crypto::ScopedCleanse wipeUtf8(utf8);
    QByteArray ansi = crypto::toWindows1252(password);
    crypto::ScopedCleanse wipeAnsi(ansi);
    // Shares the bytes above; released before they are wiped.
    QList<QByteArray> intentos{utf8};
    if (ansi != utf8)
        intentos.append(ansi);
    return crypto::CredentialCache::shared().privateKey(rutaKey, intentos);
}

} // namespace

ResultadoSello SellarCadenaArchivo(const QString &cadena, const QString &password, const QString &rutaKey)
{
    ResultadoSello r;
    const auto key = llaveDeSello(rutaKey, password);
    if (!key) {
        r.avisos.append({kMsgPasswordKey, kTituloGeneradorSello, Aviso::Icono::Informacion});
        return r;
    }
    // The SAT computes the cadena from the UTF-8 XML: sign exactly those bytes.
    const auto firma = crypto::sign(*key, cadena.toUtf8(), crypto::DigestAlgorithm::Sha256);
    if (firma)
        r.sello = BytesABase64(*firma);
    return r;
}

ResultadoSello SellarCadena(const QString &cadena, const CredencialesSerie &serie)
{
    return SellarCadenaArchivo(cadena, serie.password, serie.rutaKey);
}

ResultadoSello SellarCadenaRetenciones(const QString &cadena, const CredencialesSerie &serie)
{
    return SellarCadena(cadena, serie);
}

ResultadoDigesto VerificarSelloArchivo(const QString &sello, const QString &rutaCer)
{
    ResultadoDigesto r;
    const QByteArray firma = Base64ABytes(sello);
    if (sello.isEmpty()) {
        r.avisos.append({kMsgSelloVacio, {}, Aviso::Icono::Ninguno});
        return r;
    }
    const auto pub = LeerLlavePublicaCertificado(rutaCer);
    if (!pub) {
        r.avisos.append({kMsgCertificadoIlegible, kTituloGeneradorSello, Aviso::Icono::Informacion});
        return r;
    }
    if (firma.size() != pub->sizeInBytes()) {
        r.avisos.append({kMsgLongitudLlave, {}, Aviso::Icono::Critico});
        return r;
    }
    const auto digesto = crypto::recoverDigest(*pub, firma, crypto::DigestAlgorithm::Sha256);
    if (!digesto || digesto->isEmpty()) {
        r.avisos.append({kMsgOtraLlave, {}, Aviso::Icono::Ninguno});
        return r;
    }
    r.digesto = BytesAHex(*digesto);
    return r;
}

ResultadoDigesto VerificarSello(const QString &sello, const CredencialesSerie &serie)
{
    return VerificarSelloArchivo(sello, serie.rutaCer);
}

SelloDocumento SellarDocumento(const QString &cadena, const CredencialesSerie &serie)
{
    SelloDocumento d;
    if (cadena.isEmpty())
        return d;
    const ResultadoSello s = SellarCadena(cadena, serie);
    const ResultadoDigesto v = VerificarSello(s.sello, serie);
    d.avisos = s.avisos + v.avisos;
    d.sello = s.sello;
    d.certificado = v.digesto;
    const QString esperado = BytesAHex(crypto::digest(crypto::DigestAlgorithm::Sha256, cadena.toUtf8()));
    d.guardar = !d.sello.isEmpty() && d.certificado == esperado;
    return d;
}

} // namespace nuv::signing
