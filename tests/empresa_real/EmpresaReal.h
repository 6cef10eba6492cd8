#pragma once
// A company database made the way a user makes one: the central and the
// company database through the program's own schema chain, the SAT
// catalogues through the catalogue import, the issuer and its branch through
// the company data model, series through the series editor with a seal
// certificate made for the run, a customer and articles through their
// editors, and documents through the capture model and its save.

#include "TestCsd.h"
#include "cfdi40/Generacion40.h"
#include "invoicing/Documento.h"
#include "lines/LineaDocumento.h"
#include "platform/db/Db.h"
#include "shell/main/Permisos.h"
#include "signing/db/RegistroSeries.h"

#include <QByteArray>
#include <QDateTime>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace nuv::test {

// Points the installation's settings and data folders (key files, copies of
// the series' keys) at a temporary folder while it lives, or at the given
// folders (those of an installation the program made).
class InstalacionTemporal {
public:
    explicit InstalacionTemporal(const QString &config = {}, const QString &datos = {});
    ~InstalacionTemporal();
    InstalacionTemporal(const InstalacionTemporal &) = delete;
    InstalacionTemporal &operator=(const InstalacionTemporal &) = delete;
    QString carpeta() const { return m_dir.path(); }
    QString carpetaDatos() const { return m_carpetaDatos; }
    QString carpetaConfig() const { return m_carpetaConfig; }
    // Its own folders, with nothing in them yet.
    bool nueva() const;

private:
    QTemporaryDir m_dir;
    QString m_carpetaDatos, m_carpetaConfig;
    QByteArray m_config, m_datos;
    bool m_habiaConfig = false, m_habiaDatos = false;
};

// The issuer's seal certificate, valid today, SAT subject layout, made once
// per run in a folder of its own (the same bytes for every database).
const CsdFiles &csdEmisor();

// Runs the main window's whole chain on a database and returns what it said.
QStringList CorreCadenaEsquema(db::Db &db, const QString &base);

// Company database 1 as the program creates it (its tables and first user),
// brought up to date by the chain and left current. No central database.
bool CreaBaseEmpresa(db::Db &db, QString *error);

// The central database and company database 1 of a new installation, both
// brought up to date by the chain; the company database is left current.
bool CreaBasesNuevas(db::Db &db, const db::ConnectionSettings &conexion, QString *error);

// Imports the SAT catalogues of CFDI 4.0 from a small template workbook made
// from the SAT's CSV files (a few product keys and postal codes).
bool ImportaCatalogosSat(db::Db &db, QString *error);

class EmpresaReal {
public:
    static inline const QString kUsuario = QStringLiteral("ADMIN");
    static inline const QString kEquipo = QStringLiteral("CAJA1");
    static inline const QString kRfcEmisor = QStringLiteral("EKU9003173C9");
    static inline const QString kNombreEmisor = QStringLiteral("ESCUELA KEMPER URGATE");
    static inline const QString kRfcCliente = QStringLiteral("URE180429TM6");
    static inline const QString kCpSucursal = QStringLiteral("06300");

    // Everything up to the articles: databases, catalogues, issuer and
    // branch, series A (invoices), NC (credit notes) and T (transfers), the
    // customer and articles SERV-1 and TOR-1 (IVA 16 %) and HON-1 (IVA 16 %,
    // ISR withheld 10 %).
    // False with the reason when a step failed. The first company of the
    // process is made step by step; a test after it on a new installation
    // gets a copy of it (databases, settings and data folders).
    bool crear(db::Db &db, const db::ConnectionSettings &conexion, QString *error);

    EmpresaReal() = default;
    // What the program wrote into the series' folder (its CFDI and PDFs)
    // stays under the build's test output, for the checks of generated files.
    ~EmpresaReal();
    EmpresaReal(const EmpresaReal &) = delete;
    EmpresaReal &operator=(const EmpresaReal &) = delete;
    // On the settings and data folders of an installation the program made.
    EmpresaReal(const QString &carpetaConfig, const QString &carpetaDatos) : m_instalacion(carpetaConfig, carpetaDatos) {}
    // Works on a company database that already exists (current on `db`).
    bool usar(db::Db &db, QString *error);

    db::Db &db() const { return *m_db; }
    signing::RegistroSeries &registro() const { return *m_registro; }
    QString carpetaPrograma() const { return m_instalacion.carpetaDatos(); }
    // Output folder of the series, ending in '/'.
    QString salida() const { return m_salida.path() + QLatin1Char('/'); }

    // Steps of crear(), usable one by one.
    bool guardaEmpresa(QString *error);
    bool agregaSerie(const QString &serie, const QString &tipo, QString *error);
    // A second branch as the data migration of a multi-branch installation
    // brings it: a copy of branch 1's row under another number and address
    // (and city, when one is given).
    bool migraSucursal(const QString &sucursal, QString *error, const QString &ciudad = {});
    // The series window in Modify mode, its branch box set to `sucursal`.
    bool mueveSerie(const QString &serie, const QString &sucursal, QString *error);
    bool agregaCliente(const QString &nombre, const QString &rfc, const QString &cp, const QString &regimen,
                       QString *error);
    bool agregaArticulo(const QString &clave, const QString &descripcion, const QString &precio,
                        const QString &claveProdServ, const QString &claveUnidad, QString *error,
                        bool retieneIsr = false);
    // The same with the article's own tax rows (object of tax "02").
    bool agregaArticulo(const QString &clave, const QString &descripcion, const QString &precio,
                        const QString &claveProdServ, const QString &claveUnidad,
                        const QList<lines::ImpuestoLinea> &impuestos, QString *error);

    struct Linea {
        QString articulo;
        QString cantidad;
        QString precio; // empty: the article's price
        // Customs rows typed on the line dialog's customs tab (office by
        // its description, as the list shows it).
        QList<lines::AduanaLinea> aduanas = {};
    };
    struct Captura {
        QString documento = invoicing::kFactura;
        QString sucursal = QStringLiteral("1");
        QString serie; // empty: the first series of the document type
        QString rfcCliente = kRfcCliente;
        QString moneda = QStringLiteral("MXN");
        QString tipoCambio = QStringLiteral("1");
        QString formaPago = QStringLiteral("03");
        QString metodoPago = QStringLiteral("PUE");
        QString usoCFDI = QStringLiteral("G03");
        QList<Linea> lineas;
        QList<invoicing::Relacionado> relacionados; // relation type as a key
        QString periodicidad, meses; // keys, global invoice
        int anio = 0;
        // The complement chosen in the window ("CARTA PORTE") with its
        // version, and the temporary folio its capture staged under.
        QString complementos, versionCartaPorte;
        qint64 folioTempCP = 0;
        qint64 folioTempIEDU = 0; // private education staged under the user
        // Local taxes, INE and used vehicles staged under the user.
        qint64 folioTempImpLocales = 0, folioTempINE = 0, folioTempVehiculoUsado = 0;
        qint64 folioTempCE = 0;   // foreign trade staged under the user
        QString versionCCE;
        // Last touches a user makes in the window before the checks (a
        // foreign receiver, the export key).
        std::function<void(invoicing::DocumentoCaptura &)> ajustar;
        // The pre-seal checks of Generate on the saved rows. Off for a
        // preview (already inside its own rolled-back transaction) and for a
        // complement the 4.0 writer does not carry yet.
        bool ensayar = true;
        // Order data of the customer installation that has it: the key this
        // user's capture staged under (0: none).
        bool clienteCorvalo = false;
        qint64 folioTempInfoCorvalo = 0;
        int modoOperacion = 1; // 1 generate, 2 preview
        // The moment of the save (UTC); the document's date follows from it.
        QDateTime ahoraUtc = QDateTime(QDate(2025, 3, 5), QTime(18, 0, 0), Qt::UTC);
    };
    struct Guardado {
        QString serie;
        qint64 folio = 0;
    };
    // The documents the end-to-end tests walk: an invoice of two lines, a
    // credit note related to an earlier CFDI, a transfer.
    static Captura capturaFactura();
    static Captura capturaNotaCredito();
    static Captura capturaTraslado();

    // Captures the document as the capture window does (lines through the
    // line hand-over, totals, checks) and saves it. folio 0 and the reason
    // in *error when it was refused.
    Guardado captura(const Captura &c, QString *error);

    // Generation as the capture window runs it after the save.
    cfdi40::ResultadoGeneracion genera(const Guardado &g,
                                       cfdi40::ModoGeneracion modo = cfdi40::ModoGeneracion::Generar,
                                       const cfdi40::GanchosGeneracion &ganchos = {}) const;

private:
    bool crearDesdeCero(db::Db &db, const db::ConnectionSettings &conexion, QString *error);
    // "KEY - description" as the capture window's combos show a key.
    QString textoCombo(const QString &tabla, const QString &clave) const;

    InstalacionTemporal m_instalacion;
    QTemporaryDir m_salida;
    db::Db *m_db = nullptr;
    std::unique_ptr<signing::RegistroSeries> m_registro;
};

// The signed-in administrator: every flag granted.
class TodoPermitido : public shell::FuentePermisos {
public:
    void cargar() override {}
    int valor(const QString &) const override { return 1; }
    QString usuario() const override { return EmpresaReal::kUsuario; }
};

} // namespace nuv::test
