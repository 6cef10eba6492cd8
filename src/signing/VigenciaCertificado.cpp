#include "signing/VigenciaCertificado.h"

#include "platform/crypto/Certificate.h"

#include <QFileInfo>

namespace nuv::signing {

namespace {

// Short date as Mexican Spanish writes it; never the machine's locale.
QString fechaCorta(const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

QDate FechaTextoCertificado(const QString &texto)
{
    return QDate::fromString(texto.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

QDate LeeVencimientoCertificado(const QString &rutaCer)
{
    const auto cert = crypto::Certificate::fromFile(rutaCer);
    if (!cert)
        return {};
    return cert->notAfter().date();
}

ResultadoVigencia EvaluarVigenciaCertificado(const QDate &vencimiento, const QDate &hoy, int limiteDias,
                                             const QString &mensajeCertificado)
{
    ResultadoVigencia r;
    if (hoy > vencimiento) {
        r.detener = true;
        r.aviso = Aviso{QStringLiteral("El Certificado ya ha caducado, Ingrese un Certificado y Archivo Llave "
                                       "Renovados; Vigencia del Certificado Actual: ")
                            + fechaCorta(vencimiento),
                        {}, Aviso::Icono::Ninguno};
        return r;
    }
    // The period must begin more than a day before the expiry: a setting
    // of one day never warns.
    const int dias = limiteDias < 1 ? 5 : limiteDias;
    if (dias > 1 && hoy >= vencimiento.addDays(-dias)) {
        const QString inicio = mensajeCertificado.isNull() ? kMensajeCertificadoDefault : mensajeCertificado;
        r.aviso = Aviso{inicio + QStringLiteral(" Certificado de Sellos por Caducar; Válido hasta: ")
                            + fechaCorta(vencimiento),
                        {}, Aviso::Icono::Ninguno};
    }
    return r;
}

ResultadoVigencia ValidarVigenciaArchivo(const QString &rutaCer, const QDate &hoy, int limiteDias,
                                         const QString &mensajeCertificado)
{
    if (!QFileInfo(rutaCer).isFile()) {
        return {true, Aviso{QStringLiteral("El Certificado Especificado en: ") + rutaCer + QStringLiteral(" No Existe "),
                            kTituloVigencia, Aviso::Icono::Critico},
                {}};
    }
    const QDate vencimiento = LeeVencimientoCertificado(rutaCer);
    if (!vencimiento.isValid()) {
        // An unreadable certificate counts from the zero date: it has expired.
        ResultadoVigencia r = EvaluarVigenciaCertificado(QDate(1899, 12, 30), hoy, limiteDias, mensajeCertificado);
        r.error = Aviso{QStringLiteral("Ocurrio el Siguiente Error: El archivo no es un certificado legible: ") + rutaCer,
                        kTituloVigencia, Aviso::Icono::Informacion};
        return r;
    }
    return EvaluarVigenciaCertificado(vencimiento, hoy, limiteDias, mensajeCertificado);
}

} // namespace nuv::signing
