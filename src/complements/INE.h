#pragma once
// The INE capture: process, committee, the committee's accounting id and the
// entity lines, with the window's enabling rules and checks, staged in
// TEMP_REGINE under a key of the capture's own.

#include "complements/Staging.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::complements {

inline const QString kOrdinario = QStringLiteral("Ordinario");
inline const QString kEjecutivoNacional = QStringLiteral("Ejecutivo Nacional");
inline const QString kEjecutivoEstatal = QStringLiteral("Ejecutivo Estatal");

const QStringList &TiposProcesoINE();
const QStringList &TiposComiteINE();
const QStringList &AmbitosINE();
// "AGU - AGUASCALIENTES" ... "NAC - NACIONAL", the entity list's entries.
QStringList EntradasEntidadINE();

struct LineaINE {
    QString entidad; // the entry as listed; its key is the first three characters
    QString ambito;
    QString idContabilidad;
};

// The rules of the INE window, free of widgets.
class CapturaINE {
public:
    // The values of the fields; the enabling rules below empty some of them.
    QString proceso, comite, contabilidad;
    QString entidad, ambito, claveContabilidad;

    // Which controls the rules leave enabled.
    struct Habilitados {
        bool comite = true, contabilidad = true, lineas = true; // lineas: entity fields and Registrar/Eliminar
    } habilitados;

    void procesoElegido(const QString &proceso);
    void comiteElegido(const QString &comite);

    // "Registrar": the entity fields as a new line.
    void registrar();
    // "Eliminar" of line `fila` (0-based): the message when no line is left.
    std::optional<RechazoCaptura> eliminar(int fila);
    const QList<LineaINE> &lineas() const { return m_lineas; }

    // validardatos: the first fault, if any.
    std::optional<RechazoCaptura> validar() const;
    // "Agregar A Factura" before staging: the checks above, or none to stage.
    std::optional<RechazoCaptura> puedeAgregar() const;

    // Stages the complement under a new key of the user's and releases what
    // the capture's previous key staged; *llave becomes the new key.
    bool guardarTemporal(db::Db &db, LlaveCaptura &llave, QString *error = nullptr) const;

private:
    bool nacional() const { return proceso == kOrdinario && comite == kEjecutivoNacional; }
    QList<LineaINE> m_lineas;
};

// Commits the capture's staged INE rows into REGINE inside the save.
bool GuardarINE(db::Db &db, const LlaveCaptura &llave, const QString &serie, qint64 folio, QString *error = nullptr);

} // namespace nuv::complements
