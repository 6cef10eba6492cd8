/*
 * Checks the shape of Mexican RFC and CURP keys and answers true when the text is wrong. Two
 * checks share formatoRFC, which walks the whole text position by position; the other two use
 * regular expressions that are not anchored, so extra text around a matching key passes.
 */
#include "shell/common/TaxIdChecks.h"

#include "platform/text/Trim.h"

#include <QRegularExpression>

namespace nuv::shell {

namespace {

// Ñ is accepted only as a capital, whatever the case mode.
bool isRfcLetter(QChar c, Qt::CaseSensitivity cs, bool conEnie)
{
    return (c >= u'A' && c <= u'Z') || (cs == Qt::CaseInsensitive && c >= u'a' && c <= u'z') || c == u'&' ||
           (conEnie && c == u'Ñ');
}
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool formatoRFC(const QString &rfc, Qt::CaseSensitivity cs, bool conEnie)
{
    const qsizetype n = rfc.size();
    if (n != 12 && n != 13)
        return true;
    // For ABC010203XY1, 12 characters, the digits are positions 3 to 8 counted from 0; with 13
    // they are 4 to 9.
    const int letters = n == 12 ? 3 : 4; // then six digits, then three free
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = rfc[i];
        bool ok;
        if (i < letters)
            ok = isRfcLetter(c, cs, conEnie);
        else if (i < letters + 6)
            ok = isDigit(c);
        else
            ok = isRfcLetter(c, cs, conEnie) || isDigit(c);
        if (!ok)
            return true;
    }
    return false;
}

} // namespace

bool ValidaFormatoRFC(const QString &rfc, Qt::CaseSensitivity cs) { return formatoRFC(rfc, cs, false); }

bool ValidaFormatoRFCConEnie(const QString &rfc) { return formatoRFC(rfc, Qt::CaseSensitive, true); }

bool ValidaRFCExpresion(const QString &rfc)
{
    // The trim serves only this length test; the pattern runs on the text as given.
    if (text::vbTrim(rfc).size() < 2)
        return true;
    // Commas inside the classes are members, as in the pattern this check
    // has always used; the month and day are bounded only by their tens.
    static const QRegularExpression pattern(QStringLiteral(
        "[A-Z,Ñ&]{3,4}[0-9]{2}[0-1][0-9][0-3][0-9][A-Z,0-9][A-Z,0-9][0-9,A-Z]"));
    return !pattern.match(rfc).hasMatch();
}

bool ValidaCURP(const QString &curp)
{
    static const QRegularExpression pattern(QStringLiteral(
        "[A-Z][A,E,I,O,U,X][A-Z]{2}[0-9]{2}[0-1][0-9][0-3][0-9][M,H][A-Z]{2}"
        "[B,C,D,F,G,H,J,K,L,M,N,Ñ,P,Q,R,S,T,V,W,X,Y,Z]{3}[0-9,A-Z][0-9]"));
    return !pattern.match(curp).hasMatch();
}

} // namespace nuv::shell
