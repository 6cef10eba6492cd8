/*
 * Prepares the test company for stamping: it stores a PAC account, points the installation at a
 * local fake PAC and produces sealed documents ready to send. The company has to be created first,
 * because the other steps work on its database, and then one of the pointing methods chooses the
 * PAC. That choice is split between the settings store and the PAC tables, and both must describe
 * the same fake server. A sealed document is identified by serie and folio, which are also the key
 * for reading back what sealing or stamping stored. Failures come back as false or an empty
 * optional, with the reason in the error string.
 */
#include "ApoyoTimbrado.h"
#include "support/RelojPac.h"

#include "company/EmpresaDatos.h"
#include "printing/Factura40.h"
#include "shell/common/AmountInWords.h"
#include "platform/ui/MessageBox.h"
#include "support/TestTls.h"

#include "platform/settings/Settings.h"
#include "retenciones/CapturaRetenciones.h"
#include "retenciones/TablasRetenciones.h"
#include "stamping/ClienteAteb.h"
#include "stamping/ClienteDFacture.h"
#include "stamping/DestinoCredenciales.h"
#include "support/FakeAteb.h"
#include "support/FakeDFacture.h"
#include "support/FakeProdigia.h"
#include "pacs/ConfiguracionPacs.h"

#include <QFile>

namespace nuv::test {

namespace {
// The error pointer may be null. The result is always false, so a bool function can fail in one
// statement, while those that return an optional call it for the text and return nullopt
// themselves.
bool falla(QString *error, const QString &texto)
{
    if (error)
        *error = texto;
    return false;
}
} // namespace

bool GuardarCuentaPac(EmpresaReal &emp, QString *error)
{
    QString e;
    auto proteccion = company::ProteccionCuenta::deInstalacion(&e);
    if (!proteccion)
        return falla(error, e);
    company::EmpresaDatos logica(emp.db(), *proteccion, emp.carpetaPrograma() + QStringLiteral("/imagenes"));
    const auto carga = logica.cargar(&e);
    if (!carga)
        return falla(error, e);
    // Starts from the stored data and changes only the account fields, so the save writes the rest
    // of the company back as it was loaded.
    company::DatosEmpresa d = carga->datos;
    d.UserPac = EmpresaTimbrado::kUsuarioPac;
    d.PasswordPac.nueva = EmpresaTimbrado::kPasswordPac;
    ui::ScopedRecordingMessages rec;
    if (!logica.guardar(d, {carga->opcion, carga->sucursal, d.RFC, d.Contribuyente}, {EmpresaReal::kUsuario, EmpresaReal::kEquipo},
                        nullptr, &e))
        return falla(error, QStringLiteral("PAC account: ") + e);
    return true;
}

bool EmpresaTimbrado::crear(TestDatabase &t, QString *error)
{
    // The account is saved into the company's own database, so the company must exist before it.
    if (!m_emp.crear(t.db(), t.settings(), error))
        return false;
    return GuardarCuentaPac(m_emp, error);
}

std::optional<DocumentoSellado> EmpresaTimbrado::factura(QString *error, const QString &precio)
{
    EmpresaReal::Captura c;
    // One unit of one article at the given price; the other fields keep the capture's defaults.
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("1"), precio}};
    const EmpresaReal::Guardado g = m_emp.captura(c, error);
    // Folio 0 means the capture was refused; captura() was given the same error pointer for the
    // reason.
    if (g.folio == 0)
        return std::nullopt;
    const cfdi40::ResultadoGeneracion r = m_emp.genera(g);
    if (!r.ok) {
        falla(error, r.errores.join(u'\n'));
        return std::nullopt;
    }
    // Built first without the sealed bytes, because dato() needs only its serie and folio to read
    // them. They come from the stored column, not from the file written on disk.
    DocumentoSellado d{g.serie, qint32(g.folio), {}, r.sello};
    d.sellado = dato(d, QStringLiteral("XMLSELLADO")).toString().toUtf8();
    return d;
}

bool ApuntaAteb(db::Db &b, const FakeAteb &pac, QString *error)
{
    // The installation's settings and the PAC tables the configuration
    // download fills: Ateb alone, at the fake's address.
    const auto ajustes = settings::Store::open();
    // The chain stops at the first value that cannot be written, and the tables are then left
    // untouched.
    if (!ajustes || !ajustes->setValue(stamping::kAjusteAtebEspacioNombres, FakeAteb::kEspacioNombres) ||
        !ajustes->setValue(stamping::kAjusteAtebRecuperacion, pac.urlRecuperacion()))
        return falla(error, QStringLiteral("settings not writable"));
    // The old rows go first, which frees ID 1 and leaves this PAC as the only one configured.
    // URLSOAP takes the SOAP action, formed from the namespace and the operation, and URLPOST the
    // address the request is sent to.
    if (!b.exec(QStringLiteral("DELETE FROM NUV_MULTIPAC")) || !b.exec(QStringLiteral("DELETE FROM PACS")) ||
        !b.exec(QStringLiteral("INSERT INTO NUV_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL, HORAACTUALIZACION) VALUES (1, 'ATEB', 1, 1, 6)")) ||
        !b.exec(QStringLiteral("INSERT INTO PACS (ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST) VALUES (1, 'ATEB', 1, 1, ?, ?)"),
                {FakeAteb::kEspacioNombres + QStringLiteral("/GeneraTimbre"), pac.urlTimbrado()}))
        return falla(error, b.lastError());
    return true;
}

bool AgregaAtebDespues(db::Db &b, const FakeAteb &pac, QString *error)
{
    const auto ajustes = settings::Store::open();
    if (!ajustes || !ajustes->setValue(stamping::kAjusteAtebEspacioNombres, FakeAteb::kEspacioNombres) ||
        !ajustes->setValue(stamping::kAjusteAtebRecuperacion, pac.urlRecuperacion()))
        return falla(error, QStringLiteral("settings not writable"));
    // Nothing is deleted here: the row joins with ID 2 and PRINCIPAL 2, behind a PAC already
    // stored with 1. Call it after the method that sets up the first PAC, since the ones that
    // clear the tables would remove this row.
    if (!b.exec(QStringLiteral("INSERT INTO NUV_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL, HORAACTUALIZACION) VALUES (2, 'ATEB', 1, 2, 6)")) ||
        !b.exec(QStringLiteral("INSERT INTO PACS (ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST) VALUES (2, 'ATEB', 1, 2, ?, ?)"),
                {FakeAteb::kEspacioNombres + QStringLiteral("/GeneraTimbre"), pac.urlTimbrado()}))
        return falla(error, b.lastError());
    return true;
}

bool EmpresaTimbrado::apuntaA(const FakeAteb &pac, QString *error)
{
    return ApuntaAteb(db(), pac, error);
}

bool EmpresaTimbrado::apuntaA(const FakeDFacture &pac, QString *error)
{
    QString e;
    // The password goes into the settings in protected form, so the installation's keys are needed
    // before anything is written.
    const auto proteccion = company::ProteccionCuenta::deInstalacion(&e);
    const auto ajustes = settings::Store::open();
    if (!proteccion || !ajustes)
        return falla(error, QStringLiteral("installation keys or settings: ") + e);
    // The port is read once, at this call; a fake that later listens on another port has to be
    // pointed at again.
    if (!ajustes->setValues({{stamping::kAjusteDFactureUsuario, kUsuarioPac},
                             {stamping::kAjusteDFacturePassword, proteccion->proteger(kPasswordPac)},
                             {stamping::kAjusteDFactureEspacioNombres, FakeDFacture::kEspacioNombres},
                             {stamping::kAjusteDFactureAmbiente, stamping::kAmbienteProduccion},
                             {stamping::kAjusteDFactureEndpoint, QString()},
                             // The installation trusts the PAC's server with the series' key.
                             {stamping::kAjustePacHostsConfiables, QStringLiteral("127.0.0.1:%1").arg(pac.port())}}))
        return falla(error, QStringLiteral("settings not writable"));
    // The endpoints come from the PACS row, as the configuration download leaves them.
    const QString ns = FakeDFacture::kEspacioNombres + QStringLiteral("IWSTimbradoSOAP/");
    db::Db &b = db();
    // Six values for six placeholders, in column order: an action and an address for stamping, for
    // withholdings and for cancellation. The three addresses are the same, so only the action
    // tells the operations apart.
    if (!b.exec(QStringLiteral("DELETE FROM NUV_MULTIPAC")) || !b.exec(QStringLiteral("DELETE FROM PACS")) ||
        !b.exec(QStringLiteral("INSERT INTO NUV_MULTIPAC (ID, PAC, ACTIVO, PRINCIPAL, HORAACTUALIZACION) VALUES (1, 'DFACTURE', 1, 1, 6)")) ||
        !b.exec(QStringLiteral("INSERT INTO PACS (ID, PAC, PARTIDA, PRINCIPAL, URLSOAP, URLPOST, URLSOAPRET, URLPOSTRET, "
                               "URLSOAPCAN, URLPOSTCAN) VALUES (1, 'DFACTURE', 1, 1, ?, ?, ?, ?, ?, ?)"),
                {ns + QStringLiteral("TimbrarCFDI33"), pac.urlServicio(), ns + QStringLiteral("TimbrarRetenciones"),
                 pac.urlServicio(), ns + QStringLiteral("CancelarCFDI"), pac.urlServicio()}))
        return falla(error, b.lastError());
    return true;
}

std::optional<DocumentoSellado> EmpresaTimbrado::retencion(QString *error,
                                                          const std::function<void(retenciones::CapturaRetenciones &)> &ajustar)
{
    const QString serie = QStringLiteral("R");
    // The serie is added only the first time, so one company can issue several withholding
    // receipts.
    if (!m_emp.registro().existe(serie) && !m_emp.agregaSerie(serie, retenciones::kTipoDocumentoRetenciones, error))
        return std::nullopt;
    retenciones::ContextoCapturaRetenciones c;
    c.usuario = EmpresaReal::kUsuario;
    c.nombrePC = EmpresaReal::kEquipo;
    // The registry belongs to m_emp, so the pointer gets a deleter that does nothing; the default
    // one would destroy an object it does not own.
    c.series = std::shared_ptr<const signing::RegistroSeries>(&m_emp.registro(), [](const auto *) {});
    // A fixed instant, so the receipt's date does not depend on the day the test runs.
    c.ahoraUtc = QDateTime(QDate(2025, 3, 5), QTime(18, 7, 45), Qt::UTC);
    retenciones::CapturaRetenciones m(db(), c);
    m.cargar();
    ui::ScopedRecordingMessages rec;
    const qint32 cliente = db().scalar(QStringLiteral("SELECT ID FROM CLIENTES WHERE RFC = ?"), {EmpresaReal::kRfcCliente}).toInt();
    if (!m.elegirCliente(cliente)) {
        falla(error, QStringLiteral("withholding customer not chosen"));
        return std::nullopt;
    }
    // Taken by position in the catalogue list, like the tax and the payment type below: reordering
    // those lists would change the receipt.
    m.elegirClaveRetencion(retenciones::ClavesRetencion()[0]);
    // The period is given by the first day of its months, January to March, and lies within the
    // fiscal year 2025 set below.
    m.captura.mesIni = QDate(2025, 1, 1);
    m.captura.mesFin = QDate(2025, 3, 1);
    m.captura.ejercicio = QDate(2025, 1, 1);
    // A base of 10000 with 1000 withheld, that is 10 %. The taxed total set next repeats that
    // base, so a test that changes one should change the other.
    m.agregarLinea(text::Decimal(10000), retenciones::ImpuestosRetencion()[0], text::Decimal(1000), retenciones::TiposPagoRetencion()[3]);
    m.captura.totalGravado = text::Decimal(10000);
    m.ajustarOperacion();
    // Runs last before generating, so the test can override any value set above. An empty function
    // is skipped, because calling it would throw.
    if (ajustar)
        ajustar(m);
    const retenciones::ResultadoRetencion r = m.generar(retenciones::ModoRetencion::Generar);
    if (!r.ok) {
        // The texts of the recorded message boxes are added to the errors, so a reason that was
        // only shown in a box is not lost.
        falla(error, r.errores.join(u'\n') + rec.box.texts().join(u'|'));
        return std::nullopt;
    }
    // The receipt was made at that moment: the PACs' clock stands there too.
    FijarRelojPac(c.ahoraUtc);
    DocumentoSellado d{serie, r.folio, {}, r.sello};
    d.sellado = dato(d, QStringLiteral("XMLSELLADO")).toString().toUtf8();
    return d;
}

bool EmpresaTimbrado::apuntaAProdigia(const FakeProdigia &pac, QString *error)
{
    pacs::Configuracion c;
    pacs::FilaPac fila{1, stamping::kPacProdigia, 1, 1, {}};
    // The list is positional: the service address fills every second of its eight places, so the
    // same fake answers at each of them.
    fila.urls = {QString(), pac.urlServicio(), QString(), pac.urlServicio(), QString(), pac.urlServicio(), QString(),
                 pac.urlServicio()};
    // The three lists name the same PAC, and the first two also share ID 1; the user row is tied
    // to the issuer's RFC.
    c.lista = QList<pacs::FilaMultiPac>{{1, stamping::kPacProdigia, 1, 1, 6}};
    c.urls = QList<pacs::FilaPac>{fila};
    c.rfcUsuarios = EmpresaReal::kRfcEmisor;
    c.usuarios = QList<pacs::FilaUsuarioPac>{
        {EmpresaReal::kRfcEmisor, stamping::kPacProdigia, kUsuarioProdigia, kPasswordProdigia, kContratoProdigia}};
    const auto ajustes = settings::Store::open();
    // Comes before the tables: if the host cannot be stored, the PAC configuration is not changed.
    if (!ajustes || !ajustes->setValue(stamping::kAjustePacHostsConfiables, QStringLiteral("127.0.0.1:%1").arg(pac.port())))
        return falla(error, QStringLiteral("settings not writable"));
    return pacs::GuardarConfiguracion(db(), c, error);
}

stamping::ContextoPac ContextoPacDePrueba(db::Db &db, int totalMs)
{
    stamping::ContextoPac ctx;
    // Only the pointer is kept, so the connection must outlive the context. Threads that stamp at
    // once each build a context on their own connection.
    ctx.db = &db;
    ctx.rfcRegistro = EmpresaReal::kRfcEmisor;
    ctx.nombrePC = EmpresaReal::kEquipo;
    // Without the test TLS instance the path stays empty instead of dereferencing null.
    ctx.http.caBundle = TestTls::instance() ? TestTls::instance()->caFile() : QString();
    // Connecting has a fixed limit of five seconds, while the whole request takes the caller's, so
    // a test can provoke a timeout with a small totalMs.
    ctx.http.connectTimeout = std::chrono::milliseconds(5000);
    ctx.http.totalTimeout = std::chrono::milliseconds(totalMs);
    return ctx;
}

stamping::ContextoPac EmpresaTimbrado::contexto(int totalMs) const
{
    return ContextoPacDePrueba(m_emp.db(), totalMs);
}

stamping::SolicitudTimbrado EmpresaTimbrado::solicitud(const DocumentoSellado &d, const QString &endpoint) const
{
    // Filled by hand from the document and the caller's endpoint, without reading the PAC tables,
    // so a test can aim a single request at any address.
    stamping::SolicitudTimbrado s;
    s.serie = d.serie;
    s.folio = d.folio;
    s.xmlSellado = d.sellado;
    s.endpoint = endpoint;
    s.soapAction = QStringLiteral("https://cfdi.timbrado.com.mx/timbradov2/GeneraTimbre");
    return s;
}

// A column name cannot be bound as a parameter, so it is placed in the text, while serie and folio
// are bound. The row is read again at each call, so it shows what stamping has stored since the
// document was sealed.
QVariant EmpresaTimbrado::dato(const DocumentoSellado &d, const QString &columna)
{
    // The column name comes from the test itself.
    return db().scalar(QStringLiteral("SELECT %1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?").arg(columna),
                       {d.serie, d.folio});
}

printing::ResultadoImpresion ImprimirGuardado40(db::Db &db, const EmpresaReal &emp, const QString &tabla, const QString &serie,
                                                qint32 folio, const QString &carpeta, bool conAddenda, const QString &diseno,
                                                bool desdeCaptura)
{
    printing::ArgumentosImpresion a;
    a.desdeCaptura = desdeCaptura;
    a.version = QStringLiteral("4.0");
    a.serie = serie;
    a.folio = folio;
    a.opcion = 1;
    a.desglose = 1;
    a.incluirAddenda = conAddenda ? 1 : 0;
    printing::ServiciosImpresion s;
    s.crearDiseno = printing::CrearDiseno40(db);
    // The wrapper ignores the design it is asked for and always creates the given one. It captures
    // the earlier factory by value because it takes that factory's place; calling through s would
    // make it call itself without end.
    if (!diseno.isEmpty())
        s.crearDiseno = [crear = s.crearDiseno, diseno](const QString &) { return crear(diseno); };
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = emp.carpetaPrograma();
    return printing::ImprimirDocumento40(db, tabla, a, carpeta, s);
}

} // namespace nuv::test
