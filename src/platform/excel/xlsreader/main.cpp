// nuvxlsreader FILE
// Writes the sheets and cells of an Excel 97-2003 workbook to stdout in the
// format of platform/excel/XlsStream.h. Exit code 0 after a complete stream;
// the caller treats anything else (crash, kill, other code) as damage.

#include "platform/excel/XlsStream.h"

#include <freexl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

using namespace nuv::excel::xlsstream;

namespace {

void put(const void* data, size_t size)
{
    if (size && std::fwrite(data, 1, size, stdout) != size)
        std::_Exit(3); // the caller went away or stopped reading
}

void put8(std::uint8_t v) { put(&v, 1); }
void put16(std::uint16_t v)
{
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    put(b, 2);
}
void put32(std::uint32_t v)
{
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    put(b, 4);
}
void putText32(const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    if (n > 0xFFFFFFFFu)
        std::_Exit(4);
    put32(static_cast<std::uint32_t>(n));
    put(text, n);
}

void putError(int code)
{
    put8(TagError);
    put32(static_cast<std::uint32_t>(code));
}

// Shared texts are sent once and then referred to by id; freexl hands the same
// pointer for every cell using the same shared string.
class StringTable {
public:
    std::uint32_t id(const char* text)
    {
        const auto it = m_ids.find(text);
        if (it != m_ids.end())
            return it->second;
        put8(TagString);
        putText32(text);
        const auto id = static_cast<std::uint32_t>(m_ids.size());
        m_ids.emplace(text, id);
        return id;
    }

private:
    std::unordered_map<const char*, std::uint32_t> m_ids;
};

void putCell(unsigned int row, unsigned short column, const FreeXL_CellValue& value, StringTable& strings)
{
    std::uint8_t kind = 0;
    switch (value.type) {
    case FREEXL_CELL_INT: kind = KindInt; break;
    case FREEXL_CELL_DOUBLE: kind = KindDouble; break;
    case FREEXL_CELL_SST_TEXT: kind = KindShared; break;
    case FREEXL_CELL_TEXT: kind = KindText; break;
    case FREEXL_CELL_DATE: kind = KindDate; break;
    case FREEXL_CELL_DATETIME: kind = KindDateTime; break;
    case FREEXL_CELL_TIME: kind = KindTime; break;
    default: return; // blank
    }
    std::uint32_t sharedId = 0;
    if (kind == KindShared)
        sharedId = strings.id(value.value.text_value ? value.value.text_value : "");
    put8(TagCell);
    put32(row);
    put16(column);
    put8(kind);
    switch (kind) {
    case KindInt:
        put32(static_cast<std::uint32_t>(value.value.int_value));
        break;
    case KindDouble: {
        unsigned char b[8];
        std::memcpy(b, &value.value.double_value, 8); // little-endian host
        put(b, 8);
        break;
    }
    case KindShared:
        put32(sharedId);
        break;
    case KindText:
        putText32(value.value.text_value);
        break;
    default: {
        const char* text = value.value.text_value ? value.value.text_value : "";
        const size_t n = std::strlen(text);
        if (n > 255)
            std::_Exit(4);
        put8(static_cast<std::uint8_t>(n));
        put(text, n);
        break;
    }
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    put(magic, magicSize);

    const void* handle = nullptr;
    int rc = freexl_open(argv[1], &handle);
    if (rc != FREEXL_OK) {
        putError(rc);
    } else {
        unsigned int info = 0;
        unsigned int count = 0;
        if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info != FREEXL_BIFF_PLAIN) {
            put8(TagLocked);
        } else if ((rc = freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count)) != FREEXL_OK) {
            putError(rc);
        } else {
            std::vector<const char*> names;
            for (unsigned int i = 0; rc == FREEXL_OK && i < count && i <= 0xFFFF; ++i) {
                const char* name = nullptr;
                rc = freexl_get_worksheet_name(handle, static_cast<unsigned short>(i), &name);
                names.push_back(name ? name : "");
            }
            if (rc != FREEXL_OK) {
                putError(rc);
            } else {
                StringTable strings;
                for (size_t i = 0; i < names.size(); ++i) {
                    put8(TagSheet);
                    putText32(names[i]);
                    unsigned int rows = 0;
                    unsigned short columns = 0;
                    rc = freexl_select_active_worksheet(handle, static_cast<unsigned short>(i));
                    if (rc == FREEXL_OK)
                        rc = freexl_worksheet_dimensions(handle, &rows, &columns);
                    for (unsigned int r = 0; rc == FREEXL_OK && r < rows; ++r) {
                        for (unsigned short c = 0; rc == FREEXL_OK && c < columns; ++c) {
                            FreeXL_CellValue value;
                            rc = freexl_get_cell_value(handle, r, c, &value);
                            if (rc == FREEXL_OK)
                                putCell(r, c, value, strings);
                        }
                    }
                    if (rc != FREEXL_OK)
                        putError(rc);
                }
            }
        }
        freexl_close(handle);
    }
    put8(TagEnd);
    if (std::fflush(stdout) != 0)
        return 3;
    return 0;
}
