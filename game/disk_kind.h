// SPDX-License-Identifier: MIT
// The six disks of the game, numbered as the user names them on the command line.
#ifndef D88GAME_DISK_KIND_H
#define D88GAME_DISK_KIND_H

enum DiskKind {
    Opening = 1,
    CharacterReal = 2,
    CharacterFantasy = 3,
    Map1 = 4,  // Glassland
    Map2 = 5,  // Castle
    Map3 = 6,  // Moon Hill
};

constexpr int kFirstDiskKind = Opening;
constexpr int kLastDiskKind = Map3;

#endif
