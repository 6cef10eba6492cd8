#include "addenda/FormatosAddenda.h"

#include "platform/db/Db.h"
#include "platform/settings/Settings.h"
#include "platform/text/Trim.h"

#include <cmath>

namespace nuv::addenda {

namespace {

QString requerido(const QString &campo, bool femenino)
{
    return femenino ? QStringLiteral("La \"%1\" es requerida").arg(campo) : QStringLiteral("El \"%1\" es requerido").arg(campo);
}

QString campoRequerido(const QString &campo)
{
    return QStringLiteral("El campo \"%1\" es requerido").arg(campo);
}

// The first message whose field is empty.
QString primeraFalta(std::initializer_list<std::pair<const QString &, QString>> campos)
{
    for (const auto &[valor, mensaje] : campos)
        if (valor.isEmpty())
            return mensaje;
    return {};
}

QString sanminaNs()
{
    return EspacioComprador(QStringLiteral("AddendaSanminaNamespace"),
                            QStringLiteral("https://www.sanmina.com/addenda/partners-access"));
}

} // namespace

QString EspacioSanofi()
{
    return EspacioComprador(QStringLiteral("AddendaSanofiNamespace"), QStringLiteral("https://www.sanofi.com.mx/addendas"));
}

QString NumeroConDecimales(double valor, int minimos, int maximos)
{
    QString s = QString::number(valor, 'f', maximos);
    const int punto = s.indexOf(u'.');
    int fin = s.size();
    while (fin > punto + 1 + minimos && s[fin - 1] == u'0')
        --fin;
    s.truncate(fin);
    if (s.endsWith(u'.'))
        s.chop(1);
    if (s.startsWith(QLatin1String("-0.")) && s.mid(1).toDouble() == 0)
        s.remove(0, 1);
    return s;
}

QString ValidarFemsa(const DatosFemsa &d)
{
    return primeraFalta({{d.version, QStringLiteral("La \"Versión\" es requerida")},
                         {d.claseDocumento, QStringLiteral("La \"Clade del Docummento\" es requerida")},
                         {d.sociedad, requerido(QStringLiteral("Número de Sociedad"), false)},
                         {d.proveedor, requerido(QStringLiteral("Número de Proveedor"), false)},
                         {d.pedido, requerido(QStringLiteral("Número de Pedido"), false)},
                         {d.moneda, requerido(QStringLiteral("Moneda"), true)},
                         {d.entrada, requerido(QStringLiteral("Número de Entrada"), false)},
                         {d.remision, requerido(QStringLiteral("Número de Remisión"), false)},
                         {d.socio, requerido(QStringLiteral("Número de Socio"), false)},
                         {d.centroCosto, requerido(QStringLiteral("Centro de Costo"), false)}});
}

QStringList LineasFemsa(const DatosFemsa &d)
{
    const QString clase = text::vbTrim(d.claseDocumento).left(1);
    const QString sep = d.consignacion ? QStringLiteral("/") : QString();
    return {QStringLiteral("<Documento>"),
            QStringLiteral("<FacturaFemsa>"),
            Elemento(QStringLiteral("noVersAdd"), TextoXML(d.version)),
            Elemento(QStringLiteral("claseDoc"), EscaparXML(clase)),
            Elemento(QStringLiteral("noSociedad"), TextoXML(d.sociedad)),
            Elemento(QStringLiteral("noProveedor"), TextoXML(d.proveedor)),
            Elemento(QStringLiteral("noPedido"), TextoXML(d.pedido)),
            Elemento(QStringLiteral("moneda"), TextoXML(d.moneda)),
            Elemento(QStringLiteral("noEntrada"), TextoXML(d.entrada)),
            Elemento(QStringLiteral("noRemision"), TextoXML(d.remision)),
            Elemento(QStringLiteral("noSocio"), TextoXML(d.socio)),
            Elemento(clase == u"2" ? QStringLiteral("centro") : QStringLiteral("centroCostos"), TextoXML(d.centroCosto)),
            Elemento(QStringLiteral("iniPerLiq"), TextoXML(d.diaInicio) + sep + TextoXML(d.mesInicio) + sep + TextoXML(d.anoInicio)),
            Elemento(QStringLiteral("finPerLiq"), TextoXML(d.diaFin) + sep + TextoXML(d.mesFin) + sep + TextoXML(d.anoFin)),
            Elemento(QStringLiteral("retencion1"), TextoXML(d.retencion1)),
            Elemento(QStringLiteral("retencion2"), TextoXML(d.retencion2)),
            Elemento(QStringLiteral("email"), TextoXML(d.correo)),
            Elemento(QStringLiteral("datosAdicionales"), TextoXML(d.datosAdicionales)),
            QStringLiteral("</FacturaFemsa>"),
            QStringLiteral("</Documento>")};
}

QString ValidarGamesa(const DatosGamesa &d)
{
    return primeraFalta({{d.version, QStringLiteral("La \"Versión\" es requerida")},
                         {d.tipoDocumento, requerido(QStringLiteral("Tipo de Documento"), false)},
                         {d.ordenCompra, requerido(QStringLiteral("Orden de Compra"), true)},
                         {d.notaEntrega, requerido(QStringLiteral("Nota de Entrega"), true)}});
}

QStringList LineasGamesa(const DatosGamesa &d)
{
    return {QStringLiteral("<AddendaCFDServicios") + Atributo(QStringLiteral("xmlns"), QStringLiteral("http://www.sat.gob.mx/cfd/2")) +
                Atributo(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance")) +
                Atributo(QStringLiteral("xmlns:xsd"), QStringLiteral("http://www.w3.org/2001/XMLSchema")) +
                Atributo(QStringLiteral("TipoDocumento"), TextoXML(d.tipoDocumento)) + Atributo(QStringLiteral("Version"), TextoXML(d.version)) +
                QStringLiteral(">"),
            Elemento(QStringLiteral("OrdendeCompra"), TextoXML(d.ordenCompra)),
            Elemento(QStringLiteral("NotadeEntrega"), TextoXML(d.notaEntrega)),
            QStringLiteral("</AddendaCFDServicios>")};
}

QString ValidarPemex(const QString &datos)
{
    return datos.isEmpty() ? campoRequerido(QStringLiteral("Datos")) : QString();
}

QStringList LineasPemex(const QString &datos)
{
    return {TextoXML(datos)};
}

QString MuestraPemex()
{
    return QStringLiteral("123456789|1234567890|2024|1234567890|1234567890|0001|AB123|123456|654321|USD\n");
}

QString ValidarSanmina(const DatosSanmina &d)
{
    if (!d.tipoCambio)
        return campoRequerido(QStringLiteral("Tipo Cambio"));
    return primeraFalta({{d.moneda, campoRequerido(QStringLiteral("Moneda"))},
                         {d.cliente, campoRequerido(QStringLiteral("Código Cliente"))},
                         {d.entidadLegal, campoRequerido(QStringLiteral("Nombre de Entidad Legal"))},
                         {d.correo, campoRequerido(QStringLiteral("Email"))},
                         {d.poNumber, campoRequerido(QStringLiteral("PoNumber"))}});
}

QStringList LineasSanmina(const DocumentoEncontrado &doc, const DatosSanmina &d)
{
    // Typed texts go as typed (not trimmed), escaped once.
    const QString ns = sanminaNs();
    return {QStringLiteral("<SANMINA:AP") +
            Atributo(QStringLiteral("xsi:schemaLocation"), ns + QStringLiteral(" ") + ns +
                                                               QStringLiteral("/addenda-sanmina.xsd")) +
            Atributo(QStringLiteral("xmlns:SANMINA"), ns) +
            Atributo(QStringLiteral("InternalInvoiceNumber"), EscaparXML(doc.serie + QString::number(doc.folio))) +
            Atributo(QStringLiteral("ExchangeRate"), NumeroConDecimales(d.tipoCambio.value_or(0), 4, 6)) +
            Atributo(QStringLiteral("Currency"), EscaparXML(d.moneda)) +
            Atributo(QStringLiteral("CustomerCode"), EscaparXML(d.cliente)) +
            Atributo(QStringLiteral("LegalEntityName"), EscaparXML(d.entidadLegal)) +
            Atributo(QStringLiteral("email"), EscaparXML(d.correo)) + Atributo(QStringLiteral("PONumber"), EscaparXML(d.poNumber)) +
            QStringLiteral("/>")};
}

bool CargarDatosSanmina(db::Db &db, const DocumentoEncontrado &doc, DatosSanmina *d, QString *mensaje)
{
    db::Query q = db.query(QStringLiteral("SELECT F.TIPOCAMBIO, CM.C_MONEDA, F.NOMBRE, F.CORREO FROM %1 F "
                                          "INNER JOIN CAT_MONEDA CM ON (CM.C_MONEDA = F.MONEDA OR CM.DESCRIPCION = F.MONEDA) "
                                          "WHERE F.SERIE = ? AND F.FOLIO = ?")
                               .arg(doc.encabezado),
                           {doc.serie, doc.folio});
    if (!q.ok() || !q.next()) {
        *mensaje = q.ok() ? QStringLiteral("No Existe un Documento con Serie %1 y con Folio %2.").arg(doc.serie).arg(doc.folio)
                          : QStringLiteral("No se pudo leer el documento: %1").arg(q.error());
        return false;
    }
    d->moneda = q.text(QStringLiteral("C_MONEDA"));
    d->tipoCambio = q.isNull(QStringLiteral("TIPOCAMBIO")) || d->moneda == u"MXN"
                        ? 1.0
                        : q.value(QStringLiteral("TIPOCAMBIO")).toDouble();
    d->entidadLegal = q.text(QStringLiteral("NOMBRE"));
    d->correo = q.text(QStringLiteral("CORREO"));
    return true;
}

QString ValidarComplementoSanofi(const DatosComplementoSanofi &d)
{
    return primeraFalta({{d.numOrden, campoRequerido(QStringLiteral("Numero de Orden"))},
                         {d.correo, campoRequerido(QStringLiteral("Correo"))}});
}

QStringList LineasComplementoSanofi(const DatosComplementoSanofi &d)
{
    const QString ns = EspacioSanofi();
    return {QStringLiteral("<Complementosanofi") +
                Atributo(QStringLiteral("xsi:schemaLocation"), ns + QStringLiteral(" ") + ns + QStringLiteral("/sanofi.xsd")) +
                Atributo(QStringLiteral("xmlns:sanofi"), ns) + QStringLiteral(">"),
            Elemento(QStringLiteral("sanofi:NUM_ORDEN"), TextoXML(d.numOrden)),
            Elemento(QStringLiteral("sanofi:CORREO_SANOFI"), TextoXML(d.correo)),
            QStringLiteral("</Complementosanofi>")};
}

QString TextoXML(const QString &s)
{
    return EscaparXML(text::vbTrim(s));
}

QString Elemento(const QString &nombre, const QString &valor)
{
    return QStringLiteral("<%1>%2</%1>").arg(nombre, valor);
}

QString Atributo(const QString &nombre, const QString &valor)
{
    return QStringLiteral(" %1=\"%2\"").arg(nombre, valor);
}

QString EspacioComprador(const QString &ajuste, const QString &porOmision)
{
    const auto store = settings::Store::open();
    const QString v = store ? store->value(ajuste).trimmed() : QString();
    return v.isEmpty() ? porOmision : v;
}

} // namespace nuv::addenda
