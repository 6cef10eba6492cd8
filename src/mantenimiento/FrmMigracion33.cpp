/*
 * Builds the migration window and puts it in front of one MigracionEdicion object, which the
 * constructor and every handler share. Opening the window probes the source database, shows its
 * issuer and series, and lists the possible targets. Picking a target hands its name to that
 * object and shows the taxpayer it then holds. The migrate button works on that stored choice: it
 * verifies, asks before overwriting, runs the migration and announces the end, so a target has to
 * be picked first.
 */
#include "mantenimiento/FrmMigracion33.h"

#include "platform/ui/ListaDeEstado.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Tamano.h"
#include "shell/core/Sistema.h"
#include "shell/main/SchemaChain.h"
#include "ui_frmMigracion33.h"


namespace nuv::mantenimiento {

// Without a chain the program-wide one is used. Only the pointer is kept, so a chain passed in
// must outlive the window.
frmMigracion33::frmMigracion33(QWidget* parent, const shell::SchemaChain* cadena)
    : QWidget(parent), m_cadena(cadena ? cadena : &shell::schemaChain())
{
    shell::Sistema& s = shell::sistema();
    const db::ConnectionSettings conexion = s.db() ? s.db()->settings() : s.Conexion;
    // Both callbacks write to ListStatus, which gets its value further down, so MigracionEdicion
    // must not report a status before setupUi has run and the pointers are copied.
    m_migracion = std::make_unique<MigracionEdicion>(
        conexion, s.db() ? s.db()->centralDatabase() : s.BaseDatosCentral,
        MigracionEdicion::Estado{[this](const QString& t) { AgregarEstado(t); }, [this](const QString& t) { ReemplazarEstado(t); }});

    Ui::frmMigracion33 f;
    f.setupUi(this);
    frameDatabaseF = f.frameDatabaseF;
    DataGridSeriesF = f.DataGridSeriesF;
    ui::encabezadosEnteros(DataGridSeriesF);
    cmbDatabaseR = f.cmbDatabaseR;
    ListStatus = f.ListStatus;
    cmdMigrarDB33 = f.cmdMigrarDB33;
    cmdCerrar = f.cmdCerrar;
    lblRFCF = f.lblRFCF;
    lblContribuyenteF = f.lblContribuyenteF;
    lblRFCR = f.lblRFCR;
    lblContribuyenteR = f.lblContribuyenteR;
    // Same order as datos below: the loop pairs label and value by index, so a field added or
    // moved in one list must be changed in the other.
    const QList<QLabel*> valores{f.lblRFCF,    f.lblContribuyenteF, f.lblDireccionF, f.lblColoniaF, f.lblCiudadF,
                                 f.lblDelegacionF, f.lblEstadoF,    f.lblPaisF,      f.lblCPF};

    // activated fires for a pick by the user and not for changes by code, so filling the combo
    // below does not choose a target.
    connect(cmbDatabaseR, &QComboBox::activated, this, [this](int) { cmbDatabaseR_Change(); });
    connect(cmdMigrarDB33, &QPushButton::clicked, this, &frmMigracion33::cmdMigrarDB33_Click);
    connect(cmdCerrar, &QPushButton::clicked, this, &QWidget::close);

    // Opening: probe the source, list the targets.
    QList<SerieActual> series;
    MigracionEdicion& m = *m_migracion;
    const bool leido = m.BuscarBaseDatosOrigen(&series);
    // After a failed read the source name is emptied and the loop below is skipped, leaving the
    // issuer labels as the form defines them.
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
    // Adding items to an empty combo selects the first one; -1 undoes that, so no target looks
    // chosen before the user picks it.
    cmbDatabaseR->setCurrentIndex(-1);
}

frmMigracion33::~frmMigracion33() = default;

void frmMigracion33::AgregarEstado(const QString& texto)
{
    ui::agregaAlFinal(ListStatus, texto);
}

void frmMigracion33::ReemplazarEstado(const QString& texto)
{
    // With no current row takeItem gives null, deleting it does nothing, and the text is simply
    // added. The new line goes to the end whichever row was removed.
    delete ListStatus->takeItem(ListStatus->currentRow());
    ListStatus->addItem(texto);
    // Nothing stays selected, so a second replacement in a row adds its line instead of removing
    // this one, unless a row is selected in between.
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
        // The refusal is recognised by its exact text. If the wording changes in Verificar, it
        // must change here too, or this case becomes a warning and the combo no longer gets the
        // focus.
        if (rechazo == QLatin1String("Seleccione una Base de Datos.")) {
            ui::messages().plain(rechazo, titulo);
            cmbDatabaseR->setFocus();
        } else {
            ui::messages().warning(rechazo, titulo);
        }
        return;
    }
    // The question is asked only when the target already holds documents; an empty target goes
    // straight to the migration.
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
