/*
 * Checks the life of a captured document against a real test database: totals from the staged
 * taxes, validation with its notices, the save that assigns a folio, and the later reading or
 * deletion of its rows. A typical test builds a capture in memory, stages taxes under the same
 * user and temporary folio, validates, saves with the serie that validation returned, and reads
 * the tables back. Validation may rewrite the capture, so the object that was validated is the one
 * to save. Each test starts from its own company database, while the registry of complement hooks
 * is shared by the whole program and must be left as it was found.
 */
#include "Fixture.h"

#include "cfdi40/LoteGeneracion40.h"
#include "invoicing/Documentos.h"
#include "invoicing/Guardado.h"
#include "invoicing/Totales.h"
#include "invoicing/Validacion.h"
#include "lines/EntradaPartida.h"
#include "printing/ConsultaImpresion.h"
#include "printing/DatosImpresion.h"
#include "support/TestDb.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <functional>
#include <set>
#include <thread>

using namespace nuv::invoicing;
using namespace nuv::invoicing::prueba;
using nuv::text::Decimal;

namespace {

// Builds the amount from text, so a value such as 1.005 is exact and never passes through a
// double.
Decimal D(const char *s)
{
    return Decimal::fromString(QString::fromLatin1(s));
}

// Amounts read back are compared as Decimal with those built by D, not as text or floating point,
// whatever type the driver returned.
Decimal dec(const QVariant &v)
{
    return Decimal::fromVariant(v);
}

// A fixed instant instead of the clock, so the stored date can be checked to the minute: 18:00 UTC
// is 12:00 in Mexico City, and the save stores 11:58.
EntornoGuardado entorno()
{
    EntornoGuardado e;
    e.usuario = kUsuario;
    e.nombrePC = QStringLiteral("CAJA1");
    e.ahoraUtc = QDateTime(QDate(2025, 3, 5), QTime(18, 0, 0), QTimeZone::utc());
    return e;
}

// The answers are used up in order, one for each question the validation asks. Once they run out,
// or when none are given, the answer is No, so an unexpected question stops the document and shows
// up as a failed test.
EntornoValidacion validacion(QList<bool> respuestas = {})
{
    EntornoValidacion v;
    v.usuario = kUsuario;
    auto r = std::make_shared<QList<bool>>(std::move(respuestas));
    // The list is held by a shared pointer because a std::function can be copied: all copies then
    // draw from the same list, and the lambda can take answers from it without being mutable.
    v.preguntar = [r](const QString &, const QString &) { return r->isEmpty() ? false : r->takeFirst(); };
    return v;
}

// A macro, not a function, because the database variable has to live in the test's own scope and a
// failed ASSERT has to return from the test itself. The inner braces keep err out of that scope,
// so a test may declare its own.
#define EMPRESA(t)                                                                                                      \
    NUV_TEST_DATABASE(t);                                                                                               \
    {                                                                                                                   \
        QString err;                                                                                                    \
        ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();                                                 \
    }

} // namespace

// The full path of one invoice. The line is worth 1000, with 160 of IVA added and 100 of ISR
// withheld, so the total must be 1000 + 160 - 100 = 1060 in the capture, in its amount in words
// and in the stored header.
TEST(Guardado, FacturaConIvaTrasladadoYRetencionIsr)
{
    EMPRESA(t);
    auto &db = t->db();
    // User, temporary folio 7 and control 3 tie these rows to the line of facturaBase. A row that
    // differs in the user or the folio belongs to another capture and must not reach this
    // document.
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("1000"),
                  QStringLiteral("0.16"), QStringLiteral("160"));
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Retencion"), QStringLiteral("ISR"), QStringLiteral("1000"),
                  QStringLiteral("0.10"), QStringLiteral("100"));
    // Another user's rows under the same temporary folio stay out.
    stageImpuesto(db, QStringLiteral("OTRO"), 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"),
                  QStringLiteral("1000"), QStringLiteral("0.16"), QStringLiteral("160"));

    DocumentoCaptura d = facturaBase();
    // Set by hand because it feeds the RETISR column of the header, checked below as 100. The
    // withheld total is a separate figure that comes from the staged rows.
    d.retencionIsr = D("100");
    // Runs before the tax totals: facturaBase sets no subtotal, and the tax step needs the 1000 of
    // the line to arrive at 1060.
    CalculaTotalesDocumento(d, 2);
    ASSERT_TRUE(CalculaTotalesImpuestos(db, d, kUsuario, 2));
    EXPECT_EQ(d.totalTraslados, D("160"));
    EXPECT_EQ(d.totalRetenidos, D("100"));
    EXPECT_EQ(d.total, D("1060"));
    EXPECT_EQ(d.importeLetra, QStringLiteral("( UN MIL SESENTA PESOS 00/100 M.N.)"));

    // The capture is passed by reference and may be changed. The result carries the serie that the
    // save must be given and, on refusal, the notices, the first of which is printed if the
    // assertion fails.
    ResultadoValidacion v = ValidarDocumento(db, d, validacion());
    ASSERT_TRUE(v.continuar) << (v.avisos.isEmpty() ? "" : v.avisos.first().mensaje.toStdString());
    EXPECT_EQ(v.serieDocumento, QStringLiteral("A"));

    // A folio of 0 means that nothing was saved, which is why the database's error is printed when
    // this assertion fails. The first document of a serie in a branch takes folio 1.
    ResultadoGuardado r = GuardarDocumento(db, d, v.serieDocumento, entorno());
    ASSERT_EQ(r.folio, 1) << r.errorBase.toStdString();
    EXPECT_EQ(r.encabezado, QStringLiteral("FACTURAS"));
    // Its print data reads, the Carta Porte table included.
    const nuv::printing::DatosImpresionFactura impresion = nuv::printing::LeerDatosImpresionFactura(db, QStringLiteral("A"), 1, {});
    EXPECT_TRUE(impresion.errorLectura.isEmpty()) << impresion.errorLectura.toStdString();
    EXPECT_TRUE(impresion.encabezado);
    EXPECT_FALSE(impresion.tieneCartaPorte);

    // The checks below read h by position, in the order of this SELECT, so a column added anywhere
    // but at the end shifts all the indexes after it.
    const QVariantList h = fila(db, QStringLiteral(
        "SELECT CANCELADA, SUCURSAL, MONEDA, SUBTOTAL, TOTALIMPUESTO, TOTAL, CLIENTE, NOMBRE, DIRECCION, VENDEDOR, "
        "NOMVENDEDOR, GENFACTURA, IMPUESTOPARTIDA, DESGLOCE, RETISR, METODOPAGO, FORMAPAGO, TIPODECOMPROBANTE, USOCFDI, "
        "TOTALIMPUESTOSTRASLADADOS, TOTALIMPUESTOSRETENIDOS, VERSIONCFDI, REGIMENFISCALRECEPTOR, EXPORTACION, "
        "COMP_RELACIONADOS, PAIS, FECHA, LETRA, QUIEN, DONDE, FOLIOANTERIOR, COMPLEMENTO, PORCENTAJEIVA "
        "FROM FACTURAS WHERE SERIE='A' AND FOLIO=1"));
    // Must be an ASSERT: with no row the list is empty, and the indexing that follows would run
    // past its end.
    ASSERT_EQ(h.size(), 33);
    EXPECT_EQ(h[0].toInt(), 0);
    EXPECT_EQ(h[1].toString(), QStringLiteral("1"));
    // The capture holds "MXN - Peso Mexicano" and the header keeps just the key. Payment form and
    // method, document type, CFDI use, regime and export code are cut the same way.
    EXPECT_EQ(h[2].toString(), QStringLiteral("MXN"));
    EXPECT_EQ(dec(h[3]), D("1000"));
    EXPECT_EQ(dec(h[4]), D("160"));
    EXPECT_EQ(dec(h[5]), D("1060"));
    EXPECT_EQ(h[6].toString(), QStringLiteral("1"));
    EXPECT_EQ(h[7].toString(), QStringLiteral("O'BRIEN Y ASOCIADOS")); // the quote is kept
    // Captured as "calle  del río 5": the double blank is folded into one and the accented letter
    // is raised with the rest.
    EXPECT_EQ(h[8].toString(), QStringLiteral("CALLE DEL RÍO 5"));
    EXPECT_EQ(h[9].toInt(), 1);
    EXPECT_EQ(h[10].toString(), kUsuario);
    // S is the state right after the save. The window test finds A in this column once the XML has
    // been generated.
    EXPECT_EQ(h[11].toString(), QStringLiteral("S"));
    EXPECT_EQ(h[12].toInt(), 0);
    EXPECT_EQ(h[13].toInt(), 1);
    EXPECT_EQ(dec(h[14]), D("100"));
    EXPECT_EQ(h[15].toString(), QStringLiteral("PUE"));
    EXPECT_EQ(h[16].toString(), QStringLiteral("03"));
    EXPECT_EQ(h[17].toString(), QStringLiteral("I"));
    EXPECT_EQ(h[18].toString(), QStringLiteral("G03"));
    EXPECT_EQ(dec(h[19]), D("160"));
    EXPECT_EQ(dec(h[20]), D("100"));
    EXPECT_EQ(h[21].toString(), QStringLiteral("4.0"));
    EXPECT_EQ(h[22].toString(), QStringLiteral("601"));
    EXPECT_EQ(h[23].toString(), QStringLiteral("01"));
    EXPECT_EQ(h[24].toInt(), 0);
    EXPECT_EQ(h[25].toString(), QStringLiteral("MEX - MÉXICO")); // whole text, upper-cased
    // Mexico City local time of 18:00 UTC (UTC-6), less two minutes.
    EXPECT_EQ(h[26].toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), QStringLiteral("2025-03-05 11:58:00"));
    EXPECT_EQ(h[27].toString(), d.importeLetra);
    EXPECT_EQ(h[28].toString(), kUsuario);
    EXPECT_EQ(h[29].toString(), QStringLiteral("CAJA1"));
    EXPECT_EQ(h[30].toInt(), 0); // no previous folio typed
    // Checked apart from the value because toInt also gives 0 for NULL; the column must hold a
    // real zero.
    EXPECT_FALSE(h[30].isNull());
    EXPECT_EQ(h[31].toString(), QString());
    EXPECT_EQ(h[32].toInt(), 16);

    // The columns are again read by position, 0 to 11, and the size is asserted before any of them
    // is used.
    const QVariantList l = fila(db, QStringLiteral("SELECT PARTIDA, ARTICULO, DESCRIPCION, CANTIDAD, PRECIO, IMPUESTO, "
                                                   "IMPORTE, CONTROL, CLAVEPRODSERV, CLAVEUNIDAD, OBJETOIMP, QUE "
                                                   "FROM DETFAC WHERE SERIE='A' AND FOLIO=1"));
    ASSERT_EQ(l.size(), 12);
    EXPECT_EQ(l[0].toInt(), 1);
    EXPECT_EQ(l[2].toString(), QStringLiteral("ASESORÍA TÉCNICA"));
    EXPECT_EQ(dec(l[3]), D("2"));
    EXPECT_EQ(dec(l[6]), D("1000"));
    // The control number of the captured line is stored with it, since it is what links the line
    // to its rows in IMPUESTOS and DATOSADUANALES.
    EXPECT_EQ(l[7].toInt(), 3);
    EXPECT_EQ(l[10].toString(), QStringLiteral("02"));

    // The staged taxes of this user only, their tax named by its SAT key.
    nuv::db::Query q = db.query(QStringLiteral("SELECT RETENCIONOTRASLADO, IMPUESTO, IMPORTE, CONTROL FROM IMPUESTOS "
                                          "WHERE SERIE='A' AND FOLIO=1 ORDER BY RETENCIONOTRASLADO"));
    // Each row becomes one text of class, tax and amount, so a single comparison covers the number
    // of rows as well as their content. Retencion sorts before Traslado, and the staged names ISR
    // and IVA come back as 001 and 002.
    QStringList impuestos;
    while (q.next())
        impuestos << q.text(QStringLiteral("RETENCIONOTRASLADO")) + QLatin1Char('/') + q.text(QStringLiteral("IMPUESTO")) +
                         QLatin1Char('/') + dec(q.value(QStringLiteral("IMPORTE"))).toString(2);
    EXPECT_EQ(impuestos, (QStringList{QStringLiteral("Retencion/001/100.00"), QStringLiteral("Traslado/002/160.00")}));

    // The next document of the series follows the greatest folio.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET FOLIO=41 WHERE SERIE='A' AND FOLIO=1")));
    // The header was moved to folio 41 by hand, so 41 + 1 = 42 shows that the number is taken from
    // the stored headers and not from a separate counter.
    EXPECT_EQ(GuardarDocumento(db, d, QStringLiteral("A"), entorno()).folio, 42);
    // The same series in another branch numbers on its own.
    DocumentoCaptura otra = facturaBase();
    // Serie A is also configured for branch 2, which has no documents yet, so the numbering starts
    // again at 1 although branch 1 is already at 42.
    otra.sucursal = QStringLiteral("2");
    otra.lugarExpedicion = QStringLiteral("22000");
    EXPECT_EQ(GuardarDocumento(db, otra, QStringLiteral("A"), entorno()).folio, 1);
    // Tijuana: UTC-7 in March 2025 (no daylight saving since 2023 rule change aside), less two minutes.
    const QDateTime f = fila(db, QStringLiteral("SELECT FECHA FROM FACTURAS WHERE SUCURSAL='2'"))[0].toDateTime();
    // The instant is the same as for the first invoice. The minute must again be 58, from the two
    // minutes taken off, while the hour must differ from Mexico City's 11, which shows that the
    // local time follows the place and is not fixed.
    EXPECT_EQ(f.time().minute(), 58);
    EXPECT_NE(f.time().hour(), 11);

    // Staging cleanup deletes this user's rows only.
    nuv::lines::PartidasDocumento partidas;
    // The staging tables are cleaned by these two keys together with the user, so both must be
    // copied from the capture. They are int here and qint64 there, hence the casts.
    partidas.FolioTempImpuestos = int(d.folioTempImpuestos);
    partidas.FolioTempAduanas = int(d.folioTempAduanas);
    ASSERT_TRUE(nuv::lines::BorraEscalonados({db, kUsuario, partidas}));
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN=?"), {kUsuario}), 0);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN='OTRO'")), 1);
}

// A global invoice is an invoice with a period. Validation replaces its receiver with the general
// public, and the save adds one row to INFORMACIONGLOBAL.
TEST(Guardado, FacturaGlobal)
{
    EMPRESA(t);
    auto &db = t->db();
    DocumentoCaptura d = facturaBase();
    d.documento = kFacturaGlobal;
    d.periodicidad = QStringLiteral("04 - Mensual");
    d.meses = QStringLiteral("02 - Febrero");
    d.anio = 2025;
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Traslado"), QStringLiteral("002"), QStringLiteral("1000"),
                  QStringLiteral("0.16"), QStringLiteral("160"));
    ResultadoValidacion v = ValidarDocumento(db, d, validacion());
    ASSERT_TRUE(v.continuar) << (v.avisos.isEmpty() ? "" : v.avisos.first().mensaje.toStdString());
    // The presets of a global invoice.
    EXPECT_EQ(d.rfc, QStringLiteral("XAXX010101000"));
    EXPECT_EQ(d.nombre, QStringLiteral("PUBLICO EN GENERAL"));
    EXPECT_EQ(d.usoCFDI, QStringLiteral("S01 - Sin efectos fiscales."));
    EXPECT_EQ(d.regimenFiscalReceptor, QStringLiteral("616 - Sin obligaciones fiscales"));
    // The 86991 of the receiver gives way to 06300, the place of issue of the capture, because the
    // general public has no postal code of its own.
    EXPECT_EQ(d.codigoPostal, QStringLiteral("06300"));

    // Saves the same d that validation has just rewritten. A fresh facturaBase would still carry
    // the named receiver.
    ResultadoGuardado r = GuardarDocumento(db, d, v.serieDocumento, entorno());
    ASSERT_EQ(r.folio, 1) << r.errorBase.toStdString();
    const QVariantList g = fila(db, QStringLiteral("SELECT SUCURSAL, SERIE, FOLIO, PERIODICIDAD, MESES, Año, QUE, QUIEN, DONDE "
                                                   "FROM INFORMACIONGLOBAL"));
    ASSERT_EQ(g.size(), 9);
    // Periodicity and month keep their keys, 04 and 02, and lose the descriptions they were
    // captured with.
    EXPECT_EQ(g[3].toString(), QStringLiteral("04"));
    EXPECT_EQ(g[4].toString(), QStringLiteral("02"));
    EXPECT_EQ(g[5].toString(), QStringLiteral("2025"));
    EXPECT_EQ(g[7].toString(), kUsuario);
    // Invoices and global invoices share one numbering.
    EXPECT_EQ(GuardarDocumento(db, facturaBase(), QStringLiteral("A"), entorno()).folio, 2);
    // Stored with its key: "002" stays "002".
    EXPECT_EQ(fila(db, QStringLiteral("SELECT IMPUESTO FROM IMPUESTOS WHERE FOLIO=1"))[0].toString(), QStringLiteral("002"));
}

// A credit note goes to its own header table and brings two lists with it, the related documents
// and the addenda fields. The second half of the test shows what keeps the relations out and what
// stops the note altogether.
TEST(Guardado, NotaDeCreditoConRelacionados)
{
    EMPRESA(t);
    auto &db = t->db();
    DocumentoCaptura d = facturaBase();
    d.documento = kNotaCredito;
    d.serie = QStringLiteral("NC");
    d.tipoDeComprobante = QStringLiteral("E - Egreso");
    d.usoCFDI = QStringLiteral("G02 - Devoluciones");
    d.conRelacionados = true;
    d.tipoRelacion = QStringLiteral("01 - Nota de crédito de los documentos relacionados");
    // Each relation carries its own type besides the UUID, in the same key and description form;
    // the stored rows keep the key 01.
    d.relacionados = {{d.tipoRelacion, QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF")},
                      {d.tipoRelacion, QStringLiteral("A1B2C3D4-0000-4725-8521-CDC4BDD20CCF")}};
    // This one title ends up in two header columns, ADDENDA and COMPLEMENTO, as the check after
    // the save shows.
    d.titulo = QStringLiteral("GENERICA");
    // The order matters, because the fields are stored with PARTIDA 1, 2, 3 as they stand in this
    // list. The apostrophe in the last value must come back unchanged.
    d.addenda = {{QStringLiteral("PEDIDO"), QStringLiteral("P-1")}, {QStringLiteral("TIENDA"), QStringLiteral("5")},
                 {QStringLiteral("NOTA"), QStringLiteral("x'y")}};
    // No staged taxes: the question is asked; Yes goes on.
    ResultadoValidacion v = ValidarDocumento(db, d, validacion({true}));
    ASSERT_TRUE(v.continuar);
    ResultadoGuardado r = GuardarDocumento(db, d, v.serieDocumento, entorno());
    ASSERT_EQ(r.folio, 1) << r.errorBase.toStdString();
    EXPECT_EQ(r.encabezado, QStringLiteral("NOTASCRED"));
    EXPECT_EQ(fila(db, QStringLiteral("SELECT COMP_RELACIONADOS, ADDENDA, COMPLEMENTO FROM NOTASCRED WHERE SERIE='NC'")),
              (QVariantList{1, QStringLiteral("GENERICA"), QStringLiteral("GENERICA")}));
    // Sorted by UUID to make the comparison stable: 5FB2822E comes before A1B2C3D4.
    nuv::db::Query q = db.query(QStringLiteral("SELECT TIPORELACION, UUID FROM COMP_RELACIONADOS WHERE SERIE='NC' AND FOLIO=1 "
                                          "ORDER BY UUID"));
    QStringList rel;
    while (q.next())
        rel << q.text(QStringLiteral("TIPORELACION")) + QLatin1Char(' ') + q.text(QStringLiteral("UUID"));
    EXPECT_EQ(rel, (QStringList{QStringLiteral("01 5FB2822E-396D-4725-8521-CDC4BDD20CCF"),
                                QStringLiteral("01 A1B2C3D4-0000-4725-8521-CDC4BDD20CCF")}));
    // The four columns are joined without separators, so 1GENERICAPEDIDOP-1 reads as partida 1,
    // addenda GENERICA, field PEDIDO and value P-1.
    q = db.query(QStringLiteral("SELECT PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO FROM ADDENDA WHERE SERIE='NC' ORDER BY PARTIDA"));
    QStringList add;
    while (q.next())
        add << q.text(QStringLiteral("PARTIDA")) + q.text(QStringLiteral("NOMBREADDENDA")) + q.text(QStringLiteral("NOMCAMPO")) +
                   q.text(QStringLiteral("VALORCAMPO"));
    EXPECT_EQ(add, (QStringList{QStringLiteral("1GENERICAPEDIDOP-1"), QStringLiteral("2GENERICATIENDA5"),
                                QStringLiteral("3GENERICANOTAx'y")}));

    // Without the check box the grid rows are ignored.
    d.conRelacionados = false;
    // The list of relations is still filled at this point; the cleared flag alone must keep it out
    // of the table. The note is saved all the same, with the next folio.
    ASSERT_EQ(GuardarDocumento(db, d, QStringLiteral("NC"), entorno()).folio, 2);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM COMP_RELACIONADOS WHERE FOLIO=2")), 0);
    // Answering No stops the note.
    DocumentoCaptura n = facturaBase();
    n.documento = kNotaCredito;
    n.serie = QStringLiteral("NC");
    // Nothing is staged for this note either, so the same question comes up, and the single No is
    // enough to refuse it.
    EXPECT_FALSE(ValidarDocumento(db, n, validacion({false})).continuar);
}

// A transfer moves goods without charging for them. Its line and customs data are saved, while the
// amounts of the header become zero and the staged tax is left out, although the line is captured
// with an amount of 1000 and a tax of 160.
TEST(Guardado, TrasladoSinImpuestosConAduanas)
{
    EMPRESA(t);
    auto &db = t->db();
    DocumentoCaptura d = facturaBase();
    d.documento = kTraslado;
    d.serie = QStringLiteral("T");
    d.tipoDeComprobante = QStringLiteral("T - Traslado");
    d.formaPago.clear();
    d.metodoPago.clear();
    d.usoCFDI = QStringLiteral("S01 - Sin efectos fiscales.");
    d.moneda = QStringLiteral("XXX - Ninguna");
    d.tipoCambio = D("1");
    CalculaTotalesDocumento(d, 2);
    // Staged on purpose so that there is something to ignore: IMPUESTOS must still be empty after
    // the save.
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("1000"),
                  QStringLiteral("0.16"), QStringLiteral("160"));
    // Tied to the line by the same temporary folio 7, control 3 and user as the taxes. On saving,
    // the row must come out under the final serie and folio.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO TEMP_DATOSADUANALES (ARTICULO, NOPEDIMENTO, CONTROL, PARTIDA, "
                                       "NOPEDIMENTOCONCATENADO, FOLIO_TEMP, QUIEN) VALUES ('SERV1', '3807', 3, 1, "
                                       "'23  47  3807  3002211', 7, ?)"),
                        {kUsuario}));
    ResultadoValidacion v = ValidarDocumento(db, d, validacion());
    ASSERT_TRUE(v.continuar) << (v.avisos.isEmpty() ? "" : v.avisos.first().mensaje.toStdString());
    ResultadoGuardado r = GuardarDocumento(db, d, v.serieDocumento, entorno());
    ASSERT_EQ(r.folio, 1) << r.errorBase.toStdString();
    EXPECT_EQ(r.detalle, QStringLiteral("DETTRASLADOS"));
    const QVariantList h = fila(db, QStringLiteral("SELECT SUBTOTAL, TOTAL, TIPODECOMPROBANTE, FORMAPAGO, MONEDA FROM TRASLADOS"));
    ASSERT_EQ(h.size(), 5);
    // Both amounts are zero in the header even though the totals were calculated from a line of
    // 1000.
    EXPECT_TRUE(dec(h[0]).isZero());
    EXPECT_TRUE(dec(h[1]).isZero());
    EXPECT_EQ(h[2].toString(), QStringLiteral("T"));
    EXPECT_EQ(h[3].toString(), QString());
    EXPECT_EQ(h[4].toString(), QStringLiteral("XXX"));
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM DETTRASLADOS WHERE SERIE='T'")), 1);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS")), 0);
    // The double blanks of the customs number are part of the value and must survive, unlike those
    // of the texts that the save folds.
    EXPECT_EQ(fila(db, QStringLiteral("SELECT SERIE, FOLIO, NOPEDIMENTOCONCATENADO, CONTROL FROM DATOSADUANALES")),
              (QVariantList{QStringLiteral("T"), 1, QStringLiteral("23  47  3807  3002211"), 3}));
}

// NC is configured in branch 1, but for credit notes. A serie is looked up together with the
// document type, so an invoice cannot use it, and the refusal comes with folio 0, a message and no
// header row.
TEST(Guardado, SerieNoConfiguradaNoGuardaNada)
{
    EMPRESA(t);
    auto &db = t->db();
    DocumentoCaptura d = facturaBase();
    ResultadoGuardado r = GuardarDocumento(db, d, QStringLiteral("NC"), entorno());
    EXPECT_EQ(r.folio, 0);
    EXPECT_EQ(r.mensaje,
              QStringLiteral("No existe la Serie:\" NC\" para FACTURAS , Ingrese la Serie en Foliacion por favor."));
    EXPECT_EQ(r.titulo, QStringLiteral("NUVCFDIR (validando folios)"));
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS")), 0);
}

// Where a serie and folio are taken: the first header table that holds them
// (in the order they are told), else a generated document's electronic data.
TEST(Guardado, DocumentoConSerieFolioDiceDondeEsta)
{
    EMPRESA(t);
    auto &db = t->db();
    // A case lists the rows to insert and the answer expected. The transfer and the invoice are
    // inserted in the opposite order to the answer, which shows that the order of the tables
    // decides and not the order of insertion. The branch "1 " must be told without its blank.
    struct Caso {
        const char *que;
        QStringList filas; // "TABLA:SUCURSAL"
        QString donde;
    } casos[] = {
        {"free", {}, QString()},
        {"a credit note", {QStringLiteral("NOTASCRED:2")}, QStringLiteral("un documento de NOTASCRED de la sucursal 2")},
        {"a transfer and an invoice", {QStringLiteral("TRASLADOS:3"), QStringLiteral("FACTURAS:1 ")},
         QStringLiteral("un documento de FACTURAS de la sucursal 1")},
        {"electronic data alone", {QStringLiteral("DATOSELECTRONICA:")}, QStringLiteral("un documento ya generado")},
        {"a payment and its electronic data", {QStringLiteral("DATOSELECTRONICA:"), QStringLiteral("PAGOS:4")},
         QStringLiteral("un documento de PAGOS de la sucursal 4")},
    };
    // Every case works on a folio of its own, from 101 up, so rows left by earlier cases cannot
    // answer for it and nothing has to be deleted in between.
    qint64 folio = 100;
    for (const Caso &c : casos) {
        ++folio;
        for (const QString &f : c.filas) {
            // Splits "TABLA:SUCURSAL" at the colon. DATOSELECTRONICA gets an INSERT of its own
            // below, with no branch, so its part after the colon is empty and unused.
            const QString tabla = f.section(u':', 0, 0);
            ASSERT_TRUE(tabla == u"DATOSELECTRONICA"
                            ? db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO) VALUES ('A', ?)"), {folio})
                            : db.exec(QStringLiteral("INSERT INTO %1 (SERIE, FOLIO, SUCURSAL) VALUES ('A', ?, ?)").arg(tabla),
                                      {folio, f.section(u':', 1)}))
                << c.que << db.lastError().toStdString();
        }
        QString error;
        EXPECT_EQ(DocumentoConSerieFolio(db, QStringLiteral("A"), folio, &error), c.donde) << c.que;
        EXPECT_TRUE(error.isEmpty()) << c.que << error.toStdString();
        // Another serie with the same folio is free.
        EXPECT_EQ(DocumentoConSerieFolio(db, QStringLiteral("B"), folio, &error), QString()) << c.que;
    }
}

// The save runs the registered complement hooks as part of its work. One that returns false must
// undo the header, the lines and the taxes already written and leave the staged rows where they
// were.
TEST(Guardado, UnaFallaNoDejaNadaGuardado)
{
    EMPRESA(t);
    auto &db = t->db();
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("1000"),
                  QStringLiteral("0.16"), QStringLiteral("160"));
    // The hook's text in *e must come back as errorBase, while the user's message stays the
    // general one for a failed save.
    registrarGuardadoComplemento(QStringLiteral("prueba"), [](nuv::db::Db &, const DocumentoCaptura &, const QString &, qint64,
                                                              const QString &, const EntornoGuardado &, QString *e) {
        *e = QStringLiteral("fallo del complemento");
        return false;
    });
    ResultadoGuardado r = GuardarDocumento(db, facturaBase(), QStringLiteral("A"), entorno());
    // Replaces the hook with an empty one. The registry outlives this test, so the failing hook
    // would otherwise break the second save below and those of later tests in the same program.
    registrarGuardadoComplemento(QStringLiteral("prueba"), {});
    EXPECT_EQ(r.folio, 0);
    EXPECT_EQ(r.mensaje, kMsgErrorGuardado);
    EXPECT_EQ(r.errorBase, QStringLiteral("fallo del complemento"));
    for (const char *tabla : {"FACTURAS", "DETFAC", "IMPUESTOS"})
        EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabla))), 0) << tabla;
    // The staging rows are still there for another try, which takes folio 1.
    EXPECT_EQ(GuardarDocumento(db, facturaBase(), QStringLiteral("A"), entorno()).folio, 1);
    // The one row comes from the tax staged before the failed attempt, which proves that the
    // failure did not use it up.
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS")), 1);
}

// Four threads save six invoices each on the same serie and branch, 24 in all, to show that
// choosing the folio and storing the document cannot be interleaved by two connections.
TEST(Guardado, GuardadosSimultaneosNuncaRepitenFolio)
{
    EMPRESA(t);
    constexpr int kHilos = 4;
    constexpr int kPorHilo = 6;
    // Both vectors get their full size before the threads start. Each thread then writes to its
    // own element h, so no lock is needed and no reallocation can move the elements under another
    // thread.
    std::vector<std::vector<qint64>> folios(kHilos);
    std::vector<QString> errores(kHilos);
    std::vector<std::thread> hilos;
    const auto ajustes = t->settings();
    for (int h = 0; h < kHilos; ++h)
        hilos.emplace_back([&, h] {
            // One connection for each thread, so the saves compete inside the database as separate
            // workstations would, not over a shared connection object.
            auto db = abrirOtra(ajustes);
            if (!db) {
                errores[h] = QStringLiteral("no connection");
                return;
            }
            EntornoGuardado e = entorno();
            e.usuario = QStringLiteral("CAJA%1").arg(h);
            for (int i = 0; i < kPorHilo; ++i) {
                ResultadoGuardado r = GuardarDocumento(*db, facturaBase(), QStringLiteral("A"), e);
                // The folio is stored even when it is 0, so a failed save also spoils the checks
                // on the set further down, besides leaving its error here.
                if (r.folio == 0)
                    errores[h] = r.errorBase;
                folios[h].push_back(r.folio);
            }
        });
    // All threads must be joined before the results are read, and a std::thread destroyed while
    // still joinable would end the program.
    for (auto &h : hilos)
        h.join();
    std::set<qint64> todos;
    for (int h = 0; h < kHilos; ++h) {
        EXPECT_TRUE(errores[h].isEmpty()) << errores[h].toStdString();
        todos.insert(folios[h].begin(), folios[h].end());
    }
    // 24 distinct values whose least is 1 and whose greatest is 24 can only be 1 to 24, so these
    // three checks together rule out repeated folios and gaps alike.
    EXPECT_EQ(todos.size(), size_t(kHilos * kPorHilo));
    EXPECT_EQ(*todos.begin(), 1);
    EXPECT_EQ(*todos.rbegin(), kHilos * kPorHilo);
    // Each invoice has one line, so 24 lines mean that every save stored its detail too.
    EXPECT_EQ(cuenta(t->db(), QStringLiteral("SELECT COUNT(*) FROM DETFAC")), kHilos * kPorHilo);
}

// Each tax is summed as a group, the group is rounded to the currency's decimals, and the rounded
// groups are added. The amounts are chosen so that rounding at any other moment gives a different
// cent.
TEST(Totales, GruposRedondeadosYSoloLaCapturaDelUsuario)
{
    EMPRESA(t);
    auto &db = t->db();
    // 62.5375 x 0.16 = 10.006, and the IEPS row below also gives 10.006. Rounded by group they
    // make 10.01 + 10.01 = 20.02; added first they would make 20.012, which rounds to 20.01.
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("62.5375"),
                  QStringLiteral("0.16"), QStringLiteral("10.006"));
    stageImpuesto(db, kUsuario, 7, 4, QStringLiteral("Traslado"), QStringLiteral("IEPS"), QStringLiteral("100.06"),
                  QStringLiteral("0.10"), QStringLiteral("10.006"));
    stageImpuesto(db, kUsuario, 7, 4, QStringLiteral("Traslado"), QStringLiteral("002"), QStringLiteral("100"),
                  QStringLiteral("0.16"), QStringLiteral("16")); // a key, not a description: not counted
    stageImpuesto(db, kUsuario, 8, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("100"),
                  QStringLiteral("0.16"), QStringLiteral("16")); // another capture
    // Withheld taxes are summed per tax whatever their rates: 1.005 + 1.005 rounds once.
    stageImpuesto(db, kUsuario, 7, 5, QStringLiteral("Retencion"), QStringLiteral("ISR"), QStringLiteral("10.05"),
                  QStringLiteral("0.10"), QStringLiteral("1.005"));
    // 80.40 x 0.0125 = 1.005, the same amount as the row above at another rate. Rounded one by
    // one, the two could not add up to the expected 2.01.
    stageImpuesto(db, kUsuario, 7, 6, QStringLiteral("Retencion"), QStringLiteral("ISR"), QStringLiteral("80.40"),
                  QStringLiteral("0.0125"), QStringLiteral("1.005"));
    // No lines and no serie: the tax totals need just the temporary folio, the currency and the
    // subtotal, which is set by hand because the document totals are not run here.
    DocumentoCaptura d;
    d.moneda = QStringLiteral("MXN - Peso Mexicano");
    d.folioTempImpuestos = 7;
    d.subtotal = D("100");
    ASSERT_TRUE(CalculaTotalesImpuestos(db, d, kUsuario, 2));
    EXPECT_EQ(d.totalTraslados, D("20.02"));
    EXPECT_EQ(d.totalRetenidos, D("2.01"));
    // 100 + 20.02 - 2.01 = 118.01, worked out from the rounded totals and not from the raw
    // amounts.
    EXPECT_EQ(d.total, D("118.01"));
    // The currency is found although the key is given in small letters and without its
    // description.
    EXPECT_EQ(DecimalesMoneda(db, QStringLiteral("mxn")), 2);
}

// Each case spoils one thing in a capture that would pass and states the exact notices, in order,
// that must come back. The same table is then run again inside a batch, where earlier valid
// documents must not make a bad key pass.
TEST(Validacion, MensajesEnSuOrden)
{
    EMPRESA(t);
    auto &db = t->db();
    // An empty mensajes does not mean that the document passes: it is refused without a notice.
    // The title is the one of the last notice, the only one compared.
    struct Caso {
        const char *nombre;
        std::function<void(DocumentoCaptura &)> cambio;
        QStringList mensajes;
        QString titulo;
    };
    const QList<Caso> casos{
        {"global con forma 99",
         [](DocumentoCaptura &d) {
             // Both changes are needed: 99 is in the catalogue, and it is the global invoice that
             // may not use it. The case also shows that the payment form is refused before the
             // missing periodicity is noticed.
             d.documento = kFacturaGlobal;
             d.formaPago = QStringLiteral("99 - Por definir");
         },
         {QStringLiteral("La forma de Pago 'Por definir' no es válida para una factura Global.")}, QString()},
        {"global sin periodicidad", [](DocumentoCaptura &d) { d.documento = kFacturaGlobal; },
         {QStringLiteral("Debe seleccionar un Tipo de Periodicidad.")}, QStringLiteral("NUVCFDIR")},
        {"moneda extranjera sin tipo de cambio",
         [](DocumentoCaptura &d) {
             // The exchange rate is required once the currency is not MXN, so the currency has to
             // change along with the cleared rate.
             d.moneda = QStringLiteral("USD - Dolar americano");
             d.tipoCambio = Decimal();
         },
         {QStringLiteral("El campo TipoCambio es requerido")}, QStringLiteral("NUVFAC (Validando  el campo TipoCambio)")},
        // A serie the branch and type do not have stops the command, silently.
        {"serie no configurada", [](DocumentoCaptura &d) { d.serie = QStringLiteral("Z"); }, {}, QString()},
        {"serie vacía", [](DocumentoCaptura &d) { d.serie = QStringLiteral(" "); }, {}, QString()},
        // Every value missing at once, not one box each.
        {"captura vacía",
         [](DocumentoCaptura &d) {
             // Although there are no lines, no notice speaks of them: once required values are
             // missing, the validation ends there, and the check of the lines, which has its own
             // case below, is not reached.
             d = DocumentoCaptura();
             d.partidas.clear();
         },
         {QStringLiteral("El campo Sucursal es requerido"), QStringLiteral("El campo TipoCambio es requerido"),
          QStringLiteral("El campo LugarExpedicion es requerido"), QStringLiteral("El campo FormaPago es requerido"),
          QStringLiteral("El campo TipoDeComprobante es requerido"), QStringLiteral("El campo MetodoPago es requerido"),
          QStringLiteral("El campo RegimenFiscalReceptor es requerido"), QStringLiteral("El campo UsoCFDI es requerido"),
          QStringLiteral("El campo Exportacion es requerido"), QStringLiteral("El campo Moneda es requerido"),
          QStringLiteral("El RFC es requerido,")},
         QStringLiteral("NUVCFDIR")},
        // An empty currency is not MXN: the rate is asked before the currency.
        {"moneda vacía",
         [](DocumentoCaptura &d) {
             d.moneda.clear();
             d.tipoCambio = Decimal();
         },
         {QStringLiteral("El campo TipoCambio es requerido"), QStringLiteral("El campo Moneda es requerido")},
         QStringLiteral("NUVFAC (Validando  el campo Moneda)")},
        {"serie y lugar", [](DocumentoCaptura &d) { d.lugarExpedicion = QStringLiteral(" "); },
         {QStringLiteral("El campo LugarExpedicion es requerido")},
         QStringLiteral("NUVCFDIR (Validando  el campo LugarExpedicion)")},
        {"varios combos vacios",
         [](DocumentoCaptura &d) {
             // One value is empty and the other is only blanks; both count as missing, and each
             // gets its notice in the same run.
             d.formaPago.clear();
             d.usoCFDI = QStringLiteral("  ");
         },
         {QStringLiteral("El campo FormaPago es requerido"), QStringLiteral("El campo UsoCFDI es requerido")},
         QStringLiteral("NUVFAC (Validando  el campo UsoCFDI)")},
        {"rfc vacio", [](DocumentoCaptura &d) { d.rfc.clear(); }, {QStringLiteral("El RFC es requerido,")},
         QStringLiteral("NUVCFDIR")},
        {"rfc mal formado", [](DocumentoCaptura &d) { d.rfc = QStringLiteral("ure180429tm6"); },
         {QStringLiteral("Configuracíon del RFC no valida")}, QStringLiteral("NUVFAC (validando RFC)")},
        {"rfc con ñ minúscula", [](DocumentoCaptura &d) { d.rfc = QStringLiteral("UñE180429TM6"); },
         {QStringLiteral("Configuracíon del RFC no valida")}, QStringLiteral("NUVFAC (validando RFC)")},
        {"forma de pago fuera del catalogo", [](DocumentoCaptura &d) { d.formaPago = QStringLiteral("98 - X"); },
         {QStringLiteral("La Forma de Pago no es Válido.")}, QStringLiteral("NUVCFDIR")},
        {"lugar fuera del catalogo", [](DocumentoCaptura &d) { d.lugarExpedicion = QStringLiteral("99999"); },
         {QStringLiteral("El Lugar de Expedición no es Válido.")}, QStringLiteral("NUVCFDIR")},
        {"sin partidas", [](DocumentoCaptura &d) { d.partidas.clear(); },
         {QStringLiteral("Debe insertar partidas en la factura")}, QStringLiteral("NUVCFDIR (validando partidas)")},
        {"relacionados sin filas",
         [](DocumentoCaptura &d) {
             // The flag and the relation type are given so that the empty list is the one thing
             // left to refuse.
             d.conRelacionados = true;
             d.tipoRelacion = QStringLiteral("01 - Nota");
         },
         {QStringLiteral("Debe insertar comprobantes relacionados en la factura")},
         QStringLiteral("NUVCFDIR (validando partidas)")},
    };
    // With this tax staged, the question about a document without taxes does not come up. The
    // environment used in the cases has no answers and would say No, which would refuse the valid
    // captures further on.
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("1000"),
                  QStringLiteral("0.16"), QStringLiteral("160"));
    // The prefix donde tells in a failure message whether the case was run alone or inside the
    // batch.
    const auto revisaCasos = [&](const char *donde) {
        for (const auto &c : casos) {
            // A fresh capture for each case, since both the change and the validation may write to
            // it.
            DocumentoCaptura d = facturaBase();
            c.cambio(d);
            const ResultadoValidacion r = ValidarDocumento(db, d, validacion());
            EXPECT_FALSE(r.continuar) << donde << c.nombre;
            QStringList mensajes;
            for (const auto &a : r.avisos)
                mensajes << a.mensaje;
            EXPECT_EQ(mensajes, c.mensajes) << donde << c.nombre;
            // The requerido flag must agree with the text in both directions: set when the notice
            // says that a value is required, and clear otherwise.
            for (const auto &a : r.avisos)
                EXPECT_EQ(a.requerido, a.mensaje.contains(QStringLiteral(" es requerido"))) << donde << c.nombre;
            // The silent refusals have no notice, so last() may not be called for them.
            if (!r.avisos.isEmpty())
                EXPECT_EQ(r.avisos.last().titulo, c.titulo) << donde << c.nombre;
        }
    };
    revisaCasos("");
    {
        // In a batch the keys a document was found with serve the next one:
        // a key outside its catalogue is still refused after them.
        nuv::cfdi40::LoteGeneracion40 lote;
        // The first round meets the keys for the first time and the second finds them already
        // used. Both must pass before the bad keys are tried.
        for (int i = 0; i < 2; ++i) {
            DocumentoCaptura bueno = facturaBase();
            EXPECT_TRUE(ValidarDocumento(db, bueno, validacion()).continuar);
        }
        revisaCasos("en un lote: ");
    }
    // Ñ is a capital letter of an RFC, in its letters and in its last three.
    for (const QString &rfc : {QStringLiteral("UÑE180429TMÑ"), QStringLiteral("PEÑA800101AB1")}) {
        // The rest of the capture stays valid, so the RFC alone decides. Small letters are not
        // raised for the user: the case with "ure180429tm6" above is refused.
        DocumentoCaptura n = facturaBase();
        n.rfc = rfc;
        const ResultadoValidacion r = ValidarDocumento(db, n, validacion());
        EXPECT_TRUE(r.continuar) << rfc.toStdString() << (r.avisos.isEmpty() ? "" : r.avisos.first().mensaje.toStdString());
    }
    // A transfer does not require payment form and method.
    DocumentoCaptura tr = facturaBase();
    // The document type, serie T and the type of voucher have to change together, because serie A
    // is not configured for transfers and the refusal would then have another cause.
    tr.documento = kTraslado;
    tr.serie = QStringLiteral("T");
    tr.formaPago.clear();
    tr.metodoPago.clear();
    tr.tipoDeComprobante = QStringLiteral("T - Traslado");
    EXPECT_TRUE(ValidarDocumento(db, tr, validacion()).continuar);
}

// Two things about stored documents: reading the certifier's RFC from the stamp, and deleting a
// document. How much is deleted depends on whether the serie is the invoice serie of some branch
// in SUCURSALES.
TEST(Documentos, RfcDelProveedorYEliminacion)
{
    EMPRESA(t);
    auto &db = t->db();
    ASSERT_EQ(GuardarDocumento(db, facturaBase(), QStringLiteral("A"), entorno()).folio, 1);
    // The default is given to branch 2 while the invoice belongs to branch 1, so the deletion at
    // the end has to find the serie among all the branches and not just in the first row.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE SUCURSALES SET SERIEFACTURA='A' WHERE SUCURSAL='2'")));
    // Folio 1 carries a stamp with the attribute, folio 2 an older one without it, folio 3 broken
    // XML, and folio 9 has no row at all. The last three must give an empty text and not an error.
    const QString timbre11 = QStringLiteral(
        "<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" Version=\"1.1\" "
        "UUID=\"X\" RfcProvCertif=\"SPR190613I52\"/>");
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, TIMBRADO) VALUES ('A', 1, ?)"), {timbre11}));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, TIMBRADO) VALUES ('A', 2, ?)"),
                        {QStringLiteral("<tfd:TimbreFiscalDigital version=\"1.0\" UUID=\"X\"/>")}));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO, TIMBRADO) VALUES ('A', 3, '<roto')")));
    EXPECT_EQ(nuv::printing::TraeRfcProvCertif(db, QStringLiteral("A"), 1), QStringLiteral("SPR190613I52"));
    EXPECT_EQ(nuv::printing::TraeRfcProvCertif(db, QStringLiteral("A"), 2), QString());
    EXPECT_EQ(nuv::printing::TraeRfcProvCertif(db, QStringLiteral("A"), 3), QString());
    EXPECT_EQ(nuv::printing::TraeRfcProvCertif(db, QStringLiteral("A"), 9), QString());

    // A serie that is no branch's default loses only its satellites.
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DETFAC (SERIE, FOLIO, PARTIDA) VALUES ('Z', 1, 1)")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (SERIE, FOLIO) VALUES ('Z', 1)")));
    // Z is the invoice serie of no branch. Its electronic data goes, but the line in DETFAC stays,
    // because without a matching branch the header and detail tables are not touched.
    ASSERT_TRUE(EliminarDocumento(db, QStringLiteral("Z"), 1));
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM DETFAC WHERE SERIE='Z'")), 1);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE='Z'")), 0);
    // The serie in small letters matches the branch's (second branch row) and the stored rows.
    ASSERT_TRUE(EliminarDocumento(db, QStringLiteral("a"), 1));
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS")), 0);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM DETFAC WHERE SERIE='A'")), 0);
    // Limited to folio 1, since folios 2 and 3 of the same serie were stored above and are not
    // part of this deletion.
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE FOLIO=1")), 0);
}

#include "invoicing/ReglasCaptura.h"

// A postal code leads to its state and municipality keys, and these lead to the descriptions, the
// localities and the neighbourhoods. The rows are linked step by step: 06300 gives CMX and 015,
// and CMX belongs to country MEX.
TEST(ReglasCaptura, DomicilioPorCodigoPostal)
{
    EMPRESA(t);
    auto &db = t->db();
    // The company's catalogue row has a state but no municipality, so the key is added here before
    // the lookup can follow it.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE CAT_CODIGOPOSTAL SET C_MUNICIPIO='015' WHERE C_CODIGOPOSTAL='06300'")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES ('CMX', 'MEX', "
                                       "'Ciudad de México')")));
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_MUNICIPIO (C_MUNICIPIO, C_ESTADO, C_DESCRIPCION) VALUES ('015', "
                                       "'CMX', 'Cuauhtémoc')")));
    // Inserted in the reverse of alphabetical order, as the neighbourhoods below are, so that the
    // sorted lists checked later cannot come from the order of insertion.
    for (const char *l : {"Tlalpan", "Cuauhtémoc"})
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_LOCALIDAD (C_LOCALIDAD, C_ESTADO, C_DESCRIPCION) VALUES ('01', "
                                           "'CMX', ?)"),
                            {QString::fromUtf8(l)}));
    for (const char *c : {"Guerrero", "Buenavista"})
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES ('1', '06300', ?)"),
                            {QString::fromUtf8(c)}));
    const auto d = ConsultaCodigoPostal(db, QStringLiteral("06300"), QStringLiteral("MEX - México"));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->estado(), QStringLiteral("Ciudad de México"));
    EXPECT_EQ(d->municipio(), QStringLiteral("Cuauhtémoc"));
    EXPECT_EQ(d->localidades, (QStringList{QStringLiteral("Cuauhtémoc"), QStringLiteral("Tlalpan")}));
    EXPECT_EQ(d->colonias, (QStringList{QStringLiteral("Buenavista"), QStringLiteral("Guerrero")}));
    // A code that is not in the catalogue finds nothing, and neither does a country other than
    // MEX. The country key must be in capitals: "mex" is not accepted.
    EXPECT_FALSE(ConsultaCodigoPostal(db, QStringLiteral("0630"), QStringLiteral("MEX")).has_value());
    EXPECT_FALSE(ConsultaCodigoPostal(db, QStringLiteral("06300"), QStringLiteral("USA")).has_value());
    EXPECT_FALSE(ConsultaCodigoPostal(db, QStringLiteral("06300"), QStringLiteral("mex")).has_value());
}

// Runs the foreign trade check on its own with one change per case, then through the whole
// validation. A Mexican address is looked up in the catalogues, while a foreign one is not.
TEST(Validacion, ComercioExterior)
{
    EMPRESA(t);
    auto &db = t->db();
    // One complete Mexican address, for state NLE and postal code 64000, which is the address base
    // uses. The second state has an apostrophe in its name, doubled here because it is written
    // inside the SQL text.
    for (const char *sql : {"INSERT INTO CAT_PAIS (C_PAIS, DESCRIPCION) VALUES ('USA', 'Estados Unidos')",
                            "INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES ('NLE', 'MEX', 'Nuevo León')",
                            "INSERT INTO CAT_ESTADOS (C_ESTADO, C_PAIS, C_DESCRIPCION) VALUES ('XX', 'MEX', 'O''Higgins')",
                            "INSERT INTO CAT_CODIGOPOSTAL (C_CODIGOPOSTAL, C_ESTADO) VALUES ('64000', 'NLE')",
                            "INSERT INTO CAT_COLONIA (CLAVECOLONIA, CLAVECP, DESCOLONIA) VALUES ('1', '64000', 'Centro')",
                            "INSERT INTO CAT_LOCALIDAD (C_LOCALIDAD, C_ESTADO, C_DESCRIPCION) VALUES ('07', 'NLE', 'Monterrey')",
                            "INSERT INTO CAT_MUNICIPIO (C_MUNICIPIO, C_ESTADO, C_DESCRIPCION) VALUES ('039', 'NLE', 'Monterrey')"})
        ASSERT_TRUE(db.exec(QString::fromUtf8(sql))) << sql;
    // The starting point has to pass by itself, as the first case confirms; otherwise a refusal in
    // a later case could not be put down to its change.
    auto base = [] {
        DocumentoCaptura d = facturaBase();
        d.complementos = QStringLiteral("COMERCIO EXTERIOR");
        d.exportacion = QStringLiteral("02 - Definitiva con clave A1");
        d.direccion = QStringLiteral("AV. JUAREZ 100");
        d.pais = QStringLiteral("MEX - México");
        d.estado = QStringLiteral("Nuevo León");
        d.codigoPostal = QStringLiteral("64000");
        d.colonia = QStringLiteral("Centro");
        d.ciudad = QStringLiteral("Monterrey");
        d.delegacion = QStringLiteral("Monterrey");
        return d;
    };
    const QString ce = QStringLiteral("Validando Complemento Comercio Exterior");
    // An empty mensaje means that the capture must pass. The field name is given for the notices
    // that point to a control of the window and is empty for those that concern the document as a
    // whole.
    struct Caso {
        const char *nombre;
        std::function<void(DocumentoCaptura &, EntornoValidacion &)> cambia;
        QString mensaje, titulo, campo;
    } casos[] = {
        {"valido", [](DocumentoCaptura &, EntornoValidacion &) {}, {}, {}, {}},
        {"traslado sin exportacion 02",
         [](DocumentoCaptura &d, EntornoValidacion &e) {
             d.documento = kTraslado;
             d.exportacion = QStringLiteral("01 - No aplica");
             // The issuer is made equal to the receiver so that the RFC rule for transfers is met,
             // and the export code is the only thing wrong.
             e.rfcEmisor = d.rfc;
         },
         QStringLiteral("El campo \"Exportacion\" debe ser 02."), ce, {}},
        {"traslado a otro RFC",
         [](DocumentoCaptura &d, EntornoValidacion &e) {
             d.documento = kTraslado;
             // A transfer goes to the issuer itself, while an invoice or a credit note may not.
             // The cases that follow try both sides of that rule.
             e.rfcEmisor = QStringLiteral("EKU9003173C9");
         },
         QStringLiteral("El campo \"RFC Receptor\" debe ser Igual al RFC Emisor."), ce, {}},
        {"traslado al emisor",
         [](DocumentoCaptura &d, EntornoValidacion &e) {
             d.documento = kTraslado;
             e.rfcEmisor = d.rfc;
         },
         {}, {}, {}},
        {"factura al emisor",
         [](DocumentoCaptura &d, EntornoValidacion &e) {
             e.rfcEmisor = d.rfc;
             // Two faults at once, to fix the order: the RFC is reported and the property account
             // is not, so the RFC is checked first.
             e.cuentaPredialDialogo = QStringLiteral("123");
         },
         QStringLiteral("El campo \"RFC Receptor\" debe ser Diferente al RFC Emisor."), ce, {}},
        {"nota de credito al emisor",
         [](DocumentoCaptura &d, EntornoValidacion &e) {
             d.documento = kNotaCredito;
             e.rfcEmisor = d.rfc;
         },
         QStringLiteral("El campo \"RFC Receptor\" debe ser Diferente al RFC Emisor."), ce, {}},
        {"factura al RFC generico extranjero de un emisor igual",
         [](DocumentoCaptura &d, EntornoValidacion &e) {
             d.rfc = QStringLiteral("XEXX010101000");
             // The generic foreign RFC is exempt: it may equal the issuer's and the invoice still
             // passes.
             e.rfcEmisor = d.rfc;
         },
         {}, {}, {}},
        {"cuenta predial en el dialogo",
         [](DocumentoCaptura &, EntornoValidacion &e) { e.cuentaPredialDialogo = QStringLiteral("123"); },
         QStringLiteral("No debe Existir Cuenta Predial, Cuando lleva un Complemento de Comercio Exterior."), ce, {}},
        {"sin direccion", [](DocumentoCaptura &d, EntornoValidacion &) { d.direccion = QStringLiteral("  "); },
         QStringLiteral("El campo Direccion del Receptor es requerido."), QStringLiteral("NUVCFDIR"), QStringLiteral("txtDireccion")},
        {"sin codigo postal", [](DocumentoCaptura &d, EntornoValidacion &) { d.codigoPostal.clear(); },
         QStringLiteral("El campo Codigo Postal del Receptor es requerido."), QStringLiteral("NUVCFDIR"),
         QStringLiteral("txtCodigoPostal")},
        {"pais desconocido", [](DocumentoCaptura &d, EntornoValidacion &) { d.pais = QStringLiteral("ZZZ - Nada"); },
         QStringLiteral("El país no es Válido."), QStringLiteral("NUVCFDIR"), QStringLiteral("txtPais")},
        {"estado desconocido", [](DocumentoCaptura &d, EntornoValidacion &) { d.estado = QStringLiteral("O'Brien"); },
         QStringLiteral("El Estado no es Válido."), QStringLiteral("NUVFAC"), QStringLiteral("txtEstado")},
        {"estado con apostrofo", [](DocumentoCaptura &d, EntornoValidacion &) { d.estado = QStringLiteral("O'Higgins"); },
         {}, {}, {}},
        {"codigo postal desconocido", [](DocumentoCaptura &d, EntornoValidacion &) { d.codigoPostal = QStringLiteral("99999"); },
         QStringLiteral("El Código Postal no es Válido."), QStringLiteral("NUVFAC"), QStringLiteral("txtCodigoPostal")},
        {"colonia desconocida", [](DocumentoCaptura &d, EntornoValidacion &) { d.colonia = QStringLiteral("Otra"); },
         QStringLiteral("El Campo Colonia no es Válido."), QStringLiteral("NUVFAC"), QStringLiteral("txtColonia")},
        {"localidad desconocida", [](DocumentoCaptura &d, EntornoValidacion &) { d.ciudad = QStringLiteral("Otra"); },
         QStringLiteral("El Campo Ciudad (Localidad) no es Válido."), QStringLiteral("NUVCFDIR"), QStringLiteral("txtCiudad")},
        {"municipio desconocido", [](DocumentoCaptura &d, EntornoValidacion &) { d.delegacion = QStringLiteral("Otro"); },
         QStringLiteral("El Campo Delegacion (Municipio) no es Válido."), QStringLiteral("NUVFAC"),
         QStringLiteral("txtDelegacion")},
        {"colonia, localidad y municipio vacios",
         [](DocumentoCaptura &d, EntornoValidacion &) {
             // These three are optional. Left empty they are not looked up, but a value that is
             // given must be in its catalogue, as the cases above show.
             d.colonia.clear();
             d.ciudad.clear();
             d.delegacion.clear();
         },
         {}, {}, {}},
        {"extranjero no busca catalogos",
         [](DocumentoCaptura &d, EntornoValidacion &) {
             // USA is in the country catalogue, so the country check passes. TX and 78040 are in
             // no table here, and the capture passes because those lookups are made for Mexico
             // alone.
             d.pais = QStringLiteral("USA - Estados Unidos");
             d.estado = QStringLiteral("TX");
             d.codigoPostal = QStringLiteral("78040");
             d.colonia = QStringLiteral("Downtown");
         },
         {}, {}, {}},
    };
    for (const auto &c : casos) {
        DocumentoCaptura d = base();
        EntornoValidacion e = validacion();
        c.cambia(d, e);
        const std::optional<Aviso> a = ValidarComercioExterior(db, d, e);
        // When no notice is expected, a->mensaje appears in the failure message, but it is
        // evaluated only if the expectation fails, and then a does hold a notice.
        if (c.mensaje.isEmpty()) {
            EXPECT_FALSE(a) << c.nombre << ": " << a->mensaje.toStdString();
            continue;
        }
        ASSERT_TRUE(a) << c.nombre;
        EXPECT_EQ(a->mensaje, c.mensaje) << c.nombre;
        EXPECT_EQ(a->titulo, c.titulo) << c.nombre;
        EXPECT_EQ(a->campo, c.campo) << c.nombre;
        // The flag must be set exactly for the notices that name a control.
        EXPECT_EQ(a->datosGenerales, !c.campo.isEmpty()) << c.nombre;
    }

    // Within Generate: the check stops the document after the line checks.
    DocumentoCaptura d = base();
    d.estado = QStringLiteral("Atlantis");
    // No tax is staged in this test, so the one Yes answers the question about it and lets the
    // validation go on to the foreign trade check.
    ResultadoValidacion r = ValidarDocumento(db, d, validacion({true}));
    EXPECT_FALSE(r.continuar);
    ASSERT_FALSE(r.avisos.isEmpty());
    EXPECT_EQ(r.avisos.last().mensaje, QStringLiteral("El Estado no es Válido."));
    d.complementos.clear();
    // The state is still the unknown one. With the complement gone the document passes, so the
    // check depends on the complement and not on the address.
    EXPECT_TRUE(ValidarDocumento(db, d, validacion({true})).continuar);
}

// The pre-seal check sees the saved rows before they are kept: a refusal
// keeps none of them nor the folio, which the accepted save then takes.
TEST(Guardado, RevisadoRechazadoNoTomaFolio)
{
    NUV_TEST_DATABASE(t);
    QString err;
    ASSERT_TRUE(crearEmpresa(t->db(), &err)) << err.toStdString();
    auto &db = t->db();
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("1000"),
                  QStringLiteral("0.16"), QStringLiteral("160"));
    const DocumentoCaptura d = facturaBase();
    // The order matters. The refusal goes first and must leave the staged tax in place and folio 1
    // free; the accepted save then uses both.
    for (const bool conReparo : {true, false}) {
        SCOPED_TRACE(conReparo);
        QStringList reparos;
        qint64 visto = 0, folioVisto = 0;
        // The callback runs inside the save and reads through the same connection, so it sees the
        // new tax row and the folio even though they are not kept yet. The texts it returns come
        // back in reparos, and an empty list accepts the document.
        const ResultadoGuardado g = GuardarRevisado(
            db, d, QStringLiteral("A"), entorno(),
            [&](const QString &serie, qint64 folio) {
                folioVisto = folio;
                visto = cuenta(db, QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE SERIE=? AND FOLIO=?"), {serie, folio});
                return conReparo ? QStringList{QStringLiteral("la contraseña no abre la llave")} : QStringList{};
            },
            &reparos);
        // It is 1 in both rounds: the refused save had the number while it was being checked and
        // gave it back.
        EXPECT_EQ(folioVisto, 1);
        EXPECT_EQ(visto, 1);
        EXPECT_EQ(reparos.size(), conReparo ? 1 : 0);
        EXPECT_EQ(g.folio, conReparo ? 0 : 1);
        // Empty after a refusal too. The reasons travel in reparos, so a caller that looks only at
        // mensaje would take folio 0 for a silent failure.
        EXPECT_TRUE(g.mensaje.isEmpty());
        EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM FACTURAS")), conReparo ? 0 : 1);
        EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS")), conReparo ? 0 : 1);
        // The accepted save takes the staged taxes in its own commit; the
        // refused one leaves them for the retry.
        EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS")), conReparo ? 1 : 0);
        EXPECT_EQ(g.escalonadosGuardados, !conReparo);
    }
    // The staged tax went with folio 1, so this document is saved without one, and the next part
    // has to stage it again.
    EXPECT_EQ(GuardarDocumento(db, d, QStringLiteral("A"), entorno()).folio, 2);

    // A preview's save keeps them staged, as does a save that fails, and
    // only this user's rows under this capture's key go.
    stageImpuesto(db, kUsuario, 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"), QStringLiteral("1000"),
                  QStringLiteral("0.16"), QStringLiteral("160"));
    stageImpuesto(db, QStringLiteral("OTRO"), 7, 3, QStringLiteral("Traslado"), QStringLiteral("IVA"),
                  QStringLiteral("1000"), QStringLiteral("0.16"), QStringLiteral("160"));
    EntornoGuardado vista = entorno();
    // Mode 2 is the preview. It still writes the document and uses up folio 3, but it leaves the
    // staged rows for the real save.
    vista.modoOperacion = 2;
    const ResultadoGuardado p = GuardarDocumento(db, d, QStringLiteral("A"), vista);
    EXPECT_EQ(p.folio, 3);
    EXPECT_FALSE(p.escalonadosGuardados);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN=?"), {kUsuario}), 1);
    // ZZ is not configured, so the save fails before taking a number: the next one below gets 4,
    // right after the preview's 3.
    const ResultadoGuardado sinSerie = GuardarDocumento(db, d, QStringLiteral("ZZ"), entorno());
    EXPECT_EQ(sinSerie.folio, 0);
    EXPECT_FALSE(sinSerie.escalonadosGuardados);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN=?"), {kUsuario}), 1);
    const ResultadoGuardado g = GuardarDocumento(db, d, QStringLiteral("A"), entorno());
    EXPECT_EQ(g.folio, 4);
    EXPECT_TRUE(g.escalonadosGuardados);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM IMPUESTOS WHERE FOLIO=4")), 1);
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN=?"), {kUsuario}), 0);
    // The other user's row has the same temporary folio and control, so the user name is the one
    // thing that protects it from being deleted with the rest.
    EXPECT_EQ(cuenta(db, QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPUESTOS WHERE QUIEN='OTRO'")), 1);
}

// The texts the save upper-cases: accents and ñ to capitals, blanks folded
// five times, and a letter whose capital is not a single character kept.
TEST(Guardado, MayusculasLetraPorLetra)
{
    // Five passes, each turning pairs of blanks into one, bring 33 blanks to 17, 9, 5, 3 and then
    // 2, so two remain in the result. A single blank at either end is kept. The capitals of ß and
    // of the ligature would take two letters each, so those characters stay as they are.
    const struct {
        QString texto, esperado;
    } casos[] = {
        {QStringLiteral("josé  pérez ñandú"), QStringLiteral("JOSÉ PÉREZ ÑANDÚ")},
        {QStringLiteral(" güero 3.5% & cía "), QStringLiteral(" GÜERO 3.5% & CÍA ")},
        {QStringLiteral("straße"), QStringLiteral("STRAßE")},
        {QStringLiteral("\uFB01n"), QStringLiteral("\uFB01N")},
        {QStringLiteral("a") + QString(33, u' ') + QStringLiteral("b"), QStringLiteral("A  B")},
        {QStringLiteral("av. juarez 12 int. b-3, col. centro {z}"), QStringLiteral("AV. JUAREZ 12 INT. B-3, COL. CENTRO {Z}")},
        {QStringLiteral("calle  5 "), QStringLiteral("CALLE 5 ")},
    };
    for (const auto &c : casos)
        EXPECT_EQ(CONVERTIRMAY(c.texto), c.esperado) << c.texto.toStdString();
}
