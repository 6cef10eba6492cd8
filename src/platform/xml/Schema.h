#pragma once
// W3C XML Schema validation on libxml2. The schema documents are handed over
// in memory (the program carries the schemas it needs); an import or include
// resolves only among them, never from the file system or the network.

#include "platform/xml/Dom.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <memory>

struct _xmlSchema;

namespace nuv::xml {

// Path of a schema document relative to a common root, as the other documents
// name it in their schemaLocation ("tipoDatos/tdCFDI/tdCFDI.xsd"), and its bytes.
using SchemaFiles = QList<QPair<QString, QByteArray>>;

class Schema {
public:
    Schema();
    ~Schema();
    Schema(Schema&&) noexcept;
    Schema& operator=(Schema&&) noexcept;

    // Compiles the schema whose main document is files[mainPath]. On failure
    // the result is null and *error says why.
    static Schema compile(const SchemaFiles& files, const QString& mainPath, QString* error = nullptr);

    bool isNull() const { return !m_schema; }

    // True when the document is valid; otherwise *error holds the first
    // problems the validator reported (one a line).
    bool validate(const Document& doc, QString* error = nullptr) const;

private:
    struct Free { void operator()(_xmlSchema* s) const; };
    std::unique_ptr<_xmlSchema, Free> m_schema;
};

} // namespace nuv::xml
