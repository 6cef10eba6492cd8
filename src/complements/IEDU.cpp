/*
 * Carries the private-education data from the capture window to the document and on to the node
 * the invoice writer emits. A capture draws a temporary folio, its values are checked by
 * ValidarIEDU, and StageIEDU stores them as one row in TEMP_REGIEDU. The save copies that row into
 * REGIEDU under the document's serie and folio, and the writer's loader reads it back by the same
 * pair. kValores and datosDeFila serve both the staged and the final reads, so the two tables have
 * to keep the same value columns. InstalaIEDU has to run before a save or a writer can reach any
 * of this.
 */
#include "complements/IEDU.h"

#include "cfdi40/Complementos40.h"
#include "invoicing/Guardado.h"
#include "platform/db/Db.h"
#include "shell/main/SchemaChain.h"

namespace nuv::complements {

namespace {

const QString kCodigoIEDU = QStringLiteral("IEDU");

// The prefix given here has to match the one emitir writes in the element name.
const cfdi40::EspacioNombres kEspacioIedu{QStringLiteral("iedu"), QStringLiteral("http://www.sat.gob.mx/iedu"),
                                          QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd")};

// REGIEDU's columns after SERIE and FOLIO, in table order.
const QString kValores = QStringLiteral("VERSION, NOMBREALUMNO, CURP, NIVELEDUCATIVO, AUTRVOE, RFCPAGO");

// Returns false so that a failed statement can end in "|| falla(db, error)". Call it right after
// the failure, before another statement runs on the same connection.
bool falla(db::Db& db, QString* error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// Reads by column name, so the query must select kValores and already stand on a row.
DatosIEDU datosDeFila(const db::Query& q)
{
    DatosIEDU d;
    // A row written without a version is the only version there is.
    d.version = q.isNull(QStringLiteral("VERSION")) ? QStringLiteral("1.0") : q.text(QStringLiteral("VERSION"));
    d.nombreAlumno = q.text(QStringLiteral("NOMBREALUMNO"));
    d.curp = q.text(QStringLiteral("CURP"));
    d.nivelEducativo = q.text(QStringLiteral("NIVELEDUCATIVO"));
    d.autRVOE = q.text(QStringLiteral("AUTRVOE"));
    d.rfcPago = q.text(QStringLiteral("RFCPAGO"));
    return d;
}

// Checks the length only: 12 characters for a company, 13 for a person. ValidarIEDU and emitir
// share it, so a value the capture accepts is also one that gets written. The empty text fails
// here, which is why ValidarIEDU tests for it first.
bool rfcEscribible(const QString& rfc)
{
    return rfc.size() == 12 || rfc.size() == 13;
}

// Owns its copy of the data, so the node does not depend on the query or on the loader that built
// it.
class NodoIEDU final : public cfdi40::NodoComplemento {
public:
    explicit NodoIEDU(DatosIEDU d) : m_d(std::move(d)) {}
    cfdi40::EspacioNombres espacio() const override { return kEspacioIedu; }
    bool declaraSuEspacio() const override { return true; }
    void emitir(cfdi40::Salida& s) const override
    {
        s.abrir(u"iedu:instEducativas");
        s.atributo(u"version", m_d.version);
        s.atributo(u"nombreAlumno", m_d.nombreAlumno);
        s.atributo(u"CURP", m_d.curp);
        s.atributo(u"nivelEducativo", m_d.nivelEducativo);
        s.atributo(u"autRVOE", m_d.autRVOE);
        // An empty RFC, or a stored one of another length such as 10 characters, leaves the
        // attribute out instead of writing it empty.
        if (rfcEscribible(m_d.rfcPago))
            s.atributo(u"rfcPago", m_d.rfcPago);
        s.cerrar();
    }

private:
    DatosIEDU m_d;
};

} // namespace

const TablaComplemento& TablaRegIEDU()
{
    static const TablaComplemento t{QStringLiteral("REGIEDU"),
                                    {
                                        {QStringLiteral("SERIE"), QStringLiteral("varchar(10)")},
                                        {QStringLiteral("FOLIO"), QStringLiteral("int")},
                                        {QStringLiteral("VERSION"), QStringLiteral("varchar(5)")},
                                        {QStringLiteral("NOMBREALUMNO"), QStringLiteral("varchar(500)")},
                                        {QStringLiteral("CURP"), QStringLiteral("varchar(20)")},
                                        {QStringLiteral("NIVELEDUCATIVO"), QStringLiteral("varchar(200)")},
                                        {QStringLiteral("AUTRVOE"), QStringLiteral("varchar(100)")},
                                        {QStringLiteral("RFCPAGO"), QStringLiteral("varchar(20)")},
                                    }};
    return t;
}

// Derived from TablaRegIEDU, so a column added there reaches this definition too. kValores, the
// INSERT in StageIEDU, datosDeFila and DatosIEDU name the columns by hand and have to be extended
// along with it.
const TablaComplemento& TablaTempRegIEDU()
{
    static const TablaComplemento t{QStringLiteral("TEMP_REGIEDU"), ColumnasLlaveCaptura() + TablaRegIEDU().columnas};
    return t;
}

void CrearTablasIEDU(shell::SchemaContext& ctx)
{
    // A test that cannot answer still lets both tables be created (their
    // CREATEs fail quietly on a lost connection). Otherwise each table is
    // probed on its own: a database left with the final table alone would
    // never get the one the capture stages into.
    shell::creaTablasCalladas(ctx, {&TablaRegIEDU(), &TablaTempRegIEDU()},
                              QStringLiteral("Ha ocurrio un Error al procesar la conexion a MOLVEDA para el Create Table"),
                              QStringLiteral("NUVCFDI"));
}

// Only the folio comes back. The caller has to pair it with the same user to form the key, because
// staged rows are looked up by both.
qint64 NuevoFolioTempIEDU(db::Db& db, const QString& usuario, QString* error)
{
    return NuevaLlaveCaptura(db, TablaTempRegIEDU().nombre, usuario, error).folioTemp;
}

// ValidarIEDU compares against these texts exactly, accents and case included, and the chosen one
// goes unchanged into the nivelEducativo attribute.
const QStringList& NivelesEducativos()
{
    static const QStringList niveles{QStringLiteral("Preescolar"), QStringLiteral("Primaria"),
                                     QStringLiteral("Secundaria"), QStringLiteral("Profesional técnico"),
                                     QStringLiteral("Bachillerato o su equivalente")};
    return niveles;
}

std::optional<RechazoCaptura> ValidarIEDU(const DatosIEDU& d)
{
    const QString titulo = QStringLiteral("Validando Complemento");
    // The messages hold accented letters and need UTF-8 decoding; the control names are plain
    // ASCII.
    auto rechazo = [&](const char* mensaje, const char* campo) {
        return RechazoCaptura{QString::fromUtf8(mensaje), titulo, QString::fromLatin1(campo)};
    };
    if (d.version != u"1.0")
        return rechazo("La version debe ser 1.0", "txtVersion");
    if (d.nombreAlumno.isEmpty())
        return rechazo("Debe ingresar el nombre del Alumno", "TxtNomAlm");
    if (d.curp.size() < 18)
        return rechazo("La CURP debe tener un tamaño de 18 carcteres", "TxtCurp");
    // Tested before the list so that an empty level gets its own message; the list check would
    // refuse it as well.
    if (d.nivelEducativo.isEmpty())
        return rechazo("Debes ingresar el nivel educativo", "CmbNEducativo");
    if (!NivelesEducativos().contains(d.nivelEducativo))
        return rechazo("Debes ingresar un nivel educativo valido", "CmbNEducativo");
    if (d.autRVOE.isEmpty())
        return rechazo("Debes ingresar AutRtvoe valido", "TxtAutRtvoe");
    if (!d.rfcPago.isEmpty() && !rfcEscribible(d.rfcPago))
        return rechazo("Debes ingresar un RFC valido", "TxtRfcPago");
    return std::nullopt;
}

bool LimpiarTempIEDU(db::Db& db, const LlaveIEDU& llave, QString* error)
{
    return LiberaCaptura(db, TablaTempRegIEDU().nombre, llave, error);
}

bool StageIEDU(db::Db& db, const LlaveIEDU& llave, const DatosIEDU& d, QString* error)
{
    // ReemplazaCaptura can fill in an empty key, and this copy keeps such a change from the
    // caller. Pass a key whose folio came from NuevoFolioTempIEDU, or the row cannot be found
    // again afterwards.
    LlaveCaptura l = llave;
    return ReemplazaCaptura(db, {TablaTempRegIEDU().nombre}, l, [&] {
        // The two key values come first, then six values in the order of kValores; both lists must
        // change together. Serie '' and folio 0 mark a row not yet tied to a document.
        return db.exec(QStringLiteral("INSERT INTO TEMP_REGIEDU (FOLIO_TEMP, QUIEN, SERIE, FOLIO, %1) VALUES (?, ?, '', 0, ?, ?, ?, ?, ?, ?)")
                           .arg(kValores),
                       {l.folioTemp, l.usuario, d.version, d.nombreAlumno, d.curp, d.nivelEducativo, d.autRVOE, d.rfcPago});
    }, error);
}

// Has no way to report a failed query, unlike LeerIEDU.
std::optional<DatosIEDU> LeerTempIEDU(db::Db& db, const LlaveIEDU& llave)
{
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM TEMP_REGIEDU WHERE FOLIO_TEMP=? AND QUIEN=?").arg(kValores),
                           {llave.folioTemp, llave.usuario});
    if (!q.next())
        return std::nullopt;
    return datosDeFila(q);
}

bool GuardarIEDU(db::Db& db, const LlaveIEDU& llave, const QString& serie, qint64 folio, QString* error)
{
    return CopiaCapturaAlDocumento(db, TablaRegIEDU(), TablaTempRegIEDU().nombre, llave, serie, folio, error);
}

// The statements run in order and stop at the first failure, so falla reports the one that failed.
// For document A 120, the REGIEDU rows of A/120 go and the capture's staged row returns to ''/0.
// No transaction is opened here: the caller needs one if both changes must stand or fall together.
bool DeshacerIEDU(db::Db& db, const LlaveIEDU& llave, const QString& serie, qint64 folio, QString* error)
{
    return (db.exec(QStringLiteral("DELETE FROM REGIEDU WHERE SERIE=? AND FOLIO=?"), {serie, folio}) &&
            db.exec(QStringLiteral("UPDATE TEMP_REGIEDU SET SERIE='', FOLIO=0 WHERE FOLIO_TEMP=? AND QUIEN=?"),
                    {llave.folioTemp, llave.usuario})) ||
           falla(db, error);
}

// Nullopt has two meanings: with the error set the query failed, with it untouched the document
// has no row. The loader in InstalaIEDU relies on that difference. The query sets no order, so a
// document should have a single row.
std::optional<DatosIEDU> LeerIEDU(db::Db& db, const QString& serie, qint64 folio, QString* error)
{
    db::Query q = db.query(QStringLiteral("SELECT %1 FROM REGIEDU WHERE SERIE=? AND FOLIO=?").arg(kValores), {serie, folio});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return datosDeFila(q);
}

void InstalaIEDU()
{
    // The capture's staged rows go with every document; the writer and the
    // printouts read them only when the header names the complement.
    invoicing::registrarGuardadoComplemento(
        kCodigoIEDU, [](db::Db& db, const invoicing::DocumentoCaptura& d, const QString& serie, qint64 folio,
                        const QString&, const invoicing::EntornoGuardado& e, QString* error) {
            // Folio 0 means that nothing was captured. Reporting success lets the save of an
            // invoice without this complement go on.
            if (d.folioTempIEDU == 0)
                return true;
            // The key is rebuilt from the user doing the save, who must therefore be the one who
            // staged the row.
            return GuardarIEDU(db, {d.folioTempIEDU, e.usuario}, serie, folio, error);
        },
        [](db::Db& db, const invoicing::DocumentoCaptura& d, const QString& usuario) {
            return LimpiarTempIEDU(db, {d.folioTempIEDU, usuario});
        });

    cfdi40::RegistroComplemento r;
    r.orden = cfdi40::OrdenComplemento::EducacionPrivada;
    r.codigos = {kCodigoIEDU};
    r.enCadaConcepto = true;
    r.cargar = [](db::Db& db, const QString& serie, qint32 folio, const cfdi40::Comprobante40&,
                  QString* error) -> std::shared_ptr<const cfdi40::NodoComplemento> {
        // Starts empty and is filled only by a failed query, which tells that case from a missing
        // row. With serie A and folio 120 and no row, the message ends in "documento A120."
        QString fallo;
        auto d = LeerIEDU(db, serie, folio, &fallo);
        if (!d) {
            // Empty values would give a file the SAT refuses.
            *error = fallo.isEmpty()
                         ? QStringLiteral("Faltan los datos del complemento IEDU del documento %1.").arg(serie + QString::number(folio))
                         : fallo;
            return nullptr;
        }
        return std::make_shared<NodoIEDU>(std::move(*d));
    };
    cfdi40::RegistrarComplemento40(r);
}

} // namespace nuv::complements
