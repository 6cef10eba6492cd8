#pragma once
// Capture and save of a payment receipt: the related documents of each
// payment staged under the capture's temporary folio and the user (with the
// taxes of the part paid), and the save that turns the capture into the
// receipt's rows in one transaction, under a folio taken from its series.

#include "invoicing/Documento.h"
#include "platform/text/Decimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::pagos {

using text::Decimal;

// One related document of a payment, as staged in TEMP_PAGOS_DETDR.
struct DoctoCaptura {
    int partida = 0; // its number within the payment; given by AgregarDoctoRelacionado
    QString idDocumento, serieF;
    qint64 folioF = 0;
    QString monedaDR;       // SAT key
    std::optional<Decimal> tipoCambioDR; // the document's own rate, as stored with it
    QString metodoPagoDR;   // SAT key
    int numParcialidad = 0;
    Decimal impSaldoAnt, impPagado, impSaldoInsoluto;
    std::optional<Decimal> equivalenciaDR; // units of the document's currency per unit of the payment's
    QString objetoImpDR;                   // SAT key
    bool estaEnSistema = false;            // an invoice of this company: its taxes are staged
    // How the grid shows the row: as added, as read back when its payment is
    // chosen again, or as the detail dialog wrote it.
    enum class Vista { Agregada, Cargada, Editada } vista = Vista::Agregada;
    bool tasaSinFormato = false; // a rate taken from an earlier receipt shows as stored
};

// One payment of the list; controlRP is its number, which its staged rows carry.
struct PagoCaptura {
    int controlRP = 0;
    QDate fechaPago;
    QString formaDePagoP, monedaP; // SAT keys
    Decimal tipoCambioP, monto;
    QString numOperacion, rfcEmisorCtaOrd, nomBancoOrdExt, ctaOrdenante, rfcEmisorCtaBen, ctaBeneficiario;
    QString tipoCadPago, certPago, cadPago, selloPago;
};

struct CapturaPago {
    QString sucursal = QStringLiteral("1");
    QString serie;
    qint32 folioTemp = 0; // key of the staged rows, with the user
    qint64 folioTempInfoCorvalo = 0; // order data staged by this capture (customer installation)
    // Receiver.
    QString rfc, nombre, codigoPostal, regimenFiscalReceptor, usoCFDI = QStringLiteral("CP01");
    QString residenciaFiscal, numRegIdTrib, correo;
    QString numCtaPag; // the customer's payment account
    QString direccion, colonia, ciudad, estado, delegacion, pais;
    // Issuer's branch.
    QString lugarExpedicion, regimen;
    QString confirmacion, observaciones;
    // The reference document and the kind of income, as their boxes hold them.
    QString serieAnterior;
    qint64 folioAnterior = 0;
    QString ingresoPor = QStringLiteral("PAGO");
    // Hidden fields of the invoice design the header still carries: the IVA
    // rate the opening leaves (the last branch's) and the withholding captions.
    int porcentajeIva = 0;
    QString descripRet1 = QStringLiteral("Retención IVA:"), descripRet2 = QStringLiteral("Otras Retenciones:");
    // The issuer's legends the user left on (empty: off).
    QString pagare, garantia, servicio, promocion, cupon;
    // chkTipoRelacion; unset: ticked when rows are given. Unticked, the rows are not stored.
    std::optional<bool> conRelacionados;
    QList<invoicing::Relacionado> relacionados; // relation type as a key
    QList<PagoCaptura> pagos;                   // in list order
};

struct EntornoPago {
    QString usuario;  // QUIEN and the key of the staged rows
    QString nombrePC; // DONDE
    QDateTime ahoraUtc; // invalid: now
    bool esClienteCorvalo = false;
};

// A new temporary folio for the user's capture.
qint32 NuevoFolioTempPago(db::Db &db, const QString &usuario, QString *error);

// Stages a related document under the payment controlRP; d.partida becomes
// its number within the payment. An invoice of this company also stages its
// taxes for the amount paid. One transaction.
bool AgregarDoctoRelacionado(db::Db &db, qint32 folioTemp, const QString &usuario, int controlRP, DoctoCaptura &d,
                             QString *error);

// Removes a payment's staged documents and taxes (the payment left the list).
bool EliminarPagoEscalonado(db::Db &db, qint32 folioTemp, const QString &usuario, int controlRP, QString *error);

// Removes every staged row of the capture (its window closed).
bool BorrarEscalonadosPago(db::Db &db, qint32 folioTemp, const QString &usuario, QString *error);

struct ResultadoGuardadoPago {
    qint64 folio = 0;   // 0: nothing saved
    QString mensaje;    // what went wrong, in the system's words
    QString titulo;
    QString errorBase;  // the database's own description
    QStringList reparos; // what revisar found (nothing saved)
};

// Saves the receipt: header, fixed concept line, related CFDI, each payment
// with its staged documents and their taxes (by payment number), the
// payment-level taxes and the totals computed from the stored rows. When
// revisar is given it runs on the saved rows before the commit; reasons
// roll everything back.
ResultadoGuardadoPago GuardarPago(db::Db &db, const CapturaPago &c, const EntornoPago &e,
                                  const std::function<QStringList(const QString &serie, qint64 folio)> &revisar = {});

inline const QString kTipoDocumentoPagos = QStringLiteral("Pagos");
inline const QString kNombrePagos = QStringLiteral("RECIBOS DE PAGO");

} // namespace nuv::pagos
