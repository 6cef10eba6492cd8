#include "platform/text/Trim.h"

namespace nuv::text {

QString vbLTrim(const QString &s)
{
    qsizetype b = 0;
    while (b < s.size() && s[b] == u' ')
        ++b;
    return s.mid(b);
}

QString vbRTrim(const QString &s)
{
    qsizetype e = s.size();
    while (e > 0 && s[e - 1] == u' ')
        --e;
    return s.left(e);
}

QString vbTrim(const QString &s) { return vbLTrim(vbRTrim(s)); }

} // namespace nuv::text
