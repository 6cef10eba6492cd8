#include "company/frmNuevoContribuyente.h"

#include "company/BaseDatosEmpresa.h"
#include "platform/ui/MessageBox.h"
#include "shell/common/TaxIdChecks.h"
#include "shell/common/TextCleanup.h"
#include "shell/forms/Campos.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QVBoxLayout>

namespace nuv::company {

namespace {

Q_LOGGING_CATEGORY(lcNuevo, "nuv.company.nuevo")

const QString kMsgNoCreado =
    QStringLiteral("No se pudo agregar al contribuyente. No se guardó ningún cambio; intente nuevamente.");

} // namespace

NuevoContribuyente::NuevoContribuyente(db::Db& db, QString passwordAdministrador)
    : m_db(db), m_password(std::move(passwordAdministrador))
{
}

bool NuevoContribuyente::ExisteContribuyente(const QString& nombre, const QString& rfc, bool* error)
{
    // Compared as the server compared them: trimmed, letter case aside.
    const QString empresas = m_db.centralTable(QStringLiteral("EMPRESAS"));
    bool existe = false;
    *error = false;
    for (const auto& [columna, valor, mensaje] : {std::tuple{QStringLiteral("CONTRIBUYENTE"), nombre, kMsgNombreNuevoExiste},
                                                  std::tuple{QStringLiteral("RFC"), rfc, kMsgRfcNuevoExiste}}) {
        db::Query q = m_db.query(QStringLiteral("SELECT 1 FROM ") + empresas + QStringLiteral(" WHERE UPPER(TRIM(")
                                     + columna + QStringLiteral(")) = ?"),
                                 {valor.trimmed().toUpper()});
        if (!q.ok()) {
            *error = true;
            return false;
        }
        if (q.next()) {
            ui::messages().error(mensaje, ui::productTitle());
            existe = true;
        }
    }
    return existe;
}

NuevoContribuyente::Resultado NuevoContribuyente::Aceptar(QString& nombre, QString& rfc)
{
    auto falla = [&](const QString& detalle, const QString& mensaje = kMsgNoCreado) {
        qCWarning(lcNuevo) << "new taxpayer:" << detalle;
        ui::messages().error(mensaje);
        return Resultado::Error;
    };
    if (shell::ValidaFormatoRFC(rfc)) {
        ui::messages().info(kMsgRfcNuevoNoValido, ui::productTitle());
        return Resultado::Invalido;
    }
    nombre = shell::LimpiarTextoXML(nombre);
    rfc = shell::LimpiarTextoXML(rfc);
    // Nothing would link an unnamed company to its database.
    if (nombre.trimmed().isEmpty()) {
        ui::messages().warning(QStringLiteral("El nombre del contribuyente es requerido"));
        return Resultado::Invalido;
    }
    EmpresaNueva empresa;
    empresa.contribuyente = nombre.trimmed();
    empresa.rfc = rfc.trimmed();
    empresa.emisor.Empresa = empresa.contribuyente;
    empresa.emisor.Contribuyente = empresa.contribuyente;
    empresa.emisor.RFC = empresa.rfc;
    empresa.passwordAdministrador = m_password;

    int numero = 0;
    QString mensaje;
    QString detalle;
    const auto r = RegistraEmpresaNueva(
        m_db, empresa,
        [&](db::Db&, bool* error) { return ExisteContribuyente(empresa.contribuyente, empresa.rfc, error); }, &numero,
        &mensaje, &detalle);
    switch (r) {
    case ResultadoAltaEmpresa::Registrada:
        m_numero = numero;
        ui::messages().info(kMsgNuevoReiniciar, ui::productTitle());
        return Resultado::Creado;
    case ResultadoAltaEmpresa::Duplicada:
        return Resultado::Duplicado;
    case ResultadoAltaEmpresa::Error:
        break;
    }
    return falla(detalle, mensaje.isEmpty() ? kMsgNoCreado : mensaje);
}

frmNuevoContribuyente::frmNuevoContribuyente(db::Db& db, QString passwordAdministrador, QWidget* parent)
    : QDialog(parent), m_logica(db, std::move(passwordAdministrador))
{
    setObjectName(QStringLiteral("frmNuevoContribuyente"));
    setWindowTitle(QStringLiteral("Agregar Contribuyente"));
    auto* raiz = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Datos de Registro"));
    frame->setObjectName(QStringLiteral("frmeContribuyente"));
    auto* f = new QFormLayout(frame);
    m_nombre = new QLineEdit;
    m_nombre->setObjectName(QStringLiteral("txtaNombreDe"));
    m_nombre->setMaxLength(140);
    m_rfc = new QLineEdit;
    m_rfc->setObjectName(QStringLiteral("txtRFC"));
    m_rfc->setMaxLength(13);
    for (QLineEdit* e : {m_nombre, m_rfc})
        forms::instalaFiltro(e, nullptr, true);
    f->addRow(QStringLiteral("Registrado a nombre de:"), m_nombre);
    f->addRow(QStringLiteral("RFC:"), m_rfc);
    raiz->addWidget(frame);
    auto* botones = new QHBoxLayout;
    auto* aceptar = new QPushButton(QStringLiteral("&Aceptar"));
    aceptar->setObjectName(QStringLiteral("cmdAccept"));
    auto* cancelar = new QPushButton(QStringLiteral("&Cancelar"));
    cancelar->setObjectName(QStringLiteral("cmdCancelar"));
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    raiz->addLayout(botones);
    connect(aceptar, &QPushButton::clicked, this, [this] { cmdAccept_Click(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

bool frmNuevoContribuyente::cmdAccept_Click()
{
    QString nombre = m_nombre->text();
    QString rfc = m_rfc->text();
    const auto r = m_logica.Aceptar(nombre, rfc);
    if (r != NuevoContribuyente::Resultado::Invalido || nombre != m_nombre->text()) {
        m_nombre->setText(nombre);
        m_rfc->setText(rfc);
    }
    if (r != NuevoContribuyente::Resultado::Creado)
        return false;
    accept();
    return true;
}

} // namespace nuv::company
