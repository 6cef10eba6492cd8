#include "articles/frmArticulos.h"

#include "catalogs/frmCatalogoClaves33.h"
#include "catalogs40/ClavesCatalogo.h"
#include "lines/EditorImpuestosWidget.h"
#include "lines/LineaDocumento.h"
#include "platform/ui/Colocacion.h"
#include "platform/ui/MessageBox.h"
#include "shell/forms/Campos.h"
#include "platform/ui/SeleccionAlEnfocar.h"
#include "ui_frmArticulos.h"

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
    ui::colocaEnEsquina(this);
    if (accion != Accion::Agregar)
        m_e.cargaDesdeFila(fila, filaComoGuardada || anterior);
    QString error;
    if (!m_e.carga(&error))
        ui::messages().error(error);

    Ui::frmArticulos forma;
    forma.setupUi(this);
    setWindowTitle(TituloEditor(accion));
    tdbClave = forma.tdbClave;
    txtArticulo = forma.txtArticulo;
    cmbUnidad = forma.cmbUnidad;
    txtClaveProdServ = forma.txtClaveProdServ;
    txtClaveUnidad = forma.txtClaveUnidad;
    txtDescripcion = forma.txtDescripcion;
    tdbPrecio = forma.tdbPrecio;
    txtDescuento = forma.txtDescuento;
    tdbPorcentajeDscto = forma.tdbPorcentajeDscto;
    ChkGrabado = forma.ChkGrabado;
    tdbPorcentajeIva = forma.tdbPorcentajeIva;
    QPushButton* cmdBuscarClaveProdServ = forma.cmdBuscarClaveProdServ;
    QPushButton* cmdBuscarClaveUnidad = forma.cmdBuscarClaveUnidad;
    QGroupBox* descuento = forma.Frame2;
    QPushButton* cmdAceptar = forma.cmdAceptar;
    QPushButton* cmdCancelar = forma.cmdCancelar;
    if (anterior) {
        // The earlier form has no ObjetoImp and a tax frame narrower by 960
        // twips, the buttons moved left with it.
        delete forma.txtObjetoImp;
        delete forma.lblObjetoDeImpuesto;
        setFixedSize((9705 + 7) / 15, height());
        forma.lugarImpuestos->resize((4695 + 7) / 15, forma.lugarImpuestos->height());
        for (QPushButton* b : {cmdAceptar, cmdCancelar})
            b->move(b->x() - 64, b->y());
    } else {
        txtObjetoImp = forma.txtObjetoImp;
        catalogs40::CopiaACombo(m_e.objetoImp, txtObjetoImp);
        connect(txtObjetoImp, &QComboBox::activated, this, [this] { forms::pintaFondo(txtObjetoImp, forms::kColorNormal); });
    }
    forms::instalaFiltro(txtArticulo, forms::FiltraTexto, true);
    cmbUnidad->addItems(UnidadesArticulo());
    cmbUnidad->lineEdit()->setMaxLength(10);
    // The unit is stored as typed: no completion from the list.
    cmbUnidad->setCompleter(nullptr);
    forms::instalaFiltro(cmbUnidad, SoloLetrasUnidad, true);
    forms::limitaLongitud(txtDescripcion, anterior ? 1400 : 1000);
    forms::instalaFiltro(txtDescripcion, forms::FiltraTexto, true);
    txtDescuento->setPlaceholderText(lines::kEtiquetaDescuento);
    // Never shown, but saved with every article.
    ChkGrabado->hide();
    tdbPorcentajeIva->hide();
    ui::seleccionAlEnfocar(tdbClave);

    // The key search window writes the chosen key into these boxes by name.
    for (auto [boton, catalogo] : {std::pair{cmdBuscarClaveProdServ, QStringLiteral("ClaveProdServ")},
                                   std::pair{cmdBuscarClaveUnidad, QStringLiteral("ClaveUnidad")}})
        connect(boton, &QPushButton::clicked, this,
                [this, catalogo] { catalogs::frmCatalogoClaves33::Mostrar(m_db, catalogo, this); });

    QWidget* impuestos = fabrica() ? fabrica()(m_e.impuestos, this) : editorImpuestosCompartido(m_e.impuestos, this, anterior);
    impuestos->setObjectName(QStringLiteral("Frame3"));
    impuestos->setGeometry(forma.lugarImpuestos->geometry());
    delete forma.lugarImpuestos;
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
