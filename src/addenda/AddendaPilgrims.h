#pragma once
// PILGRIMS' block: supplier data of the buyer's purchasing system and one
// position per purchase-order line captured in the grid.

#include "addenda/RejillaAddenda.h"
#include "addenda/VentanasAddenda.h"
#include "platform/text/Decimal.h"

class QTableView;

namespace nuv::addenda {

// The supplier number the window starts with.
inline const QString kProveedorPilgrims = QStringLiteral("100234");

struct EncabezadoPilgrims {
    QString proveedor = kProveedorPilgrims, comprador, proceso;
};

struct PartidaPilgrims {
    QString pedido;
    qint64 posicion = 0;
    QString material;
    text::Decimal cantidad;
    QString unidad;
    text::Decimal precio;
    qint64 entrada = 0;
    QString referencia, pedimento, facturaPedimento, boletas;
};

enum ColumnaPilgrims { kColPedido = 3, kColPosicion, kColMaterial, kColCantidad, kColUdeM, kColPrecio, kColEntrada };

// The first check "Agregar" fails, empty when the line can be added; *campo
// names the field to focus.
QString RevisarPartidaPilgrims(const EncabezadoPilgrims &e, const PartidaPilgrims &p, QString *campo = nullptr);
// The 14 grid cells of a line.
QStringList CeldasPilgrims(const EncabezadoPilgrims &e, const PartidaPilgrims &p);
QString ValidarPilgrims(const EncabezadoPilgrims &e, const RejillaAddenda &partidas);
// The block; positions go from the last line added to the first.
QStringList LineasPilgrims(const DocumentoEncontrado &doc, const EncabezadoPilgrims &e, const RejillaAddenda &partidas);

class frmAddendaPilgrims : public VentanaAddendaTimbrada {
    Q_OBJECT
public:
    explicit frmAddendaPilgrims(db::Db &db, QWidget *parent = nullptr);
    QLineEdit *txtProveedor, *txtComprador, *txtProceso, *txtPedido, *tdbPosicion, *txtMaterial, *tdbCantidadAddenda, *txtUdeM,
        *tdbPrecioAddenda, *tdbEntrada, *txtReferencia, *txtPedimento, *txtFacturaPedimiento, *txtBoletas;
    QPushButton *cmdAgregarAddenda, *cmdBorrarAddenda;
    QTableView *MSFGAddendaPilGrims;
    RejillaAddenda &partidas() { return m_partidas; }

    void agregarPartida();
    void borrarPartida();
    EncabezadoPilgrims encabezado() const;
    PartidaPilgrims partida() const;

protected:
    QString validar() const override { return ValidarPilgrims(encabezado(), m_partidas); }
    QStringList lineas() const override { return LineasPilgrims(*encontrado(), encabezado(), m_partidas); }

private:
    RejillaAddenda m_partidas;
};

} // namespace nuv::addenda
