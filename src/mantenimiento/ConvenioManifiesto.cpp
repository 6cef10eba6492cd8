#include "mantenimiento/ConvenioManifiesto.h"

#include "platform/ui/EcoAsteriscos.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "signing/ValidacionCertificado.h"
#include "signing/db/EditorSerie.h"
#include "signing/db/RegistroSeries.h"
#include "signing/db/SelloDocumentoDb.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace nuv::mantenimiento {

namespace {

constexpr int kTwipsPorPixel = 15;
// Left edges of the two buttons, in twips: side by side, or "He leído y
// acepto" alone while "Más tarde" is hidden out of the way.
constexpr int kIzquierdaAcepto = 2760;
constexpr int kIzquierdaMasTarde = 4560;
constexpr int kIzquierdaAceptoSolo = 3960;
constexpr int kIzquierdaMasTardeOculto = 8000;

} // namespace

frmManifiestoDfacture::frmManifiestoDfacture(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Manifiesto DFacture"));
    carpetaPrograma = signing::CarpetaArchivosPrograma();
    cuenta = &CuentaDFactureInstalacion;
    abrirDocumento = [](const QString& ruta) { QDesktopServices::openUrl(QUrl::fromLocalFile(ruta)); };
    elegirArchivo = [](QWidget* padre, const QString& filtro) {
        return QFileDialog::getOpenFileName(padre, QString(), QDir::homePath(), filtro);
    };

    Label1 = new QLabel(this);
    lblRFC = new QLabel(this);
    lblContribuyente = new QLabel(this);
    TxtCertificado = new QLineEdit(this);
    TxtCertificado->setObjectName(QStringLiteral("TxtCertificado"));
    TxtArchiCerti = new QLineEdit(this);
    TxtArchiCerti->setObjectName(QStringLiteral("TxtArchiCerti"));
    txtllave = new QLineEdit(this);
    txtllave->setObjectName(QStringLiteral("txtllave"));
    auto boton = [this](const char* nombre) {
        auto* b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(nombre));
        b->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        return b;
    };
    cmdArchivoCer = boton("cmdArchivoCer");
    cmdArchivoLlave = boton("cmdArchivoLlave");
    txtContrasena = new QLineEdit(this);
    txtContrasena->setObjectName(QStringLiteral("txtContraseña"));
    ui::ecoAsteriscos(txtContrasena);
    cmdFirmar = new QPushButton(QStringLiteral("Firma Manifiesto"), this);
    // The two buttons stand at fixed places of their row (Form_Load).
    auto* filaBotones = new QWidget(this);
    cmdAceptar = new QPushButton(QStringLiteral("He leído y acepto"), filaBotones);
    cmdCancelar = new QPushButton(QStringLiteral("Más tarde"), filaBotones);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    cmdAceptar->setEnabled(false);
    const int anchoBoton = (kIzquierdaMasTarde - kIzquierdaAcepto) / kTwipsPorPixel - 8;
    for (QPushButton* b : {cmdAceptar, cmdCancelar})
        b->resize(std::min(b->sizeHint().width(), anchoBoton), b->sizeHint().height());
    filaBotones->setMinimumSize(kIzquierdaMasTarde / kTwipsPorPixel + anchoBoton, cmdAceptar->height());

    auto* forma = new QFormLayout;
    forma->addRow(QStringLiteral("RFC:"), lblRFC);
    forma->addRow(QStringLiteral("Contribuyente:"), lblContribuyente);
    forma->addRow(QStringLiteral("Certificado:"), TxtCertificado);
    // A file box with its picker; the label names the box in the required-field message.
    auto conBoton = [this, forma](const QString& texto, QLineEdit* caja, QPushButton* b) {
        auto* etiqueta = new QLabel(texto, this);
        etiqueta->setBuddy(caja);
        auto* fila = new QHBoxLayout;
        fila->addWidget(caja);
        fila->addWidget(b);
        forma->addRow(etiqueta, fila);
    };
    conBoton(QStringLiteral("Archivo de Certificado:"), TxtArchiCerti, cmdArchivoCer);
    conBoton(QStringLiteral("Archivo de LLave:"), txtllave, cmdArchivoLlave);
    forma->addRow(QStringLiteral("Contraseña de Clave Privada:"), txtContrasena);
    // The button row starts at the window's left edge, so that the buttons'
    // places are counted from it; everything above keeps the usual margin.
    auto* raiz = new QVBoxLayout(this);
    const QMargins margen = raiz->contentsMargins();
    raiz->setContentsMargins(0, margen.top(), margen.right(), margen.bottom());
    auto* cuerpo = new QVBoxLayout;
    cuerpo->setContentsMargins(margen.left(), 0, 0, 0);
    cuerpo->addWidget(Label1);
    cuerpo->addLayout(forma);
    cuerpo->addWidget(new QLabel(QStringLiteral("Haga clic en el botón para visualizar el Manifiesto de servicio de Timbrado DFacture."), this));
    cuerpo->addWidget(cmdFirmar);
    raiz->addLayout(cuerpo);
    raiz->addWidget(filaBotones);

    connect(cmdArchivoCer, &QPushButton::clicked, this, &frmManifiestoDfacture::cmdArchivoCer_Click);
    connect(cmdArchivoLlave, &QPushButton::clicked, this, &frmManifiestoDfacture::cmdArchivoLlave_Click);
    connect(cmdFirmar, &QPushButton::clicked, this, &frmManifiestoDfacture::cmdFirmar_Click);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmManifiestoDfacture::cmdAceptar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmManifiestoDfacture::cmdCancelar_Click);
}

void frmManifiestoDfacture::vaciaCertificado()
{
    for (QLineEdit* e : {TxtArchiCerti, txtllave, txtContrasena})
        e->clear();
    RutaCertificado.clear();
    RutaLlave.clear();
}

void frmManifiestoDfacture::Form_Load()
{
    FirmoManifiesto = false;
    lblRFC->setText(SRfcCliente);
    lblContribuyente->setText(SNombreContribuyente);
    if (db::Db* d = shell::sistema().db()) {
        QStringList series;
        db::Query q = d->query(QStringLiteral("SELECT SERIEFACTURA FROM SUCURSALES"));
        while (q.next()) {
            if (!q.isNull(QStringLiteral("SERIEFACTURA")))
                series << q.text(QStringLiteral("SERIEFACTURA"));
        }
        q = db::Query();
        for (const QString& serie : series) {
            if (!txtllave->text().isEmpty())
                break;
            const std::optional<signing::SerieCsd> s = signing::LeerSerieCsd(*d, serie);
            if (!s || !signing::NombreArchivoSerieValido(s->archivo) || !signing::NombreArchivoSerieValido(s->archivoCer))
                continue;
            TxtArchiCerti->setText(s->archivoCer);
            RutaCertificado = QDir(carpetaPrograma).filePath(s->archivoCer);
            txtllave->setText(s->archivo);
            RutaLlave = QDir(carpetaPrograma).filePath(s->archivo);
            const auto proteccion = signing::ProteccionClave::deInstalacion();
            txtContrasena->setText(proteccion ? proteccion->recuperar(s->clave).value_or(QString()) : QString());
        }
    }
    if (!TxtArchiCerti->text().isEmpty()) {
        if (!QFileInfo::exists(RutaCertificado)) {
            vaciaCertificado();
        } else {
            const signing::ResultadoValidacion v = signing::ValidarCertificado(RutaCertificado, SNombreContribuyente, SRfcCliente);
            if (v.valido) {
                TxtCertificado->setText(signing::EditorSerie::NumeroCertificado(RutaCertificado));
            } else {
                signing::MostrarAvisos(v.avisos);
                vaciaCertificado();
            }
        }
    }
    const bool obligatorio = NVeces < 1;
    Label1->setText(obligatorio ? QStringLiteral("Es necesario firmar el acuerdo con DFacture para poder continuar.")
                                : QStringLiteral("Es importante que ingrese la siguiente información antes de continuar."));
    cmdAceptar->move((obligatorio ? kIzquierdaAceptoSolo : kIzquierdaAcepto) / kTwipsPorPixel, 0);
    cmdCancelar->move((obligatorio ? kIzquierdaMasTardeOculto : kIzquierdaMasTarde) / kTwipsPorPixel, 0);
    cmdCancelar->setVisible(!obligatorio);
}

void frmManifiestoDfacture::cmdArchivoCer_Click()
{
    const QString ruta = elegirArchivo(this, QStringLiteral("Archivo de Certificado *.cer (*.cer)"));
    if (ruta.isEmpty())
        return;
    // A certificate of another taxpayer, or expired, keeps the previous one.
    const signing::ResultadoValidacion v = signing::ValidarCertificado(ruta, SNombreContribuyente, SRfcCliente);
    if (!v.valido) {
        signing::MostrarAvisos(v.avisos);
        return;
    }
    RutaCertificado = ruta;
    TxtCertificado->setText(signing::EditorSerie::NumeroCertificado(ruta));
    TxtArchiCerti->setText(QFileInfo(ruta).fileName());
}

void frmManifiestoDfacture::cmdArchivoLlave_Click()
{
    const QString ruta = elegirArchivo(this, QStringLiteral("Archivo de Llave *.key (*.key)"));
    if (ruta.isEmpty())
        return;
    RutaLlave = ruta;
    txtllave->setText(QFileInfo(ruta).fileName());
}

bool frmManifiestoDfacture::validainformacion()
{
    for (QLineEdit* e : {txtllave, TxtCertificado, TxtArchiCerti, txtContrasena}) {
        if (forms::ValidaCampoRequerido(e))
            return true;
    }
    return !QFileInfo::exists(RutaCertificado) || !QFileInfo::exists(RutaLlave)
           || !signing::ProbarLlaveCertificado(RutaCertificado, RutaLlave, txtContrasena->text()).valido;
}

void frmManifiestoDfacture::cmdFirmar_Click()
{
    if (validainformacion())
        return;
    QString mensaje;
    const std::optional<CuentaDFacture> c = cuenta(&mensaje);
    const bool firmado = c && FirmarManifiestoDFacture(*c, RutaLlave, txtContrasena->text(), SRfcCliente,
                                                       SNombreContribuyente, carpetaPrograma, &mensaje);
    FirmoManifiesto = firmado;
    cmdAceptar->setEnabled(firmado);
    cmdCancelar->setEnabled(!firmado);
    if (firmado)
        abrirDocumento(RutaManifiesto(carpetaPrograma, SRfcCliente));
    else
        ui::messages().error(mensaje, QStringLiteral("Error al Firmar acuerdo"));
}

void frmManifiestoDfacture::cmdAceptar_Click()
{
    FirmoManifiesto = true;
    hide();
}

void frmManifiestoDfacture::cmdCancelar_Click()
{
    FirmoManifiesto = false;
    hide();
}

} // namespace nuv::mantenimiento
