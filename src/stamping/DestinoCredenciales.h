#pragma once
// Where a series' private key (CSD), its password and the container that
// holds them may be sent. The PAC addresses of the shared PACS table come
// from the configuration download, but any account of the database can
// change them: an address read from there alone is never trusted with the
// key. It must be https and name a server the installation itself trusts:
// one listed in its settings (kAjustePacHostsConfiables) or named by one of
// its own endpoint settings. The settings file is this workstation's own.

#include <QString>
#include <QStringList>

namespace nuv::stamping {

// "host" or "host:port" (443 when absent; IPv6 as "[::1]:443"), separated
// by commas, semicolons or blanks.
inline const QString kAjustePacHostsConfiables = QStringLiteral("PacTrustedHosts");

// True when `endpoint` may receive the key of a series for `pac`;
// `propias` are the addresses the installation's own settings give that
// PAC. False with the user's message in *mensaje: nothing may be sent.
bool DestinoPermitidoLlave(const QString &pac, const QString &endpoint, const QStringList &propias, QString *mensaje);

} // namespace nuv::stamping
