#include "mantenimiento/FrmRespaldoNuv.h"
#include "ui_FrmRespaldoNuv.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/RestaurarBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStyle>
#include <QTemporaryDir>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace nuv::mantenimiento {

namespace {

Q_LOGGING_CATEGORY(lcRespaldo, "nuv.mantenimiento")

const QString kTitulo = QStringLiteral("NUVCFDIR");
// Neither the file copy nor the dump tools give an error number.
const QString kNumeroError = QStringLiteral("-1");

// The tail every failure box of the window ends with: number and description.
QString conError(const QString& descripcion)
{
    return kNumeroError + QStringLiteral(" :") + descripcion + QStringLiteral(" ");
}

// Copies the finished backup to where the user asked, under a temporary name
// beside it that is then renamed, so a file already there is either replaced
// whole or left as it was. The copy keeps the backup's owner-only access.
bool copiaRespaldo(const QString& respaldo, const QString& destino, QString* error)
{
    const QString temporal = destino + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128).left(8)
        + QStringLiteral(".tmp");
    QFile origen(respaldo);
    if (!origen.copy(temporal)) {
        *error = origen.errorString();
        return false;
    }
    if (::rename(QFile::encodeName(temporal).constData(), QFile::encodeName(destino).constData()) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temporal);
        return false;
    }
    return true;
}

} // namespace

FrmRespaldoNuv::FrmRespaldoNuv(QWidget* parent)
    : QWidget(parent)
{
    Ui::FrmRespaldoNuv f;
    f.setupUi(this);
    OptRespaldo = f.OptRespaldo;
    CmdRespaldar = f.CmdRespaldar;
    CmdRespaldar->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    OptRestaurar = f.OptRestaurar;
    CmdRestaurar = f.CmdRestaurar;
    CmdRestaurar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    LblAdvertencia = f.LblAdvertencia;
    FrameTerminos = f.FrameTerminos;
    ChkAcepto1 = f.ChkAcepto1;
    ChkAcepto2 = f.ChkAcepto2;
    ChkAcepto3 = f.ChkAcepto3;
    ChkAcepto = f.ChkAcepto;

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
    // The backup is made first, in a folder only this user can enter, which
    // goes with everything in it however this ends; the user is asked where
    // to keep it only once it exists.
    QTemporaryDir privada;
    QString detalle, motivo;
    bool hecho = false;
    if (!privada.isValid())
        detalle = privada.errorString();
    else if (s.db())
        hecho = shell::RespaldarBase(*s.db(), base, privada.filePath(QStringLiteral("respaldo.bak")), &detalle, &motivo);
    if (!hecho) {
        qCWarning(lcRespaldo) << "backup of" << base << "failed:" << detalle;
        ui::messages().warning(QStringLiteral("No se pudo Generar el Respaldo .bak desde SQL a la carpeta Backup, Error: ") +
                                   conError(motivo.isEmpty() ? detalle : motivo),
                               kTitulo);
        ui::messages().warning(QStringLiteral("No se pudo generar el Respaldo .bak en la carpeta backup de SQL "), kTitulo);
        return;
    }
    const QString destino = elegirDestino ? elegirDestino(base) : QString();
    if (destino.isEmpty())
        return;
    const QString respaldo = privada.filePath(QStringLiteral("respaldo.bak"));
    // Gone while the dialog was open: nothing to copy.
    if (!QFileInfo::exists(respaldo)) {
        qCWarning(lcRespaldo) << "the backup of" << base << "was gone before its copy to" << destino;
        ui::messages().warning(QStringLiteral("No se pudo Copiar y Almacenar el Respaldo en la carpeta especificada"), kTitulo);
        return;
    }
    QString error;
    if (!copiaRespaldo(respaldo, destino, &error)) {
        qCWarning(lcRespaldo) << "copy of the backup of" << base << "to" << destino << "failed:" << error;
        ui::messages().warning(QStringLiteral("Ocurrio un Error al Copiar el Respaldo, Error: ") + conError(error), kTitulo);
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
        // The file was refused before anything was replaced; the program
        // ends all the same, as after every restore attempt.
        ui::messages().warning(
            error + conError(r.mensaje.isEmpty() ? QStringLiteral("el archivo no es un respaldo de esta base de datos")
                                                 : r.mensaje),
            kTitulo);
        break;
    case E::Error:
        // Why the server could not be reached when that is the reason,
        // else the error the replacement ended with.
        ui::messages().warning(error + conError(!r.mensaje.isEmpty()       ? r.mensaje
                                                : !r.detalle.isEmpty() ? r.detalle
                                                                       : QStringLiteral("no se pudo reemplazar la base de datos")),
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
