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
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>

namespace nuv::articles {

namespace {

FabricaEditorImpuestos& fabrica()
{
    static FabricaEditorImpuestos f;
    return f;
}

// The shared tax editor on the article's own model (already loaded).
QWidget* editorImpuestosCompartido(lines::EditorImpuestos& editor, QWidget* padre, bool anterior)
{
    auto* marco = new QGroupBox(QStringLiteral("Impuestos"), padre);
    auto* w = new lines::EditorImpuestosWidget(editor, marco);
    w->colocaComoArticulo(anterior);
    w->setGeometry(0, 0, ((anterior ? 4695 : 5655) + 7) / 15, (4575 + 7) / 15);
    w->refresca();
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

    // The key search window writes the chosen key into these boxes by name.
    auto buscaClave = [this](const char* nombre, const QString& catalogo) {
        auto* boton = new QPushButton(QStringLiteral("..."), this);
        boton->setObjectName(QString::fromLatin1(nombre));
        connect(boton, &QPushButton::clicked, this,
                [this, catalogo] { catalogs::frmCatalogoClaves33::Mostrar(m_db, catalogo, this); });
        return boton;
    };
    QPushButton* cmdBuscarClaveProdServ = buscaClave("cmdBuscarClaveProdServ", QStringLiteral("ClaveProdServ"));
    QPushButton* cmdBuscarClaveUnidad = buscaClave("cmdBuscarClaveUnidad", QStringLiteral("ClaveUnidad"));
    auto* descuento = new QGroupBox(QStringLiteral("Descuento"), this);
    descuento->setObjectName(QStringLiteral("Frame2"));
    descuento->setToolTip(QStringLiteral("Descuento Aplica al Facturar"));
    txtDescuento->setParent(descuento);
    tdbPorcentajeDscto->setParent(descuento);
    auto* porciento = new QLabel(QStringLiteral("%"), descuento);
    if (!anterior) {
        txtObjetoImp = new QComboBox(this);
        txtObjetoImp->setObjectName(QStringLiteral("txtObjetoImp"));
        txtObjetoImp->setEditable(true);
        catalogs40::CopiaACombo(m_e.objetoImp, txtObjetoImp);
        connect(txtObjetoImp, &QComboBox::activated, this, [this] { forms::pintaFondo(txtObjetoImp, forms::kColorNormal); });
    }

    QWidget* impuestos = fabrica() ? fabrica()(m_e.impuestos, this) : editorImpuestosCompartido(m_e.impuestos, this, anterior);
    impuestos->setObjectName(QStringLiteral("Frame3"));

    auto* cmdAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    auto* cmdCancelar = new QPushButton(QStringLiteral("Salir"), this);
    cmdAceptar->setObjectName(QStringLiteral("cmdAceptar"));
    cmdCancelar->setObjectName(QStringLiteral("cmdCancelar"));

    // The window as designed, in twips (15 to a pixel); the earlier form is
    // narrower by its tax frame. A label sits before or above its box.
    const auto px = [](int twips) { return (twips + 7) / 15; };
    const auto pon = [&](QWidget* w, int l, int t, int an, int al) { w->setGeometry(px(l), px(t), px(an), px(al)); };
    const auto etiqueta = [&](const QString& texto, int l, int t) {
        auto* e = new QLabel(texto, this);
        e->adjustSize();
        e->move(px(l), px(t) - e->height());
        return e;
    };
    const int ancho = anterior ? 9705 : 10695;
    setFixedSize(px(ancho), px(5535));
    {
        auto* e = new QLabel(QStringLiteral("Clave:"), this);
        e->adjustSize();
        e->move(px(120), px(90) + (px(300) - e->height()) / 2);
    }
    pon(tdbClave, 720, 90, 975, 300);
    etiqueta(QStringLiteral("Artículo / Codigo :"), 120, 615);
    pon(txtArticulo, 120, 615, 3405, 285);
    etiqueta(QStringLiteral("Unidad:"), 3600, 600);
    pon(cmbUnidad, 3600, 600, 1245, 315);
    etiqueta(QStringLiteral("ClaveProdServ:"), 120, 1155);
    pon(txtClaveProdServ, 120, 1155, 1755, 285);
    pon(cmdBuscarClaveProdServ, 1920, 1050, 495, 450);
    etiqueta(QStringLiteral("ClaveUnidad:"), 2520, 1155);
    pon(txtClaveUnidad, 2520, 1155, 1725, 285);
    pon(cmdBuscarClaveUnidad, 4320, 1050, 495, 450);
    etiqueta(QStringLiteral("Descripción:"), 120, 1800);
    pon(txtDescripcion, 120, 1800, 4665, 2175);
    pon(descuento, 120, 4080, 2775, 735);
    pon(txtDescuento, 120, 240, 1650, 285);
    pon(tdbPorcentajeDscto, 1800, 240, 570, 300);
    porciento->adjustSize();
    porciento->move(px(2400), px(240) + (px(300) - porciento->height()) / 2);
    etiqueta(QStringLiteral("Precio:"), 3360, 4320);
    pon(tdbPrecio, 3360, 4320, 1380, 300);
    if (txtObjetoImp) {
        etiqueta(QStringLiteral("Objeto de Impuesto:"), 3360, 4995);
        pon(txtObjetoImp, 3360, 4995, 4215, 315);
    }
    pon(impuestos, 4920, 120, anterior ? 4695 : 5655, 4575);
    pon(cmdAceptar, anterior ? 7800 : 8760, 4800, 855, 645);
    pon(cmdCancelar, anterior ? 8760 : 9720, 4800, 855, 660);
    connect(cmdAceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(cmdCancelar, &QPushButton::clicked, this, &QDialog::reject);

    // The order the Tab key follows, as each form was drawn.
    {
        const auto de = [impuestos](const char* nombre) {
            return impuestos->findChild<QWidget*>(QString::fromLatin1(nombre));
        };
        QList<QWidget*> orden;
        if (anterior)
            orden = {tdbClave,          txtArticulo,        cmbUnidad,           txtDescripcion,
                     tdbPrecio,         cmdAceptar,         cmdCancelar,         ChkGrabado,
                     tdbPorcentajeDscto, txtDescuento,      tdbPorcentajeIva,    txtClaveProdServ,
                     txtClaveUnidad,    cmdBuscarClaveProdServ, cmdBuscarClaveUnidad, de("txtTipoImpuesto"),
                     de("cmdEliminaImpuesto"), de("cmdModificaImpuesto"), de("cmdAgregaImpuesto"), de("txtTasaOCuota"),
                     de("txtTipoFactor"), de("txtImpuesto"),  de("MSFGDetImpuestos")};
        else
            orden = {tdbClave,          txtArticulo,        cmbUnidad,           txtClaveProdServ,
                     txtClaveUnidad,    txtDescripcion,     tdbPrecio,           ChkGrabado,
                     tdbPorcentajeDscto, txtDescuento,      tdbPorcentajeIva,    cmdBuscarClaveProdServ,
                     cmdBuscarClaveUnidad, de("txtTipoImpuesto"), de("cmdEliminaImpuesto"), de("cmdModificaImpuesto"),
                     de("cmdAgregaImpuesto"), txtObjetoImp, de("txtTasaOCuota"),  de("txtTipoFactor"),
                     cmdAceptar,        de("txtImpuesto"),  cmdCancelar,         de("MSFGDetImpuestos")};
        orden << de("tdbRangoTasaOCuota") << de("updRangoArriba") << de("updRangoAbajo");
        orden.removeAll(nullptr);
        for (int i = 1; i < orden.size(); ++i)
            setTabOrder(orden[i - 1], orden[i]);
    }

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
    // A box keeps the warning colour until its own check passes (ObjetoImp:
    // until it is clicked).
    for (const QString& nombre : r.validos)
        if (QWidget* w = findChild<QWidget*>(nombre))
            forms::pintaFondo(w, forms::kColorNormal);
    if (QWidget* w = r.campo.isEmpty() ? nullptr : findChild<QWidget*>(r.campo)) {
        forms::pintaFondo(w, forms::kColorAviso);
        forms::enfocaSiPuede(w);
    }
    if (!r.ok())
        return false;
    accept();
    return true;
}

} // namespace nuv::articles
