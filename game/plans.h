// SPDX-License-Identifier: MIT
// The extraction plans: for each of the six game disks, the files that lie at fixed
// sector runs on it, in the order in which d88cut writes them. Constants only; the
// cutting itself is the tool's.
#ifndef D88GAME_PLANS_H
#define D88GAME_PLANS_H

#include <cstdint>

#include "game/disk_kind.h"

// The sector numbers of a track on the game's disks: a run steps from R 1 to R 16,
// then on to R 1 of the next track.
constexpr std::int32_t kFirstRunSector = 1;
constexpr std::int32_t kLastRunSector = 16;

// One output file: the run of sectors from (track, c, h, r, n) that holds it, and the
// slice of that run that the file is. A null name ends a table.
struct Cut {
    const char* name;
    std::int32_t track, c, h, r, n;
    std::int32_t offset;  // bytes at the start of the run that are not written
    std::int32_t size;    // bytes written
};

// One file of a map disk: its run starts at R `sector` of `track`, with C track / 2,
// H track % 2, N 1, and the file is its first `size` bytes. Its name is the kind's name
// format with the row's position in the table. A sector of 0 ends the table.
struct MapExtent {
    std::int32_t track;
    std::int32_t sector;
    std::int32_t size;
};

// The most files that any plan holds.
constexpr std::int32_t kMaxPlanFiles = 8;

// The longest run of any plan, in bytes (offset and size) and in sectors: what a
// buffer for one run and a list of its sectors need. The plans' tables are checked
// against both when they are compiled.
constexpr std::int32_t kLongestRunBytes = 0x1000;
constexpr std::int32_t kLongestRunSectors = 16;

// What a caller lends ListPlan for the files of a map disk: their cuts and names.
struct PlanRoom {
    Cut cuts[kMaxPlanFiles + 1];
    char names[kMaxPlanFiles][8];
};

// The kind's files in order, ended by a cut with a null name: the opening and character
// disks' own tables, a map disk's rows formed into `room` (its names by the kind's name
// format, such as "MUS1%02d"), and an empty list for a number that names no kind.
const Cut* ListPlan(int kind, PlanRoom& room);

#endif
