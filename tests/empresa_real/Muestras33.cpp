/*
 * Builds a company on a real database and fills it with named documents stored in the 3.3 form.
 * Control runs from preparar() to prepararDatos(), which captures documents, rewrites catalogue
 * keys as descriptions, adds complement rows and then seals and stamps. The map m_docs is the
 * shared state: a capture adds an entry once its rows are converted, and sealing fills in that
 * entry's cadena, seal and stamp. Complement rows must be in place before sealing, because the
 * cadena builders receive just the series and folio and work from what is stored. Steps are
 * chained so that the first failure ends the run with false.
 */
#include "Muestras33.h"

#include "Apoyo.h"
#include "MuestraCE11.h"
#include "TestCsd.h"

#include "cartaporte/CartaPorte.h"
#include "cfdi33/Cargador33.h"
#include "cfdi33/Escritor33.h"
#include "comercioexterior/StagingCE.h"
#include "complements/IEDU.h"
#include "platform/db/Db.h"
#include "signing/Sello.h"
#include "signing/db/RegistroSeries.h"
#include "support/FakeAteb.h"
#include "support/NodosXml.h"
#include "support/TestPaths.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <utility>

namespace nuv::test {

using text::Decimal;

// The two related UUIDs of the credit notes. "nota" uses both under type 01, with kRelacion2
// listed first; "mixta" puts them under types 01 and 07.
const QString Muestras33::kRelacion1 = QStringLiteral("0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D");
const QString Muestras33::kRelacion2 = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");

// Keeps pointers to db and conexion without owning them, so both must outlive this object. Call it
// before the other methods: db(), empresa() and pagos() dereference pointers that are set here.
bool Muestras33::preparar(db::Db &db, const db::ConnectionSettings &conexion, QString *error)
{
    // Checked before anything is changed, so a failure here leaves the object as it was. The
    // foreign trade sample is read from the same folder later.
    if (satDir().isEmpty()) {
        *error = QStringLiteral("../shared/sat is not present: the company's catalogues come from it");
        return false;
    }
    complements::InstalaIEDU();
    static bool instalado = false;
    // exchange() returns the old value and sets the flag: the first call gets false and installs,
    // later calls get true and skip. The flag is static, so it covers the whole process and not
    // just this object.
    if (!std::exchange(instalado, true))
        comercioexterior::InstalaComercioExterior();
    cartaporte::InstalaCartaPorte();
    m_db = &db;
    m_conexion = &conexion;
    // Entries of an earlier run name series and folios of that run's company, so they go before
    // the new one is made.
    m_docs.clear();
    m_emp = std::make_unique<EmpresaReal>();
    // PagosReal is built on the company object, so m_emp has to exist first. m_pagos is also
    // declared after m_emp and is therefore destroyed before it.
    m_pagos = std::make_unique<PagosReal>(*m_emp);
    return prepararDatos(error);
}

// The reference points into m_docs, so it is good only while the entry lives; preparar() clears
// the map.
const Doc33 &Muestras33::doc(const QString &nombre) const
{
    // Static, because the method returns a reference and a local object would be gone by then. A
    // folio of 0 tells the caller that the name was not found.
    static const Doc33 ninguno;
    const auto it = m_docs.constFind(nombre);
    return it == m_docs.cend() ? ninguno : *it;
}

// Puts the statement in front of the database's message, so a failure in a long chain of calls
// shows which step it was. *error is left alone on success.
bool Muestras33::exec(const QString &sql, const QVariantList &p, QString *error)
{
    if (db().exec(sql, p))
        return true;
    *error = sql + QStringLiteral(": ") + db().lastError();
    return false;
}

// MIN makes the subquery yield a single value even if the catalogue repeats a key; with no match
// it yields NULL. Run it once per document: a second run would look up the description as if it
// were a key and, finding none, store NULL.
bool ImpuestosPorDescripcion(db::Db &db, const QString &serie, qint64 folio)
{
    return db.exec(QStringLiteral("UPDATE IMPUESTOS SET IMPUESTO = (SELECT MIN(C.DESCRIPCION) FROM CAT_IMPUESTO C "
                                  "WHERE C.C_IMPUESTO = IMPUESTOS.IMPUESTO) WHERE SERIE = ? AND FOLIO = ? AND IMPUESTO IS NOT NULL"),
                   {serie, folio});
}

// The column's catalogue key replaced by the catalogue's description
// (for units, its name), as the 3.3 program stored it.
bool Muestras33::aDescripcion(const QString &tabla, const QString &columna, const QString &catalogo, const QString &clave,
                         const QString &descripcion, const Doc33 &d, QString *error)
{
    // Table and column names cannot be bound, so they are put into the text, while series and
    // folio are bound. For RECEPCION_PAGOS and MONEDAP the subquery compares C.C_MONEDA with
    // RECEPCION_PAGOS.MONEDAP. NULL columns are skipped and stay NULL. The column must still hold
    // a key, since a value missing from the catalogue becomes NULL.
    return exec(QStringLiteral("UPDATE %1 SET %2 = (SELECT MIN(C.%5) FROM %3 C WHERE C.%4 = %1.%2) "
                               "WHERE SERIE = ? AND FOLIO = ? AND %2 IS NOT NULL")
                    .arg(tabla, columna, catalogo, clave, descripcion),
                {d.serie, d.folio}, error);
}

// A saved document turned into stored 3.3 data.
bool Muestras33::como33(const Doc33 &d, const QString &encabezado, const QString &detalle, QString *error)
{
    const QString D = QStringLiteral("DESCRIPCION");
    // The && chain stops at the first statement that fails, and *error then holds that one.
    // Updates already made are not undone here. A document without relations simply matches no row
    // in COMP_RELACIONADOS, which is no error.
    bool ok = exec(QStringLiteral("UPDATE %1 SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?").arg(encabezado),
                   {d.serie, d.folio}, error) &&
              aDescripcion(encabezado, QStringLiteral("FORMAPAGO"), QStringLiteral("CAT_FORMAPAGO"), QStringLiteral("C_FORMAPAGO"), D, d, error) &&
              aDescripcion(encabezado, QStringLiteral("MONEDA"), QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"), D, d, error) &&
              aDescripcion(encabezado, QStringLiteral("TIPODECOMPROBANTE"), QStringLiteral("CAT_TIPODECOMPROBANTE"),
                           QStringLiteral("C_TIPODECOMPROBANTE"), D, d, error) &&
              aDescripcion(encabezado, QStringLiteral("METODOPAGO"), QStringLiteral("CAT_METODOPAGO"), QStringLiteral("C_METODOPAGO"), D, d, error) &&
              aDescripcion(encabezado, QStringLiteral("REGIMEN"), QStringLiteral("CAT_REGIMENFISCAL"), QStringLiteral("C_REGIMENFISCAL"), D, d, error) &&
              aDescripcion(encabezado, QStringLiteral("USOCFDI"), QStringLiteral("CAT_USOCFDI"), QStringLiteral("C_USOCFDI"), D, d, error) &&
              aDescripcion(QStringLiteral("COMP_RELACIONADOS"), QStringLiteral("TIPORELACION"), QStringLiteral("CAT_TIPORELACION"),
                           QStringLiteral("C_TIPORELACION"), D, d, error);
    // Payment receipts pass an empty detalle, so their line columns and the IMPUESTOS rows are
    // left as they are. CAT_CLAVEUNIDAD is read through NOMBRE, unlike the other catalogues.
    if (ok && !detalle.isEmpty())
        ok = aDescripcion(detalle, QStringLiteral("CLAVEPRODSERV"), QStringLiteral("CAT_CLAVEPRODSERV"), QStringLiteral("C_CLAVEPRODSERV"), D, d, error) &&
             aDescripcion(detalle, QStringLiteral("CLAVEUNIDAD"), QStringLiteral("CAT_CLAVEUNIDAD"), QStringLiteral("C_CLAVEUNIDAD"),
                          QStringLiteral("NOMBRE"), d, error) &&
             aDescripcion(QStringLiteral("IMPUESTOS"), QStringLiteral("IMPUESTO"), QStringLiteral("CAT_IMPUESTO"), QStringLiteral("C_IMPUESTO"), D, d, error);
    // The capture's own electronic data must go: sellarYTimbrar() has the builder make the cadena
    // anew and refuses a result marked as already existing.
    return ok && exec(QStringLiteral("DELETE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}, error) &&
           exec(QStringLiteral("DELETE FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}, error);
}

// Cadena and row through the 3.3 builder its complement code calls for, the
// seal of the series' CSD, and a stamp of the test PAC, stored as the 3.3
// program stored them.
bool Muestras33::sellarYTimbrar(Doc33 &d, QString *error)
{
    const auto ser = signing::LeerSerieCsd(db(), d.serie);
    const auto t = ser ? cfdi33::TablasPorTipoDocumento33(ser->tipoDocumento) : std::nullopt;
    // The header table depends on the series' document type. If the series or its tables are
    // unknown, codigo stays empty and the general builder below is used.
    const QString codigo = t ? db().scalar(QStringLiteral("SELECT COMPLEMENTO FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(t->encabezado),
                                           {d.serie, d.folio}).toString()
                             : QString();
    // recibo33() writes CRPagos into COMPLEMENTO, so a receipt has to pass through it before it
    // can reach the payment builder.
    const cfdi33::ResultadoCadena33 c =
        codigo == u"CRPagos" ? cfdi33::GenerarCadenaOriginalPago33(db(), d.serie, d.folio, EmpresaReal::kUsuario, EmpresaReal::kEquipo)
                             : cfdi33::GenerarCadenaOriginal33(db(), d.serie, d.folio, EmpresaReal::kUsuario, EmpresaReal::kEquipo);
    // A cadena that already existed counts as a failure too, because the seal and stamp have to
    // belong to a cadena made from the rows as they are now.
    if (!c.ok || c.existia) {
        *error = d.nombre + QStringLiteral(": ") + c.error;
        return false;
    }
    const CsdFiles &csd = csdEmisor();
    // The seal is computed over the UTF-8 bytes of the cadena, which matters for the accented
    // names in these documents.
    const signing::ResultadoSello s = signing::SellarCadenaUtf8(c.cadena.toUtf8(), csd.password, csd.rutaKey);
    if (s.sello.isEmpty()) {
        *error = d.nombre + QStringLiteral(": no seal");
        return false;
    }
    // d is the entry inside m_docs, so doc() shows these values from here on. The stamp is made
    // from both the seal and the cadena and therefore comes last.
    d.cadena = c.cadena;
    d.sello = s.sello;
    d.timbre = FakeAteb::timbreDeSuFecha(s.sello, c.cadena);
    // The stamp's fields beside it, as the stamp store keeps them.
    const xml::Document timbre = xml::Document::parse(d.timbre);
    const xml::Node tfd = timbre.root();
    // The columns are filled from the parsed stamp, so they agree with the XML stored in TIMBRADO.
    // The row updated here is the one the builder has just written.
    return exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ?, TIMBRADO = ?, UUID = ?, SELLOSAT = ?, CERTIFICADOSAT = ?, "
                               "FECHATIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                {d.sello, QString::fromUtf8(d.timbre), tfd.attribute(QStringLiteral("UUID")), tfd.attribute(QStringLiteral("SelloSAT")),
                 tfd.attribute(QStringLiteral("NoCertificadoSAT")), tfd.attribute(QStringLiteral("FechaTimbrado")), d.serie, d.folio},
                error);
}

// The order around como33() matters. S01 becomes P01 before it, while USOCFDI is still a key that
// can be looked up. The empty METODOPAGO is written after it, because an empty text is not NULL
// and the lookup would turn it back into NULL.
bool Muestras33::captura(const QString &nombre, const EmpresaReal::Captura &c, QString *error)
{
    const auto g = m_emp->captura(c, error);
    // A folio of 0 is how the capture reports failure; it was given the error pointer, so no text
    // is added here.
    if (g.folio == 0)
        return false;
    // Cadena, seal and stamp stay empty until sellarYTimbrar() fills them.
    Doc33 d{nombre, g.serie, qint32(g.folio)};
    const auto ser = signing::LeerSerieCsd(db(), d.serie);
    const auto t = ser ? cfdi33::TablasPorTipoDocumento33(ser->tipoDocumento) : std::nullopt;
    if (!t) {
        *error = nombre + QStringLiteral(": no tables");
        return false;
    }
    // The 3.3 catalogue's use for documents without one; a payment method
    // text, empty for a transfer (it has none), as a stored 3.3 document
    // holds it: the cadena builders read it.
    if (!exec(QStringLiteral("UPDATE %1 SET USOCFDI = 'P01' WHERE USOCFDI = 'S01' AND SERIE = ? AND FOLIO = ?").arg(t->encabezado),
              {d.serie, d.folio}, error) ||
        !como33(d, t->encabezado, t->detalle, error) ||
        !exec(QStringLiteral("UPDATE %1 SET METODOPAGO = COALESCE(METODOPAGO, '') WHERE SERIE = ? AND FOLIO = ?").arg(t->encabezado),
              {d.serie, d.folio}, error))
        return false;
    // Inserted last, so a document whose conversion failed never shows up in docs(). Inserting
    // under a name already in use replaces that entry.
    m_docs.insert(nombre, d);
    return true;
}

// One row of a Carta Porte 1.0 table of the document (nothing writes
// them any more: they are old data).
bool Muestras33::fila(const char *tabla, const Doc33 &d, const Columnas &cols, QString *e)
{
    // The three lists grow in step, so each name, mark and value keeps the same position. Three
    // columns give five marks, counting SERIE and FOLIO.
    QStringList nombres{QStringLiteral("SERIE"), QStringLiteral("FOLIO")}, marcas{QStringLiteral("?"), QStringLiteral("?")};
    QVariantList valores{d.serie, d.folio};
    for (const auto &[n, v] : cols) {
        nombres << QString::fromLatin1(n);
        marcas << QStringLiteral("?");
        valores << v;
    }
    return exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QString::fromLatin1(tabla), nombres.join(u','), marcas.join(u',')),
                valores, e);
}

// A full hour on 1 June 2021: hora(7) is 07:00 and hora(18) is 18:00 of the same day.
static QDateTime hora(int h) { return QDateTime(QDate(2021, 6, 1), QTime(h, 0)); }

// Carta Porte 1.0 as a 2021 document stored it: a road invoice or a rail transfer.
bool Muestras33::cartaPorte10(const Doc33 &d, bool tren, QString *e)
{
    // An invalid QVariant is bound as SQL NULL, which is not the same stored value as the empty
    // texts used in other columns below.
    const QVariant nulo;
    const auto ser = signing::LeerSerieCsd(db(), d.serie);
    const auto t = ser ? cfdi33::TablasPorTipoDocumento33(ser->tipoDocumento) : std::nullopt;
    // The road sample is an invoice and the rail one a transfer, so the header table is looked up
    // from the series. The code has to be there before sealing, which reads COMPLEMENTO.
    if (!t || !exec(QStringLiteral("UPDATE %1 SET COMPLEMENTO = 'CPorte' WHERE SERIE = ? AND FOLIO = ?").arg(t->encabezado),
                    {d.serie, d.folio}, e))
        return false;
    const Columnas domicilio{{"Calle", "Av. Juárez"}, {"NumeroExterior", "12"}, {"Municipio", "Guadalajara"},
                             {"Estado", "JAL"}, {"Pais", "MEX"}, {"CodigoPostal", "44100"}};
    // Location and owner domiciles share the same address but number their rows in different
    // columns, so the key column is a parameter. con("PartidaUbic", 1) returns a copy with seven
    // columns, and fila() makes nine of them.
    auto con = [&](const char *clave, int n) {
        Columnas c = domicilio;
        c.prepend({clave, n});
        return c;
    };
    // PartidaUbic ties origins, destinations and domiciles to a location number: location 1 has
    // two origins and a full domicile, location 2 the destination. Origin 2 is inserted before
    // origin 1, and leaves at 07:00 against 08:00, so insertion order and number differ there as
    // well. Names with & and < need escaping when written as XML.
    bool ok = fila("CP_CartaPorte", d, {{"Version", nulo}, {"TranspInternac", "No"}, {"TotalDistRec", tren ? "250.00" : "120.50"},
                                        {"TipoCartaPorte", tren ? "Ferroviario" : "Federal"}}, e) &&
              // Numbered out of order: written by number.
              fila("CP_Ubicaciones", d, {{"PartidaUbicaciones", 2}, {"TipoEstacion", tren ? "03" : ""}, {"DistanciaRecorrida", "120.50"}}, e) &&
              fila("CP_Ubicaciones", d, {{"PartidaUbicaciones", 1}, {"TipoEstacion", tren ? "01" : ""}, {"DistanciaRecorrida", nulo}}, e) &&
              fila("CP_U_UbicacionOrigen", d, {{"PartidaUbic", 1}, {"PartidaUbicOrig", 2}, {"IDOrigen", "OR000009"},
                                               {"FechaSalida", hora(7)}}, e) &&
              fila("CP_U_UbicacionOrigen", d, {{"PartidaUbic", 1}, {"PartidaUbicOrig", 1}, {"IDOrigen", "OR000001"},
                                               {"RFCRemitente", "EKU9003173C9"}, {"NombreRemitente", "ALMACÉN & HIJOS <NORTE>"},
                                               {"FechaSalida", hora(8)}}, e) &&
              fila("CP_U_UbicacionDomicilio", d, con("PartidaUbic", 1), e) &&
              fila("CP_U_UbicacionDestino", d, {{"PartidaUbic", 2}, {"PartidaUbicDest", 1}, {"IDDestino", "DE000002"},
                                                {"RFCDestinatario", "XAXX010101000"}, {"FechaHoraProgLlegada", hora(18)}}, e) &&
              // A street-less domicile is not written.
              fila("CP_U_UbicacionDomicilio", d, {{"PartidaUbic", 2}, {"Calle", ""}, {"Estado", "COL"}}, e) &&
              fila("CP_Mercancias", d, {{"PesoBrutoTotal", "1000.0004"}, {"UnidadPeso", "KGM"}, {"PesoNetoTotal", "12"},
                                        {"NumTotalMercancias", 1}, {"CargoPorTasacion", "12.5"}}, e) &&
              fila("CP_M_Mercancia", d, {{"PartidaMercancia", 1}, {"BienesTransp", "10101500"},
                                         {"Descripcion", "Tuercas & tornillos"}, {"Cantidad", "5"}, {"ClaveUnidad", "H87"},
                                         {"PesoEnKg", "250.5"}, {"ValorMercancia", "1500.50"}, {"Moneda", "MXN"}}, e) &&
              fila("CP_FiguraTransporte", d, {{"CveTransporte", tren ? "04" : "01"}}, e) &&
              fila("CP_FT_Propietario", d, {{"PartidaFTProp", 1}, {"RFCPropietario", "EKU9003173C9"},
                                            {"NombrePropietario", "TRANSPORTES & CÍA"}}, e) &&
              fila("CP_FT_PropietarioDomicilio", d, con("PartidaFTProp", 1), e) &&
              fila("CP_FT_Notificado", d, {{"PartidaFTNotif", 1}, {"RFCNotificado", "XAXX010101000"}, {"NombreNotificado", "AVISOS"}}, e);
    if (!ok)
        return false;
    // Road and rail use separate tables, so a document gets rows for just one means of transport.
    // The road one also has an operator.
    if (!tren)
        return fila("CP_M_AutotransporteFederal", d, {{"PermSCT", "TPAF01"}, {"NumPermisoSCT", "PERM-1"}, {"NombreAseg", "SEGUROS"},
                                                      {"NumPolizaSeg", "POL-123"}}, e) &&
               fila("CP_M_AutotransporteFederalIdentificacionVehicular", d, {{"ConfigVehicular", "C2R2"}, {"PlacasVM", "ABC1234"},
                                                                             {"AnioModeloV", 2019}}, e) &&
               fila("CP_M_AutotransporteFederalRemolques", d, {{"SubTipoRem", "CTR004"}, {"Placas", "REM1234"}}, e) &&
               fila("CP_FT_Operadores", d, {{"PartidaFTOperad", 1}, {"RFCOperador", "GOMA850101AB1"}, {"NumLicencia", "LIC123456"},
                                            {"NombreOperador", "MARIO GÓMEZ"}, {"ResidenciaFiscalOperador", "MEX"}}, e);
    // The container row names its car through PartidaTranspFerrovCarro 1. The weights agree: 2 for
    // the empty container plus 18.5 of goods make the car's 20.5.
    return fila("CP_M_TransporteFerroviario", d, {{"TipoDeServicio", "TS01"}, {"NombreAseg", "SEGUROS"}, {"NumPolizaSeguro", "POL-9"},
                                                  {"Concesionario", ""}}, e) &&
           fila("CP_M_TransporteFerroviarioDerechosDePaso", d, {{"PartidaTranspFerrovDer", 1}, {"TipoDeDerechosDePaso", "CDP001"},
                                                                {"KilometrajePagado", "100.5"}}, e) &&
           fila("CP_M_TransporteFerroviarioCarro", d, {{"PartidaTranspFerrovCarro", 1}, {"TipoCarro", "TC01"},
                                                       {"MatriculaCarro", "CARRO1"}, {"GuiaCarro", "G1"}, {"ToneladasNetasCarro", "20.5"}}, e) &&
           fila("CP_M_TransporteFerroviarioCarroContenedor", d, {{"PartidaTranspFerrovCarro", 1}, {"PartidaTranspFerrovCont", 1},
                                                                {"TipoContenedor", "TC01"}, {"PesoContenedorVacio", "2"},
                                                                {"PesoNetoMercancia", "18.5"}}, e);
}

// Some columns are set between the two rounds of lookups for a reason. USOCFDI gets its
// description directly, after como33(), since a description cannot be looked up as a key. A NULL
// METODOPAGODR becomes PPD before its lookup, which would otherwise skip it and leave NULL.
bool Muestras33::recibo33(const QString &nombre, const QList<PagosReal::Pago> &pagos, QString *e)
{
    const auto rp = m_pagos->recibo(pagos, e);
    if (rp.folio == 0)
        return false;
    Doc33 pago{nombre, rp.serie, qint32(rp.folio)};
    if (!como33(pago, QStringLiteral("PAGOS"), {}, e) ||
        // A stored 3.3 receipt holds a payment method text, empty (a receipt
        // has none): the cadena builders read it.
        !exec(QStringLiteral("UPDATE PAGOS SET COMPLEMENTO = 'CRPagos', USOCFDI = 'Por definir', METODOPAGO = COALESCE(METODOPAGO, '') "
                             "WHERE SERIE = ? AND FOLIO = ?"),
              {pago.serie, pago.folio}, e) ||
        !exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET VERSION = '1.0' WHERE SERIE = ? AND FOLIO = ?"), {pago.serie, pago.folio}, e) ||
        !exec(QStringLiteral("UPDATE PAGOS_DETDR SET METODOPAGODR = 'PPD' WHERE SERIE = ? AND FOLIO = ? AND METODOPAGODR IS NULL"),
              {pago.serie, pago.folio}, e) ||
        !aDescripcion(QStringLiteral("RECEPCION_PAGOS"), QStringLiteral("FORMADEPAGOP"), QStringLiteral("CAT_FORMAPAGO"),
                      QStringLiteral("C_FORMAPAGO"), QStringLiteral("DESCRIPCION"), pago, e) ||
        !aDescripcion(QStringLiteral("RECEPCION_PAGOS"), QStringLiteral("MONEDAP"), QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"),
                      QStringLiteral("DESCRIPCION"), pago, e) ||
        !aDescripcion(QStringLiteral("PAGOS_DETDR"), QStringLiteral("MONEDADR"), QStringLiteral("CAT_MONEDA"), QStringLiteral("C_MONEDA"),
                      QStringLiteral("DESCRIPCION"), pago, e) ||
        !aDescripcion(QStringLiteral("PAGOS_DETDR"), QStringLiteral("METODOPAGODR"), QStringLiteral("CAT_METODOPAGO"),
                      QStringLiteral("C_METODOPAGO"), QStringLiteral("DESCRIPCION"), pago, e))
        return false;
    // Stored without cadena, seal or stamp. prepararDatos() seals its own receipt in its last
    // loop; receipts added later need sellar().
    m_docs.insert(pago.nombre, pago);
    return true;
}

bool Muestras33::sellar(const QString &nombre, QString *e)
{
    // contains() comes first because operator[] would add an empty document under an unknown name.
    // For such a name the result is false and *e is not written.
    return m_docs.contains(nombre) && sellarYTimbrar(m_docs[nombre], e);
}

// The order is fixed by what each step needs: company, customer, article, approvals and catalogue
// entry before the captures, captures before the rows that refer to their folios, and sealing at
// the end.
bool Muestras33::prepararDatos(QString *e)
{
    // The article carries quotes, an ampersand, angle brackets and an ñ in its key or description,
    // so the invoice that uses it exercises both SQL binding and XML escaping.
    if (!m_emp->crear(db(), *m_conexion, e) || !m_pagos->preparar(e) ||
        !m_emp->agregaCliente(QStringLiteral("PUBLICO EN GENERAL"), QStringLiteral("XAXX010101000"), EmpresaReal::kCpSucursal,
                              QStringLiteral("616"), e) ||
        !m_emp->agregaArticulo(QStringLiteral("ESC'1"), QStringLiteral("Tuerca & rondana <M3> \"acero\" o'neil ñandú"),
                               QStringLiteral("12.5"), QStringLiteral("01010101"), QStringLiteral("H87"), e))
        return false;
    // The approvals of the series as an installation of the 3.3 generation
    // kept them (nothing writes them any more: they are old data), with the
    // number of each series' certificate.
    for (const char *serie : {"A", "NC", "T", "P"}) {
        // The certificate number comes from the series itself, so a series has to be registered
        // before its approval can be inserted.
        const auto ser = signing::LeerSerieCsd(db(), QString::fromLatin1(serie));
        if (!ser || !exec(QStringLiteral("INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, CERTIFICADO, ACTIVO) VALUES (?, 2017, '1', ?, 1)"),
                          {QString::fromLatin1(serie), ser ? ser->certificado : QString()}, e)) {
            // A failed insert has already written its message through exec(); only the
            // unregistered series needs one here.
            if (!ser)
                *e = QStringLiteral("series %1 not registered").arg(QString::fromLatin1(serie));
            return false;
        }
    }
    // The 3.3 payment use and an issuer name that needs escaping.
    if (!exec(QStringLiteral("INSERT INTO CAT_USOCFDI (C_USOCFDI, DESCRIPCION) VALUES ('P01', 'Por definir')"), {}, e) ||
        !exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = ?"), {QStringLiteral("ESCUELA KEMPER URGATE & CÍA 'LA BUENA'")}, e))
        return false;

    using L = EmpresaReal::Linea;
    EmpresaReal::Captura factura = EmpresaReal::capturaFactura();
    factura.lineas = {L{QStringLiteral("HON-1"), QStringLiteral("1"), {}}, L{QStringLiteral("TOR-1"), QStringLiteral("10"), {}},
                      L{QStringLiteral("ESC'1"), QStringLiteral("2"), {}}};
    EmpresaReal::Captura nota = EmpresaReal::capturaNotaCredito();
    nota.relacionados = {{QStringLiteral("01"), kRelacion2}, {QStringLiteral("01"), kRelacion1}};
    // Captured twice below, as "cce11" and as "usd", which gives two separate documents. Only the
    // first receives the foreign trade complement.
    EmpresaReal::Captura usd = EmpresaReal::capturaFactura();
    usd.moneda = QStringLiteral("USD");
    usd.tipoCambio = QStringLiteral("17.5");
    EmpresaReal::Captura yen = EmpresaReal::capturaFactura();
    yen.moneda = QStringLiteral("JPY");
    yen.tipoCambio = QStringLiteral("0.1234");
    yen.lineas = {L{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}};
    EmpresaReal::Captura global = EmpresaReal::capturaFactura();
    global.documento = invoicing::kFacturaGlobal;
    // The general public customer added above. The S01 set next is turned into P01 by captura(),
    // which relies on the P01 row inserted into CAT_USOCFDI.
    global.rfcCliente = QStringLiteral("XAXX010101000");
    global.usoCFDI = QStringLiteral("S01");
    global.periodicidad = QStringLiteral("01");
    global.meses = QStringLiteral("03");
    global.anio = 2025;
    EmpresaReal::Captura exento = EmpresaReal::capturaFactura();
    exento.lineas = {L{QStringLiteral("EXE-1"), QStringLiteral("3"), QStringLiteral("100")}};
    EmpresaReal::Captura locales = EmpresaReal::capturaFactura();
    locales.lineas = {L{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}};
    // Private education on both lines, staged as its window stages it.
    EmpresaReal::Captura iedu = EmpresaReal::capturaFactura();
    iedu.complementos = QStringLiteral("IEDU");
    // The temporary folio links the staged student data to the capture. Staging must use this same
    // folio and user, and must be done before captura() saves "iedu".
    iedu.folioTempIEDU = complements::NuevoFolioTempIEDU(db(), EmpresaReal::kUsuario, e);
    complements::DatosIEDU alumno;
    alumno.nombreAlumno = QStringLiteral("JOSÉ O'NEIL & HNOS");
    alumno.curp = QStringLiteral("GOMA850101HJCMRN09");
    alumno.nivelEducativo = QStringLiteral("Bachillerato o su equivalente");
    alumno.autRVOE = QStringLiteral("RVOE-7788");
    if (!complements::StageIEDU(db(), {iedu.folioTempIEDU, EmpresaReal::kUsuario}, alumno, e))
        return false;
    EmpresaReal::Captura mixta = EmpresaReal::capturaNotaCredito();
    mixta.relacionados = {{QStringLiteral("01"), kRelacion1}, {QStringLiteral("07"), kRelacion2}};

    // cartaPorte10() comes after the captures because it needs their series and folio; m_docs[] on
    // a name not yet captured would create an empty document.
    if (!captura(QStringLiteral("factura"), factura, e) || !captura(QStringLiteral("cce11"), usd, e) || !captura(QStringLiteral("nota"), nota, e) ||
        !captura(QStringLiteral("traslado"), EmpresaReal::capturaTraslado(), e) || !captura(QStringLiteral("usd"), usd, e) ||
        !captura(QStringLiteral("yen"), yen, e) || !captura(QStringLiteral("global"), global, e) ||
        !captura(QStringLiteral("exento"), exento, e) || !captura(QStringLiteral("locales_ine"), locales, e) ||
        !captura(QStringLiteral("mixta"), mixta, e) || !captura(QStringLiteral("iedu"), iedu, e) ||
        !captura(QStringLiteral("cp10_autotransporte"), EmpresaReal::capturaFactura(), e) ||
        !captura(QStringLiteral("cp10_ferroviario"), EmpresaReal::capturaTraslado(), e) ||
        !cartaPorte10(m_docs[QStringLiteral("cp10_autotransporte")], false, e) ||
        !cartaPorte10(m_docs[QStringLiteral("cp10_ferroviario")], true, e))
        return false;

    // The global sale as the 3.3 capture marked it.
    const Doc33 &g = m_docs[QStringLiteral("global")];
    if (!exec(QStringLiteral("UPDATE FACTURAS SET INGRESOPOR = 'VENTA GLOBAL' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}, e))
        return false;
    // Local taxes and INE rows as their capture windows keep them.
    const Doc33 &l = m_docs[QStringLiteral("locales_ine")];
    // The first row holds only a retention and the second only a transferred tax. Their amounts,
    // 12.34 and 30, give the 17.66 added to TOTAL below, so a change to one of them has to be
    // carried over there.
    if (!exec(QStringLiteral("INSERT INTO IMPLOCALES (SERIE, FOLIO, VERSION, TOTALRETENCIONES, IMPORTERETENCIONES, TASARETENCIONES, "
                             "DESCRETENCIONES, TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, DESCTRASLADADOS) "
                             "VALUES (?, ?, '1.0', 1, 12.34, 1.5, 'Cedular & estatal', 0, 0, 0, ''), "
                             "(?, ?, '1.0', 0, 0, 0, '', 1, 30, 3, 'ISH')"),
              {l.serie, l.folio, l.serie, l.folio}, e) ||
        !exec(QStringLiteral("INSERT INTO REGINE (SERIE, FOLIO, PARTIDA, TIPOPROCESO, TIPOCOMITE, CONTABILIDAD, CLAVEENTIDAD, "
                             "AMBITO, IDCONTABILIDAD) VALUES (?, ?, 1, 'Ordinario', 'Ejecutivo Estatal', '', 'JAL', '', '123456'), "
                             "(?, ?, 2, 'Ordinario', 'Ejecutivo Estatal', '', 'COL', '', '')"),
              {l.serie, l.folio, l.serie, l.folio}, e) ||
        !exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = 'INE' WHERE SERIE = ? AND FOLIO = ?"), {l.serie, l.folio}, e) ||
        // Its total with them, as the capture window adds them: + 30 - 12.34.
        !exec(QStringLiteral("UPDATE FACTURAS SET TOTAL = TOTAL + 17.66 WHERE SERIE = ? AND FOLIO = ?"), {l.serie, l.folio}, e))
        return false;

    // Foreign trade 1.1: the SAT sample's complement as its capture kept it.
    const Doc33 &x = m_docs[QStringLiteral("cce11")];
    QFile muestra(satDir() + QStringLiteral("/examples/cfdv33-cce11.xml"));
    if (!muestra.open(QIODevice::ReadOnly)) {
        *e = muestra.fileName() + QStringLiteral(": not readable");
        return false;
    }
    // Kept as a member so that muestraCE() hands callers the very document the stored rows were
    // loaded from.
    m_muestraCE = xml::Document::parse(muestra.readAll());
    // The first ComercioExterior node is the one loaded; value(0) gives a default node instead of
    // reading past the end when there is none.
    if (!exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = 'CExterior' WHERE SERIE = ? AND FOLIO = ?"), {x.serie, x.folio}, e) ||
        !CargaMuestraCE11(db(), x.serie, x.folio, todos(m_muestraCE.root(), QStringLiteral("cce11:ComercioExterior")).value(0), e))
        return false;

    // A receipt of two payments for two invoices.
    EmpresaReal::Captura ppd = EmpresaReal::capturaFactura();
    ppd.metodoPago = QStringLiteral("PPD");
    ppd.formaPago = QStringLiteral("99");
    ppd.lineas = {L{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
    // Captured directly through the company, so these two invoices do not enter m_docs: they are
    // neither converted to 3.3 nor sealed by the loop below.
    const auto f1 = m_emp->captura(ppd, e);
    const auto f2 = m_emp->captura(ppd, e);
    if (f1.folio == 0 || f2.folio == 0)
        return false;
    PagosReal::Pago p1, p2;
    // Across both payments each invoice receives 116: the first gets 100 here and 16 in p2, the
    // second gets 116 in p2. The first invoice is thus paid in two parts, and p2 covers two
    // documents.
    p1.doctos = {{f1, Decimal(100), {}}};
    p2.fecha = QDate(2025, 3, 12);
    p2.forma = QStringLiteral("01");
    p2.numOperacion = QStringLiteral("77");
    p2.doctos = {{f1, Decimal(16), {}}, {f2, Decimal(116), {}}};
    if (!recibo33(QStringLiteral("pago"), {p1, p2}, e))
        return false;

    // Runs in the map's key order, not in the order of capture, and includes the receipt just
    // stored. The iterator is not const, so *it is the entry itself and keeps its cadena, seal and
    // stamp. "mixta" is left out and stays unsealed.
    for (auto it = m_docs.begin(); it != m_docs.end(); ++it)
        if (it.key() != u"mixta" && !sellarYTimbrar(*it, e))
            return false;
    return true;
}

} // namespace nuv::test
