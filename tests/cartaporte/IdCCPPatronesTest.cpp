// The IdCCP and the field patterns against the SAT's Carta Porte 3.1
// schema: the schema's own patterns, applied by an XML Schema validator.

#include "support/TestPaths.h"

#include "cartaporte/IdCCP.h"
#include "cartaporte/PatronesCartaPorte.h"
#include "platform/xml/Dom.h"
#include "platform/xml/Schema.h"

#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using namespace nuv;
using namespace nuv::cartaporte;

namespace {

// Gives an empty array if the schema cannot be opened. patronXsd then finds nothing, and the
// callers stop at their check for an empty pattern.
QByteArray xsdCartaPorte31()
{
    QFile f(test::satDir() + QStringLiteral("/www.sat.gob.mx/sitio_internet/cfd/CartaPorte/CartaPorte31.xsd"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The pattern the schema gives an attribute (the first attribute of that name).
QString patronXsd(const QByteArray &xsd, const QString &atributo)
{
    const QString texto = QString::fromUtf8(xsd);
    // This is a plain text search, so it depends on name being the first attribute and on double
    // quotes. The quote after the name keeps a longer name that starts the same way from matching.
    const int a = texto.indexOf(QStringLiteral("<xs:attribute name=\"%1\"").arg(atributo));
    if (a < 0)
        return {};
    // The search begins at the attribute found, not at the start of the schema. It takes the first
    // pattern from there on, so the attribute asked for must have a pattern of its own.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("<xs:pattern value=\"([^\"]*)\"")).match(texto, a);
    // The ampersand is decoded because escapa() encodes it again when the pattern goes into a new
    // schema; otherwise it would be escaped twice.
    return m.hasMatch() ? m.captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&")) : QString();
}

// Makes text fit for both an XML attribute in double quotes and element content.
QString escapa(const QString &s)
{
    QString r = s;
    // The ampersand has to go first. If it came after, the &lt; made from < would turn into
    // &amp;lt;.
    r.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'"', QStringLiteral("&quot;"));
    return r;
}

// Whether each value is valid for the schema's pattern (no white-space
// folding: the capture tests the text as typed).
QList<bool> validosXsd(const QString &patron, const QStringList &valores)
{
    // A one-element schema built around the pattern. An XML Schema pattern must match the whole
    // value, so it needs no anchors, and the xs:string base leaves white space as it is.
    const QByteArray esquema = QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                              "<xs:element name=\"v\"><xs:simpleType><xs:restriction base=\"xs:string\">"
                                              "<xs:pattern value=\"%1\"/></xs:restriction></xs:simpleType></xs:element>"
                                              "</xs:schema>")
                                   .arg(escapa(patron))
                                   .toUtf8();
    QString e;
    const xml::Schema s = xml::Schema::compile({{QStringLiteral("p.xsd"), esquema}}, QStringLiteral("p.xsd"), &e);
    EXPECT_FALSE(s.isNull()) << e.toStdString();
    QList<bool> out;
    // Results keep the order of the values, since the caller pairs them by index.
    for (const QString &v : valores)
        out << s.validate(xml::Document::parse(QStringLiteral("<v>%1</v>").arg(escapa(v)).toUtf8()));
    return out;
}

} // namespace

// Generates ten thousand identifiers, checks the fixed positions of each one, then their
// uniqueness, and finally all of them against the schema.
TEST(IdCCP, DiezMilIdentificadoresDistintosConElPatronDelEsquema)
{
    NUV_REQUIRE_SAT();
    const QString patron = patronXsd(xsdCartaPorte31(), QStringLiteral("IdCCP"));
    // Stops here if the schema was not read or the attribute was not found, as an empty pattern
    // would make the final check meaningless.
    ASSERT_FALSE(patron.isEmpty());
    QSet<QString> vistos;
    QStringList todos;
    for (int i = 0; i < 10000; ++i) {
        const auto id = GenerarIdCCP();
        ASSERT_TRUE(id);
        // Must stop the test on a wrong length, because the next checks read positions 14 and 19
        // directly.
        ASSERT_EQ(id->size(), 36);
        // Groups of 8 and 4 plus two hyphens take positions 0 to 13, so 14 is the version digit.
        // Four more digits and a hyphen later, 19 is the variant digit, whose top bits 10 allow
        // only 8, 9, A or B.
        EXPECT_EQ(id->at(14), u'4') << id->toStdString();
        EXPECT_TRUE(QStringLiteral("89AB").contains(id->at(19))) << id->toStdString();
        // The set drops repeats, so its size tells whether all were distinct; the list keeps every
        // one for the schema.
        vistos.insert(*id);
        todos << *id;
    }
    EXPECT_EQ(vistos.size(), 10000);
    // All of them through the schema's own pattern in one document.
    QString doc = QStringLiteral("<r>");
    // One document means one parse and one validation, where validosXsd would parse each
    // identifier on its own.
    for (const QString &id : todos)
        doc += QStringLiteral("<v>") + id + QStringLiteral("</v>");
    doc += QStringLiteral("</r>");
    // The unbounded maxOccurs lets the v element repeat, and a single bad identifier makes the
    // whole document invalid.
    const QByteArray esquema = QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"r\">"
                                              "<xs:complexType><xs:sequence><xs:element name=\"v\" maxOccurs=\"unbounded\">"
                                              "<xs:simpleType><xs:restriction base=\"xs:string\"><xs:pattern value=\"%1\"/>"
                                              "</xs:restriction></xs:simpleType></xs:element></xs:sequence></xs:complexType>"
                                              "</xs:element></xs:schema>")
                                   .arg(patron)
                                   .toUtf8();
    QString e;
    const xml::Schema s = xml::Schema::compile({{QStringLiteral("i.xsd"), esquema}}, QStringLiteral("i.xsd"), &e);
    ASSERT_FALSE(s.isNull()) << e.toStdString();
    EXPECT_TRUE(s.validate(xml::Document::parse(doc.toUtf8()), &e)) << e.toStdString();
}

// Replaces the random source with known bytes, so the exact text can be checked, and then with
// sources that fail.
TEST(IdCCP, LaFormaSaleDeLosBytesYUnaFuenteQueFallaNoDaIdentificador)
{
    // Builds a source that ignores the length asked for and returns the given bytes. They are
    // captured by value because the source outlives the call that made it.
    const auto fija = [](QByteArray b) { return [b](int) -> std::optional<QByteArray> { return b; }; };
    // With every bit set, only the forced ones show: the version digit becomes 4, and byte 8 goes
    // from FF to BF as its top bits become 10. With all bits clear, the same bytes become 40 and
    // 80.
    EXPECT_EQ(GenerarUUID(fija(QByteArray(16, '\xff'))), QStringLiteral("FFFFFFFF-FFFF-4FFF-BFFF-FFFFFFFFFFFF"));
    EXPECT_EQ(GenerarUUID(fija(QByteArray(16, '\0'))), QStringLiteral("00000000-0000-4000-8000-000000000000"));
    // The first three digits give way to CCC, so 00112233 becomes CCC12233. Byte 6 goes from 66 to
    // 46, and byte 8 stays 88 because its top bits are already 10.
    EXPECT_EQ(GenerarIdCCP(nullptr, fija(QByteArray::fromHex("00112233445566778899aabbccddeeff"))),
              QStringLiteral("CCC12233-4455-4677-8899-AABBCCDDEEFF"));
    // Three ways to fail: no bytes at all, 15 bytes where 16 are needed, and a default-constructed
    // source. Each must give no identifier and an error text.
    for (const FuenteAleatoria &mala : {FuenteAleatoria([](int) -> std::optional<QByteArray> { return std::nullopt; }),
                                        FuenteAleatoria(fija(QByteArray(15, 'x'))), FuenteAleatoria()}) {
        // Declared inside the loop so that a message from one source cannot pass for that of the
        // next.
        QString e;
        EXPECT_FALSE(GenerarIdCCP(&e, mala));
        EXPECT_FALSE(e.isEmpty());
    }
}

// The expected answers are not written down: each value is put to the schema's own pattern, and
// the field pattern must agree with it.
TEST(PatronesCartaPorte, CadaCampoAceptaLoQueAceptaElEsquema)
{
    NUV_REQUIRE_SAT();
    const QByteArray xsd = xsdCartaPorte31();
    struct Caso {
        // Position of the field's pattern in ExpresionesRegulares().
        int slot;
        const char *atributo;
        // Values on both sides of a limit where there is one; the seal, for instance, is tried
        // with 4, 5, 20 and 21 characters.
        QStringList valores;
    } casos[] = {
        {kPatronMatriculaContenedor, "MatriculaContenedor", {"ABCU1234567", "ABCU123456", "ABCU12345678901", "ABCU123456789012"}},
        {kPatronPrecinto, "NumPrecinto", {"12345", "1234", QString(20, u'9'), QString(21, u'9')}},
        {kPatronNombreRemitente, "NombreRemitenteDestinatario", {"A", QString(254, u'n'), QString(255, u'n'), "A|B"}},
        {kPatronNumRegIdTrib, "NumRegIdTrib", {"123456", "12345", QString(40, u'1'), QString(41, u'1')}},
        {kPatronAseguradora, "AseguraRespCivil", {"AB", "ABC", QString(50, u'a'), QString(51, u'a')}},
        {kPatronPoliza, "PolizaRespCivil", {"AB", "ABC", QString(30, u'a'), QString(31, u'a')}},
        {kPatronAnio, "AnioModeloVM", {"1899", "1900", "2099", "2100", "20x5"}},
        {kPatronNombreEstacion, "NombreEstacion", {"E", QString(50, u'e'), QString(51, u'e')}},
    };
    for (const Caso &c : casos) {
        const QString patron = patronXsd(xsd, QString::fromLatin1(c.atributo));
        ASSERT_FALSE(patron.isEmpty()) << c.atributo;
        // Worked out once per field, with esperado[i] answering for valores[i].
        const QList<bool> esperado = validosXsd(patron, c.valores);
        for (int i = 0; i < c.valores.size(); ++i)
            EXPECT_EQ(ProbarExpresionRegular(ExpresionesRegulares().at(c.slot), c.valores[i]), esperado[i])
                << c.atributo << " \"" << c.valores[i].toStdString() << "\" (schema: " << esperado[i] << ")";
    }
    // The hyphen closing the schema's excluded set is a character of the set
    // (a dash at either end of a group is literal), which libxml2 drops.
    for (const int slot : {kPatronPlaca, kPatronPlacaRemolque})
        EXPECT_FALSE(ProbarExpresionRegular(ExpresionesRegulares().at(slot), QStringLiteral("AB-123")));
    // The location identifiers: the schema's (OR|DE) split by the location's type.
    for (const auto &[valor, origen, destino] : {std::tuple{"OR000001", true, false}, std::tuple{"DE123456", false, true},
                                                 std::tuple{"or000001", false, false}, std::tuple{"OR12345", false, false},
                                                 std::tuple{"DE1234567", false, false}}) {
        // Each pattern takes only its own prefix, in capitals and followed by exactly six digits;
        // five or seven digits fail in both.
        EXPECT_EQ(ProbarExpresionRegular(ExpresionesRegulares().at(kPatronIdOrigen), QLatin1String(valor)), origen) << valor;
        EXPECT_EQ(ProbarExpresionRegular(ExpresionesRegulares().at(kPatronIdDestino), QLatin1String(valor)), destino) << valor;
    }
    // Lower and upper case may be mixed in one identifier, but the hyphens are required.
    EXPECT_TRUE(ProbarExpresionRegular(ExpresionesRegulares().at(kPatronUUID), QStringLiteral("5fb2822e-396d-4725-8521-CDC4BDD20CCF")));
    EXPECT_FALSE(ProbarExpresionRegular(ExpresionesRegulares().at(kPatronUUID), QStringLiteral("5FB2822E396D47258521CDC4BDD20CCF")));
    // In a PCRE pattern a closing $ also matches before a final newline, so this value checks that
    // the end of the text is really the end.
    EXPECT_FALSE(ProbarExpresionRegular(ExpresionesRegulares().at(kPatronUUID),
                                        QStringLiteral("5FB2822E-396D-4725-8521-CDC4BDD20CCF\n")));
}

// The plates (slot 15, and slot 17 with the same text) are stricter than
// the schema: six or seven characters outside the excluded set.
TEST(PatronesCartaPorte, UnaPlacaTieneSeisOSieteCaracteres)
{
    // ABC12 and ABC12345 fail by length; the other refused values have six characters and fail for
    // what they contain. ÑANDÚ1 is six characters but eight bytes in UTF-8, so it also shows that
    // characters are counted.
    const std::pair<const char *, bool> casos[] = {
        {"ABC1234", true},  {"ABC123", true},  {"AB/123", true},  {"ÑANDÚ1", true},  {"ABC12", false},
        {"ABC12345", false}, {"AB 123", false}, {"AB\t123", false}, {"AB-123", false}, {"abc.12", false},
        {"ABC(12", false},   {"A?BCD1", false}, {"A!BCD1", false}, {"A*BCD1", false},
    };
    for (const int slot : {kPatronPlaca, kPatronPlacaRemolque})
        for (const auto &[valor, valida] : casos)
            EXPECT_EQ(ProbarExpresionRegular(ExpresionesRegulares().at(slot), QString::fromUtf8(valor)), valida)
                << slot << " \"" << valor << "\"";
}

// Uses one QLineEdit throughout, so the colour left by one result has to be replaced by the next.
TEST(PatronesCartaPorte, UnCampoVacioPasaYElColorSigueAlResultado)
{
    // The kPatron constants are positions in this list, so a change in its length calls for
    // checking them again.
    ASSERT_EQ(ExpresionesRegulares().size(), 21);
    QLineEdit campo;
    // The field is still empty here. A plate needs six or seven characters, so the pass comes from
    // ValidaCampoTexto letting empty text through, not from the pattern.
    for (const QString &p : ExpresionesRegulares())
        EXPECT_TRUE(ValidaCampoTexto(&campo, p)) << p.toStdString();
    campo.setText(QStringLiteral("AB-12"));
    EXPECT_FALSE(ValidaCampoTexto(&campo, ExpresionesRegulares().at(kPatronPlaca)));
    // A refused value turns the background of the field light yellow.
    EXPECT_EQ(campo.palette().color(QPalette::Base), QColor(255, 255, 128));
    campo.setText(QStringLiteral("AB/123"));
    EXPECT_TRUE(ValidaCampoTexto(&campo, ExpresionesRegulares().at(kPatronPlaca)));
    // The same field goes back to white once its text is valid.
    EXPECT_EQ(campo.palette().color(QPalette::Base), QColor(255, 255, 255));
}
