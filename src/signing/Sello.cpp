#include "signing/Sello.h"

#include "platform/crypto/CredentialCache.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/Keys.h"
#include "signing/Codificacion.h"
#include "signing/ValidacionCertificado.h"

#include <openssl/crypto.h>

#include <chrono>
#include <list>
#include <mutex>

namespace nuv::signing {

namespace {

// The generation batches open on this thread (ArchivosVistosEnLote): how
// deep, and the outermost one's number, so that what one looked at never
// serves the next.
struct BatchesDeArchivos {
    int profundidad = 0;
    quint64 numero = 0;
};
thread_local BatchesDeArchivos t_archivos;

qint64 relojMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// When a key or certificate file was looked at: in which batch, and when.
// A replaced file is noticed by the next batch, or a second after the look
// within a longer one. Within that stretch the seals go on with the key and
// certificate as they were read together (the key's seals are still checked
// against that certificate), as they would have had the file been replaced
// a moment later: a batch seals a few dozen documents in milliseconds, and
// a replacement written while it runs cannot be told apart from one written
// just after it.
struct Visto {
    quint64 numero = 0;
    qint64 desde = 0;
    static std::optional<Visto> ahora()
    {
        if (t_archivos.profundidad == 0)
            return std::nullopt;
        return Visto{t_archivos.numero, relojMs()};
    }
    bool vigente() const
    {
        return t_archivos.profundidad > 0 && numero == t_archivos.numero && relojMs() - desde < kVigenciaArchivosVistosMs;
    }
};

// What was found in files looked at in the open generation batch (see
// Visto), by the file and, for a key, the tag of the password it opened with.
template <typename T>
class Vistos {
public:
    std::optional<T> busca(const QString &ruta, const QByteArray &etiqueta = {}) const
    {
        for (const Entrada &v : m_entradas)
            if (v.ruta == ruta && v.etiqueta.size() == etiqueta.size()
                && CRYPTO_memcmp(v.etiqueta.constData(), etiqueta.constData(), size_t(etiqueta.size())) == 0)
                return v.visto.vigente() ? std::optional(v.valor) : std::nullopt;
        return std::nullopt;
    }
    void ve(const QString &ruta, const QByteArray &etiqueta, const T &valor, size_t capacidad)
    {
        const auto visto = Visto::ahora();
        if (!visto)
            return;
        m_entradas.remove_if([&](const Entrada &v) { return v.ruta == ruta; });
        m_entradas.push_front({ruta, etiqueta, valor, *visto});
        if (m_entradas.size() > capacidad)
            m_entradas.pop_back();
    }

private:
    struct Entrada {
        QString ruta;
        QByteArray etiqueta;
        T valor;
        Visto visto;
    };
    std::list<Entrada> m_entradas;
};

// What a batch of seals keeps until it ends. The cache hands out one key
// object while its file and password stay the same, and the certificate
// forms one public key object while the certificate stays, so the set-ups
// are found by those objects.
struct EstadoLoteSellos {
    static constexpr size_t kCapacidad = 8;
    crypto::CredentialCache llaves{int(kCapacidad)};
    std::list<crypto::Signer> firmantes;          // most recently used first
    std::list<crypto::DigestRecovery> verificadores;
    // Keys whose seals were seen to verify under a certificate whose public
    // key is the key's own. Every signature OpenSSL makes is checked against
    // the key's public part before it is handed out, so a later seal of the
    // same pair carries the digest it was made of: its recovery is skipped.
    std::list<std::pair<crypto::PrivateKey, crypto::PublicKey>> comprobados;
    // The password of the last seal and the cache's tag of it: seal after
    // seal of one series hashes it once. Held for the batch only, as the
    // caller's credentials hold it.
    // Its forms to try (UTF-8, then Windows-1252 when it differs) are made
    // once for it too; the list is their only holder.
    QString ultimoPassword;
    QByteArray ultimaEtiqueta;
    QList<QByteArray> ultimosIntentos;
    // The signings and certificates handed out in the open generation batch.
    Vistos<crypto::Signer> llavesVistas;
    Vistos<CertificadoSello> certificadosVistos;

    // Wiped when it is let go, as every holder of a password wipes it.
    ~EstadoLoteSellos() { olvidaPassword(); }

    void olvidaPassword()
    {
        crypto::cleanse(ultimoPassword);
        for (QByteArray &intento : ultimosIntentos)
            crypto::cleanse(intento);
        ultimosIntentos.clear();
        ultimaEtiqueta.clear();
    }

    // The forms of `password` to try, with the cache's tag of them in *etiqueta.
    const QList<QByteArray> &intentos(const QString &password, QByteArray *etiqueta)
    {
        if (ultimaEtiqueta.isEmpty() || password != ultimoPassword) {
            olvidaPassword();
            ultimosIntentos = formasDe(password);
            ultimaEtiqueta = llaves.passwordTag(ultimosIntentos);
            ultimoPassword = password;
        }
        *etiqueta = ultimaEtiqueta;
        return ultimosIntentos;
    }

    static QList<QByteArray> formasDe(const QString &password)
    {
        QList<QByteArray> formas{password.toUtf8()};
        QByteArray ansi = crypto::toWindows1252(password);
        if (ansi != formas.first())
            formas.append(std::move(ansi));
        else
            crypto::cleanse(ansi);
        return formas;
    }

    bool comprobado(const crypto::PrivateKey &llave, const crypto::PublicKey &publica)
    {
        for (auto it = comprobados.begin(); it != comprobados.end(); ++it) {
            if (it->first.handle() == llave.handle() && it->second.handle() == publica.handle()) {
                comprobados.splice(comprobados.begin(), comprobados, it);
                return true;
            }
        }
        return false;
    }
    void comprueba(const crypto::PrivateKey &llave, const crypto::PublicKey &publica)
    {
        if (!llave.pairsWith(publica))
            return;
        comprobados.emplace_front(llave, publica);
        if (comprobados.size() > kCapacidad)
            comprobados.pop_back();
    }

    template <typename T, typename Handle>
    static std::optional<T> busca(std::list<T> &lista, Handle handle)
    {
        for (auto it = lista.begin(); it != lista.end(); ++it) {
            if (it->key().handle() == handle) {
                lista.splice(lista.begin(), lista, it);
                return lista.front();
            }
        }
        return std::nullopt;
    }
    template <typename T>
    static void guarda(std::list<T> &lista, const T &valor)
    {
        lista.push_front(valor);
        if (lista.size() > kCapacidad)
            lista.pop_back();
    }
};
thread_local EstadoLoteSellos *t_lote = nullptr;

// The signing set up with the key of a seal: the batch's while one is open,
// else one made for this seal alone. The password is tried as UTF-8 and then
// as Windows-1252, as LeerLlavePrivada does.
std::optional<crypto::Signer> firmanteDeSello(const QString &rutaKey, const QString &password)
{
    if (rutaKey.isEmpty())
        return std::nullopt;
    if (!t_lote) {
        QList<QByteArray> intentos = EstadoLoteSellos::formasDe(password);
        const auto key = crypto::CredentialCache::readPrivateKey(rutaKey, intentos);
        for (QByteArray &intento : intentos)
            crypto::cleanse(intento);
        return key ? crypto::Signer::create(*key, crypto::DigestAlgorithm::Sha256) : std::nullopt;
    }
    QByteArray etiqueta;
    const QList<QByteArray> &intentos = t_lote->intentos(password, &etiqueta);
    if (auto visto = t_lote->llavesVistas.busca(rutaKey, etiqueta))
        return visto;
    const auto key = t_lote->llaves.privateKey(rutaKey, intentos, etiqueta);
    if (!key)
        return std::nullopt;
    auto firmante = EstadoLoteSellos::busca(t_lote->firmantes, key->handle());
    if (!firmante) {
        firmante = crypto::Signer::create(*key, crypto::DigestAlgorithm::Sha256);
        if (firmante)
            EstadoLoteSellos::guarda(t_lote->firmantes, *firmante);
    }
    if (firmante)
        t_lote->llavesVistas.ve(rutaKey, etiqueta, *firmante, EstadoLoteSellos::kCapacidad);
    return firmante;
}

std::optional<crypto::DigestRecovery> verificadorDe(const crypto::PublicKey &llave)
{
    if (!t_lote)
        return crypto::DigestRecovery::create(llave, crypto::DigestAlgorithm::Sha256);
    if (auto hecho = EstadoLoteSellos::busca(t_lote->verificadores, llave.handle()))
        return hecho;
    auto nuevo = crypto::DigestRecovery::create(llave, crypto::DigestAlgorithm::Sha256);
    if (nuevo)
        EstadoLoteSellos::guarda(t_lote->verificadores, *nuevo);
    return nuevo;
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
        const CertificadoSello nuevo{cert,          cert.certificateNumber(), cert.base64(), cert.publicKey(),
                                     RfcCertificado(cert), cert.notBefore(),    cert.notAfter()};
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

struct Firmado {
    QByteArray firma; // empty on failure
    Avisos avisos;
    crypto::PrivateKey llave; // the key that signed
};

// The signature of a SHA-256 digest with the key of a seal.
Firmado firmar(const QByteArray &digesto, const QString &password, const QString &rutaKey)
{
    Firmado f;
    const auto firmante = firmanteDeSello(rutaKey, password);
    if (!firmante) {
        f.avisos.append({kMsgPasswordKey, kTituloGeneradorSello, Aviso::Icono::Informacion});
        return f;
    }
    f.firma = firmante->signDigest(digesto).value_or(QByteArray());
    f.llave = firmante->key();
    return f;
}

// The digest a signature block carries under the certificate's key, as
// bytes (empty on failure) with the reasons.
QByteArray digestoDeFirma(const QByteArray &firma, const CertificadoSello &cert, Avisos *avisos)
{
    if (firma.size() != cert.llavePublica.sizeInBytes()) {
        avisos->append({kMsgLongitudLlave, {}, Aviso::Icono::Critico});
        return {};
    }
    const auto verificador = verificadorDe(cert.llavePublica);
    const auto digesto = verificador ? verificador->recover(firma) : std::nullopt;
    if (!digesto || digesto->isEmpty()) {
        avisos->append({kMsgOtraLlave, {}, Aviso::Icono::Ninguno});
        return {};
    }
    return *digesto;
}

ResultadoDigesto digestoDeFirma(const QByteArray &firma, const QString &rutaCer)
{
    ResultadoDigesto r;
    const auto cert = CertificadoDeSello(rutaCer);
    if (!cert) {
        r.avisos.append({kMsgCertificadoIlegible, kTituloGeneradorSello, Aviso::Icono::Informacion});
        return r;
    }
    const QByteArray digesto = digestoDeFirma(firma, *cert, &r.avisos);
    if (!digesto.isEmpty())
        r.digesto = BytesAHex(digesto);
    return r;
}

ResultadoDigesto selloVacio()
{
    ResultadoDigesto r;
    r.avisos.append({kMsgSelloVacio, {}, Aviso::Icono::Ninguno});
    return r;
}

} // namespace

LoteSellos::LoteSellos() : m_exterior(t_lote != nullptr)
{
    if (!m_exterior)
        t_lote = new EstadoLoteSellos;
}

LoteSellos::~LoteSellos()
{
    if (!m_exterior) {
        delete t_lote;
        t_lote = nullptr;
    }
}

ArchivosVistosEnLote::ArchivosVistosEnLote()
{
    if (t_archivos.profundidad++ == 0)
        ++t_archivos.numero;
}

ArchivosVistosEnLote::~ArchivosVistosEnLote() { --t_archivos.profundidad; }

int LoteSellos::llavesAbiertas()
{
    return t_lote ? t_lote->llaves.keyCount() : 0;
}

std::optional<CertificadoSello> CertificadoDeSello(const QString &rutaCer, QString *error)
{
    if (rutaCer.isEmpty())
        return std::nullopt;
    if (t_lote)
        if (auto visto = t_lote->certificadosVistos.busca(rutaCer))
            return visto;
    const auto cert = crypto::Certificate::fromFile(rutaCer, error);
    if (!cert || cert->isNull())
        return std::nullopt;
    CertificadoSello c = formasCertificado().de(*cert);
    if (c.llavePublica.isNull())
        return std::nullopt;
    if (t_lote)
        t_lote->certificadosVistos.ve(rutaCer, {}, c, EstadoLoteSellos::kCapacidad);
    return c;
}

ResultadoSello SellarCadenaUtf8(const QByteArray &cadena, const QString &password, const QString &rutaKey)
{
    const Firmado f = firmar(crypto::digest(crypto::DigestAlgorithm::Sha256, cadena), password, rutaKey);
    ResultadoSello r;
    r.avisos = f.avisos;
    if (!f.firma.isEmpty())
        r.sello = BytesABase64(f.firma);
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
    const QByteArray firma = Base64ABytes(sello);
    if (sello.isEmpty())
        return selloVacio();
    return digestoDeFirma(firma, rutaCer);
}

ResultadoDigesto VerificarSello(const QString &sello, const CredencialesSerie &serie)
{
    return VerificarSelloArchivo(sello, serie.rutaCer);
}

SelloDocumento SellarDocumento(const QString &cadena, const CredencialesSerie &serie)
{
    return SellarDocumento(cadena.toUtf8(), serie);
}

namespace {

// The seal of the cadena and the digest it carries under the certificate,
// kept only when that digest is the cadena's. `cert` null: the certificate
// could not be read.
SelloDocumento sellaDocumento(const QByteArray &cadena, const CredencialesSerie &serie, const CertificadoSello *cert)
{
    SelloDocumento d;
    if (cadena.isEmpty())
        return d;
    // One digest serves the signature and the check of what the seal carries.
    const QByteArray esperado = crypto::digest(crypto::DigestAlgorithm::Sha256, cadena);
    const Firmado f = firmar(esperado, serie.password, serie.rutaKey);
    d.avisos = f.avisos;
    QByteArray llevado;
    if (f.firma.isEmpty()) {
        d.avisos += selloVacio().avisos;
    } else if (!cert) {
        d.avisos.append({kMsgCertificadoIlegible, kTituloGeneradorSello, Aviso::Icono::Informacion});
    } else if (t_lote && t_lote->comprobado(f.llave, cert->llavePublica)) {
        llevado = esperado;
    } else {
        llevado = digestoDeFirma(f.firma, *cert, &d.avisos);
        if (t_lote && !llevado.isEmpty() && llevado == esperado)
            t_lote->comprueba(f.llave, cert->llavePublica);
    }
    if (!f.firma.isEmpty())
        d.sello = BytesABase64(f.firma);
    if (!llevado.isEmpty())
        d.certificado = BytesAHex(llevado);
    d.guardar = !d.sello.isEmpty() && !llevado.isEmpty() && llevado == esperado;
    return d;
}

} // namespace

SelloDocumento SellarDocumento(const QByteArray &cadena, const CredencialesSerie &serie)
{
    if (cadena.isEmpty())
        return {};
    const auto cert = CertificadoDeSello(serie.rutaCer);
    return sellaDocumento(cadena, serie, cert ? &*cert : nullptr);
}

SelloDocumento SellarDocumento(const QByteArray &cadena, const CredencialesSerie &serie, const CertificadoSello &cert)
{
    return sellaDocumento(cadena, serie, &cert);
}

bool SellariaSinFirmar(const CredencialesSerie &serie, const CertificadoSello &cert)
{
    if (!t_lote)
        return false;
    const auto firmante = firmanteDeSello(serie.rutaKey, serie.password);
    return firmante && firmante->key().pairsWith(cert.llavePublica);
}

} // namespace nuv::signing
