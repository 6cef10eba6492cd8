#include "shell/core/LlaveDatos.h"

#include "platform/crypto/Encoding.h"
#include "platform/crypto/SecretBox.h"
#include "platform/ui/MessageBox.h"

#include <QFile>
#include <QFileInfo>

namespace nuv::shell {

namespace {

constexpr int kLargoMinimoFrase = 8;
// Characters of a fingerprint that name a key file set aside.
constexpr int kLargoNombreHuella = 16;

const QString kTitulo = QStringLiteral("Frase de acceso de la instalación");

struct FilaLlave {
    QString envuelta;
    QString huella; // empty in rows stored before keys carried it
};

// Central databases whose key row came before keys carried their
// fingerprint get the column.
bool aseguraColumnaHuella(db::Db& db)
{
    const QString tabla = db.centralTable(kTablaLlaveDatos);
    return db.columnInfo(tabla, QStringLiteral("HUELLA"))
        || db.execDdl(QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ADD [HUELLA] [varchar](100) NULL"));
}

std::optional<FilaLlave> filaLlave(db::Db& db)
{
    db::Query q = db.query(QStringLiteral("SELECT LLAVE, HUELLA FROM ") + db.centralTable(kTablaLlaveDatos)
                           + QStringLiteral(" WHERE ID = 1"));
    if (q.next())
        return FilaLlave{q.text(QStringLiteral("LLAVE")), q.text(QStringLiteral("HUELLA")).trimmed()};
    return std::nullopt;
}

QString huellaDe(const QByteArray& llave)
{
    const auto box = crypto::SecretBox::fromKey(llave);
    return box ? box->fingerprint() : QString();
}

// The fingerprint of the key file at path; empty when it cannot be read.
QString huellaArchivo(const QString& ruta)
{
    if (!QFileInfo::exists(ruta))
        return {};
    const auto box = crypto::SecretBox::openKeyFile(ruta);
    return box ? box->fingerprint() : QString();
}

QString apartado(const settings::Store& store, const QString& huella)
{
    return store.dataKeyPath() + QLatin1Char('.') + huella.left(kLargoNombreHuella);
}

// The workstation's key belongs to another installation: it is kept aside
// under its fingerprint, for when the workstation goes back there, and no
// longer seals or opens anything here.
bool apartaLocal(const settings::Store& store, const QString& huella)
{
    const QString destino = apartado(store, huella);
    if (QFileInfo::exists(destino) && huellaArchivo(destino) == huella)
        return QFile::remove(store.dataKeyPath());
    QFile::remove(destino);
    if (QFile::rename(store.dataKeyPath(), destino))
        return true;
    ui::messages().error(QStringLiteral("No se pudo apartar la llave de datos de otra instalación que guarda esta "
                                        "estación: ")
                             + store.dataKeyPath(),
                         kTitulo);
    return false;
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

// Asks until the stored key opens; false when the user cancels. A key that
// opens but is not the one the row names refuses the row.
std::optional<QByteArray> pideLlave(const FilaLlave& fila)
{
    for (;;) {
        const auto frase = ui::messages().password(
            QStringLiteral("Escriba la frase de acceso de la instalación para abrir en esta estación las "
                           "contraseñas guardadas en la base de datos:"),
            kTitulo);
        if (!frase)
            return std::nullopt;
        auto llave = crypto::unwrapKey(fila.envuelta, *frase);
        if (!llave) {
            ui::messages().error(QStringLiteral("La frase de acceso de la instalación no es correcta."), kTitulo);
            continue;
        }
        if (!fila.huella.isEmpty() && huellaDe(*llave) != fila.huella) {
            crypto::cleanse(*llave);
            ui::messages().error(QStringLiteral("La llave de datos guardada en la base de datos está dañada; no se usará."),
                                 kTitulo);
            return std::nullopt;
        }
        return llave;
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

bool anotaHuella(db::Db& db, const QString& huella)
{
    return db.exec(QStringLiteral("UPDATE ") + db.centralTable(kTablaLlaveDatos)
                       + QStringLiteral(" SET HUELLA = ? WHERE ID = 1 AND (HUELLA IS NULL OR HUELLA = '')"),
                   {huella});
}

// The installation's stored key made this workstation's (which holds no
// data key now): one set aside earlier comes back without a question;
// otherwise the passphrase opens the stored one.
bool adoptaLlave(db::Db& db, const settings::Store& store, const FilaLlave& fila)
{
    if (!fila.huella.isEmpty()) {
        const QString anterior = apartado(store, fila.huella);
        if (huellaArchivo(anterior) == fila.huella)
            return QFile::rename(anterior, store.dataKeyPath());
    }
    auto llave = pideLlave(fila);
    if (!llave)
        return false;
    crypto::ScopedCleanse limpia(*llave);
    const QString huella = huellaDe(*llave);
    // A row stored before keys carried their fingerprint learns it now.
    if (fila.huella.isEmpty())
        anotaHuella(db, huella);
    QFile::remove(apartado(store, huella));
    return guardaLocal(store, *llave);
}

} // namespace

bool AsegurarTablaLlaveDatos(db::Db& db)
{
    if (!db.tableExists(kTablaLlaveDatos)
        && !db.execDdl(QStringLiteral("CREATE TABLE [dbo].[LLAVEDATOS] ([ID] [int] NOT NULL, [LLAVE] [varchar](500) NULL, "
                                      "[HUELLA] [varchar](100) NULL, "
                                      "CONSTRAINT [PK_LLAVEDATOS] PRIMARY KEY CLUSTERED ([ID] ASC) ON [PRIMARY]) "
                                      "ON [PRIMARY]")))
        return false;
    return db.columnInfo(kTablaLlaveDatos, QStringLiteral("HUELLA"))
        || db.addColumn(kTablaLlaveDatos, QStringLiteral("[HUELLA] [varchar](100) NULL"));
}

bool AseguraLlaveDatos(db::Db& db, const settings::Store& store)
{
    if (db.engine() != db::Engine::PostgreSQL)
        return true;
    if (!aseguraColumnaHuella(db)) {
        ui::messages().error(QStringLiteral("No se pudo leer la llave de datos de la instalación: ") + db.lastError(),
                             kTitulo);
        return false;
    }
    const QString local = huellaArchivo(store.dataKeyPath());
    if (QFileInfo::exists(store.dataKeyPath()) && local.isEmpty()) {
        ui::messages().error(QStringLiteral("La llave de datos de la instalación de esta estación está dañada: ")
                                 + store.dataKeyPath(),
                             kTitulo);
        return false;
    }
    if (const auto fila = filaLlave(db)) {
        // The key this workstation holds is the installation's only when the
        // row names it; any other is set aside until the passphrase tells.
        if (!local.isEmpty() && local == fila->huella)
            return true;
        if (!local.isEmpty() && !apartaLocal(store, local))
            return false;
        return adoptaLlave(db, store, *fila);
    }

    // A new installation: its own key, whatever this workstation held before.
    const auto frase = fraseNueva();
    if (!frase)
        return false;
    QByteArray llave = crypto::randomBytes(crypto::SecretBox::kKeyBytes);
    crypto::ScopedCleanse limpia(llave);
    const QString envuelta = crypto::wrapKey(llave, *frase);
    const QString huella = huellaDe(llave);
    // The key row is unique: when another workstation stored its key first,
    // that one is the installation's and is unwrapped instead.
    if (envuelta.isEmpty() || huella.isEmpty()
        || !db.exec(QStringLiteral("INSERT INTO ") + db.centralTable(kTablaLlaveDatos)
                        + QStringLiteral(" (ID, LLAVE, HUELLA) VALUES (1, ?, ?)"),
                    {envuelta, huella})) {
        if (const auto otra = filaLlave(db)) {
            if (!local.isEmpty() && !apartaLocal(store, local))
                return false;
            return adoptaLlave(db, store, *otra);
        }
        ui::messages().error(QStringLiteral("No se pudo guardar la llave de datos de la instalación: ") + db.lastError());
        return false;
    }
    if (!local.isEmpty() && !apartaLocal(store, local))
        return false;
    return guardaLocal(store, llave);
}

} // namespace nuv::shell
