#include "cfdi40/Validacion40.h"

#include "cfdi40/Render40.h"

#include <QRegularExpression>

namespace nuv::cfdi40 {

namespace {

// Walks the document like the writers and notes what would be written wrong.
class SalidaRevision final : public Salida {
public:
    QStringList errores;

    void abrir(QStringView e) override { m_pila.append(e.toString()); }
    void cerrar() override
    {
        if (!m_pila.isEmpty())
            m_pila.removeLast();
    }
    void atributo(QStringView nombre, const QString &valor) override { revisar(nombre, valor); }
    void atributoXml(QStringView nombre, const QString &valor) override
    {
        if (nombre.startsWith(u"TotalImpuestos"))
            revisar(nombre, valor);
    }
    void campoCadena(const QString &) override {}

private:
    void revisar(QStringView nombre, const QString &valor)
    {
        const QString donde = m_pila.isEmpty() ? QString() : m_pila.last();
        const QString v = normalizarEspacios(valor);
        if (v.isEmpty()) {
            errores << QStringLiteral("Falta el valor de %1 en %2.").arg(nombre, donde);
            return;
        }
        if (v.startsWith(QStringLiteral("Falta"), Qt::CaseInsensitive))
            errores << QStringLiteral("El valor de %1 en %2 no está capturado (\"%3\").").arg(nombre, donde, v);
        // The bar separates the cadena's fields: no value may carry it.
        if (v.contains(u'|'))
            errores << QStringLiteral("El valor de %1 en %2 no puede llevar el carácter | (\"%3\").").arg(nombre, donde, v);
    }

    QStringList m_pila;
};

} // namespace

QStringList ValidarComprobante40(const Comprobante40 &c)
{
    SalidaRevision r;
    RenderizarComprobante40(c, r);
    QStringList e = r.errores;

    static const QRegularExpression veinte(QStringLiteral("^[0-9]{20}$"));
    static const QRegularExpression cp(QStringLiteral("^[0-9]{5}$"));
    if (!c.fecha.isValid())
        e << QStringLiteral("Falta la fecha del documento.");
    if (!c.noCertificado.isEmpty() && !veinte.match(c.noCertificado).hasMatch())
        e << QStringLiteral("El número de certificado \"%1\" no es válido.").arg(c.noCertificado);
    if (!c.lugarExpedicion.isEmpty() && !cp.match(c.lugarExpedicion).hasMatch())
        e << QStringLiteral("El lugar de expedición \"%1\" no es un código postal.").arg(c.lugarExpedicion);
    if (!c.receptor.domicilioFiscal.isEmpty() && !cp.match(c.receptor.domicilioFiscal).hasMatch())
        e << QStringLiteral("El domicilio fiscal del receptor \"%1\" no es un código postal.").arg(c.receptor.domicilioFiscal);
    if (c.conceptos.isEmpty())
        e << QStringLiteral("El documento no tiene conceptos.");
    if (c.decimales < 0 || c.decimales > 6)
        e << QStringLiteral("Los decimales de la moneda %1 no son válidos.").arg(c.moneda);
    e.removeDuplicates();
    return e;
}

} // namespace nuv::cfdi40
