#pragma once
// The detallista data the buyer LIVERPOOL asks for, captured while its
// invoice is still being captured: built as one row per line of the
// detallista element, checked, and staged under the capture's key until the
// invoice is saved (the save moves the rows to ADDENDA).

#include "invoicing/Documento.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QDateEdit;
class QDoubleSpinBox;
class QPushButton;

namespace nuv::db {
class Db;
}

namespace nuv::addenda {

struct DatosLiverpool {
    QString documentStatus; // ORIGINAL, COPY, REEMPLAZA, DELETE
    QString orden;
    QDate fechaOrden;
    QString tipoReferencia; // list item, "ON  = NUMERO DE PEDIDO COMPRADOR"
    QString folioReferencia;
    QString contraRecibo;
    QDate fechaContraRecibo;
    QString glnComprador = QStringLiteral("7504000107903");
    QString contactoCompras;
    QString glnVendedor;
    QString claveVendedor;
    QString cargo = QStringLiteral("ALLOWANCE_GLOBAL");
    QString generadoPor;   // list item
    QString tipoDescuento; // list item
    double porcentaje = 0;
    QString descCargoGlobal; // list item
    double importeDescGlobal = 0;
};

// What the capture window holds when the data is staged.
struct CapturaLiverpool {
    QString tipoDocumento; // text of cmbDocumento
    QString importeLetra;
    text::Decimal subtotal;
    QList<invoicing::PartidaCaptura> partidas;
    QString rfcEmisor;
};

// The lists of the window, in order.
const QStringList &ListaDocumentStatus();
const QStringList &ListaTipoReferencia();
const QStringList &ListaGeneradoPor();
const QStringList &ListaTipoDescuento();
const QStringList &ListaDescCargoGlobal();

// The first reason the data cannot make a sound detallista element; empty
// when it can.
QString RevisarLiverpool(const DatosLiverpool &d, const CapturaLiverpool &c);
// The element's rows (47 + 24 per invoice line), tabs included.
QStringList LineasLiverpool(const DatosLiverpool &d, const CapturaLiverpool &c);
// Replaces the capture's staged rows (SERIE "TEMPO", the capture key in
// FOLIO, the user in QUIEN); *folioTemp 0 draws a new key. One transaction.
bool StageLiverpool(db::Db &db, const QString &usuario, qint64 *folioTemp, const QStringList &lineas, QString *error);

class frmAddendaLiverpool : public QWidget {
    Q_OBJECT
public:
    explicit frmAddendaLiverpool(db::Db &db, QWidget *parent = nullptr);
    QComboBox *cmbfac, *CMBTOKEN, *cmbgenerado, *CmbTDes, *CmbDescCGlobal;
    QLineEdit *TxtOrden, *TXTTOKEN, *TxtContraRecibo, *Txtglnbuyer, *TxtCtoCompras, *TxtglnVendedor, *Text1, *Txtcargo;
    QDateEdit *DTFecRef, *DTPCRecibo;
    QDoubleSpinBox *TDBNdesc, *TDBNdescglobal;
    QPushButton *cmdGuardar, *cmdCancelar;

    DatosLiverpool datos() const;
    // Checks, stages under the open capture's key and closes; false (with a
    // message) when refused or when no capture is open.
    bool guardar();

private:
    db::Db &m_db;
};

} // namespace nuv::addenda
