#include "customers/frmClientes.h"

#include "catalogs40/ConsultaCatalogos40.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"
#include "platform/ui/SeleccionAlEnfocar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace nuv::customers {

namespace {

// The form of payment takes capitals, digits and "-., " (upper-casing comes first).
qint16 SoloLetrasFormaPago(qint16 codigo)
{
    if (codigo == 13 || codigo == 8)
        return codigo;
    static const QString permitidas = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890-., ");
    return permitidas.contains(QChar(char16_t(codigo))) ? codigo : 0;
}

} // namespace

namespace {

QLineEdit* texto(QWidget* padre, const char* nombre, int maximo, forms::Filtro filtro, bool mayusculas)
{
    auto* e = new QLineEdit(padre);
    e->setObjectName(QString::fromLatin1(nombre));
    e->setMaxLength(maximo);
    if (filtro || mayusculas)
        forms::instalaFiltro(e, filtro, mayusculas);
    return e;
}

QSpinBox* numero(QWidget* padre, const char* nombre)
{
    auto* s = new QSpinBox(padre);
    s->setObjectName(QString::fromLatin1(nombre));
    s->setRange(-99999, 99999);
    ui::seleccionAlEnfocar(s);
    return s;
}

// Radio buttons that may all be off (the generic-RFC pair is cleared by code).
void apaga(QRadioButton* a, QRadioButton* b)
{
    a->setAutoExclusive(false);
    b->setAutoExclusive(false);
    a->setChecked(false);
    b->setChecked(false);
    a->setAutoExclusive(true);
    b->setAutoExclusive(true);
}

} // namespace

frmClientes::frmClientes(db::Db& db, shell::FuentePermisos& permisos, Accion accion, bool anterior, QWidget* parent)
    : QDialog(parent), m_db(db), m_permisos(permisos)
{
    setObjectName(anterior ? QStringLiteral("frmClientes_ORIGINAL") : QStringLiteral("frmClientes"));
    m_e.accion = accion;
    m_e.anterior = anterior;
    setWindowTitle(TituloEditor(accion));

    auto* forma = new QFormLayout;
    tdbCliente = numero(this, "tdbCliente");
    tdbCliente->setEnabled(false);
    txtNombreCliente = texto(this, "txtNombreCliente", 190, forms::FiltraTexto, true);
    txtRFC = texto(this, "txtRFC", 13, forms::FiltraRFC, true);
    optNacional = new QRadioButton(QStringLiteral("Nacional"), this);
    optExtranjero = new QRadioButton(QStringLiteral("Extranjero"), this);
    optNacional->setObjectName(QStringLiteral("optNacional"));
    optExtranjero->setObjectName(QStringLiteral("optExtranjero"));
    auto* generico = new QGroupBox(QStringLiteral("RFC Genérico"), this);
    auto* lg = new QHBoxLayout(generico);
    lg->addWidget(optNacional);
    lg->addWidget(optExtranjero);
    txtDireccion = texto(this, "txtDireccion", 190, forms::FiltraTexto, true);
    txtColonia = texto(this, "txtColonia", 190, forms::FiltraTexto, true);
    txtCiudad = texto(this, "txtCiudad", 190, forms::FiltraTexto, true);
    txtDelegacion = texto(this, "txtDelegacion", 100, forms::FiltraTexto, true);
    txtEstado = texto(this, "txtEstado", 100, forms::FiltraTexto, true);
    txtCodigoPostal = texto(this, "txtCodigoPostal", 5, forms::FiltraNumeros, false);
    txtPais = texto(this, "txtPais", 150, forms::FiltraTexto, true);
    txtCorreoElectronico = texto(this, "txtCorreoElectronico", 400, nullptr, false);
    txtMetodoPago = new QComboBox(this);
    txtMetodoPago->setObjectName(QStringLiteral("txtMetodoPago"));
    txtMetodoPago->setEditable(true);
    forms::instalaFiltro(txtMetodoPago, &SoloLetrasFormaPago, true);
    txtNumCtaPag = texto(this, "txtNumCtaPag", 100, nullptr, false);
    opttnacional = new QRadioButton(QStringLiteral("Nacional"), this);
    opttextranjero = new QRadioButton(QStringLiteral("Extranjero"), this);
    opttnacional->setObjectName(QStringLiteral("opttnacional"));
    opttextranjero->setObjectName(QStringLiteral("opttextranjero"));
    auto* nacionalidad = new QGroupBox(QStringLiteral("Nacionalidad"), this);
    auto* ln = new QHBoxLayout(nacionalidad);
    ln->addWidget(opttnacional);
    ln->addWidget(opttextranjero);
    txtCurp = texto(this, "txtCurp", 100, nullptr, true);
    txtNumReg = texto(this, "txtNumReg", 100, nullptr, true);
    txtCurp->setEnabled(false);
    txtNumReg->setEnabled(false);

    forma->addRow(QStringLiteral("Cliente:"), tdbCliente);
    forma->addRow(QStringLiteral("Nombre/Razón Social:"), txtNombreCliente);
    // The RFC's shape, over its box: letters, the date's six digits, the homoclave.
    auto* formatoRfc = new QLabel(QStringLiteral("(???*######???)"), this);
    formatoRfc->setObjectName(QStringLiteral("lblFormatoRFC"));
    forma->addRow(QString(), formatoRfc);
    forma->addRow(QStringLiteral("RFC:"), txtRFC);
    forma->addRow(QString(), generico);
    forma->addRow(QStringLiteral("Dirección:"), txtDireccion);
    forma->addRow(QStringLiteral("Colonia:"), txtColonia);
    forma->addRow(QStringLiteral("Ciudad:"), txtCiudad);
    forma->addRow(anterior ? QStringLiteral("Delegación:") : QStringLiteral("Mpo. / Alcald.:"), txtDelegacion);
    forma->addRow(QStringLiteral("Estado:"), txtEstado);
    forma->addRow(QStringLiteral("Código Postal:"), txtCodigoPostal);
    forma->addRow(QStringLiteral("País:"), txtPais);
    forma->addRow(QStringLiteral("Correo Electrónico:"), txtCorreoElectronico);
    auto* plazo = new QHBoxLayout;
    if (anterior) {
        txtPlazo = new QLineEdit(this);
        txtPlazo->setObjectName(QStringLiteral("txtPlazo"));
        plazo->addWidget(txtPlazo);
    } else {
        tdbPlazo = numero(this, "tdbPlazo");
        plazo->addWidget(tdbPlazo);
    }
    plazo->addWidget(new QLabel(QStringLiteral("(Dias)"), this));
    forma->addRow(QStringLiteral("Plazo:"), plazo);
    forma->addRow(QStringLiteral("Forma Pago:"), txtMetodoPago);
    forma->addRow(QStringLiteral("Num. de Cuenta:"), txtNumCtaPag);
    if (!anterior) {
        txtRegimenFiscalReceptor = new QComboBox(this);
        txtRegimenFiscalReceptor->setObjectName(QStringLiteral("txtRegimenFiscalReceptor"));
        txtRegimenFiscalReceptor->setEditable(true);
        forma->addRow(QStringLiteral("Régimen Fiscal Receptor:"), txtRegimenFiscalReceptor);
    }
    forma->addRow(QString(), nacionalidad);
    forma->addRow(QStringLiteral("Curp:"), txtCurp);
    forma->addRow(QStringLiteral("Número de Registro de Identificación Fiscal"), txtNumReg);

    auto* cmdAceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto* Command2 = new QPushButton(QStringLiteral("&Salir"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdAceptar);
    botones->addWidget(Command2);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(forma);
    raiz->addLayout(botones);

    // The order the Tab key follows.
    QList<QWidget*> orden = {tdbCliente,   txtNombreCliente, txtRFC,           optNacional,  txtDireccion,
                             txtColonia,   txtCiudad,        txtDelegacion,    txtEstado,    txtCodigoPostal,
                             txtPais,      txtCorreoElectronico};
    orden << (anterior ? static_cast<QWidget*>(txtPlazo) : tdbPlazo) << txtMetodoPago << txtNumCtaPag;
    if (txtRegimenFiscalReceptor)
        orden << txtRegimenFiscalReceptor;
    orden << opttnacional << opttextranjero << txtCurp << txtNumReg << optExtranjero << cmdAceptar << Command2;
    for (int i = 1; i < orden.size(); ++i)
        setTabOrder(orden[i - 1], orden[i]);

    QString error;
    if (!CargaCatalogosCliente(m_db, m_e, &error))
        ui::messages().error(error);
    aControles();

    connect(txtMetodoPago, &QComboBox::activated, this, [this](int i) { EligeFormaPago(m_e, i); });
    if (txtRegimenFiscalReceptor)
        connect(txtRegimenFiscalReceptor, &QComboBox::activated, this, [this](int i) { EligeRegimen(m_e, i); });
    connect(optNacional, &QRadioButton::clicked, this, [this] {
        EligeGenericoNacional(m_e);
        txtRFC->setText(m_e.datos.rfc);
    });
    connect(optExtranjero, &QRadioButton::clicked, this, [this] {
        EligeGenericoExtranjero(m_e);
        txtRFC->setText(m_e.datos.rfc);
    });
    connect(txtRFC, &QLineEdit::editingFinished, this, [this] {
        m_e.datos.rfc = txtRFC->text();
        SaleDeRFC(m_e);
        if (!m_e.genericoNacional && !m_e.genericoExtranjero)
            apaga(optNacional, optExtranjero);
        ajustaCurp();
    });
    connect(opttnacional, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        ajustaCurp();
        txtNumReg->setEnabled(false);
        txtNumReg->clear();
    });
    connect(opttextranjero, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        txtNumReg->setEnabled(m_e.accion != Accion::Eliminar);
        txtCurp->setEnabled(false);
        txtCurp->clear();
    });
    connect(txtNumCtaPag, &QLineEdit::editingFinished, this, [this] {
        if (CuentaCorta(txtNumCtaPag->text())) {
            forms::pintaFondo(txtNumCtaPag, forms::kColorAviso);
            ui::messages().info(kMensajeCuenta, QStringLiteral("NUVFAC"));
            forms::enfocaSiPuede(txtNumCtaPag);
        } else {
            forms::pintaFondo(txtNumCtaPag, forms::kColorNormal);
        }
    });
    connect(cmdAceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    if (accion == Accion::Eliminar) {
        // Every input off; only "&Aceptar" and "&Salir" stay usable.
        for (QWidget* w : findChildren<QWidget*>())
            if (w != cmdAceptar && w != Command2 && !qobject_cast<QLabel*>(w))
                w->setEnabled(w == txtPlazo); // the earlier form keeps its plazo box
    }
}

void frmClientes::cargaFila(const Cliente& fila)
{
    CargaDesdeFila(m_e, fila);
    DespliegaCampos(m_e);
    aControles();
}

QWidget* frmClientes::campo(const QString& nombre) const { return findChild<QWidget*>(nombre); }

void frmClientes::aModelo()
{
    Cliente& d = m_e.datos;
    d.contribuyente = txtNombreCliente->text();
    d.rfc = txtRFC->text();
    d.direccion = txtDireccion->text();
    d.colonia = txtColonia->text();
    d.ciudad = txtCiudad->text();
    d.delegacion = txtDelegacion->text();
    d.estado = txtEstado->text();
    d.cp = txtCodigoPostal->text();
    d.pais = txtPais->text();
    d.correo = txtCorreoElectronico->text();
    d.numCtaPag = txtNumCtaPag->text();
    d.curp = txtCurp->text();
    d.numRegIdTrib = txtNumReg->text();
    if (tdbPlazo)
        m_e.plazo = tdbPlazo->value();
    if (txtPlazo)
        m_e.plazoTexto = txtPlazo->text();
    m_e.formaPago.texto = txtMetodoPago->currentText();
    m_e.nacional = opttnacional->isChecked();
    m_e.extranjero = opttextranjero->isChecked();
}

void frmClientes::aControles()
{
    const Cliente& d = m_e.datos;
    tdbCliente->setValue(d.id);
    txtNombreCliente->setText(d.contribuyente);
    txtRFC->setText(d.rfc);
    txtDireccion->setText(d.direccion);
    txtColonia->setText(d.colonia);
    txtCiudad->setText(d.ciudad);
    txtDelegacion->setText(d.delegacion);
    txtEstado->setText(d.estado);
    txtCodigoPostal->setText(d.cp);
    txtPais->setText(d.pais);
    txtCorreoElectronico->setText(d.correo);
    txtNumCtaPag->setText(d.numCtaPag);
    if (tdbPlazo)
        tdbPlazo->setValue(m_e.plazo);
    if (txtPlazo)
        txtPlazo->setText(m_e.plazoTexto);
    if (txtMetodoPago->count() != m_e.formaPago.cuenta())
        catalogs40::CopiaACombo(m_e.formaPago, txtMetodoPago);
    txtMetodoPago->setCurrentIndex(m_e.formaPago.indice);
    txtMetodoPago->setEditText(m_e.formaPago.texto);
    if (txtRegimenFiscalReceptor) {
        if (txtRegimenFiscalReceptor->count() != m_e.regimen.cuenta())
            catalogs40::CopiaACombo(m_e.regimen, txtRegimenFiscalReceptor);
        txtRegimenFiscalReceptor->setCurrentIndex(m_e.regimen.indice);
        txtRegimenFiscalReceptor->setEditText(m_e.regimen.texto);
    }
    if (m_e.nacional)
        opttnacional->setChecked(true);
    else if (m_e.extranjero)
        opttextranjero->setChecked(true);
    else
        apaga(opttnacional, opttextranjero);
    txtCurp->setText(d.curp);
    txtNumReg->setText(d.numRegIdTrib);
    ajustaCurp();
}

// The CURP is asked of a national individual only: a company has none.
void frmClientes::ajustaCurp()
{
    if (!opttnacional->isChecked())
        return;
    const bool empresa = EsRfcDeEmpresa(txtRFC->text());
    txtCurp->setEnabled(m_e.accion != Accion::Eliminar && !empresa);
    if (empresa)
        txtCurp->clear();
}

void frmClientes::marca(const QStringList& validos, const QString& fallido)
{
    // Only a check that ran changes a box's colour (the account number's
    // leave warning stays).
    for (const QString& nombre : validos)
        if (QWidget* w = campo(nombre))
            forms::pintaFondo(w, forms::kColorNormal);
    if (QWidget* w = campo(fallido)) {
        forms::pintaFondo(w, forms::kColorAviso);
        forms::enfocaSiPuede(w);
    }
}

bool frmClientes::aceptar()
{
    aModelo();
    const ResultadoGuardar r = GuardaCliente(m_db, m_e, m_permisos);
    aControles(); // the cleaned texts are shown
    marca(r.validos, r.campo);
    if (!r.ok())
        return false;
    if (alGuardar)
        alGuardar();
    accept();
    return true;
}

} // namespace nuv::customers
