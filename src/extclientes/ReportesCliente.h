#pragma once
// Reports of one customer firm: a month's issued documents of one kind,
// the monthly invoice workbook with its issue and cancellation rows, and
// the document list chosen by customer, serie and dates. Every amount is
// exact money in pesos, each document converted with its own exchange
// rate. No widgets here.

#include "platform/report/RowSource.h"
#include "platform/text/Decimal.h"
#include "reportes/ConsultasReportes.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::extclientes {

inline const QString kFirmaReporte = QStringLiteral("BALSIR DE MEXICO SA DE CV");
inline const QString kTituloReporteFacturas = QStringLiteral("REPORTE DE FACTURAS");
inline const QString kMsgReporteGenerado = QStringLiteral("Reporte Generado ...");

// "Enero".."Diciembre"; 0 for any other text.
int NumeroMes(const QString& nombre);
QString NombreMes(int mes);

// One generated document of a header table, amounts as stored.
struct Documento {
    QString tabla, serie, nombre, rfc, moneda, uuid, observaciones, plazo;
    QVariant numProyecto; // null when the column or the value is missing
    qint64 folio = 0;
    QDateTime fecha, cuando;
    bool cancelado = false;
    text::Decimal tipoCambio, subtotal, total, totalImpuesto;
    std::optional<text::Decimal> iva16, ret6; // IVA at 16 % and at 6 %
    bool sinMoneda = false;                   // MONEDA is null

    // Foreign currency: anything but pesos ("Peso Mexicano", "MXN", null).
    bool extranjero() const;
    // At the document's rate unless its currency is "Peso Mexicano".
    text::Decimal alCambioSalvoPeso(const text::Decimal& importe) const;
    // An amount in pesos at the document's own rate.
    text::Decimal enPesos(const text::Decimal& importe) const;
};

// Header table whose branch serie column equals the trimmed serie; the last
// matching branch wins. Within a branch the first matching column wins,
// unless ultimaColumna: then the last, and the column is compared as
// stored. Empty when no branch uses the serie.
QString TablaDeSerie(db::Db& db, const QString& serie, bool ultimaColumna = false);
// The line table of the serie's document kind; empty when no branch uses it.
QString TraeTablaDetalle(db::Db& db, const QString& serie);

// "Documentos Emitidos": the month's generated documents of one header
// table, with SERIE, NOMBRE, FOLIO, FECHA, SUBTOTAL, TOTAL, IVA, IVA_RET,
// STATUS and TIPO. A message instead when no month is chosen.
struct Lista {
    std::shared_ptr<report::MemoryRowSource> filas;
    QString mensaje; // stops the command; empty otherwise
    QString error;   // the engine's text when a query failed
};
Lista DocumentosEmitidos(db::Db& db, const QString& tabla, int mes, int anio);

// "Reporte": documents chosen by customer, serie and date range, rows for
// the generic document list.
struct FiltroDocumentos {
    QString rfc, nombre, serie;
    qint32 folio = 0;
    bool usarFechas = false;
    QDate desde, hasta;
};
Lista ListaFiltrada(db::Db& db, const FiltroDocumentos& f);

// The monthly invoice workbook: header texts and one row of 17 cells per
// issue or cancellation event.
QStringList ColumnasReporteFacturas();
struct RenglonReporte {
    QVariantList celdas; // 17 values; null for an empty cell
    QString serie;       // the document, for its concept
    qint64 folio = 0;
};
// *documentos: how many documents the month's query found.
std::optional<QList<RenglonReporte>> RenglonesReporteFacturas(db::Db& db, int anio, int mes, QString* error,
                                                              int* documentos = nullptr);
// Writes the workbook (temp name then rename). False with *error.
// columna(i) runs before column i (zero-based) is filled.
// The concept of a document: its lines' descriptions end to end, from the
// line table of its serie; nullopt with *error when the serie has none.
std::optional<QString> ConceptoReporteFacturas(db::Db& db, const QString& serie, qint64 folio, QString* error);
bool EscribirReporteFacturas(db::Db& db, const QString& ruta, const QList<RenglonReporte>& renglones, QString* error,
                             const std::function<void(int)>& columna = {});

} // namespace nuv::extclientes
