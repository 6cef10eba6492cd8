#pragma once
// The frame every customer layout shares with the standard ones: the public
// settings, viewer, Esc and export of ReporteDocumento. Only the end of the
// report differs: a customer layout follows `opcion` alone.

#include "printing/ReporteDocumento.h"

namespace nuv::printing {

// Members every customer layout declares beside the shared settings; no
// rule of the layouts sets or reads them.
struct AjustesVariante {
    bool bPrint = false;
    double client = 0;
    QString ARCHI;
    QString ubica;
    QString Moneda;
};

// Before the shared report end: with `opcion` 1 the pages go to the PDF file
// and the layout closes; any other value leaves it open in its viewer.
// Preview twins never export (their report end does nothing), and their
// provisional rows go with the rolled-back preview transaction.
void FinVariante(ReporteDocumento& d);

// The currency spellings these layouts print in euros, compared trimmed
// and with letter case counting: "E", "Euro" and "EUROS" (not the SAT's
// code EUR).
bool MonedaEuroVariante(const QString& moneda);

// The line band's captions of the older invoices as the row gives them:
// the discount caption from DESCRIPDESCUENTO and the amount in words (and
// the pagaré's, while the pagaré shows) from LETRA, an empty text included;
// a null leaves the caption as it was.
void TextosLineaVariante(report::Report& r, report::FormatContext& ctx);

// The amount in words from a non-null LETRA, an empty text included (and
// the pagaré's, where the layout has one and it shows).
void LetraDeLaFila(report::Report& r, report::FormatContext& ctx);

// The exchange rate as the document's rows give it: the shared report start
// writes 1 for a peso document without one. `original` is the layout's data
// before that report start.
void TipoCambioGuardado(ReporteDocumento& d, const std::shared_ptr<report::RowSource>& original);

// Right after the shared report start: the exchange rate as stored, and the
// viewer's ruler, first-page and last-page tools keep their captions
// "Regla", "Inicio" and "Fin".
void InicioVariante(ReporteDocumento& d, const std::shared_ptr<report::RowSource>& original);

} // namespace nuv::printing
