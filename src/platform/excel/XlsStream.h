#pragma once
// Wire format between the .xls reader process (nuvxlsreader) and the program.
// Plain C++ so the reader needs nothing but freexl. All integers little-endian.
//
//   magic "NUVXLS1\n"
//   then records, each a one-byte tag:
//     Sheet   u32 length, UTF-8 name        starts the cells of the next sheet
//     String  u32 length, UTF-8 text        next entry of the string table (ids from 0)
//     Cell    u32 row, u16 column (0-based), u8 kind, value:
//               Int     i32
//               Double  8 bytes IEEE 754
//               Shared  u32 string id (defined before)
//               Text    u32 length, UTF-8 text
//               Date / DateTime / Time   u8 length, ASCII text
//     Error   i32 freexl code              before any sheet: the workbook; after: that sheet
//     Locked                               the workbook is password protected
//     End                                  the stream is complete

#include <cstdint>

namespace nuv::excel::xlsstream {

inline constexpr char magic[] = "NUVXLS1\n";
inline constexpr int magicSize = 8;

enum Tag : std::uint8_t {
    TagSheet = 'S',
    TagString = 'T',
    TagCell = 'C',
    TagError = 'E',
    TagLocked = 'P',
    TagEnd = 'Z',
};

enum Kind : std::uint8_t {
    KindInt = 1,
    KindDouble = 2,
    KindShared = 3,
    KindText = 4,
    KindDate = 5,
    KindDateTime = 6,
    KindTime = 7,
};

} // namespace nuv::excel::xlsstream
