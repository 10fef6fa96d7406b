// SPDX-License-Identifier: MIT
// A small writer of D88 images, for the tests and for the bundled sample image. It
// builds well-formed disks by default and lets a caller damage any field on purpose.
#ifndef D88GEN_D88WRITER_H
#define D88GEN_D88WRITER_H

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace d88gen {

using Bytes = std::vector<std::uint8_t>;

struct SectorRecord {
    std::uint8_t c = 0, h = 0, r = 1, n = 1;
    std::uint8_t density = 0x00;      // record byte 6
    std::uint8_t deletedMark = 0x00;  // record byte 7
    std::uint8_t status = 0x00;       // record byte 8: the controller's status
    Bytes data;
    std::optional<std::uint16_t> sectorCount;  // default: the number of records on the track
    std::optional<std::uint16_t> dataSize;     // default: data.size()
};

struct Disk {
    std::string name;  // raw bytes, at most 17 are stored
    std::uint8_t mediaType = 0x00;
    std::map<int, std::vector<SectorRecord>> tracks;  // track number -> records in stored order
    std::optional<std::uint32_t> diskSize;            // default: the disk's real size
    std::map<int, std::uint32_t> trackOffsets;        // entries to store instead of the real ones
};

constexpr int kDiskHeaderSize = 688;
constexpr int kSectorHeaderSize = 16;
constexpr int kTrackTableEntries = 164;

// A sector of 128 << n bytes with ID (c, h, r, n), every data byte `fill`.
SectorRecord MakeSector(int c, int h, int r, int n, std::uint8_t fill = 0);

// A sector whose data are `data`, whatever its size code says.
SectorRecord MakeSector(int c, int h, int r, int n, const Bytes& data);

Bytes BuildDisk(const Disk& disk);
Bytes BuildImage(const std::vector<Disk>& disks);

bool WriteBytes(const std::string& path, const Bytes& bytes);

}  // namespace d88gen

#endif
