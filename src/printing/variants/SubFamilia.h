#pragma once
// A customer's copies of the generic sub-reports (per-line taxes, customs
// data and property account, related and paid documents): the same columns
// and rules in the customer's colours and type sizes. A layout attaches the
// generic block as its base does and then puts the family's copy in its place.

#include "platform/report/Model.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace nuv::printing {

// The family's layout of a generic sub-report: the generic name without a
// trailing version ("ArDocRelPagos33") followed by the family's suffix.
QString NombreFamilia(const QString& generico, const QString& sufijo);

class SubFamilia {
public:
    explicit SubFamilia(QString sufijo);

    // The control shows the family's copy of the generic block it holds,
    // with the same rows and row rules. One copy per kind is made on first
    // use and reused; a control showing nothing stays empty, and a kind the
    // family has no layout for keeps the generic block.
    void aplicar(report::Control& control);

private:
    QString m_sufijo;
    QHash<QString, std::shared_ptr<report::Report>> m_copias;
    QSet<QString> m_sinCopia;
};

} // namespace nuv::printing
