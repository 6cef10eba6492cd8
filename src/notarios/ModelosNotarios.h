#pragma once
// What the notarios, construction services and notary data windows do,
// without widgets: their fields, lists and commands. A command that refuses
// returns an Aviso naming the control to paint yellow and focus.

#include "notarios/Notarios.h"
#include "notarios/SPConstruccion.h"

#include <QDate>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::notarios {

struct Aviso {
    QString campo;   // control to paint and focus; empty: a notice only
    QString mensaje;
    QString titulo;
    bool exclamacion = true; // false: information icon
};

enum class Partes { Enajenantes, Adquirientes };

// frmNotariosPublicos.
class ModeloNotariosPublicos {
public:
    ModeloNotariosPublicos(db::Db& db, QString usuario);

    // The window's load: combo lists, today's date, the company's notary,
    // then what this capture accepted before (when FolioTempNotarios() is set).
    void cargar(const QDate& hoy);

    QStringList tiposInmueble, entidades, paises;
    int paisPreseleccionado = -1;

    // Header fields (the two co-ownership boxes included).
    EncabezadoNotarios encabezado;
    // Entry fields of a property and of a seller or buyer.
    InmuebleNotarios inmueble;
    struct EntradaPersona {
        PersonaNotarios persona;
        bool personaMoral = false;
        bool porcentajeHabilitado = false;
        bool personaMoralHabilitada = false;
    };
    EntradaPersona& entrada(Partes p) { return p == Partes::Enajenantes ? m_enajenante : m_adquiriente; }

    const QList<InmuebleNotarios>& inmuebles() const { return m_inmuebles; }
    const QList<PersonaNotarios>& partes(Partes p) const { return p == Partes::Enajenantes ? m_enajenantes : m_adquirientes; }
    // 0: Agregar adds; 2: Agregar rewrites the row Modificar picked.
    int modoInmueble() const { return m_modoInmueble; }
    int modo(Partes p) const { return p == Partes::Enajenantes ? m_modoEnajenante : m_modoAdquiriente; }

    // The co-ownership box clicked (or set by code). Refused, with the box
    // left ticked, while the list holds more than one party.
    std::optional<Aviso> copropiedad(Partes p, bool marcada);
    bool copropiedad(Partes p) const;

    std::optional<Aviso> agregarInmueble();
    // fila: 0-based row of the list; out of range does nothing.
    void modificarInmueble(int fila);
    std::optional<Aviso> eliminarInmueble(int fila);

    std::optional<Aviso> agregarParte(Partes p);
    void modificarParte(Partes p, int fila);
    std::optional<Aviso> eliminarParte(Partes p, int fila);

    // Checks and stages the window's content under the capture key (a new
    // one the first time). No value: accepted, the window closes.
    std::optional<Aviso> aceptar();

private:
    void limpiarInmueble();
    void limpiarParte(Partes p);
    std::optional<Aviso> catalogo(const QString& tabla, QString& texto, const QString& campo, const QString& mensaje);

    db::Db& m_db;
    QString m_usuario;
    EntradaPersona m_enajenante, m_adquiriente;
    QList<InmuebleNotarios> m_inmuebles;
    QList<PersonaNotarios> m_enajenantes, m_adquirientes;
    int m_modoInmueble = 0, m_modoEnajenante = 0, m_modoAdquiriente = 0;
    int m_renglonInmueble = -1, m_renglonEnajenante = -1, m_renglonAdquiriente = -1;
};

// frmServParConstruccion.
class ModeloSPConstruccion {
public:
    ModeloSPConstruccion(db::Db& db, QString usuario);
    void cargar();
    QStringList estados;
    DatosSPConstruccion datos;
    // Checks and stages one row for the capture; no value: stored.
    std::optional<Aviso> guardar();

private:
    db::Db& m_db;
    QString m_usuario;
};

// frmDatosNotario: the company's one notary record.
class ModeloDatosNotario {
public:
    explicit ModeloDatosNotario(db::Db& db);
    void cargar();
    QStringList entidades;
    QString curp, numNotaria, entidadFederativa, adscripcion;
    // Checks and replaces the record in one transaction; no value: stored.
    std::optional<Aviso> aceptar();

private:
    db::Db& m_db;
};

// The company's notary record, trimmed; nullopt when none.
struct NotarioEmpresa {
    QString curp, numNotaria, entidadFederativa, adscripcion;
};
std::optional<NotarioEmpresa> LeerDatosNotario(db::Db& db);

} // namespace nuv::notarios
