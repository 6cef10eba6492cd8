#include "cancelacion/frmConsultaCancelacion.h"

#include "cancelacion/CancelacionMultiPac.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::cancelacion {

namespace {

const QString kPendientes = QStringLiteral("Peticiones Pendientes");
const QString kRespuestas = QStringLiteral("Aceptación O Rechazo");
const QString kRelacionados = QStringLiteral("Consulta Relacionados");

QTableWidget *grid(QWidget *padre, const QStringList &titulos)
{
    auto *g = new QTableWidget(0, titulos.size(), padre);
    g->setHorizontalHeaderLabels(titulos);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

void llena(QTableWidget *g, db::Query &q, const QStringList &columnas, bool conMarca)
{
    g->setRowCount(0);
    while (q.ok() && q.next()) {
        const int n = g->rowCount();
        g->insertRow(n);
        int c = 0;
        if (conMarca) {
            auto *m = new QTableWidgetItem;
            m->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            m->setCheckState(Qt::Unchecked);
            g->setItem(n, c++, m);
        }
        for (const QString &col : columnas)
            g->setItem(n, c++, new QTableWidgetItem(q.value(col).toString()));
    }
}

} // namespace

frmConsultaCancelacion::frmConsultaCancelacion(stamping::ContextoPac ctx, QWidget *parent)
    : QWidget(parent, Qt::Window), m_ctx(std::move(ctx))
{
    setObjectName(QStringLiteral("frmConsultaCancelacion"));
    setWindowTitle(QStringLiteral("Servicios De Cancelación"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_rfc = new QComboBox(this);
    m_con = new QComboBox(this);
    m_con->addItems({kPendientes, kRespuestas, kRelacionados});
    m_con->setCurrentIndex(-1);
    m_uuid = new QLineEdit(this);
    m_status = new QComboBox(this);
    m_status->addItems({QStringLiteral("Todos"), QStringLiteral("Aceptacion"), QStringLiteral("Rechazo")});
    m_conFecha = new QCheckBox(QStringLiteral("Considerar Fecha"), this);
    m_desde = new QDateEdit(QDate::currentDate(), this);
    m_hasta = new QDateEdit(QDate::currentDate(), this);
    m_acepta = new QRadioButton(QStringLiteral("Aceptacion"), this);
    m_rechaza = new QRadioButton(QStringLiteral("Rechazo"), this);
    auto *aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto *consultar = new QPushButton(QStringLiteral("Consultar"), this);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    auto *tabs = new QTabWidget(this);
    m_peticiones = grid(this, {QStringLiteral("Seleccionar"), QStringLiteral("Folio Fiscal"), QStringLiteral("Fecha"),
                               QStringLiteral("Status")});
    m_respuestas = grid(this, {QStringLiteral("Folio Fiscal"), QStringLiteral("Fecha"), QStringLiteral("Status")});
    m_relacionados = grid(this, {QStringLiteral("RFC Emisor"), QStringLiteral("Folio Fiscal"), QStringLiteral("Tipo Relacion"),
                                 QStringLiteral("Fecha")});
    tabs->addTab(m_peticiones, QStringLiteral("Peticiones Pendientes"));
    tabs->addTab(m_respuestas, QStringLiteral("Aceptacion o Rechazo"));
    tabs->addTab(m_relacionados, QStringLiteral("Documentos Relacionados"));

    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("RFC"), m_rfc);
    f->addRow(QStringLiteral("Tipo de Consulta:"), m_con);
    f->addRow(QStringLiteral("UUID"), m_uuid);
    f->addRow(QStringLiteral("Filtrar por Status:"), m_status);
    f->addRow(m_conFecha);
    f->addRow(m_desde, m_hasta);
    f->addRow(m_acepta, m_rechaza);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addWidget(aceptar);
    v->addWidget(consultar);
    v->addWidget(tabs);
    v->addWidget(cerrar);

    connect(m_con, &QComboBox::currentIndexChanged, this, [this, tabs] {
        const QString k = m_con->currentText();
        if (k == kPendientes) {
            m_uuid->clear();
            tabs->setCurrentIndex(0);
        } else if (k == kRespuestas) {
            tabs->setCurrentIndex(1);
        } else if (k == kRelacionados) {
            tabs->setCurrentIndex(2);
        }
        m_uuid->setEnabled(k != kPendientes);
    });
    connect(consultar, &QPushButton::clicked, this, [this] { CmdConsultar_Click(); });
    connect(aceptar, &QPushButton::clicked, this, [this] { cmdAceptar_Click(); });
    connect(cerrar, &QPushButton::clicked, this, &QWidget::close);

    if (!m_ctx.db)
        return;
    db::Query q = m_ctx.db->query(QStringLiteral("SELECT RFC FROM VARSIS ORDER BY RFC, EMPRESA"));
    while (q.ok() && q.next())
        m_rfc->addItem(q.text(QStringLiteral("RFC")));
    // The pending list holds only what this session's queries bring.
    m_ctx.db->exec(QStringLiteral("DELETE FROM PPENDIENTES"));
}

void frmConsultaCancelacion::llenaPeticiones()
{
    db::Query q = m_ctx.db->query(QStringLiteral("SELECT UUID, FECHA, STATUS FROM PPENDIENTES ORDER BY FECHA"));
    llena(m_peticiones, q, {QStringLiteral("UUID"), QStringLiteral("FECHA"), QStringLiteral("STATUS")}, true);
}

void frmConsultaCancelacion::llenaRespuestas()
{
    QStringList donde;
    QVariantList p;
    const QString status = m_status->currentText();
    if (!status.isEmpty() && status != QLatin1String("Todos")) {
        donde << QStringLiteral("STATUS = ?");
        p << (status == QLatin1String("Aceptacion") ? QStringLiteral("Aceptación") : status);
    }
    if (!m_uuid->text().trimmed().isEmpty()) {
        donde << QStringLiteral("UUID = ?");
        p << m_uuid->text().trimmed();
    }
    if (m_conFecha->isChecked()) {
        donde << QStringLiteral("FECHA >= ? AND FECHA <= ?");
        p << QDateTime(m_desde->date(), QTime(0, 0)) << QDateTime(m_hasta->date(), QTime(23, 59, 59));
    }
    db::Query q = m_ctx.db->query(QStringLiteral("SELECT UUID, FECHA, STATUS FROM ARECHAZO") +
                                      (donde.isEmpty() ? QString() : QStringLiteral(" WHERE ") + donde.join(QStringLiteral(" AND "))),
                                  p);
    llena(m_respuestas, q, {QStringLiteral("UUID"), QStringLiteral("FECHA"), QStringLiteral("STATUS")}, false);
}

void frmConsultaCancelacion::llenaRelacionados(const QString &uuid)
{
    db::Query q = m_ctx.db->query(
        QStringLiteral("SELECT RFCEMISOR, UUIDREL, TIPORELACIONADO, FECHA FROM CRELACIONADO WHERE UUID = ?"), {uuid});
    llena(m_relacionados, q,
          {QStringLiteral("RFCEMISOR"), QStringLiteral("UUIDREL"), QStringLiteral("TIPORELACIONADO"), QStringLiteral("FECHA")},
          false);
}

void frmConsultaCancelacion::CmdConsultar_Click()
{
    const QString k = m_con->currentText();
    if (k.isEmpty()) {
        ui::messages().info(QStringLiteral("Seleccione el Tipo de Consulta a Realizar."));
        return;
    }
    if (!m_ctx.db)
        return;
    const QString uuid = m_uuid->text().trimmed();
    if (k == kRelacionados && m_uuid->text().isEmpty()) {
        ui::messages().info(QStringLiteral("Debe ingresar un Folio Fiscal."));
        return;
    }
    QString mensaje;
    if (k == kPendientes) {
        if (ConsultarPendientesMultiPac(m_ctx, m_rfc->currentText(), &mensaje))
            llenaPeticiones();
    } else if (k == kRelacionados) {
        m_relacionados->setRowCount(0);
        if (ConsultarRelacionadosMultiPac(m_ctx, m_rfc->currentText(), uuid, &mensaje))
            llenaRelacionados(uuid);
    } else if (k == kRespuestas) {
        llenaRespuestas();
    }
    if (!mensaje.isEmpty())
        ui::messages().info(mensaje);
}

void frmConsultaCancelacion::cmdAceptar_Click()
{
    if (m_con->currentText() != kPendientes || !m_ctx.db)
        return;
    if (!m_acepta->isChecked() && !m_rechaza->isChecked()) {
        ui::messages().info(QStringLiteral("Debe elegir una accion a realizar Aceptacion o Rechazo."));
        return;
    }
    if (m_peticiones->rowCount() < 1) {
        ui::messages().info(QStringLiteral("Debe seleccionar un registro."));
        return;
    }
    const QString respuesta = m_acepta->isChecked() ? QStringLiteral("Aceptación") : QStringLiteral("Rechazo");
    for (int i = 0; i < m_peticiones->rowCount(); ++i) {
        const QTableWidgetItem *m = m_peticiones->item(i, 0);
        if (!m || m->checkState() != Qt::Checked || !m_peticiones->item(i, 1))
            continue;
        // A failure on one request does not stop the others.
        AceptarRechazarMultiPac(m_ctx, m_rfc->currentText(), m_peticiones->item(i, 1)->text(), respuesta);
    }
    llenaPeticiones();
    llenaRespuestas();
}

} // namespace nuv::cancelacion
