#include "ayuda/Updater.h"

#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

namespace nuv::ayuda {

namespace {

QByteArray leeArchivo(const QString& ruta, bool* ok)
{
    QFile f(ruta);
    *ok = f.open(QIODevice::ReadOnly);
    return *ok ? f.readAll() : QByteArray();
}

} // namespace

bool VerificarFirma(const QString& archivo, const QString& firma, const QString& certificado)
{
    bool ok1 = false, ok2 = false, ok3 = false;
    const QByteArray datos = leeArchivo(archivo, &ok1);
    const QByteArray sig = leeArchivo(firma, &ok2);
    const QByteArray pem = leeArchivo(certificado, &ok3);
    if (!ok1 || !ok2 || !ok3 || sig.isEmpty() || pem.isEmpty())
        return false;

    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), BIO_free);
    if (!bio)
        return false;
    std::unique_ptr<X509, decltype(&X509_free)> cert(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr), X509_free);
    if (!cert)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> clave(X509_get_pubkey(cert.get()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> md(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!clave || !md || EVP_DigestVerifyInit(md.get(), nullptr, EVP_sha256(), nullptr, clave.get()) != 1)
        return false;
    return EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char*>(sig.constData()), size_t(sig.size()),
                            reinterpret_cast<const unsigned char*>(datos.constData()), size_t(datos.size()))
        == 1;
}

bool UpdaterConfiable(const ContextoActualizacion& ctx)
{
    const QDir d(ctx.carpeta);
    return !ctx.carpeta.isEmpty() && QFileInfo::exists(d.filePath(kArchivoUpdater))
        && VerificarFirma(d.filePath(kArchivoUpdater), d.filePath(kArchivoFirmaUpdater), ctx.certificado);
}

DescargaUpdater::DescargaUpdater(ContextoActualizacion ctx, QObject* parent)
    : QObject(parent), m_ctx(std::move(ctx)), m_abandonar(std::make_shared<std::atomic<bool>>(false))
{
}

DescargaUpdater::~DescargaUpdater()
{
    // A download still under way when the program ends is abandoned; its
    // file stays missing and is asked for again at the next start.
    m_abandonar->store(true);
    esperar();
}

void DescargaUpdater::esperar()
{
    for (auto& h : m_hilos)
        if (h->joinable())
            h->join();
}

int DescargaUpdater::DescargarUpdater()
{
    if (m_ctx.servidorDescargas.isEmpty() || m_ctx.carpeta.isEmpty())
        return 0;
    const QDir d(m_ctx.carpeta);
    const QString base = m_ctx.servidorDescargas.endsWith(QLatin1Char('/')) ? m_ctx.servidorDescargas.chopped(1)
                                                                             : m_ctx.servidorDescargas;
    auto direccion = [&](const QString& archivo) { return base + QStringLiteral("/exes/") + archivo; };
    auto falta = [&](const QString& archivo) { return !QFileInfo::exists(d.filePath(archivo)); };
    int iniciadas = 0;
    // The updater's signature travels with it: when the updater's own
    // download cannot start, neither can its signature's.
    bool updater = true;
    if (falta(kArchivoUpdater))
        iniciadas += (updater = DescargarArchivo(direccion(kArchivoUpdater), kArchivoUpdater)) ? 1 : 0;
    if (updater && falta(kArchivoFirmaUpdater))
        iniciadas += DescargarArchivo(direccion(kArchivoFirmaUpdater), kArchivoFirmaUpdater) ? 1 : 0;
    if (falta(kArchivoLoader))
        iniciadas += DescargarArchivo(direccion(kArchivoLoader), kArchivoLoader) ? 1 : 0;
    return iniciadas;
}

bool DescargaUpdater::DescargarArchivo(const QString& direccion, const QString& archivo)
{
    // An address that may not be used is a download that cannot start.
    const QUrl url(direccion);
    const bool usable = url.isValid() && !url.host().isEmpty() && net::plainHttpRefusal(direccion).isEmpty()
        && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"));
    if (usable) {
        // The download finishes on its own, however long it takes; only the
        // end of the program gives it up.
        net::HttpOptions http = m_ctx.http;
        http.totalTimeout = std::chrono::milliseconds(0);
        http.abandon = m_abandonar;
        try {
            m_hilos.push_back(std::make_unique<std::thread>([this, direccion, archivo, http] {
                net::HttpResult r = net::httpGet(direccion, http);
                QMetaObject::invokeMethod(
                    this, [this, archivo, r = std::move(r)] { GuardarArchivoDescargado(archivo, r); },
                    Qt::QueuedConnection);
            }));
            return true;
        } catch (const std::system_error&) {
        }
    }
    ui::messages().plain(kMsgErrorDescarga);
    return false;
}

void DescargaUpdater::GuardarArchivoDescargado(const QString& archivo, const net::HttpResult& r)
{
    // Only a whole answer of the server is a file; an error page is not.
    if (!r.ok() || r.httpStatus != 200) {
        emit terminada(archivo, false);
        return;
    }
    bool ok = QDir().mkpath(m_ctx.carpeta);
    QSaveFile f(QDir(m_ctx.carpeta).filePath(archivo));
    ok = ok && f.open(QIODevice::WriteOnly) && f.write(r.body) == r.body.size();
    ok = ok && f.commit();
    if (ok && archivo == kArchivoUpdater)
        ok = QFile::setPermissions(f.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!ok)
        ui::messages().plain(kMsgErrorGuardar);
    emit terminada(archivo, ok);
}

} // namespace nuv::ayuda
