#include "mantenimiento/FrmRegenerador.h"

#include "mantenimiento/FrmRegeneradorMasivo.h"
#include "mantenimiento/RegeneracionAnterior.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"

#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace nuv::mantenimiento {

namespace {
const QString kTitulo = QStringLiteral("NUVFAC");
}

FrmRegenerador::FrmRegenerador(db::Db &conexion, const QString &carpetaPrograma, QWidget *parent)
    : QWidget(parent), m_db(conexion), m_carpetaPrograma(carpetaPrograma)
{
    setObjectName(QStringLiteral("frmRegenerador"));
    setWindowTitle(QStringLiteral("Regenerador de Documentos"));
    cmbsucursal = new QComboBox(this);
    cmbSerie = new QComboBox(this);
    TDBNFolioInicial = new QSpinBox(this);
    TDBNFolioFinal = new QSpinBox(this);
    for (QSpinBox *s : {TDBNFolioInicial, TDBNFolioFinal})
        s->setRange(0, 2147483647);
    txtUbicacion = new QLineEdit(this);
    cmdBrowser = new QPushButton(QStringLiteral("..."), this);
    chkRegenera = new QCheckBox(QStringLiteral("Regenera Sello, Cadena, XML y PDF"), this);
    ChkExportar = new QCheckBox(QStringLiteral("Exportar XML y PDF (Crea Img CBB)"), this);
    ChkExportar->setToolTip(QStringLiteral("Exporta los PDF y XML Unicamente los Timbrados,"));
    chkAddendaPdf = new QCheckBox(QStringLiteral("Incluir Addenda en PDF"), this);
    chkAddendaPdf->setObjectName(QStringLiteral("chkAddendaPdf"));
    chkAddendaPdf->setToolTip(ChkExportar->toolTip());
    chkImpuestoPartida = new QCheckBox(QStringLiteral("Impuesto por partida?"), this);
    chkImpuestoPartida->setObjectName(QStringLiteral("chkImpuestoPartida"));
    chkdesgloceiva = new QCheckBox(QStringLiteral("Desglose de iva para contribuyentes genéricos"), this);
    chkdesgloceiva->setObjectName(QStringLiteral("chkdesgloceiva"));
    ListStatus = new QListWidget(this);
    cmdRegenerar = new QPushButton(QStringLiteral("Regenerar"), this);
    cmdSalir = new QPushButton(QStringLiteral("Salir"), this);

    auto *forma = new QFormLayout;
    forma->addRow(QStringLiteral("Sucursal:"), cmbsucursal);
    forma->addRow(QStringLiteral("Serie:"), cmbSerie);
    forma->addRow(QStringLiteral("Folio Inicial:"), TDBNFolioInicial);
    forma->addRow(QStringLiteral("Folio Final:"), TDBNFolioFinal);
    auto *carpeta = new QHBoxLayout;
    carpeta->addWidget(txtUbicacion);
    carpeta->addWidget(cmdBrowser);
    forma->addRow(QStringLiteral("Ubicación de los documentos:"), carpeta);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdRegenerar);
    botones->addWidget(cmdSalir);
    auto *v = new QVBoxLayout(this);
    v->addLayout(forma);
    v->addWidget(chkRegenera);
    v->addWidget(ChkExportar);
    for (QCheckBox *c : {chkAddendaPdf, chkImpuestoPartida, chkdesgloceiva})
        v->addWidget(c);
    v->addWidget(ListStatus);
    v->addLayout(botones);

    // The two modes exclude each other.
    connect(ChkExportar, &QCheckBox::clicked, this, [this] {
        if (chkRegenera->isChecked())
            chkRegenera->setChecked(false);
    });
    connect(chkRegenera, &QCheckBox::clicked, this, [this] {
        if (ChkExportar->isChecked())
            ChkExportar->setChecked(false);
    });
    elegirCarpeta = [this] { return QFileDialog::getExistingDirectory(this, QStringLiteral("(Seleccione la carpeta)")); };
    connect(cmbsucursal, &QComboBox::activated, this, [this] { CargarSeries(); });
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
        cmbsucursal->setCurrentIndex(0);
        CargarSeries();
    }
}

void FrmRegenerador::CargarSeries()
{
    cmbSerie->clear();
    cmbSerie->addItems(SeriesDeSucursal(m_db, cmbsucursal->currentText(),
                                        {QStringLiteral("SERIEFACTURA"), QStringLiteral("SERIENOTACREDITO"), QStringLiteral("SERIENOTACARGO"),
                                         QStringLiteral("SERIENOTADESCUENTO"), QStringLiteral("SERIERET"), QStringLiteral("SERIEPAGO")}));
    if (cmbSerie->count() > 0)
        cmbSerie->setCurrentIndex(0);
}

void FrmRegenerador::cmdBrowser_Click()
{
    const QString c = elegirCarpeta ? elegirCarpeta() : QString();
    if (c.isEmpty())
        return;
    txtUbicacion->setText(QDir::toNativeSeparators(c) + QDir::separator());
    txtUbicacion->setPalette(QPalette());
}

void FrmRegenerador::AgregaEstatus(const QString &linea)
{
    ListStatus->addItem(linea);
    ListStatus->setCurrentRow(ListStatus->count() - 1);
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
    s.pdf = {qint16(chkImpuestoPartida->isChecked() ? 1 : 0), qint16(chkdesgloceiva->isChecked() ? 1 : 0),
             qint16(chkAddendaPdf->isChecked() ? 1 : 0)};
    s.carpetaPrograma = m_carpetaPrograma;
    if (const auto f = ValidarAnterior(m_db, s)) {
        if (f->mensaje.startsWith(QLatin1String("La ruta especificada")))
            MarcarCampo(txtUbicacion);
        ui::messages().info(f->mensaje, kTitulo);
        if (f->campo == QLatin1String("txtUbicacion"))
            txtUbicacion->setFocus();
        return;
    }
    QStringList lineas;
    QString e;
    if (!EnSegundoPlano(m_db, [&](db::Db &c) { lineas = CorrerAnterior(c, s); }, &e)) {
        ui::messages().warning(e, kTitulo);
        return;
    }
    for (const QString &l : std::as_const(lineas))
        AgregaEstatus(l);
    txtUbicacion->clear();
    TDBNFolioInicial->setValue(0);
    TDBNFolioFinal->setValue(0);
}

} // namespace nuv::mantenimiento
