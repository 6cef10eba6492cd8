// The lines of a stored 3.3 invoice's file before its stamp, as its writer
// laid them out: tax elements with nothing inside, the wrapper lines of each
// complement and the declarations the complements carry; and a local tax
// whose amount is Null, which only the cadena cannot do without. Every file
// written goes through the SAT's check (schema, cadena, seal) and rules.

#include "Apoyo.h"
#include "Suite33.h"

#include "cfdi33/Cargador33.h"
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
    }

    // Each sample's file before its stamp holds the pieces it should and
    // none it should not; then all of them go to the SAT's tools.
    struct Caso {
        const char *doc;
        QList<QByteArray> estan, faltan;
    };
    static void lineasAntesDelTimbre(const QString &prueba, const QList<Caso> &casos)
    {
        QList<std::pair<QString, const Doc33 *>> archivos;
        for (const Caso &k : casos) {
            SCOPED_TRACE(k.doc);
            const QString nombre = prueba + u'_' + QString::fromLatin1(k.doc);
            const QByteArray bytes = selladoEn(doc(k.doc), ruta(nombre));
            for (const QByteArray &x : k.estan)
                EXPECT_TRUE(bytes.contains(x)) << x.toStdString() << "\n" << bytes.toStdString();
            for (const QByteArray &x : k.faltan)
                EXPECT_FALSE(bytes.contains(x)) << x.toStdString();
            archivos.append({nombre, &doc(k.doc)});
        }
        revisar(archivos);
    }
};

// A tax element whose rows give it nothing to list still has its start and
// end lines: the document's, when its only taxes are exempt, and a line's,
// when its tax rows are neither transfers nor retentions (which the cadena
// does not carry, so the seal stays the same).
TEST_F(Lineas33, ImpuestosSinNadaQueListarConSusDosLineas)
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
         {"<cfdi:Impuestos/>"}},
        // A transfer has no document taxes at all.
        {"traslado",
         {"\">\r\n\t\t\t<cfdi:Impuestos>\r\n\t\t\t</cfdi:Impuestos>\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n</cfdi:Comprobante>\r\n"},
         {"<cfdi:Impuestos/>", "cfdi:Traslados"}},
    };
    lineasAntesDelTimbre(QStringLiteral("vacios"), casos);
}

// Each complement in a cfdi:Complemento of its own, with the wrapper lines
// its writer gave it: Carta Porte's and INE's without a tab, local taxes'
// and foreign trade's after one. INE and the private-education element
// declare their namespace and schema on themselves; an INE of the national
// executive committee lists no state and still ends on a line of its own.
TEST_F(Lineas33, EnvolturaYDeclaracionesDeCadaComplemento)
{
    const QByteArray ine = "xmlns:ine=\"http://www.sat.gob.mx/ine\" "
                           "xsi:schemaLocation=\"http://www.sat.gob.mx/ine http://www.sat.gob.mx/sitio_internet/cfd/ine/ine11.xsd\">";
    const Doc33 &l = doc("locales_ine");
    exec(QStringLiteral("UPDATE REGINE SET TIPOCOMITE = 'Ejecutivo Nacional', CONTABILIDAD = '777' WHERE SERIE = ? AND FOLIO = ?"),
         {l.serie, l.folio});
    resellar("locales_ine");

    const QList<Caso> casos{
        {"cp10_autotransporte",
         {"\t</cfdi:Impuestos>\r\n<cfdi:Complemento>\r\n\t<cartaporte:CartaPorte Version=\"1.0\" ",
          "\r\n\t</cartaporte:CartaPorte>\r\n</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n"},
         {"\t<cfdi:Complemento>", "\t</cfdi:Complemento>"}},
        // A transfer: right after the concepts.
        {"cp10_ferroviario", {"\t</cfdi:Conceptos>\r\n<cfdi:Complemento>\r\n\t<cartaporte:CartaPorte "}, {"\t<cfdi:Complemento>"}},
        {"locales_ine",
         {"\t</cfdi:Impuestos>\r\n\t<cfdi:Complemento>\r\n\t<implocal:ImpuestosLocales ",
          "\r\n\t</implocal:ImpuestosLocales>\r\n\t</cfdi:Complemento>\r\n<cfdi:Complemento>\r\n"
          "\t<ine:INE Version=\"1.1\" TipoProceso=\"Ordinario\" TipoComite=\"Ejecutivo Nacional\" IdContabilidad=\"777\" " +
              ine + "\r\n\t</ine:INE>\r\n</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n"},
         {"ine:Entidad"}},
        {"cce11", {"\t</cfdi:Impuestos>\r\n\t<cfdi:Complemento>\r\n\t<cce11:ComercioExterior ",
                   "\r\n\t</cce11:ComercioExterior>\r\n\t</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n"}, {}},
        {"iedu",
         {"\t\t\t</cfdi:Impuestos>\r\n\t<cfdi:ComplementoConcepto>\r\n\t<iedu:instEducativas version=\"1.0\" ",
          " autRVOE=\"RVOE-7788\" xmlns:iedu=\"http://www.sat.gob.mx/iedu\" "
          "xsi:schemaLocation=\"http://www.sat.gob.mx/iedu http://www.sat.gob.mx/sitio_internet/cfd/iedu/iedu.xsd\"/>\r\n"
          "\t</cfdi:ComplementoConcepto>\r\n\t\t</cfdi:Concepto>\r\n"},
         {}},
    };
    lineasAntesDelTimbre(QStringLiteral("complemento"), casos);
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
