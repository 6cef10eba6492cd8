#pragma once
// Some complement writers declare their namespace and schema location on the
// complement element itself. These routines move both up to the root
// cfdi:Comprobante, where every reader (and some PACs) expect them, and give
// a rewritten file one uniform indentation.

#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QString>

namespace nuv::cfdi40 {

// Moves the complement's declaration of prefijo (when it has one) and its
// xsi:schemaLocation pair (when it has one) to the root: the root's own
// declaration of the prefix takes the complement's value, the pair is
// appended to the root's xsi:schemaLocation. False with *error, and the
// document unusable, when the complement has a schema location and the root
// has none.
bool MoverNamespaceAlComprobante(const xml::Document &doc, const xml::Node &complemento, const QString &prefijo,
                                 QString *error = nullptr);

// The complements inside the root's first cfdi:Complemento (payments 1.0,
// local taxes, foreign trade 1.1, detallista, INE, payroll 1.2, notarios,
// construction services, used vehicles) and the first iedu:instEducativas
// anywhere get their declarations moved. Elements are matched by their
// name as written. The document comes back serialised without the input's
// whitespace between elements; a text that is not well-formed comes back
// unchanged. Empty with *error when a move fails.
QByteArray SubirNamespacesComplementos(const QByteArray &xml, QString *error = nullptr);

// Rewrites the file with the declarations moved, one declaration
// "<?xml version='1.0' encoding='UTF-8'?>" and two blanks of indentation per
// level, CR LF line ends. False with *error when the file cannot be read or
// parsed, a move fails or the file cannot be saved; the file is then left as
// it was.
bool RestaurarNamespacesXML(const QString &ruta, QString *error = nullptr);
// The same for a file's bytes (UTF-8, with byte-order mark); empty with
// *error when they cannot be parsed or a move fails.
QByteArray TextoConNamespacesRestaurados(const QByteArray &xml, QString *error = nullptr);

// Inserts whitespace text so that the subtree serialises one element per
// line, indented by nivel blanks plus two per depth; an element holding only
// text stays on one line. Line breaks are LF in the tree: TextoXmlCRLF writes
// them as CR LF.
void IndentarNodoXML(const xml::Node &nodo, qint16 nivel = 0);

// The node's markup (UTF-8) with every line ended by CR LF.
QByteArray TextoXmlCRLF(const xml::Node &nodo);

} // namespace nuv::cfdi40
