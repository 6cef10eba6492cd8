/*
 * Reads the foreign-trade complement of one document from the database and writes it as the cce11
 * node. CargarComercioExterior11 takes the header row or rows, turns stored names into catalogue
 * keys through Catalogos, adds the goods and their descriptions, and hands over a
 * ComercioExterior11 only if no error was noted on the way. emitir() then walks that object into a
 * Salida without touching the database. Both halves branch on whether the document is version 3.3,
 * since the two forms differ in content and in layout. Moving an attribute in emitir() moves its
 * field in the cadena too.
 */
#include "comercioexterior/ComercioExterior11.h"

#include "cfdi40/LineaFija40.h"
#include "cfdi40/Salida.h"
#include "comercioexterior/ClavesCE.h"
#include "platform/db/Db.h"
#include "platform/text/Decimal.h"
#include "platform/text/Format.h"
#include "shell/common/TextCleanup.h"

namespace nuv::comercioexterior {

using text::Decimal;

namespace {

// Short form for the SQL and column names below. In emitir() and emitirDomicilio() the parameter
// s, an output, hides it.
QString s(const char *t) { return QString::fromLatin1(t); }

// Look-ups of the old writers: the first catalogue row whose description is
// the stored text. Their server compared without regard to letter case, so
// the descriptions are compared that way here on both engines.
class Catalogos {
public:
    // Holds references only: the connection and the error list must outlive this object. A failed
    // look-up reads like "not found" to its caller, but leaves an entry in the list.
    Catalogos(db::Db &db, QStringList &errores) : m_db(db), m_errores(errores) {}

    QString estado(const QString &nombre)
    {
        // Not filtered by country: among states of equal description the lowest key wins.
        return porDescripcion(s("SELECT C_ESTADO AS K, C_DESCRIPCION AS D FROM CAT_ESTADOS ORDER BY C_ESTADO"), {}, nombre.trimmed());
    }
    // estado is the state's key, not its name, so the state has to be resolved first; with an
    // empty key only rows of an empty C_ESTADO could match.
    QString municipio(const QString &nombre, const QString &estado)
    {
        return porDescripcion(s("SELECT C_MUNICIPIO AS K, C_DESCRIPCION AS D FROM CAT_MUNICIPIO WHERE C_ESTADO = ? "
                                "ORDER BY C_MUNICIPIO"),
                              {estado}, nombre.trimmed());
    }
    // By name, the names in order (receiver and addressee).
    QString localidad(const QString &nombre, const QString &estado)
    {
        return porDescripcion(s("SELECT C_LOCALIDAD AS K, C_DESCRIPCION AS D FROM CAT_LOCALIDAD WHERE C_ESTADO = ? "
                                "ORDER BY C_DESCRIPCION, C_LOCALIDAD"),
                              {estado}, nombre.trimmed());
    }
    // By postal code (issuer).
    QString localidadDelCodigo(const QString &cp, const QString &estado)
    {
        return primera(s("SELECT C_LOCALIDAD AS K FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = ? AND C_ESTADO = ? "
                         "ORDER BY C_LOCALIDAD"),
                       {cp, estado});
    }
    // The first colony of the postal code by name: the stored colony only
    // says that there is one.
    QString colonia(const QString &cp)
    {
        return primera(s("SELECT CLAVECOLONIA AS K FROM CAT_COLONIA WHERE CLAVECP = ? ORDER BY DESCOLONIA, CLAVECOLONIA"),
                       {cp.trimmed()});
    }
    QString paisPorNombre(const QString &nombre)
    {
        // This query runs outside consulta(), so its error has to be carried into the list by
        // hand.
        QString e;
        const QString k = ClavePaisPorDescripcion(m_db, nombre, &e);
        if (!e.isEmpty())
            falla(e);
        return k;
    }
    // Confirms a key rather than finding one: a key that is not in CAT_PAIS comes back as the
    // empty text.
    QString paisPorClave(const QString &clave) { return primera(s("SELECT C_PAIS AS K FROM CAT_PAIS WHERE C_PAIS = ?"), {clave}); }
    // A foreign state: the first of the country whose name holds the text;
    // none gives nullopt (the caller keeps the text).
    std::optional<QString> estadoExtranjero(const QString &nombre, const QString &pais)
    {
        const QString buscado = nombre.trimmed();
        // The text need only be part of the description, so "Tex" finds "Texas"; where several
        // states hold it, the lowest key wins.
        db::Query q = consulta(s("SELECT C_ESTADO AS K, C_DESCRIPCION AS D FROM CAT_ESTADOS WHERE C_PAIS = ? ORDER BY C_ESTADO"), {pais});
        while (q.next())
            if (q.text(s("D")).contains(buscado, Qt::CaseInsensitive))
                return q.text(s("K"));
        return std::nullopt;
    }

    // Notes a failure itself, so callers must not note it again. The query is returned either way,
    // and a caller that has to stop early tests ok().
    db::Query consulta(const QString &sql, const QVariantList &p)
    {
        db::Query q = m_db.query(sql, p);
        if (!q.ok())
            falla(q.error());
        return q;
    }

private:
    void falla(const QString &error) { m_errores << QStringLiteral("Comercio Exterior: no se pudo consultar (%1).").arg(error); }
    // The SQL must name its column K. No row gives the empty text.
    QString primera(const QString &sql, const QVariantList &p)
    {
        db::Query q = consulta(sql, p);
        return q.next() ? q.text(s("K")) : QString();
    }
    // The SQL must name the key K and the description D. The comparison is made row by row here,
    // and the ORDER BY decides which of several equal descriptions is taken.
    QString porDescripcion(const QString &sql, const QVariantList &p, const QString &buscado)
    {
        // Without this an empty text would match a catalogue row that has an empty description.
        if (buscado.isEmpty())
            return {};
        db::Query q = consulta(sql, p);
        while (q.next())
            if (q.text(s("D")).compare(buscado, Qt::CaseInsensitive) == 0)
                return q.text(s("K"));
        return {};
    }

    db::Db &m_db;
    // The loader's own list: one entry, from whichever look-up, is enough to withhold the whole
    // complement.
    QStringList &m_errores;
};

// One address block of the header row (prefix E, R or D).
struct Bloque {
    // bloque() fills these by position and all are texts, so a changed order would compile and
    // swap values silently.
    QString calle, exterior, interior, colonia, localidad, referencia, municipio, estado, pais, cp;
};

// Column names are the prefix plus the field: "E" gives ECALLE and ENUMEXTERIOR, while "R" gives
// RCALLE and RNUMEROEXTERIOR. Only the issuer's columns use the short NUM names.
Bloque bloque(const db::Query &h, const char *p, bool emisor)
{
    auto c = [&](const char *n) { return h.text(s(p) + s(n)); };
    const bool e = emisor;
    return {c("CALLE"),      c(e ? "NUMEXTERIOR" : "NUMEROEXTERIOR"), c(e ? "NUMINTERIOR" : "NUMEROINTERIOR"), c("COLONIA"),
            c("LOCALIDAD"), c("REFERENCIA"), c("MUNICIPIO"), c("ESTADO"), c("PAIS"), c("CODIGOPOSTAL")};
}

enum class Parte { Emisor, Receptor, Destinatario };

// Turns a stored address into catalogue keys. The issuer is taken as Mexican whatever its country
// column says; for the other two the country decides between keys and plain texts.
DomicilioCE11 domicilio(Catalogos &cat, const Bloque &b, Parte parte)
{
    // The empty places are the fields resolved below; the others are copied as stored.
    DomicilioCE11 d{b.calle, b.exterior, b.interior, {}, {}, b.referencia, {}, {}, {}, b.cp};
    bool mexicano = true;
    if (parte == Parte::Receptor) {
        // The receiver's column is looked up as a country key, the addressee's as a country name,
        // hence the different look-up and test for each.
        d.pais = b.pais.isEmpty() ? QString() : cat.paisPorClave(b.pais);
        mexicano = b.pais == u"MEX" || b.pais == u"méxico";
    } else if (parte == Parte::Destinatario) {
        d.pais = cat.paisPorNombre(b.pais);
        mexicano = b.pais == u"México" || b.pais == u"méxico";
    }
    if (mexicano) {
        // Must come before the locality and the municipality, whose look-ups filter by this key.
        d.estado = cat.estado(b.estado);
        if (!b.colonia.isEmpty())
            d.colonia = cat.colonia(b.cp);
        if (!b.localidad.isEmpty())
            d.localidad = parte == Parte::Emisor ? cat.localidadDelCodigo(b.cp, d.estado) : cat.localidad(b.localidad, d.estado);
        d.municipio = cat.municipio(b.municipio, d.estado);
    } else {
        // Abroad these three go out as stored; only the state is looked up.
        d.colonia = b.colonia;
        d.localidad = b.localidad;
        d.municipio = b.municipio;
        // Needs d.pais, resolved above. When no state of that country holds the text, the stored
        // text is written in place of a key.
        if (!b.estado.isEmpty())
            d.estado = cat.estadoExtranjero(b.estado, d.pais).value_or(b.estado);
    }
    if (parte == Parte::Emisor)
        d.pais = cat.paisPorNombre(b.pais);
    return d;
}

void emitirDomicilio(cfdi40::Salida &s, const DomicilioCE11 &d, int tabs) { EmitirDomicilioCE(s, u"cce11:Domicilio", d, false, tabs); }

// Rounds twice on purpose of its two counts, and the result can differ from rounding once: with 4
// and 2, 1.00496 becomes 1.0050 and then 1.01, where a single rounding gives 1.00.
QString numero(const QVariant &v, int leido, int escrito)
{
    return Decimal::fromVariant(v).round(leido).toString(escrito);
}

} // namespace

// Each line of the node begins with the tabs its format has always had,
// whatever its depth in the document: the 3.3 file's or the 4.0 file's.
void ComercioExterior11::emitir(cfdi40::Salida &s) const
{
    const auto abre = [&s](int tabs, QStringView elemento) { AbreLineaCE(s, tabs, elemento); };
    const auto cierra = [&s](int tabs) { CierraLineaCE(s, tabs); };
    const int parte = cfdi33 ? 1 : 2;      // Emisor, Receptor, Destinatario, Mercancias
    const int domicilio = cfdi33 ? 2 : 3;  // cce11:Domicilio
    const int mercancia = cfdi33 ? 2 : 3;  // opening tag of cce11:Mercancia
    const int descripcion = cfdi33 ? 3 : 5;
    abre(1, u"cce11:ComercioExterior");
    // atributo() writes even an empty value, which the document's revision then reports;
    // opcional() leaves an empty one out of both texts.
    s.atributo(u"Version", version);
    s.opcional(u"MotivoTraslado", motivoTraslado);
    // Unset for a stored version 2.0, unless the operation type is "A".
    if (tipoOperacion)
        s.atributo(u"TipoOperacion", *tipoOperacion);
    s.opcional(u"ClaveDePedimento", claveDePedimento);
    s.opcional(u"CertificadoOrigen", certificadoOrigen);
    s.opcional(u"NumCertificadoOrigen", numCertificadoOrigen);
    s.opcional(u"NumeroExportadorConfiable", numeroExportadorConfiable);
    s.opcional(u"Incoterm", incoterm);
    s.opcional(u"Subdivision", subdivision);
    s.opcional(u"Observaciones", observaciones);
    s.opcional(u"TipoCambioUSD", tipoCambioUSD);
    s.opcional(u"TotalUSD", totalUSD);

    abre(parte, u"cce11:Emisor");
    s.opcional(u"Curp", curp);
    emitirDomicilio(s, emisor, domicilio);
    cierra(parte);

    for (const PropietarioCE11 &p : propietarios) {
        abre(1, u"cce11:Propietario");
        s.atributo(u"NumRegIdTrib", p.numRegIdTrib);
        s.atributo(u"ResidenciaFiscal", p.residenciaFiscal);
        // Closed directly, not through cierra(): the element has attributes only.
        s.cerrar();
    }

    if (receptor) {
        abre(parte, u"cce11:Receptor");
        s.opcional(u"NumRegIdTrib", receptor->numRegIdTrib);
        emitirDomicilio(s, receptor->domicilio, domicilio);
        cierra(parte);
    }

    for (const DestinatarioCE11 &d : destinatarios) {
        abre(parte, u"cce11:Destinatario");
        s.opcional(u"NumRegIdTrib", d.numRegIdTrib);
        s.opcional(u"Nombre", d.nombre);
        if (d.domicilio)
            emitirDomicilio(s, *d.domicilio, domicilio);
        cierra(parte);
    }

    // Unset means no node at all; a list that is set but empty still writes cce11:Mercancias.
    if (mercancias) {
        abre(parte, u"cce11:Mercancias");
        for (const MercanciaCE11 &m : *mercancias) {
            abre(mercancia, u"cce11:Mercancia");
            s.atributo(u"NoIdentificacion", m.noIdentificacion);
            s.opcional(u"FraccionArancelaria", m.fraccionArancelaria);
            s.opcional(u"CantidadAduana", m.cantidadAduana);
            s.opcional(u"UnidadAduana", m.unidadAduana);
            s.atributo(u"ValorUnitarioAduana", m.valorUnitarioAduana);
            s.atributo(u"ValorDolares", m.valorDolares);
            // One flag for the whole document: when it is set, goods without descriptions keep
            // their end tag as well. It has to be called while this element is the open one,
            // before its children.
            if (!cfdi33 && conDescripciones)
                s.conCierre();
            for (const DescripcionCE11 &d : m.descripciones)
                EmitirDescripcionCE(s, u"cce11:DescripcionesEspecificas", d, descripcion);
            // Two tabs in both forms, although the 4.0 start tag has three: the layout is fixed,
            // not derived from the depth.
            cierra(2);
        }
        cierra(parte);
    }
    cierra(1);
}

CargaCE11 CargarComercioExterior11(db::Db &db, const QString &serie, qint64 folio, const cfdi40::Comprobante40 &documento)
{
    CargaCE11 r;
    Catalogos cat(db, r.errores);
    const bool v33 = documento.version == u"3.3";
    const QString doc = serie + QString::number(folio);

    db::Query h = cat.consulta(s("SELECT * FROM COMERCIOEXTERIOR WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
    if (!h.ok())
        return r;
    if (!h.next()) {
        if (!v33)
            r.errores << QStringLiteral("Faltan los datos del complemento de Comercio Exterior del documento %1.").arg(doc);
        return r;
    }

    ComercioExterior11 c;
    c.cfdi33 = v33;
    // Only a null column falls back to 1.1; any other text has to pass the test below.
    c.version = h.isNull(s("VERSION")) ? QStringLiteral("1.1") : h.text(s("VERSION"));
    const bool v20 = c.version == u"2.0";
    if (c.version != u"1.1" && !v20) {
        r.errores << QStringLiteral("Comercio Exterior: el documento %1 guarda la versión \"%2\" del complemento; se esperaba 1.1.")
                         .arg(doc, c.version);
        return r;
    }
    const QString tipo = h.isNull(s("TIPOOPERACION")) ? QStringLiteral("2") : h.text(s("TIPOOPERACION"));
    const bool soloTipo = tipo == u"A";
    // Type "A" carries the type alone: motive, certificate, Incoterm, exchange rate and total stay
    // empty and so are not written.
    if (soloTipo) {
        c.tipoOperacion = tipo;
    } else {
        c.motivoTraslado = h.text(s("MOTIVOTRASLADO"));
        if (!v20)
            c.tipoOperacion = tipo;
        c.claveDePedimento = h.text(s("CLAVEDEPEDIMENTO"));
        c.certificadoOrigen = h.text(s("CERTIFICADOORIGEN"));
        bool numerico = false;
        // Compared as a number, so blanks around the "1" do not matter; a text that is no number
        // leaves the certificate number out.
        const Decimal certificado = Decimal::fromString(c.certificadoOrigen.trimmed(), &numerico);
        if (numerico && certificado == Decimal(1))
            c.numCertificadoOrigen = h.text(s("NUMEROCERTIFICADOORIGEN"));
        c.numeroExportadorConfiable = h.text(s("NUMEROEXPORTADORCONFIABLE"));
        c.incoterm = h.text(s("INCOTERM"));
        if (!v20)
            c.subdivision = h.text(s("SUBDIVISION"));
        c.observaciones = h.text(s("OBSERVACIONES"));
        const Decimal cambio = Decimal::fromVariant(h.value(s("TIPOCAMBIOUSD")));
        // A null, zero or negative rate is left out. The form keeps two to six decimals: 20.5
        // gives "20.50" and 17.1234567 gives "17.123457".
        if (!h.isNull(s("TIPOCAMBIOUSD")) && cambio > Decimal(0))
            c.tipoCambioUSD = text::Format(cambio.round(6), QStringLiteral("#########0.00####"));
        // The old writers had no total to write for a null one.
        if (h.isNull(s("TOTALUSD"))) {
            r.errores << QStringLiteral("Comercio Exterior: falta el TotalUSD del documento %1.").arg(doc);
            return r;
        }
        Decimal total = Decimal::fromVariant(h.value(s("TOTALUSD")));
        // An exact zero is written as 0.01; a negative total leaves TotalUSD out.
        if (total.isZero())
            total = Decimal::fromString(QStringLiteral("0.01"));
        if (total > Decimal(0))
            c.totalUSD = total.toString(2);
    }

    // Issuer: in 3.3 the CURP only of a person (13-character RFC) and only a whole one.
    const QString curp = h.text(s("ECURP"));
    if (!v33)
        c.curp = curp;
    else if (documento.emisor.rfc.size() == 13 && curp.size() == 18)
        c.curp = shell::LimpiarTextoXML(curp).trimmed();
    c.emisor = domicilio(cat, bloque(h, "E", true), Parte::Emisor);

    const QString tipoDocumento = documento.tipoDeComprobante;
    // Read before the loop below, which moves h on to later rows in 4.0.
    const QString motivo = h.text(s("MOTIVOTRASLADO"));
    const Bloque receptor = bloque(h, "R", false);
    // The 4.0 form always has a receiver; the 3.3 form only with a street, and without its tax
    // registration number.
    if (!v33 || !receptor.calle.isEmpty())
        c.receptor = ReceptorCE11{v33 ? QString() : h.text(s("RNUMREGIDTRIB")), domicilio(cat, receptor, Parte::Receptor)};

    // Owner and addressee: the 3.3 file carries the first row's, the 4.0
    // file one per row.
    do {
        // h already stands on the first row, hence the do loop: testing h.next() first would skip
        // it. This local hides the helper numero() inside the loop only.
        const QString numero = h.text(s("PNUMREGIDTRIB"));
        const QString residencia = h.text(s("PRESIDENCIAFISCAL"));
        if (v33) {
            if (tipoDocumento == u"T" && motivo == u"05" && !numero.isEmpty() && !residencia.isEmpty())
                c.propietarios << PropietarioCE11{numero, cat.paisPorNombre(residencia)};
        } else if (!numero.isEmpty() && !residencia.isEmpty()) {
            // In 4.0 an owner whose country has no key is left out.
            const QString k = cat.paisPorNombre(residencia);
            if (!k.isEmpty())
                c.propietarios << PropietarioCE11{numero, k};
        }

        const Bloque d = bloque(h, "D", false);
        DestinatarioCE11 dest{h.text(s("DNUMREGIDTRIB")), h.text(s("DNOMBRE")), std::nullopt};
        if (v33) {
            if (!d.calle.isEmpty()) {
                dest.domicilio = domicilio(cat, d, Parte::Destinatario);
                c.destinatarios << dest;
            }
        } else {
            // A 4.0 address needs both street and postal code, yet an addressee with only a number
            // or a name is still kept; in 3.3 the street alone decides.
            if (!d.calle.isEmpty() && !d.cp.isEmpty())
                dest.domicilio = domicilio(cat, d, Parte::Destinatario);
            if (dest.domicilio || !dest.numRegIdTrib.isEmpty() || !dest.nombre.isEmpty())
                c.destinatarios << dest;
        }
    } while (!v33 && h.next());
    // The header query is dropped here, so nothing below may read h.
    h = db::Query();

    // Goods: none in a 3.3 file of operation type "A". The 4.0 writer keeps
    // the 2.0 number forms for a stored version "2.0".
    if (!(v33 && soloTipo)) {
        // Decides the decimals of the amounts: six for the unit value and four for the dollars,
        // otherwise two for both.
        const bool seis = v20 && !v33;
        QList<MercanciaCE11> lista;
        db::Query m = cat.consulta(s("SELECT NOIDENTIFICACION, FRACCIONARANCELARIA, CANTIDADADUANA, UNIDADADUANA, "
                                     "VALORUNITARIOADUANA, VALORDOLARES FROM COMERCIOEXTERIORMERCANCIA "
                                     "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                                   {serie, folio});
        while (m.next()) {
            MercanciaCE11 g;
            // This value also ties the description rows to their goods further down.
            g.noIdentificacion = m.isNull(s("NOIDENTIFICACION")) && !v33 ? QStringLiteral("0") : m.text(s("NOIDENTIFICACION"));
            g.unidadAduana = m.text(s("UNIDADADUANA"));
            const bool servicio = cfdi40::EsServicioEnAduana(g.unidadAduana);
            if (!servicio)
                g.fraccionArancelaria = m.text(s("FRACCIONARANCELARIA"));
            // Kept to three decimals. A null quantity becomes 0.001 in 4.0 and is not written in
            // 3.3.
            if (!m.isNull(s("CANTIDADADUANA")))
                g.cantidadAduana = Decimal::fromVariant(m.value(s("CANTIDADADUANA"))).round(3).normalized().toString();
            else if (!v33)
                g.cantidadAduana = QStringLiteral("0.001");
            // A service has no tariff key and its unit value is written as zero, whatever the row
            // stores.
            g.valorUnitarioAduana = servicio ? Decimal(0).toString(seis ? 6 : 2)
                                             : numero(m.value(s("VALORUNITARIOADUANA")), 6, seis ? 6 : 2);
            g.valorDolares = numero(m.value(s("VALORDOLARES")), 4, seis ? 4 : 2);
            lista << g;
        }
        if (!m.ok())
            return r;
        db::Query ds = cat.consulta(s("SELECT PARTIDA, NOIDENTIFICACION, MARCA, MODELO, SUBMODELO, NUMEROSERIE FROM DESCRIPCIONESESPECIFICAS "
                                      "WHERE SERIE = ? AND FOLIO = ? ORDER BY PARTIDA"),
                                    {serie, folio});
        while (ds.next()) {
            // Set by a row with a PARTIDA even if its identification matches none of the goods.
            if (!ds.isNull(s("PARTIDA")))
                c.conDescripciones = true;
            const QString id = ds.text(s("NOIDENTIFICACION"));
            const DescripcionCE11 x{ds.text(s("MARCA")), ds.text(s("MODELO")), ds.text(s("SUBMODELO")), ds.text(s("NUMEROSERIE"))};
            // No stop at the first match: two goods sharing an identification both receive the
            // description.
            for (MercanciaCE11 &g : lista)
                if (g.noIdentificacion == id)
                    g.descripciones << x;
        }
        if (!ds.ok())
            return r;
        c.mercancias = lista;
    }
    // Look-ups in the catalogues do not stop the load, so their errors take effect only here.
    if (r.errores.isEmpty())
        r.complemento = std::move(c);
    return r;
}

} // namespace nuv::comercioexterior
