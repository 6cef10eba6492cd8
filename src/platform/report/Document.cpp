/*
 * Keeps a laid-out report's pages in memory or packed into a temporary file, and hands them out
 * one at a time. PageStore::append writes words, shapes and pictures as positions in the store's
 * lists, and read() rebuilds the items from those lists, so their entries must keep their places.
 * Document::page looks in PageCache first, then reads the store and fills the page number texts
 * before the page is shared as const. find(), findAll() and textRows(int) return bare pointers to
 * items, which is why stored pages reached through them are pinned.
 */
#include "platform/report/Document.h"

#include "platform/report/FieldFormat.h"
#include "platform/report/Packed.h"

#include <QDataStream>
#include <QDir>
#include <QTemporaryFile>
#include <algorithm>

namespace nuv::report {

void fillPageTexts(Page& page, int number, int count)
{
    for (Item& it : page.items) {
        switch (it.pageText) {
        case Item::PageText::None: break;
        case Item::PageText::Number: it.text = formatValue(number, it.pageMask); break;
        case Item::PageText::Count: it.text = formatValue(count, it.pageMask); break;
        case Item::PageText::Template:
            // The template is copied before replacing, so that the page can be filled again with
            // another number or count. "{page}" does not match within "{pages}", as its brace
            // closes earlier: for page 3 of 12 and a mask that leaves numbers plain,
            // "{page}/{pages}" becomes "3/12".
            it.text = QString(it.pageTemplate)
                          .replace(QLatin1String("{page}"), formatValue(number, it.pageMask))
                          .replace(QLatin1String("{pages}"), formatValue(count, it.pageMask));
            break;
        }
    }
}

// ------------------------------------------------------------ the page file

namespace {

// A word written in full rather than by number.
constexpr quint32 Spelled = 0xffffffffu;

// Bits of the one flags byte that shapeOf writes and fromShape tests: a bold caption without
// wrapping is 2 + 4 = 6.
enum Flag : quint8 {
    WordWrap = 1,
    Caption = 2,
    Bold = 4,
    Italic = 8,
    Underline = 16,
};

} // namespace

// A failed open throws nothing here: m_failed makes append() return false from the first page on.
PageStore::PageStore()
    : m_file(std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/nuv-paginas-XXXXXX")))
{
    m_failed = !m_file->open();
}

// Defaulted here, where QTemporaryFile is a complete type; the header merely declares it, and
// unique_ptr needs the full type to delete it. Destroying it also removes the file.
PageStore::~PageStore() = default;

QString PageStore::fileName() const
{
    return m_file->fileName();
}

quint32 PageStore::word(const QString& s)
{
    // Most words are the controls' own strings, shared by every item made
    // from them: they are found by where their characters lie. The list of
    // words holds those strings, so that no other string can lie there.
    const void* at = s.constData();
    const auto same = m_wordsAt.constFind(at);
    // The length is compared too, since strings of different lengths can start at the same
    // address.
    if (same != m_wordsAt.constEnd() && m_words[*same].size() == s.size())
        return *same;
    // An equal string lying elsewhere is found by content. Its address is not noted, because
    // m_words does not hold that copy: its memory could be freed and reused by another string.
    const auto it = m_wordIds.constFind(s);
    if (it != m_wordIds.constEnd())
        return *it;
    const quint32 id = quint32(m_words.size());
    m_words.push_back(s);
    m_wordIds.insert(s, id);
    if (!s.isEmpty())
        m_wordsAt.insert(at, id);
    return id;
}

namespace {

// The leading byte tells getColor how to go on: 0 for no colour and nothing more, 1 for 64 bits of
// RGBA, 2 for QColor's own stream form as a byte array.
void putColor(packed::Writer& out, const QColor& c)
{
    // The layouts' colours are RGB or none; another kind is kept whole.
    if (!c.isValid()) {
        out.put(quint8(0));
    } else if (c.spec() == QColor::Rgb) {
        out.put(quint8(1));
        out.put(quint64(c.rgba64()));
    } else {
        QByteArray other;
        QDataStream s(&other, QIODevice::WriteOnly);
        s << c;
        out.put(quint8(2));
        out.put(other);
    }
}

QColor getColor(packed::Reader& in)
{
    switch (in.get<quint8>()) {
    case 1: return QColor::fromRgba64(QRgba64::fromRgba64(in.get<quint64>()));
    case 2: {
        const QByteArray other = in.bytes();
        QDataStream s(other);
        QColor c;
        s >> c;
        return c;
    }
    default: return {};
    }
}

} // namespace

// An item is written as its shape (what the items of one control on every
// row share: everything but its top and, for a value, its text), by number
// once the shape was seen, then its top and its text.
void PageStore::shapeOf(const Item& it, QByteArray& key)
{
    // These bytes serve both as the lookup key in m_shapeIds and as the record fromShape decodes.
    // A field added here must be read there at the same position, under the same condition.
    key.clear();
    packed::Writer out(key);
    quint8 flags = 0;
    if (it.wordWrap)
        flags |= WordWrap;
    if (it.caption)
        flags |= Caption;
    if (it.font.bold)
        flags |= Bold;
    if (it.font.italic)
        flags |= Italic;
    if (it.font.underline)
        flags |= Underline;
    qint32 picture = -1;
    if (!it.image.isNull()) {
        // The picture is known by its cache key, not its pixels: copies of one QImage share an
        // entry, while the same file decoded twice takes two.
        const auto found = m_pictureIds.constFind(it.image.cacheKey());
        if (found != m_pictureIds.constEnd()) {
            picture = *found;
        } else {
            picture = qint32(m_pictures.size());
            m_pictures.push_back(it.image);
            m_pictureIds.insert(it.image.cacheKey(), picture);
        }
    }
    out.put(quint8(it.kind));
    out.put(flags);
    out.put(quint8(it.pageText));
    out.put(quint8(it.sizeMode));
    out.put(word(it.name));
    out.put(word(it.section));
    out.put(it.rect.x());
    out.put(it.rect.width());
    out.put(it.rect.height());
    // Captions repeat on every page; values mostly do not.
    if (it.caption)
        out.put(word(it.text));
    out.put(word(it.font.family));
    out.put(it.font.size);
    out.put(quint32(it.alignment));
    putColor(out, it.foreColor);
    putColor(out, it.backColor);
    out.put(it.lineWidth);
    out.put(picture);
    if (it.pageText != Item::PageText::None) {
        out.put(word(it.pageTemplate));
        out.put(word(it.pageMask));
    }
}

// Reads the fields in the order shapeOf put them. The rectangle comes back with its top at 0,
// which read() then sets for the item at hand.
Item PageStore::fromShape(const QByteArray& key, const std::vector<QImage>& pictures) const
{
    packed::Reader in(key);
    Item it;
    auto words = [&](QString& s) {
        const quint32 id = in.get<quint32>();
        if (id < m_words.size())
            s = m_words[id];
    };
    it.kind = Item::Kind(in.get<quint8>());
    const quint8 flags = in.get<quint8>();
    it.pageText = Item::PageText(in.get<quint8>());
    it.sizeMode = SizeMode(in.get<quint8>());
    words(it.name);
    words(it.section);
    // Declared one after another because that fixes the order of the reads; as arguments of the
    // QRectF constructor they could be evaluated in another order.
    const double x = in.get<double>(), wd = in.get<double>(), ht = in.get<double>();
    it.rect = QRectF(x, 0, wd, ht);
    it.caption = flags & Caption;
    if (it.caption)
        words(it.text);
    words(it.font.family);
    it.font.size = in.get<double>();
    it.alignment = Qt::Alignment(int(in.get<quint32>()));
    it.foreColor = getColor(in);
    it.backColor = getColor(in);
    it.lineWidth = in.get<double>();
    const qint32 picture = in.get<qint32>();
    it.wordWrap = flags & WordWrap;
    it.font.bold = flags & Bold;
    it.font.italic = flags & Italic;
    it.font.underline = flags & Underline;
    // The number is looked up in the caller's list, so a document can draw its own version of the
    // store's pictures. With -1 or a number past the list the image stays null.
    if (picture >= 0 && std::size_t(picture) < pictures.size())
        it.image = pictures[std::size_t(picture)];
    if (it.pageText != Item::PageText::None) {
        words(it.pageTemplate);
        words(it.pageMask);
    }
    return it;
}

bool PageStore::append(const Page& page)
{
    // Past this many shapes (controls placed in ever new ways) an item's
    // shape is written with it.
    constexpr std::size_t MaxShapes = 20000;
    QMutexLocker hold(&m_lock);
    if (m_failed)
        return false;
    m_buffer.clear();
    packed::Writer out(m_buffer);
    out.put(quint32(page.items.size()));
    for (const Item& it : page.items) {
        shapeOf(it, m_key);
        auto found = m_shapeIds.constFind(m_key);
        // Once the table is full, shapes already in it are still written by number; new ones go
        // out whole behind Spelled, which no shape number can equal as they stay below MaxShapes.
        if (found == m_shapeIds.constEnd() && m_shapes.size() < MaxShapes) {
            found = m_shapeIds.insert(m_key, quint32(m_shapes.size()));
            m_shapes.push_back(m_key);
        }
        if (found != m_shapeIds.constEnd()) {
            out.put(*found);
        } else {
            out.put(Spelled);
            out.put(m_key);
        }
        out.put(it.rect.y());
        if (!it.caption)
            out.put(it.text);
    }
    const qint64 at = m_end;
    // read() moves the same file position, so writing first goes back to the end of the last page.
    // A failure is final for the store, but the index keeps the earlier pages, which the engine
    // reads back.
    if ((m_file->pos() != at && !m_file->seek(at)) || m_file->write(m_buffer) != m_buffer.size()) {
        m_failed = true;
        return false;
    }
    m_index.push_back({at, m_buffer.size()});
    m_end = at + m_buffer.size();
    return true;
}

// An empty page stands for a bad page number, a failed seek or bytes that run short, so the result
// alone does not tell these from a page without items.
Page PageStore::read(int page, const std::vector<QImage>& pictures) const
{
    QMutexLocker hold(&m_lock);
    Page p;
    if (page < 0 || page >= count())
        return p;
    const Where w = m_index[std::size_t(page)];
    // Pages read in order lie one behind the other, so the position is often right already and the
    // seek is skipped.
    if (m_file->pos() != w.offset && !m_file->seek(w.offset))
        return p;
    const QByteArray bytes = m_file->read(w.size);
    packed::Reader in(bytes);
    // The shapes met on this page, each decoded once.
    std::map<quint32, Item> shapes;
    p.items.resize(in.get<quint32>());
    for (Item& it : p.items) {
        const quint32 id = in.get<quint32>();
        if (id == Spelled) {
            it = fromShape(in.bytes(), pictures);
        } else if (id < m_shapes.size()) {
            // Rows of one control share a shape, so it is decoded at its first use and copied for
            // the others; top and text are then set on the copy.
            auto found = shapes.find(id);
            if (found == shapes.end())
                found = shapes.emplace(id, fromShape(m_shapes[id], pictures)).first;
            it = found->second;
        }
        it.rect.moveTop(in.get<double>());
        if (!it.caption)
            it.text = in.string();
        if (!in.ok())
            return Page();
    }
    return p;
}

// ------------------------------------------------------------ the cache

PageRef PageCache::get(int page)
{
    QMutexLocker hold(&m_lock);
    for (auto it = m_recent.begin(); it != m_recent.end(); ++it) {
        if (it->first == page) {
            PageRef ref = it->second;
            m_recent.erase(it);
            m_recent.emplace_back(page, ref);
            return ref;
        }
    }
    // A pinned page may have dropped out of the recent ones; finding it here saves reading it
    // again.
    const auto pin = m_pinned.find(page);
    return pin != m_pinned.end() ? pin->second : PageRef();
}

void PageCache::put(int page, PageRef ref)
{
    QMutexLocker hold(&m_lock);
    // The front is the page unused for longest, as get() moves a hit to the back: after pages 0 to
    // 5, putting page 6 drops page 0.
    if (m_recent.size() >= Kept)
        m_recent.erase(m_recent.begin());
    m_recent.emplace_back(page, std::move(ref));
}

PageRef PageCache::pinned(int page)
{
    QMutexLocker hold(&m_lock);
    const auto pin = m_pinned.find(page);
    return pin != m_pinned.end() ? pin->second : PageRef();
}

void PageCache::pin(int page, PageRef ref)
{
    QMutexLocker hold(&m_lock);
    // emplace leaves an existing entry alone, so a page whose items were handed out as pointers is
    // not replaced.
    m_pinned.emplace(page, std::move(ref));
}

void PageCache::clear()
{
    // Pages still held through a PageRef survive this; bare pointers into pages that just the
    // cache held do not.
    QMutexLocker hold(&m_lock);
    m_recent.clear();
    m_pinned.clear();
}

// ------------------------------------------------------------ the document

int Document::pageCount() const
{
    return m_store ? m_store->count() : int(pages.size());
}

QString Document::pageFile() const
{
    return m_store ? m_store->fileName() : QString();
}

void Document::keepPagesIn(std::shared_ptr<PageStore> store)
{
    m_store = std::move(store);
    // The document takes its own copy of the list, so that mapPictures leaves the store and other
    // documents sharing it unchanged.
    m_pictures = m_store ? m_store->pictures() : std::vector<QImage>{};
    pages.clear();
    pages.shrink_to_fit();
    m_cache.clear();
}

PageRef Document::page(int page) const
{
    if (page < 0 || page >= pageCount())
        return {};
    // Such a reference holds good while the document lives and its pages vector is not changed.
    if (!m_store) {
        // Held by the document: a reference that owns nothing.
        return PageRef(PageRef(), &pages[std::size_t(page)]);
    }
    if (PageRef ref = m_cache.get(page))
        return ref;
    auto read = std::make_shared<Page>(m_store->read(page, m_pictures));
    // Filled before the page enters the cache, where it is const. Page indexes start at 0, printed
    // numbers at 1.
    fillPageTexts(*read, page + 1, pageCount());
    PageRef ref = std::move(read);
    m_cache.put(page, ref);
    return ref;
}

const Page& Document::pinnedPage(int page) const
{
    // at() throws std::out_of_range for a bad index, a negative one included, and the check below
    // does the same for stored pages.
    if (!m_store)
        return pages.at(std::size_t(page));
    if (page < 0 || page >= pageCount())
        throw std::out_of_range("page out of range");
    PageRef ref = m_cache.pinned(page);
    if (!ref) {
        ref = this->page(page);
        m_cache.pin(page, ref);
    }
    return *ref;
}

const Item* Document::find(const QString& name, int page) const
{
    // A page number outside the document matches nothing and gives nullptr, not an exception. With
    // page < 0, a stored document pins the pages it passes until the name is found.
    for (int p = 0; p < pageCount(); ++p) {
        if (page >= 0 && p != page)
            continue;
        for (const Item& it : pinnedPage(p).items) {
            if (it.name.compare(name, Qt::CaseInsensitive) == 0)
                return &it;
        }
    }
    return nullptr;
}

std::vector<const Item*> Document::findAll(const QString& name) const
{
    std::vector<const Item*> out;
    for (int p = 0; p < pageCount(); ++p) {
        for (const Item& it : pinnedPage(p).items) {
            if (it.name.compare(name, Qt::CaseInsensitive) == 0)
                out.push_back(&it);
        }
    }
    return out;
}

std::vector<std::vector<const Item*>> Document::textRows(int page) const
{
    return textRows(pinnedPage(page));
}

std::vector<std::vector<const Item*>> Document::textRows(const Page& page)
{
    // Items whose tops lie within this distance print on one line.
    constexpr double RowTolerance = 90;
    std::vector<const Item*> texts;
    for (const Item& it : page.items) {
        if (it.kind == Item::Kind::Text && !it.text.trimmed().isEmpty())
            texts.push_back(&it);
    }
    std::stable_sort(texts.begin(), texts.end(), [](const Item* a, const Item* b) {
        return a->rect.top() < b->rect.top();
    });
    std::vector<std::vector<const Item*>> rows;
    double rowTop = 0;
    for (const Item* it : texts) {
        // The distance is measured from the first item of the row, not the previous one, so rows
        // do not creep: tops 0 and 80 share a row, and 160 starts another because it is past 0 +
        // 90.
        if (rows.empty() || it->rect.top() > rowTop + RowTolerance) {
            rows.emplace_back();
            rowTop = it->rect.top();
        }
        rows.back().push_back(it);
    }
    for (auto& r : rows) {
        std::stable_sort(r.begin(), r.end(), [](const Item* a, const Item* b) { return a->rect.left() < b->rect.left(); });
    }
    return rows;
}

QString Document::pageText(int page) const
{
    // Holding the reference keeps the row pointers valid through the loop without pinning the
    // page.
    const PageRef held = this->page(page);
    if (!held)
        throw std::out_of_range("page out of range");
    QStringList lines;
    for (const auto& row : textRows(*held)) {
        QStringList cells;
        for (const Item* it : row)
            cells << it->text;
        lines << cells.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

void Document::mapPictures(const std::function<QImage(const QImage&)>& f)
{
    for (Page& pg : pages)
        for (Item& it : pg.items)
            if (it.kind == Item::Kind::Picture)
                it.image = f(it.image);
    // A stored document's items refer to these by position, so each is replaced in place and f
    // runs once per entry rather than once per item.
    for (QImage& img : m_pictures)
        img = f(img);
    // f also gets the watermark when the report has none, so it must accept a null image.
    watermark = f(watermark);
    // Cached pages still carry the former images; the next page() call reads them again with the
    // new list.
    m_cache.clear();
}

} // namespace nuv::report
