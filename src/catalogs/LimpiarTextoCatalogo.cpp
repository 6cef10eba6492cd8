#include "catalogs/LimpiarTextoCatalogo.h"

namespace nuv::catalogs {

QString LimpiarTextoCatalogo(const QString& texto)
{
    // One pass: no replacement yields a character another one touches, so
    // mapping each character once equals the replacements made one by one.
    // Written in place into a buffer of the input's size, then cut.
    QString out(texto.size(), Qt::Uninitialized);
    QChar* const inicio = out.data();
    QChar* d = inicio;
    for (const QChar qc : texto) {
        char16_t c = qc.unicode();
        switch (c) {
        case u'\r': case u'\t': case 0x0B: case 0x00F8: case 0x08: case u'`': case u'\n':
        case u'\'': case 0x00B4: case 0x2019: case 0x201C: case 0x201D:
            continue;
        case 0x00C1: case 0x00C0: c = u'A'; break;
        case 0x00C9: case 0x00C8: c = u'E'; break;
        case 0x00CD: case 0x00CC: c = u'I'; break;
        case 0x00D3: case 0x00D2: c = u'O'; break;
        case 0x00DA: case 0x00D9: c = u'U'; break;
        case 0x00B0: case 0x00BA: c = u'o'; break;
        case 0x00AA: c = u'a'; break;
        default: break;
        }
        if (c == u' ' && (d == inicio || d[-1] == u' '))
            continue; // leading blanks and runs of blanks
        *d++ = QChar(c);
    }
    if (d != inicio && d[-1] == u' ')
        --d;
    out.truncate(qsizetype(d - inicio));
    return out;
}

} // namespace nuv::catalogs
