#pragma once
// The laid-out report: pages of positioned items in twips. Everything the
// renderers and exporters draw comes from here, and tests read geometry here.

#include "platform/report/Model.h"

#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <vector>

namespace nuv::report {

struct Item {
    enum class Kind { Text, Picture, Line, Box };
    Kind kind = Kind::Text;
    QString name;    // control name
    QString section; // section name
    QRectF rect;     // absolute on the page, twips; a line runs topLeft → bottomRight
    QString text;
    FontSpec font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    QColor foreColor = Qt::black;
    QColor backColor;
    double lineWidth = 15;
    QImage image;
    SizeMode sizeMode = SizeMode::Clip;
    bool caption = false; // a label's text, not a value

    // Page number/count texts are filled once the page count is known.
    enum class PageText { None, Number, Count, Template };
    PageText pageText = PageText::None;
    QString pageTemplate;
    QString pageMask;
};

struct Page {
    std::vector<Item> items;
};

struct Document {
    QString title;
    QSizeF paperSize{12240, 15840};
    std::vector<Page> pages;
    QImage watermark;
    SizeMode watermarkSizeMode = SizeMode::Zoom;

    int pageCount() const { return int(pages.size()); }
    // First item of a control on a page (or on any page when page < 0).
    const Item* find(const QString& name, int page = -1) const;
    std::vector<const Item*> findAll(const QString& name) const;
    // Texts of one page, lines top to bottom, items left to right.
    std::vector<std::vector<const Item*>> textRows(int page) const;
    QString pageText(int page) const;
};

} // namespace nuv::report
