#pragma once
// The payment receipt being captured: its header, its payments and, for the
// selected payment, the related documents staged under the capture's
// temporary folio. The receipt window, its related-document dialog and its
// search of pending documents all work on this one object; nothing here
// knows a widget.

#include "shell/core/HoraMexico.h"
#include "cfdi40/Generacion40.h"
#include "invoicing/ListaRelacionados.h"
#include "pagos/GuardadoPago.h"
#include "pagos/ImpuestosPagos20.h"

#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::pagos {

enum class IconoPago { Ninguno, Exclamacion, Informacion };

// A message for the user; an empty text means all went well. campo names
// the control to mark and focus.
struct AvisoPago {
    QString mensaje, titulo;
    IconoPago icono = IconoPago::Ninguno;
    QString campo;
    // A message shown first, as a warning (the RFC format's own).
    QString previo, tituloPrevio;
    bool ok() const { return mensaje.isEmpty(); }
};

// The last instalment of a document that still counts: from a receipt that
// is stamped, not cancelled and not substituted by a stamped document.
// Every place that offers an instalment number or a balance asks this.
struct UltimoPago {
    int numParcialidad = 0;
    Decimal impPagado, impSaldoInsoluto;
    QString serieF;
    qint64 folioF = 0;
    QString monedaDR, metodoPagoDR;
    std::optional<Decimal> tipoCambioDR;
};
// nullopt with *error empty: the document has no such instalment.
std::optional<UltimoPago> UltimoPagoVigente(db::Db &db, const QString &idDocumento, QString *error);
// Over every saved receipt, stamped or not: a document issued elsewhere.
std::optional<UltimoPago> UltimoPagoGuardado(db::Db &db, const QString &idDocumento, QString *error);

// A stamped, uncancelled PPD invoice of a receiver and what is still owed.
struct DocumentoPendiente {
    QString serie;
    qint64 folio = 0;
    QDateTime fecha;
    Decimal total;
    QString moneda;
    int ultimaParcialidad = 0;
    Decimal ultimoPago, saldo;
    QString uuid;
    Decimal tipoCambio;
    QString metodoPago;
};

struct FiltroPendientes {
    QString rfc, nombre; // the name counts only for the generic RFCs
    std::optional<std::pair<QDate, QDate>> fechas;  // both days included
    std::optional<std::pair<Decimal, Decimal>> saldo; // none: balance above 0
};

// The receiver's invoices that can still be paid, by date.
std::optional<QList<DocumentoPendiente>> BuscarDocumentosPendientes(db::Db &db, const FiltroPendientes &f, QString *error);
// The receiver's invoices the same search leaves out only because no PAC
// stamped them ("A-5"), which no payment can name until they are stamped.
std::optional<QStringList> PendientesSinTimbrar(db::Db &db, const FiltroPendientes &f, QString *error);


// Units of a related document's currency per unit of its payment's, from
// their SAT keys and exchange rates to pesos (a peso's is 1): 1 for one
// currency; none while a rate it needs is not known yet (0 or missing).
std::optional<Decimal> EquivalenciaDeMonedas(const QString &monedaDR, const std::optional<Decimal> &tipoCambioDR,
                                             const QString &monedaP, const Decimal &tipoCambioP);

class ReciboPago {
public:
    ReciboPago(db::Db &db, QString usuario, QString nombrePC);

    db::Db &db() { return m_db; }
    const QString &usuario() const { return m_usuario; }

    // Header and receiver; its payments list is filled from this model on save.
    CapturaPago encabezado;

    const QList<PagoCaptura> &pagos() const { return m_pagos; }
    int actual() const { return m_actual; } // index of the selected payment
    PagoCaptura &pagoActual() { return m_pagos[m_actual]; }
    qint32 folioTemp() const { return m_folioTemp; }
    // Order data of a customer installation ride on the save.
    bool esClienteCorvalo = false;

    // A fresh payment (today, amount and rate 0) with the next number, selected.
    void nuevoPago(const QDate &hoy = shell::HoyMexico());
    // Checks the selected payment, then starts a new one.
    AvisoPago agregarPago(const QDate &hoy = shell::HoyMexico());
    // Selects another payment once the selected one passes; the same one
    // is shown again without a check.
    AvisoPago seleccionar(int indice);
    // Removes a payment with its staged documents and their taxes; the list
    // never runs empty.
    bool eliminarPago(int indice, QString *error);

    // The selected payment's related documents, as staged.
    const QList<DoctoCaptura> &doctos() const { return m_doctos; }
    bool existeDocto(const QString &uuid) const;

    AvisoPago agregarPorSerieFolio(const QString &serie, const QString &folio);
    AvisoPago agregarPorUUID(const QString &uuid);
    // The marked documents of the search, into the selected payment, in
    // their order; the first one refused (already in the payment) stops the
    // rest and is the answer.
    AvisoPago agregarPendientes(const QList<DocumentoPendiente> &marcados);
    AvisoPago eliminarDocto(int fila);
    // The detail dialog's accept: values written back, taxes staged again
    // from the dialog's rows when it gives some (whatever the object); with
    // no rows given, the invoice's share of what is paid for an object of tax.
    AvisoPago modificarDocto(int fila, const DoctoCaptura &d,
                             const std::optional<QList<FilaImpuestoDR>> &impuestos = std::nullopt);
    // The staged taxes of the selected payment's document in row fila.
    std::optional<QList<FilaImpuestoDR>> impuestosDocto(int fila, QString *error) const;

    // The selected payment's amount from its documents (kept when it has none).
    void calculaMonto();
    // The selected payment's documents take the equivalence of their
    // currency to the payment's as the payment's currency and rate now give
    // it (those whose rates are not known keep theirs), and the amount
    // follows them.
    AvisoPago ajustaEquivalencias();

    // The payment being edited, before another one is started or selected.
    AvisoPago validarPago(int indice);
    // Every payment, each message naming its payment, its staged documents
    // included; MXN payments get rate 1.
    AvisoPago validarPagos();

    // The receipt's totals in pesos from the staged rows, as the list of
    // payments shows them while the receipt is edited.
    std::optional<TotalesPagos20> totales(QString *error) const;

    // The capture as the save takes it.
    CapturaPago captura() const;
    // Saves in one transaction; revisar (what would keep it from being
    // sealed) runs on the saved rows and rolls everything back. The capture
    // is reset only once the save is committed.
    ResultadoGuardadoPago guardar(const EntornoPago &e,
                                  const std::function<QStringList(const QString &serie, qint64 folio)> &revisar = {});

    struct ResultadoGenerar {
        ResultadoGuardadoPago guardado;
        cfdi40::ResultadoGeneracion generacion;
        bool sinFormato = false; // preview: no printed layout to show it with
    };
    // Save, seal, stamp through the hooks and file; the capture starts over
    // once the receipt is saved.
    ResultadoGenerar generar(const cfdi40::ContextoGeneracion &ctx, const cfdi40::GanchosGeneracion &ganchos,
                             const QDateTime &ahoraUtc = {});
    // The same save and seal inside one transaction that is rolled back:
    // nothing stays, the capture neither.
    ResultadoGenerar vistaPrevia(const cfdi40::ContextoGeneracion &ctx, const cfdi40::GanchosGeneracion &ganchos,
                                 const QDateTime &ahoraUtc = {});

    // A new receipt: this capture's staged rows removed, one fresh payment.
    bool reiniciar(QString *error, const QDate &hoy = shell::HoyMexico());
    // The window closes: this capture's staged rows removed.
    bool cerrar(QString *error);

private:
    AvisoPago revisarPago(int indice, bool enLista) const;
    void tasaDePesos(int indice);
    bool cargarDoctos(QString *error);
    bool asegurarFolioTemp(QString *error);
    bool ultimoEnEsteRecibo(const QString &uuid, std::optional<UltimoPago> &u, QString *error) const;
    AvisoPago agregarDelSistema(const QString &serie, qint64 folio, const QString &tablaEnc, const QString &tablaDet,
                                bool conLineas, const QString &tituloRepetido);
    AvisoPago escalonar(DoctoCaptura d);
    // The equivalence a document added to the selected payment starts with.
    Decimal equivalenciaDe(const DoctoCaptura &d);

    db::Db &m_db;
    QString m_usuario, m_nombrePC;
    QList<PagoCaptura> m_pagos;
    int m_actual = 0;
    int m_controlRP = 0; // last payment number handed out
    qint32 m_folioTemp = 0;
    QList<DoctoCaptura> m_doctos;
};

using invoicing::EsUUID;

// What the detail dialog of a related document holds when it is accepted.
struct DetalleDR {
    QString numParcialidad;    // as typed
    QString objetoImp;         // the key of the tax object, empty when none
    QString textoObjetoImp;    // the combo's whole text
    Decimal impSaldoAnt, impPagado, impSaldoInsoluto;
    bool conImpuestos = false; // the tax grid holds a tax
};
// The dialog's checks, in their order; campo names the box to focus (and,
// for the instalment, to mark). Every document is held to the balance
// checks, whatever its payment method: a receipt states the balances of
// each document it pays.
AvisoPago RevisarDetalleDR(const DetalleDR &d);

// The payment date may not lie after the day the receipt is captured.

} // namespace nuv::pagos
