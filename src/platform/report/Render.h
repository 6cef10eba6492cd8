#pragma once
// Drawing of laid-out pages: on any painter whose unit is one twip, to PDF,
// to a printer and to images.

#include "platform/report/Document.h"
#include "platform/report/PdfWriter.h"

#include <QImage>

class QPainter;
class QPrinter;
class QIODevice;

namespace nuv::report {

// Where a picture of the given size (pixels) prints in its box, twips; it
// is cut at the box when it reaches beyond.
QRectF pictureRect(const QRectF& box, const QSizeF& image, SizeMode mode);

// Paints one page; the painter's coordinates must be twips from the paper's
// top-left corner.
void paintPage(QPainter& painter, const Document& doc, int page);

// Writes the pages as PDF (1440 units per inch, so one unit is one twip).
// Text beyond the standard fonts goes through Qt's writer, which writes
// PDF 1.4 with the fonts it needs embedded and chooses its own picture
// compression: the settings then do not apply.
bool writePdf(const Document& doc, QIODevice& out, const QString& title = {}, const StandardPdfSettings& settings = {});

// Prints pages fromPage..toPage (1-based, -1: all) on a printer already set up.
bool printDocument(const Document& doc, QPrinter& printer, int fromPage = -1, int toPage = -1);

// One page as an image at the given resolution.
QImage pageImage(const Document& doc, int page, double dpi, QImage::Format format = QImage::Format_RGB32);

} // namespace nuv::report
