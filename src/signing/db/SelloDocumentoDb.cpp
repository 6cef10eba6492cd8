/*
 * Seals stored documents and decides whether a series' certificate still allows sealing. Both
 * public sealing calls go through sellaFila, which reads the original string, gets the series'
 * credentials from the RegistroSeries, signs, and writes seal and certificate back. The expiry
 * check resolves the certificate path from the same register and takes its limit and wording from
 * VARSIS. Results carry their messages as Avisos, so these functions touch no window;
 * CertificadoDeSerieVencido is the wrapper that runs the check and shows them.
 */
#include "signing/db/SelloDocumentoDb.h"

#include "platform/crypto/Encoding.h"
#include "platform/db/Db.h"
#include "platform/ui/MessageBox.h"
#include "signing/Sello.h"
#include "signing/VigenciaCertificado.h"
#include "signing/db/RegistroSeries.h"

#include <QDir>

namespace nuv::signing {

namespace {

// sellado turns true only after the commit, so every earlier return means that this call committed
// nothing. A caller must test sellado and not whether avisos is empty, because a successful seal
// may carry notices too.
ResultadoGenerarSello sellaFila(RegistroSeries &registro, const QString &serie, qint64 folio)
{
    ResultadoGenerarSello r;
    db::Db &db = registro.db();
    // Opened before the SELECT so that the string read and the seal stored belong to the same
    // transaction.
    db::Transaction tx(db);
    if (!tx.ok()) {
        r.avisos.append({db.lastError(), kTituloGeneradorSellos, Aviso::Icono::Critico});
        return r;
    }
    db::Query q = db.query(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.next()) {
        r.avisos.append({kMsgSinCadena, kTituloGeneradorSellos, Aviso::Icono::Informacion});
        return r;
    }
    const QString cadena = q.text(QStringLiteral("CADENAORIG"));
    // An empty string ends the call with no notice, unlike a missing row, which is told.
    if (cadena.isEmpty())
        return r;

    QString error;
    auto cred = registro.credenciales(serie, &error);
    if (!cred) {
        r.avisos.append({error, kTituloGeneradorSellos, Aviso::Icono::Informacion});
        return r;
    }
    const SelloDocumento s = SellarDocumento(cadena, *cred);
    // The password is needed only for the signature, so it is wiped before any of the later
    // returns.
    crypto::cleanse(cred->password);
    // Assigned rather than appended: avisos is still empty here, and a database error below is
    // added after the signing notices.
    r.avisos = s.avisos;
    if (!s.guardar)
        return r;
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ?, CERTIFICADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                 {s.sello, s.certificado, serie, folio})
        || !tx.commit()) {
        r.avisos.append({db.lastError(), kTituloGeneradorSellos, Aviso::Icono::Critico});
        return r;
    }
    r.sellado = true;
    return r;
}

} // namespace

ResultadoGenerarSello GenerarSello(RegistroSeries &registro, const QString &serie, qint64 folio)
{
    return sellaFila(registro, serie, folio);
}

ResultadoGenerarSello GenerarSelloRetenciones(RegistroSeries &registro, const QString &serie, qint64 folio)
{
    return sellaFila(registro, serie, folio);
}

ResultadoVigenciaSerie ValidarVigenciaCertificado(RegistroSeries &registro, const QString &serie, const QDate &hoy)
{
    ResultadoVigenciaSerie r;
    db::Db &db = registro.db();
    QString errorSerie;
    const auto s = LeerSerieCsd(db, serie, &errorSerie);
    if (!s) {
        // A serie that is not in the record has nothing to check; a failed
        // read leaves the path at the program's folder, where no file is.
        if (!errorSerie.isEmpty()) {
            const ResultadoVigencia v =
                ValidarVigenciaArchivo(QDir::cleanPath(registro.carpetaPrograma()) + QLatin1Char('/'), hoy, 0, QString());
            r.detener = v.detener;
            if (v.aviso)
                r.avisos.append(*v.aviso);
        }
        return r;
    }
    QString rechazo;
    const QString rutaCer = registro.rutaArchivo(s->archivoCer, &rechazo);
    // An empty path means the register refused the file name; rechazo holds the reason, and
    // sealing is stopped.
    if (rutaCer.isEmpty()) {
        r.detener = true;
        r.avisos.append({QStringLiteral("Serie ") + serie.trimmed() + QStringLiteral(": ") + rechazo, QString(),
                         Aviso::Icono::Critico});
        return r;
    }
    int limite = 0;
    QString mensaje; // null: the default text
    db::Query q = db.query(QStringLiteral("SELECT LIMITEDIAARCHIVO, MENSAJECERTIFICADO FROM VARSIS"));
    QString errorVarsis;
    if (q.next()) {
        limite = int(q.integer(QStringLiteral("LIMITEDIAARCHIVO")));
        // NULL and an empty text are kept apart: only NULL leaves mensaje null and so selects the
        // default wording.
        if (!q.isNull(QStringLiteral("MENSAJECERTIFICADO")))
            mensaje = q.text(QStringLiteral("MENSAJECERTIFICADO"));
    } else {
        // A query that ran but found no row has no database error to report, so it gets a text of
        // its own.
        errorVarsis = q.ok() ? QStringLiteral("La tabla VARSIS no tiene registros") : q.error();
    }
    ResultadoVigencia v = ValidarVigenciaArchivo(rutaCer, hoy, limite, mensaje);
    // Without the settings no warning can be worded: the error is told
    // instead, and the check passes (a missing or expired file still stops it).
    if (!errorVarsis.isEmpty() && !v.detener) {
        v.aviso.reset();
        v.error = Aviso{QStringLiteral("Ocurrio el Siguiente Error: ") + errorVarsis, kTituloVigencia,
                        Aviso::Icono::Informacion};
    }
    r.detener = v.detener;
    if (v.error)
        r.avisos.append(*v.error);
    if (v.aviso)
        r.avisos.append(*v.aviso);
    return r;
}

bool CertificadoDeSerieVencido(db::Db &db, const QString &carpetaPrograma, const QString &serie)
{
    QString error;
    auto proteccion = ProteccionClave::deInstalacion(&error);
    if (!proteccion) {
        ui::messages().error(error);
        // With no key the certificate cannot be checked, so the answer is the one that blocks
        // sealing.
        return true;
    }
    RegistroSeries registro(db, carpetaPrograma, *proteccion);
    // No date is passed, so the check runs against the current day.
    const ResultadoVigenciaSerie v = ValidarVigenciaCertificado(registro, serie);
    MostrarAvisos(v.avisos);
    return v.detener;
}

void MostrarAvisos(const Avisos &avisos)
{
    for (const Aviso &a : avisos) {
        switch (a.icono) {
        case Aviso::Icono::Critico:
            ui::messages().error(a.texto, a.titulo);
            break;
        case Aviso::Icono::Informacion:
            ui::messages().info(a.texto, a.titulo);
            break;
        case Aviso::Icono::Ninguno:
            ui::messages().plain(a.texto, a.titulo);
            break;
        }
    }
}

} // namespace nuv::signing
