#include "platform/report/Export.h"

#include "platform/report/Render.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringConverter>
#include <QTemporaryFile>
#include <QtEndian>
#include <cstdio>
#include <map>
#include <xlsxwriter.h>

namespace nuv::report {

namespace {

constexpr int FormatError = 1000;

ExportResult failure(int code, const QString& message)
{
    return ExportResult{false, code, message};
}

// Writes through a QSaveFile: the target appears only when everything was written.
ExportResult save(const QString& path, const std::function<bool(QIODevice&, QString&)>& write)
{
    if (path.trimmed().isEmpty())
        return failure(QFileDevice::OpenError, QStringLiteral("No se indicó el nombre del archivo"));
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return failure(f.error(), QStringLiteral("No se pudo crear el archivo %1: %2").arg(path, f.errorString()));
    QString error;
    if (!write(f, error)) {
        f.cancelWriting();
        return failure(f.error() != QFileDevice::NoError ? int(f.error()) : FormatError,
                       error.isEmpty() ? f.errorString() : error);
    }
    if (!f.commit())
        return failure(f.error(), QStringLiteral("No se pudo escribir el archivo %1: %2").arg(path, f.errorString()));
    return {};
}

QByteArray encodeText(const QString& text, bool unicode)
{
    if (!unicode)
        return text.toUtf8();
    QStringEncoder enc(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    return enc.encode(text);
}

void packBits(const uchar* row, int n, QByteArray& out)
{
    int i = 0;
    while (i < n) {
        int j = i + 1;
        while (j < n && j - i < 128 && row[j] == row[i])
            ++j;
        if (j - i >= 2) {
            out.append(char(257 - (j - i)));
            out.append(char(row[i]));
            i = j;
            continue;
        }
        const int start = i;
        while (i < n && i - start < 128 && !(i + 1 < n && row[i] == row[i + 1]))
            ++i;
        out.append(char(i - start - 1));
        out.append(reinterpret_cast<const char*>(row + start), i - start);
    }
}

void put16(QByteArray& b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}

void put32(QByteArray& b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}

void patch32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

QString htmlEscape(const QString& s)
{
    return s.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

QString rtfEscape(const QString& s)
{
    QString out;
    for (const QChar c : s) {
        const ushort u = c.unicode();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            out += QLatin1Char('\\') + c;
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\line ");
        else if (u < 128)
            out += c;
        else
            out += QStringLiteral("\\u%1?").arg(qint16(u));
    }
    return out;
}

} // namespace

QByteArray encodeTiff(const QList<QImage>& pages)
{
    QByteArray out("II*\0", 4);
    put32(out, 0); // first IFD, patched below
    qsizetype nextPointer = 4;
    for (const QImage& source : pages) {
        const QImage img = source.convertToFormat(QImage::Format_RGB888);
        const quint32 w = quint32(img.width());
        const quint32 h = quint32(img.height());
        const quint32 dataOffset = quint32(out.size());
        for (int y = 0; y < img.height(); ++y)
            packBits(img.constScanLine(y), int(w * 3), out);
        const quint32 dataSize = quint32(out.size()) - dataOffset;
        if (out.size() % 2)
            out.append('\0');
        const quint32 bpsOffset = quint32(out.size());
        put16(out, 8), put16(out, 8), put16(out, 8), put16(out, 0);
        const quint32 resOffset = quint32(out.size());
        const quint32 dpi = quint32(qRound(img.dotsPerMeterX() * 0.0254));
        put32(out, dpi ? dpi : 200), put32(out, 1), put32(out, dpi ? dpi : 200), put32(out, 1);

        patch32(out, nextPointer, quint32(out.size()));
        struct Entry {
            quint16 tag, type;
            quint32 count, value;
        };
        const Entry entries[] = {
            {256, 4, 1, w},           {257, 4, 1, h},         {258, 3, 3, bpsOffset}, {259, 3, 1, 32773},
            {262, 3, 1, 2},           {273, 4, 1, dataOffset}, {277, 3, 1, 3},        {278, 4, 1, h},
            {279, 4, 1, dataSize},    {282, 5, 1, resOffset}, {283, 5, 1, resOffset + 8}, {296, 3, 1, 2},
        };
        put16(out, quint16(std::size(entries)));
        for (const Entry& e : entries) {
            put16(out, e.tag);
            put16(out, e.type);
            put32(out, e.count);
            if (e.type == 3 && e.count == 1) {
                put16(out, quint16(e.value));
                put16(out, 0);
            } else {
                put32(out, e.value);
            }
        }
        nextPointer = out.size();
        put32(out, 0);
    }
    return out;
}

ExportResult exportPdf(const Document& doc, const QString& path, const PdfOptions& options)
{
    return save(path, [&](QIODevice& dev, QString& error) {
        if (!writePdf(doc, dev, options.title, options.settings)) {
            error = QStringLiteral("No se pudo generar el PDF");
            return false;
        }
        return true;
    });
}

ExportResult exportTiff(const Document& doc, const QString& path, const TiffOptions& options)
{
    QList<QImage> images;
    for (int p = 0; p < doc.pageCount(); ++p)
        images.append(pageImage(doc, p, options.dpi, QImage::Format_RGB888));
    const QByteArray bytes = encodeTiff(images);
    return save(path, [&](QIODevice& dev, QString&) { return dev.write(bytes) == bytes.size(); });
}

ExportResult exportText(const Document& doc, const QString& path, const TextOptions& options)
{
    QStringList pages;
    const QString sep = options.delimiter.isEmpty() ? QStringLiteral(" ") : options.delimiter;
    for (int p = 0; p < doc.pageCount(); ++p) {
        QStringList lines;
        double lastBottom = -1;
        const PageRef held = doc.page(p);
        for (const auto& row : Document::textRows(*held)) {
            // A gap of more than a line's height reads as a blank line.
            if (!options.suppressEmptyLines && lastBottom >= 0 && row.front()->rect.top() - lastBottom > 240)
                lines << QString();
            QStringList cells;
            for (const Item* it : row) {
                cells << it->text;
                lastBottom = std::max(lastBottom, it->rect.bottom());
            }
            lines << cells.join(sep);
        }
        pages << lines.join(QStringLiteral("\r\n"));
    }
    const QString text = pages.join(options.pageBreaks ? QStringLiteral("\r\n\f") : QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QByteArray bytes = encodeText(text, options.unicode);
    return save(path, [&](QIODevice& dev, QString&) { return dev.write(bytes) == bytes.size(); });
}

ExportResult exportHtml(const Document& doc, const QString& path, const HtmlOptions& options)
{
    // 15 twips per CSS pixel.
    auto px = [](double twips) { return QString::number(twips / 15.0, 'f', 1); };
    QString html;
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"%1\"><title>%2</title>\n")
                .arg(options.charset.toHtmlEscaped(), htmlEscape(options.title.isEmpty() ? doc.title : options.title));
    html += QStringLiteral("<style>.page{position:relative;margin:8px auto;background:#fff;box-shadow:0 0 4px #888;"
                           "overflow:hidden}.page>*{position:absolute;margin:0;overflow:hidden}</style></head>\n"
                           "<body style=\"background:#ddd\">\n");
    for (int p = 0; p < doc.pageCount(); ++p) {
        html += QStringLiteral("<div class=\"page\" style=\"width:%1px;height:%2px\">\n")
                    .arg(px(doc.paperSize.width()), px(doc.paperSize.height()));
        const PageRef held = doc.page(p);
        for (const Item& it : held->items) {
            const QRectF r = it.rect.normalized();
            const QString box = QStringLiteral("left:%1px;top:%2px;width:%3px;height:%4px;")
                                    .arg(px(r.left()), px(r.top()), px(r.width()), px(r.height()));
            switch (it.kind) {
            case Item::Kind::Text: {
                const QString align = it.alignment & Qt::AlignRight    ? QStringLiteral("right")
                    : it.alignment & Qt::AlignHCenter                  ? QStringLiteral("center")
                                                                       : QStringLiteral("left");
                html += QStringLiteral("<div style=\"%1font-family:'%2';font-size:%3pt;%4%5text-align:%6;color:%7;%8\">%9</div>\n")
                            .arg(box, it.font.family.toHtmlEscaped(), QString::number(it.font.size),
                                 it.font.bold ? QStringLiteral("font-weight:bold;") : QString(),
                                 it.font.italic ? QStringLiteral("font-style:italic;") : QString(), align,
                                 it.foreColor.name(),
                                 it.backColor.isValid() ? QStringLiteral("background:%1;").arg(it.backColor.name()) : QString(),
                                 htmlEscape(it.text));
                break;
            }
            case Item::Kind::Picture: {
                QByteArray png;
                QBuffer buf(&png);
                buf.open(QIODevice::WriteOnly);
                it.image.save(&buf, "PNG");
                html += QStringLiteral("<img style=\"%1object-fit:%2\" src=\"data:image/png;base64,%3\">\n")
                            .arg(box, it.sizeMode == SizeMode::Stretch ? QStringLiteral("fill") : QStringLiteral("contain"),
                                 QString::fromLatin1(png.toBase64()));
                break;
            }
            case Item::Kind::Line: {
                // Lines are drawn as thin boxes: horizontal or vertical in practice.
                const double t = std::max(1.0, it.lineWidth);
                const QRectF l = r.height() < r.width() ? QRectF(r.left(), r.top(), r.width(), t) : QRectF(r.left(), r.top(), t, r.height());
                html += QStringLiteral("<div style=\"left:%1px;top:%2px;width:%3px;height:%4px;background:%5\"></div>\n")
                            .arg(px(l.left()), px(l.top()), px(std::max(15.0, l.width())), px(std::max(15.0, l.height())),
                                 it.foreColor.name());
                break;
            }
            case Item::Kind::Box:
                html += QStringLiteral("<div style=\"%1box-sizing:border-box;%2%3\"></div>\n")
                            .arg(box,
                                 it.lineWidth > 0 ? QStringLiteral("border:1px solid %1;").arg(it.foreColor.name()) : QString(),
                                 it.backColor.isValid() ? QStringLiteral("background:%1;").arg(it.backColor.name()) : QString());
                break;
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    QStringEncoder enc(options.charset.toUtf8().constData());
    const QByteArray bytes = enc.isValid() ? QByteArray(enc.encode(html)) : html.toUtf8();
    return save(path, [&](QIODevice& dev, QString&) { return dev.write(bytes) == bytes.size(); });
}

ExportResult exportRtf(const Document& doc, const QString& path)
{
    QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs20\n");
    for (int p = 0; p < doc.pageCount(); ++p) {
        if (p > 0)
            rtf += QStringLiteral("\\page\n");
        const PageRef held = doc.page(p);
        for (const auto& row : Document::textRows(*held)) {
            QStringList cells;
            for (const Item* it : row) {
                QString cell = rtfEscape(it->text);
                if (it->font.bold)
                    cell = QStringLiteral("{\\b %1}").arg(cell);
                cells << cell;
            }
            rtf += cells.join(QStringLiteral("\\tab ")) + QStringLiteral("\\par\n");
        }
    }
    rtf += QStringLiteral("}\n");
    const QByteArray bytes = rtf.toLatin1();
    return save(path, [&](QIODevice& dev, QString&) { return dev.write(bytes) == bytes.size(); });
}

ExportResult exportXlsx(const Document& doc, const QString& path, const XlsxOptions& options)
{
    if (path.trimmed().isEmpty())
        return failure(QFileDevice::OpenError, QStringLiteral("No se indicó el nombre del archivo"));
    const QFileInfo target(path);
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return failure(tmp.error(), QStringLiteral("No se pudo crear el archivo %1: %2").arg(path, tmp.errorString()));
    const QByteArray tmpName = QFile::encodeName(tmp.fileName());
    tmp.close();

    lxw_workbook* wb = workbook_new(tmpName.constData());
    if (!wb)
        return failure(FormatError, QStringLiteral("No se pudo crear el libro %1").arg(path));
    const double tolerancia = std::max(0.0, options.borderSpace);
    lxw_worksheet* ws = nullptr;
    lxw_row_t nextRow = 0;
    // Rows where a page starts on a shared sheet, for the page breaks (the
    // list ends with 0).
    std::vector<lxw_row_t> breaks;
    auto closeSheet = [&] {
        if (ws && !breaks.empty()) {
            breaks.push_back(0);
            worksheet_set_h_pagebreaks(ws, breaks.data());
        }
        breaks.clear();
    };
    for (int p = 0; p < std::max(1, doc.pageCount()); ++p) {
        if (!ws || options.multiSheet) {
            closeSheet();
            const QByteArray sheet = QStringLiteral("Hoja%1").arg(p + 1).toUtf8();
            ws = workbook_add_worksheet(wb, sheet.constData());
            nextRow = 0;
        }
        if (p >= doc.pageCount())
            break;
        if (nextRow > 0)
            breaks.push_back(nextRow);
        const PageRef held = doc.page(p);
        const auto rows = Document::textRows(*held);
        // Column edges: the texts' left edges (and right ones with double
        // boundaries), those within the border space of each other as one;
        // the paper's edge first when the margin shows.
        std::vector<double> edges;
        double right = 0;
        for (const auto& r : rows)
            for (const Item* it : r) {
                edges.push_back(it->rect.left());
                if (options.doubleBoundaries)
                    edges.push_back(it->rect.right());
                right = std::max(right, it->rect.right());
            }
        std::sort(edges.begin(), edges.end());
        std::vector<double> columns;
        if (options.showMarginSpace)
            columns.push_back(0);
        for (double l : edges)
            if (columns.empty() || l - columns.back() > tolerancia)
                columns.push_back(l);
        auto columnOf = [&](double x) {
            auto it = std::upper_bound(columns.begin(), columns.end(), x + tolerancia);
            return lxw_col_t(std::max<std::ptrdiff_t>(0, (it - columns.begin()) - 1));
        };
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const double next = c + 1 < columns.size() ? columns[c + 1] : std::max(right, columns[c]);
            const double width = std::max(options.minColumnWidth, next - columns[c]);
            if (width > 0)
                worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width / 105.0, nullptr);
        }
        auto emptyRow = [&](double twips) {
            worksheet_set_row(ws, nextRow, twips / 20.0, nullptr);
            ++nextRow;
        };
        double lastBottom = 0;
        bool firstLine = true;
        for (const auto& r : rows) {
            double top = r.front()->rect.top(), bottom = r.front()->rect.bottom();
            for (const Item* it : r) {
                top = std::min(top, it->rect.top());
                bottom = std::max(bottom, it->rect.bottom());
            }
            // The empty space above the line (the top margin above the
            // first), kept as a row of its height.
            const bool keep = firstLine ? options.showMarginSpace : !options.trimEmptySpace;
            if (keep && top - lastBottom > tolerancia)
                emptyRow(top - lastBottom);
            firstLine = false;
            lastBottom = bottom;
            struct Cell {
                QString text;
                lxw_col_t last;
            };
            std::map<lxw_col_t, Cell> cells;
            for (const Item* it : r) {
                const lxw_col_t first = columnOf(it->rect.left());
                // With double boundaries a text spans the columns up to its right edge.
                lxw_col_t last = first;
                if (options.doubleBoundaries) {
                    const lxw_col_t end = columnOf(it->rect.right());
                    last = end > first ? lxw_col_t(end - 1) : first;
                }
                Cell& cell = cells[first];
                cell.text = cell.text.isEmpty() ? it->text : cell.text + QLatin1Char(' ') + it->text;
                cell.last = std::max(cell.last, last);
            }
            for (const auto& [col, cell] : cells) {
                const QByteArray text = cell.text.toUtf8();
                // Never over the next text's cell.
                const auto next = cells.upper_bound(col);
                const lxw_col_t last = next == cells.end() ? cell.last : std::min(cell.last, lxw_col_t(next->first - 1));
                if (last > col)
                    worksheet_merge_range(ws, nextRow, col, nextRow, last, text.constData(), nullptr);
                else
                    worksheet_write_string(ws, nextRow, col, text.constData(), nullptr);
            }
            if (!options.autoRowHeight)
                worksheet_set_row(ws, nextRow, std::max(options.minRowHeight, bottom - top) / 20.0, nullptr);
            ++nextRow;
        }
    }
    if (options.pageBreaks && !options.multiSheet)
        closeSheet();
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR) {
        QFile::remove(tmp.fileName());
        return failure(FormatError + int(err), QStringLiteral("No se pudo escribir el libro %1: %2")
                                                   .arg(path, QString::fromUtf8(lxw_strerror(err))));
    }
    QFile::setPermissions(tmp.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther);
    // rename() replaces the target in one step.
    if (std::rename(tmpName.constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(tmp.fileName());
        return failure(QFileDevice::RenameError, QStringLiteral("No se pudo escribir el archivo %1").arg(path));
    }
    tmp.setAutoRemove(false);
    return {};
}

} // namespace nuv::report
