#pragma once
// The COMMSA buyer group's AddendaAHM block: document type and class, header,
// purchase orders with their goods receipts, optional references and
// attached file names.

#include "addenda/RejillaAddenda.h"
#include "addenda/VentanasAddenda.h"

#include <QDate>

class QDateEdit;
class QTableWidget;

namespace nuv::addenda {

// The fixed lists of the window; the block carries each item's leading code.
const QStringList &ListaTipoCommsa();
const QStringList &ListaClaseCommsa();
const QStringList &ListaSociedadCommsa();
const QStringList &ListaDivisionCommsa();
const QStringList &ListaMonedaCommsa(); // PESOS, DOLARES, EUROS

struct DatosCommsa {
    // Chosen items as shown; empty while nothing is chosen.
    QString tipo, clase, sociedad, division, moneda;
    QString proveedor = QStringLiteral("0000000000"), correo;
    QList<QStringList> detalle; // Pedido, Recepción
    bool hojaServicio = false, transporte = false, cuentaPorPagar = false, liquidacion = false, anexos = false;
    QString numHojaServicio, numTransporte, numCuentaPorPagar, ejercicio;
    QDate inicio, fin;
    QStringList archivos;
};
QString ValidarCommsa(const DatosCommsa &d);
QStringList LineasCommsa(const DatosCommsa &d);

class frmAddendaCommsa : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaCommsa(db::Db &db, QWidget *parent = nullptr);
    QComboBox *CmbEnviar, *CmbClase, *CmbSociedad, *CmbNumDivision, *cmbTipoMoneda;
    QLineEdit *TxtNumProv, *TxtCorreo, *TxtPedido, *TxtRecepcion, *TxtHServicio, *TxtTransporte, *TxtCtaxPag, *TxtEjercicio,
        *TxtArchivo;
    QPushButton *cmdAddDetCommsa, *cmdUpdDetCommsa, *cmdDelDetCommsa, *cmdAddAnxCommsa, *cmdUpdAnxCommsa, *cmdDelAnxCommsa;
    QTableWidget *MSFGCommsaDet, *MSFGCommsaAnx;
    QCheckBox *ChkHServicio, *ChkTransporte, *ChkCxPagar, *ChkLiquidacion, *ChkAnxs;
    QDateEdit *DTPinicio, *DTPfin;
    const RejillaAddenda &detalle() const { return m_detalle; }
    const RejillaAddenda &anexos() const { return m_anexos; }
    DatosCommsa datos() const;

protected:
    QString validar() const override { return ValidarCommsa(datos()); }
    QStringList lineas() const override { return LineasCommsa(datos()); }

private:
    void agregar(RejillaAddenda &r, QTableWidget *t, const QList<QLineEdit *> &cajas);
    void modificar(RejillaAddenda &r, QTableWidget *t, const QList<QLineEdit *> &cajas);
    void eliminar(RejillaAddenda &r, QTableWidget *t);
    RejillaAddenda m_detalle{{QStringLiteral("Pedido"), QStringLiteral("Recepción")}};
    RejillaAddenda m_anexos{{QStringLiteral("Archivo")}};
};

} // namespace nuv::addenda
