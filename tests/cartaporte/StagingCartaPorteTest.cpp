// The staged Carta Porte of a capture on a company made through the real
// chain: its key, the commit inside the document's save, the preview as a
// rolled-back save, the revert of a capture closed unsaved, Cancel, the end
// of the generation, the template copy and the readers.

#include "support/TestDb.h"
#include "support/TestPaths.h"

#include "CapturaCartaPorte.h"
#include "EmpresaReal.h"
#include "cartaporte/CapturaCartaPorte.h"
#include "cartaporte/StagingCartaPorte.h"
#include "invoicing/Guardado.h"
#include "printing/VistaPrevia.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;
using test::EmpresaReal;

namespace {

const QString kOtro = QStringLiteral("OTRO");

struct Fixture {
    EmpresaReal emp;
    db::Db &db() { return emp.db(); }

    LlaveStaging nueva(const QString &usuario)
    {
        QString e;
        LlaveStaging k;
        k.usuario = usuario;
        k.folio = NuevoFolioTempCartaPorte(db(), usuario, QStringLiteral("1"), EmpresaReal::kEquipo, &e);
        EXPECT_GT(k.folio, 0) << e.toStdString();
        return k;
    }

    // A row of a staging table as a capture dialog writes it.
    void estaga(const QString &tabla, const LlaveStaging &k, const QList<QPair<QString, QVariant>> &datos)
    {
        QStringList columnas{QStringLiteral("SUCURSAL"), QStringLiteral("SERIE"), QStringLiteral("FOLIO"),
                             QStringLiteral("QUE"), QStringLiteral("QUIEN"), QStringLiteral("DONDE")};
        QVariantList valores{QStringLiteral("1"), k.serie, k.folio, QStringLiteral("A"), k.usuario, EmpresaReal::kEquipo};
        for (const auto &[c, v] : datos) {
            columnas << c;
            valores << v;
        }
        ASSERT_TRUE(db().exec(db::insertStatement(tabla, columnas), valores)) << db().lastError().toStdString();
    }

    void capturaCompleta(const LlaveStaging &k, int ubicaciones, const QStringList &pesos)
    {
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET VERSION = '3.1', TRANSPINTERNAC = 'No', "
                                             "IDCCP = ? WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?"),
                              {QStringLiteral("CCC") + k.usuario, k.serie, k.folio, k.usuario}));
        for (int i = 1; i <= ubicaciones; ++i)
            estaga(QStringLiteral("TEMP_CP2_UBICACIONES"), k,
                   {{QStringLiteral("PARTIDAUBICACIONES"), i},
                    {QStringLiteral("TIPOUBICACION"), i == 1 ? QStringLiteral("Origen") : QStringLiteral("Destino")},
                    {QStringLiteral("FECHAHORASALIDALLEGADA"), QDateTime(QDate(2025, 3, 5), QTime(8, 30 + i, 0))}});
        for (int i = 0; i < pesos.size(); ++i)
            estaga(QStringLiteral("TEMP_CP2_M_MERCANCIA"), k,
                   {{QStringLiteral("PARTIDAMERCANCIA"), i + 1}, {QStringLiteral("PESOENKG"), pesos[i]}});
        estaga(QStringLiteral("TEMP_CP31_REGIMENESADUANEROS"), k,
               {{QStringLiteral("PARTIDAREGIMEN"), 1}, {QStringLiteral("REGIMENADUANERO"), QStringLiteral("IMD")}});
    }

    qint64 cuenta(const QString &sql, const QVariantList &p)
    {
        const QVariant v = db().scalar(sql, p);
        EXPECT_TRUE(v.isValid()) << sql.toStdString() << ": " << db().lastError().toStdString();
        return v.toLongLong();
    }
    // Rows of the capture in every staging table, by table.
    QList<qint64> staged(const LlaveStaging &k)
    {
        QList<qint64> out;
        for (const ParCartaPorte &p : ParesCartaPorte())
            out << cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ?").arg(p.temporal),
                          {k.serie, k.folio, k.usuario});
        return out;
    }
    // Rows of a document in every final table, by table.
    QList<qint64> finales(const QString &sucursal, const QString &serie, qint64 folio)
    {
        QList<qint64> out;
        for (const ParCartaPorte &p : ParesCartaPorte())
            out << cuenta(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE SUCURSAL = ? AND SERIE = ? AND FOLIO = ?").arg(p.final),
                          {sucursal, serie, folio});
        return out;
    }
    static QList<qint64> porTabla(std::initializer_list<std::pair<const char *, qint64>> filas)
    {
        QList<qint64> out;
        for (const ParCartaPorte &p : ParesCartaPorte()) {
            qint64 n = 0;
            for (const auto &[t, c] : filas)
                if (p.temporal == QLatin1String(t))
                    n = c;
            out << n;
        }
        return out;
    }

    EmpresaReal::Guardado guarda(const LlaveStaging &k, const QString &version = QStringLiteral("3.1"))
    {
        EmpresaReal::Captura c = EmpresaReal::capturaTraslado();
        c.complementos = QStringLiteral("CARTA PORTE");
        c.versionCartaPorte = version;
        c.folioTempCP = k.folio;
        c.ahoraUtc = nuv::test::cp::fechaDeVersion(version);
        c.ensayar = false;
        QString e;
        const EmpresaReal::Guardado g = emp.captura(c, &e);
        EXPECT_GT(g.folio, 0) << e.toStdString();
        return g;
    }
};

void crea(test::TestDatabase &t, Fixture &f)
{
    QString e;
    ASSERT_TRUE(f.emp.crear(t.db(), t.settings(), &e)) << e.toStdString();
    InstalaGuardadoCartaPorte();
}

} // namespace

TEST(StagingCartaPorte, ElGuardadoLlevaLaCapturaALaLlaveDelDocumento)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    ASSERT_NO_FATAL_FAILURE(crea(*t, f));
    const LlaveStaging a = f.nueva(EmpresaReal::kUsuario), b = f.nueva(kOtro);
    EXPECT_EQ(a.folio, 1);
    EXPECT_EQ(b.folio, 1);
    // The header staged with the key keeps a second capture of the same login
    // off it; this one is left behind unsaved.
    const LlaveStaging a2 = f.nueva(EmpresaReal::kUsuario);
    EXPECT_EQ(a2.folio, 2);
    ASSERT_NO_FATAL_FAILURE(f.capturaCompleta(a, 2, {QStringLiteral("10.5"), QStringLiteral("4.5")}));
    ASSERT_NO_FATAL_FAILURE(f.capturaCompleta(b, 1, {QStringLiteral("7")}));
    const QList<qint64> stagedA = f.staged(a), stagedB = f.staged(b), stagedA2 = f.staged(a2);
    EXPECT_EQ(stagedA, Fixture::porTabla({{"TEMP_CP2_CARTAPORTE", 1}, {"TEMP_CP2_UBICACIONES", 2},
                                          {"TEMP_CP2_M_MERCANCIA", 2}, {"TEMP_CP31_REGIMENESADUANEROS", 1}}));

    // Readers see the capture's rows only, in line order.
    db::Query peso = SumarPesoTempMercancia(a).abrir(f.db());
    ASSERT_TRUE(peso.next());
    EXPECT_DOUBLE_EQ(peso.value(QStringLiteral("PESOENKG")).toDouble(), 15.0);
    LlaveStaging vacia = a;
    vacia.folio = 99;
    db::Query nada = SumarPesoTempMercancia(vacia).abrir(f.db());
    ASSERT_TRUE(nada.next());
    EXPECT_TRUE(nada.isNull(QStringLiteral("PESOENKG")));
    db::Query mercancia = TraeTempMercancia(a).abrir(f.db());
    QStringList partidas;
    while (mercancia.next())
        partidas << mercancia.text(QStringLiteral("PARTIDAMERCANCIA"));
    EXPECT_EQ(partidas, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    const auto abiertoB = TomarInstantaneaCartaPorte(f.db(), b);
    ASSERT_TRUE(abiertoB);

    // A preview, run as the document window runs it, saves and commits, and
    // leaves the capture under its temporary key and no final row.
    EmpresaReal::Guardado previa;
    QList<qint64> durante, stagedDurante;
    const printing::ResultadoVistaPrevia r = printing::VistaPrevia(f.db(), [&](QString *) {
        previa = f.guarda(a);
        durante = f.finales(QStringLiteral("1"), previa.serie, previa.folio);
        stagedDurante = f.staged({previa.serie, previa.folio, EmpresaReal::kUsuario});
        return std::shared_ptr<printing::ReporteDocumento>();
    });
    EXPECT_FALSE(r.ok); // nothing laid out here
    ASSERT_GT(previa.folio, 0);
    EXPECT_EQ(durante, stagedA);
    EXPECT_EQ(stagedDurante, stagedA);
    EXPECT_EQ(f.finales(QStringLiteral("1"), previa.serie, previa.folio), Fixture::porTabla({}));
    EXPECT_EQ(f.cuenta(QStringLiteral("SELECT COUNT(*) FROM TRASLADOS WHERE SERIE = ? AND FOLIO = ?"), {previa.serie, previa.folio}), 0);
    EXPECT_EQ(f.staged(a), stagedA);

    // The save moves this user's rows of the temporary folio to the
    // document's key and copies them whole; they stay staged there.
    const EmpresaReal::Guardado g = f.guarda(a);
    ASSERT_GT(g.folio, 0);
    const LlaveStaging documento{g.serie, g.folio, EmpresaReal::kUsuario};
    EXPECT_EQ(f.staged(a), Fixture::porTabla({}));
    EXPECT_EQ(f.staged(documento), stagedA);
    EXPECT_EQ(f.finales(QStringLiteral("1"), g.serie, g.folio), stagedA);
    EXPECT_EQ(f.cuenta(QStringLiteral("SELECT COUNT(*) FROM CP2_UBICACIONES WHERE SERIE = ? AND FOLIO = ? AND QUIEN = ? "
                                      "AND QUE = 'A' AND DONDE = ?"),
                       {g.serie, g.folio, EmpresaReal::kUsuario, EmpresaReal::kEquipo}),
              2);
    EXPECT_EQ(f.staged(b), stagedB);
    EXPECT_EQ(f.staged(a2), stagedA2);

    // Closing the other user's capture unsaved brings it back to where it
    // stood at opening.
    ASSERT_TRUE(f.db().exec(QStringLiteral("DELETE FROM TEMP_CP2_M_MERCANCIA WHERE QUIEN = ?"), {kOtro}));
    ASSERT_NO_FATAL_FAILURE(f.estaga(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTE"), b, {{QStringLiteral("PERMSCT"), QStringLiteral("TPAF01")}}));
    ASSERT_TRUE(RevertirCartaPorte(f.db(), *abiertoB));
    const auto revertido = TomarInstantaneaCartaPorte(f.db(), b);
    ASSERT_TRUE(revertido);
    EXPECT_EQ(revertido->filas, abiertoB->filas);

    // Cancel in a capture takes every unsaved row of its user, the capture
    // left behind included, and closing brings none back; the saved
    // document's staged rows and the other user's capture stay.
    CapturaCartaPorte captura(f.db(), EmpresaReal::kUsuario, EmpresaReal::kEquipo);
    ASSERT_TRUE(captura.abrir(0));
    EXPECT_EQ(captura.llave().folio, std::max(g.folio, a2.folio) + 1);
    ASSERT_NO_FATAL_FAILURE(f.estaga(QStringLiteral("TEMP_CP2_M_AUTOTRANSPORTE"), captura.llave(),
                                     {{QStringLiteral("PERMSCT"), QStringLiteral("TPAF01")}}));
    ASSERT_TRUE(captura.cancelar());
    ASSERT_TRUE(captura.descartar());
    EXPECT_EQ(f.cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_CARTAPORTE WHERE SERIE = '' AND QUIEN = ?"),
                       {EmpresaReal::kUsuario}),
              0);
    EXPECT_EQ(f.staged(captura.llave()), Fixture::porTabla({}));
    EXPECT_EQ(f.staged(a2), Fixture::porTabla({}));
    EXPECT_EQ(f.staged(documento), stagedA);
    EXPECT_EQ(f.staged(b), stagedB);

    // The end of the generation takes the document's staged rows only.
    ASSERT_TRUE(invoicing::TerminarGeneracionComplementos(f.db(), g.serie, g.folio, kOtro));
    EXPECT_EQ(f.staged(documento), stagedA);
    ASSERT_TRUE(invoicing::TerminarGeneracionComplementos(f.db(), g.serie, g.folio, EmpresaReal::kUsuario));
    EXPECT_EQ(f.staged(documento), Fixture::porTabla({}));
    EXPECT_EQ(f.finales(QStringLiteral("1"), g.serie, g.folio), stagedA);
    EXPECT_EQ(f.staged(b), stagedB);

    // A serie with a quote is moved, copied and discarded as written.
    const LlaveStaging comillas{QStringLiteral("T'1"), 7, kOtro};
    ASSERT_TRUE(GuardarCartaPorteDocumento(f.db(), b, QStringLiteral("2"), comillas.serie, comillas.folio));
    EXPECT_EQ(f.staged(b), Fixture::porTabla({}));
    EXPECT_EQ(f.staged(comillas), stagedB);
    EXPECT_EQ(f.finales(QStringLiteral("2"), comillas.serie, comillas.folio), stagedB);
    ASSERT_TRUE(BorrarCartaPorteTemporal(f.db(), comillas));
    EXPECT_EQ(f.staged(comillas), Fixture::porTabla({}));
    EXPECT_EQ(f.finales(QStringLiteral("2"), comillas.serie, comillas.folio), stagedB);
    EXPECT_EQ(f.finales(QStringLiteral("1"), g.serie, g.folio), stagedA);

    // A document without serie, whose folio is the other user's temporary
    // folio, gets this user's capture only.
    f.nueva(kOtro);
    const LlaveStaging c = f.nueva(EmpresaReal::kUsuario), otraB = f.nueva(kOtro);
    ASSERT_NO_FATAL_FAILURE(f.capturaCompleta(c, 2, {QStringLiteral("1")}));
    ASSERT_NO_FATAL_FAILURE(f.capturaCompleta(otraB, 1, {QStringLiteral("2"), QStringLiteral("3")}));
    const QList<qint64> stagedC = f.staged(c), stagedOtraB = f.staged(otraB);
    ASSERT_NE(c.folio, otraB.folio);
    ASSERT_TRUE(GuardarCartaPorteDocumento(f.db(), c, QStringLiteral("1"), kSerieStagingCartaPorte, otraB.folio));
    EXPECT_EQ(f.finales(QStringLiteral("1"), kSerieStagingCartaPorte, otraB.folio), stagedC);
    EXPECT_EQ(f.staged(otraB), stagedOtraB);
}

TEST(StagingCartaPorte, LaPlantillaLlegaYaComoCapturaDe31)
{
    NUV_REQUIRE_SAT();
    NUV_TEST_DATABASE(t);
    Fixture f;
    ASSERT_NO_FATAL_FAILURE(crea(*t, f));
    // A saved 2.0 transfer whose goods carry pedimentos.
    const LlaveStaging origen = f.nueva(EmpresaReal::kUsuario);
    ASSERT_NO_FATAL_FAILURE(f.capturaCompleta(origen, 2, {QStringLiteral("3")}));
    ASSERT_TRUE(f.db().exec(QStringLiteral("UPDATE TEMP_CP2_CARTAPORTE SET VERSION = '2.0', IDCCP = NULL WHERE QUIEN = ?"),
                            {EmpresaReal::kUsuario}));
    for (int i = 1; i <= 2; ++i)
        ASSERT_NO_FATAL_FAILURE(f.estaga(QStringLiteral("TEMP_CP2_M_MERCANCIAPEDIMENTOS"), origen,
                                         {{QStringLiteral("PARTIDAMERCANCIA"), 1},
                                          {QStringLiteral("PARTIDAMERCPEDIMENTO"), i},
                                          {QStringLiteral("PEDIMENTO"), QStringLiteral("25  47  3807  500000%1").arg(i)}}));
    const EmpresaReal::Guardado g = f.guarda(origen, QStringLiteral("2.0"));
    ASSERT_GT(g.folio, 0);
    ASSERT_TRUE(invoicing::TerminarGeneracionComplementos(f.db(), g.serie, g.folio, EmpresaReal::kUsuario));

    // Another user's capture, with rows of its own that the copy replaces.
    const LlaveStaging b = f.nueva(kOtro);
    ASSERT_NO_FATAL_FAILURE(f.capturaCompleta(b, 3, {}));
    const LlaveStaging vecino = f.nueva(EmpresaReal::kUsuario);
    const QList<qint64> stagedVecino = f.staged(vecino);

    PlantillaCartaPorte p{QStringLiteral("t"), g.serie, g.folio, QStringLiteral("1"), b, QStringLiteral("CAJA2")};
    for (int vez = 0; vez < 2; ++vez) {
        QString e;
        ASSERT_EQ(CargarPlantillaCartaPorte(f.db(), p, &e), ResultadoPlantilla::Cargada) << e.toStdString();
    }
    EXPECT_EQ(f.staged(b), Fixture::porTabla({{"TEMP_CP2_CARTAPORTE", 1}, {"TEMP_CP2_UBICACIONES", 2},
                                              {"TEMP_CP2_M_MERCANCIA", 1}, {"TEMP_CP2_M_MERCANCIADOCADUANERA", 2},
                                              {"TEMP_CP31_REGIMENESADUANEROS", 1}}));
    EXPECT_EQ(f.staged(vecino), stagedVecino);
    db::Query h = TraeTempCartaPorte(b).abrir(f.db());
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.text(QStringLiteral("VERSION")), QStringLiteral("3.1"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^CCC[0-9A-F]{5}(-[0-9A-F]{4}){3}-[0-9A-F]{12}$"))
                    .match(h.text(QStringLiteral("IDCCP")))
                    .hasMatch())
        << h.text(QStringLiteral("IDCCP")).toStdString();
    EXPECT_TRUE(h.isNull(QStringLiteral("QRCCP")));
    EXPECT_EQ(h.text(QStringLiteral("QUIEN")), kOtro);
    EXPECT_EQ(h.text(QStringLiteral("DONDE")), QStringLiteral("CAJA2"));
    EXPECT_EQ(h.text(QStringLiteral("SUCURSAL")), QStringLiteral("1"));
    db::Query d = ConsultaTempCartaPorte(QStringLiteral("TEMP_CP2_M_MERCANCIADOCADUANERA"), b).abrir(f.db());
    QStringList docs;
    while (d.next())
        docs << d.text(QStringLiteral("PARTIDAMERCDOCADUANERA")) + QLatin1Char(' ') + d.text(QStringLiteral("TIPODOCUMENTO")) +
                    QLatin1Char(' ') + d.text(QStringLiteral("NUMPEDIMENTO"));
    EXPECT_EQ(docs, (QStringList{QStringLiteral("1 01 25  47  3807  5000001"), QStringLiteral("2 01 25  47  3807  5000002")}));

    // Refusals leave the capture as it was.
    const QList<qint64> antes = f.staged(b);
    PlantillaCartaPorte otra = p;
    otra.tipoDocumento = QStringLiteral("P");
    EXPECT_EQ(CargarPlantillaCartaPorte(f.db(), otra), ResultadoPlantilla::TipoInvalido);
    for (const auto &[serie, folio] : {std::pair{g.serie, g.folio + 50}, std::pair{QStringLiteral("T'1"), g.folio}}) {
        otra = p;
        otra.serie = serie;
        otra.folio = folio;
        EXPECT_EQ(CargarPlantillaCartaPorte(f.db(), otra), ResultadoPlantilla::SinPlantilla) << serie.toStdString();
    }
    EXPECT_EQ(f.staged(b), antes);

    // A capture of another branch takes the same template, with its branch.
    otra = p;
    otra.sucursal = QStringLiteral("2");
    ASSERT_EQ(CargarPlantillaCartaPorte(f.db(), otra), ResultadoPlantilla::Cargada);
    EXPECT_EQ(f.staged(b), antes);
    EXPECT_EQ(f.cuenta(QStringLiteral("SELECT COUNT(*) FROM TEMP_CP2_UBICACIONES WHERE QUIEN = ? AND SUCURSAL = '1'"), {kOtro}), 2);
}
