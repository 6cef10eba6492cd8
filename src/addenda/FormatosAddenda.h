#pragma once
// The lines of the receivers' header formats, built from what the user typed.
// Every text is escaped once (EscaparXML) before it reaches a line; checks
// return the first missing field's message, empty when all are there.

#include "addenda/AlmacenAddenda.h"

#include <QString>
#include <QStringList>

namespace nuv::addenda {

// Shown before the window's own checks when no document was found.
inline const QString kMsgSinDocumento =
    QStringLiteral("Busque la Serie y Folio donde se agregará la Addenda. Dar Click en Buscar.");
inline const QString kMsgFolioRequerido = QStringLiteral("El campo \"Folio\" es requerido");
inline const QString kTituloValidacion = QStringLiteral("Validando Controles");

struct DatosFemsa {
    QString version = QStringLiteral("1"), claseDocumento, sociedad, proveedor, pedido, moneda, entrada, remision, socio,
            centroCosto;
    bool consignacion = false;
    QString diaInicio, mesInicio, anoInicio, diaFin, mesFin, anoFin;
    QString retencion1, retencion2, correo, datosAdicionales;
};
QString ValidarFemsa(const DatosFemsa &d);
QStringList LineasFemsa(const DatosFemsa &d);

struct DatosGamesa {
    QString tipoDocumento = QStringLiteral("1"), version = QStringLiteral("1.0"), ordenCompra, notaEntrega;
};
QString ValidarGamesa(const DatosGamesa &d);
QStringList LineasGamesa(const DatosGamesa &d);

// The one plain-text line the buyer reads (values separated by "|").
QString ValidarPemex(const QString &datos);
QStringList LineasPemex(const QString &datos);
// The sample the window starts with.
QString MuestraPemex();

struct DatosSanmina {
    std::optional<double> tipoCambio;
    QString moneda, cliente, entidadLegal, correo, poNumber;
};
QString ValidarSanmina(const DatosSanmina &d);
QStringList LineasSanmina(const DocumentoEncontrado &doc, const DatosSanmina &d);
// Loads currency key, exchange rate (1 for pesos or none), receiver name and
// e-mail of the found document; false (and *mensaje) when its currency is
// not in the catalogue.
bool CargarDatosSanmina(db::Db &db, const DocumentoEncontrado &doc, DatosSanmina *d, QString *mensaje);

struct DatosComplementoSanofi {
    QString numOrden, correo;
};
QString ValidarComplementoSanofi(const DatosComplementoSanofi &d);
QStringList LineasComplementoSanofi(const DatosComplementoSanofi &d);
// The namespace SANOFI publishes for its addenda (settings may override it).
QString EspacioSanofi();

// A typed value as the lines carry it: trimmed, then escaped.
QString TextoXML(const QString &s);
// <nombre>valor</nombre>; the value is already escaped.
QString Elemento(const QString &nombre, const QString &valor);
// One attribute as a line carries it: a blank, the name, ="value".
QString Atributo(const QString &nombre, const QString &valor);

// A namespace the buyer publishes: the settings' value when there is one
// (a change on their side is a settings edit, not a new build).
QString EspacioComprador(const QString &ajuste, const QString &porOmision);

// Numbers the way the buyers' masks want them: at least one integer digit,
// `minimos` to `maximos` decimals, no grouping.
QString NumeroConDecimales(double valor, int minimos, int maximos);

} // namespace nuv::addenda
