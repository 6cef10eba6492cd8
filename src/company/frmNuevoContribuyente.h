#pragma once
// "Agregar Contribuyente": lists a further taxpayer by name and RFC, gives
// it the next company number, creates its company database and writes its
// first issuer row. The logic (NuevoContribuyente) runs without the window.

#include "platform/db/Db.h"

#include <QDialog>
#include <optional>

class QLineEdit;

namespace nuv::company {

inline const QString kMsgRfcNuevoNoValido = QStringLiteral("Su RFC no tiene una configuración valida");
inline const QString kMsgNombreNuevoExiste = QStringLiteral("El nombre del contribuyente ya existe");
inline const QString kMsgRfcNuevoExiste = QStringLiteral("El RFC del contribuyente ya existe");
inline const QString kMsgNuevoReiniciar =
    QStringLiteral("Para trabajar con este Contribuyente debera\r\nCerrar la aplicacion y abrirla nuevamente ");

class NuevoContribuyente {
public:
    enum class Resultado { Invalido, Duplicado, Creado, Error };

    NuevoContribuyente(db::Db& db, QString passwordAdministrador);

    // The accept steps. The texts are cleaned in place, as the window then
    // shows them. Every outcome has told the user.
    Resultado Aceptar(QString& nombre, QString& rfc);
    // Number given by the last successful run (0 before).
    int NoEmpresa() const { return m_numero; }

    // Name and RFC already listed: shows the messages (name first) and
    // returns true; *error when the look-up failed.
    bool ExisteContribuyente(const QString& nombre, const QString& rfc, bool* error);

private:
    db::Db& m_db;
    QString m_password;
    int m_numero = 0;
};

class frmNuevoContribuyente : public QDialog {
    Q_OBJECT
public:
    frmNuevoContribuyente(db::Db& db, QString passwordAdministrador, QWidget* parent = nullptr);
    bool cmdAccept_Click();

private:
    NuevoContribuyente m_logica;
    QLineEdit* m_nombre = nullptr;
    QLineEdit* m_rfc = nullptr;
};

} // namespace nuv::company
