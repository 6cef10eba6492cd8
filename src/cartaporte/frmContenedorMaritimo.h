#pragma once
// The maritime container dialog and the rail right-of-way dialog: one line
// each of the Carta Porte window's lists, checked and staged at once.

#include "cartaporte/CarroFerroviario.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace nuv::cartaporte {

class frmContenedorMaritimo : public QDialog {
    Q_OBJECT
public:
    // partida 0 adds a container; refrescar refills the window's list after a save.
    frmContenedorMaritimo(db::Db &db, CapturaCP captura, qint64 partida, std::function<void()> refrescar,
                          QWidget *parent = nullptr);

    void txtMatriculaContenedor_LostFocus();
    void txtNumPrecinto_LostFocus();
    void cmdAgregar_Click();
    void cmdCancelar_Click();
    qint64 Partida() const { return m_partida; }

    QLineEdit *txtMatriculaContenedor = nullptr;
    QComboBox *CmbTipoContenedor = nullptr;
    QLineEdit *txtNumPrecinto = nullptr;
    QPushButton *cmdAgregar = nullptr;
    QPushButton *cmdCancelar = nullptr;

private:
    db::Db &m_db;
    CapturaCP m_c;
    qint64 m_partida;
    QString m_tipoLeido; // the stored type key, shown because the catalogue is empty
    std::function<void()> m_refrescar;
};

class frmDerechoPaso : public QDialog {
    Q_OBJECT
public:
    frmDerechoPaso(db::Db &db, CapturaCP captura, qint64 partida, std::function<void()> refrescar,
                   QWidget *parent = nullptr);

    void CmbTipoDerechoDePaso_Change();
    void CmdBuscarrTipoDerechoPaso_Click();
    void cmdAgregar_Click();
    void cmdCancelar_Click();
    qint64 Partida() const { return m_partida; }

    QComboBox *CmbTipoDerechoDePaso = nullptr;
    QLineEdit *txtKilometrajePagado = nullptr;
    QPushButton *CmdBuscarrTipoDerechoPaso = nullptr;
    QPushButton *cmdAgregar = nullptr;
    QPushButton *cmdCancelar = nullptr;

private:
    db::Db &m_db;
    CapturaCP m_c;
    qint64 m_partida;
    QString m_tipoLeido; // the stored type key, shown because the catalogue is empty
    std::function<void()> m_refrescar;
};

// Modal openers for the Carta Porte window: the dialog's result.
int AbrirContenedorMaritimo(db::Db &db, const CapturaCP &c, qint64 partida, std::function<void()> refrescar,
                            QWidget *parent = nullptr);
int AbrirDerechoPaso(db::Db &db, const CapturaCP &c, qint64 partida, std::function<void()> refrescar,
                     QWidget *parent = nullptr);

} // namespace nuv::cartaporte
