// End-to-end tests: the real d88cut binary, run in a scratch directory on images that
// the test writes, with its exit status, standard output, standard error and every
// file it leaves compared byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "imagegen/game_disks.h"
#include "imagegen/game_files.h"
#include "tool/d88cut.h"
#include "game/disk_kind.h"
#include "tests/support.h"

using namespace testing_support;
using d88gen::Disk;

namespace {

// The binary under test is the one just built, unless D88CUT_BINARY names another;
// D88CUT_RUNNER runs it under a prefix, and D88CUT_TEXT_CRLF=1 says that the platform
// ends text lines in CR LF.
bool TextLinesEndInCrLf()
{
    return EnvOr("D88CUT_TEXT_CRLF", "") == "1";
}

// What a text stream of the platform carries for `text`.
Bytes Text(const std::string& text)
{
    Bytes bytes;
    for (char ch : text) {
        if (ch == '\n' && TextLinesEndInCrLf()) {
            bytes.push_back('\r');
        }
        bytes.push_back(static_cast<std::uint8_t>(ch));
    }
    return bytes;
}

// Runs d88cut with `args` (argument 0 excluded) in `dir`, as the program "d88cut".
RunResult RunCut(const std::vector<std::string>& args, const std::string& dir)
{
    return RunTool(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", args, dir);
}

const std::string kUsage = "Usage: d88cut [d88file] (DiskNo.)\n";
const std::string kOpenFailed =
    "\x83t\x83@\x83" "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n";
const std::string kRecognised[] = {
    "",
    "\x83I\x81[\x83v\x83j\x83\x93\x83O\x83" "f\x83" "B\x83X\x83N\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x83" "f\x83" "B\x83X\x83N(Real)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83L\x83\x83\x83\x89\x83N\x83^\x81[\x83" "f\x83" "B\x83X\x83N(Fantasy)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83}\x83" "b\x83v\x83" "f\x83" "B\x83X\x83N1(Glassland)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83}\x83" "b\x83v\x83" "f\x83" "B\x83X\x83N2(Castle)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "\x83}\x83" "b\x83v\x83" "f\x83" "B\x83X\x83N3(Moon Hill)\x82\xF0\x94" "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
};
const std::string kUnreadableSectors =
    ": \x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xC8\x82\xA2\x83Z\x83N\x83^\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n";
const std::string kWriteFailed =
    ": \x83t\x83@\x83" "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n";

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
            bytes.insert(bytes.end(), sector->data.begin(), sector->data.begin() + static_cast<std::ptrdiff_t>(delivered));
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

void ExpectRun(const RunResult& run, int status, const Expected& expected,
               const std::string& dir)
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
                        std::equal(tail.begin(), tail.end(), run.err.end() - static_cast<std::ptrdiff_t>(tail.size())))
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
        {"no sector 15 on track 0", [](Disk& d) { d88gen::RemoveSector(d, 0, 15); },
         {"INTDRV", "MUSDRV", "OP1", "OP2"}, {"INTDRV"}},
        {"track 66 not stored", [](Disk& d) { d.tracks.erase(66); }, {"INTDRV", "OP1", "OP2"}, {}},
        {"first sector of OP1 missing", [](Disk& d) { d88gen::RemoveSector(d, 1, 1); },
         {"INTDRV", "MUSDRV", "OP2"}, {}},
        {"sector 10 of track 1 short", [](Disk& d) { ShortenSector(d, 1, 10, 100); },
         {"INTDRV", "MUSDRV", "OP1"}, {"OP1"}},
        {"track 2 not stored", [](Disk& d) { d.tracks.erase(2); },
         {"INTDRV", "MUSDRV", "OP1", "OP2"}, {"OP2"}},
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
    EXPECT_TRUE(std::all_of(intdrv.begin() + 576, intdrv.end(), [](std::uint8_t b) { return b == 0; }));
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
    d88gen::RemoveSector(second, 0, 16);  // INTDRV of the second disk ends in zeros, not the first's data
    WriteImage(dir, {first, second});
    ASSERT_TRUE(d88gen::WriteBytes(dir / "OP1", Bytes(10000, 'x')));  // longer than the new OP1

    Expected expected;
    AddDisk(expected, first, Opening);
    AddDisk(expected, second, Opening);
    expected.out = "cutting ... INTDRV\ncutting ... MUSDRV\ncutting ... OP1\ncutting ... OP2\n"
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
    std::copy(bytes.begin(), bytes.end(), d88gen::FindSector(disk, track, r)->data.begin() + static_cast<std::ptrdiff_t>(at));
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
        {"opening signature one byte early", [&] { Disk d = Blank(); PutBytes(d, 0, 1, 139, opening); return d; }, "", 0},
        {"opening signature one byte late", [&] { Disk d = Blank(); PutBytes(d, 0, 1, 141, opening); return d; }, "", 0},
        {"opening signature in place, byte 161 not zero",
         [&] { Disk d = Blank(); PutBytes(d, 0, 1, 140, opening + "X"); return d; }, "", Opening},
        {"opening signature in lower case",
         [&] { Disk d = Blank(); PutBytes(d, 0, 1, 140, "s e t [ v 2 ] m o d e"); return d; }, "", 0},
        {"probe-1 sector ends inside the signature",
         [&] { Disk d = GameDisk(Opening); ShortenSector(d, 0, 1, 160); return d; }, "", 0},
        {"probe-1 sector ends right behind the signature",
         [&] { Disk d = GameDisk(Opening); ShortenSector(d, 0, 1, 161); return d; }, "", Opening},
        {"opening and character signatures", [&] { Disk d = GameDisk(Opening); d88gen::PutCharacterSignature(d, 1); return d; }, "", Opening},
        {"character disk, any byte 4", [&] { Disk d = GameDisk(CharacterReal); PutBytes(d, 19, 1, 4, "\xFF"); return d; }, "", CharacterReal},
        {"character kind byte 1", [&] { return GameDisk(CharacterFantasy); }, "", CharacterFantasy},
        {"character kind byte 2, map signature too",
         [&] { Disk d = Blank(); d88gen::PutCharacterSignature(d, 2); d88gen::PutMapSignature(d, 1); return d; }, "", 0},
        {"probe-2 sector of 3 bytes", [&] { Disk d = GameDisk(CharacterReal); ShortenSector(d, 19, 1, 3); return d; }, "", 0},
        {"map disk, any byte 29", [&] { Disk d = GameDisk(Map3); PutBytes(d, 1, 3, 29, "\x00"); return d; }, "", Map3},
        {"map number 0", [&] { Disk d = Blank(); d88gen::PutMapSignature(d, 0); return d; }, "", 0},
        {"map number 4", [&] { Disk d = Blank(); d88gen::PutMapSignature(d, 4); return d; }, "", 0},
        {"probe-3 sector missing", [&] { Disk d = GameDisk(Map2); d88gen::RemoveSector(d, 1, 3); return d; }, "", 0},
        {"forced Fantasy on kind byte 0", [&] { return GameDisk(CharacterReal); }, "3", CharacterFantasy},
        {"forced map 1 on a disk without signatures", [&] { return Blank(); }, "4", Map1},
        {"forced opening on a character disk", [&] { return GameDisk(CharacterReal); }, "1", Opening},
        {"forced map 2 on a disk without any sector", [&] { Disk d; d.name = "EMPTY"; return d; }, "5", Map2},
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
