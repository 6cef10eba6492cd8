#include "platform/qr/Qr.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>
#include <qrencode.h>

#include <random>

using namespace nuv::qr;

namespace {

const QByteArray kVerification =
    "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=CEE4BE01-ADFA-4DEB-8421-ADD60F0BEDAC"
    "&re=EKU9003173C9&rr=XAXX010101000&tt=1160.00&fe=AbCd+/==";

// The 15 format bits of one of the two copies, most significant first, read
// from the positions ISO/IEC 18004 gives them.
int formatBits(const Matrix& m, bool second)
{
    const int w = m.size();
    int bits = 0;
    for (int i = 0; i < 15; ++i) {
        int x, y;
        if (!second) {
            if (i < 6) { x = 8; y = i; }
            else if (i < 8) { x = 8; y = i + 1; }
            else if (i == 8) { x = 7; y = 8; }
            else { x = 14 - i; y = 8; }
        } else {
            if (i < 8) { x = w - 1 - i; y = 8; }
            else { x = 8; y = w - 15 + i; }
        }
        bits |= (m.dark(x, y) ? 1 : 0) << i;
    }
    return bits;
}

// Error-correction level in the format information, after checking its BCH code.
std::optional<ErrorCorrection> levelOf(const Matrix& m)
{
    const int f = formatBits(m, false);
    if (f != formatBits(m, true))
        return std::nullopt;
    const int raw = f ^ 0x5412;
    const int data = raw >> 10;
    int rem = data << 10;
    for (int bit = 14; bit >= 10; --bit)
        if (rem & (1 << bit))
            rem ^= 0x537 << (bit - 10);
    if (rem != (raw & 0x3FF))
        return std::nullopt;
    switch (data >> 3) {
    case 1: return ErrorCorrection::Low;
    case 0: return ErrorCorrection::Medium;
    case 3: return ErrorCorrection::Quartile;
    default: return ErrorCorrection::High;
    }
}

bool finderAt(const Matrix& m, int x0, int y0)
{
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const bool ring = x == 0 || y == 0 || x == 6 || y == 6;
            const bool core = x >= 2 && x <= 4 && y >= 2 && y <= 4;
            if (m.dark(x0 + x, y0 + y) != (ring || core))
                return false;
        }
    return true;
}

} // namespace

TEST(Qr, SymbolStructureAndLevel)
{
    for (ErrorCorrection level : {ErrorCorrection::Low, ErrorCorrection::Medium, ErrorCorrection::Quartile, ErrorCorrection::High}) {
        QString error;
        const Matrix m = encode(kVerification, level, &error);
        ASSERT_FALSE(m.isNull()) << qPrintable(error);
        EXPECT_EQ(m.size(), 17 + 4 * m.version());
        EXPECT_TRUE(finderAt(m, 0, 0));
        EXPECT_TRUE(finderAt(m, m.size() - 7, 0));
        EXPECT_TRUE(finderAt(m, 0, m.size() - 7));
        for (int i = 8; i < m.size() - 8; ++i) { // timing patterns
            EXPECT_EQ(m.dark(i, 6), i % 2 == 0);
            EXPECT_EQ(m.dark(6, i), i % 2 == 0);
        }
        EXPECT_EQ(levelOf(m), level);
    }
    // More redundancy needs a larger symbol for the same text.
    EXPECT_LT(encode(kVerification, ErrorCorrection::Low).version(), encode(kVerification, ErrorCorrection::High).version());
    // The default is the level the SAT asks for its verification code.
    EXPECT_EQ(levelOf(encode(kVerification)), ErrorCorrection::Medium);
    EXPECT_EQ(encode("a\0b" + QByteArray(1, '\0')).size(), 21);
}

TEST(Qr, RefusesWhatCannotBeEncoded)
{
    QString error;
    EXPECT_TRUE(encode(QByteArray(), ErrorCorrection::Medium, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    error.clear();
    EXPECT_TRUE(encode(QByteArray(3000, 'x'), ErrorCorrection::High, &error).isNull());
    EXPECT_TRUE(error.contains(QStringLiteral("demasiado largo"))) << qPrintable(error);
    EXPECT_TRUE(render(Matrix(), 4, 4).isNull());
    EXPECT_TRUE(render(encode("x"), 0, 4).isNull());
}

TEST(Qr, RenderingIsExactAndDeterministic)
{
    const Matrix m = encode(kVerification);
    const int module = 3, quiet = 4;
    const QImage image = render(m, module, quiet);
    ASSERT_EQ(image.width(), (m.size() + 2 * quiet) * module);
    ASSERT_EQ(image.height(), image.width());
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const int mx = x / module - quiet, my = y / module - quiet;
            const bool dark = mx >= 0 && my >= 0 && mx < m.size() && my < m.size() && m.dark(mx, my);
            ASSERT_EQ(image.pixel(x, y), dark ? black : white) << x << "," << y;
        }

    for (const char* format : {"BMP", "PNG"}) {
        const QByteArray a = QByteArray(format) == "BMP" ? toBmp(image) : toPng(image);
        const QByteArray b = QByteArray(format) == "BMP" ? toBmp(render(encode(kVerification), module, quiet))
                                                       : toPng(render(encode(kVerification), module, quiet));
        ASSERT_FALSE(a.isEmpty());
        EXPECT_EQ(a, b) << format;
        QBuffer buffer;
        buffer.setData(a);
        QImageReader reader(&buffer, format);
        const QImage back = reader.read();
        ASSERT_FALSE(back.isNull()) << format;
        EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image.convertToFormat(QImage::Format_RGB32)) << format;
    }
    EXPECT_TRUE(toBmp(image).startsWith("BM"));
    EXPECT_TRUE(toPng(image).startsWith("\x89PNG"));
}

// The mask is chosen here, not by the library: the symbol is still the one
// QRcode_encodeString / QRcode_encodeData make, module for module, whatever
// the level, size (versions with and without version information) or mode.
TEST(Qr, SameSymbolAsTheLibraryChooses)
{
    const auto libreria = [](const QByteArray& data, QRecLevel level) {
        QRcode* c = data.contains('\0')
            ? QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, level)
            : QRcode_encodeString(data.constData(), 0, level, QR_MODE_8, 1);
        std::vector<bool> modulos;
        int version = 0;
        if (c) {
            for (int i = 0; i < c->width * c->width; ++i)
                modulos.push_back(c->data[i] & 1);
            version = c->version;
            QRcode_free(c);
        }
        return std::make_pair(version, modulos);
    };
    QList<QByteArray> textos{kVerification, "1", "HELLO WORLD", "0123456789012345678901234567890", QByteArray("a\0b", 3),
                             QByteArray(1200, 'Z'), QByteArray(2000, '7')};
    // Random text of every kind the mode split meets, short to long.
    std::mt19937 azar(90);
    const QByteArray alfabeto = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:abcdefghijklmnopqrstuvwxyz&=?\xC3\xA9\xD1";
    for (int n = 0; n < 160; ++n) {
        QByteArray t;
        const int largo = 1 + int(azar() % (n < 120 ? 300 : 1400));
        for (int i = 0; i < largo; ++i)
            t += alfabeto[int(azar() % alfabeto.size())];
        textos << t;
    }
    const std::pair<ErrorCorrection, QRecLevel> niveles[] = {{ErrorCorrection::Low, QR_ECLEVEL_L},
                                                             {ErrorCorrection::Medium, QR_ECLEVEL_M},
                                                             {ErrorCorrection::Quartile, QR_ECLEVEL_Q},
                                                             {ErrorCorrection::High, QR_ECLEVEL_H}};
    int comparados = 0;
    for (const QByteArray& t : textos)
        for (const auto& [nivel, suyo] : niveles) {
            const auto [version, modulos] = libreria(t, suyo);
            const Matrix m = encode(t, nivel);
            ASSERT_EQ(m.isNull(), modulos.empty()) << t.size();
            if (m.isNull())
                continue;
            ASSERT_EQ(m.version(), version);
            for (int y = 0; y < m.size(); ++y)
                for (int x = 0; x < m.size(); ++x)
                    ASSERT_EQ(m.dark(x, y), modulos[size_t(y) * m.size() + x]) << t.size() << " " << x << "," << y;
            ++comparados;
        }
    EXPECT_GT(comparados, 500);
}

// A symbol's picture is written by hand in the BMP layout: the same bytes
// as Qt's own BMP writer, whatever the width's padding or the resolution.
TEST(Qr, BmpAsQtWritesIt)
{
    const auto deQt = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(image.save(&buffer, "BMP"));
        return bytes;
    };
    for (const QByteArray& texto : {QByteArray("1"), kVerification, QByteArray(300, 'q')})
        for (int modulo : {1, 2, 3, 4, 5}) {
            QImage image = render(encode(texto), modulo, 4);
            if (modulo == 5)
                image.setDotsPerMeterX(2835);
            EXPECT_EQ(toBmp(image), deQt(image)) << texto.size() << " " << modulo;
        }
}
