// Receivers' addenda on documents stamped through the real path against the
// local PAC: the search, the store that splices the lines into the stamped
// file, the LIVERPOOL detallista data staged during the capture, and the
// printed addenda lines, on both engines.

#include "Apoyo.h"
#include "ApoyoTimbrado.h"
#include "EmpresaAddenda.h"
#include "EmpresaReal.h"
#include "addenda/AddendaAsofarma.h"
#include "addenda/AddendaCommsa.h"
#include "addenda/AddendaDupont.h"
#include "addenda/AddendaLoreal.h"
#include "addenda/AddendaMabe.h"
#include "addenda/AddendaPepsico.h"
#include "addenda/AddendaPilgrims.h"
#include "addenda/AddendaSanofi.h"
#include "addenda/AlmacenAddenda.h"
#include "addenda/FormatosAddenda.h"
#include "addenda/Liverpool.h"
#include "addenda/VentanasAddenda.h"
#include "lines/CampoNumerico.h"
#include "platform/ui/MessageBox.h"
#include "platform/xml/Dom.h"
#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/ArbolControles.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::addenda;
using test::EmpresaReal;

namespace {

const QString kCfdi = QStringLiteral("http://www.sat.gob.mx/cfd/4");
// Every character XML escapes, typed by the user.
const QString kRaro = QStringLiteral("A&B<C>D\"E'F");

QByteArray leer(const QString &ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString correr(const QString &programa, const QStringList &args, int *codigo = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(programa, args);
    p.waitForFinished(120000);
    if (codigo)
        *codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAll());
}

class Addenda : public EmpresaAddenda {
protected:

    // Captured, saved, sealed and stamped as the capture window does it.
    void timbra(const EmpresaReal::Captura &c, EmpresaReal::Guardado *g, cfdi40::ResultadoGeneracion *r)
    {
        QString e;
        *g = m_emp.empresa().captura(c, &e);
        ASSERT_GT(g->folio, 0) << e.toStdString();
        *r = m_emp.empresa().genera(*g, cfdi40::ModoGeneracion::Generar, m_ganchos);
        ASSERT_TRUE(r->timbrado) << r->errores.join(u'\n').toStdString() << r->timbre.mensaje.toStdString();
    }
    QString archivo(const EmpresaReal::Guardado &g) { return m_emp.empresa().salida() + g.serie + QString::number(g.folio) + ".xml"; }
    QString dato(const EmpresaReal::Guardado &g, const char *columna)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(columna)),
                           {g.serie, g.folio})
            .toString();
    }
    QStringList lineas(const EmpresaReal::Guardado &g, const QString &nombre)
    {
        QStringList r;
        db::Query q = db().query(QStringLiteral("SELECT PARTIDA, VALORCAMPO FROM ADDENDA WHERE SERIE = ? AND FOLIO = ? AND "
                                                "NOMBREADDENDA = ? ORDER BY PARTIDA"),
                                 {g.serie, g.folio, nombre});
        while (q.next()) {
            EXPECT_EQ(q.integer(QStringLiteral("PARTIDA")), r.size() + 1);
            r << q.text(QStringLiteral("VALORCAMPO"));
        }
        return r;
    }
    void busca(VentanaAddendaTimbrada &w, const EmpresaReal::Guardado &g)
    {
        w.txtSerie->setText(g.serie);
        w.txtFolio->setText(QString::number(g.folio));
        w.cmdBuscar->click();
        ASSERT_TRUE(w.encontrado()) << m_mensajes.box.texts().join(u'\n').toStdString();
    }
    void femsa(const EmpresaReal::Guardado &g, const QString &pedido)
    {
        frmAddendaFemsa w(db());
        busca(w, g);
        w.CmbClaseDeDocumento->setCurrentText(QStringLiteral("1=Factura"));
        for (QLineEdit *e : {w.TxtNumeroDeSociedad, w.TxtNumeroDeProveedor, w.TxtNumeroDeEntrada, w.TxtNumeroDeRemision,
                             w.TxtNumeroDeSocio, w.TxtCentroDeCosto})
            e->setText(QStringLiteral(" 10 "));
        w.CmbMoneda->setCurrentText(QStringLiteral("MXN"));
        w.TxtNumeroDePedido->setText(pedido);
        w.cmdAlmacenar->click();
    }

};

TEST_F(Addenda, FemsaYSanminaSeUnenAlTimbradoSinTocarSelloNiTimbre)
{
    EmpresaReal::Guardado g;
    cfdi40::ResultadoGeneracion r;
    ASSERT_NO_FATAL_FAILURE(timbra(EmpresaReal::capturaFactura(), &g, &r));
    const QByteArray timbrado = dato(g, "XMLTIMBRADO").toUtf8();

    ASSERT_NO_FATAL_FAILURE(femsa(g, QStringLiteral("viejo")));
    ASSERT_NO_FATAL_FAILURE(femsa(g, kRaro)); // the second store replaces the first
    {
        frmAddendaSanmina w(db());
        ASSERT_NO_FATAL_FAILURE(busca(w, g));
        EXPECT_EQ(w.txtTipoMoneda->text(), QStringLiteral("MXN"));
        EXPECT_EQ(w.txtTipoCambio->valor(), text::Decimal(1));
        EXPECT_EQ(w.txtTipoCambio->text(), QStringLiteral("$1.0000")); // its display mask
        // The search and the buyer's fields share one frame.
        EXPECT_EQ(w.findChild<QGroupBox *>(QStringLiteral("frameSerieFolio"))->title(), QStringLiteral("Datos Addenda Sanmina"));
        EXPECT_TRUE(w.txtTipoCambio->parentWidget() == w.txtSerie->parentWidget());
        w.txtTipoCambio->clear(); // an emptied rate holds no number
        w.cmdAlmacenar->click();
        EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("El campo \"Tipo Cambio\" es requerido"));
        w.txtTipoCambio->setText(QStringLiteral("1"));
        w.cmdAlmacenar->click(); // customer code and PO number are missing
        EXPECT_EQ(m_mensajes.box.entries.last().text, QStringLiteral("El campo \"Código Cliente\" es requerido"));
        w.txtNoCliente->setText(kRaro);
        w.txtNomEnLegal->setText(kRaro);
        w.txtPoNumber->setText(QStringLiteral("PO-1"));
        w.txtMail->setText(QStringLiteral("compras@example.com"));
        w.cmdAlmacenar->click();
    }
    const QStringList vistos = m_mensajes.box.texts();
    EXPECT_EQ(vistos.count(MensajeAlmacenada(QStringLiteral("Femsa"))), 2) << vistos.join(u'\n').toStdString();
    EXPECT_TRUE(vistos.contains(QStringLiteral("Información de Addenda Sanmina.")));

    const QStringList lf = lineas(g, QStringLiteral("FEMSA"));
    ASSERT_EQ(lf.size(), 20);
    EXPECT_EQ(lf[6], QStringLiteral("<noPedido>A&amp;B&lt;C&gt;D&quot;E&apos;F</noPedido>"));
    EXPECT_EQ(lf[5], QStringLiteral("<noProveedor>10</noProveedor>"));
    EXPECT_EQ(lf[11], QStringLiteral("<centroCostos>10</centroCostos>"));
    EXPECT_EQ(lineas(g, QStringLiteral("SANMINA")).size(), 1);

    // The fiscal part is the stamped bytes as stored: the SAT check passes with
    // the same cadena and seal, and only the addenda was added.
    const QByteArray final = leer(archivo(g));
    QString e;
    const xml::Document d = xml::Document::parse(final, &e);
    ASSERT_FALSE(d.isNull()) << e.toStdString();
    const xml::Namespaces ns{{QStringLiteral("cfdi"), kCfdi}, {QStringLiteral("SANMINA"), QStringLiteral("https://www.sanmina.com/addenda/partners-access")}};
    const xml::Node addenda = d.root().childElements().last();
    ASSERT_EQ(addenda.name(), QStringLiteral("cfdi:Addenda"));
    EXPECT_TRUE(final.startsWith(QByteArray("\xEF\xBB\xBF") + timbrado.left(timbrado.indexOf("</cfdi:Comprobante>"))));
    EXPECT_EQ(d.root().attribute(QStringLiteral("Sello")), dato(g, "SELLO"));
    const QList<xml::Node> bloques = addenda.childElements();
    ASSERT_EQ(bloques.size(), 2);
    EXPECT_EQ(bloques[0].name(), QStringLiteral("Documento"));
    EXPECT_EQ(bloques[0].selectNode(QStringLiteral("FacturaFemsa/noPedido")).text(), kRaro);
    EXPECT_EQ(bloques[1].name(), QStringLiteral("SANMINA:AP"));
    EXPECT_EQ(bloques[1].attribute(QStringLiteral("CustomerCode")), kRaro);
    EXPECT_EQ(bloques[1].attribute(QStringLiteral("LegalEntityName")), kRaro);
    EXPECT_EQ(bloques[1].attribute(QStringLiteral("ExchangeRate")), QStringLiteral("1.0000"));
    EXPECT_EQ(bloques[1].attribute(QStringLiteral("InternalInvoiceNumber")), g.serie + QString::number(g.folio));
    const auto c = cfdi40::prueba::revisarConSat(QStringLiteral("addenda_femsa_sanmina_") + test::testEngineName(), final, r.cadena);
    EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();

    // A file that cannot be written keeps the previous lines, and says so.
    const QString ruta = db().scalar(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE = ?"), {g.serie}).toString();
    const QString estorbo = m_emp.empresa().salida() + QStringLiteral("estorbo");
    QFile(estorbo).open(QIODevice::WriteOnly);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {estorbo + u'/', g.serie}));
    m_mensajes.box.clear();
    ASSERT_NO_FATAL_FAILURE(femsa(g, QStringLiteral("nuevo")));
    ASSERT_EQ(m_mensajes.box.entries.size(), 1);
    EXPECT_EQ(m_mensajes.box.entries[0].kind, ui::RecordingMessageBox::Kind::Error);
    EXPECT_TRUE(m_mensajes.box.entries[0].text.startsWith(QStringLiteral("No se guardó la addenda FEMSA")));
    EXPECT_EQ(lineas(g, QStringLiteral("FEMSA")), lf);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLAFIEL SET RUTA = ? WHERE SERIE = ?"), {ruta, g.serie}));
    EXPECT_EQ(leer(archivo(g)), final);

    // The printed representation carries the lines in their order.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/addenda_%1/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const printing::ResultadoImpresion p =
        test::ImprimirGuardado40(db(), m_emp.empresa(), QStringLiteral("FACTURAS"), g.serie, qint32(g.folio), carpeta, true);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    const QString texto = correr(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), carpeta + g.serie + QString::number(g.folio) + ".PDF",
                                                               QStringLiteral("-")});
    const int heading = texto.indexOf(QStringLiteral("ADDENDA"));
    int desde = heading;
    ASSERT_GE(desde, 0) << texto.toStdString();
    EXPECT_TRUE(texto.mid(desde, 60).contains(QStringLiteral("FEMSA")));
    for (const QString &l : lf) {
        const int en = texto.indexOf(l, desde);
        EXPECT_GE(en, desde) << l.toStdString();
        if (en >= 0)
            desde = en + l.size();
    }
    // The second receiver's lines come after the first one's, never among them.
    EXPECT_GT(texto.indexOf(QStringLiteral("<SANMINA:AP"), heading), desde);
}

// Every window over a stamped document starts its Tab order at the search
// (serie, folio, "Buscar") and its two buttons, and its number boxes keep
// their masks and limits.
TEST_F(Addenda, VentanasEmpiezanPorLaBusquedaYGuardanSusMascaras)
{
    std::vector<std::unique_ptr<VentanaAddendaTimbrada>> ventanas;
    ventanas.emplace_back(new frmAddendaFemsa(db()));
    ventanas.emplace_back(new frmAddendaGamesa(db()));
    ventanas.emplace_back(new frmAddendaPemex(db()));
    ventanas.emplace_back(new frmAddendaSanmina(db()));
    ventanas.emplace_back(new frmAddendaComSanofi(db()));
    ventanas.emplace_back(new frmAddendaAsofarma(db()));
    ventanas.emplace_back(new frmAddendaCommsa(db()));
    ventanas.emplace_back(new frmAddendaDupont(db()));
    ventanas.emplace_back(new frmAddendaLoreal(db()));
    ventanas.emplace_back(new frmAddendaMabe(db()));
    ventanas.emplace_back(new frmAddendaPepsico(db()));
    ventanas.emplace_back(new frmAddendaPilgrims(db()));
    ventanas.emplace_back(new frmAddendaSanofi(db()));
    const QStringList busqueda{"txtSerie", "txtFolio", "cmdBuscar", "cmdAlmacenar", "cmdSalir"};
    for (const auto &w : ventanas)
        EXPECT_EQ(test::ordenTabulacion(w.get(), true).mid(0, 5), busqueda) << w->objectName().toStdString();
    struct Caja {
        const char *ventana, *caja, *mascara, *vista, *minimo, *maximo;
    };
    const char *dinero = "$#,###,###,###,##0.00; -$#,###,###,###,##0.00";
    for (const Caja &c : {Caja{"frmAddendaSanmina", "txtTipoCambio", "0.0000", "$#,###,##0.0000; -$#,###,##0.0000", "-99999", "99999"},
                          Caja{"frmAddendaAsofarma", "TDBNIvaAcreditable", "0.00", dinero, "-9999999999999.99", "9999999999999.99"},
                          Caja{"frmAddendaLoreal", "TxtIvaPct", "####0", "", "-99999", "99999"},
                          Caja{"frmAddendaLoreal", "TxtCantidadPartida", "0.00", "#,###,###,###,##0.00; -#,###,###,###,##0.00",
                               "-9999999999999.99", "9999999999999.99"},
                          Caja{"frmAddendaPilgrims", "tdbPosicion", "0", "##,###,###; -##,###,###", "-99999999", "99999999"},
                          Caja{"frmAddendaPilgrims", "tdbEntrada", "0", "", "0", "9999999999"},
                          Caja{"frmAddendaSanofi", "tdbNumLinea", "0000", "", "-9999", "9999"},
                          Caja{"frmAddendaSanofi", "tdbTasaIVA", "00.00", "", "-99.99", "99.99"}}) {
        SCOPED_TRACE(std::string(c.ventana) + " " + c.caja);
        lines::CampoNumerico *n = nullptr;
        for (const auto &w : ventanas)
            if (w->objectName() == QLatin1String(c.ventana))
                n = w->findChild<lines::CampoNumerico *>(QLatin1String(c.caja));
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->mascara(), QLatin1String(c.mascara));
        EXPECT_EQ(n->mascaraVista(), QLatin1String(c.vista));
        EXPECT_EQ(n->minimoTexto(), QLatin1String(c.minimo));
        EXPECT_EQ(n->maximoTexto(), QLatin1String(c.maximo));
    }
}

TEST_F(Addenda, LaBusquedaPideUnDocumentoTimbrado)
{
    EmpresaReal::Guardado g, sinTimbre, cancelada;
    cfdi40::ResultadoGeneracion r;
    ASSERT_NO_FATAL_FAILURE(timbra(EmpresaReal::capturaFactura(), &g, &r));
    ASSERT_NO_FATAL_FAILURE(timbra(EmpresaReal::capturaFactura(), &cancelada, &r));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                          {cancelada.serie, cancelada.folio}));
    QString e;
    sinTimbre = m_emp.empresa().captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(sinTimbre.folio, 0) << e.toStdString();
    auto noExiste = [](const EmpresaReal::Guardado &d) {
        return QStringLiteral("No Existe un Documento con Serie %1 y con Folio %2.").arg(d.serie).arg(d.folio);
    };
    const struct {
        const char *caso;
        QString serie, folio, mensaje;
    } casos[] = {
        {"empty folio", QStringLiteral("ZZ"), QString(), QStringLiteral("Ingrese el Folio.")},
        {"serie without record", QStringLiteral("ZZ"), QStringLiteral("1"), QStringLiteral("No Existe un Tipo de Documento.")},
        {"empty serie", QString(), QStringLiteral("1"), QStringLiteral("No Existe un Tipo de Documento.")},
        {"folio past 32 bits", g.serie, QStringLiteral("2147483648"),
         QStringLiteral("El Folio \"2147483648\" no es válido: escriba un número entre 0 y 2147483647.")},
        {"folio 0", g.serie, QStringLiteral("000"), QStringLiteral("No Existe un Documento con Serie %1 y con Folio 0.").arg(g.serie)},
        {"not stamped", sinTimbre.serie, QString::number(sinTimbre.folio), noExiste(sinTimbre)},
    };
    for (const auto &c : casos) {
        const ResultadoBusqueda b = BuscarDocumentoTimbrado(db(), c.serie, c.folio);
        EXPECT_FALSE(b.documento) << c.caso;
        EXPECT_EQ(b.mensaje, c.mensaje) << c.caso;
    }
    // A cancelled document still carries its stamp: it is found, except by
    // the windows that ask for a valid one (PEPSICO, SANMINA).
    EXPECT_TRUE(BuscarDocumentoTimbrado(db(), cancelada.serie, QString::number(cancelada.folio)).documento);
    {
        frmAddendaPepsico w(db());
        w.txtSerie->setText(cancelada.serie);
        w.txtFolio->setText(QString::number(cancelada.folio));
        w.cmdBuscar->click();
        EXPECT_FALSE(w.encontrado());
        ASSERT_FALSE(m_mensajes.box.entries.isEmpty());
        EXPECT_EQ(m_mensajes.box.entries.last().text, noExiste(cancelada));
    }
    const ResultadoBusqueda b = BuscarDocumentoTimbrado(db(), g.serie, QStringLiteral("000") + QString::number(g.folio));
    ASSERT_TRUE(b.documento) << b.mensaje.toStdString();
    EXPECT_EQ(b.documento->folio, g.folio);
    EXPECT_EQ(b.documento->encabezado, QStringLiteral("FACTURAS"));

    // A store with nothing found is refused before anything is written.
    frmAddendaGamesa w(db());
    w.txtSerie->setText(g.serie);
    w.txtFolio->setText(QString::number(g.folio));
    w.txtOrdenCompra->setText(QStringLiteral("1"));
    w.txtNotaDeEntrega->setText(QStringLiteral("1"));
    w.cmdAlmacenar->click();
    ASSERT_FALSE(m_mensajes.box.entries.isEmpty());
    EXPECT_EQ(m_mensajes.box.entries.last().text, kMsgSinDocumento);
    EXPECT_EQ(m_mensajes.box.entries.last().title, kTituloValidacion);
    EXPECT_TRUE(lineas(g, QStringLiteral("GAMESA")).isEmpty());
}

TEST_F(Addenda, LineasDeHasta8000CaracteresEnAmbosMotores)
{
    EmpresaReal::Guardado g;
    cfdi40::ResultadoGeneracion r;
    ASSERT_NO_FATAL_FAILURE(timbra(EmpresaReal::capturaFactura(), &g, &r));
    for (const char *tabla : {"ADDENDA", "TEMP_ADDENDA"}) {
        const auto c = db().columnInfo(QLatin1String(tabla), QStringLiteral("VALORCAMPO"));
        ASSERT_TRUE(c) << tabla;
        EXPECT_EQ(c->length, kLargoLinea) << tabla;
    }
    const DocumentoEncontrado doc = *BuscarDocumentoTimbrado(db(), g.serie, QString::number(g.folio)).documento;
    QString e;
    // PEMEX's plain text: a line break stays in the line.
    const QString larga = QString(kLargoLinea - 2, u'9') + QStringLiteral("|\n");
    ASSERT_TRUE(GuardarAddenda(db(), doc, QStringLiteral("PEMEX"), LineasPemex(larga), &e)) << e.toStdString();
    EXPECT_EQ(lineas(g, QStringLiteral("PEMEX")), QStringList{larga});
    EXPECT_FALSE(GuardarAddenda(db(), doc, QStringLiteral("PEMEX"), {larga + u'9'}, &e));
    EXPECT_TRUE(e.contains(QStringLiteral("8001"))) << e.toStdString();
    EXPECT_EQ(lineas(g, QStringLiteral("PEMEX")), QStringList{larga});
    // The window keeps its sample, replaces the row and prints the document again.
    {
        frmAddendaPemex w(db());
        ASSERT_NO_FATAL_FAILURE(busca(w, g));
        w.cmdAlmacenar->click();
    }
    EXPECT_TRUE(m_mensajes.box.contains(MensajeAlmacenada(QStringLiteral("PEMEX")))) << m_mensajes.box.texts().join(u'\n').toStdString();
    EXPECT_EQ(lineas(g, QStringLiteral("PEMEX")), QStringList{MuestraPemex()});
    EXPECT_TRUE(QFile::exists(m_emp.empresa().salida() + g.serie + QString::number(g.folio) + ".PDF"));
    // A receiver's lines that are not well-formed never reach the file.
    EXPECT_FALSE(GuardarAddenda(db(), doc, QStringLiteral("GAMESA"), {QStringLiteral("<AddendaCFDServicios>")}, &e));
    EXPECT_TRUE(lineas(g, QStringLiteral("GAMESA")).isEmpty());
}

// The detallista data of an invoice as the capture shows it.
CapturaLiverpool capturaLiverpool()
{
    CapturaLiverpool c;
    c.tipoDocumento = invoicing::kFactura;
    c.importeLetra = QStringLiteral("(MIL PESOS 00/100 M.N.)");
    c.subtotal = text::Decimal::fromString(QStringLiteral("0"));
    invoicing::PartidaCaptura p;
    p.articulo = QStringLiteral("7501234567890");
    p.descripcion = QStringLiteral("Tornillo & tuerca de acero inoxidable 3/8 pulgada");
    p.cantidad = text::Decimal::fromString(QStringLiteral("2"));
    p.unidad = QStringLiteral("PZA");
    p.precio = text::Decimal::fromString(QStringLiteral("0.5"));
    p.importe = text::Decimal::fromString(QStringLiteral("1234.5"));
    c.partidas = {p, p};
    return c;
}

DatosLiverpool datosLiverpool()
{
    DatosLiverpool d;
    d.documentStatus = QStringLiteral("ORIGINAL");
    d.orden = QStringLiteral("OC-1");
    d.fechaOrden = d.fechaContraRecibo = QDate(2025, 3, 1);
    d.tipoReferencia = ListaTipoReferencia()[4];
    d.folioReferencia = QStringLiteral("R-1");
    d.contraRecibo = QStringLiteral("CR-1");
    d.contactoCompras = QStringLiteral("Compras");
    d.glnVendedor = QStringLiteral("12345");
    d.claveVendedor = QStringLiteral("V1");
    d.generadoPor = ListaGeneradoPor()[0];
    d.tipoDescuento = ListaTipoDescuento()[0];
    d.descCargoGlobal = ListaDescCargoGlobal()[0];
    return d;
}

TEST(Liverpool, FilasDelDetallista)
{
    const DatosLiverpool d = datosLiverpool();
    CapturaLiverpool c = capturaLiverpool();
    QStringList l = LineasLiverpool(d, c);
    ASSERT_EQ(l.size(), 47 + 24 * 2);
    EXPECT_EQ(l[0], QStringLiteral("\t\t<detallista:detallista  contentVersion=\"1.3.1\" documentStatus=\"ORIGINAL\" "
                                   "documentStructureVersion=\"AMC8.1\" type=\"SimpleInvoiceType\""));
    EXPECT_EQ(l[3], QStringLiteral("\t\t\t<detallista:entityType> INVOICE</detallista:entityType>"));
    EXPECT_EQ(l[6], QStringLiteral("\t\t\t\t<detallista:text>(MIL PESOS 00/100 M.N.)</detallista:text>"));
    EXPECT_EQ(l[13], QStringLiteral("\t\t\t<detallista:referenceIdentification type=\"ON\">R-1</detallista:referenceIdentification>"));
    EXPECT_EQ(l[20], QStringLiteral("\t\t\t\t<detallista:gln>7504000107903</detallista:gln>"));
    EXPECT_EQ(l[28], QStringLiteral("\t\t\t\t<detallista:gln>0000000012345</detallista:gln>"));
    EXPECT_TRUE(l[31].endsWith(QStringLiteral("settlementType=\"BILL_BACK\">")));
    EXPECT_EQ(l[39 + 6], QStringLiteral("\t\t\t\t\t\t<detallista:longText>Tornillo &amp; tuerca de acero inoxi</detallista:longText>"));
    EXPECT_EQ(l[39 + 10], QStringLiteral("\t\t\t\t\t<detallista:Amount>.50</detallista:Amount>"));
    EXPECT_EQ(l[39 + 17], QStringLiteral("\t\t\t\t\t\t<detallista:Amount>1234.50</detallista:Amount>"));
    EXPECT_EQ(l[39 + 24], QStringLiteral("\t\t\t<detallista:lineItem type=\"SimpleInvoiceLineItemType\" number = \"2\">"));
    EXPECT_EQ(l[39 + 48 + 1], QStringLiteral("\t\t\t\t<detallista:Amount>0.00</detallista:Amount>"));
    EXPECT_EQ(l.last(), QStringLiteral("\t\t</detallista:detallista>"));

    c.rfcEmisor = QStringLiteral("DRT970514KW8");
    c.tipoDocumento = invoicing::kNotaCredito;
    c.partidas.clear();
    l = LineasLiverpool(d, c);
    EXPECT_EQ(l.size(), 47);
    EXPECT_EQ(l[3], QStringLiteral("\t\t\t<detallista:entityType> CREDIT_NOTE</detallista:entityType>"));
    EXPECT_EQ(l[6], QStringLiteral("\t\t\t\t<detallista:text>MIL PESOS 00/100 M.N.</detallista:text>"));
}

TEST(Liverpool, SeRehusaAntesDeGuardar)
{
    const struct {
        const char *caso;
        std::function<void(DatosLiverpool &, CapturaLiverpool &)> cambia;
        QString empieza;
    } casos[] = {
        {"no documentStatus", [](DatosLiverpool &d, CapturaLiverpool &) { d.documentStatus.clear(); },
         QStringLiteral("Elija el \"Tipo de Documento\"")},
        {"global invoice", [](DatosLiverpool &, CapturaLiverpool &c) { c.tipoDocumento = QStringLiteral("Factura Global"); },
         QStringLiteral("La addenda LIVERPOOL no se puede dar a un documento de tipo \"Factura Global\"")},
        {"transfer", [](DatosLiverpool &, CapturaLiverpool &c) { c.tipoDocumento = invoicing::kTraslado; },
         QStringLiteral("La addenda LIVERPOOL no se puede dar a un documento de tipo \"Traslado\"")},
        {"no delivery note", [](DatosLiverpool &d, CapturaLiverpool &) { d.contraRecibo.clear(); },
         QStringLiteral("El campo \"Folio ContraRecibo\" es requerido")},
        {"unset type", [](DatosLiverpool &d, CapturaLiverpool &) { d.tipoReferencia.clear(); },
         QStringLiteral("Elija el \"Tipo\"")},
        {"short buyer GLN", [](DatosLiverpool &d, CapturaLiverpool &) { d.glnComprador = QStringLiteral("12345"); },
         QStringLiteral("El GLN de Liverpool debe tener 13 caracteres.")},
        {"unit with blanks", [](DatosLiverpool &, CapturaLiverpool &c) { c.partidas[1].unidad = QStringLiteral("Pieza suelta"); },
         QStringLiteral("La unidad \"Pieza suelta\" de la partida 2")},
        {"long article", [](DatosLiverpool &, CapturaLiverpool &c) { c.partidas[0].articulo = QString(15, u'1'); },
         QStringLiteral("La clave de artículo \"111111111111111\" de la partida 1")},
    };
    EXPECT_EQ(RevisarLiverpool(datosLiverpool(), capturaLiverpool()), QString());
    // The schema asks the buyer GLN for 13 characters, not for digits.
    DatosLiverpool letras = datosLiverpool();
    letras.glnComprador = QStringLiteral("GLN-LIVERPOOL");
    EXPECT_EQ(RevisarLiverpool(letras, capturaLiverpool()), QString());
    // Order number and additional folio may go empty: the schema allows it.
    DatosLiverpool vacios = datosLiverpool();
    vacios.orden.clear();
    vacios.folioReferencia.clear();
    EXPECT_EQ(RevisarLiverpool(vacios, capturaLiverpool()), QString());
    for (const auto &c : casos) {
        DatosLiverpool d = datosLiverpool();
        CapturaLiverpool cap = capturaLiverpool();
        c.cambia(d, cap);
        EXPECT_TRUE(RevisarLiverpool(d, cap).startsWith(c.empieza)) << c.caso << ": " << RevisarLiverpool(d, cap).toStdString();
    }
}

TEST_F(Addenda, LiverpoolViajaConLaFacturaYValidaContraSuEsquema)
{
    // Another user's staged rows are not this capture's.
    qint64 ajeno = 0;
    QString e;
    ASSERT_TRUE(StageLiverpool(db(), QStringLiteral("OTRO"), &ajeno, {QStringLiteral("<x/>")}, &e)) << e.toStdString();

    EmpresaReal::Captura c = EmpresaReal::capturaFactura();
    qint64 folioTemp = 0;
    c.ajustar = [&](invoicing::DocumentoCaptura &d) {
        CapturaLiverpool cap{d.documento, d.importeLetra, d.subtotal, d.partidas, EmpresaReal::kRfcEmisor};
        const DatosLiverpool datos = datosLiverpool();
        ASSERT_EQ(RevisarLiverpool(datos, cap), QString());
        // Staged twice in the same capture: one block under one key.
        ASSERT_TRUE(StageLiverpool(db(), EmpresaReal::kUsuario, &folioTemp, LineasLiverpool(datos, cap), &e)) << e.toStdString();
        ASSERT_TRUE(StageLiverpool(db(), EmpresaReal::kUsuario, &folioTemp, LineasLiverpool(datos, cap), &e)) << e.toStdString();
        d.titulo = QStringLiteral("LIVERPOOL");
        d.folioTempAddLiverpool = folioTemp;
    };
    EmpresaReal::Guardado g;
    cfdi40::ResultadoGeneracion r;
    ASSERT_NO_FATAL_FAILURE(timbra(c, &g, &r));
    EXPECT_EQ(lineas(g, QStringLiteral("LIVERPOOL")).size(), 47 + 24 * int(c.lineas.size()));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_ADDENDA WHERE QUIEN = ?"), {EmpresaReal::kUsuario}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM TEMP_ADDENDA WHERE QUIEN = 'OTRO'")).toInt(), 1);

    // The whole file passes the SAT's schemas (detallista among them), and
    // the element alone its own schema.
    const QByteArray final = leer(archivo(g));
    const auto chk = cfdi40::prueba::revisarConSat(QStringLiteral("addenda_liverpool_") + test::testEngineName(), final, r.cadena);
    EXPECT_EQ(chk.codigo, 0) << chk.salida.toStdString();
    EXPECT_TRUE(r.cadena.contains(QStringLiteral("|AMC8.1|"))) << r.cadena.toStdString();
    const xml::Document d = xml::Document::parse(final, &e);
    ASSERT_FALSE(d.isNull()) << e.toStdString();
    const xml::Node det = d.root().selectNode(QStringLiteral("cfdi:Complemento/detallista:detallista"),
                                              {{QStringLiteral("cfdi"), kCfdi}, {QStringLiteral("detallista"), QStringLiteral("http://www.sat.gob.mx/detallista")}});
    ASSERT_TRUE(det);
    // The element alone, with the schema-instance prefix the CFDI root declared.
    QByteArray elemento = det.toBytes();
    elemento.replace("<detallista:detallista", "<detallista:detallista xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
    xml::Document solo = xml::Document::parse(elemento, &e);
    ASSERT_FALSE(solo.isNull()) << e.toStdString();
    // The element alone is a fragment: it stays out of the folder of whole documents.
    QTemporaryDir dir;
    const QString ruta = dir.filePath(QStringLiteral("detallista.xml"));
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(solo.toBytes());
    f.close();
    int codigo = -1;
    const QString salida = correr(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), QStringLiteral("--schema"),
                                                              test::satDir() + "/www.sat.gob.mx/sitio_internet/cfd/detallista/detallista.xsd", ruta},
                                  &codigo);
    EXPECT_EQ(codigo, 0) << salida.toStdString();
}

} // namespace
