#pragma once
// The cancellation with motive of one document: what the motive window shows
// and checks, the request row it keeps (CANCELACION) and the call to the
// dispatcher. Each window holds its own object, so two documents never mix.

#include "cancelacion/CancelacionMultiPac.h"
#include "cancelacion/DocumentoCancelable.h"

#include <QStringList>

#include <optional>

namespace nuv::cancelacion {

// What the opener hands over.
struct DocumentoACancelar {
    QString sucursal;
    QString serie;
    qint32 folio = 0;
    QString total;          // exact text
    QString uuid;
    QString tipoDocumento;  // header table: FACTURAS, NOTASCRED, PAGOS, RETENCIONES...
    QString rfcReceptor;
};

struct TextoMotivo {
    QString descripcion;
    QString accion;
    bool conSustitucion = false;
};

enum class CampoMotivo { Ninguno, Motivo, Sustitucion };

struct Rechazo {
    QString mensaje;
    CampoMotivo campo = CampoMotivo::Ninguno;
    bool aviso = true; // warning icon; false: no icon
};

// The PAC's own box for the text its client left, or none for what only
// goes to the error text of the request chain (no connection, no usable
// answer, no account). A withholding receipt's refusal told by Ateb's client
// has that client's title.
std::optional<AvisoPac> AvisoDelPac(const QString &mensaje, bool retencion = false, const QString &pac = {});

struct ResultadoEnvio {
    bool enviado = false; // the request row was written and the dispatcher called
    ResultadoCancelacionDocumento cancelacion;
    QList<AvisoPac> intentos;       // shown first: what each failed attempt told
    std::optional<AvisoPac> delPac; // shown next
    QString texto;        // the message for the user
    QString titulo;
    bool exito = false;
};

// The four motive items, in order, with their exact texts.
const QStringList &ItemsMotivo();
// The key of an item ("01" .. "04"): its text up to the first blank.
QString ClaveMotivo(const QString &item);
TextoMotivo TextosMotivo(const QString &clave);


class CancelacionMotivo {
public:
    CancelacionMotivo(stamping::ContextoPac ctx, DocumentoACancelar doc, QString usuario, QString equipo);

    const DocumentoACancelar &documento() const { return m_doc; }
    // Reads the stored request of the document; false when the read failed.
    bool cargar(QString *error = nullptr);
    int partida() const { return m_partida; }
    QString motivoGuardado() const { return m_motivo; }
    QString sustitucionGuardada() const { return m_sustitucion; }

    // The first reason the request may not go; nullopt when it may.
    std::optional<Rechazo> validar(const QString &clave, const QString &sustitucion) const;
    // The UUID of a stamped document outside cancellation (the replacing
    // one); nullopt with the message to show.
    std::optional<QString> buscarSustitucion(const QString &serie, qint32 folio, QString *mensaje) const;
    // Checks, records the request and cancels through the dispatcher.
    ResultadoEnvio enviar(const QString &clave, const QString &sustitucion);

    // Set by tests: the SAT service to ask.
    void setConfiguracionSat(ConfiguracionSat cfg) { m_sat = std::move(cfg); }

private:
    bool registra(const QString &clave, const QString &sustitucion, QString *error);

    stamping::ContextoPac m_ctx;
    DocumentoACancelar m_doc;
    QString m_usuario, m_equipo;
    int m_partida = 0;
    QString m_motivo, m_sustitucion;
    ConfiguracionSat m_sat = ConfiguracionSat::deInstalacion();
};

} // namespace nuv::cancelacion
