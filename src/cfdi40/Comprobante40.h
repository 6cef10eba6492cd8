#pragma once
// A saved CFDI 4.0 document as it is written: every value already derived,
// cleaned and normalised once by the loader (or built by a test). The XML
// writer and the cadena builder both render this model and nothing else.

#include "cfdi40/Salida.h"
#include "platform/text/Decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace nuv::cfdi40 {

using text::Decimal;

struct EspacioNombres {
    QString prefijo;   // "implocal"
    QString uri;       // "http://www.sat.gob.mx/implocal"
    QString esquema;   // schema location URL
};

inline const EspacioNombres kEspacioCfdi{QStringLiteral("cfdi"), QStringLiteral("http://www.sat.gob.mx/cfd/4"),
                                         QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/4/cfdv40.xsd")};
// Stored 3.3 documents are rewritten from the same model (version "3.3").
inline const EspacioNombres kEspacioCfdi33{QStringLiteral("cfdi"), QStringLiteral("http://www.sat.gob.mx/cfd/3"),
                                           QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv33.xsd")};
inline const EspacioNombres kEspacioImpLocal{QStringLiteral("implocal"), QStringLiteral("http://www.sat.gob.mx/implocal"),
                                             QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/implocal/implocal.xsd")};
inline const EspacioNombres kEspacioIne{QStringLiteral("ine"), QStringLiteral("http://www.sat.gob.mx/ine"),
                                        QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/ine/ine11.xsd")};

// A complement written by another module (foreign trade, Carta Porte, ...):
// it renders itself through the same two-text output, inside the document's
// single cfdi:Complemento.
class NodoComplemento {
public:
    virtual ~NodoComplemento() = default;
    virtual EspacioNombres espacio() const = 0;
    virtual void emitir(Salida &salida) const = 0;
    // The tabs of the cfdi:Complemento lines, for a node whose file layout
    // fixes them; -1: none in a 4.0 file, those of its depth in a 3.3 one.
    virtual int tabsDelComplemento() const { return -1; }
    // 4.0: "<cfdi:Complemento> " and "</cfdi:Complemento> ", one blank after each.
    virtual bool blancoTrasComplemento() const { return false; }
    // 4.0: an empty line before "</cfdi:Complemento>".
    virtual bool lineaVaciaEnComplemento() const { return false; }
    // 4.0: the element declares its namespace and schema location itself
    // instead of the root.
    virtual bool declaraSuEspacio() const { return false; }
};

// A coded complement whose rows are missing: the cfdi:Complemento pair with
// nothing inside, and nothing in the cadena.
class ComplementoSinFilas final : public NodoComplemento {
public:
    explicit ComplementoSinFilas(EspacioNombres e) : m_e(std::move(e)) {}
    EspacioNombres espacio() const override { return m_e; }
    int tabsDelComplemento() const override { return 1; }
    bool declaraSuEspacio() const override { return true; }
    void emitir(Salida &) const override {}

private:
    EspacioNombres m_e;
};

struct InformacionGlobal {
    QString periodicidad, meses, anio;
};

struct CfdiRelacionados {
    QString tipoRelacion;
    QStringList uuids;
};

struct Emisor {
    QString rfc, nombre, regimenFiscal;
    std::optional<QString> facAtrAdquirente;
};

struct Receptor {
    QString rfc, nombre, domicilioFiscal;
    QString residenciaFiscal, numRegIdTrib; // both or neither
    QString regimenFiscal, usoCFDI;
    // 3.3 payment receipts wrote Nombre even empty, and their stored cadena
    // carries that empty field.
    bool nombreAunVacio33 = false;
};

struct ImpuestoConcepto {
    Decimal base;
    QString impuesto;   // "002"
    QString tipoFactor; // Tasa, Cuota, Exento
    std::optional<Decimal> tasaOCuota;
    std::optional<Decimal> importe;
};

struct Concepto {
    QString claveProdServ, noIdentificacion;
    Decimal cantidad;
    QString claveUnidad, unidad, descripcion;
    Decimal valorUnitario, importe;
    std::optional<Decimal> descuento;
    QString objetoImp;
    QList<ImpuestoConcepto> traslados, retenciones;
    // 3.3: the line has tax rows, though none is a transfer or a retention;
    // its file before the stamp writes cfdi:Impuestos all the same.
    bool impuestosAunVacios33 = false;
    QStringList pedimentos; // as the schema wants them: groups separated by two blanks
    QString cuentaPredial;
    std::shared_ptr<const NodoComplemento> complementoConcepto; // in cfdi:ComplementoConcepto (IEDU)
};

struct RetencionResumen {
    QString impuesto;
    Decimal importe;
};

struct TrasladoResumen {
    Decimal base;
    QString impuesto, tipoFactor;
    std::optional<Decimal> tasaOCuota, importe;
};

struct ResumenImpuestos {
    std::optional<Decimal> totalRetenidos, totalTrasladados;
    QList<RetencionResumen> retenciones;
    QList<TrasladoResumen> traslados;
};

struct ImpuestoLocal {
    QString nombre;
    Decimal tasa, importe;
};

struct ImpuestosLocales {
    QString version = QStringLiteral("1.0");
    Decimal totalRetenciones, totalTraslados;
    QList<ImpuestoLocal> retenciones, traslados;
};

struct EntidadINE {
    QString claveEntidad;
    QString ambito;         // empty: none
    QString idContabilidad; // empty: none
};

struct INE {
    QString version = QStringLiteral("1.1");
    QString tipoProceso, tipoComite, idContabilidad; // empty comite/id: none
    QList<EntidadINE> entidades;
};

// Decimals of a currency that has no catalogue row (a 3.3 document): the
// amounts are written with the digits their number has, no more, no fewer.
inline constexpr int kSinMascara = -1;

// Version "3.3" renders the 3.3 form: no Exportacion, global information,
// ObjetoImp, receiver address or regime, nor Base on the summary transfers.

struct Comprobante40 {
    QString version = QStringLiteral("4.0");
    QString serie; // empty: no Serie
    qint32 folio = 0;
    // The branch of the stored header (not written): complements committed by
    // branch, serie and folio are read under it.
    QString sucursal;
    QDateTime fecha;
    QString formaPago; // empty: none
    QString noCertificado;
    QString condicionesDePago; // empty: none
    Decimal subTotal;
    std::optional<Decimal> descuento;
    QString moneda;
    std::optional<Decimal> tipoCambio;
    Decimal total;
    QString tipoDeComprobante, exportacion;
    QString metodoPago; // empty: none
    QString lugarExpedicion;
    QString confirmacion; // empty: none
    int decimales = 2;    // of the currency's amounts; kSinMascara: as their number reads

    std::optional<InformacionGlobal> informacionGlobal;
    QList<CfdiRelacionados> relacionados;
    Emisor emisor;
    Receptor receptor;
    QList<Concepto> conceptos;
    std::optional<ResumenImpuestos> impuestos;
    std::optional<ImpuestosLocales> impuestosLocales;
    std::optional<INE> ine;
    // Code "INE" without its rows: no INE element, the INE root all the same.
    bool raizIne = false;
    QList<std::shared_ptr<const NodoComplemento>> complementos; // after INE, in their fixed order
    // 3.3 file before its stamp: each complement in a cfdi:Complemento of its
    // own, lines laid out by its writer (the stamped file: one, re-indented).
    bool complementoPorNodo33 = false;
    // Receiver addenda, in cfdi:Addenda after the complements: XML only, the
    // seal does not cover them.
    QList<std::shared_ptr<const NodoComplemento>> addendas;

    // Filled for the XML only; the cadena has no field for them.
    QString sello;
    QString certificado; // Base64 of the certificate (DER)
};

// The header's amount mask: the currency's decimals (D = 0: no point).
QString importeMoneda(const Decimal &v, int decimales);
// Six decimals, as concept amounts and line-tax bases carry them.
QString importe6(const Decimal &v);

} // namespace nuv::cfdi40
