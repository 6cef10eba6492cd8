#include "platform/report/Fonts.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTextLayout>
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
    const QRectF box(0, 0, std::max(1.0, width), 1e9);
    if (!wordWrap)
        return fm.boundingRect(box, Qt::TextSingleLine, text).height();
    // Words wrap as the renderer wraps them: a word wider than the box (a seal,
    // a long key) breaks where the box ends instead of running past it. The
    // height is that of the lines so made, measured as before.
    bool overlong = false;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        overlong = overlong || fm.horizontalAdvance(word) > box.width();
    if (!overlong)
        return fm.boundingRect(box, Qt::TextWordWrap, text).height();
    const QString plain = QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(plain, makeFont(spec));
    layout.setTextOption(textOption(Qt::AlignLeft | Qt::AlignTop, true));
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        lines << plain.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return fm.boundingRect(box, Qt::TextWordWrap, lines.join(QLatin1Char('\n'))).height();
}

QTextOption textOption(Qt::Alignment alignment, bool wordWrap)
{
    QTextOption o(alignment);
    o.setWrapMode(wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    return o;
}

} // namespace nuv::report
