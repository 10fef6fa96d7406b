// SPDX-License-Identifier: MIT
// What the tool keeps for the whole process: its one reader and the transfer buffer
// that every probe and every cut reads into, from the buffer's first byte.
#ifndef D88CUT_TOOL_STATE_H
#define D88CUT_TOOL_STATE_H

#include <cstdint>

#include "d88/d88image.h"

constexpr std::int32_t kTransferBufferSize = 0x50000;  // 327,680 bytes

extern D88Image toolImage;
extern std::uint8_t transferBuffer[kTransferBufferSize];

// Output files of this run that could not be written; any makes the exit status 1.
extern int failedWrites;

// Reads of the image that failed in this run (as against its end); any makes the exit
// status 1.
extern int failedReads;

// What became of each disk of the image, kept for the account that a terminal gets
// after the run: a few bytes a disk, set as the disks are cut.
enum class DiskOutcome : std::uint8_t {
    Cut,            // its kind was settled and its plan ran
    NotRecognised,  // no signature matched
    ReadFailed,     // its header or a signature sector could not be read
    NotLookedAt,    // behind the first disk, under a DiskNo.
};

struct DiskAccount {
    DiskOutcome outcome;
    std::uint8_t kind;             // the kind it was cut as
    std::uint16_t filesNotOnDisk;  // bit i: file i of the plan, its first sector missing
};

extern DiskAccount diskAccounts[D88Image::kMaxDisks];

// Output files of this run that were written in full.
extern int writtenFiles;

#endif
