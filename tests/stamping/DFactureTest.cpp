// The DFacture client against the local fake PAC, on documents made the way
// a user makes them: stamping through the real dispatcher (CFDI and
// withholding receipts), cancellation with motive and acknowledgement, and the
// receiver-side answers.

#include "PreparaEmpresa.h"
#include "ApoyoTimbrado.h"
#include "Apoyo.h"

#include "platform/crypto/Encoding.h"
#include "platform/crypto/Pkcs12.h"
#include "cancelacion/CancelacionMotivo.h"
#include "cancelacion/CancelacionMultiPac.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "signing/db/RegistroSeries.h"
#include "signing/db/SolicitudesSat.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/Despachador.h"
#include "stamping/DestinoCredenciales.h"
#include "support/FakeDFacture.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QDirIterator>
#include <gtest/gtest.h>

#include <algorithm>

using namespace nuv;
using namespace nuv::stamping;
using test::FakeDFacture;

namespace {

// Stamps, cancels and queries CFDI and withholding receipts through DFacture's client against a
// local fake service, and compares three sides: the result returned, the rows stored and the
// request the fake received. The fixture prepares a company, starts the fake, points the settings
// at it and registers the stamping client for the dispatcher. A test scripts the fake with a mode,
// a code or a fixed answer before the call. Request counts run through a whole test, so they are
// compared as differences. Changed rows and settings stay in force until a later step resets them,
// so the blocks of a long test depend on their order.
const QString kNsOperaciones = FakeDFacture::kEspacioNombres + QStringLiteral("IWSTimbradoSOAP/");

// Tests reach the client in two ways. TimbrarMultiPac, CancelarMultiPac and their kin go through
// the dispatcher and need the client registered; CrearClienteDFacture and cancelador() give the
// client itself, whose result can be seen before any dispatcher handles it.
class DFacture : public ::testing::Test {
protected:
    // A skip or a failed assertion here returns at once, and googletest then leaves out the test's
    // body but still runs TearDown. TearDown must therefore work when the fake was not started and
    // nothing was registered.
    void SetUp() override
    {
        const test::Preparacion p = test::PrepararEmpresa(m_t, m_emp);
        // Looked at before the error, so that a reason to omit the test ends as a skip and not as
        // a failure.
        if (!p.omitir.isEmpty())
            GTEST_SKIP() << p.omitir.toStdString();
        ASSERT_TRUE(p.error.isEmpty()) << p.error.toStdString();
        QString e;
        ASSERT_TRUE(m_pac.start());
        // The fake is already listening at this point, so the address given to the company is that
        // of a running server.
        ASSERT_TRUE(m_emp.apuntaA(m_pac, &e)) << e.toStdString();
        // The dispatcher finds the client by this key. The cancellation client is not registered
        // here: retencionCancelable and facturaCancelable do it once their document has its stamp.
        RegistrarClientePac(kPacDFacture, &CrearClienteDFacture);
    }
    // The registrations are made through free functions, not in the fixture, so they are not
    // undone by its destruction. An empty factory takes the place of each one, and a test that did
    // not register a cancellation client loses nothing by it.
    void TearDown() override
    {
        RegistrarClientePac(kPacDFacture, {});
        RegistrarClienteCancelacion(kPacDFacture, {});
    }

    // A stamped withholding receipt, with DFacture's cancellation client in
    // place until the test ends.
    std::optional<test::DocumentoSellado> retencionCancelable()
    {
        // googletest's fatal assertions need a function that returns void, so this helper reports
        // its failure with ADD_FAILURE and an empty optional. The caller must check the optional
        // before using it.
        QString e;
        auto d = m_emp.retencion(&e);
        EXPECT_TRUE(d) << e.toStdString();
        // EXPECT_TRUE does not stop the function, so the missing document is tested first;
        // otherwise d would be dereferenced while empty.
        if (!d || TimbrarRetencionesMultiPac(m_emp.contexto(), d->serie, d->folio).estado != EstadoTimbrado::Timbrado) {
            ADD_FAILURE() << "the withholding receipt was not stamped";
            return std::nullopt;
        }
        // Stays registered after the return, so the caller can go straight to the cancellation
        // dispatcher. TearDown takes it out.
        RegistrarClienteCancelacion(kPacDFacture, &CrearClienteCancelacionDFacture);
        return d;
    }

    // A stamped invoice, with DFacture's cancellation client in place until
    // the test ends.
    std::optional<test::DocumentoSellado> facturaCancelable()
    {
        // When the invoice cannot be made, factura() returns an empty document. The stamping then
        // fails on it, and the caller gets nullopt in that case too.
        const test::DocumentoSellado d = factura();
        if (TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio).estado != EstadoTimbrado::Timbrado) {
            ADD_FAILURE() << "the invoice was not stamped";
            return std::nullopt;
        }
        RegistrarClienteCancelacion(kPacDFacture, &CrearClienteCancelacionDFacture);
        return d;
    }

    // Makes a sealed invoice that has no stamp yet. A failure is noted without stopping the test,
    // and a default document comes back, with its series and seal empty, so a test should assert
    // on its next step before trusting later values.
    test::DocumentoSellado factura()
    {
        QString e;
        auto d = m_emp.factura(&e);
        EXPECT_TRUE(d) << e.toStdString();
        return d.value_or(test::DocumentoSellado{});
    }

    // Reads one column of the document as text. NULL and '' both come out as an empty string, and
    // QString compares them as equal, so a test that must tell them apart asks m_emp.dato for the
    // QVariant and its isNull, or counts rows in SQL.
    QString dato(const test::DocumentoSellado &d, const char *columna)
    {
        return m_emp.dato(d, QLatin1String(columna)).toString();
    }

    // Checks the stamped XML as it was stored, not as the fake sent it, together with the stored
    // cadena. The engine's name ends the check's name, so the same test run on two database
    // engines gives two different names.
    void revisaConSat(const QString &nombre, const test::DocumentoSellado &d)
    {
        const auto c = cfdi40::prueba::revisarConSat(nombre + test::testEngineName(), dato(d, "XMLTIMBRADO").toUtf8(),
                                                     dato(d, "CADENAORIG"));
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    }

    // Fills a request for the client itself, with the invoice's values. The UUID is read from the
    // row, so the document must be stamped before this is called. Motive 02 is the default because
    // it goes without a substitute. A withholding receipt has to replace the type, the table and
    // the SOAPAction afterwards.
    SolicitudCancelacion cancelacion(const test::DocumentoSellado &d, const QString &motivo = QStringLiteral("02"))
    {
        SolicitudCancelacion s;
        s.serie = d.serie;
        s.folio = d.folio;
        s.tablaDocumento = QStringLiteral("FACTURAS");
        s.uuid = dato(d, "UUID");
        s.rfcEmisor = test::EmpresaReal::kRfcEmisor;
        s.rfcReceptor = test::EmpresaReal::kRfcCliente;
        s.total = QStringLiteral("1160.00");
        s.motivo = motivo;
        s.soapAction = kNsOperaciones + QStringLiteral("CancelarCFDI");
        s.endpoint = m_pac.urlServicio();
        return s;
    }

    // Through the dispatcher, motive "02", with a SAT service nobody answers.
    cancelacion::ResultadoCancelacionDocumento despacha(const test::DocumentoSellado &d)
    {
        // The query to the SAT is sent to a loopback port where nothing listens, so no real
        // service is asked and what the tests see is decided by the PAC's answer.
        cancelacion::ConfiguracionSat sat;
        sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc");
        return cancelacion::CancelarMultiPac(m_emp.contexto(), d.serie, d.folio, QStringLiteral("FACTURAS"),
                                             QStringLiteral("02"), {}, sat);
    }

    // Gives a new client with a new context at each call. In an expression such as
    // cancelador()->cancelar(s) the client lives until the end of the full expression, and the
    // result is returned by then.
    std::unique_ptr<ClienteCancelacion> cancelador() { return CrearClienteCancelacionDFacture(m_emp.contexto()); }

    // Members are destroyed in reverse order: the fake goes first, then the company, and last the
    // database that both of them were set up around.
    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeDFacture m_pac;
};

// Follows one invoice through the dispatcher and back: what was sent, what was returned and what
// the row holds must all speak of the same stamp.
TEST_F(DFacture, TimbraConLaCuentaYLosBytesExactosYGuardaElTimbre)
{
    const auto d = factura();
    // The dispatcher gets just the series and folio, so the XML it sends must come from the
    // database. Comparing it later with d.sellado shows that storing and reading it changed no
    // byte.
    const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_EQ(r.pac, kPacDFacture);
    EXPECT_EQ(r.statusHttp, QStringLiteral("200"));
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(u'\n').toStdString();
    // Both marks of "maybe stamped" are emptied with the stamp.
    for (const char *marca : {"PACPENDIENTE", "PACPENDIENTEDESDE"})
        EXPECT_TRUE(m_emp.dato(d, QLatin1String(marca)).isNull()) << marca;

    // The last request of that operation, as a map from element name to value. The XML is compared
    // after decoding its Base64, so a client that parsed and wrote the document again would be
    // caught here.
    const auto peticion = m_pac.ultima(QStringLiteral("TimbrarCFDI33"));
    EXPECT_EQ(peticion.value(QStringLiteral("user")), test::EmpresaTimbrado::kUsuarioPac);
    EXPECT_EQ(peticion.value(QStringLiteral("password")), test::EmpresaTimbrado::kPasswordPac);
    EXPECT_EQ(QByteArray::fromBase64(peticion.value(QStringLiteral("xml")).toLatin1()), d.sellado);
    // Looks at the last request of any kind, so it also requires that nothing else is sent to the
    // fake after the stamping.
    EXPECT_EQ(m_pac.requests().last().header("SOAPAction"), (kNsOperaciones + QStringLiteral("TimbrarCFDI33")).toUtf8());
    // The account's password is kept sealed.
    EXPECT_NE(settings::Store::open()->value(kAjusteDFacturePassword), test::EmpresaTimbrado::kPasswordPac);

    // The stamp made from the answer's fields is the PAC's stamp.
    const auto tfd = LeerTimbre(m_pac.timbreDe(d.sello));
    // The fake finds its stamp by the document's seal. The test must stop here if that stamp
    // cannot be read, since the lines below dereference it.
    ASSERT_TRUE(tfd);
    EXPECT_EQ(r.uuid, tfd->uuid);
    EXPECT_EQ(dato(d, "UUID"), tfd->uuid);
    EXPECT_EQ(dato(d, "SELLOSAT"), tfd->selloSAT);
    EXPECT_EQ(dato(d, "CERTIFICADOSAT"), tfd->noCertificadoSAT);
    EXPECT_EQ(dato(d, "FECHATIMBRADO"), tfd->fechaTimbrado);
    // Read as bytes and not through dato(), because the image is binary and turning it into text
    // could alter it.
    EXPECT_FALSE(m_emp.dato(d, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty());
    revisaConSat(QStringLiteral("dfacture_timbrado_"), d);
}

// Three ways to end without a stamp. A refusal in DFacture's own form is final; an error status or
// silence leaves the result unknown, because the PAC may have stamped before the answer was lost.
TEST_F(DFacture, CadaRespuestaTerminaEnSuResultadoSinTocarElDocumento)
{
    // The message is a fragment that the result must contain, not its whole text, since a refusal
    // puts the document's name before it and other cases may add details.
    struct Caso {
        const char *nombre;
        FakeDFacture::Modo modo;
        EstadoTimbrado estado;
        QString status;
        QString mensaje;
    };
    const Caso casos[] = {
        {"rechazo", FakeDFacture::Modo::Rechazar, EstadoTimbrado::Rechazado, QStringLiteral("200"),
         QStringLiteral(" Código: 301\r\n Mensaje: XML mal formado\r\n Detalle: Sello 'inválido'")},
        // A fault with an error status is not DFacture's answer form: it may have stamped.
        {"falla 500", FakeDFacture::Modo::Falla500, EstadoTimbrado::Desconocido, QStringLiteral("500"),
         QStringLiteral("Error Codigo de Estado Web Service Status: 500")},
        {"silencio", FakeDFacture::Modo::Silencio, EstadoTimbrado::Desconocido, QStringLiteral("0"),
         QStringLiteral("pudo quedar timbrado")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The document is made for this case alone, so an empty UUID below cannot be owed to the
        // case before it.
        const auto d = factura();
        m_pac.setModo(c.modo);
        // A total of 1500 ms keeps the silent case short. The other two answer at once and do not
        // come near that limit.
        const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(1500), d.serie, d.folio);
        EXPECT_EQ(r.estado, c.estado) << r.mensaje.toStdString();
        if (c.estado == EstadoTimbrado::Rechazado)
            EXPECT_EQ(r.statusHttp, c.status);
        EXPECT_TRUE(r.mensaje.contains(c.mensaje)) << r.mensaje.toStdString();
        // The text begins with the document, its series and folio joined without a separator:
        // series A and folio 12 read as A12.
        if (c.modo == FakeDFacture::Modo::Rechazar)
            EXPECT_TRUE(r.mensaje.startsWith(QStringLiteral("Problema: \r\nDocumento: ") + d.serie + QString::number(d.folio)));
        // The message is shown to the user, so the account's password must not travel in it,
        // whatever the answer was.
        EXPECT_FALSE(r.mensaje.contains(test::EmpresaTimbrado::kPasswordPac));
        EXPECT_TRUE(dato(d, "UUID").isEmpty());
        EXPECT_TRUE(dato(d, "TIMBRADO").isEmpty());
    }
}

TEST_F(DFacture, YaTimbradoTraeElMismoTimbreYUnRechazoNoLoBorra)
{
    // The PAC stamps and the answer is lost; the document is left unknown.
    const auto d = factura();
    // In this mode the fake makes the stamp and keeps the answer to itself. The client gives up
    // after 1500 ms with an unknown result while the PAC already holds a stamp for this seal.
    m_pac.setModo(FakeDFacture::Modo::Silencio);
    EXPECT_EQ(TimbrarMultiPac(m_emp.contexto(1500), d.serie, d.folio).estado, EstadoTimbrado::Desconocido);
    // Taken from the fake because the row has no stamp yet. It is the reference for everything
    // that follows.
    const auto primero = LeerTimbre(m_pac.timbreDe(d.sello));
    ASSERT_TRUE(primero);

    // Sent again: 506 brings the stamp the PAC holds, never a second one.
    m_pac.setModo(FakeDFacture::Modo::YaTimbrado);
    const ResultadoTimbrado r = TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    // A second stamping would bring another UUID and another seal of the SAT, so equality with the
    // first stamp shows that the one already made was fetched.
    EXPECT_EQ(r.uuid, primero->uuid);
    EXPECT_EQ(dato(d, "SELLOSAT"), primero->selloSAT);
    // Sums the whole table: the lost attempt and the one that brought the stamp count together as
    // one folio. Counting both would give 2.
    EXPECT_EQ(m_emp.db().scalar(QStringLiteral("SELECT SUM(FOLIOSCONSUMIDOS) FROM NUV_CONSUMOTIMBRADO")).toInt(), 1);
    revisaConSat(QStringLiteral("dfacture_506_"), d);

    // A later refusal of the same document leaves its stamp as it was.
    const QString timbrado = dato(d, "TIMBRADO");
    m_pac.setModo(FakeDFacture::Modo::Rechazar);
    // Sent with the client itself, for a document that already has its stamp. The result is a
    // refusal, yet the row must keep its UUID and its stamp text as they were.
    const ResultadoTimbrado rechazo =
        CrearClienteDFacture(m_emp.contexto())->timbrar(m_emp.solicitud(d, m_pac.urlServicio()));
    EXPECT_EQ(rechazo.estado, EstadoTimbrado::Rechazado);
    EXPECT_EQ(dato(d, "UUID"), primero->uuid);
    EXPECT_EQ(dato(d, "TIMBRADO"), timbrado);

    // Nothing to send is refused before anything leaves.
    auto vacia = m_emp.solicitud(d, m_pac.urlServicio());
    // The request is complete but for its XML, so the missing bytes are the one reason left for
    // NoEnviado. The unchanged count shows that it was stopped before the network.
    vacia.xmlSellado.clear();
    const int antes = m_pac.peticiones(QStringLiteral("TimbrarCFDI33"));
    EXPECT_EQ(CrearClienteDFacture(m_emp.contexto())->timbrar(vacia).estado, EstadoTimbrado::NoEnviado);
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("TimbrarCFDI33")), antes);
}

// Withholding receipts use their own dispatcher entry and their own operations. Their cancellation
// differs from an invoice's: it first uploads a PKCS 12 container and then sends the cancellation,
// which names that container's password.
TEST_F(DFacture, TimbraUnaRetencionYLaCancelaConElContenedorEnMemoria)
{
    QString e;
    const auto d = m_emp.retencion(&e);
    ASSERT_TRUE(d) << e.toStdString();
    const ResultadoTimbrado r = TimbrarRetencionesMultiPac(m_emp.contexto(), d->serie, d->folio);
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(u'\n').toStdString();
    // Exactly one request: a stamp that arrives at the first attempt must not be asked for again.
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("TimbrarRetenciones")), 1);
    EXPECT_EQ(m_pac.requests().last().header("SOAPAction"), (kNsOperaciones + QStringLiteral("TimbrarRetenciones")).toUtf8());
    EXPECT_EQ(dato(*d, "UUID"), LeerTimbre(m_pac.timbreDe(d->sello))->uuid);
    EXPECT_FALSE(m_emp.dato(*d, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty());
    revisaConSat(QStringLiteral("dfacture_retencion_"), *d);

    // Cancellation: the series' container goes first, built in memory.
    const QByteArray acuse = "<Acuse>retenci\xF3n</Acuse>";
    // The byte F3 is an accented o in Latin-1 and is not valid UTF-8 where it stands. If the
    // acknowledgement were decoded and encoded again on its way, the comparison below would fail.
    m_pac.setAcuse(acuse);
    m_pac.setCodigoCancelacion(QStringLiteral("201"));
    // The helper fills in an invoice's values, so type, table and SOAPAction are replaced here.
    // Left as they were, the request would be that of a CFDI.
    SolicitudCancelacion s = cancelacion(*d, QStringLiteral("03"));
    s.tipo = TipoDocumentoPac::Retenciones;
    s.tablaDocumento = QStringLiteral("RETENCIONES");
    s.soapAction = kNsOperaciones + QStringLiteral("CancelacionRetenciones");
    const ResultadoCancelacion c = cancelador()->cancelar(s);
    ASSERT_TRUE(c.respondio) << c.mensaje.toStdString();
    EXPECT_EQ(c.codigo, QStringLiteral("201"));
    EXPECT_EQ(c.acuse, acuse);

    const auto cred = m_emp.empresa().registro().credenciales(d->serie);
    ASSERT_TRUE(cred);
    const auto pfx = m_pac.ultima(QStringLiteral("SubirPFX"));
    EXPECT_EQ(pfx.value(QStringLiteral("rfc")), test::EmpresaReal::kRfcEmisor);
    // The container that was uploaded must open with the series' password, and the same password
    // must arrive as password_pfx below. If the two differed, the PAC would hold a container that
    // the request cannot open.
    EXPECT_TRUE(crypto::readPkcs12(QByteArray::fromBase64(pfx.value(QStringLiteral("pfx")).toLatin1()),
                                   cred->password.toUtf8()));
    const auto pedido = m_pac.ultima(QStringLiteral("CancelacionRetenciones"));
    EXPECT_EQ(pedido.value(QStringLiteral("uuid")), s.uuid);
    EXPECT_EQ(pedido.value(QStringLiteral("password_pfx")), cred->password);
    EXPECT_EQ(pedido.value(QStringLiteral("motivo")), QStringLiteral("03"));
    // Looks for a container left on disk, in the program's folder and the working folder with all
    // their subfolders. The call to next() belongs to the failure message and is evaluated just
    // when a file was found, so it is not made on an exhausted iterator.
    for (const QString &carpeta : {m_emp.empresa().carpetaPrograma(), QDir::currentPath()}) {
        QDirIterator it(carpeta, {QStringLiteral("*.pfx")}, QDir::Files, QDirIterator::Subdirectories);
        EXPECT_FALSE(it.hasNext()) << it.next().toStdString();
    }
}

// A withholding receipt stamped at the PAC whose stamp cannot be stored is
// told with the one text of that failure, and stays maybe stamped.
TEST_F(DFacture, RetencionCuyoTimbreNoSeGuardaDiceErrorAlObtenerLosDatos)
{
    // The PAC's side succeeds and the database's side fails, which is the case where a wrong
    // result would invite a second stamping.
    QString e;
    const auto d = m_emp.retencion(&e);
    ASSERT_TRUE(d) << e.toStdString();
    const QStringList poner =
        m_t->isPostgres()
            ? QStringList{QStringLiteral("CREATE FUNCTION NOGUARDAR() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'disco lleno'; "
                                         "END $$ LANGUAGE plpgsql"),
                          QStringLiteral("CREATE TRIGGER NOGUARDAR BEFORE UPDATE OF UUID ON DATOSELECTRONICA FOR EACH ROW "
                                         "EXECUTE FUNCTION NOGUARDAR()")}
            : QStringList{QStringLiteral("CREATE TRIGGER NOGUARDAR BEFORE UPDATE OF UUID ON DATOSELECTRONICA "
                                         "BEGIN SELECT RAISE(ABORT, 'disco lleno'); END")};
    // The statements run in list order, because in PostgreSQL the function must exist before the
    // trigger that names it. The trigger fires on updates that set UUID, so other updates of the
    // row still go through.
    for (const QString &sql : poner)
        ASSERT_TRUE(m_emp.db().exec(sql)) << m_emp.db().lastError().toStdString();
    // The client is called directly, so the three values that the dispatcher would have supplied
    // for a withholding receipt are set by hand.
    auto s = m_emp.solicitud(*d, m_pac.urlServicio());
    s.tipo = TipoDocumentoPac::Retenciones;
    s.soapAction = kNsOperaciones + QStringLiteral("TimbrarRetenciones");
    const ResultadoTimbrado r = CrearClienteDFacture(m_emp.contexto())->timbrar(s);
    // Not a refusal: the HTTP exchange ended with 200 and the PAC holds a stamp, so the result has
    // to stay unknown and the row without a UUID.
    EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido);
    EXPECT_EQ(r.mensaje, QStringLiteral("Error al obtener los datos del timbre"));
    EXPECT_EQ(r.statusHttp, QStringLiteral("200"));
    EXPECT_TRUE(dato(*d, "UUID").isEmpty());
}

// The withholding stamp goes with the SOAPAction of the PACS row as it is,
// an empty one included: DFacture gets the header, empty.
TEST_F(DFacture, RetencionLlevaElSoapActionDelRenglonTalCual)
{
    QString e;
    const auto d = m_emp.retencion(&e);
    ASSERT_TRUE(d) << e.toStdString();
    // A fixed refusal leaves the receipt unstamped, so the same document can be sent in both turns
    // of the loop.
    m_pac.setResultado(QStringLiteral("TimbrarRetenciones"),
                       "<a:codigo>301</a:codigo><a:mensaje>Rechazado</a:mensaje><a:mensajedetallado>-</a:mensajedetallado>");
    for (const QString &accion : {QString(), QStringLiteral("urn:accion-de-la-instalacion")}) {
        SCOPED_TRACE(accion.toStdString());
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLSOAPRET = ? WHERE PAC = 'DFACTURE'"), {accion}))
            << m_emp.db().lastError().toStdString();
        const int antes = m_pac.peticiones(QStringLiteral("TimbrarRetenciones"));
        // The result is not looked at, as the refusal is arranged. What counts is the request that
        // reached the fake.
        TimbrarRetencionesMultiPac(m_emp.contexto(), d->serie, d->folio);
        ASSERT_GT(m_pac.peticiones(QStringLiteral("TimbrarRetenciones")), antes);
        const auto headers = m_pac.requests().last().headers;
        // Searches the raw list of headers, so that a header that is absent and one that is empty
        // give different outcomes. The name is compared without case, as HTTP header names are.
        const auto h = std::find_if(headers.begin(), headers.end(),
                                    [](const auto &p) { return p.first.compare("SOAPAction", Qt::CaseInsensitive) == 0; });
        // The iterator is dereferenced next, so the test has to stop here when the header was not
        // found.
        ASSERT_NE(h, headers.end()) << "no SOAPAction header arrived";
        EXPECT_EQ(h->second, accion.toUtf8());
    }
}

// A withholding receipt's answer that says nothing readable is told as the
// PAC's words read: an empty 200 as an answer that is not XML, an empty code
// as the refusal text. Neither says it did not stamp.
TEST_F(DFacture, RetencionSinRespuestaOSinCodigoLoDiceConSuTexto)
{
    QString e;
    const auto d = m_emp.retencion(&e);
    ASSERT_TRUE(d) << e.toStdString();
    // One request serves both cases, because neither of them leaves a stamp behind.
    auto s = m_emp.solicitud(*d, m_pac.urlServicio());
    s.tipo = TipoDocumentoPac::Retenciones;
    s.soapAction = kNsOperaciones + QStringLiteral("TimbrarRetenciones");
    const QString doc = d->serie + QString::number(d->folio);
    const struct {
        const char *nombre;
        FakeDFacture::Modo modo;
        QByteArray resultado; // empty: the fake's own answer
        QString mensaje;
    } casos[] = {
        {"vacio", FakeDFacture::Modo::CuerpoVacio, {},
         QStringLiteral("Ocurrio un error al procesar la respuesta XML del Web Service Error Code: 0 Razon:  respuesta vacía")},
        {"codigoVacio", FakeDFacture::Modo::Timbrar,
         "<a:codigo> </a:codigo><a:mensaje>Sin datos</a:mensaje><a:mensajedetallado>Nada</a:mensajedetallado>",
         QStringLiteral("Problema: \r\nDocumento: ") + doc +
             QStringLiteral("\r\n Código: \r\n Mensaje: Sin datos\r\n Detalle: Nada")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The mode is set in each case, while a fixed answer is set just where the case has one.
        // The case with the fixed answer is the last, so it needs no removal.
        m_pac.setModo(c.modo);
        if (!c.resultado.isEmpty())
            m_pac.setResultado(QStringLiteral("TimbrarRetenciones"), c.resultado);
        const ResultadoTimbrado r = CrearClienteDFacture(m_emp.contexto())->timbrar(s);
        // An answer without a usable code proves neither a stamp nor a refusal, although its
        // status is 200, so the document stays as maybe stamped.
        EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido);
        EXPECT_EQ(r.mensaje, c.mensaje);
        EXPECT_EQ(r.statusHttp, QStringLiteral("200"));
        EXPECT_TRUE(dato(*d, "UUID").isEmpty());
    }
}

// A withholding receipt's answer: each code's box text and what
// ACUSECANCELACION keeps; without a container, the two boxes and nothing more.
TEST_F(DFacture, RetencionCanceladaGuardaYDiceCadaCodigo)
{
    // One stamped receipt goes through the whole test, and each block starts from what the one
    // before it left in the row, in the PACS table and in the fake. Moving a block changes the
    // values expected after it.
    const auto d = retencionCancelable();
    ASSERT_TRUE(d);
    // Reads the row at each call, so the checks see what the latest cancellation stored.
    const auto acuseGuardado = [&] { return dato(*d, "ACUSECANCELACION"); };
    const auto cancela = [&] {
        return cancelacion::CancelarRetencionesMultiPac(m_emp.contexto(), d->serie, d->folio, QStringLiteral("02"), {});
    };
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLSOAPRETCAN = ?, URLPOSTRETCAN = ? WHERE PAC = 'DFACTURE'"),
                                {kNsOperaciones + QStringLiteral("CancelacionRetenciones"), m_pac.urlServicio()}));
    // A mark that no answer of the fake contains. Later, finding it means that the acknowledgement
    // was kept, and finding nothing means that it was emptied.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET ACUSECANCELACION = '<Previo/>' "
                                               "WHERE SERIE = ? AND FOLIO = ?"),
                                {d->serie, d->folio}));
    // No answer at all, or a proxy's page: sent again up to the bound, then
    // said, and the stored acknowledgement stays.
    for (const bool proxy : {false, true}) {
        SCOPED_TRACE(proxy ? "proxy" : "sin respuesta");
        // The two cases fail in different places. Corta gives no answer at all, while the proxy's
        // page is a complete HTTP 502 that did not come from the PAC. Both must end with the same
        // text and the same number of attempts.
        m_pac.setModo(proxy ? FakeDFacture::Modo::Timbrar : FakeDFacture::Modo::Corta);
        m_pac.setProxy(proxy ? 502 : 0);
        const int enviadas = m_pac.peticiones(QStringLiteral("CancelacionRetenciones"));
        const auto r = cancela();
        EXPECT_FALSE(r.cancelada);
        EXPECT_EQ(r.mensaje, QStringLiteral("Sin conexión a internet"));
        // The bound is four requests in all, the first one included.
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelacionRetenciones")) - enviadas, 4);
        EXPECT_EQ(acuseGuardado(), QStringLiteral("<Previo/>"));
        EXPECT_EQ(dato(*d, "CODIGOCANCELACION"), QString());
    }
    m_pac.setModo(FakeDFacture::Modo::Timbrar);
    // A proxy's page once, then the PAC's answer, which decides; the request
    // carries the PACS row's SOAPAction as it stands, an empty one included.
    // It goes to the row's cancellation address, not the service's setting.
    for (const QString &accion : {QString(), QStringLiteral("urn:accion-de-la-instalacion")}) {
        SCOPED_TRACE(accion.toStdString());
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLSOAPRETCAN = ?, URLPOSTRETCAN = ? WHERE PAC = 'DFACTURE'"),
                                    {accion, m_pac.urlServicio() + QStringLiteral("/retenciones")}));
        // One proxy page and then the fake's own answer: the first request is wasted and the
        // second brings code 205, so the count grows by 2.
        m_pac.setProxy(502, 1);
        m_pac.setCodigoCancelacion(QStringLiteral("205"));
        const int enviadas = m_pac.peticiones(QStringLiteral("CancelacionRetenciones"));
        const auto r = cancela();
        EXPECT_EQ(r.mensaje, QStringLiteral("UUID No existe"));
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelacionRetenciones")) - enviadas, 2);
        EXPECT_EQ(dato(*d, "CODIGOCANCELACION"), QStringLiteral("205"));
        // The row's address was given an extra last segment that the service's setting does not
        // have, so the path tells which of the two was used.
        EXPECT_EQ(m_pac.requests().last().path, QByteArray("/WSTimbradoSOAP.svc/retenciones"));
        const auto headers = m_pac.requests().last().headers;
        const auto h = std::find_if(headers.begin(), headers.end(),
                                    [](const auto &p) { return p.first.compare("SOAPAction", Qt::CaseInsensitive) == 0; });
        ASSERT_NE(h, headers.end()) << "no SOAPAction header arrived";
        EXPECT_EQ(h->second, accion.toUtf8());
    }
    m_pac.setProxy(0);
    // A row without the cancellation address, with or without the service's
    // setting: the container goes to the service's own address, the
    // cancellation nowhere, nothing is stored and no box is shown.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLPOSTRETCAN = NULL WHERE PAC = 'DFACTURE'")));
    for (const bool conAjuste : {true, false}) {
        SCOPED_TRACE(conAjuste ? "con ajuste" : "sin ajuste");
        const auto ajustes = settings::Store::open();
        ASSERT_TRUE(ajustes && ajustes->setValue(kAjusteDFactureEndpoint, conAjuste ? m_pac.urlServicio() : QString()));
        // Empties the setting when the turn ends, also when a failed assertion returns from the
        // test halfway. Otherwise the address would remain in the settings for whatever runs next.
        struct Quita {
            ~Quita() { settings::Store::open()->setValue(kAjusteDFactureEndpoint, QString()); }
        } quitaAjuste;
        // Takes the message boxes raised in this scope and keeps them in a list, so the test can
        // require that none appeared.
        ui::ScopedRecordingMessages msgs;
        const int subidas = m_pac.peticiones(QStringLiteral("SubirPFX"));
        const int enviadas = m_pac.peticiones(QStringLiteral("CancelacionRetenciones"));
        const auto r = cancela();
        EXPECT_FALSE(r.cancelada);
        EXPECT_EQ(r.mensaje, QStringLiteral("Sin conexión a internet"));
        EXPECT_FALSE(cancelacion::AvisoDelPac(r.mensaje, true, kPacDFacture)) << "a box of the dispatcher's own";
        EXPECT_TRUE(msgs.box.entries.isEmpty()) << msgs.box.texts().join('\n').toStdString();
        // The container still goes out, once, since its address does not depend on the emptied
        // column. The cancellation count stays the same because it has no address to go to.
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("SubirPFX")) - subidas, 1);
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelacionRetenciones")), enviadas);
        // Still the code stored by the block before this one, which shows that the row was not
        // written.
        EXPECT_EQ(dato(*d, "CODIGOCANCELACION"), QStringLiteral("205"));
    }
    // Puts the cancellation address back; every case below needs an answer from the fake.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLPOSTRETCAN = ? WHERE PAC = 'DFACTURE'"), {m_pac.urlServicio()}));
    // The order of these cases matters, because the row is not reset between them. The mark
    // survives 203, the code that does not fit and 205; 602 empties the acknowledgement, and it is
    // empty from then on. In the same way the code that does not fit leaves the 203 stored just
    // before it.
    const struct {
        const char *codigo;
        const char *mensaje;
        const char *acuse;
        const char *guardado = nullptr; // CODIGOCANCELACION after it; null: the code
    } casos[] = {
        {"203", "UUID No aplicable para cancelación", "<Previo/>"},
        // Too long for its column: told, and the row keeps what it had.
        {"CODIGO-DE-VEINTIUNO-X", "Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo CODIGO-DE-VEINTIUNO-X: Respuesta del PAC",
         "<Previo/>", "203"},
        {" 205 ", "UUID No existe", "<Previo/>", "205"}, // the table's codes blanks aside
        {"602", "Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo 602: Respuesta del PAC", ""},
        {" 999 ", "Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo  999 : Respuesta del PAC", ""}, // as received
        {"", "Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo : ", ""}, // a fault with no code
        {"500", "UUID No existe", "", "205"}, // HTTP 500 whose answer holds code 205: kept as it was
    };
    // Sent from the cancellation window's model: a refusal's box is the
    // error box titled NUVFAC, the others plain.
    cancelacion::DocumentoACancelar doc;
    // The branch is read from the receipt's own row, so the window's model names the same document
    // that the database holds.
    doc.sucursal = m_emp.db()
                       .scalar(QStringLiteral("SELECT SUCURSAL FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"),
                               {d->serie, d->folio})
                       .toString();
    doc.serie = d->serie;
    doc.folio = d->folio;
    doc.total = QStringLiteral("0");
    doc.uuid = dato(*d, "UUID");
    doc.tipoDocumento = QStringLiteral("RETENCIONES");
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo);
        // Here "500" is not a code to answer with but the mark of the case whose fixed answer has
        // HTTP status 500 and code 205 inside. The code in the body decides, so 205 is what gets
        // stored.
        const bool con500 = QLatin1String(c.codigo) == u"500";
        m_pac.setCodigoCancelacion(QLatin1String(c.codigo));
        if (con500)
            m_pac.setResultado(QStringLiteral("CancelacionRetenciones"),
                               "<a:codigo>205</a:codigo><a:mensaje>No existe</a:mensaje>", 500);
        cancelacion::CancelacionMotivo motivo(m_emp.contexto(), doc, test::EmpresaReal::kUsuario, test::EmpresaReal::kEquipo);
        // The model must load its document before it can send.
        ASSERT_TRUE(motivo.cargar());
        const cancelacion::ResultadoEnvio r = motivo.enviar(QStringLiteral("02"), {});
        EXPECT_FALSE(r.exito);
        EXPECT_EQ(r.cancelacion.mensaje, QString::fromUtf8(c.mensaje));
        ASSERT_TRUE(r.delPac);
        // The box follows the text. A code without a text of its own gives a message that begins
        // with Error, shown with the error icon and the title NUVFAC; those with their own text,
        // such as 203 and 205, have neither icon nor title.
        const bool error = r.cancelacion.mensaje.startsWith(u"Error");
        EXPECT_EQ(r.delPac->icono, error ? cancelacion::AvisoPac::Icono::Error : cancelacion::AvisoPac::Icono::Ninguno);
        EXPECT_EQ(r.delPac->titulo, error ? QStringLiteral("NUVFAC") : QString());
        EXPECT_EQ(m_emp.db().scalar(QStringLiteral("SELECT CODIGOCANCELACION FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                                    {d->serie, d->folio}).toString(),
                  QLatin1String(c.guardado ? c.guardado : c.codigo));
        EXPECT_EQ(acuseGuardado(), QString::fromUtf8(c.acuse));
        // A fixed answer would hide the code set for the next case, so it is removed after each
        // turn. For the cases without one there is nothing to remove.
        m_pac.quitaResultado(QStringLiteral("CancelacionRetenciones"));
    }

    // No certificate to make the container from, or a sealed password that
    // no longer opens (a database restored elsewhere): the same two boxes,
    // nothing of the password in them.
    const auto cred = m_emp.empresa().registro().credenciales(d->serie);
    ASSERT_TRUE(cred);
    // The sealed password as it was, kept to restore the row after the altered one has been tried.
    const QString sellada =
        m_emp.db().scalar(QStringLiteral("SELECT CLAVE FROM CLAFIEL WHERE SERIE = ?"), {d->serie}).toString();
    ASSERT_GT(sellada.size(), 8);
    QString alterada = sellada;
    // Changes the last four characters and keeps the length. A text that already ends in AAAA gets
    // BBBB instead, so the altered value differs from the stored one in every case.
    alterada.replace(alterada.size() - 4, 4, alterada.endsWith(u"AAAA") ? QStringLiteral("BBBB") : QStringLiteral("AAAA"));
    for (const bool sinPassword : {false, true}) {
        SCOPED_TRACE(sinPassword ? "password sellada" : "sin certificado");
        if (sinPassword) {
            ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = ?"), {alterada, d->serie}));
            // Makes sure that the alteration works before relying on it: with the changed text the
            // registry must give no credentials.
            ASSERT_FALSE(m_emp.empresa().registro().credenciales(d->serie));
        } else {
            // Moving the certificate away leaves the row and the password good, so the missing
            // file is the one cause of the failure.
            ASSERT_TRUE(QFile::rename(cred->rutaCer, cred->rutaCer + QStringLiteral(".fuera")));
        }
        ui::ScopedRecordingMessages msgs;
        const int enviadas = m_pac.peticiones(QStringLiteral("CancelacionRetenciones"));
        const auto r = cancela();
        EXPECT_TRUE(r.mensaje.isEmpty()) << r.mensaje.toStdString();
        // The whole list is compared, so the number of boxes and their order count too: first the
        // notice about the container's file, then the error in making it.
        EXPECT_EQ(msgs.box.texts(), (QStringList{QStringLiteral("El Archivo Especificado en : ") + signing::RutaContenedorPFX() +
                                                     QStringLiteral(" de NUV No Existe o no Contiene el Archivo"),
                                                 QStringLiteral("Error al crear el Archivo PFX")}));
        ASSERT_EQ(msgs.box.entries.size(), 2);
        EXPECT_EQ(msgs.box.entries[0].kind, ui::RecordingMessageBox::Kind::Info);
        EXPECT_EQ(msgs.box.entries[1].kind, ui::RecordingMessageBox::Kind::Error);
        for (const auto &b : msgs.box.entries)
            EXPECT_EQ(b.title, QStringLiteral("NUVFAC"));
        // A failed attempt must not leave a container behind on disk, not even an incomplete one.
        EXPECT_FALSE(QFileInfo::exists(signing::RutaContenedorPFX()));
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelacionRetenciones")), enviadas);
        // Undoes this turn's change. The next turn and the blocks after the loop need a
        // certificate and a password that work.
        if (sinPassword)
            ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET CLAVE = ? WHERE SERIE = ?"), {sellada, d->serie}));
        else
            ASSERT_TRUE(QFile::rename(cred->rutaCer + QStringLiteral(".fuera"), cred->rutaCer));
    }

    // A series without its seal: nothing sent, nothing said.
    {
        ui::ScopedRecordingMessages msgs;
        const int subidas = m_pac.peticiones(QStringLiteral("SubirPFX"));
        SolicitudCancelacion s = cancelacion(*d, QStringLiteral("02"));
        s.tipo = TipoDocumentoPac::Retenciones;
        s.tablaDocumento = QStringLiteral("RETENCIONES");
        // No seal is stored for series ZZ. The rest of the request is that of a stamped receipt,
        // so the series alone stops it, before the container is uploaded.
        s.serie = QStringLiteral("ZZ");
        const ResultadoCancelacion c = cancelador()->cancelar(s);
        EXPECT_FALSE(c.respondio);
        EXPECT_TRUE(c.mensaje.isEmpty()) << c.mensaje.toStdString();
        EXPECT_TRUE(msgs.box.entries.isEmpty());
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("SubirPFX")), subidas);
    }

    // A refused container is sent again up to the bound; the cancellation
    // goes once all the same. A 201 whose acknowledgement answer holds none
    // is told by its code alone, stored with the empty acknowledgement and
    // its (empty) file written, and does not count as cancelled.
    m_pac.setCodigoSubirPfx(QStringLiteral("301"));
    m_pac.setAcuse({});
    // The code says cancelled while the acknowledgement set above is empty. The two together lead
    // to the case checked below: stored and told, but not counted as cancelled.
    m_pac.setCodigoCancelacion(QStringLiteral("201"));
    {
        const QString carpeta =
            m_emp.db().scalar(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {d->serie}).toString();
        ASSERT_FALSE(carpeta.isEmpty());
        const QString archivo = signing::RutaDocumentoSerie(carpeta, cancelacion::NombreArchivoAcuse(d->serie, d->folio));
        // Removes what an earlier step may have written, so the file found after the call was made
        // by this call.
        QFile::remove(archivo);
        const int subidas = m_pac.peticiones(QStringLiteral("SubirPFX"));
        const int enviadas = m_pac.peticiones(QStringLiteral("CancelacionRetenciones"));
        const auto r = cancela();
        EXPECT_FALSE(r.cancelada);
        EXPECT_EQ(r.mensaje, QStringLiteral("El Documento Electronico ha sido Cancelalado"));
        ASSERT_TRUE(QFileInfo::exists(archivo));
        // The file's existence and its size are checked apart: an empty acknowledgement still gets
        // its file, with no bytes in it.
        EXPECT_EQ(QFileInfo(archivo).size(), 0);
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("SubirPFX")) - subidas, 4); // the bound
        // The uploads above reach their bound of four with code 301, and even so the cancellation
        // is sent, once.
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelacionRetenciones")) - enviadas, 1);
        EXPECT_EQ(dato(*d, "CODIGOCANCELACION"), QStringLiteral("201"));
        EXPECT_EQ(acuseGuardado(), QString());
    }
    // From here on the container is accepted again, so the remaining checks depend on the
    // acknowledgement alone.
    m_pac.setCodigoSubirPfx(QStringLiteral("100"));

    // 201 with its acknowledgement: stored and the file written, the code's
    // text told; the acknowledgement is asked again while none arrives.
    m_pac.setAcuse("<Acuse>ret</Acuse>");
    m_pac.setCodigoCancelacion(QStringLiteral("201"));
    // Two requests for the acknowledgement go unanswered and the third brings it, which is why the
    // count below grows by 3. That is within the bound of four.
    m_pac.setAcuseSinRespuesta(2);
    const int acuses = m_pac.peticiones(QStringLiteral("AcuseCancelacion"));
    const auto r = cancela();
    EXPECT_TRUE(r.cancelada) << r.mensaje.toStdString();
    EXPECT_EQ(r.mensaje, QStringLiteral("El Documento Electronico ha sido Cancelalado"));
    EXPECT_EQ(acuseGuardado(), QStringLiteral("<Acuse>ret</Acuse>"));
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("AcuseCancelacion")) - acuses, 3);

    // An acknowledgement that comes with an error status is read all the same.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE RETENCIONES SET CANCELADA = 0 WHERE SERIE = ? AND FOLIO = ?"),
                                {d->serie, d->folio}));
    // The previous block left the receipt cancelled, so its mark was cleared just above to send it
    // again. The fixed answer carries the acknowledgement in Base64, like the service's own, but
    // with HTTP status 500.
    m_pac.setResultado(QStringLiteral("AcuseCancelacion"),
                       "<a:acuse>" + QByteArray("<Acuse>500</Acuse>").toBase64() + "</a:acuse>", 500);
    // With an acknowledgement in hand, 202 counts as cancelled just as 201 does; the text alone
    // tells that it had been cancelled before.
    m_pac.setCodigoCancelacion(QStringLiteral("202"));
    const auto r500 = cancela();
    EXPECT_TRUE(r500.cancelada) << r500.mensaje.toStdString();
    EXPECT_EQ(r500.mensaje, QStringLiteral("El UUID ha sido Previamente Cancelado"));
    EXPECT_EQ(acuseGuardado(), QStringLiteral("<Acuse>500</Acuse>"));
    m_pac.quitaResultado(QStringLiteral("AcuseCancelacion"));
}

// Uses the client itself and not the dispatcher, so each result can be compared as returned, and
// the same stamped invoice can be sent for every code.
TEST_F(DFacture, CancelaConMotivoYCadaCodigoLlegaAlDespachador)
{
    const auto d = factura();
    ASSERT_EQ(TimbrarMultiPac(m_emp.contexto(), d.serie, d.folio).estado, EstadoTimbrado::Timbrado);
    // An acknowledgement in its own encoding, after a byte-order mark and
    // blanks: kept byte for byte from its first '<'.
    const QByteArray acuse =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Acuse RfcEmisor=\"O'BRIEN\">caf\xE9</Acuse>";
    // Puts the three bytes of a UTF-8 byte-order mark and two blanks before an XML that declares
    // ISO-8859-1. The expected value is the XML alone, its E9 byte included, so it must not be
    // converted.
    m_pac.setAcuse("\xEF\xBB\xBF  " + acuse);

    // conAcuse says that the code must lead to a request for the acknowledgement. It is true for
    // 201 and 202, the two codes that mean cancelled.
    struct Caso {
        QString codigo;
        bool respondio;
        bool conAcuse;
        QString mensaje;
    };
    const Caso casos[] = {
        {QStringLiteral("201"), true, true, QStringLiteral("El Documento Electronico ha sido Cancelalado")},
        {QStringLiteral("202"), true, true, QStringLiteral("El UUID ha sido Previamente Cancelado")},
        {QStringLiteral("203"), true, false, QStringLiteral("UUID No aplicable para cancelación")},
        {QStringLiteral("205"), true, false, QStringLiteral("UUID No existe")},
        {QStringLiteral("211"), true, false, QStringLiteral("Pendiente de respuesta")},
        {QStringLiteral("999"), true, false,
         QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo 999: Respuesta del PAC")},
        // A SOAP fault (HTTP 500) carries no code: the empty code, told as such.
        {QString(), true, false, QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo : ")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo.toStdString());
        m_pac.setCodigoCancelacion(c.codigo);
        const int acuses = m_pac.peticiones(QStringLiteral("AcuseCancelacion"));
        const ResultadoCancelacion r = cancelador()->cancelar(cancelacion(d));
        EXPECT_EQ(r.respondio, c.respondio);
        EXPECT_EQ(r.codigo, c.respondio ? c.codigo : QString());
        EXPECT_EQ(r.acuse, c.conAcuse ? acuse : QByteArray());
        // One request more when the code accepts the cancellation and none otherwise: asking for
        // the acknowledgement of a refused one would be a useless call.
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("AcuseCancelacion")), acuses + (c.conAcuse ? 1 : 0));
        EXPECT_TRUE(r.mensaje.contains(c.mensaje)) << r.mensaje.toStdString();
    }

    // What the request carried: the document, motive, substitute and the
    // series' own certificate and key.
    const auto cred = m_emp.empresa().registro().credenciales(d.serie);
    ASSERT_TRUE(cred);
    // The certificate is compared with the bytes of its file, so the client has to send it in
    // Base64 without touching its content.
    QFile cer(cred->rutaCer);
    ASSERT_TRUE(cer.open(QIODevice::ReadOnly));
    const auto p = m_pac.ultima(QStringLiteral("CancelarCFDI"));
    EXPECT_EQ(p.value(QStringLiteral("uuid")), dato(d, "UUID"));
    EXPECT_EQ(p.value(QStringLiteral("rfcEmisor")), test::EmpresaReal::kRfcEmisor);
    EXPECT_EQ(p.value(QStringLiteral("rfcReceptor")), test::EmpresaReal::kRfcCliente);
    // The request was filled with 1160.00 and the service receives 1160: the zeros at the end of
    // the decimals are dropped on the way.
    EXPECT_EQ(p.value(QStringLiteral("total")), QStringLiteral("1160"));
    EXPECT_EQ(p.value(QStringLiteral("motivo")), QStringLiteral("02"));
    EXPECT_EQ(p.value(QStringLiteral("folioSustitucion")), QString());
    EXPECT_EQ(QByteArray::fromBase64(p.value(QStringLiteral("certificado")).toLatin1()), cer.readAll());
    EXPECT_EQ(p.value(QStringLiteral("password_llave")), cred->password);
    // Holds because the last case of the loop has no code, so no request for an acknowledgement
    // follows it and the cancellation is the last one the fake saw.
    EXPECT_EQ(m_pac.requests().last().header("SOAPAction"), (kNsOperaciones + QStringLiteral("CancelarCFDI")).toUtf8());

    // Motive 01 carries its substitute; without one, or with the cancelled
    // UUID itself, nothing is sent. So for an empty UUID or an unknown motive.
    m_pac.setCodigoCancelacion(QStringLiteral("201"));
    SolicitudCancelacion conSustituto = cancelacion(d, QStringLiteral("01"));
    conSustituto.folioSustitucion = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    EXPECT_TRUE(cancelador()->cancelar(conSustituto).respondio);
    EXPECT_EQ(m_pac.ultima(QStringLiteral("CancelarCFDI")).value(QStringLiteral("folioSustitucion")),
              conSustituto.folioSustitucion);
    const int enviadas = m_pac.peticiones(QStringLiteral("CancelarCFDI"));
    SolicitudCancelacion sinSustituto = cancelacion(d, QStringLiteral("01"));
    SolicitudCancelacion mismo = cancelacion(d, QStringLiteral("01"));
    // The same UUID in lower case. The comparison with the cancelled document has to ignore case,
    // or a document could be named as its own substitute.
    mismo.folioSustitucion = mismo.uuid.toLower();
    SolicitudCancelacion sinUuid = cancelacion(d);
    sinUuid.uuid = QStringLiteral("  ");
    SolicitudCancelacion motivoRaro = cancelacion(d, QStringLiteral("05"));
    // Four requests that are turned down before sending: motive 01 without a substitute, the
    // document as its own substitute, a UUID made of blanks, and a motive that does not exist.
    // Each one must say why, as no box of the PAC will.
    for (const SolicitudCancelacion &s : {sinSustituto, mismo, sinUuid, motivoRaro}) {
        const ResultadoCancelacion r = cancelador()->cancelar(s);
        EXPECT_FALSE(r.respondio);
        EXPECT_FALSE(r.mensaje.isEmpty());
    }
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas);

    // No answer at all: bounded attempts, nothing for the dispatcher to store.
    SolicitudCancelacion cerrado = cancelacion(d);
    cerrado.endpoint = QStringLiteral("https://127.0.0.1:1/WSTimbradoSOAP.svc");
    // The setting is one text with its entries parted by a blank, and writing it replaces the
    // whole. The fake's own entry is therefore repeated beside the closed port.
    ASSERT_TRUE(settings::Store::open()->setValue(kAjustePacHostsConfiables,
                                                  QStringLiteral("127.0.0.1:%1 127.0.0.1:1").arg(m_pac.port())));
    const ResultadoCancelacion r = cancelador()->cancelar(cerrado);
    EXPECT_FALSE(r.respondio);
    EXPECT_EQ(r.mensaje, kMsgSinConexion);
    // The series' password travels in the request, so the failure's text must not repeat it.
    EXPECT_FALSE(r.mensaje.contains(cred->password));
}

// An answer with no code empties the stored code and acknowledgement and
// the SAT is asked all the same; a series without its certificate row is
// the error box alone, and nothing is sent.
TEST_F(DFacture, CancelacionSinCodigoGuardaVacioYSinSellosEsError)
{
    // Several cancellations of one invoice, each after the code and acknowledgement of the row
    // have been reset, up to the case of a series that has no seals.
    const auto cancelable = facturaCancelable();
    ASSERT_TRUE(cancelable);
    const test::DocumentoSellado d = *cancelable;
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '', ACUSECANCELACION = "
                                               "'<Previo/>' WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    m_pac.setCodigoCancelacion(QString());
    cancelacion::ConfiguracionSat sat;
    sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc"); // nobody answers
    // Stays in place for the whole test. The boxes of every cancellation below are added to the
    // same list.
    ui::ScopedRecordingMessages rec;
    const auto r = cancelacion::CancelarMultiPac(m_emp.contexto(), d.serie, d.folio, QStringLiteral("FACTURAS"),
                                                 QStringLiteral("02"), {}, sat);
    // An answer without a code is still an answer: the request counts as sent although nothing was
    // cancelled.
    EXPECT_TRUE(r.enviada);
    EXPECT_FALSE(r.cancelada);
    EXPECT_EQ(r.mensaje, QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo : "));
    const auto caja = cancelacion::AvisoDelPac(r.mensaje);
    ASSERT_TRUE(caja);
    EXPECT_EQ(caja->icono, cancelacion::AvisoPac::Icono::Error);
    EXPECT_EQ(caja->titulo, QStringLiteral("NUVFAC"));
    EXPECT_EQ(dato(d, "CODIGOCANCELACION"), QString());
    // The code was already empty, so it is the acknowledgement, changed from its mark to empty,
    // that shows that the row was written. A row in process behaves otherwise: with 211 stored,
    // the same answer leaves both columns.
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), QString());
    // The SAT was asked (nobody answered there) and said so once, in its box.
    ASSERT_FALSE(r.avisos.isEmpty());
    // The notice is returned in the result and also shown. Counting it in the list makes sure that
    // the user does not see it twice.
    EXPECT_EQ(rec.box.texts().count(r.avisos.constFirst()), 1) << rec.box.texts().join(u'\n').toStdString();

    // A 201 whose acknowledgement never comes is stored with an empty one.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '', ACUSECANCELACION = "
                                               "'<Previo/>' WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    m_pac.setCodigoCancelacion(QStringLiteral("201"));
    // With no acknowledgement to deliver, the code still has to be stored and the old mark must
    // not remain beside it.
    m_pac.setAcuse(QByteArray());
    const auto sinAcuse = cancelacion::CancelarMultiPac(m_emp.contexto(), d.serie, d.folio, QStringLiteral("FACTURAS"),
                                                        QStringLiteral("02"), {}, sat);
    EXPECT_TRUE(sinAcuse.enviada);
    EXPECT_FALSE(dato(d, "CODIGOCANCELACION").isEmpty());
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), QString());

    // An acknowledgement its rows cannot take still goes to its file.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '', ACUSECANCELACION = '' "
                                               "WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {m_emp.empresa().salida(), d.serie}));
    // Folder and name are joined as they stand, without adding a separator.
    const QString archivo = m_emp.empresa().salida() + cancelacion::NombreArchivoAcuse(d.serie, d.folio);
    QFile::remove(archivo);
    // With its tags this makes 8015 bytes, more than the column takes, so the update of the row
    // fails while the file can still be written.
    const QByteArray largo = "<Acuse>" + QByteArray(8000, 'x') + "</Acuse>";
    m_pac.setAcuse(largo);
    const auto noCabe = cancelacion::CancelarMultiPac(m_emp.contexto(), d.serie, d.folio, QStringLiteral("FACTURAS"),
                                                      QStringLiteral("02"), {}, sat);
    EXPECT_TRUE(noCabe.enviada);
    EXPECT_FALSE(noCabe.cancelada);
    EXPECT_EQ(test::lee(archivo), largo);
    // Code and acknowledgement stand or fall together: when the acknowledgement does not fit, the
    // 201 is not left in the row without it, and the document is not taken as cancelled.
    EXPECT_EQ(dato(d, "CODIGOCANCELACION"), QString());
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), QString());
    QFile::remove(archivo);

    const int enviadas = m_pac.peticiones(QStringLiteral("CancelarCFDI"));
    SolicitudCancelacion sinSerie = cancelacion(d);
    // A series without its row of seals. The client gives its text, the dispatcher's function
    // makes an error box of it, and the count shows that nothing was sent.
    sinSerie.serie = QStringLiteral("ZZ");
    const ResultadoCancelacion c = cancelador()->cancelar(sinSerie);
    EXPECT_EQ(c.mensaje, kMsgSinSellosDFacture);
    const auto error = cancelacion::AvisoDelPac(c.mensaje);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->icono, cancelacion::AvisoPac::Icono::Error);
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas);
}

// Through the dispatcher: the code decides as received, whatever the HTTP
// status; the SAT's answers replace a request in process, an answer
// without a code does not; the request carries UUID and RFC as stored.
TEST_F(DFacture, DespachoGuardaCadaCodigoTalCualYLaRespuestaDelSat)
{
    // Runs a table of answers over one invoice whose UUID and RFC have blanks added, to see that
    // the code, the stored values and the request stay as they are and are not trimmed.
    const auto cancelable = facturaCancelable();
    ASSERT_TRUE(cancelable);
    const test::DocumentoSellado d = *cancelable;
    const QString uuid = dato(d, "UUID");
    // The clean UUID was read before this change. The request is later compared with it plus the
    // blank, so a client that trims would fail.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {uuid + QStringLiteral(" "), d.serie, d.folio}));
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {QStringLiteral(" ") + test::EmpresaReal::kRfcCliente, d.serie, d.folio}));
    cancelacion::ConfiguracionSat sat;
    sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc"); // nobody answers
    // Makes the inside of an answer with the code given to it, blanks included, so a case can use
    // a code that the fake would not produce by itself.
    const auto respuesta = [](const char *codigo) {
        return QByteArray("<a:codigo>") + codigo + "</a:codigo><a:mensaje>Respuesta del PAC</a:mensaje>";
    };
    ui::ScopedRecordingMessages rec;
    // antes is the code in the row before the call. Over 211 or 214 a new code replaces the old
    // one and the acknowledgement stays, while a fault without a code changes nothing. Over an
    // empty code, " 201" is not 201: it is stored with its blank, told as an unknown code, and its
    // text has two blanks, one from the message and one from the code.
    const struct {
        const char *nombre;
        QString antes;
        QByteArray markup; // empty: a SOAP fault with no code
        int status;
        QString codigo;    // stored
        QString acuse;     // stored
        QString mensaje;
    } casos[] = {
        {"203", QStringLiteral("211"), respuesta("203"), 200, QStringLiteral("203"), QStringLiteral("<Previo/>"),
         QStringLiteral("UUID No aplicable para cancelación")},
        {"402", QStringLiteral("214"), respuesta("402"), 200, QStringLiteral("402"), QStringLiteral("<Previo/>"),
         QStringLiteral("El UUID enviado no tiene un formato correcto")},
        {"602", QStringLiteral("211"), respuesta("602"), 200, QStringLiteral("602"), QStringLiteral("<Previo/>"),
         QStringLiteral("Comprobante no encontrado.")},
        {"205 con HTTP 500", QStringLiteral("211"), respuesta("205"), 500, QStringLiteral("205"),
         QStringLiteral("<Previo/>"), QStringLiteral("UUID No existe")},
        {"falla sin codigo", QStringLiteral("211"), {}, 500, QStringLiteral("211"), QStringLiteral("<Previo/>"),
         QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo : ")},
        {"201 con blancos", QString(), respuesta(" 201"), 200, QStringLiteral(" 201"), QString(),
         QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo  201: Respuesta del PAC")},
        {"desconocido", QString(), respuesta(" 999 "), 200, QStringLiteral(" 999 "), QString(),
         QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo  999 : Respuesta del PAC")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Every case starts from its own code and the same mark. A null antes is written as empty
        // text, so the column does not become NULL.
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ?, ACUSECANCELACION = "
                                                   "'<Previo/>' WHERE SERIE = ? AND FOLIO = ?"),
                                    {c.antes.isNull() ? QStringLiteral("") : c.antes, d.serie, d.folio}));
        if (c.markup.isEmpty()) {
            // The fixed answer of the case before has to go, or it would be given again in place
            // of the fault that an empty code produces.
            m_pac.quitaResultado(QStringLiteral("CancelarCFDI"));
            m_pac.setCodigoCancelacion(QString());
        } else {
            m_pac.setResultado(QStringLiteral("CancelarCFDI"), c.markup, c.status);
        }
        const int acuses = m_pac.peticiones(QStringLiteral("AcuseCancelacion"));
        const auto r = cancelacion::CancelarMultiPac(m_emp.contexto(), d.serie, d.folio, QStringLiteral("FACTURAS"),
                                                     QStringLiteral("02"), {}, sat);
        EXPECT_EQ(r.mensaje, c.mensaje);
        EXPECT_EQ(dato(d, "CODIGOCANCELACION"), c.codigo);
        EXPECT_EQ(dato(d, "ACUSECANCELACION"), c.acuse);
        // None of these codes is exactly 201 or 202, so no acknowledgement may be asked for. "
        // 201" is in the table for this as well.
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("AcuseCancelacion")), acuses);
        const auto p = m_pac.ultima(QStringLiteral("CancelarCFDI"));
        EXPECT_EQ(p.value(QStringLiteral("uuid")), uuid + QStringLiteral(" "));
        EXPECT_EQ(p.value(QStringLiteral("rfcReceptor")), QStringLiteral(" ") + test::EmpresaReal::kRfcCliente);
    }
    // Accepted: the acknowledgement is asked for with the UUID as stored too.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '' WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    // The same invoice with a plain 201, after its code was emptied. This one must bring the
    // request for the acknowledgement.
    m_pac.setResultado(QStringLiteral("CancelarCFDI"), respuesta("201"), 200);
    const int acuses = m_pac.peticiones(QStringLiteral("AcuseCancelacion"));
    cancelacion::CancelarMultiPac(m_emp.contexto(), d.serie, d.folio, QStringLiteral("FACTURAS"), QStringLiteral("02"), {}, sat);
    ASSERT_GT(m_pac.peticiones(QStringLiteral("AcuseCancelacion")), acuses);
    EXPECT_EQ(m_pac.ultima(QStringLiteral("AcuseCancelacion")).value(QStringLiteral("uuid")), uuid + QStringLiteral(" "));
}

// A document whose header row is gone still has its cancellation sent, with
// an empty receiver's RFC and total, and the answer is stored as any other.
TEST_F(DFacture, DespachoSinEncabezadoEnviaReceptorYTotalVacios)
{
    const auto cancelable = facturaCancelable();
    ASSERT_TRUE(cancelable);
    const test::DocumentoSellado d = *cancelable;
    // Moving the folio away hides the row without deleting it: a folio 12 becomes 100012, and the
    // search by series and folio finds nothing.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE FACTURAS SET FOLIO = FOLIO + 100000 WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    cancelacion::ConfiguracionSat sat;
    sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc"); // nobody answers
    ui::ScopedRecordingMessages rec;
    m_pac.setCodigoCancelacion(QStringLiteral("205"));
    const int enviadas = m_pac.peticiones(QStringLiteral("CancelarCFDI"));
    // From the window, as the user sends it.
    cancelacion::DocumentoACancelar doc;
    doc.sucursal = QStringLiteral("1");
    doc.serie = d.serie;
    doc.folio = d.folio;
    // The window knows the total and, below, the receiver's RFC. The request must leave both empty
    // even so, which shows that they are taken from the database and not from the window.
    doc.total = QStringLiteral("1160.00");
    doc.uuid = dato(d, "UUID");
    doc.tipoDocumento = QStringLiteral("FACTURAS");
    doc.rfcReceptor = test::EmpresaReal::kRfcCliente;
    cancelacion::CancelacionMotivo motivo(m_emp.contexto(), doc, test::EmpresaReal::kUsuario, test::EmpresaReal::kEquipo);
    // Set before sending, so that the query to the SAT goes to the closed port.
    motivo.setConfiguracionSat(sat);
    ASSERT_TRUE(motivo.cargar());
    const cancelacion::ResultadoEnvio enviado = motivo.enviar(QStringLiteral("02"), {});
    ASSERT_TRUE(enviado.enviado) << enviado.texto.toStdString();
    const cancelacion::ResultadoCancelacionDocumento &r = enviado.cancelacion;
    EXPECT_FALSE(r.cancelada);
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas + 1);
    const auto p = m_pac.ultima(QStringLiteral("CancelarCFDI"));
    EXPECT_EQ(p.value(QStringLiteral("uuid")), dato(d, "UUID"));
    EXPECT_EQ(p.value(QStringLiteral("rfcEmisor")), test::EmpresaReal::kRfcEmisor);
    // The map gives an empty value for an element that is missing too, so its presence is checked
    // apart: the element must be sent, and be empty.
    EXPECT_TRUE(p.contains(QStringLiteral("rfcReceptor")));
    EXPECT_EQ(p.value(QStringLiteral("rfcReceptor")), QString());
    EXPECT_TRUE(p.contains(QStringLiteral("total")));
    EXPECT_EQ(p.value(QStringLiteral("total")), QString());
    EXPECT_EQ(r.mensaje, QStringLiteral("UUID No existe"));
    EXPECT_EQ(r.codigo, QStringLiteral("205"));
    EXPECT_EQ(dato(d, "CODIGOCANCELACION"), QStringLiteral("205"));

    // Without its electronic-data row nothing is sent and nothing is said
    // but that the cancellation failed.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET FOLIO = FOLIO + 100000 WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    const cancelacion::ResultadoEnvio sinDatos = motivo.enviar(QStringLiteral("02"), {});
    // The two marks differ. enviado says that the window went through with the attempt;
    // cancelacion.enviada says that a request left for the PAC, and here none did.
    EXPECT_TRUE(sinDatos.enviado);
    EXPECT_FALSE(sinDatos.exito);
    EXPECT_FALSE(sinDatos.cancelacion.enviada);
    EXPECT_TRUE(sinDatos.cancelacion.mensaje.isEmpty()) << sinDatos.cancelacion.mensaje.toStdString();
    EXPECT_FALSE(sinDatos.delPac);
    EXPECT_EQ(sinDatos.texto, QStringLiteral("No se pudo Cancelar el Documento"));
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas + 1);

    // The series' seals are read first: a series without them says so, in
    // an error box, before the missing row ends it.
    {
        db::Transaction tx(m_emp.db());
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET ARCHIVO = '', ARCHIVOCER = '' WHERE SERIE = ?"), {d.serie}));
        const cancelacion::ResultadoEnvio sinSellos = motivo.enviar(QStringLiteral("02"), {});
        EXPECT_TRUE(sinSellos.enviado);
        EXPECT_FALSE(sinSellos.exito);
        EXPECT_FALSE(sinSellos.cancelacion.enviada);
        // The row of electronic data is still missing in this block, so both causes of failure are
        // present. Getting the box about the seals, where the step before gave none, shows which
        // of them is looked at first.
        ASSERT_TRUE(sinSellos.delPac);
        EXPECT_EQ(sinSellos.delPac->texto, QStringLiteral("Ocurrió un error al obtener los sellos digitales"));
        EXPECT_EQ(sinSellos.delPac->icono, cancelacion::AvisoPac::Icono::Error);
        EXPECT_EQ(sinSellos.texto, QStringLiteral("No se pudo Cancelar el Documento"));
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas + 1);
    }
}

// No answer is asked again, four attempts in all, and noted with the
// document; a 201 files its acknowledgement as delivered, an empty one
// when it cannot be fetched, and tells only its own text; seals that
// cannot be read send nothing and say nothing of their own.
TEST_F(DFacture, DespachoRepiteSinRespuestaYArchivaElAcuseTalCual)
{
    // All steps use the same invoice and the same list of boxes, so both the file on disk and the
    // number of boxes are compared with what the step before left.
    const auto cancelable = facturaCancelable();
    ASSERT_TRUE(cancelable);
    const test::DocumentoSellado d = *cancelable;
    // The series' folder is set to the test's output folder, so the place of the acknowledgement's
    // file is known beforehand.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {m_emp.empresa().salida(), d.serie}));
    const QString archivo = m_emp.empresa().salida() + cancelacion::NombreArchivoAcuse(d.serie, d.folio);
    const auto cancela = [&] { return despacha(d); };
    ui::ScopedRecordingMessages rec;

    m_pac.setModo(FakeDFacture::Modo::Corta);
    int enviadas = m_pac.peticiones(QStringLiteral("CancelarCFDI"));
    const auto sinRespuesta = cancela();
    // One request and three repetitions. The text of the failure is then kept in the column of the
    // acknowledgement, which is where the document shows it.
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas + 4);
    EXPECT_EQ(sinRespuesta.mensaje, kMsgSinConexion);
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), kMsgSinConexion);
    m_pac.setModo(FakeDFacture::Modo::Timbrar);

    m_pac.setCodigoCancelacion(QStringLiteral("201"));
    // Byte-order marks go wherever they stand, and what comes before the
    // first '<'; the rest is kept as delivered.
    m_pac.setAcuse("\xEF\xBB\xBF \r\n<Acuse RfcEmisor=\"O'BRIEN\">\xEF\xBB\xBF\r\n\t<Folio/></Acuse>");
    // What must remain of the text above: both byte-order marks are gone, the one in the middle
    // too, and so are the blanks before the first '<'. The line break and the tab inside the
    // element stay.
    const QByteArray acuse = "<Acuse RfcEmisor=\"O'BRIEN\">\r\n\t<Folio/></Acuse>";
    QFile::remove(archivo);
    EXPECT_EQ(cancela().mensaje, QStringLiteral("El Documento Electronico ha sido Cancelalado"));
    EXPECT_EQ(test::lee(archivo), acuse);
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), QString::fromUtf8(acuse));

    // Four silent answers use up the four attempts, so the acknowledgement does not arrive. With
    // fewer, a later attempt would still have brought it.
    m_pac.setAcuseSinRespuesta(4);
    EXPECT_EQ(cancela().mensaje, QStringLiteral("El Documento Electronico ha sido Cancelalado"));
    // The step before left a full file here. It must still exist and be empty now, so the old
    // content was replaced; existence is checked apart because reading a missing file could look
    // the same.
    EXPECT_TRUE(QFile::exists(archivo));
    EXPECT_EQ(test::lee(archivo), QByteArray());
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), QString());

    const auto cred = m_emp.empresa().registro().credenciales(d.serie);
    ASSERT_TRUE(cred);
    const QString aparte = cred->rutaKey + QStringLiteral(".aparte");
    // With the key moved away the seals cannot be read, although the row and the certificate are
    // in place.
    ASSERT_TRUE(QFile::rename(cred->rutaKey, aparte));
    enviadas = m_pac.peticiones(QStringLiteral("CancelarCFDI"));
    // The list also holds the boxes of the earlier steps, so silence is measured as a number that
    // does not grow.
    const int cajas = rec.box.texts().size();
    const auto sinLlave = cancela();
    // Put back right after the call and before the checks, because the last step of the test needs
    // the key and must fail for its own cause, the missing address.
    ASSERT_TRUE(QFile::rename(aparte, cred->rutaKey));
    EXPECT_TRUE(sinLlave.mensaje.isEmpty()) << sinLlave.mensaje.toStdString();
    EXPECT_EQ(rec.box.texts().size(), cajas);
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas);

    // A PACS row without its cancellation address sends nowhere, not to the
    // stamping address: no PAC reached, and so noted with the document.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '', ACUSECANCELACION = '' "
                                               "WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLPOSTCAN = NULL WHERE PAC = 'DFACTURE'")));
    const auto sinDireccion = cancela();
    EXPECT_FALSE(sinDireccion.cancelada);
    EXPECT_EQ(sinDireccion.mensaje, kMsgSinConexion);
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), kMsgSinConexion);
    EXPECT_EQ(dato(d, "CODIGOCANCELACION"), QString());
    // Compared with the count taken before the key was moved, so neither of the last two steps
    // reached the fake.
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas);
    EXPECT_EQ(rec.box.texts().size(), cajas);
}

// A completed exchange removes the signed request that another PAC's attempt
// left for the document, one with no answer leaves it; a code longer than
// its column is not stored, neither cut: the row keeps what it had.
TEST_F(DFacture, DespachoQuitaLaSolicitudDejadaYNoCortaUnCodigoLargo)
{
    // The file stands for one that another PAC's client would have left. It is written again
    // before each exchange that is expected to remove it.
    const auto cancelable = facturaCancelable();
    ASSERT_TRUE(cancelable);
    const test::DocumentoSellado d = *cancelable;
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {m_emp.empresa().salida(), d.serie}));
    // The name has to be the very one that the dispatcher looks for: for series A and folio 12 it
    // is CancelXMLA12.xml in the series' folder.
    const QString dejada =
        m_emp.empresa().salida() + QStringLiteral("CancelXML") + d.serie + QString::number(d.folio) + QStringLiteral(".xml");
    // True just when the file could be opened and something was written to it. Without that, its
    // absence after the call would prove nothing.
    const auto deja = [&] {
        QFile f(dejada);
        return f.open(QIODevice::WriteOnly) && f.write("<Cancelacion/>") > 0;
    };
    const auto cancela = [&] { return despacha(d); };
    ui::ScopedRecordingMessages rec;

    ASSERT_TRUE(deja());
    m_pac.setModo(FakeDFacture::Modo::Corta);
    EXPECT_EQ(cancela().mensaje, kMsgSinConexion);
    // With no answer the exchange did not finish, so the request left behind may still be needed
    // and stays.
    EXPECT_TRUE(QFile::exists(dejada));
    m_pac.setModo(FakeDFacture::Modo::Timbrar);
    m_pac.setCodigoCancelacion(QStringLiteral("205"));
    EXPECT_EQ(cancela().mensaje, QStringLiteral("UUID No existe"));
    EXPECT_FALSE(QFile::exists(dejada));
    // Nothing there: nothing to remove, the answer is handled all the same.
    EXPECT_EQ(cancela().mensaje, QStringLiteral("UUID No existe"));
    EXPECT_EQ(dato(d, "CODIGOCANCELACION"), QStringLiteral("205"));

    // The two codes mark the edge of the column: 20 characters are stored whole and the
    // acknowledgement is emptied with them; 21 are not stored, so 203 and its acknowledgement
    // remain. The message gives the full code in both cases.
    const struct {
        QString codigo;
        QString guardado;
        QString acuse;
    } casos[] = {
        {QStringLiteral("123456789012345678901"), QStringLiteral("203"), QStringLiteral("<Previo/>")},
        {QStringLiteral("12345678901234567890"), QStringLiteral("12345678901234567890"), QString()},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.codigo.toStdString());
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '203', "
                                                   "ACUSECANCELACION = '<Previo/>' WHERE SERIE = ? AND FOLIO = ?"),
                                    {d.serie, d.folio}));
        ASSERT_TRUE(deja());
        m_pac.setResultado(QStringLiteral("CancelarCFDI"),
                           "<a:codigo>" + c.codigo.toUtf8() + "</a:codigo><a:mensaje>Del PAC</a:mensaje>");
        const auto r = cancela();
        EXPECT_EQ(r.mensaje, QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo ") + c.codigo +
                                 QStringLiteral(": Del PAC"));
        EXPECT_FALSE(r.cancelada);
        EXPECT_EQ(dato(d, "CODIGOCANCELACION"), c.guardado);
        EXPECT_EQ(dato(d, "ACUSECANCELACION"), c.acuse);
        // The file goes in both turns, also when the code could not be stored: it depends on the
        // exchange being completed and not on what the row accepted.
        EXPECT_FALSE(QFile::exists(dejada));
    }
    m_pac.quitaResultado(QStringLiteral("CancelarCFDI"));
}

// A series without seals is told so first, before an account password that
// cannot be unsealed or an address the key may not go to.
TEST_F(DFacture, SinSellosSeDiceAntesQueLaCuentaYElDestino)
{
    // Puts several causes of refusal in place at once, so the message that comes back tells which
    // check runs first.
    const auto cancelable = facturaCancelable();
    ASSERT_TRUE(cancelable);
    const test::DocumentoSellado d = *cancelable;
    const auto ajustes = settings::Store::open();
    // A value in the form of a sealed password that does not open. It is written after the invoice
    // was stamped, since the stamping needed the real account.
    ASSERT_TRUE(ajustes && ajustes->setValues({{kAjusteDFacturePassword, QStringLiteral("NUVC1:no-abre")}}));
    SolicitudCancelacion s = cancelacion(d);
    // An address without TLS, for a request that would carry the series' private key. Both
    // requests below have it, yet neither is answered about it: the seals are named first and the
    // account next.
    s.endpoint = QStringLiteral("http://127.0.0.1:1/servicio");
    const int enviadas = m_pac.peticiones(QStringLiteral("CancelarCFDI"));

    SolicitudCancelacion sinSerie = s;
    sinSerie.serie = QStringLiteral("ZZ");
    EXPECT_EQ(cancelador()->cancelar(sinSerie).mensaje, kMsgSinSellosDFacture);
    // The series with its seals meets the account's refusal.
    EXPECT_EQ(cancelador()->cancelar(s).mensaje,
              QStringLiteral("No se pudo leer la contraseña guardada de la cuenta DFacture; vuelva a capturarla."));
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), enviadas);
}

// No account in the settings: the cancellation goes all the same, with an
// empty user and password, and the PAC's refusal is stored and shown as any
// other code; a request already in process keeps its code and acknowledgement.
TEST_F(DFacture, SinCuentaLaCancelacionVaYElRechazoDelPacSeGuardaYSeMuestra)
{
    // The account is taken away after the invoice has its stamp. What is tested is the
    // cancellation without it, three times: over an empty code, over one in process, and with the
    // account back.
    const auto cancelable = facturaCancelable();
    ASSERT_TRUE(cancelable);
    const test::DocumentoSellado d = *cancelable;
    // Gives the fake an account to compare with, so an empty user and password are answered with
    // code 300 instead of being taken.
    m_pac.setCuenta(test::EmpresaTimbrado::kUsuarioPac, test::EmpresaTimbrado::kPasswordPac);
    const auto ajustes = settings::Store::open();
    ASSERT_TRUE(ajustes && ajustes->setValues({{kAjusteDFactureUsuario, QString()}, {kAjusteDFacturePassword, QString()}}));
    const QString rechazo = QStringLiteral("Error al Procesar la Cancelacion.\r\nDetalles:\r\nCódigo 300: ") +
                            FakeDFacture::kMsgCuentaInvalida;
    cancelacion::ConfiguracionSat sat;
    sat.url = QStringLiteral("https://127.0.0.1:1/ConsultaCFDIService.svc"); // nobody answers
    // Filled by position, so the values must follow the order of the structure's fields: branch,
    // series, folio, total, UUID, table and the receiver's RFC.
    const cancelacion::DocumentoACancelar doc{QStringLiteral("1"), d.serie, d.folio, QStringLiteral("1160.00"),
                                              dato(d, "UUID"), QStringLiteral("FACTURAS"), test::EmpresaReal::kRfcCliente};
    // Each sending uses a new model of the window, loaded again, so nothing of the answer before
    // it is carried over.
    const auto envia = [&] {
        cancelacion::CancelacionMotivo motivo(m_emp.contexto(), doc, test::EmpresaReal::kUsuario, test::EmpresaReal::kEquipo);
        motivo.setConfiguracionSat(sat);
        EXPECT_TRUE(motivo.cargar());
        return motivo.enviar(QStringLiteral("02"), {});
    };
    ui::ScopedRecordingMessages rec;

    const cancelacion::ResultadoEnvio r = envia();
    EXPECT_TRUE(r.enviado);
    EXPECT_FALSE(r.exito);
    // The PAC's refusal is an answer, so it is not repeated: one request and no more.
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), 1);
    const auto p = m_pac.ultima(QStringLiteral("CancelarCFDI"));
    // Both elements have to be in the request, empty, and not left out. The values below could not
    // tell the difference.
    EXPECT_TRUE(p.contains(QStringLiteral("user")) && p.contains(QStringLiteral("password")));
    EXPECT_EQ(p.value(QStringLiteral("user")), QString());
    EXPECT_EQ(p.value(QStringLiteral("password")), QString());
    EXPECT_EQ(p.value(QStringLiteral("uuid")), dato(d, "UUID"));
    ASSERT_TRUE(r.delPac);
    EXPECT_EQ(r.delPac->texto, rechazo);
    EXPECT_EQ(r.delPac->icono, cancelacion::AvisoPac::Icono::Error);
    EXPECT_EQ(r.delPac->titulo, QStringLiteral("NUVFAC"));
    EXPECT_EQ(dato(d, "CODIGOCANCELACION"), QStringLiteral("300"));
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), QString());
    EXPECT_FALSE(r.cancelacion.cancelada);
    const QStringList textos = rec.box.texts();
    // The text about the missing account must not be among the boxes: it is the PAC that refuses,
    // not the client beforehand.
    EXPECT_FALSE(textos.contains(kMsgSinCuentaDFacture)) << textos.join(u'\n').toStdString();

    // In process at the SAT: the refusal neither replaces the code nor
    // empties the acknowledgement.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211', "
                                               "ACUSECANCELACION = '<Acuse211/>' WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    const cancelacion::ResultadoEnvio enProceso = envia();
    EXPECT_TRUE(enProceso.enviado);
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelarCFDI")), 2);
    // Over an empty code the same refusal was stored as 300. Over 211 it must not be, or the
    // request that the SAT still has in process would be lost from sight.
    EXPECT_EQ(dato(d, "CODIGOCANCELACION"), QStringLiteral("211"));
    EXPECT_EQ(dato(d, "ACUSECANCELACION"), QStringLiteral("<Acuse211/>"));
    EXPECT_FALSE(enProceso.cancelacion.cancelada);

    // The account the PAC knows, back in the settings, is taken.
    QString e;
    ASSERT_TRUE(m_emp.apuntaA(m_pac, &e)) << e.toStdString();
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '', ACUSECANCELACION = '' "
                                               "WHERE SERIE = ? AND FOLIO = ?"),
                                {d.serie, d.folio}));
    m_pac.setCodigoCancelacion(QStringLiteral("205"));
    const cancelacion::ResultadoEnvio conCuenta = envia();
    EXPECT_EQ(m_pac.ultima(QStringLiteral("CancelarCFDI")).value(QStringLiteral("user")), test::EmpresaTimbrado::kUsuarioPac);
    EXPECT_EQ(dato(d, "CODIGOCANCELACION"), QStringLiteral("205"));
    ASSERT_TRUE(conCuenta.delPac);
    EXPECT_EQ(conCuenta.delPac->texto, QStringLiteral("UUID No existe"));
}

// The three services that a receiver uses, with fixed answers: first the readable forms, then a
// code that finds nothing, a missing code, a missing account, and last the missing seals.
TEST_F(DFacture, ServiciosDelReceptorLeenLasRespuestas)
{
    const QString uuid = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    m_pac.setResultado(QStringLiteral("ConsultarPendientesCFDI"),
                       "<a:codigo>1100</a:codigo><a:mensaje/><a:uuids xmlns:b=\"urn:arrays\"><b:string>"
                       "A1111111-1111-1111-1111-111111111111</b:string></a:uuids><a:uuids>B2222222-2222-2222-2222-222222222222"
                       "</a:uuids><a:uuids/>");
    // Two results arrive and one is expected: the one whose code is empty is left out, although it
    // has a UUID.
    m_pac.setResultado(QStringLiteral("AceptacionRechazoCFDI"),
                       "<a:codigo>1000</a:codigo><a:ListaResultado><a:codigo>1000</a:codigo><a:respuesta>Rechazo"
                       "</a:respuesta><a:uuid>" + uuid.toUtf8() + "</a:uuid></a:ListaResultado><a:ListaResultado>"
                       "<a:codigo/><a:uuid>X</a:uuid></a:ListaResultado>");
    // The list of children has one empty item, which adds nothing. The two parents differ in that
    // the second has no receiver's RFC, and it must be read all the same.
    m_pac.setResultado(QStringLiteral("ConsultarRelacionadosCFDI"),
                       "<a:codigo>2000</a:codigo><a:UuidsRelacionadosHijos><a:UuidHijo/></a:UuidsRelacionadosHijos>"
                       "<a:UuidsRelacionadosPadres><a:value><a:RfcEmisor>AAA010101AAA</a:RfcEmisor><a:RfcReceptor>X"
                       "</a:RfcReceptor><a:Uuid>C3333333-3333-3333-3333-333333333333</a:Uuid></a:value><a:value>"
                       "<a:RfcEmisor>BBB010101BBB</a:RfcEmisor><a:Uuid>D4444444-4444-4444-4444-444444444444</a:Uuid>"
                       "</a:value></a:UuidsRelacionadosPadres>");
    // This client is kept through the test, past the changes to the settings and the branch table
    // made further down.
    const auto cliente = cancelador();

    const ResultadoReceptor pendientes = cliente->consultarPendientes(test::EmpresaReal::kRfcEmisor);
    ASSERT_TRUE(pendientes.respondio) << pendientes.mensaje.toStdString();
    // A list inside the element or one UUID per element; the empty one is skipped.
    ASSERT_EQ(pendientes.pendientes.size(), 2);
    EXPECT_EQ(pendientes.pendientes[0].uuid, QStringLiteral("A1111111-1111-1111-1111-111111111111"));
    EXPECT_EQ(pendientes.pendientes[1].uuid, QStringLiteral("B2222222-2222-2222-2222-222222222222"));

    // The answer is written in lower case and has to be recognised as a refusal. The UUID then
    // goes in the element rechazo, and aceptacion is sent empty.
    const ResultadoReceptor rechazo = cliente->aceptarRechazar(test::EmpresaReal::kRfcEmisor, uuid, QStringLiteral("rechazo"));
    ASSERT_TRUE(rechazo.respondio) << rechazo.mensaje.toStdString();
    ASSERT_EQ(rechazo.resultados.size(), 1);
    EXPECT_EQ(rechazo.resultados[0].uuid, uuid);
    EXPECT_EQ(rechazo.resultados[0].codigo, QStringLiteral("1000"));
    EXPECT_EQ(rechazo.resultados[0].status, QStringLiteral("Rechazo"));
    const auto enviado = m_pac.ultima(QStringLiteral("AceptacionRechazoCFDI"));
    EXPECT_EQ(enviado.value(QStringLiteral("rechazo")), uuid);
    EXPECT_EQ(enviado.value(QStringLiteral("aceptacion")), QString());
    EXPECT_FALSE(enviado.value(QStringLiteral("llave")).isEmpty());

    const ResultadoReceptor relacionados = cliente->consultarRelacionados(test::EmpresaReal::kRfcEmisor, uuid);
    ASSERT_TRUE(relacionados.respondio) << relacionados.mensaje.toStdString();
    ASSERT_EQ(relacionados.relacionados.size(), 2);
    EXPECT_EQ(relacionados.relacionados[1].uuid, QStringLiteral("D4444444-4444-4444-4444-444444444444"));
    EXPECT_EQ(relacionados.relacionados[1].rfcEmisor, QStringLiteral("BBB010101BBB"));
    // The kind is not in the item itself; it comes from the list that held it, here the one of the
    // parents.
    EXPECT_EQ(relacionados.relacionados[0].tipo, QStringLiteral("PADRE"));

    m_pac.setResultado(QStringLiteral("ConsultarRelacionadosCFDI"), "<a:codigo>2001</a:codigo>");
    const ResultadoReceptor ninguno = cliente->consultarRelacionados(test::EmpresaReal::kRfcEmisor, uuid);
    EXPECT_EQ(ninguno.codigo, QStringLiteral("2001"));
    // With 2001 the client makes the text itself and puts the UUID asked for in it, as the fixed
    // answer carries no message.
    EXPECT_EQ(ninguno.mensaje, QStringLiteral("No existen documentos relacionados al Folio Fiscal '%1'").arg(uuid));
    // A blank RFC goes as it stands: the service answers for it. An empty
    // one asks nothing and says nothing.
    EXPECT_TRUE(cliente->consultarPendientes(QStringLiteral(" ")).respondio);
    // Counted after the query with a blank RFC, which was sent, so the empty RFC must leave the
    // number as it is.
    const int consultas = m_pac.peticiones(QStringLiteral("ConsultarPendientesCFDI"));
    const ResultadoReceptor sinRfc = cliente->consultarPendientes(QString());
    EXPECT_FALSE(sinRfc.respondio);
    EXPECT_TRUE(sinRfc.mensaje.isEmpty()) << sinRfc.mensaje.toStdString();
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("ConsultarPendientesCFDI")), consultas);

    // An answer without a code is an answer of any other code: the pending
    // and answer readers tell their problem, the related one says nothing.
    const QByteArray sinCodigo = "<a:mensaje>Servicio en mantenimiento</a:mensaje>";
    for (const char *operacion : {"ConsultarPendientesCFDI", "AceptacionRechazoCFDI", "ConsultarRelacionadosCFDI"})
        m_pac.setResultado(QLatin1String(operacion), sinCodigo);
    const ResultadoReceptor r1 = cliente->consultarPendientes(test::EmpresaReal::kRfcEmisor);
    const ResultadoReceptor r2 = cliente->aceptarRechazar(test::EmpresaReal::kRfcEmisor, uuid, QStringLiteral("Rechazo"));
    for (const ResultadoReceptor &r : {r1, r2}) {
        EXPECT_TRUE(r.respondio);
        // Both services use the same text for an unexpected answer, also the one that accepts or
        // refuses, followed by the message the service gave.
        EXPECT_EQ(r.mensaje, QStringLiteral("Ocurrieron problemas al consultar los documentos pendientes: Servicio en mantenimiento"));
    }
    const ResultadoReceptor r3 = cliente->consultarRelacionados(test::EmpresaReal::kRfcEmisor, uuid);
    EXPECT_FALSE(r3.respondio);
    EXPECT_TRUE(r3.mensaje.isEmpty()) << r3.mensaje.toStdString();
    m_pac.setResultado(QStringLiteral("ConsultarRelacionadosCFDI"), "<a:codigo>3000</a:codigo><a:mensaje>Otro</a:mensaje>");
    // Here the code exists but is neither 2000 nor 2001, and there is a message to tell. The
    // related query still says nothing.
    EXPECT_TRUE(cliente->consultarRelacionados(test::EmpresaReal::kRfcEmisor, uuid).mensaje.isEmpty());

    // An answer that is neither goes with both empty; its result keeps no status.
    m_pac.setResultado(QStringLiteral("AceptacionRechazoCFDI"),
                       "<a:codigo>1000</a:codigo><a:ListaResultado><a:codigo>1000</a:codigo><a:uuid>" + uuid.toUtf8() +
                           "</a:uuid></a:ListaResultado>");
    const ResultadoReceptor otra = cliente->aceptarRechazar(test::EmpresaReal::kRfcEmisor, uuid, QStringLiteral("Quizá"));
    // The result is kept because its code is filled in. Having no respuesta leaves its status
    // empty, and that is not a reason to drop it.
    ASSERT_EQ(otra.resultados.size(), 1);
    EXPECT_EQ(otra.resultados[0].status, QString());
    const auto sinAccion = m_pac.ultima(QStringLiteral("AceptacionRechazoCFDI"));
    EXPECT_EQ(sinAccion.value(QStringLiteral("aceptacion")), QString());
    EXPECT_EQ(sinAccion.value(QStringLiteral("rechazo")), QString());

    // Without an account the receiver's services still ask, with empty user
    // and password elements, and the service's answer tells.
    {
        const auto ajustes = settings::Store::open();
        // The account is not put back afterwards, so the checks on the seals at the end of the
        // test run without it as well.
        ASSERT_TRUE(ajustes && ajustes->setValues({{kAjusteDFactureUsuario, QString()}, {kAjusteDFacturePassword, QString()}}));
        const auto sinCuenta = cancelador();
        for (const char *operacion : {"ConsultarPendientesCFDI", "AceptacionRechazoCFDI", "ConsultarRelacionadosCFDI"}) {
            const int antes = m_pac.peticiones(QLatin1String(operacion));
            const QLatin1String op(operacion);
            // Chooses the call by the name of its operation, so the same checks on the count, the
            // elements and the message serve the three services.
            const ResultadoReceptor r = op == QLatin1String("ConsultarPendientesCFDI")
                                            ? sinCuenta->consultarPendientes(test::EmpresaReal::kRfcEmisor)
                                        : op == QLatin1String("AceptacionRechazoCFDI")
                                            ? sinCuenta->aceptarRechazar(test::EmpresaReal::kRfcEmisor, uuid, QStringLiteral("Rechazo"))
                                            : sinCuenta->consultarRelacionados(test::EmpresaReal::kRfcEmisor, uuid);
            EXPECT_NE(r.mensaje, kMsgSinCuentaDFacture) << operacion;
            ASSERT_EQ(m_pac.peticiones(op), antes + 1) << operacion;
            const auto p = m_pac.ultima(op);
            EXPECT_TRUE(p.contains(QStringLiteral("user")) && p.contains(QStringLiteral("password"))) << operacion;
            EXPECT_EQ(p.value(QStringLiteral("user")), QString()) << operacion;
            EXPECT_EQ(p.value(QStringLiteral("password")), QString()) << operacion;
        }
    }

    // No branch invoice series with its seals: the answer says so, the
    // related query asks nothing and says nothing.
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIEFACTURA = 'ZZ'")));
    // Pointing every branch at series ZZ leaves no seals to send. The count is taken after that
    // change and compared after the query.
    const int preguntas = m_pac.peticiones(QStringLiteral("ConsultarRelacionadosCFDI"));
    const ResultadoReceptor sinSellos = cliente->consultarRelacionados(test::EmpresaReal::kRfcEmisor, uuid);
    EXPECT_FALSE(sinSellos.respondio);
    EXPECT_TRUE(sinSellos.mensaje.isEmpty()) << sinSellos.mensaje.toStdString();
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("ConsultarRelacionadosCFDI")), preguntas);
    // The same lack of seals has two outcomes: accepting or refusing tells it with this text,
    // while the related query above stays silent.
    EXPECT_EQ(cliente->aceptarRechazar(test::EmpresaReal::kRfcEmisor, uuid, QStringLiteral("Rechazo")).mensaje,
              QStringLiteral("Ocurrió un error al obtener los sellos digitales"));
}

// What an answer leaves out is stored as empty text, never NULL: the pending
// request's answer, the status of a result code the service does not list,
// and the issuer of a related CFDI whose item does not name it.
TEST_F(DFacture, LoQueLaRespuestaNoTraeSeGuardaVacio)
{
    // Goes through the dispatcher's functions, which write the rows. The client's own results
    // could not show whether an absent value ends as '' or as NULL.
    const QString uuid = QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF");
    m_pac.setResultado(QStringLiteral("ConsultarPendientesCFDI"),
                       "<a:codigo>1100</a:codigo><a:uuids>" + uuid.toUtf8() + "</a:uuids>");
    m_pac.setResultado(QStringLiteral("AceptacionRechazoCFDI"),
                       "<a:codigo>1000</a:codigo><a:ListaResultado><a:codigo>1999</a:codigo><a:uuid>" + uuid.toUtf8() +
                           "</a:uuid></a:ListaResultado>");
    // One child without its issuer and one empty parent. The child gives the single row expected
    // below and the parent gives none.
    m_pac.setResultado(QStringLiteral("ConsultarRelacionadosCFDI"),
                       "<a:codigo>2000</a:codigo><a:UuidsRelacionadosHijos><a:value><a:Uuid>"
                       "C3333333-3333-3333-3333-333333333333</a:Uuid></a:value></a:UuidsRelacionadosHijos>"
                       "<a:UuidsRelacionadosPadres><a:UuidPadre/></a:UuidsRelacionadosPadres>");
    // Registered here because this test stamps no document and so does not use the helpers that
    // would do it.
    RegistrarClienteCancelacion(kPacDFacture, &CrearClienteCancelacionDFacture);
    const ContextoPac ctx = m_emp.contexto();
    // Rows of the table whose column holds '' and rows where it is NULL.
    const auto vacios = [&db = m_emp.db()](const char *tabla, const char *columna) {
        // Names of tables and columns cannot be bound as parameters, so they are put into the
        // text. They come from the literals in the calls below.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 ").arg(QLatin1String(tabla), QLatin1String(columna));
        // The two counts in one value: (1, 0) means one row with empty text and none with NULL.
        // dato() could not tell these apart.
        return std::pair{db.scalar(sql + QStringLiteral("= ''")).toInt(), db.scalar(sql + QStringLiteral("IS NULL")).toInt()};
    };
    QString mensaje;
    EXPECT_TRUE(cancelacion::ConsultarPendientesMultiPac(ctx, test::EmpresaReal::kRfcEmisor, &mensaje)) << mensaje.toStdString();
    // The single pending request was stored, and the answer that nobody has given yet is empty
    // text.
    EXPECT_EQ(vacios("PPENDIENTES", "RESPUESTA"), std::pair(1, 0));
    EXPECT_TRUE(cancelacion::AceptarRechazarMultiPac(ctx, test::EmpresaReal::kRfcEmisor, uuid, QStringLiteral("Rechazo"), &mensaje))
        << mensaje.toStdString();
    // Code 1999 has no status of its own and the answer brings none, so the column is written
    // empty.
    EXPECT_EQ(vacios("ARECHAZO", "STATUS"), std::pair(1, 0));
    EXPECT_TRUE(cancelacion::ConsultarRelacionadosMultiPac(ctx, test::EmpresaReal::kRfcEmisor, uuid, &mensaje))
        << mensaje.toStdString();
    EXPECT_EQ(vacios("CRELACIONADO", "RFCEMISOR"), std::pair(1, 0));
    RegistrarClienteCancelacion(kPacDFacture, {});
}

} // namespace

// A withholding receipt's acknowledgement goes to its file in the series'
// folder as stored (the working folder when it has none), even when its rows
// cannot take it (longer than ACUSECANCELACION); the requests carry the
// issuer's RFC as the company stores it.
TEST_F(DFacture, RetencionEscribeSuAcuseAunqueNoSeGuardeYLlevaElRfcTalCual)
{
    const auto d = retencionCancelable();
    ASSERT_TRUE(d);
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE PACS SET URLSOAPRETCAN = ?, URLPOSTRETCAN = ? WHERE PAC = 'DFACTURE'"),
                                {kNsOperaciones + QStringLiteral("CancelacionRetenciones"), m_pac.urlServicio()}));
    // A blank is added at the end of the issuer's RFC after the receipt was stamped, so the
    // stamping used the plain one and the cancellation has to send this one untrimmed.
    const QString rfc = test::EmpresaReal::kRfcEmisor + QStringLiteral(" ");
    ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE VARSIS SET RFC = ?"), {rfc}));
    m_pac.setCodigoCancelacion(QStringLiteral("201"));
    const QString nombre = cancelacion::NombreArchivoAcuse(d->serie, d->folio);
    // The first case has no folder, so the file's name is used alone and lands in the working
    // folder. The second has a folder and an acknowledgement of 8015 bytes, too long for the
    // column. guardado says whether the row can take it.
    const struct {
        const char *caso;
        QString ruta;
        QByteArray acuse;
        bool guardado;
    } casos[] = {
        {"sin carpeta", QString(), "<Acuse>ret</Acuse>", true},
        {"acuse largo", m_emp.empresa().salida(), "<Acuse>" + QByteArray(8000, 'x') + "</Acuse>", false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '', ACUSECANCELACION = '' "
                                                   "WHERE SERIE = ? AND FOLIO = ?"),
                                    {d->serie, d->folio}));
        // The first case leaves the receipt cancelled, so the mark is cleared for each turn to
        // start alike.
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE RETENCIONES SET CANCELADA = 0 WHERE SERIE = ? AND FOLIO = ?"),
                                    {d->serie, d->folio}));
        ASSERT_TRUE(m_emp.db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {c.ruta, d->serie}));
        m_pac.setAcuse(c.acuse);
        QFile::remove(c.ruta + nombre);
        // The position where this turn's requests begin. Those of the stamping and of the turn
        // before stay out of the count.
        const int antes = m_pac.requests().size();
        const auto r = cancelacion::CancelarRetencionesMultiPac(m_emp.contexto(), d->serie, d->folio, QStringLiteral("02"), {});
        // Being cancelled follows the storing and not the PAC's code: both cases answer 201 with
        // an acknowledgement, and just the one that fits in its row counts. The message is the
        // same in both.
        EXPECT_EQ(r.cancelada, c.guardado);
        EXPECT_EQ(r.mensaje, QStringLiteral("El Documento Electronico ha sido Cancelalado"));
        EXPECT_EQ(test::lee(c.ruta + nombre), c.acuse);
        EXPECT_EQ(dato(*d, "CODIGOCANCELACION"), c.guardado ? QStringLiteral("201") : QString());
        EXPECT_EQ(dato(*d, "ACUSECANCELACION"), c.guardado ? QString::fromUtf8(c.acuse) : QString());
        int conRfc = 0;
        // Looks for the RFC between the end of one tag and the start of the next, blank included,
        // so a trimmed value would not match. Each request that has it adds one.
        for (qsizetype i = antes; i < m_pac.requests().size(); ++i)
            conRfc += m_pac.requests().at(i).body.contains(">" + rfc.toUtf8() + "</");
        EXPECT_EQ(conRfc, 2) << "SubirPFX and CancelacionRetenciones";
        // The first case writes into the working folder, so its file is removed here and not left
        // for later tests.
        QFile::remove(c.ruta + nombre);
    }
}
