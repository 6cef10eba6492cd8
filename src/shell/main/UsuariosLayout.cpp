/*
 * Keeps the permission column names of the users table in one list and builds the full column list
 * and the CREATE TABLE text on top of it. A permission added to columnasPermisos() therefore
 * reaches both, and also the loops in Usuarios that load and save the flags. The seven leading
 * columns are written out separately in columnasUsuarios() and ddlUsuarios(), so a change to one
 * of them has to be made in both, in the same order.
 */
#include "shell/main/UsuariosLayout.h"

namespace nuv::shell {

const QStringList& columnasPermisos()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Usuarios::guardar() puts these names into its SQL without brackets, so each must be a
    // plain identifier.
    static const QStringList cols = {
        QStringLiteral("p_agregar_contribuyente"), QStringLiteral("p_modificar_contribuyente"),
        QStringLiteral("p_eliminar_contribuyente"), QStringLiteral("p_visualizar_contribuyente"),
        QStringLiteral("p_agregar_sucursales"),    QStringLiteral("p_modificar_sucursales"),
        QStringLiteral("p_eliminar_sucursales"),   QStringLiteral("p_visualizar_sucursales"),
        QStringLiteral("p_agregar_series"),        QStringLiteral("p_modificar_series"),
        QStringLiteral("p_eliminar_series"),       QStringLiteral("p_visualizar_series"),
        QStringLiteral("p_generar_documentos"),    QStringLiteral("p_visualizar_documentos"),
        QStringLiteral("p_regenerar_documentos"),  QStringLiteral("p_agregar_clientes"),
        QStringLiteral("p_modificar_clientes"),    QStringLiteral("p_eliminar_clientes"),
        QStringLiteral("p_visualizar_clientes"),   QStringLiteral("p_agregar_articulos"),
        QStringLiteral("p_modificar_articulos"),   QStringLiteral("p_eliminar_articulos"),
        QStringLiteral("p_visualizar_articulos"),  QStringLiteral("p_agregar_usuarios"),
        QStringLiteral("p_modificar_usuarios"),    QStringLiteral("p_eliminar_usuarios"),
        QStringLiteral("p_visualizar_usuarios"),   QStringLiteral("p_visualizarpdf_documentos"),
        QStringLiteral("p_duplicadoxml_documentos"), QStringLiteral("p_enviar_documentos"),
        QStringLiteral("p_cancelar_documentos"),   QStringLiteral("p_statussat_documentos"),
        QStringLiteral("p_importar_documentos"),   QStringLiteral("p_importar_catalogos"),
        QStringLiteral("p_respaldo_info"),         QStringLiteral("p_reportes"),
    };
    return cols;
}

QStringList columnasUsuarios()
{
    QStringList c = {QStringLiteral("id"),     QStringLiteral("login"),    QStringLiteral("password"),
                     QStringLiteral("nombre"), QStringLiteral("sucursal"), QStringLiteral("Activado"),
                     QStringLiteral("p_todo")};
    // 7 leading names and 36 flags make 43, in the order in which ddlUsuarios() defines them.
    return c + columnasPermisos();
}

QString ddlUsuarios(const QString& table)
{
    QStringList defs = {QStringLiteral("[id] [int] IDENTITY(1,1) NOT NULL"), QStringLiteral("[login] [varchar](20) NOT NULL"),
                        QStringLiteral("[password] [varchar](200) NOT NULL"), QStringLiteral("[nombre] [varchar](200) NULL"),
                        QStringLiteral("[sucursal] [int] NOT NULL"), QStringLiteral("[Activado] [int] NOT NULL"),
                        QStringLiteral("[p_todo] [int] NOT NULL")};
    // The flags are NOT NULL and have no default, so an INSERT has to name every one of them, as
    // Usuarios::guardar() does.
    for (const QString& p : columnasPermisos())
        defs << QStringLiteral("[%1] [int] NOT NULL").arg(p);
    // The table name is placed between brackets after a fixed dbo schema, so it must be given
    // bare, with neither.
    return QStringLiteral("CREATE TABLE [dbo].[%1](").arg(table) + defs.join(QStringLiteral(", ")) + QStringLiteral(") ON [PRIMARY]");
}

} // namespace nuv::shell
