// The issued-documents browser on a company made through the real chain:
// documents of every type and state, a pending invoice stamped later
// through the local Ateb PAC, duplicates of the stored stamp, and e-mail to
// a local SMTP server. Both engines.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "SuiteAteb.h"
#include "EmpresaReal.h"
#include "PagosReal.h"

#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/ReservaDocumento.h"
#include "company/EmpresaDatos.h"
#include "documentos/Documentos.h"
#include "documentos/EnvioCorreo.h"
#include "documentos/ModDocumentos.h"
#include "documentos/frmDocumentos.h"
#include "documentos/Mail.h"
#include "documentos/frmMail.h"
#include "platform/db/Db.h"
#include "platform_ui/PantallaPrograma.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "printing/ReporteDocumento.h"
#include "retenciones/Retencion10.h"
#include "shell/main/Permisos.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/FakeDFacture.h"
#include "support/FakeSmtpServer.h"
#include "support/RelojMexico.h"
#include "support/RelojPac.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"
#include "support/Teclas.h"
#include "shell/forms/ListaAlEscribir.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace nuv;
using namespace nuv::documentos;
using test::EmpresaReal;

namespace {

using test::lee;

class Permisos : public shell::FuentePermisos {
public:
    void cargar() override {}
    int valor(const QString &flag) const override { return negados.contains(flag) ? 0 : (flag == u"p_todo" ? 0 : 1); }
    QString usuario() const override { return EmpresaReal::kUsuario; }
    QStringList negados;
};

class Documentos : public test::SuiteEmpresaAteb {
protected:
    void TearDown() override
    {
        SuiteEmpresaAteb::TearDown();
        EstablecerMostrarCorreo({});
    }

    test::DocumentoSellado pendiente()
    {
        QString e;
        const auto d = s_emp->factura(&e);
        EXPECT_TRUE(d) << e.toStdString();
        return d ? *d : test::DocumentoSellado{};
    }
    test::DocumentoSellado timbrada()
    {
        const test::DocumentoSellado d = pendiente();
        const auto r = stamping::TimbrarMultiPac(s_emp->contexto(), d.serie, d.folio);
        EXPECT_TRUE(r.timbrado()) << r.mensaje.toStdString();
        return d;
    }
    QString dato(const test::DocumentoSellado &d, const char *columna)
    {
        return s_emp->dato(d, QString::fromLatin1(columna)).toString();
    }

    std::unique_ptr<frmDocumentos> ventana(const std::function<void(ContextoBrowser &)> &ajusta = {})
    {
        ContextoBrowser c;
        c.pac = s_emp->contexto();
        c.series = std::shared_ptr<const signing::RegistroSeries>(&emp().registro(), [](const auto *) {});
        c.usuario = EmpresaReal::kUsuario;
        c.equipo = EmpresaReal::kEquipo;
        c.carpetaPrograma = emp().carpetaPrograma();
        c.permisos = &m_permisos;
        c.guardarComo = [this](const QString &propuesto) {
            m_propuesto = propuesto;
            return m_destino;
        };
        c.mostrar = [this](const std::shared_ptr<printing::ReporteDocumento> &d) {
            // Laid out as the viewer would, without opening it.
            const auto r = d->ejecutar();
            EXPECT_TRUE(r.ok) << r.error.toStdString();
            m_mostrados << d->MustStateOpen;
        };
        c.hoy = [this] { return m_hoy; };
        // The program's clock is the test's, which the PACs keep too.
        c.ahoraUtc = [] { return test::AhoraPacUtc(); };
        c.consultarAlAbrir = false;
        if (ajusta)
            ajusta(c);
        auto w = std::make_unique<frmDocumentos>(std::move(c));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // Branch, type and a search; the row of serie/folio selected when given.
    void buscar(frmDocumentos &w, const QString &tipo, const QString &serie = {}, qint32 folio = 0)
    {
        w.cmbsucursal()->setCurrentIndex(0);
        w.cmbsucursal_Click();
        w.cmbDocumento()->setCurrentText(tipo);
        w.cmbDocumento_Click();
        w.TDBFolio()->setValue(folio);
        w.cmdbuscar_Click();
        for (int r = 0; r < w.filas().size(); ++r)
            if (!serie.isEmpty() && w.filas()[r].serie == serie && w.filas()[r].folio == folio)
                w.GridDocumentos()->selectRow(r);
    }
    QString estado(frmDocumentos &w, const QString &tipo, const QString &serie, qint32 folio)
    {
        buscar(w, tipo, serie, folio);
        for (const FilaDocumento &f : w.filas())
            if (f.serie == serie && f.folio == folio)
                return f.estado;
        return QStringLiteral("(no listado)");
    }
    QString archivoXml(const test::DocumentoSellado &d) { return emp().salida() + d.serie + QString::number(d.folio) + ".xml"; }
    QString archivoPdf(const test::DocumentoSellado &d) { return emp().salida() + d.serie + QString::number(d.folio) + ".PDF"; }


    Permisos m_permisos;
    QString m_destino, m_propuesto;
    QList<bool> m_mostrados; // MustStateOpen of each layout shown
    QDate m_hoy = QDate(2025, 3, 5);
};

TEST_F(Documentos, ListaCadaEstadoYTipo)
{
    ui::ScopedRecordingMessages rec;
    const auto sinTimbrar = pendiente();
    const auto timbrada_ = timbrada();
    const auto cancelada = timbrada();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                          {cancelada.serie, cancelada.folio}));
    // A header without the flag (an older or migrated one) lists as cancelled.
    const auto sinMarca = timbrada();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {sinMarca.serie, sinMarca.folio}));
    const auto enProceso = timbrada();
    // Cancelled wins over a code still in process.
    const auto canceladaEnProceso = timbrada();
    for (const auto &d : {enProceso, canceladaEnProceso})
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = '211' WHERE SERIE = ? AND FOLIO = ?"),
                              {d.serie, d.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                          {canceladaEnProceso.serie, canceladaEnProceso.folio}));
    // Sent and never answered: the PAC may hold its stamp.
    const auto quiza = pendiente();
    s_pac->setModo(test::FakeAteb::Modo::Silencio);
    EXPECT_EQ(stamping::TimbrarMultiPac(s_emp->contexto(1500), quiza.serie, quiza.folio).estado,
              stamping::EstadoTimbrado::Desconocido);
    s_pac->setModo(test::FakeAteb::Modo::Timbrar);

    auto w = ventana();
    const struct {
        test::DocumentoSellado doc;
        QString estado;
    } casos[] = {{sinTimbrar, kEstadoSinTimbrar},       {timbrada_, kEstadoTimbrada},
                 {cancelada, kEstadoCancelada},         {enProceso, kEstadoEnProceso},
                 {canceladaEnProceso, kEstadoCancelada}, {quiza, kEstadoQuizaTimbrada},
                 {sinMarca, kEstadoCancelada}};
    for (const auto &c : casos)
        EXPECT_EQ(estado(*w, QStringLiteral("Facturas"), c.doc.serie, c.doc.folio), c.estado) << c.doc.folio;

    // Opening with documents in cancellation process asks, with no icon,
    // whether to query them again; No queries nothing.
    rec.box.clear();
    rec.box.answers = {false};
    w->ConsultarEnProceso();
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Question);
    EXPECT_EQ(rec.box.entries[0].icon, ui::RecordingMessageBox::Icon::None);
    EXPECT_EQ(rec.box.entries[0].title, QStringLiteral("Confirmación"));

    // Without a filter: every invoice of the branch, by serie and folio.
    buscar(*w, QStringLiteral("Facturas"));
    ASSERT_GE(w->filas().size(), 6);
    for (int i = 1; i < w->filas().size(); ++i)
        EXPECT_LT(w->filas()[i - 1].folio, w->filas()[i].folio);
    EXPECT_EQ(w->GridDocumentos()->rowCount(), w->filas().size());
    EXPECT_EQ(w->LblTitulo()->text(), QStringLiteral("FACTURAS"));

    // The other types.
    QString e;
    const auto nota = emp().captura(EmpresaReal::capturaNotaCredito(), &e);
    ASSERT_GT(nota.folio, 0) << e.toStdString();
    ASSERT_TRUE(emp().genera(nota).ok);
    const auto traslado = emp().captura(EmpresaReal::capturaTraslado(), &e);
    ASSERT_GT(traslado.folio, 0) << e.toStdString();
    ASSERT_TRUE(emp().genera(traslado).ok);
    const auto retencion = s_emp->retencion(&e);
    ASSERT_TRUE(retencion) << e.toStdString();
    test::PagosReal pagos(emp());
    ASSERT_TRUE(pagos.preparar(&e)) << e.toStdString();
    EmpresaReal::Captura ppd;
    ppd.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
    ppd.metodoPago = QStringLiteral("PPD");
    ppd.formaPago = QStringLiteral("99");
    const auto pagada = emp().captura(ppd, &e);
    ASSERT_GT(pagada.folio, 0) << e.toStdString();
    test::PagosReal::Pago p;
    p.doctos = {{pagada, text::Decimal(116), {}}};
    const auto recibo = pagos.recibo({p}, &e);
    ASSERT_GT(recibo.folio, 0) << e.toStdString();
    ASSERT_TRUE(pagos.genera(recibo).ok);

    EXPECT_EQ(estado(*w, QStringLiteral("Nota de Crédito"), nota.serie, qint32(nota.folio)), kEstadoSinTimbrar);
    // The search titles the list with the type as chosen, in capitals.
    EXPECT_EQ(w->LblTitulo()->text(), QStringLiteral("NOTA DE CRÉDITO"));
    EXPECT_EQ(estado(*w, QStringLiteral("Traslados"), traslado.serie, qint32(traslado.folio)), kEstadoSinTimbrar);
    EXPECT_EQ(estado(*w, QStringLiteral("Recibo de Pagos"), recibo.serie, qint32(recibo.folio)), kEstadoSinTimbrar);
    EXPECT_TRUE(w->cmdStatusXML()->isEnabled());
    EXPECT_EQ(estado(*w, QStringLiteral("Retenciones"), retencion->serie, retencion->folio), kEstadoSinTimbrar);
    ASSERT_EQ(w->filas().size(), 1);
    EXPECT_EQ(w->filas()[0].total, QStringLiteral("0"));
    EXPECT_TRUE(w->filas()[0].correo.isEmpty());
    EXPECT_FALSE(w->cmdStatusXML()->isEnabled());

    // A folio nobody has: the not-found title and one empty line, on which
    // every command, even with the line selected, does nothing.
    buscar(*w, QStringLiteral("Facturas"), {}, 99999);
    EXPECT_TRUE(w->filas().isEmpty());
    EXPECT_EQ(w->LblTitulo()->text(), QStringLiteral("No se encontró Información del Documento de Facturas"));
    ASSERT_EQ(w->GridDocumentos()->rowCount(), 1);
    for (int c = 0; c < w->GridDocumentos()->columnCount(); ++c) {
        const QTableWidgetItem *celda = w->GridDocumentos()->item(0, c);
        EXPECT_TRUE(!celda || celda->text().isEmpty()) << c;
    }
    w->GridDocumentos()->setCurrentCell(0, 0);
    w->GridDocumentos()->selectRow(0);
    rec.box.clear();
    w->cmdCancelarXML_Click();
    w->cmdStatusXML_Click();
    w->cmdDuplicadoXML_Click();
    w->cmdVisualizarPDF_Click();
    w->cmdEnviarDocto_Click();
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'|').toStdString();
}

// A long result shows its first rows at once and reads the others a page
// at a time while the window is idle; a new search ends the one being read;
// once every page is in, the grid holds the search's rows in its order, one
// per document (one with two responses kept for it too), each row with the
// cells of its own document.
TEST_F(Documentos, BusquedaLargaMuestraSusPrimerasFilasYLuegoLasDemas)
{
    ui::ScopedRecordingMessages rec;
    for (int i = 0; i < 5; ++i)
        pendiente();
    QString e;
    const auto tipo = *TipoPorItem(QStringLiteral("Facturas"));
    FiltroDocumentos todas;
    todas.sucursal = Sucursales(db()).value(0);
    const auto antes = BuscarDocumentos(db(), tipo, todas, &e);
    ASSERT_TRUE(antes && antes->size() >= 5) << e.toStdString();
    // The fourth document has a second response row: it is still listed
    // once, at the end of the second page of two.
    const FilaDocumento doble = antes->at(3);
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) VALUES (?, ?)"), {doble.serie, doble.folio}));
    auto w = ventana([](ContextoBrowser &c) {
        c.filasAlPrincipio = 2;
        c.filasPorPagina = 2;
    });
    QTableWidget *g = w->GridDocumentos();
    const auto esperaTodas = [&] {
        for (int i = 0, quietas = 0; i < 2000 && quietas < 5; ++i) {
            const qsizetype n = w->filas().size();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            quietas = n == w->filas().size() ? quietas + 1 : 0;
        }
    };
    const auto comoLaBusqueda = [&](const FiltroDocumentos &f, const char *caso) {
        const auto esperadas = BuscarDocumentos(db(), tipo, f, &e);
        ASSERT_TRUE(esperadas) << e.toStdString();
        ASSERT_EQ(w->filas().size(), esperadas->size()) << caso;
        ASSERT_EQ(g->rowCount(), esperadas->size()) << caso;
        for (int r = 0; r < g->rowCount(); ++r) {
            const FilaDocumento &x = esperadas->at(r);
            ASSERT_TRUE(g->item(r, ColRfc)) << caso << r;
            EXPECT_EQ(w->filas()[r].serie, x.serie) << caso << r;
            EXPECT_EQ(w->filas()[r].folio, x.folio) << caso << r;
            EXPECT_EQ(g->item(r, ColSerie)->text(), x.serie) << caso << r;
            EXPECT_EQ(g->item(r, ColFolio)->text(), QString::number(x.folio)) << caso << r;
            EXPECT_EQ(g->item(r, ColStatus)->text(), x.estado) << caso << r;
            EXPECT_EQ(g->item(r, ColRfc)->text(), x.rfcReceptor) << caso << r;
        }
    };
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        // The first page alone is there when the search returns.
        buscar(*w, QStringLiteral("Facturas"));
        ASSERT_EQ(w->filas().size(), 2);
        EXPECT_EQ(g->rowCount(), 2);
        EXPECT_TRUE(g->item(1, ColSerie));
    }
    esperaTodas();
    comoLaBusqueda(todas, "all");
    int dos = 0;
    for (const FilaDocumento &f : w->filas())
        dos += f.serie == doble.serie && f.folio == doble.folio;
    EXPECT_EQ(dos, 1);
    EXPECT_EQ(w->filas().size(), antes->size());

    // With a filter (the dates) the list goes by folio, page after page.
    w->CHKFECHA()->setChecked(true);
    w->dtpfecha()->setDate(QDate(2000, 1, 1));
    w->dtpfechafin()->setDate(QDate(2100, 1, 1));
    FiltroDocumentos fechas = todas;
    fechas.usarFechas = true;
    fechas.desde = QDate(2000, 1, 1);
    fechas.hasta = QDate(2100, 1, 1);
    buscar(*w, QStringLiteral("Facturas"));
    // A search begun while another is read ends it: only its rows stay.
    QCoreApplication::processEvents();
    w->TDBFolio()->setValue(doble.folio);
    w->cmdbuscar_Click();
    esperaTodas();
    FiltroDocumentos unFolio = fechas;
    unFolio.folio = doble.folio;
    comoLaBusqueda(unFolio, "one folio");
    ASSERT_GE(w->filas().size(), 1);
    w->TDBFolio()->setValue(0);
    w->cmdbuscar_Click();
    esperaTodas();
    comoLaBusqueda(fechas, "dates");
    EXPECT_TRUE(rec.box.entries.empty()) << rec.box.texts().join(u'\n').toStdString();
}

// The browser on the display the user has: a search shows its first rows
// at once with the window the user's, the rest come while it is idle, a
// search begun again while they come starts over, and the grid ends with
// every row of the search in its order.
class RecorridoBuscador : public Documentos {};

TEST_F(RecorridoBuscador, PrimerasFilasAlMomentoYLasDemasSinDetenerLaVentana)
{
    ui::ScopedRecordingMessages rec;
    QString e;
    for (int i = 0; i < 7; ++i)
        pendiente();
    auto v = ventana([](ContextoBrowser &c) {
        c.filasAlPrincipio = 2;
        c.filasPorPagina = 2;
    });
    frmDocumentos &w = *v;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.cmbsucursal()->setCurrentIndex(0);
    w.cmbsucursal_Click();
    w.cmbDocumento()->setCurrentText(QStringLiteral("Facturas"));
    w.cmbDocumento_Click();
    QPushButton *boton = nullptr;
    for (QPushButton *b : w.findChildren<QPushButton *>())
        if (b->objectName() == u"cmdbuscar")
            boton = b;
    ASSERT_TRUE(boton);
    QTableWidget *g = w.GridDocumentos();

    // The first page is there as the click returns, and the window with its
    // button is the user's while the rest comes.
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(g->rowCount(), 2);
    EXPECT_TRUE(w.isEnabled());
    EXPECT_TRUE(boton->isEnabled());
    test::PantallaPrograma::foto(&w, QStringLiteral("frmDocumentos-primeras-filas"));
    // Clicked again while the pages come: the search starts over.
    QApplication::processEvents();
    QTest::mouseClick(boton, Qt::LeftButton);
    EXPECT_EQ(g->rowCount(), 2);
    for (int i = 0, quietas = 0; i < 2000 && quietas < 5; ++i) {
        const int n = g->rowCount();
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        quietas = n == g->rowCount() ? quietas + 1 : 0;
    }
    FiltroDocumentos f;
    f.sucursal = w.cmbsucursal()->currentText();
    const auto todas = BuscarDocumentos(db(), *TipoPorItem(QStringLiteral("Facturas")), f, &e);
    ASSERT_TRUE(todas) << e.toStdString();
    ASSERT_GE(todas->size(), 7);
    ASSERT_EQ(g->rowCount(), todas->size());
    for (int r = 0; r < g->rowCount(); ++r) {
        ASSERT_TRUE(g->item(r, ColFolio)) << r;
        EXPECT_EQ(g->item(r, ColSerie)->text(), todas->at(r).serie) << r;
        EXPECT_EQ(g->item(r, ColFolio)->text(), QString::number(todas->at(r).folio)) << r;
    }
    // The last row can be chosen and scrolled to as any other.
    g->scrollToBottom();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(g->rowCount() - 1, 0)).center());
    EXPECT_EQ(g->currentRow(), g->rowCount() - 1);
    test::PantallaPrograma::foto(&w, QStringLiteral("frmDocumentos-todas-las-filas"));
    // Searched again from the list's foot, the list starts at its first row
    // (a list one row high, so that the first page already scrolls).
    g->setFixedHeight(g->horizontalHeader()->height() + g->rowHeight(0) + 2 * g->frameWidth());
    QApplication::processEvents();
    g->scrollToBottom();
    ASSERT_GT(g->verticalScrollBar()->value(), 0);
    QTest::mouseClick(boton, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(g->verticalScrollBar()->value(), 0);
    EXPECT_EQ(g->rowAt(0), 0);
    EXPECT_TRUE(rec.box.entries.empty()) << rec.box.texts().join(u'\n').toStdString();
}

TEST_F(Documentos, BusquedaRequiereSucursalTipoYFechasEnOrden)
{
    ui::ScopedRecordingMessages rec;
    pendiente(); // one invoice of the day, whatever ran before
    std::optional<test::RelojMexico> reloj(std::in_place);
    auto w = ventana();
    // On a machine on UTC already a day ahead, the dates start on Mexico's today.
    EXPECT_EQ(w->dtpfecha()->date(), reloj->hoyMexico());
    EXPECT_EQ(w->dtpfechafin()->date(), reloj->hoyMexico());
    EXPECT_EQ(w->dtpfecha()->text(), reloj->hoyMexico().toString(QStringLiteral("dd/MM/yyyy")));
    reloj.reset();
    // Neither the only branch nor a type is chosen when the browser opens;
    // the type list holds the five types alone.
    ASSERT_EQ(w->cmbsucursal()->count(), 1);
    EXPECT_EQ(w->cmbsucursal()->currentIndex(), -1);
    EXPECT_EQ(w->cmbDocumento()->currentIndex(), -1);
    EXPECT_EQ(w->cmbDocumento()->count(), 5);
    EXPECT_EQ(w->cmbDocumento()->itemText(0), QStringLiteral("Facturas"));
    w->cmbDocumento()->setCurrentText(QStringLiteral("Facturas"));
    w->cmbDocumento_Click();
    // Each refusal is a warning titled as the browser titles them.
    auto refusal = [&rec](const char *texto) {
        ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'|').toStdString();
        EXPECT_EQ(rec.box.entries[0].text, QString::fromUtf8(texto));
        EXPECT_EQ(rec.box.entries[0].title, QStringLiteral("NUVCFDi"));
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Warning);
        rec.box.clear();
    };
    refusal("Seleccione una Sucursal para realizar la busqueda del Documento Fiscal.");
    w->cmbsucursal()->setCurrentIndex(0);
    w->cmbDocumento()->setCurrentIndex(-1);
    w->cmdbuscar_Click();
    refusal("Seleccione un Tipo de Documento para realizar la busqueda del Documento Fiscal.");
    w->cmbDocumento()->setCurrentText(QStringLiteral("Facturas"));
    w->CHKFECHA()->setChecked(true);
    w->dtpfecha()->setDate(QDate(2025, 3, 6));
    w->dtpfechafin()->setDate(QDate(2025, 3, 5));
    w->cmdbuscar_Click();
    refusal("La Fecha Inicial no puede ser mayor que la Fecha Final.");

    // The final day is included whole; a refused flag stops the search.
    rec.box.clear();
    w->dtpfecha()->setDate(QDate(2025, 3, 5));
    w->cmdbuscar_Click();
    EXPECT_FALSE(w->filas().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    // Documents listed, none chosen: a command does nothing.
    w->GridDocumentos()->clearSelection();
    w->GridDocumentos()->setCurrentCell(-1, -1);
    rec.box.clear();
    w->cmdVisualizarPDF_Click();
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    rec.box.clear();
    m_permisos.negados << QStringLiteral("p_VISUALIZAR_documentos");
    w->cmdbuscar_Click();
    EXPECT_EQ(rec.box.texts().value(0), EmpresaReal::kUsuario + QStringLiteral(" no tiene permisos para Consultar Documentos"));
}

// Typed as the user types, into the receiver box that has the focus (the
// combo box, which hands the keys to its line edit, its list once it is
// open): without a document type each box asks for it; with one, lower case
// comes in capitals through the box's own filter, typing drops the list
// without completing the text, Enter closes it and fills the other box, and
// leaving a box looks its text up. The serie list asks for the branch.
TEST_F(Documentos, CamposDelReceptorYSerie)
{
    ui::ScopedRecordingMessages rec;
    pendiente(); // an invoice to URE180429TM6
    auto w = ventana();
    w->show();
    QApplication::setActiveWindow(w.get());
    QComboBox *rfc = w->txtRFC(), *nombre = w->txtNombreCliente();
    const QString requerido = QStringLiteral("El campo Documento es requerido");

    // No type: a key in either box, or leaving a box with a text, is refused.
    for (QComboBox *c : {rfc, nombre}) {
        c->setFocus();
        test::Teclea(w.get(), QStringLiteral("a"));
        EXPECT_EQ(rec.box.texts(), QStringList{requerido});
        EXPECT_EQ(rec.box.entries.value(0).title, QStringLiteral("NUV (Validando  el campo Documento)"));
        EXPECT_TRUE(c->currentText().isEmpty());
        EXPECT_EQ(QApplication::focusWidget(), w->cmbDocumento());
        rec.box.clear();
    }
    nombre->setEditText(QStringLiteral("X"));
    nombre->setFocus();
    test::Tecla(w.get(), Qt::Key_Tab);
    EXPECT_EQ(rec.box.texts(), QStringList{requerido});
    rec.box.clear();
    nombre->setEditText(QString());

    w->cmbsucursal()->setCurrentIndex(0);
    w->cmbDocumento()->setCurrentText(QStringLiteral("Facturas"));
    w->cmbDocumento_Click();
    ASSERT_TRUE(rfc->findText(EmpresaReal::kRfcCliente) >= 0);
    const struct {
        QComboBox *caja;
        const char *tecleado, *queda;
    } casos[] = {{nombre, "o'brien y cia", "O'BRIEN Y CIA"}, {rfc, "ab -1&", "AB1&"}, {rfc, "ure18", "URE18"}};
    for (const auto &c : casos) {
        // A click elsewhere closes the other box's list.
        forms::CierraLista(rfc);
        forms::CierraLista(nombre);
        c.caja->setEditText(QString());
        c.caja->setFocus();
        test::Teclea(w.get(), QString::fromUtf8(c.tecleado));
        QApplication::processEvents();
        EXPECT_EQ(c.caja->currentText(), QString::fromUtf8(c.queda)) << c.tecleado;
        EXPECT_TRUE(forms::ListaAbierta(c.caja)) << c.tecleado;
    }
    nombre->setEditText(QString());
    // A composed accent passes the RFC filter no more than a typed one.
    QInputMethodEvent compuesta;
    compuesta.setCommitString(QStringLiteral("á"));
    QCoreApplication::sendEvent(QGuiApplication::focusObject(), &compuesta);
    EXPECT_EQ(rfc->currentText(), QStringLiteral("URE18"));
    // While the list is down the keys go on into the box; Ctrl+A selects nothing.
    test::Teclea(w.get(), QStringLiteral("0429tm6"));
    test::Tecla(w.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(rfc->lineEdit()->hasSelectedText());
    EXPECT_EQ(rfc->currentText(), EmpresaReal::kRfcCliente);
    EXPECT_TRUE(nombre->currentText().isEmpty());
    test::Tecla(w.get(), Qt::Key_Return);
    EXPECT_FALSE(forms::ListaAbierta(rfc));
    EXPECT_EQ(nombre->currentText(), QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA"));
    // Leaving the name box looks the name up; one of no document leaves the RFC.
    rfc->setEditText(QStringLiteral("XAXX010101000"));
    nombre->setFocus();
    test::Tecla(w.get(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), nombre);
    EXPECT_EQ(rfc->currentText(), EmpresaReal::kRfcCliente);
    nombre->setEditText(QStringLiteral("NADIE"));
    nombre->setFocus();
    test::Tecla(w.get(), Qt::Key_Tab);
    EXPECT_EQ(rfc->currentText(), EmpresaReal::kRfcCliente);
    EXPECT_TRUE(rec.box.texts().isEmpty()) << rec.box.texts().join(u'\n').toStdString();

    w->cmbsucursal()->setCurrentIndex(-1);
    QMouseEvent clic(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->txtSerie(), &clic);
    EXPECT_EQ(rec.box.texts(), QStringList{QStringLiteral("Seleccione una Sucursal para realizar la busqueda del Documento Fiscal.")});
}

TEST_F(Documentos, EstatusSatSinServicioDiceElMotivoYElNavegadorSigue)
{
    ui::ScopedRecordingMessages rec;
    const auto d = timbrada();
    // Nothing listens at the service's address.
    auto w = ventana([](ContextoBrowser &c) { c.sat.url = QStringLiteral("https://127.0.0.1:9/ConsultaCFDIService.svc"); });
    w->show();
    buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
    rec.box.clear();
    w->cmdStatusXML()->click();
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    const QString m = rec.box.entries[0].text;
    EXPECT_TRUE(m.startsWith(cancelacion::kMsgProblemasConsulta)) << m.toStdString();
    EXPECT_GT(m.size(), cancelacion::kMsgProblemasConsulta.size() + 10) << m.toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(estado(*w, QStringLiteral("Facturas"), d.serie, d.folio), kEstadoTimbrada);
}

TEST_F(Documentos, TimbradoPosteriorDeUnaFacturaPendiente)
{
    ui::ScopedRecordingMessages rec;
    const auto d = pendiente();
    const int antes = s_pac->peticiones(QStringLiteral("GeneraTimbre"));
    auto w = ventana();
    buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
    rec.box.answers = {true};
    w->cmdVisualizarPDF_Click();

    // The stored sealed bytes went out unchanged, once; one UUID came back.
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes + 1);
    EXPECT_EQ(s_pac->ultimoCfdi(), d.sellado);
    const QString uuid = dato(d, "UUID");
    ASSERT_FALSE(uuid.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE UUID = ?"), {uuid}).toInt(), 1);
    ASSERT_TRUE(w->ultimoModulo());
    EXPECT_EQ(w->ultimoModulo()->IntentoTimbrado, QStringLiteral("SI"));
    EXPECT_TRUE(w->ultimoModulo()->DocumentoTimbrado);

    // The final file is the stored stamped document, and the SAT accepts it.
    const QByteArray final = lee(archivoXml(d));
    EXPECT_EQ(final, cfdi40::ConMarcaUtf8(dato(d, "XMLTIMBRADO").toUtf8()));
    const auto check = cfdi40::prueba::revisarConSat(QStringLiteral("timbrado_posterior_") + test::testEngineName(), final,
                                                     dato(d, "CADENAORIG"));
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
    // Freshly stamped: its PDF exported, then shown.
    EXPECT_TRUE(QFileInfo::exists(archivoPdf(d)));
    EXPECT_EQ(m_mostrados, (QList<bool>{false, true}));
    // The list was searched again before the final file was told.
    const auto fila = std::find_if(w->filas().cbegin(), w->filas().cend(),
                                   [&d](const FilaDocumento &f) { return f.serie == d.serie && f.folio == d.folio; });
    ASSERT_NE(fila, w->filas().cend());
    EXPECT_EQ(fila->estado, kEstadoTimbrada);
    ASSERT_EQ(rec.box.entries.size(), 2) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[1].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(rec.box.entries[1].text, QStringLiteral("Documento Generado FACTURAS  ") + archivoXml(d));

    // Shown again later: no question, no request, the layout on screen only.
    rec.box.clear();
    m_mostrados.clear();
    buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
    w->cmdVisualizarPDF_Click();
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes + 1);
    EXPECT_EQ(m_mostrados, QList<bool>{true});
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
}

// Another workstation generating or stamping the same document: this one
// is told so and sends nothing; once the other is done, it stamps it.
TEST_F(Documentos, ElDocumentoQueOtroEquipoTieneNoSeTimbraAqui)
{
    const auto d = pendiente();
    const QString doc = d.serie + QString::number(d.folio);
    auto otra = s_base->openAnother();
    ASSERT_TRUE(otra && otra->use(db().currentDatabase())) << (otra ? otra->lastError().toStdString() : std::string());
    const int antes = s_pac->peticiones(QStringLiteral("GeneraTimbre"));
    auto w = ventana();
    {
        const cfdi40::ReservaDocumento suya(*otra, d.serie, d.folio);
        ASSERT_TRUE(suya.tomada()) << suya.error().toStdString();
        ui::ScopedRecordingMessages rec;
        buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
        rec.box.answers = {true};
        w->cmdVisualizarPDF_Click();
        EXPECT_TRUE(rec.box.texts().contains(cfdi40::kMsgDocumentoEnOtroEquipo.arg(doc))) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes);
        EXPECT_TRUE(dato(d, "UUID").isEmpty());
    }
    ui::ScopedRecordingMessages rec;
    buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
    rec.box.answers = {true};
    w->cmdVisualizarPDF_Click();
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes + 1);
    EXPECT_FALSE(dato(d, "UUID").isEmpty()) << rec.box.texts().join(u'\n').toStdString();
}

// A withholding receipt 2.0 stored before its sealed XML was kept is
// written again as 2.0 from its rows, with its own date, sealed and stamped
// from the browser; while another workstation holds it, nothing is sealed
// or sent.
TEST_F(Documentos, UnaRetencionSinXmlSelladoSeEscribeDeNuevoYSeTimbra)
{
    QString e;
    const auto r = s_emp->retencion(&e);
    ASSERT_TRUE(r) << e.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {r->serie, r->folio}));
    // The PAC's withholding service at the addresses its settings name.
    const auto ajustes = settings::Store::open();
    ASSERT_TRUE(ajustes && ajustes->setValue(stamping::kAjusteAtebEspacioNombresRetenciones,
                                             test::FakeAteb::kEspacioNombresRetenciones));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLSOAPRET = ?, URLPOSTRET = ? WHERE PAC = 'ATEB'"),
                          {test::FakeAteb::kEspacioNombresRetenciones + QStringLiteral("GeneraTimbre"), s_pac->urlRetenciones()}));
    const auto guardado = LeerDocumentoGuardado(db(), QStringLiteral("RETENCIONES"), r->serie, r->folio);
    ASSERT_TRUE(guardado && !guardado->conXmlSellado && guardado->version == QStringLiteral("2.0"));
    const QString doc = r->serie + QString::number(r->folio);
    ContextoDocumentos c;
    c.pac = s_emp->contexto();
    c.series = &emp().registro();
    c.usuario = EmpresaReal::kUsuario;
    c.equipo = EmpresaReal::kEquipo;
    c.carpetaPrograma = emp().carpetaPrograma();
    c.hoy = [this] { return m_hoy; };
    auto otra = s_base->openAnother();
    ASSERT_TRUE(otra && otra->use(db().currentDatabase()));
    {
        const cfdi40::ReservaDocumento suya(*otra, r->serie, r->folio);
        ASSERT_TRUE(suya.tomada()) << suya.error().toStdString();
        ui::ScopedRecordingMessages rec;
        rec.box.answers = {true};
        ModDocumentos m(c);
        m.TimbrarDocumentoPendiente(*guardado);
        EXPECT_FALSE(m.DocumentoTimbrado);
        EXPECT_TRUE(rec.box.texts().contains(cfdi40::kMsgDocumentoEnOtroEquipo.arg(doc))) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_TRUE(dato(*r, "XMLSELLADO").isEmpty());
        EXPECT_TRUE(dato(*r, "UUID").isEmpty());
    }
    ui::ScopedRecordingMessages rec;
    rec.box.answers = {true};
    ModDocumentos m(c);
    m.TimbrarDocumentoPendiente(*guardado);
    EXPECT_TRUE(m.DocumentoTimbrado) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(m.IntentoTimbrado, QStringLiteral("SI"));
    EXPECT_FALSE(dato(*r, "UUID").isEmpty());
    const QByteArray timbrado = dato(*r, "XMLTIMBRADO").toUtf8();
    EXPECT_TRUE(timbrado.contains("Version=\"2.0\"")) << timbrado.left(400).toStdString();
    const auto check = cfdi40::prueba::revisarConSat(QStringLiteral("retencion20_sellada_de_nuevo_") + test::testEngineName(),
                                                     timbrado, dato(*r, "CADENAORIG"));
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
}

TEST_F(Documentos, AvisoDeTresDiasYRespuestaNo)
{
    const auto d = pendiente();
    const auto guardado = LeerDocumentoGuardado(db(), QStringLiteral("FACTURAS"), d.serie, d.folio);
    ASSERT_TRUE(guardado && guardado->fecha.isValid());
    const QDate fecha = guardado->fecha;
    auto w = ventana();
    const int antes = s_pac->peticiones(QStringLiteral("GeneraTimbre"));
    // Calendar days since the document's date, whatever the hour.
    for (const auto &[dias, aviso] : {std::pair{3, kMsgDocumentoNoTimbrado}, std::pair{4, kMsg72Horas}}) {
        ui::ScopedRecordingMessages rec;
        m_hoy = fecha.addDays(dias);
        buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
        rec.box.answers = {false};
        w->cmdVisualizarPDF_Click();
        ASSERT_EQ(rec.box.entries.size(), 1);
        EXPECT_EQ(rec.box.entries[0].text, aviso + kMsgIntentarTimbrar);
        EXPECT_EQ(rec.box.entries[0].icon, ui::RecordingMessageBox::Icon::Warning);
        EXPECT_EQ(rec.box.entries[0].title, ui::productTitle());
        EXPECT_EQ(w->ultimoModulo()->IntentoTimbrado, QStringLiteral("NO"));
    }
    EXPECT_TRUE(m_mostrados.isEmpty());
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes);
}

TEST_F(Documentos, UnPosibleTimbreSeRecuperaAntesDeTodo)
{
    const auto d = pendiente();
    s_pac->setModo(test::FakeAteb::Modo::Silencio);
    ASSERT_EQ(stamping::TimbrarMultiPac(s_emp->contexto(1500), d.serie, d.folio).estado, stamping::EstadoTimbrado::Desconocido);
    s_pac->setModo(test::FakeAteb::Modo::Timbrar);
    const int timbres = s_pac->peticiones(QStringLiteral("GeneraTimbre"));
    const int recuperaciones = s_pac->peticiones(QStringLiteral("GeneraTimbreRec"));

    ui::ScopedRecordingMessages rec;
    auto w = ventana();
    buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
    // Marking it cancelled inside the system could hide the PAC's stamp.
    w->cmdCancelarXML_Click();
    EXPECT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(rec.box.entries.value(0).kind, ui::RecordingMessageBox::Kind::Warning);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CANCELADA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toInt(), 0);

    rec.box.clear();
    rec.box.answers = {true};
    w->cmdVisualizarPDF_Click();
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), timbres);
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbreRec")), recuperaciones + 1);
    const QByteArray timbre = s_pac->timbreDe(d.sello);
    ASSERT_FALSE(timbre.isEmpty());
    EXPECT_TRUE(timbre.contains(dato(d, "UUID").toUtf8())) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(estado(*w, QStringLiteral("Facturas"), d.serie, d.folio), kEstadoTimbrada);
}

// An unstamped document: the internal cancellation declined leads to the
// ordinary one; accepted, it is marked cancelled, and a second try only says
// so. Every box of the command has no icon.
TEST_F(Documentos, CancelacionInternaDeUnDocumentoSinTimbrar)
{
    const auto d = pendiente();
    auto w = ventana();
    ui::ScopedRecordingMessages rec;
    ASSERT_EQ(estado(*w, QStringLiteral("Facturas"), d.serie, d.folio), kEstadoSinTimbrar);
    const QString doc = QStringLiteral("Serie ") + d.serie + QStringLiteral(" y Folio ") + QString::number(d.folio) +
                        QStringLiteral(" de Facturas ?");
    const QString interna = QStringLiteral("El Documento no cuenta con un Folio Fiscal. ¿Desea realizar una Cancelación "
                                           "Interna al Documento con ") + doc;
    const QString seguro = QStringLiteral("¿Esta Seguro de Cancelar el Documento con ") + doc;
    auto cancelada = [&] {
        return db().scalar(QStringLiteral("SELECT CANCELADA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toInt();
    };
    rec.box.answers = {false, false};
    w->cmdCancelarXML_Click();
    ASSERT_EQ(rec.box.texts(), (QStringList{interna, seguro}));
    for (const auto &e : rec.box.entries) {
        EXPECT_EQ(e.icon, ui::RecordingMessageBox::Icon::None) << e.text.toStdString();
        EXPECT_EQ(e.title, QStringLiteral("Confirmación"));
    }
    EXPECT_EQ(cancelada(), 0);

    rec.box.clear();
    rec.box.answers = {true};
    w->cmdCancelarXML_Click();
    EXPECT_EQ(rec.box.texts(), QStringList{interna});
    EXPECT_EQ(cancelada(), 1);
    ASSERT_EQ(estado(*w, QStringLiteral("Facturas"), d.serie, d.folio), kEstadoCancelada);

    rec.box.clear();
    w->cmdCancelarXML_Click();
    ASSERT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].text, QStringLiteral("El Documento ya ha sido Cancelado."));
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_EQ(rec.box.entries[0].title, ui::productTitle());
}

// Four days on, a document a PAC may hold a stamp of goes back to that PAC
// first, with its stored bytes: when it holds the stamp, that is the stamp;
// when it holds none, the PAC's refusal of the late document is told and the
// document is left as it was sealed.
TEST_F(Documentos, CuatroDiasDespuesUnPosibleTimbreSeRecuperaYNadaSeSellaDeNuevo)
{
    const auto conTimbre = pendiente();
    s_pac->setModo(test::FakeAteb::Modo::Silencio);
    ASSERT_EQ(stamping::TimbrarMultiPac(s_emp->contexto(1500), conTimbre.serie, conTimbre.folio).estado,
              stamping::EstadoTimbrado::Desconocido);
    s_pac->setModo(test::FakeAteb::Modo::Timbrar);
    // Marked as sent to Ateb, which never got it.
    const auto sinTimbre = pendiente();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET PACPENDIENTE = 'ATEB' WHERE SERIE = ? AND FOLIO = ?"),
                          {sinTimbre.serie, sinTimbre.folio}));
    test::AdelantarRelojPac(4 * 86400);
    m_hoy = m_hoy.addDays(4);
    auto w = ventana();
    for (const auto &[d, loTiene] : {std::pair{conTimbre, true}, std::pair{sinTimbre, false}}) {
        SCOPED_TRACE(loTiene ? "el PAC tiene su timbre" : "el PAC no lo tiene");
        const int recuperaciones = s_pac->peticiones(QStringLiteral("GeneraTimbreRec"));
        ui::ScopedRecordingMessages rec;
        buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
        rec.box.answers = {true};
        w->cmdVisualizarPDF_Click();
        EXPECT_EQ(rec.box.entries.value(0).text, kMsg72Horas + kMsgIntentarTimbrar);
        EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbreRec")), recuperaciones + 1);
        EXPECT_EQ(dato(d, "XMLSELLADO").toUtf8(), d.sellado);
        const QString uuid = dato(d, "UUID");
        EXPECT_EQ(uuid.isEmpty(), !loTiene) << rec.box.texts().join(u'\n').toStdString();
        if (loTiene)
            EXPECT_TRUE(s_pac->timbreDe(d.sello).contains(uuid.toUtf8()));
        EXPECT_EQ(estado(*w, QStringLiteral("Facturas"), d.serie, d.folio), loTiene ? kEstadoTimbrada : kEstadoSinTimbrar);
    }
}

// DFacture, which has no recovery, stamps and its answer is lost. Later the
// browser sends the stored bytes again and DFacture, which checks its 72
// hours before its own stamps, answers 401: four days on, and at 71 h 40 min
// from a PAC a little stricter than the program's count. The refusal is
// told; the document is neither sealed again nor sent to Ateb, and stays
// with DFacture as the PAC that may hold its stamp.
TEST_F(Documentos, UnReenvioRechazadoSoloSeInformaYElDocumentoQuedaComoSeSello)
{
    test::FakeDFacture dfacture;
    ASSERT_TRUE(dfacture.start());
    test::FakeHttpServer corta; // the request left and the connection dropped before the PAC
    ASSERT_TRUE(corta.start());
    corta.setDefaultResponse(test::FakeHttpResponse::drop());
    QString e;
    ASSERT_TRUE(s_emp->apuntaA(dfacture, &e)) << e.toStdString();
    ASSERT_TRUE(test::AgregaAtebDespues(db(), *s_pac, &e)) << e.toStdString();
    stamping::RegistrarClientePac(stamping::kPacDFacture, &stamping::CrearClienteDFacture);
    // The program's clock is the PACs' for the whole test.
    shell::FijaReloj([] { return test::AhoraPacUtc(); });
    struct Restaura {
        db::Db &db;
        test::FakeAteb &ateb;
        ~Restaura()
        {
            shell::FijaReloj(nullptr);
            stamping::RegistrarClientePac(stamping::kPacDFacture, {});
            QString e;
            EXPECT_TRUE(test::ApuntaAteb(db, ateb, &e)) << e.toStdString();
        }
    } restaura{db(), *s_pac};
    dfacture.setRevisaAntesDeSuTimbre(true);
    const int timbresAteb = s_pac->peticiones(QStringLiteral("GeneraTimbre"));

    const struct {
        const char *nombre;
        qint64 segundos; // after the document's date
        bool estricto; // the PAC's count of the 72 hours runs three hours ahead
    } casos[] = {{"cuatro dias", 4 * 86400, false},
                 // Still inside the program's count: the PAC refuses all the same.
                 {"71 h 40 min", 71 * 3600 + 40 * 60, true}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        dfacture.setRevision({});
        const auto conTimbre = pendiente();
        const auto sinTimbre = pendiente();
        auto clave = [](const test::DocumentoSellado &d) { return d.serie + QString::number(d.folio); };
        // DFacture stamps the first and the answer is lost; the second never reached it.
        const QDateTime enviado = test::AhoraPacCentro();
        dfacture.setModo(test::FakeDFacture::Modo::Corta);
        ASSERT_EQ(stamping::TimbrarMultiPac(s_emp->contexto(), conTimbre.serie, conTimbre.folio).estado,
                  stamping::EstadoTimbrado::Desconocido);
        dfacture.setModo(test::FakeDFacture::Modo::Timbrar);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLPOST = ? WHERE PAC = 'DFACTURE'"), {corta.url(QStringLiteral("/WSTimbradoSOAP.svc"))}));
        ASSERT_EQ(stamping::TimbrarMultiPac(s_emp->contexto(), sinTimbre.serie, sinTimbre.folio).estado,
                  stamping::EstadoTimbrado::Desconocido);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLPOST = ? WHERE PAC = 'DFACTURE'"), {dfacture.urlServicio()}));
        ASSERT_EQ(dfacture.emitidos().value(clave(conTimbre)).size(), 1);

        // Counted from the document's date (the wall time of Mexico City, UTC-6).
        const QDateTime fecha = db().scalar(QStringLiteral("SELECT FECHA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"),
                                            {conTimbre.serie, conTimbre.folio})
                                    .toDateTime();
        test::FijarRelojPac(QDateTime(fecha.date(), fecha.time(), QTimeZone::utc()).addSecs(6 * 3600 + c.segundos));
        if (c.estricto)
            dfacture.setRevision({.ahoraUtc = test::AhoraPacUtc().addSecs(3 * 3600)});
        auto w = ventana();
        for (const auto &[d, loTiene] : {std::pair{conTimbre, true}, std::pair{sinTimbre, false}}) {
            SCOPED_TRACE(loTiene ? "DFacture tiene su timbre" : "DFacture no lo tiene");
            const QString doc = clave(d);
            const QDateTime desde = stamping::PacPendienteDesde(db(), d.serie, d.folio);
            EXPECT_LE(std::abs(enviado.secsTo(desde)), 60) << desde.toString().toStdString();
            const int envios = dfacture.peticiones(QStringLiteral("TimbrarCFDI33"));
            ui::ScopedRecordingMessages rec;
            buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
            rec.box.answers = {true};
            w->cmdVisualizarPDF_Click();
            // Sent again once with its stored bytes; the notice and the PAC's refusal, nothing more.
            EXPECT_EQ(dfacture.peticiones(QStringLiteral("TimbrarCFDI33")), envios + 1);
            EXPECT_EQ(rec.box.entries.size(), 2) << rec.box.texts().join(u'\n').toStdString();
            EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), timbresAteb);
            EXPECT_EQ(dfacture.emitidos().value(doc).size(), loTiene ? 1 : 0);
            EXPECT_TRUE(dato(d, "UUID").isEmpty());
            EXPECT_EQ(dato(d, "XMLSELLADO").toUtf8(), d.sellado);
            EXPECT_EQ(stamping::PacQuizaTimbro(db(), d.serie, d.folio), stamping::kPacDFacture);
            EXPECT_TRUE(dato(d, "SINTIMBREUSUARIO").isEmpty());
            EXPECT_EQ(estado(*w, QStringLiteral("Facturas"), d.serie, d.folio), kEstadoQuizaTimbrada);
        }
    }
}

TEST_F(Documentos, VersionesQueYaNoSeTimbran)
{
    QString e;
    const auto f33 = pendiente();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET VERSIONCFDI = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {f33.serie, f33.folio}));
    const auto r10 = s_emp->retencion(&e);
    ASSERT_TRUE(r10) << e.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RETENCIONES SET VERSION = '1.0' WHERE SERIE = ? AND FOLIO = ?"),
                          {r10->serie, r10->folio}));
    const int antes = s_pac->peticiones(QStringLiteral("GeneraTimbre"));
    auto w = ventana();
    const struct {
        QString tipo;
        test::DocumentoSellado doc;
        QString mensaje;
    } casos[] = {{QStringLiteral("Facturas"), f33, kMsgVersion33}, {QStringLiteral("Retenciones"), *r10, kMsgRetenciones10}};
    for (const auto &c : casos) {
        ui::ScopedRecordingMessages rec;
        buscar(*w, c.tipo, c.doc.serie, c.doc.folio);
        rec.box.answers = {true};
        w->cmdVisualizarPDF_Click();
        EXPECT_TRUE(rec.box.contains(c.mensaje)) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_TRUE(dato(c.doc, "UUID").isEmpty());
    }
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes);

    // The duplicate of a 1.0 receipt goes to its own writer, which writes
    // only when the rows still give the sealed cadena (this one's is 2.0).
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = '452CA1F6-C2B8-46D3-BD29-E9E2DBA2DA12' "
                                         "WHERE SERIE = ? AND FOLIO = ?"),
                          {r10->serie, r10->folio}));
    ui::ScopedRecordingMessages rec;
    m_destino = emp().salida() + QStringLiteral("ret10.xml");
    buscar(*w, QStringLiteral("Retenciones"), r10->serie, r10->folio);
    w->cmdDuplicadoXML_Click();
    EXPECT_EQ(rec.box.texts(), QStringList{retenciones::kMsgCadena10.arg(r10->serie + QString::number(r10->folio))});
    EXPECT_FALSE(QFileInfo::exists(m_destino));
}

TEST_F(Documentos, DuplicadoDelXmlTimbrado)
{
    ui::ScopedRecordingMessages rec;
    const auto d = timbrada();
    QString e;
    QStringList avisos;
    auto w = ventana();
    buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);

    m_destino = emp().salida() + QStringLiteral("copia.xml");
    w->cmdDuplicadoXML_Click();
    EXPECT_EQ(m_propuesto, QStringLiteral("Duplicado") + d.serie + QString::number(d.folio) + QStringLiteral(".XML"));
    EXPECT_EQ(lee(m_destino), cfdi40::ConMarcaUtf8(dato(d, "XMLTIMBRADO").toUtf8()));
    EXPECT_TRUE(rec.box.texts().value(0).startsWith(QStringLiteral("Documento Generado FACTURAS  ")));
    // With its OK button and the program's title only, no icon.
    ASSERT_FALSE(rec.box.entries.isEmpty());
    EXPECT_EQ(rec.box.entries.first().kind, ui::RecordingMessageBox::Kind::Plain);

    // A cancelled dialog writes nothing, least of all over the original.
    rec.box.clear();
    const QByteArray original = lee(archivoXml(d));
    m_destino.clear();
    buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
    w->cmdDuplicadoXML_Click();
    EXPECT_EQ(lee(archivoXml(d)), original);
    EXPECT_TRUE(rec.box.entries.isEmpty());

    // A withholding receipt's duplicate (its stored stamped bytes) is
    // written with no confirmation.
    const auto r = s_emp->retencion(&e);
    ASSERT_TRUE(r) << e.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = '452CA1F6-C2B8-46D3-BD29-E9E2DBA2DA12', "
                                         "XMLTIMBRADO = XMLSELLADO WHERE SERIE = ? AND FOLIO = ?"),
                          {r->serie, r->folio}));
    rec.box.clear();
    m_destino = emp().salida() + QStringLiteral("retencion.xml");
    buscar(*w, QStringLiteral("Retenciones"), r->serie, r->folio);
    w->cmdDuplicadoXML_Click();
    EXPECT_EQ(lee(m_destino), cfdi40::ConMarcaUtf8(dato(*r, "XMLTIMBRADO").toUtf8()));
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();

    // One stamped before its stamped file was kept is written again from its
    // rows with its seal and its stamp; without a stored stamp, refused.
    const auto r2 = s_emp->retencion(&e);
    ASSERT_TRUE(r2) << e.toStdString();
    const auto t2 = stamping::TimbrarMultiPac(s_emp->contexto(), r2->serie, r2->folio);
    ASSERT_TRUE(t2.timbrado()) << t2.mensaje.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLTIMBRADO = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {r2->serie, r2->folio}));
    rec.box.clear();
    m_destino = test::CarpetaTestOutput(QStringLiteral("cfdi")) + QStringLiteral("/retencion20_desde_filas.xml");
    QFile::remove(m_destino);
    buscar(*w, QStringLiteral("Retenciones"), r2->serie, r2->folio);
    w->cmdDuplicadoXML_Click();
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
    const QByteArray desdeFilas = lee(m_destino);
    EXPECT_TRUE(desdeFilas.startsWith("\xEF\xBB\xBF<?xml"));
    EXPECT_TRUE(desdeFilas.contains(dato(*r2, "TIMBRADO").trimmed().toUtf8()));
    EXPECT_TRUE(desdeFilas.contains(QByteArray("Sello=\"") + dato(*r2, "SELLO").trimmed().toUtf8()));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {r2->serie, r2->folio}));
    const QString otra = emp().salida() + QStringLiteral("sin_timbre.xml");
    m_destino = otra;
    buscar(*w, QStringLiteral("Retenciones"), r2->serie, r2->folio);
    w->cmdDuplicadoXML_Click();
    EXPECT_EQ(rec.box.texts(), QStringList{retenciones::kMsgTimbre20.arg(r2->serie + QString::number(r2->folio))});
    EXPECT_FALSE(QFileInfo::exists(otra));
    rec.box.clear();

    // Not stamped: nothing to duplicate.
    const auto p = pendiente();
    m_destino = emp().salida() + QStringLiteral("nada.xml");
    buscar(*w, QStringLiteral("Facturas"), p.serie, p.folio);
    w->cmdDuplicadoXML_Click();
    EXPECT_EQ(rec.box.texts(), QStringList{kMsgNoTimbrado});
    EXPECT_FALSE(QFileInfo::exists(m_destino));

    // A stamped invoice whose lines are gone is still listed, but neither
    // command produces anything for it, and says nothing.
    const auto sinLineas = timbrada();
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM DETFAC WHERE SERIE = ? AND FOLIO = ?"), {sinLineas.serie, sinLineas.folio}));
    rec.box.clear();
    m_propuesto.clear();
    m_mostrados.clear();
    m_destino = emp().salida() + QStringLiteral("sinlineas.xml");
    buscar(*w, QStringLiteral("Facturas"), sinLineas.serie, sinLineas.folio);
    ASSERT_EQ(w->filas().size(), 1);
    w->cmdDuplicadoXML_Click();
    w->cmdVisualizarPDF_Click();
    EXPECT_TRUE(m_propuesto.isEmpty());
    EXPECT_TRUE(m_mostrados.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_destino));
    EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join(u'\n').toStdString();
}

// Left unstamped over a long weekend: four days later (the clock moved, not
// the data) no PAC takes its date. The browser says so and, only when the
// user confirms, seals it again under the same serie and folio with today's
// date, then stamps it once; refused, nothing is sent and nothing changes.
// Four days on, the stored sealed bytes still go to the PAC, which refuses
// the late document: the refusal is told, and the document keeps its date
// and its seal; its printed representation is shown without a PDF.
TEST_F(Documentos, CuatroDiasDespuesSeEnviaComoSeSelloYElPacDecide)
{
    const auto d = pendiente();
    const QDateTime fechaAntes =
        db().scalar(QStringLiteral("SELECT FECHA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toDateTime();
    test::AdelantarRelojPac(4 * 86400);
    m_hoy = m_hoy.addDays(4);
    const int antes = s_pac->peticiones(QStringLiteral("GeneraTimbre"));
    auto w = ventana();
    ui::ScopedRecordingMessages rec;
    buscar(*w, QStringLiteral("Facturas"), d.serie, d.folio);
    rec.box.answers = {true};
    w->cmdVisualizarPDF_Click();
    ASSERT_EQ(rec.box.entries.size(), 2) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(rec.box.entries[0].text, kMsg72Horas + kMsgIntentarTimbrar);
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes + 1);
    EXPECT_EQ(s_pac->ultimoCfdi(), d.sellado);
    ASSERT_TRUE(w->ultimoModulo());
    EXPECT_EQ(w->ultimoModulo()->IntentoTimbrado, QStringLiteral("SI"));
    EXPECT_FALSE(w->ultimoModulo()->DocumentoTimbrado);
    EXPECT_EQ(m_mostrados, QList<bool>{true});
    EXPECT_TRUE(dato(d, "UUID").isEmpty());
    EXPECT_EQ(dato(d, "XMLSELLADO").toUtf8(), d.sellado);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT FECHA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toDateTime(),
              fechaAntes);
    EXPECT_EQ(estado(*w, QStringLiteral("Facturas"), d.serie, d.folio), kEstadoSinTimbrar);
}

// A row stored before the sealed bytes were kept is written again from the
// database, with its own date, sealed and stamped, and the list is searched
// again. A document a PAC may hold a stamp of is never sealed again.
TEST_F(Documentos, SinXmlSelladoSeEscribeDeNuevoConSuFechaYSeTimbra)
{
    const auto d = pendiente();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio}));
    const auto guardado = LeerDocumentoGuardado(db(), QStringLiteral("FACTURAS"), d.serie, d.folio);
    ASSERT_TRUE(guardado);
    const QDateTime fechaAntes =
        db().scalar(QStringLiteral("SELECT FECHA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toDateTime();
    const int antes = s_pac->peticiones(QStringLiteral("GeneraTimbre"));
    int busquedas = 0;
    ContextoDocumentos c;
    c.pac = s_emp->contexto();
    c.series = &emp().registro();
    c.usuario = EmpresaReal::kUsuario;
    c.equipo = EmpresaReal::kEquipo;
    c.hoy = [this] { return m_hoy; };
    c.buscar = [&busquedas] { ++busquedas; };

    // The PAC may hold a stamp of it: refused, nothing sealed or sent.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET PACPENDIENTE = 'ATEB' WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio}));
    {
        ui::ScopedRecordingMessages rec;
        rec.box.answers = {true};
        ModDocumentos m(c);
        m.TimbrarDocumentoPendiente(*guardado);
        EXPECT_FALSE(m.DocumentoTimbrado);
        EXPECT_TRUE(rec.box.texts().constLast().contains(QStringLiteral("pudo quedar timbrado"))) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes);
        EXPECT_TRUE(dato(d, "XMLSELLADO").isEmpty());
        EXPECT_EQ(busquedas, 0);
    }
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET PACPENDIENTE = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio}));

    ui::ScopedRecordingMessages rec;
    rec.box.answers = {true};
    ModDocumentos m(c);
    m.TimbrarDocumentoPendiente(*guardado);
    EXPECT_EQ(rec.box.entries.size(), 1) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_TRUE(m.DocumentoTimbrado) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(m.IntentoTimbrado, QStringLiteral("SI"));
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes + 1);
    EXPECT_EQ(busquedas, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT FECHA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toDateTime(),
              fechaAntes);
    // The document stamped keeps its date; the SAT accepts it.
    const QByteArray timbrado = dato(d, "XMLTIMBRADO").toUtf8();
    EXPECT_TRUE(timbrado.contains("Fecha=\"" + fechaAntes.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toUtf8() + "\""))
        << timbrado.left(600).toStdString();
    const auto check = cfdi40::prueba::revisarConSat(QStringLiteral("sellado_de_nuevo_") + test::testEngineName(), timbrado,
                                                     dato(d, "CADENAORIG"));
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
}

// The program ended between the stamp and what follows it: the browser's
// start writes the final file, the QR image and the generated mark from the
// stored stamp, and leaves older stamped rows as they are.
TEST_F(Documentos, ElNavegadorTerminaLoQueElTimbreDejoPendiente)
{
    const auto d = timbrada();
    const QByteArray sellado = cfdi40::ConMarcaUtf8(d.sellado);
    QFile f(archivoXml(d));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(sellado) == sellado.size());
    f.close();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET GENFACTURA = 'S' WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET IMGCBBPAC = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {d.serie, d.folio}));
    // A row stamped by an older release (no stamped XML kept) is not touched.
    const auto viejo = timbrada();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLTIMBRADO = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          {viejo.serie, viejo.folio}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET GENFACTURA = 'S' WHERE SERIE = ? AND FOLIO = ?"),
                          {viejo.serie, viejo.folio}));
    const QByteArray archivoViejo = lee(archivoXml(viejo));
    const int antes = s_pac->peticiones(QStringLiteral("GeneraTimbre"));

    ui::ScopedRecordingMessages rec;
    rec.box.answers = {false}; // documents in process other tests left are not asked about
    auto w = ventana();
    w->ConsultarEnProceso();
    EXPECT_FALSE(rec.box.texts().join(u'\n').contains(QStringLiteral("No se pudieron terminar"))) << rec.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(lee(archivoXml(d)), cfdi40::ConMarcaUtf8(dato(d, "XMLTIMBRADO").toUtf8()));
    EXPECT_FALSE(s_emp->dato(d, QStringLiteral("IMGCBBPAC")).toByteArray().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toString(),
              QStringLiteral("A"));
    EXPECT_EQ(s_pac->peticiones(QStringLiteral("GeneraTimbre")), antes);
    EXPECT_EQ(lee(archivoXml(viejo)), archivoViejo);
    EXPECT_TRUE(DocumentosTimbradosIncompletos(db()).isEmpty());
}

// ------------------------------------------------------------------ e-mail

class Correo : public Documentos {
protected:
    // The issuer's mail settings as the company window stores them.
    void configura(int puerto, const QString &password = QStringLiteral("clave-smtp"))
    {
        const auto proteccion = company::ProteccionCuenta::deInstalacion();
        ASSERT_TRUE(proteccion);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET DOMINIO = '127.0.0.1', REMITENTE = 'facturas@example.com', "
                                             "REQUIEREAUTENTICACION = 1, USUARIOCORREO = 'facturas', PASSWORDCORREO = ?, "
                                             "PUERTOCORREO = ?, SSL = 0, ASUNTOCORREO = NULL, MENSAJECORREO = 'Saludos'"),
                              {proteccion->proteger(password), QString::number(puerto)}))
            << db().lastError().toStdString();
        EstablecerMostrarCorreo([this](const CorreoComprobante &c) {
            m_correo = c;
            frmEMail v(c);
            v.caBundle = test::TestTls::instance()->caFile();
            v.exec();
            m_lineas.clear();
            for (int i = 0; i < v.lstStatus()->count(); ++i)
                m_lineas << v.lstStatus()->item(i)->text();
        });
    }
    // A stamped invoice with its address, its PDF and its final file.
    test::DocumentoSellado enviable(frmDocumentos &w)
    {
        ui::ScopedRecordingMessages rec;
        const auto d = pendiente();
        EXPECT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CORREO = 'cliente@example.com' WHERE SERIE = ? AND FOLIO = ?"),
                              {d.serie, d.folio}));
        buscar(w, QStringLiteral("Facturas"), d.serie, d.folio);
        rec.box.answers = {true};
        w.cmdVisualizarPDF_Click();
        EXPECT_TRUE(QFileInfo::exists(archivoPdf(d)) && QFileInfo::exists(archivoXml(d)));
        buscar(w, QStringLiteral("Facturas"), d.serie, d.folio);
        return d;
    }

    CorreoComprobante m_correo;
    QStringList m_lineas;
};

TEST_F(Correo, EnviaPdfYXmlPorStartTlsConCuenta)
{
    test::FakeSmtpServer smtp;
    smtp.requireAuth("facturas", "clave-smtp");
    ASSERT_TRUE(smtp.offerStartTls());
    ASSERT_TRUE(smtp.start());
    configura(smtp.port());
    auto w = ventana();
    const auto d = enviable(*w);

    ui::ScopedRecordingMessages rec;
    w->cmdEnviarDocto_Click();
    ASSERT_TRUE(smtp.waitForMessages(1));
    EXPECT_EQ(rec.box.texts(), QStringList{kMsgMensajeEnviado});
    const auto m = smtp.messages().at(0);
    EXPECT_TRUE(m.tls);
    EXPECT_EQ(m.authUser, QByteArray("facturas"));
    EXPECT_EQ(m.rcptTo, QList<QByteArray>{"cliente@example.com"});
    const QString doc = d.serie + QString::number(d.folio);
    EXPECT_EQ(test::decodeMimeHeader(m.header("Subject")),
              QStringLiteral("Envío de Comprobante Fiscal Digital FACTURAS/") + doc + u' ' +
                  db().scalar(QStringLiteral("SELECT NOMBRE FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio})
                      .toString());
    EXPECT_EQ(m_correo.VMensaje, QStringLiteral("Saludos "));
    // PDF first, then the XML, each byte-equal to its file and named after it.
    const auto partes = m.parts();
    ASSERT_EQ(partes.size(), 3);
    EXPECT_EQ(partes[1].fileName(), doc + QStringLiteral(".PDF"));
    EXPECT_EQ(partes[1].body, lee(archivoPdf(d)));
    EXPECT_EQ(partes[2].fileName(), doc + QStringLiteral(".xml"));
    EXPECT_EQ(partes[2].body, lee(archivoXml(d)));
    EXPECT_EQ(m_lineas, (QStringList{QStringLiteral("Confirmando Conexión a Internet..."),
                                     QStringLiteral("Conectando con SMTP Server (127.0.0.1)..."),
                                     QStringLiteral("Preparando la Información a Enviar..."),
                                     QStringLiteral("Adjuntando Archivo,") + doc + QStringLiteral(".PDF..."),
                                     QStringLiteral("Adjuntando Archivo,") + doc + QStringLiteral(".xml..."),
                                     QStringLiteral("Enviando Correo...")}));
}

// A relay of the company's own network that asks for no account: nothing
// demands a user or a password, and the mail goes without TLS when the
// server offers none; the account never goes in clear, and the refusal says
// where that is mended.
TEST_F(Correo, UnServidorSinCuentaRecibeElCorreoYConCuentaSeExigeTls)
{
    test::FakeSmtpServer relevo;
    ASSERT_TRUE(relevo.start());
    configura(relevo.port());
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET REQUIEREAUTENTICACION = 0, USUARIOCORREO = NULL, "
                                         "PASSWORDCORREO = NULL")));
    auto w = ventana();
    enviable(*w);
    {
        ui::ScopedRecordingMessages rec;
        w->cmdEnviarDocto_Click();
        ASSERT_TRUE(relevo.waitForMessages(1)) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_EQ(rec.box.texts(), QStringList{kMsgMensajeEnviado});
        EXPECT_FALSE(relevo.messages().first().tls);
        EXPECT_TRUE(relevo.messages().first().authMechanism.isEmpty());
    }
    {
        // With "SSL" unticked the session stays plain even where STARTTLS is offered.
        test::FakeSmtpServer conTls;
        ASSERT_TRUE(conTls.offerStartTls());
        ASSERT_TRUE(conTls.start());
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET PUERTOCORREO = ?"), {QString::number(conTls.port())}));
        ui::ScopedRecordingMessages rec;
        w->cmdEnviarDocto_Click();
        ASSERT_TRUE(conTls.waitForMessages(1)) << rec.box.texts().join(u'\n').toStdString();
        EXPECT_FALSE(conTls.messages().first().tls);
    }
    // The same server with the account ticked: refused before AUTH, under
    // the error's number, with where it is mended.
    configura(relevo.port());
    ui::ScopedRecordingMessages rec;
    w->cmdEnviarDocto_Click();
    EXPECT_EQ(relevo.messages().size(), 1);
    ASSERT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    EXPECT_EQ(rec.box.entries[0].title, QStringLiteral("64"));
    EXPECT_TRUE(rec.box.entries[0].text.contains(QStringLiteral("no ofrece una conexión cifrada (TLS)")));
    EXPECT_TRUE(rec.box.entries[0].text.endsWith(kMsgCorregirTlsCorreo)) << rec.box.entries[0].text.toStdString();
}

TEST_F(Correo, NuncaEnviaLaCuentaSinTlsYReportaElRechazo)
{
    auto w = ventana();
    {
        // No STARTTLS offered: the account is never sent.
        test::FakeSmtpServer smtp;
        smtp.requireAuth("facturas", "clave-smtp");
        ASSERT_TRUE(smtp.start());
        configura(smtp.port());
        enviable(*w);
        ui::ScopedRecordingMessages rec;
        w->cmdEnviarDocto_Click();
        EXPECT_TRUE(smtp.messages().isEmpty());
        for (const QByteArray &c : smtp.commands())
            EXPECT_FALSE(c.toUpper().startsWith("AUTH")) << c.toStdString();
        ASSERT_EQ(rec.box.entries.size(), 1);
        EXPECT_EQ(rec.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    }
    {
        // A refused password: 535, reported with the account message.
        test::FakeSmtpServer smtp;
        smtp.requireAuth("facturas", "otra-clave");
        ASSERT_TRUE(smtp.offerStartTls());
        ASSERT_TRUE(smtp.start());
        configura(smtp.port());
        enviable(*w);
        ui::ScopedRecordingMessages rec;
        w->cmdEnviarDocto_Click();
        EXPECT_TRUE(smtp.messages().isEmpty());
        ASSERT_EQ(rec.box.entries.size(), 1);
        EXPECT_EQ(rec.box.entries[0].text, kMsgCuentaIncorrecta);
        EXPECT_EQ(rec.box.entries[0].title, kNumeroCuenta);
    }
}

TEST_F(Correo, RechazosAntesDeEnviar)
{
    test::FakeSmtpServer smtp;
    ASSERT_TRUE(smtp.start());
    configura(smtp.port());
    auto w = ventana();
    ui::ScopedRecordingMessages rec;

    // Not stamped (and, next, stamped without an address).
    const auto p = pendiente();
    EXPECT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CORREO = 'cliente@example.com' WHERE SERIE = ? AND FOLIO = ?"),
                          {p.serie, p.folio}));
    buscar(*w, QStringLiteral("Facturas"), p.serie, p.folio);
    w->cmdEnviarDocto_Click();
    const auto t = timbrada();
    buscar(*w, QStringLiteral("Facturas"), t.serie, t.folio);
    w->cmdEnviarDocto_Click();
    EXPECT_EQ(rec.box.texts(), (QStringList{kMsgSinCorreo, kMsgSinCorreo}));
    // OK alone, under the application's title, without an icon.
    auto sinIcono = [&rec] {
        for (const auto &e : rec.box.entries) {
            EXPECT_EQ(e.kind, ui::RecordingMessageBox::Kind::Plain) << e.text.toStdString();
            EXPECT_EQ(e.title, ui::productTitle());
        }
    };
    sinIcono();

    // Settings without a password.
    rec.box.clear();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET PASSWORDCORREO = NULL")));
    EXPECT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CORREO = 'cliente@example.com' WHERE SERIE = ? AND FOLIO = ?"),
                          {t.serie, t.folio}));
    buscar(*w, QStringLiteral("Facturas"), t.serie, t.folio);
    w->cmdEnviarDocto_Click();
    EXPECT_EQ(rec.box.texts(), QStringList{kMsgConfigurarCorreo});
    sinIcono();
    EXPECT_TRUE(smtp.messages().isEmpty());
}

TEST(EnvioCorreo, PuertoYAdjuntosFaltantes)
{
    const struct {
        const char *texto, *puerto;
    } puertos[] = {{"587", "587"}, {"", "0"}, {"abc", "0"}, {" 25x", "25"}};
    for (const auto &p : puertos)
        EXPECT_EQ(PuertoCorreo(QString::fromLatin1(p.texto)), QString::fromLatin1(p.puerto)) << p.texto;

    // The second mail window's wording of a component's failure.
    EXPECT_EQ(TraducirFallaCorreo(QStringLiteral(" invalid remote PORT ")), QStringLiteral("Puerto Remoto No Valido"));
    EXPECT_EQ(TraducirFallaCorreo(QStringLiteral("otra cosa")), QStringLiteral("otra cosa"));

    struct Eventos {
        QStringList status;
        QStringList errores;
        bool completo = false;
    };
    auto envio = [](clsCDOmail &m, Eventos &e) {
        m.Status = [&e](const QString &t) { e.status << t; };
        m.Error = [&e](const QString &d, const QString &n) { e.errores << d << n; };
        m.EnvioCompleto = [&e] { e.completo = true; };
        return m.Enviar_Backup();
    };
    {
        clsCDOmail m;
        m.Servidor = QStringLiteral("127.0.0.1");
        m.puerto = QStringLiteral("veinticinco");
        Eventos e;
        EXPECT_FALSE(envio(m, e));
        EXPECT_EQ(e.status, QStringList{QStringLiteral("Confirmando Conexión a Internet...")});
        EXPECT_EQ(e.errores, (QStringList{kMsgSinPuerto, QStringLiteral("0")}));
    }
    {
        // No connection: refused before the port is looked at, the pointer untouched.
        clsCDOmail m;
        m.puerto = QStringLiteral("veinticinco");
        m.hayConexion = [] { return false; };
        Eventos e;
        m.Status = [&e](const QString &t) {
            e.status << t + (QGuiApplication::overrideCursor() ? QStringLiteral(" (reloj)") : QString());
        };
        m.Error = [&e](const QString &d, const QString &n) { e.errores << d << n; };
        EXPECT_FALSE(m.Enviar_Backup());
        EXPECT_EQ(e.status, QStringList{QStringLiteral("Confirmando Conexión a Internet...")});
        EXPECT_EQ(e.errores, (QStringList{QStringLiteral("No se puede enviar el correo. Verificar la conexión a internet "
                                                         "si está disponible"),
                                          QStringLiteral("0")}));
    }
    {
        // The send itself runs under the hourglass, given back before the outcome.
        test::FakeSmtpServer smtp;
        ASSERT_TRUE(smtp.start());
        clsCDOmail m;
        m.Servidor = QStringLiteral("127.0.0.1");
        m.puerto = QString::number(smtp.port());
        m.de = QStringLiteral("a@example.com");
        m.para = QStringLiteral("b@example.com");
        std::optional<Qt::CursorShape> durante;
        m.ejecutar = [&durante](const std::function<net::SmtpResult()> &f) {
            if (const QCursor *c = QGuiApplication::overrideCursor())
                durante = c->shape();
            return f();
        };
        bool sinReloj = false;
        Eventos e;
        m.Status = [&e](const QString &t) { e.status << t; };
        m.EnvioCompleto = [&sinReloj] { sinReloj = QGuiApplication::overrideCursor() == nullptr; };
        EXPECT_TRUE(m.Enviar_Backup());
        EXPECT_EQ(durante, Qt::WaitCursor);
        EXPECT_TRUE(sinReloj);
        EXPECT_EQ(e.status.size(), 4) << e.status.join(u'|').toStdString();
    }
    {
        test::FakeSmtpServer smtp;
        ASSERT_TRUE(smtp.start());
        QTemporaryDir dir;
        const QString xml = dir.filePath(QStringLiteral("A1.xml"));
        QFile f(xml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("<x/>") == 4);
        f.close();
        clsCDOmail m;
        m.Servidor = QStringLiteral("127.0.0.1");
        m.puerto = QString::number(smtp.port());
        m.de = QStringLiteral("a@example.com");
        m.para = QStringLiteral("b@example.com");
        m.AdjuntoPDF = dir.filePath(QStringLiteral("A1.PDF")); // never written
        m.AdjuntoXML = xml;
        Eventos e;
        EXPECT_FALSE(envio(m, e));
        EXPECT_EQ(e.errores, (QStringList{kMsgArchivoNoEncontrado + m.AdjuntoPDF, kTituloAdjuntando}));
        EXPECT_FALSE(e.completo);
        EXPECT_TRUE(smtp.messages().isEmpty());
    }
}

// The second mail window shows the share sent as it goes and words a
// failure through the XML text clean-up.
TEST(EnvioCorreo, VentanaSecundariaAvanceYFalla)
{
    // What the progress label says as each message comes up.
    struct Mensajes : ui::RecordingMessageBox {
        QLabel *progreso = nullptr;
        QStringList alMostrar;
        QList<bool> conReloj; // the hourglass up as each message comes
        void plain(const QString &text, const QString &title) override
        {
            alMostrar << progreso->text();
            const QCursor *c = QGuiApplication::overrideCursor();
            conReloj << (c && c->shape() == Qt::WaitCursor);
            RecordingMessageBox::plain(text, title);
        }
    };
    test::FakeSmtpServer smtp;
    ASSERT_TRUE(smtp.start());
    QTemporaryDir dir;
    const QString xml = dir.filePath(QStringLiteral("A1.xml"));
    QFile f(xml);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(QByteArray(200000, 'x')) == 200000);
    f.close();
    const struct {
        QString pdf;
        QString mensaje;
    } casos[] = {
        {QString(), kMsgCorreoEnviado},
        {dir.filePath(QStringLiteral("diseño.PDF")),
         kMsgNoSePudoEnviar + QStringLiteral("\r\n") + kMsgArchivoNoEncontrado + dir.filePath(QStringLiteral("diseÑo.PDF"))},
    };
    for (const auto &c : casos) {
        CorreoComprobante correo;
        correo.VServer = QStringLiteral("127.0.0.1");
        correo.VPort = QString::number(smtp.port());
        correo.VFrom = QStringLiteral("a@example.com");
        correo.VAddress = QStringLiteral("b@example.com");
        correo.VSubject = QStringLiteral("Factura");
        correo.VArchivoPDF = c.pdf;
        correo.VArchivoXML = xml;
        frmMail w(correo);
        Mensajes box;
        box.progreso = w.findChild<QLabel *>(QStringLiteral("lblProgress"));
        ASSERT_TRUE(box.progreso);
        ui::setMessages(&box);
        w.Command1_Click();
        ui::setMessages(nullptr);
        EXPECT_EQ(box.texts(), QStringList{c.mensaje});
        EXPECT_EQ(box.entries.value(0).kind, ui::RecordingMessageBox::Kind::Plain);
        EXPECT_EQ(box.alMostrar, QStringList{c.pdf.isEmpty() ? QStringLiteral("100% completado")
                                                             : QStringLiteral("Progreso del Envio...")});
        EXPECT_TRUE(box.progreso->text().isEmpty());
        EXPECT_EQ(box.conReloj, QList<bool>{true});
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(smtp.messages().size(), 1);
}

// The mail window no command opens: its own boxes, port 25 without an
// account, the files uuencoded into the body and the server's replies listed.
TEST(EnvioCorreo, VentanaMailSinCuentaConLosArchivosEnElCuerpo)
{
    QTemporaryDir dir;
    const auto escribe = [&](const char *nombre, const QByteArray &datos) {
        const QString ruta = dir.filePath(QString::fromLatin1(nombre));
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(datos) == datos.size());
        return ruta;
    };
    const QString xml = escribe("A1.xml", "Cat");
    const QString pdf = escribe("A1.PDF", QByteArray(46, '\0'));
    // Six bits to a character, 32 added: a zero is a blank.
    EXPECT_EQ(EnviarAdjunto(xml), QByteArray("begin 644 A1.xml\r\n#0V%T\r\nend\r\n"));
    EXPECT_EQ(EnviarAdjunto(pdf), "begin 644 A1.PDF\r\nM" + QByteArray(60, ' ') + "\r\n!    \r\nend\r\n");
    EXPECT_TRUE(EnviarAdjunto(dir.filePath(QStringLiteral("no.xml"))).isEmpty());

    // The server offers STARTTLS; the window speaks plainly, sending no account.
    test::FakeSmtpServer smtp;
    ASSERT_TRUE(smtp.offerStartTls());
    ASSERT_TRUE(smtp.start());
    CorreoComprobante correo;
    correo.VServer = QStringLiteral("127.0.0.1");
    correo.VFrom = QStringLiteral("a@example.com");
    correo.VAddress = QStringLiteral("b@example.com");
    correo.VSubject = QStringLiteral("Factura A1");
    correo.VMensaje = QStringLiteral("Le enviamos su factura");
    correo.VArchivoPDF = pdf;
    correo.VArchivoXML = xml;
    ui::ScopedRecordingMessages rec;
    {
        Mail w(correo);
        w.puerto = smtp.port();
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Enviar Mails"));
        EXPECT_EQ(w.Servidor->text(), correo.VServer);
        EXPECT_EQ(w.Estado->text(), QStringLiteral("Cerrado"));
        w.Nombre->setText(QStringLiteral("Facturacion"));
        w.CCMail->setText(QStringLiteral("c@example.com"));
        const QString carpeta = QCoreApplication::applicationDirPath() + QStringLiteral("/../../test-output/ventanas");
        QDir().mkpath(carpeta);
        w.grab().save(carpeta + QStringLiteral("/Mail.png"));
        w.Enviar_Click();
        EXPECT_TRUE(rec.box.entries.isEmpty()) << rec.box.texts().join('\n').toStdString();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_TRUE(w.Recibidos->toPlainText().startsWith(QStringLiteral("220 127.0.0.1 ESMTP test server")))
            << w.Recibidos->toPlainText().toStdString();
        ASSERT_EQ(smtp.messages().size(), 1);
        const test::SmtpMessageRecord m = smtp.messages().constLast();
        EXPECT_EQ(m.helo, "Facturacion");
        EXPECT_TRUE(m.authMechanism.isEmpty());
        EXPECT_FALSE(m.tls);
        EXPECT_EQ(m.rcptTo, (QList<QByteArray>{"b@example.com", "c@example.com"}));
        EXPECT_EQ(test::decodeMimeHeader(m.header("From")), QStringLiteral("\"Facturacion\" <a@example.com>"));
        EXPECT_EQ(m.header("Cc"), "c@example.com");
        EXPECT_EQ(test::decodeMimeHeader(m.header("Subject")), correo.VSubject);
        ASSERT_EQ(m.parts().size(), 1);
        EXPECT_EQ(m.parts().at(0).body, "Le enviamos su factura\r\n" + EnviarAdjunto(pdf) + EnviarAdjunto(xml));
    }
    // "-" is no copy; "X" takes the files out.
    {
        Mail w(correo);
        w.puerto = smtp.port();
        w.CCMail->setText(QStringLiteral("-"));
        w.Eliminar->click();
        EXPECT_EQ(w.Archivo->text(), QStringLiteral("Ninguno..."));
        EXPECT_FALSE(w.Eliminar->isEnabled());
        w.Enviar_Click();
        ASSERT_EQ(smtp.messages().size(), 2);
        const test::SmtpMessageRecord m = smtp.messages().constLast();
        EXPECT_EQ(m.rcptTo, QList<QByteArray>{"b@example.com"});
        EXPECT_TRUE(m.header("Cc").isEmpty());
        EXPECT_EQ(m.parts().at(0).body, "Le enviamos su factura\r\n");
    }
    // A server that relays only for an account.
    smtp.refuseRelay();
    {
        Mail w(correo);
        w.puerto = smtp.port();
        w.Enviar_Click();
        ASSERT_EQ(rec.box.entries.size(), 1);
        EXPECT_EQ(rec.box.entries.at(0).text, kMsgServidorSinCuenta);
        EXPECT_EQ(rec.box.entries.at(0).title, QStringLiteral("Error"));
        EXPECT_EQ(rec.box.entries.at(0).kind, ui::RecordingMessageBox::Kind::Error);
        EXPECT_TRUE(w.Recibidos->toPlainText().contains(QStringLiteral("550 Relaying denied")));
        EXPECT_NE(w.result(), QDialog::Accepted);
        EXPECT_EQ(smtp.messages().size(), 2);
    }
    // Nothing listening: the transport's number and text, in a box with no icon.
    const quint16 puerto = smtp.port();
    smtp.stop();
    rec.box.clear();
    Mail w(correo);
    w.puerto = puerto;
    w.Enviar_Click();
    ASSERT_EQ(rec.box.entries.size(), 1);
    EXPECT_EQ(rec.box.entries.at(0).kind, ui::RecordingMessageBox::Kind::Plain);
    EXPECT_TRUE(rec.box.entries.at(0).text.startsWith(QStringLiteral("7 - "))) << rec.box.entries.at(0).text.toStdString();
    EXPECT_EQ(w.Estado->text(), QStringLiteral("Error"));
}

} // namespace
