/*
 * Writes the PDF of a just generated document without showing it. It fills the driver's arguments
 * and services, runs the layout inside the mostrar callback, and folds driver, layout and file
 * failures into one result.
 */
#include "printing/ImpresionGenerada.h"

#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"

#include <QFileInfo>

namespace nuv::printing {

ResultadoImpresionGenerada ImprimirGenerado40(db::Db& db, const QString& tabla, const QString& serie, qint32 folio,
                                              const OpcionesImpresionGenerada& opciones)
{
    ResultadoImpresionGenerada r;
    ArgumentosImpresion a;
    a.version = QStringLiteral("4.0");
    a.serie = serie;
    a.folio = folio;
    a.opcion = 1;
    a.desglose = opciones.desglose;
    a.incluirAddenda = opciones.incluirAddenda;
    // Not a preview and not kept open: the layout writes its PDF and closes.
    a.vistaPrevia = false;
    a.permanecerAbierto = false;
    a.desdeCaptura = true;
    ServiciosImpresion s;
    s.crearDiseno = CrearDiseno40(db);
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = opciones.carpetaPrograma;
    s.reporteDetallado = opciones.reporteDetallado;
    QString errorCorrida;
    // Captures locals by reference, so it is valid only while ImprimirDocumento40 is running. It
    // notes the outcome instead of throwing.
    s.mostrar = [&](const std::shared_ptr<ReporteDocumento>& d) {
        // Laid out once, written and dropped: no viewer runs it again.
        d->layOutOnce = true;
        const report::RunResult corrida = d->ejecutar();
        if (!corrida.ok)
            errorCorrida = corrida.error;
        r.pdfNoEscrito = !d->errorPdf().isEmpty();
        r.rutaPdf = d->rutaPdf();
    };
    try {
        const ResultadoImpresion p = ImprimirDocumento40(db, tabla, a, QString(), s);
        // The driver's own error wins; the layout's error counts only when the driver reports
        // success.
        r.error = !p.ok ? (p.error.isEmpty() ? QStringLiteral("No se pudo preparar la representación impresa.") : p.error)
                        : errorCorrida;
    } catch (const std::exception& e) {
        r.error = QString::fromUtf8(e.what());
    }
    // A run without errors is still checked against the disk, so ok is never true for a file that
    // is not there.
    if (r.error.isEmpty() && !QFileInfo::exists(r.rutaPdf)) {
        r.error = QStringLiteral("No se escribió el archivo %1").arg(r.rutaPdf);
        r.pdfNoEscrito = true;
    }
    r.ok = r.error.isEmpty();
    return r;
}

QString AvisoImpresionFallida(const QString& documento, bool timbrado, const QString& error)
{
    // The document name is filled in before the error is appended, so a "%1" inside the error text
    // stays as written.
    return (timbrado ? QStringLiteral("El documento %1 quedó timbrado y su timbre está guardado, pero no se pudo escribir "
                                      "su representación impresa (PDF):\n")
                     : QStringLiteral("No se pudo escribir la representación impresa (PDF) del documento %1:\n"))
               .arg(documento) +
           error + QStringLiteral("\n\nEl PDF se puede imprimir de nuevo desde Documentos Emitidos.");
}

} // namespace nuv::printing
