#include "cancelacion/frmCancelacionV20.h"

#include "shell/core/HoraMexico.h"
#include "cancelacion/BusquedaCancelacion.h"
#include "cancelacion/EstatusSat.h"
#include "cancelacion/frmCancelacionMotivoV20.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "reportes/CajasCliente.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "stamping/Despachador.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace nuv::cancelacion {

namespace {
const QString kConfirmacion = QStringLiteral("Confirmación");
} // namespace

frmCancelacionV20::frmCancelacionV20(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmCancelacionV20"));
    setWindowTitle(QStringLiteral("Cancelación de Documentos V20"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_tipo = new QComboBox(this);
    for (const TipoBusqueda &t : TiposBusqueda())
        m_tipo->addItem(t.item);
    m_tipo->setCurrentIndex(-1);
    m_titulo = new QLabel(this);
    m_nombre = new QComboBox(this);
    m_nombre->setObjectName(QStringLiteral("txtNombreCliente"));
    m_rfc = new QComboBox(this);
    m_rfc->setObjectName(QStringLiteral("txtRFC"));
    if (db::Db *db = shell::sistema().db()) {
        auto *cajas = new reportes::CajasCliente(*db, m_rfc, m_nombre, this);
        cajas->cargarListas();
    }
    m_serie = new QComboBox(this);
    m_serie->setEditable(true);
    m_folio = new QSpinBox(this);
    m_folio->setRange(0, 999999999);
    m_conFecha = new QCheckBox(QStringLiteral("FECHA"), this);
    m_desde = new QDateEdit(shell::HoyMexico(), this);
    m_hasta = new QDateEdit(shell::HoyMexico(), this);
    auto *buscar = new QPushButton(QStringLiteral("Buscar"), this);
    auto *salir = new QPushButton(QStringLiteral("&Salir"), this);
    m_grid = new QTableWidget(0, 10, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Acción"), QStringLiteral("Serie"), QStringLiteral("Folio"),
                                       QStringLiteral("Fecha"), QStringLiteral("Nombre"), QStringLiteral("Status"),
                                       QStringLiteral("Sucursal"), QStringLiteral("Total"), QStringLiteral("UUID"),
                                       QStringLiteral("RFCReceptor")});
    forms::anchosTwips(m_grid, {800, 800, 800, 1500, 5000, 3000, 0, 0, 0, 0});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Tipo de Documento"), m_tipo);
    f->addRow(m_titulo);
    f->addRow(QStringLiteral("Nombre/Razón Social:"), m_nombre);
    f->addRow(QStringLiteral("RFC:"), m_rfc);
    f->addRow(QStringLiteral("Serie:"), m_serie);
    f->addRow(QStringLiteral("Folio:"), m_folio);
    f->addRow(QStringLiteral("Considerar fecha?:"), m_conFecha);
    f->addRow(m_desde, m_hasta);
    auto *v = new QVBoxLayout(this);
    v->addLayout(f);
    v->addWidget(buscar);
    v->addWidget(m_grid);
    v->addWidget(salir);

    connect(m_tipo, &QComboBox::currentIndexChanged, this, [this] {
        const auto t = TipoPorItem(m_tipo->currentText());
        m_titulo->setText(t ? t->titulo : QString());
        m_serie->clear();
        db::Db *db = shell::sistema().db();
        if (!t || !db)
            return;
        // The column comes from the fixed type list.
        db::Query q = db->query(QStringLiteral("SELECT %1 AS S FROM SUCURSALES").arg(t->columnaSerie));
        // A branch without an invoice serie still lists a blank entry, which
        // filters nothing.
        const bool facturas = t->tabla == QLatin1String("FACTURAS");
        while (q.ok() && q.next())
            if (const QString s = q.text(QStringLiteral("S")); !s.trimmed().isEmpty())
                m_serie->addItem(s);
            else if (facturas)
                m_serie->addItem(QStringLiteral(" "));
    });
    connect(buscar, &QPushButton::clicked, this, [this] { cmdbuscar_Click(); });
    connect(salir, &QPushButton::clicked, this, &QWidget::close);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int fila, int) { GridDocumentos_DblClick(fila); });
}

stamping::ContextoPac frmCancelacionV20::contexto()
{
    return m_ctx ? *m_ctx : stamping::ContextoPacDelSistema(this);
}

void frmCancelacionV20::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (!m_consultado) {
        m_consultado = true;
        QTimer::singleShot(0, this, &frmCancelacionV20::ConsultarEnProceso);
    }
}

void frmCancelacionV20::ConsultarEnProceso()
{
    const stamping::ContextoPac ctx = contexto();
    if (!ctx.db)
        return;
    const QList<DocumentoEnProceso> pendientes = DocumentosEnProceso(*ctx.db);
    if (pendientes.isEmpty())
        return;
    if (!ui::messages().question(QStringLiteral("Si tiene Documentos con un Status \"En Proceso De Cancelación\", Puede mandar a "
                                                "Consultar Nuevamente su Estatus, ¿Desea Consultar el Status de sus Documentos.?"),
                                 kConfirmacion))
        return;
    // Only the first one: the others wait for their own double click.
    const DocumentoEnProceso &p = pendientes.first();
    ConsultaEstatusCFDI(ctx, p.serie, p.folio, ModoConsulta::Masivo, ConfiguracionSat::deInstalacion());
}

void frmCancelacionV20::cmdbuscar_Click()
{
    const auto tipo = TipoPorItem(m_tipo->currentText());
    if (!tipo) {
        forms::pintaFondo(m_tipo, forms::kColorAviso);
        ui::messages().warning(
            QStringLiteral("Seleccione un Tipo de Documento para realizar la busqueda del Documento Fiscal."));
        return;
    }
    forms::pintaFondo(m_tipo, forms::kColorNormal);
    if (m_conFecha->isChecked() && m_desde->date() > m_hasta->date()) {
        ui::messages().warning(QStringLiteral("La Fecha Inicial no puede ser mayor que la Fecha Final."));
        return;
    }
    db::Db *db = shell::sistema().db();
    if (!db)
        return;
    FiltroBusqueda f{m_nombre->currentText(), m_rfc->currentText(), m_serie->currentText(), m_folio->value(), {}, {}};
    if (m_conFecha->isChecked()) {
        f.desde = m_desde->date();
        f.hasta = m_hasta->date();
    }
    QString error;
    const auto filas = BuscarDocumentosCancelacion(*db, *tipo, f, &error);
    if (!filas) {
        ui::messages().error(error);
        return;
    }
    m_grid->setRowCount(0);
    if (filas->isEmpty()) {
        m_titulo->setText(QStringLiteral("No se encontró Información del Documento de ") + tipo->item);
        m_grid->setRowCount(1);
        return;
    }
    m_titulo->setText(tipo->titulo);
    for (const FilaBusqueda &r : *filas) {
        const int n = m_grid->rowCount();
        m_grid->insertRow(n);
        const QStringList celdas{QStringLiteral("Cancelar"), r.serie, QString::number(r.folio), r.fecha, r.nombre, r.estado,
                                 r.sucursal, r.total, r.uuid, r.rfcReceptor};
        for (int c = 0; c < celdas.size(); ++c)
            m_grid->setItem(n, c, new QTableWidgetItem(celdas.at(c)));
    }
}

void frmCancelacionV20::GridDocumentos_DblClick(int fila)
{
    const auto tipo = TipoPorItem(m_tipo->currentText());
    if (!tipo || fila < 0 || fila >= m_grid->rowCount() || !m_grid->item(fila, 1))
        return;
    auto celda = [&](int c) { return m_grid->item(fila, c) ? m_grid->item(fila, c)->text() : QString(); };
    const QString serie = celda(1);
    const qint32 folio = celda(2).toInt();
    const QString estado = celda(5);
    QString uuid = celda(8);
    // Read now: a search below rebuilds the grid from the filter boxes.
    const QString sucursal = celda(6), total = celda(7), rfcReceptor = celda(9);
    const QString cual = QStringLiteral("Serie ") + serie + QStringLiteral(" y Folio ") + celda(2) + QStringLiteral(" de ") +
                         tipo->item + QStringLiteral(" ?");
    const stamping::ContextoPac ctx = contexto();
    if (estado == kEstadoEnProceso &&
        ui::messages().question(QStringLiteral("El Documento se encuentra en Proceso de Cancelación. ¿Desea Consultar el Nuevo "
                                               "Status en el SAT del Documento con ") + cual,
                                kConfirmacion)) {
        ConsultaEstatusCFDI(ctx, serie, folio, ModoConsulta::Pasiva, ConfiguracionSat::deInstalacion(), tipo->tabla);
        cmdbuscar_Click();
        return;
    }
    if (uuid.isEmpty() && estado != QLatin1String("Cancelada") && ctx.db &&
        !stamping::PacQuizaTimbro(*ctx.db, serie, folio).isEmpty()) {
        // A PAC may hold a live CFDI of it: marking it cancelled here would
        // hide that stamp, so that PAC is asked for it first.
        const bool retencion = tipo->tabla == QLatin1String("RETENCIONES");
        const stamping::ResultadoTimbrado r = retencion ? stamping::RecuperarRetencionesMultiPac(ctx, serie, folio)
                                                        : stamping::RecuperarMultiPac(ctx, serie, folio);
        if (r.timbrado()) {
            // Stamped after all: it is cancelled with its motive.
            cmdbuscar_Click();
            uuid = r.uuid;
        } else if (!stamping::PacQuizaTimbro(*ctx.db, serie, folio).isEmpty()) {
            ui::messages().warning(r.mensaje);
            cmdbuscar_Click();
            return;
        }
    }
    if (uuid.isEmpty() && estado != QLatin1String("Cancelada") &&
        ui::messages().question(QStringLiteral("El Documento no cuenta con un Folio Fiscal. ¿Desea realizar una Cancelación "
                                               "Interna al Documento con ") + cual,
                                kConfirmacion)) {
        if (ctx.db && !ctx.db->exec(QStringLiteral("UPDATE ") + tipo->tabla + QStringLiteral(" SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?"),
                                    {serie, folio}))
            ui::messages().error(ctx.db->lastError());
        cmdbuscar_Click();
        return;
    }
    if (estado == QLatin1String("Cancelada")) {
        ui::messages().plain(QStringLiteral("El Documento ya ha sido Cancelado."));
        return;
    }
    if (!ui::messages().question(QStringLiteral("¿Esta Seguro de Cancelar el Documento con ") + cual, kConfirmacion))
        return;
    auto *w = AbrirCancelacionMotivo({sucursal, serie, folio, total, uuid, tipo->tabla, rfcReceptor}, this);
    connect(w, &frmCancelacionMotivoV20::busquedaSolicitada, this, [this] { cmdbuscar_Click(); });
}

} // namespace nuv::cancelacion
