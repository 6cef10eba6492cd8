#pragma once
// The current layout of USUARIOS: login, password hash, name, branch, active
// flag, the all-rights flag and one flag per guarded operation.

#include <QStringList>

namespace nuv::shell {

// The 36 permission flags in the column order of the layout (after p_todo).
const QStringList& columnasPermisos();

// CREATE TABLE of the layout, SQL Server form.
QString ddlUsuarios(const QString& table = QStringLiteral("USUARIOS"));

// Every column name of the layout, in order (id first).
QStringList columnasUsuarios();

} // namespace nuv::shell
