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

QLineEdit *CajaTexto(QFormLayout *f, const char *nombre, const QString &etiqueta, const QString &inicial,
                     const QString &ayuda)
{
    auto *e = new QLineEdit(inicial);
    e->setObjectName(QLatin1String(nombre));
    e->setToolTip(ayuda);
    f->addRow(etiqueta, e);
    return e;
}

QLineEdit *CajaNumero(QFormLayout *f, const char *nombre, const QString &etiqueta, const QString &mascara,
                      const QString &vista, const text::Decimal &minimo, const text::Decimal &maximo, const QString &ayuda)
{
    auto *e = new lines::CampoNumerico(mascara, minimo, maximo);
    e->setObjectName(QLatin1String(nombre));
    e->setToolTip(ayuda);
    if (!vista.isEmpty())
        e->setMascaraVista(vista);
    f->addRow(etiqueta, e);
    return e;
}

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

namespace {

QComboBox *combo(QFormLayout *f, const char *nombre, const QString &etiqueta, const QStringList &lista,
                 const QString &ayuda = {})
{
    auto *c = new QComboBox;
    c->setObjectName(QLatin1String(nombre));
    c->setEditable(true);
    c->addItems(lista);
    c->setCurrentIndex(-1);
    c->setToolTip(ayuda);
    if (!etiqueta.isEmpty())
        f->addRow(etiqueta, c);
    return c;
}

} // namespace

VentanaAddendaTimbrada::VentanaAddendaTimbrada(db::Db &db, const QString &nombre, const QString &titulo, QWidget *parent)
    : QWidget(parent), m_db(db), m_nombre(nombre), m_titulo(titulo)
{
    auto *v = new QVBoxLayout(this);
    auto *busqueda = new QGroupBox(QStringLiteral("Datos Serie - Folio "));
    busqueda->setObjectName(QStringLiteral("frameSerieFolio"));
    auto *fb = new QFormLayout(busqueda);
    txtSerie = CajaTexto(fb, "txtSerie", QStringLiteral("Serie"));
    txtFolio = CajaTexto(fb, "txtFolio", QStringLiteral("Folio:"));
    txtFolio->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), txtFolio));
    cmdBuscar = new QPushButton(QStringLiteral("Buscar"));
    cmdBuscar->setObjectName(QStringLiteral("cmdBuscar"));
    fb->addRow(cmdBuscar);
    v->addWidget(busqueda);
    m_marcoCampos = new QGroupBox;
    m_campos = new QFormLayout(m_marcoCampos);
    v->addWidget(m_marcoCampos);
    auto *botones = new QHBoxLayout;
    cmdAlmacenar = new QPushButton(QStringLiteral("Guardar Addenda"));
    cmdAlmacenar->setObjectName(QStringLiteral("cmdAlmacenar"));
    cmdSalir = new QPushButton(QStringLiteral("&Salir"));
    cmdSalir->setObjectName(QStringLiteral("cmdSalir"));
    botones->addWidget(cmdAlmacenar);
    botones->addWidget(cmdSalir);
    v->addLayout(botones);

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
    setObjectName(QStringLiteral("frmAddendaFemsa"));
    setWindowTitle(QStringLiteral("Addenda Femsa"));
    marcoCampos()->setTitle(QStringLiteral("Datos Addenda Femsa"));
    QFormLayout *f = campos();
    const QStringList retenciones{QStringLiteral("Fletes"), QStringLiteral("Honorarios"), QStringLiteral("Arrendamientos")};
    TxtVersionAddenda = CajaTexto(f, "TxtVersionAddenda", QStringLiteral("Version Addenda:"), QStringLiteral("1"),
                              QStringLiteral("Dato fijo, debe ser el valor: 1"));
    CmbClaseDeDocumento = combo(f, "CmbClaseDeDocumento", QStringLiteral("Clase de Documento:"),
                                {QStringLiteral("1=Factura"), QStringLiteral("2=Consignación"), QStringLiteral("3=Retención"),
                                 QStringLiteral("8=Nota de Cargo"), QStringLiteral("9=Nota de Crédito")},
                                QStringLiteral("1=Factura; 2=Consignación, 3=Retención, 8=Nota de Cargo, 9=para Nota de Credito."));
    TxtNumeroDeSociedad = CajaTexto(f, "TxtNumeroDeSociedad", QStringLiteral("Número de Sociedad:"), {},
                                QStringLiteral("Identificación de la Razón Social Receptora"));
    TxtNumeroDeProveedor = CajaTexto(f, "TxtNumeroDeProveedor", QStringLiteral("Número de Proveedor:"), {},
                                 QStringLiteral("Dato asignado por el área de Abastecimientos correspondiente."));
    TxtNumeroDePedido = CajaTexto(f, "TxtNumeroDePedido", QStringLiteral("Número De Pedido:"), {},
                              QStringLiteral("Numero de Orden de Compra de KOF."));
    CmbMoneda = combo(f, "CmbMoneda", QStringLiteral("Moneda:"), {QStringLiteral("MXN"), QStringLiteral("USD"), QStringLiteral("EUR")},
                      QStringLiteral("MXN=Pesos, USD=Dolares, EUR=Euros"));
    TxtNumeroDeEntrada = CajaTexto(f, "TxtNumeroDeEntrada", QStringLiteral("Número De Entrada:"), {},
                               QStringLiteral("Es el Numero de Recepción del Almacén de KOF"));
    TxtNumeroDeRemision = CajaTexto(f, "TxtNumeroDeRemision", QStringLiteral("Número De Remisión:"), {},
                                QStringLiteral("Es el numero de remisión del documento de embarque del proveedor"));
    TxtNumeroDeSocio = CajaTexto(f, "TxtNumeroDeSocio", QStringLiteral("Número De Socio:"), {}, QStringLiteral("Dejar vacio"));
    TxtCentroDeCosto = CajaTexto(f, "TxtCentroDeCosto", QStringLiteral("Centro de Costo:"), {},
                             QStringLiteral("Division a la cual aplicara el pago. Dato proporcionado por abastecimientos."));
    ChkConsignacion = new QCheckBox;
    ChkConsignacion->setObjectName(QStringLiteral("ChkConsignacion"));
    f->addRow(QStringLiteral("Consignacion:"), ChkConsignacion);
    const QString ayudaFecha =
        QStringLiteral("Fecha proporcionada por Abastecimientos(Contacto que solicite el corte/Factura).");
    auto fecha = [&](const QString &etiqueta, const char *d, const char *m, const char *a, QComboBox **cd, QComboBox **cm,
                     QComboBox **ca) {
        auto *fila = new QHBoxLayout;
        for (auto [nombre, destino, rotulo] : {std::tuple{d, cd, "Dia:"}, std::tuple{m, cm, "Mes:"}, std::tuple{a, ca, "Año:"}}) {
            *destino = combo(f, nombre, {}, {}, ayudaFecha);
            fila->addWidget(new QLabel(QString::fromUtf8(rotulo)));
            fila->addWidget(*destino);
        }
        f->addRow(etiqueta, fila);
    };
    fecha(QStringLiteral("Inicio Periodo Liquidación:"), "CmbDiaInicio", "CmbMesInicio", "CmbAnoInicio", &CmbDiaInicio,
          &CmbMesInicio, &CmbAnoInicio);
    fecha(QStringLiteral("Fin Periodo Liquidación:"), "CmbDiaFin", "CmbMesFin", "CmbAnoFin", &CmbDiaFin, &CmbMesFin, &CmbAnoFin);
    const QString ayudaRet = QStringLiteral("Valor de acuerdo al tipo de Retencion. Ejemplo: Fletes, Honorarios, Arrendamientos, "
                                            "etc. Favor de solicitar a Mesa de Apoyo");
    CmbCodigoRetencion1 = combo(f, "CmbCodigoRetencion1", QStringLiteral("Codigo Retencion 1:"), retenciones, ayudaRet);
    CmbCodigoRetencion2 = combo(f, "CmbCodigoRetencion2", QStringLiteral("Codigo Retención 2:"), retenciones, ayudaRet);
    TxtCorreoElectronicoAddenda = CajaTexto(f, "TxtCorreoElectronicoAddenda", QStringLiteral("Correo Electrónico:"), {},
                                        QStringLiteral("Correo Electronico de Contacto"));
    txtdatosadicionales = CajaTexto(f, "txtdatosadicionales", QStringLiteral("Datos Adicionales:"), {},
                                QStringLiteral("Correo Electronico de Contacto"));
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
    setObjectName(QStringLiteral("frmAddendaGamesa"));
    setWindowTitle(QStringLiteral("Addenda Gamesa"));
    marcoCampos()->setTitle(QStringLiteral("Datos Addenda Gamesa"));
    QFormLayout *f = campos();
    txtTipoDocumento = CajaTexto(f, "txtTipoDocumento", QStringLiteral("Tipo Documento:"), QStringLiteral("1"));
    txtVersion = CajaTexto(f, "txtVersion", QStringLiteral("Versión:"), QStringLiteral("1.0"));
    txtOrdenCompra = CajaTexto(f, "txtOrdenCompra", QStringLiteral("Orden de Compra:"));
    txtNotaDeEntrega = CajaTexto(f, "txtNotaDeEntrega", QStringLiteral("Nota de Entrega:"));
    ui::colocaEnEsquina(this);
}

DatosGamesa frmAddendaGamesa::datos() const
{
    return {txtTipoDocumento->text(), txtVersion->text(), txtOrdenCompra->text(), txtNotaDeEntrega->text()};
}

frmAddendaPemex::frmAddendaPemex(db::Db &db, QWidget *parent)
    : VentanaAddendaTimbrada(db, QStringLiteral("PEMEX"), QStringLiteral("PEMEX"), parent)
{
    setObjectName(QStringLiteral("frmAddendaPemex"));
    setWindowTitle(QStringLiteral("Addenda Pemex"));
    if (auto *marco = findChild<QGroupBox *>(QStringLiteral("frameSerieFolio")))
        marco->setTitle(QStringLiteral("Buscar la Serie y Folio que contrentra la Addenda de Pemex"));
    txtDatos = new QPlainTextEdit(MuestraPemex());
    txtDatos->setObjectName(QStringLiteral("txtDatos"));
    campos()->addRow(QStringLiteral("Ingrese Datos de la Addenda:"), txtDatos);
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
    setObjectName(QStringLiteral("frmAddendaSanmina"));
    setWindowTitle(QStringLiteral("Addenda Sanmina"));
    // One frame holds the search and the buyer's fields.
    auto *marco = findChild<QGroupBox *>(QStringLiteral("frameSerieFolio"));
    marco->setTitle(QStringLiteral("Datos Addenda Sanmina"));
    auto *f = qobject_cast<QFormLayout *>(marco->layout());
    if (auto *l = qobject_cast<QLabel *>(f->labelForField(txtSerie)))
        l->setText(QStringLiteral("Serie:"));
    marcoCampos()->hide();
    txtTipoCambio = new lines::CampoNumerico(QStringLiteral("0.0000"), text::Decimal(-99999), text::Decimal(99999));
    txtTipoCambio->setObjectName(QStringLiteral("txtTipoCambio"));
    txtTipoCambio->setMascaraVista(QStringLiteral("$#,###,##0.0000; -$#,###,##0.0000"));
    f->addRow(QStringLiteral("Tipo de Cambio:"), txtTipoCambio);
    txtTipoMoneda = CajaTexto(f, "txtTipoMoneda", QStringLiteral("Moneda:"));
    txtNoCliente = CajaTexto(f, "txtNoCliente", QStringLiteral("Codigo de Cliente:"));
    txtNomEnLegal = CajaTexto(f, "txtNomEnLegal", QStringLiteral("Nombre Entidad Legal:"));
    txtMail = CajaTexto(f, "txtMail", QStringLiteral("Correo Electronico:"));
    txtPoNumber = CajaTexto(f, "txtPoNumber", QStringLiteral("PONumber:"));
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
    setObjectName(QStringLiteral("frmAddendaComSanofi"));
    setWindowTitle(QStringLiteral("Addenda Complementosanofi"));
    txtNumOrden = CajaTexto(campos(), "txtNumOrden", QStringLiteral("Num_Orden"));
    txtCorreoSanofi = CajaTexto(campos(), "txtCorreoSanofi", QStringLiteral("Correo_Sanofi"));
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
