// SPDX-License-Identifier: MIT
// The command: reads a patch (a zip of NAME.bps parts, or one NAME.bps), cuts the files
// of an image in memory as d88cut cuts them, checks each part's source against its cut
// file and puts the targets back through d88put's core, each part's source the record
// of the file, so that only the files' data bytes change; or, with --make, cuts an
// original and an edited image (or takes the folder's files by d88put's rules) and
// writes one BPS for each file that differs.
#include "patch/d88patch.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "console/entry_name.h"
#include "d88cut_version.h"
#include "game/disk_kind.h"
#include "game/plans.h"
#include "intake/intake.h"
#include "patch/bps.h"
#include "patch/patch_box.h"
#include "patch/patch_messages.h"
#include "put/directory_file.h"
#include "put/folder_files.h"
#include "put/put_core.h"
#include "record/record.h"
#include "tool/output_file.h"

namespace {

using d88patch::BpsFault;
using d88patch::BpsHeader;

// The reader and the sets of files are large for a stack: kept for the process.
d88::Image::TrackIndex trackIndex;
d88::Image image(trackIndex);
PutSet putSet;    // the image to patch, or the original
PutSet editSet;   // the edited image, or the original as the folder's files leave it
std::uint8_t transfer[kLongestRunBytes];

constexpr std::size_t kDetailRoom = 400;

// snprintf into a message's detail, cut short where it does not fit.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
void Format(char* out, std::size_t room, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(out, room, format, arguments);
    va_end(arguments);
}

// The patch file and its parts' bytes. A patch of the game's files is a few KiB a
// file; the room lets one of a whole image be read far enough to be told as such.
constexpr std::size_t kMaxPatchBytes = 16u << 20;
std::uint8_t patchBytes[kMaxPatchBytes];
std::uint8_t partPool[kMaxPatchBytes];

struct Part {
    char name[8];
    int kind;
    std::int32_t size;  // the game file's planned size
    const std::uint8_t* bytes;
    std::size_t length;
    BpsHeader header;
};
Part parts[d88patch::kMaxParts];
int partCount = 0;

constexpr char kHelp[] =
    "Usage: d88patch PATCH d88file newd88file [DiskNo.]\n"
    "       d88patch -n PATCH d88file [DiskNo.]\n"
    "       d88patch --make PATCH original.d88 [edited.d88]\n"
    "       d88patch --help | -h | --version\n"
    "\n"
    "A patch of the game's files, not of one image: a zip of one BPS per changed\n"
    "file (OP1.bps, CHR1A.bps, ...) and patch.txt, which says what it changes and\n"
    "what it applies to. It fits any copy whose files are the original's, whatever\n"
    "the copy's layout: headers, names, write-protect, the order of the disks and\n"
    "padding stay as they are, and only the files' data bytes change.\n"
    "\n"
    "A translator:\n"
    "    d88patch --make my.zip game.d88 edited.d88   each file that differs\n"
    "    d88patch --make my.zip game.d88              or the folder's edited files\n"
    "    unzip -p my.zip patch.txt                    what it changes, what it fits\n"
    "A player:\n"
    "    d88patch -n my.zip game.d88                  checks, writes nothing\n"
    "    d88patch my.zip game.d88 new.d88             game.d88 may be an archive\n"
    "    d88patch my.zip new.d88 again.d88            says \"already patched\"\n"
    "\n"
    "Each part's source is checked (size and CRC-32) against the file as d88cut\n"
    "cuts it from the copy, and the parts go in through d88put's rules, all or\n"
    "none. A wrong copy, a damaged patch, parts that disagree on a shared byte, a\n"
    "name that is no game file, or a patch of a whole image (BPS, IPS, UPS,\n"
    "xdelta, PPF) write nothing, with what is wrong and what to do. PATCH may be\n"
    "one NAME.bps, made by any BPS patcher from a cut file.\n"
    "\n"
    "DiskNo., 1 to 6, takes the image's first disk as that game disk, as d88cut\n"
    "does. Lines on standard output: \"patching ... NAME\", \"already ... NAME\",\n"
    "\"part ... NAME\"; messages on standard error, in Japanese (English on an\n"
    "English terminal). Exit status: 0 when the new image or the patch was written\n"
    "(with -n: would be); 1 otherwise. More in the manual page, man d88patch.\n";

int Usage(char** argv, int argc, const Message& wrong)
{
    const char* program = argc > 0 && argv[0] != nullptr ? argv[0] : kPatchProgramName;
    WriteUsage(kPatchUsageMessage, program, &wrong, nullptr);
    return 1;
}

// The disk's name for the reader of standard error.
const char* DiskName(int kind)
{
    const DiskKindName& disk = kDiskKinds[kind];
    if (StandardErrorLanguage() == MessageLanguage::English) {
        return disk.english;
    }
    return StandardErrorEncoding() == TextEncoding::ShiftJis ? disk.shiftJis : disk.utf8;
}

// ---- The patch ------------------------------------------------------------------

// Reads a whole file into `out`; its size, or -1 when it cannot be read or is larger
// than `room`.
std::int64_t ReadWholeFile(const char* path, std::uint8_t* out, std::size_t room)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return -1;
    }
    const std::size_t got = std::fread(out, 1, room, file);
    const bool failed = std::ferror(file) != 0;
    const bool more = got == room && std::fgetc(file) != EOF;
    std::fclose(file);
    return failed || more ? -1 : static_cast<std::int64_t>(got);
}

// Judges one part's bytes, named `shown` in messages: a BPS of a game file that is
// sound, or said why not. `name` is the game file's; `kind` and `size` its plan's.
bool TakePart(const char* patchPath, const char* shown, const char* name, int kind,
              std::int32_t size, const std::uint8_t* bytes, std::size_t length)
{
    char detail[kDetailRoom];
    const d88patch::Foreign foreign = d88patch::TellForeign(bytes, length);
    if (foreign != d88patch::Foreign::kNone) {
        WriteMessage(kForeignPatchMessage, shown, d88patch::ForeignName(foreign));
        return false;
    }
    BpsHeader header;
    const BpsFault fault = d88patch::ReadBpsHeader(bytes, length, kLongestRunBytes, header);
    switch (fault) {
        case BpsFault::kNone:
            break;
        case BpsFault::kNotBps:
            WriteMessage(kNotAPatchMessage, shown);
            return false;
        case BpsFault::kLarge:
            Format(detail, sizeof detail, "%llu bytes, CRC-32 %08lX",
                          static_cast<unsigned long long>(header.sourceSize),
                          static_cast<unsigned long>(header.sourceCrc));
            WriteMessage(kImagePatchMessage, shown, detail);
            return false;
        default:
            Format(detail, sizeof detail, "%s", d88patch::BpsFaultText(fault));
            WriteMessage(kDamagedPatchMessage, shown, detail);
            return false;
    }
    if (header.targetSize != static_cast<std::uint64_t>(size)) {
        Format(detail, sizeof detail, "%llu / %ld",
                      static_cast<unsigned long long>(header.targetSize), static_cast<long>(size));
        WriteMessage(kWrongTargetSizeMessage, shown, detail);
        return false;
    }
    for (int i = 0; i < partCount; ++i) {
        if (std::strcmp(parts[i].name, name) == 0) {
            Format(detail, sizeof detail, "%s: %s", patchPath, name);
            WriteMessage(kPartTwiceMessage, detail);
            return false;
        }
    }
    Part& part = parts[partCount++];
    std::memcpy(part.name, name, sizeof part.name);
    part.kind = kind;
    part.size = size;
    part.bytes = bytes;
    part.length = length;
    part.header = header;
    return true;
}

d88archive::Archive patchArchive;
d88archive::Entry patchEntry;

// Says that the patch's entry could not be taken out, and why.
void SayDamagedPatch(const char* shown, const d88archive::Entry& entry,
                     const d88archive::Extraction& extraction)
{
    WriteMessage(kDamagedPatchMessage, shown,
                 DamagePhrase(entry.state == d88archive::EntryState::kReadable
                                  ? extraction.damage
                                  : d88archive::Damage::kNotReadable,
                              StandardErrorReader()));
}

// The zip's parts, each entry judged by its name, then extracted and judged by its bytes.
bool ReadPatchZip(const char* path)
{
    if (!patchArchive.OpenPath(path)) {
        WriteMessage(kDamagedPatchMessage, path, PhraseText(kZipNotOpenedPhrase));
        return false;
    }
    char shown[4 * d88archive::kMaxNameBytes + 1];
    char both[sizeof shown + kDetailRoom];
    std::size_t used = 0;
    bool sound = true;
    while (patchArchive.Next(patchEntry)) {
        FormEntryName(patchEntry, shown, sizeof shown);
        Format(both, sizeof both, "%s: %s", path, shown);
        const bool text = patchEntry.nameLength == static_cast<std::int32_t>(std::strlen(
                                                       d88patch::kPatchTextName)) &&
                          std::memcmp(patchEntry.name, d88patch::kPatchTextName,
                                      std::strlen(d88patch::kPatchTextName)) == 0;
        if (text) {
            // Not read, but checked as every entry is: a damaged zip is not applied.
            d88archive::Extraction extraction;
            std::FILE* file = patchEntry.state == d88archive::EntryState::kReadable
                                  ? patchArchive.Extract(patchEntry, extraction)
                                  : nullptr;
            if (file == nullptr) {
                SayDamagedPatch(both, patchEntry, extraction);
                sound = false;
            } else {
                std::fclose(file);
            }
            continue;
        }
        char name[8];
        std::int32_t size = 0;
        int kind = 0;
        if (patchEntry.nameCut ||
            !d88patch::PartName(patchEntry.name, patchEntry.nameLength, name, &size, &kind)) {
            WriteMessage(kNotGameFileMessage, both);
            sound = false;
            continue;
        }
        d88archive::Extraction extraction;
        std::FILE* file = patchEntry.state == d88archive::EntryState::kReadable
                              ? patchArchive.Extract(patchEntry, extraction)
                              : nullptr;
        if (file == nullptr) {
            SayDamagedPatch(both, patchEntry, extraction);
            sound = false;
            continue;
        }
        const std::size_t got = std::fread(partPool + used, 1, kMaxPatchBytes - used, file);
        const bool failed = std::ferror(file) != 0 || (used + got == kMaxPatchBytes);
        std::fclose(file);
        if (failed) {
            WriteMessage(kPatchUnreadableMessage, both);
            sound = false;
            continue;
        }
        if (!TakePart(path, both, name, kind, size, partPool + used, got)) {
            sound = false;
        }
        used += got;
    }
    const d88archive::Listing& listing = patchArchive.GetListing();
    patchArchive.Close();
    if (listing.recovered || listing.cutShort) {
        WriteMessage(kDamagedPatchMessage, path, PhraseText(kZipDirectoryDamagedPhrase));
        return false;
    }
    if (sound && partCount == 0) {
        WriteMessage(kEmptyPatchMessage, path);
        return false;
    }
    return sound;
}

// The patch at `path`: its parts in `parts`, or false, said why.
bool ReadPatch(const char* path)
{
    partCount = 0;
    const std::int64_t size = ReadWholeFile(path, patchBytes, sizeof patchBytes);
    if (size < 0) {
        WriteMessage(kPatchUnreadableMessage, path);
        return false;
    }
    const std::size_t length = static_cast<std::size_t>(size);
    if (length >= 4 && patchBytes[0] == 'P' && patchBytes[1] == 'K') {
        return ReadPatchZip(path);
    }
    if (length >= 4 && std::memcmp(patchBytes, "BPS1", 4) == 0) {
        // A part alone is named after its file: the name's last part, NAME.bps.
        const char* base = path;
        for (const char* p = path; *p != '\0'; ++p) {
            if (*p == '/' || *p == '\\') {
                base = p + 1;
            }
        }
        char name[8];
        std::int32_t planned = 0;
        int kind = 0;
        if (!d88patch::PartName(reinterpret_cast<const std::uint8_t*>(base),
                                static_cast<std::int32_t>(std::strlen(base)), name, &planned,
                                &kind)) {
            // A BPS of a whole image says so before its name is questioned.
            BpsHeader header;
            if (d88patch::ReadBpsHeader(patchBytes, length, kLongestRunBytes, header) ==
                BpsFault::kLarge) {
                char detail[kDetailRoom];
                Format(detail, sizeof detail, "%llu bytes, CRC-32 %08lX",
                              static_cast<unsigned long long>(header.sourceSize),
                              static_cast<unsigned long>(header.sourceCrc));
                WriteMessage(kImagePatchMessage, path, detail);
                return false;
            }
            WriteMessage(kNotGameFileMessage, path);
            return false;
        }
        return TakePart(path, path, name, kind, planned, patchBytes, length);
    }
    const d88patch::Foreign foreign = d88patch::TellForeign(patchBytes, length);
    if (foreign != d88patch::Foreign::kNone) {
        WriteMessage(kForeignPatchMessage, path, d88patch::ForeignName(foreign));
        return false;
    }
    WriteMessage(kNotAPatchMessage, path);
    return false;
}

// ---- Images ---------------------------------------------------------------------

// Opens the one D88 image that `path` is or holds in `reader`: 0, or 1 with what is
// wrong said. An archive is looked through first (one image, every entry readable),
// then opened again up to its image.
d88intake::Intake survey;
d88intake::Intake intake;
d88intake::EntryReport report;

int OpenOneImage(const char* path, d88::Image& reader)
{
    errno = 0;
    switch (survey.Open(path, reader)) {
        case d88intake::Intake::Opened::kFailed:
            WriteOpenFailure(path, errno);
            return 1;
        case d88intake::Intake::Opened::kOtherKind:
            WriteMessage(kNoPatchImageMessage, path);
            return 1;
        case d88intake::Intake::Opened::kPlain:
            return 0;
        case d88intake::Intake::Opened::kArchive:
            break;
    }
    while (survey.Next(report)) {
        if (report.verdict == d88intake::Verdict::kImage) {
            reader.Close();
        }
    }
    if (survey.EntriesFailed() > 0 || survey.ListingIncomplete()) {
        WriteMessage(kImageReadFailedMessage);
        return 1;
    }
    if (survey.ImagesFound() == 0) {
        WriteMessage(kNoPatchImageMessage, path);
        return 1;
    }
    if (survey.ImagesFound() > 1) {
        WriteMessage(kSeveralPatchImagesMessage, path);
        return 1;
    }
    errno = 0;
    if (intake.Open(path, reader) != d88intake::Intake::Opened::kArchive) {
        WriteMessage(kImageReadFailedMessage);
        return 1;
    }
    while (intake.Next(report)) {
        if (report.verdict == d88intake::Verdict::kImage) {
            return 0;
        }
    }
    WriteMessage(kImageReadFailedMessage);
    return 1;
}

// Cuts the files of the image at `path` into `set`: 0, or 1 said.
int CollectImage(const char* path, int forcedKind, PutSet& set)
{
    if (OpenOneImage(path, image) != 0) {
        return 1;
    }
    CollectPutFiles(image, forcedKind, set, transfer);
    if (set.count == 0) {
        if (set.readFailures == 0) {
            WriteMessage(kNoPatchImageMessage, path);
        }
        return 1;
    }
    if (set.readFailures > 0) {
        return 1;
    }
    return 0;
}

const std::uint8_t* CutOf(const PutFile& file)
{
    return file.runBytes + file.cut.offset;
}

// The file of `set` at `name`, or null.
PutFile* FindFile(PutSet& set, const char* name)
{
    for (int f = 0; f < set.count; ++f) {
        if (std::strcmp(set.files[f].name, name) == 0) {
            return &set.files[f];
        }
    }
    return nullptr;
}

// Says every refusal of the put's judgement, in the order of the files.
void ReportRefusals(const PutSet& set)
{
    char detail[kDetailRoom];
    char sectors[360];
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        for (int other = f + 1; other < set.count; ++other) {
            if (set.conflictSectors[f][other] != 0) {
                FormatSectors(file, set.conflictSectors[f][other], sectors, sizeof sectors);
                Format(detail, sizeof detail, "%s, %s: %s", file.name,
                              set.files[other].name, sectors);
                WriteMessage(kPartsDisagreeMessage, detail);
            }
        }
        const unsigned others = file.problems & ~static_cast<unsigned>(kConflict);
        if (others == 0) {
            continue;
        }
        const char* why = (others & kWrongSize) != 0      ? "its size is not the game file's"
                          : (others & kNotRegular) != 0   ? "not a regular file"
                          : (others & kUnreadable) != 0   ? "it cannot be read"
                          : (others & kOutsideImage) != 0 ? "changed bytes where the image has none"
                          : (others & kOnStructure) != 0  ? "changed bytes on the image's structure"
                          : (others & kBaseConflict) != 0
                              ? "bytes that the image too changed since they were cut here"
                              : "it changes bytes that an older file keeps";
        WriteMessage(kEditRefusedMessage, file.name, why);
    }
}

// A block of memory as the output file's source: all of it, once.
struct Block {
    const std::uint8_t* bytes;
    std::size_t size;
    bool given;
};

std::int64_t NextOfBlock(void* context, const std::uint8_t*& piece)
{
    Block& block = *static_cast<Block*>(context);
    if (block.given) {
        return 0;
    }
    block.given = true;
    piece = block.bytes;
    return static_cast<std::int64_t>(block.size);
}

// True when the path to write is one of the inputs, said.
bool IsAnInput(const char* output, const char* a, const char* b)
{
    if ((a != nullptr && SameFiles(output, a)) || (b != nullptr && SameFiles(output, b))) {
        WriteMessage(kOutputIsInputMessage, output);
        return true;
    }
    return false;
}

// ---- Apply ----------------------------------------------------------------------

std::uint8_t target[kLongestRunBytes];

int Apply(const char* patchPath, const char* imagePath, const char* newPath, int forcedKind)
{
    if (newPath != nullptr && IsAnInput(newPath, imagePath, patchPath)) {
        return 1;
    }
    if (!ReadPatch(patchPath)) {
        return 1;
    }
    if (CollectImage(imagePath, forcedKind, putSet) != 0) {
        WriteMessage(kNotPatchedMessage);
        return 1;
    }
    putSet.timed = false;
    putSet.forcedKind = forcedKind;
    bool sound = true;
    bool already[d88patch::kMaxParts] = {};
    char detail[kDetailRoom];
    for (int p = 0; p < partCount; ++p) {
        const Part& part = parts[p];
        PutFile* file = FindFile(putSet, part.name);
        if (file == nullptr) {
            WriteMessage(kDiskInNoImageMessage, part.name, DiskName(part.kind));
            sound = false;
            continue;
        }
        const std::uint8_t* cut = CutOf(*file);
        const BpsFault fault = d88patch::ApplyBps(part.bytes, part.header, cut, file->cut.size, target);
        if (fault == BpsFault::kNone) {
            std::memcpy(file->fileBytes, target, static_cast<std::size_t>(file->cut.size));
            file->based = true;
            std::memcpy(file->baseBytes, cut, static_cast<std::size_t>(file->cut.size));
            JudgeFile(*file, file->cut.size);
            continue;
        }
        const std::uint32_t crc = d88patch::Crc32Of(cut, static_cast<std::size_t>(file->cut.size));
        if (fault == BpsFault::kSourceSize || fault == BpsFault::kSourceCrc) {
            if (part.header.targetSize == static_cast<std::uint64_t>(file->cut.size) &&
                crc == part.header.targetCrc) {
                already[p] = true;
                continue;
            }
            char named[kDetailRoom];
            Format(named, sizeof named, "%s of %s", part.name, imagePath);
            Format(detail, sizeof detail, "CRC-32 %08lX, the patch expects %08lX",
                          static_cast<unsigned long>(crc),
                          static_cast<unsigned long>(part.header.sourceCrc));
            WriteMessage(kWrongSourceMessage, named, detail);
            if (file->errorMarked || file->got < file->cut.offset + file->cut.size) {
                Format(detail, sizeof detail, "d88info %s", imagePath);
                WriteMessage(kWrongSourceSectorsMessage, part.name, detail);
            }
        } else {
            Format(detail, sizeof detail, "%s.bps", part.name);
            WriteMessage(kDamagedPatchMessage, detail, d88patch::BpsFaultText(fault));
        }
        sound = false;
    }
    if (sound) {
        FindConflicts(putSet);
        FindSharedEffects(putSet);
        FindStructureEdits(image, putSet);
        ReportRefusals(putSet);
        sound = NoneRefused(putSet) && putSet.readFailures == 0;
    }
    if (!sound) {
        image.Close();
        WriteMessage(kNotPatchedMessage);
        return 1;
    }
    bool changes = false;
    std::FILE* lines = newPath != nullptr && WritesToStandardOutput(newPath) ? stderr : stdout;
    for (int p = 0; p < partCount; ++p) {
        const PutFile* file = FindFile(putSet, parts[p].name);
        if (already[p] || file->state == PutState::Unchanged) {
            std::fprintf(lines, kAlreadyLine, parts[p].name);
        } else if (newPath == nullptr) {
            std::fprintf(lines, kWouldPatchLine, parts[p].name, static_cast<long>(file->changedBytes));
            changes = true;
        } else {
            std::fprintf(lines, kPatchingLine, parts[p].name);
            changes = true;
        }
    }
    std::fflush(lines);
    if (!changes) {
        WriteMessage(kAlreadyPatchedMessage, imagePath);
    }
    if (newPath == nullptr) {
        image.Close();
        return 0;
    }
    PatchedImage patched = {&image, &putSet, image.GetImageSize(), 0, false};
    const PathWrite result =
        ReplaceFileAtPath(newPath, kPatchProgramName, {NextPatchedPiece, &patched}, true);
    image.Close();
    if (result != PathWrite::Written) {
        if (patched.failed) {
            WriteMessage(kImageReadFailedMessage);
        }
        WriteMessage(kOutputWriteFailedMessage, newPath);
        return 1;
    }
    return 0;
}

// ---- Make -----------------------------------------------------------------------

// The folder's files as d88put judges them, against the original in `putSet`: each
// read, its record entry (when the folder has one that counts) its base.
d88record::Record folderRecord;
std::uint8_t recordBytes[d88record::kMaxRecordBytes];

void ReadFolderFiles(const char* originalPath)
{
    ReadFolderRecord(originalPath, folderRecord, recordBytes, sizeof recordBytes);
    const d88::Image::FileFacts& facts = image.GetFileFacts();
    putSet.timed = facts.timed;
    for (int f = 0; f < putSet.count; ++f) {
        ReadFolderFile(putSet.files[f], facts, folderRecord, putSet.forcedKind, false);
    }
    ApplyTimes(putSet);
    // A stale file is not put, as d88put puts none: said, and left out of the patch.
    for (int f = 0; f < putSet.count; ++f) {
        if (putSet.files[f].state == PutState::Stale) {
            WriteMessage(kEditRefusedMessage, putSet.files[f].name,
                         "not newer than the image, in a folder without a record of its cut");
        }
    }
}

// The original as the put of the folder's files leaves it, cut into `editSet`: the
// patched image streamed into a scratch file that a second reader takes.
d88::Image::TrackIndex editIndex;
d88::Image edited(editIndex);

int CutPutResult()
{
    std::FILE* scratch = d88::OpenScratchFile();
    if (scratch == nullptr) {
        WriteMessage(kOutputWriteFailedMessage, PhraseText(kScratchFilePhrase));
        return 1;
    }
    PatchedImage patched = {&image, &putSet, image.GetImageSize(), 0, false};
    const std::uint8_t* bytes = nullptr;
    for (;;) {
        const std::int64_t got = NextPatchedPiece(&patched, bytes);
        if (got <= 0) {
            if (got < 0) {
                std::fclose(scratch);
                WriteMessage(kImageReadFailedMessage);
                return 1;
            }
            break;
        }
        if (std::fwrite(bytes, 1, static_cast<std::size_t>(got), scratch) !=
            static_cast<std::size_t>(got)) {
            std::fclose(scratch);
            WriteMessage(kOutputWriteFailedMessage, PhraseText(kScratchFilePhrase));
            return 1;
        }
    }
    if (std::fflush(scratch) != 0 || std::fseek(scratch, 0, SEEK_SET) != 0 ||
        !edited.OpenStream(scratch)) {
        WriteMessage(kImageReadFailedMessage);
        return 1;
    }
    CollectPutFiles(edited, putSet.forcedKind, editSet, transfer);
    edited.Close();
    return editSet.readFailures > 0 ? 1 : 0;
}

std::uint8_t bpsPool[d88patch::kMaxParts * d88patch::MaxBpsBytes(kLongestRunBytes)];
std::uint8_t patchText[16 * 1024];
std::uint8_t zipBytes[sizeof bpsPool + sizeof patchText + d88patch::ZipOverhead(d88patch::kMaxParts + 1) +
                      2 * (d88patch::kMaxParts + 1) * 16];
char entryNames[d88patch::kMaxParts][16];

int Make(const char* patchPath, const char* originalPath, const char* editedPath)
{
    if (IsAnInput(patchPath, originalPath, editedPath)) {
        return 1;
    }
    const int forcedKind = 0;
    if (editedPath != nullptr) {
        if (CollectImage(editedPath, forcedKind, editSet) != 0) {
            WriteMessage(kPatchNotWrittenMessage);
            return 1;
        }
        image.Close();
    }
    if (CollectImage(originalPath, forcedKind, putSet) != 0) {
        WriteMessage(kPatchNotWrittenMessage);
        return 1;
    }
    putSet.forcedKind = forcedKind;
    bool sound = true;
    if (editedPath != nullptr) {
        // Each file of either image must be in the other; the edited file is judged as
        // d88put judges a file whose record is the original's cut.
        putSet.timed = false;
        for (int f = 0; f < editSet.count; ++f) {
            if (FindFile(putSet, editSet.files[f].name) == nullptr) {
                WriteMessage(kFileOnlyInMessage, editSet.files[f].name, editedPath, originalPath);
                sound = false;
            }
        }
        for (int f = 0; f < putSet.count; ++f) {
            PutFile& file = putSet.files[f];
            const PutFile* other = FindFile(editSet, file.name);
            if (other == nullptr) {
                WriteMessage(kFileOnlyInMessage, file.name, originalPath, editedPath);
                sound = false;
                continue;
            }
            std::memcpy(file.fileBytes, CutOf(*other), static_cast<std::size_t>(file.cut.size));
            file.based = true;
            std::memcpy(file.baseBytes, CutOf(file), static_cast<std::size_t>(file.cut.size));
            JudgeFile(file, file.cut.size);
        }
    } else {
        ReadFolderFiles(originalPath);
    }
    if (sound) {
        FindConflicts(putSet);
        // From the folder, the parts are what the put would make, with every check of
        // it. From two images, the edited files need only agree where they share
        // bytes: the copy that the patch is applied to is checked for its own
        // structure then, and the original's walk of it would cost the make more than
        // both cuts.
        if (editedPath == nullptr) {
            FindSharedEffects(putSet);
            FindStructureEdits(image, putSet);
        }
        ReportRefusals(putSet);
        sound = NoneRefused(putSet) && putSet.readFailures == 0;
    }
    if (sound && editedPath == nullptr) {
        sound = CutPutResult() == 0;
    }
    image.Close();
    if (!sound) {
        WriteMessage(kPatchNotWrittenMessage);
        return 1;
    }
    // The parts: each file whose cut from the result differs from its cut from the
    // original, in the plans' order.
    d88patch::PartFacts facts[d88patch::kMaxParts];
    d88patch::ZipEntry entries[d88patch::kMaxParts + 1];
    int count = 0;
    std::size_t used = 0;
    for (int f = 0; f < putSet.count && count < d88patch::kMaxParts; ++f) {
        const PutFile& file = putSet.files[f];
        const PutFile* result = FindFile(editSet, file.name);
        if (result == nullptr) {
            continue;
        }
        const std::uint8_t* source = CutOf(file);
        const std::uint8_t* edit = CutOf(*result);
        std::int32_t changed = 0;
        for (std::int32_t i = 0; i < file.cut.size; ++i) {
            changed += source[i] != edit[i] ? 1 : 0;
        }
        if (changed == 0) {
            continue;
        }
        const std::size_t size = d88patch::MakeBps(source, file.cut.size, edit, file.cut.size,
                                                   bpsPool + used);
        Format(entryNames[count], sizeof entryNames[count], "%s.bps", file.name);
        entries[count + 1] = {entryNames[count], bpsPool + used, size};
        facts[count] = {file.name, file.kind, changed, source, file.cut.size};
        used += size;
        std::printf(kPartLine, file.name, static_cast<long>(changed));
        ++count;
    }
    if (count == 0) {
        WriteMessage(kSameFilesMessage, originalPath, editedPath != nullptr ? editedPath : ".");
        return 1;
    }
    std::fflush(stdout);
    const std::size_t textSize = d88patch::FormPatchText(facts, count, patchText, sizeof patchText);
    entries[0] = {d88patch::kPatchTextName, patchText, textSize};
    const std::size_t zipSize = d88patch::WriteZip(entries, count + 1, zipBytes, sizeof zipBytes);
    Block block = {zipBytes, zipSize, false};
    if (zipSize == 0 ||
        ReplaceFileAtPath(patchPath, kPatchProgramName, {NextOfBlock, &block}, true) !=
            PathWrite::Written) {
        WriteMessage(kOutputWriteFailedMessage, patchPath);
        return 1;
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
            std::fputs("d88patch " D88CUT_VERSION "\n", stdout);
            return 0;
        }
    }
    int next = 1;
    bool make = false;
    bool dryRun = false;
    if (next < argc && std::strcmp(argv[next], "--make") == 0) {
        make = true;
        ++next;
    } else if (next < argc && std::strcmp(argv[next], "-n") == 0) {
        dryRun = true;
        ++next;
    }
    const int names = argc - next;
    if (names < 1) {
        return Usage(argv, argc, kNoPatchMessage);
    }
    if (make) {
        if (names < 2) {
            return Usage(argv, argc, kNoOriginalMessage);
        }
        if (names > 3) {
            return Usage(argv, argc, kPatchTooManyArgumentsMessage);
        }
        return Make(argv[next], argv[next + 1], names == 3 ? argv[next + 2] : nullptr);
    }
    if (names < 2) {
        return Usage(argv, argc, kNoImageMessage);
    }
    if (!dryRun && names < 3) {
        return Usage(argv, argc, kNoNewPatchImageMessage);
    }
    if (names > (dryRun ? 3 : 4)) {
        return Usage(argv, argc, kPatchTooManyArgumentsMessage);
    }
    const char* diskArgument = names == (dryRun ? 3 : 4) ? argv[argc - 1] : nullptr;
    int forcedKind = 0;
    if (diskArgument != nullptr) {
        forcedKind = diskArgument[0] - '0';
        if (forcedKind < kFirstDiskKind || forcedKind > kLastDiskKind) {
            return Usage(argv, argc, kBadDiskNoMessage);
        }
    }
    return Apply(argv[next], argv[next + 1], dryRun ? nullptr : argv[next + 2], forcedKind);
}

}  // namespace

int RunD88Patch(int argc, char** argv)
{
    SetProgramName(kPatchProgramName);
    const int status = Run(argc, argv);
    ReleaseSignals();
    const int finished = FinishStandardOutput(status);
    HoldOwnConsole(false);
    return finished;
}
