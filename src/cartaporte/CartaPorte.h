#pragma once
// The Carta Porte complement of an invoice or transfer, built from the
// document's saved Carta Porte rows. One model serves every version the
// program writes (3.1 for new documents; 2.0 and 3.0 for stored documents and
// their rewrites): the version decides the namespace and which attributes and
// elements exist. It renders through the document's one walk
// (cfdi40::Salida), so the XML node and the cadena segment always carry the
// same values. A document whose required values are missing is refused
// before sealing with the missing value named. The one value supplied is a
// medicine's expiry date: stored without one, it carries the date of the run.

#include "cfdi40/Comprobante40.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>

namespace nuv::db {
class Db;
}

namespace nuv::cartaporte {

enum class VersionCartaPorte { V20, V30, V31 };

inline const QString kCodigoCartaPorte20 = QStringLiteral("CPorte2.0");
inline const QString kCodigoCartaPorte30 = QStringLiteral("CPorte3.0");
inline const QString kCodigoCartaPorte31 = QStringLiteral("CPorte3.1");
// Version 1.0: stored CFDI 3.3 documents only (CFDI 4.0 has no place for it).
inline const QString kCodigoCartaPorte10 = QStringLiteral("CPorte");

// The version a header's COMPLEMENTO code names; nullopt for any other code.
std::optional<VersionCartaPorte> VersionDeCodigo(const QString &complemento);

// Prefix, namespace and schema location of a version.
const cfdi40::EspacioNombres &EspacioCartaPorte(VersionCartaPorte version);

// One element of the complement with its attributes in schema order.
struct ElementoCP {
    QString nombre;
    QList<std::pair<QString, QString>> atributos;
    QList<ElementoCP> hijos;
    // Layout of its XML lines where the version fixes it: the tabs of its
    // start tag (-1: its depth) and of its end tag (-1: the start tag's),
    // an end tag kept with no child, " />" when empty, and no line end
    // after its last line (the next line runs on).
    int tabs = -1;
    int tabsCierre = -1;
    bool conCierre = false;
    bool blanco = false;
    bool sinSalto = false;

    void atributo(const QString &n, const QString &v) { atributos.append({n, v}); }
    void opcional(const QString &n, const QString &v)
    {
        if (!v.isEmpty())
            atributo(n, v);
    }
    const QString *valor(const QString &n) const;
};

// The loaded tree (tests, benchmarks): nullptr with *error (every missing
// value, one per line) when the rows cannot make a valid complement. The
// rows are the document's branch's (the key they were committed under);
// without a branch, those of the serie and folio.
std::shared_ptr<const ElementoCP> ArbolCartaPorte(db::Db &db, const QString &serie, qint32 folio,
                                                  VersionCartaPorte version, QString *error,
                                                  const std::optional<QString> &sucursal = std::nullopt);

// The complement node of one document, as above.
std::shared_ptr<const cfdi40::NodoComplemento> CargarCartaPorte(db::Db &db, const QString &serie, qint32 folio,
                                                                VersionCartaPorte version, QString *error,
                                                                const std::optional<QString> &sucursal = std::nullopt);

// The node and the cadena segment (no leading "||", no closing "|") on their
// own, for a complement code; empty for a code that names no Carta Porte
// version, and on a refusal (with *error). The node is the element's lines
// alone, as the document's file takes them: no byte-order mark, no
// declaration, the root's line opening with its one tab.
QString GeneraNodoCartaPorte(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                             QString *error = nullptr);
QString GeneraCadenaCartaPorte(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                               QString *error = nullptr);

// The same for one version each: empty unless complemento is that version's
// code. tipoDeComprobante is the document's type letter ("I", "E", "T", "P"),
// which every caller passes and neither text depends on.
#define NUV_CARTAPORTE_VERSION(v)                                                                                    \
    inline QString GeneraNodoCartaPorte##v(db::Db &db, const QString &serie, qint32 folio, const QString &complemento, \
                                           const QString & /*tipoDeComprobante*/, QString *error = nullptr)          \
    {                                                                                                                \
        return complemento == kCodigoCartaPorte##v ? GeneraNodoCartaPorte(db, serie, folio, complemento, error)      \
                                                   : QString();                                                      \
    }                                                                                                                \
    inline QString GeneraCadenaCartaPorte##v(db::Db &db, const QString &serie, qint32 folio,                         \
                                             const QString &complemento, const QString & /*tipoDeComprobante*/,      \
                                             QString *error = nullptr)                                               \
    {                                                                                                                \
        return complemento == kCodigoCartaPorte##v ? GeneraCadenaCartaPorte(db, serie, folio, complemento, error)    \
                                                   : QString();                                                      \
    }
NUV_CARTAPORTE_VERSION(20)
NUV_CARTAPORTE_VERSION(30)
NUV_CARTAPORTE_VERSION(31)
#undef NUV_CARTAPORTE_VERSION

// Carta Porte 1.0 from its own tables, rebuilt with the value rules it was
// sealed with; tipoDeComprobante ("I", "E", "T", "P") decides some values.
// nullptr with *error when the rows cannot be read (no root row, a line
// number the old program could not hold).
std::shared_ptr<const ElementoCP> ArbolCartaPorte10(db::Db &db, const QString &serie, qint32 folio,
                                                    const QString &tipoDeComprobante, QString *error);
std::shared_ptr<const cfdi40::NodoComplemento> CargarCartaPorte10(db::Db &db, const QString &serie, qint32 folio,
                                                                  const QString &tipoDeComprobante, QString *error);
// Node and cadena segment alone; empty unless complemento is exactly "CPorte".
QString GeneraNodoCartaPorte10(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                               const QString &tipoDeComprobante, QString *error = nullptr);
QString GeneraCadenaCartaPorte10(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                                 const QString &tipoDeComprobante, QString *error = nullptr);

// Registers the complement (every version) with the CFDI 4.0 writers (once,
// at start-up).
void InstalaCartaPorte();

} // namespace nuv::cartaporte
