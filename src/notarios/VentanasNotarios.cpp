#include "notarios/VentanasNotarios.h"

#include "shell/core/HoraMexico.h"
#include "catalogs/frmImportaCatalogos33.h"
#include "company/frmEmpresasuc.h"
#include "notarios/CatalogosNotarios.h"
#include "platform/db/Db.h"
#include "platform/text/Format.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "shell/main/Comandos.h"
#include "shell/main/SchemaChain.h"
#include "ui_frmDatosNotario.h"
#include "ui_frmNotariosPublicos.h"
#include "ui_frmServParConstruccion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace nuv::notarios {

namespace {

// A drop-down list whose text the user may also type, kept as typed:
// without Qt's inline completer, "Jal" stays "Jal" instead of taking the
// rest of "Jalisco", and the catalogue check sees what was typed.
void llenaCombo(QComboBox* c, const QStringList& lista)
{
    c->setCompleter(nullptr);
    c->addItems(lista);
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    // The box is as wide as its longest entry: the sizes it worked out
    // while its page was laid out empty are dropped.
    QEvent estilo(QEvent::StyleChange);
    QCoreApplication::sendEvent(c, &estilo);
}

// The grid's column widths in twips (15 twips a pixel).
void anchos(QTableWidget* t, const QList<int>& twips)
{
    for (int i = 0; i < int(twips.size()); ++i)
        t->setColumnWidth(i, twips.at(i) / 15);
}

// A list's rows, one per entry in its order; an empty list keeps one empty
// row, which the first entry then fills.
void llenaRejilla(QTableWidget* t, const QList<QStringList>& filas)
{
    t->clearContents();
    t->setRowCount(std::max(1, int(filas.size())));
    for (int r = 0; r < filas.size(); ++r)
        for (int c = 0; c < filas.at(r).size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(filas.at(r).at(c)));
}

void ponCombo(QComboBox* c, const QString& t)
{
    c->setEditText(t);
}

// The box's number (empty: 0); nullopt when its text is not a number.
std::optional<Decimal> numero(const QLineEdit* e)
{
    const QString t = e->text().trimmed().remove(u',').remove(u'$');
    if (t.isEmpty())
        return Decimal();
    bool ok = false;
    const Decimal d = Decimal::fromString(t, &ok);
    return ok ? std::optional<Decimal>(d) : std::nullopt;
}

// What the user typed stays as typed while it says the same value; an
// empty box shows the value masked.
void muestraNumero(QLineEdit* e, const Decimal& v, const QString& mascara)
{
    if (e->text().trimmed().isEmpty() || numero(e) != v)
        e->setText(text::Format(v, mascara));
}

// The amounts as their boxes show them: grouped, two to six decimals (the
// staging columns keep six).
const QString kMascaraImporte = QStringLiteral("$##,###,###,##0.00####");
const QString kMascaraPorcentaje = QStringLiteral("####0.00");

// Entering an amount box selects its value, so what is typed replaces it
// instead of being appended to the masked zero.
class SeleccionaAlEntrar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* ev) override
    {
        auto* e = qobject_cast<QLineEdit*>(o);
        if (e && ev->type() == QEvent::FocusIn) {
            e->selectAll();
            // A click places the caret after the focus arrives.
            if (static_cast<QFocusEvent*>(ev)->reason() == Qt::MouseFocusReason)
                QTimer::singleShot(0, e, &QLineEdit::selectAll);
        }
        return QObject::eventFilter(o, ev);
    }
};

// A box that takes only what its mask can show: keys that would make
// anything else are refused, and leaving it shows the value masked.
void soloNumero(QLineEdit* e, const QString& patron, const QString& mascara)
{
    e->setAlignment(Qt::AlignRight);
    e->installEventFilter(new SeleccionaAlEntrar(e));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(patron), e));
    QObject::connect(e, &QLineEdit::editingFinished, e, [e, mascara] {
        if (const auto v = numero(e))
            e->setText(text::Format(*v, mascara));
    });
}

void soloImporte(QLineEdit* e)
{
    soloNumero(e, QStringLiteral("\\$?([0-9]{1,3}(,[0-9]{3}){0,3}|[0-9]{0,12})(\\.[0-9]{0,6})?"), kMascaraImporte);
}

// From 0 to 100, two decimals.
void soloPorcentaje(QLineEdit* e)
{
    soloNumero(e, QStringLiteral("100(\\.0{0,2})?|[0-9]{0,2}(\\.[0-9]{0,2})?"), kMascaraPorcentaje);
}

// A command's checks run over `orden` (a field once per check) and stop at
// the first that fails: the fields of the checks before it are painted
// white again. An empty field failed its first check, one with text a later.
void revisados(QWidget* ventana, const QList<QWidget*>& orden, const std::optional<Aviso>& a)
{
    qsizetype fin = orden.size();
    QWidget* fallido = a && !a->campo.isEmpty() ? ventana->findChild<QWidget*>(a->campo) : nullptr;
    if (fallido && orden.contains(fallido))
        fin = forms::textoCampo(fallido).trimmed().isEmpty() ? orden.indexOf(fallido) : orden.lastIndexOf(fallido);
    for (qsizetype i = 0; i < fin; ++i)
        if (orden.at(i) != fallido)
            forms::pintaFondo(orden.at(i), forms::kColorNormal);
}

// The grid's current row; the first one until the user picks another.
int filaElegida(const QTableWidget* t)
{
    return std::max(t->currentRow(), 0);
}

} // namespace

void MuestraAviso(QWidget* ventana, const Aviso& a)
{
    QWidget* campo = a.campo.isEmpty() ? nullptr : ventana->findChild<QWidget*>(a.campo);
    if (campo)
        forms::pintaFondo(campo, forms::kColorAviso);
    const QString titulo = a.titulo.isEmpty() ? QStringLiteral("NUVCFDI") : a.titulo;
    if (a.exclamacion)
        ui::messages().warning(a.mensaje, titulo);
    else
        ui::messages().info(a.mensaje, titulo);
    if (campo)
        forms::enfocaSiPuede(campo);
}

// ---------------------------------------------------------------- notarios

frmNotariosPublicos::frmNotariosPublicos(db::Db& db, const QString& usuario, QWidget* parent)
    : QWidget(parent), m_m(db, usuario)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_m.cargar(shell::HoyMexico());
    construir();
    deModelo();
}

void frmNotariosPublicos::construir()
{
    Ui::frmNotariosPublicos f;
    f.setupUi(this);
    SSTab1 = f.SSTab1;
    txtVersion = f.txtVersion;
    txtNumInstNotarial = f.txtNumInstNotarial;
    dtpFechaInsNotarial = f.dtpFechaInsNotarial;
    tdbMontoOperacion = f.tdbMontoOperacion;
    tdbSubtotal = f.tdbSubtotal;
    tdbIVA = f.tdbIVA;
    txtCURP = f.txtCURP;
    txtNumNotaria = f.txtNumNotaria;
    txtEntidadFederativa = f.txtEntidadFederativa;
    txtAdscripcion = f.txtAdscripcion;
    txtTipoInmueble = f.txtTipoInmueble;
    txtCalle = f.txtCalle;
    txtNoExterior = f.txtNoExterior;
    txtNoInterior = f.txtNoInterior;
    txtColonia = f.txtColonia;
    txtLocalidad = f.txtLocalidad;
    txtReferencia = f.txtReferencia;
    txtMunicipio = f.txtMunicipio;
    txtEstado = f.txtEstado;
    txtPais = f.txtPais;
    txtCodigoPostal = f.txtCodigoPostal;
    cmdAgregaInmueble = f.cmdAgregaInmueble;
    cmdModificaInmueble = f.cmdModificaInmueble;
    cmdEliminaInmueble = f.cmdEliminaInmueble;
    MSFGInmuebles = f.MSFGInmuebles;
    MSFGEnajenantes = f.MSFGEnajenantes;
    MSFGAdquirientes = f.MSFGAdquirientes;
    cmdAceptar = f.cmdAceptar;
    cmdCancelar = f.cmdCancelar;
    enajenante = {f.txtNombreEnajenante,     f.txtApellidoPatEnajenante,  f.txtApellidoMatEnajenante,
                  f.txtRfcEnajenante,        f.txtCurpEnajenante,         f.tdbPorcentajeEnajenante,
                  f.chkCopropiedadEnajenante, f.chkPersonaMoralEnajenante, f.cmdAgregaEnajenante,
                  f.cmdModificaEnajenante,   f.cmdEliminaEnajenante};
    adquiriente = {f.txtNombreAdquiriente,     f.txtApellidoPatAdquiriente,  f.txtApellidoMatAdquiriente,
                   f.txtRfcAdquiriente,        f.txtCurpAdquiriente,         f.tdbPorcentajeAdquiriente,
                   f.chkCopropiedadAdquiriente, f.chkPersonaMoralAdquiriente, f.cmdAgregaAdquiriente,
                   f.cmdModificaAdquiriente,   f.cmdEliminaAdquiriente};

    for (QLineEdit* e : {tdbMontoOperacion, tdbSubtotal, tdbIVA})
        soloImporte(e);
    llenaCombo(txtEntidadFederativa, m_m.entidades);
    llenaCombo(txtTipoInmueble, m_m.tiposInmueble);
    llenaCombo(txtEstado, m_m.entidades);
    llenaCombo(txtPais, m_m.paises);
    anchos(MSFGInmuebles, QList<int>(MSFGInmuebles->columnCount(), 1000));
    for (QTableWidget* t : {MSFGEnajenantes, MSFGAdquirientes})
        anchos(t, {1350, 1300, 1300, 1400, 1500, 900});
    for (Partes p : {Partes::Enajenantes, Partes::Adquirientes})
        enlazaParte(p);
    enlazaInmueble();
    connect(cmdAceptar, &QPushButton::clicked, this, [this] {
        if (auto a = aModelo())
            return MuestraAviso(this, *a);
        const auto a = m_m.aceptar();
        // The lists' own checks leave their fields as they are.
        revisados(this, {txtVersion, txtNumInstNotarial, txtNumInstNotarial, txtCURP, txtNumNotaria, txtNumNotaria,
                         txtEntidadFederativa, txtEntidadFederativa},
                  a);
        if (a) {
            MuestraAviso(this, *a);
            return;
        }
        close();
    });
    connect(cmdCancelar, &QPushButton::clicked, this, &QWidget::close);
}

// The commands of the sellers' or the buyers' list.
void frmNotariosPublicos::enlazaParte(Partes p)
{
    ControlesParte& c = controles(p);
    QTableWidget* t = p == Partes::Enajenantes ? MSFGEnajenantes : MSFGAdquirientes;
    soloPorcentaje(c.porcentaje);
    // The box reacts to the user and to code alike.
    connect(c.copropiedad, &QCheckBox::toggled, this, [this, p](bool marcada) {
        if (m_cargando)
            return;
        if (auto a = aModelo())
            return MuestraAviso(this, *a);
        responde(m_m.copropiedad(p, marcada));
    });
    connect(c.agrega, &QPushButton::clicked, this, [this, p] {
        if (auto a = aModelo())
            return MuestraAviso(this, *a);
        const ControlesParte& c = controles(p);
        const auto a = m_m.agregarParte(p);
        revisados(this, {c.nombre, c.apellidoPat, c.rfc, c.rfc, c.curp}, a);
        responde(a);
    });
    connect(c.modifica, &QPushButton::clicked, this, [this, p, t] {
        if (auto a = aModelo())
            return MuestraAviso(this, *a);
        m_m.modificarParte(p, filaElegida(t));
        deModelo();
    });
    connect(c.elimina, &QPushButton::clicked, this, [this, p, t] {
        if (auto a = aModelo())
            return MuestraAviso(this, *a);
        eliminado(m_m.eliminarParte(p, filaElegida(t)));
    });
}

// The commands of the property list.
void frmNotariosPublicos::enlazaInmueble()
{
    connect(cmdAgregaInmueble, &QPushButton::clicked, this, [this] {
        if (auto a = aModelo())
            return MuestraAviso(this, *a);
        const auto a = m_m.agregarInmueble();
        revisados(this, {txtTipoInmueble, txtCalle, txtMunicipio, txtEstado, txtPais, txtCodigoPostal, txtTipoInmueble, txtEstado,
                         txtPais},
                  a);
        responde(a);
    });
    connect(cmdModificaInmueble, &QPushButton::clicked, this, [this] {
        if (auto a = aModelo())
            return MuestraAviso(this, *a);
        m_m.modificarInmueble(filaElegida(MSFGInmuebles));
        deModelo();
    });
    connect(cmdEliminaInmueble, &QPushButton::clicked, this, [this] {
        if (auto a = aModelo())
            return MuestraAviso(this, *a);
        eliminado(m_m.eliminarInmueble(filaElegida(MSFGInmuebles)));
    });
}

// The fields into the model before a command runs; a box that does not
// hold a number refuses the command.
std::optional<Aviso> frmNotariosPublicos::aModelo()
{
    const std::pair<QLineEdit*, const char*> numeros[] = {
        {tdbMontoOperacion, "Monto Operación"}, {tdbSubtotal, "Subtotal"}, {tdbIVA, "IVA"},
        {enajenante.porcentaje, "Porcentaje Enajenante"}, {adquiriente.porcentaje, "Porcentaje Adquiriente"}};
    for (const auto& [caja, nombre] : numeros)
        if (!numero(caja))
            return Aviso{caja->objectName(),
                         QStringLiteral("El campo %1 debe ser un número: \"%2\".").arg(QString::fromUtf8(nombre), caja->text()),
                         QStringLiteral("NUVCFDI"), true};
    EncabezadoNotarios& e = m_m.encabezado;
    e.version = txtVersion->text();
    e.numInstrumentoNotarial = txtNumInstNotarial->text();
    e.fechaInstNotarial = dtpFechaInsNotarial->date();
    e.montoOperacion = *numero(tdbMontoOperacion);
    e.subtotal = *numero(tdbSubtotal);
    e.iva = *numero(tdbIVA);
    e.curp = txtCURP->text();
    e.numNotaria = txtNumNotaria->text();
    e.entidadFederativa = txtEntidadFederativa->currentText();
    e.adscripcion = txtAdscripcion->text();
    InmuebleNotarios& i = m_m.inmueble;
    i = {txtTipoInmueble->currentText(), txtCalle->text(),     txtNoExterior->text(),   txtNoInterior->text(),
         txtColonia->text(),             txtLocalidad->text(), txtReferencia->text(),   txtMunicipio->text(),
         txtCodigoPostal->text(),        txtEstado->currentText(), txtPais->currentText()};
    for (Partes p : {Partes::Enajenantes, Partes::Adquirientes}) {
        const ControlesParte& c = controles(p);
        auto& x = m_m.entrada(p);
        x.persona = {c.nombre->text(), c.apellidoPat->text(), c.apellidoMat->text(), c.rfc->text(), c.curp->text(),
                     *numero(c.porcentaje)};
        x.personaMoral = c.personaMoral->isChecked();
    }
    return std::nullopt;
}

// The model back into the fields and grids.
void frmNotariosPublicos::deModelo()
{
    forms::GuardaReentrada guarda(m_cargando);
    const EncabezadoNotarios& e = m_m.encabezado;
    txtVersion->setText(e.version);
    txtNumInstNotarial->setText(e.numInstrumentoNotarial);
    dtpFechaInsNotarial->setDate(e.fechaInstNotarial);
    muestraNumero(tdbMontoOperacion, e.montoOperacion, kMascaraImporte);
    muestraNumero(tdbSubtotal, e.subtotal, kMascaraImporte);
    muestraNumero(tdbIVA, e.iva, kMascaraImporte);
    txtCURP->setText(e.curp);
    txtNumNotaria->setText(e.numNotaria);
    ponCombo(txtEntidadFederativa, e.entidadFederativa);
    txtAdscripcion->setText(e.adscripcion);
    const InmuebleNotarios& i = m_m.inmueble;
    ponCombo(txtTipoInmueble, i.tipoInmueble);
    txtCalle->setText(i.calle);
    txtNoExterior->setText(i.noExterior);
    txtNoInterior->setText(i.noInterior);
    txtColonia->setText(i.colonia);
    txtLocalidad->setText(i.localidad);
    txtReferencia->setText(i.referencia);
    txtMunicipio->setText(i.municipio);
    ponCombo(txtEstado, i.estado);
    ponCombo(txtPais, i.pais);
    txtCodigoPostal->setText(i.codigoPostal);
    for (Partes p : {Partes::Enajenantes, Partes::Adquirientes}) {
        const ControlesParte& c = controles(p);
        const auto& x = m_m.entrada(p);
        c.nombre->setText(x.persona.nombre);
        c.apellidoPat->setText(x.persona.apellidoPaterno);
        c.apellidoMat->setText(x.persona.apellidoMaterno);
        c.rfc->setText(x.persona.rfc);
        c.curp->setText(x.persona.curp);
        muestraNumero(c.porcentaje, x.persona.porcentaje, kMascaraPorcentaje);
        c.porcentaje->setEnabled(x.porcentajeHabilitado);
        if (auto* f = qobject_cast<QFormLayout*>(c.porcentaje->parentWidget()->layout()))
            if (QWidget* etiqueta = f->labelForField(c.porcentaje))
                etiqueta->setEnabled(x.porcentajeHabilitado);
        c.personaMoral->setChecked(x.personaMoral);
        c.personaMoral->setEnabled(x.personaMoralHabilitada);
        c.copropiedad->setChecked(m_m.copropiedad(p));
    }
    muestraRejillas();
}

void frmNotariosPublicos::muestraRejillas()
{
    QList<QStringList> inmuebles;
    for (const InmuebleNotarios& x : m_m.inmuebles())
        inmuebles.append({x.tipoInmueble, x.calle, x.noExterior, x.noInterior, x.colonia, x.localidad, x.referencia,
                          x.municipio, x.codigoPostal, x.estado, x.pais});
    llenaRejilla(MSFGInmuebles, inmuebles);
    for (Partes p : {Partes::Enajenantes, Partes::Adquirientes}) {
        QList<QStringList> filas;
        // The percentage as its value reads: 60, 33.5.
        for (const PersonaNotarios& y : m_m.partes(p))
            filas.append({y.nombre, y.apellidoPaterno, y.apellidoMaterno, y.rfc, y.curp, y.porcentaje.toString()});
        llenaRejilla(p == Partes::Enajenantes ? MSFGEnajenantes : MSFGAdquirientes, filas);
    }
}

void frmNotariosPublicos::responde(const std::optional<Aviso>& a)
{
    deModelo();
    if (a)
        MuestraAviso(this, *a);
}

// The row is gone from its grid before the notice of an empty list shows;
// the list's fields are emptied after it.
void frmNotariosPublicos::eliminado(const std::optional<Aviso>& a)
{
    muestraRejillas();
    if (a)
        MuestraAviso(this, *a);
    deModelo();
}

// --------------------------------------------------- construction services

frmServParConstruccion::frmServParConstruccion(db::Db& db, const QString& usuario, QWidget* parent)
    : QWidget(parent), m_m(db, usuario)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_m.cargar();

    Ui::frmServParConstruccion f;
    f.setupUi(this);
    txtVersion = f.txtVersion;
    txtNumPerLicoAut = f.txtNumPerLicoAut;
    txtImbDireccion = f.txtImbDireccion;
    TxtImbNumExt = f.TxtImbNumExt;
    TxtImbNumInt = f.TxtImbNumInt;
    txtImbColonia = f.txtImbColonia;
    TxtImbLocalidad = f.TxtImbLocalidad;
    TxtImbMunicipio = f.TxtImbMunicipio;
    TxtImbEstado = f.TxtImbEstado;
    TxtImbRef = f.TxtImbRef;
    TxtImbCodigoPostal = f.TxtImbCodigoPostal;
    cmdAlmacenar = f.cmdAlmacenar;
    cmdSalir = f.cmdSalir;
    txtVersion->setText(m_m.datos.version);
    llenaCombo(TxtImbEstado, m_m.estados);
    // Typed letters go in capitals.
    for (QLineEdit* caja : {txtImbDireccion, TxtImbNumExt, TxtImbNumInt, txtImbColonia, TxtImbLocalidad, TxtImbMunicipio, TxtImbRef})
        forms::instalaFiltro(caja, forms::Filtro{}, true);
    connect(cmdAlmacenar, &QPushButton::clicked, this, &frmServParConstruccion::cmdAlmacenar_Click);
    connect(cmdSalir, &QPushButton::clicked, this, &QWidget::close);
}

void frmServParConstruccion::cmdAlmacenar_Click()
{
    DatosSPConstruccion& d = m_m.datos;
    d.version = txtVersion->text();
    d.numPerLicoAut = txtNumPerLicoAut->text();
    d.calle = txtImbDireccion->text();
    d.noExterior = TxtImbNumExt->text();
    d.noInterior = TxtImbNumInt->text();
    d.colonia = txtImbColonia->text();
    d.localidad = TxtImbLocalidad->text();
    d.referencia = TxtImbRef->text();
    d.municipio = TxtImbMunicipio->text();
    d.estado = TxtImbEstado->currentText();
    d.codigoPostal = TxtImbCodigoPostal->text();
    const auto a = m_m.guardar();
    // The required boxes in the order they are checked, then the lengths.
    revisados(this,
              {txtVersion, txtNumPerLicoAut, txtImbDireccion, TxtImbMunicipio, TxtImbEstado, TxtImbCodigoPostal, txtVersion,
               txtNumPerLicoAut, txtImbDireccion, TxtImbNumExt, TxtImbNumInt, txtImbColonia, TxtImbLocalidad, TxtImbRef,
               TxtImbMunicipio, TxtImbEstado, TxtImbCodigoPostal},
              a);
    if (a) {
        MuestraAviso(this, *a);
        return;
    }
    close();
}

// ------------------------------------------------------------- notary data

frmDatosNotario::frmDatosNotario(db::Db& db, QWidget* parent) : QWidget(parent), m_m(db)
{
    setAttribute(Qt::WA_DeleteOnClose);
    m_m.cargar();
    Ui::frmDatosNotario f;
    f.setupUi(this);
    txtCURP = f.txtCURP;
    txtNumNotaria = f.txtNumNotaria;
    txtEntidadFederativa = f.txtEntidadFederativa;
    txtAdscripcion = f.txtAdscripcion;
    cmdAceptar = f.cmdAceptar;
    cmdCancelar = f.cmdCancelar;
    llenaCombo(txtEntidadFederativa, m_m.entidades);
    txtCURP->setText(m_m.curp);
    txtNumNotaria->setText(m_m.numNotaria);
    ponCombo(txtEntidadFederativa, m_m.entidadFederativa);
    txtAdscripcion->setText(m_m.adscripcion);
    connect(cmdAceptar, &QPushButton::clicked, this, &frmDatosNotario::cmdAceptar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &QWidget::close);
}

void frmDatosNotario::cmdAceptar_Click()
{
    m_m.curp = txtCURP->text();
    m_m.numNotaria = txtNumNotaria->text();
    m_m.entidadFederativa = txtEntidadFederativa->currentText();
    m_m.adscripcion = txtAdscripcion->text();
    const auto a = m_m.aceptar();
    revisados(this, {txtCURP, txtNumNotaria, txtNumNotaria, txtEntidadFederativa, txtEntidadFederativa, txtCURP, txtAdscripcion},
              a);
    if (a) {
        MuestraAviso(this, *a);
        return;
    }
    close();
}

// ------------------------------------------------------------ registration

void registerNotariosSchemaSteps(shell::SchemaChain& chain)
{
    chain.registerStep(QStringLiteral("notarios"), &CrearTablasNotarios);
    chain.registerStep(QStringLiteral("spConstruccion"), &CrearTablasSPConstruccion);
}

void registerNotariosWindows()
{
    const auto usuario = [] { return shell::sistema().UsuarioActual.trimmed(); };
    shell::ventanas().registrar(QStringLiteral("frmNotariosPublicos"), [usuario](QWidget* parent) -> QWidget* {
        db::Db* db = shell::sistema().db();
        return db ? new frmNotariosPublicos(*db, usuario(), parent) : nullptr;
    });
    shell::ventanas().registrar(QStringLiteral("frmServParConstruccion"), [usuario](QWidget* parent) -> QWidget* {
        db::Db* db = shell::sistema().db();
        return db ? new frmServParConstruccion(*db, usuario(), parent) : nullptr;
    });
    // One notary window at a time, without an owner.
    company::frmEmpresasuc::MostrarDatosNotario = [](QWidget*) {
        static QPointer<frmDatosNotario> abierta;
        if (abierta) {
            abierta->raise();
            abierta->activateWindow();
            return;
        }
        db::Db* db = shell::sistema().db();
        if (!db)
            return;
        abierta = new frmDatosNotario(*db);
        abierta->show();
    };
    catalogs::importadoresCatalogos().notarios = [](const QString& ruta, const QString& catalogo,
                                                    catalogs::ProgresoImportacion* progreso) {
        db::Db* db = shell::sistema().db();
        return db && ImportarCatalogoNotarios(*db, ruta, catalogo, progreso);
    };
}

} // namespace nuv::notarios
