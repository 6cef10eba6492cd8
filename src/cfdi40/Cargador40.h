#pragma once
// Reads a saved document once from its rows into the model both texts render.

#include "cfdi40/Comprobante40.h"
#include "signing/db/RegistroSeries.h"

#include <QAnyStringView>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

namespace nuv::db {
class Db;
class Query;
class ResultColumns;
}

namespace nuv::cfdi40 {

struct TablasDocumento {
    QString encabezado; // FACTURAS, NOTASCRED, ...
    QString detalle;    // DETFAC, DETNCRED, ...
};

// By the series' TIPO_DOCUMENTO, compared exactly.
std::optional<TablasDocumento> TablasPorTipoDocumento(const QString &tipoDocumento);

// What the document takes from its series' record; key, certificate and
// password come from signing::RegistroSeries::credenciales at sealing.
struct SerieCFDI {
    QString tipoDocumento;
    QString ruta;        // output folder, with its trailing separator
    QString certificado; // certificate number
    // The record as read, so that sealing reads it no second time.
    std::optional<signing::SerieCsd> registro;
};

struct DocumentoCargado {
    std::optional<Comprobante40> comprobante; // set when nothing is missing
    QStringList errores;
    TablasDocumento tablas;
    SerieCFDI serie;
    QString complemento; // the header's COMPLEMENTO
    // Whether the document's electronic-data row exists, as the header's
    // read saw it; nothing when it did not ask (no header row, no such table).
    std::optional<bool> conFilaElectronica;
};

DocumentoCargado CargarComprobante40(db::Db &db, const QString &serie, qint32 folio);

// A numeric tax key with three digits: "2" -> "002".
QString ClaveImpuesto(const QString &clave);

// A row read out of its result set, so that other queries may run while it
// is used (PostgreSQL keeps one open result per connection). Columns by
// name, any letter case.
struct FilaLeida {
    std::shared_ptr<const db::ResultColumns> columnas; // of the result, shared by its rows
    QList<QVariant> valores;
    QVariant value(QAnyStringView c) const;
    QString text(QAnyStringView c) const
    {
        const QVariant x = value(c);
        return x.isNull() ? QString() : x.toString();
    }
    qint64 integer(QAnyStringView c) const { return value(c).toLongLong(); }
    bool isNull(QAnyStringView c) const { return value(c).isNull(); }
    Decimal numero(QAnyStringView c) const { return Decimal::fromVariant(value(c)); }
    // By position in the statement's column list.
    QString text(int i) const
    {
        const QVariant &x = valores.at(i);
        return x.isNull() ? QString() : x.toString();
    }
};
// The rows left in the result set.
QList<FilaLeida> LeerFilas(db::Query &q);

// Pieces of a document that both CFDI versions read the same way. Each adds
// what is missing to *errores. Local-tax version and descriptions are
// cleaned only when limpiar; otherwise (the 3.3 documents) they are taken as
// stored, and a Null amount is missing when nuloFalta (else it adds nothing
// and its row is not listed). comoGuardado (3.3): the INE values as stored,
// compared exactly, and a Null committee writes no states.
void CargarImpuestosLocales(db::Db &db, const QString &serie, qint32 folio, Comprobante40 &c, bool limpiar,
                            QStringList *errores, bool nuloFalta = true);
void CargarINE(db::Db &db, const QString &serie, qint32 folio, Comprobante40 &c, QStringList *errores,
               bool comoGuardado = false);
// The complements other modules registered, for the header's COMPLEMENTO
// code; false when the code names a complement nobody loads.
bool CargarComplementosRegistrados(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                                   Comprobante40 &c, QStringList *errores);
// Reads a saved document into the model; payment receipts bring their own.
using CargadorDocumento40 = std::function<DocumentoCargado(db::Db &db, const QString &serie, qint32 folio)>;

inline const QString kMsgBimestralEmpresa = QStringLiteral(
    "La periodicidad bimestral (05) de la factura global es solo para personas físicas del Régimen de Incorporación "
    "Fiscal (621); la empresa %1 no puede emitirla: elija otra periodicidad.");

// RFC and name of the general public: a document for them is a global one.
bool EsPublicoGeneral(const QString &rfc, const QString &nombre);

} // namespace nuv::cfdi40
