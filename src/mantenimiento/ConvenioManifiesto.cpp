#include "mantenimiento/ConvenioManifiesto.h"

#include "platform/ui/EcoAsteriscos.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "signing/ValidacionCertificado.h"
#include "signing/db/EditorSerie.h"
#include "signing/db/RegistroSeries.h"
#include "signing/db/SelloDocumentoDb.h"
#include "ui_frmManifiestoDfacture.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStyle>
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
    carpetaPrograma = signing::CarpetaArchivosPrograma();
    cuenta = &CuentaDFactureInstalacion;
    abrirDocumento = [](const QString& ruta) { QDesktopServices::openUrl(QUrl::fromLocalFile(ruta)); };
    elegirArchivo = [](QWidget* padre, const QString& filtro) {
        return QFileDialog::getOpenFileName(padre, QString(), QDir::homePath(), filtro);
    };

    Ui::frmManifiestoDfacture forma;
    forma.setupUi(this);
    Label1 = forma.Label1;
    lblRFC = forma.lblRFC;
    lblContribuyente = forma.lblContribuyente;
    TxtCertificado = forma.TxtCertificado;
    TxtArchiCerti = forma.TxtArchiCerti;
    txtllave = forma.txtllave;
    cmdArchivoCer = forma.cmdArchivoCer;
    cmdArchivoLlave = forma.cmdArchivoLlave;
    txtContrasena = forma.txtContrasena;
    cmdFirmar = forma.cmdFirmar;
    cmdAceptar = forma.cmdAceptar;
    cmdCancelar = forma.cmdCancelar;
    // Named with its ñ, as always: a form's names must be C++ identifiers.
    txtContrasena->setObjectName(QStringLiteral("txtContraseña"));
    ui::ecoAsteriscos(txtContrasena);
    for (QPushButton* b : {cmdArchivoCer, cmdArchivoLlave})
        b->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    // The two buttons stand at fixed places of their row (Form_Load).
    const int anchoBoton = (kIzquierdaMasTarde - kIzquierdaAcepto) / kTwipsPorPixel - 8;
    for (QPushButton* b : {cmdAceptar, cmdCancelar})
        b->resize(std::min(b->sizeHint().width(), anchoBoton), b->sizeHint().height());
    forma.filaBotones->setMinimumSize(kIzquierdaMasTarde / kTwipsPorPixel + anchoBoton, cmdAceptar->height());
    // The button row starts at the window's left edge, so that the buttons'
    // places are counted from it; everything above keeps the usual margin.
    const QMargins margen = forma.raiz->contentsMargins();
    forma.raiz->setContentsMargins(0, margen.top(), margen.right(), margen.bottom());
    forma.cuerpo->setContentsMargins(margen.left(), 0, 0, 0);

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
