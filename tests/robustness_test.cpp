// SPDX-License-Identifier: MIT
// Robustness of the real d88cut binary against damaged images and failing writes:
// every image of the damage catalogue, a valid six-disk image cut at many offsets and
// with single header bytes flipped, and output files that cannot be written. Each run
// happens in a scratch directory of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include "imagegen/catalogue.h"
#include "imagegen/game_files.h"
#include "tests/support.h"
#include "tool/messages.h"

using namespace testing_support;

namespace {

// ---------------------------------------------------------------------------------------
// Running the tool

// The binary under test is the one just built, unless D88CUT_BINARY names another;
// D88CUT_RUNNER runs it under a prefix (a memory checker, for instance).
RunResult RunCut(const std::vector<std::string>& args, const std::string& dir)
{
    return RunTool(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", args, dir);
}

// Under a runner each run is slow: the sweeps then take every 16th case only.
std::size_t SweepStride()
{
    return RunnerWords().empty() ? 1 : 16;
}

std::string Text(const char* format, const std::string& name)
{
    char line[256];
    std::snprintf(line, sizeof line, format, name.c_str());
    return line;
}

std::string Progress(const std::string& name)
{
    return Text(kProgressLine, name);
}

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// ---------------------------------------------------------------------------------------
// The plans, as the game's file table gives them: every output file, its disk kind, its
// run's first sector, the bytes of the run that are not written and the file's size.

using PlannedCut = d88gen::GameFile;

const auto& PlannedCuts()
{
    return d88gen::kGameFiles;
}

long PlannedSize(const std::string& name)
{
    for (const PlannedCut& cut : PlannedCuts()) {
        if (cut.name == name) {
            return cut.size;
        }
    }
    return -1;
}

int KindOf(const std::string& name)
{
    for (const PlannedCut& cut : PlannedCuts()) {
        if (cut.name == name) {
            return cut.kind;
        }
    }
    return 0;
}

// What every run must give, whatever the image: exit status 0, only the plans' files,
// each exactly its plan's size, and each announced by its progress line.
void ExpectSoundRun(const RunResult& run, const std::map<std::string, Bytes>& files,
                    const std::string& what)
{
    EXPECT_EQ(run.status, 0) << what;
    const std::string out = AsString(run.out);
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(static_cast<long>(bytes.size()), PlannedSize(name)) << what << ": " << name;
        EXPECT_NE(out.find(Progress(name)), std::string::npos) << what << ": " << name;
    }
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.rfind("cutting ... ", 0), 0u) << what << ": " << line;
    }
}

// ---------------------------------------------------------------------------------------
// Every entry of the damage catalogue (the fuzzers' seeds): a sound run.

TEST(DamagedImages, EveryCatalogueImageGivesASoundRun)
{
    for (const catalogue::Entry& entry : catalogue::Entries()) {
        ScratchDir home;
        ScratchDir work;
        const std::string image = home / "image.d88";
        ASSERT_TRUE(d88gen::WriteBytes(image, entry.image));
        std::vector<std::string> args = {image};
        if (entry.forcedKind != 0) {
            args.push_back(std::to_string(entry.forcedKind));
        }
        const RunResult run = RunCut(args, work.path());
        ExpectSoundRun(run, ListFiles(work.path()), entry.name);
    }
}

// ---------------------------------------------------------------------------------------
// The sweep's image: the six game disks, each with only the tracks its probes and plan
// read, and where each sector record lies in it.

struct Place {
    std::size_t header;  // file offset of the record's sector header
    std::size_t data;    // file offset of its data
};

struct SweepImage {
    Bytes bytes;
    std::vector<std::size_t> diskOffsets;
    std::vector<std::vector<int>> storedTracks;  // per disk
    // (disk, track, R) -> where the record lies; every record has N 1 and 256 bytes.
    std::map<std::tuple<int, int, int>, Place> records;
    // Per output name: the bytes of its whole run on the intact image.
    std::map<std::string, Bytes> runs;
};

const SweepImage& Sweep()
{
    static const SweepImage image = [] {
        SweepImage s;
        std::vector<d88gen::Disk> disks;
        for (int kind = 1; kind <= 6; ++kind) {
            disks.push_back(catalogue::TrimmedGameDisk(kind));
        }
        s.bytes = d88gen::BuildImage(disks);
        std::size_t at = 0;
        for (int d = 0; d < 6; ++d) {
            s.diskOffsets.push_back(at);
            std::vector<int> tracks;
            for (const auto& [track, records] : disks[d].tracks) {
                tracks.push_back(track);
            }
            s.storedTracks.push_back(tracks);
            std::size_t record = at + d88gen::kDiskHeaderSize;
            for (const auto& [track, records] : disks[d].tracks) {
                for (const d88gen::SectorRecord& sector : records) {
                    s.records[{d, track, sector.r}] = {record, record + 16};
                    record += 16 + sector.data.size();
                }
            }
            at = record;
        }
        // The runs, stepping R 1 to 16 and then to R 1 of the next track.
        for (const PlannedCut& cut : PlannedCuts()) {
            Bytes run;
            int track = cut.track, r = cut.r;
            while (static_cast<int>(run.size()) < cut.offset + cut.size) {
                const Place& place = s.records.at({cut.kind - 1, track, r});
                run.insert(run.end(), s.bytes.begin() + place.data,
                           s.bytes.begin() + place.data + 256);
                if (r == 16) {
                    ++track;
                    r = 1;
                } else {
                    ++r;
                }
            }
            s.runs[cut.name] = run;
        }
        return s;
    }();
    return image;
}

// The sector runs of a disk kind's plan, in the order the run reads them.
std::vector<std::pair<int, int>> RunSectors(const PlannedCut& cut)
{
    std::vector<std::pair<int, int>> sectors;
    int track = cut.track, r = cut.r;
    for (int i = 0; i < (cut.offset + cut.size) / 256; ++i) {
        sectors.push_back({track, r});
        if (r == 16) {
            ++track;
            r = 1;
        } else {
            ++r;
        }
    }
    return sectors;
}

// Where a disk kind's deciding probe lies, and how many of its bytes recognition needs.
struct DecidingProbe {
    int track, r, reach;
};

DecidingProbe ProbeOf(int kind)
{
    if (kind == 1) {
        return {0, 1, 140 + 21};
    }
    if (kind <= 3) {
        return {19, 1, 1 + 3};
    }
    return {1, 3, 17 + 12};
}

struct Expected {
    Bytes out, err;
    std::map<std::string, Bytes> files;
};

// What the tool must give for the sweep's image cut to its first `length` bytes: a disk
// whose header is whole is visited; it is recognised when its deciding probe delivered
// the signature; a file is written when its run's first sector is whole, with what the
// run delivered and zeros behind that.
Expected ExpectedForCut(std::size_t length)
{
    const SweepImage& s = Sweep();
    Expected expected;
    std::string out, err;
    for (int d = 0; d < 6; ++d) {
        if (s.diskOffsets[d] + d88gen::kDiskHeaderSize > length) {
            break;
        }
        const int kind = d + 1;
        const DecidingProbe probe = ProbeOf(kind);
        if (s.records.at({d, probe.track, probe.r}).data + probe.reach > length) {
            continue;
        }
        err += kRecognitionMessages[kind].shiftJis;
        for (const PlannedCut& cut : PlannedCuts()) {
            if (cut.kind != kind) {
                continue;
            }
            std::size_t delivered = 0;
            bool whole = true;
            for (const auto& [track, r] : RunSectors(cut)) {
                const std::size_t data = s.records.at({d, track, r}).data;
                const std::size_t got =
                    length <= data ? 0 : std::min<std::size_t>(256, length - data);
                delivered += got;
                if (got < 256) {
                    whole = false;
                    break;
                }
            }
            if (delivered < 256) {
                continue;  // the first sector is not whole: no file
            }
            out += Progress(cut.name);
            if (!whole) {
                err += Text(kUnreadableSectorsMessage.shiftJis, cut.name);
            }
            Bytes run(static_cast<std::size_t>(cut.offset + cut.size), 0);
            std::copy(s.runs.at(cut.name).begin(), s.runs.at(cut.name).begin() + delivered,
                      run.begin());
            expected.files[cut.name] = Bytes(run.begin() + cut.offset, run.end());
        }
    }
    expected.out = ToBytes(out);
    expected.err = ToBytes(err);
    return expected;
}

// Runs each case of a sweep on a few threads; each case runs the tool in its own
// scratch directory and checks what it left.
void RunSweep(std::size_t count, const std::function<void(std::size_t)>& runCase)
{
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                runCase(i);
            }
        });
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
}

// Offsets to cut the image at: around every disk header, and inside and around the
// records of every stored track, one spot per record, turn by turn.
std::vector<std::size_t> CutOffsets()
{
    const SweepImage& s = Sweep();
    std::vector<std::size_t> offsets = {0, 1, s.bytes.size() - 1};
    for (std::size_t disk : s.diskOffsets) {
        for (std::size_t delta : {0, 1, 27, 28, 32, 687, 688, 689}) {
            offsets.push_back(disk + delta);
        }
    }
    const std::size_t spots[] = {0, 8, 15, 16, 17, 16 + 1, 16 + 29, 16 + 128, 16 + 161, 16 + 255};
    std::size_t turn = 0;
    for (const auto& [key, place] : s.records) {
        offsets.push_back(place.header + spots[turn++ % std::size(spots)]);
    }
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    return offsets;
}

TEST(Sweep, TheSweepImageHoldsNoZeroByteInAnyRun)
{
    // What makes the sweeps' checks sharp: a zero in an output file can only be a byte
    // that the run did not read.
    for (const auto& [name, run] : Sweep().runs) {
        EXPECT_EQ(std::count(run.begin(), run.end(), 0), 0) << name;
    }
    const Expected whole = ExpectedForCut(Sweep().bytes.size());
    EXPECT_EQ(whole.files.size(), std::size(PlannedCuts()));
}

TEST(Sweep, ImageCutAtManyOffsetsGivesWhatWasReadAndZerosBehind)
{
    const SweepImage& s = Sweep();
    std::vector<std::size_t> offsets;
    const std::vector<std::size_t> all = CutOffsets();
    for (std::size_t i = 0; i < all.size(); i += SweepStride()) {
        offsets.push_back(all[i]);
    }
    offsets.push_back(s.bytes.size());  // and the whole image
    RecordProperty("runs", static_cast<int>(offsets.size()));
    RunSweep(offsets.size(), [&](std::size_t i) {
        const std::size_t length = offsets[i];
        ScratchDir home;
        ScratchDir work;
        const std::string image = home / "image.d88";
        ASSERT_TRUE(d88gen::WriteBytes(image, Bytes(s.bytes.begin(), s.bytes.begin() + length)));
        const RunResult run = RunCut({image}, work.path());
        const Expected expected = ExpectedForCut(length);
        const std::string what = "cut at " + std::to_string(length);
        EXPECT_EQ(run.status, 0) << what;
        EXPECT_EQ(AsString(run.out), AsString(expected.out)) << what;
        EXPECT_EQ(AsString(run.err), AsString(expected.err)) << what;
        const std::map<std::string, Bytes> files = ListFiles(work.path());
        EXPECT_EQ(files.size(), expected.files.size()) << what;
        for (const auto& [name, bytes] : expected.files) {
            const auto found = files.find(name);
            ASSERT_NE(found, files.end()) << what << ": " << name;
            EXPECT_TRUE(found->second == bytes) << what << ": " << name;
        }
    });
}

struct Flip {
    std::size_t at;
    std::uint8_t mask;
    bool unread;  // a byte that the tool does not read: the run must not change at all
};

// Single bytes of the disk headers and of the sector headers, each flipped by one mask.
std::vector<Flip> Flips()
{
    const SweepImage& s = Sweep();
    const std::uint8_t masks[] = {0xFF, 0x01, 0x80, 0x10, 0x02};
    std::vector<Flip> flips;
    std::size_t turn = 0;
    auto add = [&](std::size_t at, bool unread) {
        flips.push_back({at, masks[turn++ % std::size(masks)], unread});
    };
    for (std::size_t d = 0; d < s.diskOffsets.size(); ++d) {
        const std::size_t disk = s.diskOffsets[d];
        for (std::size_t i = 0; i < 32; ++i) {
            add(disk + i, i < 28);  // name, reserved bytes and media type are not read
        }
        for (int track : s.storedTracks[d]) {
            for (std::size_t i = 0; i < 4; ++i) {
                add(disk + 32 + 4 * static_cast<std::size_t>(track) + i, false);
            }
        }
        add(disk + 32 + 4 * 3, false);    // a track the disk does not store
        add(disk + 32 + 4 * 163, false);  // the last entry
    }
    // Every byte of the first record of each track, and the fields that the walk reads
    // in a middle record and in the last one.
    for (const auto& [key, place] : s.records) {
        const int r = std::get<2>(key);
        if (r == 1) {
            for (std::size_t i = 0; i < 16; ++i) {
                add(place.header + i, i >= 6 && i < 14);
            }
        } else if (r == 8 || r == 16) {
            for (std::size_t i : {0, 1, 2, 3, 4, 5, 14, 15}) {
                add(place.header + i, false);
            }
        }
    }
    return flips;
}

// True when every 256-byte piece of the run that `file` is a slice of (from byte
// `offset` of the run on) holds the data of some sector of disk `disk`, as far as it goes,
// and zeros behind: a run reads whole sectors of its own disk, the part of a short
// sector that the image delivered, and nothing after that.
bool HoldsOnlySectorsOfDisk(const Bytes& file, int offset, int disk)
{
    const SweepImage& s = Sweep();
    bool ended = false;
    for (int start = 0; start < offset + static_cast<int>(file.size()); start += 256) {
        const int from = std::max(start, offset);  // the piece's first byte in the file
        const int to = start + 256;
        auto byteAt = [&](int i) { return file[static_cast<std::size_t>(i - offset)]; };
        int zeroAt = from;
        while (zeroAt < to && byteAt(zeroAt) != 0) {
            ++zeroAt;
        }
        for (int i = zeroAt; i < to; ++i) {
            if (byteAt(i) != 0) {
                return false;
            }
        }
        if (ended && zeroAt > from) {
            return false;  // a byte after the run had ended
        }
        if (zeroAt < to) {
            ended = true;
        }
        if (zeroAt == from) {
            continue;
        }
        bool found = false;
        for (const auto& [key, place] : s.records) {
            if (std::get<0>(key) != disk) {
                continue;
            }
            const std::uint8_t* data = s.bytes.data() + place.data;
            bool same = true;
            for (int i = from; i < zeroAt && same; ++i) {
                same = data[i - start] == byteAt(i);
            }
            if (same) {
                found = true;
                break;
            }
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

TEST(Sweep, FlippedHeaderBytesGiveSoundRunsAndNoByteFromElsewhere)
{
    const SweepImage& s = Sweep();
    const Expected intact = ExpectedForCut(s.bytes.size());
    std::vector<Flip> flips;
    const std::vector<Flip> all = Flips();
    for (std::size_t i = 0; i < all.size(); i += SweepStride()) {
        flips.push_back(all[i]);
    }
    RecordProperty("runs", static_cast<int>(flips.size()));
    RunSweep(flips.size(), [&](std::size_t i) {
        const Flip& flip = flips[i];
        Bytes bytes = s.bytes;
        bytes[flip.at] ^= flip.mask;
        ScratchDir home;
        ScratchDir work;
        const std::string image = home / "image.d88";
        ASSERT_TRUE(d88gen::WriteBytes(image, bytes));
        const RunResult run = RunCut({image}, work.path());
        std::ostringstream what;
        what << "byte " << flip.at << " ^ 0x" << std::hex << int{flip.mask};
        const std::map<std::string, Bytes> files = ListFiles(work.path());
        if (flip.unread) {
            EXPECT_EQ(run.status, 0) << what.str();
            EXPECT_EQ(AsString(run.out), AsString(intact.out)) << what.str();
            EXPECT_EQ(AsString(run.err), AsString(intact.err)) << what.str();
            EXPECT_TRUE(files == intact.files) << what.str();
            return;
        }
        ExpectSoundRun(run, files, what.str());
        // Each name belongs to one disk of the image (a flipped ID may make a run read
        // another sector of that disk, as the first record in track order wins).
        for (const auto& [name, file] : files) {
            const int kind = KindOf(name);
            ASSERT_NE(kind, 0) << what.str() << ": " << name;
            EXPECT_TRUE(HoldsOnlySectorsOfDisk(file, name == "CHR1A" ? 64 : 0, kind - 1))
                << what.str() << ": " << name;
        }
    });
}

// ---------------------------------------------------------------------------------------
// Write failures as a user meets them.

struct WriteFailureCase {
    const char* what;
    std::vector<int> kinds;  // the game disks of the image, in order
    std::string forcedKind;
    std::vector<std::string> blocked;  // the output files that cannot be written, in plan order
    // A blocked name is taken by a directory where the limit is -1; otherwise a file
    // size limit of that many bytes stops each, and a file of an earlier run stands at
    // its name.
    long fileSizeLimit;
};

TEST(WriteFailures, AreReportedWhatStoodBeforeStaysAndTheOtherFilesAreWritten)
{
    const std::vector<WriteFailureCase> cases = {
        {"OP1 taken by a directory", {1}, "", {"OP1"}, -1},
        // A file system that takes 2,000 bytes per file, and one that takes 1,700: a
        // write that fails at once and one that fails after a part of the file.
        {"OP1 and OP2 over a file size limit", {1}, "", {"OP1", "OP2"}, 2000},
        {"all but INTDRV over a file size limit", {1}, "", {"MUSDRV", "OP1", "OP2"}, 1700},
        {"CHR1A and CHR1B over a file size limit, kind forced",
         {2, 3},
         "2",
         {"CHR1A", "CHR1B"},
         3000},
        {"MUS103 taken by a directory, before a further disk", {4, 1}, "", {"MUS103"}, -1},
    };
    for (const WriteFailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir home;
        const std::string image = home / "image.d88";
        std::vector<d88gen::Disk> disks;
        for (int kind : c.kinds) {
            disks.push_back(catalogue::TrimmedGameDisk(kind));
        }
        ASSERT_TRUE(d88gen::WriteBytes(image, d88gen::BuildImage(disks)));
        std::vector<std::string> args = {image};
        if (!c.forcedKind.empty()) {
            args.push_back(c.forcedKind);
        }

        // The same run where every write succeeds.
        ScratchDir clean;
        const RunResult good = RunCut(args, clean.path());
        ASSERT_EQ(good.status, 0);
        std::map<std::string, Bytes> expectedFiles = ListFiles(clean.path());

        // Every disk's recognition message as before, and the failures' messages right
        // after that of the blocked files' disk.
        std::string expectedErr;
        for (int kind : c.kinds) {
            expectedErr += kRecognitionMessages[kind].shiftJis;
            for (const std::string& name : c.blocked) {
                if (kind == KindOf(name)) {
                    expectedErr += Text(kWriteFailedMessage.shiftJis, name);
                }
            }
            if (!c.forcedKind.empty()) {
                break;
            }
        }
        // The folder's record of the files written goes last: its header and check, and
        // each file with a header of its own.
        std::size_t recordSize = 20;
        for (const auto& [name, bytes] : expectedFiles) {
            if (std::find(c.blocked.begin(), c.blocked.end(), name) == c.blocked.end()) {
                recordSize += 16 + bytes.size();
            }
        }
        if (recordSize > 20 && c.fileSizeLimit >= 0 &&
            recordSize > static_cast<std::size_t>(c.fileSizeLimit)) {
            expectedErr += Text(kWriteFailedMessage.shiftJis, kRecordName);
        }

        ScratchDir work;
        for (const std::string& name : c.blocked) {
            ASSERT_EQ(expectedFiles.count(name), 1u) << name;
            expectedFiles.erase(name);
            if (c.fileSizeLimit < 0) {
                ASSERT_EQ(mkdir((work / name).c_str(), 0755), 0);
            } else {
                const Bytes earlier(static_cast<std::size_t>(PlannedSize(name)) + 100, 'e');
                ASSERT_TRUE(d88gen::WriteBytes(work / name, earlier));
                expectedFiles[name] = earlier;
            }
        }
        RunOptions options;
        options.fileSizeLimit = c.fileSizeLimit;
        const RunResult run = RunToolWith(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", args,
                                          work.path(), options);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(AsString(run.out), AsString(good.out));  // every progress line, as before
        EXPECT_EQ(AsString(run.err), expectedErr);
        // The files written in full, what stood before, and no temporary file.
        EXPECT_TRUE(ListFiles(work.path()) == expectedFiles);
        EXPECT_EQ(ListEntries(work.path()).size(),
                  expectedFiles.size() + (c.fileSizeLimit < 0 ? c.blocked.size() : 0));
    }
}

}  // namespace
