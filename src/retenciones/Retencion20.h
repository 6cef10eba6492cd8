#pragma once
// A withholding receipt (CFDI de retenciones e información de pagos 2.0) as
// it is written: every value already read, cleaned and normalised once. The
// XML writer and the cadena original both render this model through one
// walk, so the two texts cannot disagree.

#include "cfdi40/Comprobante40.h"
#include "cfdi40/ReglasSat40.h"
#include "cfdi40/Salida.h"
#include "platform/text/Decimal.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace nuv::retenciones {

using text::Decimal;
using cfdi40::EspacioNombres;
using cfdi40::NodoComplemento;
using cfdi40::Salida;

inline const EspacioNombres kEspacioRetenciones{
    QStringLiteral("retenciones"), QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/2"),
    QStringLiteral("http://www.sat.gob.mx/esquemas/retencionpago/2/retencionpagov2.xsd")};

inline const QString kNacional = QStringLiteral("Nacional");
inline const QString kExtranjero = QStringLiteral("Extranjero");

// A complement of the receipt: rendered through the receipt's own output and
// checked with it before sealing.
class NodoRetencion : public NodoComplemento {
public:
    virtual QStringList validar() const = 0;
    // In the 2.0 file the interest and payments-abroad nodes declare their
    // own namespace and schema again; in the 1.0 file only the root does.
    virtual void emitir(Salida &s, bool espacioPropio) const = 0;
    void emitir(Salida &s) const final { emitir(s, false); }
};

struct RelacionadoRet {
    QString tipoRelacion; // SAT key ("04")
    QString uuid;
};

struct ReceptorRet {
    QString nacionalidad; // kNacional or kExtranjero; anything else is refused
    QString rfc, curp, domicilioFiscal; // Nacional
    QString numRegIdTrib;               // Extranjero, optional
    QString nombre;
};

struct ImpRetenido {
    std::optional<Decimal> baseRet;
    QString impuestoRet; // "001".."003"; empty: the line names no tax
    Decimal montoRet;
    QString tipoPagoRet; // "01".."04"
};

struct Retencion20 {
    QString noCertificado;  // 20 digits, trimmed
    QString folioInt;       // empty: none
    QDateTime fechaExp;     // whole seconds, never ahead of the save
    QString lugarExpRetenc; // postal code of the issuing branch
    QString cveRetenc;
    QString descRetenc;     // empty: none
    std::optional<RelacionadoRet> relacionado;
    QString rfcE, nomDenRazSocE, regimenFiscalE;
    ReceptorRet receptor;
    int mesIni = 0, mesFin = 0, ejercicio = 0;
    Decimal montoTotOperacion, montoTotGrav, montoTotExent, montoTotRet;
    std::optional<Decimal> utilidadBimestral, isrCorrespondiente; // only above zero
    QList<ImpRetenido> impRetenidos;
    // dividendos, intereses, pagosaextranjeros, in that order
    QList<std::shared_ptr<const NodoRetencion>> complementos;

    // Filled for the XML only; the cadena has no field for them.
    QString sello;
    QString certificado; // Base64 of the certificate (DER)
    QByteArray timbre;   // the stored stamp element, last in retenciones:Complemento; empty: none
};

// Amounts of the receipt and its complements: no grouping, two to four
// decimals, as stored (rounded at the fourth).
QString importeRet(const Decimal &v);

void RenderizarRetencion20(const Retencion20 &r, Salida &salida);
// "||2.0|...||", as the SAT's retenciones.xslt yields it from the XML.
QString GenerarCadenaOriginalRetenciones20(const Retencion20 &r);
// UTF-8 with byte-order mark, TAB indents, CR LF. Empty with *error on a writer fault.
QByteArray GenerarXMLRetenciones20(const Retencion20 &r, QString *error = nullptr);

// What the SAT would refuse, or what is missing, in the words shown to the
// user; empty when the receipt can be sealed. Checked before sealing.
QStringList ValidarRetencion20(const Retencion20 &r);

// Whether the whole value matches an XSD pattern of the SAT schemas.
bool CumplePatron(const QString &patron, const QString &valor);

// Years of the SAT's Ejercicio catalogue in force on the given day, up to its year.
QList<int> EjerciciosRetenciones(const QDate &dia);

// The receipt as it will be written, for the checks before the seal.
cfdi40::ElementoDoc ArbolRetencion20(const Retencion20 &r);

// Messages of the refusals.
inline const QString kMsgSinNacionalidad =
    QStringLiteral("Indique la nacionalidad del receptor: \"Nacional\" o \"Extranjero\".");
inline const QString kMsgRfcReceptor = QStringLiteral("El RFC del receptor no es válido: \"%1\".");
inline const QString kMsgCurpReceptor = QStringLiteral("La CURP del receptor no es válida: \"%1\".");
inline const QString kMsgNombreNacional =
    QStringLiteral("Cuando el Receptor es \"Nacional\" Debe de indicar el \"Nombre/Razón Social:\"...");
inline const QString kMsgCpNacional =
    QStringLiteral("Cuando el Receptor es \"Nacional\" Debe de indicar el \"Domicilio Fiscal (CP):\"...");
inline const QString kMsgNombreExtranjero =
    QStringLiteral("Cuando el Receptor es \"Extranjero\" Debe de indicar el \"Nombre/Razón Social:\"...");
inline const QString kMsgPeriodo = QStringLiteral("El Mes Inicial (%1) no puede ser posterior al Mes Final (%2).");
inline const QString kMsgMes = QStringLiteral("El mes %1 del periodo no es válido.");
inline const QString kMsgEjercicio = QStringLiteral("El Ejercicio %1 no está en el catálogo del SAT.");
inline const QString kMsgUuidRelacionado = QStringLiteral("El UUID del documento relacionado no es válido: \"%1\".");
inline const QString kMsgTipoRelacion = QStringLiteral("Indique el \"Tipo De Relación:\" del documento relacionado.");
inline const QString kMsgNombreEmisor = QStringLiteral(
    "La empresa no tiene Denominación o Razón Social; captúrela en los datos de la empresa antes de generar.");
inline const QString kMsgRegimenEmisor = QStringLiteral(
    "La sucursal no tiene un Régimen Fiscal del catálogo del SAT; asígnelo en los datos de la sucursal.");
inline const QString kMsgRfcEmisor = QStringLiteral("El RFC de la empresa no es válido: \"%1\".");
inline const QString kMsgClaveRetencion = QStringLiteral("La Clave Retención \"%1\" no está en el catálogo del SAT.");
inline const QString kMsgLugarExpedicion =
    QStringLiteral("El Lugar de Expedición debe ser el código postal de la sucursal (5 dígitos): \"%1\".");
inline const QString kMsgNoCertificado = QStringLiteral("El número de certificado de la serie no es válido: \"%1\".");
inline const QString kMsgTipoPagoRet = QStringLiteral("La partida %1 no tiene un Tipo Pago Ret del catálogo del SAT.");
inline const QString kMsgImpuestoRet = QStringLiteral("La partida %1 no tiene un Impuesto del catálogo del SAT.");
inline const QString kMsgImporteNegativo = QStringLiteral("Los importes de la retención no pueden ser negativos.");
inline const QString kMsgImporteDecimales =
    QStringLiteral("El importe %1 (%2) lleva más de dos decimales; el SAT admite dos en los importes de la retención.");
inline const QString kMsgPartidaDecimales = QStringLiteral(
    "La partida %1: el importe %2 (%3) lleva más de dos decimales; el SAT admite dos en los importes de la retención.");
inline const QString kMsgTipoPagoImpuesto =
    QStringLiteral("El Tipo Pago Ret \"%1\" no corresponde al Impuesto \"%2\": es de %3.");
inline const QString kMsgDetalleRetenido = QStringLiteral(
    "El Monto Total Retencion (%1) requiere el detalle de sus partidas: active \"Incluir Detalle en el xml\".");

} // namespace nuv::retenciones
