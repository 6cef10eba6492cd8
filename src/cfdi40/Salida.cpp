#include "cfdi40/Salida.h"

#include "platform/xml/Escape.h"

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

SalidaXml::SalidaXml() : m_w(disposicion()) {}

QByteArray SalidaXml::terminar(QString *error)
{
    QByteArray cuerpo = m_w.finish();
    if (!m_w.ok()) {
        if (error)
            *error = m_w.error();
        return {};
    }
    // The declaration as the files of this system have always carried it.
    return QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n") + cuerpo;
}

void SalidaCadena::campoCadena(const QString &valor)
{
    // The SAT transform reads the parsed XML: characters XML cannot carry are
    // gone and blanks are collapsed.
    m_c.append(u'|');
    m_c.append(normalizarEspacios(xml::removeInvalidXmlChars(valor)));
}

} // namespace nuv::cfdi40
