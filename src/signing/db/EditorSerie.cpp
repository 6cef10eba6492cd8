#include "signing/db/EditorSerie.h"

#include "platform/crypto/Certificate.h"
#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "signing/Codificacion.h"
#include "signing/ValidacionCertificado.h"
#include "signing/db/ListaSeries.h"
#include "signing/db/SelloDocumentoDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace nuv::signing {

EditorSerie::EditorSerie(RegistroSeries &registro, Accion accion, const QString &serie)
    : m_registro(registro), m_accion(accion), m_serie(serie)
{
    m_validador = [](const QString &ruta, const QString &nombre, const QString &rfc) {
        return ValidarCertificado(ruta, nombre, rfc);
    };
}

QString EditorSerie::titulo(Accion accion)
{
    switch (accion) {
    case Accion::Agregar:
        return QStringLiteral("Insertando Datos Hacienda");
    case Accion::Modificar:
        return QStringLiteral("Modificando Datos Hacienda ");
    case Accion::Borrar:
        return QStringLiteral("Borrando Datos Hacienda");
    }
    return {};
}

bool EditorSerie::cargar()
{
    db::Db &db = m_registro.db();
    m_sucursales.clear();
    db::Query q = db.query(QStringLiteral("SELECT COALESCE(SUCURSAL, '') AS SUCURSAL FROM SUCURSALES"));
    while (q.next())
        m_sucursales << q.text(QStringLiteral("SUCURSAL"));
    if (m_sucursales.isEmpty()) {
        ui::messages().plain(kMsgSinSucursal);
        return false;
    }
    m_campos.sucursal = m_sucursales.first();

    if (const auto primera = m_registro.primera()) {
        m_campos.llave = primera->archivo;
        m_campos.archiCerti = primera->archivoCer;
        m_campos.certificado = primera->certificado;
        m_campos.contrasena = m_registro.password(*primera).value_or(QString());
    }
    m_tipo = TiposDocumentoSerie().first();
    m_campos.tipoDocumento = m_tipo;

    if (m_accion != Accion::Agregar) {
        const auto s = m_registro.leer(m_serie);
        if (!s)
            return true;
        m_campos.sucursal = s->sucursal;
        m_campos.tipoDocumento = s->tipoDocumento;
        // A stored type the box does not offer (set by an upgrade) is kept
        // until the user picks another one.
        if (!s->tipoDocumento.isEmpty())
            m_tipo = s->tipoDocumento;
        m_campos.serie = s->serie;
        m_campos.llave = s->archivo;
        m_campos.archiCerti = s->archivoCer;
        m_campos.certificado = s->certificado;
        m_campos.contrasena = m_registro.password(*s).value_or(QString());
        m_campos.ubicacion = s->ruta;
    }
    return true;
}

void EditorSerie::elegirTipo(const QString &texto)
{
    m_campos.tipoDocumento = texto;
    if (TiposDocumentoSerie().contains(texto))
        m_tipo = texto;
}

void EditorSerie::elegirLlave(const QString &rutaCompleta)
{
    if (rutaCompleta.isEmpty())
        return;
    m_rutaLlaveElegida = rutaCompleta;
    m_campos.llave = QFileInfo(rutaCompleta).fileName();
}

QString EditorSerie::NumeroCertificado(const QString &rutaCer)
{
    const auto cert = crypto::Certificate::fromFile(rutaCer);
    if (!cert)
        return {};
    const QString numero = cert->certificateNumber();
    if (!numero.isEmpty())
        return numero;
    // Not a SAT serial: each pair of hex digits still gives one character.
    const QString hex = cert->serialNumberHex().trimmed();
    QString r;
    for (int i = 0; i < hex.size(); i += 2)
        r += QChar(char16_t(HexANumero(hex.mid(i, 2))));
    return r.trimmed();
}

bool EditorSerie::elegirCertificado(const QString &rutaCompleta)
{
    if (rutaCompleta.isEmpty())
        return false;
    QString rfc, nombre;
    db::Query q = m_registro.db().query(QStringLiteral("SELECT RFC, CONTRIBUYENTE FROM VARSIS"));
    if (q.next()) {
        rfc = q.text(QStringLiteral("RFC"));
        nombre = q.text(QStringLiteral("CONTRIBUYENTE"));
    }
    const ResultadoValidacion v = m_validador(rutaCompleta, nombre, rfc);
    MostrarAvisos(v.avisos);
    if (!v.valido)
        return false;
    m_rutaCerElegido = rutaCompleta;
    m_campos.certificado = NumeroCertificado(rutaCompleta);
    m_campos.archiCerti = QFileInfo(rutaCompleta).fileName();
    return true;
}

bool EditorSerie::requerido(const QString &valor, Campo campo, const QString &nombre)
{
    if (!valor.trimmed().isEmpty()) {
        m_revisados << campo;
        return true;
    }
    ui::messages().warning(QStringLiteral("El campo ") + nombre + QStringLiteral(" es requerido"),
                           QStringLiteral("NUVCFDIR (Validando  el campo ") + nombre + QStringLiteral(")"));
    m_campoError = campo;
    return false;
}

bool EditorSerie::validaInformacion()
{
    const Campos &c = m_campos;
    // The serie is not required: an empty one names its documents by the
    // folio alone. One that is given becomes part of their file names.
    if (m_accion == Accion::Agregar && !c.serie.trimmed().isEmpty()) {
        if (!NombreSerieValido(c.serie.trimmed())) {
            ui::messages().warning(kMsgSerieInvalida, kTituloValidaSerie);
            m_campoError = Campo::Serie;
            return false;
        }
        m_revisados << Campo::Serie;
    }
    if (!requerido(c.ubicacion, Campo::Ubicacion, QStringLiteral("Ubicacion")))
        return false;
    if (!QFileInfo(c.ubicacion.trimmed()).isDir()) {
        ui::messages().warning(kMsgUbicacionInvalida, kTituloUbicacion);
        m_campoError = Campo::Ubicacion;
        return false;
    }
    if (!requerido(c.llave, Campo::Llave, QStringLiteral("llave"))
        || !requerido(c.certificado, Campo::Certificado, QStringLiteral("Certificado"))
        || !requerido(c.archiCerti, Campo::ArchiCerti, QStringLiteral("ArchiCerti"))
        || !requerido(c.contrasena, Campo::Contrasena, QStringLiteral("Contraseña")))
        return false;

    // The pair is tested on the files as chosen, before anything replaces
    // the copies other series may be using.
    const QString llave = c.llave.trimmed(), archiCerti = c.archiCerti.trimmed();
    // Only bare names are kept: the files live in the program's folder.
    for (const auto &[nombre, campo] : {std::pair{llave, Campo::Llave}, std::pair{archiCerti, Campo::ArchiCerti}}) {
        if (!NombreArchivoSerieValido(nombre)) {
            ui::messages().warning(MensajeNombreArchivoInvalido(nombre), kTituloValidaSerie);
            m_campoError = campo;
            return false;
        }
    }
    const QString rutaKey = !m_rutaLlaveElegida.isEmpty() && QFileInfo(m_rutaLlaveElegida).fileName() == llave
                                ? m_rutaLlaveElegida
                                : m_registro.rutaArchivo(llave);
    const QString rutaCer = !m_rutaCerElegido.isEmpty() && QFileInfo(m_rutaCerElegido).fileName() == archiCerti
                                ? m_rutaCerElegido
                                : m_registro.rutaArchivo(archiCerti);
    const ResultadoValidacion par = ProbarLlaveCertificado(rutaCer, rutaKey, c.contrasena);
    MostrarAvisos(par.avisos);
    return par.valido;
}

bool EditorSerie::reemplazaArchivo(const QString &origen) const
{
    QFile copia(m_registro.rutaArchivo(QFileInfo(origen).fileName()));
    if (!copia.exists() || QFileInfo(copia).canonicalFilePath() == QFileInfo(origen).canonicalFilePath())
        return false;
    QFile elegido(origen);
    if (!copia.open(QIODevice::ReadOnly) || !elegido.open(QIODevice::ReadOnly))
        return true;
    return copia.readAll() != elegido.readAll();
}

SerieCsd EditorSerie::filaDeCampos() const
{
    SerieCsd s;
    s.sucursal = m_campos.sucursal.trimmed();
    s.tipoDocumento = m_tipo.trimmed();
    // An empty serie is stored as the empty text, never NULL.
    s.serie = m_campos.serie.trimmed().toUpper();
    if (s.serie.isNull())
        s.serie = QStringLiteral("");
    s.archivo = m_campos.llave.trimmed();
    s.archivoCer = m_campos.archiCerti.trimmed();
    s.certificado = m_campos.certificado.trimmed();
    QString ruta = m_campos.ubicacion.trimmed();
    // Document files are named by joining the folder and the name directly.
    if (!ruta.endsWith(QLatin1Char('/')) && !ruta.endsWith(QLatin1Char('\\')))
        ruta += QDir::separator();
    s.ruta = ruta;
    s.servidor = ruta;
    return s;
}

bool EditorSerie::guardar()
{
    m_campoError = Campo::Ninguno;
    m_revisados.clear();
    db::Db &db = m_registro.db();
    if (!validaInformacion())
        return false;

    const SerieCsd fila = filaDeCampos();
    if (m_accion == Accion::Agregar && m_registro.existe(fila.serie)) {
        ui::messages().warning(QStringLiteral("Ya existe una Serie ") + fila.serie, kTituloValidaSerie);
        return false;
    }
    QString error;
    // Files browsed in this opening and still named in their boxes are copied.
    QStringList elegidos;
    if (!m_rutaLlaveElegida.isEmpty() && QFileInfo(m_rutaLlaveElegida).fileName() == fila.archivo)
        elegidos << m_rutaLlaveElegida;
    if (!m_rutaCerElegido.isEmpty() && QFileInfo(m_rutaCerElegido).fileName() == fila.archivoCer)
        elegidos << m_rutaCerElegido;
    // A new series must not replace, under the same name, the key or
    // certificate the other series still sign with; a change gives every
    // series the new set, so it may.
    const QString propia = fila.serie;
    for (const QString &origen : std::as_const(elegidos)) {
        if (m_accion != Accion::Agregar)
            break;
        if (!reemplazaArchivo(origen))
            continue;
        const QString nombre = QFileInfo(origen).fileName();
        const QString otra = m_registro.serieQueUsaArchivo(nombre, propia);
        if (!otra.isEmpty()) {
            ui::messages().warning(QStringLiteral("El archivo ") + nombre + QStringLiteral(" de la serie ") + otra
                                       + QStringLiteral(" es distinto al elegido; cambie el nombre del archivo"),
                                   kTituloValidaSerie);
            m_campoError = origen == m_rutaLlaveElegida ? Campo::Llave : Campo::ArchiCerti;
            return false;
        }
    }
    for (const QString &origen : std::as_const(elegidos)) {
        if (!m_registro.copiarArchivo(origen, &error)) {
            ui::messages().error(QStringLiteral("No se pudo copiar el archivo ") + QFileInfo(origen).fileName()
                                 + QStringLiteral(": ") + error);
            return false;
        }
    }
    // The serie box names the row, whatever the list opened.
    const QString enCaja = m_campos.serie.trimmed();
    if (m_accion == Accion::Borrar) {
        if (!m_registro.eliminar(enCaja)) {
            AvisaFallaSerie(db.lastError(), QStringLiteral("No se pudo eliminar la Serie ") + enCaja + QLatin1Char('.'));
            return false;
        }
        return true;
    }
    if (!AsegurarColumnaClave(db)) {
        AvisaFallaSerie(db.lastError(), QStringLiteral("No se pudo guardar la Serie ") + fila.serie + QLatin1Char('.'));
        return false;
    }
    db::Transaction tx(db);
    bool ok = tx.ok();
    if (ok && m_accion == Accion::Agregar)
        ok = !m_registro.existe(fila.serie) && m_registro.insertar(fila, m_campos.contrasena);
    else if (ok)
        ok = m_registro.actualizar(enCaja, fila, m_campos.contrasena);
    if (!ok || !tx.commit()) {
        if (db.lastError().isEmpty())
            ui::messages().error(QStringLiteral("Ya existe una Serie ") + fila.serie);
        else
            AvisaFallaSerie(db.lastError(), QStringLiteral("No se pudo guardar la Serie ") + fila.serie + QLatin1Char('.'));
        return false;
    }
    return true;
}

} // namespace nuv::signing
