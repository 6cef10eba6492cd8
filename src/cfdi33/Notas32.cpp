#include "cfdi33/Notas32.h"

#include "cfdi33/Escritor33.h"
#include "cfdi40/Addenda40.h"
#include "cfdi40/ArchivoTimbrado40.h"
#include "cfdi40/ArchivoUTF8.h"
#include "cfdi40/Salida.h"
#include "platform/crypto/Certificate.h"
#include "platform/crypto/Encoding.h"
#include "platform/crypto/Keys.h"
#include "platform/db/Db.h"
#include "platform/text/Trim.h"
#include "signing/db/RegistroSeries.h"

#include <QDir>

namespace nuv::cfdi33 {

using signing::NodoNota32;
using signing::NotaCadena32;
using signing::TipoNota;
using text::vbTrim;

namespace {

const QString kNsCfdi3 = QStringLiteral("http://www.sat.gob.mx/cfd/3");

// Required by the SAT's schema: the file is refused rather than written
// without them.
QString faltaEnDomicilios(const NotaCadena32 &n)
{
    struct Campo {
        const QString *valor;
        const char *que;
    };
    const Campo campos[] = {
        {&n.emisor.calle, "la calle del domicilio fiscal del emisor (DIRECCION de VARSIS)"},
        {&n.emisor.municipio, "el municipio del domicilio fiscal del emisor (DELEGACION de VARSIS)"},
        {&n.emisor.estado, "el estado del domicilio fiscal del emisor (ESTADO de VARSIS)"},
        {&n.emisor.pais, "el país del domicilio fiscal del emisor (PAIS de VARSIS)"},
        {&n.emisor.codigoPostal, "el código postal del domicilio fiscal del emisor (CP de VARSIS)"},
        {&n.sucursal.pais, "el país de la sucursal (PAIS de SUCURSALES)"},
        {&n.receptor.pais, "el país del domicilio del receptor (PAIS de la nota)"},
    };
    for (const Campo &c : campos)
        if (c.valor->trimmed().isEmpty())
            return QString::fromLatin1(c.que);
    if (!signing::EsNota30(n) && n.regimen.trimmed().isEmpty())
        return QStringLiteral("el régimen fiscal del emisor (REGIMEN de la nota)");
    return {};
}

// One element a line, a TAB for each level, with the notes' own quirks:
// the receiver's address starts after two TABs and a blank; a customs line
// sits at its concept's level, two blanks after its name; the withholdings
// and transfers start at the level of their taxes, their lines one deeper,
// while their end tags stay two TABs in; the branch's postal code and the
// two tax totals have a blank after their "=". Every concept and the list
// of them keep their end tags.
void emitir(const NodoNota32 &n, cfdi40::Salida &s)
{
    const QString &e = n.nombre;
    const bool aduana = e == QLatin1String("cfdi:InformacionAduanera");
    if (e == QLatin1String("cfdi:Domicilio"))
        s.sangria(2, true);
    else if (aduana || e == QLatin1String("cfdi:Retencion") || e == QLatin1String("cfdi:Traslado"))
        s.sangria(2);
    else if (e == QLatin1String("cfdi:Retenciones") || e == QLatin1String("cfdi:Traslados"))
        s.sangria(1);
    s.abrir(e);
    if (aduana)
        s.blancoTrasNombre();
    if (e == QLatin1String("cfdi:Concepto") || e == QLatin1String("cfdi:Conceptos"))
        s.conCierre();
    const bool expedido = e == QLatin1String("cfdi:ExpedidoEn");
    for (const auto &a : n.atributos) {
        if (expedido && a.nombre == QLatin1String("codigoPostal"))
            s.blancoTrasIgual();
        s.atributoXml(a.nombre, a.valor);
    }
    const bool impuestos = e == QLatin1String("cfdi:Impuestos");
    for (const NodoNota32 &h : n.hijos)
        for (const auto &a : h.delPadre) {
            if (impuestos)
                s.blancoTrasIgual();
            s.atributoXml(a.nombre, a.valor);
        }
    for (const NodoNota32 &h : n.hijos)
        emitir(h, s);
    s.cerrar();
}

struct Guardados {
    QString cadena, sello, noCertificado, uuid, timbrado;
};

} // namespace

QByteArray ArmarArchivoNota32(db::Db &db, TipoNota tipo, const QString &serieArg, qint32 folio, QString *error)
{
    const QString serie = vbTrim(serieArg);
    const QString doc = serie + QString::number(folio);
    auto falla = [&](const QString &por) {
        if (error)
            *error = QStringLiteral("No se escribe el XML de la nota %1: %2").arg(doc, por);
        return QByteArray();
    };
    QString e;
    const std::optional<NotaCadena32> nota = signing::LeerNota32(db, tipo, serie, folio, &e);
    if (!nota)
        return falla(e);
    if (const QString falta = faltaEnDomicilios(*nota); !falta.isEmpty())
        return falla(QStringLiteral("falta %1.").arg(falta));

    db::Query q = db.query(QStringLiteral("SELECT CADENAORIG, SELLO, NOCERTIFICADO, UUID, TIMBRADO FROM DATOSELECTRONICA "
                                          "WHERE SERIE = ? AND FOLIO = ?"),
                           {serie, folio});
    if (!q.ok())
        return falla(QStringLiteral("no se pudieron leer sus datos electrónicos (%1).").arg(q.error()));
    if (!q.next())
        return falla(QStringLiteral("no tiene cadena original ni sello guardados."));
    const Guardados g{q.text("CADENAORIG"), vbTrim(q.text("SELLO")), vbTrim(q.text("NOCERTIFICADO")), vbTrim(q.text("UUID")),
                      q.text("TIMBRADO")};
    q = db::Query();
    if (g.cadena.isEmpty() || g.sello.isEmpty() || g.noCertificado.isEmpty())
        return falla(QStringLiteral("no tiene guardados su cadena original, su sello y el número de su certificado."));
    if (signing::ArmarCadenaNota32(*nota) != g.cadena)
        return falla(QStringLiteral("sus datos cambiaron después de sellarla (la cadena original ya no es la guardada)."));

    const auto cert = CertificadoQueSello(db, serie, g.noCertificado, &e);
    if (!cert)
        return falla(e);
    // CFDI 3.0 and 3.2 were sealed with SHA-1.
    const auto firma = crypto::base64Decode(g.sello);
    if (!firma || !crypto::verify(cert->publicKey(), g.cadena.toUtf8(), *firma, crypto::DigestAlgorithm::Sha1))
        return falla(QStringLiteral("el sello guardado no corresponde a su cadena original con el certificado %1.").arg(g.noCertificado));

    const bool v30 = signing::EsNota30(*nota);
    cfdi40::SalidaXml x(8192);
    const NodoNota32 raiz = signing::ArbolNota32(*nota);
    x.abrir(raiz.nombre);
    x.atributoXml(QStringLiteral("xmlns:cfdi"), kNsCfdi3);
    x.atributoXml(QStringLiteral("xmlns:xsi"), QStringLiteral("http://www.w3.org/2001/XMLSchema-instance"));
    x.atributoXml(QStringLiteral("xsi:schemaLocation"),
                  kNsCfdi3 + (v30 ? QStringLiteral(" http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv3.xsd")
                                  : QStringLiteral(" http://www.sat.gob.mx/sitio_internet/cfd/3/cfdv32.xsd")));
    // The root's own values in the file's order, the seal and certificate
    // among them (the cadena keeps its own order). A stamped credit note
    // names its serie and folio after the version: neither is part of the
    // 3.x cadena, so the seal still holds.
    const bool timbrada = tipo == TipoNota::Credito && !g.uuid.isEmpty();
    QList<std::pair<QString, QString>> propios;
    if (timbrada) {
        if (!serie.isEmpty())
            propios.append({QStringLiteral("serie"), serie});
        propios.append({QStringLiteral("folio"), QString::number(folio)});
    }
    propios.append({QStringLiteral("sello"), g.sello});
    propios.append({QStringLiteral("noCertificado"), g.noCertificado});
    propios.append({QStringLiteral("certificado"), cert->base64()});
    for (const auto &a : raiz.atributos)
        propios.append({a.nombre, a.valor});
    static const char *const kOrden[] = {"version", "serie", "folio", "fecha", "sello", "formaDePago", "noCertificado",
                                         "certificado", "condicionesDePago", "subTotal", "descuento", "TipoCambio", "Moneda",
                                         "total", "tipoDeComprobante", "metodoDePago", "LugarExpedicion", "NumCtaPago"};
    for (const char *nombre : kOrden)
        for (const auto &[n, v] : propios)
            if (n == QLatin1String(nombre))
                x.atributoXml(n, v);
    for (const NodoNota32 &h : raiz.hijos)
        emitir(h, x);
    x.cerrar();
    QByteArray bytes = x.terminar(&e);
    if (bytes.isEmpty())
        return falla(e);

    // A stamped credit note: its stored stamp as it is, in cfdi:Complemento.
    // Its lines go right before the root's end tag, which starts the last line.
    if (timbrada) {
        const QByteArray cierre("\r\n</cfdi:Comprobante>");
        const qsizetype en = bytes.lastIndexOf(cierre);
        if (en < 0)
            return falla(QStringLiteral("su timbre no se puede poner en el documento: no termina en cfdi:Comprobante."));
        bytes.insert(en + 2, "\t<cfdi:Complemento> \r\n\t\t" + g.timbrado.toUtf8() + "\r\n\t</cfdi:Complemento>\r\n");
    }
    // Debit notes and stamped credit notes close with the receiver's addenda.
    if (tipo == TipoNota::Cargo || timbrada) {
        QByteArray addenda, final;
        if (!cfdi40::GenerarXMLAddenda(db, serie, folio, &addenda, &e, cfdi40::EscritorAddenda::Nota32) || !cfdi40::UnirAddenda(bytes, addenda, doc, &final, &e)) {
            if (error)
                *error = e;
            return {};
        }
        bytes = final;
    }
    return bytes;
}

bool EscribirXmlNotaCredito32(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida, QString *error)
{
    return GuardarEnRutaDeSerie(db, serie, folio, rutaSalida, ArmarArchivoNota32(db, TipoNota::Credito, serie, folio, error), error);
}

bool EscribirXmlNotaCargo32(db::Db &db, const QString &serie, qint32 folio, const QString &rutaSalida, QString *error)
{
    return GuardarEnRutaDeSerie(db, serie, folio, rutaSalida, ArmarArchivoNota32(db, TipoNota::Cargo, serie, folio, error), error);
}

} // namespace nuv::cfdi33
