// SPDX-License-Identifier: MIT
// End-to-end tests of d88put: the real binaries, d88cut then d88put, in scratch
// directories, with exit status, standard output, standard error, the new image and
// every file left compared byte for byte. Where the new image may differ from the old
// one is worked out with the reader's walk and the game's file table, independently of
// d88put's own code.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <set>

#include "console/entry_name.h"
#include "d88/d88image.h"
#include "imagegen/catalogue.h"
#include "imagegen/game_disks.h"
#include "imagegen/game_files.h"
#include "put/put_messages.h"
#include "tests/support.h"

using namespace testing_support;
using d88gen::Disk;

namespace {

// What a text stream of the platform carries for `text`.
Bytes Text(const std::string& text)
{
    return PlatformText(text);
}

// A message as a pipe or a file gets it, with `name` in place of its %s.
std::string Say(const Message& message, const std::string& name = "")
{
    char text[512];
    std::snprintf(text, sizeof text, message.shiftJis, name.c_str());
    return text;
}

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

RunResult RunCut(const std::vector<std::string>& args, const std::string& dir)
{
    return RunTool(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", args, dir);
}

RunResult RunPut(const std::vector<std::string>& args, const std::string& dir,
                 const RunOptions& options = {})
{
    return RunToolWith(EnvOr("D88PUT_BINARY", D88PUT_BINARY), "d88put", args, dir, options);
}

// The six sample disks in one image, as the bundled sample is made.
Bytes SampleImage()
{
    std::vector<Disk> disks;
    for (int kind = 1; kind <= 6; ++kind) {
        disks.push_back(d88gen::MakeGameDisk(kind));
    }
    return d88gen::BuildImage(disks);
}

// The names of d88cut's progress lines, each once, where its last line has it: the
// order in which d88put lists the files that d88cut left.
std::vector<std::string> LeftNames(const Bytes& out)
{
    std::vector<std::string> names;
    const std::string text = AsString(out);
    const std::string prefix = "cutting ... ";
    for (std::size_t at = 0; (at = text.find(prefix, at)) != std::string::npos;) {
        at += prefix.size();
        std::size_t end = text.find_first_of("\r\n", at);
        const std::string name = text.substr(at, end - at);
        for (auto it = names.begin(); it != names.end(); ++it) {
            if (*it == name) {
                names.erase(it);
                break;
            }
        }
        names.push_back(name);
        at = end;
    }
    return names;
}

const d88gen::GameFile& RowOf(const std::string& name)
{
    for (const d88gen::GameFile& file : d88gen::kGameFiles) {
        if (name == file.name) {
            return file;
        }
    }
    ADD_FAILURE() << "no such file " << name;
    return d88gen::kGameFiles[0];
}

// For each byte of the file, the image offsets that it reads from on any disk of the
// image at `path` (by the reader's walk of the file's run).
std::vector<std::set<std::uint64_t>> PlacesOf(const std::string& path, const std::string& name,
                                              int onlyDisk = -1)
{
    const d88gen::GameFile& row = RowOf(name);
    std::vector<std::set<std::uint64_t>> places(static_cast<std::size_t>(row.size));
    d88::Image image;
    if (!image.Open(path.c_str())) {
        return places;
    }
    for (int disk = 0; disk < image.GetDiskCount(); ++disk) {
        if ((onlyDisk >= 0 && disk != onlyDisk) || !image.SelectDisk(disk)) {
            continue;
        }
        image.SetSectorRange(1, 16);
        std::vector<std::uint8_t> run(static_cast<std::size_t>(row.offset + row.size));
        std::int32_t start = 0;
        image.WalkRun(row.track, row.c, row.h, row.r, 1, run.data(),
                      static_cast<std::int32_t>(run.size()), [&](const d88::Image::RunSector& s) {
                          for (std::int32_t p = 0; p < s.got; ++p) {
                              const std::int32_t i = start + p - row.offset;
                              if (i >= 0 && i < row.size) {
                                  places[static_cast<std::size_t>(i)].insert(
                                      s.dataOffset + static_cast<std::uint64_t>(p));
                              }
                          }
                          start += s.wanted;
                      });
    }
    return places;
}

// A fixed day, so that the rounds' file times do not depend on the clock.
constexpr std::time_t kDay = 1767261600;  // 2026-01-01 10:00 UTC

// Sets the file's modification time to `seconds` after kDay, `nanoseconds` within.
void SetTime(const std::string& path, long seconds, long nanoseconds = 0)
{
    const timespec times[2] = {{kDay + seconds, nanoseconds}, {kDay + seconds, nanoseconds}};
    EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

std::vector<std::string> DiskArgument(int forcedKind)
{
    return forcedKind == 0 ? std::vector<std::string>{}
                           : std::vector<std::string>{std::to_string(forcedKind)};
}

std::vector<std::string> Args(std::vector<std::string> args, int forcedKind)
{
    for (const std::string& disk : DiskArgument(forcedKind)) {
        args.push_back(disk);
    }
    return args;
}

struct RoundTripImage {
    std::string name;
    Bytes image;
    int forcedKind;
};

std::vector<RoundTripImage> RoundTripImages()
{
    std::vector<RoundTripImage> images = {{"sample", SampleImage(), 0}};
    for (const catalogue::Entry& entry : catalogue::Entries()) {
        images.push_back({entry.name, entry.image, entry.forcedKind});
    }
    return images;
}

}  // namespace

// For the sample and every catalogue image: the files cut and left alone give the image
// back byte for byte, or "nothing to put" where d88cut wrote nothing; one file edited
// in its first bytes comes back from the new image as edited, every other file as
// before except in bytes that read what the edit changed, and the new image differs
// from the old only where the edited file's slice lies.
TEST(RoundTrip, EverySampleAndCatalogueImage)
{
    int edited = 0;
    for (const RoundTripImage& c : RoundTripImages()) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", c.image));
        SetTime(dir / "image.d88", 0);  // older than the files cut from it
        const RunResult cut = RunCut(Args({"image.d88"}, c.forcedKind), dir.path());
        const std::vector<std::string> names = LeftNames(cut.out);
        const std::map<std::string, Bytes> before = ListFiles(dir.path());

        const RunResult put = RunPut(Args({"image.d88", "new.d88"}, c.forcedKind), dir.path());
        if (names.empty()) {
            EXPECT_EQ(put.status, 1);
            EXPECT_EQ(AsString(put.out), "");
            EXPECT_EQ(AsString(put.err), AsString(Text(Say(kNoDiskMessage, "image.d88"))));
            EXPECT_EQ(ListFiles(dir.path()), before);
            continue;
        }
        std::string lines;
        for (const std::string& name : names) {
            lines += "unchanged ... " + name + "\n";
        }
        EXPECT_EQ(put.status, 0) << AsString(put.err);
        EXPECT_EQ(AsString(put.out), AsString(Text(lines)));
        EXPECT_EQ(AsString(put.err), "");
        EXPECT_EQ(ReadBytes(dir / "new.d88"), c.image);

        // One file edited: a different one from image to image.
        const std::string name = names[static_cast<std::size_t>(edited++) % names.size()];
        Bytes file = before.at(name);
        for (std::size_t i = 0; i < 16; ++i) {
            file[i] = static_cast<std::uint8_t>(file[i] ^ 0x5A);
        }
        ASSERT_TRUE(d88gen::WriteBytes(dir / name, file));
        const RunResult edit = RunPut(Args({"image.d88", "new.d88"}, c.forcedKind), dir.path());
        EXPECT_EQ(edit.status, 0) << AsString(edit.err);
        EXPECT_NE(AsString(edit.out).find("putting ... " + name), std::string::npos);
        const Bytes patched = ReadBytes(dir / "new.d88");
        ASSERT_EQ(patched.size(), c.image.size());
        // The places that the edited bytes read from, on whichever disk.
        std::set<std::uint64_t> slice;
        const std::vector<std::set<std::uint64_t>> edits = PlacesOf(dir / "image.d88", name);
        for (std::size_t i = 0; i < 16; ++i) {
            slice.insert(edits[i].begin(), edits[i].end());
        }
        std::set<std::uint64_t> changed;
        for (std::size_t i = 0; i < patched.size(); ++i) {
            if (patched[i] != c.image[i]) {
                EXPECT_EQ(slice.count(i), 1u)
                    << "byte " << i << " changed outside the edits of " << name;
                changed.insert(i);
            }
        }
        EXPECT_FALSE(changed.empty());

        ScratchDir again;
        ASSERT_TRUE(d88gen::WriteBytes(again / "new.d88", patched));
        RunCut(Args({"new.d88"}, c.forcedKind), again.path());
        std::map<std::string, Bytes> after = ListFiles(again.path());
        after.erase("new.d88");
        std::map<std::string, Bytes> expected = before;
        expected.erase("image.d88");
        expected.erase("new.d88");
        expected[name] = file;
        ASSERT_EQ(after.size(), expected.size());
        EXPECT_EQ(after[name], file);
        for (const auto& [other, bytes] : expected) {
            const Bytes& got = after[other];
            ASSERT_EQ(got.size(), bytes.size()) << other;
            if (got == bytes) {
                continue;
            }
            // A file that shares sectors with the edited one reads its edits there.
            const std::vector<std::set<std::uint64_t>> places = PlacesOf(dir / "image.d88", other);
            for (std::size_t i = 0; i < got.size(); ++i) {
                if (got[i] == bytes[i]) {
                    continue;
                }
                bool shared = false;
                for (std::uint64_t place : places[i]) {
                    shared = shared || changed.count(place) != 0;
                }
                EXPECT_TRUE(shared) << other << " byte " << i << " changed";
            }
        }
    }
}

namespace {

// A directory that holds the sample image, what d88cut cut from it, and an earlier
// new image, which a refused put must leave as it stands.
struct Workspace {
    ScratchDir dir;
    Bytes image;
    std::map<std::string, Bytes> files;
    const Bytes earlier = ToBytes("an earlier image\n");

    explicit Workspace(const Bytes& bytes = SampleImage(),
                       const std::vector<std::string>& args = {})
        : image(bytes)
    {
        EXPECT_TRUE(d88gen::WriteBytes(dir / "image.d88", image));
        std::vector<std::string> cutArgs = {"image.d88"};
        cutArgs.insert(cutArgs.end(), args.begin(), args.end());
        EXPECT_EQ(RunCut(cutArgs, dir.path()).status, 0);
        files = ListFiles(dir.path());
        files.erase("image.d88");
        EXPECT_TRUE(d88gen::WriteBytes(dir / "new.d88", earlier));
        // The image an hour older than the files cut from it.
        SetTime(dir / "image.d88", 0);
        for (const auto& [name, bytes] : files) {
            SetTime(dir / name, 3600);
        }
    }

    // An edit, an hour after the cut.
    void Change(const std::string& name, std::size_t at, const std::string& text)
    {
        Bytes& bytes = files.at(name);
        for (std::size_t i = 0; i < text.size(); ++i) {
            bytes[at + i] = static_cast<std::uint8_t>(text[i]);
        }
        EXPECT_TRUE(d88gen::WriteBytes(dir / name, bytes));
        SetTime(dir / name, 7200);
    }
};

// The sample with one disk changed by `damage`.
Bytes SampleWith(int kind, const std::function<void(Disk&)>& damage)
{
    std::vector<Disk> disks;
    for (int k = 1; k <= 6; ++k) {
        disks.push_back(d88gen::MakeGameDisk(k));
    }
    damage(disks[static_cast<std::size_t>(kind - 1)]);
    return d88gen::BuildImage(disks);
}

}  // namespace

// The modder's loop: cut, edit CHR1A, put, cut again.
TEST(Put, TheEditedFileComesBackAndTheOthersStayAsTheyWere)
{
    Workspace cut;
    cut.Change("CHR1A", 100, "translated text");
    const RunResult put = RunPut({"image.d88", "patched.d88"}, cut.dir.path());
    EXPECT_EQ(put.status, 0);
    EXPECT_NE(AsString(put.out).find(AsString(Text("unchanged ... OP2\nputting ... CHR1A\n"
                                                   "unchanged ... CHR1B\n"))),
              std::string::npos);
    EXPECT_EQ(AsString(put.err), "");
    ScratchDir again;
    ASSERT_TRUE(d88gen::WriteBytes(again / "patched.d88", ReadBytes(cut.dir / "patched.d88")));
    RunCut({"patched.d88"}, again.path());
    std::map<std::string, Bytes> after = ListFiles(again.path());
    after.erase("patched.d88");
    EXPECT_EQ(after, cut.files);
    struct stat info;
    ASSERT_EQ(stat((cut.dir / "patched.d88").c_str(), &info), 0);
    if (!RunsUnderWine()) {
        EXPECT_EQ(info.st_mode & 0777, 0644u);  // 0666 less the test's umask 022
    }
}

// Bytes are the unit: OP1 and OP2 share track 1, R 10 to 16. OP1 edited alone changes
// what d88cut then cuts as OP2; both edited alike, or in different bytes, go in; both
// edited differently in one byte are refused, and nothing is written.
TEST(Put, FilesThatShareSectorsAgreeByteByByte)
{
    struct Case {
        const char* what;
        std::string op1;  // OP1's new bytes from 2304 (R 10) on, where OP2 starts
        std::size_t op2At;
        std::string op2;  // OP2's new bytes from op2At on
        bool refused;
    };
    const Case cases[] = {
        {"OP1 alone", "AB", 0, "", false},
        {"both alike", "AB", 0, "AB", false},
        {"different bytes", "A", 1, "X", false},
        {"one byte two ways", "AB", 0, "AC", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace cut;
        cut.Change("OP1", 2304, c.op1);
        if (!c.op2.empty()) {
            cut.Change("OP2", c.op2At, c.op2);
        }
        const RunResult put = RunPut({"image.d88", "new.d88"}, cut.dir.path());
        if (c.refused) {
            EXPECT_EQ(put.status, 1);
            EXPECT_EQ(AsString(put.out), "");
            EXPECT_EQ(AsString(put.err),
                      AsString(Text(
                          Say(kOverlapConflictMessage,
                              "OP1, OP2: track 1 (C 0 H 1 R 10 N 1): OP1 2305 (42), OP2 1 (43)") +
                          Say(kImageNotWrittenMessage))));
            EXPECT_EQ(ReadBytes(cut.dir / "new.d88"), cut.earlier);
            continue;
        }
        EXPECT_EQ(put.status, 0) << AsString(put.err);
        ScratchDir again;
        ASSERT_TRUE(d88gen::WriteBytes(again / "new.d88", ReadBytes(cut.dir / "new.d88")));
        RunCut({"new.d88"}, again.path());
        // Each reads the other's edits where they share bytes, and its own.
        Bytes op1 = cut.files.at("OP1");
        Bytes op2 = cut.files.at("OP2");
        for (std::size_t i = 0; i < c.op1.size(); ++i) {
            op2[i] = static_cast<std::uint8_t>(c.op1[i]);
        }
        for (std::size_t i = 0; i < c.op2.size(); ++i) {
            op1[2304 + c.op2At + i] = static_cast<std::uint8_t>(c.op2[i]);
            op2[c.op2At + i] = static_cast<std::uint8_t>(c.op2[i]);
        }
        EXPECT_EQ(ReadBytes(again / "OP1"), op1);
        EXPECT_EQ(ReadBytes(again / "OP2"), op2);
    }
}

// Each check that fails refuses the put: every problem reported, nothing written,
// status 1, the directory as it stood.
TEST(Put, RefusalsWriteNothing)
{
    // Map disk 1 without track 5, R 5 (MUS103's third sector), and with R 10 (MUS104's
    // second) 100 bytes short of 256.
    const Bytes damaged = SampleWith(4, [](Disk& disk) {
        d88gen::RemoveSector(disk, 5, 5);
        d88gen::FindSector(disk, 5, 10)->data.resize(100);
    });
    struct Case {
        const char* what;
        Bytes image;
        std::function<void(Workspace&)> prepare;
        std::string err;
    };
    const Case cases[] = {
        {"a file one byte short", SampleImage(),
         [](Workspace& cut) {
             Bytes& chr = cut.files.at("CHR1A");
             chr.pop_back();
             ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "CHR1A", chr));
         },
         Say(kWrongSizeMessage, "CHR1A: 3263 / 3264")},
        {"a file one byte long", SampleImage(),
         [](Workspace& cut) {
             Bytes& op = cut.files.at("MUSDRV");
             op.push_back(0);
             ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "MUSDRV", op));
         },
         Say(kWrongSizeMessage, "MUSDRV: 1793 / 1792")},
        {"a directory at a name", SampleImage(),
         [](Workspace& cut) {
             ASSERT_EQ(std::remove((cut.dir / "MUS200").c_str()), 0);
             ASSERT_EQ(mkdir((cut.dir / "MUS200").c_str(), 0755), 0);
         },
         Say(kNotRegularMessage, "MUS200")},
        {"a changed byte where the sector is missing", damaged,
         [](Workspace& cut) { cut.Change("MUS103", 600, "x"); },
         Say(kChangedOutsideImageMessage, "MUS103: track 5 (C 2 H 1 R 5 N 1)")},
        {"changed bytes behind it", damaged,
         [](Workspace& cut) {
             cut.Change("MUS103", 1000, "x");
             cut.Change("MUS103", 1300, "y");
         },
         Say(kChangedOutsideImageMessage,
             "MUS103: track 5 (C 2 H 1 R 6 N 1), track 5 (C 2 H 1 R 8 N 1)")},
        {"a changed byte where the sector is short", damaged,
         [](Workspace& cut) { cut.Change("MUS104", 355, "ok"); },
         Say(kChangedOutsideImageMessage, "MUS104: track 5 (C 2 H 1 R 10 N 1)")},
        {"every problem at once", SampleImage(),
         [](Workspace& cut) {
             ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "INTDRV", ToBytes("short")));
             cut.Change("OP1", 4000, "A");
             cut.Change("OP2", 4000 - 2304, "B");
             ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "MUS307", Bytes()));
         },
         Say(kWrongSizeMessage, "INTDRV: 5 / 1024") +
             Say(kOverlapConflictMessage,
                 "OP1, OP2: track 1 (C 0 H 1 R 16 N 1): OP1 4000 (41), OP2 1696 (42)") +
             Say(kWrongSizeMessage, "MUS307: 0 / 1536")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace cut(c.image);
        c.prepare(cut);
        const std::map<std::string, Entry> before = ListEntries(cut.dir.path());
        for (bool dryRun : {false, true}) {
            const RunResult put = dryRun ? RunPut({"-n", "image.d88"}, cut.dir.path())
                                         : RunPut({"image.d88", "new.d88"}, cut.dir.path());
            EXPECT_EQ(put.status, 1);
            EXPECT_EQ(AsString(put.err),
                      AsString(Text(c.err + (dryRun ? "" : Say(kImageNotWrittenMessage)))));
            if (!dryRun) {
                EXPECT_EQ(AsString(put.out), "");
            } else {
                EXPECT_NE(AsString(put.out).find("refused ... "), std::string::npos);
            }
            EXPECT_TRUE(ListEntries(cut.dir.path()) == before);
        }
    }
}

TEST(Put, NothingToPut)
{
    for (const bool dryRun : {false, true}) {
        ScratchDir dir;
        ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", SampleImage()));
        const RunResult put = dryRun ? RunPut({"-n", "image.d88"}, dir.path())
                                     : RunPut({"image.d88", "new.d88"}, dir.path());
        EXPECT_EQ(put.status, 1);
        EXPECT_EQ(AsString(put.out), "");
        EXPECT_EQ(AsString(put.err), AsString(Text(Say(kNothingToPutMessage))));
        EXPECT_EQ(ListFiles(dir.path()).size(), 1u);
    }
}

// -n lists what d88put would do and writes nothing.
TEST(Put, DryRunListsEachFile)
{
    Workspace cut(d88gen::BuildImage({d88gen::MakeGameDisk(1)}));
    cut.Change("OP1", 0, "abc");
    ASSERT_EQ(std::remove((cut.dir / "MUSDRV").c_str()), 0);
    const RunResult put = RunPut({"-n", "image.d88"}, cut.dir.path());
    EXPECT_EQ(put.status, 0);
    EXPECT_EQ(AsString(put.out), AsString(Text("unchanged ... INTDRV\nabsent ... MUSDRV\n"
                                               "changed ... OP1 (3 bytes)\nunchanged ... OP2\n")));
    EXPECT_EQ(AsString(put.err), "");
    EXPECT_EQ(ReadBytes(cut.dir / "new.d88"), cut.earlier);
}

// NEWIMAGE may be IMAGE itself, and the image may come through a pipe.
TEST(Put, IntoTheImageItselfAndFromAPipe)
{
    Workspace cut;
    cut.Change("MUS205", 7, "new tune");
    const RunResult put = RunPut({"image.d88", "image.d88"}, cut.dir.path());
    EXPECT_EQ(put.status, 0);
    const Bytes patched = ReadBytes(cut.dir / "image.d88");
    EXPECT_NE(patched, cut.image);
    ScratchDir again;
    ASSERT_TRUE(d88gen::WriteBytes(again / "image.d88", patched));
    RunCut({"image.d88"}, again.path());
    EXPECT_EQ(ReadBytes(again / "MUS205"), cut.files.at("MUS205"));

    if (!RunnerWords().empty()) {
        return;  // the pipe is the shell's
    }
    // The image as it was before the put, and a folder without the record of that put
    // (with it, MUS205 would be the bytes the record holds, not an edit).
    ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "image.d88", cut.image));
    ASSERT_EQ(std::remove((cut.dir / kRecordName).c_str()), 0);
    const RunResult piped = RunProgram(
        "/bin/sh", {"sh", "-c", "cat image.d88 | \"$0\" /dev/stdin piped.d88", D88PUT_BINARY},
        cut.dir.path());
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(ReadBytes(cut.dir / "piped.d88"), patched);
}

// With two opening disks, the files are the second's (d88cut leaves its files), and
// only the second disk changes.
TEST(Put, SeveralDisksOfOneKindTakeTheLastOnesFiles)
{
    Disk second = d88gen::MakeGameDisk(1);
    d88gen::FindSector(second, 0, 13)->data.assign(256, 's');
    const Bytes first = d88gen::BuildDisk(d88gen::MakeGameDisk(1));
    Workspace cut(d88gen::BuildImage({d88gen::MakeGameDisk(1), second}));
    EXPECT_EQ(cut.files.at("INTDRV")[0], 's');
    cut.Change("INTDRV", 0, "edited");
    ASSERT_EQ(RunPut({"image.d88", "new.d88"}, cut.dir.path()).status, 0);
    const Bytes patched = ReadBytes(cut.dir / "new.d88");
    ASSERT_EQ(patched.size(), cut.image.size());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), patched.begin()));
    EXPECT_NE(patched, cut.image);
}

// A record marked with a read error keeps its status; the note says so.
TEST(Put, ErrorMarkedRecordsKeepTheirStatus)
{
    const Bytes image = SampleWith(2, [](Disk& disk) {
        d88gen::FindSector(disk, 2, 5)->status = d88::Image::kStatusDataCrcError;
    });
    Workspace cut(image);
    cut.Change("CHR1B", 0, "x");
    cut.Change("CHR1A", 0, "x");
    const RunResult put = RunPut({"image.d88", "new.d88"}, cut.dir.path());
    EXPECT_EQ(put.status, 0);
    EXPECT_EQ(AsString(put.err), AsString(Text(Say(kErrorMarkedKeptMessage, "CHR1A"))));
    const Bytes patched = ReadBytes(cut.dir / "new.d88");
    std::size_t differ = 0;
    for (std::size_t i = 0; i < patched.size(); ++i) {
        differ += patched[i] != image[i] ? 1 : 0;
    }
    EXPECT_LE(differ, 2u);  // the two data bytes, no header, no status
}

// Where the new image cannot be written, what stood at its name stays, and no
// temporary file is left: a read-only directory, a file size limit (with SIGXFSZ
// ignored, and at its default, which ends the run).
TEST(Put, FailedWritesLeaveWhatStood)
{
    const bool root = geteuid() == 0;
    struct Case {
        const char* what;
        bool readOnly;
        long sizeLimit;
        bool signalAtDefault;
    };
    const Case cases[] = {
        {"a read-only directory", true, -1, false},
        {"a file size limit", false, 100000, false},
        {"a file size limit and its signal", false, 100000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (RunsUnderWine() && c.sizeLimit >= 0) {
            continue;  // Windows has no file size limit
        }
        const bool unprivileged = c.readOnly && root;
        if (unprivileged && (!CanRunUnprivileged() || RunsUnderWine())) {
            continue;  // root writes anywhere
        }
        Workspace cut;
        cut.Change("OP1", 0, "x");
        ScratchDir out;
        ASSERT_TRUE(d88gen::WriteBytes(out / "new.d88", cut.earlier));
        if (unprivileged) {
            ASSERT_EQ(chmod(cut.dir.path().c_str(), 0777), 0);
            ASSERT_EQ(chmod(out.path().c_str(), 0777), 0);
            ASSERT_EQ(chown(out.path().c_str(), UnprivilegedUser(), UnprivilegedGroup()), 0);
        }
        if (c.readOnly) {
            ASSERT_EQ(chmod(out.path().c_str(), 0555), 0);
        }
        RunOptions options;
        options.unprivileged = unprivileged;
        options.fileSizeLimit = c.sizeLimit;
        options.sizeSignalAtDefault = c.signalAtDefault;
        const RunResult put = RunPut({"image.d88", out / "new.d88"}, cut.dir.path(), options);
        chmod(out.path().c_str(), 0755);
        if (c.signalAtDefault) {
            EXPECT_EQ(put.signal, SIGXFSZ);
        } else {
            EXPECT_EQ(put.status, 1);
            EXPECT_EQ(AsString(put.err), AsString(Text(Say(kNewImageWriteFailedMessage))));
        }
        const std::map<std::string, Entry> left = ListEntries(out.path());
        EXPECT_EQ(left.size(), 1u);
        EXPECT_EQ(ReadBytes(out / "new.d88"), cut.earlier);
    }
}

// A symbolic link at NEWIMAGE is replaced, not followed.
TEST(Put, ALinkAtTheNewNameIsReplaced)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "POSIX links";
    }
    Workspace cut;
    ScratchDir outside;
    ASSERT_TRUE(d88gen::WriteBytes(outside / "victim", ToBytes("victim")));
    ASSERT_EQ(std::remove((cut.dir / "new.d88").c_str()), 0);
    ASSERT_EQ(symlink((outside / "victim").c_str(), (cut.dir / "new.d88").c_str()), 0);
    EXPECT_EQ(RunPut({"image.d88", "new.d88"}, cut.dir.path()).status, 0);
    EXPECT_EQ(ReadBytes(outside / "victim"), ToBytes("victim"));
    EXPECT_EQ(ListEntries(cut.dir.path()).at("new.d88").kind, Entry::kFile);
    EXPECT_EQ(ReadBytes(cut.dir / "new.d88"), cut.image);
}

// Images and new images whose names no ANSI code page holds (under Wine, the
// Windows build's Unicode names).
TEST(Put, UnicodeNames)
{
    Workspace cut;
    cut.Change("CHR2B", 10, "z");
    ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "ディスク①.d88", cut.image));
    SetTime(cut.dir / "ディスク①.d88", 0);
    const RunResult put = RunPut({"ディスク①.d88", "Ünïcødé 🎮.d88"}, cut.dir.path());
    EXPECT_EQ(put.status, 0) << AsString(put.err);
    ScratchDir again;
    ASSERT_TRUE(d88gen::WriteBytes(again / "x.d88", ReadBytes(cut.dir / "Ünïcødé 🎮.d88")));
    RunCut({"x.d88"}, again.path());
    EXPECT_EQ(ReadBytes(again / "CHR2B"), cut.files.at("CHR2B"));
    // A refusal leaves the Unicode name as it stood.
    ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "CHR2B", ToBytes("short")));
    EXPECT_EQ(RunPut({"ディスク①.d88", "Ünïcødé 🎮.d88"}, cut.dir.path()).status, 1);
    EXPECT_EQ(ReadBytes(again / "x.d88"), ReadBytes(cut.dir / "Ünïcødé 🎮.d88"));
}

// Absent files keep what the image has; on a terminal, one line names them.
TEST(Put, AbsentFilesAreNamedOnATerminalOnly)
{
    if (!RunnerWords().empty()) {
        GTEST_SKIP() << "the native program on a pseudo-terminal";
    }
    Workspace cut;
    cut.Change("OP1", 0, "x");
    ASSERT_EQ(std::remove((cut.dir / "OP2").c_str()), 0);
    ASSERT_EQ(std::remove((cut.dir / "MUS307").c_str()), 0);
    const RunResult piped = RunPut({"image.d88", "new.d88"}, cut.dir.path());
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(AsString(piped.err), "");
    EXPECT_EQ(AsString(piped.out).find("OP2"), std::string::npos);

    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    termios mode;
    tcgetattr(slave, &mode);
    mode.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);
    tcsetattr(slave, TCSANOW, &mode);
    const std::string binary = D88PUT_BINARY;
    const std::string dir = cut.dir.path();
    const pid_t pid = fork();
    if (pid == 0) {
        unsetenv("LC_ALL");
        unsetenv("LC_CTYPE");
        unsetenv("LC_MESSAGES");
        unsetenv("LANGUAGE");
        setenv("LANG", "ja_JP.UTF-8", 1);  // a Japanese UTF-8 terminal
        const int null = open("/dev/null", O_RDWR);
        if (null < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        dup2(null, 0);
        dup2(null, 1);
        dup2(slave, 2);
        close(master);
        execl(binary.c_str(), "d88put", "image.d88", "new.d88", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(slave);
    std::string err;
    char chunk[512];
    for (ssize_t got;
         (got = read(master, chunk, sizeof chunk)) > 0 || (got < 0 && errno == EINTR);) {
        err.append(chunk, got > 0 ? static_cast<std::size_t>(got) : 0);
    }
    close(master);
    int status = -1;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    char expected[512];
    int length = std::snprintf(expected, sizeof expected, kAbsentFilesMessage.utf8, "OP2 MUS307");
    // The closing line of what was done, in the reader's words.
    length += std::snprintf(expected + length, sizeof expected - length, "%s",
                            "new.d88 \xE3\x81\xAB\xE6\x9B\xB8\xE3\x81\x8D\xE8\xBE\xBC\xE3\x81\xBF"
                            "\xE3\x81\xBE\xE3\x81\x97\xE3\x81\x9F, \xE6\x9B\xB8\xE3\x81\x8D\xE6\x88"
                            "\xBB\xE3\x81\x97 1 (OP1)\n");
    EXPECT_EQ(err, expected);
}

// Standard output that cannot take the lines makes the status 1, with a message.
TEST(Put, StandardOutputThatFails)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "no /dev/full";
    }
    Workspace cut;
    RunOptions options;
    options.output = Output::kFull;
    const RunResult put = RunPut({"image.d88", "new.d88"}, cut.dir.path(), options);
    EXPECT_EQ(put.status, 1);
    EXPECT_EQ(AsString(put.err), Say(kStandardOutputFailedMessage));
    const RunResult help = RunPut({"--help"}, cut.dir.path(), options);
    EXPECT_EQ(help.status, 1);
    EXPECT_EQ(AsString(help.err), Say(kStandardOutputFailedMessage));
}

TEST(Put, CommandLine)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;  // its start
        bool usage;
    };
    const Case cases[] = {
        {{}, 1, "", true},
        {{"image.d88"}, 1, "", true},
        {{"-n"}, 1, "", true},
        {{"image.d88", "new.d88", "7"}, 1, "", true},
        {{"-n", "image.d88", "new.d88"}, 1, "", true},
        {{"image.d88", "new.d88", "1", "2"}, 1, "", true},
        {{"--help"}, 0, "Usage: d88put [-f NAME]... d88file newd88file [DiskNo.]\n", false},
        {{"-h"}, 0, "Usage: d88put [-f NAME]... d88file newd88file [DiskNo.]\n", false},
        {{"-f", "OP1"}, 1, "", true},
        {{"-n", "-n", "image.d88"}, 1, "", true},
        {{"--version"}, 0, "d88put " D88CUT_VERSION "\n", false},
        {{"missing.d88", "new.d88"}, 1, "", false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const RunResult run = RunPut(c.args, dir.path());
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(AsString(run.out).rfind(AsString(Text(c.out)), 0), 0u);
        if (c.usage) {
            EXPECT_EQ(AsString(run.err).rfind("Usage: ", 0), 0u);
        } else if (c.status == 1) {
            EXPECT_EQ(AsString(run.err), AsString(Text(Say(kOpenFailedMessage))));
        } else {
            EXPECT_EQ(AsString(run.err), "");
        }
        EXPECT_TRUE(ListFiles(dir.path()).empty());
    }
}

// Both forms of every message say the same.
TEST(PutMessages, ShiftJisAndUtf8Agree)
{
    for (const Message* message : kAllPutMessages) {
        EXPECT_EQ(FromShiftJis(message->shiftJis), message->utf8);
    }
    // The parts of the closing line, which are no lines of their own.
    for (const Message& part : kSummaryParts) {
        EXPECT_EQ(FromShiftJis(part.shiftJis), part.utf8);
    }
}

namespace {

// The line of a put's standard output that names `name`, without its line end; empty
// when none does.
std::string LineOf(const RunResult& run, const std::string& name)
{
    const std::string text = AsString(run.out);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t dots = line.find(" ... ");
        if (dots != std::string::npos && line.compare(dots + 5, name.size(), name) == 0 &&
            (line.size() == dots + 5 + name.size() || line[dots + 5 + name.size()] == ' ')) {
            return line;
        }
        at = end + 1;
    }
    return "";
}

// "41 42": bytes in hex, as the refusals show them.
std::string Hex(const Bytes& bytes, std::size_t at, std::size_t count)
{
    std::string text;
    char one[4];
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(one, sizeof one, i == 0 ? "%02X" : " %02X", bytes[at + i]);
        text += one;
    }
    return text;
}

// Seconds from kDay to an hour from now: a time newer than any image written today.
long Later()
{
    return static_cast<long>(std::time(nullptr) - kDay) + 3600;
}

// The modder's loop, as rounds of edits and puts: a folder that cut the sample at
// image.d88, the pristine image beside it, and what the image should hold.
struct Loop : Workspace {
    Bytes expected = image;

    // Edits `name` at `at` in the folder at time `seconds` after kDay, and notes where the
    // edit lands in the image.
    void Edit(const std::string& name, std::size_t at, const std::string& text, long seconds)
    {
        Change(name, at, text);
        SetTime(dir / name, seconds);
        Land(name, at, text);
    }

    void Land(const std::string& name, std::size_t at, const std::string& text)
    {
        // The sample holds one disk of each kind, in the order of the kinds.
        const std::vector<std::set<std::uint64_t>> places =
            PlacesOf(dir / "pristine.d88", name, RowOf(name).kind - 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            for (std::uint64_t place : places[at + i]) {
                expected[place] = static_cast<std::uint8_t>(text[i]);
            }
        }
    }

    // The folder as files from elsewhere leave it: no record of its cut, so that the
    // files' times decide.
    void Forget() { std::remove((dir / kRecordName).c_str()); }

    Loop()
    {
        EXPECT_TRUE(d88gen::WriteBytes(dir / "pristine.d88", image));
        Forget();
    }

    RunResult Put(const std::vector<std::string>& args)
    {
        const RunResult run = RunPut(args, dir.path());
        Forget();
        if (run.status != 0) {
            std::printf("d88put %s: status %d: %s\n", args.back().c_str(), run.status,
                        AsString(run.err).c_str());
        }
        return run;
    }
};

}  // namespace

// The rounds of a modder's loop in a folder without a record of its cut (files from
// elsewhere, or cut by an earlier version), each with the files' times set: the lines
// for the files concerned, the messages, the status and the image, byte for byte. Byte
// 3000 of OP1 is byte 696 of OP2 (track 1, R 12); OP2's bytes from 1792 on are its own.
TEST(RoundsWithoutARecord, NoPutUndoesAnEdit)
{
    struct Row {
        const char* what;
        std::function<void(Loop&)> run;
    };
    const Row rows[] = {
        {"edit OP1 where it shares bytes, put in place, and again",
         [](Loop& loop) {
             loop.Edit("OP1", 3000, "XY", 7200);
             const RunResult first = loop.Put({"image.d88", "image.d88"});
             EXPECT_EQ(first.status, 0);
             EXPECT_EQ(LineOf(first, "OP1"), "putting ... OP1");
             EXPECT_EQ(LineOf(first, "OP2"), "changing ... OP2 (through OP1)");
             EXPECT_EQ(AsString(first.err), AsString(Text(Say(kThroughMessage, "OP2 (OP1)"))));
             EXPECT_EQ(ReadBytes(loop.dir / "image.d88"), loop.expected);
             const RunResult second = loop.Put({"image.d88", "image.d88"});
             EXPECT_EQ(second.status, 0);
             EXPECT_EQ(LineOf(second, "OP1"), "unchanged ... OP1");
             EXPECT_EQ(LineOf(second, "OP2"), "");
             EXPECT_EQ(AsString(second.err), AsString(Text(Say(kStaleMessage, "OP2 (-f OP2)"))));
             const RunResult listed = loop.Put({"-n", "image.d88"});
             EXPECT_EQ(LineOf(listed, "OP2"),
                       "stale ... OP2 (not newer than the image: -f OP2 "
                       "puts it)");
         }},
        {"the same with the clock's own times, within one second",
         [](Loop& loop) {
             // The cut again, on the clock, with a pause longer than its tick.
             const auto pause = [] { usleep(20000); };
             ASSERT_TRUE(d88gen::WriteBytes(loop.dir / "image.d88", loop.image));
             pause();
             ASSERT_EQ(RunCut({"image.d88"}, loop.dir.path()).status, 0);
             loop.Forget();
             pause();
             loop.Change("OP1", 3000, "XY");
             loop.Land("OP1", 3000, "XY");
             ASSERT_TRUE(d88gen::WriteBytes(loop.dir / "OP1", loop.files.at("OP1")));
             pause();
             const RunResult first = loop.Put({"image.d88", "image.d88"});
             EXPECT_EQ(LineOf(first, "OP1"), "putting ... OP1");
             pause();
             const RunResult second = loop.Put({"image.d88", "image.d88"});
             EXPECT_EQ(second.status, 0);
             EXPECT_EQ(AsString(second.err), AsString(Text(Say(kStaleMessage, "OP2 (-f OP2)"))));
         }},
        {"after OP1's shared edit, edit OP2 in its own bytes and put in place",
         [](Loop& loop) {
             loop.Edit("OP1", 3000, "XY", 7200);
             ASSERT_EQ(loop.Put({"image.d88", "image.d88"}).status, 0);
             const Bytes put = ReadBytes(loop.dir / "image.d88");
             const Bytes op2 = loop.files.at("OP2");
             loop.Change("OP2", 1900, "new");
             SetTime(loop.dir / "OP2", Later());
             const RunResult run = loop.Put({"image.d88", "image.d88"});
             EXPECT_EQ(run.status, 1);
             EXPECT_EQ(AsString(run.out), "");
             EXPECT_EQ(
                 AsString(run.err),
                 AsString(Text(Say(kOverKeptMessage, "OP2, OP1: OP2 696-697 (" + Hex(op2, 696, 2) +
                                                         "), OP1 3000-3001 (58 59); -f OP2") +
                               Say(kImageNotWrittenMessage))));
             EXPECT_EQ(ReadBytes(loop.dir / "image.d88"), put);
         }},
        {"edit OP1, put from the pristine image; edit OP1 again, put from it again",
         [](Loop& loop) {
             loop.Edit("OP1", 100, "first", 7200);
             ASSERT_EQ(loop.Put({"image.d88", "new.d88"}).status, 0);
             loop.Edit("OP1", 3000, "second", 10800);
             const RunResult run = loop.Put({"image.d88", "new.d88"});
             EXPECT_EQ(run.status, 0);
             EXPECT_EQ(LineOf(run, "OP1"), "putting ... OP1");
             EXPECT_EQ(LineOf(run, "OP2"), "changing ... OP2 (through OP1)");
             EXPECT_EQ(ReadBytes(loop.dir / "new.d88"), loop.expected);
         }},
        {"put OP1's edit into P1; edit CHR1A; put P1 into P2",
         [](Loop& loop) {
             loop.Edit("OP1", 3000, "XY", 7200);
             ASSERT_EQ(loop.Put({"image.d88", "p1.d88"}).status, 0);
             loop.Edit("CHR1A", 10, "translated", Later());
             const RunResult run = loop.Put({"p1.d88", "p2.d88"});
             EXPECT_EQ(run.status, 0);
             EXPECT_EQ(LineOf(run, "OP1"), "unchanged ... OP1");
             EXPECT_EQ(LineOf(run, "CHR1A"), "putting ... CHR1A");
             EXPECT_EQ(AsString(run.err), AsString(Text(Say(kStaleMessage, "OP2 (-f OP2)"))));
             EXPECT_EQ(ReadBytes(loop.dir / "p2.d88"), loop.expected);
         }},
        {"two folders cut one image; B edits CHR1A and puts in place, then A edits MUS100",
         [](Loop& loop) {
             // B is a second cut of the same image, in a folder of its own.
             ScratchDir b;
             ASSERT_TRUE(d88gen::WriteBytes(b / "CHR1A", loop.files.at("CHR1A")));
             Bytes chr = loop.files.at("CHR1A");
             chr[20] = 'B';
             ASSERT_TRUE(d88gen::WriteBytes(b / "CHR1A", chr));
             SetTime(b / "CHR1A", 7200);
             loop.Land("CHR1A", 20, "B");
             ASSERT_EQ(RunPut({loop.dir / "image.d88", loop.dir / "image.d88"}, b.path()).status,
                       0);
             loop.Edit("MUS100", 5, "A", Later());
             const RunResult run = loop.Put({"image.d88", "image.d88"});
             EXPECT_EQ(run.status, 0);
             EXPECT_EQ(LineOf(run, "MUS100"), "putting ... MUS100");
             EXPECT_EQ(LineOf(run, "CHR1A"), "");
             EXPECT_EQ(AsString(run.err), AsString(Text(Say(kStaleMessage, "CHR1A (-f CHR1A)"))));
             EXPECT_EQ(ReadBytes(loop.dir / "image.d88"), loop.expected);
         }},
        {"a file newer than the image, one as old, one within two whole seconds",
         [](Loop& loop) {
             struct Time {
                 const char* name;
                 long seconds, nanoseconds;  // the file's, against the image's 100 s and 500 ns
                 bool put;
             };
             const Time times[] = {
                 {"CHR2A", 100, 600, true}, {"CHR2B", 100, 500, false}, {"MUS200", 99, 900, false},
                 {"MUS201", 102, 0, false}, {"MUS202", 103, 0, true},
             };
             for (const Time& t : times) {
                 loop.Change(t.name, 0, "x");
                 SetTime(loop.dir / t.name, t.seconds, t.nanoseconds);
                 if (t.put) {
                     loop.Land(t.name, 0, "x");
                 }
             }
             // MUS201 and MUS202 have whole seconds only, as on FAT: within 2 s of the
             // image counts as equal. CHR2A is 100 ns newer, a Windows file time's step.
             SetTime(loop.dir / "image.d88", 100, 500);
             const RunResult run = loop.Put({"-n", "image.d88"});
             EXPECT_EQ(LineOf(run, "CHR2A"), "changed ... CHR2A (1 bytes)");
             EXPECT_EQ(LineOf(run, "CHR2B").rfind("stale ... CHR2B", 0), 0u);
             EXPECT_EQ(LineOf(run, "MUS200").rfind("stale ... MUS200", 0), 0u);
             EXPECT_EQ(LineOf(run, "MUS201").rfind("stale ... MUS201", 0), 0u);
             EXPECT_EQ(LineOf(run, "MUS202"), "changed ... MUS202 (1 bytes)");
         }},
        {"every file present, MUS100 edited, an image without map disk 1",
         [](Loop& loop) {
             std::vector<Disk> disks;
             for (int kind : {1, 2, 3, 5, 6}) {
                 disks.push_back(d88gen::MakeGameDisk(kind));
             }
             const Bytes partial = d88gen::BuildImage(disks);
             ASSERT_TRUE(d88gen::WriteBytes(loop.dir / "partial.d88", partial));
             SetTime(loop.dir / "partial.d88", 0);
             loop.Change("MUS100", 0, "x");
             const RunResult listed = loop.Put({"-n", "partial.d88"});
             EXPECT_EQ(listed.status, 0);
             EXPECT_NE(AsString(listed.out)
                           .find(AsString(Text("not put ... MUS100 to MUS106 (no map disk 1 "
                                               "(Glassland) in partial.d88)\n"))),
                       std::string::npos);
             const RunResult run = loop.Put({"partial.d88", "new.d88"});
             EXPECT_EQ(run.status, 0);
             EXPECT_EQ(LineOf(run, "MUS100"), "");
             EXPECT_EQ(ReadBytes(loop.dir / "new.d88"), partial);
         }},
        {"an image of no disk of the game",
         [](Loop& loop) {
             ASSERT_TRUE(d88gen::WriteBytes(loop.dir / "blank.d88", Bytes(688 * 2, 0)));
             loop.Change("OP1", 0, "x");
             const RunResult run = loop.Put({"blank.d88", "new.d88"});
             EXPECT_EQ(run.status, 1);
             EXPECT_EQ(AsString(run.out), "");
             EXPECT_EQ(AsString(run.err), AsString(Text(Say(kNoDiskMessage, "blank.d88"))));
             EXPECT_EQ(ReadBytes(loop.dir / "new.d88"), loop.earlier);
         }},
        {"the image as standard input, a file or a pipe",
         [](Loop& loop) {
             if (!RunnerWords().empty()) {
                 return;  // the redirections are the shell's
             }
             loop.Edit("OP1", 100, "stdin", 7200);
             const RunResult redirected = RunProgram(
                 "/bin/sh", {"sh", "-c", "\"$0\" /dev/stdin new.d88 < image.d88", D88PUT_BINARY},
                 loop.dir.path());
             EXPECT_EQ(redirected.status, 0);
             EXPECT_EQ(ReadBytes(loop.dir / "new.d88"), loop.expected);
             // A pipe has no time: the edit goes in, though older than the image's file.
             SetTime(loop.dir / "image.d88", 10800);
             const RunResult piped = RunProgram(
                 "/bin/sh",
                 {"sh", "-c", "cat image.d88 | \"$0\" /dev/stdin piped.d88", D88PUT_BINARY},
                 loop.dir.path());
             EXPECT_EQ(piped.status, 0);
             EXPECT_EQ(AsString(piped.err), "");
             EXPECT_EQ(ReadBytes(loop.dir / "piped.d88"), loop.expected);
         }},
        {"a stale file named with -f",
         [](Loop& loop) {
             loop.Edit("OP1", 3000, "XY", 7200);
             ASSERT_EQ(loop.Put({"image.d88", "image.d88"}).status, 0);
             // OP2 still holds the pristine bytes: -f puts them back over OP1's.
             const RunResult run = loop.Put({"-f", "OP2", "image.d88", "image.d88"});
             EXPECT_EQ(run.status, 0);
             EXPECT_EQ(LineOf(run, "OP2"), "putting ... OP2");
             EXPECT_EQ(LineOf(run, "OP1"), "changing ... OP1 (through OP2)");
             EXPECT_EQ(ReadBytes(loop.dir / "image.d88"), loop.image);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Loop loop;
        row.run(loop);
    }
}

// Only regular files are read: a FIFO, a link to a device, a directory at a planned
// name are refused without being read, and a wrong size is refused from the file's
// facts, however long the file (a sparse one of 5 GiB here). With nothing to wait for,
// each run ends at once; a FIFO opened for reading would wait for a writer forever.
TEST(Put, OnlyRegularFilesAreRead)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "POSIX FIFOs, devices and sparse files";
    }
    struct Case {
        const char* what;
        std::function<void(Workspace&)> prepare;
        std::string err;
    };
    const Case cases[] = {
        {"a FIFO",
         [](Workspace& cut) {
             ASSERT_EQ(std::remove((cut.dir / "OP2").c_str()), 0);
             ASSERT_EQ(mkfifo((cut.dir / "OP2").c_str(), 0644), 0);
         },
         Say(kNotRegularMessage, "OP2")},
        {"a link to a device",
         [](Workspace& cut) {
             ASSERT_EQ(std::remove((cut.dir / "OP2").c_str()), 0);
             ASSERT_EQ(symlink("/dev/zero", (cut.dir / "OP2").c_str()), 0);
         },
         Say(kNotRegularMessage, "OP2")},
        {"a sparse file of 5 GiB",
         [](Workspace& cut) { ASSERT_EQ(truncate((cut.dir / "OP2").c_str(), 5LL << 30), 0); },
         Say(kWrongSizeMessage, "OP2: 5368709120 / 2048")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Workspace cut;
        cut.Change("OP1", 0, "x");
        c.prepare(cut);
        const RunResult put = RunPut({"image.d88", "new.d88"}, cut.dir.path());
        EXPECT_EQ(put.status, 1);
        EXPECT_EQ(AsString(put.err), AsString(Text(c.err + Say(kImageNotWrittenMessage))));
        EXPECT_EQ(ReadBytes(cut.dir / "new.d88"), cut.earlier);
        const RunResult listed = RunPut({"-n", "image.d88"}, cut.dir.path());
        EXPECT_EQ(listed.status, 1);
        EXPECT_EQ(LineOf(listed, "OP2").rfind("refused ... OP2 (", 0), 0u);
    }
}

// A put changes data bytes only: a changed byte that the reader also reads as a record
// header of another track, or as the header of the next disk (where a disk's size ends
// inside a sector), is refused, naming the file, the byte and what lies there.
TEST(Put, StructureIsNeverRewritten)
{
    // Where OP1's byte 3940 (in track 1, R 16) lies in the sample.
    const Bytes sample = SampleImage();
    ScratchDir scratch;
    ASSERT_TRUE(d88gen::WriteBytes(scratch / "sample.d88", sample));
    const std::uint64_t place = *PlacesOf(scratch / "sample.d88", "OP1", 0)[3940].begin();
    const auto putLE32 = [](Bytes& bytes, std::size_t at, std::uint64_t value) {
        for (int i = 0; i < 4; ++i) {
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> craft;
        std::size_t edit;  // OP1's byte that is edited
        std::string err;
    };
    const Case cases[] = {
        {"a track of the opening disk starts in OP1's data",
         [&](Bytes& image) { putLE32(image, 0x20 + 4 * 150, place); }, 3943,
         "OP1 byte 3943 (image offset " + std::to_string(place + 3) +
             "): a record header of disk 0, track 150, and 3 more bytes"},
        {"the opening disk ends inside OP1's data, where the next disk's header lies",
         [&](Bytes& image) { putLE32(image, 0x1C, place); }, 3940 + 0x1C,
         "OP1 byte " + std::to_string(3940 + 0x1C) + " (image offset " +
             std::to_string(place + 0x1C) + "): the header of disk 1, and 3 more bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes image = sample;
        c.craft(image);
        Workspace cut(image);
        Bytes op1 = cut.files.at("OP1");
        cut.Change("OP1", c.edit, "ABCD");
        const RunResult put = RunPut({"image.d88", "new.d88"}, cut.dir.path());
        EXPECT_EQ(put.status, 1);
        EXPECT_EQ(AsString(put.err),
                  AsString(Text(Say(kOnStructureMessage, c.err) + Say(kImageNotWrittenMessage))));
        EXPECT_EQ(ReadBytes(cut.dir / "new.d88"), cut.earlier);
        // An edit beside the structure goes in.
        ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "OP1", op1));
        cut.files.at("OP1") = op1;
        cut.Change("OP1", 100, "ABCD");
        EXPECT_EQ(RunPut({"image.d88", "new.d88"}, cut.dir.path()).status, 0);
    }
}

// Names close to a planned one are told, with the name they should have, by -n.
TEST(Put, NearNamesAreTold)
{
    Workspace cut;
    ASSERT_EQ(std::rename((cut.dir / "CHR1A").c_str(), (cut.dir / "CHR1A (1)").c_str()), 0);
    ASSERT_EQ(std::rename((cut.dir / "MUS100").c_str(), (cut.dir / "mus100").c_str()), 0);
    ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "OP1.bin", cut.files.at("OP1")));
    ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "notes.txt", ToBytes("x")));
    const RunResult listed = RunPut({"-n", "image.d88"}, cut.dir.path());
    EXPECT_EQ(listed.status, 0);
    const std::string out = AsString(listed.out);
    // A file system that ignores case (Windows's) opens mus100 as MUS100.
    const std::string near =
        AsString(Text(std::string("misnamed ... CHR1A (1) (to be CHR1A)\n"
                                  "misnamed ... OP1.bin (to be OP1)\n") +
                      (RunsUnderWine() ? "" : "misnamed ... mus100 (to be MUS100)\n")));
    ASSERT_GE(out.size(), near.size());
    EXPECT_EQ(out.substr(out.size() - near.size()), near);
    // Into a pipe, a put says nothing of them.
    const RunResult put = RunPut({"image.d88", "new.d88"}, cut.dir.path());
    EXPECT_EQ(put.status, 0);
    EXPECT_EQ(AsString(put.err), "");
}

// ---- An image in an archive ------------------------------------------------------

namespace {

// Runs an archiver of the machine in `dir` by the shell; false when it failed or is not
// installed (the test is then skipped).
bool Archive(const ScratchDir& dir, const std::string& command)
{
    return std::system(("cd '" + dir.path() + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

// A message of up to three %s as a pipe gets it.
std::string Said(const Message& message, const std::string& first, const std::string& second = "",
                 const std::string& third = "")
{
    char text[1024];
    std::snprintf(text, sizeof text, message.shiftJis, first.c_str(), second.c_str(),
                  third.c_str());
    return text;
}

}  // namespace

// The one image of a zip, an LZH or a gzip file is put into as the same image in a plain
// file is, byte for byte (status, lines, messages, NEWIMAGE; -n's listing too), with the
// archive's time as the image's: an archive older than the edit puts it, one newer
// leaves the edit as stale.
TEST(Archives, TheImageOfAnArchiveIsPutAsThePlainImage)
{
    const struct {
        const char* archive;
        const char* command;
    } kinds[] = {
        {"game.zip", "zip -q game.zip image.d88"},
        {"game.lzh", "jlha a2o5 game.lzh image.d88"},
        {"image.d88.gz", "gzip -k image.d88"},
    };
    const struct {
        const char* what;
        long time;
        bool put;
    } times[] = {
        {"the archive older than the edit", 0, true},
        {"the archive newer than the edit", 10800, false},
    };
    for (const auto& kind : kinds) {
        Workspace cut;
        // Files from elsewhere: without the folder's record, the archive's time decides.
        ASSERT_EQ(std::remove((cut.dir / kRecordName).c_str()), 0);
        cut.Change("CHR1A", 100, "translated text");
        if (!Archive(cut.dir, kind.command)) {
            GTEST_SKIP() << "cannot run: " << kind.command;
        }
        for (const auto& t : times) {
            SCOPED_TRACE(std::string(kind.archive) + ", " + t.what);
            SetTime(cut.dir / kind.archive, t.time);
            SetTime(cut.dir / "image.d88", t.time);
            const RunResult plain = RunPut({"image.d88", "plain.d88"}, cut.dir.path());
            const RunResult archived = RunPut({kind.archive, "new.d88"}, cut.dir.path());
            EXPECT_EQ(archived.status, plain.status);
            EXPECT_EQ(AsString(archived.out), AsString(plain.out));
            EXPECT_EQ(AsString(archived.err), AsString(plain.err));
            EXPECT_EQ(archived.status, 0);
            const Bytes written = ReadBytes(cut.dir / "new.d88");
            EXPECT_TRUE(written == ReadBytes(cut.dir / "plain.d88"));
            EXPECT_EQ(written == cut.image, !t.put);
            const RunResult plainList = RunPut({"-n", "image.d88"}, cut.dir.path());
            const RunResult archivedList = RunPut({"-n", kind.archive}, cut.dir.path());
            EXPECT_EQ(archivedList.status, plainList.status);
            EXPECT_EQ(AsString(archivedList.out), AsString(plainList.out));
            EXPECT_EQ(AsString(archivedList.err), AsString(plainList.err));
        }
    }
}

// What an archive cannot give to put into is refused and said, with status 1, and
// nothing is written: NEWIMAGE that is the archive (by its name, a link or another name
// of it), an archive of two images (both named as stored, Shift_JIS into a pipe, 0x5C a
// trail byte in one), one of no image, a corrupt entry, an archive cut off, an archive of
// a kind not read here.
TEST(Archives, RefusalsWriteNothing)
{
    Workspace cut;
    cut.Change("CHR1A", 100, "translated text");
    const std::string disk1 =
        "\x83\x66\x83\x42\x83\x58\x83\x4e"
        "1.d88";                                              // ディスク1.d88
    const std::string soft = "\x83\x5c\x83\x74\x83\x67.d88";  // ソフト.d88
    const std::string made =
        "zip -q game.zip image.d88 && zip -q -0 stored.zip image.d88 && cp image.d88 '" + disk1 +
        "' && cp image.d88 '" + soft + "' && zip -q two.zip '" + disk1 + "' '" + soft +
        "' && echo text > notes.txt && zip -q none.zip notes.txt && xz -k image.d88 && "
        "ln -s game.zip link.zip && ln game.zip other.zip";
    if (!Archive(cut.dir, made)) {
        GTEST_SKIP() << "cannot run: " << made;
    }
    Bytes corrupt = ReadBytes(cut.dir / "stored.zip");
    corrupt[5000] ^= 0xFF;
    ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "corrupt.zip", corrupt));
    const Bytes stored = ReadBytes(cut.dir / "stored.zip");
    ASSERT_TRUE(
        d88gen::WriteBytes(cut.dir / "cut.zip", Bytes(stored.begin(), stored.begin() + 200000)));
    const std::string notWritten = Said(kImageNotWrittenMessage, "");
    const struct {
        const char* archive;
        const char* newImage;  // null: -n
        std::string err;
    } cases[] = {
        {"game.zip", "game.zip", Said(kArchiveAsNewImageMessage, "game.zip")},
        {"game.zip", "link.zip", Said(kArchiveAsNewImageMessage, "link.zip")},
        {"game.zip", "other.zip", Said(kArchiveAsNewImageMessage, "other.zip")},
        {"two.zip", "new.d88", Said(kSeveralImagesMessage, "two.zip", disk1 + ", " + soft)},
        {"two.zip", nullptr, Said(kSeveralImagesMessage, "two.zip", disk1 + ", " + soft)},
        {"none.zip", "new.d88", Said(kNoImageToPutIntoMessage, "none.zip")},
        {"corrupt.zip", "new.d88",
         Said(kEntryDamagedMessage, "corrupt.zip", "image.d88",
              DamagePhrase(d88archive::Damage::kCrc, kPipeReader)) +
             notWritten},
        {"corrupt.zip", nullptr,
         Said(kEntryDamagedMessage, "corrupt.zip", "image.d88",
              DamagePhrase(d88archive::Damage::kCrc, kPipeReader))},
        {"cut.zip", "new.d88",
         Said(kEntryDamagedMessage, "cut.zip", "image.d88",
              DamagePhrase(d88archive::Damage::kCutOff, kPipeReader)) +
             Said(kArchiveNotReadWholeMessage, "cut.zip") + notWritten},
        {"image.d88.xz", "new.d88",
         Said(kOtherArchiveMessage, "image.d88.xz", KindPhrase(d88archive::Kind::kXz, kPipeReader))},
    };
    const std::map<std::string, Bytes> before = ListFiles(cut.dir.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.archive) + " -> " + (c.newImage ? c.newImage : "-n"));
        const RunResult run = RunPut(c.newImage ? std::vector<std::string>{c.archive, c.newImage}
                                                : std::vector<std::string>{"-n", c.archive},
                                     cut.dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(AsString(run.out), "");
        EXPECT_EQ(AsString(run.err), AsString(Text(c.err)));
        EXPECT_TRUE(ListFiles(cut.dir.path()) == before) << "a file was written or changed";
    }
}

// The archive's messages say in both forms the same.
TEST(Archives, MessagesAgree)
{
    for (const Message* message : kPutArchiveMessages) {
        EXPECT_EQ(FromShiftJis(message->shiftJis), message->utf8);
        EXPECT_EQ(std::string(message->english).find("d88put"), std::string::npos);
    }
}

namespace {

// A folder that cut an image with the folder's record, and nothing set by hand: no
// file's time, no pause. `expected` follows each edit that should reach the image.
struct Folder {
    ScratchDir dir;
    Bytes pristine;
    Bytes expected;

    explicit Folder(const Bytes& image = SampleImage(), const std::vector<std::string>& cut = {})
        : pristine(image), expected(image)
    {
        EXPECT_TRUE(d88gen::WriteBytes(dir / "image.d88", image));
        EXPECT_TRUE(d88gen::WriteBytes(dir / "pristine.d88", image));
        std::vector<std::string> args = {"image.d88"};
        args.insert(args.end(), cut.begin(), cut.end());
        EXPECT_EQ(RunCut(args, dir.path()).status, 0);
    }

    // Writes `text` into the folder's `name` at `at`; with `lands`, where it should go in
    // the image (on disk `disk`, the kind's own in the sample by default).
    void Edit(const std::string& name, std::size_t at, const std::string& text, bool lands = true,
              int disk = -1)
    {
        Bytes bytes = ReadBytes(dir / name);
        for (std::size_t i = 0; i < text.size(); ++i) {
            bytes[at + i] = static_cast<std::uint8_t>(text[i]);
        }
        EXPECT_TRUE(d88gen::WriteBytes(dir / name, bytes));
        if (lands) {
            Land(name, at, text, disk);
        }
    }

    void Land(const std::string& name, std::size_t at, const std::string& text, int disk = -1)
    {
        const std::vector<std::set<std::uint64_t>> places =
            PlacesOf(dir / "pristine.d88", name, disk >= 0 ? disk : RowOf(name).kind - 1);
        for (std::size_t i = 0; i < text.size(); ++i) {
            for (std::uint64_t place : places[at + i]) {
                expected[place] = static_cast<std::uint8_t>(text[i]);
            }
        }
    }

    RunResult Put(const std::vector<std::string>& args) { return RunPut(args, dir.path()); }
    Bytes Image() { return ReadBytes(dir / "image.d88"); }
};

// The file's identity and time, to tell a rewrite from an image left alone.
std::string Stamp(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return "none";
    }
    return std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
           std::to_string(info.st_mtim.tv_nsec);
}

// Writes `bytes` over the image as emulators save it: a new file renamed over the name.
void Rewrite(const std::string& path, const Bytes& bytes)
{
    ASSERT_TRUE(d88gen::WriteBytes(path + ".saving", bytes));
    ASSERT_EQ(std::rename((path + ".saving").c_str(), path.c_str()), 0);
}

std::string AllUnchanged(const std::string& out)
{
    std::string rest;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        const std::string line = out.substr(at, end - at);
        if (line.rfind("unchanged ... ", 0) != 0) {
            rest += line + "\n";
        }
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return rest;
}

}  // namespace

// The rounds of a modder's loop where the folder holds the record of its cut: each
// byte is judged by what the record, the file and the image hold, and no step, no
// advice, no rewrite of the image loses an edit. No time is set and no pause taken.
TEST(Rounds, TheRecordKeepsEveryEdit)
{
    struct Row {
        const char* what;
        std::function<void(Folder&)> run;
    };
    const Row rows[] = {
        {"edit OP1 where it shares bytes, put in place, and again at once",
         [](Folder& f) {
             f.Edit("OP1", 3000, "XY");
             const RunResult first = f.Put({"image.d88", "image.d88"});
             EXPECT_EQ(first.status, 0);
             EXPECT_EQ(AllUnchanged(AsString(first.out)),
                       AsString(Text("putting ... OP1\nchanging ... OP2 (through OP1)\n")));
             EXPECT_EQ(AsString(first.err), "");
             EXPECT_EQ(f.Image(), f.expected);
             const std::string stamp = Stamp(f.dir / "image.d88");
             const RunResult second = f.Put({"image.d88", "image.d88"});
             EXPECT_EQ(second.status, 0);
             EXPECT_EQ(AllUnchanged(AsString(second.out)), AsString(Text("")));
             EXPECT_EQ(AsString(second.err), "");
             EXPECT_EQ(Stamp(f.dir / "image.d88"), stamp);  // not rewritten
             EXPECT_EQ(f.Image(), f.expected);
         }},
        {"after OP1's shared edit, OP2 edited in its own bytes; then -f OP2",
         [](Folder& f) {
             f.Edit("OP1", 3000, "XY");
             ASSERT_EQ(f.Put({"image.d88", "image.d88"}).status, 0);
             f.Edit("OP2", 1900, "new");
             const RunResult run = f.Put({"image.d88", "image.d88"});
             EXPECT_EQ(run.status, 0);
             EXPECT_EQ(AllUnchanged(AsString(run.out)), AsString(Text("putting ... OP2\n")));
             EXPECT_EQ(f.Image(), f.expected);
             const RunResult forced = f.Put({"-f", "OP2", "image.d88", "image.d88"});
             EXPECT_EQ(forced.status, 0);
             EXPECT_EQ(f.Image(), f.expected);  // OP1's bytes stay
         }},
        {"the image rewritten as an emulator saves it, then a game sector changed in it",
         [](Folder& f) {
             f.Edit("OP1", 100, "op");
             ASSERT_EQ(f.Put({"image.d88", "image.d88"}).status, 0);
             Rewrite(f.dir / "image.d88", f.Image());
             f.Edit("MUS100", 5, "A");
             const Bytes original = ReadBytes(f.dir / "CHR1A");
             f.Edit("CHR1A", 20, "FILE", false);
             // The game writes CHR1A's bytes 20 to 23 itself: both sides changed them.
             Bytes saved = f.Image();
             const std::vector<std::set<std::uint64_t>> places =
                 PlacesOf(f.dir / "pristine.d88", "CHR1A", 1);
             for (int i = 0; i < 4; ++i) {
                 saved[*places[20 + static_cast<std::size_t>(i)].begin()] = "game"[i];
             }
             Rewrite(f.dir / "image.d88", saved);
             const RunResult run = f.Put({"image.d88", "image.d88"});
             EXPECT_EQ(run.status, 1);
             const std::string detail = "CHR1A: 0x0014-0x0017 (20-23): cut " +
                                        Hex(original, 20, 4) +
                                        ", image 67 61 6D 65, file 46 49 4C 45; -f CHR1A";
             EXPECT_EQ(AsString(run.err), AsString(Text(Say(kBaseConflictMessage, detail) +
                                                        Say(kImageNotWrittenMessage))));
             EXPECT_EQ(f.Image(), saved);
             // The put refused, a cut as the message allows keeps the edit beside.
             const RunResult recut = RunCut({"image.d88"}, f.dir.path());
             EXPECT_EQ(recut.status, 0);
             EXPECT_NE(AsString(recut.err).find("CHR1A.kept-1"), std::string::npos);
             Bytes kept = ReadBytes(f.dir / "CHR1A.kept-1");
             EXPECT_EQ(std::string(kept.begin() + 20, kept.begin() + 24), "FILE");
             // MUS100's edit, not put, is kept too; OP1's, put, is no edit and is replaced.
             EXPECT_TRUE(std::filesystem::exists(f.dir / "MUS100.kept-1"));
             EXPECT_FALSE(std::filesystem::exists(f.dir / "OP1.kept-1"));
         }},
        {"folders A and B cut one image; B edits CHR1A and puts in place, then A MUS100",
         [](Folder& f) {
             ScratchDir b;
             ASSERT_EQ(RunCut({f.dir / "image.d88"}, b.path()).status, 0);
             Bytes chr = ReadBytes(b / "CHR1A");
             chr[20] = 'B';
             ASSERT_TRUE(d88gen::WriteBytes(b / "CHR1A", chr));
             f.Land("CHR1A", 20, "B");
             ASSERT_EQ(RunPut({f.dir / "image.d88", f.dir / "image.d88"}, b.path()).status, 0);
             f.Edit("MUS100", 5, "A");
             const RunResult run = f.Put({"image.d88", "image.d88"});
             EXPECT_EQ(run.status, 0);
             EXPECT_EQ(AllUnchanged(AsString(run.out)), AsString(Text("putting ... MUS100\n")));
             EXPECT_EQ(AsString(run.err), "");
             EXPECT_EQ(f.Image(), f.expected);
         }},
        {"folders A and B edit one byte of CHR1A differently; B puts in place, then A",
         [](Folder& f) {
             ScratchDir b;
             ASSERT_EQ(RunCut({f.dir / "image.d88"}, b.path()).status, 0);
             Bytes chr = ReadBytes(b / "CHR1A");
             const std::string cut = Hex(chr, 20, 1);
             chr[20] = 'B';
             ASSERT_TRUE(d88gen::WriteBytes(b / "CHR1A", chr));
             ASSERT_EQ(RunPut({f.dir / "image.d88", f.dir / "image.d88"}, b.path()).status, 0);
             const Bytes put = f.Image();
             f.Edit("CHR1A", 20, "A", false);
             const RunResult run = f.Put({"image.d88", "image.d88"});
             EXPECT_EQ(run.status, 1);
             EXPECT_EQ(
                 AsString(run.err),
                 AsString(Text(Say(kBaseConflictMessage, "CHR1A: 0x0014 (20): cut " + cut +
                                                             ", image 42, file 41; -f CHR1A") +
                               Say(kImageNotWrittenMessage))));
             EXPECT_EQ(f.Image(), put);
         }},
        {"a copy of the pristine image cut, patched at once and put into another file",
         [](Folder& f) {
             f.Edit("CHR1A", 0, "patched");
             ASSERT_EQ(f.Put({"image.d88", "out.d88"}).status, 0);
             EXPECT_EQ(ReadBytes(f.dir / "out.d88"), f.expected);
             // A second put from the untouched image, after one more edit, holds both.
             f.Edit("MUS100", 5, "A");
             ASSERT_EQ(f.Put({"image.d88", "out.d88"}).status, 0);
             EXPECT_EQ(ReadBytes(f.dir / "out.d88"), f.expected);
             EXPECT_EQ(f.Image(), f.pristine);
         }},
        {"cut under DiskNo. 4, MUS100 edited, put with and without the DiskNo.",
         [](Folder& f) {
             ASSERT_EQ(RunCut({"image.d88", "4"}, f.dir.path()).status, 0);
             // The opening disk's files, now MUS100 to MUS106 of disk 0.
             f.Edit("MUS100", 5, "A", true, 0);
             for (const std::vector<std::string>& args :
                  {std::vector<std::string>{"image.d88", "out.d88", "4"},
                   std::vector<std::string>{"image.d88", "out.d88"}}) {
                 const RunResult run = f.Put(args);
                 EXPECT_EQ(run.status, 0);
                 EXPECT_EQ(AllUnchanged(AsString(run.out)), AsString(Text("putting ... MUS100\n")));
                 EXPECT_EQ(ReadBytes(f.dir / "out.d88"), f.expected);
             }
         }},
        {"a damaged record, then a cut",
         [](Folder& f) {
             f.Edit("CHR2B", 7, "edit", false);
             // Cut short, as a copy that broke off leaves it.
             Bytes record = ReadBytes(f.dir / kRecordName);
             record.resize(record.size() / 2);
             ASSERT_TRUE(d88gen::WriteBytes(f.dir / kRecordName, record));
             const RunResult put = f.Put({"-n", "image.d88"});
             EXPECT_NE(AsString(put.err).find(
                           AsString(Text(Said(kRecordDamagedPutMessage, kRecordName)))),
                       std::string::npos);
             const RunResult cut = RunCut({"image.d88"}, f.dir.path());
             EXPECT_EQ(cut.status, 0);
             Bytes kept = ReadBytes(f.dir / "CHR2B.kept-1");
             EXPECT_EQ(std::string(kept.begin() + 7, kept.begin() + 11), "edit");
             EXPECT_FALSE(std::filesystem::exists(f.dir / "CHR2A.kept-1"));
         }},
        {"-f with a name that is no file of the game",
         [](Folder& f) {
             f.Edit("CHR1A", 0, "x");
             const Bytes before = f.Image();
             std::vector<std::string> many;
             for (int i = 0; i < 65; ++i) {
                 many.push_back("-f");
                 many.push_back("CHR1A");
             }
             many.push_back("-f");
             many.push_back("NOSUCH");
             many.push_back("image.d88");
             many.push_back("image.d88");
             const struct {
                 std::vector<std::string> args;
                 std::string said;
             } cases[] = {
                 {{"-f", "chr1a", "image.d88", "image.d88"},
                  Said(kForcedNearMessage, "chr1a", "CHR1A")},
                 {{"-f", "CHR1A (1)", "image.d88", "image.d88"},
                  Said(kForcedNearMessage, "CHR1A (1)", "CHR1A")},
                 {{"-f", "CHR1A,MUS100", "image.d88", "image.d88"},
                  Said(kForcedNotPlannedMessage, "CHR1A,MUS100")},
                 {many, Said(kForcedNotPlannedMessage, "NOSUCH")},
             };
             for (const auto& c : cases) {
                 const RunResult run = f.Put(c.args);
                 EXPECT_EQ(run.status, 1);
                 EXPECT_EQ(AsString(run.out), "");
                 EXPECT_EQ(AsString(run.err).rfind(AsString(Text(c.said)), 0), 0u) << c.said;
                 EXPECT_EQ(f.Image(), before);
             }
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Folder folder;
        row.run(folder);
    }
}

// The cuts that leave no record, or none of their own: a run that writes nothing, and an
// image named as the record.
TEST(Rounds, RunsThatLeaveNoRecord)
{
    ScratchDir blank;
    ASSERT_TRUE(d88gen::WriteBytes(blank / "blank.d88", Bytes(688 * 2, 0)));
    EXPECT_EQ(RunCut({"blank.d88"}, blank.path()).status, 0);
    EXPECT_FALSE(std::filesystem::exists(blank / kRecordName));

    ScratchDir plain;
    ScratchDir named;
    ASSERT_TRUE(d88gen::WriteBytes(plain / "image.d88", SampleImage()));
    ASSERT_TRUE(d88gen::WriteBytes(named / kRecordName, SampleImage()));
    const RunResult asPlain = RunCut({"image.d88"}, plain.path());
    const RunResult asRecord = RunCut({kRecordName}, named.path());
    EXPECT_EQ(asRecord.status, asPlain.status);
    EXPECT_EQ(AsString(asRecord.out), AsString(asPlain.out));
    EXPECT_EQ(AsString(asRecord.err), AsString(asPlain.err));
    EXPECT_EQ(ReadBytes(named / kRecordName), SampleImage());
}

// A per-disk set, each disk its own image, cut one after the other into one folder: each
// cut keeps the others' entries, and each disk takes its own edits.
TEST(Rounds, APerDiskSetInOneFolder)
{
    ScratchDir dir;
    for (int kind = 1; kind <= 6; ++kind) {
        const std::string image = "disk" + std::to_string(kind) + ".d88";
        ASSERT_TRUE(
            d88gen::WriteBytes(dir / image, d88gen::BuildImage({d88gen::MakeGameDisk(kind)})));
        ASSERT_EQ(RunCut({image}, dir.path()).status, 0);
    }
    const std::map<std::string, std::string> edits = {{"OP1", "one"},     {"CHR1A", "two"},
                                                      {"CHR2B", "three"}, {"MUS100", "four"},
                                                      {"MUS207", "five"}, {"MUS300", "six"}};
    for (const auto& [name, text] : edits) {
        Bytes bytes = ReadBytes(dir / name);
        std::copy(text.begin(), text.end(), bytes.begin() + 40);
        ASSERT_TRUE(d88gen::WriteBytes(dir / name, bytes));
    }
    for (int kind = 1; kind <= 6; ++kind) {
        const std::string image = "disk" + std::to_string(kind) + ".d88";
        EXPECT_EQ(RunPut({image, image}, dir.path()).status, 0) << image;
    }
    for (int kind = 1; kind <= 6; ++kind) {
        ScratchDir check;
        const std::string image = dir / ("disk" + std::to_string(kind) + ".d88");
        ASSERT_EQ(RunCut({image}, check.path()).status, 0);
        for (const auto& [name, text] : edits) {
            if (std::filesystem::exists(check / name)) {
                EXPECT_EQ(ReadBytes(check / name), ReadBytes(dir / name)) << name;
            }
        }
    }
}

// NEWIMAGE that is a file the put reads (a planned file of the folder, by its name or a
// link, or the folder's record) is refused before anything is read, and a twin of a
// planned name that differs only in case is told beside it, where the file system keeps
// both.
TEST(Put, AnInputIsNeverTheNewImage)
{
    Workspace cut;
    cut.Change("OP1", 0, "edit");
    const Bytes op1 = cut.files.at("OP1");
    ASSERT_EQ(symlink("OP1", (cut.dir / "op1-link").c_str()), 0);
    for (const std::string& target : {std::string("OP1"), std::string("op1-link"),
                                      std::string(kRecordName)}) {
        SCOPED_TRACE(target);
        const Bytes before = ReadBytes(cut.dir / target);
        const RunResult run = RunPut({"image.d88", target}, cut.dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(AsString(run.out), "");
        EXPECT_EQ(AsString(run.err), AsString(Text(Say(kNewImageIsInputMessage, target))));
        EXPECT_EQ(ReadBytes(cut.dir / target), before);
    }
    EXPECT_EQ(ReadBytes(cut.dir / "OP1"), op1);

    if (RunsUnderWine()) {
        return;  // Windows keeps one name of each case
    }
    ASSERT_TRUE(d88gen::WriteBytes(cut.dir / "chr1a", cut.files.at("CHR1A")));
    const RunResult listed = RunPut({"-n", "image.d88"}, cut.dir.path());
    EXPECT_NE(AsString(listed.out).find("misnamed ... chr1a (to be CHR1A)"), std::string::npos);
}
