// SPDX-License-Identifier: MIT
#include "imagegen/d88writer.h"

#include <cstdio>

namespace d88gen {

namespace {

// Turns Disk descriptions into D88 bytes. BuildDisk starts with a zeroed header, appends the
// records of the tracks behind it, and writes offsets and the disk size back into the header as
// they become known. The optional fields of Disk and SectorRecord replace only the stored numbers,
// not the layout, so a damaged field sits in an otherwise unchanged image. BuildImage joins such
// disks end to end.
void PutLE16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<std::uint8_t>(value);
    bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLE32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    PutLE16(bytes, at, value & 0xFFFF);
    PutLE16(bytes, at + 2, value >> 16);
}

}  // namespace

SectorRecord MakeSector(int c, int h, int r, int n, std::uint8_t fill)
{
    // The size code doubles the length from 128: n = 1 gives 256 bytes, n = 3 gives 1,024.
    return MakeSector(c, h, r, n, Bytes(static_cast<std::size_t>(128) << n, fill));
}

SectorRecord MakeSector(int c, int h, int r, int n, const Bytes& data)
{
    SectorRecord record;
    record.c = static_cast<std::uint8_t>(c);
    record.h = static_cast<std::uint8_t>(h);
    record.r = static_cast<std::uint8_t>(r);
    record.n = static_cast<std::uint8_t>(n);
    record.data = data;
    return record;
}

Bytes BuildDisk(const Disk& disk)
{
    Bytes bytes(kDiskHeaderSize, 0);
    for (std::size_t i = 0; i < disk.name.size() && i < 17; ++i) {
        bytes[i] = static_cast<std::uint8_t>(disk.name[i]);
    }
    bytes[27] = disk.mediaType;

    for (const auto& [track, records] : disk.tracks) {
        // A track outside 0 to 163 gets no table entry, though its records are still appended.
        if (track >= 0 && track < kTrackTableEntries) {
            PutLE32(bytes, 32 + 4 * static_cast<std::size_t>(track),
                    static_cast<std::uint32_t>(bytes.size()));
        }
        for (const SectorRecord& record : records) {
            const std::size_t at = bytes.size();
            bytes.resize(at + kSectorHeaderSize, 0);
            bytes[at] = record.c;
            bytes[at + 1] = record.h;
            bytes[at + 2] = record.r;
            bytes[at + 3] = record.n;
            bytes[at + 6] = record.density;
            bytes[at + 7] = record.deletedMark;
            bytes[at + 8] = record.status;
            PutLE16(bytes, at + 4,
                    record.sectorCount.value_or(static_cast<std::uint16_t>(records.size())));
            PutLE16(bytes, at + 14,
                    record.dataSize.value_or(static_cast<std::uint16_t>(record.data.size())));
            bytes.insert(bytes.end(), record.data.begin(), record.data.end());
        }
    }
    // Comes after the records so that these entries win over the real offsets.
    for (const auto& [track, offset] : disk.trackOffsets) {
        PutLE32(bytes, 32 + 4 * static_cast<std::size_t>(track), offset);
    }
    // Written last, once bytes holds the whole disk: a single track of 16 sectors of 256 bytes
    // gives 688 + 16 * 272 = 5,040.
    PutLE32(bytes, 28, disk.diskSize.value_or(static_cast<std::uint32_t>(bytes.size())));
    return bytes;
}

Bytes BuildImage(const std::vector<Disk>& disks)
{
    Bytes image;
    for (const Disk& disk : disks) {
        const Bytes bytes = BuildDisk(disk);
        image.insert(image.end(), bytes.begin(), bytes.end());
    }
    return image;
}

bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // An empty vector may hold no buffer at all, and fwrite takes no null pointer.
    const bool written =
        bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test so that the file is closed even after a short write; its
    // result counts because buffered bytes may fail to be written only here.
    return std::fclose(file) == 0 && written;
}

}  // namespace d88gen
