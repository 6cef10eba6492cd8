#pragma once
// The rail car dialog with the grid of the car's containers, and the
// container dialog it opens. A car being added holds its number from the
// opening, so the containers added meanwhile are listed with it; cancelling
// a new car removes them.

#include "cartaporte/CarroFerroviario.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace nuv::cartaporte {

class frmContenedorCarro : public QDialog {
    Q_OBJECT
public:
    frmContenedorCarro(db::Db &db, CapturaCP captura, qint64 carro, qint64 contenedor, std::function<void()> refrescar,
                       QWidget *parent = nullptr);
    void cmdAgregar_Click();
    void cmdCancelar_Click();

    QComboBox *CmbTipoContenedor = nullptr;
    QLineEdit *txtPesoContenedorVacio = nullptr;
    QLineEdit *TxtPesoNetoMercancia = nullptr;
    QPushButton *cmdAgregar = nullptr;
    QPushButton *cmdCancelar = nullptr;

private:
    CapturaCarro m_carros;
    qint64 m_carro, m_contenedor;
    std::function<void()> m_refrescar;
};

class frmCarroFerroviario : public QDialog {
    Q_OBJECT
public:
    frmCarroFerroviario(db::Db &db, CapturaCP captura, qint64 partida, std::function<void()> refrescar,
                        QWidget *parent = nullptr);
    void LLenarGridContenedores();
    void CmdAgregarContenedor_Click();
    void CmdModificarContenedor_Click();
    void CmdEliminarContenedor_Click();
    void cmdAgregar_Click();
    void cmdCancelar_Click();
    qint64 Partida() const { return m_partida; }

    // Replaces the modal container dialog (tests): gets the dialog built.
    std::function<void(frmContenedorCarro &)> mostrarContenedor;

    QComboBox *CmbTipoCarro = nullptr;
    QLineEdit *txtMatriculaCarro = nullptr;
    QLineEdit *txtGuiaCarro = nullptr;
    QLineEdit *txtToneladasNetasCarro = nullptr;
    QTableWidget *GridContenedores = nullptr;
    QPushButton *CmdAgregarContenedor = nullptr;
    QPushButton *CmdModificarContenedor = nullptr;
    QPushButton *CmdEliminarContenedor = nullptr;
    QPushButton *cmdAgregar = nullptr;
    QPushButton *cmdCancelar = nullptr;

protected:
    void done(int r) override;

private:
    void abrirContenedor(qint64 contenedor);

    db::Db &m_db;
    CapturaCP m_c;
    CapturaCarro m_carros;
    qint64 m_partida;
    bool m_nuevo;
    std::function<void()> m_refrescar;
};

int AbrirCarroFerroviario(db::Db &db, const CapturaCP &c, qint64 partida, std::function<void()> refrescar,
                          QWidget *parent = nullptr);

} // namespace nuv::cartaporte
