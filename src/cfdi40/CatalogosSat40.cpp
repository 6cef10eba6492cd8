/*
 * Answers lookups against fixed tax catalogues held in memory, with no database access. The larger
 * tables are built on first use inside function-local statics and stay constant after that.
 * Lookups by key go through one linear search and hand back a pointer into those tables, or null
 * for an unlisted key, while the yes/no checks compare against short literal lists or numeric
 * ranges. The rate check walks a literal table in step with a parsed copy of it.
 */
#include "cfdi40/CatalogosSat40.h"

#include <QHash>

#include <array>
#include <iterator>

namespace nuv::cfdi40 {

using text::Decimal;

// Surrounding blanks are dropped before counting, so a padded 12-character RFC still gives Moral.
// Only the length is examined, not the characters; a length other than 12 or 13 gives Desconocida,
// which RegimenAplicaARfc treats as no objection.
Persona PersonaDeRfc(const QString &rfc)
{
    const QString r = rfc.trimmed();
    return r.size() == 12 ? Persona::Moral : r.size() == 13 ? Persona::Fisica : Persona::Desconocida;
}

namespace {

// The result points into the list passed in, so that list must outlive it. The callers here pass
// function-local static lists that are never modified, which keeps the pointers valid while the
// program runs. The match is exact and case-sensitive.
template <typename T> const T *buscar(const QList<T> &lista, const QString &clave)
{
    for (const T &x : lista)
        if (x.clave == clave)
            return &x;
    return nullptr;
}

// The two flags follow the struct's order, fisica then moral: 601 is for moral only, 605 for
// fisica only, and 610 and 626 for both.
const QList<RegimenFiscalSat> &regimenes()
{
    // c_RegimenFiscal: aplica persona física / moral.
    static const QList<RegimenFiscalSat> l{
        {QStringLiteral("601"), false, true}, {QStringLiteral("603"), false, true}, {QStringLiteral("605"), true, false},
        {QStringLiteral("606"), true, false}, {QStringLiteral("607"), true, false}, {QStringLiteral("608"), true, false},
        {QStringLiteral("610"), true, true},  {QStringLiteral("611"), true, false}, {QStringLiteral("612"), true, false},
        {QStringLiteral("614"), true, false}, {QStringLiteral("615"), true, false}, {QStringLiteral("616"), true, false},
        {QStringLiteral("620"), false, true}, {QStringLiteral("621"), true, false}, {QStringLiteral("622"), false, true},
        {QStringLiteral("623"), false, true}, {QStringLiteral("624"), false, true}, {QStringLiteral("625"), true, false},
        {QStringLiteral("626"), true, true},
    };
    return l;
}

// Splits a comma-separated literal into the separate keys that UsoCfdiSat::regimenes holds.
QStringList lista(const char *claves)
{
    QStringList out;
    for (const QString &c : QString::fromLatin1(claves).split(QLatin1Char(',')))
        out << c.trimmed();
    return out;
}

const QList<UsoCfdiSat> &usos()
{
    static const QList<UsoCfdiSat> l = [] {
        const char *generales = "601,603,606,612,620,621,622,623,624,625,626";
        const char *deducciones = "605,606,608,611,612,614,607,615,625";
        const char *todos = "601,603,605,606,608,610,611,612,614,616,620,621,622,623,624,607,615,625,626";
        QList<UsoCfdiSat> u;
        for (const char *c : {"G01", "G03", "I01", "I02", "I03", "I04", "I05", "I06", "I07", "I08"})
            u.append({QString::fromLatin1(c), true, true, lista(generales)});
        // Same regimes as generales plus 616, hence its own row.
        u.append({QStringLiteral("G02"), true, true, lista("601,603,606,612,616,620,621,622,623,624,625,626")});
        // The D keys and CN01 are the uses closed to a moral person; their second flag is false.
        for (const char *c : {"D01", "D02", "D03", "D04", "D05", "D06", "D07", "D08", "D09", "D10"})
            u.append({QString::fromLatin1(c), true, false, lista(deducciones)});
        u.append({QStringLiteral("S01"), true, true, lista(todos)});
        u.append({QStringLiteral("CP01"), true, true, lista(todos)});
        u.append({QStringLiteral("CN01"), true, false, lista("605")});
        return u;
    }();
    return l;
}

// The rows are positional: after the key come the payer's RFC and account, the beneficiary's RFC
// and account, tipoCadena, and then the payer and beneficiary account patterns. Swapping two flags
// would still compile.
const QList<FormaPagoSat> &formas()
{
    static const QList<FormaPagoSat> l = [] {
        // The patterns carry no anchors, as in an XSD, so each has to be matched against the whole
        // account; a partial search would accept longer text.
        const QString tarjetas = QStringLiteral("[0-9]{10,11}|[0-9]{15,16}|[0-9]{18}|[A-Z0-9_]{10,50}");
        QList<FormaPagoSat> f;
        // Leaves the struct's defaults in place: no bank field allowed and both patterns empty.
        // Here the false flags decide, not the empty patterns.
        auto sinBanco = [&f](const char *c) {
            FormaPagoSat x;
            x.clave = QString::fromLatin1(c);
            f.append(x);
        };
        for (const char *c : {"01", "08", "12", "13", "14", "15", "17", "23", "24", "25", "26", "27", "30", "31"})
            sinBanco(c);
        f.append({QStringLiteral("02"), true, true, true, true, false, QStringLiteral("[0-9]{11}|[0-9]{18}"), tarjetas});
        f.append({QStringLiteral("03"), true, true, true, true, true, QStringLiteral("[0-9]{10}|[0-9]{16}|[0-9]{18}"),
                  QStringLiteral("[0-9]{10}|[0-9]{18}")});
        f.append({QStringLiteral("04"), true, true, true, true, false, QStringLiteral("[0-9]{16}"), tarjetas});
        f.append({QStringLiteral("05"), true, true, true, true, false, tarjetas, tarjetas});
        // The one row with payer fields but no beneficiary fields.
        f.append({QStringLiteral("06"), true, true, false, false, false, QStringLiteral("[0-9]{10}"), QString()});
        f.append({QStringLiteral("28"), true, true, true, true, false, QStringLiteral("[0-9]{16}"), tarjetas});
        f.append({QStringLiteral("29"), true, true, true, true, false, QStringLiteral("[0-9]{15,16}"), tarjetas});
        f.append({QStringLiteral("99"), true, true, true, true, true, QString(), QString()});
        return f;
    }();
    return l;
}

// With rango set, minimo and valor are the inclusive ends of a range. Otherwise valor is the
// single admitted rate and minimo is null. The last two flags tell whether the row serves
// transfers, retentions or both.
struct ReglaTasa {
    bool rango;
    const char *minimo, *valor;
    const char *impuesto, *factor;
    bool traslado, retencion;
};

// c_TasaOCuota; the IVA row "Crédito aplicado del 50%" counts as IVA.
const ReglaTasa kTasas[] = {
    {false, nullptr, "0.000000", "002", "Tasa", true, false},  {false, nullptr, "0.160000", "002", "Tasa", true, false},
    {true, "0.000000", "0.160000", "002", "Tasa", false, true}, {false, nullptr, "0.080000", "002", "Tasa", true, false},
    {false, nullptr, "0.265000", "003", "Tasa", true, true},   {false, nullptr, "0.300000", "003", "Tasa", true, true},
    {false, nullptr, "0.530000", "003", "Tasa", true, true},   {false, nullptr, "0.500000", "003", "Tasa", true, true},
    {false, nullptr, "1.600000", "003", "Tasa", true, true},   {false, nullptr, "0.304000", "003", "Tasa", true, true},
    {false, nullptr, "0.250000", "003", "Tasa", true, true},   {false, nullptr, "0.090000", "003", "Tasa", true, true},
    {false, nullptr, "0.080000", "003", "Tasa", true, true},   {false, nullptr, "0.070000", "003", "Tasa", true, true},
    {false, nullptr, "0.060000", "003", "Tasa", true, true},   {false, nullptr, "0.030000", "003", "Tasa", true, false},
    {false, nullptr, "0.000000", "003", "Tasa", true, false},  {true, "0.000000", "72.160500", "003", "Cuota", true, true},
    {true, "0.000000", "0.350000", "001", "Tasa", false, true},
};

bool enLista(std::initializer_list<const char *> l, const QString &clave)
{
    for (const char *c : l)
        if (clave == QLatin1String(c))
            return true;
    return false;
}

} // namespace

const RegimenFiscalSat *RegimenFiscalSat40(const QString &clave) { return buscar(regimenes(), clave); }

// Regime 601 with a 13-character RFC gives false, since its fisica flag is off; 626 passes with
// either length.
bool RegimenAplicaARfc(const QString &regimen, const QString &rfc)
{
    const RegimenFiscalSat *r = RegimenFiscalSat40(regimen);
    const Persona p = PersonaDeRfc(rfc);
    if (!r || p == Persona::Desconocida)
        return true;
    return p == Persona::Fisica ? r->fisica : r->moral;
}

const UsoCfdiSat *UsoCfdiSat40(const QString &clave) { return buscar(usos(), clave); }

const FormaPagoSat *FormaPagoSat40(const QString &clave) { return buscar(formas(), clave); }

// For tax 002 with factor Tasa, 0.106667 passes as a retention because it falls within 0 to 0.16,
// but fails as a transfer, where only 0, 0.08 and 0.16 are listed.
bool TasaOCuotaEnCatalogo(const QString &impuesto, const QString &factor, const Decimal &tasa, bool traslado)
{
    // The table's values and keys, read once: a row is passed over by
    // comparing texts of the same kind, without measuring its literals.
    struct Leida {
        QString impuesto, factor;
        Decimal minimo, valor;
    };
    static const auto leidas = [] {
        std::array<Leida, std::size(kTasas)> l;
        // Entry i must describe row i of kTasas, because the search below reads both by the same
        // index. The minimum is parsed only for ranges, as it is a null pointer elsewhere.
        for (size_t i = 0; i < l.size(); ++i)
            l[i] = {QLatin1String(kTasas[i].impuesto), QLatin1String(kTasas[i].factor),
                    kTasas[i].rango ? Decimal::fromString(QLatin1String(kTasas[i].minimo)) : Decimal(),
                    Decimal::fromString(QLatin1String(kTasas[i].valor))};
        return l;
    }();
    for (size_t i = 0; i < std::size(kTasas); ++i) {
        const ReglaTasa &r = kTasas[i];
        const Leida &v = leidas[i];
        if (!(traslado ? r.traslado : r.retencion) || impuesto != v.impuesto || factor != v.factor)
            continue;
        // A miss moves on to the next row instead of failing, since one tax and factor can have
        // several fixed rates.
        if (r.rango ? (tasa >= v.minimo && tasa <= v.valor) : tasa == v.valor)
            return true;
    }
    return false;
}

bool TipoRelacion40(const QString &c) { return enLista({"01", "02", "03", "04", "05", "06", "07"}, c); }
bool Periodicidad40(const QString &c) { return enLista({"01", "02", "03", "04", "05"}, c); }
bool Meses40(const QString &c)
{
    bool ok = false;
    const int m = c.toInt(&ok);
    // The length test refuses "1" and "001", which toInt reads as 1. Values 13 to 18 are accepted
    // besides the twelve months.
    return ok && c.size() == 2 && m >= 1 && m <= 18;
}
bool ObjetoImp40(const QString &c) { return enLista({"01", "02", "03", "04", "05", "06", "07", "08"}, c); }
bool Exportacion40(const QString &c) { return enLista({"01", "02", "03", "04"}, c); }
bool MetodoPago40(const QString &c) { return enLista({"PUE", "PPD"}, c); }

bool ClaveRetencion20(const QString &c)
{
    bool ok = false;
    const int n = c.toInt(&ok);
    return ok && c.size() == 2 && n >= 1 && n <= 28;
}

bool Periodo20(const QString &c)
{
    bool ok = false;
    const int n = c.toInt(&ok);
    return ok && c.size() == 2 && n >= 1 && n <= 12;
}

// Years come out in ascending order. For 1 June 2022 the result is 2021 and 2022, which share a
// start date; a day before 1 January 2022 gives an empty list. A later year needs its own row.
QList<int> EjerciciosVigentes20(const QDate &dia)
{
    // c_Ejercicio: each year with the day it came into force.
    static const QList<std::pair<int, QDate>> catalogo{
        {2021, QDate(2022, 1, 1)}, {2022, QDate(2022, 1, 1)}, {2023, QDate(2023, 1, 1)}, {2024, QDate(2024, 1, 1)},
        {2025, QDate(2025, 1, 1)}, {2026, QDate(2026, 1, 1)}, {2027, QDate(2027, 1, 1)},
    };
    QList<int> out;
    for (const auto &[anio, desde] : catalogo)
        if (desde <= dia)
            out << anio;
    return out;
}

QString ImpuestoDeTipoPagoRet(const QString &tipoPago)
{
    static const QHash<QString, QString> t{{QStringLiteral("01"), QStringLiteral("002")},
                                           {QStringLiteral("02"), QStringLiteral("003")},
                                           {QStringLiteral("03"), QStringLiteral("001")},
                                           {QStringLiteral("04"), QStringLiteral("001")}};
    // value() yields an empty string for an unknown key without adding it to the table.
    return t.value(tipoPago);
}

} // namespace nuv::cfdi40
