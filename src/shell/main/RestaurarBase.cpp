#include "shell/main/RestaurarBase.h"

#include "platform/crypto/Encoding.h"
#include "platform/crypto/PasswordHash.h"
#include "shell/main/RespaldoPg.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <cstdio>

namespace nuv::shell {

namespace {

constexpr int kEsperaHerramientaMs = 10 * 60 * 1000;

void anota(QString* detalle, const QString& texto)
{
    if (detalle)
        *detalle = texto;
}

QString esquemaDe(const QString& base) { return base.toLower(); }

// What the user is told of a dump that holds more than the schema's own
// objects: the first three of them and how many more.
QString mensajeObjetosAjenos(const QString& base, const QStringList& ajenas)
{
    QStringList muestra = ajenas.mid(0, 3);
    if (ajenas.size() > 3)
        muestra << QStringLiteral("y %1 más").arg(ajenas.size() - 3);
    return QStringLiteral("el respaldo contiene objetos que no son tablas, datos, secuencias, índices ni restricciones de la "
                          "base de datos %1 (%2); no se restauró nada ")
        .arg(base.toUpper(), muestra.join(QStringLiteral("; ")));
}

QString archivoSqlite(const db::ConnectionSettings& cs, const QString& base)
{
    return QDir(cs.dataFolder).filePath(base.toUpper() + QStringLiteral(".db"));
}

// Runs a PostgreSQL client tool against the connection's server, connected
// exactly as the program's own connection is: the same host and address, the
// same TLS mode and certificate authority (verify-full wherever the
// connection verifies). Everything goes in the child's environment, the
// password included, never on its command line; no PG* variable of this
// process reaches it. When that cannot be given, the tool is not run and
// *mensaje says why; a failed connection is told in the program's words.
bool herramientaPg(const db::ConnectionSettings& cs, const QString& programa, QStringList args, const QString& usuario,
                   const QString& password, QString* detalle, QString* mensaje)
{
    const db::TlsOptions tls = db::tlsOptions(cs);
    if (!tls.sslrootcert.isEmpty() && (!QFileInfo(tls.sslrootcert).isFile() || !QFileInfo(tls.sslrootcert).isReadable())) {
        anota(detalle, QStringLiteral("the certificate authority file cannot be read"));
        anota(mensaje, db::kMsgCertificadoAutoridad + tls.sslrootcert);
        return false;
    }
    const QString ejecutable = QStandardPaths::findExecutable(programa);
    if (ejecutable.isEmpty()) {
        anota(detalle, programa + QStringLiteral(" not found"));
        anota(mensaje, QStringLiteral("No se encontró el programa %1 de PostgreSQL en este equipo; instale las herramientas "
                                      "cliente de PostgreSQL (postgresql-client).")
                           .arg(programa));
        return false;
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& clave : env.keys())
        if (clave.startsWith(QLatin1String("PG")))
            env.remove(clave);
    auto pon = [&env](const char* clave, const QString& valor) {
        if (!valor.isEmpty())
            env.insert(QLatin1String(clave), valor);
    };
    pon("PGHOST", cs.host.trimmed());
    pon("PGHOSTADDR", tls.hostaddr);
    pon("PGPORT", QString::number(cs.port));
    pon("PGUSER", usuario);
    pon("PGPASSWORD", password);
    pon("PGSSLMODE", tls.sslmode);
    pon("PGSSLROOTCERT", tls.sslrootcert);
    pon("PGCONNECT_TIMEOUT", QString::number(qMax(1, cs.connectTimeoutSeconds)));
    args << QStringLiteral("-w") << QStringLiteral("-d") << cs.physicalDatabase;
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(ejecutable, args);
    if (!p.waitForStarted()) {
        anota(detalle, programa + QStringLiteral(" could not be started"));
        return false;
    }
    p.closeWriteChannel();
    if (!p.waitForFinished(kEsperaHerramientaMs)) {
        p.kill();
        p.waitForFinished();
        anota(detalle, programa + QStringLiteral(" did not finish"));
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        anota(detalle, error);
        if (const QString texto = db::connectionFailure(error, cs); db::isTlsFailure(texto))
            anota(mensaje, texto);
        return false;
    }
    return true;
}

bool sqliteValido(const QString& archivo, QString* detalle)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        anota(detalle, f.errorString());
        return false;
    }
    if (f.read(16) != QByteArray("SQLite format 3\0", 16)) {
        anota(detalle, QStringLiteral("not a database file"));
        return false;
    }
    f.close();
    const QString conn = QStringLiteral("nuv-restore-check-") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        c.setDatabaseName(archivo);
        c.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (c.open()) {
            QSqlQuery q(c);
            ok = q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next() && q.value(0).toString() == QLatin1String("ok");
            if (!ok)
                anota(detalle, QStringLiteral("integrity check failed"));
            q.finish();
            c.close();
        } else {
            anota(detalle, QStringLiteral("cannot open"));
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}

// The dump's own table of contents, every entry checked (see RespaldoPg.h).
// A dump of another database is simply not a backup of this one; one whose
// entries hold anything else (functions, triggers, rules, grants, extra
// statements in an allowed entry, calls to functions the schema does not
// use) is refused with the objects named, before anything runs.
std::optional<ArchivoRespaldoPg> pgValido(const QString& archivo, const QString& base, QString* detalle, QString* mensaje)
{
    QFile f(archivo);
    if (!f.open(QIODevice::ReadOnly)) {
        anota(detalle, f.errorString());
        return std::nullopt;
    }
    QString e;
    std::optional<ArchivoRespaldoPg> a = LeeArchivoRespaldoPg(f, &e);
    if (!a) {
        anota(detalle, e);
        return std::nullopt;
    }
    const QString esquema = esquemaDe(base);
    int esquemas = 0;
    for (const EntradaRespaldoPg& entrada : std::as_const(a->entradas))
        esquemas += entrada.tipo == QLatin1String("SCHEMA") ? 1 : 0;
    const bool propio = std::any_of(a->entradas.cbegin(), a->entradas.cend(), [&](const EntradaRespaldoPg& entrada) {
        return entrada.tipo == QLatin1String("SCHEMA") && entrada.etiqueta == esquema;
    });
    if (esquemas != 1 || !propio) {
        anota(detalle, QStringLiteral("the dump does not hold the schema %1 alone").arg(esquema));
        return std::nullopt;
    }
    QStringList ajenas;
    for (const EntradaRespaldoPg& entrada : std::as_const(a->entradas)) {
        const QString motivo = RevisaEntradaRespaldoPg(entrada, esquema);
        if (!motivo.isEmpty())
            ajenas << (motivo == kMotivoObjetoAjeno ? entrada.descripcion() : entrada.descripcion() + QStringLiteral(": ") + motivo);
    }
    if (!ajenas.isEmpty()) {
        anota(detalle, QStringLiteral("the dump holds other objects: ") + ajenas.join(QStringLiteral(" | ")));
        anota(mensaje, mensajeObjetosAjenos(base, ajenas));
        return std::nullopt;
    }
    return a;
}

// A private copy of the archive: what was checked is what is restored, even
// if the file is replaced meanwhile.
std::unique_ptr<QTemporaryFile> copiaPrivada(const QString& archivo, QString* detalle)
{
    QFile origen(archivo);
    if (!origen.open(QIODevice::ReadOnly)) {
        anota(detalle, origen.errorString());
        return nullptr;
    }
    auto copia = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("nuv-restaura-XXXXXX")));
    if (!copia->open()) {
        anota(detalle, copia->errorString());
        return nullptr;
    }
    copia->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray bloque;
    while (!(bloque = origen.read(1 << 20)).isEmpty()) {
        if (copia->write(bloque) != bloque.size()) {
            anota(detalle, copia->errorString());
            return nullptr;
        }
    }
    if (origen.error() != QFileDevice::NoError || !copia->flush()) {
        anota(detalle, origen.errorString());
        return nullptr;
    }
    return copia;
}

bool ejecuta(db::Db& db, const QString& sql, QString* detalle)
{
    QSqlQuery q(db.handle());
    if (q.exec(sql))
        return true;
    anota(detalle, q.lastError().text());
    return false;
}

ResultadoRestauracion restauraSqlite(std::unique_ptr<db::Db>& conexion, const QString& archivo, const QString& central)
{
    using E = ResultadoRestauracion::Estado;
    ResultadoRestauracion r;
    const db::ConnectionSettings settings = conexion->settings();
    const QString destino = archivoSqlite(settings, central);
    if (QFileInfo(archivo).canonicalFilePath() == QFileInfo(destino).canonicalFilePath()) {
        r.estado = E::Invalido;
        r.detalle = QStringLiteral("the backup is the database itself");
        return r;
    }
    // The copy goes next to the database first, so that a failed copy leaves
    // the old file as it was; then it replaces it in one rename.
    const QString temporal = destino + QStringLiteral(".restaurando");
    QFile::remove(temporal);
    if (!QFile::copy(archivo, temporal)) {
        r.detalle = QStringLiteral("copy failed");
        return r;
    }
    QFile(temporal).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    conexion.reset(); // closes the file (and its write-ahead log)
    QFile::remove(destino + QStringLiteral("-wal"));
    QFile::remove(destino + QStringLiteral("-shm"));
    if (::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData()) != 0) {
        r.detalle = QStringLiteral("rename failed");
        QFile::remove(temporal);
        return r;
    }
    r.estado = E::Hecho;
    return r;
}

// The role a dump is loaded under: a login of its own, made for this restore,
// with no powers of the server (not a superuser, no pg_* role, no role or
// database creation), reaching only the new schema. pg_restore logs in as it,
// so nothing in the dump can take back the powers of the program's user.
// What it made is handed to the program's user once checked; the role then
// goes, and with it anything else it may have made.
class RolRestauracion {
public:
    explicit RolRestauracion(db::Db& conexion) : m_db(conexion) {}
    ~RolRestauracion() { suelta(); }

    bool crea(QString* detalle)
    {
        m_nombre = QStringLiteral("nuv_restaura_") + QString::fromLatin1(crypto::randomBytes(8).toHex());
        m_password = QString::fromLatin1(crypto::randomBytes(24).toHex());
        // The server is given the SCRAM form only: the password itself never
        // appears in the statement (nor in a log of it).
        const QString verificador = crypto::postgresScramVerifier(m_password.toLatin1());
        const QString hasta = QDateTime::currentDateTimeUtc().addDays(1).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss+00"));
        if (verificador.isEmpty()
            || !ejecuta(m_db,
                        QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION "
                                       "NOBYPASSRLS CONNECTION LIMIT 4 PASSWORD '%2' VALID UNTIL '%3'")
                            .arg(m_nombre, verificador, hasta),
                        detalle)) {
            m_nombre.clear();
            return false;
        }
        // The program's user may then take over and drop what the role makes.
        return ejecuta(m_db, QStringLiteral("GRANT %1 TO CURRENT_USER").arg(m_nombre), detalle)
            && ejecuta(m_db, QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(m_db.settings().physicalDatabase, m_nombre),
                       detalle);
    }
    bool abreEsquema(const QString& esquema, QString* detalle)
    {
        return ejecuta(m_db, QStringLiteral("GRANT USAGE, CREATE ON SCHEMA %1 TO %2").arg(esquema, m_nombre), detalle);
    }
    const QString& nombre() const { return m_nombre; }
    const QString& password() const { return m_password; }

    bool entrega(QString* detalle)
    {
        return ejecuta(m_db, QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(m_nombre), detalle);
    }

private:
    void suelta()
    {
        if (!m_nombre.isEmpty()) {
            QString ignorado;
            ejecuta(m_db, QStringLiteral("DROP OWNED BY %1").arg(m_nombre), &ignorado);
            ejecuta(m_db, QStringLiteral("DROP ROLE %1").arg(m_nombre), &ignorado);
            m_nombre.clear();
        }
        m_password.fill(QLatin1Char('0'));
        m_password.clear();
    }
    db::Db& m_db;
    QString m_nombre;
    QString m_password;
};

// The old schema is set aside under another name while the dump is loaded in
// one transaction, by the restore's own role, into a new schema; a failed or
// refused load puts the old one back.
ResultadoRestauracion restauraPg(db::Db& conexion, const QString& archivo, const ArchivoRespaldoPg& toc,
                                 const QString& central)
{
    using E = ResultadoRestauracion::Estado;
    ResultadoRestauracion r;
    const QString esquema = esquemaDe(central);
    const QString anterior = esquema + QStringLiteral("_nuv_anterior");
    while (conexion.inTransaction())
        conexion.rollback();

    // Only the checked entries are loaded; the schema is made here.
    static const QStringList kCargadas{QStringLiteral("TABLE"),         QStringLiteral("SEQUENCE"),
                                       QStringLiteral("SEQUENCE OWNED BY"), QStringLiteral("DEFAULT"),
                                       QStringLiteral("TABLE DATA"),    QStringLiteral("SEQUENCE SET"),
                                       QStringLiteral("CONSTRAINT"),    QStringLiteral("CHECK CONSTRAINT"),
                                       QStringLiteral("FK CONSTRAINT"), QStringLiteral("INDEX")};
    QTemporaryFile lista(QDir(QDir::tempPath()).filePath(QStringLiteral("nuv-restaura-lista-XXXXXX")));
    if (!lista.open()) {
        r.detalle = lista.errorString();
        return r;
    }
    for (const EntradaRespaldoPg& e : toc.entradas)
        if (kCargadas.contains(e.tipo))
            lista.write(QByteArray::number(e.id) + '\n');
    if (!lista.flush()) {
        r.detalle = lista.errorString();
        return r;
    }

    RolRestauracion rol(conexion);
    if (!rol.crea(&r.detalle)) {
        r.estado = E::Invalido;
        r.mensaje = QStringLiteral("el usuario %1 de la conexión no puede crear el rol con el que se carga el respaldo (se "
                                   "necesita el permiso CREATEROLE); no se restauró nada ")
                        .arg(conexion.settings().user);
        return r;
    }
    if (!ejecuta(conexion, QStringLiteral("SET search_path TO public"), &r.detalle)
        || !ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(anterior), &r.detalle)
        || !ejecuta(conexion, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(esquema, anterior), &r.detalle))
        return r;
    auto devuelve = [&] {
        QString ignorado;
        ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(esquema), &ignorado);
        ejecuta(conexion, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(anterior, esquema), &ignorado);
    };
    const QStringList args = {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                              QStringLiteral("--no-owner"),           QStringLiteral("--no-privileges"),
                              QStringLiteral("--no-tablespaces"),     QStringLiteral("--no-comments"),
                              QStringLiteral("-L"),                   lista.fileName(),
                              archivo};
    if (!ejecuta(conexion, QStringLiteral("CREATE SCHEMA %1").arg(esquema), &r.detalle) || !rol.abreEsquema(esquema, &r.detalle)
        || !herramientaPg(conexion.settings(), QStringLiteral("pg_restore"), args, rol.nombre(), rol.password(), &r.detalle,
                          &r.mensaje)) {
        devuelve();
        // A server that lets the program's user in but not a role of the
        // restore (pg_hba.conf) is told apart.
        if (r.mensaje.isEmpty() && r.detalle.contains(QLatin1String("connection to server")))
            r.mensaje = QStringLiteral("El servidor de base de datos no aceptó la conexión del rol con el que se carga el "
                                       "respaldo (%1): ")
                            .arg(rol.nombre()) +
                        r.detalle.section(QStringLiteral("failed: "), -1).trimmed();
        return r;
    }
    if (const QString ajeno = RevisaEsquemaCargado(conexion, esquema, rol.nombre()); !ajeno.isEmpty()) {
        devuelve();
        r.estado = E::Invalido;
        r.detalle = QStringLiteral("the loaded schema holds ") + ajeno;
        r.mensaje = mensajeObjetosAjenos(central, {ajeno});
        return r;
    }
    if (!rol.entrega(&r.detalle)) {
        devuelve();
        return r;
    }
    QString ignorado;
    ejecuta(conexion, QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(anterior), &ignorado);
    r.estado = E::Hecho;
    return r;
}

} // namespace

bool EsRespaldoValido(db::Engine engine, const QString& archivo, const QString& base, QString* detalle,
                      QString* mensaje)
{
    if (!db::Db::isValidDatabaseName(base)) {
        anota(detalle, QStringLiteral("invalid database name"));
        return false;
    }
    return engine == db::Engine::SQLite ? sqliteValido(archivo, detalle)
                                        : pgValido(archivo, base, detalle, mensaje).has_value();
}

bool RespaldarBase(db::Db& conexion, const QString& base, const QString& archivo, QString* detalle, QString* mensaje)
{
    if (!db::Db::isValidDatabaseName(base) || !conexion.databaseExists(base)) {
        anota(detalle, QStringLiteral("no such database"));
        return false;
    }
    const QString temporal = archivo + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128).left(8)
        + QStringLiteral(".tmp");
    bool ok = false;
    if (conexion.engine() == db::Engine::SQLite) {
        // VACUUM INTO gives a consistent copy even while others write.
        const QString conn = QStringLiteral("nuv-backup-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            c.setDatabaseName(archivoSqlite(conexion.settings(), base));
            c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
            if (c.open()) {
                QSqlQuery q(c);
                q.prepare(QStringLiteral("VACUUM INTO ?"));
                q.addBindValue(temporal);
                ok = q.exec();
                if (!ok)
                    anota(detalle, q.lastError().text());
                q.finish();
                c.close();
            } else {
                anota(detalle, c.lastError().text());
            }
        }
        QSqlDatabase::removeDatabase(conn);
    } else {
        const db::ConnectionSettings& cs = conexion.settings();
        ok = herramientaPg(cs, QStringLiteral("pg_dump"),
                           {QStringLiteral("-Fc"), QStringLiteral("-n"), esquemaDe(base), QStringLiteral("-f"), temporal},
                           cs.user, cs.password, detalle, mensaje);
    }
    if (ok) {
        QFile::setPermissions(temporal, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ok = ::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(archivo).constData()) == 0;
        if (!ok)
            anota(detalle, QStringLiteral("rename failed"));
    }
    if (!ok)
        QFile::remove(temporal);
    return ok;
}

ResultadoRestauracion RestaurarBase(std::unique_ptr<db::Db>& conexion, const QString& archivo, const QString& base,
                                    const QString& reabrirEn)
{
    using E = ResultadoRestauracion::Estado;
    ResultadoRestauracion r;
    if (!conexion) {
        r.detalle = QStringLiteral("no connection");
        return r;
    }
    if (!db::Db::isValidDatabaseName(base) || !conexion->databaseExists(base)) {
        r.estado = E::SinBase;
        return r;
    }
    // On PostgreSQL the file checked and restored is a private copy.
    const bool pg = conexion->engine() == db::Engine::PostgreSQL;
    std::unique_ptr<QTemporaryFile> copia;
    if (pg) {
        copia = QFileInfo(archivo).isFile() ? copiaPrivada(archivo, &r.detalle) : nullptr;
        if (!copia) {
            r.estado = E::Invalido;
            return r;
        }
    }
    const QString leido = copia ? copia->fileName() : archivo;
    std::optional<ArchivoRespaldoPg> toc;
    if (pg ? !(toc = pgValido(leido, base, &r.detalle, &r.mensaje)) : !sqliteValido(leido, &r.detalle)) {
        r.estado = E::Invalido;
        return r;
    }
    const db::ConnectionSettings settings = conexion->settings();
    const QString central = conexion->centralDatabase();
    r = toc ? restauraPg(*conexion, leido, *toc, base) : restauraSqlite(conexion, archivo, base);
    if (!conexion) {
        QString e;
        conexion = db::Db::open(settings, &e);
        if (!conexion) {
            r.estado = E::Error;
            r.detalle = e;
            return r;
        }
    }
    conexion->setCentralDatabase(central);
    if (!reabrirEn.isEmpty())
        conexion->use(reabrirEn);
    return r;
}

ResultadoRestauracion RestaurarBaseCentral(std::unique_ptr<db::Db>& conexion, const QString& archivo,
                                           const QString& central, const QString& reabrirEn)
{
    using E = ResultadoRestauracion::Estado;
    const ResultadoRestauracion r = RestaurarBase(conexion, archivo, central, reabrirEn);
    if (conexion && (r.estado == E::Hecho || r.estado == E::Error)) {
        conexion->setCentralDatabase(central);
        if (!reabrirEn.isEmpty())
            conexion->use(reabrirEn); // attaches the central database under its name
    }
    return r;
}

} // namespace nuv::shell
