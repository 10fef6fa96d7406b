// SPDX-License-Identifier: MIT
// End-to-end tests: the real d88cut binary, run in a scratch directory on images that
// the test writes, with its exit status, standard output, standard error and every
// file it leaves compared byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include <signal.h>
#include <time.h>

#include "imagegen/game_disks.h"
#include "imagegen/game_files.h"
#include "console/entry_name.h"
#include "game/disk_walk.h"
#include "archive/archive.h"
#include "tool/d88cut.h"
#include "tool/messages.h"
#include "tool/output_file.h"
#include "tool/output_file_common.h"
#include "game/disk_kind.h"
#include "tests/support.h"

using namespace testing_support;
using d88gen::Disk;

namespace {

// The binary under test is the one just built, unless D88CUT_BINARY names another;
// D88CUT_RUNNER runs it under a prefix, and D88CUT_TEXT_CRLF=1 says that the platform
// ends text lines in CR LF.
// What a text stream of the platform carries for `text`.
Bytes Text(const std::string& text)
{
    return PlatformText(text);
}

// Runs d88cut with `args` (argument 0 excluded) in `dir`, as the program "d88cut".
RunResult RunCut(const std::vector<std::string>& args, const std::string& dir)
{
    return RunTool(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", args, dir);
}

const std::string kUsage = "Usage: d88cut [d88file] (DiskNo.)\n";
const std::string kOpenFailed =
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
const std::string kRecognised[] = {
    "",
    "\x83I\x81[\x83v\x83j\x83\x93\x83O\x83"
    "f\x83"
    "B\x83X\x83N\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x83"
    "f\x83"
    "B\x83X\x83N(Real)\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x83"
    "f\x83"
    "B\x83X\x83N(Fantasy)\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83}\x83"
    "b\x83v\x83"
    "f\x83"
    "B\x83X\x83N1(Glassland)\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83}\x83"
    "b\x83v\x83"
    "f\x83"
    "B\x83X\x83N2(Castle)\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83}\x83"
    "b\x83v\x83"
    "f\x83"
    "B\x83X\x83N3(Moon Hill)\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
};
const std::string kUnreadableSectors =
    ": "
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xC8\x82\xA2\x83Z\x83N\x83^"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n";
const std::string kWriteFailed =
    ": \x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n";

// One output file: the run of 256-byte sectors from (track, r) on, wrapping after R 16
// to R 1 of the next track, less `offset` bytes at its start.
struct FileRun {
    std::string name;
    int track;
    int r;
    int offset;
    int size;
};

// The files that a kind of disk yields, in the order they are written.
std::vector<FileRun> FilesOf(int kind)
{
    std::vector<FileRun> runs;
    for (const d88gen::GameFile& file : d88gen::kGameFiles) {
        if (file.kind == kind) {
            runs.push_back({file.name, file.track, file.r, file.offset, file.size});
        }
    }
    return runs;
}

// What the file of `run` holds when cut from `disk`: the sectors' data up to the first
// sector that the disk lacks or holds short; of a short one, what it holds; then zeros.
Bytes ExpectedFile(const Disk& disk, const FileRun& run)
{
    Bytes bytes;
    int track = run.track;
    int r = run.r;
    const std::size_t length = static_cast<std::size_t>(run.offset + run.size);
    bool gap = false;
    while (bytes.size() < length) {
        const d88gen::SectorRecord* sector = gap ? nullptr : d88gen::FindSector(disk, track, r);
        const std::size_t end = bytes.size() + 256;
        if (sector != nullptr) {
            const std::size_t delivered = std::min<std::size_t>(sector->data.size(), 256);
            bytes.insert(bytes.end(), sector->data.begin(),
                         sector->data.begin() + static_cast<std::ptrdiff_t>(delivered));
            gap = delivered < 256;
        } else {
            gap = true;
        }
        bytes.resize(end, 0);
        if (r == 16) {
            ++track;
            r = 1;
        } else {
            ++r;
        }
    }
    return Bytes(bytes.begin() + run.offset, bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

struct Expected {
    std::string out;
    std::string err;
    std::map<std::string, Bytes> files;
};

// Stdout, stderr and files when the disks are cut in order, later files replacing
// earlier ones of the same name. A run whose first sector is missing yields nothing.
void AddDisk(Expected& expected, const Disk& disk, int kind)
{
    expected.err += kRecognised[kind];
    for (const FileRun& run : FilesOf(kind)) {
        if (d88gen::FindSector(disk, run.track, run.r) != nullptr) {
            expected.out += "cutting ... " + run.name + "\n";
            expected.files[run.name] = ExpectedFile(disk, run);
        }
    }
}

void ExpectRun(const RunResult& run, int status, const Expected& expected, const std::string& dir)
{
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.out, Text(expected.out));
    EXPECT_EQ(run.err, Text(expected.err));
    const std::map<std::string, Bytes> files = ListFiles(dir);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        names.push_back(name);
    }
    std::vector<std::string> expectedNames;
    for (const auto& [name, bytes] : expected.files) {
        expectedNames.push_back(name);
    }
    ASSERT_EQ(names, expectedNames);
    for (const auto& [name, bytes] : expected.files) {
        EXPECT_EQ(files.at(name), bytes) << name;
    }
}

// Writes `disks` as the image "image.d88" into `dir`.
void WriteImage(const ScratchDir& dir, const std::vector<Disk>& disks)
{
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage(disks)));
}

}  // namespace

TEST(CommandLine, RejectedBeforeTheImageIsOpened)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"no argument", {}, kUsage},
        {"three arguments", {"image.d88", "1", "2"}, kUsage},
        {"disk number 0", {"image.d88", "0"}, kUsage},
        {"disk number 7", {"image.d88", "7"}, kUsage},
        {"disk number -1", {"image.d88", "-1"}, kUsage},
        {"a letter", {"image.d88", "a"}, kUsage},
        {"an empty disk number", {"image.d88", ""}, kUsage},
        {"a bad disk number and no image", {"missing.d88", "9"}, kUsage},
        {"no such image", {"missing.d88"}, kOpenFailed},
        {"no such image, kind forced", {"missing.d88", "3"}, kOpenFailed},
        {"a directory for an image", {"."}, kOpenFailed},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        WriteImage(dir, {d88gen::MakeGameDisk(Opening)});
        const Bytes image = ReadBytes(dir / "image.d88");
        const RunResult run = RunCut(c.args, dir.path());
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_TRUE(run.out.empty()) << c.what;
        if (RunnerWords().empty() || c.err != kUsage) {
            EXPECT_EQ(run.err, Text(c.err)) << c.what;
        } else {
            // A runner names the program as it likes (Wine: its full Windows path), so
            // only the text around the name is known.
            const std::string err(run.err.begin(), run.err.end());
            const Bytes tail = Text(" [d88file] (DiskNo.)\n");
            EXPECT_EQ(err.rfind("Usage: ", 0), 0u) << c.what;
            EXPECT_TRUE(run.err.size() > tail.size() &&
                        std::equal(tail.begin(), tail.end(),
                                   run.err.end() - static_cast<std::ptrdiff_t>(tail.size())))
                << c.what;
        }
        EXPECT_EQ(ListFiles(dir.path()).size(), 1u) << c.what;
    }
}

TEST(CommandLine, OnlyTheFirstCharacterOfTheDiskNumberCounts)
{
    const std::pair<std::string, int> cases[] = {{"1x", Opening}, {"62", Map3}, {"45", Map1}};
    for (const auto& [number, kind] : cases) {
        ScratchDir dir;
        const Disk disk = d88gen::MakeGameDisk(CharacterReal);
        WriteImage(dir, {disk});
        Expected expected;
        AddDisk(expected, disk, kind);
        expected.files["image.d88"] = ReadBytes(dir / "image.d88");
        ExpectRun(RunCut({"image.d88", number}, dir.path()), 0, expected, dir.path());
    }
}

TEST(CommandLine, AnImageWithoutDisksYieldsNothing)
{
    for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"4"}}) {
        ScratchDir dir;
        ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", Bytes(687, 0x55)));
        std::vector<std::string> args = {"image.d88"};
        args.insert(args.end(), extra.begin(), extra.end());
        const RunResult run = RunCut(args, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(run.out.empty());
        EXPECT_TRUE(run.err.empty());
        EXPECT_EQ(ListFiles(dir.path()).size(), 1u);
    }
}

namespace {

Disk GameDisk(int kind)
{
    return d88gen::MakeGameDisk(kind);
}

void ShortenSector(Disk& disk, int track, int r, std::size_t length)
{
    d88gen::FindSector(disk, track, r)->data.resize(length);
}

}  // namespace

TEST(Extraction, AllSixDisksOfTheSampleSet)
{
    ScratchDir dir;
    std::vector<Disk> disks;
    Expected expected;
    for (int kind = Opening; kind <= Map3; ++kind) {
        disks.push_back(GameDisk(kind));
        AddDisk(expected, disks.back(), kind);
    }
    WriteImage(dir, disks);
    expected.files["image.d88"] = ReadBytes(dir / "image.d88");
    ExpectRun(RunCut({"image.d88"}, dir.path()), 0, expected, dir.path());

    // Known answers that the run tables above encode, checked once in plain bytes.
    const Bytes op1 = ReadBytes(dir / "OP1");
    const Bytes op2 = ReadBytes(dir / "OP2");
    EXPECT_TRUE(std::equal(op1.end() - 1792, op1.end(), op2.begin()));
    const Bytes chr1a = ReadBytes(dir / "CHR1A");
    EXPECT_EQ(chr1a[0], d88gen::FindSector(disks[1], 2, 4)->data[64]);
}

// Damaged opening disks, each cut alone: the files that it yields and what stands in
// them, and the message for a file that came out short.
TEST(Extraction, DisksWithMissingAndShortSectors)
{
    struct Case {
        const char* what;
        std::function<void(Disk&)> damage;
        std::vector<std::string> written;  // files of the plan that are written
        std::vector<std::string> partial;  // of those, the ones reported as incomplete
    };
    const Case cases[] = {
        {"no sector 15 on track 0",
         [](Disk& d) { d88gen::RemoveSector(d, 0, 15); },
         {"INTDRV", "MUSDRV", "OP1", "OP2"},
         {"INTDRV"}},
        {"track 66 not stored", [](Disk& d) { d.tracks.erase(66); }, {"INTDRV", "OP1", "OP2"}, {}},
        {"first sector of OP1 missing",
         [](Disk& d) { d88gen::RemoveSector(d, 1, 1); },
         {"INTDRV", "MUSDRV", "OP2"},
         {}},
        {"sector 10 of track 1 short",
         [](Disk& d) { ShortenSector(d, 1, 10, 100); },
         {"INTDRV", "MUSDRV", "OP1"},
         {"OP1"}},
        {"track 2 not stored",
         [](Disk& d) { d.tracks.erase(2); },
         {"INTDRV", "MUSDRV", "OP1", "OP2"},
         {"OP2"}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        Disk disk = GameDisk(Opening);
        c.damage(disk);
        WriteImage(dir, {disk});
        Expected expected;
        expected.err = kRecognised[Opening];
        for (const FileRun& run : FilesOf(Opening)) {
            if (std::find(c.written.begin(), c.written.end(), run.name) == c.written.end()) {
                continue;
            }
            expected.out += "cutting ... " + run.name + "\n";
            expected.files[run.name] = ExpectedFile(disk, run);
            if (std::find(c.partial.begin(), c.partial.end(), run.name) != c.partial.end()) {
                expected.err += run.name + kUnreadableSectors;
            }
        }
        expected.files["image.d88"] = ReadBytes(dir / "image.d88");
        SCOPED_TRACE(c.what);
        ExpectRun(RunCut({"image.d88"}, dir.path()), 0, expected, dir.path());
    }
}

TEST(Extraction, ShortSectorKeepsWhatItDeliveredAndZerosBehind)
{
    ScratchDir dir;
    Disk disk = GameDisk(Opening);
    ShortenSector(disk, 0, 15, 64);
    WriteImage(dir, {disk});
    RunCut({"image.d88"}, dir.path());
    const Bytes intdrv = ReadBytes(dir / "INTDRV");
    ASSERT_EQ(intdrv.size(), 1024u);
    const Bytes& r15 = d88gen::FindSector(disk, 0, 15)->data;
    EXPECT_TRUE(std::equal(r15.begin(), r15.end(), intdrv.begin() + 512));
    EXPECT_TRUE(
        std::all_of(intdrv.begin() + 576, intdrv.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(Extraction, AnImageCutOffInsideASectorCountsItShort)
{
    ScratchDir dir;
    Disk disk = GameDisk(Map1);
    // Only tracks 0 to 4 are kept, and the image ends 100 bytes into track 4, R 2.
    for (int track = 5; track < d88gen::kGameTracks; ++track) {
        disk.tracks.erase(track);
    }
    Bytes image = d88gen::BuildDisk(disk);
    const std::size_t track4 = image.size() - 16 * (16 + 256);
    image.resize(track4 + (16 + 256) + 16 + 100);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", image));

    Expected expected;
    expected.err = kRecognised[Map1] + "MUS100" + kUnreadableSectors;
    expected.out = "cutting ... MUS100\n";
    Bytes mus100(1536, 0);
    const Bytes& r1 = d88gen::FindSector(disk, 4, 1)->data;
    const Bytes& r2 = d88gen::FindSector(disk, 4, 2)->data;
    std::copy(r1.begin(), r1.end(), mus100.begin());
    std::copy(r2.begin(), r2.begin() + 100, mus100.begin() + 256);
    expected.files["MUS100"] = mus100;
    expected.files["image.d88"] = image;
    ExpectRun(RunCut({"image.d88"}, dir.path()), 0, expected, dir.path());
}

TEST(Extraction, LaterDisksReplaceFilesOfTheSameName)
{
    ScratchDir dir;
    Disk first = GameDisk(Opening);
    Disk second = d88gen::MakeBlankDisk("SECOND", "second opening disk");
    d88gen::PutOpeningSignature(second);
    d88gen::RemoveSector(second, 66, 1);  // MUSDRV cannot be cut from the second disk
    d88gen::RemoveSector(second, 0,
                         16);  // INTDRV of the second disk ends in zeros, not the first's data
    WriteImage(dir, {first, second});
    ASSERT_TRUE(d88gen::WriteBytes(dir / "OP1", Bytes(10000, 'x')));  // longer than the new OP1

    Expected expected;
    AddDisk(expected, first, Opening);
    AddDisk(expected, second, Opening);
    expected.out =
        "cutting ... INTDRV\ncutting ... MUSDRV\ncutting ... OP1\ncutting ... OP2\n"
        "cutting ... INTDRV\ncutting ... OP1\ncutting ... OP2\n";
    expected.err = kRecognised[Opening] + kRecognised[Opening] + "INTDRV" + kUnreadableSectors;
    expected.files["MUSDRV"] = ExpectedFile(first, FilesOf(Opening)[1]);
    expected.files["image.d88"] = ReadBytes(dir / "image.d88");
    ExpectRun(RunCut({"image.d88"}, dir.path()), 0, expected, dir.path());
}

TEST(Extraction, ForcedKindTakesTheFirstDiskOnly)
{
    ScratchDir dir;
    // The first disk is a character disk; forced to be the opening disk, it yields
    // whatever lies at the opening disk's sectors.
    const std::vector<Disk> disks = {GameDisk(CharacterReal), GameDisk(Opening), GameDisk(Map1)};
    WriteImage(dir, disks);
    Expected expected;
    AddDisk(expected, disks[0], Opening);
    expected.files["image.d88"] = ReadBytes(dir / "image.d88");
    ExpectRun(RunCut({"image.d88", "1"}, dir.path()), 0, expected, dir.path());
}

TEST(Extraction, UnrecognisedDiskIsSkippedWithoutAWord)
{
    ScratchDir dir;
    // The middle disk holds all three probe sectors, but no signature.
    const std::vector<Disk> disks = {GameDisk(Map2), d88gen::MakeBlankDisk("BLANK", "blank"),
                                     GameDisk(CharacterFantasy)};
    WriteImage(dir, disks);
    Expected expected;
    AddDisk(expected, disks[0], Map2);
    AddDisk(expected, disks[2], CharacterFantasy);
    expected.files["image.d88"] = ReadBytes(dir / "image.d88");
    ExpectRun(RunCut({"image.d88"}, dir.path()), 0, expected, dir.path());
}

// The transfer buffer is cleared before every read, so neither a probe nor a file can
// pick up what an earlier disk left there.
TEST(Extraction, NoBytesOfAnEarlierDiskLeakIntoALaterOne)
{
    ScratchDir dir;
    // The first disk's last file (MUS106, from track 6, R 5) carries a map signature at
    // the place where probe 3 compares it; the second disk lacks probe 3's sector.
    Disk first = GameDisk(Map1);
    Bytes& planted = d88gen::FindSector(first, 6, 5)->data;
    planted[16] = 2;
    std::copy_n("MIRTANOVEXAL", 12, planted.begin() + 17);
    Disk second = d88gen::MakeBlankDisk("SECOND", "no probe sector");
    d88gen::RemoveSector(second, 1, 3);
    WriteImage(dir, {first, second});
    Expected expected;
    AddDisk(expected, first, Map1);
    expected.files["image.d88"] = ReadBytes(dir / "image.d88");
    ExpectRun(RunCut({"image.d88"}, dir.path()), 0, expected, dir.path());
}

TEST(Extraction, FileThatCannotBeWrittenIsReportedAndTheRestGoOn)
{
    ScratchDir dir;
    const Disk disk = GameDisk(CharacterFantasy);
    WriteImage(dir, {disk});
    ASSERT_EQ(mkdir((dir / "CHR2A").c_str(), 0755), 0);
    const RunResult run = RunCut({"image.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Text("cutting ... CHR2A\ncutting ... CHR2B\n"));
    EXPECT_EQ(run.err, Text(kRecognised[CharacterFantasy] + "CHR2A" + kWriteFailed));
    EXPECT_EQ(ReadBytes(dir / "CHR2B"), ExpectedFile(disk, FilesOf(CharacterFantasy)[1]));
}

namespace {

void PutBytes(Disk& disk, int track, int r, std::size_t at, const std::string& bytes)
{
    std::copy(bytes.begin(), bytes.end(),
              d88gen::FindSector(disk, track, r)->data.begin() + static_cast<std::ptrdiff_t>(at));
}

Disk Blank()
{
    return d88gen::MakeBlankDisk("BLANK", "blank");
}

}  // namespace

// Which kind each disk is taken for: the signatures, their exact places, the kind
// bytes, the probes' priority, and a forced kind over all of them.
TEST(Recognition, KindOfEachDisk)
{
    const std::string opening = "S E T [ V 2 ] M O D E";
    const std::string map = "MIRTANOVEXAL";
    struct Case {
        const char* what;
        std::function<Disk()> make;
        std::string diskNo;  // empty: no kind forced
        int kind;            // 0: skipped without a word
    };
    const Case cases[] = {
        {"opening signature one byte early",
         [&] {
             Disk d = Blank();
             PutBytes(d, 0, 1, 139, opening);
             return d;
         },
         "", 0},
        {"opening signature one byte late",
         [&] {
             Disk d = Blank();
             PutBytes(d, 0, 1, 141, opening);
             return d;
         },
         "", 0},
        {"opening signature in place, byte 161 not zero",
         [&] {
             Disk d = Blank();
             PutBytes(d, 0, 1, 140, opening + "X");
             return d;
         },
         "", Opening},
        {"opening signature in lower case",
         [&] {
             Disk d = Blank();
             PutBytes(d, 0, 1, 140, "s e t [ v 2 ] m o d e");
             return d;
         },
         "", 0},
        {"probe-1 sector ends inside the signature",
         [&] {
             Disk d = GameDisk(Opening);
             ShortenSector(d, 0, 1, 160);
             return d;
         },
         "", 0},
        {"probe-1 sector ends right behind the signature",
         [&] {
             Disk d = GameDisk(Opening);
             ShortenSector(d, 0, 1, 161);
             return d;
         },
         "", Opening},
        {"opening and character signatures",
         [&] {
             Disk d = GameDisk(Opening);
             d88gen::PutCharacterSignature(d, 1);
             return d;
         },
         "", Opening},
        {"character disk, any byte 4",
         [&] {
             Disk d = GameDisk(CharacterReal);
             PutBytes(d, 19, 1, 4, "\xFF");
             return d;
         },
         "", CharacterReal},
        {"character kind byte 1", [&] { return GameDisk(CharacterFantasy); }, "", CharacterFantasy},
        {"character kind byte 2, map signature too",
         [&] {
             Disk d = Blank();
             d88gen::PutCharacterSignature(d, 2);
             d88gen::PutMapSignature(d, 1);
             return d;
         },
         "", 0},
        {"probe-2 sector of 3 bytes",
         [&] {
             Disk d = GameDisk(CharacterReal);
             ShortenSector(d, 19, 1, 3);
             return d;
         },
         "", 0},
        {"map disk, any byte 29",
         [&] {
             Disk d = GameDisk(Map3);
             PutBytes(d, 1, 3, 29, "\x00");
             return d;
         },
         "", Map3},
        {"map number 0",
         [&] {
             Disk d = Blank();
             d88gen::PutMapSignature(d, 0);
             return d;
         },
         "", 0},
        {"map number 4",
         [&] {
             Disk d = Blank();
             d88gen::PutMapSignature(d, 4);
             return d;
         },
         "", 0},
        {"probe-3 sector missing",
         [&] {
             Disk d = GameDisk(Map2);
             d88gen::RemoveSector(d, 1, 3);
             return d;
         },
         "", 0},
        {"forced Fantasy on kind byte 0", [&] { return GameDisk(CharacterReal); }, "3",
         CharacterFantasy},
        {"forced map 1 on a disk without signatures", [&] { return Blank(); }, "4", Map1},
        {"forced opening on a character disk", [&] { return GameDisk(CharacterReal); }, "1",
         Opening},
        {"forced map 2 on a disk without any sector",
         [&] {
             Disk d;
             d.name = "EMPTY";
             return d;
         },
         "5", Map2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const Disk disk = c.make();
        WriteImage(dir, {disk});
        Expected expected;
        if (c.kind != 0) {
            AddDisk(expected, disk, c.kind);
        }
        expected.files["image.d88"] = ReadBytes(dir / "image.d88");
        std::vector<std::string> args = {"image.d88"};
        if (!c.diskNo.empty()) {
            args.push_back(c.diskNo);
        }
        ExpectRun(RunCut(args, dir.path()), 0, expected, dir.path());
    }
}

// An argument vector without any program name cannot come from a shell, so the tool's
// entry point is called directly, with standard error caught in a file.
TEST(CommandLine, UsageWithoutAProgramNameNamesTheTool)
{
    ScratchDir dir;
    const std::string errPath = dir / "stderr";
    std::fflush(stderr);
    const int saved = dup(2);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(err, 0);
    dup2(err, 2);
    char* argv[] = {nullptr};
    const int status = RunD88Cut(0, argv);
    std::fflush(stderr);
    dup2(saved, 2);
    close(err);
    close(saved);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(ReadBytes(errPath), ToBytes(kUsage));
}

namespace {

const std::string kErrorMarked =
    ": "
    "\x83G\x83\x89\x81[\x82\xCC\x82\xA0\x82\xE9\x83Z\x83N\x83^"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n";

// One record's controller status (and, for deleted data, its deleted mark), or its
// density, as the image stores them.
struct Mark {
    int track, r;
    std::uint8_t status;
    std::uint8_t density = 0x00;
    std::uint8_t deletedMark = 0x00;
};

}  // namespace

// Files cut from records that the image marks with a read error (ID or data CRC error,
// no address mark, no data mark) are named on standard error after they are written,
// and hold the data as stored; any other status, the density and the deleted mark give
// no word. The opening disk's runs: INTDRV track 0 R 13-16, MUSDRV track 66 R 1-7, OP1
// track 1 R 1-16, OP2 track 1 R 10-16 and track 2 R 1.
TEST(Extraction, FilesCutFromErrorMarkedSectorsAreNamed)
{
    struct Case {
        const char* what;
        std::vector<Mark> marks;
        std::function<void(Disk&)> damage;  // further damage; may be empty
        std::string takenByDirectory;       // an output name that cannot be written
        std::vector<std::string> named;     // files named as cut from error-marked sectors
        std::vector<std::string> partial;   // files named as incomplete
    };
    const Case cases[] = {
        {"data CRC error where OP1 and OP2 overlap", {{1, 12, 0xB0}}, {}, "", {"OP1", "OP2"}, {}},
        {"ID CRC error on the last sector of INTDRV", {{0, 16, 0xA0}}, {}, "", {"INTDRV"}, {}},
        {"no address mark on the first sector of MUSDRV", {{66, 1, 0xE0}}, {}, "", {"MUSDRV"}, {}},
        {"no data mark where OP2 crosses into track 2", {{2, 1, 0xF0}}, {}, "", {"OP2"}, {}},
        {"every error status, one file each",
         {{0, 14, 0xA0}, {66, 7, 0xB0}, {1, 2, 0xE0}, {2, 1, 0xF0}},
         {},
         "",
         {"INTDRV", "MUSDRV", "OP1", "OP2"},
         {}},
        {"deleted data", {{1, 3, 0x10, 0x00, 0x10}}, {}, "", {}, {}},
        {"statuses that mark no error",
         {{1, 4, 0x01}, {1, 5, 0x80}, {1, 6, 0xFF}, {1, 7, 0xB1}, {1, 8, 0x0F}},
         {},
         "",
         {},
         {}},
        {"single density and a deleted mark on a normal record",
         {{0, 13, 0x00, 0x40, 0x10}},
         {},
         "",
         {},
         {}},
        {"the probe sector and a sector of no run",
         {{0, 1, 0xB0}, {0, 12, 0xF0}, {1, 17, 0xB0}},
         {},
         "",
         {},
         {}},
        {"an error-marked short sector: both messages, in that order",
         {{0, 15, 0xB0}},
         [](Disk& d) { ShortenSector(d, 0, 15, 100); },
         "",
         {"INTDRV"},
         {"INTDRV"}},
        {"an error-marked sector behind a short one is not read",
         {{0, 16, 0xB0}},
         [](Disk& d) { ShortenSector(d, 0, 14, 100); },
         "",
         {},
         {"INTDRV"}},
        {"an error-marked first sector of a run that yields no file",
         {{1, 1, 0xB0}},
         [](Disk& d) { ShortenSector(d, 1, 1, 255); },
         "",
         {},
         {}},
        {"a file that cannot be written is not named", {{1, 12, 0xB0}}, {}, "OP1", {"OP2"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        Disk disk = GameDisk(Opening);
        if (c.damage) {
            c.damage(disk);
        }
        for (const Mark& mark : c.marks) {
            d88gen::SectorRecord* record = d88gen::FindSector(disk, mark.track, mark.r);
            if (record == nullptr) {  // a record of no run, behind the track's 16
                disk.tracks[mark.track].push_back(
                    d88gen::MakeSector(mark.track / 2, mark.track % 2, mark.r, 1, 0x5A));
                record = &disk.tracks[mark.track].back();
            }
            record->status = mark.status;
            record->density = mark.density;
            record->deletedMark = mark.deletedMark;
        }
        WriteImage(dir, {disk});
        if (!c.takenByDirectory.empty()) {
            ASSERT_EQ(mkdir((dir / c.takenByDirectory).c_str(), 0755), 0);
        }
        Expected expected;
        expected.err = kRecognised[Opening];
        for (const FileRun& run : FilesOf(Opening)) {
            const d88gen::SectorRecord* first = d88gen::FindSector(disk, run.track, run.r);
            if (first == nullptr || first->data.size() < 256) {
                continue;
            }
            expected.out += "cutting ... " + run.name + "\n";
            if (run.name == c.takenByDirectory) {
                expected.err += run.name + kWriteFailed;
                continue;
            }
            expected.files[run.name] = ExpectedFile(disk, run);
            auto listed = [&](const std::vector<std::string>& names) {
                return std::find(names.begin(), names.end(), run.name) != names.end();
            };
            if (listed(c.partial)) {
                expected.err += run.name + kUnreadableSectors;
            }
            if (listed(c.named)) {
                expected.err += run.name + kErrorMarked;
            }
        }
        expected.files["image.d88"] = ReadBytes(dir / "image.d88");
        ExpectRun(RunCut({"image.d88"}, dir.path()), c.takenByDirectory.empty() ? 0 : 1, expected,
                  dir.path());
    }
}

// ---------------------------------------------------------------------------------------
// Output files that cannot be written, as a user without privileges meets them: after
// the run every entry that stood in the output directory before stands there as it
// was, beside the files written in full, and nothing else (no temporary file); nothing
// outside the directory changes. The opening disk is cut; its four files are written
// in the order INTDRV (1,024 bytes), MUSDRV (1,792), OP1 (4,096), OP2 (2,048).

namespace {

std::string Describe(const std::map<std::string, Entry>& entries)
{
    static const char* const kinds[] = {"file", "link", "directory", "other"};
    std::string text;
    for (const auto& [name, entry] : entries) {
        char line[160];
        std::snprintf(line, sizeof line, "  %s: %s, %zu bytes, mode %04o\n", name.c_str(),
                      kinds[entry.kind], entry.bytes.size(), entry.mode);
        text += line;
    }
    return text;
}

Entry FileEntry(const Bytes& bytes, unsigned mode)
{
    Entry entry;
    entry.kind = Entry::kFile;
    entry.bytes = bytes;
    entry.mode = mode;
    return entry;
}

void PutFile(const std::string& path, const Bytes& bytes, mode_t mode)
{
    ASSERT_TRUE(d88gen::WriteBytes(path, bytes));
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
}

// What a case finds in the output directory (`work`, which holds the image) and beside
// it (`home`, which holds victim.txt); what it prepares may hand back a check to make
// after the run.
using Prepare =
    std::function<std::function<void()>(const ScratchDir& work, const ScratchDir& home)>;

struct SafeWriteCase {
    const char* name;
    Prepare prepare;
    RunOptions options;
    bool needsUnprivileged;                    // meaningless as root: skipped where root stays root
    std::vector<std::string> failed;           // names whose write fails
    std::vector<std::string> failedUnderWine;  // the same for the Windows build under Wine
    bool underWine;                            // false: does not apply under Wine
};

RunOptions Options(bool unprivileged, long fileSizeLimit = -1, int mask = 022)
{
    RunOptions options;
    options.unprivileged = unprivileged;
    options.fileSizeLimit = fileSizeLimit;
    options.umask = mask;
    return options;
}

const Bytes kOldOp1(5000, 'o');

const SafeWriteCase kSafeWriteCases[] = {
    {"ReadOnlyDirectory",
     [](const ScratchDir& work, const ScratchDir&) -> std::function<void()> {
         EXPECT_EQ(chmod(work.path().c_str(), 0555), 0);
         const std::string path = work.path();
         return [path] { chmod(path.c_str(), 0755); };
     },
     Options(true),
     true,
     {"INTDRV", "MUSDRV", "OP1", "OP2"},
     {"INTDRV", "MUSDRV", "OP1", "OP2"},
     true},
    // rename needs leave to write the directory, not the file: on POSIX a read-only
    // file at the name is replaced, and the new file gets a plain create's permissions.
    // Windows refuses to replace a read-only file; Wine replaces it as POSIX does.
    {"ReadOnlyFileAtAName",
     [](const ScratchDir& work, const ScratchDir&) -> std::function<void()> {
         PutFile(work / "OP1", kOldOp1, 0444);
         return nullptr;
     },
     Options(true),
     false,
     {},
     {},
     true},
    {"DirectoryAtAName",
     [](const ScratchDir& work, const ScratchDir&) -> std::function<void()> {
         EXPECT_EQ(mkdir((work / "OP1").c_str(), 0755), 0);
         PutFile(work / "OP1/keep", ToBytes("kept"), 0644);
         return nullptr;
     },
     Options(false),
     false,
     {"OP1"},
     {"OP1"},
     true},
    // A file system that takes 2,000 bytes per file and no more: INTDRV and MUSDRV fit,
    // OP1 and OP2 do not, and the OP1 of an earlier run stays whole.
    {"FullFileSystem",
     [](const ScratchDir& work, const ScratchDir&) -> std::function<void()> {
         PutFile(work / "OP1", kOldOp1, 0644);
         return nullptr;
     },
     Options(false, 2000),
     false,
     {"OP1", "OP2"},
     {"OP1", "OP2"},
     true},
    // Links planted at the names, to a file outside the directory that anyone may
    // write, to a name outside that does not exist, and to a directory: each link is
    // replaced by the file, and nothing outside changes. Wine refuses to replace a link
    // to a directory, which it takes for the directory.
    {"SymbolicLinksAtNames",
     [](const ScratchDir& work, const ScratchDir& home) -> std::function<void()> {
         EXPECT_EQ(symlink((home / "victim.txt").c_str(), (work / "OP1").c_str()), 0);
         EXPECT_EQ(symlink((home / "absent").c_str(), (work / "MUSDRV").c_str()), 0);
         EXPECT_EQ(symlink(home.path().c_str(), (work / "INTDRV").c_str()), 0);
         return nullptr;
     },
     Options(false, -1, 002),
     false,
     {},
     {"INTDRV"},
     true},
    // A program that holds the file open keeps reading the old one; the name gets the
    // new one.
    {"NameHeldOpen",
     [](const ScratchDir& work, const ScratchDir&) -> std::function<void()> {
         PutFile(work / "OP1", kOldOp1, 0644);
         const int fd = open((work / "OP1").c_str(), O_RDONLY);
         EXPECT_GE(fd, 0);
         return [fd] {
             Bytes held(kOldOp1.size() + 1);
             EXPECT_EQ(pread(fd, held.data(), held.size(), 0),
                       static_cast<ssize_t>(kOldOp1.size()));
             held.resize(kOldOp1.size());
             EXPECT_EQ(held, kOldOp1);
             close(fd);
         };
     },
     Options(false),
     false,
     {},
     {},
     true},
};

void PrintTo(const SafeWriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class SafeWrites : public ::testing::TestWithParam<SafeWriteCase> {};

}  // namespace

TEST_P(SafeWrites, WhatStoodBeforeStandsWholeBesideTheFilesWrittenInFull)
{
    const SafeWriteCase& c = GetParam();
    const bool wine = RunsUnderWine();
    const bool root = geteuid() == 0;
    if (wine && !c.underWine) {
        GTEST_SKIP() << "does not apply to the Windows build under Wine";
    }
    // Wine runs only for the owner of its prefix: under Wine a root test stays root.
    const bool unprivileged = c.options.unprivileged && CanRunUnprivileged() && !(root && wine);
    if (c.needsUnprivileged && root && !unprivileged) {
        GTEST_SKIP() << "needs a user without privileges: "
                     << (wine ? "Wine runs only for the owner of its prefix"
                              : WhyNotUnprivileged());
    }
    RunOptions options = c.options;
    options.unprivileged = unprivileged;

    ScratchDir home;
    ScratchDir work;
    PutFile(home / "victim.txt", ToBytes("the victim's own bytes\n"), 0666);
    const Disk disk = GameDisk(Opening);
    WriteImage(work, {disk});
    PutFile(work / "OP2", Bytes(3000, 'p'), 0644);  // an earlier run's file
    PutFile(work / "notes.txt", ToBytes("not the tool's\n"), 0644);
    if (unprivileged && root) {
        ASSERT_EQ(chown(work.path().c_str(), UnprivilegedUser(), UnprivilegedGroup()), 0);
    }
    const std::function<void()> check = c.prepare(work, home);
    const std::map<std::string, Entry> before = ListEntries(work.path());
    const std::map<std::string, Entry> outside = ListEntries(home.path());

    const RunResult run = RunToolWith(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut",
                                      {"image.d88"}, work.path(), options);
    if (check) {
        check();
    }

    const std::vector<std::string>& failed = wine ? c.failedUnderWine : c.failed;
    std::map<std::string, Entry> expected = before;
    std::string out, err = kRecognised[Opening];
    const unsigned mode = 0666u & ~static_cast<unsigned>(c.options.umask);
    std::vector<std::string> written;
    for (const FileRun& file : FilesOf(Opening)) {
        out += "cutting ... " + file.name + "\n";
        if (std::find(failed.begin(), failed.end(), file.name) != failed.end()) {
            err += file.name + kWriteFailed;
        } else {
            expected[file.name] = FileEntry(ExpectedFile(disk, file), mode);
            written.push_back(file.name);
        }
    }
    // The folder's record of what was written goes last; a file size limit that the
    // larger files do not fit refuses it too.
    std::size_t recordSize = 20;  // its header and check, and each file with a header
    for (const FileRun& file : FilesOf(Opening)) {
        if (std::find(written.begin(), written.end(), file.name) != written.end()) {
            recordSize += 16 + static_cast<std::size_t>(file.size);
        }
    }
    if (!written.empty() && c.options.fileSizeLimit >= 0 &&
        recordSize > static_cast<std::size_t>(c.options.fileSizeLimit)) {
        err += std::string(kRecordName) + kWriteFailed;
    }
    EXPECT_EQ(run.status, failed.empty() ? 0 : 1);
    auto text = [](const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); };
    EXPECT_EQ(text(run.out), text(Text(out)));
    EXPECT_EQ(text(run.err), text(Text(err)));
    const std::map<std::string, Entry> after = ListEntries(work.path());
    if (wine) {
        // Wine's server creates the files, with its own umask.
        for (const std::string& name : written) {
            if (after.count(name) != 0) {
                expected[name].mode = after.at(name).mode;
            }
        }
    }
    EXPECT_TRUE(after == expected) << "after the run:\n"
                                   << Describe(after) << "expected:\n"
                                   << Describe(expected);
    const std::map<std::string, Entry> outsideAfter = ListEntries(home.path());
    EXPECT_TRUE(outsideAfter == outside) << "beside the directory after the run:\n"
                                         << Describe(outsideAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeWrites, ::testing::ValuesIn(kSafeWriteCases),
                         [](const ::testing::TestParamInfo<SafeWriteCase>& info) {
                             return std::string(info.param.name);
                         });

// Temporary names held by someone else, called in-process so that the names to come
// are known: each is passed over for the next and left as it stands, and a write fails
// only when every try meets one.
TEST(TemporaryNames, TakenNamesArePassedOverUpToTheLastTry)
{
    ScratchDir dir;
    struct InDirectory {
        std::filesystem::path saved = std::filesystem::current_path();
        explicit InDirectory(const std::string& dir) { std::filesystem::current_path(dir); }
        ~InDirectory() { std::filesystem::current_path(saved); }
    } inDirectory(dir.path());
    char name[kNameRoom];
    NextTemporaryName("OP1", name, sizeof name);
    const std::string prefix = ".d88cut-OP1-";
    const std::string first = name;
    ASSERT_EQ(first.size(), prefix.size() + 16) << first;
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    ASSERT_EQ(first.find_first_not_of("0123456789abcdef", prefix.size()), std::string::npos)
        << first;
    const std::uint64_t tag = std::stoull(first.substr(prefix.size()), nullptr, 16);
    auto nameAfter = [&](std::uint64_t step) {
        char hex[17];
        std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(tag + step));
        return prefix + hex;
    };
    const Bytes theirs = ToBytes("someone else's\n");
    const Bytes ours = ToBytes("the new OP1\n");
    std::map<std::string, Bytes> expected;
    for (int step = 1; step <= kNameAttempts; ++step) {
        expected[nameAfter(step)] = theirs;
        ASSERT_TRUE(d88gen::WriteBytes(dir / nameAfter(step), theirs));
    }
    EXPECT_FALSE(ReplaceOutputFile("OP1", ours.data(), static_cast<std::int32_t>(ours.size())));
    EXPECT_EQ(ListFiles(dir.path()), expected);

    // The next call meets one more taken name, then a free one.
    expected[nameAfter(kNameAttempts + 1)] = theirs;
    ASSERT_TRUE(d88gen::WriteBytes(dir / nameAfter(kNameAttempts + 1), theirs));
    EXPECT_TRUE(ReplaceOutputFile("OP1", ours.data(), static_cast<std::int32_t>(ours.size())));
    ReleaseSignals();  // as the tool does once its files are written
    expected["OP1"] = ours;
    EXPECT_EQ(ListFiles(dir.path()), expected);
}

// ---------------------------------------------------------------------------------------
// Standard output that does not reach its destination, and the order of a log that
// holds both streams.

namespace {

const std::string kStandardOutputFailed =
    "\x95W\x8F\x80\x8Fo\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n";

RunResult RunCutWith(const std::vector<std::string>& args, const std::string& dir,
                     const RunOptions& options)
{
    return RunToolWith(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", args, dir, options);
}

}  // namespace

// A full disk or a closed descriptor at standard output makes every form fail, with
// its message on standard error; the files are written all the same. A run that has
// nothing to say loses nothing.
TEST(StandardOutput, ThatCannotBeWrittenIsAFailure)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Output output;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {"a cut into /dev/full",
         {"image.d88"},
         Output::kFull,
         1,
         kRecognised[Opening] + kStandardOutputFailed},
        {"a cut with standard output closed",
         {"image.d88"},
         Output::kClosed,
         1,
         kRecognised[Opening] + kStandardOutputFailed},
        {"--help into /dev/full", {"--help"}, Output::kFull, 1, kStandardOutputFailed},
        {"-h with standard output closed", {"-h"}, Output::kClosed, 1, kStandardOutputFailed},
        {"--version into /dev/full", {"--version"}, Output::kFull, 1, kStandardOutputFailed},
        {"--version with standard output closed",
         {"--version"},
         Output::kClosed,
         1,
         kStandardOutputFailed},
        {"an image without disks into /dev/full", {"empty.d88"}, Output::kFull, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const Disk disk = GameDisk(Opening);
        WriteImage(dir, {disk});
        ASSERT_TRUE(d88gen::WriteBytes(dir / "empty.d88", Bytes(687, 0)));
        RunOptions options;
        options.output = c.output;
        const RunResult run = RunCutWith(c.args, dir.path(), options);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.err, Text(c.err));
        if (c.args[0] == "image.d88") {
            for (const FileRun& file : FilesOf(Opening)) {
                EXPECT_EQ(ReadBytes(dir / file.name), ExpectedFile(disk, file)) << file.name;
            }
        }
    }
}

// Standard output into a pipe whose reader has gone: the run ends as quietly as a
// pipeline expects, by SIGPIPE on POSIX and with exit status 1 and no word about
// standard output from the Windows build; the files are written all the same.
TEST(StandardOutput, IntoAPipeWhoseReaderHasGone)
{
    std::vector<std::string> words = RunnerWords();
    if (!words.empty() && !RunsUnderWine()) {
        GTEST_SKIP() << "a checker running the tool may write into the pipe itself";
    }
    ScratchDir dir;
    const Disk disk = GameDisk(Opening);
    WriteImage(dir, {disk});
    words.push_back(EnvOr("D88CUT_BINARY", D88CUT_BINARY));
    words.push_back("image.d88");
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int out[2];
    int err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    close(out[0]);  // the reader has gone before the first line
    const std::string where = dir.path();
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (chdir(where.c_str()) != 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0) {
            _exit(127);
        }
        close(err[0]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    std::string said;
    char chunk[512];
    for (ssize_t got; (got = read(err[0], chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno != EINTR) {
            break;
        }
        said.append(chunk, static_cast<std::size_t>(got > 0 ? got : 0));
    }
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (RunsUnderWine()) {
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    } else {
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGPIPE);
    }
    EXPECT_EQ(Bytes(said.begin(), said.end()), Text(kRecognised[Opening]));
    for (const FileRun& file : FilesOf(Opening)) {
        EXPECT_EQ(ReadBytes(dir / file.name), ExpectedFile(disk, file)) << file.name;
    }
}

// `d88cut image 2>&1` into one file or one pipe: each message stands after the
// progress lines written before it. The six disks, the opening disk lacking a sector
// of INTDRV, and a directory at CHR2A.
TEST(StandardOutput, SharedWithStandardErrorKeepsTheOrderOfEvents)
{
    std::vector<Disk> disks;
    for (int kind = Opening; kind <= Map3; ++kind) {
        disks.push_back(GameDisk(kind));
    }
    d88gen::RemoveSector(disks[0], 0, 15);
    std::string log;
    for (int kind = Opening; kind <= Map3; ++kind) {
        log += kRecognised[kind];
        for (const FileRun& file : FilesOf(kind)) {
            log += "cutting ... " + file.name + "\n";
            if (file.name == "INTDRV") {
                log += file.name + kUnreadableSectors;
            } else if (file.name == "CHR2A") {
                log += file.name + kWriteFailed;
            }
        }
    }
    for (Output output : {Output::kSharedFile, Output::kSharedPipe}) {
        SCOPED_TRACE(output == Output::kSharedFile ? "one file" : "one pipe");
        ScratchDir dir;
        WriteImage(dir, disks);
        ASSERT_EQ(mkdir((dir / "CHR2A").c_str(), 0755), 0);
        RunOptions options;
        options.output = output;
        const RunResult run = RunCutWith({"image.d88"}, dir.path(), options);
        EXPECT_EQ(run.status, 1);
        const Bytes expected = Text(log);
        EXPECT_EQ(std::string(run.out.begin(), run.out.end()),
                  std::string(expected.begin(), expected.end()));
    }
}

// ---------------------------------------------------------------------------------------
// The image is never replaced by a file cut from it, by whatever name or link it was
// given: that file is reported as not written, the rest are written, status 1. The
// image is an opening disk; the name at risk is OP1. `work` is the output directory,
// `home` another beside it.

namespace {

struct SelfCase {
    const char* what;
    // Puts the image (its bytes given) in place and returns the argument that names it.
    std::function<std::string(const ScratchDir& work, const ScratchDir& home, const Bytes& image)>
        place;
    bool refused;  // OP1 is the image and is not written
    // Wine follows a POSIX link where Windows would open the link itself: a link at
    // OP1 that leads to the image is taken for the image, and OP1 is not written.
    bool refusedUnderWine = refused;
};

void Link(const std::string& target, const std::string& path)
{
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << path;
}

}  // namespace

TEST(Extraction, TheImageIsNeverReplacedByItsOwnFiles)
{
    auto put = [](const std::string& path, const Bytes& image) {
        EXPECT_TRUE(d88gen::WriteBytes(path, image));
    };
    const SelfCase cases[] = {
        {"named OP1 in the output directory",
         [&](const ScratchDir& work, const ScratchDir&, const Bytes& image) {
             put(work / "OP1", image);
             return std::string("OP1");
         },
         true},
        {"named ./OP1",
         [&](const ScratchDir& work, const ScratchDir&, const Bytes& image) {
             put(work / "OP1", image);
             return std::string("./OP1");
         },
         true},
        {"named by its full path",
         [&](const ScratchDir& work, const ScratchDir&, const Bytes& image) {
             put(work / "OP1", image);
             return work / "OP1";
         },
         true},
        {"reached by a symbolic link img -> OP1",
         [&](const ScratchDir& work, const ScratchDir&, const Bytes& image) {
             put(work / "OP1", image);
             Link("OP1", work / "img");
             return std::string("img");
         },
         true},
        {"reached by a chain of links through another directory",
         [&](const ScratchDir& work, const ScratchDir& home, const Bytes& image) {
             put(work / "OP1", image);
             Link(work.path(), home / "back");
             Link("back/OP1", home / "link");
             Link(home / "link", work / "img");
             return std::string("img");
         },
         true},
        {"a hard link OP1 beside image.d88",
         [&](const ScratchDir& work, const ScratchDir&, const Bytes& image) {
             put(work / "image.d88", image);
             EXPECT_EQ(link((work / "image.d88").c_str(), (work / "OP1").c_str()), 0);
             return std::string("image.d88");
         },
         true},
        {"a hard link OP1 of an image in another directory",
         [&](const ScratchDir& work, const ScratchDir& home, const Bytes& image) {
             put(home / "disks.d88", image);
             EXPECT_EQ(link((home / "disks.d88").c_str(), (work / "OP1").c_str()), 0);
             return home / "disks.d88";
         },
         true},
        {"named OP1 in another directory",
         [&](const ScratchDir&, const ScratchDir& home, const Bytes& image) {
             put(home / "OP1", image);
             return home / "OP1";
         },
         false},
        {"a link OP1 -> image.d88, which the file replaces",
         [&](const ScratchDir& work, const ScratchDir&, const Bytes& image) {
             put(work / "image.d88", image);
             Link("image.d88", work / "OP1");
             return std::string("OP1");
         },
         false, true},
    };
    const Disk disk = GameDisk(Opening);
    const Bytes image = d88gen::BuildImage({disk});
    for (const SelfCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir work;
        ScratchDir home;
        const std::string argument = c.place(work, home, image);
        const bool refused = RunsUnderWine() ? c.refusedUnderWine : c.refused;
        const RunResult run = RunCut({argument}, work.path());
        std::string out, err = kRecognised[Opening];
        for (const FileRun& file : FilesOf(Opening)) {
            out += "cutting ... " + file.name + "\n";
            if (refused && file.name == "OP1") {
                err += file.name + kWriteFailed;
                EXPECT_EQ(ReadBytes(work / file.name), image);
            } else {
                EXPECT_EQ(ReadBytes(work / file.name), ExpectedFile(disk, file)) << file.name;
            }
        }
        EXPECT_EQ(run.status, refused ? 1 : 0);
        EXPECT_EQ(run.out, Text(out));
        EXPECT_EQ(run.err, Text(err));
        for (const auto& [name, entry] : ListEntries(work.path())) {
            EXPECT_NE(name.rfind(".d88cut-", 0), 0u) << name;
        }
        for (const auto& [name, entry] : ListEntries(home.path())) {
            EXPECT_TRUE(entry.kind != Entry::kFile || entry.bytes == image) << name;
        }
    }
}

// ---------------------------------------------------------------------------------------
// Runs ended by a signal: no temporary file is left, and each file at a planned name
// is the one of an earlier run or the new one, whole.

namespace {

// A 64-disk image, disk i of kind i % 6 + 1, and the files that a whole run leaves.
struct LongRun {
    Bytes image;
    std::map<std::string, Bytes> files;
};

const LongRun& SixtyFourDisks()
{
    static const LongRun run = [] {
        LongRun made;
        std::vector<Disk> disks;
        for (int i = 0; i < 64; ++i) {
            disks.push_back(GameDisk(i % 6 + 1));
        }
        made.image = d88gen::BuildImage(disks);
        for (int kind = Opening; kind <= Map3; ++kind) {
            for (const FileRun& file : FilesOf(kind)) {
                made.files[file.name] = ExpectedFile(disks[kind - 1], file);
            }
        }
        return made;
    }();
    return run;
}

Bytes OldFile(const std::string& name)
{
    return ToBytes("an earlier " + name + "\n");
}

// Every entry of `dir` is the image, a planned file as an earlier run left it or as
// this one writes it, and nothing else.
void ExpectOldOrWhole(const std::string& dir, const LongRun& run, const std::string& what)
{
    // The image is not read back: at 22 MB, that would take longer than the runs.
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
        const std::string name = item.path().filename().string();
        if (name == "image.d88") {
            continue;
        }
        const Bytes bytes = ReadBytes(item.path().string());
        EXPECT_NE(name.rfind(".d88cut-", 0), 0u) << what << ": temporary file " << name << " left";
        // The folder's record, written whole or not at all, and an earlier round's file
        // that differed from it, kept.
        if (name == kRecordName) {
            continue;
        }
        if (!KeptFrom(name).empty()) {
            EXPECT_TRUE(bytes == OldFile(KeptFrom(name))) << what << ": " << name;
            continue;
        }
        const auto planned = run.files.find(name);
        if (planned == run.files.end()) {
            ADD_FAILURE() << what << ": " << name << " is no planned file";
            continue;
        }
        EXPECT_TRUE(bytes == planned->second || bytes == OldFile(name))
            << what << ": " << name << " is neither old nor whole (" << bytes.size() << " bytes)";
    }
}

void PutOldFiles(const ScratchDir& dir, const LongRun& run)
{
    for (const auto& [name, bytes] : run.files) {
        ASSERT_TRUE(d88gen::WriteBytes(dir / name, OldFile(name)));
    }
}

double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

// SIGINT, SIGTERM and SIGHUP in turn, each at a random moment of a run over the 64-disk
// image: the run ends by that signal (or has already ended well), and leaves no
// temporary file. Under a nohup-like start SIGHUP stays ignored, and the run ends well.
TEST(Interruption, KilledRunsLeaveNoTemporaryFileAndEveryFileOldOrWhole)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "POSIX signals do not reach the Windows build under Wine as signals";
    }
    const LongRun& run = SixtyFourDisks();
    const std::string binary = EnvOr("D88CUT_BINARY", D88CUT_BINARY);
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", run.image));

    // One whole run, to learn how long a run takes here.
    PutOldFiles(dir, run);
    const double start = Seconds();
    const RunResult whole = RunCut({"image.d88"}, dir.path());
    const double length = Seconds() - start;
    ASSERT_EQ(whole.status, 0);
    ExpectOldOrWhole(dir.path(), run, "a whole run");

    const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    // D88CUT_INTERRUPTION_ROUNDS asks for a longer walk than the few that keep the
    // test quick (docs/robustness.md records one).
    const int rounds =
        std::atoi(EnvOr("D88CUT_INTERRUPTION_ROUNDS", RunnerWords().empty() ? "24" : "9").c_str());
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> moment(0.0, length * 1.2);
    int killed = 0;
    for (int round = 0; round < rounds; ++round) {
        const int signal = kSignals[round % 3];
        const std::string what =
            "round " + std::to_string(round) + ", signal " + std::to_string(signal);
        PutOldFiles(dir, run);
        const Started started =
            StartToolWith(binary, "d88cut", {"image.d88"}, dir.path(), RunOptions());
        ASSERT_GT(started.pid, 0);
        const double wait = moment(random);
        const timespec pause = {
            static_cast<time_t>(wait),
            static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
        nanosleep(&pause, nullptr);
        kill(started.pid, signal);
        const RunResult result = WaitFor(started);
        EXPECT_TRUE(result.signal == signal || (result.signal == 0 && result.status == 0))
            << what << ": status " << result.status << ", signal " << result.signal;
        killed += result.signal == signal ? 1 : 0;
        ExpectOldOrWhole(dir.path(), run, what);
    }
    EXPECT_GT(killed, 0);

    // SIGHUP ignored when the run starts: the run goes on to its end.
    PutOldFiles(dir, run);
    RunOptions nohup;
    nohup.ignoredSignals = {SIGHUP};
    const Started started = StartToolWith(binary, "d88cut", {"image.d88"}, dir.path(), nohup);
    ASSERT_GT(started.pid, 0);
    const timespec pause = {0, static_cast<long>(std::min(length / 2, 0.5) * 1e9)};
    nanosleep(&pause, nullptr);
    kill(started.pid, SIGHUP);
    const RunResult result = WaitFor(started);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.status, 0);
    for (const auto& [name, bytes] : run.files) {
        EXPECT_EQ(ReadBytes(dir / name), bytes) << name;
    }
}

// A file size limit with SIGXFSZ at its default: the write of OP1 (4,096 bytes) past
// the limit of 2,000 bytes kills the run by SIGXFSZ, its temporary file is removed,
// the files written before stand whole, and the earlier OP1 and OP2 stay.
TEST(Interruption, FileSizeLimitWithItsSignalAtTheDefaultKillsTheRunCleanly)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "Windows has no file size limit signal";
    }
    ScratchDir dir;
    const Disk disk = GameDisk(Opening);
    WriteImage(dir, {disk});
    ASSERT_TRUE(d88gen::WriteBytes(dir / "OP1", kOldOp1));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "OP2", Bytes(3000, 'p')));
    RunOptions options;
    options.fileSizeLimit = 2000;
    options.sizeSignalAtDefault = true;
    const RunResult run = RunCutWith({"image.d88"}, dir.path(), options);
    EXPECT_EQ(run.signal, SIGXFSZ);
    // A memory checker running the tool reports the signal's end on the same stream.
    const Bytes recognised = Text(kRecognised[Opening]);
    if (RunnerWords().empty()) {
        EXPECT_EQ(run.err, recognised);
    } else {
        EXPECT_TRUE(run.err.size() >= recognised.size() &&
                    std::equal(recognised.begin(), recognised.end(), run.err.begin()));
    }
    std::map<std::string, Entry> expected;
    expected["image.d88"] = FileEntry(ReadBytes(dir / "image.d88"), 0);
    expected["INTDRV"] = FileEntry(ExpectedFile(disk, FilesOf(Opening)[0]), 0);
    expected["MUSDRV"] = FileEntry(ExpectedFile(disk, FilesOf(Opening)[1]), 0);
    expected["OP1"] = FileEntry(kOldOp1, 0);
    expected["OP2"] = FileEntry(Bytes(3000, 'p'), 0);
    std::map<std::string, Entry> after = ListEntries(dir.path());
    for (auto& [name, entry] : after) {
        entry.mode = 0;
    }
    EXPECT_TRUE(after == expected) << "after the run:\n" << Describe(after);
}

// The disk walk that every program takes the disks by, told as events: each disk's
// taking in order, each planned run with what it delivered and, for a listener that
// asks, its sectors (those walked as found, those behind where the run would look).
namespace {

struct Recorder : DiskWalkListener {
    static constexpr bool kListsSectors = true;
    std::vector<std::string> events;
    std::vector<WalkedRun> runs;
    std::vector<std::string> runNames;

    void HeaderRead(d88::Image&, const WalkedDisk& disk)
    {
        events.push_back("header " + std::to_string(disk.index));
    }
    void DiskTaken(const WalkedDisk& disk)
    {
        const char* takings[] = {"taken", "not recognised", "header unreadable", "not looked at"};
        events.push_back("disk " + std::to_string(disk.index) + " " +
                         takings[static_cast<int>(disk.taking)] +
                         (disk.kind != 0 ? " as " + std::to_string(disk.kind) : "") +
                         (disk.forced ? " forced" : ""));
    }
    void RunRead(const WalkedDisk& disk, const WalkedRun& run)
    {
        events.push_back("run " + std::to_string(disk.index) + " " + run.cut->name);
        runs.push_back(run);
        runNames.push_back(run.cut->name);
    }
};

// The same walk, told without sectors.
struct Counter : DiskWalkListener {
    int runs = 0;
    int walked = 0;
    void RunRead(const WalkedDisk&, const WalkedRun& run)
    {
        ++runs;
        walked += run.walked;
    }
};

}  // namespace

TEST(DiskWalk, TellsEachDiskAndRunInOrder)
{
    ScratchDir dir;
    // INTDRV's second sector gone, and OP1's sixth marked with a data CRC error.
    Disk opening = GameDisk(Opening);
    d88gen::RemoveSector(opening, 0, 14);
    d88gen::FindSector(opening, 1, 6)->status = 0xB0;
    WriteImage(dir, {opening, d88gen::MakeBlankDisk("BLANK", "blank"), GameDisk(Map2)});
    d88::Image image;
    ASSERT_TRUE(image.Open((dir / "image.d88").c_str()));
    std::uint8_t buffer[kLongestRunBytes];

    Recorder walk;
    const WalkSummary summary = WalkDisks(image, 0, buffer, walk);
    EXPECT_EQ(summary.diskCount, 3);
    EXPECT_EQ(summary.readFailures, 0);
    EXPECT_FALSE(summary.directoryIncomplete);
    std::vector<std::string> expected = {
        "header 0",  "disk 0 taken as 1", "run 0 INTDRV", "run 0 MUSDRV",
        "run 0 OP1", "run 0 OP2",         "header 1",     "disk 1 not recognised",
        "header 2",  "disk 2 taken as 5"};
    for (int i = 0; i < 8; ++i) {
        expected.push_back("run 2 MUS20" + std::to_string(i));
    }
    EXPECT_EQ(walk.events, expected);

    // INTDRV, R 13 to 16 of track 0: R 13 read, R 14 missing ends the run, R 15 and 16
    // never looked at.
    const WalkedRun& intdrv = walk.runs[0];
    EXPECT_EQ(intdrv.length, 1024);
    EXPECT_EQ(intdrv.got, 256);
    EXPECT_EQ(intdrv.sectorCount, 4);
    EXPECT_EQ(intdrv.walked, 2);
    EXPECT_EQ(intdrv.sectors[0].found, d88::Image::Found::Whole);
    EXPECT_EQ(intdrv.sectors[1].found, d88::Image::Found::Missing);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(intdrv.sectors[k].r, 13 + k) << k;
        EXPECT_EQ(intdrv.sectors[k].track, 0) << k;
    }
    EXPECT_EQ(intdrv.sectors[3].status, -1);
    EXPECT_EQ(intdrv.errorRecords, 0);
    // OP1, 16 sectors of track 1, the sixth of them error-marked, with its data's place.
    const WalkedRun& op1 = walk.runs[2];
    EXPECT_EQ(op1.got, 4096);
    EXPECT_EQ(op1.walked, kLongestRunSectors);
    EXPECT_EQ(op1.errorRecords, 1);
    EXPECT_EQ(op1.sectors[5].status, 0xB0);
    EXPECT_GT(op1.sectors[5].dataOffset, op1.sectors[4].dataOffset);

    // Under a DiskNo. the first disk is taken as that kind and no other is looked at.
    Recorder forced;
    const WalkSummary forcedSummary = WalkDisks(image, Map1, buffer, forced);
    EXPECT_EQ(forcedSummary.diskCount, 3);
    expected = {"header 0", "disk 0 taken as 4 forced"};
    for (int i = 0; i < 7; ++i) {
        expected.push_back("run 0 MUS10" + std::to_string(i));
    }
    expected.push_back("disk 1 not looked at");
    expected.push_back("disk 2 not looked at");
    EXPECT_EQ(forced.events, expected);

    // A listener that lists no sectors gets the same runs, without the list.
    Counter counter;
    WalkDisks(image, 0, buffer, counter);
    EXPECT_EQ(counter.runs, 12);
    EXPECT_EQ(counter.walked, 0);
}

// ---- Images in archives ----------------------------------------------------------

namespace {

// Runs an archiver of the machine in `dir` by the shell; false when it failed or is
// not installed (the test is then skipped).
bool Archive(const ScratchDir& dir, const std::string& command)
{
    return std::system(("cd '" + dir.path() + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// A message of the tool's own table in the Shift_JIS bytes that a pipe gets.
std::string Said(const Message& message, const char* first, const char* second = nullptr,
                 const char* third = nullptr)
{
    char text[1024];
    std::snprintf(text, sizeof text, message.shiftJis, first, second, third);
    return text;
}

// The six disks of the sample set as image.d88 in `dir`, and what a plain run gives.
Expected SixDiskImage(const ScratchDir& dir)
{
    std::vector<Disk> disks;
    Expected expected;
    for (int kind = Opening; kind <= Map3; ++kind) {
        disks.push_back(GameDisk(kind));
        AddDisk(expected, disks.back(), kind);
    }
    WriteImage(dir, disks);
    return expected;
}

}  // namespace

// The same image in each archive that holds it gives what the plain image gives, byte
// for byte: files, standard output, standard error into a pipe and the status.
TEST(Archives, AnImageInAnArchiveIsCutAsThePlainImage)
{
    const struct {
        const char* archive;
        const char* command;
    } cases[] = {
        {"game.zip", "zip -q game.zip image.d88"},
        {"stored.zip", "zip -q -0 stored.zip image.d88"},
        {"game.lzh", "jlha a2o5 game.lzh image.d88"},
        {"lh6.lzh", "jlha a1o6 lh6.lzh image.d88"},
        {"lh7.lzh", "jlha a0o7 lh7.lzh image.d88"},
        {"lh0.lzh", "jlha az0 lh0.lzh image.d88"},
        {"image.d88.gz", "gzip -k image.d88"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ScratchDir dir;
        Expected expected = SixDiskImage(dir);
        if (!Archive(dir, c.command)) {
            GTEST_SKIP() << "cannot run: " << c.command;
        }
        std::filesystem::remove(dir / "image.d88");
        expected.files[c.archive] = ReadBytes(dir / c.archive);
        ExpectRun(RunCut({c.archive}, dir.path()), 0, expected, dir.path());
    }
}

// Two images and a text in one zip: each image in archive order, the later one's files
// remaining; the text is passed over without a word. Under a DiskNo. the first disk of
// the first image alone is cut.
TEST(Archives, EveryImageOfAnArchiveInOrder)
{
    ScratchDir dir;
    Disk second = d88gen::MakeBlankDisk("SECOND", "second opening disk");
    d88gen::PutOpeningSignature(second);
    d88gen::RemoveSector(second, 66, 1);  // MUSDRV stays the first image's
    ASSERT_TRUE(
        d88gen::WriteBytes(dir / "a.d88", d88gen::BuildImage({GameDisk(Opening), GameDisk(Map1)})));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "b.d88", d88gen::BuildImage({second})));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "readme.txt", ToBytes("two images\n")));
    if (!Archive(dir, "zip -q game.zip a.d88 readme.txt b.d88")) {
        GTEST_SKIP() << "zip is not installed";
    }
    for (const char* name : {"a.d88", "b.d88", "readme.txt"}) {
        std::filesystem::remove(dir / name);
    }
    Expected expected;
    AddDisk(expected, GameDisk(Opening), Opening);
    AddDisk(expected, GameDisk(Map1), Map1);
    AddDisk(expected, second, Opening);
    expected.files["MUSDRV"] = ExpectedFile(GameDisk(Opening), FilesOf(Opening)[1]);
    expected.files["game.zip"] = ReadBytes(dir / "game.zip");
    ExpectRun(RunCut({"game.zip"}, dir.path()), 0, expected, dir.path());

    ScratchDir forced;
    std::filesystem::copy(dir / "game.zip", forced / "game.zip");
    Expected first;
    AddDisk(first, GameDisk(Opening), Opening);
    first.files["game.zip"] = expected.files["game.zip"];
    ExpectRun(RunCut({"game.zip", "1"}, forced.path()), 0, first, forced.path());
}

// Damage: a zip cut off inside its second entry is read from its local headers, and a
// stored entry whose data was changed fails its CRC; the good entries are cut, the
// status is 1, and standard error says what was found.
TEST(Archives, DamagedArchivesCutTheirGoodEntries)
{
    ScratchDir source;
    ASSERT_TRUE(d88gen::WriteBytes(source / "a.d88", d88gen::BuildImage({GameDisk(Opening)})));
    ASSERT_TRUE(d88gen::WriteBytes(source / "b.d88", d88gen::BuildImage({GameDisk(Map2)})));
    if (!Archive(source, "zip -q -0 game.zip a.d88 b.d88")) {
        GTEST_SKIP() << "zip is not installed";
    }
    const Bytes zip = ReadBytes(source / "game.zip");
    const std::size_t firstData = 30 + 5;  // behind a.d88's local header and name
    const std::size_t firstSize = ReadBytes(source / "a.d88").size();

    {
        SCOPED_TRACE("cut off inside the second entry");
        ScratchDir dir;
        const Bytes cut(zip.begin(),
                        zip.begin() + static_cast<std::ptrdiff_t>(firstData + firstSize + 5000));
        ASSERT_TRUE(d88gen::WriteBytes(dir / "game.zip", cut));
        Expected expected;
        AddDisk(expected, GameDisk(Opening), Opening);
        expected.files["game.zip"] = cut;
        const RunResult run = RunCut({"game.zip"}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, Text(expected.out));
        const std::string err(run.err.begin(), run.err.end());
        const Bytes recognised = Text(kRecognised[Opening]);
        EXPECT_EQ(err.find(std::string(recognised.begin(), recognised.end())), 0u) << err;
        const Bytes recovered = Text(Said(kRecoveredListingMessage, "game.zip", "2"));
        EXPECT_NE(err.find(std::string(recovered.begin(), recovered.end())), std::string::npos)
            << err;
        for (const auto& [name, bytes] : expected.files) {
            EXPECT_EQ(ReadBytes(dir / name), bytes) << name;
        }
    }
    {
        SCOPED_TRACE("the first entry's data changed");
        ScratchDir dir;
        Bytes corrupt = zip;
        corrupt[firstData + 1000] ^= 0x55;
        ASSERT_TRUE(d88gen::WriteBytes(dir / "game.zip", corrupt));
        Expected expected;
        expected.err = Said(kEntryDamagedMessage, "game.zip", "a.d88",
                            DamagePhrase(d88archive::Damage::kCrc, kPipeReader));
        AddDisk(expected, GameDisk(Map2), Map2);
        expected.files["game.zip"] = corrupt;
        ExpectRun(RunCut({"game.zip"}, dir.path()), 1, expected, dir.path());
    }
}

// What is not read, told by name with what to do, status 1: an archive of another kind,
// a raw sector dump, a zip that holds no image. A file that starts as a zip does but is
// none is read as D88, as ever: nothing in it, status 0.
TEST(Archives, OtherKindsAndArchivesWithoutImagesAreToldByName)
{
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage({GameDisk(Opening)})));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "readme.txt", ToBytes("no image here\n")));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "disk.hdm", Bytes(1261568, 0xE5)));
    Bytes fake = ToBytes("PK\x03\x04");
    fake.resize(4096, 0);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "fake.zip", fake));
    if (!Archive(dir, "7zz a -bd game.7z image.d88") ||
        !Archive(dir, "zip -q text.zip readme.txt") || !Archive(dir, "zip -q hdm.zip disk.hdm")) {
        GTEST_SKIP() << "7zz or zip is not installed";
    }
    const struct {
        const char* file;
        int status;
        std::string err;
    } cases[] = {
        {"game.7z", 1,
         Said(kOtherArchiveMessage, "game.7z",
              KindPhrase(d88archive::Kind::kSevenZip, kPipeReader))},
        {"disk.hdm", 1,
         Said(kOtherDiskImageMessage, "disk.hdm", KindPhrase(d88archive::Kind::kHdm, kPipeReader))},
        {"text.zip", 1, Said(kNoImageInArchiveMessage, "text.zip")},
        {"hdm.zip", 1,
         Said(kOtherDiskImageMessage, "hdm.zip: disk.hdm",
              KindPhrase(d88archive::Kind::kHdm, kPipeReader)) +
             Said(kNoImageInArchiveMessage, "hdm.zip")},
        {"fake.zip", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const RunResult run = RunCut({c.file}, dir.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, Text(""));
        EXPECT_EQ(run.err, Text(c.err));
    }
}

// The archive is never replaced by the files cut from it: an archive named OP1 stays.
TEST(Archives, TheArchiveIsNeverReplacedByItsOwnFiles)
{
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage({GameDisk(Opening)})));
    if (!Archive(dir, "zip -q OP1.zip image.d88 && mv OP1.zip OP1")) {
        GTEST_SKIP() << "zip is not installed";
    }
    std::filesystem::remove(dir / "image.d88");
    const Bytes archive = ReadBytes(dir / "OP1");
    const RunResult run = RunCut({"OP1"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(ReadBytes(dir / "OP1"), archive);
    EXPECT_TRUE(std::filesystem::exists(dir / "OP2"));
}
