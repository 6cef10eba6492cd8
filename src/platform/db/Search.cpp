/*
 * Both functions make one pass over the typed text; likeLiteral() turns 50%! into 50!%!!, and
 * isSearchable() stops at the first control character, tabs included.
 */
#include "platform/db/Search.h"

namespace nuv::db {

QString likeLiteral(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            out += u'!';
        out += c;
    }
    return out;
}

bool isSearchable(const QString& text)
{
    for (const QChar c : text)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

} // namespace nuv::db
