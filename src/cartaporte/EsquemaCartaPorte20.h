#pragma once
// The Carta Porte document tables that versions 2.0, 3.0 and 3.1 share
// (CP2_*), their staging twins (TEMP_CP2_*) and the transfer document tables
// (TRASLADOS, DETTRASLADOS), declared once as data. The schema steps create
// and widen them from these lists, so a twin can never drift from its table,
// and the code that copies staged rows can name the columns from here too.

#include "shell/main/TablaDeclarada.h"

namespace nuv::shell {
class SchemaChain;
} // namespace nuv::shell

namespace nuv::cartaporte {

using ColumnaTabla = shell::ColumnaDeclarada;
using TablaDocumento = shell::TablaDeclarada;

// One column the 3.0 steps append to a CP2_ table and to its twin.
struct ColumnaAgregada {
    QString tabla; // the committed table
    ColumnaTabla columna;
};

// The 23 CP2_ tables in creation order, each with its creation columns.
const QList<TablaDocumento>& TablasCartaPorte20();
// TRASLADOS and DETTRASLADOS, in creation order.
const QList<TablaDocumento>& TablasTraslados();
// The 35 columns of version 3.0, in the order they are appended.
const QList<ColumnaAgregada>& ColumnasCartaPorte30();

// The staging twin of a CP2_ table.
QString NombreTemporal(const QString& tabla);
// The columns of a CP2_ table (or of its twin) once every step has run:
// the creation columns, then its 3.0 columns. Empty for an unknown table.
QStringList ColumnasCartaPorte(const QString& tabla);

// The schema steps, in their order in the main window's load.
void CrearTablasCartaPorte20(shell::SchemaContext& ctx);
void CrearTablasTemporalesCartaPorte20(shell::SchemaContext& ctx);
void ActualizarTablasCartaPorte30(shell::SchemaContext& ctx);
void ActualizarTablasTemporalesCartaPorte30(shell::SchemaContext& ctx);

} // namespace nuv::cartaporte
