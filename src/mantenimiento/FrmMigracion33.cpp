#include "mantenimiento/FrmMigracion33.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Sistema.h"
#include "shell/main/SchemaChain.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QVBoxLayout>

namespace nuv::mantenimiento {

frmMigracion33::frmMigracion33(QWidget* parent, const shell::SchemaChain* cadena)
    : QWidget(parent), m_cadena(cadena ? cadena : &shell::schemaChain())
{
    setWindowTitle(QStringLiteral("Migración de NUVCFDIF a NUVCFDIR 3.3"));
    shell::Sistema& s = shell::sistema();
    const db::ConnectionSettings conexion = s.db() ? s.db()->settings() : s.Conexion;
    m_migracion = std::make_unique<MigracionEdicion>(
        conexion, s.db() ? s.db()->centralDatabase() : s.BaseDatosCentral,
        MigracionEdicion::Estado{[this](const QString& t) { AgregarEstado(t); }, [this](const QString& t) { ReemplazarEstado(t); }});

    frameDatabaseF = new QGroupBox(QStringLiteral("Información de la Base de Datos"), this);
    auto* forma = new QFormLayout;
    QList<QLabel*> valores;
    for (const char* e : {"RFC:", "Contribuyente:", "Dirección:", "Colonia:", "Ciudad:", "Delegación:", "Estado:", "País:",
                          "Código Postal:"}) {
        auto* v = new QLabel(QStringLiteral("_"), frameDatabaseF);
        forma->addRow(QString::fromUtf8(e), v);
        valores << v;
    }
    lblRFCF = valores[0];
    lblContribuyenteF = valores[1];
    DataGridSeriesF = new QTableWidget(0, 3, frameDatabaseF);
    DataGridSeriesF->setHorizontalHeaderLabels({QStringLiteral("Serie"), QStringLiteral("Ubicación de Documentos"), QStringLiteral("Folio Actual")});
    DataGridSeriesF->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* vf = new QVBoxLayout(frameDatabaseF);
    vf->addLayout(forma);
    vf->addWidget(DataGridSeriesF);

    auto* destino = new QGroupBox(QStringLiteral("Datos del Contribuyente"), this);
    cmbDatabaseR = new QComboBox(this);
    lblRFCR = new QLabel(QStringLiteral("_"), destino);
    lblContribuyenteR = new QLabel(QStringLiteral("_"), destino);
    auto* fd = new QFormLayout(destino);
    fd->addRow(QStringLiteral("RFC:"), lblRFCR);
    fd->addRow(QStringLiteral("Contribuyente:"), lblContribuyenteR);

    ListStatus = new QListWidget(this);
    cmdMigrarDB33 = new QPushButton(QStringLiteral("Migrar"), this);
    cmdCerrar = new QPushButton(QStringLiteral("Cerrar"), this);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(frameDatabaseF);
    raiz->addWidget(cmbDatabaseR);
    raiz->addWidget(destino);
    raiz->addWidget(ListStatus);
    raiz->addWidget(cmdMigrarDB33);
    raiz->addWidget(cmdCerrar);

    connect(cmbDatabaseR, &QComboBox::activated, this, [this](int) { cmbDatabaseR_Change(); });
    connect(cmdMigrarDB33, &QPushButton::clicked, this, &frmMigracion33::cmdMigrarDB33_Click);
    connect(cmdCerrar, &QPushButton::clicked, this, &QWidget::close);

    // Opening: probe the source, list the targets.
    QList<SerieActual> series;
    MigracionEdicion& m = *m_migracion;
    const bool leido = m.BuscarBaseDatosOrigen(&series);
    if (!leido)
        m.baseOrigen.clear();
    frameDatabaseF->setTitle(m.leyendaOrigen);
    // The source's issuer row read: each label shows its value, empty or not.
    const DatosEmisorMigracion& o = m.origen;
    const QStringList datos{o.rfc, o.contribuyente, o.direccion, o.colonia, o.ciudad, o.delegacion, o.estado, o.pais, o.cp};
    for (int i = 0; leido && i < valores.size(); ++i)
        valores[i]->setText(datos[i]);
    DataGridSeriesF->setRowCount(static_cast<int>(series.size()));
    for (int r = 0; r < series.size(); ++r) {
        DataGridSeriesF->setItem(r, 0, new QTableWidgetItem(series[r].serie));
        DataGridSeriesF->setItem(r, 1, new QTableWidgetItem(series[r].ruta));
        DataGridSeriesF->setItem(r, 2, new QTableWidgetItem(QString::number(series[r].folioActual)));
    }
    cmbDatabaseR->addItems(m.LlenarBasesDatos());
    cmbDatabaseR->setCurrentIndex(-1);
}

frmMigracion33::~frmMigracion33() = default;

void frmMigracion33::AgregarEstado(const QString& texto)
{
    ListStatus->addItem(texto);
    ListStatus->setCurrentRow(ListStatus->count() - 1);
}

void frmMigracion33::ReemplazarEstado(const QString& texto)
{
    delete ListStatus->takeItem(ListStatus->currentRow());
    ListStatus->addItem(texto);
    ListStatus->setCurrentRow(-1);
}

void frmMigracion33::cmbDatabaseR_Change()
{
    MigracionEdicion& m = *m_migracion;
    m.ElegirDestino(cmbDatabaseR->currentText());
    lblRFCR->setText(m.destino.rfc.isEmpty() ? QStringLiteral("_") : m.destino.rfc);
    lblContribuyenteR->setText(m.destino.contribuyente.isEmpty() ? QStringLiteral("_") : m.destino.contribuyente);
}

void frmMigracion33::cmdMigrarDB33_Click()
{
    MigracionEdicion& m = *m_migracion;
    QString titulo;
    const QString rechazo = m.Verificar(&titulo);
    if (!rechazo.isEmpty()) {
        if (rechazo == QLatin1String("Seleccione una Base de Datos.")) {
            ui::messages().plain(rechazo, titulo);
            cmbDatabaseR->setFocus();
        } else {
            ui::messages().warning(rechazo, titulo);
        }
        return;
    }
    if (m.DestinoConDocumentos()
        && !ui::messages().plainQuestion(QStringLiteral("La Base de Datos Seleccionada ya contiene Información. Los datos se "
                                                        "sobreescribirán.\r\n¿Desea continuar con el proceso de Migración?"),
                                         QStringLiteral("NUVCFDI"), false))
        return;
    QStringList fallidas;
    if (!m.Migrar(*m_cadena, shell::sistema().Instalacion.PasswordAdministrador, &fallidas))
        return;
    ui::messages().info(QStringLiteral("Se ha migrado la información de la Base de Datos ") + m.baseOrigen +
                            QStringLiteral("\r\ndel contribuyente ") + m.destino.contribuyente +
                            QStringLiteral("\r\na la Base de Datos ") + m.baseDestino + QLatin1Char('.'),
                        QStringLiteral("Migración finalizada"));
}

} // namespace nuv::mantenimiento
