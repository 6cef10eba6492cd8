#include "mantenimiento/MigracionEdicion.h"

#include "company/EmpresaDatos.h"
#include "mantenimiento/MigracionDatos.h"
#include "platform/crypto/PasswordHash.h"
#include "shell/core/Passwords.h"
#include "shell/main/SchemaChain.h"
#include "signing/db/RegistroSeries.h"

#include <QMap>
#include <QRegularExpression>

namespace nuv::mantenimiento {

namespace {

bool nombreValido(const QString& nombre)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z_][A-Z0-9_]*$"));
    return re.match(nombre).hasMatch();
}

bool esTexto(const QString& tipo)
{
    return tipo == QLatin1String("VARCHAR") || tipo == QLatin1String("CHAR") || tipo == QLatin1String("NVARCHAR")
           || tipo == QLatin1String("NCHAR") || tipo == QLatin1String("TEXT");
}

// How a stored password column is carried over.
enum class Password { Ninguna, Hash, Cuenta, Clave };

Password passwordDe(const QString& tabla, const QString& columna)
{
    if (tabla == QLatin1String("USUARIOS") && columna == QLatin1String("PASSWORD"))
        return Password::Hash;
    if (tabla == QLatin1String("VARSIS") && (columna == QLatin1String("PASSWORDCORREO") || columna == QLatin1String("PASSWORDPAC")))
        return Password::Cuenta;
    if (tabla == QLatin1String("CLAFIEL") && columna == QLatin1String("CLAVE"))
        return Password::Clave;
    return Password::Ninguna;
}

DatosEmisorMigracion leeEmisor(db::Query& q)
{
    auto t = [&](const char* c) { return q.text(QString::fromLatin1(c)).trimmed(); };
    return {t("RFC"), t("CONTRIBUYENTE"), t("DIRECCION"), t("COLONIA"), t("CIUDAD"),
            t("DELEGACION"), t("ESTADO"), t("PAIS"), t("CP")};
}

const QString kConsultaEmisor =
    QStringLiteral("SELECT RFC, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, DELEGACION, ESTADO, PAIS, CP FROM VARSIS");

} // namespace

QString DefinicionColumna(const db::ColumnInfo& c)
{
    const QString t = c.declaredType.toUpper();
    if (esTexto(t)) {
        const QString base = t == QLatin1String("TEXT") ? QStringLiteral("varchar") : t.toLower();
        return c.length > 0 ? QStringLiteral("%1(%2)").arg(base).arg(c.length) : base + QStringLiteral("(max)");
    }
    if (t == QLatin1String("NUMERIC") || t == QLatin1String("DECIMAL"))
        return c.precision > 0 ? QStringLiteral("decimal(%1,%2)").arg(c.precision).arg(qMax(c.scale, 0)) : QStringLiteral("decimal(19,6)");
    if (t == QLatin1String("INTEGER") || t == QLatin1String("INT"))
        return QStringLiteral("int");
    if (t == QLatin1String("DOUBLE PRECISION") || t == QLatin1String("FLOAT"))
        return QStringLiteral("float");
    if (t == QLatin1String("DATETIME") || t == QLatin1String("TIMESTAMP"))
        return QStringLiteral("datetime");
    if (t == QLatin1String("BLOB") || t == QLatin1String("BYTEA"))
        return QStringLiteral("varbinary");
    if (t == QLatin1String("BOOLEAN"))
        return QStringLiteral("bit");
    return t.toLower();
}

MigracionEdicion::MigracionEdicion(db::ConnectionSettings conexion, QString central, Estado estado)
    : m_conexion(std::move(conexion)), m_central(std::move(central)), m_estado(std::move(estado))
{
}

MigracionEdicion::~MigracionEdicion() = default;

std::unique_ptr<db::Db> MigracionEdicion::abre(const QString& base, QString* error)
{
    auto c = db::Db::open(m_conexion, error);
    if (!c)
        return nullptr;
    c->setCentralDatabase(m_central);
    if (!base.isEmpty() && !c->use(base)) {
        *error = c->lastError();
        return nullptr;
    }
    return c;
}

bool MigracionEdicion::BuscarBaseDatosOrigen(QList<SerieActual>* series)
{
    origen = {};
    series->clear();
    QString error;
    auto c = abre(QString(), &error);
    if (!c) {
        m_estado.agregar(NumeroError(nullptr) + QStringLiteral(" - Error al Buscar Base de Datos."));
        return false;
    }
    if (!c->databaseExists(baseOrigen)) {
        leyendaOrigen = QStringLiteral("No existe la Base de Datos ") + baseOrigen;
        m_estado.agregar(QStringLiteral("No se ha encontrado la Base de Datos ") + baseOrigen + QLatin1Char('.'));
        return false;
    }
    leyendaOrigen = QStringLiteral("Se ha encontrado una Base de Datos ") + baseOrigen;
    m_estado.agregar(QStringLiteral("Base de Datos ") + baseOrigen + QStringLiteral(" encontrada."));
    db::Query q = c->use(baseOrigen) ? c->query(kConsultaEmisor) : db::Query();
    if (!q.ok()) {
        m_estado.agregar(NumeroError(c.get()) + QStringLiteral(" - Error al leer la tabla ") + baseOrigen + QStringLiteral("..VARSIS."));
        return false;
    }
    if (!q.next()) {
        m_estado.agregar(QStringLiteral("No se encontraron los datos del Contribuyente en ") + baseOrigen + QLatin1Char('.'));
        return false;
    }
    origen = leeEmisor(q);
    q = db::Query();

    // The highest folio of each series the branches use, per document table.
    static const QList<QPair<QString, QString>> tipos{
        {QStringLiteral("FACTURAS"), QStringLiteral("SERIEFACTURA")},
        {QStringLiteral("NOTASCRED"), QStringLiteral("SERIENOTACREDITO")},
        {QStringLiteral("NOTASCARGO"), QStringLiteral("SERIENOTACARGO")},
        {QStringLiteral("NOTASDESC"), QStringLiteral("SERIENOTADESCUENTO")}};
    QList<QPair<QString, QString>> consultas;
    db::Query s = c->query(QStringLiteral("SELECT SERIEFACTURA, SERIENOTACREDITO, SERIENOTACARGO, SERIENOTADESCUENTO FROM SUCURSALES"));
    while (s.next()) {
        for (const auto& [tabla, columna] : tipos)
            consultas.append({tabla, s.text(columna)});
    }
    s = db::Query();
    QMap<QPair<QString, QString>, qint64> vistas;
    for (const auto& [tabla, serie] : consultas) {
        db::Query f = c->query(QStringLiteral("SELECT COALESCE(MAX(F.FOLIO), 0) AS FOLIOACTUAL, C.RUTA, C.SERIE FROM ") + tabla +
                                   QStringLiteral(" F INNER JOIN CLAFIEL C ON F.SERIE = C.SERIE WHERE C.SERIE = ? GROUP BY C.SERIE, C.RUTA"),
                               {serie});
        while (f.next())
            vistas.insert({f.text(QStringLiteral("SERIE")), f.text(QStringLiteral("RUTA"))}, f.integer(QStringLiteral("FOLIOACTUAL")));
    }
    for (auto it = vistas.cbegin(); it != vistas.cend(); ++it)
        series->append({it.key().first, it.key().second, it.value()});
    return true;
}

QStringList MigracionEdicion::LlenarBasesDatos()
{
    QString error;
    QStringList bases;
    if (auto c = abre(m_central, &error)) {
        db::Query q = c->query(QStringLiteral("SELECT CONTRIBUYENTE, RFC, DBASE FROM EMPRESAS"));
        while (q.next())
            bases << q.text(QStringLiteral("DBASE")).trimmed();
    }
    if (bases.isEmpty())
        m_estado.agregar(QStringLiteral("No existe Información en Empresas."));
    return bases;
}

void MigracionEdicion::ElegirDestino(const QString& base)
{
    destino = {};
    baseDestino = base.trimmed();
    if (baseDestino.isEmpty())
        return;
    QString error;
    auto c = abre(QString(), &error);
    db::Query q = c && db::Db::isValidDatabaseName(baseDestino) && c->use(baseDestino) ? c->query(kConsultaEmisor) : db::Query();
    if (!q.ok()) {
        m_estado.agregar(NumeroError(c.get()) + QStringLiteral(" - Error al leer la tabla ") + baseDestino + QStringLiteral("..VARSIS."));
        return;
    }
    if (!q.next()) {
        m_estado.agregar(QStringLiteral("No se encontraron los datos del Contribuyente en ") + baseDestino + QLatin1Char('.'));
        return;
    }
    const DatosEmisorMigracion d = leeEmisor(q);
    destino.rfc = d.rfc;
    destino.contribuyente = d.contribuyente;
}

QString MigracionEdicion::Verificar(QString* titulo)
{
    *titulo = QStringLiteral("Mensaje");
    if (baseOrigen.isEmpty())
        return leyendaOrigen;
    // The source itself is never a target: its rows would be deleted before they are read.
    if (baseDestino.isEmpty() || baseDestino.compare(baseOrigen, Qt::CaseInsensitive) == 0)
        return QStringLiteral("Seleccione una Base de Datos.");
    QString error;
    auto c = abre(QString(), &error);
    if (!c || !c->databaseExists(baseDestino))
        return QStringLiteral("No se ha encontrado la Base de Datos ") + baseDestino + QLatin1Char('.');
    if (!c->databaseExists(baseOrigen)) {
        *titulo = QStringLiteral("Mensaje.");
        return QStringLiteral("No se ha encontrado la Base de Datos ") + baseOrigen + QLatin1Char('.');
    }
    if (origen.rfc.isEmpty() || origen.contribuyente.isEmpty() || destino.rfc.isEmpty() || destino.contribuyente.isEmpty())
        return QStringLiteral("No se han encontrado los datos del Contribuyente.");
    if (origen.rfc != destino.rfc || origen.contribuyente != destino.contribuyente)
        return QStringLiteral("Los contribuyentes son diferentes.\r\nSeleccione la BD del Sistema del mismo Contribuyente.");
    if (!c->use(baseDestino)
        || c->scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE CADENAORIG LIKE ?"), {QStringLiteral("||3.3%")})
                   .toLongLong() > 0) {
        *titulo = QStringLiteral("Imposible Migrar");
        return QStringLiteral("No es posible realizar el proceso de Migración.\r\nLa Base de Datos Seleccionada ya contiene "
                              "Información de Facturación 3.3.");
    }
    return {};
}

bool MigracionEdicion::DestinoConDocumentos()
{
    QString error;
    auto c = abre(baseDestino, &error);
    return c && c->scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")).toLongLong() > 0;
}

bool MigracionEdicion::Migrar(const shell::SchemaChain& cadena, const QString& passwordAdministrador, QStringList* fallidas)
{
    fallidas->clear();
    QString error;
    auto d = abre(baseDestino, &error);
    auto o = abre(baseOrigen, &error);
    if (!d || !o)
        return false;
    shell::SchemaContext ctx(*d);
    ctx.baseDatosEmpresa = baseDestino;
    ctx.adminPassword = passwordAdministrador;
    // The base tables, the CFDI 3.3 catalogues and columns, and the
    // foreign-trade catalogues, as the older edition's data needs them.
    cadena.run(ctx, {QStringLiteral("actualizarBaseDatos"), QStringLiteral("tablasBase"), QStringLiteral("catalogos33"),
                     QStringLiteral("columnasCFDI33"), QStringLiteral("tiposColumnasCFDI33"), QStringLiteral("comercioExterior")});
    // Room for the sealed forms of the passwords.
    company::AsegurarColumnasPasswordVARSIS(*d);
    signing::AsegurarColumnaClave(*d);

    QStringList tablas;
    db::Query q = o->engine() == db::Engine::SQLite
                      ? o->query(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%'"))
                      : o->query(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = ? "
                                                "AND table_type = 'BASE TABLE'"),
                                 {baseOrigen.toLower()});
    while (q.next())
        tablas << q.value(0).toString().toUpper();
    q = db::Query();
    tablas.sort();
    for (const QString& t : tablas) {
        m_estado.agregar(QStringLiteral("Importando Tabla ") + t + QStringLiteral("..."));
        if (copiaTabla(*o, *d, t)) {
            m_estado.reemplazar(t + QStringLiteral(" importada correctamente."));
        } else {
            fallidas->append(t);
            m_estado.reemplazar(QStringLiteral("Error al importar Tabla ") + t + QLatin1Char('.'));
        }
    }
    m_estado.agregar(QStringLiteral("Proceso de Migración finalizado."));
    return true;
}

bool MigracionEdicion::copiaTabla(db::Db& o, db::Db& d, const QString& tabla)
{
    if (!nombreValido(tabla))
        return false;
    const QList<db::ColumnInfo> columnas = o.columns(tabla);
    QStringList nombres;
    for (const db::ColumnInfo& c : columnas) {
        const QString n = c.name.toUpper();
        if (!nombreValido(n))
            return false;
        nombres << n;
    }
    if (nombres.isEmpty())
        return false;

    // Structure first, outside the copy's transaction (SQLite rebuilds a
    // table to change a column).
    bool existe = d.tableExists(tabla);
    for (int i = 0; i < columnas.size(); ++i) {
        const db::ColumnInfo& c = columnas[i];
        const QString def = nombres[i] + QLatin1Char(' ') + DefinicionColumna(c);
        const auto destino = d.columnInfo(tabla, nombres[i]);
        if (!existe) {
            if (!d.execDdl(QStringLiteral("CREATE TABLE ") + tabla + QStringLiteral(" (") + def + QLatin1Char(')')))
                return false;
            existe = true;
        } else if (!destino) {
            if (!d.addColumn(tabla, def))
                return false;
        } else if (esTexto(c.declaredType.toUpper()) && destino->length > 0
                   && (c.length < 0 || c.length > destino->length)) {
            if (!d.alterColumn(tabla, def))
                return false;
        }
    }

    std::optional<company::ProteccionCuenta> cuenta;
    std::optional<signing::ProteccionClave> clave;
    QList<Password> passwords;
    for (const QString& n : nombres) {
        passwords << passwordDe(tabla, n);
        if (passwords.last() == Password::Cuenta && !cuenta && !(cuenta = company::ProteccionCuenta::deInstalacion()))
            return false;
        if (passwords.last() == Password::Clave && !clave && !(clave = signing::ProteccionClave::deInstalacion()))
            return false;
    }

    db::Transaction tx(d);
    if (!tx.ok() || !d.exec(QStringLiteral("DELETE FROM ") + tabla))
        return false;
    db::Query filas = o.query(QStringLiteral("SELECT ") + nombres.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tabla);
    if (!filas.ok())
        return false;
    const QString insert = db::insertStatement(tabla, nombres);
    while (filas.next()) {
        QVariantList valores;
        for (int i = 0; i < nombres.size(); ++i) {
            QVariant v = filas.value(i);
            const QString texto = v.toString();
            if (!v.isNull() && !texto.isEmpty()) {
                switch (passwords[i]) {
                case Password::Ninguna:
                    break;
                case Password::Hash:
                    if (!crypto::isPasswordHash(texto))
                        v = shell::GeneraHashPassword(texto);
                    break;
                case Password::Cuenta:
                    if (!company::ProteccionCuenta::esProtegida(texto))
                        v = cuenta->proteger(texto);
                    break;
                case Password::Clave:
                    if (!signing::ProteccionClave::esProtegida(texto)) {
                        // The older edition kept the key password in Base64.
                        const std::optional<QString> abierta = clave->recuperar(texto);
                        if (!abierta)
                            return false;
                        v = clave->proteger(*abierta);
                    }
                    break;
                }
            }
            valores << v;
        }
        if (!d.exec(insert, valores))
            return false;
    }
    filas = db::Query();
    // Identities go on after the copied keys.
    if (d.engine() == db::Engine::PostgreSQL && nombres.contains(QStringLiteral("ID"))
        && !d.query(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, 'id'), COALESCE((SELECT MAX(ID) FROM ") + tabla +
                        QStringLiteral("), 0) + 1, false)"),
                    {tabla.toLower()})
                .ok())
        return false;
    return tx.commit();
}

} // namespace nuv::mantenimiento
