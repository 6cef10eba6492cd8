#pragma once
// The PAC accounts of USUARIOSPACS as the users windows see them: listed and
// searched with passwords and contracts never shown, and one account (one
// RFC and PAC) changed at a time, its password and contract stored sealed.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::db {
class Db;
}

namespace nuv::pacs {

inline const QString kMsgDatosModificados = QStringLiteral("Datos Modificados Correctamente.");
// Longest password the edit window takes (the sealed form must fit its column).
inline constexpr int kMaxPasswordPac = 50;

struct CuentaPacVista {
    QString rfc;
    QString pac;
    QString usuario;
    bool conPassword = false;
    QString contrato; // in clear
};

class UsuariosPacs {
public:
    explicit UsuariosPacs(db::Db &db) : m_db(db) {}

    // The search columns of the list, in its order.
    static const QStringList &ColumnasBusqueda();

    // Every row ordered by PAC; nullopt with the reason when the query fails.
    std::optional<QList<CuentaPacVista>> cargar(QString *error = nullptr) const;
    // Rows whose column (one of ColumnasBusqueda) begins with the text;
    // "%" and "_" keep their LIKE meaning.
    std::optional<QList<CuentaPacVista>> buscar(const QString &columna, const QString &texto,
                                                QString *error = nullptr) const;
    // The stored contract of one account, in clear for the edit window.
    QString contrato(const QString &rfc, const QString &pac) const;

    // Changes the account of that RFC and PAC only. The password is replaced
    // only when a new one is given.
    bool modificar(const QString &rfc, const QString &pac, const QString &usuario, const std::optional<QString> &password,
                   const QString &contrato, QString *error = nullptr);

private:
    std::optional<QList<CuentaPacVista>> lista(const QString &where, const QVariantList &params, QString *error) const;
    db::Db &m_db;
};

} // namespace nuv::pacs
