#include "shell/forms/FiltrosTeclado.h"

#include <QString>

namespace nuv::forms {

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned codes.
constexpr char16_t kAltos[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

constexpr qint16 kEnter = 13;
constexpr qint16 kRetroceso = 8;
constexpr qint16 kEnieMayuscula = 209;
constexpr qint16 kN = 78;

const QString kDigitos = QStringLiteral("0123456789");
const QString kMayusculas = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZÑ");
const QString kMinusculas = QStringLiteral("abcdefghijklmnopqrstuvwxyzñ");

enum class Enie { Conserva, ComoN };

qint16 filtra(qint16 codigo, const QString& permitidos, bool ignoraMayusculas, Enie enie = Enie::Conserva)
{
    if (codigo == kEnter || codigo == kRetroceso)
        return codigo;
    const QChar c = caracterTecla(codigo);
    if (c.isNull())
        return 0;
    const bool esta = ignoraMayusculas
        ? permitidos.contains(c, Qt::CaseInsensitive) || permitidos.contains(c.toUpper()) || permitidos.contains(c.toLower())
        : permitidos.contains(c, Qt::CaseSensitive);
    if (!esta)
        return 0;
    if (enie == Enie::ComoN && codigo == kEnieMayuscula)
        return kN;
    return codigo;
}

} // namespace

int codigoTecla(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int i = 0; i < 32; ++i) {
        if (kAltos[i] != 0 && kAltos[i] == u)
            return 0x80 + i;
    }
    return -1;
}

QChar caracterTecla(int codigo)
{
    if (codigo < 0 || codigo > 0xFF)
        return {};
    if (codigo >= 0x80 && codigo < 0xA0)
        return kAltos[codigo - 0x80] ? QChar(kAltos[codigo - 0x80]) : QChar();
    return QChar(char16_t(codigo));
}

qint16 MayusculaTecla(qint16 codigo)
{
    const QChar c = caracterTecla(codigo);
    if (c.isNull())
        return codigo;
    const QString mayus = QString(c).toUpper();
    if (mayus.size() != 1)
        return codigo; // ß has no single capital
    const int r = codigoTecla(mayus.at(0));
    return r < 0 ? codigo : qint16(r);
}

qint16 FiltraNumeros(qint16 codigo)
{
    return filtra(codigo, kDigitos, true);
}

qint16 FiltraTexto(qint16 codigo)
{
    static const QString s = kDigitos + kMinusculas + kMayusculas + QStringLiteral("áéíóú \"#$%&'()*+,-./:@[]_");
    return filtra(codigo, s, true);
}

qint16 FiltraRFC(qint16 codigo)
{
    static const QString s = kDigitos + kMinusculas + kMayusculas + QStringLiteral("&");
    return filtra(codigo, s, true);
}

qint16 SoloLetrasSinEspacio(qint16 codigo)
{
    return filtra(codigo, kMayusculas, false);
}

qint16 SoloNumerosLetras(qint16 codigo)
{
    static const QString s = kDigitos + kMayusculas + QStringLiteral("/-+*. ");
    return filtra(codigo, s, false);
}

qint16 SoloLetras(qint16 codigo)
{
    static const QString s = kMayusculas + QStringLiteral("/-+*. ");
    return filtra(codigo, s, false);
}

qint16 SoloNumeros(qint16 codigo)
{
    return filtra(codigo, kDigitos, false);
}

qint16 SoloNumLetrasSinEspacio(qint16 codigo)
{
    static const QString s = kDigitos + QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ-/");
    return filtra(codigo, s, false);
}

qint16 SoloNumerosCalculos(qint16 codigo)
{
    static const QString s = kDigitos + QStringLiteral(".");
    return filtra(codigo, s, false);
}

qint16 SoloURL(qint16 codigo)
{
    static const QString s = kDigitos + kMayusculas + QStringLiteral("/-");
    return filtra(codigo, s, false, Enie::ComoN);
}

qint16 SoloDominio(qint16 codigo)
{
    static const QString s = kDigitos + kMinusculas + kMayusculas + QStringLiteral("-./");
    return filtra(codigo, s, false, Enie::ComoN);
}

qint16 SoloMail(qint16 codigo)
{
    static const QString s = QStringLiteral("@") + kMinusculas + kMayusculas + kDigitos
        + QStringLiteral("!#$%&'*+-/=?^_{}~.");
    return filtra(codigo, s, false, Enie::ComoN);
}

} // namespace nuv::forms
