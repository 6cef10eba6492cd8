#include "shell/main/RestaurarBase.h"

#include "platform/crypto/Encoding.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/db/WriteGate.h"
#include "shell/main/RespaldoPg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <functional>
#include <limits>
#include <utility>

#include <sys/prctl.h>
#include <unistd.h>

namespace nuv::shell {

namespace {

constexpr int kVueltaHerramientaMs = 30 * 1000;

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
                          "base de datos %1 (%2); no se restauró nada")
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
// The tool dies with the program (it is sent SIGKILL when its parent goes,
// even if it went before the tool could ask for that). It is waited for
// however long it takes; `mientras` is called at its start and then every
// kVueltaHerramientaMs while it runs.
bool herramientaPg(const db::ConnectionSettings& cs, const QString& programa, QStringList args, const QString& usuario,
                   const QString& password, QString* detalle, QString* mensaje,
                   const std::function<void()>& mientras = {})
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
    const pid_t padre = ::getpid();
    p.setChildProcessModifier([padre] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != padre)
            ::_exit(127);
    });
    p.start(ejecutable, args);
    if (!p.waitForStarted()) {
        anota(detalle, programa + QStringLiteral(" could not be started"));
        return false;
    }
    p.closeWriteChannel();
    if (mientras)
        mientras();
    while (!p.waitForFinished(kVueltaHerramientaMs)) {
        if (p.state() == QProcess::NotRunning)
            break;
        if (mientras)
            mientras();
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
            // Only plain tables and their indexes, as SQLite itself reads the
            // schema (the stored text can hide a keyword behind a comment): a
            // trigger runs at a later write, a view at a later read, a virtual
            // table (and its shadow tables) through a module. Every real table
            // or index has pages of its own, so rootpage 0 means something else.
            // Column defaults, checks and generated columns call built-in
            // functions only (extensions are never loaded), so they stay inert;
            // sqlite_stat* and sqlite_sequence are plain data.
            if (ok) {
                QStringList ajenos;
                const auto junta = [&](const QString& sql) {
                    if (!q.exec(sql)) {
                        ok = false;
                        anota(detalle, q.lastError().text());
                        return;
                    }
                    while (q.next())
                        ajenos << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
                    q.finish();
                };
                junta(QStringLiteral("SELECT type, name FROM sqlite_master"
                                     " WHERE type NOT IN ('table', 'index') OR rootpage IS NULL OR rootpage < 1"));
                if (ok)
                    junta(QStringLiteral("SELECT type, name FROM pragma_table_list WHERE schema = 'main' AND type <> 'table'"));
                if (ok)
                    junta(QStringLiteral("SELECT 'table', m.name FROM sqlite_master m WHERE m.type = 'table' AND NOT EXISTS"
                                         " (SELECT 1 FROM pragma_table_list t WHERE t.schema = 'main' AND t.name = m.name"
                                         " AND t.type = 'table')"));
                if (ok && !ajenos.isEmpty()) {
                    ok = false;
                    anota(detalle, QStringLiteral("the file holds other objects: ") + ajenos.join(QStringLiteral(" | ")));
                }
            }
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
    // The fixed settings first: the SQL of the rest is read as they say.
    auto ajenasEntre = [&](bool cabecera) {
        QStringList r;
        for (const EntradaRespaldoPg& entrada : std::as_const(a->entradas)) {
            const bool deCabecera = entrada.tipo == QLatin1String("ENCODING") || entrada.tipo == QLatin1String("STDSTRINGS")
                                    || entrada.tipo == QLatin1String("SEARCHPATH");
            if (deCabecera != cabecera)
                continue;
            if (const QString motivo = RevisaEntradaRespaldoPg(entrada, esquema); !motivo.isEmpty())
                r << (motivo == kMotivoObjetoAjeno ? entrada.descripcion()
                                                   : entrada.descripcion() + QStringLiteral(": ") + motivo);
        }
        return r;
    };
    QStringList ajenas = ajenasEntre(true);
    if (ajenas.isEmpty()) {
        if (const QString falta = RevisaCabeceraRespaldoPg(*a); !falta.isEmpty()) {
            anota(detalle, QStringLiteral("the dump's fixed settings: ") + falta);
            anota(mensaje, QStringLiteral("el respaldo no es uno que pg_dump escribe para la base de datos %1: %2; no se "
                                          "restauró nada")
                               .arg(base.toUpper(), falta));
            return std::nullopt;
        }
        ajenas = ajenasEntre(false);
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

// How long the restore waits for a save another program is making in the
// database to end before it gives up.
constexpr int kEsperaEscrituraMs = 60 * 1000;

QString mensajeEnUso(const QString& base)
{
    return QStringLiteral("otro programa estuvo guardando en la base de datos %1 durante %2 segundos sin terminar; no "
                          "se restauró nada")
        .arg(base.toUpper())
        .arg(kEsperaEscrituraMs / 1000);
}

QString textoSqlite(sqlite3* c)
{
    return c ? QString::fromUtf8(sqlite3_errmsg(c)) : QStringLiteral("out of memory");
}

// A page size read from a database's header through the engine; 0 when it
// cannot be read.
int tamanoPagina(sqlite3* c)
{
    sqlite3_stmt* st = nullptr;
    int tamano = 0;
    if (sqlite3_prepare_v2(c, "PRAGMA page_size", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        tamano = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return tamano;
}

// The checked copy rewritten with the pages of the company file: a database
// kept in write-ahead-log mode takes another's pages only when they are of
// its own size.
bool igualaPaginas(const QString& temporal, int tamano, QString* detalle)
{
    sqlite3* c = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(temporal).constData(), &c, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK;
    const QByteArray sql = "PRAGMA journal_mode=DELETE; PRAGMA page_size=" + QByteArray::number(tamano) + "; VACUUM;";
    ok = ok && sqlite3_exec(c, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK && tamanoPagina(c) == tamano;
    if (!ok)
        anota(detalle, QStringLiteral("the backup's pages cannot be brought to the database's size: ") + textoSqlite(c));
    sqlite3_close(c);
    return ok;
}

// The checked copy is written over the company's database in place, by the
// engine, in one write transaction of that file: whoever else has the company
// open (another program, another workstation) keeps the same file, waits while
// the restore writes, and from then on reads and saves the restored data. A
// save that is being made when the restore begins ends first (the restore
// waits for it, a minute at most); one that began before and writes after is
// refused by the engine and told as not saved. The file is never swapped for
// another, which would leave the others saving into one nobody reads again.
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
    // A private copy next to the database is the one checked and restored,
    // whatever happens to the chosen file meanwhile.
    const QString temporal = destino + QStringLiteral(".restaurando");
    // A log left next to the copy would be read by the check but is not part
    // of the copy: only the copy itself is checked and restored.
    const auto borraTemporal = [&temporal] {
        for (const char* resto : {"", "-wal", "-shm", "-journal"})
            QFile::remove(temporal + QLatin1String(resto));
    };
    borraTemporal();
    if (!QFileInfo(archivo).isFile() || !QFile::copy(archivo, temporal)) {
        r.estado = E::Invalido;
        r.detalle = QStringLiteral("copy failed");
        borraTemporal();
        return r;
    }
    QFile(temporal).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!sqliteValido(temporal, &r.detalle)) {
        r.estado = E::Invalido;
        borraTemporal();
        return r;
    }
    for (const char* resto : {"-wal", "-shm", "-journal"})
        QFile::remove(temporal + QLatin1String(resto));

    conexion.reset(); // this program's own connection goes first
    sqlite3* base = nullptr;
    sqlite3* copia = nullptr;
    const auto cierra = [&] {
        sqlite3_close(copia);
        sqlite3_close(base);
        borraTemporal();
    };
    if (sqlite3_open_v2(QFile::encodeName(destino).constData(), &base, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        r.detalle = textoSqlite(base);
        cierra();
        return r;
    }
    sqlite3_busy_timeout(base, kEsperaEscrituraMs);
    if (sqlite3_open_v2(QFile::encodeName(temporal).constData(), &copia, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        r.detalle = textoSqlite(copia);
        cierra();
        return r;
    }
    const int pagina = tamanoPagina(base);
    if (pagina > 0 && tamanoPagina(copia) != pagina) {
        sqlite3_close(copia);
        copia = nullptr;
        // What the engine rewrote is checked again before it is used.
        if (!igualaPaginas(temporal, pagina, &r.detalle) || !sqliteValido(temporal, &r.detalle)
            || sqlite3_open_v2(QFile::encodeName(temporal).constData(), &copia, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            if (r.detalle.isEmpty())
                r.detalle = textoSqlite(copia);
            cierra();
            return r;
        }
    }
    // No write transaction of anyone begins from here until the restore has
    // ended, and those under way end first.
    const std::unique_ptr<db::SqliteWriteGate> cerrada =
        db::SqliteWriteGate::shut(QFile::encodeName(destino), kEsperaEscrituraMs, &r.detalle);
    if (!cerrada) {
        r.mensaje = mensajeEnUso(central);
        cierra();
        return r;
    }
    sqlite3_backup* copiado = sqlite3_backup_init(base, "main", copia, "main");
    if (!copiado) {
        r.detalle = textoSqlite(base);
        cierra();
        return r;
    }
    const int paso = sqlite3_backup_step(copiado, -1);
    sqlite3_backup_finish(copiado);
    if (paso != SQLITE_DONE) {
        r.detalle = QString::fromUtf8(sqlite3_errstr(paso));
        if (paso == SQLITE_BUSY || paso == SQLITE_LOCKED)
            r.mensaje = mensajeEnUso(central);
        cierra();
        return r;
    }
    // The log holds the restored pages; they go into the file as soon as no
    // reader needs the old ones.
    sqlite3_wal_checkpoint_v2(base, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    cierra();
    r.estado = E::Hecho;
    return r;
}

// Where a restore is, for whoever watches it (see FijarAvisoEtapaRestauracion).
std::function<void(const QString&)>& avisoEtapa()
{
    static std::function<void(const QString&)> aviso;
    return aviso;
}

void etapa(const char* nombre)
{
    if (avisoEtapa())
        avisoEtapa()(QString::fromLatin1(nombre));
}

// How long the role may log in without the restore saying it is still there.
constexpr int kVigenciaRolSegundos = 3 * 60;

// Minutes ahead by the server's own clock (the one its logins are judged
// by), in UTC; empty when it cannot be read.
QString vigencia(db::Db& db)
{
    const QString hasta =
        db.scalar(QStringLiteral("SELECT to_char(now() AT TIME ZONE 'UTC' + make_interval(secs => ?), "
                                 "'YYYY-MM-DD HH24:MI:SS')"),
                  {kVigenciaRolSegundos})
            .toString();
    static const QRegularExpression forma(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return forma.match(hasta).hasMatch() ? hasta + QStringLiteral("+00") : QString();
}

// The role a dump is loaded under: a login of its own, made for this restore,
// with no powers of the server (not a superuser, no pg_* role, no role or
// database creation), one connection at a time, able to log in only for a
// few minutes unless the restore renews it, and no more once pg_restore has
// ended. It owns the schema the dump is loaded into, which nobody else may
// use: the program's user is not even a member of it until the loaded
// objects are checked and taken over. pg_restore logs in as it, so nothing
// in the dump can take back the powers of the program's user.
class RolRestauracion {
public:
    explicit RolRestauracion(db::Db& conexion) : m_db(conexion) {}
    ~RolRestauracion() { suelta(); }

    bool crea(QString* detalle)
    {
        QByteArray azar = crypto::randomBytes(8);
        azar[0] = char(azar[0] & 0x7F);
        m_nombre = kPrefijoRestauracion + QString::fromLatin1(azar.toHex());
        m_llave = *LlaveRestauracion(m_nombre);
        m_password = QString::fromLatin1(crypto::randomBytes(24).toHex());
        db::Query bloqueo = m_db.query(QStringLiteral("SELECT pg_advisory_lock(?)"), {m_llave});
        if (!bloqueo.ok()) {
            anota(detalle, bloqueo.error());
            m_nombre.clear();
            return false;
        }
        m_bloqueado = true;
        // The lock is the session's: a session the server ends takes it
        // along, and the restore does not go on without it.
        m_db.holdSession();
        // The server is given the SCRAM form only: the password itself never
        // appears in the statement (nor in a log of it).
        const QString verificador = crypto::postgresScramVerifier(m_password.toLatin1());
        const QString hasta = vigencia(m_db);
        if (verificador.isEmpty() || hasta.isEmpty()
            || !ejecuta(m_db,
                        QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOINHERIT NOREPLICATION "
                                       "NOBYPASSRLS CONNECTION LIMIT 1 PASSWORD '%2' VALID UNTIL '%3'")
                            .arg(m_nombre, verificador, hasta),
                        detalle)) {
            m_nombre.clear();
            return false;
        }
        // The database as the server spells it, whatever the name (a key
        // word, capitals).
        const QString base = m_db.scalar(QStringLiteral("SELECT quote_ident(current_database())")).toString();
        if (base.isEmpty()) {
            anota(detalle, QStringLiteral("the database's name cannot be read"));
            return false;
        }
        return ejecuta(m_db, QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(base, m_nombre), detalle)
            && ejecuta(m_db, QStringLiteral("GRANT %1 TO CURRENT_USER").arg(m_nombre), detalle)
            && ejecuta(m_db, QStringLiteral("CREATE SCHEMA %1 AUTHORIZATION %1").arg(m_nombre), detalle)
            && ejecuta(m_db, QStringLiteral("REVOKE %1 FROM CURRENT_USER").arg(m_nombre), detalle);
    }
    // Its name is also the schema's.
    const QString& nombre() const { return m_nombre; }
    const QString& password() const { return m_password; }

    void renueva()
    {
        QString ignorado;
        if (const QString hasta = vigencia(m_db); !hasta.isEmpty())
            ejecuta(m_db, QStringLiteral("ALTER ROLE %1 VALID UNTIL '%2'").arg(m_nombre, hasta), &ignorado);
    }
    // Once pg_restore is done nobody logs in as it again, with whatever password.
    bool cierra(QString* detalle)
    {
        m_password.fill(QLatin1Char('0'));
        m_password.clear();
        return ejecuta(m_db, QStringLiteral("ALTER ROLE %1 NOLOGIN PASSWORD NULL").arg(m_nombre), detalle);
    }

    // Inside the replacing transaction: the loaded schema becomes `esquema`,
    // owned by the program's user, and the role goes.
    bool entrega(const QString& esquema, QString* detalle)
    {
        if (!ejecuta(m_db, QStringLiteral("GRANT %1 TO CURRENT_USER").arg(m_nombre), detalle)
            || !ejecuta(m_db, QStringLiteral("DROP SCHEMA %1 CASCADE").arg(esquema), detalle)
            || !ejecuta(m_db, QStringLiteral("ALTER SCHEMA %1 RENAME TO %2").arg(m_nombre, esquema), detalle)
            || !ejecuta(m_db, QStringLiteral("REASSIGN OWNED BY %1 TO CURRENT_USER").arg(m_nombre), detalle)
            || !ejecuta(m_db, QStringLiteral("DROP OWNED BY %1").arg(m_nombre), detalle)
            || !ejecuta(m_db, QStringLiteral("DROP ROLE %1").arg(m_nombre), detalle))
            return false;
        return true;
    }
    // After the commit of entrega().
    void entregado()
    {
        m_nombre.clear();
        suelta();
    }

private:
    void suelta()
    {
        if (!m_nombre.isEmpty())
            DescartaRolRestauracion(m_db, m_nombre);
        m_nombre.clear();
        if (m_bloqueado) {
            m_db.releaseSession();
            m_db.query(QStringLiteral("SELECT pg_advisory_unlock(?)"), {m_llave});
        }
        m_bloqueado = false;
        m_password.fill(QLatin1Char('0'));
        m_password.clear();
    }
    db::Db& m_db;
    QString m_nombre;
    QString m_password;
    qint64 m_llave = 0;
    bool m_bloqueado = false;
};

// The archive as pg_restore is given it: every object moved to the role's
// schema, written beside the private copy and read back and checked again
// as it stands, for that schema, before anything reaches the server.
std::unique_ptr<QTemporaryFile> archivoParaCargar(const QString& leido, ArchivoRespaldoPg toc, const QString& esquema,
                                                  const QString& destino, QString* detalle)
{
    ReubicaRespaldoPg(toc, esquema, destino);
    QFile origen(leido);
    auto copia = std::make_unique<QTemporaryFile>(QDir(QDir::tempPath()).filePath(QStringLiteral("nuv-restaura-XXXXXX")));
    if (!origen.open(QIODevice::ReadOnly) || !copia->open()) {
        anota(detalle, QStringLiteral("the archive to load cannot be written"));
        return nullptr;
    }
    copia->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!EscribeArchivoRespaldoPg(origen, toc, *copia, detalle) || !copia->flush())
        return nullptr;
    QString e;
    const std::optional<ArchivoRespaldoPg> releido = LeeArchivoRespaldoPg(*copia, &e);
    if (!releido) {
        anota(detalle, e);
        return nullptr;
    }
    if (const QString c = RevisaCabeceraRespaldoPg(*releido); !c.isEmpty()) {
        anota(detalle, c);
        return nullptr;
    }
    for (const EntradaRespaldoPg& entrada : releido->entradas)
        if (entrada.tipo != QLatin1String("SCHEMA"))
            if (const QString motivo = RevisaEntradaRespaldoPg(entrada, destino); !motivo.isEmpty()) {
                anota(detalle, entrada.descripcion() + QStringLiteral(": ") + motivo);
                return nullptr;
            }
    return copia;
}

// Every table of the company's schema, locked in one statement before any of
// them is dropped. A save another workstation is making meanwhile then ends
// first, or waits for the replacement from its first statement on: it is not
// left holding a table while it waits for an object of it (its sequence, an
// index) that the dropping already holds, a deadlock the server would end
// by failing the replacement, again at every try while saves go on.
bool bloqueaTablas(db::Db& db, const QString& esquema, QString* detalle)
{
    QStringList tablas;
    {
        db::Query q = db.query(QStringLiteral("SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM "
                                              "pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace WHERE "
                                              "n.nspname = ? AND c.relkind IN ('r', 'p') ORDER BY c.relname"),
                               {esquema});
        while (q.next())
            tablas << q.text(0);
        if (!q.ok()) {
            anota(detalle, q.error());
            return false;
        }
    }
    return tablas.isEmpty()
        || ejecuta(db, QStringLiteral("LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE").arg(tablas.join(QStringLiteral(", "))),
                   detalle);
}

// The dump is loaded by the restore's own role into its own schema, which
// no workstation reaches; what the server then holds there is checked, and
// only then does it replace the company's schema, in one transaction. Until
// that commit the old company is in use as it was; a refused or failed load
// (or a program killed at any point) leaves it so, and the role with its
// schema goes now or at the next clean-up.
ResultadoRestauracion restauraPg(db::Db& conexion, const QString& archivo, const ArchivoRespaldoPg& toc,
                                 const QString& central)
{
    using E = ResultadoRestauracion::Estado;
    ResultadoRestauracion r;
    const QString esquema = esquemaDe(central);
    while (conexion.inTransaction())
        conexion.rollback();
    LimpiaRestauracionesAbandonadas(conexion);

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
    if (!ejecuta(conexion, QStringLiteral("SET search_path TO public"), &r.detalle))
        return r;
    if (!rol.crea(&r.detalle)) {
        r.estado = E::Invalido;
        r.mensaje = QStringLiteral("el usuario %1 de la conexión no puede crear el rol con el que se carga el respaldo (se "
                                   "necesita el permiso CREATEROLE); no se restauró nada")
                        .arg(conexion.settings().user);
        return r;
    }
    const std::unique_ptr<QTemporaryFile> cargado = archivoParaCargar(archivo, toc, esquema, rol.nombre(), &r.detalle);
    if (!cargado)
        return r;
    const QStringList args = {QStringLiteral("--single-transaction"), QStringLiteral("--exit-on-error"),
                              QStringLiteral("--no-owner"),           QStringLiteral("--no-privileges"),
                              QStringLiteral("--no-tablespaces"),     QStringLiteral("--no-comments"),
                              QStringLiteral("-L"),                   lista.fileName(),
                              cargado->fileName()};
    bool empezado = false;
    const bool cargo = herramientaPg(conexion.settings(), QStringLiteral("pg_restore"), args, rol.nombre(), rol.password(),
                                     &r.detalle, &r.mensaje, [&] {
                                         if (std::exchange(empezado, true))
                                             rol.renueva();
                                         else
                                             etapa("cargando");
                                     });
    QString cerrado;
    if (!rol.cierra(&cerrado) && cargo) {
        r.detalle = cerrado;
        return r;
    }
    if (!cargo) {
        // A server that lets the program's user in but not a role of the
        // restore (pg_hba.conf) is told apart.
        if (r.mensaje.isEmpty() && r.detalle.contains(QLatin1String("connection to server")))
            r.mensaje = QStringLiteral("El servidor de base de datos no aceptó la conexión del rol con el que se carga el "
                                       "respaldo (%1): ")
                            .arg(rol.nombre()) +
                        r.detalle.section(QStringLiteral("failed: "), -1).trimmed();
        return r;
    }
    etapa("revisando");
    if (const QString ajeno = RevisaEsquemaCargado(conexion, rol.nombre(), rol.nombre()); !ajeno.isEmpty()) {
        etapa("descartando");
        r.estado = E::Invalido;
        r.detalle = QStringLiteral("the loaded schema holds ") + ajeno;
        r.mensaje = mensajeObjetosAjenos(central, {ajeno});
        return r;
    }
    // A save another workstation makes meanwhile may lock the company's
    // tables in another order than the replacement: the server then ends one
    // of the two (a deadlock), and the replacement is tried again.
    for (int intento = 1;; ++intento) {
        if (!conexion.begin()) {
            r.detalle = conexion.lastError();
            return r;
        }
        if (bloqueaTablas(conexion, esquema, &r.detalle) && rol.entrega(esquema, &r.detalle)) {
            etapa("reemplazando");
            if (conexion.commit())
                break;
            r.detalle = conexion.lastError();
        } else {
            conexion.rollback();
        }
        if (intento == 5 || !r.detalle.contains(QLatin1String("(40P01)")))
            return r;
    }
    rol.entregado();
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
        // VACUUM INTO gives a consistent copy even while others write; it
        // waits for a writer that holds the file however long that takes.
        const QString conn = QStringLiteral("nuv-backup-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            c.setDatabaseName(archivoSqlite(conexion.settings(), base));
            c.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(std::numeric_limits<int>::max()));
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
    // The file checked and restored is a private copy (on SQLite, the one
    // renamed into place).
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
    if (pg && !(toc = pgValido(leido, base, &r.detalle, &r.mensaje))) {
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
            // Data already replaced stays told as restored; the program ends
            // after it all the same.
            if (r.estado != E::Hecho) {
                r.estado = E::Error;
                r.detalle = e;
            }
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


void FijarAvisoEtapaRestauracion(std::function<void(const QString&)> aviso)
{
    avisoEtapa() = std::move(aviso);
}

} // namespace nuv::shell
