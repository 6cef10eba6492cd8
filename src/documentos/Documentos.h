#pragma once
// What the issued-documents browser reads: the document types it lists, the
// search of one branch and type with each row's state, the branch, series
// and receiver lists of its filters and the documents whose cancellation is
// still in process. No widgets here.

#include "cancelacion/BusquedaCancelacion.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::documentos {

struct TipoDocumento {
    QString item;   // text of the type combo
    QString titulo; // title of the list
    QString tabla;  // header table
};
// "Facturas", "Nota de Crédito", "Recibo de Pagos", "Traslados", "Retenciones".
const QList<TipoDocumento> &TiposDocumento();
std::optional<TipoDocumento> TipoPorItem(const QString &item);
inline const QString kTablaRetenciones = QStringLiteral("RETENCIONES");

// State texts of the list; the commands compare them exactly.
inline const QString kEstadoSinTimbrar = QStringLiteral("Sin Timbrar");
inline const QString kEstadoTimbrada = QStringLiteral("Timbrada");
inline const QString kEstadoEnProceso = cancelacion::kEstadoEnProceso;
inline const QString kEstadoCancelada = QStringLiteral("Cancelada");
// Not stamped here, but its last request reached a PAC that never answered:
// its stamp is recovered before anything else is done with it.
inline const QString kEstadoQuizaTimbrada = QStringLiteral("Posiblemente Timbrada");

struct FiltroDocumentos {
    QString sucursal;
    QString nombre, rfc, serie;
    qint32 folio = 0; // 0: any
    bool usarFechas = false;
    QDate desde, hasta;
};

struct FilaDocumento {
    QString serie;
    qint32 folio = 0;
    QString serieReferencia;
    qint32 folioReferencia = 0;
    QString fecha; // yyyy-mm-dd
    QString nombre;
    QString estado;
    QString correo;
    QString sucursal;
    QString total;
    QString uuid;
    QString rfcReceptor;
};

// The rows of one branch and type, ordered by serie and folio, or by folio
// alone when another filter is given. nullopt with the engine's text when
// the query failed.
std::optional<QList<FilaDocumento>> BuscarDocumentos(db::Db &db, const TipoDocumento &tipo, const FiltroDocumentos &f,
                                                     QString *error = nullptr);

// The same rows a page at a time: each page is a query of its own that
// goes on after the last row of the page before, so that the first rows
// come at once and no cursor stays open between pages. Without a filter
// besides the branch the order is the same; with one, documents of the
// same folio go by serie.
class PaginasDocumentos {
public:
    PaginasDocumentos(TipoDocumento tipo, FiltroDocumentos f) : m_tipo(std::move(tipo)), m_filtro(std::move(f)) {}
    // The next rows, at most `cuantas`; empty once every row came.
    // nullopt with the engine's text when the query failed.
    std::optional<QList<FilaDocumento>> siguientes(db::Db &db, int cuantas, QString *error = nullptr);
    bool terminada() const { return m_terminada; }

private:
    TipoDocumento m_tipo;
    FiltroDocumentos m_filtro;
    std::optional<cancelacion::FiltroBusqueda::Posicion> m_despues;
    bool m_terminada = false;
};

QStringList Sucursales(db::Db &db);
// The series of a branch and type in CLAFIEL; a blank serie as one blank.
QStringList SeriesDocumento(db::Db &db, const QString &sucursal, const QString &tabla);

struct ListasCliente {
    QStringList rfcs;
    QStringList nombres;
};
// The distinct receivers of a header table, over every branch.
ListasCliente CargarListasCliente(db::Db &db, const QString &tabla);
struct Receptor {
    QString nombre;
    QString rfc;
};
// The receiver of the last document with that name (or RFC); nullopt when none.
std::optional<Receptor> ReceptorPorNombre(db::Db &db, const QString &tabla, const QString &nombre);
std::optional<Receptor> ReceptorPorRfc(db::Db &db, const QString &tabla, const QString &rfc);

// "TOTAL DE DOCUMENTOS TIMBRADOS: " and the number of stamped documents.
QString TextoTotalTimbrados(db::Db &db);

// A stamped document whose stamped XML is stored and whose final file,
// generated mark or QR image is missing.
struct DocumentoIncompleto {
    QString tabla, serie;
    qint32 folio = 0;
    bool sinMarca = false;   // GENFACTURA is not 'A'
    bool sinArchivo = false; // the final file may not have been written
    bool sinQr = false;
};
QList<DocumentoIncompleto> DocumentosTimbradosIncompletos(db::Db &db);

// Documents whose cancellation code is '211' or '214'.
using DocumentoPendiente = cancelacion::DocumentoEnProceso;
using cancelacion::DocumentosEnProceso;

// The header table of a stored document whose row says a payment receipt
// that is not cancelled pays it; empty when none.
struct PagoActivo {
    QString serie;
    qint32 folio = 0;
};
std::optional<PagoActivo> PagoActivoDe(db::Db &db, const QString &serie, qint32 folio, QString *error = nullptr);

} // namespace nuv::documentos
