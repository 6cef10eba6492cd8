#include "platform/report/Document.h"

#include <algorithm>

namespace nuv::report {

const Item* Document::find(const QString& name, int page) const
{
    for (int p = 0; p < pageCount(); ++p) {
        if (page >= 0 && p != page)
            continue;
        for (const Item& it : pages[std::size_t(p)].items) {
            if (it.name.compare(name, Qt::CaseInsensitive) == 0)
                return &it;
        }
    }
    return nullptr;
}

std::vector<const Item*> Document::findAll(const QString& name) const
{
    std::vector<const Item*> out;
    for (const Page& p : pages) {
        for (const Item& it : p.items) {
            if (it.name.compare(name, Qt::CaseInsensitive) == 0)
                out.push_back(&it);
        }
    }
    return out;
}

std::vector<std::vector<const Item*>> Document::textRows(int page) const
{
    // Items whose tops lie within this distance print on one line.
    constexpr double RowTolerance = 90;
    std::vector<const Item*> texts;
    for (const Item& it : pages.at(std::size_t(page)).items) {
        if (it.kind == Item::Kind::Text && !it.text.trimmed().isEmpty())
            texts.push_back(&it);
    }
    std::stable_sort(texts.begin(), texts.end(), [](const Item* a, const Item* b) {
        return a->rect.top() < b->rect.top();
    });
    std::vector<std::vector<const Item*>> rows;
    double rowTop = 0;
    for (const Item* it : texts) {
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
    QStringList lines;
    for (const auto& row : textRows(page)) {
        QStringList cells;
        for (const Item* it : row)
            cells << it->text;
        lines << cells.join(QLatin1Char(' '));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace nuv::report
