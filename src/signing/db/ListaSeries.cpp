#include "signing/db/ListaSeries.h"

#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"

#include <QtDebug>

namespace nuv::signing {

PermisosSeries CargarPermisosSeries(db::Db &db, const QString &login)
{
    PermisosSeries p;
    db::Query q = db.query(QStringLiteral("SELECT * FROM USUARIOS WHERE LOGIN = ?"), {login});
    if (!q.next())
        return p;
    auto flag = [&q](const char *columna) { return q.value(QString::fromLatin1(columna)).toInt() == 1; };
    p.visualizar = flag("p_visualizar_series");
    p.agregar = flag("p_agregar_series");
    p.modificar = flag("p_modificar_series");
    p.eliminar = flag("p_eliminar_series");
    p.todo = flag("p_todo");
    return p;
}

void AvisaFallaSerie(const QString &detalle, const QString &mensaje)
{
    qWarning().noquote() << "series:" << detalle;
    ui::messages().error(mensaje);
}

ListaSeries::ListaSeries(RegistroSeries &registro, QString usuario)
    : m_registro(registro), m_usuario(std::move(usuario))
{
}

void ListaSeries::cargarPermisos()
{
    m_permisos = CargarPermisosSeries(m_registro.db(), m_usuario);
}

bool ListaSeries::permitido(Comando c) const
{
    bool ok = m_permisos.todo;
    switch (c) {
    case Comando::Abrir:
        ok = ok || m_permisos.visualizar;
        break;
    case Comando::Agregar:
        ok = ok || m_permisos.agregar;
        break;
    case Comando::Modificar:
        ok = ok || m_permisos.modificar;
        break;
    case Comando::Eliminar:
        ok = ok || m_permisos.eliminar;
        break;
    }
    if (!ok)
        ui::messages().info(m_usuario + kMsgSinPermiso, kTituloLista);
    return ok;
}

QList<SerieCsd> ListaSeries::buscar(QString *error) const
{
    return m_modo == Modo::Serie ? m_registro.buscarPorSerie(m_texto, error)
                                 : m_registro.buscarPorTipo(m_texto, error);
}

bool ListaSeries::eliminar(const QString &serie)
{
    // An empty serie is a series like any other: asked for and deleted.
    if (!ui::messages().plainQuestion(QStringLiteral("¿Desea Eliminar la Serie ") + serie + QStringLiteral("? "),
                                 QStringLiteral("Confirmación")))
        return false;
    if (!m_registro.eliminar(serie)) {
        AvisaFallaSerie(m_registro.db().lastError(), QStringLiteral("No se pudo eliminar la Serie ") + serie + QLatin1Char('.'));
        return false;
    }
    ui::messages().plain(QStringLiteral("La Serie ha sido eliminada."));
    return true;
}

} // namespace nuv::signing
