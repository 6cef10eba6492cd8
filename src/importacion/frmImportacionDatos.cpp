#include "importacion/frmImportacionDatos.h"

#include "catalogs40/PlantillaCatalogos40.h"
#include "importacion/PlantillaImportacion.h"
#include "importacion/FolioAprobado.h"
#include "platform/db/Db.h"
#include "platform/db/SecondConnection.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/ListaDeEstado.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Subventana.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "signing/db/RegistroSeries.h"
#include "stamping/Despachador.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <functional>
#include <optional>

namespace nuv::importacion {

namespace {

const QString kRutaPlantilla = QStringLiteral("/templates/CFDI4.0/PlantillaImportacionFacturasCFDi_V4.0.xls");
const QString kAmarillo = QStringLiteral("background-color: #FFFF80;");
const QString kBlanco = QStringLiteral("background-color: #FFFFFF;");

// What the run says on its worker thread is shown at once on the window's
// thread, the worker waiting for each box as the stamp boxes do.
class MensajesEnVentana : public ui::MessageBox {
public:
    explicit MensajesEnVentana(QObject *ventana) : m_ventana(ventana) {}
    void info(const QString &text, const QString &title) override
    {
        en([&](ui::MessageBox &m) { m.info(text, title); });
    }
    void warning(const QString &text, const QString &title) override
    {
        en([&](ui::MessageBox &m) { m.warning(text, title); });
    }
    void error(const QString &text, const QString &title) override
    {
        en([&](ui::MessageBox &m) { m.error(text, title); });
    }
    void plain(const QString &text, const QString &title) override
    {
        en([&](ui::MessageBox &m) { m.plain(text, title); });
    }
    bool question(const QString &text, const QString &title, bool defaultYes) override
    {
        bool r = defaultYes;
        en([&](ui::MessageBox &m) { r = m.question(text, title, defaultYes); });
        return r;
    }
    bool warningQuestion(const QString &text, const QString &title, bool defaultYes) override
    {
        bool r = defaultYes;
        en([&](ui::MessageBox &m) { r = m.warningQuestion(text, title, defaultYes); });
        return r;
    }
    bool plainQuestion(const QString &text, const QString &title, bool defaultYes) override
    {
        bool r = defaultYes;
        en([&](ui::MessageBox &m) { r = m.plainQuestion(text, title, defaultYes); });
        return r;
    }
    std::optional<QString> password(const QString &label, const QString &title) override
    {
        std::optional<QString> r;
        en([&](ui::MessageBox &m) { r = m.password(label, title); });
        return r;
    }

private:
    void en(const std::function<void(ui::MessageBox &)> &f)
    {
        QMetaObject::invokeMethod(
            m_ventana.data(), [&f] { f(ui::messages()); }, Qt::BlockingQueuedConnection);
    }
    QPointer<QObject> m_ventana;
};

} // namespace

frmImportacionDatos::frmImportacionDatos(db::Db &db, invoicing::ContextoCaptura ctx, QWidget *parent,
                                         const PerfilImportacion &perfil)
    : QWidget(parent), m_db(db), m_ctx(std::move(ctx)), m_perfil(perfil)
{
    setObjectName(QStringLiteral("frmImportacionDatos"));
    setWindowTitle(QStringLiteral("Importación de Datos "));
    cmbsucursal = new QComboBox(this);
    cmbDocumento = new QComboBox(this);
    txtSerie = new QComboBox(this);
    txtSerie->setEditable(true);
    txtNomArchivo = new QLineEdit(this);
    cmdArchivo = new QPushButton(QStringLiteral("Buscar"), this);
    cmdDescargarPlantilla = new QPushButton(QStringLiteral("Descargar Plantilla"), this);
    chkgarantia = new QCheckBox(QStringLiteral("Garantía"), this);
    CHKSERVICIO = new QCheckBox(QStringLiteral("Servicio"), this);
    CHKPROMOCION = new QCheckBox(QStringLiteral("Promoción"), this);
    CHKCUPON = new QCheckBox(QStringLiteral("Cupón"), this);
    CHKPAGARE = new QCheckBox(QStringLiteral("Pagaré"), this);
    ChkDesgloce = new QCheckBox(QStringLiteral("Desglose de impuesto por articulo"), this);
    chkdesgloceiva = new QCheckBox(QStringLiteral("Desglose de iva para contribuyentes genéricos"), this);
    chkAddendaPdf = new QCheckBox(QStringLiteral("Addenda"), this);
    chkReporteDetallado = new QCheckBox(QStringLiteral(" Incluir Detalles en PDF"), this);
    ListStatus = new QListWidget(this);
    barra = new QProgressBar(this);
    txtInforme = new QPlainTextEdit(this);
    txtInforme->setReadOnly(true);
    CmdGenerar = new QPushButton(QStringLiteral("Generar"), this);
    cmdGuardarInforme = new QPushButton(QStringLiteral("Guardar informe"), this);
    Command2 = new QPushButton(QStringLiteral("&Salir"), this);

    auto *forma = new QFormLayout;
    forma->addRow(QStringLiteral("Sucursal:"), cmbsucursal);
    forma->addRow(QStringLiteral("Documento:"), cmbDocumento);
    forma->addRow(QStringLiteral("Serie:"), txtSerie);
    auto *archivo = new QHBoxLayout;
    archivo->addWidget(txtNomArchivo);
    archivo->addWidget(cmdArchivo);
    archivo->addWidget(cmdDescargarPlantilla);
    forma->addRow(QStringLiteral("Archivo de Excel:"), archivo);
    auto *elementos = new QGroupBox(QStringLiteral("Indique los elementos adicionales que puede mostrar en el documentos "), this);
    auto *le = new QGridLayout(elementos);
    const QList<QCheckBox *> enMarco =
        m_perfil.todasLasCasillasEnMarco
            ? QList<QCheckBox *>{ChkDesgloce, CHKPAGARE, chkgarantia, chkdesgloceiva, CHKPROMOCION, CHKSERVICIO, CHKCUPON,
                                 chkAddendaPdf, chkReporteDetallado}
            : QList<QCheckBox *>{chkgarantia, CHKSERVICIO, CHKPROMOCION, CHKCUPON, CHKPAGARE};
    for (int i = 0; i < enMarco.size(); ++i)
        le->addWidget(enMarco[i], i / 3, i % 3);
    auto *botones = new QHBoxLayout;
    botones->addWidget(CmdGenerar);
    botones->addWidget(cmdGuardarInforme);
    botones->addStretch();
    botones->addWidget(Command2);
    auto *v = new QVBoxLayout(this);
    v->addLayout(forma);
    v->addWidget(elementos);
    for (QCheckBox *c : {ChkDesgloce, chkdesgloceiva, chkAddendaPdf, chkReporteDetallado})
        if (!enMarco.contains(c))
            v->addWidget(c);
    v->addWidget(barra);
    v->addWidget(ListStatus);
    v->addWidget(txtInforme);
    v->addLayout(botones);

    elegirArchivo = [this](QWidget *padre) {
        return QFileDialog::getOpenFileName(padre, QString(), m_ctx.carpetaPrograma + QLatin1Char('/'));
    };
    elegirInforme = [](QWidget *padre) {
        return QFileDialog::getSaveFileName(padre, QStringLiteral("Guardar informe"), QString(),
                                            QStringLiteral("Texto (*.txt)"));
    };
    contextoPac = [] { return stamping::ContextoPacDelSistema(nullptr); };

    // Handlers mapped deliberately: a programmatic change of the type refills
    // the series as the user's choice does.
    connect(cmbDocumento, &QComboBox::currentIndexChanged, this, [this] { aplicaTipo(); });
    // The user's choosing or typing of a series paints the three choices
    // white again; refilling the list does not.
    const auto blanco = [this] {
        for (QWidget *w : {static_cast<QWidget *>(cmbsucursal), static_cast<QWidget *>(cmbDocumento),
                           static_cast<QWidget *>(txtSerie)})
            w->setStyleSheet(kBlanco);
    };
    connect(txtSerie, &QComboBox::activated, this, blanco);
    connect(txtSerie->lineEdit(), &QLineEdit::textEdited, this, blanco);
    connect(cmdArchivo, &QPushButton::clicked, this, [this] { cmdArchivo_Click(); });
    connect(cmdDescargarPlantilla, &QPushButton::clicked, this, [this] { cmdDescargarPlantilla_Click(); });
    connect(CmdGenerar, &QPushButton::clicked, this, [this] { CmdGenerar_Click(); });
    connect(cmdGuardarInforme, &QPushButton::clicked, this, [this] { cmdGuardarInforme_Click(); });
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    // At the top, 100 twips from the left.
    ui::colocaEnEsquina(this, QPoint(100 / 15, 0));
    cargar();
}

qint64 frmImportacionDatos::TraeFolio(const QString &serie, QString *error)
{
    QString aviso, e;
    const qint64 folio = TraeFolioAprobado(m_db, cmbDocumento->currentText(), cmbsucursal->currentText(), serie, &aviso, &e);
    if (!aviso.isEmpty())
        ui::messages().warning(aviso, kTituloFoliosAprobados);
    if (error)
        *error = e;
    return folio;
}

void frmImportacionDatos::cmdDescargarPlantilla_Click()
{
    // The same server the catalogue import windows offer their templates
    // from; without one the template is written here.
    catalogs40::DescargaPlantilla d;
    d.servidor = servidorPlantillas;
    d.rutaServidor = kRutaPlantilla;
    d.archivo = QStringLiteral("PlantillaImportacionFacturasCFDi_V4.0.xlsx");
    d.abrirDireccion = abrirDireccion;
    d.elegirDestino = elegirDestino;
    d.escribe = [](const QString &ruta, QString *error) { return EscribePlantillaImportacion(ruta, error); };
    d.queEs = QStringLiteral("La plantilla de importación de documentos");
    d.nota = QStringLiteral("Trae una hoja por cada hoja que se importa, con sus columnas, y la hoja ") +
             kHojaNotasPlantilla + QStringLiteral(", que dice qué lleva cada hoja y cómo se escriben las columnas de "
                                                  "los catálogos y de los impuestos.");
    catalogs40::DescargarPlantilla(this, d);
}

void frmImportacionDatos::cargar()
{
    db::Query q = m_db.query(QStringLiteral("SELECT SUCURSAL FROM SUCURSALES"));
    while (q.next())
        cmbsucursal->addItem(q.text(QStringLiteral("SUCURSAL")));
    // Each element's box shows the company's flag; the run takes the texts.
    connect(chkdesgloceiva, &QCheckBox::toggled, this, [this](bool marcado) { m_pdesgloza = marcado ? 1 : 0; });
    db::Query v = m_db.query(QStringLiteral("SELECT * FROM VARSIS"));
    if (v.next()) {
        const std::pair<QCheckBox *, const char *> banderas[] = {
            {chkgarantia, "GARANTIA"}, {CHKSERVICIO, "SERVICIO"}, {CHKPROMOCION, "PROMOCIONES"}, {CHKCUPON, "CUPONES"}};
        for (const auto &[caja, columna] : banderas)
            if (!v.isNull(QLatin1String(columna)))
                caja->setChecked(v.integer(QLatin1String(columna)) != 0);
        if (!v.isNull(QStringLiteral("PAGARE")) && v.integer(QStringLiteral("PAGARE")) != 0)
            CHKPAGARE->setChecked(true);
        if (!v.isNull(QStringLiteral("DESGLOCE"))) {
            m_pdesgloza = qint16(v.integer(QStringLiteral("DESGLOCE")));
            chkdesgloceiva->setChecked(m_pdesgloza == 1);
        }
    }
    v = db::Query();
    LeerTextosEmpresa(m_db, m_textos);
    // The layouts read the program-wide detail switch: on when the window opens.
    connect(chkReporteDetallado, &QCheckBox::toggled, this,
            [](bool marcado) { shell::sistema().ReporteDetallado = marcado ? 1 : 0; });
    chkReporteDetallado->setChecked(true);
    shell::sistema().ReporteDetallado = 1;
    for (const TipoImportado &t : m_perfil.tipos)
        if (t.enLista)
            cmbDocumento->addItem(t.nombre);
    aplicaTipo();
}

void frmImportacionDatos::aplicaTipo()
{
    const bool factura = cmbDocumento->currentIndex() == 0;
    for (QCheckBox *c : {chkgarantia, CHKSERVICIO, CHKPROMOCION, CHKCUPON, CHKPAGARE})
        c->setEnabled(factura);
    LlenarSeries();
}

void frmImportacionDatos::LlenarSeries()
{
    txtSerie->clear();
    txtSerie->setEditText(QString());
    const TipoImportado *t = m_perfil.tipo(cmbDocumento->currentText());
    if (!t)
        return;
    db::Query q = m_db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE %1 AND TIPO_DOCUMENTO = ?")
                                 .arg(db::Dialect::equalsPadded(QStringLiteral("SUCURSAL"))),
                             {cmbsucursal->currentText(), t->clafiel});
    while (q.next()) {
        const QString s = q.text(QStringLiteral("SERIE"));
        txtSerie->addItem(s.trimmed().isEmpty() ? QStringLiteral(" ") : s);
    }
    txtSerie->setCurrentIndex(-1);
}

bool frmImportacionDatos::ValidarSeleccion()
{
    const std::pair<QWidget *, QString> campos[] = {
        {cmbsucursal, cmbsucursal->currentText()},
        {cmbDocumento, cmbDocumento->currentText()},
        {txtSerie, txtSerie->currentText()},
    };
    const QString mensajes[] = {
        QStringLiteral("Seleccione una Sucursal para realizar la Importación de Documentos."),
        QStringLiteral("Seleccione un Tipo de Documento para realizar la Importación de Documentos."),
        QStringLiteral("Seleccione un Tipo de Serie para realizar la Importación de Documentos."),
    };
    for (int i = 0; i < 3; ++i)
        if (campos[i].second.isEmpty()) {
            campos[i].first->setStyleSheet(kAmarillo);
            ui::messages().warning(mensajes[i]);
            return false;
        }
    return true;
}

void frmImportacionDatos::cmdArchivo_Click()
{
    if (!ValidarSeleccion())
        return;
    const QString f = elegirArchivo(this);
    if (!f.isEmpty())
        txtNomArchivo->setText(f);
}

void frmImportacionDatos::CmdGenerar_Click()
{
    if (m_corriendo)
        return;
    m_corriendo = true;
    ui::marcaCorridaEnCurso(this, true);
    // The run holds the window: nothing the user can touch is live until it
    // ends, each control then as it was.
    const QPointer<QWidget> foco = focusWidget();
    QList<QPair<QPointer<QWidget>, bool>> entradas;
    for (QWidget *w : std::initializer_list<QWidget *>{cmbsucursal, cmbDocumento, txtSerie, txtNomArchivo, cmdArchivo,
                                                       cmdDescargarPlantilla, CmdGenerar, cmdGuardarInforme, Command2,
                                                       chkgarantia, CHKSERVICIO, CHKPROMOCION, CHKCUPON, CHKPAGARE,
                                                       ChkDesgloce, chkdesgloceiva, chkAddendaPdf, chkReporteDetallado}) {
        entradas.append({QPointer<QWidget>(w), w->isEnabled()});
        w->setEnabled(false);
    }
    const auto libera = [this, &entradas, &foco] {
        for (const auto &[w, activa] : std::as_const(entradas))
            if (w)
                w->setEnabled(activa);
        if (foco)
            foco->setFocus();
        m_corriendo = false;
        ui::marcaCorridaEnCurso(this, false);
    };
    txtInforme->clear();

    OpcionesImportacion o;
    o.archivo = txtNomArchivo->text();
    o.tipo = cmbDocumento->currentText();
    o.sucursal = cmbsucursal->currentText();
    o.serie = txtSerie->currentText();
    o.desglose = m_pdesgloza;
    o.desgloseArticulo = ChkDesgloce->isChecked() ? 1 : 0;
    o.incluirAddenda = chkAddendaPdf->isChecked() ? 1 : 0;
    ContextoImportacion c;
    c.usuario = m_ctx.usuario;
    c.nombrePC = m_ctx.nombrePC;
    c.carpetaPrograma = m_ctx.carpetaPrograma;
    c.pac = contextoPac();
    c.pac.ventana = nullptr; // no wait window from the worker
    c.garantia = m_textos.garantia;
    c.servicio = m_textos.servicio;
    c.promocion = m_textos.promocion;
    c.cupon = m_textos.cupon;
    c.pagare = m_textos.pagare;

    // The worker gets its own connection to the same database.
    const db::ConnectionSettings ajustes = m_db.settings();
    const QString base = m_db.currentDatabase(), central = m_db.centralDatabase();
    std::optional<signing::ProteccionClave> proteccion;
    if (m_ctx.series)
        proteccion = m_ctx.series->proteccion();
    const QString carpeta = m_ctx.carpetaPrograma;
    // The series' certificate is checked by the run once its inputs and
    // series passed; its messages are windows, shown on this thread.
    if (m_ctx.certificadoVencido)
        c.certificadoVencido = [yo = QPointer<frmImportacionDatos>(this)](const QString &serie) {
            bool vencido = true;
            QMetaObject::invokeMethod(
                yo.data(), [yo, serie, &vencido] { vencido = yo && yo->m_ctx.certificadoVencido(serie); },
                Qt::BlockingQueuedConnection);
            return vencido;
        };
    // Status lines and refused stamps reach the window as they happen; the
    // worker waits for each, so a box is closed before the next document.
    QPointer<frmImportacionDatos> yo = this;
    c.limpiarEstado = [yo] {
        QMetaObject::invokeMethod(
            yo.data(), [yo] { if (yo) yo->ListStatus->clear(); }, Qt::BlockingQueuedConnection);
    };
    c.estado = [yo](const QString &linea) {
        QMetaObject::invokeMethod(
            yo.data(), [yo, linea] { if (yo) yo->AgregarEstado(linea); }, Qt::BlockingQueuedConnection);
    };
    c.avisoTimbre = [yo](const QString &mensaje) {
        QMetaObject::invokeMethod(
            yo.data(), [mensaje] { ui::messages().warning(mensaje, QStringLiteral("NuvCFDIF")); },
            Qt::BlockingQueuedConnection);
    };
    const PerfilImportacion &perfil = m_perfil;
    barra->setRange(0, 0);
    QPointer<QProgressBar> b = barra;
    std::atomic<bool> cerrar{false};
    ResultadoImportacion resultado;
    QString fallo;
    MensajesEnVentana enVentana(this);
    QThread *hilo = QThread::create([&] {
        ui::DesvioDelHilo canal(enVentana);
        auto conexion = db::openSecondConnection(ajustes, central, base, &fallo);
        if (!conexion)
            return;
        std::unique_ptr<signing::RegistroSeries> series;
        if (proteccion)
            series = std::make_unique<signing::RegistroSeries>(*conexion, carpeta, *proteccion);
        ContextoImportacion cc = c;
        cc.series = series.get();
        cc.progreso = [b, &cerrar](int hechos, int total, const QString &texto) {
            QMetaObject::invokeMethod(
                b.data(),
                [b, hechos, total, texto] {
                    if (!b)
                        return;
                    b->setRange(0, std::max(total, 1));
                    b->setValue(hechos);
                    b->setFormat(texto + QStringLiteral(" (%v/%m)"));
                },
                Qt::QueuedConnection);
            return !cerrar.load();
        };
        resultado = Importar(*conexion, perfil, o, cc);
    });
    QEventLoop espera;
    connect(hilo, &QThread::finished, &espera, &QEventLoop::quit);
    hilo->start();
    if (!hilo->isFinished())
        espera.exec();
    // The program is ending under the run (its event loops were told to
    // leave, so no box waits any more): the run stops before its next
    // document and is answered until it ends, never waited for unanswered.
    // What it saved and did not generate is finished by importing the
    // workbook again.
    if (!hilo->isFinished()) {
        cerrar = true;
        while (!hilo->wait(QDeadlineTimer(20)))
            QCoreApplication::processEvents();
    }
    hilo->wait();
    delete hilo;
    // Closing is refused during the run, but an owner going away still
    // destroys the window: the run's work is saved, nothing is left to show.
    if (!yo)
        return;

    m_ultimo = resultado;
    barra->setRange(0, 1);
    barra->setValue(1);
    if (!fallo.isEmpty()) {
        ui::messages().error(fallo, kTituloImportacion);
    } else if (resultado.certificadoVencido) {
        libera();
        return;
    } else if (resultado.mensajeEntrada == kMsgSinFoliacion) {
        ui::messages().plain(resultado.mensajeEntrada);
    } else if (!resultado.mensajeEntrada.isEmpty()) {
        ui::messages().info(resultado.mensajeEntrada, kTituloImportacion);
    } else {
        txtInforme->setPlainText(resultado.informe());
        txtNomArchivo->clear();
        ui::messages().info(resultado.resumen(), kTituloResumen);
        // A run that reached the workbook starts again from "Buscar".
        libera();
        cmdArchivo->setFocus();
        return;
    }
    libera();
}

void frmImportacionDatos::closeEvent(QCloseEvent *e)
{
    if (m_corriendo)
        e->ignore();
    else
        QWidget::closeEvent(e);
}

void frmImportacionDatos::AgregarEstado(const QString &texto)
{
    ui::agregaAlFinal(ListStatus, texto);
}

void frmImportacionDatos::cmdGuardarInforme_Click()
{
    const QString ruta = elegirInforme(this);
    if (ruta.isEmpty())
        return;
    QString e;
    if (!GuardarInforme(m_ultimo, ruta, &e))
        ui::messages().warning(QStringLiteral("No se pudo guardar el informe: ") + e, kTituloImportacion);
}

void registerImportacionWindows()
{
    shell::ventanas().registrar(QStringLiteral("frmImportacionDatos"), [](QWidget *parent) -> QWidget * {
        db::Db *db = shell::sistema().db();
        return db ? new frmImportacionDatos(*db, invoicing::ContextoCapturaDelSistema(*db), parent) : nullptr;
    });
}

} // namespace nuv::importacion
