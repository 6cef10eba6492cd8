#pragma once
// Values packed into bytes as they lie in memory, for the temporary files a
// long report keeps its pages and rows in (read back by the same process).

#include <QByteArray>
#include <QString>
#include <cstring>
#include <type_traits>

namespace nuv::report::packed {

class Writer {
public:
    explicit Writer(QByteArray& out) : m_out(out) {}
    template <typename T>
    void put(T v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        m_out.append(reinterpret_cast<const char*>(&v), qsizetype(sizeof v));
    }
    void put(const QString& s)
    {
        // A null text (-1) stays apart from an empty one.
        put(qint32(s.isNull() ? -1 : s.size()));
        m_out.append(reinterpret_cast<const char*>(s.constData()), s.size() * qsizetype(sizeof(QChar)));
    }
    void put(const QByteArray& b)
    {
        put(qint32(b.size()));
        m_out.append(b);
    }

private:
    QByteArray& m_out;
};

class Reader {
public:
    explicit Reader(const QByteArray& in) : m_at(in.constData()), m_end(in.constData() + in.size()) {}
    bool ok() const { return m_ok; }
    template <typename T>
    T get()
    {
        static_assert(std::is_trivially_copyable_v<T>);
        T v{};
        if (!take(sizeof v))
            return v;
        std::memcpy(&v, m_at - sizeof v, sizeof v);
        return v;
    }
    QString string()
    {
        const qint32 n = get<qint32>();
        if (n == 0)
            return QStringLiteral("");
        if (n < 0 || !take(std::size_t(n) * sizeof(QChar)))
            return {};
        return QString(reinterpret_cast<const QChar*>(m_at - std::size_t(n) * sizeof(QChar)), n);
    }
    QByteArray bytes()
    {
        const qint32 n = get<qint32>();
        if (n <= 0 || !take(std::size_t(n)))
            return {};
        return QByteArray(m_at - n, n);
    }

private:
    bool take(std::size_t n)
    {
        if (!m_ok || std::size_t(m_end - m_at) < n) {
            m_ok = false;
            return false;
        }
        m_at += n;
        return true;
    }
    const char* m_at;
    const char* m_end;
    bool m_ok = true;
};

} // namespace nuv::report::packed
