#pragma once
// The logic of the withholding capture window, outside any widget: the
// lists it offers, the receiver, the lines and totals, the complements and
// related document, the lines taken from issued invoices, the checks of
// "Generar Documento" / "Vista Previa" and the reset after a generated
// receipt. Messages go through the program's message seam.

#include "retenciones/GuardadoRetenciones.h"

#include <QDate>
#include <QMap>
#include <functional>
#include <memory>

namespace nuv::retenciones {

struct ContextoCapturaRetenciones {
    QString usuario;
    QString nombrePC;
    std::shared_ptr<const signing::RegistroSeries> series;
    // Certificate of the series missing or expired (shows its own message):
    // true stops the command. None: not checked here.
    std::function<bool(const QString &serie)> certificadoVencido;
    // Opens a window of the program by its command key (the series window).
    std::function<void(const QString &ventana)> abrirVentana;
    GanchosRetencion ganchos;
    QDateTime ahoraUtc; // tests: the moment of the save
};

struct ClienteLista {
    qint32 id = 0;
    QString nombre;
};

// Fixed lists of the window's combos, in their order.
const QStringList &ClavesRetencion();
const QStringList &ImpuestosRetencion();
const QStringList &TiposPagoRetencion();
const QStringList &ClavesDividendo();
const QStringList &TiposSociedad();

inline const QString kTituloNuv = QStringLiteral("NUVCFDI");
inline const QString kTituloSerie = QStringLiteral("Validando Serie");
inline const QString kTituloPartidas = QStringLiteral("NUVCFDIH (validando partidas)");
inline const QString kTituloRetenciones = QStringLiteral("Validando Retenciones");
inline const QString kTituloBeneficiario = QStringLiteral("NUVCFDi");
inline const QString kTituloTimbrado = QStringLiteral("NuvCFDIF");
inline const QString kTituloRelacionado = QStringLiteral("Buscar Documento Relacionado");
inline const QString kMsgSinSerieSucursal = QStringLiteral(
    "La Sucursal no cuenta con Serie para Retenciones, Ingrese una Serie en Sellos Digitales");
inline const QString kMsgSinPartidas = QStringLiteral("Debe insertar partidas en el Recibo");
inline const QString kMsgMontoRequerido = QStringLiteral("El monto Retencion es Requerido");
inline const QString kMsgTipoPagoRequerido = QStringLiteral("El Tipo de pago es requerido,");
inline const QString kMsgMontoExcedido = QStringLiteral("El Monto Retenciones ha sido excedido");
inline const QString kMsgNoExistenPartidas = QStringLiteral("No existen partidas de Retenciones");
inline const QString kMsgSeleccioneCliente = QStringLiteral("Debe seleccionar un Cliente");
inline const QString kMsgFolioRelacionado = QStringLiteral("Ingrese un Folio válido para buscar el UUID");
inline const QString kMsgComprobanteNoExiste = QStringLiteral("El Comprobante no existe en el sistema");
inline const QString kMsgGenerada = QStringLiteral(" RETENCIONES %1 GENERADA EXITOSAMENTE");

class CapturaRetenciones {
public:
    CapturaRetenciones(db::Db &db, ContextoCapturaRetenciones ctx);

    // Load: customers, branches, catalogue combos; picks the first branch.
    void cargar();
    const QList<ClienteLista> &clientes() const { return m_clientes; }
    const QStringList &sucursales() const { return m_sucursales; }
    const QStringList &series() const { return m_series; }
    const QStringList &paises() const { return m_paises; }
    const QStringList &tiposContribuyente() const { return m_tiposContribuyente; }
    const QStringList &tiposRelacion() const { return m_tiposRelacion; }

    // Branch picked: place of issue and its withholding series (a series
    // stored empty is listed as " ").
    void elegirSucursal(const QString &sucursal);
    // Branch typed: the place of issue only.
    void traeLugarExpedicion(const QString &sucursal);
    // Receiver picked from the list (by ID) or typed (by name).
    bool elegirCliente(qint32 id);
    bool elegirClientePorNombre(const QString &nombre);
    void elegirNacionalidad(const QString &nacionalidad);
    QString rfcCliente() const { return m_rfcCliente; }
    // The nationality the receiver boxes were last arranged for: a customer
    // stored without one clears the choice but leaves the boxes as they were.
    const QString &cajasReceptor() const { return m_cajasReceptor; }

    // The withholding key; "28" zeroes and locks the taxed and exempt totals.
    void elegirClaveRetencion(const QString &entrada);
    bool totalesBloqueados() const { return m_totalesBloqueados; }

    // A typed line ("1"/"R" reference). False, with its message, when refused.
    // An amount above the maximum is not added but, like an added line,
    // empties the entry boxes and ticks the detail switch.
    enum class AltaLinea { Agregada, Excedida, Rechazada };
    AltaLinea ultimaAlta() const { return m_ultimaAlta; }
    bool agregarLinea(const Decimal &base, const QString &impuesto, const Decimal &monto, const QString &tipoPago);
    // Removes line i (0-based) and recomputes the totals from the lines left.
    void eliminarLinea(int i);
    // The withheld total from the lines; when a search filled the other
    // totals, taxed = the subtotals of the invoices still listed (each
    // once) and operation = taxed + exempt. Typed totals stay.
    void recalcularTotales();
    // The operation total after the taxed or exempt total was typed.
    void ajustarOperacion();

    // The stamped, not cancelled invoices of the receiver in the period,
    // their withheld ISR and IVA as lines; an invoice already listed is not
    // listed again. Returns the invoices found.
    int buscarFacturas();

    // The UUID of a stored document, by serie and folio.
    bool buscarUuidRelacionado(const QString &serie, qint64 folio);

    // "Generar Documento" / "Vista Previa": checks, save and generation.
    ResultadoRetencion generar(ModoRetencion modo);
    // Clears the capture for the next receipt (after a generation).
    void reiniciar();
    // The control (by object name) a refused command or line points at.
    const QString &campoConFalla() const { return m_campoConFalla; }

    // What the window edits directly.
    CapturaRetencion captura;
    bool conDividendos = false, conIntereses = false, conPagosExtranjero = false, conRelacionado = false;
    NodoDividendos dividendos;       // clave as the combo shows it
    NodoIntereses intereses;
    QString esBenefEfectDelCobro = QStringLiteral("SI");
    bool conNoBeneficiario = false, conBeneficiario = false;
    QString paisNoBeneficiario, conceptoNoBeneficiario, descripcionNoBeneficiario; // descriptions as listed
    QString rfcBeneficiario, curpBeneficiario, nombreBeneficiario, conceptoBeneficiario, descripcionBeneficiario;
    QString tipoRelacion;   // as the combo shows it: "04 - Sustitución ..."
    QString uuidRelacionado;

private:
    bool revisar(CapturaRetencion &c);
    void recalcularRetenido();
    void fijarBases(const Decimal &operacion);
    static bool esTecleada(const LineaRetencion &l) { return l.serieRef == u"R" && l.folioRef == 1; }
    // The key of a catalogue description; false with the general error box
    // when the look-up itself failed.
    bool clave(const QString &tabla, const QString &descripcion, QString *clave, bool *encontrada);
    void llenarReceptor(const db::Query &q);

    db::Db &m_db;
    ContextoCapturaRetenciones m_ctx;
    QList<ClienteLista> m_clientes;
    QStringList m_sucursales, m_series, m_paises, m_tiposContribuyente, m_tiposRelacion;
    QString m_rfcCliente;
    QString m_cajasReceptor;
    bool m_totalesBloqueados = false;
    AltaLinea m_ultimaAlta = AltaLinea::Rechazada;
    QString m_campoConFalla;
    // Invoices of a search that gave no line: their subtotal still counts
    // in the operation and taxed totals.
    QMap<QString, Decimal> m_facturasSinRetencion;
    // The operation and taxed totals came from a search (until the reset).
    bool m_totalesDeFacturas = false;
};

} // namespace nuv::retenciones
