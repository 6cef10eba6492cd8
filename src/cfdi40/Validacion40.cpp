#include "cfdi40/Validacion40.h"

#include "cfdi40/Render40.h"

namespace nuv::cfdi40 {

namespace {

// Walks the document like the writers and notes what would be written wrong.
class SalidaRevision final : public Salida {
public:
    QStringList errores;

    // The open elements' names: slots kept and written over, so the stack
    // does not grow and shrink with every element.
    void abrir(QStringView e) override
    {
        if (m_nivel == m_pila.size())
            m_pila.append(nombreEscrito(e));
        else
            m_pila[m_nivel] = nombreEscrito(e);
        ++m_nivel;
    }
    void cerrar() override
    {
        if (m_nivel > 0)
            --m_nivel;
    }
    void atributo(QStringView nombre, const QString &valor) override { revisar(nombre, valor); }
    void atributoEnBlanco(QStringView nombre, const QString &valor) override
    {
        if (valor.isEmpty() || !normalizarEspacios(valor).isEmpty())
            revisar(nombre, valor);
    }
    void atributoXml(QStringView nombre, const QString &valor) override
    {
        if (nombre.startsWith(u"TotalImpuestos"))
            revisar(nombre, valor);
    }
    void campoCadena(const QString &) override {}
    // A formatted number is never empty, a placeholder or a bar.
    void numero(QStringView, const text::Decimal &, int) override {}
    void numeroXml(QStringView, const text::Decimal &, int) override {}
    void numeroCadena(const text::Decimal &, int) override {}
    void numeroEscrito(QStringView, const text::Decimal &, int, QByteArrayView) override {}

private:
    void revisar(QStringView nombre, const QString &valor)
    {
        // Most values pass at a glance: something besides blanks, no bar,
        // and a first character other than the F of "Falta" (no other
        // character folds to it).
        const auto blanco = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
        const QChar *d = valor.constData();
        const qsizetype n = valor.size();
        qsizetype i = 0;
        while (i < n && blanco(d[i]))
            ++i;
        if (i < n && d[i] != u'F' && d[i] != u'f' && !QStringView(valor).contains(u'|'))
            return;
        // Without the blanks XPath trims (space, tab, CR, LF), as the value is
        // written; the collapsed text only for a message.
        QStringView v(valor);
        while (!v.isEmpty() && blanco(v.front()))
            v = v.mid(1);
        while (!v.isEmpty() && blanco(v.back()))
            v.chop(1);
        const bool falta = v.startsWith(u"Falta", Qt::CaseInsensitive);
        const bool barra = v.contains(u'|');
        if (!v.isEmpty() && !falta && !barra)
            return;
        const QString donde = m_nivel == 0 ? QString() : m_pila.at(m_nivel - 1);
        if (normalizarEspacios(valor).isEmpty()) {
            errores << QStringLiteral("Falta el valor de %1 en %2.").arg(nombre, donde);
            return;
        }
        if (falta)
            errores << QStringLiteral("El valor de %1 en %2 no está capturado (\"%3\").").arg(nombre, donde, normalizarEspacios(valor));
        // The bar separates the cadena's fields: no value may carry it.
        if (barra)
            errores << QStringLiteral("El valor de %1 en %2 no puede llevar el carácter | (\"%3\").").arg(nombre, donde, normalizarEspacios(valor));
    }

    QStringList m_pila;
    qsizetype m_nivel = 0;
};

} // namespace

RevisionComprobante40::RevisionComprobante40() : m_salida(std::make_unique<SalidaRevision>()) {}

RevisionComprobante40::~RevisionComprobante40() = default;

Salida &RevisionComprobante40::salida() { return *m_salida; }

QStringList RevisionComprobante40::errores(const Comprobante40 &c) const
{
    QStringList e = static_cast<const SalidaRevision &>(*m_salida).errores;

    if (!c.fecha.isValid())
        e << QStringLiteral("Falta la fecha del documento.");
    if (!c.noCertificado.isEmpty() && !soloCifras(c.noCertificado, 20))
        e << QStringLiteral("El número de certificado \"%1\" no es válido.").arg(c.noCertificado);
    if (!c.lugarExpedicion.isEmpty() && !soloCifras(c.lugarExpedicion, 5))
        e << QStringLiteral("El lugar de expedición \"%1\" no es un código postal.").arg(c.lugarExpedicion);
    if (!c.receptor.domicilioFiscal.isEmpty() && !soloCifras(c.receptor.domicilioFiscal, 5))
        e << QStringLiteral("El domicilio fiscal del receptor \"%1\" no es un código postal.").arg(c.receptor.domicilioFiscal);
    if (c.conceptos.isEmpty())
        e << QStringLiteral("El documento no tiene conceptos.");
    if (c.decimales < 0 || c.decimales > 6)
        e << QStringLiteral("Los decimales de la moneda %1 no son válidos.").arg(c.moneda);
    if (e.size() > 1)
        e.removeDuplicates();
    return e;
}

QStringList ValidarComprobante40(const Comprobante40 &c)
{
    RevisionComprobante40 r;
    RenderizarComprobante40(c, r.salida());
    return r.errores(c);
}

} // namespace nuv::cfdi40
