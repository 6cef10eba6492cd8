#include "mantenimiento/FrmRegeneradorMasivo.h"
#include "ui_FrmRegeneradorMasivo.h"

#include "platform/db/Db.h"
#include "platform/report/Viewer.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "signing/db/RegistroSeries.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

namespace nuv::mantenimiento {

namespace {

} // namespace

void MarcarCampo(QWidget *w)
{
    if (!w)
        return;
    QPalette p = w->palette();
    p.setColor(QPalette::Base, QColor(255, 255, 128));
    w->setPalette(p);
}

FrmRegeneradorMasivo::FrmRegeneradorMasivo(db::Db &conexion, const QString &carpetaPrograma, QWidget *parent)
    : QWidget(parent), m_db(conexion), m_carpetaPrograma(carpetaPrograma)
{
    Ui::FrmRegeneradorMasivo f;
    f.setupUi(this);
    cmbSucursal = f.cmbSucursal;
    cmbTipoDocumento = f.cmbTipoDocumento;
    cmbSerie = f.cmbSerie;
    TDBNFolioInicial = f.TDBNFolioInicial;
    TDBNFolioFinal = f.TDBNFolioFinal;
    txtUbicacion = f.txtUbicacion;
    cmdBrowser = f.cmdBrowser;
    CheckXMLpdf = f.CheckXMLpdf;
    CheckPDF = f.CheckPDF;
    CheckXML = f.CheckXML;
    CheckQR = f.CheckQR;
    cmdRegenerar = f.cmdRegenerar;
    cmdSalir = f.cmdSalir;
    pbAvance = f.pbAvance;
    lstFallidos = f.lstFallidos;

    elegirCarpeta = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("(Seleccione la carpeta)")); };
    connect(cmbSucursal, &QComboBox::activated, this, [this] { cmbsucursal_Click(); });
    connect(cmbTipoDocumento, &QComboBox::activated, this, [this] { cmbTipoDocumento_Click(); });
    connect(cmdBrowser, &QPushButton::clicked, this, [this] { cmdBrowser_Click(); });
    connect(cmdRegenerar, &QPushButton::clicked, this, [this] { cmdRegenerar_Click(); });
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
    CargarSucursales();
}

QWidget *CrearVentanaRegeneracion(QWidget *parent,
                                  const std::function<QWidget *(db::Db &, const QString &, QWidget *)> &crear)
{
    shell::Sistema &s = shell::sistema();
    return s.db() ? crear(*s.db(), signing::CarpetaArchivosPrograma(), parent) : nullptr;
}

void FrmRegeneradorMasivo::CargarSucursales()
{
    cmbSucursal->clear();
    cmbSucursal->addItems(Sucursales(m_db));
    cmbSucursal->setCurrentIndex(-1);
}

void FrmRegeneradorMasivo::cmbsucursal_Click()
{
    QStringList tipos;
    db::Query q = m_db.query(QStringLiteral("SELECT DISTINCT COALESCE(TIPO_DOCUMENTO, '') AS TIPODOCUMENTO FROM CLAFIEL "
                                            "WHERE SUCURSAL = ? ORDER BY 1"),
                             {cmbSucursal->currentText()});
    while (q.next())
        tipos << q.text(QStringLiteral("TIPODOCUMENTO"));
    if (tipos.isEmpty())
        return;
    cmbTipoDocumento->clear();
    cmbTipoDocumento->addItems(tipos);
    cmbTipoDocumento->setCurrentIndex(-1);
}

void FrmRegeneradorMasivo::cmbTipoDocumento_Click()
{
    QStringList series;
    db::Query q = m_db.query(QStringLiteral("SELECT COALESCE(SERIE, '') AS SERIE FROM CLAFIEL WHERE SUCURSAL = ? AND TIPO_DOCUMENTO = ? "
                                            "ORDER BY SERIE"),
                             {cmbSucursal->currentText(), cmbTipoDocumento->currentText()});
    while (q.next())
        series << q.text(QStringLiteral("SERIE"));
    if (series.isEmpty())
        return;
    cmbSerie->clear();
    cmbSerie->addItems(series);
}

void FrmRegeneradorMasivo::cmdBrowser_Click()
{
    const QString c = elegirCarpeta ? elegirCarpeta() : QString();
    if (!c.isEmpty())
        txtUbicacion->setText(QDir::toNativeSeparators(c) + QDir::separator());
}

void FrmRegeneradorMasivo::abrirVisor(const std::shared_ptr<printing::ReporteDocumento> &diseno)
{
    if (visor)
        visor(diseno);
    else
        (new report::ReportViewer(diseno))->show();
}

QWidget *FrmRegeneradorMasivo::campo(const QString &nombre) const
{
    return findChild<QWidget *>(nombre);
}

void FrmRegeneradorMasivo::cmdRegenerar_Click()
{
    SolicitudRegeneracion s;
    s.sucursal = cmbSucursal->currentText();
    s.tipoDocumento = cmbTipoDocumento->currentText();
    s.serie = cmbSerie->currentText();
    s.folioInicial = TDBNFolioInicial->value();
    s.folioFinal = TDBNFolioFinal->value();
    s.carpeta = txtUbicacion->text().trimmed();
    s.carpetaPrograma = m_carpetaPrograma;
    s.hilos = 0;
    // A payment layout left open gets its viewer on this window's thread.
    s.abrir = [yo = QPointer<FrmRegeneradorMasivo>(this)](const std::shared_ptr<printing::ReporteDocumento> &diseno) {
        QMetaObject::invokeMethod(
            yo.data(),
            [yo, diseno] {
                if (yo)
                    yo->abrirVisor(diseno);
            },
            Qt::QueuedConnection);
    };
    if (CheckXMLpdf->isChecked())
        s.acciones |= RegenerarXmlYPdf;
    if (CheckPDF->isChecked())
        s.acciones |= RegenerarPdf;
    if (CheckXML->isChecked())
        s.acciones |= RegenerarXml;
    if (CheckQR->isChecked())
        s.acciones |= RegenerarQr;
    if (const auto f = ValidarRegeneracion(s)) {
        MarcarCampo(campo(f->campo));
        ui::messages().warning(f->mensaje);
        return;
    }

    lstFallidos->clear();
    pbAvance->setRange(0, 0);
    pbAvance->setValue(0);
    cmdRegenerar->setEnabled(false);
    QPointer<FrmRegeneradorMasivo> yo(this);
    ResultadoRegeneracion r;
    QString e;
    const bool corrio = EnSegundoPlano(
        m_db,
        [&](db::Db &conexion) {
            r = Regenerar(conexion, s, [yo](int hechos, int total) {
                QMetaObject::invokeMethod(
                    yo.data(),
                    [yo, hechos, total] {
                        if (!yo)
                            return;
                        yo->pbAvance->setRange(0, total);
                        yo->pbAvance->setValue(hechos);
                    },
                    Qt::QueuedConnection);
                return true;
            });
        },
        &e);
    if (!yo)
        return;
    cmdRegenerar->setEnabled(true);
    m_resultado = r;
    pbAvance->setRange(0, qMax(1, r.documentos));
    pbAvance->setValue(r.documentos);
    if (!corrio || !r.ok()) {
        ui::messages().warning(corrio ? r.error : e);
        return;
    }
    for (const FalloDocumento &f : r.fallos)
        lstFallidos->addItem(QStringLiteral("%1 %2: %3").arg(f.serie).arg(f.folio).arg(f.motivo));
}

} // namespace nuv::mantenimiento
