#include "signing/Sello.h"

#include "platform/crypto/CredentialCache.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/Keys.h"
#include "signing/Codificacion.h"

#include <list>
#include <mutex>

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

// The derived forms of the certificates handed out lately. The credential
// cache gives the same certificate object while its file is unchanged, so
// that object (kept alive here) tells whether an entry still holds.
class FormasCertificado {
public:
    CertificadoSello de(const crypto::Certificate &cert)
    {
        {
            std::lock_guard lock(m_mutex);
            for (auto it = m_entradas.begin(); it != m_entradas.end(); ++it) {
                if (it->certificado.handle() == cert.handle()) {
                    m_entradas.splice(m_entradas.begin(), m_entradas, it);
                    return m_entradas.front();
                }
            }
        }
        const CertificadoSello nuevo{cert, cert.certificateNumber(), cert.base64(), cert.publicKey()};
        std::lock_guard lock(m_mutex);
        m_entradas.push_front(nuevo);
        if (m_entradas.size() > kCapacidad)
            m_entradas.pop_back();
        return nuevo;
    }

private:
    static constexpr size_t kCapacidad = 8;
    std::mutex m_mutex;
    std::list<CertificadoSello> m_entradas; // most recently used first
};

FormasCertificado &formasCertificado()
{
    static FormasCertificado formas;
    return formas;
}

} // namespace

std::optional<CertificadoSello> CertificadoDeSello(const QString &rutaCer, QString *error)
{
    if (rutaCer.isEmpty())
        return std::nullopt;
    const auto cert = crypto::Certificate::fromFile(rutaCer, error);
    if (!cert || cert->isNull())
        return std::nullopt;
    CertificadoSello c = formasCertificado().de(*cert);
    if (c.llavePublica.isNull())
        return std::nullopt;
    return c;
}

ResultadoSello SellarCadenaUtf8(const QByteArray &cadena, const QString &password, const QString &rutaKey)
{
    ResultadoSello r;
    const auto key = llaveDeSello(rutaKey, password);
    if (!key) {
        r.avisos.append({kMsgPasswordKey, kTituloGeneradorSello, Aviso::Icono::Informacion});
        return r;
    }
    const auto firma = crypto::sign(*key, cadena, crypto::DigestAlgorithm::Sha256);
    if (firma)
        r.sello = BytesABase64(*firma);
    return r;
}

ResultadoSello SellarCadenaArchivo(const QString &cadena, const QString &password, const QString &rutaKey)
{
    // The SAT computes the cadena from the UTF-8 XML: sign exactly those bytes.
    return SellarCadenaUtf8(cadena.toUtf8(), password, rutaKey);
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
    const auto cert = CertificadoDeSello(rutaCer);
    if (!cert) {
        r.avisos.append({kMsgCertificadoIlegible, kTituloGeneradorSello, Aviso::Icono::Informacion});
        return r;
    }
    const crypto::PublicKey *pub = &cert->llavePublica;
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
    return SellarDocumento(cadena.toUtf8(), serie);
}

SelloDocumento SellarDocumento(const QByteArray &cadena, const CredencialesSerie &serie)
{
    SelloDocumento d;
    if (cadena.isEmpty())
        return d;
    const ResultadoSello s = SellarCadenaUtf8(cadena, serie.password, serie.rutaKey);
    const ResultadoDigesto v = VerificarSello(s.sello, serie);
    d.avisos = s.avisos + v.avisos;
    d.sello = s.sello;
    d.certificado = v.digesto;
    const QString esperado = BytesAHex(crypto::digest(crypto::DigestAlgorithm::Sha256, cadena));
    d.guardar = !d.sello.isEmpty() && d.certificado == esperado;
    return d;
}

} // namespace nuv::signing
