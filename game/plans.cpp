// SPDX-License-Identifier: MIT
#include "game/plans.h"

#include <cstring>

namespace {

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
    {"CHR2A", 2, 1, 0, 5, 1, 0, 0xC00},   // track 2, R 5-16
    {"CHR2B", 16, 8, 0, 1, 1, 0, 0x1000},  // track 16, R 1-16
    {nullptr, 0, 0, 0, 0, 0, 0, 0},
};

// Rows 0 to 6 are the same on all three map disks: consecutive 6-sector runs from
// track 4, R 1, across the ends of tracks 4 and 5.
#define D88GAME_COMMON_MAP_ROWS \
    {4, 1, 0x600}, {4, 7, 0x600}, {4, 13, 0x600}, {5, 3, 0x600}, {5, 9, 0x600}, \
        {5, 15, 0x600}, {6, 5, 0x600}

constexpr MapExtent kMap1Extents[] = {D88GAME_COMMON_MAP_ROWS, {0, 0, 0}};
constexpr MapExtent kMap2Extents[] = {D88GAME_COMMON_MAP_ROWS, {6, 11, 0x600}, {0, 0, 0}};
// Row 7 of the third map disk skips the 14 sectors from track 6, R 11 to track 7, R 8.
constexpr MapExtent kMap3Extents[] = {D88GAME_COMMON_MAP_ROWS, {7, 9, 0x600}, {0, 0, 0}};

#undef D88GAME_COMMON_MAP_ROWS

// A kind's plan: either a list of named cuts, or a map table with the prefix of its
// file names.
struct Plan {
    const Cut* cuts;
    const MapExtent* extents;
    const char* namePrefix;
};

constexpr Plan kPlans[] = {
    {nullptr, nullptr, nullptr},
    {kOpeningCuts, nullptr, nullptr},
    {kCharacterRealCuts, nullptr, nullptr},
    {kCharacterFantasyCuts, nullptr, nullptr},
    {nullptr, kMap1Extents, "MUS1"},
    {nullptr, kMap2Extents, "MUS2"},
    {nullptr, kMap3Extents, "MUS3"},
};

// A map file's name: the prefix and the row number in decimal, at least two digits,
// zero-filled: "MUS1" and row 7 give "MUS107". Written by hand because formatting a
// number through printf costs more than cutting the file's run out of the image.
void MapFileName(char (&name)[16], const char* prefix, int row)
{
    std::size_t length = std::strlen(prefix);
    std::memcpy(name, prefix, length);
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + row % 10);
        row /= 10;
    } while (row > 0 || count < 2);
    while (count > 0) {
        name[length++] = digits[--count];
    }
    name[length] = '\0';
}

}  // namespace

std::int32_t ListPlan(int kind, PlannedFile* files)
{
    if (kind < kFirstDiskKind || kind > kLastDiskKind) {
        return 0;
    }
    const Plan& plan = kPlans[kind];
    std::int32_t count = 0;
    if (plan.cuts != nullptr) {
        for (const Cut* cut = plan.cuts; cut->name != nullptr; ++cut) {
            PlannedFile& file = files[count++];
            file = {{}, cut->track, cut->c, cut->h, cut->r, cut->n, cut->offset, cut->size};
            std::strcpy(file.name, cut->name);
        }
        return count;
    }
    for (int j = 0; plan.extents[j].sector != 0; ++j) {
        const MapExtent& row = plan.extents[j];
        PlannedFile& file = files[count++];
        file = {{}, row.track, row.track / 2, row.track % 2, row.sector, 1, 0, row.size};
        MapFileName(file.name, plan.namePrefix, j);
    }
    return count;
}
