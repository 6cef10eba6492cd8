#include "printing/ConsultaImpresion.h"

#include "cfdi33/Cargador33.h"
#include "cfdi40/Cargador40.h"
#include "cfdi40/LineaFija40.h"
#include "cfdi40/Salida.h"
#include "platform/db/Dialect.h"
#include "platform/text/Decimal.h"
#include "platform/text/Trim.h"

#include <QHash>
#include <QSet>
#include <QXmlStreamReader>

#include <memory>
#include <vector>

namespace nuv::printing {

namespace {

QString texto(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

// What the print rows take from the stored stamp.
struct DatosTimbre {
    QString rfcProvCertif;
    QString leyenda;
    // The stamp's own values, for a row stored with the stamp alone.
    QString uuid, fechaTimbrado, selloCfd, noCertificadoSat, selloSat;
    // The receiver's residence abroad and tax id as the sealed CFDI carries
    // them; no value when the sealed file is not kept.
    std::optional<QString> residenciaFiscal, numRegIdTrib;
    // The issuer's FacAtrAdquirente; no value when the files are not kept.
    std::optional<QString> facAtrAdquirente;
};

// The ResidenciaFiscal and NumRegIdTrib of the Receptor of a sealed CFDI
// (any version); an attribute the CFDI has not is an empty text.
bool leerReceptorDe(const QString& xml, DatosTimbre& t)
{
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Receptor")) {
            const QXmlStreamAttributes a = x.attributes();
            t.residenciaFiscal = a.value(QStringLiteral("ResidenciaFiscal")).toString();
            t.numRegIdTrib = a.value(QStringLiteral("NumRegIdTrib")).toString();
            return true;
        }
    }
    return false;
}

void leerReceptor(const QString& xml, DatosTimbre& t)
{
    if (xml.trimmed().isEmpty())
        return;
    leerReceptorDe(xml, t);
}

// The start tag of the first element named Receptor (with or without a
// prefix) in UTF-8 bytes of a document, made an empty element, when nothing
// before it can hide or fake a tag (no comment, CDATA section, declaration
// or processing instruction but the XML declaration at the start); empty
// otherwise. Outside those, a '<' always opens a tag, so the first one
// named so is the element.
QByteArray etiquetaReceptor(QByteArrayView xml)
{
    static constexpr QByteArrayView kNombre("Receptor");
    qsizetype desde = 0;
    if (xml.startsWith("\xEF\xBB\xBF"))
        desde = 3;
    if (xml.sliced(desde).startsWith("<?xml")) {
        const qsizetype fin = xml.indexOf("?>", desde);
        if (fin < 0)
            return {};
        desde = fin + 2;
    }
    for (qsizetype i = xml.indexOf(kNombre, desde); i >= 0; i = xml.indexOf(kNombre, i + 1)) {
        // Back to the tag's '<' over an optional prefix.
        qsizetype inicio = i - 1;
        if (inicio >= 0 && xml.at(inicio) == ':') {
            --inicio;
            while (inicio >= 0 && (QChar::isLetterOrNumber(uchar(xml.at(inicio))) || xml.at(inicio) == '_'
                                   || xml.at(inicio) == '-' || xml.at(inicio) == '.'))
                --inicio;
        }
        const qsizetype tras = i + kNombre.size();
        if (inicio < 0 || xml.at(inicio) != '<' || tras >= xml.size())
            continue;
        const char c = xml.at(tras);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '/' && c != '>')
            continue;
        const QByteArrayView antes = xml.sliced(desde, inicio - desde);
        if (antes.contains("<!") || antes.contains("<?"))
            return {};
        // The tag ends at the first '>' outside a quoted value.
        char comilla = 0;
        for (qsizetype j = tras; j < xml.size(); ++j) {
            const char d = xml.at(j);
            if (comilla) {
                if (d == comilla)
                    comilla = 0;
            } else if (d == '"' || d == '\'') {
                comilla = d;
            } else if (d == '>') {
                QByteArray etiqueta = xml.sliced(inicio, j - inicio).toByteArray();
                if (!etiqueta.endsWith('/'))
                    etiqueta += '/';
                return etiqueta + '>';
            }
        }
        return {};
    }
    return {};
}

// The same from the stored UTF-8 bytes: only the Receptor's tag is read
// where it can be told apart, the whole document otherwise.
void leerReceptor(QByteArrayView xml, DatosTimbre& t)
{
    if (xml.trimmed().isEmpty())
        return;
    const QByteArray etiqueta = etiquetaReceptor(xml);
    if (!etiqueta.isEmpty()) {
        // The prefix is not declared in the tag alone: its name as written.
        QXmlStreamReader x(etiqueta);
        x.setNamespaceProcessing(false);
        while (!x.atEnd()) {
            if (x.readNext() == QXmlStreamReader::StartElement) {
                if (!x.hasError()) {
                    const QXmlStreamAttributes a = x.attributes();
                    t.residenciaFiscal = a.value(QStringLiteral("ResidenciaFiscal")).toString();
                    t.numRegIdTrib = a.value(QStringLiteral("NumRegIdTrib")).toString();
                    return;
                }
                break;
            }
        }
    }
    leerReceptorDe(QString::fromUtf8(xml), t);
}

} // namespace

std::optional<ElementoSolo> ElementoSoloSencillo(QStringView xml)
{
    const qsizetype n = xml.size();
    qsizetype i = 0;
    const auto espacio = [](QChar c) {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
    };
    const auto inicioNombre = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
    };
    const auto enNombre = [&inicioNombre](QChar c) {
        return inicioNombre(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    };
    // A name of plain ASCII letters, digits and punctuation only.
    const auto nombre = [&](QStringView& leido) {
        const qsizetype desde = i;
        if (i >= n || !inicioNombre(xml[i]))
            return false;
        while (i < n && enNombre(xml[i]))
            ++i;
        leido = xml.mid(desde, i - desde);
        return true;
    };
    if (n == 0 || xml[0] != u'<')
        return std::nullopt;
    ++i;
    ElementoSolo e;
    QStringView elemento;
    if (!nombre(elemento))
        return std::nullopt;
    e.nombre = elemento.toString();
    for (;;) {
        const qsizetype antes = i;
        while (i < n && espacio(xml[i]))
            ++i;
        if (i >= n)
            return std::nullopt;
        if (xml[i] == u'/') {
            if (i + 1 >= n || xml[i + 1] != u'>')
                return std::nullopt;
            i += 2;
            break;
        }
        // Attributes stand apart from the name and from each other.
        if (i == antes)
            return std::nullopt;
        QStringView atributo;
        if (!nombre(atributo))
            return std::nullopt;
        while (i < n && espacio(xml[i]))
            ++i;
        if (i >= n || xml[i] != u'=')
            return std::nullopt;
        ++i;
        while (i < n && espacio(xml[i]))
            ++i;
        if (i >= n || (xml[i] != u'"' && xml[i] != u'\''))
            return std::nullopt;
        const QChar comilla = xml[i++];
        QString valor;
        for (;;) {
            if (i >= n)
                return std::nullopt;
            const QChar c = xml[i];
            if (c == comilla) {
                ++i;
                break;
            }
            // Characters an attribute's value changes, or an XML text
            // cannot hold, are for the full reader.
            if (c < u' ' || c == u'<' || c.isSurrogate() || c.unicode() >= 0xFFFE)
                return std::nullopt;
            if (c == u'&') {
                static constexpr std::pair<QStringView, QChar> entidades[] = {
                    {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&amp;", u'&'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
                bool conocida = false;
                for (const auto& [entidad, caracter] : entidades) {
                    if (xml.mid(i).startsWith(entidad)) {
                        valor += caracter;
                        i += entidad.size();
                        conocida = true;
                        break;
                    }
                }
                if (!conocida)
                    return std::nullopt;
                continue;
            }
            valor += c;
            ++i;
        }
        for (const auto& [otro, v] : e.atributos) {
            if (otro == atributo)
                return std::nullopt;
        }
        e.atributos.append({atributo.toString(), valor});
    }
    for (; i < n; ++i) {
        if (!espacio(xml[i]))
            return std::nullopt;
    }
    return e;
}

QString FacAtrAdquirenteDelCfdi(const QString& xml)
{
    // An attribute's name is written out as it is: without it in the text
    // there is nothing to read.
    if (!xml.contains(QLatin1String("FacAtrAdquirente")))
        return {};
    QXmlStreamReader x(xml);
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("Emisor"))
            return x.attributes().value(QStringLiteral("FacAtrAdquirente")).toString();
    }
    return {};
}

namespace {

// The same from the stored UTF-8 bytes: a file without the name is not
// made a text at all.
QString facAtrDelEmisor(QByteArrayView xml)
{
    if (!xml.contains("FacAtrAdquirente"))
        return {};
    return FacAtrAdquirenteDelCfdi(QString::fromUtf8(xml));
}

// The stamp's values from its element's attributes, `valor` giving an
// attribute's value by its name (empty when absent).
template <typename Valor>
DatosTimbre timbreDeAtributos(const Valor& valor)
{
    DatosTimbre t;
    t.rfcProvCertif = valor(QLatin1String("RfcProvCertif"));
    t.leyenda = valor(QLatin1String("Leyenda"));
    // Stamp 1.1 names its attributes with a capital, stamp 1.0
    // (withholding receipts 1.0) in lower case.
    const auto de11o10 = [&valor](const char* nombre11, const char* nombre10) {
        const QString v = valor(QLatin1String(nombre11));
        return v.isEmpty() ? valor(QLatin1String(nombre10)) : v;
    };
    t.uuid = valor(QLatin1String("UUID"));
    t.fechaTimbrado = valor(QLatin1String("FechaTimbrado"));
    t.selloCfd = de11o10("SelloCFD", "selloCFD");
    t.noCertificadoSat = de11o10("NoCertificadoSAT", "noCertificadoSAT");
    t.selloSat = de11o10("SelloSAT", "selloSAT");
    return t;
}

DatosTimbre leerTimbre(const QString& xml)
{
    if (xml.trimmed().isEmpty())
        return {};
    // The stamp as the providers give it, one element alone, is read
    // without a full XML reader.
    if (const std::optional<ElementoSolo> e = ElementoSoloSencillo(xml)) {
        if (e->nombre != QLatin1String("tfd:TimbreFiscalDigital"))
            return {};
        return timbreDeAtributos([&e](QLatin1String nombre) {
            for (const auto& [n, v] : e->atributos) {
                if (n == nombre)
                    return v;
            }
            return QString();
        });
    }
    QXmlStreamReader x(xml);
    // The element is found by its name as written, so a stamp stored without
    // its namespace declaration still reads.
    x.setNamespaceProcessing(false);
    DatosTimbre t;
    bool encontrado = false;
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && !encontrado
            && x.qualifiedName() == QLatin1String("tfd:TimbreFiscalDigital")) {
            encontrado = true;
            const QXmlStreamAttributes a = x.attributes();
            t = timbreDeAtributos([&a](QLatin1String nombre) { return a.value(nombre).toString(); });
        }
    }
    // A text that is not well-formed as a whole gives nothing.
    if (x.hasError())
        return {};
    return t;
}

// Whether the stamping step keeps the sealed file on this connection's
// database. A column once there stays (no step drops it), so its presence
// is asked once per schema the connection sees, not once per printout.
bool guardaSellado(db::Db& db)
{
    thread_local quint64 epoca = 0;
    if (epoca != 0 && epoca == db.schemaEpoch())
        return true;
    if (!db.columnInfo(QStringLiteral("DATOSELECTRONICA"), QStringLiteral("XMLSELLADO")))
        return false;
    epoca = db.schemaEpoch();
    return true;
}

std::optional<DatosTimbre> timbreDocumento(db::Db& db, const QString& serie, qint32 folio, QString* error,
                                           bool conReceptor = false)
{
    // The sealed file is read only where its receiver is wanted, and only
    // where the stamping step keeps it.
    const bool sellado = conReceptor && guardaSellado(db);
    db::Query q = db.query(QStringLiteral("SELECT TIMBRADO%1 FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?")
                               .arg(sellado ? QStringLiteral(", XMLSELLADO, XMLTIMBRADO") : QString()),
                           {serie, folio});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    if (!q.next())
        return DatosTimbre{};
    DatosTimbre t = leerTimbre(q.text(QStringLiteral("TIMBRADO")));
    if (sellado) {
        // The columns by their place in the statement.
        enum { cSellado = 1, cTimbrado = 2 };
        const auto selladoUtf8 = q.utf8Text(cSellado);
        const auto timbradoUtf8 = q.utf8Text(cTimbrado);
        // The receiver from the sealed file, else the stamped one; the
        // issuer's FacAtrAdquirente from the stamped file, else the sealed one.
        if ((selladoUtf8 || q.isNull(cSellado)) && (timbradoUtf8 || q.isNull(cTimbrado))) {
            const QByteArrayView xml = selladoUtf8 ? *selladoUtf8 : QByteArrayView();
            const QByteArrayView timbrado = timbradoUtf8 ? *timbradoUtf8 : QByteArrayView();
            leerReceptor(xml.trimmed().isEmpty() ? timbrado : xml, t);
            t.facAtrAdquirente = facAtrDelEmisor(timbrado.isEmpty() ? xml : timbrado);
        } else {
            const QString xml = q.text(cSellado);
            const QString timbrado = q.text(cTimbrado);
            leerReceptor(xml.trimmed().isEmpty() ? timbrado : xml, t);
            t.facAtrAdquirente = FacAtrAdquirenteDelCfdi(timbrado.isEmpty() ? xml : timbrado);
        }
    }
    return t;
}

// The receiver's residence abroad prints only as its CFDI carries it: from
// the sealed file where it is kept, else only for a receiver abroad (the
// generic foreign RFC or a foreign-trade document), who alone may carry it.
QVariant residenciaImpresa(const QVariant& guardada, const std::optional<QString>& delCfdi, const QVariant& rfc,
                           const QVariant& complemento)
{
    if (delCfdi)
        return *delCfdi;
    const bool extranjero = texto(rfc).trimmed() == QLatin1String("XEXX010101000")
        || texto(complemento).trimmed().startsWith(QLatin1String("CExterior"));
    return extranjero || guardada.isNull() ? guardada : QVariant(QString());
}

// SAT catalogues a 3.3 document names by description.
struct Catalogo {
    const char* tabla;
    const char* clave;
    const char* descripcion;
};
enum : int { kUnidad, kProdServ, kUsoCfdi, kRegimen, kMetodoPago, kFormaPago, kMoneda, kNumCatalogos };
constexpr Catalogo kCatalogos[kNumCatalogos] = {
    {"CAT_CLAVEUNIDAD", "C_CLAVEUNIDAD", "NOMBRE"},           {"CAT_CLAVEPRODSERV", "C_CLAVEPRODSERV", "DESCRIPCION"},
    {"CAT_USOCFDI", "C_USOCFDI", "DESCRIPCION"},             {"CAT_REGIMENFISCAL", "C_REGIMENFISCAL", "DESCRIPCION"},
    {"CAT_METODOPAGO", "C_METODOPAGO", "DESCRIPCION"},       {"CAT_FORMAPAGO", "C_FORMAPAGO", "DESCRIPCION"},
    {"CAT_MONEDA", "C_MONEDA", "DESCRIPCION"}};

// Keys of the wanted descriptions (normalised), the smallest key where
// several rows match. The whole catalogue is read and compared here: no
// engine collation decides what matches.
bool clavesPorDescripcion(db::Db& db, const Catalogo& c, const QSet<QString>& buscadas, QHash<QString, QString>& claves,
                          QString& error)
{
    db::Query q = db.query(QStringLiteral("SELECT %2 AS CLAVE, %3 AS DESCRIPCION FROM %1")
                               .arg(QLatin1String(c.tabla), QLatin1String(c.clave), QLatin1String(c.descripcion)));
    if (!q.ok()) {
        error = q.error();
        return false;
    }
    while (q.next()) {
        const QString clave = q.text(QStringLiteral("CLAVE"));
        if (clave.isEmpty())
            continue;
        const QString llave = db::Dialect::normalizedKey(q.text(QStringLiteral("DESCRIPCION")));
        if (!buscadas.contains(llave))
            continue;
        auto it = claves.find(llave);
        if (it == claves.end())
            claves.insert(llave, clave);
        else if (clave < *it)
            *it = clave;
    }
    return true;
}

enum class Calculo { Directo, Vacio, AnioNo, CadenaTimbre, Delegacion, PorIeps, Residencia, RegIdTrib };
// CE: the foreign-trade invoice's rows, with its complement header.
// Tr33: a 3.3 transfer's rows, the 3.3 columns but for the payment method
// and form a transfer has not.
enum Version : unsigned { V33 = 1, V40 = 2, Pago = 4, CE = 8, Tr33 = 16, Doc40 = V40 | Pago, Ambas = V33 | V40 | Pago | CE };

struct Columna {
    const char* nombre;  // as the layouts bind it
    const char* origen;  // column of the query (Directo)
    Calculo calculo = Calculo::Directo;
    unsigned version = Ambas;
    int catalogo = -1;   // 3.3: shown as key " - " description
};

// Columns in the order the layouts were designed for; a layout that reads a
// repeated name gets its first occurrence (the empty ADDENDA before the
// header's own).
const Columna kColumnas[] = {
    {"SUCURSAL", "B.SUCURSAL"},
    {"FOLIO", "B.FOLIO"},
    {"SERIE", "B.SERIE"},
    {"FECHA", "B.FECHA"},
    {"TIPOCAMBIO", "B.TIPOCAMBIO"},
    {"IMGCBBPAC", "A.IMGCBBPAC"},
    {"SELLOSAT", "A.SELLOSAT"},
    {"UUID", "A.UUID"},
    {"FECHATIMBRADO", "A.FECHATIMBRADO"},
    {"ANIOAPROB", "A.ANIOAPROB"},
    {"NOAPROB", "A.NOAPROB"},
    {"ANIONO", nullptr, Calculo::AnioNo},
    {"TIPOCOMPROBANTE", nullptr, Calculo::Vacio},
    {"REMITENTE", nullptr, Calculo::Vacio, V33},
    {"CADENATIMBRE", nullptr, Calculo::CadenaTimbre},
    {"CADENAORIG", "A.CADENAORIG"},
    {"NOMVENDEDOR", "B.NOMVENDEDOR"},
    {"CANTIDAD", "C.CANTIDAD"},
    {"ARTICULO", "C.ARTICULO"},
    {"DESCRIPCION", "C.DESCRIPCION"},
    {"PRECIO", "C.PRECIO"},
    {"IMPUESTO", "C.IMPUESTO"},
    {"IMPORTE", "C.IMPORTE"},
    {"TOTAL", "B.TOTAL"},
    {"UNIDAD", "C.UNIDAD"},
    {"COLONIA", "B.COLONIA"},
    {"CIUDAD", "B.CIUDAD"},
    {"ESTADO", "B.ESTADO"},
    {"CP", "B.CP"},
    {"RFC", "B.RFC"},
    {"NOMBRE", "B.NOMBRE"},
    {"DIRECCION", "B.DIRECCION"},
    {"DESCUENTO", "B.DESCUENTO"},
    {"RETIVA", "B.RETIVA"},
    {"PORCENTAJEIEPS", "B.PORCENTAJEIEPS"},
    {"PAIS", "B.PAIS"},
    {"CLIENTE", "B.CLIENTE"},
    {"SUBTOTAL", "B.SUBTOTAL"},
    {"TOTALIMPUESTO", "B.TOTALIMPUESTO"},
    {"MONEDA", "B.MONEDA", Calculo::Directo, Ambas, kMoneda},
    {"PORCENTAJEIVA", "B.PORCENTAJEIVA"},
    {"DELEGACION", nullptr, Calculo::Delegacion},
    {"OBSERVACIONES", "B.OBSERVACIONES"},
    {"VENDEDOR", "B.VENDEDOR"},
    {"SELLO", "A.SELLO"},
    {"CERTI", "A.CERTIFICADO"},
    {"CERTIFICADOSAT", "A.CERTIFICADOSAT"},
    {"PLAZO", "B.PLAZO"},
    {"CERTIFICADO", "A.NOCERTIFICADO"},
    {"ADDENDA", nullptr, Calculo::Vacio},
    {"IEPS", "B.IEPS"},
    {"PORIEPS", nullptr, Calculo::PorIeps},
    {"RETENCION1", "B.RETENCION1"},
    {"RETENCION2", "B.RETENCION2"},
    {"DESCRIPRET1", "B.DESCRIPRET1"},
    {"DESCRIPRET2", "B.DESCRIPRET2"},
    {"DESCRIPDESCUENTO", "B.DESCRIPDESCUENTO"},
    {"RETISR", "B.RETISR"},
    {"LETRA", "B.LETRA"},
    {"METODOPAGO", "B.METODOPAGO", Calculo::Directo, Ambas, kMetodoPago},
    {"LUGAREXPEDICION", "B.LUGAREXPEDICION"},
    {"REGIMEN", "B.REGIMEN", Calculo::Directo, Ambas, kRegimen},
    {"NUMCTAPAG", "B.NUMCTAPAG"},
    {"ADDENDA", "B.ADDENDA"},
    {"COMPLEMENTO", "B.COMPLEMENTO"},
    {"FORMAPAGO", "B.FORMAPAGO", Calculo::Directo, Ambas, kFormaPago},
    {"TIPODECOMPROBANTE", "B.TIPODECOMPROBANTE"},
    {"CONFIRMACION", "B.CONFIRMACION"},
    {"COMP_RELACIONADOS", "B.COMP_RELACIONADOS"},
    {"RESIDENCIAFISCAL", "B.RESIDENCIAFISCAL", Calculo::Residencia},
    {"NUMREGIDTRIB", "B.NUMREGIDTRIB", Calculo::RegIdTrib},
    {"USOCFDI", "B.USOCFDI", Calculo::Directo, Ambas, kUsoCfdi},
    {"TOTALIMPUESTOSTRASLADADOS", "B.TOTALIMPUESTOSTRASLADADOS"},
    {"TOTALIMPUESTOSRETENIDOS", "B.TOTALIMPUESTOSRETENIDOS"},
    {"CLAVEUNIDAD", "C.CLAVEUNIDAD", Calculo::Directo, Ambas, kUnidad},
    {"CLAVEPRODSERV", "C.CLAVEPRODSERV", Calculo::Directo, Ambas, kProdServ},
    {"CONTROL", "C.CONTROL"},
    {"DESCUENTOART", "C.DESCUENTOART"},
    {"CLAVEPREDIAL", "C.CLAVEPREDIAL", Calculo::Directo, V33 | V40 | CE},
    {"EXPORTACION", "B.EXPORTACION", Calculo::Directo, Doc40},
    {"REGIMENFISCALRECEPTOR", "B.REGIMENFISCALRECEPTOR", Calculo::Directo, Doc40},
    {"OBJETOIMP", "C.OBJETOIMP", Calculo::Directo, Doc40},
    {"VERSIONCFDI", "B.VERSIONCFDI", Calculo::Directo, Doc40},
    {"CANCELADA", "B.CANCELADA", Calculo::Directo, Doc40},
    {"COMPLEMENTO", "B.COMPLEMENTO", Calculo::Directo, Doc40},
    // The receipt's payment (its first one).
    {"VERSION", "E.VERSION", Calculo::Directo, Pago},
    {"FECHAPAGO", "E.FECHAPAGO", Calculo::Directo, Pago},
    {"FORMADEPAGOP", "E.FORMADEPAGOP", Calculo::Directo, Pago},
    {"MONEDAP", "E.MONEDAP", Calculo::Directo, Pago},
    {"TIPOCAMBIOP", "E.TIPOCAMBIOP", Calculo::Directo, Pago},
    {"MONTO", "E.MONTO", Calculo::Directo, Pago},
    {"NUMOPERACION", "E.NUMOPERACION", Calculo::Directo, Pago},
    {"RFCEMISORCTAORD", "E.RFCEMISORCTAORD", Calculo::Directo, Pago},
    {"NOMBANEXTORD", "E.NOMBANEXTORD", Calculo::Directo, Pago},
    {"CTAORDENANTE", "E.CTAORDENANTE", Calculo::Directo, Pago},
    {"RFCEMISORCTABEN", "E.RFCEMISORCTABEN", Calculo::Directo, Pago},
    {"CTABENEFICIARIO", "E.CTABENEFICIARIO", Calculo::Directo, Pago},
    {"TIPOCADPAGO", "E.TIPOCADPAGO", Calculo::Directo, Pago},
    {"CERTPAGO", "E.CERTPAGO", Calculo::Directo, Pago},
    {"CADPAGO", "E.CADPAGO", Calculo::Directo, Pago},
    {"SELLOPAGO", "E.SELLOPAGO", Calculo::Directo, Pago},
    {"CONTROL_RP", "E.CONTROL_RP", Calculo::Directo, Pago},
    // The foreign-trade header.
    {"MOTIVOTRASLADO", "E.MOTIVOTRASLADO", Calculo::Directo, CE},
    {"TIPOOPERACION", "E.TIPOOPERACION", Calculo::Directo, CE},
};

// Selected columns, each once, by position.
class Seleccion {
public:
    int indice(const QString& expr)
    {
        auto it = m_indices.constFind(expr);
        if (it != m_indices.constEnd())
            return *it;
        const int i = int(m_exprs.size());
        m_exprs << expr;
        m_indices.insert(expr, i);
        return i;
    }
    QString lista() const
    {
        QStringList partes;
        for (int i = 0; i < m_exprs.size(); ++i)
            partes << m_exprs[i] + QStringLiteral(" AS C") + QString::number(i);
        return partes.join(QStringLiteral(", "));
    }

private:
    QStringList m_exprs;
    QHash<QString, int> m_indices;
};

QVariant anioNo(const QVariant& anio, const QVariant& numero)
{
    if (anio.isNull() || numero.isNull())
        return QVariant(QMetaType::fromType<QString>());
    return QString::number(anio.toLongLong()) + QLatin1Char('/') + texto(numero);
}

// How the header values reach the rows: the printouts' own wording, or as
// stored with the municipality after "DELEG. " (the 3.3 payment receipt).
enum class Valores { Impresos, Guardados };

// The receiver's municipality line: empty for a blank one, NULL for none.
// Stored values count as blank only when made of spaces alone.
QVariant delegacion(const QVariant& v, const QString& etiqueta, Valores valores)
{
    if (v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    const QString d = texto(v);
    const bool enBlanco = valores == Valores::Guardados ? text::vbRTrim(d).isEmpty() : d.trimmed().isEmpty();
    return enBlanco ? QString() : etiqueta + d;
}

// "IEPS ", the percentage with two decimals in at most five characters, " %".
QVariant porIeps(const QVariant& v)
{
    if (v.isNull())
        return QVariant(QMetaType::fromType<QString>());
    bool ok = false;
    const text::Decimal d = text::Decimal::fromVariant(v, &ok);
    const QString n = ok ? d.toString(2) : texto(v);
    return QStringLiteral("IEPS ") + n.left(5) + QStringLiteral(" %");
}

// The cadena original of the SAT's stamp (TimbreFiscalDigital 1.1); NULL
// while the document is not stamped.
QVariant cadenaTimbre(const QVariant& uuid, const QVariant& fecha, const QVariant& sello, const QVariant& certSat,
                      const DatosTimbre& timbre)
{
    if (uuid.isNull() || texto(uuid).isEmpty() || fecha.isNull() || sello.isNull() || certSat.isNull())
        return QVariant(QMetaType::fromType<QString>());
    QString c = QStringLiteral("||1.1|") + texto(uuid) + QLatin1Char('|') + texto(fecha) + QLatin1Char('|')
        + timbre.rfcProvCertif + QLatin1Char('|');
    if (!timbre.leyenda.isEmpty())
        c += timbre.leyenda + QLatin1Char('|');
    return c + texto(sello) + QLatin1Char('|') + texto(certSat) + QStringLiteral("||");
}

// Where a 4.0 line's values stand in the query, and the header's values
// that decide what its CFDI carries of them.
struct LineaEnLaConsulta {
    int cantidad, unidad, descripcion, precio, importe, claveUnidad, claveProdServ, objetoImp, clavePredial;
    int rfc, nombre, tipoDeComprobante, complemento;
};

LineaEnLaConsulta lineaEnLaConsulta(Seleccion& sel)
{
    const auto i = [&sel](const char* expr) { return sel.indice(QLatin1String(expr)); };
    return {i("C.CANTIDAD"),      i("C.UNIDAD"),        i("C.DESCRIPCION"), i("C.PRECIO"),
            i("C.IMPORTE"),       i("C.CLAVEUNIDAD"),   i("C.CLAVEPRODSERV"), i("C.OBJETOIMP"),
            i("C.CLAVEPREDIAL"),  i("B.RFC"),           i("B.NOMBRE"),        i("B.TIPODECOMPROBANTE"),
            i("B.COMPLEMENTO")};
}

// A line prints what its CFDI carries: the values the document's kind sets
// over the stored ones (a global invoice's one operation, a transfer's goods
// with no object of tax), as the writer sets them.
void comoEnElCfdi(QVariantList& f, const LineaEnLaConsulta& i)
{
    const cfdi40::LineaFija fija =
        LineaFijaImpresa(texto(f[i.rfc]), texto(f[i.nombre]), texto(f[i.tipoDeComprobante]), texto(f[i.complemento]));
    if (fija.unaOperacion) {
        f[i.cantidad] = 1;
        f[i.precio] = f[i.importe];
    }
    const std::pair<const std::optional<QString>&, int> fijos[] = {
        {fija.claveProdServ, i.claveProdServ}, {fija.claveUnidad, i.claveUnidad}, {fija.unidad, i.unidad},
        {fija.descripcion, i.descripcion},     {fija.objetoImp, i.objetoImp},     {fija.cuentaPredial, i.clavePredial}};
    for (const auto& [valor, donde] : fijos)
        if (valor)
            f[donde] = *valor;
}

// The keys of the descriptions the rows hold, catalogue by catalogue, each
// catalogue read once.
bool clavesDeLasFilas(db::Db& db, const QList<const Columna*>& columnas, const QList<int>& origen,
                      const QList<QVariantList>& crudas, QHash<QString, QString> (&claves)[kNumCatalogos], QString& error)
{
    QSet<QString> buscadas[kNumCatalogos];
    for (int k = 0; k < columnas.size(); ++k) {
        if (columnas[k]->catalogo < 0)
            continue;
        for (const QVariantList& f : crudas) {
            const QString llave = db::Dialect::normalizedKey(texto(f[origen[k]]));
            if (!llave.isEmpty())
                buscadas[columnas[k]->catalogo].insert(llave);
        }
    }
    for (int c = 0; c < kNumCatalogos; ++c) {
        if (!buscadas[c].isEmpty() && !clavesPorDescripcion(db, kCatalogos[c], buscadas[c], claves[c], error))
            return false;
    }
    return true;
}

// What a version's rows select and where each value stands: the same for
// every document of the version.
struct Plan {
    QList<int> origen;
    QStringList nombres;
    QList<const Columna*> columnas;
    int iAnio, iNoAprob, iUuid, iFechaTimbrado, iSello, iCertSat, iSelloSat, iDelegacion, iPorIeps, iRfc, iComplemento;
    std::optional<LineaEnLaConsulta> linea40;
    QString lista;
    // The rows' columns with their look-up by name, for every document's rows.
    report::MemoryRowSource forma;

    explicit Plan(Version version)
    {
        Seleccion sel;
        for (const Columna& c : kColumnas) {
            if (!(c.version & (version == Tr33 ? V33 : version))
                || (version == Tr33 && (c.catalogo == kMetodoPago || c.catalogo == kFormaPago)))
                continue;
            columnas << &c;
            nombres << QLatin1String(c.nombre);
            origen << (c.origen ? sel.indice(QLatin1String(c.origen)) : -1);
        }
        iAnio = sel.indice(QStringLiteral("A.ANIOAPROB"));
        iNoAprob = sel.indice(QStringLiteral("A.NOAPROB"));
        iUuid = sel.indice(QStringLiteral("A.UUID"));
        iFechaTimbrado = sel.indice(QStringLiteral("A.FECHATIMBRADO"));
        iSello = sel.indice(QStringLiteral("A.SELLO"));
        iCertSat = sel.indice(QStringLiteral("A.CERTIFICADOSAT"));
        iSelloSat = sel.indice(QStringLiteral("A.SELLOSAT"));
        iDelegacion = sel.indice(QStringLiteral("B.DELEGACION"));
        iPorIeps = sel.indice(QStringLiteral("B.PORCENTAJEIEPS"));
        iRfc = sel.indice(QStringLiteral("B.RFC"));
        iComplemento = sel.indice(QStringLiteral("B.COMPLEMENTO"));
        if (version == V40)
            linea40 = lineaEnLaConsulta(sel);
        lista = sel.lista();
        forma = report::MemoryRowSource(nombres, {});
    }
};

const Plan& planDe(Version version)
{
    // Made on first use, then only read (by any thread).
    static const Plan v33(V33), v40(V40), pago(Pago), ce(CE), tr33(Tr33);
    switch (version) {
    case V33: return v33;
    case V40: return v40;
    case Pago: return pago;
    case CE: return ce;
    case Tr33: return tr33;
    default: break;
    }
    throw std::logic_error("no print rows for that version");
}

// serieConsulta: the serie the rows are selected by when it is not the
// trimmed one.
FilasImpresion consultar(db::Db& db, const QString& serie, qint32 folio, const QString& tabla, const QString& detalle,
                         Version version, Valores valores = Valores::Impresos, const QString& serieConsulta = QString())
{
    FilasImpresion res;
    QString error;
    const std::optional<DatosTimbre> timbre = timbreDocumento(db, serie, folio, &error, true);
    if (!timbre) {
        res.error = error;
        return res;
    }

    // Positions in the query of every column taken as stored and of the
    // values the computed columns are made of, worked out once per version.
    const Plan& plan = planDe(version);
    const QList<int>& origen = plan.origen;
    const QList<const Columna*>& columnas = plan.columnas;
    const int iAnio = plan.iAnio, iNoAprob = plan.iNoAprob, iUuid = plan.iUuid, iFechaTimbrado = plan.iFechaTimbrado,
              iSello = plan.iSello, iCertSat = plan.iCertSat, iSelloSat = plan.iSelloSat, iDelegacion = plan.iDelegacion,
              iPorIeps = plan.iPorIeps, iRfc = plan.iRfc, iComplemento = plan.iComplemento;
    const std::optional<LineaEnLaConsulta>& linea40 = plan.linea40;

    // Table names come from the fixed lists of the callers.
    QString satelite;
    if (version == Pago)
        satelite = QStringLiteral("INNER JOIN RECEPCION_PAGOS AS E ON B.SERIE = E.SERIE AND B.FOLIO = E.FOLIO ");
    else if (version == CE)
        satelite = QStringLiteral("INNER JOIN COMERCIOEXTERIOR AS E ON B.FOLIO = E.FOLIO AND B.SERIE = E.SERIE ");
    const QString sql = QStringLiteral("SELECT ") + plan.lista
        + QStringLiteral(" FROM DATOSELECTRONICA AS A INNER JOIN %1 AS B ON A.SERIE = B.SERIE AND A.FOLIO = B.FOLIO "
                         "INNER JOIN %2 AS C ON B.FOLIO = C.FOLIO AND B.SERIE = C.SERIE "
                         "INNER JOIN SUCURSALES AS D ON RTRIM(D.SUCURSAL) = RTRIM(B.SUCURSAL) %3"
                         "WHERE A.FOLIO = ? AND %5 ORDER BY C.PARTIDA%4")
              .arg(tabla, detalle, satelite, version == Pago ? QStringLiteral(", E.PARTIDA") : QString(),
                   version == Tr33 ? db::Dialect::equalsPadded(QStringLiteral("A.SERIE")) : QStringLiteral("A.SERIE = ?"));
    db::Query q = db.query(sql, {folio, serieConsulta.isNull() ? serie : serieConsulta});
    if (!q.ok()) {
        res.error = q.error();
        return res;
    }
    // Stamp values the row lacks come from the stored stamp itself (old
    // documents kept the stamp without its columns).
    const std::pair<int, QString> delTimbre[] = {{iUuid, timbre->uuid},
                                                 {iFechaTimbrado, timbre->fechaTimbrado},
                                                 {iSello, timbre->selloCfd},
                                                 {iCertSat, timbre->noCertificadoSat},
                                                 {iSelloSat, timbre->selloSat}};
    QList<QVariantList> crudas;
    // A receipt prints from one row: its line with its first payment; the
    // payments themselves print from their own block.
    while (q.next() && !(version == Pago && !crudas.isEmpty())) {
        QVariantList fila;
        const int n = q.columnCount();
        fila.reserve(n);
        for (int i = 0; i < n; ++i)
            fila << report::engineNeutral(q.value(i), q.decimalAsText(i));
        for (const auto& [i, valor] : delTimbre) {
            if (texto(fila[i]).isEmpty() && !valor.isEmpty())
                fila[i] = valor;
        }
        if (linea40)
            comoEnElCfdi(fila, *linea40);
        crudas << fila;
    }

    // A 3.3 document: the keys of the stored descriptions, catalogue by
    // catalogue, each catalogue read once.
    const bool conClaves = (version == V33 || version == Tr33) && valores == Valores::Impresos;
    QHash<QString, QString> claves[kNumCatalogos];
    if (conClaves && !clavesDeLasFilas(db, columnas, origen, crudas, claves, error)) {
        res.error = error;
        return res;
    }

    QList<QVariantList> filas;
    filas.reserve(crudas.size());
    for (const QVariantList& f : crudas) {
        QVariantList fila;
        fila.reserve(columnas.size());
        for (int k = 0; k < columnas.size(); ++k) {
            const Columna& c = *columnas[k];
            switch (c.calculo) {
            case Calculo::Directo: {
                const QVariant& v = f[origen[k]];
                if (conClaves && c.catalogo >= 0) {
                    const QHash<QString, QString>& cat = claves[c.catalogo];
                    const auto clave = cat.constFind(db::Dialect::normalizedKey(texto(v)));
                    fila << (clave == cat.constEnd() ? v : QVariant(*clave + QStringLiteral(" - ") + texto(v)));
                } else {
                    fila << v;
                }
                break;
            }
            case Calculo::Vacio:
                fila << QString();
                break;
            case Calculo::AnioNo:
                fila << anioNo(f[iAnio], f[iNoAprob]);
                break;
            case Calculo::CadenaTimbre:
                fila << cadenaTimbre(f[iUuid], f[iFechaTimbrado], f[iSello], f[iCertSat], *timbre);
                break;
            case Calculo::Delegacion:
                fila << delegacion(f[iDelegacion],
                                   version == CE || valores == Valores::Guardados ? QStringLiteral("DELEG. ")
                                                                                  : QStringLiteral("MPO. / ALCALD. "),
                                   valores);
                break;
            case Calculo::PorIeps:
                fila << porIeps(f[iPorIeps]);
                break;
            case Calculo::Residencia:
                fila << residenciaImpresa(f[origen[k]], timbre->residenciaFiscal, f[iRfc], f[iComplemento]);
                break;
            case Calculo::RegIdTrib:
                fila << residenciaImpresa(f[origen[k]], timbre->numRegIdTrib, f[iRfc], f[iComplemento]);
                break;
            }
        }
        filas << fila;
    }
    res.filas = std::make_shared<report::MemoryRowSource>(plan.forma, std::move(filas));
    res.facAtrAdquirente = timbre->facAtrAdquirente;
    return res;
}

} // namespace

namespace {

// A header table with its own line table (names from fixed lists only).
bool parDeTablas(const QString& tabla, const QString& detalle)
{
    static const QHash<QString, QString> pares{{QStringLiteral("FACTURAS"), QStringLiteral("DETFAC")},
                                               {QStringLiteral("NOTASCRED"), QStringLiteral("DETNCRED")},
                                               {QStringLiteral("NOTASCARGO"), QStringLiteral("DETNCARGO")},
                                               {QStringLiteral("NOTASDESC"), QStringLiteral("DETNDESC")},
                                               {QStringLiteral("TRASLADOS"), QStringLiteral("DETTRASLADOS")}};
    return !detalle.isEmpty() && pares.value(tabla) == detalle;
}

FilasImpresion sinConsulta(const QString& tabla, const QString& detalle)
{
    FilasImpresion res;
    res.error = QStringLiteral("No hay consulta de impresión para la tabla %1 con %2").arg(tabla, detalle);
    return res;
}

} // namespace

QVariant AnioNoAprobacion(const QVariant& anio, const QVariant& numero)
{
    return anioNo(anio, numero);
}

std::optional<QVariant> CadenaTimbreImpresa(db::Db& db, const QString& serie, qint32 folio, bool forma10, QString* error)
{
    db::Query q = db.query(QStringLiteral("SELECT UUID, FECHATIMBRADO, SELLO, CERTIFICADOSAT, TIMBRADO FROM DATOSELECTRONICA "
                                          "WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok()) {
        if (error)
            *error = q.error();
        return std::nullopt;
    }
    if (!q.next())
        return QVariant(QMetaType::fromType<QString>());
    QVariant uuid = q.value(QStringLiteral("UUID"));
    QVariant fecha = q.value(QStringLiteral("FECHATIMBRADO"));
    QVariant sello = q.value(QStringLiteral("SELLO"));
    QVariant certSat = q.value(QStringLiteral("CERTIFICADOSAT"));
    const DatosTimbre timbre = leerTimbre(texto(q.value(QStringLiteral("TIMBRADO"))));
    if (!forma10)
        return cadenaTimbre(uuid, fecha, sello, certSat, timbre);
    // A receipt stored with its stamp alone: the stamp's own values.
    const auto delTimbre = [](QVariant& v, const QString& t) {
        if (texto(v).isEmpty() && !t.isEmpty())
            v = t;
    };
    delTimbre(uuid, timbre.uuid);
    delTimbre(fecha, timbre.fechaTimbrado);
    delTimbre(sello, timbre.selloCfd);
    delTimbre(certSat, timbre.noCertificadoSat);
    if (texto(uuid).isEmpty() || fecha.isNull() || sello.isNull() || certSat.isNull())
        return QVariant(QMetaType::fromType<QString>());
    return QVariant(QStringLiteral("||1.0|") + texto(uuid) + QLatin1Char('|') + texto(fecha) + QLatin1Char('|') + texto(sello)
                    + QLatin1Char('|') + texto(certSat) + QStringLiteral("||"));
}

ValoresTimbre ValoresDelTimbre(const QString& xml)
{
    const DatosTimbre t = leerTimbre(xml);
    return {t.uuid, t.fechaTimbrado, t.noCertificadoSat, t.selloSat};
}

QString TextoAddendaDocumento(db::Db& db, const QString& serie, qint64 folio)
{
    db::Query q = db.query(QStringLiteral("SELECT * FROM ADDENDA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
    QString t;
    while (q.next()) {
        if (t.isEmpty())
            t = QStringLiteral("ADDENDA ") + q.text(QStringLiteral("NOMBREADDENDA")) + QLatin1Char('\r');
        t += q.text(QStringLiteral("NOMCAMPO")) + QStringLiteral(" = ") + q.text(QStringLiteral("VALORCAMPO")) + QLatin1Char('\r');
    }
    return t;
}

namespace {

// The rows' columns with their look-up by name. A printout asks the same few
// queries again (a line's taxes, line after line): the last column lists
// seen on this thread keep theirs. The look-up depends on the names alone.
const report::MemoryRowSource& formaDeColumnas(const QStringList& columnas)
{
    constexpr std::size_t kGuardadas = 8;
    thread_local std::vector<std::unique_ptr<report::MemoryRowSource>> vistas;
    for (const auto& f : vistas) {
        if (f->columnCount() != columnas.size())
            continue;
        bool iguales = true;
        for (int c = 0; c < columnas.size() && iguales; ++c)
            iguales = f->columnName(c) == columnas[c];
        if (iguales)
            return *f;
    }
    if (vistas.size() >= kGuardadas)
        vistas.erase(vistas.begin());
    vistas.push_back(std::make_unique<report::MemoryRowSource>(columnas, QList<QVariantList>{}));
    return *vistas.back();
}

} // namespace

std::shared_ptr<report::MemoryRowSource> FilasDeConsulta(db::Query& q)
{
    QStringList columnas;
    std::vector<bool> decimal;
    const int n = q.columnCount();
    for (int c = 0; c < n; ++c) {
        columnas << q.columnName(c);
        decimal.push_back(q.decimalAsText(c));
    }
    QList<QVariantList> filas;
    while (q.next()) {
        QVariantList fila;
        fila.reserve(n);
        for (int c = 0; c < n; ++c)
            fila << report::engineNeutral(q.value(c), decimal[std::size_t(c)]);
        filas << fila;
    }
    return std::make_shared<report::MemoryRowSource>(formaDeColumnas(columnas), std::move(filas));
}

std::shared_ptr<report::RowSource> ConValorEnColumna(const report::RowSource& filas, const QString& columna,
                                                     const QVariant& valor)
{
    QStringList columnas;
    const int n = filas.columnCount();
    for (int c = 0; c < n; ++c)
        columnas << filas.columnName(c);
    int donde = filas.columnIndex(columna);
    if (donde < 0) {
        donde = n;
        columnas << columna;
    }
    QList<QVariantList> copia;
    copia.reserve(filas.rowCount());
    for (int r = 0; r < filas.rowCount(); ++r) {
        QVariantList fila;
        fila.reserve(columnas.size());
        for (int c = 0; c < n; ++c)
            fila << filas.value(r, c);
        if (donde == n)
            fila << QVariant();
        fila[donde] = valor;
        copia << fila;
    }
    return std::make_shared<report::MemoryRowSource>(columnas, copia);
}

cfdi40::LineaFija LineaFijaImpresa(const QString& rfc, const QString& nombre, const QString& tipoDeComprobante,
                                   const QString& complemento)
{
    return cfdi40::LineaFijaDelDocumento(cfdi40::EsPublicoGeneral(rfc, nombre), cfdi40::normalizarEspacios(tipoDeComprobante),
                                         complemento);
}

std::shared_ptr<report::RowSource> MercanciasComoEnElCfdi(const report::RowSource& filas)
{
    QStringList columnas;
    const int n = filas.columnCount();
    for (int c = 0; c < n; ++c)
        columnas << filas.columnName(c);
    const int unidad = filas.columnIndex(QStringLiteral("UNIDADADUANA"));
    const int fraccion = filas.columnIndex(QStringLiteral("FRACCIONARANCELARIA"));
    const int valor = filas.columnIndex(QStringLiteral("VALORUNITARIOADUANA"));
    QList<QVariantList> copia;
    copia.reserve(filas.rowCount());
    for (int r = 0; r < filas.rowCount(); ++r) {
        QVariantList fila;
        fila.reserve(n);
        for (int c = 0; c < n; ++c)
            fila << filas.value(r, c);
        if (unidad >= 0 && cfdi40::EsServicioEnAduana(texto(fila[unidad]))) {
            if (fraccion >= 0)
                fila[fraccion] = QString();
            if (valor >= 0)
                fila[valor] = 0;
        }
        copia << fila;
    }
    return std::make_shared<report::MemoryRowSource>(columnas, copia);
}

std::optional<QString> TraeRfcProvCertif(db::Db& db, const QString& serie, qint32 folio, QString* error)
{
    const std::optional<DatosTimbre> t = timbreDocumento(db, serie, folio, error);
    if (!t)
        return std::nullopt;
    return t->rfcProvCertif;
}

FilasImpresion ConsultaDocumentoImpresion(db::Db& db, const QString& serie, qint32 folio, const QString& tabla,
                                          const QString& detalle)
{
    if (!parDeTablas(tabla, detalle))
        return sinConsulta(tabla, detalle);
    return consultar(db, serie, folio, tabla, detalle, V40);
}

namespace {

// The two places a payment receipt is kept.
bool parDePago(const QString& tabla, const QString& detalle)
{
    return (tabla == QLatin1String("PAGOS") && detalle == QLatin1String("DETPAGOS")) ||
           (tabla == QLatin1String("FACTURAS") && detalle == QLatin1String("DETFAC"));
}

} // namespace

FilasImpresion ConsultaPagoImpresion(db::Db& db, const QString& serie, qint32 folio, const QString& tabla,
                                     const QString& detalle)
{
    if (!parDePago(tabla, detalle))
        return sinConsulta(tabla, detalle);
    return consultar(db, serie, folio, tabla, detalle, Pago);
}

FilasImpresion ConsultaReporteComercioExterior(db::Db& db, const QString& serie, qint32 folio, const QString& tabla,
                                               const QString& detalle)
{
    if (!parDeTablas(tabla, detalle))
        return sinConsulta(tabla, detalle);
    return consultar(db, serie, folio, tabla, detalle, CE);
}

FilasImpresion ConsultaFactura33(db::Db& db, const QString& serie, qint32 folio)
{
    FilasImpresion f = consultar(db, serie, folio, QStringLiteral("FACTURAS"), QStringLiteral("DETFAC"), V33);
    // A global sale's concepts carry no unit in their CFDI.
    if (f.ok() && f.filas) {
        db::Query q = db.query(QStringLiteral("SELECT INGRESOPOR FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {serie, folio});
        if (q.next() && cfdi33::EsVentaGlobal33(q.text(0)))
            f.filas = ConValorEnColumna(*f.filas, QStringLiteral("UNIDAD"), QString());
    }
    return f;
}

FilasImpresion ConsultaDocumento33(db::Db& db, const QString& serie, qint32 folio, const QString& tabla,
                                   const QString& detalle)
{
    if (!parDeTablas(tabla, detalle))
        return sinConsulta(tabla, detalle);
    return consultar(db, serie, folio, tabla, detalle, V33);
}

FilasImpresion ConsultaEncabezadoPago33(db::Db& db, const QString& serie, qint32 folio, const QString& tabla,
                                        const QString& detalle)
{
    if (!parDePago(tabla, detalle))
        return sinConsulta(tabla, detalle);
    return consultar(db, serie, folio, tabla, detalle, V33, Valores::Guardados);
}

FilasImpresion ConsultaTraslado33(db::Db& db, const QString& serie, qint32 folio)
{
    return consultar(db, serie.trimmed(), folio, QStringLiteral("TRASLADOS"), QStringLiteral("DETTRASLADOS"), Tr33,
                     Valores::Impresos, serie);
}

} // namespace nuv::printing
