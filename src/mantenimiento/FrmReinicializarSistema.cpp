#include "mantenimiento/FrmReinicializarSistema.h"
#include "ui_FrmReinicializarSistema.h"

#include "platform/settings/Settings.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QVBoxLayout>

namespace nuv::mantenimiento {

namespace {

Q_LOGGING_CATEGORY(lcReinicio, "nuv.mantenimiento")

const QString kTitulo = QStringLiteral("Reinicilizar Sistema...");
const QString kMsgRfcInvalido = QStringLiteral("Configuracíon del RFC no valida");
const QString kTituloRfcInvalido = QStringLiteral("NUVFAC (validando RFC)");
const QString kMsgElijaEmpresa = QStringLiteral("Presione doble clic en la Empresa a Modificar...");

} // namespace

FrmReinicializarSistema::FrmReinicializarSistema(db::Db& conexion, const QString& baseActual, QWidget* parent,
                                                 const QString& carpetaConfiguracion)
    : QWidget(parent), m_db(conexion), m_edicion(EdicionDe(baseActual)), m_carpetaConfiguracion(carpetaConfiguracion)
{
    Ui::FrmReinicializarSistema f;
    f.setupUi(this);
    terminar = [] { QCoreApplication::exit(0); };
    framePrincipal = f.framePrincipal;
    txtContribuyente = f.txtContribuyente;
    txtRFC = f.txtRFC;
    CmdActualizarContribuyente = f.CmdActualizarContribuyente;
    frameEmpresas = f.frameEmpresas;
    DGEmpresas = f.DGEmpresas;
    forms::anchosTwips(DGEmpresas, {4700, 1500, 1300});
    txtContribuyenteMultiContribuyente = f.txtContribuyenteMultiContribuyente;
    txtRFCMultiContribuyente = f.txtRFCMultiContribuyente;
    TxtDB = f.TxtDB;
    TxtDB->hide();
    CmdActualizarMultiContribuyente = f.CmdActualizarMultiContribuyente;

    for (QLineEdit* nombre : {txtContribuyente, txtContribuyenteMultiContribuyente})
        forms::instalaFiltro(nombre, &forms::FiltraTexto, true);
    for (QLineEdit* rfc : {txtRFC, txtRFCMultiContribuyente}) {
        forms::instalaFiltro(rfc, nullptr, true);
        // Leaving the field checks it, edited or not.
        rfc->installEventFilter(this);
    }
    connect(DGEmpresas, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) { eligeFila(fila); });
    connect(CmdActualizarContribuyente, &QPushButton::clicked, this, &FrmReinicializarSistema::CmdActualizarContribuyente_Click);
    connect(CmdActualizarMultiContribuyente, &QPushButton::clicked, this,
            &FrmReinicializarSistema::CmdActualizarMultiContribuyente_Click);

    frameEmpresas->setVisible(!m_edicion.soloPrincipal);
    // Top-left corner; the frame's height shows the sections in use.
    ui::colocaEnEsquina(this);
    ui::altoConMarco(this, (m_edicion.soloPrincipal ? 2760 : 5745) / 15);
    MostrarBD();
}

bool FrmReinicializarSistema::eventFilter(QObject* obj, QEvent* event)
{
    // A box or another window taking the focus is not leaving the field.
    if (event->type() == QEvent::FocusOut && (obj == txtRFC || obj == txtRFCMultiContribuyente)) {
        const Qt::FocusReason r = static_cast<QFocusEvent*>(event)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason)
            rfcMalFormado(static_cast<QLineEdit*>(obj));
    }
    return QWidget::eventFilter(obj, event);
}

QWidget* FrmReinicializarSistema::crearVentana(QWidget* parent)
{
    shell::Sistema& s = shell::sistema();
    return s.db() ? new FrmReinicializarSistema(*s.db(), s.BaseDatosEmpresa, parent) : nullptr;
}

void FrmReinicializarSistema::MostrarBD()
{
    Contribuyente principal;
    QList<Contribuyente> empresas;
    QString error;
    if (!LeeContribuyentes(m_db, m_edicion, &principal, &empresas, &error)) {
        qCWarning(lcReinicio) << "taxpayers not read:" << error;
        ui::messages().info(QStringLiteral("MostrarBD Ocurrio un error: ") + error + QStringLiteral(", intentelo nuevamente"),
                            kTitulo);
    }
    txtContribuyente->setText(principal.nombre);
    txtRFC->setText(principal.rfc);
    forms::anchosTwips(DGEmpresas, {4700, 1500, 1300});
    if (!empresas.isEmpty()) {
        DGEmpresas->setRowCount(0);
        for (const Contribuyente& e : empresas) {
            const int fila = DGEmpresas->rowCount();
            DGEmpresas->insertRow(fila);
            DGEmpresas->setItem(fila, 0, new QTableWidgetItem(e.nombre));
            DGEmpresas->setItem(fila, 1, new QTableWidgetItem(e.rfc));
            DGEmpresas->setItem(fila, 2, new QTableWidgetItem(e.base));
        }
        forms::anchosTwips(DGEmpresas, {4700, 1500, 1300});
    }
    txtContribuyenteMultiContribuyente->clear();
    txtRFCMultiContribuyente->clear();
    TxtDB->clear();
}

void FrmReinicializarSistema::eligeFila(int fila)
{
    if (fila < 0 || fila >= DGEmpresas->rowCount())
        return;
    auto celda = [&](int columna) {
        const QTableWidgetItem* i = DGEmpresas->item(fila, columna);
        return i ? i->text() : QString();
    };
    // The principal taxpayer is edited above, whichever row it is on.
    if (celda(2).trimmed().compare(m_edicion.padre, Qt::CaseInsensitive) == 0) {
        ui::messages().warning(QStringLiteral("Para Modificar la Razon Social Principal Modifique los datos en la Parte Superior."),
                               kTitulo);
        txtContribuyenteMultiContribuyente->clear();
        txtRFCMultiContribuyente->clear();
        TxtDB->clear();
        return;
    }
    txtContribuyenteMultiContribuyente->setText(celda(0));
    txtRFCMultiContribuyente->setText(celda(1));
    TxtDB->setText(celda(2));
}

bool FrmReinicializarSistema::rfcMalFormado(QLineEdit* campo)
{
    if (shell::ValidaFormatoRFC(campo->text())) {
        forms::pintaFondo(campo, forms::kColorAviso);
        ui::messages().warning(kMsgRfcInvalido, kTituloRfcInvalido);
        campo->setFocus();
        return true;
    }
    forms::pintaFondo(campo, forms::kColorNormal);
    return false;
}

void FrmReinicializarSistema::CmdActualizarContribuyente_Click()
{
    if (forms::ValidaCampoRequerido(txtContribuyente) || forms::ValidaCampoRequerido(txtRFC) || rfcMalFormado(txtRFC))
        return;
    if (!ui::messages().question(QStringLiteral("¡ADVERTENCIA!: A elegido Actualizar los Datos de Razon Social Principal en "
                                                "su base de datos ¿Desea continuar?"),
                                 kTitulo, false))
        return;
    actualiza({QString(), txtContribuyente->text(), txtRFC->text()});
}

void FrmReinicializarSistema::CmdActualizarMultiContribuyente_Click()
{
    if (forms::ValidaCampoRequerido(txtContribuyenteMultiContribuyente))
        return;
    forms::pintaFondo(txtContribuyenteMultiContribuyente, forms::kColorNormal);
    if (forms::ValidaCampoRequerido(txtRFCMultiContribuyente) || rfcMalFormado(txtRFCMultiContribuyente))
        return;
    // Without a chosen company this section has nothing to change: the
    // principal taxpayer is changed above only.
    if (TxtDB->text().trimmed().isEmpty()) {
        ui::messages().warning(kMsgElijaEmpresa, kTitulo);
        return;
    }
    if (!ui::messages().question(QStringLiteral("¡ADVERTENCIA!: A elegido Actualizar los Datos de la Empresa ")
                                     + txtContribuyenteMultiContribuyente->text() + QStringLiteral(" en su base de datos ")
                                     + TxtDB->text() + QStringLiteral(" ¿Desea continuar?"),
                                 kTitulo, false))
        return;
    actualiza({TxtDB->text().trimmed(), txtContribuyenteMultiContribuyente->text(), txtRFCMultiContribuyente->text()});
}

void FrmReinicializarSistema::actualiza(const Cambio& cambio)
{
    const bool principal = cambio.base.isEmpty();
    std::unique_ptr<settings::Store> store = principal ? settings::Store::open(m_carpetaConfiguracion) : nullptr;
    Duplicados duplicados;
    QString detalle;
    switch (CambiaContribuyente(m_db, m_edicion, cambio, store.get(), &duplicados, &detalle, interrupcion)) {
    case ResultadoCambio::Duplicado:
        if (duplicados.nombre)
            ui::messages().error(QStringLiteral("El nombre del contribuyente ya existe"), ui::productTitle());
        if (duplicados.rfc)
            ui::messages().error(QStringLiteral("El RFC del contribuyente ya existe"), ui::productTitle());
        return;
    case ResultadoCambio::Error:
        qCWarning(lcReinicio) << "taxpayer not changed:" << detalle;
        ui::messages().info(QStringLiteral("ActualizaBD: Ocurrio un error: ") + detalle + QStringLiteral(", intentelo nuevamente"),
                            kTitulo);
        return;
    case ResultadoCambio::Hecho:
        break;
    }
    if (principal) {
        ui::messages().plain(QStringLiteral("En este momento se cerrara el Sistema, ingrese nuevamente para ver los Cambios..."),
                            ui::productTitle());
        if (terminar)
            terminar();
        return;
    }
    ui::messages().plain(QStringLiteral("Para trabajar con los cambios efectuados en ésta empresa, necesita Reiniciar el Sistema..."),
                        ui::productTitle());
    MostrarBD();
}

} // namespace nuv::mantenimiento
