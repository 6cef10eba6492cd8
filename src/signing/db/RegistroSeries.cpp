#include "signing/db/RegistroSeries.h"

#include <QHash>

#include "platform/crypto/Encoding.h"
#include "platform/db/Search.h"
#include "platform/crypto/PrivateFile.h"
#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "signing/Codificacion.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QFileInfo>

namespace nuv::signing {

namespace {

const QString kColumnas = QStringLiteral(
    "SELECT SERIE, SUCURSAL, TIPO_DOCUMENTO, ARCHIVO, ARCHIVOCER, CLAVE, RUTA, SERVIDOR, CERTIFICADO FROM CLAFIEL");

SerieCsd leeFila(const db::Query &q)
{
    SerieCsd s;
    s.serie = q.text(QStringLiteral("SERIE"));
    s.sucursal = q.text(QStringLiteral("SUCURSAL"));
    s.tipoDocumento = q.text(QStringLiteral("TIPO_DOCUMENTO"));
    s.archivo = q.text(QStringLiteral("ARCHIVO"));
    s.archivoCer = q.text(QStringLiteral("ARCHIVOCER"));
    s.clave = q.text(QStringLiteral("CLAVE"));
    s.ruta = q.text(QStringLiteral("RUTA"));
    s.servidor = q.text(QStringLiteral("SERVIDOR"));
    s.certificado = q.text(QStringLiteral("CERTIFICADO"));
    return s;
}

QList<SerieCsd> leeLista(db::Db &db, const QString &where, const QVariantList &params, QString *error)
{
    QList<SerieCsd> r;
    db::Query q = db.query(kColumnas + where, params);
    if (error)
        *error = q.ok() ? QString() : q.error();
    while (q.next())
        r.append(leeFila(q));
    return r;
}

} // namespace

std::optional<SerieCsd> LeerSerieCsd(db::Db &db, const QString &serie, QString *error)
{
    // The empty serie is a series of its own: compared as the empty text, never as NULL.
    const QString clave = serie.trimmed();
    const auto l = leeLista(db, QStringLiteral(" WHERE SERIE = ?"), {clave.isNull() ? QStringLiteral("") : clave}, error);
    if (l.isEmpty())
        return std::nullopt;
    return l.first();
}

const QStringList &TiposDocumentoSerie()
{
    static const QStringList tipos{QStringLiteral("Facturas"), QStringLiteral("NotasCred"), QStringLiteral("Pagos"),
                                   QStringLiteral("Traslados"), QStringLiteral("Retenciones")};
    return tipos;
}

const crypto::StoredSecretFormat ProteccionClave::kFormato{ProteccionClave::kPrefijo, DecodificarBase64};

std::optional<ProteccionClave> ProteccionClave::deArchivo(const QString &archivoLlave, QString *error)
{
    auto box = crypto::SecretBox::openKeyFile(archivoLlave, error);
    if (!box)
        return std::nullopt;
    return ProteccionClave(*box);
}

std::optional<ProteccionClave> ProteccionClave::deInstalacion(QString *error)
{
    const auto store = settings::Store::open();
    auto box = settings::openSharedSecrets(*store, error);
    if (!box)
        return std::nullopt;
    return ProteccionClave(std::move(*box));
}

bool ColumnaClaveAngosta(db::Db &db)
{
    const auto info = db.columnInfo(QStringLiteral("CLAFIEL"), QStringLiteral("CLAVE"));
    return info && info->length >= 0 && info->length < kAnchoClave;
}

QString DefinicionColumnaClave()
{
    return QStringLiteral("CLAVE varchar(%1) NULL").arg(kAnchoClave);
}

bool AsegurarColumnaClave(db::Db &db)
{
    if (!db.columnInfo(QStringLiteral("CLAFIEL"), QStringLiteral("CLAVE")))
        return false;
    return !ColumnaClaveAngosta(db) || db.alterColumn(QStringLiteral("CLAFIEL"), DefinicionColumnaClave());
}

QString CarpetaArchivosPrograma()
{
    return settings::defaultDataFolder();
}

bool NombreArchivoSerieValido(const QString &nombre)
{
    if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return false;
    for (const QChar c : nombre) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

QString MensajeNombreArchivoInvalido(const QString &nombre)
{
    return QStringLiteral("El nombre de archivo \"") + nombre
           + QStringLiteral("\" no es válido: debe ser solo el nombre del archivo en la carpeta del programa, "
                            "sin carpetas ni unidades. Elija de nuevo el archivo en la configuración de la serie.");
}

bool NombreSerieValido(const QString &serie)
{
    const QString s = serie.trimmed();
    if (s.isEmpty() || s.size() > 25 || s == QLatin1String(".") || s == QLatin1String(".."))
        return false;
    for (const QChar c : s)
        if (c == u'/' || c == u'\\' || c == u'|' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString RutaDocumentoSerie(const QString &ruta, const QString &nombre)
{
    if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String(".."))
        return {};
    for (const QChar c : nombre)
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return {};
    return ruta + nombre;
}

RegistroSeries::RegistroSeries(db::Db &db, QString carpetaPrograma, ProteccionClave proteccion)
    : m_db(db), m_carpeta(std::move(carpetaPrograma)), m_proteccion(std::move(proteccion))
{
}

QList<SerieCsd> RegistroSeries::lista(const QString &where, const QVariantList &params, QString *error) const
{
    return leeLista(m_db, where, params, error);
}

std::optional<SerieCsd> RegistroSeries::leer(const QString &serie) const
{
    return LeerSerieCsd(m_db, serie);
}

std::optional<SerieCsd> RegistroSeries::primera() const
{
    const auto l = lista({}, {});
    if (l.isEmpty())
        return std::nullopt;
    return l.first();
}

QString FormaVisibleSerie(const QString &serie)
{
    // Capitals of other scripts drawn as the Latin ones.
    static const QHash<char16_t, char16_t> comoLatina = {
        {u'\u0410', u'A'}, {u'\u0412', u'B'}, {u'\u0421', u'C'}, {u'\u0415', u'E'}, {u'\u041D', u'H'},
        {u'\u0406', u'I'}, {u'\u04C0', u'I'}, {u'\u0408', u'J'}, {u'\u041A', u'K'}, {u'\u041C', u'M'},
        {u'\u041E', u'O'}, {u'\u0420', u'P'}, {u'\u051A', u'Q'}, {u'\u0405', u'S'}, {u'\u0422', u'T'},
        {u'\u051C', u'W'}, {u'\u0425', u'X'}, {u'\u0423', u'Y'}, {u'\u04AE', u'Y'}, {u'\u0391', u'A'},
        {u'\u0392', u'B'}, {u'\u0395', u'E'}, {u'\u0397', u'H'}, {u'\u0399', u'I'}, {u'\u039A', u'K'},
        {u'\u039C', u'M'}, {u'\u039D', u'N'}, {u'\u039F', u'O'}, {u'\u03A1', u'P'}, {u'\u03A4', u'T'},
        {u'\u03A7', u'X'}, {u'\u03A5', u'Y'}, {u'\u0396', u'Z'},
    };
    const QString plana = serie.trimmed().normalized(QString::NormalizationForm_KC).toUpper();
    QString forma;
    forma.reserve(plana.size());
    for (const QChar c : plana) {
        if (c.category() == QChar::Other_Format)
            continue; // drawn as nothing
        forma += QChar(comoLatina.value(c.unicode(), c.unicode()));
    }
    return forma;
}

bool RegistroSeries::existe(const QString &serie) const
{
    const QString clave = serie.trimmed();
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM CLAFIEL WHERE SERIE = ?"),
                    {clave.isNull() ? QStringLiteral("") : clave})
            .toInt() > 0)
        return true;
    // One that would show as this one, or that the server's comparison of
    // the original system took for it (full-width letters), is the same.
    const QString forma = FormaVisibleSerie(serie);
    for (db::Query q = m_db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL")); q.next();)
        if (FormaVisibleSerie(q.text(0)) == forma)
            return true;
    return false;
}

QList<SerieCsd> RegistroSeries::buscarPorSerie(const QString &serie, QString *error) const
{
    // The serie as typed, an empty one included.
    if (!db::isSearchable(serie))
        return {};
    return lista(QStringLiteral(" WHERE SERIE = ? ORDER BY SERIE"), {serie}, error);
}

QList<SerieCsd> RegistroSeries::buscarPorTipo(const QString &tipo, QString *error) const
{
    if (!db::isSearchable(tipo))
        return {};
    return lista(QStringLiteral(" WHERE TIPO_DOCUMENTO = ? ORDER BY SERIE"), {tipo.trimmed()}, error);
}

QStringList RegistroSeries::todas() const
{
    QStringList r;
    db::Query q = m_db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL"));
    while (q.next())
        r << q.text(QStringLiteral("SERIE"));
    return r;
}

QString RegistroSeries::rutaArchivo(const QString &nombre, QString *error) const
{
    if (!NombreArchivoSerieValido(nombre)) {
        if (error)
            *error = MensajeNombreArchivoInvalido(nombre);
        return {};
    }
    return QDir(m_carpeta).filePath(nombre);
}

std::optional<QString> RegistroSeries::password(const SerieCsd &s) const
{
    return m_proteccion.recuperar(s.clave);
}

std::optional<CredencialesSerie> RegistroSeries::credenciales(const QString &serie, QString *error,
                                                              FallaCredenciales *falla) const
{
    const auto s = leer(serie);
    if (!s) {
        if (falla)
            *falla = FallaCredenciales::SinSerie;
        if (error)
            *error = QStringLiteral("La serie ") + serie.trimmed()
                     + QStringLiteral(" no tiene certificado y archivo key configurados");
        return std::nullopt;
    }
    return credenciales(*s, error, falla);
}

std::optional<CredencialesSerie> RegistroSeries::credenciales(const SerieCsd &registro, QString *error,
                                                              FallaCredenciales *falla) const
{
    const SerieCsd *s = &registro;
    const QString serie = registro.serie;
    if (s->archivo.isEmpty() || s->archivoCer.isEmpty()) {
        if (falla)
            *falla = FallaCredenciales::SinSerie;
        if (error)
            *error = QStringLiteral("La serie ") + serie.trimmed()
                     + QStringLiteral(" no tiene certificado y archivo key configurados");
        return std::nullopt;
    }
    // A stored name that points elsewhere is refused before anything is opened.
    QString rechazo;
    const QString llave = rutaArchivo(s->archivo, &rechazo);
    const QString cer = llave.isEmpty() ? QString() : rutaArchivo(s->archivoCer, &rechazo);
    if (cer.isEmpty()) {
        if (falla)
            *falla = FallaCredenciales::NombreRechazado;
        if (error)
            *error = QStringLiteral("Serie ") + serie.trimmed() + QStringLiteral(": ") + rechazo;
        return std::nullopt;
    }
    auto pw = password(*s);
    if (!pw) {
        if (falla)
            *falla = FallaCredenciales::SinPassword;
        if (error)
            *error = QStringLiteral("No se pudo recuperar la contraseña de la llave privada de la serie ")
                     + serie.trimmed();
        return std::nullopt;
    }
    return CredencialesSerie{llave, cer, *pw};
}

QString RegistroSeries::serieQueUsaArchivo(const QString &nombre, const QString &exceptoSerie) const
{
    db::Query q = m_db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE (ARCHIVO = ? OR ARCHIVOCER = ?) "
                                            "AND (SERIE IS NULL OR SERIE <> ?) ORDER BY SERIE"),
                             {nombre, nombre, exceptoSerie.trimmed()});
    return q.next() ? q.text(QStringLiteral("SERIE")) : QString();
}

bool RegistroSeries::copiarArchivo(const QString &origen, QString *error) const
{
    const QFileInfo fi(origen);
    const QString destino = rutaArchivo(fi.fileName(), error);
    if (destino.isEmpty())
        return false;
    if (fi.canonicalFilePath() == QFileInfo(destino).canonicalFilePath() && fi.exists())
        return true;
    QFile f(origen);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QByteArray bytes = f.readAll();
    crypto::ScopedCleanse limpiar(bytes);
    if (!QDir().mkpath(m_carpeta)) {
        if (error)
            *error = QStringLiteral("No se pudo crear la carpeta ") + m_carpeta;
        return false;
    }
    return crypto::writePrivateFile(destino, bytes, error);
}

bool RegistroSeries::insertar(const SerieCsd &s, const QString &password)
{
    return m_db.exec(QStringLiteral("INSERT INTO CLAFIEL (SUCURSAL, TIPO_DOCUMENTO, ARCHIVO, ARCHIVOCER, CLAVE, RUTA, "
                                    "SERIE, SERVIDOR, CERTIFICADO) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {s.sucursal, s.tipoDocumento, s.archivo, s.archivoCer, m_proteccion.proteger(password), s.ruta,
                      s.serie, s.servidor, s.certificado});
}

bool RegistroSeries::actualizar(const QString &serie, const SerieCsd &s, const QString &password)
{
    // Branch, type and folder are the series' own; key, certificate, number
    // and password are the company's one set, so every series takes them.
    return m_db.exec(QStringLiteral("UPDATE CLAFIEL SET SUCURSAL = ?, TIPO_DOCUMENTO = ?, SERVIDOR = ?, RUTA = ? "
                                    "WHERE SERIE = ?"),
                     {s.sucursal, s.tipoDocumento, s.servidor, s.ruta, serie.trimmed()})
        && m_db.exec(QStringLiteral("UPDATE CLAFIEL SET ARCHIVO = ?, ARCHIVOCER = ?, CERTIFICADO = ?, CLAVE = ?"),
                     {s.archivo, s.archivoCer, s.certificado, m_proteccion.proteger(password)});
}

bool RegistroSeries::eliminar(const QString &serie)
{
    // The empty serie as the empty text, never as NULL.
    return m_db.exec(QStringLiteral("DELETE FROM CLAFIEL WHERE SERIE = ?"), {serie.isNull() ? QStringLiteral("") : serie});
}

} // namespace nuv::signing
