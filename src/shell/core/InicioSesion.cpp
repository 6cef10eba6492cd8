#include "shell/core/InicioSesion.h"

#include "platform/ui/MessageBox.h"
#include "shell/core/Passwords.h"

namespace nuv::shell {

void MuestraErrorGeneral(QWidget*, const QString&)
{
    ui::messages().warning(kMsgErrorGeneral);
}

QStringList InicioSesion::LlenarEmpresas()
{
    QStringList lista;
    db::Db* db = m_s.db();
    if (!db)
        return lista;
    struct Empresa {
        QString contribuyente;
        QString dbase;
    };
    QList<Empresa> empresas;
    {
        db::Query q = db->query(QStringLiteral("SELECT CONTRIBUYENTE, DBASE FROM ") + db->centralTable(QStringLiteral("EMPRESAS")));
        while (q.next())
            empresas.append({q.text(QStringLiteral("CONTRIBUYENTE")), q.text(QStringLiteral("DBASE")).trimmed()});
    }
    const QString actual = db->currentDatabase();
    for (const Empresa& e : empresas) {
        if (!db::Db::isValidDatabaseName(e.dbase) || !db->use(e.dbase))
            continue;
        db::Query q = db->query(QStringLiteral("SELECT CONTRIBUYENTE FROM VARSIS"));
        if (q.next() && q.text(QStringLiteral("CONTRIBUYENTE")).compare(e.contribuyente, Qt::CaseInsensitive) == 0)
            lista << e.contribuyente;
    }
    if (!actual.isEmpty())
        db->use(actual);
    return lista;
}

bool InicioSesion::SeleccionarEmpresa(const QString& empresa)
{
    db::Db* db = m_s.db();
    if (!db)
        return false;
    QString dbase;
    {
        db::Query q = db->query(QStringLiteral("SELECT DBASE, RFC, CONTRIBUYENTE FROM ") + db->centralTable(QStringLiteral("EMPRESAS"))
                                    + QStringLiteral(" WHERE CONTRIBUYENTE = ?"),
                                {empresa});
        if (q.next())
            dbase = q.text(QStringLiteral("DBASE")).trimmed();
    }
    if (dbase.isEmpty() || !db->use(dbase)) {
        // Never check a login against another company's users.
        m_empresaInvalida = true;
        ui::messages().error(QStringLiteral("No se pudo abrir la base de datos de la empresa %1.").arg(empresa));
        return false;
    }
    m_empresaInvalida = false;
    m_s.BaseDatosEmpresa = dbase;
    m_s.EmpresaSeleccionada = empresa;
    return true;
}

QString InicioSesion::UsuarioPropuesto()
{
    db::Db* db = m_s.db();
    if (!db || m_empresaInvalida || m_s.BaseDatosEmpresa.isEmpty())
        return {};
    db::Query q = db->query(QStringLiteral("SELECT UPPER(LOGIN) AS LOGIN FROM USUARIOS"));
    QStringList logins;
    while (q.next() && logins.size() < 2)
        logins << q.text(QStringLiteral("LOGIN")).trimmed();
    return logins == QStringList{QStringLiteral("ADMIN")} ? logins.first() : QString();
}

QString InicioSesion::AvisoPrimerIngreso(const QString& login)
{
    db::Db* db = m_s.db();
    if (!db || m_empresaInvalida || m_s.BaseDatosEmpresa.isEmpty())
        return {};
    const QString n = NormalizaLogin(login);
    const QVariant guardado = db->scalar(QStringLiteral("SELECT PASSWORD FROM USUARIOS WHERE UPPER(LOGIN) = ?"), {n});
    const QString inicial = m_s.Instalacion.PasswordAdministrador;
    if (!guardado.isValid() || !ValidaPassword(inicial, guardado.toString()))
        return {};
    return inicial.isEmpty()
               ? QStringLiteral("Primer ingreso: el usuario %1 aún no tiene contraseña. Deje Password en blanco y presione "
                                "Aceptar; enseguida se le pedirá una contraseña nueva.")
                     .arg(n)
               : QStringLiteral("Primer ingreso: el usuario %1 tiene la contraseña inicial de la instalación; al entrar se le "
                                "pedirá una contraseña nueva.")
                     .arg(n);
}

QString InicioSesion::NormalizaLogin(const QString& login)
{
    return login.trimmed().toUpper();
}

bool InicioSesion::ValidarUsuarioLogin(const QString& loginTecleado)
{
    const QString login = NormalizaLogin(loginTecleado);
    m_loginEncontrado.clear();
    db::Db* db = m_s.db();
    if (!db || m_empresaInvalida) {
        m_ultimo = Resultado::Error;
        MuestraErrorGeneral(nullptr, QStringLiteral("Validate del Splash"));
        return true;
    }
    // Older databases flag active users in ACTIVADO, later ones in ACTIVO.
    const QString activo = db->columnInfo(QStringLiteral("USUARIOS"), QStringLiteral("ACTIVO")) ? QStringLiteral("ACTIVO")
                                                                                               : QStringLiteral("ACTIVADO");
    db::Query q = db->query(QStringLiteral("SELECT LOGIN, NOMBRE, PASSWORD FROM USUARIOS WHERE ") + activo
                                + QStringLiteral(" = 1 AND UPPER(LOGIN) = ?"),
                            {login});
    if (!q.ok()) {
        m_ultimo = Resultado::Error;
        MuestraErrorGeneral(nullptr, QStringLiteral("Validate del Splash"));
        return true;
    }
    if (!q.next()) {
        m_ultimo = Resultado::UsuarioInvalido;
        ui::messages().plain(kMsgUsuarioInexistente);
        return true;
    }
    m_passwordAlmacenado = q.text(QStringLiteral("PASSWORD"));
    m_nombreUsuario = q.text(QStringLiteral("NOMBRE"));
    m_loginEncontrado = login;
    m_ultimo = Resultado::Aceptado;
    return false;
}

InicioSesion::Resultado InicioSesion::Ingresar(const QString& loginTecleado, const QString& password)
{
    if (ValidarUsuarioLogin(loginTecleado))
        return m_ultimo;
    bool actualizar = false;
    if (!ValidaPassword(password, m_passwordAlmacenado, &actualizar)) {
        ui::messages().plain(kMsgPasswordInvalido);
        return Resultado::PasswordInvalido;
    }
    // A user still on the installation's initial password replaces it now.
    const QString inicial = m_s.Instalacion.PasswordAdministrador;
    m_debeCambiar = password.compare(inicial, Qt::CaseInsensitive) == 0;
    if (m_debeCambiar && PedirPasswordNuevo) {
        ui::messages().info(kMsgCambiePassword);
        for (;;) {
            const std::optional<QString> nuevo = PedirPasswordNuevo();
            if (!nuevo)
                return Resultado::CambioCancelado;
            if (nuevo->trimmed().isEmpty() || nuevo->compare(inicial, Qt::CaseInsensitive) == 0) {
                ui::messages().warning(kMsgPasswordNuevoInvalido);
                continue;
            }
            if (!m_s.db()->exec(QStringLiteral("UPDATE USUARIOS SET PASSWORD = ? WHERE UPPER(LOGIN) = ?"),
                                {GeneraHashPassword(*nuevo), m_loginEncontrado})) {
                MuestraErrorGeneral(nullptr, QStringLiteral("Cambio de password"));
                return Resultado::Error;
            }
            m_debeCambiar = false;
            actualizar = false;
            break;
        }
    }
    if (actualizar) {
        // A failed upgrade does not stop the login; the next one tries again.
        m_s.db()->exec(QStringLiteral("UPDATE USUARIOS SET PASSWORD = ? WHERE UPPER(LOGIN) = ?"),
                       {GeneraHashPassword(password), m_loginEncontrado});
    }
    m_s.UsuarioActual = m_loginEncontrado;
    // The post-login start opens the connection again.
    m_s.ConexionBD.reset();
    return Resultado::Aceptado;
}

} // namespace nuv::shell
