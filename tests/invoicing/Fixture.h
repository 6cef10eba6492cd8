#pragma once
// A company database built by the program's whole schema chain, with two
// branches, the series of each document type (through the series record)
// and the catalogue rows the checks look up.

#include "invoicing/Documento.h"
#include "platform/db/Db.h"
#include "shell/core/CentralDb.h"

namespace nuv::invoicing::prueba {

// Company database 1, the one the program creates first.
inline const QString kEmpresa = shell::kBaseDatosCentral + QStringLiteral("1");
inline const QString kUsuario = QStringLiteral("CAPTURISTA");

bool crearEmpresa(db::Db &db, QString *error);

// Opens another connection on the same company database.
std::unique_ptr<db::Db> abrirOtra(const db::ConnectionSettings &s);

// A plain invoice of branch 1, series A, one line of 1000 with IVA 16 %.
DocumentoCaptura facturaBase();

// Stages a tax row as the line dialog does.
void stageImpuesto(db::Db &db, const QString &usuario, qint64 folioTemp, qint64 control, const QString &clase,
                   const QString &impuesto, const QString &base, const QString &tasa, const QString &importe);

QVariantList fila(db::Db &db, const QString &sql, const QVariantList &params = {});
qint64 cuenta(db::Db &db, const QString &sql, const QVariantList &params = {});

} // namespace nuv::invoicing::prueba
