#include "platform/qr/Qr.h"

#include <QBuffer>
#include <qrencode.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

// Exported by libqrencode and listed in the ABI its distribution tracks
// (since 3.2.0), though left out of its public header: the string split
// QRcode_encodeString does, and the encoding under one given mask.
extern "C" {
int Split_splitStringToQRinput(const char *string, QRinput *input, QRencodeMode hint, int casesensitive);
QRcode *QRcode_encodeMask(QRinput *input, int mask);
}

namespace nuv::qr {

namespace {

QRecLevel toLevel(ErrorCorrection level)
{
    switch (level) {
    case ErrorCorrection::Low: return QR_ECLEVEL_L;
    case ErrorCorrection::Medium: return QR_ECLEVEL_M;
    case ErrorCorrection::Quartile: return QR_ECLEVEL_Q;
    case ErrorCorrection::High: return QR_ECLEVEL_H;
    }
    return QR_ECLEVEL_M;
}

QByteArray write(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (image.isNull() || !buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        return {};
    return bytes;
}

// The library picks its mask by scoring all eight on the same symbol, and
// that scoring is most of an encoding's time. The symbol is encoded once
// under mask 0 instead; its data modules unmasked again give the frame, and
// the eight masks are scored here by the same rules and coefficients, the
// first of the lowest score winning as there: the same symbol, module for
// module (the tests compare it with the library's own choice).
//
// Module flags as the library returns them: bit 0 dark, bit 7 a function
// module (finder, timing, alignment, format and version areas), never masked.
constexpr unsigned char kFuncion = 0x80;

constexpr bool mascaraEn(int m, int x, int y)
{
    switch (m) {
    case 0: return (x + y) % 2 == 0;
    case 1: return y % 2 == 0;
    case 2: return x % 3 == 0;
    case 3: return (x + y) % 3 == 0;
    case 4: return (y / 2 + x / 3) % 2 == 0;
    case 5: return (x * y) % 2 + (x * y) % 3 == 0;
    case 6: return ((x * y) % 2 + (x * y) % 3) % 2 == 0;
    default: return ((x * y) % 3 + (x + y) % 2) % 2 == 0;
    }
}

// Every mask repeats every 6 columns and every 12 rows.
constexpr auto kMascaras = [] {
    std::array<std::array<std::array<bool, 6>, 12>, 8> t{};
    for (int m = 0; m < 8; ++m)
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 6; ++x)
                t[size_t(m)][size_t(y)][size_t(x)] = mascaraEn(m, x, y);
    return t;
}();
bool mascara(int m, int x, int y) { return kMascaras[size_t(m)][size_t(y % 12)][size_t(x % 6)]; }

// The 15 format bits (level and mask, BCH-protected, XOR 0x5412).
unsigned formato(int m, QRecLevel level)
{
    unsigned nivel = 0;
    switch (level) {
    case QR_ECLEVEL_L: nivel = 1; break;
    case QR_ECLEVEL_M: nivel = 0; break;
    case QR_ECLEVEL_Q: nivel = 3; break;
    case QR_ECLEVEL_H: nivel = 2; break;
    }
    const unsigned datos = (nivel << 3) | unsigned(m);
    unsigned resto = datos << 10;
    for (int b = 14; b >= 10; --b)
        if (resto & (1u << b))
            resto ^= 0x537u << (b - 10);
    return ((datos << 10) | resto) ^ 0x5412u;
}

// One row (or column) of modules, bit x of word x / 64 for module x: the
// widest symbol has 177.
using Linea = std::array<std::uint64_t, 3>;

bool modulo(const Linea &l, int i) { return (l[size_t(i >> 6)] >> (i & 63)) & 1u; }
void ponModulo(Linea &l, int i, bool oscuro)
{
    const std::uint64_t b = std::uint64_t(1) << (i & 63);
    l[size_t(i >> 6)] = oscuro ? (l[size_t(i >> 6)] | b) : (l[size_t(i >> 6)] & ~b);
}
// Bit i holds module i + 1 (siguiente) or i - 1 (anterior).
Linea siguiente(const Linea &a) { return {(a[0] >> 1) | (a[1] << 63), (a[1] >> 1) | (a[2] << 63), a[2] >> 1}; }
Linea anterior(const Linea &a) { return {a[0] << 1, (a[1] << 1) | (a[0] >> 63), (a[2] << 1) | (a[1] >> 63)}; }
// Bits 0 .. n-1.
Linea primeros(int n)
{
    Linea l{};
    for (int k = 0; k < 3; ++k) {
        const int bits = std::clamp(n - 64 * k, 0, 64);
        l[size_t(k)] = bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
    }
    return l;
}
// Set bits, inline: the baseline instruction set has no popcount of its own,
// and the library call costs more than this.
int cuenta(std::uint64_t v)
{
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((v * 0x0101010101010101u) >> 56);
}
int oscuros(const Linea &l) { return cuenta(l[0]) + cuenta(l[1]) + cuenta(l[2]); }

// Where the 15 format bits go, least significant first, both copies: around
// the top-left finder (up column 8, then left along row 8), and row 8 from
// the right edge, then column 8 upwards from the bottom.
struct Posicion {
    int x, y;
};
std::array<Posicion, 30> posicionesFormato(int w)
{
    std::array<Posicion, 30> p{};
    for (int i = 0; i < 15; ++i) {
        p[size_t(i)] = i < 6 ? Posicion{8, i} : i < 8 ? Posicion{8, i + 1} : i == 8 ? Posicion{7, 8} : Posicion{14 - i, 8};
        p[size_t(15 + i)] = i < 8 ? Posicion{w - 1 - i, 8} : Posicion{8, w - 15 + i};
    }
    return p;
}

// The score of one line (bits 0 .. w-1 of `l`): 3 + (length - 5) for each
// run of 5 or more, and 40 for each dark-light-dark-light-dark pattern of
// 1:1:3:1:1 with a light run of at least 4 units on one side (or the line's
// end there).
int puntosLinea(const Linea &l, const Linea &interior, const Linea &pares, int w, int *runs)
{
    // A run of n >= 5 has n - 4 modules starting four equal neighbours in a
    // row: it counts those, plus 2 at the first of them.
    const Linea sig = siguiente(l);
    Linea iguales;
    for (size_t k = 0; k < 3; ++k)
        iguales[k] = ~(l[k] ^ sig[k]) & pares[k];
    const Linea i1 = siguiente(iguales), i2 = siguiente(i1), i3 = siguiente(i2);
    Linea largos;
    for (size_t k = 0; k < 3; ++k)
        largos[k] = iguales[k] & i1[k] & i2[k] & i3[k];
    const Linea antes = anterior(largos);
    int puntos = 0;
    for (size_t k = 0; k < 3; ++k)
        puntos += cuenta(largos[k]) + 2 * cuenta(largos[k] & ~antes[k]);
    // The runs, alternating from a light one (of length -1 when the line
    // starts dark), for the patterns.
    int n = 0;
    if (modulo(l, 0))
        runs[n++] = -1;
    int inicio = 0;
    const Linea previo = anterior(l);
    for (size_t k = 0; k < 3; ++k) {
        std::uint64_t cambios = (l[k] ^ previo[k]) & interior[k];
        while (cambios) {
            const int x = int(64 * k) + std::countr_zero(cambios);
            cambios &= cambios - 1;
            runs[n++] = x - inicio;
            inicio = x;
        }
    }
    runs[n++] = w - inicio;
    // A pattern's middle run is a dark one (odd index) past the first three;
    // the run before it is a real one, so "a multiple of 3 whose third is
    // that run" is r == 3 * runs[i - 1].
    for (int i = 3; i < n - 2; i += 2) {
        const int u = runs[i - 1];
        if (runs[i] == 3 * u && runs[i - 2] == u && runs[i + 1] == u && runs[i + 2] == u
            && (i == 3 || runs[i - 3] >= 4 * u || i + 4 >= n || runs[i + 3] >= 4 * u))
            puntos += 40;
    }
    return puntos;
}

struct LiberaCodigo {
    void operator()(QRcode *c) const { QRcode_free(c); }
};
struct LiberaEntrada {
    void operator()(QRinput *i) const { QRinput_free(i); }
};

// The symbol of `entrada` under the mask the library itself would choose.
// Null with errno set as the library sets it.
Matrix codifica(QRinput *entrada, QRecLevel level)
{
    const std::unique_ptr<QRcode, LiberaCodigo> code(QRcode_encodeMask(entrada, 0));
    if (!code || code->width < 21 || code->width > 177)
        return {};
    const int w = code->width;
    // The frame without any mask, by rows and by columns, and which of its
    // modules are data.
    std::vector<Linea> filas(size_t(w), Linea{}), columnas(size_t(w), Linea{});
    std::vector<Linea> datosFila(size_t(w), Linea{}), datosColumna(size_t(w), Linea{});
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char c = code->data[size_t(y) * size_t(w) + size_t(x)];
            const bool dato = !(c & kFuncion);
            const bool oscuro = ((c & 1) != 0) != (dato && mascara(0, x, y));
            ponModulo(filas[size_t(y)], x, oscuro);
            ponModulo(columnas[size_t(x)], y, oscuro);
            ponModulo(datosFila[size_t(y)], x, dato);
            ponModulo(datosColumna[size_t(x)], y, dato);
        }
    // Each mask's pattern along a row repeats every 12 rows, along a column
    // every 6 columns.
    std::array<std::array<Linea, 12>, 8> patronFila{};
    std::array<std::array<Linea, 6>, 8> patronColumna{};
    for (int m = 0; m < 8; ++m) {
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < w; ++x)
                ponModulo(patronFila[size_t(m)][size_t(y)], x, mascara(m, x, y));
        for (int x = 0; x < 6; ++x)
            for (int y = 0; y < w; ++y)
                ponModulo(patronColumna[size_t(m)][size_t(x)], y, mascara(m, x, y));
    }
    const auto posiciones = posicionesFormato(w);
    const Linea todo = primeros(w), interior = [&] {
        Linea l = todo;
        l[0] &= ~std::uint64_t(1);
        return l;
    }();
    const Linea pares = primeros(w - 1); // a 2x2 block starts at 0 .. w-2
    std::vector<Linea> f(size_t(w), Linea{}), g(size_t(w), Linea{});
    const auto enmascara = [&](int m) {
        for (int y = 0; y < w; ++y)
            for (size_t k = 0; k < 3; ++k)
                f[size_t(y)][k] = filas[size_t(y)][k] ^ (datosFila[size_t(y)][k] & patronFila[size_t(m)][size_t(y % 12)][k]);
        for (int x = 0; x < w; ++x)
            for (size_t k = 0; k < 3; ++k)
                g[size_t(x)][k] =
                    columnas[size_t(x)][k] ^ (datosColumna[size_t(x)][k] & patronColumna[size_t(m)][size_t(x % 6)][k]);
        const unsigned bits = formato(m, level);
        for (int i = 0; i < 30; ++i) {
            const bool oscuro = (bits >> (i % 15)) & 1u;
            ponModulo(f[size_t(posiciones[size_t(i)].y)], posiciones[size_t(i)].x, oscuro);
            ponModulo(g[size_t(posiciones[size_t(i)].x)], posiciones[size_t(i)].y, oscuro);
        }
    };
    int runs[180];
    int mejor = 0, mejorPuntos = INT_MAX;
    for (int m = 0; m < 8; ++m) {
        enmascara(m);
        int negros = 0;
        for (const Linea &l : f)
            negros += oscuros(l);
        const int w2 = w * w;
        const int proporcion = (200 * negros + w2) / w2 / 2;
        int p = (std::abs(proporcion - 50) / 5) * 10;
        // Each 2x2 block of one colour.
        for (int y = 1; y < w; ++y) {
            const Linea &a = f[size_t(y - 1)], &b = f[size_t(y)];
            const Linea sa = siguiente(a), sb = siguiente(b);
            for (size_t k = 0; k < 3; ++k)
                p += 3 * cuenta(~(a[k] ^ b[k]) & ~(a[k] ^ sa[k]) & ~(b[k] ^ sb[k]) & pares[k]);
        }
        // Every rule only adds: a mask whose score reaches the best one so
        // far cannot win (the first of the lowest does), so its scoring stops.
        for (size_t i = 0; i < f.size() && p < mejorPuntos; ++i)
            p += puntosLinea(f[i], interior, pares, w, runs);
        for (size_t i = 0; i < g.size() && p < mejorPuntos; ++i)
            p += puntosLinea(g[i], interior, pares, w, runs);
        if (p < mejorPuntos) {
            mejorPuntos = p;
            mejor = m;
        }
    }
    enmascara(mejor);
    std::vector<bool> modules(size_t(w) * size_t(w));
    for (int y = 0; y < w; ++y)
        for (int x = 0; x < w; ++x)
            modules[size_t(y) * size_t(w) + size_t(x)] = modulo(f[size_t(y)], x);
    return Matrix(w, code->version, std::move(modules));
}

} // namespace

Matrix encode(const QByteArray& data, ErrorCorrection level, QString* error)
{
    if (data.isEmpty()) {
        if (error)
            *error = QStringLiteral("No hay texto para el código QR");
        return {};
    }
    errno = 0;
    // Text without NUL bytes goes through the mode optimiser (digits and
    // upper-case runs take less room), as QRcode_encodeString does; anything
    // else is encoded byte by byte, as QRcode_encodeData does.
    const std::unique_ptr<QRinput, LiberaEntrada> entrada(QRinput_new2(0, toLevel(level)));
    const bool armada = entrada
        && (data.contains('\0')
                ? QRinput_append(entrada.get(), QR_MODE_8, static_cast<int>(data.size()),
                                 reinterpret_cast<const unsigned char*>(data.constData())) == 0
                : Split_splitStringToQRinput(data.constData(), entrada.get(), QR_MODE_8, 1) == 0);
    Matrix m = armada ? codifica(entrada.get(), toLevel(level)) : Matrix();
    if (m.isNull() && error)
        *error = errno == ERANGE ? QStringLiteral("El texto es demasiado largo para un código QR")
                                 : QStringLiteral("No se pudo generar el código QR");
    return m;
}

QImage render(const Matrix& matrix, int moduleSize, int quietZone)
{
    if (matrix.isNull() || moduleSize < 1 || quietZone < 0)
        return {};
    const int side = (matrix.size() + 2 * quietZone) * moduleSize;
    QImage image(side, side, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Clears the row padding too: the BMP writer copies it into the file.
    uchar* bits = image.bits();
    const qsizetype porLinea = image.bytesPerLine();
    std::memset(bits, 0, static_cast<size_t>(image.sizeInBytes()));
    // Each row of modules is drawn once (one bit a pixel, the first pixel
    // in the byte's high bit) and copied down its module's height.
    for (int y = 0; y < matrix.size(); ++y) {
        uchar* linea = bits + qsizetype((y + quietZone) * moduleSize) * porLinea;
        for (int x = 0; x < matrix.size(); ++x) {
            if (!matrix.dark(x, y))
                continue;
            const int px = (x + quietZone) * moduleSize;
            for (int dx = 0; dx < moduleSize; ++dx)
                linea[(px + dx) >> 3] |= uchar(0x80u >> ((px + dx) & 7));
        }
        for (int dy = 1; dy < moduleSize; ++dy)
            std::memcpy(linea + dy * porLinea, linea, size_t(porLinea));
    }
    return image;
}

namespace {

void pon16(char* p, quint16 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}
void pon32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

QByteArray toBmp(const QImage& image)
{
    // A symbol as render() draws it (one bit a pixel, two colours) is
    // written here, in the layout Qt's BMP writer gives it: file and info
    // headers, the colour table as blue, green, red and a zero, and the rows
    // bottom up, each as the image holds it (its padding already clear).
    // Anything else goes through Qt's writer, which also saves the plugin
    // look-up for the common case.
    if (image.isNull() || image.format() != QImage::Format_Mono || image.colorCount() != 2
        || image.bytesPerLine() != ((image.width() + 31) / 32) * 4)
        return write(image, "BMP");
    constexpr int kCabeceras = 14 + 40 + 2 * 4;
    const qsizetype porLinea = image.bytesPerLine();
    const quint32 datos = quint32(porLinea * image.height());
    QByteArray bytes(kCabeceras + qsizetype(datos), Qt::Uninitialized);
    char* p = bytes.data();
    p[0] = 'B';
    p[1] = 'M';
    pon32(p + 2, quint32(bytes.size()));
    pon32(p + 6, 0);
    pon32(p + 10, kCabeceras);
    pon32(p + 14, 40);
    pon32(p + 18, quint32(image.width()));
    pon32(p + 22, quint32(image.height()));
    pon16(p + 26, 1);
    pon16(p + 28, 1);
    pon32(p + 30, 0);
    pon32(p + 34, datos);
    pon32(p + 38, quint32(image.dotsPerMeterX()));
    pon32(p + 42, quint32(image.dotsPerMeterY()));
    pon32(p + 46, 2);
    pon32(p + 50, 2);
    for (int i = 0; i < 2; ++i) {
        const QRgb c = image.color(i);
        char* e = p + 54 + 4 * i;
        e[0] = char(qBlue(c));
        e[1] = char(qGreen(c));
        e[2] = char(qRed(c));
        e[3] = 0;
    }
    char* fila = p + kCabeceras;
    for (int y = image.height() - 1; y >= 0; --y, fila += porLinea)
        std::memcpy(fila, image.constScanLine(y), size_t(porLinea));
    return bytes;
}

QByteArray toPng(const QImage& image) { return write(image, "PNG"); }

} // namespace nuv::qr
