// SPDX-License-Identifier: MIT
// The vocabulary of the D88 format, in one place for the reader and every program
// that names what an image holds: where the fields of a disk header and of a sector
// record lie, and the values that its bytes take, with their names.
#ifndef D88_D88FORMAT_H
#define D88_D88FORMAT_H

#include <cstddef>
#include <cstdint>

namespace d88format {

// The 688-byte disk header (672 in some older writers, whose track table is shorter).
constexpr int kDiskNameField = 0x00;  // 16 bytes of name, often Shift_JIS, then a NUL
constexpr int kDiskNameBytes = 16;
constexpr int kWriteProtectField = 0x1A;
constexpr int kMediaTypeField = 0x1B;
constexpr int kDiskSizeField = 0x1C;    // 32 bits, little-endian: header and tracks
constexpr int kTrackTableField = 0x20;  // 164 entries of 32 bits: track offsets in the disk
constexpr int kDiskHeaderBytes = 688;
constexpr int kShortDiskHeaderBytes = 672;

// The 16-byte header of a sector record.
constexpr int kRecordCField = 0;
constexpr int kRecordHField = 1;
constexpr int kRecordRField = 2;
constexpr int kRecordNField = 3;
constexpr int kRecordSectorCountField = 4;  // 16 bits: the records of the track
constexpr int kRecordDensityField = 6;
constexpr int kRecordDeletedMarkField = 7;
constexpr int kRecordStatusField = 8;
constexpr int kRecordDataSizeField = 14;  // 16 bits: the data bytes behind the header
constexpr int kRecordHeaderBytes = 16;

// A byte's value and its name, for the tables below.
struct Named {
    std::uint8_t value;
    const char* name;
};

// The media types that D88 writers store.
constexpr Named kMediaTypes[] = {
    {0x00, "2D"}, {0x10, "2DD"}, {0x20, "2HD"}, {0x30, "1D"}, {0x40, "1DD"},
};

// The write-protect byte: 0x00 writable, 0x10 protected.
constexpr Named kWriteProtect[] = {{0x00, "no"}, {0x10, "yes"}};

// The floppy controller's status that a record carries.
constexpr std::uint8_t kStatusNormal = 0x00;
constexpr std::uint8_t kStatusDeletedData = 0x10;
constexpr std::uint8_t kStatusIdCrcError = 0xA0;
constexpr std::uint8_t kStatusDataCrcError = 0xB0;
constexpr std::uint8_t kStatusNoAddressMark = 0xE0;
constexpr std::uint8_t kStatusNoDataMark = 0xF0;
constexpr Named kStatuses[] = {
    {kStatusNormal, "normal"},
    {kStatusDeletedData, "deleted data"},
    {kStatusIdCrcError, "ID CRC error"},
    {kStatusDataCrcError, "data CRC error"},
    {kStatusNoAddressMark, "no address mark"},
    {kStatusNoDataMark, "no data mark"},
};

// The density byte.
constexpr Named kDensities[] = {{0x00, "double density"}, {0x40, "single density"}};

// The deleted-data address mark byte.
constexpr std::uint8_t kDeletedMark = 0x10;
constexpr Named kDeletedMarks[] = {{0x00, "none"}, {kDeletedMark, "deleted"}};

// The name of `value` in `table`, or null when the table has none.
template <std::size_t count>
constexpr const char* NameOf(const Named (&table)[count], std::uint8_t value)
{
    for (const Named& entry : table) {
        if (entry.value == value) {
            return entry.name;
        }
    }
    return nullptr;
}

}  // namespace d88format

#endif
