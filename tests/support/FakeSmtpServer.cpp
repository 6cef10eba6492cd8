#include "support/FakeSmtpServer.h"
#include "support/TestTls.h"

#include <QStringDecoder>
#include <QUrl>

namespace nuv::test {

// ---- MIME helpers -----------------------------------------------------------

namespace {

void splitHeadersAndBody(const QByteArray& message, FakeHeaders& headers, QByteArray& body)
{
    qsizetype end = message.indexOf("\r\n\r\n");
    const QByteArray head = end < 0 ? message : message.left(end);
    body = end < 0 ? QByteArray() : message.mid(end + 4);
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.endsWith('\r') ? line.chopped(1) : line;
        if ((l.startsWith(' ') || l.startsWith('\t')) && !headers.isEmpty()) {
            headers.last().second += l; // unfolding removes only the line break
            continue;
        }
        const qsizetype colon = l.indexOf(':');
        if (colon > 0)
            headers.append({l.left(colon).trimmed(), l.mid(colon + 1).trimmed()});
    }
}

QByteArray decodeQuotedPrintable(const QByteArray& in, bool headerForm)
{
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '=' && i + 1 < in.size() && (in[i + 1] == '\r' || in[i + 1] == '\n')) {
            i += (in[i + 1] == '\r' && i + 2 < in.size() && in[i + 2] == '\n') ? 2 : 1; // soft break
        } else if (c == '=' && i + 2 < in.size()) {
            const QByteArray byte = QByteArray::fromHex(in.mid(i + 1, 2));
            out += byte.isEmpty() ? char(0) : byte.at(0);
            i += 2;
        } else if (c == '_' && headerForm) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

QByteArray decodeBody(const QByteArray& body, const QByteArray& transferEncoding)
{
    const QByteArray enc = transferEncoding.trimmed().toLower();
    if (enc == "base64")
        return QByteArray::fromBase64(QByteArray(body).replace("\r\n", "").replace('\n', ""));
    if (enc == "quoted-printable")
        return decodeQuotedPrintable(body, false);
    return body;
}

void collectParts(const QByteArray& entity, QList<MimePart>& out)
{
    MimePart part;
    QByteArray raw;
    splitHeadersAndBody(entity, part.headers, raw);
    const QByteArray type = part.header("Content-Type");
    if (type.trimmed().toLower().startsWith("multipart/")) {
        // Every delimiter is CR LF "--" boundary; the leading CR LF is part of it.
        const QByteArray text = "\r\n" + raw;
        const QByteArray delimiter = "\r\n--" + headerParameter(type, "boundary");
        qsizetype pos = text.indexOf(delimiter);
        while (pos >= 0) {
            const qsizetype after = pos + delimiter.size();
            if (text.mid(after, 2) == "--")
                break; // closing delimiter
            const qsizetype lineEnd = text.indexOf("\r\n", after);
            const qsizetype next = lineEnd < 0 ? -1 : text.indexOf(delimiter, lineEnd);
            if (next < 0)
                break;
            collectParts(text.mid(lineEnd + 2, next - lineEnd - 2), out);
            pos = next;
        }
        return;
    }
    part.body = decodeBody(raw, part.header("Content-Transfer-Encoding"));
    out.append(part);
}

} // namespace

QByteArray headerParameter(const QByteArray& value, const QByteArray& name)
{
    for (const QByteArray& piece : value.split(';')) {
        const QByteArray p = piece.trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq <= 0 || p.left(eq).trimmed().toLower() != name.toLower())
            continue;
        QByteArray v = p.mid(eq + 1).trimmed();
        if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"'))
            v = v.mid(1, v.size() - 2).replace("\\\"", "\"").replace("\\\\", "\\");
        return v;
    }
    return {};
}

QString decodeMimeHeader(const QByteArray& value)
{
    QString out;
    qsizetype i = 0;
    bool lastWasEncoded = false;
    while (i < value.size()) {
        const qsizetype start = value.indexOf("=?", i);
        const qsizetype q1 = start < 0 ? -1 : value.indexOf('?', start + 2);
        const qsizetype q2 = q1 < 0 ? -1 : value.indexOf('?', q1 + 1);
        const qsizetype end = q2 < 0 ? -1 : value.indexOf("?=", q2 + 1);
        if (end < 0) {
            out += QString::fromUtf8(value.mid(i));
            break;
        }
        const QByteArray between = value.mid(i, start - i);
        if (!(lastWasEncoded && between.trimmed().isEmpty()))
            out += QString::fromUtf8(between);
        const QByteArray charset = value.mid(start + 2, q1 - start - 2).toLower();
        const QByteArray encoding = value.mid(q1 + 1, q2 - q1 - 1).toUpper();
        const QByteArray text = value.mid(q2 + 1, end - q2 - 1);
        const QByteArray bytes = encoding == "B" ? QByteArray::fromBase64(text) : decodeQuotedPrintable(text, true);
        out += charset == "utf-8" ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes);
        lastWasEncoded = true;
        i = end + 2;
    }
    return out;
}

QByteArray MimePart::contentType() const
{
    return header("Content-Type").split(';').first().trimmed().toLower();
}

QString MimePart::fileName() const
{
    const QByteArray disposition = header("Content-Disposition");
    const QByteArray extended = headerParameter(disposition, "filename*");
    if (extended.toLower().startsWith("utf-8''"))
        return QString::fromUtf8(QByteArray::fromPercentEncoding(extended.mid(7)));
    QByteArray name = headerParameter(disposition, "filename");
    if (name.isEmpty())
        name = headerParameter(header("Content-Type"), "name");
    return decodeMimeHeader(name);
}

FakeHeaders mimeHeaders(const QByteArray& message)
{
    FakeHeaders headers;
    QByteArray body;
    splitHeadersAndBody(message, headers, body);
    return headers;
}

QList<MimePart> mimeLeafParts(const QByteArray& message)
{
    QList<MimePart> parts;
    collectParts(message, parts);
    return parts;
}

// ---- FakeSmtpServer ---------------------------------------------------------

FakeSmtpServer::~FakeSmtpServer()
{
    stop();
}

void FakeSmtpServer::requireAuth(const QByteArray& user, const QByteArray& password)
{
    std::lock_guard lock(m_mutex);
    m_requireAuth = true;
    m_user = user;
    m_password = password;
}

bool FakeSmtpServer::offerStartTls()
{
    const TestTls* tls = TestTls::instance();
    std::lock_guard lock(m_mutex);
    m_tls = tls ? tls->serverContext() : nullptr;
    return m_tls != nullptr;
}

void FakeSmtpServer::refuseRelay()
{
    std::lock_guard lock(m_mutex);
    m_refuseRelay = true;
}

QList<SmtpMessageRecord> FakeSmtpServer::messages() const
{
    std::lock_guard lock(m_mutex);
    return m_messages;
}

QList<QByteArray> FakeSmtpServer::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

bool FakeSmtpServer::waitForMessages(int count, int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    return m_recorded.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                               [&] { return m_messages.size() >= count; });
}

namespace {

QByteArray angleAddress(const QByteArray& arg)
{
    const qsizetype lt = arg.indexOf('<');
    const qsizetype gt = arg.indexOf('>', lt + 1);
    return lt < 0 || gt < 0 ? arg.trimmed() : arg.mid(lt + 1, gt - lt - 1);
}

} // namespace

void FakeSmtpServer::serve(Connection& c)
{
    bool requireAuth;
    QByteArray expectedUser, expectedPassword;
    ssl_ctx_st* tls;
    bool refuseRelay;
    {
        std::lock_guard lock(m_mutex);
        requireAuth = m_requireAuth;
        refuseRelay = m_refuseRelay;
        expectedUser = m_user;
        expectedPassword = m_password;
        tls = m_tls;
    }
    auto readCommand = [&](QByteArray& line) {
        if (!c.readLine(line))
            return false;
        std::lock_guard lock(m_mutex);
        m_commands.append(line);
        return true;
    };

    SmtpMessageRecord current;
    bool authenticated = false;
    bool inTransaction = false;
    if (!c.write("220 127.0.0.1 ESMTP test server\r\n"))
        return;
    QByteArray line;
    while (readCommand(line)) {
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        const QByteArray arg = space < 0 ? QByteArray() : line.mid(space + 1).trimmed();
        const QByteArray upper = line.toUpper();

        const bool authOffered = requireAuth && (!tls || c.tlsActive());
        if (verb == "EHLO") {
            current.helo = arg;
            c.write(QByteArray("250-127.0.0.1 greets ") + arg + "\r\n" +
                    (tls && !c.tlsActive() ? "250-STARTTLS\r\n" : "") +
                    (authOffered ? "250-AUTH LOGIN PLAIN\r\n" : "") + "250-8BITMIME\r\n250 SIZE 52428800\r\n");
        } else if (verb == "STARTTLS") {
            if (!tls || c.tlsActive()) {
                c.write("502 5.5.1 STARTTLS not offered\r\n");
                continue;
            }
            c.write("220 2.0.0 Ready to start TLS\r\n");
            if (!c.startTls(tls))
                return;
            // The session starts over: the client greets and authenticates again.
            current = SmtpMessageRecord();
            current.tls = true;
            authenticated = false;
            inTransaction = false;
        } else if (verb == "HELO") {
            current.helo = arg;
            c.write("250 127.0.0.1\r\n");
        } else if (verb == "AUTH") {
            if (!authOffered) {
                c.write("503 5.5.1 AUTH not offered\r\n");
                continue;
            }
            const QList<QByteArray> a = arg.split(' ');
            const QByteArray mechanism = a.value(0).toUpper();
            QByteArray user, password;
            if (mechanism == "PLAIN") {
                QByteArray payload = a.value(1);
                if (payload.isEmpty()) {
                    c.write("334 \r\n");
                    if (!readCommand(payload))
                        return;
                }
                const QList<QByteArray> fields = QByteArray::fromBase64(payload).split('\0');
                user = fields.value(1);
                password = fields.value(2);
            } else if (mechanism == "LOGIN") {
                QByteArray u = a.value(1);
                if (u.isEmpty()) {
                    c.write("334 VXNlcm5hbWU6\r\n");
                    if (!readCommand(u))
                        return;
                }
                QByteArray p;
                c.write("334 UGFzc3dvcmQ6\r\n");
                if (!readCommand(p))
                    return;
                user = QByteArray::fromBase64(u);
                password = QByteArray::fromBase64(p);
            } else {
                c.write("504 5.5.4 Unrecognized authentication type\r\n");
                continue;
            }
            if (user == expectedUser && password == expectedPassword) {
                authenticated = true;
                current.authMechanism = mechanism;
                current.authUser = user;
                c.write("235 2.7.0 Authentication successful\r\n");
            } else {
                c.write("535 5.7.8 Authentication credentials invalid\r\n");
            }
        } else if (upper.startsWith("MAIL FROM:")) {
            if (requireAuth && !authenticated) {
                c.write("530 5.7.0 Authentication required\r\n");
                continue;
            }
            current.mailFrom = angleAddress(line.mid(10));
            inTransaction = true;
            current.rcptTo.clear();
            current.data.clear();
            c.write("250 2.1.0 OK\r\n");
        } else if (upper.startsWith("RCPT TO:")) {
            if (!inTransaction) {
                c.write("503 5.5.1 MAIL first\r\n");
                continue;
            }
            if (refuseRelay) {
                c.write("550 Relaying denied\r\n");
                continue;
            }
            current.rcptTo.append(angleAddress(line.mid(8)));
            c.write("250 2.1.5 OK\r\n");
        } else if (verb == "DATA") {
            if (current.rcptTo.isEmpty()) {
                c.write("503 5.5.1 RCPT first\r\n");
                continue;
            }
            c.write("354 End data with <CR><LF>.<CR><LF>\r\n");
            QByteArray data;
            for (;;) {
                if (!c.readLine(line))
                    return;
                if (line == ".")
                    break;
                data += (line.startsWith('.') ? line.mid(1) : line) + "\r\n";
            }
            current.data = data;
            {
                std::lock_guard lock(m_mutex);
                m_messages.append(current);
            }
            m_recorded.notify_all();
            inTransaction = false;
            current.rcptTo.clear();
            c.write("250 2.0.0 OK queued\r\n");
        } else if (verb == "RSET") {
            inTransaction = false;
            current.rcptTo.clear();
            c.write("250 2.0.0 OK\r\n");
        } else if (verb == "NOOP") {
            c.write("250 2.0.0 OK\r\n");
        } else if (verb == "QUIT") {
            c.write("221 2.0.0 Bye\r\n");
            return;
        } else {
            c.write("502 5.5.2 Command not recognized\r\n");
        }
    }
}

} // namespace nuv::test
