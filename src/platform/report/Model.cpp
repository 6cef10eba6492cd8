#include "platform/report/Model.h"

#include "platform/report/Document.h"

#include <QFile>

#include <cstdint>
#include <stdexcept>
#include <unordered_map>

namespace nuv::report {

namespace {

Control* findIn(std::vector<Control>& controls, const QString& name)
{
    for (Control& c : controls) {
        // Names of other lengths never match: most are passed over unread.
        if (c.name.size() == name.size() && c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
        if (Control* inner = findIn(c.children, name))
            return inner;
    }
    return nullptr;
}

} // namespace

void Control::setPictureFile(const QString& path)
{
    QFile f(path);
    picture = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

Control* Section::control(const QString& controlName)
{
    return findIn(controls, controlName);
}

Report::Report() : toolbar(Toolbar::standard()) {}

Report::~Report() = default;

void Report::onFormat(const QString& sectionName, FormatHook hook)
{
    m_hooks[sectionName.toLower()] = std::move(hook);
}

const FormatHook* Report::formatHook(const QString& sectionName) const
{
    auto it = m_hooks.find(sectionName.toLower());
    return it == m_hooks.end() || !it->second ? nullptr : &it->second;
}

Section* Report::section(const QString& sectionName)
{
    for (Section& s : sections) {
        if (s.name.compare(sectionName, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

const Section* Report::section(const QString& sectionName) const
{
    return const_cast<Report*>(this)->section(sectionName);
}

// Names compare as a search compares them, without regard to case.
// A name written in the code (Latin-1) hashes and compares as the same
// name in a QString does, so it is looked up as it is.
struct ControlNameHash {
    using is_transparent = void;
    static std::size_t step(std::size_t h, QChar c) noexcept
    {
        const char16_t u = c.unicode();
        const char16_t f = u < 0x80 ? (u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u) : c.toCaseFolded().unicode();
        return (h ^ f) * 1099511628211ull;
    }
    std::size_t operator()(const QString& name) const noexcept
    {
        std::size_t h = 1469598103934665603ull;
        for (const QChar c : name)
            h = step(h, c);
        return h;
    }
    std::size_t operator()(QLatin1StringView name) const noexcept
    {
        std::size_t h = 1469598103934665603ull;
        for (const char c : name)
            h = step(h, QLatin1Char(c));
        return h;
    }
};
struct ControlNameEqual {
    using is_transparent = void;
    // Hooks name a control mostly as its layout does: the plain comparison
    // settles those before the one that folds case.
    bool operator()(const QString& a, const QString& b) const noexcept
    {
        return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
    }
    bool operator()(const QString& a, QLatin1StringView b) const noexcept
    {
        return a.size() == b.size() && (a == b || a.compare(b, Qt::CaseInsensitive) == 0);
    }
    bool operator()(QLatin1StringView a, const QString& b) const noexcept { return (*this)(b, a); }
};

struct ControlIndex {
    struct Step {
        std::uint32_t index;     // in its array
        std::uint32_t arraySize; // of that array when indexed
    };
    struct Place {
        std::uint32_t section;
        std::uint32_t first; // of its steps in `steps`
        std::uint32_t depth;
    };
    std::vector<std::size_t> sectionSizes; // controls of each section
    std::vector<Step> steps;
    std::unordered_map<QString, Place, ControlNameHash, ControlNameEqual> places;

    explicit ControlIndex(const std::vector<Section>& sections)
    {
        std::vector<Step> way;
        for (std::size_t i = 0; i < sections.size(); ++i) {
            sectionSizes.push_back(sections[i].controls.size());
            add(sections[i].controls, std::uint32_t(i), way);
        }
    }

private:
    void add(const std::vector<Control>& controls, std::uint32_t section, std::vector<Step>& way)
    {
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const Control& c = controls[i];
            way.push_back({std::uint32_t(i), std::uint32_t(controls.size())});
            // The first of a name is the one a search finds.
            if (places.find(c.name) == places.end()) {
                places.emplace(c.name, Place{section, std::uint32_t(steps.size()), std::uint32_t(way.size())});
                steps.insert(steps.end(), way.begin(), way.end());
            }
            add(c.children, section, way);
            way.pop_back();
        }
    }
};

void Report::indexControls()
{
    m_index = std::make_shared<const ControlIndex>(sections);
}

template <typename Name>
Control* Report::placed(const Name& controlName)
{
    const ControlIndex& x = *m_index;
    const auto it = x.places.find(controlName);
    if (it == x.places.end())
        return nullptr;
    const ControlIndex::Place& p = it->second;
    if (p.section >= sections.size() || sections.size() != x.sectionSizes.size())
        return nullptr;
    std::vector<Control>* controls = &sections[p.section].controls;
    Control* c = nullptr;
    for (std::uint32_t k = 0; k < p.depth; ++k) {
        const ControlIndex::Step& s = x.steps[p.first + k];
        if (!controls || controls->size() != s.arraySize)
            return nullptr;
        c = &(*controls)[s.index];
        controls = &c->children;
    }
    return c && ControlNameEqual()(c->name, controlName) ? c : nullptr;
}

Control* Report::control(const QString& controlName)
{
    for (int pass = 0; pass < 2; ++pass) {
        if (m_index) {
            if (Control* c = placed(controlName))
                return c;
            // None has the name while the sections are as the index saw them.
            if (m_index->places.find(controlName) == m_index->places.end()) {
                bool same = m_index->sectionSizes.size() == sections.size();
                for (std::size_t i = 0; same && i < sections.size(); ++i)
                    same = m_index->sectionSizes[i] == sections[i].controls.size();
                if (same)
                    break;
            }
        }
        // Indexed anew once when the layout changed since, or never was.
        if (pass == 0)
            indexControls();
    }
    // A name the index does not hold (none has it, or a letter's case folds
    // apart): as a search from the start finds it.
    for (Section& s : sections)
        if (Control* c = s.control(controlName))
            return c;
    return nullptr;
}

Control* Report::control(QLatin1StringView controlName)
{
    // Where the index places it as it stands; any other case goes the way
    // of the name as a text.
    if (m_index)
        if (Control* c = placed(controlName))
            return c;
    return control(QString(controlName));
}

Control& Report::at(QLatin1StringView controlName)
{
    if (Control* c = control(controlName))
        return *c;
    return at(QString(controlName));
}

Control& Report::at(const QString& controlName)
{
    if (Control* c = control(controlName))
        return *c;
    throw std::runtime_error(QStringLiteral("%1: no control named %2").arg(name, controlName).toStdString());
}

Section& Report::sectionAt(const QString& sectionName)
{
    if (Section* s = section(sectionName))
        return *s;
    throw std::runtime_error(QStringLiteral("%1: no section named %2").arg(name, sectionName).toStdString());
}

Control& FormatContext::control(const QString& controlName) const
{
    if (Control* c = m_section.control(controlName))
        return *c;
    return m_report.at(controlName);
}

QVariant FormatContext::value(const QString& column) const
{
    return m_data ? m_data->value(m_row, column) : QVariant();
}

bool FormatContext::hasColumn(const QString& column) const
{
    return m_data && m_data->columnIndex(column) >= 0;
}

} // namespace nuv::report
