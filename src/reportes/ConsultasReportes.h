#pragma once
// The management reports' queries: the monthly list of one document kind,
// the list chosen by serie, customer and date range, and the collection list
// of payment receipts. Values travel as bound parameters; amounts come out in
// pesos. No widgets here.

#include <QDate>
#include <QString>
#include <QVariantList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::reportes {

inline const QString kMsgSinPeriodo = QStringLiteral("No se ha especificado Periodo y Año");
inline const QString kMsgUnSoloDetalle = QStringLiteral("Seleccione Sólo una opción de reporte detallado");
inline const QString kMsgSinFiltro =
    QStringLiteral("Debe de Seleccionar Serie, RazonSocial y/o Fecha para realizar la busqueda");
// Filter combinations that name no list.
inline const QString kMsgSerieDesconocida =
    QStringLiteral("La serie capturada no pertenece a ningún tipo de documento de las sucursales");
inline const QString kMsgFolioSinCliente =
    QStringLiteral("Para buscar por folio seleccione también al cliente");
inline const QString kMsgSinSerieNiFecha =
    QStringLiteral("Seleccione una Serie o marque \"Considerar fecha?:\" para realizar la busqueda");

inline const QString kTablaPagos = QStringLiteral("PAGOS");

enum class Diseno { Documentos, Cobranza, Detalle };

struct ConsultaReporte {
    QString sql;
    QVariantList params;
    Diseno diseno = Diseno::Documentos;
    QString tabla;      // header table of the listed documents; empty for a mixed list
    int impuestos = 0;  // detailed list: 1 prints each line's taxes
    bool ambosDetalles = false; // both detail boxes ticked: refused once rows are found
};

// Either a query to run or the message that stops the command.
struct Peticion {
    std::optional<ConsultaReporte> consulta;
    QString mensaje;
};

struct FiltroMensual {
    int mes = 0; // 1..12; 0: none chosen
    int anio = 0;
    QString tabla = QStringLiteral("FACTURAS"); // a document table or PAGOS
    bool detalle = false, detalleImpuestos = false;
};
Peticion ReporteMensual(db::Db& db, const FiltroMensual& f);

struct FiltroRango {
    QString rfc, nombre;
    QString serie; // as typed
    qint32 folio = 0;
    bool usarFechas = false;
    QDate desde, hasta;
    bool detalle = false, detalleImpuestos = false;
};
Peticion ReporteRango(db::Db& db, const FiltroRango& f);

// Header table whose default serie column of some branch equals the serie
// (the last match wins); empty when none does.
QString TablaDeSerie(db::Db& db, const QString& serie);

// The series of every branch, kinds in their fixed order, blanks left out
// and repeats kept.
QStringList SeriesSucursales(db::Db& db);

} // namespace nuv::reportes
