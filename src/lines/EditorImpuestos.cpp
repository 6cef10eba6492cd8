/*
 * Turns what is picked or typed for one tax into a checked row, and keeps the list of rows with
 * the PARTIDA of those removed. The pickers form a chain: type resets factor and tax, tax or
 * factor rebuilds the rates, and a rate leads to the amount, so callers must set them in that
 * order. The rate catalogue is read by leeTasas, both to fill the list and to check a captured
 * rate. agregar runs revisa first and builds the row from the pickers afterwards, while VImpuestos
 * and partidaDet decide whether that row is appended or replaces another.
 */
#include "lines/EditorImpuestos.h"

#include "lines/LeeFilas.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"

namespace nuv::lines {

namespace {

const QString kTitulo = QStringLiteral("NUVCFDI");
const QString kMascaraTasa = QStringLiteral("###0.000000");

// Names are compared through this key, after outer blanks are cut, so typed text can match a
// catalogue entry that is spelled a little differently.
QString norma(const QString& t)
{
    return db::Dialect::normalizedKey(t.trimmed());
}

} // namespace

// The blank after the name is what separates a qualifier from a longer word: "IVA" takes "IVA
// Crédito aplicado del 50%" but would not take "IVAX". An empty tax matches nothing, so no rate is
// listed before a tax is given.
bool TasaDeImpuesto(const QString& impuestoTasa, const QString& impuesto)
{
    const QString t = norma(impuestoTasa);
    const QString i = norma(impuesto);
    return !i.isEmpty() && (t == i || t.startsWith(i + QLatin1Char(' ')));
}

namespace {

bool esSi(const QString& t)
{
    return norma(t) == QLatin1String("SI");
}

// Selects the entry equal to the text, or leaves the text as typed.
void ponTexto(ListaCombo& c, const QString& texto)
{
    // The search is exact, so text that differs only in case stays typed text with index -1.
    const int i = int(c.lista.indexOf(texto));
    if (i >= 0)
        c.selecciona(i);
    else {
        c.indice = -1;
        c.texto = texto;
    }
}

} // namespace

EditorImpuestos::EditorImpuestos(db::Db& db, Uso uso) : m_db(db), m_uso(uso)
{
    // The ten nines with six decimals make 9999.999999, the same start value that carga sets
    // again.
    rangoMaximo = Decimal::fromParts(9999999999, 6);
}

bool EditorImpuestos::carga(QString* error)
{
    tipoImpuesto.limpia();
    tipoImpuesto.agrega(kRetencion);
    tipoImpuesto.agrega(kTraslado);
    impuesto.limpia();
    tipoFactor.limpia();
    tasaOCuota.limpia();
    rangoHabilitado = false;
    tasaHabilitada = true;
    etiquetaRango = QStringLiteral("- - -");
    rangoMaximo = Decimal::fromParts(9999999999, 6);
    rango = 0;
    // Rows and recorded removals go before the lists are read, so they are gone even when a query
    // fails.
    reinicia();
    if (soloImpuestoAlCargar)
        return catalogs40::LlenaComboImpuesto(m_db, impuesto, error);
    // The && stops at the first list that fails, and the ones after it stay empty as cleared
    // above.
    return catalogs40::LlenaComboImpuesto(m_db, impuesto, error) &&
           catalogs40::LlenaComboTipoFactor(m_db, tipoFactor, error) &&
           catalogs40::LlenaComboTasaOCuota(m_db, tasaOCuota, error);
}

// Nothing is cached: each call queries the whole table again, and llenaTasas calls it on every
// change of the tax or factor text.
QList<EditorImpuestos::FilaTasa> EditorImpuestos::leeTasas(QString* error) const
{
    QList<FilaTasa> filasTasa;
    // In the order the server returns them: the rate list shows them so.
    db::Query q = m_db.query(QStringLiteral(
        "SELECT RANGOOFIJO, C_TASAOCUOTA_VALORMINIMO, C_TASAOCUOTA_VALORMAXIMO, IMPUESTO, FACTOR, TRASLADO, RETENCION "
        "FROM CAT_TASAOCUOTA"));
    // A failed query gives the same empty list as an empty table; only the error text tells them
    // apart. Callers that pass nullptr then list no rate and accept none.
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return filasTasa;
    }
    while (q.next()) {
        FilaTasa f;
        // Trimmed because it is later compared exactly with kRango; a padded value would be taken
        // for a fixed rate.
        f.rangoOFijo = q.text(QStringLiteral("RANGOOFIJO")).trimmed();
        f.minimo = Decimal::fromVariant(q.value(QStringLiteral("C_TASAOCUOTA_VALORMINIMO")));
        f.maximo = Decimal::fromVariant(q.value(QStringLiteral("C_TASAOCUOTA_VALORMAXIMO")));
        f.impuesto = q.text(QStringLiteral("IMPUESTO"));
        f.factor = q.text(QStringLiteral("FACTOR"));
        f.traslado = esSi(q.text(QStringLiteral("TRASLADO")));
        f.retencion = esSi(q.text(QStringLiteral("RETENCION")));
        filasTasa.append(f);
    }
    return filasTasa;
}

// While no type is chosen every catalogue row is admitted; the type is demanded later, in revisa.
bool EditorImpuestos::tipoAdmite(const FilaTasa& f) const
{
    if (tipoImpuesto.texto == kTraslado)
        return f.traslado;
    if (tipoImpuesto.texto == kRetencion)
        return f.retencion;
    return true;
}

// The maximum drops to 0 here, not to its start value. Until llenaTasas finds a range row,
// cambiaRango can therefore yield nothing but 0.
void EditorImpuestos::reiniciaTasa()
{
    tasaOCuota.limpia();
    importe = 0;
    rango = 0;
    rangoMaximo = 0;
    etiquetaRango = QStringLiteral("- - -");
    rangoHabilitado = false;
}

// Appends to the rate list without clearing it, so reiniciaTasa must run first. factorExacto is
// false when the tax changed and true when the factor did.
void EditorImpuestos::llenaTasas(bool factorExacto)
{
    const QString fac = norma(tipoFactor.texto);
    for (const FilaTasa& f : leeTasas(nullptr)) {
        // The tax by the same rule as the check at "Agregar": what is listed
        // is accepted. The factor may still be a prefix while it is typed.
        const QString ff = norma(f.factor);
        // The payment dialog: a chosen tax by its name, a chosen factor with
        // the rates of every tax whose name starts with the text.
        const bool deImpuesto = !impuestoExacto ? TasaDeImpuesto(f.impuesto, impuesto.texto)
                                : factorExacto  ? norma(f.impuesto).startsWith(norma(impuesto.texto))
                                                : !impuesto.texto.trimmed().isEmpty() && norma(f.impuesto) == norma(impuesto.texto);
        // With the factor text "Ta", a change of tax still lists the rates of "Tasa", while a
        // change of factor lists none until the whole word is there. An empty factor is a prefix
        // of every factor, so a tax chosen first shows the rates of all its factors.
        const bool coincide = deImpuesto && (factorExacto ? ff == fac : ff.startsWith(fac));
        if (!coincide || !tipoAdmite(f))
            continue;
        // A range is listed as one word, not as a number; its upper limit is kept aside for the
        // label and for cambiaRango. A fixed rate has its value in the maximum column and is
        // listed with six decimals, for example 0.16 as "0.160000".
        if (f.rangoOFijo == kRango) {
            rangoMaximo = f.maximo;
            tasaOCuota.agrega(kRango);
        } else {
            tasaOCuota.agrega(text::Format(f.maximo, kMascaraTasa));
        }
    }
}

void EditorImpuestos::eligeTipo(const QString& tipo)
{
    ponTexto(tipoImpuesto, tipo);
    tipoFactor.limpia();
    // Emptying the tax through cambiaImpuesto also clears rate, range and amount, since the old
    // rates may not be admitted for the new type.
    cambiaImpuesto(QString());
    db::Query q = m_db.query(QStringLiteral("SELECT C_TIPOFACTOR FROM CAT_TIPOFACTOR"));
    while (q.next()) {
        const QString f = q.text(QStringLiteral("C_TIPOFACTOR"));
        // A withholding cannot be exempt, so that factor is not offered; revisa refuses it too
        // when it is typed.
        if (tipo == kRetencion && norma(f) == QLatin1String("EXENTO"))
            continue;
        tipoFactor.agrega(f);
    }
}

// The factor text is left alone and filters the new list, so a tax can be changed without choosing
// the factor again.
void EditorImpuestos::cambiaImpuesto(const QString& texto)
{
    ponTexto(impuesto, texto);
    reiniciaTasa();
    llenaTasas(false);
}

void EditorImpuestos::cambiaFactor(const QString& texto)
{
    ponTexto(tipoFactor, texto);
    reiniciaTasa();
    llenaTasas(true);
    // The comparison is with the exact word, so the rate is disabled only once the text equals
    // kExento.
    tasaHabilitada = texto != kExento;
}

// The text of the selected entry, not its index, tells a range from a fixed rate. The range value
// is kept on leaving a range but no longer counts in tasaActual.
void EditorImpuestos::eligeTasa(int indice)
{
    tasaOCuota.selecciona(indice);
    if (tasaOCuota.texto == kRango) {
        etiquetaRango = QStringLiteral("0.000000 - ") + text::Format(rangoMaximo, kMascaraTasa);
        rangoHabilitado = true;
    } else {
        rangoHabilitado = false;
    }
    CalcularImpuesto();
}

void EditorImpuestos::cambiaTextoTasa(const QString& texto)
{
    // The line's rate shows "0" when emptied; the article's stays empty.
    ponTexto(tasaOCuota, texto.isEmpty() && m_uso == Uso::Linea ? QStringLiteral("0") : texto);
    // Typing the full text of an entry has the same effect as choosing it, including the enabling
    // of the range box when the word is kRango.
    const int i = tasaOCuota.indice;
    if (i >= 0)
        eligeTasa(i);
    else {
        rangoHabilitado = false;
        CalcularImpuesto();
    }
}

void EditorImpuestos::cambiaRango(const Decimal& valor)
{
    rango = valor > rangoMaximo ? rangoMaximo : (valor < rangoMinimo ? rangoMinimo : valor);
    CalcularImpuesto();
}

void EditorImpuestos::subeRango()
{
    cambiaRango(rango + Decimal::fromParts(1, 3));
}

void EditorImpuestos::bajaRango()
{
    cambiaRango(rango - Decimal::fromParts(1, 3));
}

void EditorImpuestos::cambiaBase(const Decimal& valor)
{
    base = valor;
    CalcularImpuesto();
}

// The number is tried first and the range word second. "0.160000" gives 0.16, kRango gives the
// range value, and empty or unreadable text gives 0, so a half typed rate makes the amount 0.
Decimal EditorImpuestos::tasaActual() const
{
    bool ok = false;
    const Decimal t = Decimal::fromString(tasaOCuota.texto, &ok);
    if (ok)
        return t;
    if (tasaOCuota.texto == kRango)
        return rango;
    return 0;
}

// No rounding is applied here: a rate of 0.16 on a base of 100 gives 16. An amount typed by hand
// is overwritten by the next call.
void EditorImpuestos::CalcularImpuesto()
{
    importe = tasaActual() * base;
}

void EditorImpuestos::falla(Campo campo, const QString& mensaje)
{
    m_campoError = campo;
    ui::messages().warning(mensaje, kTitulo);
}

// Uses the qualifier rule for the tax and needs the whole factor, whatever the listing mode of the
// dialog is.
bool EditorImpuestos::tasaEnCatalogo(const Decimal& tasa) const
{
    const QString fac = norma(tipoFactor.texto);
    for (const FilaTasa& f : leeTasas(nullptr)) {
        if (!TasaDeImpuesto(f.impuesto, impuesto.texto) || norma(f.factor) != fac || !tipoAdmite(f))
            continue;
        // Both ends of a range are accepted: a row from 0 to 0.35 takes 0, 0.2 and 0.35. A fixed
        // row takes its maximum and nothing else.
        if (f.rangoOFijo == kRango ? (tasa >= f.minimo && tasa <= f.maximo) : tasa == f.maximo)
            return true;
    }
    return false;
}

// Cheap checks on the pickers come first and the catalogue queries after them. The first failure
// ends the method, so one message is shown and m_campoError names one field.
bool EditorImpuestos::revisa()
{
    // Cleared first, so the field of an earlier refusal is not reported again.
    m_campoError = Campo::Ninguno;
    const QString tipo = tipoImpuesto.texto;
    // The document type is asked at this moment because the user can change it while the editor is
    // open. Without a tipoDocumento function the check is skipped.
    if (m_uso == Uso::Linea && tipoDocumento && tipoDocumento() == kFacturaGlobal && tipo == kRetencion) {
        falla(Campo::Ninguno, QStringLiteral("El tipo de Impuesto Retencion no está permitido para una Factura Global."));
        return false;
    }
    if (tipo != kTraslado && tipo != kRetencion) {
        falla(Campo::Tipo, QStringLiteral("El tipo de Impuesto es requerido."));
        return false;
    }
    if (impuesto.texto.trimmed().isEmpty()) {
        falla(Campo::Impuesto, QStringLiteral("El Impuesto es requerido."));
        return false;
    }
    if (tipoFactor.texto.trimmed().isEmpty()) {
        falla(Campo::Factor, QStringLiteral("El Tipo Factor es requerido."));
        return false;
    }
    const bool exento = tipoFactor.texto == kExento;
    if (!exento && tasaOCuota.texto.trimmed().isEmpty()) {
        falla(Campo::Tasa, QStringLiteral("La Tasa O Cuota es requerido."));
        return false;
    }

    // Only what the SAT catalogues hold may reach the document: the tax and
    // the factor by name (stored in the catalogue's spelling), the rate as a
    // listed value or inside a listed range.
    QString nombreCatalogo;
    {
        db::Query q = m_db.query(QStringLiteral("SELECT DESCRIPCION FROM CAT_IMPUESTO"));
        while (q.next()) {
            const QString d = q.text(QStringLiteral("DESCRIPCION"));
            // Kept as typed, the tax must still map to its key as the writer maps it.
            if (impuestoComoSeEscribe ? d.trimmed().toUpper() == impuesto.texto.trimmed().toUpper()
                                      : norma(d) == norma(impuesto.texto))
                nombreCatalogo = d.trimmed();
        }
    }
    if (nombreCatalogo.isEmpty()) {
        falla(Campo::Impuesto, QStringLiteral("El Impuesto \"%1\" no existe en el catálogo c_Impuesto.")
                                   .arg(impuesto.texto.trimmed()));
        return false;
    }
    QString factorCatalogo;
    {
        db::Query q = m_db.query(QStringLiteral("SELECT C_TIPOFACTOR FROM CAT_TIPOFACTOR"));
        while (q.next()) {
            const QString f = q.text(QStringLiteral("C_TIPOFACTOR")).trimmed();
            // Kept as typed, the factor must be the SAT's own word.
            const bool igual = impuestoComoSeEscribe ? f == tipoFactor.texto.trimmed() : norma(f) == norma(tipoFactor.texto);
            // A withholding with the exempt factor finds no match here and ends in the factor
            // message below.
            if (igual && !(tipo == kRetencion && norma(f) == QLatin1String("EXENTO")))
                factorCatalogo = f;
        }
    }
    if (factorCatalogo.isEmpty()) {
        falla(Campo::Factor, QStringLiteral("El Tipo Factor \"%1\" no es válido para el tipo de Impuesto %2.")
                                 .arg(tipoFactor.texto.trimmed(), tipo));
        return false;
    }
    // The catalogue's spelling replaces the typed one in the pickers themselves, because
    // filaDeCaptura copies its texts from there. This must come before the rate check returns.
    if (!impuestoComoSeEscribe) {
        impuesto.texto = nombreCatalogo;
        tipoFactor.texto = factorCatalogo;
    }
    if (factorCatalogo != kExento) {
        bool numerica = false;
        Decimal::fromString(tasaOCuota.texto, &numerica);
        // The numeric test is needed because tasaActual turns unreadable text into 0, which could
        // pass wherever the catalogue holds a zero rate.
        if ((!numerica && tasaOCuota.texto != kRango) || !tasaEnCatalogo(tasaActual())) {
            falla(Campo::Tasa, QStringLiteral("La Tasa O Cuota %1 no existe en el catálogo c_TasaOCuota para %2 %3 "
                                              "con factor %4.")
                                   .arg(tasaOCuota.texto == kRango ? text::Format(rango, kMascaraTasa)
                                                                   : tasaOCuota.texto.trimmed(),
                                        tipo, nombreCatalogo, factorCatalogo));
            return false;
        }
    }
    return true;
}

// Starts from a copy of the earlier row, so fields the pickers do not cover, such as partida and
// articulo, survive a change. For a new row the caller passes a blank one.
ImpuestoLinea EditorImpuestos::filaDeCaptura(const ImpuestoLinea& anterior) const
{
    ImpuestoLinea f = anterior;
    f.vista = ImpuestoLinea::Vista::Captura;
    f.retencionOTraslado = tipoImpuesto.texto;
    f.impuesto = impuesto.texto;
    f.tipoFactor = tipoFactor.texto;
    const bool exento = tipoFactor.texto == kExento;
    f.tasaOCuota = exento ? Decimal(0) : tasaActual();
    // For a range the number is stored as text, since the word alone would not tell which rate was
    // meant.
    f.textoTasa = tasaOCuota.texto == kRango ? text::Format(rango, kMascaraTasa) : tasaOCuota.texto;
    if (m_uso == Uso::Linea) {
        f.base = base;
        f.importe = exento ? Decimal(0) : importe;
    }
    return f;
}

bool EditorImpuestos::agregar()
{
    if (!revisa())
        return false;
    // Only an exempt factor gets this far without a rate; the row then carries "0" as its rate
    // text.
    if (tasaOCuota.texto.trimmed().isEmpty())
        cambiaTextoTasa(QStringLiteral("0"));
    // An index that no longer points at a row falls back to appending, so a change is not written
    // outside the list.
    if (VImpuestos == 0 || partidaDet < 0 || partidaDet >= filas.size()) {
        ImpuestoLinea nueva;
        if (m_uso == Uso::Linea)
            nueva.articulo = articulo;
        filas.append(filaDeCaptura(nueva));
    } else {
        filas[partidaDet] = filaDeCaptura(filas[partidaDet]);
    }
    VImpuestos = 0;
    partidaDet = -1;
    LimpiarCapturaImpuesto();
    return true;
}

// The type and the base stay, ready for another tax on the same base. Emptying the factor also
// enables the rate again after an exempt one.
void EditorImpuestos::LimpiarCapturaImpuesto()
{
    cambiaImpuesto(QString());
    cambiaFactor(QString());
    cambiaTextoTasa(QString());
    importe = 0;
}

void EditorImpuestos::modificar(int fila)
{
    if (filas.isEmpty() || fila < 0 || fila >= filas.size())
        return;
    const ImpuestoLinea r = filas[fila];
    // The order matters: the type empties the tax and refills the factors, and the rates exist
    // only after tax and factor are set.
    eligeTipo(r.retencionOTraslado);
    if (m_uso == Uso::Linea)
        cambiaBase(r.base);
    cambiaImpuesto(r.impuesto);
    cambiaFactor(r.tipoFactor);
    int igual = -1;
    int conRango = -1;
    for (int i = 0; i < tasaOCuota.cuenta(); ++i) {
        eligeTasa(i);
        bool ok = false;
        const Decimal v = Decimal::fromString(tasaOCuota.lista[i], &ok);
        // A fixed entry with the row's rate wins over a range. For 0.16 in "0.080000", "0.160000",
        // kRango the second entry is chosen; for 0.05 the range is, with 0.05 as its value.
        if (ok && v == r.tasaOCuota && igual < 0)
            igual = i;
        if (tasaOCuota.lista[i] == kRango && conRango < 0)
            conRango = i;
    }
    if (igual >= 0)
        eligeTasa(igual);
    else if (conRango >= 0) {
        eligeTasa(conRango);
        cambiaRango(r.tasaOCuota);
    }
    // Each choice above recomputed the amount, so the stored one is put back last; it may have
    // been typed by hand.
    if (m_uso == Uso::Linea)
        importe = r.importe;
    partidaDet = fila;
    VImpuestos = 2;
}

void EditorImpuestos::eliminar(int fila)
{
    if (filas.isEmpty() && !avisaSinFilas)
        return;
    quitaFila(filas, eliminados, fila, QStringLiteral("No existen Impuestos"), tituloSinImpuestos);
    // A removal shifts the rows after it, so a pending change is dropped; its index could point at
    // another row.
    VImpuestos = 0;
    partidaDet = -1;
    LimpiarCapturaImpuesto();
}

// The removal list is left as it is, so removals recorded before the rows were replaced are not
// lost.
void EditorImpuestos::ponFilas(const QList<ImpuestoLinea>& nuevas)
{
    filas = nuevas;
    VImpuestos = 0;
    partidaDet = -1;
}

void EditorImpuestos::vacia()
{
    filas.clear();
    VImpuestos = 0;
    partidaDet = -1;
}

void EditorImpuestos::reinicia()
{
    vacia();
    eliminados.clear();
}

std::optional<QList<ImpuestoLinea>> ImpuestosArticulo(db::Db& db, int idArticulo, QString* error)
{
    bool ok = false;
    QList<ImpuestoLinea> filas = leeFilas<ImpuestoLinea>(
        db,
        QStringLiteral("SELECT PARTIDA, ARTICULO, RETENCIONOTRASLADO, IMPUESTO, TIPOFACTOR, TASAOCUOTA "
                       "FROM IMPUESTOS_ARTICULOS WHERE IDARTICULO = ? ORDER BY PARTIDA"),
        {idArticulo},
        [](db::Query& q) {
            ImpuestoLinea i;
            i.partida = int(q.integer(QStringLiteral("PARTIDA")));
            i.articulo = q.text(QStringLiteral("ARTICULO"));
            i.retencionOTraslado = q.text(QStringLiteral("RETENCIONOTRASLADO"));
            i.impuesto = q.text(QStringLiteral("IMPUESTO"));
            i.tipoFactor = q.text(QStringLiteral("TIPOFACTOR"));
            i.tasaOCuota = Decimal::fromVariant(q.value(QStringLiteral("TASAOCUOTA")));
            return i;
        },
        error, &ok);
    // An article without taxes gives an empty list, while a failed query gives no list at all;
    // callers must test for the latter before using the rows.
    if (!ok)
        return std::nullopt;
    return filas;
}

} // namespace nuv::lines
