#include "cartaporte/frmContenedorMaritimo.h"

#include "cartaporte/LineasCapturaCPUi.h"
#include "cartaporte/PatronesCartaPorte.h"
#include "platform/ui/MessageBox.h"
#include "ui_frmContenedorMaritimo.h"
#include "ui_frmDerechoPaso.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace nuv::cartaporte {


frmContenedorMaritimo::frmContenedorMaritimo(db::Db &db, CapturaCP captura, qint64 partida, std::function<void()> refrescar,
                                             QWidget *parent)
    : QDialog(parent), m_db(db), m_c(std::move(captura)), m_partida(partida), m_refrescar(std::move(refrescar))
{
    Ui::frmContenedorMaritimo forma;
    forma.setupUi(this);
    txtMatriculaContenedor = forma.txtMatriculaContenedor;
    CmbTipoContenedor = forma.CmbTipoContenedor;
    txtNumPrecinto = forma.txtNumPrecinto;
    cmdAgregar = forma.cmdAgregar;
    cmdCancelar = forma.cmdCancelar;
    TextoGuardar(cmdAgregar, partida == 0);

    LlenarComboCatalogo(m_db, CmbTipoContenedor,
                        QStringLiteral("SELECT C_CONTENEDORMARITIMO, DESCRIPCION FROM CAT_CONTENEDORMARITIMO_CP"),
                        false);
    CmbTipoContenedor->setCurrentIndex(-1);
    if (m_partida != 0)
        if (const auto r = CargarContenedorMaritimo(m_db, m_c, m_partida)) {
            txtMatriculaContenedor->setText(r->matricula);
            m_tipoLeido = ReabrirClave(CmbTipoContenedor, r->tipo);
            txtNumPrecinto->setText(r->precinto);
        }
    AlDejar(txtMatriculaContenedor, [this] { txtMatriculaContenedor_LostFocus(); });
    AlDejar(txtNumPrecinto, [this] { txtNumPrecinto_LostFocus(); });
    connect(cmdAgregar, &QPushButton::clicked, this, &frmContenedorMaritimo::cmdAgregar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmContenedorMaritimo::cmdCancelar_Click);
}

void frmContenedorMaritimo::txtMatriculaContenedor_LostFocus()
{
    if (!ValidaCampoTexto(txtMatriculaContenedor, ExpresionesRegulares().at(kPatronMatriculaContenedor)))
        ui::messages().warning(
            QStringLiteral("Valor de Matricula Conenedor no válido, mínimo 11 caracteres máximo 15 caracteres"));
}

void frmContenedorMaritimo::txtNumPrecinto_LostFocus()
{
    if (!ValidaCampoTexto(txtNumPrecinto, ExpresionesRegulares().at(kPatronPrecinto)))
        ui::messages().warning(QStringLiteral("Valor de Número Precinto no válido, mínimo 5 caracteres máximo 20 caracteres"));
}

void frmContenedorMaritimo::cmdAgregar_Click()
{
    const ContenedorMaritimo c{txtMatriculaContenedor->text(), ClaveDeTexto(CmbTipoContenedor, m_tipoLeido), txtNumPrecinto->text()};
    GuardarYCerrar(this, ValidarContenedorMaritimo(c), [&](QString *e) {
        m_partida = GuardarContenedorMaritimo(m_db, m_c, m_partida, c, e);
        return m_partida > 0;
    }, m_refrescar);
}

void frmContenedorMaritimo::cmdCancelar_Click()
{
    reject();
}

frmDerechoPaso::frmDerechoPaso(db::Db &db, CapturaCP captura, qint64 partida, std::function<void()> refrescar, QWidget *parent)
    : QDialog(parent), m_db(db), m_c(std::move(captura)), m_partida(partida), m_refrescar(std::move(refrescar))
{
    Ui::frmDerechoPaso forma;
    forma.setupUi(this);
    CmbTipoDerechoDePaso = forma.CmbTipoDerechoDePaso;
    CmdBuscarrTipoDerechoPaso = forma.CmdBuscarrTipoDerechoPaso;
    txtKilometrajePagado = forma.txtKilometrajePagado;
    cmdAgregar = forma.cmdAgregar;
    cmdCancelar = forma.cmdCancelar;
    TextoGuardar(cmdAgregar, partida == 0);
    CampoNumero(txtKilometrajePagado, 2);

    LlenarComboCatalogo(m_db, CmbTipoDerechoDePaso,
                        QStringLiteral("SELECT C_DERECHOSDEPASO, DERECHO_PASO FROM CAT_DERECHOSDEPASO_CP"),
                        false);
    CmbTipoDerechoDePaso->setCurrentIndex(-1);
    if (m_partida != 0)
        if (const auto r = CargarDerechoDePaso(m_db, m_c, m_partida)) {
            m_tipoLeido = ReabrirClave(CmbTipoDerechoDePaso, r->tipo);
            PonerNumero(txtKilometrajePagado, r->kilometrajePagado, 2);
        }
    connect(CmbTipoDerechoDePaso, &QComboBox::editTextChanged, this, &frmDerechoPaso::CmbTipoDerechoDePaso_Change);
    connect(CmdBuscarrTipoDerechoPaso, &QPushButton::clicked, this, &frmDerechoPaso::CmdBuscarrTipoDerechoPaso_Click);
    connect(cmdAgregar, &QPushButton::clicked, this, &frmDerechoPaso::cmdAgregar_Click);
    connect(cmdCancelar, &QPushButton::clicked, this, &frmDerechoPaso::cmdCancelar_Click);
}

void frmDerechoPaso::CmbTipoDerechoDePaso_Change()
{
    // A bare key typed or picked becomes "key description" when the
    // catalogue has it; the replacement raises this handler once more.
    CompletarClave(m_db, CmbTipoDerechoDePaso, kCatDerechosDePaso);
}

void frmDerechoPaso::CmdBuscarrTipoDerechoPaso_Click()
{
    BuscarEnCatalogo(m_db, kCatDerechosDePaso, CmbTipoDerechoDePaso);
}

void frmDerechoPaso::cmdAgregar_Click()
{
    const DerechoDePaso d{ClaveDeTexto(CmbTipoDerechoDePaso, m_tipoLeido), NumeroDe(txtKilometrajePagado)};
    GuardarYCerrar(this, ValidarDerechoDePaso(d), [&](QString *e) {
        m_partida = GuardarDerechoDePaso(m_db, m_c, m_partida, d, e);
        return m_partida > 0;
    }, m_refrescar);
}

void frmDerechoPaso::cmdCancelar_Click()
{
    reject();
}

int AbrirContenedorMaritimo(db::Db &db, const CapturaCP &c, qint64 partida, std::function<void()> refrescar, QWidget *parent)
{
    frmContenedorMaritimo d(db, c, partida, std::move(refrescar), parent);
    return d.exec();
}

int AbrirDerechoPaso(db::Db &db, const CapturaCP &c, qint64 partida, std::function<void()> refrescar, QWidget *parent)
{
    frmDerechoPaso d(db, c, partida, std::move(refrescar), parent);
    return d.exec();
}

} // namespace nuv::cartaporte
