/*
 * Checks, loads and writes the staged rows of rail cars with their containers, of rights of way
 * and of maritime containers. The checks look only at the values they are given and touch no
 * database; the writes do not run them, so a caller validates first and saves after. Reads and
 * writes go through shared line helpers that take the capture's key and a scope, meaning a table
 * plus the column values that narrow it. A rail container belongs to its car by the car number
 * alone, so that number has to be settled before containers are staged.
 */
#include "cartaporte/CarroFerroviario.h"

namespace nuv::cartaporte {

namespace {

const QString kCarros = QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARRO");
const QString kContenedores = QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR");
// Column of both the car table and its container table: it numbers the cars and ties each
// container to its car.
const QString kCarro = QStringLiteral("PARTIDATRANSPFERROVCARRO");
const QString kContenedor = QStringLiteral("PARTIDATRANSPFERROVCONT");
const QString kDerechos = QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO");
const QString kDerecho = QStringLiteral("PARTIDATRANSPFERROVDER");
const QString kMaritimos = QStringLiteral("TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR");
const QString kMaritimo = QStringLiteral("PARTIDATRANSMARITCONT");

// The checks below all build their failure here, so they share the same three flags. The title
// stays empty unless given, as in the right-of-way and maritime checks.
std::optional<FallaCaptura> aviso(const QString &mensaje, const QString &campo, const QString &titulo = {})
{
    return FallaCaptura{mensaje, campo, titulo, true, true, false};
}

// With the car table this scope is the car's own row; with the container table it is all the
// containers of that car.
AmbitoLineas delCarro(const QString &tabla, qint64 carro)
{
    return {tabla, {{kCarro, carro}}};
}

Decimal num(const db::Query &q, const QString &c)
{
    return Decimal::fromVariant(q.value(c));
}

} // namespace

// Stops at the first missing value, in the order tested: a car with no type and zero net tons
// reports only TIPOCARRO. An empty optional means the car passed.
std::optional<FallaCaptura> ValidarCarro(const CarroFerroviario &c)
{
    const QString t = QStringLiteral("Validando Carro");
    if (c.tipoCarro.isEmpty())
        return aviso(QStringLiteral("Debe selecionar un valor para Tipo Carro"), QStringLiteral("TIPOCARRO"), t);
    if (c.matriculaCarro.isEmpty())
        return aviso(QStringLiteral("Debe ingresar un valor para Matrícula Carro"), QStringLiteral("MATRICULACARRO"), t);
    if (c.guiaCarro.isEmpty())
        return aviso(QStringLiteral("Debe ingresar un valor para Guía Carro"), QStringLiteral("GUIACARRO"), t);
    if (c.toneladasNetasCarro.isZero())
        return aviso(QStringLiteral("Debe ingresar un valor para Toneladas Netas Carro"), QStringLiteral("TONELADASNETASCARRO"), t);
    return std::nullopt;
}

// Same first-failure order as the car's check; both weights must differ from zero.
std::optional<FallaCaptura> ValidarContenedorCarro(const ContenedorCarro &c)
{
    const QString t = QStringLiteral("Validando Contenedor");
    if (c.tipoContenedor.isEmpty())
        return aviso(QStringLiteral("Debe selecionar un valor para Tipo Contenedor"), QStringLiteral("TIPOCONTENEDOR"), t);
    if (c.pesoContenedorVacio.isZero())
        return aviso(QStringLiteral("Debe ingresar un valor para Peso Contenedor Vacío"), QStringLiteral("PESOCONTENEDORVACIO"), t);
    if (c.pesoNetoMercancia.isZero())
        return aviso(QStringLiteral("Debe ingresar un valor para Peso Neto Mercancía"), QStringLiteral("PESONETOMERCANCIA"), t);
    return std::nullopt;
}

// Gives the number a new car will use, or 0 when either lookup yields 0.
qint64 CapturaCarro::SiguienteCarro(QString *error)
{
    // Containers of a new car are staged before it: past their numbers too.
    const qint64 a = SiguienteLinea(m_db, m_c, {kCarros, {}}, kCarro, error);
    // Skipped when the first lookup gave 0, so a second query does not run after a failure.
    const qint64 b = a ? SiguienteLinea(m_db, m_c, {kContenedores, {}}, kCarro, error) : 0;
    // With 3 from the cars and 4 from the containers the result is 4; taking 3 would hand the new
    // car the containers already staged under 3.
    return a && b ? std::max(a, b) : 0;
}

// Reads the car's own row only; its containers are listed by Contenedores. Empty when there is no
// row to read.
std::optional<CarroFerroviario> CapturaCarro::Cargar(qint64 carro)
{
    db::Query q = LeerLineas(m_db, m_c, delCarro(kCarros, carro));
    if (!q.next())
        return std::nullopt;
    return CarroFerroviario{q.text(QStringLiteral("TIPOCARRO")), q.text(QStringLiteral("MATRICULACARRO")),
                            q.text(QStringLiteral("GUIACARRO")), num(q, QStringLiteral("TONELADASNETASCARRO"))};
}

// Succeeds only if the helper returns the very number asked for. Containers are not rewritten:
// they stay attached because the car keeps its number.
bool CapturaCarro::Guardar(qint64 carro, const CarroFerroviario &c, QString *error)
{
    return ReemplazarLinea(m_db, m_c, {kCarros, {}}, kCarro, carro,
                           {{QStringLiteral("TIPOCARRO"), c.tipoCarro},
                            {QStringLiteral("MATRICULACARRO"), c.matriculaCarro},
                            {QStringLiteral("GUIACARRO"), c.guiaCarro},
                            {QStringLiteral("TONELADASNETASCARRO"), c.toneladasNetasCarro.toVariant()}},
                           error) == carro;
}

// Car and containers go in one transaction, and the commit is reached only after both deletes
// succeed, so no container is left under a deleted car.
bool CapturaCarro::Borrar(qint64 carro, QString *error)
{
    db::Transaction tx(m_db);
    return tx.ok() && BorrarLineas(m_db, m_c, delCarro(kCarros, carro), error) &&
           BorrarLineas(m_db, m_c, delCarro(kContenedores, carro), error) && tx.commit();
}

// For a car dialog closed without saving. A car row already staged means the car was saved, so
// nothing is removed. Otherwise, say new car 4 with two containers and no row of its own, Borrar
// clears those containers.
bool CapturaCarro::DescartarNuevo(qint64 carro, QString *error)
{
    if (ContarLineas(m_db, m_c, delCarro(kCarros, carro)) > 0)
        return true;
    return Borrar(carro, error);
}

// The scope is one car, so container numbers count within it: cars 1 and 2 may both have a
// container 1.
qint64 CapturaCarro::GuardarContenedor(qint64 carro, qint64 numero, const ContenedorCarro &c, QString *error)
{
    return ReemplazarLinea(m_db, m_c, delCarro(kContenedores, carro), kContenedor, numero,
                           {{QStringLiteral("TIPOCONTENEDOR"), c.tipoContenedor},
                            {QStringLiteral("PESOCONTENEDORVACIO"), c.pesoContenedorVacio.toVariant()},
                            {QStringLiteral("PESONETOMERCANCIA"), c.pesoNetoMercancia.toVariant()}},
                           error);
}

std::optional<ContenedorCarro> CapturaCarro::CargarContenedor(qint64 carro, qint64 numero)
{
    // Both numbers are needed, since a container number alone may repeat in another car.
    db::Query q = LeerLineas(m_db, m_c, {kContenedores, {{kCarro, carro}, {kContenedor, numero}}});
    if (!q.next())
        return std::nullopt;
    return ContenedorCarro{q.text(QStringLiteral("TIPOCONTENEDOR")), num(q, QStringLiteral("PESOCONTENEDORVACIO")),
                           num(q, QStringLiteral("PESONETOMERCANCIA"))};
}

bool CapturaCarro::BorrarContenedor(qint64 carro, qint64 numero, QString *error)
{
    return BorrarLineas(m_db, m_c, {kContenedores, {{kCarro, carro}, {kContenedor, numero}}}, error);
}

// Rows for display, in fixed column order: car, container, type, empty weight, net goods weight. A
// car without containers gives an empty list.
QList<QStringList> CapturaCarro::Contenedores(qint64 carro)
{
    QList<QStringList> out;
    // As the keyless table holds them: a rewritten container comes last.
    db::Query q = LeerLineas(m_db, m_c, delCarro(kContenedores, carro), m_db.dialect().storageOrder());
    while (q.next())
        out << QStringList{q.text(kCarro), q.text(kContenedor), q.text(QStringLiteral("TIPOCONTENEDOR")),
                           num(q, QStringLiteral("PESOCONTENEDORVACIO")).toString(3),
                           num(q, QStringLiteral("PESONETOMERCANCIA")).toString(3)};
    return out;
}

// The distance is tested before the type, and a type made only of spaces counts as missing.
std::optional<FallaCaptura> ValidarDerechoDePaso(const DerechoDePaso &d)
{
    if (d.kilometrajePagado.isZero())
        return aviso(QStringLiteral("Valor de Kilometraje Pagado es requerido"), QStringLiteral("KILOMETRAJEPAGADO"));
    if (d.tipo.trimmed().isEmpty())
        return aviso(QStringLiteral("Valor de Tipo Derecho De Paso es requerido"), QStringLiteral("TIPODEDERECHOSDEPASO"));
    return std::nullopt;
}

std::optional<DerechoDePaso> CargarDerechoDePaso(db::Db &db, const CapturaCP &c, qint64 partida)
{
    db::Query q = LeerLineas(db, c, {kDerechos, {{kDerecho, partida}}});
    if (!q.next())
        return std::nullopt;
    return DerechoDePaso{q.text(QStringLiteral("TIPODEDERECHOSDEPASO")), num(q, QStringLiteral("KILOMETRAJEPAGADO"))};
}

// The scope is the whole capture, not a car: rights of way have a single numbering of their own.
qint64 GuardarDerechoDePaso(db::Db &db, const CapturaCP &c, qint64 partida, const DerechoDePaso &d, QString *error)
{
    return ReemplazarLinea(db, c, {kDerechos, {}}, kDerecho, partida,
                           {{QStringLiteral("TIPODEDERECHOSDEPASO"), d.tipo},
                            {QStringLiteral("KILOMETRAJEPAGADO"), d.kilometrajePagado.toVariant()}},
                           error);
}

// The seal number is not checked, so a container without one passes.
std::optional<FallaCaptura> ValidarContenedorMaritimo(const ContenedorMaritimo &c)
{
    if (c.matricula.trimmed().isEmpty())
        return aviso(QStringLiteral("Valor de Matricula Contenedor es requerido"), QStringLiteral("MATRICULACONTENEDOR"));
    if (c.tipo.trimmed().isEmpty())
        return aviso(QStringLiteral("Valor de Tipo Contenedor es requerido"), QStringLiteral("TIPOCONTENEDOR"));
    return std::nullopt;
}

std::optional<ContenedorMaritimo> CargarContenedorMaritimo(db::Db &db, const CapturaCP &c, qint64 partida)
{
    db::Query q = LeerLineas(db, c, {kMaritimos, {{kMaritimo, partida}}});
    if (!q.next())
        return std::nullopt;
    return ContenedorMaritimo{q.text(QStringLiteral("MATRICULACONTENEDOR")), q.text(QStringLiteral("TIPOCONTENEDOR")),
                              q.text(QStringLiteral("NUMPRECINTO"))};
}

// Registration and seal are staged without surrounding spaces, so " AB1 " reloads as "AB1"; the
// type is stored as given.
qint64 GuardarContenedorMaritimo(db::Db &db, const CapturaCP &c, qint64 partida, const ContenedorMaritimo &m, QString *error)
{
    return ReemplazarLinea(db, c, {kMaritimos, {}}, kMaritimo, partida,
                           {{QStringLiteral("MATRICULACONTENEDOR"), m.matricula.trimmed()},
                            {QStringLiteral("TIPOCONTENEDOR"), m.tipo},
                            {QStringLiteral("NUMPRECINTO"), m.precinto.trimmed()}},
                           error);
}

} // namespace nuv::cartaporte
