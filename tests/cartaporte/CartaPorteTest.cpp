// The Carta Porte complement (2.0, 3.0 and 3.1) of documents captured
// through the staging and saved: generated, sealed and checked by the SAT's
// own schema and transform, one case per transport; the SAT's own 2.0 sample
// rebuilt from the tables; and the refusals of incomplete data.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "CapturaCartaPorte.h"
#include "CapturaCartaPorteSellado.h"
#include "Apoyo.h"
#include "EmpresaReal.h"
#include "cartaporte/CartaPorte.h"
#include "platform/xml/Dom.h"
#include "cartaporte/IdCCP.h"
#include "cartaporte/StagingCartaPorte.h"
#include "cartaporte/CarroFerroviario.h"
#include "cartaporte/FiguraTransporte.h"
#include "cartaporte/MercanciaCartaPorte.h"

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
using namespace nuv::test::cp;

namespace {

// The road Carta Porte of a version: header, locations, one goods line,
// a driver and the truck.
void autotransporteDe(Fixture &f, test::TestDatabase &t, const QString &version)
{
    f.version = version;
    NUV_PREPARA(f.crea(t));
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
}

} // namespace

// Road transport in every version, as an invoice and as a transfer.
TEST(CartaPorte, FacturaYTrasladoPorAutotransporteSellados)
{
    NUV_REQUIRE_SAT();
    for (const QString &version : kVersiones) {
        SCOPED_TRACE(version.toStdString());
        NUV_TEST_DATABASE(t);
        Fixture f;
        NUV_PREPARA(autotransporteDe(f, *t, version));

        for (const QString &doc : {invoicing::kFactura, invoicing::kTraslado}) {
            SCOPED_TRACE(doc.toStdString());
            QString xml;
            EmpresaReal::Guardado g;
            ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, doc, "auto", &xml, &g));
            EXPECT_TRUE(xml.contains(f.etiqueta("CartaPorte") + QStringLiteral(" Version=\"") + version + u'"')) << xml.toStdString();
            const auto envoltura = cfdi40::prueba::lineasDelComplemento(xml.toUtf8());
            EXPECT_EQ(envoltura.apertura + '|' + envoltura.cierre, "<cfdi:Complemento>|</cfdi:Complemento>");
            // Values escaped once, apostrophes as written, insurance inside the road transport.
            EXPECT_TRUE(xml.contains(QStringLiteral("NombreRemitenteDestinatario=\"ALMACENES O&apos;HARA &amp; HIJOS\"")) ||
                        xml.contains(QStringLiteral("NombreRemitenteDestinatario=\"ALMACENES O'HARA &amp; HIJOS\"")))
                << xml.toStdString();
            EXPECT_FALSE(xml.contains(QStringLiteral("''")));
            EXPECT_FALSE(xml.contains(QStringLiteral("&amp;amp;")));
            EXPECT_FALSE(xml.contains(QStringLiteral("Falta")));
            const qsizetype seguros = xml.indexOf(f.etiqueta("Seguros"));
            EXPECT_GT(seguros, xml.indexOf(f.etiqueta("Autotransporte")));
            EXPECT_LT(seguros, xml.indexOf(QStringLiteral("</") + f.etiqueta("Autotransporte").mid(1) + u'>'));
            EXPECT_TRUE(xml.contains(f.etiqueta("GuiasIdentificacion")));
            // The quantity's stored transport key is not written.
            EXPECT_TRUE(xml.contains(QStringLiteral("IDDestino=\"DE000002\"")));
            EXPECT_FALSE(xml.contains(QStringLiteral("CvesTransporte")));
            EXPECT_EQ(xml.contains(QStringLiteral("PesoBrutoVehicular=")), version != u"2.0");
            // The complement's root at one tab, its children at two.
            const QString raiz = f.etiqueta("CartaPorte").mid(1);
            for (const QString &trozo : {QStringLiteral("\r\n\t<") + raiz + u' ', QStringLiteral("\r\n\t\t") + f.etiqueta("Ubicaciones") + u'>',
                                         QStringLiteral("\r\n\t\t</") + f.etiqueta("Mercancias").mid(1) + QStringLiteral(">\r\n"),
                                         QStringLiteral("\r\n\t</") + raiz + QStringLiteral(">\r\n")})
                EXPECT_TRUE(xml.contains(trozo)) << trozo.toStdString() << "\n" << xml.toStdString();
            // The version's own writer gives the element alone, its root line
            // at one tab, as the file carries it right after the Complemento line.
            const auto nodoDeVersion = version == u"2.0"   ? &GeneraNodoCartaPorte20
                                       : version == u"3.0" ? &GeneraNodoCartaPorte30
                                                           : &GeneraNodoCartaPorte31;
            const QString codigo = QStringLiteral("CPorte") + version;
            const QString tipo = doc == invoicing::kFactura ? QStringLiteral("I") : QStringLiteral("T");
            QString e;
            const QString nodo = nodoDeVersion(f.db(), g.serie, g.folio, codigo, tipo, &e);
            EXPECT_TRUE(nodo.startsWith(u'\t' + f.etiqueta("CartaPorte") + u' ')) << e.toStdString() << nodo.toStdString();
            EXPECT_TRUE(nodo.endsWith(QStringLiteral("\r\n\t</") + raiz + QStringLiteral(">\r\n"))) << nodo.toStdString();
            EXPECT_TRUE(xml.contains(QStringLiteral("<cfdi:Complemento>\r\n") + nodo)) << nodo.toStdString() << "\n" << xml.toStdString();
            // Another version's writer, or the code in other letters, gives nothing.
            for (const QString &otro : {QStringLiteral("CPorte3.0"), QStringLiteral("CPorte3.1"), codigo.toUpper()})
                if (otro != codigo)
                    EXPECT_TRUE(nodoDeVersion(f.db(), g.serie, g.folio, otro, tipo, &e).isEmpty()) << otro.toStdString();
        }
    }
}

// Names and units go into the file as they were typed (an "ñ" stays small,
// accents stay), a vehicle weight not given is written as the least the
// schema takes, a catalogue hazard value left empty still calls for the
// environmental insurance, and 2.0 pedimentos go with imports only.
TEST(CartaPorte, AutotransporteComoSeGuardo)
{
    NUV_REQUIRE_SAT();
    for (const QString &version : kVersiones) {
        SCOPED_TRACE(version.toStdString());
        NUV_TEST_DATABASE(t);
        Fixture f;
        NUV_PREPARA(autotransporteDe(f, *t, version));
        // A unit longer than the schema's 20 characters is cut (where the
        // engine stores one: PostgreSQL keeps the column's 20); a domestic
        // line of materia 05 carries its description.
        const bool unidadLarga = test::testEngineName() == u"sqlite";
        const QString unidad = unidadLarga ? QStringLiteral("Caja de piña con tapa y asa") : QStringLiteral("Caja de piña con tap");
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET UNIDAD = ? WHERE FOLIO = ?"), {unidad, f.k.folio}))
            << f.db().lastError().toStdString();
        for (const char *sql : {"UPDATE TEMP_CP2_M_MERCANCIA SET TIPOMATERIA = '05', DESCRIPCIONMATERIA = 'Resina de piña' WHERE FOLIO = ?",
                                "UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET ASEGURACARGA = 'Seguros Peña', "
                                "ASEGURAMEDAMBIENTE = 'AMBIENTAL SA', POLIZAMEDAMBIENTE = 'PMA-001' WHERE FOLIO = ?",
                                "UPDATE TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR SET PESOBRUTOVEHICULAR = NULL WHERE FOLIO = ?",
                                "UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET REFERENCIA = 'Junto a la peña' WHERE FOLIO = ?",
                                // Keys as stored, outer blanks and all (their types collapse them); a
                                // residence and a station name follow their stored tax id and station,
                                // written or not.
                                "UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET ESTADO = ' CMX', NUMEROEXTERIOR = ' 12 ' WHERE FOLIO = ?",
                                "UPDATE TEMP_CP2_M_AUTOTRANSPORTE SET PERMSCT = 'TPAF01 ' WHERE FOLIO = ?",
                                "UPDATE TEMP_CP2_UBICACIONES SET NUMREGIDTRIB = '123456789', RESIDENCIAFISCAL = 'USA', "
                                "NUMESTACION = 'PM001', NOMBREESTACION = 'Estación Norte' WHERE FOLIO = ? AND PARTIDAUBICACIONES = 1"})
            ASSERT_TRUE(f.db().exec(QString::fromUtf8(sql), {f.k.folio})) << f.db().lastError().toStdString();
        ASSERT_TRUE(f.db().exec(QStringLiteral("DELETE FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = '31181701'")));
        ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) "
                                               "VALUES ('31181701', 'Tornillos', '')")));
        // A domestic document: its stored pedimentos, an empty one among them, stay out.
        for (const auto &[partida, pedimento] : {std::pair{1, QString()}, std::pair{2, QStringLiteral("21  47  3807  8003832")}})
            f.estaga(QStringLiteral("CP2_M_MERCANCIAPEDIMENTOS"), {{QStringLiteral("PARTIDAMERCANCIA"), 1},
                                                                  {QStringLiteral("PARTIDAMERCPEDIMENTO"), partida},
                                                                  {QStringLiteral("PEDIMENTO"), pedimento}});
        QString xml;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, "auto_como_se_guardo", &xml));
        EXPECT_EQ(xml.contains(QStringLiteral("DescripcionMateria=\"Resina de piña\"")), version != u"2.0") << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("TipoMateria=")));
        for (const char *atributo : {"Unidad=\"Caja de piña con tap\"", "Referencia=\"Junto a la peña\"", "AseguraCarga=\"Seguros Peña\"", "AseguraMedAmbiente=\"AMBIENTAL SA\"",
                                     "PolizaMedAmbiente=\"PMA-001\"", "Estado=\" CMX\"", "NumeroExterior=\" 12 \"", "PermSCT=\"TPAF01 \"",
                                     "ResidenciaFiscal=\"USA\"", "NombreEstacion=\"Estación Norte\""})
            EXPECT_TRUE(xml.contains(QString::fromUtf8(atributo))) << atributo << "\n" << xml.toStdString();
        EXPECT_EQ(xml.contains(QStringLiteral("PesoBrutoVehicular=\"0.01\"")), version != u"2.0") << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("Pedimento")));
        EXPECT_FALSE(xml.contains(QStringLiteral("MaterialPeligroso")));
        // The origin's RFC is no foreign one, and a road document names no station.
        EXPECT_FALSE(xml.contains(QStringLiteral("NumRegIdTrib="))) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("NumEstacion="))) << xml.toStdString();
    }
}

// Each case takes one required value away from a complete capture and puts
// it back: the document is refused before sealing with the value named, and
// no electronic-data row is written. Cases marked for 3.x only are what the
// 2.0 schema leaves optional (a stored 2.0 document is rewritten as stamped).
TEST(CartaPorte, DatosIncompletosSeRechazanAntesDeSellar)
{
    NUV_REQUIRE_SAT();
    struct Caso {
        const char *quita, *repone, *nombrado;
        bool solo3x;
    };
    const Caso casos[] = {
        {"UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET ESTADO = NULL WHERE PARTIDAUBIC = 2",
         "UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET ESTADO = 'CMX' WHERE PARTIDAUBIC = 2", "Estado", false},
        {"UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET CODIGOPOSTAL = '' WHERE PARTIDAUBIC = 1",
         "UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET CODIGOPOSTAL = '06300' WHERE PARTIDAUBIC = 1", "CodigoPostal", false},
        {"UPDATE TEMP_CP2_UBICACIONES SET FOLIO = -FOLIO WHERE PARTIDAUBICACIONES = 2",
         "UPDATE TEMP_CP2_UBICACIONES SET FOLIO = -FOLIO WHERE PARTIDAUBICACIONES = 2", "dos ubicaciones", false},
        {"UPDATE TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA SET IDDESTINO = ''",
         "UPDATE TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA SET IDDESTINO = 'DE000002'", "IDDestino", false},
        {"UPDATE TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA SET IDORIGEN = NULL",
         "UPDATE TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA SET IDORIGEN = 'OR000001'", "IDOrigen", false},
        {"UPDATE TEMP_CP2_FT_TIPOSFIGURA SET FOLIO = -FOLIO", "UPDATE TEMP_CP2_FT_TIPOSFIGURA SET FOLIO = -FOLIO", "TiposFigura", false},
        {"UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = 'Sí', ENTRADASALIDAMERC = 'Salida', PAISORIGENDESTINO = 'USA', "
         "VIAENTRADASALIDA = '01'",
         "UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = 'No'", "RegimenAduanero", true},
        {"UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZARESPCIVIL = NULL",
         "UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZARESPCIVIL = 'POL-123'", "PolizaRespCivil", false},
        // A goods line without its number stops the writer (its details hang on it).
        {"UPDATE TEMP_CP2_M_MERCANCIA SET PARTIDAMERCANCIA = NULL", "UPDATE TEMP_CP2_M_MERCANCIA SET PARTIDAMERCANCIA = 1",
         "no tiene número de partida (PartidaMercancia)", false},
        // Keys outside the SAT's pattern are refused by name, never cut or sent.
        {"UPDATE TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR SET PLACASVM = '501-AAA'",
         "UPDATE TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR SET PLACASVM = '501AAA'", "\"501-AAA\" de PlacaVM", false},
        {"UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZARESPCIVIL = 'P1'",
         "UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZARESPCIVIL = 'POL-123'", "\"P1\" de PolizaRespCivil", false},
        {"UPDATE TEMP_CP2_UBICACIONES SET RFCREMITENTEDESTINATARIO = RFCREMITENTEDESTINATARIO || '01' WHERE PARTIDAUBICACIONES = 1",
         "UPDATE TEMP_CP2_UBICACIONES SET RFCREMITENTEDESTINATARIO = SUBSTR(RFCREMITENTEDESTINATARIO, 1, 12) WHERE PARTIDAUBICACIONES = 1",
         "de RFCRemitenteDestinatario", false},
        {"UPDATE TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION SET NUMEROGUIAIDENTIFICACION = 'GUIA1'",
         "UPDATE TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION SET NUMEROGUIAIDENTIFICACION = 'GUIA000123'",
         "\"GUIA1\" de NumeroGuiaIdentificacion", false},
        // A unit key the schema takes without collapsing its blanks.
        {"UPDATE TEMP_CP2_M_MERCANCIA SET CLAVEUNIDAD = 'H87 '", "UPDATE TEMP_CP2_M_MERCANCIA SET CLAVEUNIDAD = 'H87'",
         "\"H87 \" de ClaveUnidad", false},
        // Blanks alone are a value the schema collapses to nothing.
        {"UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET COLONIA = '  ' WHERE PARTIDAUBIC = 1",
         "UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET COLONIA = NULL WHERE PARTIDAUBIC = 1", "\"  \" de Colonia", false},
        // So are optional texts written whenever their column holds one.
        {"UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET CALLE = '   ' WHERE PARTIDAUBIC = 1",
         "UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET CALLE = 'AV. REFORMA' WHERE PARTIDAUBIC = 1", "\"   \" de Calle", false},
        {"UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET REFERENCIA = ' ' WHERE PARTIDAUBIC = 2",
         "UPDATE TEMP_CP2_U_UBICACIONESDOMICILIO SET REFERENCIA = NULL WHERE PARTIDAUBIC = 2", "\" \" de Referencia", false},
        {"UPDATE TEMP_CP2_UBICACIONES SET NOMBREREMITENTEDESTINATARIO = '  ' WHERE PARTIDAUBICACIONES = 1",
         "UPDATE TEMP_CP2_UBICACIONES SET NOMBREREMITENTEDESTINATARIO = 'ALMACENES' WHERE PARTIDAUBICACIONES = 1",
         "\"  \" de NombreRemitenteDestinatario", false},
        {"UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET ASEGURACARGA = '    '",
         "UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET ASEGURACARGA = NULL", "\"    \" de AseguraCarga", false},
        {"UPDATE TEMP_CP2_FT_TIPOSFIGURA SET RFCFIGURA = '  '", "UPDATE TEMP_CP2_FT_TIPOSFIGURA SET RFCFIGURA = 'VAAM130719H60'",
         "\"  \" de RFCFigura", false},
    };
    for (const QString &version : kVersiones) {
        SCOPED_TRACE(version.toStdString());
        NUV_TEST_DATABASE(t);
        Fixture f;
        NUV_PREPARA(autotransporteDe(f, *t, version));
        for (const Caso &c : casos) {
            if (c.solo3x && version == u"2.0")
                continue;
            SCOPED_TRACE(c.nombrado);
            ASSERT_TRUE(f.db().exec(QString::fromUtf8(c.quita))) << f.db().lastError().toStdString();
            QString motivo;
            rechazado(f, &motivo);
            EXPECT_TRUE(motivo.contains(QString::fromUtf8(c.nombrado))) << motivo.toStdString();
            EXPECT_FALSE(motivo.contains(QStringLiteral("todavía no se puede generar"))) << motivo.toStdString();
            EXPECT_FALSE(motivo.contains(QStringLiteral("Falta "))) << motivo.toStdString();
            ASSERT_TRUE(f.db().exec(QString::fromUtf8(c.repone))) << f.db().lastError().toStdString();
        }
        {
            // A stored version other than the complement code's is named, never rewritten.
            SCOPED_TRACE("Version");
            ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET VERSION = '9.9'")));
            QString motivo;
            rechazado(f, &motivo);
            EXPECT_TRUE(motivo.contains(QStringLiteral("\"9.9\" de Version"))) << motivo.toStdString();
            ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET VERSION = ?"), {version}));
        }
        EXPECT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA")).toLongLong(), 0);
    }
}

// Rail in every version: both cars written, each with its own containers
// (not all of them under the first), the traffic type written; sealed and
// checked by the SAT, as an invoice and as a transfer.
TEST(CartaPorte, FerroviarioConDosCarrosYSusContenedores)
{
    NUV_REQUIRE_SAT();
    for (const QString &version : kVersiones) {
        SCOPED_TRACE(version.toStdString());
        NUV_TEST_DATABASE(t);
        Fixture f;
        f.version = version;
        NUV_PREPARA(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Ferroviario")));
        ASSERT_NO_FATAL_FAILURE(f.ferroviario());
        for (const QString &doc : {invoicing::kFactura, invoicing::kTraslado}) {
            SCOPED_TRACE(doc.toStdString());
            QString xml;
            ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, doc, "ferroviario", &xml));
            EXPECT_TRUE(xml.contains(QStringLiteral("TipoDeTrafico=\"TT01\"")));
            // No rail location carries its stored address.
            const qsizetype u1 = xml.indexOf(f.etiqueta("Ubicaciones")), u2 = xml.indexOf(f.etiqueta("Mercancias"));
            ASSERT_TRUE(u1 > 0 && u2 > u1);
            EXPECT_FALSE(xml.mid(u1, u2 - u1).contains(f.etiqueta("Domicilio")));
            const QString carro = f.etiqueta("Carro") + u' ';
            const qsizetype c1 = xml.indexOf(carro), c2 = xml.indexOf(carro, c1 + 1);
            ASSERT_GT(c1, 0);
            ASSERT_GT(c2, c1);
            EXPECT_EQ(xml.count(carro), 2);
            const QString contenedor = f.etiqueta("Contenedor") + u' ';
            EXPECT_EQ(xml.mid(c1, c2 - c1).count(contenedor), 2);
            EXPECT_EQ(xml.mid(c2).count(contenedor), 2);
            EXPECT_TRUE(xml.mid(c2).contains(QStringLiteral("PesoNetoMercancia=\"5.000\""))) << xml.toStdString();
        }
    }
}

// Sea and air (3.1): the transport node each type selects, sealed and
// checked by the SAT the same way.
TEST(CartaPorte, MaritimoYAereoSellados)
{
    NUV_REQUIRE_SAT();
    struct Rechazo {
        const char *quita, *repone, *nombrado;
    };
    struct Caso {
        const char *tipo, *archivo, *elemento;
        std::function<void(Fixture &)> transporte;
        // Values the complement would carry as "0" or empty, which the SAT
        // refuses: refused before sealing, by name.
        QList<Rechazo> rechazos;
    };
    const QList<Caso> casos{
        {"Maritimo", "maritimo", "<cartaporte31:TransporteMaritimo",
         [](Fixture &f) { f.maritimo(); },
         {{"UPDATE TEMP_CP2_M_TRANSPORTEMARITIMO SET NUMPOLIZASEGURO = NULL",
           "UPDATE TEMP_CP2_M_TRANSPORTEMARITIMO SET NUMPOLIZASEGURO = 'POL-MAR-1'", "\"0\" de NumPolizaSeguro"},
          {"UPDATE TEMP_CP2_M_MERCANCIADETALLEMERCANCIA SET NUMPIEZAS = NULL",
           "UPDATE TEMP_CP2_M_MERCANCIADETALLEMERCANCIA SET NUMPIEZAS = 3", "\"0\" de NumPiezas"},
          {"UPDATE TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR SET MATRICULACONTENEDOR = ''",
           "UPDATE TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR SET MATRICULACONTENEDOR = 'ABCU1234567'", "falta MatriculaContenedor"}}},
        {"Aereo", "aereo", "<cartaporte31:TransporteAereo",
         [](Fixture &f) { f.aereo(); },
         {{"UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET MATRICULAAERONAVE = ''",
           "UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET MATRICULAAERONAVE = 'XA-ABC'", "falta MatriculaAeronave"},
          {"UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET NOMBREASEG = NULL",
           "UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET NOMBREASEG = 'Seguros Aéreos'", "\"0\" de NombreAseg"},
          {"UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET RFCEMBARCADOR = NULL",
           "UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET RFCEMBARCADOR = ''", "\"0\" de RFCEmbarcador"},
          {"UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET RESIDENCIAFISCALEMBARC = ''",
           "UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET RESIDENCIAFISCALEMBARC = 'USA'", "falta ResidenciaFiscalEmbarc"}}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        NUV_TEST_DATABASE(t);
        Fixture f;
        NUV_PREPARA(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QString::fromLatin1(c.tipo)));
        c.transporte(f);
        for (const Rechazo &r : c.rechazos) {
            SCOPED_TRACE(r.nombrado);
            ASSERT_TRUE(f.db().exec(QString::fromUtf8(r.quita))) << f.db().lastError().toStdString();
            QString motivo;
            rechazado(f, &motivo);
            EXPECT_TRUE(motivo.contains(QString::fromUtf8(r.nombrado))) << motivo.toStdString();
            ASSERT_TRUE(f.db().exec(QString::fromUtf8(r.repone))) << f.db().lastError().toStdString();
        }
        QString xml;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, c.archivo, &xml));
        EXPECT_TRUE(xml.contains(QString::fromLatin1(c.elemento)));
        // The vessel's names as typed.
        if (QLatin1String(c.tipo) == QLatin1String("Maritimo"))
            for (const char *atributo : {"Neil &amp; Peña\"", "NombreAseg=\"Seguros Marítimos Peña\"",
                                         "NombreEmbarc=\"La Niña\"", "LineaNaviera=\"Línea Peña\""})
                EXPECT_TRUE(xml.contains(QString::fromUtf8(atributo))) << atributo << "\n" << xml.toStdString();
        if (QLatin1String(c.tipo) == QLatin1String("Aereo")) {
            EXPECT_FALSE(xml.contains(QLatin1String("NumRegIdTribEmbarc")));
            EXPECT_TRUE(xml.contains(QLatin1String("ResidenciaFiscalEmbarc=\"USA\"")));
            EXPECT_TRUE(xml.contains(QStringLiteral("LugarContrato=\"Peñón de los Baños\""))) << xml.toStdString();
        }
    }
}

// A stored 3.0 document as its rows hold it: the description is cleaned
// from its first 1000 characters, the regime is the root's own (a 3.1 regime
// list changes nothing), an air document without its air row goes without
// the air node, and a shipper's residence left empty beside its foreign tax
// id is left out. Each is sealed and checked by the SAT.
TEST(CartaPorte, Version30ComoSeGuardo)
{
    NUV_REQUIRE_SAT();
    struct Caso {
        const char *tipo, *archivo;
        std::function<void(Fixture &)> datos;
        QStringList estan, faltan;
        // A value taken away first: refused by name, then put back.
        const char *quita = nullptr, *repone = nullptr, *nombrado = nullptr;
    };
    // 1000 stored characters that cleaning makes 1001 (the closing quote becomes two apostrophes).
    static const QByteArray descripcionLarga =
        "UPDATE TEMP_CP2_M_MERCANCIA SET DESCRIPCION = '" + QByteArray(999, 'A') + "\xE2\x80\x99'";
    const QList<Caso> casos{
        {"Federal", "descripcion", [](Fixture &f) { ASSERT_NO_FATAL_FAILURE(f.autotransporte()); },
         {QStringLiteral("Descripcion=\"TORNILLOS")}, {},
         descripcionLarga.constData(), "UPDATE TEMP_CP2_M_MERCANCIA SET DESCRIPCION = 'TORNILLOS'", "de Descripcion no es válido"},
        {"Federal", "regimen",
         [](Fixture &f) {
             ASSERT_NO_FATAL_FAILURE(f.autotransporte());
             ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = ?, ENTRADASALIDAMERC = 'Salida', "
                                                    "PAISORIGENDESTINO = 'USA', VIAENTRADASALIDA = '01', REGIMENADUANERO = 'EXD' "
                                                    "WHERE FOLIO = ?"),
                                     {QStringLiteral("Sí"), f.k.folio}));
             ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET TIPOMATERIA = '01' WHERE FOLIO = ?"), {f.k.folio}));
             f.estaga(QStringLiteral("CP31_REGIMENESADUANEROS"),
                      {{QStringLiteral("PARTIDAREGIMEN"), 1}, {QStringLiteral("REGIMENADUANERO"), QStringLiteral("ITR")}});
             // The foreign generic RFC counts as stored: with a blank before it, no tax id.
             ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_UBICACIONES SET RFCREMITENTEDESTINATARIO = ' XEXX010101000', "
                                                    "NUMREGIDTRIB = '123456789', RESIDENCIAFISCAL = 'USA' "
                                                    "WHERE FOLIO = ? AND PARTIDAUBICACIONES = 1"),
                                     {f.k.folio}));
         },
         {QStringLiteral("RegimenAduanero=\"EXD\""), QStringLiteral("RFCRemitenteDestinatario=\"XEXX010101000\""),
          QStringLiteral("ResidenciaFiscal=\"USA\"")},
         {QStringLiteral("RegimenAduanero=\"ITR\""), QStringLiteral("RegimenesAduaneros"), QStringLiteral("NumRegIdTrib=")},
         // With the root's regime gone, the 3.1 list does not stand in for it.
         "UPDATE TEMP_CP2_CARTAPORTE SET REGIMENADUANERO = NULL", "UPDATE TEMP_CP2_CARTAPORTE SET REGIMENADUANERO = 'EXD'",
         "falta RegimenAduanero"},
        // A medicine's expiry date as stored.
        {"Federal", "caducidad",
         [](Fixture &f) {
             ASSERT_NO_FATAL_FAILURE(f.autotransporte());
             ASSERT_NO_FATAL_FAILURE(f.medicina());
             ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET FECHACADUCIDAD = ? WHERE FOLIO = ?"),
                                     {QDateTime(QDate(2025, 3, 5), QTime(0, 0)), f.k.folio}));
         },
         {QStringLiteral("FechaCaducidad=\"2025-03-05\"")}, {}},
        // Two locations are counted as written: a row with neither type nor RFC is none.
        {"Federal", "ubicacion_pasada",
         [](Fixture &f) {
             ASSERT_NO_FATAL_FAILURE(f.autotransporte());
             f.estaga(QStringLiteral("CP2_UBICACIONES"),
                      {{QStringLiteral("PARTIDAUBICACIONES"), 3}, {QStringLiteral("IDUBICACION"), QStringLiteral("DE000003")},
                       {QStringLiteral("FECHAHORASALIDALLEGADA"), QDateTime(QDate(2025, 3, 6), QTime(10, 0, 0))}});
         },
         {}, {QStringLiteral("DE000003")},
         "UPDATE TEMP_CP2_UBICACIONES SET TIPOUBICACION = NULL, RFCREMITENTEDESTINATARIO = NULL WHERE PARTIDAUBICACIONES = 1",
         "UPDATE TEMP_CP2_UBICACIONES SET TIPOUBICACION = 'Origen', RFCREMITENTEDESTINATARIO = 'EKU9003173C9' WHERE PARTIDAUBICACIONES = 1",
         "al menos dos ubicaciones"},
        {"Aereo", "aereo_sin_fila", [](Fixture &) {}, {}, {QStringLiteral("TransporteAereo")}},
        {"Aereo", "aereo_sin_residencia",
         [](Fixture &f) {
             f.estaga(QStringLiteral("CP2_M_TRANSPORTEAEREO"),
                      {{QStringLiteral("PERMSCT"), QStringLiteral("TPTA01")}, {QStringLiteral("NUMPERMISOSCT"), QStringLiteral("PERM-AIR-1")},
                       {QStringLiteral("NUMEROGUIA"), QStringLiteral("1234567890ABC")}, {QStringLiteral("CODIGOTRANSPORTISTA"), QStringLiteral("CA001")},
                       {QStringLiteral("MATRICULAAERONAVE"), QStringLiteral("XA-ABC")}, {QStringLiteral("NOMBREASEG"), QStringLiteral("Seguros Aéreos")},
                       {QStringLiteral("RFCEMBARCADOR"), QStringLiteral("EKU9003173C9")},
                       {QStringLiteral("NUMREGIDTRIBEMBARC"), QStringLiteral("123456789")},
                       {QStringLiteral("RESIDENCIAFISCALEMBARC"), QStringLiteral("")}});
         },
         {QStringLiteral("<cartaporte30:TransporteAereo "), QStringLiteral("NumRegIdTribEmbarc=\"123456789\"")},
         {QStringLiteral("ResidenciaFiscalEmbarc")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.archivo);
        NUV_TEST_DATABASE(t);
        Fixture f;
        f.version = QStringLiteral("3.0");
        NUV_PREPARA(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QString::fromLatin1(c.tipo)));
        ASSERT_NO_FATAL_FAILURE(c.datos(f));
        if (c.quita) {
            ASSERT_NO_FATAL_FAILURE(
                rechazadoHastaReponer(f, QString::fromUtf8(c.quita), QString::fromUtf8(c.repone), QString::fromUtf8(c.nombrado)));
        }
        QString xml;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, c.archivo, &xml));
        for (const QString &v : c.estan)
            EXPECT_TRUE(xml.contains(v)) << v.toStdString() << "\n" << xml.toStdString();
        for (const QString &v : c.faltan)
            EXPECT_FALSE(xml.contains(v)) << v.toStdString() << "\n" << xml.toStdString();
    }
}

// A medicine line stored without its expiry date goes out, in 3.0 and 3.1,
// with the date on which the document is generated, in the XML and in the
// cadena the SAT's transform gives.
TEST(CartaPorte, CaducidadSinFechaEsLaDeLaGeneracion)
{
    NUV_REQUIRE_SAT();
    for (const char *version : {"3.0", "3.1"}) {
        SCOPED_TRACE(version);
        NUV_TEST_DATABASE(t);
        Fixture f;
        f.version = QString::fromLatin1(version);
        NUV_PREPARA(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
        ASSERT_NO_FATAL_FAILURE(f.autotransporte());
        ASSERT_NO_FATAL_FAILURE(f.medicina());
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET FECHACADUCIDAD = NULL WHERE FOLIO = ?"), {f.k.folio}));
        const QString antes = QDate::currentDate().toString(Qt::ISODate);
        QString xml;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, "caducidad_nula", &xml));
        const QString despues = QDate::currentDate().toString(Qt::ISODate);
        EXPECT_TRUE(xml.contains(QStringLiteral("FechaCaducidad=\"%1\"").arg(antes)) ||
                    xml.contains(QStringLiteral("FechaCaducidad=\"%1\"").arg(despues)))
            << xml.toStdString();
        EXPECT_EQ(xml.count(QStringLiteral("FechaCaducidad=")), 1);
    }
}

namespace {

// The SAT's cadena of a sample file, as its check prints it.
QString cadenaSat(const QString &archivo)
{
    QProcess check;
    check.start(test::satDir() + QStringLiteral("/check"), {archivo});
    if (!check.waitForFinished(300000))
        return {};
    for (const QString &linea : QString::fromUtf8(check.readAllStandardOutput()).split(u'\n'))
        if (linea.startsWith(QLatin1String("||")))
            return linea.trimmed();
    return {};
}

// A sample's Carta Porte typed into the staging tables, one row per element,
// its attributes into the columns of the same name.
void cargaMuestra(Fixture &f, const xml::Node &cp)
{
    const auto datos = [](const xml::Node &e, Datos d) {
        for (const auto &[nombre, valor] : e.attributes()) {
            const QString columna = nombre == u"CvesTransporte" ? QStringLiteral("CVETRANSPORTE") : nombre.toUpper();
            if (nombre == u"FechaHoraSalidaLlegada")
                d.append({columna, QDateTime::fromString(valor, Qt::ISODate)});
            else
                d.append({columna, valor});
        }
        return d;
    };
    ASSERT_NO_FATAL_FAILURE(f.cabecera(QString()));
    QStringList sets;
    QVariantList v;
    for (const auto &[nombre, valor] : cp.attributes()) {
        if (nombre == u"Version")
            continue;
        sets << nombre.toUpper() + QStringLiteral(" = ?");
        v << valor;
    }
    v << f.k.serie << f.k.folio << f.k.usuario;
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET %1 WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?")
                                .arg(sets.join(QStringLiteral(", "))),
                            v))
        << f.db().lastError().toStdString();

    int ubicacion = 0;
    for (xml::Node u = cp.firstChildElement(QStringLiteral("Ubicaciones")).firstChildElement(); u; u = u.nextSiblingElement()) {
        ++ubicacion;
        f.estaga(QStringLiteral("CP2_UBICACIONES"), datos(u, {{QStringLiteral("PARTIDAUBICACIONES"), ubicacion}}));
        if (xml::Node d = u.firstChildElement(QStringLiteral("Domicilio")))
            f.estaga(QStringLiteral("CP2_U_UBICACIONESDOMICILIO"),
                     datos(d, {{QStringLiteral("PARTIDAUBIC"), ubicacion}, {QStringLiteral("PARTIDAUBICDOMIC"), 1}}));
    }
    const xml::Node ms = cp.firstChildElement(QStringLiteral("Mercancias"));
    f.estaga(QStringLiteral("CP2_MERCANCIAS"), datos(ms, {}));
    int partida = 0;
    for (xml::Node m = ms.firstChildElement(); m; m = m.nextSiblingElement()) {
        ASSERT_EQ(m.localName(), QStringLiteral("Mercancia")) << "not loaded: " << m.name().toStdString();
        f.estaga(QStringLiteral("CP2_M_MERCANCIA"), datos(m, {{QStringLiteral("PARTIDAMERCANCIA"), ++partida}}));
        int linea = 0;
        for (xml::Node d = m.firstChildElement(); d; d = d.nextSiblingElement()) {
            const Datos clave{{QStringLiteral("PARTIDAMERCANCIA"), partida}};
            ++linea;
            if (d.localName() == u"Pedimentos")
                f.estaga(QStringLiteral("CP2_M_MERCANCIAPEDIMENTOS"), datos(d, clave + Datos{{QStringLiteral("PARTIDAMERCPEDIMENTO"), linea}}));
            else if (d.localName() == u"GuiasIdentificacion")
                f.estaga(QStringLiteral("CP2_M_MERCANCIAGUIASIDENTIFICACION"), datos(d, clave + Datos{{QStringLiteral("PARTIDAMERCGUIA"), linea}}));
            else if (d.localName() == u"CantidadTransporta")
                f.estaga(QStringLiteral("CP2_M_MERCANCIACANTIDADTRANSPORTA"),
                         datos(d, clave + Datos{{QStringLiteral("PARTIDAMERCCANTTRANSP"), linea}}));
            else
                FAIL() << "not loaded: " << d.name().toStdString();
        }
    }
    ASSERT_FALSE(cp.firstChildElement(QStringLiteral("FiguraTransporte"))) << "figures not loaded";
}

} // namespace

// The SAT's own 2.0 sample, typed into the tables and saved with a document,
// comes back with the cadena segment the SAT's transform gives the sample.
TEST(CartaPorte, MuestraSat20SeReconstruyeDesdeLasTablas)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    const QString muestra = test::satDir() + QStringLiteral("/examples/cfdv40-cartaporte20-min.xml");
    QString e;
    const xml::Document doc = xml::Document::parse(leer(muestra), &e);
    ASSERT_FALSE(doc.isNull()) << e.toStdString();
    xml::Node cp = doc.root().firstChildElement(QStringLiteral("Complemento")).firstChildElement(QStringLiteral("CartaPorte"));
    ASSERT_TRUE(cp);

    Fixture f;
    f.version = QStringLiteral("2.0");
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(cargaMuestra(f, cp));
    // The sample goes without figures, which the program writes as an empty
    // figure list the SAT refuses: refused until a figure is stored.
    QString motivo;
    rechazado(f, &motivo);
    EXPECT_TRUE(motivo.contains(QStringLiteral("TiposFigura"))) << motivo.toStdString();
    f.estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"), {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("01")},
                                                    {QStringLiteral("RFCFIGURA"), QStringLiteral("VAAM130719H60")}});
    const QString figura = QStringLiteral("|01|VAAM130719H60");
    const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();

    const QString segmento = GeneraCadenaCartaPorte20(f.db(), g.serie, g.folio, kCodigoCartaPorte20, QStringLiteral("I"), &e);
    ASSERT_FALSE(segmento.isEmpty()) << e.toStdString();
    const QString sat = cadenaSat(muestra);
    ASSERT_FALSE(sat.isEmpty());
    // The Carta Porte is the sample's last complement: its values close the
    // cadena, followed by the figure's.
    EXPECT_TRUE(segmento.endsWith(figura)) << segmento.toStdString();
    EXPECT_TRUE(sat.endsWith(segmento.chopped(figura.size()) + QStringLiteral("||"))) << segmento.toStdString() << "\n" << sat.toStdString();
    EXPECT_TRUE(segmento.startsWith(QStringLiteral("|2.0|Sí|Origen|"))) << segmento.toStdString();

    // The node alone: no byte-order mark, no declaration, the root at one tab.
    const QString nodo = GeneraNodoCartaPorte20(f.db(), g.serie, g.folio, kCodigoCartaPorte20, QStringLiteral("I"), &e);
    EXPECT_TRUE(nodo.startsWith(QStringLiteral("\t<cartaporte20:CartaPorte Version=\"2.0\" "))) << nodo.toStdString();
    EXPECT_TRUE(nodo.endsWith(QStringLiteral("\r\n\t</cartaporte20:CartaPorte>\r\n"))) << nodo.toStdString();
    EXPECT_TRUE(GeneraNodoCartaPorte(f.db(), g.serie, g.folio, QStringLiteral("CPorte"), &e).isEmpty());
    EXPECT_TRUE(GeneraNodoCartaPorte30(f.db(), g.serie, g.folio, kCodigoCartaPorte20, QStringLiteral("I"), &e).isEmpty());
}

namespace {

// A goods line checked as the goods dialog checks it, then staged.
void mercanciaCapturada(Fixture &f, const ContextoCartaPorte &ctx, Mercancia m, const QList<DocumentoAduanero> &docs,
                        qint64 *partida)
{
    CapturaMercancia cm(f.db(), CapturaCP{f.k, QStringLiteral("1"), EmpresaReal::kEquipo});
    *partida = cm.SiguientePartida();
    ASSERT_GT(*partida, 0);
    for (const DocumentoAduanero &d : docs) {
        const auto falla = ValidarDocumentoAduanero(ctx, d);
        ASSERT_FALSE(falla) << falla->mensaje.toStdString();
        ASSERT_GT(cm.GuardarDocumento(*partida, 0, d), 0);
    }
    ASSERT_GT(cm.GuardarGuia(*partida, 0, {QStringLiteral("GUIA%1").arg(*partida, 8, 10, QLatin1Char(u'0')), QStringLiteral("CAJA"), m.pesoEnKg}), 0);
    const ResultadoMercancia r = ValidarMercancia(
        f.db(), {ctx, cm.ContarDestinos(), cm.Contar(ListaMercancia::Cantidad, *partida), cm.Contar(ListaMercancia::DocAduanero, *partida)},
        m);
    ASSERT_FALSE(r.falla) << r.falla->mensaje.toStdString();
    QString e;
    ASSERT_TRUE(cm.Guardar(*partida, m, &e)) << e.toStdString();
}

void figuraCapturada(Fixture &f, FiguraTransporte fig, const QStringList &partes)
{
    CapturaFigura cf(f.db(), CapturaCP{f.k, QStringLiteral("1"), EmpresaReal::kEquipo});
    const qint64 n = cf.SiguientePartida();
    for (const QString &p : partes) {
        ASSERT_FALSE(ValidarPartesFigura(p));
        ASSERT_GT(cf.GuardarParte(n, 0, p), 0);
    }
    const auto falla = ValidarFigura(fig, cf.Partes(n).size());
    ASSERT_FALSE(falla) << falla->mensaje.toStdString();
    ASSERT_TRUE(cf.Guardar(n, fig));
}

Mercancia mercanciaBase(const char *clave, const char *descripcion, int peso)
{
    Mercancia m;
    m.bienesTransp = QLatin1String(clave);
    m.descripcion = QString::fromUtf8(descripcion);
    m.cantidad = 4;
    m.claveUnidad = QStringLiteral("H87");
    m.pesoEnKg = peso;
    return m;
}

FiguraTransporte figura(const char *tipo)
{
    FiguraTransporte fig;
    fig.tipoFigura = QLatin1String(tipo);
    fig.rfcFigura = QStringLiteral("VAAM130719H60");
    fig.numLicencia = QStringLiteral("LIC-000%1").arg(QLatin1String(tipo));
    fig.nombreFigura = QStringLiteral("JOSÉ D'ANGELO & CÍA");
    fig.domicilio.pais = QStringLiteral("MEX");
    fig.domicilio.estado = QStringLiteral("CMX");
    fig.domicilio.codigoPostal = QStringLiteral("06300");
    fig.domicilio.calle = QStringLiteral("REFORMA");
    return fig;
}

} // namespace

// A road Carta Porte 3.1 of imported goods whose goods lines (one of them a
// medicine with its COFEPRIS data, each with its customs document) and
// figures (a driver and an owner with the part it provides) went through the
// checks and staging of the capture dialogs: sealed and checked by the SAT.
TEST(CartaPorte, AutotransporteInternacionalCapturadoPorLosDialogos)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(f.cabecera(QStringLiteral("Federal")));
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = ?, ENTRADASALIDAMERC = 'Entrada', "
                                           "PAISORIGENDESTINO = 'USA', VIAENTRADASALIDA = '01' WHERE FOLIO = ? AND QUIEN = ?"),
                            {QStringLiteral("Sí"), f.k.folio, f.k.usuario}));
    // Two regimes, the second stored first.
    f.estaga(QStringLiteral("CP31_REGIMENESADUANEROS"), {{QStringLiteral("PARTIDAREGIMEN"), 2}, {QStringLiteral("REGIMENADUANERO"), QStringLiteral("ITR")}});
    f.estaga(QStringLiteral("CP31_REGIMENESADUANEROS"), {{QStringLiteral("PARTIDAREGIMEN"), 1}, {QStringLiteral("REGIMENADUANERO"), QStringLiteral("IMD")}});
    ASSERT_NO_FATAL_FAILURE(f.ubicaciones());
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
    f.estaga(QStringLiteral("CP2_MERCANCIAS"), {{QStringLiteral("PESOBRUTOTOTAL"), 30}, {QStringLiteral("UNIDADPESO"), QStringLiteral("KGM")},
                                                {QStringLiteral("NUMTOTALMERCANCIAS"), 2}});
    const ContextoCartaPorte ctx{QStringLiteral("3.1"), QStringLiteral("Sí"), QStringLiteral("Entrada"), QStringLiteral("Federal")};

    Mercancia medicina = mercanciaBase("51101500", "AMOXICILINA 500 MG", 10);
    medicina.sectorCofepris = QStringLiteral("01");
    for (const auto &[c, v] : {std::pair{"DENOMINACIONGENERICAPROD", "AMOXICILINA"}, {"DENOMINACIONDISTINTIVAPROD", "AMOXIL"},
                               {"FABRICANTE", "LABORATORIOS D'ORO"}, {"LOTEMEDICAMENTO", "L-2025"}, {"FORMAFARMACEUTICA", "01"},
                               {"CONDICIONESESPTRANSP", "01"}, {"REGISTROSANITARIOFOLIOAUTORIZACION", "123M2020"},
                               {"PERMISOIMPORTACION", "PI1234"}, {"FOLIOIMPOVUCEM", "VUCEM-0001"}, {"TIPOMATERIA", "01"}})
        medicina.cofepris.insert(QLatin1String(c), QString::fromUtf8(v));
    medicina.fechaCaducidad = QDate(2027, 6, 30);
    qint64 p1 = 0, p2 = 0;
    ASSERT_NO_FATAL_FAILURE(mercanciaCapturada(
        f, ctx, medicina,
        {{QStringLiteral("01"), NumPedimentoDe(QDate(2025, 3, 1), QStringLiteral("07  1234  5123456")), {}, QStringLiteral("EKU9003173C9")}},
        &p1));
    Mercancia tornillos = mercanciaBase("31181701", "TORNILLOS 3/4\" D'ACERO & LATÓN", 20);
    tornillos.cofepris.insert(QStringLiteral("TIPOMATERIA"), QStringLiteral("02"));
    // Imported goods outside the sanitary sectors carry no VUCEM folio, stored or not.
    tornillos.cofepris.insert(QStringLiteral("FOLIOIMPOVUCEM"), QStringLiteral("VUCEM-0002"));
    // A pedimento kept beside another kind of document is not written; its importer's RFC is.
    ASSERT_NO_FATAL_FAILURE(mercanciaCapturada(
        f, ctx, tornillos,
        {{QStringLiteral("02"), NumPedimentoDe(QDate(2025, 3, 1), QStringLiteral("07  1234  5123457")), QStringLiteral("FACT-9981"),
          QStringLiteral("URE180429TM6")}},
        &p2));
    EXPECT_EQ(p2, p1 + 1);
    ASSERT_NO_FATAL_FAILURE(figuraCapturada(f, figura("01"), {}));
    ASSERT_NO_FATAL_FAILURE(figuraCapturada(f, figura("02"), {QStringLiteral("PT01"), QStringLiteral("PT02")}));

    QString xml;
    ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, "auto_capturado", &xml));
    EXPECT_EQ(xml.count(f.etiqueta("DocumentacionAduanera") + u' '), 2) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("NumPedimento=\"25  07  1234  5123456\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("FechaCaducidad=\"2027-06-30\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("FolioImpoVUCEM=\"VUCEM-0001\""))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("VUCEM-0002"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("IdentDocAduanero=\"FACT-9981\" RFCImpo=\"URE180429TM6\""))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("5123457"))) << xml.toStdString();
    EXPECT_EQ(xml.count(f.etiqueta("TiposFigura") + u' '), 2);
    EXPECT_EQ(xml.count(f.etiqueta("PartesTransporte") + u' '), 2);

    // The complement's lines in the file: the root at one tab, each level one
    // more; the regimes, their end tag and the locations' start tag on one
    // line; a goods item with customs documents and a figure with parts
    // closed on lines of their own, the figure's one tab deeper.
    for (const char *trozo :
         {"\r\n\t<cartaporte31:CartaPorte Version=\"3.1\"",
          "\r\n\t\t<cartaporte31:RegimenesAduaneros>\r\n\t\t\t<cartaporte31:RegimenAduaneroCCP RegimenAduanero=\"IMD\" />"
          "\t\t\t<cartaporte31:RegimenAduaneroCCP RegimenAduanero=\"ITR\" />\t\t</cartaporte31:RegimenesAduaneros>"
          "\t\t<cartaporte31:Ubicaciones>\r\n\t\t\t<cartaporte31:Ubicacion ",
          ">\r\n\t\t\t\t<cartaporte31:Domicilio ", "/>\r\n\t\t\t</cartaporte31:Ubicacion>\r\n",
          "\r\n\t\t</cartaporte31:Ubicaciones>\r\n\t\t<cartaporte31:Mercancias ",
          "\r\n\t\t\t<cartaporte31:Mercancia ", ">\r\n\t\t\t\t<cartaporte31:DocumentacionAduanera ",
          "/>\r\n\t\t\t</cartaporte31:Mercancia>\r\n", "\r\n\t\t\t<cartaporte31:Autotransporte ",
          "\r\n\t\t\t\t<cartaporte31:IdentificacionVehicular ", "\r\n\t\t\t</cartaporte31:Autotransporte>\r\n"
          "\t\t</cartaporte31:Mercancias>\r\n\t\t<cartaporte31:FiguraTransporte>\r\n\t\t\t<cartaporte31:TiposFigura TipoFigura=\"01\"",
          ">\r\n\t\t\t\t<cartaporte31:PartesTransporte ParteTransporte=\"PT01\"/>\r\n",
          "/>\r\n\t\t\t\t\t<cartaporte31:Domicilio Calle=\"REFORMA\"",
          "/>\r\n\t\t\t\t</cartaporte31:TiposFigura>\r\n\t\t</cartaporte31:FiguraTransporte>\r\n\t</cartaporte31:CartaPorte>\r\n"})
        EXPECT_TRUE(xml.contains(QString::fromUtf8(trozo))) << trozo << "\n" << xml.toStdString();
}

// Rail 3.1 with two cars captured one after the other, each with the
// containers added while it was being added, and a right of way.
TEST(CartaPorte, FerroviarioCapturadoPorLosDialogos)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(f.cabecera(QStringLiteral("Ferroviario")));
    ASSERT_NO_FATAL_FAILURE(f.ubicaciones());
    f.estaga(QStringLiteral("CP2_MERCANCIAS"), {{QStringLiteral("PESOBRUTOTOTAL"), 20}, {QStringLiteral("UNIDADPESO"), QStringLiteral("KGM")},
                                                {QStringLiteral("NUMTOTALMERCANCIAS"), 1}});
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_TIPOSERVICIOS_CP (CLAVE, DESCRIPCION, CONTENEDOR) VALUES ('TS02', 'Intermodal', '1')")));
    f.estaga(QStringLiteral("CP2_M_TRANSPORTEFERROVIARIO"),
             {{QStringLiteral("TIPODESERVICIO"), QStringLiteral("TS02")}, {QStringLiteral("TIPODETRAFICO"), QStringLiteral("TT01")}});
    const ContextoCartaPorte ctx{QStringLiteral("3.1"), QStringLiteral("No"), QString(), QStringLiteral("Ferroviario")};
    Mercancia m = mercanciaBase("31181701", "TORNILLOS", 20);
    m.claveSTCC = QStringLiteral("012345");
    qint64 p = 0;
    ASSERT_NO_FATAL_FAILURE(mercanciaCapturada(f, ctx, m, {}, &p));
    ASSERT_NO_FATAL_FAILURE(figuraCapturada(f, figura("01"), {}));

    const CapturaCP c{f.k, QStringLiteral("1"), EmpresaReal::kEquipo};
    ASSERT_EQ(GuardarDerechoDePaso(f.db(), c, 0, {QStringLiteral("CDP001"), Decimal::fromString(QStringLiteral("12.5"))}), 1);
    CapturaCarro cc(f.db(), c);
    for (int i = 1; i <= 2; ++i) {
        const qint64 carro = cc.SiguienteCarro();
        for (int k = 1; k <= i; ++k)
            ASSERT_GT(cc.GuardarContenedor(carro, 0, {QStringLiteral("TC0%1").arg(k), Decimal(2), Decimal(i * 10 + k)}), 0);
        const CarroFerroviario carroF{QStringLiteral("TC05"), QStringLiteral("MATRIC%1").arg(i), QStringLiteral("GUIA%1").arg(i), Decimal(6)};
        ASSERT_FALSE(ValidarCarro(carroF));
        ASSERT_TRUE(cc.Guardar(carro, carroF));
    }

    QString xml;
    ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, "ferroviario_capturado", &xml));
    const QString carro = f.etiqueta("Carro") + u' ', contenedor = f.etiqueta("Contenedor") + u' ';
    const qsizetype c1 = xml.indexOf(carro), c2 = xml.indexOf(carro, c1 + 1);
    ASSERT_GT(c2, c1);
    EXPECT_EQ(xml.mid(c1, c2 - c1).count(contenedor), 1);
    EXPECT_EQ(xml.mid(c2).count(contenedor), 2);
    EXPECT_TRUE(xml.contains(QStringLiteral("ClaveSTCC=\"012345\"")));
    EXPECT_TRUE(xml.contains(QStringLiteral("KilometrajePagado=\"12.50\"")));
}

// What the writers take as stored and how: the goods' value by air only, in
// its plain form, its currency with any transport; the insurance premium in
// its plain form; a location row with neither type nor RFC left out. Every
// file passes the SAT's checks.
TEST(CartaPorte, ValoresComoSeGuardaron)
{
    NUV_REQUIRE_SAT();
    for (const char *tipo : {"Federal", "Aereo"}) {
        SCOPED_TRACE(tipo);
        const bool aereo = std::string_view(tipo) == "Aereo";
        NUV_TEST_DATABASE(t);
        Fixture f;
        NUV_PREPARA(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QString::fromLatin1(tipo)));
        if (aereo) {
            f.estaga(QStringLiteral("CP2_M_TRANSPORTEAEREO"),
                     {{QStringLiteral("PERMSCT"), QStringLiteral("TPTA01")}, {QStringLiteral("NUMPERMISOSCT"), QStringLiteral("PERM-AIR-1")},
                      {QStringLiteral("NUMEROGUIA"), QStringLiteral("1234567890ABC")},
                      {QStringLiteral("CODIGOTRANSPORTISTA"), QStringLiteral("CA001")},
                      {QStringLiteral("MATRICULAAERONAVE"), QStringLiteral("XA-ABC")},
                      {QStringLiteral("NOMBREASEG"), QStringLiteral("Seguros Aéreos")},
                      {QStringLiteral("RFCEMBARCADOR"), QStringLiteral("EKU9003173C9")}});
        } else {
            ASSERT_NO_FATAL_FAILURE(f.autotransporte());
            ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET PRIMASEGURO = 150 WHERE FOLIO = ?"),
                                    {f.k.folio}));
            // A configuration that takes a trailer, none stored: none written.
            ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_CONFIGAUTOTRANSPORTE_CP (C_NOMENCLATURA, DESCRIPCION, REMOLQUE) "
                                                   "VALUES ('T3S1', 'Tractocamión de tres ejes y semirremolque', '1')")));
            ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR SET CONFIGVEHICULAR = 'T3S1' "
                                                   "WHERE FOLIO = ?"),
                                    {f.k.folio}));
        }
        // By air a value without its currency goes without it.
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET VALORMERCANCIA = 150, MONEDA = ? WHERE FOLIO = ?"),
                                {aereo ? QStringLiteral("") : QStringLiteral("MXN"), f.k.folio}));
        // A guide row without its number gives nothing; a driver without a
        // licence goes without it; a figure type with blanks around is
        // written as stored, without the parts of the exact key, its stored
        // part keeping its end tag on a line of its own.
        f.estaga(QStringLiteral("CP2_M_MERCANCIAGUIASIDENTIFICACION"),
                 {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("PARTIDAMERCGUIA"), 2},
                  {QStringLiteral("NUMEROGUIAIDENTIFICACION"), QStringLiteral("")},
                  {QStringLiteral("DESCRIPGUIAIDENTIFICACION"), QStringLiteral("SIN NUMERO")}});
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_FT_TIPOSFIGURA SET NUMLICENCIA = '' WHERE FOLIO = ?"), {f.k.folio}));
        f.estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"),
                 {{QStringLiteral("PARTIDATIPOSFIG"), 2}, {QStringLiteral("TIPOFIGURA"), QStringLiteral(" 02")},
                  {QStringLiteral("RFCFIGURA"), QStringLiteral("VAAM130719H60")}, {QStringLiteral("NOMBREFIGURA"), QStringLiteral("PROPIETARIO")}});
        f.estaga(QStringLiteral("CP2_FT_TF_PARTESTRANSPORTE"),
                 {{QStringLiteral("PARTIDATIPOSFIG"), 2}, {QStringLiteral("PARTIDATFPARTESTRANSPORTE"), 1},
                  {QStringLiteral("PARTETRANSPORTE"), QStringLiteral("PT01")}});
        // A total that rounds to zero as written is left out.
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_MERCANCIAS SET CARGOPORTASACION = 0.004, PESONETOTOTAL = 0.0004 "
                                               "WHERE FOLIO = ?"),
                                {f.k.folio}));
        f.estaga(QStringLiteral("CP2_UBICACIONES"), {{QStringLiteral("PARTIDAUBICACIONES"), 9}, {QStringLiteral("IDUBICACION"), QStringLiteral("DE000009")}});
        // A foreign sender without its tax id: neither it nor a residence is written.
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_UBICACIONES SET RFCREMITENTEDESTINATARIO = 'XEXX010101000', "
                                               "RESIDENCIAFISCAL = 'USA' WHERE FOLIO = ? AND PARTIDAUBICACIONES = 1"),
                                {f.k.folio}));
        QString xml;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, aereo ? "valores_aereo" : "valores_auto", &xml));
        EXPECT_EQ(xml.contains(QStringLiteral("ValorMercancia=\"150\"")), aereo) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("ValorMercancia=\"150.00\"")));
        // The document's own currency and, but by air, the goods line's.
        EXPECT_EQ(xml.count(QStringLiteral(" Moneda=\"MXN\"")), aereo ? 1 : 2) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("DE000009")));
        EXPECT_FALSE(xml.contains(QStringLiteral("SIN NUMERO")));
        EXPECT_FALSE(xml.contains(QStringLiteral("NumLicencia=")));
        EXPECT_FALSE(xml.contains(QStringLiteral("PartesTransporte")));
        EXPECT_TRUE(xml.contains(QStringLiteral("\r\n\t\t\t<cartaporte31:TiposFigura TipoFigura=\" 02\" RFCFigura=\"VAAM130719H60\" "
                                                "NombreFigura=\"PROPIETARIO\">\r\n\t\t\t\t</cartaporte31:TiposFigura>\r\n")))
            << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("CargoPorTasacion="))) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("PesoNetoTotal="))) << xml.toStdString();
        EXPECT_TRUE(xml.contains(QStringLiteral("RFCRemitenteDestinatario=\"XEXX010101000\""))) << xml.toStdString();
        EXPECT_FALSE(xml.contains(QStringLiteral("NumRegIdTrib=")));
        EXPECT_FALSE(xml.contains(QStringLiteral("ResidenciaFiscal=")));
        if (!aereo) {
            EXPECT_TRUE(xml.contains(QStringLiteral("PrimaSeguro=\"150\""))) << xml.toStdString();
            EXPECT_TRUE(xml.contains(QStringLiteral("ConfigVehicular=\"T3S1\"")));
            EXPECT_FALSE(xml.contains(QStringLiteral("Remolque")));
        }
    }
}

namespace {

// A stored 2.0 capture of a transport kind: the shared rows and those of
// its transport.
void captura20(Fixture &f, test::TestDatabase &t, const char *tipo)
{
    f.version = QStringLiteral("2.0");
    NUV_PREPARA(f.crea(t));
    const QString tipoCP = QString::fromLatin1(tipo);
    ASSERT_NO_FATAL_FAILURE(f.base(tipoCP));
    if (tipoCP == u"Federal")
        f.autotransporte();
    else if (tipoCP == u"Maritimo")
        f.maritimo();
    else if (tipoCP == u"Aereo")
        f.aereo();
    else
        f.ferroviario();
}

void ejecuta(Fixture &f, const QStringList &sentencias)
{
    for (const QString &sql : sentencias)
        ASSERT_TRUE(f.db().exec(sql)) << sql.toStdString() << ": " << f.db().lastError().toStdString();
}

// The goods key as the catalogue import leaves it, with its hazard value.
QStringList peligro(const char *valor)
{
    return {QStringLiteral("DELETE FROM CAT_CLAVEPRODSERVCP_CP WHERE C_PRODUCTO = '31181701'"),
            QStringLiteral("INSERT INTO CAT_CLAVEPRODSERVCP_CP (C_PRODUCTO, DESCRIPCION, M_PELIGROSO) VALUES ('31181701', 'Tornillos', '%1')")
                .arg(QLatin1String(valor))};
}

} // namespace

// A stored 2.0 document is written from what its rows hold: a transport
// whose own row is missing is left out, hazard data and environmental
// insurance that were not stored are left out, the description is trimmed
// before it is cut, a NULL version is 2.0, and a car without containers or a
// figure with parts of no written type keeps its end tag. Each whole CFDI is
// sealed and passes the SAT's checks, and the node alone is the file's own.
TEST(CartaPorte, Version20ComoSeGuardo)
{
    NUV_REQUIRE_SAT();
    const QString apostrofos = QStringLiteral("&apos;").repeated(20);
    struct Caso {
        const char *archivo, *tipo;
        QStringList sentencias;
        QStringList esta, noEsta;
    };
    const QList<Caso> casos{
        {"sin_autotransporte", "Federal", {QStringLiteral("DELETE FROM TEMP_CP2_M_AUTOTRANSPORTE")},
         {}, {QStringLiteral("Autotransporte"), QStringLiteral("IdentificacionVehicular"), QStringLiteral("Seguros")}},
        // Hazard key 1 declared "Sí" without its key: no key, no packaging.
        {"peligroso_sin_clave", "Federal",
         peligro("1") + QStringList{QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET MATERIALPELIGROSO = 'Sí', EMBALAJE = '4G', "
                                                   "DESCRIPEMBALAJE = 'Cajas de cartón'")},
         {QStringLiteral("MaterialPeligroso=\"Sí\" PesoEnKg=")}, {QStringLiteral("Embalaje")}},
        // A dangerous line, no environmental insurer stored: neither insurer nor policy.
        {"peligroso_sin_seguro_ambiental", "Federal",
         peligro("1") + QStringList{QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET MATERIALPELIGROSO = 'Sí', CVEMATERIALPELIGROSO = '1266', "
                                                   "EMBALAJE = '4G'"),
                                    QStringLiteral("UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZAMEDAMBIENTE = 'PMA-001'")},
         {QStringLiteral("MaterialPeligroso=\"Sí\" CveMaterialPeligroso=\"1266\" Embalaje=\"4G\"")},
         {QStringLiteral("MedAmbiente")}},
        // A NULL policy beside a stored insurer is no policy.
        {"poliza_ambiental_nula", "Federal",
         peligro("0,1") + QStringList{QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET MATERIALPELIGROSO = 'No'"),
                                      QStringLiteral("UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET ASEGURAMEDAMBIENTE = 'AMBIENTAL SA', "
                                                     "POLIZAMEDAMBIENTE = NULL")},
         {QStringLiteral("PolizaRespCivil=\"POL-123\" AseguraMedAmbiente=\"AMBIENTAL SA\"/>")}, {QStringLiteral("PolizaMedAmbiente")}},
        // A tab and a blank before ten acute accents that clean to two
        // apostrophes each: the cleaned text trimmed, then cut to 1000.
        {"descripcion_larga", "Federal",
         {QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET DESCRIPCION = '%1'")
              .arg(QStringLiteral("\t ") + QString(10, QChar(0x00B4)) + QString(988, u'A'))},
         {QStringLiteral("Descripcion=\"%1%2\"").arg(apostrofos, QString(980, u'A'))}, {}},
        {"version_nula", "Federal", {QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET VERSION = NULL")},
         {QStringLiteral("<cartaporte20:CartaPorte Version=\"2.0\" ")}, {}},
        {"sin_embarcacion", "Maritimo", {QStringLiteral("DELETE FROM TEMP_CP2_M_TRANSPORTEMARITIMO")},
         {QStringLiteral("<cartaporte20:DetalleMercancia ")}, {QStringLiteral("TransporteMaritimo"), QStringLiteral("Contenedor")}},
        {"sin_transporte_aereo", "Aereo", {QStringLiteral("DELETE FROM TEMP_CP2_M_TRANSPORTEAEREO")},
         {QStringLiteral("\r\n\t\t</cartaporte20:Mercancias>\r\n")}, {QStringLiteral("TransporteAereo")}},
        {"sin_transporte_ferroviario", "Ferroviario", {QStringLiteral("DELETE FROM TEMP_CP2_M_TRANSPORTEFERROVIARIO")},
         {QStringLiteral("TotalDistRec=\"150.5\"")}, {QStringLiteral("TransporteFerroviario"), QStringLiteral("Carro"), QStringLiteral("DerechosDePaso")}},
        // A service without containers: each car's start tag, then its end tag.
        {"carro_sin_contenedores", "Ferroviario", {QStringLiteral("UPDATE CAT_TIPOSERVICIOS_CP SET CONTENEDOR = '0'")},
         {QStringLiteral("ToneladasNetasCarro=\"6.250\">\r\n\t\t\t\t</cartaporte20:Carro>\r\n\t\t\t\t<cartaporte20:Carro "),
          QStringLiteral("ToneladasNetasCarro=\"6.250\">\r\n\t\t\t\t</cartaporte20:Carro>\r\n\t\t\t</cartaporte20:TransporteFerroviario>")},
         {QStringLiteral("Contenedor")}},
        // A driver with a stored part: no part written, the end tag kept.
        {"figura_con_partes", "Federal",
         {QStringLiteral("INSERT INTO TEMP_CP2_FT_TF_PARTESTRANSPORTE (SUCURSAL, SERIE, FOLIO, QUE, QUIEN, DONDE, PARTIDATIPOSFIG, "
                         "PARTIDATFPARTESTRANSPORTE, PARTETRANSPORTE) SELECT SUCURSAL, SERIE, FOLIO, QUE, QUIEN, DONDE, 1, 1, 'PT01' "
                         "FROM TEMP_CP2_FT_TIPOSFIGURA")},
         {QStringLiteral("NombreFigura=\"JOSÉ D&apos;ANGELO &amp; CÍA\">\r\n\t\t\t\t</cartaporte20:TiposFigura>\r\n\t\t</cartaporte20:FiguraTransporte>")},
         {QStringLiteral("PartesTransporte")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.archivo);
        NUV_TEST_DATABASE(t);
        Fixture f;
        NUV_PREPARA(captura20(f, *t, c.tipo));
        ASSERT_NO_FATAL_FAILURE(ejecuta(f, c.sentencias));
        QString xml;
        EmpresaReal::Guardado g;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, c.archivo, &xml, &g));
        for (const QString &trozo : c.esta)
            EXPECT_TRUE(xml.contains(trozo)) << trozo.toStdString() << "\n" << xml.toStdString();
        for (const QString &trozo : c.noEsta)
            EXPECT_FALSE(xml.contains(trozo)) << trozo.toStdString() << "\n" << xml.toStdString();
        // The node alone is what the file carries, with no file heading of its own.
        QString e;
        const QString nodo = GeneraNodoCartaPorte20(f.db(), g.serie, g.folio, kCodigoCartaPorte20, QStringLiteral("I"), &e);
        EXPECT_TRUE(nodo.startsWith(QStringLiteral("\t<cartaporte20:CartaPorte "))) << e.toStdString() << nodo.toStdString();
        EXPECT_TRUE(xml.contains(nodo)) << nodo.toStdString();
    }
}

// What a stored 2.0 document would carry and the SAT's schema refuses is
// refused before sealing, by name, with no electronic data written: a
// version other than 2.0, a vessel without containers, an aircraft without
// its registration, a rail dealer (no attribute of 2.0). Put back, each
// document is sealed and passes the SAT's checks.
TEST(CartaPorte, Version20RechazaLoQueElSatNoToma)
{
    NUV_REQUIRE_SAT();
    struct Caso {
        const char *tipo, *archivo, *quita, *repone, *nombrado;
    };
    const Caso casos[] = {
        {"Federal", "rechazo_auto", "UPDATE TEMP_CP2_CARTAPORTE SET VERSION = '2.1'", "UPDATE TEMP_CP2_CARTAPORTE SET VERSION = '2.0'",
         "Carta Porte: el valor \"2.1\" de Version no es válido para el SAT."},
        {"Maritimo", "rechazo_maritimo", "UPDATE TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR SET FOLIO = -FOLIO",
         "UPDATE TEMP_CP2_M_TRANSPORTEMARITIMOCONTENEDOR SET FOLIO = -FOLIO", "Transporte marítimo: falta al menos un contenedor."},
        {"Maritimo", "rechazo_anio_maritimo", "UPDATE TEMP_CP2_M_TRANSPORTEMARITIMO SET ANIOEMBARCACION = 40000",
         "UPDATE TEMP_CP2_M_TRANSPORTEMARITIMO SET ANIOEMBARCACION = 2015",
         "Transporte marítimo: el valor \"40000\" de AnioEmbarcacion no es válido para el SAT."},
        {"Aereo", "rechazo_aereo", "UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET MATRICULAAERONAVE = NULL",
         "UPDATE TEMP_CP2_M_TRANSPORTEAEREO SET MATRICULAAERONAVE = 'XA-ABC'", "Transporte aéreo: falta MatriculaAeronave."},
        {"Ferroviario", "rechazo_ferroviario", "UPDATE TEMP_CP2_M_TRANSPORTEFERROVIARIO SET CONCESIONARIO = 'CONC-01'",
         "UPDATE TEMP_CP2_M_TRANSPORTEFERROVIARIO SET CONCESIONARIO = NULL",
         "Transporte ferroviario: el valor \"CONC-01\" de Concesionario no es válido para el SAT."},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        NUV_TEST_DATABASE(t);
        Fixture f;
        NUV_PREPARA(captura20(f, *t, c.tipo));
        ASSERT_NO_FATAL_FAILURE(
            rechazadoHastaReponer(f, QString::fromUtf8(c.quita), QString::fromUtf8(c.repone), QString::fromUtf8(c.nombrado)));
        QString xml;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, c.archivo, &xml));
    }
}

// A goods line staged by the goods save with every optional field left
// empty (stored as the empty text) is written as a line without those
// attributes, in every version, and passes the SAT's checks.
TEST(CartaPorte, MercanciaConCamposVaciosComoSinValor)
{
    NUV_REQUIRE_SAT();
    for (const QString &version : kVersiones) {
        SCOPED_TRACE(version.toStdString());
        NUV_TEST_DATABASE(t);
        Fixture f;
        NUV_PREPARA(autotransporteDe(f, *t, version));
        for (const char *tabla : {"TEMP_CP2_M_MERCANCIA", "TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION",
                                  "TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA"})
            ASSERT_TRUE(f.db().exec(QStringLiteral("DELETE FROM %1 WHERE FOLIO = ?").arg(QLatin1String(tabla)), {f.k.folio}));
        const ContextoCartaPorte ctx{version, QStringLiteral("No"), QString(), QStringLiteral("Federal")};
        Mercancia m = mercanciaBase("31181701", "TORNILLOS", 12);
        m.materialPeligroso = QStringLiteral("No");
        qint64 p = 0;
        ASSERT_NO_FATAL_FAILURE(mercanciaCapturada(f, ctx, m, {}, &p));
        ASSERT_EQ(p, 1);
        ASSERT_EQ(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_M_MERCANCIA WHERE FOLIO = ? AND CLAVESTCC = '' AND "
                                               "CVEMATERIALPELIGROSO = '' AND EMBALAJE = '' AND MONEDA = '' AND UUIDCOMERCIOEXT = ''"),
                                {f.k.folio})
                      .toInt(),
                  1);
        QString xml;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, "vacios", &xml));
        const qsizetype desde = xml.indexOf(f.etiqueta("Mercancia") + u' ');
        ASSERT_GE(desde, 0);
        const QString linea = xml.mid(desde, xml.indexOf(u'>', desde) - desde);
        EXPECT_FALSE(linea.contains(QStringLiteral("=\"\""))) << linea.toStdString();
        for (const char *nombre : {"ClaveSTCC", "Dimensiones", "CveMaterialPeligroso", "Embalaje", "Moneda", "FraccionArancelaria",
                                   "UUIDComercioExt", "SectorCOFEPRIS"})
            EXPECT_FALSE(linea.contains(QLatin1String(nombre))) << nombre << "\n" << linea.toStdString();
    }
}
