#pragma once
// An acknowledgement is an XML text carried inside another answer: its bytes
// are the text in the encoding its own declaration names (UTF-8 when none),
// so the file and the stored text give back what the SAT signed.

#include <QByteArray>
#include <QString>

namespace nuv::cancelacion {

QString CodificacionDeclarada(const QByteArray &inicio);
QByteArray BytesDeAcuse(const QString &texto);
QString TextoDeAcuse(const QByteArray &bytes);

} // namespace nuv::cancelacion
