#include "cartaporte/frmCarroFerroviario.h"

#include "cartaporte/LineasCapturaCPUi.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmCarroFerroviario.h"
#include "ui_frmContenedorCarro.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>

namespace nuv::cartaporte {


frmContenedorCarro::frmContenedorCarro(db::Db &db, CapturaCP captura, qint64 carro, qint64 contenedor,
                                       std::function<void()> refrescar, QWidget *parent)
    : QDialog(parent), m_carros(db, std::move(captura)), m_carro(carro), m_contenedor(contenedor), m_refrescar(std::move(refrescar))
{
    Ui::frmContenedorCarro forma;
    forma.setupUi(this);
    CmbTipoContenedor = forma.CmbTipoContenedor;
    txtPesoContenedorVacio = forma.txtPesoContenedorVacio;
    TxtPesoNetoMercancia = forma.TxtPesoNetoMercancia;
    cmdAgregar = forma.cmdAgregar;
    cmdCancelar = forma.cmdCancelar;
    TextoGuardar(cmdAgregar, contenedor == 0);
    CampoNumero(txtPesoContenedorVacio, 3);
    CampoNumero(TxtPesoNetoMercancia, 3);
    LlenarComboCatalogo(db, CmbTipoContenedor, QStringLiteral("SELECT CLAVE, TIPO_CONTENEDOR FROM CAT_CONTENEDOR_CP"), false);
    CmbTipoContenedor->setCurrentIndex(-1);
    if (m_contenedor != 0)
        if (const auto c = m_carros.CargarContenedor(m_carro, m_contenedor)) {
            SeleccionarClave(CmbTipoContenedor, c->tipoContenedor);
            PonerNumero(txtPesoContenedorVacio, c->pesoContenedorVacio, 3);
            PonerNumero(TxtPesoNetoMercancia, c->pesoNetoMercancia, 3);
        }
    connect(cmdAgregar, &QPushButton::clicked, this, &frmContenedorCarro::cmdAgregar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmContenedorCarro::cmdCancelar_Click);
}

void frmContenedorCarro::cmdAgregar_Click()
{
    const ContenedorCarro c{ClaveDe(CmbTipoContenedor), NumeroDe(txtPesoContenedorVacio), NumeroDe(TxtPesoNetoMercancia)};
    GuardarYCerrar(this, ValidarContenedorCarro(c), [&](QString *e) { return m_carros.GuardarContenedor(m_carro, m_contenedor, c, e) > 0; },
                   m_refrescar);
}

void frmContenedorCarro::cmdCancelar_Click()
{
    reject();
}

frmCarroFerroviario::frmCarroFerroviario(db::Db &db, CapturaCP captura, qint64 partida, std::function<void()> refrescar,
                                         QWidget *parent)
    : QDialog(parent), m_db(db), m_c(captura), m_carros(db, std::move(captura)), m_partida(partida), m_nuevo(partida == 0),
      m_refrescar(std::move(refrescar))
{
    Ui::frmCarroFerroviario forma;
    forma.setupUi(this);
    CmbTipoCarro = forma.CmbTipoCarro;
    txtMatriculaCarro = forma.txtMatriculaCarro;
    txtGuiaCarro = forma.txtGuiaCarro;
    txtToneladasNetasCarro = forma.txtToneladasNetasCarro;
    GridContenedores = forma.GridContenedores;
    CmdAgregarContenedor = forma.CmdAgregarContenedor;
    CmdModificarContenedor = forma.CmdModificarContenedor;
    CmdEliminarContenedor = forma.CmdEliminarContenedor;
    cmdAgregar = forma.cmdAgregar;
    cmdCancelar = forma.cmdCancelar;
    TextoGuardar(cmdAgregar, m_nuevo);
    CampoNumero(txtToneladasNetasCarro, 3);
    AnchosTwips(GridContenedores, {1100, 1100, 1400, 1800, 1700});
    // Picture buttons: the platform style's images, no caption.
    CmdAgregarContenedor->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    CmdModificarContenedor->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    CmdEliminarContenedor->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));

    LlenarComboCatalogo(m_db, CmbTipoCarro, QStringLiteral("SELECT CLAVE, TIPO_CARRO FROM CAT_TIPOCARRO_CP"), false);
    CmbTipoCarro->setCurrentIndex(-1);
    if (m_nuevo) {
        QString e;
        m_partida = m_carros.SiguienteCarro(&e);
        if (m_partida == 0)
            ErrorBaseDatos(e);
    } else if (const auto c = m_carros.Cargar(m_partida)) {
        SeleccionarClave(CmbTipoCarro, c->tipoCarro);
        txtMatriculaCarro->setText(c->matriculaCarro);
        txtGuiaCarro->setText(c->guiaCarro);
        PonerNumero(txtToneladasNetasCarro, c->toneladasNetasCarro, 3);
    }
    LLenarGridContenedores();
    connect(CmdAgregarContenedor, &QPushButton::clicked, this, &frmCarroFerroviario::CmdAgregarContenedor_Click);
    connect(CmdModificarContenedor, &QPushButton::clicked, this, &frmCarroFerroviario::CmdModificarContenedor_Click);
    connect(CmdEliminarContenedor, &QPushButton::clicked, this, &frmCarroFerroviario::CmdEliminarContenedor_Click);
    connect(cmdAgregar, &QPushButton::clicked, this, &frmCarroFerroviario::cmdAgregar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmCarroFerroviario::cmdCancelar_Click);
}

void frmCarroFerroviario::LLenarGridContenedores()
{
    LlenarGrid(GridContenedores, m_carros.Contenedores(m_partida));
}

void frmCarroFerroviario::abrirContenedor(qint64 contenedor)
{
    frmContenedorCarro d(m_db, m_c, m_partida, contenedor, [this] { LLenarGridContenedores(); }, this);
    if (mostrarContenedor)
        mostrarContenedor(d);
    else
        d.exec();
}

void frmCarroFerroviario::CmdAgregarContenedor_Click()
{
    if (m_partida > 0)
        abrirContenedor(0);
}

void frmCarroFerroviario::CmdModificarContenedor_Click()
{
    if (const qint64 n = NumeroSeleccionado(GridContenedores, 1))
        abrirContenedor(n);
}

void frmCarroFerroviario::CmdEliminarContenedor_Click()
{
    const qint64 n = NumeroSeleccionado(GridContenedores, 1);
    if (n == 0 || !ui::messages().plainQuestion(QStringLiteral("¿Seguro de eliminar partida %1 de Conteendores de Carro de Transporte "
                                                               "Ferroviario?")
                                                    .arg(n),
                                                QStringLiteral("Confirmación")))
        return;
    QString e;
    if (!m_carros.BorrarContenedor(m_partida, n, &e))
        ErrorBaseDatos(e);
    LLenarGridContenedores();
}

void frmCarroFerroviario::cmdAgregar_Click()
{
    const CarroFerroviario c{ClaveDe(CmbTipoCarro), txtMatriculaCarro->text(), txtGuiaCarro->text(), NumeroDe(txtToneladasNetasCarro)};
    GuardarYCerrar(this, ValidarCarro(c), [&](QString *e) { return m_carros.Guardar(m_partida, c, e); }, m_refrescar);
}

void frmCarroFerroviario::cmdCancelar_Click()
{
    reject();
}

void frmCarroFerroviario::done(int r)
{
    // A new car given up takes the containers added for it along.
    DescartarSiNueva(r, m_nuevo && m_partida > 0, [this](QString *e) { return m_carros.DescartarNuevo(m_partida, e); });
    QDialog::done(r);
}

int AbrirCarroFerroviario(db::Db &db, const CapturaCP &c, qint64 partida, std::function<void()> refrescar, QWidget *parent)
{
    frmCarroFerroviario d(db, c, partida, std::move(refrescar), parent);
    return d.exec();
}

} // namespace nuv::cartaporte
