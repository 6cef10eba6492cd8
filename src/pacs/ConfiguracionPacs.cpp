#include "pacs/ConfiguracionPacs.h"

#include "company/EmpresaDatos.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/net/SoapClient.h"
#include "platform/settings/Settings.h"
#include "platform/text/Trim.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Writer.h"
#include "stamping/Despachador.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QTimer>

namespace nuv::pacs {

namespace {

Q_LOGGING_CATEGORY(lcConfig, "nuv.pacs.configuracion")

const QString kNsSoapEnv = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kNsSoapEnc = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

QString nombreOperacion(OperacionConfiguracion op)
{
    switch (op) {
    case OperacionConfiguracion::ListaPacs:
        return QStringLiteral("ConsultaMultipac");
    case OperacionConfiguracion::UrlsPacs:
        return QStringLiteral("ConsultaURLMultipac");
    case OperacionConfiguracion::UsuariosPacs:
        return QStringLiteral("ConsultaUsuariosPacs");
    }
    return {};
}

// What each operation brings, for the user.
QString queTrae(OperacionConfiguracion op)
{
    switch (op) {
    case OperacionConfiguracion::ListaPacs:
        return QStringLiteral("la lista de PACs");
    case OperacionConfiguracion::UrlsPacs:
        return QStringLiteral("las direcciones de los PACs");
    case OperacionConfiguracion::UsuariosPacs:
        return QStringLiteral("las cuentas de timbrado");
    }
    return {};
}

QString rutaOperacion(const QString &base, OperacionConfiguracion op)
{
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/')))
        b.chop(1);
    return b + QStringLiteral("/nuvfac/nuv/") + nombreOperacion(op) + QStringLiteral(".php");
}

bool falla(QString *error, const QString &m)
{
    if (error)
        *error = m;
    return false;
}

// "||a|b||||c|d||" -> [[a,b],[c,d]]: records are split at "||||" and each
// record's values begin at its first non-empty field (the first record
// starts with the two empty fields of the leading "||"); fields past the
// ones asked for are ignored.
std::optional<QList<QStringList>> registros(const QString &resp, int campos, QString *error)
{
    const QString t = resp.trimmed();
    if (t.isEmpty()) {
        falla(error, QStringLiteral("la respuesta no trae registros"));
        return std::nullopt;
    }
    QList<QStringList> r;
    for (const QString &registro : t.split(QStringLiteral("||||"))) {
        const QStringList f = registro.split(QLatin1Char('|'));
        qsizetype i = 0;
        while (i < f.size() && f[i].isEmpty())
            ++i;
        if (f.size() - i < campos) {
            falla(error, QStringLiteral("el registro %1 no tiene %2 campos").arg(r.size() + 1).arg(campos));
            return std::nullopt;
        }
        r.append(f.mid(i, campos));
    }
    return r;
}

std::optional<int> entero(const QString &texto, bool guionEsCero = false)
{
    const QString t = texto.trimmed();
    if (guionEsCero && t == QLatin1String("-"))
        return 0;
    bool ok = false;
    const int v = t.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

bool esDireccionSegura(const QString &url)
{
    const QString u = url.trimmed();
    return u.isEmpty() || u.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

QString sinSegundos(QDateTime t)
{
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"));
}

} // namespace

QByteArray SobreConfiguracion(const QString &base, OperacionConfiguracion op, const QString &rfc)
{
    xml::Writer::Layout plano;
    plano.indent = false;
    xml::Writer w(plano);
    w.declaration();
    w.startElement(u"SOAP-ENV:Envelope");
    w.attribute(u"xmlns:SOAP-ENV", kNsSoapEnv);
    w.attribute(u"xmlns:ns1", rutaOperacion(base, op));
    w.attribute(u"xmlns:xsd", u"http://www.w3.org/2001/XMLSchema");
    w.attribute(u"xmlns:xsi", u"http://www.w3.org/2001/XMLSchema-instance");
    w.attribute(u"xmlns:SOAP-ENC", kNsSoapEnc);
    w.attribute(u"SOAP-ENV:encodingStyle", kNsSoapEnc);
    w.startElement(u"SOAP-ENV:Body");
    w.startElement(nombreOperacion(op));
    if (op == OperacionConfiguracion::UsuariosPacs) {
        w.startElement(u"rfc");
        w.text(rfc);
        w.endElement();
    }
    w.endElement();
    w.endElement();
    w.endElement();
    return w.finish();
}

std::optional<QString> LeerRespuestaConfiguracion(const QByteArray &cuerpo, OperacionConfiguracion op, QString *error)
{
    QString e;
    const xml::Document d = xml::Document::parse(cuerpo, &e);
    if (d.isNull()) {
        falla(error, QStringLiteral("la respuesta no es XML: ") + e);
        return std::nullopt;
    }
    const xml::Namespaces ns{{QStringLiteral("s"), kNsSoapEnv}};
    if (!d.selectNode(QStringLiteral("/s:Envelope/s:Body/s:Fault"), ns).isNull()) {
        const auto f = net::parseSoapFault(cuerpo);
        falla(error, QStringLiteral("el servicio respondió con un error") +
                         (f && !f->string.isEmpty() ? QStringLiteral(": ") + f->string : QString()));
        return std::nullopt;
    }
    const xml::Node resp = d.selectNode(
        QStringLiteral("/s:Envelope/s:Body/*[local-name()='%1Response']/*[local-name()='Resp']").arg(nombreOperacion(op)), ns);
    if (resp.isNull()) {
        falla(error, QStringLiteral("la respuesta no trae Resp"));
        return std::nullopt;
    }
    // Only the blanks at both ends go; the records are taken as they came.
    return text::vbTrim(resp.text());
}

std::optional<QList<FilaMultiPac>> LeerListaPacs(const QString &resp, QString *error)
{
    const auto regs = registros(resp, 7, error);
    if (!regs)
        return std::nullopt;
    QList<FilaMultiPac> filas;
    for (const QStringList &f : *regs) {
        const auto id = entero(f[0]), activo = entero(f[2], true), principal = entero(f[3], true), horas = entero(f[6]);
        if (!id || !activo || !principal || !horas) {
            falla(error, QStringLiteral("el registro del PAC \"%1\" no tiene números válidos").arg(f[1]));
            return std::nullopt;
        }
        filas.append({*id, f[1], *activo, *principal, *horas});
    }
    return filas;
}

std::optional<QList<FilaPac>> LeerUrlsPacs(const QString &resp, QString *error)
{
    // Read by counting separators: a record's twelve values are the fields
    // 2 to 13 after the last record's end, and the record is complete at the
    // fifteenth separator, so an answer cut short keeps the records that
    // arrived whole.
    QList<FilaPac> filas;
    int n = 0;
    QString id;
    std::array<QString, 11> textos;
    for (const QChar ch : resp) {
        if (ch != QLatin1Char('|')) {
            if (n == 2) {
                if (!ch.isDigit()) {
                    falla(error, QStringLiteral("el registro %1 no trae un ID numérico").arg(filas.size() + 1));
                    return std::nullopt;
                }
                id += ch;
            } else if (n >= 3 && n <= 13) {
                textos[size_t(n - 3)] += ch;
            }
            continue;
        }
        if (++n > 15) {
            textos = {};
            id.clear();
            n = 1;
        } else if (n == 15) {
            const QString pac = textos[0];
            const auto partida = entero(textos[1]), principal = entero(textos[2]);
            if (!partida || !principal) {
                falla(error, QStringLiteral("el registro del PAC \"%1\" no tiene números válidos").arg(pac));
                return std::nullopt;
            }
            FilaPac p{id.isEmpty() ? 0 : id.toInt(), pac, *partida, *principal, {}};
            for (size_t i = 0; i < 8; ++i)
                p.urls[i] = textos[3 + i];
            // The addresses later receive accounts, keys and passwords.
            for (size_t i = 1; i < 8; i += 2)
                if (!esDireccionSegura(p.urls[i])) {
                    falla(error, QStringLiteral("la dirección %1 del PAC %2 no es https://").arg(p.urls[i], p.pac));
                    return std::nullopt;
                }
            filas.append(p);
        }
    }
    // An answer with no whole record would leave no PAC to stamp with.
    if (filas.isEmpty()) {
        falla(error, QStringLiteral("la respuesta no trae ningún PAC completo"));
        return std::nullopt;
    }
    return filas;
}

std::optional<QList<FilaUsuarioPac>> LeerUsuariosPacs(const QString &resp, QString *error)
{
    const auto regs = registros(resp, 5, error);
    if (!regs)
        return std::nullopt;
    QList<FilaUsuarioPac> filas;
    for (const QStringList &f : *regs)
        filas.append({f[0], f[1], f[2], f[3], f[4]});
    return filas;
}

QString QuitarAcentos(const QString &texto)
{
    static const std::pair<QChar, QChar> kMapa[] = {
        {u'Á', u'A'}, {u'É', u'E'}, {u'Í', u'I'}, {u'Ó', u'O'}, {u'Ú', u'U'}, {u'À', u'A'},
        {u'È', u'E'}, {u'Ì', u'I'}, {u'Ò', u'O'}, {u'Ù', u'U'}, {u'Ñ', u'N'},
    };
    QString t = texto;
    for (const auto &[con, sin] : kMapa)
        t.replace(con, sin);
    qsizetype i = 0, j = t.size();
    while (i < j && t[i] == QLatin1Char(' '))
        ++i;
    while (j > i && t[j - 1] == QLatin1Char(' '))
        --j;
    return t.mid(i, j - i);
}

Configuracion ConsultarConfiguracion(const QString &base, const net::HttpOptions &http, bool listaYUrls, bool usuarios,
                                     const QString &rfc)
{
    Configuracion c;
    c.rfcUsuarios = rfc;
    c.base = base.trimmed();
    auto anota = [&](OperacionConfiguracion op, const QString &e) {
        c.errores << QStringLiteral("%1 (%2): %3").arg(queTrae(op), nombreOperacion(op), e);
    };
    auto pedir = [&](OperacionConfiguracion op) -> std::optional<QString> {
        const QString ruta = rutaOperacion(base, op);
        const net::SoapResult r = net::postSoap(ruta + QStringLiteral("?wsdl"),
                                                ruta + QLatin1Char('#') + nombreOperacion(op),
                                                SobreConfiguracion(base, op, rfc), http);
        QString e;
        std::optional<QString> resp;
        if (r.httpStatus != 200)
            e = net::describeFailure(r, ruta);
        else
            resp = LeerRespuestaConfiguracion(r.body, op, &e);
        if (!resp)
            anota(op, e);
        return resp;
    };
    auto tomar = [&](OperacionConfiguracion op, auto lector, auto &destino) {
        if (const auto resp = pedir(op)) {
            QString e;
            destino = lector(*resp, &e);
            if (!destino)
                anota(op, e);
        }
    };
    if (c.base.isEmpty()) {
        c.errores << kMsgSinServicioConfiguracion;
        return c;
    }
    if (listaYUrls) {
        tomar(OperacionConfiguracion::ListaPacs, &LeerListaPacs, c.lista);
        tomar(OperacionConfiguracion::UrlsPacs, &LeerUrlsPacs, c.urls);
    }
    if (usuarios)
        tomar(OperacionConfiguracion::UsuariosPacs, &LeerUsuariosPacs, c.usuarios);
    return c;
}

bool GuardarConfiguracion(db::Db &db, const Configuracion &c, QString *error)
{
    if (!c.lista && !c.urls && !c.usuarios)
        return falla(error, QStringLiteral("nada que guardar"));
    std::optional<company::ProteccionCuenta> proteccion;
    if (c.usuarios) {
        QString e;
        proteccion = company::ProteccionCuenta::deInstalacion(&e);
        if (!proteccion) {
            // The accounts cannot be kept; the list and the endpoints still are.
            if (c.lista || c.urls) {
                Configuracion sinCuentas = c;
                sinCuentas.usuarios.reset();
                GuardarConfiguracion(db, sinCuentas, nullptr);
            }
            return falla(error, e);
        }
    }
    db::Transaction tx(db);
    if (!tx.ok())
        return falla(error, db.lastError());
    auto ejecuta = [&](const QString &sql, const QVariantList &p = {}) {
        if (db.exec(sql, p))
            return true;
        falla(error, db.lastError());
        return false;
    };
    const QString ahora = sinSegundos(QDateTime::currentDateTime());

    if (c.lista) {
        if (!ejecuta(QStringLiteral("DELETE FROM NUV_MULTIPAC")))
            return false;
        for (const FilaMultiPac &f : *c.lista)
            if (!ejecuta(QStringLiteral("INSERT INTO NUV_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL, FECHA, HORAACTUALIZACION) "
                                        "VALUES (?, ?, ?, ?, ?, ?)"),
                         {f.id, f.pac, f.activo, f.principal, ahora, f.horas}))
                return false;
        if (!c.lista->isEmpty() &&
            !ejecuta(QStringLiteral("UPDATE NUV_DATOS_ACTUALIZACION SET HORACONSULTAWS = ?, CUANDO = ?"),
                     {c.lista->last().horas, ahora}))
            return false;
    }
    if (c.urls) {
        // The accounts stay with their PAC until the next accounts download.
        QHash<QString, QPair<QVariant, QVariant>> cuentas;
        db::Query q = db.query(QStringLiteral("SELECT PAC, USUARIOPAC, PASSWORDPAC FROM PACS"));
        if (!q.ok())
            return falla(error, q.error());
        while (q.next())
            cuentas.insert(q.text(QStringLiteral("PAC")).trimmed().toUpper(),
                           {q.value(QStringLiteral("USUARIOPAC")), q.value(QStringLiteral("PASSWORDPAC"))});
        if (!ejecuta(QStringLiteral("DELETE FROM PACS")))
            return false;
        for (const FilaPac &f : *c.urls) {
            const auto cuenta = cuentas.value(text::vbTrim(f.pac).toUpper());
            QVariantList p{f.id, f.pac, f.partida, f.principal};
            for (const QString &u : f.urls)
                p << u;
            p << cuenta.first << cuenta.second;
            if (!ejecuta(QStringLiteral("INSERT INTO PACS (ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST, URLSOAPCAN, URLPOSTCAN, "
                                        "URLSOAPRET, URLPOSTRET, URLSOAPRETCAN, URLPOSTRETCAN, USUARIOPAC, PASSWORDPAC) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         p))
                return false;
        }
    }
    if (c.usuarios) {
        // A download replaces the accounts of every RFC.
        if (!ejecuta(QStringLiteral("DELETE FROM USUARIOSPACS")))
            return false;
        for (const FilaUsuarioPac &f : *c.usuarios) {
            QString password = proteccion->proteger(f.password);
            const QString contrato = f.contrato.isEmpty() ? QString() : proteccion->proteger(f.contrato);
            const bool ok = ejecuta(QStringLiteral("INSERT INTO USUARIOSPACS (RFC, PAC, USUARIOPAC, PASSWORDPAC, CONTRATO) "
                                                   "VALUES (?, ?, ?, ?, ?)"),
                                    {f.rfc, f.pac, f.usuario, password, contrato}) &&
                            ejecuta(QStringLiteral("UPDATE PACS SET USUARIOPAC = ?, PASSWORDPAC = ? WHERE UPPER(TRIM(PAC)) = ?"),
                                    {f.usuario, password, text::vbTrim(f.pac).toUpper()});
            crypto::cleanse(password);
            if (!ok)
                return false;
        }
    }
    if (!tx.commit())
        return falla(error, db.lastError());
    return true;
}

bool RefrescoVencido(db::Db &db)
{
    db::Query q = db.query(QStringLiteral("SELECT CUANDO, HORACONSULTAWS FROM NUV_DATOS_ACTUALIZACION"));
    if (!q.ok() || !q.next() || q.isNull(QStringLiteral("CUANDO")) || q.isNull(QStringLiteral("HORACONSULTAWS")))
        return true;
    const QDateTime cuando = q.dateTime(QStringLiteral("CUANDO"));
    if (!cuando.isValid())
        return true;
    return cuando.addSecs(q.integer(QStringLiteral("HORACONSULTAWS")) * 3600) < QDateTime::currentDateTime();
}

bool FaltanUsuariosPacs(db::Db &db, const QString &rfc)
{
    const QVariant n =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM USUARIOSPACS WHERE UPPER(TRIM(RFC)) = ?"), {rfc.trimmed().toUpper()});
    return n.isValid() && n.toLongLong() == 0;
}

namespace {

QString direccionServicio()
{
    const auto ajustes = settings::Store::open();
    return ajustes ? ajustes->value(kAjusteServicioConfiguracion).trimmed() : QString();
}

// Saves what came; the user's text of what did not, empty when all did
// (and its causes in *causas).
QString guardaYRegistra(db::Db &db, Configuracion c, bool *guardado = nullptr, QStringList *causas = nullptr)
{
    for (const QString &e : std::as_const(c.errores))
        qCInfo(lcConfig) << "configuration answer not taken:" << e;
    QString e;
    const bool ok = (c.lista || c.urls || c.usuarios) && GuardarConfiguracion(db, c, &e);
    if (!ok && !e.isEmpty()) {
        qCWarning(lcConfig) << "configuration not saved:" << e;
        c.errores << QStringLiteral("no se pudo guardar lo que llegó: ") + e;
    }
    if (guardado)
        *guardado = ok;
    const QString m = MensajeFallaConfiguracion(c);
    stamping::EstablecerFallaConfiguracion(m);
    if (causas)
        *causas = c.errores;
    return m;
}

} // namespace

void RefrescarConfiguracionPacs(const stamping::ContextoPac &ctx, bool forzar, bool usuarios)
{
    if (!ctx.db)
        return;
    const bool lista = forzar || RefrescoVencido(*ctx.db);
    usuarios = usuarios || (forzar && FaltanUsuariosPacs(*ctx.db, ctx.rfcRegistro));
    if (!lista && !usuarios)
        return;
    guardaYRegistra(*ctx.db, ConsultarConfiguracion(direccionServicio(), ctx.http, lista, usuarios, ctx.rfcRegistro));
}

QString MensajeFallaConfiguracion(const Configuracion &c)
{
    if (c.errores.isEmpty())
        return {};
    QString m = c.base.isEmpty() ? QStringLiteral("No se descargó la configuración de los PACs:")
                                 : QStringLiteral("No se pudo descargar la configuración de los PACs del servicio de "
                                                  "configuración %1:")
                                       .arg(c.base);
    for (const QString &e : c.errores)
        m += QStringLiteral("\n- ") + e + QLatin1Char('.');
    QString archivo;
    if (const auto ajustes = settings::Store::open())
        archivo = ajustes->filePath();
    m += QStringLiteral("\nSe siguen usando los PACs, las direcciones y las cuentas que ya estaban guardados. La "
                        "dirección del servicio es el ajuste URLServicioConfiguracion de la sección [NUVCFDIR] del "
                        "archivo %1; la autoridad de certificación de su empresa se indica en el almacén de "
                        "certificados del sistema o con SSL_CERT_FILE (vea el README).")
             .arg(archivo.isEmpty() ? QStringLiteral("de ajustes") : archivo);
    return m;
}

RefrescoConfiguracion::RefrescoConfiguracion(stamping::ContextoPac ctx, QObject *parent)
    : QObject(parent), m_ctx(std::move(ctx)), m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] { iniciar(false); });
}

RefrescoConfiguracion::~RefrescoConfiguracion()
{
    if (m_hilo.joinable())
        m_hilo.join();
}

bool RefrescoConfiguracion::iniciar(bool forzar, bool usuarios)
{
    // Without the service's address there is nobody to ask.
    const QString base = direccionServicio();
    if (!m_ctx.db || base.isEmpty() || m_enCurso.exchange(true))
        return false;
    if (m_hilo.joinable())
        m_hilo.join();
    const bool lista = forzar || RefrescoVencido(*m_ctx.db);
    usuarios = usuarios || (forzar && FaltanUsuariosPacs(*m_ctx.db, m_ctx.rfcRegistro));
    if (!lista && !usuarios) {
        m_enCurso = false;
        programar();
        return false;
    }
    m_hilo = std::thread([this, base, http = m_ctx.http, rfc = m_ctx.rfcRegistro, lista, usuarios] {
        Configuracion c = ConsultarConfiguracion(base, http, lista, usuarios, rfc);
        // Saved on the connection's own thread.
        QMetaObject::invokeMethod(
            this,
            [this, c = std::move(c)] {
                bool guardado = false;
                m_servicio = c.base;
                m_falla = guardaYRegistra(*m_ctx.db, c, &guardado, &m_causas);
                m_enCurso = false;
                programar();
                emit terminado(guardado);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void RefrescoConfiguracion::programar()
{
    const QVariant horas = m_ctx.db ? m_ctx.db->scalar(QStringLiteral("SELECT HORACONSULTAWS FROM NUV_DATOS_ACTUALIZACION"))
                                    : QVariant();
    const qint64 h = horas.isValid() && horas.toLongLong() > 0 ? horas.toLongLong() : 6;
    m_timer->start(std::chrono::hours(std::min<qint64>(h, 24 * 20)));
}

} // namespace nuv::pacs
