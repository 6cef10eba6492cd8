/*
 * Turns a MailMessage into the bytes of one mail message, and holds the address, date and encoding
 * helpers this needs. Typed recipients are split by splitAddressList, checked by
 * validateMailMessage and then written by buildMimeMessage, which does not check them again: a bad
 * entry would come out as an empty address. Bcc entries are validated but not written to the
 * headers, so whoever sends the message must deliver to them separately. Bodies and attachments
 * travel as base64, and non-ASCII header text as encoded words.
 */
#include "platform/net/MimeMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>

namespace nuv::net {

namespace {

// Gives two characters per byte, so 16 bytes make 32 hex digits.
QByteArray randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (char& c : raw)
        c = char(QRandomGenerator::global()->bounded(256));
    return raw.toHex();
}

// Control characters, tabs included, count as not plain, so text holding them is encoded rather
// than written raw.
bool isPlainAscii(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// MIME allows at most 76 characters on an encoded line. 57 bytes fill exactly one line, while 58
// give 80 characters, split as 76 and 4. Output that isn't empty ends in CRLF, which the boundary
// lines in buildMimeMessage count on.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    out.reserve(b64.size() + b64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

// Escapes quotes and backslashes only. Line breaks pass through, so callers must have ruled them
// out.
QByteArray quoted(const QByteArray& text)
{
    QByteArray out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// "Name <addr>" or "addr" as a header value, the name encoded when needed.
QByteArray formatMailbox(const QString& entry)
{
    const QString address = mailboxAddress(entry);
    const qsizetype lt = entry.lastIndexOf(QLatin1Char('<'));
    QString name = lt > 0 ? entry.left(lt).trimmed() : QString();
    // Drops quotes the user typed, because quoted() adds its own.
    if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        return address.toUtf8();
    // Quoting keeps a comma in "Sales, North" from reading as a separator between two addresses.
    // Encoded words stay outside quotes, since readers need not decode them inside.
    const QByteArray shown = isPlainAscii(name) ? quoted(name.toLatin1()) : encodeHeaderText(name);
    return shown + " <" + address.toUtf8() + ">";
}

QByteArray addressHeader(const char* name, const QStringList& entries)
{
    QByteArrayList parts;
    for (const QString& e : entries)
        parts << formatMailbox(e);
    // Folds after each comma; the space that starts the next line marks it as a continuation of
    // the same header.
    return QByteArray(name) + ": " + parts.join(",\r\n ") + "\r\n";
}

// Stops short of the blank line that ends the headers; the caller adds it.
QByteArray textPartHeaders(bool html)
{
    return QByteArray("Content-Type: ") + (html ? "text/html" : "text/plain") +
           "; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n";
}

QByteArray attachmentPart(const MailAttachment& a)
{
    // Only the last path component is shown to the receiver, and removing line breaks keeps the
    // name from adding header lines.
    const QString name = QFileInfo(a.fileName).fileName().remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
    const QByteArray type = a.contentType.isEmpty() ? contentTypeForFile(name) : a.contentType;
    // Encoded words inside the quotes are what most mail readers expect;
    // filename* (RFC 2231) is the standard form for the others.
    const QByteArray shownName =
        quoted(isPlainAscii(name) ? name.toLatin1() : encodeHeaderText(name).replace("\r\n", ""));
    QByteArray disposition = "attachment; filename=" + shownName;
    // "año.pdf" becomes a%C3%B1o.pdf here, next to the encoded word in filename.
    if (!isPlainAscii(name))
        disposition += ";\r\n filename*=UTF-8''" + name.toUtf8().toPercentEncoding();
    return "Content-Type: " + type + "; name=" + shownName + "\r\n" + "Content-Disposition: " + disposition +
           "\r\nContent-Transfer-Encoding: base64\r\n\r\n" + base64Lines(a.data);
}

} // namespace

// When the file cannot be opened, out is left as it was. On success contentType is cleared, so a
// reused attachment gets its type from the new name.
bool MailAttachment::fromFile(const QString& path, MailAttachment& out, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("No se pudo leer el archivo: ") + path;
        return false;
    }
    out.fileName = QFileInfo(path).fileName();
    out.data = f.readAll();
    out.contentType.clear();
    return true;
}

QStringList splitAddressList(const QString& text)
{
    QStringList out;
    QString current;
    bool inQuotes = false;
    // Never drops below zero, as a stray '>' is ignored; a negative depth would stop all later
    // splitting.
    int angle = 0;
    auto flush = [&] {
        const QString t = current.trimmed();
        if (!t.isEmpty())
            out << t;
        current.clear();
    };
    for (QChar c : text) {
        if (c == QLatin1Char('"'))
            inQuotes = !inQuotes;
        else if (!inQuotes && c == QLatin1Char('<'))
            ++angle;
        else if (!inQuotes && c == QLatin1Char('>') && angle > 0)
            --angle;
        if (!inQuotes && angle == 0 && (c == QLatin1Char(',') || c == QLatin1Char(';'))) {
            flush();
            continue;
        }
        current += c;
    }
    flush();
    return out;
}

QString mailboxAddress(const QString& entry)
{
    QString e = entry.trimmed();
    if (hasLineBreak(e))
        return {};
    // The last '<' is taken because the name may contain one too.
    const qsizetype lt = e.lastIndexOf(QLatin1Char('<'));
    if (lt >= 0) {
        if (!e.endsWith(QLatin1Char('>')))
            return {};
        e = e.mid(lt + 1, e.size() - lt - 2).trimmed();
    }
    const qsizetype at = e.lastIndexOf(QLatin1Char('@'));
    // Requires something on both sides of the last '@'. This is a check of form only: "a@b"
    // passes.
    if (at <= 0 || at == e.size() - 1)
        return {};
    for (QChar c : e)
        if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char(',') ||
            c == QLatin1Char(';') || c == QLatin1Char('"') || c.unicode() < 0x20)
            return {};
    return e;
}

// Reports the first problem found, so a corrected message may still fail on the next one.
QString validateMailMessage(const MailMessage& m)
{
    if (m.from.trimmed().isEmpty())
        return QStringLiteral("Falta la dirección de correo del remitente");
    if (mailboxAddress(m.from).isEmpty())
        return QStringLiteral("La dirección de correo no es válida: ") + m.from;
    if (m.to.isEmpty() && m.cc.isEmpty() && m.bcc.isEmpty())
        return QStringLiteral("No se indicó ningún destinatario");
    for (const QStringList* list : {&m.to, &m.cc, &m.bcc})
        for (const QString& e : *list)
            if (mailboxAddress(e).isEmpty())
                return QStringLiteral("La dirección de correo no es válida: ") + e;
    if (hasLineBreak(m.subject))
        return QStringLiteral("El asunto no puede contener saltos de línea");
    // Uses the same last path component as attachmentPart, so a name like "folder/" counts as
    // empty.
    for (const MailAttachment& a : m.attachments)
        if (QFileInfo(a.fileName).fileName().trimmed().isEmpty())
            return QStringLiteral("Un archivo adjunto no tiene nombre");
    return {};
}

QByteArray encodeHeaderText(const QString& text)
{
    if (isPlainAscii(text))
        return text.toLatin1();
    // Encoded words of at most 75 characters, never splitting a character.
    constexpr qsizetype maxBytes = 45; // 60 base64 characters + 12 of framing
    QByteArrayList words;
    QByteArray chunk;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is taken as one unit, because half of it has no valid UTF-8 form.
        const qsizetype len = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray utf8 = text.mid(i, len).toUtf8();
        // With 30 times "ñ", 2 bytes each, the first word closes at 44 bytes since another would
        // make 46; it holds 22 characters and the second word 8.
        if (chunk.size() + utf8.size() > maxBytes) {
            words << chunk;
            chunk.clear();
        }
        chunk += utf8;
        i += len;
    }
    if (!chunk.isEmpty())
        words << chunk;
    QByteArrayList encoded;
    for (const QByteArray& w : words)
        encoded << "=?UTF-8?B?" + w.toBase64() + "?=";
    // Readers drop the white space between neighbouring encoded words, so the fold adds nothing to
    // the text.
    return encoded.join("\r\n ");
}

// Needs a valid date, because the day and month numbers index the tables directly.
// buildMimeMessage puts the current time in place of an invalid one.
QByteArray rfc5322Date(const QDateTime& when)
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate d = when.date();
    const QTime t = when.time();
    const int offset = when.offsetFromUtc() / 60;
    // The sign is written separately, as division and remainder would each carry it: -210 minutes
    // becomes 210 and prints as -0330.
    const int absOffset = offset < 0 ? -offset : offset;
    return QByteArray(days[d.dayOfWeek() - 1]) + ", " + QByteArray::number(d.day()).rightJustified(2, '0') + ' ' +
           months[d.month() - 1] + ' ' + QByteArray::number(d.year()) + ' ' +
           t.toString(QStringLiteral("HH:mm:ss")).toLatin1() + ' ' + (offset < 0 ? '-' : '+') +
           QByteArray::number(absOffset / 60).rightJustified(2, '0') +
           QByteArray::number(absOffset % 60).rightJustified(2, '0');
}

// Looks at the last suffix only, in any case: "DATA.TAR.ZIP" is a zip. Unknown or missing suffixes
// get the general binary type.
QByteArray contentTypeForFile(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    static const QHash<QString, QByteArray> types{
        {"pdf", "application/pdf"}, {"xml", "application/xml"},  {"zip", "application/zip"},
        {"png", "image/png"},       {"jpg", "image/jpeg"},       {"jpeg", "image/jpeg"},
        {"gif", "image/gif"},       {"bmp", "image/bmp"},        {"txt", "text/plain"},
        {"csv", "text/csv"},        {"html", "text/html"},       {"htm", "text/html"},
        {"xls", "application/vnd.ms-excel"},
        {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    };
    return types.value(ext, "application/octet-stream");
}

QByteArray buildMimeMessage(const MailMessage& m, const MimeOptions& options)
{
    const QDateTime date = options.date.isValid() ? options.date : QDateTime::currentDateTime();
    // The generated boundary contains '_', which standard base64 does not use, so no encoded line
    // can match it.
    const QByteArray boundary = options.boundary.isEmpty() ? "=_nuv_" + randomHex(16) : options.boundary;
    QByteArray messageId = options.messageId;
    if (messageId.isEmpty()) {
        const QString from = mailboxAddress(m.from);
        // The part after '@' is the sender's domain, which goes with the random part to make the
        // identifier unique.
        messageId = randomHex(16) + '@' + from.mid(from.lastIndexOf(QLatin1Char('@')) + 1).toUtf8();
    }

    QByteArray out;
    out += "Date: " + rfc5322Date(date) + "\r\n";
    out += "From: " + formatMailbox(m.from) + "\r\n";
    if (!m.to.isEmpty())
        out += addressHeader("To", m.to);
    if (!m.cc.isEmpty())
        out += addressHeader("Cc", m.cc);
    out += "Subject: " + encodeHeaderText(m.subject) + "\r\n";
    out += "Message-ID: <" + messageId + ">\r\n";
    out += "MIME-Version: 1.0\r\n";

    const QByteArray body = base64Lines(m.body.toUtf8());
    // Without attachments the text is the whole message, and the boundary goes unused.
    if (m.attachments.isEmpty()) {
        out += textPartHeaders(m.html) + "\r\n" + body;
        return out;
    }
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + textPartHeaders(m.html) + "\r\n" + body;
    for (const MailAttachment& a : m.attachments)
        out += "--" + boundary + "\r\n" + attachmentPart(a);
    // The trailing "--" marks the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace nuv::net
