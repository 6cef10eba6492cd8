#pragma once
// Every element named `nombre` below `n`, in document order.
#include "platform/xml/Dom.h"

#include <QList>
#include <QString>

inline QList<xml::Node> todos(const xml::Node &n, const QString &nombre)
{
    QList<xml::Node> r;
    for (const xml::Node &h : n.childElements()) {
        if (h.name() == nombre)
            r << h;
        r << todos(h, nombre);
    }
    return r;
}
