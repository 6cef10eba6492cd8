// The sealed bytes kept with the document, the final file made from the
// stamped bytes with the receiver's addenda, and the rebuild of rows stored
// before the bytes were kept, on both engines.

#include "Apoyo.h"
#include "Esquema.h"

#include "cfdi40/Addenda40.h"
#include "cfdi40/ArchivoTimbrado40.h"
#include "cfdi40/Generacion40.h"
#include "platform/db/Db.h"
#include "platform/xml/Dom.h"
#include "stamping/AlmacenTimbre.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QFile>
#include <optional>
#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cfdi40;
using namespace nuv::cfdi40::prueba;

namespace {

// The UTF-8 byte-order mark. It stands at the head of the written files and not in the stored
// columns, so comparisons of a file with XMLSELLADO or XMLTIMBRADO put it before the column's
// bytes.
const QByteArray kMarca("\xEF\xBB\xBF");

// The one UUID of these tests. It goes both into the stamp's text and into the row's UUID column,
// and the two must agree: the writer refuses a stored stamp whose UUID is not the row's.
const QString kUuid = QStringLiteral("6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5B");

// A stamp as the SAT's stamping service returns it.
QString timbreDePrueba(const QString &selloCfd)
{
    // The text uses the xsi prefix without declaring it, so it reads as XML only inside a document
    // whose root declares that prefix. SelloCFD must be the seal of the row the stamp is meant
    // for; the tests pass another one when they want a refusal.
    return QStringLiteral("<tfd:TimbreFiscalDigital xmlns:tfd=\"http://www.sat.gob.mx/TimbreFiscalDigital\" "
                          "xsi:schemaLocation=\"http://www.sat.gob.mx/TimbreFiscalDigital "
                          "http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/TimbreFiscalDigitalv11.xsd\" "
                          "Version=\"1.1\" UUID=\"%1\" FechaTimbrado=\"2025-03-05T12:00:05\" RfcProvCertif=\"SPR190613I52\" "
                          "SelloCFD=\"%2\" NoCertificadoSAT=\"30001000000500003456\" SelloSAT=\"U2VsbG8gZGVsIFNBVA==\"/>")
        .arg(kUuid, selloCfd);
}

QByteArray leerArchivo(const QString &ruta)
{
    QFile f(ruta);
    // A file that is absent or can't be opened gives empty bytes, so a missing file shows up as a
    // failed comparison and does not end the test here.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Names come with their prefix, in document order, from the direct children alone. The tests
// compare them as text, so the prefix counts as well as the local name.
QStringList nombresHijos(const xml::Node &n)
{
    QStringList r;
    for (const xml::Node &h : n.childElements())
        r << h.name();
    return r;
}

// Each test starts from the stored invoice of the base fixture and works on its row, serie 'A' and
// m_folio. The helpers read and change that row directly, which lets a test compare what the code
// under test wrote with what the database holds, or put the row in a state that generation alone
// would not leave.
class ArchivoTimbrado : public ConFacturaGuardada {
protected:
    void SetUp() override
    {
        // The base goes first: the folio and the output folder read below come from the invoice
        // and the company it prepares.
        ConFacturaGuardada::SetUp();
        m_folio = qint32(m_factura.folio);
        // The path where the generation leaves the document's file, serie and folio joined: A1.xml
        // for folio 1.
        m_ruta = m_emp.salida() + QStringLiteral("A") + QString::number(m_folio) + QStringLiteral(".xml");
    }
    QString dato(const char *columna)
    {
        // The column's name is put into the SQL as text, since a parameter can only stand for a
        // value; callers pass literals. Each call reads the row again, so the answer follows the
        // latest change. A NULL comes back as an empty string, so a test that must tell the two
        // apart asks for the value itself.
        return db().scalar(QStringLiteral("SELECT %1 FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = ?").arg(QLatin1String(columna)),
                           {m_folio}).toString();
    }
    void addenda(int partida, const QString &nombre, const QString &campo, const QString &valor)
    {
        // A failed assertion here leaves only this helper, and the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ADDENDA (SERIE, FOLIO, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                             "VALUES ('A', ?, ?, ?, ?, ?)"),
                              {m_folio, partida, nombre, campo, valor}))
            << db().lastError().toStdString();
    }
    // What the stamp storage leaves with a stamped document: the stamp, its
    // UUID, and the sealed bytes with the stamp as the last complement.
    void timbrarEnPrueba()
    {
        QString e;
        // The seal is read from the row, so this works only once the document has been sealed and
        // stored.
        const QString timbre = timbreDePrueba(dato("SELLO"));
        // The stamp goes into the stored sealed bytes and not into the file, so the result has no
        // byte-order mark, like the column it came from.
        const auto timbrado = stamping::InsertarTimbre(dato("XMLSELLADO").toUtf8(), timbre.toUtf8(), &e);
        ASSERT_TRUE(timbrado) << e.toStdString();
        // The three columns are set in one statement, so the row does not hold a stamp without its
        // UUID or its stamped bytes.
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET TIMBRADO = ?, UUID = ?, XMLTIMBRADO = ? "
                                             "WHERE SERIE = 'A' AND FOLIO = ?"),
                              {timbre, kUuid, QString::fromUtf8(*timbrado), m_folio}));
    }
    GanchosGeneracion ganchoQueTimbra()
    {
        GanchosGeneracion g;
        // The closure holds the fixture's pointer, so it may run only while the test is alive. It
        // uses EXPECT and not ASSERT because it returns a value, and ASSERT needs a function that
        // returns void.
        g.timbrar = [this](const QString &, qint32) {
            // The stamping reads the sealed bytes, and they are the file
            // (which alone carries the byte-order mark).
            EXPECT_EQ(leerArchivo(m_ruta), kMarca + dato("XMLSELLADO").toUtf8());
            timbrarEnPrueba();
            stamping::ResultadoTimbrado t;
            // The generation learns of the stamp from this answer, while the bytes for the final
            // file were left in the row just above.
            t.estado = stamping::EstadoTimbrado::Timbrado;
            t.uuid = kUuid;
            return t;
        };
        return g;
    }

    qint32 m_folio = 0;
    QString m_ruta;
};

TEST_F(ArchivoTimbrado, DelSelladoAlTimbradoConDetallistaYAddenda)
{
    const QStringList detallista = lineasDetallista();
    // PARTIDA counts from 1 in the order of the lines. Rows named LIVERPOOL end up in the
    // document's complement, not in its addenda.
    for (int i = 0; i < detallista.size(); ++i)
        addenda(i + 1, QStringLiteral("LIVERPOOL"), {}, detallista[i]);
    // Stored as 3, 1, 2 on purpose: the expected lines below come out as 1, 2, 3, so the order
    // must be taken from PARTIDA and not from the insertion.
    addenda(3, QStringLiteral("FEMSA"), {}, QStringLiteral("</Documento>"));
    addenda(1, QStringLiteral("FEMSA"), {}, QStringLiteral("<Documento>"));
    addenda(2, QStringLiteral("FEMSA"), {}, QStringLiteral("<FacturaFemsa pedido=\"P-1\"/>"));

    const ResultadoGeneracion r = m_emp.genera(m_factura, ModoGeneracion::Generar, ganchoQueTimbra());
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_TRUE(r.timbrado);
    EXPECT_EQ(r.timbre.uuid, kUuid);
    EXPECT_TRUE(r.avisos.isEmpty()) << r.avisos.join(u'\n').toStdString();

    // The stamped bytes as stored, the addenda before the root's end tag.
    const QByteArray lineas = "\t\t<cfdi:Addenda> \r\n\t<Documento>\r\n\t<FacturaFemsa pedido=\"P-1\"/>\r\n\t</Documento>\r\n"
                              "\t\t</cfdi:Addenda> \r\n";
    const QByteArray final = leerArchivo(r.rutaXml);
    const QByteArray timbrado = dato("XMLTIMBRADO").toUtf8();
    EXPECT_TRUE(final.contains(lineas + "</cfdi:Comprobante>"));
    // Taking the addenda out of the file must give back the stored stamped bytes exactly. This
    // proves that joining the addenda changed no other byte, which matters because the seal and
    // the stamp cover a finished document. The copy is needed because replace works in place.
    EXPECT_EQ(QByteArray(final).replace(lineas, ""), kMarca + timbrado);

    const xml::Document d = xml::Document::parse(final);
    ASSERT_FALSE(d.isNull());
    EXPECT_EQ(nombresHijos(d.root()).last(), QStringLiteral("cfdi:Addenda"));
    const xml::Node comp = d.root().selectNode(QStringLiteral("cfdi:Complemento"), {{QStringLiteral("cfdi"), kEspacioCfdi.uri}});
    // One complement holds both, the stamp last: the stamp joined the element already there and
    // did not open a second one.
    EXPECT_EQ(nombresHijos(comp), (QStringList{QStringLiteral("detallista:detallista"), QStringLiteral("tfd:TimbreFiscalDigital")}));

    // The engine's name is part of the label, so the runs on the two engines keep separate names.
    const ResultadoCheck c = revisarConSat(QStringLiteral("timbrado_addenda_") + test::testEngineName(), final, r.cadena);
    EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();

    // The detallista lines: each stored row after one tab; the wrapper's
    // lines are the sealed file's and the stamped file's own.
    QByteArray filas;
    for (const QString &l : detallista)
        filas += "\t" + l.toUtf8() + "\r\n";
    const QByteArray sellado = dato("XMLSELLADO").toUtf8();
    // The expected bytes include the space after each wrapper tag and the two tabs before it; the
    // stamped file checked next has one tab before the same opening tag.
    EXPECT_TRUE(sellado.contains("\r\n\t\t<cfdi:Complemento> \r\n" + filas + "\t\t</cfdi:Complemento> \r\n</cfdi:Comprobante>"))
        << sellado.toStdString();
    EXPECT_TRUE(final.contains("\r\n\t<cfdi:Complemento> \r\n" + filas + "\t\t<tfd:TimbreFiscalDigital "));
    // The stamp closes its own line, the complement closes after one tab, and the addenda follows
    // with nothing in between.
    EXPECT_TRUE(final.contains("/>\r\n\t</cfdi:Complemento>\r\n\t\t<cfdi:Addenda> "));
    // Its namespace is declared by its own first line, not by the root.
    EXPECT_FALSE(sellado.left(sellado.indexOf('\n', sellado.indexOf("<cfdi:Comprobante"))).contains("detallista"));
    const ResultadoCheck s = revisarConSat(QStringLiteral("sellado_detallista_") + test::testEngineName(), sellado, r.cadena);
    EXPECT_EQ(s.codigo, 0) << s.salida.toStdString();

    // Written again from the same rows: the same bytes.
    QString e;
    // With an empty path the writer picks the document's own file, which is why m_ruta is read
    // next.
    ASSERT_TRUE(EscribirArchivoTimbrado40(db(), QStringLiteral("A"), m_folio, {}, &e)) << e.toStdString();
    EXPECT_EQ(leerArchivo(m_ruta), final);
}

TEST_F(ArchivoTimbrado, LaRaizLeidaAlGuardarElTimbreSoloValeParaEsosBytes)
{
    // No hook is given, so the document is only sealed here and the stamp is stored by the direct
    // call below.
    const ResultadoGeneracion r = m_emp.genera(m_factura, ModoGeneracion::Generar, {});
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    stamping::ContextoPac ctx;
    ctx.db = &db();
    ctx.esquemaTimbre = false; // the stamp above declares no xsi prefix
    const stamping::ResultadoGuardado g =
        stamping::GuardarTimbre(ctx, timbreDePrueba(dato("SELLO")).toUtf8(), QStringLiteral("A"), m_folio);
    ASSERT_TRUE(g.guardado) << g.mensaje.toStdString();
    const QByteArray timbrado = dato("XMLTIMBRADO").toUtf8();
    // Storing the stamp has already read the root of these bytes, and the answer is kept for them;
    // joining the addenda can then rely on it.
    ASSERT_TRUE(stamping::RaizTimbradoLeida(timbrado));
    QByteArray final;
    QString e;
    // With no addenda lines the bytes come out as they went in.
    EXPECT_TRUE(UnirAddenda(timbrado, {}, QStringLiteral("A1"), &final, &e)) << e.toStdString();
    EXPECT_EQ(final, timbrado);
    // The same length with another root namespace is read again, and refused.
    const QByteArray otro = QByteArray(timbrado).replace("\"http://www.sat.gob.mx/cfd/4\"", "\"http://www.sat.gob.mx/cfd/9\"");
    // Makes sure the replacement found its text. Only one digit changes, cfd/4 to cfd/9, so the
    // length stays equal and a comparison by length alone would take these bytes for the ones
    // already read.
    ASSERT_NE(otro, timbrado);
    EXPECT_FALSE(stamping::RaizTimbradoLeida(otro));
    EXPECT_FALSE(UnirAddenda(otro, {}, QStringLiteral("A1"), &final, &e));
    EXPECT_TRUE(e.contains(QStringLiteral("no es un cfdi:Comprobante"))) << e.toStdString();
}

// The stamp storage tells what the row holds after its commit, and the
// generation writes the final file from that: the same bytes as from the
// row read back; a refused stamp, or the answer taken once, tells nothing.
TEST_F(ArchivoTimbrado, ElTimbreGuardadoEsElDeLaFila)
{
    addenda(1, QStringLiteral("FEMSA"), {}, QStringLiteral("<Documento>"));
    addenda(2, QStringLiteral("FEMSA"), {}, QStringLiteral("</Documento>"));
    stamping::ContextoPac ctx;
    ctx.db = &db();
    ctx.esquemaTimbre = false; // the stamp above declares no xsi prefix
    GanchosGeneracion g;
    // Filled inside the hook, because the generation takes the kept stamp once the hook returns
    // and nothing would be left to look at afterwards.
    std::optional<stamping::TimbreGuardado> visto;
    g.timbrar = [&](const QString &, qint32) {
        stamping::ResultadoTimbrado t;
        const stamping::ResultadoGuardado guardado =
            stamping::GuardarTimbre(ctx, timbreDePrueba(dato("SELLO")).toUtf8(), QStringLiteral("A"), m_folio);
        EXPECT_TRUE(guardado.guardado) << guardado.mensaje.toStdString();
        // What is kept belongs to one document: the next folio of the same serie gets nothing.
        EXPECT_FALSE(stamping::UltimoTimbreGuardado(db(), QStringLiteral("A"), m_folio + 1));
        // Looking does not take it, so the generation still finds it. The value is copied because
        // the pointer leads to the storage's own record.
        if (const stamping::TimbreGuardado *aqui = stamping::UltimoTimbreGuardado(db(), QStringLiteral("A"), m_folio))
            visto = *aqui;
        t.estado = stamping::EstadoTimbrado::Timbrado;
        t.uuid = guardado.uuid;
        return t;
    };
    const ResultadoGeneracion r = m_emp.genera(m_factura, ModoGeneracion::Generar, g);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    ASSERT_TRUE(r.timbrado);
    ASSERT_TRUE(visto);
    EXPECT_EQ(visto->uuid, dato("UUID"));
    EXPECT_EQ(visto->xmlTimbrado, dato("XMLTIMBRADO").toUtf8());
    // Compares with the column being NULL or not, whichever it is in this run; the test asks only
    // that the two agree.
    EXPECT_EQ(visto->conImagenQR,
              !db().scalar(QStringLiteral("SELECT IMGCBBPAC FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = ?"), {m_folio})
                   .isNull());
    // The generation took it.
    EXPECT_FALSE(stamping::TomaTimbreGuardado(db(), QStringLiteral("A"), m_folio));
    const QByteArray final = leerArchivo(r.rutaXml);
    EXPECT_TRUE(final.contains("<Documento>"));
    QString e;
    // The kept stamp is gone by now, so this write has to use the row, and it must give the same
    // file.
    ASSERT_TRUE(EscribirArchivoTimbrado40(db(), QStringLiteral("A"), m_folio, {}, &e)) << e.toStdString();
    EXPECT_EQ(leerArchivo(m_ruta), final);

    // Stored again (a recovery of the same stamp) on sealed bytes kept with
    // a byte-order mark: told again, once, as a read gives them.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = ? WHERE SERIE = 'A' AND FOLIO = ?"),
                          {QVariant::fromValue(db::Utf8Text{kMarca + dato("XMLSELLADO").toUtf8()}), m_folio}));
    ASSERT_TRUE(stamping::GuardarTimbre(ctx, timbreDePrueba(dato("SELLO")).toUtf8(), QStringLiteral("A"), m_folio).guardado);
    // Taking hands over the stamp and forgets it, which the second call below confirms.
    const auto otraVez = stamping::TomaTimbreGuardado(db(), QStringLiteral("A"), m_folio);
    ASSERT_TRUE(otraVez);
    EXPECT_EQ(otraVez->xmlTimbrado, dato("XMLTIMBRADO").toUtf8());
    // The mark put into XMLSELLADO must not pass into the stamped bytes, or the final file, which
    // adds its own, would carry two.
    EXPECT_FALSE(otraVez->xmlTimbrado.startsWith(kMarca));
    EXPECT_FALSE(stamping::TomaTimbreGuardado(db(), QStringLiteral("A"), m_folio));
    // A refused stamp forgets the one before.
    ASSERT_TRUE(stamping::GuardarTimbre(ctx, timbreDePrueba(dato("SELLO")).toUtf8(), QStringLiteral("A"), m_folio).guardado);
    // This stamp names a seal other than the row's, so it is refused. The good one stored just
    // before gives the refusal something to forget.
    EXPECT_FALSE(stamping::GuardarTimbre(ctx, timbreDePrueba(QStringLiteral("b3Rybw==")).toUtf8(), QStringLiteral("A"), m_folio)
                     .guardado);
    EXPECT_FALSE(stamping::UltimoTimbreGuardado(db(), QStringLiteral("A"), m_folio));
}

TEST_F(ArchivoTimbrado, ElArchivoFinalQueFallaNoQuitaElTimbre)
{
    // The title has spaces and can't be an element's name, so the addenda fails once the document
    // is already stamped.
    addenda(1, QStringLiteral("ORDEN DE COMPRA"), QStringLiteral("Pedido"), QStringLiteral("1"));
    const ResultadoGeneracion r = m_emp.genera(m_factura, ModoGeneracion::Generar, ganchoQueTimbra());
    // The generation still succeeds: a stamp that exists is not undone by a file that could not be
    // made, and the reason goes to the notices.
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_TRUE(r.timbrado);
    EXPECT_TRUE(r.avisos.join(u'\n').contains(QStringLiteral("\"ORDEN DE COMPRA\" de la addenda del documento A1 no es un nombre válido")))
        << r.avisos.join(u'\n').toStdString();
    // The file is still the sealed one written before the stamping, whole and with its mark.
    EXPECT_EQ(leerArchivo(m_ruta), kMarca + dato("XMLSELLADO").toUtf8());
    EXPECT_EQ(dato("UUID"), kUuid);
}

TEST_F(ArchivoTimbrado, FormatosDeAddenda)
{
    struct Fila {
        int partida;
        const char *nombre, *campo, *valor;
    };
    // An empty text in lineas means success with no addenda, while nullptr means a refusal whose
    // message must contain error.
    struct Caso {
        const char *que;
        QList<Fila> filas;
        const char *lineas; // nullptr: refused
        const char *error = "";
    };
    // In the first case FEMSA's rows 2, 1, 3 come out as 1, 2, 3, each after one tab, and
    // LIVERPOOL's row is left out. Known names copy VALORCAMPO as it is, with an indent of their
    // own; other names build an element per NOMCAMPO and escape the value. With two names, the
    // rows of one stay together even if their PARTIDA are not consecutive: FEMSA's 1 and 3 come
    // before PEDIDOS' 2.
    const Caso casos[] = {
        {"one tab, by PARTIDA, LIVERPOOL left out",
         {{2, "FEMSA", "", "<FacturaFemsa/>"}, {1, "FEMSA", "", "<Documento>"}, {1, "LIVERPOOL", "", "<x>"}, {3, "FEMSA", "", "</Documento>"}},
         "\t\t<cfdi:Addenda> \r\n\t<Documento>\r\n\t<FacturaFemsa/>\r\n\t</Documento>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"three tabs", {{1, "SANMINA", "", "<Sanmina Orden=\"7\"/>"}},
         "\t\t<cfdi:Addenda> \r\n\t\t\t<Sanmina Orden=\"7\"/>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"flush", {{1, "LOREAL", "", "<Loreal>"}, {2, "LOREAL", "", "</Loreal>"}},
         "\t<cfdi:Addenda> \r\n<Loreal>\r\n</Loreal>\r\n\t</cfdi:Addenda> \r\n"},
        {"generic, escaped values", {{1, "PEDIDOS", "Pedido", "A&B<C \"1\""}, {2, "PEDIDOS", "Nota", nullptr}},
         "\t\t<cfdi:Addenda> \r\n\t\t\t<cfdi:Documento>\r\n\t\t\t\t<PEDIDOS>\r\n"
         "\t\t\t\t\t<Pedido>A&amp;B&lt;C &quot;1&quot;</Pedido>\r\n\t\t\t\t\t<Nota></Nota>\r\n"
         "\t\t\t\t</PEDIDOS>\r\n\t\t\t</cfdi:Documento>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"a known name in other letters is generic", {{1, "femsa", "Orden", "<Documento>"}},
         "\t\t<cfdi:Addenda> \r\n\t\t\t<cfdi:Documento>\r\n\t\t\t\t<femsa>\r\n\t\t\t\t\t<Orden>&lt;Documento&gt;</Orden>\r\n"
         "\t\t\t\t</femsa>\r\n\t\t\t</cfdi:Documento>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"only LIVERPOOL", {{1, "LIVERPOOL", "", "<detallista:detallista>"}}, ""},
        {"two names, one block each", {{1, "FEMSA", "", "<Documento>"}, {2, "PEDIDOS", "Pedido", "9"}, {3, "FEMSA", "", "</Documento>"}},
         "\t\t<cfdi:Addenda> \r\n\t<Documento>\r\n\t</Documento>\r\n\t\t\t<cfdi:Documento>\r\n\t\t\t\t<PEDIDOS>\r\n"
         "\t\t\t\t\t<Pedido>9</Pedido>\r\n\t\t\t\t</PEDIDOS>\r\n\t\t\t</cfdi:Documento>\r\n\t\t</cfdi:Addenda> \r\n"},
        {"title not an XML name", {{1, "O'Brien", "Pedido", "1"}}, nullptr, "\"O'Brien\" de la addenda del documento A1 no es un nombre válido"},
        {"field not an XML name", {{1, "PEDIDOS", "1Pedido", "1"}}, nullptr, "El campo \"1Pedido\" de la addenda PEDIDOS"},
        {"receiver lines that do not close", {{1, "FEMSA", "", "<Documento>"}, {2, "FEMSA", "", "<FacturaFemsa>"}}, nullptr,
         "Las líneas guardadas de la addenda FEMSA del documento A1 no forman un XML válido"},
    };
    for (const Caso &k : casos) {
        // Rows of the case before would otherwise join this one's addenda.
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM ADDENDA")));
        // A nullptr value is stored as a NULL of text type, which the generic form writes as an
        // empty element, as in Nota.
        for (const Fila &f : k.filas)
            ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ADDENDA (SERIE, FOLIO, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                                 "VALUES ('A', ?, ?, ?, ?, ?)"),
                                  {m_folio, f.partida, QString::fromUtf8(f.nombre), QString::fromUtf8(f.campo),
                                   f.valor ? QVariant(QString::fromUtf8(f.valor)) : QVariant(QMetaType(QMetaType::QString))}))
                << db().lastError().toStdString();
        QByteArray lineas;
        QString e;
        const bool ok = GenerarXMLAddenda(db(), QStringLiteral("A"), m_folio, &lineas, &e);
        // EXPECT lets the remaining cases run after one fails; the case's description tells which
        // it was.
        EXPECT_EQ(ok, k.lineas != nullptr) << k.que << ": " << e.toStdString();
        if (k.lineas)
            EXPECT_EQ(lineas.toStdString(), std::string(k.lineas)) << k.que;
        else
            EXPECT_TRUE(e.contains(QString::fromUtf8(k.error))) << k.que << ": " << e.toStdString();
    }
}

TEST_F(ArchivoTimbrado, SinTimbreYRechazos)
{
    ASSERT_TRUE(m_emp.genera(m_factura).ok);
    const QByteArray sellado = leerArchivo(m_ruta);
    // Removed so that the file read below can only come from the new write.
    ASSERT_TRUE(QFile::remove(m_ruta));

    // Not stamped: the sealed bytes, with the addenda.
    addenda(1, QStringLiteral("SANMINA"), {}, QStringLiteral("<Sanmina/>"));
    QString e;
    ASSERT_TRUE(EscribirArchivoTimbrado40(db(), QStringLiteral("A"), m_folio, {}, &e)) << e.toStdString();
    EXPECT_EQ(leerArchivo(m_ruta),
              QByteArray(sellado).replace("</cfdi:Comprobante>", "\t\t<cfdi:Addenda> \r\n\t\t\t<Sanmina/>\r\n\t\t</cfdi:Addenda> \r\n"
                                                                 "</cfdi:Comprobante>"));

    struct Caso {
        const char *sql, *serie, *mensaje;
    };
    // Each change breaks one thing the writer depends on. The third needs the SANMINA row added
    // above. The last changes nothing in effect, because there the unknown serie ZZ is the cause
    // of the refusal.
    const Caso casos[] = {
        {"UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'FACTURAS'", "A", "La serie A no es de facturas, notas o traslados (\"FACTURAS\")"},
        {"DELETE FROM DATOSELECTRONICA", "A", "El documento A1 no tiene cadena original ni sello guardados"},
        {"UPDATE ADDENDA SET VALORCAMPO = '<Sanmina>'", "A", "no forman un XML válido"},
        {"UPDATE CLAFIEL SET RUTA = RUTA", "ZZ", "La serie ZZ no está configurada"},
    };
    // A path nobody has written to, so its existence after a refusal would mean that something was
    // written.
    const QString otra = m_emp.salida() + QStringLiteral("otra.xml");
    for (const Caso &k : casos) {
        // The change is made in a transaction that the writer reads through the same connection.
        // It is rolled back before the checks, so the next case finds the row whole even after the
        // DELETE.
        ASSERT_TRUE(db().begin());
        ASSERT_TRUE(db().exec(QString::fromUtf8(k.sql)));
        const bool ok = EscribirArchivoTimbrado40(db(), QString::fromUtf8(k.serie), m_folio, otra, &e);
        db().rollback();
        EXPECT_FALSE(ok) << k.sql;
        EXPECT_TRUE(e.contains(QString::fromUtf8(k.mensaje))) << e.toStdString();
        EXPECT_FALSE(QFile::exists(otra)) << k.sql;
    }
}

TEST_F(ArchivoTimbrado, FilasAnterioresSeReconstruyenSoloSiSonLasSelladas)
{
    const ResultadoGeneracion g = m_emp.genera(m_factura);
    ASSERT_TRUE(g.ok) << g.errores.join(u'\n').toStdString();
    // A row stamped before the document's bytes were kept.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET XMLSELLADO = NULL, XMLTIMBRADO = NULL, UUID = ?, TIMBRADO = ?"),
                          {kUuid, timbreDePrueba(dato("SELLO"))}));
    QString e;
    QStringList avisos;
    // Without kept bytes the document is built again from its tables, and when it matches what was
    // sealed no notice is given.
    ASSERT_TRUE(EscribirArchivoTimbrado40(db(), QStringLiteral("A"), m_folio, {}, &e, &avisos)) << e.toStdString();
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(u'\n').toStdString();
    const QByteArray hecho = leerArchivo(m_ruta);
    EXPECT_TRUE(hecho.startsWith("\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<cfdi:Comprobante "));
    const xml::Document d = xml::Document::parse(hecho);
    ASSERT_FALSE(d.isNull());
    const xml::Node comp = d.root().selectNode(QStringLiteral("cfdi:Complemento"), {{QStringLiteral("cfdi"), kEspacioCfdi.uri}});
    EXPECT_EQ(nombresHijos(comp), QStringList{QStringLiteral("tfd:TimbreFiscalDigital")});
    // Checked against the original string of the first generation, so the rebuilt document must
    // say the same as the one that was sealed.
    const ResultadoCheck c = revisarConSat(QStringLiteral("reconstruido_") + test::testEngineName(), hecho, g.cadena);
    EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();

    struct Caso {
        const char *sql, *mensaje;
    };
    // Each case makes one thing disagree with the seal: the data it covers, the UUID of its stamp,
    // or the certificate that made it.
    const Caso casos[] = {
        {"UPDATE DETFAC SET DESCRIPCION = 'Asesoría corregida' WHERE PARTIDA = 1", "sus datos cambiaron después de sellarlo"},
        {"UPDATE DATOSELECTRONICA SET UUID = 'OTRO'", "no corresponde a su UUID y su sello"},
        {"UPDATE DATOSELECTRONICA SET NOCERTIFICADO = '30001000000400002999'", "se selló con el certificado 30001000000400002999"},
    };
    for (const Caso &k : casos) {
        ASSERT_TRUE(db().begin());
        ASSERT_TRUE(db().exec(QString::fromUtf8(k.sql)));
        const bool ok = EscribirArchivoTimbrado40(db(), QStringLiteral("A"), m_folio, {}, &e);
        db().rollback();
        EXPECT_FALSE(ok) << k.sql;
        EXPECT_TRUE(e.contains(QString::fromUtf8(k.mensaje))) << e.toStdString();
        // A refusal leaves the earlier file as it was, byte for byte.
        EXPECT_EQ(leerArchivo(m_ruta), hecho) << k.sql;
    }

    // A stored seal that the certificate does not verify.
    const QString otroSello = QString(dato("SELLO")).replace(0, 4, QStringLiteral("AAAA"));
    // The stamp is made again with the altered seal so that the two still agree; otherwise the
    // stamp's own check could refuse first and the seal would not be verified. No transaction is
    // needed, since nothing after this uses the row.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET SELLO = ?, TIMBRADO = ?"), {otroSello, timbreDePrueba(otroSello)}));
    EXPECT_FALSE(EscribirArchivoTimbrado40(db(), QStringLiteral("A"), m_folio, {}, &e));
    EXPECT_TRUE(e.contains(QStringLiteral("el sello guardado no corresponde"))) << e.toStdString();
}

} // namespace
