/*
 * Builds the company database the invoicing tests run on and gives them a ready capture plus small
 * helpers to stage and read rows. The tables come first, from the program's schema steps; the
 * series, branches and catalogue rows follow and need those tables, and the build stops at the
 * first failure. The capture and the staged tax rows are tied by temporary folio 7 and line
 * control 3, so a test that stages taxes or customs data for the capture must pass those same
 * numbers.
 */
#include "Fixture.h"

#include "EmpresaReal.h"
#include "support/TestDb.h"
#include "platform/crypto/SecretBox.h"
#include "signing/db/RegistroSeries.h"

#include <tuple>

#include <gtest/gtest.h>

namespace nuv::invoicing::prueba {

namespace {
// One statement serves all rows, and the first row that fails ends the call with the table's name
// in error. Nothing inserted before the failure is undone here, and an empty list of rows
// succeeds.
bool ins(db::Db &db, const QString &tabla, const QStringList &cols, const QList<QVariantList> &filas, QString *error)
{
    const QString sql = db::insertStatement(tabla, cols);
    for (const auto &f : filas)
        if (!db.exec(sql, f)) {
            *error = tabla + QStringLiteral(": ") + db.lastError();
            return false;
        }
    return true;
}
} // namespace

static bool crearEmpresaDesdeCero(db::Db &db, QString *error);

bool crearEmpresa(db::Db &db, QString *error)
{
    // Made once per test program, copied for the tests after the first.
    static test::MadeOnce empresa;
    return empresa.apply(db, [&](bool *) { return crearEmpresaDesdeCero(db, error); }, error);
}

static bool crearEmpresaDesdeCero(db::Db &db, QString *error)
{
    // The company database as the program creates it, brought up to date by
    // the main window's whole chain (the transfer tables come from it).
    if (!test::CreaBaseEmpresa(db, error))
        return false;
    // Series through the series record, the password stored as it stores it.
    signing::RegistroSeries registro(
        db, QString(), signing::ProteccionClave(*crypto::SecretBox::fromKey(QByteArray(crypto::SecretBox::kKeyBytes, '\x5a'))));
    // Comes before the series are inserted: the series record stores the password in its protected
    // form, which needs the wider CLAVE column.
    if (!signing::AsegurarColumnaClave(db)) {
        *error = db.lastError();
        return false;
    }
    // Tests lean on this exact set. Serie A exists in branches 1 and 2, so each branch can number
    // it from 1, while NC and T belong to other document types, so an invoice that asks for NC is
    // refused.
    for (const auto &[serie, sucursal, tipo] : {std::tuple{"A", "1", "Facturas"}, std::tuple{"A", "2", "Facturas"},
                                                std::tuple{"NC", "1", "NotasCred"}, std::tuple{"T", "1", "Traslados"}}) {
        signing::SerieCsd s;
        s.serie = QString::fromLatin1(serie);
        s.sucursal = QString::fromLatin1(sucursal);
        s.tipoDocumento = QString::fromLatin1(tipo);
        if (!registro.insertar(s, QString())) {
            *error = QStringLiteral("CLAFIEL: ") + db.lastError();
            return false;
        }
    }
    // The descriptions carry accents, so the pairs are read as UTF-8; the table and column names
    // are plain ASCII and can be read as Latin-1.
    auto kd = [](std::initializer_list<std::pair<const char *, const char *>> v) {
        QList<QVariantList> f;
        for (const auto &[k, d] : v)
            f.append({QString::fromUtf8(k), QString::fromUtf8(d)});
        return f;
    };
    const QStringList kdCols{QStringLiteral("DESCRIPCION")};
    // Fits the catalogues filled with a key and a DESCRIPCION. Other columns stay unset, which is
    // why the regimes of CAT_USOCFDI are filled by a separate UPDATE at the end of the chain
    // below.
    auto cat = [&](const char *tabla, const char *clave, std::initializer_list<std::pair<const char *, const char *>> v) {
        return ins(db, QString::fromLatin1(tabla), {QString::fromLatin1(clave), QStringLiteral("DESCRIPCION")}, kd(v), error);
    };
    // The && chain stops at the first table that fails, with its name already in error. The two
    // branches lie in different states, 06300 in CMX and 22000 in BCN, so that their local times
    // can be told apart.
    return ins(db, QStringLiteral("SUCURSALES"), {QStringLiteral("SUCURSAL"), QStringLiteral("REGIMEN"), QStringLiteral("CP")},
               {{QStringLiteral("1"), QStringLiteral("601"), QStringLiteral("06300")},
                {QStringLiteral("2"), QStringLiteral("612"), QStringLiteral("22000")}},
               error) &&
           ins(db, QStringLiteral("CAT_CODIGOPOSTAL"), {QStringLiteral("C_CODIGOPOSTAL"), QStringLiteral("C_ESTADO")},
               {{QStringLiteral("06300"), QStringLiteral("CMX")}, {QStringLiteral("22000"), QStringLiteral("BCN")}}, error) &&
           cat("CAT_FORMAPAGO", "C_FORMAPAGO", {{"01", "Efectivo"}, {"03", "Transferencia electrónica de fondos"},
                                                {"99", "Por definir"}}) &&
           cat("CAT_METODOPAGO", "C_METODOPAGO", {{"PUE", "Pago en una sola exhibición"},
                                                  {"PPD", "Pago en parcialidades o diferido"}}) &&
           cat("CAT_MONEDA", "C_MONEDA", {{"MXN", "Peso Mexicano"}, {"USD", "Dolar americano"}, {"XXX", "Ninguna"}}) &&
           cat("CAT_TIPODECOMPROBANTE", "C_TIPODECOMPROBANTE", {{"I", "Ingreso"}, {"E", "Egreso"}, {"T", "Traslado"}}) &&
           cat("CAT_USOCFDI", "C_USOCFDI", {{"G01", "Adquisición de mercancías"}, {"G02", "Devoluciones"},
                                            {"G03", "Gastos en general"}, {"S01", "Sin efectos fiscales."}}) &&
           cat("CAT_REGIMENFISCAL", "C_REGIMENFISCAL", {{"601", "General de Ley Personas Morales"},
                                                        {"612", "Personas Físicas con Actividades Empresariales"},
                                                        {"616", "Sin obligaciones fiscales"}}) &&
           cat("CAT_TIPORELACION", "C_TIPORELACION", {{"01", "Nota de crédito de los documentos relacionados"}}) &&
           cat("CAT_PERIODICIDAD", "C_PERIODICIDAD", {{"01", "Diario"}, {"04", "Mensual"}}) &&
           cat("CAT_MESES", "C_MESES", {{"01", "Enero"}, {"02", "Febrero"}}) &&
           cat("CAT_PAIS", "C_PAIS", {{"MEX", "México"}}) &&
           cat("CAT_IMPUESTO", "C_IMPUESTO", {{"001", "ISR"}, {"002", "IVA"}, {"003", "IEPS"}}) &&
           db.exec(QStringLiteral("UPDATE CAT_USOCFDI SET C_REGIMENFISCALRECEPTOR='601, 612, 616'"));
}

// A failed open comes back as null, and so does a connection that cannot switch to the company
// database, which is dropped here. Callers therefore have a single check to make.
std::unique_ptr<db::Db> abrirOtra(const db::ConnectionSettings &s)
{
    auto db = db::Db::open(s);
    if (db && !db->use(kEmpresa))
        return nullptr;
    return db;
}

// The amounts agree with each other: 2 x 500 = 1000, and 16 % of that is 160. The subtotal and the
// totals are left unset, so a test that reads them must run the totals functions first.
DocumentoCaptura facturaBase()
{
    DocumentoCaptura d;
    d.documento = kFactura;
    d.sucursal = QStringLiteral("1");
    d.serie = QStringLiteral("A");
    d.moneda = QStringLiteral("MXN - Peso Mexicano");
    d.tipoCambio = text::Decimal::fromString(QStringLiteral("1"));
    // Catalogue values are written as key, dash and description. The save keeps the key alone for
    // most of them, here 03, but stores the country as whole text.
    d.formaPago = QStringLiteral("03 - Transferencia electrónica de fondos");
    d.metodoPago = QStringLiteral("PUE - Pago en una sola exhibición");
    d.tipoDeComprobante = QStringLiteral("I - Ingreso");
    d.usoCFDI = QStringLiteral("G03 - Gastos en general");
    d.regimenFiscalReceptor = QStringLiteral("601 - General de Ley Personas Morales");
    d.exportacion = QStringLiteral("01 - No aplica");
    // The apostrophe shows that a name passes through SQL as plain data. The doubled blanks and
    // small accented letters of the address and the line description exercise the folding and
    // upper-casing done at save.
    d.nombre = QStringLiteral("O'BRIEN Y ASOCIADOS");
    d.rfc = QStringLiteral("URE180429TM6");
    d.codigoPostal = QStringLiteral("86991");
    d.direccion = QStringLiteral("calle  del río 5");
    d.pais = QStringLiteral("MEX - México");
    d.lugarExpedicion = QStringLiteral("06300");
    d.regimen = QStringLiteral("601");
    d.ingresoPor = QStringLiteral("VENTA");
    d.porcentajeIva = text::Decimal::fromString(QStringLiteral("16"));
    d.folioTempImpuestos = 7;
    d.folioTempAduanas = 7;
    PartidaCaptura p;
    p.articulo = QStringLiteral("SERV1");
    p.descripcion = QStringLiteral("asesoría  técnica");
    p.cantidad = text::Decimal::fromString(QStringLiteral("2"));
    p.unidad = QStringLiteral("SERVICIO");
    p.precio = text::Decimal::fromString(QStringLiteral("500"));
    p.impuesto = text::Decimal::fromString(QStringLiteral("160"));
    p.importe = text::Decimal::fromString(QStringLiteral("1000"));
    p.claveProdServ = QStringLiteral("43211500");
    p.claveUnidad = QStringLiteral("E48");
    p.control = 3;
    p.objetoImp = QStringLiteral("02");
    d.partidas = {p};
    return d;
}

// The tax is bound twice, as IMPUESTO and as DESCRIPCIONIMPUESTO, so a caller that passes 002
// stages a row whose description is also 002. Partida 1, article SERV1 and the factor type are
// fixed. A failed ASSERT leaves this helper but not the test that called it.
void stageImpuesto(db::Db &db, const QString &usuario, qint64 folioTemp, qint64 control, const QString &clase,
                   const QString &impuesto, const QString &base, const QString &tasa, const QString &importe)
{
    ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO TEMP_IMPUESTOS (CONTROL, PARTIDA, ARTICULO, RETENCIONOTRASLADO, BASE, "
                                       "IMPUESTO, DESCRIPCIONIMPUESTO, TIPOFACTOR, TASAOCUOTA, IMPORTE, FOLIO_TEMP, QUIEN) "
                                       "VALUES (?, 1, 'SERV1', ?, ?, ?, ?, 'Tasa', ?, ?, ?, ?)"),
                        {control, clase, base, impuesto, impuesto, tasa, importe, folioTemp, usuario}))
        << db.lastError().toStdString();
}

// Reads the first row alone, in the order of the SELECT. With no row, or a failed query, the list
// is empty, so a caller should check its size before using an index.
QVariantList fila(db::Db &db, const QString &sql, const QVariantList &params)
{
    QVariantList r;
    db::Query q = db.query(sql, params);
    EXPECT_TRUE(q.ok()) << q.error().toStdString();
    if (q.next())
        for (int i = 0; i < q.columnCount(); ++i)
            r << q.value(i);
    return r;
}

// A result that is missing or not a number converts to 0, the same value as a true count of zero.
qint64 cuenta(db::Db &db, const QString &sql, const QVariantList &params)
{
    return db.scalar(sql, params).toLongLong();
}

} // namespace nuv::invoicing::prueba
