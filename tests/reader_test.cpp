// SPDX-License-Identifier: MIT
// Unit tests of the D88 reader on small images written by each test.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <type_traits>

#include "d88/d88image.h"
#include "tests/support.h"

using namespace testing_support;
using d88gen::Disk;
using d88gen::MakeSector;
using d88gen::SectorRecord;

namespace {

// A disk whose track `track` holds `records`, and nothing else.
Disk OneTrack(int track, std::vector<SectorRecord> records)
{
    Disk disk;
    disk.tracks[track] = std::move(records);
    return disk;
}

// A track of 16 sectors of 256 bytes, R 1 to 16 in order, each filled with its R.
std::vector<SectorRecord> FullTrack(int track)
{
    std::vector<SectorRecord> records;
    for (int r = 1; r <= 16; ++r) {
        records.push_back(
            MakeSector(track / 2, track % 2, r, 1, static_cast<std::uint8_t>(track * 16 + r)));
    }
    return records;
}

// Indexes of long walks for the tests' readers, in static storage as the programs keep
// theirs.
d88::Image::TrackIndex testIndexes[2];

// An image file in its own scratch directory, and a reader with it open, with the
// index given or none.
struct OpenImage {
    ScratchDir dir;
    d88::Image image;
    std::string path;

    explicit OpenImage(const Bytes& bytes, d88::Image::TrackIndex* index = nullptr)
        : path(dir / "image.d88")
    {
        image.UseTrackIndex(index);
        EXPECT_TRUE(d88gen::WriteBytes(path, bytes));
        EXPECT_TRUE(image.Open(path.c_str()));
    }
    explicit OpenImage(const std::vector<Disk>& disks) : OpenImage(d88gen::BuildImage(disks)) {}
};

// A disk of `size` bytes without tracks, named `name`.
Bytes DiskOfSize(std::uint32_t size, const std::string& name = "")
{
    Disk disk;
    disk.name = name;
    disk.diskSize = size;
    Bytes bytes = d88gen::BuildDisk(disk);
    bytes.resize(size >= 688 ? size : 688, 0);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

int OpenDescriptors()
{
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) {
            ++count;
        }
        closedir(fds);
    }
    return count;
}

}  // namespace

TEST(Decode, LittleEndianAtAnyAddress)
{
    const std::uint8_t bytes[] = {0, 176, 2, 0, 0, 255, 255, 255, 255, 1, 2};
    EXPECT_EQ(d88::DecodeLE32(bytes + 1), 688u);
    EXPECT_EQ(d88::DecodeLE32(bytes + 5), 0xFFFFFFFFu);
    EXPECT_EQ(d88::DecodeLE16(bytes + 9), 513);
    EXPECT_EQ(d88::DecodeLE16(bytes + 5), 65535);
}

// The names of 1.2, outside the namespace, still build (deprecated) until 2.0, and
// name the same reader.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
static_assert(std::is_same_v<D88Image, d88::Image>);
TEST(Decode, TheNamesOfOldStillDecode)
{
    const std::uint8_t bytes[4] = {0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(DecodeLE32(bytes), 0x12345678u);
    EXPECT_EQ(DecodeLE16(bytes), 0x5678);
}
#pragma GCC diagnostic pop

TEST(Directory, DisksFollowTheirSizes)
{
    const Bytes a = DiskOfSize(1000, "A"), b = DiskOfSize(2000, "B"), c = DiskOfSize(700, "C");
    // A disk size of 100 puts the next header inside this one's track table.
    Bytes small = Concat({DiskOfSize(100, "SMALL"), Bytes(100, 0)});
    small[100] = 'N';
    small[100 + 28] = 0xFF;
    struct Case {
        const char* what;
        Bytes image;
        std::vector<std::string> names;  // of the disks in directory order
    };
    const Case cases[] = {
        {"three disks", Concat({a, b, c}), {"A", "B", "C"}},
        {"100 bytes behind the last disk", Concat({a, b, c, Bytes(100, 0xEE)}), {"A", "B", "C"}},
        {"688 more bytes, a fourth header",
         Concat({a, b, c, DiskOfSize(688, "D")}),
         {"A", "B", "C", "D"}},
        {"empty file", {}, {}},
        {"687 bytes", Bytes(687, 0), {}},
        {"first disk size 0", DiskOfSize(0, "ZERO"), std::vector<std::string>(64, "ZERO")},
        {"disk size below a header", small, {"SMALL", "N"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenImage open(c.image);
        ASSERT_EQ(open.image.GetDiskCount(), static_cast<int>(c.names.size()));
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            ASSERT_TRUE(open.image.SelectDisk(static_cast<int>(i)));
            EXPECT_EQ(open.image.GetDiskName(), c.names[i]);
        }
    }
}

TEST(Directory, AtMost64Disks)
{
    std::vector<Disk> disks(70);
    for (std::size_t i = 0; i < disks.size(); ++i) {
        disks[i].name = "DISK" + std::to_string(i);
    }
    OpenImage open(disks);
    EXPECT_EQ(open.image.GetDiskCount(), 64);
    ASSERT_TRUE(open.image.SelectDisk(63));
    EXPECT_STREQ(open.image.GetDiskName(), "DISK63");
}

TEST(Directory, OpenFailsOnWhatCannotBeRead)
{
    ScratchDir dir;
    d88::Image image;
    EXPECT_FALSE(image.Open((dir / "missing.d88").c_str()));
    EXPECT_EQ(image.GetDiskCount(), 0);
    EXPECT_FALSE(image.Open(dir.path().c_str()));
    EXPECT_FALSE(image.SelectDisk(0));
}

TEST(Directory, OpenClosesTheImageOpenBefore)
{
    OpenImage first(std::vector<Disk>(3));
    OpenImage second(std::vector<Disk>(1));
    const int before = OpenDescriptors();
    EXPECT_TRUE(first.image.Open(second.path.c_str()));
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(first.image.GetDiskCount(), 1);
    EXPECT_TRUE(first.image.Open(nullptr));
    EXPECT_EQ(OpenDescriptors(), before - 1);
    EXPECT_EQ(first.image.GetDiskCount(), 0);
}

TEST(SelectDisk, LoadsTheDisksHeader)
{
    Disk named;
    named.name = std::string("ABC\0xyz", 7);
    named.mediaType = 255;
    named.tracks[5] = FullTrack(5);
    Disk sixteen;
    sixteen.name = "0123456789ABCDEFG";  // 17 bytes: the 17th is not part of the name
    sixteen.mediaType = 0x20;
    OpenImage open({Disk(), sixteen, named});

    ASSERT_TRUE(open.image.SelectDisk(2));
    EXPECT_EQ(open.image.GetCurrentDisk(), 2);
    EXPECT_EQ(open.image.GetMediaType(), 255);
    EXPECT_STREQ(open.image.GetDiskName(), "ABC");
    std::uint8_t data[256];
    EXPECT_EQ(open.image.ReadSector(5, 2, 1, 16, 1, data, 256), 256);
    EXPECT_EQ(data[0], 5 * 16 + 16);

    ASSERT_TRUE(open.image.SelectDisk(1));
    EXPECT_STREQ(open.image.GetDiskName(), "0123456789ABCDEF");
    EXPECT_EQ(open.image.GetMediaType(), 0x20);
    EXPECT_EQ(open.image.ReadSector(5, 2, 1, 16, 1, data, 256), 0);
}

TEST(SelectDisk, OutsideTheDirectoryLeavesNoDiskCurrent)
{
    Disk disk;
    disk.name = "NAME";
    disk.tracks[0] = FullTrack(0);
    OpenImage open({disk, disk, disk});
    for (int index : {-1, 3}) {
        ASSERT_TRUE(open.image.SelectDisk(0));
        EXPECT_FALSE(open.image.SelectDisk(index));
        EXPECT_EQ(open.image.GetCurrentDisk(), -1);
        EXPECT_EQ(open.image.GetMediaType(), -1);
        EXPECT_STREQ(open.image.GetDiskName(), "");
        std::uint8_t data[256];
        EXPECT_EQ(open.image.ReadSector(0, 0, 0, 1, 1, data, 256), 0);
    }
}

TEST(SelectDisk, NeedsAnOpenImage)
{
    d88::Image image;
    EXPECT_FALSE(image.SelectDisk(0));
    EXPECT_EQ(image.GetCurrentDisk(), -1);
    EXPECT_EQ(image.GetMediaType(), -1);
    EXPECT_STREQ(image.GetDiskName(), "");

    Disk disk;
    disk.name = "SECOND";
    OpenImage open({Disk(), disk});
    ASSERT_TRUE(open.image.SelectDisk(1));
    EXPECT_TRUE(open.image.Close());
    EXPECT_EQ(open.image.GetDiskCount(), 0);
    EXPECT_EQ(open.image.GetCurrentDisk(), -1);
    EXPECT_EQ(open.image.GetMediaType(), -1);
    EXPECT_FALSE(open.image.SelectDisk(0));
    EXPECT_STREQ(open.image.GetDiskName(), "SECOND");
    EXPECT_TRUE(open.image.Close());
}

TEST(SelectDisk, HeaderCutShortAfterOpenIsNotTaken)
{
    Disk disk;
    disk.name = "SECOND";
    disk.mediaType = 0x10;
    OpenImage open({Disk(), disk});
    ASSERT_EQ(truncate(open.path.c_str(), 688 + 100), 0);
    EXPECT_FALSE(open.image.SelectDisk(1));
    EXPECT_EQ(open.image.GetCurrentDisk(), -1);
    EXPECT_EQ(open.image.GetMediaType(), -1);
    EXPECT_STREQ(open.image.GetDiskName(), "");
}

// Where each read finds its sector, and how many bytes it copies.
TEST(ReadSector, FindsTheSectorByTrackAndId)
{
    std::vector<SectorRecord> track3 = FullTrack(3);
    track3[4].data.assign(128, 0x77);                // R 5: 128 bytes
    track3[5].data.assign(512, 0x66);                // R 6: 512 bytes
    track3[6].data.clear();                          // R 7: no data
    track3.push_back(MakeSector(1, 1, 1, 1, 0x99));  // a second R 1, after the first
    for (SectorRecord& record : track3) {
        record.sectorCount = 17;
    }
    Disk disk = OneTrack(3, track3);
    disk.tracks[4] = {MakeSector(2, 0, 1, 1, 0x44)};
    disk.tracks[4][0].sectorCount = 0;  // a track whose first record counts 0
    disk.tracks[6] = FullTrack(6);
    disk.trackOffsets[6] = 0xFFFFFF;  // beyond the disk
    OpenImage open({disk});
    ASSERT_TRUE(open.image.SelectDisk(0));

    struct Case {
        const char* what;
        int track, c, h, r, n, maxLength;
        int result;
        std::uint8_t first;  // the first byte copied
    };
    const Case cases[] = {
        {"first record", 3, 1, 1, 1, 1, 256, 256, 3 * 16 + 1},
        {"16th record", 3, 1, 1, 16, 1, 256, 256, 3 * 16 + 16},
        {"R 17 is not there", 3, 1, 1, 17, 1, 256, 0, 0},
        {"R 256 never matches", 3, 1, 1, 256, 1, 256, 0, 0},
        {"C -1 never matches", 3, -1, 1, 1, 1, 256, 0, 0},
        {"N must match", 3, 1, 1, 1, 2, 256, 0, 0},
        {"data size 128 under 256", 3, 1, 1, 5, 1, 256, 128, 0x77},
        {"data size 512 over 256", 3, 1, 1, 6, 1, 256, 256, 0x66},
        {"data size 0", 3, 1, 1, 7, 1, 256, 0, 0},
        {"maximum length 0", 3, 1, 1, 1, 1, 0, 0, 0},
        {"negative maximum length", 3, 1, 1, 1, 1, -1, 0, 0},
        {"maximum length 10", 3, 1, 1, 2, 1, 10, 10, 3 * 16 + 2},
        {"track 164", 164, 82, 0, 1, 1, 256, 0, 0},
        {"track -1", -1, 0, 0, 1, 1, 256, 0, 0},
        {"track not stored", 5, 2, 1, 1, 1, 256, 0, 0},
        {"first record counts 0", 4, 2, 0, 1, 1, 256, 0, 0},
        {"track entry beyond the disk", 6, 3, 0, 1, 1, 256, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t data[600];
        std::memset(data, 0, sizeof data);
        EXPECT_EQ(open.image.ReadSector(c.track, c.c, c.h, c.r, c.n, data, c.maxLength), c.result);
        EXPECT_EQ(data[0], c.first);
        EXPECT_EQ(data[c.result], 0);  // nothing written behind what was copied
    }
}

TEST(ReadSector, TrackEntryEqualToTheDiskSizeStartsBehindTheDisk)
{
    Disk disk;
    disk.tracks[0] = {};
    Bytes image = d88gen::BuildDisk(disk);
    const std::uint32_t size = static_cast<std::uint32_t>(image.size());
    disk.trackOffsets[0] = size;
    image = d88gen::BuildDisk(disk);
    // One sector record right behind the disk, too short to be read as a disk.
    const Bytes record = d88gen::BuildDisk(OneTrack(0, {MakeSector(0, 0, 1, 0, 0x5A)}));
    image.insert(image.end(), record.begin() + 688, record.end());
    OpenImage open(image);
    ASSERT_EQ(open.image.GetDiskCount(), 1);
    ASSERT_TRUE(open.image.SelectDisk(0));
    std::uint8_t data[128];
    EXPECT_EQ(open.image.ReadSector(0, 0, 0, 1, 0, data, 128), 128);
    EXPECT_EQ(data[127], 0x5A);
}

TEST(ReadSector, ImageThatEndsInsideATrack)
{
    Bytes image = d88gen::BuildDisk(OneTrack(0, FullTrack(0)));
    const std::size_t record = 16 + 256;
    image.resize(688 + 2 * record + 16 + 100);  // R 3's data ends after 100 bytes
    OpenImage open(image);
    ASSERT_TRUE(open.image.SelectDisk(0));
    std::uint8_t data[256];
    EXPECT_EQ(open.image.ReadSector(0, 0, 0, 3, 1, data, 256), 100);
    EXPECT_EQ(open.image.ReadSector(0, 0, 0, 4, 1, data, 256), 0);
    std::uint8_t ids[64];
    EXPECT_EQ(open.image.ReadSectorIds(0, ids, 64), 12);
}

TEST(ReadSectorIds, ListsWholeEntriesInStoredOrder)
{
    std::vector<SectorRecord> records = FullTrack(0);
    std::swap(records[0], records[15]);
    OpenImage open({OneTrack(0, records), OneTrack(0, {MakeSector(0, 0, 1, 1)})});
    ASSERT_TRUE(open.image.SelectDisk(0));
    std::uint8_t ids[256];
    EXPECT_EQ(open.image.ReadSectorIds(0, ids, 256), 64);
    EXPECT_EQ(ids[2], 16);
    EXPECT_EQ(ids[6], 2);
    EXPECT_EQ(ids[62], 1);

    std::memset(ids, 0xCC, sizeof ids);
    EXPECT_EQ(open.image.ReadSectorIds(0, ids, 10), 8);
    EXPECT_EQ(ids[8], 0xCC);
    EXPECT_EQ(ids[9], 0xCC);
    EXPECT_EQ(open.image.ReadSectorIds(0, ids, 3), 0);
    EXPECT_EQ(open.image.ReadSectorIds(1, ids, 256), 0);
    EXPECT_EQ(open.image.ReadSectorIds(164, ids, 256), 0);

    ASSERT_TRUE(open.image.SelectDisk(1));
    d88gen::Disk zero = OneTrack(0, {MakeSector(0, 0, 1, 1)});
    zero.tracks[0][0].sectorCount = 0;
    OpenImage counted0({zero});
    ASSERT_TRUE(counted0.image.SelectDisk(0));
    EXPECT_EQ(counted0.image.ReadSectorIds(0, ids, 256), 0);
}

// Runs of consecutive sectors: where they step, where they stop, and what they count.
TEST(ReadSectors, StepsThroughTheSectorRange)
{
    Disk disk;
    for (int track = 0; track < 8; ++track) {
        disk.tracks[track] = FullTrack(track);
    }
    disk.tracks[0][2].data.resize(64);  // track 0, R 3: 64 bytes
    disk.tracks[8] = {MakeSector(4, 0, 1, 0, 0x81), MakeSector(4, 0, 2, 0, 0x82)};
    disk.tracks[9] = {MakeSector(4, 1, 1, 2, 0x91), MakeSector(4, 1, 2, 2, 0x92)};
    disk.tracks[163] = {MakeSector(81, 1, 16, 1, 0xA3)};
    OpenImage open({disk});
    ASSERT_TRUE(open.image.SelectDisk(0));

    struct Case {
        const char* what;
        int track, c, h, r, n, length;
        int first, last;  // sector range
        int result;
        std::vector<std::pair<int, std::uint8_t>> bytes;  // destination position, value
    };
    const Case cases[] = {
        {"across the end of track 5 onto cylinder 3",
         5,
         2,
         1,
         15,
         1,
         1536,
         1,
         16,
         1536,
         {{0, 5 * 16 + 15}, {256, 5 * 16 + 16}, {512, 6 * 16 + 1}, {1535, 6 * 16 + 4}}},
        {"across the end of track 4 onto side 1",
         4,
         2,
         0,
         16,
         1,
         512,
         1,
         16,
         512,
         {{0, 4 * 16 + 16}, {256, 5 * 16 + 1}}},
        {"a piece shorter than a sector",
         1,
         0,
         1,
         1,
         1,
         600,
         1,
         16,
         600,
         {{512, 16 + 3}, {599, 16 + 3}, {600, 0}}},
        {"a short sector stops the run",
         0,
         0,
         0,
         1,
         1,
         600,
         1,
         16,
         512,
         {{512, 3}, {575, 3}, {576, 0}}},
        {"a missing sector stops it", 7, 3, 1, 15, 1, 1024, 1, 16, 512, {{512, 0}}},
        {"pieces of 128 bytes for N 0", 8, 4, 0, 1, 0, 256, 1, 16, 256, {{0, 0x81}, {128, 0x82}}},
        {"pieces of 512 bytes for N 2", 9, 4, 1, 1, 2, 1024, 1, 16, 1024, {{0, 0x91}, {512, 0x92}}},
        {"N 1 does not find N 0 records", 8, 4, 0, 1, 1, 256, 1, 16, 0, {}},
        {"length 0", 1, 0, 1, 1, 1, 0, 1, 16, 0, {}},
        {"negative length", 1, 0, 1, 1, 1, -5, 1, 16, 0, {}},
        {"size code 24", 1, 0, 1, 1, 24, 256, 1, 16, 0, {}},
        {"size code -1", 1, 0, 1, 1, -1, 256, 1, 16, 0, {}},
        {"range 1 to 8 wraps after R 8",
         2,
         1,
         0,
         7,
         1,
         768,
         1,
         8,
         768,
         {{0, 2 * 16 + 7}, {256, 2 * 16 + 8}, {512, 3 * 16 + 1}}},
        {"a run that starts above the range does not wrap", 2, 1, 0, 15, 1, 768, 1, 8, 512, {}},
        {"past track 163 the run ends", 163, 81, 1, 16, 1, 512, 1, 16, 256, {{0, 0xA3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t data[2048];
        std::memset(data, 0, sizeof data);
        open.image.SetSectorRange(c.first, c.last);
        EXPECT_EQ(open.image.ReadSectors(c.track, c.c, c.h, c.r, c.n, data, c.length), c.result);
        for (const auto& [at, value] : c.bytes) {
            EXPECT_EQ(data[at], value) << "at " << at;
        }
    }
}

TEST(ReadSectors, SectorRangeOutlivesOpenAndSelect)
{
    Disk disk;
    disk.tracks[0] = FullTrack(0);
    disk.tracks[1] = FullTrack(1);
    OpenImage open({disk});
    open.image.SetSectorRange(1, 2);
    ASSERT_TRUE(open.image.Open(open.path.c_str()));
    ASSERT_TRUE(open.image.SelectDisk(0));
    std::uint8_t data[768];
    EXPECT_EQ(open.image.ReadSectors(0, 0, 0, 1, 1, data, 768), 768);
    EXPECT_EQ(data[512], 16 + 1);  // R 1 of track 1 follows R 2 of track 0
}

TEST(RecordStatus, OnlyTheFourReadErrorsAreErrors)
{
    for (int status = 0; status < 256; ++status) {
        const bool error = status == 0xA0 || status == 0xB0 || status == 0xE0 || status == 0xF0;
        EXPECT_EQ(d88::Image::IsErrorStatus(static_cast<std::uint8_t>(status)), error)
            << "status " << status;
    }
}

namespace {

SectorRecord Marked(SectorRecord record, std::uint8_t status, std::uint8_t density = 0x00,
                    std::uint8_t deletedMark = 0x00)
{
    record.status = status;
    record.density = density;
    record.deletedMark = deletedMark;
    return record;
}

}  // namespace

// Every field of every header as stored, in stored order, by the walk that
// ReadSectorIds makes; the walk's ends.
TEST(ReadRecordHeaders, ListsEveryFieldOfEachRecord)
{
    const std::vector<SectorRecord> records = {
        MakeSector(0, 0, 1, 1, 0x01),
        Marked(MakeSector(0, 0, 2, 1, 0x02), 0x10, 0x00, 0x10),  // deleted data
        Marked(MakeSector(0, 0, 3, 0, 0x03), 0xA0, 0x40),        // single density, 128 bytes
        Marked(MakeSector(0, 0, 4, 1, Bytes(100, 0x04)), 0xB0),  // short
        Marked(MakeSector(0, 0, 5, 1, Bytes()), 0xE0),           // no data
        Marked(MakeSector(0, 0, 6, 2, 0x06), 0xF0),              // 512 bytes
        Marked(MakeSector(0x12, 0x34, 0xFE, 0x07, Bytes(16, 0x07)), 0xFF, 0xFF, 0xFF),
    };
    struct Want {
        std::uint8_t c, h, r, n, density, deletedMark, status;
        std::int32_t dataSize;
    };
    const Want want[] = {
        {0, 0, 1, 1, 0x00, 0x00, 0x00, 256},
        {0, 0, 2, 1, 0x00, 0x10, 0x10, 256},
        {0, 0, 3, 0, 0x40, 0x00, 0xA0, 128},
        {0, 0, 4, 1, 0x00, 0x00, 0xB0, 100},
        {0, 0, 5, 1, 0x00, 0x00, 0xE0, 0},
        {0, 0, 6, 2, 0x00, 0x00, 0xF0, 512},
        {0x12, 0x34, 0xFE, 0x07, 0xFF, 0xFF, 0xFF, 16},
    };
    Disk disk = OneTrack(0, records);
    disk.tracks[1] = records;
    for (SectorRecord& record : disk.tracks[1]) {
        record.sectorCount = 3;  // the third record's count ends the walk
    }
    disk.tracks[2] = {MakeSector(1, 0, 1, 1)};
    disk.tracks[2][0].sectorCount = 0;
    OpenImage open({disk});
    ASSERT_TRUE(open.image.SelectDisk(0));

    d88::Image::RecordHeader headers[10];
    ASSERT_EQ(open.image.ReadRecordHeaders(0, headers, 10), 7);
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        const d88::Image::RecordHeader& got = headers[i];
        EXPECT_EQ(got.c, want[i].c);
        EXPECT_EQ(got.h, want[i].h);
        EXPECT_EQ(got.r, want[i].r);
        EXPECT_EQ(got.n, want[i].n);
        EXPECT_EQ(got.sectorCount, 7);
        EXPECT_EQ(got.density, want[i].density);
        EXPECT_EQ(got.deletedMark, want[i].deletedMark);
        EXPECT_EQ(got.status, want[i].status);
        EXPECT_EQ(got.dataSize, want[i].dataSize);
    }
    std::uint8_t ids[64];
    ASSERT_EQ(open.image.ReadSectorIds(0, ids, 64), 28);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(ids[4 * i + 2], headers[i].r);
    }

    struct Case {
        const char* what;
        int track, maxRecords;
        int listed;
    };
    const Case cases[] = {
        {"at most maxRecords", 0, 3, 3},
        {"none asked for", 0, 0, 0},
        {"a negative count", 0, -1, 0},
        {"the records' count ends the walk", 1, 10, 3},
        {"a first record that counts 0", 2, 10, 0},
        {"a track not stored", 3, 10, 0},
        {"track -1", -1, 10, 0},
        {"track 164", 164, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d88::Image::RecordHeader out[10];
        std::memset(out, 0xCC, sizeof out);
        EXPECT_EQ(open.image.ReadRecordHeaders(c.track, out, c.maxRecords), c.listed);
        EXPECT_EQ(out[c.listed < 0 ? 0 : c.listed].c, 0xCC);  // nothing written behind them
    }
}

TEST(ReadRecordHeaders, ImageThatEndsInsideATrack)
{
    Bytes image = d88gen::BuildDisk(OneTrack(0, FullTrack(0)));
    const std::size_t record = 16 + 256;
    struct Case {
        const char* what;
        std::size_t length;
        int listed;
        std::int32_t lastDataSize;
    };
    const Case cases[] = {
        {"inside the data of R 3: listed as stored", 688 + 2 * record + 16 + 100, 3, 256},
        {"inside the header of R 3", 688 + 2 * record + 15, 2, 256},
        {"right behind R 2", 688 + 2 * record, 2, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenImage open(Bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.length)));
        ASSERT_TRUE(open.image.SelectDisk(0));
        d88::Image::RecordHeader headers[16];
        ASSERT_EQ(open.image.ReadRecordHeaders(0, headers, 16), c.listed);
        EXPECT_EQ(headers[c.listed - 1].r, c.listed);
        EXPECT_EQ(headers[c.listed - 1].dataSize, c.lastDataSize);
    }
}

// What the last ReadSector or ReadSectors call read from: the records whose data it
// copied, in full or in part, how many of them are error-marked, and the last one's
// status. Every case follows a read that leaves a report of its own behind.
TEST(ReadReport, CountsTheRecordsThatTheLastReadCopiedFrom)
{
    Disk disk;
    disk.tracks[0] = FullTrack(0);
    disk.tracks[0][1].status = 0xB0;                                  // R 2: data CRC error
    disk.tracks[0][2] = Marked(disk.tracks[0][2], 0x10, 0x00, 0x10);  // R 3: deleted data
    disk.tracks[0][4].status = 0xA0;  // R 5: ID CRC error, 100 bytes
    disk.tracks[0][4].data.resize(100);
    disk.tracks[0][7].status = 0xF0;  // R 8: no data mark, no data
    disk.tracks[0][7].data.clear();
    disk.tracks[0][8].density = 0x40;  // R 9: single density
    disk.tracks[1] = FullTrack(1);
    disk.tracks[1][15].status = 0xE0;  // R 16: no address mark
    disk.tracks[2] = FullTrack(2);
    OpenImage open({disk});
    ASSERT_TRUE(open.image.SelectDisk(0));

    struct Case {
        const char* what;
        bool run;  // ReadSectors; otherwise ReadSector
        int track, c, h, r, n, length;
        int result;
        d88::Image::ReadReport report;
    };
    const Case cases[] = {
        {"a normal record", false, 0, 0, 0, 1, 1, 256, 256, {1, 0, 0x00}},
        {"a data CRC error", false, 0, 0, 0, 2, 1, 256, 256, {1, 1, 0xB0}},
        {"deleted data is no error", false, 0, 0, 0, 3, 1, 256, 256, {1, 0, 0x10}},
        {"single density is no error", false, 0, 0, 0, 9, 1, 256, 256, {1, 0, 0x00}},
        {"a short record, read in part", false, 0, 0, 0, 5, 1, 256, 100, {1, 1, 0xA0}},
        {"a part of a record", false, 0, 0, 0, 2, 1, 10, 10, {1, 1, 0xB0}},
        {"a record without data is not read from", false, 0, 0, 0, 8, 1, 256, 0, {0, 0, -1}},
        {"a maximum length of 0", false, 0, 0, 0, 2, 1, 0, 0, {0, 0, -1}},
        {"a missing record", false, 0, 0, 0, 17, 1, 256, 0, {0, 0, -1}},
        {"a run across tracks with one error-marked record",
         true,
         1,
         0,
         1,
         14,
         1,
         1280,
         1280,
         {5, 1, 0x00}},
        {"a run that ends on the error-marked record",
         true,
         1,
         0,
         1,
         15,
         1,
         512,
         512,
         {2, 1, 0xE0}},
        {"a run that ends in the middle of a record", true, 0, 0, 0, 1, 1, 300, 300, {2, 1, 0xB0}},
        {"a run stopped by a short error-marked record",
         true,
         0,
         0,
         0,
         4,
         1,
         768,
         256,
         {2, 1, 0xA0}},
        {"a run stopped by a record without data", true, 0, 0, 0, 7, 1, 768, 256, {1, 0, 0x00}},
        {"a run that starts on a missing record", true, 0, 0, 0, 17, 1, 512, 0, {0, 0, -1}},
        {"a run of length 0", true, 0, 0, 0, 2, 1, 0, 0, {0, 0, -1}},
        {"a run with size code 24", true, 0, 0, 0, 2, 24, 256, 0, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint8_t data[2048];
        ASSERT_EQ(open.image.ReadSectors(1, 0, 1, 15, 1, data, 512), 512);  // {2, 1, 0xE0}
        const std::int32_t got =
            c.run ? open.image.ReadSectors(c.track, c.c, c.h, c.r, c.n, data, c.length)
                  : open.image.ReadSector(c.track, c.c, c.h, c.r, c.n, data, c.length);
        EXPECT_EQ(got, c.result);
        const d88::Image::ReadReport& report = open.image.GetReadReport();
        EXPECT_EQ(report.records, c.report.records);
        EXPECT_EQ(report.errorRecords, c.report.errorRecords);
        EXPECT_EQ(report.lastStatus, c.report.lastStatus);
    }

    // Listing a track's records reads no data: the report stays that of the last read.
    std::uint8_t data[256];
    ASSERT_EQ(open.image.ReadSector(0, 0, 0, 2, 1, data, 256), 256);
    d88::Image::RecordHeader headers[16];
    ASSERT_EQ(open.image.ReadRecordHeaders(0, headers, 16), 16);
    EXPECT_EQ(open.image.GetReadReport().errorRecords, 1);
    EXPECT_EQ(open.image.GetReadReport().lastStatus, 0xB0);
}

namespace {

// A track of `records` empty records with IDs that no case asks for (R 0), each
// carrying the sector count `count`; cases put their own records in place.
std::vector<SectorRecord> LongTrack(int records, int count)
{
    std::vector<SectorRecord> track(static_cast<std::size_t>(records));
    for (int i = 0; i < records; ++i) {
        track[i].c = static_cast<std::uint8_t>(i >> 8);
        track[i].h = static_cast<std::uint8_t>(i);
        track[i].r = 0;
        track[i].sectorCount = count;
    }
    return track;
}

// Record `place` (counted from 1) of `track` made sector (c, h, r, 1) holding `size`
// bytes of `fill`.
void Put(std::vector<SectorRecord>& track, int place, int c, int h, int r, int size,
         std::uint8_t fill)
{
    SectorRecord& record = track[static_cast<std::size_t>(place - 1)];
    record.c = static_cast<std::uint8_t>(c);
    record.h = static_cast<std::uint8_t>(h);
    record.r = static_cast<std::uint8_t>(r);
    record.n = 1;
    record.data.assign(static_cast<std::size_t>(size), fill);
}

}  // namespace

// What the walk of a run tells of each sector is what ReadSectors makes of it: the same
// result, bytes and report, the run's bytes laid out in the sectors the walk tells, each
// sector's data where the walk says it lies in the file, and the walk's end where the
// run's is. The places follow StepRun, through the plain walk and a long track's index.
TEST(WalkRun, TellsEachSectorAsReadSectorsReadsIt)
{
    Disk disk;
    disk.tracks[0] = FullTrack(0);
    disk.tracks[0][2].data.resize(64);  // R 3: 64 bytes
    disk.tracks[0][4].data.clear();     // R 5: no data
    disk.tracks[0][6].status = 0xB0;    // R 7: a data CRC error
    disk.tracks[1] = FullTrack(1);
    disk.tracks[1].erase(disk.tracks[1].begin() + 1);  // R 2 missing
    disk.tracks[2] = LongTrack(400, 400);              // found through the index
    Put(disk.tracks[2], 300, 1, 0, 1, 256, 0x31);
    Put(disk.tracks[2], 301, 1, 0, 2, 256, 0x32);
    OpenImage open(d88gen::BuildImage({disk}), &testIndexes[0]);
    ASSERT_TRUE(open.image.SelectDisk(0));
    const Bytes file = ReadBytes(open.path);
    using Found = d88::Image::Found;

    struct Sector {
        int track, r;
        Found found;
        int got;
        int status;
    };
    struct Case {
        const char* what;
        int track, c, h, r, n, length;
        int result;
        std::vector<Sector> sectors;
    };
    const Case cases[] = {
        {"whole sectors, one of them error-marked",
         0,
         0,
         0,
         6,
         1,
         768,
         768,
         {{0, 6, Found::Whole, 256, 0},
          {0, 7, Found::Whole, 256, 0xB0},
          {0, 8, Found::Whole, 256, 0}}},
        {"a last piece of part of a sector",
         0,
         0,
         0,
         8,
         1,
         300,
         300,
         {{0, 8, Found::Whole, 256, 0}, {0, 9, Found::Whole, 44, 0}}},
        {"a short sector ends the run",
         0,
         0,
         0,
         1,
         1,
         1024,
         512,
         {{0, 1, Found::Whole, 256, 0}, {0, 2, Found::Whole, 256, 0}, {0, 3, Found::Short, 64, 0}}},
        {"a record without data is short by all its bytes",
         0,
         0,
         0,
         4,
         1,
         512,
         256,
         {{0, 4, Found::Whole, 256, 0}, {0, 5, Found::Short, 0, 0}}},
        {"a missing sector on the next track ends it",
         0,
         0,
         0,
         15,
         1,
         1024,
         768,
         {{0, 15, Found::Whole, 256, 0},
          {0, 16, Found::Whole, 256, 0},
          {1, 1, Found::Whole, 256, 0},
          {1, 2, Found::Missing, 0, -1}}},
        {"a long track's records, then one it lacks",
         2,
         1,
         0,
         1,
         1,
         1024,
         512,
         {{2, 1, Found::Whole, 256, 0},
          {2, 2, Found::Whole, 256, 0},
          {2, 3, Found::Missing, 0, -1}}},
        {"a size code beyond the largest reads nothing", 0, 0, 0, 1, 24, 256, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<d88::Image::RunSector> told;
        std::uint8_t walked[1024];
        std::memset(walked, 0xEE, sizeof walked);
        const std::int32_t got = open.image.WalkRun(
            c.track, c.c, c.h, c.r, c.n, walked, c.length,
            [&told](const d88::Image::RunSector& sector) { told.push_back(sector); });
        const d88::Image::ReadReport walkReport = open.image.GetReadReport();
        std::uint8_t read[1024];
        std::memset(read, 0xEE, sizeof read);
        EXPECT_EQ(open.image.ReadSectors(c.track, c.c, c.h, c.r, c.n, read, c.length), got);
        EXPECT_EQ(got, c.result);
        EXPECT_EQ(std::memcmp(walked, read, sizeof read), 0);
        EXPECT_EQ(walkReport.records, open.image.GetReadReport().records);
        EXPECT_EQ(walkReport.errorRecords, open.image.GetReadReport().errorRecords);
        EXPECT_EQ(walkReport.lastStatus, open.image.GetReadReport().lastStatus);

        ASSERT_EQ(told.size(), c.sectors.size());
        std::int32_t at = 0;  // where the sector's piece lies in the run
        for (std::size_t i = 0; i < told.size(); ++i) {
            const d88::Image::RunSector& sector = told[i];
            const Sector& expected = c.sectors[i];
            SCOPED_TRACE("sector " + std::to_string(i));
            EXPECT_EQ(sector.track, expected.track);
            EXPECT_EQ(sector.c, expected.track / 2);
            EXPECT_EQ(sector.h, expected.track % 2);
            EXPECT_EQ(sector.r, expected.r);
            EXPECT_EQ(sector.found, expected.found);
            EXPECT_EQ(sector.wanted, std::min(256, c.length - at));
            EXPECT_EQ(sector.got, expected.got);
            EXPECT_EQ(sector.status, expected.status);
            if (sector.found == Found::Missing) {
                EXPECT_EQ(sector.dataOffset, 0u);
            } else {
                // The record's header ends where its data begins; byte 8 is its status.
                ASSERT_GE(sector.dataOffset, 16u);
                ASSERT_LE(sector.dataOffset + static_cast<std::uint64_t>(sector.got), file.size());
                EXPECT_EQ(file[sector.dataOffset - 16 + 8], sector.status);
                EXPECT_EQ(std::memcmp(file.data() + sector.dataOffset, walked + at,
                                      static_cast<std::size_t>(sector.got)),
                          0);
            }
            at += sector.wanted;
        }
    }
}

// The first record carries the count 65535 and every other the count 1: no count ends
// the walk, which stops after the 65,535th record. The listings are not bounded.
TEST(LongWalks, ARecordIsFoundAtThe65535thPlaceAndNotBehindIt)
{
    std::vector<SectorRecord> track = LongTrack(65537, 1);
    track[0].sectorCount = 65535;
    Put(track, 65535, 9, 9, 1, 16, 0xAB);
    Put(track, 65536, 9, 9, 2, 16, 0xCD);
    const Bytes image = d88gen::BuildImage({OneTrack(0, track)});
    for (d88::Image::TrackIndex* index :
         {&testIndexes[0], static_cast<d88::Image::TrackIndex*>(nullptr)}) {
        SCOPED_TRACE(index != nullptr ? "with an index" : "without an index");
        OpenImage open(image, index);
        ASSERT_TRUE(open.image.SelectDisk(0));
        std::uint8_t data[16] = {};
        EXPECT_EQ(open.image.ReadSector(0, 9, 9, 1, 1, data, 16), 16);
        EXPECT_EQ(data[15], 0xAB);
        EXPECT_EQ(open.image.ReadSector(0, 9, 9, 2, 1, data, 16), 0);
        EXPECT_EQ(open.image.ReadSector(0, 9, 9, 3, 1, data, 16), 0);  // nowhere: the file ends

        static d88::Image::RecordHeader headers[65540];
        ASSERT_EQ(open.image.ReadRecordHeaders(0, headers, 65540), 65537);
        EXPECT_EQ(headers[65535].r, 2);
        ASSERT_EQ(open.image.ReadRecordHeaders(0, headers, 65535), 65535);
        EXPECT_EQ(headers[65534].r, 1);
    }
}

// A long track is indexed after its first few hundred records; every answer is the plain
// walk's, whichever lookup built the index and in whatever order the lookups come.
TEST(LongWalks, TheIndexGivesThePlainWalksAnswers)
{
    std::vector<SectorRecord> counted = LongTrack(1000, 1000);  // the counts end it at 1000
    Put(counted, 5, 1, 0, 1, 256, 0x05);
    Put(counted, 600, 1, 0, 1, 256, 0x60);  // the same ID again: the first is read
    Put(counted, 300, 1, 0, 2, 256, 0x30);
    Put(counted, 900, 1, 0, 2, 256, 0x90);
    Put(counted, 700, 1, 0, 3, 0, 0);  // no data, and a record with data behind it
    Put(counted, 701, 1, 0, 3, 256, 0x71);
    Put(counted, 1000, 1, 0, 4, 100, 0xF0);  // the last record, 100 bytes
    counted.push_back(counted[0]);           // behind the count's end
    Put(counted, 1001, 1, 0, 5, 256, 0x11);
    counted[999].status = 0xB0;

    std::vector<SectorRecord> zero = LongTrack(1000, 65535);  // a count of 0 ends it at 800
    Put(zero, 400, 2, 0, 1, 256, 0x40);
    zero[799].sectorCount = 0;
    Put(zero, 900, 2, 0, 2, 256, 0x99);

    std::vector<SectorRecord> cut = LongTrack(700, 65535);  // the file ends inside it
    Put(cut, 650, 3, 0, 1, 256, 0x65);
    Put(cut, 699, 3, 0, 2, 256, 0x69);

    Disk disk;
    disk.tracks[0] = counted;
    disk.tracks[1] = zero;
    disk.tracks[2] = cut;
    disk.trackOffsets[3] = 688;  // a second entry for the counted track
    Bytes image = d88gen::BuildDisk(disk);
    image.resize(image.size() - 16 - 100);  // record 700 of `cut` gone, 699 cut to 156 bytes

    struct Case {
        const char* what;
        int track, c, h, r, length;
        int result;
        std::uint8_t first;
        d88::Image::ReadReport report;
    };
    const Case cases[] = {
        {"an early record, first of its ID", 0, 1, 0, 1, 256, 256, 0x05, {1, 0, 0x00}},
        {"a record past the index's start, first of its ID",
         0,
         1,
         0,
         2,
         256,
         256,
         0x30,
         {1, 0, 0x00}},
        {"the first of two records with one ID has no data", 0, 1, 0, 3, 256, 0, 0, {0, 0, -1}},
        {"the last record, error-marked and short", 0, 1, 0, 4, 256, 100, 0xF0, {1, 1, 0xB0}},
        {"a part of the last record", 0, 1, 0, 4, 7, 7, 0xF0, {1, 1, 0xB0}},
        {"a record behind the count's end", 0, 1, 0, 5, 256, 0, 0, {0, 0, -1}},
        {"the counted track by its second entry", 3, 1, 0, 2, 256, 256, 0x30, {1, 0, 0x00}},
        {"an ID that no record holds", 0, 7, 7, 7, 256, 0, 0, {0, 0, -1}},
        {"an ID no record can hold", 0, 1, 0, 256, 256, 0, 0, {0, 0, -1}},
        {"a record before a count of 0", 1, 2, 0, 1, 256, 256, 0x40, {1, 0, 0x00}},
        {"a record behind a count of 0", 1, 2, 0, 2, 256, 0, 0, {0, 0, -1}},
        {"a record before the end of the file", 2, 3, 0, 1, 256, 256, 0x65, {1, 0, 0x00}},
        {"a record cut short by the end of the file", 2, 3, 0, 2, 256, 156, 0x69, {1, 0, 0x00}},
    };
    // Forward, backward, and each case alone on a fresh reader: the first lookup of a
    // track may find its record before the index exists, or build it, or use it.
    const int count = static_cast<int>(sizeof cases / sizeof cases[0]);
    for (int order = 0; order < 6; ++order) {
        // The first three orders with an index, the last three without.
        OpenImage open(image, order < 3 ? &testIndexes[0] : nullptr);
        for (int i = 0; i < count; ++i) {
            const Case& c = cases[order % 3 == 1 ? count - 1 - i : i];
            SCOPED_TRACE(std::string(c.what) + ", order " + std::to_string(order));
            if (order % 3 == 2) {
                ASSERT_TRUE(open.image.Open(open.path.c_str()));
            }
            ASSERT_TRUE(open.image.SelectDisk(0));
            std::uint8_t data[257] = {};
            EXPECT_EQ(open.image.ReadSector(c.track, c.c, c.h, c.r, 1, data, c.length), c.result);
            EXPECT_EQ(data[0], c.first);
            EXPECT_EQ(data[c.result], 0);
            EXPECT_EQ(open.image.GetReadReport().records, c.report.records);
            EXPECT_EQ(open.image.GetReadReport().errorRecords, c.report.errorRecords);
            EXPECT_EQ(open.image.GetReadReport().lastStatus, c.report.lastStatus);
        }
    }
}

// The index serves every disk that starts a track at the same file offset, and nothing
// else: another image opened in its place, or another reader, gets its own answers.
TEST(LongWalks, TheIndexServesOneOpenImage)
{
    // The sector at `place` of a long track 0; a second disk header whose size brings
    // the directory back to the first disk.
    const auto imageWith = [](int place, std::uint8_t fill) {
        std::vector<SectorRecord> track = LongTrack(2000, 2000);
        Put(track, place, 0, 0, 1, 256, fill);
        Bytes disk = d88gen::BuildDisk(OneTrack(0, track));
        Bytes back = DiskOfSize(688);
        const std::uint32_t size = static_cast<std::uint32_t>(0x100000000u - disk.size());
        for (int i = 0; i < 4; ++i) {
            back[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        return Concat({disk, back});
    };
    // Two images open at once, each reader with its own index, and a third reader
    // without one; their reads interleaved.
    OpenImage first(imageWith(1999, 0x11), &testIndexes[0]);
    OpenImage second(imageWith(1998, 0x22), &testIndexes[1]);
    OpenImage third(imageWith(1997, 0x44));
    ASSERT_EQ(first.image.GetDiskCount(), 64);
    const std::string otherPath = first.dir / "other.d88";
    ASSERT_TRUE(d88gen::WriteBytes(otherPath, imageWith(1500, 0x33)));

    const auto read = [](d88::Image& image, int disk) {
        std::uint8_t data[256] = {};
        EXPECT_TRUE(image.SelectDisk(disk));
        return image.ReadSector(0, 0, 0, 1, 1, data, 256) == 256 ? data[0] : -1;
    };
    for (int disk = 0; disk < 64; disk += 2) {
        EXPECT_EQ(read(first.image, disk), 0x11) << "disk " << disk;
        EXPECT_EQ(read(second.image, disk), 0x22) << "disk " << disk;
        EXPECT_EQ(read(third.image, disk), 0x44) << "disk " << disk;
    }
    ASSERT_TRUE(first.image.Open(otherPath.c_str()));
    EXPECT_EQ(read(first.image, 0), 0x33);
    ASSERT_TRUE(first.image.Open(first.path.c_str()));
    EXPECT_EQ(read(first.image, 0), 0x11);

    // One index handed to two readers serves one at a time: each takes it back, empty.
    second.image.UseTrackIndex(&testIndexes[0]);
    for (int disk = 0; disk < 4; disk += 2) {
        EXPECT_EQ(read(first.image, disk), 0x11);
        EXPECT_EQ(read(second.image, disk), 0x22);
    }

    // A reader that ends without closing leaves nothing behind for the next one in its
    // place.
    std::optional<d88::Image> reader;
    reader.emplace(testIndexes[1]);
    ASSERT_TRUE(reader->Open(otherPath.c_str()));
    EXPECT_EQ(read(*reader, 0), 0x33);
    reader.reset();
    reader.emplace(testIndexes[1]);
    ASSERT_TRUE(reader->Open(first.path.c_str()));
    EXPECT_EQ(read(*reader, 2), 0x11);
}

// Tracks that start at different records of one long walk, and records that lie too far
// apart for the window: with an index, every lookup and every listing gives the plain
// walk's answer, byte for byte.
TEST(LongWalks, IndexedWalksFromAnyRecordAreThePlainWalks)
{
    std::vector<SectorRecord> chain = LongTrack(3000, 65535);
    Put(chain, 20, 1, 0, 1, 256, 0x01);
    Put(chain, 900, 1, 0, 1, 256, 0x02);  // the first (1, 0, 1) for a walk from 21 on
    Put(chain, 950, 1, 0, 2, 256, 0x03);
    chain[1199].sectorCount = 1100;  // ends the walk from record 100 here
    Put(chain, 1500, 1, 0, 3, 256, 0x04);
    chain[2499].sectorCount = 0;  // ends every walk that reaches it
    Put(chain, 2600, 1, 0, 4, 256, 0x05);
    std::vector<SectorRecord> far = LongTrack(300, 65535);  // 20,000 bytes between headers
    for (SectorRecord& record : far) {
        record.data.assign(20000, 0x5A);
    }
    Put(far, 290, 2, 0, 1, 20000, 0x06);

    Disk disk;
    disk.tracks[0] = chain;
    disk.tracks[1] = far;
    Bytes image = d88gen::BuildDisk(disk);
    // Tracks 2 to 14 at records 1, 21, 100, 899, 1300, 2499 and 2550 of the chain and at
    // records 2 and 150 of the far track.
    const auto recordAt = [&image](int track, int place) {
        std::uint32_t at = d88::DecodeLE32(image.data() + 32 + 4 * track);
        for (int i = 1; i < place; ++i) {
            at += 16 + static_cast<std::uint32_t>(d88::DecodeLE16(image.data() + at + 14));
        }
        return at;
    };
    const std::uint32_t entries[] = {recordAt(0, 1),    recordAt(0, 21),   recordAt(0, 100),
                                     recordAt(0, 899),  recordAt(0, 1300), recordAt(0, 2499),
                                     recordAt(0, 2550), recordAt(1, 2),    recordAt(1, 150)};
    for (std::size_t t = 0; t < sizeof entries / sizeof entries[0]; ++t) {
        for (int i = 0; i < 4; ++i) {
            image[32 + 4 * (t + 2) + i] = static_cast<std::uint8_t>(entries[t] >> (8 * i));
        }
    }

    OpenImage plain(image);
    OpenImage indexed(image, &testIndexes[0]);
    ASSERT_TRUE(plain.image.SelectDisk(0));
    ASSERT_TRUE(indexed.image.SelectDisk(0));
    static d88::Image::RecordHeader plainHeaders[400];
    static d88::Image::RecordHeader indexedHeaders[400];
    // Twice over, so that the second round finds every walk indexed.
    for (int round = 0; round < 2; ++round) {
        for (int track = 0; track < 11; ++track) {
            SCOPED_TRACE("track " + std::to_string(track) + ", round " + std::to_string(round));
            for (int r = 1; r <= 5; ++r) {
                const int c = r == 5 && track >= 9 ? 2 : 1;
                const int wantedR = track >= 9 ? 1 : r;
                std::uint8_t a[256] = {};
                std::uint8_t b[256] = {};
                EXPECT_EQ(indexed.image.ReadSector(track, c, 0, wantedR, 1, a, 256),
                          plain.image.ReadSector(track, c, 0, wantedR, 1, b, 256));
                EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << "R " << wantedR;
                EXPECT_EQ(indexed.image.GetReadReport().records,
                          plain.image.GetReadReport().records);
            }
            for (int count : {1, 257, 400}) {
                const std::int32_t listed =
                    indexed.image.ReadRecordHeaders(track, indexedHeaders, count);
                ASSERT_EQ(listed, plain.image.ReadRecordHeaders(track, plainHeaders, count));
                for (std::int32_t i = 0; i < listed; ++i) {
                    const d88::Image::RecordHeader& x = indexedHeaders[i];
                    const d88::Image::RecordHeader& y = plainHeaders[i];
                    ASSERT_TRUE(x.c == y.c && x.h == y.h && x.r == y.r && x.n == y.n &&
                                x.sectorCount == y.sectorCount && x.density == y.density &&
                                x.deletedMark == y.deletedMark && x.status == y.status &&
                                x.dataSize == y.dataSize)
                        << "record " << i << " of " << count;
                }
            }
        }
    }
}
