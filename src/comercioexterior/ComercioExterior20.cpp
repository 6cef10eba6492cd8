/*
 * Loads the Comercio Exterior 2.0 data of one stored document, checks it, and writes it out as the
 * cce20 node. Loading fills one ComercioExterior20 in steps: header with issuer and receiver,
 * owners and addressees, goods with the dollar total, then descriptions. The steps share a Lector,
 * which turns stored names into catalogue keys and collects errors, so one load can report several
 * problems; if it added even one, no complement is returned. Emission looks nothing up and relies
 * on the values being final. The goods must be loaded before the descriptions, and the header
 * before the owners.
 */
#include "comercioexterior/ComercioExterior20.h"

#include "cfdi40/LineaFija40.h"
#include "cfdi40/Salida.h"
#include "comercioexterior/ClavesCE.h"
#include "platform/db/Db.h"
#include "platform/text/Format.h"

namespace nuv::comercioexterior {

namespace {

// Stored keys as the SAT reads them: outer blanks gone, inner runs single.
QString limpio(const QString& s) { return s.simplified(); }

// A stored free text is written as stored; one of blanks only is empty.
QString tal(const QString& s) { return s.simplified().isEmpty() ? QString() : s; }

// The form in which two names are compared. Both sides of a comparison have to pass through it, or
// names that differ only in blanks would no longer meet.
QString normal(const QString& s) { return db::Dialect::normalizedKey(s.simplified()); }

// Takes a key and its width: 5 for postal codes, 4 for colonies, 3 for municipalities, 2 for
// localities.
const auto rellena = RellenaClave;

// Catalogue lookups and the error list for one load. A lookup that finds nothing returns an empty
// text and reports nothing, so the caller decides whether that matters; a query that fails is
// reported here and so makes the whole load fail.
class Lector {
public:
    Lector(db::Db& db, QStringList* errores) : m_db(db), m_errores(errores) {}

    void error(const QString& e) { m_errores->append(e); }
    bool ok() const { return m_errores->isEmpty(); }

    // Rows of a query, the failure reported once.
    db::Query consulta(const QString& sql, const QVariantList& p)
    {
        // The query is handed back even after a failure. A caller that must tell a failure from an
        // empty result asks ok() itself.
        db::Query q = m_db.query(sql, p);
        if (!q.ok())
            error(q.error());
        return q;
    }

    // The key of the row whose name equals the text (case, accents and
    // repeated blanks aside); empty when none does.
    QString porNombre(const QString& sql, const QVariantList& p, const QString& nombre, const char* clave,
                      const char* descripcion)
    {
        // A blank name must not reach the comparison, where it would equal a catalogue row whose
        // description is blank.
        if (nombre.trimmed().isEmpty())
            return {};
        const QString buscado = normal(nombre);
        // The rows are compared here and not in the SQL because both names are normalized in code.
        // The first match wins, so the ORDER BY of the callers' queries settles which key is taken
        // when two rows carry equal names.
        db::Query q = consulta(sql, p);
        while (q.next())
            if (normal(q.text(QString::fromLatin1(descripcion))) == buscado)
                return q.text(QString::fromLatin1(clave)).trimmed();
        return {};
    }

    // Accepts a country's name or its key: a stored "MEX" that equals no description is tried
    // again as a C_PAIS. The result is empty only when both lookups find nothing.
    QString paisPorNombre(const QString& nombre)
    {
        const QString k = porNombre(QStringLiteral("SELECT C_PAIS, DESCRIPCION FROM CAT_PAIS ORDER BY C_PAIS"), {}, nombre,
                                    "C_PAIS", "DESCRIPCION");
        return k.isEmpty() ? paisPorClave(nombre.trimmed()) : k;
    }
    // Expects a text already trimmed, and gives a key only if the catalogue holds it, so an
    // unknown key comes back empty and not as it was passed.
    QString paisPorClave(const QString& clave)
    {
        if (clave.isEmpty())
            return {};
        db::Query q = consulta(QStringLiteral("SELECT C_PAIS FROM CAT_PAIS WHERE C_PAIS=?"), {clave});
        return q.next() ? q.text(QStringLiteral("C_PAIS")).trimmed() : QString();
    }
    // The country key narrows the search, since states of different countries may share a name.
    QString estado(const QString& nombre, const QString& pais)
    {
        return porNombre(QStringLiteral("SELECT C_ESTADO, C_DESCRIPCION FROM CAT_ESTADOS WHERE C_PAIS=? ORDER BY C_ESTADO"),
                         {pais}, nombre, "C_ESTADO", "C_DESCRIPCION");
    }
    // A foreign state: its exact name first, else the first whose name
    // holds the text.
    QString estadoExtranjero(const QString& nombre, const QString& pais)
    {
        // The exact name goes first so that a longer name earlier in the list cannot win: "York"
        // takes a state of that name even if "New York" comes before it.
        const QString exacto = estado(nombre, pais);
        // The blank test is needed because contains() is true for an empty text: without it a
        // blank name would take the country's first state.
        if (!exacto.isEmpty() || nombre.trimmed().isEmpty())
            return exacto;
        const QString buscado = normal(nombre);
        db::Query q = consulta(
            QStringLiteral("SELECT C_ESTADO, C_DESCRIPCION FROM CAT_ESTADOS WHERE C_PAIS=? ORDER BY C_ESTADO"), {pais});
        // In key order, so among several names holding the text the lowest key is taken.
        while (q.next())
            if (normal(q.text(QStringLiteral("C_DESCRIPCION"))).contains(buscado))
                return q.text(QStringLiteral("C_ESTADO")).trimmed();
        return {};
    }
    // Takes the state's key, not its name, so the state has to be resolved first. Municipalities
    // are looked up within that state because their names repeat between states.
    QString municipio(const QString& nombre, const QString& estado)
    {
        return rellena(porNombre(QStringLiteral("SELECT C_MUNICIPIO, C_DESCRIPCION FROM CAT_MUNICIPIO WHERE C_ESTADO=? "
                                                "ORDER BY C_MUNICIPIO"),
                                 {estado}, nombre, "C_MUNICIPIO", "C_DESCRIPCION"),
                       3);
    }
    // Looks up the stored name within the state's key. It serves receivers and addressees; the
    // issuer's locality comes from localidadDelCP.
    QString localidad(const QString& nombre, const QString& estado)
    {
        return rellena(porNombre(QStringLiteral("SELECT C_LOCALIDAD, C_DESCRIPCION FROM CAT_LOCALIDAD WHERE C_ESTADO=? "
                                                "ORDER BY C_LOCALIDAD"),
                                 {estado}, nombre, "C_LOCALIDAD", "C_DESCRIPCION"),
                       2);
    }
    // The issuer's locality is the one its postal code lies in, within its
    // state: the postal code, state and locality then agree in c_CodigoPostal.
    QString localidadDelCP(const QString& cp, const QString& estado)
    {
        if (cp.trimmed().isEmpty() || estado.isEmpty())
            return {};
        // The postal code is brought to five places before it is compared, and the state must
        // match too: a code that lies in another state gives no locality.
        db::Query q = consulta(QStringLiteral("SELECT C_LOCALIDAD FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL=? AND C_ESTADO=?"),
                               {rellena(cp.trimmed(), 5), estado});
        return q.next() ? rellena(q.text(QStringLiteral("C_LOCALIDAD")).trimmed(), 2) : QString();
    }
    // Colony names repeat across the country, so the search is confined to one postal code.
    QString colonia(const QString& nombre, const QString& cp)
    {
        return rellena(porNombre(QStringLiteral("SELECT CLAVECOLONIA, DESCOLONIA FROM CAT_COLONIA WHERE CLAVECP=? "
                                                "ORDER BY CLAVECOLONIA"),
                                 {rellena(cp.trimmed(), 5)}, nombre, "CLAVECOLONIA", "DESCOLONIA"),
                       4);
    }

    // One address. Mexican: state, municipality, locality and colony as
    // the keys of their stored names; elsewhere the texts, the state as the
    // key of the country's state the name gives, else the name itself.
    DomicilioCE20 domicilio(const QString& parte, const QStringList& v, const QString& pais, bool emisor = false)
    {
        // v holds nine texts in a fixed order: street, outer number, inner number, colony,
        // locality, reference, municipality, state, postal code. The calls to columnas list their
        // columns in that order. pais is already a catalogue key, or empty if none was found.
        DomicilioCE20 d;
        d.calle = tal(v[0]);
        d.numeroExterior = tal(v[1]);
        d.numeroInterior = tal(v[2]);
        d.referencia = tal(v[5]);
        d.codigoPostal = limpio(v[8]);
        d.pais = pais;
        // Reading goes on after this error, by the foreign branch since the key is not "MEX", so a
        // missing state or postal code is reported in the same load.
        if (pais.isEmpty())
            error(QStringLiteral("Comercio Exterior: el País del domicilio del %1 no está en el catálogo.").arg(parte));
        // The state comes first because its key confines the municipality and locality searches. A
        // municipality, locality or colony not found stays empty without an error.
        if (pais == u"MEX") {
            d.estado = estado(v[7], pais);
            d.municipio = municipio(v[6], d.estado);
            // The issuer's stored locality only tells whether there is one to write; its key is
            // taken from the postal code. With the stored text blank, no locality is written even
            // if the postal code has one.
            if (emisor)
                d.localidad = v[4].trimmed().isEmpty() ? QString() : localidadDelCP(d.codigoPostal, d.estado);
            else
                d.localidad = localidad(v[4], d.estado);
            d.colonia = colonia(v[3], d.codigoPostal);
        } else {
            d.colonia = tal(v[3]);
            d.localidad = tal(v[4]);
            d.municipio = tal(v[6]);
            // The key is preferred; the stored name stands in when no state of that country
            // matches.
            d.estado = estadoExtranjero(v[7], pais);
            if (d.estado.isEmpty())
                d.estado = tal(v[7]);
        }
        // For Mexico this also catches a state name that is not in the catalogue. Elsewhere the
        // stored name has already been used, so only a blank one gets here.
        if (d.estado.isEmpty())
            error(QStringLiteral("Comercio Exterior: falta el Estado del domicilio del %1.").arg(parte));
        if (d.codigoPostal.isEmpty())
            error(QStringLiteral("Comercio Exterior: falta el Código Postal del domicilio del %1.").arg(parte));
        return d;
    }

private:
    // Both the database and the error list belong to the caller and must outlive the reader.
    db::Db& m_db;
    QStringList* m_errores;
};

// Reads one party's columns from the current row by prefix: "E" and "CALLE" give ECALLE. The
// result keeps the order of the names, and domicilio reads it by position, so reordering a list
// would put texts into the wrong fields.
QStringList columnas(const db::Query& q, const char* prefijo, std::initializer_list<const char*> nombres)
{
    QStringList r;
    for (const char* n : nombres)
        r << q.text(QString::fromLatin1(prefijo) + QString::fromLatin1(n));
    return r;
}

} // namespace

// Leaves the element open for the attributes and children that follow; each call needs its
// CierraLineaCE.
void AbreLineaCE(cfdi40::Salida& s, int tabs, QStringView elemento)
{
    s.sangria(tabs);
    s.abrir(elemento);
}

// Writes the end on a line of its own, for elements that have children. Those without children
// call cerrar() directly.
void CierraLineaCE(cfdi40::Salida& s, int tabs)
{
    s.sangria(tabs);
    s.cerrar();
}

// With estadoYPais, Estado and Pais are written even when empty; without it, empty ones are left
// out like the other optional attributes. The calls follow the order of the attributes in the
// output, so moving one changes the text.
void EmitirDomicilioCE(cfdi40::Salida& s, QStringView elemento, const DomicilioCE20& d, bool estadoYPais, int tabs)
{
    s.sangria(tabs);
    s.abrir(elemento);
    s.atributo(u"Calle", d.calle);
    s.opcional(u"NumeroExterior", d.numeroExterior);
    s.opcional(u"NumeroInterior", d.numeroInterior);
    s.opcional(u"Colonia", d.colonia);
    s.opcional(u"Localidad", d.localidad);
    s.opcional(u"Referencia", d.referencia);
    s.opcional(u"Municipio", d.municipio);
    if (estadoYPais) {
        s.atributo(u"Estado", d.estado);
        s.atributo(u"Pais", d.pais);
    } else {
        s.opcional(u"Estado", d.estado);
        s.opcional(u"Pais", d.pais);
    }
    s.atributo(u"CodigoPostal", d.codigoPostal);
    s.cerrar();
}

// Marca is written in every case; the loader has already refused a document where a description
// placed on a good lacks it.
void EmitirDescripcionCE(cfdi40::Salida& s, QStringView elemento, const DescripcionCE20& d, int tabs)
{
    s.sangria(tabs);
    s.abrir(elemento);
    s.atributo(u"Marca", d.marca);
    s.opcional(u"Modelo", d.modelo);
    s.opcional(u"SubModelo", d.subModelo);
    s.opcional(u"NumeroSerie", d.numeroSerie);
    s.cerrar();
}

// Each line of the node begins with the tabs its format has always had,
// whatever its depth in the document.
void ComercioExterior20::emitir(cfdi40::Salida& s) const
{
    const auto abre = [&s](int tabs, QStringView elemento) { AbreLineaCE(s, tabs, elemento); };
    const auto cierra = [&s](int tabs) { CierraLineaCE(s, tabs); };
    abre(1, u"cce20:ComercioExterior");
    // A constant is enough here, since the loader refuses a header whose stored version differs.
    s.atributo(u"Version", QStringLiteral("2.0"));
    s.opcional(u"MotivoTraslado", motivoTraslado);
    s.atributo(u"ClaveDePedimento", claveDePedimento);
    s.atributo(u"CertificadoOrigen", certificadoOrigen);
    s.opcional(u"NumCertificadoOrigen", numCertificadoOrigen);
    s.opcional(u"NumeroExportadorConfiable", numeroExportadorConfiable);
    s.opcional(u"Incoterm", incoterm);
    s.opcional(u"Observaciones", observaciones);
    // The mask gives at least two decimals and at most six: 17.5 becomes 17.50 and 17.1234 stays
    // as it is.
    s.atributo(u"TipoCambioUSD", text::Format(tipoCambioUSD, QStringLiteral("#########0.00####")));
    s.numero(u"TotalUSD", totalUSD, 2);

    abre(2, u"cce20:Emisor");
    s.opcional(u"Curp", curp);
    EmitirDomicilioCE(s, u"cce20:Domicilio", emisor, true, 3);
    cierra(2);

    for (const PropietarioCE20& p : propietarios) {
        abre(1, u"cce20:Propietario");
        s.atributo(u"NumRegIdTrib", p.numRegIdTrib);
        s.atributo(u"ResidenciaFiscal", p.residenciaFiscal);
        s.cerrar();
    }

    abre(2, u"cce20:Receptor");
    s.opcional(u"NumRegIdTrib", receptorNumRegIdTrib);
    EmitirDomicilioCE(s, u"cce20:Domicilio", receptor, true, 3);
    cierra(2);

    for (const DestinatarioCE20& d : destinatarios) {
        abre(2, u"cce20:Destinatario");
        s.opcional(u"NumRegIdTrib", d.numRegIdTrib);
        s.opcional(u"Nombre", d.nombre);
        if (d.domicilio)
            EmitirDomicilioCE(s, u"cce20:Domicilio", *d.domicilio, true, 2);
        cierra(2);
    }

    abre(2, u"cce20:Mercancias");
    for (const MercanciaCE20& m : mercancias) {
        abre(3, u"cce20:Mercancia");
        s.atributo(u"NoIdentificacion", m.noIdentificacion);
        s.opcional(u"FraccionArancelaria", m.fraccionArancelaria);
        // No stored quantity means no attribute, which is not the same as a quantity of zero: that
        // one is written.
        if (m.cantidadAduana)
            s.atributo(u"CantidadAduana", m.cantidadAduana->round(3).toString());
        s.opcional(u"UnidadAduana", m.unidadAduana);
        // A service carries a zero here and not an absent value, so its attribute is written.
        if (m.valorUnitarioAduana)
            s.numero(u"ValorUnitarioAduana", *m.valorUnitarioAduana, 6);
        s.numero(u"ValorDolares", m.valorDolares, 4);
        for (const DescripcionCE20& d : m.descripciones)
            EmitirDescripcionCE(s, u"cce20:DescripcionesEspecificas", d, 5);
        cierra(2);
    }
    cierra(2);
    cierra(1);
}

namespace {

// "falta el campo ..." of the complement.
void faltaCampo(Lector& L, const QString& campo)
{
    L.error(QStringLiteral("Comercio Exterior: falta el campo %1.").arg(campo));
}

// The header's own fields, the issuer and the receiver, from the first row.
void leeEncabezado(Lector& L, const db::Query& h, ComercioExterior20& c)
{
    // A wrong version is reported but does not stop the reading, so the other fields are checked
    // too.
    const QString version = h.text(QStringLiteral("VERSION")).trimmed();
    if (version != u"2.0")
        L.error(QStringLiteral("Comercio Exterior: el campo Version es \"%1\"; el documento lleva la versión 2.0.")
                    .arg(h.isNull(QStringLiteral("VERSION")) ? QStringLiteral("(vacío)") : version));
    c.motivoTraslado = limpio(h.text(QStringLiteral("MOTIVOTRASLADO")));
    c.claveDePedimento = limpio(h.text(QStringLiteral("CLAVEDEPEDIMENTO")));
    if (c.claveDePedimento.isEmpty())
        faltaCampo(L, QStringLiteral("ClaveDePedimento"));
    c.certificadoOrigen = limpio(h.text(QStringLiteral("CERTIFICADOORIGEN")));
    // Only "0" and "1" are accepted; another value counts as missing.
    if (c.certificadoOrigen != u"0" && c.certificadoOrigen != u"1")
        faltaCampo(L, QStringLiteral("CertificadoOrigen"));
    // The certificate's number is kept only when there is a certificate. With "0", a stored number
    // is dropped.
    if (c.certificadoOrigen == u"1")
        c.numCertificadoOrigen = tal(h.text(QStringLiteral("NUMEROCERTIFICADOORIGEN")));
    c.numeroExportadorConfiable = tal(h.text(QStringLiteral("NUMEROEXPORTADORCONFIABLE")));
    c.incoterm = limpio(h.text(QStringLiteral("INCOTERM")));
    c.observaciones = tal(h.text(QStringLiteral("OBSERVACIONES")));
    // Null is read as zero, and zero or less counts as a missing field. The value is still
    // returned, which does no harm because the reported error keeps the complement from being
    // returned.
    auto importe = [&](const char* col, const QString& campo) {
        const Decimal v = h.isNull(QString::fromLatin1(col)) ? Decimal() : Decimal::fromVariant(h.value(QString::fromLatin1(col)));
        if (v <= Decimal(0))
            faltaCampo(L, campo);
        return v;
    };
    c.tipoCambioUSD = importe("TIPOCAMBIOUSD", QStringLiteral("TipoCambioUSD"));

    c.curp = limpio(h.text(QStringLiteral("ECURP")));
    // The issuer's number columns are ENUMEXTERIOR and ENUMINTERIOR, while the receiver and the
    // addressees use NUMEROEXTERIOR and NUMEROINTERIOR after their prefix. The final true makes
    // the locality follow the postal code.
    c.emisor = L.domicilio(QStringLiteral("Emisor"),
                           columnas(h, "E", {"CALLE", "NUMEXTERIOR", "NUMINTERIOR", "COLONIA", "LOCALIDAD", "REFERENCIA",
                                             "MUNICIPIO", "ESTADO", "CODIGOPOSTAL"}),
                           L.paisPorNombre(h.text(QStringLiteral("EPAIS"))), true);

    c.receptorNumRegIdTrib = tal(h.text(QStringLiteral("RNUMREGIDTRIB")));
    // RPAIS is looked up as a key only, unlike EPAIS and DPAIS, which may hold a name.
    c.receptor = L.domicilio(QStringLiteral("Receptor"),
                             columnas(h, "R", {"CALLE", "NUMEROEXTERIOR", "NUMEROINTERIOR", "COLONIA", "LOCALIDAD",
                                               "REFERENCIA", "MUNICIPIO", "ESTADO", "CODIGOPOSTAL"}),
                             L.paisPorClave(h.text(QStringLiteral("RPAIS")).trimmed()));
}

// The owners and addressees: every row of the document gives its own.
void leePropietariosYDestinatarios(Lector& L, db::Query& h, ComercioExterior20& c)
{
    // The caller has already moved to the first row, so the body runs before next(); a plain while
    // would lose that row's owner and addressee. The loop uses up the query, so the header must
    // have been read before.
    do {
        const QString pNum = limpio(h.text(QStringLiteral("PNUMREGIDTRIB")));
        const QString pRes = h.text(QStringLiteral("PRESIDENCIAFISCAL"));
        // An owner needs both the registration number and a residence; a row with only one of them
        // adds no owner.
        if (!pNum.isEmpty() && !pRes.trimmed().isEmpty()) {
            // A residence of no known country leaves the owner out; a transfer
            // of third parties' goods (motive 05) cannot go without one.
            const QString k = L.paisPorNombre(pRes);
            if (!k.isEmpty())
                c.propietarios.append(PropietarioCE20{pNum, k});
            else if (c.motivoTraslado == u"05")
                L.error(QStringLiteral("Comercio Exterior: la Residencia Fiscal del Propietario no está en el catálogo."));
        }

        DestinatarioCE20 d;
        d.numRegIdTrib = tal(h.text(QStringLiteral("DNUMREGIDTRIB")));
        d.nombre = tal(h.text(QStringLiteral("DNOMBRE")));
        const QStringList dv = columnas(h, "D", {"CALLE", "NUMEROEXTERIOR", "NUMEROINTERIOR", "COLONIA", "LOCALIDAD",
                                                 "REFERENCIA", "MUNICIPIO", "ESTADO", "CODIGOPOSTAL"});
        // An address counts only with both street and postal code. Otherwise it is left out whole
        // and its other parts raise no errors.
        const bool conDomicilio = !dv[0].trimmed().isEmpty() && !dv[8].trimmed().isEmpty();
        if (conDomicilio)
            d.domicilio = L.domicilio(QStringLiteral("Destinatario"), dv, L.paisPorNombre(h.text(QStringLiteral("DPAIS"))));
        // A row blank in all three adds no addressee.
        if (!d.numRegIdTrib.isEmpty() || !d.nombre.isEmpty() || conDomicilio)
            c.destinatarios.append(d);
    } while (h.next());
}

// Reads and checks the goods one by one, then sets totalUSD from them. Errors do not stop the
// loop, so one load names each faulty line.
void leeMercancias(Lector& L, const QString& serie, qint64 folio, const QString& doc, ComercioExterior20& c)
{
    // Goods in line order; their descriptions follow the identifier, so
    // goods sharing one each carry all of them. One good twice (the same
    // identifier and fraction) the SAT refuses.
    db::Query m = L.consulta(QStringLiteral("SELECT NOIDENTIFICACION, FRACCIONARANCELARIA, CANTIDADADUANA, UNIDADADUANA, "
                                            "VALORUNITARIOADUANA, VALORDOLARES FROM COMERCIOEXTERIORMERCANCIA "
                                            "WHERE SERIE=? AND FOLIO=? ORDER BY PARTIDA"),
                             {serie, folio});
    // The identifier and fraction pairs met so far, joined as "A1|12345678".
    QStringList vistos;
    while (m.next()) {
        MercanciaCE20 g;
        g.noIdentificacion = tal(m.text(QStringLiteral("NOIDENTIFICACION")));
        g.unidadAduana = limpio(m.text(QStringLiteral("UNIDADADUANA")));
        if (g.noIdentificacion.isEmpty())
            faltaCampo(L, QStringLiteral("NoIdentificacion de una mercancía"));
        // The unit decides this, so it is read before the fraction. A service gets no fraction:
        // two services with identifier "A1" both give the pair "A1|", and the second is reported
        // as a repeat.
        const bool servicio = cfdi40::EsServicioEnAduana(g.unidadAduana);
        if (!servicio)
            g.fraccionArancelaria = limpio(m.text(QStringLiteral("FRACCIONARANCELARIA")));
        const QString par = limpio(g.noIdentificacion) + QChar(u'|') + g.fraccionArancelaria;
        // An empty identifier has been reported already and is not reported again as a repeat.
        if (!g.noIdentificacion.isEmpty() && vistos.contains(par))
            L.error(QStringLiteral("Comercio Exterior: dos mercancías repiten el NoIdentificacion \"%1\" con la misma "
                                   "FraccionArancelaria.")
                        .arg(g.noIdentificacion));
        vistos << par;
        // Null stays an absent value, which emission can leave out; zero is accepted as a value. A
        // negative one is reported and returned.
        auto valor = [&](const char* col, const QString& campo) -> std::optional<Decimal> {
            if (m.isNull(QString::fromLatin1(col)))
                return std::nullopt;
            const Decimal v = Decimal::fromVariant(m.value(QString::fromLatin1(col)));
            if (v < Decimal(0))
                L.error(QStringLiteral("Comercio Exterior: el campo %1 de la mercancía \"%2\" es negativo.")
                            .arg(campo, g.noIdentificacion));
            return v;
        };
        g.cantidadAduana = valor("CANTIDADADUANA", QStringLiteral("CantidadAduana"));
        g.valorUnitarioAduana = servicio ? std::optional<Decimal>(Decimal())
                                                         : valor("VALORUNITARIOADUANA", QStringLiteral("ValorUnitarioAduana"));
        const auto dol = valor("VALORDOLARES", QStringLiteral("ValorDolares"));
        // A service (unit 99) is worth nothing in dollars, stored or not.
        if (!dol && !servicio)
            L.error(QStringLiteral("Comercio Exterior: falta el campo ValorDolares de la mercancía \"%1\".").arg(g.noIdentificacion));
        // The absent value becomes zero, for a service as its normal value and for other goods
        // after the error above.
        g.valorDolares = dol.value_or(Decimal());
        // Goods valued at nothing in customs (unit 99 among them) are worth
        // nothing in dollars: CantidadAduana x ValorUnitarioAduana.
        if (g.valorUnitarioAduana && g.valorUnitarioAduana->isZero())
            g.valorDolares = Decimal();
        c.mercancias.append(g);
    }
    // ok() keeps a failed query, already reported, from also being reported as a document without
    // goods.
    if (m.ok() && c.mercancias.isEmpty())
        L.error(QStringLiteral("Comercio Exterior: el documento %1 no tiene mercancías.").arg(doc));
    // The total in dollars is the goods' sum, never a typed figure.
    for (const MercanciaCE20& g : c.mercancias)
        c.totalUSD += g.valorDolares;
    // Rounded once, after the sum: 10.004 + 10.004 = 20.008 gives 20.01, where rounding each line
    // first would give 20.00.
    c.totalUSD = c.totalUSD.round(2);
}

// The specific descriptions go with every good of their identifier.
void leeDescripciones(Lector& L, const QString& serie, qint64 folio, ComercioExterior20& c)
{
    // Runs after the goods are loaded, since descriptions are attached to them. The order by
    // PARTIDA is kept within each good.
    db::Query ds = L.consulta(QStringLiteral("SELECT NOIDENTIFICACION, MARCA, MODELO, SUBMODELO, NUMEROSERIE FROM "
                                             "DESCRIPCIONESESPECIFICAS WHERE SERIE=? AND FOLIO=? ORDER BY PARTIDA"),
                              {serie, folio});
    while (ds.next()) {
        // Both identifiers are compared with their blanks reduced, so "A  1" meets "A 1". Unlike
        // catalogue names, upper and lower case must agree.
        const QString id = limpio(ds.text(QStringLiteral("NOIDENTIFICACION")));
        DescripcionCE20 x{tal(ds.text(QStringLiteral("MARCA"))), tal(ds.text(QStringLiteral("MODELO"))),
                          tal(ds.text(QStringLiteral("SUBMODELO"))), tal(ds.text(QStringLiteral("NUMEROSERIE")))};
        // A description of no good of the document has nowhere to go.
        bool puesta = false;
        // No break after a match, because several goods may share the identifier under different
        // fractions.
        for (MercanciaCE20& g : c.mercancias)
            if (limpio(g.noIdentificacion) == id) {
                g.descripciones.append(x);
                puesta = true;
            }
        // Checked once per description and only if a good took it: one that is dropped cannot make
        // the document fail.
        if (puesta && x.marca.isEmpty())
            L.error(QStringLiteral("Comercio Exterior: falta la Marca de una descripción específica de \"%1\".").arg(id));
    }
}

} // namespace

// Gives a complete complement or none; the reasons are appended to errores. A caller that passes
// null gets the same result without the reasons.
std::optional<ComercioExterior20> CargarComercioExterior20(db::Db& db, const QString& serie, qint64 folio,
                                                           QStringList* errores)
{
    QStringList propios;
    QStringList* e = errores ? errores : &propios;
    // The list may arrive with errors from elsewhere, so only growth counts: with 2 on entry, 2 at
    // the end returns the complement and 3 returns none.
    const qsizetype antes = e->size();
    Lector L(db, e);
    const QString doc = serie + QString::number(folio);

    db::Query h = L.consulta(QStringLiteral("SELECT * FROM COMERCIOEXTERIOR WHERE SERIE=? AND FOLIO=?"), {serie, folio});
    // The failure has been reported by consulta. Leaving here keeps it from being taken for a
    // document without a row.
    if (!h.ok())
        return std::nullopt;
    if (!h.next()) {
        L.error(QStringLiteral("Faltan los datos del complemento de Comercio Exterior del documento %1.").arg(doc));
        return std::nullopt;
    }
    ComercioExterior20 c;
    // Header, issuer and receiver come from the first row.
    leeEncabezado(L, h, c);
    // After the header, because whether an unknown residence is an error depends on
    // motivoTraslado.
    leePropietariosYDestinatarios(L, h, c);
    leeMercancias(L, serie, folio, doc, c);
    leeDescripciones(L, serie, folio, c);
    // The checks above only record errors, so this is where a partly filled complement is held
    // back.
    if (e->size() > antes)
        return std::nullopt;
    return c;
}

} // namespace nuv::comercioexterior
