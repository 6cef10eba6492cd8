#pragma once
// Saving and generating a withholding receipt. The save takes the next folio
// of the serie, writes the header, lines, complements and related document,
// reads the receipt back into its model, refuses it when it cannot be sealed,
// seals it and stores the electronic-data row with the sealed XML: all in one
// transaction, so a refusal leaves no row and uses no folio. Generation then
// writes the file from the stored bytes and hands the receipt to stamping.

#include "retenciones/ComplementosRetenciones.h"
#include "retenciones/Retencion20.h"
#include "stamping/ContratoPac.h"

#include <QDate>
#include <QDateTime>
#include <functional>
#include <optional>

namespace nuv::db {
class Db;
class Query;
}
namespace nuv::signing {
class RegistroSeries;
}

namespace nuv::retenciones {

struct LineaRetencion {
    qint32 folioRef = 1;     // invoice the line came from; 1 for a typed line
    QString serieRef = QStringLiteral("R");
    Decimal base;
    QString impuesto;        // as the combo shows it: "001 - ISR"
    Decimal monto;
    QString tipoPago;        // "01 - Pago definitivo IVA"
};

// What the capture window gathered, ready to be saved.
struct CapturaRetencion {
    QString sucursal;
    QString serie;
    QString lugarExpedicion;
    QString claveRetencion; // as the combo shows it: "28 - Pagos y ..."
    qint32 cliente = 0;
    QString nacionalidad;   // kNacional, kExtranjero or empty
    QString rfc, nombre, curp, numRegIdTrib, domicilioFiscal;
    QDate mesIni, mesFin, ejercicio;
    Decimal totalOperacion, totalGravado, totalExento, totalRetenido;
    Decimal utilidadBimestral, isrCorrespondiente;
    bool incluirDetalle = false;
    QList<LineaRetencion> lineas;
    // Zero amounts of the optional attributes are stored as zero and read
    // back as absent.
    std::optional<NodoDividendos> dividendos;
    std::optional<NodoIntereses> intereses;
    std::optional<NodoPagosExtranjeros> pagosExtranjero;
    std::optional<RelacionadoRet> relacionado;
};

enum class ModoRetencion { Generar = 1, VistaPrevia = 2 };

struct ContextoRetencion {
    const signing::RegistroSeries *series = nullptr; // key, certificate and password of the series
    QString usuario;  // QUIEN
    QString equipo;   // DONDE
    QDateTime ahoraUtc; // the moment of the save; invalid: now
};

struct GanchosRetencion {
    // Stamps the receipt whose sealed XML is stored with it (XMLSELLADO).
    std::function<stamping::ResultadoTimbrado(const QString &serie, qint32 folio)> timbrar;
    // Prints (Generar) or previews (VistaPrevia) the stored receipt; the
    // reason when it could not, empty when it did. A preview sees the rows
    // inside the transaction that is then rolled back.
    std::function<QString(const QString &serie, qint32 folio, ModoRetencion modo)> imprimir;
};

struct ResultadoRetencion {
    bool ok = false;
    qint32 folio = 0;
    QStringList errores;   // why nothing was saved, or what failed after the save
    bool errorGeneral = false; // a statement or a file failed: the general error box, its cause kept in errores
    QString cadena, sello;
    QByteArray xml;        // the sealed XML as stored (the file adds the byte-order mark)
    QString rutaXml;       // the written file (Generar)
    bool intentoTimbrado = false;
    stamping::ResultadoTimbrado timbre;
};

// The save and, in Generar mode, the generation road. Preview runs the same
// save, cadena and seal inside a transaction that is rolled back.
ResultadoRetencion GuardarRetencion(db::Db &db, const CapturaRetencion &c, const ContextoRetencion &ctx,
                                    ModoRetencion modo, const GanchosRetencion &ganchos = {});

// The stored receipt read into its model (certificate fields empty); nullopt
// with the reasons when the rows are missing.
std::optional<Retencion20> CargarRetencion20(db::Db &db, const QString &serie, qint32 folio, QStringList *errores);

// The file of a sealed receipt: its stored bytes, after the UTF-8 byte-order
// mark, written again to destino
// (empty: serie + folio + ".xml" in the series' folder). Empty with *error
// when the receipt has no stored XML.
QString EscribirXmlRetencion(db::Db &db, const QString &serie, qint32 folio, const QString &destino, QString *error);

// A generated 2.0 receipt whose sealed XML was not kept (stored before it
// was): sealed again from its rows, with its own date, its electronic-data
// row given the new cadena, seal and sealed XML, in one transaction. Never a
// stamped one. False with the reasons in *errores.
bool SellarRetencionGuardada(db::Db &db, const ContextoRetencion &ctx, const QString &serie, qint32 folio,
                             QStringList *errores);

// The regime key of a branch: its stored regime matched by key or description.
QString RegimenFiscalSucursal(db::Db &db, const QString &sucursal);

inline const QString kMsgErrorGuardado = QStringLiteral("Ha ocurrido un error, intentelo nuevamente");
inline const QString kMsgSinSerie = QStringLiteral(
    "Seleccione una Serie, si no ha asignado una Serie para Retenciones ingrese una en Sellos Digitales");
inline const QString kMsgFolioAgotado = QStringLiteral("La serie %1 ya no tiene folios disponibles.");

} // namespace nuv::retenciones
