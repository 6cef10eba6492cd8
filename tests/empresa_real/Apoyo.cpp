/*
 * Builds a fixed CFDI 4.0 invoice model, seals it with a certificate chosen by the issuer's RFC,
 * and hands the written files to the SAT's external programs. A test takes the model, changes what
 * its case needs and seals last, because the seal covers the cadena of the model as it stands at
 * that moment. The XML and that cadena then go together to the check, which reads them from disk
 * under one base name. Files share one output folder, so two cases with the same name overwrite
 * each other. A result code of 0 is a pass, and -1 means the program did not end normally.
 */
#include "Apoyo.h"
#include "EmpresaReal.h"

#include "cfdi40/ArchivoUTF8.h"
#include "platform/crypto/Certificate.h"
#include "signing/Sello.h"
#include "cfdi40/Render40.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace nuv::cfdi40::prueba {

QString carpetaSalida()
{
    // An unset variable and an empty one both read as an empty string, so either falls back to the
    // build folder.
    QString d = qEnvironmentVariable("NUV_CFDI_TEST_OUTPUT");
    if (d.isEmpty())
        d = nuv::test::CarpetaSalidaDeConstruccion() + QStringLiteral("/cfdi");
    QDir().mkpath(d);
    return QDir::cleanPath(d);
}

QString rutaCsd(const QString &extension)
{
    // The extension brings its own dot, as in ".cer"; without it the path names no file.
    return nuv::test::satDir() + QStringLiteral("/csd/eku9003173c9_csd") + extension;
}

QString passwordCsd()
{
    QFile f(nuv::test::satDir() + QStringLiteral("/csd/password.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Trimming drops a line break at the end of the file, which would otherwise count as part of
    // the password.
    return QString::fromUtf8(f.readAll()).trimmed();
}

Concepto conceptoIva16(const QString &descripcion, const Decimal &importe)
{
    Concepto k;
    k.claveProdServ = QStringLiteral("01010101");
    k.noIdentificacion = QStringLiteral("ART-1");
    k.cantidad = Decimal(1);
    k.claveUnidad = QStringLiteral("H87");
    k.unidad = QStringLiteral("PIEZA");
    k.descripcion = descripcion;
    // The quantity is 1, so the unit value and the amount are the same figure; a test that changes
    // the quantity has to change one of them too.
    k.valorUnitario = importe;
    k.importe = importe;
    k.objetoImp = QStringLiteral("02");
    // The rate is a fraction, not a percentage: a base of 1000 gives 160, and 33.33 gives 5.3328.
    // Rounding to six decimals can alter the tax only when the amount itself has more than four.
    k.traslados.append({importe, QStringLiteral("002"), QStringLiteral("Tasa"), Decimal::fromString(u"0.16"),
                        (importe * Decimal::fromString(u"0.16")).round(6)});
    return k;
}

Comprobante40 facturaBase()
{
    Comprobante40 c;
    c.serie = QStringLiteral("A");
    c.folio = 15;
    c.fecha = QDateTime(QDate(2024, 3, 5), QTime(21, 7, 3));
    c.formaPago = QStringLiteral("03");
    // Holds only until sellar() replaces it with the number of the certificate that really seals.
    c.noCertificado = QStringLiteral("30001000000500003416");
    c.condicionesDePago = QStringLiteral("CONTADO");
    // The totals are written by hand and nothing here recomputes them: 1000 of subtotal plus 160
    // of tax is the 1160 of the total. A test that changes or adds a line must also change
    // subTotal, total and the tax summary below.
    c.subTotal = Decimal(1000);
    c.moneda = QStringLiteral("MXN");
    c.total = Decimal(1160);
    c.tipoDeComprobante = QStringLiteral("I");
    c.exportacion = QStringLiteral("01");
    c.metodoPago = QStringLiteral("PUE");
    c.lugarExpedicion = QStringLiteral("06300");
    c.emisor = {QStringLiteral("EKU9003173C9"), QStringLiteral("ESCUELA KEMPER URGATE"), QStringLiteral("601"), std::nullopt};
    c.receptor.rfc = QStringLiteral("URE180429TM6");
    c.receptor.nombre = QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA");
    c.receptor.domicilioFiscal = QStringLiteral("86991");
    c.receptor.regimenFiscal = QStringLiteral("601");
    c.receptor.usoCFDI = QStringLiteral("G03");
    c.conceptos.append(conceptoIva16(QStringLiteral("SERVICIO DE PRUEBA"), Decimal(1000)));
    ResumenImpuestos r;
    r.traslados.append({Decimal(1000), QStringLiteral("002"), QStringLiteral("Tasa"), Decimal::fromString(u"0.16"), Decimal(160)});
    r.totalTrasladados = Decimal(160);
    c.impuestos = r;
    return c;
}

// The detallista element as the LIVERPOOL capture stores it, one row a line
// (a start tag, a whole element or an end tag, each within the 200 characters
// of ADDENDA.VALORCAMPO), in the order the SAT's schema requires.
QStringList lineasDetallista()
{
    // A row need not be well formed alone: orderIdentification opens in one row and closes three
    // rows later, so the rows only make sense joined in this order. The text also carries an
    // escaped ampersand, repeated spaces, a CR LF inside a row and letters outside ASCII.
    return {
        QStringLiteral("<detallista:detallista xmlns:detallista=\"http://www.sat.gob.mx/detallista\" type=\"SimpleInvoiceType\" "
                       "contentVersion=\"1.3.1\" documentStructureVersion=\"AMC8.1\" documentStatus=\"ORIGINAL\">"),
        QStringLiteral("<detallista:requestForPaymentIdentification><detallista:entityType>INVOICE</detallista:entityType>"
                       "</detallista:requestForPaymentIdentification>"),
        QStringLiteral("<detallista:orderIdentification>"),
        QStringLiteral("<detallista:referenceIdentification type=\"ON\"> 45  &amp; 01 </detallista:referenceIdentification>"),
        QStringLiteral("<detallista:ReferenceDate>2024-03-01</detallista:ReferenceDate>"),
        QStringLiteral("</detallista:orderIdentification>"),
        QStringLiteral("<detallista:AdditionalInformation><detallista:referenceIdentification type=\"ATZ\">98765"
                       "</detallista:referenceIdentification></detallista:AdditionalInformation>"),
        QStringLiteral("<detallista:buyer><detallista:gln>0007504005499</detallista:gln></detallista:buyer>"),
        QStringLiteral("<detallista:seller>\r\n<detallista:gln>0000012345678</detallista:gln>"),
        QStringLiteral("<detallista:alternatePartyIdentification type=\"SELLER_ASSIGNED_IDENTIFIER_FOR_A_PARTY\">ÑOÑA"
                       "</detallista:alternatePartyIdentification>"),
        QStringLiteral("</detallista:seller>"),
        QStringLiteral("<detallista:totalAmount><detallista:Amount>1000.00</detallista:Amount></detallista:totalAmount>"),
        QStringLiteral("<detallista:TotalAllowanceCharge allowanceOrChargeType=\"ALLOWANCE\">"),
        QStringLiteral("<detallista:specialServicesType>AJ</detallista:specialServicesType>"),
        QStringLiteral("<detallista:Amount>0.00</detallista:Amount>"),
        QStringLiteral("</detallista:TotalAllowanceCharge>"),
        QStringLiteral("</detallista:detallista>"),
    };
}

LineasDelComplemento lineasDelComplemento(const QByteArray &xml)
{
    LineasDelComplemento l;
    for (const QByteArray &linea : xml.split('\n')) {
        // The split is on LF, so a CR LF file leaves a CR at the end of the line; it is removed
        // here and LF files work as well.
        const QByteArray sin = linea.endsWith('\r') ? linea.chopped(1) : linea;
        qsizetype i = 0;
        while (i < sin.size() && sin[i] == '\t')
            ++i;
        // The tabs are skipped only to recognise the tag. The stored line keeps them, so a test
        // can compare the indentation too. If a tag appears twice, the last one stays.
        const QByteArray resto = sin.mid(i);
        // The closing space, and the ">" in the tags below, keep longer names such as
        // cfdi:ComplementoConcepto from matching.
        if (resto.startsWith("<cfdi:Comprobante "))
            l.raiz = sin;
        else if (resto.startsWith("<cfdi:Complemento>"))
            l.apertura = sin;
        else if (resto.startsWith("</cfdi:Complemento>"))
            l.cierre = sin;
    }
    return l;
}

namespace {

// The seal certificate of the document's issuer, made once per run: the
// company's (csdEmisor()) or one of another taxpayer's own.
const test::CsdFiles &csdDe(const Emisor &emisor)
{
    if (emisor.rfc == test::EmpresaReal::kRfcEmisor)
        return test::csdEmisor();
    // Both live until the program ends, so the cached paths stay valid while the temporary folder
    // exists. The reference returned points into the hash: use it before another call adds a
    // taxpayer.
    static QTemporaryDir carpeta;
    static QHash<QString, test::CsdFiles> otros;
    auto it = otros.find(emisor.rfc);
    if (it == otros.end()) {
        test::CsdOpciones o;
        o.rfc = emisor.rfc;
        o.nombre = emisor.nombre;
        o.llavePropia = true;
        // Twelve fixed digits and a counter padded to eight make the twenty of a certificate
        // number: the first taxpayer ends in 00000001, the second in 00000002.
        o.numero = QStringLiteral("300010000005%1").arg(otros.size() + 1, 8, 10, QLatin1Char('0'));
        it = otros.insert(emisor.rfc, test::crearCsd(carpeta.path(), emisor.rfc, o));
    }
    return *it;
}

} // namespace

QString sellar(Comprobante40 &c)
{
    // A certificate made for the run: the SAT's test certificate expired
    // before the dates these documents carry.
    const test::CsdFiles &csd = csdDe(c.emisor);
    const auto cert = crypto::Certificate::fromFile(csd.rutaCer);
    // An empty cadena tells the caller that nothing was sealed, and the model is left as it was.
    if (!cert)
        return {};
    // The certificate number is part of the cadena, so it must be set before the cadena is
    // generated; set afterwards, the seal would not match the document.
    c.noCertificado = cert->certificateNumber();
    c.certificado = cert->base64();
    const QString cadena = GenerarCadenaOriginal40(c);
    c.sello = signing::SellarCadenaArchivo(cadena, csd.password, csd.rutaKey).sello;
    return cadena;
}

QList<ResultadoCheck> revisarConSat(const QList<ArchivoARevisar> &archivos)
{
    // QProcess can be neither copied nor moved, hence the pointers. Every check is started before
    // the first wait, so they run side by side.
    std::vector<std::unique_ptr<QProcess>> procesos;
    for (const ArchivoARevisar &a : archivos) {
        const QString base = carpetaSalida() + u'/' + a.nombre;
        GuardarArchivo(base + QStringLiteral(".xml"), a.xml);
        GuardarArchivo(base + QStringLiteral(".cadena"), a.cadena.toUtf8());
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(nuv::test::satDir() + QStringLiteral("/check"), {base + QStringLiteral(".xml"), base + QStringLiteral(".cadena")});
        procesos.push_back(std::move(p));
    }
    QList<ResultadoCheck> out;
    for (auto &p : procesos) {
        ResultadoCheck r;
        // Five minutes for this wait. A timeout, or a program that could not start, keeps the
        // defaults: code -1 and no output. A crash also gives -1, but with what was printed.
        if (p->waitForFinished(300000)) {
            r.codigo = p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
            r.salida = QString::fromUtf8(p->readAll());
        }
        if (r.codigo == 0)
            nuv::test::AnotaAprobado(QStringLiteral("check"), p->arguments().value(0));
        out.append(r);
    }
    return out;
}

ResultadoCheck revisarConSat(const QString &nombre, const QByteArray &xml, const QString &cadena)
{
    return revisarConSat(QList<ArchivoARevisar>{{nombre, xml, cadena}}).value(0);
}

ResultadoCheck revisarConSatYReglas(const QString &nombre, const QByteArray &xml, const QString &cadena)
{
    const ResultadoCheck check = revisarConSat(nombre, xml, cadena);
    // The rules run only on a file that passed the check, so a failure returned here is the
    // check's own.
    if (check.codigo != 0)
        return check;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // Must be the same path revisarConSat() wrote, since the file is not written again.
    const QString archivo = carpetaSalida() + u'/' + nombre + QStringLiteral(".xml");
    p.start(nuv::test::satDir() + QStringLiteral("/rules/validate"), {archivo});
    ResultadoCheck r;
    if (p.waitForFinished(300000)) {
        r.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.salida = QString::fromUtf8(p.readAll());
    }
    if (r.codigo == 0)
        nuv::test::AnotaAprobado(QStringLiteral("validate"), archivo);
    return r;
}

} // namespace nuv::cfdi40::prueba
