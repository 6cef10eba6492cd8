#pragma once
// Exports of laid-out pages to files. Every file is written under a temporary
// name and renamed into place, so a failed export leaves no half file.

#include "platform/report/Document.h"
#include "platform/report/PdfWriter.h"

#include <QStringList>

namespace nuv::report {

struct ExportResult {
    bool ok = true;
    int code = 0; // 0 on success; otherwise a QFileDevice::FileError or 1000+ for format errors
    QString message;
    explicit operator bool() const { return ok; }
};

struct PdfOptions {
    QString title;
    StandardPdfSettings settings; // version and picture compression
};

struct TiffOptions {
    double dpi = 200;
};

struct TextOptions {
    QString delimiter;             // between the texts of one line; empty: a blank
    bool unicode = false;          // UTF-16 with a byte-order mark; otherwise UTF-8
    bool suppressEmptyLines = false;
    bool pageBreaks = true;        // form feed between pages
};

struct HtmlOptions {
    QString title;
    QString charset = QStringLiteral("utf-8");
};

// The pages as worksheet cells: a text goes in the row of its line and the
// column of its left edge. Libxlsxwriter writes Office Open XML only, so
// no older Excel version can be asked for.
struct XlsxOptions {
    bool multiSheet = true;       // one worksheet per page
    bool autoRowHeight = true;    // else every row at least minRowHeight
    double minRowHeight = 0;      // twips
    double minColumnWidth = 0;    // twips
    double borderSpace = 60;      // twips: edges closer than this make one column edge
    bool trimEmptySpace = true;   // else a gap between lines becomes an empty row of its height
    bool showMarginSpace = false; // the paper's margin as a first empty row and column
    bool pageBreaks = false;      // on one sheet, a page break where each page starts
    bool doubleBoundaries = false; // right edges make column edges too; a text spans to its own
};

ExportResult exportPdf(const Document& doc, const QString& path, const PdfOptions& options = {});
ExportResult exportTiff(const Document& doc, const QString& path, const TiffOptions& options = {});
ExportResult exportText(const Document& doc, const QString& path, const TextOptions& options = {});
ExportResult exportHtml(const Document& doc, const QString& path, const HtmlOptions& options = {});
ExportResult exportRtf(const Document& doc, const QString& path);
ExportResult exportXlsx(const Document& doc, const QString& path, const XlsxOptions& options = {});

// Multi-page baseline TIFF (RGB, PackBits) of the given images.
QByteArray encodeTiff(const QList<QImage>& pages);

} // namespace nuv::report
