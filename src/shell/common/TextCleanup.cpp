#include "shell/common/TextCleanup.h"

#include "platform/text/Trim.h"

#include <QVarLengthArray>

namespace nuv::shell {

namespace {

// One pass over the text does the whole replacement table: every target is
// a single character and no replacement produces another target, so the
// result equals applying the steps one after the other.
QString limpiar(const QString &texto, bool xml)
{
    const QString s = text::vbTrim(texto);
    // Written straight into a buffer (a character gives at most two), made
    // a text only when something changed.
    QVarLengthArray<QChar, 256> out(s.size() * 2);
    QChar *const inicio = out.data();
    QChar *d = inicio;
    for (const QChar c : s) {
        switch (c.unicode()) {
        case 0x000D: // carriage return
        case 0x0009: // tab
        case 0x000B: // vertical tab
        case 0x00F8: // ø
        case 0x00D8: // Ø
        case 0x0008: // backspace
        case 0x0060: // grave accent
        case 0x000A: // line feed
            continue;
        case 0x00F1: // ñ
            *d++ = xml ? QChar(0x00D1) : c;
            continue;
        case 0x00E0: // à è ì ò ù
        case 0x00E8:
        case 0x00EC:
        case 0x00F2:
        case 0x00F9:
            *d++ = QChar(c.unicode() - 0x20);
            continue;
        case 0x00AA: // ª
            *d++ = u'a';
            continue;
        case 0x00BA: // º
            *d++ = u'o';
            continue;
        case 0x00B4: // acute accent
        case 0x2019: // right single quotation mark
            *d++ = u'\'';
            *d++ = u'\'';
            continue;
        case 0x201C: // left double quotation mark
            *d++ = u'"';
            continue;
        case 0x2013: // en dash
            *d++ = xml ? QChar(u'-') : c;
            continue;
        default:
            // Runs of spaces become one, also at either end: only the spaces
            // that were at the ends before the removals are trimmed.
            if (c == u' ' && d != inicio && d[-1] == u' ')
                continue;
            *d++ = c;
        }
    }
    const qsizetype n = d - inicio;
    // Nothing cleaned: the text as it came, without a copy.
    if (n > 0 && n == s.size() && QStringView(inicio, n) == QStringView(s))
        return s;
    return QString(inicio, n);
}

} // namespace

QString LimpiarTextoXML(const QString &texto) { return limpiar(texto, true); }

QString LimpiarTextoCadena(const QString &texto) { return limpiar(texto, false); }

QString LimpiaNumero(const QString &texto)
{
    QString kept;
    for (const QChar c : texto) {
        if (c == u',' || (c >= u'0' && c <= u'9'))
            kept.append(c);
    }
    return kept.isEmpty() ? texto : kept;
}

QString DuplicaComillas(const QString &texto)
{
    QString out = texto;
    out.replace(u'\'', QStringLiteral("''"));
    return out;
}

} // namespace nuv::shell
