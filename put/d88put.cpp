// SPDX-License-Identifier: MIT
#include "put/d88put.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "d88cut_version.h"
#include "game/disk_kind.h"
#include "console/entry_name.h"
#include "intake/intake.h"
#include "put/directory_file.h"
#include "put/near_names.h"
#include "put/put_core.h"
#include "put/put_messages.h"
#include "tool/output_file.h"

namespace {

// The reader and the files are large for a stack: kept for the process, as d88cut's.
d88::Image::TrackIndex putTrackIndex;
d88::Image putImage(putTrackIndex);
PutSet putSet;
std::uint8_t transfer[kLongestRunBytes];

// Room for one message's %s: names, sizes, sectors; and for the sectors alone.
constexpr std::size_t kDetailRoom = 400;
constexpr std::size_t kSectorsRoom = 360;

// The usage line; on a terminal after what was wrong, `wrong` with `argument`.
int Usage(char** argv, int argc, const Message& wrong, const char* argument = nullptr)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kPutProgramName;
    WriteUsage(kPutUsageMessage, program, &wrong, argument);
    return 1;
}

constexpr char kHelp[] =
    "Usage: d88put [-f NAME]... d88file newd88file [DiskNo.]\n"
    "       d88put -n [-f NAME]... d88file [DiskNo.]\n"
    "       d88put --help | -h | --version\n"
    "\n"
    "Puts the files that d88cut cut from a D88 image, edited, back into a copy of it:\n"
    "each file of the plans in the current directory is compared with what d88cut\n"
    "cuts, and the bytes that differ go where d88cut cuts them from; every other byte\n"
    "stays. newd88file (written beside, then renamed) may be d88file. With -n nothing\n"
    "is written: each file is listed as unchanged, changed, stale or refused (why).\n"
    "d88file may be a zip, LZH or gzip archive of one D88 image (its time is the\n"
    "archive's); newd88file is then that image, patched, as a plain D88 file.\n"
    "\n"
    "The modder's loop, round after round:\n"
    "    d88cut game.d88                  cut the files into the current directory\n"
    "    (edit CHR1A, MUS100, ...)\n"
    "    d88put game.d88 game.d88         put the edits back; try, edit, put again\n"
    "\n"
    "Stale: a file that differs but is not newer than the image may come from an\n"
    "earlier image; it is not put, and -f NAME puts it anyway. OP1 and OP2 share\n"
    "track 1, R 10 to 16: an edit of one is what d88cut then cuts as the other too.\n"
    "A wrong size, an unreadable or special file, a changed byte where the image has\n"
    "no sector or a header, or shared bytes that clash make d88put write nothing.\n"
    "\n"
    "Lines on standard output: \"putting ... NAME\", \"unchanged ... NAME\"; messages\n"
    "on standard error, in Japanese, as d88cut's (English on an English terminal).\n"
    "Exit status: 0 when the new image was written (with -n: would be); 1 otherwise.\n"
    "More in the manual page, man d88put, and in the README.\n";

// The image's time, and the names given with -f.
d88::Image::FileFacts imageFacts;
constexpr int kMaxForced = 64;
const char* forcedNames[kMaxForced];
int forcedCount = 0;

bool IsForced(const char* name)
{
    for (int i = 0; i < forcedCount; ++i) {
        if (std::strcmp(forcedNames[i], name) == 0) {
            return true;
        }
    }
    return false;
}

// Reads the regular file at the cut's name in the current directory: its size and time
// from the open file, then, when the size is the plan's, its bytes into the file.
void ReadDirectoryFile(PutFile& file)
{
    std::int64_t size = 0;
    std::int64_t got = 0;
    FileTime time = {};
    switch (ReadRegularFile(file.name, file.fileBytes, file.cut.size, size, got, time)) {
        case DirectoryFileOutcome::Absent:
            return;
        case DirectoryFileOutcome::NotRegular:
            file.problems |= kNotRegular;
            file.state = PutState::Refused;
            return;
        case DirectoryFileOutcome::Failed:
            file.problems |= kUnreadable;
            file.state = PutState::Refused;
            return;
        case DirectoryFileOutcome::Read:
            break;
    }
    file.forced = IsForced(file.name);
    file.newer = imageFacts.timed &&
                 ComparesNewer(time.seconds, time.nanoseconds, time.wholeSeconds,
                               imageFacts.seconds, imageFacts.nanoseconds, imageFacts.wholeSeconds);
    // A wrong size is refused at once, whatever the file's length; one that changed
    // while it was read, by what was read.
    JudgeFile(file, size != file.cut.size ? size : got);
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

// The bytes of a file from `from` on, up to 8 of `length`, in hex: "41 42 ...".
void AppendHex(char* out, std::size_t room, std::size_t& length, const std::uint8_t* bytes,
               std::int32_t from, std::int32_t count)
{
    for (std::int32_t i = 0; i < count && i < 8; ++i) {
        if (length < room) {
            const int n = std::snprintf(out + length, room - length, i == 0 ? "%02X" : " %02X",
                                        bytes[from + i]);
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }
    if (count > 8 && length < room) {
        length += std::snprintf(out + length, room - length, " ...");
    }
}

void AppendPlace(char* out, std::size_t room, std::size_t& length, const PutFile& file,
                 std::int32_t from, std::int32_t count)
{
    if (length < room) {
        const int n = count == 1 ? std::snprintf(out + length, room - length, "%s %ld (", file.name,
                                                 static_cast<long>(from))
                                 : std::snprintf(out + length, room - length, "%s %ld-%ld (",
                                                 file.name, static_cast<long>(from),
                                                 static_cast<long>(from + count - 1));
        length += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    AppendHex(out, room, length, file.fileBytes, from, count);
    if (length < room) {
        length += std::snprintf(out + length, room - length, ")");
    }
}

// The first three runs of the pair's clashing bytes, each with the bytes in both files
// and their values, then how many more: "OP1 2304-2305 (41 42), OP2 0-1 (41 43)".
void AppendRuns(const PutSet& set, ClashKind kind, int a, int b, char* out, std::size_t room,
                std::size_t& length)
{
    int shown = 0;
    for (int i = 0; i < set.clashRunCount && shown < 3; ++i) {
        const ClashRun& run = set.clashRuns[i];
        if (run.kind != kind || run.a != a || run.b != b) {
            continue;
        }
        if (shown++ > 0 && length < room) {
            length += std::snprintf(out + length, room - length, "; ");
        }
        AppendPlace(out, room, length, set.files[a], run.aIndex, run.length);
        if (length < room) {
            length += std::snprintf(out + length, room - length, ", ");
        }
        AppendPlace(out, room, length, set.files[b], run.bIndex, run.length);
    }
    const long more = set.clashRunsOf[kind][a][b] - shown;
    if (more > 0 && length < room) {
        length += std::snprintf(out + length, room - length, "; %ld more run%s", more,
                                more == 1 ? "" : "s");
    }
    if (length >= room) {
        length = room - 1;
    }
}

// The first file that `file` clashes with in the way `kind`, -1 for none.
int ClashPartner(const PutSet& set, ClashKind kind, int index)
{
    for (int other = 0; other < set.count; ++other) {
        if (set.clashRunsOf[kind][index][other] != 0) {
            return other;
        }
    }
    return -1;
}

// Each file that differs from the image but is not newer than it, one line each.
void ReportStale(const PutSet& set)
{
    char detail[kDetailRoom];
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        if (file.state == PutState::Stale) {
            std::snprintf(detail, sizeof detail, "%s (-f %s)", file.name, file.name);
            WriteMessage(kStaleMessage, detail);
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
        if ((file.problems & kNotRegular) != 0) {
            WriteMessage(kNotRegularMessage, file.name);
        }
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
        if ((file.problems & kOnStructure) != 0) {
            const int n = std::snprintf(
                detail, sizeof detail, "%s byte %ld (image offset %llu): %s", file.name,
                static_cast<long>(file.structureIndex),
                static_cast<unsigned long long>(file.structureOffset), file.structureWhat);
            if (file.structureBytes > 1 && n > 0 && static_cast<std::size_t>(n) < sizeof detail) {
                std::snprintf(detail + n, sizeof detail - static_cast<std::size_t>(n),
                              ", and %ld more byte%s", static_cast<long>(file.structureBytes - 1),
                              file.structureBytes == 2 ? "" : "s");
            }
            WriteMessage(kOnStructureMessage, detail);
        }
        for (int other = f; other < set.count; ++other) {
            if (set.conflictSectors[f][other] != 0) {
                FormatSectors(file, set.conflictSectors[f][other], sectors, sizeof sectors);
                std::size_t length = static_cast<std::size_t>(
                    std::snprintf(detail, sizeof detail, "%s, %s: %s: ", file.name,
                                  set.files[other].name, sectors));
                if (length >= sizeof detail) {
                    length = sizeof detail - 1;
                }
                AppendRuns(set, kDisagree, f, other, detail, sizeof detail, length);
                WriteMessage(kOverlapConflictMessage, detail);
            }
        }
        for (int other = 0; other < set.count; ++other) {
            if (set.clashRunsOf[kOverOld][f][other] != 0) {
                std::size_t length = static_cast<std::size_t>(std::snprintf(
                    detail, sizeof detail, "%s, %s: ", file.name, set.files[other].name));
                AppendRuns(set, kOverOld, f, other, detail, sizeof detail, length);
                if (length < sizeof detail) {
                    std::snprintf(detail + length, sizeof detail - length, "; -f %s", file.name);
                }
                WriteMessage(kOverKeptMessage, detail);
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
                if (file.throughBytes > 0) {
                    std::printf(kChangedThroughLine, file.name,
                                static_cast<long>(file.throughBytes), set.files[file.through].name);
                } else {
                    std::printf(kUnchangedLine, file.name);
                }
                break;
            case PutState::Changed:
                std::printf(kChangedLine, file.name, static_cast<long>(file.changedBytes));
                break;
            case PutState::Stale:
                std::printf(kStaleLine, file.name, file.name);
                break;
            case PutState::Refused:
                if ((file.problems & kNotRegular) != 0) {
                    std::snprintf(reason, sizeof reason, "not a regular file");
                } else if ((file.problems & kUnreadable) != 0) {
                    std::snprintf(reason, sizeof reason, "cannot be read");
                } else if ((file.problems & kWrongSize) != 0) {
                    std::snprintf(reason, sizeof reason, "%lld bytes, not %ld",
                                  static_cast<long long>(file.fileSize),
                                  static_cast<long>(file.cut.size));
                } else if ((file.problems & kOutsideImage) != 0) {
                    std::snprintf(reason, sizeof reason, "changed bytes where the image has none");
                } else if ((file.problems & kOnStructure) != 0) {
                    std::snprintf(reason, sizeof reason, "changed bytes on the image's structure");
                } else if ((file.problems & kConflict) != 0) {
                    ConflictPartners(set, f, reason, sizeof reason);
                } else {
                    const int other = ClashPartner(set, kOverOld, f);
                    std::snprintf(reason, sizeof reason, "changes bytes that the older %s keeps",
                                  other >= 0 ? set.files[other].name : "?");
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

// After a put: each file of the directory that another file's edit reached.
void SayThrough(const PutSet& set)
{
    char detail[kDetailRoom];
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        if (file.throughBytes > 0) {
            std::snprintf(detail, sizeof detail, "%s (%s)", file.name,
                          set.files[file.through].name);
            WriteMessage(kThroughMessage, detail);
        }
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
        if (file.state == PutState::Changed) {
            std::fprintf(lines, kPuttingLine, file.name);
        } else if (file.state == PutState::Unchanged && file.throughBytes > 0) {
            std::fprintf(lines, kChangingThroughLine, file.name, putSet.files[file.through].name);
        } else if (file.state == PutState::Unchanged) {
            std::fprintf(lines, kUnchangedLine, file.name);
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
    SayThrough(putSet);
    return 0;
}

#if !defined(__EMSCRIPTEN__)
// ---- An archive as IMAGE ---------------------------------------------------------
// d88put puts into the one D88 image that an archive holds, read out of it as d88cut
// reads it, and writes NEWIMAGE as a plain D88 file. The archive is looked through
// first, all of it: whether it holds exactly one image, and no entry that could not be
// read, is known only at its end, and by then the reader has let the image go; so the
// archive is opened once more, up to its image, for the put itself.

// Room for an entry's name as console/entry_name.h forms it for people.
constexpr std::size_t kEntryNameRoom = 4 * d88archive::kMaxNameBytes + 1;

// A file of a kind that is not read here, told by name with what to do.
int TellOtherKind(const char* name, d88archive::Kind kind)
{
    WriteMessage(d88archive::IsArchive(kind) ? kOtherArchiveMessage : kOtherDiskImageMessage, name,
                 d88archive::KindName(kind));
    return 1;
}

// What the look through the archive found.
struct ArchiveSurvey {
    bool failed;               // an entry could not be read, or the listing is incomplete
    int otherKinds;            // entries of a kind told by name: archives, other disk images
    char images[kDetailRoom];  // the images' names, ", " between them
    std::size_t imagesLength;
};

char entryName[kEntryNameRoom];
d88intake::EntryReport entryReport;

// Looks through the whole archive open in `intake`: each entry that cannot be read is
// said; with `tellKinds`, each entry of a kind told by name (when no image is found, as
// a hint of what the archive holds instead).
void SurveyArchive(d88intake::Intake& intake, const char* archive, bool tellKinds,
                   ArchiveSurvey& survey)
{
    using d88intake::Verdict;
    char both[kEntryNameRoom + 4096 + 8];
    while (intake.Next(entryReport)) {
        const Verdict verdict = entryReport.verdict;
        if (verdict == Verdict::kNotImage) {
            continue;
        }
        FormEntryName(entryReport.entry, entryName, sizeof entryName);
        switch (verdict) {
            case Verdict::kImage:
                putImage.Close();
                if (survey.imagesLength < sizeof survey.images) {
                    const int n =
                        std::snprintf(survey.images + survey.imagesLength,
                                      sizeof survey.images - survey.imagesLength,
                                      survey.imagesLength == 0 ? "%s" : ", %s", entryName);
                    survey.imagesLength += n > 0 ? static_cast<std::size_t>(n) : 0;
                }
                break;
            case Verdict::kEncrypted:
                if (!tellKinds) {
                    WriteMessage(kEntryEncryptedMessage, archive, entryName);
                }
                break;
            case Verdict::kUnknownMethod:
                if (!tellKinds) {
                    WriteMessage(kEntryMethodMessage, archive, entryName, entryReport.entry.method);
                }
                break;
            case Verdict::kDamaged:
                if (!tellKinds) {
                    char why[512];
                    d88archive::DescribeDamage(entryReport.entry, entryReport.damage, why,
                                               sizeof why);
                    WriteMessage(kEntryDamagedMessage, archive, entryName, why);
                }
                break;
            default:
                // An archive in the archive or a disk image of another format.
                ++survey.otherKinds;
                if (tellKinds) {
                    std::snprintf(both, sizeof both, "%s: %s", archive, entryName);
                    TellOtherKind(both, entryReport.kind);
                }
                break;
        }
    }
    survey.failed = intake.EntriesFailed() > 0 || intake.ListingIncomplete();
}

// Opens the one image of the archive open in `first` in the reader, for the put; 0 when
// it is open, else the status, all said. `newImage` is null for -n.
int OpenArchiveImage(d88intake::Intake& first, const char* archive, const char* newImage,
                     bool dryRun)
{
    // NEWIMAGE that is the archive, by whatever name or link, is refused before the
    // archive is read.
    const d88::Image::FileFacts& facts = first.GetFileFacts();
    if (newImage != nullptr && facts.identified &&
        IsSameFile(newImage, facts.device, facts.inode)) {
        WriteMessage(kArchiveAsNewImageMessage, newImage);
        return 1;
    }
    ArchiveSurvey survey = {};
    SurveyArchive(first, archive, false, survey);
    const int images = first.ImagesFound();
    if (survey.failed) {
        if (first.ListingIncomplete()) {
            WriteMessage(kArchiveNotReadWholeMessage, archive);
        }
        if (!dryRun) {
            WriteMessage(kImageNotWrittenMessage);
        }
        return 1;
    }
    if (images == 0) {
        if (survey.otherKinds > 0) {
            first.Rewind();
            ArchiveSurvey told = {};
            SurveyArchive(first, archive, true, told);
        }
        WriteMessage(kNoImageToPutIntoMessage, archive);
        return 1;
    }
    if (images > 1) {
        WriteMessage(kSeveralImagesMessage, archive, survey.images);
        return 1;
    }
    // The put's own look, up to the image, on the file already open (a FIFO is not
    // opened again): it stays open in the reader.
    first.Rewind();
    while (first.Next(entryReport)) {
        if (first.ReadFailed()) {
            break;
        }
        if (entryReport.verdict == d88intake::Verdict::kImage) {
            if (StandardErrorIsTerminal()) {
                FormEntryName(entryReport.entry, entryName, sizeof entryName);
                WriteMessage(kPutEntryNameMessage, archive, entryName);
            }
            return 0;
        }
    }
    WriteMessage(kImageReadFailedMessage);
    return 1;
}
#endif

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
    // The options, before the names: -n once, -f NAME any number of times.
    bool dryRun = false;
    forcedCount = 0;
    int next = 1;
    for (; next < argc; ++next) {
        if (std::strcmp(argv[next], "-n") == 0 && !dryRun) {
            dryRun = true;
        } else if (std::strcmp(argv[next], "-f") == 0 && next + 1 < argc &&
                   forcedCount < kMaxForced) {
            forcedNames[forcedCount++] = argv[++next];
        } else {
            break;
        }
    }
    const int names = argc - next;
    if (names < 1) {
        return Usage(argv, argc, kNoImageMessage);
    }
    if (!dryRun && names < 2) {
        return Usage(argv, argc, kNoNewImageMessage);
    }
    if (names > (dryRun ? 2 : 3)) {
        return Usage(argv, argc, kPutTooManyArgumentsMessage);
    }
    const char* imagePath = argv[next];
    const char* newImagePath = dryRun ? nullptr : argv[next + 1];
    const char* diskArgument = names == (dryRun ? 2 : 3) ? argv[argc - 1] : nullptr;
    // Only the first character of DiskNo. counts, as for d88cut.
    int forcedKind = 0;
    if (diskArgument != nullptr) {
        forcedKind = diskArgument[0] - '0';
        if (forcedKind < kFirstDiskKind || forcedKind > kLastDiskKind) {
            return Usage(argv, argc, kBadDiskNoMessage, diskArgument);
        }
    }

#if defined(__EMSCRIPTEN__)
    // The page puts into the image it shows, never into an archive.
    errno = 0;
    if (!putImage.Open(imagePath)) {
        WriteOpenFailure(imagePath, errno);
        return 1;
    }
    imageFacts = putImage.GetFileFacts();
#else
    // The image: a plain D88 file as ever, or the one image that an archive holds,
    // whose time is the archive's.
    d88intake::Intake intake;
    errno = 0;
    switch (intake.Open(imagePath, putImage)) {
        case d88intake::Intake::Opened::kFailed:
            WriteOpenFailure(imagePath, errno);
            return 1;
        case d88intake::Intake::Opened::kOtherKind:
            return TellOtherKind(imagePath, intake.GetKind());
        case d88intake::Intake::Opened::kArchive:
            if (OpenArchiveImage(intake, imagePath, newImagePath, dryRun) != 0) {
                return 1;
            }
            imageFacts = intake.GetFileFacts();
            break;
        case d88intake::Intake::Opened::kPlain:
            imageFacts = putImage.GetFileFacts();
            break;
    }
#endif
    CollectPutFiles(putImage, forcedKind, putSet, transfer);
    putSet.timed = imageFacts.timed;
    if (putSet.count == 0 && putSet.readFailures == 0) {
        WriteMessage(kNoDiskMessage, imagePath);
        return 1;
    }
    bool present = false;
    for (int f = 0; f < putSet.count; ++f) {
        ReadDirectoryFile(putSet.files[f]);
        present = present || putSet.files[f].state != PutState::Absent;
    }
    ApplyTimes(putSet);
    FindConflicts(putSet);
    FindSharedEffects(putSet);
    FindStructureEdits(putImage, putSet);
    const bool terminal = !dryRun && StandardErrorIsTerminal();
    if (dryRun || terminal || !present) {
        FindDirectoryNames(putSet, dryRun || terminal);
    }
    ReportStale(putSet);
    ReportProblems(putSet);
    if (!present && putSet.readFailures == 0) {
        if (terminal) {
            SayDirectoryNames();
        }
        if (dryRun) {
            ListDirectoryNames(imagePath);
        }
        WriteMessage(kNothingToPutMessage);
        return 1;
    }
    const bool sound = NoneRefused(putSet) && putSet.readFailures == 0;
    if (dryRun) {
        ListFiles(putSet);
        ListDirectoryNames(imagePath);
        return sound ? 0 : 1;
    }
    if (!sound) {
        WriteMessage(kImageNotWrittenMessage);
        return 1;
    }
    if (terminal) {
        SayAbsentFiles(putSet);
        SayDirectoryNames();
        bool changed = false;
        for (int f = 0; f < putSet.count; ++f) {
            changed = changed || putSet.files[f].state == PutState::Changed;
        }
        if (!putSet.timed && changed) {
            WriteMessage(kUntimedMessage);
        }
    }
    return WriteNewImage(newImagePath);
}

}  // namespace

int RunD88Put(int argc, char** argv)
{
    SetProgramName(kPutProgramName);
    const int status = Run(argc, argv);
    // A signal held while the new image was written acts now, before the lines go.
    ReleaseSignals();
    const int finished = FinishStandardOutput(status);
    // The new image went where its name says, which the person gave: no folder to tell.
    HoldOwnConsole(false);
    return finished;
}
