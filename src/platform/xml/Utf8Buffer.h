#pragma once
// A growing byte buffer that writers fill through raw pointers: room for the
// worst case first, then the bytes actually written are kept. No per-byte
// bookkeeping, so escaping straight into it costs what a copy costs.

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <utility>

namespace nuv::xml {

class Utf8Buffer {
public:
    void reserve(qsizetype bytes)
    {
        if (bytes > m_bytes.size())
            m_bytes.resize(bytes);
    }
    // At least n bytes free at the end; write there, then commit() the end.
    char* room(qsizetype n)
    {
        if (m_bytes.size() - m_size < n)
            m_bytes.resize(std::max(m_size + n, 2 * m_bytes.size() + 256));
        return m_bytes.data() + m_size;
    }
    void commit(const char* end) { m_size = end - m_bytes.constData(); }

    void append(char c)
    {
        *room(1) = c;
        ++m_size;
    }
    void append(QByteArrayView bytes)
    {
        std::memcpy(room(bytes.size()), bytes.data(), size_t(bytes.size()));
        m_size += bytes.size();
    }
    // Puts bytes in place of the `length` bytes at `position`.
    void replace(qsizetype position, qsizetype length, QByteArrayView bytes)
    {
        const qsizetype rest = m_size - position - length;
        room(bytes.size() - length);
        char* at = m_bytes.data() + position;
        std::memmove(at + bytes.size(), at + length, size_t(rest));
        std::memcpy(at, bytes.data(), size_t(bytes.size()));
        m_size += bytes.size() - length;
    }

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    const char* data() const { return m_bytes.constData(); }
    QByteArrayView view() const { return QByteArrayView(m_bytes.constData(), m_size); }
    // The bytes written, with `extra` appended.
    QByteArray bytes(QByteArrayView extra = {}) const
    {
        QByteArray out;
        out.reserve(m_size + extra.size());
        out.append(m_bytes.constData(), m_size);
        out.append(extra);
        return out;
    }

    // The same bytes handed over without a copy, with `spare` bytes of
    // capacity beyond them for what the owner adds later; the buffer is left
    // empty.
    QByteArray take(QByteArrayView extra = {}, qsizetype spare = 0)
    {
        room(extra.size() + spare);
        append(extra);
        m_bytes.resize(m_size); // a shorter size keeps the capacity
        m_size = 0;
        return std::move(m_bytes);
    }

private:
    QByteArray m_bytes; // sized to the room; only the first m_size bytes hold output
    qsizetype m_size = 0;
};

} // namespace nuv::xml
