#pragma once
// Fonts of the layouts on this platform, sized so that one unit is one twip.

#include "platform/report/Model.h"

#include <QFont>
#include <QTextOption>

namespace nuv::report {

// The Windows families the layouts name, mapped to the metric-compatible
// Liberation families.
QString mapFontFamily(const QString& family);
// A font whose pixel size is its height in twips (1 pt = 20 twips).
QFont makeFont(const FontSpec& spec);
// Height in twips of text wrapped (or not) inside a width in twips.
double textHeight(const QString& text, const FontSpec& spec, double width, bool wordWrap);
// How the renderer lays text out: words wrap, and a word wider than the box
// breaks where the box ends.
QTextOption textOption(Qt::Alignment alignment, bool wordWrap);

} // namespace nuv::report
