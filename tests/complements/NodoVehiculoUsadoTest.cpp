// The used-vehicle node as its lines stand in the written file, and its
// cadena segment, for a vehicle captured, saved with its invoice and
// generated; the SAT's check reads every file.

#include "EmpresaComplementos.h"

#include <functional>

using namespace nuv;
using namespace nuv::complements;
using nuv::test::EmpresaReal;

namespace {

class NodoVehiculoUsado : public test::EmpresaComplementos {};

// The lines between the cfdi:Complemento lines (each without its CR LF),
// the wrapper lines first and last.
QList<QByteArray> lineasDelNodo(const QByteArray &xml)
{
    const QList<QByteArray> lineas = xml.split('\n');
    QList<QByteArray> out;
    bool dentro = false;
    for (QByteArray l : lineas) {
        l.chop(l.endsWith('\r') ? 1 : 0);
        if (l.contains("<cfdi:Complemento>"))
            dentro = true;
        if (dentro)
            out << l;
        if (l.contains("</cfdi:Complemento>"))
            break;
    }
    return out;
}

// The invoice capture of a vehicle staged under the user, as the window
// hands it over; the staging key for its clean-up.
EmpresaReal::Captura capturaConVehiculo(db::Db &db, const DatosVehiculoUsado &v, LlaveCaptura &llave)
{
    QString error;
    EXPECT_TRUE(GuardarTempVehiculoUsado(db, llave, v, QStringLiteral("CAJA1"), &error)) << error.toStdString();
    EmpresaReal::Captura cap = EmpresaReal::capturaFactura();
    cap.complementos = QStringLiteral("VEHICULOS USADOS");
    cap.folioTempVehiculoUsado = llave.folioTemp;
    return cap;
}

const QByteArray kInicio =
    "\t<vehiculousado:VehiculoUsado Version=\"1.0\" xmlns:vehiculousado=\"http://www.sat.gob.mx/vehiculousado\" "
    "xsi:schemaLocation=\"http://www.sat.gob.mx/vehiculousado "
    "http://www.sat.gob.mx/sitio_internet/cfd/vehiculousado/vehiculousado.xsd\" montoAdquisicion=\"250000.250000\" "
    "montoEnajenacion=\"0.250000\" claveVehicular=\"0012345\" marca=\"VW &amp; CO\" tipo=\"SEDAN\" modelo=\"2018\"";

TEST_F(NodoVehiculoUsado, LinesOfTheNodeAndItsSegment)
{
    const struct {
        const char *nombre;
        std::function<void(DatosVehiculoUsado &)> cambio;
        QList<QByteArray> nodo; // between the cfdi:Complemento lines
        QString segmento;       // the cadena's end, before "||"
    } casos[] = {
        {"con aduana",
         [](DatosVehiculoUsado &) {},
         {kInicio + " NIV=\"3VWFE21C04M000001\" valor=\"-1500.000000\">",
          "\t\t\t\t<vehiculousado:InformacionAduanera aduana=\"NUEVO LAREDO\" fecha=\"2017-06-30\" numero=\"17 1234567\" />",
          "\t\t\t</vehiculousado:VehiculoUsado>"},
         QStringLiteral("|1.0|250000.250000|0.250000|0012345|VW & CO|SEDAN|2018|3VWFE21C04M000001|-1500.000000|"
                        "17 1234567|2017-06-30|NUEVO LAREDO")},
        {"sin aduana",
         [](DatosVehiculoUsado &v) {
             v.conAduana = false;
             v.numeroMotor = QStringLiteral("M 123");
             v.numeroSerie = QStringLiteral("S456");
             v.niv.clear();
         },
         {kInicio + " numeroMotor=\"M 123\" numeroSerie=\"S456\" valor=\"-1500.000000\"/>"},
         QStringLiteral("|1.0|250000.250000|0.250000|0012345|VW & CO|SEDAN|2018|M 123|S456|-1500.000000")},
        {"aduana sin oficina",
         [](DatosVehiculoUsado &v) {
             v.aduana = QStringLiteral("   ");
             v.niv = QStringLiteral("  ");
         },
         {kInicio + " valor=\"-1500.000000\">",
          "\t\t\t\t<vehiculousado:InformacionAduanera fecha=\"2017-06-30\" numero=\"17 1234567\" />",
          "\t\t\t</vehiculousado:VehiculoUsado>"},
         QStringLiteral("|1.0|250000.250000|0.250000|0012345|VW & CO|SEDAN|2018|-1500.000000|17 1234567|2017-06-30")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        DatosVehiculoUsado v = test::vehiculoUsado();
        // Cleaned for both texts: tabs gone, blanks trimmed and single.
        v.numeroAduana = QStringLiteral(" 17  1234567 ");
        v.aduana = QStringLiteral("NUEVO  LAREDO\t");
        c.cambio(v);

        LlaveCaptura llave{0, EmpresaReal::kUsuario};
        const auto g = guarda(capturaConVehiculo(db(), v, llave));

        const cfdi40::ResultadoGeneracion r = s_emp->genera(g);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        const QByteArray xml = generaYRevisa(g, QStringLiteral("nodo_vehiculousado_") + QString::fromLatin1(c.nombre).replace(u' ', u'_'));
        ASSERT_FALSE(xml.isEmpty());
        const QList<QByteArray> lineas = lineasDelNodo(xml);
        const QList<QByteArray> esperadas = QList<QByteArray>{"\t<cfdi:Complemento>"} + c.nodo + QList<QByteArray>{"\t</cfdi:Complemento>"};
        EXPECT_EQ(lineas, esperadas) << xml.constData();
        EXPECT_TRUE(r.cadena.endsWith(c.segmento + QStringLiteral("||"))) << r.cadena.toStdString();
        ASSERT_TRUE(BorrarTempVehiculoUsado(db(), llave));
    }
    // An office the clean-up leaves empty would be an empty attribute the
    // schema refuses: the document is refused, before it is sealed.
    // So would an optional text of tabs or line ends only.
    const struct {
        const char *nombre;
        std::function<void(DatosVehiculoUsado &)> cambio;
        const char *mensaje;
    } rechazos[] = {
        {"aduana", [](DatosVehiculoUsado &v) { v.aduana = QStringLiteral(" \t "); }, "La aduana del documento aduanero"},
        {"aduana de blancos", [](DatosVehiculoUsado &v) { v.aduana = QStringLiteral("` `"); }, "La aduana del documento aduanero"},
        {"NIV", [](DatosVehiculoUsado &v) { v.niv = QStringLiteral("\t"); }, "El NIV del vehiculo usado"},
        {"NIV de control", [](DatosVehiculoUsado &v) { v.niv = QStringLiteral("\x0c"); }, "El NIV del vehiculo usado"},
    };
    for (const auto &k : rechazos) {
        SCOPED_TRACE(k.nombre);
        DatosVehiculoUsado v = test::vehiculoUsado();
        k.cambio(v);
        LlaveCaptura llave{0, EmpresaReal::kUsuario};
        // The save refuses it, before a folio is drawn.
        QString rechazo;
        EXPECT_EQ(s_emp->captura(capturaConVehiculo(db(), v, llave), &rechazo).folio, 0);
        EXPECT_TRUE(rechazo.contains(QString::fromUtf8(k.mensaje)) && rechazo.contains(QStringLiteral("solo tiene caracteres")))
            << rechazo.toStdString();
        ASSERT_TRUE(BorrarTempVehiculoUsado(db(), llave));
    }
}

} // namespace
