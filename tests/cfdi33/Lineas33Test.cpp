// The lines of a stored 3.3 invoice's files, before its stamp as its writer
// laid them out and stamped as written again: elements with nothing inside,
// the wrapper lines of each complement and the declarations the complements
// carry; the global-sale mark; and a local tax whose amount is Null, which
// only the cadena cannot do without. Every file written goes through the
// SAT's check (schema, cadena, seal) and rules.

#include "Apoyo.h"
#include "Suite33.h"

#include "cfdi33/Cargador33.h"
#include "cfdi40/Cargador40.h"
#include "signing/db/RegistroSeries.h"

#include <QProcess>

using namespace nuv;
using nuv::test::Doc33;

namespace {

class Lineas33 : public test::Suite33 {
protected:
    static const Doc33 &doc(const char *nombre) { return s_m->doc(QString::fromLatin1(nombre)); }
    static QString nombreArchivo(const QString &nombre)
    {
        return QStringLiteral("cfdi33_lineas33_%1_%2").arg(nombre, test::testEngineName());
    }
    static QString ruta(const QString &nombre)
    {
        return cfdi40::prueba::carpetaSalida() + u'/' + nombreArchivo(nombre) + QStringLiteral(".xml");
    }

    static void exec(const QString &sql, const QVariantList &p)
    {
        ASSERT_TRUE(db().exec(sql, p)) << sql.toStdString() << ": " << db().lastError().toStdString();
    }

    // Sealed and stamped again, as the 3.3 program did, after its rows changed.
    static void resellar(const char *nombre)
    {
        const Doc33 &d = doc(nombre);
        exec(QStringLiteral("DELETE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
        exec(QStringLiteral("DELETE FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
        QString e;
        ASSERT_TRUE(s_m->sellar(QString::fromLatin1(nombre), &e)) << e.toStdString();
    }

    // The SAT's check of each file against the document's stored cadena,
    // then the rules a PAC applies, on all of them.
    static void revisar(const QList<std::pair<QString, const Doc33 *>> &archivos)
    {
        QList<cfdi40::prueba::ArchivoARevisar> lista;
        QStringList rutas;
        for (const auto &[nombre, d] : archivos) {
            lista.append({nombreArchivo(nombre), test::leerArchivo(ruta(nombre)), d->cadena});
            rutas << ruta(nombre);
        }
        const QList<cfdi40::prueba::ResultadoCheck> checks = cfdi40::prueba::revisarConSat(lista);
        for (int i = 0; i < checks.size(); ++i)
            EXPECT_EQ(checks[i].codigo, 0) << lista[i].nombre.toStdString() << "\n" << checks[i].salida.toStdString();
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(test::satDir() + QStringLiteral("/rules/validate"), rutas);
        ASSERT_TRUE(p.waitForFinished(300000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAll().toStdString();
        for (const QString &ruta : rutas)
            if (p.exitCode() == 0)
                test::AnotaAprobado(QStringLiteral("validate"), ruta);
    }

    // Each sample's file before its stamp, and its stamped file as it lands
    // on disk, hold the pieces they should and none they should not; then
    // all of them go to the SAT's tools.
    struct Caso {
        const char *doc;
        QList<QByteArray> estan, faltan;
        QList<QByteArray> timbradoEstan, timbradoFaltan;
    };
    static void contiene(const QByteArray &bytes, const QList<QByteArray> &estan, const QList<QByteArray> &faltan)
    {
        for (const QByteArray &x : estan)
            EXPECT_TRUE(bytes.contains(x)) << x.toStdString() << "\n" << bytes.toStdString();
        for (const QByteArray &x : faltan)
            EXPECT_FALSE(bytes.contains(x)) << x.toStdString() << "\n" << bytes.toStdString();
    }
    static void lineas(const QString &prueba, const QList<Caso> &casos)
    {
        QList<std::pair<QString, const Doc33 *>> archivos;
        for (const Caso &k : casos) {
            SCOPED_TRACE(k.doc);
            const Doc33 &d = doc(k.doc);
            const QString nombre = prueba + u'_' + QString::fromLatin1(k.doc);
            contiene(selladoEn(d, ruta(nombre)), k.estan, k.faltan);
            QString e;
            const QString timbrado = nombre + QStringLiteral("_timbrado");
            ASSERT_TRUE(cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, ruta(timbrado), &e)) << e.toStdString();
            contiene(test::leerArchivo(ruta(timbrado)), k.timbradoEstan, k.timbradoFaltan);
            archivos.append({nombre, &d});
            archivos.append({timbrado, &d});
        }
        revisar(archivos);
    }
};

// An element with nothing inside still has its start and end lines, in both
// files: the document's taxes, when its only taxes are exempt; a line's,
// when its tax rows are neither transfers nor retentions (which the cadena
// does not carry, so the seal stays the same); and a concept with no taxes,
// customs, account or complement. The stamped file is indented again, but
// an element's whole content, blanks alone, stays as it was written.
TEST_F(Lineas33, ElementosSinNadaDentroConSusDosLineas)
{
    const Doc33 &t = doc("traslado");
    const auto serie = signing::LeerSerieCsd(db(), t.serie);
    ASSERT_TRUE(serie);
    const auto tablas = cfdi33::TablasPorTipoDocumento33(serie->tipoDocumento);
    ASSERT_TRUE(tablas);
    const QVariant control = db().scalar(QStringLiteral("SELECT MIN(CONTROL) FROM %1 WHERE SERIE = ? AND FOLIO = ?").arg(tablas->detalle),
                                         {t.serie, t.folio});
    ASSERT_FALSE(control.isNull());
    exec(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, RETENCIONOTRASLADO, BASE, IMPUESTO, TIPOFACTOR, "
                        "TASAOCUOTA, IMPORTE) VALUES (?, ?, ?, 1, 'Local', 100, 'IVA', 'Tasa', 0.03, 3)"),
         {t.serie, t.folio, control});

    const QList<Caso> casos{
        {"exento",
         {"\"/>\r\n\t\t\t\t</cfdi:Traslados>\r\n\t\t\t</cfdi:Impuestos>\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n"
          "\t<cfdi:Impuestos>\r\n\t</cfdi:Impuestos>\r\n</cfdi:Comprobante>\r\n"},
         {"<cfdi:Impuestos/>"},
         {"\r\n  </cfdi:Conceptos>\r\n  <cfdi:Impuestos>\r\n\t</cfdi:Impuestos>\r\n  <cfdi:Complemento>\r\n"},
         {"<cfdi:Impuestos/>"}},
        // A transfer has no document taxes at all.
        {"traslado",
         {"\">\r\n\t\t\t<cfdi:Impuestos>\r\n\t\t\t</cfdi:Impuestos>\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n</cfdi:Comprobante>\r\n"},
         {"<cfdi:Impuestos/>", "cfdi:Traslados"},
         {"\">\r\n      <cfdi:Impuestos>\r\n\t\t\t</cfdi:Impuestos>\r\n    </cfdi:Concepto>\r\n  </cfdi:Conceptos>\r\n"},
         {"<cfdi:Impuestos/>", "cfdi:Traslados"}},
        {"cp10_ferroviario",
         {"\">\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n"},
         {"<cfdi:Impuestos"},
         {"\">\r\n\t\t</cfdi:Concepto>\r\n  </cfdi:Conceptos>\r\n"},
         {"\"/>\r\n  </cfdi:Conceptos>", "<cfdi:Impuestos"}},
    };
    lineas(QStringLiteral("vacios"), casos);
}

// Each complement in a cfdi:Complemento of its own, with the wrapper lines
// its writer gave it: Carta Porte's and INE's without a tab, local taxes'
// and foreign trade's after one. INE and the private-education element
// declare their namespace and schema on themselves. Stamped, an INE state
// without its accounting key keeps its end line; then, with local taxes of
// no amount and an INE of the national executive committee (no state),
// both elements keep their end lines in both files.
TEST_F(Lineas33, EnvolturaYDeclaracionesDeCadaComplemento)
{
    const QByteArray ine = "xmlns:ine=\"http://www.sat.gob.mx/ine\" "
                           "xsi:schemaLocation=\"http://www.sat.gob.mx/ine http://www.sat.gob.mx/sitio_internet/cfd/ine/ine11.xsd\">";
    const QList<Caso> casos{
        {"cp10_autotransporte",
         {"\t</cfdi:Impuestos>\r\n<cfdi:Complemento>\r\n\t<cartaporte:CartaPorte Version=\"1.0\" ",
          "\r\n\t</cartaporte:CartaPorte>\r\n\r\n</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n"},
         {"\t<cfdi:Complemento>", "\t</cfdi:Complemento>"}},
        // A transfer: right after the concepts.
        {"cp10_ferroviario", {"\t</cfdi:Conceptos>\r\n<cfdi:Complemento>\r\n\t<cartaporte:CartaPorte "}, {"\t<cfdi:Complemento>"}},
        {"locales_ine",
         {"\t</cfdi:Impuestos>\r\n\t<cfdi:Complemento>\r\n\t<implocal:ImpuestosLocales ",
          "\r\n\t</implocal:ImpuestosLocales>\r\n\t</cfdi:Complemento>\r\n<cfdi:Complemento>\r\n"
          "\t<ine:INE Version=\"1.1\" TipoProceso=\"Ordinario\" TipoComite=\"Ejecutivo Estatal\" " +
              ine},
         {},
         {"\r\n      <ine:Entidad ClaveEntidad=\"COL\">\r\n\t\t</ine:Entidad>\r\n    </ine:INE>\r\n"},
         {"ClaveEntidad=\"COL\"/>"}},
        {"cce11", {"\t</cfdi:Impuestos>\r\n\t<cfdi:Complemento>\r\n\t<cce11:ComercioExterior ",
                   "\r\n\t</cce11:ComercioExterior>\r\n\t</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n"}, {}},
        {"iedu",
         {"\t\t\t</cfdi:Impuestos>\r\n\t<cfdi:ComplementoConcepto>\r\n\t<iedu:instEducativas version=\"1.0\" ",
          " autRVOE=\"RVOE-7788\" xmlns:iedu=\"http://www.sat.gob.mx/iedu\" "
          "xsi:schemaLocation=\"http://www.sat.gob.mx/iedu http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd\"/>\r\n"
          "\t</cfdi:ComplementoConcepto>\r\n\t\t</cfdi:Concepto>\r\n"},
         {}},
    };
    lineas(QStringLiteral("complemento"), casos);

    // No local tax listed (their amounts 0, the total without them) and no state.
    const Doc33 &l = doc("locales_ine");
    const QVariantList k{l.serie, l.folio};
    exec(QStringLiteral("UPDATE REGINE SET TIPOCOMITE = 'Ejecutivo Nacional', CONTABILIDAD = '777' WHERE SERIE = ? AND FOLIO = ?"), k);
    exec(QStringLiteral("UPDATE IMPLOCALES SET IMPORTERETENCIONES = 0, IMPORTETRASLADADOS = 0 WHERE SERIE = ? AND FOLIO = ?"), k);
    exec(QStringLiteral("UPDATE FACTURAS SET TOTAL = TOTAL - 17.66 WHERE SERIE = ? AND FOLIO = ?"), k);
    resellar("locales_ine");
    const QByteArray locales = "<implocal:ImpuestosLocales version=\"1.0\" TotaldeRetenciones=\"0.00\" TotaldeTraslados=\"0.00\">";
    const QByteArray nacional = "<ine:INE Version=\"1.1\" TipoProceso=\"Ordinario\" TipoComite=\"Ejecutivo Nacional\" IdContabilidad=\"777\"";
    lineas(QStringLiteral("sin_filas"),
           {{"locales_ine",
             {"\t<cfdi:Complemento>\r\n\t" + locales + "\r\n\t</implocal:ImpuestosLocales>\r\n\t</cfdi:Complemento>\r\n",
              "<cfdi:Complemento>\r\n\t" + nacional + ' ' + ine + "\r\n\t</ine:INE>\r\n</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n"},
             {"ine:Entidad", "implocal:RetencionesLocales", "implocal:TrasladosLocales"},
             {"\r\n  <cfdi:Complemento>\r\n    " + locales + "\r\n\t</implocal:ImpuestosLocales>\r\n    " + nacional +
              ">\r\n\t</ine:INE>\r\n    <tfd:TimbreFiscalDigital "},
             {"ine:Entidad", "implocal:RetencionesLocales", "implocal:TrasladosLocales", "/>\r\n    <ine:INE", "777\"/>"}}});

    exec(QStringLiteral("UPDATE REGINE SET TIPOCOMITE = 'Ejecutivo Estatal', CONTABILIDAD = '' WHERE SERIE = ? AND FOLIO = ?"), k);
    exec(QStringLiteral("UPDATE IMPLOCALES SET IMPORTERETENCIONES = 12.34 WHERE SERIE = ? AND FOLIO = ? AND TOTALRETENCIONES = 1"), k);
    exec(QStringLiteral("UPDATE IMPLOCALES SET IMPORTETRASLADADOS = 30 WHERE SERIE = ? AND FOLIO = ? AND TOTALTRASLADADOS = 1"), k);
    exec(QStringLiteral("UPDATE FACTURAS SET TOTAL = TOTAL + 17.66 WHERE SERIE = ? AND FOLIO = ?"), k);
    resellar("locales_ine");
}

// A global sale is marked by "VENTA GLOBAL" exactly: stored with a blank
// after it, the concepts keep their Unidad and the document its payment
// terms and receiver's name, in the cadena and in both files alike.
TEST_F(Lineas33, VentaGlobalPorSuTextoExacto)
{
    const Doc33 &g = doc("global");
    const QList<QByteArray> marcados{" Unidad=\"", "CondicionesDePago=\"", "<cfdi:Receptor Rfc=\"XAXX010101000\" Nombre=\""};
    lineas(QStringLiteral("global"), {{"global", {}, marcados, {}, marcados}});

    exec(QStringLiteral("UPDATE FACTURAS SET INGRESOPOR = 'VENTA GLOBAL ' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
    resellar("global");
    lineas(QStringLiteral("global_blanco"), {{"global", marcados, {}, marcados, {}}});

    exec(QStringLiteral("UPDATE FACTURAS SET INGRESOPOR = 'VENTA GLOBAL' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
    resellar("global");
}

// A stored 3.3 state whose process is Null passes no test on it: it takes
// no scope, as the sealed cadena had none.
TEST_F(Lineas33, EntidadConProcesoNuloSinAmbito)
{
    const Doc33 &l = doc("locales_ine");
    const QVariantList k{l.serie, l.folio};
    const QVariant proceso = db().scalar(QStringLiteral("SELECT TIPOPROCESO FROM REGINE WHERE SERIE = ? AND FOLIO = ?"), k);
    const QVariant ambito = db().scalar(QStringLiteral("SELECT AMBITO FROM REGINE WHERE SERIE = ? AND FOLIO = ?"), k);
    exec(QStringLiteral("UPDATE REGINE SET AMBITO = 'Local' WHERE SERIE = ? AND FOLIO = ?"), k);
    for (const bool nulo : {false, true}) {
        SCOPED_TRACE(nulo);
        exec(nulo ? QStringLiteral("UPDATE REGINE SET TIPOPROCESO = NULL WHERE SERIE = ? AND FOLIO = ?")
                  : QStringLiteral("UPDATE REGINE SET TIPOPROCESO = 'Campaña' WHERE SERIE = ? AND FOLIO = ?"),
             k);
        cfdi40::Comprobante40 c;
        QStringList errores;
        cfdi40::CargarINE(db(), l.serie, qint32(l.folio), c, &errores, true);
        ASSERT_TRUE(c.ine);
        ASSERT_FALSE(c.ine->entidades.isEmpty());
        EXPECT_EQ(c.ine->entidades.first().ambito, nulo ? QString() : QStringLiteral("Local"));
    }
    exec(QStringLiteral("UPDATE REGINE SET TIPOPROCESO = ?, AMBITO = ? WHERE SERIE = ? AND FOLIO = ?"), QVariantList{proceso, ambito} + k);
}

// A Null local-tax amount adds nothing and its row is not listed: the
// stamped file is written (here the Null stands where a zero was, so the
// document is still the one that was sealed); only the cadena refuses it.
TEST_F(Lineas33, ImporteLocalNuloSoloDetieneLaCadena)
{
    const Doc33 &l = doc("locales_ine");
    const QVariantList k{l.serie, l.folio};
    exec(QStringLiteral("UPDATE IMPLOCALES SET IMPORTERETENCIONES = NULL WHERE SERIE = ? AND FOLIO = ? AND TOTALRETENCIONES = 0"), k);
    exec(QStringLiteral("UPDATE IMPLOCALES SET IMPORTETRASLADADOS = NULL WHERE SERIE = ? AND FOLIO = ? AND TOTALTRASLADADOS = 0"), k);
    const cfdi33::Documento33 cadena = cfdi33::CargarComprobante33(db(), l.serie, l.folio);
    QString e;
    const bool escrito = cfdi33::EscribirArchivoTimbrado33(db(), l.serie, l.folio, ruta(QStringLiteral("local_nulo")), &e);
    exec(QStringLiteral("UPDATE IMPLOCALES SET IMPORTERETENCIONES = 0 WHERE SERIE = ? AND FOLIO = ? AND IMPORTERETENCIONES IS NULL"), k);
    exec(QStringLiteral("UPDATE IMPLOCALES SET IMPORTETRASLADADOS = 0 WHERE SERIE = ? AND FOLIO = ? AND IMPORTETRASLADADOS IS NULL"), k);

    EXPECT_FALSE(cadena.comprobante);
    const QString errores = cadena.errores.join(u' ');
    EXPECT_TRUE(errores.contains(QStringLiteral("Falta el importe de un impuesto local"))) << errores.toStdString();
    ASSERT_TRUE(escrito) << e.toStdString();
    const QByteArray bytes = test::leerArchivo(ruta(QStringLiteral("local_nulo")));
    EXPECT_EQ(bytes.count("<implocal:RetencionesLocales "), 1);
    EXPECT_EQ(bytes.count("<implocal:TrasladosLocales "), 1);
    EXPECT_TRUE(bytes.contains(" TotaldeRetenciones=\"12.34\" TotaldeTraslados=\"30.00\"")) << bytes.toStdString();
    revisar({{QStringLiteral("local_nulo"), &l}});
}

} // namespace
