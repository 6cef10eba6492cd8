/*
 * Carries one complement row per capture from staging to the invoice's XML. A capture stages its
 * row in TEMP_REGSPCONSTRUCCION under a temporary folio and user; the invoice save stamps that row
 * with the document's serie and folio and copies it to REGSPCONSTRUCCION; the 4.0 writer later
 * loads the copy, checks it and renders it as a node. InstalaSPConstruccion hooks these steps into
 * the save, the end of a capture and the writer. The hooks find the current capture through the
 * shared FolioTempSPConstruccion, which has to be set before the save and goes back to 0 when the
 * capture ends.
 */
#include "notarios/SPConstruccion.h"

#include "cfdi40/Complementos40.h"
#include "cfdi40/Salida.h"
#include "invoicing/Guardado.h"
#include "platform/db/Db.h"
#include "shell/main/FolioTemporal.h"
#include "shell/main/SchemaChain.h"

namespace nuv::notarios {

namespace {

using shell::TablaDeclarada;

// The first text is the prefix that emitir writes by hand in its element names, so the two must
// change together. A document without a row hands the same namespace to ComplementoSinFilas.
const cfdi40::EspacioNombres kEspacioServicioParcial{
    QStringLiteral("servicioparcial"), QStringLiteral("http://www.sat.gob.mx/servicioparcialconstruccion"),
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/servicioparcialconstruccion/servicioparcialconstruccion.xsd")};

// REGSPCONSTRUCCION's columns after SERIE and FOLIO, in table order.
const QString kValores = QStringLiteral("VERSION, NUMPERLICOAUT, IMBCALLE, IMBNUMEXTERIOR, IMBNUMINTERIOR, IMBCOLONIA, "
                                        "IMBLOCALIDAD, IMBREFERENCIA, IMBMUNICIPIO, IMBESTADO, IMBCODIGOPOSTAL");

// Returns false so that it can end a chain such as "exec(...) || falla(db, error)": on success it
// is not evaluated and *error keeps its value. It reads the connection's last error, so no other
// statement may run between the failure and this call.
bool falla(db::Db& db, QString* error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// Needs a query already moved onto a row by next(). Columns are read by name, so staged and final
// rows both fit as long as the SELECT lists kValores. A NULL VERSION becomes 1.0, while an empty
// one stays empty and is refused by CargarSPConstruccion.
DatosSPConstruccion datosDeFila(const db::Query& q)
{
    DatosSPConstruccion d;
    d.version = q.isNull(QStringLiteral("VERSION")) ? QStringLiteral("1.0") : q.text(QStringLiteral("VERSION"));
    d.numPerLicoAut = q.text(QStringLiteral("NUMPERLICOAUT"));
    d.calle = q.text(QStringLiteral("IMBCALLE"));
    d.noExterior = q.text(QStringLiteral("IMBNUMEXTERIOR"));
    d.noInterior = q.text(QStringLiteral("IMBNUMINTERIOR"));
    d.colonia = q.text(QStringLiteral("IMBCOLONIA"));
    d.localidad = q.text(QStringLiteral("IMBLOCALIDAD"));
    d.referencia = q.text(QStringLiteral("IMBREFERENCIA"));
    d.municipio = q.text(QStringLiteral("IMBMUNICIPIO"));
    d.estado = q.text(QStringLiteral("IMBESTADO"));
    d.codigoPostal = q.text(QStringLiteral("IMBCODIGOPOSTAL"));
    return d;
}

// Keeps its own copy of the row, so it doesn't depend on the query or the connection once built.
// The state is held twice: m_d.estado is the catalogue description as stored, m_estado the key
// found for it. It checks nothing itself; CargarSPConstruccion builds it after the required values
// have passed.
class NodoSPConstruccion final : public cfdi40::NodoComplemento {
public:
    NodoSPConstruccion(DatosSPConstruccion d, QString claveEstado) : m_d(std::move(d)), m_estado(std::move(claveEstado)) {}
    cfdi40::EspacioNombres espacio() const override { return kEspacioServicioParcial; }
    int tabsDelComplemento() const override { return 1; }
    bool declaraSuEspacio() const override { return true; }
    void emitir(cfdi40::Salida& s) const override
    {
        s.abrir(u"servicioparcial:parcialesconstruccion");
        s.atributo(u"Version", m_d.version);
        s.atributo(u"NumPerLicoAut", m_d.numPerLicoAut);
        s.abrir(u"servicioparcial:Inmueble");
        // The address texts as stored: the schema keeps their blanks.
        s.atributoEnBlanco(u"Calle", m_d.calle);
        s.opcionalEnBlanco(u"NoExterior", m_d.noExterior);
        s.opcionalEnBlanco(u"NoInterior", m_d.noInterior);
        s.opcionalEnBlanco(u"Colonia", m_d.colonia);
        s.opcionalEnBlanco(u"Localidad", m_d.localidad);
        s.opcionalEnBlanco(u"Referencia", m_d.referencia);
        s.atributoEnBlanco(u"Municipio", m_d.municipio);
        // The catalogue key goes out here, not the description in m_d.estado.
        s.atributo(u"Estado", m_estado);
        s.atributo(u"CodigoPostal", m_d.codigoPostal);
        // Closes Inmueble; the next call closes parcialesconstruccion, so the address stays nested
        // inside the permit's element.
        s.cerrar();
        s.cerrar();
    }

private:
    DatosSPConstruccion m_d;
    QString m_estado;
};

} // namespace

// A column added here also reaches the staging table, but kValores, the placeholders and values in
// StageSPConstruccion, and datosDeFila have to be extended by hand.
const TablaDeclarada& TablaRegSPConstruccion()
{
    static const TablaDeclarada t{QStringLiteral("REGSPCONSTRUCCION"),
                                  {
                                      {QStringLiteral("SERIE"), QStringLiteral("varchar(10)")},
                                      {QStringLiteral("FOLIO"), QStringLiteral("int")},
                                      {QStringLiteral("VERSION"), QStringLiteral("varchar(5)")},
                                      {QStringLiteral("NUMPERLICOAUT"), QStringLiteral("varchar(50)")},
                                      {QStringLiteral("IMBCALLE"), QStringLiteral("varchar(150)")},
                                      {QStringLiteral("IMBNUMEXTERIOR"), QStringLiteral("varchar(55)")},
                                      {QStringLiteral("IMBNUMINTERIOR"), QStringLiteral("varchar(30)")},
                                      {QStringLiteral("IMBCOLONIA"), QStringLiteral("varchar(100)")},
                                      {QStringLiteral("IMBLOCALIDAD"), QStringLiteral("varchar(100)")},
                                      {QStringLiteral("IMBREFERENCIA"), QStringLiteral("varchar(100)")},
                                      {QStringLiteral("IMBMUNICIPIO"), QStringLiteral("varchar(100)")},
                                      {QStringLiteral("IMBESTADO"), QStringLiteral("varchar(100)")},
                                      {QStringLiteral("IMBCODIGOPOSTAL"), QStringLiteral("varchar(50)")},
                                  }};
    return t;
}

// The two key columns go in front of the final table's 13, giving 15. Calling
// TablaRegSPConstruccion() here makes sure that its list is built before it is copied.
const TablaDeclarada& TablaTempRegSPConstruccion()
{
    static const TablaDeclarada t{QStringLiteral("TEMP_REGSPCONSTRUCCION"),
                                  QList<shell::ColumnaDeclarada>{{QStringLiteral("FOLIO_TEMP"), QStringLiteral("int")},
                                                                 {QStringLiteral("QUIEN"), QStringLiteral("varchar(50)")}} +
                                      TablaRegSPConstruccion().columnas};
    return t;
}

void CrearTablasSPConstruccion(shell::SchemaContext& ctx)
{
    // A test that cannot answer still lets both tables be created (their
    // CREATEs fail quietly on a lost connection). Otherwise each table is
    // probed on its own: a database left with the final table alone would
    // never get the one the capture stages into.
    shell::creaTablasCalladas(ctx, {&TablaRegSPConstruccion(), &TablaTempRegSPConstruccion()},
                              QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table"),
                              QStringLiteral("NUVCFDI"));
}

// One value for the whole program, returned by reference so that callers can set it. 0 means that
// no capture has staged anything, and both hooks in InstalaSPConstruccion then leave the database
// alone.
qint64& FolioTempSPConstruccion()
{
    static qint64 folio = 0;
    return folio;
}

// The user is trimmed here as it is in the save and end hooks. Rows must be staged under the same
// trimmed name, because QUIEN is part of the key that those hooks search by.
qint64 SiguienteFolioTempSPConstruccion(db::Db& db, const QString& usuario, QString* error)
{
    return shell::NuevoFolioTemporal(db, TablaTempRegSPConstruccion().nombre, usuario.trimmed(), error);
}

bool BorrarTempSPConstruccion(db::Db& db, const LlaveSPConstruccion& llave, QString* error)
{
    return db.exec(QStringLiteral("DELETE FROM TEMP_REGSPCONSTRUCCION WHERE FOLIO_TEMP = ? AND QUIEN = ?"),
                   {llave.folioTemp, llave.usuario}) ||
           falla(db, error);
}

// Replaces the capture's row by deleting and inserting in one transaction, so a failed insert
// leaves the earlier row in place. It opens that transaction itself, unlike GuardarSPConstruccion.
bool StageSPConstruccion(db::Db& db, const LlaveSPConstruccion& llave, const DatosSPConstruccion& d, QString* error)
{
    if (!db.begin())
        return falla(db, error);
    // Serie '' and folio 0 mark the row as not yet belonging to a document, which is the mark
    // GuardarSPConstruccion looks for. The 11 values after them must follow the order of kValores.
    const bool ok =
        BorrarTempSPConstruccion(db, llave, error) &&
        (db.exec(QStringLiteral("INSERT INTO TEMP_REGSPCONSTRUCCION (FOLIO_TEMP, QUIEN, SERIE, FOLIO, %1) "
                                "VALUES (?, ?, '', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     .arg(kValores),
                 {llave.folioTemp, llave.usuario, d.version, d.numPerLicoAut, d.calle, d.noExterior, d.noInterior, d.colonia,
                  d.localidad, d.referencia, d.municipio, d.estado, d.codigoPostal}) ||
         falla(db, error));
    // The error text was already taken inside the chain above, before the rollback can touch the
    // connection's last error.
    if (!ok) {
        db.rollback();
        return false;
    }
    return db.commit() || falla(db, error);
}

std::optional<DatosSPConstruccion> LeerTempSPConstruccion(db::Db& db, const LlaveSPConstruccion& llave)
{
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM TEMP_REGSPCONSTRUCCION WHERE FOLIO_TEMP = ? AND QUIEN = ?").arg(kValores),
                           {llave.folioTemp, llave.usuario});
    if (!q.next())
        return std::nullopt;
    return datosDeFila(q);
}

// Runs two dependent statements without opening a transaction, so the caller's must cover both:
// otherwise a failed copy would leave the staged row stamped. With nothing staged, both match no
// rows and the result is still true.
bool GuardarSPConstruccion(db::Db& db, const LlaveSPConstruccion& llave, const QString& serie, qint64 folio, QString* error)
{
    // With key 7 and user ANA saving A 120, the staged row goes from ('', 0) to (A, 120) and is
    // then copied by serie, folio and key. A row stamped earlier no longer matches the UPDATE and
    // keeps its first document.
    return (db.exec(QStringLiteral("UPDATE TEMP_REGSPCONSTRUCCION SET SERIE = ?, FOLIO = ? WHERE SERIE = '' AND FOLIO = 0 "
                                   "AND FOLIO_TEMP = ? AND QUIEN = ?"),
                    {serie, folio, llave.folioTemp, llave.usuario}) &&
            db.exec(QStringLiteral("INSERT INTO REGSPCONSTRUCCION (SERIE, FOLIO, %1) SELECT SERIE, FOLIO, %1 FROM "
                                   "TEMP_REGSPCONSTRUCCION WHERE SERIE = ? AND FOLIO = ? AND FOLIO_TEMP = ? AND QUIEN = ?")
                        .arg(kValores),
                    {serie, folio, llave.folioTemp, llave.usuario})) ||
           falla(db, error);
}

// Removes the document's final row only; a staged row stays until its capture ends or stages
// again.
bool EliminarSPConstruccion(db::Db& db, const QString& serie, qint64 folio, QString* error)
{
    return db.exec(QStringLiteral("DELETE FROM REGSPCONSTRUCCION WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}) ||
           falla(db, error);
}

// An empty result means either no row or a failed query; only the failure writes *error, so
// callers have to look at both.
std::optional<DatosSPConstruccion> LeerSPConstruccion(db::Db& db, const QString& serie, qint64 folio, QString* error)
{
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM REGSPCONSTRUCCION WHERE SERIE = ? AND FOLIO = ?").arg(kValores),
                           {serie, folio});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return datosDeFila(q);
}

// Has three outcomes: the full node, a ComplementoSinFilas when the document has no row, or
// nullptr with the reason in *error. The error pointer is written without a test, so it must not
// be null.
std::shared_ptr<const cfdi40::NodoComplemento> CargarSPConstruccion(db::Db& db, const QString& serie, qint64 folio,
                                                                    QString* error)
{
    QString fallo;
    const auto d = LeerSPConstruccion(db, serie, folio, &fallo);
    const QString documento = serie + QString::number(folio);
    if (!d) {
        if (!fallo.isEmpty()) {
            *error = fallo;
            return nullptr;
        }
        return std::make_shared<cfdi40::ComplementoSinFilas>(kEspacioServicioParcial);
    }
    // What the schema refuses empty: the version, permit and postal code
    // also when only blanks (it collapses those, or wants five digits);
    // street and municipality only when they hold nothing at all.
    QStringList faltas;
    // The entries refer to the strings inside d, which outlives the loop.
    const struct {
        const QString& valor;
        const char* nombre;
        bool blancosCuentan;
    } requeridos[] = {{d->version, "Version", false},  {d->numPerLicoAut, "NumPerLicoAut", false}, {d->calle, "Calle", true},
                      {d->municipio, "Municipio", true}, {d->codigoPostal, "CodigoPostal", false}};
    // Problems are gathered rather than stopping at the first, so one message names them all. A
    // Calle of two blanks passes, while a CodigoPostal of two blanks is reported.
    for (const auto& r : requeridos)
        if (r.blancosCuentan ? r.valor.isEmpty() : r.valor.trimmed().isEmpty())
            faltas << QStringLiteral("falta %1").arg(QString::fromLatin1(r.nombre));
    // MIN yields one row even without a match, then holding NULL, which ends up as an empty key
    // and is reported below. If several entries share the description, the lowest key is taken.
    const QString clave =
        db.scalar(QStringLiteral("SELECT MIN(CLAVE) FROM CAT_ENTIDADESFEDERATIVAS WHERE DESCRIPCION = ?"), {d->estado})
            .toString()
            .trimmed();
    if (clave.isEmpty())
        faltas << QStringLiteral("el Estado \"%1\" no está en el catálogo").arg(d->estado);
    // For serie A and folio 12 the message names document A12 and joins the problems with
    // semicolons. Both texts go into one arg call, so a percent mark inside a stored state is not
    // taken for a placeholder.
    if (!faltas.isEmpty()) {
        *error = QStringLiteral("El complemento Servicios Parciales de Construcción del documento %1 no se puede generar: %2.")
                     .arg(documento, faltas.join(QStringLiteral("; ")));
        return nullptr;
    }
    return std::make_shared<NodoSPConstruccion>(*d, clave);
}

// The hooks capture nothing and read FolioTempSPConstruccion() when they run, so a single
// registration serves every later capture.
void InstalaSPConstruccion()
{
    // Every saved document takes what its capture staged, whatever its
    // complement; the writers read the row only for this complement's code.
    invoicing::registrarGuardadoComplemento(
        QStringLiteral("SPConstruccion"),
        [](db::Db& db, const invoicing::DocumentoCaptura&, const QString& serie, qint64 folio, const QString&,
           const invoicing::EntornoGuardado& e, QString* error) {
            // Without a staged capture the save must go on, so this reports success.
            if (FolioTempSPConstruccion() == 0)
                return true;
            return GuardarSPConstruccion(db, {FolioTempSPConstruccion(), e.usuario.trimmed()}, serie, folio, error);
        },
        // The capture ended (window reset or closed): its staged rows go.
        [](db::Db& db, const invoicing::DocumentoCaptura&, const QString& usuario) {
            // The delete needs the folio, so it comes before the reset. The reset happens even if
            // the delete fails, which keeps the next capture from picking up this key; the failure
            // is still returned.
            const bool ok = FolioTempSPConstruccion() == 0 || BorrarTempSPConstruccion(db, {FolioTempSPConstruccion(), usuario.trimmed()});
            FolioTempSPConstruccion() = 0;
            return ok;
        });

    cfdi40::RegistroComplemento r;
    r.orden = cfdi40::OrdenComplemento::ServiciosConstruccion;
    r.codigos = {kCodigoSPConstruccion};
    r.cargar = [](db::Db& db, const QString& serie, qint32 folio, const cfdi40::Comprobante40&, QString* error) {
        return CargarSPConstruccion(db, serie, folio, error);
    };
    cfdi40::RegistrarComplemento40(r);
}

} // namespace nuv::notarios
