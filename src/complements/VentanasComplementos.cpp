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

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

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

template <typename T>
T *nombrado(T *w, const char *nombre)
{
    w->setObjectName(QString::fromLatin1(nombre));
    return w;
}

QLineEdit *texto(const char *nombre, int largo = 0, const QString &inicial = {})
{
    auto *e = nombrado(new QLineEdit(inicial), nombre);
    if (largo > 0)
        e->setMaxLength(largo);
    return e;
}

// A box that edits its value in `edicion`, rounded to `decimales`, and
// shows it in `vista` while it does not have the focus.
lines::CampoNumerico *numerico(const char *nombre, const QString &edicion, const QString &vista, int decimales,
                               const Decimal &limite)
{
    auto *n = nombrado(new lines::CampoNumerico(edicion, -limite, limite), nombre);
    n->setDecimales(decimales);
    n->setMascaraVista(vista);
    return n;
}

QPushButton *boton(const char *nombre, const QString &texto)
{
    return nombrado(new QPushButton(texto), nombre);
}

QComboBox *lista(const char *nombre, const QStringList &entradas)
{
    auto *c = nombrado(new QComboBox, nombre);
    c->addItems(entradas);
    c->setCurrentIndex(-1);
    return c;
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
    setObjectName(QStringLiteral("frmImpLocales"));
    setWindowTitle(QStringLiteral("Impuestos Locales"));
    const Decimal limite = Decimal::fromString(QStringLiteral("99999999999.9999"));
    // Every box edits two decimals and shows its own mask when left.
    const QString edicion = QStringLiteral("0.00");
    const QString mascaraTasa = QStringLiteral("##,###,###,##0.00##");
    const QString mascaraImporte = QStringLiteral("$##,###,###,##0.00##");
    const auto local = [&](const char *nombre, const QString &vista) {
        return numerico(nombre, edicion, vista, 2, limite);
    };
    txtDescTraslados = texto("txtDescTraslados");
    TDBNTasaTraslados = local("TDBNTasaTraslados", mascaraTasa);
    TDBNImporteTraslado = local("TDBNImporteTraslado", mascaraImporte);
    cmdAgregarTraslados = boton("cmdAgregarTraslados", QStringLiteral("Agregar"));
    txtDescRetencion = texto("txtDescRetencion");
    TDBNTasaRetencion = local("TDBNTasaRetencion", mascaraTasa);
    TDBNImporteRetencion = local("TDBNImporteRetencion", mascaraImporte);
    cmdAgregarRetenciones = boton("cmdAgregarRetenciones", QStringLiteral("Agregar"));
    MSFGImpLocales = nombrado(new QTableWidget(0, 5), "MSFGImpLocales");
    MSFGImpLocales->setHorizontalHeaderLabels(
        {QString(), QStringLiteral("Tipo"), QStringLiteral("Descripcion"), QStringLiteral("Tasa"), QStringLiteral("Importe")});
    MSFGImpLocales->setColumnHidden(0, true);
    // 1380 and 1413 twips at 15 twips a pixel.
    MSFGImpLocales->setColumnWidth(1, 92);
    for (int c = 2; c <= 4; ++c)
        MSFGImpLocales->setColumnWidth(c, 94);
    MSFGImpLocales->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFGImpLocales->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmdModificarPartida = boton("cmdModificarPartida", QStringLiteral("Modificar Partida"));
    cmdEliminaParitda = boton("cmdEliminaParitda", QStringLiteral("Eliminar Partida"));
    TDBNTotalTraslados = local("TDBNTotalTraslados", mascaraImporte);
    TDBNTotalRetencion = local("TDBNTotalRetencion", mascaraImporte);
    TDBNTotalTraslados->setReadOnly(true);
    TDBNTotalRetencion->setReadOnly(true);
    txtVersion = texto("txtVersion", 0, QStringLiteral("1.0"));
    txtVersion->setToolTip(QStringLiteral("Dato fijo, debe ser el valor: 1"));
    cmdAlmacenar = boton("cmdAlmacenar", QStringLiteral("Guardar"));
    cmdSalir = boton("cmdSalir", QStringLiteral("&Salir"));

    auto marco = [](const QString &titulo, QLineEdit *desc, QWidget *tasa, QWidget *importe, QPushButton *agregar) {
        auto *g = new QGroupBox(titulo);
        auto *f = new QFormLayout(g);
        f->addRow(QStringLiteral("Descripcion:"), desc);
        f->addRow(QStringLiteral("Tasa:"), tasa);
        f->addRow(QStringLiteral("Importe:"), importe);
        f->addRow(agregar);
        return g;
    };
    auto *agregados = new QGroupBox(QStringLiteral("Agregados"));
    auto *ga = new QGridLayout(agregados);
    ga->addWidget(MSFGImpLocales, 0, 0, 1, 4);
    ga->addWidget(cmdModificarPartida, 1, 0);
    ga->addWidget(cmdEliminaParitda, 1, 1);
    ga->addWidget(new QLabel(QStringLiteral("Total Trasladados:")), 2, 0);
    ga->addWidget(TDBNTotalTraslados, 2, 1);
    ga->addWidget(new QLabel(QStringLiteral("Total Retenidos:")), 2, 2);
    ga->addWidget(TDBNTotalRetencion, 2, 3);
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(marco(kTraslados, txtDescTraslados, TDBNTasaTraslados, TDBNImporteTraslado, cmdAgregarTraslados));
    arriba->addWidget(marco(kRetenciones, txtDescRetencion, TDBNTasaRetencion, TDBNImporteRetencion, cmdAgregarRetenciones));
    auto *abajo = new QHBoxLayout;
    abajo->addWidget(new QLabel(QStringLiteral("Version:")));
    abajo->addWidget(txtVersion);
    abajo->addStretch();
    abajo->addWidget(cmdAlmacenar);
    abajo->addWidget(cmdSalir);
    auto *v = new QVBoxLayout(this);
    v->addLayout(arriba);
    v->addWidget(agregados);
    v->addLayout(abajo);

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
    setObjectName(QStringLiteral("frmComplementoINE"));
    setWindowTitle(QStringLiteral("Agregando Complemento INE"));
    cmboperacion = lista("cmboperacion", TiposProcesoINE());
    cmbcomite = lista("cmbcomite", TiposComiteINE());
    txtcontabilidad = texto("txtcontabilidad", 6);
    cmbentidad = lista("cmbentidad", EntradasEntidadINE());
    cmbambito = lista("cmbambito", AmbitosINE());
    txtclaveContabilidad = texto("txtclaveContabilidad", 6);
    cmdRegistrar = boton("cmdRegistrar", QStringLiteral("Registrar"));
    cmdElimina = boton("cmdElimina", QStringLiteral("Eliminar"));
    MSFlexGridINE = nombrado(new QTableWidget(1, 3), "MSFlexGridINE");
    MSFlexGridINE->setHorizontalHeaderLabels({QStringLiteral("Entidad"), QStringLiteral("Ambito"), QStringLiteral("IDContabilida")});
    // 2000, 3600 and 2600 twips at 15 twips a pixel.
    for (const auto &[columna, ancho] : {std::pair{0, 133}, std::pair{1, 240}, std::pair{2, 173}})
        MSFlexGridINE->setColumnWidth(columna, ancho);
    MSFlexGridINE->setSelectionBehavior(QAbstractItemView::SelectRows);
    MSFlexGridINE->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cmdAceptar = boton("cmdAceptar", QStringLiteral("Agregar A Factura"));
    cmdCancelar = boton("cmdCancelar", QStringLiteral("Cancelar"));

    auto *f = new QFormLayout;
    f->addRow(QStringLiteral("Tipo Proceso:"), cmboperacion);
    f->addRow(QStringLiteral("Tipo Comite:"), cmbcomite);
    f->addRow(QStringLiteral("Contabilidad:"), txtcontabilidad);
    auto *entidades = new QGroupBox(QStringLiteral("Entidades"));
    auto *fe = new QFormLayout(entidades);
    fe->addRow(QStringLiteral("Entidad:"), cmbentidad);
    fe->addRow(QStringLiteral("Ambito:"), cmbambito);
    fe->addRow(QStringLiteral("Clave Contabilidad"), txtclaveContabilidad);
    auto *bl = new QHBoxLayout;
    bl->addWidget(cmdRegistrar);
    bl->addWidget(cmdElimina);
    fe->addRow(bl);
    fe->addRow(MSFlexGridINE);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cmdAceptar);
    abajo->addWidget(cmdCancelar);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Complemento INE")));
    v->addLayout(f);
    v->addWidget(entidades);
    v->addLayout(abajo);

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
    setObjectName(QStringLiteral("frmComplementoVehiculosUsados"));
    setWindowTitle(QStringLiteral("Agregando Complemento Vehiculos Usados"));
    const Decimal limite = Decimal::fromString(QStringLiteral("999999999.999999"));
    // The amounts edit six decimals and show the money mask when left.
    const auto monto = [&limite](const char *nombre) {
        return numerico(nombre, QStringLiteral("0.000000"), QStringLiteral("$###,###,##0.000000"), 6, limite);
    };
    txtVersion = texto("txtVersion", 0, QStringLiteral("1.0"));
    tdbMontoAdquisicion = monto("tdbMontoAdquisicion");
    tdbMontoAdquisicion->setToolTip(QStringLiteral("Monto de Adquisicion del vehiculo usado segun factura original, primera venta."));
    TDBNMontoEnajenacion = monto("TDBNMontoEnajenacion");
    txtClaveVehicular = texto("txtClaveVehicular", 7);
    txtClaveVehicular->setToolTip(QStringLiteral("Clave vehicular del vehiculo usado."));
    txtMarca = texto("txtMarca", 50);
    txtMarca->setToolTip(QStringLiteral("Marca del vehiculo usado. Ejemplo: VW"));
    txtTipo = texto("txtTipo", 50);
    txtTipo->setToolTip(QStringLiteral("Tipo del vehiculo usado. Ejemplo: SEDAN"));
    txtModelo = texto("txtModelo", 6);
    txtModelo->setToolTip(QStringLiteral("Modelo del vehiculo usado. Ejemplo: 2018"));
    txtNumMotor = texto("txtNumMotor", 17);
    txtNumMotor->setToolTip(QStringLiteral("Número de motor del vehiculo usado. (En caso de contar deberá ingresar)"));
    txtNumSerie = texto("txtNumSerie", 17);
    txtNumSerie->setToolTip(
        QStringLiteral("Número de serie de la carrocería del vehiculo usado. (En caso de contar deberá ingresar)"));
    txtNIV = texto("txtNIV", 17);
    txtNIV->setToolTip(QStringLiteral("Número de Identificacion vehicular del vehiculo usado."));
    TDBNValor = monto("TDBNValor");
    chkAduana = nombrado(new QCheckBox(QStringLiteral("Información Aduanera")), "chkAduana");
    txtNumAduana = texto("txtNumAduana", 7);
    txtNumAduana->setToolTip(QStringLiteral("Número de Documento aduanero que amapara la importacion del bien."));
    DTPFecha = nombrado(new QDateEdit(shell::HoyMexico()), "DTPFecha");
    DTPFecha->setCalendarPopup(true);
    DTPFecha->setToolTip(QStringLiteral("Fecha de expedición del documento aduanero que ampara la importación del bien."));
    txtAduana = texto("txtAduana", 17);
    txtAduana->setToolTip(QStringLiteral("Ingresar la Aduana por la que se efectuó la importación del bien."));
    cmdAceptar = boton("cmdAceptar", QStringLiteral("Agregar"));
    cmdCancelar = boton("cmdCancelar", QStringLiteral("Cancelar"));

    auto *vehiculo = new QGroupBox(QStringLiteral("Vehiculos Usados"));
    auto *g = new QGridLayout(vehiculo);
    const std::pair<const char *, QWidget *> campos[] = {
        {"Version:", txtVersion},
        {nullptr, nullptr},
        {"* Monto Adquisicion:", tdbMontoAdquisicion},
        {"* Monto Enajenacion:", TDBNMontoEnajenacion},
        {"* Clave Vehicular:", txtClaveVehicular},
        {"* Marca:", txtMarca},
        {"* Tipo:", txtTipo},
        {"* Modelo:", txtModelo},
        {"Numero de Motor:", txtNumMotor},
        {"Numero de Serie:", txtNumSerie},
        {"NIV:", txtNIV},
        {"* Valor:", TDBNValor},
    };
    for (int i = 0; i < int(std::size(campos)); ++i)
        if (campos[i].second) {
            g->addWidget(new QLabel(QString::fromUtf8(campos[i].first)), i / 2, (i % 2) * 2);
            g->addWidget(campos[i].second, i / 2, (i % 2) * 2 + 1);
        }
    auto *aduana = new QGroupBox;
    auto *ga = new QGridLayout(aduana);
    ga->addWidget(new QLabel(QStringLiteral("* Número Aduana:")), 0, 0);
    ga->addWidget(txtNumAduana, 0, 1);
    ga->addWidget(new QLabel(QStringLiteral("* Fecha:")), 0, 2);
    ga->addWidget(DTPFecha, 0, 3);
    ga->addWidget(new QLabel(QStringLiteral("Aduana:")), 1, 0);
    ga->addWidget(txtAduana, 1, 1);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cmdAceptar);
    abajo->addWidget(cmdCancelar);
    auto *v = new QVBoxLayout(this);
    v->addWidget(nombrado(new QLabel(QStringLiteral("Complemento Vehiculos Usados")), "lblTitulo"));
    v->addWidget(vehiculo);
    v->addWidget(chkAduana);
    v->addWidget(aduana);
    v->addLayout(abajo);
    // The customs text boxes wait for the check box; the date stays usable
    // (with the box clear no customs row is written whatever it shows).
    txtNumAduana->setEnabled(false);
    txtAduana->setEnabled(false);
    // The tab order runs through the vehicle, the customs fields, the two
    // buttons and last the check box.
    const QList<QWidget *> orden{txtVersion,   tdbMontoAdquisicion, TDBNMontoEnajenacion, txtClaveVehicular, txtMarca,
                                 txtTipo,      txtModelo,           txtNumMotor,          txtNumSerie,       txtNIV,
                                 TDBNValor,    txtNumAduana,        DTPFecha,             txtAduana,         cmdCancelar,
                                 cmdAceptar,   chkAduana};
    for (qsizetype i = 1; i < orden.size(); ++i)
        QWidget::setTabOrder(orden.at(i - 1), orden.at(i));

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
    setObjectName(QStringLiteral("frmComplementoIEDU"));
    setWindowTitle(QStringLiteral("Agregando Complemento IEDU"));
    TxtNomAlm = texto("TxtNomAlm", 300);
    TxtCurp = texto("TxtCurp", 18);
    CmbNEducativo = lista("CmbNEducativo", NivelesEducativos());
    CmbNEducativo->setEditable(true);
    CmbNEducativo->setCompleter(nullptr); // the level is checked as typed, not as Qt completes it
    CmbNEducativo->setEditText(QString());
    TxtAutRtvoe = texto("TxtAutRtvoe");
    TxtRfcPago = texto("TxtRfcPago", 13);
    txtVersion = texto("txtVersion", 0, QStringLiteral("1.0"));
    for (QLineEdit *e : {TxtNomAlm, TxtCurp, TxtRfcPago})
        enMayusculas(e);
    cmdAceptar = boton("cmdAceptar", QStringLiteral("Agregar"));
    cmdCancelar = boton("cmdCancelar", QStringLiteral("Cancelar"));
    cmdAceptar->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    cmdCancelar->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));

    auto *datos = new QGroupBox(QStringLiteral("Datos IEDU"));
    auto *f = new QFormLayout(datos);
    f->addRow(QStringLiteral("Nombre del Alumno"), TxtNomAlm);
    f->addRow(QStringLiteral("CURP:"), TxtCurp);
    f->addRow(QStringLiteral("Nivel de Educación:"), CmbNEducativo);
    f->addRow(QStringLiteral("AUTRVOE:"), TxtAutRtvoe);
    f->addRow(QStringLiteral("RFC Pago:"), TxtRfcPago);
    f->addRow(QStringLiteral("Version:"), txtVersion);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cmdAceptar);
    abajo->addWidget(cmdCancelar);
    auto *v = new QVBoxLayout(this);
    v->addWidget(datos);
    v->addLayout(abajo);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmComplementoIEDU::agregar);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmComplementoIEDU::cancelar);
    const QList<QWidget *> orden{cmdAceptar, cmdCancelar, txtVersion, TxtNomAlm, CmbNEducativo, TxtCurp, TxtRfcPago, TxtAutRtvoe};
    for (qsizetype i = 1; i < orden.size(); ++i)
        setTabOrder(orden[i - 1], orden[i]);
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
