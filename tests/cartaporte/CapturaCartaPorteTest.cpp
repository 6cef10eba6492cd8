// The Carta Porte captured through its rule classes, as the window drives
// them: the header and its acceptance, the road and rail transport saves,
// the locations, the customs regimes and the whole-complement checks; then
// saved with its document, generated and checked by the SAT.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "CapturaCartaPorte.h"
#include "CapturaCartaPorteSellado.h"
#include "EmpresaReal.h"
#include "cartaporte/CapturaCartaPorte.h"
#include "cartaporte/RegimenesAduaneros.h"
#include "cartaporte/TransporteCP.h"
#include "cartaporte/UbicacionCP.h"
#include "cartaporte/ValidacionCartaPorte.h"

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using test::EmpresaReal;
using namespace nuv::test::cp;

namespace {

// An origin that passes the location checks for road as it stands; a test spoils or completes one
// field and knows the answer comes from that field. The identifier is lower case with blanks
// around it, yet it must reach the staged row as OR000001, which is the id the goods' quantities
// point to.
UbicacionCP origen()
{
    UbicacionCP u;
    u.tipoUbicacion = QStringLiteral("Origen");
    u.idUbicacion = QStringLiteral(" or000001 ");
    u.rfc = EmpresaReal::kRfcEmisor;
    u.nombre = QStringLiteral("ALMACENES O'HARA & HIJOS");
    u.residenciaFiscal = QStringLiteral("MEX");
    u.fechaHora = QDateTime(QDate(2025, 3, 5), QTime(8, 30, 0));
    u.domicilio.calle = QStringLiteral("AV. REFORMA");
    u.domicilio.estado = QStringLiteral("CMX");
    u.domicilio.pais = QStringLiteral("MEX");
    u.domicilio.codigoPostal = QStringLiteral("06300");
    return u;
}

// Starts from origen() and so shares its domicile and tax residence; only the fields set here
// differ. The 150.5 is what the header's total distance must become after acceptance, whatever the
// test typed there. partida is not set, so the first save adds a row and writes the new number
// back into the struct.
UbicacionCP destino()
{
    UbicacionCP u = origen();
    u.tipoUbicacion = QStringLiteral("Destino");
    u.idUbicacion = QStringLiteral("DE000002");
    u.rfc = EmpresaReal::kRfcCliente;
    u.nombre.clear();
    u.fechaHora = QDateTime(QDate(2025, 3, 6), QTime(9, 0, 0));
    u.distancia = 150.5;
    return u;
}

// A complete road transport with one trailer. configVehicular carries the key followed by its
// description, as the window's list shows it, while the trailer subtype is the bare key. The
// accent, apostrophe and ampersand of the insurer have to survive the staging and the generated
// XML.
AutotransporteCP camion()
{
    AutotransporteCP a;
    a.permSCT = QStringLiteral("TPAF01");
    a.numPermisoSCT = QStringLiteral("0X2XTXZ0X5X0X3X2X1X0");
    a.configVehicular = QStringLiteral("T3S1 Tractocamión de tres ejes y semirremolque");
    a.placaVM = QStringLiteral("501AAA");
    a.anioModelo = 2020;
    a.pesoBrutoVehicular = 3.5;
    a.aseguraRespCivil = QStringLiteral("SEGUROS L'ÉTOILE & CO");
    a.polizaRespCivil = QStringLiteral("POL-123");
    a.primaSeguro = 1234.56;
    a.remolque1 = true;
    a.subtipoRemolque1 = QStringLiteral("CTR004");
    a.placaRemolque1 = QStringLiteral("REM001A");
    return a;
}

// Goods lines, their guides and quantities, and the figures, as their own
// dialogs stage them.
void mercancias(Fixture &f, int cuantas)
{
    // Each line weighs 6.25, so two lines give a gross weight of 12.5 and one line gives 6.25; the
    // totals expected by the tests depend on this figure.
    for (int m = 1; m <= cuantas; ++m) {
        f.estaga(QStringLiteral("CP2_M_MERCANCIA"),
                 {{QStringLiteral("PARTIDAMERCANCIA"), m}, {QStringLiteral("BIENESTRANSP"), QStringLiteral("31181701")},
                  {QStringLiteral("DESCRIPCION"), QStringLiteral("TORNILLOS D'ACERO %1").arg(m)}, {QStringLiteral("CANTIDAD"), 10},
                  {QStringLiteral("CLAVEUNIDAD"), QStringLiteral("H87")}, {QStringLiteral("PESOENKG"), 6.25},
                  {QStringLiteral("MATERIALPELIGROSO"), QStringLiteral("No")}});
        // The whole quantity of 10 goes in one row from OR000001 to DE000002. These ids must stay
        // equal to the ones that origen() and destino() leave staged, since the generated document
        // ties quantities to locations by them.
        f.estaga(QStringLiteral("CP2_M_MERCANCIACANTIDADTRANSPORTA"),
                 {{QStringLiteral("PARTIDAMERCANCIA"), m}, {QStringLiteral("PARTIDAMERCCANTTRANSP"), 1}, {QStringLiteral("CANTIDAD"), 10},
                  {QStringLiteral("IDORIGEN"), QStringLiteral("OR000001")}, {QStringLiteral("IDDESTINO"), QStringLiteral("DE000002")}});
    }
}

// Stages two figures directly in the tables. The first has key 01, the one the acceptance insists
// on, and carries the licence number; the second, with key 02, has a transport part of its own.
void figuras(Fixture &f)
{
    f.estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"),
             {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("01")},
              {QStringLiteral("RFCFIGURA"), QStringLiteral("VAAM130719H60")}, {QStringLiteral("NUMLICENCIA"), QStringLiteral("LIC-0001")},
              {QStringLiteral("NOMBREFIGURA"), QStringLiteral("JOSÉ D'ANGELO")}});
    f.estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"),
             {{QStringLiteral("PARTIDATIPOSFIG"), 2}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("02")},
              {QStringLiteral("RFCFIGURA"), EmpresaReal::kRfcEmisor}, {QStringLiteral("NOMBREFIGURA"), QStringLiteral("FLETES DEL NORTE")}});
    // The part belongs to the second figure through PARTIDATIPOSFIG 2; its own numbering starts
    // again at 1 within that figure.
    f.estaga(QStringLiteral("CP2_FT_TF_PARTESTRANSPORTE"),
             {{QStringLiteral("PARTIDATIPOSFIG"), 2}, {QStringLiteral("PARTIDATFPARTESTRANSPORTE"), 1},
              {QStringLiteral("PARTETRANSPORTE"), QStringLiteral("PT05")}});
}

// Runs the real acceptance, not a dry check: when nothing is refused it returns an empty text and
// the header is left accepted in the staging tables. Totals and distance may be recalculated in
// the capture even when a refusal comes back.
QString rechazo(CapturaCartaPorte &c)
{
    return c.aceptar().mensaje;
}

} // namespace

// The road invoice: each check of acceptance in turn, then the complete
// capture saved, generated and checked.
TEST(CapturaCartaPorte, FacturaPorAutotransporteValidadaYSellada)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_CONFIGAUTOTRANSPORTE_CP (C_NOMENCLATURA, DESCRIPCION, REMOLQUE) VALUES "
                                           "('T3S1', 'Tractocamión de tres ejes y semirremolque', '1')")));
    // This capture works on the same folio and user as the fixture, so rows the fixture stages
    // directly are seen by its checks without reloading.
    CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    QString e;
    ASSERT_TRUE(c.abrir(f.k.folio, &e)) << e.toStdString();
    EXPECT_EQ(c.encabezado.version, QStringLiteral("3.1"));
    EXPECT_EQ(c.encabezado.idCCP.size(), 36);
    // A version that is not accepted returns false and must leave the header on 3.1, not half
    // changed.
    EXPECT_FALSE(c.elegirVersion(QStringLiteral("3.2")));
    EXPECT_EQ(c.encabezado.version, QStringLiteral("3.1"));

    // The acceptance reports one failure at a time, the first it meets. Each step below cures the
    // failure just reported and expects the next one, so the steps follow the order of the checks
    // and cannot be shuffled.
    EXPECT_EQ(rechazo(c), QStringLiteral("El campo \"Transporte Internacional\" es requerido"));
    c.encabezado.transpInternac = QStringLiteral("No");
    EXPECT_TRUE(rechazo(c).startsWith(QStringLiteral("Debe elegir un medio de transporte")));

    // A refused motor save leaves the staged transport as it was. The window
    // has found the trailer rule of T3S1 ("1") when the user chose it.
    c.remolqueConfiguracion = QStringLiteral("1");
    AutotransporteCP a = camion();
    a.subtipoRemolque1.clear();
    // The message ends its first sentence with a line break, as further lines may follow, so only
    // its start is compared. The capture must not take road as its means of transport when the
    // save is refused: tipoCartaPorte stays empty.
    FallaCartaPorte falla = GuardarAutotransporteFederal(c, a);
    EXPECT_TRUE(falla.mensaje.startsWith(QStringLiteral("Debe seleccionar el valor para Subtipo Remolque de la sección Remolque 1\r\n")));
    EXPECT_EQ(falla.campo, QStringLiteral("CmbSubtipoRemolque1"));
    EXPECT_TRUE(c.tipoCartaPorte.isEmpty());
    // A permit number of blanks is not empty as typed: staged trimmed, left to the acceptance.
    a = camion();
    a.numPermisoSCT = QStringLiteral("   ");
    // A FallaCartaPorte converts to true when it holds a refusal, so ASSERT_FALSE around a save
    // asserts that the save went through. The same reading applies to the saves in the tests
    // below.
    ASSERT_FALSE(GuardarAutotransporteFederal(c, a)) << "saved";
    // An empty QString compares equal to the text of a NULL as well as to that of an empty column,
    // so this proves that the blanks are gone, not which of the two is stored.
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT NUMPERMISOSCT FROM TEMP_CP2_M_AUTOTRANSPORTE WHERE FOLIO = ?"), {f.k.folio})
                  .toString(),
              QString());
    // Emptied so that the next save has to set it again; otherwise the value left by the previous
    // save would satisfy the check.
    c.tipoCartaPorte.clear();
    ASSERT_FALSE(GuardarAutotransporteFederal(c, camion())) << "saved";
    EXPECT_EQ(c.tipoCartaPorte, kTransporteFederal);
    a = camion();
    a.permSCT.clear();
    // A permit left out is refused after a good save. The count of one that follows shows the
    // refusal neither removed the staged row nor added a second.
    EXPECT_EQ(GuardarAutotransporteFederal(c, a).mensaje, QStringLiteral("Debe seleccionar el valor para Permiso SCT"));
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTE")), 1);
    // Read back from the tables, not from the struct that was saved. The three flags are asserted
    // first because the figures and texts below mean something only if their part of the transport
    // was found.
    const AutotransporteCP cargado = CargarAutotransporte(c);
    ASSERT_TRUE(cargado.conEncabezado && cargado.conVehiculo && cargado.conSeguros);
    EXPECT_DOUBLE_EQ(cargado.primaSeguro, 1234.56);
    EXPECT_EQ(cargado.aseguraRespCivil, QStringLiteral("SEGUROS L'ÉTOILE & CO"));
    EXPECT_EQ(cargado.placaRemolque1, QStringLiteral("REM001A"));

    // The total distance typed is not taken: it comes from the destinations,
    // and it is asked for before any location.
    const QString sinDistancia = QStringLiteral("El campo \"Total Distancia Recorrida\" es requerido para los tipos de transporte "
                                                "\"Autotransporte Federal\" y \"Transporte Ferroviario\"");
    // The 80 is typed on purpose to see it ignored: with no destination staged the distance still
    // counts as missing, and an origin alone does not change that. Once destino() is staged, the
    // refusal moves on to the trailer.
    c.encabezado.totalDistRec = 80;
    EXPECT_EQ(rechazo(c), sinDistancia);
    UbicacionCP o = origen();
    ASSERT_FALSE(GuardarUbicacion(c, o));
    // The save numbers the location and writes the number back into the struct, which is why the
    // argument is a variable and not a temporary.
    EXPECT_EQ(o.partida, 1);
    EXPECT_EQ(CargarUbicacion(c, 1)->idUbicacion, QStringLiteral("OR000001"));
    EXPECT_EQ(rechazo(c), sinDistancia);
    UbicacionCP d = destino();
    ASSERT_FALSE(GuardarUbicacion(c, d));
    EXPECT_EQ(d.partida, 2);

    // The configuration asks for a trailer: the first one as its fields show
    // it, whatever was staged; its tabs come forward, nothing takes the focus.
    struct Remolque {
        QString subtipo, placa, mensaje, campo;
    };
    // The first case leaves the subtype empty and the second the plate. The staged trailer is
    // complete in both, from camion(), so the refusal can come only from the values placed in
    // ventana.
    for (const Remolque &r : QList<Remolque>{
             {{}, QStringLiteral("REM001A"), QStringLiteral("El campo \"Tipo Remolque\" es requerido por el Tipo de Clave seleccionada en Config. Vehicular\""),
              QStringLiteral("CmbSubtipoRemolque1")},
             {QStringLiteral("CTR004 Caja"), {}, QStringLiteral("El campo \"Placa Remolque\" es requerido por el Tipo de Clave seleccionada en Config. Vehicular\""),
              QStringLiteral("TxtPlacaRemolque1")}}) {
        c.ventana = {r.subtipo, r.placa, {}};
        falla = c.aceptar();
        EXPECT_EQ(falla.mensaje, r.mensaje);
        EXPECT_EQ(falla.campo, r.campo);
        EXPECT_EQ(falla.pestana, 1);
        EXPECT_EQ(falla.pestanaTransporte, 1);
        EXPECT_FALSE(falla.foco);
    }
    c.ventana = {QStringLiteral("CTR004 Caja"), QStringLiteral("REM001A"), {}};
    EXPECT_EQ(rechazo(c), QStringLiteral("Se deben ingresar al menos una Mercancía"));
    ASSERT_NO_FATAL_FAILURE(mercancias(f, 2));
    EXPECT_EQ(rechazo(c), QStringLiteral("El campo \"Unidad Peso\" de mercancías es requerido."));
    // The gross weight is that of the two goods, 2 x 6.25 = 12.5, and the count is 2. The 99 is a
    // charge that road transport does not carry: the acceptance must put it back to 0, which is
    // checked further down.
    c.totales = {12.5, QStringLiteral("KGM"), 0, 2, 99, {}};
    EXPECT_EQ(rechazo(c), QStringLiteral("Se deben ingresar al menos un Tipo Figura con clave 01 de Opereadores"));
    ASSERT_NO_FATAL_FAILURE(figuras(f));
    // International transport with an entry: the regime list must show one,
    // whatever regimes were added; marked after the message, with the focus.
    c.encabezado.transpInternac = QStringLiteral("Sí");
    c.encabezado.entradaSalidaMerc = QStringLiteral("Entrada");
    c.encabezado.viaEntradaSalida = QStringLiteral("01");
    // The whole failure is kept here, not just its message, because how the window shows it
    // matters too: the field to mark, whether it takes the focus and whether the mark comes after
    // the message.
    falla = c.aceptar();
    EXPECT_EQ(falla.mensaje, QStringLiteral("Si el campo \"Transporte Internacional\" contiene el valor \"Sí\", y \"Entrada/SalidaMercancía\" "
                                            "contiene un valor, entonces Regimen Aduanero es requerido "));
    EXPECT_EQ(falla.campo, QStringLiteral("cmbRegimenAduanero"));
    EXPECT_TRUE(falla.foco && falla.marcaTrasAviso);
    c.ventana.regimenAduanero = QStringLiteral("IMD Importación definitiva");
    // No regime row is added in this test, so the value shown in the window is enough to satisfy
    // the check. An empty message means the capture was accepted.
    EXPECT_EQ(rechazo(c).toStdString(), "");
    c.encabezado.transpInternac = QStringLiteral("No");
    c.encabezado.entradaSalidaMerc.clear();
    c.encabezado.viaEntradaSalida.clear();
    // Returning to a domestic trip clears the entry data first, so that the only thing left to
    // object to is the isthmus register answered with Sí and no origin pole in the locations.
    c.encabezado.registroIstmo = QStringLiteral("Sí");
    falla = c.aceptar();
    EXPECT_EQ(falla.mensaje, QStringLiteral("Si RegistroISTMO es 'Sí', entonces Ubicacion Polo Origen es requerdio "));
    EXPECT_EQ(falla.titulo, kTituloValidacionCartaPorte);
    c.encabezado.registroIstmo.clear();
    // Kept before the acceptance to be compared with the identifier of the capture that is opened
    // again on the same folio.
    const QString idCCP = c.encabezado.idCCP;
    ASSERT_EQ(rechazo(c).toStdString(), "");
    EXPECT_DOUBLE_EQ(c.totales.cargoPorTasacion, 0); // only air carries it

    // Reopened, the accepted header comes back with a new IdCCP.
    CapturaCartaPorte otra(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    ASSERT_TRUE(otra.abrir(f.k.folio, &e)) << e.toStdString();
    EXPECT_EQ(otra.tipoCartaPorte, kTransporteFederal);
    EXPECT_EQ(otra.encabezado.transpInternac, QStringLiteral("No"));
    // The accepted header holds the destination's 150.5, not the 80 typed, which shows that the
    // derived distance was written to the tables and not just used for the check.
    EXPECT_DOUBLE_EQ(otra.encabezado.totalDistRec, 150.5);
    EXPECT_EQ(otra.totales.unidadPeso, QStringLiteral("KGM"));
    EXPECT_EQ(otra.remolqueConfiguracion, QStringLiteral("1"));
    EXPECT_NE(otra.encabezado.idCCP, idCCP);

    QString xml;
    // The helper saves from the staged rows, not from the capture objects, so it depends on the
    // acceptance above. The wrapper is needed because a fatal assertion inside a helper only
    // leaves that helper; without it the test would go on with an empty xml.
    ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, "captura_auto", &xml));
    EXPECT_TRUE(xml.contains(QStringLiteral("PrimaSeguro=\"1234.56\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("IDUbicacion=\"OR000001\"")));
    EXPECT_TRUE(xml.contains(f.etiqueta("Remolque")));
    // The blank after the tag name keeps the enclosing Mercancias element out of the count, which
    // would otherwise match the same beginning.
    EXPECT_EQ(xml.count(f.etiqueta("Mercancia") + u' '), 2);
}

// The rail transfer: the kind of traffic and a car are required, rail too
// needs two locations and a gross weight.
TEST(CapturaCartaPorte, TrasladoFerroviarioValidadoYSellado)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    QString e;
    ASSERT_TRUE(c.abrir(f.k.folio, &e)) << e.toStdString();
    c.encabezado.transpInternac = QStringLiteral("No");
    c.encabezado.totalDistRec = 80;
    // The second value, the kind of traffic, is left empty for the first refusal and filled in
    // next. The 80 typed as total distance above has to give way to the destination's 150.5 in the
    // final file.
    FerroviarioCP r{QStringLiteral("TS02"), {}, QStringLiteral("SEGUROS DEL RIEL"), QStringLiteral("POL-9"), {}};
    EXPECT_EQ(GuardarTransporteFerroviario(c, r).mensaje, QStringLiteral("Debe seleccionar el valor para Tipo De Tráfico de Transporte Ferroviario"));
    r.tipoDeTrafico = QStringLiteral("TT01");
    // The struct is complete now, but the cars are rows of their own: the save looks for them in
    // the staging tables and refuses while there are none. The same struct is accepted below once
    // the fixture has staged them.
    EXPECT_EQ(GuardarTransporteFerroviario(c, r).mensaje, QStringLiteral("Debe ingresar partidas de Carro de Transporte Ferroviario"));
    ASSERT_NO_FATAL_FAILURE(f.ferroviario()); // cars, containers and a right of way from their dialogs
    ASSERT_FALSE(GuardarTransporteFerroviario(c, r));
    EXPECT_EQ(c.tipoCartaPorte, kTransporteFerroviario);
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_M_TRANSPORTEFERROVIARIO")), 1);
    EXPECT_EQ(CargarFerroviario(c)->tipoDeTrafico, QStringLiteral("TT01"));

    // Rail stations: a station type and number with its name. The
    // destination comes first: it alone gives the distance.
    UbicacionCP o = origen();
    // The origin that was enough for road lacks a station on rail. As the save is refused, no line
    // number is used up, and the destination saved next becomes location 1.
    EXPECT_EQ(GuardarUbicacion(c, o).campo, QStringLiteral("CmbTipoEstacion"));
    o.tipoEstacion = QStringLiteral("01");
    o.numEstacion = QStringLiteral("EF001");
    o.nombreEstacion = QStringLiteral("  ESTACION NORTE ");
    // A station of type 02 on rail carries no domicile.
    UbicacionCP d = destino();
    d.tipoEstacion = QStringLiteral("02");
    d.numEstacion = QStringLiteral("EF002");
    d.nombreEstacion = QStringLiteral("ESTACION SUR");
    ASSERT_FALSE(GuardarUbicacion(c, d));
    // destino() brings a full domicile, so a false value here comes from the station type and not
    // from missing data. Location 1 is the destination in this test, because it was saved first.
    EXPECT_FALSE(CargarUbicacion(c, 1)->considerarDomicilio);
    ASSERT_NO_FATAL_FAILURE(mercancias(f, 1));
    ASSERT_NO_FATAL_FAILURE(figuras(f));
    // Totals typed by hand are not taken: count and weights come from the staged rows.
    c.totales = {0, QStringLiteral("KGM"), 0, 7, 0, {}};
    // Only the destination is staged, so the capture is refused, yet the totals are already
    // recalculated: 6.25 from the single goods line, a count of 1 instead of the 7 typed, and the
    // net weight from the cars.
    EXPECT_EQ(rechazo(c), QStringLiteral("Se deben registrar al menos 2 Ubicaciones de la sección \"Ubicaciones\""));
    EXPECT_DOUBLE_EQ(c.totales.pesoBrutoTotal, 6.25);
    EXPECT_EQ(c.totales.numTotalMercancias, 1);
    EXPECT_DOUBLE_EQ(c.totales.pesoNetoTotal, 12500); // 1000 x the cars' 12.5 net tons
    ASSERT_FALSE(GuardarUbicacion(c, o));
    // The origin was saved second and so is location 2. The blanks typed around the station name
    // are not stored.
    EXPECT_EQ(CargarUbicacion(c, 2)->nombreEstacion, QStringLiteral("ESTACION NORTE"));
    ASSERT_EQ(rechazo(c).toStdString(), "");

    QString xml;
    ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kTraslado, "captura_ferroviario", &xml));
    EXPECT_TRUE(xml.contains(QStringLiteral("TipoDeTrafico=\"TT01\"")));
    // This is the end of the path for the distance: typed as 80, taken from the destination at
    // acceptance, and written as 150.5 in the generated file.
    EXPECT_TRUE(xml.contains(QStringLiteral("TotalDistRec=\"150.5\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("NumEstacion=\"EF001\"")));
}

// Location checks that catch wrong data before it is staged.
TEST(CapturaCartaPorte, UbicacionesSeRevisanAntesDeEscribirse)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    ASSERT_TRUE(c.abrir(f.k.folio));
    // Set by hand in place of saving a vehicle, because the location checks depend on the means of
    // transport: rail, for instance, asks for a station, which origen() does not have.
    c.tipoCartaPorte = kTransporteFederal;
    c.encabezado.transpInternac = QStringLiteral("No");

    // One way to spoil a valid origin, with the name printed when the case fails and the field the
    // refusal must point to.
    struct Caso {
        const char *nombre;
        std::function<void(UbicacionCP &)> cambia;
        QString campo;
    };
    // The order of the checks shows in the second case: turned into a destination, the origin also
    // keeps an identifier that begins with OR, but the missing distance is reported first. The two
    // cases without RFC differ in what else is missing: the foreign party's tax number in one, the
    // country of residence in the other.
    const QList<Caso> casos{
        {"sin tipo", [](UbicacionCP &u) { u.tipoUbicacion.clear(); }, QStringLiteral("cbTipoUbicacion")},
        {"destino sin distancia", [](UbicacionCP &u) { u.tipoUbicacion = QStringLiteral("Destino"); }, QStringLiteral("TxtDistanciaRecorrida")},
        {"id de destino en un origen", [](UbicacionCP &u) { u.idUbicacion = QStringLiteral("DE000001"); }, QStringLiteral("txtIDUbicaciones")},
        {"id corto", [](UbicacionCP &u) { u.idUbicacion = QStringLiteral("OR12"); }, QStringLiteral("txtIDUbicaciones")},
        {"extranjero sin identificación", [](UbicacionCP &u) { u.rfc.clear(); u.residenciaFiscal = QStringLiteral("USA"); },
         QStringLiteral("TxtRFCRemitenteDestinatarios")},
        {"sin RFC ni residencia", [](UbicacionCP &u) { u.rfc.clear(); u.residenciaFiscal.clear(); u.numRegIdTrib = QStringLiteral("123456"); },
         QStringLiteral("CmbResidenciaFiscal")},
        {"domicilio sin código postal", [](UbicacionCP &u) { u.domicilio.codigoPostal.clear(); }, QStringLiteral("CodigoPostalDomicilio")},
    };
    for (const auto &caso : casos) {
        // A fresh origin for each case, so that one change never hides or causes the refusal of
        // the next.
        UbicacionCP u = origen();
        caso.cambia(u);
        EXPECT_EQ(GuardarUbicacion(c, u).campo, caso.campo) << caso.nombre;
    }
    // Counted after the whole loop: a single row here would mean that some refused location had
    // been written before its checks ended.
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 0);

    // A foreign recipient is staged as typed: its tax number and no RFC.
    UbicacionCP u = destino();
    u.rfc.clear();
    u.residenciaFiscal = QStringLiteral("USA");
    u.numRegIdTrib = QStringLiteral("123456789");
    ASSERT_FALSE(GuardarUbicacion(c, u));
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT RFCREMITENTEDESTINATARIO FROM TEMP_CP2_UBICACIONES WHERE FOLIO = ?"), {f.k.folio}).toString(),
              QString());
    // Changed, it keeps its number; deleted, its domicile goes with it.
    u.nombre = QStringLiteral("ACME O'NEIL INC");
    // The first save left partida at 1 in the struct, and that number makes this save a change of
    // the same row instead of a new location. A struct built afresh would have been added as a
    // second one.
    ASSERT_FALSE(GuardarUbicacion(c, u));
    EXPECT_EQ(u.partida, 1);
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 1);
    EXPECT_EQ(CargarUbicacion(c, 1)->nombre, QStringLiteral("ACME O'NEIL INC"));
    // The domicile lives in a table of its own, so deleting the location has to remove both rows;
    // a domicile left behind would belong to no location.
    ASSERT_TRUE(EliminarUbicacion(c, 1));
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_U_UBICACIONESDOMICILIO")), 0);

    // An origin's distance is staged as its field shows it, 0.00.
    UbicacionCP o = origen();
    ASSERT_FALSE(GuardarUbicacion(c, o));
    const QVariant distancia =
        f.db().scalar(QStringLiteral("SELECT DISTANCIARECORRIDA FROM TEMP_CP2_UBICACIONES WHERE FOLIO = ? AND PARTIDAUBICACIONES = ?"),
                      {f.k.folio, o.partida});
    // The null check has to stand on its own, because a NULL also converts to 0.0 and would
    // satisfy the comparison after it.
    EXPECT_FALSE(distancia.isNull());
    EXPECT_DOUBLE_EQ(distancia.toDouble(), 0.0);
    ASSERT_TRUE(EliminarUbicacion(c, o.partida));

    // With more than one destination staged, a location kept without its
    // identifier is refused, the one being changed counted as it was stored.
    UbicacionCP d1 = destino();
    // The trace of the rule: d1 is staged with its identifier, then d2 without one is accepted
    // because it finds a single destination. When d2 is changed, d1 and the stored d2 make two, so
    // the missing identifier is refused until DE000003 is given.
    ASSERT_FALSE(GuardarUbicacion(c, d1));
    UbicacionCP d2 = destino();
    d2.idUbicacion.clear();
    ASSERT_FALSE(GuardarUbicacion(c, d2)); // one destination staged so far
    d2.nombre = QStringLiteral("OTRO NOMBRE");
    EXPECT_EQ(GuardarUbicacion(c, d2).campo, QStringLiteral("txtIDUbicaciones"));
    d2.idUbicacion = QStringLiteral("DE000003");
    EXPECT_FALSE(GuardarUbicacion(c, d2));
    ASSERT_TRUE(EliminarUbicacion(c, d1.partida) && EliminarUbicacion(c, d2.partida));

    // Regimes: the key is required; lines are numbered.
    EXPECT_EQ(AgregarRegimenAduanero(c, {}).mensaje, QStringLiteral("Para agregar Régimen Aduanero seleccione un valor"));
    ASSERT_FALSE(AgregarRegimenAduanero(c, QStringLiteral("IMD")));
    ASSERT_FALSE(AgregarRegimenAduanero(c, QStringLiteral("EXD")));
    const auto regimenes = RegimenesAduaneros(c);
    ASSERT_EQ(regimenes.size(), 2);
    EXPECT_EQ(regimenes[1].partida, 2);
}

// Cancelling a later opening keeps what an earlier one accepted; cancelling
// a new capture leaves nothing staged.
TEST(CapturaCartaPorte, CancelarConservaLoAceptado)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    // The capture is staged by the fixture here, bypassing the rule classes, since this test is
    // about what opening, accepting and discarding do with rows that are already there.
    ASSERT_NO_FATAL_FAILURE(f.base(kTransporteFederal));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET MATERIALPELIGROSO = 'No'")));
    {
        // The inner block ends the life of the first capture before the second one opens, so what
        // the second finds can come only from the accepted rows in the tables.
        CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        ASSERT_TRUE(c.abrir(f.k.folio));
        ASSERT_EQ(c.aceptar().mensaje.toStdString(), "");
    }
    CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    ASSERT_TRUE(c.abrir(f.k.folio));
    // The deletion reaches the staging tables at once, while the distance of 1 is set in the
    // header object. Discarding must bring the deleted location back and leave the stored distance
    // at the accepted 150.5.
    ASSERT_TRUE(EliminarUbicacion(c, 2));
    c.encabezado.totalDistRec = 1;
    ASSERT_TRUE(c.descartar());
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 2);
    EXPECT_DOUBLE_EQ(f.db().scalar(QStringLiteral("SELECT TOTALDISTREC FROM TEMP_CP2_CARTAPORTE WHERE FOLIO = ?"), {f.k.folio}).toDouble(), 150.5);

    CapturaCartaPorte nueva(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    // Folio 0 asks for a new capture, which is given the number after the fixture's. It has no
    // accepted state to return to, so discarding it later must leave no rows.
    ASSERT_TRUE(nueva.abrir(0));
    EXPECT_EQ(nueva.llave().folio, f.k.folio + 1);

    // A saved document's complement as the template of the new capture:
    // the serie as typed, the IdCCP the one shown.
    QString e;
    const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    FallaCartaPorte falla;
    // A folio of 0 names no document and is refused under the title of the prefill. The next call
    // names a folio a hundred past the saved one, which has no complement to load.
    EXPECT_FALSE(nueva.cargarPlantilla(QStringLiteral("I"), g.serie, 0, QStringLiteral("1"), &falla));
    EXPECT_EQ(falla.titulo, QStringLiteral("Cargando Prellenado"));
    EXPECT_FALSE(nueva.cargarPlantilla(QStringLiteral("I"), g.serie, g.folio + 100, QStringLiteral("1"), &falla));
    EXPECT_EQ(falla.mensaje, QStringLiteral("El comprobante %1%2 a cargar, no cuenta con Complemento Carta Porte. Verifique y vuelva a "
                                            "intentarlo").arg(g.serie).arg(g.folio + 100));
    // For type E the same missing document also returns false, but with no failure to show. falla
    // still held the previous refusal, so the call has to clear it as well; a caller must read
    // both the result and falla.
    EXPECT_FALSE(nueva.cargarPlantilla(QStringLiteral("E"), g.serie, g.folio + 100, QStringLiteral("1"), &falla));
    EXPECT_TRUE(falla.ok());
    const QString idCCP = nueva.encabezado.idCCP;
    // The series is passed in lower case with blanks around it and must still find the saved
    // document. Loading fills the locations and the means of transport, but the new capture keeps
    // its own IdCCP and does not take over that of the template.
    ASSERT_TRUE(nueva.cargarPlantilla(QStringLiteral("I"), QStringLiteral(" ") + g.serie.toLower() + u' ', g.folio, QStringLiteral("1"), &falla))
        << falla.mensaje.toStdString();
    EXPECT_EQ(nueva.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 2);
    EXPECT_EQ(nueva.tipoCartaPorte, kTransporteFederal);
    EXPECT_EQ(nueva.encabezado.idCCP, idCCP);
    // Nothing was accepted since the template was loaded, so discarding removes the loaded rows
    // too. The same is repeated below with a location entered by hand, where the header must be
    // gone as well.
    ASSERT_TRUE(nueva.descartar());
    EXPECT_EQ(nueva.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 0);
    UbicacionCP o = origen();
    nueva.tipoCartaPorte = kTransporteFederal;
    nueva.encabezado.transpInternac = QStringLiteral("No");
    ASSERT_FALSE(GuardarUbicacion(nueva, o));
    ASSERT_TRUE(nueva.descartar());
    EXPECT_EQ(nueva.cuenta(QStringLiteral("TEMP_CP2_UBICACIONES")), 0);
    EXPECT_EQ(nueva.cuenta(QStringLiteral("TEMP_CP2_CARTAPORTE")), 0);
}

// Goods start from a transfer's lines, keys carried over where the Carta
// Porte catalogue has them; an income invoice, or goods already staged,
// are left alone.
TEST(CapturaCartaPorte, MercanciasDeLasLineasDeUnTraslado)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    // Only the keys of the first line, 31181701 and H87, are added to the catalogues. The second
    // line's 80101500 and E48 are not, and that difference is what the checks on the keys rest on.
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION) VALUES ('31181701', 'Tornillos')")));
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_CLAVEUNIDADPESO_CP (C_UNIDAD, NOMBRE) VALUES ('H87', 'Pieza')")));
    CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
    ASSERT_TRUE(c.abrir(f.k.folio));
    const QList<ConceptoCP> lineas{{QStringLiteral("TORNILLOS D'ACERO"), 10, QStringLiteral("PZA"), 150, QStringLiteral("31181701"), QStringLiteral("H87")},
                                   {QStringLiteral("SERVICIO"), 1, QStringLiteral("SERV"), 99.5, QStringLiteral("80101500"), QStringLiteral("E48")}};
    EXPECT_EQ(CargarMercanciasDeConceptos(c, QStringLiteral("I"), lineas), 0);
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_M_MERCANCIA")), 0);
    EXPECT_EQ(CargarMercanciasDeConceptos(c, QStringLiteral("T"), lineas), 2);
    db::Query q = f.db().query(QStringLiteral("SELECT PARTIDAMERCANCIA, BIENESTRANSP, DESCRIPCION, CLAVEUNIDAD, VALORMERCANCIA "
                                              "FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ? ORDER BY PARTIDAMERCANCIA"),
                               {f.k.folio});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("BIENESTRANSP")), QStringLiteral("31181701"));
    EXPECT_EQ(q.text(QStringLiteral("DESCRIPCION")), QStringLiteral("TORNILLOS D'ACERO"));
    EXPECT_EQ(q.text(QStringLiteral("CLAVEUNIDAD")), QStringLiteral("H87"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.integer(QStringLiteral("PARTIDAMERCANCIA")), 2);
    // A key that the catalogue does not have empties only that column: the line itself is still
    // staged, with its number and its value of 99.5.
    EXPECT_TRUE(q.text(QStringLiteral("BIENESTRANSP")).isEmpty());
    EXPECT_DOUBLE_EQ(q.value(QStringLiteral("VALORMERCANCIA")).toDouble(), 99.5);
    // Completed by the user, the lines survive the next opening.
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET PESOENKG = 7 WHERE FOLIO = ?"), {f.k.folio}));
    // Called with one line while two goods are staged: nothing is added, replaced or removed, and
    // both rows keep the weight of 7 that stands for the user's work.
    EXPECT_EQ(CargarMercanciasDeConceptos(c, QStringLiteral("T"), lineas.mid(0, 1)), 0);
    EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_M_MERCANCIA"), QStringLiteral("PESOENKG = 7")), 2);

    // Keys not found, a line without unit and what the goods dialog completes
    // start as the empty text; the COFEPRIS data stay NULL.
    ASSERT_TRUE(f.db().exec(QStringLiteral("DELETE FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ?"), {f.k.folio}));
    // The staged goods were deleted just before, as otherwise the load would leave them alone and
    // return 0. The third line brings neither unit nor keys, so each of its three columns must
    // start as empty text.
    const QList<ConceptoCP> sinClaves{lineas[0], lineas[1], {QStringLiteral("FLETE"), 1, QString(), 5, QString(), QString()}};
    ASSERT_EQ(CargarMercanciasDeConceptos(c, QStringLiteral("T"), sinClaves), 3);
    const struct {
        int partida;
        const char *bienes, *claveUnidad, *unidad;
    } esperados[] = {{1, "31181701", "H87", "PZA"}, {2, "", "", "SERV"}, {3, "", "", ""}};
    const QStringList vacias{QStringLiteral("SUCURSAL"),          QStringLiteral("CLAVESTCC"),
                             QStringLiteral("DIMENSIONES"),       QStringLiteral("MATERIALPELIGROSO"),
                             QStringLiteral("CVEMATERIALPELIGROSO"), QStringLiteral("EMBALAJE"),
                             QStringLiteral("DESCRIPEMBALAJE"),   QStringLiteral("MONEDA"),
                             QStringLiteral("FRACCIONARANCELARIA"), QStringLiteral("UUIDCOMERCIOEXT")};
    for (const auto &e : esperados) {
        SCOPED_TRACE(e.partida);
        db::Query r = f.db().query(QStringLiteral("SELECT * FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ? AND PARTIDAMERCANCIA = ?"),
                                   {f.k.folio, e.partida});
        ASSERT_TRUE(r.next());
        // The first element is written as a std::pair so that the type of the list can be deduced;
        // the braced ones after it are converted to that type.
        for (const auto &[col, valor] : {std::pair{"BIENESTRANSP", e.bienes}, {"CLAVEUNIDAD", e.claveUnidad}, {"UNIDAD", e.unidad}}) {
            // Both checks are needed, since text() alone would not tell a NULL from an empty
            // column, and the difference between the two is the point here.
            EXPECT_FALSE(r.isNull(QLatin1String(col))) << col;
            EXPECT_EQ(r.text(QLatin1String(col)), QString::fromUtf8(valor)) << col;
        }
        for (const QString &col : vacias) {
            EXPECT_FALSE(r.isNull(col)) << col.toStdString();
            EXPECT_TRUE(r.text(col).isEmpty()) << col.toStdString();
        }
        EXPECT_TRUE(r.isNull(QStringLiteral("SECTORCOFEPRIS")));
        EXPECT_TRUE(r.isNull(QStringLiteral("FECHACADUCIDAD")));
    }
}

namespace {

// A complete ship, except for its containers, which are rows of their own. The blanks around the
// voyage number are kept on purpose as typed, and the year of the vessel is not set so that its
// attribute can be checked to be absent from the file.
MaritimoCP buque()
{
    MaritimoCP m;
    m.tipoEmbarcacion = QStringLiteral("B01");
    m.matricula = QStringLiteral("MX12345");
    m.numeroOMI = QStringLiteral("IMO1234567");
    m.nacionalidadEmbarc = QStringLiteral("MEX");
    m.unidadesDeArqBruto = 1500.25;
    m.tipoCarga = QStringLiteral("CGS");
    m.numCertITC = QStringLiteral("ITC-77");
    m.eslora = 120.5;
    m.manga = 20.125;
    m.puntal = 4.5;
    m.nombreAgenteNaviero = QStringLiteral("AGENCIA O'NEIL & SOCIOS");
    m.numAutorizacionNaviero = QStringLiteral("ANC001/2022");
    m.numViaje = QStringLiteral(" V-01 ");
    m.numPolizaSeguro = QStringLiteral("POL-MAR-1");
    return m;
}

// A complete flight at valid lengths: the waybill has 13 characters, within the 12 to 15 allowed,
// and the registration XA-ABC has 6, within 5 to 11, in capitals, digits or hyphens.
AereoCP avion()
{
    AereoCP a;
    a.permSCT = QStringLiteral("TPTA01");
    a.numPermisoSCT = QStringLiteral("PERM-AIR-1");
    a.matriculaAeronave = QStringLiteral("XA-ABC");
    a.numeroGuia = QStringLiteral("1234567890ABC");
    a.codigoTransportista = QStringLiteral("CA001");
    a.nombreEmbarcador = QStringLiteral("EMBARQUES D'ORO & CÍA");
    a.nombreAseg = QStringLiteral("SEGUROS AEREOS");
    a.rfcEmbarcador = QStringLiteral("EKU9003173C9");
    return a;
}

} // namespace

// Sea and air: each page's checks refuse before anything is written, a
// refused save (by a check or by the database) leaves the staged means as
// it was, and the accepted capture is generated and checked by the SAT.
TEST(CapturaCartaPorte, MaritimoYAereoValidadosYSellados)
{
    NUV_REQUIRE_SAT();
    // Receives both structs although each change touches just one, so that a single list type
    // serves sea and air.
    struct Cambio {
        std::function<void(MaritimoCP &, AereoCP &)> aplica;
        const char *mensaje;
    };
    struct Caso {
        QString tipo;
        const char *archivo;
        QList<Cambio> rechazos;
    };
    // Each change starts from a complete struct, so one fault decides the message. The lengths sit
    // just outside the limits: 31 characters against a maximum of 30, and 2 against a minimum of
    // 3. The sea case that changes nothing must stay valid until its missing containers are found.
    const QList<Caso> casos{
        {kTransporteMaritimo,
         "captura_maritimo",
         {{[](MaritimoCP &m, AereoCP &) { m.tipoEmbarcacion.clear(); }, "Debe seleccionar el valor para Tipo Embarcación"},
          {[](MaritimoCP &m, AereoCP &) { m.matricula = QStringLiteral("   "); }, "Debe ingresar el valor para Matrícula"},
          {[](MaritimoCP &m, AereoCP &) { m.unidadesDeArqBruto = 0; }, "Debe seleccionar el valor para Unidades Arqueo Bruto"},
          {[](MaritimoCP &m, AereoCP &) { m.numCertITC.clear(); }, "Debe ingresar el valor para Núm. Cert. ITC"},
          {[](MaritimoCP &m, AereoCP &) { m.numAutorizacionNaviero.clear(); },
           "Debe seleccionar el valor para Núm. Autorización Naviero"},
          // Typed keys the SAT bounds are refused, never cut.
          {[](MaritimoCP &m, AereoCP &) { m.numPermisoSCT = QString(31, u'7'); }, "Valor no válido, máximo 30 caracteres"},
          {[](MaritimoCP &m, AereoCP &) { m.nombreAseg = QStringLiteral("AB"); },
           "Valor no válido, mínimo 3 caracteres y máximo 50 caracteres"},
          // Every field given, but no container captured yet.
          {[](MaritimoCP &, AereoCP &) {}, "Debe indicar partidas de Contenedores"}}},
        {kTransporteAereo,
         "captura_aereo",
         {{[](MaritimoCP &, AereoCP &a) { a.permSCT.clear(); }, "Debe seleccionar el valor para Permiso SCT de Transporte Aéreo"},
          {[](MaritimoCP &, AereoCP &a) { a.matriculaAeronave.clear(); },
           "Debe ingresar el valor para Matrícula Aereonave de Transporte Aéreo"},
          {[](MaritimoCP &, AereoCP &a) { a.numeroGuia.clear(); }, "Debe ingresar el valor para Numero Guía de Transporte Aéreo"},
          {[](MaritimoCP &, AereoCP &a) { a.numeroGuia = QStringLiteral("GUIA-1"); },
           "Valor no válido, mínimo 12 caracteres y máximo 15 caracteres"},
          {[](MaritimoCP &, AereoCP &a) { a.matriculaAeronave = QStringLiteral("xa-abc"); },
           "Valor no válido, de 5 a 11 letras mayúsculas, números o guiones"},
          {[](MaritimoCP &, AereoCP &a) { a.codigoTransportista.clear(); },
           "Debe seleccionar el valor para Código Transportista de Transporte Aéreo"}}},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.tipo.toStdString());
        NUV_TEST_DATABASE(t);
        // Each means of transport gets a fixture of its own, so the rows that sea leaves staged
        // cannot reach the air case.
        Fixture f;
        NUV_PREPARA(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(caso.tipo)); // locations, goods and the driver from their dialogs
        // The goods dialog always answers the hazardous-material question.
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET MATERIALPELIGROSO = ? WHERE FOLIO = ?"),
                                {QStringLiteral("No"), f.k.folio}));
        CapturaCartaPorte c(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        QString e;
        ASSERT_TRUE(c.abrir(f.k.folio, &e)) << e.toStdString();
        // Opening may have taken the means from the rows staged by the fixture. It is emptied so
        // that the checks below can tell that refused saves leave it alone and an accepted one
        // sets it.
        c.tipoCartaPorte.clear();
        c.encabezado.transpInternac = QStringLiteral("No");
        c.totales = {12.5, QStringLiteral("KGM"), 0, 1, 0, {}};
        const bool maritimo = caso.tipo == kTransporteMaritimo;
        // The struct of the other means is passed along but not used, which lets the loop below
        // treat sea and air alike.
        const auto guarda = [&](const MaritimoCP &m, const AereoCP &a) {
            return maritimo ? GuardarTransporteMaritimo(c, m) : GuardarTransporteAereo(c, a);
        };
        // Counts the rows of the means under test, and is called again after each save: 0 while
        // saves are refused, 1 from the first accepted one on.
        const auto propias = [&] {
            return c.cuenta(maritimo ? QStringLiteral("TEMP_CP2_M_TRANSPORTEMARITIMO") : QStringLiteral("TEMP_CP2_M_TRANSPORTEAEREO"));
        };
        // A road row staged before: a refused save must not take it away.
        ASSERT_NO_FATAL_FAILURE(f.autotransporte());
        for (const Cambio &r : caso.rechazos) {
            MaritimoCP m = buque();
            AereoCP a = avion();
            r.aplica(m, a);
            const FallaCartaPorte falla = guarda(m, a);
            EXPECT_EQ(falla.mensaje, QString::fromUtf8(r.mensaje));
            // These pages mark no field and stay where the user is.
            EXPECT_TRUE(falla.campo.isEmpty());
            EXPECT_EQ(falla.pestanaTransporte, -1);
        }
        // Checked after all the refusals together: the road row is still there, no row of the new
        // means was written, and the capture has not changed its means.
        EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTE")), 1);
        EXPECT_EQ(propias(), 0);
        EXPECT_TRUE(c.tipoCartaPorte.isEmpty());

        // Staged only now, because the last sea refusal above needed a capture without containers.
        if (maritimo)
            f.estaga(QStringLiteral("CP2_M_TRANSPORTEMARITIMOCONTENEDOR"),
                     {{QStringLiteral("PARTIDATRANSMARITCONT"), 1}, {QStringLiteral("TIPOCONTENEDOR"), QStringLiteral("CM001")},
                      {QStringLiteral("MATRICULACONTENEDOR"), QStringLiteral("ABCU1234567")}});
        // An accepted save changes the means: its own row is written and the road's main row goes
        // away, so that a capture does not keep two means at once. The tables that hang from the
        // road page are not emptied with it.
        ASSERT_FALSE(guarda(buque(), avion()));
        EXPECT_EQ(c.tipoCartaPorte, caso.tipo);
        EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTE")), 0);
        EXPECT_EQ(c.cuenta(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR")), 1); // the road page's own rows stay
        EXPECT_EQ(propias(), 1);

        if (maritimo) {
            // Refused by the database (a length no column holds): the saved
            // row stays.
            MaritimoCP enorme = buque();
            enorme.eslora = 1e17;
            const FallaCartaPorte falla = GuardarTransporteMaritimo(c, enorme);
            EXPECT_TRUE(falla.mensaje.startsWith(QStringLiteral("Ha ocurrió un error: "))) << falla.mensaje.toStdString();
            EXPECT_EQ(propias(), 1);
            // The old length of 120.5 must still be there, so the failed write has to undo
            // whatever the save had already changed; a count of one row would not show that by
            // itself.
            EXPECT_DOUBLE_EQ(CargarMaritimo(c)->eslora, 120.5);
            EXPECT_EQ(CargarMaritimo(c)->numViaje, QStringLiteral(" V-01 ")); // staged as typed
        } else {
            // A second save replaces the row.
            AereoCP a = avion();
            a.lugarContrato = QStringLiteral("TOLUCA");
            ASSERT_FALSE(GuardarTransporteAereo(c, a));
            EXPECT_EQ(propias(), 1);
            EXPECT_EQ(CargarAereo(c)->lugarContrato, QStringLiteral("TOLUCA"));
        }
        // A refused save of another means leaves this one staged.
        EXPECT_TRUE(GuardarTransporteFerroviario(c, {}));
        EXPECT_EQ(propias(), 1);
        EXPECT_EQ(c.tipoCartaPorte, caso.tipo);

        // The detail row of the goods is staged for sea alone. Its weights agree with each other,
        // 12.5 net plus 0.5 tare giving 13 gross.
        if (maritimo)
            f.estaga(QStringLiteral("CP2_M_MERCANCIADETALLEMERCANCIA"),
                     {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("UNIDADPESOMERC"), QStringLiteral("KGM")},
                      {QStringLiteral("PESOBRUTO"), 13}, {QStringLiteral("PESONETO"), 12.5}, {QStringLiteral("PESOTARA"), 0.5},
                      {QStringLiteral("NUMPIEZAS"), 2}});
        ASSERT_EQ(rechazo(c).toStdString(), "");
        // A second capture on the folio has to find the means from the accepted rows, as
        // tipoCartaPorte of the first one lives in that object.
        CapturaCartaPorte otra(f.db(), f.k.usuario, EmpresaReal::kEquipo);
        ASSERT_TRUE(otra.abrir(f.k.folio));
        EXPECT_EQ(otra.tipoCartaPorte, caso.tipo);

        QString xml;
        // archivo becomes part of the name of the copied file, so each case needs a different one;
        // a repeated name would replace the earlier copy.
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, caso.archivo, &xml));
        if (maritimo) {
            // The depth stays in the capture.
            EXPECT_FALSE(xml.contains(QStringLiteral("Puntal="))) << xml.toStdString();
            // Written as staged, blanks and all (the schema collapses them).
            EXPECT_TRUE(xml.contains(QStringLiteral("NumViaje=\" V-01 \""))) << xml.toStdString();
            EXPECT_FALSE(xml.contains(QStringLiteral("AnioEmbarcacion"))); // not given
        } else {
            EXPECT_TRUE(xml.contains(QStringLiteral("MatriculaAeronave=\"XA-ABC\""))) << xml.toStdString();
        }
    }
}
