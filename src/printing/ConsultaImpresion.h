#pragma once
// The rows a printed document is laid out from: one row per document line,
// each carrying the header, the line, the electronic data of the document
// (stamp, seals, QR image) and the cadena original of the SAT's stamp.
//
// Values reach the database only as bound parameters; the computed columns
// (ANIONO, CADENATIMBRE, DELEGACION, PORIEPS, and the catalogue keys of a
// 3.3 document) are worked out here, so both engines give the same rows.

#include "cfdi40/LineaFija40.h"
#include "platform/db/Db.h"
#include "platform/report/RowSource.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace nuv::printing {

// RfcProvCertif of the tfd:TimbreFiscalDigital element of the document's
// stored stamp (TIMBRADO of its DATOSELECTRONICA row): the RFC of the
// provider that stamped it. Empty when there is no row, no stamp (empty or
// NULL), a text that is not well-formed XML, or a stamp without the element
// or the attribute. A failing query gives no value and the engine's error.
std::optional<QString> TraeRfcProvCertif(db::Db& db, const QString& serie, qint32 folio, QString* error = nullptr);

// "AAAA/N": the approval year cut to four characters and its number; NULL
// when either is NULL.
QVariant AnioNoAprobacion(const QVariant& anio, const QVariant& numero);

// The cadena original of the SAT's stamp as printed, from the document's
// DATOSELECTRONICA row: the TFD 1.1 form with the stored stamp's
// RfcProvCertif (and Leyenda), or with forma10 the TFD 1.0 form
// "||1.0|UUID|FechaTimbrado|SelloCFD|NoCertificadoSAT||". NULL while the
// document is not stamped; no value and *error when the row cannot be read.
std::optional<QVariant> CadenaTimbreImpresa(db::Db& db, const QString& serie, qint32 folio, bool forma10,
                                            QString* error = nullptr);

// The values of a stored stamp (TimbreFiscalDigital 1.0 or 1.1); empty texts
// when the text holds none.
struct ValoresTimbre {
    QString uuid, fechaTimbrado, noCertificadoSat, selloSat;
};
ValoresTimbre ValoresDelTimbre(const QString& xml);

// The addenda text of a document: "ADDENDA " and the first row's name, then
// each row's "field = value", every piece ended by a carriage return; empty
// without rows.
QString TextoAddendaDocumento(db::Db& db, const QString& serie, qint64 folio);

// The rows a query gives, as the layouts read them on both engines: a
// PostgreSQL NUMERIC without the zeros of its scale, a date and time as
// text. The rows are read once, from the query as it ran.
std::shared_ptr<report::MemoryRowSource> FilasDeConsulta(db::Query& q);

// A copy of the rows with `valor` in column `columna` of every row (the
// column added after the others when the rows lack it; the first of equal
// names otherwise).
std::shared_ptr<report::RowSource> ConValorEnColumna(const report::RowSource& filas, const QString& columna,
                                                     const QVariant& valor);

// What a 4.0 document's kind sets on its lines, from its header's values as
// stored (the writer's rule).
cfdi40::LineaFija LineaFijaImpresa(const QString& rfc, const QString& nombre, const QString& tipoDeComprobante,
                                   const QString& complemento);

// The foreign-trade goods rows as their CFDI carries them: a service in
// customs has no tariff fraction and a customs unit value of 0.
std::shared_ptr<report::RowSource> MercanciasComoEnElCfdi(const report::RowSource& filas);

struct FilasImpresion {
    std::shared_ptr<report::RowSource> filas;
    QString error; // a failed query: no rows are given
    // The issuer's FacAtrAdquirente as the stored stamped file (else the
    // sealed one) states it, read with the rows; none when they were not.
    std::optional<QString> facAtrAdquirente;
    bool ok() const { return error.isEmpty(); }
};

// A text that is one empty element and nothing else, its attribute values
// written plainly (no character references, no line breaks, no tabs):
// the element's name and its attributes as written, their values with the
// five named entities read. No value for any other text, which a full XML
// reader must read (it may be well-formed or not).
struct ElementoSolo {
    QString nombre;
    QList<std::pair<QString, QString>> atributos;
};
std::optional<ElementoSolo> ElementoSoloSencillo(QStringView xml);

// FacAtrAdquirente of the issuer as a stored CFDI carries it; empty when it
// has none.
QString FacAtrAdquirenteDelCfdi(const QString& xml);

// The rows of a CFDI 4.0 document of a header table ("FACTURAS", "NOTASCRED",
// "NOTASCARGO", "NOTASDESC" or "TRASLADOS") with its line table ("DETFAC",
// "DETNCRED", "DETNCARGO", "DETNDESC", "DETTRASLADOS"), ordered by line
// number. Another pair is refused.
FilasImpresion ConsultaDocumentoImpresion(db::Db& db, const QString& serie, qint32 folio, const QString& tabla,
                                          const QString& detalle);

// The row of a CFDI 4.0 payment receipt (PAGOS/DETPAGOS): the invoice's
// columns plus those of its first payment (RECEPCION_PAGOS); one row at most.
// A receipt kept with the invoices (complement "CRPagos") takes tabla
// FACTURAS and detalle DETFAC; no other pair is read.
FilasImpresion ConsultaPagoImpresion(db::Db& db, const QString& serie, qint32 folio,
                                     const QString& tabla = QStringLiteral("PAGOS"),
                                     const QString& detalle = QStringLiteral("DETPAGOS"));

// The rows of a document with the foreign-trade complement (an invoice, or a
// credit note with its line table), whatever its CFDI version: the values as
// stored, the receiver's municipality after "DELEG. ", and the complement's
// MOTIVOTRASLADO and TIPOOPERACION last. A document without its
// COMERCIOEXTERIOR row has no rows.
FilasImpresion ConsultaReporteComercioExterior(db::Db& db, const QString& serie, qint32 folio, const QString& tabla,
                                               const QString& detalle);

// The rows of a stored CFDI 3.3 invoice (FACTURAS/DETFAC). Such a document
// keeps its catalogue values as descriptions; unit, product key, use,
// regime, payment method, payment form and currency are shown as the
// catalogue key, " - " and the stored description. Descriptions match
// without regard to case or accents (Dialect::normalizedKey); when several
// catalogue rows match, the smallest key is shown; a value that matches none
// is shown as stored.
FilasImpresion ConsultaFactura33(db::Db& db, const QString& serie, qint32 folio);

// The same 3.3 rows for the other stored documents: a note or a transfer
// (header table with its line table, as for ConsultaDocumentoImpresion).
FilasImpresion ConsultaDocumento33(db::Db& db, const QString& serie, qint32 folio, const QString& tabla,
                                   const QString& detalle);

// A 3.3 transfer's rows: the 3.3 columns without payment method and form,
// selected by the serie as given (leading blanks count, trailing ones do not).
FilasImpresion ConsultaTraslado33(db::Db& db, const QString& serie, qint32 folio);

// The header row of a stored CFDI 3.3 payment receipt (PAGOS/DETPAGOS)
// with the values as stored: use, regime and payment method without their
// catalogue keys, and a municipality after "DELEG. " (empty when it holds
// spaces alone).
FilasImpresion ConsultaEncabezadoPago33(db::Db& db, const QString& serie, qint32 folio,
                                        const QString& tabla = QStringLiteral("PAGOS"),
                                        const QString& detalle = QStringLiteral("DETPAGOS"));

} // namespace nuv::printing
