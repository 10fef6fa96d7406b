// SPDX-License-Identifier: MIT
// Where each of the game's files lies on its disk, written out once for everything that
// checks d88cut from outside: the tests and the fuzzers compare the tool's output with
// these rows, independently of the tool's own plan tables.
#ifndef D88GEN_GAME_FILES_H
#define D88GEN_GAME_FILES_H

#include <cstdint>

namespace d88gen {

// One file: the disk kind (1 to 6) that yields it, its run's first sector, the bytes at
// the start of the run that are not written, and the file's size. Every run is of
// 256-byte sectors, from R up to 16 and on with R 1 of the next track.
struct GameFile {
    int kind;
    const char* name;
    std::int32_t track, c, h, r;
    std::int32_t offset, size;
};

// Every file, in the order d88cut writes them.
constexpr GameFile kGameFiles[] = {
    {1, "INTDRV", 0, 0, 0, 13, 0, 1024}, {1, "MUSDRV", 66, 33, 0, 1, 0, 1792},
    {1, "OP1", 1, 0, 1, 1, 0, 4096},     {1, "OP2", 1, 0, 1, 10, 0, 2048},
    {2, "CHR1A", 2, 1, 0, 4, 64, 3264},  {2, "CHR1B", 16, 8, 0, 1, 0, 3328},
    {3, "CHR2A", 2, 1, 0, 5, 0, 3072},   {3, "CHR2B", 16, 8, 0, 1, 0, 4096},
    {4, "MUS100", 4, 2, 0, 1, 0, 1536},  {4, "MUS101", 4, 2, 0, 7, 0, 1536},
    {4, "MUS102", 4, 2, 0, 13, 0, 1536}, {4, "MUS103", 5, 2, 1, 3, 0, 1536},
    {4, "MUS104", 5, 2, 1, 9, 0, 1536},  {4, "MUS105", 5, 2, 1, 15, 0, 1536},
    {4, "MUS106", 6, 3, 0, 5, 0, 1536},  {5, "MUS200", 4, 2, 0, 1, 0, 1536},
    {5, "MUS201", 4, 2, 0, 7, 0, 1536},  {5, "MUS202", 4, 2, 0, 13, 0, 1536},
    {5, "MUS203", 5, 2, 1, 3, 0, 1536},  {5, "MUS204", 5, 2, 1, 9, 0, 1536},
    {5, "MUS205", 5, 2, 1, 15, 0, 1536}, {5, "MUS206", 6, 3, 0, 5, 0, 1536},
    {5, "MUS207", 6, 3, 0, 11, 0, 1536}, {6, "MUS300", 4, 2, 0, 1, 0, 1536},
    {6, "MUS301", 4, 2, 0, 7, 0, 1536},  {6, "MUS302", 4, 2, 0, 13, 0, 1536},
    {6, "MUS303", 5, 2, 1, 3, 0, 1536},  {6, "MUS304", 5, 2, 1, 9, 0, 1536},
    {6, "MUS305", 5, 2, 1, 15, 0, 1536}, {6, "MUS306", 6, 3, 0, 5, 0, 1536},
    {6, "MUS307", 7, 3, 1, 9, 0, 1536},
};

}  // namespace d88gen

#endif
