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

Control* Report::control(const QString& controlName)
{
    for (Section& s : sections) {
        if (Control* c = s.control(controlName))
            return c;
    }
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
