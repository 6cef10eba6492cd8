#include "pacs/frmGridPacs.h"

#include "pacs/UsuariosPacs.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace nuv::pacs {

namespace {
const QString kMascara = QStringLiteral("******");
const QColor kVacio(0xFF, 0xFF, 0x80);
constexpr int kAnchoComun = 1500; // twips: the grid's usual column
} // namespace

frmGridPacs::frmGridPacs(db::Db &db, QWidget *parent)
    : ListaCatalogo(QStringLiteral("frmGridPacs"), QStringLiteral("Consulta Pacs"), UsuariosPacs::ColumnasBusqueda(),
                     {{QStringLiteral("ID"), 700},
                      {QStringLiteral("Pac"), 1000},
                      {QStringLiteral("Partida"), 700},
                      {QStringLiteral("Principal"), 700},
                      {QStringLiteral("URLSoap"), 0},
                      {QStringLiteral("URLPost"), 0},
                      {QStringLiteral("URLSoapCan"), 0},
                      {QStringLiteral("URLPostCan"), 0},
                      {QStringLiteral("URLSoapRet"), kAnchoComun},
                      {QStringLiteral("URLPostRet"), kAnchoComun},
                      {QStringLiteral("URLSoapRetCan"), kAnchoComun},
                      {QStringLiteral("URLPostRetCan"), kAnchoComun},
                      {QStringLiteral("UsuarioPac"), kAnchoComun},
                      {QStringLiteral("PasswordPac"), kAnchoComun}},
                     parent),
      m_logica(db)
{
    cmdAgregar = agregaBoton("cmdAgregar", "&Agregar");
    cmdModificar = agregaBoton("cmdModificar", "&Modificar");
    connect(cmdAgregar, &QPushButton::clicked, this, &frmGridPacs::agregar);
    connect(cmdModificar, &QPushButton::clicked, this, &frmGridPacs::modificar);
    connect(DataGrid1, &QTableWidget::cellDoubleClicked, this, &frmGridPacs::elige);
    sinSalidaConEsc();
}

void frmGridPacs::eligePara(frmPacs *destino)
{
    m_accion = kAccionElegir;
    m_destino = destino;
    cmdAgregar->hide();
    cmdModificar->hide();
}

void frmGridPacs::elige()
{
    const int linea = filaActual();
    if (m_accion != kAccionElegir || linea < 0 || linea >= m_filas.size())
        return;
    if (m_destino)
        m_destino->carga(m_filas[linea].pac);
    close();
}

QWidget *frmGridPacs::crearVentana(QWidget *parent)
{
    db::Db *db = shell::sistema().db();
    return db ? new frmGridPacs(*db, parent) : nullptr;
}

QList<QStringList> frmGridPacs::leeTodas(QString *error)
{
    return muestra(m_logica.listar(nullptr, {}, error));
}

QList<QStringList> frmGridPacs::buscaFilas(int columna, const QString &texto, QString *error)
{
    const QString nombre = UsuariosPacs::ColumnasBusqueda().value(columna);
    return muestra(m_logica.listar(&nombre, texto, error));
}

QList<QStringList> frmGridPacs::muestra(const std::optional<QList<PacListado>> &filas)
{
    m_filas = filas.value_or(QList<PacListado>());
    QList<QStringList> celdas;
    for (const PacListado &l : m_filas) {
        QStringList c{QString::number(l.pac.id), l.pac.pac, QString::number(l.pac.partida), QString::number(l.pac.principal)};
        for (const QString &u : l.pac.urls)
            c << u;
        c << l.usuario << kMascara;
        celdas.append(c);
    }
    return celdas;
}

frmPacs *frmGridPacs::abreEdicion(int accion)
{
    // The mode is fixed when the window is made; another mode needs a new one.
    if (m_edicion && m_edicion->accion() != accion)
        delete m_edicion.data();
    if (!m_edicion) {
        m_edicion = new frmPacs(m_logica, accion, this);
        m_edicion->setAttribute(Qt::WA_DeleteOnClose);
    }
    return m_edicion;
}

void frmGridPacs::agregar()
{
    abreEdicion(frmPacs::Agregar)->muestra(this);
}

void frmGridPacs::modificar()
{
    const int linea = filaActual();
    if (linea < 0 || linea >= m_filas.size())
        return;
    frmPacs *w = abreEdicion(frmPacs::Modificar);
    w->carga(m_filas[linea].pac);
    w->muestra(this);
}

frmPacs::frmPacs(ListaPacs &logica, int accion, QWidget *parent)
    : frmEdicionPac(QStringLiteral("frmPacs"),
                    accion == Agregar     ? QStringLiteral("Agregando un Pac")
                    : accion == Modificar ? QStringLiteral("Modificando un Pac")
                    : accion == Eliminar  ? QStringLiteral("Eliminando un Pac")
                                          : QStringLiteral("Consulta de Acceso de Pacs"),
                    {}, QStringLiteral("Aceptar"), parent),
      m_logica(logica), m_accion(accion)
{
    cmdAceptar = botonGuardar();
    auto numero = [this] {
        auto *s = new QSpinBox(this);
        s->setRange(0, 999999);
        s->setEnabled(false); // given by the list, never typed
        return s;
    };
    txtId = numero();
    txtPartida = numero();
    txtPrincipal = numero();
    cmbPac = new QComboBox(this);
    cmbPac->setEditable(true);
    if (accion == Agregar) {
        if (const auto filas = m_logica.cargar())
            for (const FilaPac &p : *filas)
                cmbPac->addItem(p.pac);
        cmbPac->setCurrentText(QString());
    } else {
        cmbPac->setEnabled(false);
    }
    auto *datos = new QFormLayout;
    datos->addRow(QStringLiteral("ID:"), txtId);
    datos->addRow(QStringLiteral("Partida:"), txtPartida);
    datos->addRow(QStringLiteral("Principal:"), txtPrincipal);
    datos->addRow(QStringLiteral("Nombre Pac:"), cmbPac);
    cuerpo()->addLayout(datos);
    static const char *const etiquetas[] = {"Url Soap:", "Url Post:", "Url Soap Cancelación:", "Url Post Cancelación:",
                                            "Url Soap Retenciones:", "Url Post Retenciones:", "Url Soap Ret Cancelación:",
                                            "Url Post Ret Cancelación:"};
    for (int marco = 0; marco < 2; ++marco) {
        auto *g = new QGroupBox(marco == 0 ? QStringLiteral("Timbrado y Cancelación")
                                           : QStringLiteral("Timbrado y Cancelación de  Retenciones"),
                                this);
        auto *f = new QFormLayout(g);
        for (int i = marco * 4; i < marco * 4 + 4; ++i) {
            txtUrl[size_t(i)] = new QLineEdit(g);
            f->addRow(QString::fromUtf8(etiquetas[i]), txtUrl[size_t(i)]);
        }
        cuerpo()->addWidget(g);
    }
}

void frmPacs::carga(const FilaPac &p)
{
    txtId->setValue(p.id);
    txtPartida->setValue(p.partida);
    txtPrincipal->setValue(p.principal);
    cmbPac->setCurrentText(p.pac);
    for (size_t i = 0; i < txtUrl.size(); ++i)
        txtUrl[i]->setText(p.urls[i]);
}

FilaPac frmPacs::fila() const
{
    FilaPac p{txtId->value(), cmbPac->currentText(), txtPartida->value(), txtPrincipal->value(), {}};
    for (size_t i = 0; i < txtUrl.size(); ++i)
        p.urls[i] = txtUrl[i]->text();
    return p;
}

bool frmPacs::requeridosCompletos()
{
    const FilaPac p = fila();
    const QList<int> vacios = ListaPacs::RequeridosVacios(p);
    for (int i = 0; i < ListaPacs::CamposRequeridos().size(); ++i) {
        QPalette pal = txtUrl[size_t(i)]->palette();
        pal.setColor(QPalette::Base, vacios.contains(i) ? kVacio : QColor(Qt::white));
        txtUrl[size_t(i)]->setPalette(pal);
    }
    for (const int i : vacios) {
        const QString nombre = ListaPacs::CamposRequeridos()[i];
        txtUrl[size_t(i)]->setFocus();
        ui::messages().warning(QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"),
                               QStringLiteral("NUVFAC (Validando  el campo ") + nombre + QStringLiteral(")"));
    }
    return vacios.isEmpty();
}

bool frmPacs::guardar()
{
    if (!requeridosCompletos())
        return false;
    QString e;
    switch (m_accion) {
    case Agregar: {
        const int id = m_logica.agregar(fila(), &e);
        if (id == 0)
            break;
        txtId->setValue(id);
        guardado(kMsgDatosAlmacenados);
        return true;
    }
    case Modificar:
        if (!m_logica.modificar(fila(), &e))
            break;
        guardado(kMsgDatosModificados);
        return true;
    default:
        // Deleting only ever asked for the check; the row stays.
        close();
        return true;
    }
    ui::messages().error(e, QStringLiteral("NUVCFDIR"));
    return false;
}

} // namespace nuv::pacs
