// The Ateb client against the local fake PAC, on documents made the way a
// user makes them: the request carries the exact sealed bytes and the
// issuer's account; each answer shape ends in one of the four results.

#include "PreparaEmpresa.h"
#include "ApoyoTimbrado.h"
#include "Apoyo.h"

#include "platform/crypto/Encoding.h"
#include "platform/settings/Settings.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/ClienteAteb.h"
#include "support/FakeAteb.h"
#include "support/FakeHttpServer.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::stamping;
using test::FakeAteb;

namespace {

class Ateb : public ::testing::Test {
protected:
    void SetUp() override
    {
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        QString e;
        ASSERT_TRUE(m_pac.start());
        // The installation's settings point the client at the fake.
        const auto ajustes = settings::Store::open();
        ASSERT_TRUE(ajustes->setValue(kAjusteAtebEspacioNombres, FakeAteb::kEspacioNombres));
        ASSERT_TRUE(ajustes->setValue(kAjusteAtebRecuperacion, m_pac.urlRecuperacion()));
    }

    test::DocumentoSellado factura()
    {
        QString e;
        auto d = m_emp.factura(&e);
        EXPECT_TRUE(d) << e.toStdString();
        return d.value_or(test::DocumentoSellado{});
    }

    ResultadoTimbrado timbrar(const test::DocumentoSellado &d, int totalMs = 15000)
    {
        return CrearClienteAteb(m_emp.contexto(totalMs))->timbrar(m_emp.solicitud(d, m_pac.urlTimbrado()));
    }

    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeAteb m_pac;
};

TEST_F(Ateb, TimbraConLaCuentaYLosBytesExactosYGuardaElTimbre)
{
    const auto d = factura();
    const ResultadoTimbrado r = timbrar(d);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_EQ(r.statusHttp, QStringLiteral("200"));
    EXPECT_EQ(r.pac, kPacAteb);
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(u'\n').toStdString();

    // The request: the account as typed (escaped in the envelope), the stored
    // bytes themselves, in padded Base64, with the SOAPAction given.
    EXPECT_EQ(m_pac.ultimoUsuario(), test::EmpresaTimbrado::kUsuarioPac);
    EXPECT_EQ(m_pac.ultimoPassword(), test::EmpresaTimbrado::kPasswordPac);
    EXPECT_EQ(m_pac.ultimoCfdi(), d.sellado);
    const auto peticion = m_pac.requests().last();
    EXPECT_EQ(peticion.header("SOAPAction"), QByteArray("https://cfdi.timbrado.com.mx/timbradov2/GeneraTimbre"));
    const QString b64 = crypto::base64Encode(d.sellado);
    EXPECT_TRUE(peticion.body.contains("<cfdiBytes>" + b64.toLatin1() + "</cfdiBytes>"));
    EXPECT_EQ(b64.size() % 4, 0);

    // The stamp with the document, the sealed XML untouched but for it and its complement's lines.
    const QByteArray tfd = m_pac.timbreDe(d.sello);
    EXPECT_EQ(m_emp.dato(d, QStringLiteral("UUID")).toString(), r.uuid);
    EXPECT_EQ(m_emp.dato(d, QStringLiteral("TIMBRADO")).toString().toUtf8(), tfd);
    EXPECT_EQ(m_emp.dato(d, QStringLiteral("CERTIFICADOSAT")).toString(), FakeAteb::kCertificadoSat);
    EXPECT_TRUE(tfd.contains("SelloSAT=\"" + m_emp.dato(d, QStringLiteral("SELLOSAT")).toString().toUtf8() + "\""));
    const QByteArray timbrado = m_emp.dato(d, QStringLiteral("XMLTIMBRADO")).toString().toUtf8();
    const qsizetype en = timbrado.indexOf(tfd);
    ASSERT_GT(en, 0);
    EXPECT_EQ(timbrado.left(en) + timbrado.mid(en + tfd.size()),
              QByteArray(d.sellado).replace("</cfdi:Comprobante>",
                                            "\t<cfdi:Complemento> \r\n\t\t\r\n\t</cfdi:Complemento>\r\n</cfdi:Comprobante>"));
    EXPECT_FALSE(m_emp.dato(d, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty());

    // The response header, kept by name.
    db::Query q = m_emp.db().query(QStringLiteral("SELECT ESTATUS, AMBIENTE, XMLNS, CFDIID, RFCEMISOR, ENCABEZADO FROM DATOS_RESPONSE "
                                                  "WHERE SERIE = ? AND FOLIO = ?"),
                                   {d.serie, d.folio});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("ESTATUS")), QStringLiteral("OK"));
    EXPECT_EQ(q.text(QStringLiteral("AMBIENTE")), QStringLiteral("PRUEBAS"));
    EXPECT_EQ(q.text(QStringLiteral("XMLNS")), FakeAteb::kEspacioNombres);
    EXPECT_EQ(q.text(QStringLiteral("CFDIID")), r.uuid);
    EXPECT_EQ(q.text(QStringLiteral("RFCEMISOR")), test::EmpresaReal::kRfcEmisor);
    // The header as the PAC wrote it, not as a parser would write it again.
    const QString encabezado = q.text(QStringLiteral("ENCABEZADO"));
    EXPECT_TRUE(encabezado.startsWith(QStringLiteral("<soap:Header><ResponseHeader trackId=\""))) << encabezado.toStdString();
    EXPECT_TRUE(encabezado.endsWith(QStringLiteral("\" /></ResponseHeader></soap:Header>"))) << encabezado.toStdString();

    // The password is stored sealed and never shows up in the stored texts.
    const QString almacenada = m_emp.db().scalar(QStringLiteral("SELECT PASSWORDPAC FROM VARSIS")).toString();
    EXPECT_FALSE(almacenada.contains(test::EmpresaTimbrado::kPasswordPac));

    // The stamped file passes the SAT's own check with the document's cadena.
    if (!test::satDir().isEmpty()) {
        const QString cadena = m_emp.dato(d, QStringLiteral("CADENAORIG")).toString();
        const auto c = cfdi40::prueba::revisarConSat(QStringLiteral("ateb_timbrado_") + test::testEngineName(), timbrado, cadena);
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    }
}


// With the dispatcher's attempt to record, the answer's header and the
// attempt reach the attempt row in the stamp's own commit, both kept.
TEST_F(Ateb, ElEncabezadoYElIntentoVanConElTimbre)
{
    const auto d = factura();
    ResultadoTimbrado r;
    {
        const IntentoConElTimbre intento(kPacAteb);
        r = timbrar(d);
    }
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_TRUE(IntentoRegistradoConElTimbre(m_emp.db(), d.serie, d.folio, kPacAteb, {}));
    db::Query q = m_emp.db().query(QStringLiteral("SELECT PROVEEDORTIMBRADO, ERRORTIMBRADO, ESTATUS, CFDIID, ENCABEZADO "
                                                  "FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                                   {d.serie, d.folio});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("PROVEEDORTIMBRADO")), kPacAteb);
    EXPECT_EQ(q.text(QStringLiteral("ERRORTIMBRADO")), QString());
    EXPECT_EQ(q.text(QStringLiteral("ESTATUS")), QStringLiteral("OK"));
    EXPECT_EQ(q.text(QStringLiteral("CFDIID")), r.uuid);
    EXPECT_TRUE(q.text(QStringLiteral("ENCABEZADO")).startsWith(QStringLiteral("<soap:Header><ResponseHeader ")));
}
TEST_F(Ateb, CadaFormaDeRespuestaTerminaEnSuResultado)
{
    struct Caso {
        const char *nombre;
        FakeAteb::Modo modo;
        FakeAteb::Opciones opciones;
        EstadoTimbrado estado;
        QString status;
        QString mensaje; // a regular expression; %1 is the document
        int recuperaciones;
    };
    FakeAteb::Opciones markup, sinEncabezado, sinDescripcion;
    markup.timbreComoMarkup = true;
    sinEncabezado.sinEncabezado = true;
    sinDescripcion.errorSinDescripcion = true;
    const QList<Caso> casos{
        {"markup", FakeAteb::Modo::Timbrar, markup, EstadoTimbrado::Timbrado, "200", "^$", 0},
        {"sin encabezado", FakeAteb::Modo::Timbrar, sinEncabezado, EstadoTimbrado::Timbrado, "200", "^$", 0},
        {"rechazo", FakeAteb::Modo::Rechazar, {}, EstadoTimbrado::Rechazado, "200",
         "^Problema: \r\nDocumento: %1\r\n\"La estructura del comprobante es incorrecta.\" $", 0},
        {"rechazo sin descripcion", FakeAteb::Modo::Rechazar, sinDescripcion, EstadoTimbrado::Rechazado, "200",
         "^Problema: \r\nDocumento: %1$", 0},
        {"ya timbrado", FakeAteb::Modo::YaTimbrado, {}, EstadoTimbrado::Timbrado, "200", "^$", 1},
        // Not the PAC's own answer: it may have stamped.
        {"http 500", FakeAteb::Modo::Falla500, {}, EstadoTimbrado::Desconocido, "500",
         "^Error Codigo de Estado Web Service Status: 500: Internal Server ErrorAl Timbrar la Factura: %1$", 0},
        {"silencio", FakeAteb::Modo::Silencio, {}, EstadoTimbrado::Desconocido, "28", "^Error: 28: ", 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        m_pac.setModo(c.modo);
        m_pac.setOpciones(c.opciones);
        const int antes = m_pac.peticiones(QStringLiteral("GeneraTimbreRec"));
        const auto d = factura();
        const QString doc = d.serie + QString::number(d.folio);
        const ResultadoTimbrado r = timbrar(d, 1500);
        EXPECT_EQ(r.estado, c.estado) << r.mensaje.toStdString();
        EXPECT_EQ(r.statusHttp, c.status);
        const QString patron = c.mensaje.contains(QLatin1String("%1")) ? c.mensaje.arg(QRegularExpression::escape(doc)) : c.mensaje;
        EXPECT_TRUE(QRegularExpression(patron).match(r.mensaje).hasMatch())
            << r.mensaje.toStdString();
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("GeneraTimbreRec")) - antes, c.recuperaciones);
        const QString uuid = m_emp.dato(d, QStringLiteral("UUID")).toString();
        if (c.estado == EstadoTimbrado::Timbrado) {
            EXPECT_EQ(uuid, r.uuid);
            EXPECT_TRUE(m_pac.timbreDe(d.sello).contains(r.uuid.toUtf8()));
        } else {
            EXPECT_TRUE(uuid.isEmpty());
        }
    }
}

// A 200 answer that is neither a stamp nor an error (a web page, an envelope
// without its result) says nothing of the stamp: the document may be stamped.
TEST_F(Ateb, UnaRespuestaIlegibleNoEsUnRechazo)
{
    test::FakeHttpServer ilegible;
    ASSERT_TRUE(ilegible.start());
    for (const QByteArray cuerpo :
         {QByteArray("<html><body>Servicio no disponible</body></html>"),
          QByteArray("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header><ResponseHeader "
                     "trackId=\"1\" Estatus=\"OK\" /></soap:Header><soap:Body/></soap:Envelope>")}) {
        ilegible.setDefaultResponse(test::FakeHttpResponse::xml(cuerpo));
        const auto d = factura();
        const ResultadoTimbrado r =
            CrearClienteAteb(m_emp.contexto())->timbrar(m_emp.solicitud(d, ilegible.url(QStringLiteral("/wsTimbrado.asmx"))));
        EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido) << cuerpo.toStdString() << " " << r.mensaje.toStdString();
        EXPECT_EQ(r.statusHttp, QStringLiteral("200"));
        // Without a result nothing of the answer is kept, not even its header.
        EXPECT_EQ(m_emp.db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ? AND "
                                                   "ENCABEZADO IS NULL AND TRACKID IS NULL"),
                                    {d.serie, d.folio})
                      .toInt(),
                  1);
    }
}

TEST_F(Ateb, TrasUnSilencioLaRecuperacionTraeElTimbreQueElPacDio)
{
    const auto d = factura();
    m_pac.setModo(FakeAteb::Modo::Silencio);
    const ResultadoTimbrado r1 = timbrar(d, 1500);
    ASSERT_EQ(r1.estado, EstadoTimbrado::Desconocido);

    // The PAC did stamp it; the recovery (never a second stamp) brings it.
    m_pac.setModo(FakeAteb::Modo::Timbrar);
    ASSERT_FALSE(m_pac.timbreDe(d.sello).isEmpty());
    const int timbrados = m_pac.peticiones(QStringLiteral("GeneraTimbre"));
    const ResultadoTimbrado r2 = CrearClienteAteb(m_emp.contexto())->recuperar(m_emp.solicitud(d, m_pac.urlTimbrado()));
    ASSERT_EQ(r2.estado, EstadoTimbrado::Timbrado) << r2.mensaje.toStdString();
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("GeneraTimbre")), timbrados);
    EXPECT_EQ(m_pac.requests().last().header("SOAPAction"), (FakeAteb::kEspacioNombres + QStringLiteral("/GeneraTimbreRec")).toUtf8());
    EXPECT_TRUE(m_pac.timbreDe(d.sello).contains(r2.uuid.toUtf8()));

    // A document the PAC never stamped: the recovery says so.
    const auto otro = factura();
    const ResultadoTimbrado r3 = CrearClienteAteb(m_emp.contexto())->recuperar(m_emp.solicitud(otro, m_pac.urlTimbrado()));
    EXPECT_EQ(r3.estado, EstadoTimbrado::Rechazado);
    EXPECT_TRUE(r3.mensaje.startsWith(QStringLiteral("ProblemaRec: \r\nDocumento: ")));
}

TEST_F(Ateb, SinCuentaOSinServidorNadaSeEnvia)
{
    const auto d = factura();
    // A server that is not there: nothing left, another PAC may be tried.
    FakeAteb apagado;
    ASSERT_TRUE(apagado.start());
    const QString url = apagado.urlTimbrado();
    apagado.stop();
    const ResultadoTimbrado r1 = CrearClienteAteb(m_emp.contexto())->timbrar(m_emp.solicitud(d, url));
    EXPECT_EQ(r1.estado, EstadoTimbrado::NoEnviado);
    EXPECT_EQ(r1.statusHttp, QStringLiteral("12029"));
    EXPECT_EQ(r1.mensaje,
              QStringLiteral("Error: 12029:  ERROR_INTERNET_CANNOT_CONNECT: El intento de Conectar con el Servidor ha fallado"));

    // An account never set (null) stops before sending.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE VARSIS SET PASSWORDPAC = NULL")));
    const ResultadoTimbrado r2 = timbrar(d);
    EXPECT_EQ(r2.estado, EstadoTimbrado::NoEnviado);
    EXPECT_EQ(r2.mensaje, kMsgSinCuentaAteb);
    EXPECT_TRUE(r2.statusHttp.isEmpty());
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("GeneraTimbre")), 0);
}

} // namespace
