#pragma once
// "Servicios De Cancelación": the company as receiver of other taxpayers'
// CFDIs lists the cancellation requests waiting for its answer, accepts or
// rejects the ticked ones, reviews the answers given and looks up related
// CFDIs. Nothing opens it yet.

#include "stamping/ContratoPac.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QRadioButton;
class QTableWidget;

namespace nuv::cancelacion {

class frmConsultaCancelacion : public QWidget {
    Q_OBJECT
public:
    explicit frmConsultaCancelacion(stamping::ContextoPac ctx, QWidget *parent = nullptr);

    QComboBox *CmbCon() const { return m_con; }
    QLineEdit *TxtUuid() const { return m_uuid; }
    QRadioButton *Opt1() const { return m_acepta; }
    QRadioButton *Opt2() const { return m_rechaza; }
    QTableWidget *MSFPeticiones() const { return m_peticiones; }
    QTableWidget *MSFAR() const { return m_respuestas; }
    QTableWidget *MSFDR() const { return m_relacionados; }

    void CmdConsultar_Click();
    void cmdAceptar_Click();

private:
    void llenaPeticiones();
    void llenaRespuestas();
    void llenaRelacionados(const QString &uuid);

    stamping::ContextoPac m_ctx;
    QComboBox *m_rfc = nullptr, *m_con = nullptr, *m_status = nullptr;
    QLineEdit *m_uuid = nullptr;
    QCheckBox *m_conFecha = nullptr;
    QDateEdit *m_desde = nullptr, *m_hasta = nullptr;
    QRadioButton *m_acepta = nullptr, *m_rechaza = nullptr;
    QTableWidget *m_peticiones = nullptr, *m_respuestas = nullptr, *m_relacionados = nullptr;
};

} // namespace nuv::cancelacion
