#pragma once
// Notes of the 3.x form read from the earlier notes workbook: each note is
// saved into its kind's tables under the next folio of the run's series (one
// transaction, the series row locked), then sealed and written through the
// 3.x note writers. Nothing of this form goes to a PAC any more.

#include "importacion/GuardadoImportacion.h"

namespace nuv::importacion {

// Saves one accepted note with its lines, customs and addenda rows; the new
// folio, or 0 with the reasons in *motivos (nothing stays stored then).
qint64 GuardarNota32(db::Db &db, const Lote &lote, const DocumentoLote &doc, const QString &serie,
                     const EntornoImportacion &entorno, QStringList *motivos);

struct ResultadoNota32 {
    bool ok = false;
    QString rutaXml; // empty for discount notes: they have no file
    QString error;
};

// Cadena, seal (SHA-1, as the form was sealed) and file of a saved note;
// the note is marked generated only when all of it worked.
ResultadoNota32 GenerarNota32(db::Db &db, const signing::RegistroSeries &series, const TipoImportado &tipo,
                              const QString &serie, qint32 folio, const QString &usuario, const QString &nombrePC);

} // namespace nuv::importacion
