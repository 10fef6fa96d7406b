// SPDX-License-Identifier: MIT
#include "put/d88put.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "d88cut_version.h"
#include "game/disk_kind.h"
#include "put/put_core.h"
#include "put/put_messages.h"
#include "tool/output_file.h"

namespace {

// The reader and the files are large for a stack: kept for the process, as d88cut's.
D88Image::TrackIndex putTrackIndex;
D88Image putImage(putTrackIndex);
PutSet putSet;
std::uint8_t transfer[kMaxPutRun];

// Room for one message's %s: names, sizes, sectors; and for the sectors alone.
constexpr std::size_t kDetailRoom = 400;
constexpr std::size_t kSectorsRoom = 360;

int Usage(char** argv, int argc)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kPutProgramName;
    std::fprintf(stderr, kPutUsageMessage, program, program);
    return 1;
}

constexpr char kHelp[] =
    "Usage: d88put d88file newd88file [DiskNo.]\n"
    "       d88put -n d88file [DiskNo.]\n"
    "       d88put --help | -h | --version\n"
    "\n"
    "Puts the files that d88cut cut from a D88 image, edited, back into a copy of it.\n"
    "The disks are taken as d88cut takes them (DiskNo. as for d88cut); every file of\n"
    "their plans that stands in the current directory is compared with what d88cut\n"
    "cuts, and the bytes that differ are written where d88cut cuts them from. Every\n"
    "other byte of the image stays: headers, record fields and statuses, other data.\n"
    "The result is written to newd88file (a temporary file beside it, renamed over\n"
    "it), which may be d88file itself. With -n nothing is written: each file is listed\n"
    "as unchanged, changed (with the bytes that differ) or refused (and why).\n"
    "\n"
    "All or nothing: a file of the wrong size, one that cannot be read, a changed\n"
    "byte where the image has no sector, or two files that share sectors and change\n"
    "one byte differently make d88put write nothing. OP1 and OP2 share track 1, R 10\n"
    "to 16: an edit of OP1 there is what d88cut then cuts as OP2 too. Files that are\n"
    "absent keep what the image has; a directory with none of them is an error.\n"
    "\n"
    "The modder's loop:\n"
    "    d88cut game.d88                  cut the files into the current directory\n"
    "    (edit CHR1A, MUS100, ...)\n"
    "    d88put game.d88 patched.d88      put the edited files back\n"
    "    d88cut patched.d88               check: the edited files, the others as before\n"
    "\n"
    "Each file is announced on standard output by \"putting ... NAME\" or \"unchanged\n"
    "... NAME\"; the other messages go to standard error, in Japanese, as d88cut's do.\n"
    "\n"
    "Exit status: 0 when the new image was written (with -n: when it would be); 1\n"
    "after a usage error, when the image cannot be opened or read, a file is refused,\n"
    "no file is there, or the new image or standard output cannot be written.\n"
    "\n"
    "More in the manual page, man d88put, and in the README.\n";

int Finish(int status)
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        WriteMessage(kStandardOutputFailedMessage);
        return 1;
    }
    return status;
}

bool StandardErrorIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

// Reads the file at the cut's name in the current directory: its first bytes (as many
// as the plan's size) into the file, and its size by reading to its end.
void ReadDirectoryFile(PutFile& file)
{
    errno = 0;
    std::FILE* stream = std::fopen(file.name, "rb");
    if (stream == nullptr) {
        if (errno != ENOENT) {
            file.problems |= kUnreadable;
            file.state = PutState::Refused;
        }
        return;
    }
    std::int64_t size = static_cast<std::int64_t>(
        std::fread(file.fileBytes, 1, static_cast<std::size_t>(file.cut.size), stream));
    std::uint8_t rest[4096];
    for (std::size_t got = 1; got > 0 && std::ferror(stream) == 0;) {
        got = std::fread(rest, 1, sizeof rest, stream);
        size += static_cast<std::int64_t>(got);
    }
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    if (failed) {
        file.problems |= kUnreadable;
        file.state = PutState::Refused;
        return;
    }
    JudgeFile(file, size);
}

// The files that `file` conflicts with, by name, for -n's listing.
void ConflictPartners(const PutSet& set, int index, char* out, std::size_t room)
{
    std::size_t length = std::snprintf(out, room, "conflicts with");
    for (int other = 0; other < set.count; ++other) {
        const int a = index < other ? index : other;
        const int b = index < other ? other : index;
        if (set.conflictSectors[a][b] != 0 && length < room) {
            length += std::snprintf(out + length, room - length, " %s", set.files[other].name);
        }
    }
}

// Every refusal, one message each, in the order of the files.
void ReportProblems(const PutSet& set)
{
    char detail[kDetailRoom];
    char sectors[kSectorsRoom];
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        if ((file.problems & kUnreadable) != 0) {
            WriteMessage(kFileUnreadableMessage, file.name);
        }
        if ((file.problems & kWrongSize) != 0) {
            std::snprintf(detail, sizeof detail, "%s: %lld / %ld", file.name,
                          static_cast<long long>(file.fileSize), static_cast<long>(file.cut.size));
            WriteMessage(kWrongSizeMessage, detail);
        }
        if ((file.problems & kOutsideImage) != 0) {
            FormatSectors(file, file.outsideSectors, sectors, sizeof sectors);
            std::snprintf(detail, sizeof detail, "%s: %s", file.name, sectors);
            WriteMessage(kChangedOutsideImageMessage, detail);
        }
        for (int other = f; other < set.count; ++other) {
            if (set.conflictSectors[f][other] != 0) {
                FormatSectors(file, set.conflictSectors[f][other], sectors, sizeof sectors);
                std::snprintf(detail, sizeof detail, "%s, %s: %s", file.name, set.files[other].name,
                              sectors);
                WriteMessage(kOverlapConflictMessage, detail);
            }
        }
    }
}

// -n: what d88put would do with each file.
void ListFiles(const PutSet& set)
{
    char reason[kDetailRoom];
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        switch (file.state) {
            case PutState::Absent:
                std::printf(kAbsentLine, file.name);
                break;
            case PutState::Unchanged:
                std::printf(kUnchangedLine, file.name);
                break;
            case PutState::Changed:
                std::printf(kChangedLine, file.name, static_cast<long>(file.changedBytes));
                break;
            case PutState::Refused:
                if ((file.problems & kUnreadable) != 0) {
                    std::snprintf(reason, sizeof reason, "cannot be read");
                } else if ((file.problems & kWrongSize) != 0) {
                    std::snprintf(reason, sizeof reason, "%lld bytes, not %ld",
                                  static_cast<long long>(file.fileSize),
                                  static_cast<long>(file.cut.size));
                } else if ((file.problems & kOutsideImage) != 0) {
                    std::snprintf(reason, sizeof reason, "changed bytes where the image has none");
                } else {
                    ConflictPartners(set, f, reason, sizeof reason);
                }
                std::printf(kRefusedLine, file.name, reason);
                break;
        }
    }
}

// On a terminal, one line names the files that the directory lacks.
void SayAbsentFiles(const PutSet& set)
{
    if (!StandardErrorIsTerminal()) {
        return;
    }
    char names[kDetailRoom];
    std::size_t length = 0;
    names[0] = '\0';
    for (int f = 0; f < set.count; ++f) {
        if (set.files[f].state == PutState::Absent && length < sizeof names) {
            length += std::snprintf(names + length, sizeof names - length,
                                    length == 0 ? "%s" : " %s", set.files[f].name);
        }
    }
    if (length > 0) {
        WriteMessage(kAbsentFilesMessage, names);
    }
}

// The image as the reader reads it, patched, handed to the output file piece by piece
// (the size of the pieces that cat moves). The image is closed once it is read to its
// end, before the new one is renamed into place, which Windows needs where the new
// image replaces it.
constexpr std::size_t kPieceSize = 128 * 1024;
std::uint8_t piece[kPieceSize];

struct PatchedImage {
    std::uint64_t size;
    std::uint64_t done;
    bool failed;
};

std::int64_t NextPiece(void* context, const std::uint8_t*& bytes)
{
    PatchedImage& image = *static_cast<PatchedImage*>(context);
    bytes = piece;
    const std::uint64_t left = image.size - image.done;
    const std::size_t wanted = left < kPieceSize ? static_cast<std::size_t>(left) : kPieceSize;
    if (wanted == 0) {
        putImage.Close();
        image.failed = !AllPatched(putSet);
        return image.failed ? -1 : 0;
    }
    const std::uint64_t got = putImage.ReadImageBytes(image.done, piece, wanted);
    if (got != wanted || putImage.ReadFailed()) {
        image.failed = true;
        return -1;
    }
    PatchPiece(putSet, image.done, piece, wanted);
    image.done += wanted;
    return static_cast<std::int64_t>(wanted);
}

int WriteNewImage(const char* path)
{
    // The lines go out before the temporary file exists, so that a closed pipe that
    // ends the process leaves nothing behind; to standard error when the new image
    // itself goes to standard output.
    std::FILE* lines = WritesToStandardOutput(path) ? stderr : stdout;
    for (int f = 0; f < putSet.count; ++f) {
        const PutFile& file = putSet.files[f];
        if (file.state != PutState::Absent) {
            std::fprintf(lines, file.state == PutState::Changed ? kPuttingLine : kUnchangedLine,
                         file.name);
        }
    }
    std::fflush(lines);
    PatchedImage image = {putImage.GetImageSize(), 0, false};
    const PathWrite result = ReplaceFileAtPath(path, kPutProgramName, {NextPiece, &image});
    if (result != PathWrite::Written) {
        putImage.Close();
        if (result == PathWrite::NotAFile) {
            WriteMessage(kNewImageNotAFileMessage);
            return 1;
        }
        if (image.failed) {
            WriteMessage(kImageReadFailedMessage);
        }
        if (result == PathWrite::StreamCut) {
            WriteMessage(kNewImageStreamCutMessage);
        } else {
            WriteMessage(image.failed ? kImageNotWrittenMessage : kNewImageWriteFailedMessage);
        }
        return 1;
    }
    for (int f = 0; f < putSet.count; ++f) {
        const PutFile& file = putSet.files[f];
        if (file.state == PutState::Changed && file.errorMarked) {
            WriteMessage(kErrorMarkedKeptMessage, file.name);
        }
    }
    return 0;
}

int Run(int argc, char** argv)
{
    if (argc == 2 && argv[1][0] == '-') {
        if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[1], "--version") == 0) {
            std::fputs("d88put " D88CUT_VERSION "\n", stdout);
            return 0;
        }
    }
    const bool dryRun = argc >= 2 && std::strcmp(argv[1], "-n") == 0;
    if (argc < 3 || argc > 4) {
        return Usage(argv, argc);
    }
    const char* imagePath = dryRun ? argv[2] : argv[1];
    const char* newImagePath = dryRun ? nullptr : argv[2];
    // Only the first character of DiskNo. counts, as for d88cut.
    int forcedKind = 0;
    if (argc == 4) {
        forcedKind = argv[3][0] - '0';
        if (forcedKind < kFirstDiskKind || forcedKind > kLastDiskKind) {
            return Usage(argv, argc);
        }
    }

    if (!putImage.Open(imagePath)) {
        WriteMessage(kOpenFailedMessage);
        return 1;
    }
    CollectPutFiles(putImage, forcedKind, putSet, transfer);
    bool present = false;
    for (int f = 0; f < putSet.count; ++f) {
        ReadDirectoryFile(putSet.files[f]);
        present = present || putSet.files[f].state != PutState::Absent;
    }
    FindConflicts(putSet);
    ReportProblems(putSet);
    if (!present && putSet.readFailures == 0) {
        WriteMessage(kNothingToPutMessage);
        return 1;
    }
    const bool sound = NoneRefused(putSet) && putSet.readFailures == 0;
    if (dryRun) {
        ListFiles(putSet);
        return sound ? 0 : 1;
    }
    if (!sound) {
        WriteMessage(kImageNotWrittenMessage);
        return 1;
    }
    SayAbsentFiles(putSet);
    return WriteNewImage(newImagePath);
}

}  // namespace

int RunD88Put(int argc, char** argv)
{
    return Finish(Run(argc, argv));
}
