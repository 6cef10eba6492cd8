#pragma once
// One workstation at a time generates or stamps a document. The claim is
// the engine's own and goes with the connection: on PostgreSQL an advisory
// lock of the session, on SQLite a lock on one byte, far past the engine's
// own, of the database file. Nothing is written for it, so a workstation
// that ends without letting go (killed, cut off) leaves nothing held. A
// claim is never waited for: the workstation that finds it taken is told
// and goes on with its other documents. The same connection may claim a
// document it holds again.

#include <QString>

#include <memory>
#include <vector>

namespace nuv::db {
class Db;
}

namespace nuv::cfdi40 {

class ReservaDocumento {
public:
    ReservaDocumento(db::Db &db, const QString &serie, qint32 folio);
    ~ReservaDocumento(); // lets go when taken
    ReservaDocumento(const ReservaDocumento &) = delete;
    ReservaDocumento &operator=(const ReservaDocumento &) = delete;

    // Lets go of every claim in `reservas` (as destroying them in turn
    // would) and empties it. On SQLite the bytes one connection lets go of
    // side by side are unlocked by one call.
    static void soltar(std::vector<std::unique_ptr<ReservaDocumento>> &reservas);

    bool tomada() const { return m_tomada; }
    // Why it was not taken: kMsgDocumentoEnOtroEquipo, or what failed.
    const QString &error() const { return m_error; }

private:
    db::Db &m_db;
    QString m_serie;
    qint32 m_folio;
    bool m_tomada = false;
    QString m_error;
    // What was locked: PostgreSQL's key (in that session of the
    // connection), SQLite's file and byte.
    qint32 m_clave = 0;
    quint64 m_sesion = 0;
    QByteArray m_archivo;
    qint64 m_byte = 0;
};

inline const QString kMsgDocumentoEnOtroEquipo =
    QStringLiteral("Otro equipo está generando o timbrando el documento %1 en este momento: en este equipo no se generó.");

} // namespace nuv::cfdi40
