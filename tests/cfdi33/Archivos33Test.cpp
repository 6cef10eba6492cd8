// Stored CFDI 3.3 documents made as a user's old data looks: captured and
// saved by the real capture on a real company, their catalogue values kept
// as descriptions as the 3.3 program kept them, sealed as 3.3 and stamped
// with a TFD 1.1 of the test PAC; then rewritten by the 3.3 writers and
// checked with the SAT's own schemas, cadena transform and seal check.

#include "support/NodosXml.h"
#include "Apoyo.h"
#include "EmpresaReal.h"
#include "MuestraCE11.h"
#include "Muestras33.h"
#include "PagosReal.h"
#include "Suite33.h"
#include "TestCsd.h"

#include "cartaporte/CartaPorte.h"
#include "cfdi33/Cargador33.h"
#include "cfdi40/Cargador40.h"
#include "cfdi40/Render40.h"
#include "cfdi33/Escritor33.h"
#include "comercioexterior/StagingCE.h"
#include "cfdi33/Notas32.h"
#include "platform/crypto/Certificate.h"
#include "complements/IEDU.h"
#include "platform/xml/Dom.h"
#include "signing/Sello.h"
#include "signing/db/RegistroSeries.h"
#include "support/FakeAteb.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>
#include <functional>
#include <map>

using namespace nuv;
using nuv::test::EmpresaReal;
using nuv::test::PagosReal;
using nuv::test::Doc33;
using text::Decimal;

namespace {

const QString &kRelacion1 = test::Muestras33::kRelacion1;
const QString &kRelacion2 = test::Muestras33::kRelacion2;

QByteArray leer(const QString &ruta) { return test::leerArchivo(ruta); }

class Archivos33 : public test::Suite33 {
protected:
    static void SetUpTestSuite()
    {
        Suite33::SetUpTestSuite();
        if (s_m)
            s_docs = s_m->docs();
    }
    static void TearDownTestSuite()
    {
        s_docs.clear();
        Suite33::TearDownTestSuite();
    }

    static bool exec(const QString &sql, const QVariantList &p, QString *error)
    {
        if (db().exec(sql, p))
            return true;
        *error = sql + QStringLiteral(": ") + db().lastError();
        return false;
    }

    // The file before the stamp of a stamped sample, as if it had never been
    // stamped; the stamp is put back afterwards.
    static QByteArray sinTimbre(const Doc33 &d, const QString &nombre) { return selladoEn(d, ruta(nombre)); }

    // A receipt of one payment for a new PPD invoice, stored as 3.3 data
    // under the name and not sealed; an empty one with *e when it failed.
    static Doc33 reciboNuevo(const QString &nombre, QString *e)
    {
        using L = EmpresaReal::Linea;
        EmpresaReal::Captura ppd = EmpresaReal::capturaFactura();
        ppd.metodoPago = QStringLiteral("PPD");
        ppd.formaPago = QStringLiteral("99");
        ppd.lineas = {L{QStringLiteral("SERV-1"), QStringLiteral("1"), QStringLiteral("100")}};
        const auto f = s_m->empresa().captura(ppd, e);
        if (f.folio == 0)
            return {};
        PagosReal::Pago pago;
        pago.doctos = {{f, Decimal(50), {}}};
        return s_m->recibo33(nombre, {pago}, e) ? s_m->doc(nombre) : Doc33{};
    }

    // The cadena of the invoice or the payment builder.
    static cfdi33::ResultadoCadena33 construye(const Doc33 &d, bool pago)
    {
        return pago ? cfdi33::GenerarCadenaOriginalPago33(db(), d.serie, d.folio, EmpresaReal::kUsuario, EmpresaReal::kEquipo)
                    : cfdi33::GenerarCadenaOriginal33(db(), d.serie, d.folio, EmpresaReal::kUsuario, EmpresaReal::kEquipo);
    }
    static int filasElectronicas(const Doc33 &d)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}).toInt();
    }
    // A build refused for the reason, with nothing written.
    static void esRechazo(const cfdi33::ResultadoCadena33 &r, const Doc33 &d, const QString &motivo)
    {
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(motivo)) << r.error.toStdString();
        EXPECT_EQ(filasElectronicas(d), 0);
    }
    static bool borraFilasElectronicas(const Doc33 &d)
    {
        return db().exec(QStringLiteral("DELETE FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}) &&
               db().exec(QStringLiteral("DELETE FROM DATOS_RESPONSE WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio});
    }

    // A change to the stored data, the cadena it gives, and its undoing.
    struct CasoCadena {
        const char *nombre;
        QString estropea;
        QVariantList params;
        QString arregla;
        QVariantList paramsArreglo;
        QString pieza; // in the cadena; empty: refused for the reason
        QString motivo;
    };
    // Each case built on the data as it was, its rows removed after it;
    // `hecho` looks further at a cadena that was built.
    static void revisaCasos(const Doc33 &d, bool pago, const QList<CasoCadena> &casos,
                            const std::function<void(const cfdi33::ResultadoCadena33 &)> &hecho = {})
    {
        for (const CasoCadena &c : casos) {
            SCOPED_TRACE(c.nombre);
            ASSERT_TRUE(db().exec(c.estropea, c.params)) << db().lastError().toStdString();
            const cfdi33::ResultadoCadena33 r = construye(d, pago);
            if (c.pieza.isEmpty()) {
                esRechazo(r, d, c.motivo);
            } else {
                ASSERT_TRUE(r.ok) << r.error.toStdString();
                EXPECT_TRUE(r.cadena.contains(c.pieza)) << r.cadena.toStdString();
                if (hecho)
                    hecho(r);
            }
            ASSERT_TRUE(borraFilasElectronicas(d));
            ASSERT_TRUE(db().exec(c.arregla, c.paramsArreglo)) << db().lastError().toStdString();
        }
    }

    static QString ruta(const QString &nombre)
    {
        return cfdi40::prueba::carpetaSalida() + QStringLiteral("/cfdi33_%1_%2.xml").arg(nombre, test::testEngineName());
    }

    static inline QMap<QString, Doc33> s_docs;
};

// A Carta Porte 1.0 node alone, under an element that binds its prefix.
xml::Document fragmento(const QString &nodo)
{
    return xml::Document::parse((QStringLiteral("<r xmlns:cartaporte=\"http://www.sat.gob.mx/CartaPorte\">") + nodo +
                                 QStringLiteral("</r>"))
                                    .toUtf8());
}

TEST_F(Archivos33, LosTimbradosReescritosPasanLaRevisionDelSat)
{
    QList<cfdi40::prueba::ArchivoARevisar> archivos;
    std::map<QString, xml::Document> leidos;
    for (const Doc33 &d : std::as_const(s_docs)) {
        if (d.nombre == u"mixta")
            continue;
        QString e;
        const QString r = ruta(d.nombre);
        ASSERT_TRUE(cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, r, &e)) << d.nombre.toStdString() << ": " << e.toStdString();
        const QByteArray bytes = leer(r);
        leidos[d.nombre] = xml::Document::parse(bytes);
        // The receipt's stamp goes in as it was stored, byte for byte, once;
        // an invoice's or note's file is rewritten with one indentation, its
        // stamp the stored one.
        if (d.nombre == u"pago") {
            EXPECT_EQ(bytes.count(d.timbre), 1);
        } else {
            EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<cfdi:Comprobante ")) << d.nombre.toStdString();
            const QList<xml::Node> tfd = todos(leidos[d.nombre].root(), QStringLiteral("tfd:TimbreFiscalDigital"));
            ASSERT_EQ(tfd.size(), 1) << d.nombre.toStdString();
            EXPECT_EQ(tfd[0].attribute(QStringLiteral("SelloSAT")),
                      xml::Document::parse(d.timbre).root().attribute(QStringLiteral("SelloSAT")));
            // The detallista declaration unless local taxes or Carta Porte take its place.
            const bool detallista = !d.nombre.startsWith(u"cp10") && d.nombre != u"locales_ine";
            EXPECT_EQ(bytes.left(bytes.indexOf("Version=")).contains("xmlns:detallista=\"http://www.sat.gob.mx/detallista\""), detallista)
                << d.nombre.toStdString();
        }
        archivos.append({QStringLiteral("cfdi33_%1_%2").arg(d.nombre, test::testEngineName()), bytes, d.cadena});
    }
    const QList<cfdi40::prueba::ResultadoCheck> checks = cfdi40::prueba::revisarConSat(archivos);
    for (int i = 0; i < checks.size(); ++i)
        EXPECT_EQ(checks[i].codigo, 0) << archivos[i].nombre.toStdString() << "\n" << checks[i].salida.toStdString();

    auto atributos = [&](const QString &doc, const QString &elemento, const QString &atributo) {
        QStringList r;
        for (const xml::Node &n : todos(leidos[doc].root(), elemento))
            r << n.attribute(atributo);
        return r;
    };
    // Related UUIDs in order under their one type.
    EXPECT_EQ(atributos(QStringLiteral("nota"), QStringLiteral("cfdi:CfdiRelacionado"), QStringLiteral("UUID")),
              (QStringList{kRelacion1, kRelacion2}));
    // Global sale: no receiver name, no units; exempt only: an empty summary; yen: whole amounts.
    EXPECT_FALSE(todos(leidos[QStringLiteral("global")].root(), QStringLiteral("cfdi:Receptor")).first().hasAttribute(QStringLiteral("Nombre")));
    EXPECT_EQ(atributos(QStringLiteral("global"), QStringLiteral("cfdi:Concepto"), QStringLiteral("Unidad")).join(QString()), QString());
    int resumenes = 0;
    for (const xml::Node &h : leidos[QStringLiteral("exento")].root().childElements())
        if (h.name() == u"cfdi:Impuestos") {
            ++resumenes;
            EXPECT_TRUE(h.childElements().isEmpty());
            EXPECT_FALSE(h.hasAttribute(QStringLiteral("TotalImpuestosTrasladados")));
        }
    EXPECT_EQ(resumenes, 1);
    EXPECT_FALSE(leidos[QStringLiteral("yen")].root().attribute(QStringLiteral("Total")).contains(u'.'));
    // Private education once in each concept.
    EXPECT_EQ(atributos(QStringLiteral("iedu"), QStringLiteral("iedu:instEducativas"), QStringLiteral("nombreAlumno")),
              (QStringList{QStringLiteral("JOSÉ O'NEIL & HNOS"), QStringLiteral("JOSÉ O'NEIL & HNOS")}));
    EXPECT_EQ(leidos[QStringLiteral("usd")].root().attribute(QStringLiteral("TipoCambio")), QStringLiteral("17.500000"));
    EXPECT_EQ(atributos(QStringLiteral("pago"), QStringLiteral("pago10:Pago"), QStringLiteral("FormaDePagoP")),
              (QStringList{QStringLiteral("03"), QStringLiteral("01")}));
    // Each payment with its own paid documents, in their order.
    const Doc33 &p = s_docs[QStringLiteral("pago")];
    QStringList pagados;
    db::Query q = db().query(QStringLiteral("SELECT IDDOCUMENTO FROM PAGOS_DETDR D INNER JOIN RECEPCION_PAGOS R ON R.SERIE = D.SERIE "
                                            "AND R.FOLIO = D.FOLIO AND R.CONTROL_RP = D.CONTROL_RP WHERE D.SERIE = ? AND D.FOLIO = ? "
                                            "ORDER BY R.PARTIDA, D.PARTIDA"),
                             {p.serie, p.folio});
    while (q.next())
        pagados << q.text("IDDOCUMENTO").trimmed();
    EXPECT_EQ(pagados.size(), 3);
    EXPECT_EQ(atributos(QStringLiteral("pago"), QStringLiteral("pago10:DoctoRelacionado"), QStringLiteral("IdDocumento")), pagados);
    // Foreign trade 1.1: the sample's node as the stored-document rules give
    // it (an invoice of a company: no owner, no CURP).
    EXPECT_EQ(test::RecorridoCE11(todos(leidos[QStringLiteral("cce11")].root(), QStringLiteral("cce11:ComercioExterior")).value(0)),
              test::RecorridoSegunReglasCE11(todos(s_m->muestraCE().root(), QStringLiteral("cce11:ComercioExterior")).value(0), true, false,
                                             false));
    // The 3.3 cadena's doubled apostrophes, carried by the XML as well.
    EXPECT_TRUE(atributos(QStringLiteral("factura"), QStringLiteral("cfdi:Emisor"), QStringLiteral("Nombre")).first().contains(u"''LA BUENA''"));
    EXPECT_TRUE(atributos(QStringLiteral("factura"), QStringLiteral("cfdi:Concepto"), QStringLiteral("NoIdentificacion")).contains(u"ESC''1"));
}

TEST_F(Archivos33, ElSelladoSoloParaLoQueNoSeTimbro)
{
    const Doc33 &d = s_docs[QStringLiteral("factura")];
    QString e;
    const QString r = ruta(QStringLiteral("sellado"));
    QFile::remove(r);
    EXPECT_FALSE(cfdi33::EscribirArchivoSellado33(db(), d.serie, d.folio, r, &e));
    EXPECT_TRUE(e.contains(QStringLiteral("ya está timbrado"))) << e.toStdString();
    EXPECT_FALSE(QFile::exists(r));
}

// The addenda names the 3.3 payment receipt's writer does not know are free
// addenda there: their fields become elements; the invoice copies its lines.
// Every row takes the first row's form, in PARTIDA order.
TEST_F(Archivos33, AddendaDeReceptorSegunElEscritor)
{
    struct Caso {
        const char *doc, *nombre, *esperado;
        const char *otroNombre = nullptr; // a second row, stored first, PARTIDA 2
    };
    const Caso casos[] = {
        {"pago", "PEMEX",
         "\t\t<cfdi:Addenda> \r\n\t\t\t<cfdi:Documento>\r\n\t\t\t\t<PEMEX>\r\n\t\t\t\t\t<Pedido>&lt;Pedido/&gt;</Pedido>\r\n"
         "\t\t\t\t</PEMEX>\r\n\t\t\t</cfdi:Documento>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"pago", "LOREAL",
         "\t\t<cfdi:Addenda> \r\n\t\t\t<cfdi:Documento>\r\n\t\t\t\t<LOREAL>\r\n\t\t\t\t\t<Pedido>&lt;Pedido/&gt;</Pedido>\r\n"
         "\t\t\t\t</LOREAL>\r\n\t\t\t</cfdi:Documento>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"pago", "COMPLEMENTO_SANOFI",
         "\t\t<cfdi:Addenda> \r\n\t\t\t<cfdi:Documento>\r\n\t\t\t\t<COMPLEMENTO_SANOFI>\r\n\t\t\t\t\t<Pedido>&lt;Pedido/&gt;</Pedido>\r\n"
         "\t\t\t\t</COMPLEMENTO_SANOFI>\r\n\t\t\t</cfdi:Documento>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"pago", "FEMSA", "\t\t<cfdi:Addenda> \r\n\t<Pedido/>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"pago", "FEMSA", "\t\t<cfdi:Addenda> \r\n\t<Pedido/>\r\n\t<Nota/>\r\n\t\t</cfdi:Addenda> \r\n", "Libre"},
        {"pago", "Libre",
         "\t\t<cfdi:Addenda> \r\n\t\t\t<cfdi:Documento>\r\n\t\t\t\t<Libre>\r\n\t\t\t\t\t<Pedido>&lt;Pedido/&gt;</Pedido>\r\n"
         "\t\t\t\t\t<Nota>&lt;Nota/&gt;</Nota>\r\n\t\t\t\t</Libre>\r\n\t\t\t</cfdi:Documento>\r\n\t\t</cfdi:Addenda> \r\n", "FEMSA"},
        // The invoice's file is indented again as a whole.
        {"factura", "PEMEX", "  <cfdi:Addenda>\r\n    <Pedido/>\r\n  </cfdi:Addenda>\r\n"},
        {"factura", "LOREAL", "  <cfdi:Addenda>\r\n    <Pedido/>\r\n    <Nota/>\r\n  </cfdi:Addenda>\r\n", "PEMEX"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(std::string(k.doc) + " " + k.nombre);
        const Doc33 &d = s_docs[QString::fromLatin1(k.doc)];
        if (k.otroNombre)
            ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ADDENDA (SERIE, FOLIO, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                                 "VALUES (?, ?, 2, ?, 'Nota', '<Nota/>')"),
                                  {d.serie, d.folio, QString::fromLatin1(k.otroNombre)}))
                << db().lastError().toStdString();
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ADDENDA (SERIE, FOLIO, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                             "VALUES (?, ?, 1, ?, 'Pedido', '<Pedido/>')"),
                              {d.serie, d.folio, QString::fromLatin1(k.nombre)}))
            << db().lastError().toStdString();
        QString e;
        const QString r = ruta(QStringLiteral("addenda_%1").arg(QLatin1String(k.doc)));
        const bool ok = cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, r, &e);
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM ADDENDA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}));
        ASSERT_TRUE(ok) << e.toStdString();
        const QByteArray bytes = leer(r);
        EXPECT_TRUE(bytes.contains(QByteArray(k.esperado) + "</cfdi:Comprobante>")) << bytes.right(400).toStdString();
    }
}

// The file written before the stamp keeps the lines its writer lays out:
// the tabs of each line, a concept's end tag on a line of its own, each
// complement's wrapper lines, the root's one complement declaration; it
// carries no addenda and is not indented again. The stamped file of the
// same documents is indented again as a whole and declares detallista.
TEST_F(Archivos33, ElArchivoAntesDelTimbreConLasLineasDeSuEscritor)
{
    struct Caso {
        const char *doc;
        QList<QByteArray> estan, faltan;
        bool detallistaAlTimbrar = true; // local taxes take its place
    };
    const QByteArray detallista = "xmlns:detallista=\"http://www.sat.gob.mx/detallista\"";
    const QList<Caso> casos{
        {"factura",
         {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<cfdi:Comprobante ", detallista,
          "\r\n\t<cfdi:Conceptos>\r\n\t\t<cfdi:Concepto ", "\r\n\t\t\t<cfdi:Impuestos>\r\n\t\t\t\t<cfdi:Traslados>\r\n\t\t\t\t\t<cfdi:Traslado ",
          "\r\n\t\t</cfdi:Concepto>\r\n",
          "\r\n\t<cfdi:Impuestos TotalImpuestosRetenidos= \"100.00\" TotalImpuestosTrasladados= \"168.00\">\r\n", "\r\n\t\t<cfdi:Traslados>\r\n\t\t<cfdi:Traslado ",
          "\r\n\t</cfdi:Impuestos>\r\n</cfdi:Comprobante>\r\n"},
         {"cfdi:Addenda", "\r\n  <"}},
        {"locales_ine",
         {"\r\n\t<cfdi:Complemento>\r\n\t<implocal:ImpuestosLocales ", "\r\n\t <implocal:",
          "\r\n\t</implocal:ImpuestosLocales>\r\n\t</cfdi:Complemento>\r\n<cfdi:Complemento>\r\n\t<ine:INE ",
          "\r\n\t\t<ine:Entidad ClaveEntidad=", "\r\n>\r\n", "\r\n\t\t</ine:Entidad>\r\n",
          "\r\n\t</ine:INE>\r\n</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n"},
         {detallista, "\r\n  <"},
         false},
        // A concept with nothing inside keeps its end tag.
        {"traslado", {detallista, "\">\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n"}, {"/>\r\n\t</cfdi:Conceptos>"}},
        {"cce11", {"xmlns:cce11=", "\r\n\t<cfdi:Complemento>\r\n"}, {detallista, "\r\n  <"}},
    };
    QList<cfdi40::prueba::ArchivoARevisar> archivos;
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.doc);
        const QString nombre = QString::fromLatin1(k.doc);
        const Doc33 &d = s_docs[nombre];
        // A receiver's addenda row reaches the stamped file only.
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ADDENDA (SERIE, FOLIO, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                             "VALUES (?, ?, 1, 'PEMEX', 'Pedido', '<Pedido/>')"),
                              {d.serie, d.folio}));
        const QByteArray sellado = sinTimbre(d, QStringLiteral("lineas_%1_sellado").arg(nombre));
        QString e;
        const QString rt = ruta(QStringLiteral("lineas_%1_timbrado").arg(nombre));
        const bool timbrado = cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, rt, &e);
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM ADDENDA WHERE SERIE = ? AND FOLIO = ?"), {d.serie, d.folio}));
        ASSERT_TRUE(timbrado) << e.toStdString();
        for (const QByteArray &x : k.estan)
            EXPECT_TRUE(sellado.contains(x)) << x.toStdString() << "\n" << sellado.toStdString();
        for (const QByteArray &x : k.faltan)
            EXPECT_FALSE(sellado.contains(x)) << x.toStdString();
        const QByteArray final = leer(rt);
        EXPECT_TRUE(final.startsWith("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<cfdi:Comprobante "));
        EXPECT_EQ(final.contains(detallista), k.detallistaAlTimbrar);
        EXPECT_TRUE(final.contains("\r\n  <cfdi:Addenda>\r\n    <Pedido/>\r\n  </cfdi:Addenda>\r\n</cfdi:Comprobante>"));
        // No tab but those an element with nothing inside keeps before its end tag.
        EXPECT_FALSE(QString::fromUtf8(final).contains(QRegularExpression(QStringLiteral("\t(?!\t*</)"))));
        archivos.append({QStringLiteral("cfdi33_lineas_%1_sellado_%2").arg(nombre, test::testEngineName()), sellado, d.cadena});
    }
    for (const auto &c : cfdi40::prueba::revisarConSat(archivos))
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
}

// Each case spoils one thing of a stamped invoice, expects the refusal
// with its reason and no file, and puts the thing back.
TEST_F(Archivos33, LoQueNoEsLoSelladoSeRechazaSinEscribir)
{
    const Doc33 &d = s_docs[QStringLiteral("factura")];
    const QVariantList llave{d.serie, d.folio};
    const QByteArray otroTimbre = test::FakeAteb::nuevoTimbre(QStringLiteral("T3RybyBzZWxsbw=="));
    const QString otroUuid = xml::Document::parse(otroTimbre).root().attribute(QStringLiteral("UUID"));

    // A renewed certificate of the series: another number.
    test::CsdOpciones nueva;
    nueva.numero = QStringLiteral("30001000000500009999");
    nueva.llavePropia = true;
    const test::CsdFiles renovado = test::crearCsd(signing::CarpetaArchivosPrograma(), QStringLiteral("renovado"), nueva);
    const QString archivoCer = db().scalar(QStringLiteral("SELECT ARCHIVOCER FROM CLAFIEL WHERE SERIE = ?"), {d.serie}).toString();

    struct Caso {
        const char *nombre;
        QString estropea, arregla;
        QVariantList params, paramsArreglo;
        QString motivo;
    };
    const QString descripcion = db().scalar(QStringLiteral("SELECT CLAVEPRODSERV FROM DETFAC WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"),
                                            llave).toString();
    const QString precio = db().scalar(QStringLiteral("SELECT PRECIO FROM DETFAC WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"), llave).toString();
    const QList<Caso> casos = {
        {"cadena distinta", QStringLiteral("UPDATE DETFAC SET PRECIO = 999 WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"),
         QStringLiteral("UPDATE DETFAC SET PRECIO = ? WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"), llave, QVariantList{precio} + llave,
         QStringLiteral("la cadena original ya no es la guardada")},
        {"sello que no verifica", QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = 'T3RybyBzZWxsbw==', TIMBRADO = ?, UUID = ? "
                                                 "WHERE SERIE = ? AND FOLIO = ?"),
         QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ?, TIMBRADO = ?, UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
         QVariantList{QString::fromUtf8(otroTimbre), otroUuid} + llave, {}, QStringLiteral("el sello guardado no corresponde")},
        {"timbre ajeno", QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
         QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ?, TIMBRADO = ?, UUID = ? WHERE SERIE = ? AND FOLIO = ?"),
         QVariantList{QString::fromUtf8(otroTimbre)} + llave, {}, QStringLiteral("no corresponde a su UUID y su sello")},
        {"certificado renovado", QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = ? WHERE SERIE = ?"),
         QStringLiteral("UPDATE CLAFIEL SET ARCHIVOCER = ? WHERE SERIE = ?"), {QStringLiteral("renovado.cer"), d.serie},
         {archivoCer, d.serie}, QStringLiteral("la serie tiene ahora el 30001000000500009999")},
        {"descripción sin catálogo", QStringLiteral("UPDATE DETFAC SET CLAVEPRODSERV = 'Servicio que no existe' WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"),
         QStringLiteral("UPDATE DETFAC SET CLAVEPRODSERV = ? WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"), llave,
         QVariantList{descripcion} + llave, QStringLiteral("no está en el catálogo CAT_CLAVEPRODSERV")},
    };
    const QString uuid = db().scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), llave).toString();
    const QVariantList timbreOriginal = QVariantList{d.sello, QString::fromUtf8(d.timbre), uuid} + llave;
    ASSERT_FALSE(renovado.rutaCer.isEmpty());
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ASSERT_TRUE(db().exec(c.estropea, c.params)) << db().lastError().toStdString();
        const QString r = ruta(QStringLiteral("rechazo"));
        QFile::remove(r);
        QString e;
        EXPECT_FALSE(cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, r, &e));
        EXPECT_TRUE(e.contains(c.motivo)) << e.toStdString();
        EXPECT_FALSE(QFile::exists(r));
        ASSERT_TRUE(db().exec(c.arregla, c.paramsArreglo.isEmpty() ? timbreOriginal : c.paramsArreglo)) << db().lastError().toStdString();
        EXPECT_TRUE(cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, r, &e)) << e.toStdString();
    }

    // Related CFDIs of two relation types cannot be one 3.3 document.
    const Doc33 &m = s_docs[QStringLiteral("mixta")];
    const cfdi33::ResultadoCadena33 c = cfdi33::GenerarCadenaOriginal33(db(), m.serie, m.folio, EmpresaReal::kUsuario, EmpresaReal::kEquipo);
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.error.contains(QStringLiteral("tipos de relación distintos"))) << c.error.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {m.serie, m.folio}).toInt(), 0);
}

// Carta Porte 1.0 keeps the value rules its old seals were made with.
TEST_F(Archivos33, CartaPorte10ConSusReglasDeValores)
{
    const Doc33 &f = s_docs[QStringLiteral("cp10_autotransporte")];
    const Doc33 &t = s_docs[QStringLiteral("cp10_ferroviario")];
    QString e;
    // Only the exact code.
    for (const QString &codigo : {QStringLiteral("cporte"), QStringLiteral("CPorte2.0"), QString()})
        EXPECT_TRUE(cartaporte::GeneraCadenaCartaPorte10(db(), f.serie, f.folio, codigo, QStringLiteral("I")).isEmpty());

    const QString nodoF = cartaporte::GeneraNodoCartaPorte10(db(), f.serie, f.folio, QStringLiteral("CPorte"), QStringLiteral("I"), &e);
    ASSERT_FALSE(nodoF.isEmpty()) << e.toStdString();
    const xml::Document df = fragmento(nodoF);
    const xml::Node raiz = todos(df.root(), QStringLiteral("cartaporte:CartaPorte")).value(0);
    EXPECT_EQ(raiz.attribute(QStringLiteral("Version")), QStringLiteral("1.0"));
    EXPECT_EQ(raiz.attribute(QStringLiteral("TotalDistRec")), QStringLiteral("120.5"));
    const QList<xml::Node> ubic = todos(raiz, QStringLiteral("cartaporte:Ubicacion"));
    ASSERT_EQ(ubic.size(), 2);
    // Location 1 first, with its lowest-numbered origin; 120.50 km rounds to even.
    EXPECT_EQ(todos(ubic[0], QStringLiteral("cartaporte:Origen")).value(0).attribute(QStringLiteral("IDOrigen")), QStringLiteral("OR000001"));
    EXPECT_FALSE(ubic[0].hasAttribute(QStringLiteral("DistanciaRecorrida")));
    EXPECT_EQ(ubic[1].attribute(QStringLiteral("DistanciaRecorrida")), QStringLiteral("120"));
    EXPECT_TRUE(todos(ubic[1], QStringLiteral("cartaporte:Domicilio")).isEmpty());
    const xml::Node merc = todos(raiz, QStringLiteral("cartaporte:Mercancias")).value(0);
    EXPECT_FALSE(merc.hasAttribute(QStringLiteral("PesoBrutoTotal")));
    EXPECT_EQ(merc.attribute(QStringLiteral("PesoNetoTotal")), QStringLiteral("12.000"));
    EXPECT_EQ(merc.attribute(QStringLiteral("CargoPorTasacion")), QStringLiteral("12.50"));
    EXPECT_EQ(todos(raiz, QStringLiteral("cartaporte:Mercancia")).value(0).attribute(QStringLiteral("ValorMercancia")), QStringLiteral("1500.5"));
    EXPECT_EQ(todos(raiz, QStringLiteral("cartaporte:Operador")).size(), 1);
    EXPECT_EQ(todos(raiz, QStringLiteral("cartaporte:Propietario")).value(0).attribute(QStringLiteral("NombrePropietario")),
              QStringLiteral("TRANSPORTES & CÍA"));
    // The cadena: the same values unescaped.
    const QString cadF = cartaporte::GeneraCadenaCartaPorte10(db(), f.serie, f.folio, QStringLiteral("CPorte"), QStringLiteral("I"));
    EXPECT_TRUE(cadF.startsWith(QStringLiteral("|1.0|No|120.5|OR000001|EKU9003173C9|ALMACÉN & HIJOS <NORTE>|2021-06-01T08:00:00|")))
        << cadF.toStdString();

    // A transfer of one line: no BienesTransp, no owners; rail carries the gross weight.
    const QString nodoT = cartaporte::GeneraNodoCartaPorte10(db(), t.serie, t.folio, QStringLiteral("CPorte"), QStringLiteral("T"), &e);
    const xml::Document dt = fragmento(nodoT);
    EXPECT_EQ(todos(dt.root(), QStringLiteral("cartaporte:Mercancias")).value(0).attribute(QStringLiteral("PesoBrutoTotal")),
              QStringLiteral("1000.000"));
    const xml::Node m = todos(dt.root(), QStringLiteral("cartaporte:Mercancia")).value(0);
    EXPECT_FALSE(m.hasAttribute(QStringLiteral("BienesTransp")));
    EXPECT_EQ(m.attribute(QStringLiteral("ClaveUnidad")), QStringLiteral("H87"));
    EXPECT_TRUE(todos(dt.root(), QStringLiteral("cartaporte:Propietario")).isEmpty());
    EXPECT_EQ(todos(dt.root(), QStringLiteral("cartaporte:DerechosDePaso")).value(0).attribute(QStringLiteral("KilometrajePagado")),
              QStringLiteral("100.50"));
    EXPECT_EQ(todos(dt.root(), QStringLiteral("cartaporte:Contenedor")).value(0).attribute(QStringLiteral("PesoContenedorVacio")),
              QStringLiteral("2.000"));

    // NULL columns read as the old program read them; the operator's RFC follows its residence.
    const Doc33 x{QStringLiteral("nulos"), QStringLiteral("CPX"), 1};
    const QVariant nulo;
    ASSERT_TRUE(s_m->fila("CP_CartaPorte", x, {{"Version", nulo}, {"TranspInternac", nulo}, {"TotalDistRec", nulo}, {"TipoCartaPorte", "Federal"}}, &e) &&
                s_m->fila("CP_M_AutotransporteFederal", x, {{"PermSCT", "TPAF01"}, {"NumPermisoSCT", nulo}, {"NombreAseg", ""}, {"NumPolizaSeg", nulo}}, &e) &&
                s_m->fila("CP_M_AutotransporteFederalIdentificacionVehicular", x, {{"ConfigVehicular", nulo}, {"PlacasVM", nulo}, {"AnioModeloV", nulo}}, &e) &&
                s_m->fila("CP_M_AutotransporteFederalRemolques", x, {{"SubTipoRem", nulo}, {"Placas", nulo}}, &e) &&
                s_m->fila("CP_FiguraTransporte", x, {{"CveTransporte", nulo}}, &e) &&
                s_m->fila("CP_FT_Operadores", x, {{"PartidaFTOperad", 1}, {"RFCOperador", ""}, {"NumRegIdTribOperador", "X1"},
                                             {"ResidenciaFiscalOperador", "MEX"}}, &e) &&
                s_m->fila("CP_FT_Operadores", x, {{"PartidaFTOperad", 2}, {"RFCOperador", ""}, {"NumRegIdTribOperador", ""},
                                             {"ResidenciaFiscalOperador", "mex"}}, &e) &&
                // A foreign tax id without its residence: no empty residence.
                s_m->fila("CP_FT_Operadores", x, {{"PartidaFTOperad", 3}, {"RFCOperador", ""}, {"NumRegIdTribOperador", "X2"},
                                             {"ResidenciaFiscalOperador", ""}}, &e))
        << e.toStdString();
    EXPECT_EQ(cartaporte::GeneraCadenaCartaPorte10(db(), x.serie, x.folio, QStringLiteral("CPorte"), QStringLiteral("I"), &e),
              QStringLiteral("|1.0||0|TPAF01|||0|0|||0|0|0||MEX|"));
    EXPECT_FALSE(cartaporte::GeneraNodoCartaPorte10(db(), x.serie, x.folio, QStringLiteral("CPorte"), QStringLiteral("I"), &e)
                     .contains(QStringLiteral("ResidenciaFiscalOperador=\"\"")));
    // Without its root row the complement cannot be read.
    EXPECT_TRUE(cartaporte::GeneraNodoCartaPorte10(db(), QStringLiteral("CPY"), 1, QStringLiteral("CPorte"), QStringLiteral("I"), &e).isEmpty());
    EXPECT_TRUE(e.contains(QStringLiteral("CP_CARTAPORTE"))) << e.toStdString();

    // CFDI 4.0 has no Carta Porte 1.0: such a document is refused with the reason.
    const auto g = s_m->empresa().captura(EmpresaReal::capturaFactura(), &e);
    ASSERT_NE(g.folio, 0) << e.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = 'CPorte' WHERE SERIE = ? AND FOLIO = ?"), {g.serie, qint32(g.folio)}));
    const cfdi40::DocumentoCargado c40 = cfdi40::CargarComprobante40(db(), g.serie, qint32(g.folio));
    EXPECT_FALSE(c40.comprobante);
    EXPECT_TRUE(c40.errores.join(u' ').contains(QStringLiteral("La Carta Porte 1.0"))) << c40.errores.join(u' ').toStdString();
}

// Carta Porte 1.0 comes out in the old program's lines: tabs from one at the
// root, the end lines it wrote also for elements with nothing inside, and
// the rows of the unnumbered queries in the order they were stored.
TEST_F(Archivos33, CartaPorte10ConLasLineasDelProgramaAnterior)
{
    using Columnas = test::Muestras33::Columnas;
    struct Fila {
        const char *tabla;
        Columnas columnas;
    };
    struct Caso {
        const char *serie;
        QList<Fila> filas;
        QStringList lineas;
        QString cadena;
    };
    const QVariant nulo;
    const QList<Caso> casos{
        // No location, no totals row, a maritime line without detail, a vessel
        // without containers and no transport key.
        {"CPA",
         {{"CP_CartaPorte", {{"Version", "1.0"}, {"TranspInternac", "No"}, {"TipoCartaPorte", "Maritimo"}}},
          {"CP_M_Mercancia", {{"PartidaMercancia", 1}, {"Cantidad", nulo}}},
          {"CP_M_TransporteMaritimo", {{"PermSCT", nulo}}}},
         {QStringLiteral("\t<cartaporte:CartaPorte Version=\"1.0\" TranspInternac=\"No\">"),
          QStringLiteral("\t\t<cartaporte:Ubicaciones>"), QStringLiteral("\t\t</cartaporte:Ubicaciones>"),
          QStringLiteral("\t\t<cartaporte:Mercancias>"),
          QStringLiteral("\t\t\t<cartaporte:Mercancia Cantidad=\"0.000000\" PesoEnKg=\"0.000\">"),
          QStringLiteral("\t\t\t</cartaporte:Mercancia>"),
          QStringLiteral("\t\t\t<cartaporte:TransporteMaritimo TipoEmbarcacion=\"\" Matricula=\"\" NumeroOMI=\"\" NacionalidadEmbarc=\"\" "
                         "UnidadesDeArqBruto=\"0.000\" TipoCarga=\"\" NumCertITC=\"\" NombreAgenteNaviero=\"\" NumAutorizacionNaviero=\"\">"),
          QStringLiteral("\t\t\t</cartaporte:TransporteMaritimo>"), QStringLiteral("\t\t</cartaporte:Mercancias>"),
          QStringLiteral("\t\t<cartaporte:FiguraTransporte>"), QStringLiteral("\t\t</cartaporte:FiguraTransporte>"),
          QStringLiteral("\t</cartaporte:CartaPorte>")},
         QStringLiteral("|1.0|No|0.000000|0.000|||||0.000||||")},
        // A location with nothing inside; quantities with one destination; a
        // permit without vehicle or trailers; operators stored out of their
        // numbers, the first with a domicile row that has no street.
        {"CPB",
         {{"CP_CartaPorte", {{"Version", nulo}, {"TranspInternac", "No"}, {"TotalDistRec", "10.00"}, {"TipoCartaPorte", "Federal"}}},
          {"CP_Ubicaciones", {{"PartidaUbicaciones", 1}, {"DistanciaRecorrida", nulo}}},
          {"CP_U_UbicacionDestino", {{"PartidaUbic", 1}, {"PartidaUbicDest", 1}, {"IDDestino", "DE000001"}}},
          {"CP_M_Mercancia", {{"PartidaMercancia", 1}, {"BienesTransp", "10101500"}, {"Descripcion", "Caja"}, {"Cantidad", "1"},
                              {"ClaveUnidad", "H87"}, {"PesoEnKg", "5"}}},
          {"CP_M_MercanciaCantidadTransporta", {{"PartidaMercancia", 1}, {"PartidaMercCantTransp", 1}, {"Cantidad", "1"},
                                                {"IDOrigen", "OR000001"}, {"IDDestino", "DE000001"}}},
          {"CP_M_AutotransporteFederal", {{"PermSCT", "TPAF01"}, {"NumPermisoSCT", "P1"}, {"NombreAseg", "SEG"}, {"NumPolizaSeg", "POL1"}}},
          {"CP_FiguraTransporte", {{"CveTransporte", "01"}}},
          {"CP_FT_Operadores", {{"PartidaFTOperad", 2}, {"RFCOperador", "GOMA850101AB1"}, {"NombreOperador", "B"},
                                {"ResidenciaFiscalOperador", "MEX"}}},
          {"CP_FT_OperadoresDomicilio", {{"PartidaFTOperad", 2}, {"Calle", ""}, {"Estado", "JAL"}}},
          {"CP_FT_Operadores", {{"PartidaFTOperad", 1}, {"NombreOperador", "A"}}}},
         {QStringLiteral("\t<cartaporte:CartaPorte Version=\"1.0\" TranspInternac=\"No\" TotalDistRec=\"10\">"),
          QStringLiteral("\t\t<cartaporte:Ubicaciones>"), QStringLiteral("\t\t\t<cartaporte:Ubicacion>"),
          QStringLiteral("\t\t\t</cartaporte:Ubicacion>"), QStringLiteral("\t\t</cartaporte:Ubicaciones>"),
          QStringLiteral("\t\t<cartaporte:Mercancias>"),
          QStringLiteral("\t\t\t<cartaporte:Mercancia BienesTransp=\"10101500\" Descripcion=\"Caja\" Cantidad=\"1.000000\" "
                         "ClaveUnidad=\"H87\" PesoEnKg=\"5.000\">"),
          QStringLiteral("\t\t\t</cartaporte:Mercancia>"),
          QStringLiteral("\t\t\t<cartaporte:AutotransporteFederal PermSCT=\"TPAF01\" NumPermisoSCT=\"P1\" NombreAseg=\"SEG\" "
                         "NumPolizaSeguro=\"POL1\">"),
          QStringLiteral("\t\t\t</cartaporte:AutotransporteFederal>"), QStringLiteral("\t\t</cartaporte:Mercancias>"),
          QStringLiteral("\t\t<cartaporte:FiguraTransporte CveTransporte=\"01\">"), QStringLiteral("\t\t\t<cartaporte:Operadores>"),
          QStringLiteral("\t\t\t\t<cartaporte:Operador RFCOperador=\"GOMA850101AB1\" NombreOperador=\"B\">"),
          QStringLiteral("\t\t\t\t</cartaporte:Operador>"), QStringLiteral("\t\t\t\t<cartaporte:Operador NombreOperador=\"A\"/>"),
          QStringLiteral("\t\t\t</cartaporte:Operadores>"), QStringLiteral("\t\t</cartaporte:FiguraTransporte>"),
          QStringLiteral("\t</cartaporte:CartaPorte>")},
         QStringLiteral("|1.0|No|10|10101500|Caja|1.000000|H87|5.000|TPAF01|P1|SEG|POL1|01|GOMA850101AB1|B|A")},
        // Rights of way stored out of their numbers; two cars, the first
        // stored one written, without containers.
        {"CPC",
         {{"CP_CartaPorte", {{"TranspInternac", "No"}, {"TotalDistRec", nulo}, {"TipoCartaPorte", "Ferroviario"}}},
          {"CP_M_Mercancia", {{"PartidaMercancia", 1}, {"Cantidad", "2"}, {"PesoEnKg", "1"}}},
          {"CP_M_TransporteFerroviario", {{"TipoDeServicio", "TS01"}}},
          {"CP_M_TransporteFerroviarioDerechosDePaso", {{"PartidaTranspFerrovDer", 2}, {"TipoDeDerechosDePaso", "CDP002"}, {"KilometrajePagado", "2"}}},
          {"CP_M_TransporteFerroviarioDerechosDePaso", {{"PartidaTranspFerrovDer", 1}, {"TipoDeDerechosDePaso", "CDP001"}, {"KilometrajePagado", "1"}}},
          {"CP_M_TransporteFerroviarioCarro", {{"PartidaTranspFerrovCarro", 2}, {"TipoCarro", "TC02"}, {"MatriculaCarro", "M2"},
                                               {"GuiaCarro", "G2"}, {"ToneladasNetasCarro", "3"}}},
          {"CP_M_TransporteFerroviarioCarro", {{"PartidaTranspFerrovCarro", 1}, {"TipoCarro", "TC01"}, {"MatriculaCarro", "M1"},
                                               {"GuiaCarro", "G1"}, {"ToneladasNetasCarro", "4"}}}},
         {QStringLiteral("\t<cartaporte:CartaPorte Version=\"1.0\" TranspInternac=\"No\" TotalDistRec=\"0\">"),
          QStringLiteral("\t\t<cartaporte:Ubicaciones>"), QStringLiteral("\t\t</cartaporte:Ubicaciones>"),
          QStringLiteral("\t\t<cartaporte:Mercancias>"),
          QStringLiteral("\t\t\t<cartaporte:Mercancia Cantidad=\"2.000000\" PesoEnKg=\"1.000\"/>"),
          QStringLiteral("\t\t\t<cartaporte:TransporteFerroviario TipoDeServicio=\"TS01\" Concesionario=\"0\">"),
          QStringLiteral("\t\t\t\t<cartaporte:DerechosDePaso TipoDerechoDePaso=\"CDP002\" KilometrajePagado=\"2.00\"/>"),
          QStringLiteral("\t\t\t\t<cartaporte:DerechosDePaso TipoDerechoDePaso=\"CDP001\" KilometrajePagado=\"1.00\"/>"),
          QStringLiteral("\t\t\t\t<cartaporte:Carro TipoCarro=\"TC02\" MatriculaCarro=\"M2\" GuiaCarro=\"G2\" ToneladasNetasCarro=\"3.000\">"),
          QStringLiteral("\t\t\t\t</cartaporte:Carro>"), QStringLiteral("\t\t\t</cartaporte:TransporteFerroviario>"),
          QStringLiteral("\t\t</cartaporte:Mercancias>"), QStringLiteral("\t\t<cartaporte:FiguraTransporte>"),
          QStringLiteral("\t\t</cartaporte:FiguraTransporte>"), QStringLiteral("\t</cartaporte:CartaPorte>")},
         QStringLiteral("|1.0|No|0|2.000000|1.000|TS01|0|CDP002|2.00|CDP001|1.00|TC02|M2|G2|3.000")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.serie);
        const test::Doc33 d{QString::fromLatin1(c.serie), QString::fromLatin1(c.serie), 1};
        QString e;
        for (const Fila &f : c.filas)
            ASSERT_TRUE(s_m->fila(f.tabla, d, f.columnas, &e)) << e.toStdString();
        const QString nodo = cartaporte::GeneraNodoCartaPorte10(db(), d.serie, d.folio, QStringLiteral("CPorte"), QStringLiteral("I"), &e);
        EXPECT_EQ(nodo, c.lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")) << e.toStdString();
        EXPECT_EQ(cartaporte::GeneraCadenaCartaPorte10(db(), d.serie, d.folio, QStringLiteral("CPorte"), QStringLiteral("I"), &e),
                  c.cadena);
    }

    // A permit type without operators would give an operators' list the SAT
    // refuses: neither output is made, and the reason is told.
    const test::Doc33 sin{QStringLiteral("CPD"), QStringLiteral("CPD"), 1};
    QString e;
    ASSERT_TRUE(s_m->fila("CP_CartaPorte", sin, {{"TranspInternac", "No"}, {"TipoCartaPorte", "Federal"}}, &e) &&
                s_m->fila("CP_M_AutotransporteFederal", sin, {{"PermSCT", "TPAF01"}}, &e))
        << e.toStdString();
    for (const auto genera : {&cartaporte::GeneraNodoCartaPorte10, &cartaporte::GeneraCadenaCartaPorte10}) {
        e.clear();
        EXPECT_TRUE(genera(db(), sin.serie, sin.folio, QStringLiteral("CPorte"), QStringLiteral("I"), &e).isEmpty());
        EXPECT_TRUE(e.contains(QStringLiteral("ningún operador"))) << e.toStdString();
    }
}

// The whole file of the credit note below dated 1 January 2012, as those
// notes were written: one element a line ending in CR LF, TABs for the
// levels, and the blanks of their own (after the receiver address's TABs,
// after the customs element's name, after the "=" of the branch's postal
// code and of the tax totals) and the two TABs of the tax lists' end tags.
QString notaCredito32EnSusLineas(const QString &noCertificado, const QString &sello, const QString &certificado)
{
    auto atr = [](const QString &nombre, const QString &valor) { return QStringLiteral(" %1=\"%2\"").arg(nombre, valor); };
    const QStringList lineas{
        QStringLiteral("\uFEFF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"),
        QStringLiteral("<cfdi:Comprobante") + atr("xmlns:cfdi", "http://www.sat.gob.mx/cfd/3") +
            atr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance") +
            atr("xsi:schemaLocation", "http://www.sat.gob.mx/cfd/3 http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd") +
            atr("version", "3.2") + atr("fecha", "2012-01-01T00:00:00") + atr("sello", sello) +
            atr("formaDePago", "Pago en una sola exhibicion") + atr("noCertificado", noCertificado) + atr("certificado", certificado) +
            atr("condicionesDePago", "CONTADO") + atr("subTotal", "45.50") + atr("descuento", "0.00") + atr("TipoCambio", "1.00") +
            atr("Moneda", "MXN") + atr("total", "52.78") + atr("tipoDeComprobante", "egreso") + atr("metodoDePago", "03") +
            atr("LugarExpedicion", "Monterrey, NL") + atr("NumCtaPago", "1234") + QStringLiteral(">"),
        QStringLiteral("\t<cfdi:Emisor rfc=\"EKU9003173C9\" nombre=\"ESCUELA KEMPER URGATE &amp; CÍA &apos;LA BUENA&apos;\">"),
        QStringLiteral("\t\t<cfdi:DomicilioFiscal calle=\"Av. Constitución 100\" colonia=\"Centro\" localidad=\"Monterrey\" "
                       "municipio=\"Monterrey\" estado=\"Nuevo León\" pais=\"México\" codigoPostal=\"64000\"/>"),
        QStringLiteral("\t\t<cfdi:ExpedidoEn calle=\"AV. HIDALGO 77\" colonia=\"GUERRERO\" localidad=\"CIUDAD DE MEXICO\" "
                       "municipio=\"CUAUHTEMOC\" estado=\"CIUDAD DE MEXICO\" pais=\"MEXICO\" codigoPostal= \"06300\"/>"),
        QStringLiteral("\t\t<cfdi:RegimenFiscal Regimen=\"Régimen General de Ley\"/>"),
        QStringLiteral("\t</cfdi:Emisor>"),
        QStringLiteral("\t<cfdi:Receptor rfc=\"XAXX010101000\" nombre=\"FERRETERÍA LÓPEZ &amp; HIJOS\">"),
        QStringLiteral("\t\t <cfdi:Domicilio calle=\"Reforma 1\" colonia=\"Juárez\" localidad=\"Ciudad de México\" municipio=\"Cuauhtémoc\" "
                       "estado=\"CDMX\" pais=\"México\" codigoPostal=\"06600\"/>"),
        QStringLiteral("\t</cfdi:Receptor>"),
        QStringLiteral("\t<cfdi:Conceptos>"),
        QStringLiteral("\t\t<cfdi:Concepto cantidad=\"2.00\" unidad=\"PZA\" noIdentificacion=\"A1\" "
                       "descripcion=\"Tornillo &lt;M3&gt; &amp; tuerca\" valorUnitario=\"10.125\" importe=\"20.25\">"),
        QStringLiteral("\t\t<cfdi:InformacionAduanera  numero=\"10 47 3807 8003832\" fecha=\"2011-05-03\" aduana=\"Nuevo Laredo\"/>"),
        QStringLiteral("\t\t</cfdi:Concepto>"),
        QStringLiteral("\t\t<cfdi:Concepto cantidad=\"1.00\" unidad=\"KG\" noIdentificacion=\"A2\" descripcion=\"Clavo\" "
                       "valorUnitario=\"25.25\" importe=\"25.25\">"),
        QStringLiteral("\t\t<cfdi:InformacionAduanera  numero=\"10 47 3807 8003999\" fecha=\"2011-06-04\" aduana=\"Veracruz\"/>"),
        QStringLiteral("\t\t</cfdi:Concepto>"),
        QStringLiteral("\t</cfdi:Conceptos>"),
        QStringLiteral("\t<cfdi:Impuestos totalImpuestosRetenidos= \"0.00\" totalImpuestosTrasladados= \"7.28\">"),
        QStringLiteral("\t<cfdi:Retenciones>"),
        QStringLiteral("\t\t<cfdi:Retencion impuesto=\"IVA\" importe=\"0.00\"/>"),
        QStringLiteral("\t\t<cfdi:Retencion impuesto=\"ISR\" importe=\"0.00\"/>"),
        QStringLiteral("\t\t</cfdi:Retenciones>"),
        QStringLiteral("\t<cfdi:Traslados>"),
        QStringLiteral("\t\t<cfdi:Traslado impuesto=\"IVA\" tasa=\"16.00\" importe=\"7.28\"/>"),
        QStringLiteral("\t\t<cfdi:Traslado impuesto=\"IEPS\" tasa=\"0.00\" importe=\"0.00\"/>"),
        QStringLiteral("\t\t</cfdi:Traslados>"),
        QStringLiteral("\t</cfdi:Impuestos>"),
        QStringLiteral("</cfdi:Comprobante>"),
    };
    return lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Credit and debit notes stored as CFDI 3.0 (dated 2011 or earlier) and
// 3.2, sealed with SHA-1 as they were then, rewritten from the model their
// cadena came from.
TEST_F(Archivos33, NotasDe30Y32PasanLaRevisionDelSat)
{
    const QString serie = s_docs[QStringLiteral("nota")].serie;
    const auto ser = signing::LeerSerieCsd(db(), serie);
    ASSERT_TRUE(ser);
    QString e;
    const auto cert = crypto::Certificate::fromFile(QDir(signing::CarpetaArchivosPrograma()).filePath(ser->archivoCer), &e);
    ASSERT_TRUE(cert) << e.toStdString();
    ASSERT_TRUE(exec(QStringLiteral("UPDATE VARSIS SET DIRECCION = 'Av. Constitución 100', COLONIA = 'Centro', CIUDAD = 'Monterrey', "
                                    "DELEGACION = 'Monterrey', ESTADO = 'Nuevo León', PAIS = 'México', CP = '64000'"),
                     {}, &e) &&
                exec(QStringLiteral("UPDATE SUCURSALES SET PAIS = 'México' WHERE COALESCE(PAIS, '') = ''"), {}, &e) &&
                exec(QStringLiteral("INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, CERTIFICADO, ACTIVO) VALUES (?, 2011, '1', ?, 1)"),
                     {serie, cert->certificateNumber()}, &e))
        << e.toStdString();

    struct Caso {
        const char *nombre;
        signing::TipoNota tipo;
        QDateTime fecha;
        qint32 folio;
        const char *version;
        bool timbrada = false;
        bool addenda = false;
    };
    const QList<Caso> casos{
        {"credito30", signing::TipoNota::Credito, QDateTime(QDate(2011, 12, 31), QTime(23, 59, 59)), 9001, "3.0"},
        {"credito32", signing::TipoNota::Credito, QDateTime(QDate(2012, 1, 1), QTime(0, 0)), 9002, "3.2"},
        {"cargo30", signing::TipoNota::Cargo, QDateTime(QDate(2011, 12, 31), QTime(10, 0)), 9003, "3.0"},
        {"cargo32", signing::TipoNota::Cargo, QDateTime(QDate(2012, 1, 1), QTime(10, 0)), 9004, "3.2"},
        {"credito32_timbrada", signing::TipoNota::Credito, QDateTime(QDate(2012, 2, 1), QTime(9, 0)), 57, "3.2", true},
        {"credito32_timbrada_addenda", signing::TipoNota::Credito, QDateTime(QDate(2012, 2, 1), QTime(9, 30)), 58, "3.2", true, true},
    };
    QList<cfdi40::prueba::ArchivoARevisar> archivos;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const bool cargo = c.tipo == signing::TipoNota::Cargo;
        const QString enc = cargo ? QStringLiteral("NOTASCARGO") : QStringLiteral("NOTASCRED");
        const QString det = cargo ? QStringLiteral("DETNCARGO") : QStringLiteral("DETNCRED");
        const QVariantList llave{serie, c.folio};
        ASSERT_TRUE(
            exec(QStringLiteral("INSERT INTO %1 (SUCURSAL, SERIE, FOLIO, MONEDA, TIPOCAMBIO, FECHA, SUBTOTAL, TOTALIMPUESTO, DESCUENTO, "
                                "TOTAL, IEPS, PORCENTAJEIEPS, NOMBRE, DIRECCION, COLONIA, CIUDAD, ESTADO, DELEGACION, CP, RFC, PAIS, "
                                "PLAZO, PORCENTAJEIVA, RETIVA, RETISR, METODOPAGO, LUGAREXPEDICION, REGIMEN, NUMCTAPAG, GENFACTURA) "
                                "VALUES (?, ?, ?, 'P', 1, ?, 45.5, 7.28, 0, 52.78, 0, NULL, 'FERRETERÍA LÓPEZ & HIJOS', 'Reforma 1', "
                                "'Juárez', 'Ciudad de México', 'CDMX', 'Cuauhtémoc', '06600', 'XAXX010101000', 'México', '0', 16, 0, 0, "
                                "'03 Transferencia', 'Monterrey, NL', 'Régimen General de Ley', '1234', 'A')")
                     .arg(enc),
                 {ser->sucursal, serie, c.folio, c.fecha}, &e) &&
            exec(QStringLiteral("INSERT INTO %1 (FOLIO, SERIE, PARTIDA, ARTICULO, DESCRIPCION, CANTIDAD, UNIDAD, PRECIO, IMPORTE) "
                                "VALUES (?, ?, 1, 'A1', 'Tornillo <M3> & tuerca', 2, 'PZA', 10.125, 20.25), "
                                "(?, ?, 2, 'A2', 'Clavo', 1, 'KG', 25.25, 25.25)")
                     .arg(det),
                 {c.folio, serie, c.folio, serie}, &e) &&
            exec(QStringLiteral("INSERT INTO DATOSADUANALES (FOLIO, SERIE, ARTICULO, NOPEDIMENTO, FECHAPEDIMENTO, ADUANA) "
                                "VALUES (?, ?, 'A1', '10 47 3807 8003832', '2011-05-03', 'Nuevo Laredo'), "
                                "(?, ?, 'A2', '10 47 3807 8003999', '2011-06-04', 'Veracruz')"),
                 {c.folio, serie, c.folio, serie}, &e))
            << e.toStdString();
        const signing::ResultadoCadenaNota r = signing::GenerarCadenaNota32(db(), c.tipo, serie, c.folio, EmpresaReal::kUsuario,
                                                                            EmpresaReal::kEquipo);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        const test::CsdFiles &csd = test::csdEmisor();
        const QString sello = signing::SellarCadenaNota32(r.cadena, csd.rutaKey, csd.password, &e);
        ASSERT_FALSE(sello.isEmpty()) << e.toStdString();
        ASSERT_TRUE(exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ? WHERE SERIE = ? AND FOLIO = ?"), QVariantList{sello} + llave, &e));
        if (c.timbrada) {
            // A stamp of the 3.2 days: TFD 1.0.
            const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
            const QString fecha = QStringLiteral("2012-02-01T09:05:00"), certSat = QStringLiteral("00001000000100000801");
            const QString selloSat = signing::SellarCadenaNota32(QStringLiteral("||1.0|%1|%2|%3|%4||").arg(uuid, fecha, sello, certSat),
                                                                 csd.rutaKey, csd.password, &e);
            ASSERT_FALSE(selloSat.isEmpty()) << e.toStdString();
            const QString timbre =
                QStringLiteral("<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                               "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                               "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
                               "http://www.sat.gob.mx/TimbreFiscalDigital/TimbreFiscalDigital.xsd\" version=\"1.0\" "
                               "UUID=\"%1\" FechaTimbrado=\"%2\" selloCFD=\"%3\" noCertificadoSAT=\"%4\" selloSAT=\"%5\"/>")
                    .arg(uuid, fecha, sello, certSat, selloSat);
            ASSERT_TRUE(exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = ?, TIMBRADO = ? WHERE SERIE = ? AND FOLIO = ?"),
                             QVariantList{uuid, timbre} + llave, &e))
                << e.toStdString();
        }

        // A debit note's addenda rows, whatever their names, are the fields
        // of one free addenda under the first row's name.
        if (cargo || c.addenda)
            ASSERT_TRUE(exec(QStringLiteral("INSERT INTO ADDENDA (SERIE, FOLIO, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                            "VALUES (?, ?, 1, 'FEMSA', 'Pedido', 'A&B'), (?, ?, 2, 'LIVERPOOL', 'Tienda', '12')"),
                             llave + llave, &e))
                << e.toStdString();
        const QString r32 = ruta(QString::fromLatin1(c.nombre));
        ASSERT_TRUE(cargo ? cfdi33::EscribirXmlNotaCargo32(db(), serie, c.folio, r32, &e) : cfdi33::EscribirXmlNotaCredito32(db(), serie, c.folio, r32, &e))
            << e.toStdString();
        const QByteArray bytes = leer(r32);
        const xml::Document doc = xml::Document::parse(bytes);
        EXPECT_EQ(doc.root().attribute(QStringLiteral("version")), QString::fromLatin1(c.version));
        // The root's attributes in the file's own order; a stamped credit
        // note names its serie and folio right after its version.
        QStringList orden;
        const qsizetype inicio = bytes.indexOf("<cfdi:Comprobante");
        const QString raiz = QString::fromUtf8(bytes.mid(inicio, bytes.indexOf('>', inicio) - inicio));
        for (const QRegularExpressionMatch &m : QRegularExpression(QStringLiteral("\\s([\\w:]+)=\"[^\"]*\"")).globalMatch(raiz))
            orden << m.captured(1);
        QStringList esperado{"xmlns:cfdi", "xmlns:xsi", "xsi:schemaLocation", "version"};
        if (c.timbrada)
            esperado << "serie" << "folio";
        esperado << "fecha" << "sello" << "formaDePago" << "noCertificado" << "certificado" << "condicionesDePago" << "subTotal"
                 << "descuento" << "TipoCambio" << "Moneda" << "total" << "tipoDeComprobante";
        if (QLatin1String(c.version) == QLatin1String("3.2"))
            esperado << "metodoDePago" << "LugarExpedicion" << "NumCtaPago";
        EXPECT_EQ(orden, esperado) << raiz.left(400).toStdString();
        if (c.timbrada)
            EXPECT_TRUE(bytes.contains(QStringLiteral(" version=\"3.2\" serie=\"%1\" folio=\"%2\"").arg(serie).arg(c.folio).toUtf8()));
        else
            EXPECT_FALSE(doc.root().hasAttribute(QStringLiteral("folio")));
        // The stamp on its three lines after the taxes, then the addenda or the root's end.
        if (c.timbrada) {
            const QByteArray timbre = db().scalar(QStringLiteral("SELECT TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), llave)
                                         .toString()
                                         .toUtf8();
            EXPECT_TRUE(bytes.contains("\t</cfdi:Impuestos>\r\n\t<cfdi:Complemento> \r\n\t\t" + timbre + "\r\n\t</cfdi:Complemento>\r\n" +
                                       (c.addenda ? "\t\t<cfdi:Addenda> \r\n" : "</cfdi:Comprobante>")))
                << bytes.right(1200).toStdString();
        }
        if (QLatin1String(c.nombre) == QLatin1String("credito32"))
            EXPECT_EQ(bytes.toStdString(), notaCredito32EnSusLineas(cert->certificateNumber(), sello, cert->base64()).toUtf8().toStdString());
        // Each line with its own customs row.
        EXPECT_EQ(todos(doc.root(), QStringLiteral("cfdi:InformacionAduanera")).value(1).attribute(QStringLiteral("aduana")), QStringLiteral("Veracruz"));
        if (cargo || c.addenda)
            EXPECT_TRUE(bytes.contains("\t\t<cfdi:Addenda> \r\n\t\t\t<cfdi:Documento>\r\n\t\t\t\t<FEMSA>\r\n"
                                       "\t\t\t\t\t<Pedido>A&amp;B</Pedido>\r\n\t\t\t\t\t<Tienda>12</Tienda>\r\n\t\t\t\t</FEMSA>\r\n"
                                       "\t\t\t</cfdi:Documento>\r\n\t\t</cfdi:Addenda> \r\n</cfdi:Comprobante>"))
                << bytes.right(500).toStdString();
        archivos.append({QStringLiteral("nota%1_%2").arg(QString::fromLatin1(c.nombre), test::testEngineName()), bytes, r.cadena});
    }
    const QList<cfdi40::prueba::ResultadoCheck> checks = cfdi40::prueba::revisarConSat(archivos);
    for (int i = 0; i < checks.size(); ++i)
        EXPECT_EQ(checks[i].codigo, 0) << archivos[i].nombre.toStdString() << "\n" << checks[i].salida.toStdString();

    // A required domicile value gone: refused, the earlier file left as it was.
    const QString r32 = ruta(QStringLiteral("credito32"));
    const QByteArray antes = leer(r32);
    ASSERT_TRUE(exec(QStringLiteral("UPDATE VARSIS SET DIRECCION = ''"), {}, &e));
    EXPECT_FALSE(cfdi33::EscribirXmlNotaCredito32(db(), serie, 9002, r32, &e));
    EXPECT_TRUE(e.contains(QStringLiteral("la calle del domicilio fiscal del emisor"))) << e.toStdString();
    EXPECT_EQ(leer(r32), antes);
    ASSERT_TRUE(exec(QStringLiteral("UPDATE VARSIS SET DIRECCION = 'Av. Constitución 100'"), {}, &e));
    // Values changed after sealing: the file would not carry what was sealed.
    ASSERT_TRUE(exec(QStringLiteral("UPDATE NOTASCRED SET TOTAL = 1 WHERE SERIE = ? AND FOLIO = 9002"), {serie}, &e));
    EXPECT_FALSE(cfdi33::EscribirXmlNotaCredito32(db(), serie, 9002, r32, &e));
    EXPECT_TRUE(e.contains(QStringLiteral("la cadena original ya no es la guardada"))) << e.toStdString();
    EXPECT_EQ(leer(r32), antes);
}

} // namespace

// A catalogue row without its key gives the value's default; a description
// several rows share gives the first row's key. The receipt's file is still
// the sealed one.
TEST_F(Archivos33, CatalogoSinClaveODescripcionRepetidaEnElRecibo)
{
    const Doc33 &p = s_docs[QStringLiteral("pago")];
    const QVariantList llave{p.serie, p.folio};
    const QVariantList antes = columnas(QStringLiteral("PAGOS"), {QStringLiteral("MONEDA"), QStringLiteral("TIPODECOMPROBANTE"),
                                                                  QStringLiteral("USOCFDI"), QStringLiteral("REGIMEN")}, llave);
    ASSERT_EQ(antes.size(), 4);
    const QString regimen = antes[3].toString();
    const QString claveRegimen =
        db().scalar(QStringLiteral("SELECT C_REGIMENFISCAL FROM CAT_REGIMENFISCAL WHERE DESCRIPCION = ?"), {regimen}).toString();
    ASSERT_FALSE(claveRegimen.isEmpty()) << regimen.toStdString();
    const std::shared_ptr<void> restaura(nullptr, [antes, llave](void *) {
        db().exec(QStringLiteral("UPDATE PAGOS SET MONEDA = ?, TIPODECOMPROBANTE = ?, USOCFDI = ?, REGIMEN = ? WHERE SERIE = ? AND FOLIO = ?"),
                  antes + llave);
        db().exec(QStringLiteral("DELETE FROM CAT_MONEDA WHERE C_MONEDA IS NULL"));
        db().exec(QStringLiteral("DELETE FROM CAT_TIPODECOMPROBANTE WHERE C_TIPODECOMPROBANTE IS NULL"));
        db().exec(QStringLiteral("DELETE FROM CAT_USOCFDI WHERE C_USOCFDI IS NULL"));
        db().exec(QStringLiteral("DELETE FROM CAT_REGIMENFISCAL WHERE C_REGIMENFISCAL = 'ZZZ'"));
    });
    for (const char *sql : {"INSERT INTO CAT_MONEDA (C_MONEDA, DESCRIPCION, DECIMALES) VALUES (NULL, 'Moneda sin clave', 2)",
                            "INSERT INTO CAT_TIPODECOMPROBANTE (C_TIPODECOMPROBANTE, DESCRIPCION) VALUES (NULL, 'Tipo sin clave')",
                            "INSERT INTO CAT_USOCFDI (C_USOCFDI, DESCRIPCION) VALUES (NULL, 'Uso sin clave')"})
        ASSERT_TRUE(db().exec(QString::fromLatin1(sql))) << db().lastError().toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO CAT_REGIMENFISCAL (C_REGIMENFISCAL, DESCRIPCION) VALUES ('ZZZ', ?)"), {regimen}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS SET MONEDA = 'Moneda sin clave', TIPODECOMPROBANTE = 'Tipo sin clave', "
                                         "USOCFDI = 'Uso sin clave' WHERE SERIE = ? AND FOLIO = ?"),
                          llave));
    const cfdi33::Documento33 d = cfdi33::CargarComprobante33(db(), p.serie, p.folio);
    ASSERT_TRUE(d.errores.isEmpty()) << d.errores.join(u'\n').toStdString();
    ASSERT_TRUE(d.comprobante);
    EXPECT_EQ(d.comprobante->moneda, u"MXN");
    EXPECT_EQ(d.comprobante->tipoDeComprobante, u"P");
    EXPECT_EQ(d.comprobante->receptor.usoCFDI, u"P01");
    EXPECT_EQ(d.comprobante->emisor.regimenFiscal, claveRegimen);

    // With its own currency back, the receipt is the one it was sealed as,
    // even when that currency has lost its decimals: its amounts are whole.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?"), QVariantList{antes[0]} + llave));
    const QVariant decimales = db().scalar(QStringLiteral("SELECT DECIMALES FROM CAT_MONEDA WHERE DESCRIPCION = ?"), {antes[0]});
    const std::shared_ptr<void> restauraDecimales(nullptr, [antes, decimales](void *) {
        db().exec(QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES = ? WHERE DESCRIPCION = ?"), {decimales, antes[0]});
    });
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES = NULL WHERE DESCRIPCION = ?"), {antes[0]}));
    QString e;
    EXPECT_TRUE(cfdi33::EscribirArchivoTimbrado33(db(), p.serie, p.folio, ruta(QStringLiteral("pago_catalogos")), &e)) << e.toStdString();
}

// The receipt's payment values go out as they are stored, blanks and all; a
// catalogue row without its key gives the value's default; a paid document
// without its folio is folio 0 in the file, and the cadena refuses it.
TEST_F(Archivos33, ElReciboEscribeSusValoresComoEstanGuardados)
{
    QString e;
    const QString nombre = QStringLiteral("pago_como_guardado");
    const Doc33 d0 = reciboNuevo(nombre, &e);
    ASSERT_NE(d0.folio, 0) << e.toStdString();
    const QVariantList llave{d0.serie, d0.folio};
    for (const char *sql : {"INSERT INTO CAT_FORMAPAGO (C_FORMAPAGO, DESCRIPCION) VALUES (NULL, 'Forma sin clave')",
                            "INSERT INTO CAT_MONEDA (C_MONEDA, DESCRIPCION, DECIMALES) VALUES (NULL, 'Moneda sin clave', 0)",
                            "INSERT INTO CAT_METODOPAGO (C_METODOPAGO, DESCRIPCION) VALUES (NULL, 'Metodo sin clave')"})
        ASSERT_TRUE(db().exec(QString::fromLatin1(sql))) << db().lastError().toStdString();
    const std::shared_ptr<void> restaura(nullptr, [](void *) {
        db().exec(QStringLiteral("DELETE FROM CAT_FORMAPAGO WHERE C_FORMAPAGO IS NULL"));
        db().exec(QStringLiteral("DELETE FROM CAT_MONEDA WHERE C_MONEDA IS NULL"));
        db().exec(QStringLiteral("DELETE FROM CAT_METODOPAGO WHERE C_METODOPAGO IS NULL"));
    });
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE RECEPCION_PAGOS SET VERSION = ' 1.0', FORMADEPAGOP = 'Forma sin clave', "
                                         "MONEDAP = ' Moneda sin clave ', NUMOPERACION = '   ', RFCEMISORCTAORD = 'AAA010101AAA ', "
                                         "NOMBANEXTORD = ' BANCO  EXT ', CTAORDENANTE = ' 1234567890', RFCEMISORCTABEN = 'BBB010101BB1 ', "
                                         "CTABENEFICIARIO = '0987654321 ', TIPOCADPAGO = ' 01 ', CERTPAGO = ' abc ', "
                                         "CADPAGO = ' cadena  del pago ', SELLOPAGO = ' c2VsbG8= ' WHERE SERIE = ? AND FOLIO = ?"),
                          llave))
        << db().lastError().toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS_DETDR SET MONEDADR = 'Moneda sin clave', METODOPAGODR = 'Metodo sin clave', "
                                         "FOLIOF = NULL WHERE SERIE = ? AND FOLIO = ?"),
                          llave));
    // The cadena needs the folio.
    const cfdi33::ResultadoCadena33 sinFolio = cfdi33::GenerarCadenaOriginalPago33(db(), d0.serie, d0.folio, QStringLiteral("u"),
                                                                                   QStringLiteral("pc"));
    EXPECT_FALSE(sinFolio.ok);
    EXPECT_TRUE(sinFolio.error.contains(QStringLiteral("Falta el folio de un documento pagado"))) << sinFolio.error.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS_DETDR SET FOLIOF = 0 WHERE SERIE = ? AND FOLIO = ?"), llave));
    // A receipt that replaces an earlier one, as the 3.3 capture kept it.
    ASSERT_TRUE(s_m->fila("COMP_RELACIONADOS", d0, {{"TIPORELACION", db().scalar(QStringLiteral(
                                                        "SELECT DESCRIPCION FROM CAT_TIPORELACION WHERE C_TIPORELACION = '04'"))},
                                                    {"UUID", kRelacion1}}, &e)) << e.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS SET COMP_RELACIONADOS = 1 WHERE SERIE = ? AND FOLIO = ?"), llave));
    ASSERT_TRUE(s_m->sellar(nombre, &e)) << e.toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE PAGOS_DETDR SET FOLIOF = NULL WHERE SERIE = ? AND FOLIO = ?"), llave));
    const Doc33 &d = s_m->doc(nombre);

    const QString r = ruta(nombre);
    ASSERT_TRUE(cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, r, &e)) << e.toStdString();
    const QByteArray bytes = leer(r);
    const xml::Document x = xml::Document::parse(bytes);
    const xml::Node pagos = todos(x.root(), QStringLiteral("pago10:Pagos")).value(0);
    EXPECT_EQ(pagos.attribute(QStringLiteral("Version")), u" 1.0");
    // The complement's lines carry their own fixed tabs, the payments start
    // tag " >", and the stamp, as stored, a line of its own after two tabs.
    const QList<QByteArray> lineas = bytes.split('\n');
    // The related document after its tabs and a blank; the fixed concept
    // with its end tag on a line of its own.
    const QByteArray cabeza[] = {"\t <cfdi:CfdiRelacionados TipoRelacion=\"04\">\r",
                                 "\t\t <cfdi:CfdiRelacionado UUID=\"" + kRelacion1.toUtf8() + "\"/>\r",
                                 "\t</cfdi:CfdiRelacionados>\r",
                                 "\t<cfdi:Conceptos>\r",
                                 "\t\t<cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" ClaveUnidad=\"ACT\" Descripcion=\"Pago\" "
                                 "ValorUnitario=\"0\" Importe=\"0\">\r",
                                 "\t\t</cfdi:Concepto>\r",
                                 "\t</cfdi:Conceptos>\r"};
    const qsizetype rel = lineas.indexOf(cabeza[0]);
    ASSERT_GT(rel, 0) << bytes.left(3000).toStdString();
    EXPECT_TRUE(lineas.value(rel + 3).startsWith("\t<cfdi:Emisor ")) << lineas.value(rel + 3).toStdString();
    const qsizetype con = lineas.indexOf(cabeza[3]);
    ASSERT_GT(con, rel);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(lineas.value(rel + i), cabeza[i]);
    for (qsizetype i = 3; i < qsizetype(std::size(cabeza)); ++i)
        EXPECT_EQ(lineas.value(con + i - 3), cabeza[i]);
    qsizetype desde = 0;
    while (desde < lineas.size() && !lineas[desde].contains("<cfdi:Complemento>"))
        ++desde;
    ASSERT_LT(desde, lineas.size());
    const QByteArray timbre =
        "\t\t" + db().scalar(QStringLiteral("SELECT TIMBRADO FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), llave).toString().toUtf8();
    // Whole lines, and the start and end of those with attributes.
    const struct {
        QByteArray inicio, fin;
    } forma[] = {{"<cfdi:Complemento>\r", ""},
                 {"\t<pago10:Pagos Version=", " >\r"},
                 {"<pago10:Pago FechaPago=", "\">\r"},
                 {"\t<pago10:DoctoRelacionado ", "/>\r"},
                 {"</pago10:Pago>\r", ""},
                 {"</pago10:Pagos>\r", ""},
                 {timbre + "\r", ""},
                 {"\t</cfdi:Complemento>\r", ""}};
    for (qsizetype i = 0; i < qsizetype(std::size(forma)); ++i) {
        const QByteArray &l = lineas.value(desde + i);
        EXPECT_TRUE(forma[i].fin.isEmpty() ? l == forma[i].inicio : l.startsWith(forma[i].inicio) && l.endsWith(forma[i].fin))
            << i << ": " << l.toStdString();
    }
    const xml::Node p = todos(x.root(), QStringLiteral("pago10:Pago")).value(0);
    const std::pair<const char *, const char *> esperados[] = {
        {"FormaDePagoP", "99"}, {"MonedaP", "MXN"}, {"Monto", "50.00"}, {"NumOperacion", "   "},
        {"RfcEmisorCtaOrd", "AAA010101AAA "}, {"NomBancoOrdExt", " BANCO  EXT "}, {"CtaOrdenante", " 1234567890"},
        {"RfcEmisorCtaBen", "BBB010101BB1 "}, {"CtaBeneficiario", "0987654321 "}, {"TipoCadPago", "01"}, {"CertPago", "YWJj"},
        {"CadPago", "cadena  del pago"}, {"SelloPago", "c2VsbG8="}};
    for (const auto &[a, v] : esperados)
        EXPECT_EQ(p.attribute(QString::fromLatin1(a)), QString::fromLatin1(v)) << a;
    const xml::Node dr = todos(x.root(), QStringLiteral("pago10:DoctoRelacionado")).value(0);
    EXPECT_EQ(dr.attribute(QStringLiteral("Folio")), u"0");
    EXPECT_EQ(dr.attribute(QStringLiteral("MonedaDR")), u"MXN");
    EXPECT_EQ(dr.attribute(QStringLiteral("MetodoDePagoDR")), u"PPD");
    EXPECT_FALSE(dr.attribute(QStringLiteral("NumParcialidad")).isEmpty());
    EXPECT_EQ(dr.attribute(QStringLiteral("ImpPagado")), u"50.00");
    const cfdi40::prueba::ResultadoCheck check =
        cfdi40::prueba::revisarConSat(QStringLiteral("cfdi33_%1_%2").arg(nombre, test::testEngineName()), bytes, d.cadena);
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
}

// A header text that no catalogue description matches: the currency, the
// payment method and the regime go out as stored (the SAT takes a key),
// the payment form is left out; tax rows are told apart as the database's
// collation tells them, and a row that is neither kind is no tax.
TEST_F(Archivos33, TextosSinFilaDeCatalogoEnLaCadena)
{
    const Doc33 &d = s_docs[QStringLiteral("factura")];
    const QVariantList llave{d.serie, d.folio};
    QVariantList antes = columnas(QStringLiteral("FACTURAS"), {QStringLiteral("FORMAPAGO"), QStringLiteral("MONEDA"), QStringLiteral("METODOPAGO"),
                                                               QStringLiteral("REGIMEN"), QStringLiteral("SUBTOTAL")}, llave);
    ASSERT_EQ(antes.size(), 5);
    const Decimal subTotal = Decimal::fromVariant(antes.takeLast());
    const std::shared_ptr<void> restaura(nullptr, [antes, llave](void *) {
        db().exec(QStringLiteral("UPDATE FACTURAS SET FORMAPAGO = ?, MONEDA = ?, METODOPAGO = ?, REGIMEN = ? WHERE SERIE = ? AND FOLIO = ?"),
                  antes + llave);
        db().exec(QStringLiteral("UPDATE IMPUESTOS SET RETENCIONOTRASLADO = CASE RETENCIONOTRASLADO WHEN 'retencion' THEN 'Retencion' "
                                 "WHEN 'TRASLADO ' THEN 'Traslado' ELSE RETENCIONOTRASLADO END WHERE SERIE = ? AND FOLIO = ?"),
                  llave);
        db().exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND RETENCIONOTRASLADO = 'Otro'"), llave);
    });
    struct Caso {
        const char *nombre, *formaPago, *moneda, *metodoPago, *regimen;
        QStringList en;      // pieces of the cadena
        const char *rechazo; // or the refusal
    };
    const QList<Caso> casos = {
        {"claves guardadas", "Forma que no existe", "MXN", "PUE", "601",
         {QStringLiteral("|CONTADO|") + subTotal.toString() + QStringLiteral("|MXN|"), QStringLiteral("|I|PUE|"),
          QStringLiteral("|601|")},
         nullptr},
        {"método que el SAT no tiene", nullptr, nullptr, "Metodo que no existe", nullptr, {}, "Metodo que no existe"},
        {"moneda que el SAT no tiene", nullptr, "Moneda que no existe", nullptr, nullptr, {}, "Moneda que no existe"},
        {"régimen que el SAT no tiene", nullptr, nullptr, nullptr, "Regimen que no existe", {}, "Regimen que no existe"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET FORMAPAGO = ?, MONEDA = ?, METODOPAGO = ?, REGIMEN = ? WHERE SERIE = ? AND FOLIO = ?"),
                              QVariantList{k.formaPago ? QVariant(QString::fromUtf8(k.formaPago)) : antes[0],
                                           k.moneda ? QVariant(QString::fromUtf8(k.moneda)) : antes[1],
                                           k.metodoPago ? QVariant(QString::fromUtf8(k.metodoPago)) : antes[2],
                                           k.regimen ? QVariant(QString::fromUtf8(k.regimen)) : antes[3]} +
                                  llave))
            << db().lastError().toStdString();
        const cfdi33::Documento33 doc = cfdi33::CargarComprobante33(db(), d.serie, d.folio);
        if (k.rechazo) {
            EXPECT_FALSE(doc.comprobante);
            EXPECT_TRUE(doc.errores.join(u' ').contains(QString::fromUtf8(k.rechazo))) << doc.errores.join(u' ').toStdString();
            continue;
        }
        ASSERT_TRUE(doc.comprobante) << doc.errores.join(u' ').toStdString();
        EXPECT_TRUE(doc.comprobante->formaPago.isEmpty());
        const QString cadena = cfdi40::GenerarCadenaOriginal40(*doc.comprobante);
        for (const QString &pieza : k.en)
            EXPECT_TRUE(cadena.contains(pieza)) << pieza.toStdString() << "\n" << cadena.toStdString();
    }

    // As stored: the cadena that was sealed, whatever the letter case of the
    // tax kind, and with a row of another kind beside them.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET FORMAPAGO = ?, MONEDA = ?, METODOPAGO = ?, REGIMEN = ? WHERE SERIE = ? AND FOLIO = ?"),
                          antes + llave));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE IMPUESTOS SET RETENCIONOTRASLADO = CASE RETENCIONOTRASLADO "
                                         "WHEN 'Traslado' THEN 'TRASLADO ' ELSE 'retencion' END WHERE SERIE = ? AND FOLIO = ?"), llave));
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO IMPUESTOS (SERIE, FOLIO, CONTROL, PARTIDA, RETENCIONOTRASLADO, BASE, IMPUESTO, "
                                         "TIPOFACTOR, TASAOCUOTA, IMPORTE) SELECT SERIE, FOLIO, CONTROL, 99, 'Otro', BASE, IMPUESTO, "
                                         "TIPOFACTOR, TASAOCUOTA, IMPORTE FROM IMPUESTOS WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 1"),
                          llave))
        << db().lastError().toStdString();
    QString e;
    EXPECT_TRUE(cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, ruta(QStringLiteral("impuestos_mayusculas")), &e)) << e.toStdString();
}

// The INE and local-tax values of a 3.3 document as stored: compared
// exactly, a Null committee names no states, an old "QTO" stays; a Null
// local-tax amount ends the build.
TEST_F(Archivos33, IneEImpuestosLocalesComoEstanGuardados)
{
    const Doc33 &d = s_docs[QStringLiteral("locales_ine")];
    const QVariantList llave{d.serie, d.folio};
    struct Caso {
        const char *nombre, *cambio, *arreglo;
        std::function<void(const cfdi33::Comprobante33 &)> revisa;
        const char *rechazo = nullptr;
    };
    const QList<Caso> casos = {
        {"comité Null", "UPDATE REGINE SET TIPOCOMITE = NULL WHERE SERIE = ? AND FOLIO = ?",
         "UPDATE REGINE SET TIPOCOMITE = 'Ejecutivo Estatal' WHERE SERIE = ? AND FOLIO = ?",
         [](const cfdi33::Comprobante33 &c) {
             ASSERT_TRUE(c.ine);
             EXPECT_TRUE(c.ine->tipoComite.isEmpty());
             EXPECT_TRUE(c.ine->entidades.isEmpty());
         }},
        {"Querétaro antiguo", "UPDATE REGINE SET CLAVEENTIDAD = 'QTO' WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 2",
         "UPDATE REGINE SET CLAVEENTIDAD = 'COL' WHERE SERIE = ? AND FOLIO = ? AND PARTIDA = 2",
         [](const cfdi33::Comprobante33 &c) {
             ASSERT_TRUE(c.ine);
             ASSERT_EQ(c.ine->entidades.size(), 2);
             EXPECT_EQ(c.ine->entidades[1].claveEntidad, u"QTO");
         }},
        {"proceso con blanco", "UPDATE REGINE SET TIPOPROCESO = 'Ordinario ', AMBITO = 'Local' WHERE SERIE = ? AND FOLIO = ?",
         "UPDATE REGINE SET TIPOPROCESO = 'Ordinario', AMBITO = '' WHERE SERIE = ? AND FOLIO = ?",
         [](const cfdi33::Comprobante33 &c) {
             ASSERT_TRUE(c.ine);
             EXPECT_EQ(c.ine->tipoProceso, u"Ordinario ");
             EXPECT_TRUE(c.ine->tipoComite.isEmpty());
             ASSERT_EQ(c.ine->entidades.size(), 2);
             EXPECT_EQ(c.ine->entidades[0].ambito, u"Local");
         }},
        {"descripción local con blancos", "UPDATE IMPLOCALES SET DESCRETENCIONES = ' Cedular  & estatal ' WHERE SERIE = ? AND FOLIO = ? "
                                          "AND TOTALRETENCIONES = 1",
         "UPDATE IMPLOCALES SET DESCRETENCIONES = 'Cedular & estatal' WHERE SERIE = ? AND FOLIO = ? AND TOTALRETENCIONES = 1",
         [](const cfdi33::Comprobante33 &c) {
             ASSERT_TRUE(c.impuestosLocales);
             ASSERT_EQ(c.impuestosLocales->retenciones.size(), 1);
             EXPECT_EQ(c.impuestosLocales->retenciones[0].nombre, u" Cedular  & estatal ");
         }},
        {"importe local Null", "UPDATE IMPLOCALES SET IMPORTERETENCIONES = NULL WHERE SERIE = ? AND FOLIO = ? AND TOTALRETENCIONES = 0",
         "UPDATE IMPLOCALES SET IMPORTERETENCIONES = 0 WHERE SERIE = ? AND FOLIO = ? AND TOTALRETENCIONES = 0", {},
         "Falta el importe de un impuesto local"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        ASSERT_TRUE(db().exec(QString::fromUtf8(k.cambio), llave)) << db().lastError().toStdString();
        const cfdi33::Documento33 doc = cfdi33::CargarComprobante33(db(), d.serie, d.folio);
        ASSERT_TRUE(db().exec(QString::fromUtf8(k.arreglo), llave)) << db().lastError().toStdString();
        if (k.rechazo) {
            EXPECT_FALSE(doc.comprobante);
            EXPECT_TRUE(doc.errores.join(u' ').contains(QString::fromUtf8(k.rechazo))) << doc.errores.join(u' ').toStdString();
        } else {
            ASSERT_TRUE(doc.comprobante) << doc.errores.join(u' ').toStdString();
            k.revisa(*doc.comprobante);
        }
    }
    // Put back, the document is the one that was sealed.
    QString e;
    EXPECT_TRUE(cfdi33::EscribirArchivoTimbrado33(db(), d.serie, d.folio, ruta(QStringLiteral("ine_como_guardado")), &e)) << e.toStdString();
}

// Values the file carries as they are stored: a tab stays a tab in the
// receipt's file (the cadena reads it as a blank), a currency whose row has
// no decimals writes whole amounts, keys keep their inner blanks. Each time
// the file is still the CFDI that was sealed.
TEST_F(Archivos33, ValoresComoEstanGuardadosEnElArchivo)
{
    QList<cfdi40::prueba::ArchivoARevisar> archivos;
    const Doc33 &p = s_docs[QStringLiteral("pago")];
    const Doc33 &y = s_docs[QStringLiteral("yen")];
    const QString moneda = db().scalar(QStringLiteral("SELECT C_MONEDA FROM CAT_MONEDA WHERE C_MONEDA = 'JPY'")).toString();
    ASSERT_EQ(moneda, u"JPY");
    struct Caso {
        const char *nombre;
        const Doc33 &doc;
        QString cambio, arreglo;
        QVariantList params;
        QByteArray esperado; // in the file's bytes
    };
    const QList<Caso> casos = {
        {"tab en el número de operación", p,
         QStringLiteral("UPDATE RECEPCION_PAGOS SET NUMOPERACION = '77\t' WHERE SERIE = ? AND FOLIO = ? AND NUMOPERACION = '77'"),
         QStringLiteral("UPDATE RECEPCION_PAGOS SET NUMOPERACION = '77' WHERE SERIE = ? AND FOLIO = ? AND NUMOPERACION = '77\t'"),
         {p.serie, p.folio}, "NumOperacion=\"77\t\""},
        {"moneda sin decimales", y, QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES = NULL WHERE C_MONEDA = 'JPY'"),
         QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES = 0 WHERE C_MONEDA = 'JPY'"), {}, " Total=\"1160\""},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        ASSERT_TRUE(db().exec(k.cambio, k.params)) << db().lastError().toStdString();
        QString e;
        const QString nombre = QStringLiteral("como_guardado_%1").arg(&k - casos.data());
        const bool ok = cfdi33::EscribirArchivoTimbrado33(db(), k.doc.serie, k.doc.folio, ruta(nombre), &e);
        ASSERT_TRUE(db().exec(k.arreglo, k.params)) << db().lastError().toStdString();
        ASSERT_TRUE(ok) << e.toStdString();
        const QByteArray bytes = leer(ruta(nombre));
        EXPECT_TRUE(bytes.contains(k.esperado)) << bytes.left(1500).toStdString();
        archivos.append({QStringLiteral("cfdi33_%1_%2").arg(nombre, test::testEngineName()), bytes, k.doc.cadena});
    }
    const QList<cfdi40::prueba::ResultadoCheck> checks = cfdi40::prueba::revisarConSat(archivos);
    for (int i = 0; i < checks.size(); ++i)
        EXPECT_EQ(checks[i].codigo, 0) << archivos[i].nombre.toStdString() << "\n" << checks[i].salida.toStdString();

    // Keys only lose the blanks around them.
    const Doc33 &f = s_docs[QStringLiteral("factura")];
    const QVariantList llave{f.serie, f.folio};
    const QVariantList antes = columnas(QStringLiteral("FACTURAS"), {QStringLiteral("LUGAREXPEDICION"), QStringLiteral("CONFIRMACION")}, llave);
    ASSERT_EQ(antes.size(), 2);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET LUGAREXPEDICION = ' 06  600 ', CONFIRMACION = 'AB  12 ' "
                                         "WHERE SERIE = ? AND FOLIO = ?"),
                          llave));
    const cfdi33::Documento33 doc = cfdi33::CargarComprobante33(db(), f.serie, f.folio);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET LUGAREXPEDICION = ?, CONFIRMACION = ? WHERE SERIE = ? AND FOLIO = ?"),
                          antes + llave));
    ASSERT_TRUE(doc.comprobante) << doc.errores.join(u' ').toStdString();
    EXPECT_EQ(doc.comprobante->lugarExpedicion, u"06  600");
    EXPECT_EQ(doc.comprobante->confirmacion, u"AB  12");
}

// The file of a document never stamped has one cfdi:Complemento for each
// complement, local taxes first; the stamped file holds them all with the
// stamp. A code whose complement exists only in CFDI 4.0 gives none.
TEST_F(Archivos33, UnComplementoPorNodoAntesDelTimbre)
{
    const auto complementos = [](const QByteArray &bytes) {
        QStringList r;
        const xml::Document doc = xml::Document::parse(bytes);
        for (const xml::Node &n : doc.root().childElements())
            if (n.name() == u"cfdi:Complemento") {
                QStringList hijos;
                for (const xml::Node &h : n.childElements())
                    hijos << h.name();
                r << hijos.join(u',');
            }
        return r;
    };
    const Doc33 &l = s_docs[QStringLiteral("locales_ine")];
    QString e;
    ASSERT_TRUE(cfdi33::EscribirArchivoTimbrado33(db(), l.serie, l.folio, ruta(QStringLiteral("locales_ine_timbrado")), &e))
        << e.toStdString();
    EXPECT_EQ(complementos(leer(ruta(QStringLiteral("locales_ine_timbrado")))),
              QStringList{QStringLiteral("implocal:ImpuestosLocales,ine:INE,tfd:TimbreFiscalDigital")});

    // The file of the same document as if it had never been stamped.
    const QByteArray sellado = sinTimbre(l, QStringLiteral("locales_ine_sellado"));
    EXPECT_EQ(complementos(sellado), (QStringList{QStringLiteral("implocal:ImpuestosLocales"), QStringLiteral("ine:INE")}));
    // The receipt's lines as its writer lays them out.
    const Doc33 &p = s_docs[QStringLiteral("pago")];
    const QByteArray recibo = sinTimbre(p, QStringLiteral("pago_sellado"));
    EXPECT_TRUE(recibo.contains("\t\t<cfdi:Concepto ClaveProdServ=\"84111506\" Cantidad=\"1\" ClaveUnidad=\"ACT\" Descripcion=\"Pago\" "
                                "ValorUnitario=\"0\" Importe=\"0\">\r\n\t\t</cfdi:Concepto>\r\n\t</cfdi:Conceptos>\r\n"
                                "<cfdi:Complemento>\r\n\t<pago10:Pagos Version=\"1.0\" >\r\n<pago10:Pago "))
        << recibo.toStdString();
    EXPECT_TRUE(recibo.endsWith("</pago10:Pago>\r\n</pago10:Pagos>\r\n</cfdi:Complemento>\r\n</cfdi:Comprobante>\r\n")) << recibo.right(200).toStdString();
    const QList<cfdi40::prueba::ResultadoCheck> checks = cfdi40::prueba::revisarConSat(
        {{QStringLiteral("cfdi33_locales_ine_sellado_%1").arg(test::testEngineName()), sellado, l.cadena},
         {QStringLiteral("cfdi33_pago_sellado_%1").arg(test::testEngineName()), recibo, p.cadena}});
    for (const auto &c : checks)
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();

    const Doc33 &f = s_docs[QStringLiteral("factura")];
    const QVariantList codigoGuardado = columnas(QStringLiteral("FACTURAS"), {QStringLiteral("COMPLEMENTO")}, {f.serie, f.folio});
    ASSERT_EQ(codigoGuardado.size(), 1);
    for (const char *codigo : {"CPorte3.0", "CPorte3.1", "CExterior2.0"}) {
        SCOPED_TRACE(codigo);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = ? WHERE SERIE = ? AND FOLIO = ?"),
                              {QString::fromLatin1(codigo), f.serie, f.folio}));
        const QString rc = ruta(QStringLiteral("solo40"));
        const bool escrito = cfdi33::EscribirArchivoTimbrado33(db(), f.serie, f.folio, rc, &e);
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET COMPLEMENTO = ? WHERE SERIE = ? AND FOLIO = ?"),
                              codigoGuardado + QVariantList{f.serie, f.folio}));
        ASSERT_TRUE(escrito) << e.toStdString();
        EXPECT_EQ(complementos(leer(rc)), QStringList{QStringLiteral("tfd:TimbreFiscalDigital")});
    }
}

// The cadena builders take the document's tables from its series' document
// type, whatever series the branches name: a note's serie that the first
// branch also names as its debit notes' serie is still read as the note.
TEST_F(Archivos33, LaCadenaTomaSusTablasDelTipoDeSuSerie)
{
    const Doc33 &m = s_docs[QStringLiteral("mixta")];
    const QVariant cargo = db().scalar(QStringLiteral("SELECT SERIENOTACARGO FROM SUCURSALES WHERE SUCURSAL = '1'"));
    const std::shared_ptr<void> restaura(nullptr, [cargo](void *) {
        db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIENOTACARGO = ? WHERE SUCURSAL = '1'"), {cargo});
    });
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE SUCURSALES SET SERIENOTACARGO = ? WHERE SUCURSAL = '1'"), {m.serie}));
    // Read from NOTASCRED (and refused for its two relation types).
    esRechazo(construye(m, false), m, QStringLiteral("tipos de relación distintos"));
}

// The certificate number of the cadena and of its row is the one of the
// serie's first approval, active or not, whatever the series' settings
// hold; without it, or with a header or issuer value the cadena needs left
// Null, nothing is written.
TEST_F(Archivos33, LaCadenaLlevaElCertificadoDeLaAprobacion)
{
    const Doc33 &d = s_docs[QStringLiteral("usd")];
    const QVariantList llave{d.serie, d.folio};
    const QStringList timbre{QStringLiteral("SELLO"), QStringLiteral("TIMBRADO"), QStringLiteral("UUID"), QStringLiteral("SELLOSAT"),
                             QStringLiteral("CERTIFICADOSAT"), QStringLiteral("FECHATIMBRADO")};
    const QVariantList guardado = columnas(QStringLiteral("DATOSELECTRONICA"), timbre, llave);
    ASSERT_EQ(guardado.size(), timbre.size());
    const QVariantList encabezado = columnas(QStringLiteral("FACTURAS"), {QStringLiteral("DESCUENTO"), QStringLiteral("INGRESOPOR")}, llave);
    ASSERT_EQ(encabezado.size(), 2);
    const QVariant emisor = db().scalar(QStringLiteral("SELECT CONTRIBUYENTE FROM VARSIS"));
    const QString propio = db().scalar(QStringLiteral("SELECT CERTIFICADO FROM APROBACION WHERE SERIE = ?"), {d.serie}).toString();
    const QString serieCsd = signing::LeerSerieCsd(db(), d.serie)->certificado;
    ASSERT_EQ(propio, serieCsd);
    const QString otro = QStringLiteral("30001000000400002495");
    // Everything back, and the row rebuilt with its stamp.
    const std::shared_ptr<void> restaura(nullptr, [=](void *) {
        db().exec(QStringLiteral("DELETE FROM APROBACION WHERE SERIE IN (?, 'ZZ') AND ANIOAPROB <> 2017"), {d.serie});
        db().exec(QStringLiteral("UPDATE APROBACION SET SERIE = ?, CERTIFICADO = ?, ACTIVO = 1 WHERE SERIE IN (?, 'ZZ')"),
                  {d.serie, propio, d.serie});
        db().exec(QStringLiteral("UPDATE FACTURAS SET DESCUENTO = ?, INGRESOPOR = ? WHERE SERIE = ? AND FOLIO = ?"), encabezado + llave);
        db().exec(QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = ?"), {emisor});
        borraFilasElectronicas(d);
        construye(d, false);
        db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET %1 = ? WHERE SERIE = ? AND FOLIO = ?").arg(timbre.join(QStringLiteral(" = ?, "))),
                  guardado + llave);
    });
    ASSERT_TRUE(borraFilasElectronicas(d));

    const QString aprobacion = QStringLiteral("UPDATE APROBACION SET CERTIFICADO = ?, ACTIVO = 1 WHERE SERIE = ?");
    const QString encabezadoDe = QStringLiteral("UPDATE FACTURAS SET DESCUENTO = ?, INGRESOPOR = ? WHERE SERIE = ? AND FOLIO = ?");
    const QString pieza = QStringLiteral("|") + otro + QStringLiteral("|");
    revisaCasos(d, false,
                {{"la aprobación inactiva de otro certificado", QStringLiteral("UPDATE APROBACION SET CERTIFICADO = ?, ACTIVO = 0 WHERE SERIE = ?"),
                  {otro, d.serie}, aprobacion, {propio, d.serie}, pieza, {}},
                 {"la primera de dos aprobaciones",
                  QStringLiteral("INSERT INTO APROBACION (SERIE, ANIOAPROB, NOAPROB, CERTIFICADO, ACTIVO) VALUES (?, 2016, '9', ?, 0)"),
                  {d.serie, otro}, QStringLiteral("DELETE FROM APROBACION WHERE SERIE = ? AND ANIOAPROB = 2016"), {d.serie}, pieza, {}},
                 {"sin aprobación", QStringLiteral("UPDATE APROBACION SET SERIE = 'ZZ' WHERE SERIE = ?"), {d.serie},
                  QStringLiteral("UPDATE APROBACION SET SERIE = ? WHERE SERIE = 'ZZ'"), {d.serie}, {}, QStringLiteral("no tiene aprobación")},
                 {"aprobación sin certificado", QStringLiteral("UPDATE APROBACION SET CERTIFICADO = NULL WHERE SERIE = ?"), {d.serie},
                  aprobacion, {propio, d.serie}, {}, QStringLiteral("no tiene el número de su certificado")},
                 {"descuento nulo", QStringLiteral("UPDATE FACTURAS SET DESCUENTO = NULL WHERE SERIE = ? AND FOLIO = ?"), llave, encabezadoDe,
                  encabezado + llave, {}, QStringLiteral("Falta DESCUENTO")},
                 {"ingreso nulo", QStringLiteral("UPDATE FACTURAS SET INGRESOPOR = NULL WHERE SERIE = ? AND FOLIO = ?"), llave, encabezadoDe,
                  encabezado + llave, {}, QStringLiteral("Falta INGRESOPOR")},
                 {"emisor sin nombre", QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = NULL"), {},
                  QStringLiteral("UPDATE VARSIS SET CONTRIBUYENTE = ?"), {emisor}, {}, QStringLiteral("Falta el nombre del emisor")}},
                [&](const cfdi33::ResultadoCadena33 &r) {
                    EXPECT_FALSE(r.cadena.contains(serieCsd));
                    EXPECT_TRUE(r.cadena.contains(QStringLiteral("|USD|17.500000|"))) << r.cadena.toStdString();
                    EXPECT_EQ(columnas(QStringLiteral("DATOSELECTRONICA"), {QStringLiteral("NOCERTIFICADO")}, llave).value(0).toString(), otro);
                });
    // With its own approval the rebuilt cadena is the one that was sealed.
    const cfdi33::ResultadoCadena33 r = construye(d, false);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.cadena, d.cadena);
}

// The payment builder writes the receipt's payments whatever its
// complement code (none for a receipt without them) and takes a paid
// document's identifier only trimmed; a
// payment without its CONTROL_RP, an instalment beyond a 16-bit integer or
// a currency without its decimals ends it with nothing written.
TEST_F(Archivos33, LaCadenaDelReciboComoLaLeeSuConstructor)
{
    QString e;
    const Doc33 p = reciboNuevo(QStringLiteral("pago_cadena"), &e);
    ASSERT_NE(p.folio, 0) << e.toStdString();
    const QVariantList llave{p.serie, p.folio};
    const QString id = columnas(QStringLiteral("PAGOS_DETDR"), {QStringLiteral("IDDOCUMENTO")}, llave).value(0).toString();
    ASSERT_FALSE(id.isEmpty());
    const QVariant control = columnas(QStringLiteral("RECEPCION_PAGOS"), {QStringLiteral("CONTROL_RP")}, llave).value(0);
    const QVariant parcialidad = columnas(QStringLiteral("PAGOS_DETDR"), {QStringLiteral("NUMPARCIALIDAD")}, llave).value(0);
    const QVariant decimales = db().scalar(QStringLiteral("SELECT DECIMALES FROM CAT_MONEDA WHERE C_MONEDA = 'MXN'"));
    const std::shared_ptr<void> restaura(nullptr, [=](void *) {
        db().exec(QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES = ? WHERE C_MONEDA = 'MXN'"), {decimales});
    });
    // Not cleaned: the lower-case ñ stays.
    const QString idGuardado = QStringLiteral(" %1ñ ").arg(id.toLower());
    revisaCasos(
        p, true,
        {{"otro código de complemento", QStringLiteral("UPDATE PAGOS SET COMPLEMENTO = 'OTRO' WHERE SERIE = ? AND FOLIO = ?"), llave,
          QStringLiteral("UPDATE PAGOS SET COMPLEMENTO = 'CRPagos' WHERE SERIE = ? AND FOLIO = ?"), llave,
          QStringLiteral("|84111506|1|ACT|Pago|0|0|1.0|2025-03-10T"), {}},
         {"sin pagos", QStringLiteral("UPDATE RECEPCION_PAGOS SET SERIE = 'ZZ' WHERE SERIE = ? AND FOLIO = ?"), llave,
          QStringLiteral("UPDATE RECEPCION_PAGOS SET SERIE = ? WHERE SERIE = 'ZZ' AND FOLIO = ?"), llave,
          QStringLiteral("|84111506|1|ACT|Pago|0|0||"), {}},
         {"identificador con blancos", QStringLiteral("UPDATE PAGOS_DETDR SET IDDOCUMENTO = ? WHERE SERIE = ? AND FOLIO = ?"),
          QVariantList{idGuardado} + llave, QStringLiteral("UPDATE PAGOS_DETDR SET IDDOCUMENTO = ? WHERE SERIE = ? AND FOLIO = ?"),
          QVariantList{id} + llave, QStringLiteral("|") + idGuardado.trimmed() + QStringLiteral("|"), {}},
         {"pago sin CONTROL_RP", QStringLiteral("UPDATE RECEPCION_PAGOS SET CONTROL_RP = NULL WHERE SERIE = ? AND FOLIO = ?"), llave,
          QStringLiteral("UPDATE RECEPCION_PAGOS SET CONTROL_RP = ? WHERE SERIE = ? AND FOLIO = ?"), QVariantList{control} + llave, {},
          QStringLiteral("no tiene su CONTROL_RP")},
         {"parcialidad de más de 16 bits", QStringLiteral("UPDATE PAGOS_DETDR SET NUMPARCIALIDAD = 40000 WHERE SERIE = ? AND FOLIO = ?"),
          llave, QStringLiteral("UPDATE PAGOS_DETDR SET NUMPARCIALIDAD = ? WHERE SERIE = ? AND FOLIO = ?"),
          QVariantList{parcialidad} + llave, {}, QStringLiteral("no cabe en un entero de 16 bits")},
         {"moneda sin decimales", QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES = NULL WHERE C_MONEDA = 'MXN'"), {},
          QStringLiteral("UPDATE CAT_MONEDA SET DECIMALES = ? WHERE C_MONEDA = 'MXN'"), {decimales}, {},
          QStringLiteral("no tiene sus decimales")},
         // Whole numbers: what rounds to 0 is written 0; anything else the SAT refuses.
         {"subtotal que redondea a 0", QStringLiteral("UPDATE PAGOS SET SUBTOTAL = 0.4 WHERE SERIE = ? AND FOLIO = ?"), llave,
          QStringLiteral("UPDATE PAGOS SET SUBTOTAL = 0 WHERE SERIE = ? AND FOLIO = ?"), llave,
          QStringLiteral("|84111506|1|ACT|Pago|0|0|"), {}},
         {"total distinto de 0", QStringLiteral("UPDATE PAGOS SET TOTAL = 1250.5 WHERE SERIE = ? AND FOLIO = ?"), llave,
          QStringLiteral("UPDATE PAGOS SET TOTAL = 0 WHERE SERIE = ? AND FOLIO = ?"), llave, {},
          QStringLiteral("tiene TOTAL 1250.5: un recibo de pago lleva 0.")}});
}
