#include "platform/xml/Escape.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace nuv::xml {

namespace {

enum class Target { Attribute, Text };

// Calls visit() with each code point (one or two UTF-16 units) that XML 1.0
// allows, in order; the others are skipped.
template <typename Visit>
void forEachAllowed(QStringView in, Visit visit)
{
    const qsizetype n = in.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = in[i].unicode();
        if (QChar::isHighSurrogate(u)) {
            if (i + 1 < n && QChar::isLowSurrogate(in[i + 1].unicode())) {
                visit(in.mid(i, 2));
                ++i;
            }
            continue; // an unpaired surrogate is not a character
        }
        if (QChar::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF)
            continue;
        if (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r')
            continue;
        visit(in.mid(i, 1));
    }
}

// UTF-8 of the unit s[i] (at or past U+0080) when XML 1.0 allows it; a
// surrogate pair is taken whole (i moves to its second half).
inline char* putNonAscii(char* p, const char16_t* s, qsizetype n, qsizetype& i)
{
    const char16_t u = s[i];
    if (u < 0x800) {
        *p++ = char(0xC0 | (u >> 6));
        *p++ = char(0x80 | (u & 0x3F));
    } else if (QChar::isHighSurrogate(u)) {
        if (i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
            const char32_t c = QChar::surrogateToUcs4(u, s[++i]);
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    } else if (!QChar::isLowSurrogate(u) && u != 0xFFFE && u != 0xFFFF) {
        *p++ = char(0xE0 | (u >> 12));
        *p++ = char(0x80 | ((u >> 6) & 0x3F));
        *p++ = char(0x80 | (u & 0x3F));
    }
    return p;
}

// Units looked at together: a block with nothing to escape is copied as it is.
constexpr qsizetype kBlock = 16;

#if defined(__SSE2__)
// The eight units of v that are written as they are: all set when none is
// below U+0020, past U+007E or one of the escaped characters.
template <Target target>
[[gnu::always_inline]] inline __m128i plainUnits(__m128i v)
{
    const __m128i outside = _mm_subs_epu16(_mm_sub_epi16(v, _mm_set1_epi16(0x20)), _mm_set1_epi16(0x7F - 0x20 - 1));
    __m128i special = _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('&')),
                                   _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('<')), _mm_cmpeq_epi16(v, _mm_set1_epi16('>'))));
    if constexpr (target == Target::Attribute)
        special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')),
                                                     _mm_cmpeq_epi16(v, _mm_set1_epi16('\''))));
    return _mm_cmpeq_epi16(_mm_or_si128(outside, special), _mm_setzero_si128());
}

// Writes the block and returns true when nothing in it needs escaping.
template <Target target>
bool copyPlainBlock(char* p, const char16_t* s)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 8));
    if (_mm_movemask_epi8(_mm_and_si128(plainUnits<target>(a), plainUnits<target>(b))) != 0xFFFF)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a, b));
    return true;
}

// The same for half a block (a short value or a long one's tail).
template <Target target>
bool copyPlainHalf(char* p, const char16_t* s)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    if (_mm_movemask_epi8(plainUnits<target>(a)) != 0xFFFF)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a, a));
    return true;
}

// Eight units with no blank, control or non-ASCII character among them
// (U+0021..U+007E), each written as its byte.
bool copyVisibleHalf(char* p, const char16_t* s)
{
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i outside = _mm_subs_epu16(_mm_sub_epi16(a, _mm_set1_epi16(0x21)), _mm_set1_epi16(0x7E - 0x21));
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(outside, _mm_setzero_si128())) != 0xFFFF)
        return false;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(a, a));
    return true;
}
#else
template <Target target, qsizetype count>
bool copyPlainUnits(char* p, const char16_t* s)
{
    bool special = false;
    for (qsizetype k = 0; k < count; ++k) {
        const char16_t c = s[k];
        special |= (c < 0x20) | (c > 0x7E) | (c == u'&') | (c == u'<') | (c == u'>');
        if constexpr (target == Target::Attribute)
            special |= (c == u'"') | (c == u'\'');
    }
    if (special)
        return false;
    for (qsizetype k = 0; k < count; ++k)
        p[k] = char(s[k]);
    return true;
}

template <Target target>
bool copyPlainBlock(char* p, const char16_t* s)
{
    return copyPlainUnits<target, kBlock>(p, s);
}

template <Target target>
bool copyPlainHalf(char* p, const char16_t* s)
{
    return copyPlainUnits<target, kBlock / 2>(p, s);
}

bool copyVisibleHalf(char* p, const char16_t* s)
{
    for (qsizetype k = 0; k < kBlock / 2; ++k)
        if (s[k] < 0x21 || s[k] > 0x7E)
            return false;
    for (qsizetype k = 0; k < kBlock / 2; ++k)
        p[k] = char(s[k]);
    return true;
}
#endif

// The ASCII units written as they are, one table per target: what the
// switch below leaves alone.
template <Target target>
struct PlainAscii {
    bool plain[0x80] = {};
    constexpr PlainAscii()
    {
        for (char16_t u = 0; u < 0x80; ++u) {
            const bool special = u == u'&' || u == u'<' || u == u'>'
                || (target == Target::Text && u == u'\r')
                || (target == Target::Attribute && (u == u'"' || u == u'\''));
            plain[u] = !special && (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r');
        }
    }
};
template <Target target>
constexpr PlainAscii<target> kPlainAscii{};

template <Target target>
char* escapeUtf8(char* p, QStringView in)
{
    const char16_t* s = in.utf16();
    const qsizetype n = in.size();
    qsizetype slowUntil = 0; // no block is tried before this unit
    for (qsizetype i = 0; i < n; ++i) {
        if (i >= slowUntil && n - i >= kBlock) {
            if (copyPlainBlock<target>(p, s + i)) {
                p += kBlock;
                i += kBlock - 1;
                continue;
            }
            slowUntil = i + kBlock;
        } else if (i >= slowUntil && n - i >= kBlock / 2) {
            if (copyPlainHalf<target>(p, s + i)) {
                p += kBlock / 2;
                i += kBlock / 2 - 1;
                continue;
            }
            slowUntil = i + kBlock / 2;
        }
        const char16_t u = s[i];
        if (u < 0x80 && kPlainAscii<target>.plain[u]) {
            *p++ = char(u);
            continue;
        }
        if (u < 0x80) {
            switch (u) {
            case u'&': p = std::copy_n("&amp;", 5, p); continue;
            case u'<': p = std::copy_n("&lt;", 4, p); continue;
            case u'>': p = std::copy_n("&gt;", 4, p); continue;
            case u'\r':
                if (target == Target::Text) {
                    p = std::copy_n("&#13;", 5, p);
                    continue;
                }
                break;
            case u'"':
                if (target == Target::Attribute) {
                    p = std::copy_n("&quot;", 6, p);
                    continue;
                }
                break;
            case u'\'':
                if (target == Target::Attribute) {
                    p = std::copy_n("&apos;", 6, p);
                    continue;
                }
                break;
            case u'\t':
            case u'\n':
                break;
            default:
                if (u < 0x20)
                    continue; // no XML 1.0 character
                break;
            }
            *p++ = char(u);
        } else {
            p = putNonAscii(p, s, n, i);
        }
    }
    return p;
}

// Room for the worst case at the end of out, filled by write, then trimmed.
template <typename Write>
void appendBounded(QByteArray& out, qsizetype maxBytes, Write write)
{
    const qsizetype start = out.size();
    out.resize(start + maxBytes);
    char* const first = out.data() + start;
    out.resize(start + (write(first) - first));
}

} // namespace

char* writeEscapedAttribute(char* p, QStringView text) { return escapeUtf8<Target::Attribute>(p, text); }

char* writeEscapedText(char* p, QStringView text) { return escapeUtf8<Target::Text>(p, text); }

char* writeNormalizedUtf8(char* p, QStringView text)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    char* const first = p;
    bool blank = false; // blanks seen since the last character kept
    qsizetype slowUntil = 0; // no block is tried before this unit
    for (qsizetype i = 0; i < n; ++i) {
        // Eight visible ASCII characters are kept as they are, after the
        // blank that separates them from what came before.
        if (i >= slowUntil && n - i >= kBlock / 2) {
            char* const at = blank && p != first ? p + 1 : p;
            if (copyVisibleHalf(at, s + i)) {
                if (at != p)
                    *p = ' ';
                p = at + kBlock / 2;
                blank = false;
                i += kBlock / 2 - 1;
                continue;
            }
            slowUntil = i + kBlock / 2;
        }
        const char16_t u = s[i];
        if (u == u' ' || u == u'\t' || u == u'\n' || u == u'\r') {
            blank = true;
            continue;
        }
        if (u < 0x20)
            continue; // dropped, as the parser never sees it
        char* const before = p;
        if (blank && p != first)
            *p++ = ' ';
        char* const at = p;
        if (u < 0x80)
            *p++ = char(u);
        else
            p = putNonAscii(p, s, n, i);
        if (p == at)
            p = before; // a character XML cannot carry: as if absent
        else
            blank = false;
    }
    return p;
}

char* writeUtf8(char* p, QStringView text)
{
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Names are ASCII: eight units at a time while they are, each as its byte.
    for (; n - i >= 8; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(short(0xFF80))), _mm_setzero_si128());
        if (_mm_movemask_epi8(ascii) != 0xFFFF)
            break;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
        p += 8;
    }
#endif
    for (; i < n; ++i) {
        if (s[i] < 0x80)
            *p++ = char(s[i]);
        else
            p = putNonAscii(p, s, n, i);
    }
    return p;
}

void appendEscapedAttribute(QByteArray& out, QStringView text)
{
    appendBounded(out, maxEscapedBytes(text.size()), [&](char* p) { return writeEscapedAttribute(p, text); });
}

void appendEscapedText(QByteArray& out, QStringView text)
{
    appendBounded(out, maxEscapedBytes(text.size()), [&](char* p) { return writeEscapedText(p, text); });
}

QString escapeAttribute(QStringView text)
{
    QByteArray utf8;
    appendEscapedAttribute(utf8, text);
    return QString::fromUtf8(utf8);
}

QString escapeText(QStringView text)
{
    QByteArray utf8;
    appendEscapedText(utf8, text);
    return QString::fromUtf8(utf8);
}

QString removeInvalidXmlChars(QStringView in)
{
    QString out;
    out.reserve(in.size());
    forEachAllowed(in, [&](QStringView cp) { out.append(cp); });
    return out;
}

QString EscaparCaracteresXML(const QString& texto) { return escapeAttribute(texto); }

QString EscaparXML(const QString& texto) { return escapeAttribute(texto); }

QString DepurarTextoXML(const QString& texto, qint16 mode)
{
    static const QString bomAsLatin1 = QStringLiteral("\u00EF\u00BB\u00BF");
    QString out = texto;
    if (mode == 2)
        return out.remove(bomAsLatin1);
    // The ampersand goes first so the entities added next are not escaped again.
    out.replace(u'&', QStringLiteral("&amp;"));
    out.replace(u'>', QStringLiteral("&gt;"));
    out.replace(u'<', QStringLiteral("&lt;"));
    out.replace(u'\'', QStringLiteral("&apos;"));
    out.remove(bomAsLatin1);
    out.remove(u'\t');
    return out;
}

} // namespace nuv::xml
