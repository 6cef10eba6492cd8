#include "pagos/DialogosPago.h"

#include "catalogs40/ClavesCatalogo.h"
#include "catalogs40/ConsultaCatalogos40.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::pagos {

namespace {

QLineEdit *numero(QWidget *padre, const char *nombre)
{
    auto *e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setAlignment(Qt::AlignRight);
    return e;
}

QComboBox *lista(QWidget *padre, const char *nombre)
{
    auto *c = new QComboBox(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    return c;
}

template <typename F>
void catalogo(db::Db &db, QComboBox *c, F f)
{
    catalogs40::ListaCombo l;
    f(db, l, nullptr);
    catalogs40::CopiaACombo(l, c);
}

} // namespace

QString TextoMoneda(const Decimal &v) { return text::Format(v, QStringLiteral("$###,###,##0.00##")); }

Decimal ValorCampo(const QLineEdit *e)
{
    QString t = e->text();
    t.remove(u',').remove(u'$');
    bool ok = false;
    const Decimal d = Decimal::fromString(t.trimmed(), &ok);
    return ok ? d : Decimal();
}

void MuestraAviso(const AvisoPago &a)
{
    if (a.ok())
        return;
    const QString titulo = a.titulo.isEmpty() ? ui::productTitle() : a.titulo;
    if (a.icono == IconoPago::Exclamacion)
        ui::messages().warning(a.mensaje, titulo);
    else
        ui::messages().info(a.mensaje, titulo);
}

frmDetPago::frmDetPago(ReciboPago &recibo, int fila, QWidget *parent) : QWidget(parent), m_recibo(recibo), m_fila(fila)
{
    setObjectName(QStringLiteral("frmDetPago"));
    setWindowTitle(QStringLiteral("Documento Relacionado"));
    auto *f = new QFormLayout;
    txtSerieDR = new QLineEdit(this);
    txtSerieDR->setObjectName(QStringLiteral("txtSerieDR"));
    tdbFolioDR = numero(this, "tdbFolioDR");
    lblUUID = new QLabel(this);
    lblUUID->setObjectName(QStringLiteral("lblUUID"));
    txtMetodoPagoDR = lista(this, "txtMetodoPagoDR");
    txtMonedaDR = lista(this, "txtMonedaDR");
    TDBTCambioDR = numero(this, "TDBTCambioDR");
    txtNumParcialidad = numero(this, "txtNumParcialidad");
    TDBImpSaldoAnt = numero(this, "TDBImpSaldoAnt");
    TDBImpPagado = numero(this, "TDBImpPagado");
    TDBImpSaldoInsoluto = numero(this, "TDBImpSaldoInsoluto");
    TDBImpSaldoInsoluto->setReadOnly(true);
    TDBEquivalenciaDR = numero(this, "TDBEquivalenciaDR");
    txtObjetoImp = lista(this, "txtObjetoImp");
    f->addRow(QStringLiteral("Folio Fiscal:"), lblUUID);
    f->addRow(QStringLiteral("Serie:"), txtSerieDR);
    f->addRow(QStringLiteral("Folio:"), tdbFolioDR);
    f->addRow(QStringLiteral("Método de Pago:"), txtMetodoPagoDR);
    f->addRow(QStringLiteral("Moneda:"), txtMonedaDR);
    f->addRow(QStringLiteral("Tipo de Cambio:"), TDBTCambioDR);
    f->addRow(QStringLiteral("Parcialidad:"), txtNumParcialidad);
    f->addRow(QStringLiteral("Saldo Anterior:"), TDBImpSaldoAnt);
    f->addRow(QStringLiteral("Importe Pagado:"), TDBImpPagado);
    f->addRow(QStringLiteral("Saldo Insoluto:"), TDBImpSaldoInsoluto);
    f->addRow(QStringLiteral("Equivalencia:"), TDBEquivalenciaDR);
    f->addRow(QStringLiteral("Objeto Impuesto:"), txtObjetoImp);
    cmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(cmdAceptar);
    b->addWidget(cmdCancelar);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(b);

    db::Db &db = recibo.db();
    catalogo(db, txtMetodoPagoDR, catalogs40::LlenaComboMetodoPagoDR);
    catalogo(db, txtMonedaDR, catalogs40::LlenaComboMonedaDR);
    catalogo(db, txtObjetoImp, catalogs40::LlenaComboObjetoImpDR);
    if (fila >= 0 && fila < recibo.doctos().size()) {
        const DoctoCaptura &d = recibo.doctos()[fila];
        txtSerieDR->setText(d.serieF);
        tdbFolioDR->setText(QString::number(d.folioF));
        lblUUID->setText(d.idDocumento);
        catalogs40::SeleccionaClaveCombo(txtMetodoPagoDR, d.metodoPagoDR, QStringLiteral("-"));
        catalogs40::SeleccionaClaveCombo(txtMonedaDR, d.monedaDR, QStringLiteral("-"));
        TDBTCambioDR->setText(d.tipoCambioDR ? d.tipoCambioDR->normalized().toString() : QStringLiteral("0"));
        txtNumParcialidad->setText(QString::number(d.numParcialidad));
        TDBImpSaldoAnt->setText(d.impSaldoAnt.toString(2));
        TDBImpPagado->setText(d.impPagado.toString(2));
        TDBImpSaldoInsoluto->setText(d.impSaldoInsoluto.toString(2));
        TDBEquivalenciaDR->setText(d.equivalenciaDR ? d.equivalenciaDR->normalized().toString() : QStringLiteral("1"));
        catalogs40::SeleccionaClaveCombo(txtObjetoImp, d.objetoImpDR, QStringLiteral("-"));
        // Serie and folio of a document of this company are its own.
        txtSerieDR->setEnabled(!d.estaEnSistema);
        tdbFolioDR->setEnabled(!d.estaEnSistema);
    }
    auto insoluto = [this] { TDBImpSaldoInsoluto->setText((ValorCampo(TDBImpSaldoAnt) - ValorCampo(TDBImpPagado)).toString(2)); };
    connect(TDBImpSaldoAnt, &QLineEdit::textChanged, this, insoluto);
    connect(TDBImpPagado, &QLineEdit::textChanged, this, insoluto);
    connect(cmdAceptar, &QPushButton::clicked, this, [this] {
        if (cmdAceptar_Click())
            close();
    });
    connect(cmdCancelar, &QPushButton::clicked, this, &QWidget::close);
}

bool frmDetPago::cmdAceptar_Click()
{
    DoctoCaptura d;
    d.serieF = txtSerieDR->text().trimmed().toUpper();
    d.folioF = tdbFolioDR->text().trimmed().toLongLong();
    d.metodoPagoDR = catalogs40::ExtraeClaveCombo(txtMetodoPagoDR, QStringLiteral("-"));
    d.monedaDR = catalogs40::ExtraeClaveCombo(txtMonedaDR, QStringLiteral("-"));
    d.tipoCambioDR = ValorCampo(TDBTCambioDR);
    d.numParcialidad = txtNumParcialidad->text().trimmed().toInt();
    d.impSaldoAnt = ValorCampo(TDBImpSaldoAnt);
    d.impPagado = ValorCampo(TDBImpPagado);
    d.equivalenciaDR = ValorCampo(TDBEquivalenciaDR);
    d.objetoImpDR = catalogs40::ExtraeClaveCombo(txtObjetoImp, QStringLiteral("-"));
    if (d.impPagado > d.impSaldoAnt) {
        ui::messages().warning(QStringLiteral("El importe pagado no puede ser mayor que el saldo anterior."),
                               QStringLiteral("NUVCFDIR"));
        return false;
    }
    if (d.equivalenciaDR->sign() <= 0) {
        ui::messages().warning(QStringLiteral("La equivalencia debe ser mayor que cero."), QStringLiteral("NUVCFDIR"));
        return false;
    }
    const AvisoPago a = m_recibo.modificarDocto(m_fila, d);
    MuestraAviso(a);
    if (!a.ok())
        return false;
    if (alAceptar)
        alAceptar();
    return true;
}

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
    dtpFecha = new QDateEdit(QDate::currentDate(), this);
    dtpFechaFin = new QDateEdit(QDate::currentDate(), this);
    chkSaldo = new QCheckBox(QStringLiteral("Considerar saldo?:"), this);
    chkSaldo->setObjectName(QStringLiteral("chkSaldo"));
    tdbSaldoMin = numero(this, "tdbSaldoMin");
    tdbSaldoMax = numero(this, "tdbSaldoMax");
    cmdBuscar = new QPushButton(QStringLiteral("Buscar"), this);
    for (QWidget *w : std::initializer_list<QWidget *>{CHKFECHA, new QLabel(QStringLiteral("Desde:"), this), dtpFecha,
                                                       new QLabel(QStringLiteral("Hasta:"), this), dtpFechaFin, chkSaldo,
                                                       new QLabel(QStringLiteral("Saldo Min."), this), tdbSaldoMin,
                                                       new QLabel(QStringLiteral("Saldo Max."), this), tdbSaldoMax, cmdBuscar})
        filtros->addWidget(w);
    v->addLayout(filtros);
    MSFGDocumentos = new QTableWidget(0, 12, this);
    MSFGDocumentos->setObjectName(QStringLiteral("MSFGDocumentos"));
    MSFGDocumentos->setHorizontalHeaderLabels({QStringLiteral(" "), QStringLiteral("Serie"), QStringLiteral("Folio"),
                                               QStringLiteral("Fecha"), QStringLiteral("Total"), QStringLiteral("Moneda"),
                                               QStringLiteral("Ult. Parcialidad"), QStringLiteral("Ultimo Pago"),
                                               QStringLiteral("Saldo"), QStringLiteral("FolioFiscal"),
                                               QStringLiteral("TipoCambioFac"), QStringLiteral("MetodoPagoFac")});
    for (int c : {6, 7, 9, 10, 11})
        MSFGDocumentos->setColumnHidden(c, true);
    MSFGDocumentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->addWidget(MSFGDocumentos);
    cmdAceptar = new QPushButton(QStringLiteral("Agregar a Factura"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    v->addWidget(cmdAceptar, 0, Qt::AlignRight);
    connect(cmdBuscar, &QPushButton::clicked, this, [this] { BuscarDocumentosPendientes(); });
    connect(MSFGDocumentos, &QTableWidget::cellClicked, this, [this](int r, int c) {
        if (c == 0)
            marcar(r);
    });
    connect(cmdAceptar, &QPushButton::clicked, this, [this] { cmdAceptar_Click(); });
    BuscarDocumentosPendientes();
}

void frmBuscarFacPago::BuscarDocumentosPendientes()
{
    MSFGDocumentos->setRowCount(0);
    m_docs.clear();
    m_seleccionados = 0;
    FiltroPendientes f{m_rfc, m_nombre, {}, {}};
    if (CHKFECHA->isChecked())
        f.fechas = std::pair(dtpFecha->date(), dtpFechaFin->date());
    if (chkSaldo->isChecked())
        f.saldo = std::pair(ValorCampo(tdbSaldoMin), ValorCampo(tdbSaldoMax));
    QString e;
    const auto r = pagos::BuscarDocumentosPendientes(m_recibo.db(), f, &e);
    if (!r) {
        ui::messages().warning(QStringLiteral("No se pudieron buscar los documentos pendientes: ") + e, QStringLiteral("NUVCFDIR"));
        return;
    }
    m_docs = *r;
    const QString mascara = QStringLiteral("$###,###,###,###,##0.00####");
    for (const DocumentoPendiente &d : m_docs) {
        const int fila = MSFGDocumentos->rowCount();
        MSFGDocumentos->insertRow(fila);
        const QStringList celdas{kMarcaNo,
                                 d.serie,
                                 QString::number(d.folio),
                                 d.fecha.toString(QStringLiteral("dd/MM/yyyy")),
                                 text::Format(d.total, mascara),
                                 d.moneda,
                                 QString::number(d.ultimaParcialidad),
                                 text::Format(d.ultimoPago, mascara),
                                 text::Format(d.saldo, mascara),
                                 d.uuid,
                                 text::Format(d.tipoCambio, mascara),
                                 d.metodoPago};
        for (int c = 0; c < celdas.size(); ++c)
            MSFGDocumentos->setItem(fila, c, new QTableWidgetItem(celdas[c]));
    }
}

void frmBuscarFacPago::marcar(int fila)
{
    QTableWidgetItem *i = MSFGDocumentos->item(fila, 0);
    if (!i || i->text().isEmpty())
        return;
    const bool marcado = i->text() == kMarcaSi;
    i->setText(marcado ? kMarcaNo : kMarcaSi);
    m_seleccionados += marcado ? -1 : 1;
}

void frmBuscarFacPago::cmdAceptar_Click()
{
    QList<DocumentoPendiente> marcados;
    for (int r = 0; r < m_docs.size(); ++r)
        if (MSFGDocumentos->item(r, 0) && MSFGDocumentos->item(r, 0)->text() == kMarcaSi)
            marcados << m_docs[r];
    if (marcados.isEmpty()) {
        ui::messages().info(QStringLiteral("Seleccione al menos un documento."), QStringLiteral("NUVCFDIR"));
        return;
    }
    for (const AvisoPago &a : m_recibo.agregarPendientes(marcados))
        MuestraAviso(a);
    if (alAceptar)
        alAceptar();
    close();
}

} // namespace nuv::pagos
