// Transport figures with their parts and domicile, rail cars with their
// containers, rights of way and maritime containers as the capture dialogs
// check and stage them, on a company made through the real chain.

#include "support/TestDb.h"

#include "CapturaCartaPorte.h"
#include "cartaporte/CarroFerroviario.h"
#include "cartaporte/FiguraTransporte.h"

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using test::EmpresaReal;
using namespace nuv::test::cp;

namespace {

using Captura = CapturaConLlave;

// Baseline for the figure tests: a type 02 figure that ValidarFigura accepts as soon as it has one
// part. Each case changes only what it is about, so a refusal can be put down to that change. The
// apostrophe in the name has to survive being written to the staging table and read back.
FiguraTransporte propietario()
{
    FiguraTransporte f;
    f.tipoFigura = QStringLiteral("02");
    f.rfcFigura = QStringLiteral("VAAM130719H60");
    f.numLicencia = QStringLiteral("LIC-1");
    f.nombreFigura = QStringLiteral("TRANSPORTES O'HARA");
    f.domicilio.pais = QStringLiteral("MEX");
    f.domicilio.estado = QStringLiteral("CMX");
    f.domicilio.codigoPostal = QStringLiteral("06300");
    return f;
}

} // namespace

// Runs ValidarFigura without a database: the figure and its number of parts are passed in, and the
// exact message is compared.
TEST(FiguraCaptura, ValidarFiguraEnSuOrden)
{
    struct Caso {
        const char *nombre;
        std::function<void(FiguraTransporte &)> cambia;
        // Number of parts the figure is said to have. Types 02 and 03 need at least one, while
        // types 01 and 04 appear here with 0.
        qint64 partes;
        // Expected text, empty when the figure must be accepted.
        QString mensaje;
    };
    // The trailing space belongs to the message, because the comparison below is exact.
    const QString rfc = QStringLiteral("El campo \"RFC Figura\" es requerido. ");
    const QList<Caso> casos{
        {"propietario completo", [](FiguraTransporte &) {}, 1, {}},
        {"operador sin domicilio ni partes", [](FiguraTransporte &f) { f.tipoFigura = QStringLiteral("01"); f.domicilio = {}; }, 0, {}},
        {"sin RFC, residencia MEX", [](FiguraTransporte &f) {
             f.rfcFigura.clear();
             // With MEX as residence the tax registration number does not stand in for the RFC, so
             // the RFC message is still expected.
             f.residenciaFiscalFigura = QStringLiteral("MEX");
             f.numRegIdTribFigura = QStringLiteral("123456");
         }, 1, rfc},
        {"sin RFC, extranjero con identificación", [](FiguraTransporte &f) {
             f.rfcFigura.clear();
             // Same number but residence USA: now it replaces the missing RFC and the figure
             // passes.
             f.residenciaFiscalFigura = QStringLiteral("USA");
             f.numRegIdTribFigura = QStringLiteral("123456");
         }, 1, {}},
        {"sin RFC ni identificación", [](FiguraTransporte &f) { f.rfcFigura.clear(); f.residenciaFiscalFigura = QStringLiteral("USA"); }, 1, rfc},
        {"tipo 04 sin licencia", [](FiguraTransporte &f) { f.tipoFigura = QStringLiteral("04"); f.numLicencia.clear(); }, 0,
         QStringLiteral("El campo \"Número Licencia\" es requerido. ")},
        {"propietario sin partes", [](FiguraTransporte &) {}, 0,
         QStringLiteral("Sí Tipo Figura es Igual a Propietario o Arrendatario, Debe Ingresar Partes Figura. ")},
        {"arrendatario sin estado", [](FiguraTransporte &f) { f.tipoFigura = QStringLiteral("03"); f.domicilio.estado.clear(); }, 2,
         QStringLiteral("EL campo \"Estado\" de la sección Domicilio es requerido")},
        {"sin código postal", [](FiguraTransporte &f) { f.domicilio.codigoPostal.clear(); }, 1,
         QStringLiteral("EL campo \"Código Postal\" de la sección Domicilio es requerido")},
    };
    for (const Caso &c : casos) {
        // A fresh copy for each case, so that fields cleared by one case do not reach the next.
        FiguraTransporte f = propietario();
        c.cambia(f);
        const auto r = ValidarFigura(f, c.partes);
        // No result is turned into an empty string, which lets accepted and refused cases share
        // one comparison.
        EXPECT_EQ(r ? r->mensaje : QString(), c.mensaje) << c.nombre;
    }
    // An empty part must give a result, since it is dereferenced here, and that result is not
    // marked as a warning.
    EXPECT_FALSE(ValidarPartesFigura(QString())->advertencia);
}

// Follows a figure through staging: parts first under a number taken in advance, then the figure
// itself, a change of type, and the two ways of removing it.
TEST(FiguraCaptura, PartesSeAgreganYElDomicilioSigueAlTipo)
{
    NUV_TEST_DATABASE(t);
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    CapturaFigura cf(f.db(), f.c);
    // The number is asked for before the figure is saved, because its parts are stored under it
    // while the figure is still being captured.
    const qint64 n = cf.SiguientePartida();
    ASSERT_EQ(n, 1);
    // Two parts added one after the other are two lines, not one rewritten.
    ASSERT_EQ(cf.GuardarParte(n, 0, QStringLiteral("PT01")), 1);
    // A 0 as line number asks for a new line, and the return value is the number it was given.
    ASSERT_EQ(cf.GuardarParte(n, 0, QStringLiteral("PT02")), 2);
    // A number other than 0 rewrites that line and returns the same number.
    ASSERT_EQ(cf.GuardarParte(n, 1, QStringLiteral("PT03")), 1);
    ASSERT_TRUE(cf.BorrarParte(n, 1));
    EXPECT_EQ(cf.GuardarParte(n, 0, QStringLiteral("PT04")), 3);
    ASSERT_EQ(cf.Partes(n).size(), 2);
    EXPECT_EQ(cf.SiguientePartida(), 2); // the parts hold number 1 already

    ASSERT_TRUE(cf.Guardar(n, propietario()));
    FiguraTransporte leida = *cf.Cargar(n);
    // propietario() does not set this flag, yet it must be true once a type 02 figure has been
    // saved and loaded.
    EXPECT_TRUE(leida.conDomicilio);
    EXPECT_EQ(leida.nombreFigura, QStringLiteral("TRANSPORTES O'HARA"));
    EXPECT_EQ(leida.domicilio.codigoPostal, QStringLiteral("06300"));
    EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT PARTIDATFPARTESTRANSPORTE FROM TEMP_CP2_FT_TF_PARTESTRANSPORTEDOMICILIO")).toInt(), 2);

    // Changed to an operator: the domicile goes, the parts stay staged.
    leida.tipoFigura = QStringLiteral("01");
    // Saving under the same number replaces the stored figure, so the new type decides whether its
    // domicile is kept.
    ASSERT_TRUE(cf.Guardar(n, leida));
    EXPECT_FALSE(cf.Cargar(n)->conDomicilio);
    EXPECT_EQ(f.filas("TEMP_CP2_FT_TF_PARTESTRANSPORTE"), 2);

    // A new figure given up leaves nothing; deleting one takes everything.
    const qint64 nueva = cf.SiguientePartida();
    // Part lines count from 1 again within each figure, whatever the other figures hold.
    ASSERT_EQ(cf.GuardarParte(nueva, 0, QStringLiteral("PT01")), 1);
    ASSERT_TRUE(cf.DescartarNueva(nueva));
    EXPECT_TRUE(cf.Partes(nueva).isEmpty());
    // Figure n has been saved, so discarding it as new succeeds but must leave its two parts
    // alone.
    ASSERT_TRUE(cf.DescartarNueva(n));
    EXPECT_EQ(cf.Partes(n).size(), 2);
    ASSERT_TRUE(cf.Borrar(n));
    // Row counts cannot be negative, so a sum of 0 means that both tables are empty.
    EXPECT_EQ(f.filas("TEMP_CP2_FT_TIPOSFIGURA") + f.filas("TEMP_CP2_FT_TF_PARTESTRANSPORTE"), 0);
}

// Stages two cars with the same containers and checks that saving, cancelling, changing or
// deleting one car never reaches the containers of the other.
TEST(CarroCaptura, ContenedoresSonDeSuPropioCarro)
{
    NUV_TEST_DATABASE(t);
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    CapturaCarro cc(f.db(), f.c);
    // The apostrophe in the guide must come back unchanged, and 0.001 is a tonnage small enough to
    // be lost if it were rounded to two decimals.
    const CarroFerroviario carro{QStringLiteral("TC05"), QStringLiteral("MAT 1"), QStringLiteral("GUIA'1"), Decimal::fromString(QStringLiteral("0.001"))};
    const ContenedorCarro cont{QStringLiteral("TC01"), Decimal(2), Decimal::fromString(QStringLiteral("1.5"))};
    for (qint64 esperado : {1, 2}) {
        // A car being added takes its number first; its containers are its own.
        const qint64 n = cc.SiguienteCarro();
        ASSERT_EQ(n, esperado);
        // Container lines start at 1 for the second car too, as the numbering is per car.
        ASSERT_EQ(cc.GuardarContenedor(n, 0, cont), 1);
        ASSERT_EQ(cc.GuardarContenedor(n, 0, cont), 2);
        EXPECT_EQ(cc.Contenedores(n).size(), 2);
        ASSERT_TRUE(cc.Guardar(n, carro));
    }
    EXPECT_EQ(cc.Contenedores(1).size(), 2);
    // Index 1 is the second container of car 2. Quantities come back as text with three decimals:
    // 2 gives 2.000 and 1.5 gives 1.500.
    EXPECT_EQ(cc.Contenedores(2).at(1), (QStringList{QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("TC01"),
                                                      QStringLiteral("2.000"), QStringLiteral("1.500")}));
    EXPECT_EQ(cc.Cargar(1)->guiaCarro, QStringLiteral("GUIA'1"));

    // A new car cancelled after a container leaves nothing under its number.
    const qint64 n3 = cc.SiguienteCarro();
    ASSERT_EQ(cc.GuardarContenedor(n3, 0, cont), 1);
    ASSERT_TRUE(cc.DescartarNuevo(n3));
    EXPECT_TRUE(cc.Contenedores(n3).isEmpty());
    // The cancelled car left no rows, so its number 3 is handed out again.
    EXPECT_EQ(cc.SiguienteCarro(), 3);

    // Modifying keeps numbers and containers; deleting a car takes its own only.
    CarroFerroviario otro = carro;
    otro.matriculaCarro = QStringLiteral("MAT 2");
    ASSERT_TRUE(cc.Guardar(1, otro));
    EXPECT_EQ(cc.Contenedores(1).size(), 2);
    ASSERT_TRUE(cc.BorrarContenedor(1, 1));
    // Container 2 is still there after 1 was deleted, so the next one is 3 and not 2.
    EXPECT_EQ(cc.GuardarContenedor(1, 0, cont), 3);
    ASSERT_TRUE(cc.Borrar(1));
    EXPECT_TRUE(cc.Contenedores(1).isEmpty());
    EXPECT_EQ(cc.Contenedores(2).size(), 2);

    struct Caso {
        CarroFerroviario carro;
        QString mensaje;
    };
    // The empty car shows that the type is reported first. The second has a type but a blank plate
    // and no tonnage, and the tonnage is what gets reported.
    for (const Caso &c : QList<Caso>{{{}, QStringLiteral("Debe selecionar un valor para Tipo Carro")},
                                     {{QStringLiteral("TC05"), QStringLiteral(" "), QStringLiteral("G"), Decimal()},
                                      QStringLiteral("Debe ingresar un valor para Toneladas Netas Carro")},
                                     {carro, {}}}) {
        const auto r = ValidarCarro(c.carro);
        EXPECT_EQ(r ? r->mensaje : QString(), c.mensaje);
        if (r)
            EXPECT_EQ(r->titulo, QStringLiteral("Validando Carro"));
    }
    EXPECT_EQ(ValidarContenedorCarro({QStringLiteral("TC01"), Decimal(1), Decimal()})->mensaje,
              QStringLiteral("Debe ingresar un valor para Peso Neto Mercancía"));
}

// Checks the messages first, then how both kinds of row are numbered, rewritten and read back.
TEST(CarroCaptura, DerechosDePasoYContenedoresMaritimos)
{
    NUV_TEST_DATABASE(t);
    Captura f;
    NUV_PREPARA(f.prepara(*t));
    // Both values are missing here and the kilometres are the ones reported; the next check gives
    // 3 km and a type of one space, which counts as missing.
    EXPECT_EQ(ValidarDerechoDePaso({})->mensaje, QStringLiteral("Valor de Kilometraje Pagado es requerido"));
    EXPECT_EQ(ValidarDerechoDePaso({QStringLiteral(" "), Decimal(3)})->mensaje, QStringLiteral("Valor de Tipo Derecho De Paso es requerido"));
    EXPECT_EQ(ValidarContenedorMaritimo({QStringLiteral("  "), QStringLiteral("CM001"), {}})->mensaje,
              QStringLiteral("Valor de Matricula Contenedor es requerido"));
    EXPECT_EQ(ValidarContenedorMaritimo({QStringLiteral("ABCU1234567"), {}, {}})->mensaje,
              QStringLiteral("Valor de Tipo Contenedor es requerido"));

    for (qint64 i : {1, 2}) {
        EXPECT_EQ(GuardarDerechoDePaso(f.db(), f.c, 0, {QStringLiteral("CDP00%1").arg(i), Decimal(i * 10)}), i);
        // The plate is given with spaces around it; for i = 1 it must be read back below as
        // ABCU1234561.
        EXPECT_EQ(GuardarContenedorMaritimo(f.db(), f.c, 0, {QStringLiteral(" ABCU123456%1 ").arg(i), QStringLiteral("CM001"), {}}), i);
    }
    ASSERT_TRUE(f.db().exec(QStringLiteral("DELETE FROM TEMP_CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO WHERE PARTIDATRANSPFERROVDER = 1")));
    // With row 1 gone and row 2 left, the new row is 3, one above the highest number in use.
    EXPECT_EQ(GuardarDerechoDePaso(f.db(), f.c, 0, {QStringLiteral("CDP009"), Decimal(5)}), 3);
    // A row number other than 0 rewrites row 2, so the count below stays at two rows: 2 and 3.
    EXPECT_EQ(GuardarDerechoDePaso(f.db(), f.c, 2, {QStringLiteral("CDP008"), Decimal::fromString(QStringLiteral("12.25"))}), 2);
    const auto d = CargarDerechoDePaso(f.db(), f.c, 2);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->tipo, QStringLiteral("CDP008"));
    EXPECT_EQ(d->kilometrajePagado, Decimal::fromString(QStringLiteral("12.25")));
    EXPECT_EQ(f.filas("TEMP_CP2_M_TRANSPORTEFERROVIARIODERECHOSDEPASO"), 2);

    ASSERT_EQ(GuardarContenedorMaritimo(f.db(), f.c, 2, {QStringLiteral("XYZU7654321"), QStringLiteral("CM002"), QStringLiteral(" 12345 ")}), 2);
    const auto m = CargarContenedorMaritimo(f.db(), f.c, 2);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->precinto, QStringLiteral("12345"));
    // Rewriting container 2 must not have touched container 1.
    EXPECT_EQ(CargarContenedorMaritimo(f.db(), f.c, 1)->matricula, QStringLiteral("ABCU1234561"));
    EXPECT_EQ(f.filas("TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR"), 2);
}
