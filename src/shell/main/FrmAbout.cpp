#include "shell/main/FrmAbout.h"

#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "shell/main/RestaurarBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QVBoxLayout>

namespace nuv::shell {

QString TituloPrograma() { return QStringLiteral("NUVCFDIR"); }
QString DescripcionPrograma() { return QStringLiteral("Facturación Electrónica"); }

namespace {

QMdiArea* areaDe(QWidget* w)
{
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* a = qobject_cast<QMdiArea*>(p))
            return a;
    }
    return nullptr;
}

} // namespace

FrmAbout::FrmAbout(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("Acerca de ") + TituloPrograma());
    lblTitle = new QLabel(TituloPrograma(), this);
    lblversion = new QLabel(QStringLiteral("Versión ") + VersionPrograma().texto(), this);
    lblDescription = new QLabel(DescripcionPrograma(), this);
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    // The program's own date layout, whatever the desktop's language.
    lblFechaVersion = new QLabel(text::Format(exe.lastModified(), QStringLiteral("dd/mm/yyyy hh:nn:ss")), this);
    lblCopyRegC = new QLabel(sistema().NombreEmisor, this);
    lblEnvironment = new QLabel(QStringLiteral("PROD"), this);
    cmdOK = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdSysInfo = new QPushButton(QStringLiteral("&Info. del sistema..."), this);
    CmdRestaurar = new QPushButton(QStringLiteral("Res&taurar"), this);
    cmdRegenerador = new QPushButton(QStringLiteral("&Regenerador"), this);
    cmdRegeneradorCBB = new QPushButton(QStringLiteral("Regenerar  &CBB"), this);
    cmdReinicia = new QPushButton(QStringLiteral("R&einicializar"), this);
    cmdReinicia->setToolTip(QStringLiteral("Cambie los Datos de Registro de su Aplicacion (Razon Social o RFC)"));
    CmdImportarCatalgoso = new QPushButton(QStringLiteral("Importar Catalogos"), this);
    // The migration it opens is kept from the user: the button stays hidden.
    CmdImportarCatalgoso->setVisible(false);

    auto* info = new QVBoxLayout;
    QFont big = lblTitle->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    lblTitle->setFont(big);
    for (QWidget* w : {static_cast<QWidget*>(lblTitle), static_cast<QWidget*>(lblversion), static_cast<QWidget*>(lblDescription),
                       static_cast<QWidget*>(lblFechaVersion), static_cast<QWidget*>(lblCopyRegC)})
        info->addWidget(w);
    auto* env = new QHBoxLayout;
    env->addWidget(new QLabel(QStringLiteral("Environment:"), this));
    env->addWidget(lblEnvironment);
    env->addStretch();
    info->addLayout(env);
    auto* botones = new QVBoxLayout;
    for (QPushButton* b : {cmdOK, cmdSysInfo, CmdRestaurar, cmdRegenerador, cmdRegeneradorCBB, cmdReinicia, CmdImportarCatalgoso})
        botones->addWidget(b);
    botones->addStretch();
    auto* main = new QHBoxLayout(this);
    main->addLayout(info, 1);
    main->addLayout(botones);

    elegirArchivo = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QDir::homePath(), QStringLiteral("Archivo de Llave *.bak (*.bak)"));
    };
    terminar = [] { QCoreApplication::exit(0); };

    auto abrir = [this](const char* ventana) { ventanas().abrir(QString::fromLatin1(ventana), areaDe(this)); };
    connect(cmdOK, &QPushButton::clicked, this, &QWidget::close);
    connect(cmdSysInfo, &QPushButton::clicked, this, &FrmAbout::StartSysInfo);
    connect(CmdRestaurar, &QPushButton::clicked, this, &FrmAbout::restaurar);
    connect(cmdRegenerador, &QPushButton::clicked, this, [abrir] { abrir("frmRegeneradorMasivo"); });
    connect(cmdRegeneradorCBB, &QPushButton::clicked, this, [abrir] { abrir("frmRegeneradorCBB"); });
    connect(cmdReinicia, &QPushButton::clicked, this, [abrir] { abrir("FrmReinicializarSistema"); });
    // A window of its own that holds the program until it closes.
    connect(CmdImportarCatalgoso, &QPushButton::clicked, this, [] {
        if (QWidget* w = ventanas().abrir(QStringLiteral("FrmMigrarDatos"), nullptr); w && !w->isModal()) {
            w->hide();
            w->setWindowModality(Qt::ApplicationModal);
            w->show();
        }
    });
}

void FrmAbout::StartSysInfo()
{
    // The system-information tool is a Windows program; this system has none.
    ui::messages().plain(kMsgSinInfoSistema, TituloPrograma());
}

void FrmAbout::restaurar()
{
    const QString titulo = QStringLiteral("Acerca de..");
    Sistema& s = sistema();
    if (!ui::messages().plainQuestion(QStringLiteral("¡ADVERTENCIA!: A elegido restaurar toda la información contenida en su base de "
                                                "datos ¿Desea continuar?"),
                                 titulo, true))
        return;
    ui::messages().info(QStringLiteral("Le sugerimos realizar un respaldo antes de continuar con esta operación"), titulo);
    if (!ui::messages().plainQuestion(QStringLiteral("¿Esta seguro de restaurar toda la información contenida en su base de datos?"),
                                 titulo, true))
        return;
    const QString archivo = elegirArchivo ? elegirArchivo() : QString();
    if (archivo.isEmpty())
        return;
    const QString error = QStringLiteral("Ocurrio un error  al restaurar la base de datos!!, intentelo nuevamente\n"
                                         "La información no ha sido modificada");
    using E = ResultadoRestauracion::Estado;
    const QString empresa = s.db() ? s.db()->currentDatabase() : QString();
    const ResultadoRestauracion r = RestaurarBaseCentral(s.ConexionBD, archivo, s.BaseDatosCentral, empresa);
    switch (r.estado) {
    case E::SinBase:
        return;
    case E::Invalido: // refused before anything was touched; ends the program like any other failure
    case E::Error:
        ui::messages().info(r.mensaje.isEmpty() ? error : error + QStringLiteral("\n") + r.mensaje,
                            QStringLiteral("Acerca de..."));
        if (terminar)
            terminar();
        return;
    case E::Hecho:
        ui::messages().plain(QStringLiteral("Restauracion completa, la aplicación se cerrará"), TituloPrograma());
        if (terminar)
            terminar();
        return;
    }
}

} // namespace nuv::shell
