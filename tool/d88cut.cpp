// SPDX-License-Identifier: MIT
#include "tool/d88cut.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "d88cut_version.h"
#include "game/disk_kind.h"
#include "game/disk_walk.h"
#include "game/plans.h"
#include "tool/cutter.h"
#include "tool/messages.h"
#include "tool/output_file.h"

namespace {

// The tool's one reader and the buffer that every probe and run is read into: large
// for a stack, kept for the process and handed down, with the index of long tracks.
D88Image::TrackIndex trackIndex;
D88Image image(trackIndex);
std::uint8_t transfer[kLongestRunBytes];

// The usage line; on a terminal after what was wrong, `wrong` with `argument`. On a
// console of its own nobody typed the arguments: more than one of them are images
// dropped on the program together.
int Usage(char** argv, int argc, const Message& wrong, const char* argument = nullptr)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kDefaultProgramName;
    WriteUsage(kUsageMessage, program, &wrong, argument);
    if (argc > 2 && ConsoleIsOwn()) {
        WriteMessage(kDroppedSeveralMessage);
    }
    return 1;
}

constexpr char kHelpIntroduction[] =
    "Usage: d88cut d88file [DiskNo.]\n"
    "       d88cut --help | -h | --version\n"
    "\n"
    "Cuts the data files of one six-disk game out of a D88 floppy image. Each disk\n"
    "of the image is recognised by its signature bytes, and the files that lie at\n"
    "known places on it are written into the current directory, replacing any file\n"
    "of the same name; a disk that is not recognised is skipped. DiskNo., 1 to 6\n"
    "(only its first character counts), is a disk of the game, not a place in the\n"
    "image: the image's first disk is taken as that game disk, whatever its\n"
    "signatures say, and the disks behind it are not looked at.\n"
    "\n"
    "The options count only alone on the command line. There is no '--': name an\n"
    "image whose name starts with '-' as ./-name.\n"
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
    "More in the manual page, man d88cut, and in the README (in the Debian package:\n"
    "/usr/share/doc/d88cut/README.md).\n";

// The help on standard output: the disks, their names and their files come from the
// game's table of disks and the plans that the tool cuts by.
int Help()
{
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

// The run; `written` counts the files written.
int Run(int argc, char** argv, int& written)
{
    if (argc < 2) {
        return Usage(argv, argc, kNoImageMessage);
    }
    if (argc > 3) {
        return Usage(argv, argc, kTooManyArgumentsMessage);
    }
    // Alone on the command line, these ask about the tool; an image of such a name is
    // still read when named as ./--help. (An image name rarely starts with '-': most
    // runs compare nothing.)
    if (argc == 2 && argv[1][0] == '-') {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            return Help();
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::fputs("d88cut " D88CUT_VERSION "\n", stdout);
            return 0;
        }
    }
    // Only the first character of DiskNo. counts: "45" and "4x" both force kind 4.
    int forcedKind = 0;
    if (argc == 3) {
        forcedKind = argv[2][0] - '0';
        if (forcedKind < kFirstDiskKind || forcedKind > kLastDiskKind) {
            return Usage(argv, argc, kBadDiskNoMessage, argv[2]);
        }
    }

    errno = 0;
    if (!image.Open(argv[1])) {
        WriteOpenFailure(argv[1], errno);
        return 1;
    }
    // Which file the image is, so that no output file ever replaces it.
    RememberImage(argv[1], image.GetFileFacts());
    Cutter cutter(image);
    const WalkSummary summary = WalkDisks(image, forcedKind, transfer, cutter);
    // The disks found before a failed read of the directory were cut; the user hears
    // that the image was not read to its end.
    if (summary.directoryIncomplete) {
        WriteMessage(kImageReadFailedMessage);
    }
    cutter.TellWhatWasNotDone(argv[1], summary);
    written = cutter.WrittenFiles();
    return cutter.FailedWrites() > 0 || summary.readFailures > 0 ? 1 : 0;
}

}  // namespace

int RunD88Cut(int argc, char** argv)
{
    SetProgramName(kDefaultProgramName);
    int written = 0;
    const int status = Run(argc, argv, written);
    // A signal held while the output files were written acts now, before the lines go.
    ReleaseSignals();
    const int finished = FinishStandardOutput(status);
    HoldOwnConsole(written > 0);
    return finished;
}
