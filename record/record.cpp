// SPDX-License-Identifier: MIT
#include "record/record.h"

#include <cstring>

namespace d88record {

namespace {

constexpr std::uint8_t kMagic[8] = {'D', '8', '8', 'B', 'A', 'S', 'E', 0x1A};
constexpr std::uint8_t kVersion = 1;
// Eight magic bytes, version, entry count and two zeros make 12. The header file's kMaxRecordBytes
// spells this size and the two below as plain numbers, so they must change together.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntryHeaderSize = 16;
constexpr std::size_t kEndSize = 8;

// Built byte by byte because an entry can start at any offset. Each byte is widened before its
// shift, so a top byte of 0x80 or more never lands in a signed int's sign bit.
std::uint32_t Le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t Le64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(Le32(p)) | static_cast<std::uint64_t>(Le32(p + 4)) << 32;
}

void PutLe(std::uint8_t* p, std::uint64_t value, int count)
{
    for (int i = 0; i < count; ++i) {
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// The name of an entry's 8 bytes: printable ASCII, then zeros to the end; copied into
// `out` with its null.
bool ReadName(const std::uint8_t* field, char* out)
{
    int length = 0;
    while (length < 8 && field[length] != 0) {
        if (field[length] < 0x21 || field[length] > 0x7E) {
            return false;
        }
        out[length] = static_cast<char>(field[length]);
        ++length;
    }
    if (length == 0 || length == 8) {
        return false;  // the longest planned name has 6 letters: 8 leaves no null
    }
    // A byte after the first null makes the name bad, so each name has one stored form.
    for (int i = length; i < 8; ++i) {
        if (field[i] != 0) {
            return false;
        }
        out[i] = '\0';
    }
    return true;
}

// With count at 0, FindEntry, CommonDiskNo and KeepOtherEntries find nothing, even where some
// entries were already filled in.
void Damaged(Record& record)
{
    record.state = RecordState::Damaged;
    record.count = 0;
}

}  // namespace

// The outputs are written only on a match. If two plans hold the name, the lower kind wins. The
// third file of the second kind gets kMaxPlanFiles + 2, which FinishRecord turns back by division
// and remainder.
int PlanSlot(const char* name, std::int32_t* size, int* kind)
{
    for (int k = kFirstDiskKind; k <= kLastDiskKind; ++k) {
        PlanRoom room;
        const Cut* files = ListPlan(k, room);
        for (int i = 0; files[i].name != nullptr; ++i) {
            if (std::strcmp(files[i].name, name) == 0) {
                if (size != nullptr) {
                    *size = files[i].size;
                }
                if (kind != nullptr) {
                    *kind = k;
                }
                return (k - kFirstDiskKind) * kMaxPlanFiles + i;
            }
        }
    }
    return -1;
}

void ParseRecord(const std::uint8_t* bytes, std::size_t size, Record& record)
{
    record.count = 0;
    // The size test comes first, as the later ones read bytes 8 to 11 and the last 8. The least
    // that passes is 20 bytes, a record with no entries.
    if (size < kHeaderSize + kEndSize || size > kMaxRecordBytes ||
        std::memcmp(bytes, kMagic, sizeof kMagic) != 0 || bytes[8] != kVersion || bytes[10] != 0 ||
        bytes[11] != 0 || bytes[9] > kMaxRecordEntries || Le64(bytes + size - kEndSize) != size) {
        Damaged(record);
        return;
    }
    const int count = bytes[9];
    const std::size_t end = size - kEndSize;
    std::size_t at = kHeaderSize;
    for (int e = 0; e < count; ++e) {
        // `at` never passes `end`, so this unsigned subtraction can't wrap.
        if (end - at < kEntryHeaderSize) {
            Damaged(record);
            return;
        }
        Entry& entry = record.entries[e];
        const std::uint8_t* field = bytes + at;
        std::int32_t planned = 0;
        const std::uint32_t entrySize = Le32(field + 12);
        // The order matters: ReadName ends the name with a null before PlanSlot compares it, and
        // PlanSlot sets `planned` before the size is checked against it. FindEntry sees only the
        // entries before this one, since count is still e, so a hit is a duplicate.
        if (!ReadName(field, entry.name) || PlanSlot(entry.name, &planned) < 0 ||
            field[8] < kFirstDiskKind || field[8] > kLastDiskKind || field[9] > kLastDiskKind ||
            field[10] != 0 || field[11] != 0 || entrySize != static_cast<std::uint32_t>(planned) ||
            end - at - kEntryHeaderSize < entrySize || FindEntry(record, entry.name) != nullptr) {
            Damaged(record);
            return;
        }
        entry.kind = field[8];
        entry.diskNo = field[9];
        entry.size = planned;
        // Fits as long as no planned size exceeds kLongestRunBytes, since entrySize equals the
        // planned size here.
        std::memcpy(entry.bytes, field + kEntryHeaderSize, entrySize);
        at += kEntryHeaderSize + entrySize;
        record.count = e + 1;
    }
    // Bytes left between the last entry and the end field also spoil the record.
    if (at != end) {
        Damaged(record);
        return;
    }
    record.state = RecordState::Valid;
}

const Entry* FindEntry(const Record& record, const char* name)
{
    for (int e = 0; e < record.count; ++e) {
        if (std::strcmp(record.entries[e].name, name) == 0) {
            return &record.entries[e];
        }
    }
    return nullptr;
}

// The header's 12 bytes are skipped now and filled by FinishRecord, once the count is known. The
// kind, diskNo and size arrays stay unset, to be read only where `at` is not -1.
void StartRecord(RecordWriter& writer, std::uint8_t* out, std::size_t room)
{
    writer.out = out;
    writer.room = room;
    writer.length = kHeaderSize;
    writer.count = 0;
    writer.gaps = false;
    for (std::int32_t& at : writer.at) {
        at = -1;
    }
}

namespace {

void NoteEntry(RecordWriter& writer, int slot, int kind, int diskNo, std::int32_t size)
{
    writer.kind[slot] = static_cast<std::uint8_t>(kind);
    writer.diskNo[slot] = static_cast<std::uint8_t>(diskNo);
    writer.size[slot] = size;
}

}  // namespace

// The slot must not be -1, and the caller answers for the room. A second put must have the first
// one's size, because the next entry may lie directly behind.
void PutEntry(RecordWriter& writer, int slot, int kind, int diskNo, const std::uint8_t* bytes,
              std::int32_t size)
{
    if (writer.at[slot] < 0) {
        writer.at[slot] = static_cast<std::int32_t>(writer.length);
        writer.length += kEntryHeaderSize + static_cast<std::size_t>(size);
        ++writer.count;
    }
    NoteEntry(writer, slot, kind, diskNo, size);
    std::memcpy(writer.out + writer.at[slot] + kEntryHeaderSize, bytes,
                static_cast<std::size_t>(size));
}

std::uint8_t* ReserveRun(RecordWriter& writer, std::int32_t offset, std::int32_t size)
{
    // The end field's 8 bytes are counted in, so FinishRecord has room for it. With length 12,
    // offset 4 and size 100, 124 bytes must be free; the run starts at 24 and its file at 28.
    if (offset < 0 || offset > static_cast<std::int32_t>(kEntryHeaderSize) ||
        writer.room - writer.length <
            kEntryHeaderSize + static_cast<std::size_t>(size) + kEndSize) {
        return nullptr;
    }
    return writer.out + writer.length + kEntryHeaderSize - static_cast<std::size_t>(offset);
}

bool CommitEntry(RecordWriter& writer, int slot, int kind, int diskNo, const std::uint8_t* bytes,
                 std::int32_t size)
{
    // Any entry added since the reservation has moved `length`, so an outdated pointer fails here.
    if (bytes != writer.out + writer.length + kEntryHeaderSize) {
        return false;
    }
    if (writer.at[slot] >= 0) {
        writer.gaps = true;  // the earlier entry's place is closed up at the end
    } else {
        ++writer.count;
    }
    writer.at[slot] = static_cast<std::int32_t>(writer.length);
    writer.length += kEntryHeaderSize + static_cast<std::size_t>(size);
    NoteEntry(writer, slot, kind, diskNo, size);
    return true;
}

void KeepOtherEntries(RecordWriter& writer, const Record& earlier)
{
    for (int e = 0; e < earlier.count; ++e) {
        const Entry& entry = earlier.entries[e];
        const int slot = PlanSlot(entry.name);
        // The slot is tested first because HasEntry uses it as an index.
        if (slot >= 0 && !HasEntry(writer, slot)) {
            PutEntry(writer, slot, entry.kind, entry.diskNo, entry.bytes, entry.size);
        }
    }
}

std::size_t FinishRecord(RecordWriter& writer)
{
    // The entries in the order of their places; where one was taken again, the places
    // it left are closed up, each entry moved down behind the one before it.
    int order[kPlanSlots];
    int live = 0;
    for (int slot = 0; slot < kPlanSlots; ++slot) {
        if (writer.at[slot] >= 0) {
            // Insertion sort by place: slots 0, 1 and 2 at 500, 12 and 200 give the order 1, 2, 0.
            int k = live++;
            for (; k > 0 && writer.at[order[k - 1]] > writer.at[slot]; --k) {
                order[k] = order[k - 1];
            }
            order[k] = slot;
        }
    }
    std::size_t to = kHeaderSize;
    PlanRoom room;
    const Cut* files = nullptr;
    int listedKind = 0;
    for (int k = 0; k < live; ++k) {
        const int slot = order[k];
        const std::size_t length = kEntryHeaderSize + static_cast<std::size_t>(writer.size[slot]);
        // Going up by place, an entry only moves down, never over one still to be moved. If A at
        // 12 is taken again at 212 behind B at 112, each 100 long, B moves to 12 and A to 112, and
        // the entries end at 212.
        if (writer.gaps && static_cast<std::size_t>(writer.at[slot]) != to) {
            std::memmove(writer.out + to, writer.out + writer.at[slot], length);
            writer.at[slot] = static_cast<std::int32_t>(to);
        }
        std::uint8_t* entry = writer.out + to;
        // Must follow the move. It clears what a run's leading bytes left here, and supplies the
        // name's padding and the two zero bytes.
        std::memset(entry, 0, kEntryHeaderSize);
        const int kind = kFirstDiskKind + slot / kMaxPlanFiles;
        if (kind != listedKind) {
            files = ListPlan(kind, room);
            listedKind = kind;
        }
        const char* name = files[slot % kMaxPlanFiles].name;
        std::memcpy(entry, name, std::strlen(name));
        entry[8] = writer.kind[slot];
        entry[9] = writer.diskNo[slot];
        PutLe(entry + 12, static_cast<std::uint32_t>(writer.size[slot]), 4);
        to += length;
    }
    // The writer now matches the closed-up buffer, so a later entry would overwrite the end field
    // and need another FinishRecord.
    writer.length = to;
    writer.gaps = false;
    std::memcpy(writer.out, kMagic, sizeof kMagic);
    writer.out[8] = kVersion;
    writer.out[9] = static_cast<std::uint8_t>(writer.count);
    writer.out[10] = 0;
    writer.out[11] = 0;
    const std::size_t size = writer.length + kEndSize;
    PutLe(writer.out + writer.length, size, 8);
    return size;
}

int CommonDiskNo(const Record& record)
{
    // Zero entries are passed over: 0, 3, 0, 3 gives 3, while 3, 0, 5 gives 0.
    int common = 0;
    for (int e = 0; e < record.count; ++e) {
        const int diskNo = record.entries[e].diskNo;
        if (diskNo != 0 && common != 0 && diskNo != common) {
            return 0;
        }
        common = diskNo != 0 ? diskNo : common;
    }
    return common;
}

}  // namespace d88record
