#pragma once
// A stamping batch as an import keeps one open around its documents: each
// series' key opened once, one kept connection to the PAC, files and
// commits made durable together (cfdi40::LoteGeneracion40).
#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"

#include "cfdi40/LoteGeneracion40.h"
#include "platform/net/SoapClient.h"
#include "printing/ImpresionGenerada.h"
#include "signing/Sello.h"
#include "stamping/Despachador.h"
#include "support/RelojPac.h"

#include <QElapsedTimer>

#include <optional>

namespace nuv::bench {

class LoteTimbrado {
public:
    void abre()
    {
        m_sellos.emplace();
        m_conexiones.emplace();
        m_generacion.emplace();
    }
    void cierra()
    {
        m_generacion.reset();
        m_conexiones.reset();
        m_sellos.reset();
    }
    bool abierto() const { return m_generacion.has_value(); }

private:
    std::optional<signing::LoteSellos> m_sellos;
    std::optional<net::ConnectionReuse> m_conexiones;
    std::optional<cfdi40::LoteGeneracion40> m_generacion;
};

// The printout Generate makes of a generated document: its PDF in the
// series' folder, as the capture window asks for it (no addenda, the
// program-wide detail switch off). Its time is added to *ns when given; a
// PDF that could not be written is told in *error.
inline std::function<void(const cfdi40::TablasDocumento &, const QString &, qint32, const QString &, cfdi40::ModoGeneracion)>
ImprimeComoGenerar(test::EmpresaTimbrado &emp, qint64 *ns, QString *error)
{
    return [&emp, ns, error](const cfdi40::TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &,
                             cfdi40::ModoGeneracion) {
        QElapsedTimer reloj;
        reloj.start();
        const printing::ResultadoImpresionGenerada p =
            printing::ImprimirGenerado40(emp.db(), tablas.encabezado, serie, folio, {emp.empresa().carpetaPrograma(), 0});
        if (ns)
            *ns += reloj.nsecsElapsed();
        if (!p.ok && error)
            *error += QStringLiteral("PDF: ") + p.error;
    };
}

// Wall milliseconds per document of `documentos` one-line invoices captured
// and generated with their stamp and PDF, `porLote` to a batch; 0 with
// *error when one was not stamped or printed.
inline double MsPorDocumentoEnLote(test::EmpresaTimbrado &emp, const stamping::ContextoPac &ctx, int documentos,
                                   int porLote, QString *error)
{
    // The captures pin the fake PACs' clock to their moment; it is put back
    // when the batch ends, for the documents made around it.
    const test::RelojPacFijo relojPac{QDateTime()};
    cfdi40::GanchosGeneracion ganchos;
    ganchos.timbrar = [&ctx](const QString &serie, qint32 folio) { return stamping::TimbrarMultiPac(ctx, serie, folio); };
    ganchos.imprimir = ImprimeComoGenerar(emp, nullptr, error);
    test::EmpresaReal::Captura c;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("1000")}};
    LoteTimbrado lote;
    QElapsedTimer reloj;
    reloj.start();
    for (int i = 0; i < documentos; ++i) {
        if (!lote.abierto())
            lote.abre();
        const auto g = emp.empresa().captura(c, error);
        const auto r = g.folio ? emp.empresa().genera(g, cfdi40::ModoGeneracion::Generar, ganchos) : cfdi40::ResultadoGeneracion{};
        if ((i + 1) % porLote == 0)
            lote.cierra();
        if (!r.timbrado || !error->isEmpty()) {
            *error += r.errores.join(u' ') + r.timbre.mensaje;
            return 0;
        }
    }
    lote.cierra();
    return reloj.nsecsElapsed() / 1e6 / documentos;
}

} // namespace nuv::bench
