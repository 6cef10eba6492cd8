#include "platform/excel/XlsReader.h"

#include "platform/excel/SheetBuilder.h"

#include <QFile>
#include <QFileInfo>

#include <freexl.h>

namespace nuv::excel {

namespace {

QString freexlErrorText(int code)
{
    switch (code) {
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("memoria insuficiente");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("no es un archivo de Office 97-2003");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("no contiene un libro de Excel");
    case FREEXL_BIFF_INVALID_BOF:
    case FREEXL_BIFF_INVALID_SST:
        return QStringLiteral("su estructura interna no es válida");
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER:
        return QStringLiteral("contiene texto en una codificación no soportada");
    default:
        return QStringLiteral("error %1 de lectura").arg(code);
    }
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as freexl gives them.
Cell dateCell(int type, const char* text)
{
    const QString value = QString::fromLatin1(text);
    QDateTime dt;
    if (type == FREEXL_CELL_DATE)
        dt = QDateTime(QDate::fromString(value, QStringLiteral("yyyy-MM-dd")), QTime(0, 0), Qt::UTC);
    else if (type == FREEXL_CELL_DATETIME)
        dt = QDateTime(QDate::fromString(value.left(10), QStringLiteral("yyyy-MM-dd")),
                       QTime::fromString(value.mid(11), QStringLiteral("HH:mm:ss")), Qt::UTC);
    else
        dt = QDateTime(QDate(1899, 12, 30), QTime::fromString(value, QStringLiteral("HH:mm:ss")), Qt::UTC);
    return dt.isValid() ? Cell(dt) : Cell(value);
}

class XlsWorkbook final : public Workbook {
public:
    XlsWorkbook(const QString& path, const Limits& limits) : Workbook(path, limits) {}
    ~XlsWorkbook() override
    {
        if (m_handle)
            freexl_close(m_handle);
    }
    Format format() const override { return Format::Xls; }

    bool load(QString* error)
    {
        // freexl holds the whole file in memory: bound it first.
        if (QFileInfo(m_path).size() > m_limits.maxPartBytes) {
            *error = tooLargeText(QStringLiteral("El libro \"%1\"").arg(QFileInfo(m_path).fileName()),
                                  m_limits.maxPartBytes);
            return false;
        }
        const int rc = freexl_open(QFile::encodeName(m_path).constData(), &m_handle);
        if (rc != FREEXL_OK) {
            *error = damagedText(m_path, Format::Xls, freexlErrorText(rc));
            return false;
        }
        unsigned int info = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN) {
            *error = QStringLiteral("El libro \"%1\" está protegido con contraseña.").arg(QFileInfo(m_path).fileName());
            return false;
        }
        unsigned int count = 0;
        if (freexl_get_info(m_handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK) {
            *error = damagedText(m_path, Format::Xls, QString());
            return false;
        }
        for (unsigned int i = 0; i < count && i <= 0xFFFF; ++i) {
            const char* name = nullptr;
            if (freexl_get_worksheet_name(m_handle, static_cast<unsigned short>(i), &name) != FREEXL_OK || !name) {
                *error = damagedText(m_path, Format::Xls, QString());
                return false;
            }
            m_sheetNames << QString::fromUtf8(name);
        }
        return true;
    }

protected:
    bool readInto(int index, SheetBuilder& builder, QString* error) const override
    {
        unsigned int rows = 0;
        unsigned short columns = 0;
        int rc = freexl_select_active_worksheet(m_handle, static_cast<unsigned short>(index));
        if (rc == FREEXL_OK)
            rc = freexl_worksheet_dimensions(m_handle, &rows, &columns);
        if (rc != FREEXL_OK) {
            *error = damagedText(m_path, Format::Xls, freexlErrorText(rc));
            return false;
        }
        for (unsigned int r = 0; r < rows; ++r) {
            for (unsigned short c = 0; c < columns; ++c) {
                FreeXL_CellValue value;
                rc = freexl_get_cell_value(m_handle, r, c, &value);
                if (rc != FREEXL_OK) {
                    *error = damagedText(m_path, Format::Xls, freexlErrorText(rc));
                    return false;
                }
                Cell cell;
                switch (value.type) {
                case FREEXL_CELL_INT:
                    cell = Cell(value.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    cell = Cell(value.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    cell = Cell(QString::fromUtf8(value.value.text_value));
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME:
                    cell = dateCell(value.type, value.value.text_value);
                    break;
                default:
                    break;
                }
                if (!builder.add(int(r) + 1, int(c) + 1, std::move(cell))) {
                    *error = builder.error();
                    return builder.error().isEmpty();
                }
            }
        }
        return true;
    }

private:
    const void* m_handle = nullptr;
};

} // namespace

std::unique_ptr<Workbook> openXls(const QString& path, const Limits& limits, QString* error)
{
    return openBackend<XlsWorkbook>(path, limits, error);
}

} // namespace nuv::excel
