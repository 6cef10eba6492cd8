#include "company/frmEmpresasuc.h"

#include "platform/ui/Colocacion.h"
#include "platform/settings/Settings.h"
#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/forms/Campos.h"
#include "platform/ui/SeleccionAlEnfocar.h"

#include <QButtonGroup>
#include <QEvent>
#include <QSignalBlocker>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace nuv::company {

QPointer<frmEmpresasuc> frmEmpresasuc::s_instancia;

namespace {

using forms::Filtro;

// Return in the provider combo picks nothing: only a choice from its list
// applies a preset.
class SinEnter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int k = static_cast<QKeyEvent*>(e)->key();
        return k == Qt::Key_Return || k == Qt::Key_Enter;
    }
};

struct DefTexto {
    const char* caption;
    const char* nombre;
    int max;
    const char* tip;
    Filtro filtro;
    bool mayusculas;
};

} // namespace

frmEmpresasuc::frmEmpresasuc(QWidget* parent) : QWidget(parent)
{
    auto& s = shell::sistema();
    QString error;
    auto proteccion = ProteccionCuenta::deInstalacion(&error);
    if (!s.db())
        m_error = QStringLiteral("No hay conexión con la base de datos.");
    else if (!proteccion)
        m_error = QStringLiteral("No se pudo abrir la llave de la instalación: ") + error;
    else
        m_logica = std::make_unique<EmpresaDatos>(*s.db(), *proteccion, EmpresaDatos::CarpetaImagenesPrograma());
    Permiso = [] {
        auto& s = shell::sistema();
        return s.db() && PermisoModificarContribuyente(*s.db(), s.UsuarioActual);
    };
    construye();
}

frmEmpresasuc::frmEmpresasuc(db::Db& db, ProteccionCuenta proteccion, QString carpetaImagenes, QWidget* parent)
    : QWidget(parent), m_logica(std::make_unique<EmpresaDatos>(db, std::move(proteccion), std::move(carpetaImagenes)))
{
    Permiso = [this] { return PermisoModificarContribuyente(m_logica->db(), shell::sistema().UsuarioActual); };
    construye();
}

frmEmpresasuc::~frmEmpresasuc() = default;

frmEmpresasuc* frmEmpresasuc::instancia(QWidget* parent)
{
    if (!s_instancia) {
        s_instancia = new frmEmpresasuc(parent);
        s_instancia->setAttribute(Qt::WA_DeleteOnClose);
        s_instancia->Form_Load();
    }
    return s_instancia;
}

QWidget* frmEmpresasuc::crearVentana(QWidget* parent)
{
    if (s_instancia)
        return s_instancia.data();
    auto* w = new frmEmpresasuc(parent);
    if (!w->Form_Load()) {
        delete w;
        return nullptr;
    }
    s_instancia = w;
    return w;
}

void frmEmpresasuc::construye()
{
    setObjectName(QStringLiteral("frmEmpresasuc"));
    setWindowTitle(QStringLiteral("Datos del Contribuyente"));
    Ajustes = [this]() -> settings::Store* {
        if (!m_ajustesPropios)
            m_ajustesPropios = settings::Store::open();
        return m_ajustesPropios.get();
    };
    ElegirImagen = [this] {
        return QFileDialog::getOpenFileName(this, {}, {}, QStringLiteral("Archivos de Imagenes (*.jpg *.png *.gif *.bmp)"));
    };

    auto* raiz = new QVBoxLayout(this);
    auto* encabezado = new QHBoxLayout;
    encabezado->addWidget(new QLabel(QStringLiteral("Ingresa la Información Correspondiente de tu Empresa.")));
    encabezado->addStretch();
    encabezado->addWidget(new QLabel(QStringLiteral("* Campos Obligatorios")));
    raiz->addLayout(encabezado);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("TabContribuyente"));
    raiz->addWidget(m_tabs);

    auto nuevaCaja = [this](const DefTexto& d) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(d.nombre));
        if (d.max > 0)
            e->setMaxLength(d.max);
        if (d.tip)
            e->setToolTip(QString::fromUtf8(d.tip));
        if (d.filtro || d.mayusculas)
            forms::instalaFiltro(e, d.filtro, d.mayusculas);
        return e;
    };
    auto caja = [&](QFormLayout* f, const DefTexto& d) {
        QLineEdit* e = nuevaCaja(d);
        f->addRow(QString::fromUtf8(d.caption), e);
        return e;
    };
    auto multilinea = [](const char* nombre, int max, Filtro filtro, bool mayusculas) {
        auto* t = new QPlainTextEdit;
        t->setObjectName(QString::fromLatin1(nombre));
        forms::limitaLongitud(t, max);
        if (filtro || mayusculas)
            forms::instalaFiltro(t, filtro, mayusculas);
        t->setMaximumHeight(70);
        return t;
    };
    auto check = [](const char* nombre, const char* caption, const char* tip = nullptr) {
        auto* c = new QCheckBox(QString::fromUtf8(caption));
        c->setObjectName(QString::fromLatin1(nombre));
        if (tip)
            c->setToolTip(QString::fromUtf8(tip));
        return c;
    };

    // --- Datos de Contribuyente
    {
        auto* tab = new QWidget;
        auto* v = new QVBoxLayout(tab);
        auto* frame = new QGroupBox(QStringLiteral("Datos Físcales de Contribuyente"));
        frame->setObjectName(QStringLiteral("FrameContribuyente"));
        // The address on the left, the rest on the right: in one column the
        // frame is taller than the main window's work area.
        auto* columnas = new QHBoxLayout(frame);
        auto* f = new QFormLayout;
        auto* f2 = new QFormLayout;
        columnas->addLayout(f, 1);
        columnas->addLayout(f2, 1);
        using namespace forms;
        const DefTexto campos[] = {
            {"Razón Comercial:", "txtEmpresa", 150, "Nombre de Razón Comercial", SoloNumerosLetras, true},
            {"*Contribuyente:", "txtContribuyente", 150, "Razon Social Fiscal", SoloNumerosLetras, true},
            {"*Denominación:", "txtDenominacion", 300, "Denominación Sin Régimen Societario", nullptr, true},
            {"*Dirección:", "txtDireccion", 150, "Dirección Fiscal de Contribuyente", SoloNumerosLetras, true},
            {"*Colonia:", "txtColonia", 100, "Colonia Fiscal de Contribuyente", SoloNumerosLetras, true},
            {"*Ciudad:", "txtCiudad", 100, "Ciudad Fiscal de Contribuyente", SoloNumerosLetras, true},
            {"*Mpo. / Alcal:", "txtDelegacion", 100, "Delegación Fiscal de Contribuyente", SoloNumerosLetras, true},
            {"*Estado:", "txtEstado", 100, "Estado Fiscal de Contribuyente", SoloLetras, true},
            {"*País:", "txtPais", 20, "Estado Fiscal de Contribuyente", SoloLetras, true},
            {"*CP:", "txtCP", 5, "Codigo Postal Contribuyente", SoloNumeros, true},
            {"Código de Área:", "txtArea", 10, "Clave Lada", SoloNumeros, false},
            {"Teléfono:", "txtTelefono", 15, "Telefono (dato opcional)", SoloNumeros, false},
            {"Teléfono 2:", "txtTelefono2", 15, "Telefono 2 (dato opcional)", SoloNumeros, false},
            {"Fax:", "txtFax", 15, "Telefono Fax (datos opcional)", SoloNumeros, false},
            {"*RFC:", "txtRFC", 13, "RFC Fiscal de Contribuyente", nullptr, true},
            {"CURP:", "txtCurp", 25, "CURP de Contribuyente", nullptr, true},
            {"Referencia:", "txtReferencia", 13, "RFC Fiscal de Contribuyente", nullptr, false},
            {"Fact Atr Requirente:", "txtFacAtrAdquirente", 25, nullptr, nullptr, false},
        };
        for (const DefTexto& d : campos)
            caja(&d - campos < 10 ? f : f2, d);
        // Name and RFC are shown, never edited here.
        frame->findChild<QLineEdit*>(QStringLiteral("txtContribuyente"))->setEnabled(false);
        frame->findChild<QLineEdit*>(QStringLiteral("txtRFC"))->setEnabled(false);
        m_regimen = new QComboBox;
        m_regimen->setObjectName(QStringLiteral("txtRegimen"));
        m_regimen->setEditable(true);
        m_regimen->setInsertPolicy(QComboBox::NoInsert);
        forms::instalaFiltro(m_regimen, nullptr, true);
        f2->addRow(QStringLiteral("Regimen Fiscal:"), m_regimen);
        // The list comes from the SAT's regime catalogue, empty until it is imported.
        m_sinRegimenes = new QLabel(kAvisoSinRegimenes);
        m_sinRegimenes->setObjectName(QStringLiteral("lblSinRegimenes"));
        m_sinRegimenes->setWordWrap(true);
        m_sinRegimenes->setVisible(false);
        f2->addRow(QString(), m_sinRegimenes);
        v->addWidget(frame);
        m_tabs->addTab(tab, QStringLiteral("&Datos de Contribuyente"));
    }

    // --- Formato de Impresión
    {
        auto* tab = new QWidget;
        // The two frames side by side, to fit the main window's work area.
        auto* v = new QHBoxLayout(tab);
        auto* frame = new QGroupBox(QStringLiteral("Datos para Configurar el Formato de la Factura"));
        frame->setObjectName(QStringLiteral("FrameFormatoImpresion"));
        auto* fv = new QVBoxLayout(frame);
        auto* series = new QGroupBox;
        series->setObjectName(QStringLiteral("FrameSerieDocumentos"));
        auto* fs = new QFormLayout(series);
        m_grupoSeries = new QButtonGroup(this);
        const char* captions[] = {"Serie Factura", "Nota de Crédito", "Nota de Cargo", "Nota Descuento",
                                  "Serie Retencion", "Serie Pago", "Serie Traslado"};
        for (int i = 0; i < kNumSeries; ++i) {
            auto* e = new QLineEdit;
            e->setObjectName(CamposSerie().at(i));
            e->setMaxLength(10);
            e->setAlignment(Qt::AlignRight);
            forms::instalaFiltro(e, forms::SoloLetrasSinEspacio, true);
            auto* o = new QRadioButton;
            o->setObjectName(OpcionesSerie().at(i));
            if (i < 4) {
                e->setToolTip(QStringLiteral("Agrege una Serie para  Control Interno de sus Facturas"));
                o->setToolTip(QStringLiteral("Seleccione Aqui si NO desea utilizar Serie en su Documento Electrónico"));
            }
            m_grupoSeries->addButton(o, i);
            auto* fila = new QHBoxLayout;
            fila->addWidget(e);
            fila->addWidget(o);
            fs->addRow(QString::fromUtf8(captions[i]), fila);
            m_series[size_t(i)] = e;
            m_opciones[size_t(i)] = o;
        }
        fs->addRow(new QLabel(QStringLiteral("(Seleccione una opción si desea manejar un documento sin serie)")));
        // Kept by the window, never shown.
        auto* oculta = new QLineEdit(series);
        oculta->setObjectName(QStringLiteral("txtSerieTraslado"));
        oculta->setMaxLength(10);
        oculta->hide();
        forms::instalaFiltro(oculta, forms::SoloLetrasSinEspacio, true);
        auto* iva = new QSpinBox(series);
        iva->setObjectName(QStringLiteral("TDBNImpuesto"));
        iva->setRange(0, 100);
        iva->setToolTip(QStringLiteral("Impuesto IVA"));
        ui::seleccionAlEnfocar(iva);
        iva->hide();
        fv->addWidget(series);

        m_desglose = check("chckDesgloce", "Desglose de I.V.A. para Contribuyente Genérico",
                           "Active para RFC Generico XAXX010101000");
        m_desglose->setParent(frame);
        m_desglose->hide();
        auto* pag = new QHBoxLayout;
        m_pagare = check("chckPagare", "Pagaré:", "Active Si desea Agregar Pagare en su Factura");
        pag->addWidget(m_pagare);
        auto etiqueta = [](const char* nombre, const char* texto) {
            auto* l = new QLabel(QString::fromUtf8(texto));
            l->setObjectName(QString::fromLatin1(nombre));
            return l;
        };
        pag->addWidget(etiqueta("lblPinteres", "Porcentaje"));
        pag->addWidget(etiqueta("lblDeInteres", "de interes:"));
        auto* pin = nuevaCaja({"", "txtPinteres", 6, nullptr, forms::SoloNumerosCalculos, false});
        pin->setAlignment(Qt::AlignRight);
        pag->addWidget(pin);
        pag->addWidget(etiqueta("lblLetraPorciento", "%"));
        pag->addWidget(etiqueta("lblPlazo", "Plazo de interes:"));
        m_plazo = new QComboBox;
        m_plazo->setObjectName(QStringLiteral("cboPlazo"));
        m_plazo->addItems(PlazosPagare());
        m_plazo->setCurrentIndex(-1);
        pag->addWidget(m_plazo);
        fv->addLayout(pag);
        v->addWidget(frame);

        auto* img = new QGroupBox(QStringLiteral("Imagenes y Leyendas para Mostrar en la Factura "));
        img->setObjectName(QStringLiteral("FrameImagenes"));
        auto* fi = new QFormLayout(img);
        struct DefImagen {
            const char *sw, *caption, *tip, *texto, *boton, *error, *errorPic, *mensaje, *info;
        };
        const DefImagen imagenes[] = {
            {"Chcklogo", "Logotipo de su Empresa:", "Active para Agregar Imagen de Logotipo en su Factura", "txtlogo",
             "CmdBuscarLogo", "lblErrorLogotipo", "imgErrorLogo", "No se encuentra la imagen de Logotipo especificada...",
             "Image2"},
            {"chckPromociones", "Imagen de Promociones:", "Active para Agregar Imagen de Promociones en su Factura",
             "txtPromociones", "CmdBuscarPromociones", "lblErrorPromociones", "imgErrorPromo",
             "No se encuentra la imagen de Promoción especificada...", "Image3"},
            {"chckCupones", "Imagen de Cupones:", "Active para Agregar Imagen de Cupones en su Factura", "txtCupones",
             "CmdBuscarCupones", "lblErrorCupones", "imgErrorCupones", "No se encuentra la imagen de Cupon especificada...",
             "Image4"}};
        for (int i = 0; i < 3; ++i) {
            const DefImagen& d = imagenes[i];
            auto* fila = new QHBoxLayout;
            m_swImagen[size_t(i)] = check(d.sw, d.caption, d.tip);
            auto* t = nuevaCaja({"", d.texto, 250, "Ubicación de la Carpeta que contiene la imagen", nullptr, false});
            t->setReadOnly(true);
            m_txtImagen[size_t(i)] = t;
            auto* b = new QPushButton(QStringLiteral("..."));
            b->setObjectName(QString::fromLatin1(d.boton));
            b->setToolTip(QStringLiteral("buscar imagen..."));
            m_btnImagen[size_t(i)] = b;
            auto* info = new QToolButton;
            info->setObjectName(QString::fromLatin1(d.info));
            info->setText(QStringLiteral("?"));
            info->setToolTip(QStringLiteral("Ver Tipo de Formato y Dimensiones de Imagen Requeridas"));
            connect(info, &QToolButton::clicked, this, [this] {
                if (MostrarGuiaImagenes)
                    MostrarGuiaImagenes(this);
            });
            auto* err = new QLabel(QString::fromUtf8(d.mensaje));
            err->setObjectName(QString::fromLatin1(d.error));
            err->setStyleSheet(QStringLiteral("color: red"));
            err->hide();
            auto* errPic = new QLabel(QStringLiteral("!"));
            errPic->setObjectName(QString::fromLatin1(d.errorPic));
            errPic->hide();
            m_errImagen[size_t(i)] = err;
            m_errPicImagen[size_t(i)] = errPic;
            fila->addWidget(m_swImagen[size_t(i)]);
            fila->addWidget(t);
            fila->addWidget(b);
            fila->addWidget(info);
            fila->addWidget(errPic);
            fi->addRow(fila);
            fi->addRow(err);
        }
        m_swServicio = check("chckServicio", "Servicio:", "Active para Agregar Leyenda de Servicio en su Factura");
        m_servicio = multilinea("txtServicio", 2000, forms::SoloNumerosLetras, true);
        fi->addRow(m_swServicio, m_servicio);
        m_swGarantia = check("chckGarantia", "Garantía:", "Active para Agregar Leyenda de Garantia en su Factura");
        m_garantia = multilinea("txtGarantia", 2000, forms::SoloNumerosLetras, true);
        fi->addRow(m_swGarantia, m_garantia);
        v->addWidget(img);
        m_tabs->addTab(tab, QStringLiteral("Formato de &Impresión"));
    }

    // --- Variables del Sistema
    {
        auto* tab = new QWidget;
        // Stamping and warnings on the left, mail on the right.
        auto* v = new QHBoxLayout(tab);
        auto* izquierda = new QVBoxLayout;
        v->addLayout(izquierda);
        auto* pac = new QGroupBox(QStringLiteral("Configuración de Timbrado"));
        pac->setObjectName(QStringLiteral("FramePAC"));
        auto* fp = new QFormLayout(pac);
        caja(fp, {"Usuario:", "txtUserPac", 99, "Nombre de usuario para servicio de Timbrado", nullptr, false});
        auto* pwPac = caja(fp, {"Contraseña:", "txtPasswordPac", 99, "Pasword de Usuario para servicion de Timbrado",
                                nullptr, false});
        pwPac->setEchoMode(QLineEdit::Password);
        izquierda->addWidget(pac);

        auto* correo = new QGroupBox(QStringLiteral("Configuración de Correo"));
        correo->setObjectName(QStringLiteral("FrameVariables"));
        auto* fc = new QFormLayout(correo);
        m_chckip = check("chckip",
                         "¿Desea Ingresar el Dominio/Servidor de correo y Una Cuenta de Correo como remitente?");
        fc->addRow(m_chckip);
        m_proveedor = new QComboBox;
        m_proveedor->setObjectName(QStringLiteral("CmbProveedor"));
        m_proveedor->setEditable(true);
        m_proveedor->setInsertPolicy(QComboBox::NoInsert);
        m_proveedor->addItems(ProveedoresCorreo());
        m_proveedor->setToolTip(QStringLiteral("Si usa un Servidor SMTP Gmail,Live,Yahoo confirme los datos del Servidor, "
                                               "estos se actualizan constantemente."));
        m_proveedor->installEventFilter(new SinEnter(m_proveedor));
        fc->addRow(QStringLiteral("Proveedor:"), m_proveedor);
        auto conEtiqueta = [&](const char* lbl, const DefTexto& d) {
            auto* l = new QLabel(QString::fromUtf8(d.caption));
            l->setObjectName(QString::fromLatin1(lbl));
            QLineEdit* e = nuevaCaja(d);
            fc->addRow(l, e);
            return e;
        };
        conEtiqueta("lblServer", {"Servidor/IP SMTP:", "txtServer", 100, nullptr, forms::SoloDominio, false});
        conEtiqueta("lblEmail", {"Correo remitente:", "txtEmail", 100, nullptr, forms::SoloMail, false});
        conEtiqueta("lblPuerto", {"Puerto:", "txtPuerto", 10, nullptr, nullptr, false});
        m_ssl = check("ChkSSL", "Usar SSL/TLS Conexión Segura?",
                      "Algunos Servidores SMTP como: Gmail,Hotmail,Live,Yahoo, etc, requieren conexión encriptada (SSL)");
        fc->addRow(m_ssl);
        m_auth = check("chckAutenticacion", "¿El servidor requiere Autenticación.?");
        fc->addRow(m_auth);
        conEtiqueta("lblUsuarioCorreo", {"Usuario:", "txtUsuarioCorreo", 50, nullptr, nullptr, false});
        conEtiqueta("lblPasswordCorreo", {"Password:", "txtPasswordCorreo", 50, nullptr, nullptr, false})
            ->setEchoMode(QLineEdit::Password);
        caja(fc, {"Asunto:", "TxtAsuntoCorreo", 3000,
                  "Asunto del Mensaje del Correo (El sistema agrega el Num. de Factura al final de este texto en "
                  "automático)",
                  nullptr, false});
        auto* mensaje = multilinea("txtMensajeCorreo", 8000, nullptr, false);
        mensaje->setToolTip(QStringLiteral("Contenido del Mensaje del Correo"));
        fc->addRow(QStringLiteral("Mensaje:"), mensaje);
        v->addWidget(correo);

        auto* avisos = new QGroupBox(QStringLiteral("Mensajes de Avisos y Alertas"));
        avisos->setObjectName(QStringLiteral("FrameAvisos"));
        auto* fa = new QFormLayout(avisos);
        caja(fa, {"Límite Dias de Cancelación de Documentos:", "txtLimiteDia", 2, nullptr, forms::SoloNumeros, false})
            ->setAlignment(Qt::AlignRight);
        caja(fa, {"Límite Dias de Caducidad de Archivo Certificado:", "txtLimiteDiaArchivo", 2, nullptr,
                  forms::SoloNumeros, false})
            ->setAlignment(Qt::AlignRight);
        fa->addRow(QStringLiteral("Mensaje de Aviso Vencimiento de Certificado:"),
                   multilinea("txtMensajeCertificado", 150, forms::SoloNumerosLetras, true));
        // Kept by the window, never shown.
        auto* folio = nuevaCaja({"", "txtLimiteDiaFolio", 3, nullptr, forms::SoloNumeros, false});
        folio->setParent(avisos);
        folio->hide();
        auto* mensajeFolio = multilinea("txtMensajeFolio", 150, forms::SoloNumerosLetras, true);
        mensajeFolio->setParent(avisos);
        mensajeFolio->hide();
        izquierda->addWidget(avisos);
        izquierda->addStretch();
        m_tabs->addTab(tab, QStringLiteral("Variables del Sistema"));
    }

    auto* botones = new QHBoxLayout;
    auto boton = [&](const char* nombre, const char* texto) {
        auto* b = new QPushButton(QString::fromUtf8(texto));
        b->setObjectName(QString::fromLatin1(nombre));
        botones->addWidget(b);
        return b;
    };
    connect(boton("cmdNotariosPublicos", "Datos Notario"), &QPushButton::clicked, this, [this] {
        if (MostrarDatosNotario)
            MostrarDatosNotario(this);
    });
    botones->addStretch();
    connect(boton("cmdGuardar", "&Guardar"), &QPushButton::clicked, this, [this] { cmdGuardar_Click(); });
    connect(boton("cmdCancelar", "&Cancelar"), &QPushButton::clicked, this, [this] { cmdCancelar_Click(); });
    raiz->addLayout(botones);

    // Start state: the mail and login boxes enabled, the extras off.
    for (int i = 0; i < 3; ++i)
        aplicaImagen(i, false);
    aplicaLeyenda(m_swServicio, m_servicio, false);
    aplicaLeyenda(m_swGarantia, m_garantia, false);
    conectaEventos();
    if (!m_logica)
        control<QPushButton>(QStringLiteral("cmdGuardar"))->setEnabled(false);
}

void frmEmpresasuc::conectaEventos()
{
    // VB ran these on every change of state, the load's included. A grayed
    // box (set only by code) changes nothing, except that the pagaré's
    // fields follow "on" alone.
    auto alCambiar = [this](QCheckBox* c, std::function<void(bool)> aplica, bool grisApaga = false) {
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
        connect(m_series[size_t(i)], &QLineEdit::textChanged, this, [this, i] { reglaSerie(i); });
        connect(m_opciones[size_t(i)], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                m_series[size_t(i)]->clear();
        });
    }
    // A password is replaced only by what the user types.
    connect(control<QLineEdit>(QStringLiteral("txtPasswordCorreo")), &QLineEdit::textEdited, this,
            [this](const QString& t) { m_pwCorreo.nueva = t; });
    connect(control<QLineEdit>(QStringLiteral("txtPasswordPac")), &QLineEdit::textEdited, this,
            [this](const QString& t) { m_pwPac.nueva = t; });
}

void frmEmpresasuc::aplicaCorreo(bool activo)
{
    for (const char* n : {"lblServer", "txtServer", "lblEmail", "txtEmail", "lblPuerto", "txtPuerto", "CmbProveedor",
                          "ChkSSL", "txtMensajeCorreo"})
        control(QString::fromLatin1(n))->setEnabled(activo);
    for (const char* n : {"txtServer", "txtEmail", "txtPuerto", "CmbProveedor", "txtMensajeCorreo"})
        forms::pintaFondo(control(QString::fromLatin1(n)), activo ? forms::kColorNormal : forms::colorInactivo());
    if (!activo)
        control<QLineEdit>(QStringLiteral("txtPuerto"))->clear();
}

void frmEmpresasuc::aplicaAutenticacion(bool activo)
{
    for (const char* n : {"lblUsuarioCorreo", "txtUsuarioCorreo", "lblPasswordCorreo", "txtPasswordCorreo"})
        control(QString::fromLatin1(n))->setEnabled(activo);
    for (const char* n : {"txtUsuarioCorreo", "txtPasswordCorreo"})
        forms::pintaFondo(control(QString::fromLatin1(n)), activo ? forms::kColorNormal : forms::colorInactivo());
}

void frmEmpresasuc::aplicaImagen(int cual, bool activo)
{
    m_txtImagen[size_t(cual)]->setEnabled(activo);
    m_btnImagen[size_t(cual)]->setEnabled(activo);
    forms::pintaFondo(m_txtImagen[size_t(cual)], activo ? forms::kColorNormal : forms::colorInactivo());
}

void frmEmpresasuc::aplicaLeyenda(QCheckBox*, QPlainTextEdit* texto, bool activo)
{
    texto->setEnabled(activo);
    forms::pintaFondo(texto, activo ? forms::kColorNormal : forms::colorInactivo());
}

void frmEmpresasuc::aplicaPagare(bool activo)
{
    for (const char* n : {"lblPinteres", "lblDeInteres", "txtPinteres", "lblLetraPorciento", "lblPlazo", "cboPlazo"})
        control(QString::fromLatin1(n))->setEnabled(activo);
}

void frmEmpresasuc::aplicaPreset(const QString& proveedor)
{
    const auto p = PresetProveedor(proveedor);
    if (!p)
        return;
    control<QLineEdit>(QStringLiteral("txtServer"))->setText(p->servidor);
    control<QLineEdit>(QStringLiteral("txtPuerto"))->setText(p->puerto);
    m_auth->setChecked(p->autenticacion);
    m_ssl->setChecked(p->ssl);
}

void frmEmpresasuc::desmarcaOpcion(QRadioButton* o)
{
    if (!o->isChecked())
        return;
    // An exclusive group refuses to leave every button clear.
    m_grupoSeries->setExclusive(false);
    o->setChecked(false);
    m_grupoSeries->setExclusive(true);
}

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
    m_txtImagen[size_t(cual)]->setText(EmpresaDatos::NombreSeguro(ruta));
    m_rutas[size_t(cual)] = ruta;
    m_errImagen[size_t(cual)]->hide();
    m_errPicImagen[size_t(cual)]->hide();
}

void frmEmpresasuc::muestraPassword(QLineEdit* caja, const PasswordCuenta& p)
{
    // Never shown: a stored password appears as a mask until a new one is typed.
    caja->clear();
    caja->setPlaceholderText(p.almacenada.isEmpty() ? QString() : QStringLiteral("********"));
}

void frmEmpresasuc::cmdCancelar_Click()
{
    close();
}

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
    m_regimen->setEditText(QString());
    avisaSinRegimenes();
    opcion = carga->opcion;
    m_origen = {carga->opcion, carga->sucursal, carga->datos.RFC, carga->datos.Contribuyente};
    if (carga->hayEmisor) {
        muestraDatos(carga->datos);
        // Switches that stay off were never toggled: put their boxes in the off state.
        if (!carga->correoActivo)
            aplicaCorreo(false);
        if (!carga->loginActivo)
            aplicaAutenticacion(false);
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
    m_plazo->setCurrentIndex(PlazosPagare().indexOf(d.Plazo));

    for (int i = 0; i < kNumSeries; ++i)
        m_series[size_t(i)]->setText(d.Series[size_t(i)]);
    if (d.SinSerie)
        m_opciones[size_t(*d.SinSerie)]->setChecked(true);
    else if (auto* b = m_grupoSeries->checkedButton())
        desmarcaOpcion(static_cast<QRadioButton*>(b));
    pon("txtSerieTraslado", d.SerieTrasladoOculta);
    control<QSpinBox>(QStringLiteral("TDBNImpuesto"))->setValue(d.Iva);
    m_regimen->setEditText(d.Regimen);
}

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
    d.PasswordPac = m_pwPac;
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

void frmEmpresasuc::senalaFalla(const Falla& f)
{
    QWidget* campo = f.campo.isEmpty() ? nullptr : control(f.campo);
    if (campo && f.marca != Falla::Marca::Ninguna)
        forms::pintaFondo(campo, f.marca == Falla::Marca::Aviso ? forms::kColorAviso : forms::kColorNormal);
    // The tab goes to the front before the message, so the user sees the field named.
    if (campo && f.enfocar)
        forms::muestraCampo(campo);
    avisa(f.icono,
          f.requerido && campo ? QStringLiteral("El campo ") + forms::tituloCampo(campo) + QStringLiteral(" es requerido")
                               : f.mensaje,
          f.titulo);
    if (campo && f.enfocar)
        forms::enfocaSiPuede(campo);
}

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

bool frmEmpresasuc::ValidaCampo(QWidget* campo)
{
    if (!forms::textoCampo(campo).trimmed().isEmpty()) {
        forms::pintaFondo(campo, forms::kColorNormal);
        return false;
    }
    senalaFalla({QStringLiteral("El campo ") + forms::nombreCampo(campo) + QStringLiteral(" es requerido"), {},
                 Icono::Aviso, campo->objectName(), Falla::Marca::Aviso, true, true});
    return true;
}

bool frmEmpresasuc::ValidaMail(QWidget* campo)
{
    const QString texto = forms::textoCampo(campo);
    if (texto.trimmed().isEmpty())
        return ValidaCampo(campo);
    forms::pintaFondo(campo, forms::kColorNormal);
    if (!CorreoMalEscrito(texto))
        return false;
    ui::messages().warning(QStringLiteral("El campo ") + forms::nombreCampo(campo)
                           + QStringLiteral(" esta mal escrito o es incorrecto"));
    return true;
}

void frmEmpresasuc::refrescaRegimenes()
{
    if (!m_logica)
        return;
    const QStringList regimenes = m_logica->LlenaComboRegimenEmpresa();
    QStringList actuales;
    for (int i = 0; i < m_regimen->count(); ++i)
        actuales << m_regimen->itemText(i);
    if (regimenes == actuales)
        return;
    const QString texto = m_regimen->currentText();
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
    m_regimen->lineEdit()->setPlaceholderText(vacia ? QStringLiteral("Sin catálogo de regímenes") : QString());
}

bool frmEmpresasuc::event(QEvent* e)
{
    // Coming back from the import window (or any other) picks up new regimes.
    if (e->type() == QEvent::WindowActivate)
        refrescaRegimenes();
    return QWidget::event(e);
}

bool frmEmpresasuc::ConsultaRegimen(const QString& clave)
{
    if (!m_logica)
        return false;
    const QString entrada = m_logica->ConsultaRegimen(clave);
    if (!entrada.isEmpty())
        m_regimen->setEditText(entrada);
    return false;
}

bool frmEmpresasuc::cmdGuardar_Click()
{
    if (!m_logica)
        return false;
    DatosEmpresa d = leeControles();
    QStringList correctos;
    const bool permitido = Permiso && Permiso();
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
            if (pwCorreoVacia)
                muestraPassword(control<QLineEdit>(QStringLiteral("txtPasswordCorreo")), m_pwCorreo);
        }
        for (const QString& c : correctos)
            forms::pintaFondo(control(c), forms::kColorNormal);
    }
    if (falla) {
        senalaFalla(*falla);
        return false;
    }
    QString error;
    QString aviso;
    setWindowTitle(opcion == 1 ? QStringLiteral("Insertando ") : QStringLiteral("Modificando "));
    if (!m_logica->guardar(d, {opcion, m_origen.sucursal, m_origen.rfc, m_origen.contribuyente},
                           {shell::sistema().UsuarioActual, shell::sistema().NombrePC}, Ajustes ? Ajustes() : nullptr,
                           &error, &aviso)) {
        setWindowTitle(QStringLiteral("Datos del Contribuyente"));
        ui::messages().error(error);
        return false;
    }
    if (!aviso.isEmpty())
        ui::messages().warning(aviso);
    close();
    return true;
}

} // namespace nuv::company
