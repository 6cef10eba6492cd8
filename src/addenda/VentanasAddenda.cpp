#include "addenda/VentanasAddenda.h"

#include "platform/ui/Colocacion.h"
#include "addenda/AddendaDupont.h"
#include "addenda/AddendaMabe.h"
#include "addenda/AddendaPilgrims.h"
#include "addenda/AddendaAsofarma.h"
#include "addenda/AddendaPepsico.h"
#include "addenda/AddendaSanofi.h"
#include "addenda/AddendaCommsa.h"
#include "addenda/AddendaLoreal.h"
#include "addenda/Liverpool.h"
#include "lines/CampoNumerico.h"
#include "platform/ui/MessageBox.h"
#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "signing/db/RegistroSeries.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "ui_frmAddendaComSanofi.h"
#include "ui_frmAddendaFemsa.h"
#include "ui_frmAddendaGamesa.h"
#include "ui_frmAddendaPemex.h"
#include "ui_frmAddendaSanmina.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace nuv::addenda {

text::Decimal ValorNumero(const QLineEdit *e)
{
    text::Decimal v;
    if (lines::CampoNumerico::leeTexto(e->text(), v))
        return v;
    if (auto *n = qobject_cast<const lines::CampoNumerico *>(e))
        return n->valor();
    return text::Decimal();
}

void FijarNumero(QLineEdit *e, const text::Decimal &v)
{
    if (auto *n = qobject_cast<lines::CampoNumerico *>(e))
        n->setValor(v);
    else
        e->setText(v.toString());
}

VentanaAddendaTimbrada::VentanaAddendaTimbrada(db::Db &db, const QString &nombre, const QString &titulo, QWidget *parent)
    : QWidget(parent), m_db(db), m_nombre(nombre), m_titulo(titulo)
{
}

void VentanaAddendaTimbrada::monta()
{
    txtSerie = findChild<QLineEdit *>(QStringLiteral("txtSerie"));
    txtFolio = findChild<QLineEdit *>(QStringLiteral("txtFolio"));
    cmdBuscar = findChild<QPushButton *>(QStringLiteral("cmdBuscar"));
    cmdAlmacenar = findChild<QPushButton *>(QStringLiteral("cmdAlmacenar"));
    cmdSalir = findChild<QPushButton *>(QStringLiteral("cmdSalir"));
    txtFolio->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtFolio));
    connect(txtSerie, &QLineEdit::textEdited, this, [this](const QString &s) {
        const int pos = txtSerie->cursorPosition();
        txtSerie->setText(s.toUpper());
        txtSerie->setCursorPosition(pos);
    });
    connect(cmdBuscar, &QPushButton::clicked, this, [this] { buscar(); });
    connect(cmdAlmacenar, &QPushButton::clicked, this, [this] { almacenar(); });
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
}

void VentanaAddendaTimbrada::buscar()
{
    m_doc.reset();
    ResultadoBusqueda r =
        busquedaBuscaTimbre()
            ? BuscarDocumentoTimbrado(m_db, txtSerie->text(), txtFolio->text(), busquedaPideLinea(), busquedaSoloVigente())
            : BuscarTipoDocumento(m_db, txtSerie->text(), txtFolio->text());
    if (!r.documento) {
        ui::messages().plain(r.mensaje, ui::productTitle());
        return;
    }
    m_doc = r.documento;
    documentoEncontrado();
}

bool VentanaAddendaTimbrada::almacenar()
{
    QString falta;
    if (!m_doc)
        falta = kMsgSinDocumento;
    else if (pideFolio() && txtFolio->text().isEmpty())
        falta = kMsgFolioRequerido;
    else
        falta = validar();
    if (!falta.isEmpty()) {
        ui::messages().warning(falta, kTituloValidacion);
        return false;
    }
    QString error;
    if (!GuardarAddenda(m_db, *m_doc, m_nombre, lineas(), &error)) {
        ui::messages().error(error, ui::productTitle());
        return false;
    }
    despuesDeGuardar(*m_doc);
    ui::messages().plain(mensajeExito(), ui::productTitle());
    m_doc.reset();
    if (cerrarAlGuardar())
        close();
    return true;
}

frmAddendaFemsa::frmAddendaFemsa(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("FEMSA"), QStringLiteral("Femsa"), parent)
{
    Ui::frmAddendaFemsa f;
    f.setupUi(this);
    monta();
    TxtVersionAddenda = f.TxtVersionAddenda;
    CmbClaseDeDocumento = f.CmbClaseDeDocumento;
    TxtNumeroDeSociedad = f.TxtNumeroDeSociedad;
    TxtNumeroDeProveedor = f.TxtNumeroDeProveedor;
    TxtNumeroDePedido = f.TxtNumeroDePedido;
    CmbMoneda = f.CmbMoneda;
    TxtNumeroDeEntrada = f.TxtNumeroDeEntrada;
    TxtNumeroDeRemision = f.TxtNumeroDeRemision;
    TxtNumeroDeSocio = f.TxtNumeroDeSocio;
    TxtCentroDeCosto = f.TxtCentroDeCosto;
    ChkConsignacion = f.ChkConsignacion;
    CmbDiaInicio = f.CmbDiaInicio;
    CmbMesInicio = f.CmbMesInicio;
    CmbAnoInicio = f.CmbAnoInicio;
    CmbDiaFin = f.CmbDiaFin;
    CmbMesFin = f.CmbMesFin;
    CmbAnoFin = f.CmbAnoFin;
    CmbCodigoRetencion1 = f.CmbCodigoRetencion1;
    CmbCodigoRetencion2 = f.CmbCodigoRetencion2;
    TxtCorreoElectronicoAddenda = f.TxtCorreoElectronicoAddenda;
    txtdatosadicionales = f.txtdatosadicionales;
    ui::colocaEnEsquina(this);
}

DatosFemsa frmAddendaFemsa::datos() const
{
    DatosFemsa d;
    d.version = TxtVersionAddenda->text();
    d.claseDocumento = CmbClaseDeDocumento->currentText();
    d.sociedad = TxtNumeroDeSociedad->text();
    d.proveedor = TxtNumeroDeProveedor->text();
    d.pedido = TxtNumeroDePedido->text();
    d.moneda = CmbMoneda->currentText();
    d.entrada = TxtNumeroDeEntrada->text();
    d.remision = TxtNumeroDeRemision->text();
    d.socio = TxtNumeroDeSocio->text();
    d.centroCosto = TxtCentroDeCosto->text();
    d.consignacion = ChkConsignacion->isChecked();
    d.diaInicio = CmbDiaInicio->currentText();
    d.mesInicio = CmbMesInicio->currentText();
    d.anoInicio = CmbAnoInicio->currentText();
    d.diaFin = CmbDiaFin->currentText();
    d.mesFin = CmbMesFin->currentText();
    d.anoFin = CmbAnoFin->currentText();
    d.retencion1 = CmbCodigoRetencion1->currentText();
    d.retencion2 = CmbCodigoRetencion2->currentText();
    d.correo = TxtCorreoElectronicoAddenda->text();
    d.datosAdicionales = txtdatosadicionales->text();
    return d;
}

frmAddendaGamesa::frmAddendaGamesa(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("GAMESA"), QStringLiteral("Gamesa"), parent)
{
    Ui::frmAddendaGamesa f;
    f.setupUi(this);
    monta();
    txtTipoDocumento = f.txtTipoDocumento;
    txtVersion = f.txtVersion;
    txtOrdenCompra = f.txtOrdenCompra;
    txtNotaDeEntrega = f.txtNotaDeEntrega;
    ui::colocaEnEsquina(this);
}

DatosGamesa frmAddendaGamesa::datos() const
{
    return {txtTipoDocumento->text(), txtVersion->text(), txtOrdenCompra->text(), txtNotaDeEntrega->text()};
}

frmAddendaPemex::frmAddendaPemex(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("PEMEX"), QStringLiteral("PEMEX"), parent)
{
    Ui::frmAddendaPemex f;
    f.setupUi(this);
    monta();
    txtDatos = f.txtDatos;
    txtDatos->setPlainText(MuestraPemex());
}

QString frmAddendaPemex::validar() const
{
    return ValidarPemex(txtDatos->toPlainText());
}

QStringList frmAddendaPemex::lineas() const
{
    return LineasPemex(txtDatos->toPlainText());
}

void frmAddendaPemex::despuesDeGuardar(const DocumentoEncontrado &doc)
{
    printing::ServiciosImpresion s;
    s.crearDiseno = printing::CrearDiseno40(m_db);
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = signing::CarpetaArchivosPrograma();
    s.reporteDetallado = qint16(shell::sistema().ReporteDetallado);
    printing::ArgumentosImpresion a;
    a.version = QStringLiteral("4.0");
    a.serie = doc.serie;
    a.folio = doc.folio;
    a.opcion = 1;
    a.desglose = 1;
    a.incluirAddenda = 1;
    a.vistaPrevia = false;
    const printing::ResultadoImpresion r = printing::ImprimirDocumento40(m_db, doc.encabezado, a, {}, s);
    if (!r.ok)
        ui::messages().warning(r.error, ui::productTitle());
}

frmAddendaSanmina::frmAddendaSanmina(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("SANMINA"), QStringLiteral("Sanmina"), parent)
{
    // One frame holds the search and the buyer's fields.
    Ui::frmAddendaSanmina f;
    f.setupUi(this);
    monta();
    txtTipoCambio = f.txtTipoCambio;
    txtTipoMoneda = f.txtTipoMoneda;
    txtNoCliente = f.txtNoCliente;
    txtNomEnLegal = f.txtNomEnLegal;
    txtMail = f.txtMail;
    txtPoNumber = f.txtPoNumber;
}

DatosSanmina frmAddendaSanmina::datos() const
{
    DatosSanmina d;
    // An emptied box holds no number; a typed one counts before it is left.
    if (!txtTipoCambio->text().trimmed().isEmpty())
        d.tipoCambio = ValorNumero(txtTipoCambio).toDouble();
    d.moneda = txtTipoMoneda->text();
    d.cliente = txtNoCliente->text();
    d.entidadLegal = txtNomEnLegal->text();
    d.correo = txtMail->text();
    d.poNumber = txtPoNumber->text();
    return d;
}

QStringList frmAddendaSanmina::lineas() const
{
    return LineasSanmina(*encontrado(), datos());
}

void frmAddendaSanmina::documentoEncontrado()
{
    DatosSanmina d;
    QString mensaje;
    if (!CargarDatosSanmina(m_db, *encontrado(), &d, &mensaje)) {
        ui::messages().plain(mensaje, ui::productTitle());
        // Without a known currency the document cannot carry this addenda.
        txtSerie->setFocus();
        olvidarDocumento();
        return;
    }
    txtTipoCambio->setValor(text::Decimal::fromString(NumeroConDecimales(*d.tipoCambio, 0, 6)));
    txtTipoMoneda->setText(d.moneda);
    txtNomEnLegal->setText(d.entidadLegal);
    txtMail->setText(d.correo);
}

frmAddendaComSanofi::frmAddendaComSanofi(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("COMPLEMENTO_SANOFI"), QStringLiteral("ComplementoSanofi"), parent)
{
    Ui::frmAddendaComSanofi f;
    f.setupUi(this);
    monta();
    txtNumOrden = f.txtNumOrden;
    txtCorreoSanofi = f.txtCorreoSanofi;
}

QString frmAddendaComSanofi::validar() const
{
    return ValidarComplementoSanofi({txtNumOrden->text(), txtCorreoSanofi->text()});
}

QStringList frmAddendaComSanofi::lineas() const
{
    return LineasComplementoSanofi({txtNumOrden->text(), txtCorreoSanofi->text()});
}

void registerAddendaWindows()
{
    auto registra = [](const char *nombre, auto crear) {
        shell::ventanas().registrar(QLatin1String(nombre), [crear](QWidget *parent) -> QWidget * {
            db::Db *db = shell::sistema().db();
            if (!db)
                return nullptr;
            QWidget *w = crear(*db, parent);
            w->setAttribute(Qt::WA_DeleteOnClose);
            return w;
        });
    };
    registra("frmAddendaFemsa", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaFemsa(db, p); });
    registra("frmAddendaGamesa", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaGamesa(db, p); });
    registra("frmAddendaPemex", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaPemex(db, p); });
    registra("frmAddendaSanmina", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaSanmina(db, p); });
    registra("frmAddendaComSanofi", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaComSanofi(db, p); });
    registra("frmAddendaMabe", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaMabe(db, p); });
    registra("frmAddendaDupont", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaDupont(db, p); });
    registra("frmAddendaPilgrims", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaPilgrims(db, p); });
    registra("frmAddendaAsofarma", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaAsofarma(db, p); });
    registra("frmAddendaSanofi", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaSanofi(db, p); });
    registra("frmAddendaPepsico", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaPepsico(db, p); });
    registra("frmAddendaCommsa", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaCommsa(db, p); });
    registra("frmAddendaLoreal", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaLoreal(db, p); });
    registra("frmAddendaLiverpool", [](db::Db &db, QWidget *p) -> QWidget * { return new frmAddendaLiverpool(db, p); });
}

} // namespace nuv::addenda
