/*
 * Two windows work on one shared ReciboPago: one edits a single related document of a payment with
 * its taxes, the other searches pending invoices and adds the marked ones. The detail window loads
 * a row of the receipt, rescales the tax rows whenever the amount paid changes, and writes back
 * through modificarDocto once its checks pass. The search window fills a grid that runs row by row
 * alongside its document list and hands the marked entries to agregarPendientes. Both report
 * results through MuestraAviso and then run their optional alAceptar callback. Loading comes
 * before the signals are connected in the detail window, so that filling the boxes does not count
 * as an edit.
 */
#include "pagos/DialogosPago.h"

#include "shell/core/HoraMexico.h"
#include "ayuda/Ayuda.h"
#include "catalogs40/ClavesCatalogo.h"
#include "catalogs40/ConsultaCatalogos40.h"
#include "invoicing/ControlesCaptura.h"
#include "lines/CampoNumerico.h"
#include "lines/EditorImpuestosWidget.h"
#include "platform/text/Format.h"
#include "platform/text/Trim.h"
#include "shell/forms/Campos.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::pagos {

namespace {

// Unlike the boxes built by campo, this one has no validator, mask or range; what is typed reaches
// RevisarDetalleDR as plain text.
QLineEdit *numero(QWidget *padre, const char *nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setAlignment(Qt::AlignRight);
    return e;
}

// A number box shown with its display mask and held within its range:
// only a number can be typed (digits, one point, and the "$", "-" and ","
// it is shown with).
lines::CampoNumerico *campo(QWidget *padre, const char *nombre, const char *mascara, const char *limite)
{
    // The limit is applied on both sides of zero: "99999" gives a box that runs from -99999 to
    // 99999.
    const Decimal tope = Decimal::fromString(QString::fromLatin1(limite));
    auto *e = new lines::CampoNumerico(QString::fromLatin1(mascara), -tope, tope, padre);
    e->setObjectName(QString::fromLatin1(nombre));
    // The minus may stand on either side of the dollar sign, so "-$1,234.50" and "$-1,234.50" both
    // pass. Empty text passes too, which lets the user clear the box before typing a new amount.
    static const QRegularExpression patron(QStringLiteral("^-?\\$?-?[0-9,]*(\\.[0-9]*)?$"));
    e->setValidator(new QRegularExpressionValidator(patron, e));
    return e;
}

// The value a number box holds, shown with its mask.
void pon(QLineEdit *e, const Decimal &v)
{
    // The cast is unchecked, so the pointer must be a box made by campo. Passing one made by
    // numero, such as txtNumParcialidad, would be undefined behaviour; that one is filled with
    // setText.
    static_cast<lines::CampoNumerico *>(e)->setValor(v);
}

// The object name matters beyond styling: cmdAgregarPartidaDR_Click looks widgets up by it to
// focus the field a notice refers to.
QComboBox *lista(QWidget *padre, const char *nombre)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    return c;
}

} // namespace

// Reads the shown text rather than a stored number: "-$1,234.50" loses its comma and dollar sign
// and is parsed as -1234.50. Text that does not parse counts as zero, so callers cannot tell a
// cleared box from a typed 0.
Decimal ValorCampo(const QLineEdit *e)
{
    QString t = e->text();
    t.remove(u',').remove(u'$');
    bool ok = false;
    const Decimal d = Decimal::fromString(t.trimmed(), &ok);
    return ok ? d : Decimal();
}

// Shows up to two messages in order. The preliminary one appears even when the result is ok, so
// callers pass successful results here as well and test ok() afterwards.
void MuestraAviso(const AvisoPago &a)
{
    if (!a.previo.isEmpty())
        ui::messages().warning(a.previo, a.tituloPrevio);
    if (a.ok())
        return;
    // A notice without its own title falls back to the product title.
    const QString titulo = a.titulo.isEmpty() ? ui::productTitle() : a.titulo;
    if (a.icono == IconoPago::Exclamacion)
        ui::messages().warning(a.mensaje, titulo);
    else if (a.icono == IconoPago::Informacion)
        ui::messages().info(a.mensaje, titulo);
    else
        ui::messages().plain(a.mensaje, titulo);
}

// Keeps a reference to the receipt, which must outlive this window, and a row index that is
// checked again on accept because the list can change while the window is open. The order inside
// matters: fill the lists, load the row, build the tax references, then connect the signals.
frmDetPago::frmDetPago(ReciboPago &recibo, int fila, QWidget *parent) : QWidget(parent), m_recibo(recibo), m_fila(fila)
{
    setObjectName(QStringLiteral("frmDetPago"));
    setWindowTitle(QStringLiteral("Detalle de Documento"));
    auto *f = new QFormLayout;
    txtSerieDR = new QLineEdit(this);
    txtSerieDR->setObjectName(QStringLiteral("txtSerieDR"));
    tdbFolioDR = campo(this, "tdbFolioDR", "####0", "99999");
    lblUUID = new QLabel(this);
    lblUUID->setObjectName(QStringLiteral("lblUUID"));
    lblUUID->setTextInteractionFlags(Qt::TextSelectableByMouse);
    txtNumParcialidad = numero(this, "txtNumParcialidad");
    txtMonedaDR = lista(this, "txtMonedaDR");
    txtMetodoPagoDR = lista(this, "txtMetodoPagoDR");
    TDBTCambioDR = campo(this, "TDBTCambioDR", "$#,###,##0.000000; -$#,###,##0.000000", "99999");
    TDBEquivalenciaDR = campo(this, "TDBEquivalenciaDR", "$#,###0.0000000000; -$#,###0.0000000000", "99999");
    txtObjetoImp = lista(this, "txtObjetoImp");
    const char *const monto = "$#,###,###,###,##0.00; -$#,###,###,###,##0.00";
    TDBImpSaldoAnt = campo(this, "TDBImpSaldoAnt", monto, "9999999999999.99");
    TDBImpPagado = campo(this, "TDBImpPagado", monto, "9999999999999.99");
    TDBImpSaldoInsoluto = campo(this, "TDBImpSaldoInsoluto", monto, "9999999999999.99");
    // The user may type into these lists, but typed text is not added to their entries.
    for (QComboBox *c : {txtMonedaDR, txtMetodoPagoDR, txtObjetoImp}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
    }
    f->addRow(QStringLiteral("Serie:"), txtSerieDR);
    f->addRow(QStringLiteral("Folio:"), tdbFolioDR);
    f->addRow(QStringLiteral("UUID:"), lblUUID);
    f->addRow(QStringLiteral("Num Parcialidad:"), txtNumParcialidad);
    f->addRow(QStringLiteral("Moneda DR:"), txtMonedaDR);
    f->addRow(QStringLiteral("Metodo de Pago DR:"), txtMetodoPagoDR);
    f->addRow(QString(), TDBTCambioDR);
    f->addRow(QStringLiteral("Equivalencia DR:"), TDBEquivalenciaDR);
    f->addRow(QStringLiteral("Objeto de Imp.:"), txtObjetoImp);
    f->addRow(QStringLiteral("Importe Saldo Anterior:"), TDBImpSaldoAnt);
    f->addRow(QStringLiteral("Importe Pagado:"), TDBImpPagado);
    f->addRow(QStringLiteral("Importe Saldo Insoluto:"), TDBImpSaldoInsoluto);
    // No cancel button: the window's close box discards what was typed.
    cmdAgregarPartidaDR = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdAgregarPartidaDR->setObjectName(QStringLiteral("cmdAgregarPartidaDR"));
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(cmdAgregarPartidaDR);
    auto *marco = new QGroupBox(QStringLiteral("Impuestos"), this);
    impuestos = new lines::EditorImpuestosWidget(recibo.db(), lines::EditorImpuestos::Uso::Linea, marco);
    impuestos->tdbBaseImpuesto->setMascara(QStringLiteral("$###,###,##0.000000"));
    (new QVBoxLayout(marco))->addWidget(impuestos);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addWidget(marco);
    v->addLayout(b);

    db::Db &db = recibo.db();
    invoicing::LlenaCatalogo(db, txtMetodoPagoDR, catalogs40::LlenaComboMetodoPagoDR, false);
    invoicing::LlenaCatalogo(db, txtMonedaDR, catalogs40::LlenaComboMonedaDR, false);
    invoicing::LlenaCatalogo(db, txtObjetoImp, catalogs40::LlenaComboObjetoImpDR, false);
    // With an index outside the list the boxes stay unfilled, and accepting then just closes the
    // window.
    if (fila >= 0 && fila < recibo.doctos().size()) {
        const DoctoCaptura &d = recibo.doctos()[fila];
        txtSerieDR->setText(d.serieF);
        pon(tdbFolioDR, Decimal(d.folioF));
        lblUUID->setText(d.idDocumento);
        catalogs40::SeleccionaClaveCombo(txtMetodoPagoDR, d.metodoPagoDR, QStringLiteral("-"));
        catalogs40::SeleccionaClaveCombo(txtMonedaDR, d.monedaDR, QStringLiteral("-"));
        // An absent exchange rate is shown as 0, while an absent equivalence is shown as 1 further
        // down, a value that passes the greater-than-zero check on accept.
        pon(TDBTCambioDR, d.tipoCambioDR.value_or(Decimal(0)));
        txtNumParcialidad->setText(QString::number(d.numParcialidad));
        pon(TDBImpSaldoAnt, d.impSaldoAnt);
        pon(TDBImpPagado, d.impPagado);
        // The stored balance is shown as it is. It is recomputed from the two other amounts only
        // after one of them changes, since the connections are made later.
        pon(TDBImpSaldoInsoluto, d.impSaldoInsoluto);
        pon(TDBEquivalenciaDR, d.equivalenciaDR.value_or(Decimal(1)));
        catalogs40::SeleccionaClaveCombo(txtObjetoImp, d.objetoImpDR, QStringLiteral("-"));
        // Serie and folio of a document of this company are its own.
        txtSerieDR->setEnabled(!d.estaEnSistema);
        tdbFolioDR->setEnabled(!d.estaEnSistema);
    }
    impuestos->modelo().soloImpuestoAlCargar = true;
    impuestos->modelo().impuestoExacto = true;
    impuestos->modelo().impuestoComoSeEscribe = true;
    impuestos->carga();
    impuestos->modelo().tituloSinImpuestos = QStringLiteral("NUVCFDIR (validando partidas)");
    impuestos->modelo().avisaSinFilas = false;
    QString e;
    // If the staged taxes cannot be read, the grid and the references stay empty and the error is
    // shown, but the window can still be used.
    if (const auto staged = recibo.impuestosDocto(fila, &e)) {
        impuestos->ponFilas(DeFilasDR(*staged));
        // Taxes staged from an invoice of this company scale from the invoice.
        std::optional<BasesFactura> f;
        if (fila >= 0 && fila < recibo.doctos().size() && recibo.doctos()[fila].estaEnSistema && !staged->isEmpty())
            f = BasesEnFactura(recibo.db(), recibo.doctos()[fila].serieF, recibo.doctos()[fila].folioF, *staged, &e);
        const QList<lines::ImpuestoLinea> filas = impuestos->filas();
        for (int i = 0; i < filas.size(); ++i) {
            // Each grid row starts with a reference of its own staged base against the amount now
            // paid. The invoice's figures replace it below when they are available.
            Referencia r = nueva(filas[i], int(i) + 1);
            // BaseF: the invoice's whole base of the tax, else the staged
            // base as the grid shows it; TotalF: the invoice's total, 0
            // when the document is not an invoice found here.
            r.vistaBaseF = text::Format(filas[i].base, QStringLiteral("$###,###,##0.000000"));
            r.vistaTotalF = f && f->total ? f->total->normalized().toString() : QStringLiteral("0");
            // The invoice total must be positive because it becomes the amount that payments are
            // measured against. If the total or this tax's base is missing, the row keeps its
            // staged reference. For an invoice with base 1000 and total 1160, the reference is
            // 1000 for 1160 paid, whatever part has been staged so far.
            if (f && f->total && f->total->sign() > 0 && i < f->bases.size() && f->bases[i]) {
                r.baseF = *f->bases[i];
                r.referencia = *f->total;
                r.totalF = f->total;
                r.vistaBaseF = r.baseF.normalized().toString();
            }
            m_refs.append(r);
        }
        // Baseline for reconcilia, which learns what was added, changed or deleted by comparing
        // the grid with this copy.
        m_previas = filas;
    } else {
        ui::messages().warning(e, ui::productTitle());
    }
    // Supplies the three extra cells of a grid row: number, reference base and invoice total. The
    // prepared texts win when present; rows added or changed by hand have none, so their base is
    // formatted from the reference and their total stays blank. An index without a reference
    // yields no cells.
    impuestos->usaRejillaDocumento([this](int r) {
        if (r < 0 || r >= m_refs.size())
            return QStringList();
        const Referencia &x = m_refs[r];
        return QStringList{QString::number(x.numero),
                           x.vistaBaseF.isEmpty() ? x.baseF.normalized().toString() : x.vistaBaseF,
                           !x.vistaTotalF.isEmpty()  ? x.vistaTotalF
                           : x.totalF                ? x.totalF->normalized().toString()
                                                     : QString()};
    });
    // The first tax is proposed on the amount paid.
    if (impuestos->filas().isEmpty())
        impuestos->ponBase(ValorCampo(TDBImpPagado));
    // Connected after the staged rows are in place, so that loading them is not taken for an edit
    // that would replace the invoice references.
    connect(impuestos, &lines::EditorImpuestosWidget::filasCambiaron, this, [this] { reconcilia(); });
    // Once a tax has been added, the rows are rescaled and the base box is reset to the value
    // SumaImpuestosDR returns, which is zero as soon as there is at least one row.
    connect(impuestos, &lines::EditorImpuestosWidget::impuestoAgregado, this,
            [this] { impuestos->ponBase(SumaImpuestosDR()); });
    // The balance follows both amounts while they are typed: 1000 before and 400 paid leave 600. A
    // balance typed by hand is overwritten at the next change of either amount.
    auto insoluto = [this] { pon(TDBImpSaldoInsoluto, ValorCampo(TDBImpSaldoAnt) - ValorCampo(TDBImpPagado)); };
    connect(TDBImpSaldoAnt, &QLineEdit::textChanged, this, insoluto);
    connect(TDBImpPagado, &QLineEdit::textChanged, this, insoluto);
    connect(TDBImpPagado, &QLineEdit::textChanged, this, [this] { pagadoCambiado(); });
    connect(cmdAgregarPartidaDR, &QPushButton::clicked, this, [this] { cmdAgregarPartidaDR_Click(); });
    ayuda::ConectarAyuda(this, QStringLiteral("frmDetPago"),
                         {{txtSerieDR, QStringLiteral("txtSerieDR")}, {tdbFolioDR, QStringLiteral("tdbFolioDR")},
                          {txtNumParcialidad, QStringLiteral("txtNumParcialidad")},
                          {txtMetodoPagoDR, QStringLiteral("txtMetodoPagoDR")}, {txtMonedaDR, QStringLiteral("txtMonedaDR")},
                          {TDBTCambioDR, QStringLiteral("TDBTCambioDR")}, {TDBImpSaldoAnt, QStringLiteral("TDBImpSaldoAnt")},
                          {TDBImpPagado, QStringLiteral("TDBImpPagado")},
                          {TDBImpSaldoInsoluto, QStringLiteral("TDBImpSaldoInsoluto")},
                          {cmdAgregarPartidaDR, QStringLiteral("cmdAgregarPartidaDR")}});
}

// The reference ties the row's base to the amount paid at this moment, and later payments scale
// from that pair. It has no invoice total, which also leaves the total cell blank.
frmDetPago::Referencia frmDetPago::nueva(const lines::ImpuestoLinea &f, int numero)
{
    return {numero, f.base, ValorCampo(TDBImpPagado), std::nullopt};
}

// Keeps m_refs parallel to the grid rows, which is what lets ReescalaImpuestosDR and the extra
// cells pair them by index. The change is worked out from the row count and from equality with
// m_previas, since the signal handler gets no details.
void frmDetPago::reconcilia()
{
    const QList<lines::ImpuestoLinea> filas = impuestos->filas();
    // A single addition is recognised only if the earlier rows are untouched, so their references,
    // including those taken from an invoice, survive.
    if (filas.size() == m_previas.size() + 1 && filas.mid(0, m_previas.size()) == m_previas) {
        // Numbered by the count of taxes: a deletion lowers it.
        m_refs.append(nueva(filas.last(), int(filas.size())));
    } else if (filas.size() == m_previas.size()) {
        // A modified row takes its new base as typed.
        for (int i = 0; i < filas.size() && i < m_refs.size(); ++i)
            if (!(filas[i] == m_previas[i]))
                m_refs[i] = {m_refs[i].numero, filas[i].base, ValorCampo(TDBImpPagado), std::nullopt};
    } else if (filas.size() + 1 == m_previas.size()) {
        // The deleted row is the first position where old and new lists differ: going from A, B, C
        // to A, C stops at index 1, and that reference is removed. If the last row was deleted,
        // the loop runs to the end and i already points at it. Of two equal neighbours, the later
        // one is taken as deleted.
        int i = 0;
        while (i < filas.size() && filas[i] == m_previas[i])
            ++i;
        if (i < m_refs.size())
            m_refs.removeAt(i);
    } else {
        // Any other change cannot be matched row by row, so the references start afresh from the
        // bases now shown and the link to the invoice figures is dropped.
        m_refs.clear();
        for (qsizetype i = 0; i < filas.size(); ++i)
            m_refs.append(nueva(filas[i], int(i) + 1));
    }
    // The new baseline is stored before the grid is redrawn, so that the extra cells are rebuilt
    // from the updated references.
    m_previas = filas;
    impuestos->refresca();
}

// Runs at each change of the amount's text. With no taxes the proposed base simply follows the
// amount paid; with taxes the rows are rescaled instead.
void frmDetPago::pagadoCambiado()
{
    impuestos->ponBase(SumaImpuestosDR());
}

// Returns the base to propose for the next tax, not a total: the whole amount paid while there are
// no rows, otherwise zero. Rescaling the existing rows is a side effect that callers rely on.
Decimal frmDetPago::SumaImpuestosDR()
{
    const Decimal pagado = ValorCampo(TDBImpPagado);
    QList<lines::ImpuestoLinea> filas = impuestos->filas();
    if (filas.isEmpty())
        return pagado;
    ReescalaImpuestosDR(filas, m_refs, pagado);
    // Stored before ponFilas so that, if setting the rows raises filasCambiaron, reconcilia finds
    // them equal to the baseline and leaves the references alone.
    m_previas = filas;
    impuestos->ponFilas(filas);
    return Decimal();
}

// Recomputes the rows from their fixed references, never from the previous result. Typing 5, 58
// and 580 therefore gives the same rows as entering 580 at once, with no rounding carried along.
// Rows without a matching reference are left as they are.
void ReescalaImpuestosDR(QList<lines::ImpuestoLinea> &filas, QList<frmDetPago::Referencia> &refs, const Decimal &pagado)
{
    for (qsizetype i = 0; i < filas.size() && i < refs.size(); ++i) {
        lines::ImpuestoLinea &f = filas[i];
        frmDetPago::Referencia &r = refs[i];
        // A zero reference arises when a tax is added while the amount paid is blank or 0. It must
        // not reach the proportion, so the row keeps its base and amount this time; if the payment
        // is still zero, the same step repeats at the next change.
        if (r.referencia.isZero()) {
            // Nothing paid yet: the row's base becomes the reference.
            r = {r.numero, f.base, pagado, std::nullopt};
            continue;
        }
        // With a reference of 1000 for 1160 and 580 paid, the proportional base is 500.
        f.base = BaseProporcional(r.baseF, pagado, r.referencia);
        // The tax amount comes from the new base, rounded to six decimals: 500 at 0.16 gives 80.
        // Exempt rows have no tax amount, whatever rate the row holds.
        f.importe = f.tipoFactor == u"Exento" ? Decimal() : (f.base * f.tasaOCuota).round(6);
    }
}

// Exempt rows leave the rate and amount unset rather than zero, so the receipt can tell an exempt
// tax from one with a zero rate.
QList<FilaImpuestoDR> AFilasDR(const QList<lines::ImpuestoLinea> &filas)
{
    QList<FilaImpuestoDR> out;
    for (const lines::ImpuestoLinea &i : filas) {
        FilaImpuestoDR f{i.retencionOTraslado, i.impuesto, i.tipoFactor, {}, i.base, {}};
        if (i.tipoFactor != u"Exento") {
            f.tasaOCuota = i.tasaOCuota;
            f.importe = i.importe;
        }
        out.append(f);
    }
    return out;
}

// Counterpart of AFilasDR for the grid, which has no unset values: a missing rate or amount
// becomes zero. Nothing is lost for exempt rows, because the factor type still marks them and
// AFilasDR drops the zeros again.
QList<lines::ImpuestoLinea> DeFilasDR(const QList<FilaImpuestoDR> &filas)
{
    QList<lines::ImpuestoLinea> out;
    for (const FilaImpuestoDR &f : filas) {
        lines::ImpuestoLinea i;
        i.retencionOTraslado = f.tipo;
        i.impuesto = f.impuesto;
        i.tipoFactor = f.tipoFactor;
        i.tasaOCuota = f.tasaOCuota.value_or(Decimal());
        i.base = f.base;
        i.importe = f.importe.value_or(Decimal());
        out.append(i);
    }
    return out;
}

// Returns true only when the receipt took the change. A failed check or a refusal by the receipt
// leaves the window open with what was typed; a vanished row closes it.
bool frmDetPago::cmdAgregarPartidaDR_Click()
{
    // The row was removed from the payment meanwhile: nothing to write back.
    if (m_fila < 0 || m_fila >= m_recibo.doctos().size()) {
        close();
        return false;
    }
    // The installment number goes in as typed text, so the check sees blanks or letters before
    // anything is converted to a number.
    DetalleDR det;
    det.numParcialidad = txtNumParcialidad->text();
    det.objetoImp = catalogs40::ExtraeClaveCombo(txtObjetoImp, QStringLiteral("-"));
    det.textoObjetoImp = txtObjetoImp->currentText();
    det.impSaldoAnt = ValorCampo(TDBImpSaldoAnt);
    det.impPagado = ValorCampo(TDBImpPagado);
    det.impSaldoInsoluto = ValorCampo(TDBImpSaldoInsoluto);
    det.conImpuestos = !impuestos->filas().isEmpty();
    AvisoPago a = RevisarDetalleDR(det);
    // Painted on each attempt, so a mark left by an earlier failure is cleared once the number is
    // accepted.
    forms::pintaFondo(txtNumParcialidad, a.campo == u"txtNumParcialidad" ? forms::kColorAviso : forms::kColorNormal);
    // Nothing divides by a zero equivalence.
    if (a.ok() && ValorCampo(TDBEquivalenciaDR).sign() <= 0)
        a = {QStringLiteral("La equivalencia debe ser mayor que cero."), QStringLiteral("NUVCFDIR"), IconoPago::Exclamacion,
             QStringLiteral("TDBEquivalenciaDR")};
    // The notice names the field by object name, which is why those names must match the ones set
    // in the constructor. An unmatched name just means that no focus is moved.
    if (!a.ok()) {
        MuestraAviso(a);
        if (QWidget *w = findChild<QWidget *>(a.campo))
            forms::enfocaSiPuede(w);
        return false;
    }
    // Carries what the boxes hold, including serie and folio when they are disabled. The UUID and
    // estaEnSistema are not editable here and keep their defaults in this copy.
    DoctoCaptura d;
    d.serieF = txtSerieDR->text();
    d.folioF = ValorCampo(tdbFolioDR).toString(0).toLongLong();
    d.metodoPagoDR = catalogs40::ExtraeClaveCombo(txtMetodoPagoDR, QStringLiteral("-"));
    d.monedaDR = catalogs40::ExtraeClaveCombo(txtMonedaDR, QStringLiteral("-"));
    d.tipoCambioDR = ValorCampo(TDBTCambioDR);
    d.numParcialidad = text::vbTrim(det.numParcialidad).toInt();
    d.impSaldoAnt = det.impSaldoAnt;
    d.impPagado = det.impPagado;
    d.equivalenciaDR = ValorCampo(TDBEquivalenciaDR);
    d.objetoImpDR = det.objetoImp;
    a = m_recibo.modificarDocto(m_fila, d, AFilasDR(impuestos->filas()));
    // Shown before testing the result, because a successful change can still bring a preliminary
    // message.
    MuestraAviso(a);
    if (!a.ok())
        return false;
    // The callback runs after the receipt holds the new values, so whoever listens can read them
    // from it.
    if (alAceptar)
        alAceptar();
    close();
    return true;
}

// Keeps a reference to the receipt, which must outlive the window, and searches at once, so the
// list is filled on opening with both filters off.
frmBuscarFacPago::frmBuscarFacPago(ReciboPago &recibo, const QString &rfc, const QString &nombre, QWidget *parent)
    : QWidget(parent), m_recibo(recibo), m_rfc(rfc), m_nombre(nombre)
{
    setObjectName(QStringLiteral("frmBuscarFacPago"));
    setWindowTitle(QStringLiteral("Buscar Documentos"));
    auto *v = new QVBoxLayout(this);
    auto *cliente = new QFormLayout;
    cliente->addRow(QStringLiteral("Cliente:"), new QLabel(nombre, this));
    cliente->addRow(QString(), new QLabel(rfc, this));
    v->addLayout(cliente);
    auto *filtros = new QHBoxLayout;
    CHKFECHA = new QCheckBox(QStringLiteral("Considerar fecha?:"), this);
    CHKFECHA->setObjectName(QStringLiteral("CHKFECHA"));
    dtpFecha = new QDateEdit(shell::HoyMexico(), this);
    dtpFechaFin = new QDateEdit(shell::HoyMexico(), this);
    chkSaldo = new QCheckBox(QStringLiteral("Considerar saldo?:"), this);
    chkSaldo->setObjectName(QStringLiteral("chkSaldo"));
    // Balances are limited to zero or more, unlike the amounts of the detail window, which accept
    // negatives.
    const auto saldo = [this](const char *nombre) {
        auto *e = new lines::CampoNumerico(QStringLiteral("##,###,###,##0.00"), Decimal(0),
                                           Decimal::fromString(u"9999999999999.99"), this);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setAlignment(Qt::AlignRight);
        return e;
    };
    tdbSaldoMin = saldo("tdbSaldoMin");
    tdbSaldoMax = saldo("tdbSaldoMax");
    // A button with a picture and no caption.
    cmdBuscar = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogContentsView), QString(), this);
    cmdBuscar->setObjectName(QStringLiteral("cmdBuscar"));
    cmdBuscar->setAccessibleName(QStringLiteral("Buscar"));
    for (QWidget *w : std::initializer_list<QWidget *>{CHKFECHA, new QLabel(QStringLiteral("Desde:"), this), dtpFecha,
                                                       new QLabel(QStringLiteral("Hasta:"), this), dtpFechaFin, chkSaldo,
                                                       new QLabel(QStringLiteral("Saldo Min."), this), tdbSaldoMin,
                                                       new QLabel(QStringLiteral("Saldo Max."), this), tdbSaldoMax, cmdBuscar})
        filtros->addWidget(w);
    v->addLayout(filtros);
    // The twelve columns have one fixed order, shared by the headings, the widths and the cells
    // built in BuscarDocumentosPendientes; a change in one must be made in the others.
    MSFGDocumentos = new QTableWidget(0, 12, this);
    MSFGDocumentos->setObjectName(QStringLiteral("MSFGDocumentos"));
    MSFGDocumentos->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Serie"), QStringLiteral("Folio"),
                                               QStringLiteral("Fecha"), QStringLiteral("Total"), QStringLiteral("Moneda"),
                                               QStringLiteral("Ult. Parcialidad"), QStringLiteral("Ultimo Pago"),
                                               QStringLiteral("Saldo"), QStringLiteral("FolioFiscal"),
                                               QStringLiteral("TipoCambioFac"), QStringLiteral("MetodoPagoFac")});
    forms::anchosTwips(MSFGDocumentos, {300, 900, 900, 1500, 1600, 1700, 0, 0, 1600, 0, 0, 0});
    MSFGDocumentos->horizontalHeader()->setFixedHeight(400 / 15);
    {
        // The mark column's heading shows an empty box, as its cells do.
        QStyleOptionButton caja;
        caja.state = QStyle::State_Enabled | QStyle::State_Off;
        // The style's own box size is held between 13 and 16 pixels: 20 by 20 becomes 16 by 16,
        // and 10 by 10 becomes 13 by 13.
        caja.rect = QRect(QPoint(0, 0), style()->sizeFromContents(QStyle::CT_CheckBox, &caja, QSize(), this)
                                            .boundedTo(QSize(16, 16))
                                            .expandedTo(QSize(13, 13)));
        QPixmap dibujo(caja.rect.size());
        dibujo.fill(Qt::transparent);
        QPainter p(&dibujo);
        style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &caja, &p, this);
        // Painting must be finished before the icon takes the pixmap.
        p.end();
        MSFGDocumentos->setHorizontalHeaderItem(0, new QTableWidgetItem(QIcon(dibujo), QString()));
    }
    // Stops text editing; the check boxes still respond, since they depend on the item flags.
    MSFGDocumentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(MSFGDocumentos);
    // The invoices the list leaves out for want of a stamp, said below it.
    lblSinTimbrar = new QLabel(this);
    lblSinTimbrar->setObjectName(QStringLiteral("lblSinTimbrar"));
    lblSinTimbrar->setWordWrap(true);
    lblSinTimbrar->hide();
    v->addWidget(lblSinTimbrar);
    cmdAceptar = new QPushButton(QStringLiteral("Agregar a Factura"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    v->addWidget(cmdAceptar, 0, Qt::AlignRight);
    connect(cmdBuscar, &QPushButton::clicked, this, [this] { BuscarDocumentosPendientes(); });
    // The mark is the cell's own check box; the count follows it.
    connect(MSFGDocumentos, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (i->column() != 0)
            return;
        // Counted afresh instead of adding or subtracting one, because the signal reports any
        // change to an item, not just its check state.
        m_seleccionados = 0;
        for (int r = 0; r < MSFGDocumentos->rowCount(); ++r)
            if (MSFGDocumentos->item(r, 0) && MSFGDocumentos->item(r, 0)->checkState() == Qt::Checked)
                ++m_seleccionados;
    });
    connect(cmdAceptar, &QPushButton::clicked, this, [this] { cmdAceptar_Click(); });
    ayuda::ConectarAyuda(this, QStringLiteral("frmBuscarFacPago"), {{MSFGDocumentos, QStringLiteral("MSFGDocumentos")}});
    BuscarDocumentosPendientes();
}

// Rebuilds the list from nothing, so earlier marks are lost. When documents are found, grid row r
// shows m_docs[r], the pairing cmdAceptar_Click depends on.
void frmBuscarFacPago::BuscarDocumentosPendientes()
{
    MSFGDocumentos->setRowCount(0);
    // Emptied before the query, so that after a failure no document of the previous search can be
    // added.
    m_docs.clear();
    m_seleccionados = 0;
    FiltroPendientes f{m_rfc, m_nombre, {}, {}};
    // A filter is set only when its box is ticked; otherwise the dates or balances shown beside it
    // have no effect.
    if (CHKFECHA->isChecked())
        f.fechas = std::pair(dtpFecha->date(), dtpFechaFin->date());
    if (chkSaldo->isChecked())
        f.saldo = std::pair(ValorCampo(tdbSaldoMin), ValorCampo(tdbSaldoMax));
    QString e;
    // The namespace is needed because this method has the same name and would hide the free
    // function.
    const auto r = pagos::BuscarDocumentosPendientes(m_recibo.db(), f, &e);
    // Nothing found: the headers and one empty row, on which a click marks nothing.
    if (!r) {
        MSFGDocumentos->setRowCount(1);
        ui::messages().warning(QStringLiteral("No se pudieron buscar los documentos pendientes: ") + e, QStringLiteral("NUVCFDIR"));
        return;
    }
    m_docs = *r;
    if (m_docs.isEmpty())
        MSFGDocumentos->setRowCount(1);
    // Uses the same filter as the list. If this second query fails, the label stays hidden, just
    // as when there is nothing to name.
    const auto sinTimbre = pagos::PendientesSinTimbrar(m_recibo.db(), f, &e);
    lblSinTimbrar->setText(sinTimbre && !sinTimbre->isEmpty()
                               ? QStringLiteral("No se listan por no estar timbradas: %1. Un pago solo puede aplicarse a "
                                                "facturas timbradas; tímbrelas desde Documentos.")
                                     .arg(sinTimbre->join(QStringLiteral(", ")))
                               : QString());
    lblSinTimbrar->setVisible(!lblSinTimbrar->text().isEmpty());
    const QString mascara = QStringLiteral("$###,###,###,###,##0.00####");
    // Without this, itemChanged would fire for the cells being filled and recount the marks over
    // and over. It comes off at the end of the method.
    QSignalBlocker b(MSFGDocumentos);
    for (const DocumentoPendiente &d : m_docs) {
        const int fila = MSFGDocumentos->rowCount();
        MSFGDocumentos->insertRow(fila);
        const QStringList celdas{QString(),
                                 d.serie,
                                 QString::number(d.folio),
                                 text::Format(d.fecha, QStringLiteral("dd/mmm/yyyy")),
                                 text::Format(d.total, mascara),
                                 d.moneda,
                                 QString::number(d.ultimaParcialidad),
                                 text::Format(d.ultimoPago, mascara),
                                 text::Format(d.saldo, mascara),
                                 d.uuid,
                                 text::Format(d.tipoCambio, mascara),
                                 d.metodoPago};
        for (int c = 0; c < celdas.size(); ++c) {
            auto *i = new QTableWidgetItem(celdas[c]);
            if (c == 0) {
                // Leaving out the selectable and editable flags makes the cell a plain check box.
                i->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                i->setCheckState(Qt::Unchecked);
            }
            // Total and balance are aligned right, the remaining columns up to the currency are
            // centred, and those after it are aligned left.
            i->setTextAlignment((c == 4 || c == 8 ? Qt::AlignRight : c <= 5 ? Qt::AlignHCenter : Qt::AlignLeft) |
                                Qt::AlignVCenter);
            MSFGDocumentos->setItem(fila, c, i);
        }
    }
}

// Flips the mark of a row; the count follows through itemChanged. The placeholder row has no item,
// and neither does an index outside the grid, so both are ignored.
void frmBuscarFacPago::marcar(int fila)
{
    if (QTableWidgetItem *i = MSFGDocumentos->item(fila, 0))
        i->setCheckState(i->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void frmBuscarFacPago::cmdAceptar_Click()
{
    QList<DocumentoPendiente> marcados;
    // Walks the documents and not the grid rows, so the placeholder row of an empty result can
    // never be picked.
    for (int r = 0; r < m_docs.size(); ++r)
        if (MSFGDocumentos->item(r, 0) && MSFGDocumentos->item(r, 0)->checkState() == Qt::Checked)
            marcados << m_docs[r];
    if (marcados.isEmpty()) {
        ui::messages().warning(QStringLiteral("No hay Documentos seleccionados."), QStringLiteral("NUVCFDIR"));
        return;
    }
    // A refused document stops the rest: the marks stay for another try.
    const AvisoPago a = m_recibo.agregarPendientes(marcados);
    MuestraAviso(a);
    // Runs after a refusal too, since documents ahead of the refused one may already be in the
    // receipt and the caller has to show them.
    if (alAceptar)
        alAceptar();
    if (a.ok())
        close();
}

} // namespace nuv::pagos
