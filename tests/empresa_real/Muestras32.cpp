/*
 * Prepares a company database holding one invoice and one credit note in the state of sealed and
 * stamped CFDI 3.2 documents. preparar captures both through EmpresaReal, rewrites their rows with
 * como32, and then gives each a cadena, a seal and a stamp; the note also gets an XML file. The
 * order matters, because como32 deletes the electronic rows that the seal and stamp are later
 * written to, and the stamp embeds the seal. Each step returns false on failure and the chain
 * stops there.
 */
#include "Muestras32.h"

#include "Apoyo.h"
#include "TestCsd.h"

#include "cfdi33/Notas32.h"
#include "platform/db/Db.h"
#include "signing/db/CadenaNotas32.h"
#include "signing/db/RegistroSeries.h"
#include "support/FakeAteb.h"
#include "support/TestPaths.h"

#include <QDate>
#include <QDateTime>
#include <QDir>

namespace nuv::test {

// Runs one statement on the prepared connection. On failure the error receives the SQL text
// followed by the database's message, so the pointer must be valid.
bool Muestras32::exec(const QString &sql, const QVariantList &p, QString *error)
{
    if (db().exec(sql, p))
        return true;
    *error = sql + QStringLiteral(": ") + db().lastError();
    return false;
}

// A saved document with the texts and version the 3.2 program stored.
bool Muestras32::como32(Doc32 &d, const QString &tipo, QString *error)
{
    // The table name goes in as text because an identifier cannot be bound. COALESCE fills in just
    // the null address fields, so an address the capture stored is kept. The deletes then remove
    // the related documents and the electronic data saved with the capture, leaving room for the
    // 3.2 ones.
    return exec(QStringLiteral("UPDATE %1 SET VERSIONCFDI = '3.2', FECHA = ?, FORMAPAGO = 'Pago en una sola exhibición', "
                               "METODOPAGO = 'Efectivo', TIPODECOMPROBANTE = ?, MONEDA = 'MXN', USOCFDI = NULL, "
                               "LUGAREXPEDICION = 'Monterrey, Nuevo León', REGIMEN = 'Régimen General de Ley', NUMCTAPAG = '1234', "
                               "COMP_RELACIONADOS = 0, DIRECCION = COALESCE(DIRECCION, 'Reforma 1'), "
                               "COLONIA = COALESCE(COLONIA, 'Juárez'), CIUDAD = COALESCE(CIUDAD, 'Ciudad de México'), "
                               "ESTADO = COALESCE(ESTADO, 'CDMX'), DELEGACION = COALESCE(DELEGACION, 'Cuauhtémoc'), "
                               "CP = COALESCE(CP, '06600'), PAIS = COALESCE(PAIS, 'México') WHERE SERIE = ? AND FOLIO = ?")
                    .arg(d.tabla),
                {QDateTime(QDate(2016, 5, 2), QTime(10, 0)), tipo, d.serie, d.folio}, error) &&
           exec(QStringLiteral("DELETE FROM COMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}, error) &&
           exec(QStringLiteral("DELETE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}, error) &&
           exec(QStringLiteral("DELETE FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}, error);
}

// A Timbre Fiscal Digital 1.0 over the stored seal, kept in the stamp
// column with its fields beside it. The test certificate's key stands in
// for the SAT's.
bool Muestras32::timbrar10(Doc32 &d, const QString &uuid, QString *error)
{
    // Needs d.sello filled in already and a DATOSELECTRONICA row for the document, since the last
    // step is an UPDATE.
    const QString fecha = QLatin1String(kFechaTimbrado);
    const QString certSat = FakeAteb::kCertificadoSat;
    d.uuid = uuid;
    // Version, UUID, date, document seal and certificate number, in that order. The XML below
    // carries the same five values, so a change to one has to be made in the other or selloSAT no
    // longer covers what the stamp says.
    d.cadenaTimbre = QStringLiteral("||1.0|%1|%2|%3|%4||").arg(uuid, fecha, d.sello, certSat);
    const CsdFiles &csd = csdEmisor();
    const QString selloSat = signing::SellarCadenaNota32(d.cadenaTimbre, csd.rutaKey, csd.password, error);
    if (selloSat.isEmpty())
        return false;
    d.timbre = QStringLiteral("<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                              "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                              "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
                              "http://www.sat.gob.mx/TimbreFiscalDigital/TimbreFiscalDigital.xsd\" version=\"1.0\" "
                              "UUID=\"%1\" FechaTimbrado=\"%2\" selloCFD=\"%3\" noCertificadoSAT=\"%4\" selloSAT=\"%5\"/>")
                   .arg(uuid, fecha, d.sello, certSat, selloSat);
    // The whole stamp and its separate columns are written in one statement, so they cannot
    // disagree.
    return exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ?, UUID = ?, SELLOSAT = ?, CERTIFICADOSAT = ?, "
                               "FECHATIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                {d.timbre, uuid, selloSat, certSat, fecha, d.serie, d.folio}, error);
}

bool Muestras32::preparar(db::Db &db, const db::ConnectionSettings &conexion, QString *error)
{
    // Checked before anything is created, so a missing folder leaves the database untouched.
    if (satDir().isEmpty()) {
        *error = QStringLiteral("../shared/sat is not present: the company's catalogues come from it");
        return false;
    }
    // Kept as a pointer, so the connection has to outlive this object. It is set before the first
    // exec, which works through db().
    m_db = &db;
    m_emp = std::make_unique<EmpresaReal>();
    if (!m_emp->crear(db, conexion, error))
        return false;

    EmpresaReal::Captura nota = EmpresaReal::capturaNotaCredito();
    // The note is captured without related documents, in line with como32, which sets
    // COMP_RELACIONADOS to 0.
    nota.relacionados.clear();
    const auto f = m_emp->captura(EmpresaReal::capturaFactura(), error);
    // Folio 0 means the capture failed. If the invoice fails, the note is skipped and an empty
    // result takes its place, so the single check on n covers both captures.
    const auto n = f.folio ? m_emp->captura(nota, error) : EmpresaReal::Guardado{};
    if (n.folio == 0)
        return false;
    auto doc = [](const QString &serie, qint64 folio, const char *tabla, const char *detalle) {
        Doc32 d;
        d.serie = serie;
        d.folio = qint32(folio);
        d.tabla = QLatin1String(tabla);
        d.detalle = QLatin1String(detalle);
        return d;
    };
    m_factura = doc(f.serie, f.folio, "FACTURAS", "DETFAC");
    m_nota = doc(n.serie, n.folio, "NOTASCRED", "DETNCRED");
    // Read from the note's series, but its certificate number serves three times: in the approval
    // row, and later in the invoice's electronic data as well as for the note's series.
    const auto ser = signing::LeerSerieCsd(db, m_nota.serie, error);
    if (!ser)
        return false;

    // The issuer's domicile and the series' approval the 3.2 cadena carries.
    if (!exec(QStringLiteral("UPDATE VARSIS SET DIRECCION = 'Av. Constitución 100', COLONIA = 'Centro', CIUDAD = 'Monterrey', "
                             "DELEGACION = 'Monterrey', ESTADO = 'Nuevo León', PAIS = 'México', CP = '64000'"),
              {}, error) ||
        !exec(QStringLiteral("UPDATE SUCURSALES SET PAIS = 'México' WHERE COALESCE(PAIS, '') = ''"), {}, error) ||
        !exec(QStringLiteral("INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, CERTIFICADO, ACTIVO) VALUES (?, 2011, '1', ?, 1)"),
              {m_nota.serie, ser->certificado}, error) ||
        !como32(m_factura, QStringLiteral("ingreso"), error) || !como32(m_nota, QStringLiteral("egreso"), error))
        return false;

    const CsdFiles &csd = csdEmisor();
    // The note: cadena, seal and file through the 3.2 note writer.
    const signing::ResultadoCadenaNota c =
        signing::GenerarCadenaNota32(db, signing::TipoNota::Credito, m_nota.serie, m_nota.folio, EmpresaReal::kUsuario, EmpresaReal::kEquipo);
    // This call reports its failure in its own result and not through the error pointer, so the
    // text is copied over.
    if (!c.ok) {
        *error = QStringLiteral("nota 3.2: ") + c.error;
        return false;
    }
    // The seal is stored before timbrar10 runs, because the stamp repeats it as selloCFD. An empty
    // seal means that signing failed.
    m_nota.sello = signing::SellarCadenaNota32(c.cadena, csd.rutaKey, csd.password, error);
    if (m_nota.sello.isEmpty() ||
        !exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ? WHERE SERIE = ? AND FOLIO = ?"), {m_nota.sello, m_nota.serie, m_nota.folio},
              error) ||
        !timbrar10(m_nota, QStringLiteral("6F1B0E1C-2D3A-4B5C-8D9E-0A1B2C3D4E5F"), error))
        return false;
    // Written last, once seal and stamp are stored: the writer is handed just the series and folio
    // and so has to take the rest from the database.
    m_nota.rutaXml = QDir(m_emp->carpetaPrograma()).filePath(QStringLiteral("nota32.xml"));
    if (!cfdi33::EscribirXmlNotaCredito32(db, m_nota.serie, m_nota.folio, m_nota.rutaXml, error))
        return false;

    // The invoice: the electronic row the 3.2 program kept for it.
    const QString cadena = QStringLiteral("||3.2|%1|%2|2016-05-02T10:00:00|ingreso|Pago en una sola exhibición||")
                               .arg(m_factura.serie)
                               .arg(m_factura.folio);
    // The invoice's cadena is a short fixed text, not one generated from the row. Its date matches
    // the FECHA set by como32, and series A with folio 15 would begin it as
    // "||3.2|A|15|2016-05-02T10:00:00|ingreso".
    m_factura.sello = signing::SellarCadenaNota32(cadena, csd.rutaKey, csd.password, error);
    // The insert puts back the row that como32 deleted, which the two later updates need. It takes
    // no error pointer, so the comma expression copies the database's message and still yields
    // false to end the chain.
    return !m_factura.sello.isEmpty() &&
           (signing::InsertarDatosElectronicos(db, m_factura.serie, m_factura.folio, cadena, ser->certificado, EmpresaReal::kUsuario,
                                               EmpresaReal::kEquipo) ||
            (*error = db.lastError(), false)) &&
           exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ? WHERE SERIE = ? AND FOLIO = ?"),
                {m_factura.sello, m_factura.serie, m_factura.folio}, error) &&
           timbrar10(m_factura, QStringLiteral("A3C1E2D4-5B6F-4A7B-9C8D-1E2F3A4B5C6D"), error);
}

} // namespace nuv::test
