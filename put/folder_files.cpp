// SPDX-License-Identifier: MIT
#include "put/folder_files.h"

#include <cstring>

#include "put/directory_file.h"
#include "tool/output_file.h"

// Gathers what the current directory holds for the plan: first the record, then the file at each
// planned name. ReadFolderFile looks entries up in the record that ReadFolderRecord filled, so the
// record has to be read first. A file that can be read gets its age against the image and, if a
// record entry fits, its base bytes, and is then handed to JudgeFile.
void ReadFolderRecord(const char* imagePath, d88record::Record& record, std::uint8_t* buffer,
                      std::size_t room)
{
    // Cleared first, so the paths that never parse leave no entries behind.
    record.count = 0;
    std::int64_t size = 0;
    switch (ReadEntry(d88record::kRecordName, buffer, room, size)) {
        case Existing::Absent:
            record.state = d88record::RecordState::Absent;
            return;
        case Existing::Read:
            // When the record's name leads to the image itself, the image is not parsed as a
            // record.
            if (SameFiles(d88record::kRecordName, imagePath)) {
                record.state = d88record::RecordState::Absent;
                return;
            }
            if (size <= static_cast<std::int64_t>(room)) {
                d88record::ParseRecord(buffer, static_cast<std::size_t>(size), record);
                return;
            }
            break;
        default:
            break;
    }
    record.state = d88record::RecordState::Damaged;
}

void ReadFolderFile(PutFile& file, const d88::Image::FileFacts& image,
                    const d88record::Record& record, int forcedKind, bool forced)
{
    std::int64_t size = 0;
    std::int64_t got = 0;
    FileTime time = {};
    // With a cut size of 100, a file of 120 bytes is judged by 120; one of 100 that grew while
    // being read is judged by 101.
    switch (ReadRegularFile(file.name, file.fileBytes, file.cut.size, size, got, time)) {
        case DirectoryFileOutcome::Absent:
            return;
        case DirectoryFileOutcome::NotRegular:
            file.problems |= kNotRegular;
            file.state = PutState::Refused;
            return;
        case DirectoryFileOutcome::Failed:
            file.problems |= kUnreadable;
            file.state = PutState::Refused;
            return;
        case DirectoryFileOutcome::Read:
            break;
    }
    file.forced = forced;
    // Stays false when the image has no time to compare with.
    file.newer = image.timed && ComparesNewer(time.seconds, time.nanoseconds, time.wholeSeconds,
                                              image.seconds, image.nanoseconds, image.wholeSeconds);
    const d88record::Entry* entry = record.state == d88record::RecordState::Valid
                                        ? d88record::FindEntry(record, file.name)
                                        : nullptr;
    // The size must match because the copy below takes its length from the entry.
    if (entry != nullptr && entry->size == file.cut.size && entry->kind == file.kind &&
        entry->diskNo == forcedKind) {
        file.based = true;
        std::memcpy(file.baseBytes, entry->bytes, static_cast<std::size_t>(entry->size));
    }
    // A wrong size is refused at once, whatever the file's length; one that changed
    // while it was read, by what was read.
    JudgeFile(file, size != file.cut.size ? size : got);
}
