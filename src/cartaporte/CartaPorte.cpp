/*
 * Builds the Carta Porte complement of a stored document as a tree of ElementoCP and writes it as
 * XML or as its cadena segment. Lector::cargar reads the general data first, because the transport
 * type and border flags it sets steer the readers of locations, goods and figures that follow.
 * Refused data gathers in m_faltas so one run reports it together, while a read error in m_fallo
 * turns the later reads into empty ones; either leaves no tree. For versions 2.0 to 3.1 disponer
 * then sets the tabs, and emitirElemento walks the tree into a cfdi40::Salida. InstalaCartaPorte
 * registers the loaders by complement code, and the Genera functions return the same trees as
 * text.
 */
#include "cartaporte/CartaPorte.h"

#include "cartaporte/FilasDocumento.h"
#include "cartaporte/PatronesCartaPorte.h"
#include "cfdi40/Complementos40.h"
#include "cfdi40/Salida.h"
#include "platform/db/Db.h"
#include "platform/text/Decimal.h"
#include "shell/common/TextCleanup.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>

#include <algorithm>
#include <initializer_list>
#include <optional>

namespace nuv::cartaporte {

using text::Decimal;

// The pointer goes into this element's own attribute list, so it holds good until atributos
// changes or the element dies. nullptr tells an absent attribute from one present with an empty
// text; with a repeated name the first one is returned.
const QString *ElementoCP::valor(const QString &n) const
{
    for (const auto &a : atributos)
        if (a.first == n)
            return &a.second;
    return nullptr;
}

namespace {

// Compared character by character, accent included: a stored "Si" or "SI" is not this value, and
// the branches that ask for it treat it as a no.
const QString kSi = QStringLiteral("Sí");


// FilasDocumento stores its rows under upper-case column names, so the name may be given in any
// case here. A column the SELECT did not ask for reads just like a NULL one, so a column used by a
// reader must also be in its list.
QString texto(const Fila &f, const char *col)
{
    const QVariant v = f.value(QString::fromLatin1(col).toUpper());
    // NULL and a stored empty text both come back empty. Code that must tell them apart looks at
    // the row's value itself, as oCero and the PrimaSeguro test do.
    return v.isNull() ? QString() : v.toString();
}

// A NULL gives a default Decimal, which the readers treat as an amount not captured: they test
// isZero or compare against Decimal() before writing optional figures.
Decimal numero(const Fila &f, const char *col)
{
    const QVariant v = f.value(QString::fromLatin1(col).toUpper());
    return v.isNull() ? Decimal() : Decimal::fromVariant(v);
}

// A key or code as stored, outer blanks and all (the schema collapses them
// and the cadena normalises them); blanks alone are a value, which the
// complement refuses by name (enBlanco).
QString guardado(const Fila &f, const char *col) { return texto(f, col); }

// Blanks alone collapse to nothing, which no attribute of the complement takes.
void enBlanco(const ElementoCP &e, QStringList &faltas)
{
    // An empty value is passed over, since requerido has already dealt with it where it matters;
    // what is caught here is "   ", not empty but empty once trimmed. section drops the prefix, so
    // cartaporte31:Ubicacion is reported as Ubicacion.
    for (const auto &[nombre, valor] : e.atributos)
        if (!valor.isEmpty() && valor.trimmed().isEmpty())
            faltas << QStringLiteral("%1: el valor \"%2\" de %3 no es válido para el SAT.")
                          .arg(e.nombre.section(u':', 1), valor, nombre);
    // Going down through the children lets the one call at the end of cargar cover the whole tree,
    // whichever reader wrote the attribute.
    for (const ElementoCP &h : e.hijos)
        enBlanco(h, faltas);
}

// Several callers parse this text back into a Decimal before testing or adding it, so that their
// decision rests on the figure as written and not on stored decimals that never reach the
// document.
QString fijo(const Decimal &d, int decimales) { return d.toString(decimales); }

// A number with no fixed decimals: no trailing zeros, no point when whole.
QString plano(const Decimal &d)
{
    // "12.500" becomes "12.5" and "100.00" becomes "100".
    QString s = d.toString();
    // The point is looked for first because the zeros of a whole number count: without this test
    // "100" would be cut down to "1".
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        // When the decimals were all zeros the loop stops at the point, as in "100.", which goes
        // too.
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

// An empty result stands for NULL and for a value no date can be read from. The callers hand it to
// requerido, so both end up as a missing field with its name.
QString fechaHora(const Fila &f, const char *col, const QString &formato)
{
    const QVariant v = f.value(QString::fromLatin1(col).toUpper());
    if (v.isNull())
        return {};
    QDateTime d = v.toDateTime();
    // Second try for columns that hold the date as text. The first 19 characters are exactly
    // yyyy-MM-dd HH:mm:ss, which drops fractions of a second, and the blank turns into the T of
    // the ISO form.
    if (!d.isValid())
        d = QDateTime::fromString(v.toString().left(19).replace(u' ', u'T'), Qt::ISODate);
    return d.isValid() ? d.toString(formato) : QString();
}

// This is the text of the Version attribute and of the messages. V31 leaves the switch and shares
// the last return, so the function has a result on every path; a new version needs its own case or
// it would be written as 3.1.
QString textoVersion(VersionCartaPorte v)
{
    switch (v) {
    case VersionCartaPorte::V20:
        return QStringLiteral("2.0");
    case VersionCartaPorte::V30:
        return QStringLiteral("3.0");
    case VersionCartaPorte::V31:
        break;
    }
    return QStringLiteral("3.1");
}

// Gives "CPorte3.1" for V31. InstalaCartaPorte registers each loader under this text, so a change
// here changes the code a document must carry to find its loader.
QString codigoVersion(VersionCartaPorte v) { return QStringLiteral("CPorte") + textoVersion(v); }

// Reads one document, once: the distance, the danger flags and the faltas add up during cargar and
// are not reset, so a second document needs a new Lector.
class Lector {
public:
    // The prefix is taken from the namespace of the version, so the element names built by n()
    // agree with the namespace the node declares: V31 gives cartaporte31:CartaPorte. No sucursal
    // means the rows are sought by series and folio alone.
    Lector(db::Db &db, const QString &serie, qint32 folio, VersionCartaPorte version, std::optional<QString> sucursal)
        : m_db(db), m_serie(serie), m_folio(folio), m_sucursal(std::move(sucursal)), m_version(version),
          m_prefijo(EspacioCartaPorte(version).prefijo)
    {
    }

    // Returns nullptr when something was refused or a read failed; fallo() and faltas() then tell
    // which.
    std::shared_ptr<ElementoCP> cargar();
    // The version's qualified name of an element.
    QString n(const char *local) const { return m_prefijo + u':' + QLatin1String(local); }
    // Tested negated, this covers 3.0 and 3.1 together; the few rules of 3.0 alone compare
    // m_version directly.
    bool v20() const { return m_version == VersionCartaPorte::V20; }
    bool v31() const { return m_version == VersionCartaPorte::V31; }
    // What the stored data lacks or holds wrongly, in the order found. One entry is enough to
    // leave the document without a tree.
    const QStringList &faltas() const { return m_faltas; }
    // The first error that stopped the reading: a failed query, or a goods line without its
    // number. Empty while all goes well.
    const QString &fallo() const { return m_fallo; }

private:
    // The document's rows of a table; extra conditions and order are fixed
    // texts of this file, values go bound.
    QList<Fila> filas(const QString &columnas, const QString &tabla, const QString &resto = {},
                      const QVariantList &mas = {});
    // For the tables that hold one row per document, as no order is asked for. nullopt covers both
    // no row and a failed read; a falta noted after a failed read does no harm, because
    // ArbolCartaPorte reports m_fallo ahead of the list.
    std::optional<Fila> primera(const QString &columnas, const QString &tabla)
    {
        const QList<Fila> f = filas(columnas, tabla);
        return f.isEmpty() ? std::nullopt : std::optional<Fila>(f.first());
    }
    // A rule looked up by key in a SAT catalogue; empty when there is none.
    QString catalogo(const QString &sql, const QString &clave, const char *col);

    // Notes the gap and lets the reader go on, so the other gaps of the document come out in the
    // same message.
    void falta(const QString &donde, const QString &que)
    {
        m_faltas << QStringLiteral("%1: falta %2.").arg(donde, que);
    }
    // Like falta, it does not stop the reader. The refused value may still be put in the tree,
    // which cargar then drops.
    void invalido(const QString &donde, const QString &nombre, const QString &valor)
    {
        m_faltas << QStringLiteral("%1: el valor \"%2\" de %3 no es válido para el SAT.").arg(donde, valor, nombre);
    }
    // A text column whose NULL the complement writes as "0".
    static QString oCero(const Fila &f, const char *col)
    {
        // Looks at the NULL itself, as texto would hide it: a stored empty text stays empty and is
        // left out, while NULL turns into "0". Where the pattern asks for at least three
        // characters, that "0" is then refused with its field named.
        return f.value(QString::fromLatin1(col).toUpper()).isNull() ? QStringLiteral("0") : texto(f, col);
    }
    // Only an empty text counts as missing here. Blanks are written as a value, so that enBlanco
    // can refuse them with a message that shows them.
    void requerido(ElementoCP &e, const QString &nombre, const QString &valor, const QString &donde)
    {
        if (valor.isEmpty())
            falta(donde, nombre);
        else
            e.atributo(nombre, valor);
    }
    // Free text (names, descriptions), cleaned the way every text of the
    // document is and cut to what the schema takes.
    static QString libre(const QString &s, qsizetype largo) { return shell::LimpiarTextoXML(s).trimmed().left(largo); }
    // The same for an optional attribute written whenever its column holds
    // text: a stored value that cleans to nothing is refused with its field
    // named, since no attribute of the complement takes an empty value.
    QString libreGuardado(const QString &s, qsizetype largo, const QString &nombre, const QString &donde)
    {
        // Cleaning turns a stored "   " into nothing, and enBlanco would then have nothing to see.
        // So the comparison with the stored text is made here, and the message quotes that stored
        // text.
        const QString t = libre(s, largo);
        if (t.isEmpty() && !s.isEmpty())
            invalido(donde, nombre, s);
        return t;
    }
    // An RFC cleaned as every text is, never cut: one longer than an RFC is
    // refused with its field named instead of going out as another RFC.
    QString rfc(const QString &valor, const QString &nombre, const QString &donde)
    {
        // A length of -1 makes QString::left return the whole text, so the cut in libre does
        // nothing. The cleaned value is returned even when refused: the falta already keeps the
        // document from being written.
        const QString t = libre(valor, -1);
        if (t.isEmpty() && !valor.isEmpty())
            invalido(donde, nombre, valor);
        else if (t.size() > 13)
            m_faltas << QStringLiteral("%1: el valor \"%2\" de %3 no es válido para el SAT.").arg(donde, t, nombre);
        return t;
    }
    // A typed key (plate, permit, policy, guide, licence) as stored, cut to
    // `largo` characters when one is given, against the schema's pattern on
    // the value as a parser collapses it; a value that does not fit is
    // refused with its field named, and so are blanks alone (enBlanco).
    QString patron(const QString &valor, const QString &nombre, const char *expresion, const QString &donde,
                   qsizetype largo = -1)
    {
        // Differs from comoEsta in taking the pattern as a Latin-1 literal; the cut, the
        // collapsing and the refusal are done there.
        return comoEsta(valor, nombre, QLatin1String(expresion), donde, largo);
    }

    // A text written as stored (cut to `largo` characters when one is given):
    // not cleaned, not trimmed. What the schema would refuse (its pattern on
    // the value as a parser collapses it) is refused with its field named;
    // blanks alone are a stored value, which enBlanco refuses by name.
    QString comoEsta(const QString &valor, const QString &nombre, const QString &expresion, const QString &donde,
                     qsizetype largo = -1)
    {
        // The cut comes before the pattern. A policy of 35 characters with a cut at 30 and the
        // pattern [^|]{3,30} passes as its first 30, while without the cut the same value would be
        // refused. Passing or leaving out largo thus decides between shortening and refusing.
        const QString t = largo < 0 ? valor : valor.left(largo);
        // simplified trims the ends and turns each inner run of blanks into one, so " AB  12 " is
        // tested as "AB 12".
        const QString colapsado = t.simplified();
        // Whether an empty value is allowed is not decided here; the caller says so by handing the
        // result to requerido or opcional.
        if (colapsado.isEmpty())
            return t;
        if (!ProbarExpresionRegular(expresion, colapsado))
            m_faltas << QStringLiteral("%1: el valor \"%2\" de %3 no es válido para el SAT.").arg(donde, colapsado, nombre);
        // The stored text is returned, not the collapsed one, which served the test and the
        // message.
        return t;
    }
    // A key whose schema type keeps blanks (countries, units, currencies,
    // pedimentos): as stored, refused with its field named when blanks
    // surround it.
    QString exacta(const QString &valor, const QString &nombre, const QString &donde)
    {
        // " MEX" is refused and "MEX" passes. Blanks alone pass too, so that the user does not get
        // two messages for the one value.
        if (valor != valor.trimmed() && !valor.trimmed().isEmpty()) // blanks alone: enBlanco
            m_faltas << QStringLiteral("%1: el valor \"%2\" de %3 no es válido para el SAT.").arg(donde, valor, nombre);
        return valor;
    }
    // A goods key the catalogue holds with a hazard value other than "0"
    // (an empty one counts, a NULL does not).
    bool clavePeligrosa(const QString &clave);

    // Each reader adds to the element it is given. Attributes and children go out in the order
    // they were added, so the order of the statements in these methods is the order of the
    // document.
    void raiz(ElementoCP &cp);
    void ubicaciones(ElementoCP &cp);
    ElementoCP domicilio(const Fila &d, const QString &donde);
    void mercancias(ElementoCP &cp);
    void mercancia(ElementoCP &m, const Fila &f);
    void sanitarios(ElementoCP &m, const Fila &f, const QString &donde);
    void detalles(ElementoCP &m, int partida, const QString &donde);
    void autotransporte(ElementoCP &ms);
    void maritimo(ElementoCP &ms);
    void aereo(ElementoCP &ms);
    void ferroviario(ElementoCP &ms);
    void figuras(ElementoCP &cp);

    // Borrowed: the connection must outlive the reader.
    db::Db &m_db;
    QString m_serie;
    qint32 m_folio;
    // Not set means no condition on the branch, which is not the same as a branch with an empty
    // name.
    std::optional<QString> m_sucursal;
    VersionCartaPorte m_version;
    QString m_prefijo;
    QStringList m_faltas;
    // Besides carrying the message it works as a stop: filas, catalogo and clavePeligrosa return
    // at once while it holds text.
    QString m_fallo;
    // Copied from the general data by raiz before the other readers run. They stay empty when that
    // row does not exist, and then no branch that depends on the type or on crossing the border is
    // taken.
    QString m_tipo, m_internac, m_entradaSalida;
    bool m_hayPeligrosos = false;  // a goods key the catalogue marks other than "0"
    bool m_declaraPeligroso = false; // a dangerous line declared so ("Sí"); 3.x asks its insurance
    Decimal m_distancia; // Σ DistanciaRecorrida written on the destinations
};

QList<Fila> Lector::filas(const QString &columnas, const QString &tabla, const QString &resto, const QVariantList &mas)
{
    // With this test the first error is the one kept; a later query cannot cover it with its own.
    // It also means an empty list has two readings, no rows or no read, and code that reports
    // missing rows looks at m_fallo first or relies on it being reported first.
    if (!m_fallo.isEmpty())
        return {};
    return FilasDocumento(m_db, m_serie, m_folio, columnas, tabla, resto, mas, &m_fallo, m_sucursal);
}

// The key goes bound as the one parameter of the query, and col names the column to return from
// its first row.
QString Lector::catalogo(const QString &sql, const QString &clave, const char *col)
{
    // An empty key is not searched: the missing key is reported by the reader that required it.
    if (!m_fallo.isEmpty() || clave.isEmpty())
        return {};
    db::Query q = m_db.query(sql, {clave});
    if (!q.ok()) {
        m_fallo = q.error();
        return {};
    }
    // A key the catalogue does not hold gives an empty text. The callers compare with exact values
    // such as "1", so for them an unknown key simply has no rule.
    return q.next() ? q.text(QString::fromLatin1(col)) : QString();
}

// Wider than the test in mercancia, which acts on "1" and "0,1" alone. This answer feeds
// m_hayPeligrosos, which decides whether a stored environmental insurance is written.
bool Lector::clavePeligrosa(const QString &clave)
{
    if (!m_fallo.isEmpty() || clave.isEmpty())
        return false;
    // Counting gives one row whatever the catalogue holds, so an unknown key yields 0 and a
    // repeated one still yields a plain yes.
    db::Query q = m_db.query(QStringLiteral("SELECT COUNT(*) AS N FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = ? "
                                            "AND M_PELIGROSO IS NOT NULL AND M_PELIGROSO <> '0'"),
                             {clave});
    if (!q.ok()) {
        m_fallo = q.error();
        return false;
    }
    return q.next() && q.integer(QStringLiteral("N")) > 0;
}

// The readers run one after another even when an earlier one refused something, which is how one
// attempt brings the whole list to the user. Their order matters twice: raiz sets the fields the
// others branch on, and the children take their place in the document as they are added.
std::shared_ptr<ElementoCP> Lector::cargar()
{
    auto cp = std::make_shared<ElementoCP>();
    cp->nombre = n("CartaPorte");
    raiz(*cp);
    ubicaciones(*cp);
    // The total distance is the destinations' own, as written.
    for (auto &[nombre, valor] : cp->atributos)
        if (nombre == u"TotalDistRec") {
            // raiz left an empty TotalDistRec for road and rail, which holds the attribute's place
            // among the others. It can be filled now because ubicaciones has added up the
            // distances. For the other transports the attribute does not exist and nothing is
            // asked.
            if (m_distancia.isZero())
                falta(QStringLiteral("Carta Porte"), QStringLiteral("la DistanciaRecorrida de los destinos (TotalDistRec)"));
            // The binding is a reference, so this writes into the tree. Destinations of 25.50 and
            // 10.00 give "35.5".
            valor = plano(m_distancia);
        }
    // Comes after the locations and before the figures, as the children are written.
    mercancias(*cp);
    figuras(*cp);
    enBlanco(*cp, m_faltas);
    // The tree may hold refused or unfinished values by now, so it is handed out only when both
    // lists of trouble are empty.
    if (!m_fallo.isEmpty() || !m_faltas.isEmpty())
        return nullptr;
    return cp;
}

void Lector::raiz(ElementoCP &cp)
{
    const QString donde = QStringLiteral("Carta Porte");
    // One row with the general data; each version below takes from it the columns it has a place
    // for.
    const auto h = primera(QStringLiteral("Version, TranspInternac, EntradaSalidaMerc, PaisOrigenDestino, ViaEntradaSalida, "
                                          "TotalDistRec, TipoCartaPorte, IdCcp, RegimenAduanero, RegistroIstmo, "
                                          "UbicacionPoloOrigen, UbicacionPoloDestino"),
                           QStringLiteral("CP2_CARTAPORTE"));
    // The other readers still run after this return, but with the transport type empty: no
    // transport is read and no border data is asked for.
    if (!h) {
        // A failed query also gives no row, and saying then that the data does not exist would be
        // untrue.
        if (m_fallo.isEmpty())
            m_faltas << QStringLiteral("El documento no tiene los datos generales de su Carta Porte.");
        return;
    }
    // These three must be set before any other reader is called: they decide which attributes of a
    // location, which customs papers and which transport are read.
    m_tipo = texto(*h, "TipoCartaPorte");
    m_internac = texto(*h, "TranspInternac");
    m_entradaSalida = texto(*h, "EntradaSalidaMerc");
    // Every version writes its stored version (a NULL one is the version of
    // the document's complement code); each schema fixes its own value, so
    // any other is refused by name before sealing.
    {
        // For V31 a NULL gives "3.1" and passes, and a stored "3.0" is refused. A stored empty
        // text is not NULL and is refused as well.
        const QString version = h->value(QStringLiteral("VERSION")).isNull() ? textoVersion(m_version) : texto(*h, "Version");
        if (version != textoVersion(m_version))
            invalido(donde, QStringLiteral("Version"), version);
        cp.atributo(QStringLiteral("Version"), version);
    }
    // The identifier came with 3.0, so a 2.0 document is not asked for it.
    if (!v20())
        requerido(cp, QStringLiteral("IdCCP"), texto(*h, "IdCcp"), donde);
    requerido(cp, QStringLiteral("TranspInternac"), m_internac, donde);

    // Only 3.1 has the list of regimes, so no query runs for the other versions. The rows are read
    // here and used at the end, once the attributes of the root are done.
    const QList<Fila> regimenes =
        !v31() ? QList<Fila>()
               : filas(QStringLiteral("PartidaRegimen, RegimenAduanero"), QStringLiteral("CP31_REGIMENESADUANEROS"),
                       QStringLiteral("ORDER BY PartidaRegimen"));
    // 3.0 takes one regime, the root's own as stored, once the direction is known.
    if (m_version == VersionCartaPorte::V30 && m_internac == kSi && !m_entradaSalida.isEmpty())
        requerido(cp, QStringLiteral("RegimenAduanero"), texto(*h, "RegimenAduanero"), donde);
    // A stored 2.0 document is rewritten as it was stamped: the 2.0 schema
    // leaves these three to the document.
    const auto internacional = [&](const QString &nombre, const QString &valor) {
        // The one place where the versions part on these attributes: 2.0 leaves out an empty one,
        // while 3.x records it as missing.
        if (v20())
            cp.opcional(nombre, valor);
        else
            requerido(cp, nombre, valor, donde);
    };
    // With any other value the three stay out of the document, even when the row still holds them
    // from an earlier capture.
    if (m_internac == kSi) {
        internacional(QStringLiteral("EntradaSalidaMerc"), m_entradaSalida);
        internacional(QStringLiteral("PaisOrigenDestino"), exacta(texto(*h, "PaisOrigenDestino"), QStringLiteral("PaisOrigenDestino"), donde));
        internacional(QStringLiteral("ViaEntradaSalida"), texto(*h, "ViaEntradaSalida"));
    }
    // Derived from the destinations once they are read (never the typed total).
    if (m_tipo == u"Federal" || m_tipo == u"Ferroviario")
        cp.atributo(QStringLiteral("TotalDistRec"), QString());
    // What follows, the isthmus registry and the list of regimes, has no place in 2.0.
    if (v20())
        return;
    const QString istmo = texto(*h, "RegistroIstmo");
    cp.opcional(QStringLiteral("RegistroISTMO"), istmo);
    // The two poles are asked for with "Sí" alone; with another answer they are not written,
    // stored or not.
    if (istmo == kSi) {
        requerido(cp, QStringLiteral("UbicacionPoloOrigen"), texto(*h, "UbicacionPoloOrigen"), donde);
        requerido(cp, QStringLiteral("UbicacionPoloDestino"), texto(*h, "UbicacionPoloDestino"), donde);
    }
    if (!v31())
        return;
    // Asked of international transports. A national one with regimes stored still gets them
    // written by the block below.
    if (regimenes.isEmpty() && m_internac == kSi)
        falta(donde, QStringLiteral("RegimenAduanero"));
    if (!regimenes.isEmpty()) {
        // The braces fill name, attributes and children in that order; the layout members keep
        // their defaults until set.
        ElementoCP lista{n("RegimenesAduaneros"), {}, {}};
        for (const Fila &r : regimenes) {
            ElementoCP e{n("RegimenAduaneroCCP"), {}, {}};
            // The falta names the row by its number, as in "Régimen aduanero 2", because several
            // may be stored.
            requerido(e, QStringLiteral("RegimenAduanero"), texto(r, "RegimenAduanero"),
                      QStringLiteral("Régimen aduanero %1").arg(texto(r, "PartidaRegimen")));
            // The regimes, their end tag and the locations' start tag share one line.
            e.blanco = true;
            // Set before the element is added, since hijos keeps a copy: a flag set on e
            // afterwards would not reach the tree.
            e.sinSalto = true;
            lista.hijos << e;
        }
        // Each sinSalto acts on what comes next. The first regime's joins the second to its line,
        // the last one's joins the closing tag of the list, and this one joins the start tag of
        // the locations, which cargar adds right after.
        lista.sinSalto = true;
        cp.hijos << lista;
    }
}

// Serves the locations and the figures. Both have the same ten columns in their own tables, and
// donde tells in the messages whose address it is.
ElementoCP Lector::domicilio(const Fila &d, const QString &donde)
{
    ElementoCP e{n("Domicilio"), {}, {}};
    e.opcional(QStringLiteral("Calle"), comoEsta(texto(d, "Calle"), QStringLiteral("Calle"), "[^|]{1,100}", donde));
    e.opcional(QStringLiteral("NumeroExterior"), guardado(d, "NumeroExterior"));
    e.opcional(QStringLiteral("NumeroInterior"), guardado(d, "NumeroInterior"));
    e.opcional(QStringLiteral("Colonia"), guardado(d, "Colonia"));
    e.opcional(QStringLiteral("Localidad"), guardado(d, "Localidad"));
    e.opcional(QStringLiteral("Referencia"), comoEsta(texto(d, "Referencia"), QStringLiteral("Referencia"), "[^|]{1,250}", donde));
    e.opcional(QStringLiteral("Municipio"), guardado(d, "Municipio"));
    // The three required parts are reported with this longer name, for instance "Ubicación 2,
    // domicilio: falta Estado."
    const QString dom = donde + QStringLiteral(", domicilio");
    requerido(e, QStringLiteral("Estado"), guardado(d, "Estado"), dom);
    // exacta looks for blanks around the code and requerido for a missing one; at most one of the
    // two speaks, as an empty value has no blanks.
    requerido(e, QStringLiteral("Pais"), exacta(guardado(d, "Pais"), QStringLiteral("Pais"), dom), dom);
    requerido(e, QStringLiteral("CodigoPostal"), guardado(d, "CodigoPostal"), dom);
    return e;
}

// Besides writing the locations, this adds up m_distancia, which cargar needs for the total.
void Lector::ubicaciones(ElementoCP &cp)
{
    const QList<Fila> us = filas(QStringLiteral("PartidaUbicaciones, TipoUbicacion, IDUbicacion, RFCRemitenteDestinatario, "
                                                "NombreRemitenteDestinatario, NumRegIdTrib, ResidenciaFiscal, NumEstacion, "
                                                "NombreEstacion, NavegacionTrafico, FechaHoraSalidaLlegada, TipoEstacion, "
                                                "DistanciaRecorrida"),
                                 QStringLiteral("CP2_UBICACIONES"), QStringLiteral("ORDER BY PartidaUbicaciones"));
    // Without this return a failed read would go on to complain about too few locations, which
    // nobody knows.
    if (!m_fallo.isEmpty())
        return;
    ElementoCP lista{n("Ubicaciones"), {}, {}};
    for (const Fila &u : us) {
        // A row with neither type nor RFC is no location.
        if (texto(u, "TipoUbicacion").isEmpty() && texto(u, "RFCRemitenteDestinatario").isEmpty())
            continue;
        // Used for the messages as text. The query for the address below binds the row's own value
        // instead.
        const QString partida = texto(u, "PartidaUbicaciones");
        const QString donde = QStringLiteral("Ubicación %1").arg(partida);
        ElementoCP e{n("Ubicacion"), {}, {}};
        const QString tipoUbicacion = texto(u, "TipoUbicacion");
        requerido(e, QStringLiteral("TipoUbicacion"), tipoUbicacion, donde);
        e.opcional(QStringLiteral("IDUbicacion"), guardado(u, "IDUbicacion"));
        // this-> is needed because the local variable carries the name of the method and hides it.
        const QString rfc = this->rfc(texto(u, "RFCRemitenteDestinatario"), QStringLiteral("RFCRemitenteDestinatario"), donde);
        requerido(e, QStringLiteral("RFCRemitenteDestinatario"), rfc, donde);
        e.opcional(QStringLiteral("NombreRemitenteDestinatario"),
                   libreGuardado(texto(u, "NombreRemitenteDestinatario"), 254, QStringLiteral("NombreRemitenteDestinatario"), donde));
        // The residence and the station name follow the stored tax id and
        // station, written or not.
        const QString regId = guardado(u, "NumRegIdTrib");
        // XEXX010101000 is the SAT's generic RFC for foreigners. The stored text is compared, not
        // the cleaned one, so the match must be exact.
        const bool extranjero = texto(u, "RFCRemitenteDestinatario") == u"XEXX010101000";
        if (extranjero)
            e.opcional(QStringLiteral("NumRegIdTrib"), regId);
        // Hangs on the stored tax id and not on extranjero: a location with another RFC leaves the
        // tax id out and still writes its residence.
        if (!regId.isEmpty())
            e.opcional(QStringLiteral("ResidenciaFiscal"), exacta(guardado(u, "ResidenciaFiscal"), QStringLiteral("ResidenciaFiscal"), donde));
        const QString numEstacion = guardado(u, "NumEstacion");
        // Road transport has no stations, so a number left in the row is not written.
        if (m_tipo != u"Federal")
            e.opcional(QStringLiteral("NumEstacion"), numEstacion);
        if (!numEstacion.isEmpty())
            e.opcional(QStringLiteral("NombreEstacion"),
                       comoEsta(texto(u, "NombreEstacion"), QStringLiteral("NombreEstacion"), "[^|]{1,50}", donde));
        if (m_tipo == u"Maritimo")
            e.opcional(QStringLiteral("NavegacionTrafico"), guardado(u, "NavegacionTrafico"));
        // A date that cannot be read comes back empty from fechaHora and is reported as missing.
        requerido(e, QStringLiteral("FechaHoraSalidaLlegada"),
                  fechaHora(u, "FechaHoraSalidaLlegada", QStringLiteral("yyyy-MM-ddTHH:mm:ss")), donde);
        if (m_tipo == u"Maritimo" || m_tipo == u"Ferroviario" || m_tipo == u"Aereo")
            e.opcional(QStringLiteral("TipoEstacion"), guardado(u, "TipoEstacion"));
        // Only a destination by road or rail carries a distance. The comparison is strict, so 0.01
        // itself is taken as no distance, like 0 and NULL.
        const Decimal distancia = numero(u, "DistanciaRecorrida");
        if (tipoUbicacion == u"Destino" && (m_tipo == u"Ferroviario" || m_tipo == u"Federal") &&
            distancia > Decimal::fromString(u"0.01")) {
            e.atributo(QStringLiteral("DistanciaRecorrida"), fijo(distancia, 2));
            // The two-decimal text is added, not the stored number, so the total always equals the
            // sum of what the reader of the document sees: two stored 10.004 are written as 10.00
            // each and add 20.00, not 20.008.
            m_distancia += Decimal::fromString(fijo(distancia, 2));
        }

        // The address is found by the number of its location, bound as it came from the row. A
        // location has one address; if more were stored the lowest number is taken.
        const QList<Fila> ds = filas(QStringLiteral("Calle, NumeroExterior, NumeroInterior, Colonia, Localidad, Referencia, "
                                                    "Municipio, Estado, Pais, CodigoPostal"),
                                     QStringLiteral("CP2_U_UBICACIONESDOMICILIO"),
                                     QStringLiteral("AND PartidaUbic = ? ORDER BY PartidaUbicDomic"), {u.value(QStringLiteral("PARTIDAUBICACIONES"))});
        // No rail location, and no intermediate station (type 02), carries an address.
        const bool conDomicilio = m_tipo != u"Ferroviario" && guardado(u, "TipoEstacion") != u"02";
        if (!ds.isEmpty() && conDomicilio)
            e.hijos << domicilio(ds.first(), donde);
        lista.hijos << e;
    }
    // Counted as written: a row passed over is no location.
    if (lista.hijos.size() < 2)
        m_faltas << QStringLiteral("La Carta Porte necesita al menos dos ubicaciones (origen y destino); tiene %1.").arg(lista.hijos.size());
    // Added even when there are too few, since the falta already keeps the tree from leaving
    // cargar.
    cp.hijos << lista;
}

// Reads the totals, then the goods lines and last the transport, which is a child of the goods
// element and not of the root.
void Lector::mercancias(ElementoCP &cp)
{
    const QString donde = QStringLiteral("Mercancías");
    ElementoCP ms{n("Mercancias"), {}, {}};
    const auto t = primera(QStringLiteral("PesoBrutoTotal, UnidadPeso, PesoNetoTotal, NumTotalMercancias, CargoPorTasacion, "
                                          "LogisticaInversaRecoleccionDevolucion"),
                           QStringLiteral("CP2_MERCANCIAS"));
    // The return skips the goods lines as well, so with no totals row their gaps are not listed
    // until the totals exist.
    if (!t) {
        if (m_fallo.isEmpty())
            m_faltas << QStringLiteral("El documento no tiene los totales de las mercancías de su Carta Porte.");
        return;
    }
    // Placeholder: the gross total is derived from the lines read below.
    ms.atributo(QStringLiteral("PesoBrutoTotal"), QString());
    // Besides being written, the unit decides below where the gross weight comes from.
    const QString unidadPeso = guardado(*t, "UnidadPeso");
    requerido(ms, QStringLiteral("UnidadPeso"), unidadPeso, donde);
    // The net weight is tested as written (the schema refuses 0.000), and so
    // is the 3.x valuation charge; 2.0 writes any stored charge.
    const QString neto = fijo(numero(*t, "PesoNetoTotal"), 3);
    // A stored 0.0004 is written with three decimals as 0.000, and that is what is tested, so it
    // is left out.
    if (!Decimal::fromString(neto).isZero())
        ms.atributo(QStringLiteral("PesoNetoTotal"), neto);
    // All the columns any version or sector may need are read in one go; mercancia and sanitarios
    // choose among them.
    const QList<Fila> items = filas(
        QStringLiteral("PartidaMercancia, BienesTransp, ClaveSTCC, Descripcion, Cantidad, ClaveUnidad, Unidad, Dimensiones, "
                       "MaterialPeligroso, CveMaterialPeligroso, Embalaje, DescripEmbalaje, PesoEnKg, ValorMercancia, Moneda, "
                       "FraccionArancelaria, UUIDComercioExt, SectorCofepris, NombreIngredienteActivo, NomQuimico, "
                       "DenominacionGenericaProd, DenominacionDistintivaProd, Fabricante, FechaCaducidad, LoteMedicamento, "
                       "FormaFarmaceutica, CondicionesEspTransp, RegistroSanitarioFolioAutorizacion, PermisoImportacion, "
                       "FolioImpoVucem, NumCas, RazonSocialEmpImp, NumRegSanPlagCofepris, DatosFabricante, DatosFormulador, "
                       "DatosMaquilador, UsoAutorizado, TipoMateria, DescripcionMateria"),
        QStringLiteral("CP2_M_MERCANCIA"), QStringLiteral("ORDER BY PartidaMercancia"));
    // The count and, in kilograms, the gross weight are the goods lines' own,
    // whatever total was stored; another unit keeps the total as captured.
    ms.atributo(QStringLiteral("NumTotalMercancias"), QString::number(items.size()));
    // Adds the weights as the lines write them, with three decimals each, so the total matches the
    // sum of the PesoEnKg in the document.
    Decimal bruto;
    for (const Fila &f : items)
        bruto += Decimal::fromString(fijo(numero(f, "PesoEnKg"), 3));
    // Index 0 is the PesoBrutoTotal placed first above; an attribute added before it would receive
    // the weight instead. In KGM, lines of 10.5 and 4.25 give "14.750" whatever the totals row
    // says.
    ms.atributos[0].second = fijo(unidadPeso == u"KGM" ? bruto : numero(*t, "PesoBrutoTotal"), 3);
    const QString cargo = fijo(numero(*t, "CargoPorTasacion"), 2);
    // The versions test different things: a stored 0.004 is not zero, so 2.0 writes it as "0.00",
    // while 3.x tests that "0.00" and leaves the attribute out.
    if (!(v20() ? numero(*t, "CargoPorTasacion") : Decimal::fromString(cargo)).isZero())
        ms.atributo(QStringLiteral("CargoPorTasacion"), cargo);
    if (!v20())
        ms.opcional(QStringLiteral("LogisticaInversaRecoleccionDevolucion"), texto(*t, "LogisticaInversaRecoleccionDevolucion"));
    // An empty list after a failed read proves nothing about the goods, hence the second
    // condition.
    if (items.isEmpty() && m_fallo.isEmpty())
        m_faltas << QStringLiteral("La Carta Porte no tiene mercancías.");
    for (const Fila &f : items) {
        // A goods line without its number cannot be written: its details are
        // found by that number, and the document stops here.
        if (f.value(QStringLiteral("PARTIDAMERCANCIA")).isNull()) {
            // Put in m_fallo and not among the faltas, so that no further query runs. The goods
            // element is not added to the root, and ArbolCartaPorte reports this text as the
            // reason.
            m_fallo = QStringLiteral("una mercancía no tiene número de partida (PartidaMercancia)");
            return;
        }
        ElementoCP m{n("Mercancia"), {}, {}};
        // Also raises the two danger flags, which autotransporte reads for the insurance; for that
        // reason the loop must be over before the transport is read.
        mercancia(m, f);
        ms.hijos << m;
    }
    // The type chooses one reader at most, so a document carries a single means of transport. The
    // texts must match exactly, without accents: "Maritimo", "Aereo".
    if (m_tipo == u"Federal")
        autotransporte(ms);
    else if (m_tipo == u"Maritimo")
        maritimo(ms);
    else if (m_tipo == u"Aereo")
        aereo(ms);
    else if (m_tipo == u"Ferroviario")
        ferroviario(ms);
    cp.hijos << ms;
}

// Fills one goods line. The sequence of attributes and children below is the sequence written, so
// a new field goes where the schema places it.
void Lector::mercancia(ElementoCP &m, const Fila &f)
{
    const QString partida = texto(f, "PartidaMercancia");
    const QString donde = QStringLiteral("Mercancía %1").arg(partida);
    const QString bienes = guardado(f, "BienesTransp");
    // The same key is looked up twice in the catalogue further down, so an empty one, reported
    // here, leaves the line with no hazard rule.
    requerido(m, QStringLiteral("BienesTransp"), bienes, donde);
    m.opcional(QStringLiteral("ClaveSTCC"), guardado(f, "ClaveSTCC"));
    // 3.0 cleans the first 1000 stored characters (what cleaning lengthens past
    // the schema's 1000 is refused by name); 2.0 trims the cleaned text, then
    // cuts it; 3.1 cuts the cleaned text, then trims it.
    const QString limpia = shell::LimpiarTextoXML(texto(f, "Descripcion"));
    // The order of cutting and trimming shows when blanks lead: if the cleaned text is five blanks
    // and then 1000 characters, 2.0 trims first and keeps all 1000, whereas 3.1 cuts first, loses
    // five at the end and keeps 995.
    const QString descripcion =
        m_version == VersionCartaPorte::V30
            ? comoEsta(shell::LimpiarTextoXML(texto(f, "Descripcion").left(1000)).trimmed(), QStringLiteral("Descripcion"),
                       QStringLiteral("[^|]{1,1000}"), donde)
        : v20() ? limpia.trimmed().left(1000)
                : limpia.left(1000).trimmed();
    requerido(m, QStringLiteral("Descripcion"), descripcion, donde);
    // Written in every case, with six decimals; a quantity not captured goes out as zero and is
    // not reported here.
    m.atributo(QStringLiteral("Cantidad"), fijo(numero(f, "Cantidad"), 6));
    requerido(m, QStringLiteral("ClaveUnidad"), exacta(guardado(f, "ClaveUnidad"), QStringLiteral("ClaveUnidad"), donde), donde);
    // The last argument cuts to 20 before the pattern is tried, so a long unit is shortened and
    // not refused.
    m.opcional(QStringLiteral("Unidad"), comoEsta(texto(f, "Unidad"), QStringLiteral("Unidad"), "[^|]{1,20}", donde, 20));
    m.opcional(QStringLiteral("Dimensiones"), exacta(guardado(f, "Dimensiones"), QStringLiteral("Dimensiones"), donde));

    // Three outcomes matter: "1", dangerous; "0,1", the line itself must say; anything else, an
    // unknown key included, and the line carries no hazard data.
    const QString peligro = catalogo(QStringLiteral("SELECT M_PELIGROSO FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = ?"), bienes,
                                     "M_PELIGROSO");
    // What the line declares. It is asked for when the catalogue gives "1" or "0,1", and in the
    // other cases it is not written even if stored.
    const QString material = guardado(f, "MaterialPeligroso");
    if (peligro == u"1" || peligro == u"0,1")
        requerido(m, QStringLiteral("MaterialPeligroso"), material, donde);
    // A key that may be dangerous ("0,1") carries its hazard data as stored;
    // a line declared dangerous must have them.
    const bool peligroso = (peligro == u"1" && material == kSi) || peligro == u"0,1";
    // The two flags differ on purpose. A key marked "0,1" on a line declared "No" raises this one
    // and not the next, so a stored environmental insurance is written but a missing one is not
    // asked for. Both hold for the whole document: one line is enough to raise them.
    m_hayPeligrosos = m_hayPeligrosos || clavePeligrosa(bienes);
    m_declaraPeligroso = m_declaraPeligroso || (peligroso && material == kSi);
    // Key "1" with "Sí" enters and with "No" does not; key "0,1" enters with either answer, and
    // with "No" its data are optional.
    if (peligroso) {
        const QString clave = guardado(f, "CveMaterialPeligroso");
        // 2.0 leaves out the hazard key and packaging it does not have.
        if (material == kSi && !v20()) {
            requerido(m, QStringLiteral("CveMaterialPeligroso"), clave, donde);
            requerido(m, QStringLiteral("Embalaje"), guardado(f, "Embalaje"), donde);
        } else {
            // Without the hazard key its packaging is left out too, even when stored, as it would
            // describe nothing.
            m.opcional(QStringLiteral("CveMaterialPeligroso"), clave);
            if (!clave.isEmpty())
                m.opcional(QStringLiteral("Embalaje"), guardado(f, "Embalaje"));
        }
        // The description of the packaging follows the same rule in every version: it goes with a
        // hazard key.
        if (!clave.isEmpty())
            m.opcional(QStringLiteral("DescripEmbalaje"),
                       comoEsta(texto(f, "DescripEmbalaje"), QStringLiteral("DescripEmbalaje"), "[^|]{1,100}", donde, 100));
    }

    // Called at this point, and not with the details, because it adds attributes of the line that
    // come before PesoEnKg.
    if (!v20())
        sanitarios(m, f, donde);
    // The same three decimals that mercancias adds up for the gross total; the two must stay
    // equal.
    m.atributo(QStringLiteral("PesoEnKg"), fijo(numero(f, "PesoEnKg"), 3));
    // The value of the goods goes by air only; its currency with any value.
    const Decimal valor = numero(f, "ValorMercancia");
    // A line worth 500 MXN writes value and currency by air and the currency alone by any other
    // transport. With no value, a stored currency is left out.
    if (!valor.isZero()) {
        if (m_tipo == u"Aereo")
            m.atributo(QStringLiteral("ValorMercancia"), plano(valor));
        m.opcional(QStringLiteral("Moneda"), exacta(guardado(f, "Moneda"), QStringLiteral("Moneda"), donde));
    }
    // The tariff code belongs to goods that cross the border; elsewhere a stored one is not
    // written.
    if (m_internac == kSi)
        m.opcional(QStringLiteral("FraccionArancelaria"), guardado(f, "FraccionArancelaria"));
    m.opcional(QStringLiteral("UUIDComercioExt"), exacta(guardado(f, "UUIDComercioExt"), QStringLiteral("UUIDComercioExt"), donde));
    const QString materia = guardado(f, "TipoMateria");
    if (!v20()) {
        // Required of international goods. In a national transport the type itself is not written,
        // though it still decides about the description below.
        if (m_internac == kSi)
            requerido(m, QStringLiteral("TipoMateria"), materia, donde);
        // Its description goes with type 05 whether the transport crosses the border or not.
        if (materia == u"05")
            requerido(m, QStringLiteral("DescripcionMateria"),
                      comoEsta(texto(f, "DescripcionMateria"), QStringLiteral("DescripcionMateria"), "[^|]{1,50}", donde), donde);
    }
    // Last, because it adds the children of the line, all of them found by this number. mercancias
    // has already made sure that it is not NULL.
    detalles(m, static_cast<int>(f.value(QStringLiteral("PARTIDAMERCANCIA")).toLongLong()), donde);
}

// Sanitary data (3.x): which values each COFEPRIS sector asks for.
void Lector::sanitarios(ElementoCP &m, const Fila &f, const QString &donde)
{
    // The sector key, such as "01" or "04", drives the rest of the method. When it is empty no
    // en() test holds, and the sector values are neither written nor asked for.
    const QString sector = guardado(f, "SectorCofepris");
    // Import permits and importer data are asked for when goods enter the country, not when they
    // leave it.
    const bool entrada = m_internac == kSi && m_entradaSalida == u"Entrada";
    // True when the line's sector is one of those listed; the calls below read as a table of
    // sector against field.
    auto en = [&](std::initializer_list<const char *> sectores) {
        for (const char *s : sectores)
            if (sector == QLatin1String(s))
                return true;
        return false;
    };
    // As stored; each text within the schema's length.
    auto pide = [&](bool cuando, const QString &nombre, const char *col, int maximo = 1000) {
        // A value that applies is required, one that does not is left out even if stored. The
        // pattern is built from maximo, so with 150 it is [^|]{1,150}, and a longer text is
        // refused and not cut.
        if (cuando)
            requerido(m, nombre, comoEsta(texto(f, col), nombre, QStringLiteral("[^|]{1,%1}").arg(maximo), donde), donde);
    };
    // From here on each call adds its attribute in the order of the schema, so these lines cannot
    // be sorted by sector.
    m.opcional(QStringLiteral("SectorCOFEPRIS"), sector);
    pide(en({"02", "05"}), QStringLiteral("NombreIngredienteActivo"), "NombreIngredienteActivo");
    pide(en({"02", "04"}), QStringLiteral("NomQuimico"), "NomQuimico", 150);
    pide(en({"01", "03"}), QStringLiteral("DenominacionGenericaProd"), "DenominacionGenericaProd", 50);
    pide(en({"01", "03"}), QStringLiteral("DenominacionDistintivaProd"), "DenominacionDistintivaProd", 50);
    pide(en({"01", "02", "03"}), QStringLiteral("Fabricante"), "Fabricante", 240);
    // A line stored without its expiry date carries the date of the run.
    if (en({"01", "02", "03"})) {
        const QString formato = QStringLiteral("yyyy-MM-dd");
        // Only NULL takes the current date. A stored value that cannot be read as a date gives an
        // empty text, and requerido reports it.
        const QString caducidad = f.value(QStringLiteral("FECHACADUCIDAD")).isNull() ? QDate::currentDate().toString(formato)
                                                                                     : fechaHora(f, "FechaCaducidad", formato);
        requerido(m, QStringLiteral("FechaCaducidad"), caducidad, donde);
    }
    pide(en({"01", "02", "03"}), QStringLiteral("LoteMedicamento"), "LoteMedicamento", 10);
    pide(en({"01", "02", "03"}), QStringLiteral("FormaFarmaceutica"), "FormaFarmaceutica");
    pide(en({"01", "02", "03"}), QStringLiteral("CondicionesEspTransp"), "CondicionesEspTransp");
    pide(en({"01", "03"}), QStringLiteral("RegistroSanitarioFolioAutorizacion"), "RegistroSanitarioFolioAutorizacion", 15);
    // Needs both: goods entering the country and one of the three sectors.
    pide(entrada && en({"01", "02", "03"}), QStringLiteral("PermisoImportacion"), "PermisoImportacion", 6);
    // 3.1 asks for the VUCEM folio of sanitary imports only; 3.0 of any import.
    pide(entrada && sector != u"03" && (!v31() || !sector.isEmpty()), QStringLiteral("FolioImpoVUCEM"), "FolioImpoVucem", 25);
    pide(en({"04"}), QStringLiteral("NumCAS"), "NumCas", 15);
    // The importer's name is asked for sector 04, and for entries alone.
    pide(entrada && en({"04"}), QStringLiteral("RazonSocialEmpImp"), "RazonSocialEmpImp", 80);
    pide(en({"05"}), QStringLiteral("NumRegSanPlagCOFEPRIS"), "NumRegSanPlagCofepris", 60);
    pide(en({"05"}), QStringLiteral("DatosFabricante"), "DatosFabricante", 600);
    pide(en({"05"}), QStringLiteral("DatosFormulador"), "DatosFormulador", 600);
    pide(en({"05"}), QStringLiteral("DatosMaquilador"), "DatosMaquilador", 600);
    pide(en({"05"}), QStringLiteral("UsoAutorizado"), "UsoAutorizado");

}

// Adds the children of a goods line in their written order: customs papers, waybills, quantities
// carried and, by sea, the weight detail.
void Lector::detalles(ElementoCP &m, int partida, const QString &donde)
{
    // Bound in every query below, as each of those tables is keyed by the number of the goods
    // line.
    const QVariantList p{partida};
    // The goods item keeps its end tag (on its own line) in a maritime
    // document or with customs rows stored, written or not.
    m.conCierre = m_tipo == u"Maritimo"
                  || !filas(QStringLiteral("PartidaMercancia"),
                            v20() ? QStringLiteral("CP2_M_MERCANCIAPEDIMENTOS") : QStringLiteral("CP2_M_MERCANCIADOCADUANERA"),
                            QStringLiteral("AND PartidaMercancia = ?"), p)
                          .isEmpty();
    // The versions keep their customs papers in different tables: pedimentos alone in 2.0, papers
    // of several types from 3.0 on.
    if (v20()) {
        // Pedimentos go with goods entering the country; an empty one is left out.
        if (m_internac == kSi && m_entradaSalida == u"Entrada")
            for (const Fila &d : filas(QStringLiteral("Pedimento"), QStringLiteral("CP2_M_MERCANCIAPEDIMENTOS"),
                                       QStringLiteral("AND PartidaMercancia = ? ORDER BY PartidaMercPedimento"), p)) {
                // Written as stored. This is an element per pedimento, so several rows give
                // several elements.
                const QString pedimento = texto(d, "Pedimento");
                if (pedimento.isEmpty())
                    continue;
                ElementoCP e{n("Pedimentos"), {}, {}};
                e.atributo(QStringLiteral("Pedimento"), pedimento);
                m.hijos << e;
            }
    } else if (m_internac == kSi && (m_entradaSalida == u"Entrada" || m_entradaSalida == u"Salida")) {
        // Reached in 3.x for goods that enter or leave the country. With the direction missing no
        // papers are read, and raiz has already reported it.
        for (const Fila &d : filas(QStringLiteral("TipoDocumento, NumPedimento, IdentDocAduanero, RFCImpo"),
                                   QStringLiteral("CP2_M_MERCANCIADOCADUANERA"),
                                   QStringLiteral("AND PartidaMercancia = ? ORDER BY PartidaMercDocAduanera"), p)) {
            // A row without its type names no paper and is passed over without a message.
            const QString tipo = guardado(d, "TipoDocumento");
            if (tipo.isEmpty())
                continue;
            ElementoCP e{n("DocumentacionAduanera"), {}, {}};
            e.atributo(QStringLiteral("TipoDocumento"), tipo);
            // Kept apart because the RFC test below looks at what is stored, whatever the type of
            // the paper.
            const QString pedimento = guardado(d, "NumPedimento");
            // Type 01 is a pedimento. Its number is asked for on entry; on leaving, the element
            // goes with its type and no number. The other types carry an identifier in place of
            // the number, in both directions.
            if (tipo == u"01") {
                if (m_entradaSalida == u"Entrada")
                    requerido(e, QStringLiteral("NumPedimento"),
                              exacta(pedimento, QStringLiteral("NumPedimento"), donde + QStringLiteral(", documento aduanero")),
                              donde + QStringLiteral(", documento aduanero"));
            } else {
                requerido(e, QStringLiteral("IdentDocAduanero"),
                          comoEsta(texto(d, "IdentDocAduanero"), QStringLiteral("IdentDocAduanero"), "[^|]{1,150}", donde),
                          donde + QStringLiteral(", documento aduanero"));
            }
            // The importer's RFC follows a stored pedimento, written or not.
            if (!pedimento.isEmpty())
                requerido(e, QStringLiteral("RFCImpo"), guardado(d, "RFCImpo"),
                          donde + QStringLiteral(", documento aduanero"));
            m.hijos << e;
        }
    }
    for (const Fila &g : filas(QStringLiteral("NumeroGuiaIdentificacion, DescripGuiaIdentificacion, PesoGuiaIdentificacion"),
                               QStringLiteral("CP2_M_MERCANCIAGUIASIDENTIFICACION"),
                               QStringLiteral("AND PartidaMercancia = ? ORDER BY PartidaMercGuia"), p)) {
        // A row without its number is taken as not captured. One with a number must then have a
        // description.
        if (texto(g, "NumeroGuiaIdentificacion").isEmpty())
            continue;
        ElementoCP e{n("GuiasIdentificacion"), {}, {}};
        const QString dg = donde + QStringLiteral(", guía de identificación");
        // Not cut: a number under 10 or over 30 characters is refused, since a shortened waybill
        // would name another shipment.
        requerido(e, QStringLiteral("NumeroGuiaIdentificacion"), patron(texto(g, "NumeroGuiaIdentificacion"), QStringLiteral("NumeroGuiaIdentificacion"), "[^|]{10,30}", dg), dg);
        requerido(e, QStringLiteral("DescripGuiaIdentificacion"),
                  comoEsta(texto(g, "DescripGuiaIdentificacion"), QStringLiteral("DescripGuiaIdentificacion"), "[^|]{1,1000}", dg), dg);
        e.atributo(QStringLiteral("PesoGuiaIdentificacion"), fijo(numero(g, "PesoGuiaIdentificacion"), 3));
        m.hijos << e;
    }
    // The stored transport key stays out: a document carries one means of
    // transport, so the SAT does not ask for CvesTransporte.
    for (const Fila &c : filas(QStringLiteral("Cantidad, IDOrigen, IDDestino"), QStringLiteral("CP2_M_MERCANCIACANTIDADTRANSPORTA"),
                               QStringLiteral("AND PartidaMercancia = ? ORDER BY PartidaMercCantTransp"), p)) {
        // Tells how much of the goods goes from which location to which, by the identifiers
        // written in the locations; both ends are required.
        ElementoCP e{n("CantidadTransporta"), {}, {}};
        const QString dc = donde + QStringLiteral(", cantidad transportada");
        e.atributo(QStringLiteral("Cantidad"), fijo(numero(c, "Cantidad"), 6));
        requerido(e, QStringLiteral("IDOrigen"), guardado(c, "IDOrigen"), dc);
        requerido(e, QStringLiteral("IDDestino"), guardado(c, "IDDestino"), dc);
        m.hijos << e;
    }
    if (m_tipo == u"Maritimo") {
        const QList<Fila> ds = filas(QStringLiteral("UnidadPesoMerc, PesoBruto, PesoNeto, PesoTara, NumPiezas"),
                                     QStringLiteral("CP2_M_MERCANCIADETALLEMERCANCIA"),
                                     QStringLiteral("AND PartidaMercancia = ? ORDER BY PartidaMercancia"), p);
        // One detail per goods line. A maritime line stored without it goes without the element
        // and is not reported.
        if (!ds.isEmpty()) {
            const Fila &d = ds.first();
            ElementoCP e{n("DetalleMercancia"), {}, {}};
            requerido(e, QStringLiteral("UnidadPesoMerc"), guardado(d, "UnidadPesoMerc"),
                      donde + QStringLiteral(", detalle"));
            e.atributo(QStringLiteral("PesoBruto"), fijo(numero(d, "PesoBruto"), 3));
            e.atributo(QStringLiteral("PesoNeto"), fijo(numero(d, "PesoNeto"), 3));
            e.atributo(QStringLiteral("PesoTara"), fijo(numero(d, "PesoTara"), 3));
            // Taken as text and trimmed, so a stored " 12 " is written as "12".
            const QString piezas = texto(d, "NumPiezas").trimmed();
            // No pieces and zero pieces are the same refusal, and the message shows "0" for both.
            if (piezas.isEmpty() || piezas == u"0")
                invalido(donde + QStringLiteral(", detalle"), QStringLiteral("NumPiezas"), QStringLiteral("0"));
            else
                e.atributo(QStringLiteral("NumPiezas"), piezas);
            m.hijos << e;
        }
    }
}

// Adds in order the permit, the vehicle, the insurance and the trailers. It reads the danger
// flags, so the goods lines must have been read before.
void Lector::autotransporte(ElementoCP &ms)
{
    const QString donde = QStringLiteral("Autotransporte");
    ElementoCP a{n("Autotransporte"), {}, {}};
    // One row with the permit. In 3.x the reader goes on without it so that gaps in the vehicle
    // and the insurance are listed as well.
    const auto permiso = primera(QStringLiteral("PermSCT, NumPermisoSCT"), QStringLiteral("CP2_M_AUTOTRANSPORTE"));
    // A 2.0 document stored without its permit row carries no road transport.
    if (!permiso && v20())
        return;
    // Without a row an empty text is passed, which makes requerido report each of the two
    // attributes by name.
    requerido(a, QStringLiteral("PermSCT"), permiso ? guardado(*permiso, "PermSCT") : QString(), donde);
    requerido(a, QStringLiteral("NumPermisoSCT"), permiso ? patron(texto(*permiso, "NumPermisoSCT"), QStringLiteral("NumPermisoSCT"), "[^|]{1,50}", donde, 50) : QString(), donde);

    const QString dv = donde + QStringLiteral(", vehículo");
    const auto v = primera(QStringLiteral("ConfigVehicular, PlacasVM, AnioModeloV, PesoBrutoVehicular"),
                           QStringLiteral("CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR"));
    // Declared outside the block because the trailer rule needs it at the end. With no vehicle it
    // stays empty, and catalogo then answers without a query.
    QString config;
    if (!v) {
        falta(donde, QStringLiteral("la identificación vehicular"));
    } else {
        ElementoCP e{n("IdentificacionVehicular"), {}, {}};
        config = guardado(*v, "ConfigVehicular");
        requerido(e, QStringLiteral("ConfigVehicular"), config, dv);
        // Written from 3.0 on; 2.0 has no such attribute.
        const Decimal peso = numero(*v, "PesoBrutoVehicular");
        // A weight not given is written as the least the schema takes.
        if (!v20())
            e.atributo(QStringLiteral("PesoBrutoVehicular"), peso.isZero() ? QStringLiteral("0.01") : fijo(peso, 2));
        // Despite its look this is one negated set of characters and no lookahead: five to seven
        // characters, none of them a blank, a hyphen or one of ( ) ? ! . and *. "AB12345" fits and
        // "AB-123" does not.
        requerido(e, QStringLiteral("PlacaVM"), patron(texto(*v, "PlacasVM"), QStringLiteral("PlacaVM"), "[^(?!.*\\s)-]{5,7}", dv), dv);
        const QString anio = texto(*v, "AnioModeloV").trimmed();
        // A stored 0 means that no year was captured and is reported as missing.
        requerido(e, QStringLiteral("AnioModeloVM"), anio == u"0" ? QString() : anio, dv);
        a.hijos << e;
    }

    // The insurance belongs inside the road transport, after the vehicle.
    const QString dsg = donde + QStringLiteral(", seguros");
    // One row with the three insurances: civil liability, environment and cargo. The first is
    // required, the others depend on what follows.
    const auto sg = primera(QStringLiteral("AseguraRespCivil, PolizaRespCivil, AseguraMedAmbiente, PolizaMedAmbiente, "
                                           "AseguraCarga, PolizaCarga, PrimaSeguro"),
                            QStringLiteral("CP2_M_AUTOTRANSPORTESEGUROS"));
    if (!sg) {
        falta(donde, QStringLiteral("los seguros"));
    } else {
        ElementoCP e{n("Seguros"), {}, {}};
        // The insurer's name is cleaned before the pattern is tried, while the policy number is
        // tested and written as stored. Neither is cut, so a name over 50 characters is refused.
        requerido(e, QStringLiteral("AseguraRespCivil"), patron(libre(texto(*sg, "AseguraRespCivil"), -1), QStringLiteral("AseguraRespCivil"), "[^|]{3,50}", dsg), dsg);
        requerido(e, QStringLiteral("PolizaRespCivil"), patron(texto(*sg, "PolizaRespCivil"), QStringLiteral("PolizaRespCivil"), "[^|]{3,30}", dsg), dsg);
        // The environmental insurance goes with goods the catalogue marks as
        // dangerous, when it was stored; in 3.x a line declared dangerous
        // cannot go without it.
        const QString aseguraGuardado = texto(*sg, "AseguraMedAmbiente");
        // Tried for every document, dangerous goods or not: a stored insurer outside 3 to 50
        // characters is refused even where it would not have been written.
        const QString asegura = patron(libre(aseguraGuardado, -1), QStringLiteral("AseguraMedAmbiente"), "[^|]{3,50}", dsg);
        // A function and not a value, because calling patron records the refusal. In 3.x a NULL
        // policy becomes "0", which the pattern of at least three characters refuses; worked out
        // up front, it would block documents without dangerous goods.
        const auto poliza = [&] {
            return patron(v20() ? texto(*sg, "PolizaMedAmbiente") : oCero(*sg, "PolizaMedAmbiente"),
                          QStringLiteral("PolizaMedAmbiente"), "[^|]{3,30}", dsg);
        };
        // Stands first, as it is the stricter case: both values are required. The branch after it
        // writes what was stored, for 2.0 or for lines that do not declare the danger.
        if (m_declaraPeligroso && !v20()) {
            requerido(e, QStringLiteral("AseguraMedAmbiente"), asegura, dsg);
            requerido(e, QStringLiteral("PolizaMedAmbiente"), poliza(), dsg);
        } else if (m_hayPeligrosos && !aseguraGuardado.isEmpty()) {
            // The stored name was not empty, so an empty one here means that cleaning left
            // nothing; it is refused with the stored text shown.
            if (asegura.isEmpty())
                invalido(dsg, QStringLiteral("AseguraMedAmbiente"), aseguraGuardado);
            e.atributo(QStringLiteral("AseguraMedAmbiente"), asegura);
            e.opcional(QStringLiteral("PolizaMedAmbiente"), poliza());
        }
        // Cut to 50 before the test, unlike the other two insurers, so a long name is shortened.
        e.opcional(QStringLiteral("AseguraCarga"), comoEsta(texto(*sg, "AseguraCarga"), QStringLiteral("AseguraCarga"), "[^|]{3,50}", dsg, 50));
        e.opcional(QStringLiteral("PolizaCarga"), patron(texto(*sg, "PolizaCarga"), QStringLiteral("PolizaCarga"), "[^|]{3,30}", dsg));
        // NULL leaves the premium out, while a stored 0 is an amount and is written.
        if (!sg->value(QStringLiteral("PRIMASEGURO")).isNull())
            e.atributo(QStringLiteral("PrimaSeguro"), plano(numero(*sg, "PrimaSeguro")));
        // Placed after the vehicle and before the trailers, which is their order in the document.
        a.hijos << e;
    }

    // The catalogue says whether the vehicle's configuration takes trailers. An unknown or empty
    // configuration has no rule, and stored trailers are then not read.
    const QString regla = catalogo(QStringLiteral("SELECT REMOLQUE FROM CAT_CONFIGAUTOTRANSPORTE_CP WHERE C_NOMENCLATURA = ?"),
                                   config, "REMOLQUE");
    // Here the optional case is spelled "0, 1", with a blank, unlike the "0,1" of the goods
    // catalogue. The two are compared as exact texts and cannot share a constant.
    if (regla == u"1" || regla == u"0, 1") {
        // Trailer 1 first, as captured.
        const QList<Fila> rs = filas(QStringLiteral("SubTipoRem, Placas"), QStringLiteral("CP2_M_AUTOTRANSPORTEREMOLQUES"),
                                     QStringLiteral("ORDER BY PartidaRemolque"));
        // Rows are not demanded, even with rule "1". Without any the list is left out, so that no
        // empty Remolques is written.
        if (!rs.isEmpty()) {
            ElementoCP lista{n("Remolques"), {}, {}};
            for (const Fila &r : rs) {
                ElementoCP e{n("Remolque"), {}, {}};
                requerido(e, QStringLiteral("SubTipoRem"), guardado(r, "SubTipoRem"), donde + QStringLiteral(", remolque"));
                // The same set of characters as the plate of the vehicle: five to seven, with no
                // blanks or hyphens.
                requerido(e, QStringLiteral("Placa"), patron(texto(r, "Placas"), QStringLiteral("Placa"), "[^(?!.*\\s)-]{5,7}", donde + QStringLiteral(", remolque")), donde + QStringLiteral(", remolque"));
                lista.hijos << e;
            }
            a.hijos << lista;
        }
    }
    ms.hijos << a;
}

// Adds the vessel and its containers. The goods lines have read m_tipo for their part of the
// maritime rules already.
void Lector::maritimo(ElementoCP &ms)
{
    const QString donde = QStringLiteral("Transporte marítimo");
    // One row per document. The names of two columns differ from their attributes:
    // NombreEmbarcacion is written as NombreEmbarc and NumAutorizacioNaviero as
    // NumAutorizacionNaviero.
    const auto b = primera(QStringLiteral("PermSCT, NumPermisoSCT, NombreAseg, NumPolizaSeguro, TipoEmbarcacion, Matricula, "
                                          "NumeroOMI, AnioEmbarcacion, NombreEmbarcacion, NacionalidadEmbarc, UnidadesDeArqBruto, "
                                          "TipoCarga, NumCertITC, Eslora, Manga, Calado, LineaNaviera, NombreAgenteNaviero, "
                                          "NumAutorizacioNaviero, NumViaje, NumConocEmbarc"),
                           QStringLiteral("CP2_M_TRANSPORTEMARITIMO"));
    if (!b) {
        // A 2.0 document stored without its vessel carries no maritime transport.
        if (!v20())
            falta(donde, QStringLiteral("los datos de la embarcación"));
        return;
    }
    ElementoCP t{n("TransporteMaritimo"), {}, {}};
    t.conCierre = true; // the vessel keeps its end tag, containers or not
    t.opcional(QStringLiteral("PermSCT"), guardado(*b, "PermSCT"));
    t.opcional(QStringLiteral("NumPermisoSCT"), patron(texto(*b, "NumPermisoSCT"), QStringLiteral("NumPermisoSCT"), "[^|]{1,30}", donde, 30));
    t.opcional(QStringLiteral("NombreAseg"), comoEsta(texto(*b, "NombreAseg"), QStringLiteral("NombreAseg"), "[^|]{3,50}", donde, 50));
    // In 3.x a NULL policy turns into "0", one character where at least three are needed, so it is
    // refused by name; a stored empty one is left out. In 2.0 both are left out.
    t.opcional(QStringLiteral("NumPolizaSeguro"), patron(v20() ? texto(*b, "NumPolizaSeguro") : oCero(*b, "NumPolizaSeguro"),
                                                         QStringLiteral("NumPolizaSeguro"), "[^|]{3,30}", donde, 30));
    requerido(t, QStringLiteral("TipoEmbarcacion"), guardado(*b, "TipoEmbarcacion"), donde);
    requerido(t, QStringLiteral("Matricula"), guardado(*b, "Matricula"), donde);
    requerido(t, QStringLiteral("NumeroOMI"), guardado(*b, "NumeroOMI"), donde);
    const QString anio = texto(*b, "AnioEmbarcacion").trimmed();
    // The old column held a 16-bit year: anything above it never reaches the file.
    bool entero = false;
    // "1998" is written, "40000" is refused, and "0" or nothing leaves the attribute out. entero
    // tells a real number from a failed conversion, which also returns 0.
    const qlonglong anioNumero = anio.toLongLong(&entero);
    if (entero && anioNumero > 32767)
        invalido(donde, QStringLiteral("AnioEmbarcacion"), anio);
    else if (!anio.isEmpty() && anio != u"0")
        t.atributo(QStringLiteral("AnioEmbarcacion"), anio);
    t.opcional(QStringLiteral("NombreEmbarc"), comoEsta(texto(*b, "NombreEmbarcacion"), QStringLiteral("NombreEmbarc"), "[^|]{1,50}", donde, 50));
    requerido(t, QStringLiteral("NacionalidadEmbarc"), exacta(guardado(*b, "NacionalidadEmbarc"), QStringLiteral("NacionalidadEmbarc"), donde), donde);
    // Zero and NULL are passed on as an empty text, so requerido reports the tonnage as missing
    // and does not write 0.000.
    const Decimal arqueo = numero(*b, "UnidadesDeArqBruto");
    requerido(t, QStringLiteral("UnidadesDeArqBruto"), arqueo.isZero() ? QString() : fijo(arqueo, 3), donde);
    requerido(t, QStringLiteral("TipoCarga"), guardado(*b, "TipoCarga"), donde);
    if (v20())
        requerido(t, QStringLiteral("NumCertITC"), guardado(*b, "NumCertITC").left(20), donde);
    // Depth and temporary permit stay in the capture, out of the complement.
    for (const char *col : {"Eslora", "Manga", "Calado"}) {
        // One loop for the three measures, whose columns and attributes have the same name. A zero
        // or missing one is left out.
        const Decimal d = numero(*b, col);
        if (d > Decimal())
            t.atributo(QString::fromLatin1(col), fijo(d, 2));
    }
    t.opcional(QStringLiteral("LineaNaviera"), comoEsta(texto(*b, "LineaNaviera"), QStringLiteral("LineaNaviera"), "[^|]{3,50}", donde, 50));
    requerido(t, QStringLiteral("NombreAgenteNaviero"),
              comoEsta(texto(*b, "NombreAgenteNaviero"), QStringLiteral("NombreAgenteNaviero"), "[^|]{1,100}", donde, 100), donde);
    // The column name lacks a letter that the attribute has; both must stay as they are, since one
    // belongs to the table and the other to the schema.
    requerido(t, QStringLiteral("NumAutorizacionNaviero"), guardado(*b, "NumAutorizacioNaviero"), donde);
    t.opcional(QStringLiteral("NumViaje"), patron(texto(*b, "NumViaje"), QStringLiteral("NumViaje"), "[^|]{1,30}", donde, 30));
    t.opcional(QStringLiteral("NumConocEmbarc"), patron(texto(*b, "NumConocEmbarc"), QStringLiteral("NumConocEmbarc"), "[^|]{1,30}", donde, 30));
    // The containers in the order captured. From 3.0 on a vessel without any is accepted.
    for (const Fila &c : filas(QStringLiteral("MatriculaContenedor, TipoContenedor, NumPrecinto"),
                               QStringLiteral("CP2_M_TRANSPORTEMARITIMOCONTENEDOR"), QStringLiteral("ORDER BY PartidaTransMaritCont"))) {
        ElementoCP e{n("Contenedor"), {}, {}};
        const QString dc = donde + QStringLiteral(", contenedor");
        // Read once and written in one of two places, as the order of the attributes differs
        // between versions.
        const QString matricula = guardado(c, "MatriculaContenedor");
        // 2.0 asks for the registration, first; 3.x leads with the type.
        if (v20())
            requerido(e, QStringLiteral("MatriculaContenedor"), matricula, dc);
        requerido(e, QStringLiteral("TipoContenedor"), guardado(c, "TipoContenedor"), dc);
        if (!v20())
            requerido(e, QStringLiteral("MatriculaContenedor"), matricula, dc);
        e.opcional(QStringLiteral("NumPrecinto"), patron(texto(c, "NumPrecinto"), QStringLiteral("NumPrecinto"), "[^|]{5,20}", dc, 20));
        t.hijos << e;
    }
    // The 2.0 vessel carries at least one container.
    if (v20() && t.hijos.isEmpty() && m_fallo.isEmpty())
        falta(donde, QStringLiteral("al menos un contenedor"));
    ms.hijos << t;
}

// The air transport has no children: its single element holds the aircraft, the waybill, the
// carrier and the shipper.
void Lector::aereo(ElementoCP &ms)
{
    const QString donde = QStringLiteral("Transporte aéreo");
    // One row per document, the shipper's columns included.
    const auto a = primera(QStringLiteral("PermSCT, NumPermisoSCT, MatriculaAeronave, NombreAseg, NumPolizaSeguro, NumeroGuia, "
                                          "LugarContrato, CodigoTransportista, RFCEmbarcador, NumRegIdTribEmbarc, "
                                          "ResidenciaFiscalEmbarc, NombreEmbarcador"),
                           QStringLiteral("CP2_M_TRANSPORTEAEREO"));
    // Only 3.1 refuses a document without this row; the others go on without the node. After a
    // failed read the falta noted here stays behind m_fallo.
    if (!a) {
        // 2.0 and 3.0 leave the air node out when no air row was stored.
        if (v31())
            falta(donde, QStringLiteral("los datos del transporte"));
        return;
    }
    ElementoCP t{n("TransporteAereo"), {}, {}};
    requerido(t, QStringLiteral("PermSCT"), guardado(*a, "PermSCT"), donde);
    // The air transport's texts are cut to their lengths, never refused for them.
    requerido(t, QStringLiteral("NumPermisoSCT"), patron(texto(*a, "NumPermisoSCT"), QStringLiteral("NumPermisoSCT"), "[^|]{1,50}", donde, 50), donde);
    const QString matricula = patron(texto(*a, "MatriculaAeronave"), QStringLiteral("MatriculaAeronave"), "([A-Z]|[0-9]|-){5,11}", donde, 10);
    requerido(t, QStringLiteral("MatriculaAeronave"), matricula, donde);
    // From 3.0 on a NULL insurer becomes "0", which is shorter than the three characters asked for
    // and is refused. A stored empty name is left out, as is a NULL one in 2.0.
    t.opcional(QStringLiteral("NombreAseg"), comoEsta(v20() ? texto(*a, "NombreAseg") : oCero(*a, "NombreAseg"),
                                                      QStringLiteral("NombreAseg"), "[^|]{3,50}", donde, 50));
    t.opcional(QStringLiteral("NumPolizaSeguro"), patron(texto(*a, "NumPolizaSeguro"), QStringLiteral("NumPolizaSeguro"), "[^|]{3,30}", donde, 30));
    // Twelve to fifteen characters. A longer number is cut to fifteen first, so only a short one
    // or one with a bar is refused.
    requerido(t, QStringLiteral("NumeroGuia"), patron(texto(*a, "NumeroGuia"), QStringLiteral("NumeroGuia"), "[^|]{12,15}", donde, 15), donde);
    t.opcional(QStringLiteral("LugarContrato"), comoEsta(texto(*a, "LugarContrato"), QStringLiteral("LugarContrato"), "[^|]{1,120}", donde));
    requerido(t, QStringLiteral("CodigoTransportista"), guardado(*a, "CodigoTransportista"), donde);
    // The shipper's identity hangs together: its foreign tax id only beside
    // its RFC, its residence only beside a stored foreign tax id (up to 3.0
    // never "MEX").
    const bool sinRfc = !v20() && a->value(QStringLiteral("RFCEMBARCADOR")).isNull();
    // The "0" is what a NULL RFC from 3.0 on shows in the message below. A 2.0 document takes the
    // other branch, where NULL reads as empty and the attribute is left out.
    const QString rfc = sinRfc ? QStringLiteral("0")
                               : this->rfc(texto(*a, "RFCEmbarcador"), QStringLiteral("RFCEmbarcador"), donde);
    if (sinRfc)
        invalido(donde, QStringLiteral("RFCEmbarcador"), rfc);
    t.opcional(QStringLiteral("RFCEmbarcador"), rfc);
    // Kept as stored, because the residence below asks whether an id was stored and not whether it
    // was written.
    const QString regIdGuardado = texto(*a, "NumRegIdTribEmbarc");
    if (!rfc.isEmpty())
        t.opcional(QStringLiteral("NumRegIdTribEmbarc"),
                   patron(regIdGuardado, QStringLiteral("NumRegIdTribEmbarc"), "[^|]{6,40}", donde, 40));
    const QString residencia = guardado(*a, "ResidenciaFiscalEmbarc");
    // With an id stored, 3.1 requires the residence and accepts "MEX"; 2.0 and 3.0 leave "MEX" out
    // and write any other one if there is one.
    if (!regIdGuardado.isEmpty() && (v31() || residencia != u"MEX")) {
        if (!v31())
            t.opcional(QStringLiteral("ResidenciaFiscalEmbarc"), exacta(residencia, QStringLiteral("ResidenciaFiscalEmbarc"), donde));
        else
            requerido(t, QStringLiteral("ResidenciaFiscalEmbarc"), exacta(residencia, QStringLiteral("ResidenciaFiscalEmbarc"), donde), donde);
    }
    // The shipper's name depends neither on its RFC nor on its tax id.
    t.opcional(QStringLiteral("NombreEmbarcador"),
               comoEsta(texto(*a, "NombreEmbarcador"), QStringLiteral("NombreEmbarcador"), "[^|]{1,254}", donde, 254));
    ms.hijos << t;
}

// Adds the rail service with its rights of way, and then each car with the containers it carries.
void Lector::ferroviario(ElementoCP &ms)
{
    const QString donde = QStringLiteral("Transporte ferroviario");
    // The column of the dealer is asked for in 2.0 alone, as the other versions do not use it.
    const auto r = primera(v20() ? QStringLiteral("TipoDeServicio, TipoDeTrafico, NombreAseg, NumPolizaSeguro, Concesionario")
                                 : QStringLiteral("TipoDeServicio, TipoDeTrafico, NombreAseg, NumPolizaSeguro"),
                           QStringLiteral("CP2_M_TRANSPORTEFERROVIARIO"));
    if (!r) {
        // A 2.0 document stored without its rail row carries no rail transport.
        if (!v20())
            falta(donde, QStringLiteral("los datos del transporte"));
        return;
    }
    ElementoCP t{n("TransporteFerroviario"), {}, {}};
    // Written as an attribute and used again further down as the key that tells whether the
    // service carries containers.
    const QString servicio = guardado(*r, "TipoDeServicio");
    requerido(t, QStringLiteral("TipoDeServicio"), servicio, donde);
    requerido(t, QStringLiteral("TipoDeTrafico"), guardado(*r, "TipoDeTrafico"), donde);
    t.opcional(QStringLiteral("NombreAseg"), comoEsta(texto(*r, "NombreAseg"), QStringLiteral("NombreAseg"), "[^|]{3,50}", donde, 50));
    t.opcional(QStringLiteral("NumPolizaSeguro"), patron(texto(*r, "NumPolizaSeguro"), QStringLiteral("NumPolizaSeguro"), "[^|]{3,30}", donde, 30));
    // The 2.0 rail transport has no place for the dealer a capture stored.
    const QString concesionario = v20() ? texto(*r, "Concesionario") : QString();
    if (!concesionario.isEmpty())
        invalido(donde, QStringLiteral("Concesionario"), concesionario);
    // Rights of way are optional: no rows, no elements and no message.
    for (const Fila &d : filas(QStringLiteral("TipoDeDerechosDePaso, KilometrajePagado"),
                               QStringLiteral("CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"),
                               QStringLiteral("ORDER BY PartidaTranspFerrovDer"))) {
        ElementoCP e{n("DerechosDePaso"), {}, {}};
        requerido(e, QStringLiteral("TipoDerechoDePaso"), guardado(d, "TipoDeDerechosDePaso"),
                  donde + QStringLiteral(", derecho de paso"));
        // Written with two decimals in every case, zero included.
        e.atributo(QStringLiteral("KilometrajePagado"), fijo(numero(d, "KilometrajePagado"), 2));
        t.hijos << e;
    }
    // A rule of the catalogue of services, not of the car. With any value other than "1" stored
    // containers are neither read nor reported.
    const bool conContenedores =
        catalogo(QStringLiteral("SELECT CONTENEDOR FROM CAT_TIPOSERVICIOS_CP WHERE CLAVE = ?"), servicio, "CONTENEDOR") == u"1";
    // The number of the car is read too: it appears in the messages and ties the containers to
    // their car.
    const QList<Fila> carros = filas(QStringLiteral("PartidaTranspFerrovCarro, TipoCarro, MatriculaCarro, GuiaCarro, ToneladasNetasCarro"),
                                     QStringLiteral("CP2_M_TRANSPORTEFERROVIARIOCARRO"), QStringLiteral("ORDER BY PartidaTranspFerrovCarro"));
    // At least one car is required in every version, unless the read failed and nothing is known
    // about them.
    if (carros.isEmpty() && m_fallo.isEmpty())
        falta(donde, QStringLiteral("al menos un carro"));
    for (const Fila &c : carros) {
        const QString dc = donde + QStringLiteral(", carro %1").arg(texto(c, "PartidaTranspFerrovCarro"));
        ElementoCP e{n("Carro"), {}, {}};
        e.conCierre = true; // a car keeps its end tag, containers or not
        requerido(e, QStringLiteral("TipoCarro"), guardado(c, "TipoCarro"), dc);
        requerido(e, QStringLiteral("MatriculaCarro"), patron(texto(c, "MatriculaCarro"), QStringLiteral("MatriculaCarro"), "[^|]{6,15}", dc, 15), dc);
        requerido(e, QStringLiteral("GuiaCarro"), patron(texto(c, "GuiaCarro"), QStringLiteral("GuiaCarro"), "[^|]{1,15}", dc, 15), dc);
        e.atributo(QStringLiteral("ToneladasNetasCarro"), fijo(numero(c, "ToneladasNetasCarro"), 3));
        // Each car carries its own containers.
        if (conContenedores)
            for (const Fila &k : filas(QStringLiteral("TipoContenedor, PesoContenedorVacio, PesoNetoMercancia"),
                                       QStringLiteral("CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR"),
                                       QStringLiteral("AND PartidaTranspFerrovCarro = ? ORDER BY PartidaTranspFerrovCont"),
                                       {c.value(QStringLiteral("PARTIDATRANSPFERROVCARRO"))})) {
                // Containers go inside the car and not beside it, so each is added to e before e
                // itself is copied into the transport.
                ElementoCP x{n("Contenedor"), {}, {}};
                requerido(x, QStringLiteral("TipoContenedor"), guardado(k, "TipoContenedor"), dc + QStringLiteral(", contenedor"));
                x.atributo(QStringLiteral("PesoContenedorVacio"), fijo(numero(k, "PesoContenedorVacio"), 3));
                x.atributo(QStringLiteral("PesoNetoMercancia"), fijo(numero(k, "PesoNetoMercancia"), 3));
                e.hijos << x;
            }
        // The car is copied here with its containers, hence the last step of the loop.
        t.hijos << e;
    }
    ms.hijos << t;
}

// Adds the people and companies of the transport, such as the driver, with the parts of the
// transport and the address each one has.
void Lector::figuras(ElementoCP &cp)
{
    const QList<Fila> fs = filas(QStringLiteral("PartidaTiposFig, TipoFigura, RFCFigura, NumLicencia, NombreFigura, "
                                                "NumRegIdTribFigura, ResidenciaFiscalFigura"),
                                 QStringLiteral("CP2_FT_TIPOSFIGURA"), QStringLiteral("ORDER BY PartidaTiposFig"));
    if (!m_fallo.isEmpty())
        return;
    // At least one figure is required whatever the version or the transport.
    if (fs.isEmpty()) {
        m_faltas << QStringLiteral("La Carta Porte no tiene figuras de transporte (TiposFigura).");
        return;
    }
    ElementoCP lista{n("FiguraTransporte"), {}, {}};
    for (const Fila &f : fs) {
        // Kept as a QVariant, as the queries for the parts and for the address bind it as it came;
        // the message uses its text.
        const QVariant partida = f.value(QStringLiteral("PARTIDATIPOSFIG"));
        const QString donde = QStringLiteral("Figura de transporte %1").arg(partida.toString());
        ElementoCP e{n("TiposFigura"), {}, {}};
        // The type as stored; licence and parts go only with the exact keys.
        const QString tipo = texto(f, "TipoFigura");
        requerido(e, QStringLiteral("TipoFigura"), tipo, donde);
        // Written cleaned. In 2.0 its being empty also decides that the foreign tax id stays out.
        const QString rfcFigura = rfc(texto(f, "RFCFigura"), QStringLiteral("RFCFigura"), donde);
        e.opcional(QStringLiteral("RFCFigura"), rfcFigura);
        // The licence belongs to type 01, the driver. A number stored with another type is not
        // written.
        if (tipo == u"01")
            e.opcional(QStringLiteral("NumLicencia"), patron(texto(f, "NumLicencia"), QStringLiteral("NumLicencia"), "[^|]{6,16}", donde, 16));
        // Cleaned and cut to 254. If nothing is left, 2.0 goes without the name and 3.x reports it
        // as missing.
        const QString nombre = libre(texto(f, "NombreFigura"), 254);
        if (v20())
            e.opcional(QStringLiteral("NombreFigura"), nombre);
        else
            requerido(e, QStringLiteral("NombreFigura"), nombre, donde);
        // The residence follows the stored foreign tax id, written or not;
        // a 2.0 figure carries that id only beside its RFC.
        const QString regIdGuardado = texto(f, "NumRegIdTribFigura");
        // In 3.x the id is written with or without an RFC. The pattern is tried only when it is
        // going to be written, so a 2.0 figure without RFC is not refused for it.
        if (!v20() || !rfcFigura.isEmpty())
            e.opcional(QStringLiteral("NumRegIdTribFigura"),
                       patron(regIdGuardado, QStringLiteral("NumRegIdTribFigura"), "[^|]{6,40}", donde, 40));
        const QString residencia = guardado(f, "ResidenciaFiscalFigura");
        // "MEX" is left out in every version here, which differs from the shipper of the air
        // transport, where 3.1 writes it.
        if (!regIdGuardado.isEmpty() && residencia != u"MEX")
            e.opcional(QStringLiteral("ResidenciaFiscalFigura"), exacta(residencia, QStringLiteral("ResidenciaFiscalFigura"), donde));
        // Parts go only with types 02 and 03; stored parts of any type keep
        // the figure's end tag.
        const QList<Fila> partes = filas(QStringLiteral("ParteTransporte"), QStringLiteral("CP2_FT_TF_PARTESTRANSPORTE"),
                                         QStringLiteral("AND PartidaTiposFig = ? ORDER BY PartidaTFPartesTransporte"), {partida});
        // Set from the rows stored, before the type is looked at, so a figure of type 01 with
        // parts keeps its end tag though no part is written.
        e.conCierre = !partes.isEmpty();
        if (tipo == u"02" || tipo == u"03")
            for (const Fila &p : partes) {
                ElementoCP x{n("PartesTransporte"), {}, {}};
                requerido(x, QStringLiteral("ParteTransporte"), guardado(p, "ParteTransporte"), donde);
                e.hijos << x;
            }
        // Keyed by the figure, not by the part, although it is ordered by part; the first row is
        // the address of the figure.
        const QList<Fila> ds = filas(QStringLiteral("Calle, NumeroExterior, NumeroInterior, Colonia, Localidad, Referencia, "
                                                    "Municipio, Estado, Pais, CodigoPostal"),
                                     QStringLiteral("CP2_FT_TF_PARTESTRANSPORTEDOMICILIO"),
                                     QStringLiteral("AND PartidaTiposFig = ? ORDER BY PartidaTFPartesTransporte"), {partida});
        // A figure's address without its country is not written.
        if (!ds.isEmpty() && !texto(ds.first(), "Pais").isEmpty())
            e.hijos << domicilio(ds.first(), donde);
        // The parts come before the address, and both must be in e before this copy is made.
        lista.hijos << e;
    }
    cp.hijos << lista;
}

// `junto`: the line before ended without its line end.
void emitirElemento(const ElementoCP &e, cfdi40::Salida &s, bool &junto)
{
    // Negative tabs mean that the element has no layout of its own, and the output is left to its
    // default.
    if (e.tabs >= 0)
        s.sangria(e.tabs);
    // The element before this one, or the start tag's side of a joined line, asked for no line
    // end.
    if (junto)
        s.enLaMismaLinea();
    // Used up here, before the children are written, or the first child would take the request
    // meant for its parent.
    junto = false;
    // The calls to the output keep a fixed order: layout, opening, attributes, closing hints,
    // children and closing. The same walk serves the XML and the cadena, so both list the values
    // in the same order.
    s.abrir(e.nombre);
    for (const auto &[n, v] : e.atributos)
        s.atributo(n, v);
    if (e.conCierre)
        s.conCierre();
    if (e.blanco)
        s.blancoAlCerrar();
    for (const ElementoCP &h : e.hijos)
        emitirElemento(h, s, junto);
    // An element with no children and no conCierre is closed without a separate end tag, so it
    // needs no tabs for one.
    if (!e.hijos.isEmpty() || e.conCierre) {
        if (e.tabs >= 0)
            s.sangria(e.tabsCierre >= 0 ? e.tabsCierre : e.tabs);
        // True here when the last child carries sinSalto: its line was left open, and the end tag
        // goes on it.
        if (junto)
            s.enLaMismaLinea();
        junto = false;
    }
    s.cerrar();
    // Left for whatever is written next, be it a sibling or the parent's end tag. Two regimes with
    // sinSalto thus put the second one and the closing tag of their list on the first one's line.
    junto = e.sinSalto;
}

// For the root: nothing was written before it, so no line is open.
void emitirElemento(const ElementoCP &e, cfdi40::Salida &s)
{
    bool junto = false;
    emitirElemento(e, s, junto);
}

// The lines' tabs: the root at one, each level one more; where the version
// writes it so, a figure's end tag one deeper than its start tag and its
// address one deeper than its parts.
void disponer(ElementoCP &e, int nivel, VersionCartaPorte version)
{
    // The figures show the numbers: root 1, FiguraTransporte 2, TiposFigura 3 with its end tag at
    // 4, parts at 4 and the address at 5. In 3.0 the end tag stays at 3 and the address at 4.
    e.tabs = nivel;
    const bool figura = version != VersionCartaPorte::V30 && e.nombre.endsWith(QLatin1String(":TiposFigura"));
    if (figura)
        e.tabsCierre = nivel + 1;
    for (ElementoCP &h : e.hijos) {
        // The child gets its normal level first, and the address is corrected right after. The
        // other way round, the call would overwrite the correction. An address has no children, so
        // moving it alone is enough.
        disponer(h, nivel + 1, version);
        if (figura && h.nombre.endsWith(QLatin1String(":Domicilio")))
            h.tabs = nivel + 2;
    }
}

// Hands a finished tree to the CFDI writer. The reading, the refusals and the layout are all
// behind it, so emitting needs no database and can be repeated for the XML and for the cadena.
class NodoCartaPorte final : public cfdi40::NodoComplemento {
public:
    // raiz must not be null, as emitir follows it without asking; both loaders check it before
    // they build the node.
    NodoCartaPorte(std::shared_ptr<const ElementoCP> raiz, cfdi40::EspacioNombres espacio)
        : m_raiz(std::move(raiz)), m_espacio(std::move(espacio))
    {
    }
    cfdi40::EspacioNombres espacio() const override { return m_espacio; }
    void emitir(cfdi40::Salida &s) const override { emitirElemento(*m_raiz, s); }

private:
    // Shared and constant: nothing changes the tree once it is inside a node.
    std::shared_ptr<const ElementoCP> m_raiz;
    cfdi40::EspacioNombres m_espacio;
};

// Version 1.0 has no digits in its prefix or its namespace, so it cannot be built by
// EspacioCartaPorte, which adds them.
const cfdi40::EspacioNombres &espacioCartaPorte10()
{
    // Built on the first call and kept until the program ends, so the reference returned stays
    // good.
    static const cfdi40::EspacioNombres e{QStringLiteral("cartaporte"), QStringLiteral("http://www.sat.gob.mx/CartaPorte"),
                                          QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte.xsd")};
    return e;
}

} // namespace

// Columns, table and resto become part of the SQL as they are, so they must be fixed texts of the
// code, and whatever comes from data goes in mas. fallo must point to a string, as an error is
// written to it without a test; it is left alone when all goes well.
QList<Fila> FilasDocumento(db::Db &db, const QString &serie, qint32 folio, const QString &columnas, const QString &tabla,
                           const QString &resto, const QVariantList &mas, QString *fallo, const std::optional<QString> &sucursal)
{
    QList<Fila> out;
    // The values follow the order of the question marks: series, folio, branch if there is one,
    // and then those of resto.
    QVariantList p{serie, folio};
    QString llave = QStringLiteral("SERIE = ? AND FOLIO = ?");
    // Without a branch the rows of any branch with that series and folio match.
    if (sucursal) {
        llave += QStringLiteral(" AND SUCURSAL = ?");
        p << *sucursal;
    }
    // Must come after the branch, since resto stands at the end of the statement.
    p += mas;
    // resto follows the key directly, so it has to begin with AND or ORDER BY, or be empty. The
    // four texts are put in by a single arg call, which does not look for marks inside the texts
    // it inserts.
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM %2 WHERE %3 %4").arg(columnas, tabla, llave, resto), p);
    if (!q.ok()) {
        *fallo = q.error();
        return out;
    }
    while (q.next()) {
        Fila f;
        // Upper-case keys make the rows independent of the case in which the database returns its
        // column names; texto and numero search them the same way.
        for (int i = 0; i < q.columnCount(); ++i)
            f.insert(q.columnName(i).toUpper(), q.value(i));
        out << f;
    }
    // The reading may also break off between rows. The rows gathered so far are thrown away, so
    // that half a list of goods is not taken for a whole one.
    if (!q.ok()) {
        *fallo = q.error();
        out.clear();
    }
    return out;
}

// An exact comparison. nullopt means that the code names none of these three versions, and the
// Genera functions then return an empty text without an error.
std::optional<VersionCartaPorte> VersionDeCodigo(const QString &complemento)
{
    if (complemento == kCodigoCartaPorte20)
        return VersionCartaPorte::V20;
    if (complemento == kCodigoCartaPorte30)
        return VersionCartaPorte::V30;
    if (complemento == kCodigoCartaPorte31)
        return VersionCartaPorte::V31;
    return std::nullopt;
}

// The returned reference is to an object that lives until the program ends, so callers may keep it
// or copy it.
const cfdi40::EspacioNombres &EspacioCartaPorte(VersionCartaPorte version)
{
    static const auto espacio = [](const char *v) {
        // The digits without a point: "31" gives the prefix cartaporte31 and the schema file
        // CartaPorte31.xsd, whereas textoVersion writes "3.1".
        const QString n = QString::fromLatin1(v);
        return cfdi40::EspacioNombres{QStringLiteral("cartaporte") + n, QStringLiteral("http://www.sat.gob.mx/CartaPorte") + n,
                                      QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte%1.xsd").arg(n)};
    };
    // The three are built together on the first call.
    static const cfdi40::EspacioNombres e20 = espacio("20"), e30 = espacio("30"), e31 = espacio("31");
    switch (version) {
    case VersionCartaPorte::V20:
        return e20;
    case VersionCartaPorte::V30:
        return e30;
    case VersionCartaPorte::V31:
        break;
    }
    return e31;
}

// The entry point for 2.0, 3.0 and 3.1: reads, lays out and words the error. It returns nullptr
// exactly when the document was refused or could not be read.
std::shared_ptr<const ElementoCP> ArbolCartaPorte(db::Db &db, const QString &serie, qint32 folio, VersionCartaPorte version,
                                                  QString *error, const std::optional<QString> &sucursal)
{
    Lector l(db, serie, folio, version, sucursal);
    auto raiz = l.cargar();
    // Done after the reading, when the tree is complete, because the tabs depend on the depth of
    // each element.
    if (raiz)
        disponer(*raiz, 1, version);
    // A caller that gives no error pointer still learns of the refusal from the nullptr.
    if (!raiz && error) {
        // Series and folio joined, as the user knows the document: series A and folio 15 give A15.
        const QString doc = serie + QString::number(folio);
        *error = !l.fallo().isEmpty()
                     ? QStringLiteral("No se pudo leer la Carta Porte del documento %1: %2").arg(doc, l.fallo())
                     : QStringLiteral("La Carta Porte %1 del documento %2 está incompleta:\n%3")
                           .arg(textoVersion(version), doc, l.faltas().join(u'\n'));
    }
    // Handed out as constant, so that a tree already laid out is not changed.
    return raiz;
}

// The tree wrapped for the CFDI writer, together with the namespace it has to declare. On a
// refusal error already holds the text from ArbolCartaPorte.
std::shared_ptr<const cfdi40::NodoComplemento> CargarCartaPorte(db::Db &db, const QString &serie, qint32 folio,
                                                                VersionCartaPorte version, QString *error,
                                                                const std::optional<QString> &sucursal)
{
    auto raiz = ArbolCartaPorte(db, serie, folio, version, error, sucursal);
    return raiz ? std::make_shared<NodoCartaPorte>(std::move(raiz), EspacioCartaPorte(version)) : nullptr;
}

// The 1.0 tree comes from its own builder, which also needs the type of the CFDI; from there on
// the same node class serves it.
std::shared_ptr<const cfdi40::NodoComplemento> CargarCartaPorte10(db::Db &db, const QString &serie, qint32 folio,
                                                                  const QString &tipoDeComprobante, QString *error)
{
    auto raiz = ArbolCartaPorte10(db, serie, folio, tipoDeComprobante, error);
    return raiz ? std::make_shared<NodoCartaPorte>(std::move(raiz), espacioCartaPorte10()) : nullptr;
}

namespace {

// The tree of a document for a complement code; nullptr for a code that
// names no version (no error) and on a refusal (*error).
std::shared_ptr<const ElementoCP> arbolDeCodigo(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                                                QString *error)
{
    // No branch is passed, so these texts are made from the rows of the series and folio alone,
    // unlike the registered loader, which passes the document's branch.
    const auto version = VersionDeCodigo(complemento);
    return version ? ArbolCartaPorte(db, serie, folio, *version, error) : nullptr;
}

// The element's lines alone, without the byte-order mark and declaration
// that open a file.
QString nodoDe(const std::shared_ptr<const ElementoCP> &raiz, QString *error)
{
    // Covers a refusal, already explained in *error, and a code that names no version, which
    // leaves *error as it was.
    if (!raiz)
        return {};
    cfdi40::SalidaXml x;
    emitirElemento(*raiz, x);
    // An empty result means that the output could not be finished; the reason, if any, is in
    // *error.
    QByteArray texto = x.terminar(error);
    if (texto.isEmpty())
        return {};
    // The mark is four characters long, two of them the line end, hence the 4. Removing from
    // position 0 also takes the byte-order mark that stands before the declaration. If there is no
    // declaration nothing is removed.
    const qsizetype fin = texto.indexOf("?>\r\n");
    if (fin >= 0)
        texto.remove(0, fin + 4);
    // The root's own tabs, which the first element of a file goes without.
    texto.prepend(QByteArray(std::max(raiz->tabs, 0), '\t'));
    return QString::fromUtf8(texto);
}

QString cadenaDe(const std::shared_ptr<const ElementoCP> &raiz)
{
    // As in nodoDe, the cause of a missing tree is already in the caller's *error.
    if (!raiz)
        return {};
    cfdi40::SalidaCadena c;
    emitirElemento(*raiz, c);
    // The segment alone: the closing bars are the whole cadena's.
    QString s = c.terminar();
    // A cadena "||a|b||" loses one bar in front and two at the end and becomes "|a|b", which can
    // be appended to the values before it without doubling a bar.
    if (s.startsWith(QLatin1String("||")))
        s.remove(0, 1);
    // Counts on the text ending with the two closing bars.
    s.chop(2);
    return s;
}

} // namespace

QString GeneraNodoCartaPorte(db::Db &db, const QString &serie, qint32 folio, const QString &complemento, QString *error)
{
    // The node goes into the document's own file as it is returned.
    return nodoDe(arbolDeCodigo(db, serie, folio, complemento, error), error);
}

// The same rows and the same refusals as the node, so both texts describe one document as long as
// the rows do not change between the two calls.
QString GeneraCadenaCartaPorte(db::Db &db, const QString &serie, qint32 folio, const QString &complemento, QString *error)
{
    return cadenaDe(arbolDeCodigo(db, serie, folio, complemento, error));
}

QString GeneraNodoCartaPorte10(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                               const QString &tipoDeComprobante, QString *error)
{
    // Another code is not an error: the empty text tells the caller that there is nothing of 1.0
    // to add.
    if (complemento != kCodigoCartaPorte10)
        return {};
    return nodoDe(ArbolCartaPorte10(db, serie, folio, tipoDeComprobante, error), error);
}

// Pairs with GeneraNodoCartaPorte10 and must be given the same type of CFDI, since both build the
// tree anew.
QString GeneraCadenaCartaPorte10(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                                 const QString &tipoDeComprobante, QString *error)
{
    if (complemento != kCodigoCartaPorte10)
        return {};
    return cadenaDe(ArbolCartaPorte10(db, serie, folio, tipoDeComprobante, error));
}

// Call it before the first document with a Carta Porte is loaded; until then its codes have no
// loader from here.
void InstalaCartaPorte()
{
    // The initialiser of a local static runs once, so further calls do nothing and no code is
    // registered twice. C++ also makes calls from several threads wait for the first one.
    static const bool hecho = [] {
        // One entry per code: the loader learns its version from the code it was registered under.
        for (const auto version : {VersionCartaPorte::V20, VersionCartaPorte::V30, VersionCartaPorte::V31})
            cfdi40::RegistrarComplemento40({cfdi40::OrdenComplemento::CartaPorte,
                                            {codigoVersion(version)},
                                            [version](db::Db &db, const QString &serie, qint32 folio,
                                                      const cfdi40::Comprobante40 &d, QString *e)
                                                -> std::shared_ptr<const cfdi40::NodoComplemento> {
                                                // The SAT takes 3.x only inside CFDI 4.0; 2.0 also in 3.3.
                                                if (version != VersionCartaPorte::V20 && d.version != u"4.0") {
                                                    // The version is checked before any row is read, so
                                                    // the user gets this reason and not a list of gaps.
                                                    // e may be null.
                                                    if (e)
                                                        *e = QStringLiteral("La Carta Porte %1 del documento %2 no cabe en un CFDI %3.")
                                                                 .arg(textoVersion(version), serie + QString::number(folio), d.version);
                                                    return nullptr;
                                                }
                                                // The complement of the document's own branch.
                                                return CargarCartaPorte(db, serie, folio, version, e,
                                                                        d.sucursal.isEmpty() ? std::nullopt
                                                                                             : std::optional<QString>(d.sucursal));
                                            }});
        // 1.0 has no place in CFDI 4.0 (neither its schema nor its transform).
        cfdi40::RegistrarComplemento40({cfdi40::OrdenComplemento::CartaPorte,
                                        {kCodigoCartaPorte10},
                                        [](db::Db &db, const QString &serie, qint32 folio, const cfdi40::Comprobante40 &d,
                                           QString *e) -> std::shared_ptr<const cfdi40::NodoComplemento> {
                                            // The reverse of the rule for 3.x: a CFDI 4.0 refuses
                                            // the 1.0 complement.
                                            if (d.version != u"3.3") {
                                                if (e)
                                                    *e = QStringLiteral("La Carta Porte 1.0 del documento %1 no cabe en un CFDI %2: "
                                                                        "solo existe en CFDI 3.3.")
                                                             .arg(serie + QString::number(folio), d.version);
                                                return nullptr;
                                            }
                                            // The type of the CFDI goes along because the 1.0 tree
                                            // depends on it; the branch is not part of this call.
                                            return CargarCartaPorte10(db, serie, folio, d.tipoDeComprobante, e);
                                        }});
        return true;
    }();
    (void)hecho;
}

} // namespace nuv::cartaporte
