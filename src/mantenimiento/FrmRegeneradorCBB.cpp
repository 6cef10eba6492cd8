#include "mantenimiento/FrmRegeneradorCBB.h"
#include "ui_FrmRegeneradorCBB.h"

#include "mantenimiento/Regeneracion.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QVBoxLayout>

namespace nuv::mantenimiento {

namespace {
const QString kTitulo = QStringLiteral("NUVFAC");
}

FrmRegeneradorCBB::FrmRegeneradorCBB(db::Db &conexion, const QString &carpetaPrograma, QWidget *parent)
    : QWidget(parent), m_db(conexion), m_carpetaPrograma(carpetaPrograma)
{
    Ui::FrmRegeneradorCBB f;
    f.setupUi(this);
    cmbSucursal = f.cmbSucursal;
    cmbSerie = f.cmbSerie;
    txtFolio = f.txtFolio;
    txtTimbre = f.txtTimbre;
    CmdMostrarTimbre = f.CmdMostrarTimbre;
    CmdMostrarTimbre->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    cmdRegTimbre = f.cmdRegTimbre;
    cmdSalir = f.cmdSalir;

    connect(cmbSucursal, &QComboBox::activated, this, [this] { cmbsucursal_Click(); });
    connect(CmdMostrarTimbre, &QPushButton::clicked, this, [this] { CmdMostrarTimbre_Click(); });
    connect(cmdRegTimbre, &QPushButton::clicked, this, [this] { cmdRegTimbre_Click(); });
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
    CargarSucursales();
}

void FrmRegeneradorCBB::CargarSucursales()
{
    cmbSucursal->clear();
    cmbSucursal->addItems(Sucursales(m_db));
    if (cmbSucursal->count() > 0) {
        cmbSucursal->setCurrentIndex(0);
        cmbsucursal_Click();
        // The first branch's series are listed even when it was refused.
        CargarSeries();
    }
}

void FrmRegeneradorCBB::cmbsucursal_Click()
{
    // A branch code is never below "1" ("0" and the empty text are none).
    if (cmbSucursal->currentText() < QLatin1String("1")) {
        ui::messages().info(QStringLiteral("Debe especificar una sucursal"), kTitulo);
        return;
    }
    CargarSeries();
}

void FrmRegeneradorCBB::CargarSeries()
{
    cmbSerie->clear();
    cmbSerie->addItems(SeriesDeSucursal(m_db, cmbSucursal->currentText(),
                                        {QStringLiteral("SERIEFACTURA"), QStringLiteral("SERIENOTACREDITO"), QStringLiteral("SERIENOTACARGO"),
                                         QStringLiteral("SERIENOTADESCUENTO")},
                                        true));
    if (cmbSerie->count() > 0)
        cmbSerie->setCurrentIndex(0);
}

bool FrmRegeneradorCBB::folio(qint32 *f) const
{
    bool ok = false;
    *f = txtFolio->text().trimmed().toInt(&ok);
    if (!ok) {
        ui::messages().warning(QStringLiteral("El folio debe ser un número entero."), kTitulo);
        return false;
    }
    return true;
}

void FrmRegeneradorCBB::CmdMostrarTimbre_Click()
{
    qint32 f = 0;
    if (!folio(&f))
        return;
    db::Query q = m_db.query(QStringLiteral("SELECT TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                             {cmbSerie->currentText().trimmed(), f});
    if (!q.next() || q.isNull(QStringLiteral("TIMBRADO"))) {
        ui::messages().plain(QStringLiteral("No Contiene Timbrado"));
        return;
    }
    txtTimbre->setPlainText(q.text(QStringLiteral("TIMBRADO")));
}

void FrmRegeneradorCBB::cmdRegTimbre_Click()
{
    qint32 f = 0;
    if (!folio(&f))
        return;
    const QString serie = cmbSerie->currentText().trimmed();
    QString e;
    const std::optional<DocumentoRegenerable> antes = LeerDocumentoRegenerable(m_db, serie, f, &e);
    if (!antes) {
        ui::messages().warning(e, kTitulo);
        return;
    }
    const shell::Sistema &sis = shell::sistema();
    const ResultadoTimbre t = RegenerarTimbre(m_db, serie, f, txtTimbre->toPlainText(), sis.RFCRegistro, sis.NombrePC);
    // The file follows what is stored now, by the document's own version.
    const std::optional<DocumentoRegenerable> d = LeerDocumentoRegenerable(m_db, serie, f, &e);
    const HechoDocumento x = d ? RegenerarDocumento(m_db, *d, RegenerarXml, {}, m_carpetaPrograma) : HechoDocumento{};
    QStringList problemas = t.avisos + x.fallos;
    if (!t.guardado) {
        QString texto = QStringLiteral("El timbre no se guardó: ") + t.mensaje;
        if (x.xml > 0)
            texto += QStringLiteral("\nEl XML se escribió con el timbre guardado antes.");
        if (!x.fallos.isEmpty())
            texto += u'\n' + x.fallos.join(u'\n');
        ui::messages().warning(texto, kTitulo);
        return;
    }
    if (!problemas.isEmpty()) {
        ui::messages().warning(QStringLiteral("El timbre se guardó, pero:\n") + problemas.join(u'\n'), kTitulo);
        return;
    }
    ui::messages().info(QStringLiteral("Documento Regenerado Exitosamente"));
}

} // namespace nuv::mantenimiento
