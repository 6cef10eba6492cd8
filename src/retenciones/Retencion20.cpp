#include "retenciones/Retencion20.h"

#include "retenciones/ComplementosRetenciones.h"

#include "cfdi40/CatalogosSat40.h"
#include "cfdi40/ReglasSat40.h"

#include <QRegularExpression>

namespace nuv::retenciones {

QString importeRet(const Decimal &v)
{
    const Decimal n = v.round(4).normalized();
    return n.toString(qMax(2, n.scale()));
}

QList<int> EjerciciosRetenciones(const QDate &dia)
{
    QList<int> anios = cfdi40::EjerciciosVigentes20(dia);
    // A year after the day of issue is not yet a fiscal year to report.
    anios.removeIf([&dia](int a) { return a > dia.year(); });
    return anios;
}

cfdi40::ElementoDoc ArbolRetencion20(const Retencion20 &r)
{
    return cfdi40::ArbolDeSalida([&r](Salida &s) { RenderizarRetencion20(r, s); });
}

namespace {

QString dosDigitos(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Every prefix the receipt uses is declared on the root with its schema.
void raiz(const Retencion20 &r, Salida &s)
{
    s.abrir(u"retenciones:Retenciones");
    QList<EspacioNombres> ns{kEspacioRetenciones};
    for (const auto &c : r.complementos) {
        const EspacioNombres e = c->espacio();
        bool ya = false;
        for (const auto &x : ns)
            ya = ya || x.prefijo == e.prefijo;
        if (!ya)
            ns.append(e);
    }
    QStringList ubicaciones;
    for (const auto &n : ns) {
        s.atributoXml(QStringLiteral("xmlns:") + n.prefijo, n.uri);
        ubicaciones << n.uri << n.esquema;
    }
    s.atributoXml(u"xmlns:xsi", QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    s.atributoXml(u"xsi:schemaLocation", ubicaciones.join(u' '));

    // The file's order: FolioInt before the seal and the certificate; the
    // cadena takes NoCertificado before FolioInt.
    s.atributo(u"Version", QStringLiteral("2.0"));
    s.campoCadena(r.noCertificado);
    s.atributo(u"FolioInt", r.folioInt);
    s.atributoXml(u"Sello", r.sello);
    s.atributoXml(u"NoCertificado", r.noCertificado);
    s.atributoXml(u"Certificado", r.certificado);
    s.atributo(u"FechaExp", r.fechaExp.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    s.atributo(u"LugarExpRetenc", r.lugarExpRetenc);
    s.atributo(u"CveRetenc", r.cveRetenc);
    s.opcional(u"DescRetenc", r.descRetenc);
}

void totales(const Retencion20 &r, Salida &s)
{
    s.abrir(u"retenciones:Totales");
    s.atributo(u"MontoTotOperacion", importeRet(r.montoTotOperacion));
    s.atributo(u"MontoTotGrav", importeRet(r.montoTotGrav));
    s.atributo(u"MontoTotExent", importeRet(r.montoTotExent));
    s.atributo(u"MontoTotRet", importeRet(r.montoTotRet));
    if (r.utilidadBimestral)
        s.atributo(u"UtilidadBimestral", importeRet(*r.utilidadBimestral));
    if (r.isrCorrespondiente)
        s.atributo(u"ISRCorrespondiente", importeRet(*r.isrCorrespondiente));
    for (const ImpRetenido &l : r.impRetenidos) {
        s.abrir(u"retenciones:ImpRetenidos");
        if (l.baseRet)
            s.atributo(u"BaseRet", importeRet(*l.baseRet));
        s.opcional(u"ImpuestoRet", l.impuestoRet);
        s.atributo(u"MontoRet", importeRet(l.montoRet));
        s.atributo(u"TipoPagoRet", l.tipoPagoRet);
        s.cerrar();
    }
    s.cerrar();
}

} // namespace

void RenderizarRetencion20(const Retencion20 &r, Salida &s)
{
    raiz(r, s);
    if (r.relacionado) {
        s.abrir(u"retenciones:CfdiRetenRelacionados");
        s.atributo(u"TipoRelacion", r.relacionado->tipoRelacion);
        s.atributo(u"UUID", r.relacionado->uuid);
        s.blancoAlCerrar();
        s.cerrar();
    }
    s.abrir(u"retenciones:Emisor");
    s.atributo(u"RfcE", r.rfcE);
    s.atributo(u"NomDenRazSocE", r.nomDenRazSocE);
    s.atributo(u"RegimenFiscalE", r.regimenFiscalE);
    s.cerrar();

    const ReceptorRet &re = r.receptor;
    s.abrir(u"retenciones:Receptor");
    s.atributo(u"NacionalidadR", re.nacionalidad);
    // The receiver's child on a line of one tab, like the receiver itself.
    if (re.nacionalidad == kNacional) {
        s.sangria(1);
        s.abrir(u"retenciones:Nacional");
        s.atributo(u"RfcR", re.rfc);
        s.atributo(u"NomDenRazSocR", re.nombre);
        s.opcional(u"CurpR", re.curp);
        s.atributo(u"DomicilioFiscalR", re.domicilioFiscal);
        s.cerrar();
    } else if (re.nacionalidad == kExtranjero) {
        s.sangria(1);
        s.abrir(u"retenciones:Extranjero");
        s.opcional(u"NumRegIdTribR", re.numRegIdTrib);
        s.atributo(u"NomDenRazSocR", re.nombre);
        s.cerrar();
    }
    s.cerrar();

    s.abrir(u"retenciones:Periodo");
    s.atributo(u"MesIni", dosDigitos(r.mesIni));
    s.atributo(u"MesFin", dosDigitos(r.mesFin));
    s.atributo(u"Ejercicio", QString::number(r.ejercicio));
    s.cerrar();

    totales(r, s);

    if (!r.complementos.isEmpty() || !r.timbre.isEmpty()) {
        // Its start tag without tabs when it holds the stamp alone; its end
        // tag always without.
        s.sangria(r.complementos.isEmpty() ? 0 : 1);
        s.abrir(u"retenciones:Complemento");
        for (const auto &c : r.complementos)
            c->emitir(s, true);
        if (!r.timbre.isEmpty()) {
            s.sangria(2);
            s.marcado(r.timbre);
        }
        s.sangria(0);
        s.cerrar();
    }
    s.cerrar();
}

QString GenerarCadenaOriginalRetenciones20(const Retencion20 &r)
{
    cfdi40::SalidaCadena s;
    RenderizarRetencion20(r, s);
    return s.terminar();
}

QByteArray GenerarXMLRetenciones20(const Retencion20 &r, QString *error)
{
    cfdi40::SalidaXml s(4096, false);
    RenderizarRetencion20(r, s);
    return s.terminar(error);
}

bool CumplePatron(const QString &patron, const QString &valor)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(patron)).match(valor).hasMatch();
}

QStringList ValidarRetencion20(const Retencion20 &r)
{
    static const QString rfc = QStringLiteral("[A-Z&Ñ]{3,4}[0-9]{2}(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[A-Z0-9]{2}[0-9A]");
    static const QString curp = QStringLiteral(
        "[A-Z][AEIOUX][A-Z]{2}[0-9]{2}(0[1-9]|1[012])(0[1-9]|[12][0-9]|3[01])[MHX]([ABCMTZ]S|[BCJMOT]C|[CNPST]L|[GNQ]T|"
        "[GQS]R|C[MH]|[MY]N|[DH]G|NE|VZ|DF|SP)[BCDFGHJ-NP-TV-Z]{3}[0-9A-Z][0-9]");
    static const QString uuid = QStringLiteral("[a-f0-9A-F]{8}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{4}-[a-f0-9A-F]{12}");
    static const QString cp = QStringLiteral("[0-9]{5}");

    QStringList e;
    if (!CumplePatron(QStringLiteral("[0-9]{20}"), r.noCertificado))
        e << kMsgNoCertificado.arg(r.noCertificado);
    if (!CumplePatron(cp, r.lugarExpRetenc))
        e << kMsgLugarExpedicion.arg(r.lugarExpRetenc);
    bool okClave = false;
    const int clave = r.cveRetenc.toInt(&okClave);
    if (!okClave || r.cveRetenc.size() != 2 || clave < 1 || clave > 28)
        e << kMsgClaveRetencion.arg(r.cveRetenc);
    if (r.relacionado) {
        if (r.relacionado->tipoRelacion.isEmpty())
            e << kMsgTipoRelacion;
        if (!CumplePatron(uuid, r.relacionado->uuid))
            e << kMsgUuidRelacionado.arg(r.relacionado->uuid);
    }
    if (!CumplePatron(rfc, r.rfcE))
        e << kMsgRfcEmisor.arg(r.rfcE);
    if (r.nomDenRazSocE.isEmpty())
        e << kMsgNombreEmisor;
    if (!CumplePatron(QStringLiteral("[0-9]{3}"), r.regimenFiscalE))
        e << kMsgRegimenEmisor;

    const ReceptorRet &re = r.receptor;
    if (re.nacionalidad == kNacional) {
        if (!CumplePatron(rfc, re.rfc))
            e << kMsgRfcReceptor.arg(re.rfc);
        if (re.nombre.isEmpty())
            e << kMsgNombreNacional;
        if (!re.curp.isEmpty() && !CumplePatron(curp, re.curp))
            e << kMsgCurpReceptor.arg(re.curp);
        if (!CumplePatron(cp, re.domicilioFiscal))
            e << kMsgCpNacional;
    } else if (re.nacionalidad == kExtranjero) {
        if (re.nombre.isEmpty())
            e << kMsgNombreExtranjero;
    } else {
        e << kMsgSinNacionalidad;
    }

    for (const int m : {r.mesIni, r.mesFin})
        if (m < 1 || m > 12)
            e << kMsgMes.arg(m);
    if (r.mesIni > r.mesFin)
        e << kMsgPeriodo.arg(dosDigitos(r.mesIni), dosDigitos(r.mesFin));
    if (!EjerciciosRetenciones(r.fechaExp.date()).contains(r.ejercicio))
        e << kMsgEjercicio.arg(r.ejercicio);

    bool negativo = r.montoTotOperacion.isNegative() || r.montoTotGrav.isNegative() || r.montoTotExent.isNegative() ||
                    r.montoTotRet.isNegative();
    static const QStringList impuestos{QString(), QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")};
    static const QStringList tiposPago{QStringLiteral("01"), QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("04")};
    for (int i = 0; i < r.impRetenidos.size(); ++i) {
        const ImpRetenido &l = r.impRetenidos[i];
        if (!impuestos.contains(l.impuestoRet))
            e << kMsgImpuestoRet.arg(i + 1);
        if (!tiposPago.contains(l.tipoPagoRet))
            e << kMsgTipoPagoRet.arg(i + 1);
        negativo = negativo || l.montoRet.isNegative() || (l.baseRet && l.baseRet->isNegative());
    }
    if (negativo)
        e << kMsgImporteNegativo;
    // The receipt's amounts are the SAT's MXN amounts (two decimals): one
    // typed with more is named, never rounded into what is sealed.
    auto decimales = [](const Decimal &v) { return v.normalized().scale() > 2; };
    const std::pair<const char *, std::optional<Decimal>> totales[] = {
        {"MontoTotOperacion", r.montoTotOperacion}, {"MontoTotGrav", r.montoTotGrav},
        {"MontoTotExent", r.montoTotExent},         {"MontoTotRet", r.montoTotRet},
        {"UtilidadBimestral", r.utilidadBimestral}, {"ISRCorrespondiente", r.isrCorrespondiente}};
    for (const auto &[nombre, v] : totales)
        if (v && decimales(*v))
            e << kMsgImporteDecimales.arg(QLatin1String(nombre), importeRet(*v));
    for (int i = 0; i < r.impRetenidos.size(); ++i) {
        const ImpRetenido &l = r.impRetenidos[i];
        if (l.baseRet && decimales(*l.baseRet))
            e << kMsgPartidaDecimales.arg(i + 1).arg(QStringLiteral("BaseRet"), importeRet(*l.baseRet));
        if (decimales(l.montoRet))
            e << kMsgPartidaDecimales.arg(i + 1).arg(QStringLiteral("MontoRet"), importeRet(l.montoRet));
    }
    for (const auto &c : r.complementos)
        e << c->validar();
    // What is sound so far is checked as the PAC will check it.
    if (e.isEmpty())
        e << cfdi40::MensajesReglas(cfdi40::RevisarReglasRetenciones20(ArbolRetencion20(r)));
    return e;
}

} // namespace nuv::retenciones
