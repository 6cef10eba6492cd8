#pragma once
// The about window: title, version, date of the program file, the issuer's
// name, and the entry points of the maintenance tools and the restore.

#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <functional>

namespace nuv::shell {

struct VersionPrograma {
    int mayor = 4, menor = 0, revision = 33;
    QString texto() const { return QStringLiteral("%1.%2.%3").arg(mayor).arg(menor).arg(revision); }
};
QString TituloPrograma();      // "NUVCFDIR"
QString DescripcionPrograma(); // "Facturación Electrónica"
inline const QString kMsgSinInfoSistema = QStringLiteral("La información del sistema no está disponible en este momento");

class FrmAbout : public QWidget {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);

    // The backup file the restore uses; a file dialog unless replaced (tests).
    std::function<QString()> elegirArchivo;
    // Ends the program after a restore (quits the application unless replaced).
    std::function<void()> terminar;

    void restaurar();
    void StartSysInfo();

    QLabel* lblTitle;
    QLabel* lblversion;
    QLabel* lblDescription;
    QLabel* lblFechaVersion;
    QLabel* lblCopyRegC;
    QLabel* lblEnvironment;
    QPushButton* cmdOK;
    QPushButton* cmdSysInfo;
    QPushButton* CmdRestaurar;
    QPushButton* cmdRegenerador;
    QPushButton* cmdRegeneradorCBB;
    QPushButton* cmdReinicia;
    QPushButton* CmdImportarCatalgoso;
};

} // namespace nuv::shell
