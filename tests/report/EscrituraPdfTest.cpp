// The PDF written from laid-out pages: every word where the layout measured
// it, inside its box, pictures cut at their box, pages in order, and text the
// standard fonts cannot print still printed.

#include "platform/report/Fonts.h"
#include "platform/report/PdfWriter.h"
#include "platform/report/Render.h"
#include "support/SalidaProceso.h"
#include "support/TestDb.h"
#include "support/TestPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace nuv::report;

namespace {

QString carpetaPdf()
{
    const QString carpeta = QDir(QCoreApplication::applicationDirPath())
                                .absoluteFilePath(QStringLiteral("../../test-output/pdf/%1/escritura/").arg(nuv::test::testEngineName()));
    QDir().mkpath(carpeta);
    return carpeta;
}

Item texto(const QString& t, QRectF rect, Qt::Alignment a = Qt::AlignLeft | Qt::AlignTop, bool negrita = false,
           const QString& familia = QStringLiteral("Arial"), double tam = 10)
{
    Item it;
    it.kind = Item::Kind::Text;
    it.text = t;
    it.rect = rect;
    it.alignment = a;
    it.font.family = familia;
    it.font.size = tam;
    it.font.bold = negrita;
    return it;
}

Item cursiva(Item it)
{
    it.font.italic = true;
    return it;
}

struct Palabra {
    int pagina = 0;
    QRectF caja; // twips
    QString texto;
};

// The words of a PDF as pdftotext places them, in twips from each page's top.
std::vector<Palabra> palabras(const QString& pdf)
{
    const QString html = nuv::test::salida(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    static const QRegularExpression re(QStringLiteral(
        R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    std::vector<Palabra> out;
    int pagina = -1;
    for (auto m = re.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        if (w.captured(0).startsWith(QLatin1String("<page"))) {
            ++pagina;
            continue;
        }
        Palabra p;
        p.pagina = pagina;
        p.caja = QRectF(QPointF(w.captured(1).toDouble() * 20, w.captured(2).toDouble() * 20),
                        QPointF(w.captured(3).toDouble() * 20, w.captured(4).toDouble() * 20));
        p.texto = w.captured(5).replace(QLatin1String("&amp;"), QLatin1String("&"));
        out.push_back(p);
    }
    return out;
}

bool escribe(const Document& doc, const QString& ruta)
{
    QFile f(ruta);
    return f.open(QIODevice::WriteOnly) && writePdf(doc, f) && f.flush();
}

// The page's colour at a point in twips (the page rendered at 72 dpi).
QImage renderiza(const QString& pdf, int pagina)
{
    const QString png = pdf + QStringLiteral("-p");
    const QString n = QString::number(pagina + 1);
    nuv::test::salida(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
                                                   QStringLiteral("-singlefile"), QStringLiteral("-f"), n, QStringLiteral("-l"), n, pdf, png});
    QImage img(png + QStringLiteral(".png"));
    QFile::remove(png + QStringLiteral(".png"));
    return img;
}

bool herramientas()
{
    for (const char* h : {"pdftotext", "pdftoppm"}) {
        if (QStandardPaths::findExecutable(QLatin1String(h)).isEmpty())
            return false;
    }
    return true;
}

} // namespace

// Each text prints whole where the layout put it: its words inside its box,
// left, right or centred as the box says, wrapped where the layout wrapped,
// on the page it belongs to.
TEST(EscrituraPdf, CadaPalabraDondeLaMidioElDiseno)
{
    if (!herramientas())
        GTEST_SKIP() << "poppler-utils is not installed";
    struct Caso {
        const char* nombre;
        Item item;
        int pagina;
    };
    const double ancho = 4000;
    const std::vector<Caso> casos{
        {"acentos", texto(QStringLiteral("Añadió acción: pingüino ÑANDÚ €15.00 “Sí”"), {720, 720, 6000, 300}), 0},
        {"derecha", texto(QStringLiteral("$1,160.00 MXN"), {720, 1200, ancho, 300}, Qt::AlignRight | Qt::AlignTop), 0},
        {"centro", texto(QStringLiteral("FACTURA (A) 12/2026"), {720, 1700, ancho, 300}, Qt::AlignHCenter | Qt::AlignVCenter), 0},
        {"negrita", texto(QStringLiteral("RECEPTOR: Comercializadora & Hijos"), {720, 2200, 6000, 300}, Qt::AlignLeft, true), 0},
        {"ajuste", texto(QStringLiteral("Servicio de mantenimiento preventivo del equipo de cómputo de la sucursal "
                                        "norte, incluye limpieza y revisión de fuentes de poder"),
                         {720, 2700, 3000, 1400}),
         0},
        {"serif", cursiva(texto(QStringLiteral("Times Roman cursiva"), {720, 4400, 4000, 300}, Qt::AlignLeft, false, QStringLiteral("Times New Roman"))), 0},
        {"mono", cursiva(texto(QStringLiteral("3000100000050000 3456"), {720, 4900, 4000, 300}, Qt::AlignRight, true, QStringLiteral("Courier New"), 8)), 0},
        {"segunda", texto(QStringLiteral("Página 2 de 2"), {720, 720, ancho, 300}, Qt::AlignRight), 1},
    };
    Document doc;
    doc.title = QStringLiteral("Escritura");
    doc.pages.resize(2);
    for (const Caso& c : casos)
        doc.pages[std::size_t(c.pagina)].items.push_back(c.item);
    ASSERT_TRUE(standardPdfPrints(doc));
    const QString pdf = carpetaPdf() + QStringLiteral("casos.pdf");
    ASSERT_TRUE(escribe(doc, pdf));

    const std::vector<Palabra> impresas = palabras(pdf);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        const PlacedText colocado = placeText(c.item.rect, c.item.text, c.item.font, c.item.alignment, c.item.wordWrap);
        // Each word of each laid-out line, found on its page at the layout's
        // position and inside the box.
        for (const PlacedLine& linea : colocado.lines) {
            const QString texto = colocado.text.mid(linea.start, linea.length);
            static const QRegularExpression palabra(QStringLiteral("\\S+"));
            for (auto m = palabra.globalMatch(texto); m.hasNext();) {
                const auto w = m.next();
                const double x = linea.x[std::size_t(w.capturedStart())];
                auto it = std::find_if(impresas.begin(), impresas.end(), [&](const Palabra& p) {
                    return p.pagina == c.pagina && p.texto == w.captured() && std::abs(p.caja.left() - x) < 4;
                });
                ASSERT_NE(it, impresas.end()) << w.captured().toStdString() << " at " << x;
                // pdftotext gives points to two decimals.
                EXPECT_GE(it->caja.left(), c.item.rect.left() - 2);
                EXPECT_LE(it->caja.right(), c.item.rect.right() + 2);
                if (c.item.alignment & Qt::AlignRight && !m.hasNext())
                    EXPECT_NEAR(it->caja.right(), c.item.rect.right(), 4) << "flush with the box's right edge";
                EXPECT_GE(it->caja.top(), c.item.rect.top() - 40) << w.captured().toStdString();
                EXPECT_LE(it->caja.bottom(), c.item.rect.bottom() + 40) << w.captured().toStdString();
                EXPECT_LT(std::abs(it->caja.bottom() - linea.baseline), c.item.font.size * 20 * 0.35);
            }
        }
        if (c.item.wordWrap && QLatin1String(c.nombre) == QLatin1String("ajuste"))
            EXPECT_GE(colocado.lines.size(), 3u);
    }
    const QString checker = nuv::test::overprintsTool();
    if (checker.isEmpty())
        GTEST_SKIP() << "../shared/pdf/overprints is not present";
    EXPECT_EQ(nuv::test::Sobreimpresiones(checker, pdf), QString());
}

// A picture prints only inside its box, cut where the box ends; a QR code
// keeps every module sharp; a box and a line print where they lie.
TEST(EscrituraPdf, ImagenCortadaEnSuCajaYTrazos)
{
    if (!herramientas())
        GTEST_SKIP() << "poppler-utils is not installed";
    Document doc;
    doc.pages.resize(1);
    QImage negro(200, 200, QImage::Format_RGB32); // 3000 twips at its own size
    negro.fill(Qt::black);
    Item foto;
    foto.kind = Item::Kind::Picture;
    foto.rect = QRectF(1440, 1440, 1440, 1440);
    foto.image = negro;
    foto.sizeMode = SizeMode::Clip;
    doc.pages[0].items.push_back(foto);
    QImage tablero(8, 8, QImage::Format_RGB32); // two modules a pixel wide, stretched
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            tablero.setPixel(x, y, (x / 4 + y / 4) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    Item qr = foto;
    qr.rect = QRectF(5760, 1440, 1440, 1440);
    qr.image = tablero;
    qr.sizeMode = SizeMode::Stretch;
    doc.pages[0].items.push_back(qr);
    Item caja;
    caja.kind = Item::Kind::Box;
    caja.rect = QRectF(1440, 4320, 2880, 1440);
    caja.backColor = QColor(255, 0, 0);
    caja.lineWidth = 0;
    doc.pages[0].items.push_back(caja);
    ASSERT_TRUE(standardPdfPrints(doc));
    const QString pdf = carpetaPdf() + QStringLiteral("imagenes.pdf");
    ASSERT_TRUE(escribe(doc, pdf));
    const QImage img = renderiza(pdf, 0);
    ASSERT_FALSE(img.isNull());
    // 72 dpi: one pixel is 20 twips.
    auto color = [&](double x, double y) { return img.pixelColor(int(x / 20), int(y / 20)); };
    EXPECT_EQ(color(2160, 2160), QColor(Qt::black));
    EXPECT_EQ(color(2160, 3200), QColor(Qt::white)) << "below the box";
    EXPECT_EQ(color(3200, 2160), QColor(Qt::white)) << "right of the box";
    EXPECT_EQ(color(5760 + 360, 1440 + 360), QColor(Qt::black));
    EXPECT_EQ(color(5760 + 1080, 1440 + 360), QColor(Qt::white));
    EXPECT_EQ(color(5760 + 1080, 1440 + 1080), QColor(Qt::black));
    EXPECT_EQ(color(2880, 5040), QColor(255, 0, 0));
    EXPECT_EQ(color(2880, 5900), QColor(Qt::white));
}

// A text the standard fonts cannot print (here Cyrillic and an arrow) does
// not lose a character: the whole document goes through the writer that
// embeds its fonts.
TEST(EscrituraPdf, LoQueNoCabeEnWinAnsiSeImprimeIgual)
{
    if (!herramientas())
        GTEST_SKIP() << "poppler-utils is not installed";
    Document doc;
    doc.pages.resize(1);
    doc.pages[0].items.push_back(texto(QStringLiteral("Cliente: Жанна → Añil"), {720, 720, 6000, 300}));
    doc.pages[0].items.push_back(texto(QStringLiteral("Total 1,160.00"), {720, 1200, 6000, 300}));
    EXPECT_FALSE(standardPdfPrints(doc));
    const QString pdf = carpetaPdf() + QStringLiteral("fuera_de_winansi.pdf");
    ASSERT_TRUE(escribe(doc, pdf));
    const QString txt = nuv::test::salida(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(txt.contains(QStringLiteral("Жанна → Añil"))) << txt.toStdString();
    EXPECT_TRUE(txt.contains(QStringLiteral("Total 1,160.00"))) << txt.toStdString();

    // Such a page still takes the JPEG quality asked for its pictures: a
    // photograph at 25 costs less than at 100, and the text stays readable.
    QImage foto(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < foto.height(); ++y)
        for (int x = 0; x < foto.width(); ++x)
            foto.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * x + y) % 256, (x ^ y) * 3 % 256));
    Item imagen;
    imagen.kind = Item::Kind::Picture;
    imagen.rect = {720, 2000, 3600, 2400};
    imagen.image = foto;
    imagen.sizeMode = SizeMode::Stretch;
    doc.pages[0].items.push_back(imagen);
    qint64 tamanos[2] = {0, 0};
    for (int i : {0, 1}) {
        const QString ruta = carpetaPdf() + QStringLiteral("fuera_de_winansi_jpg%1.pdf").arg(i ? 100 : 25);
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writePdf(doc, f, {}, StandardPdfSettings{4, i ? 100 : 25}));
        f.close();
        tamanos[i] = QFileInfo(ruta).size();
        EXPECT_TRUE(nuv::test::salida(QStringLiteral("pdftotext"), {ruta, QStringLiteral("-")}).contains(QStringLiteral("Жанна")));
    }
    EXPECT_LT(tamanos[0], tamanos[1]);

    // A family without a standard counterpart goes the same way.
    Document otra;
    otra.pages.resize(1);
    otra.pages[0].items.push_back(texto(QStringLiteral("Código"), {720, 720, 6000, 300}, Qt::AlignLeft, false,
                                        QStringLiteral("DejaVu Sans")));
    EXPECT_FALSE(standardPdfPrints(otra));
}
