/*
 * Writes a laid-out report as a PDF whose text uses the standard fonts, not embedded, and stands
 * where the layout measured it. A document has to pass standardPdfPrints first, because the
 * drawing code takes for granted that its fonts map to a face and its characters have codes.
 * writeStandardPdf then works in two passes: PageWriter turns pages into content streams and
 * gathers the faces and pictures they use, then FileWriter numbers and writes the objects, with
 * the cross-reference table last. Font widths and encoded pictures are shared by the whole
 * process, the pictures behind a mutex.
 */
#include "platform/report/PdfWriter.h"

#include "platform/report/Fonts.h"
#include "platform/report/Render.h"

#include <QDateTime>
#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QMutex>
#include <QPainter>
#include <QRawFont>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace nuv::report {

namespace {

// ---------------------------------------------------------------- characters

// Windows Latin-1 (WinAnsiEncoding) codes 0x80..0x9F; 0 where it has none.
constexpr char16_t kWinAnsi80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// What a character prints as: its WinAnsi code, Skip for an end of line, or
// None when the standard fonts cannot print it.
constexpr int Skip = -1;
// Both markers are negative, so neither can be mistaken for a code, which is 0x20 or more.
constexpr int None = -2;

// Printable ASCII and 0xA0 to 0xFF keep their own number, and the rest is looked up in the table.
// U+2019 stands at index 18 there and gives 0x80 + 18 = 0x92; a Greek letter is not found and
// gives None.
int winAnsi(char16_t u)
{
    if (u >= 0x20 && u <= 0x7E)
        return u;
    if (u >= 0xA0 && u <= 0xFF)
        return u == 0xAD ? None : u; // a soft hyphen prints only where a line breaks
    // A tab prints as a space. Its real width is not lost: PageWriter::text moves the next
    // character to where the layout put it.
    if (u == u'\t')
        return 0x20;
    if (u == QChar::LineSeparator || u == u'\n')
        return Skip;
    for (int i = 0; i < 32; ++i) {
        // Zeros in the table are gaps, so a NUL character must not match the first of them.
        if (kWinAnsi80[i] == u && u != 0)
            return 0x80 + i;
    }
    return None;
}

// --------------------------------------------------------------------- fonts

// The twelve faces: Sans, Serif, Mono, each regular, bold, italic and both.
constexpr const char* kBaseFont[12] = {
    "Helvetica",   "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique",
    "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic",
    "Courier",     "Courier-Bold",   "Courier-Oblique",   "Courier-BoldOblique"};
// In the order of the groups of four in kBaseFont: faceOf and readWidths go between the two by f *
// 4 and face / 4.
constexpr const char* kLiberation[3] = {"Liberation Sans", "Liberation Serif", "Liberation Mono"};

// The index into kBaseFont: bold adds 1 and italic 2, so a bold italic Serif is 4 + 1 + 2 = 7,
// Times-BoldItalic. A family that maps to none of the three gives -1, which must be tested for
// before it is used as an index.
int faceOf(const FontSpec& spec)
{
    const QString family = mapFontFamily(spec.family);
    for (int f = 0; f < 3; ++f) {
        if (family.compare(QLatin1String(kLiberation[f]), Qt::CaseInsensitive) == 0)
            return f * 4 + (spec.bold ? 1 : 0) + (spec.italic ? 2 : 0);
    }
    return -1;
}

// Advance widths of codes 32..255 in thousandths of the font size, as the
// Liberation face the layout measures with has them.
using Widths = std::array<double, 224>;

// The widths of a face as the installed font has them; empty when the
// Liberation face is not installed (the layout then measured with another
// font).
std::optional<Widths> readWidths(int face)
{
    FontSpec spec;
    spec.family = QLatin1String(kLiberation[face / 4]);
    spec.bold = face & 1;
    spec.italic = face & 2;
    spec.size = 50; // 1000 twips: advances come out in thousandths
    const QRawFont raw = QRawFont::fromFont(makeFont(spec));
    // Qt may answer with a substitute when the family is missing, so the name is compared; a
    // substitute's widths would not be those of the face asked for.
    if (!raw.isValid() || raw.familyName().compare(spec.family, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString chars;
    for (int code = 32; code < 256; ++code) {
        // A code without a character borrows the space. That keeps one glyph for each code, so
        // index i below stays the width of code 32 + i.
        char16_t u = code < 0x80 || code >= 0xA0 ? char16_t(code) : kWinAnsi80[code - 0x80];
        chars.append(QChar(u ? u : u' '));
    }
    const QList<quint32> glyphs = raw.glyphIndexesForString(chars);
    const QList<QPointF> advances = raw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
    if (advances.size() != 224)
        return std::nullopt;
    Widths w{};
    for (int i = 0; i < 224; ++i)
        w[std::size_t(i)] = advances[i].x() * 1000.0 / raw.pixelSize();
    return w;
}

// The widths of a face, read once per process and never changed after: the
// workers writing PDFs at once read them with no lock.
const std::optional<Widths>& faceWidths(int face)
{
    struct Face {
        std::once_flag read;
        std::optional<Widths> widths;
    };
    // A failed read is kept like a good one: a font installed while the process runs is not
    // noticed until the next start.
    static std::array<Face, 12> faces;
    Face& f = faces[std::size_t(face)];
    std::call_once(f.read, [&] { f.widths = readWidths(face); });
    return f.widths;
}

// ------------------------------------------------------------------- numbers

void put(QByteArray& out, double v)
{
    // Anything that would round to zero becomes a plain 0, or a small negative would come out as
    // "-0".
    if (std::abs(v) < 0.0005)
        v = 0;
    char buf[32];
    // Fixed notation, because PDF numbers have no exponent. There is a decimal point in the text,
    // so stripping zeros stops there at the latest: 12.500 becomes 12.5 and 100.000 becomes 100,
    // not 1.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    char* end = r.ptr;
    while (end > buf && end[-1] == '0')
        --end;
    if (end > buf && end[-1] == '.')
        --end;
    out.append(buf, end - buf);
}

void put(QByteArray& out, double a, double b)
{
    put(out, a);
    out.append(' ');
    put(out, b);
}

// The operator is "rg" for filling or "RG" for stroking. Alpha has no place in it, which is why
// standardPdfPrints refuses partly transparent colours.
void putColor(QByteArray& out, const QColor& c, const char* op)
{
    put(out, c.redF(), c.greenF());
    out.append(' ');
    put(out, c.blueF());
    out.append(' ').append(op).append('\n');
}

// An unset colour means nothing to draw, just like a fully transparent one.
bool visible(const QColor& c) { return c.isValid() && c.alpha() > 0; }

// Deflated as FlateDecode reads it (qCompress puts the length first).
QByteArray deflate(const QByteArray& data, int level)
{
    return qCompress(data, level).mid(4);
}

// -------------------------------------------------------------------- images

// A picture as a PDF image: samples and, where it is not opaque, its alpha.
struct EncodedImage {
    // Kept to tell a true cache hit from an equal hash, and to encode again when a file needs
    // other samples than the deflated ones.
    QImage source;
    int width = 0;
    int height = 0;
    int bits = 8;      // per sample
    bool gray = false; // one sample a pixel
    QByteArray data;   // deflated
    QByteArray alpha;  // deflated, empty when opaque
};
using ImagePtr = std::shared_ptr<const EncodedImage>;

// The samples of an image (ARGB32 or RGB32): one bit a pixel when bilevel
// (the first pixel in the high bit, 1 white), else one or three bytes.
QByteArray sampleBytes(const QImage& img, bool gray, bool bilevel)
{
    QByteArray samples;
    if (bilevel) {
        // Rows are padded to whole bytes, as PDF expects: 10 pixels take 2 bytes, and pixel 9 is
        // bit 0x40 of the second.
        const int rowBytes = (img.width() + 7) / 8;
        samples.fill('\0', qsizetype(rowBytes) * img.height());
        for (int y = 0; y < img.height(); ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            auto* dst = reinterpret_cast<uchar*>(samples.data()) + qsizetype(y) * rowBytes;
            for (int x = 0; x < img.width(); ++x) {
                // Red alone decides, since a bilevel picture is gray as well. The buffer starts at
                // zero, so black pixels need no write.
                if (qRed(row[x]))
                    dst[x / 8] |= uchar(0x80 >> (x % 8));
            }
        }
        return samples;
    }
    samples.reserve(qsizetype(img.width()) * img.height() * (gray ? 1 : 3));
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            samples.append(char(qRed(row[x])));
            if (!gray) {
                samples.append(char(qGreen(row[x])));
                samples.append(char(qBlue(row[x])));
            }
        }
    }
    return samples;
}

QByteArray alphaBytes(const QImage& img)
{
    QByteArray a;
    a.reserve(qsizetype(img.width()) * img.height());
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            a.append(char(qAlpha(row[x])));
    }
    return a;
}

// Brings any format to 32-bit pixels, so that the loops here can read scan lines as QRgb.
QImage argbOf(const QImage& image)
{
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

ImagePtr encode(const QImage& image)
{
    auto e = std::make_shared<EncodedImage>();
    e->source = image;
    const QImage img = argbOf(image);
    e->width = img.width();
    e->height = img.height();
    // All three start true and are disproved by pixels. The bilevel test looks at red only and
    // means nothing until it is joined with gray below.
    bool opaque = true, gray = true, bilevel = true;
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = row[x];
            opaque = opaque && qAlpha(p) == 255;
            const int r = qRed(p);
            gray = gray && r == qGreen(p) && r == qBlue(p);
            bilevel = bilevel && (r == 0 || r == 255);
        }
    }
    // A picture with alpha keeps 8 bits even if its colours are black and white: laid on white
    // paper by imageStream, it can gain shades that one bit could not hold.
    bilevel = bilevel && gray && opaque;
    e->gray = gray;
    e->bits = bilevel ? 1 : 8;
    e->data = deflate(sampleBytes(img, gray, bilevel), 6);
    if (!opaque)
        e->alpha = deflate(alphaBytes(img), 6);
    return e;
}

// The same pixels, byte for byte (QImage's own comparison reads indexed
// images a pixel at a time).
bool samePixels(const QImage& a, const QImage& b)
{
    if (a.cacheKey() == b.cacheKey())
        return true;
    if (a.size() != b.size() || a.format() != b.format() || a.colorTable() != b.colorTable())
        return false;
    // Only the bytes that hold pixels are compared, not the padding at the end of a scan line. A
    // row of 10 pixels at 1 bit uses (10 + 7) / 8 = 2 bytes.
    const std::size_t used = (std::size_t(a.width()) * std::size_t(a.depth()) + 7) / 8;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), used) != 0)
            return false;
    }
    return true;
}

// Pictures already encoded, by content: a logo printed on every document is
// encoded once. Bounded; when full it starts again.
class ImageCache {
public:
    // Looks up by hash, confirms by pixels and otherwise encodes. The lock is not held while
    // encoding, so a large picture does not stall other threads; two of them may encode the same
    // picture at once, and the later result then replaces the earlier. Both stay valid, as they
    // are held by shared pointers.
    ImagePtr get(const QImage& image)
    {
        const QImage::Format f = image.format();
        size_t key = qHashBits(image.constBits(), size_t(image.sizeInBytes()),
                               qHashMulti(0, image.width(), image.height(), int(f)));
        // A copy of the shared pointer, so the picture outlives the lock even if another thread
        // empties the map meanwhile.
        ImagePtr found;
        {
            QMutexLocker lock(&m_mutex);
            auto it = m_images.find(key);
            if (it != m_images.end())
                found = it->second;
        }
        // Compared with no lock held: an encoded picture never changes.
        if (found && samePixels(found->source, image))
            return found;
        ImagePtr e = encode(image);
        QMutexLocker lock(&m_mutex);
        // The source pixels count too, since the entry keeps them alive.
        const qsizetype cost = e->data.size() + e->alpha.size() + image.sizeInBytes();
        if (m_images.size() >= MaxImages || m_bytes + cost > MaxBytes) {
            m_images.clear();
            m_bytes = 0;
        }
        // A picture above the whole limit is handed back without being stored.
        if (cost <= MaxBytes) {
            auto [it, inserted] = m_images.insert_or_assign(key, e);
            (void)it;
            (void)inserted;
            m_bytes += cost;
        }
        return e;
    }

private:
    static constexpr std::size_t MaxImages = 256;
    static constexpr qsizetype MaxBytes = 64 * 1024 * 1024;
    QMutex m_mutex;
    std::map<size_t, ImagePtr> m_images;
    qsizetype m_bytes = 0;
};

ImageCache& imageCache()
{
    static ImageCache cache;
    return cache;
}

// ----------------------------------------------------------------- the pages

class PageWriter {
public:
    // Both references belong to the caller and must outlive the writer. They fill up over all the
    // pages drawn, so a picture or face used on many pages is listed once.
    PageWriter(std::array<bool, 12>& faces, std::vector<ImagePtr>& images) : m_faces(faces), m_images(images) {}

    // The content stream of one page, items in document order, so later ones cover earlier ones.
    // An index out of range still gives the coordinate setup and the watermark; that is how a
    // document without pages gets its one sheet.
    QByteArray page(const Document& doc, int page)
    {
        m_out.clear();
        // Twips from the paper's top-left corner, as the layout has them.
        m_out.append("0.05 0 0 -0.05 0 ");
        // The scale of 0.05 turns twips into points and the negative one makes y run downwards. On
        // paper 15840 twips high, y = 1440 lands at 792 - 72 = 720 points from the bottom.
        put(m_out, doc.paperSize.height() / 20.0);
        m_out.append(" cm\n");
        if (!doc.watermark.isNull())
            picture(QRectF(QPointF(0, 0), doc.paperSize), doc.watermark, doc.watermarkSizeMode);
        if (page < 0 || page >= doc.pageCount())
            return m_out;
        const PageRef held = doc.page(page);
        for (const Item& it : held->items) {
            switch (it.kind) {
            case Item::Kind::Text:
                if (visible(it.backColor))
                    fill(it.rect, it.backColor);
                text(it);
                break;
            case Item::Kind::Picture:
                if (visible(it.backColor))
                    fill(it.rect, it.backColor);
                picture(it.rect, it.image, it.sizeMode);
                break;
            case Item::Kind::Line:
                if (!visible(it.foreColor))
                    break;
                // A line is at least one twip thick, because PDF takes width 0 as the thinnest the
                // device can draw. For a box, a width of 0 means no border.
                stroke(it.foreColor, std::max(1.0, it.lineWidth));
                put(m_out, it.rect.left(), it.rect.top());
                m_out.append(" m ");
                put(m_out, it.rect.right(), it.rect.bottom());
                m_out.append(" l S\n");
                break;
            case Item::Kind::Box: {
                const bool filled = visible(it.backColor);
                const bool stroked = it.lineWidth > 0 && visible(it.foreColor);
                if (!filled && !stroked)
                    break;
                // Colours and line width come before the rectangle: PDF allows no such operators
                // between building a path and painting it.
                if (filled)
                    putColor(m_out, it.backColor, "rg");
                if (stroked)
                    stroke(it.foreColor, it.lineWidth);
                rect(it.rect);
                m_out.append(filled && stroked ? " B\n" : filled ? " f\n" : " S\n");
                break;
            }
            }
        }
        return m_out;
    }

private:
    void rect(const QRectF& r)
    {
        put(m_out, r.left(), r.top());
        m_out.append(' ');
        put(m_out, r.width(), r.height());
        m_out.append(" re");
    }

    void fill(const QRectF& r, const QColor& c)
    {
        putColor(m_out, c, "rg");
        rect(r);
        m_out.append(" f\n");
    }

    // Square ends and bevelled corners, as the screen draws them.
    void stroke(const QColor& c, double width)
    {
        putColor(m_out, c, "RG");
        put(m_out, width);
        m_out.append(" w 2 J 2 j\n");
    }

    // Draws an image inside its box, clipped to it, so a size mode that makes it larger does not
    // spill over. The q and Q around it take back the clip and the matrix, which would otherwise
    // affect all that follows on the page.
    void picture(const QRectF& box, const QImage& image, SizeMode mode)
    {
        if (image.isNull() || box.isEmpty())
            return;
        const ImagePtr e = imageCache().get(image);
        // Compared by pointer, which is enough because the cache hands out the same object for the
        // same pixels while it holds them. The position found is the number in the name /Im, and
        // writeStandardPdf relies on it.
        std::size_t n = 0;
        while (n < m_images.size() && m_images[n] != e)
            ++n;
        if (n == m_images.size())
            m_images.push_back(e);
        const QRectF r = pictureRect(box, image.size(), mode);
        m_out.append("q ");
        rect(box);
        m_out.append(" W n ");
        put(m_out, r.width());
        m_out.append(" 0 0 ");
        // PDF draws an image in a unit square with its top at y = 1. With a height of -h from the
        // bottom edge, that top lands on bottom - h, the rectangle's top, so the picture stands
        // upright on the flipped page.
        put(m_out, -r.height());
        m_out.append(' ');
        put(m_out, r.left(), r.bottom());
        m_out.append(" cm /Im").append(QByteArray::number(qulonglong(n))).append(" Do Q\n");
    }

    void text(const Item& it)
    {
        if (it.text.isEmpty() || !visible(it.foreColor))
            return;
        const int face = faceOf(it.font);
        // Holds only for a document that passed standardPdfPrints: the face is then not -1 and its
        // widths are present.
        const Widths& widths = *faceWidths(face);
        m_faces[std::size_t(face)] = true;
        const PlacedText placed = placeText(it.rect, it.text, it.font, it.alignment, it.wordWrap);
        // The size the layout measured with: a whole number of twips.
        const double size = std::max(1, int(std::lround(it.font.size * 20)));
        m_out.append("BT /F").append(QByteArray::number(face)).append(' ');
        put(m_out, size);
        m_out.append(" Tf ");
        putColor(m_out, it.foreColor, "rg");
        QByteArray underline;
        for (const PlacedLine& line : placed.lines) {
            // Leading spaces count as drawn and trailing ones do not, so an underline starts under
            // the former and stops before the latter. A line of nothing but spaces is left out.
            int first = -1, last = -1; // drawn characters, by position in the line
            for (int c = 0; c < line.length; ++c) {
                const int code = winAnsi(placed.text.at(line.start + c).unicode());
                if (code == Skip)
                    continue;
                if (first < 0)
                    first = c;
                if (code != 0x20)
                    last = c;
            }
            if (first < 0 || last < 0)
                continue;
            // The second flip undoes the page's own, or the letters would hang upside down. The
            // matrix is absolute, so a line does not depend on the one before.
            m_out.append("1 0 0 -1 ");
            put(m_out, line.x[std::size_t(first)], line.baseline);
            m_out.append(" Tm [(");
            double pen = line.x[std::size_t(first)];
            for (int c = first; c <= last; ++c) {
                const int code = winAnsi(placed.text.at(line.start + c).unicode());
                if (code == Skip)
                    continue;
                // Where the layout put this character, against where the
                // previous one's width left the pen.
                const double x = line.x[std::size_t(c)];
                // In thousandths of the font size, where a positive number moves left. At size 200
                // with the pen at 500 and the character at 510, the shift is -50, which takes the
                // pen to 510.
                const double shift = std::round((pen - x) * 10000.0 / size) / 10.0;
                // Smaller differences are not written but stay in the pen, so they add up and are
                // corrected once they reach the threshold; the error cannot grow along the line.
                if (std::abs(shift) >= 0.5) {
                    m_out.append(")");
                    put(m_out, shift);
                    m_out.append("(");
                    pen -= shift * size / 1000.0;
                }
                // These three would otherwise end or alter the string they stand in.
                if (code == '(' || code == ')' || code == '\\')
                    m_out.append('\\');
                m_out.append(char(code));
                pen += widths[std::size_t(code - 32)] * size / 1000.0;
            }
            m_out.append(")] TJ\n");
            if (it.font.underline) {
                // Reads one position past the last character, so a line's x needs length + 1
                // entries.
                const double end = line.x[std::size_t(last) + 1];
                put(underline, line.x[std::size_t(first)], line.baseline + placed.underlineOffset - placed.underlineWidth / 2);
                underline.append(' ');
                put(underline, end - line.x[std::size_t(first)], placed.underlineWidth);
                underline.append(" re f\n");
            }
        }
        m_out.append("ET\n");
        // The bars are gathered apart and added after ET, because PDF allows no path inside a text
        // object. They take the text's fill colour, which is still set.
        m_out.append(underline);
    }

    std::array<bool, 12>& m_faces;
    std::vector<ImagePtr>& m_images;
    QByteArray m_out;
};

// ------------------------------------------------------------------ the file

class FileWriter {
public:
    // Gives out an object number, from 1 up, before the object is written, so that objects can
    // refer to each other in any order. A number given out must be written before finish, which
    // puts its offset in the table.
    int reserve() { m_offsets.push_back(-1); return int(m_offsets.size()); }

    void begin(int obj)
    {
        m_offsets[std::size_t(obj - 1)] = m_out.size();
        m_out.append(QByteArray::number(obj)).append(" 0 obj\n");
    }
    void object(int obj, const QByteArray& body)
    {
        begin(obj);
        m_out.append(body).append("\nendobj\n");
    }
    void stream(int obj, const QByteArray& dict, const QByteArray& data)
    {
        // The length covers the data alone, without the line break before endstream.
        begin(obj);
        m_out.append("<<").append(dict).append(" /Length ").append(QByteArray::number(data.size())).append(">>\nstream\n");
        m_out.append(data).append("\nendstream\nendobj\n");
    }

    QByteArray& out() { return m_out; }

    void finish(int root, int info)
    {
        // Taken before the table is added, as startxref must point to its first byte. The counts
        // are one above the number of objects because entry 0 heads the list of free ones.
        const qsizetype xref = m_out.size();
        m_out.append("xref\n0 ").append(QByteArray::number(qsizetype(m_offsets.size()) + 1)).append("\n0000000000 65535 f \n");
        for (qsizetype off : m_offsets) {
            // An entry is exactly 20 bytes, since readers find entry n by multiplication; the 21st
            // holds the terminating zero and is not written. Offset 15 becomes "0000000015 00000
            // n" with a space and a line break.
            char line[21];
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", static_cast<long long>(off));
            m_out.append(line, 20);
        }
        m_out.append("trailer\n<< /Size ").append(QByteArray::number(qsizetype(m_offsets.size()) + 1));
        m_out.append(" /Root ").append(QByteArray::number(root)).append(" 0 R /Info ").append(QByteArray::number(info));
        m_out.append(" 0 R >>\nstartxref\n").append(QByteArray::number(xref)).append("\n%%EOF\n");
    }

private:
    QByteArray m_out;
    std::vector<qsizetype> m_offsets;
};

// A text string of the document information: UTF-16 with its byte order mark.
QByteArray textString(const QString& s)
{
    QByteArray hex("<FEFF");
    // The added 0x10000 keeps leading zeros and is cut off again: "A" is 0x41, gives 10041 and
    // ends as 0041. Written in hex, the title needs no escaping.
    for (QChar c : s)
        hex.append(QByteArray::number(c.unicode() | 0x10000, 16).mid(1).toUpper());
    return hex.append('>');
}

// A picture as the file writes it: its samples with their filter (none,
// deflated or JPEG) and, where the version has soft masks, its alpha.
struct ImageStream {
    bool gray = false;
    int bits = 8;
    const char* filter = nullptr;
    QByteArray data;
    QByteArray alpha; // empty: opaque
    const char* alphaFilter = nullptr;
};

// Chooses how a cached picture goes into this file. The deflated samples are used as they are when
// the version can read them, any alpha has its soft mask and no JPEG is wanted; otherwise the
// samples are made again from the source.
ImageStream imageStream(const EncodedImage& e, const StandardPdfSettings& s)
{
    ImageStream out{e.gray, e.bits, "/FlateDecode", e.data, e.alpha, "/FlateDecode"};
    const bool flate = s.minorVersion >= 2;
    const bool softMask = s.minorVersion >= 4;
    // One-bit pictures are kept out of JPEG, so a black and white code stays sharp.
    const bool jpeg = s.jpegQuality > 0 && e.bits == 8;
    if (flate && (softMask || e.alpha.isEmpty()) && !jpeg)
        return out;
    QImage img = argbOf(e.source);
    if (!e.alpha.isEmpty() && !softMask) {
        // No soft masks before 1.4: the picture on white paper.
        QImage flat(img.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter p(&flat);
        p.drawImage(0, 0, img);
        p.end();
        img = flat;
        out.alpha.clear();
        out.gray = false;
    }
    if (jpeg) {
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // The channels must match the colour space named in the dictionary: one for gray, three
        // for RGB. Any alpha left is not part of the JPEG and goes out as its own mask.
        const QImage source = out.gray ? img.convertToFormat(QImage::Format_Grayscale8) : img.convertToFormat(QImage::Format_RGB888);
        // If the JPEG cannot be made, the samples are written without loss below.
        if (source.save(&buf, "JPEG", s.jpegQuality)) {
            out.filter = "/DCTDecode";
            out.data = bytes;
            return out;
        }
    }
    const QByteArray raw = sampleBytes(img, out.gray, out.bits == 1);
    out.filter = flate ? "/FlateDecode" : nullptr;
    out.data = flate ? deflate(raw, 6) : raw;
    return out;
}

QByteArray imageDict(const EncodedImage& e, const ImageStream& st, int smask)
{
    QByteArray d(" /Type /XObject /Subtype /Image /Width ");
    d.append(QByteArray::number(e.width)).append(" /Height ").append(QByteArray::number(e.height));
    d.append(st.gray ? " /ColorSpace /DeviceGray" : " /ColorSpace /DeviceRGB");
    d.append(" /BitsPerComponent ").append(QByteArray::number(st.bits));
    // Every pixel as it was made: a QR code must not blur.
    d.append(" /Interpolate false");
    if (st.filter)
        d.append(" /Filter ").append(st.filter);
    // Object numbers start at 1, so 0 can stand for no mask.
    if (smask > 0)
        d.append(" /SMask ").append(QByteArray::number(smask)).append(" 0 R");
    return d;
}

} // namespace

// Tells whether writeStandardPdf can print the document faithfully: no partly transparent colour,
// and text only in an installed Liberation face with characters that have a code. One failing item
// refuses the whole document; one without pages passes.
bool standardPdfPrints(const Document& doc)
{
    auto opaqueOrNothing = [](const QColor& c) { return !c.isValid() || c.alpha() == 0 || c.alpha() == 255; };
    for (int p = 0; p < doc.pageCount(); ++p) {
        const PageRef page = doc.page(p);
        for (const Item& it : page->items) {
            if (!opaqueOrNothing(it.foreColor) || !opaqueOrNothing(it.backColor))
                return false;
            if (it.kind != Item::Kind::Text || it.text.isEmpty())
                continue;
            const int face = faceOf(it.font);
            if (face < 0 || !faceWidths(face))
                return false;
            for (QChar c : it.text) {
                if (c != u'\r' && winAnsi(c.unicode()) == None)
                    return false;
            }
        }
    }
    return true;
}

// Does not check the document itself, so standardPdfPrints must have returned true for it. The
// file is built in memory and handed over in one write, and the result is true only if the device
// took all of it.
bool writeStandardPdf(const Document& doc, QIODevice& out, const QString& title, const StandardPdfSettings& settings)
{
    const int minor = std::clamp(settings.minorVersion, 1, 4);
    std::array<bool, 12> faces{};
    std::vector<ImagePtr> images;
    // Pages are drawn before anything is written, because the faces and pictures they need are
    // known only afterwards.
    PageWriter pages(faces, images);
    const int n = std::max(1, doc.pageCount());
    // Each page's content, compressed as it is made so that a long report
    // holds its pages' streams as they will be written. Small pages are not
    // worth compressing; the rest cheaply (PDF 1.1 has no deflate).
    std::vector<std::pair<bool, QByteArray>> contents;
    contents.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) {
        QByteArray c = pages.page(doc, i);
        const bool compressed = c.size() > 512 && minor >= 2;
        contents.emplace_back(compressed, compressed ? deflate(c, 1) : std::move(c));
    }

    FileWriter f;
    // The bytes above 127 in the comment line mark the file as binary for programs that would
    // otherwise treat it as text.
    f.out().append("%PDF-1.").append(char('0' + minor)).append("\n%\xE2\xE3\xCF\xD3\n");
    // These and the page numbers are reserved up front, as the catalog, page tree and pages name
    // each other or the resources before those are written.
    const int catalog = f.reserve();
    const int pageTree = f.reserve();
    const int info = f.reserve();
    const int resources = f.reserve();
    std::vector<int> pageObjs;
    for (int i = 0; i < n; ++i)
        pageObjs.push_back(f.reserve());

    f.object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pageTree) + " 0 R >>");
    QByteArray kids;
    for (int p : pageObjs)
        kids.append(QByteArray::number(p)).append(" 0 R ");
    QByteArray media("[0 0 ");
    // In points, and set on the page tree, from which the pages inherit it: 12240 twips give 612.
    put(media, doc.paperSize.width() / 20.0, doc.paperSize.height() / 20.0);
    media.append(']');
    f.object(pageTree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(n) + " /MediaBox " + media + " >>");
    const QString name = title.isEmpty() ? doc.title : title;
    f.object(info, "<< /Title " + textString(name) + " /Creator (nuvcfdi) /Producer (nuvcfdi) /CreationDate (D:"
                       + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z) >>");

    QByteArray fontDicts, imageRefs;
    for (int face = 0; face < 12; ++face) {
        if (!faces[std::size_t(face)])
            continue;
        // The widths written are those text() moved its pen by, so a viewer advances by the same
        // amounts and the shifts in the streams hold.
        const Widths& w = *faceWidths(face);
        QByteArray d("<< /Type /Font /Subtype /Type1 /BaseFont /");
        d.append(kBaseFont[face]).append(" /Encoding /WinAnsiEncoding /FirstChar 32 /LastChar 255 /Widths [");
        for (double v : w) {
            put(d, v);
            d.append(' ');
        }
        d.append("] >>");
        const int obj = f.reserve();
        f.object(obj, d);
        fontDicts.append(" /F").append(QByteArray::number(face)).append(' ').append(QByteArray::number(obj)).append(" 0 R");
    }
    for (std::size_t i = 0; i < images.size(); ++i) {
        const EncodedImage& e = *images[i];
        // Takes the clamped version, so the filters and masks agree with the header.
        const ImageStream st = imageStream(e, StandardPdfSettings{minor, settings.jpegQuality});
        int smask = 0;
        if (!st.alpha.isEmpty()) {
            // The mask is written first because the picture's dictionary needs its number.
            smask = f.reserve();
            f.stream(smask,
                     " /Type /XObject /Subtype /Image /Width " + QByteArray::number(e.width) + " /Height "
                         + QByteArray::number(e.height) + " /ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate false"
                         + " /Filter " + st.alphaFilter,
                     st.alpha);
        }
        const int obj = f.reserve();
        f.stream(obj, imageDict(e, st, smask), st.data);
        imageRefs.append(" /Im").append(QByteArray::number(qulonglong(i))).append(' ').append(QByteArray::number(obj)).append(" 0 R");
    }
    // One dictionary serves all pages, so a page may name any font or picture of the document.
    f.object(resources, "<< /ProcSet [/PDF /Text /ImageB /ImageC] /Font <<" + fontDicts + " >> /XObject <<" + imageRefs + " >> >>");

    for (int i = 0; i < n; ++i) {
        const int content = f.reserve();
        const auto& [compressed, c] = contents[std::size_t(i)];
        if (compressed)
            f.stream(content, " /Filter /FlateDecode", c);
        else
            f.stream(content, {}, c);
        f.object(pageObjs[std::size_t(i)], "<< /Type /Page /Parent " + QByteArray::number(pageTree) + " 0 R /Resources "
                                               + QByteArray::number(resources) + " 0 R /Contents " + QByteArray::number(content)
                                               + " 0 R >>");
    }
    f.finish(catalog, info);
    return out.write(f.out()) == f.out().size();
}

} // namespace nuv::report
