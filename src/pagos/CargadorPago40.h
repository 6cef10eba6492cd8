#pragma once
// A saved payment receipt read once into the CFDI 4.0 model (type P, the
// fixed concept, the Pagos 2.0 node as its complement) and its generation
// through the document generation of cfdi40.

#include "cfdi40/Cargador40.h"
#include "cfdi40/Generacion40.h"

namespace nuv::db {
class Db;
}

namespace nuv::pagos {

// The receipt with every value checked; errores names each value that
// keeps it from being sealed (nothing is written).
cfdi40::DocumentoCargado CargarComprobantePago40(db::Db &db, const QString &serie, qint32 folio);

// GenerarCFDIPago: cadena, seal, electronic-data row, XML file and the
// stamping hook, as for any other document.
cfdi40::ResultadoGeneracion GenerarCFDIPago(db::Db &db, cfdi40::ContextoGeneracion ctx, const QString &serie,
                                            qint32 folio, cfdi40::ModoGeneracion modo,
                                            const cfdi40::GanchosGeneracion &ganchos = {});

// The final file of a stamped receipt (default or chosen path): the stored
// stamped document with the receiver's addenda, as for an invoice.
bool EscribirArchivoTimbradoPago40(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida = {},
                                   QString *error = nullptr, QStringList *avisos = nullptr);

// What would keep the saved receipt from being sealed.
QStringList RevisarPagoAntesDeSellar(db::Db &db, const signing::RegistroSeries *series, const QString &serie,
                                     qint64 folio);

} // namespace nuv::pagos
