// The extraction plans: for each kind of game disk, the files that lie at fixed sector
// runs on it, and the cutting of one such run into a file of the current directory.
#ifndef D88CUT_EXTRACTION_H
#define D88CUT_EXTRACTION_H

#include <cstdint>

#include "tool/disk_kind.h"

// One output file: the run of 256-byte sectors from (track, c, h, r, n) that holds
// it, and the slice of that run that the file is.
struct Cut {
    const char* name;
    std::int32_t track, c, h, r, n;
    std::int32_t offset;  // bytes at the start of the run that are not written
    std::int32_t size;    // bytes written
};

// One file of a map disk; its name is the row's position in the table.
// C is track / 2, H is track % 2, N is 1 and the offset 0. A sector of 0 ends the table.
struct MapExtent {
    std::int32_t track;
    std::int32_t sector;
    std::int32_t size;
};

// Reads the run into the transfer buffer and writes bytes offset to offset + size - 1
// of it to the file `name`. False when the run's first sector cannot be read (nothing
// printed, no file touched) or when the file cannot be written (reported, and no
// partial file left behind).
bool CutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
             std::int32_t r, std::int32_t n, std::int32_t offset, std::int32_t size);

// Cuts every file of the kind's plan out of the current disk, in the plan's order.
void RunExtractionPlan(DiskKind kind);

#endif
