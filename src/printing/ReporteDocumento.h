#pragma once
// The report interface every printed document honours: the settings a print
// driver gives a layout before showing it, and what the layout does when its
// report ends (clean-up of a previewed document, PDF into the output folder).

#include "platform/report/Engine.h"
#include "platform/report/Export.h"
#include "platform/report/Model.h"

#include <memory>
#include <optional>

namespace nuv::report {
class ReportViewer;
}

namespace nuv::printing {

// What a print driver read of the printed document with its rows, by its
// header table and key, for its layout not to read it again.
struct LeidoDelDocumento {
    QString tabla, serie;
    qint32 folio = 0;
    std::optional<QString> moneda;           // the header's MONEDA
    std::optional<QString> facAtrAdquirente; // of the stored CFDI's issuer
};

class ReporteDocumento : public report::Report {
public:
    ReporteDocumento();

    // Settings, in the order the invoice driver gives them.
    QString sSerie;
    qint32 lFolio = 0;
    // The printed header's branch: complements committed by branch, serie and
    // folio are read under it.
    QString sSucursal;
    qint16 DRelacionados = 0;
    qint16 DAduanales = 0;
    QString Complemento;
    bool IsPreview = false;
    bool MustStateOpen = false;
    qint16 DESGLOCE = 0;
    qint16 INCLUIRADDENDA = 0;
    double registros = 0;
    QString Ruta;
    qint16 mostrarimg = 0;
    qint16 VCartaPorte = 0;
    QString TipoDeComprobante;
    qint16 opcion = 0;
    // Estimated page count, set by the layouts' detail.
    double paginas = 0;
    // What the driver read with the rows; none when it read nothing of it.
    std::optional<LeidoDelDocumento> leido;

    // Ruta, serie (as given: a blank it carries stays), folio and ".PDF"
    // joined with nothing between them.
    QString rutaPdf() const;
    // Writes the pages to rutaPdf(); without pages nothing is written, and a
    // serie that cannot name a file is refused.
    report::ExportResult esporto();

    // Lays the report out and runs ReportEnd. A document whose rows were not
    // found is not printed at all: the run fails, saying so, and no PDF is
    // written.
    report::RunResult ejecutar();
    // Runs the report and, unless it closed itself, opens its viewer.
    // Returns the viewer (or null when the layout closed itself) and the
    // outcome of the run.
    static report::ReportViewer* Show(const std::shared_ptr<ReporteDocumento>& layout, report::RunResult* result = nullptr);

    // Printed at the top of every page of a document no PAC has stamped.
    static inline const QString kLeyendaSinTimbrar =
        QStringLiteral("DOCUMENTO SIN TIMBRAR: NO ES UN CFDI Y NO TIENE VALIDEZ FISCAL");
    // Whether a PAC stamped the printed document: its rows carry the UUID
    // of the stamp. Rows without one, or no rows, are no CFDI.
    virtual bool timbrado() const;
    // Whether a printed text is the legend that calls the page the printed
    // representation of a CFDI (with or without its accent).
    static bool esLeyendaCfdi(const QString& texto);

    // True once the layout has closed itself or its viewer was closed.
    bool descargado() const { return m_descargado; }
    // Why the last run could not write its PDF; empty when it could.
    const QString& errorPdf() const { return m_errorPdf; }

protected:
    // Removes the rows of a document saved only for its preview; each layout
    // knows its tables.
    virtual void limpiarVistaPrevia() {}
    virtual void reportStart();
    virtual void reportEnd();

private:
    // The banner on every laid-out page, in the top margin, where no layout
    // prints, and no page that says it represents a CFDI.
    void marcarSinTimbrar(report::Document& hojas) const;
    bool m_descargado = false;
    QString m_errorPdf;
};

} // namespace nuv::printing
