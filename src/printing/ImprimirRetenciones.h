#pragma once
// The printed withholding receipt ("CONSTANCIA DE PAGOS Y RETENCIONES"):
// its report rows, the layouts of version 2.0 (ArRetenciones20, with the
// related CFDI) and of receipts stored as 1.0 (ArRetenciones), and the two
// drivers that open them on one receipt.

#include "platform/db/Db.h"
#include "printing/ConsultaImpresion.h"
#include "printing/ImprimirFactura.h"
#include "printing/ReporteDocumento.h"

namespace nuv::printing {

// One row per withholding line ordered by PARTIDA, or one row with empty line
// columns for a receipt without lines; none when the receipt's branch has no
// SUCURSALES row. Version "1.0" gives the 1.0 form (without VERSION,
// LUGAREXPEDICION, REGIMENFISCALE, DOMICILIOFISCALR, UTILIDADBIMESTRAL and
// ISRCORRESPONDIENTE), any other text the 2.0 form. CADENATIMBRE is the
// stamp's cadena in the form of the receipt's version: TFD 1.1 for 2.0,
// TFD 1.0 for 1.0.
FilasImpresion ConsultaReporteRetenciones20(db::Db& db, const QString& version, const QString& serie, qint32 folio);

// The 2.0 layout. The driver fills the unbound header fields (FldFolioFiscal,
// FldRFCEmisor, FldRazonSocialEmisor, txtcertificado); the related CFDI of
// the receipt print under one heading, a UUID this company did not issue
// with blank serie and folio.
class ArRetenciones20 : public ReporteDocumento {
public:
    // Throws std::runtime_error when the layout file cannot be read.
    explicit ArRetenciones20(db::Db& db, const QString& diseno = QStringLiteral("ArRetenciones20"));

protected:
    // A stamp that kept no QR picture prints one made from the receipt.
    void reportStart() override;

    db::Db& m_db;

private:
    void relacionados();
    std::shared_ptr<report::Report> m_relacionados;
};

// The layout of a receipt stored as version 1.0: the 2.0 content without the
// 2.0 fields, the issuer's CURP in place of its regime, no related CFDI.
class ArRetenciones : public ArRetenciones20 {
public:
    explicit ArRetenciones(db::Db& db);
};

// Where a driver writes the PDF: the series' CLAFIEL RUTA unless rutaSalida
// is given.
struct ArgumentosRetencion {
    QString serie;
    qint32 folio = 0;
    qint16 opcion = 0;
    bool vistaPrevia = false;       // a receipt saved only to be seen (its rows are rolled back)
    bool permanecerAbierto = false; // false: write the PDF when laid out and close
    QString rutaSalida;
};

// Opens ArRetenciones20 on the receipt, with its rows built now (so a receipt
// stamped a moment ago prints its PAC's RFC in the stamp's cadena).
ResultadoImpresion ImprimirRetenciones20(db::Db& db, const ArgumentosRetencion& args, const ServiciosImpresion& servicios = {});

// Opens ArRetenciones on a receipt stored as 1.0; opcion 1 writes the PDF and
// closes, any other value keeps the viewer open (permanecerAbierto is not read).
ResultadoImpresion ImprimirRetenciones10(db::Db& db, const ArgumentosRetencion& args, const ServiciosImpresion& servicios = {});

// The driver of the receipt's stored VERSION (NULL read as "1.0").
ResultadoImpresion ImprimirRetencion(db::Db& db, const ArgumentosRetencion& args, const ServiciosImpresion& servicios = {});

} // namespace nuv::printing
