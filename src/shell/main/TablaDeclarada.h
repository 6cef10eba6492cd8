#pragma once
// A table declared once, as data: its name and its columns with their types
// in SQL Server form. The schema steps create the table and its staging twin
// from the same declaration, so the two can never drift apart, and the code
// that copies rows between them names the columns from here too.

#include <QList>
#include <QString>
#include <QStringList>
#include <initializer_list>

namespace nuv::shell {

class SchemaContext;

struct ColumnaDeclarada {
    QString nombre;
    QString tipo; // SQL Server form: varchar(20), int, decimal(18,2), datetime
    bool nula = true;
};

// How the CREATE TABLE text is laid out; the engines read both the same way.
enum class EstiloDdl {
    Llano,     // [Col] varchar(20) NULL, [Col] int NULL
    Corchetes, //   [Col] [varchar](20) NULL,  [Col] [int] NULL
};

struct TablaDeclarada {
    QString nombre;
    QList<ColumnaDeclarada> columnas;
    QString llave{}; // primary-key clause; empty: none
    EstiloDdl estilo = EstiloDdl::Llano;

    // CREATE TABLE in SQL Server form under the table's name, or under
    // another one (the staging twin).
    QString ddl(const QString &comoNombre = {}) const;
    QStringList nombresColumnas() const;
};

// Makes sure one definition exists under each of the names: probes them,
// creates the missing ones (a probe that cannot run counts as missing) and
// shows each message at most once for the whole group. False when a create
// failed.
bool aseguraTablaDeclarada(SchemaContext &ctx, const TablaDeclarada &t, const QStringList &nombres,
                          const QString &textoPrueba, const QString &tituloPrueba, const QString &textoCreate,
                          const QString &tituloCreate);

// Creates each of `tablas` that its own probe finds missing, every one of
// them when the probe cannot run; that case alone shows `textoPrueba` (stop
// icon, `titulo`). A CREATE that fails is passed over without a message.
void creaTablasCalladas(SchemaContext &ctx, std::initializer_list<const TablaDeclarada *> tablas,
                        const QString &textoPrueba, const QString &titulo);

} // namespace nuv::shell
