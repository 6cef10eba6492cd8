#pragma once
// Shared pieces of the CFDI 4.0 tests: a valid invoice to start from, its
// seal, and the SAT's own check of a written file.

#include "cfdi40/Comprobante40.h"

#include <QString>

namespace nuv::cfdi40::prueba {

QString carpetaSalida();           // test-output/cfdi under the build folder
// The SAT's own test CSD (expired in 2023): its real .cer/.key formats.
QString rutaCsd(const QString &extension); // ".cer" / ".key"
QString passwordCsd();

// An MXN invoice paid in cash with one IVA 16 % line; valid as it stands.
Comprobante40 facturaBase();
Concepto conceptoIva16(const QString &descripcion, const Decimal &importe);
// A detallista element as the LIVERPOOL capture stores it, one row a line.
QStringList lineasDetallista();

// Lines of a written file, without their CR LF: the root's start line and
// the cfdi:Complemento start and end lines (empty when absent).
struct LineasDelComplemento {
    QByteArray raiz, apertura, cierre;
};
LineasDelComplemento lineasDelComplemento(const QByteArray &xml);

// Seals the model with the issuer's certificate of the run (csdEmisor());
// returns the cadena.
QString sellar(Comprobante40 &c);

struct ResultadoCheck {
    int codigo = -1;
    QString salida; // what check printed (cadena and messages)
};
struct ArchivoARevisar {
    QString nombre;
    QByteArray xml;
    QString cadena;
};
// Writes NAME.xml and NAME.cadena into the output folder and runs the SAT
// check on each, all at once (one check takes seconds).
QList<ResultadoCheck> revisarConSat(const QList<ArchivoARevisar> &archivos);
ResultadoCheck revisarConSat(const QString &nombre, const QByteArray &xml, const QString &cadena);
// The same file through the SAT check and then the rules a PAC applies
// before it stamps (rules/validate); the first failure's code and output.
ResultadoCheck revisarConSatYReglas(const QString &nombre, const QByteArray &xml, const QString &cadena);

} // namespace nuv::cfdi40::prueba
