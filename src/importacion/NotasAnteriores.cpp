/*
 * Turns one document of a Lote into a stored 3.2 note and then into a sealed one, in two calls
 * that must come in that order. GuardarNota32 takes a new folio and writes the header, lines,
 * customs data and addenda in one transaction, returning the folio, or 0 with the reason in
 * motivos. GenerarNota32 then works from the database alone, by serie and folio: it gets the
 * cadena, seals it, writes the XML where the note type has one and marks the header as generated.
 * The header's GENFACTURA column links the two, going from S to A.
 */
#include "importacion/NotasAnteriores.h"

#include "shell/core/HoraMexico.h"
#include "cfdi33/Escritor33.h"
#include "cfdi33/Notas32.h"
#include "cfdi40/ArchivoTimbrado40.h"
#include "importacion/RevisionImportacion.h"
#include "invoicing/Guardado.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "shell/common/AmountInWords.h"
#include "shell/common/TextCleanup.h"
#include "signing/db/RegistroSeries.h"

namespace nuv::importacion {

using signing::TipoNota;

namespace {

// One INSERT of column/value pairs; every value bound.
bool inserta(db::Db &db, const QString &tabla, const QList<QPair<QString, QVariant>> &valores)
{
    QStringList columnas, marcas;
    QVariantList params;
    for (const auto &[c, v] : valores) {
        columnas << c;
        marcas << QStringLiteral("?");
        // An empty cell is an empty text, not a missing value.
        params << (v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    }
    // Table and column names become part of the SQL text, so they have to come from the code or
    // the profile and not from a cell. The three lists grow together, which keeps each mark paired
    // with its value.
    return db.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(tabla, columnas.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", "))),
                   params);
}

// The currency's name for the amount in words; the layout's letter or the
// text itself when it is none of them.
QString nombreMoneda(const QString &moneda)
{
    const QString m = moneda.trimmed().toUpper();
    // Only the first letter decides, so "dlls" gives DOLARES and "usd" gives USD. The empty case
    // is tested first because at(0) needs at least one character; it falls to the default and
    // returns an empty name.
    switch (m.isEmpty() ? char16_t() : m.at(0).unicode()) {
    case 'P':
        return QStringLiteral("PESOS");
    case 'D':
        return QStringLiteral("DOLARES");
    case 'U':
        return QStringLiteral("USD");
    case 'E':
        return QStringLiteral("EUROS");
    default:
        return m;
    }
}

bool conAduana(const FilaDocumento &f)
{
    // A cell holding only blanks or a single 0 counts as not filled. All three cells are needed: a
    // pedimento and an aduana with "0" as the date give false, and the line is then saved without
    // customs data and without a date check.
    auto lleno = [](const QString &v) { return !v.trimmed().isEmpty() && v.trimmed() != QLatin1String("0"); };
    return lleno(f.noPedimento) && lleno(f.fechaPedimento) && lleno(f.aduana);
}

} // namespace

qint64 GuardarNota32(db::Db &db, const Lote &lote, const DocumentoLote &doc, const QString &serie,
                     const EntornoImportacion &e, QStringList *motivos)
{
    const TipoImportado &tipo = *lote.tipo;
    // The header is taken from the document's first row alone; differing header values on its
    // later rows are not looked at. desde and hasta must be valid indexes into this same lote's
    // filas.
    const FilaDocumento &f = lote.filas[doc.desde];
    // Every failure goes through here: one reason is added and 0 is returned, which cannot be
    // mistaken for a folio because only values above 0 are accepted below.
    auto falla = [&](const QString &m) -> qint64 {
        motivos->append(m);
        return 0;
    };
    // Customs dates are checked before a folio is taken.
    for (int i = doc.desde; i <= doc.hasta; ++i)
        if (conAduana(lote.filas[i]) && !FechaPedimento(lote.filas[i].fechaPedimento).isValid())
            return falla(QStringLiteral("Fecha del pedimento erronea (renglón %1: %2).")
                             .arg(lote.filas[i].posicion)
                             .arg(lote.filas[i].fechaPedimento));

    // The folio request, all the inserts and the read-back use this same db between here and the
    // commit, and each failure returns before the commit is reached.
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(db.lastError());
    bool configurada = false;
    QString error;
    const qint64 folio = invoicing::TraeFolio(db, tipo.encabezado, tipo.clafiel, f.sucursal, serie, &configurada, &error,
                                              nullptr, invoicing::Numeracion::PorSerie);
    // An error from the lookup is reported as it came. Only without one does a missing
    // configuration or a folio of 0 or less mean that the serie does not exist for this type.
    if (!error.isEmpty())
        return falla(error);
    if (!configurada || folio <= 0)
        return falla(invoicing::MensajeSerieNoExiste(serie, tipo.nombre));

    // A valid time in the entorno wins over the clock, so a caller can fix the moment. The
    // resulting fecha is used for FECHA, for CUANDO and for every line, so the whole note carries
    // one time.
    const QDateTime ahora = e.ahoraUtc.isValid() ? e.ahoraUtc : shell::AhoraUtc();
    const QDateTime fecha = invoicing::FechaLugarExpedicion(db, f.lugarExpedicion, ahora);
    const QString moneda = f.moneda.left(1); // the layout's letter as the cell gives it
    // Text given by the sheet is kept as it is; only an empty cell has the amount spelled out,
    // from the total and the currency's name. With moneda "D" that name is DOLARES, while the
    // MONEDA column still stores the letter.
    const QString letra = f.importeLetra.isEmpty() ? shell::ImporteConLetra(f.total, nombreMoneda(moneda)) : f.importeLetra;
    // SERIE and FOLIO are the new identity, and SERIEANTERIOR and FOLIOANTERIOR keep the
    // workbook's own key. RETIVA is the sum of both retentions, which are also stored apart: 10
    // and 6 give 16. A VENDEDOR that is not a whole number is stored as 0, since toInt() gives 0
    // for it. GENFACTURA starts as S.
    const QList<QPair<QString, QVariant>> encabezado{
        {QStringLiteral("FOLIO"), folio},
        {QStringLiteral("SERIE"), serie},
        {QStringLiteral("CLIENTE"), f.cliente},
        {QStringLiteral("NOMBRE"), CONVERTIRMAY(f.nombre)},
        {QStringLiteral("DIRECCION"), CONVERTIRMAY(f.direccion)},
        {QStringLiteral("COLONIA"), CONVERTIRMAY(f.colonia)},
        {QStringLiteral("CIUDAD"), CONVERTIRMAY(f.ciudad)},
        {QStringLiteral("ESTADO"), CONVERTIRMAY(f.estado)},
        {QStringLiteral("DELEGACION"), CONVERTIRMAY(f.delegacion)},
        {QStringLiteral("CP"), f.cp},
        {QStringLiteral("RFC"), CONVERTIRMAY(f.rfc)},
        {QStringLiteral("PAIS"), CONVERTIRMAY(f.pais)},
        {QStringLiteral("PLAZO"), f.plazo},
        {QStringLiteral("VENDEDOR"), f.vendedor.trimmed().toInt()},
        {QStringLiteral("NOMVENDEDOR"), CONVERTIRMAY(f.nomVendedor)},
        {QStringLiteral("CORREO"), f.correo},
        {QStringLiteral("OBSERVACIONES"), CONVERTIRMAY(f.observaciones)},
        {QStringLiteral("INGRESOPOR"), CONVERTIRMAY(f.ingresoPor)},
        {QStringLiteral("PORCENTAJEIVA"), f.porcentajeIva.toString(0).toInt()},
        {QStringLiteral("MONEDA"), moneda},
        {QStringLiteral("TIPOCAMBIO"), text::Decimal::fromString(f.tipoCambio).toVariant()},
        {QStringLiteral("SUBTOTAL"), f.subtotal.toVariant()},
        {QStringLiteral("TOTALIMPUESTO"), f.totalImpuesto.toVariant()},
        {QStringLiteral("DESCUENTO"), f.descuento.toVariant()},
        {QStringLiteral("TOTAL"), f.total.toVariant()},
        {QStringLiteral("QUE"), QStringLiteral("A")},
        {QStringLiteral("QUIEN"), e.usuario},
        {QStringLiteral("CUANDO"), fecha},
        {QStringLiteral("DONDE"), e.nombrePC},
        {QStringLiteral("FECHA"), fecha},
        {QStringLiteral("CANCELADA"), 0},
        {QStringLiteral("SERIEANTERIOR"), doc.clave.serie},
        {QStringLiteral("FOLIOANTERIOR"), doc.clave.folio},
        {QStringLiteral("SUCURSAL"), f.sucursal},
        {QStringLiteral("GENFACTURA"), QStringLiteral("S")},
        {QStringLiteral("GARANTIA"), e.garantia},
        {QStringLiteral("SERVICIO"), e.servicio},
        {QStringLiteral("PROMOCION"), e.promocion},
        {QStringLiteral("CUPON"), e.cupon},
        {QStringLiteral("PAGARE"), e.pagare},
        {QStringLiteral("IMPUESTOPARTIDA"), e.desgloseArticulo},
        {QStringLiteral("DESGLOCE"), e.desglose},
        {QStringLiteral("DESCRIPDESCUENTO"), f.descripDescuento},
        {QStringLiteral("RETIVA"), (f.retencion1 + f.retencion2).toVariant()},
        {QStringLiteral("RETISR"), f.retIsr.toVariant()},
        {QStringLiteral("IEPS"), f.ieps.toVariant()},
        {QStringLiteral("RETENCION1"), f.retencion1.toVariant()},
        {QStringLiteral("RETENCION2"), f.retencion2.toVariant()},
        {QStringLiteral("DESCRIPRET1"), f.descripRet1},
        {QStringLiteral("DESCRIPRET2"), f.descripRet2},
        {QStringLiteral("LETRA"), letra},
        {QStringLiteral("METODOPAGO"), f.metodoPago},
        {QStringLiteral("LUGAREXPEDICION"), f.lugarExpedicion},
        {QStringLiteral("REGIMEN"), f.regimen},
        {QStringLiteral("NUMCTAPAG"), f.numCtaPag},
    };
    if (!inserta(db, tipo.encabezado, encabezado))
        return falla(db.lastError());
    // Lines numbered from 1 whatever the sheet's own numbers.
    int partida = 0;
    // Both ends are included: desde 4 and hasta 6 write three lines, with PARTIDA 1, 2 and 3.
    for (int i = doc.desde; i <= doc.hasta; ++i) {
        const FilaDocumento &l = lote.filas[i];
        // Prepared once and used for both the line and its customs row, so that the two hold the
        // same ARTICULO text, the only column that ties a customs row to its article.
        const QString articulo = shell::LimpiarTextoXML(CONVERTIRMAY(l.articulo));
        if (!inserta(db, tipo.detalle,
                     {{QStringLiteral("FOLIO"), folio},
                      {QStringLiteral("SERIE"), serie},
                      {QStringLiteral("PARTIDA"), ++partida},
                      {QStringLiteral("ARTICULO"), articulo},
                      {QStringLiteral("DESCRIPCION"), shell::LimpiarTextoXML(CONVERTIRMAY(l.descripcion))},
                      {QStringLiteral("CANTIDAD"), l.cantidad.toVariant()},
                      {QStringLiteral("UNIDAD"), shell::LimpiarTextoXML(l.unidad)},
                      {QStringLiteral("PRECIO"), l.precio.toVariant()},
                      {QStringLiteral("IMPUESTO"), l.impuesto.toVariant()},
                      {QStringLiteral("DESCUENTOART"), l.descuentoArt.toVariant()},
                      {QStringLiteral("IMPORTE"), l.importe.toVariant()},
                      {QStringLiteral("QUE"), QStringLiteral("A")},
                      {QStringLiteral("QUIEN"), e.usuario},
                      {QStringLiteral("CUANDO"), fecha},
                      {QStringLiteral("DONDE"), e.nombrePC}}))
            return falla(db.lastError());
        // The date can be converted here without another test because the first loop has already
        // refused the document if any row passing conAduana had an invalid one. Changing one of
        // these two conditions means changing the other.
        if (conAduana(l) &&
            !inserta(db, QStringLiteral("DATOSADUANALES"),
                     {{QStringLiteral("SERIE"), serie},
                      {QStringLiteral("FOLIO"), folio},
                      {QStringLiteral("ARTICULO"), articulo},
                      {QStringLiteral("NOPEDIMENTO"), shell::LimpiarTextoXML(l.noPedimento)},
                      {QStringLiteral("FECHAPEDIMENTO"), FechaPedimento(l.fechaPedimento).toString(Qt::ISODate)},
                      {QStringLiteral("ADUANA"), shell::LimpiarTextoXML(CONVERTIRMAY(l.aduana))}}))
            return falla(db.lastError());
    }
    int linea = 0;
    // Rows are matched by the workbook's key, not by the new serie and folio. The tests before
    // inserta stop the evaluation early, so linea advances only for matching rows: with keys A-1,
    // B-2, A-1, the document A-1 gets PARTIDA 1 and 2.
    for (const FilaAddenda &a : lote.addenda)
        if (lote.hojaAddenda && a.clave == doc.clave &&
            !inserta(db, QStringLiteral("ADDENDA"),
                     {{QStringLiteral("FOLIO"), folio},
                      {QStringLiteral("SERIE"), serie},
                      {QStringLiteral("PARTIDA"), ++linea},
                      {QStringLiteral("NOMBREADDENDA"), a.nombreAddenda},
                      {QStringLiteral("NOMCAMPO"), a.campo},
                      {QStringLiteral("VALORCAMPO"), a.valor}}))
            return falla(db.lastError());
    // What the cadena needs must read back: a note it would refuse is not kept.
    if (!signing::LeerNota32(db, *tipo.nota32, serie, qint32(folio), &error))
        return falla(error);
    // The folio is handed back only once the commit has succeeded; a failed commit gives 0 like
    // any other failure.
    if (!tx.commit())
        return falla(db.lastError());
    return folio;
}

ResultadoNota32 GenerarNota32(db::Db &db, const signing::RegistroSeries &series, const TipoImportado &tipoImportado,
                              const QString &serie, qint32 folio, const QString &usuario, const QString &nombrePC)
{
    ResultadoNota32 r;
    // nota32 must hold a value, since it is dereferenced without a test; the caller passes only
    // types that are 3.2 notes.
    const TipoNota tipo = *tipoImportado.nota32;
    const signing::ResultadoCadenaNota c = signing::GenerarCadenaNota32(db, tipo, serie, folio, usuario, nombrePC);
    if (!c.ok) {
        r.error = c.error;
        return r;
    }
    QString cadena = c.cadena;
    // When the cadena was already there, the stored text is the one sealed, so that SELLO belongs
    // to the CADENAORIG in the same row.
    if (c.existia)
        cadena = db.scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio})
                     .toString();
    auto cred = series.credenciales(serie, &r.error);
    if (!cred)
        return r;
    const QString sello = signing::SellarCadenaNota32(cadena, cred->rutaKey, cred->password, &r.error);
    // The password is wiped as soon as the seal has been attempted and before its result is looked
    // at, so the early return below leaves no copy in cred.
    crypto::cleanse(cred->password);
    if (sello.isEmpty())
        return r;
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ? WHERE SERIE = ? AND FOLIO = ?"), {sello, serie, folio})) {
        r.error = db.lastError();
        return r;
    }
    // A Descuento note has no XML: it skips this block and can end with ok set and rutaXml
    // untouched. Credito has its own writer, and the other type that gets here uses the Cargo one.
    if (tipo != TipoNota::Descuento) {
        const auto ser = series.leer(serie);
        if (!ser) {
            r.error = QStringLiteral("No existe la serie %1").arg(serie);
            return r;
        }
        const QString ruta = cfdi40::RutaArchivoCFDI40(ser->ruta, serie, folio);
        const bool escrito = tipo == TipoNota::Credito ? cfdi33::EscribirXmlNotaCredito32(db, serie, folio, ruta, &r.error)
                                                       : cfdi33::EscribirXmlNotaCargo32(db, serie, folio, ruta, &r.error);
        if (!escrito)
            return r;
        r.rutaXml = ruta;
    }
    // Marked last, so a failure in the seal or the XML leaves GENFACTURA as it was. If this update
    // itself fails, the file is already written and rutaXml is set although ok is not; callers
    // should go by ok.
    if (!db.exec(QStringLiteral("UPDATE %1 SET GENFACTURA = 'A' WHERE SERIE = ? AND FOLIO = ?").arg(tipoImportado.encabezado),
                 {serie, folio})) {
        r.error = db.lastError();
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace nuv::importacion
