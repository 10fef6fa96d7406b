// SPDX-License-Identifier: MIT
#include "game/plans.h"

#include <cstddef>

namespace {

constexpr Cut kNoCuts[] = {
    {nullptr, 0, 0, 0, 0, 0, 0, 0},
};

constexpr Cut kOpeningCuts[] = {
    {"INTDRV", 0, 0, 0, 13, 1, 0, 0x400},   // track 0, R 13-16
    {"MUSDRV", 66, 33, 0, 1, 1, 0, 0x700},  // track 66, R 1-7
    {"OP1", 1, 0, 1, 1, 1, 0, 0x1000},      // track 1, R 1-16
    {"OP2", 1, 0, 1, 10, 1, 0, 0x800},      // track 1, R 10-16 and track 2, R 1: overlaps OP1
    {nullptr, 0, 0, 0, 0, 0, 0, 0},
};

constexpr Cut kCharacterRealCuts[] = {
    {"CHR1A", 2, 1, 0, 4, 1, 0x40, 0xCC0},  // track 2, R 4-16, less the run's first 64 bytes
    {"CHR1B", 16, 8, 0, 1, 1, 0, 0xD00},    // track 16, R 1-13
    {nullptr, 0, 0, 0, 0, 0, 0, 0},
};

constexpr Cut kCharacterFantasyCuts[] = {
    {"CHR2A", 2, 1, 0, 5, 1, 0, 0xC00},    // track 2, R 5-16
    {"CHR2B", 16, 8, 0, 1, 1, 0, 0x1000},  // track 16, R 1-16
    {nullptr, 0, 0, 0, 0, 0, 0, 0},
};

// Rows 0 to 6 are the same on all three map disks: consecutive 6-sector runs from
// track 4, R 1, across the ends of tracks 4 and 5.
constexpr MapExtent kMap1Extents[] = {
    {4, 1, 0x600}, {4, 7, 0x600},  {4, 13, 0x600}, {5, 3, 0x600},
    {5, 9, 0x600}, {5, 15, 0x600}, {6, 5, 0x600},  {0, 0, 0},
};

constexpr MapExtent kMap2Extents[] = {
    {4, 1, 0x600},  {4, 7, 0x600}, {4, 13, 0x600}, {5, 3, 0x600}, {5, 9, 0x600},
    {5, 15, 0x600}, {6, 5, 0x600}, {6, 11, 0x600}, {0, 0, 0},
};

// Row 7 of the third map disk skips the 14 sectors from track 6, R 11 to track 7, R 8.
constexpr MapExtent kMap3Extents[] = {
    {4, 1, 0x600},  {4, 7, 0x600}, {4, 13, 0x600}, {5, 3, 0x600}, {5, 9, 0x600},
    {5, 15, 0x600}, {6, 5, 0x600}, {7, 9, 0x600},  {0, 0, 0},
};

// A kind's plan: its table of named cuts, or its map table and the format of its
// files' names.
struct Plan {
    const Cut* cuts;
    const MapExtent* extents;
    const char* nameFormat;
};

constexpr Plan kPlans[] = {
    {kNoCuts, nullptr, nullptr},
    {kOpeningCuts, nullptr, nullptr},
    {kCharacterRealCuts, nullptr, nullptr},
    {kCharacterFantasyCuts, nullptr, nullptr},
    {nullptr, kMap1Extents, "MUS1%02d"},
    {nullptr, kMap2Extents, "MUS2%02d"},
    {nullptr, kMap3Extents, "MUS3%02d"},
};

static_assert(sizeof kPlans / sizeof kPlans[0] == kLastDiskKind + 1, "one plan for each disk kind");

// The plans' longest run, in bytes or (with `sectors`) in sectors of 128 << N bytes;
// a map row's run is N 1 from its first byte.
constexpr std::int32_t LongestRun(bool sectors)
{
    std::int32_t longest = 0;
    auto take = [&](std::int32_t bytes, std::int32_t n) {
        const std::int32_t size = 128 << n;
        const std::int32_t value = sectors ? (bytes + size - 1) / size : bytes;
        longest = value > longest ? value : longest;
    };
    for (const Plan& plan : kPlans) {
        for (const Cut* cut = plan.cuts; cut != nullptr && cut->name != nullptr; ++cut) {
            take(cut->offset + cut->size, cut->n);
        }
        for (const MapExtent* row = plan.extents; row != nullptr && row->sector != 0; ++row) {
            take(row->size, 1);
        }
    }
    return longest;
}

static_assert(LongestRun(false) == kLongestRunBytes, "kLongestRunBytes is the plans' longest run");
static_assert(LongestRun(true) == kLongestRunSectors,
              "kLongestRunSectors is the plans' longest run in sectors");

// A map file's name: the format with the row in place of its "%02d", two digits,
// zero-filled: "MUS1%02d" and row 7 give "MUS107". Formed by hand because formatting a
// number through printf costs more than cutting the file's run out of the image.
void FormMapName(char (&name)[8], const char* format, int row)
{
    std::size_t length = 0;
    for (; *format != '%'; ++format) {
        name[length++] = *format;
    }
    name[length++] = static_cast<char>('0' + row / 10);
    name[length++] = static_cast<char>('0' + row % 10);
    for (format += 4; *format != '\0'; ++format) {
        name[length++] = *format;
    }
    name[length] = '\0';
}

}  // namespace

const Cut* ListPlan(int kind, PlanRoom& room)
{
    if (kind < kFirstDiskKind || kind > kLastDiskKind) {
        return kNoCuts;
    }
    const Plan& plan = kPlans[kind];
    if (plan.cuts != nullptr) {
        return plan.cuts;
    }
    int row = 0;
    for (; plan.extents[row].sector != 0; ++row) {
        const MapExtent& extent = plan.extents[row];
        FormMapName(room.names[row], plan.nameFormat, row);
        room.cuts[row] = {
            room.names[row], extent.track, extent.track / 2, extent.track % 2, extent.sector, 1, 0,
            extent.size};
    }
    room.cuts[row] = kNoCuts[0];
    return room.cuts;
}
