// SPDX-License-Identifier: MIT
// The folder's record, `.d88base`: every planned file as it was last cut or put in this
// folder (its bytes, the kind of disk it came from, the DiskNo. it was taken under),
// kept by name. d88cut writes it beside the files it cuts; d88put reads it to tell an
// edit (a byte that differs from the record) from a byte that the image changed since
// (a byte that the record and the file share), whatever the files' and the image's
// times say. It holds nothing of the image's name, path or time.
//
// The format, in the order of its bytes (numbers little-endian):
//   8 bytes   "D88BASE" and 0x1A
//   1 byte    the format's version, 1
//   1 byte    the number of entries, at most kMaxRecordEntries
//   2 bytes   0
//   for each entry, in any order, no name twice:
//     8 bytes   the planned file's name, ASCII, 0-padded
//     1 byte    the kind of disk it was cut from (1 to 6, as DiskNo. counts)
//     1 byte    the DiskNo. it was cut under, 0 for none
//     2 bytes   0
//     4 bytes   its size, the planned size of that name
//     the file's bytes
//   8 bytes   FNV-1a (64 bits) of every byte before it
// A record that breaks any of these rules is damaged, and nothing of it is trusted.
#ifndef D88RECORD_RECORD_H
#define D88RECORD_RECORD_H

#include <cstddef>
#include <cstdint>

#include "game/plans.h"

namespace d88record {

// The record's name in the folder.
constexpr char kRecordName[] = ".d88base";

// One entry a planned name: the six plans name 31 files.
constexpr int kMaxRecordEntries = 32;

struct Entry {
    char name[8];
    std::uint8_t kind;
    std::uint8_t diskNo;
    std::int32_t size;
    std::uint8_t bytes[kLongestRunBytes];
};

enum class RecordState : std::uint8_t {
    Absent,   // no record in the folder (or it is the image itself)
    Valid,    // read whole, every rule kept
    Damaged,  // there, but not a record by the rules above, or not readable
};

struct Record {
    RecordState state;
    int count;
    Entry entries[kMaxRecordEntries];
};

// The most bytes a record can take: its header, every entry at the longest run's size,
// and its check.
constexpr std::size_t kMaxRecordBytes =
    12 + static_cast<std::size_t>(kMaxRecordEntries) * (16 + kLongestRunBytes) + 8;

// Reads a record from its bytes: Valid and its entries, or Damaged with none.
void ParseRecord(const std::uint8_t* bytes, std::size_t size, Record& record);

// The record's bytes into `out` (room for kMaxRecordBytes); their count.
std::size_t FormRecord(const Record& record, std::uint8_t* out);

// The entry of `name`, or null.
const Entry* FindEntry(const Record& record, const char* name);

// Sets the entry of `name` (replacing any earlier one): false when the record is full.
bool SetEntry(Record& record, const char* name, int kind, int diskNo, const std::uint8_t* bytes,
              std::int32_t size);

// The planned size of `name` and its disk's kind, in `size` and `kind`; false for a name
// that no plan holds.
bool PlannedName(const char* name, std::int32_t& size, int& kind);

// The one DiskNo. that the entries cut under a DiskNo. were cut under: 0 when there are
// none, or when two of them differ.
int CommonDiskNo(const Record& record);

}  // namespace d88record

#endif
