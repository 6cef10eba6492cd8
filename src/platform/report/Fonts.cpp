#include "platform/report/Fonts.h"

#include <QFontMetricsF>
#include <cmath>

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

QFont makeFont(const FontSpec& spec)
{
    QFont f(mapFontFamily(spec.family));
    f.setPixelSize(std::max(1, int(std::lround(spec.size * 20))));
    f.setBold(spec.bold);
    f.setItalic(spec.italic);
    f.setUnderline(spec.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::ForceOutline);
    return f;
}

double textHeight(const QString& text, const FontSpec& spec, double width, bool wordWrap)
{
    const QFontMetricsF fm(makeFont(spec));
    if (text.isEmpty())
        return fm.height();
    const int flags = wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine;
    return fm.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e9), flags, text).height();
}

} // namespace nuv::report
