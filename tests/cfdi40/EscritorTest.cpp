// The XML and the cadena of each document kind, checked by the SAT's own
// schemas and cadena transform, with the seal verified over that cadena.

#include "Apoyo.h"

#include "cfdi40/Detallista40.h"
#include "cfdi40/EstructuraDetallista.h"
#include "cfdi40/Render40.h"
#include "cfdi40/Salida.h"
#include "cfdi40/Validacion40.h"
#include "support/TestDb.h"
#include "platform/xml/Dom.h"
#include "support/TestPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <thread>

using namespace nuv::cfdi40;
using namespace nuv::cfdi40::prueba;

namespace {

// Parses the amount from its decimal text, so a value such as 0.106667 reaches the model with
// exactly the digits written here and does not pass through a double. The text is read as Latin-1,
// which is enough for digits, sign and point.
Decimal D(const char *s) { return Decimal::fromString(QString::fromLatin1(s)); }

// One document kind: a name and the change that turns a fresh facturaBase() into it. The name is
// also the key in revisados(), the suffix of the generated test and what
// LineasConLaSangriaDeSuNodo looks a case up by, so it has to be unique and made of letters,
// digits and underscores.
struct Caso {
    const char *nombre;
    std::function<void(Comprobante40 &)> preparar;
};

// Turns the base invoice into a sale to the general public for the period given. The receiver's
// postal code is copied from lugarExpedicion, so a case that changes the place of issue must do so
// before calling this. The loop rewrites the concepts present at the call; one appended afterwards
// keeps its own unit and description.
void global(Comprobante40 &c, const char *periodicidad, const char *meses)
{
    c.receptor.rfc = QStringLiteral("XAXX010101000");
    c.receptor.nombre = QStringLiteral("PUBLICO EN GENERAL");
    c.receptor.domicilioFiscal = c.lugarExpedicion;
    c.receptor.regimenFiscal = QStringLiteral("616");
    c.receptor.usoCFDI = QStringLiteral("S01");
    // The year is fixed at 2024 to go with the base document, whose date is in March 2024, as the
    // cadena expected in CadenaDelEjemploDeLaCabecera shows.
    c.informacionGlobal = InformacionGlobal{QString::fromLatin1(periodicidad), QString::fromLatin1(meses), QStringLiteral("2024")};
    for (Concepto &k : c.conceptos) {
        k.claveUnidad = QStringLiteral("ACT");
        k.unidad.clear();
        k.descripcion = QStringLiteral("Venta");
    }
}

// A receiver's addenda: carried by the file, never by the cadena. The SAT
// schema checks addenda strictly, so it borrows a schema the check knows.
class AddendaDePrueba final : public NodoComplemento {
public:
    EspacioNombres espacio() const override
    {
        return {QStringLiteral("leyendasFisc"), QStringLiteral("http://www.sat.gob.mx/leyendasFiscales"), QString()};
    }
    // Each abrir needs its cerrar, and the attributes go in right after the element they belong to
    // is opened. The two calls at the end close Leyenda first and then its parent. The text
    // carries an ampersand, quotes and angle brackets so that FormaDelArchivo can compare the
    // escaped form literally.
    void emitir(Salida &s) const override
    {
        s.abrir(u"leyendasFisc:LeyendasFiscales");
        s.atributo(u"version", QStringLiteral("1.0"));
        s.abrir(u"leyendasFisc:Leyenda");
        s.atributo(u"textoLeyenda", QStringLiteral("Pedido OC-77 & \"urgente\" <Almacén Norte>"));
        s.cerrar();
        s.cerrar();
    }
};

// The private-education node a school's concepts carry.
class IeduDePrueba final : public NodoComplemento {
public:
    EspacioNombres espacio() const override
    {
        return {QStringLiteral("iedu"), QStringLiteral("http://www.sat.gob.mx/iedu"),
                QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd")};
    }
    void emitir(Salida &s) const override
    {
        s.abrir(u"iedu:instEducativas");
        s.atributo(u"version", QStringLiteral("1.0"));
        // The double blank, the accents and the apostrophe are there on purpose: the cadena built
        // here has to treat them as the SAT's transform does when it reads them back from the
        // file.
        s.atributo(u"nombreAlumno", QStringLiteral("JOSÉ  PEÑA O'HARA"));
        s.atributo(u"CURP", QStringLiteral("PEOJ100101HDFXXX09"));
        s.atributo(u"nivelEducativo", QStringLiteral("Primaria"));
        s.atributo(u"autRVOE", QStringLiteral("ABC123"));
        s.cerrar();
    }
};

// A line whose only tax is the one given, and the summary it makes.
void unaLinea(Comprobante40 &c, const ImpuestoConcepto &t, bool retenido)
{
    // Only the first concept is touched, and the summary built below covers that one tax, so the
    // document must have a single concept for its totals to add up.
    Concepto &k = c.conceptos[0];
    // The base concept comes with its 16% line. It has to go before the append, or the concept
    // would carry a tax that the new summary does not mention.
    k.traslados.clear();
    (retenido ? k.retenciones : k.traslados).append(t);
    ResumenImpuestos r;
    if (retenido) {
        // A withholding must come with its amount, because the optional is dereferenced here and
        // below. An exempt line has none and therefore has to be passed with retenido false.
        r.retenciones.append({t.impuesto, *t.importe});
        r.totalRetenidos = *t.importe;
        // A withholding lowers the total: in solo_retenciones, 1000 at 0.0125 withholds 12.5 and
        // leaves 987.5.
        c.total = c.subTotal - *t.importe;
    } else {
        r.traslados.append({t.base, t.impuesto, t.tipoFactor, t.tasaOCuota, t.importe});
        // The transferred branch adds nothing to the total and sets no transferred total, so it
        // suits an exempt line. A line with a positive amount would need both.
        c.total = c.subTotal;
    }
    // Replaces the whole summary, so the lists and the total of 160 that came with the base
    // invoice do not linger beside the new tax.
    c.impuestos = r;
}

// The table feeds three tests: the parameterised SAT check runs every row,
// UnRecorridoDaLosMismosTextos renders every row both ways, and LineasConLaSangriaDeSuNodo picks
// rows by name. A new row joins the first two by itself. Each change starts from facturaBase(),
// one concept of 1000.00 with 160.00 of tax and a total of 1160.00, and the amounts below are
// worked out from those figures.
const Caso kCasos[] = {
    {"ordinaria", [](Comprobante40 &) {}},
    {"global_mensual", [](Comprobante40 &c) { global(c, "04", "03"); }},
    // Bimonthly periods are for individuals of régimen 621 (a SAT test RFC of 13).
    {"global_bimestral_05",
     [](Comprobante40 &c) {
         global(c, "05", "14");
         c.emisor.rfc = QStringLiteral("CACX7605101P8");
         c.emisor.nombre = QStringLiteral("XOCHILT CASAS CHAVEZ");
         c.emisor.regimenFiscal = QStringLiteral("621");
     }},
    {"nota_credito_relacionados",
     [](Comprobante40 &c) {
         c.tipoDeComprobante = QStringLiteral("E");
         // Two relation groups, the first with two UUIDs and the second with one, so both the list
         // of groups and the list inside a group are walked.
         c.relacionados = {{QStringLiteral("01"), {QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF"),
                                                   QStringLiteral("6FB2822E-396D-4725-8521-CDC4BDD20CCA")}},
                           {QStringLiteral("03"), {QStringLiteral("A1B2C3D4-0000-4000-8000-00000000000F")}}};
         c.receptor.usoCFDI = QStringLiteral("G02");
     }},
    {"traslado",
     [](Comprobante40 &c) {
         // The payment fields, the summary and the concept's own tax line are removed together,
         // and objetoImp goes to 01 to agree with a concept without taxes. Leaving any one of them
         // behind would make the document contradict itself.
         c.tipoDeComprobante = QStringLiteral("T");
         c.formaPago.clear();
         c.metodoPago.clear();
         c.condicionesDePago.clear();
         c.impuestos.reset();
         c.conceptos[0].traslados.clear();
         c.conceptos[0].objetoImp = QStringLiteral("01");
         c.receptor.usoCFDI = QStringLiteral("S01");
     }},
    {"dolares_tipo_cambio",
     [](Comprobante40 &c) {
         c.moneda = QStringLiteral("USD");
         c.tipoCambio = D("17.5");
         // Deferred payment (PPD) goes with payment form 99, to be defined, so the two are changed
         // as a pair. The amounts stay as in the base invoice and are now in dollars.
         c.metodoPago = QStringLiteral("PPD");
         c.formaPago = QStringLiteral("99");
         c.condicionesDePago = QStringLiteral("CREDITO");
     }},
    {"exento_y_tasa_cero",
     [](Comprobante40 &c) {
         Concepto exento = conceptoIva16(QStringLiteral("LIBRO"), Decimal(200));
         // Exempt and zero rate are different things in the model. The exempt line has no rate and
         // no amount, so those attributes must be left out of the file, while the zero rate line
         // below has both with the value 0 and must write them. Slot 0 is the 16% line
         // conceptoIva16 puts there, replaced here.
         exento.traslados[0] = {Decimal(200), QStringLiteral("002"), QStringLiteral("Exento"), std::nullopt, std::nullopt};
         Concepto cero = conceptoIva16(QStringLiteral("ALIMENTO"), Decimal(300));
         cero.traslados[0] = {Decimal(300), QStringLiteral("002"), QStringLiteral("Tasa"), Decimal(0), Decimal(0)};
         c.conceptos << exento << cero;
         // One summary line per tax, factor and rate. The bases 200, 300 and 1000 add up to the
         // subtotal of 1500, and only the last line carries tax, which gives the total of 1660.
         // The base invoice's transferred total of 160 still holds and is left alone.
         c.impuestos->traslados = {{Decimal(200), QStringLiteral("002"), QStringLiteral("Exento"), std::nullopt, std::nullopt},
                                   {Decimal(300), QStringLiteral("002"), QStringLiteral("Tasa"), Decimal(0), Decimal(0)},
                                   {Decimal(1000), QStringLiteral("002"), QStringLiteral("Tasa"), D("0.16"), Decimal(160)}};
         c.subTotal = Decimal(1500);
         c.total = Decimal(1660);
     }},
    {"retenciones_e_ieps_cuota",
     [](Comprobante40 &c) {
         Concepto &k = c.conceptos[0];
         // By quota the base is the units taxed (10 litres at 0.50 each).
         k.traslados.prepend({Decimal(10), QStringLiteral("003"), QStringLiteral("Cuota"), D("0.5"), D("5")});
         // The concept keeps the withholding as it multiplies out: 1000 by 0.106667 is 106.667.
         // The summary below carries it at the currency's two decimals, 106.67, so the file holds
         // both precisions.
         k.retenciones = {{Decimal(1000), QStringLiteral("001"), QStringLiteral("Tasa"), D("0.10"), Decimal(100)},
                          {Decimal(1000), QStringLiteral("002"), QStringLiteral("Tasa"), D("0.106667"), D("106.667")}};
         // The summary exists because the base invoice has one; the dereference relies on that.
         // The totals follow: 160 + 5 = 165 transferred, 100 + 106.67 = 206.67 withheld, and 1000
         // + 165 - 206.67 = 958.33.
         ResumenImpuestos &r = *c.impuestos;
         r.traslados.append({Decimal(10), QStringLiteral("003"), QStringLiteral("Cuota"), D("0.5"), D("5")});
         r.totalTrasladados = Decimal(165);
         r.retenciones = {{QStringLiteral("001"), Decimal(100)}, {QStringLiteral("002"), D("106.67")}};
         r.totalRetenidos = D("206.67");
         c.total = D("958.33");
     }},
    {"descuentos",
     [](Comprobante40 &c) {
         // The discount comes off the tax base, not the subtotal: 1000 - 100 = 900, and 16% of
         // that is 144. The same figures stand in the concept, the summary and the document, so
         // all three change together, and the total is 1000 - 100 + 144 = 1044.
         c.conceptos[0].descuento = Decimal(100);
         c.conceptos[0].traslados[0].base = Decimal(900);
         c.conceptos[0].traslados[0].importe = Decimal(144);
         c.impuestos->traslados[0].base = Decimal(900);
         c.impuestos->traslados[0].importe = Decimal(144);
         c.impuestos->totalTrasladados = Decimal(144);
         c.descuento = Decimal(100);
         c.total = Decimal(1044);
     }},
    {"aduana_y_predial",
     [](Comprobante40 &c) {
         // The groups of a pedimento are separated by two blanks. The file has to keep them, while
         // the cadena collapses runs of blanks to one, so the two texts differ here for the same
         // value. Two pedimentos on one concept also test the repeated element.
         c.conceptos[0].pedimentos = {QStringLiteral("23  47  3807  3002211"), QStringLiteral("24  48  3808  3002212")};
         c.conceptos[0].cuentaPredial = QStringLiteral("15956011002");
     }},
    {"impuestos_locales",
     [](Comprobante40 &c) {
         ImpuestosLocales l;
         l.totalRetenciones = D("20");
         l.totalTraslados = D("30");
         // The name ends in a blank and holds an ampersand, so both the trimming in the cadena and
         // the escaping in the file come into play.
         l.retenciones = {{QStringLiteral("RET. CEDULAR & OBRA "), D("2"), D("20")}};
         l.traslados = {{QStringLiteral("ISH"), D("3"), D("30")}};
         c.impuestosLocales = l;
         c.total = D("1170"); // local taxes move the total: 1160 + 30 - 20
     }},
    {"ine",
     [](Comprobante40 &c) {
         INE n;
         n.tipoProceso = QStringLiteral("Campaña");
         // One entity with its accounting number and one without: the second must be written with
         // no Contabilidad child, as the block expected in LineasConLaSangriaDeSuNodo shows.
         n.entidades = {{QStringLiteral("AGU"), QStringLiteral("Local"), QStringLiteral("123456")},
                        {QStringLiteral("BCN"), QStringLiteral("Federal"), QString()}};
         c.ine = n;
         // Local taxes come along so that the document holds two complements, and they add 30 to
         // 1160. LineasConLaSangriaDeSuNodo takes them off again to see the ine node alone, and
         // puts the total back to 1160 at the same time.
         ImpuestosLocales l;
         l.traslados = {{QStringLiteral("ISH"), D("3"), D("30")}};
         l.totalTraslados = D("30");
         c.impuestosLocales = l;
         c.total = D("1190");
     }},
    {"extranjero_residencia_fiscal",
     [](Comprobante40 &c) {
         c.receptor.rfc = QStringLiteral("XEXX010101000");
         c.receptor.nombre = QStringLiteral("ACME TRADING LLC");
         c.receptor.domicilioFiscal = c.lugarExpedicion;
         // A foreign receiver is the case here that fills the country of residence and the foreign
         // tax number, two attributes the base receiver does without. The postal code is again
         // that of the place of issue.
         c.receptor.residenciaFiscal = QStringLiteral("USA");
         c.receptor.numRegIdTrib = QStringLiteral("121585958");
         c.receptor.regimenFiscal = QStringLiteral("616");
         c.receptor.usoCFDI = QStringLiteral("S01");
     }},
    {"tres_tipos_de_relacion",
     [](Comprobante40 &c) {
         // The relation types stand out of numeric order and the middle one has two UUIDs. The
         // SAT's transform reads the file in its own order, so the cadena matches only if both
         // texts walk the groups the same way.
         c.relacionados = {{QStringLiteral("04"), {QStringLiteral("11111111-2222-4333-8444-555555555555")}},
                           {QStringLiteral("07"), {QStringLiteral("21111111-2222-4333-8444-555555555555"),
                                                   QStringLiteral("31111111-2222-4333-8444-555555555555")}},
                           {QStringLiteral("06"), {QStringLiteral("41111111-2222-4333-8444-555555555555")}}};
     }},
    {"solo_exento",
     [](Comprobante40 &c) {
         unaLinea(c, {Decimal(1000), QStringLiteral("002"), QStringLiteral("Exento"), std::nullopt, std::nullopt}, false);
     }},
    {"solo_retenciones",
     [](Comprobante40 &c) {
         unaLinea(c, {Decimal(1000), QStringLiteral("001"), QStringLiteral("Tasa"), D("0.012500"), D("12.5")}, true);
         c.receptor.regimenFiscal = QStringLiteral("601");
     }},
    {"moneda_sin_decimales",
     [](Comprobante40 &c) {
         c.moneda = QStringLiteral("CLP");
         // With no decimals the writer rounds amounts the model keeps with fractions: 1000.4,
         // 160.064 and 1160.464 become 1000, 160 and 1160, which still add up. Figures that round
         // apart would make the written total disagree with its parts.
         c.decimales = 0;
         c.tipoCambio = D("0.0189");
         c.subTotal = D("1000.4");
         c.conceptos[0].valorUnitario = D("1000.4");
         c.conceptos[0].importe = D("1000.4");
         c.conceptos[0].traslados[0] = {D("1000.4"), QStringLiteral("002"), QStringLiteral("Tasa"), D("0.16"), D("160.064")};
         c.impuestos->traslados[0].base = D("1000.4");
         c.impuestos->traslados[0].importe = D("160.064");
         c.impuestos->totalTrasladados = D("160.064");
         c.total = D("1160.464");
     }},
    {"addenda_fuera_de_la_cadena",
     [](Comprobante40 &c) {
         // The addenda travels together with a complement, since both hang from the root and the
         // cadena must take in the second and leave out the first.
         c.addendas.append(std::make_shared<AddendaDePrueba>());
         ImpuestosLocales l;
         l.traslados = {{QStringLiteral("ISH"), D("3"), D("30")}};
         l.totalTraslados = D("30");
         c.impuestosLocales = l;
         c.total = D("1190");
     }},
    {"colegiatura_iedu",
     [](Comprobante40 &c) {
         // The concept complement is joined by a pedimento and a property account, so one concept
         // holds several kinds of children and the schema can check their order.
         c.conceptos[0].complementoConcepto = std::make_shared<IeduDePrueba>();
         c.conceptos[0].pedimentos = {QStringLiteral("23  47  3807  3002211")};
         c.conceptos[0].cuentaPredial = QStringLiteral("15956011002");
     }},
    {"textos_especiales",
     [](Comprobante40 &c) {
         // The texts gather what the two outputs treat differently: markup characters are escaped
         // in the file and plain in the cadena, and blanks at the ends and in runs are normalised
         // in the cadena. The emoji lies outside the basic plane, so it is two units in a QString
         // and four bytes in UTF-8.
         c.receptor.rfc = QStringLiteral("Ñ&A010101AAA");
         c.receptor.nombre = QStringLiteral("O'REILLY & \"HIJOS\" <MÉXICO> ÑANDÚ");
         Concepto &k = c.conceptos[0];
         k.noIdentificacion = QStringLiteral("ART'1&<2>");
         k.descripcion = QStringLiteral("  Tornillo  de 3/4\" 'acero' — inoxidable   Ω ✓ 😀 ");
         k.unidad = QStringLiteral("  PIEZA ");
     }},
};

// What one case leaves behind for its test to judge. Nothing is asserted while these are filled,
// so a document that fails does not keep the others from being checked.
struct Revisado {
    QStringList invalidos;
    QString cadena;
    QString error;
    ResultadoCheck check;
};

// Every case is built and sealed once, and the SAT checks run side by side.
const QHash<QString, Revisado> &revisados()
{
    // A function-local static: the first call builds the whole table and later calls return the
    // same one. Running a single case still pays for all of them, which is why the test asks for
    // its skips before calling this.
    static const QHash<QString, Revisado> r = [] {
        QHash<QString, Revisado> out;
        QList<ArchivoARevisar> archivos;
        for (const Caso &caso : kCasos) {
            Comprobante40 c = facturaBase();
            caso.preparar(c);
            // The reference is good until the next insertion into the hash, which may move its
            // entries. Nothing else is inserted during the rest of this turn, so it can be filled
            // step by step.
            Revisado &v = out[QString::fromLatin1(caso.nombre)];
            v.invalidos = ValidarComprobante40(c);
            // Sealing fills c.sello and returns the cadena that was sealed. It has to come before
            // the XML is generated below, or the file would go to the SAT check without its seal.
            v.cadena = sellar(c);
            if (c.sello.isEmpty())
                v.error = QStringLiteral("not sealed");
            archivos.append({QString::fromLatin1(caso.nombre), GenerarXMLComprobante40(c, &v.error), v.cadena});
        }
        const QList<ResultadoCheck> checks = revisarConSat(archivos);
        // Results are paired with their files by position, so archivos must keep the order in
        // which it was handed over.
        for (qsizetype i = 0; i < checks.size(); ++i)
            out[archivos[i].nombre].check = checks[i];
        return out;
    }();
    return r;
}

// The fixture has no state of its own; it only binds the parameter type so that the cases can be
// run as separate tests.
class Escritor : public ::testing::TestWithParam<Caso> {};

TEST_P(Escritor, ElSatCalculaLaMismaCadenaYVerificaElSello)
{
    NUV_REQUIRE_SAT();
    // The test run is repeated for each database engine, and these documents do not depend on one,
    // so the costly checks are made under a single engine.
    if (nuv::test::testEngineName() != u"sqlite")
        GTEST_SKIP() << "no database involved: checked once, on the SQLite run";
    // value() gives a default entry for a name it does not find, and the const reference keeps
    // that temporary alive to the end of the test. The names match because both sides read them
    // from kCasos.
    const Revisado &v = revisados().value(QString::fromLatin1(GetParam().nombre));
    EXPECT_EQ(v.invalidos, QStringList());
    EXPECT_EQ(v.error, QString());
    EXPECT_EQ(v.check.codigo, 0) << v.check.salida.toStdString() << "\nours: " << v.cadena.toStdString();
}

// The case name becomes the suffix of the test name. GoogleTest accepts letters, digits and
// underscores there and refuses duplicates.
INSTANTIATE_TEST_SUITE_P(Documentos, Escritor, ::testing::ValuesIn(kCasos),
                         [](const auto &info) { return std::string(info.param.nombre); });

// Checks the file's bytes and layout on an unsealed document that has everything which hangs from
// the root at once: two complements and an addenda. It needs no SAT tools, so it runs everywhere.
TEST(Escritor40, FormaDelArchivo)
{
    Comprobante40 c = facturaBase();
    c.impuestosLocales = ImpuestosLocales{};
    // Initialised by position. Here the accounting number sits on the node itself and the list of
    // entities is empty, the opposite of the ine case, where the entities carry it.
    c.ine = INE{QStringLiteral("1.1"), QStringLiteral("Ordinario"), QStringLiteral("Ejecutivo Nacional"), QStringLiteral("12345"), {}};
    c.addendas.append(std::make_shared<AddendaDePrueba>());
    const QByteArray bytes = GenerarXMLComprobante40(c);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cfdi:Comprobante"));
    const QString xml = QString::fromUtf8(bytes);
    EXPECT_TRUE(xml.endsWith(QStringLiteral("</cfdi:Comprobante>\r\n")));
    // Finds a line feed with no carriage return before it, so a single line ended in the Unix way
    // anywhere in the file fails the test.
    EXPECT_FALSE(xml.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    // One cfdi:Complemento holding both complements; both prefixes declared.
    EXPECT_EQ(xml.count(QStringLiteral("<cfdi:Complemento>")), 1);
    EXPECT_LT(xml.indexOf(QStringLiteral("<implocal:ImpuestosLocales")), xml.indexOf(QStringLiteral("<ine:INE")));
    EXPECT_TRUE(xml.contains(QStringLiteral("xmlns:implocal=\"http://www.sat.gob.mx/implocal\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("xmlns:ine=\"http://www.sat.gob.mx/ine\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("http://www.sat.gob.mx/ine http://www.sat.gob.mx/sitio_internet/cfd/ine/ine11.xsd")));
    EXPECT_TRUE(xml.contains(QStringLiteral("\t\t<cfdi:Concepto ")));
    // Addenda last, declared on the root without a schema of ours; not in the cadena.
    EXPECT_LT(xml.indexOf(QStringLiteral("</cfdi:Complemento>")), xml.indexOf(QStringLiteral("<cfdi:Addenda>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("xmlns:leyendasFisc=\"http://www.sat.gob.mx/leyendasFiscales\"")));
    // The one occurrence is the xmlns declaration. A second would mean that the address had also
    // got into xsi:schemaLocation or been declared again on the addenda itself.
    EXPECT_EQ(xml.count(QStringLiteral("http://www.sat.gob.mx/leyendasFiscales")), 1);
    EXPECT_TRUE(xml.contains(QStringLiteral("textoLeyenda=\"Pedido OC-77 &amp; &quot;urgente&quot; &lt;Almacén Norte&gt;\"")));
    EXPECT_FALSE(GenerarCadenaOriginal40(c).contains(QStringLiteral("OC-77")));
    EXPECT_EQ(ValidarComprobante40(c), QStringList());
}

// Lines whose indent the 4.0 file fixes: some take a blank after their tabs,
// the summary's tax lines the two tabs of their list, the concept complement one.
TEST(Escritor40, LineasConLaSangriaDeSuNodo)
{
    // Taking the local taxes out and restoring the total go together: the case had added 30 to
    // 1160, and a total of 1190 would no longer match the document.
    const auto sinLocales = [](Comprobante40 &c) {
        c.impuestosLocales.reset();
        c.total = D("1160");
    };
    const struct {
        const char *caso;
        // An extra change made after the case's own. A row that has one produces a document kCasos
        // does not hold, and that is what sends it to the SAT check at the end of the loop.
        std::function<void(Comprobante40 &)> ademas;
        std::vector<QByteArray> lineas; // the start of each line
        QByteArray bloque;              // lines in a row, whole
    } casos[] = {
        // The root's attributes in their variant's order.
        {"ordinaria", {},
         {"<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\" Version=\"4.0\" "},
         {}},
        {"ine", sinLocales,
         {"<cfdi:Comprobante xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd "
          "http://www.sat.gob.mx/ine http://www.sat.gob.mx/sitio_internet/cfd/ine/ine11.xsd\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
          "xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:ine=\"http://www.sat.gob.mx/ine\" Version=\"4.0\" "},
         "\r\n\t<ine:INE Version=\"1.1\" TipoProceso=\"Campaña\">\r\n\t\t<ine:Entidad ClaveEntidad=\"AGU\"\r\n Ambito=\"Local\"\r\n>"
         "\r\n\t\t\t<ine:Contabilidad IdContabilidad=\"123456\"/>\r\n\t\t</ine:Entidad>\r\n\t\t<ine:Entidad ClaveEntidad=\"BCN\""
         "\r\n Ambito=\"Federal\"\r\n>\r\n\t\t</ine:Entidad>\r\n\t</ine:INE>\r\n</cfdi:Complemento>\r\n</cfdi:Comprobante>"},
        // With local taxes the root is theirs.
        {"ine", {},
         {"<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xmlns:implocal=\"http://www.sat.gob.mx/implocal\" xmlns:ine="},
         {}},
        {"global_mensual", {}, {"\t\t <cfdi:InformacionGlobal Periodicidad=", "\t\t<cfdi:Traslado Base=\"1000.00\""}, {}},
        {"nota_credito_relacionados", {},
         {"\t <cfdi:CfdiRelacionados TipoRelacion=", "\t\t <cfdi:CfdiRelacionado UUID=", "\t</cfdi:CfdiRelacionados>\r",
          "\t<cfdi:Emisor "},
         {}},
        {"retenciones_e_ieps_cuota", {},
         {"\t\t<cfdi:Retenciones>", "\t\t<cfdi:Retencion Impuesto=\"001\"", "\t\t<cfdi:Traslado Base="}, {}},
        {"impuestos_locales", {},
         {"\t<cfdi:Complemento>\r", "\t<implocal:ImpuestosLocales version=", "\t <implocal:RetencionesLocales ",
          "\t <implocal:TrasladosLocales ", "\t</implocal:ImpuestosLocales>\r", "\t</cfdi:Complemento>\r"},
         {}},
        // The concept keeps its end tag also without taxes.
        {"traslado", {}, {}, "ObjetoImp=\"01\">\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n"},
        // The detallista complement alone: the plain root, the wrapper after
        // two tabs with a blank after each tag, each stored line after one tab.
        {"ordinaria",
         [](Comprobante40 &c) {
             QString e;
             c.complementos.append(NodoDetallista40(lineasDetallista(), &e));
         },
         {"<cfdi:Comprobante xmlns:cfdi=\"http://www.sat.gob.mx/cfd/4\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
          "xsi:schemaLocation=\"http://www.sat.gob.mx/cfd/4 http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd\" Version=\"4.0\" ",
          "\t<detallista:requestForPaymentIdentification><detallista:entityType>", "\t\t</cfdi:Complemento> \r"},
         "\r\n\t\t<cfdi:Complemento> \r\n\t<detallista:detallista xmlns:detallista=\"http://www.sat.gob.mx/detallista\" type="},
        {"colegiatura_iedu", {},
         {"\t<cfdi:ComplementoConcepto>\r", "\t<iedu:instEducativas ", "\t</cfdi:ComplementoConcepto>\r", "\t\t</cfdi:Concepto>\r"},
         {}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        // Rows refer to kCasos by name, so renaming a case there must be followed here. The
        // assertion after this stops the whole test on a name that is not found, before the
        // iterator is used.
        const auto it = std::find_if(std::begin(kCasos), std::end(kCasos),
                                     [&](const Caso &k) { return qstrcmp(k.nombre, caso.caso) == 0; });
        ASSERT_NE(it, std::end(kCasos));
        Comprobante40 c = facturaBase();
        it->preparar(c);
        if (caso.ademas)
            caso.ademas(c);
        // The seal goes in before the file is generated, and the cadena is kept because the SAT
        // check below compares it with the one it works out from that file.
        const QString cadena = sellar(c);
        const QByteArray xml = GenerarXMLComprobante40(c);
        // Splitting at the line feed leaves the carriage return on the end of each line. That is
        // why an expected start that ends in \r pins the whole line, while one without it pins
        // just the beginning.
        const QList<QByteArray> lineas = xml.split('\n');
        for (const QByteArray &inicio : caso.lineas)
            EXPECT_TRUE(std::any_of(lineas.begin(), lineas.end(), [&](const QByteArray &l) { return l.startsWith(inicio); }))
                << inicio.toStdString();
        EXPECT_TRUE(xml.contains(caso.bloque)) << xml.toStdString();
        // A document no other case writes goes to the SAT's checks too.
        if (caso.ademas && !nuv::test::satDir().isEmpty()) {
            // The suffix keeps this document apart from the case it derives from: ine without its
            // local taxes is checked as ine_solo.
            const ResultadoCheck r = revisarConSat(QStringLiteral("%1_solo").arg(QLatin1String(caso.caso)), xml, cadena);
            EXPECT_EQ(r.codigo, 0) << r.salida.toStdString();
        }
    }
}

// Generation renders both texts in one walk and puts the seal in afterwards:
// the same bytes as each text rendered on its own with the seal in the model.
TEST(Escritor40, UnRecorridoDaLosMismosTextos)
{
    QString e;
    // One node serves the extra case at the end of the list. The lambda that appends it captures
    // it by reference, so it has to outlive the loop.
    auto detallista = NodoDetallista40(lineasDetallista(), &e);
    ASSERT_TRUE(detallista) << e.toStdString();
    std::vector<std::function<void(Comprobante40 &)>> casos;
    for (const Caso &caso : kCasos)
        casos.push_back(caso.preparar);
    casos.push_back([&](Comprobante40 &c) { c.complementos.append(detallista); });
    for (size_t i = 0; i < casos.size(); ++i) {
        SCOPED_TRACE(i < std::size(kCasos) ? kCasos[i].nombre : "detallista");
        Comprobante40 c = facturaBase();
        casos[i](c);
        c.certificado = QStringLiteral("MIIFuzCCA6OgAwIBAgIU");
        // The texts are made while the model has not yet been given the seal below. The cadena
        // does not contain the seal, so it can be compared at once; the XML is compared after the
        // seal is put in.
        TextosDocumento t = GenerarTextos40(c);
        EXPECT_EQ(t.cadena, GenerarCadenaOriginal40(c).toUtf8());
        c.sello = QStringLiteral("QmFzZTY0+/==");
        // Puts the seal into the text already rendered, without walking the document again. The
        // seal used here includes +, / and =, the characters of Base64 that are neither letters
        // nor digits.
        ASSERT_TRUE(t.ponerSello(c.sello));
        EXPECT_EQ(t.xml, GenerarXMLComprobante40(c));
        // A second seal replaces the first.
        c.sello = QStringLiteral("T3Rybw==");
        // The second seal has 8 characters and the first had 12, so the text has to shrink by
        // four. Writing over the old seal without moving what follows would leave its tail in the
        // attribute.
        ASSERT_TRUE(t.ponerSello(c.sello));
        EXPECT_EQ(t.xml, GenerarXMLComprobante40(c));
    }
}

// Pins the cadena's field order and number format against literal text, without the SAT's tools.
// The text opens and closes with a double bar and separates fields with a single one.
TEST(Escritor40, CadenaDelEjemploDeLaCabecera)
{
    Comprobante40 c = facturaBase();
    c.noCertificado = QStringLiteral("30001000000500003416");
    const QString cadena = GenerarCadenaOriginal40(c);
    EXPECT_TRUE(cadena.startsWith(QStringLiteral(
        "||4.0|A|15|2024-03-05T21:07:03|03|30001000000500003416|CONTADO|1000.00|MXN|1160.00|I|01|PUE|06300|")));
    EXPECT_TRUE(cadena.endsWith(QStringLiteral("|1000.00|002|Tasa|0.160000|160.00|160.00||")));
    // An optional field without a value leaves no empty slot: with the series gone, the folio 15
    // follows the version directly.
    c.serie.clear();
    // With zero decimals amounts are rounded, not cut: 1234.6 is written as 1235, and the total
    // 1160.00 loses its point.
    c.decimales = 0;
    c.subTotal = D("1234.6");
    EXPECT_TRUE(GenerarCadenaOriginal40(c).startsWith(QStringLiteral("||4.0|15|")));
    EXPECT_TRUE(GenerarCadenaOriginal40(c).contains(QStringLiteral("|CONTADO|1235|MXN|1160|")));
}

// Each row spoils one thing in a sound invoice and expects its message. The message is searched
// for in all those returned, joined by line feeds, so a row may give just the telling part and
// other messages may come with it.
TEST(Escritor40, RehusaLoQueNoSePuedeTimbrar)
{
    struct Falta {
        std::function<void(Comprobante40 &)> romper;
        const char *mensaje;
    };
    // Besides missing values, two rows refuse the text that stands in for a description not yet
    // captured, and the last refuses the bar: it separates the cadena's fields, so CAJA|12 would
    // read there as two of them.
    const Falta casos[] = {
        {[](Comprobante40 &c) { c.receptor.nombre.clear(); }, "Falta el valor de Nombre en cfdi:Receptor."},
        {[](Comprobante40 &c) { c.conceptos[0].descripcion = QStringLiteral("Falta descripción"); }, "no está capturado"},
        // After the blanks the file trims, in any case.
        {[](Comprobante40 &c) { c.conceptos[0].descripcion = QStringLiteral("\t faLTA descripción"); }, "no está capturado"},
        {[](Comprobante40 &c) { c.receptor.nombre = QStringLiteral(" \r\n "); }, "Falta el valor de Nombre en cfdi:Receptor."},
        {[](Comprobante40 &c) { c.emisor.regimenFiscal.clear(); }, "RegimenFiscal en cfdi:Emisor"},
        {[](Comprobante40 &c) { c.lugarExpedicion = QStringLiteral("0"); }, "no es un código postal"},
        {[](Comprobante40 &c) { c.conceptos.clear(); }, "no tiene conceptos"},
        {[](Comprobante40 &c) { c.noCertificado.clear(); }, "NoCertificado"},
        {[](Comprobante40 &c) { c.conceptos[0].unidad = QStringLiteral("CAJA|12"); }, "El valor de Unidad en cfdi:Concepto no puede llevar el carácter |"},
    };
    for (const Falta &f : casos) {
        Comprobante40 c = facturaBase();
        f.romper(c);
        const QStringList e = ValidarComprobante40(c);
        EXPECT_TRUE(e.join(u'\n').contains(QString::fromUtf8(f.mensaje))) << e.join(u'\n').toStdString();
    }
}

} // namespace

namespace {

// The certificate number and the postal codes are checked by their digits
// alone: the same texts pass as the anchored patterns let through.
TEST(Escritor40, ClavesDeCifrasComoSusPatrones)
{
    // The texts sit on the edges of both lengths: one digit short, one too many, blanks and line
    // ends on either side, letters, a sign, and digits from other scripts, which Unicode counts as
    // digits but the pattern's 0-9 does not.
    const QString casos[] = {
        QStringLiteral("00001000000504465028"), QStringLiteral("0000100000050446502"), QStringLiteral("000010000005044650281"),
        QStringLiteral("00001000000504465028\n"), QStringLiteral("00001000000504465028\n\n"),
        QStringLiteral("\n00001000000504465028"), QStringLiteral(" 00001000000504465028"), QStringLiteral("00001000000504465028 "),
        QStringLiteral("0000100000050446502\u0661"), QStringLiteral("0000100000050446502\uFF11"), QStringLiteral("0000100000050446502A"),
        QStringLiteral("0000100000050446502\r"), QStringLiteral("06600"), QStringLiteral("06600\n"), QStringLiteral("0660"),
        QStringLiteral("066001"), QStringLiteral("0660\u0663"), QStringLiteral("06600\r\n"), QStringLiteral("-6600"), QString(),
    };
    const QRegularExpression veinte(QStringLiteral("^[0-9]{20}$"));
    const QRegularExpression cinco(QStringLiteral("^[0-9]{5}$"));
    for (const QString &t : casos) {
        // The expected answer comes from the pattern itself. Its $ also matches before one final
        // line feed, so 06600 followed by \n passes although it has six characters, while a second
        // line feed or a \r\n makes it fail. soloCifras has to reproduce that.
        EXPECT_EQ(soloCifras(t, 20), veinte.match(t).hasMatch()) << t.toStdString();
        EXPECT_EQ(soloCifras(t, 5), cinco.match(t).hasMatch()) << t.toStdString();
    }
    // Each key in its own message, the document otherwise sound.
    struct Caso {
        std::function<void(Comprobante40 &)> romper;
        const char *mensaje;
    };
    const Caso claves[] = {
        {[](Comprobante40 &c) { c.noCertificado = QStringLiteral("0000100000050446502A"); },
         "El número de certificado \"0000100000050446502A\" no es válido."},
        {[](Comprobante40 &c) { c.lugarExpedicion = QStringLiteral("0660\u0663"); },
         "El lugar de expedición \"0660\u0663\" no es un código postal."},
        {[](Comprobante40 &c) { c.receptor.domicilioFiscal = QStringLiteral("066001"); },
         "El domicilio fiscal del receptor \"066001\" no es un código postal."},
    };
    // The base invoice must give no message at all; otherwise the single message expected below
    // could not be put down to the change made.
    EXPECT_EQ(ValidarComprobante40(facturaBase()), QStringList());
    for (const Caso &k : claves) {
        Comprobante40 c = facturaBase();
        k.romper(c);
        // Compares the whole list, so the change must give exactly this message, with the refused
        // value quoted in it, and no other.
        EXPECT_EQ(ValidarComprobante40(c), QStringList{QString::fromUtf8(k.mensaje)});
    }
}

TEST(Escritor40, DetallistaDesdeSusLineasGuardadas)
{
    QString e;
    Comprobante40 c = facturaBase();
    auto nodo = NodoDetallista40(lineasDetallista(), &e);
    ASSERT_TRUE(nodo) << e.toStdString();
    c.complementos.append(nodo);
    // Set after the detallista was appended, yet expected before it in the file: the writer
    // decides the order of complements, not the order in which they were filled. Being empty, it
    // still leaves 1.0|0.00|0.00 in the cadena.
    c.impuestosLocales = ImpuestosLocales{};
    const QString cadena = GenerarCadenaOriginal40(c);
    // The stored lines hold XML, so the cadena must show the ampersand of 45 & 01 as a plain
    // character, not as an entity.
    EXPECT_TRUE(cadena.endsWith(QStringLiteral("|1.0|0.00|0.00|AMC8.1|45 & 01|2024-03-01|0007504005499|0000012345678|ÑOÑA|1000.00|AJ|0.00||")))
        << cadena.toStdString();
    const QString xml = QString::fromUtf8(GenerarXMLComprobante40(c));
    EXPECT_EQ(xml.count(QStringLiteral("<cfdi:Complemento>")), 1);
    EXPECT_LT(xml.indexOf(QStringLiteral("</implocal:ImpuestosLocales>")), xml.indexOf(QStringLiteral("<detallista:detallista")));
    // Stored lines are written back one by one with their own indent, which is why the gln begins
    // at the margin between two lines that take a tab.
    EXPECT_TRUE(xml.contains(QStringLiteral("\r\n\t<detallista:seller>\r\n<detallista:gln>0000012345678</detallista:gln>\r\n\t<detallista:alternate")))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));

    // The SAT's schema accepts the element and its transform reads the same
    // fields from the file.
    NUV_REQUIRE_SAT();
    // Seals the document for the SAT check; the file is generated again on the next line because
    // the text above was made without a seal.
    const QString sellada = sellar(c);
    const ResultadoCheck r = revisarConSat(QStringLiteral("detallista"), GenerarXMLComprobante40(c), sellada);
    EXPECT_EQ(r.codigo, 0) << r.salida.toStdString();
    // The exit code alone does not tell which checks ran, so the three results are also looked for
    // by name in the tool's output.
    EXPECT_TRUE(r.salida.contains(QStringLiteral("check: schema: valid"))) << r.salida.toStdString();
    EXPECT_TRUE(r.salida.contains(QStringLiteral("check: cadena: same as"))) << r.salida.toStdString();
    EXPECT_TRUE(r.salida.contains(QStringLiteral("check: seal: verified"))) << r.salida.toStdString();
}

// The SAT's own detallista samples pass the structure check as they stand.
TEST(Escritor40, DetallistaDeLasMuestrasDelSat)
{
    NUV_REQUIRE_SAT();
    // The XPath prefix is bound to the same URI the writer uses, so the element is found by its
    // namespace.
    const nuv::xml::Namespaces ns{{QStringLiteral("detallista"), kEspacioDetallista.uri}};
    // Samples from both CFDI 3.3 and 4.0 are taken, since the detallista element is the same one
    // whichever version of the document surrounds it.
    for (const char *muestra : {"cfdv40-detallista.xml", "cfdv40-detallista-min.xml", "cfdv33-detallista.xml",
                                "cfdv33-detallista-min.xml"}) {
        SCOPED_TRACE(muestra);
        QFile f(nuv::test::satDir() + QStringLiteral("/examples/") + QString::fromLatin1(muestra));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString e;
        const nuv::xml::Document doc = nuv::xml::Document::parse(f.readAll(), &e);
        ASSERT_FALSE(doc.isNull()) << e.toStdString();
        const nuv::xml::Node d = doc.root().selectNode(QStringLiteral("//detallista:detallista"), ns);
        ASSERT_TRUE(d);
        EXPECT_EQ(RevisarEstructuraDetallista(d), QStringList{});
    }
}

// Elements the SAT's schema would reject are refused by their structure.
TEST(Escritor40, DetallistaMalFormadoSeRehusa)
{
    // 0 open, 1 request, 2-5 order (3 its reference), 6 additional, 7 buyer, 8-10 seller, ...
    const QStringList lineas = lineasDetallista();
    // Works on a copy of the sound lines, so every row has just its own defect. Lines are found by
    // the positions listed above, and text that is not found leaves the line as it was; the node
    // would then be accepted and the test would fail. For example, cambia(7, ...) shortens the
    // buyer's 13-digit GLN to 75040.
    auto cambia = [&](int i, const QString &de, const QString &a) {
        QStringList l = lineas;
        l[i].replace(de, a);
        return l;
    };
    QStringList desordenado = lineas;
    desordenado.swapItemsAt(6, 7); // buyer before AdditionalInformation
    QStringList sinInformacion = lineas;
    sinInformacion.removeAt(6);
    QStringList sinComprador = lineas;
    sinComprador.removeAt(7);
    const struct {
        const char *nombre;
        QStringList lineas;
        const char *motivo;
    } casos[] = {
        {"FueraDeOrden", desordenado, "está fuera de orden"},
        {"FaltaInformacionAdicional", sinInformacion, "falta el elemento detallista:AdditionalInformation"},
        {"FaltaComprador", sinComprador, "falta el elemento detallista:buyer"},
        {"FaltaEstado", cambia(0, QStringLiteral(" documentStatus=\"ORIGINAL\""), {}), "falta el atributo documentStatus"},
        {"VersionDeEstructura", cambia(0, QStringLiteral("AMC8.1"), QStringLiteral("AMC7")), "documentStructureVersion"},
        {"FaltaTipoDeReferencia", cambia(3, QStringLiteral(" type=\"ON\""), {}), "falta el atributo type"},
        {"GlnCorto", cambia(7, QStringLiteral("0007504005499"), QStringLiteral("75040")), "GLN de 13 caracteres"},
        {"ElementoAjeno", cambia(8, QStringLiteral("<detallista:gln>"), QStringLiteral("<detallista:rfc>X</detallista:rfc><detallista:gln>")),
         "no admite el elemento detallista:rfc"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        QString e;
        EXPECT_FALSE(NodoDetallista40(c.lineas, &e));
        // The message has a fixed opening and then the particular reason. Both are checked, so a
        // row refused for some other defect than the one it introduces does not pass.
        EXPECT_TRUE(e.startsWith(QStringLiteral("El complemento detallista guardado no se puede usar"))) << e.toStdString();
        EXPECT_TRUE(e.contains(QString::fromUtf8(c.motivo))) << e.toStdString();
    }
}

TEST(Escritor40, DetallistaIlegibleSeRehusa)
{
    const QStringList lineas = lineasDetallista();
    // Lines that do not make up one detallista element: none at all, an element left open, text
    // after the element that would close the surrounding Complemento, loose text before it, and a
    // sound element of another name.
    const QList<QStringList> malos{
        {},
        lineas.mid(0, 3),                                                    // cut short
        lineas + QStringList{QStringLiteral("</cfdi:Complemento><cfdi:Addenda>")}, // breaks out of its node
        QStringList{QStringLiteral("texto suelto")} + lineas,
        {QStringLiteral("<otro xmlns=\"urn:x\"/>")},
    };
    for (const QStringList &m : malos) {
        QString e;
        EXPECT_FALSE(NodoDetallista40(m, &e)) << m.join(u'|').toStdString();
        EXPECT_TRUE(e.startsWith(QStringLiteral("El complemento detallista guardado no se puede usar"))) << e.toStdString();
    }
}

} // namespace

// A long certificate written again by the next document is the one that
// document carries: another text of the same length, or the same text
// changed since, is written as it now is.
TEST(Escritor40, CadaDocumentoLlevaSuCertificado)
{
    // Returns the attribute as it stands in the file, still escaped. The 14 is the length of the
    // text searched for, and its leading blank keeps it from matching inside NoCertificado. The
    // value ends at the next quote.
    const auto certificadoEscrito = [](const Comprobante40 &c) {
        const QByteArray xml = GenerarTextos40(c).xml;
        const qsizetype desde = xml.indexOf(" Certificado=\"") + 14;
        return QString::fromUtf8(xml.mid(desde, xml.indexOf('"', desde) - desde));
    };
    // Twelve characters repeated 200 times give a text of 2400. The changes below keep that
    // length, so length alone cannot tell one certificate from the next.
    QString largo;
    for (int i = 0; i < 200; ++i)
        largo += QStringLiteral("MIIFuzCCA6Og");
    Comprobante40 c = facturaBase();
    c.certificado = largo;
    EXPECT_EQ(certificadoEscrito(c), largo);
    EXPECT_EQ(certificadoEscrito(c), largo);
    // Changed after it was written, through the only other owner of the text.
    c.certificado.clear();
    // Clearing the document's copy first matters because QString shares its characters: while two
    // strings hold them, this write would move largo to a copy. With no other holder the text
    // changes in place, and the same address and length then hold different content. The ampersand
    // also has to be escaped, hence the replacement expected below.
    largo[7] = u'&';
    c.certificado = largo;
    EXPECT_EQ(certificadoEscrito(c), QString(largo).replace(QStringLiteral("&"), QStringLiteral("&amp;")));
    QString otro = largo;
    // Writing to the copy detaches it, so otro has its own characters and differs from largo in
    // the first one only.
    otro[0] = u'Q';
    c.certificado = otro;
    EXPECT_EQ(certificadoEscrito(c), QString(otro).replace(QStringLiteral("&"), QStringLiteral("&amp;")));
    // Four characters off and four on: the length stays at 2400 and the difference is at the very
    // end, where comparing just the beginning would miss it.
    c.certificado = largo.left(largo.size() - 4) + QStringLiteral("AAA=");
    EXPECT_EQ(certificadoEscrito(c), QString(c.certificado).replace(QStringLiteral("&"), QStringLiteral("&amp;")));
}

// A name handed out is the characters asked for at that moment, wherever
// they lie: the same place holding other characters since gives those, and
// a name handed out before keeps its own, also past the thread that asked.
TEST(Escritor40, UnNombreEsLoQueDiceAlPedirlo)
{
    QString fuente = QStringLiteral("cfdi:Concepto");
    // The name is asked for from characters that fuente owns and changes next. The result has to
    // hold its own, as the check on primero after the change confirms.
    const QString primero = nombreEscrito(fuente);
    fuente[5] = u'X'; // in place: nothing else holds these characters
    EXPECT_EQ(nombreEscrito(fuente), QStringLiteral("cfdi:Xoncepto"));
    EXPECT_EQ(primero, QStringLiteral("cfdi:Concepto"));
    QString deOtroHilo;
    // The join comes before deOtroHilo is read, so the two threads do not touch it at once, and it
    // ensures the thread that asked for the name has ended when the text is compared.
    std::thread([&] { deOtroHilo = nombreEscrito(u"cfdi:Traslado"); }).join();
    EXPECT_EQ(deOtroHilo, QStringLiteral("cfdi:Traslado"));
    EXPECT_EQ(nombreEscrito(u"cfdi:Traslado"), deOtroHilo);
    // Compares addresses, not text: asking for the same name from two threads must give strings
    // that share one set of characters.
    EXPECT_EQ(nombreEscrito(u"cfdi:Traslado").constData(), deOtroHilo.constData()) << "kept once";
}
