// SPDX-License-Identifier: MIT
// The six disks of the game: their numbers, as the user names them on the command line,
// and their names, as the messages, the helps, d88info's report and the page say them.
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

// A disk's names: in Japanese as its recognition message says it, once as the
// Shift_JIS bytes that pipes and files get and once as the same text in UTF-8 for a
// terminal that reads it, and in English as the helps and d88info's report say it.
// Literals are split where a hex escape would otherwise swallow the letter behind it.
struct DiskKindName {
    int number;  // the DiskKind, the DiskNo. of the command line
    const char* shiftJis;
    const char* utf8;
    const char* english;
};

// Indexed by DiskKind; row 0 names no disk.
constexpr DiskKindName kDiskKinds[] = {
    {0, nullptr, nullptr, nullptr},
    {Opening,
     "\x83I\x81[\x83v\x83j\x83\x93\x83O\x83"
     "f\x83"
     "B\x83X\x83N",
     "オープニングディスク", "opening disk"},
    {CharacterReal,
     "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x83"
     "f\x83"
     "B\x83X\x83N(Real)",
     "キャラクターディスク(Real)", "character disk (Real)"},
    {CharacterFantasy,
     "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x83"
     "f\x83"
     "B\x83X\x83N(Fantasy)",
     "キャラクターディスク(Fantasy)", "character disk (Fantasy)"},
    {Map1,
     "\x83}\x83"
     "b\x83v\x83"
     "f\x83"
     "B\x83X\x83N1(Glassland)",
     "マップディスク1(Glassland)", "map disk 1 (Glassland)"},
    {Map2,
     "\x83}\x83"
     "b\x83v\x83"
     "f\x83"
     "B\x83X\x83N2(Castle)",
     "マップディスク2(Castle)", "map disk 2 (Castle)"},
    {Map3,
     "\x83}\x83"
     "b\x83v\x83"
     "f\x83"
     "B\x83X\x83N3(Moon Hill)",
     "マップディスク3(Moon Hill)", "map disk 3 (Moon Hill)"},
};

constexpr bool DiskKindsInOrder()
{
    int row = 0;
    for (const DiskKindName& kind : kDiskKinds) {
        if (kind.number != row++) {
            return false;
        }
    }
    return row == kLastDiskKind + 1;
}
static_assert(DiskKindsInOrder(), "one row for each disk kind, at its number");

#endif
