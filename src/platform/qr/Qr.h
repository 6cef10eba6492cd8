#pragma once
// QR codes (ISO/IEC 18004) on libqrencode, drawn into a QImage and written as
// BMP or PNG bytes. The text to encode is built by the caller, as bytes.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <vector>

namespace nuv::qr {

enum class ErrorCorrection { Low, Medium, Quartile, High };

// The module grid of one symbol; dark(x, y) with 0 <= x, y < size().
class Matrix {
public:
    Matrix() = default;
    Matrix(int size, int version, std::vector<bool> modules)
        : m_size(size), m_version(version), m_modules(std::move(modules)) {}
    bool isNull() const { return m_size == 0; }
    int size() const { return m_size; }
    int version() const { return m_version; }
    bool dark(int x, int y) const { return m_modules[static_cast<size_t>(y) * m_size + x]; }

private:
    int m_size = 0;
    int m_version = 0;
    std::vector<bool> m_modules;
};

// Smallest symbol that holds the bytes at the given level (the SAT's
// verification code uses Medium). Null matrix and *error on failure.
Matrix encode(const QByteArray& data, ErrorCorrection level = ErrorCorrection::Medium, QString* error = nullptr);

// Black modules on white, moduleSize pixels each, with a quiet zone of
// quietZone modules on every side (4 is the standard's minimum). One bit per
// pixel.
QImage render(const Matrix& matrix, int moduleSize = 4, int quietZone = 4);

QByteArray toBmp(const QImage& image);
QByteArray toPng(const QImage& image);

} // namespace nuv::qr
