/*
 * Builds labels, fields and sections as plain values, wraps test data in an in-memory row source,
 * and reads a laid-out page back as a list of strings. A test can so describe a layout in code and
 * compare what was printed.
 */
#pragma once
// Small builders for reports made in code.

#include "platform/report/Document.h"
#include "platform/report/Engine.h"
#include "platform/report/Model.h"
#include "platform/report/RowSource.h"

#include <memory>

namespace nuv::test {

inline report::Control label(const QString& name, const QString& text, QRectF rect)
{
    report::Control c;
    c.name = name;
    c.kind = report::ControlKind::Label;
    c.text = text;
    c.rect = rect;
    return c;
}

inline report::Control field(const QString& name, const QString& column, QRectF rect, const QString& mask = {})
{
    report::Control c;
    c.name = name;
    c.kind = report::ControlKind::Field;
    c.field = column;
    c.format = mask;
    c.rect = rect;
    return c;
}

inline report::Section section(const QString& name, report::SectionKind kind, double height,
                               std::vector<report::Control> controls = {})
{
    report::Section s;
    s.name = name;
    s.kind = kind;
    s.height = height;
    // The list is taken by value, so moving it spares a second copy of the controls.
    s.controls = std::move(controls);
    return s;
}

inline std::shared_ptr<report::MemoryRowSource> rows(const QStringList& columns, const QList<QVariantList>& data)
{
    return std::make_shared<report::MemoryRowSource>(columns, data);
}

// Texts of a page in print order.
inline QStringList texts(const report::Document& doc, int page)
{
    // Rows are flattened into one list, so the result keeps the order but not where one printed
    // row ends.
    QStringList out;
    for (const auto& row : doc.textRows(page))
        for (const report::Item* it : row)
            out << it->text;
    return out;
}

} // namespace nuv::test
