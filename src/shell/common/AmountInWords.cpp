#include "shell/common/AmountInWords.h"

#include "platform/text/Format.h"
#include "platform/text/Trim.h"

namespace nuv::shell {

namespace {

const char *const kUnidades[10] = {"", " UN", " DOS", " TRES", " CUATRO", " CINCO", " SEIS", " SIETE", " OCHO", " NUEVE"};
const char *const kDieces[10] = {"", " ONCE", " DOCE", " TRECE", " CATORCE", " QUINCE", " DIECISEIS", " DIECISIETE",
                                 " DIECIOCHO", " DIECINUEVE"};
const char *const kDecenas[10] = {"", "", " VEINTE", " TREINTA", " CUARENTA", " CINCUENTA", " SESENTA", " SETENTA",
                                  " OCHENTA", " NOVENTA"};
const char *const kCentenas[10] = {"", "", " DOSCIENTOS", " TRESCIENTOS", " CUATROCIENTOS", " QUINIENTOS",
                                   " SEISCIENTOS", " SETECIENTOS", " OCHOCIENTOS", " NOVECIENTOS"};

// The entry without its leading blank, to join " VEINTI".
QString pegado(const char *entrada) { return QString::fromLatin1(entrada + 1); }

// Hundreds of a group below the millions; "CIEN" alone, with the group's
// word, when the tens and units are both zero.
QString centenas(int n, bool dosCeros, const char *grupo)
{
    if (n == 1 && !dosCeros)
        return QStringLiteral(" CIENTO");
    QString w = n == 1 ? QStringLiteral(" CIEN") : QString::fromLatin1(kCentenas[n]);
    if (dosCeros)
        w += QLatin1String(grupo);
    return w;
}

// Tens of a group below the millions; a teen takes the next digit too.
QString decenas(int n, int siguiente, const char *grupo)
{
    if (n == 1)
        return (siguiente == 0 ? QStringLiteral(" DIEZ") : QString::fromLatin1(kDieces[siguiente])) + QLatin1String(grupo);
    if (n == 2 && siguiente != 0)
        return QStringLiteral(" VEINTI");
    return QString::fromLatin1(kDecenas[n]) + (siguiente == 0 ? QLatin1String(grupo) : QLatin1String());
}

// Units of a group, joined to " VEINTI" or after " Y".
QString unidades(int n, int decena)
{
    if (decena == 2)
        return pegado(kUnidades[n]);
    return QLatin1String(decena != 0 ? " Y" : "") + QLatin1String(kUnidades[n]);
}

// Spells nine digits (hundreds of millions down to units) position by
// position; a teen or "CIEN" consumes the next position too.
QString deletrear(const QString &d)
{
    auto dig = [&d](int pos) { return d[pos - 1].unicode() - u'0'; }; // 1-based
    QString w;
    for (int p = 1; p <= 9; ++p) {
        const int n = dig(p);
        if (n == 0)
            continue;
        const bool siguienteCero = p < 9 && dig(p + 1) == 0;
        const bool dosCeros = p < 8 && dig(p + 1) == 0 && dig(p + 2) == 0;
        switch (p) {
        case 1: { // hundreds of millions: "CIEN"/"CIENTO" without the blank
            const QString c = centenas(n, dosCeros, " MILLONES");
            w += n == 1 ? c.mid(1) : c;
            break;
        }
        case 2: // tens of millions
        case 5: // tens of thousands
        case 8: // tens
            w += decenas(n, dig(p + 1), p == 2 ? " MILLONES" : (p == 5 ? " MIL" : ""));
            if (p == 2 && n >= 3 && !siguienteCero)
                w += QLatin1String(" Y"); // the millions entry follows
            if (n == 1 && !siguienteCero)
                ++p; // the teen took the units
            break;
        case 3: { // units of millions
            if (n == 1 && dig(1) == 0 && dig(2) == 0) {
                w += QLatin1String("UN MILLON");
            } else {
                const QString entrada = QLatin1String(kUnidades[n]) + QLatin1String(" MILLONES");
                w += dig(2) == 2 ? entrada.mid(1) : entrada;
            }
            break;
        }
        case 4: // hundreds of thousands
        case 7: // hundreds
            w += centenas(n, dosCeros, p == 4 ? " MIL" : "");
            break;
        case 6: // units of thousands
        case 9: // units
            w += unidades(n, dig(p - 1));
            if (p == 6)
                w += QLatin1String(" MIL");
            break;
        default:
            break;
        }
    }
    return w;
}

} // namespace

QString ImporteConLetra(const text::Decimal &importe, const QString &moneda)
{
    // Nine integer digits for amounts below one thousand million; the
    // thousands of millions, when present, come first.
    const QString cifra = text::Format(importe.abs(), QStringLiteral("000000000.00"));
    const QString entero = cifra.left(cifra.size() - 3);
    const QString centavos = cifra.right(2);
    QString palabras;
    if (entero.size() <= 9) {
        palabras = deletrear(entero);
    } else if (entero.size() <= 12) {
        // Thousands of millions: the millions count (up to 999,999) spelled as
        // thousands, then "MILLONES", then the rest below one million.
        const QString millones = entero.left(entero.size() - 6).rightJustified(9, u'0');
        palabras = deletrear(millones) + QLatin1String(" MILLONES") + deletrear(QStringLiteral("000") + entero.right(6));
    } else {
        return {};
    }
    const QString palabra = text::vbTrim(moneda).toUpper();
    if (palabra == u"PESOS")
        return u'(' + palabras + QLatin1String(" PESOS ") + centavos + QLatin1String("/100 M.N.)");
    return palabras + u' ' + centavos + QLatin1String("/100 ") + palabra;
}

QString PalabraMoneda(const QString &claveMoneda)
{
    const QString clave = claveMoneda.trimmed().toUpper();
    if (clave == u"MXN")
        return QStringLiteral("PESOS");
    if (clave == u"USD")
        return QStringLiteral("DOLARES");
    if (clave == u"EUR")
        return QStringLiteral("EUROS");
    return {};
}

} // namespace nuv::shell
