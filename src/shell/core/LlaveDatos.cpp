#include "shell/core/LlaveDatos.h"

#include "platform/crypto/Encoding.h"
#include "platform/crypto/SecretBox.h"
#include "platform/ui/MessageBox.h"

#include <QFileInfo>

namespace nuv::shell {

namespace {

constexpr int kLargoMinimoFrase = 8;

const QString kTitulo = QStringLiteral("Frase de acceso de la instalación");

std::optional<QString> llaveEnvuelta(db::Db& db)
{
    db::Query q = db.query(QStringLiteral("SELECT LLAVE FROM ") + db.centralTable(kTablaLlaveDatos)
                           + QStringLiteral(" WHERE ID = 1"));
    if (q.next())
        return q.text(QStringLiteral("LLAVE"));
    return std::nullopt;
}

bool guardaLocal(const settings::Store& store, const QByteArray& llave)
{
    QString error;
    if (crypto::SecretBox::writeKeyFile(store.dataKeyPath(), llave, &error))
        return true;
    ui::messages().error(QStringLiteral("No se pudo guardar la llave de datos de la instalación en esta estación: ")
                         + error);
    return false;
}

// Asks until the stored key opens; false when the user cancels.
bool desenvuelve(const QString& envuelta, const settings::Store& store)
{
    for (;;) {
        const auto frase = ui::messages().password(
            QStringLiteral("Escriba la frase de acceso de la instalación para abrir en esta estación las "
                           "contraseñas guardadas en la base de datos:"),
            kTitulo);
        if (!frase)
            return false;
        auto llave = crypto::unwrapKey(envuelta, *frase);
        if (!llave) {
            ui::messages().error(QStringLiteral("La frase de acceso de la instalación no es correcta."), kTitulo);
            continue;
        }
        const bool ok = guardaLocal(store, *llave);
        crypto::cleanse(*llave);
        return ok;
    }
}

// The passphrase of a new installation, typed twice; nullopt when cancelled.
std::optional<QString> fraseNueva()
{
    for (;;) {
        const auto frase = ui::messages().password(
            QStringLiteral("Establezca la frase de acceso de la instalación. Las demás estaciones la pedirán una "
                           "vez para abrir las contraseñas guardadas en la base de datos:"),
            kTitulo);
        if (!frase)
            return std::nullopt;
        if (frase->size() < kLargoMinimoFrase) {
            ui::messages().error(
                QStringLiteral("La frase de acceso debe tener al menos %1 caracteres.").arg(kLargoMinimoFrase), kTitulo);
            continue;
        }
        const auto confirmacion =
            ui::messages().password(QStringLiteral("Confirme la frase de acceso de la instalación:"), kTitulo);
        if (!confirmacion)
            return std::nullopt;
        if (*confirmacion == *frase)
            return frase;
        ui::messages().error(QStringLiteral("Las frases de acceso no coinciden."), kTitulo);
    }
}

} // namespace

bool AsegurarTablaLlaveDatos(db::Db& db)
{
    if (db.tableExists(kTablaLlaveDatos))
        return true;
    return db.execDdl(QStringLiteral("CREATE TABLE [dbo].[LLAVEDATOS] ([ID] [int] NOT NULL, [LLAVE] [varchar](500) NULL, "
                                     "CONSTRAINT [PK_LLAVEDATOS] PRIMARY KEY CLUSTERED ([ID] ASC) ON [PRIMARY]) "
                                     "ON [PRIMARY]"));
}

bool AseguraLlaveDatos(db::Db& db, const settings::Store& store)
{
    if (db.engine() != db::Engine::PostgreSQL || QFileInfo::exists(store.dataKeyPath()))
        return true;
    if (const auto envuelta = llaveEnvuelta(db))
        return desenvuelve(*envuelta, store);

    const auto frase = fraseNueva();
    if (!frase)
        return false;
    QByteArray llave = crypto::randomBytes(crypto::SecretBox::kKeyBytes);
    crypto::ScopedCleanse limpia(llave);
    const QString envuelta = crypto::wrapKey(llave, *frase);
    // The key row is unique: when another workstation stored its key first,
    // that one is the installation's and is unwrapped instead.
    if (envuelta.isEmpty()
        || !db.exec(QStringLiteral("INSERT INTO ") + db.centralTable(kTablaLlaveDatos)
                        + QStringLiteral(" (ID, LLAVE) VALUES (1, ?)"),
                    {envuelta})) {
        if (const auto otra = llaveEnvuelta(db))
            return desenvuelve(*otra, store);
        ui::messages().error(QStringLiteral("No se pudo guardar la llave de datos de la instalación: ") + db.lastError());
        return false;
    }
    return guardaLocal(store, llave);
}

} // namespace nuv::shell
