#pragma once
// Moving the whole content of the older edition's database (QUARVELOF) into
// one company database of this edition: both must name the same taxpayer,
// the target must hold no CFDI 3.3 document yet, its schema is brought up to
// date, and then every table of the source replaces the target's rows of the
// same table, each table in its own transaction (a table that fails keeps
// the target's rows). Missing tables and columns are created from the
// source's description, narrower text columns widened. Passwords are stored
// as this program stores them: users' hashed, account and key passwords
// sealed.

#include "platform/db/Db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace nuv::shell {
class SchemaChain;
}

namespace nuv::mantenimiento {

inline const QString kBaseEdicionAnterior = QStringLiteral("QUARVELOF");

struct DatosEmisorMigracion {
    QString rfc, contribuyente, direccion, colonia, ciudad, delegacion, estado, pais, cp;
};

struct SerieActual {
    QString serie;
    QString ruta;
    qint64 folioActual = 0;
};

// "decimal(18,6)", "varchar(50)", "varchar(max)", "int" ...: a source
// column described in the form the schema statements are written in.
QString DefinicionColumna(const db::ColumnInfo& c);

class MigracionEdicion {
public:
    // Status lines: a new last line, or one that replaces the selected one.
    struct Estado {
        std::function<void(const QString&)> agregar;
        std::function<void(const QString&)> reemplazar;
    };
    MigracionEdicion(db::ConnectionSettings conexion, QString central, Estado estado);
    ~MigracionEdicion();

    QString baseOrigen = kBaseEdicionAnterior;
    QString baseDestino;
    DatosEmisorMigracion origen, destino;
    // The source frame's caption (also the refusal when no source is usable):
    // its design caption until the probe reaches the server.
    QString leyendaOrigen = QStringLiteral("Información de la Base de Datos");

    // Probes the source; reads its issuer and the current folio of its series.
    bool BuscarBaseDatosOrigen(QList<SerieActual>* series);
    // The companies' databases listed in the central EMPRESAS.
    QStringList LlenarBasesDatos();
    // Reads the issuer of the picked target.
    void ElegirDestino(const QString& base);

    // The checks before a run; empty when they pass, else the refusal with
    // its title in *titulo.
    QString Verificar(QString* titulo);
    // True when the target already holds electronic documents (the run asks first).
    bool DestinoConDocumentos();
    // Schema steps on the target, then the table copy. Tables that failed in *fallidas.
    bool Migrar(const shell::SchemaChain& cadena, const QString& passwordAdministrador, QStringList* fallidas);

private:
    bool copiaTabla(db::Db& o, db::Db& d, const QString& tabla);
    std::unique_ptr<db::Db> abre(const QString& base, QString* error);

    db::ConnectionSettings m_conexion;
    QString m_central;
    Estado m_estado;
};

} // namespace nuv::mantenimiento
