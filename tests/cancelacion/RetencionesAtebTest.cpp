// Withholding receipts through the local Ateb services: a receipt captured
// and sealed as a user does, stamped by the withholding service through the
// dispatcher, and cancelled through CancelacionSimple. Both engines.

#include "support/SalidaProceso.h"
#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"

#include "cancelacion/CancelacionMotivo.h"
#include "cancelacion/CancelacionMultiPac.h"
#include "cancelacion/ClienteCancelacionAteb.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/report/Document.h"
#include "platform/settings/Settings.h"
#include "platform/text/Decimal.h"
#include "platform/text/Format.h"
#include "printing/ImprimirRetenciones.h"
#include "retenciones/CapturaRetenciones.h"
#include "stamping/AlmacenTimbre.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"
#include "TextoPdf.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cancelacion;
using stamping::EstadoTimbrado;
using test::FakeAteb;

namespace {

using nuv::test::salida;

QString sinEspacios(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

class RetencionesAteb : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::satDir().isEmpty())
            GTEST_SKIP() << "../shared/sat is not present: the catalogues and the SAT check need it";
        ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();
        QString skip, error;
        m_t = test::TestDatabase::create(&skip);
        if (!m_t)
            GTEST_SKIP() << skip.toStdString();
        ASSERT_TRUE(m_emp.crear(*m_t, &error)) << error.toStdString();
        ASSERT_TRUE(m_pac.start());
        ASSERT_TRUE(m_emp.apuntaA(m_pac, &error)) << error.toStdString();
        const auto ajustes = settings::Store::open();
        ASSERT_TRUE(ajustes && ajustes->setValue(stamping::kAjusteAtebEspacioNombresRetenciones, FakeAteb::kEspacioNombresRetenciones) &&
                    ajustes->setValue(kAjusteNsCancelacionRetencionesAteb, FakeAteb::kEspacioNombresCancelaRet));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLSOAPRET = ?, URLPOSTRET = ?, URLSOAPRETCAN = ?, "
                                             "URLPOSTRETCAN = ? WHERE PAC = 'ATEB'"),
                              {FakeAteb::kEspacioNombresRetenciones + QStringLiteral("GeneraTimbre"), m_pac.urlRetenciones(),
                               FakeAteb::kEspacioNombresCancelaRet + QStringLiteral("CancelacionSimple"),
                               m_pac.urlCancelaRetenciones()}))
            << db().lastError().toStdString();
        stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
        stamping::RegistrarClienteCancelacion(stamping::kPacAteb, &CrearClienteCancelacionAteb);
        const auto d = m_emp.retencion(&error);
        ASSERT_TRUE(d) << error.toStdString();
        m_doc = *d;
    }
    void TearDown() override
    {
        stamping::RegistrarClientePac(stamping::kPacAteb, {});
        stamping::RegistrarClienteCancelacion(stamping::kPacAteb, {});
    }

    db::Db &db() { return m_emp.db(); }
    QString dato(const char *columna) { return m_emp.dato(m_doc, QLatin1String(columna)).toString(); }
    int cancelada()
    {
        return db().scalar(QStringLiteral("SELECT CANCELADA FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"),
                           {m_doc.serie, m_doc.folio})
            .toInt();
    }
    QString archivo(const QString &nombre)
    {
        return m_emp.empresa().salida() + nombre + m_doc.serie + QString::number(m_doc.folio) + QStringLiteral(".xml");
    }
    stamping::ResultadoTimbrado timbrar(int totalMs = 15000)
    {
        return stamping::TimbrarRetencionesMultiPac(m_emp.contexto(totalMs), m_doc.serie, m_doc.folio);
    }
    struct Impresion {
        QString carpeta, pdf;
        printing::ArgumentosRetencion argumentos;
    };
    // The receipt's print as the generation asks for it, into the engine's
    // PDF folder (plus `sub`); an earlier file is removed first.
    Impresion comoLaGeneracion(const QString &sub)
    {
        Impresion i;
        i.carpeta = QDir(QCoreApplication::applicationDirPath())
                        .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/").arg(test::testEngineName()) + sub);
        QDir().mkpath(i.carpeta);
        i.pdf = i.carpeta + m_doc.serie + QString::number(m_doc.folio) + QStringLiteral(".PDF");
        QFile::remove(i.pdf);
        i.argumentos.serie = m_doc.serie;
        i.argumentos.folio = m_doc.folio;
        i.argumentos.opcion = 1;
        i.argumentos.rutaSalida = i.carpeta;
        return i;
    }
    void revisaConSat(const QString &nombre)
    {
        const auto c = cfdi40::prueba::revisarConSat(nombre + test::testEngineName(), dato("XMLTIMBRADO").toUtf8(),
                                                     dato("CADENAORIG"));
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    }

    std::unique_ptr<test::TestDatabase> m_t;
    test::EmpresaTimbrado m_emp;
    FakeAteb m_pac;
    test::DocumentoSellado m_doc;
};

TEST_F(RetencionesAteb, ElServicioDeRetencionesTimbraYElArchivoPasaLaRevision)
{
    const stamping::ResultadoTimbrado r = timbrar();
    ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(u'\n').toStdString();

    // The withholding operation: its own namespace and element, the stored
    // sealed bytes in padded Base64, the account as typed.
    EXPECT_EQ(m_pac.ultimoEspacioNombres(), FakeAteb::kEspacioNombresRetenciones);
    const auto peticion = m_pac.requests().last();
    EXPECT_EQ(peticion.header("SOAPAction"), (FakeAteb::kEspacioNombresRetenciones + QStringLiteral("GeneraTimbre")).toUtf8());
    EXPECT_TRUE(peticion.body.contains("<xmlBytes>" + crypto::base64Encode(m_doc.sellado).toLatin1() + "</xmlBytes>"));
    EXPECT_EQ(m_pac.ultimoCfdi(), m_doc.sellado);
    EXPECT_EQ(m_pac.ultimoPassword(), test::EmpresaTimbrado::kPasswordPac);

    EXPECT_EQ(dato("UUID"), stamping::LeerTimbre(m_pac.timbreDe(m_doc.sello))->uuid);
    EXPECT_FALSE(m_emp.dato(m_doc, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty());
    revisaConSat(QStringLiteral("ateb_retencion_"));
}

TEST_F(RetencionesAteb, ElReciboTimbradoSeImprimeConSuTimbreYSuQr)
{
    for (const char *herramienta : {"pdftotext", "pdftoppm", "zbarimg"}) {
        if (QStandardPaths::findExecutable(QLatin1String(herramienta)).isEmpty())
            GTEST_SKIP() << herramienta << " is not installed (scripts/install-deps.sh installs it)";
    }
    ASSERT_TRUE(timbrar().timbrado());
    // As the generation prints it: the PDF is written and the layout closes.
    const Impresion imp = comoLaGeneracion(QString());
    const QString &carpeta = imp.carpeta;
    const QString &pdf = imp.pdf;
    printing::ArgumentosRetencion a = imp.argumentos;
    const printing::ResultadoImpresion p = printing::ImprimirRetencion(db(), a);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    ASSERT_TRUE(p.diseno->descargado()) << "the layout did not write its file and close";
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();

    const QString uuid = dato("UUID");
    const QString rfcPac = printing::TraeRfcProvCertif(db(), m_doc.serie, m_doc.folio).value_or(QString());
    ASSERT_FALSE(rfcPac.isEmpty());
    const QString cadena = QStringLiteral("||1.1|") + uuid + u'|' + dato("FECHATIMBRADO") + u'|' + rfcPac + u'|' + dato("SELLO") +
                           u'|' + dato("CERTIFICADOSAT") + QStringLiteral("||");
    const QString texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    const QString plano = sinEspacios(texto);
    db::Query h = db().query(QStringLiteral("SELECT RFCRECEP, MONTOTOTOPERACION, MONTOTOTGRAV, MONTOTOTEXENT, MONTOTOTRET FROM RETENCIONES "
                                            "WHERE SERIE = ? AND FOLIO = ?"),
                             {m_doc.serie, m_doc.folio});
    ASSERT_TRUE(h.next());
    const auto monto = [&](const char *c) { return text::Format(text::Decimal::fromVariant(h.value(QLatin1String(c))), QStringLiteral("$##,###,##0.00")); };
    for (const QString &t : {QStringLiteral("CONSTANCIA DE PAGOS Y RETENCIONES DEL ISR, IVA E IEPS"), uuid,
                             QString(test::EmpresaReal::kRfcEmisor), h.text(QStringLiteral("RFCRECEP")), monto("MONTOTOTOPERACION"),
                             monto("MONTOTOTRET"), dato("CERTIFICADOSAT")})
        EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
    // Each amount reads apart from the caption after it.
    const QStringList palabras = test::PalabrasPdf(pdf);
    for (const char *c : {"MONTOTOTOPERACION", "MONTOTOTGRAV", "MONTOTOTEXENT", "MONTOTOTRET"})
        EXPECT_TRUE(palabras.contains(monto(c))) << c << "\n" << texto.toStdString();
    // The period January to March 2025 of the fixture.
    EXPECT_TRUE(texto.contains(QRegularExpression(QStringLiteral("01\\s+03\\s+2025")))) << texto.toStdString();
    EXPECT_TRUE(plano.contains(dato("SELLO"))) << "issuer's seal";
    EXPECT_TRUE(plano.contains(dato("SELLOSAT"))) << "SAT's seal";
    EXPECT_TRUE(plano.contains(sinEspacios(cadena))) << cadena.toStdString() << "\n" << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("CFDI RELACIONADOS"))) << "no related CFDI, no band";

    // The QR of the last page reads as the stored verification text.
    const int ultima = p.diseno->pages->pageCount();
    const QString qr = test::QrDePagina(pdf, ultima, carpeta + m_doc.serie + QString::number(m_doc.folio));
    EXPECT_TRUE(qr.contains(QStringLiteral("id=") + uuid)) << qr.toStdString();
    EXPECT_TRUE(qr.contains(QStringLiteral("re=") + test::EmpresaReal::kRfcEmisor)) << qr.toStdString();
    EXPECT_TRUE(qr.contains(QStringLiteral("rr=") + h.text(QStringLiteral("RFCRECEP")))) << qr.toStdString();

    // Printed again from the issued documents: the viewer stays and nothing is written.
    QFile::remove(pdf);
    a.opcion = 1;
    a.permanecerAbierto = true;
    printing::ServiciosImpresion s;
    s.mostrar = [](const std::shared_ptr<printing::ReporteDocumento> &d) { d->ejecutar(); };
    const printing::ResultadoImpresion otra = printing::ImprimirRetenciones20(db(), a, s);
    ASSERT_TRUE(otra.ok) << otra.error.toStdString();
    EXPECT_FALSE(otra.diseno->descargado());
    EXPECT_FALSE(QFile::exists(pdf));

    // The 1.0 layout on the same rows: no 2.0 fields, the stamp's 1.0 cadena.
    a.permanecerAbierto = false;
    const printing::ResultadoImpresion v10 = printing::ImprimirRetenciones10(db(), a);
    ASSERT_TRUE(v10.ok) << v10.error.toStdString();
    ASSERT_TRUE(v10.diseno->descargado());
    const QString texto10 = salida(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    EXPECT_FALSE(texto10.contains(QStringLiteral("VERSIÓN:")));
    EXPECT_TRUE(texto10.contains(QStringLiteral("CLAVE UNICA DE REGISTRO DE POBLACION (*)")));
    EXPECT_TRUE(sinEspacios(texto10).contains(QStringLiteral("||1.0|") + uuid + u'|')) << texto10.toStdString();
}

// The dividends block has five pairs in its right column: the last one
// still prints above the receiver's band, every amount apart.
TEST_F(RetencionesAteb, LosDividendosSeImprimenSinEncimarseAlReceptor)
{
    const QString checker = test::overprintsTool();
    if (checker.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "../shared/pdf/overprints or pdftotext is not present";
    const auto D = [](const char *v) { return text::Decimal::fromString(QString::fromLatin1(v)); };
    QString error;
    const auto doc = m_emp.retencion(&error, [&](retenciones::CapturaRetenciones &m) {
        m.elegirClaveRetencion(retenciones::ClavesRetencion()[13]);
        m.conDividendos = true;
        m.dividendos.cveTipDivOUtil = retenciones::ClavesDividendo()[0];
        m.dividendos.montISRAcredRetMexico = D("1234567.89");
        m.dividendos.montISRAcredRetExtranjero = D("2345678.90");
        m.dividendos.montRetExtDivExt = D("3456789.01");
        m.dividendos.tipoSocDistrDiv = retenciones::TiposSociedad()[0];
        m.dividendos.montISRAcredNal = D("4567890.12");
        m.dividendos.montDivAcumNal = D("5678901.23");
        m.dividendos.montDivAcumExt = D("6789012.34");
        m.dividendos.proporcionRem = D("12.3457"); // kept to four decimals
    });
    ASSERT_TRUE(doc) << error.toStdString();
    m_doc = *doc;
    ASSERT_TRUE(timbrar().timbrado());
    revisaConSat(QStringLiteral("ateb_retencion_dividendos_"));

    const Impresion imp = comoLaGeneracion(QStringLiteral("dividendos/"));
    const QString &pdf = imp.pdf;
    const printing::ResultadoImpresion p = printing::ImprimirRetencion(db(), imp.argumentos);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();

    EXPECT_EQ(test::Sobreimpresiones(checker, pdf).toStdString(), "");
    const QStringList palabras = test::PalabrasPdf(pdf);
    for (const char *v : {"$1,234,567.89", "$2,345,678.90", "$3,456,789.01", "$4,567,890.12", "$5,678,901.23", "$6,789,012.34",
                          "12.345700"})
        EXPECT_TRUE(palabras.contains(QLatin1String(v))) << v << "\n" << palabras.join(u' ').toStdString();
}

TEST_F(RetencionesAteb, ElReporteDaUnaFilaPorLineaYLaCadenaDeSuVersion)
{
    ASSERT_TRUE(timbrar().timbrado());
    const printing::FilasImpresion f20 = printing::ConsultaReporteRetenciones20(db(), QStringLiteral("2.0"), m_doc.serie, m_doc.folio);
    ASSERT_TRUE(f20.ok()) << f20.error.toStdString();
    ASSERT_EQ(f20.filas->rowCount(), 1);
    EXPECT_EQ(f20.filas->value(0, QStringLiteral("VERSION")).toString(), QStringLiteral("2.0"));
    EXPECT_TRUE(f20.filas->value(0, QStringLiteral("CADENATIMBRE")).toString().startsWith(QStringLiteral("||1.1|") + dato("UUID") + u'|'));
    // The 1.0 form drops the 2.0 columns and prints the stamp in its 1.0 form.
    const printing::FilasImpresion f10 = printing::ConsultaReporteRetenciones20(db(), QStringLiteral("1.0"), m_doc.serie, m_doc.folio);
    ASSERT_TRUE(f10.ok()) << f10.error.toStdString();
    EXPECT_EQ(f10.filas->columnCount(), f20.filas->columnCount() - 6);
    EXPECT_EQ(f10.filas->columnIndex(QStringLiteral("VERSION")), -1);
    EXPECT_EQ(f10.filas->value(0, QStringLiteral("CADENATIMBRE")).toString(),
              QStringLiteral("||1.0|") + dato("UUID") + u'|' + dato("FECHATIMBRADO") + u'|' + dato("SELLO") + u'|' +
                  dato("CERTIFICADOSAT") + QStringLiteral("||"));
}

TEST_F(RetencionesAteb, YaTimbradoOSinRespuestaSeRecuperaAntesDeOtroPac)
{
    // A second PAC in the list must never see the receipt.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO NUV_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL, HORAACTUALIZACION) "
                                         "VALUES (2, 'DFACTURE', 1, 2, 6)")));
    struct Caso {
        const char *nombre;
        FakeAteb::Modo modo;
        int totalMs;
    };
    for (const Caso &c : {Caso{"ya timbrado", FakeAteb::Modo::YaTimbrado, 15000}, Caso{"sin respuesta", FakeAteb::Modo::Silencio, 1500}}) {
        SCOPED_TRACE(c.nombre);
        if (c.modo == FakeAteb::Modo::Silencio) {
            QString e;
            const auto d = m_emp.retencion(&e);
            ASSERT_TRUE(d) << e.toStdString();
            m_doc = *d;
        }
        FakeAteb::Opciones o;
        o.recuperacionResponde = true;
        m_pac.setOpciones(o);
        m_pac.setModo(c.modo);
        const int rec = m_pac.peticiones(QStringLiteral("GeneraTimbreRec"));
        const stamping::ResultadoTimbrado r = timbrar(c.totalMs);
        ASSERT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
        EXPECT_EQ(r.pac, stamping::kPacAteb);
        EXPECT_EQ(r.intentos, 1);
        EXPECT_EQ(m_pac.peticiones(QStringLiteral("GeneraTimbreRec")), rec + 1);
        EXPECT_EQ(dato("UUID"), stamping::LeerTimbre(m_pac.timbreDe(m_doc.sello))->uuid);
        revisaConSat(QStringLiteral("ateb_retencion_recuperada_"));
        m_pac.setModo(FakeAteb::Modo::Timbrar);
    }
}

// A refusal of the withholding service is told by its description alone,
// after "Problema: "; one without a description leaves the text empty.
TEST_F(RetencionesAteb, ElRechazoDelTimbradoDiceSuDescripcion)
{
    struct Caso {
        const char *nombre;
        bool sinDescripcion;
        QString descripcion, mensaje;
    };
    const Caso casos[] = {
        {"with its description", false, QStringLiteral("RFC del emisor no válido"), QStringLiteral("Problema: RFC del emisor no válido")},
        {"no description", true, {}, QString()},
    };
    m_pac.setModo(FakeAteb::Modo::Rechazar);
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        FakeAteb::Opciones o;
        o.errorSinDescripcion = c.sinDescripcion;
        o.descripcionRechazo = c.descripcion;
        m_pac.setOpciones(o);
        const stamping::ResultadoTimbrado r = timbrar();
        EXPECT_EQ(r.estado, EstadoTimbrado::Rechazado);
        EXPECT_EQ(r.mensaje, c.mensaje);
        EXPECT_TRUE(dato("UUID").trimmed().isEmpty());
    }

    // Stamped before, and the recovery brings no stamp and no description:
    // the client's text stays the stamping answer's (after the dispatcher's
    // word that the document may be stamped).
    FakeAteb::Opciones o;
    o.recuperacionSinTimbre = true;
    m_pac.setOpciones(o);
    m_pac.setModo(FakeAteb::Modo::YaTimbrado);
    const stamping::ResultadoTimbrado r = timbrar();
    EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido);
    EXPECT_TRUE(r.mensaje.endsWith(QStringLiteral("\nProblema: Ya existe un timbre para el CFDI [ El documento ya fué timbrado ]")))
        << r.mensaje.toStdString();
    EXPECT_TRUE(dato("UUID").trimmed().isEmpty());
}

TEST_F(RetencionesAteb, CadaRespuestaDeCancelacionDejaSuCodigo)
{
    ASSERT_TRUE(timbrar().timbrado());
    struct Caso {
        const char *nombre;
        FakeAteb::CancelacionRetencion respuesta;
        const char *codigo;     // stored afterwards (empty: nothing stored)
        bool cancelada;
        const char *mensaje;    // start of the message
        const char *acuse;      // ACUSECANCELACION contains it afterwards (nullptr: left as it was)
    };
    const QString resultado = QStringLiteral("Error: el UUID no es valido");
    const Caso casos[] = {
        {"203", {QStringLiteral("1203"), {}, 200}, "203", false, "UUID No encontrado o no corresponde en el emisor", nullptr},
        {"205", {QStringLiteral("205"), {}, 200}, "205", false, "UUID No existe", nullptr},
        {"result text only", {{}, resultado, 200}, "500", false, "Error al Procesar la Cancelacion: Detalles: Error: el UUID",
         "<CancelacionSimpleResult>Error: el UUID no es valido</CancelacionSimpleResult>"},
        {"HTTP 500 without result", {{}, {}, 500}, "", false, "Error al procesar la cancelacion, consulte soporte tecnico NUV", nullptr},
        {"1202", {QStringLiteral("1202"), {}, 200}, "202", true, "El UUID ha sido Previamente Cancelado", "Envelope"},
        {"201", {QStringLiteral("201"), {}, 200}, "201", true, "El Documento Electronico ha sido Cancelalado", "Envelope"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RETENCIONES SET CANCELADA = 0 WHERE SERIE = ? AND FOLIO = ?"),
                              {m_doc.serie, m_doc.folio}));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = NULL, ACUSECANCELACION = 'previo' "
                                             "WHERE SERIE = ? AND FOLIO = ?"),
                              {m_doc.serie, m_doc.folio}));
        QFile::remove(archivo(QStringLiteral("CancelXMLAcuse")));
        m_pac.setCancelacionRetencion(c.respuesta);
        const ResultadoCancelacionDocumento r =
            CancelarRetencionesMultiPac(m_emp.contexto(), m_doc.serie, m_doc.folio, QStringLiteral("02"), {});
        EXPECT_TRUE(r.mensaje.startsWith(QLatin1String(c.mensaje))) << r.mensaje.toStdString();
        // The answer's own words only, whatever the HTTP status.
        EXPECT_FALSE(r.mensaje.contains(QLatin1String("Error Codigo de Estado"))) << r.mensaje.toStdString();
        EXPECT_EQ(dato("CODIGOCANCELACION").trimmed(), QLatin1String(c.codigo));
        EXPECT_EQ(cancelada(), c.cancelada ? 1 : 0);
        EXPECT_EQ(r.cancelada, c.cancelada);
        if (c.acuse)
            EXPECT_TRUE(dato("ACUSECANCELACION").contains(QLatin1String(c.acuse))) << dato("ACUSECANCELACION").toStdString();
        else
            EXPECT_EQ(dato("ACUSECANCELACION"), QLatin1String("previo"));
        // The operation of the withholding service, with the signed request.
        EXPECT_EQ(m_pac.ultimoEspacioNombres(), FakeAteb::kEspacioNombresCancelaRet);
        EXPECT_TRUE(m_pac.ultimoCfdi().contains(dato("UUID").toUtf8()));
        // Only an acknowledgement makes the acuse file and the stored acuse.
        QFile f(archivo(QStringLiteral("CancelXMLAcuse")));
        EXPECT_EQ(f.exists(), c.cancelada);
        if (c.cancelada) {
            // The whole answer as read, its SOAP envelope and the SAT's acuse in it.
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray guardado = f.readAll();
            EXPECT_TRUE(guardado.contains("Envelope")) << guardado.toStdString();
            EXPECT_TRUE(guardado.contains(m_pac.ultimoAcuse())) << guardado.toStdString();
            EXPECT_EQ(dato("ACUSECANCELACION").toUtf8(), guardado);
        }
        // The request stays beside the receipt only while no answer was read.
        EXPECT_EQ(QFile::exists(archivo(QStringLiteral("CancelXML"))), !*c.codigo);
    }
}

// The PAC's refusal, or an answer it cannot read, is told in the error box
// under the withholding road's title, from the cancellation window's request.
TEST_F(RetencionesAteb, ElRechazoDeLaCancelacionSeDiceBajoNUVCFDIR)
{
    ASSERT_TRUE(timbrar().timbrado());
    DocumentoACancelar doc;
    doc.sucursal = db().scalar(QStringLiteral("SELECT SUCURSAL FROM RETENCIONES WHERE SERIE = ? AND FOLIO = ?"),
                               {m_doc.serie, m_doc.folio})
                       .toString();
    doc.serie = m_doc.serie;
    doc.folio = m_doc.folio;
    doc.total = QStringLiteral("0");
    doc.uuid = dato("UUID");
    doc.tipoDocumento = QStringLiteral("RETENCIONES");
    const struct {
        FakeAteb::CancelacionRetencion respuesta;
        QString texto;
    } casos[] = {
        {{{}, QStringLiteral("Error: el UUID no es valido"), 200},
         QStringLiteral("Error al Procesar la Cancelacion: Detalles: Error: el UUID no es valido")},
        {{{}, {}, 500}, QStringLiteral("Error al procesar la cancelacion, consulte soporte tecnico NUV: Detalles: ")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto.toStdString());
        m_pac.setCancelacionRetencion(c.respuesta);
        CancelacionMotivo motivo(m_emp.contexto(), doc, test::EmpresaReal::kUsuario, test::EmpresaReal::kEquipo);
        ASSERT_TRUE(motivo.cargar());
        const ResultadoEnvio r = motivo.enviar(QStringLiteral("02"), {});
        ASSERT_TRUE(r.enviado) << r.texto.toStdString();
        ASSERT_TRUE(r.delPac) << r.cancelacion.mensaje.toStdString();
        EXPECT_TRUE(r.delPac->texto.startsWith(c.texto)) << r.delPac->texto.toStdString();
        EXPECT_EQ(r.delPac->icono, AvisoPac::Icono::Error);
        EXPECT_EQ(r.delPac->titulo, QStringLiteral("NUVCFDIR"));
    }
}

TEST_F(RetencionesAteb, SinConexionNadaSeGuardaYLaSolicitudQueda)
{
    ASSERT_TRUE(timbrar().timbrado());
    // A port nobody listens on.
    FakeAteb cerrado;
    ASSERT_TRUE(cerrado.start());
    const QString url = cerrado.urlCancelaRetenciones();
    cerrado.stop();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLPOSTRETCAN = ? WHERE PAC = 'ATEB'"), {url}));
    const ResultadoCancelacionDocumento r =
        CancelarRetencionesMultiPac(m_emp.contexto(), m_doc.serie, m_doc.folio, QStringLiteral("02"), {});
    EXPECT_TRUE(r.mensaje.startsWith(QStringLiteral("Error al procesar la cancelacion, consulte soporte tecnico NUV: Detalles: ")))
        << r.mensaje.toStdString();
    // Details of an empty answer: nothing of the transport's own words.
    EXPECT_FALSE(r.mensaje.contains(QLatin1String("ERROR_INTERNET"))) << r.mensaje.toStdString();
    EXPECT_TRUE(dato("CODIGOCANCELACION").trimmed().isEmpty());
    EXPECT_EQ(cancelada(), 0);
    EXPECT_TRUE(QFile::exists(archivo(QStringLiteral("CancelXML"))));
}

// An account never set stops before anything is sent, in the withholding
// road's own words, followed by where the account is captured.
TEST_F(RetencionesAteb, SinCuentaDelPacNadaSeEnvia)
{
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET USUARIOPAC = NULL")));
    const stamping::ResultadoTimbrado r = timbrar();
    EXPECT_FALSE(r.timbrado());
    EXPECT_TRUE(r.mensaje.startsWith(QStringLiteral("Debe especificar usuario y contraseña para timbrado, NUVFAC\n")))
        << r.mensaje.toStdString();
    EXPECT_TRUE(r.mensaje.contains(stamping::kCorregirCuentaAteb)) << r.mensaje.toStdString();
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("GeneraTimbre")), 0);
    EXPECT_TRUE(dato("UUID").trimmed().isEmpty());
}

// Nor is a cancellation sent without it; the signed request stays.
TEST_F(RetencionesAteb, SinCuentaDelPacNoSeCancela)
{
    ASSERT_TRUE(timbrar().timbrado());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET PASSWORDPAC = NULL")));
    const ResultadoCancelacionDocumento c =
        CancelarRetencionesMultiPac(m_emp.contexto(), m_doc.serie, m_doc.folio, QStringLiteral("02"), {});
    EXPECT_EQ(c.mensaje, QStringLiteral("Debe especificar usuario y contraseña para timbrado"));
    EXPECT_EQ(m_pac.peticiones(QStringLiteral("CancelacionSimple")), 0);
    EXPECT_TRUE(dato("CODIGOCANCELACION").trimmed().isEmpty());
    EXPECT_TRUE(QFile::exists(archivo(QStringLiteral("CancelXML"))));
}

} // namespace
