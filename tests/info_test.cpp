// SPDX-License-Identifier: MIT
// d88info run as a user runs it, on images built here; and d88info against d88cut on
// the same images, to show that what d88info promises is what d88cut does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include <unistd.h>

#include "d88/d88image.h"
#include "hash/hash.h"
#include "imagegen/catalogue.h"
#include "game/disk_kind.h"
#include "game/plans.h"
#include "imagegen/game_disks.h"
#include "info/info_messages.h"
#include "tests/support.h"
#include "tool/messages.h"

using namespace testing_support;
using d88gen::Disk;

namespace {

// Runs the built d88info and d88cut programs on images made in memory and compares exit status,
// standard output and standard error with exact text. A test builds disks with d88gen, writes them
// to a ScratchDir, runs the program there and mostly filters the report by how its lines start
// before comparing. The tables behind RecognitionCases and DamageCases serve twice: one disk at a
// time against the wording of d88info, then joined into larger images against what d88cut does.
// For that second use PromisedKinds and PromiseOf parse the text of the report, so a change of its
// wording has to be carried into the tables and into those parsers together. InfoMessages is the
// exception to running programs: it calls the message formatter inside the test process.
std::string Binary(const char* variable, const char* built)
{
    const char* binary = std::getenv(variable);
    // A variable that is set but empty counts as not set, so the path fixed at build time is used.
    // The null test has to stand first, because getenv gives a null pointer for an unset variable.
    return binary != nullptr && *binary != '\0' ? binary : built;
}

std::string InfoBinary()
{
    // The name stands here twice with two meanings: in quotes it is the environment variable that
    // can point to another binary, bare it is a macro from the build that holds the default path.
    return Binary("D88INFO_BINARY", D88INFO_BINARY);
}
std::string CutBinary()
{
    return Binary("D88CUT_BINARY", D88CUT_BINARY);
}

// Copies the bytes one for one by their range, so zero bytes and Shift_JIS bytes survive into the
// string and the comparisons see exactly what the program wrote.
std::string Text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The lines of `text` that start with any of `prefixes`, in order.
std::string LinesStartingWith(const std::string& text, const std::vector<std::string>& prefixes)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        for (const std::string& prefix : prefixes) {
            // A line shorter than the prefix simply does not match, since compare looks at no more
            // characters than the line has.
            if (line.compare(0, prefix.size(), prefix) == 0) {
                // getline takes the line end off and it is put back here, so each kept line ends
                // in a newline even where the text's last one had none. Expected strings are
                // therefore written with a newline after their last line.
                kept += line + "\n";
                // Without this a line that fits two of the prefixes would be kept twice.
                break;
            }
        }
    }
    return kept;
}

// An image of `disks` in a fresh directory, and d88info run there on it.
struct InfoRun {
    // Held as a member so that the directory with image.d88 stays for as long as the run's results
    // do: NamesEachGameDiskAndItsFilesAsTheGameTablesDo runs d88cut in it afterwards, on the very
    // image that d88info reported.
    ScratchDir dir;
    RunResult run;

    // The words in `extra` go behind the image's name, so {"0", "3"} asks for the listing of disk
    // 0, track 3, and an empty list asks for the whole report. The image is called image.d88 in
    // each run, which is the name that the expected texts carry.
    InfoRun(const std::vector<Disk>& disks, std::vector<std::string> extra = {})
    {
        // EXPECT and not ASSERT, because a fatal gtest assertion leaves by a return statement that
        // a constructor cannot have. A failed write is thus recorded and the program is run all
        // the same.
        EXPECT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage(disks)));
        std::vector<std::string> args = {"d88info", "image.d88"};
        args.insert(args.end(), extra.begin(), extra.end());
        run = RunProgram(InfoBinary(), args, dir.path());
    }
};

// Takes the disk by value and hands the changed copy back, as WithCharacter and WithMap do, so
// that the calls nest: WithMap(WithCharacter(Blank(), 2), 1) carries two signatures. They do not
// overwrite one another, since the three probes read tracks 0, 19 and 1.
Disk WithOpening(Disk disk)
{
    d88gen::PutOpeningSignature(disk);
    return disk;
}

// The kind byte is stored whatever its value. 0 and 1 are the Real and the Fantasy disk; the table
// also passes 2, to see a signature that is found with a byte that names no disk.
Disk WithCharacter(Disk disk, std::uint8_t kindByte)
{
    d88gen::PutCharacterSignature(disk, kindByte);
    return disk;
}

// The map numbers that name a disk are 1 to 3; the table passes 0 and 4 as well, the nearest
// values outside on both sides.
Disk WithMap(Disk disk, std::uint8_t mapNumber)
{
    d88gen::PutMapSignature(disk, mapNumber);
    return disk;
}

// The starting point of the hand-made cases: its probe sectors exist but hold no signature, so the
// three probes each answer "signature absent" until a case writes a signature in. That differs
// from a missing sector, which the report words otherwise.
Disk Blank()
{
    return d88gen::MakeBlankDisk("BLANK", "blank");
}

// The fixed fronts of the three probe lines. The track number in them is twice the cylinder plus
// the head: track 19 is C 9 H 1, since 2 * 9 + 1 = 19, and track 1 is C 0 H 1.
const char kProbe1[] = "  probe 1, opening disk, track 0 (C 0 H 0 R 1 N 1): ";
const char kProbe2[] = "  probe 2, character disk, track 19 (C 9 H 1 R 1 N 1): ";
const char kProbe3[] = "  probe 3, map disk, track 1 (C 0 H 1 R 3 N 1): ";

// Puts together the three probe lines and the verdict just as LinesStartingWith keeps them from a
// report, in probe order and with a newline at the end. A probe that recognition did not get to
// still has its line, with "not read" as the answer.
std::string Probes(const std::string& one, const std::string& two, const std::string& three,
                   const std::string& verdict)
{
    return kProbe1 + one + "\n" + kProbe2 + two + "\n" + kProbe3 + three +
           "\n  d88cut: " + verdict + "\n";
}

// One disk each: how recognition goes on it, probe by probe, and what d88cut then does.
struct RecognitionCase {
    const char* what;
    // A function and not a finished disk, so that each use builds a disk of its own: the table is
    // walked by ExplainsEachRecognition and again by the test that puts all the cases into one
    // image.
    std::function<Disk()> make;
    // Compared as text with the report, and also parsed by PromisedKinds to learn which disks
    // d88cut should announce. The verdict line must therefore keep the form "extracts it as ...
    // (DiskNo. N)" or "skips it".
    std::string expected;
};

// The rules that the table pins down: the probes are tried in the order 1, 2, 3, and the first
// signature found ends the search, even where its kind byte names no disk. A sector that is
// missing or too short to hold the signature counts as no match, and the next probe goes on.
const std::vector<RecognitionCase>& RecognitionCases()
{
    // Built on the first call and kept for the rest of the process, so the reference that is
    // returned stays valid and later callers get the same table.
    static const std::vector<RecognitionCase> cases = {
        {"opening disk", [] { return d88gen::MakeGameDisk(1); },
         Probes("signature found", "not read", "not read",
                "extracts it as opening disk (DiskNo. 1)")},
        {"character disk Real", [] { return d88gen::MakeGameDisk(2); },
         Probes("signature absent", "signature found, kind byte 0: character disk (Real)",
                "not read", "extracts it as character disk (Real) (DiskNo. 2)")},
        {"character disk Fantasy", [] { return d88gen::MakeGameDisk(3); },
         Probes("signature absent", "signature found, kind byte 1: character disk (Fantasy)",
                "not read", "extracts it as character disk (Fantasy) (DiskNo. 3)")},
        {"map disk 1", [] { return d88gen::MakeGameDisk(4); },
         Probes("signature absent", "signature absent",
                "signature found, kind byte 1: map disk 1 (Glassland)",
                "extracts it as map disk 1 (Glassland) (DiskNo. 4)")},
        {"map disk 2", [] { return d88gen::MakeGameDisk(5); },
         Probes("signature absent", "signature absent",
                "signature found, kind byte 2: map disk 2 (Castle)",
                "extracts it as map disk 2 (Castle) (DiskNo. 5)")},
        {"map disk 3", [] { return d88gen::MakeGameDisk(6); },
         Probes("signature absent", "signature absent",
                "signature found, kind byte 3: map disk 3 (Moon Hill)",
                "extracts it as map disk 3 (Moon Hill) (DiskNo. 6)")},
        {"no signature anywhere", Blank,
         Probes("signature absent", "signature absent", "signature absent",
                "skips it, no probe matched")},
        {"opening signature, probe sector missing",
         [] {
             // The signature is written first and its sector then taken away, so the case differs
             // from the plain opening disk by nothing but the missing sector. The answer is
             // "sector missing" and the other two probes are still made.
             Disk disk = WithOpening(Blank());
             d88gen::RemoveSector(disk, 0, 1);
             return disk;
         },
         Probes("sector missing", "signature absent", "signature absent",
                "skips it, no probe matched")},
        {"opening signature cut off by a short probe sector",
         [] {
             Disk disk = WithOpening(Blank());
             // The signature is 21 characters long and ends with byte 161 of the sector, so it
             // begins at offset 140. Cut to 160 bytes, the sector lacks just the last character,
             // which is the smallest cut that makes the probe fail.
             d88gen::FindSector(disk, 0, 1)->data.resize(160);
             return disk;
         },
         Probes("sector short, 160 of the 161 bytes that the signature needs", "signature absent",
                "signature absent", "skips it, no probe matched")},
        {"opening signature one byte late",
         [] {
             Disk disk = Blank();
             // Offset 141 is one behind the signature's place at 140. The 21 characters still fit
             // into the sector, which shows that the probe looks at one fixed place and does not
             // search the sector.
             std::memcpy(d88gen::FindSector(disk, 0, 1)->data.data() + 141, "S E T [ V 2 ] M O D E",
                         21);
             return disk;
         },
         Probes("signature absent", "signature absent", "signature absent",
                "skips it, no probe matched")},
        {"character kind byte 2, map signature behind it",
         [] { return WithMap(WithCharacter(Blank(), 2), 1); },
         Probes("signature absent", "signature found, but kind byte 2 is outside 0 to 1",
                "not read", "skips it, the kind byte of probe 2 names no disk")},
        {"character probe track missing, map signature",
         [] {
             // Both signatures are present before track 19 is erased. With the character probe's
             // track gone, probe 2 cannot answer, and the map signature that it would have hidden
             // decides: number 2, map disk 2.
             Disk disk = WithMap(WithCharacter(Blank(), 0), 2);
             disk.tracks.erase(19);
             return disk;
         },
         Probes("signature absent", "sector missing",
                "signature found, kind byte 2: map disk 2 (Castle)",
                "extracts it as map disk 2 (Castle) (DiskNo. 5)")},
        {"map number 0", [] { return WithMap(Blank(), 0); },
         Probes("signature absent", "signature absent",
                "signature found, but kind byte 0 is outside 1 to 3",
                "skips it, the kind byte of probe 3 names no disk")},
        {"map number 4", [] { return WithMap(Blank(), 4); },
         Probes("signature absent", "signature absent",
                "signature found, but kind byte 4 is outside 1 to 3",
                "skips it, the kind byte of probe 3 names no disk")},
        {"map signature cut off by a short probe sector",
         [] {
             Disk disk = WithMap(Blank(), 1);
             // 28 bytes are one fewer than probe 3 needs, so the answer is "sector short" with
             // both numbers, and not "signature absent", although neither matches the disk.
             d88gen::FindSector(disk, 1, 3)->data.resize(28);
             return disk;
         },
         Probes("signature absent", "signature absent",
                "sector short, 28 of the 29 bytes that the signature needs",
                "skips it, no probe matched")},
        {"opening and character signatures: the opening probe comes first",
         [] { return WithCharacter(WithOpening(Blank()), 1); },
         Probes("signature found", "not read", "not read",
                "extracts it as opening disk (DiskNo. 1)")},
    };
    return cases;
}

// The kinds that d88cut announced on standard error, in order.
std::vector<int> AnnouncedKinds(const std::string& err)
{
    std::vector<int> kinds;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        for (int kind = 1; kind <= 6; ++kind) {
            // The message text ends in a newline that getline has removed, so it is put back
            // before the whole line is compared. Lines that are not one of the six announcements,
            // such as messages about unreadable sectors, match nothing and are passed over.
            if (line + "\n" == kRecognitionMessages[kind].shiftJis) {
                kinds.push_back(kind);
            }
        }
    }
    return kinds;
}

// The kinds that d88info says d88cut will extract, in order.
std::vector<int> PromisedKinds(const std::string& out)
{
    std::vector<int> kinds;
    std::istringstream in(out);
    const std::string marker = "(DiskNo. ";
    for (std::string line; std::getline(in, line);) {
        // 25 is the length of the text compared here, ten characters for "  d88cut: " and fifteen
        // for "extracts it as ". Verdicts that begin with "skips it" fall through, so a skipped
        // disk adds nothing to the list.
        if (line.compare(0, 25, "  d88cut: extracts it as ") == 0) {
            // Reads the single digit behind the marker: "(DiskNo. 4)" gives '4' - '0' = 4. The
            // marker is searched from the end of the line, because the disk's own name may hold
            // brackets too, as in "character disk (Real) (DiskNo. 2)". A number of two digits
            // would be read by its first digit alone.
            kinds.push_back(line[line.rfind(marker) + marker.size()] - '0');
        }
    }
    return kinds;
}

// The lines of the plan's files that follow d88info's "extracts it" verdicts.
std::string PlanLines(const std::string& out)
{
    std::istringstream in(out);
    std::string kept;
    // Needed because lines with four leading spaces also stand higher up in a report, among the
    // exceptions of the sector summary. They count as plan lines only after an "extracts it"
    // verdict.
    bool inPlan = false;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 25, "  d88cut: extracts it as ") == 0) {
            inPlan = true;
        } else if (inPlan &&
                   (line.compare(0, 7, "  file ") == 0 || line.compare(0, 4, "    ") == 0)) {
            kept += line + "\n";
        } else {
            // Any other line ends the plan, for instance the heading of the next disk. Plan lines
            // are kept again once another verdict has been met.
            inPlan = false;
        }
    }
    return kept;
}

// What d88info says d88cut does with the files of the disks it extracts, in order:
// the progress lines that d88cut prints (one per file written, in full or in part),
// the messages about the files' sectors (unreadable ones for a file written in part,
// then error-marked ones for a file that any error-marked sector went into), and the
// files left at the end (a later disk's file of the same name replaces an earlier one).
struct Promise {
    std::string progress;
    std::string sectorMessages;
    std::set<std::string> files;
};

std::string MessageAbout(const Message& message, const std::string& name)
{
    // The message's Shift_JIS text serves as the format and the name as its argument. snprintf
    // cuts the result at 255 characters, which is ample for the short file names of the plans.
    char text[256];
    std::snprintf(text, sizeof text, message.shiftJis, name.c_str());
    return text;
}

// Reads the report line by line with one file open at a time: `name` holds that file and endFile
// closes it. What comes out has the form of d88cut's own output, so ExpectCutKeepsThePromise can
// compare the streams without knowing how the report is laid out.
Promise PromiseOf(const std::string& out)
{
    Promise promise;
    std::istringstream in(out);
    std::string name;  // the file whose lines are being read; empty when not written
    bool errorMarked = false;
    // Closes the open file. The message about error-marked sectors is added here and not when such
    // a sector is met, for two reasons: it comes once per file however many sectors are marked,
    // and it has to stand behind the message about unreadable sectors. With no file open it just
    // resets the flag.
    const auto endFile = [&] {
        if (!name.empty() && errorMarked) {
            promise.sectorMessages += MessageAbout(kErrorMarkedSectorsMessage, name);
        }
        name.clear();
        errorMarked = false;
    };
    for (std::string line; std::getline(in, line);) {
        // A detail line such as "    track 2 (C 1 H 0 R 5 N 1): error-marked, ..." leaves the file
        // open, since more of them may follow. The file line itself can also hold "error-marked",
        // but it starts with two spaces and so is not caught here.
        if (line.compare(0, 4, "    ") == 0 && line.find(": error-marked") != std::string::npos) {
            errorMarked = true;
            continue;
        }
        // Every other line closes the file, a detail line about a missing or short sector
        // included. That loses nothing, because the report lists the error-marked sectors that
        // were read ahead of the one at which reading stopped.
        endFile();
        if (line.compare(0, 7, "  file ") != 0) {
            continue;
        }
        // Takes the name from column 7 up to the first colon: in "  file INTDRV: track 0 ..." the
        // colon is at 13, so six characters are taken, INTDRV.
        const std::string file = line.substr(7, line.find(':') - 7);
        // Matches without the line's end, so "written in full, 1 sector error-marked" counts as
        // written in full too.
        const bool full = line.find(": written in full") != std::string::npos;
        const bool part = line.find(": written in part") != std::string::npos;
        // A line with none of the three wordings fails the test, so a reworded report cannot
        // quietly turn into a promise of fewer files.
        EXPECT_TRUE(full || part || line.find(": not written") != std::string::npos) << line;
        if (full || part) {
            promise.progress += "cutting ... " + file + "\n";
            promise.files.insert(file);
            // Set just for a file that is written. For one that is not, the name stays empty and
            // endFile says nothing about its sectors.
            name = file;
        }
        if (part) {
            // Added at once, while the message about error-marked sectors waits for endFile. A
            // file written in part that also holds marked sectors so gets its two messages in the
            // order in which d88cut prints them.
            promise.sectorMessages += MessageAbout(kUnreadableSectorsMessage, file);
        }
    }
    // The report can end on the lines of its last file, with no further line to close it. Without
    // this call the error-marked message of that file would be lost.
    endFile();
    return promise;
}

// d88info and d88cut on one image: everything that d88info promises of d88cut's
// files is what d88cut does; of a file that d88info finds no D88 image, d88cut writes
// nothing.
void ExpectCutKeepsThePromise(const d88gen::Bytes& image, const std::string& what)
{
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", image));
    const RunResult info = RunProgram(InfoBinary(), {"d88info", "image.d88"}, dir.path());
    const RunResult cut = RunProgram(CutBinary(), {"d88cut", "image.d88"}, dir.path());
    // d88cut is expected to end with 0 on all the images given to this helper, with missing
    // sectors and with files that d88info finds to be no D88 image alike.
    ASSERT_EQ(cut.status, 0) << what;
    // The refusal is known by status 1 together with its wording. Status 1 with any other message
    // falls through to the check below and fails there.
    if (info.status == 1 && Text(info.err).find(": not a D88 image (") != std::string::npos) {
        EXPECT_EQ(Text(info.out), "") << what;
        EXPECT_EQ(Text(cut.out), "") << what;
        EXPECT_EQ(ListFiles(dir.path()).size(), 1u) << what;  // the image alone
        return;
    }
    ASSERT_EQ(info.status, 0) << what;
    const Promise promise = PromiseOf(Text(info.out));
    EXPECT_EQ(Text(cut.out), promise.progress) << what;
    std::string sectorMessages;
    std::istringstream err(Text(cut.err));
    for (std::string line; std::getline(err, line);) {
        // The name is taken from the line itself, up to its first colon, and both messages are
        // formed anew with it. The line is kept when it equals one of them in full, so recognition
        // messages drop out while the order of the sector messages is preserved.
        const std::string name = line.substr(0, line.find(':'));
        for (const Message* message : {&kUnreadableSectorsMessage, &kErrorMarkedSectorsMessage}) {
            if (line + "\n" == MessageAbout(*message, name)) {
                sectorMessages += line + "\n";
            }
        }
    }
    EXPECT_EQ(sectorMessages, promise.sectorMessages) << what;
    std::set<std::string> files;
    for (const auto& file : ListFiles(dir.path())) {
        // The image was written by the test and lies in the same directory, so it is left out of
        // what d88cut made. What remains is compared as a set of names; the contents are not
        // looked at here.
        if (file.first != "image.d88") {
            files.insert(file.first);
        }
    }
    EXPECT_EQ(files, promise.files) << what;
}

// Damaged game disks: what d88info says of each file's sectors.
struct DamageCase {
    const char* what;
    // Called twice by OnEveryFileOfDamagedDisks, once for an image of the disk alone and once for
    // the image of all the disks, and each call has to give the same damage afresh.
    std::function<Disk()> make;
    // The text that PlanLines keeps for this disk: its file lines with the details below them,
    // without probes or verdict.
    std::string planLines;
};

// Starts from an intact game disk of the given kind and lets `damage` change it in place, so that
// a case shows nothing but what is wrong with its disk.
Disk Damaged(int kind, const std::function<void(Disk&)>& damage)
{
    Disk disk = d88gen::MakeGameDisk(kind);
    damage(disk);
    return disk;
}

// The rules behind the expected lines: a run of sectors is read in order up to the first one that
// is missing or short. If that is the run's first sector, no file is written; if it is a later
// one, the file is written in part and the sectors behind it are listed as not read. A sector with
// an error status is read like any other and just reported.
const std::vector<DamageCase>& DamageCases()
{
    static const std::vector<DamageCase> cases = {
        {"opening disk: a missing sector inside a run, a missing first sector",
         [] {
             return Damaged(1, [](Disk& disk) {
                 // INTDRV is sectors 13 to 16 of track 0. With 15 gone, 13 and 14 are delivered
                 // and 16 is not read although it is intact, so the file is written in part.
                 d88gen::RemoveSector(disk, 0, 15);
                 // Sector 1 is where the run of MUSDRV begins. With no first sector there is
                 // nothing to write, and the six intact sectors behind it do not help.
                 d88gen::RemoveSector(disk, 66, 1);
             });
         },
         "  file INTDRV: track 0 (C 0 H 0 R 13-16 N 1), 4 sectors: written in part, reported as "
         "holding unreadable sectors\n"
         "    track 0 (C 0 H 0 R 15 N 1): missing\n"
         "    not read: track 0 (C 0 H 0 R 16 N 1)\n"
         "  file MUSDRV: track 66 (C 33 H 0 R 1-7 N 1), 7 sectors: not written, its first sector "
         "is missing\n"
         "  file OP1: track 1 (C 0 H 1 R 1-16 N 1), 16 sectors: written in full\n"
         "  file OP2: track 1 (C 0 H 1 R 10-16 N 1), track 2 (C 1 H 0 R 1 N 1), 8 sectors: "
         "written in full\n"},
        {"opening disk: a short sector that two runs share, an error-marked one at a track's "
         "start",
         [] {
             return Damaged(1, [](Disk& disk) {
                 // Sector 12 of track 1 belongs to two files, OP1 (sectors 1 to 16) and OP2 (from
                 // sector 10 on), so one short sector stops both runs at the same place and is
                 // reported under each.
                 d88gen::FindSector(disk, 1, 12)->data.resize(100);
                 // This is the last sector of OP2's run, behind the short one. It is not reached,
                 // so the expected lines list it as not read and do not mention its error mark.
                 d88gen::FindSector(disk, 2, 1)->status = d88::Image::kStatusDataCrcError;
                 // One byte too few is enough: 255 of 256 bytes in the first sector count like a
                 // missing first sector, and the file is not written.
                 d88gen::FindSector(disk, 66, 1)->data.resize(255);
             });
         },
         "  file INTDRV: track 0 (C 0 H 0 R 13-16 N 1), 4 sectors: written in full\n"
         "  file MUSDRV: track 66 (C 33 H 0 R 1-7 N 1), 7 sectors: not written, its first sector "
         "is short\n"
         "    track 66 (C 33 H 0 R 1 N 1): short, 255 of 256 bytes\n"
         "  file OP1: track 1 (C 0 H 1 R 1-16 N 1), 16 sectors: written in part, reported as "
         "holding unreadable sectors\n"
         "    track 1 (C 0 H 1 R 12 N 1): short, 100 of 256 bytes\n"
         "    not read: track 1 (C 0 H 1 R 13-16 N 1)\n"
         "  file OP2: track 1 (C 0 H 1 R 10-16 N 1), track 2 (C 1 H 0 R 1 N 1), 8 sectors: "
         "written in part, reported as holding unreadable sectors\n"
         "    track 1 (C 0 H 1 R 12 N 1): short, 100 of 256 bytes\n"
         "    not read: track 1 (C 0 H 1 R 13-16 N 1), track 2 (C 1 H 0 R 1 N 1)\n"},
        {"character disk Real: error-marked sectors, then a missing one; the last one missing",
         [] {
             return Damaged(2, [](Disk& disk) {
                 // Sectors 5 and 7 of CHR1A carry error marks and are read; sector 10 is missing
                 // and ends the run. The two marks stand ahead of the missing sector in the
                 // report, the order on which PromiseOf relies.
                 d88gen::FindSector(disk, 2, 5)->status = d88::Image::kStatusIdCrcError;
                 d88gen::FindSector(disk, 2, 7)->status = d88::Image::kStatusNoDataMark;
                 d88gen::RemoveSector(disk, 2, 10);
                 // The last sector of CHR1B's run, 13 of 13. The file is written in part, but
                 // there is no "not read" line, since nothing stands behind the sector that is
                 // missing.
                 d88gen::RemoveSector(disk, 16, 13);
             });
         },
         "  file CHR1A: track 2 (C 1 H 0 R 4-16 N 1), 13 sectors: written in part, reported as "
         "holding unreadable sectors\n"
         "    track 2 (C 1 H 0 R 5 N 1): error-marked, status 0xA0 (ID CRC error), read all the "
         "same\n"
         "    track 2 (C 1 H 0 R 7 N 1): error-marked, status 0xF0 (no data mark), read all the "
         "same\n"
         "    track 2 (C 1 H 0 R 10 N 1): missing\n"
         "    not read: track 2 (C 1 H 0 R 11-16 N 1)\n"
         "  file CHR1B: track 16 (C 8 H 0 R 1-13 N 1), 13 sectors: written in part, reported as "
         "holding unreadable sectors\n"
         "    track 16 (C 8 H 0 R 13 N 1): missing\n"},
        {"character disk Fantasy: error-marked and deleted data, all read",
         [] {
             return Damaged(3, [](Disk& disk) {
                 // Sector 5 is the first one of CHR2A. An error mark on the first sector does not
                 // keep a file from being written, unlike a missing or a short one.
                 d88gen::FindSector(disk, 2, 5)->status = d88::Image::kStatusNoAddressMark;
                 d88gen::FindSector(disk, 16, 2)->status = d88::Image::kStatusDataCrcError;
                 d88gen::FindSector(disk, 16, 3)->status = d88::Image::kStatusDataCrcError;
                 // Deleted data is not an error mark. Of the three sectors changed on track 16
                 // just 2 and 3 are counted, so the file line says two sectors error-marked and
                 // sector 4 gets no detail line.
                 d88gen::FindSector(disk, 16, 4)->status = d88::Image::kStatusDeletedData;
                 d88gen::FindSector(disk, 16, 4)->deletedMark = 0x10;
             });
         },
         "  file CHR2A: track 2 (C 1 H 0 R 5-16 N 1), 12 sectors: written in full, 1 sector "
         "error-marked\n"
         "    track 2 (C 1 H 0 R 5 N 1): error-marked, status 0xE0 (no address mark), read all "
         "the same\n"
         "  file CHR2B: track 16 (C 8 H 0 R 1-16 N 1), 16 sectors: written in full, 2 sectors "
         "error-marked\n"
         "    track 16 (C 8 H 0 R 2 N 1): error-marked, status 0xB0 (data CRC error), read all "
         "the same\n"
         "    track 16 (C 8 H 0 R 3 N 1): error-marked, status 0xB0 (data CRC error), read all "
         "the same\n"},
        {"map disk 1: a track missing under runs that cross onto it",
         [] { return Damaged(4, [](Disk& disk) { disk.tracks.erase(5); }); },
         "  file MUS100: track 4 (C 2 H 0 R 1-6 N 1), 6 sectors: written in full\n"
         "  file MUS101: track 4 (C 2 H 0 R 7-12 N 1), 6 sectors: written in full\n"
         "  file MUS102: track 4 (C 2 H 0 R 13-16 N 1), track 5 (C 2 H 1 R 1-2 N 1), 6 sectors: "
         "written in part, reported as holding unreadable sectors\n"
         "    track 5 (C 2 H 1 R 1 N 1): missing\n"
         "    not read: track 5 (C 2 H 1 R 2 N 1)\n"
         "  file MUS103: track 5 (C 2 H 1 R 3-8 N 1), 6 sectors: not written, its first sector is "
         "missing\n"
         "  file MUS104: track 5 (C 2 H 1 R 9-14 N 1), 6 sectors: not written, its first sector "
         "is missing\n"
         "  file MUS105: track 5 (C 2 H 1 R 15-16 N 1), track 6 (C 3 H 0 R 1-4 N 1), 6 sectors: "
         "not written, its first sector is missing\n"
         "  file MUS106: track 6 (C 3 H 0 R 5-10 N 1), 6 sectors: written in full\n"},
        {"map disk 3: a sector of another size code, the last of a run short",
         [] {
             return Damaged(6, [](Disk& disk) {
                 // The sector is still there, but its ID now says size code 2 where the plan asks
                 // for 1. A sector is looked up by its whole ID, so the report calls it missing
                 // and MUS307 ends after sector 9.
                 d88gen::FindSector(disk, 7, 10)->n = 2;
                 // Leaves one byte in the last sector of MUS306's run. Short is told apart from
                 // missing by its own wording, "1 of 256 bytes", and again no "not read" line
                 // follows the end of the run.
                 d88gen::FindSector(disk, 6, 10)->data.resize(1);
             });
         },
         "  file MUS300: track 4 (C 2 H 0 R 1-6 N 1), 6 sectors: written in full\n"
         "  file MUS301: track 4 (C 2 H 0 R 7-12 N 1), 6 sectors: written in full\n"
         "  file MUS302: track 4 (C 2 H 0 R 13-16 N 1), track 5 (C 2 H 1 R 1-2 N 1), 6 sectors: "
         "written in full\n"
         "  file MUS303: track 5 (C 2 H 1 R 3-8 N 1), 6 sectors: written in full\n"
         "  file MUS304: track 5 (C 2 H 1 R 9-14 N 1), 6 sectors: written in full\n"
         "  file MUS305: track 5 (C 2 H 1 R 15-16 N 1), track 6 (C 3 H 0 R 1-4 N 1), 6 sectors: "
         "written in full\n"
         "  file MUS306: track 6 (C 3 H 0 R 5-10 N 1), 6 sectors: written in part, reported as "
         "holding unreadable sectors\n"
         "    track 6 (C 3 H 0 R 10 N 1): short, 1 of 256 bytes\n"
         "  file MUS307: track 7 (C 3 H 1 R 9-14 N 1), 6 sectors: written in part, reported as "
         "holding unreadable sectors\n"
         "    track 7 (C 3 H 1 R 10 N 1): missing\n"
         "    not read: track 7 (C 3 H 1 R 11-14 N 1)\n"},
    };
    return cases;
}
}  // namespace

TEST(InfoEndToEnd, DescribesADiskWhole)
{
    Disk disk = d88gen::MakeGameDisk(5);
    // A name with one of each awkward character. The report doubles the backslash, writes 0x83 and
    // 0x01 as \x83 and \x01 and leaves the quotation mark as it is, so the line ends in two of
    // them.
    disk.name = "MAP\\2\x83}\x01\"";
    disk.mediaType = 0x10;
    InfoRun info({disk});
    EXPECT_EQ(info.run.status, 0);
    EXPECT_EQ(Text(info.run.err), "");
    // The whole report for one disk, as the other tests look at parts of it. The disk size follows
    // from the layout: a header of 688 bytes and 80 tracks of 16 sectors with 16 bytes of record
    // header and 256 of data each, 688 + 80 * 16 * 272 = 348848.
    EXPECT_EQ(Text(info.run.out),
              "image.d88: 1 disk\n"
              "\n"
              "disk 0\n"
              "  header offset: 0 (0x0)\n"
              "  name: \"MAP\\\\2\\x83}\\x01\"\"\n"
              "  media type: 0x10 (2DD)\n"
              "  disk size: 348848 (0x552B0)\n"
              "  tracks: 80 stored (0-79)\n"
              "  sectors: 80 tracks x 16 sectors of 256 bytes\n"
              "  records: 0 error-marked, 0 with deleted data\n" +
                  Probes("signature absent", "signature absent",
                         "signature found, kind byte 2: map disk 2 (Castle)",
                         "extracts it as map disk 2 (Castle) (DiskNo. 5)") +
                  "  file MUS200: track 4 (C 2 H 0 R 1-6 N 1), 6 sectors: written in full\n"
                  "  file MUS201: track 4 (C 2 H 0 R 7-12 N 1), 6 sectors: written in full\n"
                  "  file MUS202: track 4 (C 2 H 0 R 13-16 N 1), track 5 (C 2 H 1 R 1-2 N 1), "
                  "6 sectors: written in full\n"
                  "  file MUS203: track 5 (C 2 H 1 R 3-8 N 1), 6 sectors: written in full\n"
                  "  file MUS204: track 5 (C 2 H 1 R 9-14 N 1), 6 sectors: written in full\n"
                  "  file MUS205: track 5 (C 2 H 1 R 15-16 N 1), track 6 (C 3 H 0 R 1-4 N 1), "
                  "6 sectors: written in full\n"
                  "  file MUS206: track 6 (C 3 H 0 R 5-10 N 1), 6 sectors: written in full\n"
                  "  file MUS207: track 6 (C 3 H 0 R 11-16 N 1), 6 sectors: written in full\n");
}

TEST(InfoEndToEnd, ExplainsEachRecognition)
{
    for (const RecognitionCase& c : RecognitionCases()) {
        InfoRun info({c.make()});
        EXPECT_EQ(info.run.status, 0) << c.what;
        // The two prefixes pick the probe lines and the verdict. The plan lines behind the verdict
        // are left to SaysWhatCutFindsAtEachFilesSectors.
        EXPECT_EQ(LinesStartingWith(Text(info.run.out), {"  probe ", "  d88cut: "}), c.expected)
            << c.what;
    }
}

// Each game disk as d88info reports it and d88cut cuts it: the name and number of the
// game's table of disks, and the files of its plan, in order.
TEST(InfoEndToEnd, NamesEachGameDiskAndItsFilesAsTheGameTablesDo)
{
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        std::string fileLines;
        std::string progress;
        PlanRoom room;
        // The list has no count: it ends at an entry whose name is null. The files come in the
        // order of the plan, and the report's lines and d88cut's progress lines both have to
        // follow it.
        for (const Cut* file = ListPlan(kind, room); file->name != nullptr; ++file) {
            fileLines += std::string("  file ") + file->name + ":\n";
            progress += std::string("cutting ... ") + file->name + "\n";
        }
        InfoRun info({d88gen::MakeGameDisk(kind)});
        std::string listed;
        std::istringstream in(LinesStartingWith(Text(info.run.out), {"  file "}));
        for (std::string line; std::getline(in, line);) {
            // Cuts each file line behind its first colon, so "  file MUS100: track 4 ..." becomes
            // "  file MUS100:". The names and their order are compared here, without the sectors.
            listed += line.substr(0, line.find(':') + 1) + "\n";
        }
        EXPECT_EQ(listed, fileLines) << kind;
        EXPECT_EQ(LinesStartingWith(Text(info.run.out), {"  d88cut: "}),
                  "  d88cut: extracts it as " + std::string(kDiskKinds[kind].english) +
                      " (DiskNo. " + std::to_string(kDiskKinds[kind].number) + ")\n");

        // Runs in the directory of the InfoRun above, on the same image.d88.
        const RunResult cut = RunProgram(CutBinary(), {"d88cut", "image.d88"}, info.dir.path());
        // An intact disk draws the recognition message and nothing else, so standard error is
        // compared as a whole; a single message about a sector would fail this.
        EXPECT_EQ(Text(cut.err), kRecognitionMessages[kind].shiftJis) << kind;
        EXPECT_EQ(Text(cut.out), progress) << kind;
    }
}

TEST(InfoEndToEnd, NamesAndMediaTypesOfSeveralDisks)
{
    struct Case {
        std::string name;
        std::uint8_t mediaType;
        const char* expected;
    };
    // The name field shows at most 16 characters, so Q, the 17th, is dropped. A zero byte ends the
    // name, so B is not shown; the string is built with its length, 3, because a plain literal
    // would already stop at the zero in the test. 0x7F is escaped while the tilde just below it is
    // printed.
    const std::vector<Case> cases = {
        {"", 0x00, "  name: \"\"\n  media type: 0x00 (2D)\n"},
        {"ABCDEFGHIJKLMNOPQ", 0x20, "  name: \"ABCDEFGHIJKLMNOP\"\n  media type: 0x20 (2HD)\n"},
        {"~\x7F \x80\xFF", 0x30, "  name: \"~\\x7F \\x80\\xFF\"\n  media type: 0x30 (1D)\n"},
        {std::string("A\0B", 3), 0xFF, "  name: \"A\"\n  media type: 0xFF (unknown)\n"},
    };
    std::vector<Disk> disks;
    std::string expected = "image.d88: 4 disks\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Disk disk;  // a header and one sector of 256 bytes: 960 bytes
        disk.name = cases[i].name;
        disk.mediaType = cases[i].mediaType;
        disk.tracks[0] = {d88gen::MakeSector(0, 0, 1, 1)};
        disks.push_back(disk);
        // Follows the order of the lines in the report: heading, name, media type, size, tracks.
        // LinesStartingWith keeps that order, so the pieces of the four disks can be strung
        // together.
        expected += "disk " + std::to_string(i) + "\n" + cases[i].expected +
                    "  disk size: 960 (0x3C0)\n  tracks: 1 stored (0)\n";
    }
    InfoRun info(disks);
    EXPECT_EQ(info.run.status, 0);
    EXPECT_EQ(LinesStartingWith(Text(info.run.out),
                                {"image", "disk ", "  name", "  media", "  disk size", "  tracks"}),
              expected);
    // The disks lie end to end, so each header starts where the disk before it ends: 0, 960, 2 *
    // 960 = 1920 and 3 * 960 = 2880.
    EXPECT_EQ(LinesStartingWith(Text(info.run.out), {"  header offset"}),
              "  header offset: 0 (0x0)\n  header offset: 960 (0x3C0)\n"
              "  header offset: 1920 (0x780)\n  header offset: 2880 (0xB40)\n");
}

// The expected counts follow from the changes made here. The game disk stores 80 tracks; two are
// erased and two added, so 80 again, in three ranges. Five of the original tracks (0 and 10 to 13)
// get another layout, and 78 - 5 = 73 stay in the common line.
TEST(InfoEndToEnd, SummarisesTracksWithTheirExceptions)
{
    Disk disk = d88gen::MakeGameDisk(4);
    disk.tracks.erase(5);
    disk.tracks.erase(79);
    d88gen::FindSector(disk, 0, 7)->n = 2;             // one size code apart: mixed sizes
    d88gen::FindSector(disk, 2, 7)->data.resize(100);  // the summary goes by the IDs alone
    // Tracks 10 and 11 are alike and next to each other, so the report joins them. Track 13 has
    // the same layout, but track 12 stands between with another one, so it gets a line of its own.
    for (int track : {10, 11, 13}) {                   // 8 sectors of 512 bytes
        disk.tracks[track].clear();
        for (int r = 1; r <= 8; ++r) {
            // Size code 2 means 128 << 2 = 512 bytes. The ID follows the track: track 13 is
            // cylinder 6, head 1.
            disk.tracks[track].push_back(d88gen::MakeSector(track / 2, track % 2, r, 2));
        }
    }
    disk.tracks[12].resize(15);
    disk.tracks[100] = {d88gen::MakeSector(50, 0, 1, 0)};
    // Size code 24 stands for no sector size that the report could state in bytes, so it prints
    // the code itself. The 16 bytes of data are given explicitly and play no part in the summary.
    disk.tracks[101] = {d88gen::MakeSector(50, 1, 1, 24, d88gen::Bytes(16, 0))};
    InfoRun info({disk});
    EXPECT_EQ(info.run.status, 0);
    const std::string out = Text(info.run.out);
    // The report is cut off before its "  records:" line first. The details under the plan's files
    // also begin with four spaces, and with track 5 erased there are some, so they would otherwise
    // be taken for exceptions of the summary.
    EXPECT_EQ(
        LinesStartingWith(out.substr(0, out.find("  records:")), {"  tracks", "  sectors", "    "}),
        "  tracks: 80 stored (0-4, 6-78, 100-101)\n"
        "  sectors: 73 tracks x 16 sectors of 256 bytes, except:\n"
        "    track 0: 16 sectors of mixed sizes\n"
        "    tracks 10-11: 8 sectors of 512 bytes\n"
        "    track 12: 15 sectors of 256 bytes\n"
        "    track 13: 8 sectors of 512 bytes\n"
        "    track 100: 1 sector of 128 bytes\n"
        "    track 101: 1 sector of size code 24\n");
}

// Four records that a track can hold but a game disk does not, to see each column of the listing.
// Records are counted from 1 in the order stored, while C, H, R and N are printed in decimal as
// the record gives them, so 0xFF and 0xF5 appear as 255 and 245.
TEST(InfoEndToEnd, ListsATracksRecords)
{
    Disk disk;
    disk.name = "ODD";
    std::vector<d88gen::SectorRecord>& records = disk.tracks[3];
    records.push_back(d88gen::MakeSector(1, 1, 9, 1));
    records.push_back(d88gen::MakeSector(1, 1, 2, 3, d88gen::Bytes(300, 7)));  // N says 1024
    records.push_back(d88gen::MakeSector(1, 1, 9, 1, d88gen::Bytes(10, 1)));   // the first's ID
    records.push_back(d88gen::MakeSector(0xFF, 0, 0xF5, 1, d88gen::Bytes()));  // no data at all
    // From here on the bytes take values that have a name and values that have none. The report
    // prints the number in either case and adds "unknown" where it has no name for it, as for
    // 0x01, 0x02 and 0x03 in the last record.
    records[1].density = 0x40;
    records[1].status = d88::Image::kStatusDataCrcError;
    records[2].deletedMark = 0x10;
    records[2].status = d88::Image::kStatusDeletedData;
    records[3].density = 0x01;
    records[3].deletedMark = 0x02;
    records[3].status = 0x03;
    InfoRun info({disk}, {"0", "3"});
    EXPECT_EQ(info.run.status, 0);
    EXPECT_EQ(Text(info.run.err), "");
    EXPECT_EQ(Text(info.run.out),
              "disk 0, track 3: 4 sectors\n"
              "  1: C 1 H 1 R 9 N 1, 256 bytes\n"
              "    density 0x00 (double density), deleted mark 0x00 (none), status 0x00 (normal)\n"
              "  2: C 1 H 1 R 2 N 3, 300 bytes\n"
              "    density 0x40 (single density), deleted mark 0x00 (none), "
              "status 0xB0 (data CRC error)\n"
              "  3: C 1 H 1 R 9 N 1, same ID as sector 1, which is read instead\n"
              "    density 0x00 (double density), deleted mark 0x10 (deleted), "
              "status 0x10 (deleted data)\n"
              "  4: C 255 H 0 R 245 N 1, 0 bytes\n"
              "    density 0x01 (unknown), deleted mark 0x02 (unknown), status 0x03 (unknown)\n");
}

TEST(InfoEndToEnd, NamesEveryRecordStatus)
{
    const std::vector<std::pair<std::uint8_t, std::string>> statuses = {
        {0x00, "normal"},         {0x10, "deleted data"},    {0xA0, "ID CRC error"},
        {0xB0, "data CRC error"}, {0xE0, "no address mark"}, {0xF0, "no data mark"},
        {0x20, "unknown"},        {0xFF, "unknown"},
    };
    Disk disk;
    std::string expected;
    for (std::size_t i = 0; i < statuses.size(); ++i) {
        // The sector numbers run from 1 upwards so that no two records share an ID; a repeated one
        // would be listed as a copy of the earlier sector.
        d88gen::SectorRecord record = d88gen::MakeSector(0, 0, static_cast<int>(i + 1), 0);
        record.status = statuses[i].first;
        disk.tracks[0].push_back(record);
        char line[128];
        std::snprintf(line, sizeof line, "status 0x%02X (%s)\n", statuses[i].first,
                      statuses[i].second.c_str());
        expected += line;
    }
    InfoRun info({disk}, {"0", "0"});
    EXPECT_EQ(info.run.status, 0);
    std::string found;
    std::istringstream in(Text(info.run.out));
    for (std::string line; std::getline(in, line);) {
        if (line.find("status ") != std::string::npos) {
            // Keeps the tail of each line from "status " on. Density and deleted mark stand before
            // it on the same line and are the same for all these records.
            found += line.substr(line.find("status ")) + "\n";
        }
    }
    EXPECT_EQ(found, expected);
}

// The listing walks a track once; the last record is the only one whose data the file
// can end inside, and its size is what the reader delivers.
TEST(InfoEndToEnd, ListsTheDataThatTheFileHolds)
{
    Disk disk;
    disk.tracks[0] = {d88gen::MakeSector(0, 0, 1, 1), d88gen::MakeSector(0, 0, 2, 1)};
    ScratchDir dir;
    d88gen::Bytes image = d88gen::BuildImage({disk});
    // The last 56 bytes of the file belong to the data of the second record, so 256 - 56 = 200
    // bytes are left of it. The first record is untouched and its line still says 256.
    image.resize(image.size() - 56);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", image));
    const RunResult run = RunProgram(InfoBinary(), {"d88info", "image.d88", "0", "0"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(LinesStartingWith(Text(run.out), {"  1:", "  2:"}),
              "  1: C 0 H 0 R 1 N 1, 256 bytes\n  2: C 0 H 0 R 2 N 1, 200 bytes\n");
}

TEST(InfoEndToEnd, ListsAtMost256RecordsOfATrack)
{
    Disk disk;
    for (int i = 0; i < 300; ++i) {
        // The sector number wraps after 255, so the 256th record has R 255 and is the last with a
        // number of its own: the records behind it would repeat earlier IDs. One byte of data each
        // keeps the image small.
        disk.tracks[0].push_back(d88gen::MakeSector(0, 0, i % 256, 0, d88gen::Bytes(1, 0)));
    }
    InfoRun list({disk}, {"0", "0"});
    EXPECT_EQ(list.run.status, 0);
    const std::string out = Text(list.run.out);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "disk 0, track 0: more than 256 sectors, the first 256 listed\n");
    // Takes everything from the last "  256:" to the end of the output, so the comparison also
    // shows that no record is listed behind it.
    EXPECT_EQ(
        out.substr(out.rfind("  256:")),
        "  256: C 0 H 0 R 255 N 0, 1 byte\n"
        "    density 0x00 (double density), deleted mark 0x00 (none), status 0x00 (normal)\n");

    // The summary meets the same bound: it does not say 300, but "more than 256".
    InfoRun summary({disk});
    EXPECT_EQ(LinesStartingWith(Text(summary.run.out), {"  sectors"}),
              "  sectors: 1 track x more than 256 sectors\n");
}

TEST(InfoEndToEnd, DecodesShiftJisNamesBesideTheirBytes)
{
    struct Case {
        std::string name;
        std::string expected;
    };
    // The literals are split where a letter that is also a hexadecimal digit follows an escape:
    // "\x83f" would be read as one overlong number, while "\x83" "f" gives two bytes. The expected
    // text holds the escaped bytes in quotation marks and, where the name decodes to more than
    // ASCII, the decoded name in brackets behind them.
    const std::vector<Case> cases = {
        {"\x83"
         "f\x83"
         "B\x83X\x83N1",
         "\"\\x83f\\x83"
         "B\\x83X\\x83N1\" (ディスク1)"},
        // The second byte of 表 is a backslash: the decoding goes by the bytes.
        {"\x95\\", "\"\\x95\\\\\" (表)"},
        {"\xB1\xB2 DISK", "\"\\xB1\\xB2 DISK\" (ｱｲ DISK)"},
        {"\x83"
         "f\x83"
         "B\x83X\x83N\x83"
         "f\x83"
         "B\x83X\x83N",
         "\"\\x83"
         "f\\x83"
         "B\\x83X\\x83N\\x83"
         "f\\x83"
         "B\\x83X\\x83N\" (ディスクディスク)"},
        // Plain ASCII gains nothing.
        {"GAME DISK A", "\"GAME DISK A\""},
        // Bytes that are no Shift_JIS text: escaped only.
        {"ABC\x83", "\"ABC\\x83\""},  // a lead byte with no second byte
        {"\x80"
         "A",
         "\"\\x80A\""},
        {"\xFF\xFE", "\"\\xFF\\xFE\""},
        {"\x83"
         "f\x83",
         "\"\\x83"
         "f\\x83\""},
        // Control bytes never reach the report as text.
        {"\x83"
         "f\x01",
         "\"\\x83"
         "f\\x01\""},
        {"\x83"
         "f\x7F",
         "\"\\x83"
         "f\\x7F\""},
        {"\x83"
         "f\n",
         "\"\\x83"
         "f\\x0A\""},
    };
    // A statically linked glibc has no converter modules to load (the armhf and s390x
    // builds under qemu): there every name is shown escaped only, as one that does not
    // decode.
    const bool decoder = EnvOr("D88INFO_NO_NAME_DECODER", "") != "1";
    std::vector<Disk> disks;
    std::string expected;
    for (const Case& c : cases) {
        Disk disk;
        disk.name = c.name;
        disk.tracks[0] = {d88gen::MakeSector(0, 0, 1, 1)};
        disks.push_back(disk);
        // Finds where the decoded name begins, at the closing quotation mark. Where no decoder is
        // available the text is cut just behind that mark, so the escaped form remains. Names with
        // no decoded part are npos here and are expected unchanged with or without a decoder.
        const std::size_t decoded = c.expected.find("\" (");
        const bool shown = decoder || decoded == std::string::npos;
        expected += "  name: " + (shown ? c.expected : c.expected.substr(0, decoded + 1)) + "\n";
    }
    InfoRun info(disks);
    EXPECT_EQ(info.run.status, 0);
    EXPECT_EQ(LinesStartingWith(Text(info.run.out), {"  name"}), expected);
}

TEST(InfoEndToEnd, CountsErrorMarkedAndDeletedRecords)
{
    Disk disk = d88gen::MakeGameDisk(4);
    d88gen::FindSector(disk, 0, 1)->status = d88::Image::kStatusIdCrcError;
    d88gen::FindSector(disk, 9, 16)->status = d88::Image::kStatusNoAddressMark;
    d88gen::FindSector(disk, 79, 3)->status = d88::Image::kStatusNoDataMark;
    d88gen::FindSector(disk, 40, 4)->status = d88::Image::kStatusDeletedData;  // the status says so
    d88gen::FindSector(disk, 41, 4)->deletedMark = 0x10;                       // the mark says so
    d88gen::FindSector(disk, 42, 4)->deletedMark = 0x10;  // both say so: one record
    d88gen::FindSector(disk, 42, 4)->status = d88::Image::kStatusDeletedData;
    d88gen::FindSector(disk, 43, 4)->status = 0x20;  // neither an error nor deleted
    // One record with an error status and a deleted mark at once: it is counted in both numbers,
    // so this disk reports 1 and 1.
    Disk one;
    one.tracks[0] = {d88gen::MakeSector(0, 0, 1, 1)};
    one.tracks[0][0].status = d88::Image::kStatusDataCrcError;
    one.tracks[0][0].deletedMark = 0x10;
    // The last disk has no record at all and still gets its line, with two zeros.
    InfoRun info({disk, one, Disk()});
    EXPECT_EQ(LinesStartingWith(Text(info.run.out), {"  records"}),
              "  records: 3 error-marked, 3 with deleted data\n"
              "  records: 1 error-marked, 1 with deleted data\n"
              "  records: 0 error-marked, 0 with deleted data\n");
}

TEST(InfoEndToEnd, SaysWhatCutFindsAtEachFilesSectors)
{
    for (const DamageCase& c : DamageCases()) {
        InfoRun info({c.make()});
        EXPECT_EQ(info.run.status, 0) << c.what;
        EXPECT_EQ(PlanLines(Text(info.run.out)), c.planLines) << c.what;
    }
}

TEST(InfoEndToEnd, HelpAndVersion)
{
    ScratchDir dir;
    Disk oneSector;
    oneSector.tracks[0] = {d88gen::MakeSector(0, 0, 1, 1)};
    // A file with the very name of the option lies in the directory, so the run with --help alone
    // shows that the option wins over a file of that name.
    ASSERT_TRUE(d88gen::WriteBytes(dir / "--help", d88gen::BuildImage({Disk()})));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "-h.d88", d88gen::BuildImage({oneSector})));
    const RunResult help = RunProgram(InfoBinary(), {"d88info", "--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(Text(help.err), "");
    const std::string text = Text(help.out);
    // The first line of the help is the usage line; the loop below looks for phrases that the rest
    // has to contain, wherever they stand.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n");
    for (const char* part : {"d88info IMAGE DISK TRACK", "--version", "./-name", "UTF-8",
                             "Exit status: 0", "d88info(1)"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err;
    };
    // The two lines that are said for a wrong number of words on the command line, on standard
    // error and with status 1.
    const char* usage =
        "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n"
        "  (DISK: a disk's index in the report, counted from 0; TRACK: 0 to 163)\n";
    // The first word behind the program's name decides. --help and --version are options when they
    // stand alone; with further words behind them they are read as an image's name, which is why
    // "--help 0 0" lists a track and "--help 0" is a wrong count.
    const std::vector<Case> cases = {
        {{"d88info", "-h"}, 0, text, ""},
        {{"d88info", "--version"}, 0, "d88info " D88CUT_VERSION "\n", ""},
        // Anywhere else they are what they always were: an image's name, or too many.
        {{"d88info", "--help", "0"}, 1, "", usage},
        {{"d88info", "--version", "0", "0"},
         1,
         "",
         "d88info: cannot open --version: No such file or directory\n"},
        {{"d88info", "--help", "0", "0"}, 0, "disk 0, track 0: 1 sector\n", ""},
        {{"d88info", "./--help"}, 0, "./--help: 1 disk\n", ""},
        {{"d88info", "-h.d88"}, 0, "-h.d88: 1 disk\n", ""},
        {{"d88info", "-H"}, 1, "", "d88info: cannot open -H: No such file or directory\n"},
        // -- ends the options; --json comes before it and needs an image.
        {{"d88info", "--", "-h.d88"}, 0, "-h.d88: 1 disk\n", ""},
        {{"d88info", "--", "--help", "0", "0"}, 0, "disk 0, track 0: 1 sector\n", ""},
        {{"d88info", "--json", "--", "-h.d88"}, 0, "{\"format\": 1, \"image\": \"-h.d88\", ", ""},
        {{"d88info", "--json"}, 1, "", usage},
        {{"d88info", "--"}, 1, "", usage},
        // Behind --, --json is an image's name like any other: one of two images.
        {{"d88info", "--", "--json", "-h.d88"},
         1,
         "-h.d88: 1 disk\n",
         "d88info: cannot open --json: No such file or directory\n"},
    };
    // Replaces the file written above, whose track table was empty, with a disk that has one
    // sector on track 0. The cases that use --help as an image's name need a track to list, and
    // they expect "1 sector".
    ASSERT_TRUE(d88gen::WriteBytes(dir / "--help", [] {
        Disk disk;
        disk.tracks[0] = {d88gen::MakeSector(0, 0, 1, 1)};
        return d88gen::BuildImage({disk});
    }()));
    for (const Case& c : cases) {
        const RunResult run = RunProgram(InfoBinary(), c.args, dir.path());
        const std::string what = c.args[1] + " (" + std::to_string(c.args.size()) + " words)";
        EXPECT_EQ(run.status, c.status) << what;
        // Compares just as much of the output as the case gives, so that a case can name the first
        // line of a long report. Standard error is compared whole in the next check.
        EXPECT_EQ(Text(run.out).substr(0, c.out.size()), c.out) << what;
        EXPECT_EQ(Text(run.err), c.err) << what;
    }
}

// Every message of d88info's own, formed as each reader reads it: no directive left,
// the arguments in the same places in every form, the English naming the program once
// in front. Into pipes and files (the Shift_JIS form) the report's failures are the
// English line behind "d88info: " that scripts have always read; only what was wrong
// with a command line, said on a terminal alone, is Japanese there.
TEST(InfoMessages, EveryMessageFormedForEveryReader)
{
    // The formatter puts this name in front of the English texts. It has to be set before the
    // loop, because here no program start has done it.
    SetProgramName("d88info");
    for (const Message* message : kInfoMessages) {
        SCOPED_TRACE(message->english);
        // The Shift_JIS form and the UTF-8 form of a message must be the same text in two
        // encodings; converting the one and comparing it with the other catches an edit made to
        // one of them alone.
        EXPECT_EQ(testing_support::FromShiftJis(message->shiftJis), message->utf8);
        EXPECT_STRNE(message->meaning, "");
        const std::string english = message->english;
        EXPECT_EQ(english.find("d88info"), std::string::npos);
        const std::string piped = message->shiftJis;
        // Compared by address: these two message objects are meant, whatever their text is.
        const bool wrongCommandLine =
            message == &kTrackWithoutDiskMessage || message == &kTooManyOperandsMessage;
        if (!wrongCommandLine) {
            EXPECT_EQ(piped, "d88info: " + english);
        }
        // npos says that no form has been looked at yet; after the first, it holds the set of
        // arguments that the form used.
        std::size_t places = std::string::npos;
        for (TextEncoding encoding :
             {TextEncoding::ShiftJis, TextEncoding::Utf8, TextEncoding::WindowsConsole}) {
            for (MessageLanguage language : {MessageLanguage::Japanese, MessageLanguage::English}) {
                char text[512];
                // The three arguments are single control bytes that occur in no message of their
                // own accord, so each one found in the result shows that its argument was put in.
                const std::size_t length = FormatMessage(text, sizeof text, *message, encoding,
                                                         language, "\x01", "\x02", "\x03");
                const std::string formed(text, length);
                EXPECT_EQ(formed.find('%'), std::string::npos) << formed;
                // The first newline is the last character, which says two things at once: the
                // message ends in one, and there is no other inside it.
                EXPECT_EQ(formed.find('\n'), formed.size() - 1) << formed;
                std::size_t used = 0;
                for (char ch : formed) {
                    // Collects the arguments as bits: byte 1 sets bit 1 and byte 2 sets bit 2, so
                    // a message with the first two arguments gives 2 + 4 = 6. The order in which
                    // they stand is not recorded, since languages may differ in it.
                    used |= ch >= 1 && ch <= 3 ? std::size_t{1} << ch : 0;
                }
                // Each form is compared with the one before it, so over all encodings and
                // languages they have to use the same arguments.
                EXPECT_TRUE(places == std::string::npos || places == used) << formed;
                places = used;
                const bool named = language == MessageLanguage::English || !wrongCommandLine;
                // rfind with position 0 tests whether the text starts with the name. English forms
                // have it; the Japanese forms have it too, except those of the two messages about
                // a wrong command line.
                EXPECT_EQ(formed.rfind("d88info: ", 0) == 0, named) << formed;
                // The search starts at the second character, so the name in front is not found and
                // a second one further on is.
                EXPECT_EQ(formed.find("d88info", 1), std::string::npos) << formed;
            }
        }
    }
}

TEST(InfoEndToEnd, ErrorsGoToStandardErrorWithStatus1)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const char* usage =
        "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n"
        "  (DISK: a disk's index in the report, counted from 0; TRACK: 0 to 163)\n";
    // A number must consist of digits alone: a sign, a letter behind it, a leading blank and an
    // empty word are each refused and quoted as given. 4294967296 is 2 to the 32nd and would be
    // track 0, which exists, if it were cut to 32 bits. Track 80 is the first that the game disk
    // lacks and 164 the first beyond the track table.
    const std::vector<Case> cases = {
        {{"d88info"}, usage},
        {{"d88info", "image.d88", "0"}, usage},
        {{"d88info", "image.d88", "0", "0", "0"}, usage},
        {{"d88info", "missing.d88"},
         "d88info: cannot open missing.d88: No such file or directory\n"},
        {{"d88info", "missing.d88", "0", "0"},
         "d88info: cannot open missing.d88: No such file or directory\n"},
        {{"d88info", "image.d88", "2", "0"},
         "d88info: image.d88: 2 is not a disk number (0 to 1)\n"},
        {{"d88info", "image.d88", "-1", "0"},
         "d88info: image.d88: -1 is not a disk number (0 to 1)\n"},
        {{"d88info", "image.d88", "1x", "0"},
         "d88info: image.d88: 1x is not a disk number (0 to 1)\n"},
        {{"d88info", "image.d88", "", "0"}, "d88info: image.d88:  is not a disk number (0 to 1)\n"},
        {{"d88info", "image.d88", "1", "80"}, "d88info: disk 1 has no track 80\n"},
        {{"d88info", "image.d88", "1", "164"}, "d88info: disk 1 has no track 164\n"},
        {{"d88info", "image.d88", "1", "4294967296"}, "d88info: disk 1 has no track 4294967296\n"},
        {{"d88info", "image.d88", "1", " 1"}, "d88info: disk 1 has no track  1\n"},
        // Track 2 of disk 0 is there, but its records carry a sector count of 0.
        {{"d88info", "image.d88", "0", "2"}, "d88info: disk 0 has no track 2\n"},
    };
    // The records keep their data and IDs, but with a sector count of 0 the track counts as not
    // there, so asking for it gives the same message as for a track that was not stored.
    Disk unformatted = d88gen::MakeGameDisk(1);
    for (d88gen::SectorRecord& record : unformatted.tracks[2]) {
        record.sectorCount = 0;
    }
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88",
                                   d88gen::BuildImage({unformatted, d88gen::MakeGameDisk(2)})));
    for (const Case& c : cases) {
        const RunResult run = RunProgram(InfoBinary(), c.args, dir.path());
        // The usage cases with fewer words have no third one to name, so those are told apart by
        // the message they expect.
        const std::string what = c.args.size() > 2 ? c.args[2] + " " + c.args.back() : c.err;
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(Text(run.out), "") << what;
        EXPECT_EQ(Text(run.err), c.err) << what;
    }
    EXPECT_EQ(ListFiles(dir.path()).size(), 1u);  // the image alone
}

namespace {

// Changes a copy and returns it, so one base image can serve many cases. The lowest byte is stored
// first, as D88 does: 687 is 0x2AF and becomes AF 02 00 00. The caller has to see to it that four
// bytes stand at `at`.
Bytes WithLE32(Bytes image, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        image[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return image;
}

Bytes WithByte(Bytes image, std::size_t at, std::uint8_t value)
{
    image[at] = value;
    return image;
}

// A text file, as a README starts.
Bytes ReadmeText()
{
    // The opening words matter to the expected message, which quotes the bytes where a D88 header
    // has its fields. Bytes 26 to 31 are "ndled " from "bundled": 0x6E is taken for the
    // write-protect byte, 0x64 for the media type, and "led " read as a number is the disk size
    // 543450476.
    std::string text = "# d88cut\n\n";
    // The text is repeated until it is far longer than a header, so that it is refused for what it
    // contains and not for its length.
    while (text.size() < 20000) {
        text +=
            "Try it on the bundled sample image (builds only the tool and the sample, then cuts\n"
            "all 31 files of the six sample disks into `out/`):\n\n";
    }
    return ToBytes(text);
}

// A picture file: the PNG signature, its first chunk and binary data behind.
Bytes PngBlob()
{
    // The length 33 is given because the chunk holds zero bytes, at which a plain literal would
    // end. Bytes 26 and 27 are zero and pass as write-protect byte and media type; bytes 28 to 31
    // are 00 5C 72 A8, the disk size 2826066944 in the expected message, so the size is the first
    // thing that gives the picture away.
    Bytes png =
        ToBytes(std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x01\0\0\0\x01\0\x08\x06\0\0\0"
                            "\x5C\x72\xA8\x66",
                            33));
    for (int i = 0; png.size() < 3000; ++i) {
        // A fixed pattern in place of compressed data: the low eight bits of i * 37 + 11, the same
        // in each run, so the number of bad track-table entries in the expected message does not
        // change.
        png.push_back(static_cast<std::uint8_t>(i * 37 + 11));
    }
    return png;
}

// A sound file: RIFF, its format chunk (44,100 Hz, 16-bit stereo: bytes 26 to 31 hold
// 0x00 0x00 and a byte rate that passes for a disk size), then samples of a tone.
Bytes WavBlob()
{
    // The 44 bytes of the usual header. The byte rate at 28 is 44,100 * 4 = 176400, well within a
    // floppy disk's size, so the header fields alone do not show that this is no image. The data
    // length at 40 falls on a track-table entry: 00 4E 00 00 is 19968, the "first track" of the
    // expected message.
    Bytes wav =
        ToBytes(std::string("RIFF\x24\x4E\0\0WAVEfmt \x10\0\0\0\x01\0\x02\0"
                            "\x44\xAC\0\0\x10\xB1\x02\0\x04\0\x10\0data\0\x4E\0\0",
                            44));
    for (int i = 0; wav.size() < 20044; ++i) {
        // A triangle wave with a period of 100 values between -7500 and 7500. The expected message
        // depends on it, for a record header is looked for at 19968, which is value 9962. Value
        // 9963 is 3600, 0x0E10, whose high byte is read as size code 14, and value 9969 is 1800,
        // read as the data size.
        const int sample = (i % 100 < 50 ? i % 50 : 50 - i % 50) * 300 - 7500;
        // Low byte first, as the format wants it: -7500 is 0xE2B4 and is stored as B4 E2.
        wav.push_back(static_cast<std::uint8_t>(sample));
        wav.push_back(static_cast<std::uint8_t>(sample >> 8));
    }
    return wav;
}

// The image with its first disk's header as an older writer stores it: 672 bytes, the
// track table's last four entries left out and every offset 16 bytes lower.
Bytes ShortHeader(const Bytes& image)
{
    // Leaves out bytes 672 to 687, which are the last four entries of the track table, 160 to 163.
    // The tracks of the image move down by those 16 bytes, so each offset has to be lowered to
    // match.
    Bytes shorter(image.begin(), image.begin() + 672);
    shorter.insert(shorter.end(), image.begin() + 688, image.end());
    const auto lower = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(shorter[at + i]) << (8 * i);
        }
        // An entry of 0 means that the track is not stored and must stay 0; lowered by 16 it would
        // wrap round to an offset far beyond the disk.
        if (value != 0) {
            shorter = WithLE32(shorter, at, value - 16);
        }
    };
    // The disk size shrinks with the header. After it come the 160 entries left, from 0x20 up to
    // 672; the first track's offset goes from 688 to 672, the new end of the header.
    lower(0x1C);
    for (std::size_t entry = 0x20; entry < 672; entry += 4) {
        lower(entry);
    }
    return shorter;
}

const std::string kDamagedDisk0 = "a damaged D88 image: implausible header on disk 0\n";

}  // namespace

// What d88info makes of files that are no D88 image, of disk headers that no D88
// writer makes and of images that end inside a disk: the lines that warn of them, or
// the message that stands instead of the report.
TEST(InfoEndToEnd, KnowsAD88ImageWhenItSeesOne)
{
    const Bytes game = d88gen::BuildImage({d88gen::MakeGameDisk(1)});
    const Bytes blank = d88gen::BuildImage({Blank()});
    const Bytes twoBlank = d88gen::BuildImage({Blank(), Blank()});
    // Given no tracks, such a disk is 688 bytes long. Alone in a file it is refused; in front of a
    // game disk, in "game-after-unformatted", it is reported as a damaged disk 0.
    Disk unformatted;  // a header alone, its track table empty
    struct Case {
        const char* name;
        Bytes image;
        int status;
        std::string warnings;  // the report's "a damaged", "header:" and "truncated:" lines
        std::string err;
    };
    // Three outcomes are told apart. A file with nothing of a D88 image behind its header is
    // refused with status 1 and an empty report. An implausible header with real tracks behind it
    // is damage, named at the top of the report and under its disk, with status 0. A disk that
    // runs past the end of the file is just called truncated. In "disk-size-large" the overrun is
    // 4194305 minus the 697696 bytes of the two disks, 3496609.
    const std::vector<Case> cases = {
        {"README.md", ReadmeText(), 1, "",
         "d88info: README.md: not a D88 image (media type 0x64 is no D88 media type; "
         "write-protect byte 0x6E is neither 0x00 nor 0x10; disk size 543450476 is more than any "
         "floppy disk holds; 164 track-table entries point into the header or past the disk)\n"},
        {"picture.png", PngBlob(), 1, "",
         "d88info: picture.png: not a D88 image (disk size 2826066944 is more than any floppy disk "
         "holds; 164 track-table entries point into the header or past the disk)\n"},
        // A sound file whose bytes 26 to 31 look like a disk header's: the track table
        // and the first record behind it show that it is none.
        {"sound.wav", WavBlob(), 1, "",
         "d88info: sound.wav: not a D88 image (160 track-table entries point into the header or "
         "past the disk; the first track starts at 19968, not at the header's end (688 or 672); "
         "the first record's size code 14 disagrees with its 1800 data bytes)\n"},
        {"empty", Bytes(), 1, "",
         "d88info: empty: not a D88 image (0 bytes, shorter than the 688 bytes of a disk "
         "header)\n"},
        {"one-byte", Bytes(1, 0), 1, "",
         "d88info: one-byte: not a D88 image (1 byte, shorter than the 688 bytes of a disk "
         "header)\n"},
        {"687-bytes", Bytes(game.begin(), game.begin() + 687), 1, "",
         "d88info: 687-bytes: not a D88 image (687 bytes, shorter than the 688 bytes of a disk "
         "header)\n"},
        // Each kind of implausible header on a blank disk, from which d88cut writes nothing:
        // a damaged D88 image all the same, since its tracks are what a D88 writer lays out.
        {"media-type", WithByte(blank, 0x1B, 0x50), 0,
         kDamagedDisk0 + "  header: implausible (media type 0x50 is no D88 media type)\n", ""},
        {"write-protect", WithByte(blank, 0x1A, 0x01), 0,
         kDamagedDisk0 +
             "  header: implausible (write-protect byte 0x01 is neither 0x00 nor 0x10)\n",
         ""},
        {"disk-size-large", WithLE32(twoBlank, 0x1C, (4u << 20) + 1), 0,
         kDamagedDisk0 +
             "  header: implausible (disk size 4194305 is more than any floppy disk holds)\n"
             "  truncated: the disk size runs 3496609 bytes past the end of the file\n",
         ""},
        // A header alone, its table empty: nothing that a D88 writer lays out stands behind it.
        {"no-track", d88gen::BuildImage({unformatted}), 1, "",
         "d88info: no-track: not a D88 image (no track-table entry lies inside the disk)\n"},
        // The same on the game's opening disk, whose files d88cut writes: warnings beside
        // the report, which goes on as ever.
        {"game-media-type", WithByte(game, 0x1B, 0x64), 0,
         kDamagedDisk0 + "  header: implausible (media type 0x64 is no D88 media type)\n", ""},
        {"game-write-protect", WithByte(game, 0x1A, 0xFF), 0,
         kDamagedDisk0 +
             "  header: implausible (write-protect byte 0xFF is neither 0x00 nor 0x10)\n",
         ""},
        {"game-after-unformatted", d88gen::BuildImage({unformatted, d88gen::MakeGameDisk(1)}), 0,
         kDamagedDisk0 + "  header: implausible (no track-table entry lies inside the disk)\n", ""},
        // Truncation is damage, not a sign of another kind of file.
        {"truncated", Bytes(game.begin(), game.end() - 1), 0,
         "  truncated: the disk size runs 1 byte past the end of the file\n", ""},
        {"blank-truncated", Bytes(blank.begin(), blank.begin() + 10000), 0,
         "  truncated: the disk size runs " + std::to_string(blank.size() - 10000) +
             " bytes past the end of the file\n",
         ""},
        {"header-only", Bytes(game.begin(), game.begin() + 688), 0,
         "  truncated: the disk size runs " + std::to_string(game.size() - 688) +
             " bytes past the end of the file\n",
         ""},
        // Every media type and write-protect byte that D88 writers store.
        {"sound",
         [&] {
             Bytes image;
             // One disk for each media type, joined into one image. The write-protect byte is 0x10
             // on one of them and 0 on the others, so both of its regular values pass without a
             // warning as well.
             for (std::uint8_t media : {0x00, 0x10, 0x20, 0x30, 0x40}) {
                 const Bytes disk =
                     WithByte(WithByte(blank, 0x1B, media), 0x1A, media == 0x10 ? 0x10 : 0);
                 image.insert(image.end(), disk.begin(), disk.end());
             }
             return image;
         }(),
         0, "", ""},
        // An older writer's 672-byte header, whose track table is 160 entries long.
        {"older-writer", ShortHeader(blank), 0, "", ""},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // The case's name is also the file's name, because the messages quote it.
        ASSERT_TRUE(d88gen::WriteBytes(dir / c.name, c.image));
        const RunResult run = RunProgram(InfoBinary(), {"d88info", c.name}, dir.path());
        EXPECT_EQ(run.status, c.status) << c.name;
        EXPECT_EQ(Text(run.err), c.err) << c.name;
        if (c.status == 0) {
            EXPECT_EQ(
                LinesStartingWith(Text(run.out), {"a damaged D88", "  header:", "  truncated:"}),
                c.warnings)
                << c.name;
        } else {
            EXPECT_EQ(Text(run.out), "") << c.name;
        }
    }
}

// One damaged field of a D88 image, in the header or in the first record behind it: a
// damaged D88 image with the damage named, never "not a D88 image", whether d88cut
// finds files on other disks (the six-disk sample) or on none (a blank disk alone).
TEST(InfoEndToEnd, NamesTheDamageOfADamagedImage)
{
    const int firstRecord = 688;
    // Where track 1 begins: behind the header and the 16 records of track 0, 688 + 16 * 272 =
    // 5040. When the entry of track 0 is broken, this is the first track left, and the expected
    // reason names it.
    const int secondTrack = 688 + 16 * (16 + 256);
    // Each damage takes an intact image and returns a changed copy, always in disk 0 or its first
    // record. In that record byte 3 is the size code and byte 14 the low byte of the data size;
    // 256 is 0x0100, so setting that byte to 0xFF gives 0x01FF = 511.
    const struct {
        const char* what;
        std::function<Bytes(const Bytes&)> damage;
        std::string reasons;
    } damages[] = {
        {"media type", [](const Bytes& b) { return WithByte(b, 0x1B, 0x50); },
         "media type 0x50 is no D88 media type"},
        {"write-protect byte", [](const Bytes& b) { return WithByte(b, 0x1A, 0x01); },
         "write-protect byte 0x01 is neither 0x00 nor 0x10"},
        {"disk size below the header", [](const Bytes& b) { return WithLE32(b, 0x1C, 687); },
         "disk size 687 is below the 688 bytes of its header; no track-table entry lies inside "
         "the disk"},
        {"disk size of the header alone", [](const Bytes& b) { return WithLE32(b, 0x1C, 688); },
         "no track-table entry lies inside the disk"},
        {"track 0 inside the header", [](const Bytes& b) { return WithLE32(b, 0x20, 5); },
         "1 track-table entry points into the header or past the disk; the first track starts "
         "at " +
             std::to_string(secondTrack) + ", not at the header's end (688 or 672)"},
        {"track 5 past the disk",
         [](const Bytes& b) { return WithLE32(b, 0x20 + 4 * 5, 0xFFFFFF00u); },
         "1 track-table entry points into the header or past the disk"},
        {"first record's size code",
         [&](const Bytes& b) { return WithByte(b, firstRecord + 3, 9); },
         "the first record's size code 9 disagrees with its 256 data bytes"},
        {"first record's data size",
         [&](const Bytes& b) { return WithByte(b, firstRecord + 14, 0xFF); },
         "the first record's size code 1 disagrees with its 511 data bytes"},
    };
    std::vector<Disk> six;
    for (int kind = 1; kind <= 6; ++kind) {
        six.push_back(d88gen::MakeGameDisk(kind));
    }
    const struct {
        const char* what;
        // The first image has other disks on which d88cut finds files, the second has none, and
        // the outcome must be the same for both: status 0 and the damage named.
        Bytes image;
    } bases[] = {{"sample", d88gen::BuildImage(six)}, {"blank", d88gen::BuildImage({Blank()})}};
    ScratchDir dir;
    for (const auto& base : bases) {
        for (const auto& damage : damages) {
            const std::string what = std::string(base.what) + ", " + damage.what;
            ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", damage.damage(base.image)));
            const RunResult run = RunProgram(InfoBinary(), {"d88info", "image.d88"}, dir.path());
            EXPECT_EQ(run.status, 0) << what;
            EXPECT_EQ(Text(run.err), "") << what;
            const std::string out = Text(run.out);
            const std::string header = LinesStartingWith(out, {"  header:"});
            // Just the first header line is compared, the one of disk 0. A changed disk size moves
            // the place where the next header is looked for, so later disks may get header lines
            // of their own.
            EXPECT_EQ(header.substr(0, header.find('\n') + 1),
                      "  header: implausible (" + damage.reasons + ")\n")
                << what;
            const std::string damaged = LinesStartingWith(out, {"a damaged D88 image: "});
            // For the same reason the heading may name disk 0 alone or disk 0 followed by others;
            // in both forms disk 0 comes first.
            EXPECT_TRUE(damaged == kDamagedDisk0 ||
                        damaged.rfind("a damaged D88 image: implausible headers on disks 0, ", 0) ==
                            0)
                << what << ": " << damaged;
            // In the image with a single disk this is npos, which is larger than any position, so
            // the check below then just says that a header line exists.
            const std::size_t disk1 = out.find("\ndisk 1\n");
            EXPECT_LT(out.find("  header: "), disk1) << what;  // disk 0's
        }
    }
}

// Files of a Debian system that are no D88 image, whatever their bytes 26 to 31 look
// like: sounds, compiled Python and a spread of every other kind under /usr/share.
TEST(InfoEndToEnd, FilesOfOtherKindsAreNoD88Images)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "the system's files are those of the host";
    }
    std::vector<std::string> sounds, compiled, others;
    std::error_code error;
    // The forms with an error code are used for opening the tree and for going on, so an
    // unreadable directory does not end the test with an exception. Where /usr/share is missing,
    // the iterator equals the end at once.
    for (auto it = std::filesystem::recursive_directory_iterator(
             "/usr/share", std::filesystem::directory_options::skip_permission_denied, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        // Files below 688 bytes are left out, since those are refused for their length alone and
        // would show nothing about their contents. Links are left out by a test of their own,
        // because is_regular_file follows them.
        if (error || !it->is_regular_file(error) || it->is_symlink(error) ||
            it->file_size(error) < 688) {
            continue;
        }
        const std::string path = it->path().string();
        const std::string extension = it->path().extension().string();
        (extension == ".wav" ? sounds : extension == ".pyc" ? compiled : others).push_back(path);
    }
    // A directory is walked in no particular order. Sorting makes the spread chosen below the same
    // each time on the same system.
    std::sort(others.begin(), others.end());
    std::vector<std::string> samples = sounds;
    samples.insert(samples.end(), compiled.begin(),
                   compiled.begin() +
                       static_cast<std::ptrdiff_t>(std::min<std::size_t>(compiled.size(), 200)));
    // Takes about evenly spaced files, at most 300: with 3000 of them the step is 3000 / 300 + 1 =
    // 11, which gives 273. The 1 added keeps the step from being 0 when there are fewer than 300.
    const std::size_t step = others.size() / 300 + 1;
    for (std::size_t i = 0; i < others.size(); i += step) {
        samples.push_back(others[i]);
    }
    if (samples.size() < 50) {
        GTEST_SKIP() << "too few files under /usr/share";
    }
    ScratchDir dir;
    for (const std::string& path : samples) {
        const RunResult run = RunProgram(InfoBinary(), {"d88info", "--", path}, dir.path());
        EXPECT_EQ(run.status, 1) << path;
        EXPECT_NE(Text(run.err).find(": not a D88 image ("), std::string::npos)
            << path << ": " << Text(run.err) << Text(run.out).substr(0, 300);
    }
}

// A report that cannot be written in full is a failure, in every form, whatever stops
// it: a full device, a closed standard output, a file size limit.
TEST(InfoEndToEnd, AReportThatCannotBeWrittenIsAFailure)
{
    ScratchDir dir;
    ASSERT_TRUE(
        d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage({d88gen::MakeGameDisk(1)})));
    const std::vector<std::vector<std::string>> forms = {
        {"--help"}, {"--version"}, {"image.d88"}, {"image.d88", "0", "0"}};
    // The first output accepts the opening and fails on writing, the second is no open file at
    // all. The texts behind them are the system's own words for the two errors.
    const std::vector<std::pair<std::string, std::string>> outputs = {
        {">/dev/full", "No space left on device"}, {">&-", "Bad file descriptor"}};
    for (const std::vector<std::string>& form : forms) {
        for (const auto& output : outputs) {
            // The shell opens or closes the output and then becomes the program by exec, so the
            // status is the program's own. The binary's path is handed over as $0 and its
            // arguments as $@, which spares any quoting inside the script.
            std::vector<std::string> argv = {"sh", "-c", "exec \"$0\" \"$@\" " + output.first,
                                             InfoBinary()};
            argv.insert(argv.end(), form.begin(), form.end());
            const RunResult run = RunProgram("/bin/sh", argv, dir.path());
            const std::string what = form[0] + " " + output.first;
            EXPECT_EQ(run.status, 1) << what;
            EXPECT_EQ(Text(run.err), "d88info: cannot write the report: " + output.second + "\n")
                << what;
        }
        // The limit holds for standard error too, which the message fits; the version
        // line fits it as well and is written in full.
        RunOptions limited;
        // A limit of 100 bytes stops the longer reports in the middle. Status 1 with a message
        // shows that the program saw the failed write and ended by itself, and was not killed by
        // the signal that such a limit can send.
        limited.fileSizeLimit = 100;
        std::vector<std::string> argv = {"d88info"};
        argv.insert(argv.end(), form.begin(), form.end());
        const RunResult run = RunProgramWith(InfoBinary(), argv, dir.path(), limited);
        if (form[0] == "--version") {
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(Text(run.err), "");
            continue;
        }
        EXPECT_EQ(run.status, 1) << form[0];
        // What fitted was written: the output holds exactly the 100 bytes of the limit, and the
        // failure is told on standard error.
        EXPECT_EQ(Text(run.out).size(), 100u) << form[0];
        EXPECT_EQ(Text(run.err), "d88info: cannot write the report: File too large\n") << form[0];
    }
}

// A read of the image that fails, made to fail by the tracer at each of d88info's
// reads of it in turn but the first (which Open makes, and which fails the opening):
// d88info says so and ends with status 1. With the reads counted first, one past the
// last fails nothing, and the report ends with 0.
TEST(InfoEndToEnd, AFailedReadOfTheImageIsAFailure)
{
    if (!StraceRuns()) {
        GTEST_SKIP() << "strace cannot run here";
    }
    ScratchDir dir;
    const std::string image = dir / "image.d88";
    ASSERT_TRUE(d88gen::WriteBytes(image, d88gen::BuildImage({d88gen::MakeGameDisk(1)})));
    const std::string error =
        "d88info: " + image + ": read error, the image could not be read in full\n";
    for (const std::vector<std::string>& form :
         std::vector<std::vector<std::string>>{{image}, {image, "0", "0"}}) {
        // Runs d88info through env under strace. With `when` 0 no read is made to fail and the log
        // lists the reads for counting; with a larger number that read of the image fails and the
        // log is not needed.
        const auto traced = [&](std::size_t when, const std::string& log) {
            std::vector<std::string> argv = StraceReadsOf(image, when, log);
            argv.insert(argv.begin(), "env");
            argv.push_back(InfoBinary());
            argv.insert(argv.end(), form.begin(), form.end());
            return RunProgram("/usr/bin/env", argv, dir.path());
        };
        const RunResult counted = traced(0, dir / "reads");
        ASSERT_EQ(counted.status, 0);
        std::istringstream reads(Text(ReadBytes(dir / "reads")));
        int count = 0;
        for (std::string line; std::getline(reads, line);) {
            // The reads are counted by the log's lines that name the call. The count is taken anew
            // for each form of the command, as a track listing may read differently from a report.
            count += line.find("read(") != std::string::npos ? 1 : 0;
        }
        // The loop below starts at the second read. With fewer than two it would try no failing
        // read at all and the test would pass without having shown anything.
        ASSERT_GE(count, 2);
        // Goes one past the last read: that run has nothing to fail, and its status 0 shows that
        // the failures before it came from the reads and not from running under the tracer.
        for (int when = 2; when <= count + 1; ++when) {
            const RunResult run = traced(static_cast<std::size_t>(when), "/dev/null");
            const std::string what =
                std::to_string(form.size()) + " words, read " + std::to_string(when);
            EXPECT_EQ(run.status, when <= count ? 1 : 0) << what;
            const std::string err = Text(run.err);
            if (when > count) {
                EXPECT_EQ(err, "") << what;
            } else {
                // Compares the end of standard error, so something may stand in front of the
                // message. The length is tested first, because the subtraction behind it would
                // wrap round for a shorter text.
                EXPECT_TRUE(err.size() >= error.size() &&
                            err.compare(err.size() - error.size(), error.size(), error) == 0)
                    << what << ": " << err;
            }
        }
    }
}

// d88info and d88cut on the same images: the disks that d88info says d88cut extracts
// are exactly those that d88cut announces, in the same order.
TEST(InfoAgreesWithCut, OnTheSampleImage)
{
    ScratchDir dir;
    std::vector<Disk> disks;
    for (int kind = 1; kind <= 6; ++kind) {
        disks.push_back(d88gen::MakeGameDisk(kind));
    }
    ASSERT_TRUE(d88gen::WriteBytes(dir / "sample.d88", d88gen::BuildImage(disks)));
    const RunResult info = RunProgram(InfoBinary(), {"d88info", "sample.d88"}, dir.path());
    const RunResult cut = RunProgram(CutBinary(), {"d88cut", "sample.d88"}, dir.path());
    // Checked against the known order first, so that the two programs cannot agree by both finding
    // nothing.
    EXPECT_EQ(PromisedKinds(Text(info.out)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(AnnouncedKinds(Text(cut.err)), PromisedKinds(Text(info.out)));
}

TEST(InfoAgreesWithCut, OnEveryRecognitionCaseInOneImage)
{
    std::vector<Disk> disks;
    std::vector<int> expected;
    for (const RecognitionCase& c : RecognitionCases()) {
        disks.push_back(c.make());
        // What is expected comes from the table's own verdict lines. A case that ends in "skips
        // it" gives an empty list, so the test also shows that a skipped disk does not keep the
        // disks behind it from being cut.
        const std::vector<int> promised = PromisedKinds(c.expected);
        expected.insert(expected.end(), promised.begin(), promised.end());
    }
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage(disks)));
    const RunResult info = RunProgram(InfoBinary(), {"d88info", "image.d88"}, dir.path());
    const RunResult cut = RunProgram(CutBinary(), {"d88cut", "image.d88"}, dir.path());
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(PromisedKinds(Text(info.out)), expected);
    EXPECT_EQ(AnnouncedKinds(Text(cut.err)), expected);
}

// On damaged disks, the files that d88info says d88cut writes in full or in part, and
// the ones it reports as holding unreadable sectors, are the ones d88cut writes and
// reports, in the same order; the files it says are not written are not there.
TEST(InfoAgreesWithCut, OnEveryFileOfDamagedDisks)
{
    std::vector<Disk> all;
    for (const DamageCase& c : DamageCases()) {
        ExpectCutKeepsThePromise(d88gen::BuildImage({c.make()}), c.what);
        // The disk is built a second time for the joined image. There some of the disks have files
        // of the same names, two opening disks among them, which is why a promise keeps its files
        // as a set.
        all.push_back(c.make());
    }
    ExpectCutKeepsThePromise(d88gen::BuildImage(all), "every damaged disk in one image");
}

// The same on every image of the robustness catalogue that d88cut reads without a
// disk number: cut-off files, broken track tables, odd records.
TEST(InfoAgreesWithCut, OnEveryCatalogueImage)
{
    for (const catalogue::Entry& entry : catalogue::Entries()) {
        // The other entries need a disk number on d88cut's command line, which
        // ExpectCutKeepsThePromise does not pass.
        if (entry.forcedKind == 0) {
            ExpectCutKeepsThePromise(entry.image, entry.name);
        }
    }
}

// ---- Archives -----------------------------------------------------------------------

namespace {

// Runs `command` (an archiver) in `dir`; false when it fails or is not installed.
bool Archive(const ScratchDir& dir, const std::string& command)
{
    // Goes through the shell, so the command may be any shell text; here it comes from constants
    // in the tests. The path stands in single quotes and must not contain one itself. The
    // archiver's output is thrown away, and a tool that is not installed gives a status other than
    // 0 like one that fails.
    return std::system(("cd '" + dir.path() + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
}

RunResult RunInfo(const ScratchDir& dir, std::vector<std::string> args)
{
    // The program's own name is put in front here, so callers pass just the words behind it.
    args.insert(args.begin(), "d88info");
    return RunProgram(InfoBinary(), args, dir.path());
}

// `text` with every "disk N" line or track heading's number moved on by `by`.
std::string NumberedFrom(const std::string& text, int by)
{
    std::istringstream in(text);
    std::string moved;
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 5, "disk ") == 0) {
            // The number runs from column 5 to the first character that is no digit: in "disk 0,
            // track 3: 4 sectors" that is the comma. In a plain "disk 1" nothing follows, the
            // search gives npos, and the line's length is taken in its place.
            const std::size_t end = std::min(line.find_first_not_of("0123456789", 5), line.size());
            // Moves the number and leaves the rest of the line alone: with `by` 2, "disk 0, track
            // 3: ..." becomes "disk 2, track 3: ...". Lines that do not start with "disk " pass
            // unchanged.
            line = "disk " + std::to_string(std::stoi(line.substr(5, end - 5)) + by) +
                   line.substr(end);
        }
        moved += line + "\n";
    }
    return moved;
}

}  // namespace

// The image inside a zip (deflate and stored), an LZH archive of each method and header
// level, and a gzip file is reported exactly as the plain image of the entry's name,
// behind a heading that names the archive and the entry.
TEST(InfoOnArchives, AnImageInAnArchiveIsReportedAsThePlainImage)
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
        {"image.d88.gz", "gzip -k image.d88"},
    };
    std::vector<Disk> disks;
    for (int kind = Opening; kind <= Map3; ++kind) {
        disks.push_back(d88gen::MakeGameDisk(kind));
    }
    disks.push_back(Disk{});  // a disk d88cut skips, with its reasons
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        ScratchDir dir;
        ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage(disks)));
        // The skip leaves the whole test, so the archives listed behind the one whose tool is
        // missing are not tried either.
        if (!Archive(dir, c.command)) {
            GTEST_SKIP() << "zip, jlha or gzip is not installed";
        }
        const RunResult plain = RunInfo(dir, {"image.d88"});
        ASSERT_EQ(plain.status, 0);
        const RunResult inside = RunInfo(dir, {c.archive});
        EXPECT_EQ(inside.status, 0);
        // The report of the plain image follows the heading unchanged, its own first line with the
        // image's name included, so the two runs can be compared without any rewriting.
        EXPECT_EQ(Text(inside.out), std::string(c.archive) + ": image.d88\n" + Text(plain.out));
        EXPECT_EQ(Text(inside.err), "");
        // A track of the image, as the plain image lists it.
        const RunResult track = RunInfo(dir, {c.archive, "3", "1"});
        EXPECT_EQ(track.status, 0);
        EXPECT_EQ(Text(track.out), std::string(c.archive) + ": image.d88\n" +
                                       Text(RunInfo(dir, {"image.d88", "3", "1"}).out));
    }
}

// Two images and a text in one zip: each image's report in archive order, the text
// named, and the disks numbered on across the images, for the report and for DISK.
TEST(InfoOnArchives, DisksAreCountedAcrossTheImages)
{
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "a.d88", d88gen::BuildImage({d88gen::MakeGameDisk(Opening),
                                                                      d88gen::MakeGameDisk(2)})));
    ASSERT_TRUE(d88gen::WriteBytes(
        dir / "b.d88",
        d88gen::BuildImage({d88gen::MakeGameDisk(Map1), d88gen::MakeGameDisk(Map2)})));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "readme.txt", Bytes{'h', 'i', '\n'}));
    if (!Archive(dir, "zip -q game.zip a.d88 readme.txt b.d88")) {
        GTEST_SKIP() << "zip is not installed";
    }
    const RunResult all = RunInfo(dir, {"game.zip"});
    EXPECT_EQ(all.status, 0);
    // The order is that of the zip, with a blank line between the parts. The text file is named
    // but holds no disk, so it does not move the numbering: b.d88 follows the two disks of a.d88
    // and its disks 0 and 1 are shown as 2 and 3.
    EXPECT_EQ(Text(all.out), "game.zip: a.d88\n" + Text(RunInfo(dir, {"a.d88"}).out) +
                                 "\ngame.zip: readme.txt: not a D88 image\n"
                                 "\ngame.zip: b.d88\n" +
                                 NumberedFrom(Text(RunInfo(dir, {"b.d88"}).out), 2));
    EXPECT_EQ(Text(all.err), "");

    const struct {
        const char* disk;
        const char* image;
        int first;  // the image's first disk in the archive's numbering
    } tracks[] = {{"1", "a.d88", 0}, {"2", "b.d88", 2}, {"3", "b.d88", 2}};
    for (const auto& t : tracks) {
        SCOPED_TRACE(t.disk);
        const RunResult run = RunInfo(dir, {"game.zip", t.disk, "2"});
        EXPECT_EQ(run.status, 0);
        // The same disk counted inside its own image: disk 3 of the archive is 3 - 2 = 1 in b.d88.
        // That track is listed from the plain image and its heading moved back up by 2 before
        // comparing.
        const std::string local = std::to_string(std::stoi(t.disk) - t.first);
        EXPECT_EQ(Text(run.out),
                  "game.zip: " + std::string(t.image) + "\n" +
                      NumberedFrom(Text(RunInfo(dir, {t.image, local, "2"}).out), t.first));
    }
    // 4 is the first number past the two images with two disks each. The message gives the range
    // over the whole archive, 0 to 3.
    const RunResult past = RunInfo(dir, {"game.zip", "4", "2"});
    EXPECT_EQ(past.status, 1);
    EXPECT_EQ(Text(past.out), "");
    EXPECT_EQ(Text(past.err), "d88info: game.zip: 4 is not a disk number (0 to 3)\n");
}

// What is no readable image is told, with status 1: a 7z archive and a disk image of
// another format by name with what to do, a zip without an image, a zip cut off inside
// its second entry (read from its local headers), an entry whose data were changed (its
// CRC fails; the good entry is reported all the same).
TEST(InfoOnArchives, WhatIsNoReadableImageIsToldByName)
{
    ScratchDir dir;
    const Bytes a = d88gen::BuildImage({d88gen::MakeGameDisk(Opening)});
    ASSERT_TRUE(d88gen::WriteBytes(dir / "a.d88", a));
    ASSERT_TRUE(
        d88gen::WriteBytes(dir / "b.d88", d88gen::BuildImage({d88gen::MakeGameDisk(Map2)})));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "readme.txt", Bytes{'h', 'i', '\n'}));
    // The start of an IMD file, a version line ended by 0x1A. It is then filled up to 4096 bytes,
    // more than a D88 header needs, so that its length is not the reason for refusing it.
    Bytes imd = {'I', 'M', 'D', ' ', '1', '.', '1', '8', '\r', '\n', 0x1A};
    imd.resize(4096);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "disk.imd", imd));
    if (!Archive(dir, "7zz a -bd game.7z a.d88") || !Archive(dir, "zip -q text.zip readme.txt") ||
        !Archive(dir, "zip -q -0 two.zip a.d88 b.d88") ||
        !Archive(dir, "zip -q imd.zip disk.imd")) {
        GTEST_SKIP() << "7zz or zip is not installed";
    }
    // The archive is stored without compression, so the images lie in it byte for byte and a place
    // inside an entry can be worked out from the sizes.
    const Bytes two = ReadBytes(dir / "two.zip");
    const std::size_t firstData = 30 + 5;  // behind a.d88's local header and name
    ASSERT_TRUE(d88gen::WriteBytes(
        dir / "cut.zip", Bytes(two.begin(), two.begin() + static_cast<std::ptrdiff_t>(
                                                              firstData + a.size() + 5000))));
    // One byte inside the first entry's data is changed; exclusive or with a value other than 0 is
    // sure to change it. The archive's structure stays whole, so the CRC is what tells, and the
    // second entry can still be read.
    Bytes corrupt = two;
    corrupt[firstData + 1000] ^= 0x55;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "corrupt.zip", corrupt));
    const std::string reportA = Text(RunInfo(dir, {"a.d88"}).out);
    const std::string reportB = Text(RunInfo(dir, {"b.d88"}).out);

    // A damaged entry is told twice, in its place in the report and on standard error. In
    // "corrupt.zip" the entry that was not read takes no disk numbers, so the report of b.d88
    // starts at 0, hence NumberedFrom with 0.
    const struct {
        const char* archive;
        std::string out;
        std::string err;
    } cases[] = {
        {"game.7z", "",
         "d88info: game.7z: not a D88 image (7z archive; extract it with an archiver first)\n"},
        {"disk.imd", "",
         "d88info: disk.imd: not a D88 image (IMD disk image; convert it to D88 with a disk-image "
         "tool)\n"},
        {"text.zip", "text.zip: readme.txt: not a D88 image\n",
         "d88info: text.zip: not a D88 image (zip archive, holding no D88 image)\n"},
        {"imd.zip", "imd.zip: disk.imd: IMD disk image; convert it to D88 with a disk-image tool\n",
         "d88info: imd.zip: not a D88 image (zip archive, holding no D88 image)\n"},
        {"cut.zip",
         "cut.zip: a.d88\n" + reportA +
             "\ncut.zip: b.d88: damaged, not read (the archive ends inside it)\n"
             "\ncut.zip: the central directory is missing or cut off; 2 entries were read from the "
             "local headers\ncut.zip: the archive ends before its last entry\n",
         "d88info: cut.zip: b.d88: damaged, not read (the archive ends inside it)\n"
         "d88info: cut.zip: the archive could not be read to its end\n"},
        {"corrupt.zip",
         "corrupt.zip: a.d88: damaged, not read (its CRC does not match its data)\n\ncorrupt.zip: "
         "b.d88\n" +
             NumberedFrom(reportB, 0),
         "d88info: corrupt.zip: a.d88: damaged, not read (its CRC does not match its data)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        const RunResult run = RunInfo(dir, {c.archive});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Text(run.out), c.out);
        EXPECT_EQ(Text(run.err), c.err);
    }
}

namespace {

// Many images in one run: each report is the one a run of its own gives, in the order
// named (on the command line and in @FILE), text behind a blank line, JSON one line
// each; a missing image fails the run and the others are still reported.
TEST(InfoEndToEnd, ManyImagesInOneRunAsInSingleRuns)
{
    ScratchDir dir;
    std::vector<std::string> names;
    for (const catalogue::Entry& entry : catalogue::Entries()) {
        ASSERT_TRUE(d88gen::WriteBytes(dir / entry.name, entry.image));
        names.push_back(entry.name);
    }
    ASSERT_TRUE(d88gen::WriteBytes(dir / "1", d88gen::BuildImage({d88gen::MakeGameDisk(2)})));
    // The name is given with ./ in front, since a bare number among the words could be taken for a
    // disk's index.
    names.push_back("./1");
    names.push_back("missing.d88");
    // Turns the second half of the names round. The missing file, added last, thereby comes to the
    // middle, with good images behind it that must still be reported after the failure.
    std::reverse(names.begin() + names.size() / 2, names.end());
    for (bool json : {false, true}) {
        SCOPED_TRACE(json ? "json" : "text");
        std::string expected;
        std::string expectedErr;
        int expectedStatus = 0;
        for (const std::string& name : names) {
            std::vector<std::string> args = {"d88info"};
            if (json) {
                args.push_back("--json");
            }
            args.push_back(name);
            const RunResult single = RunProgram(InfoBinary(), args, dir.path());
            std::string out = Text(single.out);
            if (json) {
                // The document's lines joined: one line of JSON Lines.
                std::string joined;
                for (std::size_t i = 0; i < out.size(); ++i) {
                    // Drops each newline but the one that ends the document, which leaves the
                    // single line that a run over many images prints for this one.
                    if (out[i] == '\n' && i + 1 < out.size()) {
                        continue;
                    }
                    joined += out[i];
                }
                out = joined;
            } else if (!expected.empty() && !out.empty()) {
                // The blank line stands between two reports that both say something. An image that
                // is refused prints nothing on standard output and so adds no blank line either.
                out = "\n" + out;
            }
            expected += out;
            expectedErr += Text(single.err);
            // The run over many images fails if one of them fails, so the single statuses, 0 or 1,
            // are joined with or.
            expectedStatus |= single.status;
        }
        std::vector<std::string> args = {"d88info"};
        if (json) {
            args.push_back("--json");
        }
        args.insert(args.end(), names.begin(), names.end());
        const RunResult many = RunProgram(InfoBinary(), args, dir.path());
        EXPECT_EQ(many.status, expectedStatus);
        // Makes sure that the names did contain a failure; missing.d88 sees to that.
        EXPECT_EQ(expectedStatus, 1);
        EXPECT_EQ(Text(many.out), expected);
        EXPECT_EQ(Text(many.err), expectedErr);

        // The same names from a list of names, with a CR LF line and an empty line.
        std::string list;
        for (const std::string& name : names) {
            list += name + (name == "./1" ? "\r\n\n" : "\n");
        }
        ASSERT_TRUE(d88gen::WriteBytes(dir / "names.txt", testing_support::ToBytes(list)));
        // Keeps the program's name and, for JSON, the option behind it, and drops the names, which
        // the list file now supplies.
        args.resize(json ? 2 : 1);
        args.push_back("@names.txt");
        const RunResult listed = RunProgram(InfoBinary(), args, dir.path());
        EXPECT_EQ(listed.status, expectedStatus);
        EXPECT_EQ(Text(listed.out), expected);
    }
    // A list that cannot be read fails the run; the images beside it are reported.
    const RunResult noList =
        RunProgram(InfoBinary(), {"d88info", "@nosuch.txt", "./1"}, dir.path());
    EXPECT_EQ(noList.status, 1);
    EXPECT_EQ(Text(noList.err),
              "d88info: cannot read the list of names nosuch.txt: No such file or directory\n");
    // The 12 characters are the first line of the report on ./1, which shows that the image beside
    // the unreadable list was still read.
    EXPECT_EQ(Text(noList.out).substr(0, 12), "./1: 1 disk\n");
}

}  // namespace

namespace {

// Known-good lists built from the game's own six disks, in the three formats: each
// disk's verdict for the copies that differ from the listed form as other writers'
// copies do, and the sets.
struct Listed {
    std::uint32_t size, crc;
    std::string sha1;
};

// Computes the three values by which a list knows a file: its size, its CRC-32 and its SHA-1 as
// lower-level text. The same function serves for single disks and for the image of all six.
Listed ListedOf(const Bytes& bytes)
{
    d88hash::Sha1 sha1;
    sha1.Update(bytes.data(), bytes.size());
    std::uint8_t digest[20];
    sha1.Finish(digest);
    // Forty hexadecimal digits for the 20 bytes of the digest and the zero behind them, which the
    // conversion to std::string needs.
    char text[41];
    d88hash::ToHex(digest, 20, text);
    return {static_cast<std::uint32_t>(bytes.size()),
            d88hash::Crc32(0, bytes.data(), bytes.size()), text};
}

std::string Hex8(std::uint32_t value)
{
    // Eight digits and the closing zero. Leading zeros are kept, so the text has the same width
    // for small values.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// Writes the same six entries in the syntax of the format named; any name other than "software"
// and "logiqx" gives the clrmamepro form. `badDump` is the index of the disk to be flagged as a
// bad dump, counted from 0, so 2 marks game3.d88. `whole` is used in the software list alone.
std::string MakeList(const std::string& format, const std::vector<Listed>& disks,
                     const Listed& whole, int badDump)
{
    std::string list;
    if (format == "software") {
        // The DOCTYPE declares an entity inside its own brackets, which the reader has to step
        // over to reach the list.
        list = "<?xml version=\"1.0\"?>\n<!DOCTYPE softwarelist [<!ENTITY x \"y\">]>\n"
               "<softwarelist name=\"t\">\n<software name=\"game\">\n";
        for (std::size_t i = 0; i < disks.size(); ++i) {
            const std::string n = std::to_string(i + 1);
            // The label is written with a character reference to exercise its decoding. The number
            // is put together in decimal but read as hexadecimal: index 0 gives &#x41;, which is
            // A, and index 5 gives &#x46;, which is F.
            list += "<part name=\"flop" + n + "\" interface=\"floppy_5_25\">\n"
                    "<feature name=\"part_id\" value=\"Disk &#x" + std::to_string(41 + i) +
                    ";\"/>\n<dataarea name=\"flop\" size=\"" + std::to_string(disks[i].size) +
                    "\">\n<rom name=\"game" + n + ".d88\" size=\"" +
                    std::to_string(disks[i].size) + "\" crc=\"" + Hex8(disks[i].crc) +
                    "\" sha1=\"" + disks[i].sha1 + "\"" +
                    (static_cast<int>(i) == badDump ? " status=\"baddump\"" : "") +
                    "/>\n</dataarea>\n</part>\n";
        }
        // The combined image, kept in a comment as such lists keep it: never matched.
        list += "<!-- <rom name=\"all.d88\" size=\"" + std::to_string(whole.size) + "\" crc=\"" +
                Hex8(whole.crc) + "\" sha1=\"" + whole.sha1 + "\"/> -->\n</software>\n"
                "</softwarelist>\n";
    } else if (format == "logiqx") {
        // The header holds an escaped ampersand and the description a CDATA section with the text
        // <rom> in it, which must not be taken for an element.
        list = "<?xml version=\"1.0\"?>\n<datafile>\n<header><name>t &amp; u</name></header>\n"
               "<game name=\"game\">\n<description><![CDATA[<rom>]]></description>\n";
        for (std::size_t i = 0; i < disks.size(); ++i) {
            list += "<rom name=\"game" + std::to_string(i + 1) + ".d88\" size=\"" +
                    std::to_string(disks[i].size) + "\" crc=\"" + Hex8(disks[i].crc) +
                    "\" sha1=\"" + disks[i].sha1 + "\"" +
                    (static_cast<int>(i) == badDump ? " status=\"baddump\"" : "") + "/>\n";
        }
        list += "</game>\n</datafile>\n";
    } else {
        // The same entries in a syntax of bracketed blocks with words in place of attributes. A
        // bad dump is written as "flags baddump" here, not as a status.
        list = "clrmamepro (\n\tname \"t\"\n)\n\ngame (\n\tname \"game\"\n";
        for (std::size_t i = 0; i < disks.size(); ++i) {
            list += "\trom ( name game" + std::to_string(i + 1) + ".d88 size " +
                    std::to_string(disks[i].size) + " crc " + Hex8(disks[i].crc) + " sha1 " +
                    disks[i].sha1 + (static_cast<int>(i) == badDump ? " flags baddump" : "") +
                    " )\n";
        }
        list += ")\n";
    }
    return list;
}

// Disk `index` of a built image with a 672-byte header: the track table's last four
// entries dropped, every offset and the disk size 16 less.
Bytes WithShortHeader(const Bytes& disk)
{
    Bytes out(disk.begin(), disk.begin() + 672);
    out.insert(out.end(), disk.begin() + 688, disk.end());
    auto put = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    auto get = [&](std::size_t at) {
        return static_cast<std::uint32_t>(out[at]) | out[at + 1] << 8 | out[at + 2] << 16 |
               static_cast<std::uint32_t>(out[at + 3]) << 24;
    };
    // The size is taken from what is left, which is the old size less 16 as long as `disk` holds
    // one disk and nothing else.
    put(0x1C, static_cast<std::uint32_t>(out.size()));
    // 160 entries are what fits between the table's start at 0x20 and the new end of the header:
    // (672 - 32) / 4. An entry of 0, a track that is not stored, stays 0.
    for (int i = 0; i < 160; ++i) {
        const std::uint32_t track = get(0x20 + 4 * i);
        put(0x20 + 4 * i, track == 0 ? 0 : track - 16);
    }
    return out;
}

// An image of several disks is just the disks one behind the other, so joining the bytes is
// enough. Built disks can thus be put into any order without building them again.
Bytes Joined(const std::vector<Bytes>& disks)
{
    Bytes out;
    for (const Bytes& disk : disks) {
        out.insert(out.end(), disk.begin(), disk.end());
    }
    return out;
}

TEST(InfoKnownGood, EachDisksVerdictAgainstListsInEveryFormat)
{
    ScratchDir dir;
    std::vector<Bytes> disks;
    std::vector<Listed> listed;
    for (int kind = 1; kind <= 6; ++kind) {
        disks.push_back(d88gen::BuildDisk(d88gen::MakeGameDisk(kind)));
        listed.push_back(ListedOf(disks.back()));
    }
    const Bytes whole = Joined(disks);
    Bytes padded = disks[3];
    // 512 zero bytes behind the last track, with the size in the header raised to match: 348848 +
    // 512 = 349360, which is 0x554B0. Three bytes are written, as the fourth is 0 before and
    // after. The tracks are unchanged, so the disk still counts as the listed one, with other
    // padding.
    padded.resize(padded.size() + 512, 0);
    padded[0x1C] = static_cast<std::uint8_t>(padded.size());
    padded[0x1D] = static_cast<std::uint8_t>(padded.size() >> 8);
    padded[0x1E] = static_cast<std::uint8_t>(padded.size() >> 16);
    Bytes protect = disks[1];
    // Sets the write-protect byte and nothing else, so the contents match and just the header
    // differs.
    protect[0x1A] = 0x10;
    Bytes flipped = disks[5];
    // The third byte from the end lies in the data of the last sector, not in the header, so no
    // change of header can explain the difference and the verdict is "none". The six disks are
    // equally long, and the nearest named is the first one in the list.
    flipped[flipped.size() - 3] ^= 0x01;
    struct Case {
        const char* what;
        Bytes image;
        std::string lines;
    };
    const std::string exact = "  known-good: exact, game";
    // An empty `lines` says that each disk of the image is an exact match. LIST in the others
    // stands for the name of the list file, which is put in for each format below.
    const std::vector<Case> cases = {
        {"the six disks as listed", whole, ""},
        {"a 672-byte header", WithShortHeader(disks[0]),
         "  known-good: with another header, game1.d88 (game, flop1 \"Disk A\") in LIST\n"
         "  known-good: the list's header differs in: header_688\n"},
        {"write-protected", protect,
         "  known-good: with another header, game2.d88 (game, flop2 \"Disk B\") in LIST\n"
         "  known-good: the list's header differs in: write_protect\n"},
        {"padded behind its last track", padded,
         "  known-good: with another header, game4.d88 (game, flop4 \"Disk D\") in LIST\n"
         "  known-good: the list's header differs in: padding\n"},
        {"one flipped bit", flipped,
         "  known-good: none; nearest game1.d88 of game (same size, other checksums), in LIST\n"},
        {"the disks in another order", Joined({disks[2], disks[0]}), ""},
    };
    for (const char* format : {"software", "logiqx", "clrmamepro"}) {
        // The third disk, index 2, is flagged as a bad dump in each of the lists. The list is
        // stored under the name of its format, which is also the name that the verdicts quote.
        const std::string list = MakeList(format, listed, ListedOf(whole), 2);
        ASSERT_TRUE(d88gen::WriteBytes(dir / format, testing_support::ToBytes(list)));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format) + ": " + c.what);
            ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", c.image));
            const RunResult run =
                RunProgram(InfoBinary(), {"d88info", "--dat", format, "image.d88"}, dir.path());
            EXPECT_EQ(run.status, 0) << Text(run.err);
            std::string lines = LinesStartingWith(Text(run.out), {"  known-good:"});
            if (c.lines.empty()) {
                // Every disk exact, whatever its place in the image.
                EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'),
                          static_cast<long>(c.image.size() == whole.size() ? 6 : 2));
                EXPECT_EQ(lines.find("none"), std::string::npos) << lines;
                EXPECT_EQ(lines.find("another header"), std::string::npos) << lines;
                continue;
            }
            std::string expected = c.lines;
            // Replaces until no LIST is left. This comes to an end because none of the three
            // format names contains that word.
            for (std::size_t at; (at = expected.find("LIST")) != std::string::npos;) {
                expected.replace(at, 4, format);
            }
            if (std::string(format) != "software") {
                // Without parts, a rom is its own part, and has no label.
                for (int i = 1; i <= 6; ++i) {
                    // Turns "flop1 \"Disk A\"" into "game1.d88" for the two formats that have no
                    // parts, so the cases are written once, in the words of the software list.
                    const std::string part = "flop" + std::to_string(i) + " \"Disk " +
                                             std::string(1, static_cast<char>('A' + i - 1)) + "\"";
                    const std::string rom = "game" + std::to_string(i) + ".d88";
                    for (std::size_t at; (at = expected.find(part)) != std::string::npos;) {
                        expected.replace(at, part.size(), rom);
                    }
                }
            }
            EXPECT_EQ(lines, expected);
        }
        // The set: six parts found across two images, the third a bad dump; with the
        // sixth disk left out, it is missing.
        ASSERT_TRUE(d88gen::WriteBytes(dir / "first.d88", Joined({disks[0], disks[1], disks[2]})));
        ASSERT_TRUE(d88gen::WriteBytes(dir / "second.d88", Joined({disks[4], disks[3]})));
        const RunResult set = RunProgram(
            InfoBinary(), {"d88info", "--dat", format, "first.d88", "second.d88"}, dir.path());
        const std::string out = Text(set.out);
        const std::string setLines = out.substr(out.find("known-good set game"));
        EXPECT_NE(setLines.find("game3.d88: found: first.d88, disk 2 (a bad dump, the list says)"),
                  std::string::npos)
            << setLines;
        EXPECT_NE(setLines.find("game4.d88: found: second.d88, disk 1\n"), std::string::npos);
        EXPECT_NE(setLines.find("game6.d88: missing\n"), std::string::npos);
    }
}

// A bad list is said with its name and line, fails the run, and the image is still
// reported, without a verdict.
TEST(InfoKnownGood, BadListsAreSaidAndGiveNoVerdict)
{
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage({d88gen::MakeGameDisk(1)})));
    // Each list breaks in one way, and the message names the line where the reader noticed it: an
    // end tag without its start in its own line, a list without any rom at the end. The entry in a
    // comment does not count as a rom, so that list is as empty as the one above it.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"game (\n name g\n rom ( name a size 1 crc 00000000 )\n",
         "bad: line 4: the list ends inside a block: it is cut off"},
        {"<datafile>\n<game name=\"g\">\n</datafile>\n",
         "bad: line 3: an end tag that closes no open element of its name"},
        {"<datafile>\n<game name=\"&ent;\"/>\n</datafile>\n",
         "bad: line 2: an entity that is not one of XML's five (a DOCTYPE's are never expanded)"},
        {"<datafile>\n<game name=\"g\"></game>\n</datafile>\n", "bad: line 4: the list holds no rom"},
        {"<datafile>\n<!-- <rom name=\"a\" size=\"1\" crc=\"00000000\"/> -->\n</datafile>\n",
         "bad: line 4: the list holds no rom"},
        {"<datafile>\n<game name=\"g\">", "bad: line 2: the list ends inside an element"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(d88gen::WriteBytes(dir / "bad", testing_support::ToBytes(c.text)));
        const RunResult run =
            RunProgram(InfoBinary(), {"d88info", "--dat", "bad", "image.d88"}, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(Text(run.err), std::string("d88info: ") + c.message + "\n");
        // The report itself goes on as without a list: its first line is there, 18 characters
        // long, and the check below finds no verdict in it.
        EXPECT_EQ(Text(run.out).substr(0, 18), "image.d88: 1 disk\n");
        EXPECT_EQ(Text(run.out).find("known-good"), std::string::npos);
    }
    std::string huge = "<datafile><game name=\"g\"><rom name=\"";
    huge += std::string(5000, 'a') + "\" size=\"1\" crc=\"00000000\"/></game></datafile>\n";
    ASSERT_TRUE(d88gen::WriteBytes(dir / "bad", testing_support::ToBytes(huge)));
    const RunResult run =
        RunProgram(InfoBinary(), {"d88info", "--dat", "bad", "image.d88"}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Text(run.err), "d88info: bad: line 1: an attribute longer than 4,096 bytes\n");
}

}  // namespace
