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
inline const QString kMsgSellarDeNuevo = QStringLiteral(
    "El documento %1 no tiene guardado el XML con el que se selló, por lo que para timbrarlo se debe sellar de nuevo "
    "con la fecha de hoy y el certificado actual de su serie: el CFDI que se timbre será un documento nuevo con esa "
    "fecha. ¿Desea sellarlo de nuevo y timbrarlo?");
inline const QString kMsgFueraDeVentanaPac = QStringLiteral(
    "El documento %1 se selló con fecha %2 y ya pasaron las 72 horas en que un PAC timbra un documento: ningún PAC "
    "lo aceptará con esa fecha. Para timbrarlo se debe sellar de nuevo con la fecha de hoy, con la misma serie y el "
    "mismo folio. ¿Desea sellarlo de nuevo y timbrarlo?");
inline const QString kMsgSellarDeNuevoTras401 = QStringLiteral(
    "Para timbrarlo se debe sellar de nuevo con la fecha de hoy, con la misma serie y el mismo folio. ¿Desea sellarlo "
    "de nuevo y timbrarlo?");
// A PAC may hold a stamp of a document that must be sealed again: the user
// settles it at the PAC or the SAT, and only the user's statement, asked
// twice, frees it.
inline const QString kMsgPacPuedeTenerTimbre = QStringLiteral(
    "El PAC %1 pudo timbrar el documento %2%3: mientras no se sepa, no se sellará de nuevo ni se enviará a otro PAC. "
    "Consulte en el portal de %1 si lo timbró; si conoce su folio fiscal (UUID), consulte su estado en el servicio del "
    "SAT. ¿Comprobó que %1 no tiene timbre de este documento?");
inline const QString kMsgDesdeHoraCentro = QStringLiteral(", que se le envió el %1 (hora del centro)");
inline const QString kMsgConfirmarSinTimbre = QStringLiteral(
    "Quedará registrado que el usuario %1 declara que el PAC %2 no tiene timbre del documento %3, y el documento se "
    "podrá sellar de nuevo. Si el PAC lo hubiera timbrado, el folio quedaría con dos CFDI. ¿Lo confirma?");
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

// Gives a document that must be sealed again today's date, as the capture
// dates a new one (the time of its place of issue, two minutes back).
bool FecharHoy(db::Db &db, const DocumentoGuardado &d, const QDateTime &ahoraUtc, QString *error);

// Whether the document's date (its header's FECHA, the wall time of its
// place of issue) is older than a PAC accepts at ahoraUtc: 72 hours, less a
// margin for the request itself. *fecha: that date.
bool FueraDeVentanaPac(db::Db &db, const DocumentoGuardado &d, const QDateTime &ahoraUtc, QDateTime *fecha = nullptr);
inline constexpr qint64 kVentanaPacSegundos = 72 * 3600;
inline constexpr qint64 kMargenVentanaPacSegundos = 10 * 60;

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
    // from its stamp. Shows what failed.
    void timbrarSellado(const DocumentoGuardado &d);
    // A PAC may hold a stamp of the document: says which, since when and how
    // to settle it, and records the user's statement (asked twice) that it
    // holds none. True once recorded.
    bool liberarPorElUsuario(const DocumentoGuardado &d, const QString &pac);
    // The final file, QR image and generated mark from the stored stamp.
    void finalizarTimbrado(const DocumentoGuardado &d);
    // Seals the document again with today's date under its serie and folio
    // (date and sealed bytes in one transaction), then stamps it.
    void sellarDeNuevoYTimbrar(const DocumentoGuardado &d);
    QDateTime ahoraUtc() const { return m_ctx.ahoraUtc ? m_ctx.ahoraUtc() : shell::AhoraUtc(); }
    void buscar() const
    {
        if (m_ctx.buscar)
            m_ctx.buscar();
    }
    ContextoDocumentos m_ctx;
};

} // namespace nuv::documentos
