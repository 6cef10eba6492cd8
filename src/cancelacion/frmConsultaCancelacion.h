#pragma once
// "Servicios De Cancelación": the company as receiver of other taxpayers'
// CFDIs lists the cancellation requests waiting for its answer, accepts or
// rejects the ticked ones, reviews the answers given and looks up related
// CFDIs. Nothing opens it yet.

#include "stamping/ContratoPac.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace Ui {
class frmConsultaCancelacion;
}

namespace nuv::cancelacion {

// The kinds of query and the medium each one reads.
inline const QString kConsultaPendientes = QStringLiteral("Peticiones Pendientes");
inline const QString kConsultaRespuestas = QStringLiteral("Aceptación O Rechazo");
inline const QString kConsultaRelacionados = QStringLiteral("Consulta Relacionados");
inline const QString kMedioSat = QStringLiteral("SAT");
inline const QString kMedioSistema = QStringLiteral("Sistema");

class frmConsultaCancelacion : public QWidget {
    Q_OBJECT
public:
    explicit frmConsultaCancelacion(stamping::ContextoPac ctx, QWidget *parent = nullptr);
    ~frmConsultaCancelacion() override;

    QComboBox *CmbRfc() const { return m_rfc; }
    QComboBox *CmbRSocial() const { return m_razonSocial; }
    QComboBox *CmbCon() const { return m_con; }
    QComboBox *CmbConPor() const { return m_conPor; }
    QComboBox *cmbStatus() const { return m_status; }
    QLineEdit *TxtUuid() const { return m_uuid; }
    QCheckBox *CHKFECHA() const { return m_conFecha; }
    QDateEdit *dtpfecha() const { return m_desde; }
    QDateEdit *dtpfechafin() const { return m_hasta; }
    QGroupBox *frameAccion() const { return m_accion; }
    QRadioButton *Opt1() const { return m_acepta; }
    QRadioButton *Opt2() const { return m_rechaza; }
    QPushButton *cmdAceptar() const { return m_aceptar; }
    QTabWidget *SSTDOCUMENTO() const { return m_tabs; }
    QTableWidget *MSFPeticiones() const { return m_peticiones; }
    QTableWidget *MSFAR() const { return m_respuestas; }
    QTableWidget *MSFDR() const { return m_relacionados; }

    void CmdConsultar_Click();
    void cmdAceptar_Click();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void muestraAviso(const QString &mensaje);
    // Medium, enabled controls and tab of the chosen kind.
    void CmbCon_Click();
    // The pending requests from PPENDIENTES; limpia: after the grid was
    // cleared (answers sent), else after a query.
    void llenaPeticiones(bool limpia = false);
    // Ticks or clears the request of a row once the list holds requests.
    void marcaPeticion(int fila);
    void llenaRespuestas();
    void llenaRelacionados(const QString &uuid);
    void agregaRespuestas(const QString &uuid);

    std::unique_ptr<Ui::frmConsultaCancelacion> ui;
    stamping::ContextoPac m_ctx;
    QComboBox *m_rfc = nullptr, *m_razonSocial = nullptr, *m_con = nullptr, *m_conPor = nullptr, *m_status = nullptr;
    QLineEdit *m_uuid = nullptr;
    QCheckBox *m_conFecha = nullptr;
    QDateEdit *m_desde = nullptr, *m_hasta = nullptr;
    QGroupBox *m_accion = nullptr;
    QRadioButton *m_acepta = nullptr, *m_rechaza = nullptr;
    QPushButton *m_aceptar = nullptr;
    QTabWidget *m_tabs = nullptr;
    QTableWidget *m_peticiones = nullptr, *m_respuestas = nullptr, *m_relacionados = nullptr;
    int m_partidaPeticiones = 0; // request rows listed
    int m_partidaAR = 0;         // answer rows listed so far
};

} // namespace nuv::cancelacion
