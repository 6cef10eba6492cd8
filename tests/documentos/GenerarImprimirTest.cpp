// Generate as a user presses it: an invoice, a credit note, a transfer and a
// payment receipt captured in their windows through the controls, stamped by
// the local Ateb PAC and printed to the series' folder; each PDF carries its
// folio fiscal, the stamp's cadena and the SAT's QR, and the mail sent from
// the issued-documents browser right after takes the PDF and the XML to the
// local SMTP server. A printout that cannot be written is told apart and
// the stamp stays. Both engines.

#include "Apoyo.h"
#include "PagosReal.h"
#include "SuiteAteb.h"
#include "../lines/Teclado.h"

#include "company/EmpresaDatos.h"
#include "documentos/EnvioCorreo.h"
#include "documentos/frmDocumentos.h"
#include "invoicing/frmFacturar.h"
#include "lines/frmDetFactura.h"
#include "pagos/frmFacturar_Pagos.h"
#include "platform/report/Viewer.h"
#include "platform/ui/MessageBox.h"
#include "printing/ReporteDocumento.h"
#include "shell/main/Comandos.h"
#include "shell/main/Permisos.h"
#include "support/FakeSmtpServer.h"
#include "support/SalidaProceso.h"
#include "support/RelojMexico.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace nuv;
using test::EmpresaReal;

namespace {

using test::lee;

// Picks the entry that starts with the key, as a click on the list does.
void eligeClave(QComboBox *combo, const QString &clave)
{
    const int i = combo->findText(clave, Qt::MatchStartsWith);
    ASSERT_GE(i, 0) << combo->objectName().toStdString() << ": " << clave.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

class Permisos : public shell::FuentePermisos {
public:
    void cargar() override {}
    int valor(const QString &flag) const override { return flag == u"p_todo" ? 0 : 1; }
    QString usuario() const override { return EmpresaReal::kUsuario; }
};

struct Generado {
    QString tabla, tipo, serie;
    qint32 folio = 0;
};

class GenerarImprimir : public test::SuiteEmpresaAteb {
protected:
    void SetUp() override
    {
        SuiteEmpresaAteb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!test::TestTls::instance())
            GTEST_SKIP() << "the test CA is not available";
        if (db().scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = 'P'")).toInt() == 0) {
            QString e;
            ASSERT_TRUE(test::PagosReal(emp()).preparar(&e)) << e.toStdString();
        }
        // The customer's address for the mail.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLIENTES SET CORREO = 'cliente@example.com' WHERE RFC = ?"),
                              {EmpresaReal::kRfcCliente}));
    }
    void TearDown() override
    {
        documentos::EstablecerMostrarCorreo({});
        SuiteEmpresaAteb::TearDown();
    }

    invoicing::ContextoCaptura contexto()
    {
        invoicing::ContextoCaptura c;
        c.usuario = EmpresaReal::kUsuario;
        c.nombrePC = EmpresaReal::kEquipo;
        c.carpetaPrograma = emp().carpetaPrograma();
        c.series = std::shared_ptr<const signing::RegistroSeries>(&emp().registro(), [](auto *) {});
        const stamping::ContextoPac pac = s_emp->contexto();
        c.timbrar = [pac](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(pac, serie, folio); };
        return c;
    }

    // One line through the line dialog: the article (with the taxes it
    // brings) picked from its list, the quantity typed, "Aceptar"; with
    // `pedimento`, first a customs row on the "Información Aduana" tab.
    void agregaPartida(invoicing::frmFacturar &w, const QString &articulo, const QString &cantidad, bool pedimento = false)
    {
        w.cmdAgregarPartida->click();
        auto *d = qobject_cast<lines::frmDetFactura *>(shell::ventanas().instancia(QStringLiteral("frmDetFactura")));
        ASSERT_NE(d, nullptr);
        d->TxtBusqueda->setText(articulo);
        ASSERT_GE(d->DataGridPartidas->rowCount(), 1) << articulo.toStdString();
        d->DataGridPartidas_DblClick(0);
        lines::test::teclea(d->tdbCantidad, cantidad);
        if (pedimento) {
            ASSERT_NO_FATAL_FAILURE(lines::test::elige(d->txtAduana, QStringLiteral("NUEVO LAREDO, NUEVO LAREDO, TAMAULIPAS.")));
            d->txtPatente->setEditText(QStringLiteral("3001"));
            d->txtNumPedimento->setText(QStringLiteral("4000123"));
            d->DTPFecha->setDate(QDate(2024, 3, 15));
            d->cmdAgregarAduana->click();
            ASSERT_EQ(d->MSFGAduana->rowCount(), 1);
        }
        d->cmdAceptar->click();
        d->close();
    }

    // The issued-documents browser of the company's user.
    documentos::ContextoBrowser contextoBrowser(Permisos &permisos)
    {
        documentos::ContextoBrowser c;
        c.pac = s_emp->contexto();
        c.usuario = EmpresaReal::kUsuario;
        c.equipo = EmpresaReal::kEquipo;
        c.carpetaPrograma = emp().carpetaPrograma();
        c.permisos = &permisos;
        c.consultarAlAbrir = false;
        return c;
    }

    // The document's row selected in the browser after a search by branch,
    // type and folio.
    static void elige(documentos::frmDocumentos &b, const Generado &g)
    {
        b.cmbsucursal()->setCurrentIndex(0);
        b.cmbsucursal_Click();
        b.cmbDocumento()->setCurrentText(g.tipo);
        b.cmbDocumento_Click();
        b.TDBFolio()->setValue(g.folio);
        b.cmdbuscar_Click();
        for (int r = 0; r < b.filas().size(); ++r)
            if (b.filas()[r].serie == g.serie && b.filas()[r].folio == g.folio)
                b.GridDocumentos()->selectRow(r);
    }

    // The receiver and header of a document of that type, as typed and picked.
    void encabezado(invoicing::frmFacturar &w, const QString &tipo, const QString &uso, const QString &moneda,
                    const QString &metodo = QStringLiteral("PUE"), const QString &forma = QStringLiteral("03"))
    {
        w.cmbDocumento->setCurrentText(tipo);
        ASSERT_EQ(w.cmbDocumento->currentText(), tipo);
        eligeClave(w.txtRFC, EmpresaReal::kRfcCliente);
        ASSERT_FALSE(w.txtNombreCliente->currentText().isEmpty());
        // The fill by RFC leaves the regime to the user.
        eligeClave(w.txtRegimenFiscalReceptor, QStringLiteral("601"));
        eligeClave(w.txtTipoDeComprobante, w.txtTipoDeComprobante->itemText(0).left(1));
        if (tipo != invoicing::kTraslado) {
            eligeClave(w.txtMetodoPago, metodo);
            eligeClave(w.txtFormaPago, forma);
        }
        eligeClave(w.txtUsoCFDI, uso);
        eligeClave(w.txtExportacion, QStringLiteral("01"));
        eligeClave(w.txtMoneda, moneda);
    }

    // "Generar Documento": the success line, and the folio it took.
    Generado generar(invoicing::frmFacturar &w, const QString &tabla, const QString &tipo)
    {
        ui::ScopedRecordingMessages rec;
        const QString serie = w.txtSerie->currentText();
        w.cmdGenerar->click();
        const QString dicho = rec.box.texts().join(u'\n');
        EXPECT_TRUE(dicho.contains(QStringLiteral(" GENERADA EXITOSAMENTE"))) << dicho.toStdString();
        EXPECT_FALSE(dicho.contains(QStringLiteral("PDF"))) << dicho.toStdString();
        return {tabla, tipo, serie, qint32(w.FolioDocumento)};
    }

    QString pdf(const Generado &g) { return emp().salida() + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"); }
    QString xml(const Generado &g) { return emp().salida() + g.serie + QString::number(g.folio) + QStringLiteral(".xml"); }
    QString dato(const Generado &g, const char *columna)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(columna)),
                           {g.serie, g.folio})
            .toString();
    }

    // The written PDF holds the folio fiscal, the stamp's cadena and a QR
    // reading as the SAT's verification text; a copy is kept under the
    // build's test-output/pdf.
    void revisaPdf(const Generado &g)
    {
        const QString ruta = pdf(g);
        ASSERT_TRUE(QFile::exists(ruta)) << ruta.toStdString();
        const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                    .absoluteFilePath(QStringLiteral("../../test-output/pdf/generar_%1/").arg(test::testEngineName()));
        QDir().mkpath(carpeta);
        const QString copia = carpeta + QFileInfo(ruta).fileName();
        QFile::remove(copia);
        ASSERT_TRUE(QFile::copy(ruta, copia));
        const QString uuid = dato(g, "UUID");
        ASSERT_FALSE(uuid.isEmpty()) << g.tabla.toStdString();
        QString texto = test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), ruta, QStringLiteral("-")});
        EXPECT_TRUE(texto.contains(uuid)) << g.tabla.toStdString();
        texto.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_TRUE(texto.contains(QStringLiteral("||1.1|") + uuid + u'|')) << g.tabla.toStdString() << ": no TFD cadena";
        const QString qr = test::QrDelDocumento(ruta, carpeta + QFileInfo(ruta).completeBaseName());
        EXPECT_TRUE(qr.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=") + uuid +
                                  QStringLiteral("&re=") + EmpresaReal::kRfcEmisor + QStringLiteral("&rr=") +
                                  EmpresaReal::kRfcCliente + QStringLiteral("&tt=")))
            << g.tabla.toStdString() << ": " << qr.toStdString();
        EXPECT_TRUE(qr.endsWith(QStringLiteral("&fe=") + dato(g, "SELLO").right(8))) << qr.toStdString();
    }
};

TEST_F(GenerarImprimir, CadaVentanaEscribeSuPdfYElCorreoLlevaPdfYXml)
{
    ui::ScopedRecordingMessages rec;
    QList<Generado> generados;
    {
        invoicing::frmFacturar w(db(), contexto());

        // An invoice of two lines, with its PDF's addenda switch left off.
        ASSERT_NO_FATAL_FAILURE(encabezado(w, invoicing::kFactura, QStringLiteral("G03"), QStringLiteral("MXN")));
        ASSERT_NO_FATAL_FAILURE(agregaPartida(w, QStringLiteral("SERV-1"), QStringLiteral("2")));
        ASSERT_NO_FATAL_FAILURE(agregaPartida(w, QStringLiteral("TOR-1"), QStringLiteral("10")));
        generados << generar(w, QStringLiteral("FACTURAS"), QStringLiteral("Facturas"));
        const Generado &factura = generados.last();
        ASSERT_GT(factura.folio, 0) << rec.box.texts().join(u'\n').toStdString();

        // A credit note on that invoice, related by its serie and folio.
        ASSERT_NO_FATAL_FAILURE(encabezado(w, invoicing::kNotaCredito, QStringLiteral("G02"), QStringLiteral("MXN")));
        w.chkTipoRelacion->setChecked(true);
        eligeClave(w.txtTipoRelacion, QStringLiteral("01"));
        w.txtSerieRelacionado->setText(factura.serie);
        w.txtFolioRelacionado->setText(QString::number(factura.folio));
        emit w.txtFolioRelacionado->returnPressed();
        ASSERT_EQ(w.MSFGrelacionados->rowCount(), 1) << rec.box.texts().join(u'\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(agregaPartida(w, QStringLiteral("SERV-1"), QStringLiteral("1")));
        generados << generar(w, QStringLiteral("NOTASCRED"), QStringLiteral("Nota de Crédito"));

        // A transfer of goods, no tax, currency XXX; the relation switch
        // stays as the note left it until the user clears it.
        w.chkTipoRelacion->setChecked(false);
        ASSERT_NO_FATAL_FAILURE(encabezado(w, invoicing::kTraslado, QStringLiteral("S01"), QStringLiteral("XXX")));
        ASSERT_NO_FATAL_FAILURE(agregaPartida(w, QStringLiteral("TOR-1"), QStringLiteral("5")));
        generados << generar(w, QStringLiteral("TRASLADOS"), QStringLiteral("Traslados"));

        // A PPD invoice the receipt below pays.
        ASSERT_NO_FATAL_FAILURE(encabezado(w, invoicing::kFactura, QStringLiteral("G03"), QStringLiteral("MXN"),
                                           QStringLiteral("PPD"), QStringLiteral("99")));
        ASSERT_NO_FATAL_FAILURE(agregaPartida(w, QStringLiteral("SERV-1"), QStringLiteral("1")));
        generados << generar(w, QStringLiteral("FACTURAS"), QStringLiteral("Facturas"));
        w.close();
    }
    const Generado ppd = generados.last();
    {
        // The receipt of that invoice through the payment window, on a
        // machine on UTC whose date is already tomorrow: the payment date
        // proposed and the receipt's date are both Mexico's.
        const test::RelojMexico reloj;
        pagos::frmFacturar_Pagos v(db(), contexto());
        v.setAttribute(Qt::WA_DeleteOnClose, false);
        const stamping::ContextoPac pac = s_emp->contexto();
        v.ganchos.timbrar = [pac](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(pac, serie, folio); };
        v.txtRFC->setEditText(EmpresaReal::kRfcCliente);
        emit v.txtRFC->lineEdit()->returnPressed();
        emit v.txtNombreCliente->lineEdit()->returnPressed();
        EXPECT_EQ(v.DTPFechaPago->date(), reloj.hoyMexico());
        eligeClave(v.txtFormaDePagoP, QStringLiteral("03"));
        v.txtSerieDR->setText(ppd.serie);
        v.txtFolioDR->setText(QString::number(ppd.folio));
        v.AgregarDocRelacionadoFolio();
        ASSERT_EQ(v.MSFGDR->rowCount(), 1) << rec.box.texts().join(u'\n').toStdString();
        rec.box.clear();
        const QString serie = v.txtSerie->currentText();
        v.cmdGenerar->click();
        const QString dicho = rec.box.texts().join(u'\n');
        ASSERT_TRUE(dicho.contains(QStringLiteral(" GENERADA EXITOSAMENTE"))) << dicho.toStdString();
        const qint32 folio = db().scalar(QStringLiteral("SELECT MAX(FOLIO) FROM PAGOS WHERE SERIE = ?"), {serie}).toInt();
        generados << Generado{QStringLiteral("PAGOS"), QStringLiteral("Recibo de Pagos"), serie, folio};
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT FECHA FROM PAGOS WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}).toDateTime().date(),
                  reloj.hoyMexico());
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT FECHAPAGO FROM RECEPCION_PAGOS WHERE SERIE = ? AND FOLIO = ?"), {serie, folio})
                      .toDateTime(),
                  QDateTime(reloj.hoyMexico(), QTime(12, 0)));
        v.close();
    }

    for (const Generado &g : generados)
        ASSERT_NO_FATAL_FAILURE(revisaPdf(g));
    // The stamped files as the SAT and a PAC judge them.
    QList<cfdi40::prueba::ArchivoARevisar> archivos;
    for (const Generado &g : generados)
        archivos << cfdi40::prueba::ArchivoARevisar{QStringLiteral("generar_%1_%2%3").arg(test::testEngineName(), g.serie).arg(g.folio),
                                                    lee(xml(g)), dato(g, "CADENAORIG")};
    QStringList rutas;
    const QList<cfdi40::prueba::ResultadoCheck> revisiones = cfdi40::prueba::revisarConSat(archivos);
    for (int i = 0; i < archivos.size(); ++i) {
        EXPECT_EQ(revisiones.value(i).codigo, 0) << archivos[i].nombre.toStdString() << revisiones.value(i).salida.toStdString();
        rutas << cfdi40::prueba::carpetaSalida() + u'/' + archivos[i].nombre + QStringLiteral(".xml");
    }
    QProcess reglas;
    reglas.setProcessChannelMode(QProcess::MergedChannels);
    reglas.start(test::satDir() + QStringLiteral("/rules/validate"), rutas);
    ASSERT_TRUE(reglas.waitForFinished(300000));
    EXPECT_EQ(reglas.exitCode(), 0) << reglas.readAll().toStdString();
    for (const QString &ruta : rutas)
        if (reglas.exitCode() == 0)
            test::AnotaAprobado(QStringLiteral("validate"), ruta);

    // Right after, each one by mail from the browser: the PDF first, then
    // the XML, each byte-equal to its file.
    const auto proteccion = company::ProteccionCuenta::deInstalacion();
    ASSERT_TRUE(proteccion);
    test::FakeSmtpServer smtp;
    smtp.requireAuth("facturas", "clave-smtp");
    ASSERT_TRUE(smtp.offerStartTls());
    ASSERT_TRUE(smtp.start());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET DOMINIO = '127.0.0.1', REMITENTE = 'facturas@example.com', "
                                         "REQUIEREAUTENTICACION = 1, USUARIOCORREO = 'facturas', PASSWORDCORREO = ?, "
                                         "PUERTOCORREO = ?, SSL = 0"),
                          {proteccion->proteger(QStringLiteral("clave-smtp")), QString::number(smtp.port())}))
        << db().lastError().toStdString();
    documentos::EstablecerMostrarCorreo([](const documentos::CorreoComprobante &c) {
        documentos::frmEMail v(c);
        v.caBundle = test::TestTls::instance()->caFile();
        v.exec();
    });
    Permisos permisos;
    documentos::frmDocumentos b(contextoBrowser(permisos));
    b.setAttribute(Qt::WA_DeleteOnClose, false);
    for (const Generado &g : generados) {
        rec.box.clear();
        elige(b, g);
        const qsizetype antes = smtp.messages().size();
        b.cmdEnviarDocto_Click();
        ASSERT_TRUE(smtp.waitForMessages(int(antes) + 1)) << g.tabla.toStdString() << ": " << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(rec.box.texts(), QStringList{documentos::kMsgMensajeEnviado});
        const auto m = smtp.messages().last();
        EXPECT_EQ(m.rcptTo, QList<QByteArray>{"cliente@example.com"});
        const QString doc = g.serie + QString::number(g.folio);
        const auto partes = m.parts();
        ASSERT_EQ(partes.size(), 3) << g.tabla.toStdString();
        EXPECT_EQ(partes[1].fileName(), doc + QStringLiteral(".PDF"));
        EXPECT_EQ(partes[1].body, lee(pdf(g)));
        EXPECT_EQ(partes[2].fileName(), doc + QStringLiteral(".xml"));
        EXPECT_EQ(partes[2].body, lee(xml(g)));
    }
}

// "Incluir detalle de impuestos en PDF" as the user leaves it: ticked, the
// invoice's Vista previa, the PDF Generate writes and its copy from the
// issued-documents window show the customs data of its line; unticked, none
// of them does.
TEST_F(GenerarImprimir, LaCasillaDeDetalleLlevaLosDatosAduanalesAlImpreso)
{
    const QString pedimento = QStringLiteral("24243001") + QStringLiteral("4000123");
    const auto revisa = [&](QString texto, bool marcada, const char *donde) {
        texto.remove(QRegularExpression(QStringLiteral("\\s")));
        EXPECT_EQ(texto.contains(QStringLiteral("DatosAduanales")), marcada) << donde;
        EXPECT_EQ(texto.contains(pedimento), marcada) << donde;
        // The line's taxes print by its object of tax either way.
        EXPECT_TRUE(texto.contains(QStringLiteral("ImpuestosporPartida"))) << donde;
    };
    const auto paginas = [](const printing::ReporteDocumento &d) {
        QString t;
        for (int i = 0; d.pages && i < d.pages->pageCount(); ++i)
            t += d.pages->pageText(i) + u'\n';
        return t;
    };
    for (const bool marcada : {true, false}) {
        SCOPED_TRACE(marcada);
        ui::ScopedRecordingMessages rec;
        Generado g;
        {
            invoicing::frmFacturar w(db(), contexto());
            ASSERT_NO_FATAL_FAILURE(encabezado(w, invoicing::kFactura, QStringLiteral("G03"), QStringLiteral("MXN")));
            ASSERT_NO_FATAL_FAILURE(agregaPartida(w, QStringLiteral("TOR-1"), QStringLiteral("10"), true));
            w.chckDetallado->setChecked(marcada);

            w.cmdPreview->click();
            report::ReportViewer *visor = nullptr;
            for (QWidget *v : QApplication::topLevelWidgets())
                if (auto *r = qobject_cast<report::ReportViewer *>(v); r && r->isVisible())
                    visor = r;
            ASSERT_NE(visor, nullptr) << rec.box.texts().join(u'\n').toStdString();
            revisa(paginas(dynamic_cast<printing::ReporteDocumento &>(visor->report())), marcada, "preview");
            visor->close();

            g = generar(w, QStringLiteral("FACTURAS"), QStringLiteral("Facturas"));
            ASSERT_GT(g.folio, 0) << rec.box.texts().join(u'\n').toStdString();
            w.close();
        }
        EXPECT_TRUE(lee(xml(g)).contains("NumeroPedimento=\"24  24  3001  4000123\""));
        const auto check = cfdi40::prueba::revisarConSatYReglas(
            QStringLiteral("generar_detalle%1_%2").arg(int(marcada)).arg(test::testEngineName()), lee(xml(g)), dato(g, "CADENAORIG"));
        EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
        ASSERT_NO_FATAL_FAILURE(revisaPdf(g));
        revisa(test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf(g), QStringLiteral("-")}), marcada, "Generate");
        const QString overprints = test::overprintsTool();
        if (!overprints.isEmpty()) {
            QProcess p;
            p.start(overprints, {pdf(g)});
            ASSERT_TRUE(p.waitForFinished(60000));
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString();
        }

        // The copy the issued-documents window shows.
        Permisos permisos;
        documentos::ContextoBrowser c = contextoBrowser(permisos);
        QString copia;
        c.mostrar = [&](const std::shared_ptr<printing::ReporteDocumento> &d) {
            const auto r = d->ejecutar();
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            copia = paginas(*d);
        };
        documentos::frmDocumentos b(std::move(c));
        b.setAttribute(Qt::WA_DeleteOnClose, false);
        elige(b, g);
        b.cmdVisualizarPDF_Click();
        ASSERT_FALSE(copia.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
        revisa(copia, marcada, "issued documents");
    }
}

TEST_F(GenerarImprimir, UnPdfQueNoSePuedeEscribirSeDiceAparteYElTimbreQueda)
{
    // The invoices' PDF name is taken by a folder: the stamp and the XML are
    // written, the printout's failure is told on its own.
    const qint32 siguiente =
        db().scalar(QStringLiteral("SELECT COALESCE(MAX(FOLIO), 0) + 1 FROM FACTURAS WHERE SERIE = 'A'")).toInt();
    const QString ocupado = emp().salida() + QStringLiteral("A") + QString::number(siguiente) + QStringLiteral(".PDF");
    ASSERT_TRUE(QDir().mkpath(ocupado));
    struct Quita {
        QString ruta;
        ~Quita() { QDir(ruta).removeRecursively(); }
    } quita{ocupado};

    ui::ScopedRecordingMessages rec;
    invoicing::frmFacturar w(db(), contexto());
    ASSERT_NO_FATAL_FAILURE(encabezado(w, invoicing::kFactura, QStringLiteral("G03"), QStringLiteral("MXN")));
    ASSERT_NO_FATAL_FAILURE(agregaPartida(w, QStringLiteral("SERV-1"), QStringLiteral("1")));
    w.cmdGenerar->click();
    ASSERT_EQ(w.FolioDocumento, siguiente);
    const Generado g{QStringLiteral("FACTURAS"), QStringLiteral("Facturas"), QStringLiteral("A"), siguiente};
    EXPECT_FALSE(dato(g, "UUID").isEmpty());
    EXPECT_TRUE(QFile::exists(xml(g)));
    const QStringList dicho = rec.box.texts();
    ASSERT_EQ(dicho.size(), 2) << dicho.join(u'\n').toStdString();
    EXPECT_TRUE(dicho[0].endsWith(QStringLiteral(" GENERADA EXITOSAMENTE"))) << dicho[0].toStdString();
    EXPECT_TRUE(dicho[1].startsWith(QStringLiteral("El documento A-%1 quedó timbrado y su timbre está guardado, pero no se pudo "
                                                   "escribir su representación impresa (PDF)")
                                        .arg(siguiente)))
        << dicho[1].toStdString();
    // The window is ready for the next document.
    EXPECT_EQ(w.MSFGfactura->rowCount(), 1);
    w.close();
}

} // namespace
