// SPDX-License-Identifier: MIT
// Stand-ins for the six game disks: 2D disks of 80 tracks (C 0-39, H 0-1) of 16
// sectors of 256 bytes, filled with readable placeholder text and carrying the probe
// signatures of their kind. No byte of the real game is in them.
#ifndef D88GEN_GAME_DISKS_H
#define D88GEN_GAME_DISKS_H

#include "imagegen/d88writer.h"

namespace d88gen {

constexpr int kGameTracks = 80;
constexpr int kGameSectors = 16;
constexpr int kGameSectorSize = 256;

// A formatted disk without any signature; `label` goes into every sector's text.
Disk MakeBlankDisk(const std::string& name, const std::string& label);

// A disk of kind 1 to 6 (opening, character Real and Fantasy, maps 1 to 3).
Disk MakeGameDisk(int kind);

// The record with ID R = r on `track`, or null.
SectorRecord* FindSector(Disk& disk, int track, int r);
const SectorRecord* FindSector(const Disk& disk, int track, int r);

// Removes the record with ID R = r from `track`, if it holds one.
void RemoveSector(Disk& disk, int track, int r);

// Signatures, each written into its probe sector of a formatted disk.
void PutOpeningSignature(Disk& disk);
void PutCharacterSignature(Disk& disk, std::uint8_t kindByte);  // 0 Real, 1 Fantasy
void PutMapSignature(Disk& disk, std::uint8_t mapNumber);       // 1 to 3

}  // namespace d88gen

#endif
