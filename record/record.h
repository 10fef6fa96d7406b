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
//   8 bytes   the record's whole size, these 8 bytes included
// A record that breaks any of these rules is damaged, and nothing of it is trusted. The
// files' bytes carry no check of their own: a changed byte there can only make a put
// see a conflict or a cut keep a file beside that it could have replaced, never put a
// byte that is no edit, so the record costs a cut one copy of the files and no more.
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
// and its end.
constexpr std::size_t kMaxRecordBytes =
    12 + static_cast<std::size_t>(kMaxRecordEntries) * (16 + kLongestRunBytes) + 8;

// Reads a record from its bytes: Valid and its entries, or Damaged with none.
void ParseRecord(const std::uint8_t* bytes, std::size_t size, Record& record);

// The entry of `name`, or null.
const Entry* FindEntry(const Record& record, const char* name);

// The place of a planned name among the plans' files, 0 to kPlanSlots - 1 (a disk
// kind's plan after another's), or -1 for a name that no plan holds; with its planned
// size and its disk's kind.
constexpr int kPlanSlots = (kLastDiskKind - kFirstDiskKind + 1) * kMaxPlanFiles;
int PlanSlot(const char* name, std::int32_t* size = nullptr, int* kind = nullptr);

// A record formed entry by entry in the caller's buffer (room for kMaxRecordBytes), each
// file's bytes copied once, straight into their place.
struct RecordWriter {
    std::uint8_t* out;
    std::size_t room;
    std::size_t length;
    int count;
    // Each slot's entry: its place in `out` (-1 for none yet), and what its header
    // says, written once, by FinishRecord (the name is the slot's, by the plans).
    std::int32_t at[kPlanSlots];
    std::uint8_t kind[kPlanSlots];
    std::uint8_t diskNo[kPlanSlots];
    std::int32_t size[kPlanSlots];
    bool gaps;  // an entry was taken again elsewhere: its first place is a gap
};
// The room of a writer's buffer for a cut: every planned file of up to 127 disks read in
// place one after the other (an image of 64 disks of the largest kind, and the image that
// crosses them), closed up at the end.
constexpr std::size_t kMaxRecordRunRoom = 127 * kMaxPlanFiles * (16 + kLongestRunBytes) + 8;

// `room` bytes at `out`: at least kMaxRecordBytes.
void StartRecord(RecordWriter& writer, std::uint8_t* out, std::size_t room = kMaxRecordBytes);

// Sets the entry of the planned name at `slot`, its bytes copied (a second time, in the
// place of the first).
void PutEntry(RecordWriter& writer, int slot, int kind, int diskNo, const std::uint8_t* bytes,
              std::int32_t size);

// True when the slot has an entry.
inline bool HasEntry(const RecordWriter& writer, int slot)
{
    return writer.at[slot] >= 0;
}

// Room at the end of the record for the next entry's run, read there in place: where
// a run of `offset + size` bytes is read so that its file's bytes land where the entry's
// bytes go (`offset` at most the entry's header, 16 bytes, which the run's first bytes
// then pass over), or null when it does not fit. CommitEntry then takes the entry; an
// entry not committed leaves the record as it was.
std::uint8_t* ReserveRun(RecordWriter& writer, std::int32_t offset, std::int32_t size);

// Takes the bytes that the last ReserveRun's run put in place as the entry of `slot` (a
// second time, the first entry's place is left for FinishRecord to close up): true
// when `bytes` are those bytes; false, nothing taken, for any others.
bool CommitEntry(RecordWriter& writer, int slot, int kind, int diskNo, const std::uint8_t* bytes,
                 std::int32_t size);

// Adds the entries of `earlier` for the slots that have none yet: what a run did not
// write stays as the earlier record held it.
void KeepOtherEntries(RecordWriter& writer, const Record& earlier);

// Ends the record; its size in bytes.
std::size_t FinishRecord(RecordWriter& writer);

// The one DiskNo. that the entries cut under a DiskNo. were cut under: 0 when there are
// none, or when two of them differ.
int CommonDiskNo(const Record& record);

}  // namespace d88record

#endif
