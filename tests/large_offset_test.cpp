// SPDX-License-Identifier: MIT
// Images whose disks lie past 2 GiB and past 4 GiB of the file: a first disk whose disk
// size spans a hole, and game disks behind it. The images are sparse files, which take
// only the room of the few blocks written; where the file system holds no sparse files
// (or no file that large) the tests are skipped. The reader is checked in-process
// (LargeOffsetReader), the real d88cut on the same images (LargeOffsetCut), under the
// runner where one is set.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>

#include "d88/d88image.h"
#include "imagegen/game_disks.h"
#include "imagegen/game_files.h"
#include "tests/support.h"
#include "tool/messages.h"

using namespace testing_support;
using d88gen::Disk;

namespace {

constexpr std::uint32_t kPast2GiB = 0x90000000;  // beyond what a 32-bit long holds
constexpr std::uint64_t k4GiB = 0x100000000;
constexpr int kTrackTable = 32;  // offset of the track table in a disk header

// Bytes to be written at a file offset.
struct Piece {
    std::uint64_t at;
    Bytes bytes;
};

// A disk that the reader is to find: the file offset of its header, the disk, and the
// game disk it is (1 to 6), or 0.
struct Placed {
    std::uint64_t at;
    Disk disk;
    int kind;
};

// An image: the pieces of its file, and its disks in the reader's order.
struct Image {
    std::vector<Piece> pieces;
    std::vector<Placed> disks;
};

// A disk without tracks whose disk size puts the next disk `size` bytes on.
void AddSpanningDisk(Image& image, std::uint64_t at, std::uint32_t size)
{
    Disk disk;
    disk.name = "HOLE";
    disk.diskSize = size;
    image.pieces.push_back({at, d88gen::BuildDisk(disk)});
    image.disks.push_back({at, disk, 0});
}

// Game disk `kind` with its header at `at` and its tracks from `tracksAt` on, where its
// track table points; its disk size is `size` where given, its real size otherwise.
void AddGameDisk(Image& image, int kind, std::uint64_t at,
                 std::optional<std::uint64_t> tracksAt = {}, std::optional<std::uint32_t> size = {})
{
    Disk disk = d88gen::MakeGameDisk(kind);
    const std::uint64_t body = tracksAt.value_or(at + d88gen::kDiskHeaderSize);
    const std::uint32_t shift = static_cast<std::uint32_t>(body - (at + d88gen::kDiskHeaderSize));
    const Bytes plain = d88gen::BuildDisk(disk);
    for (const auto& [track, records] : disk.tracks) {
        disk.trackOffsets[track] = d88::DecodeLE32(plain.data() + kTrackTable + 4 * track) + shift;
    }
    disk.diskSize = size;
    const Bytes bytes = d88gen::BuildDisk(disk);
    const auto header = bytes.begin() + d88gen::kDiskHeaderSize;
    image.pieces.push_back({at, Bytes(bytes.begin(), header)});
    image.pieces.push_back({body, Bytes(header, bytes.end())});
    image.disks.push_back({at, disk, kind});
}

// Writes the image as a sparse file at `path`. Empty when it was written, otherwise
// why the file system cannot hold it.
std::string WriteSparse(const std::string& path, const Image& image)
{
    std::uint64_t end = 0;
    for (const Piece& piece : image.pieces) {
        end = std::max<std::uint64_t>(end, piece.at + piece.bytes.size());
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return "cannot create " + path;
    }
    if (ftruncate(fd, static_cast<off_t>(end)) != 0) {
        close(fd);
        return "the file system holds no file of " + std::to_string(end) + " bytes";
    }
    for (const Piece& piece : image.pieces) {
        const ssize_t written =
            pwrite(fd, piece.bytes.data(), piece.bytes.size(), static_cast<off_t>(piece.at));
        EXPECT_EQ(written, static_cast<ssize_t>(piece.bytes.size())) << "at " << piece.at;
    }
    close(fd);
    struct stat st;
    if (stat(path.c_str(), &st) != 0 ||
        static_cast<std::uint64_t>(st.st_blocks) * 512 > (64u << 20)) {
        return "the file system holds no sparse files";
    }
    return "";
}

// Disk 0 spans 0x90000000 bytes, a hole but for its header; the opening disk follows
// at 0x90000000 and map disk 1 behind it, where the opening disk's size puts it.
Image Past2GiB()
{
    Image image;
    AddSpanningDisk(image, 0, kPast2GiB);
    AddGameDisk(image, 1, kPast2GiB);
    AddGameDisk(image, 4, kPast2GiB + d88gen::BuildDisk(d88gen::MakeGameDisk(1)).size());
    return image;
}

// Disk 0 spans 0x90000000 bytes again; disk 1, map disk 2, has its header at
// 0x90000000, a disk size of 0x90000000 too, and its tracks from 4 GiB on. The
// directory adds the disk sizes in 32 bits: disk 2 would start at 0x120000000 and is
// looked for at 0x20000000, where the character disk (Real) lies inside disk 0's
// hole. Behind it the hole's zeros read as a header of disk size 0, so disks 3 to 63
// all start at the same place, up to the limit of 64 disks. Track offsets, by
// contrast, are added to the disk's offset in 64 bits: disk 1's tracks are read from
// past 4 GiB.
constexpr std::uint32_t kWrappedDisk = 0x20000000;

Image Past4GiB()
{
    Image image;
    AddSpanningDisk(image, 0, kPast2GiB);
    AddGameDisk(image, 5, kPast2GiB, k4GiB, kPast2GiB);
    AddGameDisk(image, 2, kWrappedDisk);
    const std::uint64_t zerosAt = kWrappedDisk + d88gen::BuildDisk(d88gen::MakeGameDisk(2)).size();
    for (int i = 3; i < d88::Image::kMaxDisks; ++i) {
        image.disks.push_back({zerosAt, Disk(), 0});
    }
    return image;
}

// Every disk where the image puts it, with its name and every sector's data.
void ExpectDisks(const Image& image, const std::string& path)
{
    d88::Image reader;
    ASSERT_TRUE(reader.Open(path.c_str()));
    ASSERT_EQ(reader.GetDiskCount(), static_cast<std::int32_t>(image.disks.size()));
    for (std::size_t i = 0; i < image.disks.size(); ++i) {
        const auto& [at, disk, kind] = image.disks[i];
        SCOPED_TRACE(::testing::Message() << "disk " << i);
        ASSERT_TRUE(reader.SelectDisk(static_cast<std::int32_t>(i)));
        EXPECT_EQ(reader.GetDiskOffset(), at);
        EXPECT_EQ(reader.GetDiskName(), disk.name);
        for (const auto& [track, records] : disk.tracks) {
            for (const d88gen::SectorRecord& record : records) {
                std::uint8_t data[256];
                ASSERT_EQ(reader.ReadSector(track, record.c, record.h, record.r, record.n, data,
                                            sizeof data),
                          256)
                    << "track " << track << " R " << int(record.r);
                EXPECT_TRUE(std::equal(data, data + sizeof data, record.data.begin()))
                    << "track " << track << " R " << int(record.r);
            }
        }
    }
}

// What a text stream of the platform carries for `text` (D88CUT_TEXT_CRLF=1: lines
// end in CR LF).
Bytes Text(const std::string& text)
{
    return PlatformText(text);
}

// The run of d88cut on the image: the game disks' messages and files in disk order.
void ExpectCut(const Image& image, const std::string& path)
{
    std::string out, err;
    std::map<std::string, Bytes> files;
    for (const auto& [at, disk, kind] : image.disks) {
        if (kind == 0) {
            continue;
        }
        err += kRecognitionMessages[kind].shiftJis;
        for (const d88gen::GameFile& file : d88gen::kGameFiles) {
            if (file.kind != kind) {
                continue;
            }
            char line[64];
            std::snprintf(line, sizeof line, kProgressLine, file.name);
            out += line;
            // 256-byte sectors from (track, R) on, after R 16 on with R 1 of the next track.
            Bytes run;
            for (int track = file.track, r = file.r;
                 run.size() < static_cast<std::size_t>(file.offset + file.size);) {
                const Bytes& data = d88gen::FindSector(disk, track, r)->data;
                run.insert(run.end(), data.begin(), data.end());
                r = r == 16 ? 1 : r + 1;
                track += r == 1 ? 1 : 0;
            }
            files[file.name] =
                Bytes(run.begin() + file.offset, run.begin() + file.offset + file.size);
        }
    }

    ScratchDir dir;  // apart from the image, whose bytes ListFiles would read
    const RunResult run =
        RunTool(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", {path}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Text(out));
    EXPECT_EQ(run.err, Text(err));
    const std::map<std::string, Bytes> written = ListFiles(dir.path());
    EXPECT_EQ(written.size(), files.size());
    for (const auto& [name, bytes] : files) {
        EXPECT_TRUE(written.count(name) == 1 && written.at(name) == bytes) << name;
    }
}

}  // namespace

TEST(LargeOffsetReader, DisksPast2GiB)
{
    const Image image = Past2GiB();
    ScratchDir dir;
    const std::string skip = WriteSparse(dir / "image.d88", image);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    ExpectDisks(image, dir / "image.d88");
}

TEST(LargeOffsetReader, TracksPast4GiBAndTheDirectoryWrapping)
{
    const Image image = Past4GiB();
    ScratchDir dir;
    const std::string skip = WriteSparse(dir / "image.d88", image);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    ExpectDisks(image, dir / "image.d88");
}

TEST(LargeOffsetCut, DisksPast2GiB)
{
    const Image image = Past2GiB();
    ScratchDir dir;
    const std::string skip = WriteSparse(dir / "image.d88", image);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    ExpectCut(image, dir / "image.d88");
}

TEST(LargeOffsetCut, TracksPast4GiBAndTheDirectoryWrapping)
{
    const Image image = Past4GiB();
    ScratchDir dir;
    const std::string skip = WriteSparse(dir / "image.d88", image);
    if (!skip.empty()) {
        GTEST_SKIP() << skip;
    }
    ExpectCut(image, dir / "image.d88");
}
