// The multi-PAC dispatch on a company database made by the program's schema
// chain, with in-process PAC clients that answer as a PAC would: refuse the
// connection, reject, fail with HTTP 500, stamp, or go silent after the send.

#include "EmpresaReal.h"
#include "stamping/Despachador.h"
#include "support/TestDb.h"

#include <QMap>
#include <QTimeZone>
#include <gtest/gtest.h>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << '"' << b.toStdString() << '"'; }

namespace nuv::stamping {
inline void PrintTo(EstadoTimbrado e, std::ostream *os)
{
    static const char *const nombres[] = {"NoEnviado", "Rechazado", "Desconocido", "Timbrado"};
    *os << nombres[int(e)];
}
} // namespace nuv::stamping

using namespace nuv;
using namespace nuv::stamping;

namespace {

const QStringList kPacs{kPacAteb, kPacDFacture, kPacProdigia};
const QString kSerie = QStringLiteral("A");

enum class Hace {
    Rehusa,         // the connection is refused: nothing sent
    Rechaza,        // HTTP 200 with a refusal
    Error500,       // HTTP 500 / SOAP fault
    Timbra,         // stamps and stores the stamp
    TimbraSinQr,    // stores the stamp, the QR image fails
    GuardaYRechaza, // stores the stamp and still reports a failure
    Calla,          // the request left, no answer came
    NoGuarda,       // stamped, and the stamp could not be stored (kept as its text)
};

struct PacFalso {
    Hace hace = Hace::Rehusa;
    bool recupera = false;     // its recovery finds the stamp
    bool rompeRegistro = false; // DATOS_RESPONSE cannot be written after its call
    bool sinRecuperacion = false; // a PAC without a recovery operation
    bool niega = false;        // its recovery answers that it holds no stamp
    QString codigo = {};       // Rechaza: the PAC's code
};

struct Llamada {
    QString que; // "ATEB.timbrar", "ATEB.recuperar"
    SolicitudTimbrado solicitud;
};

// What the registered clients read and write while a case runs.
struct Escena {
    QMap<QString, PacFalso> pacs;
    QList<Llamada> llamadas;
    std::function<void(const QString &que)> alLlamar = {}; // as each call comes in
} escena;

const QString kRechazo = QStringLiteral("CFDI40102 - El atributo 'Sello' no es válido para el emisor 'EKU9003173C9'.");

QString endpoint(const QString &pac, TipoDocumentoPac tipo)
{
    return QStringLiteral("https://%1.pac.test/%2").arg(pac.toLower(), tipo == TipoDocumentoPac::Cfdi ? "timbrado" : "retenciones");
}

QString soapAction(const QString &pac, TipoDocumentoPac tipo)
{
    return QStringLiteral("urn:%1#%2").arg(pac.toLower(), tipo == TipoDocumentoPac::Cfdi ? "Timbrar" : "TimbrarRet");
}

class ClienteFalso : public ClientePac {
public:
    ClienteFalso(QString nombre, db::Db &db) : m_nombre(std::move(nombre)), m_db(db) {}
    QString nombre() const override { return m_nombre; }

    ResultadoTimbrado timbrar(const SolicitudTimbrado &s) override
    {
        escena.llamadas.append({m_nombre + QStringLiteral(".timbrar"), s});
        if (escena.alLlamar)
            escena.alLlamar(escena.llamadas.last().que);
        const PacFalso p = escena.pacs.value(m_nombre);
        if (p.rompeRegistro)
            EXPECT_TRUE(m_db.exec(QStringLiteral("ALTER TABLE DATOS_RESPONSE RENAME TO DATOS_RESPONSE_X")));
        ResultadoTimbrado r;
        r.pac = m_nombre;
        switch (p.hace) {
        case Hace::Rehusa:
            r.statusHttp = QStringLiteral("12029");
            r.mensaje = QStringLiteral("No se pudo conectar con el servicio de timbrado de ") + m_nombre;
            break;
        case Hace::Rechaza:
            r.estado = EstadoTimbrado::Rechazado;
            r.statusHttp = QStringLiteral("200");
            r.mensaje = kRechazo;
            r.codigo = p.codigo;
            break;
        case Hace::Error500:
            r.estado = EstadoTimbrado::Rechazado;
            r.statusHttp = QStringLiteral("500");
            r.mensaje = QStringLiteral("500 Internal Server Error");
            break;
        case Hace::Timbra:
        case Hace::TimbraSinQr:
        case Hace::GuardaYRechaza:
            guarda(s);
            r.statusHttp = QStringLiteral("200");
            r.estado = p.hace == Hace::GuardaYRechaza ? EstadoTimbrado::Rechazado : EstadoTimbrado::Timbrado;
            if (p.hace == Hace::TimbraSinQr)
                r.avisos << QStringLiteral("Error al generar imagen CBB");
            if (p.hace == Hace::GuardaYRechaza)
                r.mensaje = QStringLiteral("Encode Error");
            break;
        case Hace::Calla:
            r.estado = EstadoTimbrado::Desconocido;
            r.statusHttp = QStringLiteral("28");
            r.mensaje = QStringLiteral("Se agotó el tiempo de espera de la respuesta.");
            break;
        case Hace::NoGuarda:
            r.estado = EstadoTimbrado::Desconocido;
            r.statusHttp = QStringLiteral("200");
            r.mensaje = QStringLiteral("Error al obtener los datos del timbre del documento: la base de datos no respondió");
            break;
        }
        return r;
    }

    bool ofreceRecuperacion() const override { return !escena.pacs.value(m_nombre).sinRecuperacion; }
    ResultadoTimbrado recuperar(const SolicitudTimbrado &s) override
    {
        if (!ofreceRecuperacion())
            return ClientePac::recuperar(s);
        escena.llamadas.append({m_nombre + QStringLiteral(".recuperar"), s});
        if (escena.alLlamar)
            escena.alLlamar(escena.llamadas.last().que);
        ResultadoTimbrado r;
        r.pac = m_nombre;
        r.estado = EstadoTimbrado::Desconocido;
        const PacFalso p = escena.pacs.value(m_nombre);
        if (p.recupera) {
            guarda(s);
            r.estado = EstadoTimbrado::Timbrado;
            r.statusHttp = QStringLiteral("200");
        } else if (p.niega) {
            r.estado = EstadoTimbrado::Rechazado;
            r.statusHttp = QStringLiteral("200");
            r.mensaje = QStringLiteral("ProblemaRec: el documento no fue timbrado.");
        } else {
            r.mensaje = QStringLiteral("La recuperación tampoco respondió.");
        }
        return r;
    }

private:
    void guarda(const SolicitudTimbrado &s)
    {
        EXPECT_TRUE(m_db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QStringLiteral("AD662D33-6934-459C-A128-BDF0393E0F4%1").arg(s.folio % 10), s.serie, s.folio}))
            << m_db.lastError().toStdString();
    }

    QString m_nombre;
    db::Db &m_db;
};

struct FilaLista {
    QVariant pac;
    int activo;
    QVariant principal;
};

QVariant nulo()
{
    return QVariant(QMetaType::fromType<int>());
}

void llenaLista(db::Db &db, const QList<FilaLista> &filas)
{
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM NUV_MULTIPAC")));
    int id = 0;
    for (const FilaLista &f : filas)
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO NUV_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL, HORAACTUALIZACION) "
                                           "VALUES (?, ?, ?, ?, 6)"),
                            {++id, f.pac, f.activo, f.principal}))
            << db.lastError().toStdString();
}

class Despachador : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString skip;
        m_t = test::TestDatabase::create(&skip);
        if (!m_t)
            GTEST_SKIP() << skip.toStdString();
        QString error;
        ASSERT_TRUE(test::CreaBaseEmpresa(db(), &error)) << error.toStdString();
        for (const QString &pac : kPacs)
            RegistrarClientePac(pac, [pac](const ContextoPac &ctx) { return std::make_unique<ClienteFalso>(pac, *ctx.db); });
    }
    void TearDown() override
    {
        for (const QString &pac : kPacs)
            RegistrarClientePac(pac, {});
        EstablecerRefrescoConfiguracionPacs({});
        escena = {};
    }
    db::Db &db() { return m_t->db(); }

    std::unique_ptr<test::TestDatabase> m_t;
    test::InstalacionTemporal m_instalacion;
};

TEST_F(Despachador, ListaDePacsEnSuOrden)
{
    struct Caso {
        const char *nombre;
        QList<FilaLista> filas;
        QStringList lista;
    };
    const Caso casos[] = {
        {"vacia", {}, {kPacDFacture}},
        {"solo nombres ajenos o inactivos",
         {{QStringLiteral("SIFEI"), 1, 1}, {QStringLiteral("ATEB"), 0, 2}, {QVariant(QMetaType::fromType<QString>()), 1, 3}},
         {kPacDFacture}},
        {"minusculas y mezcladas en su orden",
         {{QStringLiteral("AteB"), 1, 2}, {QStringLiteral("prodigia"), 1, 1}, {QStringLiteral("dfacture"), 0, 0}},
         {kPacProdigia, kPacAteb}},
        // Equal ranks keep the service's order; a row without rank comes first on both engines.
        {"rangos iguales y nulos",
         {{QStringLiteral("DFACTURE"), 1, 5}, {QStringLiteral("ATEB"), 1, 5}, {QStringLiteral("Prodigia"), 1, nulo()}},
         {kPacProdigia, kPacDFacture, kPacAteb}},
        // The name is upper-cased as stored, not trimmed: with a blank it names none of the three.
        {"blancos alrededor",
         {{QStringLiteral(" ATEB"), 1, 1}, {QStringLiteral("prodigia "), 1, 2}, {QStringLiteral("DFacture"), 1, 3}},
         {kPacDFacture}},
    };
    for (const Caso &c : casos) {
        llenaLista(db(), c.filas);
        EXPECT_EQ(CargarListaPacs(db()), c.lista) << c.nombre;
    }
    // A table that cannot be read leaves the fallback.
    ASSERT_TRUE(db().exec(QStringLiteral("DROP TABLE NUV_MULTIPAC")));
    EXPECT_EQ(CargarListaPacs(db()), QStringList{kPacDFacture});
}

TEST_F(Despachador, IntentosReglasDeParadaYRegistro)
{
    using E = EstadoTimbrado;
    using T = TipoDocumentoPac;
    const QList<FilaLista> atebProdigia{{QStringLiteral("ATEB"), 1, 1}, {QStringLiteral("PRODIGIA"), 1, 2}};
    enum class Doc { Sellado, SinXml, YaTimbrado };
    struct Caso {
        const char *nombre;
        QList<FilaLista> lista;
        QMap<QString, PacFalso> pacs; // registered clients; the others have none
        QStringList sinDireccion = {};
        QStringList sinFila = {};
        QStringList blancoDelante = {}; // PACS names it with a leading blank
        T tipo = T::Cfdi;
        Doc doc = Doc::Sellado;
        bool conRespuesta = true;
        std::function<void(db::Db &)> refresco = {};
        // What follows.
        E estado = E::NoEnviado;
        QStringList llamadas = {};
        int intentos = 0;
        QString proveedor = {};
        QString mensaje = {}; // part of the result's message
        QString error = {};   // part of ERRORTIMBRADO
        QStringList avisos = {};
    };
    const QString recibio = QStringLiteral("pudo quedar timbrado");
    const Caso casos[] = {
        {.nombre = "A no conecta, B timbra",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Rehusa}}, {kPacProdigia, {Hace::Timbra}}},
         .estado = E::Timbrado,
         .llamadas = {"ATEB.timbrar", "PRODIGIA.timbrar"},
         .intentos = 2,
         .proveedor = kPacProdigia},
        {.nombre = "A rechaza con 200: no se prueba otro PAC",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Rechaza}}, {kPacProdigia, {Hace::Timbra}}},
         .estado = E::Rechazado,
         .llamadas = {"ATEB.timbrar"},
         .intentos = 1,
         .proveedor = kPacAteb,
         .mensaje = kRechazo,
         .error = QString(kRechazo).replace(QLatin1Char('\''), QLatin1Char('"'))},
        // A status that is not the PAC's own answer may come from a proxy
        // after the PAC stamped: only its recovery may follow.
        {.nombre = "A contesta HTTP 500: B nunca",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Error500}}, {kPacProdigia, {Hace::Timbra}}},
         .estado = E::Desconocido,
         .llamadas = {"ATEB.timbrar", "ATEB.recuperar"},
         .intentos = 1,
         .proveedor = kPacAteb,
         .mensaje = recibio,
         .error = recibio},
        {.nombre = "A calla y recupera su timbre",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Calla, true}}, {kPacProdigia, {Hace::Timbra}}},
         .estado = E::Timbrado,
         .llamadas = {"ATEB.timbrar", "ATEB.recuperar"},
         .intentos = 1,
         .proveedor = kPacAteb},
        {.nombre = "A calla y no recupera: B nunca",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Calla, false}}, {kPacProdigia, {Hace::Timbra}}},
         .estado = E::Desconocido,
         .llamadas = {"ATEB.timbrar", "ATEB.recuperar"},
         .intentos = 1,
         .proveedor = kPacAteb,
         .mensaje = recibio,
         .error = recibio},
        // The second PAC has no address: it is passed over, never given the first one's.
        {.nombre = "sin direccion",
         .lista = {{QStringLiteral("PRODIGIA"), 1, 1}, {QStringLiteral("ATEB"), 1, 2}},
         .pacs = {{kPacProdigia, {Hace::Rehusa}}, {kPacAteb, {Hace::Timbra}}},
         .sinDireccion = {kPacAteb},
         .estado = E::NoEnviado,
         .llamadas = {"PRODIGIA.timbrar", "PRODIGIA.timbrar"},
         .intentos = 4,
         .proveedor = kPacAteb,
         .mensaje = QStringLiteral("El PAC ATEB no tiene configurada la dirección"),
         .error = QStringLiteral("El PAC ATEB no tiene configurada la dirección")},
        {.nombre = "sin fila en PACS",
         .lista = {{QStringLiteral("DFACTURE"), 1, 1}, {QStringLiteral("PRODIGIA"), 1, 2}},
         .pacs = {{kPacDFacture, {Hace::Timbra}}, {kPacProdigia, {Hace::Timbra}}},
         .sinFila = {kPacDFacture},
         .estado = E::Timbrado,
         .llamadas = {"PRODIGIA.timbrar"},
         .intentos = 2,
         .proveedor = kPacProdigia},
        // Trailing blanks are ignored as the server compared texts; a leading one is another name.
        {.nombre = "blanco delante en PACS: sin fila",
         .lista = {{QStringLiteral("DFACTURE"), 1, 1}, {QStringLiteral("PRODIGIA"), 1, 2}},
         .pacs = {{kPacDFacture, {Hace::Timbra}}, {kPacProdigia, {Hace::Timbra}}},
         .blancoDelante = {kPacDFacture},
         .estado = E::Timbrado,
         .llamadas = {"PRODIGIA.timbrar"},
         .intentos = 2,
         .proveedor = kPacProdigia},
        {.nombre = "sin cliente registrado",
         .lista = atebProdigia,
         .pacs = {{kPacProdigia, {Hace::Timbra}}},
         .estado = E::Timbrado,
         .llamadas = {"PRODIGIA.timbrar"},
         .intentos = 2,
         .proveedor = kPacProdigia},
        {.nombre = "un solo PAC inalcanzable",
         .lista = {{QStringLiteral("prodigia"), 1, 1}},
         .pacs = {{kPacProdigia, {Hace::Rehusa}}},
         .estado = E::NoEnviado,
         .llamadas = {"PRODIGIA.timbrar", "PRODIGIA.timbrar", "PRODIGIA.timbrar", "PRODIGIA.timbrar"},
         .intentos = 4,
         .proveedor = kPacProdigia,
         .error = QStringLiteral("No se pudo conectar")},
        {.nombre = "lista vacia: DFACTURE",
         .lista = {},
         .pacs = {{kPacDFacture, {Hace::Rehusa}}},
         .estado = E::NoEnviado,
         .llamadas = {"DFACTURE.timbrar", "DFACTURE.timbrar", "DFACTURE.timbrar", "DFACTURE.timbrar"},
         .intentos = 4,
         .proveedor = kPacDFacture,
         .error = QStringLiteral("No se pudo conectar")},
        {.nombre = "la configuracion se refresca antes de leer la lista",
         .lista = {},
         .pacs = {{kPacAteb, {Hace::Timbra}}, {kPacDFacture, {Hace::Timbra}}},
         .refresco = [](db::Db &d) { llenaLista(d, {{QStringLiteral("ATEB"), 1, 1}}); },
         .estado = E::Timbrado,
         .llamadas = {"ATEB.timbrar"},
         .intentos = 1,
         .proveedor = kPacAteb},
        {.nombre = "QR fallido tras el timbre",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::TimbraSinQr}}, {kPacProdigia, {Hace::Timbra}}},
         .estado = E::Timbrado,
         .llamadas = {"ATEB.timbrar"},
         .intentos = 1,
         .proveedor = kPacAteb,
         .error = QStringLiteral("Error al generar imagen CBB"),
         .avisos = {QStringLiteral("Error al generar imagen CBB")}},
        {.nombre = "timbre guardado aunque el cliente diga que fallo",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::GuardaYRechaza}}, {kPacProdigia, {Hace::Timbra}}},
         .estado = E::Timbrado,
         .llamadas = {"ATEB.timbrar"},
         .intentos = 1,
         .proveedor = kPacAteb,
         .avisos = {QStringLiteral("Encode Error")}},
        {.nombre = "ya timbrado: nada se envia",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Timbra}}},
         .doc = Doc::YaTimbrado,
         .estado = E::Timbrado},
        {.nombre = "sin XML sellado: nada se envia",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Timbra}}},
         .doc = Doc::SinXml,
         .mensaje = QStringLiteral("no tiene guardado su XML sellado")},
        // Prodigia is sent the empty document and its answer decides; no
        // other PAC is sent anything.
        {.nombre = "sin XML sellado: PRODIGIA lo recibe vacio",
         .lista = {{QStringLiteral("PRODIGIA"), 1, 1}, {QStringLiteral("ATEB"), 1, 2}},
         .pacs = {{kPacProdigia, {Hace::Rechaza}}, {kPacAteb, {Hace::Timbra}}},
         .doc = Doc::SinXml,
         .estado = E::Rechazado,
         .llamadas = {"PRODIGIA.timbrar"},
         .intentos = 1,
         .proveedor = kPacProdigia,
         .mensaje = kRechazo},
        {.nombre = "retencion sin XML sellado: tras PRODIGIA ningun otro",
         .lista = {{QStringLiteral("PRODIGIA"), 1, 1}, {QStringLiteral("ATEB"), 1, 2}},
         .pacs = {{kPacProdigia, {Hace::Rechaza}}, {kPacAteb, {Hace::Timbra}}},
         .tipo = T::Retenciones,
         .doc = Doc::SinXml,
         .conRespuesta = false,
         .estado = E::Rechazado,
         .llamadas = {"PRODIGIA.timbrar"},
         .intentos = 1,
         .mensaje = kRechazo},
        {.nombre = "retencion rechazada por el unico PAC",
         .lista = {{QStringLiteral("PRODIGIA"), 1, 1}},
         .pacs = {{kPacProdigia, {Hace::Rechaza}}},
         .tipo = T::Retenciones,
         .conRespuesta = false,
         .estado = E::Rechazado,
         .llamadas = {"PRODIGIA.timbrar", "PRODIGIA.timbrar", "PRODIGIA.timbrar", "PRODIGIA.timbrar"},
         .intentos = 4,
         .mensaje = kRechazo},
        // Every PAC checks the certificate and the date: after 303 or 305
        // no other PAC is asked, not even for a withholding receipt.
        {.nombre = "retencion rechazada con 305: ningun otro PAC",
         .lista = {{QStringLiteral("PRODIGIA"), 1, 1}, {QStringLiteral("ATEB"), 1, 2}},
         .pacs = {{kPacProdigia, {.hace = Hace::Rechaza, .codigo = QStringLiteral("305")}}, {kPacAteb, {Hace::Timbra}}},
         .tipo = T::Retenciones,
         .conRespuesta = false,
         .estado = E::Rechazado,
         .llamadas = {"PRODIGIA.timbrar"},
         .intentos = 1,
         .mensaje = QStringLiteral("está fuera de la vigencia del certificado")},
        {.nombre = "retencion rechazada con 303: ningun otro PAC",
         .lista = {{QStringLiteral("ATEB"), 1, 1}, {QStringLiteral("PRODIGIA"), 1, 2}},
         .pacs = {{kPacAteb, {.hace = Hace::Rechaza, .codigo = QStringLiteral("303")}}, {kPacProdigia, {Hace::Timbra}}},
         .tipo = T::Retenciones,
         .conRespuesta = false,
         .estado = E::Rechazado,
         .llamadas = {"ATEB.timbrar"},
         .intentos = 1,
         .mensaje = QStringLiteral("Ningún PAC lo timbraría")},
        // Out of the 72 hours is told in the program's words; another PAC
        // may still be tried for a withholding receipt, as for any refusal.
        {.nombre = "retencion rechazada con 401",
         .lista = {{QStringLiteral("ATEB"), 1, 1}, {QStringLiteral("PRODIGIA"), 1, 2}},
         .pacs = {{kPacAteb, {.hace = Hace::Rechaza, .codigo = QStringLiteral("401")}}, {kPacProdigia, {Hace::Timbra}}},
         .tipo = T::Retenciones,
         .conRespuesta = false,
         .estado = E::Timbrado,
         .llamadas = {"ATEB.timbrar", "PRODIGIA.timbrar"},
         .intentos = 2},
        {.nombre = "el registro del intento falla: se detiene",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Rehusa, false, true}}, {kPacProdigia, {Hace::Timbra}}},
         .estado = E::NoEnviado,
         .llamadas = {"ATEB.timbrar"},
         .intentos = 1,
         .mensaje = QStringLiteral("No se pudo registrar el intento")},
        {.nombre = "el registro falla tras el timbre: timbrado",
         .lista = atebProdigia,
         .pacs = {{kPacAteb, {Hace::Timbra, false, true}}},
         .estado = E::Timbrado,
         .llamadas = {"ATEB.timbrar"},
         .intentos = 1},
    };

    // Sealed bytes with text outside ASCII: what is sent is exactly what is stored.
    auto xmlDe = [](int folio) {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cfdi:Comprobante Folio=\"%1\" "
                              "Nombre=\"COMPAÑÍA ÑANDÚ\"/>")
            .arg(folio)
            .toUtf8();
    };
    int folio = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ++folio;
        escena = {};
        escena.pacs = c.pacs;
        for (const QString &pac : kPacs)
            if (!c.pacs.contains(pac))
                RegistrarClientePac(pac, {});
            else
                RegistrarClientePac(pac, [pac](const ContextoPac &ctx) { return std::make_unique<ClienteFalso>(pac, *ctx.db); });
        EstablecerRefrescoConfiguracionPacs(c.refresco ? [r = c.refresco](const ContextoPac &ctx) { r(*ctx.db); }
                                                       : RefrescoConfiguracionPacs{});

        llenaLista(db(), c.lista);
        // PACS names as the service may write them: any case, padded.
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM PACS")));
        for (const QString &pac : kPacs) {
            if (c.sinFila.contains(pac))
                continue;
            ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO PACS (PAC, URLSOAP, URLPOST, URLSOAPRET, URLPOSTRET, USUARIOPAC, "
                                                 "PASSWORDPAC) VALUES (?, ?, ?, ?, ?, 'usuario', 'no-debe-verse')"),
                                  {c.blancoDelante.contains(pac) ? QLatin1Char(' ') + pac : pac.toLower() + QLatin1Char(' '), soapAction(pac, T::Cfdi), endpoint(pac, T::Cfdi), soapAction(pac, T::Retenciones),
                                   endpoint(pac, T::Retenciones)}))
                << db().lastError().toStdString();
            if (c.sinDireccion.contains(pac))
                ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PACS SET URLPOST = NULL, URLPOSTRET = NULL WHERE UPPER(RTRIM(PAC)) = ?"),
                                      {pac}));
        }
        const QByteArray xml = xmlDe(folio);
        const QString uuidPrevio = c.doc == Doc::YaTimbrado ? QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427") : QString();
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID, XMLSELLADO) VALUES (?, ?, ?, ?)"),
                              {folio, kSerie, uuidPrevio, c.doc == Doc::SinXml ? QString() : QString::fromUtf8(xml)}))
            << db().lastError().toStdString();
        if (c.conRespuesta)
            ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) VALUES (?, ?)"), {kSerie, folio}));

        ContextoPac ctx;
        ctx.db = &db();
        const ResultadoTimbrado r = c.tipo == T::Cfdi ? TimbrarMultiPac(ctx, kSerie, folio)
                                                      : TimbrarRetencionesMultiPac(ctx, kSerie, folio);
        if (db().tableExists(QStringLiteral("DATOS_RESPONSE_X")))
            ASSERT_TRUE(db().exec(QStringLiteral("ALTER TABLE DATOS_RESPONSE_X RENAME TO DATOS_RESPONSE")));

        EXPECT_EQ(r.estado, c.estado) << r.mensaje.toStdString();
        QStringList llamadas;
        for (const Llamada &l : escena.llamadas) {
            llamadas << l.que;
            const QString pac = l.que.section(QLatin1Char('.'), 0, 0);
            EXPECT_EQ(l.solicitud.xmlSellado, c.doc == Doc::SinXml ? QByteArray() : xml);
            EXPECT_EQ(l.solicitud.endpoint, endpoint(pac, c.tipo));
            EXPECT_EQ(l.solicitud.soapAction, soapAction(pac, c.tipo));
            EXPECT_EQ(l.solicitud.tipo, c.tipo);
            EXPECT_EQ(l.solicitud.serie, kSerie);
            EXPECT_EQ(l.solicitud.folio, folio);
        }
        EXPECT_EQ(llamadas, c.llamadas);
        EXPECT_EQ(r.intentos, c.intentos);
        EXPECT_TRUE(r.mensaje.contains(c.mensaje)) << r.mensaje.toStdString();
        EXPECT_FALSE(r.mensaje.contains(QStringLiteral("no-debe-verse")));
        EXPECT_EQ(r.avisos, c.avisos);

        const QString uuid =
            db().scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {kSerie, folio}).toString();
        EXPECT_EQ(r.timbrado(), !uuid.isEmpty());
        if (r.timbrado())
            EXPECT_EQ(r.uuid, uuid);

        db::Query q = db().query(QStringLiteral("SELECT PROVEEDORTIMBRADO, ERRORTIMBRADO FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"),
                                 {kSerie, folio});
        ASSERT_TRUE(q.ok()) << q.error().toStdString();
        EXPECT_EQ(q.next(), c.conRespuesta) << "the dispatch never makes a row";
        if (c.conRespuesta) {
            EXPECT_EQ(q.text(QStringLiteral("PROVEEDORTIMBRADO")), c.proveedor);
            const QString error = q.text(QStringLiteral("ERRORTIMBRADO"));
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
            EXPECT_FALSE(error.contains(QLatin1Char('\''))) << error.toStdString();
            if (!c.proveedor.isEmpty())
                EXPECT_EQ(r.pac, c.proveedor);
        }
    }
}

// A document a PAC may hold a stamp of goes to that PAC alone until it says,
// whatever happens in between: the request without an answer, the same PAC
// refusing the connection, a stamp that could not be stored, the program
// ending. The mark lives with the document, not in the text of the last try.
TEST_F(Despachador, QuizaTimbradoSoloVuelveAlPacQueLoRecibio)
{
    llenaLista(db(), {{kPacDFacture, 1, 1}, {kPacAteb, 1, 2}, {kPacProdigia, 1, 3}});
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM PACS")));
    for (const QString &pac : kPacs)
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO PACS (PAC, URLSOAP, URLPOST) VALUES (?, ?, ?)"),
                              {pac, soapAction(pac, TipoDocumentoPac::Cfdi), endpoint(pac, TipoDocumentoPac::Cfdi)}));
    int folio = 100;
    auto documento = [&] {
        ++folio;
        EXPECT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID, XMLSELLADO) VALUES (?, ?, '', ?)"),
                              {folio, kSerie, QStringLiteral("<cfdi:Comprobante Folio=\"%1\"/>").arg(folio)}));
        EXPECT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) VALUES (?, ?)"), {kSerie, folio}));
    };
    ContextoPac ctx;
    ctx.db = &db();
    // Each step: what the PACs do, what the dispatch ends in, who was asked.
    struct Paso {
        QMap<QString, PacFalso> pacs;
        EstadoTimbrado estado;
        QStringList llamadas;
        QString pendiente; // the PAC the document waits on afterwards
    };
    const PacFalso timbra{Hace::Timbra};
    const struct {
        const char *nombre;
        QList<Paso> pasos;
    } casos[] = {
        {"sin recuperacion: calla, luego rehusa la conexion, luego responde",
         {{{{kPacDFacture, {Hace::Calla, false, false, true}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.timbrar"}, kPacDFacture},
          {{{kPacDFacture, {Hace::Rehusa, false, false, true}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.timbrar"}, kPacDFacture},
          {{{kPacDFacture, {Hace::Rehusa, false, false, true}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.timbrar"}, kPacDFacture},
          {{{kPacDFacture, {Hace::Timbra, false, false, true}}, {kPacAteb, timbra}},
           EstadoTimbrado::Timbrado, {"DFACTURE.timbrar"}, {}}}},
        // Its refusal of the same document sent again (any code) says
        // nothing of the first request.
        {"sin recuperacion: su rechazo del reenvio no libera el documento",
         {{{{kPacDFacture, {Hace::Calla, false, false, true}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.timbrar"}, kPacDFacture},
          {{{kPacDFacture, {Hace::Rechaza, false, false, true, false, QStringLiteral("401")}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.timbrar"}, kPacDFacture},
          {{{kPacDFacture, {Hace::Rechaza, false, false, true}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.timbrar"}, kPacDFacture}}},
        {"el timbre llego y no se guardo: se recupera del mismo PAC",
         {{{{kPacDFacture, {Hace::NoGuarda}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.timbrar", "DFACTURE.recuperar"}, kPacDFacture},
          {{{kPacDFacture, {Hace::Rehusa}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.recuperar"}, kPacDFacture},
          {{{kPacDFacture, {Hace::Rehusa, true}}, {kPacAteb, timbra}},
           EstadoTimbrado::Timbrado, {"DFACTURE.recuperar"}, {}}}},
        {"la recuperacion niega el timbre: el documento sale de nuevo",
         {{{{kPacDFacture, {Hace::Calla}}, {kPacAteb, timbra}},
           EstadoTimbrado::Desconocido, {"DFACTURE.timbrar", "DFACTURE.recuperar"}, kPacDFacture},
          {{{kPacDFacture, {Hace::Rehusa, false, false, false, true}}, {kPacAteb, timbra}},
           EstadoTimbrado::Timbrado, {"DFACTURE.recuperar", "DFACTURE.timbrar", "ATEB.timbrar"}, {}}}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        documento();
        int n = 0;
        for (const Paso &p : c.pasos) {
            SCOPED_TRACE(++n);
            escena = {};
            escena.pacs = p.pacs;
            const ResultadoTimbrado r = TimbrarMultiPac(ctx, kSerie, folio);
            EXPECT_EQ(r.estado, p.estado) << r.mensaje.toStdString();
            QStringList llamadas;
            for (const Llamada &l : escena.llamadas)
                llamadas << l.que;
            EXPECT_EQ(llamadas, p.llamadas);
            EXPECT_EQ(PacQuizaTimbro(db(), kSerie, folio), p.pendiente);
            if (r.estado == EstadoTimbrado::Desconocido)
                EXPECT_TRUE(r.mensaje.contains(QStringLiteral("pudo quedar timbrado"))) << r.mensaje.toStdString();
        }
    }

    // A request that never came back because the program ended: the mark was
    // written before it left, so the next dispatch asks that PAC only.
    documento();
    struct Muere : ClientePac {
        QString nombre() const override { return kPacDFacture; }
        ResultadoTimbrado timbrar(const SolicitudTimbrado &) override { throw std::runtime_error("killed"); }
    };
    RegistrarClientePac(kPacDFacture, [](const ContextoPac &) { return std::make_unique<Muere>(); });
    EXPECT_THROW(TimbrarMultiPac(ctx, kSerie, folio), std::runtime_error);
    EXPECT_EQ(PacQuizaTimbro(db(), kSerie, folio), kPacDFacture);
    RegistrarClientePac(kPacDFacture, {});
    escena = {};
    escena.pacs = {{kPacAteb, timbra}};
    const ResultadoTimbrado r = TimbrarMultiPac(ctx, kSerie, folio);
    EXPECT_EQ(r.estado, EstadoTimbrado::Desconocido);
    EXPECT_TRUE(escena.llamadas.isEmpty());
    EXPECT_TRUE(r.mensaje.contains(QStringLiteral("Esta versión no tiene un cliente para el PAC DFACTURE"))) << r.mensaje.toStdString();
}

// The rows a generation leaves open for the stamping reach the disk with
// the mark of the request that goes out, before it leaves, or alone before
// anything else where none goes out or the stamping uses another
// connection; a commit that fails sends nothing and is told.
TEST_F(Despachador, LasFilasAbiertasSeConfirmanConLaMarcaOAntes)
{
    llenaLista(db(), {{kPacAteb, 1, 1}});
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM PACS")));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO PACS (PAC, URLSOAP, URLPOST) VALUES (?, ?, ?)"),
                          {kPacAteb, soapAction(kPacAteb, TipoDocumentoPac::Cfdi), endpoint(kPacAteb, TipoDocumentoPac::Cfdi)}));
    std::unique_ptr<db::Db> otra = m_t->openAnother();
    ASSERT_TRUE(otra && otra->use(db().currentDatabase()));
    // The row as another workstation reads it: none, or its mark.
    const auto visto = [&](int folio) -> std::optional<QString> {
        db::Query q = otra->query(QStringLiteral("SELECT PACPENDIENTE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                                  {kSerie, folio});
        EXPECT_TRUE(q.ok()) << q.error().toStdString();
        if (!q.next())
            return std::nullopt;
        return q.text(QStringLiteral("PACPENDIENTE"));
    };
    enum class Fila { Nueva, Timbrada, Pendiente };
    const struct {
        const char *nombre;
        Fila fila;
        bool conCliente;
        bool otraConexion;
        bool fallaGuardado;
        EstadoTimbrado estado;
        QStringList llamadas;
        QString marcaAlLlamar; // the mark the request finds on the disk
    } casos[] = {
        {"nueva: con la marca de su peticion", Fila::Nueva, true, false, false, EstadoTimbrado::Rechazado, {"ATEB.timbrar"},
         kPacAteb},
        {"sin cliente: sola, sin marca", Fila::Nueva, false, false, false, EstadoTimbrado::NoEnviado, {}, {}},
        {"ya timbrada: sola", Fila::Timbrada, true, false, false, EstadoTimbrado::Timbrado, {}, {}},
        {"un PAC puede tenerla: sola, antes de preguntarle", Fila::Pendiente, true, false, false,
         EstadoTimbrado::Desconocido, {"ATEB.recuperar"}, kPacAteb},
        {"el timbrado usa otra conexion: antes de leer", Fila::Nueva, true, true, false, EstadoTimbrado::Rechazado,
         {"ATEB.timbrar"}, kPacAteb},
        {"el guardado falla: nada sale", Fila::Nueva, true, false, true, EstadoTimbrado::NoEnviado, {}, {}},
    };
    int folio = 200;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ++folio;
        escena = {};
        escena.pacs = {{kPacAteb, {Hace::Rechaza}}};
        RegistrarClientePac(kPacAteb, c.conCliente ? FabricaClientePac([](const ContextoPac &ctx) {
            return std::make_unique<ClienteFalso>(kPacAteb, *ctx.db);
        })
                                                   : FabricaClientePac{});
        std::optional<QString> alLlamar;
        escena.alLlamar = [&](const QString &) { alLlamar = visto(folio); };
        std::optional<db::Transaction> tx(std::in_place, db());
        ASSERT_TRUE(tx->ok()) << db().lastError().toStdString();
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID, XMLSELLADO, PACPENDIENTE) "
                                             "VALUES (?, ?, ?, '<x/>', ?)"),
                              {folio, kSerie, c.fila == Fila::Timbrada ? QStringLiteral("1B4E28BA-2FA1-11D2-883F-0016D3CCA427") : QString(),
                               c.fila == Fila::Pendiente ? QVariant(kPacAteb) : QVariant(QMetaType::fromType<QString>())}));
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO) VALUES (?, ?)"), {kSerie, folio}));
        if (c.fallaGuardado) {
            // A step inside it failed: the whole of it rolls back.
            ASSERT_TRUE(db().begin());
            db().rollback();
        }
        ResultadoTimbrado r;
        bool confirmada = false;
        {
            EscrituraAntesDelTimbrado escritura(db(), *tx);
            ContextoPac ctx;
            ctx.db = c.otraConexion ? otra.get() : &db();
            r = TimbrarMultiPac(ctx, kSerie, folio);
            EXPECT_FALSE(db().inTransaction()) << "committed before the dispatch ended";
            confirmada = escritura.confirmar();
        }
        EXPECT_EQ(confirmada, !c.fallaGuardado);
        EXPECT_EQ(r.estado, c.estado) << r.mensaje.toStdString();
        QStringList llamadas;
        for (const Llamada &l : escena.llamadas)
            llamadas << l.que;
        EXPECT_EQ(llamadas, c.llamadas);
        if (!c.llamadas.isEmpty())
            EXPECT_EQ(alLlamar, std::optional<QString>(c.marcaAlLlamar));
        if (c.fallaGuardado) {
            EXPECT_FALSE(visto(folio).has_value());
            EXPECT_TRUE(r.mensaje.contains(QStringLiteral("No se envió"))) << r.mensaje.toStdString();
        } else {
            EXPECT_TRUE(visto(folio).has_value());
        }
    }
}

// Before the first configuration download PACS is empty: a client with an
// address of its own is still asked, and a PAC without any says why.
TEST_F(Despachador, SinFilaEnPacsUnClienteConDireccionPropiaTimbra)
{
    llenaLista(db(), {});
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM PACS")));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID, XMLSELLADO) VALUES (1, ?, '', '<x/>')"),
                          {kSerie}));
    struct Propio : ClienteFalso {
        using ClienteFalso::ClienteFalso;
        bool direccionPropia() const override { return true; }
    };
    ContextoPac ctx;
    ctx.db = &db();
    escena.pacs = {{kPacDFacture, {Hace::Rehusa}}};
    RegistrarClientePac(kPacDFacture, [](const ContextoPac &c) { return std::make_unique<ClienteFalso>(kPacDFacture, *c.db); });
    ResultadoTimbrado r = TimbrarMultiPac(ctx, kSerie, 1);
    EXPECT_TRUE(escena.llamadas.isEmpty());
    EXPECT_TRUE(r.mensaje.contains(QStringLiteral("El PAC DFACTURE no tiene configurada la dirección"))) << r.mensaje.toStdString();

    escena.pacs = {{kPacDFacture, {Hace::Timbra}}};
    RegistrarClientePac(kPacDFacture, [](const ContextoPac &c) { return std::make_unique<Propio>(kPacDFacture, *c.db); });
    r = TimbrarMultiPac(ctx, kSerie, 1);
    EXPECT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
    ASSERT_EQ(escena.llamadas.size(), 1);
    EXPECT_TRUE(escena.llamadas.first().solicitud.endpoint.isEmpty());
}

// The user's statement that a PAC holds no stamp frees the document only
// from that PAC's mark, this release's or an older one's, and is recorded
// with the user and the moment; the next dispatch sends it afresh.
TEST_F(Despachador, LaDeclaracionDelUsuarioSoloLiberaDelPacQueLoTiene)
{
    llenaLista(db(), {{kPacDFacture, 1, 1}, {kPacAteb, 1, 2}});
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM PACS")));
    for (const QString &pac : {kPacDFacture, kPacAteb})
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO PACS (PAC, URLSOAP, URLPOST) VALUES (?, ?, ?)"),
                              {pac, soapAction(pac, TipoDocumentoPac::Cfdi), endpoint(pac, TipoDocumentoPac::Cfdi)}));
    const QDateTime ahora(QDate(2025, 3, 9), QTime(18, 30, 15), QTimeZone::utc());
    const QString usuario = QStringLiteral("ADMIN");
    struct {
        qint32 folio;
        const char *marca;
        const char *proveedor;
        QString error;
    } casos[] = {{201, "DFACTURE", nullptr, {}},
                 {202, nullptr, "DFACTURE", kMsgQuizaTimbradoAnterior.arg(kPacDFacture, kSerie + QStringLiteral("202"))}};
    for (const auto &c : casos) {
        SCOPED_TRACE(c.folio);
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, UUID, XMLSELLADO, PACPENDIENTE) "
                                             "VALUES (?, ?, '', '<x/>', ?)"),
                              {c.folio, kSerie, c.marca ? QVariant(QString::fromLatin1(c.marca)) : QVariant()}));
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO DATOS_RESPONSE (SERIE, FOLIO, PROVEEDORTIMBRADO, ERRORTIMBRADO) "
                                             "VALUES (?, ?, ?, ?)"),
                              {kSerie, c.folio, c.proveedor ? QVariant(QString::fromLatin1(c.proveedor)) : QVariant(), c.error}));
        ASSERT_EQ(PacQuizaTimbro(db(), kSerie, c.folio), kPacDFacture);

        QString e;
        EXPECT_FALSE(DeclararSinTimbre(db(), kSerie, c.folio, kPacAteb, usuario, ahora, &e));
        EXPECT_FALSE(e.isEmpty());
        EXPECT_EQ(PacQuizaTimbro(db(), kSerie, c.folio), kPacDFacture);

        ASSERT_TRUE(DeclararSinTimbre(db(), kSerie, c.folio, kPacDFacture, usuario, ahora, &e)) << e.toStdString();
        EXPECT_TRUE(PacQuizaTimbro(db(), kSerie, c.folio).isEmpty());
        db::Query q = db().query(QStringLiteral("SELECT PACSINTIMBRE, SINTIMBREUSUARIO, SINTIMBREFECHA FROM DATOSELECTRONICA "
                                                "WHERE SERIE = ? AND FOLIO = ?"),
                                 {kSerie, c.folio});
        ASSERT_TRUE(q.ok() && q.next());
        EXPECT_EQ(q.text(QStringLiteral("PACSINTIMBRE")), kPacDFacture);
        EXPECT_EQ(q.text(QStringLiteral("SINTIMBREUSUARIO")), usuario);
        // Central Mexico's wall time, as the PACs date their stamps.
        EXPECT_EQ(q.dateTime(QStringLiteral("SINTIMBREFECHA")), QDateTime(QDate(2025, 3, 9), QTime(12, 30, 15)));
        q = db::Query();

        escena = {};
        escena.pacs = {{kPacDFacture, {Hace::Timbra}}, {kPacAteb, {Hace::Timbra}}};
        const ResultadoTimbrado r = TimbrarMultiPac(ContextoPac{.db = &db()}, kSerie, c.folio);
        EXPECT_EQ(r.estado, EstadoTimbrado::Timbrado) << r.mensaje.toStdString();
        ASSERT_EQ(escena.llamadas.size(), 1);
        EXPECT_EQ(escena.llamadas[0].que, QStringLiteral("DFACTURE.timbrar"));
        // Stamped: nothing left to declare.
        EXPECT_FALSE(DeclararSinTimbre(db(), kSerie, c.folio, kPacDFacture, usuario, ahora, &e));
    }
}

} // namespace
