// Local taxes, INE and used vehicles captured through their window models,
// staged under each user's capture, saved with the invoice and generated:
// the SAT's own tools check every file and cadena.

#include "EmpresaComplementos.h"

#include "cfdi40/Cargador40.h"
#include "complements/INE.h"
#include "complements/ImpLocales.h"
#include "complements/VehiculoUsado.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"

#include <functional>

using namespace nuv;
using namespace nuv::complements;
using nuv::test::EmpresaReal;
using nuv::test::vehiculoUsado;
using text::Decimal;

namespace {

class Capturas : public test::EmpresaComplementos {
protected:
    static Decimal d(const char *t) { return Decimal::fromString(QString::fromLatin1(t)); }
};

// The public totals the invoice window adds to its total, set as the
// local-tax window sets them, and cleared afterwards.
struct TotalesLocales {
    TotalesLocales(const CapturaImpLocales &c)
    {
        shell::sistema().TotalTrasladosLocales = c.totalTraslados().toString();
        shell::sistema().TotalRetencionesLocales = c.totalRetenciones().toString();
    }
    ~TotalesLocales()
    {
        shell::sistema().TotalTrasladosLocales = QStringLiteral("0");
        shell::sistema().TotalRetencionesLocales = QStringLiteral("0");
    }
};

TEST(CapturaImpLocales, LinesTotalsModifyAndDelete)
{
    CapturaImpLocales c;
    EXPECT_EQ(CapturaImpLocales::importeDeTasa(Decimal(16), Decimal(1000)).toString(2), "160.00");
    EXPECT_EQ(CapturaImpLocales::importeDeTasa(Decimal::fromString(QStringLiteral("2.5")), Decimal::fromString(QStringLiteral("333.33"))).toString(),
              "8.33");
    // Deleting with no lines keeps nothing and says so.
    auto r = c.eliminar(0);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensaje, "No existen partidas de Impuestos Locales");
    EXPECT_EQ(r->titulo, "NUVFAC (validando partidas)");

    c.agregar(kTraslados, QStringLiteral("ISH"), Decimal(3), Decimal(50));
    c.agregar(kTraslados, QStringLiteral("O'CONNOR"), Decimal(2), Decimal(30));
    c.agregar(kRetenciones, QStringLiteral("CEDULAR"), Decimal(1), Decimal(10));
    EXPECT_EQ(c.totalTraslados().toString(2), "80.00");
    EXPECT_EQ(c.totalRetenciones().toString(2), "10.00");

    // A line being modified leaves the totals until Agregar puts it back,
    // and blocks a deletion.
    const auto l = c.modificar(0);
    ASSERT_TRUE(l);
    EXPECT_EQ(l->descripcion, "ISH");
    EXPECT_EQ(c.totalTraslados().toString(2), "30.00");
    r = c.eliminar(1);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensaje, "Está modificando una partida, asegurese de guardar la partida y vuelva a intentarlo");
    EXPECT_EQ(c.lineas().size(), 3);
    // Agregar of the other frame ends the modification; the line keeps its kind.
    c.agregar(kRetenciones, QStringLiteral("ISH 4"), Decimal(4), Decimal(40));
    EXPECT_EQ(c.lineas().at(0).tipo, kTraslados);
    EXPECT_EQ(c.totalTraslados().toString(2), "70.00");
    EXPECT_EQ(c.totalRetenciones().toString(2), "10.00");

    EXPECT_FALSE(c.eliminar(2));
    EXPECT_EQ(c.totalRetenciones().toString(2), "0.00");
    EXPECT_FALSE(c.eliminar(0));
    r = c.eliminar(0);
    ASSERT_TRUE(r); // the only line gone
    EXPECT_TRUE(c.lineas().isEmpty());
    EXPECT_TRUE(c.totalTraslados().isZero());
}

TEST_F(Capturas, ImpuestosLocalesDeDosUsuariosCadaUnoLosSuyos)
{
    // Two users stage local taxes at once.
    CapturaImpLocales mia, ajena;
    mia.agregar(kTraslados, QStringLiteral("ISH"), Decimal(3), d("30.00"));
    mia.agregar(kTraslados, QStringLiteral("Impuesto cedular"), d("2.5"), d("25.00"));
    mia.agregar(kRetenciones, QStringLiteral("Retención 5 al millar"), d("0.5"), d("5.00"));
    ajena.agregar(kTraslados, QStringLiteral("DEL OTRO"), Decimal(8), d("80.00"));
    LlaveCaptura yo{0, EmpresaReal::kUsuario}, otro{0, QStringLiteral("LUIS")};
    QString error;
    ASSERT_TRUE(mia.guardar(db(), yo, QStringLiteral("1.0"), &error)) << error.toStdString();
    ASSERT_TRUE(ajena.guardar(db(), otro, QStringLiteral("1.0"), &error)) << error.toStdString();
    ASSERT_FALSE(yo.vacia());
    // Guardar again replaces the capture's rows.
    ASSERT_TRUE(mia.guardar(db(), yo, QStringLiteral("1.0"), &error)) << error.toStdString();

    CapturaImpLocales leida;
    ASSERT_TRUE(leida.cargar(db(), yo));
    ASSERT_EQ(leida.lineas().size(), 3);
    EXPECT_EQ(leida.lineas().at(1).descripcion, "Impuesto cedular");
    EXPECT_EQ(leida.totalTraslados().toString(2), "55.00");
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPLOCALES WHERE QUIEN = ? AND TOTALTRASLADADOS = 55"),
                    {EmpresaReal::kUsuario}),
              2);

    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.folioTempImpLocales = yo.folioTemp;
    EmpresaReal::Guardado g;
    {
        TotalesLocales t(mia);
        g = guarda(c);
    }
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM IMPLOCALES WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 3);
    // The other user's line stays staged and out of the document.
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM IMPLOCALES WHERE DESCTRASLADADOS = 'DEL OTRO'")), 0);
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_IMPLOCALES WHERE QUIEN = 'LUIS' AND SERIE = ''")), 1);

    const QByteArray xml = generaYRevisa(g, QStringLiteral("implocal"));
    const xml::Document doc = xml::Document::parse(xml);
    const auto locales = todos(doc.root(), QStringLiteral("implocal:ImpuestosLocales"));
    ASSERT_EQ(locales.size(), 1);
    EXPECT_EQ(locales.first().attribute(QStringLiteral("TotaldeTraslados")), "55.00");
    EXPECT_EQ(locales.first().attribute(QStringLiteral("TotaldeRetenciones")), "5.00");
    EXPECT_EQ(todos(doc.root(), QStringLiteral("implocal:TrasladosLocales")).size(), 2);

    ASSERT_TRUE(LiberaCaptura(db(), TablaTempImpLocales().nombre, yo));
    ASSERT_TRUE(LiberaCaptura(db(), TablaTempImpLocales().nombre, otro));
}

// Whatever road the document comes by, its total carries the local taxes
// staged for it, and only those (Total = SubTotal + taxes + local taxes).
TEST_F(Capturas, ElTotalLlevaLosLocalesGuardados)
{
    CapturaImpLocales locales;
    locales.agregar(kTraslados, QStringLiteral("ISH"), Decimal(1), d("10.00"));
    LlaveCaptura llave{0, EmpresaReal::kUsuario};
    ASSERT_TRUE(locales.guardar(db(), llave, QStringLiteral("1.0")));
    // No window put them into the public totals (an import, a reused capture).
    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    c.folioTempImpLocales = llave.folioTemp;
    const auto g = guarda(c);
    const Decimal subtotal = Decimal::fromVariant(
        db().scalar(QStringLiteral("SELECT SUBTOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
    const Decimal impuestos = Decimal::fromVariant(db().scalar(
        QStringLiteral("SELECT TOTALIMPUESTOSTRASLADADOS - TOTALIMPUESTOSRETENIDOS FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
        {g.serie, g.folio}));
    EXPECT_EQ(Decimal::fromVariant(db().scalar(QStringLiteral("SELECT TOTAL FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                               {g.serie, g.folio})),
              subtotal + impuestos + Decimal(10));
    generaYRevisa(g, QStringLiteral("implocal_total"));
    ASSERT_TRUE(LiberaCaptura(db(), TablaTempImpLocales().nombre, llave));

    // Amounts shown but never stored do not reach the total.
    shell::sistema().TotalTrasladosLocales = QStringLiteral("25");
    const auto sin = guarda(EmpresaReal::capturaFactura());
    shell::sistema().TotalTrasladosLocales = QStringLiteral("0");
    EXPECT_EQ(Decimal::fromVariant(db().scalar(
                  QStringLiteral("SELECT TOTAL - SUBTOTAL - TOTALIMPUESTOSTRASLADADOS + TOTALIMPUESTOSRETENIDOS FROM FACTURAS "
                                 "WHERE SERIE = ? AND FOLIO = ?"),
                  {sin.serie, sin.folio})),
              Decimal(0));
}

TEST(CapturaINE, RulesOfTheWindow)
{
    CapturaINE c;
    c.procesoElegido(kOrdinario);
    auto r = c.validar();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensaje, "Si selecciona Tipo de Proceso \"Ordinario\", debe seleccionar valor para el campo Tipo Comite");
    EXPECT_EQ(r->campo, "cmbcomite");

    c.comiteElegido(kEjecutivoNacional);
    EXPECT_FALSE(c.habilitados.lineas);
    EXPECT_TRUE(c.habilitados.contabilidad);
    r = c.puedeAgregar(); // no lines needed, but the accounting id is
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensaje, "Los datos no estan correctos, no puede agregar el complemento a la Factura");
    c.contabilidad = QStringLiteral("123");
    EXPECT_FALSE(c.puedeAgregar());

    c.comiteElegido(kEjecutivoEstatal);
    EXPECT_TRUE(c.contabilidad.isEmpty());
    EXPECT_FALSE(c.habilitados.contabilidad);
    EXPECT_TRUE(c.habilitados.lineas);
    r = c.puedeAgregar();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensaje, "No Hay Partidas Agregadas");
    EXPECT_EQ(r->titulo, "Insertando Complemento INE");

    // A campaign empties and disables the committee.
    c.procesoElegido(QStringLiteral("Campaña"));
    EXPECT_TRUE(c.comite.isEmpty());
    EXPECT_FALSE(c.habilitados.comite);
    c.comite = kEjecutivoEstatal; // typed past the rule
    c.entidad = QStringLiteral("JAL - JALISCO");
    c.registrar();
    r = c.puedeAgregar();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->mensaje, "Si elige el tipo de proceso \"Campaña\" el campo Tipo Comité debe quedar vació.");

    EXPECT_FALSE(c.eliminar(0) == std::nullopt);
    EXPECT_TRUE(c.lineas().isEmpty());
    EXPECT_TRUE(EntradasEntidadINE().contains(QStringLiteral("QUE - QUERETARO")));
}

TEST_F(Capturas, INEConDosEntidadesYQueretaro)
{
    CapturaINE c;
    c.procesoElegido(QStringLiteral("Campaña"));
    c.entidad = QStringLiteral("JAL - JALISCO");
    c.ambito = QStringLiteral("Local");
    c.claveContabilidad = QStringLiteral("123456");
    c.registrar();
    c.entidad = QStringLiteral("QUE - QUERETARO");
    c.ambito = QStringLiteral("Federal");
    c.claveContabilidad = QStringLiteral("654321");
    c.registrar();
    ASSERT_FALSE(c.puedeAgregar());

    // Accepted twice: the second acceptance replaces the first.
    LlaveCaptura llave{0, EmpresaReal::kUsuario};
    QString error;
    ASSERT_TRUE(c.guardarTemporal(db(), llave, &error)) << error.toStdString();
    const LlaveCaptura primera = llave;
    ASSERT_TRUE(c.guardarTemporal(db(), llave, &error)) << error.toStdString();
    EXPECT_NE(llave.folioTemp, primera.folioTemp);
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGINE WHERE QUIEN = ?"), {EmpresaReal::kUsuario}), 2);
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_REGINE WHERE FOLIO_TEMP = ? AND QUIEN = ? AND PARTIDA = 2 "
                                   "AND CLAVEENTIDAD = 'QUE'"),
                    {llave.folioTemp, llave.usuario}),
              1);

    EmpresaReal::Captura cap = EmpresaReal::capturaFactura();
    cap.complementos = QStringLiteral("INE");
    cap.folioTempINE = llave.folioTemp;
    const auto g = guarda(cap);
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM REGINE WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}), 2);

    const QByteArray xml = generaYRevisa(g, QStringLiteral("ine11"));
    const xml::Document doc = xml::Document::parse(xml);
    const auto entidades = todos(doc.root(), QStringLiteral("ine:Entidad"));
    ASSERT_EQ(entidades.size(), 2);
    EXPECT_EQ(entidades.at(1).attribute(QStringLiteral("ClaveEntidad")), "QUE");
    EXPECT_EQ(entidades.at(1).attribute(QStringLiteral("Ambito")), "Federal");

    // A document naming no complement takes the capture's rows too, and is
    // written without INE.
    cap.complementos.clear();
    const auto sin = guarda(cap);
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM REGINE WHERE SERIE = ? AND FOLIO = ?"), {sin.serie, sin.folio}), 2);
    EXPECT_FALSE(generaYRevisa(sin, QStringLiteral("sin_ine")).contains("ine:"));
    ASSERT_TRUE(LiberaCaptura(db(), TablaTempRegINE().nombre, llave));
}

// An ordinary process: the committee decides what the document carries,
// whatever else the stored rows hold (keys and scopes of older captures).
TEST_F(Capturas, INEOrdinarioPorComite)
{
    struct Caso {
        const char *nombre;
        QString comite;
        const char *cambio; // applied to the stored rows
        bool conIdContabilidad;
        qsizetype entidades;
    };
    const Caso casos[] = {
        {"nacional", kEjecutivoNacional, "UPDATE REGINE SET CLAVEENTIDAD = 'JAL' WHERE SERIE = ? AND FOLIO = ?", true, 0},
        {"estatal", kEjecutivoEstatal, "UPDATE REGINE SET AMBITO = 'Local' WHERE SERIE = ? AND FOLIO = ?", false, 1},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        CapturaINE c;
        c.procesoElegido(kOrdinario);
        c.comiteElegido(k.comite);
        if (k.entidades == 0) {
            c.contabilidad = QStringLiteral("123");
        } else {
            c.entidad = QStringLiteral("JAL - JALISCO");
            c.claveContabilidad = QStringLiteral("777");
            c.registrar();
        }
        ASSERT_FALSE(c.puedeAgregar());
        LlaveCaptura llave{0, EmpresaReal::kUsuario};
        QString error;
        ASSERT_TRUE(c.guardarTemporal(db(), llave, &error)) << error.toStdString();
        EmpresaReal::Captura cap = EmpresaReal::capturaFactura();
        cap.complementos = QStringLiteral("INE");
        cap.folioTempINE = llave.folioTemp;
        const auto g = guarda(cap);
        ASSERT_TRUE(db().exec(QString::fromLatin1(k.cambio), {g.serie, g.folio}));

        const QByteArray xml = generaYRevisa(g, QStringLiteral("ine11_") + QLatin1String(k.nombre));
        const auto lineas = cfdi40::prueba::lineasDelComplemento(xml);
        EXPECT_EQ(lineas.apertura + '|' + lineas.cierre, "<cfdi:Complemento>|</cfdi:Complemento>");
        const xml::Document doc = xml::Document::parse(xml);
        const auto ine = todos(doc.root(), QStringLiteral("ine:INE"));
        ASSERT_EQ(ine.size(), 1);
        EXPECT_EQ(ine.at(0).attribute(QStringLiteral("TipoProceso")), kOrdinario);
        EXPECT_EQ(ine.at(0).attribute(QStringLiteral("TipoComite")), k.comite);
        EXPECT_EQ(ine.at(0).hasAttribute(QStringLiteral("IdContabilidad")), k.conIdContabilidad);
        const auto entidades = todos(doc.root(), QStringLiteral("ine:Entidad"));
        ASSERT_EQ(entidades.size(), k.entidades);
        for (const xml::Node &e : entidades) {
            EXPECT_FALSE(e.hasAttribute(QStringLiteral("Ambito")));
            const auto cont = todos(e, QStringLiteral("ine:Contabilidad"));
            ASSERT_EQ(cont.size(), 1);
            EXPECT_EQ(cont.at(0).attribute(QStringLiteral("IdContabilidad")), "777");
        }
        ASSERT_TRUE(LiberaCaptura(db(), TablaTempRegINE().nombre, llave));
    }
}

TEST(CapturaVehiculoUsado, ChecksOfTheWindowInTheirOrder)
{
    struct Caso {
        const char *nombre;
        std::function<void(DatosVehiculoUsado &)> cambio;
        const char *campo; // nullptr: accepted
    };
    const Caso casos[] = {
        {"sin adquisición", [](DatosVehiculoUsado &v) { v.montoAdquisicion = Decimal(); }, "tdbMontoAdquisicion"},
        {"sin enajenación", [](DatosVehiculoUsado &v) { v.montoEnajenacion = Decimal(); }, "TDBNMontoEnajenacion"},
        {"sin clave", [](DatosVehiculoUsado &v) { v.claveVehicular.clear(); }, "txtClaveVehicular"},
        {"sin marca", [](DatosVehiculoUsado &v) { v.marca.clear(); }, "txtMarca"},
        {"sin tipo", [](DatosVehiculoUsado &v) { v.tipo.clear(); }, "txtTipo"},
        {"sin modelo", [](DatosVehiculoUsado &v) { v.modelo.clear(); }, "txtModelo"},
        {"sin valor", [](DatosVehiculoUsado &v) { v.valor = Decimal(); }, "TDBNValor"},
        {"aduana sin número", [](DatosVehiculoUsado &v) { v.numeroAduana.clear(); }, "txtNumAduana"},
        {"sin aduana, sin número", [](DatosVehiculoUsado &v) { v.conAduana = false; v.numeroAduana.clear(); }, nullptr},
        {"blancos cuentan", [](DatosVehiculoUsado &v) { v.marca = QStringLiteral("  "); }, nullptr},
        {"valor negativo", [](DatosVehiculoUsado &v) { v.valor = Decimal(-1); }, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        DatosVehiculoUsado v = vehiculoUsado();
        c.cambio(v);
        const auto r = ValidarVehiculoUsado(v);
        if (!c.campo) {
            EXPECT_FALSE(r);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->campo, QString::fromLatin1(c.campo));
        EXPECT_EQ(r->titulo, "Validando Complemento");
    }
    EXPECT_EQ(ValidarVehiculoUsado(DatosVehiculoUsado{})->mensaje, "Debe Ingresar el Monto de Adquisicion del vehiculo usado.");
}

// A complement chosen without its data: INE writes nothing, the used
// vehicle only its empty wrapper (construction services: NotariosTest); the
// cadena is the one of the same document without a complement.
TEST_F(Capturas, ComplementoSinSusDatos)
{
    const struct {
        const char *complemento, *codigo, *prefijo;
        QByteArray envoltura;
    } casos[] = {
        {"INE", "INE", "ine", {}},
        {"VEHICULOS USADOS", "VEHICULOSUSADOS", "vehiculousado", "\t<cfdi:Complemento>\r\n\t</cfdi:Complemento>\r\n"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        EmpresaReal::Captura cap = EmpresaReal::capturaFactura();
        cap.complementos = QString::fromLatin1(c.complemento);
        const auto g = guarda(cap);
        ASSERT_EQ(db().scalar(QStringLiteral("SELECT COMPLEMENTO FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio})
                      .toString(),
                  QString::fromLatin1(c.codigo));
        const cfdi40::ResultadoGeneracion r = s_emp->genera(g);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        const QByteArray xml = generaYRevisa(g, QStringLiteral("sin_datos_") + QString::fromLatin1(c.prefijo));
        const auto lineas = cfdi40::prueba::lineasDelComplemento(xml);
        if (c.envoltura.isEmpty()) {
            EXPECT_FALSE(xml.contains("cfdi:Complemento")) << xml.constData();
            // The root is the complement's all the same.
            EXPECT_TRUE(lineas.raiz.startsWith("<cfdi:Comprobante xsi:schemaLocation=")) << lineas.raiz.constData();
            EXPECT_TRUE(lineas.raiz.contains(" xmlns:ine=\"http://www.sat.gob.mx/ine\"")) << lineas.raiz.constData();
        } else {
            EXPECT_TRUE(xml.contains(c.envoltura)) << xml.constData();
            EXPECT_FALSE(xml.contains(c.prefijo)) << xml.constData();
        }
        const QString cadena = r.cadena;
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = '' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}));
        const cfdi40::ResultadoGeneracion sin = s_emp->genera(g);
        ASSERT_TRUE(sin.ok) << sin.errores.join(u'\n').toStdString();
        EXPECT_EQ(cadena, sin.cadena);
    }
}

TEST_F(Capturas, VehiculoUsadoConSuInformacionAduanera)
{
    const QStringList columnasVehiculo = TablaVehiculosUsados().nombresColumnas();
    EXPECT_EQ(columnas(QStringLiteral("VEHICULOS_USADOS")), columnasVehiculo);
    EXPECT_EQ(columnas(QStringLiteral("TEMP_VEHICULOS_USADOS")), QStringList{QStringLiteral("FOLIO_TEMP")} + columnasVehiculo);

    LlaveCaptura llave{0, EmpresaReal::kUsuario};
    QString error;
    DatosVehiculoUsado v = vehiculoUsado();
    v.marca = QStringLiteral("O'HARA");
    ASSERT_TRUE(GuardarTempVehiculoUsado(db(), llave, v, QStringLiteral("CAJA1"), &error)) << error.toStdString();
    // Agregar again replaces the staged rows: one vehicle, one customs row.
    // Its texts go out as typed, blanks and all; the SAT reads them collapsed.
    DatosVehiculoUsado otro = vehiculoUsado();
    otro.tipo = QStringLiteral("SEDAN  4P ");
    otro.modelo = QStringLiteral(" 2018");
    ASSERT_TRUE(GuardarTempVehiculoUsado(db(), llave, otro, QStringLiteral("CAJA1"), &error)) << error.toStdString();
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_VEHICULOS_USADOS WHERE FOLIO_TEMP = ? AND QUIEN = ?"),
                    {llave.folioTemp, llave.usuario}),
              1);
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM TEMP_VEHICULOS_ADUANEROS WHERE FOLIO_TEMP = ? AND QUIEN = ?"),
                    {llave.folioTemp, llave.usuario}),
              1);

    EmpresaReal::Captura cap = EmpresaReal::capturaFactura();
    cap.complementos = QStringLiteral("VEHICULOS USADOS");
    cap.folioTempVehiculoUsado = llave.folioTemp;
    const auto g = guarda(cap);
    // The audit values are the capture's.
    EXPECT_EQ(filas(QStringLiteral("SELECT COUNT(*) FROM VEHICULOS_USADOS WHERE SERIE = ? AND FOLIO = ? AND QUE = 'A' "
                                   "AND QUIEN = ? AND DONDE = 'CAJA1'"),
                    {g.serie, g.folio, EmpresaReal::kUsuario}),
              1);

    const cfdi40::ResultadoGeneracion r = s_emp->genera(g);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    QFile f(r.rutaXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    const auto check = cfdi40::prueba::revisarConSat(QStringLiteral("vehiculousado_") + test::testEngineName(), xml, r.cadena);
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
    EXPECT_TRUE(r.cadena.contains(QStringLiteral("|1.0|250000.250000|0.250000|0012345|VW & CO|SEDAN 4P|2018|3VWFE21C04M000001|"
                                                 "-1500.000000|1234567|2017-06-30|NUEVOLAREDO|")))
        << r.cadena.toStdString();
    EXPECT_TRUE(xml.contains("marca=\"VW &amp; CO\"")) << xml.constData();
    // Its wrapper after one tab; its element, not the root, declares its namespace.
    const auto lineas = cfdi40::prueba::lineasDelComplemento(xml);
    EXPECT_EQ(lineas.apertura + '|' + lineas.cierre, "\t<cfdi:Complemento>|\t</cfdi:Complemento>");
    EXPECT_FALSE(lineas.raiz.contains("vehiculousado"));
    EXPECT_TRUE(xml.contains(" xmlns:vehiculousado=\"http://www.sat.gob.mx/vehiculousado\" xsi:schemaLocation=\"http://www.sat.gob.mx/vehiculousado "));
    const xml::Document doc = xml::Document::parse(xml);
    const auto n = todos(doc.root(), QStringLiteral("vehiculousado:VehiculoUsado"));
    ASSERT_EQ(n.size(), 1);
    EXPECT_FALSE(n.first().hasAttribute(QStringLiteral("numeroMotor")));
    EXPECT_FALSE(n.first().hasAttribute(QStringLiteral("numeroSerie")));
    EXPECT_EQ(n.first().attribute(QStringLiteral("tipo")), u"SEDAN  4P ");
    EXPECT_EQ(n.first().attribute(QStringLiteral("modelo")), u" 2018");

    // What the SAT would refuse is refused before sealing.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VEHICULOS_USADOS SET MODELO = '18' WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio}));
    const cfdi40::DocumentoCargado mal = cfdi40::CargarComprobante40(db(), g.serie, qint32(g.folio));
    EXPECT_FALSE(mal.comprobante);
    EXPECT_TRUE(mal.errores.join(u'\n').contains(QStringLiteral("cuatro dígitos"))) << mal.errores.join(u'\n').toStdString();
    ASSERT_TRUE(BorrarTempVehiculoUsado(db(), llave));
}

} // namespace
