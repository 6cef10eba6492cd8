#pragma once
// Structure of the detallista element as the SAT publishes it (complement
// "detallista", version 1.3.1): which children each element takes, in what
// order and how many times, the attributes it requires and the values they
// may take, and the dates, decimals and GLNs inside it. The program never
// reads the SAT's schema; these rules are its own, checked against that
// schema by the tests.

#include "platform/xml/Dom.h"

#include <QStringList>

namespace nuv::cfdi40 {

// What is wrong with the element, in Spanish, one text per fault; empty
// when it is sound.
QStringList RevisarEstructuraDetallista(const xml::Node &detallista);

} // namespace nuv::cfdi40
