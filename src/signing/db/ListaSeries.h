#pragma once
// Logic of the series list: search by serie or by document type, permission
// checks of its commands and the deletion of a series.
#include "signing/db/RegistroSeries.h"

#include <QString>

namespace nuv::signing {

struct PermisosSeries {
    bool visualizar = false;
    bool agregar = false;
    bool modificar = false;
    bool eliminar = false;
    bool todo = false;
};

// The series flags of the user's USUARIOS row (a missing column or NULL is 0).
PermisosSeries CargarPermisosSeries(db::Db &db, const QString &login);

// A database failure of a series command: the engine's text goes to the
// log, the user reads the step's message.
void AvisaFallaSerie(const QString &detalle, const QString &mensaje);

inline const QString kMsgSinPermiso = QStringLiteral(" no tiene permisos para este modulo");
inline const QString kTituloLista = QStringLiteral("NUVCFDI");

class ListaSeries {
public:
    enum class Modo { Serie, TipoDocumento };
    enum class Comando { Abrir, Agregar, Modificar, Eliminar };

    ListaSeries(RegistroSeries &registro, QString usuario);

    void setModo(Modo m) { m_modo = m; }
    Modo modo() const { return m_modo; }
    void setTexto(const QString &t) { m_texto = t; }
    const QString &texto() const { return m_texto; }

    // Rereads the user's flags (every activation of the window).
    void cargarPermisos();
    void setPermisos(const PermisosSeries &p) { m_permisos = p; }
    // True when allowed; otherwise the refusal has been shown.
    bool permitido(Comando c) const;

    // The list query of the current mode. On a database failure the list is
    // empty and *error tells why.
    QList<SerieCsd> buscar(QString *error = nullptr) const;
    // Asks for confirmation, deletes the series' row only (documents and
    // files stay). True when it was deleted.
    bool eliminar(const QString &serie);

private:
    RegistroSeries &m_registro;
    QString m_usuario;
    Modo m_modo = Modo::Serie;
    QString m_texto;
    PermisosSeries m_permisos;
};

} // namespace nuv::signing
