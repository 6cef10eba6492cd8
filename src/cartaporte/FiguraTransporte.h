#pragma once
// One transport figure of a Carta Porte being captured: its own fields, the
// parts of transport an owner or lessee provides and its domicile; the
// checks and the staging. No widgets here.

#include "cartaporte/LineasCapturaCP.h"

#include <optional>

namespace nuv::cartaporte {

struct DomicilioFigura {
    // pais: the key stored; paisTexto: the country as captured, which may
    // yield no key (a text without a blank) and still counts as given.
    QString calle, numeroExterior, numeroInterior, colonia, localidad, referencia, municipio, estado, pais, codigoPostal;
    QString paisTexto;
};

struct FiguraTransporte {
    QString tipoFigura; // "01" to "04"
    QString rfcFigura, numLicencia, nombreFigura, numRegIdTribFigura, residenciaFiscalFigura;
    DomicilioFigura domicilio;
    bool conDomicilio = false; // loaded: a domicile row was staged
    // The part line the domicile sits beside in the figure lists; 0 takes
    // the figure's first staged line.
    qint64 parteDomicilio = 0;
};

// Owners ("02") and lessees ("03") provide parts of transport and have a domicile.
inline bool EsPropietarioOArrendatario(const QString &tipo)
{
    return tipo == u"02" || tipo == u"03";
}

// The checks of the figure in their order; partesStaged is the number of
// part lines the figure has staged.
std::optional<FallaCaptura> ValidarFigura(const FiguraTransporte &f, qint64 partesStaged);
// The check of a part line before it is staged.
std::optional<FallaCaptura> ValidarPartesFigura(const QString &parte);

struct ParteTransporte {
    qint64 numero = 0;
    QString parte;
};

class CapturaFigura {
public:
    CapturaFigura(db::Db &db, CapturaCP captura) : m_db(db), m_c(std::move(captura)) {}
    const CapturaCP &captura() const { return m_c; }

    qint64 SiguientePartida(QString *error = nullptr);
    std::optional<FiguraTransporte> Cargar(qint64 partida);
    // Replaces the figure and its domicile (owners and lessees only) in one
    // transaction; the part lines stay as staged.
    bool Guardar(qint64 partida, const FiguraTransporte &f, QString *error = nullptr);
    // The figure with its part lines and domicile.
    bool Borrar(qint64 partida, QString *error = nullptr);
    // A new figure given up: its part lines go unless the figure was saved.
    bool DescartarNueva(qint64 partida, QString *error = nullptr);

    // Part lines: 0 adds under the next number; the number written.
    qint64 GuardarParte(qint64 partida, qint64 numero, const QString &parte, QString *error = nullptr);
    bool BorrarParte(qint64 partida, qint64 numero, QString *error = nullptr);
    QList<ParteTransporte> Partes(qint64 partida);

private:
    db::Db &m_db;
    CapturaCP m_c;
};

} // namespace nuv::cartaporte
