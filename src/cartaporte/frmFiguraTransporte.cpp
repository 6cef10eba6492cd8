#include "cartaporte/frmFiguraTransporte.h"

#include "cartaporte/LineasCapturaCPUi.h"
#include "platform/ui/Desplazamiento.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmFiguraTransporte.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::cartaporte {

namespace {

// The country texts that decide which domicile fields come from catalogues.
const QString kMexico = QStringLiteral("MEX México");
const QString kEstadosUnidos = QStringLiteral("USA Estados Unidos (los)");
const QString kCanada = QStringLiteral("CAN Canadá");

} // namespace

frmFiguraTransporte::frmFiguraTransporte(db::Db &db, CapturaCP captura, qint64 partida, const QString &tipoTransporte,
                                         std::function<void()> refrescar, QWidget *parent)
    : QDialog(parent), m_db(db), m_figuras(db, std::move(captura)), m_partida(partida), m_nuevo(partida == 0),
      m_tipoTransporte(tipoTransporte), m_refrescar(std::move(refrescar))
{
    Ui::frmFiguraTransporte forma;
    forma.setupUi(this);
    frmTiposFigura = forma.frmTiposFigura;
    cmbTiposFigura = forma.cmbTiposFigura;
    txtRFCFigura = forma.txtRFCFigura;
    TxtNumeroLicenciaFigura = forma.TxtNumeroLicenciaFigura;
    txtNombreFigura = forma.txtNombreFigura;
    CmbResidenciaFiscalFigura = forma.CmbResidenciaFiscalFigura;
    CmdBuscarResidenciaFiscalFigura = forma.CmdBuscarResidenciaFiscalFigura;
    TxtNumRegIdTribFigura = forma.TxtNumRegIdTribFigura;
    frmPartesFigura = forma.frmPartesFigura;
    cmbPartesFigura = forma.cmbPartesFigura;
    cmdAgregarPartesFigura = forma.cmdAgregarPartesFigura;
    cmdModificarPartesFigura = forma.cmdModificarPartesFigura;
    cmdEliminarPartesFigura = forma.cmdEliminarPartesFigura;
    GridPartesTransporte = forma.GridPartesTransporte;
    frmDomicilio = forma.frmDomicilio;
    checkConsiderarDomicilio = forma.checkConsiderarDomicilio;
    CmbPaisDomicilio = forma.CmbPaisDomicilio;
    CmdBuscarPais = forma.CmdBuscarPais;
    TxtEstadoDomicilio = forma.TxtEstadoDomicilio;
    CmdBuscarEstado = forma.CmdBuscarEstado;
    CodigoPostalDomicilio = forma.CodigoPostalDomicilio;
    CmdBuscarCodigoPostal = forma.CmdBuscarCodigoPostal;
    TxtMunicipioDomicilio = forma.TxtMunicipioDomicilio;
    CmdBuscarMunicipio = forma.CmdBuscarMunicipio;
    TxtLocalidadDomicilio = forma.TxtLocalidadDomicilio;
    CmdBuscarLocalidad = forma.CmdBuscarLocalidad;
    TxtColoniaDomicilio = forma.TxtColoniaDomicilio;
    CmdBuscarColonia = forma.CmdBuscarColonia;
    TxtCalleDomicilio = forma.TxtCalleDomicilio;
    TxtNumExteriorDomicilio = forma.TxtNumExteriorDomicilio;
    TxtNumInteriorDomicilio = forma.TxtNumInteriorDomicilio;
    TxtReferenciaDomicilio = forma.TxtReferenciaDomicilio;
    cmdAgregar = forma.cmdAgregar;
    cmdCancelar = forma.cmdCancelar;
    if (!m_nuevo)
        cmdAgregar->setText(QStringLiteral("Guardar"));
    AnchosTwips(GridPartesTransporte, {1100, 3000});
    LlenarGrid(GridPartesTransporte, {});
    // The frames scroll when the screen is shorter than they are; the
    // buttons stay in sight.
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, ui::paginaDesplazable(forma.marcos));

    LlenarComboCatalogo(m_db, cmbTiposFigura, QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_FIGURATRANSPORTE_CP"), false);
    LlenarComboCatalogo(m_db, cmbPartesFigura, QStringLiteral("SELECT CLAVE, DESCRIPCION FROM CAT_PARTETRANSPORTE_CP"), false);
    cmbTiposFigura->setCurrentIndex(-1);
    cmbPartesFigura->setCurrentIndex(-1);

    for (QWidget *w : std::initializer_list<QWidget *>{CmbPaisDomicilio, cmbPartesFigura, CmbResidenciaFiscalFigura,
                                                       CodigoPostalDomicilio, TxtEstadoDomicilio, TxtNumeroLicenciaFigura,
                                                       txtRFCFigura, cmbTiposFigura})
        BlanquearAlClic(w);
    connect(cmbTiposFigura, &QComboBox::activated, this, &frmFiguraTransporte::cmbTiposFigura_Click);
    connect(checkConsiderarDomicilio, &QCheckBox::clicked, this, &frmFiguraTransporte::checkConsiderarDomicilio_Click);
    connect(CmbPaisDomicilio, &QComboBox::editTextChanged, this, &frmFiguraTransporte::CmbPaisDomicilio_Change);
    connect(CodigoPostalDomicilio, &QLineEdit::textChanged, this, &frmFiguraTransporte::CodigoPostalDomicilio_Change);
    connect(cmdAgregarPartesFigura, &QPushButton::clicked, this, &frmFiguraTransporte::cmdAgregarPartesFigura_Click);
    connect(cmdModificarPartesFigura, &QPushButton::clicked, this, &frmFiguraTransporte::cmdModificarPartesFigura_Click);
    connect(cmdEliminarPartesFigura, &QPushButton::clicked, this, &frmFiguraTransporte::cmdEliminarPartesFigura_Click);
    connect(cmdAgregar, &QPushButton::clicked, this, &frmFiguraTransporte::cmdAgregar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmFiguraTransporte::cmdCancelar_Click);
    // Each search button opens the picker narrowed by the domicile as typed so far.
    auto buscar = [this](QPushButton *boton, int catalogo, QWidget *destino) {
        connect(boton, &QPushButton::clicked, this, [this, catalogo, destino] {
            FiltrosCatalogoCP filtros;
            filtros.pais = ClaveDeTexto(CmbPaisDomicilio);
            filtros.estado = TxtEstadoDomicilio->text();
            filtros.codigoPostal = CodigoPostalDomicilio->text();
            BuscarEnCatalogo(m_db, catalogo, destino, filtros);
        });
    };
    buscar(CmdBuscarResidenciaFiscalFigura, kCatPais, CmbResidenciaFiscalFigura);
    buscar(CmdBuscarPais, kCatPais, CmbPaisDomicilio);
    buscar(CmdBuscarEstado, kCatEstado, TxtEstadoDomicilio);
    buscar(CmdBuscarCodigoPostal, kCatCodigoPostal, CodigoPostalDomicilio);
    buscar(CmdBuscarMunicipio, kCatMunicipio, TxtMunicipioDomicilio);
    buscar(CmdBuscarLocalidad, kCatLocalidad, TxtLocalidadDomicilio);
    buscar(CmdBuscarColonia, kCatColonia, TxtColoniaDomicilio);

    // Both frames wait for an owner or lessee type, also when a reopened
    // figure shows none.
    frmPartesFigura->setEnabled(false);
    frmDomicilio->setEnabled(false);
    if (m_nuevo) {
        QString e;
        m_partida = m_figuras.SiguientePartida(&e);
        if (m_partida == 0)
            ErrorBaseDatos(e);
    } else {
        cargar();
    }
    LlenarGridPartesTransporte();
}

void frmFiguraTransporte::cmbTiposFigura_Click()
{
    Resaltar(cmbTiposFigura, false);
    const QString tipo = cmbTiposFigura->currentText().left(2);
    if (EsPropietarioOArrendatario(tipo)) {
        frmPartesFigura->setEnabled(true);
        frmDomicilio->setEnabled(true);
    } else if (tipo == u"01" || tipo == u"04") {
        frmPartesFigura->setEnabled(false);
        frmDomicilio->setEnabled(false);
    }
}

void frmFiguraTransporte::checkConsiderarDomicilio_Click()
{
    frmDomicilio->setEnabled(checkConsiderarDomicilio->isChecked());
}

void frmFiguraTransporte::CmbPaisDomicilio_Change()
{
    if (m_enCascada)
        return;
    // A bare key is only looked up: completed, it runs this handler again
    // with the whole text; unknown, it changes nothing.
    const QString t = CmbPaisDomicilio->currentText();
    if (!t.trimmed().contains(u' ')) {
        if (!t.trimmed().isEmpty())
            SetComboDisplayValue(m_db, CmbPaisDomicilio, kCatPais);
        return;
    }
    const bool mex = t == kMexico, norte = t == kEstadosUnidos || t == kCanada;
    CmdBuscarEstado->setEnabled(mex || norte);
    TxtEstadoDomicilio->setEnabled(!(mex || norte));
    for (QPushButton *b : {CmdBuscarCodigoPostal, CmdBuscarColonia, CmdBuscarLocalidad, CmdBuscarMunicipio})
        b->setEnabled(mex);
    for (QLineEdit *e : {CodigoPostalDomicilio, TxtColoniaDomicilio, TxtLocalidadDomicilio, TxtMunicipioDomicilio})
        e->setEnabled(!mex);
    m_enCascada = true;
    for (QLineEdit *e : {TxtEstadoDomicilio, CodigoPostalDomicilio, TxtColoniaDomicilio, TxtLocalidadDomicilio, TxtMunicipioDomicilio})
        e->clear();
    m_enCascada = false;
}

void frmFiguraTransporte::CodigoPostalDomicilio_Change()
{
    if (m_enCascada || CmbPaisDomicilio->currentText() != kMexico)
        return;
    db::Query q = m_db.query(QStringLiteral("SELECT C_MUNICIPIO, C_LOCALIDAD FROM CAT_CODIGOPOSTAL WHERE C_CODIGOPOSTAL = ?"),
                             {CodigoPostalDomicilio->text()});
    if (q.next()) {
        TxtMunicipioDomicilio->setText(q.text(QStringLiteral("C_MUNICIPIO")));
        TxtLocalidadDomicilio->setText(q.text(QStringLiteral("C_LOCALIDAD")));
    }
    CmdBuscarMunicipio->setEnabled(TxtMunicipioDomicilio->text().isEmpty());
    CmdBuscarLocalidad->setEnabled(TxtLocalidadDomicilio->text().isEmpty());
}

void frmFiguraTransporte::cmdAgregarPartesFigura_Click()
{
    if (const auto f = ValidarPartesFigura(cmbPartesFigura->currentText())) {
        Resaltar(cmbPartesFigura);
        MostrarFalla(*f);
        return;
    }
    QString e;
    const qint64 n = m_figuras.GuardarParte(m_partida, m_parteActual, cmbPartesFigura->currentText().left(4), &e);
    if (n == 0) {
        ErrorBaseDatos(e);
        return;
    }
    // The next Agregar adds another part instead of rewriting this one; the
    // domicile goes beside the line just stored.
    m_parteDomicilio = n;
    m_parteActual = 0;
    LlenarGridPartesTransporte();
    cmdAgregarPartesFigura->setText(QStringLiteral("Agregar"));
}

void frmFiguraTransporte::cmdModificarPartesFigura_Click()
{
    const qint64 n = NumeroSeleccionado(GridPartesTransporte);
    if (n == 0)
        return;
    m_parteActual = n;
    m_parteDomicilio = n;
    for (const ParteTransporte &p : m_figuras.Partes(m_partida))
        if (p.numero == n)
            cmdAgregarPartesFigura->setText(QStringLiteral("Guardar"));
}

void frmFiguraTransporte::cmdEliminarPartesFigura_Click()
{
    const qint64 n = NumeroSeleccionado(GridPartesTransporte);
    if (n == 0 ||
        !ui::messages().question(QStringLiteral("¿Seguro de eliminar partida %1 de Partes Figura?").arg(n), QStringLiteral("Confirmación")))
        return;
    QString e;
    if (!m_figuras.BorrarParte(m_partida, n, &e))
        ErrorBaseDatos(e);
    LlenarGridPartesTransporte();
}

void frmFiguraTransporte::LlenarGridPartesTransporte()
{
    QList<QStringList> filas;
    for (const ParteTransporte &p : m_figuras.Partes(m_partida))
        filas << QStringList{QString::number(p.numero), p.parte};
    LlenarGrid(GridPartesTransporte, filas);
}

FiguraTransporte frmFiguraTransporte::figura() const
{
    FiguraTransporte f;
    f.tipoFigura = ClaveDe(cmbTiposFigura);
    f.rfcFigura = txtRFCFigura->text();
    f.numLicencia = TxtNumeroLicenciaFigura->text();
    f.nombreFigura = txtNombreFigura->text();
    f.numRegIdTribFigura = TxtNumRegIdTribFigura->text();
    f.residenciaFiscalFigura = CmbResidenciaFiscalFigura->currentText();
    f.parteDomicilio = m_parteDomicilio;
    DomicilioFigura &d = f.domicilio;
    d.calle = TxtCalleDomicilio->text();
    d.numeroExterior = TxtNumExteriorDomicilio->text();
    d.numeroInterior = TxtNumInteriorDomicilio->text();
    d.colonia = TxtColoniaDomicilio->text();
    d.localidad = TxtLocalidadDomicilio->text();
    d.referencia = TxtReferenciaDomicilio->text();
    d.municipio = TxtMunicipioDomicilio->text();
    d.estado = TxtEstadoDomicilio->text();
    d.pais = ClaveDeTexto(CmbPaisDomicilio, m_paisLeido);
    d.paisTexto = CmbPaisDomicilio->currentText();
    d.codigoPostal = CodigoPostalDomicilio->text();
    return f;
}

QWidget *frmFiguraTransporte::campo(const QString &columna) const
{
    if (columna == u"RFCFIGURA")
        return txtRFCFigura;
    if (columna == u"NUMLICENCIA")
        return TxtNumeroLicenciaFigura;
    if (columna == u"PAIS")
        return CmbPaisDomicilio;
    if (columna == u"ESTADO")
        return TxtEstadoDomicilio;
    if (columna == u"CODIGOPOSTAL")
        return CodigoPostalDomicilio;
    return nullptr;
}

void frmFiguraTransporte::cmdAgregar_Click()
{
    const FiguraTransporte f = figura();
    const auto falla = ValidarFigura(f, m_figuras.Partes(m_partida).size());
    // An owner or lessee that got past its RFC, licence and parts has its
    // domicile box set again: the domicile is always checked and stored.
    if (EsPropietarioOArrendatario(f.tipoFigura) &&
        (!falla || falla->campo == u"PAIS" || falla->campo == u"ESTADO" || falla->campo == u"CODIGOPOSTAL")) {
        checkConsiderarDomicilio->setChecked(true);
        checkConsiderarDomicilio_Click();
    }
    if (QWidget *w = falla ? campo(falla->campo) : nullptr) {
        Resaltar(w);
        if (falla->foco)
            w->setFocus();
    }
    GuardarYCerrar(this, falla, [&](QString *e) { return m_figuras.Guardar(m_partida, f, e); }, m_refrescar);
}

void frmFiguraTransporte::cmdCancelar_Click()
{
    reject();
}

void frmFiguraTransporte::cargar()
{
    const auto f = m_figuras.Cargar(m_partida);
    if (!f)
        return;
    SeleccionarClave(cmbTiposFigura, f->tipoFigura);
    cmbTiposFigura_Click();
    txtRFCFigura->setText(f->rfcFigura);
    TxtNumeroLicenciaFigura->setText(f->numLicencia);
    txtNombreFigura->setText(f->nombreFigura);
    TxtNumRegIdTribFigura->setText(f->numRegIdTribFigura);
    CmbResidenciaFiscalFigura->setEditText(f->residenciaFiscalFigura);
    // The domicile goes with the type the combo shows, not the stored key.
    if (!EsPropietarioOArrendatario(cmbTiposFigura->currentText().left(2)))
        return;
    checkConsiderarDomicilio->setChecked(f->conDomicilio);
    checkConsiderarDomicilio_Click();
    if (!f->conDomicilio)
        return;
    const DomicilioFigura &d = f->domicilio;
    m_paisLeido = d.pais;
    m_parteDomicilio = f->parteDomicilio;
    // The country's cascade turns a known key into key and description and
    // clears the fields below it; they are filled after it, the postal code
    // last, whose change refills the municipality and locality for México.
    CmbPaisDomicilio->setEditText(d.pais);
    TxtCalleDomicilio->setText(d.calle);
    TxtNumExteriorDomicilio->setText(d.numeroExterior);
    TxtNumInteriorDomicilio->setText(d.numeroInterior);
    TxtColoniaDomicilio->setText(d.colonia);
    TxtLocalidadDomicilio->setText(d.localidad);
    TxtReferenciaDomicilio->setText(d.referencia);
    TxtMunicipioDomicilio->setText(d.municipio);
    TxtEstadoDomicilio->setText(d.estado);
    CodigoPostalDomicilio->setText(d.codigoPostal);
}

void frmFiguraTransporte::done(int r)
{
    DescartarSiNueva(r, m_nuevo && m_partida > 0, [this](QString *e) { return m_figuras.DescartarNueva(m_partida, e); });
    QDialog::done(r);
}

int AbrirFiguraTransporte(db::Db &db, const CapturaCP &c, qint64 partida, const QString &tipoTransporte,
                          std::function<void()> refrescar, QWidget *parent)
{
    frmFiguraTransporte d(db, c, partida, tipoTransporte, std::move(refrescar), parent);
    return d.exec();
}

} // namespace nuv::cartaporte
