// The Carta Porte 3.1 complement of documents captured through the staging
// and saved: generated, sealed and checked by the SAT's own schema and
// transform, one case per transport; and the refusals of incomplete data.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "EmpresaReal.h"
#include "cartaporte/CartaPorte31.h"
#include "cartaporte/IdCCP.h"
#include "cartaporte/StagingCartaPorte.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <functional>
#include <string_view>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using test::EmpresaReal;

namespace {

using Datos = QList<QPair<QString, QVariant>>;
// Prefix that estaga puts before each table name, so "CP2_UBICACIONES" is written to
// TEMP_CP2_UBICACIONES. The raw SQL in cabecera and in the refusal cases spells the prefix out in
// full.
const QString kTemp = QStringLiteral("TEMP_");

// Holds one company database and one staged capture. crea has to run first, because the other
// helpers write under the key it fills. Then come base and one transport, in either order, and
// guarda last, which turns the staged rows into a document.
struct Fixture {
    EmpresaReal emp;
    // Key shared by every staged row, the header update and guarda. crea sets usuario and folio;
    // serie keeps its default.
    LlaveStaging k;
    db::Db &db() { return emp.db(); }

    // Uses ASSERT, which returns only from this helper, so a caller that must stop on failure has
    // to wrap the call in ASSERT_NO_FATAL_FAILURE.
    void crea(test::TestDatabase &t)
    {
        QString e;
        ASSERT_TRUE(emp.crear(t.db(), t.settings(), &e)) << e.toStdString();
        InstalaGuardadoCartaPorte();
        InstalaCartaPorte31();
        k.usuario = EmpresaReal::kUsuario;
        // The branch, user and workstation given here are the same ones estaga writes in SUCURSAL,
        // QUIEN and DONDE. A folio of zero or less counts as failure, with the reason in e.
        k.folio = NuevoFolioTempCartaPorte(db(), k.usuario, QStringLiteral("1"), EmpresaReal::kEquipo, &e);
        ASSERT_GT(k.folio, 0) << e.toStdString();
    }

    // A row of a staging table as the capture dialogs write it.
    void estaga(const QString &tabla, const Datos &datos)
    {
        // Column names and values are two parallel lists: six key fields first, then one entry in
        // each list per pair in datos. Adding a fixed column means adding its value at the same
        // position in valores.
        QStringList columnas{QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"), QStringLiteral("FOLIO"),
                             QStringLiteral("QUE"), QStringLiteral("QUIEN"), QStringLiteral("DONDE")};
        QVariantList valores{QStringLiteral("1"), k.serie, k.folio, QStringLiteral("A"), k.usuario, EmpresaReal::kEquipo};
        for (const auto &[c, v] : datos) {
            columnas << c;
            valores << v;
        }
        // The values travel as a list beside the statement and not inside its text, so staged text
        // such as D'ACERO needs no SQL quoting by the caller.
        ASSERT_TRUE(db().exec(db::insertStatement(kTemp + tabla, columnas), valores)) << db().lastError().toStdString();
    }
    // Fills the header by UPDATE and not by INSERT, so the row for this key must already be there
    // when it runs. Pairs in mas are appended after the five fixed columns.
    void cabecera(const QString &tipo, const Datos &mas = {})
    {
        QString e;
        // The result may be empty, so it is asserted before *id is read below.
        const auto id = GenerarIdCCP(&e);
        ASSERT_TRUE(id) << e.toStdString();
        QStringList sets{QStringLiteral("VERSION = ?"), QStringLiteral("TRANSPINTERNAC = ?"), QStringLiteral("IDCCP = ?"),
                         QStringLiteral("TIPOCARTAPORTE = ?"), QStringLiteral("TOTALDISTREC = ?")};
        // The 150.5 total equals the distance base gives the destination, the one location that
        // carries a distance. Change both together.
        QVariantList v{QStringLiteral("3.1"), QStringLiteral("No"), *id, tipo, 150.5};
        for (const auto &[c, x] : mas) {
            sets << c + QStringLiteral(" = ?");
            v << x;
        }
        // The key values go in last because their placeholders stand in the WHERE, after all those
        // of the SET. With no extra pairs that makes 5 + 3 = 8 values, and each extra pair adds
        // one before the key.
        v << k.serie << k.folio << k.usuario;
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET %1 WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?")
                                  .arg(sets.join(QStringLiteral(", "))),
                              v))
            << db().lastError().toStdString();
    }

    // Two locations, one goods line carried between them, one driver: what
    // every transport shares.
    void base(const QString &tipo)
    {
        cabecera(tipo);
        // Arrival falls 24 hours 30 minutes after departure, which keeps the two locations in
        // chronological order.
        const QDateTime sale(QDate(2025, 3, 5), QTime(8, 30, 0)), llega(QDate(2025, 3, 6), QTime(9, 0, 0));
        // The apostrophe and ampersand in the name are deliberate test data: the first test looks
        // for exactly this name, escaped once, in the generated XML.
        estaga(QStringLiteral("CP2_UBICACIONES"),
               {{QStringLiteral("PARTIDAUBICACIONES"), 1}, {QStringLiteral("TIPOUBICACION"), QStringLiteral("Origen")},
                {QStringLiteral("IDUBICACION"), QStringLiteral("OR000001")},
                {QStringLiteral("RFCREMITENTEDESTINATARIO"), QStringLiteral("EKU9003173C9")},
                {QStringLiteral("NOMBREREMITENTEDESTINATARIO"), QStringLiteral("ALMACENES O'HARA & HIJOS")},
                {QStringLiteral("FECHAHORASALIDALLEGADA"), sale}});
        // IDUBICACION is repeated as IDDESTINO in the quantity row further down, and
        // PARTIDAUBICACIONES 2 is the number the refusal cases use to pick this row.
        estaga(QStringLiteral("CP2_UBICACIONES"),
               {{QStringLiteral("PARTIDAUBICACIONES"), 2}, {QStringLiteral("TIPOUBICACION"), QStringLiteral("Destino")},
                {QStringLiteral("IDUBICACION"), QStringLiteral("DE000002")},
                {QStringLiteral("RFCREMITENTEDESTINATARIO"), EmpresaReal::kRfcCliente},
                {QStringLiteral("FECHAHORASALIDALLEGADA"), llega}, {QStringLiteral("DISTANCIARECORRIDA"), 150.5}});
        // One address per location: PARTIDAUBIC takes the values 1 and 2 that the two rows above
        // have in PARTIDAUBICACIONES. The angle brackets in the street add characters that XML
        // must escape.
        for (int u : {1, 2})
            estaga(QStringLiteral("CP2_U_UBICACIONESDOMICILIO"),
                   {{QStringLiteral("PARTIDAUBIC"), u}, {QStringLiteral("PARTIDAUBICDOMIC"), 1},
                    {QStringLiteral("CALLE"), QStringLiteral("AV. REFORMA <NORTE>")}, {QStringLiteral("ESTADO"), QStringLiteral("CMX")},
                    {QStringLiteral("PAIS"), QStringLiteral("MEX")}, {QStringLiteral("CODIGOPOSTAL"), QStringLiteral("06300")}});
        // Totals agree with the single goods line staged next: 12.5 of weight and a count of 1. A
        // second goods line would need both raised.
        estaga(QStringLiteral("CP2_MERCANCIAS"), {{QStringLiteral("PESOBRUTOTOTAL"), 12.5}, {QStringLiteral("UNIDADPESO"), QStringLiteral("KGM")},
                                                  {QStringLiteral("NUMTOTALMERCANCIAS"), 1}});
        estaga(QStringLiteral("CP2_M_MERCANCIA"),
               {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("BIENESTRANSP"), QStringLiteral("31181701")},
                {QStringLiteral("DESCRIPCION"), QStringLiteral("TORNILLOS 3/4\" D'ACERO & LATÓN")}, {QStringLiteral("CANTIDAD"), 10},
                {QStringLiteral("CLAVEUNIDAD"), QStringLiteral("H87")}, {QStringLiteral("PESOENKG"), 12.5}});
        estaga(QStringLiteral("CP2_M_MERCANCIAGUIASIDENTIFICACION"),
               {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("PARTIDAMERCGUIA"), 1},
                {QStringLiteral("NUMEROGUIAIDENTIFICACION"), QStringLiteral("GUIA000123")},
                {QStringLiteral("DESCRIPGUIAIDENTIFICACION"), QStringLiteral("CAJA DE CARTÓN")},
                {QStringLiteral("PESOGUIAIDENTIFICACION"), 12.5}});
        estaga(QStringLiteral("CP2_M_MERCANCIACANTIDADTRANSPORTA"),
               {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("PARTIDAMERCCANTTRANSP"), 1}, {QStringLiteral("CANTIDAD"), 10},
                {QStringLiteral("IDORIGEN"), QStringLiteral("OR000001")}, {QStringLiteral("IDDESTINO"), QStringLiteral("DE000002")}});
        // The only figure in the capture, so hiding this row leaves the complement with none,
        // which is what the TiposFigura refusal case does.
        estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"),
               {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("01")},
                {QStringLiteral("RFCFIGURA"), QStringLiteral("VAAM130719H60")}, {QStringLiteral("NUMLICENCIA"), QStringLiteral("LIC-0001")},
                {QStringLiteral("NOMBREFIGURA"), QStringLiteral("JOSÉ D'ANGELO & CÍA")}});
    }

    // Three single rows without a line number, since a capture has one road transport. Only tests
    // whose header type is "Federal" call it.
    void autotransporte()
    {
        estaga(QStringLiteral("CP2_M_AUTOTRANSPORTE"),
               {{QStringLiteral("PERMSCT"), QStringLiteral("TPAF01")}, {QStringLiteral("NUMPERMISOSCT"), QStringLiteral("0X2XTXZ0X5X0X3X2X1X0")}});
        estaga(QStringLiteral("CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR"),
               {{QStringLiteral("CONFIGVEHICULAR"), QStringLiteral("C2")}, {QStringLiteral("PLACASVM"), QStringLiteral("501AAA")},
                {QStringLiteral("ANIOMODELOV"), 2020}, {QStringLiteral("PESOBRUTOVEHICULAR"), 3.5}});
        // Insurance is staged in a table of its own, yet the XML must nest it within the road
        // transport element; the first test checks that position.
        estaga(QStringLiteral("CP2_M_AUTOTRANSPORTESEGUROS"),
               {{QStringLiteral("ASEGURARESPCIVIL"), QStringLiteral("SEGUROS L'ÉTOILE & CO")},
                {QStringLiteral("POLIZARESPCIVIL"), QStringLiteral("POL-123")}});
    }

    // Any documento other than kFactura is captured as a transfer. The link to the staged data is
    // folioTempCP alone. Tests call this repeatedly with the same folio, so they rely on the
    // staged rows outliving a save. Callers read a returned folio of zero or less as a refusal
    // explained in error.
    EmpresaReal::Guardado guarda(const QString &documento, QString *error)
    {
        EmpresaReal::Captura c = documento == invoicing::kFactura ? EmpresaReal::capturaFactura() : EmpresaReal::capturaTraslado();
        c.complementos = QStringLiteral("CARTA PORTE");
        c.versionCartaPorte = QStringLiteral("3.1");
        c.folioTempCP = k.folio;
        return emp.captura(c, error);
    }

    // Zero means that no electronic data was recorded for this document, which is how the refusal
    // test tells that it stopped before sealing.
    qint64 filasElectronicas(const EmpresaReal::Guardado &g)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})
            .toLongLong();
    }
};

// The SAT's schema, transform and seal check of a generated file, copied
// under test-output/cfdi/ with the cadena the program sealed.
void checaSat(db::Db &db, const EmpresaReal::Guardado &g, const QString &rutaXml, const QString &nombre)
{
    // The engine name is part of the directory, so runs against different database engines keep
    // separate output.
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/cfdi/cartaporte31_") +
                        test::testEngineName();
    QDir().mkpath(dir);
    const QString copia = dir + QLatin1Char('/') + nombre + QStringLiteral(".xml");
    // QFile::copy does not overwrite, so a copy left by an earlier run would make the next step
    // fail. The result is ignored because on a first run there is nothing to remove.
    QFile::remove(copia);
    ASSERT_TRUE(QFile::copy(rutaXml, copia)) << rutaXml.toStdString();
    QFile cadena(dir + QLatin1Char('/') + nombre + QStringLiteral(".cadena"));
    ASSERT_TRUE(cadena.open(QIODevice::WriteOnly));
    cadena.write(db.scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})
                     .toString()
                     .toUtf8());
    // Closing flushes the text to disk before the checker, a separate process, opens the file.
    cadena.close();
    QProcess check;
    // Merges error output into standard output, so the single readAll below carries everything the
    // failure messages need.
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(test::satDir() + QStringLiteral("/check"), {copia, cadena.fileName()});
    // Waits up to 300000 ms, five minutes. A checker that cannot be started also ends here, as
    // waitForFinished then returns false.
    ASSERT_TRUE(check.waitForFinished(300000));
    const QString salida = QString::fromUtf8(check.readAll());
    EXPECT_EQ(check.exitCode(), 0) << salida.toStdString();
    // Exit code zero is not taken as enough: these two lines must appear too, showing that the
    // cadena comparison and the seal verification were really carried out.
    EXPECT_TRUE(salida.contains(QStringLiteral("check: cadena: same as"))) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("check: seal: verified"))) << salida.toStdString();
}

// A file that cannot be opened gives an empty array, not an error. The tests notice because the
// elements they look for are then absent from the text.
QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Stages one road capture and saves it twice, as invoice and as transfer, so both document types
// are built from identical data.
TEST(CartaPorte31, FacturaYTrasladoPorAutotransporteSellados)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    // A fatal assertion inside a helper returns only from that helper. This wrapper also ends the
    // test, so nothing runs on a half-built capture.
    ASSERT_NO_FATAL_FAILURE(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());

    for (const QString &doc : {invoicing::kFactura, invoicing::kTraslado}) {
        SCOPED_TRACE(doc.toStdString());
        QString e;
        const EmpresaReal::Guardado g = f.guarda(doc, &e);
        ASSERT_GT(g.folio, 0) << e.toStdString();
        const cfdi40::ResultadoGeneracion r = f.emp.genera(g);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        const QString xml = QString::fromUtf8(leer(r.rutaXml));
        // Values escaped once, apostrophes as written, insurance inside the road transport.
        EXPECT_TRUE(xml.contains(QStringLiteral("NombreRemitenteDestinatario=\"ALMACENES O&apos;HARA &amp; HIJOS\"")) ||
                    xml.contains(QStringLiteral("NombreRemitenteDestinatario=\"ALMACENES O'HARA &amp; HIJOS\"")))
            << xml.toStdString();
        // A doubled apostrophe, as in O''HARA, would mean that SQL quoting had leaked into the
        // stored or generated text.
        EXPECT_FALSE(xml.contains(QStringLiteral("''")));
        // Text escaped twice would turn & into &amp;amp; instead of &amp;.
        EXPECT_FALSE(xml.contains(QStringLiteral("&amp;amp;")));
        EXPECT_FALSE(xml.contains(QStringLiteral("Falta")));
        // indexOf gives -1 for an absent element, and the two comparisons cover that: without
        // Seguros, -1 cannot be greater than the other index, and without the closing tag nothing
        // found is less than -1.
        const qsizetype seguros = xml.indexOf(QStringLiteral("<cartaporte31:Seguros"));
        EXPECT_GT(seguros, xml.indexOf(QStringLiteral("<cartaporte31:Autotransporte")));
        EXPECT_LT(seguros, xml.indexOf(QStringLiteral("</cartaporte31:Autotransporte>")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<cartaporte31:GuiasIdentificacion")));
        // Each document gets its own file name, so the transfer does not replace the invoice's
        // copy in the shared directory.
        ASSERT_NO_FATAL_FAILURE(checaSat(f.db(), g, r.rutaXml, doc == invoicing::kFactura ? QStringLiteral("factura_auto")
                                                                                          : QStringLiteral("traslado_auto")));
    }
}

// Each case takes one required value away from a complete capture and puts
// it back: the document is refused before sealing with the value named, and
// no electronic-data row is written.
TEST(CartaPorte31, DatosIncompletosSeRechazanAntesDeSellar)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    ASSERT_NO_FATAL_FAILURE(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());

    // quita damages the staged data, repone undoes it, and nombrado is the text the refusal must
    // contain.
    struct Caso {
        const char *quita, *repone, *nombrado;
    };
    // Negating FOLIO moves a row out of the capture's key without deleting it, and the same
    // statement brings it back: 7 becomes -7, then 7 again. The statements have no key in their
    // WHERE, which works because this test stages a single capture. The international case
    // restores only TRANSPINTERNAC, so the insurance case after it runs with the other three
    // columns still filled.
    const Caso casos[] = {
        {"UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET ESTADO = NULL WHERE PARTIDAUBIC = 2",
         "UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET ESTADO = 'CMX' WHERE PARTIDAUBIC = 2", "Estado"},
        {"UPDATE TEMP_CP2_UBICACIONES SET FOLIO = -FOLIO WHERE PARTIDAUBICACIONES = 2",
         "UPDATE TEMP_CP2_UBICACIONES SET FOLIO = -FOLIO WHERE PARTIDAUBICACIONES = 2", "dos ubicaciones"},
        {"UPDATE TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA SET IDDESTINO = ''",
         "UPDATE TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA SET IDDESTINO = 'DE000002'", "IDDestino"},
        {"UPDATE TEMP_CP2_FT_TIPOSFIGURA SET FOLIO = -FOLIO", "UPDATE TEMP_CP2_FT_TIPOSFIGURA SET FOLIO = -FOLIO", "TiposFigura"},
        {"UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = 'Sí', ENTRADASALIDAMERC = 'Salida', PAISORIGENDESTINO = 'USA', "
         "VIAENTRADASALIDA = '01'",
         "UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = 'No'", "RegimenAduanero"},
        {"UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZARESPCIVIL = NULL",
         "UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZARESPCIVIL = 'POL-123'", "PolizaRespCivil"},
    };
    // All cases share one database and run in order, so a repone that fails ends the test instead
    // of letting its damage reach the next case.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombrado);
        ASSERT_TRUE(f.db().exec(QString::fromUtf8(c.quita))) << f.db().lastError().toStdString();
        QString e;
        const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
        // A refusal may come at either of two points: guarda returns no folio and explains itself
        // in e, or the document is saved and genera reports the errors. motivo holds whichever
        // applies.
        QString motivo = e;
        if (g.folio > 0) {
            const cfdi40::ResultadoGeneracion r = f.emp.genera(g);
            EXPECT_FALSE(r.ok);
            motivo = r.errores.join(u'\n');
            EXPECT_EQ(f.filasElectronicas(g), 0);
        }
        EXPECT_TRUE(motivo.contains(QString::fromUtf8(c.nombrado))) << motivo.toStdString();
        // Rejects the general message that the document cannot be generated yet, so a case passes
        // only on a refusal about its own missing value.
        EXPECT_FALSE(motivo.contains(QStringLiteral("todavía no se puede generar"))) << motivo.toStdString();
        ASSERT_TRUE(f.db().exec(QString::fromUtf8(c.repone))) << f.db().lastError().toStdString();
    }
    // Counts the whole table, so it also covers cases refused while saving, which have no folio to
    // look up.
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")).toLongLong(), 0);
}

// Sea, air and rail: the transport node each type selects, sealed and
// checked by the SAT the same way.
TEST(CartaPorte31, MaritimoAereoYFerroviarioSellados)
{
    NUV_REQUIRE_SAT();
    // transporte receives the fixture as an argument because each case builds its own inside the
    // loop, after this list exists.
    struct Caso {
        const char *tipo, *archivo, *elemento;
        std::function<void(Fixture &)> transporte;
    };
    const QList<Caso> casos{
        {"Maritimo", "factura_maritimo", "<cartaporte31:TransporteMaritimo",
         [](Fixture &f) {
             f.estaga(QStringLiteral("CP2_M_TRANSPORTEMARITIMO"),
                      {{QStringLiteral("TIPOEMBARCACION"), QStringLiteral("B01")}, {QStringLiteral("MATRICULA"), QStringLiteral("MX12345")},
                       {QStringLiteral("NUMEROOMI"), QStringLiteral("IMO1234567")}, {QStringLiteral("NACIONALIDADEMBARC"), QStringLiteral("MEX")},
                       {QStringLiteral("UNIDADESDEARQBRUTO"), 1500.25}, {QStringLiteral("TIPOCARGA"), QStringLiteral("CGS")},
                       {QStringLiteral("ESLORA"), 120.5}, {QStringLiteral("MANGA"), 20.125},
                       {QStringLiteral("NOMBREAGENTENAVIERO"), QStringLiteral("AGENCIA O'NEIL & SOCIOS")},
                       {QStringLiteral("NUMAUTORIZACIONAVIERO"), QStringLiteral("ANC001/2022")}});
             f.estaga(QStringLiteral("CP2_M_TRANSPORTEMARITIMOCONTENEDOR"),
                      {{QStringLiteral("PARTIDATRANSMARITCONT"), 1}, {QStringLiteral("TIPOCONTENEDOR"), QStringLiteral("CM001")},
                       {QStringLiteral("MATRICULACONTENEDOR"), QStringLiteral("ABCU1234567")}});
             // Only the sea case stages this weight detail. Its figures agree with each other and
             // with the goods line: gross 13 = net 12.5 + tare 0.5, and the net equals the line's
             // PESOENKG.
             f.estaga(QStringLiteral("CP2_M_MERCANCIADETALLEMERCANCIA"),
                      {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("UNIDADPESOMERC"), QStringLiteral("KGM")},
                       {QStringLiteral("PESOBRUTO"), 13}, {QStringLiteral("PESONETO"), 12.5}, {QStringLiteral("PESOTARA"), 0.5}});
         }},
        {"Aereo", "factura_aereo", "<cartaporte31:TransporteAereo",
         [](Fixture &f) {
             f.estaga(QStringLiteral("CP2_M_TRANSPORTEAEREO"),
                      {{QStringLiteral("PERMSCT"), QStringLiteral("TPTA01")}, {QStringLiteral("NUMPERMISOSCT"), QStringLiteral("PERM-AIR-1")},
                       {QStringLiteral("NUMEROGUIA"), QStringLiteral("1234567890ABC")}, {QStringLiteral("CODIGOTRANSPORTISTA"), QStringLiteral("CA001")},
                       {QStringLiteral("NOMBREEMBARCADOR"), QStringLiteral("EMBARQUES D'ORO & CÍA")}});
         }},
        {"Ferroviario", "factura_ferroviario", "<cartaporte31:TransporteFerroviario",
         [](Fixture &f) {
             f.estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIO"),
                      {{QStringLiteral("TIPODESERVICIO"), QStringLiteral("TS01")}, {QStringLiteral("TIPODETRAFICO"), QStringLiteral("TT01")}});
             f.estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"),
                      {{QStringLiteral("PARTIDATRANSPFERROVDER"), 1}, {QStringLiteral("TIPODEDERECHOSDEPASO"), QStringLiteral("CDP001")},
                       {QStringLiteral("KILOMETRAJEPAGADO"), 12.3}});
             // Two wagons with distinct numbers, registrations and guides, so that the element
             // count below proves repeated rows are all written.
             for (int carro : {1, 2})
                 f.estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIOCARRO"),
                          {{QStringLiteral("PARTIDATRANSPFERROVCARRO"), carro}, {QStringLiteral("TIPOCARRO"), QStringLiteral("TC01")},
                           {QStringLiteral("MATRICULACARRO"), QStringLiteral("MATRIC%1").arg(carro)},
                           {QStringLiteral("GUIACARRO"), QStringLiteral("GUIA%1").arg(carro)}, {QStringLiteral("TONELADASNETASCARRO"), 6.25}});
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        // A new database and fixture per case, so the transport rows of one type are never present
        // when the next is generated.
        NUV_TEST_DATABASE(t);
        Fixture f;
        ASSERT_NO_FATAL_FAILURE(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QString::fromLatin1(c.tipo)));
        c.transporte(f);
        QString e;
        const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
        ASSERT_GT(g.folio, 0) << e.toStdString();
        const cfdi40::ResultadoGeneracion r = f.emp.genera(g);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        const QString xml = QString::fromUtf8(leer(r.rutaXml));
        // elemento has no closing bracket, so it matches whether or not attributes follow the
        // name.
        EXPECT_TRUE(xml.contains(QString::fromLatin1(c.elemento)));
        // The space after Carro keeps longer element names with the same beginning out of the
        // count. string_view makes the comparison one of text; two plain char pointers would
        // compare addresses. Rail expects 2 and the other types 0.
        EXPECT_EQ(xml.count(QStringLiteral("<cartaporte31:Carro ")), c.tipo == std::string_view("Ferroviario") ? 2 : 0);
        ASSERT_NO_FATAL_FAILURE(checaSat(f.db(), g, r.rutaXml, QString::fromLatin1(c.archivo)));
    }
}
