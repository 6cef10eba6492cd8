/*
 * Decides whether a PostgreSQL connection would leave this computer without TLS, asks the user
 * before it does, and holds the boxes where TLS is chosen. The question and the test share one
 * rule, so a connection that the test lets through never prompts. The boxes carry the settings in
 * both directions: cargar fills them from a ConnectionValues and aplicar writes them back, leaving
 * its other fields alone.
 */
#include "shell/core/CifradoConexion.h"

#include "platform/ui/MessageBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace nuv::shell {

bool SinCifradoFueraDelEquipo(const settings::ConnectionValues& v, const QString& instancia)
{
    // Only an explicit Disabled on PostgreSQL counts. Automatic passes here, and for another
    // engine the stored tlsMode is ignored.
    if (v.engine != db::Engine::PostgreSQL || v.tlsMode != db::TlsMode::Disabled)
        return false;
    // The host is judged as toDbSettings yields it, the same value the question shows the user.
    return !db::isLocalHost(settings::toDbSettings(v, instancia).host);
}

bool ConfirmaSinCifrado(const settings::ConnectionValues& v, const QString& instancia)
{
    if (!SinCifradoFueraDelEquipo(v, instancia))
        return true;
    const QString host = settings::toDbSettings(v, instancia).host;
    return ui::messages().question(
        QStringLiteral("La conexión con el servidor ") + host
            + QStringLiteral(" no irá cifrada: las contraseñas y los datos de las empresas viajarán legibles por la "
                             "red. ¿Desea conectarse sin cifrado?"),
        kTituloCifrado, false);
}

// The delegated constructor runs first, so the boxes exist when the rows take them.
CajaCifrado::CajaCifrado(QFormLayout* form, QWidget* parent) : CajaCifrado(parent)
{
    auto* fila = new QHBoxLayout;
    fila->addWidget(txtCertificadoCA);
    fila->addWidget(cmdExaminarCA);
    form->addRow(QStringLiteral("Cifrado:"), cmbCifrado);
    form->addRow(QStringLiteral("Certificado CA:"), fila);
}

CajaCifrado::CajaCifrado(QWidget* parent) : QObject(parent)
{
    cmbCifrado = new QComboBox(parent);
    cmbCifrado->setObjectName(QStringLiteral("cmbCifrado"));
    // Each entry carries its TlsMode as item data; cargar and aplicar go by that data, so entries
    // can be reordered or reworded freely.
    cmbCifrado->addItem(QStringLiteral("Automático (cifrado fuera de este equipo)"), int(db::TlsMode::Automatic));
    cmbCifrado->addItem(QStringLiteral("Cifrado siempre"), int(db::TlsMode::Required));
    cmbCifrado->addItem(QStringLiteral("Sin cifrado"), int(db::TlsMode::Disabled));
    cmbCifrado->setToolTip(QStringLiteral("Cifrado (TLS) de la conexión con el servidor de base de datos"));
    txtCertificadoCA = new QLineEdit(parent);
    txtCertificadoCA->setObjectName(QStringLiteral("txtCertificadoCA"));
    txtCertificadoCA->setToolTip(QStringLiteral("Certificado de la autoridad que firmó el del servidor; con él se "
                                                "verifica la identidad del servidor"));
    cmdExaminarCA = new QPushButton(QStringLiteral("..."), parent);
    cmdExaminarCA->setObjectName(QStringLiteral("cmdExaminarCA"));
    connect(cmdExaminarCA, &QPushButton::clicked, this, [this, parent] {
        const QString f = QFileDialog::getOpenFileName(parent, QStringLiteral("Certificado de la autoridad"),
                                                       txtCertificadoCA->text(),
                                                       QStringLiteral("Certificados (*.crt *.pem *.cer);;Todos (*)"));
        // A cancelled dialog returns an empty string, and the path already typed stays.
        if (!f.isEmpty())
            txtCertificadoCA->setText(f);
    });
}

void CajaCifrado::cargar(const settings::ConnectionValues& v)
{
    // findData gives -1 for a mode not in the list; qMax turns that into 0, the Automatic entry.
    cmbCifrado->setCurrentIndex(qMax(0, cmbCifrado->findData(int(v.tlsMode))));
    txtCertificadoCA->setText(v.tlsCaFile);
}

void CajaCifrado::aplicar(settings::ConnectionValues& v) const
{
    v.tlsMode = db::TlsMode(cmbCifrado->currentData().toInt());
    v.tlsCaFile = txtCertificadoCA->text().trimmed();
}

void CajaCifrado::setEnabled(bool enabled)
{
    for (QWidget* w : {static_cast<QWidget*>(cmbCifrado), static_cast<QWidget*>(txtCertificadoCA),
                       static_cast<QWidget*>(cmdExaminarCA)})
        w->setEnabled(enabled);
}

} // namespace nuv::shell
