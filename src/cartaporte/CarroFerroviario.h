#pragma once
// Rail cars of a Carta Porte being captured and the containers each car
// carries; rights of way and maritime containers, the other numbered lines
// of the rail and sea transports. Checks and staging; no widgets here.

#include "cartaporte/LineasCapturaCP.h"
#include "platform/text/Decimal.h"

#include <optional>

namespace nuv::cartaporte {

using text::Decimal;

struct CarroFerroviario {
    QString tipoCarro, matriculaCarro, guiaCarro;
    Decimal toneladasNetasCarro;
};
struct ContenedorCarro {
    QString tipoContenedor;
    Decimal pesoContenedorVacio, pesoNetoMercancia;
};
std::optional<FallaCaptura> ValidarCarro(const CarroFerroviario &c);
std::optional<FallaCaptura> ValidarContenedorCarro(const ContenedorCarro &c);

// The staged cars of one capture with their containers. A car being added
// takes its number when its dialog opens, so the containers saved meanwhile
// are its own and are listed with it.
class CapturaCarro {
public:
    CapturaCarro(db::Db &db, CapturaCP captura) : m_db(db), m_c(std::move(captura)) {}
    qint64 SiguienteCarro(QString *error = nullptr);
    std::optional<CarroFerroviario> Cargar(qint64 carro);
    // Replaces the car's row in one transaction; its containers stay.
    bool Guardar(qint64 carro, const CarroFerroviario &c, QString *error = nullptr);
    // The car and its containers.
    bool Borrar(qint64 carro, QString *error = nullptr);
    // A new car given up: its containers go unless the car was saved.
    bool DescartarNuevo(qint64 carro, QString *error = nullptr);

    // 0 adds under the car's next container number; the number written.
    qint64 GuardarContenedor(qint64 carro, qint64 numero, const ContenedorCarro &c, QString *error = nullptr);
    std::optional<ContenedorCarro> CargarContenedor(qint64 carro, qint64 numero);
    bool BorrarContenedor(qint64 carro, qint64 numero, QString *error = nullptr);
    // The grid rows: car, container, type, empty weight, net weight.
    QList<QStringList> Contenedores(qint64 carro);

private:
    db::Db &m_db;
    CapturaCP m_c;
};

struct DerechoDePaso {
    QString tipo; // key of CAT_DERECHOSDEPASO_CP
    Decimal kilometrajePagado;
};
std::optional<FallaCaptura> ValidarDerechoDePaso(const DerechoDePaso &d);
std::optional<DerechoDePaso> CargarDerechoDePaso(db::Db &db, const CapturaCP &c, qint64 partida);
// 0 adds under the next number; the number written (0 with *error).
qint64 GuardarDerechoDePaso(db::Db &db, const CapturaCP &c, qint64 partida, const DerechoDePaso &d,
                            QString *error = nullptr);

struct ContenedorMaritimo {
    QString matricula, tipo, precinto;
};
std::optional<FallaCaptura> ValidarContenedorMaritimo(const ContenedorMaritimo &c);
std::optional<ContenedorMaritimo> CargarContenedorMaritimo(db::Db &db, const CapturaCP &c, qint64 partida);
// Registration and seal are stored trimmed; 0 adds under the next number.
qint64 GuardarContenedorMaritimo(db::Db &db, const CapturaCP &c, qint64 partida, const ContenedorMaritimo &m,
                                 QString *error = nullptr);

} // namespace nuv::cartaporte
