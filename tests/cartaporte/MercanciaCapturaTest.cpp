// The rules of a goods line of the Carta Porte capture on a company made
// through the real chain: the tab rules, the checks of the line in their
// order with the fields they empty, the COFEPRIS sectors, pedimentos and
// customs documents, and the staging of the line and its lists.

#include "support/TestDb.h"

#include "CapturaCartaPorte.h"
#include "cartaporte/MercanciaCartaPorte.h"

#include <functional>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using test::EmpresaReal;
using namespace nuv::test::cp;

namespace {

const QString kSi = QStringLiteral("Sí");

// A company with a staging key and the product keys the checks look up.
struct Captura : CapturaConLlave {
    // Returns void because gtest's ASSERT_ macros leave the function with a bare return, so a
    // failed insert can stop the setup.
    void prepara(test::TestDatabase &t)
    {
        // The company has to exist before the inserts below, since they go through its db().
        NUV_PREPARA(CapturaConLlave::prepara(t));
        // The three keys cover the hazard marks the checks tell apart: P01 carries "0,1", P1
        // carries "1" and P0 carries "0". Naming std::pair on the first element is enough, as the
        // element type of the list is deduced from it.
        for (const auto &[clave, peligro] : {std::pair{"P01", "0,1"}, {"P1", "1"}, {"P0", "0"}})
            ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) "
                                                 "VALUES (?, 'X', ?)"),
                                  {QLatin1String(clave), QLatin1String(peligro)}));
    }
};

// A line that passes every check of a national road transport.
Mercancia valida()
{
    // Other tests start from this line and break one thing at a time, so a new required field in
    // the checks has to be filled here too, or unrelated cases will stop at it.
    Mercancia m;
    // P0 is marked "0" in the catalogue, so the line passes without any answer about hazardous
    // material.
    m.bienesTransp = QStringLiteral("P0");
    // The apostrophe is deliberate: it would break a statement that pasted the text between
    // quotes, and the staging test below reads it back unchanged.
    m.descripcion = QStringLiteral("TORNILLOS D'ACERO");
    m.cantidad = 10;
    m.claveUnidad = QStringLiteral("H87");
    m.pesoEnKg = 12;
    return m;
}

// Converts with fromUtf8 because "Sí" holds a non-ASCII letter, which a Latin-1 conversion would
// turn into two characters and so no longer match. The result is filled by position: version,
// international, entry or exit, transport type.
ContextoCartaPorte contexto(const char *version, const char *internacional, const char *entrada, const char *tipo)
{
    return {QString::fromUtf8(version), QString::fromUtf8(internacional), QString::fromUtf8(entrada), QString::fromUtf8(tipo)};
}

} // namespace

TEST(MercanciaCaptura, TabsSiguenVersionTransporteYDestinos)
{
    struct Caso {
        ContextoCartaPorte ctx;
        qint64 destinos;
        std::array<bool, kTabsMercancia> tabs;
        bool stcc;
    };
    // Tab 0 is on in every row. Tab 2 follows the international flag, and tab 5 needs that flag
    // plus a 3.x version: the last row is international but 2.0, so it has tab 2 without tab 5.
    // Tab 4 is on for the maritime row, and tab 3 for the rail row, which has two destinations.
    const QList<Caso> casos{
        {contexto("2.0", "No", "", "Federal"), 1, {true, true, false, false, false, false}, false},
        {contexto("3.1", "No", "", "Ferroviario"), 2, {true, false, false, true, false, false}, true},
        {contexto("3.0", "Sí", "Entrada", "Maritimo"), 1, {true, false, true, false, true, true}, false},
        {contexto("3.1", "Sí", "Salida", "Aereo"), 1, {true, false, true, false, false, true}, false},
        {contexto("2.0", "Sí", "Salida", "Federal"), 1, {true, true, true, false, false, false}, false},
    };
    for (const Caso &c : casos) {
        // Names the failing row by version, direction and transport, because the assertions below
        // run in a loop and would otherwise look alike.
        SCOPED_TRACE((c.ctx.version + c.ctx.entradaSalida + c.ctx.tipoTransporte).toStdString());
        const DisponibilidadMercancia d = HabilitarCamposMercancia(c.ctx, c.destinos);
        for (int i = 0; i < kTabsMercancia; ++i)
            EXPECT_EQ(d.tab[i], c.tabs[i]) << "tab " << i;
        EXPECT_EQ(d.claveSTCC, c.stcc);
        // Compared with the context's own v3x() instead of a column of the table, as the version
        // alone decides it, whatever the transport or direction.
        EXPECT_EQ(d.cofepris, c.ctx.v3x());
    }
}

// Each case changes a valid line and names the message it stops at (empty:
// it passes) and, where one applies, what a clear step left behind.
TEST(MercanciaCaptura, ValidarMercanciaEnSuOrden)
{
    NUV_TEST_DATABASE(t);
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    const ContextoCartaPorte nacional = contexto("3.1", "No", "", "Federal");
    const ContextoCartaPorte entrada = contexto("3.1", "Sí", "Entrada", "Federal");
    // Sets the sector and fills the named fields with "X". The checks exercised here look at
    // whether a field is filled, so the text itself does not matter. A case fills all that comes
    // before the field it wants to be stopped at.
    auto cofe = [](Mercancia &m, const char *sector, std::initializer_list<const char *> llenos) {
        m.sectorCofepris = QLatin1String(sector);
        for (const char *c : llenos)
            m.cofepris.insert(QLatin1String(c), QStringLiteral("X"));
    };
    // The function cambia edits a valid line, mensaje is the expected text and despues, when set,
    // inspects the line after the check.
    struct Caso {
        const char *nombre;
        ContextoCartaPorte ctx;
        std::function<void(Mercancia &)> cambia;
        QString mensaje;
        std::function<void(const Mercancia &)> despues = {};
        // The defaults describe one destination, no quantity rows and one customs document. That
        // one document lets the entry cases get past the customs documents check; the last case
        // sets it to 0 to trigger it.
        qint64 destinos = 1, cantidades = 0, documentos = 1;
    };
    // The check stops at the first rule that fails, so a case must satisfy the rules that come
    // before its own. Adding or moving a rule in ValidarMercancia can therefore change the message
    // of cases that seem unrelated.
    const QList<Caso> casos{
        {"valida", nacional, [](Mercancia &) {}, {}},
        {"sin producto", nacional, [](Mercancia &m) { m.bienesTransp.clear(); }, QStringLiteral("El campo \"Bienes Transp\" es requerido.")},
        {"cantidad cero", nacional, [](Mercancia &m) { m.cantidad = 0; }, QStringLiteral("El campo \"Cantidad\" es requerido.")},
        {"peligroso sin declarar", nacional, [](Mercancia &m) { m.bienesTransp = QStringLiteral("P01"); },
         QStringLiteral("El campo \"Material Peligroso\" es requerido ya que el valor de Bienes Transp se considera Material Peligroso")},
        {"sí sin clave", nacional,
         [](Mercancia &m) {
             // With the product marked "1" and the answer "Sí", the declaration itself is accepted
             // and the missing hazard key is what stops the line.
             m.bienesTransp = QStringLiteral("P1");
             m.materialPeligroso = QStringLiteral("Sí");
         },
         QStringLiteral("El campo \"Clave Material Peligroso\" es requerido cuando el valor de Material Peligroso es \"Sí\"")},
        {"clave sin embalaje", nacional,
         [](Mercancia &m) {
             // The product is still P0, marked "0". Declaring it hazardous is not refused, and
             // with the key present the next thing missing is the packaging.
             m.materialPeligroso = QStringLiteral("Sí");
             m.cveMaterialPeligroso = QStringLiteral("1266");
         },
         QStringLiteral("El campo \"Embalaje\" es requerido cuando es Material Peligroso")},
        {"no peligroso vacía clave, embalaje y descripción", nacional,
         [](Mercancia &m) {
             // Fills seven fields that do not apply to a national road line declared not
             // hazardous. The expected message is empty: unlike the cases above, the line passes
             // and the values are dropped silently.
             m.materialPeligroso = QStringLiteral("No");
             m.cveMaterialPeligroso = QStringLiteral("1266");
             m.embalaje = QStringLiteral("4G");
             m.descripEmbalaje = QStringLiteral("CAJA");
             m.claveSTCC = QStringLiteral("01");
             m.uuidComercioExt = QStringLiteral("U");
             m.unidadPesoMerc = QStringLiteral("KGM");
             m.pesoBruto = 3;
         },
         {},
         [](const Mercancia &m) {
             // Works because ValidarMercancia edits the line it is given, so these assertions see
             // the cleared fields on the same object.
             EXPECT_TRUE(m.cveMaterialPeligroso.isEmpty() && m.embalaje.isEmpty() && m.descripEmbalaje.isEmpty());
             EXPECT_TRUE(m.claveSTCC.isEmpty() && m.uuidComercioExt.isEmpty() && m.unidadPesoMerc.isEmpty());
             EXPECT_TRUE(m.pesoBruto.isZero());
         }},
        {"aéreo sin valor", contexto("3.1", "No", "", "Aereo"), [](Mercancia &) {},
         QStringLiteral("El campo Valor Mercancía es requerido para el tipo de Transporte Aéreo")},
        {"aéreo sin moneda", contexto("3.1", "No", "", "Aereo"), [](Mercancia &m) { m.valorMercancia = 5; },
         QStringLiteral("El campo Moneda es requerido para el tipo de Transporte Aéreo")},
        {"marítimo sin peso neto", contexto("3.1", "No", "", "Maritimo"),
         [](Mercancia &m) {
             // Unit and gross weight are given so that the net weight, left unset, is the first
             // missing maritime value.
             m.unidadPesoMerc = QStringLiteral("KGM");
             m.pesoBruto = 2;
         },
         QStringLiteral("El campo Peso Neto de Detalle Mercancía es requerido cuando es Transporte Marítimo")},
        {"ferroviario guarda STCC; salida nacional guarda UUID", contexto("3.1", "No", "Salida", "Ferroviario"),
         [](Mercancia &m) {
             // Counterpart of the clearing case above: the same two fields survive here, the STCC
             // key with rail transport and the UUID with an exit, even though the international
             // flag is "No".
             m.claveSTCC = QStringLiteral("01");
             m.uuidComercioExt = QStringLiteral("U");
         },
         {}, [](const Mercancia &m) { EXPECT_FALSE(m.claveSTCC.isEmpty() || m.uuidComercioExt.isEmpty()); }},
        {"dos destinos sin cantidades", nacional, [](Mercancia &) {},
         QStringLiteral("Sí es más de un Destino, Debe de Ingresar Información en la Pestaña Cantidad Transporta."), {}, 2},
        {"dos destinos con cantidades", nacional, [](Mercancia &) {}, {}, {}, 2, 1},
        {"2.0 no mira COFEPRIS", contexto("2.0", "Sí", "Entrada", "Federal"), [&](Mercancia &m) { cofe(m, "04", {}); }, {}, {}, 1, 0, 0},
        {"sector 04 sin NumCAS", nacional, [&](Mercancia &m) { cofe(m, "04", {"NOMQUIMICO"}); },
         QStringLiteral("El campo NumCAS es Requerido ")},
        {"sector 01 sin lote", nacional,
         [&](Mercancia &m) { cofe(m, "01", {"DENOMINACIONGENERICAPROD", "DENOMINACIONDISTINTIVAPROD", "FABRICANTE"}); },
         QStringLiteral("El campo LoteMedicamento es Requerido ")},
        {"entrada sector 03 pide permiso", entrada,
         [&](Mercancia &m) {
             // All seven fields of the sector are filled, so the stop comes from the rule for
             // entries. The material type is missing as well, but the import permit is asked for
             // first.
             cofe(m, "03", {"DENOMINACIONGENERICAPROD", "DENOMINACIONDISTINTIVAPROD", "FABRICANTE", "LOTEMEDICAMENTO",
                            "FORMAFARMACEUTICA", "CONDICIONESESPTRANSP", "REGISTROSANITARIOFOLIOAUTORIZACION"});
         },
         QStringLiteral("El campo PermisoImportación es Requerido cuando Transporte Internacional es 'Sí' y "
                        "Entrada/SalidaMercancia es 'Entrada' y el Sector COFEPRIS es '01','02' o '03' ")},
        {"entrada sector 03 no pide folio VUCEM", entrada,
         [&](Mercancia &m) {
             // Adds the permit and the material type to the previous set. FOLIOIMPOVUCEM stays
             // empty and the line still passes, which shows that sector 03 is exempt from it.
             cofe(m, "03", {"DENOMINACIONGENERICAPROD", "DENOMINACIONDISTINTIVAPROD", "FABRICANTE", "LOTEMEDICAMENTO",
                            "FORMAFARMACEUTICA", "CONDICIONESESPTRANSP", "REGISTROSANITARIOFOLIOAUTORIZACION",
                            "PERMISOIMPORTACION", "TIPOMATERIA"});
         },
         {}},
        {"entrada sector 05 pide folio VUCEM", entrada,
         [&](Mercancia &m) {
             // The sector's own six fields are complete, so the check reaches the VUCEM folio,
             // which is asked for before the material type that is missing too.
             cofe(m, "05", {"NOMBREINGREDIENTEACTIVO", "NUMREGSANPLAGCOFEPRIS", "DATOSFABRICANTE", "DATOSFORMULADOR",
                            "DATOSMAQUILADOR", "USOAUTORIZADO"});
         },
         QStringLiteral("El campo Folio Impo VUCEM es Requerido cuando Transporte Internacional es 'Sí' y "
                        "Entrada/SalidaMercancia es 'Entrada' y el Sector COFEPRIS es Diferente de '03' ")},
        {"entrada sector 04 pide razón social", entrada,
         [&](Mercancia &m) { cofe(m, "04", {"NOMQUIMICO", "NUMCAS", "FOLIOIMPOVUCEM"}); },
         QStringLiteral("El campo Razón Social Emp Imp es Requerido cuando Transporte Internacional es 'Sí' y "
                        "Entrada/SalidaMercancia es 'Entrada' y el Sector COFEPRIS es '04' ")},
        {"salida pide tipo de materia", contexto("3.0", "Sí", "Salida", "Federal"), [](Mercancia &) {},
         QStringLiteral("El campo Tipo Materia es Requerido cuando Transporte Internacional es 'Sí' ")},
        {"materia 05 sin descripción", contexto("3.0", "Sí", "Salida", "Federal"),
         [](Mercancia &m) { m.cofepris.insert(QStringLiteral("TIPOMATERIA"), QStringLiteral("05")); },
         QStringLiteral("El campo Descripcion Materia es Requerido cuando Tipo Materia es igual a '05' ")},
        {"entrada sin documentos aduaneros", entrada,
         [](Mercancia &m) { m.cofepris.insert(QStringLiteral("TIPOMATERIA"), QStringLiteral("01")); },
         QStringLiteral("Se deben ingresar Información en Documentación Aduanera"), {}, 1, 0, 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // A fresh line for every case, since both the change and the check modify it and leftovers
        // would leak into the next one.
        Mercancia m = valida();
        c.cambia(m);
        const ResultadoMercancia r = ValidarMercancia(f.db(), {c.ctx, c.destinos, c.cantidades, c.documentos}, m);
        // No failure is mapped to an empty string, which equals the {} that passing cases give as
        // their message.
        EXPECT_EQ(r.falla ? r.falla->mensaje : QString(), c.mensaje);
        // The flag is expected just for the missing customs documents, the one message in the
        // table that begins with "Se deben"; any other failure must leave it false.
        EXPECT_EQ(r.abrirDocAduanera, c.mensaje.startsWith(QStringLiteral("Se deben")));
        if (c.despues)
            c.despues(m);
    }
}

TEST(MercanciaCaptura, ReglasDeSectorCofepris)
{
    const auto r04 = ReglaSectorCofepris(QStringLiteral("04"));
    ASSERT_TRUE(r04);
    EXPECT_EQ(r04->mensaje, QStringLiteral("Si el Sector COFEPRIS es 04, Usted debe de Ingresar Información en los siguientes Campos "));
    QStringList requeridos;
    for (auto it = r04->campos.cbegin(); it != r04->campos.cend(); ++it)
        if (it.value() == EstadoCofepris::Requerido)
            requeridos << it.key();
    // Sorting makes the comparison independent of the order in which the fields are iterated.
    requeridos.sort();
    EXPECT_EQ(requeridos, (QStringList{QStringLiteral("NOMQUIMICO"), QStringLiteral("NUMCAS")}));
    // The expiry date has a different state per sector: disabled for 04, but enabled without being
    // required for 01 and 03.
    EXPECT_EQ(r04->campos.value(kFechaCaducidad), EstadoCofepris::Deshabilitado);
    const auto r01 = ReglaSectorCofepris(QStringLiteral("01")), r03 = ReglaSectorCofepris(QStringLiteral("03"));
    ASSERT_TRUE(r01 && r03);
    // Sectors 01 and 03 share the same field states, yet the message has to name the sector that
    // was asked for, which the next line checks on 03.
    EXPECT_EQ(r01->campos, r03->campos);
    EXPECT_TRUE(r03->mensaje.contains(QStringLiteral("es 03,")));
    EXPECT_EQ(r01->campos.value(kFechaCaducidad), EstadoCofepris::Habilitado);
    // No sector and an unknown one both yield no rule, so callers must test the result before
    // reading its fields.
    EXPECT_FALSE(ReglaSectorCofepris(QString()));
    EXPECT_FALSE(ReglaSectorCofepris(QStringLiteral("06")));
}

TEST(MercanciaCaptura, PedimentosYDocumentosAduaneros)
{
    // The date contributes its two-digit year alone, 24 for 2024, and the parts are joined by two
    // spaces, giving 21 characters: 2 + 2 + 4 + 7 digits and three separators.
    const QString p = ConstruirPedimento(QDate(2024, 3, 15), QStringLiteral("07"), QStringLiteral("1234"), QStringLiteral("0001234"));
    EXPECT_EQ(p, QStringLiteral("24  07  1234  0001234"));
    const PartesPedimento partes = PartirPedimento(p);
    // The round trip uses another day of 2024 on purpose: the split parts and the same year must
    // rebuild the identical text, leading zeros included.
    EXPECT_EQ(ConstruirPedimento(QDate(2024, 1, 1), partes.aduana, partes.patente, partes.numero), p);
    EXPECT_EQ(PartirPedimento(QStringLiteral("12")).numero, QStringLiteral("12")); // short text: no crash
    // Each of the three empty parts gives its own message instead of stopping at the first.
    EXPECT_EQ(ValidarPedimento({}, {}, {}).size(), 3);
    EXPECT_TRUE(ValidarPedimento(QStringLiteral("07"), QStringLiteral("1234"), QStringLiteral(" ")).isEmpty());
    // Here customs office, patent and number arrive already joined. The year is put in front and
    // the trailing space is removed.
    EXPECT_EQ(NumPedimentoDe(QDate(2024, 3, 15), QStringLiteral("07  1234  4123456 ")), QStringLiteral("24  07  1234  4123456"));

    struct Caso {
        const char *version, *entrada;
        DocumentoAduanero doc;
        QString mensaje;
    };
    const QString id = QStringLiteral("ID-1");
    // The document is filled by position: type, pedimento number, identifier and importer RFC. In
    // 3.1 an exit refuses type 01; on entry 01 needs the pedimento and then the RFC, while 02
    // needs the identifier. The last row passes in 2.0 with the very type and direction that 3.1
    // refuses.
    const QList<Caso> casos{
        {"3.1", "Salida", {QStringLiteral("01"), QStringLiteral("N"), id, QStringLiteral("R")},
         QStringLiteral("El campo Tipo Documento debe de contener una Clave Distinta de '01'")},
        {"3.1", "Entrada", {QStringLiteral("01"), {}, id, {}}, QStringLiteral("El NumPedimento es requerido.")},
        {"3.1", "Entrada", {QStringLiteral("02"), {}, {}, {}}, QStringLiteral("El IdentDocAduanero es requerido.")},
        {"3.1", "Entrada", {QStringLiteral("01"), QStringLiteral("N"), {}, {}}, QStringLiteral("El campo RFCImpo es requerido.")},
        {"3.0", "Entrada", {QStringLiteral("02"), {}, id, {}}, {}},
        {"3.0", "Entrada", {{}, {}, id, {}}, {}},
        {"2.0", "Salida", {QStringLiteral("01"), {}, {}, {}}, {}},
    };
    for (const Caso &c : casos) {
        const auto r = ValidarDocumentoAduanero(contexto(c.version, "Sí", c.entrada, "Federal"), c.doc);
        EXPECT_EQ(r ? r->mensaje : QString(), c.mensaje) << c.version << c.entrada;
    }
}

TEST(MercanciaCaptura, LineasSeNumeranReemplazanYBorranConSusListas)
{
    NUV_TEST_DATABASE(t);
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    CapturaMercancia cm(f.db(), f.c);
    for (int i = 1; i <= 3; ++i) {
        // The number is the highest one staged plus one, so an empty capture starts at 1. Asking
        // for it reserves nothing; Guardar is what takes it.
        ASSERT_EQ(cm.SiguientePartida(), i);
        Mercancia m = valida();
        m.descripcion = QStringLiteral("LINEA %1 D'ACERO").arg(i);
        ASSERT_TRUE(cm.Guardar(i, m));
    }
    EXPECT_EQ(cm.SiguientePartida(), 4);
    ASSERT_EQ(cm.GuardarCantidad(2, 0, {Decimal(5), QStringLiteral("OR000001"), QStringLiteral("DE000002"), QStringLiteral("01")}), 1);
    ASSERT_EQ(cm.GuardarCantidad(2, 0, {Decimal(5), QStringLiteral("OR000001"), QStringLiteral("DE000003"), QStringLiteral("99")}), 2);
    ASSERT_EQ(cm.GuardarDocumento(2, 0, {QStringLiteral("02"), {}, QStringLiteral("ID"), {}}), 1);
    ASSERT_EQ(cm.GuardarGuia(2, 0, {QStringLiteral("G1"), QStringLiteral("CAJA"), Decimal(1)}), 1);
    // A transport key the catalogue lacks is still listed; a known one is
    // followed directly by its description.
    f.catalogo("INSERT INTO CAT_TRANSPORTE_CP (C_TRANSPORTE, DESCRIPCION) VALUES ('01', 'Autotransporte')");
    // The catalogue row was added after both quantities were staged, so the description is looked
    // up when listing, not when saving.
    const QList<QStringList> cantidades = cm.Filas(ListaMercancia::Cantidad, 2);
    ASSERT_EQ(cantidades.size(), 2);
    EXPECT_EQ(cantidades[0][4], QStringLiteral("01Autotransporte"));
    EXPECT_EQ(cantidades[1][4], QStringLiteral("99"));
    // A row number other than 0 replaces that row and returns the same number, so the quantity
    // goes from 5 to 7 and no third row appears.
    ASSERT_EQ(cm.GuardarCantidad(2, 1, {Decimal(7), QStringLiteral("OR000001"), QStringLiteral("DE000002"), QStringLiteral("01")}), 1);
    EXPECT_EQ(cm.LeerCantidad(2, 1)->cantidad, Decimal(7));

    // Line 2 saved again: only it changes, its lists stay.
    Mercancia m2 = *cm.Cargar(2);
    EXPECT_EQ(m2.descripcion, QStringLiteral("LINEA 2 D'ACERO"));
    // The date was never set. It has to come back invalid and, after the second save, still be
    // NULL in the table and not some placeholder date.
    EXPECT_FALSE(m2.fechaCaducidad.isValid());
    m2.descripcion = QStringLiteral("OTRA");
    ASSERT_TRUE(cm.Guardar(2, m2));
    EXPECT_EQ(cm.Cargar(1)->descripcion, QStringLiteral("LINEA 1 D'ACERO"));
    EXPECT_EQ(cm.Cargar(2)->descripcion, QStringLiteral("OTRA"));
    EXPECT_EQ(cm.Contar(ListaMercancia::Cantidad, 2), 2);
    EXPECT_TRUE(f.db().scalar(QStringLiteral("SELECT FECHACADUCIDAD FROM TEMP_CP2_M_MERCANCIA WHERE PARTIDAMERCANCIA = 2")).isNull());

    // The highest line freed is taken again; deleting line 2 takes its lists along.
    ASSERT_TRUE(cm.Borrar(3));
    EXPECT_EQ(cm.SiguientePartida(), 3);
    ASSERT_TRUE(cm.Borrar(2));
    for (ListaMercancia l : {ListaMercancia::Cantidad, ListaMercancia::Guia, ListaMercancia::DocAduanero})
        EXPECT_EQ(cm.Contar(l, 2), 0);
    EXPECT_FALSE(cm.Cargar(2));

    // A new line given up leaves no list rows; one saved meanwhile keeps them.
    ASSERT_EQ(cm.GuardarGuia(2, 0, {QStringLiteral("G"), QStringLiteral("D"), Decimal(1)}), 1);
    EXPECT_EQ(cm.SiguientePartida(), 3); // past the rows staged under 2
    ASSERT_TRUE(cm.DescartarNueva(2));
    EXPECT_EQ(cm.Contar(ListaMercancia::Guia, 2), 0);
    ASSERT_EQ(cm.GuardarGuia(1, 0, {QStringLiteral("G"), QStringLiteral("D"), Decimal(1)}), 1);
    ASSERT_TRUE(cm.DescartarNueva(1));
    EXPECT_EQ(cm.Contar(ListaMercancia::Guia, 1), 1);

    // Another user's capture under the same folio is never touched.
    CapturaCP otro = f.c;
    otro.llave.usuario = QStringLiteral("OTRO");
    CapturaMercancia co(f.db(), otro);
    EXPECT_EQ(co.SiguientePartida(), 1);
    ASSERT_TRUE(co.Guardar(1, valida()));
    ASSERT_TRUE(co.Borrar(1));
    EXPECT_TRUE(cm.Cargar(1));
}
