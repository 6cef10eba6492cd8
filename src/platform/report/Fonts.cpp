#include "platform/report/Fonts.h"

#include <QFontMetricsF>
#include <QHash>
#include <QReadWriteLock>
#include <QGlyphRun>
#include <QRawFont>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace nuv::report {

QString mapFontFamily(const QString& family)
{
    static const QHash<QString, QString> map{
        {QStringLiteral("arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("ms sans serif"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("tahoma"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("verdana"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("times new roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("courier new"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("courier"), QStringLiteral("Liberation Mono")},
    };
    return map.value(family.trimmed().toLower(), family);
}

namespace {

struct FontKey {
    QString family;
    int pixels = 0;
    bool bold = false, italic = false, underline = false;
    bool operator==(const FontKey&) const = default;
};

size_t qHash(const FontKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.pixels, k.bold, k.italic, k.underline);
}

// The fonts of this thread's open scope. A font is only ever used on the
// thread that made it; what it holds depends on its key and on the fonts
// the process loaded (Qt itself drops what it looked up when those change).
// Beside each font, its metrics once asked: each question put to Qt about a
// font takes a lock every thread shares.
struct Metrics {
    double height = 0, leading = 0, underlinePos = 0, lineWidth = 0;
};
struct HeldFont {
    QFont font;
    std::optional<Metrics> metrics;
};
thread_local QHash<FontKey, HeldFont>* t_fonts = nullptr;

Metrics measure(const QFont& font)
{
    const QFontMetricsF fm(font);
    return {fm.height(), fm.leading(), fm.underlinePos(), fm.lineWidth()};
}

QFont newFont(const QString& family, int pixels, const FontSpec& spec)
{
    QFont f(family);
    f.setPixelSize(pixels);
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::ForceOutline);
    return f;
}

} // namespace

FontScope::FontScope() : m_outer(t_fonts == nullptr)
{
    if (m_outer)
        t_fonts = new QHash<FontKey, HeldFont>();
}

FontScope::~FontScope()
{
    if (m_outer) {
        delete t_fonts;
        t_fonts = nullptr;
    }
}

namespace {

// The font of this thread's open scope for spec, made when first asked.
HeldFont& heldFont(const FontSpec& spec)
{
    const int pixels = std::max(1, int(std::lround(spec.size * 20)));
    FontKey key{mapFontFamily(spec.family), pixels, spec.bold, spec.italic, spec.underline};
    auto it = t_fonts->find(key);
    if (it == t_fonts->end()) {
        QFont f = newFont(key.family, pixels, spec);
        it = t_fonts->insert(std::move(key), HeldFont{std::move(f), std::nullopt});
    }
    return *it;
}

// A font and its metrics.
struct Measured {
    QFont font;
    Metrics metrics;
};

Measured measuredFont(const FontSpec& spec)
{
    if (!t_fonts) {
        QFont f = makeFont(spec);
        const Metrics m = measure(f);
        return {std::move(f), m};
    }
    HeldFont& h = heldFont(spec);
    if (!h.metrics)
        h.metrics = measure(h.font);
    return {h.font, *h.metrics};
}

} // namespace

QFont makeFont(const FontSpec& spec)
{
    if (!t_fonts) {
        const int pixels = std::max(1, int(std::lround(spec.size * 20)));
        return newFont(mapFontFamily(spec.family), pixels, spec);
    }
    return heldFont(spec).font;
}

QTextOption textOption(Qt::Alignment alignment, bool wordWrap)
{
    QTextOption o(alignment);
    o.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return o;
}

namespace {

// Line feeds of any kind end a line.
QString layoutString(const QString& text)
{
    QString s = text;
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    s.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return s;
}

// Lays the lines out from the block's top: each line below the one before
// and the font's leading above each, as Qt spaces the lines of a text box.
TextBlock lay(QTextLayout& layout, const Metrics& metrics, double width, bool wordWrap, Qt::Alignment alignment)
{
    layout.setTextOption(textOption(alignment & Qt::AlignHorizontal_Mask, wordWrap));
    const double leading = std::max(0.0, metrics.leading);
    TextBlock b;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A twip of room, so that a text measured to fit its box exactly
        // is not broken by rounding.
        line.setLineWidth(std::max(1.0, width) + 1.0);
        y += leading;
        line.setPosition(QPointF(0, y));
        y += line.height();
        b.width = std::max(b.width, line.naturalTextWidth());
        ++b.lines;
    }
    layout.endLayout();
    b.height = y;
    return b;
}

// Width of the widest word: what must fit on one line for no word to break.
double widestWord(const QString& text, const QFont& font)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QFontMetricsF fm(font);
    double widest = 0;
    for (const QString& word : text.split(blanks, Qt::SkipEmptyParts))
        widest = std::max(widest, fm.horizontalAdvance(word));
    return widest;
}

// An amount, a quantity or a rate as the masks write them ("$1,237,037,025.78",
// "-0.160000", "16 %"): one value that is read whole or not at all.
bool isAmount(const QString& text)
{
    static const QRegularExpression amount(
        QStringLiteral("^\\s*[-+(]?\\s*[$€]?\\s*[-+]?(\\d{1,3}(,\\d{3})+|\\d+)(\\.\\d+)?\\s*%?\\)?\\s*$"));
    return amount.match(text).hasMatch();
}

constexpr double SizeStep = 0.25;  // points
constexpr double WidthSlack = 0; // twips beyond the box a line may reach
constexpr double NoWrapFloor = 3;  // points: least size of a one-line value

} // namespace

TextBlock measureText(const QString& text, const FontSpec& spec, double width, bool wordWrap)
{
    const Measured m = measuredFont(spec);
    if (text.isEmpty())
        return {m.metrics.height, 0, 0};
    QTextLayout layout(layoutString(text), m.font);
    return lay(layout, m.metrics, width, wordWrap, Qt::AlignLeft);
}

double textHeight(const QString& text, const FontSpec& spec, double width, bool wordWrap)
{
    return measureText(text, spec, width, wordWrap).height;
}

namespace {

// The top of a block of text aligned vertically in its box.
double blockTop(const QRectF& box, const TextBlock& b, Qt::Alignment alignment)
{
    double top = box.top();
    if (alignment & Qt::AlignVCenter)
        top += (box.height() - b.height) / 2;
    else if (alignment & Qt::AlignBottom)
        top += box.height() - b.height;
    return top;
}

} // namespace

void drawText(QPainter& p, const QRectF& box, const QString& text, const FontSpec& spec, Qt::Alignment alignment, bool wordWrap)
{
    if (text.isEmpty())
        return;
    const Measured m = measuredFont(spec);
    QTextLayout layout(layoutString(text), m.font);
    const TextBlock b = lay(layout, m.metrics, box.width(), wordWrap, alignment);
    layout.draw(&p, QPointF(box.left(), blockTop(box, b, alignment)));
}

namespace {

// The left edge of each character of a line where the layout drew its
// glyph, when each character is one glyph of its own (no ligature, no
// fallback font, in reading order); false otherwise.
bool glyphPositions(const QTextLine& line, const QString& text, PlacedLine& pl, double left)
{
    const QList<QGlyphRun> runs = line.glyphRuns();
    int c = 0;
    for (const QGlyphRun& run : runs) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        if (c + glyphs.size() > pl.length || positions.size() != glyphs.size())
            return false;
        const QList<quint32> expected = run.rawFont().glyphIndexesForString(text.mid(pl.start + c, glyphs.size()));
        if (expected != glyphs)
            return false;
        for (const QPointF& p : positions)
            pl.x.push_back(left + p.x());
        c += int(glyphs.size());
    }
    // What has no glyph can only be the line's end.
    for (; c < pl.length; ++c) {
        const QChar ch = text.at(pl.start + c);
        if (ch != QChar::LineSeparator && !ch.isSpace())
            return false;
        pl.x.push_back(left + line.cursorToX(pl.start + c));
    }
    return true;
}

} // namespace

static PlacedText placeAt(const QRectF& box, const QString& text, const FontSpec& spec, Qt::Alignment alignment, bool wordWrap)
{
    PlacedText placed;
    if (text.isEmpty())
        return placed;
    placed.text = layoutString(text);
    const Measured m = measuredFont(spec);
    QTextLayout layout(placed.text, m.font);
    const TextBlock b = lay(layout, m.metrics, box.width(), wordWrap, alignment);
    const double top = blockTop(box, b, alignment);
    placed.lines.reserve(std::size_t(layout.lineCount()));
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        PlacedLine pl;
        pl.start = line.textStart();
        pl.length = line.textLength();
        pl.baseline = top + line.y() + line.ascent();
        pl.x.reserve(std::size_t(pl.length) + 1);
        // The layout's own positions, alignment, kerning and all: where it
        // drew each glyph when glyphs and characters go one to one, else
        // asked character by character.
        if (!glyphPositions(line, placed.text, pl, box.left())) {
            pl.x.clear();
            for (int c = 0; c < pl.length; ++c)
                pl.x.push_back(box.left() + line.cursorToX(pl.start + c));
        }
        pl.x.push_back(box.left() + line.cursorToX(pl.start + pl.length));
        placed.lines.push_back(std::move(pl));
    }
    placed.underlineOffset = m.metrics.underlinePos;
    placed.underlineWidth = m.metrics.lineWidth;
    return placed;
}

double minimumFontSize(double size)
{
    return std::min(size, std::max(5.0, size * 0.7));
}

static TextFit fitUncached(const QString& text, const FontSpec& spec, const QSizeF& box, bool wordWrap, bool canGrow, bool canShrink)
{
    TextFit fit{spec.size, box.height(), wordWrap};
    if (text.trimmed().isEmpty() || box.width() <= 0)
        return fit;
    FontSpec f = spec;
    TextBlock block;
    // Whether the text prints whole at the size in f: no word broken (no line
    // cut) and, for a box that does not grow, no line below the box. One line
    // always fits a box a little lower than the font.
    const bool oneParagraph = !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r'));
    bool wordTooWide = false;
    auto fits = [&] {
        const Measured m = measuredFont(f);
        const QFont& font = m.font;
        const QFontMetricsF fm(font);
        const double oneLine = m.metrics.height + std::max(0.0, m.metrics.leading);
        if (oneParagraph) {
            const double advance = fm.horizontalAdvance(text);
            if (advance <= box.width() + WidthSlack) {
                block = {oneLine, advance, 1}; // one line, the common case
                return true;
            }
        }
        if (wordWrap && widestWord(text, font) > box.width() + WidthSlack) {
            wordTooWide = true;
            return false;
        }
        block = measureText(text, f, box.width(), wordWrap);
        if (!wordWrap && block.width > box.width() + WidthSlack)
            return false;
        if (canGrow)
            return true;
        return block.height <= std::max(box.height(), oneLine) + oneLine * 0.15;
    };
    auto settle = [&] {
        fit.size = f.size;
        if (canGrow && block.height > box.height())
            fit.height = block.height;
        else if (canShrink && block.height < box.height())
            fit.height = block.height;
        return fit;
    };
    const double floor = minimumFontSize(spec.size);
    bool floorTried = false;
    for (double size = spec.size; size >= floor - 1e-9; size -= SizeStep) {
        f.size = size;
        if (fits())
            return settle();
        // A word wider than the box is wider still at any larger size: when
        // it is too wide even at the smallest size, no size between fits.
        if (wordTooWide && !floorTried && size > floor) {
            floorTried = true;
            FontSpec smallest = spec;
            smallest.size = floor;
            if (widestWord(text, makeFont(smallest)) > box.width() + WidthSlack)
                break;
        }
        if (size > floor && size - SizeStep < floor)
            size = floor + SizeStep;
    }
    // A value kept on one line (a folio fiscal in a narrow box), and an
    // amount, which never wraps inside its box, go on shrinking, to a least
    // size still read with a magnifier, before they wrap.
    const bool amount = isAmount(text);
    if (!wordWrap || amount) {
        const bool wraps = wordWrap;
        if (amount)
            wordWrap = false;
        for (double size = floor - SizeStep; size >= NoWrapFloor - 1e-9; size -= SizeStep) {
            f.size = size;
            if (fits()) {
                fit.wordWrap = wordWrap;
                return settle();
            }
        }
        wordWrap = wraps;
    }
    // Too long even at the smallest size: it wraps and the control grows. A
    // growing control keeps its own size when a word breaks anyway (a seal).
    f.size = canGrow ? spec.size : floor;
    fit.wordWrap = true;
    fit.wordsBroken = wordTooWide && widestWord(text, makeFont(f)) > box.width() + WidthSlack;
    block = measureText(text, f, box.width(), true);
    fit.size = f.size;
    fit.height = std::max(canShrink ? 0.0 : box.height(), block.height);
    return fit;
}

namespace {

// Results already worked out: the captions of a layout print the same on
// every document. Each thread looks in a table of its own first, with no
// lock, so that workers laying out documents at once do not wait on each
// other; what a thread has not seen yet is taken from the table shared by
// every thread (held there once, so a lookup under its lock copies
// nothing) or worked out and put in both. A value depends only on its key
// and on the fonts the process loaded, which do not change while it runs.
// Both tables are bounded; one that is full starts again.
template <typename Key, typename Value>
class Memo {
public:
    template <typename Make>
    Value get(const Key& key, Make make)
    {
        // Long texts are values (a seal, a chain), seldom printed twice.
        if (key.text.size() > MaxText)
            return make();
        QHash<Key, Shared>& own = ofThisThread();
        auto mine = own.constFind(key);
        if (mine != own.constEnd())
            return **mine;
        Shard& shard = m_shards[(qHash(key) >> 8) % std::size_t(ShardCount)];
        Shared v;
        {
            QReadLocker lock(&shard.lock);
            auto it = shard.values.constFind(key);
            if (it != shard.values.constEnd())
                v = *it;
        }
        if (!v) {
            v = std::make_shared<const Value>(make());
            QHash<Key, Shared> full; // let go of with no lock held
            QWriteLocker lock(&shard.lock);
            if (shard.values.size() >= MaxEntries / ShardCount)
                full.swap(shard.values);
            shard.values.insert(key, v);
        }
        if (own.size() >= MaxEntries)
            own.clear();
        own.insert(key, v);
        return *v;
    }

private:
    using Shared = std::shared_ptr<const Value>;
    // One memo of each kind of value is kept (a static of its function), so
    // the table of a thread is that of its kind.
    static QHash<Key, Shared>& ofThisThread()
    {
        thread_local QHash<Key, Shared> table;
        return table;
    }
    static constexpr qsizetype MaxEntries = 4096;
    static constexpr qsizetype MaxText = 200;
    // The shared table in parts, each under a lock of its own: a worker
    // putting in a value it worked out holds up only those looking in its
    // part.
    static constexpr qsizetype ShardCount = 16;
    struct Shard {
        QReadWriteLock lock;
        QHash<Key, Shared> values;
    };
    std::array<Shard, std::size_t(ShardCount)> m_shards;
};

struct TextKey {
    QString text;
    FontSpec font;
    double width = 0;
    double height = 0;
    int flags = 0; // alignment, or the fitting switches
    bool operator==(const TextKey&) const = default;
};

size_t qHash(const TextKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font.family, k.font.size, k.font.bold, k.font.italic, k.font.underline, k.width,
                      k.height, k.flags);
}

} // namespace

PlacedText placeText(const QRectF& box, const QString& text, const FontSpec& spec, Qt::Alignment alignment, bool wordWrap)
{
    static Memo<TextKey, PlacedText> memo;
    const TextKey key{text, spec, box.width(), box.height(), int(alignment) * 2 + (wordWrap ? 1 : 0)};
    // Laid out in the box at the page's corner, then moved to the box.
    PlacedText placed = memo.get(key, [&] {
        return placeAt(QRectF(QPointF(0, 0), box.size()), text, spec, alignment, wordWrap);
    });
    for (PlacedLine& line : placed.lines) {
        line.baseline += box.top();
        for (double& x : line.x)
            x += box.left();
    }
    return placed;
}

TextFit fitText(const QString& text, const FontSpec& spec, const QSizeF& box, bool wordWrap, bool canGrow, bool canShrink)
{
    static Memo<TextKey, TextFit> memo;
    const TextKey key{text, spec, box.width(), box.height(), (wordWrap ? 1 : 0) + (canGrow ? 2 : 0) + (canShrink ? 4 : 0)};
    return memo.get(key, [&] { return fitUncached(text, spec, box, wordWrap, canGrow, canShrink); });
}

} // namespace nuv::report
