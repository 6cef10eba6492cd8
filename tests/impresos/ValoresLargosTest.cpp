// Every family of printed layouts with the longest values a document holds:
// folios fiscales of letters only (the widest), the SAT's 20-digit
// certificate number, a receiver named with the 200 characters the customer
// catalogue holds, 40 lines of long descriptions, 20 related CFDIs and a
// receipt of two payments for 20 invoices. Documents are captured and stamped as a user makes them, printed
// through the drivers on the 4.0, 3.3, 3.2, complement and customer layouts,
// and each file is read back: every value whole, no word over another.

#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "ImpresoComplementoApoyo.h"
#include "PagosReal.h"

#include "app/Modulos.h"
#include "complements/INE.h"
#include "customers/Clientes.h"
#include "platform/report/FieldFormat.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "printing/Cliente46Factura.h"
#include "printing/Cliente46Retenciones.h"
#include "printing/DatosImpresion.h"
#include "printing/Factura40.h"
#include "printing/ImprimirNota.h"
#include "printing/ImprimirRetenciones.h"
#include "printing/customer_variants/halvik/HalvikFactura.h"
#include "printing/customer_variants/halvik/HalvikNota.h"
#include "printing/customer_variants/halvik/HalvikPago.h"
#include "printing/variants/FacturaAnterior33.h"
#include "printing/variants/PagoQUVR.h"
#include "shell/common/AmountInWords.h"
#include "shell/main/Permisos.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "pagos/CargadorPago40.h"

#include <QRegularExpression>
#include <QUuid>

using namespace nuv;
using test::EmpresaReal;
using text::Decimal;

namespace {

// Articles created and lines per document. It has to stay below 100: clave pads to two digits, and
// with a third digit LARGO-10 would also be found inside LARGO-100.
constexpr int kLineas = 40;
// Serves twice: as the related folios on each long document and as the PPD invoices the receipt
// pays. It may not exceed kLineas, because PPD invoice i sells article clave(i + 1).
constexpr int kRelacionados = 20;

// The receiver's name at the 200 characters the customer catalogue holds
// (the CFDI would take 300; the catalogue refuses more than 200).
constexpr int kLargoNombre = 200;

// Grows a 58-character base by a 37-character suffix until it reaches the limit, then cuts it to
// exactly kLargoNombre. Here 58 + 4 x 37 = 206, and the cut drops " NORTE", so the name ends in
// "DEL".
QString nombreLargo()
{
    QString s = QStringLiteral("COMERCIALIZADORA INTERNACIONAL DE REFACCIONES INDUSTRIALES");
    while (s.size() < kLargoNombre)
        s += QStringLiteral(" Y SERVICIOS ESPECIALIZADOS DEL NORTE");
    s.truncate(kLargoNombre);
    // A blank in last place could be trimmed on the way to the CFDI and leave the name one short,
    // so it is replaced rather than removed and the length stays at the limit. Matters when the
    // base text, the suffix or the limit changes.
    if (s.endsWith(u' '))
        s[kLargoNombre - 1] = u'X';
    return s;
}

// A folio fiscal of letters only, distinct for each n.
QString uuidDeLetras(int n)
{
    // A version 5 UUID is computed from its name, so the same n gives the same folio on every run.
    QString u = QUuid::createUuidV5(QUuid(), QString::number(n)).toString(QUuid::WithoutBraces).toUpper();
    for (QChar& c : u) {
        // Digits fold onto the six hexadecimal letters: 0 to 5 become A to F and 6 to 9 start
        // again at A, so 7 becomes B. Hyphens and existing letters stay, which keeps the
        // 8-4-4-4-12 shape.
        if (c.isDigit())
            c = QChar(u'A' + (c.unicode() - u'0') % 6);
    }
    return u;
}

// Key of article i, padded to two digits: clave(3) is LARGO-03. Equal widths keep one key from
// being part of another, so searching for LARGO-01 cannot be satisfied by LARGO-10.
QString clave(int i)
{
    return QStringLiteral("LARGO-%1").arg(i, 2, 10, QLatin1Char('0'));
}

// What one printed file must hold.
struct Espera {
    bool nombre = true;       // the receiver's 300 characters
    bool lineas = true;       // every one of the 40 article keys
    bool relacionados = true; // every related folio fiscal
    bool timbre = true;       // the document's folio fiscal and the SAT certificate
    bool totales = true;      // "SUBTOTAL" and "TOTAL:" on the page where the totals print
    // The seal's caption; the 3.3 invoices and transfer take it off on the
    // pages before the one their line count estimates as the last.
    bool leyendaSello = true;
    // "IVA:" and "ISR:" each with the document's transferred IVA and
    // withheld ISR, as the layouts that print one line per tax show them.
    bool porImpuesto = false;
    // Searched in the text that keeps the page layout, so each of these has to print unbroken on
    // one line.
    QStringList otros;        // further values, each whole
};

// What the test needs to print a stamped document again and to recognise it on paper. The table
// name picks the driver in imprime and, when no layout is given, the output folder as well.
struct Documento {
    QString tabla, serie;
    // Stays 0 in a default Documento, which is what looking up an unknown name in docs returns;
    // the test checks for it before printing.
    qint32 folio = 0;
    QString uuid;
    // The folios that must appear on the print: the related CFDIs of an invoice, note or transfer,
    // or the paid invoices of the receipt. Empty for the withholding.
    QStringList relacionados;
};

// State shared by the whole suite, since capturing and stamping the documents is done once and the
// test only prints them. Members are destroyed in reverse order, so the database, declared first,
// outlives the company and the PAC that work on it.
struct Datos {
    std::unique_ptr<test::TestDatabase> base;
    test::EmpresaTimbrado emp;
    test::FakeAteb pac;
    stamping::ContextoPac ctx;
    QMap<QString, Documento> docs;
    QString nombre = nombreLargo();
    // Two different outcomes for SetUp: a text in skip means the environment lacks something and
    // the test is skipped, a text in error means the preparation broke and the test fails.
    QString skip, error;
};

// Valid only between SetUpTestSuite and TearDownTestSuite. The static helpers and the stamping
// hook read it directly, so none of them may run outside that span.
Datos* s = nullptr;

class ValoresLargos : public ::testing::Test {
protected:
    // Runs once before the tests. It leaves its result in skip or error instead of asserting, and
    // SetUp turns that into a skip or a failure for each test.
    static void SetUpTestSuite()
    {
        s = new Datos;
        s->base = test::TestDatabase::create(&s->skip);
        if (!s->base)
            return;
        // Checked before prepara, so that a machine without the tools skips at once and does not
        // capture and stamp every document first.
        if (test::satDir().isEmpty() || !test::TestTls::instance() || !test::HerramientaFaltante().isEmpty()) {
            s->skip = QStringLiteral("../shared/sat, the test CA, pdftotext, pdftoppm or zbarimg is not available");
            return;
        }
        // The suite can be set up more than once in a process, as with --gtest_repeat, while the
        // application hooks need installing only once; the flag outlives Datos for that reason.
        static bool ganchos = false;
        if (!ganchos)
            app::instalaGanchos();
        ganchos = true;
        s->error = prepara();
    }
    static void TearDownTestSuite()
    {
        delete s;
        s = nullptr;
    }
    void SetUp() override
    {
        // Comes before the look at error: when skip is set, prepara never ran and there are no
        // documents to print.
        if (!s->skip.isEmpty())
            GTEST_SKIP() << s->skip.toStdString();
        if (test::overprintsTool().isEmpty())
            GTEST_SKIP() << "../shared/pdf/overprints is not present";
        ASSERT_TRUE(s->error.isEmpty()) << s->error.toStdString();
    }

    static db::Db& db() { return s->emp.db(); }
    static EmpresaReal& emp() { return s->emp.empresa(); }

    // The company, the long receiver, 40 articles and every document.
    static QString prepara()
    {
        // Every step below writes its reason into this one string, and the step that fails returns
        // it with a prefix naming the stage.
        QString e;
        test::FakeAteb::Opciones o;
        // Makes the fake PAC hand out folios fiscales of letters only. Set before it starts, so
        // that the first document stamped already has one.
        o.uuidDeLetras = true;
        s->pac.setOpciones(o);
        test::PagosReal pagos(emp());
        // The chain stops at the first failure and its order counts: the company is created in the
        // database, the PAC starts listening, the company is pointed at it, and only then are the
        // payments prepared.
        if (!s->emp.crear(*s->base, &e) || !s->pac.start() || !s->emp.apuntaA(s->pac, &e) || !pagos.preparar(&e))
            return QStringLiteral("company: ") + e;
        s->ctx = s->emp.contexto();
        // Done before any capture, so that all the documents are issued to the long name.
        if (!renombraCliente(&e))
            return e;
        // The articles have to exist before the captures that sell them by key. The high price
        // gives wide amounts: 1,001 units at 1,234,567.89 come to 1,235,802,457.89.
        for (int i = 1; i <= kLineas; ++i) {
            const QString descripcion = QStringLiteral("REFACCION %1 PARA BOMBA CENTRIFUGA DE ACERO INOXIDABLE CON SELLO MECANICO, "
                                                       "BRIDAS DE 4 PULGADAS Y MOTOR TRIFASICO DE 15 HP, MODELO INDUSTRIAL")
                                            .arg(i);
            if (!emp().agregaArticulo(clave(i), descripcion, QStringLiteral("1234567.89"), QStringLiteral("31161500"),
                                      QStringLiteral("H87"), &e, i % 2 == 0))
                return QStringLiteral("article: ") + e;
        }
        // Relation type 04, replacement of earlier CFDIs, suits the invoice; the credit note
        // changes its own copies to 01 below.
        QList<invoicing::Relacionado> relacionados;
        QStringList uuids;
        for (int i = 0; i < kRelacionados; ++i) {
            uuids << uuidDeLetras(i);
            relacionados.append({QStringLiteral("04"), uuids.last()});
        }
        QList<EmpresaReal::Linea> lineas;
        for (int i = 1; i <= kLineas; ++i)
            lineas.append({clave(i), QString::number(1000 + i), {}});

        // Base of the other three captures. They are copied from it, so anything they must share
        // has to be set before those copies are made.
        EmpresaReal::Captura factura;
        factura.lineas = lineas;
        factura.relacionados = relacionados;
        EmpresaReal::Captura nota = factura;
        nota.documento = invoicing::kNotaCredito;
        nota.usoCFDI = QStringLiteral("G02");
        for (auto& r : nota.relacionados)
            r.tipoRelacion = QStringLiteral("01");
        // A transfer CFDI moves goods without charging for them: the SAT wants currency XXX and
        // amounts of zero, hence the price of 0 on each line.
        EmpresaReal::Captura traslado = factura;
        traslado.documento = invoicing::kTraslado;
        traslado.moneda = QStringLiteral("XXX");
        traslado.usoCFDI = QStringLiteral("S01");
        for (auto& l : traslado.lineas)
            l.precio = QStringLiteral("0");
        EmpresaReal::Captura ine = factura;
        ine.complementos = QStringLiteral("INE");
        // The complement is saved first, under a temporary folio, and the invoice refers to it by
        // that number; 0 means it could not be saved.
        ine.folioTempINE = estagaINE(&e);
        if (!ine.folioTempINE)
            return QStringLiteral("INE: ") + e;
        // The names in the first column become the keys of docs, and the test's table of cases
        // looks documents up by them.
        const struct {
            const char* nombre;
            EmpresaReal::Captura captura;
            const char* tabla;
        } capturas[] = {{"factura", factura, "FACTURAS"}, {"nota", nota, "NOTASCRED"},
                        {"traslado", traslado, "TRASLADOS"}, {"ine", ine, "FACTURAS"}};
        for (const auto& c : capturas) {
            Documento d;
            if (!genera(c.captura, QLatin1String(c.tabla), &d, &e))
                return QStringLiteral("%1: %2").arg(QLatin1String(c.nombre), e);
            // Set after genera, which overwrites the whole Documento and leaves this list empty.
            d.relacionados = uuids;
            s->docs.insert(QLatin1String(c.nombre), d);
        }

        // Twenty PPD invoices, paid by two payments of ten each.
        QList<test::PagosReal::Pago> pagosRecibo(2);
        QStringList pagadas;
        // Invoices to be paid later: PPD goes with payment form 99, to be defined, as the SAT
        // requires. They are stamped here because the receipt cites their folios fiscales.
        for (int i = 0; i < kRelacionados; ++i) {
            EmpresaReal::Captura c;
            c.lineas = {{clave(i + 1), QStringLiteral("1"), {}}};
            c.metodoPago = QStringLiteral("PPD");
            c.formaPago = QStringLiteral("99");
            Documento d;
            if (!genera(c, QStringLiteral("FACTURAS"), &d, &e))
                return QStringLiteral("PPD invoice: ") + e;
            const EmpresaReal::Guardado g{d.serie, d.folio};
            // Even i goes to the first payment and odd i to the second, ten invoices each, so each
            // payment adds up to 10 x 100.25 = 1,002.50.
            pagosRecibo[i % 2].doctos.append({g, Decimal::fromString(QStringLiteral("100.25"))});
            pagadas << test::PagosReal::uuidDe(g);
        }
        // Only the second payment carries it, and the test expects this same text through
        // recibo.otros; change both together.
        pagosRecibo[1].numOperacion = QStringLiteral("OPERACION-0000000000000000001");
        const EmpresaReal::Guardado recibo = pagos.recibo(pagosRecibo, &e);
        if (recibo.folio == 0)
            return QStringLiteral("receipt: ") + e;
        cfdi40::ContextoGeneracion ctx;
        ctx.series = &emp().registro();
        ctx.usuario = EmpresaReal::kUsuario;
        ctx.equipo = EmpresaReal::kEquipo;
        const cfdi40::ResultadoGeneracion r =
            pagos::GenerarCFDIPago(db(), ctx, recibo.serie, qint32(recibo.folio), cfdi40::ModoGeneracion::Generar, ganchos());
        // A receipt that was generated but not stamped counts as a failure too, since it has no
        // folio fiscal to look for. Both the generator's errors and the PAC's message are
        // reported.
        if (!r.timbrado)
            return QStringLiteral("receipt: ") + r.errores.join(u'\n') + r.timbre.mensaje;
        s->docs.insert(QStringLiteral("pago"), {QStringLiteral("PAGOS"), recibo.serie, qint32(recibo.folio),
                                                uuidDe(recibo.serie, qint32(recibo.folio)), pagadas});

        // The withholding receipt of the same receiver, stamped by the PAC's
        // withholding service at the addresses its settings name.
        const auto ajustes = settings::Store::open();
        if (!ajustes || !ajustes->setValue(stamping::kAjusteAtebEspacioNombresRetenciones, test::FakeAteb::kEspacioNombresRetenciones)
            || !db().exec(QStringLiteral("UPDATE PACS SET URLSOAPRET = ?, URLPOSTRET = ? WHERE PAC = 'ATEB'"),
                          {test::FakeAteb::kEspacioNombresRetenciones + QStringLiteral("GeneraTimbre"), s->pac.urlRetenciones()}))
            return QStringLiteral("withholding service: ") + db().lastError();
        const std::optional<test::DocumentoSellado> ret = s->emp.retencion(&e);
        if (!ret)
            return QStringLiteral("withholding: ") + e;
        // Withholdings are stamped through their own call and not through the ganchos hook. The
        // settings above have to be in place by now, because they lead this call to the fake
        // service.
        const stamping::ResultadoTimbrado t = stamping::TimbrarRetencionesMultiPac(s->ctx, ret->serie, ret->folio);
        if (!t.timbrado())
            return QStringLiteral("withholding: ") + t.mensaje;
        s->docs.insert(QStringLiteral("retencion"), {QStringLiteral("RETENCIONES"), ret->serie, ret->folio, uuidDe(ret->serie, ret->folio), {}});
        return {};
    }

    // Sends the stamping step of the generator to the fake PAC. The lambda captures nothing and
    // reads s->ctx when called, so the context must be filled before the first document is
    // generated.
    static cfdi40::GanchosGeneracion ganchos()
    {
        cfdi40::GanchosGeneracion g;
        g.timbrar = [](const QString& serie, qint32 folio) { return stamping::TimbrarDocumento(s->ctx, serie, folio); };
        return g;
    }

    // Reads the folio fiscal from the database, where stamping recorded it, so the print is
    // compared with what was stored.
    static QString uuidDe(const QString& serie, qint32 folio)
    {
        return db().scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}).toString();
    }

    // Captures and stamps one document. Only on success is *d filled, with relacionados empty; on
    // failure *d is untouched and *e holds the reason.
    static bool genera(const EmpresaReal::Captura& c, const QString& tabla, Documento* d, QString* e)
    {
        const EmpresaReal::Guardado g = emp().captura(c, e);
        if (g.folio == 0)
            return false;
        const cfdi40::ResultadoGeneracion r = emp().genera(g, cfdi40::ModoGeneracion::Generar, ganchos());
        if (!r.timbrado) {
            *e = r.errores.join(u'\n') + r.timbre.mensaje;
            return false;
        }
        *d = {tabla, g.serie, qint32(g.folio), uuidDe(g.serie, qint32(g.folio)), {}};
        return true;
    }

    // The receiver of every document takes the long name in the customer
    // editor, as a user renames a customer.
    static bool renombraCliente(QString* error)
    {
        // Keeps message boxes from being shown and holds their texts, which are added to the error
        // if the save is refused.
        ui::ScopedRecordingMessages rec;
        customers::EditorCliente e;
        e.accion = customers::Accion::Modificar;
        if (!customers::CargaCatalogosCliente(db(), e, error))
            return false;
        for (const customers::Cliente& c : customers::LeeClientes(db(), error)) {
            if (c.rfc == EmpresaReal::kRfcCliente)
                customers::CargaDesdeFila(e, c);
        }
        // Assigned after the loop, because loading the customer's row into the editor would
        // otherwise put the old name back.
        e.datos.contribuyente = s->nombre;
        // Answers 1 to every permission asked for, so the save does not depend on the rights set
        // up for the test user.
        struct Permitido : shell::FuentePermisos {
            void cargar() override {}
            int valor(const QString&) const override { return 1; }
            QString usuario() const override { return EmpresaReal::kUsuario; }
        } permisos;
        const customers::ResultadoGuardar r = customers::GuardaCliente(db(), e, permisos);
        if (!r.ok())
            *error = QStringLiteral("customer: ") + r.error + rec.box.texts().join(u'\n');
        return r.ok();
    }

    // Captures an INE complement and returns its temporary folio, or 0 on failure. The folio is
    // read from llave only after guardarTemporal has succeeded, since that call assigns it.
    static qint64 estagaINE(QString* error)
    {
        complements::CapturaINE c;
        c.procesoElegido(QStringLiteral("Campaña"));
        c.entidad = QStringLiteral("JAL - JALISCO");
        c.ambito = QStringLiteral("Local");
        c.claveContabilidad = QStringLiteral("123456");
        c.registrar();
        complements::LlaveCaptura llave{0, EmpresaReal::kUsuario};
        return c.guardarTemporal(db(), llave, error) ? llave.folioTemp : 0;
    }

    // Any layout by name, whichever family it belongs to.
    static std::shared_ptr<printing::ReporteDocumento> diseno(const QString& nombre)
    {
        using namespace printing;
        // Each factory answers null for a name outside its family, and the search moves on to the
        // next. The two Halvik layouts below are built by name, and whatever is left goes to the
        // 4.0 factory, whose answer is final.
        if (auto d = CrearDisenoAnterior(db(), nombre))
            return d;
        if (auto d = CrearDisenoCliente46(db(), nombre))
            return d;
        if (auto d = CrearFacturaHalvik(db(), nombre))
            return d;
        if (auto d = CrearVarianteNotaPago(db(), nombre))
            return d;
        if (nombre == QLatin1String("ArNotas33Halvik"))
            return std::make_shared<ArNotas33Halvik>(db());
        if (nombre == QLatin1String("ArPago33Halvik"))
            return std::make_shared<ArPago33Halvik>(db());
        return CrearDiseno40(db())(nombre);
    }

    // Prints the document on the layout (empty: the driver's own) into
    // its folder; the file's path.
    static QString imprime(const Documento& d, const QString& layout, QString* error)
    {
        // One folder per layout, so the same credit note printed on ArNotas33 and ArNotas32 gives
        // two files. Without a layout the folder is the table's, where the plain and INE invoices
        // differ by series and folio.
        const QString carpeta = test::CarpetaPdf(QStringLiteral("largos/") + (layout.isEmpty() ? d.tabla : layout)) ;
        QDir().mkpath(carpeta);
        const QString pdf = carpeta + d.serie + QString::number(d.folio) + QStringLiteral(".PDF");
        // A file left by an earlier run would satisfy the existence check below even if this print
        // wrote nothing.
        QFile::remove(pdf);
        printing::ResultadoImpresion r;
        // Withholdings have drivers of their own that take no layout factory, so here the layout
        // name only chooses between the two drivers.
        if (d.tabla == QLatin1String("RETENCIONES")) {
            printing::ArgumentosRetencion a;
            a.serie = d.serie;
            a.folio = d.folio;
            a.opcion = 1;
            a.rutaSalida = carpeta;
            r = layout == QLatin1String("ArRetencionesV2") ? printing::ImprimirRetencionesV2(db(), a) : printing::ImprimirRetencion(db(), a);
        } else {
            printing::ArgumentosImpresion a;
            // The 3.x layouts are opened as for a document issued before 4.0.
            a.version = layout.contains(QLatin1String("33")) || layout.contains(QLatin1String("32")) ? QString() : QStringLiteral("4.0");
            a.serie = d.serie;
            a.folio = d.folio;
            a.opcion = 1;
            a.desglose = 1;
            printing::ServiciosImpresion sv;
            // The driver asks for a layout by name; a given layout replaces whatever it asks for,
            // and an empty one lets the request through. This is how a 4.0 document gets printed
            // on an older design.
            sv.crearDiseno = [layout](const QString& pedido) { return diseno(layout.isEmpty() ? pedido : layout); };
            sv.importeConLetra = &shell::ImporteConLetra;
            sv.carpetaPrograma = emp().carpetaPrograma();
            r = printing::ImprimirDocumento40(db(), d.tabla, a, carpeta, sv);
        }
        if (!r.ok) {
            *error = r.error;
            return {};
        }
        // The driver can report success without a file at the expected path, so this is a failure
        // of its own with its own message.
        if (!QFile::exists(pdf)) {
            *error = QStringLiteral("no PDF at ") + pdf;
            return {};
        }
        return pdf;
    }
};

} // namespace

TEST_F(ValoresLargos, CadaFamiliaImprimeCadaValorCompletoSinEncimarse)
{
    // The expectations differ from the defaults only in what a family of layouts does not print,
    // or prints in addition. Each case in the table below takes one of them.
    const Espera todo;
    Espera sinRelacionados;
    sinRelacionados.relacionados = false;
    Espera recibo;
    // A receipt lists payments, not articles. Its relacionados stay on and stand for the twenty
    // paid invoices.
    recibo.lineas = recibo.totales = false;
    recibo.otros = {QStringLiteral("OPERACION-0000000000000000001")};
    Espera estimada;
    estimada.leyendaSello = false;
    Espera sinRelacionadosEstimada = sinRelacionados;
    sinRelacionadosEstimada.leyendaSello = false;
    Espera retencion;
    // Leaves the stamp and the seal's caption to check; the name is left out further down, by
    // table.
    retencion.lineas = retencion.relacionados = retencion.totales = false;
    Espera impuestos;
    impuestos.porImpuesto = true;
    Espera estimadaImpuestos = estimada;
    estimadaImpuestos.porImpuesto = true;
    // One stamped document serves many layouts, so a new layout needs only a row here, with a
    // document name that prepara stores.
    const struct {
        const char* documento;
        const char* layout; // empty: the driver's own
        Espera espera;
    } casos[] = {
        // CFDI 4.0
        {"factura", "", impuestos},
        {"nota", "", impuestos},
        {"nota", "ArNotas40", impuestos},
        {"traslado", "", todo},
        {"ine", "", todo},
        {"pago", "", recibo},
        {"retencion", "", retencion},
        {"retencion", "ArRetencionesV2", retencion},
        // CFDI 3.3 and 3.2, and the customers' own copies
        {"factura", "ArFactura33", estimadaImpuestos},
        {"factura", "ArFactura33INE", estimada},
        {"factura", "ArFactura33VU", estimada},
        {"factura", "ArFactura33Halvik", estimadaImpuestos},
        {"factura", "ArFactura33QUVR781115KJ2", estimadaImpuestos},
        {"factura", "ArFactura33Corvalo", estimada},
        {"factura", "ArFactura32", sinRelacionadosEstimada},
        {"nota", "ArNotas33", impuestos},
        {"nota", "ArNotas33Halvik", impuestos},
        {"nota", "ArNotas33QUVR781115KJ2", impuestos},
        {"nota", "ArNotas33Corvalo", todo},
        {"nota", "ArNotas33Fixed", impuestos},
        {"nota", "ArNotas32", sinRelacionados},
        {"traslado", "ArTraslado33", estimada},
        {"pago", "ArPago33", recibo},
        {"pago", "ArPago33Halvik", recibo},
        {"pago", "ArPago33QUVR781115KJ2", recibo},
    };
    const QString checker = test::overprintsTool();
    for (const auto& c : casos) {
        const QString layout = QLatin1String(c.layout);
        SCOPED_TRACE(std::string(c.documento) + " " + c.layout);
        const Documento d = s->docs.value(QLatin1String(c.documento));
        // A missing document or PDF ends the test here, as nothing could be read back. The checks
        // on the printed text use EXPECT, so one faulty layout does not hide the others.
        ASSERT_GT(d.folio, 0);
        QString error;
        const QString pdf = imprime(d, layout, &error);
        ASSERT_FALSE(pdf.isEmpty()) << error.toStdString();

        // An empty report means no word was found over another; comparing it as text puts the
        // overlapping words in the failure message.
        EXPECT_EQ(test::Sobreimpresiones(checker, pdf).toStdString(), "");
        // With -layout the words of a printed line stay on one line of text, so finding a value
        // here also proves it was not broken across lines.
        const QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"),
                                                                         QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
        // In drawing order each value's lines follow each other, whatever
        // prints beside them.
        const QString plano = test::SinBlancos(
            test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}));
        const Espera& e = c.espera;
        if (e.timbre) {
            EXPECT_TRUE(texto.contains(d.uuid)) << "folio fiscal " << d.uuid.toStdString() << " whole on one line";
            EXPECT_TRUE(texto.contains(test::FakeAteb::kCertificadoSat)) << "the SAT certificate number whole";
        }
        // The long name may wrap, so it is compared without blanks in the drawing-order text,
        // where its pieces are contiguous.
        if (e.nombre && d.tabla != QLatin1String("RETENCIONES"))
            EXPECT_TRUE(plano.contains(test::SinBlancos(s->nombre))) << "the receiver's name whole";
        if (e.lineas) {
            for (int i = 1; i <= kLineas; ++i)
                EXPECT_TRUE(texto.contains(clave(i))) << clave(i).toStdString();
        }
        if (e.relacionados) {
            for (const QString& u : d.relacionados)
                EXPECT_TRUE(texto.contains(u)) << "related " << u.toStdString();
        }
        // Captions print with their values, on whichever page that is.
        EXPECT_EQ(texto.contains(QStringLiteral("SELLO DIGITAL DEL EMISOR")), e.leyendaSello);
        // (The 3.2 note writes them "Subtotal:" and "Total:".)
        if (e.totales) {
            // Case is ignored so that one check covers both ways of writing the caption.
            EXPECT_TRUE(texto.contains(QStringLiteral("SUBTOTAL"), Qt::CaseInsensitive));
            EXPECT_TRUE(texto.contains(QStringLiteral("TOTAL:"), Qt::CaseInsensitive));
        }
        for (const QString& o : e.otros)
            EXPECT_TRUE(texto.contains(o)) << o.toStdString();
        // The line taxes as the capture stored them, each on its own line.
        if (e.porImpuesto) {
            // Pairs the caption on paper with the class of tax stored in the database: IVA is the
            // transferred one and ISR the withheld one.
            for (const auto& [titulo, clase] : {std::pair{"IVA", "Traslado"}, std::pair{"ISR", "Retencion"}}) {
                // Adds the tax over all the document's lines, because the layout prints one total
                // per tax and not one per article.
                const QVariant suma = db().scalar(QStringLiteral("SELECT SUM(IMPORTE) FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND "
                                                                 "RETENCIONOTRASLADO = ?"),
                                                  {d.serie, d.folio, QLatin1String(clase)});
                // Formatted with the report's own function, so 1234.5 is looked for as $1,234.50.
                const QString monto = report::formatValue(QVariant(Decimal::fromVariant(suma).toString()), QStringLiteral("$#,##0.00"));
                // The amount is escaped because $ and the point have a meaning in a pattern. Any
                // run of blanks may separate caption and amount, as the layout text pads the gap
                // between columns.
                EXPECT_TRUE(QRegularExpression(QStringLiteral("%1:\\s+%2").arg(QLatin1String(titulo), QRegularExpression::escape(monto)))
                                .match(texto)
                                .hasMatch())
                    << titulo << " " << monto.toStdString();
            }
        }
    }
}
