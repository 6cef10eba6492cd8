#pragma once
// Sealing a stored document and the expiry check of its series' certificate,
// on the company database.
#include "signing/Aviso.h"

#include <QDate>
#include <QString>

namespace nuv::db {
class Db;
}

namespace nuv::signing {

class RegistroSeries;

struct ResultadoGenerarSello {
    bool sellado = false; // SELLO and CERTIFICADO were written
    Avisos avisos;
};

// Seals CADENAORIG of the document's DATOSELECTRONICA row with the series'
// key and stores SELLO and CERTIFICADO, in one transaction, only when the
// seal verifies with the series' certificate.
ResultadoGenerarSello GenerarSello(RegistroSeries &registro, const QString &serie, qint64 folio);
ResultadoGenerarSello GenerarSelloRetenciones(RegistroSeries &registro, const QString &serie, qint64 folio);

struct ResultadoVigenciaSerie {
    bool detener = false; // the caller must not seal
    Avisos avisos;
};

// The series' certificate file against VARSIS.LIMITEDIAARCHIVO and
// MENSAJECERTIFICADO.
ResultadoVigenciaSerie ValidarVigenciaCertificado(RegistroSeries &registro, const QString &serie,
                                                  const QDate &hoy = QDate::currentDate());

// Shows the messages through nuv::ui::messages(), in order.
void MostrarAvisos(const Avisos &avisos);

// What the capture windows ask before sealing: the series' certificate
// checked with the installation's key, its notices shown; true when the
// document must not be sealed (also when the key cannot be opened).
bool CertificadoDeSerieVencido(db::Db &db, const QString &carpetaPrograma, const QString &serie);

} // namespace nuv::signing
