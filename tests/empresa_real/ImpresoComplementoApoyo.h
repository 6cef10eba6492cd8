#pragma once
// A saved document stamped against the local fake PAC and printed through
// the 4.0 driver to the build's test-output/pdf; what the file says (its
// text and the QR codes read from its pages) next to what the database
// holds (UUID, the printed cadena of the stamp).

#include "ApoyoTimbrado.h"
#include "EmpresaReal.h"
#include "platform/report/Document.h"
#include "printing/ConsultaImpresion.h"
#include "printing/FacturaComplemento33.h"
#include "printing/ImpresionGenerada.h"
#include "printing/VistaPrevia.h"
#include "shell/common/AmountInWords.h"
#include "stamping/ClienteAteb.h"
#include "stamping/Despachador.h"
#include "support/ConteoTablas.h"
#include "support/FilasImpresion.h"
#include "support/FakeAteb.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"
#include "support/TestTls.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <algorithm>
#include <vector>

namespace nuv::test {

struct ImpresoPdf {
    QString error; // empty when stamped and printed
    QString texto; // pdftotext of the whole file
    QStringList codigos;
    QString uuid, cadenaTimbre;
    printing::ResultadoImpresion impresion;
};

inline QString SinBlancos(QString s)
{
    s.remove(QRegularExpression(QStringLiteral("\\s")));
    return s;
}

// The outside tools the checks read the file with; the first one missing.
inline QString HerramientaFaltante()
{
    for (const char *h : {"pdftotext", "pdftoppm", "zbarimg"}) {
        if (QStandardPaths::findExecutable(QLatin1String(h)).isEmpty())
            return QString::fromLatin1(h);
    }
    return {};
}

inline QString CarpetaPdf(const QString &subcarpeta)
{
    return QDir(QCoreApplication::applicationDirPath())
        .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/%2/").arg(testEngineName(), subcarpeta));
}

// What the printed file of a stored document says.
inline void LeePdf(db::Db &db, const QString &serie, qint64 folio, const QString &carpeta, ImpresoPdf &out)
{
    const QString pdf = carpeta + serie + QString::number(folio) + QStringLiteral(".PDF");
    if (!QFile::exists(pdf)) {
        out.error = QStringLiteral("no PDF at ") + pdf;
        return;
    }
    out.texto = salida(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf,
                                                     QStringLiteral("-")});
    out.codigos += QrsDePaginas(pdf, carpeta + serie + QString::number(folio));
    out.uuid = db.scalar(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"), {serie, folio}).toString();
    out.cadenaTimbre = printing::CadenaTimbreImpresa(db, serie, qint32(folio), false).value_or(QVariant()).toString();
}

// Generate on the saved document, stamped by the local fake PAC (the company
// gets the PAC account first), with the other hooks as given; the reason in
// *error when the PAC could not be set up or the document was not stamped.
inline cfdi40::ResultadoGeneracion GeneraTimbrado(EmpresaReal &emp, const EmpresaReal::Guardado &g, cfdi40::GanchosGeneracion ganchos,
                                                  QString *error)
{
    FakeAteb pac;
    QString e;
    if (!pac.start() || !GuardarCuentaPac(emp, &e) || !ApuntaAteb(emp.db(), pac, &e)) {
        *error = QStringLiteral("PAC: ") + e;
        return {};
    }
    stamping::RegistrarClientePac(stamping::kPacAteb, &stamping::CrearClienteAteb);
    const stamping::ContextoPac ctx = ContextoPacDePrueba(emp.db());
    ganchos.timbrar = [&ctx](const QString &serie, qint32 folio) { return stamping::TimbrarDocumento(ctx, serie, folio); };
    const cfdi40::ResultadoGeneracion r = emp.genera(g, cfdi40::ModoGeneracion::Generar, ganchos);
    if (!r.timbrado)
        *error = r.errores.join(u'\n') + r.timbre.mensaje;
    return r;
}

// Stamps the saved document (the company gets the PAC account first) and
// prints it into test-output/pdf/<engine>/<subcarpeta>/, as a later copy
// or, with desdeCaptura, as the capture's Generate prints it.
inline ImpresoPdf TimbraEImprime(EmpresaReal &emp, const EmpresaReal::Guardado &g, const QString &tabla, const QString &subcarpeta,
                                 bool desdeCaptura = false)
{
    ImpresoPdf out;
    const cfdi40::ResultadoGeneracion r = GeneraTimbrado(emp, g, {}, &out.error);
    if (!out.error.isEmpty())
        return out;
    const QString carpeta = CarpetaPdf(subcarpeta);
    QDir().mkpath(carpeta);
    QFile::remove(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
    out.impresion = ImprimirGuardado40(emp.db(), emp, tabla, g.serie, qint32(g.folio), carpeta, false, {}, desdeCaptura);
    if (!out.impresion.ok) {
        out.error = out.impresion.error;
        return out;
    }
    LeePdf(emp.db(), g.serie, g.folio, carpeta, out);
    return out;
}

// Generate as the capture window runs it on the saved document: the local
// fake PAC stamps it and the print step writes the PDF into the series'
// folder, given the program-wide detailed-printout switch as the window
// hands it over. What the file says, and the generation's result.
inline ImpresoPdf GeneraEImprime(EmpresaReal &emp, const EmpresaReal::Guardado &g, qint16 detallado,
                                 cfdi40::ResultadoGeneracion *generacion = nullptr)
{
    ImpresoPdf out;
    std::optional<printing::ResultadoImpresionGenerada> impreso;
    printing::OpcionesImpresionGenerada opciones{emp.carpetaPrograma()};
    opciones.reporteDetallado = detallado;
    cfdi40::GanchosGeneracion ganchos;
    ganchos.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &,
                           cfdi40::ModoGeneracion) { impreso = printing::ImprimirGenerado40(emp.db(), tablas.encabezado, serie, folio, opciones); };
    const cfdi40::ResultadoGeneracion r = GeneraTimbrado(emp, g, ganchos, &out.error);
    if (generacion)
        *generacion = r;
    if (!out.error.isEmpty())
        return out;
    if (!impreso || !impreso->ok) {
        out.error = impreso ? impreso->error : QStringLiteral("Generate printed nothing");
        return out;
    }
    LeePdf(emp.db(), g.serie, g.folio, emp.salida(), out);
    return out;
}

// The printed file through the shared overprint check: no word prints over
// another. Nothing is said when the check is not there.
inline void SinEncimados(const QString &pdf)
{
    const QString herramienta = overprintsTool();
    if (herramienta.isEmpty())
        return;
    QProcess p;
    p.start(herramienta, {pdf});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << pdf.toStdString() << "\n" << p.readAllStandardOutput().toStdString();
}

// The laid-out items of every page named so, in page order.
inline std::vector<const report::Item *> ItemsLlamados(const report::Document &doc, const QString &nombre)
{
    std::vector<const report::Item *> v;
    for (const report::Page &pg : doc.pages)
        for (const report::Item &it : pg.items)
            if (it.name == nombre)
                v.push_back(&it);
    return v;
}

// The totals footer of the complement notes as laid out: the rule over the
// stamp frame, the amounts of each tax right of that frame, no account
// number, and no page number in the page footer.
inline void RevisaPieNotaComplemento(const report::Document &doc)
{
    const auto marco = ItemsLlamados(doc, QStringLiteral("Shape6"));
    ASSERT_EQ(marco.size(), 1u);
    const QRectF m = marco.front()->rect;
    const auto regla = ItemsLlamados(doc, QStringLiteral("Line5"));
    ASSERT_EQ(regla.size(), 1u);
    EXPECT_LT(std::max(regla.front()->rect.top(), regla.front()->rect.bottom()), m.top());
    const std::pair<const char *, const char *> impuestos[] = {{"Label19", "IVA"},  {"Label5", "%:"},       {"txtIva", nullptr},
                                                               {"Field17", nullptr}, {"Label67", "RET. ISR:"}, {"Field29", nullptr},
                                                               {"Field30", nullptr}, {"Label70", "IEPS:"},     {"Field31", nullptr},
                                                               {"Field32", nullptr}};
    for (const auto &[nombre, texto] : impuestos) {
        const auto it = ItemsLlamados(doc, QLatin1String(nombre));
        ASSERT_EQ(it.size(), 1u) << nombre;
        EXPECT_GE(it.front()->rect.left(), m.right()) << nombre;
        EXPECT_GE(it.front()->rect.top(), m.top()) << nombre;
        if (texto)
            EXPECT_EQ(it.front()->text, QLatin1String(texto)) << nombre;
        else
            EXPECT_FALSE(it.front()->text.trimmed().isEmpty()) << nombre;
    }
    EXPECT_TRUE(ItemsLlamados(doc, QStringLiteral("Field20")).empty());
    for (const report::Page &pg : doc.pages)
        for (const report::Item &it : pg.items)
            EXPECT_NE(it.text, QStringLiteral("Num. Cta.")) << it.section.toStdString();
}

// Each line's rule falls under its own values and over the next line's.
inline void RevisaReglaDeCadaLinea(const report::Document &doc)
{
    for (const report::Page &pg : doc.pages) {
        std::vector<double> valores, reglas;
        for (const report::Item &it : pg.items) {
            if (it.name == u"Field15")
                valores.push_back(it.rect.top());
            else if (it.name == u"Line13")
                reglas.push_back(it.rect.top());
        }
        ASSERT_EQ(valores.size(), reglas.size());
        std::sort(valores.begin(), valores.end());
        std::sort(reglas.begin(), reglas.end());
        for (std::size_t i = 0; i < reglas.size(); ++i) {
            EXPECT_GT(reglas[i], valores[i]) << i;
            if (i + 1 < valores.size())
                EXPECT_LT(reglas[i], valores[i + 1]) << i;
        }
    }
}

// The stamped invoice printed again as the capture's Generate prints it on
// `diseno`, once per currency as an earlier version stored it (its name):
// the totals come under the euro mask exactly for the currencies marked so,
// else they keep the stored amount. The last copy goes through the overprint
// check and the document gets its currency back.
inline void RevisaEuros(EmpresaReal &emp, const EmpresaReal::Guardado &g, const QString &subcarpeta, const QString &diseno,
                        std::initializer_list<std::pair<const char *, bool>> monedas)
{
    db::Db &db = emp.db();
    const QString sql = QStringLiteral("UPDATE FACTURAS SET MONEDA = ? WHERE SERIE = ? AND FOLIO = ?");
    const QVariant original = db.scalar(QStringLiteral("SELECT MONEDA FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), {g.serie, g.folio});
    const QString carpeta = CarpetaPdf(subcarpeta);
    QDir().mkpath(carpeta);
    for (const auto &[moneda, euro] : monedas) {
        ASSERT_TRUE(db.exec(sql, {QString::fromUtf8(moneda), g.serie, g.folio})) << db.lastError().toStdString();
        const printing::ResultadoImpresion r =
            ImprimirGuardado40(db, emp, QStringLiteral("FACTURAS"), g.serie, qint32(g.folio), carpeta, false, {}, true);
        ASSERT_TRUE(r.ok && r.diseno) << moneda << ": " << r.error.toStdString();
        ASSERT_EQ(r.diseno->name, diseno) << moneda;
        const QString total = r.diseno->at(QStringLiteral("Field28")).text;
        bool numero = false;
        total.toDouble(&numero);
        EXPECT_TRUE(euro ? total.startsWith(u'€') : numero) << moneda << ": " << total.toStdString();
    }
    SinEncimados(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
    EXPECT_TRUE(db.exec(sql, {original, g.serie, g.folio}));
}


// Rows of controls on the first page of a laid-out printout: each row
// below the one before, the controls of a row at one top, left to right.
inline void RenglonesEnOrden(const report::Document &doc, const std::vector<std::vector<const char *>> &renglones)
{
    double antes = -1;
    for (const auto &fila : renglones) {
        const report::Item *primero = doc.find(QLatin1String(fila[0]), 0);
        ASSERT_TRUE(primero) << fila[0];
        EXPECT_GT(primero->rect.top(), antes) << fila[0];
        const report::Item *previo = nullptr;
        for (const char *n : fila) {
            const report::Item *i = doc.find(QLatin1String(n), 0);
            ASSERT_TRUE(i) << n;
            EXPECT_EQ(i->rect.top(), primero->rect.top()) << n;
            if (previo)
                EXPECT_GT(i->rect.left(), previo->rect.left()) << n;
            previo = i;
        }
        antes = primero->rect.top();
    }
}

// The texts appear in this order, each after the one before (blanks aside:
// the file's text spaces the columns as it finds them).
inline void EnOrden(const QString &impreso, const QStringList &partes)
{
    const QString texto = SinBlancos(impreso);
    qsizetype desde = 0;
    for (const QString &parte : partes) {
        const QString p = SinBlancos(parte);
        const qsizetype en = texto.indexOf(p, desde);
        EXPECT_GE(en, 0) << "missing or out of order: " << p.toStdString() << "\n" << impreso.toStdString();
        if (en >= 0)
            desde = en + p.size();
    }
}

// The printout carries the UUID, the stamp's cadena with the RFC of the PAC
// that stamped it, and a QR code of the SAT's verification address.
inline void RevisaTimbreImpreso(db::Db &db, const ImpresoPdf &p, const QString &serie, qint64 folio)
{
    ASSERT_FALSE(p.uuid.isEmpty());
    EXPECT_TRUE(p.texto.contains(p.uuid)) << p.texto.toStdString();
    const std::optional<QString> rfcProv = printing::TraeRfcProvCertif(db, serie, qint32(folio));
    ASSERT_TRUE(rfcProv && !rfcProv->isEmpty());
    EXPECT_TRUE(p.cadenaTimbre.startsWith(QStringLiteral("||1.1|") + p.uuid + u'|')) << p.cadenaTimbre.toStdString();
    EXPECT_TRUE(p.cadenaTimbre.contains(u'|' + *rfcProv + u'|')) << p.cadenaTimbre.toStdString();
    EXPECT_TRUE(SinBlancos(p.texto).contains(SinBlancos(p.cadenaTimbre))) << p.cadenaTimbre.toStdString();
    bool qr = false;
    for (const QString &codigo : p.codigos)
        qr = qr || (codigo.startsWith(QStringLiteral("https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?")) &&
                    codigo.contains(QStringLiteral("id=") + p.uuid));
    EXPECT_TRUE(qr) << p.codigos.join(u'\n').toStdString();
}

// Skips the test when the file cannot be read back or stamped.
#define NUV_REQUIERE_IMPRESO()                                                                                         \
    do {                                                                                                               \
        NUV_REQUIRE_SAT();                                                                                             \
        const QString falta_ = ::nuv::test::HerramientaFaltante();                                                     \
        if (!falta_.isEmpty())                                                                                         \
            GTEST_SKIP() << falta_.toStdString() << " is not installed (scripts/install-deps.sh installs it)";         \
        ASSERT_TRUE(::nuv::test::TestTls::instance()) << ::nuv::test::TestTls::error().toStdString();                  \
    } while (false)

// The capture saved, sealed and laid out on its preview as the capture
// window's Vista previa does, all inside one rolled-back transaction.
inline printing::ResultadoVistaPrevia VistaPreviaDe(EmpresaReal &emp, EmpresaReal::Captura c, qint16 detallado = 0)
{
    c.ensayar = false;
    db::Db &db = emp.db();
    return printing::VistaPrevia(db, [&](QString *error) {
        std::shared_ptr<printing::ReporteDocumento> diseno;
        const EmpresaReal::Guardado g = emp.captura(c, error);
        if (g.folio == 0)
            return diseno;
        cfdi40::GanchosGeneracion ganchos;
        ganchos.imprimir = [&](const cfdi40::TablasDocumento &tablas, const QString &serie, qint32 folio, const QString &,
                               cfdi40::ModoGeneracion) {
            diseno = printing::PrepararVistaPrevia40(db, tablas.encabezado, serie, folio, emp.carpetaPrograma(), error, detallado);
        };
        const cfdi40::ResultadoGeneracion gen = emp.genera(g, cfdi40::ModoGeneracion::VistaPrevia, ganchos);
        if (!gen.ok)
            *error = gen.errores.join(u'\n');
        return diseno;
    });
}

// All the text of the laid-out pages.
inline QString TextoPaginas(const printing::ReporteDocumento &d)
{
    QString t;
    for (int i = 0; d.pages && i < d.pages->pageCount(); ++i)
        t += d.pages->pageText(i) + u'\n';
    return t;
}

// One of the construction-services and IEDU launchers, called as the
// capture's Generate calls it, with the serie exactly as given.
using LanzadorComplemento33 = printing::ResultadoImpresion (*)(db::Db &, const printing::ArgumentosImpresion &, const QString &,
                                                                const printing::ServiciosImpresion &);

inline printing::ResultadoImpresion LanzaComplemento33(EmpresaReal &emp, LanzadorComplemento33 lanzar, const QString &serie,
                                                       qint32 folio, const QString &carpeta, qint16 opcion)
{
    printing::ArgumentosImpresion a;
    a.desdeCaptura = true;
    a.version = QStringLiteral("4.0");
    a.serie = serie;
    a.folio = folio;
    a.opcion = opcion;
    a.desglose = 1;
    printing::ServiciosImpresion s;
    s.crearDiseno = printing::CrearDiseno40(emp.db());
    s.importeConLetra = &shell::ImporteConLetra;
    s.carpetaPrograma = emp.carpetaPrograma();
    return lanzar(emp.db(), a, carpeta, s);
}

// What a stamped invoice of these layouts takes from its stored rows: the
// discount caption and the amount in words as the header stores them (a
// blank or missing one prints empty); the complement's block read by the
// serie as handed over, where trailing blanks do not count and leading ones
// do; and, once its header row is gone, a printout without the pagaré and
// the extras instead of a refusal.
inline void RevisaFilasComplemento33(EmpresaReal &emp, const EmpresaReal::Guardado &g, LanzadorComplemento33 lanzar,
                                     const QString &subcarpeta, const QString &datoBloque)
{
    db::Db &db = emp.db();
    const QString carpeta = CarpetaPdf(subcarpeta);
    QDir().mkpath(carpeta);
    const QVariantList llave{g.serie, g.folio};
    db::Query q =
        db.query(QStringLiteral("SELECT DESCRIPDESCUENTO, LETRA, PAGARE, PLAZO FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), llave);
    ASSERT_TRUE(q.next());
    const QVariantList antes{q.value(QStringLiteral("DESCRIPDESCUENTO")), q.value(QStringLiteral("LETRA")),
                             q.value(QStringLiteral("PAGARE")), q.value(QStringLiteral("PLAZO"))};
    q = db::Query();
    // With a pagaré, so that its block prints too.
    ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET PAGARE = '3/30', PLAZO = '30' WHERE SERIE = ? AND FOLIO = ?"), llave));
    const struct {
        const char *poner; // SET clause
        const char *descuento, *letra;
    } leyendas[] = {
        {"DESCRIPDESCUENTO = '', LETRA = ''", "", ""},
        {"DESCRIPDESCUENTO = NULL, LETRA = NULL", "", ""},
        {"DESCRIPDESCUENTO = '  ', LETRA = ' '", "  ", " "},
        {"DESCRIPDESCUENTO = 'Rebaja:', LETRA = '(MIL PESOS 00/100 M.N.)'", "Rebaja:", "(MIL PESOS 00/100 M.N.)"},
    };
    for (const auto &l : leyendas) {
        ASSERT_TRUE(db.exec(QStringLiteral("UPDATE FACTURAS SET %1 WHERE SERIE = ? AND FOLIO = ?").arg(QLatin1String(l.poner)), llave))
            << db.lastError().toStdString();
        QFile::remove(carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF"));
        const printing::ResultadoImpresion r = LanzaComplemento33(emp, lanzar, g.serie, qint32(g.folio), carpeta, 1);
        ASSERT_TRUE(r.ok && r.diseno) << l.poner << ": " << r.error.toStdString();
        EXPECT_EQ(r.diseno->at(QStringLiteral("Label40")).text, QString::fromLatin1(l.descuento)) << l.poner;
        EXPECT_EQ(r.diseno->at(QStringLiteral("lblLetra")).text, QString::fromLatin1(l.letra)) << l.poner;
    }
    const QString pdf = carpeta + g.serie + QString::number(g.folio) + QStringLiteral(".PDF");
    ImpresoPdf impreso;
    LeePdf(db, g.serie, g.folio, carpeta, impreso);
    for (const char *texto : {"Rebaja:", "(MIL PESOS 00/100 M.N.)", "FOLIO FISCAL", "NO. CERTIFICADO", "SERIE CERT. SAT",
                              "REPRESENTANTE LEGAL QUE SE OBLIGA", "AVAL"})
        EXPECT_TRUE(impreso.texto.contains(QLatin1String(texto))) << texto << '\n' << impreso.texto.toStdString();
    SinEncimados(pdf);
    ASSERT_TRUE(db.exec(
        QStringLiteral("UPDATE FACTURAS SET DESCRIPDESCUENTO = ?, LETRA = ?, PAGARE = ?, PLAZO = ? WHERE SERIE = ? AND FOLIO = ?"),
        antes + llave));

    const struct {
        QString serie;
        bool conBloque;
    } series[] = {{g.serie, true}, {g.serie + QStringLiteral("  "), true}, {QStringLiteral(" ") + g.serie, false}};
    for (const auto &x : series) {
        const printing::ResultadoImpresion r = LanzaComplemento33(emp, lanzar, x.serie, qint32(g.folio), carpeta, 0);
        ASSERT_TRUE(r.ok && r.diseno) << '[' << x.serie.toStdString() << "]: " << r.error.toStdString();
        EXPECT_EQ(r.diseno->caption, x.serie + u' ' + QString::number(g.folio));
        EXPECT_EQ(TextoPaginas(*r.diseno).contains(datoBloque), x.conBloque) << "[" << x.serie.toStdString() << "] " << TextoPaginas(*r.diseno).toStdString();
    }

    // A NULL issuer name, taxpayer name, address or RFC stops the printout;
    // an empty one prints, but for the RFC: a printed CFDI names its issuer.
    for (const char *columna : {"EMPRESA", "CONTRIBUYENTE", "DIRECCION", "RFC"}) {
        const bool rfc = QLatin1String(columna) == QLatin1String("RFC");
        for (const bool nulo : {true, false}) {
            ASSERT_TRUE(db.begin());
            ASSERT_TRUE(db.exec(QStringLiteral("UPDATE VARSIS SET %1 = %2").arg(QLatin1String(columna), nulo ? u"NULL" : u"''")))
                << db.lastError().toStdString();
            const printing::ResultadoImpresion r = LanzaComplemento33(emp, lanzar, g.serie, qint32(g.folio), carpeta, 0);
            db.rollback();
            EXPECT_EQ(r.ok, !nulo && !rfc) << columna << ' ' << nulo << ": " << r.error.toStdString();
            if (nulo)
                EXPECT_EQ(r.error, u"No están capturados los datos del emisor") << columna;
            else if (rfc)
                EXPECT_EQ(r.error, u"El emisor no tiene RFC");
        }
    }

    // Without its header row (gone inside a transaction undone afterwards).
    ASSERT_TRUE(db.begin());
    ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM FACTURAS WHERE SERIE = ? AND FOLIO = ?"), llave));
    const printing::ResultadoImpresion sin = LanzaComplemento33(emp, lanzar, g.serie, qint32(g.folio), carpeta, 0);
    db.rollback();
    ASSERT_TRUE(sin.ok && sin.diseno) << sin.error.toStdString();
    for (const char *oculto : {"Shape4", "IMPPAGARE", "LBLGARANTIA", "LBLSERVICIO", "IMGCUPON", "ImgPromocion"})
        EXPECT_FALSE(sin.diseno->at(QLatin1String(oculto)).visible) << oculto;
    EXPECT_EQ(sin.diseno->mostrarimg, 0);
    EXPECT_EQ(sin.diseno->sectionAt(QStringLiteral("ReportFooter")).height, 3570);
    EXPECT_EQ(sin.diseno->at(QStringLiteral("lblLetra")).text, QString()) << "no total, no amount in words";
}

} // namespace nuv::test
