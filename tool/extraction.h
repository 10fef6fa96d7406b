// SPDX-License-Identifier: MIT
// What the tool does with one disk of its reader: settle the disk's kind, say so, and
// cut each file of that kind's plan into the current directory.
#ifndef D88CUT_EXTRACTION_H
#define D88CUT_EXTRACTION_H

#include <cstdint>

#include "game/disk_kind.h"
#include "game/recognition.h"
#include "tool/tool_state.h"

// What became of one file of a plan.
enum class CutOutcome {
    Written,
    NotOnDisk,   // the run's first sector is not on the disk: nothing said, nothing touched
    NotWritten,  // a read of the image failed inside the run, or the file could not be written
};

// Reads the run into the transfer buffer and writes bytes offset to offset + size - 1
// of it to the file `name`, which replaces what stood at that name only once it is
// written in full. A failed read inside the run and a file that cannot be written are
// reported, and what stood at the name stays as it was. A file cut from records that
// the image marks with a read error is written as stored, and reported after it is
// written.
CutOutcome CutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
                   std::int32_t r, std::int32_t n, std::int32_t offset, std::int32_t size);

// Cuts every file of the kind's plan out of the current disk, in the plan's order;
// returns the files whose first sector is not on the disk, file i as bit i.
std::uint16_t RunExtractionPlan(DiskKind kind);

// The two steps of taking a disk as d88cut takes it, which d88put takes the same way.
// SelectDiskAsCut makes disk `index` of `image` current with the sector range of the
// plans' runs; false, with the message written, when its header could not be read.
// IdentifyDiskAsCut settles its kind as IdentifyDisk does, with the message written
// when a probe's read failed (Recognition::readFailed).
bool SelectDiskAsCut(D88Image& image, int index);
Recognition IdentifyDiskAsCut(D88Image& image, std::uint8_t* buffer, int forcedKind);

// Identifies the current disk of the tool's reader, writes the kind's recognition
// message and runs its extraction plan; a disk that cannot be placed is skipped
// without a word, unless a probe's read failed, which is reported. Returns what became
// of the disk, for the account that a terminal gets after the run.
DiskAccount RecognizeDisk(int forcedKind);

#endif
