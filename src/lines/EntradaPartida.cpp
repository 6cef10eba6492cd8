/*
 * Stages the tax and customs rows of a document's lines in two tables, TEMP_IMPUESTOS and
 * TEMP_DATOSADUANALES, while the document is being captured, and reads them back for editing. A
 * staged row is found by its line (CONTROL), its number within the line (PARTIDA), the capture's
 * key (FOLIO_TEMP) and the user (QUIEN). Adding and changing a line take the same path: customs
 * offices are resolved, both tables are written in one transaction using local copies of the keys,
 * and after the commit the keys and the line go into the document and its signal is emitted. A
 * failure before the commit therefore leaves the document in memory as it was. A key of 0 means
 * that nothing is staged in that table.
 */
#include "lines/EntradaPartida.h"

#include "lines/LeeFilas.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"

namespace nuv::lines {

namespace {

using text::Format;

// Inserts and updates both bind base, rate and amount through here, so a row has the same form
// whichever statement wrote it last.
QVariant numero6(const Decimal& d)
{
    return d.toString(6);
}

QDate leeFecha(const QString& t)
{
    // The first format that fits the whole text wins: "05/03/2024" fails the first and is read by
    // the second as 5 March. Each format is tried as date and time, then as a plain date; a time
    // of day is dropped.
    for (const char* f : {"yyyy-MM-dd", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss"}) {
        const QDate d = QDateTime::fromString(t.trimmed(), QString::fromLatin1(f)).date();
        if (d.isValid())
            return d;
        const QDate d2 = QDate::fromString(t.trimmed(), QString::fromLatin1(f));
        if (d2.isValid())
            return d2;
    }
    // Empty or unreadable text gives a null date, which FechaPedimentoTexto writes back as empty
    // text.
    return {};
}

// Returns false in every case, so a caller can report and leave in one statement. Call it before
// running anything else on db, because the text comes from lastError(). A null error is accepted.
bool falla(db::Db& db, QString* error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// falla runs only when exec returns false, so a success leaves the caller's error text untouched.
bool ejecuta(db::Db& db, const QString& sql, const QVariantList& params, QString* error)
{
    return db.exec(sql, params) || falla(db, error);
}

// FOLIO_TEMP for the document's rows of a table: the one held, or one more
// than the largest of the user's rows.
bool tomaFolio(db::Db& db, const QString& tabla, const QString& usuario, int& folio, QString* error)
{
    // Callers need an open transaction: the advisory lock below lasts until its transaction ends,
    // and with none open it would be gone before MAX is read.
    if (folio != 0)
        return true;
    // The same login capturing at two workstations must not draw the same
    // key: on the server the draw is serialised per table and user until the
    // drawing transaction ends (SQLite serialises writers already).
    if (db.engine() == db::Engine::PostgreSQL
        && !db.query(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {tabla + QLatin1Char('|') + usuario}).ok())
        return falla(db, error);
    // With rows under keys 3 and 5 the user gets 6; with no rows COALESCE gives 1, which leaves 0
    // free to mean "no key". The number is not reserved until a row is inserted under it, so draw
    // and insert belong in the same transaction.
    const QVariant v = db.scalar(
        QStringLiteral("SELECT COALESCE(MAX(FOLIO_TEMP), 0) + 1 FROM %1 WHERE QUIEN = ?").arg(tabla), {usuario});
    // COALESCE rules out a NULL result, so an invalid value is taken as a failed query.
    if (!v.isValid())
        return falla(db, error);
    folio = int(v.toLongLong());
    return folio > 0;
}

// A key is held only while rows exist under it.
bool liberaFolio(db::Db& db, const QString& tabla, const QString& usuario, int& folio, QString* error)
{
    if (folio == 0)
        return true;
    const QVariant v = db.scalar(
        QStringLiteral("SELECT COUNT(*) FROM %1 WHERE FOLIO_TEMP = ? AND QUIEN = ?").arg(tabla), {folio, usuario});
    if (!v.isValid())
        return falla(db, error);
    // At 0 the next tomaFolio draws again. Other lines of the document share the key, so it stays
    // while any of them has rows here.
    if (v.toLongLong() == 0)
        folio = 0;
    return true;
}

// Numbers start at 1, so 0 can report a failure. Gaps are not filled: rows 1, 2 and 4 give 5.
int siguientePartida(db::Db& db, const QString& tabla, int control, int folio, const QString& usuario, QString* error)
{
    const QVariant v = db.scalar(
        QStringLiteral(
            "SELECT COALESCE(MAX(PARTIDA), 0) + 1 FROM %1 WHERE CONTROL = ? AND FOLIO_TEMP = ? AND QUIEN = ?")
            .arg(tabla),
        {control, folio, usuario});
    if (!v.isValid()) {
        falla(db, error);
        return 0;
    }
    return int(v.toLongLong());
}

// Eleven values serve twelve columns: DESCRIPCIONIMPUESTO is a literal, so the values after
// i.impuesto land one column further on than their place in the list.
bool insertaImpuesto(db::Db& db, const ImpuestoLinea& i, int folio, const QString& usuario, QString* error)
{
    return ejecuta(db,
        QStringLiteral("INSERT INTO TEMP_IMPUESTOS (CONTROL, PARTIDA, ARTICULO, RETENCIONOTRASLADO, BASE, "
                       "IMPUESTO, DESCRIPCIONIMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE, FOLIO_TEMP, QUIEN) "
                       "VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, ?, ?, ?)"),
        {i.control, i.partida, i.articulo, i.retencionOTraslado, numero6(i.base), i.impuesto, i.tipoFactor,
            numero6(i.tasaOCuota), numero6(i.importe), folio, usuario},
        error);
}

// The four values that identify the row come last here, to match the WHERE clause; the insert has
// control and partida first.
bool actualizaImpuesto(db::Db& db, const ImpuestoLinea& i, int folio, const QString& usuario, QString* error)
{
    return ejecuta(db,
        QStringLiteral("UPDATE TEMP_IMPUESTOS SET ARTICULO = ?, RETENCIONOTRASLADO = ?, BASE = ?, IMPUESTO = ?, "
                       "DESCRIPCIONIMPUESTO = '', TIPOFACTOR = ?, TASAOCUOTA = ?, IMPORTE = ? "
                       "WHERE CONTROL = ? AND PARTIDA = ? AND FOLIO_TEMP = ? AND QUIEN = ?"),
        {i.articulo, i.retencionOTraslado, numero6(i.base), i.impuesto, i.tipoFactor, numero6(i.tasaOCuota),
            numero6(i.importe), i.control, i.partida, folio, usuario},
        error);
}

// The office key has no column of its own and is staged just as a part of the full number.
// resuelveAduanas must therefore have filled claveAduana before this runs.
bool insertaAduana(db::Db& db, const AduanaLinea& a, int folio, const QString& usuario, QString* error)
{
    return ejecuta(db,
        QStringLiteral("INSERT INTO TEMP_DATOSADUANALES (ARTICULO, NOPEDIMENTO, FECHAPEDIMENTO, ADUANA, PATENTE, "
                       "CONTROL, PARTIDA, NOPEDIMENTOCONCATENADO, FOLIO_TEMP, QUIEN) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {a.articulo, a.numPedimento, FechaPedimentoTexto(a.fecha), a.aduana, a.patente, a.control, a.partida,
            a.pedimentoConcatenado(), folio, usuario},
        error);
}

// The full number is rewritten along with its parts; otherwise AduanasEscalonadas would find that
// they disagree and keep the old number as one given whole.
bool actualizaAduana(db::Db& db, const AduanaLinea& a, int folio, const QString& usuario, QString* error)
{
    return ejecuta(db,
        QStringLiteral("UPDATE TEMP_DATOSADUANALES SET ARTICULO = ?, NOPEDIMENTO = ?, FECHAPEDIMENTO = ?, "
                       "ADUANA = ?, PATENTE = ?, NOPEDIMENTOCONCATENADO = ? "
                       "WHERE CONTROL = ? AND PARTIDA = ? AND FOLIO_TEMP = ? AND QUIEN = ?"),
        {a.articulo, a.numPedimento, FechaPedimentoTexto(a.fecha), a.aduana, a.patente, a.pedimentoConcatenado(), a.control,
            a.partida, folio, usuario},
        error);
}

// A table name cannot be a bound parameter, so it is spliced into the text; the values are bound.
bool borraFila(
    db::Db& db, const QString& tabla, int control, int partida, int folio, const QString& usuario, QString* error)
{
    return ejecuta(db,
        QStringLiteral("DELETE FROM %1 WHERE CONTROL = ? AND PARTIDA = ? AND FOLIO_TEMP = ? AND QUIEN = ?").arg(tabla),
        {control, partida, folio, usuario}, error);
}

bool borraLinea(db::Db& db, const QString& tabla, int control, int folio, const QString& usuario, QString* error)
{
    // Without a key this line has no staged rows, so there is nothing to delete.
    if (folio == 0)
        return true;
    return ejecuta(db, QStringLiteral("DELETE FROM %1 WHERE CONTROL = ? AND FOLIO_TEMP = ? AND QUIEN = ?").arg(tabla),
        {control, folio, usuario}, error);
}

// The rows of a new line, numbered 1, 2, ... under the line's control number.
template <typename Fila, typename Inserta>
bool agregaFilas(
    Captura& c, const QString& tabla, QList<Fila>& filas, int control, int& folio, Inserta inserta, QString* error)
{
    // No rows, no key: a document whose lines carry no customs data keeps that key at 0.
    if (filas.isEmpty())
        return true;
    if (!tomaFolio(c.db, tabla, c.usuario, folio, error))
        return false;
    // Counting from 1 needs no query because the control number is new. The numbers are written
    // into the caller's rows, which later go into the document with them.
    int n = 0;
    for (auto& f : filas) {
        f.control = control;
        f.partida = ++n;
        if (!inserta(c.db, f, folio, c.usuario, error))
            return false;
    }
    return true;
}

// The rows of a changed line: new rows take the next free number of the
// line, staged rows are rewritten, removed ones deleted; the key is let go
// when nothing remains under it.
template <typename Fila, typename Inserta, typename Actualiza>
bool escribeFilas(Captura& c, const QString& tabla, QList<Fila>& filas, const QList<int>& eliminados, int control,
    int& folio, Inserta inserta, Actualiza actualiza, QString* error)
{
    // Unlike agregaFilas, this draws a key even for an empty list; liberaFolio at the end sets it
    // back to 0 if no row remains.
    if (!tomaFolio(c.db, tabla, c.usuario, folio, error))
        return false;
    for (auto& f : filas) {
        f.control = control;
        if (!f.guardado()) {
            // Asked again for each new row, because the query must see the row just inserted: with
            // 1 and 2 staged, two new rows become 3 and 4.
            f.partida = siguientePartida(c.db, tabla, control, folio, c.usuario, error);
            if (f.partida == 0 || !inserta(c.db, f, folio, c.usuario, error))
                return false;
        } else if (!actualiza(c.db, f, folio, c.usuario, error)) {
            return false;
        }
    }
    // Deleting after the inserts keeps the numbers apart. With rows 1 and 2 staged, removing 2 and
    // adding one row gives the new row 3, and then 2 is deleted.
    for (int p : eliminados)
        if (!borraFila(c.db, tabla, control, p, folio, c.usuario, error))
            return false;
    return liberaFolio(c.db, tabla, c.usuario, folio, error);
}

// Every customs row must name an office of the catalogue: its key goes into
// the full pedimento number, so a row without one is refused.
bool resuelveAduanas(db::Db& db, QList<AduanaLinea>& aduanas, bool recortar, ResultadoEntrada& r, QString* error)
{
    for (auto& a : aduanas) {
        // The trimmed name is what gets staged. The lookup does not depend on it, since
        // ClaveAduana trims its own copy.
        if (recortar)
            a.aduana = a.aduana.trimmed();
        // An empty key can mean an unknown office or a failed query; this local text tells them
        // apart even when the caller passed no error pointer.
        QString e;
        a.claveAduana = ClaveAduana(db, a.aduana, &e);
        if (!e.isEmpty()) {
            if (error)
                *error = e;
            r = ResultadoEntrada::ErrorBaseDatos;
            return false;
        }
        // A full number given whole already holds its office's key.
        if (a.claveAduana.isEmpty() && a.numeroCompleto.isEmpty()) {
            ui::messages().warning(QStringLiteral("La Aduana \"%1\" no existe en el catálogo de Aduanas, "
                                                  "seleccione una de la lista.")
                                       .arg(a.aduana),
                QStringLiteral("NUVCFDI"));
            // The user has already been told, so error stays unset; r is written on the failing
            // paths alone, and callers preset it to success.
            r = ResultadoEntrada::Rechazada;
            return false;
        }
    }
    return true;
}

// These names also form part of the lock text in tomaFolio, so the two tables are locked
// separately.
const QString kTablaImpuestos = QStringLiteral("TEMP_IMPUESTOS");
const QString kTablaAduanas = QStringLiteral("TEMP_DATOSADUANALES");

} // namespace

// Writes the first format that leeFecha tries, so a staged date reads back as the same day.
QString FechaPedimentoTexto(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Names are compared here and not in SQL, because both sides go through normalizedKey. If two
// offices share a description, the first by C_ADUANA is taken. Blank, unknown and failed lookups
// all return an empty key, but only a failure sets error.
QString ClaveAduana(db::Db& db, const QString& descripcion, QString* error)
{
    const QString buscada = db::Dialect::normalizedKey(descripcion.trimmed());
    if (buscada.isEmpty())
        return {};
    db::Query q = db.query(QStringLiteral("SELECT C_ADUANA, DESCRIPCION FROM CAT_ADUANA ORDER BY C_ADUANA"));
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return {};
    }
    while (q.next())
        if (db::Dialect::normalizedKey(q.text(QStringLiteral("DESCRIPCION")).trimmed()) == buscada)
            return q.text(QStringLiteral("C_ADUANA")).trimmed();
    return {};
}

// Used when a line is added, not when it is changed: the discount suffix becomes part of the
// stored description, and a second pass would append it again. The global invoice is tested first,
// so its lines read "Venta" even with a discount.
QString DescripcionPartida(const LineaDocumento& l, const QString& tipoDocumento)
{
    if (tipoDocumento == kFacturaGlobal)
        return QStringLiteral("Venta");
    if (!l.descuento.isZero())
        return l.descripcion + QChar(13) + QStringLiteral(" - ") + l.porcentajeDescuento.normalized().toString()
            + QStringLiteral(" % Desc ")
            + Format(l.descuento, QStringLiteral("$###,###,##0.00##; -$###,###,##0.00##;"));
    return l.descripcion;
}

ResultadoEntrada AgregarPartidaDocumento(Captura c, const LineaDocumento& linea, QString* error)
{
    PartidasDocumento& doc = c.documento;
    // A total exactly at the limit is accepted. The check comes before any database work, so a
    // refusal has nothing to undo.
    if (doc.totalDocumento + linea.importe > kLimiteTotalDocumento) {
        ui::messages().info(QStringLiteral("El Monto total por factura ha sido excedido, se le sugiere realizar esta "
                                           "partida en otra factura"),
            QStringLiteral("NUVFAC"));
        return ResultadoEntrada::LimiteExcedido;
    }

    LineaDocumento l = linea;
    l.descripcion = DescripcionPartida(linea, doc.tipoDocumento);
    // partidaID moves on only after the commit, so a failed add leaves the number free for the
    // next try: from 3, the line is 4 both times.
    l.control = doc.partidaID + 1;
    l.impuestosEliminados.clear();
    l.aduanasEliminadas.clear();
    if (!l.llevaImpuestos())
        l.impuestos.clear();

    ResultadoEntrada r = ResultadoEntrada::Agregada;
    // Done before the transaction opens, so that no lock is held while the user reads the warning.
    if (!resuelveAduanas(c.db, l.aduanas, true, r, error))
        return r;

    // Local copies: a key drawn in a transaction that does not commit must not reach the document,
    // where it would pass for one with rows under it.
    int folioImp = doc.FolioTempImpuestos;
    int folioAdu = doc.FolioTempAduanas;
    db::Transaction t(c.db);
    if (!t.ok())
        return falla(c.db, error), ResultadoEntrada::ErrorBaseDatos;

    if (!agregaFilas(c, kTablaImpuestos, l.impuestos, l.control, folioImp, insertaImpuesto, error)
        || !agregaFilas(c, kTablaAduanas, l.aduanas, l.control, folioAdu, insertaAduana, error))
        return ResultadoEntrada::ErrorBaseDatos;
    if (!t.commit())
        return falla(c.db, error), ResultadoEntrada::ErrorBaseDatos;

    doc.FolioTempImpuestos = folioImp;
    doc.FolioTempAduanas = folioAdu;
    doc.partidaID = l.control;
    // Appended before the signal, so that listeners find the new line in place and Partida()
    // already counts it.
    doc.partidas.append(l);
    emit doc.partidaAgregada(doc.Partida());
    return ResultadoEntrada::Agregada;
}

ResultadoEntrada ModificarPartidaDocumento(Captura c, int renglon, const LineaDocumento& linea, QString* error)
{
    PartidasDocumento& doc = c.documento;
    if (renglon < 1 || renglon > doc.Partida()) {
        if (error)
            *error = QStringLiteral("La partida %1 no existe en el documento.").arg(renglon);
        return ResultadoEntrada::ErrorBaseDatos;
    }
    LineaDocumento l = linea;
    // renglon is a position counted from 1, while control is the line's lasting number in the
    // staging tables. The stored one is kept whatever linea brings, or the staged rows would no
    // longer be found.
    l.control = doc.partidas[renglon - 1].control;
    l.objetoImpEnBlanco = true;
    const int ctl = l.control;

    ResultadoEntrada r = ResultadoEntrada::Modificada;
    if (!resuelveAduanas(c.db, l.aduanas, false, r, error))
        return r;

    int folioImp = doc.FolioTempImpuestos;
    int folioAdu = doc.FolioTempAduanas;
    db::Transaction t(c.db);
    if (!t.ok())
        return falla(c.db, error), ResultadoEntrada::ErrorBaseDatos;

    bool ok = true;
    if (l.llevaImpuestos()) {
        ok = escribeFilas(c, kTablaImpuestos, l.impuestos, l.impuestosEliminados, ctl, folioImp, insertaImpuesto,
            actualizaImpuesto, error);
    } else {
        // A line that no longer carries taxes keeps none staged.
        l.impuestos.clear();
        // The delete must come first, since liberaFolio counts what is left. It covers the whole
        // line, so the list of removed rows is not needed.
        ok = borraLinea(c.db, kTablaImpuestos, ctl, folioImp, c.usuario, error)
            && liberaFolio(c.db, kTablaImpuestos, c.usuario, folioImp, error);
    }
    if (!ok
        || !escribeFilas(
            c, kTablaAduanas, l.aduanas, l.aduanasEliminadas, ctl, folioAdu, insertaAduana, actualizaAduana, error))
        return ResultadoEntrada::ErrorBaseDatos;

    if (!t.commit())
        return falla(c.db, error), ResultadoEntrada::ErrorBaseDatos;

    // These removals are done. Kept, the list could hit a later row: after 2 is deleted from 1 and
    // 2, the next new row is 2 again, and the old entry would delete it.
    l.impuestosEliminados.clear();
    l.aduanasEliminadas.clear();
    doc.FolioTempImpuestos = folioImp;
    doc.FolioTempAduanas = folioAdu;
    doc.partidas[renglon - 1] = l;
    emit doc.partidaModificada(renglon);
    return ResultadoEntrada::Modificada;
}

// Returns the rows of all the document's lines, grouped by line through the ORDER BY; callers that
// want one line filter by control.
QList<ImpuestoLinea> ImpuestosEscalonados(Captura c, QString* error)
{
    if (c.documento.FolioTempImpuestos == 0)
        return {};
    return leeFilas<ImpuestoLinea>(
        c.db,
        QStringLiteral("SELECT CONTROL, PARTIDA, ARTICULO, RETENCIONOTRASLADO, BASE, IMPUESTO, TIPOFACTOR, TASAOCUOTA, "
                       "IMPORTE FROM TEMP_IMPUESTOS WHERE FOLIO_TEMP = ? AND QUIEN = ? ORDER BY CONTROL, PARTIDA"),
        {c.documento.FolioTempImpuestos, c.usuario},
        [](db::Query& q) {
            ImpuestoLinea i;
            i.control = int(q.integer(QStringLiteral("CONTROL")));
            i.partida = int(q.integer(QStringLiteral("PARTIDA")));
            i.articulo = q.text(QStringLiteral("ARTICULO"));
            i.retencionOTraslado = q.text(QStringLiteral("RETENCIONOTRASLADO"));
            i.base = Decimal::fromVariant(q.value(QStringLiteral("BASE")));
            i.impuesto = q.text(QStringLiteral("IMPUESTO"));
            i.tipoFactor = q.text(QStringLiteral("TIPOFACTOR"));
            i.tasaOCuota = Decimal::fromVariant(q.value(QStringLiteral("TASAOCUOTA")));
            i.importe = Decimal::fromVariant(q.value(QStringLiteral("IMPORTE")));
            // Marks the row as read from staging, which decides the form in which the line
            // dialog's grid shows its numbers.
            i.vista = ImpuestoLinea::Vista::Escalonada;
            return i;
        },
        error);
}

QList<AduanaLinea> AduanasEscalonadas(Captura c, QString* error)
{
    if (c.documento.FolioTempAduanas == 0)
        return {};
    return leeFilas<AduanaLinea>(
        c.db,
        QStringLiteral("SELECT CONTROL, PARTIDA, ARTICULO, NOPEDIMENTO, FECHAPEDIMENTO, ADUANA, PATENTE, "
                       "NOPEDIMENTOCONCATENADO FROM TEMP_DATOSADUANALES WHERE FOLIO_TEMP = ? AND QUIEN = ? "
                       "ORDER BY CONTROL, PARTIDA"),
        {c.documento.FolioTempAduanas, c.usuario},
        [](db::Query& q) {
            AduanaLinea a;
            a.control = int(q.integer(QStringLiteral("CONTROL")));
            a.partida = int(q.integer(QStringLiteral("PARTIDA")));
            a.articulo = q.text(QStringLiteral("ARTICULO"));
            a.numPedimento = q.text(QStringLiteral("NOPEDIMENTO"));
            a.fecha = leeFecha(q.text(QStringLiteral("FECHAPEDIMENTO")));
            a.aduana = q.text(QStringLiteral("ADUANA"));
            a.patente = q.text(QStringLiteral("PATENTE"));
            // The office key sits between the year and the patent of the full number.
            const QString numero = q.text(QStringLiteral("NOPEDIMENTOCONCATENADO"));
            // For example, "24  47  3807  4000123" splits at the double spaces into four parts,
            // and the key is "47". It has to be set before pedimentoConcatenado() is compared with
            // the stored number below.
            const QStringList partes = numero.split(QStringLiteral("  "));
            if (partes.size() == 4)
                a.claveAduana = partes[1];
            // A number that the parts do not make (one imported whole) stays.
            if (a.pedimentoConcatenado() != numero)
                a.numeroCompleto = numero;
            return a;
        },
        error);
}

// Takes the line from memory but its tax and customs rows from staging, so they come with the
// PARTIDA numbers that ModificarPartidaDocumento needs to rewrite or delete them. A position out
// of range gives a default line and sets no error.
LineaDocumento CargaPartidaParaModificar(Captura c, int renglon, QString* error)
{
    if (renglon < 1 || renglon > c.documento.Partida())
        return {};
    LineaDocumento l = c.documento.partidas[renglon - 1];
    // The loops below append, so rows already held in the copy would otherwise appear twice.
    l.impuestos.clear();
    l.aduanas.clear();
    l.impuestosEliminados.clear();
    l.aduanasEliminadas.clear();
    for (const auto& i : ImpuestosEscalonados(c, error))
        if (i.control == l.control)
            l.impuestos.append(i);
    for (const auto& a : AduanasEscalonadas(c, error))
        if (a.control == l.control)
            l.aduanas.append(a);
    return l;
}

// Clears the staging of one line and leaves doc.partidas alone. The keys survive if other lines
// still have rows under them.
bool BorraEscalonadosPartida(Captura c, int control, QString* error)
{
    PartidasDocumento& doc = c.documento;
    int folioImp = doc.FolioTempImpuestos;
    int folioAdu = doc.FolioTempAduanas;
    db::Transaction t(c.db);
    if (!t.ok())
        return falla(c.db, error);
    if (!borraLinea(c.db, kTablaImpuestos, control, folioImp, c.usuario, error)
        || !borraLinea(c.db, kTablaAduanas, control, folioAdu, c.usuario, error)
        || !liberaFolio(c.db, kTablaImpuestos, c.usuario, folioImp, error)
        || !liberaFolio(c.db, kTablaAduanas, c.usuario, folioAdu, error))
        return false;
    if (!t.commit())
        return falla(c.db, error);
    doc.FolioTempImpuestos = folioImp;
    doc.FolioTempAduanas = folioAdu;
    return true;
}

bool BorraEscalonados(Captura c, QString* error)
{
    PartidasDocumento& doc = c.documento;
    // No key, no staged rows: a capture whose save took them runs nothing.
    if (doc.FolioTempImpuestos == 0 && doc.FolioTempAduanas == 0)
        return true;
    db::Transaction t(c.db);
    // One key may be 0 while the other is held, so each table is checked separately.
    for (const auto& [tabla, folio] :
        {std::pair {kTablaImpuestos, doc.FolioTempImpuestos}, std::pair {kTablaAduanas, doc.FolioTempAduanas}})
        if (folio != 0
            && !c.db.exec(
                QStringLiteral("DELETE FROM %1 WHERE FOLIO_TEMP = ? AND QUIEN = ?").arg(tabla), {folio, c.usuario}))
            return falla(c.db, error);
    if (!t.commit())
        return falla(c.db, error);
    // No count is needed as in liberaFolio, because everything under both keys was deleted.
    // Resetting after the commit lets a failed call be repeated with the same keys.
    doc.FolioTempImpuestos = 0;
    doc.FolioTempAduanas = 0;
    return true;
}

} // namespace nuv::lines
