// The Carta Porte block of the printed invoice and transfer: documents with
// Carta Porte 3.1 captured, stamped against the local PAC and printed by the
// 4.0 driver to PDF (kept under the build's test-output/pdf). The text of the
// file holds every location, goods line, vehicle, trailer, figure, car and
// container, in line-number order; both QR codes (the CFDI's and the Carta
// Porte's, from its stored image) read back.

#include "support/SalidaProceso.h"
#include "CapturaCartaPorte.h"
#include "CapturaCartaPorteSellado.h"
#include "cartaporte/CartaPorte.h"
#include "cartaporte/StagingCartaPorte.h"
#include "cartaporte/ImpresoCartaPorte.h"
#include "cartaporte/QRCartaPorte.h"
#include "printing/ConsultaImpresion.h"
#include "platform/report/Engine.h"
#include "printing/Factura40.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/FakeAteb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <functional>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::test::cp;
using test::EmpresaReal;

namespace {

using nuv::test::salida;

struct Impreso {
    QString texto;      // pdftotext of the whole file
    QStringList codigos; // every QR code read on its pages
    QString uuid, idccp;
};

// Stamps the staged document as `documento` and prints it through the 4.0
// driver; the PDF is named after the document.
void timbraEImprime(Fixture &f, test::FakeAteb &pac, const QString &documento, Impreso *out)
{
    QString e;
    ASSERT_TRUE(f.timbrado.apuntaA(pac, &e)) << e.toStdString();
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    const stamping::ContextoPac ctx = f.timbrado.contexto();
    cfdi40::GanchosGeneracion ganchos;
    ganchos.timbrar = [&ctx](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(ctx, serie, folio); };

    const EmpresaReal::Guardado g = f.guarda(documento, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    const cfdi40::ResultadoGeneracion r = f.emp.genera(g, cfdi40::ModoGeneracion::Generar, ganchos);
    ASSERT_TRUE(r.timbrado) << r.errores.join(u'\n').toStdString() << r.timbre.mensaje.toStdString();

    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/cartaporte/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const QString tabla = documento == invoicing::kFactura ? QStringLiteral("FACTURAS") : QStringLiteral("TRASLADOS");
    const printing::ResultadoImpresion p = test::ImprimirGuardado40(f.db(), f.emp, tabla, g.serie, qint32(g.folio), carpeta);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    ASSERT_TRUE(QFile::exists(pdf)) << pdf.toStdString();
    const QString sobre = test::overprintsTool();
    if (!sobre.isEmpty())
        EXPECT_EQ(test::Sobreimpresiones(sobre, pdf).toStdString(), "");

    out->texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    out->codigos += test::QrsDePaginas(pdf, carpeta + g.serie + QString::number(g.folio));
    out->uuid = f.db().scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}).toString();
    out->idccp = f.db().scalar(QStringLiteral("SELECT IDCCP FROM CP2_CARTAPORTE WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio}).toString();
}

QString sinEspacios(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The texts appear in this order, each after the one before (blanks aside:
// the file's text spaces the columns as it finds them).
void enOrden(const QString &impreso, const QStringList &partes)
{
    const QString texto = sinEspacios(impreso);
    qsizetype desde = 0;
    for (const QString &parte : partes) {
        const QString p = sinEspacios(parte);
        const qsizetype en = texto.indexOf(p, desde);
        EXPECT_GE(en, 0) << "missing or out of order: " << p.toStdString() << "\n" << texto.toStdString();
        if (en >= 0)
            desde = en + p.size();
    }
}

void ambosQr(const Impreso &i)
{
    bool cfdi = false, ccp = false;
    for (const QString &c : i.codigos) {
        cfdi = cfdi || (c.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?")) &&
                        c.contains(QStringLiteral("id=") + i.uuid));
        ccp = ccp || c.startsWith(cartaporte::kVerificacionCCPPorOmision + QStringLiteral("?IdCCP=") + i.idccp + u'&');
    }
    EXPECT_TRUE(cfdi) << i.codigos.join(u'\n').toStdString();
    EXPECT_TRUE(ccp) << i.codigos.join(u'\n').toStdString();
}

bool herramientas(std::string *falta)
{
    for (const char *h : {"pdftotext", "pdftoppm", "zbarimg"}) {
        if (QStandardPaths::findExecutable(QLatin1String(h)).isEmpty()) {
            *falta = std::string(h) + " is not installed (scripts/install-deps.sh installs it)";
            return false;
        }
    }
    return true;
}

#define CP_REQUIERE_HERRAMIENTAS()                                                                                     \
    do {                                                                                                               \
        NUV_REQUIRE_SAT();                                                                                             \
        std::string falta;                                                                                             \
        if (!herramientas(&falta))                                                                                     \
            GTEST_SKIP() << falta;                                                                                     \
        ASSERT_TRUE(test::TestTls::instance()) << test::TestTls::error().toStdString();                                \
    } while (false)

void preparar(Fixture &f, test::TestDatabase &t)
{
    NUV_PREPARA(f.crea(t, true));
    cartaporte::InstalaQRCartaPorte();
    cartaporte::InstalaImpresoCartaPorte();
}

} // namespace

// Road transport on an invoice: two locations, two goods lines (staged out
// of order), the vehicle with two trailers and two figures, the second an
// owner with its transport part and domicile.
TEST(ImpresoCartaPorte, FacturaPorAutotransporteImprimeCadaFilaYAmbosQr)
{
    CP_REQUIERE_HERRAMIENTAS();
    NUV_TEST_DATABASE(t);
    Fixture f;
    ASSERT_NO_FATAL_FAILURE(preparar(f, *t));
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
    // The captured goods line becomes line 2; line 1 is staged after it.
    for (const char *tabla : {"TEMP_CP2_M_MERCANCIA", "TEMP_CP2_M_MERCANCIAGUIASIDENTIFICACION", "TEMP_CP2_M_MERCANCIACANTIDADTRANSPORTA"})
        ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE %1 SET PARTIDAMERCANCIA = 2").arg(QLatin1String(tabla))));
    f.estaga(QStringLiteral("CP2_M_MERCANCIA"),
             {{QStringLiteral("PARTIDAMERCANCIA"), 1}, {QStringLiteral("BIENESTRANSP"), QStringLiteral("10101500")},
              {QStringLiteral("DESCRIPCION"), QStringLiteral("CAJAS DE GALLETAS")}, {QStringLiteral("CANTIDAD"), 4},
              {QStringLiteral("CLAVEUNIDAD"), QStringLiteral("XBX")}, {QStringLiteral("PESOENKG"), 8}});
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_MERCANCIAS SET NUMTOTALMERCANCIAS = 2, PESOBRUTOTOTAL = 20.5")));
    // A configuration that takes trailers, as the catalogue import leaves it.
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CAT_CONFIGAUTOTRANSPORTE_CP (C_NOMENCLATURA, DESCRIPCION, REMOLQUE) VALUES "
                                           "('T3S1', 'Tractocamión de tres ejes y semirremolque', '1')")));
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR SET CONFIGVEHICULAR = 'T3S1'")));
    // Trailer 2 staged first: the order is the captured one, not the rows'.
    for (const auto &[partida, placa] : {std::pair{2, "REM002B"}, std::pair{1, "REM001A"}})
        f.estaga(QStringLiteral("CP2_M_AUTOTRANSPORTEREMOLQUES"),
                 {{QStringLiteral("PARTIDAREMOLQUE"), partida}, {QStringLiteral("SUBTIPOREM"), QStringLiteral("CTR004")},
                  {QStringLiteral("PLACAS"), QLatin1String(placa)}});
    f.estaga(QStringLiteral("CP2_FT_TIPOSFIGURA"),
             {{QStringLiteral("PARTIDATIPOSFIG"), 2}, {QStringLiteral("TIPOFIGURA"), QStringLiteral("02")},
              {QStringLiteral("RFCFIGURA"), QStringLiteral("EKU9003173C9")}, {QStringLiteral("NOMBREFIGURA"), QStringLiteral("FLETES DEL NORTE")}});
    f.estaga(QStringLiteral("CP2_FT_TF_PARTESTRANSPORTE"),
             {{QStringLiteral("PARTIDATIPOSFIG"), 2}, {QStringLiteral("PARTIDATFPARTESTRANSPORTE"), 1},
              {QStringLiteral("PARTETRANSPORTE"), QStringLiteral("PT05")}});
    f.estaga(QStringLiteral("CP2_FT_TF_PARTESTRANSPORTEDOMICILIO"),
             {{QStringLiteral("PARTIDATIPOSFIG"), 2}, {QStringLiteral("PARTIDATFPARTESTRANSPORTE"), 1},
              {QStringLiteral("CALLE"), QStringLiteral("CALLE DEL DUEÑO")}, {QStringLiteral("ESTADO"), QStringLiteral("NLE")},
              {QStringLiteral("PAIS"), QStringLiteral("MEX")}, {QStringLiteral("CODIGOPOSTAL"), QStringLiteral("64000")}});

    test::FakeAteb pac;
    ASSERT_TRUE(pac.start());
    Impreso i;
    ASSERT_NO_FATAL_FAILURE(timbraEImprime(f, pac, invoicing::kFactura, &i));
    const QString &x = i.texto;
    ASSERT_FALSE(i.idccp.isEmpty());
    EXPECT_TRUE(x.contains(i.idccp)) << x.toStdString();
    enOrden(x, {QStringLiteral("C A R T A     P O R T E"), QStringLiteral("OR000001"), QStringLiteral("ALMACENES O'HARA & HIJOS"),
                QStringLiteral("AV. REFORMA <NORTE>"), QStringLiteral("DE000002"), QStringLiteral("AV. REFORMA <NORTE>"),
                QStringLiteral("20.500"), QStringLiteral("CAJAS DE GALLETAS"), QStringLiteral("TORNILLOS 3/4\" D'ACERO & LATÓN"),
                QStringLiteral("GUIA000123"), QStringLiteral("TPAF01"), QStringLiteral("T3S1"), QStringLiteral("501AAA"),
                QStringLiteral("2020"), QStringLiteral("SEGUROS L'ÉTOILE & CO"), QStringLiteral("REM001A"), QStringLiteral("REM002B"),
                QStringLiteral("VAAM130719H60"), QStringLiteral("LIC-0001"), QStringLiteral("PT05"), QStringLiteral("FLETES DEL NORTE"),
                QStringLiteral("CALLE DEL DUEÑO")});
    enOrden(x, {QStringLiteral("A U T O T R A N S P O R T E    F E D E R A L"), QStringLiteral("R E M O L Q U E S")});
    ambosQr(i);
}

// Rail on a transfer: both cars print, each with its own containers under it.
TEST(ImpresoCartaPorte, TrasladoFerroviarioImprimeCadaCarroConSusContenedores)
{
    CP_REQUIERE_HERRAMIENTAS();
    NUV_TEST_DATABASE(t);
    Fixture f;
    ASSERT_NO_FATAL_FAILURE(preparar(f, *t));
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Ferroviario")));
    ASSERT_NO_FATAL_FAILURE(f.ferroviario());

    test::FakeAteb pac;
    ASSERT_TRUE(pac.start());
    Impreso i;
    ASSERT_NO_FATAL_FAILURE(timbraEImprime(f, pac, invoicing::kTraslado, &i));
    const QString &x = i.texto;
    EXPECT_TRUE(x.contains(i.idccp)) << x.toStdString();
    // Net weights of the containers: car 1 holds 2.5 and 3.5, car 2 holds 4 and 5.
    enOrden(x, {QStringLiteral("OR000001"), QStringLiteral("DE000002"), QStringLiteral("TORNILLOS"), QStringLiteral("T R A N S P O R T E    F E R R O V I A R I O"),
                QStringLiteral("TS02"), QStringLiteral("CDP001"), QStringLiteral("12.30"), QStringLiteral("MATRIC1"),
                QStringLiteral("GUIA1"), QStringLiteral("6.250"), QStringLiteral("TC01"), QStringLiteral("2.500"), QStringLiteral("TC02"),
                QStringLiteral("3.500"), QStringLiteral("MATRIC2"), QStringLiteral("GUIA2"), QStringLiteral("TC01"), QStringLiteral("4.000"),
                QStringLiteral("TC02"), QStringLiteral("5.000"), QStringLiteral("VAAM130719H60")});
    ambosQr(i);
}

namespace {

// The block of a saved document laid out on its own: its texts from top to
// bottom, one per line.
QString textosDelBloque(db::Db &db, const EmpresaReal::Guardado &g)
{
    const std::shared_ptr<report::Report> r =
        cartaporte::BloqueCartaPorte(db, {g.serie, qint32(g.folio), QStringLiteral("I")}, true);
    if (!r)
        return QStringLiteral("<no block>");
    const report::RunResult run = report::layout(*r);
    if (!run.ok)
        return QStringLiteral("<error> ") + run.error;
    QStringList textos;
    for (const report::Page &p : r->pages->pages) {
        std::vector<const report::Item *> items;
        for (const report::Item &i : p.items)
            if (i.kind == report::Item::Kind::Text && !i.text.isEmpty())
                items.push_back(&i);
        std::stable_sort(items.begin(), items.end(), [](const report::Item *a, const report::Item *b) {
            return a->rect.top() < b->rect.top() - 1 || (std::abs(a->rect.top() - b->rect.top()) <= 1 && a->rect.left() < b->rect.left());
        });
        for (const report::Item *i : items)
            textos << i->text;
    }
    return textos.join(u'\n');
}

// The road invoice whose block the cases print, captured and saved; `antes`
// stages more rows before the save.
void guardaCarretero(Fixture &f, test::TestDatabase &t, EmpresaReal::Guardado *g, const std::function<void()> &antes = {})
{
    NUV_PREPARA(f.crea(t));
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
    if (antes)
        ASSERT_NO_FATAL_FAILURE(antes());
    QString e;
    *g = f.guarda(invoicing::kFactura, &e);
    ASSERT_GT(g->folio, 0) << e.toStdString();
}

} // namespace

// What each part of the block shows or leaves out as the stored rows change:
// each case changes the saved road document, prints its block and puts the
// rows back.
TEST(ImpresoCartaPorte, ElBloqueMuestraYOcultaSegunLasFilasGuardadas)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    EmpresaReal::Guardado g;
    NUV_PREPARA(guardaCarretero(f, *t, &g));

    struct Caso {
        const char *nombre;
        QStringList cambia, repone;
        QStringList en, sin; // texts in this order; texts absent
        QString unaVez;      // a text printed exactly once
    };
    const QString doc = QStringLiteral(" WHERE SERIE = '%1' AND FOLIO = %2").arg(g.serie).arg(g.folio);
    const QList<Caso> casos{
        {"base", {}, {},
         {QStringLiteral("Tipo Ubicacion:"), QStringLiteral("Origen"), QStringLiteral("D O M I C I L I O"), QStringLiteral("Destino"),
          QStringLiteral("D O M I C I L I O"), QStringLiteral("C A N T I D A D   T R A N S P O R T A"), QStringLiteral("OR000001"),
          QStringLiteral("A U T O T R A N S P O R T E    F E D E R A L"), QStringLiteral("3.50"), QStringLiteral("S E G U R O S"),
          QStringLiteral("POL-123"), QStringLiteral("T I P O S     F I G U R A"), QStringLiteral("LIC-0001")},
         {QStringLiteral("RegimenAduanero:"), QStringLiteral("R E M O L Q U E S"), QStringLiteral("D E T A L L E")}},
        {"3.1 regimes in their order",
         {QStringLiteral("INSERT INTO CP31_REGIMENESADUANEROS (SUCURSAL, SERIE, FOLIO, PARTIDAREGIMEN, REGIMENADUANERO) "
                         "VALUES ('1', '%1', %2, 2, 'IMD')")
              .arg(g.serie).arg(g.folio),
          QStringLiteral("INSERT INTO CP31_REGIMENESADUANEROS (SUCURSAL, SERIE, FOLIO, PARTIDAREGIMEN, REGIMENADUANERO) "
                         "VALUES ('1', '%1', %2, 1, 'EXD')")
              .arg(g.serie).arg(g.folio)},
         {QStringLiteral("DELETE FROM CP31_REGIMENESADUANEROS") + doc},
         {QStringLiteral("R E G I M E N E S    A D U A N E R O S"), QStringLiteral("EXD"), QStringLiteral("IMD"),
          QStringLiteral("U B I C A C I O N E S")},
         {QStringLiteral("RegimenAduanero:")}},
        {"3.0 prints its one regime in the general data",
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET VERSION = '3.0', REGIMENADUANERO = 'EXD'") + doc},
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET VERSION = '3.1', REGIMENADUANERO = NULL") + doc},
         {QStringLiteral("RegimenAduanero:"), QStringLiteral("EXD"), QStringLiteral("R E G I M E N E S"), QStringLiteral("U B I C A C I O N E S")},
         {}},
        {"a kind in another case shows no means of transport",
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET TIPOCARTAPORTE = 'federal'") + doc},
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET TIPOCARTAPORTE = 'Federal'") + doc},
         {QStringLiteral("OR000001"), QStringLiteral("T I P O S     F I G U R A"), QStringLiteral("VAAM130719H60")},
         {QStringLiteral("A U T O T R A N S P O R T E"), QStringLiteral("TPAF01")}},
        {"a location without domicile and one located stop",
         {QStringLiteral("UPDATE CP2_U_UBICACIONESDOMICILIO SET PARTIDAUBIC = 9") + doc + QStringLiteral(" AND PARTIDAUBIC = 1"),
          QStringLiteral("UPDATE CP2_UBICACIONES SET IDUBICACION = ''") + doc + QStringLiteral(" AND PARTIDAUBICACIONES = 2")},
         {QStringLiteral("UPDATE CP2_U_UBICACIONESDOMICILIO SET PARTIDAUBIC = 1") + doc + QStringLiteral(" AND PARTIDAUBIC = 9"),
          QStringLiteral("UPDATE CP2_UBICACIONES SET IDUBICACION = 'DE000002'") + doc + QStringLiteral(" AND PARTIDAUBICACIONES = 2")},
         {QStringLiteral("Origen"), QStringLiteral("Destino"), QStringLiteral("D O M I C I L I O"), QStringLiteral("GUIA000123")},
         {QStringLiteral("C A N T I D A D")},
         QStringLiteral("D O M I C I L I O")},
        {"a maritime goods line prints one detail, the first",
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET TIPOCARTAPORTE = 'Maritimo'") + doc,
          QStringLiteral("INSERT INTO CP2_M_MERCANCIADETALLEMERCANCIA (SUCURSAL, SERIE, FOLIO, PARTIDAMERCANCIA, UNIDADPESOMERC, "
                         "PESOBRUTO, PESONETO, PESOTARA, NUMPIEZAS) VALUES ('1', '%1', %2, 1, 'XBX', 12.5, 12, 0.5, 3)")
              .arg(g.serie).arg(g.folio),
          QStringLiteral("INSERT INTO CP2_M_MERCANCIADETALLEMERCANCIA (SUCURSAL, SERIE, FOLIO, PARTIDAMERCANCIA, UNIDADPESOMERC, "
                         "PESOBRUTO, PESONETO, PESOTARA, NUMPIEZAS) VALUES ('1', '%1', %2, 1, 'XBX', 12.5, 12, 0.5, 3)")
              .arg(g.serie).arg(g.folio)},
         {QStringLiteral("DELETE FROM CP2_M_MERCANCIADETALLEMERCANCIA") + doc,
          QStringLiteral("UPDATE CP2_CARTAPORTE SET TIPOCARTAPORTE = 'Federal'") + doc},
         {QStringLiteral("D E T A L L E     M E R C A N C I A"), QStringLiteral("XBX"), QStringLiteral("T R A N S P O R T E    M A R I T I M O")},
         {},
         QStringLiteral("XBX")},
        {"a maritime document without containers prints the container line empty",
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET TIPOCARTAPORTE = 'Maritimo'") + doc},
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET TIPOCARTAPORTE = 'Federal'") + doc},
         {QStringLiteral("T R A N S P O R T E    M A R I T I M O"), QStringLiteral("PermSCT:"), QStringLiteral("C O N T E N E D O R"),
          QStringLiteral("Matricula Contenedor:"), QStringLiteral("Tipo Contenedor:"), QStringLiteral("Num Precinto:"),
          QStringLiteral("F I G U R A")},
         {}},
        {"a rail document without rights of way or cars prints their lines empty",
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET TIPOCARTAPORTE = 'Ferroviario'") + doc},
         {QStringLiteral("UPDATE CP2_CARTAPORTE SET TIPOCARTAPORTE = 'Federal'") + doc},
         {QStringLiteral("T R A N S P O R T E    F E R R O V I A R I O"), QStringLiteral("D E R E C H O S   D E   P A S O"),
          QStringLiteral("Tipo Derecho Paso:"), QStringLiteral("Kilometraje Pagado:"), QStringLiteral("C A R R O S"),
          QStringLiteral("Tipo Carro:"), QStringLiteral("Tm. Netas Carro:"), QStringLiteral("C O N T E N E D O R"),
          QStringLiteral("Tipo Contenedor:"), QStringLiteral("Peso Neto Merc:"), QStringLiteral("F I G U R A")},
         {},
         QStringLiteral("C O N T E N E D O R")},
        {"no insurance and a weight never captured",
         {QStringLiteral("UPDATE CP2_M_AUTOTRANSPORTESEGUROS SET FOLIO = -FOLIO") + doc,
          QStringLiteral("UPDATE CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR SET PESOBRUTOVEHICULAR = NULL") + doc},
         {QStringLiteral("UPDATE CP2_M_AUTOTRANSPORTESEGUROS SET FOLIO = -FOLIO WHERE SERIE = '%1' AND FOLIO = -%2").arg(g.serie).arg(g.folio),
          QStringLiteral("UPDATE CP2_M_AUTOTRANSPORTEIDENTIFICACIONVEHICULAR SET PESOBRUTOVEHICULAR = 3.5") + doc},
         {QStringLiteral("0.01"), QStringLiteral("501AAA"), QStringLiteral("T I P O S     F I G U R A")},
         {QStringLiteral("S E G U R O S"), QStringLiteral("POL-123")}},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        for (const QString &s : c.cambia)
            ASSERT_TRUE(f.db().exec(s)) << s.toStdString() << f.db().lastError().toStdString();
        const QString texto = textosDelBloque(f.db(), g);
        enOrden(texto, c.en);
        for (const QString &sin : c.sin)
            EXPECT_FALSE(texto.contains(sin)) << sin.toStdString() << "\n" << texto.toStdString();
        if (!c.unaVez.isEmpty())
            EXPECT_EQ(texto.count(c.unaVez), 1) << texto.toStdString();
        for (const QString &s : c.repone)
            ASSERT_TRUE(f.db().exec(s)) << s.toStdString() << f.db().lastError().toStdString();
    }

    // A document without a Carta Porte header row gets no block.
    EXPECT_EQ(cartaporte::BloqueCartaPorte(f.db(), {g.serie, qint32(g.folio) + 1000, QStringLiteral("I")}, true), nullptr);
}

namespace {

// Every item of the block laid out alone, with its page.
struct Colocado {
    int pagina;
    const report::Item *item;
};

struct Bloque {
    std::shared_ptr<report::Report> r;
    std::vector<Colocado> items;

    // The n-th item of that name, top to bottom.
    const Colocado *de(const QString &nombre, int n = 0) const
    {
        for (const Colocado &c : items)
            if (c.item->name == nombre && n-- == 0)
                return &c;
        return nullptr;
    }
    // How far below the n-th `arriba` the first `abajo` at or under it
    // starts, on the same page.
    double bajo(const QString &abajo, const QString &arriba, int n = 0) const
    {
        const Colocado *b = de(arriba, n);
        if (b) {
            for (const Colocado &c : items)
                if (c.pagina == b->pagina && c.item->name == abajo && c.item->rect.top() >= b->item->rect.top() - 0.1)
                    return c.item->rect.top() - b->item->rect.top();
        }
        ADD_FAILURE() << abajo.toStdString() << " under " << arriba.toStdString() << " not found";
        return -1;
    }
};

Bloque colocaBloque(db::Db &db, const EmpresaReal::Guardado &g, bool version3x = true)
{
    Bloque b;
    b.r = cartaporte::BloqueCartaPorte(db, {g.serie, qint32(g.folio), QStringLiteral("I")}, version3x);
    // One long page: every place is measured within one page.
    if (b.r)
        b.r->page.paperHeight = 200000;
    if (!b.r || !report::layout(*b.r).ok)
        return b;
    for (int p = 0; p < int(b.r->pages->pages.size()); ++p)
        for (const report::Item &i : b.r->pages->pages[p].items)
            b.items.push_back({p, &i});
    std::stable_sort(b.items.begin(), b.items.end(), [](const Colocado &x, const Colocado &y) {
        return x.pagina < y.pagina || (x.pagina == y.pagina && x.item->rect.top() < y.item->rect.top() - 0.1);
    });
    return b;
}

} // namespace

// The places the layouts give: the block's width, the domicile lines of a
// location, the goods band and its customs block, the figure's domicile
// values.
TEST(ImpresoCartaPorte, ElBloqueImprimeCadaControlEnSuLugar)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    EmpresaReal::Guardado g;
    NUV_PREPARA(guardaCarretero(f, *t, &g, [&f] {
        // The driver's domicile.
        f.estaga(QStringLiteral("CP2_FT_TF_PARTESTRANSPORTEDOMICILIO"),
                 {{QStringLiteral("PARTIDATIPOSFIG"), 1}, {QStringLiteral("PARTIDATFPARTESTRANSPORTE"), 1},
                  {QStringLiteral("CALLE"), QStringLiteral("CALLE DEL CHOFER")}, {QStringLiteral("MUNICIPIO"), QStringLiteral("015")},
                  {QStringLiteral("ESTADO"), QStringLiteral("NLE")}, {QStringLiteral("PAIS"), QStringLiteral("MEX")},
                  {QStringLiteral("CODIGOPOSTAL"), QStringLiteral("64000")}});
    }));
    const QString doc = QStringLiteral(" WHERE SERIE = '%1' AND FOLIO = %2").arg(g.serie).arg(g.folio);
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE CP2_U_UBICACIONESDOMICILIO SET NUMEROEXTERIOR = '120', NUMEROINTERIOR = '4B', "
                                           "COLONIA = '0123', LOCALIDAD = '05', REFERENCIA = 'JUNTO AL PARQUE'") + doc));
    {
        const Bloque b = colocaBloque(f.db(), g);
        ASSERT_FALSE(b.items.empty());
        for (const char *banda : {"lblComplementoCartaPorte", "lblCartaPorte", "lblUbicaciones", "lblTipoCartaPorte", "lblFiguraTransporte"}) {
            SCOPED_TRACE(banda);
            const Colocado *c = b.de(QLatin1String(banda));
            ASSERT_TRUE(c);
            EXPECT_DOUBLE_EQ(c->item->rect.width(), 11600);
        }
        // The rule that closes the block is the last line drawn.
        EXPECT_EQ(b.items.back().item->name, QStringLiteral("Line1"));
        EXPECT_DOUBLE_EQ(b.items.back().item->rect.width(), 11600);
        // Both numbers beside the street; the reference on the colonia line.
        EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblNumeroExterior"), QStringLiteral("lblTipoUbicacion")), 1385);
        EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblNumeroInterior"), QStringLiteral("lblTipoUbicacion")), 1385);
        EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblReferencia"), QStringLiteral("lblTipoUbicacion")), 1605);
        EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("txtReferencia"), QStringLiteral("txtColonia")), 0);
        ASSERT_TRUE(b.de(QStringLiteral("txtNumeroInterior")));
        EXPECT_EQ(b.de(QStringLiteral("txtNumeroInterior"))->item->text, QStringLiteral("4B"));
        EXPECT_EQ(b.de(QStringLiteral("txtReferencia"))->item->text, QStringLiteral("JUNTO AL PARQUE"));
        // The figure's domicile values, 540 twips each.
        for (const char *v : {"txtPaisFigura", "txtCodigoPostalFigura", "txtEstadoFigura", "txtMunicipioFigura"}) {
            SCOPED_TRACE(v);
            const Colocado *c = b.de(QLatin1String(v));
            ASSERT_TRUE(c);
            EXPECT_DOUBLE_EQ(c->item->rect.width(), 540);
        }
        EXPECT_EQ(b.de(QStringLiteral("txtMunicipioFigura"))->item->text, QStringLiteral("015"));
    }

    // A goods line with no block to show ends 3765 twips below its top, at
    // its rule; one customs document stands there, 645 twips tall, and the
    // guides follow it.
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE CP2_M_MERCANCIAGUIASIDENTIFICACION SET PARTIDAMERCANCIA = 9") + doc));
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE CP2_UBICACIONES SET IDUBICACION = ''") + doc));
    {
        const Bloque b = colocaBloque(f.db(), g);
        EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("Line2"), QStringLiteral("lblBienesTransp")), 3765);
        EXPECT_FALSE(b.de(QStringLiteral("lblGuiasIdentificacion")));
        EXPECT_FALSE(b.de(QStringLiteral("lblCantidadTranspora")));
        // The 2.0 goods band, printed from the same rows, ends at 1470.
        const Bloque b20 = colocaBloque(f.db(), g, false);
        EXPECT_DOUBLE_EQ(b20.bajo(QStringLiteral("Line2"), QStringLiteral("lblBienesTransp")), 1470);
    }
    ASSERT_TRUE(f.db().exec(QStringLiteral("INSERT INTO CP2_M_MERCANCIADOCADUANERA (SUCURSAL, SERIE, FOLIO, PARTIDAMERCANCIA, "
                                           "PARTIDAMERCDOCADUANERA, TIPODOCUMENTO, IDENTDOCADUANERO, RFCIMPO) "
                                           "VALUES ('1', '%1', %2, 1, 1, '01', 'DOC-77', 'EKU9003173C9')")
                                .arg(g.serie)
                                .arg(g.folio)));
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE CP2_M_MERCANCIAGUIASIDENTIFICACION SET PARTIDAMERCANCIA = 1") + doc));
    {
        const Bloque b = colocaBloque(f.db(), g);
        EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblDocumentacionAduanera"), QStringLiteral("lblBienesTransp")), 3765);
        EXPECT_NEAR(b.bajo(QStringLiteral("lblGuiasIdentificacion"), QStringLiteral("lblDocumentacionAduanera")), 645, 1);
        ASSERT_TRUE(b.de(QStringLiteral("txtIdentDocAduanero")));
        EXPECT_EQ(b.de(QStringLiteral("txtIdentDocAduanero"))->item->text, QStringLiteral("DOC-77"));
    }
}

// Rail lines where the layout puts them, every car with its container title
// also when it carries no container.
TEST(ImpresoCartaPorte, ElTransporteFerroviarioImprimeSusLineasEnSuLugar)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    NUV_PREPARA(f.crea(*t));
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Ferroviario")));
    ASSERT_NO_FATAL_FAILURE(f.ferroviario());
    ASSERT_TRUE(f.db().exec(QStringLiteral("DELETE FROM TEMP_CP2_M_TRANSPORTEFERROVIARIOCARROCONTENEDOR WHERE PARTIDATRANSPFERROVCARRO = 2")));
    QString e;
    const EmpresaReal::Guardado g = f.guarda(invoicing::kTraslado, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    const Bloque b = colocaBloque(f.db(), g);
    ASSERT_FALSE(b.items.empty());
    const QString arriba = QStringLiteral("lblDerechosDePaso");
    EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblTipoDerechoDePaso"), arriba), 270);
    EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblCarros"), arriba), 540);
    EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblTipoCarro"), arriba), 840);
    EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("txtToneladasNetasCarro"), QStringLiteral("lblTipoCarro")), 210);
    EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblCarroContenedor"), QStringLiteral("lblTipoCarro")), 435);
    EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblTipoContenedor"), QStringLiteral("lblTipoCarro")), 735);
    // "Tipo Contenedor:" at the left edge, as every caption of the band.
    ASSERT_TRUE(b.de(QStringLiteral("lblTipoContenedor")));
    EXPECT_DOUBLE_EQ(b.de(QStringLiteral("lblTipoContenedor"))->item->rect.left(), b.de(QStringLiteral("lblTipoCarro"))->item->rect.left());
    // Car 2 (after car 1 and its two containers) keeps its title and an empty line.
    EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblCarroContenedor"), QStringLiteral("lblTipoCarro"), 1), 435);
    EXPECT_DOUBLE_EQ(b.bajo(QStringLiteral("lblTipoContenedor"), QStringLiteral("lblTipoCarro"), 1), 735);
    EXPECT_FALSE(b.de(QStringLiteral("lblTipoContenedor"), 3));
    const Colocado *vacio = b.de(QStringLiteral("txtTipoContenedorCarFerr"), 2);
    ASSERT_TRUE(vacio);
    EXPECT_EQ(vacio->item->text, QString());
}

// The commit keys each complement by its branch: a complement another branch
// holds under the same serie and folio (as older data may have; a new save
// refuses such a folio) stays out of this document's XML and printout, and
// each branch's reads find only their own.
TEST(ImpresoCartaPorte, DosSucursalesConLaMismaSerieYFolio)
{
    CP_REQUIERE_HERRAMIENTAS();
    NUV_TEST_DATABASE(t);
    Fixture f;
    ASSERT_NO_FATAL_FAILURE(preparar(f, *t));
    ASSERT_NO_FATAL_FAILURE(f.base(QStringLiteral("Federal")));
    ASSERT_NO_FATAL_FAILURE(f.autotransporte());
    QString e;
    const EmpresaReal::Guardado g = f.guarda(invoicing::kFactura, &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    // Branch 2's save commits its own capture under the same serie and folio.
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_M_MERCANCIA SET DESCRIPCION = 'MERCANCIA DE LA SUCURSAL DOS' "
                                           "WHERE FOLIO = ? AND QUIEN = ?"),
                            {f.k.folio, f.k.usuario}));
    ASSERT_TRUE(cartaporte::GuardarCartaPorteDocumento(f.db(), f.k, QStringLiteral("2"), g.serie, g.folio, &e)) << e.toStdString();

    const cfdi40::ResultadoGeneracion r = f.emp.genera(g);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    const QString xml = QString::fromUtf8(leer(r.rutaXml));
    EXPECT_EQ(xml.count(f.etiqueta("Mercancia") + u' '), 1) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("TORNILLOS")));
    EXPECT_FALSE(xml.contains(QStringLiteral("SUCURSAL DOS")));
    ASSERT_NO_FATAL_FAILURE(checaSat(f.db(), g, r.rutaXml, QStringLiteral("factura_sucursal_1")));
    ASSERT_NO_FATAL_FAILURE(checaReglas(r.rutaXml));

    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/cartaporte_sucursal/").arg(test::testEngineName()));
    ASSERT_TRUE(QDir().mkpath(carpeta));
    const printing::ResultadoImpresion p = test::ImprimirGuardado40(f.db(), f.emp, QStringLiteral("FACTURAS"), g.serie, qint32(g.folio), carpeta);
    ASSERT_TRUE(p.ok) << p.error.toStdString();
    const QString texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                               carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"),
                                                               QStringLiteral("-")});
    EXPECT_TRUE(texto.contains(QStringLiteral("TORNILLOS"))) << texto.toStdString();
    EXPECT_FALSE(texto.contains(QStringLiteral("SUCURSAL DOS"))) << texto.toStdString();
    EXPECT_EQ(texto.count(QStringLiteral("GUIA000123")), 1) << texto.toStdString(); // one complement's guide

    // Branch 2's document reads its own complement, for the XML and the printout.
    const auto arbol = cartaporte::ArbolCartaPorte(f.db(), g.serie, qint32(g.folio), cartaporte::VersionCartaPorte::V31, &e,
                                                   QStringLiteral("2"));
    ASSERT_TRUE(arbol) << e.toStdString();
    const cartaporte::ElementoCP *mercancias = nullptr;
    for (const cartaporte::ElementoCP &h : arbol->hijos)
        if (h.nombre.endsWith(QStringLiteral(":Mercancias")))
            mercancias = &h;
    ASSERT_TRUE(mercancias);
    ASSERT_NE(mercancias->hijos.first().valor(QStringLiteral("Descripcion")), nullptr);
    EXPECT_EQ(*mercancias->hijos.first().valor(QStringLiteral("Descripcion")), QStringLiteral("MERCANCIA DE LA SUCURSAL DOS"));
    const auto bloque = cartaporte::BloqueCartaPorte(f.db(), {g.serie, qint32(g.folio), QStringLiteral("I"), QStringLiteral("2")}, true);
    ASSERT_TRUE(bloque);
    ASSERT_EQ(bloque->data->rowCount(), 1);
    for (int c = 0; c < bloque->data->columnCount(); ++c)
        if (bloque->data->columnName(c).compare(QStringLiteral("SUCURSAL"), Qt::CaseInsensitive) == 0)
            EXPECT_EQ(bloque->data->value(0, c).toString(), QStringLiteral("2"));
}
