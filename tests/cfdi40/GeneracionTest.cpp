// From saved rows to the sealed file: the loader, the stored electronic-data
// row and the refusals, on both engines.

#include "Apoyo.h"
#include "Esquema.h"

#include "cfdi40/Cargador40.h"
#include "cfdi40/Generacion40.h"
#include "cfdi40/LoteGeneracion40.h"
#include "cfdi40/Render40.h"
#include "cfdi40/ReservaDocumento.h"
#include "invoicing/Documento.h"
#include "signing/db/EditorSerie.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "shell/common/Columnas.h"
#include "platform/text/Decimal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

using namespace nuv;
using namespace nuv::cfdi40;
using namespace nuv::cfdi40::prueba;
using nuv::text::Decimal;

namespace {

class Generacion : public ConFacturaGuardada {
protected:
    void SetUp() override
    {
        ConFacturaGuardada::SetUp();
        m_ruta = m_emp.salida();
        m_doc = QStringLiteral("A") + QString::number(m_factura.folio);
    }
    ResultadoGeneracion generar(ModoGeneracion modo = ModoGeneracion::Generar, GanchosGeneracion g = {})
    {
        return m_emp.genera(m_factura, modo, g);
    }
    // Captures, generates and reads the file written; empty on a failure.
    QByteArray generaCaptura(const test::EmpresaReal::Captura &c, ResultadoGeneracion *r)
    {
        QString e;
        const auto g = m_emp.captura(c, &e);
        EXPECT_GT(g.folio, 0) << e.toStdString();
        if (g.folio == 0)
            return {};
        *r = m_emp.genera(g);
        EXPECT_TRUE(r->ok) << r->errores.join(u'\n').toStdString();
        QFile f(r->rutaXml);
        return r->ok && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    qint64 contar(const char *tabla)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(tabla))).toLongLong();
    }

    QString m_ruta;
    QString m_doc; // "A1"
};

TEST_F(Generacion, ElCargadorAplicaLasReglasUnaVez)
{
    const DocumentoCargado d = CargarComprobante40(db(), QStringLiteral(" A "), qint32(m_factura.folio));
    ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
    const Comprobante40 &c = *d.comprobante;
    EXPECT_EQ(c.lugarExpedicion, QStringLiteral("06300"));
    EXPECT_EQ(c.emisor.rfc, QStringLiteral("EKU9003173C9"));
    EXPECT_EQ(c.emisor.nombre, QStringLiteral("ESCUELA KEMPER URGATE"));
    EXPECT_EQ(c.receptor.nombre, QStringLiteral("UNIVERSIDAD ROBOTICA ESPAÑOLA"));
    ASSERT_EQ(c.conceptos.size(), 2);
    // In line order, with the texts as the save stored them.
    EXPECT_EQ(c.conceptos[0].noIdentificacion, QStringLiteral("HON-1"));
    EXPECT_EQ(c.conceptos[0].descripcion, QStringLiteral("ASESORÍA ÑOÑA"));
    EXPECT_EQ(c.conceptos[1].noIdentificacion, QStringLiteral("TOR-1"));
    EXPECT_EQ(c.conceptos[1].descripcion, QStringLiteral("TORNILLO DE 3/4\" ACERO"));
    EXPECT_EQ(c.conceptos[1].cantidad, Decimal(10));
    EXPECT_EQ(c.conceptos[1].retenciones.size(), 0);
    EXPECT_EQ(c.conceptos[0].retenciones.size(), 1);
    ASSERT_TRUE(c.impuestos);
    ASSERT_EQ(c.impuestos->traslados.size(), 1);
    EXPECT_EQ(c.impuestos->traslados[0].base, Decimal(1500));
    EXPECT_EQ(c.impuestos->traslados[0].importe, Decimal(240));
    EXPECT_EQ(c.impuestos->totalRetenidos, Decimal(100));
}

TEST_F(Generacion, FacturaGlobalQuincenalYLineaSinObjetoDeImpuesto)
{
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = 'XAXX010101000', NOMBRE = 'PUBLICO EN GENERAL', SUCURSAL = 2, "
                                         "LUGAREXPEDICION = '64000'")));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DETFAC SET OBJETOIMP = '01' WHERE PARTIDA = 2")));
    DocumentoCargado d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    EXPECT_FALSE(d.comprobante);
    EXPECT_TRUE(d.errores.join(u'\n').contains(QStringLiteral("Falta la información global")));

    // Bimonthly periods are for individuals of régimen 621: the company is refused.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO INFORMACIONGLOBAL (SERIE, FOLIO, PERIODICIDAD, MESES, %1) "
                                         "VALUES ('A', ?, '05', '14', '2024')")
                              .arg(shell::columnas::kAnio),
                          {m_factura.folio}));
    d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    EXPECT_FALSE(d.comprobante);
    EXPECT_TRUE(d.errores.contains(kMsgBimestralEmpresa.arg(QStringLiteral("EKU9003173C9")))) << d.errores.join(u'\n').toStdString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE INFORMACIONGLOBAL SET PERIODICIDAD = '04', MESES = '03'")));
    d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
    const Comprobante40 &c = *d.comprobante;
    EXPECT_EQ(c.lugarExpedicion, QStringLiteral("64000"));
    EXPECT_EQ(c.receptor.domicilioFiscal, QStringLiteral("64000"));
    EXPECT_EQ(c.receptor.regimenFiscal, QStringLiteral("616"));
    EXPECT_EQ(c.receptor.usoCFDI, QStringLiteral("S01"));
    for (const Concepto &k : c.conceptos) {
        EXPECT_EQ(k.claveProdServ, QStringLiteral("01010101"));
        EXPECT_EQ(k.descripcion, QStringLiteral("Venta"));
        // One operation: one unit worth the line's amount (10 x 50 is one 500).
        EXPECT_EQ(k.cantidad, Decimal(1));
        EXPECT_EQ(k.valorUnitario, k.importe);
        EXPECT_TRUE(k.retenciones.isEmpty() && k.pedimentos.isEmpty() && k.cuentaPredial.isEmpty());
    }
    // The untaxed line's rows reach neither the concept nor the summary.
    EXPECT_TRUE(c.conceptos[1].traslados.isEmpty());
    ASSERT_TRUE(c.impuestos);
    EXPECT_EQ(c.impuestos->traslados[0].base, Decimal(1000));
    EXPECT_FALSE(c.impuestos->totalRetenidos);
}

// A transfer carries no taxes: its goods are written as no object of tax,
// whatever the article says.
TEST_F(Generacion, TrasladoSinObjetoDeImpuesto)
{
    ResultadoGeneracion r;
    const QByteArray xml = generaCaptura(test::EmpresaReal::capturaTraslado(), &r);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.contains("ObjetoImp=\"01\"")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("cfdi:Impuestos"));
    const auto check = revisarConSat(QStringLiteral("traslado_sin_impuestos_") + test::testEngineName(), xml, r.cadena);
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
}

// A global invoice line is one operation: one unit worth the line's amount.
// Bimonthly periods are an individual's (régimen 621): a company is refused
// at capture, before a folio is taken.
TEST_F(Generacion, FacturaGlobalUnaOperacionPorLineaYSinBimestreParaEmpresas)
{
    test::EmpresaReal::Captura c;
    c.documento = invoicing::kFacturaGlobal;
    c.periodicidad = QStringLiteral("04");
    c.meses = QStringLiteral("02");
    c.anio = 2025;
    c.lineas = {{QStringLiteral("SERV-1"), QStringLiteral("2"), QStringLiteral("1000")}};
    ResultadoGeneracion r;
    const QByteArray xml = generaCaptura(c, &r);
    ASSERT_FALSE(xml.isEmpty());
    EXPECT_TRUE(xml.contains("Cantidad=\"1.000000\" ClaveUnidad=\"ACT\" Descripcion=\"Venta\" ValorUnitario=\"2000.000000\" "
                             "Importe=\"2000.000000\""))
        << xml.toStdString();
    const auto check = revisarConSat(QStringLiteral("global_una_operacion_") + test::testEngineName(), xml, r.cadena);
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();

    const qint64 antes = db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS")).toLongLong();
    QString e;
    c.periodicidad = QStringLiteral("05");
    c.meses = QStringLiteral("13");
    EXPECT_EQ(m_emp.captura(c, &e).folio, 0);
    // Refused by the capture's own checks, before the save.
    EXPECT_TRUE(e.startsWith(QStringLiteral("checks: ")) && e.contains(kMsgBimestralEmpresa.arg(test::EmpresaReal::kRfcEmisor)))
        << e.toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM FACTURAS")).toLongLong(), antes);
}

TEST_F(Generacion, ResidenciaFiscalSoloDelReceptorExtranjero)
{
    struct Caso {
        const char *rfc, *residencia, *numRegIdTrib;
        bool escrita;
    };
    const Caso casos[] = {
        {"XEXX010101000", "USA", "121585958", true},
        {"XEXX010101000", "USA", " ", false},
        {"URE180429TM6", "USA", "121585958", false}, // a national receiver without foreign trade
        {"XAXX010101000", "USA", "121585958", false},
    };
    for (const Caso &k : casos) {
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET RFC = ?, RESIDENCIAFISCAL = ?, NUMREGIDTRIB = ?"),
                              {QString::fromLatin1(k.rfc), QString::fromLatin1(k.residencia), QString::fromLatin1(k.numRegIdTrib)}));
        const DocumentoCargado d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
        ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
        const Receptor &r = d.comprobante->receptor;
        EXPECT_EQ(r.residenciaFiscal, k.escrita ? QStringLiteral("USA") : QString()) << k.rfc << k.numRegIdTrib;
        EXPECT_EQ(r.numRegIdTrib, k.escrita ? QStringLiteral("121585958") : QString()) << k.rfc;
        const bool generico = QByteArray(k.rfc).startsWith("X");
        EXPECT_EQ(r.domicilioFiscal, generico ? QStringLiteral("06300") : QStringLiteral("86991"));
        EXPECT_EQ(r.regimenFiscal, generico ? QStringLiteral("616") : QStringLiteral("601"));
    }
}

// The receiver's name goes in capitals as stored: nothing cleaned away or
// replaced; only the cadena collapses its blanks, as the SAT's transform does.
TEST_F(Generacion, NombreDelReceptorEnMayusculasSinLimpiar)
{
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET NOMBRE = ?"), {QStringLiteral(" o\u2019brien  \u00aa hijos & c\u00eda ")}));
    const QString nombre = QStringLiteral("O\u2019BRIEN  \u00aa HIJOS & C\u00cdA");
    const ResultadoGeneracion r = generar();
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    QFile f(r.rutaXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains("Nombre=\"" + nombre.toUtf8().replace("&", "&amp;") + "\"")) << xml.toStdString();
    EXPECT_TRUE(r.cadena.contains(QStringLiteral("|O\u2019BRIEN \u00aa HIJOS & C\u00cdA|"))) << r.cadena.toStdString();
    const auto check = revisarConSat(QStringLiteral("nombre_como_guardado_") + test::testEngineName(), xml, r.cadena);
    EXPECT_EQ(check.codigo, 0) << check.salida.toStdString();
}

TEST_F(Generacion, SoloExentoYSoloRetenciones)
{
    // Every transfer exempt: the list without rate or amount, and no transferred total.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE IMPUESTOS SET TIPOFACTOR = 'Exento', TASAOCUOTA = NULL, IMPORTE = NULL "
                                         "WHERE RETENCIONOTRASLADO = 'Traslado'")));
    DocumentoCargado d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
    ASSERT_TRUE(d.comprobante->impuestos);
    const ResumenImpuestos &r = *d.comprobante->impuestos;
    ASSERT_EQ(r.traslados.size(), 1);
    EXPECT_EQ(r.traslados[0].base, Decimal(1500));
    EXPECT_FALSE(r.traslados[0].tasaOCuota || r.traslados[0].importe);
    EXPECT_FALSE(r.totalTrasladados);
    EXPECT_EQ(r.totalRetenidos, Decimal(100));
    for (const Concepto &k : d.comprobante->conceptos)
        EXPECT_FALSE(k.traslados.value(0).importe);

    // No transfer at all: only the withheld list.
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM IMPUESTOS WHERE RETENCIONOTRASLADO = 'Traslado'")));
    d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
    EXPECT_TRUE(d.comprobante->impuestos->traslados.isEmpty());
    EXPECT_EQ(d.comprobante->impuestos->retenciones.size(), 1);
    EXPECT_TRUE(d.comprobante->conceptos[1].traslados.isEmpty() && d.comprobante->conceptos[1].retenciones.isEmpty());
}

TEST_F(Generacion, DetallistaSoloDeLasFilasLiverpool)
{
    const QStringList lineas = lineasDetallista();
    for (int i = 0; i < lineas.size(); ++i)
        ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ADDENDA (SERIE, FOLIO, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                             "VALUES ('A', ?, ?, 'LIVERPOOL', 'LINEA', ?)"),
                              {m_factura.folio, lineas.size() - i, lineas[lineas.size() - 1 - i]}))
            << db().lastError().toStdString();
    DocumentoCargado d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
    ASSERT_EQ(d.comprobante->complementos.size(), 1);
    EXPECT_TRUE(GenerarCadenaOriginal40(*d.comprobante).endsWith(QStringLiteral("|AMC8.1|45 & 01|2024-03-01|0007504005499|0000012345678|ÑOÑA|1000.00|AJ|0.00||")));

    // Rows of another addenda, even ahead of them, are not part of it.
    ASSERT_TRUE(db().exec(QStringLiteral("INSERT INTO ADDENDA (SERIE, FOLIO, PARTIDA, NOMBREADDENDA, NOMCAMPO, VALORCAMPO) "
                                         "VALUES ('A', ?, 0, 'OTRA', 'Pedido', '<Pedido>')"),
                          {m_factura.folio}));
    const QString cadena = GenerarCadenaOriginal40(*d.comprobante);
    d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
    ASSERT_EQ(d.comprobante->complementos.size(), 1);
    EXPECT_EQ(GenerarCadenaOriginal40(*d.comprobante), cadena);
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM ADDENDA WHERE NOMBREADDENDA = 'OTRA'")));

    // Elements out of the schema's order: refused before anything is sealed.
    // (the buyer ahead of the additional information)
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE ADDENDA SET PARTIDA = 99 WHERE PARTIDA = 7")));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE ADDENDA SET PARTIDA = 7 WHERE PARTIDA = 8")));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE ADDENDA SET PARTIDA = 8 WHERE PARTIDA = 99")));
    ResultadoGeneracion fuera = generar();
    EXPECT_FALSE(fuera.ok);
    EXPECT_TRUE(fuera.errores.join(u'\n').contains(QStringLiteral("fuera de orden"))) << fuera.errores.join(u'\n').toStdString();
    EXPECT_EQ(contar("DATOSELECTRONICA"), 0);

    // Stored lines that do not close: refused before anything is sealed.
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM ADDENDA WHERE PARTIDA = ?"), {lineas.size()}));
    const ResultadoGeneracion r = generar();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.errores.join(u'\n').contains(QStringLiteral("El complemento detallista guardado no se puede usar")));
    EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
}

TEST_F(Generacion, DeLasFilasAlArchivoSellado)
{
    int timbrados = 0;
    GanchosGeneracion g;
    g.timbrar = [&](const QString &serie, qint32 folio) {
        ++timbrados;
        EXPECT_TRUE(QFile::exists(m_ruta + m_doc + QStringLiteral(".xml")));
        EXPECT_EQ(serie, QStringLiteral("A"));
        EXPECT_EQ(folio, m_factura.folio);
        stamping::ResultadoTimbrado t;
        t.estado = stamping::EstadoTimbrado::Rechazado;
        return t;
    };
    QStringList impresos;
    g.imprimir = [&](const TablasDocumento &t, const QString &serie, qint32 folio, const QString &complemento, ModoGeneracion modo) {
        // Printed after the generated mark, even though stamping failed.
        const QString gen = db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS")).toString();
        impresos << QStringLiteral("%1 %2%3 [%4] %5 %6").arg(t.encabezado, serie).arg(folio).arg(complemento).arg(int(modo)).arg(gen);
    };
    const ResultadoGeneracion r = generar(ModoGeneracion::Generar, g);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_EQ(r.rutaXml, m_ruta + m_doc + QStringLiteral(".xml"));
    EXPECT_EQ(timbrados, 1);
    EXPECT_EQ(impresos, QStringList{QStringLiteral("FACTURAS %1 [] 1 A").arg(m_doc)});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS")).toString(), QStringLiteral("A"));

    db::Query q = db().query(QStringLiteral("SELECT * FROM DATOSELECTRONICA WHERE SERIE = 'A' AND FOLIO = ?"), {m_factura.folio});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("CADENAORIG"), r.cadena);
    EXPECT_EQ(q.text("SELLO"), r.sello);
    EXPECT_EQ(q.text("QUE"), QStringLiteral("A"));
    EXPECT_EQ(q.text("QUIEN"), QStringLiteral("ADMIN"));
    EXPECT_EQ(q.text("NOCERTIFICADO"), signing::EditorSerie::NumeroCertificado(test::csdEmisor().rutaCer));
    EXPECT_EQ(q.text("UUID"), QString());
    EXPECT_TRUE(q.isNull("IMGCBBPAC"));
    EXPECT_EQ(q.integer("POLIZA"), 0);
    EXPECT_EQ(contar("DATOS_RESPONSE"), 1);
    EXPECT_TRUE(r.cadena.contains(QStringLiteral("|TOR-1|")));

    if (!test::satDir().isEmpty()) {
        QFile f(r.rutaXml);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const ResultadoCheck c = revisarConSat(QStringLiteral("desde_filas_") + test::testEngineName(), f.readAll(), r.cadena);
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    }
}

// A batch keeps the catalogue keys it found only while it lasts, and writes
// the same bytes as generation one by one.
TEST_F(Generacion, EnLoteLosMismosBytesYLosCatalogosSoloMientrasDura)
{
    const auto leer = [](const QString &ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const ResultadoGeneracion suelto = generar();
    ASSERT_TRUE(suelto.ok) << suelto.errores.join(u'\n').toStdString();
    const QByteArray bytes = leer(suelto.rutaXml);
    ASSERT_FALSE(bytes.isEmpty());
    QFile::remove(suelto.rutaXml);
    {
        LoteGeneracion40 lote;
        for (int vez = 0; vez < 2; ++vez) {
            const ResultadoGeneracion r = generar();
            ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
            EXPECT_EQ(leer(r.rutaXml), bytes);
        }
        // A key the catalogue lacks is refused in every document of the
        // batch, right after the key found before, and the found one serves again.
        const QVariantList llave{m_factura.folio};
        const QString forma =
            db().scalar(QStringLiteral("SELECT FORMAPAGO FROM FACTURAS WHERE SERIE = 'A' AND FOLIO = ?"), llave).toString();
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET FORMAPAGO = '98' WHERE SERIE = 'A' AND FOLIO = ?"), llave));
        for (int vez = 0; vez < 2; ++vez) {
            const ResultadoGeneracion r = generar();
            EXPECT_FALSE(r.ok);
            EXPECT_TRUE(r.errores.contains(QStringLiteral("La clave \"98\" de forma de pago no está en el catálogo CAT_FORMAPAGO.")))
                << r.errores.join(u'\n').toStdString();
        }
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET FORMAPAGO = ? WHERE SERIE = 'A' AND FOLIO = ?"), {forma, m_factura.folio}));
        // The same for a key recognised from the column as stored: another
        // stored text right after a found one is looked up, never taken for it.
        const QString metodo =
            db().scalar(QStringLiteral("SELECT METODOPAGO FROM FACTURAS WHERE SERIE = 'A' AND FOLIO = ?"), llave).toString();
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET METODOPAGO = 'PPX' WHERE SERIE = 'A' AND FOLIO = ?"), llave));
        const ResultadoGeneracion otroMetodo = generar();
        EXPECT_FALSE(otroMetodo.ok);
        EXPECT_TRUE(otroMetodo.errores.contains(QStringLiteral("La clave \"PPX\" de método de pago no está en el catálogo CAT_METODOPAGO.")))
            << otroMetodo.errores.join(u'\n').toStdString();
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET METODOPAGO = ? WHERE SERIE = 'A' AND FOLIO = ?"), {metodo, m_factura.folio}));
        const ResultadoGeneracion otraVez = generar();
        ASSERT_TRUE(otraVez.ok) << otraVez.errores.join(u'\n').toStdString();
        EXPECT_EQ(leer(otraVez.rutaXml), bytes);
        QString e;
        EXPECT_TRUE(lote.terminar(&e)) << e.toStdString();
    }

    // The series record and the issuer the batch kept are read again once it ended.
    const QString certificado = db().scalar(QStringLiteral("SELECT CERTIFICADO FROM CLAFIEL WHERE SERIE = 'A'")).toString();
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLAFIEL SET CERTIFICADO = '30001000000400002999' WHERE SERIE = 'A'")));
    const ResultadoGeneracion otroCertificado = generar();
    EXPECT_FALSE(otroCertificado.ok);
    EXPECT_TRUE(otroCertificado.errores.join(u'\n').contains(QStringLiteral("no corresponde a su certificado")));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE CLAFIEL SET CERTIFICADO = ? WHERE SERIE = 'A'"), {certificado}));
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE VARSIS SET Denominacion = 'OTRA DENOMINACION'")));
    const ResultadoGeneracion otroEmisor = generar();
    ASSERT_TRUE(otroEmisor.ok) << otroEmisor.errores.join(u'\n').toStdString();
    EXPECT_TRUE(otroEmisor.cadena.contains(QStringLiteral("|OTRA DENOMINACION|"))) << otroEmisor.cadena.toStdString();

    const DocumentoCargado d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    ASSERT_TRUE(d.comprobante);
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM CAT_FORMAPAGO WHERE C_FORMAPAGO = ?"), {d.comprobante->formaPago}));
    const ResultadoGeneracion sinClave = generar();
    EXPECT_FALSE(sinClave.ok);
    EXPECT_TRUE(sinClave.errores.join(u'\n').contains(QStringLiteral("CAT_FORMAPAGO"))) << sinClave.errores.join(u'\n').toStdString();
}

// In a batch, each series record gets the credentials its own key file,
// certificate and password give, whichever was asked for before it.
TEST_F(Generacion, EnLoteCadaRegistroDeSerieConSusCredenciales)
{
    signing::RegistroSeries &registro = m_emp.registro();
    const auto a = registro.leer(QStringLiteral("A"));
    const auto t = registro.leer(QStringLiteral("T"));
    ASSERT_TRUE(a && t);
    signing::SerieCsd otroCer = *a;
    otroCer.archivoCer = QStringLiteral("otro.cer");
    signing::SerieCsd otraLlave = *a;
    otraLlave.archivo = QStringLiteral("otra.key");
    signing::SerieCsd otraClave = *a;
    otraClave.clave = QStringLiteral("NUV1:otra");
    const QList<signing::SerieCsd> registros{*a, otroCer, *t, otraLlave, otraClave};
    QList<std::optional<signing::CredencialesSerie>> solas;
    for (const signing::SerieCsd &s : registros)
        solas.append(registro.credenciales(s));
    ASSERT_TRUE(solas.first());
    LoteGeneracion40 lote;
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        for (qsizetype i = 0; i < registros.size(); ++i) {
            SCOPED_TRACE(i);
            const auto c = CredencialesSerie40(db(), registro, registros[i]);
            ASSERT_EQ(c.has_value(), solas[i].has_value());
            if (!c)
                continue;
            EXPECT_EQ(c->rutaKey, solas[i]->rutaKey);
            EXPECT_EQ(c->rutaCer, solas[i]->rutaCer);
            EXPECT_EQ(c->password, solas[i]->password);
        }
    }
    QString e;
    EXPECT_TRUE(lote.terminar(&e)) << e.toStdString();
}

// In a batch, a document nobody stamps or prints gets its row and its
// generated mark only once the batch's files are on the disk: a batch whose
// files cannot be leaves none of them generated.
TEST_F(Generacion, EnLoteQuedaGeneradoSoloConSuArchivoEnElDisco)
{
    const auto generado = [&] {
        return db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS WHERE SERIE = 'A' AND FOLIO = ?"), {m_factura.folio})
            .toString();
    };
    const auto leer = [](const QString &ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString carpeta = m_ruta + QStringLiteral("lote_sin_carpeta");
    ASSERT_TRUE(QDir().mkpath(carpeta));
    {
        LoteGeneracion40 lote;
        const ContextoGeneracion ctx{&m_emp.registro(), QStringLiteral("ADMIN"), QStringLiteral("PC1"), carpeta + QStringLiteral("/A.xml")};
        const ResultadoGeneracion r = GenerarCFDI(db(), ctx, QStringLiteral("A"), qint32(m_factura.folio), ModoGeneracion::Generar);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        EXPECT_TRUE(QFile::exists(r.rutaXml));
        EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
        EXPECT_EQ(generado(), QStringLiteral("S"));
        // The folder goes before the batch could put the file's name on the disk.
        ASSERT_TRUE(QDir(carpeta).removeRecursively());
        QString e;
        EXPECT_FALSE(lote.terminar(&e));
        EXPECT_TRUE(e.contains(carpeta)) << e.toStdString();
    }
    EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
    EXPECT_EQ(contar("DATOS_RESPONSE"), 0);
    EXPECT_EQ(generado(), QStringLiteral("S"));

    ResultadoGeneracion r;
    {
        LoteGeneracion40 lote;
        r = generar();
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
        QString e;
        EXPECT_TRUE(lote.terminar(&e)) << e.toStdString();
    }
    EXPECT_EQ(generado(), QStringLiteral("A"));
    EXPECT_EQ(contar("DATOS_RESPONSE"), 1);
    const QByteArray bytes = leer(r.rutaXml);
    EXPECT_EQ(bytes, ConMarcaUtf8(db().scalar(QStringLiteral("SELECT XMLSELLADO FROM DATOSELECTRONICA")).toString().toUtf8()));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA")).toString(), r.cadena);
    if (!test::satDir().isEmpty()) {
        const ResultadoCheck c = revisarConSat(QStringLiteral("en_lote_") + test::testEngineName(), bytes, r.cadena);
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    }

    // A row stamped by an older release is refused in a batch as well, its file left as it was.
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = 'ABC'")));
    {
        LoteGeneracion40 lote;
        const ResultadoGeneracion t = generar();
        EXPECT_FALSE(t.ok);
        EXPECT_EQ(t.errores, QStringList{kMsgDocumentoTimbrado.arg(m_doc)});
    }
    EXPECT_EQ(leer(r.rutaXml), bytes);
}

// A document without rows when it was read in a batch may have them by the
// batch's end: generated again earlier in the same batch, or made meanwhile
// by a workstation that does not claim its documents. Its row is rebuilt
// where it stands, one attempt's row is kept, and a row stamped meanwhile
// is refused with nothing of the batch stored.
TEST_F(Generacion, EnLoteLaFilaHechaDespuesDeLeerSeReconstruye)
{
    const QString ajena = QStringLiteral(
        "INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, SELLO, UUID, XMLSELLADO) VALUES (?, 'A', 'AJENO', ?, 'ajeno')");
    const struct {
        const char *caso;
        bool dosVeces;
        const char *uuid; // null: no row made meanwhile
        bool guardado;
    } casos[] = {
        {"dos veces en el lote", true, nullptr, true},
        {"fila ajena sin timbre", false, "", true},
        {"fila ajena timbrada", false, "ABC", false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.caso);
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM DATOSELECTRONICA")));
        ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM DATOS_RESPONSE")));
        ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET GENFACTURA = 'S' WHERE SERIE = 'A' AND FOLIO = ?"),
                              {m_factura.folio}));
        ResultadoGeneracion r;
        bool terminado = false;
        QString e;
        {
            LoteGeneracion40 lote;
            for (int vez = 0; vez < (caso.dosVeces ? 2 : 1); ++vez) {
                r = generar();
                ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
            }
            if (caso.uuid)
                ASSERT_TRUE(db().exec(ajena, {m_factura.folio, QString::fromLatin1(caso.uuid)}));
            terminado = lote.terminar(&e);
        }
        EXPECT_EQ(terminado, caso.guardado) << e.toStdString();
        const QString marca =
            db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS WHERE SERIE = 'A' AND FOLIO = ?"), {m_factura.folio})
                .toString();
        EXPECT_EQ(contar("DATOSELECTRONICA"), 1);
        if (caso.guardado) {
            EXPECT_EQ(marca, QStringLiteral("A"));
            EXPECT_EQ(contar("DATOS_RESPONSE"), 1);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT SELLO FROM DATOSELECTRONICA")).toString(), r.sello);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA")).toString(), r.cadena);
        } else {
            EXPECT_TRUE(e.contains(kMsgDocumentoTimbrado.arg(m_doc))) << e.toStdString();
            EXPECT_EQ(marca, QStringLiteral("S"));
            EXPECT_EQ(contar("DATOS_RESPONSE"), 0);
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT SELLO FROM DATOSELECTRONICA")).toString(), QStringLiteral("AJENO"));
        }
    }
}

// A document whose electronic-data row was removed gets a new one; the
// attempt's row it kept stays the only one, as the cancellation list and the
// stamp checks read one per document.
TEST_F(Generacion, FilaQuitadaNaceDeNuevoConUnaSolaRespuesta)
{
    ASSERT_TRUE(generar().ok);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOS_RESPONSE SET PROVEEDORTIMBRADO = 'DFACTURE', ERRORTIMBRADO = 'XML mal formado'")));
    ASSERT_TRUE(db().exec(QStringLiteral("DELETE FROM DATOSELECTRONICA")));
    const ResultadoGeneracion r = generar();
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_EQ(contar("DATOSELECTRONICA"), 1);
    EXPECT_EQ(contar("DATOS_RESPONSE"), 1);
}

TEST_F(Generacion, SeReconstruyeAntesDelTimbreYNuncaDespues)
{
    ASSERT_TRUE(generar().ok);
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DETFAC SET DESCRIPCION = 'Asesoría corregida' WHERE PARTIDA = 1")));
    const ResultadoGeneracion r = generar();
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_TRUE(r.cadena.contains(QStringLiteral("Asesoría corregida")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CADENAORIG FROM DATOSELECTRONICA")).toString(), r.cadena);
    EXPECT_EQ(contar("DATOSELECTRONICA"), 1);
    EXPECT_EQ(contar("DATOS_RESPONSE"), 1);

    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE DATOSELECTRONICA SET UUID = 'ABC'")));
    const QByteArray antes = [&] { QFile f(r.rutaXml); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    const ResultadoGeneracion t = generar();
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.errores, QStringList{kMsgDocumentoTimbrado.arg(m_doc)});
    QFile f(r.rutaXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), antes);
}

TEST_F(Generacion, SeRehusaSinSellarNiEscribir)
{
    struct Caso {
        const char *sql;
        const char *mensaje;
    };
    const Caso casos[] = {
        {"UPDATE DETFAC SET CLAVEUNIDAD = '9Z9' WHERE PARTIDA = 2", "La clave \"9Z9\" de unidad no está en el catálogo CAT_CLAVEUNIDAD."},
        {"UPDATE FACTURAS SET NOMBRE = 'Falta nombre'", "no está capturado"},
        {"UPDATE FACTURAS SET MONEDA = 'USD', TIPOCAMBIO = 0", "Falta el tipo de cambio de la moneda USD."},
        {"UPDATE FACTURAS SET REGIMENFISCALRECEPTOR = NULL", "Falta el valor de RegimenFiscalReceptor en cfdi:Receptor."},
        {"UPDATE FACTURAS SET COMPLEMENTO = 'CPorte3.1'", "El complemento CPorte3.1 del documento A1 todavía no se puede generar"},
        {"UPDATE FACTURAS SET COMPLEMENTO = 'RECEPCION_DE_PAGOS'",
         "El documento A1 lleva el complemento RECEPCION_DE_PAGOS, que no escribe su forma de pago."},
        {"UPDATE CLAFIEL SET CERTIFICADO = '30001000000400002999'", "no corresponde a su certificado"},
        {"UPDATE CLAFIEL SET TIPO_DOCUMENTO = 'FACTURAS'", "no es de facturas, notas o traslados"},
    };
    for (const Caso &caso : casos) {
        ASSERT_TRUE(db().begin());
        ASSERT_TRUE(db().exec(QString::fromUtf8(caso.sql)));
        const ResultadoGeneracion r = generar();
        db().rollback();
        EXPECT_FALSE(r.ok) << caso.sql;
        EXPECT_TRUE(r.errores.join(u'\n').contains(QString::fromUtf8(caso.mensaje))) << r.errores.join(u'\n').toStdString();
        EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
        EXPECT_FALSE(QFile::exists(m_ruta + m_doc + QStringLiteral(".xml")));
    }
}

// No payment method: none is written and the terms are on credit, in the
// file and in its cadena alike.
TEST_F(Generacion, SinMetodoDePagoACredito)
{
    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET METODOPAGO = '  '")));
    const DocumentoCargado d = CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio));
    ASSERT_TRUE(d.comprobante) << d.errores.join(u'\n').toStdString();
    EXPECT_EQ(d.comprobante->metodoPago, QString());
    EXPECT_EQ(d.comprobante->condicionesDePago, QStringLiteral("CREDITO"));

    ASSERT_TRUE(db().exec(QStringLiteral("UPDATE FACTURAS SET METODOPAGO = NULL")));
    const ResultadoGeneracion r = generar();
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    QFile f(r.rutaXml);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray xml = f.readAll();
    EXPECT_TRUE(xml.contains(" CondicionesDePago=\"CREDITO\" "));
    EXPECT_FALSE(xml.contains("MetodoPago="));
    EXPECT_TRUE(r.cadena.contains(QStringLiteral("|CREDITO|")));
    if (!test::satDir().isEmpty()) {
        const ResultadoCheck c = revisarConSat(QStringLiteral("sin_metodo_pago_") + test::testEngineName(), xml, r.cadena);
        EXPECT_EQ(c.codigo, 0) << c.salida.toStdString();
    }
}

// The login goes to QUIEN whole: a login longer than its 15 characters is
// the database's error where the column holds its width (PostgreSQL), and
// nothing is stored.
// QUIEN holds the login whole, up to its 15 characters; a longer one is
// refused on either engine and stores nothing. DONDE takes the computer's
// name cut to its 15.
TEST_F(Generacion, QuienEsElUsuarioEntero)
{
    ContextoGeneracion ctx;
    ctx.series = &m_emp.registro();
    ctx.equipo = QStringLiteral("UN-EQUIPO-DE-VEINTE!");
    ctx.usuario = QStringLiteral("ADMINISTRADOR_16");
    ResultadoGeneracion r = GenerarCFDI(db(), ctx, m_factura.serie, qint32(m_factura.folio), ModoGeneracion::Generar, {});
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errores.size(), 1) << r.errores.join(u'\n').toStdString();
    EXPECT_TRUE(r.errores[0].startsWith(QStringLiteral("No se pudieron guardar los datos electrónicos del documento %1: ").arg(m_doc)))
        << r.errores[0].toStdString();
    EXPECT_TRUE(r.errores[0].contains(QStringLiteral("value too long for type character varying(15)"))) << r.errores[0].toStdString();
    EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
    EXPECT_EQ(contar("DATOS_RESPONSE"), 0);

    ctx.usuario = QStringLiteral("ADMINISTRADOR15");
    r = GenerarCFDI(db(), ctx, m_factura.serie, qint32(m_factura.folio), ModoGeneracion::Generar, {});
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    db::Query q = db().query(QStringLiteral("SELECT QUIEN, DONDE FROM DATOSELECTRONICA"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("QUIEN"), ctx.usuario);
    EXPECT_EQ(q.text("DONDE"), QStringLiteral("UN-EQUIPO-DE-VE"));
}

TEST_F(Generacion, RutaDeSalidaIndicada)
{
    const QString ruta = m_ruta + QStringLiteral("duplicado A-1.xml");
    const ResultadoGeneracion r = GenerarCFDI(db(), {&m_emp.registro(), QStringLiteral("ADMIN"), QStringLiteral("PC1"), QStringLiteral(" ") + ruta + u' '},
                                              QStringLiteral("A"), qint32(m_factura.folio), ModoGeneracion::Generar);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_EQ(r.rutaXml, ruta);
    EXPECT_TRUE(QFile::exists(ruta));
    EXPECT_FALSE(QFile::exists(m_ruta + m_doc + QStringLiteral(".xml")));
}

// The header's read tells whether the document's electronic-data row
// exists: Generate reads the row's state only then.
TEST_F(Generacion, ElEncabezadoDiceSiHayFilaElectronica)
{
    const auto conFila = [&] { return CargarComprobante40(db(), QStringLiteral("A"), qint32(m_factura.folio)).conFilaElectronica; };
    EXPECT_EQ(conFila(), std::optional<bool>(false));
    ASSERT_TRUE(generar().ok);
    EXPECT_EQ(conFila(), std::optional<bool>(true));
}

// The generation right after the save seals the rows as they are then: a
// line changed in between on this connection or on another one, and a save
// rolled back with the caller's transaction, are seen.
TEST_F(Generacion, LoCambiadoTrasElGuardadoSeVe)
{
    auto otra = m_base->openAnother();
    ASSERT_TRUE(otra && otra->use(db().currentDatabase()));
    for (db::Db *quien : {&db(), otra.get()}) {
        SCOPED_TRACE(quien == otra.get() ? "otra conexion" : "misma conexion");
        QString e;
        const auto g = m_emp.captura(test::EmpresaReal::capturaFactura(), &e);
        ASSERT_GT(g.folio, 0) << e.toStdString();
        ASSERT_TRUE(quien->exec(QStringLiteral("UPDATE DETFAC SET DESCRIPCION = ? WHERE SERIE = ? AND FOLIO = ?"),
                                {QStringLiteral("LINEA CAMBIADA"), g.serie, g.folio}))
            << quien->lastError().toStdString();
        const ResultadoGeneracion r = m_emp.genera(g);
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        QFile f(r.rutaXml);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("Descripcion=\"LINEA CAMBIADA\""));
    }

    ASSERT_TRUE(db().begin());
    QString e;
    const auto g = m_emp.captura(test::EmpresaReal::capturaFactura(), &e);
    ASSERT_GT(g.folio, 0) << e.toStdString();
    ASSERT_TRUE(db().rollback());
    const ResultadoGeneracion r = m_emp.genera(g);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                          {g.serie, g.folio})
                  .toLongLong(),
              0);
}

// One document on its own: its file first, then its rows and its generated
// mark in one commit, so a file that cannot be written leaves nothing stored.
TEST_F(Generacion, SoloSeGuardaConSuArchivoEscrito)
{
    const auto generado = [&] { return db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS")).toString(); };
    const ContextoGeneracion sinCarpeta{&m_emp.registro(), QStringLiteral("ADMIN"), QStringLiteral("PC1"),
                                        m_ruta + QStringLiteral("no existe/A.xml")};
    const ResultadoGeneracion fallida = GenerarCFDI(db(), sinCarpeta, QStringLiteral("A"), qint32(m_factura.folio), ModoGeneracion::Generar);
    EXPECT_FALSE(fallida.ok);
    EXPECT_TRUE(fallida.errores.join(u'\n').contains(QStringLiteral("No se pudo escribir el archivo"))) << fallida.errores.join(u'\n').toStdString();
    EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
    EXPECT_EQ(contar("DATOS_RESPONSE"), 0);
    EXPECT_EQ(generado(), QStringLiteral("S"));

    // The rows a stamping finds uncommitted, lost when their commit fails:
    // the save is told as failed, with no stamping result and nothing stored.
    GanchosGeneracion g;
    g.timbrar = [&](const QString &, qint32) {
        EXPECT_TRUE(db().begin());
        db().rollback();
        stamping::ResultadoTimbrado t;
        t.mensaje = QStringLiteral("no enviado");
        return t;
    };
    const ResultadoGeneracion sinGuardar = generar(ModoGeneracion::Generar, g);
    EXPECT_FALSE(sinGuardar.ok);
    EXPECT_TRUE(sinGuardar.errores.join(u'\n').contains(QStringLiteral("No se pudieron guardar los datos electrónicos")))
        << sinGuardar.errores.join(u'\n').toStdString();
    EXPECT_TRUE(sinGuardar.timbre.mensaje.isEmpty());
    EXPECT_TRUE(sinGuardar.rutaXml.isEmpty());
    EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
    EXPECT_EQ(contar("DATOS_RESPONSE"), 0);
    EXPECT_EQ(generado(), QStringLiteral("S"));

    const ResultadoGeneracion r = generar();
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_EQ(contar("DATOSELECTRONICA"), 1);
    EXPECT_EQ(contar("DATOS_RESPONSE"), 1);
    EXPECT_EQ(generado(), QStringLiteral("A"));
}

// A document another workstation holds is not generated here, and nothing
// of it changes; the claim goes with its holder (taken again by the same
// connection, kept by a batch until its rows are stored).
TEST_F(Generacion, ElDocumentoDeOtroEquipoNoSeGeneraAqui)
{
    auto otra = m_base->openAnother();
    ASSERT_TRUE(otra && otra->use(db().currentDatabase()));
    const qint32 folio = qint32(m_factura.folio);
    const QString archivo = m_ruta + m_doc + QStringLiteral(".xml");
    const QStringList enOtro{kMsgDocumentoEnOtroEquipo.arg(m_doc)};
    {
        ReservaDocumento suya(*otra, QStringLiteral("A"), folio);
        ASSERT_TRUE(suya.tomada()) << suya.error().toStdString();
        const ResultadoGeneracion r = generar();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.errores, enOtro);
        EXPECT_EQ(contar("DATOSELECTRONICA"), 0);
        EXPECT_FALSE(QFile::exists(archivo));
        const ReservaDocumento otraVez(*otra, QStringLiteral("A"), folio);
        EXPECT_TRUE(otraVez.tomada());
        EXPECT_TRUE(ReservaDocumento(db(), QStringLiteral("A"), folio + 1).tomada());
    }
    {
        LoteGeneracion40 lote;
        const ResultadoGeneracion r = generar();
        ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
        const ReservaDocumento suya(*otra, QStringLiteral("A"), folio);
        EXPECT_FALSE(suya.tomada());
        EXPECT_EQ(suya.error(), enOtro.first());
        QString e;
        EXPECT_TRUE(lote.terminar(&e)) << e.toStdString();
    }
    EXPECT_EQ(contar("DATOSELECTRONICA"), 1);
    EXPECT_TRUE(ReservaDocumento(*otra, QStringLiteral("A"), folio).tomada());
}

// A claim is made on the database its connection has open now: in another
// database the same series and folio are another document, and once the
// file is replaced by a copy (a restore) and opened again, claims on it
// exclude each other as before.
TEST_F(Generacion, ElApartadoEsDeLaBaseAbierta)
{
    auto otra = m_base->openAnother();
    const QString empresa = db().currentDatabase();
    ASSERT_TRUE(otra && otra->use(empresa));
    const QString serie = QStringLiteral("A");
    const qint32 folio = qint32(m_factura.folio);
    const auto libreEnOtra = [&] { return ReservaDocumento(*otra, serie, folio).tomada(); };
    const auto excluyen = [&] {
        const ReservaDocumento aqui(db(), serie, folio);
        EXPECT_TRUE(aqui.tomada()) << aqui.error().toStdString();
        EXPECT_FALSE(libreEnOtra());
    };
    excluyen();
    ASSERT_TRUE(db().use(db().centralDatabase()));
    {
        const ReservaDocumento enLaCentral(db(), serie, folio);
        EXPECT_TRUE(enLaCentral.tomada()) << enLaCentral.error().toStdString();
        EXPECT_TRUE(libreEnOtra());
    }
    if (!m_base->isPostgres()) {
        // Both connections leave the file, a copy takes its place, and both open it again.
        ASSERT_TRUE(otra->use(db().centralDatabase()));
        const QString archivo = QDir(m_base->settings().dataFolder).filePath(empresa.toUpper() + QStringLiteral(".db"));
        const QString copia = archivo + QStringLiteral(".copia");
        ASSERT_TRUE(QFile::copy(archivo, copia));
        ASSERT_EQ(::rename(QFile::encodeName(copia).constData(), QFile::encodeName(archivo).constData()), 0);
        ASSERT_TRUE(otra->use(empresa));
    }
    ASSERT_TRUE(db().use(empresa));
    excluyen();
    EXPECT_TRUE(libreEnOtra());
}

// A batch lets go of its documents together when it ends, and of those
// alone: a neighbouring document the connection holds outside it, or holds
// twice, stays held until its last claim goes.
TEST_F(Generacion, ElLoteSueltaSoloSusDocumentos)
{
    auto otra = m_base->openAnother();
    ASSERT_TRUE(otra && otra->use(db().currentDatabase()));
    const QString serie = QStringLiteral("A");
    const qint32 f = qint32(m_factura.folio);
    const auto libre = [&](const QString &s, qint32 folio) { return ReservaDocumento(*otra, s, folio).tomada(); };
    auto fuera = std::make_unique<ReservaDocumento>(db(), serie, f + 2);
    auto antes = std::make_unique<ReservaDocumento>(db(), serie, f + 4);
    ASSERT_TRUE(fuera->tomada() && antes->tomada());
    const QList<qint32> delLote{f + 7, f, f + 1, f + 3, f + 4, f + 5};
    {
        LoteGeneracion40 lote;
        for (const qint32 folio : delLote)
            ConservarEnLote40(std::make_unique<ReservaDocumento>(db(), serie, folio));
        ConservarEnLote40(std::make_unique<ReservaDocumento>(db(), QStringLiteral("B"), f));
        for (const qint32 folio : delLote)
            EXPECT_FALSE(libre(serie, folio)) << folio;
        QString e;
        EXPECT_TRUE(lote.terminar(&e)) << e.toStdString();
    }
    for (const qint32 folio : {f, f + 1, f + 3, f + 5, f + 7})
        EXPECT_TRUE(libre(serie, folio)) << folio;
    EXPECT_TRUE(libre(QStringLiteral("B"), f));
    EXPECT_FALSE(libre(serie, f + 2));
    EXPECT_FALSE(libre(serie, f + 4));
    antes.reset();
    EXPECT_TRUE(libre(serie, f + 4));
    fuera.reset();
    EXPECT_TRUE(libre(serie, f + 2));
}

// A workstation that claims nothing (an earlier release) stores the row
// between this one's read and its write: told in the same words, its row
// left as it was.
TEST_F(Generacion, UnaFilaNacidaEntretantoEsDeOtroEquipo)
{
    auto otra = m_base->openAnother();
    ASSERT_TRUE(otra && otra->use(db().currentDatabase()));
    ContextoGeneracion ctx{&m_emp.registro(), QStringLiteral("ADMIN"), QStringLiteral("PC1"), {}};
    ctx.cargar = [&](db::Db &d, const QString &serie, qint32 folio) {
        EXPECT_TRUE(otra->exec(QStringLiteral("INSERT INTO DATOSELECTRONICA (FOLIO, SERIE, QUIEN) VALUES (?, ?, 'VIEJA')"),
                               {folio, serie}))
            << otra->lastError().toStdString();
        return CargarComprobante40(d, serie, folio);
    };
    const ResultadoGeneracion r = GenerarCFDI(db(), ctx, QStringLiteral("A"), qint32(m_factura.folio), ModoGeneracion::Generar);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errores, QStringList{kMsgDocumentoEnOtroEquipo.arg(m_doc)});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT QUIEN FROM DATOSELECTRONICA")).toString(), QStringLiteral("VIEJA"));
    EXPECT_EQ(contar("DATOSELECTRONICA"), 1);
}

// A link planted at the document's name is replaced by the document, what it
// pointed at untouched; a series folder that is itself a link is used.
TEST_F(Generacion, UnEnlaceEnSuNombreSeReemplazaYLaCarpetaEnlazadaSeUsa)
{
    QTemporaryDir fuera;
    const QString ajeno = fuera.filePath(QStringLiteral("ajeno.xml"));
    ASSERT_TRUE(GuardarArchivo(ajeno, "no es de la serie"));
    const QString carpeta = QDir::cleanPath(m_ruta);
    const QString real = carpeta + QStringLiteral("_real");
    ASSERT_TRUE(QDir().rename(carpeta, real));
    ASSERT_TRUE(QFile::link(real, carpeta));
    struct Devuelve {
        QString carpeta, real;
        ~Devuelve()
        {
            QFile::remove(carpeta);
            QDir().rename(real, carpeta);
        }
    } devuelve{carpeta, real};
    const QString nombre = carpeta + u'/' + m_doc + QStringLiteral(".xml");
    ASSERT_TRUE(QFile::link(ajeno, nombre));

    const ResultadoGeneracion r = generar();
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_EQ(r.rutaXml, nombre);
    const auto leer = [](const QString &ruta) {
        QFile f(ruta);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    EXPECT_EQ(leer(ajeno), "no es de la serie");
    const QString escrito = real + u'/' + m_doc + QStringLiteral(".xml");
    EXPECT_FALSE(QFileInfo(escrito).isSymLink());
    EXPECT_EQ(leer(escrito), ConMarcaUtf8(db().scalar(QStringLiteral("SELECT XMLSELLADO FROM DATOSELECTRONICA")).toString().toUtf8()));
    EXPECT_TRUE(QFileInfo(carpeta).isSymLink());
}

TEST_F(Generacion, VistaPreviaSellaSinEscribirArchivo)
{
    int impresos = 0;
    GanchosGeneracion g;
    g.timbrar = [](const QString &, qint32) {
        ADD_FAILURE() << "a preview is never stamped";
        return stamping::ResultadoTimbrado{};
    };
    g.imprimir = [&](const TablasDocumento &, const QString &, qint32, const QString &, ModoGeneracion modo) {
        EXPECT_EQ(modo, ModoGeneracion::VistaPrevia);
        ++impresos;
    };
    const ResultadoGeneracion r = generar(ModoGeneracion::VistaPrevia, g);
    EXPECT_EQ(impresos, 1);
    ASSERT_TRUE(r.ok) << r.errores.join(u'\n').toStdString();
    EXPECT_FALSE(r.sello.isEmpty());
    EXPECT_TRUE(r.rutaXml.isEmpty());
    EXPECT_FALSE(QFile::exists(m_ruta + m_doc + QStringLiteral(".xml")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT GENFACTURA FROM FACTURAS")).toString(), QStringLiteral("S"));
}

} // namespace
