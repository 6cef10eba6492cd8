#pragma once
// "Retenciones": the capture window of a withholding receipt. It only
// gathers input into its CapturaRetenciones and shows what that model holds.

#include "retenciones/CapturaRetenciones.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

namespace Ui {
class frmRetenciones;
}

namespace nuv::retenciones {

class frmRetenciones : public QWidget {
    Q_OBJECT
public:
    frmRetenciones(db::Db &db, ContextoCapturaRetenciones ctx, QWidget *parent = nullptr);

    CapturaRetenciones &modelo() { return m_modelo; }
    // The model's state shown again (after a reset or a search).
    void mostrar();
    // The controls read into the model (before a command).
    void leer();
    ResultadoRetencion generar(ModoRetencion modo);
    // The shape of an RFC (three or four capitals, six digits, three capitals
    // or digits). True, with its box marked and a warning, when it is wrong.
    bool ConfiguraRFC(const QString &rfc);

private:
    void construir();
    void conectar(const Ui::frmRetenciones &forma);
    void mostrarPartidas();
    void alternarPestana(int indice, bool visible);

    CapturaRetenciones m_modelo;
    QTabWidget *m_tabs = nullptr;
    QCheckBox *m_chkDividendos = nullptr, *m_chkIntereses = nullptr, *m_chkPagos = nullptr, *m_chkRelacionado = nullptr;
    QCheckBox *m_chkDetalle = nullptr, *m_chkNoBeneficiario = nullptr, *m_chkBeneficiario = nullptr;
    QComboBox *m_sucursal = nullptr, *m_serie = nullptr, *m_cliente = nullptr, *m_clave = nullptr;
    QComboBox *m_impuesto = nullptr, *m_tipoPago = nullptr, *m_claveDiv = nullptr, *m_tipoSociedad = nullptr;
    QComboBox *m_sistFinanciero = nullptr, *m_retiro = nullptr, *m_derivados = nullptr;
    QComboBox *m_esBenef = nullptr, *m_pais = nullptr, *m_conceptoNoBen = nullptr, *m_conceptoBen = nullptr;
    QComboBox *m_tipoRelacion = nullptr, *m_rfc = nullptr;
    QLineEdit *m_lugar = nullptr, *m_curp = nullptr, *m_numReg = nullptr, *m_cp = nullptr;
    QLineEdit *m_base = nullptr, *m_monto = nullptr;
    QLineEdit *m_div[7] = {};
    QLineEdit *m_nominal = nullptr, *m_real = nullptr, *m_perdida = nullptr;
    QLineEdit *m_descNoBen = nullptr, *m_rfcBen = nullptr, *m_curpBen = nullptr, *m_nombreBen = nullptr,
              *m_descBen = nullptr;
    QLineEdit *m_uuid = nullptr, *m_serieRel = nullptr, *m_folioRel = nullptr;
    QLineEdit *m_totalOp = nullptr, *m_totalGrav = nullptr, *m_totalExento = nullptr, *m_totalRet = nullptr;
    QLineEdit *m_utilidad = nullptr, *m_isr = nullptr;
    QRadioButton *m_nacional = nullptr, *m_extranjero = nullptr;
    QDateEdit *m_mesIni = nullptr, *m_mesFin = nullptr, *m_anio = nullptr;
    QTableWidget *m_partidas = nullptr;
    bool m_mostrando = false;
};

void registerRetencionesWindows();

} // namespace nuv::retenciones
