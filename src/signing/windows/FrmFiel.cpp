#include "signing/windows/FrmFiel.h"
#include "platform/ui/EcoAsteriscos.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuv::signing {

namespace {

QWidget *conBoton(QLineEdit *box, QPushButton *boton)
{
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(box);
    h->addWidget(boton);
    return w;
}

void colorea(QLineEdit *box, bool error)
{
    box->setStyleSheet(error ? QStringLiteral("background-color: #FFFF80;") : QString());
}

} // namespace

FrmFiel::FrmFiel(std::shared_ptr<RegistroSeries> registro, EditorSerie::Accion accion, const QString &serie,
                 QWidget *parent)
    : QWidget(parent, Qt::Window), m_registro(std::move(registro)), m_editor(*m_registro, accion, serie)
{
    setObjectName(QStringLiteral("frmFiel"));
    setWindowTitle(EditorSerie::titulo(accion));
    cmbSucursal = new QComboBox;
    cmbSucursal->setEditable(true);
    cmbSucursal->setPlaceholderText(QStringLiteral("Seleccione Sucursal"));
    cmbTipoDocumento = new QComboBox;
    cmbTipoDocumento->setEditable(true);
    cmbTipoDocumento->addItems(TiposDocumentoSerie());
    cmbTipoDocumento->setPlaceholderText(QStringLiteral("Seleccione Documento"));
    Txtserie = new QLineEdit;
    txtUbicacion = new QLineEdit;
    txtllave = new QLineEdit;
    TxtArchiCerti = new QLineEdit;
    TxtCertificado = new QLineEdit;
    txtContrasena = new QLineEdit;
    ui::ecoAsteriscos(txtContrasena);
    const std::pair<QWidget *, const char *> nombres[] = {
        {cmbSucursal, "cmbSucursal"},   {cmbTipoDocumento, "cmbTipoDocumento"}, {Txtserie, "Txtserie"},
        {txtUbicacion, "txtUbicacion"}, {txtllave, "txtllave"},                 {TxtArchiCerti, "TxtArchiCerti"},
        {TxtCertificado, "TxtCertificado"}, {txtContrasena, "txtContrasena"}};
    for (const auto &[w, nombre] : nombres)
        w->setObjectName(QString::fromLatin1(nombre));
    auto *cmdBrowser = new QPushButton(QStringLiteral("..."));
    auto *Command1 = new QPushButton(QStringLiteral("..."));
    auto *Command2 = new QPushButton(QStringLiteral("..."));
    cmdGuardar = new QPushButton(QStringLiteral("&Guardar"));
    cmdGuardar->setToolTip(QStringLiteral("Aceptar los datos"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancelar"));
    cmdCancel->setToolTip(QStringLiteral("Cancelar la acción"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Sucursal:"), cmbSucursal);
    form->addRow(QStringLiteral("&Tipo Documento:"), cmbTipoDocumento);
    form->addRow(QStringLiteral("&Serie:"), Txtserie);
    form->addRow(QStringLiteral("Ubicación documentos electrónicos:"), conBoton(txtUbicacion, cmdBrowser));
    form->addRow(QStringLiteral("Archivo de LLave:"), conBoton(txtllave, Command1));
    form->addRow(QStringLiteral("Archivo de Certificado:"), conBoton(TxtArchiCerti, Command2));
    form->addRow(QStringLiteral("Certificado:"), TxtCertificado);
    form->addRow(QStringLiteral("Contraseña de Clave Privada:"), txtContrasena);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdGuardar);
    botones->addWidget(cmdCancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(botones);

    connect(Txtserie, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = Txtserie->cursorPosition();
        Txtserie->setText(t.toUpper());
        Txtserie->setCursorPosition(pos);
    });
    connect(cmbTipoDocumento, &QComboBox::currentTextChanged, this,
            [this](const QString &t) { m_editor.elegirTipo(t); });
    connect(cmdBrowser, &QPushButton::clicked, this, [this] {
        const QString d = QFileDialog::getExistingDirectory(this, QString(), txtUbicacion->text());
        if (!d.isEmpty())
            txtUbicacion->setText(d.endsWith(QLatin1Char('/')) ? d : d + QLatin1Char('/'));
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                       QStringLiteral("Archivo de Llave (*.key)"));
        if (!f.isEmpty())
            elegirLlave(f);
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        const QString f = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                       QStringLiteral("Archivo de Certificado (*.cer)"));
        if (!f.isEmpty())
            elegirCertificado(f);
    });
    // A path typed or pasted into the file boxes counts as one chosen with "...".
    connect(txtllave, &QLineEdit::editingFinished, this, [this] {
        const QString ruta = archivoEscrito(txtllave->text(), m_editor.campos().llave);
        if (!ruta.isEmpty())
            elegirLlave(ruta);
    });
    connect(TxtArchiCerti, &QLineEdit::editingFinished, this, [this] {
        const QString anterior = m_editor.campos().archiCerti;
        const QString ruta = archivoEscrito(TxtArchiCerti->text(), anterior);
        if (!ruta.isEmpty() && !elegirCertificado(ruta)) {
            m_editor.campos().archiCerti = anterior;
            TxtArchiCerti->setText(anterior);
        }
    });
    connect(cmdGuardar, &QPushButton::clicked, this, [this] { guardar(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
}

void FrmFiel::cargar()
{
    m_editor.cargar();
    cmbSucursal->clear();
    cmbSucursal->addItems(m_editor.sucursales());
    aCampos();
}

void FrmFiel::elegirLlave(const QString &ruta)
{
    m_editor.elegirLlave(ruta);
    txtllave->setText(m_editor.campos().llave);
}

bool FrmFiel::elegirCertificado(const QString &ruta)
{
    deCampos();
    if (!m_editor.elegirCertificado(ruta))
        return false;
    aCampos();
    return true;
}

QString FrmFiel::archivoEscrito(const QString &texto, const QString &anterior) const
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t == anterior)
        return {};
    if (QFileInfo(t).isFile())
        return QFileInfo(t).absoluteFilePath();
    // A bare name: one of the files kept in the program's folder.
    const QString enCarpeta = m_registro->rutaArchivo(t);
    return !enCarpeta.isEmpty() && QFileInfo(enCarpeta).isFile() ? enCarpeta : QString();
}

void FrmFiel::aCampos()
{
    const auto &c = m_editor.campos();
    const QString tipo = c.tipoDocumento;
    cmbSucursal->setCurrentText(c.sucursal);
    cmbTipoDocumento->setCurrentText(tipo); // runs the type choice
    Txtserie->setText(c.serie);
    txtUbicacion->setText(c.ubicacion);
    txtllave->setText(c.llave);
    TxtArchiCerti->setText(c.archiCerti);
    TxtCertificado->setText(c.certificado);
    txtContrasena->setText(c.contrasena);
}

void FrmFiel::deCampos()
{
    auto &c = m_editor.campos();
    c.sucursal = cmbSucursal->currentText();
    c.serie = Txtserie->text();
    c.ubicacion = txtUbicacion->text();
    c.llave = txtllave->text();
    c.archiCerti = TxtArchiCerti->text();
    c.certificado = TxtCertificado->text();
    c.contrasena = txtContrasena->text();
}

QLineEdit *FrmFiel::campo(EditorSerie::Campo c) const
{
    switch (c) {
    case EditorSerie::Campo::Serie:
        return Txtserie;
    case EditorSerie::Campo::Ubicacion:
        return txtUbicacion;
    case EditorSerie::Campo::Llave:
        return txtllave;
    case EditorSerie::Campo::Certificado:
        return TxtCertificado;
    case EditorSerie::Campo::ArchiCerti:
        return TxtArchiCerti;
    case EditorSerie::Campo::Contrasena:
        return txtContrasena;
    case EditorSerie::Campo::Ninguno:
        break;
    }
    return nullptr;
}

bool FrmFiel::guardar()
{
    deCampos();
    const bool guardada = m_editor.guardar();
    // Only the boxes the checks reached change colour.
    for (const EditorSerie::Campo c : m_editor.camposRevisados())
        if (QLineEdit *b = campo(c))
            colorea(b, false);
    if (!guardada) {
        if (QLineEdit *b = campo(m_editor.campoConError())) {
            colorea(b, true);
            b->setFocus();
        }
        return false;
    }
    close();
    return true;
}

} // namespace nuv::signing
