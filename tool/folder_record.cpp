// SPDX-License-Identifier: MIT
#include "tool/folder_record.h"

#include <cstring>

#include "record/record.h"
#include "tool/messages.h"
#include "tool/output_file.h"

namespace {

using d88record::Record;
using d88record::RecordState;

// The record as the folder held it at the run's first write, and the one the run
// forms: each file written copied straight into its place, the earlier record's other
// entries added at the end.
Record before;
d88record::RecordWriter after;
bool started = false;
// Room for the record, and for every run read in place into it (see RunInRecord).
std::uint8_t recordBytes[d88record::kMaxRecordRunRoom];

// Said as the archives' messages are: copied onto the stack where it is said, so that no
// table of their texts stands in the program's data for every run to relocate.
#define D88CUT_SAY(message, ...)          \
    do {                                  \
        const Message said_ = (message);  \
        WriteMessage(said_, __VA_ARGS__); \
    } while (false)

// Reads the record at the run's first write: absent (or the image itself, which is no
// record of this folder), valid, or damaged and said so. Only a record that stands
// costs a parse.
void ReadRecord()
{
    started = true;
    before.count = 0;
    std::int64_t size = 0;
    switch (ReadEntry(d88record::kRecordName, recordBytes, sizeof recordBytes, size)) {
        case Existing::Absent:
            before.state = RecordState::Absent;
            break;
        case Existing::Read:
            if (IsImageAtName(d88record::kRecordName)) {
                before.state = RecordState::Absent;
            } else if (size <= static_cast<std::int64_t>(sizeof recordBytes)) {
                d88record::ParseRecord(recordBytes, static_cast<std::size_t>(size), before);
            } else {
                before.state = RecordState::Damaged;
            }
            break;
        default:
            before.state = RecordState::Damaged;
            break;
    }
    if (before.state == RecordState::Damaged) {
        D88CUT_SAY(kRecordDamagedMessage, d88record::kRecordName);
    }
    d88record::StartRecord(after, recordBytes, sizeof recordBytes);
}

}  // namespace

void StartFolderRecord()
{
    started = false;
}

std::uint8_t* RunInRecord(const Cut& cut, std::uint8_t* buffer)
{
    if (!started) {
        ReadRecord();
    }
    std::uint8_t* place = d88record::ReserveRun(after, cut.offset, cut.size);
    return place != nullptr ? place : buffer;
}

bool WriteCutFile(const char* name, int slot, const std::uint8_t* bytes, std::int32_t size,
                  int kind, int diskNo)
{
    if (!started) {
        ReadRecord();
    }
    // A file this run wrote is no edit: several disks of one kind leave the last one's.
    // A folder without a record is one that no cut of this version wrote: its files are
    // replaced, as they always were.
    const bool again = d88record::HasEntry(after, slot);
    bool ok = false;
    if (again || before.state == RecordState::Absent) {
        ok = ReplaceOutputFile(name, bytes, size);
    } else {
        const d88record::Entry* entry =
            before.state == RecordState::Valid ? d88record::FindEntry(before, name) : nullptr;
        char kept[64];
        const KeptWrite result = ReplaceOutputFileKeeping(
            name, bytes, size, entry != nullptr && entry->size == size ? entry->bytes : nullptr,
            kept, sizeof kept);
        if (result == KeptWrite::Kept || result == KeptWrite::KeptNotWritten) {
            D88CUT_SAY(kKeptMessage, name, kept);
        }
        ok = result == KeptWrite::Written || result == KeptWrite::Kept;
    }
    // The bytes that the run read in place into the record are taken as they lie;
    // others are copied in.
    if (ok && !d88record::CommitEntry(after, slot, kind, diskNo, bytes, size)) {
        d88record::PutEntry(after, slot, kind, diskNo, bytes, size);
    }
    return ok;
}

bool FinishFolderRecord()
{
    if (!started || after.count == 0 || IsImageAtName(d88record::kRecordName)) {
        return true;
    }
    // The earlier record's entries for the names this run did not write stay.
    if (before.state == RecordState::Valid) {
        d88record::KeepOtherEntries(after, before);
    }
    const std::size_t size = d88record::FinishRecord(after);
    if (!ReplaceOutputFile(d88record::kRecordName, recordBytes, static_cast<std::int32_t>(size))) {
        WriteMessage(kWriteFailedMessage, d88record::kRecordName);
        return false;
    }
    return true;
}
