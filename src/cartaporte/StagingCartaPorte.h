#pragma once
// The staged Carta Porte of a capture and its moves. A capture's rows live
// in the TEMP_ twins under its temporary key (empty serie, temporary folio,
// user) while it is unsaved. The document's save gives them the document's
// serie and folio and copies them into the final tables, inside its own
// transaction; they stay staged under the document's key until the
// generation ends. A preview is the same save rolled back. Nothing here
// moves or deletes another user's staged rows.

#include "platform/db/Db.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace nuv::cartaporte {

// The serie of every staged capture: captures are told apart by folio and user.
inline const QString kSerieStagingCartaPorte = QString(QLatin1String(""));

// A text as the staged rows keep it: nothing typed, no key found or a field
// emptied is the empty text, never NULL.
inline QString TextoStaging(const QString &t)
{
    return t.isNull() ? QString(QLatin1String("")) : t;
}

// Complement codes whose document carries a staged Carta Porte.
bool EsCodigoCartaPorte(const QString &codigoComplemento);

// One staging table and its final table, with the columns they share.
struct ParCartaPorte {
    QString temporal;
    QString final;
    QStringList columnas;
};
// The 26 pairs, in the order of the moves.
const QList<ParCartaPorte> &ParesCartaPorte();

struct LlaveStaging {
    QString serie = kSerieStagingCartaPorte;
    qint64 folio = 0; // 0: nothing staged
    QString usuario;
};

// Draws the next temporary folio of the user and stages the capture's
// header row under it, in one transaction serialised per user, so two
// captures of one login never share a folio. 0 with *error on failure.
qint64 NuevoFolioTempCartaPorte(db::Db &db, const QString &usuario, const QString &sucursal, const QString &nombrePC,
                                QString *error = nullptr);

// The commit of a document's save: the user's staged rows of temporary
// folio `captura.folio` take the document's serie and folio in every staging
// table, then every staged row of the user under the document's serie and
// folio is added to its final table, on the document's branch. Nothing is
// deleted.
// Runs inside the caller's transaction when there is one.
bool GuardarCartaPorteDocumento(db::Db &db, const LlaveStaging &captura, const QString &sucursal, const QString &serie,
                                qint64 folio, QString *error = nullptr);

// Deletes the user's staged rows under the key's serie and folio from every
// staging table.
bool BorrarCartaPorteTemporal(db::Db &db, const LlaveStaging &captura, QString *error = nullptr);
// Deletes every staged row of the user that is not saved yet (empty serie),
// whatever its temporary folio.
bool BorrarCartaPorteSinSerie(db::Db &db, const QString &usuario, QString *error = nullptr);

// The staged rows of one capture as they stood when its window opened.
struct InstantaneaCartaPorte {
    LlaveStaging llave;
    QList<QList<QVariantList>> filas; // per pair of ParesCartaPorte(), the rows in column order
};
std::optional<InstantaneaCartaPorte> TomarInstantaneaCartaPorte(db::Db &db, const LlaveStaging &captura,
                                                                QString *error = nullptr);
// Closing the capture without saving it: the capture's staged rows become
// those of the snapshot again (none for a new capture).
bool RevertirCartaPorte(db::Db &db, const InstantaneaCartaPorte &instantanea, QString *error = nullptr);

// A preview needs no restore of its own: the document window runs it
// (provisional save with its Carta Porte commit, the layout reading the final
// tables) inside printing::VistaPrevia's one transaction, always rolled back,
// so the staged rows get their temporary key back and the final tables lose
// the provisional rows.

// Copying a saved document's Carta Porte into a capture as its template.
struct PlantillaCartaPorte {
    QString tipoDocumento; // "I" or "T", either case
    QString serie;
    qint64 folio = 0;
    QString sucursal;      // the capture's branch: its document first when several branches have one
    LlaveStaging destino;
    QString nombrePC;
};
enum class ResultadoPlantilla { Cargada, TipoInvalido, SinPlantilla, Error };
// Replaces the capture's staged rows by the template's, re-keyed to the
// capture in the same statements, as version 3.1: a new IdCCP and no QR
// image; pedimentos of a 2.0 template become customs documents of type
// "01". One transaction: on any failure the capture keeps what it had.
ResultadoPlantilla CargarPlantillaCartaPorte(db::Db &db, const PlantillaCartaPorte &p, QString *error = nullptr);

// A query over the capture's staged rows, run by its caller when it wants.
struct ConsultaCartaPorte {
    QString sql;
    QVariantList parametros;
    db::Query abrir(db::Db &db) const { return db.query(sql, parametros); }
};
// Every column of a staging table for the capture, in line order.
ConsultaCartaPorte ConsultaTempCartaPorte(const QString &tablaTemporal, const LlaveStaging &captura);

ConsultaCartaPorte ContarTempMercancia(const LlaveStaging &captura);
// One row, PESOENKG: the sum over the goods lines (NULL when there are none).
ConsultaCartaPorte SumarPesoTempMercancia(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempCarroContenedor(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempCarroFerroviario(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempDetalleMercancia(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempMercancia(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempMercancias(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempCartaPorte(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempAutotransporte(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempIdentificacionVehicular(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempSeguros(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempRemolques(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempTransporteMaritimo(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempTransporteAereo(const LlaveStaging &captura);
ConsultaCartaPorte TraeTempTransporteFerroviario(const LlaveStaging &captura);

// Hooks the commit into the invoice save (once, at start-up).
void InstalaGuardadoCartaPorte();

} // namespace nuv::cartaporte
