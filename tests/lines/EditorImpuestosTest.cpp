// The tax editor's pickers, its catalogue checks and its rows.
#include "LineasFixture.h"

#include "lines/EditorImpuestos.h"

using namespace nuv;
using namespace nuv::lines;
using nuv::lines::test::D;

namespace {

// Each test gets its own editor over the prepared database, set up for line use with its lists
// loaded and an article assigned. Tests drive it through the calls a dialog would make and then
// read its public state: lists, texts, rows and messages.
class Editor : public nuv::lines::test::LineasDb {
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp only returns from that function, so the state
        // has to be checked here before db() is used.
        LineasDb::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ed = std::make_unique<EditorImpuestos>(db(), EditorImpuestos::Uso::Linea);
        // The lambda reads the member when it is called, not when it is set, so a test can change
        // the kind of document later without building a new editor.
        ed->tipoDocumento = [this] { return documento; };
        ASSERT_TRUE(ed->carga());
        ed->articulo = "ART-1";
    }
    // Captures one tax the way a user does: type, tax, factor, rate entry.
    void captura(const QString& tipo, const QString& impuesto, const QString& factor, const QString& tasa)
    {
        // The order matters: the type decides which factors are offered, and type, tax and factor
        // together narrow the rates. The rate comes last so that it is looked up in the finished
        // list.
        ed->eligeTipo(tipo);
        ed->cambiaImpuesto(impuesto);
        ed->cambiaFactor(factor);
        // An empty rate leaves the rate as it is. Tests use this for Exento, which has none, and
        // when they want to inspect the list before choosing from it.
        if (!tasa.isEmpty()) {
            // The lookup compares text exactly: "0.160000" is chosen from the list, while "0.16"
            // would be entered as typed text.
            const int i = int(ed->tasaOCuota.lista.indexOf(tasa));
            if (i >= 0)
                ed->eligeTasa(i);
            else
                ed->cambiaTextoTasa(tasa);
        }
    }
    std::unique_ptr<EditorImpuestos> ed;
    QString documento = kFactura;
};

TEST_F(Editor, FactorsFollowTheTypeAndRatesFollowTaxAndFactor)
{
    // Exento is offered for transfers only, so switching the type must rebuild the factor list and
    // not just keep the earlier one.
    ed->eligeTipo(kRetencion);
    EXPECT_EQ(ed->tipoFactor.lista, (QStringList{"Tasa", "Cuota"}));
    ed->eligeTipo(kTraslado);
    EXPECT_EQ(ed->tipoFactor.lista, (QStringList{"Tasa", "Cuota", "Exento"}));

    // Before a factor every factor of the tax qualifies; only transfer rows.
    ed->cambiaImpuesto("IEPS");
    EXPECT_TRUE(ed->tasaOCuota.lista.contains("Rango")); // the Cuota range
    EXPECT_TRUE(ed->tasaOCuota.lista.contains("0.265000"));
    ed->cambiaFactor("Tasa");
    EXPECT_FALSE(ed->tasaOCuota.lista.contains("Rango"));
    EXPECT_TRUE(ed->tasaOCuota.lista.contains("0.030000")); // transfer only

    // The same tax and factor under the other type: 0.030000 disappears and 0.265000 stays, which
    // shows that the type filters the rates too.
    ed->eligeTipo(kRetencion);
    ed->cambiaImpuesto("IEPS");
    ed->cambiaFactor("Tasa");
    EXPECT_FALSE(ed->tasaOCuota.lista.contains("0.030000"));
    EXPECT_TRUE(ed->tasaOCuota.lista.contains("0.265000"));
}

TEST_F(Editor, RangeLabelLimitsAndSteps)
{
    ed->cambiaBase(1000);
    captura(kRetencion, "IVA", "Tasa", QString());
    // Retained IVA has no fixed rate at Tasa, only a range, so index 0 below is certain to be
    // "Rango". Being offered is not enough to enable the range; it has to be chosen.
    ASSERT_EQ(ed->tasaOCuota.lista, QStringList{"Rango"});
    EXPECT_FALSE(ed->rangoHabilitado);
    ed->eligeTasa(0);
    EXPECT_TRUE(ed->rangoHabilitado);
    EXPECT_EQ(ed->etiquetaRango, "0.000000 - 0.160000");
    // A value over the maximum is brought down to it instead of being refused: 0.2 becomes 0.16.
    ed->cambiaRango(D("0.2"));
    EXPECT_EQ(ed->rango, D("0.16"));
    ed->cambiaRango(0);
    // Stepping down at the minimum stays at 0. The two steps up that follow give 0.002, so a step
    // is 0.001.
    ed->bajaRango();
    EXPECT_EQ(ed->rango, D("0"));
    ed->subeRango();
    ed->subeRango();
    EXPECT_EQ(ed->rango, D("0.002"));
    ed->cambiaRango(D("0.0125"));
    // 1000 x 0.0125 = 12.5: changing the range value recalculates the amount without another call.
    EXPECT_EQ(ed->importe, D("12.5"));
    // Changing the tax drops the range.
    ed->cambiaImpuesto("ISR");
    EXPECT_FALSE(ed->rangoHabilitado);
    EXPECT_EQ(ed->etiquetaRango, "- - -");
    EXPECT_EQ(ed->rango, D("0"));
}

TEST_F(Editor, AmountFollowsRateAndBase)
{
    ed->cambiaBase(1000);
    captura(kTraslado, "IVA", "Tasa", "0.160000");
    EXPECT_EQ(ed->importe, D("160"));
    // Clearing the rate leaves "0" in the text, not a blank, and the amount follows it down to 0.
    ed->cambiaTextoTasa(QString());
    EXPECT_EQ(ed->tasaOCuota.texto, "0");
    EXPECT_EQ(ed->importe, D("0"));
    ed->cambiaTextoTasa("0.160000");
    // A new base recalculates with the rate already entered: 2500.50 x 0.16 = 400.08.
    ed->cambiaBase(D("2500.50"));
    EXPECT_EQ(ed->importe, D("400.08"));
}

TEST_F(Editor, AddsCatalogueTaxesAndRefusesOthers)
{
    // One capture and its expected outcome. For a refusal, mensaje holds only the beginning of the
    // text, and campo names the picker at fault, or Ninguno when the document itself rules the tax
    // out.
    struct Caso {
        const char* nombre;
        QString documento;
        QString tipo, impuesto, factor, tasa;
        bool aceptado;
        QString mensaje; // the start of the refusal
        EditorImpuestos::Campo campo;
    };
    // Rates are matched by value, not spelling: "0.16" is accepted though the list shows
    // "0.160000", and "0.10" is accepted for retained ISR because it lies inside a range. The
    // refused rows each break one rule at a time, except RetencionEnGlobal, where the type is
    // refused before the empty pickers are reported.
    const QList<Caso> casos = {
        {"Iva16", kFactura, kTraslado, "IVA", "Tasa", "0.160000", true, {}, EditorImpuestos::Campo::Ninguno},
        {"IsrRetenidoEnRango", kFactura, kRetencion, "ISR", "Tasa", "0.10", true, {}, EditorImpuestos::Campo::Ninguno},
        {"ExentoSinTasa", kFactura, kTraslado, "IVA", "Exento", "", true, {}, EditorImpuestos::Campo::Ninguno},
        {"NombreEnMinusculas", kFactura, kTraslado, "iva", "tasa", "0.16", true, {}, EditorImpuestos::Campo::Ninguno},
        {"TasaDeOtroImpuesto", kFactura, kTraslado, "ISR", "Tasa", "0.16", false, "La Tasa O Cuota 0.16",
         EditorImpuestos::Campo::Tasa},
        {"TasaInventada", kFactura, kTraslado, "IVA", "Tasa", "0.17", false, "La Tasa O Cuota 0.17",
         EditorImpuestos::Campo::Tasa},
        {"RetencionFueraDeRango", kFactura, kRetencion, "ISR", "Tasa", "0.36", false, "La Tasa O Cuota 0.36",
         EditorImpuestos::Campo::Tasa},
        {"TasaSoloDeTraslado", kFactura, kRetencion, "IEPS", "Tasa", "0.03", false, "La Tasa O Cuota 0.03",
         EditorImpuestos::Campo::Tasa},
        {"ImpuestoInexistente", kFactura, kTraslado, "IVAX", "Tasa", "0.16", false, "El Impuesto \"IVAX\" no existe",
         EditorImpuestos::Campo::Impuesto},
        {"RetencionExenta", kFactura, kRetencion, "IVA", "Exento", "", false, "El Tipo Factor \"Exento\" no es válido",
         EditorImpuestos::Campo::Factor},
        {"SinTipo", kFactura, "", "IVA", "Tasa", "0.16", false, "El tipo de Impuesto es requerido.",
         EditorImpuestos::Campo::Tipo},
        {"SinImpuesto", kFactura, kTraslado, "", "Tasa", "0.16", false, "El Impuesto es requerido.",
         EditorImpuestos::Campo::Impuesto},
        {"SinFactor", kFactura, kTraslado, "IVA", "", "0.16", false, "El Tipo Factor es requerido.",
         EditorImpuestos::Campo::Factor},
        {"RetencionEnGlobal", kFacturaGlobal, kRetencion, "", "", "", false,
         "El tipo de Impuesto Retencion no está permitido para una Factura Global.", EditorImpuestos::Campo::Ninguno},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // The document kind is changed before the reset and the capture, so that the editor's
        // callback already answers for this case.
        documento = c.documento;
        ed->reinicia();
        ed->cambiaBase(1000);
        // Emptied before the pickers are touched, so the exact message count below covers the
        // capture as well as agregar.
        mensajes.box.clear();
        ed->eligeTipo(c.tipo);
        ed->cambiaImpuesto(c.impuesto);
        ed->cambiaFactor(c.factor);
        // The text is written straight into the picker, without the handler that normally reacts
        // to it. That is why the index is cleared and CalcularImpuesto is called by hand, and
        // agregar has to judge the text on its own.
        ed->tasaOCuota.texto = c.tasa; // typed
        ed->tasaOCuota.indice = -1;
        ed->CalcularImpuesto();
        EXPECT_EQ(ed->agregar(), c.aceptado);
        if (c.aceptado) {
            // Fatal on purpose, because the next check reads filas[0]. It ends the whole test, so
            // later cases do not run after it fails.
            ASSERT_EQ(ed->filas.size(), 1);
            EXPECT_TRUE(mensajes.box.entries.isEmpty());
            // Stored in the catalogue's spelling.
            EXPECT_EQ(ed->filas[0].impuesto, c.impuesto.toUpper());
        } else {
            EXPECT_TRUE(ed->filas.isEmpty());
            ASSERT_EQ(mensajes.box.entries.size(), 1);
            EXPECT_TRUE(mensajes.box.entries[0].text.startsWith(c.mensaje)) << mensajes.box.entries[0].text.toStdString();
            EXPECT_EQ(mensajes.box.entries[0].title, "NUVCFDI");
            EXPECT_EQ(ed->campoConError(), c.campo);
        }
    }
}

// Every rate the list offers for a tax and factor is accepted, the 8 % IVA of
// the border region included; a rate it does not offer is refused.
TEST_F(Editor, WhatIsListedIsAccepted)
{
    // One rate to try. listada is the expected answer to two questions at once: whether the list
    // offers the rate and whether agregar takes it.
    struct Caso {
        const char* nombre;
        QString tipo, impuesto, factor, tasa; // tasa as listed; "Rango" takes `rango`
        QString rango;
        bool listada;
    };
    const QList<Caso> casos = {
        {"Iva16", kTraslado, "IVA", "Tasa", "0.160000", {}, true},
        {"Iva8Frontera", kTraslado, "IVA", "Tasa", "0.080000", {}, true},
        {"Iva0", kTraslado, "IVA", "Tasa", "0.000000", {}, true},
        {"IvaExento", kTraslado, "IVA", "Exento", {}, {}, true},
        {"IsrRetenido", kRetencion, "ISR", "Tasa", "Rango", "0.100000", true},
        {"IvaRetenido", kRetencion, "IVA", "Tasa", "Rango", "0.106667", true},
        {"Ieps265", kTraslado, "IEPS", "Tasa", "0.265000", {}, true},
        {"Ieps8Retenido", kRetencion, "IEPS", "Tasa", "0.080000", {}, true},
        {"IepsCuota", kTraslado, "IEPS", "Cuota", "Rango", "3.500000", true},
        {"IsrNoSeTraslada", kTraslado, "ISR", "Tasa", "0.100000", {}, false},
        {"Iva10NoExiste", kTraslado, "IVA", "Tasa", "0.100000", {}, false},
        {"Ieps3NoSeRetiene", kRetencion, "IEPS", "Tasa", "0.030000", {}, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        ed->reinicia();
        ed->cambiaBase(1000);
        mensajes.box.clear();
        // Tax first, then factor, and the other way round: the same list.
        ed->eligeTipo(c.tipo);
        ed->cambiaFactor(c.factor);
        ed->cambiaImpuesto(c.impuesto);
        // Copied before captura enters the same values again with the tax ahead of the factor; the
        // two lists must be equal.
        const QStringList porImpuesto = ed->tasaOCuota.lista;
        captura(c.tipo, c.impuesto, c.factor, QString());
        EXPECT_EQ(ed->tasaOCuota.lista, porImpuesto);
        // Exento has no rate to look for, so those cases go directly to agregar.
        if (c.factor != "Exento") {
            EXPECT_EQ(ed->tasaOCuota.lista.contains(c.tasa), c.listada) << ed->tasaOCuota.lista.join(' ').toStdString();
            // A listed rate is picked by index, an unlisted one can only be typed. Both routes end
            // in the same agregar check.
            if (c.listada)
                ed->eligeTasa(int(ed->tasaOCuota.lista.indexOf(c.tasa)));
            else
                ed->cambiaTextoTasa(c.tasa);
            // The range value is set after "Rango" has been picked, since that choice is what
            // enables the range.
            if (!c.rango.isEmpty())
                ed->cambiaRango(Decimal::fromString(c.rango));
        }
        EXPECT_EQ(ed->agregar(), c.listada);
        if (c.listada) {
            ASSERT_EQ(ed->filas.size(), 1);
            EXPECT_TRUE(mensajes.box.entries.isEmpty());
            // The row holds a number, whichever way it was entered: 0 for Exento, the range value
            // where there is one, otherwise the listed text parsed, so "0.080000" is compared as
            // 0.08.
            EXPECT_EQ(ed->filas[0].tasaOCuota, c.factor == "Exento" ? D("0") : Decimal::fromString(c.rango.isEmpty() ? c.tasa : c.rango));
        } else {
            EXPECT_TRUE(ed->filas.isEmpty());
            ASSERT_EQ(mensajes.box.entries.size(), 1);
            EXPECT_TRUE(mensajes.box.entries[0].text.startsWith("La Tasa O Cuota")) << mensajes.box.entries[0].text.toStdString();
        }
    }
    // The rule itself: the tax's name, alone or with a qualifier.
    EXPECT_TRUE(TasaDeImpuesto(QStringLiteral("IVA Crédito aplicado del 50%"), QStringLiteral("iva")));
    EXPECT_TRUE(TasaDeImpuesto(QStringLiteral("IEPS"), QStringLiteral("IEPS")));
    // A partial name must not match: "IV" would otherwise pick up the rates of IVA. An empty name
    // matches nothing, although a plain prefix test would accept it.
    EXPECT_FALSE(TasaDeImpuesto(QStringLiteral("IVA"), QStringLiteral("IV")));
    EXPECT_FALSE(TasaDeImpuesto(QStringLiteral("IVA"), QString()));
}

TEST_F(Editor, RowsCarryTheCaptureAndExentoIsZero)
{
    // Set once for all three captures. agregar empties the tax and rate but the base carries on,
    // which is why the third row still comes to 1000 x 0.106667 = 106.667.
    ed->cambiaBase(1000);
    captura(kTraslado, "IVA", "Tasa", "0.160000");
    ASSERT_TRUE(ed->agregar());
    captura(kTraslado, "IVA", "Exento", QString());
    EXPECT_FALSE(ed->tasaHabilitada);
    ASSERT_TRUE(ed->agregar());
    ed->cambiaRango(0);
    // "Rango" is itself an entry of the list, so captura picks it by index; the actual rate is
    // entered afterwards.
    captura(kRetencion, "IVA", "Tasa", "Rango");
    ed->cambiaRango(D("0.106667"));
    ASSERT_TRUE(ed->agregar());

    ASSERT_EQ(ed->filas.size(), 3);
    const ImpuestoLinea& iva = ed->filas[0];
    EXPECT_EQ(iva.articulo, "ART-1");
    EXPECT_EQ(iva.retencionOTraslado, kTraslado);
    EXPECT_EQ(iva.impuesto, "IVA");
    EXPECT_EQ(iva.tipoFactor, "Tasa");
    EXPECT_EQ(iva.tasaOCuota, D("0.16"));
    EXPECT_EQ(iva.base, D("1000"));
    EXPECT_EQ(iva.importe, D("160"));
    EXPECT_FALSE(iva.guardado());
    EXPECT_EQ(ed->filas[1].tasaOCuota, D("0"));
    EXPECT_EQ(ed->filas[1].importe, D("0"));
    EXPECT_EQ(ed->filas[2].tasaOCuota, D("0.106667"));
    EXPECT_EQ(ed->filas[2].importe, D("106.667"));
    // The capture is emptied for the next tax; the type stays.
    EXPECT_EQ(ed->impuesto.texto, "");
    EXPECT_EQ(ed->tasaOCuota.texto, "0");
    EXPECT_EQ(ed->tipoImpuesto.texto, kRetencion);
}

TEST_F(Editor, ModifyLoadsARowAndRewritesIt)
{
    // This row carries a control and a partida, as one read back from staging does. The next one
    // leaves both at their defaults, like a row added in the dialog, and the removals below treat
    // the two differently.
    ImpuestoLinea guardada{.articulo = "A", .retencionOTraslado = kRetencion, .base = 1000, .impuesto = "IVA",
                           .tipoFactor = "Tasa", .tasaOCuota = D("0.106667"), .importe = D("106.667"),
                           .control = 3, .partida = 2};
    ImpuestoLinea fija{.articulo = "A", .retencionOTraslado = kTraslado, .base = 1000, .impuesto = "IVA",
                       .tipoFactor = "Tasa", .tasaOCuota = D("0.16"), .importe = D("160")};
    ed->ponFilas({guardada, fija});

    ed->modificar(0); // a rate inside a range selects "Rango"
    EXPECT_EQ(ed->tasaOCuota.texto, "Rango");
    EXPECT_EQ(ed->rango, D("0.106667"));
    EXPECT_TRUE(ed->rangoHabilitado);
    // VImpuestos is 2 while this row is loaded for change. It has to be back at 0 once agregar
    // completes the change or eliminar abandons it.
    EXPECT_EQ(ed->VImpuestos, 2);
    ed->cambiaRango(D("0.1"));
    ASSERT_TRUE(ed->agregar());
    // Still two rows: agregar rewrote the loaded row in place instead of appending one.
    ASSERT_EQ(ed->filas.size(), 2);
    EXPECT_EQ(ed->filas[0].tasaOCuota, D("0.1"));
    EXPECT_EQ(ed->filas[0].importe, D("100"));
    EXPECT_EQ(ed->filas[0].partida, 2); // still the same staged row
    EXPECT_EQ(ed->filas[0].control, 3);
    EXPECT_EQ(ed->VImpuestos, 0);

    ed->modificar(1);
    // A fixed rate is shown in the list's six-decimal spelling, though the row holds it as the
    // number 0.16.
    EXPECT_EQ(ed->tasaOCuota.texto, "0.160000");
    EXPECT_EQ(ed->importe, D("160"));
    // "Eliminar" drops a started change.
    ed->eliminar(0);
    EXPECT_EQ(ed->VImpuestos, 0);
    // What is recorded is the row's partida, 2, and not its grid position, 0, so that the staged
    // row can be found later.
    EXPECT_EQ(ed->eliminados, QList<int>{2});
    ed->eliminar(0); // a row added in the dialog records nothing
    EXPECT_EQ(ed->eliminados, QList<int>{2});
    EXPECT_TRUE(ed->filas.isEmpty());
    EXPECT_TRUE(mensajes.box.contains("No existen Impuestos"));
    // Taking out the last row already raised the message, so the box is emptied to let the next
    // call prove its own.
    mensajes.box.clear();
    ed->eliminar(0); // on an empty grid
    EXPECT_TRUE(mensajes.box.contains("No existen Impuestos"));
    ed->vacia(); // a new line keeps the removals
    EXPECT_EQ(ed->eliminados, QList<int>{2});
}

TEST_F(Editor, ArticleUseKeepsNoBaseOrAmount)
{
    // The fixture's editor is made for lines, so this test builds a second one for article use and
    // loads it separately.
    EditorImpuestos art(db(), EditorImpuestos::Uso::Articulo);
    ASSERT_TRUE(art.carga());
    // A base is supplied all the same, to show that in this use it reaches neither the base nor
    // the amount of the row.
    art.cambiaBase(1000);
    art.eligeTipo(kTraslado);
    art.cambiaImpuesto("IEPS");
    art.cambiaFactor("Cuota");
    art.eligeTasa(int(art.tasaOCuota.lista.indexOf("Rango")));
    // A Cuota is not limited to fractions of one, and all four decimals must survive into the row.
    art.cambiaRango(D("6.4555"));
    ASSERT_TRUE(art.agregar());
    ASSERT_EQ(art.filas.size(), 1);
    EXPECT_EQ(art.filas[0].tasaOCuota, D("6.4555"));
    EXPECT_EQ(art.filas[0].base, D("0"));
    EXPECT_EQ(art.filas[0].importe, D("0"));
    EXPECT_EQ(art.filas[0].articulo, "");
}

} // namespace
