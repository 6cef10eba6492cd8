/*
 * Keeps the local-tax lines of one capture, plus the index of the line being modified, and
 * converts them to and from TEMP_IMPLOCALES. cargar fills the list, agregar, modificar and
 * eliminar change it, and guardar replaces the staged rows with its contents. A staged row holds
 * one line on the side of its kind and zeros on the other. GuardarImpLocales then copies those
 * rows to the document.
 */
#include "complements/ImpLocales.h"

#include "catalogs40/ClavesCatalogo.h"
#include "platform/db/Db.h"
#include "shell/common/AmountInWords.h"

namespace nuv::complements {

using text::Decimal;

namespace {

Decimal numero(const db::Query &q, const char *columna)
{
    return Decimal::fromVariant(q.value(QString::fromLatin1(columna)));
}

} // namespace

QString ImporteLetraImpLocales(const Decimal &total, const QString &moneda)
{
    // The limit is 999,999,999.99, so 1,000,000,000.00 already gives the empty text.
    if (total > Decimal::fromParts(99999999999, 2))
        return {};
    const QString palabra = shell::PalabraMoneda(catalogs40::ExtraeClaveTexto(moneda));
    return palabra.isEmpty() ? QString() : shell::ImporteConLetra(total, palabra);
}

bool CapturaImpLocales::cargar(db::Db &db, const LlaveCaptura &llave, QString *error)
{
    // Cleared before anything can fail, so an empty key or a failed query leaves an empty capture.
    // A leftover index would point into the new list.
    m_lineas.clear();
    m_modificando = -1;
    if (llave.vacia())
        return true;
    db::Query q = db.query(QStringLiteral("SELECT TOTALTRASLADADOS, IMPORTETRASLADADOS, TASATRASLADADOS, DESCTRASLADADOS, "
                                          "TOTALRETENCIONES, IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES "
                                          "FROM TEMP_IMPLOCALES WHERE FOLIO_TEMP=? AND QUIEN=?"),
                           {llave.folioTemp, llave.usuario});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return false;
    }
    while (q.next()) {
        // The two sides are tested apart, so one row can give two lines, one or none. The stored
        // total only serves as a filter; the running totals are added up again from the lines.
        if (!numero(q, "TOTALTRASLADADOS").isZero() && !numero(q, "IMPORTETRASLADADOS").isZero())
            m_lineas.append({kTraslados, q.text(QStringLiteral("DESCTRASLADADOS")), numero(q, "TASATRASLADADOS"),
                             numero(q, "IMPORTETRASLADADOS")});
        if (!numero(q, "TOTALRETENCIONES").isZero() && !numero(q, "IMPORTERETENCIONES").isZero())
            m_lineas.append({kRetenciones, q.text(QStringLiteral("DESCRETENCIONES")), numero(q, "TASARETENCIONES"),
                             numero(q, "IMPORTERETENCIONES")});
    }
    return true;
}

void CapturaImpLocales::agregar(const QString &tipo, const QString &descripcion, const Decimal &tasa,
                                const Decimal &importe)
{
    // While a line is being modified tipo is ignored, since the line keeps its kind and its place.
    if (m_modificando >= 0 && m_modificando < m_lineas.size()) {
        LineaImpLocal &l = m_lineas[m_modificando];
        l.descripcion = descripcion;
        l.tasa = tasa;
        l.importe = importe;
    } else {
        m_lineas.append({tipo, descripcion, tasa, importe});
    }
    // Ending the modification brings the line's amount back into the totals and lets eliminar work
    // again.
    m_modificando = -1;
}

std::optional<LineaImpLocal> CapturaImpLocales::modificar(int fila)
{
    if (fila < 0 || fila >= m_lineas.size())
        return std::nullopt;
    // The line stays in the list and only a copy is returned. An invalid row leaves an earlier
    // modification in progress.
    m_modificando = fila;
    return m_lineas.at(fila);
}

std::optional<RechazoCaptura> CapturaImpLocales::eliminar(int fila)
{
    // Removing a line shifts those after it, and m_modificando could then point to a different
    // one.
    if (m_modificando >= 0)
        return RechazoCaptura{
            QStringLiteral("Está modificando una partida, asegurese de guardar la partida y vuelva a intentarlo"), {}, {}};
    if (fila >= 0 && fila < m_lineas.size())
        m_lineas.removeAt(fila);
    if (m_lineas.isEmpty())
        return RechazoCaptura{QStringLiteral("No existen partidas de Impuestos Locales"),
                              QStringLiteral("NUVFAC (validando partidas)"), {}};
    return std::nullopt;
}

Decimal CapturaImpLocales::total(bool traslados) const
{
    Decimal t;
    // With transfers of 50.00 and 30.00, the second being modified, the result is 50.00.
    for (int i = 0; i < m_lineas.size(); ++i)
        if (i != m_modificando && m_lineas.at(i).esTraslado() == traslados)
            t += m_lineas.at(i).importe;
    return t;
}

Decimal CapturaImpLocales::importeDeTasa(const Decimal &tasa, const Decimal &subtotal)
{
    // The rate is a percentage: 2.5 on 1000.00 gives 2500 / 100 = 25.00. Dividing last leaves the
    // rounding to cents to the final step.
    return (tasa * subtotal).divide(Decimal(100), 2);
}

bool CapturaImpLocales::guardar(db::Db &db, LlaveCaptura &llave, const QString &version, QString *error)
{
    const QString sql = QStringLiteral(
        "INSERT INTO TEMP_IMPLOCALES (FOLIO_TEMP, QUIEN, SERIE, FOLIO, VERSION, TOTALTRASLADADOS, IMPORTETRASLADADOS, "
        "TASATRASLADADOS, DESCTRASLADADOS, TOTALRETENCIONES, IMPORTERETENCIONES, TASARETENCIONES, DESCRETENCIONES) "
        "VALUES (?, ?, '', 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    const QString cero = QStringLiteral("0");
    // The other kind's description is the empty text.
    const QString vacio = TextoCaptura({});
    // Each row repeats the total of its kind: transfers of 50.00 and 30.00 give two rows, both
    // with total 80.00.
    const QString totalTra = totalTraslados().toString(2), totalRet = totalRetenciones().toString(2);
    // An empty key is filled in before the insertions run, and they read it through the reference.
    // With no lines nothing is inserted, so saving an empty list just clears the staged rows.
    return ReemplazaCaptura(db, {TablaTempImpLocales().nombre}, llave, [&] {
        for (const LineaImpLocal &l : m_lineas) {
            // Picks the side to fill. The zeros on the other side make cargar skip it when the row
            // is read back.
            const bool t = l.esTraslado();
            const QString desc = TextoCaptura(l.descripcion);
            if (!db.exec(sql, {llave.folioTemp, llave.usuario, TextoCaptura(version), t ? totalTra : cero,
                               t ? l.importe.toString(2) : cero, t ? l.tasa.toString() : cero, t ? desc : vacio,
                               t ? cero : totalRet, t ? cero : l.importe.toString(2), t ? cero : l.tasa.toString(),
                               t ? vacio : desc}))
                return false;
        }
        return true;
    }, error);
}

// Works from the staged rows, so changes made to the lines after the last guardar do not reach the
// document.
bool GuardarImpLocales(db::Db &db, const LlaveCaptura &llave, const QString &serie, qint64 folio, QString *error)
{
    return CopiaCapturaAlDocumento(db, TablaImpLocales(), TablaTempImpLocales().nombre, llave, serie, folio, error);
}

} // namespace nuv::complements
