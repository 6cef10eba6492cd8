#pragma once
// The issued documents of one type with their state, for the cancellation
// search window, and what a double click on one of them leads to.

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::cancelacion {

struct TipoBusqueda {
    QString item;   // "Factura", "Nota de Crédito", ...
    QString titulo; // "FACTURAS", "NOTAS  DE  CREDITO", ...
    QString tabla;  // header table
    QString columnaSerie; // default serie of the type in SUCURSALES
};
const QList<TipoBusqueda> &TiposBusqueda();
std::optional<TipoBusqueda> TipoPorItem(const QString &item);

struct FiltroBusqueda {
    QString nombre, rfc, serie;
    qint32 folio = 0;
    std::optional<QDate> desde, hasta;
    QString sucursal; // empty: every branch
    // Also the reference serie and folio and the receiver's address (not
    // kept by withholding receipts).
    bool conReferencias = false;
    // The issued-documents browser lists a header without the flag as
    // cancelled; the cancellation window as not cancelled.
    bool nuloEsCancelada = false;
    // One page of the list: the rows after `despues` in its order (serie
    // and folio; folio and serie when a filter besides the branch is given),
    // at most `limite` of them (0: all).
    struct Posicion {
        QString serie;
        qint32 folio = 0;
    };
    std::optional<Posicion> despues = std::nullopt;
    int limite = 0;
};

struct FilaBusqueda {
    QString serie;
    qint32 folio = 0;
    QString fecha; // yyyy-mm-dd
    QString nombre;
    QString estado; // "Cancelada", "Sin Timbrar", "En Proceso De Cancelación", "Timbrada"
    QString sucursal;
    QString total;
    QString uuid;
    QString rfcReceptor;
    // With conReferencias.
    QString serieAnterior;
    qint32 folioAnterior = 0;
    QString correo;
    // Not stamped, and its last request went out without an answer: the
    // PAC may hold its stamp (see stamping::PacQuizaTimbro).
    bool quizaTimbrado = false;
};

inline const QString kEstadoEnProceso = QStringLiteral("En Proceso De Cancelación");

struct DocumentoEnProceso {
    QString serie;
    qint32 folio = 0;
    QString uuid;
};
// Documents whose cancellation the PAC took and the receiver or the SAT
// have not settled yet (code '211' or '214'): their SAT status is asked
// again when the issued-documents windows open.
QList<DocumentoEnProceso> DocumentosEnProceso(db::Db &db);

// nullopt with the reason when the query failed.
std::optional<QList<FilaBusqueda>> BuscarDocumentosCancelacion(db::Db &db, const TipoBusqueda &tipo, const FiltroBusqueda &f,
                                                               QString *error = nullptr);

} // namespace nuv::cancelacion
