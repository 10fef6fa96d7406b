// SPDX-License-Identifier: MIT
#include "record/record.h"

#include <cstring>

namespace d88record {

namespace {

constexpr std::uint8_t kMagic[8] = {'D', '8', '8', 'B', 'A', 'S', 'E', 0x1A};
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntryHeaderSize = 16;
constexpr std::size_t kCheckSize = 8;

std::uint64_t Fnv1a(const std::uint8_t* bytes, std::size_t size)
{
    std::uint64_t hash = 0xCBF29CE484222325ull;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    }
    return hash;
}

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
    for (int i = length; i < 8; ++i) {
        if (field[i] != 0) {
            return false;
        }
        out[i] = '\0';
    }
    return true;
}

void Damaged(Record& record)
{
    record.state = RecordState::Damaged;
    record.count = 0;
}

}  // namespace

bool PlannedName(const char* name, std::int32_t& size, int& kind)
{
    for (int k = kFirstDiskKind; k <= kLastDiskKind; ++k) {
        PlanRoom room;
        const Cut* files = ListPlan(k, room);
        for (int i = 0; files[i].name != nullptr; ++i) {
            if (std::strcmp(files[i].name, name) == 0) {
                size = files[i].size;
                kind = k;
                return true;
            }
        }
    }
    return false;
}

void ParseRecord(const std::uint8_t* bytes, std::size_t size, Record& record)
{
    record.count = 0;
    if (size < kHeaderSize + kCheckSize || size > kMaxRecordBytes ||
        std::memcmp(bytes, kMagic, sizeof kMagic) != 0 || bytes[8] != kVersion || bytes[10] != 0 ||
        bytes[11] != 0 || bytes[9] > kMaxRecordEntries ||
        Fnv1a(bytes, size - kCheckSize) != Le64(bytes + size - kCheckSize)) {
        Damaged(record);
        return;
    }
    const int count = bytes[9];
    const std::size_t end = size - kCheckSize;
    std::size_t at = kHeaderSize;
    for (int e = 0; e < count; ++e) {
        if (end - at < kEntryHeaderSize) {
            Damaged(record);
            return;
        }
        Entry& entry = record.entries[e];
        const std::uint8_t* field = bytes + at;
        std::int32_t planned = 0;
        int plannedKind = 0;
        const std::uint32_t entrySize = Le32(field + 12);
        if (!ReadName(field, entry.name) || !PlannedName(entry.name, planned, plannedKind) ||
            field[8] < kFirstDiskKind || field[8] > kLastDiskKind || field[9] > kLastDiskKind ||
            field[10] != 0 || field[11] != 0 || entrySize != static_cast<std::uint32_t>(planned) ||
            end - at - kEntryHeaderSize < entrySize || FindEntry(record, entry.name) != nullptr) {
            Damaged(record);
            return;
        }
        entry.kind = field[8];
        entry.diskNo = field[9];
        entry.size = planned;
        std::memcpy(entry.bytes, field + kEntryHeaderSize, entrySize);
        at += kEntryHeaderSize + entrySize;
        record.count = e + 1;
    }
    if (at != end) {
        Damaged(record);
        return;
    }
    record.state = RecordState::Valid;
}

std::size_t FormRecord(const Record& record, std::uint8_t* out)
{
    std::memcpy(out, kMagic, sizeof kMagic);
    out[8] = kVersion;
    out[9] = static_cast<std::uint8_t>(record.count);
    out[10] = 0;
    out[11] = 0;
    std::size_t at = kHeaderSize;
    for (int e = 0; e < record.count; ++e) {
        const Entry& entry = record.entries[e];
        std::memset(out + at, 0, kEntryHeaderSize);
        std::memcpy(out + at, entry.name, std::strlen(entry.name));
        out[at + 8] = entry.kind;
        out[at + 9] = entry.diskNo;
        PutLe(out + at + 12, static_cast<std::uint32_t>(entry.size), 4);
        std::memcpy(out + at + kEntryHeaderSize, entry.bytes, static_cast<std::size_t>(entry.size));
        at += kEntryHeaderSize + static_cast<std::size_t>(entry.size);
    }
    PutLe(out + at, Fnv1a(out, at), 8);
    return at + kCheckSize;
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

bool SetEntry(Record& record, const char* name, int kind, int diskNo, const std::uint8_t* bytes,
              std::int32_t size)
{
    Entry* entry = const_cast<Entry*>(FindEntry(record, name));
    if (entry == nullptr) {
        if (record.count == kMaxRecordEntries) {
            return false;
        }
        entry = &record.entries[record.count++];
        std::memset(entry->name, 0, sizeof entry->name);
        std::strncpy(entry->name, name, sizeof entry->name - 1);
    }
    entry->kind = static_cast<std::uint8_t>(kind);
    entry->diskNo = static_cast<std::uint8_t>(diskNo);
    entry->size = size;
    std::memcpy(entry->bytes, bytes, static_cast<std::size_t>(size));
    return true;
}

int CommonDiskNo(const Record& record)
{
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
