// SPDX-License-Identifier: MIT
#include "put/d88put.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "d88cut_version.h"
#include "game/disk_kind.h"
#include "game/plans.h"
#include "console/command_line.h"
#include "console/entry_name.h"
#include "intake/intake.h"
#include "put/directory_file.h"
#include "put/folder_files.h"
#include "put/near_names.h"
#include "put/planned_names.h"
#include "put/put_core.h"
#include "put/put_messages.h"
#include "record/record.h"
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
// The operands from `first` on, when one of them reads as an option and names no
// file: the mistake a terminal hears in place of `wrong` (an option behind the image,
// one that d88put does not take, one that counts only alone).
bool SayMisplacedOption(char** operands, int count)
{
    for (int i = 0; i < count; ++i) {
        const char* given = operands[i];
        if (!LooksLikeOption(given) || NamesSomething(given)) {
            continue;
        }
        if (AsksAboutProgram(given)) {
            WriteMessage(kOptionAloneMessage, given);
        } else if (std::strcmp(given, "-n") == 0 || std::strcmp(given, "-f") == 0 ||
                   std::strcmp(given, "--") == 0) {
            WriteMessage(kOptionBeforeImageMessage, given);
        } else {
            WriteMessage(kUnknownOptionMessage, given);
        }
        return true;
    }
    return false;
}

// The usage line; on a terminal after what was wrong: the misplaced or unknown option
// among the operands from `first` on, else `wrong` with `argument`.
int Usage(char** argv, int argc, int first, const Message& wrong, const char* argument = nullptr)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kPutProgramName;
    if (StandardErrorIsTerminal() && !SayMisplacedOption(argv + first, argc - first)) {
        WriteMessage(wrong, argument);
    }
    WriteUsage(kPutUsageMessage, program, nullptr, nullptr);
    return 1;
}

constexpr char kHelp[] =
    "Usage: d88put [-f NAME]... d88file newd88file [DiskNo.]\n"
    "       d88put -n [-f NAME]... d88file [DiskNo.]\n"
    "       d88put --help | -h | --version\n"
    "\n"
    "Puts the files that d88cut cut from a D88 image, edited, back into a copy of it:\n"
    "each file of the plans in the current directory is compared with what d88cut\n"
    "cuts, and its edits go where d88cut cuts them from; every other byte stays.\n"
    "newd88file (written beside, then renamed) may be d88file: an image whose bytes\n"
    "would not change is then left as it stands. With -n nothing is written: each\n"
    "file is listed as unchanged, changed, stale or refused (why). d88file may be a\n"
    "zip, LZH or gzip archive of one D88 image; newd88file is then that image,\n"
    "patched, as a plain D88 file. The options come before the names; -- ends them.\n"
    "\n"
    "DiskNo., 1 to 6, is a disk of the game, not a place in the image: the image's\n"
    "first disk is taken as that game disk, as d88cut takes it, and only its files\n"
    "are put. Without one, the DiskNo. that the folder's files were cut under is\n"
    "taken.\n"
    "\n"
    "The modder's loop, round after round, with nothing to refresh:\n"
    "    d88cut game.d88                  cut the files into the current directory\n"
    "    (edit CHR1A, MUS100, ...)\n"
    "    d88put game.d88 game.d88         put the edits back; try, edit, put again\n"
    "\n"
    "The folder's record: d88cut writes .d88base beside the files, each file as it\n"
    "was cut, and a put in place updates it. A byte is an edit where the file differs\n"
    "from the record; where the file holds the record's byte, the image keeps its own\n"
    "(another folder's put, an emulator's save). A byte that the file and the image\n"
    "both changed since is refused, with the three values; -f NAME puts NAME's bytes\n"
    "there. In a folder without a record, a file that differs but is not newer than\n"
    "the image is stale and not put, and -f NAME puts it anyway. OP1 and OP2 share\n"
    "track 1, R 10 to 16. A wrong size, an unreadable or special file, a changed\n"
    "byte where the image has no sector or a header, or shared bytes that clash make\n"
    "d88put write nothing.\n"
    "\n"
    "Lines on standard output: \"putting ... NAME\", \"unchanged ... NAME\"; messages\n"
    "on standard error, in Japanese, as d88cut's (English on an English terminal).\n"
    "Exit status: 0 when the new image was written (with -n: would be); 1 otherwise.\n"
    "More in the manual page, man d88put, and in the README.\n";

// The image's time, and the names given with -f: each a planned name, each once.
d88::Image::FileFacts imageFacts;
const char* forcedNames[d88record::kMaxRecordEntries];
int forcedCount = 0;

// The folder's record, read once, and the one a put in place leaves.
d88record::Record putRecord;
std::uint8_t recordBytes[d88record::kMaxRecordBytes];

bool IsForced(const char* name)
{
    for (int i = 0; i < forcedCount; ++i) {
        if (std::strcmp(forcedNames[i], name) == 0) {
            return true;
        }
    }
    return false;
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

// The runs of bytes that the file, the record and the image each hold differently,
// after "NAME: ": "0x0010-0x0011 (16-17): cut 41 42, image 45 46, file 43 44".
void AppendBaseRuns(const PutFile& file, char* out, std::size_t room, std::size_t& length)
{
    auto add = [&](const char* format, long a, long b) {
        if (length < room) {
            const int n = std::snprintf(out + length, room - length, format, a, b);
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    };
    std::int32_t shownBytes = 0;
    for (int r = 0; r < file.baseRunCount; ++r) {
        const BaseRun& run = file.baseRuns[r];
        const long first = run.index;
        const long last = run.index + run.length - 1;
        if (r > 0) {
            add("; ", 0, 0);
        }
        if (first == last) {
            add("0x%04lX (%ld): ", first, first);
        } else {
            add("0x%04lX-", first, 0);
            add("0x%04lX ", last, 0);
            add("(%ld-%ld): ", first, last);
        }
        add("cut ", 0, 0);
        AppendHex(out, room, length, file.baseBytes, run.index, run.length);
        add(", image ", 0, 0);
        AppendHex(out, room, length, file.runBytes + file.cut.offset, run.index, run.length);
        add(", file ", 0, 0);
        AppendHex(out, room, length, file.fileBytes, run.index, run.length);
        shownBytes += run.length;
    }
    const long more = file.baseClashBytes - shownBytes;
    if (more > 0) {
        add(more == 1 ? "; %ld more byte" : "; %ld more bytes", more, 0);
    }
    if (length >= room) {
        length = room - 1;
    }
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

// What -f does beyond the plain put: under the record, the image's later bytes that the
// file's bytes replace; without it, the bytes of other files that it puts over.
void ReportForced(const PutSet& set)
{
    char detail[kDetailRoom];
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        if (!file.forced || file.state != PutState::Changed) {
            continue;
        }
        if (file.based && file.baseClashBytes > 0) {
            std::size_t length =
                static_cast<std::size_t>(std::snprintf(detail, sizeof detail, "%s: ", file.name));
            AppendBaseRuns(file, detail, sizeof detail, length);
            WriteMessage(kForcedOverMessage, detail);
        }
        for (int other = 0; other < set.count; ++other) {
            const PutFile& reached = set.files[other];
            if (other != f && !reached.based && reached.through == f && reached.throughBytes > 0) {
                std::snprintf(detail, sizeof detail, "%s: %s", file.name, reached.name);
                WriteMessage(kForcedUndoesMessage, detail);
            }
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
        if ((file.problems & kBaseConflict) != 0) {
            std::size_t length =
                static_cast<std::size_t>(std::snprintf(detail, sizeof detail, "%s: ", file.name));
            AppendBaseRuns(file, detail, sizeof detail, length);
            if (length < sizeof detail) {
                std::snprintf(detail + length, sizeof detail - length, "; -f %s", file.name);
            }
            WriteMessage(kBaseConflictMessage, detail);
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
                } else if ((file.problems & kBaseConflict) != 0) {
                    std::snprintf(reason, sizeof reason,
                                  "bytes that the image too changed since they were cut here");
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
        // Under the folder's record the file's bytes stay what they were cut as, and the
        // next put tells them from an edit: nothing to cut again.
        if (file.throughBytes > 0 && !file.based) {
            std::snprintf(detail, sizeof detail, "%s (%s)", file.name,
                          set.files[file.through].name);
            WriteMessage(kThroughMessage, detail);
        }
    }
}

// The record after a put in place: each file whose own bytes went in is recorded as it
// stands now; the others keep their entries. Written after the image, so that the record
// is never ahead of it. False, said, when it cannot be written.
bool UpdateFolderRecord(const char* imagePath)
{
    // A folder without a record starts one: every file whose bytes are now the image's
    // is recorded (those put, and those unchanged that no edit reached).
    const bool starting = putRecord.state != d88record::RecordState::Valid;
    static d88record::RecordWriter writer;
    d88record::StartRecord(writer, recordBytes);
    bool changed = false;
    for (int f = 0; f < putSet.count; ++f) {
        const PutFile& file = putSet.files[f];
        // Unchanged and reached by no edit, a file's bytes are the image's: unless the
        // folder's record knows better (a file that holds its record's bytes while the
        // image moved on is unchanged too).
        if (file.state == PutState::Changed ||
            (starting && file.state == PutState::Unchanged && file.throughBytes == 0 &&
             std::memcmp(file.fileBytes, file.runBytes + file.cut.offset,
                         static_cast<std::size_t>(file.cut.size)) == 0)) {
            const int slot = (file.kind - kFirstDiskKind) * kMaxPlanFiles + file.order;
            d88record::PutEntry(writer, slot, file.kind, putSet.forcedKind, file.fileBytes,
                                file.cut.size);
            changed = true;
        }
    }
    if (!changed || SameFiles(d88record::kRecordName, imagePath)) {
        return true;
    }
    if (!starting) {
        d88record::KeepOtherEntries(writer, putRecord);
    }
    const std::size_t size = d88record::FinishRecord(writer);
    if (!ReplaceOutputFile(d88record::kRecordName, recordBytes, static_cast<std::int32_t>(size),
                           true)) {
        WriteMessage(kRecordNotUpdatedMessage, d88record::kRecordName);
        return false;
    }
    return true;
}

// The names of the files in `state` (and, for Unchanged, reached through another),
// counted: "2 (OP1 CHR1A)"; false when there are none.
bool CountNames(const PutSet& set, PutState state, bool through, char* out, std::size_t room)
{
    int count = 0;
    std::size_t length = 0;
    char names[kDetailRoom];
    names[0] = '\0';
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        if (file.state != state || (through && file.throughBytes == 0)) {
            continue;
        }
        ++count;
        if (length < sizeof names) {
            const int n = std::snprintf(names + length, sizeof names - length,
                                        length == 0 ? "%s" : " %s", file.name);
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    }
    std::snprintf(out, room, "%d (%s)", count, names);
    return count > 0;
}

// On a terminal, after the per-file lines: one line of what the put did.
void SaySummary(const PutSet& set, const char* image, SummaryPart outcome)
{
    if (!StandardErrorIsTerminal()) {
        return;
    }
    const TextEncoding encoding = StandardErrorEncoding();
    const MessageLanguage language = StandardErrorLanguage();
    char line[2 * kDetailRoom];
    char names[kDetailRoom];
    std::size_t length = 0;
    auto add = [&](SummaryPart part, const char* argument) {
        if (length < sizeof line) {
            const int n =
                std::snprintf(line + length, sizeof line - length, length == 0 ? "" : ", ");
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
        if (length < sizeof line) {
            const int n =
                std::snprintf(line + length, sizeof line - length,
                              MessageFormat(kSummaryParts[part], encoding, language), argument);
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    };
    add(outcome, image);
    if (CountNames(set, PutState::Changed, false, names, sizeof names)) {
        add(kSummaryPut, names);
    }
    if (CountNames(set, PutState::Unchanged, true, names, sizeof names)) {
        add(kSummaryThrough, names);
    }
    if (CountNames(set, PutState::Refused, false, names, sizeof names)) {
        add(kSummaryRefused, names);
    }
    if (CountNames(set, PutState::Stale, false, names, sizeof names)) {
        add(kSummaryStale, names);
    }
    WriteMessage(kSummaryMessage, line);
}

int WriteNewImage(const char* path, const char* imagePath, bool inPlace)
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
    // In place, an image whose bytes would not change is left as it stands: its file,
    // its time and every byte.
    if (inPlace && putSet.editCount == 0) {
        putImage.Close();
        // A folder without a record starts one all the same.
        const bool recorded =
            putRecord.state == d88record::RecordState::Valid || UpdateFolderRecord(imagePath);
        SaySummary(putSet, path, kSummaryLeft);
        return recorded ? 0 : 1;
    }
    PatchedImage image = {&putImage, &putSet, putImage.GetImageSize(), 0, false};
    const PathWrite result =
        ReplaceFileAtPath(path, kPutProgramName, {NextPatchedPiece, &image}, true);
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
    const bool recorded = !inPlace || UpdateFolderRecord(imagePath);
    SaySummary(putSet, path, kSummaryWritten);
    return recorded ? 0 : 1;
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
                 KindPhrase(kind, StandardErrorReader()));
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
                    FormDamage(entryReport.entry, entryReport.damage, StandardErrorReader(), why,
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
    // The options, before the names: -n once, -f NAME any number of times, each NAME
    // one of the game's files (given twice, it counts once).
    bool dryRun = false;
    forcedCount = 0;
    int next = 1;
    for (; next < argc; ++next) {
        if (std::strcmp(argv[next], "-n") == 0 && !dryRun) {
            dryRun = true;
        } else if (std::strcmp(argv[next], "--") == 0) {
            ++next;  // the end of the options: the names stand behind it
            break;
        } else if (std::strcmp(argv[next], "-f") == 0 && next + 1 < argc) {
            const char* name = argv[++next];
            if (d88record::PlanSlot(name) < 0) {
                const char* near = PlannedNameNear(name);
                const Message& wrong =
                    near != nullptr ? kForcedNearMessage : kForcedNotPlannedMessage;
                // Said into pipes too: the usage line alone would not say which name.
                WriteMessage(wrong, name, near);
                const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kPutProgramName;
                WriteUsage(kPutUsageMessage, program, nullptr, nullptr);
                return 1;
            }
            if (!IsForced(name)) {
                forcedNames[forcedCount++] = name;
            }
        } else {
            break;
        }
    }
    const int names = argc - next;
    const bool ended = next > 1 && std::strcmp(argv[next - 1], "--") == 0;
    if (names < 1) {
        return Usage(argv, argc, next, kNoImageMessage);
    }
    // An option behind the image where no file has that name: a mistake of the command
    // line, never the name of a new image to write. One in the image's place, on a
    // terminal (into pipes the open failure says what it always said).
    for (int i = next; i < argc && !ended; ++i) {
        if (LooksLikeOption(argv[i]) && !NamesSomething(argv[i]) &&
            (i > next || StandardErrorIsTerminal())) {
            return Usage(argv, argc, next, kPutTooManyArgumentsMessage);
        }
    }
    if (!dryRun && names < 2) {
        return Usage(argv, argc, next, kNoNewImageMessage);
    }
    if (names > (dryRun ? 2 : 3)) {
        return Usage(argv, argc, next, kPutTooManyArgumentsMessage);
    }
    const char* imagePath = argv[next];
    const char* newImagePath = dryRun ? nullptr : argv[next + 1];
    const char* diskArgument = names == (dryRun ? 2 : 3) ? argv[argc - 1] : nullptr;
    // Only the first character of DiskNo. counts, as for d88cut.
    int forcedKind = 0;
    if (diskArgument != nullptr) {
        forcedKind = diskArgument[0] - '0';
        if (forcedKind < kFirstDiskKind || forcedKind > kLastDiskKind) {
            return Usage(argv, argc, next,
                         dryRun && names == 2 ? kDryRunNoNewImageMessage : kBadDiskNoMessage,
                         diskArgument);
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
    // NEWIMAGE that is one of the folder's files of the game, or its record, would lose
    // what the put reads: refused before anything is read.
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    if (newImagePath != nullptr && !WritesToStandardOutput(newImagePath) &&
        IdentityOf(newImagePath, device, inode)) {
        bool input = IsSameFile(d88record::kRecordName, device, inode);
        for (int kind = kFirstDiskKind; kind <= kLastDiskKind && !input; ++kind) {
            PlanRoom room;
            for (const Cut* cut = ListPlan(kind, room); cut->name != nullptr && !input; ++cut) {
                input = IsSameFile(cut->name, device, inode);
            }
        }
        if (input) {
            WriteMessage(kNewImageIsInputMessage, newImagePath);
            return 1;
        }
    }
    // The folder's record, read once. Without a DiskNo., the one that every entry was
    // cut under is taken.
    ReadFolderRecord(imagePath, putRecord, recordBytes, sizeof recordBytes);
    const bool terminal = !dryRun && StandardErrorIsTerminal();
    if (putRecord.state == d88record::RecordState::Damaged) {
        WriteMessage(kRecordDamagedPutMessage, d88record::kRecordName);
    }
    if (forcedKind == 0 && putRecord.state == d88record::RecordState::Valid &&
        d88record::CommonDiskNo(putRecord) != 0) {
        forcedKind = d88record::CommonDiskNo(putRecord);
        if (StandardErrorIsTerminal()) {
            char number[4];
            std::snprintf(number, sizeof number, "%d", forcedKind);
            WriteMessage(kFollowedDiskNoMessage, number, d88record::kRecordName);
        }
    }
    CollectPutFiles(putImage, forcedKind, putSet, transfer);
    putSet.timed = imageFacts.timed;
    if (forcedKind != 0 && StandardErrorIsTerminal() && putSet.count > 0 &&
        putSet.files[0].disk == 0) {
        char number[4];
        std::snprintf(number, sizeof number, "%d", forcedKind);
        const DiskKindName& disk = kDiskKinds[forcedKind];
        const TextEncoding encoding = StandardErrorEncoding();
        const char* name = StandardErrorLanguage() == MessageLanguage::English ? disk.english
                           : encoding == TextEncoding::ShiftJis                ? disk.shiftJis
                                                                               : disk.utf8;
        WriteMessage(kPutTakenAsMessage, name, number);
    }
    if (putSet.count == 0 && putSet.readFailures == 0) {
        WriteMessage(kNoDiskMessage, imagePath);
        return 1;
    }
    bool present = false;
    for (int f = 0; f < putSet.count; ++f) {
        ReadFolderFile(putSet.files[f], imageFacts, putRecord, putSet.forcedKind,
                       IsForced(putSet.files[f].name));
        present = present || putSet.files[f].state != PutState::Absent;
    }
    ApplyTimes(putSet);
    FindConflicts(putSet);
    FindSharedEffects(putSet);
    FindStructureEdits(putImage, putSet);
    if (dryRun || terminal || !present) {
        FindDirectoryNames(putSet, dryRun || terminal);
    }
    ReportStale(putSet);
    ReportProblems(putSet);
    ReportForced(putSet);
    // Files judged by their times: a person hears why, and how the folder gets a record.
    bool timedFiles = false;
    for (int f = 0; f < putSet.count; ++f) {
        timedFiles =
            timedFiles || (putSet.files[f].state != PutState::Absent && !putSet.files[f].based);
    }
    if (StandardErrorIsTerminal() && timedFiles && putSet.timed &&
        putRecord.state == d88record::RecordState::Absent) {
        char twice[2 * kDetailRoom];
        std::snprintf(twice, sizeof twice, "d88put %s %s", imagePath, imagePath);
        WriteMessage(kNoRecordMessage, d88record::kRecordName, twice);
    }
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
        SaySummary(putSet, imagePath, kSummaryNothing);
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
    // In place: NEWIMAGE is the image itself, by whatever name.
    const bool inPlace =
        !WritesToStandardOutput(newImagePath) && SameFiles(newImagePath, imagePath);
    return WriteNewImage(newImagePath, imagePath, inPlace);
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
