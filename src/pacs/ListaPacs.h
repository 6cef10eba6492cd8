#pragma once
// The PAC list (PACS) as its windows keep it: rows listed by ID, a new PAC
// added after the largest ID, and the eight SOAP actions and addresses of one
// PAC changed. No command opens these windows; the configuration download
// is what normally fills the table.

#include "pacs/ConfiguracionPacs.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace nuv::pacs {

inline const QString kMsgDatosAlmacenados = QStringLiteral("Datos Almacenados Correctamente.");

// One line of the list: the row and its account, the password only as
// whether there is one.
struct PacListado {
    FilaPac pac;
    QString usuario;
    bool conPassword = false;
};

class ListaPacs {
public:
    explicit ListaPacs(db::Db &db) : m_db(db) {}

    std::optional<QList<FilaPac>> cargar(QString *error = nullptr) const;
    // Every row by ID, or (with a column of UsuariosPacs::ColumnasBusqueda)
    // the rows whose column begins with the text.
    std::optional<QList<PacListado>> listar(const QString *columna = nullptr, const QString &texto = {},
                                            QString *error = nullptr) const;

    // Names of the four required texts, in their order in FilaPac::urls.
    static const QStringList &CamposRequeridos();
    // Which of them are empty (indexes into urls).
    static QList<int> RequeridosVacios(const FilaPac &p);

    // The names of the required texts left empty ("URLSoap", "UrlPost",
    // "UrlSoapCancelacion", "UrlPostCancelacion"), then any address that is
    // not https://, each as the message for the user.
    static QStringList Validar(const FilaPac &p);

    // Adds the PAC with ID, PARTIDA and PRINCIPAL the largest ID plus one;
    // returns that ID, 0 on failure.
    int agregar(FilaPac p, QString *error = nullptr);
    // Changes the eight texts of the row with that PAC and ID.
    bool modificar(const FilaPac &p, QString *error = nullptr);

private:
    db::Db &m_db;
};

} // namespace nuv::pacs
