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

DescargaUpdater::DescargaUpdater(ContextoActualizacion ctx, QObject* parent) : QObject(parent), m_ctx(std::move(ctx)) {}

DescargaUpdater::~DescargaUpdater()
{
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
    QStringList faltan;
    for (const QString& archivo : {kArchivoUpdater, kArchivoFirmaUpdater, kArchivoLoader})
        if (!QFileInfo::exists(d.filePath(archivo)))
            faltan << archivo;
    // A server address that may not be used fails every download at once.
    const QUrl url(base);
    if (!faltan.isEmpty()
        && (!url.isValid() || url.host().isEmpty() || !net::plainHttpRefusal(base).isEmpty()
            || (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http")))) {
        ui::messages().plain(kMsgErrorDescarga);
        return 0;
    }
    for (const QString& archivo : faltan)
        DescargarArchivo(base + QStringLiteral("/exes/") + archivo, archivo);
    return int(faltan.size());
}

void DescargaUpdater::DescargarArchivo(const QString& direccion, const QString& archivo)
{
    auto hilo = std::make_unique<std::thread>([this, direccion, archivo, http = m_ctx.http] {
        net::HttpResult r = net::httpGet(direccion, http);
        QMetaObject::invokeMethod(
            this, [this, archivo, r = std::move(r)] { GuardarArchivoDescargado(archivo, r); }, Qt::QueuedConnection);
    });
    m_hilos.push_back(std::move(hilo));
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
