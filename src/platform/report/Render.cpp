/*
 * Draws laid-out pages through QPainter in twips, 1440 to the inch, and sends them to a PDF, a
 * printer or an image. The three outputs share paintPage and differ in how they bring a twip to
 * the device: the PDF writer runs at 1440 units per inch, while the printer and the image scale
 * the painter by their resolution over 1440. A PDF goes to the standard-font writer when that can
 * print the whole document, and through QPdfWriter otherwise.
 */
#include "platform/report/Render.h"

#include "platform/report/Fonts.h"
#include "platform/report/PdfWriter.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace nuv::report {

QRectF pictureRect(const QRectF& box, const QSizeF& image, SizeMode mode)
{
    switch (mode) {
    case SizeMode::Stretch: return box;
    case SizeMode::Zoom: {
        // The largest size of the picture's own proportions that fits, then centred: a 100 by 100
        // picture in a 3000 by 1500 box prints 1500 by 1500, 750 in from the left.
        QSizeF s = image;
        s.scale(box.size(), Qt::KeepAspectRatio);
        return QRectF(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2, s.width(),
                      s.height());
    }
    case SizeMode::Clip: break;
    }
    // Clip: drawn at its own size (96 dpi is 15 twips a pixel), cut at the box.
    return QRectF(box.topLeft(), image * 15.0);
}

namespace {

void drawImage(QPainter& p, const QRectF& box, const QImage& img, SizeMode mode)
{
    if (img.isNull())
        return;
    p.save();
    // The clip narrows whatever clip is already in force, and the restore below lifts it so that
    // the next item is not cut at this box.
    p.setClipRect(box, Qt::IntersectClip);
    p.drawImage(pictureRect(box, img.size(), mode), img);
    p.restore();
}

} // namespace

// A page out of range paints nothing, which writePdf and pageImage rely on for a blank sheet. The
// watermark goes first, so the items lie over it.
void paintPage(QPainter& p, const Document& doc, int page)
{
    if (page < 0 || page >= doc.pageCount())
        return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Pictures keep every pixel: a QR code must read as it was made.
    p.setRenderHint(QPainter::LosslessImageRendering);
    if (!doc.watermark.isNull())
        drawImage(p, QRectF(QPointF(0, 0), doc.paperSize), doc.watermark, doc.watermarkSizeMode);
    const PageRef held = doc.page(page);
    for (const Item& it : held->items) {
        switch (it.kind) {
        case Item::Kind::Text:
            if (it.backColor.isValid())
                p.fillRect(it.rect, it.backColor);
            p.setPen(it.foreColor);
            drawText(p, it.rect, it.text, it.font, it.alignment, it.wordWrap);
            break;
        case Item::Kind::Picture:
            if (it.backColor.isValid())
                p.fillRect(it.rect, it.backColor);
            drawImage(p, it.rect, it.image, it.sizeMode);
            break;
        case Item::Kind::Line:
            // At least one twip wide: a pen of width 0 is cosmetic in Qt and would be one device
            // pixel at any scale. For a box, a width of 0 means no outline instead.
            p.setPen(QPen(it.foreColor, std::max(1.0, it.lineWidth)));
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            break;
        case Item::Kind::Box:
            p.setBrush(it.backColor.isValid() ? QBrush(it.backColor) : QBrush(Qt::NoBrush));
            p.setPen(it.lineWidth > 0 ? QPen(it.foreColor, it.lineWidth) : QPen(Qt::NoPen));
            p.drawRect(it.rect);
            p.setBrush(Qt::NoBrush);
            break;
        }
    }
    p.restore();
}

namespace {

// A picture through JPEG of the given quality, its transparency kept;
// black-and-white pictures stay as they are.
QImage comoJpeg(const QImage& img, int calidad)
{
    if (img.isNull() || img.depth() == 1)
        return img;
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // JPEG holds no transparency, so the colours go alone and the alpha is put back further down.
    // Any failure on the way returns the picture unchanged.
    if (!img.convertToFormat(QImage::Format_RGB888).save(&buf, "JPEG", calidad))
        return img;
    QImage out = QImage::fromData(bytes, "JPEG");
    if (out.isNull())
        return img;
    if (img.hasAlphaChannel()) {
        out = out.convertToFormat(QImage::Format_ARGB32);
        out.setAlphaChannel(img.convertToFormat(QImage::Format_Alpha8));
    }
    return out;
}

} // namespace

bool writePdf(const Document& doc, QIODevice& out, const QString& title, const StandardPdfSettings& settings)
{
    if (standardPdfPrints(doc))
        return writeStandardPdf(doc, out, title, settings);
    // Text beyond the standard fonts: Qt's writer embeds the fonts it needs
    // (without them the text could not be read) and writes PDF 1.4. The
    // pictures still take the JPEG quality asked for.
    if (settings.jpegQuality > 0) {
        // The pictures are replaced in a copy because the document is const here. Quality 0 in the
        // second call keeps it out of this branch, which ends the recursion and avoids compressing
        // twice.
        Document copia = doc;
        copia.mapPictures([&](const QImage& img) { return comoJpeg(img, settings.jpegQuality); });
        StandardPdfSettings sin = settings;
        sin.jpegQuality = 0;
        return writePdf(copia, out, title, sin);
    }
    QPdfWriter writer(&out);
    writer.setResolution(1440);
    writer.setTitle(title.isEmpty() ? doc.title : title);
    writer.setCreator(QStringLiteral("nuvcfdi"));
    // Twips over 1440 are inches: 12240 by 15840 gives 8.5 by 11. Without margins the painter's
    // origin is the paper's corner, as paintPage needs.
    writer.setPageLayout(QPageLayout(QPageSize(doc.paperSize / 1440.0, QPageSize::Inch), QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
    QPainter p;
    if (!p.begin(&writer))
        return false;
    // A document without pages still gets one round, which leaves a blank page. The first page
    // exists once painting begins, so newPage() is called only between pages.
    const int n = std::max(1, doc.pageCount());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && !writer.newPage())
            return false;
        paintPage(p, doc, i);
    }
    return p.end();
}

bool printDocument(const Document& doc, QPrinter& printer, int fromPage, int toPage)
{
    if (doc.pageCount() == 0)
        return false;
    // With 10 pages, 3 to 20 prints 3 to 10, and -1 to -1 prints them all. Starting at 12 returns
    // false before the printer is touched.
    const int first = fromPage < 1 ? 1 : fromPage;
    const int last = toPage < 1 ? doc.pageCount() : std::min(toPage, doc.pageCount());
    if (first > last)
        return false;
    printer.setFullPage(true);
    // The layout's paper (twips are 1/20 point), whatever the printer had.
    const QSizeF paper(doc.paperSize.width() / 20.0, doc.paperSize.height() / 20.0);
    // The size is given upright and the orientation turns it: 15840 by 12240 twips are 792 by 612
    // points, passed as 612 by 792 in landscape.
    const bool landscape = paper.width() > paper.height();
    printer.setPageLayout(QPageLayout(QPageSize(landscape ? paper.transposed() : paper, QPageSize::Point),
                                      landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter p;
    if (!p.begin(&printer))
        return false;
    const double scale = printer.resolution() / 1440.0;
    for (int i = first; i <= last; ++i) {
        if (i > first && !printer.newPage())
            return false;
        // The scale is undone after each page, as it would otherwise multiply with the next one.
        p.save();
        p.scale(scale, scale);
        paintPage(p, doc, i - 1);
        p.restore();
    }
    return p.end();
}

QImage pageImage(const Document& doc, int page, double dpi, QImage::Format format)
{
    // At 96 dpi a paper 12240 twips wide gives 816 pixels. The minimum of 1 keeps a tiny size from
    // making a null image.
    const double scale = dpi / 1440.0;
    QImage img(qMax(1, qRound(doc.paperSize.width() * scale)), qMax(1, qRound(doc.paperSize.height() * scale)), format);
    img.setDotsPerMeterX(qRound(dpi / 0.0254));
    img.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage holds undefined pixels, so the paper's white must be laid before painting.
    img.fill(Qt::white);
    QPainter p(&img);
    p.scale(scale, scale);
    paintPage(p, doc, page);
    p.end();
    return img;
}

} // namespace nuv::report
