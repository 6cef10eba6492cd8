#include "platform/qr/Qr.h"

#include <QBuffer>
#include <qrencode.h>

#include <cerrno>
#include <cstring>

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
    // upper-case runs take less room); anything else is encoded byte by byte.
    QRcode* code = data.contains('\0')
        ? QRcode_encodeData(static_cast<int>(data.size()), reinterpret_cast<const unsigned char*>(data.constData()), 0, toLevel(level))
        : QRcode_encodeString(data.constData(), 0, toLevel(level), QR_MODE_8, 1);
    if (!code) {
        if (error)
            *error = errno == ERANGE ? QStringLiteral("El texto es demasiado largo para un código QR")
                                     : QStringLiteral("No se pudo generar el código QR");
        return {};
    }
    const int size = code->width;
    std::vector<bool> modules(static_cast<size_t>(size) * size);
    for (size_t i = 0; i < modules.size(); ++i)
        modules[i] = code->data[i] & 1; // bit 0: dark module
    Matrix m(size, code->version, std::move(modules));
    QRcode_free(code);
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

QByteArray toBmp(const QImage& image) { return write(image, "BMP"); }

QByteArray toPng(const QImage& image) { return write(image, "PNG"); }

} // namespace nuv::qr
