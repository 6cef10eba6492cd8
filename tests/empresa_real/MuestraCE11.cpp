/*
 * Stores a parsed cce11:ComercioExterior node as database rows, and renders such a node as text
 * lines that can be compared. CargaMuestraCE11 writes one COMERCIOEXTERIOR row, then one row per
 * good and one per specific description below it. Its SQL goes through a single Carga object,
 * which swaps catalogue keys for descriptions on the way and stops writing at the first failed
 * statement, so the outcome is read once at the end. The two Recorrido functions touch no
 * database: both run the same recursive walk, one of them with the rendering rules switched on.
 */
#include "MuestraCE11.h"

#include <QMap>

namespace nuv::test {

namespace {

QString s(const char *t) { return QString::fromUtf8(t); }

// What the sample leaves out the capture keeps as null.
QVariant nulo(const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); }

// Holds the connection and the error text of one load, owning neither. After a failed statement
// the later writes return at once, so a long run of them needs no check in between, and the error
// text stays that of the first failure.
class Carga {
public:
    Carga(db::Db &db, QString *error) : m_db(db), m_error(error) {}

    bool ok() const { return m_ok; }

    bool exec(const QString &sql, const QVariantList &p)
    {
        if (!m_ok)
            return false;
        if (m_db.exec(sql, p))
            return true;
        *m_error = sql + s(": ") + m_db.lastError();
        return m_ok = false;
    }
    // Does not look at m_ok, so lookups still run after a failed write. An empty result is what
    // nombre takes as "no description found".
    QString valor(const QString &sql, const QVariantList &p) { return m_db.scalar(sql, p).toString(); }

    // The row's description, the row added when missing.
    QString nombre(const QString &tabla, const QString &descripcion, const QStringList &columnas,
                   const QVariantList &llave, const QString &nuevo)
    {
        QStringList donde;
        for (const QString &c : columnas)
            donde << c + s(" = ?");
        const QString hay = valor(s("SELECT %1 FROM %2 WHERE %3").arg(descripcion, tabla, donde.join(s(" AND "))), llave);
        if (!hay.isEmpty())
            return hay;
        // One mark per key column plus one for the description, hence the inclusive bound: the two
        // keys of CAT_ESTADOS give "?,?,?" for C_ESTADO, C_PAIS and C_DESCRIPCION.
        QStringList marcas;
        for (int i = 0; i <= columnas.size(); ++i)
            marcas << s("?");
        exec(s("INSERT INTO %1 (%2, %3) VALUES (%4)").arg(tabla, columnas.join(u','), descripcion, marcas.join(u',')),
             llave + QVariantList{nuevo});
        // Returned even if the insert failed; the failure shows in ok().
        return nuevo;
    }
    QString pais(const QString &clave)
    {
        return nombre(s("CAT_PAIS"), s("DESCRIPCION"), {s("C_PAIS")}, {clave}, s("País ") + clave);
    }

    // One Domicilio back into its stored columns; emisor: the locality by
    // postal code.
    QVariantList domicilio(const xml::Node &d, bool mexicano, bool emisor)
    {
        auto a = [&](const char *n) { return d.attribute(s(n)); };
        const QString cp = a("CodigoPostal"), estado = a("Estado");
        QString colonia = a("Colonia"), localidad = a("Localidad"), municipio = a("Municipio"), nombreEstado = estado;
        // Outside Mexico the attributes are kept as the sample writes them and no catalogue is
        // read or filled.
        if (mexicano) {
            nombreEstado = nombre(s("CAT_ESTADOS"), s("C_DESCRIPCION"), {s("C_ESTADO"), s("C_PAIS")},
                                  {estado, s("MEX")}, s("Estado ") + estado);
            if (!colonia.isEmpty()) {
                // The key is the first colony of the postal code by name.
                exec(s("DELETE FROM CAT_COLONIA WHERE CLAVECP = ?"), {cp});
                // With the postal code emptied first, this row is its sole colony and so the first
                // by name, whatever the catalogue held before.
                exec(s("INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES (?, ?, 'Centro')"), {colonia, cp});
                // Differs from the 'Centro' just inserted, so the key can be found again through
                // the postal code but not through the stored name.
                colonia = s("Colonia capturada");
            }
            if (!localidad.isEmpty()) {
                if (emisor) {
                    // The issuer's key has to come back from postal code and state, so a row is
                    // added unless that pair already yields it. The text stored for the locality
                    // is fixed and plays no part in the lookup.
                    if (valor(s("SELECT C_LOCALIDAD FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = ? AND C_ESTADO = ?"), {cp, estado}) != localidad)
                        exec(s("INSERT INTO CAT_CODIGOPOSTAL (C_CODIGOPOSTAL, C_ESTADO, C_MUNICIPIO, C_LOCALIDAD) VALUES (?, ?, ?, ?)"),
                             {cp, estado, municipio, localidad});
                    localidad = s("Localidad capturada");
                } else {
                    localidad = nombre(s("CAT_LOCALIDAD"), s("C_DESCRIPCION"), {s("C_LOCALIDAD"), s("C_ESTADO")},
                                       {localidad, estado}, s("Localidad ") + localidad);
                }
            }
            if (!municipio.isEmpty())
                municipio = nombre(s("CAT_MUNICIPIO"), s("C_DESCRIPCION"), {s("C_MUNICIPIO"), s("C_ESTADO")},
                                   {municipio, estado}, s("Municipio ") + municipio);
        }
        // Eight values in the column order of each address block. Country and postal code are left
        // to the caller, because the receiver's country is stored differently from the others.
        return {nulo(a("Calle")), nulo(a("NumeroExterior")), nulo(a("NumeroInterior")), nulo(colonia), nulo(localidad),
                nulo(a("Referencia")), nulo(municipio), nulo(nombreEstado)};
    }

private:
    db::Db &m_db;
    QString *m_error;
    bool m_ok = true;
};

// First direct child with exactly this name, prefix included, or a null node. Deeper descendants
// are not searched.
xml::Node hijo(const xml::Node &n, const char *nombre)
{
    for (const xml::Node &h : n.childElements())
        if (h.name() == QString::fromLatin1(nombre))
            return h;
    return {};
}

} // namespace

bool CargaMuestraCE11(db::Db &db, const QString &serie, qint64 folio, const xml::Node &ce, QString *error)
{
    Carga c(db, error);
    // Gives an empty string for an absent node, which nulo then turns into null, so optional parts
    // need no branch of their own.
    auto a = [](const xml::Node &n, const char *nombre) { return n.isNull() ? QString() : n.attribute(s(nombre)); };
    const xml::Node emisor = hijo(ce, "cce11:Emisor"), propietario = hijo(ce, "cce11:Propietario"),
                    receptor = hijo(ce, "cce11:Receptor"), destinatario = hijo(ce, "cce11:Destinatario");
    const xml::Node de = hijo(emisor, "cce11:Domicilio"), dr = hijo(receptor, "cce11:Domicilio"),
                    dd = hijo(destinatario, "cce11:Domicilio");

    // Values are bound by position, so the order here must follow the column list of the INSERT
    // below: 14 general values, 11 for the issuer, 2 for the owner, 11 for the receiver and 12 for
    // the addressee, 50 in all.
    QVariantList fila{serie, folio};
    for (const char *atributo : {"Version", "MotivoTraslado", "TipoOperacion", "ClaveDePedimento", "CertificadoOrigen",
                                 "NumCertificadoOrigen", "NumeroExportadorConfiable", "Incoterm", "Subdivision", "Observaciones",
                                 "TipoCambioUSD", "TotalUSD"})
        fila << nulo(a(ce, atributo));
    // The issuer's address is handled as Mexican without looking at its Pais. Streaming a list
    // into fila appends its eight elements one by one, not as a nested list.
    fila << nulo(a(emisor, "Curp")) << c.domicilio(de, true, true) << c.pais(a(de, "Pais")) << a(de, "CodigoPostal");
    // An absent owner must not reach pais, which would add a CAT_PAIS row for an empty key.
    fila << nulo(a(propietario, "NumRegIdTrib")) << (propietario.isNull() ? QVariant() : QVariant(c.pais(a(propietario, "ResidenciaFiscal"))));
    fila << nulo(a(receptor, "NumRegIdTrib")) << c.domicilio(dr, a(dr, "Pais") == u"MEX", false) << nulo(a(dr, "Pais"))
         << a(dr, "CodigoPostal");
    fila << nulo(a(destinatario, "NumRegIdTrib")) << nulo(a(destinatario, "Nombre"));
    // Ten nulls stand for the eight address values plus country and postal code, keeping the later
    // positions aligned.
    if (dd.isNull())
        for (int i = 0; i < 10; ++i)
            fila << QVariant();
    else
        fila << c.domicilio(dd, a(dd, "Pais") == u"MEX", false) << c.pais(a(dd, "Pais")) << a(dd, "CodigoPostal");
    QStringList marcas;
    for (int i = 0; i < fila.size(); ++i)
        marcas << s("?");
    c.exec(s("INSERT INTO COMERCIOEXTERIOR (SERIE, FOLIO, VERSION, MOTIVOTRASLADO, TIPOOPERACION, CLAVEDEPEDIMENTO, CERTIFICADOORIGEN, "
             "NUMEROCERTIFICADOORIGEN, NUMEROEXPORTADORCONFIABLE, INCOTERM, SUBDIVISION, OBSERVACIONES, TIPOCAMBIOUSD, TOTALUSD, "
             "ECURP, ECALLE, ENUMEXTERIOR, ENUMINTERIOR, ECOLONIA, ELOCALIDAD, EREFERENCIA, EMUNICIPIO, EESTADO, EPAIS, "
             "ECODIGOPOSTAL, PNUMREGIDTRIB, PRESIDENCIAFISCAL, RNUMREGIDTRIB, RCALLE, RNUMEROEXTERIOR, RNUMEROINTERIOR, RCOLONIA, "
             "RLOCALIDAD, RREFERENCIA, RMUNICIPIO, RESTADO, RPAIS, RCODIGOPOSTAL, DNUMREGIDTRIB, DNOMBRE, DCALLE, DNUMEROEXTERIOR, "
             "DNUMEROINTERIOR, DCOLONIA, DLOCALIDAD, DREFERENCIA, DMUNICIPIO, DESTADO, DPAIS, DCODIGOPOSTAL) VALUES (%1)")
               .arg(marcas.join(u',')),
           fila);

    // partida numbers the goods, while linea runs on across all of them: goods with two and one
    // descriptions get description rows 1, 2 and 3. NOIDENTIFICACION is what ties a description to
    // its good.
    int partida = 0, linea = 0;
    const xml::Node mercancias = hijo(ce, "cce11:Mercancias");
    for (const xml::Node &m : mercancias ? mercancias.childElements() : QList<xml::Node>()) {
        c.exec(s("INSERT INTO COMERCIOEXTERIORMERCANCIA (SERIE, FOLIO, PARTIDA, NOIDENTIFICACION, FRACCIONARANCELARIA, "
                 "CANTIDADADUANA, UNIDADADUANA, VALORUNITARIOADUANA, VALORDOLARES) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
               {serie, folio, ++partida, nulo(a(m, "NoIdentificacion")), nulo(a(m, "FraccionArancelaria")), nulo(a(m, "CantidadAduana")),
                nulo(a(m, "UnidadAduana")), nulo(a(m, "ValorUnitarioAduana")), nulo(a(m, "ValorDolares"))});
        for (const xml::Node &d : m.childElements())
            c.exec(s("INSERT INTO DESCRIPCIONESESPECIFICAS (SERIE, FOLIO, PARTIDA, NOIDENTIFICACION, MARCA, MODELO, SUBMODELO, "
                     "NUMEROSERIE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {serie, folio, ++linea, nulo(a(m, "NoIdentificacion")), nulo(a(d, "Marca")), nulo(a(d, "Modelo")),
                    nulo(a(d, "SubModelo")), nulo(a(d, "NumeroSerie"))});
    }
    return c.ok();
}

namespace {

// Appends one line for the node and then recurses, so parents precede their children and siblings
// keep document order. The flags curp and propietario say whether those parts stay in a 3.3 file,
// and matter only when reglas is set.
void recorre(const xml::Node &n, bool cfdi33, bool curp, bool propietario, bool reglas, QStringList &r)
{
    // The map sorts by attribute name, so two nodes that differ just in attribute order give equal
    // lines.
    QMap<QString, QString> a;
    for (const auto &[k, v] : n.attributes())
        if (!k.startsWith(s("xmlns")) && !k.startsWith(s("xsi:")))
            a.insert(k, v);
    const QString nombre = n.name();
    if (reglas) {
        // A good with UnidadAduana=99 and ValorUnitarioAduana=5.00 comes out with 0.00 and no
        // FraccionArancelaria; the value is inserted even if the sample had none.
        if (nombre == u"cce11:Mercancia" && a.value(s("UnidadAduana")) == u"99") {
            a.remove(s("FraccionArancelaria"));
            a.insert(s("ValorUnitarioAduana"), s("0.00"));
        }
        // Returning before the line is added drops the owner's children as well.
        if (cfdi33 && nombre == u"cce11:Propietario" && !propietario)
            return;
        if (cfdi33 && nombre == u"cce11:Receptor")
            a.remove(s("NumRegIdTrib"));
        if (cfdi33 && nombre == u"cce11:Emisor" && !curp)
            a.remove(s("Curp"));
    }
    QStringList linea{nombre};
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        linea << it.key() + u'=' + it.value();
    r << linea.join(u' ');
    for (const xml::Node &h : n.childElements())
        recorre(h, cfdi33, curp, propietario, reglas, r);
}

} // namespace

QStringList RecorridoCE11(const xml::Node &ce)
{
    QStringList r;
    // With the rules off, the three flags before the last one have no effect.
    recorre(ce, false, true, true, false, r);
    return r;
}

QStringList RecorridoSegunReglasCE11(const xml::Node &muestra, bool cfdi33, bool curp, bool propietario)
{
    QStringList r;
    recorre(muestra, cfdi33, curp, propietario, true, r);
    return r;
}

} // namespace nuv::test
