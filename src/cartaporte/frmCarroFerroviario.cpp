#include "cartaporte/frmCarroFerroviario.h"

#include "cartaporte/LineasCapturaCPUi.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::cartaporte {

namespace {

QHBoxLayout *botones(QDialog *d, bool nuevo, QPushButton **agregar, QPushButton **cancelar)
{
    auto *h = new QHBoxLayout;
    *agregar = new QPushButton(nuevo ? QStringLiteral("Agregar") : QStringLiteral("Guardar"), d);
    *cancelar = new QPushButton(QStringLiteral("Cancelar"), d);
    h->addStretch();
    h->addWidget(*agregar);
    h->addWidget(*cancelar);
    return h;
}

void errorBase(const QString &e)
{
    ui::messages().error(QStringLiteral("Ocurrio el Siguiente Error: ") + e);
}

} // namespace

frmContenedorCarro::frmContenedorCarro(db::Db &db, CapturaCP captura, qint64 carro, qint64 contenedor,
                                       std::function<void()> refrescar, QWidget *parent)
    : QDialog(parent), m_carros(db, std::move(captura)), m_carro(carro), m_contenedor(contenedor), m_refrescar(std::move(refrescar))
{
    setWindowTitle(QStringLiteral("Carta Porte - Trasporte Ferroviario - Carro - Contenedor"));
    CmbTipoContenedor = new QComboBox(this);
    txtPesoContenedorVacio = CampoNumero(this, 3);
    TxtPesoNetoMercancia = CampoNumero(this, 3);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("* Tipo Contenedor:"), CmbTipoContenedor);
    form->addRow(QStringLiteral("* Peso Contenedor Vacío:"), txtPesoContenedorVacio);
    form->addRow(QStringLiteral("* Peso Neto Mercancía:"), TxtPesoNetoMercancia);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(botones(this, contenedor == 0, &cmdAgregar, &cmdCancelar));
    LlenarComboCatalogo(db, CmbTipoContenedor, QStringLiteral("SELECT CLAVE, TIPO_CONTENEDOR FROM CAT_CONTENEDOR_CP ORDER BY CLAVE"), false);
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
    if (const auto f = ValidarContenedorCarro(c)) {
        MostrarFalla(*f);
        return;
    }
    QString e;
    if (m_carros.GuardarContenedor(m_carro, m_contenedor, c, &e) == 0) {
        errorBase(e);
        return;
    }
    if (m_refrescar)
        m_refrescar();
    accept();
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
    setWindowTitle(QStringLiteral("Carta Porte - Transporte Ferroviario - Carro"));
    CmbTipoCarro = new QComboBox(this);
    txtMatriculaCarro = new QLineEdit(this);
    txtMatriculaCarro->setMaxLength(15);
    txtGuiaCarro = new QLineEdit(this);
    txtGuiaCarro->setMaxLength(15);
    txtToneladasNetasCarro = CampoNumero(this, 3);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("* Tipo Carro:"), CmbTipoCarro);
    form->addRow(QStringLiteral("* Matrícula Carro:"), txtMatriculaCarro);
    form->addRow(QStringLiteral("* Guía Carro:"), txtGuiaCarro);
    form->addRow(QStringLiteral("* Toneladas Netas Carro:"), txtToneladasNetasCarro);
    auto *marco = new QGroupBox(QStringLiteral("Contenedores"), this);
    GridContenedores = GridLista(marco, {QStringLiteral("PartidaCarro"), QStringLiteral("PartidaCarroContenedor"),
                                         QStringLiteral("Tipo Contenedor"), QStringLiteral("Peso Contenedor Vacío"),
                                         QStringLiteral("Peso Neto Mercancía")});
    CmdAgregarContenedor = new QPushButton(QStringLiteral("+"), marco);
    CmdModificarContenedor = new QPushButton(QStringLiteral("Modificar"), marco);
    CmdEliminarContenedor = new QPushButton(QStringLiteral("-"), marco);
    auto *mv = new QVBoxLayout(marco);
    auto *mb = new QHBoxLayout;
    mb->addWidget(CmdAgregarContenedor);
    mb->addWidget(CmdModificarContenedor);
    mb->addWidget(CmdEliminarContenedor);
    mb->addStretch();
    mv->addLayout(mb);
    mv->addWidget(GridContenedores);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addWidget(marco);
    v->addLayout(botones(this, m_nuevo, &cmdAgregar, &cmdCancelar));

    LlenarComboCatalogo(m_db, CmbTipoCarro, QStringLiteral("SELECT CLAVE, TIPO_CARRO FROM CAT_TIPOCARRO_CP ORDER BY CLAVE"), false);
    CmbTipoCarro->setCurrentIndex(-1);
    if (m_nuevo) {
        QString e;
        m_partida = m_carros.SiguienteCarro(&e);
        if (m_partida == 0)
            errorBase(e);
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
    if (n == 0 || !ui::messages().question(QStringLiteral("¿Seguro de eliminar partida %1 de Conteendores de Carro de Transporte "
                                                          "Ferroviario?")
                                               .arg(n),
                                           QStringLiteral("Confirmación")))
        return;
    QString e;
    if (!m_carros.BorrarContenedor(m_partida, n, &e))
        errorBase(e);
    LLenarGridContenedores();
}

void frmCarroFerroviario::cmdAgregar_Click()
{
    const CarroFerroviario c{ClaveDe(CmbTipoCarro), txtMatriculaCarro->text(), txtGuiaCarro->text(), NumeroDe(txtToneladasNetasCarro)};
    if (const auto f = ValidarCarro(c)) {
        MostrarFalla(*f);
        return;
    }
    QString e;
    if (!m_carros.Guardar(m_partida, c, &e)) {
        errorBase(e);
        return;
    }
    m_nuevo = false;
    if (m_refrescar)
        m_refrescar();
    accept();
}

void frmCarroFerroviario::cmdCancelar_Click()
{
    reject();
}

void frmCarroFerroviario::done(int r)
{
    // A new car given up takes the containers added for it along.
    if (r != QDialog::Accepted && m_nuevo && m_partida > 0) {
        QString e;
        if (!m_carros.DescartarNuevo(m_partida, &e))
            errorBase(e);
    }
    QDialog::done(r);
}

int AbrirCarroFerroviario(db::Db &db, const CapturaCP &c, qint64 partida, std::function<void()> refrescar, QWidget *parent)
{
    frmCarroFerroviario d(db, c, partida, std::move(refrescar), parent);
    return d.exec();
}

} // namespace nuv::cartaporte
