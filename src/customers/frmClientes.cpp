#include "customers/frmClientes.h"

#include "catalogs40/ConsultaCatalogos40.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"
#include "platform/ui/SeleccionAlEnfocar.h"
#include "ui_frmClientes.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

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
    Ui::frmClientes forma;
    forma.setupUi(this);
    setWindowTitle(TituloEditor(accion));
    tdbCliente = forma.tdbCliente;
    txtNombreCliente = forma.txtNombreCliente;
    txtRFC = forma.txtRFC;
    optNacional = forma.optNacional;
    optExtranjero = forma.optExtranjero;
    txtDireccion = forma.txtDireccion;
    txtColonia = forma.txtColonia;
    txtCiudad = forma.txtCiudad;
    txtDelegacion = forma.txtDelegacion;
    txtEstado = forma.txtEstado;
    txtCodigoPostal = forma.txtCodigoPostal;
    txtPais = forma.txtPais;
    txtCorreoElectronico = forma.txtCorreoElectronico;
    tdbPlazo = forma.tdbPlazo;
    txtMetodoPago = forma.txtMetodoPago;
    txtNumCtaPag = forma.txtNumCtaPag;
    txtRegimenFiscalReceptor = forma.txtRegimenFiscalReceptor;
    opttnacional = forma.opttnacional;
    opttextranjero = forma.opttextranjero;
    txtCurp = forma.txtCurp;
    txtNumReg = forma.txtNumReg;
    QPushButton* cmdAceptar = forma.cmdAceptar;
    QPushButton* Command2 = forma.Command2;
    // The RFC's shape stands over its box; the label stays level with the box.
    forma.lbltxtRFC->setMinimumHeight(txtRFC->sizeHint().height());
    if (anterior) {
        // The earlier form: "Delegación:", a text box for the plazo and no
        // receiver regime.
        forma.lbltxtDelegacion->setText(QStringLiteral("Delegación:"));
        txtPlazo = new QLineEdit(this);
        txtPlazo->setObjectName(QStringLiteral("txtPlazo"));
        forma.capaPlazo->replaceWidget(tdbPlazo, txtPlazo);
        delete tdbPlazo;
        tdbPlazo = nullptr;
        forma.formLayout->removeRow(txtRegimenFiscalReceptor);
        txtRegimenFiscalReceptor = nullptr;
        setTabOrder(txtCorreoElectronico, txtPlazo);
        setTabOrder(txtPlazo, txtMetodoPago);
    }
    for (QSpinBox* s : {tdbCliente, tdbPlazo})
        if (s)
            ui::seleccionAlEnfocar(s);
    for (QLineEdit* e : {txtNombreCliente, txtDireccion, txtColonia, txtCiudad, txtDelegacion, txtEstado, txtPais})
        forms::instalaFiltro(e, forms::FiltraTexto, true);
    forms::instalaFiltro(txtRFC, forms::FiltraRFC, true);
    forms::instalaFiltro(txtCodigoPostal, forms::FiltraNumeros, false);
    forms::instalaFiltro(txtMetodoPago, &SoloLetrasFormaPago, true);
    for (QLineEdit* e : {txtCurp, txtNumReg})
        forms::instalaFiltro(e, nullptr, true);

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
