// SPDX-License-Identifier: MIT
// The page's entry points: d88cut's, d88info's and d88put's, each given a command line
// built from the page's strings; and the game's disks and the programs' messages, as the
// programs name and word them.
// Standard output goes out line by line, as standard error does unbuffered, so that the
// page sees the lines of both in the order they were written: a message about a file
// follows the progress line of its cut. Every stream is flushed before an entry point
// returns, so that each byte the program wrote has reached the page when it reads the
// output.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "archive/archive.h"
#include "console/entry_name.h"
#include "console/shown_name.h"
#include "game/disk_kind.h"
#include "game/plans.h"
#include "info/d88info.h"
#include "put/d88put.h"
#include "put/put_messages.h"
#include "record/record.h"
#include "tool/d88cut.h"
#include "tool/messages.h"

namespace {

// Set while the module starts, before any output.
struct LineBufferedOutput {
    LineBufferedOutput() { std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); }
};
const LineBufferedOutput lineBufferedOutput;

// The command's messages about the image, its disks and its files, each with the word
// that the page knows it by: d88cut's, then d88put's own, about the files put back and
// the new image, in the order of d88put's table of them.
struct NamedMessage {
    const char* word;
    const Message* message;
};
constexpr NamedMessage kCutPageMessages[] = {
    {"open_failed", &kOpenFailedMessage},
    {"unreadable_sectors", &kUnreadableSectorsMessage},
    {"write_failed", &kWriteFailedMessage},
    {"error_marked_sectors", &kErrorMarkedSectorsMessage},
    {"image_read_failed", &kImageReadFailedMessage},
    {"run_read_failed", &kRunReadFailedMessage},
    {"disk_read_failed", &kDiskReadFailedMessage},
    {"probe_read_failed", &kProbeReadFailedMessage},
    {"standard_output_failed", &kStandardOutputFailedMessage},
    {"kept", &kKeptMessage},
    {"record_damaged_cut", &kRecordDamagedMessage},
};
constexpr NamedMessage kPutPageMessages[] = {
    {"wrong_size", &kWrongSizeMessage},
    {"file_unreadable", &kFileUnreadableMessage},
    {"changed_outside_image", &kChangedOutsideImageMessage},
    {"overlap_conflict", &kOverlapConflictMessage},
    {"nothing_to_put", &kNothingToPutMessage},
    {"absent_files", &kAbsentFilesMessage},
    {"error_marked_kept", &kErrorMarkedKeptMessage},
    {"image_not_written", &kImageNotWrittenMessage},
    {"new_image_write_failed", &kNewImageWriteFailedMessage},
    {"stale", &kStaleMessage},
    {"over_kept", &kOverKeptMessage},
    {"not_regular", &kNotRegularMessage},
    {"on_structure", &kOnStructureMessage},
    {"no_disk", &kNoDiskMessage},
    {"through", &kThroughMessage},
    {"absent_disk", &kAbsentDiskMessage},
    {"near_name", &kNearNameMessage},
    {"untimed", &kUntimedMessage},
    {"forced_not_planned", &kForcedNotPlannedMessage},
    {"forced_near", &kForcedNearMessage},
    {"base_conflict", &kBaseConflictMessage},
    {"forced_over", &kForcedOverMessage},
    {"forced_undoes", &kForcedUndoesMessage},
    {"no_record", &kNoRecordMessage},
    {"record_damaged", &kRecordDamagedPutMessage},
    {"taken_as", &kPutTakenAsMessage},
    {"followed_disk_no", &kFollowedDiskNoMessage},
    {"not_looked_at", &kNotLookedAtMessage},
    {"new_image_is_input", &kNewImageIsInputMessage},
    {"record_not_updated", &kRecordNotUpdatedMessage},
};

// Every message of d88put's has its word, in d88put's order.
constexpr std::size_t kPutMessageCount = sizeof kAllPutMessages / sizeof kAllPutMessages[0];
static_assert(sizeof kPutPageMessages / sizeof kPutPageMessages[0] == kPutMessageCount,
              "d88put's messages and the page's words for them differ");
constexpr bool PutMessagesInOrder()
{
    for (std::size_t i = 0; i < kPutMessageCount; ++i) {
        if (kPutPageMessages[i].message != kAllPutMessages[i]) {
            return false;
        }
    }
    return true;
}
static_assert(PutMessagesInOrder(), "d88put's messages and the page's words for them differ");

// A table built as text in static storage: pieces appended in turn, cut short where
// the room ends (the page's test finds a table cut short).
template <std::size_t room>
struct TableText {
    char text[room];
    std::size_t length;

    void Append(const char* piece, std::size_t count)
    {
        count = std::min(count, room - 1 - length);
        std::memcpy(text + length, piece, count);
        length += count;
        text[length] = '\0';
    }
    void Append(const char* piece) { Append(piece, std::strlen(piece)); }
};

// A message's UTF-8 text without its line end.
std::size_t TextLength(const Message& message)
{
    return std::strlen(message.utf8) - 1;
}

// Each message as a line of the table: the page's word, its UTF-8 text without its line
// end and what it says, parted by tabs.
template <std::size_t room, std::size_t count>
void AppendMessages(TableText<room>& table, const NamedMessage (&messages)[count])
{
    for (const NamedMessage& named : messages) {
        table.Append(named.word);
        table.Append("\t");
        table.Append(named.message->utf8, TextLength(*named.message));
        table.Append("\t");
        table.Append(named.message->meaning);
        table.Append("\n");
    }
}

// The archive the page's worker reads, one at a time, and the entry last listed.
d88archive::Archive pageArchive;
d88archive::Entry pageEntry;
std::FILE* pageExtracted = nullptr;

template <std::size_t room>
void AppendNumber(TableText<room>& table, std::uint64_t number)
{
    char digits[24];
    int at = sizeof digits;
    digits[--at] = '\0';
    do {
        digits[--at] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    table.Append(digits + at);
}

constexpr char kEncodingLetters[] = {'u', 's', 'e'};
constexpr const char* kStateWords[] = {"readable", "encrypted", "unknown_method",
                                       "cut_off",  "too_large", "corrupt"};

}  // namespace

extern "C" {

// `d88cut IMAGE [DISKNO]`; an empty diskNo gives no second argument.
EMSCRIPTEN_KEEPALIVE int WebRunD88Cut(const char* image, const char* diskNo)
{
    char program[] = "d88cut";
    char* argv[] = {program, const_cast<char*>(image), const_cast<char*>(diskNo), nullptr};
    const int status = RunD88Cut(diskNo[0] != '\0' ? 3 : 2, argv);
    std::fflush(nullptr);
    return status;
}

// `d88info IMAGE`: the report on every disk of the image.
EMSCRIPTEN_KEEPALIVE int WebRunD88Info(const char* image)
{
    char program[] = "d88info";
    char* argv[] = {program, const_cast<char*>(image), nullptr};
    const int status = RunD88Info(2, argv);
    std::fflush(nullptr);
    return status;
}

// `d88info --json IMAGE`: the same account as one JSON document.
EMSCRIPTEN_KEEPALIVE int WebRunD88InfoJson(const char* image)
{
    char program[] = "d88info";
    char option[] = "--json";
    char* argv[] = {program, option, const_cast<char*>(image), nullptr};
    const int status = RunD88Info(3, argv);
    std::fflush(nullptr);
    return status;
}

// `d88put [-f NAME]... IMAGE NEWIMAGE [DISKNO]`, or with an empty newImage `d88put -n
// [-f NAME]... IMAGE [DISKNO]`; an empty diskNo gives no DiskNo., and `forced` holds the
// names put all the same, each followed by a space. The files put back are those in
// the current directory.
EMSCRIPTEN_KEEPALIVE int WebRunD88Put(const char* image, const char* newImage, const char* diskNo,
                                      const char* forced)
{
    static char program[] = "d88put";
    static char dryRun[] = "-n";
    static char option[] = "-f";
    // Room for every planned name, parted by spaces, and a -f before each.
    static char names[d88record::kMaxRecordEntries * 9 + 1];
    char* argv[4 + 2 * d88record::kMaxRecordEntries + 1];
    int argc = 0;
    argv[argc++] = program;
    if (newImage[0] == '\0') {
        argv[argc++] = dryRun;
    }
    std::size_t length = std::min(std::strlen(forced), sizeof names - 1);
    std::memcpy(names, forced, length);
    names[length] = '\0';
    for (char* name = names; *name != '\0' && argc < 2 * d88record::kMaxRecordEntries;) {
        char* end = std::strchr(name, ' ');
        if (end == nullptr) {
            end = name + std::strlen(name);
        } else {
            *end++ = '\0';
        }
        argv[argc++] = option;
        argv[argc++] = name;
        name = end;
    }
    argv[argc++] = const_cast<char*>(image);
    if (newImage[0] != '\0') {
        argv[argc++] = const_cast<char*>(newImage);
    }
    if (diskNo[0] != '\0') {
        argv[argc++] = const_cast<char*>(diskNo);
    }
    argv[argc] = nullptr;
    const int status = RunD88Put(argc, argv);
    std::fflush(nullptr);
    return status;
}

// The folder's record at `path`, read by its own rules: "absent", "damaged", or "valid"
// and the one DiskNo. its entries were cut under (0 for none) on the first line, then one
// line per entry: its name, the kind of its disk and its DiskNo., parted by tabs.
EMSCRIPTEN_KEEPALIVE const char* WebReadRecord(const char* path)
{
    static TableText<48 * d88record::kMaxRecordEntries> table;
    static std::uint8_t bytes[d88record::kMaxRecordBytes + 1];
    static d88record::Record record;
    table.length = 0;
    table.text[0] = '\0';
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        table.Append("absent\n");
        return table.text;
    }
    const std::size_t size = std::fread(bytes, 1, sizeof bytes, file);
    const bool read = std::ferror(file) == 0 && size <= d88record::kMaxRecordBytes;
    std::fclose(file);
    record.count = 0;
    record.state = d88record::RecordState::Damaged;
    if (read) {
        d88record::ParseRecord(bytes, size, record);
    }
    if (record.state != d88record::RecordState::Valid) {
        table.Append("damaged\n");
        return table.text;
    }
    table.Append("valid\t");
    AppendNumber(table, static_cast<std::uint64_t>(d88record::CommonDiskNo(record)));
    table.Append("\n");
    for (int e = 0; e < record.count; ++e) {
        const d88record::Entry& entry = record.entries[e];
        table.Append(entry.name, strnlen(entry.name, sizeof entry.name));
        table.Append("\t");
        AppendNumber(table, entry.kind);
        table.Append("\t");
        AppendNumber(table, entry.diskNo);
        table.Append("\n");
    }
    return table.text;
}

// The game's disks, one line each, its fields parted by tabs: the DiskNo., the English
// name, the recognition message as a UTF-8 terminal shows it (without its line end),
// what that message says, and the names of the disk's files in the order they are cut,
// parted by spaces.
EMSCRIPTEN_KEEPALIVE const char* WebDiskKinds()
{
    static TableText<1536> table;
    table.length = 0;
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        const Message& message = kRecognitionMessages[kind];
        const char number[] = {static_cast<char>('0' + kDiskKinds[kind].number), '\0'};
        for (const char* field : {number, "\t", kDiskKinds[kind].english, "\t"}) {
            table.Append(field);
        }
        table.Append(message.utf8, TextLength(message));
        table.Append("\t");
        table.Append(message.meaning);
        table.Append("\t");
        PlanRoom room;
        const char* separator = "";
        for (const Cut* cut = ListPlan(kind, room); cut->name != nullptr; ++cut) {
            table.Append(separator);
            table.Append(cut->name);
            separator = " ";
        }
        table.Append("\n");
    }
    return table.text;
}

// The programs' other messages, one line each: the page's word for it, its UTF-8 text
// (a format whose %s stand for the file's name, the disk's number, or for d88put the
// names with sizes, sectors or runs) without its line end, and what it says; parted by tabs.
EMSCRIPTEN_KEEPALIVE const char* WebMessages()
{
    static TableText<8192> table;
    table.length = 0;
    AppendMessages(table, kCutPageMessages);
    AppendMessages(table, kPutPageMessages);
    return table.text;
}

// The kind of the file at `path` by its first bytes and the size of the whole file it
// came from: "" for none of the kinds told, else "R" (read here) or "N" (told by name
// only), its name and what to do with it, parted by tabs.
EMSCRIPTEN_KEEPALIVE const char* WebTellKind(const char* path, double fileSize)
{
    static TableText<256> table;
    table.length = 0;
    table.text[0] = '\0';
    std::uint8_t bytes[688];
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return table.text;
    }
    const std::size_t count = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    const d88archive::Kind kind = d88archive::TellKind(bytes, static_cast<std::int32_t>(count),
                                                       static_cast<std::uint64_t>(fileSize));
    if (kind != d88archive::Kind::kNone) {
        for (const char* field : {d88archive::IsReadable(kind) ? "R" : "N", "\t",
                                  d88archive::KindName(kind), "\t", d88archive::KindAdvice(kind)}) {
            table.Append(field);
        }
    }
    return table.text;
}

// Opens the archive at `path` for WebArchiveNext; false when it is no readable archive.
EMSCRIPTEN_KEEPALIVE int WebArchiveOpen(const char* path)
{
    return pageArchive.OpenPath(path) ? 1 : 0;
}

// The next entry of the archive as one line of tab-parted fields: its index, its name's
// encoding (u UTF-8, s Shift_JIS, e escaped), its path's JudgePath bits, the kind its name
// suggests ("" for none), its state, its damage, its method, its declared size ("" when
// unknown), whether its name was cut, its name's bytes in hex, and its name as d88info's
// report shows it (which holds no tab: the names' rule escapes it). "" at the end.
EMSCRIPTEN_KEEPALIVE const char* WebArchiveNext()
{
    static TableText<6 * d88archive::kMaxNameBytes + 256> table;
    table.length = 0;
    table.text[0] = '\0';
    if (!pageArchive.Next(pageEntry)) {
        return table.text;
    }
    const d88archive::Entry& entry = pageEntry;
    AppendNumber(table, entry.index);
    const char letter[] = {kEncodingLetters[static_cast<int>(entry.encoding)], '\t', '\0'};
    table.Append("\t");
    table.Append(letter);
    AppendNumber(table, entry.pathFlags);
    for (const char* field :
         {"\t", d88archive::KindName(entry.nameKind), "\t",
          kStateWords[static_cast<int>(entry.state)], "\t",
          entry.damage == d88archive::Damage::kNone ? "" : d88archive::DamageText(entry.damage),
          "\t", entry.method, "\t"}) {
        table.Append(field);
    }
    if (entry.sizeKnown) {
        AppendNumber(table, entry.size);
    }
    table.Append(entry.nameCut ? "\t1\t" : "\t0\t");
    constexpr char kHex[] = "0123456789abcdef";
    for (std::int32_t i = 0; i < entry.nameLength; ++i) {
        const char pair[] = {kHex[entry.name[i] >> 4], kHex[entry.name[i] & 15], '\0'};
        table.Append(pair);
    }
    static char shown[4 * d88archive::kMaxNameBytes + 1];
    FormEntryNameUtf8(entry, shown, sizeof shown);
    table.Append("\t");
    table.Append(shown);
    return table.text;
}

// A disk's name given as its bytes in hex, shown as d88info's report shows the bytes of
// a name that does not decode (the names' rule for bytes of no known encoding).
EMSCRIPTEN_KEEPALIVE const char* WebShownBytes(const char* hex)
{
    static char bytes[64];
    static char shown[4 * sizeof bytes + 1];
    std::size_t count = 0;
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (const char* p = hex; p[0] != '\0' && p[1] != '\0' && count < sizeof bytes; p += 2) {
        bytes[count++] = static_cast<char>(digit(p[0]) << 4 | digit(p[1]));
    }
    ShowName(bytes, count, NameText::kBytes, shown, sizeof shown);
    return shown;
}

// Extracts the entry last listed into an unnamed temporary file, kept open until
// WebArchiveRelease: its descriptor, the damage ("" for none) and the kind of archive its
// bytes are ("" for none), parted by tabs; the descriptor is -1 when nothing was
// extracted.
EMSCRIPTEN_KEEPALIVE const char* WebArchiveExtract()
{
    static TableText<256> table;
    table.length = 0;
    table.text[0] = '\0';
    d88archive::Extraction result{};
    pageExtracted = pageArchive.Extract(pageEntry, result);
    if (pageExtracted != nullptr) {
        AppendNumber(table, static_cast<std::uint64_t>(fileno(pageExtracted)));
    } else {
        table.Append("-1");
    }
    table.Append("\t");
    table.Append(
        result.damage == d88archive::Damage::kNone ? "" : d88archive::DamageText(result.damage));
    table.Append("\t");
    table.Append(d88archive::IsArchive(result.kind) ? d88archive::KindName(result.kind) : "");
    return table.text;
}

EMSCRIPTEN_KEEPALIVE void WebArchiveRelease()
{
    if (pageExtracted != nullptr) {
        std::fclose(pageExtracted);
        pageExtracted = nullptr;
    }
}

// What the listing found of the archive as a whole, as 0 or 1 each: recovered from the
// local headers, cut short, stopped at the archive's limit, a .tar.gz's CRC wrong.
EMSCRIPTEN_KEEPALIVE const char* WebArchiveListing()
{
    static char text[8];
    const d88archive::Listing& listing = pageArchive.GetListing();
    int at = 0;
    for (bool flag :
         {listing.recovered, listing.cutShort, listing.limitReached, listing.gzipDamaged}) {
        text[at++] = flag ? '1' : '0';
    }
    text[at] = '\0';
    return text;
}

}  // extern "C"
