#pragma once
// Signed requests for the SAT's cancellation services (sent through a PAC):
// cancellation of a CFDI or of a withholding receipt, the receiver's query of
// related CFDIs and the receiver's acceptance or rejection. Each is an
// enveloped XML signature (C14N 1.0, RSA-SHA1, X509IssuerSerial and the
// certificate) made with the series' CSD.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace nuv::signing {

class RegistroSeries;

inline const QString kNsCancelacionCfdi = QStringLiteral("http://cancelacfd.sat.gob.mx");
inline const QString kNsCancelacionRetenciones = QStringLiteral("http://cancelaretencion.sat.gob.mx");

inline const QString kMsgErrorPfx = QStringLiteral("Error al crear el Archivo PFX");
inline const QString kMsgErrorFirma = QStringLiteral("Error al Crear el Archivo XML con la Firma");
inline const QString kMsgErrorArchivoXml = QStringLiteral("Failed to create XML file");
inline const QString kTituloSolicitudes = QStringLiteral("NUVCFDIR");

// The SAT's cancellation reasons ("01" needs the UUID of the replacing CFDI).
const QStringList &MotivosCancelacion();
// A folio fiscal as the SAT writes it (8-4-4-4-12 hexadecimal digits).
bool EsUuid(const QString &texto);

// The PKCS#12 container of the certificate and key under the key's password,
// in memory (for a peer that takes it in a request).
std::optional<QByteArray> CrearContenedorPFX(const QString &rutaKey, const QString &rutaCer, const QString &password,
                                             QString *error = nullptr);
// Where the key container would stand, the program folder's
// "pfxpkcs12.pfx": the boxes of a container that cannot be made name it,
// though none is ever written there.
QString RutaContenedorPFX();
// Writes a PKCS#12 container of the certificate and key under the key's
// password, owner-only, at `destino`. The caller deletes it right after use.
bool CrearArchivoPFX(const QString &rutaKey, const QString &rutaCer, const QString &password, const QString &destino,
                     QString *error = nullptr);

// Writes the bytes into the file as they are, through a temporary name
// renamed into place (an existing file is replaced). False on any file
// error; shows nothing.
bool GuardarArchivoBinario(const QString &ruta, const QByteArray &bytes);
// The text as Windows-1252 bytes, one per character.
bool GuardarArchivoBinario(const QString &ruta, const QString &texto);
// Overwrites a secret held in memory; returns the empty text to assign back.
QString LimpiarDatoSensible(QString &texto);

class SolicitudesSat {
public:
    // rfcPacEnviaSolicitud: the installation's setting naming the PAC
    // through which receiver-side requests go.
    SolicitudesSat(RegistroSeries &registro, QString rfcPacEnviaSolicitud = {});

    // Each writes the signed request into the series' output folder and
    // returns true; on failure the reason has been shown and nothing is written.
    bool FirmarSolicitudCancelacion(const QString &serie, qint64 folio, const QString &tablaDocumento,
                                    const QString &motivo, const QString &folioSustitucion = {});
    bool FirmarSolicitudCancelacionRetenciones(const QString &serie, qint64 folio, const QString &motivo,
                                               const QString &folioSustitucion = {});
    bool FirmarConsultaRelacionados(const QString &serie, const QString &uuid);
    bool FirmarAceptacionRechazo(const QString &serie, const QString &uuid, const QString &respuesta,
                                 const QString &tabla = QStringLiteral("PPENDIENTES"));

    // The file the last request was written to.
    const QString &rutaFinal() const { return m_rutaFinal; }
    // The output folder of the last request's series (acknowledgement files
    // are named from it).
    const QString &rutaAcuseCancelacion() const { return m_rutaAcuse; }

private:
    struct Datos;
    bool firma(const Datos &d);
    bool leeSerie(const QString &serie, Datos &d);
    bool fechaDocumento(const QString &tabla, const QString &where, const QVariantList &params, Datos &d,
                        bool ahoraSiFalta);
    bool cancelacion(const QString &serie, qint64 folio, const QString &tabla, const QString &ns,
                     const QString &motivo, const QString &folioSustitucion);

    RegistroSeries &m_registro;
    QString m_rfcPac;
    QString m_rutaFinal;
    QString m_rutaAcuse;
};

} // namespace nuv::signing
