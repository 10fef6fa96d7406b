// SPDX-License-Identifier: MIT
// The reader on images far larger than what it holds of the file at a time: tracks
// longer than 32 KiB, a sector longer than that, disks deep into the file, images cut
// off at many points, and a disk that changed on disk between two selections. Every
// read is checked against the bytes the test wrote.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "d88/d88image.h"
#include "tests/support.h"

using namespace testing_support;
using d88gen::Disk;
using d88gen::SectorRecord;

namespace {

// Data bytes that differ from sector to sector and from byte to byte.
Bytes Pattern(int disk, int track, int r, std::size_t size)
{
    Bytes data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 7 + i / 251 + disk * 31 + track * 13 + r * 5);
    }
    return data;
}

// A disk of a few long tracks whose records are stored out of R order: track 0 of 9
// records of 4 KiB (longer than 32 KiB in all), track 1 with one record of 40,000
// bytes between two short ones, track 3 of 16 records of 256 bytes.
Disk LongTracks(int disk)
{
    Disk d;
    d.name = "LONG";
    for (int r : {5, 1, 9, 2, 8, 3, 7, 4, 6}) {
        d.tracks[0].push_back(d88gen::MakeSector(0, 0, r, 5, Pattern(disk, 0, r, 4096)));
    }
    d.tracks[1] = {d88gen::MakeSector(0, 1, 1, 1, Pattern(disk, 1, 1, 256)),
                   d88gen::MakeSector(0, 1, 2, 8, Pattern(disk, 1, 2, 40000)),
                   d88gen::MakeSector(0, 1, 3, 1, Pattern(disk, 1, 3, 256))};
    for (int r = 1; r <= 16; ++r) {
        d.tracks[3].push_back(d88gen::MakeSector(1, 1, r, 1, Pattern(disk, 3, r, 256)));
    }
    return d;
}

// Where each record of an image lies, so that the test knows what the file holds.
struct Placed {
    int disk, track;
    const SectorRecord* record;
    std::size_t headerAt;  // offset of the record's 16-byte header in the image
};

std::vector<Placed> Place(const std::vector<Disk>& disks)
{
    std::vector<Placed> placed;
    std::size_t diskAt = 0;
    for (int i = 0; i < static_cast<int>(disks.size()); ++i) {
        std::size_t at = diskAt + 688;
        for (const auto& [track, records] : disks[i].tracks) {
            for (const SectorRecord& record : records) {
                placed.push_back({i, track, &record, at});
                at += 16 + record.data.size();
            }
        }
        diskAt = at;
    }
    return placed;
}

// What ReadSector must give for `p` on an image file of `fileSize` bytes: the data
// the file holds of it, or 0 when the walk cannot get there (a header that the file
// does not hold whole, before or at this record).
std::size_t Delivered(const std::vector<Placed>& all, const Placed& p, std::size_t fileSize)
{
    for (const Placed& q : all) {
        if (q.disk == p.disk && q.track == p.track && q.headerAt <= p.headerAt &&
            q.headerAt + 16 > fileSize) {
            return 0;
        }
    }
    const std::size_t dataAt = p.headerAt + 16;
    const std::size_t held = fileSize > dataAt ? fileSize - dataAt : 0;
    return std::min(held, p.record->data.size());
}

// The IDs that ReadSectorIds must list for a track: those of its records whose headers
// the file holds whole, up to the first that it does not.
std::int32_t WholeHeaders(const std::vector<Placed>& all, int disk, int track, std::size_t fileSize)
{
    std::int32_t whole = 0;
    for (const Placed& q : all) {
        if (q.disk == disk && q.track == track) {
            if (q.headerAt + 16 > fileSize) {
                break;
            }
            ++whole;
        }
    }
    return whole;
}

// Reads every sector of every disk, last disk first and each track's records from
// the last stored to the first, so that no read follows on from the one before; and
// lists each track's IDs.
void CheckEverySector(d88::Image& image, const std::vector<Placed>& all, std::size_t fileSize)
{
    int disk = -1, track = -1;
    for (auto p = all.rbegin(); p != all.rend(); ++p) {
        if (p->disk != disk) {
            ASSERT_TRUE(image.SelectDisk(p->disk));
            disk = p->disk;
            track = -1;
        }
        if (p->track != track) {
            track = p->track;
            std::uint8_t ids[4 * 20];
            EXPECT_EQ(image.ReadSectorIds(track, ids, sizeof ids),
                      4 * WholeHeaders(all, disk, track, fileSize))
                << "disk " << disk << " track " << track << ", file of " << fileSize << " bytes";
        }
        const SectorRecord& record = *p->record;
        SCOPED_TRACE(::testing::Message() << "disk " << disk << " track " << track << " R "
                                          << int(record.r) << ", file of " << fileSize << " bytes");
        std::vector<std::uint8_t> data(65536, 0xEE);
        const std::size_t expected = Delivered(all, *p, fileSize);
        ASSERT_EQ(
            image.ReadSector(track, record.c, record.h, record.r, record.n, data.data(), 65535),
            static_cast<std::int32_t>(expected));
        EXPECT_TRUE(std::equal(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(expected),
                               record.data.begin()));
        EXPECT_EQ(data[expected], 0xEE);  // nothing written behind what was delivered
    }
}

const std::vector<Disk> kDisks = {LongTracks(0), LongTracks(1), LongTracks(2)};

}  // namespace

TEST(LargeImage, EverySectorOfEveryDisk)
{
    const Bytes bytes = d88gen::BuildImage(kDisks);
    ScratchDir dir;
    const std::string path = dir / "image.d88";
    ASSERT_TRUE(d88gen::WriteBytes(path, bytes));
    d88::Image image;
    ASSERT_TRUE(image.Open(path.c_str()));
    ASSERT_EQ(image.GetDiskCount(), 3);
    CheckEverySector(image, Place(kDisks), bytes.size());

    // A run through all 16 sectors of track 3 of the last disk, and the IDs of track 0
    // in stored order.
    ASSERT_TRUE(image.SelectDisk(2));
    image.SetSectorRange(1, 16);
    std::uint8_t run[4096];
    ASSERT_EQ(image.ReadSectors(3, 1, 1, 1, 1, run, sizeof run), 4096);
    for (int r = 1; r <= 16; ++r) {
        EXPECT_EQ(Bytes(run + (r - 1) * 256, run + r * 256), Pattern(2, 3, r, 256)) << "R " << r;
    }
    std::uint8_t ids[64];
    ASSERT_EQ(image.ReadSectorIds(0, ids, sizeof ids), 36);
    EXPECT_EQ(ids[4 * 8 + 2], 6);  // the ninth record is R 6
}

// The image cut off at points around every 32 KiB boundary and inside the long
// sector: each read delivers what the file still holds, and a walk ends at a header
// that the file does not hold whole.
TEST(LargeImage, CutOffAnywhere)
{
    const Bytes whole = d88gen::BuildImage(kDisks);
    const std::vector<Placed> all = Place(kDisks);
    std::vector<std::size_t> sizes;
    for (std::size_t edge = 32768; edge < whole.size(); edge += 32768) {
        for (std::size_t delta : {0, 1, 15, 16, 17, 4000}) {
            if (edge - 17 + delta < whole.size()) {
                sizes.push_back(edge - 17 + delta);
            }
        }
    }
    // Every header of the first disk cut short by one byte, whole, and one byte on.
    for (const Placed& p : all) {
        if (p.disk == 0) {
            for (std::size_t delta : {15, 16, 17}) {
                sizes.push_back(p.headerAt + delta);
            }
        }
    }
    const std::size_t longData = all[10].headerAt + 16;  // disk 0, track 1, R 2
    ASSERT_EQ(all[10].record->data.size(), 40000u);
    sizes.push_back(longData + 39999);
    sizes.push_back(longData + 1);

    for (std::size_t size : sizes) {
        ScratchDir dir;
        const std::string path = dir / "image.d88";
        ASSERT_TRUE(d88gen::WriteBytes(
            path, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size))));
        d88::Image image;
        ASSERT_TRUE(image.Open(path.c_str()));
        std::vector<Placed> onImage;
        for (const Placed& p : all) {
            if (p.disk < image.GetDiskCount()) {
                onImage.push_back(p);
            }
        }
        CheckEverySector(image, onImage, size);
        if (HasFatalFailure()) {
            return;
        }
    }
}

// Each selection reads the disk afresh: bytes that changed in the file since the disk
// was last selected are seen, also where the last read was close by.
TEST(LargeImage, SelectingADiskAgainSeesTheFileAsItIsNow)
{
    std::vector<Disk> disks = kDisks;
    ScratchDir dir;
    const std::string path = dir / "image.d88";
    ASSERT_TRUE(d88gen::WriteBytes(path, d88gen::BuildImage(disks)));
    d88::Image image;
    ASSERT_TRUE(image.Open(path.c_str()));
    std::uint8_t data[256];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "as written" : "rewritten");
        ASSERT_TRUE(image.SelectDisk(1));
        ASSERT_EQ(image.ReadSector(0, 0, 0, 5, 5, data, 256), 256);  // the disk's first record
        EXPECT_EQ(Bytes(data, data + 256), round == 0 ? Pattern(1, 0, 5, 256) : Bytes(256, 0x3C));
        disks[1].tracks[0][0].data.assign(4096, 0x3C);
        ASSERT_TRUE(d88gen::WriteBytes(path, d88gen::BuildImage(disks)));
    }
}
