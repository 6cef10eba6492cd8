#include "cfdi40/Salida.h"

#include "platform/xml/Escape.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace nuv::cfdi40 {

namespace {
bool esEspacioXPath(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

xml::Writer::Layout disposicion()
{
    xml::Writer::Layout l;
    l.indent = true;
    l.indentUnit = "\t";
    l.lineEnd = "\r\n";
    l.finalLineEnd = true;
    return l;
}

// The declaration as the files of this system have always carried it.
constexpr char kEncabezado[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n";
constexpr qsizetype kLargoEncabezado = sizeof kEncabezado - 1;
// What a seal takes in the file: a 4096-bit key's is 684 bytes of base64.
constexpr qsizetype kEspacioSello = 1024;
constexpr char kEncabezadoSinBlanco[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
} // namespace

QString normalizarEspacios(QStringView texto)
{
    QString out;
    out.reserve(texto.size());
    bool pendiente = false;
    for (const QChar c : texto) {
        if (esEspacioXPath(c)) {
            pendiente = !out.isEmpty();
            continue;
        }
        if (pendiente) {
            out.append(u' ');
            pendiente = false;
        }
        out.append(c);
    }
    return out;
}

QString normalizarEspacios(const QString &texto)
{
    // Already normalized: no blank at either end, none but single spaces between words.
    bool normal = !texto.isEmpty() && !esEspacioXPath(texto.front()) && !esEspacioXPath(texto.back());
    for (qsizetype i = 0; normal && i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        normal = !esEspacioXPath(c) || (c == u' ' && !esEspacioXPath(texto.at(i + 1)));
    }
    return normal ? texto : normalizarEspacios(QStringView(texto));
}

bool vacioEnElXml(const QString &texto)
{
    return normalizarEspacios(xml::removeInvalidXmlChars(texto)).isEmpty();
}

namespace {

// The names handed out, kept for the life of the process: their characters
// never move nor change, so a name is handed out over them (QString::
// fromRawData) and copied and let go of without counting its holders. Each
// name is kept once, whatever thread asks for it, and ends in a null. Past
// the room, a name is a text of its own.
class NombresGuardados {
public:
    // Where n's characters are kept; -1 when there is no room left.
    qint32 guarda(QStringView n)
    {
        std::lock_guard l(m_mutex);
        if (const auto it = m_indice.constFind(n); it != m_indice.constEnd())
            return *it;
        if (m_usado + n.size() + 1 > kLugar)
            return -1;
        const auto desde = qint32(m_usado);
        std::copy(n.begin(), n.end(), reinterpret_cast<QChar *>(m_lugar + desde));
        m_lugar[desde + n.size()] = u'\0';
        m_usado += n.size() + 1;
        m_indice.insert(QStringView(m_lugar + desde, n.size()), desde);
        return desde;
    }
    const char16_t *en(qint32 desde) const { return m_lugar + desde; }

private:
    // Every element and attribute name of the documents and their
    // complements fits many times over.
    static constexpr qsizetype kLugar = 64 * 1024;
    std::mutex m_mutex;
    QHash<QStringView, qint32> m_indice;
    qsizetype m_usado = 0;
    char16_t m_lugar[kLugar];
};

NombresGuardados &nombresGuardados()
{
    static NombresGuardados *const guardados = new NombresGuardados; // never destroyed: its names outlive every thread
    return *guardados;
}

// Per thread, the kept place of the names asked for lately, found by where
// the asked characters lie and checked by content: a walk names them mostly
// from the same literals. Four places a set, in one cache line, the last
// one found first.
struct NombreVisto {
    const char16_t *desde;
    qint32 largo;
    qint32 guardado;
};
struct alignas(64) ConjuntoVisto {
    NombreVisto v[4];
};
constexpr size_t kConjuntos = 64;
thread_local ConjuntoVisto t_vistos[kConjuntos];

} // namespace

QString nombreEscrito(QStringView n)
{
    if (n.isEmpty() || n.size() > std::numeric_limits<qint32>::max())
        return n.toString();
    NombresGuardados &g = nombresGuardados();
    const auto es = [&](const NombreVisto &v) {
        return v.desde == n.utf16() && v.largo == n.size()
            && std::memcmp(g.en(v.guardado), n.utf16(), size_t(n.size()) * sizeof(char16_t)) == 0;
    };
    const quint64 clave = (quint64(reinterpret_cast<quintptr>(n.utf16())) ^ quint64(n.size())) * 0x9E3779B97F4A7C15ull;
    NombreVisto *const conjunto = t_vistos[clave >> 58].v; // the top 6 bits: one of 64
    size_t i = 0;
    while (i < std::size(t_vistos[0].v) && !es(conjunto[i]))
        ++i;
    NombreVisto hallado;
    if (i < std::size(t_vistos[0].v)) {
        hallado = conjunto[i];
    } else {
        const qint32 guardado = g.guarda(n);
        if (guardado < 0)
            return n.toString();
        hallado = {n.utf16(), qint32(n.size()), guardado};
        i = std::size(t_vistos[0].v) - 1; // the one found longest ago goes
    }
    std::copy_backward(conjunto, conjunto + i, conjunto + i + 1);
    conjunto[0] = hallado;
    return QString::fromRawData(reinterpret_cast<const QChar *>(g.en(hallado.guardado)), n.size());
}

bool soloCifras(QStringView texto, qsizetype cifras)
{
    if (texto.endsWith(u'\n'))
        texto.chop(1);
    if (texto.size() != cifras)
        return false;
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

CadenaUtf8::CadenaUtf8(qsizetype estimado)
{
    m_c.reserve(estimado);
    m_c.append('|');
}

void CadenaUtf8::campo(QStringView valor)
{
    // The SAT transform reads the parsed XML: characters XML cannot carry are
    // gone and blanks are collapsed.
    char *p = m_c.room(1 + xml::maxUtf8Bytes(valor.size()));
    *p++ = '|';
    m_c.commit(xml::writeNormalizedUtf8(p, valor));
}

void CadenaUtf8::campoListo(QByteArrayView valor)
{
    m_c.append('|');
    m_c.append(valor);
}

void CadenaUtf8::numero(const text::Decimal &valor, int decimales)
{
    char texto[text::Decimal::MaxChars];
    campoListo(QByteArrayView(texto, valor.toChars(texto, decimales)));
}

SalidaXml::SalidaXml(qsizetype estimado, bool blancoEnDeclaracion) : m_w(disposicion())
{
    m_w.reserve(estimado);
    m_w.prolog(blancoEnDeclaracion ? QByteArrayView(kEncabezado, kLargoEncabezado)
                                   : QByteArrayView(kEncabezadoSinBlanco, sizeof kEncabezadoSinBlanco - 1));
}

namespace {
// The last long value written to the XML alone (a run's documents repeat
// their certificate) with its escaped bytes. Holding the text keeps its
// characters where they are and as they are (a shared text is copied before
// anyone writes to it), so a text with the same characters at the same
// place and length is this same value. Literals and raw data have no
// owner to hold: they are escaped each time.
struct LargoEscapado {
    QString texto;
    QByteArray escapado;
};
thread_local LargoEscapado t_largo;
// Longer than any seal (a 4096-bit key's is 684 characters): a run's seals
// differ from one document to the next.
constexpr qsizetype kLargo = 1024;
} // namespace

void SalidaXml::atributoXml(QStringView nombre, const QString &valor)
{
    if (valor.size() < kLargo || !valor.data_ptr().isMutable())
        return m_w.attribute(nombre, valor);
    if (t_largo.texto.constData() != valor.constData() || t_largo.texto.size() != valor.size()) {
        t_largo.texto = valor;
        t_largo.escapado.resize(xml::maxEscapedBytes(valor.size()));
        t_largo.escapado.truncate(xml::writeEscapedAttribute(t_largo.escapado.data(), valor) - t_largo.escapado.data());
    }
    m_w.attributeEscaped(nombre, t_largo.escapado);
}

void SalidaXml::numero(QStringView nombre, const text::Decimal &valor, int decimales)
{
    char texto[text::Decimal::MaxChars];
    atributoListo(nombre, QByteArrayView(texto, valor.toChars(texto, decimales)));
}

QByteArray SalidaXml::terminar(QString *error, qsizetype espacio)
{
    QByteArray out = espacio < 0 ? m_w.finish() : m_w.take(espacio);
    if (!m_w.ok()) {
        if (error)
            *error = m_w.error();
        return {};
    }
    return out;
}

void SalidaDoble::numero(QStringView nombre, const text::Decimal &valor, int decimales)
{
    char texto[text::Decimal::MaxChars];
    const QByteArrayView v(texto, valor.toChars(texto, decimales));
    m_x.atributoListo(nombre, v);
    m_c.campoListo(v);
}

void SalidaDoble::sello(QStringView nombre, const QString &valor)
{
    const qsizetype antes = m_x.m_w.size();
    m_x.atributoXml(nombre, valor);
    const qsizetype despues = m_x.m_w.size();
    if (despues == antes)
        return; // refused by the writer
    // ' ' nombre '="' valor '"'
    m_selloDesde = antes + 1 + nombre.toUtf8().size() + 2;
    m_selloLargo = despues - 1 - m_selloDesde;
}

TextosDocumento SalidaDoble::terminar(QString *error)
{
    TextosDocumento t;
    t.cadena = m_c.tomar();
    // Room for the seal put in afterwards (a 4096-bit key's, escaped or not).
    t.xml = m_x.terminar(error, m_selloDesde >= 0 ? kEspacioSello : 0);
    if (!t.xml.isEmpty() && m_selloDesde >= 0) {
        t.selloDesde = m_selloDesde;
        t.selloLargo = m_selloLargo;
    }
    return t;
}

bool TextosDocumento::ponerSello(const QString &sello)
{
    if (selloDesde < 0)
        return false;
    // Room for the escaped value of a seal of up to 700 characters (a
    // 4096-bit key's is 684) on the stack; a longer text takes the heap.
    char enPila[xml::maxEscapedBytes(700)];
    QByteArray enMonton;
    char *desde = enPila;
    if (xml::maxEscapedBytes(sello.size()) > qsizetype(sizeof enPila)) {
        enMonton.resize(xml::maxEscapedBytes(sello.size()));
        desde = enMonton.data();
    }
    const QByteArrayView valor(desde, xml::writeEscapedAttribute(desde, sello) - desde);
    xml.replace(selloDesde, selloLargo, valor);
    selloLargo = valor.size();
    return true;
}

} // namespace nuv::cfdi40
