/*
 * Turns numbers, dates and times into text by masks such as "#,##0.00" or "dd/mm/yyyy". A number
 * becomes a Decimal, its mask is parsed into up to four sections, and Format() picks one by the
 * rounded value before renderSection() lays out the digits. A date mask is cut into tokens on each
 * call, and renderDate() writes them one after another. Text values are read as a date or a number
 * depending on what the mask looks like, and come back unchanged when they cannot be read. The
 * variant overload sorts values by type and hands them to the others.
 */
#include "platform/text/Format.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace nuv::text {

namespace {

// ---------------------------------------------------------------- numbers

struct NumToken {
    // Zero and Hash both mark a digit place and take digits alike; the difference between them
    // lives in the section's minIntDigits and minDecimals.
    enum Kind { Zero, Hash, Point, Literal } kind;
    QString text; // Literal only
};

// What one section asks for, worked out while parsing. For "#,##0.0#" that is grouping, 4 integer
// places with at least 1 digit written, and 1 to 2 decimals.
struct NumSection {
    QList<NumToken> tokens;
    bool empty = true;    // the section had no characters at all
    bool grouping = false;
    bool percent = false;
    bool hasPoint = false;
    int intPlaces = 0;    // digit places before the point
    int minIntDigits = 0; // places from the leftmost '0' to the point
    int maxDecimals = 0;
    int minDecimals = 0;
};

// Sections in mask order: positive, negative, zero and null. Those from count on stay empty, and
// Format() checks both count and empty before using one.
struct NumMask {
    std::array<NumSection, 4> sections;
    int count = 0;
};

NumSection parseSection(QStringView s)
{
    NumSection sec;
    sec.empty = s.isEmpty();
    auto literal = [&sec](const QString &text) {
        if (!sec.tokens.isEmpty() && sec.tokens.last().kind == NumToken::Literal)
            sec.tokens.last().text += text;
        else
            sec.tokens.append(NumToken{NumToken::Literal, text});
    };
    bool pendingComma = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'0' || c == u'#') {
            // A comma counts when an integer place stands before it and another follows; it writes
            // nothing itself. In "0,.0" the next place comes after the point, so there is no
            // grouping.
            if (pendingComma && !sec.hasPoint && sec.intPlaces > 0)
                sec.grouping = true;
            pendingComma = false;
            sec.tokens.append(NumToken{c == u'0' ? NumToken::Zero : NumToken::Hash, {}});
            if (sec.hasPoint) {
                ++sec.maxDecimals;
                // The last '0' after the point fixes the minimum, so "0.#0" writes two decimals
                // and "0.0#" at least one.
                if (c == u'0')
                    sec.minDecimals = sec.maxDecimals;
            } else {
                ++sec.intPlaces;
            }
        } else if (c == u',') {
            pendingComma = true; // grouping when digit places stand on both sides
        } else if (c == u'.' && !sec.hasPoint) {
            sec.hasPoint = true;
            sec.tokens.append(NumToken{NumToken::Point, {}});
        } else if (c == u'%') {
            // The sign is kept as a literal, and renderSection() multiplies the value by 100. A
            // quoted or escaped '%' takes other branches and does not scale.
            sec.percent = true;
            literal(QStringLiteral("%"));
        } else if (c == u'\\' && i + 1 < s.size()) {
            literal(QString(s[++i]));
        } else if (c == u'"') {
            // An unclosed quote runs to the end of the section. i is left on the closing quote,
            // and the loop's own step passes it.
            const qsizetype end = s.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? s.size() : end;
            literal(s.mid(i + 1, stop - i - 1).toString());
            i = stop;
        } else {
            literal(QString(c));
        }
    }
    // Places from the leftmost '0' of the integer part are always written.
    int place = 0;
    // This needs a second pass because intPlaces is complete only after the first. In "#,##0"
    // three places stand before the '0', which gives 4 - 3 = 1.
    for (const NumToken &t : sec.tokens) {
        if (t.kind == NumToken::Point)
            break;
        if (t.kind == NumToken::Zero || t.kind == NumToken::Hash) {
            if (t.kind == NumToken::Zero && sec.minIntDigits == 0)
                sec.minIntDigits = sec.intPlaces - place;
            ++place;
        }
    }
    return sec;
}

NumMask parseNumMask(const QString &mask)
{
    NumMask m;
    qsizetype start = 0;
    bool quoted = false;
    // The turn at i == size closes the last section, which has no ';' behind it. Sections past the
    // fourth are ignored.
    for (qsizetype i = 0; i <= mask.size() && m.count < 4; ++i) {
        if (i < mask.size()) {
            const QChar c = mask[i];
            if (c == u'"')
                quoted = !quoted;
            // The character after a backslash is skipped, so an escaped ';' does not end the
            // section.
            if (c == u'\\') {
                ++i;
                continue;
            }
            if (c != u';' || quoted)
                continue;
        }
        m.sections[m.count++] = parseSection(QStringView(mask).mid(start, i - start));
        start = i + 1;
    }
    return m;
}

// Parsed masks, a table per thread: the program uses a few dozen masks over
// and over, parsing them once keeps list and report formatting cheap, and
// threads formatting at once do not wait on each other.
std::shared_ptr<const NumMask> cachedNumMask(const QString &mask)
{
    thread_local QHash<QString, std::shared_ptr<const NumMask>> cache;
    auto it = cache.constFind(mask);
    if (it == cache.cend()) {
        if (cache.size() > 512)
            cache.clear(); // masks built on the fly: keep the cache bounded
        it = cache.insert(mask, std::make_shared<const NumMask>(parseNumMask(mask)));
    }
    // Handing out a shared pointer keeps the mask alive for the caller even if a later call clears
    // the table.
    return *it;
}

QString renderSection(const NumSection &sec, Decimal v)
{
    if (sec.percent)
        v = v * Decimal(100);
    // The sign is dropped here; Format() shows it by its choice of section or by a minus in front.
    const Decimal r = v.abs().round(sec.maxDecimals);
    const QString fixed = r.toString(sec.maxDecimals);
    const qsizetype dot = fixed.indexOf(u'.');
    QString intDigits = dot < 0 ? fixed : fixed.left(dot);
    QString frac = dot < 0 ? QString() : fixed.mid(dot + 1);
    // A zero integer part has no digits of its own, and minIntDigits decides whether a '0' is
    // written: 0.5 gives "0.50" with "0.00" and ".50" with "#.00".
    if (intDigits == u"0")
        intDigits.clear();
    // 1.5 with "0.0##" is first fixed as "1.500" and ends as "1.5", because one decimal is the
    // minimum there.
    while (frac.size() > sec.minDecimals && frac.endsWith(u'0'))
        frac.chop(1);
    // Padding zeros are grouped like other digits: 5 with "0,000" becomes "0,005".
    if (intDigits.size() < sec.minIntDigits)
        intDigits.prepend(QString(sec.minIntDigits - intDigits.size(), u'0'));

    // Integer part, right to left: each place takes one digit, the leftmost
    // place takes whatever digits remain.
    QString out;
    qsizetype pointIdx = sec.tokens.size();
    for (qsizetype i = 0; i < sec.tokens.size(); ++i) {
        if (sec.tokens[i].kind == NumToken::Point) {
            pointIdx = i;
            break;
        }
    }
    QString intOut; // built reversed
    qsizetype next = intDigits.size() - 1; // next digit to place
    int placesLeft = sec.intPlaces;
    // The text grows backwards, so a comma is put in before the digit that will stand to its left.
    // For 1234 the order is 4, 3, 2, ',', 1.
    auto putDigit = [&](qsizetype k) {
        const qsizetype fromRight = intDigits.size() - 1 - k;
        if (sec.grouping && fromRight > 0 && fromRight % 3 == 0)
            intOut.append(u',');
        intOut.append(intDigits[k]);
    };
    if (sec.intPlaces == 0) {
        // No integer places ("$.00"): the integer digits still go before the point.
        while (next >= 0)
            putDigit(next--);
    }
    for (qsizetype i = pointIdx - 1; i >= 0; --i) {
        const NumToken &t = sec.tokens[i];
        if (t.kind == NumToken::Literal) {
            // Literals go in backwards as well, since the reversal below turns the whole text
            // round.
            for (qsizetype j = t.text.size() - 1; j >= 0; --j)
                intOut.append(t.text[j]);
            continue;
        }
        --placesLeft;
        // The leftmost place takes all remaining digits, so 123 with "0" is not cut. Other places
        // take one digit each, which lets literals stand inside a number: 5551234 with "000-0000"
        // gives "555-1234".
        if (placesLeft == 0) {
            while (next >= 0)
                putDigit(next--);
        } else if (next >= 0) {
            putDigit(next--);
        }
    }
    std::reverse(intOut.begin(), intOut.end());
    out = intOut;

    int fracPlace = 0;
    for (qsizetype i = pointIdx; i < sec.tokens.size(); ++i) {
        const NumToken &t = sec.tokens[i];
        switch (t.kind) {
        case NumToken::Point:
            // The point is written even when no decimals follow: 5 with "0.##" gives "5.".
            out.append(u'.');
            break;
        case NumToken::Literal:
            out.append(t.text);
            break;
        default:
            // frac holds at least minDecimals digits, so a place left without one is a '#' and
            // writes nothing.
            if (fracPlace < frac.size())
                out.append(frac[fracPlace]);
            ++fracPlace;
            break;
        }
    }
    return out;
}

// Gives an empty string when the mask is none of these names; Format() then parses the mask as it
// stands.
QString namedNumberMask(const QString &mask)
{
    static const QHash<QString, QString> named = {
        {QStringLiteral("currency"), QStringLiteral("$#,##0.00")},
        {QStringLiteral("fixed"), QStringLiteral("0.00")},
        {QStringLiteral("standard"), QStringLiteral("#,##0.00")},
        {QStringLiteral("percent"), QStringLiteral("0.00%")},
    };
    return named.value(mask.toLower());
}

bool looksLikeDateMask(const QString &mask)
{
    bool quoted = false;
    bool date = false;
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == u'"') {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (c == u'\\') {
            ++i;
            continue;
        }
        // A digit place outside quotes settles it: the mask is for numbers, whatever letters it
        // also has.
        if (c == u'0' || c == u'#')
            return false;
        switch (c.toLower().unicode()) {
        case u'd':
        case u'y':
        case u'h':
        case u'n':
        case u's':
        case u'm':
        case u'q':
        case u'w':
        case u'c':
            date = true;
            break;
        default:
            break;
        }
    }
    return date;
}

// ---------------------------------------------------------------- dates

const char16_t *const kMonths[12] = {u"enero", u"febrero", u"marzo", u"abril", u"mayo", u"junio",
                                     u"julio", u"agosto", u"septiembre", u"octubre", u"noviembre", u"diciembre"};
const char16_t *const kMonthsShort[12] = {u"ene", u"feb", u"mar", u"abr", u"may", u"jun",
                                          u"jul", u"ago", u"sep", u"oct", u"nov", u"dic"};
// Monday comes first because QDate::dayOfWeek() counts from 1 for Monday to 7 for Sunday.
const char16_t *const kDays[7] = {u"lunes", u"martes", u"miércoles", u"jueves", u"viernes", u"sábado", u"domingo"};
const char16_t *const kDaysShort[7] = {u"lun", u"mar", u"mié", u"jue", u"vie", u"sáb", u"dom"};

struct DateToken {
    QChar kind; // lower-case letter, or 0 for literal, 'A' for am/pm
    int count = 0;
    QString text; // literal text, or the am/pm style
};

QList<DateToken> tokenizeDate(const QString &mask)
{
    QList<DateToken> tokens;
    auto literal = [&tokens](const QString &text) {
        if (!tokens.isEmpty() && tokens.last().kind.isNull())
            tokens.last().text += text;
        else
            tokens.append({QChar(), 0, text});
    };
    // Each branch moves i on by itself, past one character, an escape, a quoted part or a whole
    // run of letters.
    for (qsizetype i = 0; i < mask.size();) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == u'\\' && i + 1 < mask.size()) {
            literal(QString(mask[i + 1]));
            i += 2;
            continue;
        }
        if (c == u'"') {
            const qsizetype end = mask.indexOf(u'"', i + 1);
            const qsizetype stop = end < 0 ? mask.size() : end;
            literal(mask.mid(i + 1, stop - i - 1));
            i = stop + 1;
            continue;
        }
        if (lc == u'a') {
            static const QString styles[] = {QStringLiteral("AM/PM"), QStringLiteral("A/P"), QStringLiteral("AMPM")};
            bool matched = false;
            for (const QString &st : styles) {
                if (QStringView(mask).mid(i, st.size()).compare(st, Qt::CaseInsensitive) == 0) {
                    // The mask's own spelling is kept, because renderDate() takes the letters it
                    // writes from there.
                    tokens.append({QChar(u'A'), 0, mask.mid(i, st.size())});
                    i += st.size();
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                literal(QString(c));
                ++i;
            }
            continue;
        }
        if (lc == u'd' || lc == u'm' || lc == u'y' || lc == u'h' || lc == u'n' || lc == u's' || lc == u'q'
            || lc == u'w' || lc == u'c' || lc == u't') {
            // A run of one letter, in either case, becomes one token whose length picks the form:
            // for the fifth, "d" gives 5, "dd" gives 05 and "dddd" the day's name.
            qsizetype j = i;
            while (j < mask.size() && mask[j].toLower() == lc)
                ++j;
            const int count = static_cast<int>(j - i);
            if (lc == u't' && count != 5) {
                literal(mask.mid(i, count)); // a lone 'T' is the ISO separator
            } else {
                tokens.append({lc, count, {}});
            }
            i = j;
            continue;
        }
        literal(QString(c));
        ++i;
    }
    // m/mm right after an hour or right before seconds mean minutes.
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        DateToken &t = tokens[k];
        if (t.kind != u'm' || t.count > 2)
            continue;
        // Literals are passed over in both directions, so the ':' in "hh:mm" does not hide the
        // hour. In "dd/mm/yyyy" the neighbours are d and y, and mm stays the month.
        QChar prev, next;
        for (qsizetype p = k - 1; p >= 0; --p) {
            if (!tokens[p].kind.isNull()) {
                prev = tokens[p].kind;
                break;
            }
        }
        for (qsizetype p = k + 1; p < tokens.size(); ++p) {
            if (!tokens[p].kind.isNull()) {
                next = tokens[p].kind;
                break;
            }
        }
        if (prev == u'h' || next == u's')
            t.kind = u'n';
    }
    return tokens;
}

QString two(int v) { return QString::number(v).rightJustified(2, u'0'); }

QString shortDate(const QDate &d) { return two(d.day()) + u'/' + two(d.month()) + u'/' + QString::number(d.year()).rightJustified(4, u'0'); }

QString longTime(const QTime &t) { return two(t.hour()) + u':' + two(t.minute()) + u':' + two(t.second()); }

QString renderDate(const QDateTime &dt, const QString &mask)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const QList<DateToken> tokens = tokenizeDate(mask);
    // The am/pm mark can stand after the hour it changes, so the tokens are searched for it before
    // anything is written.
    bool twelveHour = false;
    for (const DateToken &tk : tokens)
        twelveHour |= tk.kind == u'A';
    QString out;
    for (const DateToken &tk : tokens) {
        const char16_t k = tk.kind.unicode();
        const int n = tk.count;
        switch (k) {
        case 0:
            out += tk.text;
            break;
        case u'd':
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += two(d.day());
            else if (n == 3)
                out += dayName(d.dayOfWeek(), true);
            else if (n == 4)
                out += dayName(d.dayOfWeek(), false);
            else if (n == 5)
                out += shortDate(d);
            else
                out += dayName(d.dayOfWeek(), false) + QLatin1String(", ") + QString::number(d.day())
                       + QLatin1String(" de ") + monthName(d.month(), false) + QLatin1String(" de ")
                       + QString::number(d.year());
            break;
        case u'm':
            if (n == 1)
                out += QString::number(d.month());
            else if (n == 2)
                out += two(d.month());
            else
                out += monthName(d.month(), n == 3);
            break;
        case u'y':
            if (n == 1)
                out += QString::number(d.dayOfYear());
            else if (n == 2)
                out += two(d.year() % 100);
            else
                out += QString::number(d.year()).rightJustified(4, u'0');
            break;
        case u'h': {
            int h = t.hour();
            if (twelveHour) {
                // Hours 0 and 12 both give 0 here and are shown as 12; 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : two(h);
            break;
        }
        case u'n':
            out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            break;
        case u's':
            out += n == 1 ? QString::number(t.second()) : two(t.second());
            break;
        case u'q':
            // April gives (4 - 1) / 3 + 1 = 2.
            out += QString::number((d.month() - 1) / 3 + 1);
            break;
        case u'w': {
            const int weekday = d.dayOfWeek() % 7 + 1; // 1 = Sunday, as VB counts
            if (n == 1) {
                out += QString::number(weekday);
            } else {
                const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7; // 0 = Sunday
                // Weeks begin on Sunday, and week 1 is the one holding January 1. If that day is a
                // Saturday, jan1 is 6: day 1 gives 6 / 7 + 1 = 1, and day 2, a Sunday, gives 7 / 7
                // + 1 = 2.
                out += QString::number((d.dayOfYear() - 1 + jan1) / 7 + 1);
            }
            break;
        }
        case u't':
            out += longTime(t);
            break;
        case u'c':
            out += shortDate(d);
            // Midnight counts as having no time, so a value made from a plain date shows the date
            // alone.
            if (t != QTime(0, 0))
                out += u' ' + longTime(t);
            break;
        case u'A': {
            const bool pm = t.hour() >= 12;
            const QString &st = tk.text;
            if (st.compare(u"AMPM", Qt::CaseInsensitive) == 0) {
                out += pm ? QStringLiteral("p.m.") : QStringLiteral("a.m.");
            } else if (st.size() == 3) { // A/P, a/p
                // The positions follow the style's fixed length: in "A/P" the second letter stands
                // at 2, in "AM/PM" the second half starts at 3.
                out += pm ? st[2] : st[0];
            } else { // AM/PM, am/pm: the case of the mask
                out += pm ? st.mid(3, 2) : st.left(2);
            }
            break;
        }
        default:
            break;
        }
    }
    return out;
}

// The digits of text[at, at + len) as a number; -1 when any is not a digit.
int digitsAt(QStringView text, qsizetype at, qsizetype len)
{
    // The range must lie inside text, as no bounds are checked here; fixedDateText() tests the
    // length before it calls.
    int v = 0;
    for (qsizetype i = at; i < at + len; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The forms dates are kept and printed in, read by hand: "yyyy-MM-dd",
// "yyyy-MM-dd HH:mm:ss" ('T' or a blank between), with or without ".zzz",
// and "dd/MM/yyyy", with or without " HH:mm:ss". Qt's parser would give the
// same, but it works out the local time over and over under a lock every
// thread shares. Nothing when the text is in no such form or names no real
// date or time, or when the local time skips that moment: the general
// parser then decides.
std::optional<QDateTime> fixedDateText(QStringView t)
{
    const qsizetype n = t.size();
    // A date has 10 characters, 19 with the time and 23 with milliseconds. The fixed indexes below
    // rely on this check.
    if (n != 10 && n != 19 && n != 23)
        return std::nullopt;
    int y, mo, d;
    if (t[4] == u'-' && t[7] == u'-') {
        y = digitsAt(t, 0, 4);
        mo = digitsAt(t, 5, 2);
        d = digitsAt(t, 8, 2);
        if (n > 10 && t[10] != u'T' && t[10] != u' ')
            return std::nullopt;
    } else if (t[2] == u'/' && t[5] == u'/' && n != 23) {
        d = digitsAt(t, 0, 2);
        mo = digitsAt(t, 3, 2);
        y = digitsAt(t, 6, 4);
        if (n > 10 && t[10] != u' ')
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    const QDate date(y, mo, d);
    // The parts are tested besides the date, because QDate accepts negative years and the -1 from
    // digitsAt() could pass as one.
    if (y < 0 || mo < 0 || d < 0 || !date.isValid())
        return std::nullopt;
    if (n == 10)
        return QDateTime(date, QTime(0, 0));
    if (t[13] != u':' || t[16] != u':' || (n == 23 && t[19] != u'.'))
        return std::nullopt;
    const int h = digitsAt(t, 11, 2), mi = digitsAt(t, 14, 2), sec = digitsAt(t, 17, 2);
    const int ms = n == 23 ? digitsAt(t, 20, 3) : 0;
    if (h < 0 || mi < 0 || sec < 0 || ms < 0)
        return std::nullopt;
    const QTime time(h, mi, sec, ms);
    if (!time.isValid())
        return std::nullopt;
    const QDateTime dt(date, time);
    // When clocks go forward, an hour does not exist and QDateTime may move the time or be
    // invalid, so the result is compared with what was read.
    if (!dt.isValid() || dt.date() != date || dt.time() != time)
        return std::nullopt;
    return dt;
}

QDateTime parseDateText(const QString &text)
{
    static const QString formats[] = {
        QStringLiteral("yyyy-MM-ddTHH:mm:ss"), QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"),
        QStringLiteral("dd/MM/yyyy HH:mm:ss"), QStringLiteral("d/M/yyyy H:mm:ss"),
    };
    const QString t = text.trimmed();
    if (const auto fixed = fixedDateText(t))
        return *fixed;
    // Forms with single digits, such as "5/3/2024 9:05:00", get here. Date and time together are
    // tried first, then a date alone, which is set at midnight. An invalid result makes Format()
    // give the text back.
    for (const QString &f : formats) {
        const QDateTime dt = QDateTime::fromString(t, f);
        if (dt.isValid())
            return dt;
    }
    for (const QString &f : {QStringLiteral("yyyy-MM-dd"), QStringLiteral("dd/MM/yyyy"), QStringLiteral("d/M/yyyy")}) {
        const QDate d = QDate::fromString(t, f);
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return {};
}

} // namespace

QString monthName(int month, bool abbreviated)
{
    // An invalid date has month 0, which gives an empty name instead of an index of -1.
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf16(abbreviated ? kMonthsShort[month - 1] : kMonths[month - 1]);
}

QString dayName(int dayOfWeek, bool abbreviated)
{
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QString::fromUtf16(abbreviated ? kDaysShort[dayOfWeek - 1] : kDays[dayOfWeek - 1]);
}

QString Format(const Decimal &value, const QString &mask)
{
    // These names are settled before parsing, because the parser would copy their letters out as
    // literals.
    if (mask.isEmpty() || mask.compare(u"General Number", Qt::CaseInsensitive) == 0)
        return value.toString();
    if (mask.compare(u"Yes/No", Qt::CaseInsensitive) == 0)
        return value.isZero() ? QStringLiteral("No") : QStringLiteral("Yes");
    if (mask.compare(u"True/False", Qt::CaseInsensitive) == 0)
        return value.isZero() ? QStringLiteral("False") : QStringLiteral("True");
    if (mask.compare(u"On/Off", Qt::CaseInsensitive) == 0)
        return value.isZero() ? QStringLiteral("Off") : QStringLiteral("On");
    const QString named = namedNumberMask(mask);
    const std::shared_ptr<const NumMask> parsed = cachedNumMask(named.isEmpty() ? mask : named);
    const NumMask &m = *parsed;

    const NumSection &first = m.sections[0];
    // The section is chosen by the value as the first section shows it, so
    // -0.001 with "0.00" is "0.00", never "-0.00".
    Decimal shown = first.percent ? value * Decimal(100) : value;
    shown = shown.round(first.maxDecimals);
    // With "0.00;(0.00);-" both 0 and 0.004 are written as "-". Without a usable third section,
    // zero goes through the first.
    if (shown.isZero()) {
        if (m.count >= 3 && !m.sections[2].empty)
            return renderSection(m.sections[2], Decimal());
        return renderSection(first, Decimal());
    }
    if (shown.isNegative()) {
        if (m.count >= 2 && !m.sections[1].empty) {
            // -0.4 with "0.00;(0)" is negative by the first section but rounds to 0 in the second,
            // so it is written as "0.00" and not as "(0)".
            const NumSection &neg = m.sections[1];
            // The negative section may round further, down to zero.
            const Decimal r = (neg.percent ? value * Decimal(100) : value).round(neg.maxDecimals);
            if (r.isZero())
                return renderSection(m.count >= 3 && !m.sections[2].empty ? m.sections[2] : first, Decimal());
            // The section's own characters, such as brackets, show the sign, so no minus is added.
            return renderSection(neg, value.abs());
        }
        // The minus goes before the whole section: -5 with "$0.00" is "-$5.00".
        return u'-' + renderSection(first, value.abs());
    }
    // Passes value and not shown, because renderSection() applies the percent factor itself and
    // would multiply by 100 twice.
    return renderSection(first, value);
}

QString Format(double value, const QString &mask) { return Format(Decimal::fromDouble(value), mask); }

QString Format(const QString &value, const QString &mask)
{
    if (value.isEmpty() || mask.isEmpty())
        return value;
    const bool dateMask = looksLikeDateMask(mask);
    // The mask decides how the text is read: "2024-03-05" with "dd/mm/yyyy" is taken as a date and
    // gives "05/03/2024", while "1234" with "0.00" is taken as a number.
    if (dateMask) {
        const QDateTime dt = parseDateText(value);
        return dt.isValid() ? renderDate(dt, mask) : value;
    }
    bool ok = false;
    const Decimal d = Decimal::fromString(value, &ok);
    return ok ? Format(d, mask) : value;
}

QString Format(const QDateTime &value, const QString &mask)
{
    if (!value.isValid())
        return {};
    // The "c" form leaves out a midnight time, so a QDate formatted with an empty mask shows no
    // hours.
    if (mask.isEmpty())
        return renderDate(value, QStringLiteral("c"));
    return renderDate(value, mask);
}

QString Format(const QDate &value, const QString &mask)
{
    return value.isValid() ? Format(QDateTime(value, QTime(0, 0)), mask) : QString();
}

QString Format(const QTime &value, const QString &mask)
{
    if (!value.isValid())
        return {};
    if (mask.isEmpty())
        return longTime(value);
    // renderDate() needs a full date and time, so the time is given a fixed day; date letters in
    // the mask would show that day.
    return renderDate(QDateTime(QDate(1899, 12, 30), value), mask);
}

QString Format(const QVariant &value, const QString &mask)
{
    if (!value.isValid() || value.isNull()) {
        // The fourth section of a number mask is for null values.
        if (!looksLikeDateMask(mask)) {
            const NumMask m = parseNumMask(mask);
            // The section is rendered with 0 in place of the null, so a fourth section made of
            // quoted text writes just that text.
            if (m.count >= 4 && !m.sections[3].empty)
                return renderSection(m.sections[3], Decimal());
        }
        return {};
    }
    // Text has its own case because it may hold a date, while fromVariant() would try it as a
    // number alone.
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return Format(value.toDateTime(), mask);
    case QMetaType::QDate:
        return Format(value.toDate(), mask);
    case QMetaType::QTime:
        return Format(value.toTime(), mask);
    case QMetaType::QString:
        return Format(value.toString(), mask);
    default:
        break;
    }
    bool ok = false;
    const Decimal d = Decimal::fromVariant(value, &ok);
    // A value that does not convert to a number goes on as text, where it gets one more reading by
    // the mask before being returned as it is.
    return ok ? Format(d, mask) : Format(value.toString(), mask);
}

} // namespace nuv::text
