// The program-wide permission flags of the signed-in user.

#include "shell/core/Sistema.h"
#include "shell/main/Permisos.h"

namespace nuv::shell {

namespace {

// The flags in the order of the program-wide set.
const QStringList& ordenPermisos()
{
    // A flag's position here is also its index in sistema().PermisosUsuario, and its text is the
    // USUARIOS column that cargar() reads. That array needs a place for each of the 37 names,
    // p_todo being index 36.
    static const QStringList o = {
        QStringLiteral("p_visualizar_contribuyente"), QStringLiteral("p_agregar_contribuyente"),
        QStringLiteral("p_modificar_contribuyente"),  QStringLiteral("p_eliminar_contribuyente"),
        QStringLiteral("p_visualizar_sucursales"),    QStringLiteral("p_agregar_sucursales"),
        QStringLiteral("p_modificar_sucursales"),     QStringLiteral("p_eliminar_sucursales"),
        QStringLiteral("p_visualizar_series"),        QStringLiteral("p_agregar_series"),
        QStringLiteral("p_modificar_series"),         QStringLiteral("p_eliminar_series"),
        QStringLiteral("p_generar_documentos"),       QStringLiteral("p_VISUALIZAR_documentos"),
        QStringLiteral("p_regenerar_documentos"),     QStringLiteral("p_visualizar_clientes"),
        QStringLiteral("p_agregar_clientes"),         QStringLiteral("p_modificar_clientes"),
        QStringLiteral("p_eliminar_clientes"),        QStringLiteral("p_visualizar_articulos"),
        QStringLiteral("p_agregar_articulos"),        QStringLiteral("p_modificar_articulos"),
        QStringLiteral("p_eliminar_articulos"),       QStringLiteral("p_visualizar_usuarios"),
        QStringLiteral("p_agregar_usuarios"),         QStringLiteral("p_modificar_usuarios"),
        QStringLiteral("p_eliminar_usuarios"),        QStringLiteral("p_visualizarpdf_documentos"),
        QStringLiteral("p_duplicadoxml_documentos"),  QStringLiteral("p_enviar_documentos"),
        QStringLiteral("p_cancelar_documentos"),      QStringLiteral("p_statussat_documentos"),
        QStringLiteral("p_importar_catalogos"),       QStringLiteral("p_importar_documentos"),
        QStringLiteral("p_respaldo_info"),            QStringLiteral("p_reportes"),
        QStringLiteral("p_todo"),
    };
    return o;
}

// Case is ignored because the list mixes spellings: "p_visualizar_documentos" finds
// "p_VISUALIZAR_documentos" at index 13. A name that is not listed, the empty one included, gives
// -1.
int indice(const QString& flag)
{
    const QStringList& o = ordenPermisos();
    for (int i = 0; i < o.size(); ++i) {
        if (o[i].compare(flag, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

class PermisosDeSistema final : public FuentePermisos {
public:
    // Every flag from the signed-in user's row, NULL as 0. A row that cannot
    // be read (query failed, user deleted) leaves every flag at 0, so every
    // guarded operation is refused.
    void cargar() override
    {
        Sistema& s = sistema();
        // Clearing comes before the early returns, so no flag of an earlier user or an earlier
        // load outlives a failed one.
        s.PermisosUsuario.fill(0);
        if (!s.db())
            return;
        db::Query q = s.db()->query(QStringLiteral("SELECT * FROM USUARIOS WHERE login = ?"), {s.UsuarioActual});
        if (!q.next())
            return;
        const QStringList& o = ordenPermisos();
        // The value is cut to 16 bits before it is stored: 1 stays 1, while 65536 becomes 0.
        for (int i = 0; i < o.size(); ++i)
            s.PermisosUsuario[size_t(i)] = int(qint16(q.integer(o[i])));
    }
    int valor(const QString& flag) const override
    {
        const int i = indice(flag);
        // An unknown flag reads as 0, which PermisoConcedido takes as not granted, so a misspelled
        // name refuses the operation unless p_todo is 1.
        return i < 0 ? 0 : sistema().PermisosUsuario[size_t(i)];
    }
    QString usuario() const override { return sistema().UsuarioActual; }
};

} // namespace

FuentePermisos& permisosSistema()
{
    // Built on the first call and shared from then on. The object holds no data of its own: the
    // flags and the user's name live in sistema().
    static PermisosDeSistema p;
    return p;
}

} // namespace nuv::shell
