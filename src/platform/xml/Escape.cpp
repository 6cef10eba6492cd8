#include "platform/xml/Escape.h"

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

QString escape(QStringView in, Target target)
{
    QString out;
    out.reserve(in.size() + in.size() / 8 + 8);
    forEachAllowed(in, [&](QStringView cp) {
        if (cp.size() == 1) {
            switch (cp[0].unicode()) {
            case u'&': out.append(u"&amp;"); return;
            case u'<': out.append(u"&lt;"); return;
            case u'>': out.append(u"&gt;"); return;
            case u'\r': out.append(u"&#13;"); return;
            default: break;
            }
            if (target == Target::Attribute) {
                switch (cp[0].unicode()) {
                case u'"': out.append(u"&quot;"); return;
                case u'\'': out.append(u"&apos;"); return;
                case u'\t': out.append(u"&#9;"); return;
                case u'\n': out.append(u"&#10;"); return;
                default: break;
                }
            }
        }
        out.append(cp);
    });
    return out;
}

} // namespace

QString escapeAttribute(QStringView text) { return escape(text, Target::Attribute); }

QString escapeText(QStringView text) { return escape(text, Target::Text); }

QString removeInvalidXmlChars(QStringView in)
{
    QString out;
    out.reserve(in.size());
    forEachAllowed(in, [&](QStringView cp) { out.append(cp); });
    return out;
}

QString EscaparCaracteresXML(const QString& texto) { return escapeAttribute(texto); }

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
