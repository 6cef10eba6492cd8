#pragma once
// The frame both PAC edit windows share: an optional bold title, the
// window's own fields, and its save and "Salir" buttons at the bottom right.

#include <QString>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

namespace nuv::pacs {

class frmEdicionPac : public QWidget {
    Q_OBJECT
public:
    virtual bool guardar() = 0; // true when saved (the window then closes)
    // Shows the window beside its list: a child of the main window's work
    // area when the list is one, else a window of its own.
    void muestra(QWidget *lista);
    QPushButton *cmdCancelar = nullptr;

protected:
    frmEdicionPac(const QString &objeto, const QString &caption, const QString &titulo, const QString &textoGuardar,
                  QWidget *parent);
    QVBoxLayout *cuerpo() const { return m_cuerpo; }
    QPushButton *botonGuardar() const { return m_guardar; }
    // Shows the saved message and closes.
    void guardado(const QString &mensaje);

private:
    QVBoxLayout *m_cuerpo = nullptr;
    QPushButton *m_guardar = nullptr;
};

} // namespace nuv::pacs
