/*
 * Shows an EditorImpuestos on screen and passes the user's actions to it. Each action goes through
 * aplica, which changes the model and then calls refresca to copy the whole model state back into
 * the controls, so the rules of the pickers stay in the model. A flag held during refresca keeps
 * its own changes from coming back as user input. The grid is rebuilt from the model's rows by
 * llenaGrid, in one of three column layouts. The add, change and remove buttons act on the model
 * first, and filasCambiaron is emitted only after the grid is up to date.
 */
#include "lines/EditorImpuestosWidget.h"

#include "lines/CampoNumerico.h"
#include "platform/text/Format.h"
#include "shell/forms/Campos.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

namespace nuv::lines {

namespace {

// The input boxes may leave out decimals after the second, while the grid mask below writes all
// six.
const QString kMascaraDinero = QStringLiteral("$###,###,##0.00####");
const QString kMascaraGrid = QStringLiteral("$###,###,##0.000000");
const QString kMascaraTasa = QStringLiteral("###0.000000");

QComboBox* combo(QWidget* padre, const char* nombre, bool editable)
{
    auto* c = new QComboBox(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setEditable(editable);
    // Typed text must not become a list entry: the list mirrors the model's, and eligeTasa
    // receives a position in it.
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

} // namespace

// This form creates its own model and keeps it alive as long as the widget.
EditorImpuestosWidget::EditorImpuestosWidget(db::Db& db, EditorImpuestos::Uso uso, QWidget* parent)
    : QWidget(parent), m_propio(std::make_unique<EditorImpuestos>(db, uso)), m_modelo(m_propio.get())
{
    construye();
}

// Here the model belongs to the caller and must outlive the widget, which keeps only a pointer to
// it.
EditorImpuestosWidget::EditorImpuestosWidget(EditorImpuestos& modelo, QWidget* parent)
    : QWidget(parent), m_modelo(&modelo)
{
    construye();
}

EditorImpuestosWidget::~EditorImpuestosWidget() = default;

void EditorImpuestosWidget::construye()
{
    // The use is read once, so the base and amount boxes exist only for a line. Code that touches
    // them elsewhere has to allow for null.
    const bool linea = m_modelo->uso() == EditorImpuestos::Uso::Linea;
    auto* g = new QGridLayout(this);
    // The type is the one picker that is not editable, so it has no line edit; refresca tests for
    // that.
    txtTipoImpuesto = combo(this, "txtTipoImpuesto", false);
    txtImpuesto = combo(this, "txtImpuesto", true);
    txtTipoFactor = combo(this, "txtTipoFactor", true);
    txtTasaOCuota = combo(this, "txtTasaOCuota", true);
    // These limits are wider than any range on purpose of input only; the effective limits are
    // applied by cambiaRango in the model.
    tdbRangoTasaOCuota = new CampoNumerico(kMascaraTasa, Decimal(-999999), Decimal(999999), this);
    tdbRangoTasaOCuota->setObjectName(QStringLiteral("tdbRangoTasaOCuota"));
    updRangoArriba = new QToolButton(this);
    updRangoArriba->setArrowType(Qt::UpArrow);
    updRangoAbajo = new QToolButton(this);
    updRangoAbajo->setArrowType(Qt::DownArrow);
    lblRangoTasaOCuota = new QLabel(QStringLiteral("- - -"), this);
    cmdAgregaImpuesto = new QPushButton(QStringLiteral("Agregar"), this);
    cmdModificaImpuesto = new QPushButton(QStringLiteral("Modificar"), this);
    cmdEliminaImpuesto = new QPushButton(QStringLiteral("Eliminar"), this);
    updRangoArriba->setObjectName(QStringLiteral("updRangoArriba"));
    updRangoAbajo->setObjectName(QStringLiteral("updRangoAbajo"));
    cmdAgregaImpuesto->setObjectName(QStringLiteral("cmdAgregaImpuesto"));
    cmdModificaImpuesto->setObjectName(QStringLiteral("cmdModificaImpuesto"));
    cmdEliminaImpuesto->setObjectName(QStringLiteral("cmdEliminaImpuesto"));
    MSFGDetImpuestos = new QTableWidget(this);
    MSFGDetImpuestos->setObjectName(QStringLiteral("MSFGDetImpuestos"));
    // Cells are read-only because the rows live in the model; an edit made in the grid would be
    // lost at the next rebuild.
    MSFGDetImpuestos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MSFGDetImpuestos->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFGDetImpuestos->setSelectionMode(QAbstractItemView::SingleSelection);
    MSFGDetImpuestos->verticalHeader()->hide();
    forms::ajustaColumnas(MSFGDetImpuestos);

    g->addWidget(new QLabel(QStringLiteral("Tipo de Impuesto:"), this), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Impuesto:"), this), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Tipo Factor:"), this), 0, 2);
    g->addWidget(txtTipoImpuesto, 1, 0);
    g->addWidget(txtImpuesto, 1, 1);
    g->addWidget(txtTipoFactor, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Tasa o Cuota:"), this), 2, 0);
    g->addWidget(lblRangoTasaOCuota, 2, 1);
    g->addWidget(txtTasaOCuota, 3, 0);
    auto* rango = new QHBoxLayout;
    rango->addWidget(tdbRangoTasaOCuota);
    rango->addWidget(updRangoArriba);
    rango->addWidget(updRangoAbajo);
    g->addLayout(rango, 3, 1);
    if (linea) {
        // Fifteen nines with six decimals allow up to 999999999.999999, and nothing below 0.
        tdbBaseImpuesto = new CampoNumerico(kMascaraDinero, Decimal(0), Decimal::fromParts(999999999999999, 6), this);
        tdbBaseImpuesto->setObjectName(QStringLiteral("tdbBaseImpuesto"));
        tdbImporteImpuesto = new CampoNumerico(kMascaraDinero, Decimal(0), Decimal::fromParts(999999999999999, 6), this);
        tdbImporteImpuesto->setObjectName(QStringLiteral("tdbImporteImpuesto"));
        g->addWidget(new QLabel(QStringLiteral("Base:"), this), 4, 0);
        g->addWidget(new QLabel(QStringLiteral("Importe:"), this), 4, 1);
        g->addWidget(tdbBaseImpuesto, 5, 0);
        g->addWidget(tdbImporteImpuesto, 5, 1);
    }
    g->addWidget(MSFGDetImpuestos, 6, 0, 1, 3);
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdAgregaImpuesto);
    botones->addWidget(cmdModificaImpuesto);
    botones->addWidget(cmdEliminaImpuesto);
    g->addLayout(botones, 7, 0, 1, 3);

    // A user's choice or typing reaches the model; what the model changes
    // comes back through refresca() with the widgets' signals held.
    connect(txtTipoImpuesto, &QComboBox::activated, this,
            [this](int i) { aplica([&] { m_modelo->eligeTipo(txtTipoImpuesto->itemText(i)); }); });
    connect(txtImpuesto, &QComboBox::activated, this,
            [this](int i) { aplica([&] { m_modelo->cambiaImpuesto(txtImpuesto->itemText(i)); }); });
    // textEdited fires for typing but not for setText, and activated above fires for a user's
    // choice alone. Both are needed: one for the list, one for the keyboard.
    connect(txtImpuesto->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { aplica([&] { m_modelo->cambiaImpuesto(t); }); });
    connect(txtTipoFactor, &QComboBox::activated, this,
            [this](int i) { aplica([&] { m_modelo->cambiaFactor(txtTipoFactor->itemText(i)); }); });
    connect(txtTipoFactor->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { aplica([&] { m_modelo->cambiaFactor(t); }); });
    // The position is passed, not the text, because the rate list can hold the same text twice,
    // for example from a tax and its qualified variant.
    connect(txtTasaOCuota, &QComboBox::activated, this, [this](int i) { aplica([&] { m_modelo->eligeTasa(i); }); });
    connect(txtTasaOCuota->lineEdit(), &QLineEdit::textEdited, this,
            [this](const QString& t) { aplica([&] { m_modelo->cambiaTextoTasa(t); }); });
    connect(tdbRangoTasaOCuota, &CampoNumerico::valorEditado, this,
            [this](const Decimal& v) { aplica([&] { m_modelo->cambiaRango(v); }); });
    connect(updRangoArriba, &QToolButton::clicked, this, [this] { aplica([&] { m_modelo->subeRango(); }); });
    connect(updRangoAbajo, &QToolButton::clicked, this, [this] { aplica([&] { m_modelo->bajaRango(); }); });
    if (linea) {
        connect(tdbBaseImpuesto, &CampoNumerico::valorEditado, this,
                [this](const Decimal& v) { aplica([&] { m_modelo->cambiaBase(v); }); });
        // The typed amount goes straight into the model with no recalculation. It holds until the
        // rate, the range value or the base changes.
        connect(tdbImporteImpuesto, &CampoNumerico::valorEditado, this,
                [this](const Decimal& v) { aplica([&] { m_modelo->importe = v; }); });
    }
    connect(cmdAgregaImpuesto, &QPushButton::clicked, this, [this] { cmdAgregaImpuesto_Click(); });
    connect(cmdModificaImpuesto, &QPushButton::clicked, this, [this] { cmdModificaImpuesto_Click(); });
    connect(cmdEliminaImpuesto, &QPushButton::clicked, this, [this] { cmdEliminaImpuesto_Click(); });
    llenaGrid();
    refresca();
}

// Replaces the grid layout by fixed positions given in twips; anterior selects the narrower
// arrangement, in which the tax box and all to its right lose 960 twips. It works on controls that
// construye has already made.
void EditorImpuestosWidget::colocaComoArticulo(bool anterior)
{
    // The layout has to go first, or it would move the controls again at the next resize. Deleting
    // it does not delete the controls, which are children of the widget.
    delete layout();
    // Fifteen twips make one pixel, and adding 7 rounds to the nearest: 1575 gives 105, 188 gives
    // 13 and 187 gives 12.
    const auto px = [](int twips) { return (twips + 7) / 15; };
    const auto pon = [&](QWidget* w, int l, int t, int an, int al) { w->setGeometry(px(l), px(t), px(an), px(al)); };
    // A caption stands above its box.
    const auto arriba = [&](QWidget* w, int l, int t) {
        w->adjustSize();
        w->move(px(l), px(t) - w->height());
    };
    // The captions have no member of their own and are found by their text, so a wording changed
    // in construye must be changed here too. The range label matches none of these texts and is
    // placed separately below.
    for (QLabel* e : findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const QString t = e->text();
        if (t == QLatin1String("Tipo de Impuesto:"))
            arriba(e, 150, 600);
        else if (t == QLatin1String("Impuesto:"))
            arriba(e, 1830, 600);
        else if (t == QLatin1String("Tipo Factor:"))
            arriba(e, anterior ? 3165 : 4125, 600);
        else if (t == QLatin1String("Tasa o Cuota:"))
            arriba(e, 165, 1215);
    }
    pon(txtTipoImpuesto, 150, 600, 1575, 315);
    pon(txtImpuesto, 1830, 600, anterior ? 1215 : 2175, 315);
    pon(txtTipoFactor, anterior ? 3165 : 4125, 600, 1410, 315);
    pon(txtTasaOCuota, 165, 1215, 2160, 315);
    const int topeRango = anterior ? 1215 : 1200;
    arriba(lblRangoTasaOCuota, 2400, topeRango);
    pon(tdbRangoTasaOCuota, 2400, topeRango, 1935, 315);
    // One up-down control: its two halves.
    pon(updRangoArriba, 4350, 1185, 255, 188);
    // In pixels the first half starts at 79 and is 13 high, and this one starts at 92, so the
    // halves meet without a gap.
    pon(updRangoAbajo, 4350, 1373, 255, 187);
    pon(MSFGDetImpuestos, 120, 1695, anterior ? 4455 : 5415, 2040);
    // Chosen so that the last button ends where the grid ends: 1080 + 2400 + 1095 is 4575, and so
    // is 120 + 4455.
    const int izquierda = anterior ? 1080 : 2040;
    pon(cmdAgregaImpuesto, izquierda, 3840, 1095, 615);
    pon(cmdModificaImpuesto, izquierda + 1200, 3840, 1095, 615);
    pon(cmdEliminaImpuesto, izquierda + 2400, 3840, 1095, 615);
}

template <typename F>
void EditorImpuestosWidget::aplica(F&& accion)
{
    // A signal raised while refresca is writing to the controls is ignored; otherwise the model
    // would be changed by its own output.
    if (m_refrescando)
        return;
    accion();
    refresca();
}

// The controls are refreshed on failure as well, so they show whatever lists were read and not
// those of an earlier load.
bool EditorImpuestosWidget::carga(QString* error)
{
    const bool ok = m_modelo->carga(error);
    refresca();
    llenaGrid();
    return ok;
}

void EditorImpuestosWidget::ponFilas(const QList<ImpuestoLinea>& filas)
{
    // Replacing rows does not touch the pickers, so the grid alone is refilled.
    m_modelo->ponFilas(filas);
    llenaGrid();
}

void EditorImpuestosWidget::ponBase(const Decimal& base)
{
    // The amount in the pickers is recomputed with the new base; rows already in the list keep the
    // base they were captured with.
    m_modelo->cambiaBase(base);
    refresca();
    llenaGrid();
}

void EditorImpuestosWidget::soloLectura(bool si)
{
    // The last two are null in the article use, hence the test inside the loop.
    for (QWidget* w : std::initializer_list<QWidget*>{txtTipoImpuesto, txtImpuesto, txtTipoFactor, txtTasaOCuota,
                                                      cmdAgregaImpuesto, cmdModificaImpuesto, cmdEliminaImpuesto,
                                                      MSFGDetImpuestos, tdbBaseImpuesto, tdbImporteImpuesto})
        if (w)
            w->setEnabled(!si);
    // The range controls are only ever switched off here. On unlocking they stay as they are,
    // because refresca enables them according to the model's rangoHabilitado.
    if (si) {
        tdbRangoTasaOCuota->setEnabled(false);
        updRangoArriba->setEnabled(false);
        updRangoAbajo->setEnabled(false);
    }
}

void EditorImpuestosWidget::refresca()
{
    forms::GuardaReentrada guarda(m_refrescando);
    const auto pon = [](QComboBox* c, const ListaCombo& m) {
        // The cursor is kept only if the model took the text as typed. When it changed it, such as
        // an emptied rate that becomes "0" in a line, the plain copy below shows the model's text.
        if (c->lineEdit() && c->lineEdit()->hasFocus() && c->currentText() == m.texto) {
            // The user is typing: keep the cursor, refresh the list only.
            const int pos = c->lineEdit()->cursorPosition();
            catalogs40::CopiaACombo(m, c);
            c->lineEdit()->setCursorPosition(pos);
        } else {
            catalogs40::CopiaACombo(m, c);
        }
    };
    pon(txtTipoImpuesto, m_modelo->tipoImpuesto);
    pon(txtImpuesto, m_modelo->impuesto);
    pon(txtTipoFactor, m_modelo->tipoFactor);
    pon(txtTasaOCuota, m_modelo->tasaOCuota);
    // An exempt factor has no rate to enter, so the rate box is off here, and the amount box
    // further down with it.
    txtTasaOCuota->setEnabled(m_modelo->tasaHabilitada);
    tdbRangoTasaOCuota->setValor(m_modelo->rango);
    tdbRangoTasaOCuota->setEnabled(m_modelo->rangoHabilitado);
    updRangoArriba->setEnabled(m_modelo->rangoHabilitado);
    updRangoAbajo->setEnabled(m_modelo->rangoHabilitado);
    lblRangoTasaOCuota->setEnabled(m_modelo->rangoHabilitado);
    lblRangoTasaOCuota->setText(m_modelo->etiquetaRango);
    // Both boxes are created together in construye, so one test covers the two.
    if (tdbBaseImpuesto) {
        tdbBaseImpuesto->setValor(m_modelo->base);
        tdbImporteImpuesto->setValor(m_modelo->importe);
        tdbImporteImpuesto->setEnabled(m_modelo->tasaHabilitada);
    }
    llenaGrid();
}

// The function supplies, for a row index, the cells that follow the first seven. It is stored and
// called again at each fill, so what it captures must live as long as the widget uses it. An empty
// function brings back the normal columns.
void EditorImpuestosWidget::usaRejillaDocumento(std::function<QStringList(int)> extra)
{
    m_extraDocumento = std::move(extra);
    llenaGrid();
}

// Rebuilds everything on each call and keeps no link between cells and rows except the index: grid
// row r is filas[r].
void EditorImpuestosWidget::llenaGrid()
{
    if (m_extraDocumento) {
        const QStringList titulos{QStringLiteral("TipoImpuesto"), QStringLiteral("Base"),    QStringLiteral("Impuesto"),
                                  QStringLiteral("TipoFactor"),   QStringLiteral("TasaOCuota"), QStringLiteral("Importe"),
                                  QStringLiteral("Control"),      QStringLiteral("Partida"), QStringLiteral("BaseF"),
                                  QStringLiteral("TotalF")};
        // clear() also removes the header texts, which is why they are set again each time.
        MSFGDetImpuestos->clear();
        MSFGDetImpuestos->setColumnCount(int(titulos.size()));
        MSFGDetImpuestos->setHorizontalHeaderLabels(titulos);
        // With no rows, one blank row remains, so a row in the grid does not prove that there is a
        // tax.
        MSFGDetImpuestos->setRowCount(std::max<int>(1, int(m_modelo->filas.size())));
        for (int r = 0; r < m_modelo->filas.size(); ++r) {
            const ImpuestoLinea& f = m_modelo->filas[r];
            // These are seven cells, the last one blank for the Control column, so the caller's
            // cells begin at Partida.
            QStringList celdas{f.retencionOTraslado,
                               text::Format(f.base, kMascaraGrid),
                               f.impuesto,
                               f.tipoFactor,
                               f.textoTasa.isEmpty() ? text::Format(f.tasaOCuota, QStringLiteral("###,###,##0.000000"))
                                                     : f.textoTasa,
                               text::Format(f.importe, kMascaraGrid),
                               QString()};
            celdas << m_extraDocumento(r);
            // Bounded on both sides: a short list from the caller leaves blank cells, and cells
            // beyond the tenth column are dropped.
            for (int c = 0; c < celdas.size() && c < titulos.size(); ++c) {
                auto* i = new QTableWidgetItem(celdas[c]);
                if (c == 1 || c == 5)
                    i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                MSFGDetImpuestos->setItem(r, c, i);
            }
        }
        // The width of 0 hides the Control column, which keeps its place so that the column
        // numbers do not move.
        forms::anchosTwips(MSFGDetImpuestos, {1100, 1700, 1000, 800, 1200, 1800, 0, 200, 500, 500});
        return;
    }
    const bool linea = m_modelo->uso() == EditorImpuestos::Uso::Linea;
    const QStringList titulos =
        linea ? QStringList{QStringLiteral("Artículo"), QStringLiteral("TipoImpuesto"), QStringLiteral("Base"),
                            QStringLiteral("Impuesto"), QStringLiteral("TipoFactor"), QStringLiteral("TasaOCuota"),
                            QStringLiteral("Importe"), QStringLiteral("Control"), QStringLiteral("Partida")}
              : QStringList{QStringLiteral("TipoImpuesto"), QStringLiteral("Impuesto"), QStringLiteral("TipoFactor"),
                            QStringLiteral("TasaOCuota"), QStringLiteral("Partida")};
    MSFGDetImpuestos->clear();
    MSFGDetImpuestos->setColumnCount(int(titulos.size()));
    MSFGDetImpuestos->setHorizontalHeaderLabels(titulos);
    // One blank data row stands in an empty grid.
    MSFGDetImpuestos->setRowCount(std::max<int>(1, int(m_modelo->filas.size())));
    const auto celda = [&](int r, int c, const QString& t) { MSFGDetImpuestos->setItem(r, c, new QTableWidgetItem(t)); };
    for (int r = 0; r < m_modelo->filas.size(); ++r) {
        const ImpuestoLinea& f = m_modelo->filas[r];
        // A row not yet stored has no PARTIDA to show, so its cell is blank.
        const QString partida = f.guardado() ? QString::number(f.partida) : QString();
        if (linea) {
            // Line rows take their number format from the way the row came about, which TextosFila
            // decides; article rows below use the rate text directly.
            const TextosFilaImpuesto t = TextosFila(f);
            celda(r, 0, f.articulo);
            celda(r, 1, f.retencionOTraslado);
            celda(r, 2, t.base);
            celda(r, 3, f.impuesto);
            celda(r, 4, f.tipoFactor);
            celda(r, 5, t.tasa);
            celda(r, 6, t.importe);
            celda(r, 7, f.control > 0 ? QString::number(f.control) : QString());
            celda(r, 8, partida);
        } else {
            celda(r, 0, f.retencionOTraslado);
            celda(r, 1, f.impuesto);
            celda(r, 2, f.tipoFactor);
            // A captured rate as it was typed or chosen (the range box's text for "Rango").
            celda(r, 3, f.textoTasa.isEmpty() ? text::Format(f.tasaOCuota, kMascaraTasa) : f.textoTasa);
            celda(r, 4, partida);
        }
    }
    // Control and line number are kept, not shown.
    if (linea)
        forms::anchosTwipsLegibles(MSFGDetImpuestos, {1100, 1100, 1000, 800, 1200, 1200, 1200, 0, 0});
    else
        forms::anchosTwipsLegibles(MSFGDetImpuestos, {1100, m_modelo->anchoImpuestoArticulo, 1200, 1200, 0});
}

TextosFilaImpuesto TextosFila(const ImpuestoLinea& f)
{
    using V = ImpuestoLinea::Vista;
    // The same figures look different by view. With base 100 and rate 0.16, a captured row reads
    // "$100.000000" and "0.160000", a row from the article "$100.00" and "0.160000", and a stepped
    // one "100.000000" and "0.160000".
    switch (f.vista) {
    case V::Captura:
        // An exempt row shows a plain "0" here, so it can be told from a zero rate, which reads
        // "0.000000".
        return {text::Format(f.base, kMascaraGrid),
                f.tipoFactor == kExento ? QStringLiteral("0") : text::Format(f.tasaOCuota, kMascaraTasa),
                text::Format(f.importe, kMascaraGrid)};
    case V::Articulo:
        return {text::Format(f.base, QStringLiteral("$0.00")), text::Format(f.tasaOCuota, kMascaraTasa),
                text::Format(f.importe, QStringLiteral("$0.00"))};
    case V::Escalonada: {
        const QString m = QStringLiteral("########0.000000");
        return {text::Format(f.base, m), text::Format(f.tasaOCuota, m), text::Format(f.importe, m)};
    }
    // Leaves the switch for the shared return at the end, which also gives the function a result
    // for a value that no case names.
    case V::Recalculada:
        break;
    }
    // A recalculation writes base and amount as plain numbers and keeps the rate.
    return {f.base.normalized().toString(), text::Format(f.tasaOCuota, kMascaraTasa), f.importe.normalized().toString()};
}

int EditorImpuestosWidget::filaSeleccionada() const
{
    // Without a selection the first row is meant. On an empty list this still returns 0, so the
    // model has to check the index, as modificar does.
    const int r = MSFGDetImpuestos->currentRow();
    return r < 0 ? 0 : r;
}

void EditorImpuestosWidget::cmdAgregaImpuesto_Click()
{
    // Colours from an earlier refusal are removed first, so at most one field is marked after this
    // attempt.
    for (QWidget* w : std::initializer_list<QWidget*>{txtTipoImpuesto, txtImpuesto, txtTipoFactor, txtTasaOCuota})
        forms::pintaFondo(w, forms::kColorNormal);
    if (tdbBaseImpuesto) {
        // The numeric boxes are confirmed before agregar reads the model, so that a figure still
        // being edited can count.
        tdbBaseImpuesto->confirma();
        tdbImporteImpuesto->confirma();
    }
    tdbRangoTasaOCuota->confirma();
    const bool ok = m_modelo->agregar();
    if (!ok) {
        QWidget* campo = nullptr;
        switch (m_modelo->campoConError()) {
        case EditorImpuestos::Campo::Tipo: campo = txtTipoImpuesto; break;
        case EditorImpuestos::Campo::Impuesto: campo = txtImpuesto; break;
        case EditorImpuestos::Campo::Factor: campo = txtTipoFactor; break;
        case EditorImpuestos::Campo::Tasa: campo = txtTasaOCuota; break;
        // A refusal tied to no field, as for a withholding in a global invoice, moves the focus to
        // the type but colours nothing.
        case EditorImpuestos::Campo::Ninguno: forms::enfocaSiPuede(txtTipoImpuesto); break;
        }
        if (campo) {
            forms::pintaFondo(campo, forms::kColorAviso);
            forms::enfocaSiPuede(campo);
        }
    }
    // Needed after both outcomes: success empties the pickers, and a refusal at the rate check may
    // already have replaced tax and factor by the catalogue's spelling.
    refresca();
    if (ok) {
        llenaGrid();
        // Receivers of either signal find the new row in the model and the grid, with the pickers
        // already emptied. A refusal emits neither.
        emit filasCambiaron();
        emit impuestoAgregado();
    }
}

void EditorImpuestosWidget::cmdModificaImpuesto_Click()
{
    if (m_modelo->filas.isEmpty())
        return;
    // This only loads the row into the pickers. The list stays as it was until "Agregar" is
    // pressed, so no signal is sent.
    m_modelo->modificar(filaSeleccionada());
    refresca();
}

void EditorImpuestosWidget::cmdEliminaImpuesto_Click()
{
    // An empty list is passed on too, since the model decides whether to show a notice.
    m_modelo->eliminar(filaSeleccionada());
    refresca();
    llenaGrid();
    // Sent after each press, even if there was no row to remove, so receivers should read the rows
    // again and not assume that one is gone.
    emit filasCambiaron();
}

} // namespace nuv::lines
