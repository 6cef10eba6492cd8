#pragma once
// Local taxes of the invoice being captured: the lines of the capture
// window, their running totals, and the staged rows (TEMP_IMPLOCALES) they
// are stored as under the capture's key.

#include "complements/Staging.h"
#include "platform/text/Decimal.h"

#include <QList>
#include <QString>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::complements {

inline const QString kTraslados = QStringLiteral("Traslados");
inline const QString kRetenciones = QStringLiteral("Retenciones");

struct LineaImpLocal {
    QString tipo; // kTraslados or kRetenciones
    QString descripcion;
    text::Decimal tasa; // percent
    text::Decimal importe;
    bool esTraslado() const { return tipo == kTraslados; }
};

// The rules of the local-tax window, free of widgets.
class CapturaImpLocales {
public:
    // The capture's staged rows back as lines: a side counts when both its
    // total and its amount are not zero.
    bool cargar(db::Db &db, const LlaveCaptura &llave, QString *error = nullptr);

    // "Agregar" of a frame: ends the modification of a line (which keeps its
    // kind) or adds a line of the frame's kind.
    void agregar(const QString &tipo, const QString &descripcion, const text::Decimal &tasa,
                 const text::Decimal &importe);
    // "Modificar Partida" on line `fila` (0-based): the line to load into its
    // frame; its amount leaves the totals until the next "Agregar".
    std::optional<LineaImpLocal> modificar(int fila);
    // "Eliminar Partida" on line `fila`: the message to show, if any. A line
    // being modified blocks it.
    std::optional<RechazoCaptura> eliminar(int fila);

    // The totals of the lines, the one being modified left out.
    text::Decimal totalTraslados() const { return total(true); }
    text::Decimal totalRetenciones() const { return total(false); }
    const QList<LineaImpLocal> &lineas() const { return m_lineas; }
    int modificando() const { return m_modificando; } // -1: none

    // "Guardar": the capture's staged rows replaced by one row per line, in
    // one transaction. An empty key is drawn first.
    bool guardar(db::Db &db, LlaveCaptura &llave, const QString &version, QString *error = nullptr);

    // The amount a rate gives on the invoice's subtotal, to cents.
    static text::Decimal importeDeTasa(const text::Decimal &tasa, const text::Decimal &subtotal);

private:
    text::Decimal total(bool traslados) const;
    QList<LineaImpLocal> m_lineas;
    int m_modificando = -1;
};

// The invoice's amount in words once its local taxes are stored: pesos,
// dollars or euros by the currency's key, nothing for any other currency or
// a total beyond nine integer digits.
QString ImporteLetraImpLocales(const text::Decimal &total, const QString &moneda);

// Commits the capture's staged local taxes into IMPLOCALES inside the save.
bool GuardarImpLocales(db::Db &db, const LlaveCaptura &llave, const QString &serie, qint64 folio,
                       QString *error = nullptr);

} // namespace nuv::complements
