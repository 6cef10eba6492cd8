#pragma once
// Every element named `nombre` below `n`, in document order.
#include "platform/xml/Dom.h"

#include <QList>
#include <QString>

namespace nuv::xml {

// Found by argument lookup from the node.
inline QList<Node> todos(const Node &n, const QString &nombre)
{
    QList<Node> r;
    for (const Node &h : n.childElements()) {
        if (h.name() == nombre)
            r << h;
        r << todos(h, nombre);
    }
    return r;
}

} // namespace nuv::xml
