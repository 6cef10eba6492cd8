#include "cancelacion/frmConsultaCancelacion.h"
#include "ui_frmConsultaCancelacion.h"

#include "shell/core/HoraMexico.h"
#include "cancelacion/CancelacionMultiPac.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::cancelacion {

namespace {

// The tick cell of a request: an empty box, ticked and cleared by the
// window's own handler (a click on it or the space key).
QTableWidgetItem *casilla()
{
    auto *m = new QTableWidgetItem;
    m->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    m->setData(Qt::CheckStateRole, Qt::Unchecked);
    return m;
}

// A grid without data keeps one blank row below its headings.
void filaEnBlanco(QTableWidget *g)
{
    g->setRowCount(1);
    for (int c = 0; c < g->columnCount(); ++c)
        g->setItem(0, c, new QTableWidgetItem);
}

// Writes the query's rows after the `partida` rows in use (the first one
// into the blank first row) and counts them.
void agregaFilas(QTableWidget *g, int &partida, db::Query &q, const QStringList &columnas, bool conMarca)
{
    while (q.ok() && q.next()) {
        const int n = partida;
        if (n >= g->rowCount())
            g->insertRow(n);
        int c = 0;
        if (conMarca)
            g->setItem(n, c++, casilla());
        for (const QString &col : columnas)
            g->setItem(n, c++, new QTableWidgetItem(q.value(col).toString()));
        ++partida;
    }
}

} // namespace

frmConsultaCancelacion::frmConsultaCancelacion(stamping::ContextoPac ctx, QWidget *parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::frmConsultaCancelacion>()), m_ctx(std::move(ctx))
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    m_rfc = ui->CmbRfc;
    m_razonSocial = ui->CmbRSocial;
    // The kinds and media are the ones the handlers compare with.
    m_con = ui->CmbCon;
    m_con->addItems({kConsultaPendientes, kConsultaRespuestas, kConsultaRelacionados});
    m_con->setCurrentIndex(-1);
    m_conPor = ui->CmbConPor;
    m_conPor->addItems({kMedioSat, kMedioSistema});
    m_conPor->setCurrentIndex(-1);
    m_uuid = ui->TxtUuid;
    m_status = ui->cmbStatus;
    m_conFecha = ui->CHKFECHA;
    m_desde = ui->dtpfecha;
    m_hasta = ui->dtpfechafin;
    m_desde->setDate(shell::HoyMexico());
    m_hasta->setDate(shell::HoyMexico());
    m_accion = ui->FrameAccion;
    m_acepta = ui->Opt1;
    m_rechaza = ui->Opt2;
    m_aceptar = ui->cmdAceptar;
    m_tabs = ui->SSTDOCUMENTO;
    m_peticiones = ui->MSFPeticiones;
    m_respuestas = ui->MSFAR;
    m_relacionados = ui->MSFDR;
    forms::anchosTwips(m_peticiones, {1000, 4100, 2000, 2000});
    forms::anchosTwips(m_respuestas, {3500, 2000, 3600});
    forms::anchosTwips(m_relacionados, {1500, 4100, 1500, 2000});

    // Each grid opens with its blank row; that of the requests shows an
    // empty box, which does nothing while no request is listed.
    for (QTableWidget *g : {m_peticiones, m_respuestas, m_relacionados})
        filaEnBlanco(g);
    m_peticiones->setItem(0, 0, casilla());
    connect(m_peticiones, &QTableWidget::cellClicked, this, [this](int fila, int columna) {
        if (columna == 0)
            marcaPeticion(fila);
    });
    m_peticiones->installEventFilter(this);

    // Until a kind is chosen nothing but the kind leads anywhere.
    for (QWidget *w : std::initializer_list<QWidget *>{m_accion, m_aceptar, m_status, m_conFecha, m_desde, m_hasta})
        w->setEnabled(false);

    connect(m_con, &QComboBox::currentIndexChanged, this, [this] { CmbCon_Click(); });
    connect(ui->CmdConsultar, &QPushButton::clicked, this, [this] { CmdConsultar_Click(); });
    connect(m_aceptar, &QPushButton::clicked, this, [this] { cmdAceptar_Click(); });
    connect(ui->cmdCerrar, &QPushButton::clicked, this, &QWidget::close);

    if (!m_ctx.db)
        return;
    // The two boxes are filled side by side and are not linked.
    db::Query q = m_ctx.db->query(QStringLiteral("SELECT RFC, EMPRESA FROM VARSIS ORDER BY RFC, EMPRESA"));
    while (q.ok() && q.next()) {
        m_razonSocial->addItem(q.text(QStringLiteral("EMPRESA")));
        m_rfc->addItem(q.text(QStringLiteral("RFC")));
    }
    m_rfc->setCurrentIndex(m_rfc->count() > 0 ? 0 : -1);
    m_razonSocial->setCurrentIndex(m_razonSocial->count() > 0 ? 0 : -1);
    // The pending list holds only what this session's queries bring.
    m_ctx.db->exec(QStringLiteral("DELETE FROM PPENDIENTES"));
}

frmConsultaCancelacion::~frmConsultaCancelacion() = default;

void frmConsultaCancelacion::CmbCon_Click()
{
    const QString k = m_con->currentText();
    struct Estado {
        QString medio;
        bool accion, status, uuid, fechas;
        int tab;
    };
    Estado e;
    if (k == kConsultaPendientes)
        e = {kMedioSat, true, false, false, false, 0};
    else if (k == kConsultaRespuestas)
        e = {kMedioSistema, false, true, true, true, 1};
    else if (k == kConsultaRelacionados)
        e = {kMedioSat, false, false, true, false, 2};
    else
        return;
    m_conPor->setCurrentText(e.medio);
    for (QWidget *w : std::initializer_list<QWidget *>{m_accion, m_aceptar, m_acepta, m_rechaza})
        w->setEnabled(e.accion);
    m_status->setEnabled(e.status);
    m_uuid->setEnabled(e.uuid);
    if (!e.uuid)
        m_uuid->clear();
    for (QWidget *w : std::initializer_list<QWidget *>{m_conFecha, m_desde, m_hasta})
        w->setEnabled(e.fechas);
    m_tabs->setCurrentIndex(e.tab);
}

void frmConsultaCancelacion::llenaPeticiones(bool limpia)
{
    if (limpia) {
        // Cleared: one row with no box and a narrower status column.
        filaEnBlanco(m_peticiones);
        m_peticiones->setColumnWidth(3, 1800 / 15);
    } else {
        // The rows after the first go; the first shows no request that the
        // query no longer brings.
        m_peticiones->setRowCount(1);
        for (int c = 1; c < m_peticiones->columnCount(); ++c)
            m_peticiones->setItem(0, c, new QTableWidgetItem);
        if (m_peticiones->item(0, 0) && m_peticiones->item(0, 0)->data(Qt::CheckStateRole).isValid())
            m_peticiones->setItem(0, 0, casilla());
    }
    m_partidaPeticiones = 0;
    db::Query q = m_ctx.db->query(QStringLiteral("SELECT UUID, FECHA, STATUS FROM PPENDIENTES ORDER BY FECHA"));
    agregaFilas(m_peticiones, m_partidaPeticiones, q, {QStringLiteral("UUID"), QStringLiteral("FECHA"), QStringLiteral("STATUS")},
                true);
}

void frmConsultaCancelacion::marcaPeticion(int fila)
{
    // Nothing to tick until a request is listed.
    const QTableWidgetItem *primera = m_peticiones->item(0, 1);
    if (fila < 0 || !primera || primera->text().isEmpty())
        return;
    QTableWidgetItem *m = m_peticiones->item(fila, 0);
    if (!m || !m->data(Qt::CheckStateRole).isValid())
        return;
    m->setCheckState(m->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

bool frmConsultaCancelacion::eventFilter(QObject *o, QEvent *e)
{
    if (o == m_peticiones && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Space) {
        if (m_peticiones->currentColumn() == 0)
            marcaPeticion(m_peticiones->currentRow());
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void frmConsultaCancelacion::llenaRespuestas()
{
    QStringList donde;
    QVariantList p;
    const QString status = m_status->currentText();
    if (!status.isEmpty() && status != QLatin1String("Todos")) {
        donde << QStringLiteral("STATUS = ?");
        p << (status == QLatin1String("Aceptacion") ? stamping::StatusRespuestaAceptada(true) : status);
    }
    if (!m_uuid->text().trimmed().isEmpty()) {
        donde << QStringLiteral("UUID = ?");
        p << m_uuid->text().trimmed();
    }
    if (m_conFecha->isChecked()) {
        donde << QStringLiteral("FECHA >= ? AND FECHA <= ?");
        p << QDateTime(m_desde->date(), QTime(0, 0)) << QDateTime(m_hasta->date(), QTime(23, 59, 59));
    }
    filaEnBlanco(m_respuestas);
    m_partidaAR = 0;
    db::Query q = m_ctx.db->query(QStringLiteral("SELECT UUID, FECHA, STATUS FROM ARECHAZO") +
                                      (donde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + donde.join(QStringLiteral(" AND "))),
                                  p);
    agregaFilas(m_respuestas, m_partidaAR, q, {QStringLiteral("UUID"), QStringLiteral("FECHA"), QStringLiteral("STATUS")}, false);
}

// The answers of one UUID go after the rows counted so far.
void frmConsultaCancelacion::agregaRespuestas(const QString &uuid)
{
    if (m_partidaAR == 0)
        filaEnBlanco(m_respuestas);
    else
        m_respuestas->setRowCount(m_partidaAR);
    db::Query q = m_ctx.db->query(QStringLiteral("SELECT UUID, FECHA, STATUS FROM ARECHAZO WHERE UUID = ?"), {uuid});
    agregaFilas(m_respuestas, m_partidaAR, q, {QStringLiteral("UUID"), QStringLiteral("FECHA"), QStringLiteral("STATUS")}, false);
}

void frmConsultaCancelacion::llenaRelacionados(const QString &uuid)
{
    filaEnBlanco(m_relacionados);
    int partida = 0;
    db::Query q = m_ctx.db->query(
        QStringLiteral("SELECT RFCEMISOR, UUIDREL, TIPORELACIONADO, FECHA FROM CRELACIONADO WHERE UUID = ?"), {uuid});
    agregaFilas(m_relacionados, partida, q,
                {QStringLiteral("RFCEMISOR"), QStringLiteral("UUIDREL"), QStringLiteral("TIPORELACIONADO"), QStringLiteral("FECHA")},
                false);
}

void frmConsultaCancelacion::muestraAviso(const QString &mensaje)
{
    for (const AvisoPac &a : AvisosDelReceptor(mensaje)) {
        switch (a.icono) {
        case AvisoPac::Icono::Error: ui::messages().error(a.texto, a.titulo); break;
        case AvisoPac::Icono::Aviso: ui::messages().warning(a.texto, a.titulo); break;
        case AvisoPac::Icono::Informacion: ui::messages().info(a.texto, a.titulo); break;
        case AvisoPac::Icono::Ninguno: ui::messages().plain(a.texto, a.titulo); break;
        }
    }
}

void frmConsultaCancelacion::CmdConsultar_Click()
{
    const QString k = m_con->currentText();
    if (k.isEmpty()) {
        ui::messages().plain(QStringLiteral("Seleccione el Tipo de Consulta a Realizar."));
        return;
    }
    if (k == kConsultaPendientes) {
        m_conPor->setCurrentText(kMedioSat);
        for (QWidget *w : std::initializer_list<QWidget *>{m_accion, m_aceptar, m_acepta, m_rechaza})
            w->setEnabled(true);
    }
    if (m_conPor->currentText().isEmpty()) {
        ui::messages().plain(QStringLiteral("Debe especificar el medio a Consultar"));
        return;
    }
    m_conPor->setCurrentText(k == kConsultaRespuestas ? kMedioSistema : kMedioSat);
    // A UUID of blanks only is still a UUID typed.
    if (k == kConsultaRelacionados && m_uuid->text().isEmpty()) {
        ui::messages().plain(QStringLiteral("Debe ingresar un Folio Fiscal."));
        return;
    }
    if (!m_ctx.db)
        return;
    const QString medio = m_conPor->currentText();
    const QString uuid = m_uuid->text().trimmed();
    QString mensaje;
    if (medio == kMedioSat && k == kConsultaPendientes) {
        if (ConsultarPendientesMultiPac(m_ctx, m_rfc->currentText(), &mensaje))
            llenaPeticiones();
    } else if (medio == kMedioSat && k == kConsultaRelacionados) {
        filaEnBlanco(m_relacionados);
        if (ConsultarRelacionadosMultiPac(m_ctx, m_rfc->currentText(), uuid, &mensaje))
            llenaRelacionados(uuid);
    } else if (medio == kMedioSistema && k == kConsultaRespuestas) {
        llenaRespuestas();
    }
    muestraAviso(mensaje);
}

void frmConsultaCancelacion::cmdAceptar_Click()
{
    if (m_con->currentText() != kConsultaPendientes || !m_ctx.db)
        return;
    if (!m_acepta->isChecked() && !m_rechaza->isChecked()) {
        ui::messages().plain(QStringLiteral("Debe elegir una accion a realizar Aceptacion o Rechazo."));
        return;
    }
    if (m_partidaPeticiones < 1) {
        ui::messages().plain(QStringLiteral("Debe seleccionar un registro."));
        return;
    }
    // The option's caption; each PAC's client sends it in its service's words.
    const QString respuesta = (m_acepta->isChecked() ? m_acepta : m_rechaza)->text();
    for (int i = 0; i < m_partidaPeticiones; ++i) {
        const QTableWidgetItem *m = m_peticiones->item(i, 0);
        if (!m || m->checkState() != Qt::Checked || !m_peticiones->item(i, 1))
            continue;
        // Ticked rows are answered one by one: a failure does not stop the others.
        const QString uuid = m_peticiones->item(i, 1)->text();
        QString mensaje;
        if (AceptarRechazarMultiPac(m_ctx, m_rfc->currentText(), uuid, respuesta, &mensaje))
            agregaRespuestas(uuid);
        // Each answer is told as it comes, in its service's box.
        muestraAviso(mensaje);
    }
    // The answered requests, which the service took off the list, are gone.
    llenaPeticiones(true);
    // The next answers are listed from the first row again.
    m_partidaAR = 0;
}

} // namespace nuv::cancelacion
