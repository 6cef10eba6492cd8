/*
 * Collects a branch, a series, a folio range, a folder and the output options, and hands them as
 * one SolicitudAnterior to the regeneration. The constructor loads the branches and, through them,
 * the series. Pressing the button validates the request first, then runs it with EnSegundoPlano on
 * a connection supplied to the job, while status lines are queued back to the window. The window
 * may be destroyed during the run, so it is reached through a QPointer until the run is over.
 */
#include "mantenimiento/FrmRegenerador.h"
#include "ui_FrmRegenerador.h"

#include "mantenimiento/FrmRegeneradorMasivo.h"
#include "mantenimiento/RegeneracionAnterior.h"
#include "platform/db/Db.h"
#include "platform/ui/ListaDeEstado.h"
#include "platform/ui/MessageBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace nuv::mantenimiento {

namespace {
const QString kTitulo = QStringLiteral("NUVFAC");
}

FrmRegenerador::FrmRegenerador(db::Db &conexion, const QString &carpetaPrograma, QWidget *parent)
    : QWidget(parent), m_db(conexion), m_carpetaPrograma(carpetaPrograma)
{
    Ui::FrmRegenerador f;
    f.setupUi(this);
    cmbsucursal = f.cmbsucursal;
    cmbSerie = f.cmbSerie;
    TDBNFolioInicial = f.TDBNFolioInicial;
    TDBNFolioFinal = f.TDBNFolioFinal;
    txtUbicacion = f.txtUbicacion;
    cmdBrowser = f.cmdBrowser;
    cmdBrowser->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    chkRegenera = f.chkRegenera;
    ChkExportar = f.ChkExportar;
    chkAddendaPdf = f.chkAddendaPdf;
    chkImpuestoPartida = f.chkImpuestoPartida;
    chkdesgloceiva = f.chkdesgloceiva;
    ListStatus = f.ListStatus;
    cmdRegenerar = f.cmdRegenerar;
    cmdSalir = f.cmdSalir;

    // The two modes exclude each other.
    connect(ChkExportar, &QCheckBox::clicked, this, [this] {
        // clicked comes from the user and not from setChecked, so clearing the other box does not
        // set off its handler. Both boxes may end up unticked.
        if (chkRegenera->isChecked())
            chkRegenera->setChecked(false);
    });
    connect(chkRegenera, &QCheckBox::clicked, this, [this] {
        if (ChkExportar->isChecked())
            ChkExportar->setChecked(false);
    });
    // Set as a replaceable function, so the folder can come from somewhere other than the dialog;
    // an empty result means cancelled.
    elegirCarpeta = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("(Seleccione la carpeta)")); };
    connect(cmbsucursal, &QComboBox::activated, this, [this] { cmbsucursal_Click(); });
    connect(cmdBrowser, &QPushButton::clicked, this, [this] { cmdBrowser_Click(); });
    connect(cmdRegenerar, &QPushButton::clicked, this, [this] { cmdRegenerar_Click(); });
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
    CargarSucursales();
    ListStatus->clear();
}

void FrmRegenerador::CargarSucursales()
{
    cmbsucursal->clear();
    cmbsucursal->addItems(Sucursales(m_db));
    if (cmbsucursal->count() > 0) {
        // Selecting by code does not emit activated, so the series are loaded by a direct call.
        // With no branches the series combo is left untouched.
        cmbsucursal->setCurrentIndex(0);
        CargarSeries();
    }
}

void FrmRegenerador::cmbsucursal_Click()
{
    bool ok = false;
    // The branch text must read as a number of at least 1: "3" or " 3 " loads the series, while
    // "0", an empty text or a name brings the message.
    const double n = cmbsucursal->currentText().trimmed().toDouble(&ok);
    if (ok && n >= 1)
        CargarSeries();
    else
        ui::messages().info(QStringLiteral("Debe especificar una sucursal"), kTitulo);
}

void FrmRegenerador::CargarSeries()
{
    cmbSerie->clear();
    // The series of every branch, as stored: a blank one is listed as " ",
    // and a serie of several columns or branches once for each.
    const QStringList columnas{QStringLiteral("SERIEFACTURA"), QStringLiteral("SERIENOTACREDITO"), QStringLiteral("SERIENOTACARGO"),
                               QStringLiteral("SERIENOTADESCUENTO"), QStringLiteral("SERIERET"), QStringLiteral("SERIEPAGO")};
    db::Query q = m_db.query(QStringLiteral("SELECT %1 FROM SUCURSALES").arg(columnas.join(QStringLiteral(", "))));
    // NULL columns are skipped, so a branch with two series set and four NULL adds two entries.
    while (q.next())
        for (const QString &c : columnas)
            if (!q.isNull(c))
                cmbSerie->addItem(q.text(c).trimmed().isEmpty() ? QStringLiteral(" ") : q.text(c));
    if (cmbSerie->count() > 0)
        cmbSerie->setCurrentIndex(0);
}

void FrmRegenerador::cmdBrowser_Click()
{
    const QString c = elegirCarpeta ? elegirCarpeta() : QString();
    if (c.isEmpty())
        return;
    // The path is stored with native separators and one at the end, so a file name can be appended
    // to it directly.
    txtUbicacion->setText(QDir::toNativeSeparators(c) + QDir::separator());
    // Drops any colours set on the field, such as those of an earlier rejection.
    txtUbicacion->setPalette(QPalette());
}

void FrmRegenerador::AgregaEstatus(const QString &linea)
{
    ui::agregaAlFinal(ListStatus, linea);
}

void FrmRegenerador::cmdRegenerar_Click()
{
    SolicitudAnterior s;
    s.sucursal = cmbsucursal->currentText();
    s.serie = cmbSerie->currentText();
    s.folioInicial = TDBNFolioInicial->value();
    s.folioFinal = TDBNFolioFinal->value();
    s.ubicacion = txtUbicacion->text().trimmed();
    s.exportar = ChkExportar->isChecked();
    // The flags go by position: tax per line, IVA breakdown, addenda. With only the addenda ticked
    // the result is {0, 0, 1}.
    s.pdf = {qint16(chkImpuestoPartida->isChecked() ? 1 : 0), qint16(chkdesgloceiva->isChecked() ? 1 : 0),
             qint16(chkAddendaPdf->isChecked() ? 1 : 0)};
    s.carpetaPrograma = m_carpetaPrograma;
    if (const auto f = ValidarAnterior(m_db, s)) {
        // The field is marked by how the message begins and focused by the field name, so
        // rewording that message in ValidarAnterior would lose the mark but not the focus.
        if (f->mensaje.startsWith(QLatin1String("La ruta especificada")))
            MarcarCampo(txtUbicacion);
        ui::messages().info(f->mensaje, kTitulo);
        if (f->campo == QLatin1String("txtUbicacion"))
            txtUbicacion->setFocus();
        return;
    }
    QString e;
    // Turns null if the window is destroyed while the run is going on; it is checked in each
    // queued line and again before any member is used.
    QPointer<FrmRegenerador> yo(this);
    const bool corrio = EnSegundoPlano(
        m_db,
        [&](db::Db &c) {
            // The run tells its lines from the background job. Queuing each one makes the window's
            // own thread add it to the list, since widgets may be touched only there.
            CorrerAnterior(c, s, [yo](const QString &l) {
                QMetaObject::invokeMethod(
                    yo.data(),
                    [yo, l] {
                        if (yo)
                            yo->AgregaEstatus(l);
                    },
                    Qt::QueuedConnection);
            });
        },
        &e);
    if (!yo)
        return;
    // Lines the run told just before it ended.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // The folder and folios stay as typed when the run could not be made, so the user can try
    // again without filling them in.
    if (!corrio) {
        ui::messages().warning(e, kTitulo);
        return;
    }
    // After a run the folder and the folio range are reset, while branch, series and ticked
    // options are kept for the next request.
    txtUbicacion->clear();
    TDBNFolioInicial->setValue(0);
    TDBNFolioFinal->setValue(0);
}

} // namespace nuv::mantenimiento
