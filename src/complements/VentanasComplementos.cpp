#include "complements/VentanasComplementos.h"

#include "shell/core/HoraMexico.h"
#include "complements/EntidadesINE.h"
#include "complements/IEDU.h"
#include "complements/VehiculoUsado.h"
#include "invoicing/frmFacturar.h"
#include "lines/CampoNumerico.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/Comandos.h"
#include "ui_frmComplementoIEDU.h"
#include "ui_frmComplementoINE.h"
#include "ui_frmComplementoVehiculosUsados.h"
#include "ui_frmImpLocales.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

#include <algorithm>
#include <functional>
#include <iterator>

namespace nuv::complements {

using text::Decimal;

namespace {

invoicing::frmFacturar *factura()
{
    return invoicing::frmFacturar::abierta();
}

QString usuario()
{
    invoicing::frmFacturar *f = factura();
    return f ? f->usuario() : shell::sistema().UsuarioActual;
}

void rechaza(const RechazoCaptura &r, QWidget *ventana)
{
    // A refusal with a title of its own carries the warning icon; one without
    // is a plain box.
    if (r.titulo.isEmpty())
        ui::messages().plain(r.mensaje);
    else
        ui::messages().warning(r.mensaje, r.titulo);
    if (!r.campo.isEmpty())
        if (auto *w = ventana->findChild<QWidget *>(r.campo))
            w->setFocus();
}

void fallaBase(const QString &error)
{
    ui::messages().error(QStringLiteral("Ha ocurrido un error, intentelo nuevamente\n") + error);
}

// A list of fixed entries with none chosen.
void llenaLista(QComboBox *c, const QStringList &entradas)
{
    c->addItems(entradas);
    c->setCurrentIndex(-1);
}

class FiltroMayusculas final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *o, QEvent *ev) override
    {
        if (ev->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(ev);
        const QString t = k->text();
        if (t.isEmpty() || !t.at(0).isPrint() || t.toUpper() == t
            || (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        static_cast<QLineEdit *>(o)->insert(t.toUpper());
        return true;
    }
};

// Runs its action each time the watched field loses the focus, changed or not.
class AlSalir final : public QObject {
public:
    AlSalir(QObject *campo, std::function<void()> accion) : QObject(campo), m_accion(std::move(accion))
    {
        campo->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *ev) override
    {
        if (ev->type() == QEvent::FocusOut)
            m_accion();
        return false;
    }

private:
    std::function<void()> m_accion;
};

// Typed letters go in upper case; pasted text keeps its own.
void enMayusculas(QLineEdit *e)
{
    e->installEventFilter(new FiltroMayusculas(e));
}

// The grid always has a selected row: the first line until the user picks
// another.
int filaElegida(QTableWidget *g)
{
    return std::max(0, g->currentRow());
}

} // namespace

// ------------------------------------------------------------------ local taxes

frmImpLocales::frmImpLocales(db::Db &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    Ui::frmImpLocales f;
    f.setupUi(this);
    txtDescTraslados = f.txtDescTraslados;
    TDBNTasaTraslados = f.TDBNTasaTraslados;
    TDBNImporteTraslado = f.TDBNImporteTraslado;
    cmdAgregarTraslados = f.cmdAgregarTraslados;
    txtDescRetencion = f.txtDescRetencion;
    TDBNTasaRetencion = f.TDBNTasaRetencion;
    TDBNImporteRetencion = f.TDBNImporteRetencion;
    cmdAgregarRetenciones = f.cmdAgregarRetenciones;
    MSFGImpLocales = f.MSFGImpLocales;
    cmdModificarPartida = f.cmdModificarPartida;
    cmdEliminaParitda = f.cmdEliminaParitda;
    TDBNTotalTraslados = f.TDBNTotalTraslados;
    TDBNTotalRetencion = f.TDBNTotalRetencion;
    txtVersion = f.txtVersion;
    cmdAlmacenar = f.cmdAlmacenar;
    cmdSalir = f.cmdSalir;
    MSFGImpLocales->setColumnHidden(0, true);
    // 1380 and 1413 twips at 15 twips a pixel.
    MSFGImpLocales->setColumnWidth(1, 92);
    for (int c = 2; c <= 4; ++c)
        MSFGImpLocales->setColumnWidth(c, 94);

    connect(cmdAgregarTraslados, &QPushButton::clicked, this, [this] { agregar(true); });
    connect(cmdAgregarRetenciones, &QPushButton::clicked, this, [this] { agregar(false); });
    connect(cmdModificarPartida, &QPushButton::clicked, this, &frmImpLocales::modificarPartida);
    connect(cmdEliminaParitda, &QPushButton::clicked, this, &frmImpLocales::eliminarPartida);
    connect(cmdAlmacenar, &QPushButton::clicked, this, &frmImpLocales::almacenar);
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
    // Leaving a rate box works out its amount again, even with the rate unchanged.
    for (const bool traslado : {true, false}) {
        lines::CampoNumerico *tasa = traslado ? TDBNTasaTraslados : TDBNTasaRetencion;
        connect(tasa, &lines::CampoNumerico::valorEditado, this, [this, traslado] { tasaValidada(traslado); });
        new AlSalir(tasa, [this, tasa, traslado] {
            if (!tasa->confirma())
                tasaValidada(traslado);
        });
    }
    connect(TDBNImporteTraslado, &lines::CampoNumerico::valorEditado, this,
            [this](const Decimal &v) { publicaTotales(v, true); });
    connect(TDBNImporteRetencion, &lines::CampoNumerico::valorEditado, this,
            [this](const Decimal &v) { publicaTotales(v, false); });

    // Each opening starts from what the capture stored.
    m_llave = {factura() ? factura()->FolioTempImpLocales : 0, usuario()};
    QString error;
    if (!m_captura.cargar(m_db, m_llave, &error))
        fallaBase(error);
    mostrar();
    shell::sistema().TotalTrasladosLocales = m_captura.totalTraslados().toString();
    shell::sistema().TotalRetencionesLocales = m_captura.totalRetenciones().toString();
}

void frmImpLocales::mostrar()
{
    const auto &lineas = m_captura.lineas();
    // One empty row stays while there are no lines.
    MSFGImpLocales->setRowCount(std::max<qsizetype>(1, lineas.size()));
    MSFGImpLocales->clearContents();
    for (int r = 0; r < lineas.size(); ++r) {
        const LineaImpLocal &l = lineas.at(r);
        const QStringList celdas{QString(), l.tipo, l.descripcion, l.tasa.toString(),
                                 text::Format(l.importe, QStringLiteral("$###,###,##0.00"))};
        for (int c = 0; c < celdas.size(); ++c)
            MSFGImpLocales->setItem(r, c, new QTableWidgetItem(celdas.at(c)));
    }
    TDBNTotalTraslados->setValor(m_captura.totalTraslados());
    TDBNTotalRetencion->setValor(m_captura.totalRetenciones());
}

void frmImpLocales::publicaTotales(const Decimal &enCaptura, bool traslado)
{
    if (traslado)
        shell::sistema().TotalTrasladosLocales = (m_captura.totalTraslados() + enCaptura).toString();
    else
        shell::sistema().TotalRetencionesLocales = (m_captura.totalRetenciones() + enCaptura).toString();
}

void frmImpLocales::tasaValidada(bool traslado)
{
    lines::CampoNumerico *tasa = traslado ? TDBNTasaTraslados : TDBNTasaRetencion;
    lines::CampoNumerico *importe = traslado ? TDBNImporteTraslado : TDBNImporteRetencion;
    Decimal subtotal;
    if (invoicing::frmFacturar *f = factura())
        lines::CampoNumerico::leeTexto(f->tdbSubtotal->text(), subtotal);
    importe->setValor(CapturaImpLocales::importeDeTasa(tasa->valor(), subtotal));
    publicaTotales(importe->valor(), traslado);
}

void frmImpLocales::agregar(bool traslado)
{
    QLineEdit *desc = traslado ? txtDescTraslados : txtDescRetencion;
    lines::CampoNumerico *tasa = traslado ? TDBNTasaTraslados : TDBNTasaRetencion;
    lines::CampoNumerico *importe = traslado ? TDBNImporteTraslado : TDBNImporteRetencion;
    tasa->confirma();
    importe->confirma();
    m_captura.agregar(traslado ? kTraslados : kRetenciones, desc->text(), tasa->valor(), importe->valor());
    desc->clear();
    tasa->setValor(Decimal());
    importe->setValor(Decimal());
    mostrar();
}

void frmImpLocales::modificarPartida()
{
    const auto l = m_captura.modificar(filaElegida(MSFGImpLocales));
    if (!l)
        return;
    const bool t = l->esTraslado();
    (t ? txtDescTraslados : txtDescRetencion)->setText(l->descripcion);
    (t ? TDBNTasaTraslados : TDBNTasaRetencion)->setValor(l->tasa);
    (t ? TDBNImporteTraslado : TDBNImporteRetencion)->setValor(l->importe);
    mostrar();
}

void frmImpLocales::eliminarPartida()
{
    const bool modificando = m_captura.modificando() >= 0;
    const auto aviso = m_captura.eliminar(filaElegida(MSFGImpLocales));
    if (!modificando) {
        mostrar();
        shell::sistema().TotalTrasladosLocales = m_captura.totalTraslados().toString();
        shell::sistema().TotalRetencionesLocales = m_captura.totalRetenciones().toString();
    }
    if (aviso) {
        if (modificando)
            ui::messages().warning(aviso->mensaje, aviso->titulo);
        else
            ui::messages().info(aviso->mensaje, aviso->titulo);
    }
}

void frmImpLocales::closeEvent(QCloseEvent *e)
{
    // Left without "Guardar" (or after it): the invoice's totals carry what
    // is staged, never an amount typed or removed here but not stored.
    CapturaImpLocales guardado;
    guardado.cargar(m_db, m_llave);
    shell::sistema().TotalTrasladosLocales = guardado.totalTraslados().toString();
    shell::sistema().TotalRetencionesLocales = guardado.totalRetenciones().toString();
    if (invoicing::frmFacturar *f = factura())
        f->CalcularTotales();
    QWidget::closeEvent(e);
}

bool frmImpLocales::almacenar()
{
    QString error;
    m_llave.usuario = usuario();
    if (!m_captura.guardar(m_db, m_llave, txtVersion->text(), &error)) {
        fallaBase(error);
        return false;
    }
    shell::sistema().TotalTrasladosLocales = m_captura.totalTraslados().toString();
    shell::sistema().TotalRetencionesLocales = m_captura.totalRetenciones().toString();
    // Stored: the words name only pesos, dollars and euros, up to nine
    // digits, already while the notice is up and again after closing (which
    // recomputes the invoice by its own rule).
    const auto letra = [this] {
        if (invoicing::frmFacturar *f = factura())
            f->txtImporteLetra->setText(ImporteLetraImpLocales(f->documento().total, f->txtMoneda->currentText()));
    };
    if (invoicing::frmFacturar *f = factura()) {
        f->FolioTempImpLocales = m_llave.folioTemp;
        f->CalcularTotales();
        letra();
    }
    ui::messages().plain(QStringLiteral("Información de Impuestos Locales Almacenada."));
    invoicing::frmFacturar *f = factura();
    close();
    if (f)
        f->txtImporteLetra->setText(ImporteLetraImpLocales(f->documento().total, f->txtMoneda->currentText()));
    return true;
}

// ------------------------------------------------------------------ INE

frmComplementoINE::frmComplementoINE(db::Db &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    Ui::frmComplementoINE f;
    f.setupUi(this);
    cmboperacion = f.cmboperacion;
    cmbcomite = f.cmbcomite;
    txtcontabilidad = f.txtcontabilidad;
    cmbentidad = f.cmbentidad;
    cmbambito = f.cmbambito;
    txtclaveContabilidad = f.txtclaveContabilidad;
    cmdRegistrar = f.cmdRegistrar;
    cmdElimina = f.cmdElimina;
    MSFlexGridINE = f.MSFlexGridINE;
    cmdAceptar = f.cmdAceptar;
    cmdCancelar = f.cmdCancelar;
    llenaLista(cmboperacion, TiposProcesoINE());
    llenaLista(cmbcomite, TiposComiteINE());
    llenaLista(cmbentidad, EntradasEntidadINE());
    llenaLista(cmbambito, AmbitosINE());
    // 2000, 3600 and 2600 twips at 15 twips a pixel.
    for (const auto &[columna, ancho] : {std::pair{0, 133}, std::pair{1, 240}, std::pair{2, 173}})
        MSFlexGridINE->setColumnWidth(columna, ancho);

    connect(cmboperacion, &QComboBox::activated, this, [this] {
        leeCampos();
        m_captura.procesoElegido(cmboperacion->currentText());
        muestraEstado();
    });
    connect(cmbcomite, &QComboBox::activated, this, [this] {
        leeCampos();
        m_captura.comiteElegido(cmbcomite->currentText());
        muestraEstado();
    });
    connect(cmdRegistrar, &QPushButton::clicked, this, &frmComplementoINE::registrar);
    connect(cmdElimina, &QPushButton::clicked, this, &frmComplementoINE::eliminar);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmComplementoINE::agregarAFactura);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmComplementoINE::cancelar);
    m_llave = {factura() ? factura()->FolioTempINE : 0, usuario()};
}

void frmComplementoINE::leeCampos()
{
    m_captura.proceso = cmboperacion->currentText();
    m_captura.comite = cmbcomite->currentText();
    m_captura.contabilidad = txtcontabilidad->text();
    m_captura.entidad = cmbentidad->currentText();
    m_captura.ambito = cmbambito->currentText();
    m_captura.claveContabilidad = txtclaveContabilidad->text();
}

void frmComplementoINE::muestraEstado()
{
    const auto pon = [](QComboBox *c, const QString &t) { c->setCurrentIndex(c->findText(t)); };
    pon(cmbcomite, m_captura.comite);
    txtcontabilidad->setText(m_captura.contabilidad);
    pon(cmbentidad, m_captura.entidad);
    pon(cmbambito, m_captura.ambito);
    txtclaveContabilidad->setText(m_captura.claveContabilidad);
    const auto &h = m_captura.habilitados;
    cmbcomite->setEnabled(h.comite);
    txtcontabilidad->setEnabled(h.contabilidad);
    for (QWidget *w : {static_cast<QWidget *>(cmbentidad), static_cast<QWidget *>(cmbambito),
                       static_cast<QWidget *>(txtclaveContabilidad), static_cast<QWidget *>(cmdRegistrar),
                       static_cast<QWidget *>(cmdElimina)})
        w->setEnabled(h.lineas);
    const auto &lineas = m_captura.lineas();
    MSFlexGridINE->setRowCount(std::max<qsizetype>(1, lineas.size()));
    MSFlexGridINE->clearContents();
    for (int r = 0; r < lineas.size(); ++r) {
        MSFlexGridINE->setItem(r, 0, new QTableWidgetItem(lineas.at(r).entidad));
        MSFlexGridINE->setItem(r, 1, new QTableWidgetItem(lineas.at(r).ambito));
        MSFlexGridINE->setItem(r, 2, new QTableWidgetItem(lineas.at(r).idContabilidad));
    }
}

void frmComplementoINE::registrar()
{
    leeCampos();
    m_captura.registrar();
    muestraEstado();
    cmbentidad->setFocus();
}

void frmComplementoINE::eliminar()
{
    leeCampos();
    const auto aviso = m_captura.eliminar(filaElegida(MSFlexGridINE));
    muestraEstado();
    if (aviso)
        ui::messages().info(aviso->mensaje, aviso->titulo);
}

bool frmComplementoINE::agregarAFactura()
{
    leeCampos();
    if (const auto r = m_captura.puedeAgregar()) {
        rechaza(*r, this);
        return false;
    }
    QString error;
    m_llave.usuario = usuario();
    if (!m_captura.guardarTemporal(m_db, m_llave, &error)) {
        fallaBase(error);
        return false;
    }
    if (invoicing::frmFacturar *f = factura())
        f->FolioTempINE = m_llave.folioTemp;
    close();
    return true;
}

void frmComplementoINE::cancelar()
{
    // The document goes without INE: what this capture staged goes too.
    m_llave.usuario = usuario();
    LiberaCaptura(m_db, TablaTempRegINE().nombre, m_llave);
    m_llave.folioTemp = 0;
    if (invoicing::frmFacturar *f = factura()) {
        f->FolioTempINE = 0;
        f->txtComplementos->setCurrentIndex(-1); // no complement chosen: an empty text
    }
    close();
}

// ------------------------------------------------------------------ used vehicles

frmComplementoVehiculosUsados::frmComplementoVehiculosUsados(db::Db &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    Ui::frmComplementoVehiculosUsados f;
    f.setupUi(this);
    txtVersion = f.txtVersion;
    tdbMontoAdquisicion = f.tdbMontoAdquisicion;
    TDBNMontoEnajenacion = f.TDBNMontoEnajenacion;
    txtClaveVehicular = f.txtClaveVehicular;
    txtMarca = f.txtMarca;
    txtTipo = f.txtTipo;
    txtModelo = f.txtModelo;
    txtNumMotor = f.txtNumMotor;
    txtNumSerie = f.txtNumSerie;
    txtNIV = f.txtNIV;
    TDBNValor = f.TDBNValor;
    chkAduana = f.chkAduana;
    txtNumAduana = f.txtNumAduana;
    DTPFecha = f.DTPFecha;
    txtAduana = f.txtAduana;
    cmdAceptar = f.cmdAceptar;
    cmdCancelar = f.cmdCancelar;
    DTPFecha->setDate(shell::HoyMexico());

    connect(chkAduana, &QCheckBox::clicked, this, &frmComplementoVehiculosUsados::aduanaMarcada);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmComplementoVehiculosUsados::agregar);
    connect(cmdCancelar, &QPushButton::clicked, this, &QWidget::close);

    // A new capture of the complement: what this invoice staged before goes.
    m_llave = {factura() ? factura()->FolioTempVehiculoUsado : 0, usuario()};
    QString error;
    if (!BorrarTempVehiculoUsado(m_db, m_llave, &error))
        fallaBase(error);
}

void frmComplementoVehiculosUsados::aduanaMarcada(bool marcada)
{
    if (!marcada) {
        BorrarTempInfoAduanera(m_db, m_llave);
        txtNumAduana->clear();
        txtAduana->clear();
    }
    for (QWidget *w : {static_cast<QWidget *>(txtNumAduana), static_cast<QWidget *>(txtAduana),
                       static_cast<QWidget *>(DTPFecha)})
        w->setEnabled(marcada);
}

bool frmComplementoVehiculosUsados::agregar()
{
    for (lines::CampoNumerico *n : {tdbMontoAdquisicion, TDBNMontoEnajenacion, TDBNValor})
        n->confirma();
    DatosVehiculoUsado d;
    d.version = txtVersion->text();
    d.montoAdquisicion = tdbMontoAdquisicion->valor();
    d.montoEnajenacion = TDBNMontoEnajenacion->valor();
    d.claveVehicular = txtClaveVehicular->text();
    d.marca = txtMarca->text();
    d.tipo = txtTipo->text();
    d.modelo = txtModelo->text();
    d.numeroMotor = txtNumMotor->text();
    d.numeroSerie = txtNumSerie->text();
    d.niv = txtNIV->text();
    d.valor = TDBNValor->valor();
    d.conAduana = chkAduana->isChecked();
    d.numeroAduana = txtNumAduana->text();
    d.fecha = DTPFecha->date();
    d.aduana = txtAduana->text();
    if (const auto r = ValidarVehiculoUsado(d)) {
        rechaza(*r, this);
        return false;
    }
    QString error;
    m_llave.usuario = usuario();
    if (!GuardarTempVehiculoUsado(m_db, m_llave, d, shell::sistema().NombrePC, &error)) {
        fallaBase(error);
        return false;
    }
    if (invoicing::frmFacturar *f = factura())
        f->FolioTempVehiculoUsado = m_llave.folioTemp;
    if (ui::messages().plainQuestion(QStringLiteral("Registro Almacenado Correctamente. De Click en Aceptar para continuar"),
                                     QStringLiteral("Acerca de..")))
        close();
    return true;
}

// ------------------------------------------------------------------ IEDU

frmComplementoIEDU::frmComplementoIEDU(db::Db &db, QWidget *parent) : QWidget(parent), m_db(db)
{
    Ui::frmComplementoIEDU f;
    f.setupUi(this);
    TxtNomAlm = f.TxtNomAlm;
    TxtCurp = f.TxtCurp;
    CmbNEducativo = f.CmbNEducativo;
    TxtAutRtvoe = f.TxtAutRtvoe;
    TxtRfcPago = f.TxtRfcPago;
    txtVersion = f.txtVersion;
    cmdAceptar = f.cmdAceptar;
    cmdCancelar = f.cmdCancelar;
    llenaLista(CmbNEducativo, NivelesEducativos());
    CmbNEducativo->setCompleter(nullptr); // the level is checked as typed, not as Qt completes it
    CmbNEducativo->setEditText(QString());
    for (QLineEdit *e : {TxtNomAlm, TxtCurp, TxtRfcPago})
        enMayusculas(e);
    cmdAceptar->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    connect(cmdAceptar, &QPushButton::clicked, this, &frmComplementoIEDU::agregar);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmComplementoIEDU::cancelar);
    cmdAceptar->setFocus();
}

bool frmComplementoIEDU::agregar()
{
    DatosIEDU d;
    d.version = txtVersion->text();
    d.nombreAlumno = TxtNomAlm->text();
    d.curp = TxtCurp->text();
    d.nivelEducativo = CmbNEducativo->currentText();
    d.autRVOE = TxtAutRtvoe->text();
    d.rfcPago = TxtRfcPago->text();
    if (const auto r = ValidarIEDU(d)) {
        rechaza(*r, this);
        return false;
    }
    QString error;
    LlaveCaptura llave{factura() ? factura()->FolioTempIEDU : 0, usuario()};
    if (llave.vacia())
        llave.folioTemp = NuevoFolioTempIEDU(m_db, llave.usuario, &error);
    if (llave.vacia() || !StageIEDU(m_db, llave, d, &error)) {
        fallaBase(error);
        return false;
    }
    if (invoicing::frmFacturar *f = factura())
        f->FolioTempIEDU = llave.folioTemp;
    close();
    return true;
}

void frmComplementoIEDU::cancelar()
{
    if (invoicing::frmFacturar *f = factura()) {
        f->txtComplementos->setCurrentIndex(-1); // no complement chosen: an empty text
    }
    close();
}

void registerComplementWindows()
{
    shell::RegistroVentanas &r = shell::ventanas();
    const auto con = [](auto crear) {
        return [crear](QWidget *parent) -> QWidget * {
            db::Db *db = shell::sistema().db();
            return db ? crear(*db, parent) : nullptr;
        };
    };
    r.registrar(QStringLiteral("frmImpLocales"),
                con([](db::Db &db, QWidget *p) -> QWidget * { return new frmImpLocales(db, p); }));
    r.registrar(QStringLiteral("frmComplementoINE"),
                con([](db::Db &db, QWidget *p) -> QWidget * { return new frmComplementoINE(db, p); }));
    r.registrar(QStringLiteral("frmComplementoVehiculosUsados"),
                con([](db::Db &db, QWidget *p) -> QWidget * { return new frmComplementoVehiculosUsados(db, p); }));
    r.registrar(QStringLiteral("frmComplementoIEDU"),
                con([](db::Db &db, QWidget *p) -> QWidget * { return new frmComplementoIEDU(db, p); }));
}

} // namespace nuv::complements
