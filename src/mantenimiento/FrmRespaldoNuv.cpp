#include "mantenimiento/FrmRespaldoNuv.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/RestaurarBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLoggingCategory>
#include <QStyle>
#include <QVBoxLayout>

namespace nuv::mantenimiento {

namespace {

Q_LOGGING_CATEGORY(lcRespaldo, "nuv.mantenimiento")

const QString kTitulo = QStringLiteral("NUVCFDIR");
// Neither the file copy nor the dump tools give an error number.
const QString kNumeroError = QStringLiteral("-1");

} // namespace

FrmRespaldoNuv::FrmRespaldoNuv(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmRespaldoNuv"));
    setWindowTitle(QStringLiteral("Restaurar/Respaldar Base de Datos NUVFAC"));
    OptRespaldo = new QRadioButton(QStringLiteral("Respaldar Base de Datos"), this);
    OptRespaldo->setToolTip(QStringLiteral("Crea un Respaldo de la Base de Datos"));
    CmdRespaldar = new QPushButton(this);
    CmdRespaldar->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    CmdRespaldar->setToolTip(QStringLiteral("Almacenar Respaldo"));
    OptRestaurar = new QRadioButton(QStringLiteral("Restaurar Base de Datos"), this);
    OptRestaurar->setToolTip(QStringLiteral("Restaura su Base de Datos a un Estado Anterior"));
    CmdRestaurar = new QPushButton(this);
    CmdRestaurar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    CmdRestaurar->setToolTip(QStringLiteral("Restaurar Base de Datos"));
    LblAdvertencia = new QLabel(QStringLiteral("A D V E R T E N C I A !!"), this);
    FrameTerminos = new QGroupBox(this);
    ChkAcepto1 = new QCheckBox(QStringLiteral("Ya hice el Respaldo de la Base de Datos."), FrameTerminos);
    ChkAcepto2 = new QCheckBox(QStringLiteral("Se Eliminara TODA la Base de Datos Anterior."), FrameTerminos);
    ChkAcepto3 = new QCheckBox(QStringLiteral("Se Restaurara la BD por el Respaldo Seleccionado."), FrameTerminos);
    ChkAcepto = new QCheckBox(QStringLiteral("Acepto Restaurar"), FrameTerminos);
    ChkAcepto->setToolTip(QStringLiteral("Acepto los Terminos Anteriores"));
    for (QCheckBox* c : {ChkAcepto1, ChkAcepto2, ChkAcepto3})
        c->setChecked(true);
    OptRespaldo->setChecked(true);

    auto* terminos = new QVBoxLayout(FrameTerminos);
    for (QCheckBox* c : {ChkAcepto1, ChkAcepto2, ChkAcepto3, ChkAcepto})
        terminos->addWidget(c);
    auto* g = new QGridLayout(this);
    g->addWidget(OptRespaldo, 0, 0);
    g->addWidget(CmdRespaldar, 0, 1);
    g->addWidget(OptRestaurar, 1, 0);
    g->addWidget(CmdRestaurar, 1, 1);
    g->addWidget(LblAdvertencia, 2, 0, 1, 2);
    g->addWidget(FrameTerminos, 3, 0, 1, 2);

    elegirDestino = [this](const QString& propuesto) {
        return QFileDialog::getSaveFileName(this, QString(), QDir::home().filePath(propuesto),
                                            QStringLiteral("Respaldo *.bak (*.bak)"), nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    };
    elegirRespaldo = [this] {
        return QFileDialog::getOpenFileName(this, QString(), QDir::homePath(), QStringLiteral("Archivo de Llave *.bak (*.bak)"));
    };
    terminar = [] { QCoreApplication::exit(0); };

    connect(OptRespaldo, &QRadioButton::toggled, this, &FrmRespaldoNuv::habilitaTerminos);
    connect(CmdRespaldar, &QPushButton::clicked, this, &FrmRespaldoNuv::CmdRespaldar_Click);
    connect(CmdRestaurar, &QPushButton::clicked, this, &FrmRespaldoNuv::CmdRestaurar_Click);
    habilitaTerminos();
}

void FrmRespaldoNuv::habilitaTerminos()
{
    const bool restaurar = OptRestaurar->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(LblAdvertencia), static_cast<QWidget*>(ChkAcepto1),
                       static_cast<QWidget*>(ChkAcepto2), static_cast<QWidget*>(ChkAcepto3), static_cast<QWidget*>(ChkAcepto)})
        w->setEnabled(restaurar);
}

void FrmRespaldoNuv::CmdRespaldar_Click()
{
    if (!OptRespaldo->isChecked()) {
        ui::messages().warning(QStringLiteral("Seleccione la Opcion Respaldar Base de Datos"), kTitulo);
        return;
    }
    shell::Sistema& s = shell::sistema();
    const QString base = s.BaseDatosEmpresa;
    const QString destino = elegirDestino ? elegirDestino(base) : QString();
    if (destino.isEmpty())
        return;
    QString detalle, motivo;
    if (!s.db() || !shell::RespaldarBase(*s.db(), base, destino, &detalle, &motivo)) {
        qCWarning(lcRespaldo) << "backup of" << base << "failed:" << detalle;
        ui::messages().warning(QStringLiteral("No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: ") +
                                   kNumeroError + QStringLiteral(" :") + (motivo.isEmpty() ? detalle : motivo) +
                                   QStringLiteral(" "),
                               kTitulo);
        ui::messages().warning(QStringLiteral("No se pudo generar el Respaldo .bak en la carpeta backup de SQL "), kTitulo);
        return;
    }
    ui::messages().plain(QStringLiteral("Se Copio y Almaceno el Respaldo en ") + destino + QStringLiteral(" Exitosamente"),
                        ui::productTitle());
}

void FrmRespaldoNuv::CmdRestaurar_Click()
{
    if (!OptRestaurar->isChecked()) {
        ui::messages().warning(QStringLiteral("Seleccione la Opcion Restaurar Base de Datos"), kTitulo);
        return;
    }
    if (!ChkAcepto->isChecked()) {
        ui::messages().warning(
            QStringLiteral("Seleccione la opcion de < Acepto Restaurar > para restaurar la Base de Datos"), kTitulo);
        return;
    }
    const QString archivo = elegirRespaldo ? elegirRespaldo() : QString();
    if (archivo.isEmpty())
        return;
    shell::Sistema& s = shell::sistema();
    const QString base = s.BaseDatosEmpresa;
    const QString error = QStringLiteral("Ocurrio un Error al Restaurar la BD, Error: ");
    using E = shell::ResultadoRestauracion::Estado;
    const shell::ResultadoRestauracion r = shell::RestaurarBase(s.ConexionBD, archivo, base, base);
    if (r.estado != E::Hecho)
        qCWarning(lcRespaldo) << "restore of" << base << "failed:" << r.detalle;
    switch (r.estado) {
    case E::Invalido:
        // The file was refused before anything was replaced: the program goes on.
        ui::messages().warning(
            error + (r.mensaje.isEmpty() ? QStringLiteral("el archivo no es un respaldo de esta base de datos ") : r.mensaje),
            kTitulo);
        return;
    case E::Error:
        ui::messages().warning(error + QStringLiteral("no se pudo reemplazar la base de datos ") +
                                   (r.mensaje.isEmpty() ? QString() : QLatin1Char('\n') + r.mensaje),
                               kTitulo);
        break;
    case E::Hecho:
        ui::messages().plain(QStringLiteral("Restauracion completa, la aplicación se cerrará, Vuelva a Abrir la aplicacion y "
                                           "revise su información"),
                            ui::productTitle());
        break;
    case E::SinBase:
        break;
    }
    if (terminar)
        terminar();
}

} // namespace nuv::mantenimiento
