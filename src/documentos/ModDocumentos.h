#pragma once
// The outputs of a document already stored: a duplicate of its stamped XML,
// its printed representation (after offering to stamp it when it is still
// pending) and its dispatch by e-mail. One object per command run; its state
// says whether a stamping was attempted and whether the document is stamped.

#include "shell/core/HoraMexico.h"
#include "stamping/ContratoPac.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace nuv::db {
class Db;
}
namespace nuv::signing {
class RegistroSeries;
}
namespace nuv::printing {
class ReporteDocumento;
}
namespace nuv::cfdi40 {
struct ContextoGeneracion;
}

namespace nuv::documentos {

inline const QString kTituloDocumentos = QStringLiteral("NUVCFDi");
inline const QString kMsgTipoInvalido = QStringLiteral("Hubo un detalle con el nombre del Tipo de Documeno.");
inline const QString kMsgNoTimbrado = QStringLiteral("El Documento aún no Esta Timbrado");
inline const QString kMsg72Horas = QStringLiteral(
    "Sólo tiene hasta 72Hrs, Para Timbrar Documentos Que estan Sin Timbrar, Apartir de la Fecha de Generación ");
inline const QString kMsgDocumentoNoTimbrado = QStringLiteral("El Documento No esta Timbrado");
inline const QString kMsgIntentarTimbrar =
    QStringLiteral(" , ¿Desea Intentar Timbrarlo? Presione Si para Intentar Timbrarlo ó Presione No para Cerrar..");
inline const QString kMsgRetenciones10 = QStringLiteral("Ya no es Posible Timbrar Documentos De Retenciones Versión 1.0");
inline const QString kMsgVersion33 = QStringLiteral("Ya no es Posible Timbrar Documentos Versión 3.3");
inline const QString kMsgSinCorreo = QStringLiteral(
    "No se puede enviar el Documento, ya que no cuenta con un correo o no esta Timbrado el CFDI.");
inline const QString kMsgConfigurarCorreo = QStringLiteral(
    "Primero debe Configurar la Información del Envió de Correos: SMTP,Correo,Password,Remitente,Puerto, etc.");

struct ContextoDocumentos {
    stamping::ContextoPac pac; // pac.db: the company database
    // Key, certificate and password of the series, for a pending document
    // whose sealed XML must be written again; null: it cannot be.
    const signing::RegistroSeries *series = nullptr;
    QString usuario, equipo;
    QString carpetaPrograma;
    QWidget *ventana = nullptr;
    // The save dialog of a duplicate: the chosen path, empty when cancelled.
    std::function<QString(const QString &propuesto)> guardarComo;
    // Shows a prepared layout; empty: its viewer.
    std::function<void(const std::shared_ptr<printing::ReporteDocumento> &)> mostrar;
    // Today's date; empty: the system's.
    std::function<QDate()> hoy;
    // The browser's search, run after a document changed.
    std::function<void()> buscar;
    // Now, in UTC; empty: the system's clock.
    std::function<QDateTime()> ahoraUtc;
};

// The document as the commands need it.
struct DocumentoGuardado {
    QString tabla, serie;
    qint32 folio = 0;
    QString version; // "4.0", "" for CFDI 3.3, "1.0"/"2.0" for withholding receipts
    bool cancelada = false;
    QString complemento;
    QString uuid;
    QDate fecha;
    bool conXmlSellado = false;
};
std::optional<DocumentoGuardado> LeerDocumentoGuardado(db::Db &db, const QString &tabla, const QString &serie, qint32 folio,
                                                       QString *error = nullptr);

// Calendar days from the document's date to today: more than 3 brings the
// 72-hour notice.
int DiasDesdeGeneracion(const QDate &fecha, const QDate &hoy);

// The files of a document in its series' folder: RUTA, serie, folio and
// ".PDF" as the printout writes it, ".xml" as the writers write it.
struct ArchivosDocumento {
    QString pdf, xml;
};
std::optional<ArchivosDocumento> ArchivosDe(db::Db &db, const QString &serie, qint32 folio);

class ModDocumentos {
public:
    explicit ModDocumentos(ContextoDocumentos ctx);

    // modo "XML" (duplicate) or "PDF" (printed representation).
    void RegenerarDocumento(const QString &modo, const QString &tabla, const QString &serie, qint32 folio);
    void TimbrarDocumentoPendiente(const DocumentoGuardado &d);
    void ImprimirDocumento(const DocumentoGuardado &d);
    // The duplicate of the stamped XML at that path; false with *error.
    bool EscribirDuplicado(const DocumentoGuardado &d, const QString &ruta, QString *error);
    void EnviarDocumentoCorreo(const QString &tabla, const QString &serie, qint32 folio, const QString &nombre,
                               const QString &correo);
    // Finishes every document whose stamp is stored and whose final file,
    // QR image or generated mark is missing (the program ended between the
    // stamp and them), from the stored stamp. What could not be done, one
    // line per document.
    QStringList CompletarDocumentosTimbrados();

    QString IntentoTimbrado = QStringLiteral("NO");
    bool DocumentoTimbrado = false;
    QString ComplementoDocumento;
    QString RutaDuplicadoXML;
    // The last stamping's result.
    std::optional<stamping::ResultadoTimbrado> timbre;

private:
    db::Db &db() const { return *m_ctx.pac.db; }
    // Generation of a stored document of that header table.
    cfdi40::ContextoGeneracion contextoGeneracion(const QString &tabla) const;
    bool escribirFinal(const DocumentoGuardado &d, const QString &ruta, QString *error);
    // Stamps the stored sealed bytes; once stamped the document is finished
    // from its stamp. Shows what failed; true with the final file's path in
    // *final once that file is written.
    bool timbrarSellado(const DocumentoGuardado &d, QString *final);
    // The final file, QR image and generated mark from the stored stamp.
    bool finalizarTimbrado(const DocumentoGuardado &d, QString *final);
    // A document stored without its sealed bytes: written again from the
    // database, sealed with its own date and stamped; the list searched again.
    void GenerarXMLDocumento(const DocumentoGuardado &d);
    // A pending withholding receipt 2.0 under its claim: sealed again from
    // its rows when its sealed XML was not kept, its file written and
    // stamped; DocumentoTimbrado tells the outcome.
    void TimbrarRetencion20(const DocumentoGuardado &d);
    void buscar() const
    {
        if (m_ctx.buscar)
            m_ctx.buscar();
    }
    ContextoDocumentos m_ctx;
};

} // namespace nuv::documentos
