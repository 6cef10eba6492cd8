#pragma once
// Exports of laid-out pages to files. Every file is written under a temporary
// name and renamed into place, so a failed export leaves no half file.

#include "platform/report/Document.h"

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

struct XlsxOptions {
    bool multiSheet = true;     // one worksheet per page
    bool autoRowHeight = true;
    double minRowHeight = 0;    // twips
    double minColumnWidth = 0;  // twips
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
