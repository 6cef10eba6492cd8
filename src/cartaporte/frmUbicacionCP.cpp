#include "cartaporte/frmUbicacionCP.h"

#include "shell/core/HoraMexico.h"
#include "cartaporte/PatronesCartaPorte.h"
#include "cartaporte/SelectorCatalogoDialogo.h"
#include "cartaporte/frmCartaPorte.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmUbicacionCP.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

namespace nuv::cartaporte {

namespace {

// The fields checked when left: the pattern slot and the message.
struct CampoAlSalir {
    const char *campo;
    int slot;
    const char *mensaje;
};
const CampoAlSalir kCamposAlSalir[] = {
    {"TxtRFCRemitenteDestinatarios", kPatronRfc, "Valor no válido, se requiere un valor de RFC de persona física o moral"},
    {"TxtNombreRemitenteDestinatario", kPatronNombreRemitente,
     "Valor no válido, el nombre lleva entre 1 y 254 caracteres y ninguno puede ser \"|\""},
    {"TxtNumRegIdTrib", kPatronNumRegIdTrib, "Valor no válido, el valor no cumple con el patrón requerido entre 6 y 40 caracteres"},
    {"TxtNombreEstacion", kPatronNombreEstacion, "Valor no válido, el valor no cumple con el patrón requerido máximo 50 caracteres"},
};

void mayusculas(QLineEdit *e)
{
    QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &t) {
        const int cursor = e->cursorPosition();
        e->setText(t.toUpper());
        e->setCursorPosition(cursor);
    });
}

} // namespace

frmComplementoCartaPorteUbicacion::frmComplementoCartaPorteUbicacion(CapturaCartaPorte &captura, int partida, QWidget *parent)
    : QDialog(parent), Partida(partida), m_captura(captura)
{
    Ui::frmComplementoCartaPorteUbicacion forma;
    forma.setupUi(this);
    cbTipoUbicacion = forma.cbTipoUbicacion;
    txtIDUbicaciones = forma.txtIDUbicaciones;
    TxtRFCRemitenteDestinatarios = forma.TxtRFCRemitenteDestinatarios;
    TxtNombreRemitenteDestinatario = forma.TxtNombreRemitenteDestinatario;
    TxtNumRegIdTrib = forma.TxtNumRegIdTrib;
    CmbResidenciaFiscal = forma.CmbResidenciaFiscal;
    CmbTipoEstacion = forma.CmbTipoEstacion;
    CmbNumEstacion = forma.CmbNumEstacion;
    TxtNombreEstacion = forma.TxtNombreEstacion;
    CmbNavegacionTrafico = forma.CmbNavegacionTrafico;
    TxtFechaSalidaLlegada = forma.TxtFechaSalidaLlegada;
    TxtHoraSalidaLlegada = forma.TxtHoraSalidaLlegada;
    TxtDistanciaRecorrida = forma.TxtDistanciaRecorrida;
    ChkConsiderarDomicilio = forma.ChkConsiderarDomicilio;
    FrameDomicilio = forma.FrameDomicilio;
    CmbPaisDomicilio = forma.CmbPaisDomicilio;
    TxtEstadoDomicilio = forma.TxtEstadoDomicilio;
    CodigoPostalDomicilio = forma.CodigoPostalDomicilio;
    TxtMunicipioDomicilio = forma.TxtMunicipioDomicilio;
    TxtLocalidadDomicilio = forma.TxtLocalidadDomicilio;
    TxtColoniaDomicilio = forma.TxtColoniaDomicilio;
    TxtCalleDomicilio = forma.TxtCalleDomicilio;
    TxtNumExteriorDomicilio = forma.TxtNumExteriorDomicilio;
    TxtNumInteriorDomicilio = forma.TxtNumInteriorDomicilio;
    TxtReferenciaDomicilio = forma.TxtReferenciaDomicilio;
    cmdAgregar = forma.cmdAgregar;
    CmdCancelar = forma.CmdCancelar;
    // The residence is chosen through its search button only.
    CmbResidenciaFiscal->lineEdit()->setReadOnly(true);
    if (partida != 0)
        cmdAgregar->setText(QStringLiteral("Guardar"));
    for (QLineEdit *e : {txtIDUbicaciones, TxtRFCRemitenteDestinatarios, TxtNombreRemitenteDestinatario, TxtNombreEstacion})
        mayusculas(e);
    // Country, state and postal code, the required ones, lose their mark
    // when their search opens.
    const auto buscar = [this](QPushButton *b, QWidget *campo, int catalogo, std::function<FiltrosCatalogoCP()> filtros) {
        connect(b, &QPushButton::clicked, this, [=, this] {
            if (campo == CmbPaisDomicilio || campo == TxtEstadoDomicilio || campo == CodigoPostalDomicilio)
                MarcaCampoCP(campo, false);
            abrePicker(catalogo, campo, filtros());
        });
    };
    const auto porEstado = [this] { return FiltrosCatalogoCP{{}, {}, TxtEstadoDomicilio->text(), {}}; };
    buscar(forma.CmdBuscarPais, CmbPaisDomicilio, kCatPais, [] { return FiltrosCatalogoCP{}; });
    buscar(forma.CmdBuscarEstado, TxtEstadoDomicilio, kCatEstado,
           [this] { return FiltrosCatalogoCP{{}, ClaveCatalogoCP(CmbPaisDomicilio->currentText()), {}, {}}; });
    buscar(forma.CmdBuscarCodigoPostal, CodigoPostalDomicilio, kCatCodigoPostal, porEstado);
    buscar(forma.CmdBuscarMunicipio, TxtMunicipioDomicilio, kCatMunicipio, porEstado);
    buscar(forma.CmdBuscarLocalidad, TxtLocalidadDomicilio, kCatLocalidad, porEstado);
    buscar(forma.CmdBuscarColonia, TxtColoniaDomicilio, kCatColonia,
           [this] { return FiltrosCatalogoCP{{}, {}, {}, CodigoPostalDomicilio->text()}; });
    QPushButton *buscarResidencia = forma.CmdBuscarResidenciaFiscal;
    QPushButton *buscarEstacion = forma.CmdBuscarEstacion;

    // Every change of the postal code, typed, picked or loaded, looks it up.
    connect(CodigoPostalDomicilio, &QLineEdit::textChanged, this, &frmComplementoCartaPorteUbicacion::BuscarCodigoPostalAhora);
    connect(ChkConsiderarDomicilio, &QCheckBox::toggled, FrameDomicilio, &QWidget::setEnabled);
    // Keys written back by a picker or the load are shown with their
    // description; the guard keeps that write from running the rule again.
    connect(CmbPaisDomicilio, &QComboBox::editTextChanged, this, [this] {
        if (m_cargando)
            return;
        m_cargando = true;
        SetComboDisplayValue(m_captura.db(), CmbPaisDomicilio, kCatPais);
        m_cargando = false;
        reglasPais();
    });
    connect(CmbResidenciaFiscal, &QComboBox::editTextChanged, this, [this] {
        if (m_cargando)
            return;
        m_cargando = true;
        SetComboDisplayValue(m_captura.db(), CmbResidenciaFiscal, kCatPais);
        m_cargando = false;
    });
    connect(CmbNumEstacion, &QComboBox::editTextChanged, this, [this] {
        if (m_cargando)
            return;
        m_cargando = true;
        SetComboDisplayValue(m_captura.db(), CmbNumEstacion, kCatEstaciones,
                             {ClaveTransporte(m_captura.tipoCartaPorte), {}, {}, {}});
        const QString texto = CmbNumEstacion->currentText();
        if (texto.contains(u' '))
            TxtNombreEstacion->setText(texto.section(u' ', 1).trimmed()); // as the catalogue gives it
        m_cargando = false;
    });
    connect(buscarResidencia, &QPushButton::clicked, this, [this] { abrePicker(kCatPais, CmbResidenciaFiscal, {}); });
    connect(buscarEstacion, &QPushButton::clicked, this,
            [this] { abrePicker(kCatEstaciones, CmbNumEstacion, {ClaveTransporte(m_captura.tipoCartaPorte), {}, {}, {}}); });
    for (QLineEdit *e : {TxtRFCRemitenteDestinatarios, TxtNombreRemitenteDestinatario, TxtNumRegIdTrib, TxtNombreEstacion})
        e->installEventFilter(this);
    // A click takes the mark of a failed check away (the residence keeps
    // its mark; the name has none to lose). Combos are clicked by choosing
    // an item too; typed ones and the distance through their line.
    m_blancoAlClic = {cbTipoUbicacion,     txtIDUbicaciones,      TxtRFCRemitenteDestinatarios, TxtNumRegIdTrib,
                      CmbNumEstacion,      TxtNombreEstacion,     CmbNavegacionTrafico,         TxtDistanciaRecorrida,
                      TxtEstadoDomicilio,  CodigoPostalDomicilio};
    for (QWidget *w : std::as_const(m_blancoAlClic)) {
        w->installEventFilter(this);
        if (!qobject_cast<QLineEdit *>(w))
            if (QLineEdit *linea = w->findChild<QLineEdit *>())
                linea->installEventFilter(this);
    }
    for (QComboBox *c : {cbTipoUbicacion, CmbNumEstacion, CmbNavegacionTrafico})
        connect(c, &QComboBox::activated, this, [c] { MarcaCampoCP(c, false); });
    // Choosing a station type, by the user or by the load: an intermediate
    // rail station has no domicile, an origin or destination station has one.
    connect(CmbTipoEstacion, &QComboBox::currentIndexChanged, this, [this] {
        MarcaCampoCP(CmbTipoEstacion, false);
        const QString tipo = ClaveCatalogoCP(CmbTipoEstacion->currentText());
        if (tipo == u"02" && ClaveTransporte(m_captura.tipoCartaPorte) == u"04")
            ChkConsiderarDomicilio->setChecked(false);
        else if (tipo == u"01" || tipo == u"03")
            ChkConsiderarDomicilio->setChecked(true);
    });
    connect(cmdAgregar, &QPushButton::clicked, this, &frmComplementoCartaPorteUbicacion::cmdAgregar_Click);
    connect(CmdCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmComplementoCartaPorteUbicacion::eventFilter(QObject *o, QEvent *e)
{
    // A click takes the mark away: on the field, or on the line inside a
    // combo or the distance.
    if (e->type() == QEvent::MouseButtonPress) {
        auto *w = static_cast<QWidget *>(o);
        for (QWidget *campo : std::as_const(m_blancoAlClic))
            if (w == campo || w->parentWidget() == campo)
                MarcaCampoCP(campo, false);
    }
    // A field left is checked against its SAT pattern: coloured, and its
    // message shown when it does not fit. The save decides what to refuse.
    if (e->type() == QEvent::FocusOut && static_cast<QFocusEvent *>(e)->reason() != Qt::PopupFocusReason && !m_cargando)
        for (const CampoAlSalir &c : kCamposAlSalir)
            if (o->objectName() == QLatin1String(c.campo) &&
                !ValidaCampoTexto(static_cast<QWidget *>(o), ExpresionesRegulares().at(c.slot)))
                ui::messages().plain(QString::fromUtf8(c.mensaje));
    return QDialog::eventFilter(o, e);
}

void frmComplementoCartaPorteUbicacion::abrePicker(int catalogo, QWidget *destino, const FiltrosCatalogoCP &filtros)
{
    frmSeleccionCatalogoCP picker(m_captura.db(), this);
    picker.CATALOGO = catalogo;
    picker.Target = destino;
    picker.ParameterTipoTransporte = filtros.tipoTransporte;
    picker.ParameterPais = filtros.pais;
    picker.ParameterEstado = filtros.estado;
    picker.ParameterCodigoPostal = filtros.codigoPostal;
    picker.exec();
}

// The country decides which domicile fields come from the SAT catalogues
// (chosen through their search buttons) and which are typed; a change of
// country starts those fields afresh.
void frmComplementoCartaPorteUbicacion::reglasPais()
{
    const QString texto = CmbPaisDomicilio->currentText().trimmed();
    if (!texto.contains(u' '))
        return; // a bare key: its description comes first
    const QString pais = ClaveCatalogoCP(texto);
    const bool mexico = pais == u"MEX";
    const bool estadoDeCatalogo = mexico || pais == u"USA" || pais == u"CAN";
    const struct {
        QLineEdit *campo;
        const char *boton;
        bool deCatalogo;
    } campos[] = {
        {TxtEstadoDomicilio, "CmdBuscarEstado", estadoDeCatalogo},
        {CodigoPostalDomicilio, "CmdBuscarCodigoPostal", mexico},
        {TxtColoniaDomicilio, "CmdBuscarColonia", mexico},
        {TxtLocalidadDomicilio, "CmdBuscarLocalidad", mexico},
        {TxtMunicipioDomicilio, "CmdBuscarMunicipio", mexico},
    };
    for (const auto &c : campos) {
        if (auto *b = findChild<QPushButton *>(QLatin1String(c.boton)))
            b->setEnabled(c.deCatalogo);
        c.campo->setEnabled(!c.deCatalogo);
    }
    // Emptied in this order: the postal code's look-up still sees the old
    // municipality and locality.
    for (const auto &c : campos)
        c.campo->clear();
}

void frmComplementoCartaPorteUbicacion::BuscarCodigoPostalAhora()
{
    if (ClaveCatalogoCP(CmbPaisDomicilio->currentText()) != u"MEX")
        return;
    if (const auto lugar = BuscarCodigoPostal(m_captura.db(), CodigoPostalDomicilio->text())) {
        TxtMunicipioDomicilio->setText(lugar->municipio);
        TxtLocalidadDomicilio->setText(lugar->localidad);
    }
    // What the postal code did not give is chosen from the catalogue.
    if (auto *b = findChild<QPushButton *>(QStringLiteral("CmdBuscarMunicipio")))
        b->setEnabled(TxtMunicipioDomicilio->text().isEmpty());
    if (auto *b = findChild<QPushButton *>(QStringLiteral("CmdBuscarLocalidad")))
        b->setEnabled(TxtLocalidadDomicilio->text().isEmpty());
}

void frmComplementoCartaPorteUbicacion::Form_Load()
{
    CmbTipoEstacion->clear();
    db::Query q = m_captura.db().query(QStringLiteral("SELECT C_ESTACION, DESCRIPCION FROM CAT_TIPOESTACION_CP ORDER BY C_ESTACION"));
    CmbTipoEstacion->addItem(QString());
    while (q.ok() && q.next())
        CmbTipoEstacion->addItem(q.value(0).toString() + u' ' + q.value(1).toString());
    // Motor transport has no stations: their fields are disabled and empty.
    const bool conEstacion = ClaveTransporte(m_captura.tipoCartaPorte) != u"01";
    for (QWidget *w : {static_cast<QWidget *>(CmbTipoEstacion), static_cast<QWidget *>(CmbNumEstacion),
                       static_cast<QWidget *>(findChild<QPushButton *>(QStringLiteral("CmdBuscarEstacion"))),
                       static_cast<QWidget *>(TxtNombreEstacion)})
        w->setEnabled(conEstacion);
    if (!conEstacion) {
        CmbNumEstacion->setEditText(QString());
        TxtNombreEstacion->clear();
    }
    TxtFechaSalidaLlegada->setDate(shell::HoyMexico());
    if (Partida != 0)
        if (const auto u = CargarUbicacion(m_captura, Partida))
            cargar(*u);
}

void frmComplementoCartaPorteUbicacion::cargar(const UbicacionCP &u)
{
    cbTipoUbicacion->setCurrentText(u.tipoUbicacion);
    txtIDUbicaciones->setText(u.idUbicacion);
    TxtRFCRemitenteDestinatarios->setText(u.rfc);
    TxtNombreRemitenteDestinatario->setText(u.nombre);
    CmbResidenciaFiscal->setEditText(u.residenciaFiscal);
    TxtNumRegIdTrib->setText(u.numRegIdTrib);
    for (int i = 0; i < CmbTipoEstacion->count(); ++i)
        if (!u.tipoEstacion.isEmpty() && CmbTipoEstacion->itemText(i).startsWith(u.tipoEstacion + u' '))
            CmbTipoEstacion->setCurrentIndex(i);
    CmbNumEstacion->setEditText(u.numEstacion);
    TxtNombreEstacion->setText(u.nombreEstacion); // the stored name over the catalogue's
    CmbNavegacionTrafico->setCurrentText(u.navegacionTrafico);
    if (u.fechaHora.isValid()) {
        TxtFechaSalidaLlegada->setDate(u.fechaHora.date());
        TxtHoraSalidaLlegada->setTime(u.fechaHora.time());
    }
    TxtDistanciaRecorrida->setValue(u.distancia);
    ChkConsiderarDomicilio->setChecked(u.considerarDomicilio);
    const DomicilioCP &d = u.domicilio;
    // The country sets the frame, the postal code its look-up; the stored
    // values then replace what those put in.
    CmbPaisDomicilio->setEditText(d.pais);
    TxtEstadoDomicilio->setText(d.estado);
    CodigoPostalDomicilio->setText(d.codigoPostal);
    m_cargando = true; // stored keys stay as stored
    TxtMunicipioDomicilio->setText(d.municipio);
    TxtLocalidadDomicilio->setText(d.localidad);
    TxtColoniaDomicilio->setText(d.colonia);
    TxtCalleDomicilio->setText(d.calle);
    TxtNumExteriorDomicilio->setText(d.numeroExterior);
    TxtNumInteriorDomicilio->setText(d.numeroInterior);
    TxtReferenciaDomicilio->setText(d.referencia);
    m_cargando = false;
}

UbicacionCP frmComplementoCartaPorteUbicacion::leer() const
{
    UbicacionCP u;
    u.partida = Partida;
    u.tipoUbicacion = cbTipoUbicacion->currentText();
    u.idUbicacion = txtIDUbicaciones->text();
    u.rfc = TxtRFCRemitenteDestinatarios->text();
    u.nombre = TxtNombreRemitenteDestinatario->text();
    u.numRegIdTrib = TxtNumRegIdTrib->text();
    u.residenciaFiscal = CmbResidenciaFiscal->currentText().left(3).size() == 3 ? CmbResidenciaFiscal->currentText().left(3) : QString();
    u.numEstacionMostrada = CmbNumEstacion->currentText();
    u.numEstacion = ClaveCatalogoCP(u.numEstacionMostrada); // a bare key: none
    u.nombreEstacion = TxtNombreEstacion->text();
    u.navegacionTrafico = CmbNavegacionTrafico->currentText();
    u.tipoEstacion = CmbTipoEstacion->currentText().left(2).trimmed();
    u.fechaHora = QDateTime(TxtFechaSalidaLlegada->date(), TxtHoraSalidaLlegada->time());
    u.distancia = TxtDistanciaRecorrida->value();
    u.considerarDomicilio = ChkConsiderarDomicilio->isChecked();
    DomicilioCP &d = u.domicilio;
    d.paisMostrado = CmbPaisDomicilio->currentText();
    d.pais = ClaveCatalogoCP(d.paisMostrado); // a key the catalogue lacks: none
    d.estado = TxtEstadoDomicilio->text();
    d.codigoPostal = CodigoPostalDomicilio->text();
    d.municipio = TxtMunicipioDomicilio->text();
    d.localidad = TxtLocalidadDomicilio->text();
    d.colonia = TxtColoniaDomicilio->text();
    d.calle = TxtCalleDomicilio->text();
    d.numeroExterior = TxtNumExteriorDomicilio->text();
    d.numeroInterior = TxtNumInteriorDomicilio->text();
    d.referencia = TxtReferenciaDomicilio->text();
    return u;
}

void frmComplementoCartaPorteUbicacion::cmdAgregar_Click()
{
    UbicacionCP u = leer();
    PreguntasUbicacion preguntas;
    preguntas.masDeUnDestino = [] { return ui::messages().plainQuestion(QStringLiteral("¿Ingresará más de un Destino?"), {}, false); };
    // The answer is the Carta Porte window's own choice.
    preguntas.esInternacional = [this] {
        const bool si = ui::messages().plainQuestion(QStringLiteral("¿Es Transporte Internacional?"), {}, false);
        if (auto *ventana = qobject_cast<frmComplementoCartaPorte *>(parentWidget()))
            ventana->ResponderTransporteInternacional(si);
        return si;
    };
    if (const FallaCartaPorte f = GuardarUbicacion(m_captura, u, preguntas)) {
        // What the checks before the failure settled stays in the fields.
        TxtNombreEstacion->setText(u.nombreEstacion);
        ChkConsiderarDomicilio->setChecked(u.considerarDomicilio);
        if (u.tipoEstacion.isEmpty() && !CmbTipoEstacion->currentText().isEmpty())
            CmbTipoEstacion->setCurrentIndex(-1);
        QWidget *w = f.campo.isEmpty() ? nullptr : findChild<QWidget *>(f.campo);
        if (w)
            MarcaCampoCP(w, true);
        ui::messages().warning(f.mensaje, f.titulo);
        // The cursor goes only to the distance, the identifier, the RFC,
        // the tax number and the station name.
        static const QStringList conFoco{QStringLiteral("TxtDistanciaRecorrida"), QStringLiteral("txtIDUbicaciones"),
                                         QStringLiteral("TxtRFCRemitenteDestinatarios"), QStringLiteral("TxtNumRegIdTrib"),
                                         QStringLiteral("TxtNombreEstacion")};
        if (w && conFoco.contains(f.campo))
            w->setFocus();
        return;
    }
    accept();
}

bool AbrirUbicacionCartaPorte(CapturaCartaPorte &captura, int partida, QWidget *padre)
{
    frmComplementoCartaPorteUbicacion d(captura, partida, padre);
    d.Form_Load();
    return d.exec() == QDialog::Accepted;
}

} // namespace nuv::cartaporte
