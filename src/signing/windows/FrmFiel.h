#pragma once
// Series and certificate editor window ("CSD Certificados Sellos Digitales").
#include "signing/db/EditorSerie.h"

#include <QWidget>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace nuv::signing {

class FrmFiel : public QWidget {
    Q_OBJECT
public:
    FrmFiel(std::shared_ptr<RegistroSeries> registro, EditorSerie::Accion accion, const QString &serie = {},
            QWidget *parent = nullptr);

    EditorSerie &editor() { return m_editor; }
    // Runs the opening sequence and fills the boxes.
    void cargar();
    // The save button; true when the window closed.
    bool guardar();
    // What the key and certificate browse buttons do with the chosen file.
    void elegirLlave(const QString &ruta);
    bool elegirCertificado(const QString &ruta);

private:
    // The file a typed box names (a path, or a name in the program's folder)
    // when it changed since the last choice; empty otherwise.
    QString archivoEscrito(const QString &texto, const QString &anterior) const;
    void aCampos();
    void deCampos();
    QLineEdit *campo(EditorSerie::Campo c) const;

    std::shared_ptr<RegistroSeries> m_registro;
    EditorSerie m_editor;
    QComboBox *cmbSucursal;
    QComboBox *cmbTipoDocumento;
    QLineEdit *Txtserie;
    QLineEdit *txtUbicacion;
    QLineEdit *txtllave;
    QLineEdit *TxtArchiCerti;
    QLineEdit *TxtCertificado;
    QLineEdit *txtContrasena;
    QPushButton *cmdGuardar;
    QPushButton *cmdCancel;
};

} // namespace nuv::signing
