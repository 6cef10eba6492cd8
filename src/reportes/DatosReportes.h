#pragma once
// The rows a management report shows, read in one go: the report's own rows
// with amounts as exact money and dates as date-times (the same values on
// both engines), and for the detailed list each document's lines and each
// line's taxes, read ahead so the layout touches no connection.

#include "platform/report/RowSource.h"
#include "reportes/ConsultasReportes.h"

#include <QHash>

#include <functional>

#include <memory>
#include <optional>

class QWidget;

namespace nuv::reportes {

struct DatosReporte {
    std::shared_ptr<report::MemoryRowSource> filas;
    // Keyed by ClaveDocumento / ClaveLinea.
    QHash<QString, std::shared_ptr<report::MemoryRowSource>> lineas;
    QHash<QString, std::shared_ptr<report::MemoryRowSource>> impuestos;
};

QString ClaveDocumento(const QString& serie, qint64 folio);
QString ClaveLinea(const QString& serie, qint64 folio, qint64 control);

// Line table of a header table; empty for any other name.
QString TablaLineas(const QString& tabla);

// Runs the report's query (and, for the detailed list, the lines and
// taxes of every document that is not cancelled). nullopt with the engine's
// text; a document whose lines cannot be read is listed without them.
std::optional<DatosReporte> CargarDatos(db::Db& db, const ConsultaReporte& c, QString* error = nullptr);

// What the wait window says while a report is read and laid out.
inline const QString kEsperaReporte = QStringLiteral("Generando Reporte Espere...");

// The same on a connection of its own in a worker thread, behind the wait
// window (the window of `ventana` takes no input meanwhile). `antes` runs on
// the worker before the rows are read.
std::optional<DatosReporte> CargarAparte(db::Db& db, const ConsultaReporte& c, QString* error,
                                         QWidget* ventana = nullptr, const std::function<void()>& antes = {});

} // namespace nuv::reportes
