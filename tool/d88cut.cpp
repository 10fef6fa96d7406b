// SPDX-License-Identifier: MIT
#include "tool/d88cut.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/entry_name.h"
#include "d88cut_version.h"
#include "game/disk_kind.h"
#include "game/disk_walk.h"
#include "game/plans.h"
#include "intake/intake.h"
#include "tool/cutter.h"
#include "tool/folder_record.h"
#include "tool/messages.h"
#include "tool/output_file.h"

namespace {

// The tool's one reader and the buffer that every probe and run is read into: large
// for a stack, kept for the process and handed down, with the index of long tracks.
d88::Image::TrackIndex trackIndex;
d88::Image image(trackIndex);
std::uint8_t transfer[kLongestRunBytes];

// What was wrong with the command line as a terminal's reader should hear it, where it
// is more than `wrong` says: an option (a name that is no file; a file of that name is
// the image), or a DiskNo. given before the image. `operands` are the arguments behind
// the options; `options` is false behind "--". Says it, with `argument` in place.
void SayMistake(char** operands, int count, bool options, const Message& wrong,
                const char* argument)
{
    for (int i = 0; options && i < count; ++i) {
        const char* given = operands[i];
        if (!LooksLikeOption(given) || (i == 0 && NamesSomething(given))) {
            continue;
        }
        if (AsksAboutProgram(given)) {
            WriteMessage(kOptionAloneMessage, given);
        } else if (std::strcmp(given, "--") == 0) {
            WriteMessage(kOptionBeforeImageMessage, given);
        } else if (std::strcmp(given, "--json") == 0) {
            WriteMessage(kTakesNoOptionsMessage);
        } else {
            WriteMessage(kUnknownOptionMessage, given);
        }
        return;
    }
    // "d88cut 4 game.d88": a DiskNo. where the image goes, an image where the DiskNo. goes.
    if (count == 2 && operands[0][0] >= '1' && operands[0][0] <= '6' &&
        !NamesSomething(operands[0]) && NamesSomething(operands[1])) {
        const char* meant[] = {operands[1], operands[0]};
        char command[2 * 4096 + 16];
        FormCommand(command, sizeof command, kDefaultProgramName, meant, 2);
        WriteMessage(kNotAnImageMessage, operands[0], command);
        return;
    }
    WriteMessage(wrong, argument);
}

// The usage line; on a terminal after what was wrong, `wrong` with `argument` or the
// mistake that SayMistake finds, then the synopsis that the help begins with. On a
// console of its own nobody typed the arguments: more than one of them are images
// dropped on the program together.
int Usage(char** argv, int argc, int first, const Message& wrong, const char* argument = nullptr)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kDefaultProgramName;
    if (StandardErrorIsTerminal()) {
        SayMistake(argv + first, argc - first, first == 1, wrong, argument);
    }
    WriteUsage(kUsageMessage, program, nullptr, nullptr, kSynopsis);
    if (argc > 2 && ConsoleIsOwn()) {
        WriteMessage(kDroppedSeveralMessage);
    }
    return 1;
}

constexpr char kHelpIntroduction[] =
    "\n"
    "Cuts the data files of one six-disk game out of a D88 floppy image. Each disk\n"
    "of the image is recognised by its signature bytes, and the files that lie at\n"
    "known places on it are written into the current directory, replacing any file\n"
    "of the same name; a disk that is not recognised is skipped. DiskNo., 1 to 6\n"
    "(only its first character counts), is a disk of the game, not a place in the\n"
    "image: the image's first disk is taken as that game disk, whatever its\n"
    "signatures say, and the disks behind it are not looked at.\n"
    "\n"
    "d88file may be a zip, LZH or gzip archive: each D88 image in it is cut in\n"
    "archive order, DiskNo. taking the first image's first disk; every other entry\n"
    "is named with why it is none.\n"
    "\n"
    "The options count only alone on the command line. -- ends the options, so that\n"
    "an image may be named -name (./-name works too).\n"
    "\n"
    "DiskNo. and the files that each disk yields:\n";

constexpr char kHelpConclusion[] =
    "\n"
    "Each file written is announced on standard output by \"cutting ... NAME\". The\n"
    "other messages go to standard error. Into a pipe or a file they are Japanese in\n"
    "Shift_JIS bytes, whatever the locale; read captured messages with\n"
    "    d88cut image.d88 2>&1 | iconv -f SHIFT_JIS -t UTF-8\n"
    "On a terminal they are in the reader's language, followed by what was not done\n"
    "(disks skipped, files whose first sector is missing): Japanese where LC_ALL,\n"
    "LC_MESSAGES or LANG (the first set) begins with \"ja\", or where LANGUAGE does\n"
    "(as LANGUAGE=ja) under a locale other than C and POSIX; English otherwise. On\n"
    "Windows, the user's display language decides on a console.\n"
    "\n"
    "Exit status: 0 when the image was read, whatever it held; 1 after a usage\n"
    "error, when the image cannot be opened or a read of it failed, or when an\n"
    "output file or standard output could not be written.\n"
    "\n"
    "d88info IMAGE shows what the image holds and why d88cut takes or skips each\n"
    "disk (d88info --json IMAGE, the same as JSON); d88put IMAGE NEW puts edited\n"
    "files back into a copy of the image.\n"
    "\n"
    "More in the manual pages, man d88cut, d88info and d88put, and in the README (in\n"
    "the Debian package: /usr/share/doc/d88cut/README.md).\n";

// The help on standard output: the disks, their names and their files come from the
// game's table of disks and the plans that the tool cuts by.
int Help()
{
    std::printf(kSynopsis, kDefaultProgramName, kDefaultProgramName);
    std::fputs(kHelpIntroduction, stdout);
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        PlanRoom room;
        const Cut* files = ListPlan(kind, room);
        int count = 0;
        while (files[count].name != nullptr) {
            ++count;
        }
        std::printf("  %d  %-26s", kDiskKinds[kind].number, kDiskKinds[kind].english);
        if (count > 4) {
            std::printf("%s to %s\n", files[0].name, files[count - 1].name);
            continue;
        }
        for (int i = 0; i < count; ++i) {
            std::printf(i + 1 < count ? "%s " : "%s\n", files[i].name);
        }
    }
    std::fputs(kHelpConclusion, stdout);
    return 0;
}

// Cuts the image open in the reader, as d88cut has always cut an image; `name` is the
// argument that named it. The status: 1 after a failed write or read.
int CutImage(const char* name, int forcedKind, int& written)
{
    Cutter cutter(image);
    const WalkSummary summary = WalkDisks(image, forcedKind, transfer, cutter);
    // The disks found before a failed read of the directory were cut; the user hears
    // that the image was not read to its end.
    if (summary.directoryIncomplete) {
        WriteMessage(kImageReadFailedMessage);
    }
    cutter.TellWhatWasNotDone(name, summary);
    written += cutter.WrittenFiles();
    return cutter.FailedWrites() > 0 || summary.readFailures > 0 ? 1 : 0;
}

// Says one of the archives' messages. Each is copied onto the stack where it is said,
// its texts' addresses formed by the code there, so that no table of them stands in
// the program's data: the start of every run (a plain image's too) relocates the
// pointers of static data, and these are said only for archives.
#define D88CUT_SAY(message, ...)          \
    do {                                  \
        const Message said_ = (message);  \
        WriteMessage(said_, __VA_ARGS__); \
    } while (false)

// A file of a kind that is not read here, told by name with what to do.
int TellOtherKind(const char* name, d88archive::Kind kind)
{
    if (d88archive::IsArchive(kind)) {
        D88CUT_SAY(kOtherArchiveMessage, name, KindPhrase(kind, StandardErrorReader()));
    } else {
        D88CUT_SAY(kOtherDiskImageMessage, name, KindPhrase(kind, StandardErrorReader()));
    }
    return 1;
}

// What became of an entry that is no image, said when it asks for it; true when that
// fails the run.
bool TellEntry(const char* archive, const d88intake::EntryReport& entry, const char* name)
{
    using d88intake::Verdict;
    switch (entry.verdict) {
        case Verdict::kEncrypted:
            D88CUT_SAY(kEntryEncryptedMessage, archive, name);
            return true;
        case Verdict::kUnknownMethod:
            D88CUT_SAY(kEntryMethodMessage, archive, name, entry.entry.method);
            return true;
        case Verdict::kDamaged: {
            char why[512];
            FormDamage(entry.entry, entry.damage, StandardErrorReader(), why, sizeof why);
            D88CUT_SAY(kEntryDamagedMessage, archive, name, why);
            return true;
        }
        case Verdict::kArchiveInArchive:
            D88CUT_SAY(kArchiveInArchiveMessage, archive, name,
                       KindPhrase(entry.kind, StandardErrorReader()));
            return false;
        case Verdict::kOtherKind: {
            // A disk image of another format beside the images: told by name, as the
            // same file outside the archive would be, "game.zip: disk.imd".
            char both[4 * d88archive::kMaxNameBytes + 4096 + 8];
            std::snprintf(both, sizeof both, "%s: %s", archive, name);
            D88CUT_SAY(kOtherDiskImageMessage, both, KindPhrase(entry.kind, StandardErrorReader()));
            return false;
        }
        default:
            // A text or a picture beside the images: nothing to say.
            return false;
    }
}

// Cuts each D88 image of the archive open in the intake, one after the other, each as
// the same bytes in a plain file would be cut. Under a DiskNo. only the first image's
// first disk is taken.
int CutArchive(d88intake::Intake& intake, const char* archive, int forcedKind, int& written)
{
    d88intake::EntryReport report;
    int status = 0;
    bool lookedAt = false;
    int entries = 0;
    char name[4 * d88archive::kMaxNameBytes + 1];
    while (intake.Next(report)) {
        ++entries;
        FormEntryName(report.entry, name, sizeof name);
        if (report.verdict == d88intake::Verdict::kOverBudget) {
            D88CUT_SAY(kEntryOverBudgetMessage, archive, name);
            continue;
        }
        if (report.verdict != d88intake::Verdict::kImage) {
            if (TellEntry(archive, report, name)) {
                status = 1;
            }
            continue;
        }
        if (forcedKind != 0 && lookedAt) {
            if (StandardErrorIsTerminal()) {
                D88CUT_SAY(kImagesNotLookedAtMessage, name);
            }
            image.Close();
            continue;
        }
        lookedAt = true;
        if (StandardErrorIsTerminal()) {
            D88CUT_SAY(kEntryNameMessage, archive, name);
        }
        if (CutImage(archive, forcedKind, written) != 0) {
            status = 1;
        }
        image.Close();
        // The image's files are written: a signal held while they were acts now, not
        // after the entries behind it are inflated.
        ReleaseSignals();
    }
    const d88archive::Listing& listing = intake.GetListing();
    if (listing.recovered) {
        char count[16];
        std::snprintf(count, sizeof count, "%d", entries);
        if (entries == 1) {
            D88CUT_SAY(kRecoveredOneEntryMessage, archive);
        } else {
            D88CUT_SAY(kRecoveredListingMessage, archive, count);
        }
    }
    if (listing.cutShort || listing.limitReached || listing.gzipDamaged) {
        D88CUT_SAY(kListingCutShortMessage, archive);
    }
    if (listing.entryCap) {
        D88CUT_SAY(kEntryCapMessage, archive);
    }
    // A failed read of the archive or of an entry's temporary file, as of a plain image.
    if (intake.ReadFailed()) {
        WriteMessage(kImageReadFailedMessage);
        status = 1;
    }
    if (intake.ImagesFound() == 0) {
        // Entries that could not be read may have held the image: not "none in it".
        if (intake.EntriesFailed() > 0 || intake.ListingIncomplete()) {
            D88CUT_SAY(kNoImageReadMessage, archive);
        } else {
            D88CUT_SAY(kNoImageInArchiveMessage, archive);
        }
        return 1;
    }
    return status != 0 || intake.ListingIncomplete() ? 1 : 0;
}

// The run; `written` counts the files written.
int Run(int argc, char** argv, int& written)
{
    // Alone on the command line, these ask about the tool; an image of such a name is
    // still read when named as ./--help or behind --. (An image name rarely starts
    // with '-': most runs compare nothing.)
    if (argc == 2 && argv[1][0] == '-') {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            return Help();
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::fputs("d88cut " D88CUT_VERSION "\n", stdout);
            return 0;
        }
    }
    // "--" ends the options: the image and the DiskNo. stand behind it.
    const int first = argc > 1 && std::strcmp(argv[1], "--") == 0 ? 2 : 1;
    if (argc - first < 1) {
        return Usage(argv, argc, first, kNoImageMessage);
    }
    if (argc - first > 2) {
        return Usage(argv, argc, first, kTooManyArgumentsMessage);
    }
    const char* imageName = argv[first];
    // Only the first character of DiskNo. counts: "45" and "4x" both force kind 4.
    int forcedKind = 0;
    if (argc - first == 2) {
        forcedKind = argv[first + 1][0] - '0';
        if (forcedKind < kFirstDiskKind || forcedKind > kLastDiskKind) {
            return Usage(argv, argc, first, kBadDiskNoMessage, argv[first + 1]);
        }
    }

    // The argument's intake: a plain image, or the images an archive holds, each judged
    // as the same bytes in a plain file would be cut.
    d88intake::Intake intake;
    intake.JudgeImagesAlsoBy([](d88::Image& entry) { return WalkWritesAFile(entry, transfer); });
    errno = 0;
    switch (intake.Open(imageName, image)) {
        case d88intake::Intake::Opened::kFailed:
            // A name that is no file and reads as an option is one, for a terminal.
            if (errno == ENOENT && first == 1 && LooksLikeOption(imageName) &&
                StandardErrorIsTerminal()) {
                return Usage(argv, argc, first, kNoImageMessage);
            }
            WriteOpenFailure(imageName, errno);
            return 1;
        case d88intake::Intake::Opened::kOtherKind:
            return TellOtherKind(imageName, intake.GetKind());
        case d88intake::Intake::Opened::kArchive:
            // The archive is the file that no output file may replace.
            RememberImage(imageName, intake.GetFileFacts());
            return CutArchive(intake, imageName, forcedKind, written);
        case d88intake::Intake::Opened::kPlain:
            break;
    }
    // Which file the image is, so that no output file ever replaces it.
    RememberImage(imageName, image.GetFileFacts());
    return CutImage(imageName, forcedKind, written);
}

}  // namespace

int RunD88Cut(int argc, char** argv)
{
    SetProgramName(kDefaultProgramName);
    int written = 0;
    StartFolderRecord();
    int status = Run(argc, argv, written);
    // The folder's record of what this run wrote, while the signals are still held.
    if (!FinishFolderRecord()) {
        status = 1;
    }
    // A signal held while the output files were written acts now, before the lines go.
    ReleaseSignals();
    const int finished = FinishStandardOutput(status);
    HoldOwnConsole(written > 0);
    return finished;
}
