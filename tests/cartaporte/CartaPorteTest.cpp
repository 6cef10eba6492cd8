// The Carta Porte complement (2.0, 3.0 and 3.1) of documents captured
// through the staging and saved: generated, sealed and checked by the SAT's
// own schema and transform, one case per transport; the SAT's own 2.0 sample
// rebuilt from the tables; and the refusals of incomplete data.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "CapturaCartaPorte.h"
#include "CapturaCartaPorteSellado.h"
#include "EmpresaReal.h"
#include "cartaporte/CartaPorte.h"
#include "platform/xml/Dom.h"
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
using namespace nuv::test::cp;

// Road transport in every version, as an invoice and as a transfer.
TEST(CartaPorte, FacturaYTrasladoPorAutotransporteSellados)
{
    NUV_REQUIRE_SAT();
    for (const QString &version : kVersiones) {
        SCOPED_TRACE(version.toStdString());
        NUV_TEST_DATABASE(t);
        Fixture f;
        f.version = version;
        ASSERT_NO_FATAL_FAILURE(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
        ASSERT_NO_FATAL_FAILURE(f.autotransporte());

        for (const QString &doc : {invoicing::kFactura, invoicing::kTraslado}) {
            SCOPED_TRACE(doc.toStdString());
            QString xml;
            ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, doc, "auto", &xml));
            EXPECT_TRUE(xml.contains(f.etiqueta("CartaPorte") + QStringLiteral(" Version=\"") + version + u'"')) << xml.toStdString();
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
            EXPECT_EQ(xml.contains(QStringLiteral("PesoBrutoVehicular=")), version != u"2.0");
        }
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
        {"UPDATE TEMP_CP2_FT_TIPOSFIGURA SET FOLIO = -FOLIO", "UPDATE TEMP_CP2_FT_TIPOSFIGURA SET FOLIO = -FOLIO", "TiposFigura", true},
        {"UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = 'Sí', ENTRADASALIDAMERC = 'Salida', PAISORIGENDESTINO = 'USA', "
         "VIAENTRADASALIDA = '01'",
         "UPDATE TEMP_CP2_CARTAPORTE SET TRANSPINTERNAC = 'No'", "RegimenAduanero", true},
        {"UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZARESPCIVIL = NULL",
         "UPDATE TEMP_CP2_M_AUTOTRANSPORTESEGUROS SET POLIZARESPCIVIL = 'POL-123'", "PolizaRespCivil", false},
    };
    for (const QString &version : kVersiones) {
        SCOPED_TRACE(version.toStdString());
        NUV_TEST_DATABASE(t);
        Fixture f;
        f.version = version;
        ASSERT_NO_FATAL_FAILURE(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
        ASSERT_NO_FATAL_FAILURE(f.autotransporte());
        for (const Caso &c : casos) {
            if (c.solo3x && version == u"2.0")
                continue;
            SCOPED_TRACE(c.nombrado);
            ASSERT_TRUE(f.db().exec(QString::fromUtf8(c.quita))) << f.db().lastError().toStdString();
            QString e;
            const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
            QString motivo = e;
            if (g.folio > 0) {
                const cfdi40::ResultadoGeneracion r = f.emp.genera(g);
                EXPECT_FALSE(r.ok);
                motivo = r.errores.join(u'\n');
                EXPECT_EQ(f.filasElectronicas(g), 0);
            }
            EXPECT_TRUE(motivo.contains(QString::fromUtf8(c.nombrado))) << motivo.toStdString();
            EXPECT_FALSE(motivo.contains(QStringLiteral("todavía no se puede generar"))) << motivo.toStdString();
            EXPECT_FALSE(motivo.contains(QStringLiteral("Falta "))) << motivo.toStdString();
            ASSERT_TRUE(f.db().exec(QString::fromUtf8(c.repone))) << f.db().lastError().toStdString();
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
        ASSERT_NO_FATAL_FAILURE(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Ferroviario")));
        ASSERT_NO_FATAL_FAILURE(f.ferroviario());
        for (const QString &doc : {invoicing::kFactura, invoicing::kTraslado}) {
            SCOPED_TRACE(doc.toStdString());
            QString xml;
            ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, doc, "ferroviario", &xml));
            EXPECT_TRUE(xml.contains(QStringLiteral("TipoDeTrafico=\"TT01\"")));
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
    struct Caso {
        const char *tipo, *archivo, *elemento;
        std::function<void(Fixture &)> transporte;
    };
    const QList<Caso> casos{
        {"Maritimo", "maritimo", "<cartaporte31:TransporteMaritimo",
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
             f.estaga(QStringLiteral("CP2_M_MERCANCIADETALLEMERCANCIA"),
                      {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("UNIDADPESOMERC"), QStringLiteral("KGM")},
                       {QStringLiteral("PESOBRUTO"), 13}, {QStringLiteral("PESONETO"), 12.5}, {QStringLiteral("PESOTARA"), 0.5}});
         }},
        {"Aereo", "aereo", "<cartaporte31:TransporteAereo",
         [](Fixture &f) {
             f.estaga(QStringLiteral("CP2_M_TRANSPORTEAEREO"),
                      {{QStringLiteral("PERMSCT"), QStringLiteral("TPTA01")}, {QStringLiteral("NUMPERMISOSCT"), QStringLiteral("PERM-AIR-1")},
                       {QStringLiteral("NUMEROGUIA"), QStringLiteral("1234567890ABC")}, {QStringLiteral("CODIGOTRANSPORTISTA"), QStringLiteral("CA001")},
                       {QStringLiteral("NOMBREEMBARCADOR"), QStringLiteral("EMBARQUES D'ORO & CÍA")}});
         }},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.tipo);
        NUV_TEST_DATABASE(t);
        Fixture f;
        ASSERT_NO_FATAL_FAILURE(f.crea(*t));
        ASSERT_NO_FATAL_FAILURE(f.base(QString::fromLatin1(c.tipo)));
        c.transporte(f);
        QString xml;
        ASSERT_NO_FATAL_FAILURE(selladoYChecado(f, invoicing::kFactura, c.archivo, &xml));
        EXPECT_TRUE(xml.contains(QString::fromLatin1(c.elemento)));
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
    ASSERT_NO_FATAL_FAILURE(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(cargaMuestra(f, cp));
    const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();

    const QString segmento = GeneraCadenaCartaPorte20(f.db(), g.serie, g.folio, kCodigoCartaPorte20, &e);
    ASSERT_FALSE(segmento.isEmpty()) << e.toStdString();
    const QString sat = cadenaSat(muestra);
    ASSERT_FALSE(sat.isEmpty());
    // The Carta Porte is the sample's last complement: its values close the cadena.
    EXPECT_TRUE(sat.endsWith(segmento + QStringLiteral("||"))) << segmento.toStdString() << "\n" << sat.toStdString();
    EXPECT_TRUE(segmento.startsWith(QStringLiteral("|2.0|Sí|Origen|"))) << segmento.toStdString();

    const QString nodo = GeneraNodoCartaPorte20(f.db(), g.serie, g.folio, kCodigoCartaPorte20, &e);
    EXPECT_TRUE(nodo.contains(QStringLiteral("<cartaporte20:CartaPorte ")) && nodo.contains(QStringLiteral("Version=\"2.0\"")))
        << nodo.toStdString();
    EXPECT_TRUE(GeneraNodoCartaPorte(f.db(), g.serie, g.folio, QStringLiteral("CPorte"), &e).isEmpty());
    EXPECT_TRUE(GeneraNodoCartaPorte30(f.db(), g.serie, g.folio, kCodigoCartaPorte20, &e).isEmpty());
}
