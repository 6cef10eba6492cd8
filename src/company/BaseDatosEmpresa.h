#pragma once
// The database of a further company: "QUARVELOR" followed by its company
// number, created with the first layout of its core tables and the first
// user. The schema chain of the main window brings it up to date the first
// time the company is opened.

#include "company/Emisor.h"
#include "platform/db/Db.h"
#include "shell/core/CentralDb.h"

#include <functional>
#include <optional>

namespace nuv::company {

// DBASE of EMPRESAS holds 13 characters: nine for the prefix, four for the number.
inline constexpr int kNumeroEmpresaMaximo = 9999;

// "QUARVELOR" + number, without leading zeros.
QString NombreBaseDatosEmpresa(int numero);
// The company number of a DBASE value: 0 for the central database itself,
// the number after the prefix otherwise; nothing for any other name.
std::optional<int> NumeroEmpresa(const QString& dbase);

// The core tables of a company database in creation order (SQL Server form).
const QList<shell::TablaCentral>& TablasBaseDatosEmpresa();

enum class ResultadoCreacion {
    Creada,
    YaExiste, // a database of that name is already there; it was not touched
    Error,    // nothing of the new database is left
};

// The refusal for a name already in use on the server.
QString MensajeBaseDatosExiste(const QString& nombre);

// What the registration of a further company tells the user.
inline const QString kMsgRfcExiste = QStringLiteral("El RFC del contribuyente ya existe");
inline const QString kMsgNombreExiste = QStringLiteral("El nombre del contribuyente ya existe");
inline const QString kMsgReiniciar =
    QStringLiteral("Para trabajar con este Contribuyente debera\r\nCerrar la aplicacion y abrirla nuevamente ");

// One more than the highest company number listed in the central EMPRESAS
// (the central database counts as 0, names off the pattern are skipped; gaps
// are not filled); nothing when the list cannot be read.
std::optional<int> SiguienteNumeroEmpresa(db::Db& db);

// A further company as it is listed in the central EMPRESAS and created.
struct EmpresaNueva {
    QString contribuyente; // CONTRIBUYENTE, stored as given
    QString rfc;           // RFC, stored as given
    // Further EMPRESAS columns (names from the caller's fixed list) and values.
    QList<QPair<QString, QVariant>> columnas;
    EmisorInicial emisor;
    QString passwordAdministrador;
};

enum class ResultadoAltaEmpresa {
    Registrada,
    Duplicada, // `existe` found it listed (and has said so)
    Error,     // nothing is left behind, unless `mensaje` says otherwise
};

// Points of the unit where a test may make it fail.
enum class PasoAltaEmpresa { EmpresaListada, BaseCreada, EmisorEscrito };

// The whole registration of a further company: under a lock of the company
// list, `existe` checks the taxpayer is not listed yet (true: listed, after
// its message; *error: the look-up failed), the next number is taken and the
// row listed; then the database is created with its issuer row. A failure
// after the listing removes the row again and drops the database. On Error
// `mensaje` holds the user's text when there is a specific one (the name in
// use, no numbers left, the row that could not be removed) and `detalle` the
// engine's text for the log. `interrupcion` returning false fails the unit there.
ResultadoAltaEmpresa RegistraEmpresaNueva(db::Db& db, const EmpresaNueva& empresa,
                                          const std::function<bool(db::Db&, bool* error)>& existe, int* numero,
                                          QString* mensaje, QString* detalle,
                                          const std::function<bool(PasoAltaEmpresa)>& interrupcion = {});

// Creates the company database with its tables and the first user "ADMIN"
// (password stored as its hash) in one unit. `completar`, when given, runs in
// the same unit with the new database current (the caller writes the issuer
// row there). On any failure the new database is dropped. The database that
// was current before the call is current again afterwards, in every case.
ResultadoCreacion CrearBaseDatosEmpresa(db::Db& db, int numero, const QString& passwordAdministrador,
                                        const std::function<bool(db::Db&, QString& error)>& completar = {},
                                        QString* error = nullptr);

} // namespace nuv::company
