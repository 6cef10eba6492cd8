#pragma once
// The client of the configuration service: which PACs to use and in which
// order, their SOAP actions and addresses, and the PAC accounts of the
// installation's RFC. Every answer is read whole before anything is written;
// a good answer replaces its rows in one transaction, anything else leaves
// the tables as they were. The client is silent: it shows nothing.

#include "stamping/ContratoPac.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <optional>
#include <thread>

class QTimer;

namespace nuv::db {
class Db;
}

namespace nuv::pacs {

// Base address of the service: scheme and host, no trailing slash.
inline const QString kAjusteServicioConfiguracion = QStringLiteral("URLServicioConfiguracion");

enum class OperacionConfiguracion { ListaPacs, UrlsPacs, UsuariosPacs };

struct FilaMultiPac {
    int id = 0;
    QString pac;
    int activo = 0;
    int principal = 0;
    int horas = 0;
};

struct FilaPac {
    int id = 0;
    QString pac;
    int partida = 0;
    int principal = 0;
    // URLSOAP, URLPOST, URLSOAPCAN, URLPOSTCAN, URLSOAPRET, URLPOSTRET,
    // URLSOAPRETCAN, URLPOSTRETCAN: SOAPAction and address of each service.
    std::array<QString, 8> urls;
};

struct FilaUsuarioPac {
    QString rfc;
    QString pac;
    QString usuario;
    QString password; // in clear only in memory
    QString contrato;
};

// What one refresh brought; an absent list is left alone when saving.
struct Configuracion {
    std::optional<QList<FilaMultiPac>> lista;
    std::optional<QList<FilaPac>> urls;
    std::optional<QList<FilaUsuarioPac>> usuarios;
    QString rfcUsuarios;  // the RFC the accounts were asked for
    QString base;         // the service's address
    QStringList errores;  // why an answer was not taken, for the user (no secrets)
};

inline const QString kMsgSinServicioConfiguracion =
    QStringLiteral("no está indicada la dirección del servicio de configuración (ajuste URLServicioConfiguracion)");

// What the user is told of a refresh that did not bring everything it asked
// for: each answer not taken and why, that the tables keep what they held,
// and where the service's address and its authority are set; empty when
// nothing failed.
QString MensajeFallaConfiguracion(const Configuracion &c);

// The request envelope of an operation.
QByteArray SobreConfiguracion(const QString &base, OperacionConfiguracion op, const QString &rfc = {});
// The text of Resp, trimmed; nullopt with the reason for anything else.
std::optional<QString> LeerRespuestaConfiguracion(const QByteArray &cuerpo, OperacionConfiguracion op, QString *error);

// The records of a Resp text ("||" record "||||" record ... "||"); the
// whole text is refused when a record has not the fields it needs or a
// number is not a whole number.
std::optional<QList<FilaMultiPac>> LeerListaPacs(const QString &resp, QString *error);
// Only the records that end in their "||" are taken. Addresses must be
// https://; SOAP actions are free text.
std::optional<QList<FilaPac>> LeerUrlsPacs(const QString &resp, QString *error);
std::optional<QList<FilaUsuarioPac>> LeerUsuariosPacs(const QString &resp, QString *error);

// Upper-case accented vowels and Ñ to plain letters; spaces trimmed at
// both ends.
QString QuitarAcentos(const QString &texto);

// Asks the service (no database work; safe on any thread).
Configuracion ConsultarConfiguracion(const QString &base, const net::HttpOptions &http, bool listaYUrls,
                                     bool usuarios, const QString &rfc);

// Writes what arrived in one transaction: NUV_MULTIPAC (and the period and
// time of the refresh), PACS, and the accounts of each RFC that came
// (all of USUARIOSPACS and the PACS columns), passwords and contracts sealed.
bool GuardarConfiguracion(db::Db &db, const Configuracion &c, QString *error);

// True when the list is due: no row, no time or period, or the period over.
bool RefrescoVencido(db::Db &db);
// True when USUARIOSPACS holds no row for the RFC.
bool FaltanUsuariosPacs(db::Db &db, const QString &rfc);

// The whole refresh on the calling thread (forced, or when due), with the
// accounts when asked, or on a forced refresh when the installation's RFC
// has none. Never fails towards the caller.
void RefrescarConfiguracionPacs(const stamping::ContextoPac &ctx, bool forzar, bool usuarios = false);

// The same refresh with the service asked on a worker thread; the answer is
// saved on the thread that owns the connection once it arrives. One refresh
// at a time; a timer repeats it on the period the PAC list gives.
class RefrescoConfiguracion : public QObject {
    Q_OBJECT
public:
    explicit RefrescoConfiguracion(stamping::ContextoPac ctx, QObject *parent = nullptr);
    ~RefrescoConfiguracion() override;
    // Starts a refresh when forced or due; false when none was started.
    bool iniciar(bool forzar, bool usuarios = false);
    bool enCurso() const { return m_enCurso; }
    // What the user is told of the last refresh that ended (empty when it
    // brought everything it asked for).
    const QString &falla() const { return m_falla; }
    // The causes that text lists, one per line, and the service asked.
    const QStringList &causas() const { return m_causas; }
    const QString &servicio() const { return m_servicio; }

signals:
    void terminado(bool guardado);

private:
    void programar();
    stamping::ContextoPac m_ctx;
    std::atomic<bool> m_enCurso{false};
    std::thread m_hilo;
    QTimer *m_timer = nullptr;
    QString m_falla;
    QStringList m_causas;
    QString m_servicio;
};

} // namespace nuv::pacs
