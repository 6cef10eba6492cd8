/*
 * Builds a company database once for each test suite and hands its tests a loaded capture model
 * with the data to fill it. SetUpTestSuite creates the database, then the company, the series and
 * three customers, and leaves any reason for stopping in s_falla. SetUp reads that text before
 * every test and turns it into a failure or a skip, so test bodies can use db() and empresa()
 * without checking. The statics are shared by all tests of a suite, so rows that one test writes
 * are seen by the next.
 */
#include "Fixture.h"

#include "customers/Clientes.h"
#include "platform/ui/MessageBox.h"
#include "shell/main/Permisos.h"
#include "signing/db/RegistroSeries.h"
#include "support/TestPaths.h"

namespace nuv::retenciones::prueba {

std::unique_ptr<test::TestDatabase> Empresa::s_base;
std::unique_ptr<test::EmpresaReal> Empresa::s_empresa;
QString Empresa::s_falla;

namespace {

// Answers 1 to every permission asked, so saving a customer never depends on rights stored in the
// database.
class TodoPermitido : public shell::FuentePermisos {
public:
    void cargar() override {}
    int valor(const QString &) const override { return 1; }
    QString usuario() const override { return test::EmpresaReal::kUsuario; }
};

} // namespace

// Of curp and numReg only one is used: curp when nacional is true, numReg otherwise. error must
// not be null, as a failed save writes through it.
bool Empresa::agregaCliente(db::Db &db, const QString &nombre, const QString &rfc, const QString &cp, bool nacional,
                   const QString &curp, const QString &numReg, QString *error)
{
    // Catches what the editor would show in a message box; those texts are joined with | into the
    // error below.
    ui::ScopedRecordingMessages rec;
    customers::EditorCliente e;
    if (!customers::CargaCatalogosCliente(db, e, error))
        return false;
    e.datos.contribuyente = nombre;
    e.datos.rfc = rfc;
    e.datos.cp = cp;
    e.datos.direccion = QStringLiteral("CALLE 1");
    e.datos.colonia = QStringLiteral("CENTRO");
    e.datos.ciudad = QStringLiteral("MONTERREY");
    e.datos.estado = QStringLiteral("NUEVO LEON");
    e.plazo = 30;
    if (nacional) {
        customers::EligeNacional(e);
        e.datos.curp = curp;
    } else {
        customers::EligeExtranjero(e);
        e.datos.pais = QStringLiteral("ESTADOS UNIDOS");
        e.datos.numRegIdTrib = numReg;
    }
    TodoPermitido permisos;
    const auto r = customers::GuardaCliente(db, e, permisos);
    if (!r.ok())
        *error = QStringLiteral("customer %1: %2 %3 %4").arg(nombre, r.campo, r.error, rec.box.texts().join(u'|'));
    return r.ok();
}

void Empresa::SetUpTestSuite()
{
    // The statics outlive a suite, so a reason left by an earlier one must go first.
    s_falla.clear();
    if (test::satDir().isEmpty()) {
        s_falla = QStringLiteral("../shared/sat is not present: the company's catalogues come from it");
        return;
    }
    QString skip;
    s_base = test::TestDatabase::create(&skip);
    if (!s_base) {
        s_falla = skip;
        return;
    }
    s_empresa = std::make_unique<test::EmpresaReal>();
    QString e;
    // The chain stops at the first step that fails, so e holds that step's message.
    if (!s_empresa->crear(s_base->db(), s_base->settings(), &e) ||
        !s_empresa->agregaSerie(kSerie, kTipoDocumentoRetenciones, &e) ||
        !agregaCliente(s_base->db(), kNombreEspecial, QStringLiteral("POA010101AB1"), QStringLiteral("64000"), true,
                       QStringLiteral("XAXX010101HNEXXXA4"), {}, &e) ||
        !agregaCliente(s_base->db(), kNombreExtranjero, QStringLiteral("XEXX010101000"), QStringLiteral("99999"), false,
                       {}, QStringLiteral("987654321"), &e) ||
        !agregaCliente(s_base->db(), kNombrePersona, QStringLiteral("GODE561231GR8"), QStringLiteral("64000"), true,
                       QStringLiteral("GODE561231HNLRRR08"), {}, &e))
        s_falla = QStringLiteral("FAIL ") + e;
}

void Empresa::TearDownTestSuite()
{
    // The company was built on the database's connection and settings, so it goes first.
    s_empresa.reset();
    s_base.reset();
}

void Empresa::SetUp()
{
    if (s_falla.startsWith(QStringLiteral("FAIL ")))
        FAIL() << s_falla.toStdString();
    if (!s_base || !s_empresa)
        GTEST_SKIP() << s_falla.toStdString();
}

ContextoCapturaRetenciones Empresa::contexto()
{
    ContextoCapturaRetenciones c;
    c.usuario = test::EmpresaReal::kUsuario;
    c.nombrePC = test::EmpresaReal::kEquipo;
    // The empty deleter makes this a borrowed pointer: the registry belongs to s_empresa, and the
    // context must not be used after TearDownTestSuite.
    c.series = std::shared_ptr<const signing::RegistroSeries>(&s_empresa->registro(), [](const auto *) {});
    c.ahoraUtc = kAhora;
    return c;
}

std::unique_ptr<CapturaRetenciones> Empresa::nuevaCaptura(GanchosRetencion ganchos)
{
    ContextoCapturaRetenciones c = contexto();
    c.ganchos = std::move(ganchos);
    auto m = std::make_unique<CapturaRetenciones>(db(), c);
    m->cargar();
    return m;
}

void Empresa::capturaBase(CapturaRetenciones &m, const QString &cliente)
{
    EXPECT_TRUE(m.elegirCliente(idCliente(cliente)));
    m.elegirClaveRetencion(ClavesRetencion()[0]);
    m.captura.mesIni = QDate(2025, 1, 1);
    m.captura.mesFin = QDate(2025, 3, 1);
    m.captura.ejercicio = QDate(2025, 1, 1);
    // Both lines withhold from the same 10,000: 1,000 + 1,066.67 = 2,066.67. Adding up their bases
    // would give 20,000, hence the total set by hand below.
    EXPECT_TRUE(m.agregarLinea(Decimal(10000), ImpuestosRetencion()[0], Decimal(1000), TiposPagoRetencion()[3]));
    EXPECT_TRUE(m.agregarLinea(Decimal(10000), ImpuestosRetencion()[1], Decimal::fromString(QStringLiteral("1066.67")),
                               TiposPagoRetencion()[0]));
    // One fee of 10,000 with ISR and IVA withheld: its totals are typed once.
    m.captura.totalGravado = Decimal(10000);
    m.ajustarOperacion();
}

qint64 Empresa::cuenta(const QString &sql, const QVariantList &p)
{
    // A query without a result counts as 0, so idCliente gives 0 for an unknown name.
    return db().scalar(sql, p).toLongLong();
}

qint32 Empresa::idCliente(const QString &nombre)
{
    return qint32(cuenta(QStringLiteral("SELECT ID FROM CLIENTES WHERE CONTRIBUYENTE = ?"), {nombre}));
}

} // namespace nuv::retenciones::prueba
