// SPDX-License-Identifier: MIT
#include "imagegen/game_disks.h"

#include <cstdio>
#include <cstring>

namespace d88gen {

namespace {

// Makes sample game disks without any game data. MakeBlankDisk fills each sector with text that
// names its place, and MakeGameDisk then overwrites a few bytes with the signature of the wanted
// kind. The signature writers go through Put, which copies over existing data and never resizes
// it, so the sector must be present and reach offset + length.
void Put(Disk& disk, int track, int r, int offset, const char* bytes, std::size_t length)
{
    SectorRecord* sector = FindSector(disk, track, r);
    std::memcpy(sector->data.data() + offset, bytes, length);
}

}  // namespace

Disk MakeBlankDisk(const std::string& name, const std::string& label)
{
    Disk disk;
    disk.name = name;
    disk.mediaType = 0x00;  // 2D
    for (int track = 0; track < kGameTracks; ++track) {
        std::vector<SectorRecord>& records = disk.tracks[track];
        for (int r = 1; r <= kGameSectors; ++r) {
            char text[64];
            const int length = std::snprintf(text, sizeof text, "%s track %02d sector %02d\n",
                                             label.c_str(), track, r);
            Bytes data(kGameSectorSize);
            for (int i = 0; i < kGameSectorSize; ++i) {
                // The text repeats without its NUL: "sample disk 1 track 00 sector 01" and its
                // newline are 33 bytes, so byte 33 starts it again and byte 255 cuts the eighth
                // copy short.
                data[i] = static_cast<std::uint8_t>(text[i % length]);
            }
            // Tracks alternate between the two sides: track 19 becomes C 9, H 1.
            records.push_back(MakeSector(track / 2, track % 2, r, 1, data));
        }
    }
    return disk;
}

// Compares R alone, not C, H or N, and returns the first match in stored order. The pointer lasts
// only until the track's records are added to or removed.
const SectorRecord* FindSector(const Disk& disk, int track, int r)
{
    const auto found = disk.tracks.find(track);
    if (found == disk.tracks.end()) {
        return nullptr;
    }
    for (const SectorRecord& record : found->second) {
        if (record.r == r) {
            return &record;
        }
    }
    return nullptr;
}

SectorRecord* FindSector(Disk& disk, int track, int r)
{
    return const_cast<SectorRecord*>(FindSector(static_cast<const Disk&>(disk), track, r));
}

void RemoveSector(Disk& disk, int track, int r)
{
    std::vector<SectorRecord>& records = disk.tracks[track];
    for (auto it = records.begin(); it != records.end(); ++it) {
        if (it->r == r) {
            records.erase(it);
            // Stops at the first match, so a later duplicate stays; erase has also invalidated the
            // iterator.
            return;
        }
    }
}

void PutOpeningSignature(Disk& disk)
{
    // Fills bytes 140 to 160, so a sector cut to 150 bytes loses the end of it.
    Put(disk, 0, 1, 140, "S E T [ V 2 ] M O D E", 21);
}

void PutCharacterSignature(Disk& disk, std::uint8_t kindByte)
{
    const char bytes[] = {static_cast<char>(kindByte), '\xD1', '\x3C', '\xD1'};
    Put(disk, 19, 1, 0, bytes, sizeof bytes);
}

void PutMapSignature(Disk& disk, std::uint8_t mapNumber)
{
    // The map number sits directly before the 12 fixed bytes at 17 to 28.
    Put(disk, 1, 3, 16, reinterpret_cast<const char*>(&mapNumber), 1);
    Put(disk, 1, 3, 17, "MIRTANOVEXAL", 12);
}

Disk MakeGameDisk(int kind)
{
    char name[32];
    std::snprintf(name, sizeof name, "SAMPLE DISK %d", kind);
    char label[32];
    std::snprintf(label, sizeof label, "sample disk %d", kind);
    Disk disk = MakeBlankDisk(name, label);
    switch (kind) {
        case 1:
            PutOpeningSignature(disk);
            break;
        case 2:
            PutCharacterSignature(disk, 0);
            break;
        case 3:
            PutCharacterSignature(disk, 1);
            break;
        case 4:
            PutMapSignature(disk, 1);
            break;
        case 5:
            PutMapSignature(disk, 2);
            break;
        case 6:
            PutMapSignature(disk, 3);
            break;
        // Any other kind stays a blank disk without a signature.
        default:
            break;
    }
    return disk;
}

}  // namespace d88gen
