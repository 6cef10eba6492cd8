#pragma once
// Order data of a document being captured: one staged row per capture,
// keyed by the capture key and the signed-in user. The invoice save copies
// it under the document's serie and folio in its own transaction.

#include <QDate>
#include <QString>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::extclientes {

// Width of the four text columns.
inline constexpr int kLargoTextoPedido = 50;

struct DatosPedido {
    QString cliente, solicitadoPor, ordenDeCompra, condiciones;
    QDate vencimiento;
};

// The staged row of this capture; nullopt when there is none.
std::optional<DatosPedido> LeerPedido(db::Db& db, const QString& usuario, qint64 folioTemp);

// Stages the data: a capture without a key (folioTemp 0) draws one and
// writes a new row, otherwise its row is rewritten. folioTemp is set only
// once the row is stored. False with *error when nothing was stored.
bool GuardarPedido(db::Db& db, const QString& usuario, qint64& folioTemp, const DatosPedido& datos,
                   QString* error = nullptr);

// Removes the staged row of one capture (its window closed).
bool BorrarPedido(db::Db& db, const QString& usuario, qint64 folioTemp);

} // namespace nuv::extclientes
