/*
 * Runs the window that searches the fiscal documents of one branch and type, lists them in a grid
 * and carries out commands on the selected row. Choosing a type sets m_tabla, which the receiver
 * look-ups, the serie list and the commands use afterwards. A search packs the fields into a
 * FiltroDocumentos; its rows go into m_filas and the grid in step, so a grid row number is also an
 * index into m_filas. The first page is read at once and m_llenado reads the rest from the event
 * loop. A command checks its permission, takes its row from seleccion() and hands the work to
 * ModDocumentos or the cancelacion functions.
 */
#include "documentos/frmDocumentos.h"

#include "shell/core/HoraMexico.h"
#include "cancelacion/CancelacionMotivo.h"
#include "cancelacion/frmCancelacionMotivoV20.h"
#include "documentos/EnvioCorreo.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "platform/ui/MemoriaLibre.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/forms/FiltrosTeclado.h"
#include "shell/forms/ListaAlEscribir.h"
#include "shell/main/Comandos.h"
#include "shell/main/Permisos.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/Despachador.h"
#include "ui_frmDocumentos.h"

#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFileDialog>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>

namespace nuv::documentos {

namespace {

const QString kConfirmacion = QStringLiteral("Confirmación");
const QString kMsgSucursal = QStringLiteral("Seleccione una Sucursal para realizar la busqueda del Documento Fiscal.");
const QString kMsgTipo = QStringLiteral("Seleccione un Tipo de Documento para realizar la busqueda del Documento Fiscal.");
const QString kMsgFechas = QStringLiteral("La Fecha Inicial no puede ser mayor que la Fecha Final.");

// An empty style sheet gives the widget its normal look back, so the same call marks a missing
// field and clears the mark once the user has chosen something.
void colorea(QWidget *w, bool requerido)
{
    w->setStyleSheet(requerido ? QStringLiteral("background-color: rgb(255, 255, 128);") : QString());
}

} // namespace

// ctx.pac.db must not be null: the branches and the total are read through db() before the
// constructor ends.
frmDocumentos::frmDocumentos(ContextoBrowser ctx, QWidget *parent) : QWidget(parent), m_ctx(std::move(ctx))
{
    // Closing the window deletes it, so a pointer kept by the caller is dangling after that.
    // Timers and connections that have the window as context end with it.
    setAttribute(Qt::WA_DeleteOnClose);
    if (m_ctx.pac.ventana == nullptr)
        m_ctx.pac.ventana = this;

    // The form object can be local: setupUi makes the widgets children of this window, so the
    // pointers copied into the members outlive it.
    Ui::frmDocumentos forma;
    forma.setupUi(this);
    m_sucursal = forma.cmbsucursal;
    m_documento = forma.cmbDocumento;
    m_serie = forma.txtSerie;
    m_folio = forma.TDBFolio;
    m_chkFecha = forma.CHKFECHA;
    m_desde = forma.dtpfecha;
    m_hasta = forma.dtpfechafin;
    m_nombre = forma.txtNombreCliente;
    m_rfc = forma.txtRFC;
    m_buscar = forma.cmdbuscar;
    m_titulo = forma.LblTitulo;
    m_total = forma.lblTotalDocumentos;
    m_grid = forma.GridDocumentos;
    m_llenado = new QTimer(this);
    m_llenado->setInterval(0);
    connect(m_llenado, &QTimer::timeout, this, [this] {
        // Not inside another command's transaction on this connection.
        if (db().inTransaction()) {
            // The tick reads nothing and tries again in 50 ms; at interval 0 it would spin for as
            // long as the transaction stays open.
            m_llenado->setInterval(50);
            return;
        }
        // Back to full speed after a wait. With the default sizes the grid holds 500 rows after
        // the click, 2500 after the first tick and 4500 after the second, if the search has that
        // many.
        m_llenado->setInterval(0);
        if (!siguientePagina(m_ctx.filasPorPagina))
            m_llenado->stop();
    });
    m_cancelar = forma.cmdCancelarXML;
    m_status = forma.cmdStatusXML;
    m_duplicar = forma.cmdDuplicadoXML;
    m_pdf = forma.cmdVisualizarPDF;
    m_enviar = forma.cmdEnviarDocto;
    m_salir = forma.cmdSalir;
    for (const TipoDocumento &t : TiposDocumento())
        m_documento->addItem(t.item);
    m_documento->setCurrentIndex(-1);
    // The box and its line edit are separate targets: a click on the arrow reaches the box, a
    // click on the text reaches the line edit. Both need the filter for the branch check in
    // eventFilter.
    m_serie->installEventFilter(this);
    m_serie->lineEdit()->installEventFilter(this);
    // Both ends start on the same day, so ticking the date box without touching the dates searches
    // today alone.
    for (QDateEdit *d : {m_desde, m_hasta})
        d->setDate(shell::HoyMexico());
    for (QComboBox *c : {m_nombre, m_rfc}) {
        // Typing drops the box's list down without completing the text in place.
        forms::ListaAlEscribir(c);
        // Typed in capitals, as the receivers are stored, through the box's own filter.
        forms::instalaFiltro(c, c == m_nombre ? forms::FiltraTexto : forms::FiltraRFC, true);
        // The box has the focus and the keys for its line edit, its open list
        // takes them while it is down: this window sees each key there before
        // the key filter (a refused one too). Clicks land on the line edit.
        forms::instalaFiltroEventos(c, this);
        c->lineEdit()->installEventFilter(this);
    }
    static_assert(NumColumnas == 12, "one width a column");
    // The last four columns, branch, total, UUID and receiver RFC, get width 0. The commands take
    // those values from m_filas, not from the cells.
    forms::anchosTwips(m_grid, {800, 800, 1500, 1500, 1200, 4500, 2100, 3000, 0, 0, 0, 0});

    // activated: the user's choice only, never a value set by code.
    connect(m_documento, &QComboBox::activated, this, [this] { cmbDocumento_Click(); });
    connect(m_sucursal, &QComboBox::activated, this, [this] { cmbsucursal_Click(); });
    connect(m_nombre, &QComboBox::activated, this, [this] { LlenarCampos_txtNombreCliente(); });
    connect(m_rfc, &QComboBox::activated, this, [this] { LlenarCampos_txtRFC(); });
    connect(m_buscar, &QPushButton::clicked, this, [this] { cmdbuscar_Click(); });
    connect(m_cancelar, &QPushButton::clicked, this, [this] { cmdCancelarXML_Click(); });
    connect(m_status, &QPushButton::clicked, this, [this] { cmdStatusXML_Click(); });
    connect(m_duplicar, &QPushButton::clicked, this, [this] { cmdDuplicadoXML_Click(); });
    connect(m_pdf, &QPushButton::clicked, this, [this] { cmdVisualizarPDF_Click(); });
    connect(m_enviar, &QPushButton::clicked, this, [this] { cmdEnviarDocto_Click(); });
    connect(m_salir, &QPushButton::clicked, this, &QWidget::close);

    // Opening: flags, branches and the count of stamped documents.
    if (m_ctx.permisos)
        m_ctx.permisos->cargar();
    m_sucursal->addItems(Sucursales(db()));
    m_sucursal->setCurrentIndex(-1);
    m_total->setText(TextoTotalTimbrados(db()));
}

frmDocumentos::~frmDocumentos()
{
    // The rows of a long search are gone with the window.
    ui::devuelveMemoriaLibre();
}

// Qt sends a show event again whenever the window is shown anew, so m_consultado limits the query
// to the first one. The zero timer lets this event finish before message boxes open, and is
// dropped if the window is destroyed first.
void frmDocumentos::showEvent(QShowEvent *e)
{
    QWidget::showEvent(e);
    if (m_ctx.consultarAlAbrir && !m_consultado) {
        m_consultado = true;
        QTimer::singleShot(0, this, &frmDocumentos::ConsultarEnProceso);
    }
}

void frmDocumentos::ConsultarEnProceso()
{
    // Stamped documents the program left unfinished (final file, QR image,
    // generated mark) are finished from their stored stamps first.
    if (const QStringList avisos = modulo().CompletarDocumentosTimbrados(); !avisos.isEmpty())
        ui::messages().warning(QStringLiteral("No se pudieron terminar algunos documentos timbrados:\n") +
                                   avisos.join(QLatin1Char('\n')),
                               kTituloDocumentos);
    // Read after the unfinished documents have been dealt with, so the list shows the states that
    // step left behind.
    const QList<DocumentoPendiente> pendientes = DocumentosEnProceso(db());
    if (pendientes.isEmpty())
        return;
    // One answer covers the whole list: with three documents in process, a yes makes three calls
    // in Masivo mode, while the commands on a selected row use Pasiva.
    if (!ui::messages().plainQuestion(QStringLiteral("Tiene Documentos con Estatus \"En Proceso De Cancelación\", Puede mandar a "
                                                "Consultar Nuevamente su Estatus, ¿Desea Consultar el Estatus de sus "
                                                "Documentos.?"),
                                 kConfirmacion))
        return;
    // Each request runs on a worker behind the wait window, with the
    // context's time limits; the answers are applied here.
    for (const DocumentoPendiente &p : pendientes)
        cancelacion::ConsultaEstatusCFDI(m_ctx.pac, p.serie, p.folio, cancelacion::ModoConsulta::Masivo, m_ctx.sat);
}

bool frmDocumentos::permitido(const QString &flag, const QString &texto) const
{
    shell::FuentePermisos &f = m_ctx.permisos ? *m_ctx.permisos : shell::permisosSistema();
    // The flags are loaded again at each command, so a right changed while the window is open
    // counts from the next click.
    f.cargar();
    if (shell::PermisoConcedido(f, flag))
        return true;
    // The text follows the user name directly, which is why callers begin it with a space: "CAJA1"
    // gives "CAJA1 no tiene permisos para Duplicar XML".
    ui::messages().info(f.usuario() + texto, kTituloDocumentos);
    return false;
}

std::optional<FilaDocumento> frmDocumentos::seleccion() const
{
    const int r = m_grid->currentRow();
    // After a search without results the grid still has one blank line that can be selected; this
    // test keeps it from being taken for a document.
    if (m_filas.isEmpty())
        return std::nullopt;
    // The current row can remain set when its selection has been removed, so the row must also be
    // selected across its whole width.
    if (r < 0 || r >= m_filas.size() || !m_grid->selectionModel()->isRowSelected(r, {}))
        return std::nullopt;
    // Returned by value on purpose of use: a command may run the search again, which clears
    // m_filas, and its copy of the row stays valid.
    return m_filas.at(r);
}

void frmDocumentos::pedirSucursal()
{
    // The colour stays until cmbsucursal_Click clears it. The focus is set after the message, once
    // the box has closed and given the focus back.
    colorea(m_sucursal, true);
    ui::messages().warning(kMsgSucursal, kTituloDocumentos);
    m_sucursal->setFocus();
}

void frmDocumentos::cmbDocumento_Click()
{
    colorea(m_documento, false);
    // Enabled again first, so that moving from withholding receipts to another type does not leave
    // the button disabled.
    m_status->setEnabled(true);
    const QString texto = m_documento->currentText();
    if (texto.isEmpty()) {
        m_titulo->clear();
        m_tabla.clear();
    } else if (const auto t = TipoPorItem(texto)) {
        m_titulo->setText(t->titulo);
        m_tabla = t->tabla;
        // The SAT's status service does not answer for withholding receipts.
        m_status->setEnabled(m_tabla != kTablaRetenciones);
    }
    // Title and table are already set at this point. When the user then picks a branch,
    // cmbsucursal_Click calls this method again and the lists get loaded.
    if (m_sucursal->currentIndex() < 0 || m_sucursal->currentText().isEmpty()) {
        pedirSucursal();
        return;
    }
    // The receivers depend on the table alone, whereas the series in cargarSeries() depend on the
    // branch as well.
    const ListasCliente l = CargarListasCliente(db(), m_tabla);
    m_rfc->clear();
    m_rfc->addItems(l.rfcs);
    // Filling an empty combo box selects its first entry. Without the reset to -1, the first
    // receiver would silently become a filter of the next search, which reads currentText().
    m_rfc->setCurrentIndex(-1);
    m_nombre->clear();
    m_nombre->addItems(l.nombres);
    m_nombre->setCurrentIndex(-1);
    cargarSeries();
}

void frmDocumentos::cmbsucursal_Click()
{
    colorea(m_sucursal, false);
    if (!m_sucursal->currentText().isEmpty() && !m_documento->currentText().isEmpty())
        cmbDocumento_Click();
}

// Leaves the serie box blank after filling it, because the search takes its text as a filter.
// Expects the branch and m_tabla to be set already.
void frmDocumentos::cargarSeries()
{
    m_serie->clear();
    m_serie->addItems(SeriesDocumento(db(), m_sucursal->currentText(), m_tabla));
    m_serie->setCurrentIndex(-1);
    m_serie->setEditText(QString());
}

// Returns true when a type is chosen; otherwise marks the box, warns, moves the focus there and
// returns false, and the caller stops.
bool frmDocumentos::requiereTipo()
{
    if (!m_documento->currentText().isEmpty())
        return true;
    colorea(m_documento, true);
    ui::messages().warning(QStringLiteral("El campo Documento es requerido"),
                           QStringLiteral("NUV (Validando  el campo Documento)"));
    m_documento->setFocus();
    return false;
}

void frmDocumentos::LlenarCampos_txtNombreCliente()
{
    // The blank test comes first, so an empty box does not make requiereTipo() put up its warning.
    if (m_nombre->currentText().trimmed().isEmpty() || !requiereTipo())
        return;
    // A match replaces both texts with the stored ones, so name and RFC belong to the same
    // receiver. Without a match the typed text stays and still serves as a filter. setEditText()
    // does not emit activated, so this does not call itself again.
    if (const auto r = ReceptorPorNombre(db(), m_tabla, m_nombre->currentText())) {
        m_rfc->setEditText(r->rfc);
        m_nombre->setEditText(r->nombre);
    }
}

void frmDocumentos::LlenarCampos_txtRFC()
{
    if (m_rfc->currentText().trimmed().isEmpty() || !requiereTipo())
        return;
    if (const auto r = ReceptorPorRfc(db(), m_tabla, m_rfc->currentText())) {
        m_rfc->setEditText(r->rfc);
        m_nombre->setEditText(r->nombre);
    }
}

// Returning true swallows the event and false lets the widget handle it. The order of the tests
// matters: serie box first, then mouse and focus for the receiver boxes, then typed input.
bool frmDocumentos::eventFilter(QObject *obj, QEvent *ev)
{
    const QEvent::Type tipo = ev->type();
    // The serie list belongs to a branch: clicking it without one says so.
    if ((obj == m_serie || obj == m_serie->lineEdit()) && tipo == QEvent::MouseButtonPress &&
        (m_sucursal->currentIndex() < 0 || m_sucursal->currentText().isEmpty())) {
        pedirSucursal();
        return true;
    }
    // Lets the many other events, such as paints and moves, pass before the receiver boxes are
    // searched.
    if (tipo != QEvent::MouseButtonPress && tipo != QEvent::KeyPress && tipo != QEvent::InputMethod &&
        tipo != QEvent::FocusOut)
        return QWidget::eventFilter(obj, ev);
    // A receiver box, its line edit (clicks) or its open list (keys).
    QComboBox *caja = nullptr;
    bool enLista = false;
    // Finds which of the two boxes the event concerns. enLista records that it came through the
    // completer's popup, which holds the keyboard while it is open.
    for (QComboBox *c : {m_nombre, m_rfc}) {
        if (obj == c || obj == c->lineEdit()) {
            caja = c;
        } else if (c->completer() && obj == c->completer()->popup()) {
            caja = c;
            enLista = true;
        }
    }
    if (!caja)
        return QWidget::eventFilter(obj, ev);
    auto llena = [this, caja] {
        if (!caja->currentText().trimmed().isEmpty())
            caja == m_nombre ? LlenarCampos_txtNombreCliente() : LlenarCampos_txtRFC();
    };
    // The receivers belong to a document type: clicking asks for it first.
    if (tipo == QEvent::MouseButtonPress)
        return obj == caja->lineEdit() && !requiereTipo();
    if (tipo == QEvent::FocusOut) {
        // Opening the list moves no focus: only really leaving the box looks up.
        if (obj == caja && static_cast<QFocusEvent *>(ev)->reason() != Qt::PopupFocusReason)
            llena();
        return false;
    }
    // Keys reach the box, or its list while it is open; the box hands them
    // to its line edit past the line edit's filters.
    if (obj == caja->lineEdit())
        return false;
    auto abreLista = [caja] {
        // Once the box's key filter has taken or refused the key.
        QTimer::singleShot(0, caja, [caja] { forms::AbreLista(caja); });
    };
    if (tipo == QEvent::InputMethod) {
        // An empty commit string means that a composition is still going on, for example a dead
        // accent waiting for its vowel; the list waits for committed text.
        if (static_cast<QInputMethodEvent *>(ev)->commitString().isEmpty())
            return false;
        // Returning true drops the committed text, as the key branch below does with a key when no
        // type is chosen.
        if (!requiereTipo())
            return true;
        abreLista();
        return false;
    }
    // The cast holds because mouse, focus and input method events have all returned above;
    // KeyPress is the one type left.
    auto *k = static_cast<QKeyEvent *>(ev);
    // Tab moves on; leaving the box then asks for the type if it looks up.
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab)
        return false;
    if (!requiereTipo())
        return true;
    // The list is closed before the look-up writes to both boxes, and the key is swallowed so that
    // neither box nor list acts on it as well.
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        forms::CierraLista(caja);
        llena();
        return true;
    }
    // Moving in the open list and closing it are the list's own keys; any
    // other key, a refused one too, opens the list for the text as it then stands.
    const QString t = k->text();
    // An arrow key has no text and Escape yields character 27, so both stop here. Backspace is
    // character 8 but goes on, because it changes the text; so do the control keys that
    // EsTeclaDeControl accepts. A letter such as "A", 65, passes the test directly.
    if (t.isEmpty() || (t.at(0).unicode() < 32 && k->key() != Qt::Key_Backspace && !forms::EsTeclaDeControl(k)))
        return false;
    // The open list hands its keys to the box past the box's filters: they
    // go to the box through them instead.
    if (enLista) {
        // The key comes back into this filter with the box as its target, so enLista is false the
        // second time and it reaches abreLista() instead of looping. Returning true keeps the list
        // from passing the same key on again, which would enter it twice.
        QCoreApplication::sendEvent(caja, ev);
        return true;
    }
    abreLista();
    return false;
}

// Also called by commands that change a document and by the cancellation window, so it reads the
// filters from the fields as they stand at that moment.
void frmDocumentos::cmdbuscar_Click()
{
    m_buscar->setEnabled(false);
    const QString tipoTexto = m_documento->currentText();
    m_titulo->setText(tipoTexto.toUpper());
    // The destructor enables the button again on whichever return is taken. Until then a second
    // click cannot start a search while a message box is open.
    struct Reactiva {
        QPushButton *b;
        ~Reactiva() { b->setEnabled(true); }
    } reactiva{m_buscar};
    if (!permitido(QStringLiteral("p_VISUALIZAR_documentos"), QStringLiteral(" no tiene permisos para Consultar Documentos")))
        return;
    if (m_sucursal->currentText().isEmpty()) {
        pedirSucursal();
        return;
    }
    const auto tipo = TipoPorItem(tipoTexto);
    if (!tipo) {
        colorea(m_documento, true);
        ui::messages().warning(kMsgTipo, kTituloDocumentos);
        m_documento->setFocus();
        return;
    }
    // The dates count only with the box ticked, and equal dates are accepted: from the 10th to the
    // 10th is a search of one day.
    if (m_chkFecha->isChecked() && m_desde->date() > m_hasta->date()) {
        ui::messages().warning(kMsgFechas, kTituloDocumentos);
        return;
    }
    // Values are taken once, here. Fields edited while later pages are still loading do not change
    // the running search.
    FiltroDocumentos f;
    f.sucursal = m_sucursal->currentText();
    f.nombre = m_nombre->currentText();
    f.rfc = m_rfc->currentText();
    f.serie = m_serie->currentText();
    f.folio = m_folio->value();
    f.usarFechas = m_chkFecha->isChecked();
    f.desde = m_desde->date();
    f.hasta = m_hasta->date();
    // A new search ends the one being read.
    m_llenado->stop();
    // Grid and m_filas are emptied together; old rows left in either would break the match between
    // row number and document.
    m_grid->setRowCount(0);
    m_filas.clear();
    m_paginas = std::make_unique<PaginasDocumentos>(*tipo, f);
    // The first rows show at once; the others are read a page at a time
    // while the window stays the user's (the commands read m_filas).
    siguientePagina(m_ctx.filasAlPrincipio);
    // The list starts again at its first row, wherever the last one was left.
    m_grid->scrollToTop();
    if (!m_paginas) // failed, and said so
        return;
    if (m_filas.isEmpty()) {
        m_paginas.reset();
        m_titulo->setText(QStringLiteral("No se encontró Información del Documento de ") + tipoTexto);
        // One empty line under the headers; with no document behind it the commands ignore it.
        m_grid->setRowCount(1);
        return;
    }
    if (!m_paginas->terminada()) {
        // The interval may still be 50 from a wait in an earlier search.
        m_llenado->setInterval(0);
        m_llenado->start();
    }
}

bool frmDocumentos::siguientePagina(int cuantas)
{
    if (!m_paginas || m_paginas->terminada())
        return false;
    QString error;
    const auto filas = m_paginas->siguientes(db(), cuantas, &error);
    // A failure ends the search but keeps the rows already shown. The reset m_paginas tells
    // cmdbuscar_Click about it, and the false result stops the timer.
    if (!filas) {
        m_paginas.reset();
        ui::messages().error(QStringLiteral("No se pudo realizar la búsqueda de documentos: ") + error, kTituloDocumentos);
        return false;
    }
    // First new row. With 500 rows present and 2000 read, cells are made for rows 500 to 2499 and
    // the earlier ones, with the user's selection, are left alone.
    const int desde = int(m_filas.size());
    m_filas += *filas;
    // Painting is held back until the page is complete, so thousands of new cells do not each ask
    // for a repaint.
    m_grid->setUpdatesEnabled(false);
    m_grid->setRowCount(int(m_filas.size()));
    for (int r = desde; r < m_filas.size(); ++r) {
        const FilaDocumento &d = m_filas.at(r);
        // The order must follow ColumnaDocumento, since the loop uses the column number as the
        // index into this list. A new column needs its enum entry, its width and its value here.
        const QStringList celdas{d.serie,     QString::number(d.folio), d.serieReferencia, QString::number(d.folioReferencia),
                                 d.fecha,     d.nombre,                 d.estado,          d.correo,
                                 d.sucursal,  d.total,                  d.uuid,            d.rfcReceptor};
        for (int c = 0; c < NumColumnas; ++c)
            m_grid->setItem(r, c, new QTableWidgetItem(celdas.at(c)));
    }
    m_grid->setUpdatesEnabled(true);
    return !m_paginas->terminada();
}

// Builds a new command object from the current context at each call. The previous one is destroyed
// in the assignment, so a returned reference is good until the next call.
ModDocumentos &frmDocumentos::modulo()
{
    ContextoDocumentos c;
    c.pac = m_ctx.pac;
    // A plain pointer, possibly null; the shared pointer in m_ctx keeps the object alive for as
    // long as the window exists.
    c.series = m_ctx.series.get();
    c.usuario = m_ctx.usuario;
    c.equipo = m_ctx.equipo;
    c.carpetaPrograma = m_ctx.carpetaPrograma;
    c.ventana = this;
    // A hook in the context takes precedence over the dialog. The dialog returns an empty string
    // when the user cancels it.
    c.guardarComo = m_ctx.guardarComo ? m_ctx.guardarComo : [this](const QString &propuesto) {
        return QFileDialog::getSaveFileName(this, QStringLiteral("Guardar XML"), propuesto,
                                            QStringLiteral("Archivos XML (*.xml *.XML)"));
    };
    c.mostrar = m_ctx.mostrar;
    c.hoy = m_ctx.hoy;
    c.ahoraUtc = m_ctx.ahoraUtc;
    // Capturing this is sound because the window owns the command object that holds the callback.
    c.buscar = [this] { cmdbuscar_Click(); };
    m_mod = std::make_unique<ModDocumentos>(std::move(c));
    return *m_mod;
}

// The tests run in a fixed order and the first that applies decides: active payment, cancellation
// in process, uncertain stamp, no fiscal folio, already cancelled. What passes them goes to the
// cancellation window.
void frmDocumentos::cmdCancelarXML_Click()
{
    if (!permitido(QStringLiteral("p_cancelar_documentos"), QStringLiteral(" no tiene permisos para Cacenlar Documentos")))
        return;
    const auto f = seleccion();
    if (!f)
        return;
    const QString tipo = m_documento->currentText();
    const QString doc = QStringLiteral("Serie ") + f->serie + QStringLiteral(" y Folio ") + QString::number(f->folio);
    QString error;
    const auto pago = PagoActivoDe(db(), f->serie, f->folio, &error);
    // An empty result alone could mean "no payment" or "could not read", so the error text is
    // tested first and a failed read stops the cancellation.
    if (!error.isEmpty()) {
        ui::messages().error(error, kTituloDocumentos);
        return;
    }
    if (pago) {
        ui::messages().plain(QStringLiteral("El Documento con Serie Serie ") + f->serie + QStringLiteral(" y Folio ") +
                            QString::number(f->folio) + QStringLiteral(" No puede ser Cancelado ya que cuenta con el Pago ") +
                            pago->serie + QString::number(pago->folio) + QStringLiteral(" Activo."));
        cmdbuscar_Click();
        return;
    }
    // The question is part of the condition: a yes queries the SAT and ends here, a no goes on to
    // the tests below.
    if (f->estado == kEstadoEnProceso &&
        ui::messages().plainQuestion(QStringLiteral("El Documento se encuentra en Proceso de Cancelación. ¿Desea Consultar el Nuevo "
                                               "Status en el SAT del Documento con ") +
                                    doc + QStringLiteral(" de ") + tipo + QStringLiteral(" ?"),
                                kConfirmacion)) {
        cancelacion::ConsultaEstatusCFDI(m_ctx.pac, f->serie, f->folio, cancelacion::ModoConsulta::Pasiva, m_ctx.sat, m_tabla);
        cmdbuscar_Click();
        return;
    }
    // Must stand before the test for an empty UUID, which would otherwise offer an internal
    // cancellation for such a document.
    if (f->estado == kEstadoQuizaTimbrada) {
        // Marking it cancelled here could hide a stamp the PAC holds.
        ui::messages().warning(QStringLiteral("El Documento pudo quedar timbrado en el PAC: recupere su timbre con "
                                              "\"Visualizar PDF\" antes de cancelarlo."),
                               kTituloDocumentos);
        return;
    }
    if (f->uuid.isEmpty() && f->estado != kEstadoCancelada &&
        ui::messages().plainQuestion(QStringLiteral("El Documento no cuenta con un Folio Fiscal. ¿Desea realizar una Cancelación "
                                               "Interna al Documento con ") +
                                    doc + QStringLiteral(" de ") + tipo + QStringLiteral(" ?"),
                                kConfirmacion)) {
        // Marks the row in the database alone, without a request to the SAT. A table name cannot
        // be a bound parameter, so it is put into the text from m_tabla, while serie and folio are
        // bound.
        if (!db().exec(QStringLiteral("UPDATE %1 SET CANCELADA = 1 WHERE SERIE = ? AND FOLIO = ?").arg(m_tabla),
                       {f->serie, f->folio}))
            ui::messages().error(db().lastError(), kTituloDocumentos);
        cmdbuscar_Click();
        return;
    }
    if (f->estado == kEstadoCancelada) {
        ui::messages().plain(QStringLiteral("El Documento ya ha sido Cancelado."));
        return;
    }
    if (!ui::messages().plainQuestion(QStringLiteral("¿Esta Seguro de Cancelar el Documento con ") + doc + QStringLiteral(" de ") +
                                     tipo + QStringLiteral(" ?"),
                                 kConfirmacion))
        return;
    cancelacion::DocumentoACancelar c{f->sucursal, f->serie, f->folio, f->total, f->uuid, m_tabla, f->rfcReceptor};
    auto *w = new cancelacion::frmCancelacionMotivoV20(
        std::make_unique<cancelacion::CancelacionMotivo>(m_ctx.pac, c, m_ctx.usuario, m_ctx.equipo), this);
    // The cancellation window has this one as parent, so it is destroyed with it; the flag makes
    // it a window of its own instead of a widget drawn inside the browser.
    w->setWindowFlag(Qt::Window);
    // show() returns at once, so the result is not known here. The signal asks for a new search
    // when the grid has to be read again.
    connect(w, &cancelacion::frmCancelacionMotivoV20::busquedaSolicitada, this, [this] { cmdbuscar_Click(); });
    w->show();
}

void frmDocumentos::cmdStatusXML_Click()
{
    if (!permitido(QStringLiteral("p_statussat_documentos"),
                   QStringLiteral(" no tiene permisos para Consultar el Status de Documentos en el SAT")))
        return;
    const auto f = seleccion();
    if (!f)
        return;
    cancelacion::ConsultaEstatusCFDI(m_ctx.pac, f->serie, f->folio, cancelacion::ModoConsulta::Pasiva, m_ctx.sat, m_tabla);
}

void frmDocumentos::cmdDuplicadoXML_Click()
{
    if (!permitido(QStringLiteral("p_duplicadoxml_documentos"), QStringLiteral(" no tiene permisos para Duplicar XML")))
        return;
    const auto f = seleccion();
    if (!f)
        return;
    // Same call as for the PDF; the first argument chooses what is produced.
    modulo().RegenerarDocumento(QStringLiteral("XML"), m_tabla, f->serie, f->folio);
}

void frmDocumentos::cmdVisualizarPDF_Click()
{
    if (!permitido(QStringLiteral("p_visualizarpdf_documentos"), QStringLiteral(" no tiene permisos para visualizar PDF'S")))
        return;
    const auto f = seleccion();
    if (!f)
        return;
    modulo().RegenerarDocumento(QStringLiteral("PDF"), m_tabla, f->serie, f->folio);
}

void frmDocumentos::cmdEnviarDocto_Click()
{
    if (!permitido(QStringLiteral("p_enviar_documentos"), QStringLiteral(" no tiene permisos para Enviar Documentos")))
        return;
    if (m_filas.isEmpty())
        return;
    QString error;
    const auto datos = LeerDatosCorreo(db(), &error);
    if (!datos) {
        ui::messages().error(error, kTituloDocumentos);
        return;
    }
    const auto f = seleccion();
    if (!f)
        return;
    // A missing address and a state other than stamped give the same message, so a cancelled
    // document that has an address is refused here too.
    if (f->correo.isEmpty() || f->estado != kEstadoTimbrada) {
        ui::messages().plain(kMsgSinCorreo);
        return;
    }
    // Tested after the document, so incomplete mail settings are reported only for a document that
    // could be sent.
    if (!datos->completos()) {
        ui::messages().plain(kMsgConfigurarCorreo);
        return;
    }
    modulo().EnviarDocumentoCorreo(m_tabla, f->serie, f->folio, f->nombre, f->correo);
}

// Returns null when the system has no database open. Otherwise the window belongs to parent, or to
// itself if parent is null, as it is deleted on closing.
QWidget *frmDocumentos::crearVentana(QWidget *parent)
{
    shell::Sistema &s = shell::sistema();
    if (!s.db())
        return nullptr;
    ContextoBrowser c;
    c.pac = stamping::ContextoPacDelSistema(nullptr);
    // The SAT and the PACs get a bounded wait.
    c.pac.http.connectTimeout = std::chrono::seconds(15);
    c.pac.http.totalTimeout = std::chrono::seconds(60);
    c.usuario = s.UsuarioActual;
    c.equipo = s.NombrePC;
    c.carpetaPrograma = signing::CarpetaArchivosPrograma();
    // Without the installation's key protection, series stays null and modulo() passes that null
    // on.
    if (auto proteccion = signing::ProteccionClave::deInstalacion())
        c.series = std::make_shared<signing::RegistroSeries>(*s.db(), c.carpetaPrograma, *proteccion);
    return new frmDocumentos(std::move(c), parent);
}

// Registers the factory under its name without creating a window; it has to run before the shell
// is asked for "frmDocumentos".
void registerDocumentosWindows()
{
    shell::ventanas().registrar(QStringLiteral("frmDocumentos"), &frmDocumentos::crearVentana);
}

} // namespace nuv::documentos
