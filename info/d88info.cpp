// SPDX-License-Identifier: MIT
#include "info/d88info.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "console/command_line.h"
#include "console/entry_name.h"
#include "console/messages.h"
#include "d88/d88image.h"
#include "d88cut_version.h"
#include "game/disk_walk.h"
#include "info/account.h"
#include "info/info_messages.h"
#include "info/json_report.h"
#include "info/known_good.h"
#include "info/output.h"
#include "info/text_report.h"
#include "intake/intake.h"

namespace {

constexpr char kHelp[] =
    "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n"
    "\n"
    "Shows what a D88 floppy image holds and what d88cut makes of it: for each\n"
    "disk its header offset, name, media type, size, the tracks and sectors it\n"
    "stores, its error-marked and deleted-data records, the probes that d88cut\n"
    "reads to recognise it and whether d88cut extracts it; for a disk that d88cut\n"
    "extracts, each file of its plan with the sectors it is cut from and what\n"
    "d88cut will find there. With a disk and a track, it lists that track's sector\n"
    "records instead: the ID, data size, density, deleted mark and status of each.\n"
    "It changes no file.\n"
    "\n"
    "IMAGE may be a zip, LZH or gzip archive: each D88 image in it is reported\n"
    "behind a heading that names the entry, in archive order, its disks counted on\n"
    "across the images (for DISK too), and every other entry is named with why it\n"
    "is none. A damaged entry, an archive without a D88 image and a file of another\n"
    "kind (7z, RAR, other disk formats) end with status 1.\n"
    "\n"
    "  d88info IMAGE              every disk of the image\n"
    "  d88info IMAGE DISK TRACK   the records of track TRACK (0-163) of disk DISK,\n"
    "                             the disk's index in the report, counted from 0\n"
    "  d88info --json IMAGE [DISK TRACK]\n"
    "                             the same account as one JSON document\n"
    "  d88info IMAGE...           several images, in order; @FILE (@- for standard\n"
    "                             input) names images one a line; with --json, one\n"
    "                             document a line (JSON Lines)\n"
    "  d88info --dat LIST IMAGE...\n"
    "                             each disk against the known-good LIST (Logiqx or\n"
    "                             software-list XML, ClrMamePro text; --dat may be\n"
    "                             repeated): exact, with another header (naming the\n"
    "                             differences), or none with the nearest by size;\n"
    "                             then the sets' parts found and missing\n"
    "  d88info --help, -h         this help\n"
    "  d88info --version          the version\n"
    "\n"
    "-- ends the options, so that an image may be named -name (./-name works too).\n"
    "The report is UTF-8 text on standard output. A disk header that no D88 writer\n"
    "makes is marked implausible, a disk that the file holds only in part truncated.\n"
    "A file shorter than a disk header, or whose first disk is implausible with\n"
    "nothing for d88cut on any disk and no track table or first record as a D88\n"
    "writer lays them out, is not a D88 image: that is said on standard error\n"
    "instead of the report (with --json, an error document on standard output).\n"
    "An image whose headers are implausible otherwise is a damaged D88 image,\n"
    "reported in full.\n"
    "\n"
    "Exit status: 0 when the report was written in full; 1 after a usage error,\n"
    "when the image cannot be opened, is not a D88 image or has no such disk or\n"
    "track, when a read of the image fails, or when the report cannot be written.\n"
    "\n"
    "See the manual page d88info(1) for every line of the report and every key of\n"
    "the JSON document.\n";

constexpr char kVersion[] = "d88info " D88CUT_VERSION "\n";

// A decimal number of at most 9 digits and nothing else; -1 for any other text.
std::int32_t ParseNumber(const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 9) {
        return -1;
    }
    std::int32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool json = false;  // --json: the account as a JSON document instead of the text

// A failure that leaves no account: its message on standard error, and with --json
// the error document on standard output, WORD and the same message (its English, with
// neither the program's name nor the line's end); `error` is the errno value behind
// it, or -1 when none belongs to the failure.
int Fail(const char* path, const char* word, int error, const Message& message,
         const char* first = nullptr, const char* second = nullptr, const char* third = nullptr)
{
    WriteMessage(message, first, second, third);
    if (json) {
        // The message as ever, up to 2,047 bytes, behind "d88info: ".
        char text[2048 + sizeof kProgramName + 1];
        std::size_t length = FormatMessage(text, sizeof text, message, TextEncoding::Utf8,
                                           MessageLanguage::English, first, second, third);
        if (length > 0 && text[length - 1] == '\n') {
            text[--length] = '\0';
        }
        const std::size_t name = std::strlen(ProgramName()) + 2;  // "d88info: "
        JsonError(path, word, length >= name ? text + name : text, error);
    }
    return 1;
}

// A number as text, for a message's place.
struct Digits {
    char text[12];
    explicit Digits(long value) { std::snprintf(text, sizeof text, "%ld", value); }
};

// What a run over several images counts, for the closing summary on a terminal.
struct RunCounts {
    std::int32_t images = 0;
    std::int32_t reported = 0;
    std::int32_t notD88 = 0;      // not a D88 image, nor an archive holding one
    std::int32_t unreadable = 0;  // could not be opened
};
RunCounts counts;

int ReportImage(d88::Image& image, const char* path)
{
    const ImageAccount& account = BuildAccount(image);
    if (account.verdict == ImageVerdict::NotD88) {
        ++counts.notD88;
        return Fail(path, "not_d88", -1, kNotD88Message, path, account.notD88Reasons);
    }
    CheckImage(image, account, path);
    if (json) {
        JsonImage(path, account);
    } else {
        PrintImage(path, account);
    }
    return 0;
}

int ReportTrack(d88::Image& image, const char* path, const char* diskText, const char* trackText)
{
    const std::int32_t disk = ParseNumber(diskText);
    const std::int32_t count = image.GetDiskCount();
    if (disk < 0 || disk >= count) {
        if (count == 0) {
            return Fail(path, "no_such_disk", -1, kNoDisksMessage, path, diskText);
        }
        return Fail(path, "no_such_disk", -1, kNoSuchDiskMessage, path, diskText,
                    Digits(count - 1).text);
    }
    image.SelectDisk(disk);
    NoteRead(image);
    const std::int32_t track = ParseNumber(trackText);
    const TrackAccount* listed = track >= 0 ? &BuildTrackAccount(image, disk, track) : nullptr;
    if (listed == nullptr || listed->count == 0) {
        return Fail(path, AnyReadFailed() ? "read_error" : "no_such_track", -1, kNoSuchTrackMessage,
                    Digits(disk).text, trackText);
    }
    if (json) {
        JsonTrack(path, *listed);
    } else {
        PrintTrack(*listed);
    }
    return 0;
}

// ---- Archives ----------------------------------------------------------------------

// The word of an archive kind that is read here, for the JSON document.
const char* ArchiveWord(d88archive::Kind kind)
{
    switch (kind) {
        case d88archive::Kind::kZip:
            return "zip";
        case d88archive::Kind::kLzh:
            return "lzh";
        default:
            return "gzip";
    }
}

const char* EncodingWord(d88archive::NameEncoding encoding)
{
    switch (encoding) {
        case d88archive::NameEncoding::kUtf8:
            return "utf8";
        case d88archive::NameEncoding::kShiftJis:
            return "shift_jis";
        default:
            return "escaped";
    }
}

// A file of a kind that is not read here, told by name with what to do.
int TellOtherKind(const char* path, d88archive::Kind kind)
{
    return Fail(path, "not_d88", -1, kOtherKindMessage, path, d88archive::KindName(kind),
                d88archive::KindAdvice(kind));
}

// One archive entry as the reports name it: the text report and the messages shown
// by the names' rule, the JSON document as text that it escapes by its own rules.
struct NamedEntry {
    char text[4 * d88archive::kMaxNameBytes + 1];
    char jsonText[4 * d88archive::kMaxNameBytes + 1];
    EntryName json;

    explicit NamedEntry(const d88archive::Entry& entry)
    {
        FormEntryNameUtf8(entry, text, sizeof text);
        FormEntryText(entry, jsonText, sizeof jsonText);
        json = {jsonText, entry.name, entry.nameLength, entry.nameCut,
                EncodingWord(entry.encoding)};
    }
};

// Why an entry is not reported as an image: its JSON word and its English sentence;
// true when the entry could not be read, which fails the run.
bool WhyNotImage(const d88intake::EntryReport& report, const char*& word, char* text,
                 std::size_t room)
{
    using d88intake::Verdict;
    switch (report.verdict) {
        case Verdict::kArchiveInArchive:
            word = "archive_in_archive";
            std::snprintf(text, room, "an archive in the archive (%s), not opened",
                          d88archive::KindName(report.kind));
            return false;
        case Verdict::kOtherKind:
            word = "other_disk_image";
            std::snprintf(text, room, "%s; %s", d88archive::KindName(report.kind),
                          d88archive::KindAdvice(report.kind));
            return false;
        case Verdict::kEncrypted:
            word = "encrypted";
            std::snprintf(text, room, "encrypted, not read; extract it with an archiver first");
            return true;
        case Verdict::kUnknownMethod:
            word = "unknown_method";
            std::snprintf(text, room,
                          "its method %s cannot be read; extract it with an archiver first",
                          report.entry.method);
            return true;
        case Verdict::kDamaged: {
            word = "damaged";
            char why[320];
            FormDamage(report.entry, report.damage, TextEncoding::Utf8, why, sizeof why);
            std::snprintf(text, room, "damaged, not read (%s)", why);
            return true;
        }
        default:
            word = "not_d88";
            std::snprintf(text, room, "not a D88 image");
            return false;
    }
}

// The archive's "ARCHIVE: ENTRY" for the messages and the text report's headings.
struct EntryHeading {
    char text[4 * d88archive::kMaxNameBytes + 4096 + 8];
    EntryHeading(const char* path, const char* name)
    {
        std::snprintf(text, sizeof text, "%s: %s", path, name);
    }
};

// Every entry of the archive open in the intake, in archive order: each image's
// report, as a plain image of the entry's name gets it but for its disks' numbers,
// which run on across the images, and why each other entry is not one. Status 1 when
// an entry could not be read, the archive not to its end, or no entry is an image.
int ReportArchive(d88intake::Intake& intake, d88::Image& image, const char* path)
{
    if (json) {
        JsonArchiveStart(path, ArchiveWord(intake.GetKind()));
    }
    int status = 0;
    std::int32_t entries = 0;
    std::int32_t disks = 0;
    d88intake::EntryReport report;
    while (intake.Next(report)) {
        const NamedEntry name(report.entry);
        const EntryHeading heading(path, name.text);
        if (json) {
            JsonEntryStart(entries == 0, name.json);
        } else if (entries > 0) {
            OutText("\n");
        }
        ++entries;
        if (report.verdict == d88intake::Verdict::kOverBudget) {
            WriteMessage(kInfoOverBudgetMessage, path, name.text);
            if (json) {
                JsonEntryOther("not_looked_at",
                               "not looked at, the images before it hold 64 disks");
            } else {
                Out("%s: not looked at, the images before it hold 64 disks\n", heading.text);
            }
            continue;
        }
        if (report.verdict != d88intake::Verdict::kImage) {
            const char* word = nullptr;
            char why[640];
            if (WhyNotImage(report, word, why, sizeof why)) {
                WriteMessage(kEntryNotReadMessage, path, name.text, why);
                status = 1;
            }
            if (json) {
                JsonEntryOther(word, why);
            } else {
                Out("%s: %s\n", heading.text, why);
            }
            continue;
        }
        // Each image's reads are its own: a failed one is said of that entry.
        ResetReads();
        NoteRead(image);
        const ImageAccount& account = BuildAccount(image);
        NumberDisksFrom(disks);
        disks += account.diskCount;
        if (account.verdict == ImageVerdict::NotD88) {
            char why[sizeof account.notD88Reasons + 32];
            std::snprintf(why, sizeof why, "not a D88 image (%s)", account.notD88Reasons);
            if (json) {
                JsonEntryOther("not_d88", why);
            } else {
                Out("%s: %s\n", heading.text, why);
            }
        } else if (CheckImage(image, account, heading.text), json) {
            JsonEntryImage(name.jsonText, account);
        } else {
            Out("%s\n", heading.text);
            PrintImage(name.text, account);
        }
        if (AnyReadFailed()) {
            WriteMessage(kEntryReadErrorMessage, path, name.text);
            status = 1;
        }
        image.Close();
    }
    ResetReads();
    const d88archive::Listing& listing = intake.GetListing();
    const bool cutShort = listing.cutShort || listing.limitReached || listing.gzipDamaged;
    const bool noImage = intake.ImagesFound() == 0;
    // Entries that could not be read may have held the image: not "none in it".
    const bool noneRead = intake.EntriesFailed() > 0 || intake.ListingIncomplete();
    char noImageText[256];
    std::snprintf(noImageText, sizeof noImageText,
                  noneRead ? "%s: no D88 image could be read (%s, entries not read)"
                           : "%s: not a D88 image (%s, holding no D88 image)",
                  path, d88archive::KindName(intake.GetKind()));
    const char* noImageWord = !noneRead             ? "not_d88"
                              : intake.ReadFailed() ? "read_error"
                                                    : "entries_not_read";
    if (json) {
        JsonArchiveEnd({listing.recovered, cutShort, intake.ImagesFound(), intake.EntriesFailed(),
                        noImage ? noImageWord : nullptr, noImage ? noImageText : nullptr});
    } else {
        if (listing.recovered) {
            Out("%s%s: the central directory is missing or cut off; %d %s read from the local "
                "headers\n",
                entries > 0 ? "\n" : "", path, entries,
                entries == 1 ? "entry was" : "entries were");
        }
        if (cutShort) {
            Out("%s%s: the archive ends before its last entry\n",
                entries > 0 && !listing.recovered ? "\n" : "", path);
        }
        if (listing.entryCap) {
            Out("%s%s: more than %d entries; those behind were not read\n",
                entries > 0 && !listing.recovered && !cutShort ? "\n" : "", path,
                d88archive::kMaxListedEntries);
        }
    }
    if (intake.ListingIncomplete()) {
        WriteMessage(kArchiveIncompleteMessage, path);
        status = 1;
    }
    if (intake.ReadFailed()) {
        WriteMessage(kReadErrorMessage, path);
        status = 1;
    }
    if (noImage) {
        WriteMessage(noneRead ? kInfoNoImageReadMessage : kInfoNoImageMessage, path,
                     d88archive::KindName(intake.GetKind()));
        status = 1;
    }
    return status;
}

// Track TRACK of disk DISK, counted across the archive's images in order as the report
// numbers their disks.
int ReportArchiveTrack(d88intake::Intake& intake, d88::Image& image, const char* path,
                       const char* diskText, const char* trackText)
{
    const std::int32_t disk = ParseNumber(diskText);
    std::int32_t disks = 0;
    d88intake::EntryReport report;
    while (intake.Next(report)) {
        if (report.verdict != d88intake::Verdict::kImage) {
            continue;
        }
        NoteRead(image);
        const std::int32_t count = image.GetDiskCount();
        if (disk < disks || disk >= disks + count) {
            disks += count;
            image.Close();
            continue;
        }
        const NamedEntry name(report.entry);
        image.SelectDisk(disk - disks);
        NoteRead(image);
        const std::int32_t track = ParseNumber(trackText);
        const TrackAccount* listed = track >= 0 ? &BuildTrackAccount(image, disk, track) : nullptr;
        if (listed == nullptr || listed->count == 0) {
            return Fail(path, AnyReadFailed() ? "read_error" : "no_such_track", -1,
                        kNoSuchTrackMessage, Digits(disk).text, trackText);
        }
        if (json) {
            JsonTrack(path, *listed, &name.json);
        } else {
            Out("%s\n", EntryHeading(path, name.text).text);
            PrintTrack(*listed);
        }
        return 0;
    }
    if (intake.ImagesFound() == 0) {
        return Fail(path, "not_d88", -1, kInfoNoImageMessage, path,
                    d88archive::KindName(intake.GetKind()));
    }
    if (disks == 0) {
        return Fail(path, "no_such_disk", -1, kNoDisksMessage, path, diskText);
    }
    return Fail(path, "no_such_disk", -1, kNoSuchDiskMessage, path, diskText,
                Digits(disks - 1).text);
}

// What was wrong with the command line as a terminal's reader should hear it, where it
// is more than `wrong` says: an option behind the image or one that d88info does not
// take (a name that is no file; a file of that name is the image), or the disk and
// the track given before the image. `operands` are the arguments behind the options;
// `options` is false behind "--". Says it.
void SayMistake(char** operands, int count, bool options, const Message& wrong)
{
    for (int i = 0; options && i < count; ++i) {
        const char* given = operands[i];
        if (!LooksLikeOption(given) || (i == 0 && NamesSomething(given))) {
            continue;
        }
        if (AsksAboutProgram(given)) {
            WriteMessage(kOptionAloneMessage, given);
        } else if (std::strcmp(given, "--json") == 0 || std::strcmp(given, "--dat") == 0 ||
                   std::strcmp(given, "--") == 0) {
            WriteMessage(kOptionBeforeImageMessage, given);
        } else {
            WriteMessage(kUnknownOptionMessage, given);
        }
        return;
    }
    // "d88info 1 19 game.d88": the disk and the track before the image.
    if (count == 3 && ParseNumber(operands[0]) >= 0 && !NamesSomething(operands[0]) &&
        NamesSomething(operands[2])) {
        const char* meant[] = {operands[2], operands[0], operands[1]};
        char command[3 * 4096 + 16];
        FormCommand(command, sizeof command, kProgramName, meant, 3);
        WriteMessage(kNotAnImageMessage, operands[0], command);
        return;
    }
    WriteMessage(wrong);
}

// The usage line, on a terminal behind what was wrong.
int Usage(int argc, char** argv, int first, bool options, const Message& wrong)
{
    if (StandardErrorIsTerminal()) {
        SayMistake(argv + first, argc - first, options, wrong);
    }
    WriteUsage(kUsage, argc > 0 && argv[0] != nullptr ? argv[0] : kProgramName);
    return 1;
}

// One image argument's report (its track's, with `diskText` and `trackText`): its
// exit status, with a failed read of it said here.
int ReportPath(const char* path, const char* diskText, const char* trackText)
{
    static d88::Image::TrackIndex trackIndex;
    d88::Image image(trackIndex);
    ResetReads();
    ++counts.images;
    // The argument's intake: a plain image, or the images an archive holds. Each entry
    // judged as the same bytes in a plain file would be reported.
    static std::uint8_t judgeBuffer[kLongestRunBytes];
    d88intake::Intake intake;
    intake.JudgeImagesAlsoBy([](d88::Image& entry) { return WalkWritesAFile(entry, judgeBuffer); });
    errno = 0;
    int status = 0;
    switch (intake.Open(path, image)) {
        case d88intake::Intake::Opened::kFailed: {
            const int error = errno;
            ++counts.unreadable;
            if (error != 0) {
                return Fail(path, "cannot_open", error, kCannotOpenReasonMessage, path,
                            std::strerror(error));
            }
            return Fail(path, "cannot_open", 0, kCannotOpenMessage, path);
        }
        case d88intake::Intake::Opened::kOtherKind:
            ++counts.notD88;
            return TellOtherKind(path, intake.GetKind());
        case d88intake::Intake::Opened::kArchive:
            status = diskText != nullptr
                         ? ReportArchiveTrack(intake, image, path, diskText, trackText)
                         : ReportArchive(intake, image, path);
            break;
        case d88intake::Intake::Opened::kPlain:
            NoteRead(image);
            status = diskText != nullptr ? ReportTrack(image, path, diskText, trackText)
                                         : ReportImage(image, path);
            break;
    }
    if (AnyReadFailed()) {
        WriteMessage(kReadErrorMessage, path);
        status = 1;
    }
    ResetReads();
    if (status == 0) {
        ++counts.reported;
    }
    return status;
}

// "@FILE" or "@-": a list of image names, one a line; any other argument, an image.
bool IsNameList(const char* argument)
{
    return argument[0] == '@' && argument[1] != '\0';
}

// One of several images: in text, behind a blank line when a report stands before it.
int ReportOneOfMany(const char* path)
{
    if (!json && AnyOutput()) {
        OutBeforeNext("\n");
    }
    const int status = ReportPath(path, nullptr, nullptr);
    OutBeforeNext(nullptr);
    return status;
}

// Each image that the list of names `argument` ("@FILE", "@-": standard input) names,
// one name a line (a CR before the line's end is dropped, empty lines are skipped).
int ReportNameList(const char* argument)
{
    const char* listPath = argument + 1;
    const bool standardInput = std::strcmp(listPath, "-") == 0;
    errno = 0;
    std::FILE* list = standardInput ? stdin : std::fopen(listPath, "rb");
    if (list == nullptr) {
        WriteMessage(kCannotReadNamesMessage, listPath, std::strerror(errno != 0 ? errno : EIO));
        return 1;
    }
    int status = 0;
    char name[4096 + 2];
    bool longLine = false;
    while (std::fgets(name, sizeof name, list) != nullptr) {
        std::size_t length = std::strlen(name);
        const bool ended = length > 0 && name[length - 1] == '\n';
        if (longLine || !ended) {
            // A line longer than any path is no name: skipped to its end, and said.
            if (!longLine && !std::feof(list)) {
                WriteMessage(kCannotReadNamesMessage, listPath, "a line longer than 4096 bytes");
                status = 1;
            }
            longLine = !ended && !std::feof(list);
            if (longLine || !ended) {
                if (!std::feof(list)) {
                    continue;
                }
            }
        }
        while (length > 0 && (name[length - 1] == '\n' || name[length - 1] == '\r')) {
            name[--length] = '\0';
        }
        if (length == 0) {
            continue;
        }
        status |= ReportOneOfMany(name);
    }
    if (std::ferror(list)) {
        WriteMessage(kCannotReadNamesMessage, listPath, std::strerror(errno != 0 ? errno : EIO));
        status = 1;
    }
    if (!standardInput) {
        std::fclose(list);
    }
    return status;
}

// The images' form for three operands unless they are an image, a disk and a track:
// the track's form when each of the last two is a number or names no file (so that
// "-1" and "1x" are still told as no disk number), or when a number that names no file
// comes first and an image last (the disk and the track given before the image).
bool IsTrackForm(char** operands)
{
    const auto numberOrNothing = [](const char* text) {
        return ParseNumber(text) >= 0 || !NamesSomething(text);
    };
    if (numberOrNothing(operands[1]) && numberOrNothing(operands[2])) {
        return true;
    }
    return ParseNumber(operands[0]) >= 0 && !NamesSomething(operands[0]) &&
           NamesSomething(operands[2]);
}

// The report's forms, each returning its exit status before the check of standard
// output.
int Report(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        OutText(kHelp);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        OutText(kVersion);
        return 0;
    }
    // Options come first, then -- that ends them, so that an image may be named -name.
    int first = 1;
    int listStatus = 0;
    bool lists = false;
    while (first < argc) {
        if (std::strcmp(argv[first], "--json") == 0) {
            json = true;
            ++first;
        } else if (std::strcmp(argv[first], "--dat") == 0 && first + 1 < argc) {
            // Each list is read before any image; a bad one is said and gives no verdict.
            lists = true;
            if (!ReadKnownGoodList(argv[first + 1])) {
                listStatus = 1;
            }
            first += 2;
        } else {
            break;
        }
    }
    bool options = true;
    if (first < argc && std::strcmp(argv[first], "--") == 0) {
        ++first;
        options = false;
    }
    const int operands = argc - first;
    if (operands == 0) {
        return Usage(argc, argv, first, options, kNoImageMessage);
    }
    char** given = argv + first;
    if (operands == 3 && IsTrackForm(given)) {
        // An option where a disk or a track goes, for a terminal.
        if (options && !json && StandardErrorIsTerminal() &&
            (LooksLikeOption(given[1]) || LooksLikeOption(given[2]))) {
            return Usage(argc, argv, first, options, kNoImageMessage);
        }
        // The disk and the track before the image, for a terminal.
        if (!json && StandardErrorIsTerminal() && ParseNumber(given[0]) >= 0 &&
            !NamesSomething(given[0]) && NamesSomething(given[2])) {
            return Usage(argc, argv, first, options, kNoImageMessage);
        }
        return ReportPath(given[0], given[1], given[2]) | listStatus;
    }
    if (operands == 1 && !IsNameList(given[0])) {
        // A name that is no file and reads as an option is one, for a terminal (without
        // --json, whose document says what it has always said).
        if (options && !json && StandardErrorIsTerminal() && LooksLikeOption(given[0]) &&
            !NamesSomething(given[0])) {
            return Usage(argc, argv, first, options, kNoImageMessage);
        }
        const int status = ReportPath(given[0], nullptr, nullptr) | listStatus;
        if (!json && lists && AnyKnownGoodList()) {
            PrintSets();
        }
        return status;
    }
    // Several images. A number that names no file, or an option that names none, is a
    // mistake of the command line, as it was before several images were taken.
    for (int i = 0; i < operands; ++i) {
        if ((ParseNumber(given[i]) >= 0 && !NamesSomething(given[i])) ||
            (options && LooksLikeOption(given[i]) && !NamesSomething(given[i]))) {
            return Usage(argc, argv, first, options,
                         operands == 2 ? kTrackWithoutDiskMessage : kTooManyOperandsMessage);
        }
    }
    SetJsonLines(json);
    int status = listStatus;
    for (int i = 0; i < operands; ++i) {
        status |= IsNameList(given[i]) ? ReportNameList(given[i]) : ReportOneOfMany(given[i]);
    }
    if (lists && AnyKnownGoodList()) {
        if (json) {
            JsonSetsLine();
        } else {
            PrintSets();
        }
    }
    if (StandardErrorIsTerminal()) {
        std::fflush(stdout);
        WriteMessage(kRunSummaryMessage, Digits(counts.images).text,
                     Digits(counts.reported).text,
                     Digits(counts.notD88 + counts.unreadable).text);
    }
    return status;
}

}  // namespace

int RunD88Info(int argc, char** argv)
{
    SetProgramName(kProgramName);
    ResetOutput();
    ResetReads();
    json = false;
    counts = RunCounts();
    SetJsonLines(false);
    ResetKnownGood();
    int status = Report(argc, argv);
    const int outputError = FinishOutput();
    if (outputError != 0) {
        // A pipe whose reader has gone ends the program quietly, as SIGPIPE does.
        if (!StandardOutputPipeClosed()) {
            WriteMessage(kCannotWriteReportMessage, std::strerror(outputError));
        }
        status = 1;
    }
    HoldOwnConsole(false);
    return status;
}
