/*
 * Edits the issuer's record in a window that moves values between its controls and a DatosEmpresa,
 * leaving the reading, checking and saving to EmpresaDatos. Both constructors end in construye,
 * which finds the controls and connects their rules; Form_Load then fills them through
 * muestraDatos, so the load sets off the same rules as the user's clicks. cmdGuardar_Click goes
 * the other way: leeControles, verificar, the tidied values back to the controls, then guardar.
 * Passwords and full image paths live in members beside the controls, which show just a mask or a
 * bare file name. m_origen keeps the keys of the rows that were loaded, for the save to find them.
 */
#include "company/frmEmpresasuc.h"

#include "platform/ui/Colocacion.h"
#include "platform/ui/EcoAsteriscos.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "platform/ui/SeleccionAlEnfocar.h"
#include "ui_frmEmpresasuc.h"

#include <QButtonGroup>
#include <QEvent>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

namespace nuv::company {

// The one open window shared by instancia and crearVentana. A QPointer turns null by itself when
// the window is destroyed, so the next request builds a new one instead of using a dead pointer.
QPointer<frmEmpresasuc> frmEmpresasuc::s_instancia;

namespace {

// Return in the provider combo picks nothing: only a choice from its list
// applies a preset.
class SinEnter : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key before the combo sees it; every other event passes through.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        // Qt reports the main Return key and the keypad's Enter as different keys, so both are
        // tested.
        const int k = static_cast<QKeyEvent*>(e)->key();
        return k == Qt::Key_Return || k == Qt::Key_Enter;
    }
};

} // namespace

// Works from the session. When the connection or the key is missing the window is still built
// whole, with m_logica null and the reason in m_error; Form_Load later shows that text and returns
// false.
frmEmpresasuc::frmEmpresasuc(QWidget* parent) : QWidget(parent)
{
    auto& s = shell::sistema();
    QString error;
    auto proteccion = ProteccionCuenta::deInstalacion(&error);
    // The connection is tested first, so with both missing the message speaks of the database. The
    // methods that use m_logica must test it, because it stays null on either failure.
    if (!s.db())
        m_error = QStringLiteral("No hay conexión con la base de datos.");
    else if (!proteccion)
        m_error = QStringLiteral("No se pudo abrir la llave de la instalación: ") + error;
    else
        m_logica = std::make_unique<EmpresaDatos>(*s.db(), *proteccion, EmpresaDatos::CarpetaImagenesPrograma());
    // Asks the session at the moment of the call and keeps nothing from now: the permission
    // checked is that of whoever is signed in when saving, not when the window was opened.
    Permiso = [] {
        auto& s = shell::sistema();
        return s.db() && PermisoModificarContribuyente(*s.db(), s.UsuarioActual);
    };
    construye();
}

// Works on a given database, key and images folder instead of the session's. EmpresaDatos keeps a
// reference to db, so the database must outlive the window. m_logica is set from the start here
// and m_error is not needed.
frmEmpresasuc::frmEmpresasuc(db::Db& db, ProteccionCuenta proteccion, QString carpetaImagenes, QWidget* parent)
    : QWidget(parent), m_logica(std::make_unique<EmpresaDatos>(db, std::move(proteccion), std::move(carpetaImagenes)))
{
    Permiso = [this] { return PermisoModificarContribuyente(m_logica->db(), shell::sistema().UsuarioActual); };
    construye();
}

frmEmpresasuc::~frmEmpresasuc() = default;

// Returns the open window as it is, without loading it again. A new one is handed back whatever
// Form_Load answers: after a failed load the user has seen the message and the save button is
// disabled.
frmEmpresasuc* frmEmpresasuc::instancia(QWidget* parent)
{
    if (!s_instancia) {
        s_instancia = new frmEmpresasuc(parent);
        s_instancia->setAttribute(Qt::WA_DeleteOnClose);
        s_instancia->Form_Load();
    }
    return s_instancia;
}

// Unlike instancia, gives nullptr when the load fails, and leaves the close behaviour
// (WA_DeleteOnClose) to the caller. A window already open is returned without a new load.
QWidget* frmEmpresasuc::crearVentana(QWidget* parent)
{
    if (s_instancia)
        return s_instancia.data();
    auto* w = new frmEmpresasuc(parent);
    // s_instancia is set only after a good load, so a window deleted here was never handed out.
    if (!w->Form_Load()) {
        delete w;
        return nullptr;
    }
    s_instancia = w;
    return w;
}

// Runs once per window, after m_logica is set, since its last step reads it. The order counts:
// controls first, then their lists and filters, then the start state, and the event rules at the
// end.
void frmEmpresasuc::construye()
{
    // The settings store is opened at the first request, which comes with a save that passed its
    // checks, and is kept for the window's life. If opening gave nothing, the next request tries
    // again.
    Ajustes = [this]() -> settings::Store* {
        if (!m_ajustesPropios)
            m_ajustesPropios = settings::Store::open();
        return m_ajustesPropios.get();
    };
    ElegirImagen = [this] {
        return QFileDialog::getOpenFileName(this, {}, {}, QStringLiteral("Archivos de Imagenes (*.jpg *.png *.gif *.bmp)"));
    };

    // Holds just pointers, so it may end with this method: the widgets belong to the window. Those
    // needed later are kept in members or found again by object name with control().
    Ui::frmEmpresasuc forma;
    forma.setupUi(this);
    m_tabs = forma.TabContribuyente;
    m_regimen = forma.txtRegimen;
    m_sinRegimenes = forma.lblSinRegimenes;
    m_plazo = forma.cboPlazo;
    m_proveedor = forma.CmbProveedor;
    m_chckip = forma.chckip;
    m_auth = forma.chckAutenticacion;
    m_ssl = forma.ChkSSL;
    m_pagare = forma.chckPagare;
    m_desglose = forma.chckDesgloce;
    // These arrays and m_rutas share one index: 0 logo, 1 promotions, 2 coupons. The order must be
    // the same in all of them, as aplicaImagen and eligeImagen take that number.
    m_swImagen = {forma.Chcklogo, forma.chckPromociones, forma.chckCupones};
    m_txtImagen = {forma.txtlogo, forma.txtPromociones, forma.txtCupones};
    m_btnImagen = {forma.CmdBuscarLogo, forma.CmdBuscarPromociones, forma.CmdBuscarCupones};
    m_errImagen = {forma.lblErrorLogotipo, forma.lblErrorPromociones, forma.lblErrorCupones};
    m_errPicImagen = {forma.imgErrorLogo, forma.imgErrorPromo, forma.imgErrorCupones};
    m_swServicio = forma.chckServicio;
    m_servicio = forma.txtServicio;
    m_swGarantia = forma.chckGarantia;
    m_garantia = forma.txtGarantia;

    // The list comes from the SAT's regime catalogue, empty until it is imported.
    m_sinRegimenes->setText(kAvisoSinRegimenes);
    m_plazo->addItems(PlazosPagare());
    // Filling an empty combo selects its first entry; -1 undoes that, so a term nobody chose is
    // not read back by leeControles.
    m_plazo->setCurrentIndex(-1);
    m_proveedor->addItems(ProveedoresCorreo());
    // The combo is the filter's parent and deletes it.
    m_proveedor->installEventFilter(new SinEnter(m_proveedor));
    m_grupoSeries = new QButtonGroup(this);
    // The button's id in the group is the number of its Serie, which lets leeControles turn
    // checkedId() straight into a Serie. CamposSerie and OpcionesSerie must therefore keep the
    // order of the enum.
    for (int i = 0; i < kNumSeries; ++i) {
        m_series[size_t(i)] = control<QLineEdit>(CamposSerie().at(i));
        m_opciones[size_t(i)] = control<QRadioButton>(OpcionesSerie().at(i));
        m_grupoSeries->addButton(m_opciones[size_t(i)], i);
    }
    filtraTeclas();
    ui::ecoAsteriscos(forma.txtPasswordPac);
    ui::ecoAsteriscos(forma.txtPasswordCorreo);
    ui::seleccionAlEnfocar(forma.TDBNImpuesto);
    // The guide and the notary window are opened through functions set from outside; while one is
    // not set, its button does nothing.
    for (QToolButton* info : {forma.Image2, forma.Image3, forma.Image4})
        connect(info, &QToolButton::clicked, this, [this] {
            if (MostrarGuiaImagenes)
                MostrarGuiaImagenes(this);
        });
    connect(forma.cmdNotariosPublicos, &QPushButton::clicked, this, [this] {
        if (MostrarDatosNotario)
            MostrarDatosNotario(this);
    });
    connect(forma.cmdGuardar, &QPushButton::clicked, this, [this] { cmdGuardar_Click(); });
    connect(forma.cmdCancelar, &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });

    // Start state, which an empty issuer record leaves as it is: every
    // switch off, the mail and login boxes enabled, the logo box disabled
    // and the service legend grey; the load sets each group from the record.
    forms::pintaFondo(m_txtImagen[0], forms::colorInactivo());
    m_txtImagen[0]->setEnabled(false);
    forms::pintaFondo(m_servicio, forms::colorInactivo());
    conectaEventos();
    // Without the model there is nothing to save into; the rest of the window stays as built.
    if (!m_logica)
        forma.cmdGuardar->setEnabled(false);
}

// The keys each box takes and whether it writes them in capitals; the
// multi-line boxes also their length.
void frmEmpresasuc::filtraTeclas()
{
    using namespace forms;
    // A null filter lets any key through, and a length of 0 sets no limit here.
    struct Teclas {
        const char* nombre;
        Filtro filtro;
        bool mayusculas;
        int largo = 0;
    };
    const Teclas cajas[] = {
        {"txtEmpresa", SoloNumerosLetras, true},      {"txtContribuyente", SoloNumerosLetras, true},
        {"txtDenominacion", nullptr, true},           {"txtDireccion", SoloNumerosLetras, true},
        {"txtColonia", SoloNumerosLetras, true},      {"txtCiudad", SoloNumerosLetras, true},
        {"txtDelegacion", SoloNumerosLetras, true},   {"txtEstado", SoloLetras, true},
        {"txtPais", SoloLetras, true},                {"txtCP", SoloNumeros, true},
        {"txtArea", SoloNumeros, false},              {"txtTelefono", SoloNumeros, false},
        {"txtTelefono2", SoloNumeros, false},         {"txtFax", SoloNumeros, false},
        {"txtRFC", nullptr, true},                    {"txtCurp", nullptr, true},
        {"txtRegimen", nullptr, true},                {"txtSerieTraslado", SoloLetrasSinEspacio, true},
        {"txtPinteres", SoloNumerosCalculos, false},  {"txtServer", SoloDominio, false},
        {"txtEmail", SoloMail, false},                {"txtLimiteDia", SoloNumeros, false},
        {"txtLimiteDiaArchivo", SoloNumeros, false},  {"txtLimiteDiaFolio", SoloNumeros, false},
        {"txtServicio", SoloNumerosLetras, true, 2000}, {"txtGarantia", SoloNumerosLetras, true, 2000},
        {"txtMensajeCorreo", nullptr, false, 8000},   {"txtMensajeCertificado", SoloNumerosLetras, true, 150},
        {"txtMensajeFolio", SoloNumerosLetras, true, 150},
    };
    // The names must match the form's object names, since the boxes are looked up by them.
    for (const Teclas& t : cajas) {
        QWidget* campo = control(QString::fromLatin1(t.nombre));
        // A row with a length has to name a QPlainTextEdit: the cast gives null for any other kind
        // of box.
        if (t.largo > 0)
            limitaLongitud(qobject_cast<QPlainTextEdit*>(campo), t.largo);
        // A row with neither filter nor capitals gets no key filter: txtMensajeCorreo has just its
        // limit of 8000 characters.
        if (t.filtro || t.mayusculas)
            instalaFiltro(campo, t.filtro, t.mayusculas);
    }
    for (QLineEdit* e : m_series)
        instalaFiltro(e, SoloLetrasSinEspacio, true);
}

void frmEmpresasuc::conectaEventos()
{
    // VB ran these on every change of state, the load's included. A grayed
    // box (set only by code) changes nothing, except that the pagaré's
    // fields follow "on" alone.
    auto alCambiar = [this](QCheckBox* c, std::function<void(bool)> aplica, bool grisApaga = false) {
        // stateChanged is silent when the state stays the same, which is why the load also applies
        // some rules by hand. With grisApaga a grey state goes on to aplica as false: a grey
        // pagaré box disables its fields, while a grey logo box leaves them as they were.
        connect(c, &QCheckBox::stateChanged, this, [aplica = std::move(aplica), grisApaga](int estado) {
            if (estado == Qt::PartiallyChecked && !grisApaga)
                return;
            aplica(estado == Qt::Checked);
        });
    };
    alCambiar(m_chckip, [this](bool on) { aplicaCorreo(on); });
    alCambiar(m_auth, [this](bool on) { aplicaAutenticacion(on); });
    alCambiar(m_pagare, [this](bool on) { aplicaPagare(on); }, true);
    for (int i = 0; i < 3; ++i) {
        alCambiar(m_swImagen[size_t(i)], [this, i](bool on) { aplicaImagen(i, on); });
        connect(m_btnImagen[size_t(i)], &QPushButton::clicked, this, [this, i] { eligeImagen(i); });
    }
    alCambiar(m_swServicio, [this](bool on) { aplicaLeyenda(m_swServicio, m_servicio, on); });
    alCambiar(m_swGarantia, [this](bool on) { aplicaLeyenda(m_swGarantia, m_garantia, on); });
    // Presets only when the user picks from the list (typing applies none).
    connect(m_proveedor, &QComboBox::activated, this,
            [this](int i) { aplicaPreset(m_proveedor->itemText(i)); });
    // Series and their no-series options: a change of text by code or by
    // the user applies the rule; selecting an option empties its box.
    for (int i = 0; i < kNumSeries; ++i) {
        // Set off by setText in the load as well as by typing, but not when the new text equals
        // the old one, so an empty box that receives empty text changes no option.
        connect(m_series[size_t(i)], &QLineEdit::textChanged, this, [this, i] { reglaSerie(i); });
        // The clearing comes back through textChanged to reglaSerie, which finds the box empty and
        // at most checks the option that is already checked. That emits nothing, so the round ends
        // there.
        connect(m_opciones[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                m_series[size_t(i)]->clear();
        });
    }
    // A password is replaced only by what the user types.
    connect(control<QLineEdit>(QStringLiteral("txtPasswordCorreo")), &QLineEdit::textEdited, this,
            [this](const QString& t) { m_pwCorreo.nueva = t; });
    // textEdited is not emitted when code changes the text, so the clear() in muestraPassword does
    // not replace a stored password with an empty one. Typing something and erasing it does count:
    // nueva is then set to empty text and vacia() is true.
    connect(control<QLineEdit>(QStringLiteral("txtPasswordPac")), &QLineEdit::textEdited, this,
            [this](const QString& t) { m_pwPac.nueva = t; });
}

// Enables or disables the mail group. With etiquetas false the labels stay as they are, which the
// load uses for a group the record leaves off.
void frmEmpresasuc::aplicaCorreo(bool activo, bool etiquetas)
{
    for (const char* n : {"txtServer", "txtEmail", "txtPuerto", "CmbProveedor", "ChkSSL", "txtMensajeCorreo"})
        control(QString::fromLatin1(n))->setEnabled(activo);
    if (etiquetas)
        for (const char* n : {"lblServer", "lblEmail", "lblPuerto"})
            control(QString::fromLatin1(n))->setEnabled(activo);
    for (const char* n : {"txtServer", "txtEmail", "txtPuerto", "CmbProveedor", "txtMensajeCorreo"})
        forms::pintaFondo(control(QString::fromLatin1(n)), activo ? forms::kColorNormal : forms::colorInactivo());
    // Only the port is lost on switching off; server and address keep their text. Switching on
    // again does not bring the port back, the user or a preset has to supply it.
    if (!activo)
        control<QLineEdit>(QStringLiteral("txtPuerto"))->clear();
}

// Touches just the look of the login boxes: the user name and m_pwCorreo keep their values while
// the group is off.
void frmEmpresasuc::aplicaAutenticacion(bool activo, bool etiquetas)
{
    for (const char* n : {"txtUsuarioCorreo", "txtPasswordCorreo"})
        control(QString::fromLatin1(n))->setEnabled(activo);
    if (etiquetas)
        for (const char* n : {"lblUsuarioCorreo", "lblPasswordCorreo"})
            control(QString::fromLatin1(n))->setEnabled(activo);
    for (const char* n : {"txtUsuarioCorreo", "txtPasswordCorreo"})
        forms::pintaFondo(control(QString::fromLatin1(n)), activo ? forms::kColorNormal : forms::colorInactivo());
}

// cual is the shared image index (0 logo, 1 promotions, 2 coupons). The name in the box and the
// path in m_rutas survive switching off, so switching on again shows the same image.
void frmEmpresasuc::aplicaImagen(int cual, bool activo)
{
    m_txtImagen[size_t(cual)]->setEnabled(activo);
    m_btnImagen[size_t(cual)]->setEnabled(activo);
    // The logo alone has a label that follows its switch.
    if (cual == 0)
        control(QStringLiteral("lblubilogo"))->setEnabled(activo);
    forms::pintaFondo(m_txtImagen[size_t(cual)], activo ? forms::kColorNormal : forms::colorInactivo());
}

void frmEmpresasuc::aplicaLeyenda(QCheckBox*, QPlainTextEdit* texto, bool activo)
{
    texto->setEnabled(activo);
    forms::pintaFondo(texto, activo ? forms::kColorNormal : forms::colorInactivo());
}

// Changes the enabled state alone; the interest and the term keep their values and the boxes their
// colour.
void frmEmpresasuc::aplicaPagare(bool activo)
{
    for (const char* n : {"lblPinteres", "lblDeInteres", "txtPinteres", "lblLetraPorciento", "lblPlazo", "cboPlazo"})
        control(QString::fromLatin1(n))->setEnabled(activo);
}

// A name without a preset leaves the boxes with what they hold, so settings typed for another
// server are not wiped.
void frmEmpresasuc::aplicaPreset(const QString& proveedor)
{
    const auto p = PresetProveedor(proveedor);
    if (!p)
        return;
    control<QLineEdit>(QStringLiteral("txtServer"))->setText(p->servidor);
    control<QLineEdit>(QStringLiteral("txtPuerto"))->setText(p->puerto);
    // When this changes the box, its stateChanged also enables or disables the login boxes; they
    // need no call of their own here.
    m_auth->setChecked(p->autenticacion);
    m_ssl->setChecked(p->ssl);
}

// Clears one option and leaves the group with none selected. If another option is the selected
// one, nothing is touched.
void frmEmpresasuc::desmarcaOpcion(QRadioButton* o)
{
    if (!o->isChecked())
        return;
    // An exclusive group refuses to leave every button clear.
    m_grupoSeries->setExclusive(false);
    // Emits toggled(false), which the handler in conectaEventos ignores, so no serie box is
    // emptied.
    o->setChecked(false);
    m_grupoSeries->setExclusive(true);
}

// Keeps a serie box and its no-series option from contradicting each other. Typing "A" for the
// invoice clears the invoice option and no other; emptying that box selects it again, and the
// exclusive group then drops whichever option was selected. Emptying a credit note's box selects
// nothing. Blanks count as empty.
void frmEmpresasuc::reglaSerie(int i)
{
    const bool vacia = m_series[size_t(i)]->text().trimmed().isEmpty();
    const Serie s = Serie(i);
    // Invoice, withholding, payment and transfer follow the box both ways;
    // the three notes only lose their option when a serie is typed.
    const bool sigue = s == Serie::Factura || s == Serie::Retencion || s == Serie::Pago || s == Serie::Traslado;
    if (!vacia)
        desmarcaOpcion(m_opciones[size_t(i)]);
    else if (sigue)
        m_opciones[size_t(i)]->setChecked(true);
}

void frmEmpresasuc::eligeImagen(int cual)
{
    // A cancelled dialog changes nothing.
    const QString ruta = ElegirImagen ? ElegirImagen() : QString();
    if (ruta.isEmpty())
        return;
    // The box takes the bare name and m_rutas the full path: for /fotos/logo.png the box shows
    // logo.png. The checks before saving need the path to copy the file into the images folder.
    m_txtImagen[size_t(cual)]->setText(EmpresaDatos::NombreSeguro(ruta));
    m_rutas[size_t(cual)] = ruta;
}

void frmEmpresasuc::muestraPassword(QLineEdit* caja, const PasswordCuenta& p)
{
    // Never shown: a stored password appears as a mask until a new one is typed.
    caja->clear();
    // The mask has eight asterisks whatever the password's length, and being a placeholder it is
    // not part of the box's text, so it cannot be read back as a password.
    caja->setPlaceholderText(p.almacenada.isEmpty() ? QString() : QStringLiteral("********"));
}

void frmEmpresasuc::cmdCancelar_Click()
{
    close();
}

// Loads the record and puts the window in insert or update mode. On false the user has already
// been told why, so callers show no message of their own.
bool frmEmpresasuc::Form_Load()
{
    if (!m_logica) {
        ui::messages().error(m_error);
        return false;
    }
    ui::colocaEnEsquina(this);
    QString error;
    const auto carga = m_logica->cargar(&error);
    if (!carga) {
        ui::messages().error(error);
        control<QPushButton>(QStringLiteral("cmdGuardar"))->setEnabled(false);
        return false;
    }
    m_regimen->clear();
    m_regimen->addItems(carga->regimenes);
    // Adding entries selects the first regime; without this, an issuer that has none would seem to
    // have that one.
    m_regimen->setEditText(QString());
    avisaSinRegimenes();
    opcion = carga->opcion;
    // The RFC and the taxpayer can be edited afterwards, so the values as loaded are kept apart.
    // If the user changes the RFC, the save still looks for the issuer's row under the old one.
    m_origen = {carga->opcion, carga->sucursal, carga->datos.RFC, carga->datos.Contribuyente};
    // Not the same question as opcion: that one depends on the branch row, this one on the issuer
    // row. Without an issuer just the branch fields are shown and the others keep the start state.
    if (carga->hayEmisor) {
        muestraDatos(carga->datos);
        // Switches that stay off were never toggled: put their boxes in the off state.
        // A group the record leaves off: its boxes off, its labels as they were.
        if (!carga->correoActivo)
            aplicaCorreo(false, false);
        if (!carga->loginActivo)
            aplicaAutenticacion(false, false);
        if (!carga->datos.Pagare)
            aplicaPagare(false);
        const std::array<bool, 3> faltan{carga->faltaLogo, carga->faltaPromociones, carga->faltaCupones};
        for (int i = 0; i < 3; ++i) {
            m_errImagen[size_t(i)]->setVisible(faltan[size_t(i)]);
            m_errPicImagen[size_t(i)]->setVisible(faltan[size_t(i)]);
        }
    } else {
        // Only the branch part of the model was read.
        const DatosEmpresa& d = carga->datos;
        // Texts first and option after, as in muestraDatos, because a text that arrives later
        // would clear its own option.
        for (int i = 0; i < kNumSeries; ++i)
            m_series[size_t(i)]->setText(d.Series[size_t(i)]);
        if (d.SinSerie)
            m_opciones[size_t(*d.SinSerie)]->setChecked(true);
        control<QLineEdit>(QStringLiteral("txtSerieTraslado"))->setText(d.SerieTrasladoOculta);
        control<QSpinBox>(QStringLiteral("TDBNImpuesto"))->setValue(d.Iva);
        m_regimen->setEditText(d.Regimen);
    }
    return true;
}

// Puts an issuer record in the controls. Texts go in before the switches that govern them, and
// where a switch may already be in the wanted state, and so emit nothing, its rule is applied
// directly.
void frmEmpresasuc::muestraDatos(const DatosEmpresa& d)
{
    auto pon = [this](const char* n, const QString& t) { forms::ponTextoCampo(control(QString::fromLatin1(n)), t); };
    pon("txtEmpresa", d.Empresa);
    pon("txtContribuyente", d.Contribuyente);
    pon("txtDenominacion", d.Denominacion);
    pon("txtDireccion", d.Direccion);
    pon("txtColonia", d.Colonia);
    pon("txtCiudad", d.Ciudad);
    pon("txtDelegacion", d.Delegacion);
    pon("txtEstado", d.Estado);
    pon("txtPais", d.Pais);
    pon("txtCP", d.CP);
    pon("txtArea", d.Area);
    pon("txtTelefono", d.Telefono);
    pon("txtTelefono2", d.Telefono2);
    pon("txtFax", d.Fax);
    pon("txtRFC", d.RFC);
    m_desglose->setChecked(d.Desglose);
    pon("txtUserPac", d.UserPac);
    // The whole password, stored value included, is kept in the member: the box never receives it,
    // so leeControles could not recover it from there.
    m_pwPac = d.PasswordPac;
    muestraPassword(control<QLineEdit>(QStringLiteral("txtPasswordPac")), m_pwPac);
    pon("txtCurp", d.Curp);
    pon("txtReferencia", d.Referencia);
    pon("txtFacAtrAdquirente", d.FacAtrAdquirente);
    m_ssl->setChecked(d.SSL);
    m_proveedor->setEditText(d.Proveedor); // runs no preset
    pon("TxtAsuntoCorreo", d.AsuntoCorreo);
    pon("txtMensajeCorreo", d.MensajeCorreo);

    const std::array<const QString*, 3> nombres{&d.NombreLogo, &d.NombrePromociones, &d.NombreCupones};
    const std::array<const QString*, 3> rutas{&d.RutaLogo, &d.RutaPromociones, &d.RutaCupones};
    const std::array<bool, 3> activos{d.Logo, d.Promociones, d.Cupones};
    for (int i = 0; i < 3; ++i) {
        m_txtImagen[size_t(i)]->setText(*nombres[size_t(i)]);
        m_rutas[size_t(i)] = *rutas[size_t(i)];
        m_swImagen[size_t(i)]->setChecked(activos[size_t(i)]);
        // Needed for a switch that is off before and after setChecked: no signal comes, and the
        // box and its button would stay as the form left them.
        aplicaImagen(i, activos[size_t(i)]);
    }
    m_servicio->setPlainText(d.TextoServicio);
    m_swServicio->setChecked(d.Servicio);
    aplicaLeyenda(m_swServicio, m_servicio, d.Servicio);
    m_garantia->setPlainText(d.TextoGarantia);
    m_swGarantia->setChecked(d.Garantia);
    aplicaLeyenda(m_swGarantia, m_garantia, d.Garantia);

    pon("txtServer", d.Server);
    pon("txtEmail", d.Email);
    pon("txtPuerto", d.Puerto);
    // Comes after the port on purpose: turning the switch on keeps the text just set. If it was
    // off and stays off there is no signal, and Form_Load disables the group itself when
    // correoActivo is false.
    m_chckip->setChecked(d.ServidorPropio);

    pon("txtUsuarioCorreo", d.UsuarioCorreo);
    m_pwCorreo = d.PasswordCorreo;
    muestraPassword(control<QLineEdit>(QStringLiteral("txtPasswordCorreo")), m_pwCorreo);
    m_auth->setChecked(d.Autenticacion);

    m_pagare->setChecked(d.Pagare);
    aplicaPagare(d.Pagare);
    pon("txtLimiteDia", d.LimiteDia);
    pon("txtLimiteDiaFolio", d.LimiteDiaFolio);
    pon("txtMensajeFolio", d.MensajeFolio);
    pon("txtLimiteDiaArchivo", d.LimiteDiaArchivo);
    pon("txtMensajeCertificado", d.MensajeCertificado);
    pon("txtPinteres", d.Pinteres);
    // A term that is not in the list, the empty one included, gives -1 and leaves the combo with
    // no selection.
    m_plazo->setCurrentIndex(PlazosPagare().indexOf(d.Plazo));

    for (int i = 0; i < kNumSeries; ++i)
        m_series[size_t(i)]->setText(d.Series[size_t(i)]);
    // Checking an option empties its serie box, so the stored option wins over a stored serie of
    // the same kind. With no option in the model, any still checked is cleared; leeControles would
    // otherwise report it as chosen.
    if (d.SinSerie)
        m_opciones[size_t(*d.SinSerie)]->setChecked(true);
    else if (auto* b = m_grupoSeries->checkedButton())
        desmarcaOpcion(static_cast<QRadioButton*>(b));
    pon("txtSerieTraslado", d.SerieTrasladoOculta);
    control<QSpinBox>(QStringLiteral("TDBNImpuesto"))->setValue(d.Iva);
    // The regime is set as text and not as a selection, so a stored value that the current
    // catalogue lacks is still shown and read back.
    m_regimen->setEditText(d.Regimen);
}

// The reverse of muestraDatos: builds a new model from the window and changes nothing in it. A
// field added to one of the two has to be added to the other, or a save would write its default
// value.
DatosEmpresa frmEmpresasuc::leeControles() const
{
    auto t = [this](const char* n) { return forms::textoCampo(control(QString::fromLatin1(n))); };
    DatosEmpresa d;
    d.Empresa = t("txtEmpresa");
    d.Contribuyente = t("txtContribuyente");
    d.Denominacion = t("txtDenominacion");
    d.Direccion = t("txtDireccion");
    d.Colonia = t("txtColonia");
    d.Ciudad = t("txtCiudad");
    d.Delegacion = t("txtDelegacion");
    d.Estado = t("txtEstado");
    d.Pais = t("txtPais");
    d.CP = t("txtCP");
    d.Area = t("txtArea");
    d.Telefono = t("txtTelefono");
    d.Telefono2 = t("txtTelefono2");
    d.Fax = t("txtFax");
    d.RFC = t("txtRFC");
    d.Curp = t("txtCurp");
    d.Referencia = t("txtReferencia");
    d.FacAtrAdquirente = t("txtFacAtrAdquirente");
    d.Regimen = m_regimen->currentText();
    d.UserPac = t("txtUserPac");
    // Taken from the member, where the stored value and the typed one are kept apart; the box
    // would give empty text for a password that was not touched.
    d.PasswordPac = m_pwPac;
    // Compared with Checked because isChecked() is also true for a grey box, and here grey counts
    // as off.
    d.ServidorPropio = m_chckip->checkState() == Qt::Checked;
    d.Proveedor = m_proveedor->currentText();
    d.Server = t("txtServer");
    d.Puerto = t("txtPuerto");
    d.Email = t("txtEmail");
    d.Autenticacion = m_auth->checkState() == Qt::Checked;
    d.UsuarioCorreo = t("txtUsuarioCorreo");
    d.PasswordCorreo = m_pwCorreo;
    d.SSL = m_ssl->checkState() == Qt::Checked;
    d.AsuntoCorreo = t("TxtAsuntoCorreo");
    d.MensajeCorreo = t("txtMensajeCorreo");
    d.Logo = m_swImagen[0]->checkState() == Qt::Checked;
    d.Promociones = m_swImagen[1]->checkState() == Qt::Checked;
    d.Cupones = m_swImagen[2]->checkState() == Qt::Checked;
    d.NombreLogo = m_txtImagen[0]->text();
    d.NombrePromociones = m_txtImagen[1]->text();
    d.NombreCupones = m_txtImagen[2]->text();
    d.RutaLogo = m_rutas[0];
    d.RutaPromociones = m_rutas[1];
    d.RutaCupones = m_rutas[2];
    d.Servicio = m_swServicio->checkState() == Qt::Checked;
    d.Garantia = m_swGarantia->checkState() == Qt::Checked;
    d.TextoServicio = m_servicio->toPlainText();
    d.TextoGarantia = m_garantia->toPlainText();
    // The exception among the switches: a grey pagaré box counts as on, although its fields are
    // disabled in that state.
    d.Pagare = m_pagare->checkState() != Qt::Unchecked;
    d.Pinteres = t("txtPinteres");
    d.Plazo = m_plazo->currentText();
    d.Desglose = m_desglose->checkState() == Qt::Checked;
    d.LimiteDia = t("txtLimiteDia");
    d.LimiteDiaFolio = t("txtLimiteDiaFolio");
    d.MensajeFolio = t("txtMensajeFolio");
    d.LimiteDiaArchivo = t("txtLimiteDiaArchivo");
    d.MensajeCertificado = t("txtMensajeCertificado");
    for (int i = 0; i < kNumSeries; ++i)
        d.Series[size_t(i)] = m_series[size_t(i)]->text();
    // checkedId() is -1 when no option is selected; SinSerie then stays empty instead of holding
    // an invalid Serie.
    if (const int id = m_grupoSeries->checkedId(); id >= 0)
        d.SinSerie = Serie(id);
    d.SerieTrasladoOculta = t("txtSerieTraslado");
    d.Iva = control<QSpinBox>(QStringLiteral("TDBNImpuesto"))->value();
    return d;
}

void frmEmpresasuc::avisa(Icono icono, const QString& mensaje, const QString& titulo)
{
    if (icono == Icono::Aviso)
        ui::messages().warning(mensaje, titulo);
    else if (icono == Icono::Ninguno)
        ui::messages().plain(mensaje, titulo);
    else
        ui::messages().info(mensaje, titulo);
}

// Shows a failed check in three steps (colour, message, focus) in the order the failure asks for.
// A failure without a field is reduced to its message.
void frmEmpresasuc::senalaFalla(const Falla& f)
{
    QWidget* campo = f.campo.isEmpty() ? nullptr : control(f.campo);
    const auto marca = [&] {
        if (campo && f.marca != Falla::Marca::Ninguna)
            forms::pintaFondo(campo, f.marca == Falla::Marca::Aviso ? forms::kColorAviso : forms::kColorNormal);
        // The tab comes to the front with the colour, so the user sees the field named.
        if (campo && f.enfocar)
            forms::muestraCampo(campo);
    };
    const auto mensaje = [&] {
        // For an empty required field the wording comes from the caption in the window and
        // replaces f.mensaje, which is used when there is no field to name.
        avisa(f.icono,
              f.requerido && campo ? QStringLiteral("El campo ") + forms::tituloCampo(campo) + QStringLiteral(" es requerido")
                                   : f.mensaje,
              f.titulo);
    };
    const auto enfoca = [&] {
        if (campo && f.enfocar)
            forms::enfocaSiPuede(campo);
    };
    switch (f.orden) {
    case Falla::Orden::MarcaMensajeFoco:
        marca();
        mensaje();
        enfoca();
        break;
    case Falla::Orden::MarcaFocoMensaje:
        marca();
        enfoca();
        mensaje();
        break;
    case Falla::Orden::MensajeMarcaFoco:
        mensaje();
        marca();
        enfoca();
        break;
    }
}

// True means malformed, as in the function of the same name it relies on; the company:: prefix is
// needed because this member hides that function. It also paints the box, white or warning, so the
// mark of an earlier failure goes away.
bool frmEmpresasuc::ConfiguraRFC(const QString& rfc)
{
    QWidget* caja = control(QStringLiteral("txtRFC"));
    if (!company::ConfiguraRFC(rfc)) {
        forms::pintaFondo(caja, forms::kColorNormal);
        return false;
    }
    senalaFalla({kMsgRfcNoValido, {}, Icono::Aviso, QStringLiteral("txtRFC"), Falla::Marca::Aviso, true});
    return true;
}

// True when the field is blank, after marking it and telling the user; otherwise paints it white
// and returns false.
bool frmEmpresasuc::ValidaCampo(QWidget* campo)
{
    if (!forms::textoCampo(campo).trimmed().isEmpty()) {
        forms::pintaFondo(campo, forms::kColorNormal);
        return false;
    }
    // The two last values are enfocar and requerido: with the second set, senalaFalla words the
    // message with the field's caption.
    senalaFalla({QStringLiteral("El campo ") + forms::nombreCampo(campo) + QStringLiteral(" es requerido"), {},
                 Icono::Aviso, campo->objectName(), Falla::Marca::Aviso, true, true});
    return true;
}

// True when the field is blank or holds no address. Blank is handled first, because
// CorreoMalEscrito also answers true for it and the user would read that the field is badly
// written instead of required.
bool frmEmpresasuc::ValidaMail(QWidget* campo)
{
    const QString texto = forms::textoCampo(campo);
    if (texto.trimmed().isEmpty())
        return ValidaCampo(campo);
    // Painted before the check, so a badly written address gets a warning but no warning colour
    // and no focus.
    forms::pintaFondo(campo, forms::kColorNormal);
    if (!CorreoMalEscrito(texto))
        return false;
    ui::messages().warning(QStringLiteral("El campo ") + forms::nombreCampo(campo)
                           + QStringLiteral(" esta mal escrito o es incorrecto"));
    return true;
}

// Brings the regime list up to date without losing what the user has in the box. Does nothing
// without a model.
void frmEmpresasuc::refrescaRegimenes()
{
    if (!m_logica)
        return;
    const QStringList regimenes = m_logica->LlenaComboRegimenEmpresa();
    QStringList actuales;
    for (int i = 0; i < m_regimen->count(); ++i)
        actuales << m_regimen->itemText(i);
    // This runs each time the window is activated; with the same entries in the same order the
    // combo is left alone.
    if (regimenes == actuales)
        return;
    const QString texto = m_regimen->currentText();
    // Emptying the combo also empties its text, and filling it selects the first entry, so the
    // text is saved before and restored after. The blocker lasts to the end of the method and
    // keeps those passing changes from anyone listening to the combo.
    const QSignalBlocker bloqueo(m_regimen);
    m_regimen->clear();
    m_regimen->addItems(regimenes);
    m_regimen->setEditText(texto);
    avisaSinRegimenes();
}

void frmEmpresasuc::avisaSinRegimenes()
{
    const bool vacia = m_regimen->count() == 0;
    m_sinRegimenes->setVisible(vacia);
    // lineEdit() exists only while the combo is editable, so the form must keep it that way. The
    // placeholder shows just while the box has no text.
    m_regimen->lineEdit()->setPlaceholderText(vacia ? QStringLiteral("Sin catálogo de regímenes") : QString());
}

bool frmEmpresasuc::event(QEvent* e)
{
    // Coming back from the import window (or any other) picks up new regimes.
    if (e->type() == QEvent::WindowActivate)
        refrescaRegimenes();
    return QWidget::event(e);
}

// Replaces the box's text with the full entry of a key; a key the catalogue lacks leaves the text
// as it was. The result is false in every case, so it does not tell whether the key was found.
bool frmEmpresasuc::ConsultaRegimen(const QString& clave)
{
    if (!m_logica)
        return false;
    const QString entrada = m_logica->ConsultaRegimen(clave);
    if (!entrada.isEmpty())
        m_regimen->setEditText(entrada);
    return false;
}

// True only when the rows were saved and the window was told to close. After a failed check or
// save the window stays open with the user's values.
bool frmEmpresasuc::cmdGuardar_Click()
{
    if (!m_logica)
        return false;
    DatosEmpresa d = leeControles();
    QStringList correctos;
    const bool permitido = Permiso && Permiso();
    // Called even without permission, and whatever it returns is treated like any other failure.
    // It changes d, which is the copy that is shown again and saved below.
    const auto falla = m_logica->verificar(d, permitido, shell::sistema().UsuarioActual, &correctos);
    if (permitido) {
        // The checks tidy fields up as they go (cleaned address, emptied
        // extras); the window shows what they left, as the save stores it.
        const bool pwCorreoVacia = d.PasswordCorreo.vacia();
        {
            auto pon = [this](const char* n, const QString& t) { forms::ponTextoCampo(control(QString::fromLatin1(n)), t); };
            pon("txtDireccion", d.Direccion);
            pon("txtColonia", d.Colonia);
            pon("txtCiudad", d.Ciudad);
            pon("txtCP", d.CP);
            pon("txtEstado", d.Estado);
            pon("txtPais", d.Pais);
            pon("txtPinteres", d.Pinteres);
            // An emptied term gives -1, so the combo ends with nothing selected.
            m_plazo->setCurrentIndex(PlazosPagare().indexOf(d.Plazo));
            pon("txtlogo", d.NombreLogo);
            pon("txtServer", d.Server);
            pon("txtPuerto", d.Puerto);
            pon("txtEmail", d.Email);
            pon("txtUsuarioCorreo", d.UsuarioCorreo);
            pon("txtPromociones", d.NombrePromociones);
            pon("txtCupones", d.NombreCupones);
            pon("txtServicio", d.TextoServicio);
            pon("txtGarantia", d.TextoGarantia);
            m_pwCorreo = d.PasswordCorreo;
            // The box is redrawn just when no password remains. Doing it always would wipe from
            // view what the user has typed, though m_pwCorreo would still hold it.
            if (pwCorreoVacia)
                muestraPassword(control<QLineEdit>(QStringLiteral("txtPasswordCorreo")), m_pwCorreo);
        }
        // Must come before senalaFalla, so that the warning colour of the failed field is the last
        // one painted.
        for (const QString& c : correctos)
            forms::pintaFondo(control(c), forms::kColorNormal);
    }
    if (falla) {
        senalaFalla(*falla);
        return false;
    }
    QString error;
    QString aviso;
    // The title tells the mode while the save runs; a failure puts the normal title back, a
    // success closes the window.
    setWindowTitle(opcion == 1 ? QStringLiteral("Insertando ") : QStringLiteral("Modificando "));
    // Row keys come from m_origen and new values from d. The settings store may be null, in which
    // case the address settings are not written.
    if (!m_logica->guardar(d, {opcion, m_origen.sucursal, m_origen.rfc, m_origen.contribuyente},
                           {shell::sistema().UsuarioActual, shell::sistema().NombrePC}, Ajustes ? Ajustes() : nullptr,
                           &error, &aviso)) {
        setWindowTitle(QStringLiteral("Datos del Contribuyente"));
        ui::messages().error(error);
        return false;
    }
    // The rows are already saved at this point and just the settings write failed, so this warns
    // and still closes with true.
    if (!aviso.isEmpty())
        ui::messages().warning(aviso);
    close();
    return true;
}

} // namespace nuv::company
