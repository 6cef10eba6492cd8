#pragma once
// The external updater and its companion file, kept in the updater folder:
// each missing file is fetched in the background at every start. The updater
// comes with a detached signature of the publisher and is started only when
// that signature verifies against the publisher's certificate.

#include "ayuda/Actualizaciones.h"

#include <QObject>
#include <memory>
#include <vector>

namespace nuv::ayuda {

inline const QString kArchivoUpdater = QStringLiteral("NUVUPDATER.exe");
inline const QString kArchivoFirmaUpdater = QStringLiteral("NUVUPDATER.exe.sig");
inline const QString kArchivoLoader = QStringLiteral("loader.gif");

inline const QString kMsgErrorDescarga = QStringLiteral("Hubo Errores al Descargar Updater");
inline const QString kMsgErrorGuardar = QStringLiteral("Hubo Errores al guardar archivo Updater");

// True when `firma` is a valid signature of the file's bytes (SHA-256) by the
// key of the PEM certificate `certificado`. Any missing or unreadable piece
// is a failure.
bool VerificarFirma(const QString& archivo, const QString& firma, const QString& certificado);
// The updater of ctx's folder when present and signed by the publisher.
bool UpdaterConfiable(const ContextoActualizacion& ctx);

class DescargaUpdater : public QObject {
    Q_OBJECT
public:
    explicit DescargaUpdater(ContextoActualizacion ctx, QObject* parent = nullptr);
    ~DescargaUpdater() override;

    // Starts the download of every missing file ("/exes/<name>" on the
    // download server) and returns at once; the number started.
    int DescargarUpdater();
    // Waits for the downloads' threads (tests); the destructor abandons
    // the downloads still under way first.
    void esperar();

signals:
    // A download ended: its file was written (true) or not.
    void terminada(const QString& archivo, bool guardado);

private:
    // Starts one download; false (after the message) when it cannot start.
    bool DescargarArchivo(const QString& direccion, const QString& archivo);
    void GuardarArchivoDescargado(const QString& archivo, const net::HttpResult& r);

    ContextoActualizacion m_ctx;
    std::vector<std::unique_ptr<std::thread>> m_hilos;
    std::shared_ptr<std::atomic<bool>> m_abandonar;
};

} // namespace nuv::ayuda
