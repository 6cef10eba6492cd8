#include "articles/frmArticulos.h"

#include "catalogs/frmCatalogoClaves33.h"
#include "catalogs40/ClavesCatalogo.h"
#include "lines/EditorImpuestosWidget.h"
#include "lines/LineaDocumento.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"
#include "platform/ui/SeleccionAlEnfocar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace nuv::articles {

namespace {

FabricaEditorImpuestos& fabrica()
{
    static FabricaEditorImpuestos f;
    return f;
}

// The shared tax editor on the article's own model (already loaded).
QWidget* editorImpuestosCompartido(lines::EditorImpuestos& editor, QWidget* padre)
{
    auto* marco = new QGroupBox(QStringLiteral("Impuestos"), padre);
    auto* w = new lines::EditorImpuestosWidget(editor, marco);
    w->refresca();
    auto* l = new QVBoxLayout(marco);
    l->addWidget(w);
    return marco;
}

} // namespace

void setFabricaEditorImpuestos(FabricaEditorImpuestos f) { fabrica() = std::move(f); }

frmArticulos::frmArticulos(db::Db& db, shell::FuentePermisos& permisos, Accion accion, const Articulo& fila,
                           bool anterior, QWidget* parent, bool filaComoGuardada)
    : QDialog(parent), m_db(db), m_permisos(permisos), m_e(db, accion, anterior)
{
    setObjectName(anterior ? QStringLiteral("frmArticulos_ORIGINAL") : QStringLiteral("frmArticulos"));
    setWindowTitle(TituloEditor(accion));
    ui::colocaEnEsquina(this);
    if (accion != Accion::Agregar)
        m_e.cargaDesdeFila(fila, filaComoGuardada || anterior);
    QString error;
    if (!m_e.carga(&error))
        ui::messages().error(error);

    auto linea = [this](const char* nombre, int maximo) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nombre));
        if (maximo > 0)
            e->setMaxLength(maximo);
        return e;
    };
    tdbClave = new QSpinBox(this);
    tdbClave->setObjectName(QStringLiteral("tdbClave"));
    tdbClave->setRange(-99999, 99999);
    tdbClave->setEnabled(false);
    txtArticulo = linea("txtArticulo", 20);
    forms::instalaFiltro(txtArticulo, forms::FiltraTexto, true);
    cmbUnidad = new QComboBox(this);
    cmbUnidad->setObjectName(QStringLiteral("cmbUnidad"));
    cmbUnidad->setEditable(true);
    cmbUnidad->addItems(UnidadesArticulo());
    cmbUnidad->lineEdit()->setMaxLength(10);
    forms::instalaFiltro(cmbUnidad, SoloLetrasUnidad, true);
    txtClaveProdServ = linea("txtClaveProdServ", 0);
    txtClaveUnidad = linea("txtClaveUnidad", 0);
    txtDescripcion = new QPlainTextEdit(this);
    txtDescripcion->setObjectName(QStringLiteral("txtDescripcion"));
    txtDescripcion->setToolTip(QStringLiteral("Describa la Descripcion del Articulo"));
    forms::limitaLongitud(txtDescripcion, anterior ? 1400 : 1000);
    forms::instalaFiltro(txtDescripcion, forms::FiltraTexto, true);
    // The masks round what is shown; the value is kept as stored or typed.
    const auto numero = [this](const char* nombre, const QString& mascara, const char* minimo, const char* maximo) {
        auto* n = new lines::CampoNumerico(mascara, Decimal::fromString(QString::fromLatin1(minimo)),
                                           Decimal::fromString(QString::fromLatin1(maximo)), this);
        n->setObjectName(QString::fromLatin1(nombre));
        return n;
    };
    tdbPrecio = numero("tdbPrecio", QStringLiteral("$#,###,###,###,##0.00; -$#,###,###,###,##0.00"), "-9999999999999.99",
                       "9999999999999.99");
    txtDescuento = linea("txtDescuento", 45);
    txtDescuento->setPlaceholderText(lines::kEtiquetaDescuento);
    tdbPorcentajeDscto = numero("tdbPorcentajeDscto", QStringLiteral("#0"), "0", "99");
    // Never shown, but saved with every article.
    ChkGrabado = new QCheckBox(QStringLiteral("Imp Grabado?"), this);
    ChkGrabado->setObjectName(QStringLiteral("ChkGrabado"));
    ChkGrabado->hide();
    tdbPorcentajeIva = numero("tdbPorcentajeIva", QStringLiteral("#0"), "0", "99");
    tdbPorcentajeIva->hide();
    ui::seleccionAlEnfocar(tdbClave);

    auto* forma = new QFormLayout;
    forma->addRow(QStringLiteral("Clave:"), tdbClave);
    forma->addRow(QStringLiteral("Artículo / Codigo :"), txtArticulo);
    forma->addRow(QStringLiteral("Unidad:"), cmbUnidad);
    // The key search window writes the chosen key into these boxes by name.
    auto buscaClave = [this](const char* nombre, QLineEdit* caja, const QString& catalogo) {
        auto* boton = new QPushButton(QStringLiteral("..."), this);
        boton->setObjectName(QString::fromLatin1(nombre));
        connect(boton, &QPushButton::clicked, this,
                [this, catalogo] { catalogs::frmCatalogoClaves33::Mostrar(m_db, catalogo, this); });
        auto* fila = new QHBoxLayout;
        fila->addWidget(caja, 1);
        fila->addWidget(boton);
        return std::pair{fila, boton};
    };
    auto [filaProdServ, cmdBuscarClaveProdServ] =
        buscaClave("cmdBuscarClaveProdServ", txtClaveProdServ, QStringLiteral("ClaveProdServ"));
    auto [filaUnidad, cmdBuscarClaveUnidad] = buscaClave("cmdBuscarClaveUnidad", txtClaveUnidad, QStringLiteral("ClaveUnidad"));
    forma->addRow(QStringLiteral("ClaveProdServ:"), filaProdServ);
    forma->addRow(QStringLiteral("ClaveUnidad:"), filaUnidad);
    forma->addRow(QStringLiteral("Descripción:"), txtDescripcion);
    auto* descuento = new QGroupBox(QStringLiteral("Descuento"), this);
    descuento->setObjectName(QStringLiteral("Frame2"));
    descuento->setToolTip(QStringLiteral("Descuento Aplica al Facturar"));
    auto* ld = new QHBoxLayout(descuento);
    ld->addWidget(txtDescuento);
    ld->addWidget(tdbPorcentajeDscto);
    ld->addWidget(new QLabel(QStringLiteral("%"), descuento));
    forma->addRow(descuento);
    forma->addRow(QStringLiteral("Precio:"), tdbPrecio);
    if (!anterior) {
        txtObjetoImp = new QComboBox(this);
        txtObjetoImp->setObjectName(QStringLiteral("txtObjetoImp"));
        txtObjetoImp->setEditable(true);
        catalogs40::CopiaACombo(m_e.objetoImp, txtObjetoImp);
        forma->addRow(QStringLiteral("Objeto de Impuesto:"), txtObjetoImp);
        connect(txtObjetoImp, &QComboBox::activated, this, [this] { forms::pintaFondo(txtObjetoImp, forms::kColorNormal); });
    }

    QWidget* impuestos = fabrica() ? fabrica()(m_e.impuestos, this) : editorImpuestosCompartido(m_e.impuestos, this);
    impuestos->setObjectName(QStringLiteral("Frame3"));

    auto* cmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    auto* cmdCancelar = new QPushButton(QStringLiteral("Salir"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));
    auto* botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(cmdAceptar);
    botones->addWidget(cmdCancelar);
    auto* columnas = new QHBoxLayout;
    columnas->addLayout(forma, 1);
    columnas->addWidget(impuestos, 1);
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(columnas);
    raiz->addLayout(botones);
    connect(cmdAceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);

    aControles();
    if (accion == Accion::Eliminar) {
        // The earlier form disables its first five fields only.
        QList<QWidget*> apagados = {txtArticulo, cmbUnidad, txtDescripcion, tdbPrecio};
        if (!anterior)
            apagados << txtClaveProdServ << txtClaveUnidad << cmdBuscarClaveProdServ << cmdBuscarClaveUnidad << descuento
                     << impuestos << txtObjetoImp;
        for (QWidget* w : apagados)
            w->setEnabled(false);
    }
}

void frmArticulos::aModelo()
{
    Articulo& d = m_e.datos;
    d.articulo = txtArticulo->text();
    d.unidad = cmbUnidad->currentText();
    d.claveProdServ = txtClaveProdServ->text();
    d.claveUnidad = txtClaveUnidad->text();
    d.descripcion = txtDescripcion->toPlainText();
    for (lines::CampoNumerico* n : {tdbPrecio, tdbPorcentajeDscto, tdbPorcentajeIva})
        n->confirma();
    d.precio = tdbPrecio->valor();
    d.descripDescuento = txtDescuento->text();
    d.pdescuento = tdbPorcentajeDscto->valor();
    d.gravado = ChkGrabado->isChecked() ? 1 : 0;
    d.pgravado = tdbPorcentajeIva->valor();
    if (txtObjetoImp)
        m_e.objetoImp = catalogs40::LeeDeCombo(txtObjetoImp);
}

void frmArticulos::aControles()
{
    const Articulo& d = m_e.datos;
    tdbClave->setValue(d.id);
    txtArticulo->setText(d.articulo);
    cmbUnidad->setEditText(d.unidad);
    txtClaveProdServ->setText(d.claveProdServ);
    txtClaveUnidad->setText(d.claveUnidad);
    if (txtDescripcion->toPlainText() != d.descripcion)
        txtDescripcion->setPlainText(d.descripcion);
    tdbPrecio->setValor(d.precio);
    txtDescuento->setText(d.descripDescuento);
    tdbPorcentajeDscto->setValor(d.pdescuento);
    ChkGrabado->setChecked(d.gravado != 0);
    tdbPorcentajeIva->setValor(d.pgravado);
}

void frmArticulos::ponClave(const QString& campo, const QString& clave)
{
    if (auto* e = findChild<QLineEdit*>(campo))
        e->setText(clave);
}

bool frmArticulos::aceptar()
{
    aModelo();
    const ResultadoGuardar r = GuardaArticulo(m_db, m_e, m_permisos);
    txtClaveProdServ->setText(m_e.datos.claveProdServ); // trimmed in place
    txtClaveUnidad->setText(m_e.datos.claveUnidad);
    for (QWidget* w : QList<QWidget*>{txtDescripcion, txtClaveProdServ, txtClaveUnidad, txtArticulo, txtObjetoImp})
        if (w)
            forms::pintaFondo(w, w->objectName() == r.campo ? forms::kColorAviso : forms::kColorNormal);
    if (QWidget* w = r.campo.isEmpty() ? nullptr : findChild<QWidget*>(r.campo))
        forms::enfocaSiPuede(w);
    if (!r.ok())
        return false;
    accept();
    return true;
}

} // namespace nuv::articles
