#include "platform/report/Model.h"

#include "platform/report/Document.h"

#include <QFile>
#include <stdexcept>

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

void Report::indexIn(std::vector<Control>& controls, std::size_t section, std::vector<FoundStep>& way)
{
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Control& c = controls[i];
        way.push_back({controls.data(), controls.size(), i});
        // The first of a name is the one a search finds.
        const QString key = c.name.toLower();
        if (!m_found.contains(key))
            m_found.insert(key, Found{sections.data(), sections.size(), section, way});
        indexIn(c.children, section, way);
        way.pop_back();
    }
}

bool Report::indexCurrent() const
{
    if (m_indexedSections != sections.data() || m_indexedArrays.size() != sections.size())
        return false;
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (m_indexedArrays[i] != std::pair<const Control*, std::size_t>(sections[i].controls.data(), sections[i].controls.size()))
            return false;
    return true;
}

void Report::indexControls()
{
    m_found.clear();
    m_indexedSections = sections.data();
    m_indexedArrays.clear();
    for (const Section& s : sections)
        m_indexedArrays.emplace_back(s.controls.data(), s.controls.size());
    std::vector<FoundStep> way;
    for (std::size_t i = 0; i < sections.size(); ++i)
        indexIn(sections[i].controls, i, way);
}

Control* Report::foundAgain(const Found& f, const QString& name)
{
    if (f.sectionsAt != sections.data() || f.sectionCount != sections.size() || f.section >= sections.size() ||
        f.steps.empty())
        return nullptr;
    std::vector<Control>* controls = &sections[f.section].controls;
    Control* c = nullptr;
    for (const FoundStep& s : f.steps) {
        if (!controls || s.arrayAt != controls->data() || s.arraySize != controls->size())
            return nullptr;
        c = &(*controls)[s.index];
        controls = &c->children;
    }
    return c->name.size() == name.size() && c->name.compare(name, Qt::CaseInsensitive) == 0 ? c : nullptr;
}

Control* Report::control(const QString& controlName)
{
    const QString key = controlName.toLower();
    for (int pass = 0; pass < 2; ++pass) {
        const auto it = m_found.constFind(key);
        if (it != m_found.constEnd())
            if (Control* c = foundAgain(*it, controlName))
                return c;
        // Indexed anew once when the layout changed since, or never was.
        if (pass == 0) {
            if (indexCurrent() && it == m_found.constEnd())
                break;
            indexControls();
        }
    }
    // A name the index does not hold (none has it, or a letter's case folds
    // apart): as a search from the start finds it.
    for (Section& s : sections)
        if (Control* c = s.control(controlName))
            return c;
    return nullptr;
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
