/*
 * Sets up a company database for the signing tests and fills it with series and certificates.
 * crear has to run first, because it builds the tables and then the series registry that the other
 * methods use. Its failures are reported to gtest where they happen and also returned as false, so
 * that the calling test can stop.
 */
#include "Empresa.h"

#include "shell/core/CentralDb.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace nuv::test {

// Paths of the test certificates, with the password read from a text file. trimmed() drops the
// line end, which would otherwise become part of the password.
CsdSat csdSat()
{
    const QDir d(satDir() + QStringLiteral("/csd"));
    CsdSat c;
    c.cer = d.filePath(QStringLiteral("eku9003173c9_csd.cer"));
    c.key = d.filePath(QStringLiteral("eku9003173c9_csd.key"));
    c.cerFiel = d.filePath(QStringLiteral("eku9003173c9_fiel.cer"));
    c.keyFiel = d.filePath(QStringLiteral("eku9003173c9_fiel.key"));
    QFile f(d.filePath(QStringLiteral("password.txt")));
    if (f.open(QIODevice::ReadOnly))
        c.password = QString::fromUtf8(f.readAll()).trimmed();
    return c;
}

bool Empresa::crear(db::Db &db)
{
    // Keeps a pointer, not a copy: the connection must outlive this object.
    m_db = &db;
    if (!db.createDatabase(QStringLiteral("EMPRESA1")) || !db.use(QStringLiteral("EMPRESA1"))) {
        ADD_FAILURE() << db.lastError().toStdString();
        return false;
    }
    for (const shell::TablaCentral &t : shell::TablasBaseDatosCentral()) {
        // Left out here because a table with just the login and the permission columns is created
        // further down.
        if (t.nombre == QLatin1String("USUARIOS"))
            continue;
        if (!db.execDdl(t.ddl)) {
            ADD_FAILURE() << t.nombre.toStdString() << ": " << db.lastError().toStdString();
            return false;
        }
    }
    const QStringList extra{
        // CFDI 4.0 columns of the series record, and the later columns of
        // the notes and of the electronic data.
        QStringLiteral("CLAFIEL|TIPO_DOCUMENTO VARCHAR(20)"), QStringLiteral("CLAFIEL|SUCURSAL VARCHAR(20)"),
        QStringLiteral("CLAFIEL|CERTIFICADO VARCHAR(20)"),
        QStringLiteral("DATOSELECTRONICA|ACUSECANCELACION varchar(8000) NULL"),
        QStringLiteral("DATOSELECTRONICA|CODIGOCANCELACION varchar(20) NULL")};
    // Each entry is a table, a bar and a column definition. The loops add four columns to each of
    // three tables, 12 entries on top of the 5 above.
    QStringList todos = extra;
    for (const char *t : {"NOTASCRED", "NOTASDESC", "NOTASCARGO"})
        for (const char *c : {"METODOPAGO varchar(100) NULL", "LUGAREXPEDICION varchar(200) NULL",
                              "REGIMEN varchar(200) NULL", "NUMCTAPAG varchar(50) NULL"})
            todos << QString::fromLatin1(t) + QLatin1Char('|') + QString::fromLatin1(c);
    for (const QString &e : todos) {
        // "NOTASCRED|NUMCTAPAG varchar(50) NULL" splits at the first bar into the table and
        // everything after it.
        if (!db.addColumn(e.section(QLatin1Char('|'), 0, 0), e.section(QLatin1Char('|'), 1))) {
            ADD_FAILURE() << e.toStdString() << ": " << db.lastError().toStdString();
            return false;
        }
    }
    for (const char *ddl :
         {"CREATE TABLE USUARIOS (LOGIN varchar(20) NOT NULL, p_visualizar_series int NULL, "
          "p_agregar_series int NULL, p_modificar_series int NULL, p_eliminar_series int NULL, p_todo int NULL)",
          "CREATE TABLE RETENCIONES (SERIE varchar(10) NOT NULL, FOLIO int NOT NULL, FECHA datetime NULL)",
          "CREATE TABLE PPENDIENTES (UUID varchar(50) NULL, FECHA datetime NULL)"}) {
        // The third word of the statement, as in CREATE TABLE RETENCIONES, is the table's name;
        // tables that already exist are skipped.
        const QString tabla = QString::fromLatin1(ddl).section(QLatin1Char(' '), 2, 2);
        if (db.tableExists(tabla))
            continue;
        if (!db.execDdl(QString::fromLatin1(ddl))) {
            ADD_FAILURE() << db.lastError().toStdString();
            return false;
        }
    }
    db.exec(QStringLiteral("INSERT INTO VARSIS (CONTRIBUYENTE, RFC, PAIS) VALUES (?, ?, ?)"),
            {QStringLiteral("ESCUELA KEMPER URGATE SA DE CV"), QStringLiteral("EKU9003173C9"), QStringLiteral("MEXICO")});
    db.exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL, DIRECCION) VALUES ('1', 'Av. Uno 10')"));
    // Has no address, unlike branch 1, which serie() assigns to the series.
    db.exec(QStringLiteral("INSERT INTO SUCURSALES (SUCURSAL) VALUES ('2')"));

    auto proteccion = signing::ProteccionClave::deArchivo(m_llave.filePath(QStringLiteral("NUVCFDIR.key")));
    if (!proteccion) {
        ADD_FAILURE() << "no key file";
        return false;
    }
    // Made after the tables, and needed by serie() and copiaCsd().
    m_registro = std::make_shared<signing::RegistroSeries>(db, m_programa.path(), *proteccion);
    if (!signing::AsegurarColumnaClave(db)) {
        ADD_FAILURE() << db.lastError().toStdString();
        return false;
    }
    return true;
}

// Output path and server path are the same folder. A failed insert ends this void method and marks
// the test as failed, but the caller goes on.
void Empresa::serie(const QString &serie, const QString &tipo, const QString &archivo, const QString &archivoCer,
                    const QString &password, const QString &certificado)
{
    signing::SerieCsd s;
    s.serie = serie;
    s.sucursal = QStringLiteral("1");
    s.tipoDocumento = tipo;
    s.archivo = archivo;
    s.archivoCer = archivoCer;
    s.ruta = salida();
    s.servidor = salida();
    s.certificado = certificado;
    ASSERT_TRUE(m_registro->insertar(s, password)) << m_db->lastError().toStdString();
}

// Copies the seal pair, not the FIEL one.
void Empresa::copiaCsd()
{
    const CsdSat c = csdSat();
    for (const QString &f : {c.cer, c.key})
        ASSERT_TRUE(m_registro->copiarArchivo(f));
}

// A null password means the real one from the file. An empty but non-null string is stored as
// given, so a test can register a series with a wrong or blank password. The series refers to the
// copied files by bare name.
void Empresa::serieSat(const QString &serie, const QString &tipo, const QString &password)
{
    const CsdSat c = csdSat();
    copiaCsd();
    this->serie(serie, tipo, QStringLiteral("eku9003173c9_csd.key"), QStringLiteral("eku9003173c9_csd.cer"),
                password.isNull() ? c.password : password, c.numero);
}

} // namespace nuv::test
