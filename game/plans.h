// SPDX-License-Identifier: MIT
// The extraction plans: for each of the six game disks, the files that lie at fixed
// sector runs on it, in the order in which d88cut writes them. Constants only; the
// cutting itself is the tool's.
#ifndef D88GAME_PLANS_H
#define D88GAME_PLANS_H

#include <cstdint>

#include "game/disk_kind.h"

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

// A file of a plan as the cutter needs it, map files with their names formed.
struct PlannedFile {
    char name[16];
    std::int32_t track, c, h, r, n;
    std::int32_t offset;
    std::int32_t size;
};

// The most files that any plan holds.
constexpr std::int32_t kMaxPlanFiles = 8;

// Fills `files` (room for kMaxPlanFiles) with the kind's plan in order; the result is
// the number of files, 0 for a number that names no kind.
std::int32_t ListPlan(int kind, PlannedFile* files);

#endif
