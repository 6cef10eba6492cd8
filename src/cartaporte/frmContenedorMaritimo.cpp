#include "cartaporte/frmContenedorMaritimo.h"

#include "cartaporte/LineasCapturaCPUi.h"
#include "cartaporte/PatronesCartaPorte.h"
#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuv::cartaporte {


frmContenedorMaritimo::frmContenedorMaritimo(db::Db &db, CapturaCP captura, qint64 partida, std::function<void()> refrescar,
                                             QWidget *parent)
    : QDialog(parent), m_db(db), m_c(std::move(captura)), m_partida(partida), m_refrescar(std::move(refrescar))
{
    setWindowTitle(QStringLiteral("Carta Porte - Transporte Marítimo - Contenedor"));
    auto *form = new QFormLayout;
    txtMatriculaContenedor = new QLineEdit(this);
    txtMatriculaContenedor->setToolTip(QStringLiteral(
        "Atributo requerido para expresar la matrícula o número de identificación del contenedor marítimo donde se "
        "transportan los bienes o mercancías, el cual está integrado por el código del propietario, el número de serie y "
        "el dígito de control."));
    CmbTipoContenedor = new QComboBox(this);
    CmbTipoContenedor->setEditable(true);
    CmbTipoContenedor->setToolTip(QStringLiteral("Atributo requerido para registrar la clave de identificación para el tipo de "
                                                 "contenedor marítimo donde se transportan los bienes o mercancías."));
    txtNumPrecinto = new QLineEdit(this);
    txtNumPrecinto->setToolTip(QStringLiteral("Atributo opcional para registrar el número de sello o precinto de los contenedores "
                                              "marítimos que son utilizados para transportar los bienes o mercancías."));
    form->addRow(QStringLiteral("* Matrícula Contenedor:"), txtMatriculaContenedor);
    form->addRow(QStringLiteral("* Tipo Contenedor:"), CmbTipoContenedor);
    form->addRow(QStringLiteral("Número Precinto:"), txtNumPrecinto);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(BotonesGuardar(this, partida == 0, &cmdAgregar, &cmdCancelar));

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
    setWindowTitle(QStringLiteral("Carta Porte - Transporte Ferroviario - Derechos de Paso"));
    CmbTipoDerechoDePaso = new QComboBox(this);
    CmbTipoDerechoDePaso->setEditable(true);
    CmbTipoDerechoDePaso->setToolTip(QStringLiteral(
        "Atributo requerido para registrar el valor de la clave del derecho de paso pagado por el transportista en las vías "
        "férreas de las cuales no es concesionario o asignatario."));
    CmdBuscarrTipoDerechoPaso = new QPushButton(QStringLiteral("B"), this);
    txtKilometrajePagado = CampoNumero(this, 2);
    txtKilometrajePagado->setToolTip(QStringLiteral(
        "Atributo requerido para registrar el total de kilómetros pagados por el transportista en las vías férreas de las "
        "cuales no es concesionario o asignatario con el derecho de paso."));
    auto *tipo = new QHBoxLayout;
    tipo->addWidget(CmbTipoDerechoDePaso, 1);
    tipo->addWidget(CmdBuscarrTipoDerechoPaso);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("* Tipo Derecho De Paso:"), tipo);
    form->addRow(QStringLiteral("* Kilometraje Pagado:"), txtKilometrajePagado);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(BotonesGuardar(this, partida == 0, &cmdAgregar, &cmdCancelar));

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
