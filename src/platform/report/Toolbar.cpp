/*
 * Builds the viewer's tools as an ordered list that can be added to, and keeps the zero-based
 * current page with its history. Tools are reached by position or by id. In the history, goTo()
 * starts a new branch, while back() and forward() pass pages between two stacks through m_current.
 */
#include "platform/report/Toolbar.h"

#include <algorithm>
#include <stdexcept>

namespace nuv::report {

Toolbar Toolbar::standard()
{
    namespace T = EngineTool;
    auto button = [](int id, const QString& caption, const QString& tip) {
        return Tool{id, ToolKind::Button, caption, tip, false, false};
    };
    const Tool sep{T::Separator, ToolKind::Separator, {}, {}, false, false};
    Toolbar tb;
    tb.m_tools = {
        Tool{T::TableOfContents, ToolKind::Button, {}, QStringLiteral("Table of Contents"), false, true},
        sep,
        button(T::Print, QStringLiteral("&Print..."), QStringLiteral("Print")),
        sep,
        button(T::Copy, {}, QStringLiteral("Copy")),
        sep,
        button(T::Find, {}, QStringLiteral("Find")),
        sep,
        button(T::SinglePage, {}, QStringLiteral("Single Page")),
        button(T::MultiplePages, {}, QStringLiteral("Multiple Pages")),
        sep,
        button(T::ZoomOut, {}, QStringLiteral("Zoom Out")),
        button(T::ZoomIn, {}, QStringLiteral("Zoom In")),
        Tool{T::Zoom, ToolKind::ZoomBox, {}, QStringLiteral("Zoom"), false, false},
        sep,
        button(T::PreviousPage, {}, QStringLiteral("Previous Page")),
        button(T::NextPage, {}, QStringLiteral("Next Page")),
        Tool{T::PageNumber, ToolKind::PageBox, {}, QStringLiteral("Go to Page"), false, false},
        sep,
        button(T::Back, QStringLiteral("Back"), QStringLiteral("Back")),
        button(T::Forward, QStringLiteral("Forward"), QStringLiteral("Forward")),
    };
    return tb;
}

Tool& Toolbar::item(int position)
{
    // A negative position turns into a huge unsigned one, so at() throws for it as well.
    return m_tools.at(std::size_t(position));
}

const Tool& Toolbar::item(int position) const
{
    return m_tools.at(std::size_t(position));
}

Tool& Toolbar::insert(int position, int id, const QString& caption)
{
    // A position equal to count() appends. The reference returned holds only until the next
    // insertion, which may move the tools.
    if (position < 0 || position > count())
        throw std::out_of_range("toolbar position");
    auto it = m_tools.insert(m_tools.begin() + position, Tool{id, ToolKind::Button, caption, {}, false, false});
    return *it;
}

Tool* Toolbar::byId(int id)
{
    // Separators are passed over, as they share one id. With repeated ids the first tool wins.
    auto it = std::find_if(m_tools.begin(), m_tools.end(), [id](const Tool& t) { return t.id == id && t.kind != ToolKind::Separator; });
    return it == m_tools.end() ? nullptr : &*it;
}

void ViewerState::setPageCount(int count)
{
    m_count = std::max(0, count);
    // On page 9 with the count falling to 4, the current page becomes 3; without pages it is 0.
    // The history goes because it may name pages that no longer exist.
    m_current = std::clamp(m_current, 0, std::max(0, m_count - 1));
    m_back.clear();
    m_forward.clear();
}

void ViewerState::goTo(int page)
{
    const int target = std::clamp(page, 0, std::max(0, m_count - 1));
    // Staying on the same page, as next() does on the last one, leaves the history alone.
    if (target == m_current)
        return;
    m_back.push_back(m_current);
    m_forward.clear();
    m_current = target;
}

void ViewerState::back()
{
    if (m_back.empty())
        return;
    // After going from 2 to 5 to 7, the back stack is 2, 5. One step back shows 5, leaves 2 there
    // and puts 7 on the forward stack.
    m_forward.push_back(m_current);
    m_current = m_back.back();
    m_back.pop_back();
}

void ViewerState::forward()
{
    if (m_forward.empty())
        return;
    m_back.push_back(m_current);
    m_current = m_forward.back();
    m_forward.pop_back();
}

void ViewerState::setZoom(double zoom)
{
    // Zooming in from 7.0 gives 8.0 rather than 8.75.
    m_zoom = std::clamp(zoom, 0.1, 8.0);
}

} // namespace nuv::report
