#pragma once
// The laid-out report: pages of positioned items in twips. Everything the
// renderers and exporters draw comes from here, and tests read geometry here.

#include "platform/report/Model.h"

#include <QHash>
#include <QImage>
#include <QLineF>
#include <QMutex>
#include <QRectF>
#include <QString>
#include <functional>
#include <map>
#include <memory>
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

// A page as read, held for as long as it is in use.
using PageRef = std::shared_ptr<const Page>;

// The pages of a long report, kept in a temporary file as the engine lays
// them out and read back one at a time. Names, sections, fonts and captions
// are written once and referred to by number; a picture (a logo on every
// page) is kept once in memory. The file goes with the last document that
// holds it.
class PageStore {
public:
    PageStore();
    ~PageStore();
    PageStore(const PageStore&) = delete;
    PageStore& operator=(const PageStore&) = delete;

    // False when the file could not be written (the caller keeps its pages).
    bool append(const Page& page);
    int count() const { return int(m_index.size()); }
    // The page as it was written, with its pictures from `pictures`.
    Page read(int page, const std::vector<QImage>& pictures) const;
    const std::vector<QImage>& pictures() const { return m_pictures; }
    QString fileName() const;

private:
    quint32 word(const QString& s);
    void shapeOf(const Item& it, QByteArray& key);
    Item fromShape(const QByteArray& key, const std::vector<QImage>& pictures) const;

    struct Where {
        qint64 offset;
        qint64 size;
    };
    std::unique_ptr<class QTemporaryFile> m_file;
    bool m_failed = false;
    qint64 m_end = 0;
    std::vector<Where> m_index;
    std::vector<QString> m_words;
    QHash<QString, quint32> m_wordIds;
    QHash<const void*, quint32> m_wordsAt;
    std::vector<QByteArray> m_shapes;
    QHash<QByteArray, quint32> m_shapeIds;
    QByteArray m_key;
    std::vector<QImage> m_pictures;
    QHash<qint64, qint32> m_pictureIds; // by the image's cache key
    QByteArray m_buffer;
    mutable QMutex m_lock;
};

// Fills a page's page number and page count texts.
void fillPageTexts(Page& page, int number, int count);

// The pages read last, kept so that the page on screen and its neighbours
// are not read again; a copy of a document starts with none.
class PageCache {
public:
    PageCache() = default;
    PageCache(const PageCache&) {}
    PageCache& operator=(const PageCache&)
    {
        clear();
        return *this;
    }
    PageRef get(int page);
    void put(int page, PageRef ref);
    // Kept until the document goes: pages handed out as bare pointers.
    PageRef pinned(int page);
    void pin(int page, PageRef ref);
    void clear();

private:
    static constexpr std::size_t Kept = 6;
    QMutex m_lock;
    std::vector<std::pair<int, PageRef>> m_recent; // most recent last
    std::map<int, PageRef> m_pinned;
};

struct Document {
    QString title;
    QSizeF paperSize{12240, 15840};
    // The pages, when they are held in memory (every document but a long
    // report's; see stored()).
    std::vector<Page> pages;
    QImage watermark;
    SizeMode watermarkSizeMode = SizeMode::Zoom;

    int pageCount() const;
    // One page, with its page number texts filled: from memory, or read back
    // from the page file.
    PageRef page(int page) const;
    // Whether the pages are kept in a page file rather than in `pages`.
    bool stored() const { return bool(m_store); }
    // The page file's path; empty for pages in memory.
    QString pageFile() const;
    // The engine hands the laid-out pages over to a page file.
    void keepPagesIn(std::shared_ptr<PageStore> store);

    // First item of a control on a page (or on any page when page < 0).
    // On a stored document the pages these point into stay in memory until
    // the document goes; long documents are read through page().
    const Item* find(const QString& name, int page = -1) const;
    std::vector<const Item*> findAll(const QString& name) const;
    // Texts of one page, lines top to bottom, items left to right.
    std::vector<std::vector<const Item*>> textRows(int page) const;
    static std::vector<std::vector<const Item*>> textRows(const Page& page);
    QString pageText(int page) const;
    // Every picture of the pages through `f`.
    void mapPictures(const std::function<QImage(const QImage&)>& f);

private:
    const Page& pinnedPage(int page) const;

    std::shared_ptr<PageStore> m_store;
    // The store's pictures, as this document draws them.
    std::vector<QImage> m_pictures;
    mutable PageCache m_cache;
};

} // namespace nuv::report
