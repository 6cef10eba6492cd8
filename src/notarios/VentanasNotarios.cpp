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

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace nuv::notarios {

namespace {

QLineEdit* texto(QWidget* padre, const char* nombre)
{
    auto* e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    return e;
}

// A drop-down list whose text the user may also type, kept as typed:
// without Qt's inline completer, "Jal" stays "Jal" instead of taking the
// rest of "Jalisco", and the catalogue check sees what was typed.
QComboBox* combo(QWidget* padre, const char* nombre, const QStringList& lista)
{
    auto* c = new QComboBox(padre);
    c->setObjectName(QString::fromLatin1(nombre));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setCompleter(nullptr);
    c->addItems(lista);
    c->setCurrentIndex(-1);
    c->setEditText(QString());
    return c;
}

QPushButton* boton(QWidget* padre, const char* nombre, const QString& titulo)
{
    auto* b = new QPushButton(titulo, padre);
    b->setObjectName(QString::fromLatin1(nombre));
    return b;
}

// A grid with its headings and their widths in twips (15 twips a pixel).
QTableWidget* rejilla(QWidget* padre, const char* nombre, const QList<std::pair<QString, int>>& columnas)
{
    auto* t = new QTableWidget(0, int(columnas.size()), padre);
    t->setObjectName(QString::fromLatin1(nombre));
    QStringList encabezados;
    for (const auto& c : columnas)
        encabezados << c.first;
    t->setHorizontalHeaderLabels(encabezados);
    for (int i = 0; i < int(columnas.size()); ++i)
        t->setColumnWidth(i, columnas.at(i).second / 15);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->verticalHeader()->hide(); // no fixed column
    return t;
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
    setObjectName(QStringLiteral("frmNotariosPublicos"));
    setWindowTitle(QStringLiteral("Notarios Públicos"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_m.cargar(shell::HoyMexico());
    construir();
    deModelo();
}

void frmNotariosPublicos::construir()
{
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    auto* operacion = new QWidget;
    auto* partes = new QWidget;
    SSTab1->addTab(operacion, QStringLiteral("Datos Operación"));
    SSTab1->addTab(partes, QStringLiteral("Enajenantes y Adquirientes"));

    auto* lo = new QVBoxLayout(operacion);
    auto* fv = new QFormLayout;
    txtVersion = texto(operacion, "txtVersion");
    fv->addRow(QStringLiteral("Versión:"), txtVersion);
    lo->addLayout(fv);

    auto* gOp = new QGroupBox(QStringLiteral("Datos Operación"), operacion);
    auto* fo = new QFormLayout(gOp);
    txtNumInstNotarial = texto(gOp, "txtNumInstNotarial");
    dtpFechaInsNotarial = new QDateEdit(gOp);
    dtpFechaInsNotarial->setObjectName(QStringLiteral("dtpFechaInsNotarial"));
    dtpFechaInsNotarial->setCalendarPopup(true);
    tdbMontoOperacion = texto(gOp, "tdbMontoOperacion");
    tdbSubtotal = texto(gOp, "tdbSubtotal");
    tdbIVA = texto(gOp, "tdbIVA");
    for (QLineEdit* e : {tdbMontoOperacion, tdbSubtotal, tdbIVA})
        soloImporte(e);
    fo->addRow(QStringLiteral("Num. Instrumento Notarial:"), txtNumInstNotarial);
    fo->addRow(QStringLiteral("Fecha Inst. Notarial:"), dtpFechaInsNotarial);
    fo->addRow(QStringLiteral("Monto Operación:"), tdbMontoOperacion);
    fo->addRow(QStringLiteral("Subtotal:"), tdbSubtotal);
    fo->addRow(QStringLiteral("IVA:"), tdbIVA);
    lo->addWidget(gOp);

    auto* gNot = new QGroupBox(QStringLiteral("Datos Notario"), operacion);
    auto* fn = new QFormLayout(gNot);
    txtCURP = texto(gNot, "txtCURP");
    txtNumNotaria = texto(gNot, "txtNumNotaria");
    txtEntidadFederativa = combo(gNot, "txtEntidadFederativa", m_m.entidades);
    txtAdscripcion = texto(gNot, "txtAdscripcion");
    fn->addRow(QStringLiteral("CURP:"), txtCURP);
    fn->addRow(QStringLiteral("Num. Notaria:"), txtNumNotaria);
    fn->addRow(QStringLiteral("Entidad Federativa:"), txtEntidadFederativa);
    fn->addRow(QStringLiteral("Adscripción:"), txtAdscripcion);
    lo->addWidget(gNot);

    auto* gInm = new QGroupBox(QStringLiteral("Descripción de Inmueble"), operacion);
    auto* gi = new QGridLayout(gInm);
    txtTipoInmueble = combo(gInm, "txtTipoInmueble", m_m.tiposInmueble);
    txtCalle = texto(gInm, "txtCalle");
    txtNoExterior = texto(gInm, "txtNoExterior");
    txtNoInterior = texto(gInm, "txtNoInterior");
    txtColonia = texto(gInm, "txtColonia");
    txtLocalidad = texto(gInm, "txtLocalidad");
    txtReferencia = texto(gInm, "txtReferencia");
    txtMunicipio = texto(gInm, "txtMunicipio");
    txtEstado = combo(gInm, "txtEstado", m_m.entidades);
    txtPais = combo(gInm, "txtPais", m_m.paises);
    txtCodigoPostal = texto(gInm, "txtCodigoPostal");
    const QList<QPair<QString, QWidget*>> campos{
        {QStringLiteral("Tipo Inmueble:"), txtTipoInmueble}, {QStringLiteral("Calle:"), txtCalle},
        {QStringLiteral("No. Exterior:"), txtNoExterior},     {QStringLiteral("No. Interior:"), txtNoInterior},
        {QStringLiteral("Colonia:"), txtColonia},             {QStringLiteral("Localidad:"), txtLocalidad},
        {QStringLiteral("Referencia:"), txtReferencia},       {QStringLiteral("Municipio:"), txtMunicipio},
        {QStringLiteral("Estado:"), txtEstado},               {QStringLiteral("Pais:"), txtPais},
        {QStringLiteral("Codigo Postal:"), txtCodigoPostal}};
    for (int i = 0; i < campos.size(); ++i) {
        gi->addWidget(new QLabel(campos[i].first, gInm), i / 2, (i % 2) * 2);
        gi->addWidget(campos[i].second, i / 2, (i % 2) * 2 + 1);
    }
    auto* botonesInm = new QHBoxLayout;
    cmdAgregaInmueble = boton(gInm, "cmdAgregaInmueble", QStringLiteral("Agregar"));
    cmdModificaInmueble = boton(gInm, "cmdModificaInmueble", QStringLiteral("Modificar"));
    cmdEliminaInmueble = boton(gInm, "cmdEliminaInmueble", QStringLiteral("Eliminar"));
    for (QPushButton* b : {cmdAgregaInmueble, cmdModificaInmueble, cmdEliminaInmueble})
        botonesInm->addWidget(b);
    gi->addLayout(botonesInm, 6, 0, 1, 4);
    QList<std::pair<QString, int>> columnasInmueble;
    for (const char* c : {"TipoInmueble", "Calle", "No. Ext.", "No. Int.", "Colonia", "Localidad", "Referencia", "Municipio", "CP",
                          "Estado", "Pais"})
        columnasInmueble.append({QString::fromLatin1(c), 1000});
    MSFGInmuebles = rejilla(gInm, "MSFGInmuebles", columnasInmueble);
    gi->addWidget(MSFGInmuebles, 7, 0, 1, 4);
    lo->addWidget(gInm);

    auto* lp = new QVBoxLayout(partes);
    for (Partes p : {Partes::Enajenantes, Partes::Adquirientes}) {
        const bool v = p == Partes::Enajenantes;
        const QString q = v ? QStringLiteral("Enajenante") : QStringLiteral("Adquiriente");
        auto* g = new QGroupBox(QStringLiteral("Datos ") + q, partes);
        auto* f = new QFormLayout(g);
        ControlesParte& c = controles(p);
        const auto nombre = [&](const char* prefijo) { return (QString::fromLatin1(prefijo) + q).toLatin1(); };
        c.nombre = texto(g, nombre("txtNombre").constData());
        c.apellidoPat = texto(g, nombre("txtApellidoPat").constData());
        c.apellidoMat = texto(g, nombre("txtApellidoMat").constData());
        c.rfc = texto(g, nombre("txtRfc").constData());
        c.curp = texto(g, nombre("txtCurp").constData());
        c.porcentaje = texto(g, nombre("tdbPorcentaje").constData());
        soloPorcentaje(c.porcentaje);
        c.copropiedad = new QCheckBox(QStringLiteral("Copropiedad o Sociedad Conyugal"), g);
        c.copropiedad->setObjectName(QString::fromLatin1(nombre("chkCopropiedad")));
        c.personaMoral = new QCheckBox(QStringLiteral("Persona Moral"), g);
        c.personaMoral->setObjectName(QString::fromLatin1(nombre("chkPersonaMoral")));
        f->addRow(QStringLiteral("Nombre:"), c.nombre);
        f->addRow(QStringLiteral("Apellido Paterno:"), c.apellidoPat);
        f->addRow(QStringLiteral("Apellido Materno:"), c.apellidoMat);
        f->addRow(QStringLiteral("RFC:"), c.rfc);
        f->addRow(QStringLiteral("CURP:"), c.curp);
        f->addRow(QStringLiteral("Porcentaje:"), c.porcentaje);
        f->addRow(c.copropiedad);
        f->addRow(c.personaMoral);
        auto* bl = new QHBoxLayout;
        c.agrega = boton(g, nombre("cmdAgrega").constData(), QStringLiteral("Agregar"));
        c.modifica = boton(g, nombre("cmdModifica").constData(), QStringLiteral("Modificar"));
        c.elimina = boton(g, nombre("cmdElimina").constData(), QStringLiteral("Eliminar"));
        for (QPushButton* b : {c.agrega, c.modifica, c.elimina})
            bl->addWidget(b);
        f->addRow(bl);
        auto* t = rejilla(g, v ? "MSFGEnajenantes" : "MSFGAdquirientes",
                          {{QStringLiteral("Nombre"), 1350}, {QStringLiteral("Apellido P"), 1300}, {QStringLiteral("Apellido M"), 1300},
                           {QStringLiteral("RFC"), 1400}, {QStringLiteral("CURP"), 1500}, {QStringLiteral("Porcentaje"), 900}});
        (v ? MSFGEnajenantes : MSFGAdquirientes) = t;
        f->addRow(t);
        lp->addWidget(g);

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

    cmdAceptar = boton(this, "cmdAceptar", QStringLiteral("Aceptar"));
    cmdCancelar = boton(this, "cmdCancelar", QStringLiteral("Cancelar"));
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(SSTab1);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cmdAceptar);
    abajo->addWidget(cmdCancelar);
    raiz->addLayout(abajo);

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
    setObjectName(QStringLiteral("frmServParConstruccion"));
    setWindowTitle(QStringLiteral("Servicios Parciales de Construcción"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_m.cargar();

    auto* gGen = new QGroupBox(QStringLiteral("Datos Generales"), this);
    auto* fg = new QFormLayout(gGen);
    txtVersion = texto(gGen, "txtVersion");
    txtVersion->setText(m_m.datos.version);
    txtNumPerLicoAut = texto(gGen, "txtNumPerLicoAut");
    txtNumPerLicoAut->setMaxLength(40);
    fg->addRow(QStringLiteral("Versión:"), txtVersion);
    fg->addRow(QStringLiteral("Num. de Permiso, Licencia o Autorización:"), txtNumPerLicoAut);

    auto* gInm = new QGroupBox(QStringLiteral("Datos del Inmueble"), this);
    auto* fi = new QFormLayout(gInm);
    txtImbDireccion = texto(gInm, "txtImbDireccion");
    TxtImbNumExt = texto(gInm, "TxtImbNumExt");
    TxtImbNumInt = texto(gInm, "TxtImbNumInt");
    txtImbColonia = texto(gInm, "txtImbColonia");
    TxtImbLocalidad = texto(gInm, "TxtImbLocalidad");
    TxtImbMunicipio = texto(gInm, "TxtImbMunicipio");
    TxtImbEstado = combo(gInm, "TxtImbEstado", m_m.estados);
    TxtImbRef = texto(gInm, "TxtImbRef");
    TxtImbCodigoPostal = texto(gInm, "TxtImbCodigoPostal");
    // The box sizes stay within their columns.
    const QList<std::tuple<QLineEdit*, int, const char*>> cajas{
        {txtImbDireccion, 150, "Dirección:"}, {TxtImbNumExt, 5, "Num. Ext.:"},      {TxtImbNumInt, 5, "Num. Int.:"},
        {txtImbColonia, 100, "Colonia:"},     {TxtImbLocalidad, 100, "Localidad:"}, {TxtImbMunicipio, 100, "Municipio:"}};
    for (const auto& [caja, maximo, etiqueta] : cajas) {
        caja->setMaxLength(maximo);
        forms::instalaFiltro(caja, forms::Filtro{}, true);
        fi->addRow(QString::fromUtf8(etiqueta), caja);
    }
    fi->addRow(QStringLiteral("Estado:"), TxtImbEstado);
    TxtImbRef->setMaxLength(25);
    forms::instalaFiltro(TxtImbRef, forms::Filtro{}, true);
    fi->addRow(QStringLiteral("Refencia:"), TxtImbRef);
    TxtImbCodigoPostal->setMaxLength(5);
    fi->addRow(QStringLiteral("Código Postal:"), TxtImbCodigoPostal);

    cmdAlmacenar = boton(this, "cmdAlmacenar", QStringLiteral("Guardar"));
    cmdSalir = boton(this, "cmdSalir", QStringLiteral("&Salir"));
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(gGen);
    raiz->addWidget(gInm);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cmdAlmacenar);
    abajo->addWidget(cmdSalir);
    raiz->addLayout(abajo);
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
    setObjectName(QStringLiteral("frmDatosNotario"));
    setWindowTitle(QStringLiteral("Datos Notario"));
    setAttribute(Qt::WA_DeleteOnClose);
    m_m.cargar();
    auto* marco = new QGroupBox(this);
    auto* f = new QFormLayout(marco);
    txtCURP = texto(marco, "txtCURP");
    txtNumNotaria = texto(marco, "txtNumNotaria");
    txtEntidadFederativa = combo(marco, "txtEntidadFederativa", m_m.entidades);
    txtAdscripcion = texto(marco, "txtAdscripcion");
    f->addRow(QStringLiteral("CURP:"), txtCURP);
    f->addRow(QStringLiteral("Num. Notaria:"), txtNumNotaria);
    f->addRow(QStringLiteral("Entidad Federativa:"), txtEntidadFederativa);
    f->addRow(QStringLiteral("Adscripción:"), txtAdscripcion);
    txtCURP->setText(m_m.curp);
    txtNumNotaria->setText(m_m.numNotaria);
    ponCombo(txtEntidadFederativa, m_m.entidadFederativa);
    txtAdscripcion->setText(m_m.adscripcion);
    cmdAceptar = boton(this, "cmdAceptar", QStringLiteral("Aceptar"));
    cmdCancelar = boton(this, "cmdCancelar", QStringLiteral("Cancelar"));
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(marco);
    auto* abajo = new QHBoxLayout;
    abajo->addStretch();
    abajo->addWidget(cmdAceptar);
    abajo->addWidget(cmdCancelar);
    raiz->addLayout(abajo);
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
