#pragma once
// Expiry warning of a series' signing certificate before a document is sealed.
#include "signing/Aviso.h"

#include <QDate>
#include <QString>

#include <optional>

namespace nuv::signing {

inline const QString kMensajeCertificadoDefault = QStringLiteral("CERTIFICADO POR CADUCAR");
inline const QString kTituloVigencia = QStringLiteral("NUVCFDIR");

struct ResultadoVigencia {
    bool detener = false; // the caller must not seal
    std::optional<Aviso> aviso;
    std::optional<Aviso> error; // shown before the notice
};

// The date of the first ten characters (yyyy-mm-dd) of a certificate's date
// text; a null date when they are not one.
QDate FechaTextoCertificado(const QString &texto);
// The certificate's not-after date (UTC date part); null when unreadable.
QDate LeeVencimientoCertificado(const QString &rutaCer);

// Given the expiry date and the company settings (LIMITEDIAARCHIVO: days of
// warning, 0 or less meaning five; MENSAJECERTIFICADO: null for the default),
// says whether to stop and what to tell the user.
ResultadoVigencia EvaluarVigenciaCertificado(const QDate &vencimiento, const QDate &hoy, int limiteDias,
                                             const QString &mensajeCertificado);

// The whole check for a certificate file: missing or unreadable files stop
// the generation with a message.
ResultadoVigencia ValidarVigenciaArchivo(const QString &rutaCer, const QDate &hoy, int limiteDias,
                                         const QString &mensajeCertificado);

} // namespace nuv::signing
