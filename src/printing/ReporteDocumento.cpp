#include "printing/ReporteDocumento.h"

#include "cfdi40/ArchivoUTF8.h"
#include "platform/report/Render.h"
#include "platform/report/Viewer.h"
#include "printing/VisorReporte.h"
#include "signing/db/RegistroSeries.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <stdexcept>

namespace nuv::printing {

ReporteDocumento::ReporteDocumento()
{
    onReportStart = [this](report::Report&) { reportStart(); };
    onPagesLaidOut = [this](report::Report&, report::Document& hojas) {
        if (!timbrado())
            marcarSinTimbrar(hojas);
    };
    onReportEnd = [this](report::Report&) { reportEnd(); };
    onKeyPress = [](report::Report&, int key, report::ViewerControl& viewer) {
        if (key != 27)
            return false;
        viewer.closeViewer();
        return true;
    };
    onToolbarClick = [](report::Report& r, report::Tool& tool, report::ViewerControl& viewer) {
        ManejarHerramientaVisor(r, tool, viewer);
    };
    onTerminate = [this](report::Report&) { m_descargado = true; };
}

bool ReporteDocumento::timbrado() const
{
    if (!data || data->rowCount() == 0 || data->columnIndex(QStringLiteral("UUID")) < 0)
        return false;
    return !data->value(0, QStringLiteral("UUID")).toString().trimmed().isEmpty();
}

bool ReporteDocumento::esLeyendaCfdi(const QString& texto)
{
    const QString t = QString(texto.toUpper().normalized(QString::NormalizationForm_D))
                          .remove(QRegularExpression(QStringLiteral("\\p{Mn}")))
                          .simplified();
    return t.contains(QLatin1String("REPRESENTACION IMPRESA DE UN CFDI"));
}

void ReporteDocumento::marcarSinTimbrar(report::Document& hojas) const
{
    report::Item leyenda;
    leyenda.kind = report::Item::Kind::Text;
    leyenda.name = QStringLiteral("lblSinTimbrar");
    leyenda.section = QStringLiteral("PageHeader");
    leyenda.text = kLeyendaSinTimbrar;
    leyenda.font.size = 8;
    leyenda.font.bold = true;
    leyenda.foreColor = QColor(192, 0, 0);
    leyenda.alignment = Qt::AlignHCenter | Qt::AlignTop;
    leyenda.wordWrap = false;
    const double alto = 240;
    const double arriba = qMax(0.0, page.marginTop - alto - 40);
    leyenda.rect = QRectF(page.marginLeft, arriba, hojas.paperSize.width() - page.marginLeft - page.marginRight, alto);
    for (report::Page& p : hojas.pages) {
        std::erase_if(p.items, [](const report::Item& it) { return it.kind == report::Item::Kind::Text && esLeyendaCfdi(it.text); });
        p.items.push_back(leyenda);
    }
}

QString ReporteDocumento::rutaPdf() const
{
    return Ruta + sSerie + QString::number(lFolio) + QStringLiteral(".PDF");
}

report::ExportResult ReporteDocumento::esporto()
{
    if (!pages)
        return {};
    // The serie becomes part of a file name: one that could leave the output
    // folder or name another file is refused. Without a serie the name is
    // the folio alone.
    if (!sSerie.trimmed().isEmpty() && !signing::NombreSerieValido(sSerie))
        return {false, 1000, QStringLiteral("La serie \"%1\" no sirve como nombre de archivo; no se escribió el PDF.").arg(sSerie)};
    // The copy replaces whatever stands at its name: a link there is
    // removed, never followed to the file it points at.
    const QString ruta = rutaPdf();
    const report::PdfOptions opciones;
    if (cfdi40::LoteArchivos::Abierto()) {
        // In bulk work the PDF joins the thread's batch of files, as the
        // document's XML does: it appears complete now and reaches the disk
        // with the batch's other files, in one wait for all of them, before
        // the run tells anything done. Its writing puts the file in place of
        // a link at the name itself, so the name is not looked at first.
        QByteArray bytes;
        QBuffer salida(&bytes);
        if (!salida.open(QIODevice::WriteOnly) || !report::writePdf(*pages, salida, opciones.title, opciones.settings))
            return {false, 1000, QStringLiteral("No se pudo generar el PDF")};
        QString e;
        if (!cfdi40::GuardarArchivo(ruta, bytes, &e))
            return {false, int(QFileDevice::WriteError), e};
        return {};
    }
    if (QFileInfo(ruta).isSymLink() && !QFile::remove(ruta))
        return {false, 1000, QStringLiteral("No se pudo reemplazar el enlace %1; no se escribió el PDF.").arg(ruta)};
    return report::exportPdf(*pages, ruta, opciones);
}

void ReporteDocumento::reportStart()
{
    ConfiguraVisorReporte(*this);
}

void ReporteDocumento::reportEnd()
{
    if (IsPreview)
        limpiarVistaPrevia();
    if (!MustStateOpen) {
        const report::ExportResult r = esporto();
        m_errorPdf = r.ok ? QString() : r.message;
        if (!r.ok)
            throw std::runtime_error(r.message.toStdString());
        m_descargado = true;
    }
}

report::RunResult ReporteDocumento::ejecutar()
{
    if (!data || data->rowCount() == 0)
        return {false, QStringLiteral("No se encontraron los datos de %1 %2 (su registro electrónico, sus partidas o su sucursal); "
                                      "no se imprimió ni se escribió su PDF.")
                           .arg(sSerie.trimmed())
                           .arg(lFolio)};
    return report::run(*this);
}

report::ReportViewer* ReporteDocumento::Show(const std::shared_ptr<ReporteDocumento>& layout, report::RunResult* result)
{
    const report::RunResult r = layout->ejecutar();
    if (result)
        *result = r;
    if (layout->descargado())
        return nullptr;
    // Nothing was laid out: there is no page to show, only why.
    if (!r.ok && !layout->pages) {
        auto* box = new QMessageBox(QMessageBox::Warning, layout->caption, QStringLiteral("No se pudo terminar el reporte: %1").arg(r.error),
                                    QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        return nullptr;
    }
    // A layout that could not finish stays loaded: its viewer opens so the
    // pages can still be exported by hand, and the failure is told.
    auto* viewer = new report::ReportViewer(layout);
    viewer->show();
    if (!r.ok) {
        auto* box = new QMessageBox(QMessageBox::Warning, layout->caption,
                                    QStringLiteral("No se pudo terminar el reporte: %1").arg(r.error), QMessageBox::Ok, viewer);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->open();
    }
    return viewer;
}

} // namespace nuv::printing
