/*
 * Stages the content of a notarios capture, moves it under the document when that is saved, and
 * turns it into the NotariosPublicos complement of the CFDI. Staged rows are keyed by the capture
 * folio and the login; saving copies them under SERIE and FOLIO, and the capture's end deletes
 * them. The complement is then loaded from the document's rows, with descriptions replaced by
 * catalogue keys, and refused with one message listing what is missing. InstalaNotarios hooks
 * saving, clean-up, loading and the range rules into the host modules, and FolioTempNotarios() is
 * the state that ties a capture to its rows.
 */
#include "notarios/Notarios.h"

#include "cfdi40/ReglasSat40.h"

#include "cfdi40/Complementos40.h"
#include "cfdi40/Salida.h"
#include "invoicing/Guardado.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "platform/xml/Escape.h"
#include "shell/common/TextCleanup.h"
#include "shell/main/FolioTemporal.h"
#include "shell/main/SchemaChain.h"

#include <tuple>

namespace nuv::notarios {

namespace {

using shell::ColumnaDeclarada;
using shell::TablaDeclarada;

// The prefix must stay equal to the one spelled out in each element name that NodoNotarios::emitir
// opens.
const cfdi40::EspacioNombres kEspacioNotarios{
    QStringLiteral("notariospublicos"), QStringLiteral("http://www.sat.gob.mx/notariospublicos"),
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/notariospublicos/notariospublicos.xsd")};

ColumnaDeclarada col(const char* nombre, const char* tipo)
{
    return {QString::fromLatin1(nombre), QString::fromLatin1(tipo)};
}

// Leads the columns of the three document tables, while kLlaveCaptura closes those of the three
// staging tables. The staged inserts bind their values in that order, so the key cannot move on
// its own.
const QList<ColumnaDeclarada> kLlaveDocumento{col("SERIE", "varchar(10)"), col("FOLIO", "int")};
// QUIEN holds the login, as long as a login can be. The creation statements
// name the capture folio "FOLIO_Temp", every other statement FOLIO_TEMP:
// both engines match column names without regard to case.
const QList<ColumnaDeclarada> kLlaveCaptura{col("FOLIO_Temp", "int"), col("QUIEN", "varchar(20)")};

// Created in the bracketed script form: "  [CLAVE] [varchar](10) NULL".
TablaDeclarada tabla(const char* nombre, const QList<ColumnaDeclarada>& columnas)
{
    return {QString::fromLatin1(nombre), columnas, {}, shell::EstiloDdl::Corchetes};
}

// Captured rows store the DESCRIPCION text; CLAVE is what reaches the XML, looked up again when
// the complement is loaded.
TablaDeclarada catalogo(const char* nombre)
{
    return tabla(nombre, {col("CLAVE", "varchar(10)"), col("DESCRIPCION", "varchar(200)")});
}

// One list serves both the staging and the document table, so copia can select and insert the same
// names. The header insert in GuardarTempNotarios binds by position: a column added or moved here
// needs the same change there.
const QList<ColumnaDeclarada>& columnasEncabezado()
{
    static const QList<ColumnaDeclarada> c{
        col("VERSION", "varchar(50)"),           col("NUMINSTRUMENTONOTARIAL", "int"),
        col("FECHAINSTNOTARIAL", "datetime"),    col("MONTOOPERACION", "decimal(19,6)"),
        col("SUBTOTAL", "decimal(19,6)"),        col("IVA", "decimal(19,6)"),
        col("CURP", "varchar(50)"),              col("NUMNOTARIA", "int"),
        col("ENTIDADFEDERATIVA", "varchar(200)"), col("ADSCRIPCION", "varchar(300)"),
        col("COPROPIEDADENAJENANTE", "varchar(10)"), col("COPROPIEDADADQUIRIENTE", "varchar(10)"),
    };
    return c;
}

// Shared by the two property tables. PAIS comes before CODIGOPOSTAL here, while InmuebleNotarios
// is filled with the postal code ahead of state and country; the insert and the read each follow
// their own order.
const QList<ColumnaDeclarada>& columnasInmueble()
{
    static const QList<ColumnaDeclarada> c{
        col("PARTIDA", "int"),          col("TIPOINMUEBLE", "varchar(200)"), col("CALLE", "varchar(200)"),
        col("NOEXTERIOR", "varchar(100)"), col("NOINTERIOR", "varchar(50)"), col("COLONIA", "varchar(200)"),
        col("LOCALIDAD", "varchar(200)"), col("REFERENCIA", "varchar(200)"), col("MUNICIPIO", "varchar(200)"),
        col("ESTADO", "varchar(200)"),   col("PAIS", "varchar(200)"),      col("CODIGOPOSTAL", "varchar(20)"),
    };
    return c;
}

// Sellers and buyers share one table and are told apart by ENAJENANTEOADQUIRIENTE, so PARTIDA is
// unique only within one of the two kinds.
const QList<ColumnaDeclarada>& columnasPersona()
{
    static const QList<ColumnaDeclarada> c{
        col("PARTIDA", "int"),           col("ENAJENANTEOADQUIRIENTE", "varchar(20)"),
        col("NOMBRE", "varchar(300)"),   col("APELLIDOPATERNO", "varchar(300)"),
        col("APELLIDOMATERNO", "varchar(300)"), col("RFC", "varchar(50)"),
        col("CURP", "varchar(50)"),      col("PORCENTAJE", "decimal(19,6)"),
    };
    return c;
}

// The columns as the statements name them (FOLIO_TEMP).
QStringList columnasDe(const TablaDeclarada& t)
{
    // Upper-casing turns the declared FOLIO_Temp into FOLIO_TEMP and keeps the declared order,
    // which is the order the callers bind their values in.
    QStringList out = t.nombresColumnas();
    for (QString& n : out)
        n = n.toUpper();
    return out;
}

QStringList nombres(const QList<ColumnaDeclarada>& c)
{
    QStringList out;
    for (const auto& x : c)
        out << x.nombre;
    return out;
}

// Returns false in every case, so a caller can record the database error and fail in one return
// statement. A null error is accepted and simply not filled.
bool falla(db::Db& db, QString* error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// Copies the capture's rows of one staging table under the document.
bool copia(db::Db& db, const QString& destino, const QString& origen, const QList<ColumnaDeclarada>& columnas,
           const LlaveNotarios& llave, const QString& serie, qint64 folio)
{
    // The same column text fills both places marked %2, so source and destination cannot drift
    // apart. The bound values follow the question marks: series and folio for the select list,
    // then capture folio and login for the filter.
    const QString c = nombres(columnas).join(QStringLiteral(", "));
    // Typed so that both engines take the bound values in the select list.
    return db.exec(QStringLiteral("INSERT INTO %1 (SERIE, FOLIO, %2) SELECT CAST(? AS VARCHAR(10)), CAST(? AS INT), %2 "
                                  "FROM %3 WHERE FOLIO_TEMP = ? AND QUIEN = ?")
                       .arg(destino, c, origen),
                   {serie, folio, llave.folioTemp, llave.usuario});
}

// Text that is not a whole number becomes a typed null instead of 0: " 12 " gives 12, while "12a"
// and an empty text give null. Loading the complement later reports that null as a missing value.
QVariant entero(const QString& texto)
{
    bool ok = false;
    const qint64 v = texto.trimmed().toLongLong(&ok);
    return ok ? QVariant(v) : QVariant(QMetaType::fromType<qint64>());
}

QVariant decimal(const Decimal& d)
{
    return QVariant::fromValue(d);
}

// Trims first and cleans afterwards. The result can be empty although the column held text, a
// difference that the optional fields of CargarNotariosPublicos test for.
QString limpio(const db::Query& q, const char* columna)
{
    return shell::LimpiarTextoXML(text::vbTrim(q.text(QString::fromLatin1(columna))));
}

// One person as the node and the cadena carry it.
struct PersonaNodo {
    // The share is already formatted text, and empty when the column is null; it is demanded and
    // written only under co-ownership.
    QString nombre, apellidoPaterno, apellidoMaterno, rfc, curp, porcentaje;
};

struct InmuebleNodo {
    // Type, state and country hold catalogue keys here, not the descriptions stored in the row.
    QString tipo, calle, noExterior, noInterior, colonia, localidad, referencia, municipio, estado, pais, cp;
};

// Everything is in its final written form, so the node needs no database and no formatting when it
// is emitted. CargarNotariosPublicos fills it and refuses the document before a node with missing
// required data can be built.
struct DatosNodo {
    QString version;
    QList<InmuebleNodo> inmuebles;
    QString numInstrumento, fecha, monto, subtotal, iva;
    QString curp, numNotaria, entidad, adscripcion;
    // Each flag decides whether its group is written as a single party without a share or as a
    // list of parties with shares.
    bool coproE = false, coproA = false;
    QList<PersonaNodo> enajenantes, adquirientes;
};

// Owns its copy of the data and only reads it, so emitting it again gives the same calls in the
// same order.
class NodoNotarios final : public cfdi40::NodoComplemento {
public:
    explicit NodoNotarios(DatosNodo d) : m_d(std::move(d)) {}
    cfdi40::EspacioNombres espacio() const override { return kEspacioNotarios; }
    int tabsDelComplemento() const override { return 1; }
    bool declaraSuEspacio() const override { return true; }
    // The node's own layout: an element without children ends " />", the
    // two party groups' start tags " >".
    void emitir(cfdi40::Salida& s) const override
    {
        // Elements and attributes are issued in call order, and each abrir needs its own cerrar.
        // Moving a block changes the element sequence of the document.
        s.abrir(u"notariospublicos:NotariosPublicos");
        s.atributo(u"Version", m_d.version);
        s.abrir(u"notariospublicos:DescInmuebles");
        // Its end tag on a line of its own, with or without properties.
        s.conCierre();
        for (const InmuebleNodo& i : m_d.inmuebles) {
            s.abrir(u"notariospublicos:DescInmueble");
            s.atributo(u"TipoInmueble", i.tipo);
            // The EnBlanco variants are used for free texts such as street, names or Adscripcion,
            // whose blanks the schema keeps; keys, numbers, RFC and CURP go through the plain
            // calls.
            s.atributoEnBlanco(u"Calle", i.calle);
            s.opcionalEnBlanco(u"NoExterior", i.noExterior);
            s.opcionalEnBlanco(u"NoInterior", i.noInterior);
            s.opcionalEnBlanco(u"Colonia", i.colonia);
            s.opcionalEnBlanco(u"Localidad", i.localidad);
            s.opcionalEnBlanco(u"Referencia", i.referencia);
            s.atributoEnBlanco(u"Municipio", i.municipio);
            s.atributo(u"Estado", i.estado);
            s.atributo(u"Pais", i.pais);
            s.atributo(u"CodigoPostal", i.cp);
            s.blancoAlCerrar();
            s.cerrar();
        }
        s.cerrar();
        s.abrir(u"notariospublicos:DatosOperacion");
        s.atributo(u"NumInstrumentoNotarial", m_d.numInstrumento);
        s.atributo(u"FechaInstNotarial", m_d.fecha);
        s.atributo(u"MontoOperacion", m_d.monto);
        s.atributo(u"Subtotal", m_d.subtotal);
        s.atributo(u"IVA", m_d.iva);
        s.blancoAlCerrar();
        s.cerrar();
        s.abrir(u"notariospublicos:DatosNotario");
        s.atributo(u"CURP", m_d.curp);
        s.atributo(u"NumNotaria", m_d.numNotaria);
        s.atributo(u"EntidadFederativa", m_d.entidad);
        s.opcionalEnBlanco(u"Adscripcion", m_d.adscripcion);
        s.blancoAlCerrar();
        s.cerrar();
        // The same routine writes both groups; only the element names differ. Sellers come before
        // buyers.
        partes(s, m_d.enajenantes, m_d.coproE, u"notariospublicos:DatosEnajenante", u"notariospublicos:DatosUnEnajenante",
               u"notariospublicos:DatosEnajenantesCopSC", u"notariospublicos:DatosEnajenanteCopSC");
        partes(s, m_d.adquirientes, m_d.coproA, u"notariospublicos:DatosAdquiriente",
               u"notariospublicos:DatosUnAdquiriente", u"notariospublicos:DatosAdquirientesCopSC",
               u"notariospublicos:DatosAdquirienteCopSC");
        s.cerrar();
    }

private:
    // The share is left out for a single party and written for each member of a co-ownership list,
    // which is the only difference between the two uses.
    static void persona(cfdi40::Salida& s, const PersonaNodo& p, QStringView elemento, bool conPorcentaje)
    {
        s.abrir(elemento);
        s.atributoEnBlanco(u"Nombre", p.nombre);
        s.opcionalEnBlanco(u"ApellidoPaterno", p.apellidoPaterno);
        s.opcionalEnBlanco(u"ApellidoMaterno", p.apellidoMaterno);
        s.atributo(u"RFC", p.rfc);
        s.opcional(u"CURP", p.curp);
        if (conPorcentaje)
            s.atributo(u"Porcentaje", p.porcentaje);
        s.blancoAlCerrar();
        s.cerrar();
    }
    static void partes(cfdi40::Salida& s, const QList<PersonaNodo>& l, bool copropiedad, QStringView grupo,
                       QStringView una, QStringView lista, QStringView elemento)
    {
        // No parties means no group element at all, rather than an empty one.
        if (l.isEmpty())
            return;
        s.abrir(grupo);
        // The buyers' flag carries the sellers' attribute name too.
        s.atributo(u"CoproSocConyugalE", copropiedad ? QStringLiteral("Si") : QStringLiteral("No"));
        s.blancoAlCerrar();
        if (!copropiedad) {
            // Writing only the first party loses nobody: CargarNotariosPublicos refuses a document
            // with several parties on a side that lacks the co-ownership flag.
            persona(s, l.first(), una, false);
        } else {
            s.abrir(lista);
            for (const PersonaNodo& p : l)
                persona(s, p, elemento, true);
            s.cerrar();
        }
        s.cerrar();
    }

    DatosNodo m_d;
};

} // namespace

// Built on the first call and kept for the life of the program, like the other table functions
// below. That is why CrearTablasNotarios can hold plain pointers to the results.
const TablaDeclarada& TablaCatTipoInmueble()
{
    static const TablaDeclarada t = catalogo("CAT_TIPOINMUEBLE");
    return t;
}

const TablaDeclarada& TablaCatEntidadesFederativas()
{
    static const TablaDeclarada t = catalogo("CAT_ENTIDADESFEDERATIVAS");
    return t;
}

// Carries neither a document nor a capture key, since it describes the company's notary and not
// one operation.
const TablaDeclarada& TablaDatosNotario()
{
    static const TablaDeclarada t = tabla("DATOSNOTARIO", {col("CURP", "varchar(50)"), col("NUMNOTARIA", "int"),
                                                           col("ENTIDADFEDERATIVA", "varchar(200)"),
                                                           col("ADSCRIPCION", "varchar(300)")});
    return t;
}

const TablaDeclarada& TablaNotariosPublicos()
{
    static const TablaDeclarada t = tabla("NOTARIOSPUBLICOS", kLlaveDocumento + columnasEncabezado());
    return t;
}

// Same header columns as NOTARIOSPUBLICOS, but keyed by capture folio and login, so captures of
// different users stay apart even with equal folios.
const TablaDeclarada& TablaTempNotariosPublicos()
{
    static const TablaDeclarada t = tabla("TEMP_NOTARIOSPUBLICOS", columnasEncabezado() + kLlaveCaptura);
    return t;
}

const TablaDeclarada& TablaDescInmuebles()
{
    static const TablaDeclarada t = tabla("DESCINMUEBLES", kLlaveDocumento + columnasInmueble());
    return t;
}

const TablaDeclarada& TablaTempDescInmuebles()
{
    static const TablaDeclarada t = tabla("TEMP_DESCINMUEBLES", columnasInmueble() + kLlaveCaptura);
    return t;
}

const TablaDeclarada& TablaEnajenantesYAdquirientes()
{
    static const TablaDeclarada t = tabla("ENAJENANTESYADQUIRIENTES", kLlaveDocumento + columnasPersona());
    return t;
}

const TablaDeclarada& TablaTempEnajenantesYAdquirientes()
{
    static const TablaDeclarada t = tabla("TEMP_ENAJENANTESYADQUIRIENTES", columnasPersona() + kLlaveCaptura);
    return t;
}

// Each table is handled on its own: a failure is reported and the loop goes on with the next one,
// so one bad table does not hold back the rest.
void CrearTablasNotarios(shell::SchemaContext& ctx)
{
    const TablaDeclarada* tablas[] = {&TablaCatTipoInmueble(),          &TablaCatEntidadesFederativas(),
                                      &TablaDatosNotario(),             &TablaNotariosPublicos(),
                                      &TablaTempNotariosPublicos(),     &TablaDescInmuebles(),
                                      &TablaTempDescInmuebles(),        &TablaEnajenantesYAdquirientes(),
                                      &TablaTempEnajenantesYAdquirientes()};
    const QString titulo = QStringLiteral("NUVFACF");
    for (const TablaDeclarada* t : tablas) {
        // A probe that cannot answer skips the table until the next load.
        if (ctx.probeFailed()) {
            ctx.error(QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table"), titulo);
            continue;
        }
        // The creation statement runs only when the table is absent. A table that exists is left
        // as it is, so adding a column to a list above does not by itself add it to databases
        // already created.
        if (!ctx.db().tableExists(t->nombre) && !ctx.ddl(t->ddl()))
            ctx.error(QStringLiteral("Ha ocurrio un Error al procesar el Create Table"), titulo);
    }
}

// Returns a reference, so callers both read and assign the key of the current capture. Zero means
// that nothing is staged; the save and clean-up callbacks of InstalaNotarios test for it. The
// value is shared by the whole process.
qint64& FolioTempNotarios()
{
    static qint64 folio = 0;
    return folio;
}

// The login is trimmed here as it is in the callbacks of InstalaNotarios; a key built with an
// untrimmed login could fail to match the staged rows.
qint64 SiguienteFolioTempNotarios(db::Db& db, const QString& usuario, QString* error)
{
    return shell::NuevoFolioTemporal(db, TablaTempNotariosPublicos().nombre, usuario.trimmed(), error);
}

// Stops at the first failing table and opens no transaction of its own, which lets
// GuardarTempNotarios run it inside the one it has begun. Having no rows to delete is not an
// error.
bool BorrarTempNotarios(db::Db& db, const LlaveNotarios& llave, QString* error)
{
    for (const TablaDeclarada* t : {&TablaTempNotariosPublicos(), &TablaTempDescInmuebles(), &TablaTempEnajenantesYAdquirientes()})
        if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE FOLIO_TEMP = ? AND QUIEN = ?").arg(t->nombre),
                     {llave.folioTemp, llave.usuario}))
            return falla(db, error);
    return true;
}

// Replaces everything staged under the key in one transaction: either the new content is stored
// whole or the earlier content stays.
bool GuardarTempNotarios(db::Db& db, const LlaveNotarios& llave, const DatosNotarios& d, QString* error)
{
    if (!db.begin())
        return falla(db, error);
    // Collecting the writes in a lambda gives each failure a single exit, so the rollback below is
    // written once and cannot be forgotten on one path.
    const auto escribe = [&]() -> bool {
        // Deleting first makes a second acceptance under the same key replace the rows instead of
        // doubling them.
        if (!BorrarTempNotarios(db, llave, error))
            return false;
        // Content without a header still stages its properties and parties; reading it back then
        // leaves encabezado unset.
        if (const auto& e = d.encabezado) {
            const TablaDeclarada& t = TablaTempNotariosPublicos();
            // Twelve header values in the order of columnasEncabezado, then capture folio and
            // login. The two flags are stored as the texts "1" and "0", which the readers compare
            // against "1".
            if (!db.exec(db::insertStatement(t.nombre, columnasDe(t)),
                         {text::vbTrim(e->version), entero(e->numInstrumentoNotarial), e->fechaInstNotarial,
                          decimal(e->montoOperacion), decimal(e->subtotal), decimal(e->iva), text::vbTrim(e->curp),
                          entero(e->numNotaria), text::vbTrim(e->entidadFederativa), text::vbTrim(e->adscripcion),
                          e->copropiedadEnajenante ? QStringLiteral("1") : QStringLiteral("0"),
                          e->copropiedadAdquiriente ? QStringLiteral("1") : QStringLiteral("0"), llave.folioTemp,
                          llave.usuario}))
                return falla(db, error);
        }
        // Rows are numbered from 1 in list order, and the ORDER BY PARTIDA of the readers restores
        // that order.
        int partida = 0;
        for (const InmuebleNotarios& i : d.inmuebles) {
            const TablaDeclarada& t = TablaTempDescInmuebles();
            if (!db.exec(db::insertStatement(t.nombre, columnasDe(t)),
                         {++partida, i.tipoInmueble, i.calle, i.noExterior, i.noInterior, i.colonia, i.localidad,
                          i.referencia, i.municipio, i.estado, i.pais, i.codigoPostal, llave.folioTemp, llave.usuario}))
                return falla(db, error);
        }
        for (const auto& [tipo, lista] : {std::pair{kEnajenante, &d.enajenantes}, std::pair{kAdquiriente, &d.adquirientes}}) {
            // Numbering starts again for each kind: two sellers and one buyer are stored as 1 and
            // 2, then 1.
            partida = 0;
            for (const PersonaNotarios& p : *lista) {
                const TablaDeclarada& t = TablaTempEnajenantesYAdquirientes();
                if (!db.exec(db::insertStatement(t.nombre, columnasDe(t)),
                             {++partida, tipo, p.nombre, p.apellidoPaterno, p.apellidoMaterno, p.rfc, p.curp,
                              decimal(p.porcentaje), llave.folioTemp, llave.usuario}))
                    return falla(db, error);
            }
        }
        return true;
    };
    // The error text was taken when the statement failed, before the rollback, so it still
    // describes the original cause.
    if (!escribe()) {
        db.rollback();
        return false;
    }
    return db.commit() || falla(db, error);
}

// A key without rows gives an empty result with no header, the same as a capture that was never
// accepted.
DatosNotarios LeerTempNotarios(db::Db& db, const LlaveNotarios& llave, QString* error)
{
    DatosNotarios d;
    const QVariantList k{llave.folioTemp, llave.usuario};
    db::Query q = db.query(QStringLiteral("SELECT * FROM TEMP_NOTARIOSPUBLICOS WHERE FOLIO_TEMP = ? AND QUIEN = ?"), k);
    if (q.next()) {
        EncabezadoNotarios e;
        e.version = text::vbTrim(q.text(QStringLiteral("VERSION")));
        e.numInstrumentoNotarial = text::vbTrim(q.text(QStringLiteral("NUMINSTRUMENTONOTARIAL")));
        // The column is a datetime but only the day matters to the capture, so the time part is
        // dropped.
        e.fechaInstNotarial = q.dateTime(QStringLiteral("FECHAINSTNOTARIAL")).date();
        e.montoOperacion = Decimal::fromVariant(q.value(QStringLiteral("MONTOOPERACION")));
        e.subtotal = Decimal::fromVariant(q.value(QStringLiteral("SUBTOTAL")));
        e.iva = Decimal::fromVariant(q.value(QStringLiteral("IVA")));
        e.curp = text::vbTrim(q.text(QStringLiteral("CURP")));
        e.numNotaria = text::vbTrim(q.text(QStringLiteral("NUMNOTARIA")));
        e.entidadFederativa = text::vbTrim(q.text(QStringLiteral("ENTIDADFEDERATIVA")));
        e.adscripcion = text::vbTrim(q.text(QStringLiteral("ADSCRIPCION")));
        // Anything other than "1" reads as not co-owned, a null or empty column included.
        e.copropiedadEnajenante = q.text(QStringLiteral("COPROPIEDADENAJENANTE")).trimmed() == u"1";
        e.copropiedadAdquiriente = q.text(QStringLiteral("COPROPIEDADADQUIRIENTE")).trimmed() == u"1";
        d.encabezado = e;
    }
    if (!q.ok() && error)
        *error = q.error();
    db::Query i = db.query(
        QStringLiteral("SELECT * FROM TEMP_DESCINMUEBLES WHERE FOLIO_TEMP = ? AND QUIEN = ? ORDER BY PARTIDA"), k);
    while (i.next()) {
        const auto t = [&](const char* c) { return text::vbTrim(i.text(QString::fromLatin1(c))); };
        // Positional, in the field order of InmuebleNotarios: the postal code stands before state
        // and country, unlike the table's columns.
        d.inmuebles.append({t("TIPOINMUEBLE"), t("CALLE"), t("NOEXTERIOR"), t("NOINTERIOR"), t("COLONIA"), t("LOCALIDAD"),
                            t("REFERENCIA"), t("MUNICIPIO"), t("CODIGOPOSTAL"), t("ESTADO"), t("PAIS")});
    }
    // Sorting by kind and then by PARTIDA keeps each list in its captured order, since PARTIDA
    // repeats between sellers and buyers.
    db::Query p = db.query(QStringLiteral("SELECT * FROM TEMP_ENAJENANTESYADQUIRIENTES WHERE FOLIO_TEMP = ? AND QUIEN = ? "
                                          "ORDER BY ENAJENANTEOADQUIRIENTE, PARTIDA"),
                           k);
    while (p.next()) {
        const auto t = [&](const char* c) { return text::vbTrim(p.text(QString::fromLatin1(c))); };
        PersonaNotarios x{t("NOMBRE"), t("APELLIDOPATERNO"), t("APELLIDOMATERNO"), t("RFC"), t("CURP"),
                          Decimal::fromVariant(p.value(QStringLiteral("PORCENTAJE")))};
        const QString tipo = t("ENAJENANTEOADQUIRIENTE");
        // Rows are sent to their list by the stored kind; one with any other text is not returned.
        if (tipo == kEnajenante)
            d.enajenantes.append(x);
        else if (tipo == kAdquiriente)
            d.adquirientes.append(x);
    }
    return d;
}

// Copies header, properties and parties in turn and stops at the first failure. It opens no
// transaction, so undoing the copies already made is left to the caller. The staged rows stay in
// place, and a key with no rows copies nothing and still succeeds.
bool GuardarNotariosPublicos(db::Db& db, const LlaveNotarios& llave, const QString& serie, qint64 folio, QString* error)
{
    return (copia(db, TablaNotariosPublicos().nombre, TablaTempNotariosPublicos().nombre, columnasEncabezado(), llave, serie,
                  folio) &&
            copia(db, TablaDescInmuebles().nombre, TablaTempDescInmuebles().nombre, columnasInmueble(), llave, serie, folio) &&
            copia(db, TablaEnajenantesYAdquirientes().nombre, TablaTempEnajenantesYAdquirientes().nombre, columnasPersona(),
                  llave, serie, folio)) ||
           falla(db, error);
}

QString ImporteNotarios(const Decimal& d)
{
    // The loop counts from the decimal point, so it relies on text with six decimals.
    // "1500.500000" ends as "1500.50", where the point and two digits make 3; "1500.000000" ends
    // as "1500.00", and "0.123400" stops at "0.1234" because its last digit is no longer a zero.
    QString t = d.toString(6);
    // Trailing zeros go, down to two decimals.
    while (t.endsWith(u'0') && t.size() - t.indexOf(u'.') > 3)
        t.chop(1);
    return t;
}

// A null result has two meanings. With error untouched the document has no notarios data, which is
// normal; with error filled the complement exists but could not be read or is incomplete. The
// caller must pass a non-null error, set empty beforehand, to tell them apart.
std::shared_ptr<const cfdi40::NodoComplemento> CargarNotariosPublicos(db::Db& db, const QString& serie, qint64 folio,
                                                                      QString* error)
{
    const QVariantList llave{serie, folio};
    const QString documento = serie + QString::number(folio);
    // Problems are gathered instead of returning at the first one, so the user sees them all in
    // one message. Database errors do not go here: they end the load at once.
    QStringList faltas;
    const auto falta = [&](const QString& que) { faltas << que; };
    // Tests what would be left after dropping the characters XML cannot carry, so a value made
    // only of control characters counts as missing.
    const auto requerido = [&](const QString& valor, const QString& que) {
        if (xml::removeInvalidXmlChars(valor).isEmpty())
            falta(QStringLiteral("falta %1").arg(que));
    };
    // An optional value is written when it holds anything before its clean-up;
    // one the clean-up leaves empty would be an empty attribute, which the
    // SAT's schema refuses.
    // Its texts keep their blanks in the schema; a CURP's are collapsed.
    const auto opcional = [&](const db::Query& q, const char* columna, const QString& que, bool colapsa = false) {
        // An empty column is fine and yields an empty value. A column holding only a control
        // character ends empty as well, but its raw text was not, so it is reported.
        const QString v = limpio(q, columna);
        const bool vacio = colapsa ? cfdi40::vacioEnElXml(v) : xml::removeInvalidXmlChars(v).isEmpty();
        if (vacio && !text::vbTrim(q.text(QString::fromLatin1(columna))).isEmpty())
            falta(QStringLiteral("%1 solo tiene caracteres que el CFDI no admite").arg(que));
        return v;
    };

    // The subquery with MIN yields one key even if the catalogue repeats a description, where a
    // join would return the header twice. With no match the key is null, and it is reported
    // further down as not in the catalogue.
    db::Query h = db.query(
        QStringLiteral("SELECT N.*, (SELECT MIN(C.CLAVE) FROM CAT_ENTIDADESFEDERATIVAS C WHERE C.DESCRIPCION = "
                       "N.ENTIDADFEDERATIVA) AS CLAVEENTIDAD FROM NOTARIOSPUBLICOS N WHERE N.SERIE = ? AND N.FOLIO = ?"),
        llave);
    if (!h.ok()) {
        // A database the notarios step never reached has no such documents.
        if (!db.tableExists(TablaNotariosPublicos().nombre))
            return nullptr;
        *error = h.error();
        return nullptr;
    }
    // The usual case of a document without this complement: null, and no error.
    if (!h.next())
        return nullptr;

    DatosNodo d;
    d.version = limpio(h, "VERSION");
    requerido(d.version, QStringLiteral("Version"));
    // A null is kept apart from zero. Null becomes empty text and is reported as missing here; a
    // stored 0 is written as "0" and left for ReglasNotarios to refuse.
    d.numInstrumento = h.isNull(QStringLiteral("NUMINSTRUMENTONOTARIAL")) ? QString()
                                                                          : QString::number(h.integer(QStringLiteral("NUMINSTRUMENTONOTARIAL")));
    requerido(d.numInstrumento, QStringLiteral("NumInstrumentoNotarial"));
    const QDate fecha = h.dateTime(QStringLiteral("FECHAINSTNOTARIAL")).date();
    // An invalid or null date gives empty text, so the required check below reports it instead of
    // a wrong date being written.
    d.fecha = fecha.isValid() ? fecha.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    requerido(d.fecha, QStringLiteral("FechaInstNotarial"));
    const auto importe = [&](const char* columna, const QString& que) {
        const QString c = QString::fromLatin1(columna);
        // A null amount is missing, but zero is a value: an IVA of 0 is written as "0.00" and
        // passes.
        const QString v = h.isNull(c) ? QString() : ImporteNotarios(Decimal::fromVariant(h.value(c)));
        requerido(v, que);
        return v;
    };
    d.monto = importe("MONTOOPERACION", QStringLiteral("MontoOperacion"));
    d.subtotal = importe("SUBTOTAL", QStringLiteral("Subtotal"));
    d.iva = importe("IVA", QStringLiteral("IVA"));
    d.curp = limpio(h, "CURP");
    requerido(d.curp, QStringLiteral("CURP del notario"));
    d.numNotaria = h.isNull(QStringLiteral("NUMNOTARIA")) ? QString() : QString::number(h.integer(QStringLiteral("NUMNOTARIA")));
    requerido(d.numNotaria, QStringLiteral("NumNotaria"));
    // The key found by the subquery, not the captured name, is what gets written; the message
    // below quotes the name so that the user can find it in the catalogue.
    d.entidad = h.text(QStringLiteral("CLAVEENTIDAD")).trimmed();
    if (d.entidad.isEmpty())
        falta(QStringLiteral("la Entidad Federativa del notario \"%1\" no está en el catálogo")
                  .arg(h.text(QStringLiteral("ENTIDADFEDERATIVA")).trimmed()));
    d.adscripcion = opcional(h, "ADSCRIPCION", QStringLiteral("la Adscripcion del notario"));
    d.coproE = h.text(QStringLiteral("COPROPIEDADENAJENANTE")).trimmed() == u"1";
    d.coproA = h.text(QStringLiteral("COPROPIEDADADQUIRIENTE")).trimmed() == u"1";

    db::Query i = db.query(
        QStringLiteral(
            "SELECT D.*, (SELECT MIN(C.CLAVE) FROM CAT_TIPOINMUEBLE C WHERE C.DESCRIPCION = D.TIPOINMUEBLE) AS CLAVETIPO, "
            "(SELECT MIN(E.CLAVE) FROM CAT_ENTIDADESFEDERATIVAS E WHERE E.DESCRIPCION = D.ESTADO) AS CLAVEESTADO, "
            "(SELECT MIN(P.C_PAIS) FROM CAT_PAIS P WHERE P.DESCRIPCION = D.PAIS) AS CLAVEPAIS "
            "FROM DESCINMUEBLES D WHERE D.SERIE = ? AND D.FOLIO = ? ORDER BY D.PARTIDA"),
        llave);
    while (i.next()) {
        // Position counted from 1 in the order read, used only to name the property in messages;
        // the stored PARTIDA is not consulted.
        const int n = int(d.inmuebles.size()) + 1;
        InmuebleNodo x;
        // Returns the key that the query found for a description. When there is none it records
        // the problem with the captured text and goes on, so the remaining fields of the property
        // are still checked.
        const auto clave = [&](const char* columnaClave, const char* columna, const QString& que) {
            const QString v = i.text(QString::fromLatin1(columnaClave)).trimmed();
            if (v.isEmpty())
                falta(QStringLiteral("el %1 \"%2\" del inmueble %3 no está en el catálogo")
                          .arg(que, i.text(QString::fromLatin1(columna)).trimmed())
                          .arg(n));
            return v;
        };
        x.tipo = clave("CLAVETIPO", "TIPOINMUEBLE", QStringLiteral("Tipo Inmueble"));
        x.calle = limpio(i, "CALLE");
        x.noExterior = opcional(i, "NOEXTERIOR", QStringLiteral("el No. Exterior del inmueble %1").arg(n));
        x.noInterior = opcional(i, "NOINTERIOR", QStringLiteral("el No. Interior del inmueble %1").arg(n));
        x.colonia = opcional(i, "COLONIA", QStringLiteral("la Colonia del inmueble %1").arg(n));
        x.localidad = opcional(i, "LOCALIDAD", QStringLiteral("la Localidad del inmueble %1").arg(n));
        x.referencia = opcional(i, "REFERENCIA", QStringLiteral("la Referencia del inmueble %1").arg(n));
        x.municipio = limpio(i, "MUNICIPIO");
        x.estado = clave("CLAVEESTADO", "ESTADO", QStringLiteral("Estado"));
        x.pais = clave("CLAVEPAIS", "PAIS", QStringLiteral("Pais"));
        x.cp = limpio(i, "CODIGOPOSTAL");
        requerido(x.calle, QStringLiteral("la Calle del inmueble %1").arg(n));
        requerido(x.municipio, QStringLiteral("el Municipio del inmueble %1").arg(n));
        requerido(x.cp, QStringLiteral("el Codigo Postal del inmueble %1").arg(n));
        d.inmuebles.append(x);
    }
    // The loop also ends when reading fails, so this check keeps a partial list from being taken
    // for the whole one.
    if (!i.ok()) {
        *error = i.error();
        return nullptr;
    }
    if (d.inmuebles.isEmpty())
        falta(QStringLiteral("no tiene inmuebles"));

    // Each tuple pairs a kind with a pointer to its list in d and that side's flag, so appending
    // below fills the node's data directly.
    for (const auto& [tipo, lista, copropiedad] :
         {std::tuple{kEnajenante, &d.enajenantes, d.coproE}, std::tuple{kAdquiriente, &d.adquirientes, d.coproA}}) {
        db::Query p = db.query(QStringLiteral("SELECT * FROM ENAJENANTESYADQUIRIENTES WHERE SERIE = ? AND FOLIO = ? AND "
                                              "ENAJENANTEOADQUIRIENTE = ? ORDER BY PARTIDA"),
                               {serie, folio, tipo});
        while (p.next()) {
            const int n = int(lista->size()) + 1;
            const QString quien = QStringLiteral(" del %1 %2").arg(tipo).arg(n);
            // Positional, in the field order of PersonaNodo. The share is written with two
            // decimals, so 33.333333 keeps only two of them, and a null one stays empty until the
            // check below decides whether it was needed.
            PersonaNodo x{limpio(p, "NOMBRE"),
                          opcional(p, "APELLIDOPATERNO", QStringLiteral("el Apellido Paterno") + quien),
                          opcional(p, "APELLIDOMATERNO", QStringLiteral("el Apellido Materno") + quien),
                          limpio(p, "RFC"),
                          opcional(p, "CURP", QStringLiteral("la CURP") + quien, true),
                          p.isNull(QStringLiteral("PORCENTAJE"))
                              ? QString()
                              : Decimal::fromVariant(p.value(QStringLiteral("PORCENTAJE"))).toString(2)};
            requerido(x.nombre, QStringLiteral("el Nombre del %1 %2").arg(tipo).arg(n));
            requerido(x.rfc, QStringLiteral("el RFC del %1 %2").arg(tipo).arg(n));
            // A share is demanded only under co-ownership, because the single-party form does not
            // write it.
            if (copropiedad)
                requerido(x.porcentaje, QStringLiteral("el Porcentaje del %1 %2").arg(tipo).arg(n));
            lista->append(x);
        }
        if (!p.ok()) {
            *error = p.error();
            return nullptr;
        }
        // Without co-ownership the complement carries one party: the
        // others would be left out of the fiscal document.
        if (!copropiedad && lista->size() > 1)
            falta(QStringLiteral("tiene más de un %1 sin Copropiedad o Sociedad Conyugal").arg(tipo));
    }

    if (!faltas.isEmpty()) {
        *error = QStringLiteral("El complemento Notarios Públicos del documento %1 no se puede generar: %2.")
                     .arg(documento, faltas.join(QStringLiteral("; ")));
        return nullptr;
    }
    // The data is moved into the node, so d must not be used after this point.
    return std::make_shared<NodoNotarios>(std::move(d));
}

// Must run before documents are saved or generated, since the other functions here are reached
// through these registrations. It connects three moments: saving and ending a capture, building
// the complement, and checking it.
void InstalaNotarios()
{
    invoicing::registrarGuardadoComplemento(
        QStringLiteral("NotariosPublicos"),
        [](db::Db& db, const invoicing::DocumentoCaptura& d, const QString& serie, qint64 folio, const QString&,
           const invoicing::EntornoGuardado& e, QString* error) {
            // Returns true because having nothing to store is a success: either the document
            // carries another complement code or no capture was accepted.
            if (d.complementos != kComplementoNotarios || FolioTempNotarios() == 0)
                return true;
            return GuardarNotariosPublicos(db, {FolioTempNotarios(), e.usuario.trimmed()}, serie, folio, error);
        },
        // The capture ended (window reset or closed): its staged rows go.
        [](db::Db& db, const invoicing::DocumentoCaptura&, const QString& usuario) {
            // The key is cleared even if the deletion fails, so the next capture cannot pick up
            // the old rows; ok still tells the caller about the failure. With key 0 no statement
            // is run.
            const bool ok = FolioTempNotarios() == 0 || BorrarTempNotarios(db, {FolioTempNotarios(), usuario.trimmed()});
            FolioTempNotarios() = 0;
            return ok;
        });

    cfdi40::RegistroComplemento r;
    r.orden = cfdi40::OrdenComplemento::NotariosPublicos;
    // Carried whenever the document has notarios rows, whatever its code.
    r.cargar = [](db::Db& db, const QString& serie, qint32 folio, const cfdi40::Comprobante40&, QString* error) {
        // Passing error straight through keeps the difference between a document without notarios
        // rows and one that could not be loaded.
        return CargarNotariosPublicos(db, serie, folio, error);
    };
    cfdi40::RegistrarComplemento40(r);
    cfdi40::RegistrarReglasComplemento40(QStringLiteral("NotariosPublicos"), ReglasNotarios);
}

// Works on the finished element tree, not on the database, and appends to fallas without stopping,
// so several violations can be reported together.
void ReglasNotarios(const cfdi40::ElementoDoc&, const cfdi40::ElementoDoc& nodo, const cfdi40::CatalogosReglas*,
                    QList<cfdi40::Incumplimiento>& fallas)
{
    // The schema's ranges: a stored value outside them is refused, never cut.
    const auto entero = [&](const cfdi40::ElementoDoc* e, QStringView att, qint64 maximo, const char* codigo,
                            const QString& texto) {
        // An absent element is not reported by this check, which judges only the range of a value.
        if (!e)
            return;
        bool ok = false;
        const qint64 v = e->valor(att).toLongLong(&ok);
        // Empty text, decimals and letters fail the conversion and are reported just like a number
        // out of range. With a maximum of 999, "999" passes, while "1000", "0" and "12.5" are
        // refused.
        if (!ok || v < 1 || v > maximo)
            fallas.append({QString::fromLatin1(codigo), texto.arg(e->valor(att))});
    };
    entero(nodo.hijo(u"DatosOperacion"), u"NumInstrumentoNotarial", 999999, "NOT-INSTRUMENTO",
           QStringLiteral("El Num. Instrumento Notarial debe ser un número entero entre 1 y 999999: \"%1\"."));
    entero(nodo.hijo(u"DatosNotario"), u"NumNotaria", 999, "NOT-NOTARIA",
           QStringLiteral("El Num. Notaria debe ser un número entero entre 1 y 999: \"%1\"."));
    for (const auto* grupo : {nodo.hijo(u"DatosEnajenante"), nodo.hijo(u"DatosAdquiriente")}) {
        if (!grupo)
            continue;
        // A std::function is used because the lambda calls itself by name. The recursion is needed
        // since shares sit two levels below the group, inside the list element; a single party has
        // no such attribute and adds nothing.
        std::function<void(const cfdi40::ElementoDoc&)> recorre = [&](const cfdi40::ElementoDoc& e) {
            if (const QString* v = e.atributo(u"Porcentaje")) {
                bool ok = false;
                const Decimal d = Decimal::fromString(*v, &ok);
                // Both ends are allowed: 0 and 100 pass, 100.01 and -1 do not. Text that cannot be
                // read as a decimal is refused with the same code.
                if (!ok || d < Decimal(0) || d > Decimal(100))
                    fallas.append({QStringLiteral("NOT-PORCENTAJE"),
                                   QStringLiteral("El Porcentaje de %1 debe estar entre 0 y 100: \"%2\".")
                                       .arg(e.valor(u"Nombre"), *v)});
            }
            for (const cfdi40::ElementoDoc& h : e.hijos)
                recorre(h);
        };
        recorre(*grupo);
    }
}

} // namespace nuv::notarios
