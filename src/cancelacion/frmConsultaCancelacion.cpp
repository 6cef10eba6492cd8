#include "cancelacion/frmConsultaCancelacion.h"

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

QTableWidget *grid(QWidget *padre, const QStringList &titulos)
{
    auto *g = new QTableWidget(0, titulos.size(), padre);
    g->setHorizontalHeaderLabels(titulos);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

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
    : QWidget(parent, Qt::Window), m_ctx(std::move(ctx))
{
    setObjectName(QStringLiteral("frmConsultaCancelacion"));
    setWindowTitle(QStringLiteral("Servicios De Cancelación"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *datos = new QGroupBox(QStringLiteral("Datos de Búsqueda"), this);
    datos->setObjectName(QStringLiteral("FrmDbOpciones"));
    m_rfc = new QComboBox(datos);
    m_rfc->setObjectName(QStringLiteral("CmbRfc"));
    m_razonSocial = new QComboBox(datos);
    m_razonSocial->setObjectName(QStringLiteral("CmbRSocial"));
    auto *fd = new QFormLayout(datos);
    fd->addRow(QStringLiteral("RFC"), m_rfc);
    fd->addRow(QStringLiteral("Razón Social"), m_razonSocial);

    m_con = new QComboBox(this);
    m_con->setObjectName(QStringLiteral("CmbCon"));
    m_con->addItems({kConsultaPendientes, kConsultaRespuestas, kConsultaRelacionados});
    m_con->setCurrentIndex(-1);
    m_conPor = new QComboBox(this);
    m_conPor->setObjectName(QStringLiteral("CmbConPor"));
    m_conPor->addItems({kMedioSat, kMedioSistema});
    m_conPor->setCurrentIndex(-1);
    m_uuid = new QLineEdit(this);
    m_uuid->setObjectName(QStringLiteral("TxtUuid"));
    m_status = new QComboBox(this);
    m_status->setObjectName(QStringLiteral("cmbStatus"));
    m_status->addItems({QStringLiteral("Todos"), QStringLiteral("Aceptacion"), QStringLiteral("Rechazo")});

    auto *fechas = new QGroupBox(this);
    m_conFecha = new QCheckBox(QStringLiteral("Considerar Fecha"), fechas);
    m_conFecha->setObjectName(QStringLiteral("CHKFECHA"));
    auto *lblfechas = new QLabel(QStringLiteral("Desde:                   Hasta:"), fechas);
    lblfechas->setObjectName(QStringLiteral("lblfechas"));
    m_desde = new QDateEdit(shell::HoyMexico(), fechas);
    m_desde->setObjectName(QStringLiteral("dtpfecha"));
    m_hasta = new QDateEdit(shell::HoyMexico(), fechas);
    m_hasta->setObjectName(QStringLiteral("dtpfechafin"));
    auto *vf = new QVBoxLayout(fechas);
    vf->addWidget(m_conFecha);
    vf->addWidget(lblfechas);
    auto *hf = new QHBoxLayout;
    hf->addWidget(m_desde);
    hf->addWidget(m_hasta);
    vf->addLayout(hf);

    m_accion = new QGroupBox(QStringLiteral("Seleccionar Acción"), this);
    m_acepta = new QRadioButton(QStringLiteral("Aceptacion"), m_accion);
    m_acepta->setObjectName(QStringLiteral("Opt1"));
    m_rechaza = new QRadioButton(QStringLiteral("Rechazo"), m_accion);
    m_rechaza->setObjectName(QStringLiteral("Opt2"));
    auto *ha = new QHBoxLayout(m_accion);
    ha->addWidget(m_acepta);
    ha->addWidget(m_rechaza);

    m_aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    m_aceptar->setObjectName(QStringLiteral("cmdAceptar"));
    auto *consultar = new QPushButton(QStringLiteral("Consultar"), this);
    consultar->setObjectName(QStringLiteral("CmdConsultar"));
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    cerrar->setObjectName(QStringLiteral("cmdCerrar"));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTDOCUMENTO"));
    m_peticiones = grid(this, {QStringLiteral("Seleccionar"), QStringLiteral("Folio Fiscal"), QStringLiteral("Fecha"),
                               QStringLiteral("Status")});
    m_respuestas = grid(this, {QStringLiteral("Folio Fiscal"), QStringLiteral("Fecha"), QStringLiteral("Status")});
    m_relacionados = grid(this, {QStringLiteral("RFC Emisor"), QStringLiteral("Folio Fiscal"), QStringLiteral("Tipo Relacion"),
                                 QStringLiteral("Fecha")});
    forms::anchosTwips(m_peticiones, {1000, 4100, 2000, 2000});
    forms::anchosTwips(m_respuestas, {3500, 2000, 3600});
    forms::anchosTwips(m_relacionados, {1500, 4100, 1500, 2000});
    m_tabs->addTab(m_peticiones, QStringLiteral("Peticiones Pendientes"));
    m_tabs->addTab(m_respuestas, QStringLiteral("Aceptacion o Rechazo"));
    m_tabs->addTab(m_relacionados, QStringLiteral("Documentos Relacionados"));

    auto *f = new QFormLayout;
    f->addRow(datos);
    f->addRow(QStringLiteral("Tipo de Consulta:"), m_con);
    f->addRow(QStringLiteral("Medio a consultar:"), m_conPor);
    f->addRow(QStringLiteral("UUID"), m_uuid);
    f->addRow(QStringLiteral("Filtrar por Status:"), m_status);
    f->addRow(fechas);
    f->addRow(m_accion);
    auto *botones = new QHBoxLayout;
    botones->addWidget(m_aceptar);
    botones->addWidget(consultar);
    botones->addWidget(cerrar);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addLayout(botones);
    v->addWidget(m_tabs);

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
    connect(consultar, &QPushButton::clicked, this, [this] { CmdConsultar_Click(); });
    connect(m_aceptar, &QPushButton::clicked, this, [this] { cmdAceptar_Click(); });
    connect(cerrar, &QPushButton::clicked, this, &QWidget::close);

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
