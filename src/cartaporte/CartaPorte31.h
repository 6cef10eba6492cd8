#pragma once
// The Carta Porte 3.1 complement of an invoice or transfer, built from the
// document's saved Carta Porte rows. It renders through the document's one
// walk (cfdi40::Salida), so the XML node and the cadena segment always carry
// the same values. A document whose required values are missing is refused
// before sealing with the missing value named; nothing is ever made up.

#include "cfdi40/Comprobante40.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace nuv::db {
class Db;
}

namespace nuv::cartaporte {

inline const QString kCodigoCartaPorte31 = QStringLiteral("CPorte3.1");

inline const cfdi40::EspacioNombres kEspacioCartaPorte31{
    QStringLiteral("cartaporte31"), QStringLiteral("http://www.sat.gob.mx/CartaPorte31"),
    QStringLiteral("http://www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte31.xsd")};

// One element of the complement with its attributes in schema order.
struct ElementoCP {
    QString nombre;
    QList<std::pair<QString, QString>> atributos;
    QList<ElementoCP> hijos;

    void atributo(const QString &n, const QString &v) { atributos.append({n, v}); }
    void opcional(const QString &n, const QString &v)
    {
        if (!v.isEmpty())
            atributo(n, v);
    }
    const QString *valor(const QString &n) const;
};

// The complement of one document. nullptr with *error (every missing value,
// one per line) when the rows cannot make a valid complement.
std::shared_ptr<const cfdi40::NodoComplemento> CargarCartaPorte31(db::Db &db, const QString &serie, qint32 folio,
                                                                  QString *error);

// The loaded tree (tests, benchmarks): nullptr with *error as above.
std::shared_ptr<const ElementoCP> ArbolCartaPorte31(db::Db &db, const QString &serie, qint32 folio, QString *error);

// The node and the cadena segment on their own, for a complement code;
// empty for any code but "CPorte3.1" (and on a refusal, with *error).
QString GeneraNodoCartaPorte31(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                               QString *error = nullptr);
QString GeneraCadenaCartaPorte31(db::Db &db, const QString &serie, qint32 folio, const QString &complemento,
                                 QString *error = nullptr);

// Registers the complement with the CFDI 4.0 writers (once, at start-up).
void InstalaCartaPorte31();

} // namespace nuv::cartaporte
