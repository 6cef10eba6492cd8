#pragma once
// Backup of the current company database to a file the user chooses, and
// its restore from such a file, after which the program ends.

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <functional>

namespace nuv::mantenimiento {

class FrmRespaldoNuv : public QWidget {
    Q_OBJECT
public:
    explicit FrmRespaldoNuv(QWidget* parent = nullptr);

    void CmdRespaldar_Click();
    void CmdRestaurar_Click();

    // Dialog seams: the file to write the backup to (given the proposed
    // name) and the backup to restore; empty when the user cancels.
    std::function<QString(const QString& propuesto)> elegirDestino;
    std::function<QString()> elegirRespaldo;
    std::function<void()> terminar;

    QRadioButton* OptRespaldo;
    QRadioButton* OptRestaurar;
    QPushButton* CmdRespaldar;
    QPushButton* CmdRestaurar;
    QGroupBox* FrameTerminos;
    QLabel* LblAdvertencia;
    QCheckBox* ChkAcepto1;
    QCheckBox* ChkAcepto2;
    QCheckBox* ChkAcepto3;
    QCheckBox* ChkAcepto;

private:
    void habilitaTerminos();
};

} // namespace nuv::mantenimiento
