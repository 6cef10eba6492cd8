#pragma once
// Fonts of the layouts on this platform, sized so that one unit is one twip,
// and the one way text is laid out: the engine measures with it and the
// renderer draws with it, so what is measured is what prints.

#include "platform/report/Model.h"

#include <QFont>
#include <QSizeF>
#include <QTextOption>
#include <vector>

class QPainter;

namespace nuv::report {

// The Windows families the layouts name, mapped to the metric-compatible
// Liberation families.
QString mapFontFamily(const QString& family);
// A font whose pixel size is its height in twips (1 pt = 20 twips).
QFont makeFont(const FontSpec& spec);

// While one is alive on a thread, makeFont there hands out again the fonts
// it made there before (the same font, its glyphs already looked up), so
// that threads laying out many documents at once do not each go to the
// font database, under its lock, for every text. Scopes nest; the
// outermost one drops the fonts, on the thread that made them.
class FontScope {
public:
    FontScope();
    ~FontScope();
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

private:
    bool m_outer;
};
// How text is laid out: words wrap, and a word wider than the box breaks
// where the box ends; without wrapping, lines end only at line feeds.
QTextOption textOption(Qt::Alignment alignment, bool wordWrap);

struct TextBlock {
    double height = 0; // of all its lines, in twips
    double width = 0;  // of its widest line
    int lines = 0;
};

// The lines of a text laid out in a box of the given width.
TextBlock measureText(const QString& text, const FontSpec& spec, double width, bool wordWrap);
// Height in twips of text wrapped (or not) inside a width in twips.
double textHeight(const QString& text, const FontSpec& spec, double width, bool wordWrap);
// Draws the text in the box as measureText lays it out, aligned in the box
// both ways. Nothing is clipped: the engine sizes boxes to their text.
void drawText(QPainter& painter, const QRectF& box, const QString& text, const FontSpec& spec, Qt::Alignment alignment,
              bool wordWrap);

// Where drawText puts each line of a text: what a writer that draws glyphs
// itself needs to print exactly what was measured.
struct PlacedLine {
    int start = 0;          // first character, in PlacedText::text
    int length = 0;         // characters, the line's end of line included
    double baseline = 0;    // twips from the page's top
    std::vector<double> x;  // left edge of each character, then the line's end
};
struct PlacedText {
    QString text; // as laid out: every line feed a QChar::LineSeparator
    std::vector<PlacedLine> lines;
    double underlineOffset = 0; // below the baseline, twips
    double underlineWidth = 0;
};
PlacedText placeText(const QRectF& box, const QString& text, const FontSpec& spec, Qt::Alignment alignment, bool wordWrap);

// The smallest size a text may shrink to so that it fits its box.
double minimumFontSize(double size);

// How a text control prints its value so that none of it is hidden.
struct TextFit {
    double size = 0;     // font size, points
    double height = 0;   // of the control, twips
    bool wordWrap = true;
    // A word of it is wider than the box even at the smallest size: it
    // prints broken where the box ends.
    bool wordsBroken = false;
};

// A value that does not fit its box at its own size prints smaller, down to
// minimumFontSize(): every word (without wrapping, every line) on one line of
// the box, and, unless the control grows, all its lines within the box.
// A value that must not wrap (wordWrap false) shrinks further, down to 3
// points, before it does. What does not fit even then wraps at that size and
// the control grows to hold it. A growing control keeps its size unless a word would have to
// break, and takes the height of its lines; a shrinking one gives up what
// its lines do not use.
TextFit fitText(const QString& text, const FontSpec& spec, const QSizeF& box, bool wordWrap, bool canGrow, bool canShrink);

} // namespace nuv::report
