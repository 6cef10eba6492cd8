#include "mantenimiento/MigracionDatos.h"

#include "company/EmpresaDatos.h"
#include "platform/settings/Settings.h"
#include "platform/text/Trim.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QRegularExpression>

namespace nuv::mantenimiento {

namespace {

QString prefijo(SistemaAnterior s)
{
    return s == SistemaAnterior::CFD ? QStringLiteral("Nuvfac") : QStringLiteral("Nuvcbb");
}

} // namespace

namespace ajuste {
QString motor(SistemaAnterior s) { return prefijo(s) + QStringLiteral("Engine"); }
QString carpeta(SistemaAnterior s) { return prefijo(s) + QStringLiteral("DataFolder"); }
QString servidor(SistemaAnterior s) { return prefijo(s) + QStringLiteral("Server"); }
QString puerto(SistemaAnterior s) { return prefijo(s) + QStringLiteral("Port"); }
QString usuario(SistemaAnterior s) { return prefijo(s) + QStringLiteral("UserName"); }
QString base(SistemaAnterior s) { return prefijo(s) + QStringLiteral("Database"); }
QString password(SistemaAnterior s)
{
    return s == SistemaAnterior::CFD ? settings::name::PasswordSaNuvfac : settings::name::PasswordSaNuvcbb;
}
} // namespace ajuste

ConexionAnterior ConexionSistemaAnterior(const settings::Store& store, SistemaAnterior s)
{
    ConexionAnterior c;
    const QString motor = store.value(ajuste::motor(s)).trimmed().toLower();
    if (motor == QLatin1String("sqlserver")) {
        c.sqlServer = true;
        c.servidor = store.value(ajuste::servidor(s));
        return c;
    }
    if (motor == QLatin1String("postgresql")) {
        c.conexion.engine = db::Engine::PostgreSQL;
        const QString host = store.value(ajuste::servidor(s)).trimmed();
        if (!host.isEmpty())
            c.conexion.host = host;
        bool ok = false;
        const int puerto = store.value(ajuste::puerto(s)).toInt(&ok);
        if (ok && puerto > 0)
            c.conexion.port = puerto;
        c.conexion.user = store.value(ajuste::usuario(s));
        c.conexion.password = store.value(ajuste::password(s));
        const QString base = store.value(ajuste::base(s)).trimmed();
        if (!base.isEmpty())
            c.conexion.physicalDatabase = base;
        c.servidor = QStringLiteral("%1:%2/%3").arg(c.conexion.host).arg(c.conexion.port).arg(c.conexion.physicalDatabase);
        return c;
    }
    c.conexion.engine = db::Engine::SQLite;
    QString carpeta = store.value(ajuste::carpeta(s)).trimmed();
    if (carpeta.isEmpty())
        carpeta = QDir(settings::defaultDataFolder()).filePath(QStringLiteral("../") + prefijo(s).toUpper());
    c.conexion.dataFolder = QDir::cleanPath(carpeta);
    c.servidor = c.conexion.dataFolder;
    return c;
}

bool NombreBaseOrigenValido(const QString& nombre)
{
    static const QRegularExpression re(QStringLiteral("^[A-Z0-9_]+$"));
    return re.match(nombre).hasMatch() && db::Db::isValidDatabaseName(nombre);
}

QStringList BasesDeOrigen(db::Db& origen, QString* error)
{
    QStringList nombres;
    if (origen.engine() == db::Engine::SQLite) {
        const QDir carpeta(origen.settings().dataFolder);
        if (!carpeta.exists()) {
            *error = QStringLiteral("No existe la carpeta %1").arg(carpeta.path());
            return {};
        }
        for (const QString& f : carpeta.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name))
            nombres << f.left(f.size() - 3);
    } else {
        db::Query q = origen.query(QStringLiteral(
            "SELECT schema_name FROM information_schema.schemata WHERE schema_name NOT LIKE 'pg\\_%' "
            "AND schema_name NOT IN ('information_schema', 'public') ORDER BY schema_name"));
        if (!q.ok()) {
            *error = q.error();
            return {};
        }
        while (q.next())
            nombres << q.text(QStringLiteral("schema_name"));
    }
    QStringList validos;
    for (const QString& n : nombres) {
        if (NombreBaseOrigenValido(n.toUpper()))
            validos << n.toUpper();
    }
    return validos;
}

int TablaOrigen::columna(const QString& nombre) const
{
    for (int i = 0; i < columnas.size(); ++i) {
        if (columnas[i].compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant TablaOrigen::valor(int fila, const QString& nombre) const
{
    const int c = columna(nombre);
    return c < 0 || fila < 0 || fila >= filas.size() ? QVariant() : filas[fila].value(c);
}

namespace {

const QStringList& columnasSerie()
{
    static const QStringList c{QStringLiteral("SERIEFACTURA"), QStringLiteral("SERIENOTACREDITO"),
                               QStringLiteral("SERIENOTACARGO"), QStringLiteral("SERIENOTADESCUENTO"),
                               QStringLiteral("SERIETRASLADO")};
    return c;
}

const QStringList& banderasEmisor()
{
    static const QStringList c{QStringLiteral("SERVICIO"), QStringLiteral("PAGARE"), QStringLiteral("GARANTIA"),
                               QStringLiteral("PROMOCIONES"), QStringLiteral("CUPONES"),
                               QStringLiteral("REQUIEREAUTENTICACION")};
    return c;
}

QStringList partir(const char* lista)
{
    return QString::fromLatin1(lista).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

struct DescripcionParte {
    QString tabla;
    QStringList columnas;
};

// The four parts in the order of Parte.
const DescripcionParte& descripcion(Parte p)
{
    static const DescripcionParte partes[] = {
        {QStringLiteral("VARSIS"),
         partir("EMPRESA CONTRIBUYENTE DIRECCION COLONIA CIUDAD DELEGACION ESTADO PAIS CP LADA TELEFONO TELEFONO2 FAX RFC "
                "LOGOTIPO DOMINIO REMITENTE USUARIOCORREO PASSWORDCORREO SERVICIO PAGARE GARANTIA PROMOCIONES CUPONES "
                "TSERVICIO TGARANTIA TPROMOCIONES TCUPONES LIMITEDIA LIMITEDIAFOLIO MENSAJEFOLIO LIMITEDIAARCHIVO "
                "MENSAJECERTIFICADO REQUIEREAUTENTICACION PINTERES PPLAZO DESGLOCE QUE QUIEN CUANDO DONDE PUERTOCORREO")},
        {QStringLiteral("SUCURSALES"),
         partir("SUCURSAL DESCRIPCION DIRECCION COLONIA CIUDAD DELEGACION ESTADO PAIS CP LADA TELEFONO TELEFONO2 FAX "
                "SERIEFACTURA SERIENOTACREDITO SERIENOTACARGO SERIENOTADESCUENTO SERIETRASLADO IVA RETIVA RETISR QUE QUIEN "
                "CUANDO DONDE REGIMEN")},
        {QStringLiteral("CLIENTES"),
         partir("CONTRIBUYENTE RFC DIRECCION COLONIA CIUDAD DELEGACION CP ESTADO PAIS PLAZO CORREO METODOPAGO NUMCTAPAG")},
        {QStringLiteral("ARTICULOS"), partir("ARTICULO DESCRIPCION UNIDAD PRECIO")},
    };
    return partes[static_cast<int>(p)];
}

const QStringList& columnasParte(Parte p)
{
    return descripcion(p).columnas;
}

// The SELECT of a part; the issuer's switches read 0 as 0 and anything
// else, NULL included, as 1.
QString consultaParte(Parte p)
{
    QStringList campos;
    for (const QString& c : columnasParte(p)) {
        if (p == Parte::Contribuyente && banderasEmisor().contains(c))
            campos << QStringLiteral("CASE %1 WHEN 0 THEN 0 ELSE 1 END AS %1").arg(c);
        else
            campos << c;
    }
    return QStringLiteral("SELECT ") + campos.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + descripcion(p).tabla;
}

} // namespace

QString TablaOrigen::celda(int fila, int col) const
{
    if (fila < 0 || fila >= filas.size() || col < 0 || col >= columnas.size())
        return {};
    const QVariant v = filas[fila].value(col);
    if (v.isNull())
        return columnasSerie().contains(columnas[col], Qt::CaseInsensitive) ? QStringLiteral("NULL") : QString();
    return v.toString();
}

TablaOrigen& DatosOrigen::tabla(Parte p)
{
    TablaOrigen* const tablas[] = {&contribuyente, &sucursales, &clientes, &articulos};
    return *tablas[static_cast<int>(p)];
}

QStringList EncabezadosParte(Parte p)
{
    QStringList h = columnasParte(p);
    if (p == Parte::Contribuyente) {
        static const QHash<QString, QString> propios{
            {QStringLiteral("DELEGACION"), QStringLiteral("Delegacion")}, {QStringLiteral("ESTADO"), QStringLiteral("Estado")},
            {QStringLiteral("LOGOTIPO"), QStringLiteral("logotipo")},     {QStringLiteral("SERVICIO"), QStringLiteral("servicio")},
            {QStringLiteral("PAGARE"), QStringLiteral("pagare")},         {QStringLiteral("GARANTIA"), QStringLiteral("garantia")}};
        for (QString& c : h)
            c = propios.value(c, c);
    }
    return h;
}

bool CargaOrigen(db::Db& origen, const QString& base, DatosOrigen* datos, const std::function<void(const QString&)>& mensaje,
                 QString* error)
{
    *datos = DatosOrigen();
    if (!NombreBaseOrigenValido(base) || !origen.use(base)) {
        *error = NombreBaseOrigenValido(base) ? origen.lastError()
                                              : QStringLiteral("Nombre de base de datos no válido: %1").arg(base);
        return false;
    }
    struct Aviso {
        Parte parte;
        const char* vacio;
        const char* carga;
    };
    static const Aviso avisos[] = {
        {Parte::Contribuyente, "No hay Registros de Contribuyente ...", "Cargando Datos Contribuyente de la BD..."},
        {Parte::Sucursales, "No hay Registros de Sucursales ...", "Cargando Datos Sucursales de la BD..."},
        {Parte::Clientes, "No hay Registros de Clientes ...", "Cargando Clientes de la BD Seleccionada..."},
        {Parte::Articulos, "No hay Registros de Articulos ...", "Cargando Articulos de la BD Seleccionada..."},
    };
    for (const Aviso& a : avisos) {
        TablaOrigen& t = datos->tabla(a.parte);
        db::Query q = origen.query(consultaParte(a.parte));
        if (!q.ok()) {
            *error = q.error();
            return false;
        }
        t.abierta = true;
        t.columnas = columnasParte(a.parte);
        while (q.next()) {
            QVariantList fila;
            fila.reserve(t.columnas.size());
            for (int i = 0; i < t.columnas.size(); ++i)
                fila << q.value(i);
            t.filas << fila;
        }
        mensaje(QString::fromUtf8(t.filas.isEmpty() ? a.vacio : a.carga));
    }
    return true;
}

QString LineaError(const QString& clase, const QString& funcion, const QString& numero, const QString& descripcion)
{
    return clase + QLatin1Char('-') + funcion + QStringLiteral("-Error: ") + numero + QStringLiteral("\r\nDescripción") +
           descripcion;
}

QString NumeroError(const db::Db* conexion)
{
    const std::optional<int> n = conexion ? conexion->lastErrorNumber() : std::nullopt;
    return n ? QString::number(*n) : QStringLiteral("-1");
}

// ---------------------------------------------------------------------------
// The copy

namespace {

const QString kNumeroError = QStringLiteral("-1");

// Thrown inside a part to abandon it; the part's transaction rolls back.
// The number is the engine's own when the failure came from it.
struct FallaParte {
    QString texto;
    QString numero = kNumeroError;
};

class Escritor {
public:
    Escritor(db::Db& d) : m_db(d) {}

    // Declared character widths of a company table, by upper-case column.
    void anchos(const QString& tabla)
    {
        if (m_anchos.contains(tabla))
            return;
        QHash<QString, int>& a = m_anchos[tabla];
        for (const db::ColumnInfo& c : m_db.columns(tabla)) {
            if (c.length > 0)
                a.insert(c.name.toUpper(), c.length);
        }
    }

    // A text value as stored: NULL becomes the empty text; one longer than
    // its column is refused on every engine alike.
    QVariant texto(const QString& tabla, const QString& columna, const QVariant& v)
    {
        anchos(tabla);
        // A null QString would bind as NULL.
        const QString t = v.isNull() ? QStringLiteral("") : v.toString();
        const int ancho = m_anchos[tabla].value(columna, -1);
        if (ancho > 0 && t.size() > ancho)
            throw FallaParte{QStringLiteral("El valor '%1' no cabe en %2.%3 (%4 caracteres)")
                                 .arg(t, tabla, columna).arg(ancho)};
        return t;
    }

    void exec(const QString& sql, const QVariantList& params)
    {
        if (!m_db.exec(sql, params))
            throw FallaParte{m_db.lastError(), NumeroError(&m_db)};
    }

    qint64 cuenta(const QString& sql, const QVariantList& params)
    {
        const QVariant v = m_db.scalar(sql, params);
        if (!v.isValid())
            throw FallaParte{m_db.lastError(), NumeroError(&m_db)};
        return v.toLongLong();
    }

    db::Query consulta(const QString& sql, const QVariantList& params = {})
    {
        db::Query q = m_db.query(sql, params);
        if (!q.ok())
            throw FallaParte{q.error(), NumeroError(&m_db)};
        return q;
    }

private:
    db::Db& m_db;
    QHash<QString, QHash<QString, int>> m_anchos;
};

QString igualaciones(const QStringList& columnas)
{
    QStringList s;
    for (const QString& c : columnas)
        s << c + QStringLiteral(" = ?");
    return s.join(QStringLiteral(", "));
}

// ---- issuer

const QStringList& columnasEmisorDestino()
{
    static const QStringList c = partir(
        "DIRECCION COLONIA CIUDAD DELEGACION ESTADO PAIS CP LADA TELEFONO TELEFONO2 FAX LOGOTIPO DOMINIO REMITENTE "
        "USUARIOCORREO PASSWORDCORREO SERVICIO PAGARE GARANTIA PROMOCIONES CUPONES TSERVICIO TGARANTIA TPROMOCIONES "
        "TCUPONES LIMITEDIA LIMITEDIAFOLIO MENSAJEFOLIO LIMITEDIAARCHIVO MENSAJECERTIFICADO REQUIEREAUTENTICACION "
        "PINTERES PPLAZO DESGLOCE QUE QUIEN CUANDO DONDE PUERTOCORREO");
    return c;
}

// Columns written as what they hold: numbers, switches and the date.
bool esNoTexto(const QString& c)
{
    static const QStringList n = partir("SERVICIO PAGARE GARANTIA PROMOCIONES CUPONES REQUIEREAUTENTICACION LIMITEDIA "
                                        "LIMITEDIAFOLIO LIMITEDIAARCHIVO PINTERES DESGLOCE CUANDO IVA RETIVA RETISR PRECIO");
    return n.contains(c);
}

// A number, switch or date as written: a NULL goes in as the empty text,
// which the server takes as 0, and for the date as its base date,
// 1 January 1900 at midnight. A branch's tax rates and an article's price
// have no value to take and stay NULL.
QVariant noTexto(const QString& c, const QVariant& v)
{
    static const QStringList sinValor = partir("IVA RETIVA RETISR PRECIO");
    if (!v.isNull() || sinValor.contains(c))
        return v;
    if (c == QLatin1String("CUANDO"))
        return QDateTime(QDate(1900, 1, 1), QTime(0, 0));
    return 0;
}

bool copiaEmisor(db::Db& d, const TablaOrigen& t, const InteraccionCopia& io)
{
    Escritor w(d);
    {
        db::Query q = w.consulta(QStringLiteral("SELECT DIRECCION FROM VARSIS"));
        if (q.next() && !text::vbTrim(q.text(QStringLiteral("DIRECCION"))).isEmpty()
            && !io.pregunta(QStringLiteral("Ya Tiene El Contribuyente Direccion, Colonia Etc, ¿Desea Actualizarlos? "
                                           "Presione Si para Actualizar y Presione No para cancelar..")))
            return false;
    }
    const QString sql = QStringLiteral("UPDATE VARSIS SET ") + igualaciones(columnasEmisorDestino());
    bool escrito = false;
    for (int f = 0; f < t.filas.size(); ++f) {
        io.mensaje(QStringLiteral("Copiando Datos de Contribuyente..."));
        QVariantList p;
        for (const QString& c : columnasEmisorDestino()) {
            const QVariant v = t.valor(f, c);
            if (c == QLatin1String("PASSWORDCORREO")) {
                const QString clara = v.isNull() ? QString() : v.toString();
                if (clara.isEmpty()) {
                    p << QStringLiteral("");
                    continue;
                }
                const std::optional<QString> sellada = io.protegerPassword ? io.protegerPassword(clara) : std::nullopt;
                if (!sellada)
                    throw FallaParte{QStringLiteral("No se puede proteger la contraseña del correo en este equipo.")};
                p << w.texto(QStringLiteral("VARSIS"), c, *sellada);
            } else {
                p << (esNoTexto(c) ? noTexto(c, v) : w.texto(QStringLiteral("VARSIS"), c, v));
            }
        }
        w.exec(sql, p);
        escrito = true;
    }
    return escrito;
}

// ---- branches

const QStringList& columnasSucursal()
{
    return columnasParte(Parte::Sucursales);
}

QVariantList valoresSucursal(Escritor& w, const TablaOrigen& t, int f)
{
    QVariantList p;
    for (const QString& c : columnasSucursal()) {
        const QVariant v = t.valor(f, c);
        if (esNoTexto(c))
            p << noTexto(c, v);
        else if (columnasSerie().contains(c) && v.isNull())
            p << QStringLiteral("NULL"); // as the older branch lists a missing series
        else
            p << w.texto(QStringLiteral("SUCURSALES"), c, v);
    }
    return p;
}

bool esEdicionSucursalUnica(const QString& producto)
{
    static const QStringList e{QStringLiteral("NUVCFDIR"), QStringLiteral("NUVCFDIRH"), QStringLiteral("NUVCFDIA"),
                               QStringLiteral("NUVCFDIH"), QStringLiteral("NuvCFDIF")};
    return e.contains(producto);
}

bool copiaSucursales(db::Db& d, const TablaOrigen& t, const OpcionesCopia& o, const InteraccionCopia& io)
{
    const bool origenMulti = o.baseOrigen == QLatin1String("VEZARODO") || o.baseOrigen == QLatin1String("VERAZADEZ");
    const bool multi = o.producto == QLatin1String("NUVCFDIM");
    const bool unica = esEdicionSucursalUnica(o.producto);
    if (unica && origenMulti) {
        io.mensaje(QStringLiteral("No puede agregar Sucursales a un sistema que No es Muy MultiSucursales..."));
        return false;
    }
    if (!(multi && origenMulti) && !unica)
        return false;

    Escritor w(d);
    const QString insert = db::insertStatement(QStringLiteral("SUCURSALES"), columnasSucursal());
    const QString update =
        QStringLiteral("UPDATE SUCURSALES SET ") + igualaciones(columnasSucursal()) + QStringLiteral(" WHERE DIRECCION = ?");
    auto actualiza = [&](int f) {
        QVariantList p = valoresSucursal(w, t, f);
        p << w.texto(QStringLiteral("SUCURSALES"), QStringLiteral("DIRECCION"), t.valor(f, QStringLiteral("DIRECCION")));
        w.exec(update, p);
    };
    const bool tieneSucursales = w.cuenta(QStringLiteral("SELECT COUNT(*) FROM SUCURSALES"), {}) > 0;
    bool escrito = false;
    if (!tieneSucursales) {
        io.mensaje(QStringLiteral("Copiando Datos de Sucursales..."));
        for (int f = 0; f < t.filas.size(); ++f) {
            w.exec(insert, valoresSucursal(w, t, f));
            escrito = true;
        }
        return escrito;
    }
    if (unica) {
        if (!io.pregunta(QStringLiteral("Ya Existe una Sucursal en su Sistema CFDi ¿Desea Actualizarlo? Presione Si para "
                                        "Actualizar y Presione No para cancelar..")))
            return false;
        for (int f = 0; f < t.filas.size(); ++f) {
            actualiza(f);
            io.mensaje(QStringLiteral("Se actualizo Sucursal..."));
            escrito = true;
        }
        return escrito;
    }
    io.mensaje(QStringLiteral("Copiando Datos de Sucursales..."));
    for (int f = 0; f < t.filas.size(); ++f) {
        const QVariant dir = w.texto(QStringLiteral("SUCURSALES"), QStringLiteral("DIRECCION"), t.valor(f, QStringLiteral("DIRECCION")));
        const QVariant suc = w.texto(QStringLiteral("SUCURSALES"), QStringLiteral("SUCURSAL"), t.valor(f, QStringLiteral("SUCURSAL")));
        if (w.cuenta(QStringLiteral("SELECT COUNT(*) FROM SUCURSALES WHERE DIRECCION = ? AND SUCURSAL = ?"), {dir, suc}) == 1) {
            if (io.pregunta(QStringLiteral("Ya Existe una Sucursal con la dirección ") + dir.toString() +
                            QStringLiteral(", ¿Desea Actualizarlo? Presione Si para Actualizar y Presione No para cancelar.."))) {
                actualiza(f);
                escrito = true;
            }
        } else {
            w.exec(insert, valoresSucursal(w, t, f));
            escrito = true;
        }
    }
    return escrito;
}

// ---- customers and articles

struct Catalogo {
    QString tabla;
    QString clave;
    QString primeraLinea;
    QString lineaCoincide; // followed by the key and " Ya existe, se actualiza..."
};

bool copiaCatalogo(db::Db& d, const TablaOrigen& t, const QStringList& columnas, const Catalogo& c, const InteraccionCopia& io)
{
    if (t.filas.isEmpty())
        return false;
    Escritor w(d);
    const bool vacia = w.cuenta(QStringLiteral("SELECT COUNT(*) FROM ") + c.tabla, {}) < 1;
    io.mensaje(c.primeraLinea);
    const QString insert = db::insertStatement(c.tabla, columnas);
    const QString update = QStringLiteral("UPDATE ") + c.tabla + QStringLiteral(" SET ") + igualaciones(columnas) +
                           QStringLiteral(" WHERE ") + c.clave + QStringLiteral(" = ?");
    const QString cuenta = QStringLiteral("SELECT COUNT(*) FROM ") + c.tabla + QStringLiteral(" WHERE ") + c.clave + QStringLiteral(" = ?");
    for (int f = 0; f < t.filas.size(); ++f) {
        QVariantList p;
        for (const QString& col : columnas)
            p << (esNoTexto(col) ? noTexto(col, t.valor(f, col)) : w.texto(c.tabla, col, t.valor(f, col)));
        const QVariant clave = p[columnas.indexOf(c.clave)];
        if (!vacia && w.cuenta(cuenta, {clave}) >= 1) {
            io.mensaje(c.lineaCoincide + clave.toString() + QStringLiteral(" Ya existe, se actualiza..."));
            p << clave;
            w.exec(update, p);
        } else {
            w.exec(insert, p);
        }
    }
    return true;
}

} // namespace

bool CopiarACFDi(db::Db& destino, const DatosOrigen& datos, const OpcionesCopia& o, const InteraccionCopia& io)
{
    bool copiados = false;
    // A failing part rolls back its own rows and ends the copy: the parts
    // after it are not done.
    bool fallo = false;
    auto parte = [&](bool marcada, const TablaOrigen& t, const std::function<bool()>& copia) {
        if (fallo || !marcada || (t.abierta && t.filas.isEmpty()))
            return;
        db::Transaction tx(destino);
        try {
            if (!t.abierta)
                throw FallaParte{QStringLiteral("La tabla no se cargó de la base de datos anterior")};
            if (!tx.ok())
                throw FallaParte{destino.lastError(), NumeroError(&destino)};
            if (copia()) {
                if (!tx.commit())
                    throw FallaParte{destino.lastError(), NumeroError(&destino)};
                copiados = true;
            }
        } catch (const FallaParte& f) {
            tx.rollback();
            fallo = true;
            io.mensaje(LineaError(QStringLiteral("ModMigrarDatos"), QStringLiteral("CopiarACFDi"), f.numero, f.texto));
        }
    };
    // The sealed mail password needs the widened column (outside a transaction).
    const bool anchoPassword =
        !o.contribuyente || datos.contribuyente.filas.isEmpty() || company::AsegurarColumnasPasswordVARSIS(destino);
    parte(o.contribuyente, datos.contribuyente, [&] {
        if (!anchoPassword)
            throw FallaParte{destino.lastError(), NumeroError(&destino)};
        return copiaEmisor(destino, datos.contribuyente, io);
    });
    parte(o.sucursales, datos.sucursales, [&] { return copiaSucursales(destino, datos.sucursales, o, io); });
    parte(o.clientes, datos.clientes, [&] {
        return copiaCatalogo(destino, datos.clientes, columnasParte(Parte::Clientes),
                             {QStringLiteral("CLIENTES"), QStringLiteral("CONTRIBUYENTE"),
                              QStringLiteral("Copiando Datos de Clientes..."), QStringLiteral("Este Cliente ")},
                             io);
    });
    parte(o.articulos, datos.articulos, [&] {
        return copiaCatalogo(destino, datos.articulos, columnasParte(Parte::Articulos),
                             {QStringLiteral("ARTICULOS"), QStringLiteral("DESCRIPCION"),
                              QStringLiteral("Copiando Datos de Articulos..."), QStringLiteral("Este Articulo ")},
                             io);
    });
    return copiados;
}

} // namespace nuv::mantenimiento
