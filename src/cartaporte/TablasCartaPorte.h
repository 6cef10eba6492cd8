#pragma once
// The Carta Porte tables declared once, as data: the catalogue tables, the
// 1.0 tables and the 3.0 customs-document and trailer tables. A staging twin
// is the same definition created under another name, so its columns cannot
// drift from its table's. The schema steps, the readers and the tests all
// take the layouts from here.

#include "shell/main/TablaDeclarada.h"

namespace nuv::cartaporte {

// Each column nullable, no key, in the bracketed SQL Server script layout.
using Columna = shell::ColumnaDeclarada;
using Tabla = shell::TablaDeclarada;

// Columns given as "Nombre tipo, Nombre tipo" (a decimal's comma has no blank).
Tabla tablaDe(const QString &nombre, const QString &columnas);
// A catalogue: "CLAVE 50, DESCRIPCION 2000", every column varchar of that width.
Tabla catalogoDe(const QString &nombre, const QString &columnasAnchos);
// A document table: Sucursal, Serie and Folio first, the audit columns Que,
// Quien, Cuando and Donde last, the given columns between them.
Tabla tablaDocumentoDe(const QString &nombre, const QString &columnas);

// The name of a table's staging twin.
QString nombreGemelo(const QString &tabla, const QString &prefijo = QStringLiteral("TEMP_"));

// The 23 catalogue tables of the 2.0 set in their current layouts; the first
// 20 are the ones the first catalogue step creates.
const QList<Tabla> &TablasCatalogosCartaPorte();
// The 28 Carta Porte 1.0 tables; each twin is nombreGemelo(table).
const QList<Tabla> &TablasCartaPorte10();
// The seven catalogue tables Carta Porte 3.0 added.
const QList<Tabla> &TablasCatalogosCartaPorte30();
// The customs-document and trailer tables; each twin is nombreGemelo(table, "Temp_").
const QList<Tabla> &TablasDocAduaneraRemolqueCcp();
QString prefijoGemeloCcp();
// The customs regimes of a 3.1 document; the twin is nombreGemelo(table, "Temp_").
const QList<Tabla> &TablasCartaPorte31();

// The schema steps, in the order of the main window's load.
void CrearTablasCatalogosCartaPorte(shell::SchemaContext &ctx);
void CrearTablasCartaPorte(shell::SchemaContext &ctx);
void CrearTablasCatalogosCartaPorte20(shell::SchemaContext &ctx);
void CrearTablasCatalogosCartaPorte30(shell::SchemaContext &ctx);
void CrearTablasDocAduaneraRemolqueCcp(shell::SchemaContext &ctx);
void CrearTablasCartaPorte31(shell::SchemaContext &ctx);

// Titles of the two messages a table-creating step shows.
struct Avisos {
    QString tituloPrueba;  // the existence probe could not run
    QString tituloCreate;  // a CREATE TABLE failed
};

// Makes sure one definition exists under each of the names: probes them,
// creates the missing ones (a probe that cannot run counts as missing) and
// shows each message at most once for the whole group.
void aseguraTabla(shell::SchemaContext &ctx, const Tabla &t, const QStringList &nombres, const Avisos &avisos);

} // namespace nuv::cartaporte
