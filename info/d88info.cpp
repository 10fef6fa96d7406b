// SPDX-License-Identifier: MIT
#include "info/d88info.h"

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "d88/d88image.h"
#include "d88cut_version.h"
#include "game/disk_kind.h"
#include "game/plans.h"
#include "game/recognition.h"
#include "info/disk_header.h"

namespace {

constexpr char kUsage[] =
    "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n"
    "  (DISK: a disk's index in the report, counted from 0; TRACK: 0 to 163)\n";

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
    "  d88info IMAGE              every disk of the image\n"
    "  d88info IMAGE DISK TRACK   the records of track TRACK (0-163) of disk DISK,\n"
    "                             the disk's index in the report, counted from 0\n"
    "  d88info --json IMAGE [DISK TRACK]\n"
    "                             the same account as one JSON document\n"
    "  d88info --help, -h         this help\n"
    "  d88info --version          the version\n"
    "\n"
    "-- ends the options, so that an image may be named -name (./-name works too).\n"
    "The report is UTF-8 text on standard output. A disk header that no D88 writer\n"
    "makes is marked implausible, a disk that the file holds only in part truncated.\n"
    "A file shorter than a disk header, or whose first disk is implausible with\n"
    "nothing for d88cut on any disk, is not a D88 image: that is said on standard\n"
    "error instead of the report (with --json, an error document on standard\n"
    "output).\n"
    "\n"
    "Exit status: 0 when the report was written in full; 1 after a usage error,\n"
    "when the image cannot be opened, is not a D88 image or has no such disk or\n"
    "track, when a read of the image fails, or when the report cannot be written.\n"
    "\n"
    "See the manual page d88info(1) for every line of the report and every key of\n"
    "the JSON document.\n";

constexpr char kVersion[] = "d88info " D88CUT_VERSION "\n";

// Real disks hold a few dozen records per track at most; a crafted track of thousands
// of records is listed and counted only this far, so that the report stays quick.
constexpr std::int32_t kMaxListedSectors = 256;
constexpr std::int32_t kMaxDataSize = 65535;  // a sector header's 16-bit data size

// The most sectors a plan's run covers, and so the most findings a file can have.
constexpr std::int32_t kMaxRunSectors = 16;

// The errno of the first write to standard output that failed; 0 while all went out.
int outputError = 0;

// Every write to standard output is checked as it is made, so that the reason of the
// first failure is the one reported, whatever the calls after it do to errno.
void NoteOutput()
{
    if (outputError == 0 && std::ferror(stdout)) {
        outputError = errno != 0 ? errno : EIO;
    }
}

void OutText(const char* text)
{
    WriteUtf8(stdout, text);
    NoteOutput();
}

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
void Out(const char* format, ...)
{
    // The longest line of the report, a disk name of 16 escaped bytes and its text,
    // is well under this.
    char line[1024];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    OutText(line);
}

// True once any call of the reader met a failed read of the image file.
bool readError = false;

void NoteRead(const D88Image& image)
{
    readError = readError || image.ReadFailed();
}

// The disk headers' bytes, read from a second handle on the image file.
D88Image::RecordHeader records[kMaxListedSectors + 1];  // one more, to see that there are more
std::uint8_t sectorData[kMaxDataSize];

struct MediaType {
    std::int32_t value;
    const char* name;
};

constexpr MediaType kMediaTypes[] = {
    {0x00, "2D"},
    {0x10, "2DD"},
    {0x20, "2HD"},
};

// What a record's status, density and deleted-mark bytes mean.
struct ByteMeaning {
    std::uint8_t value;
    const char* meaning;
};

constexpr ByteMeaning kStatusMeanings[] = {
    {D88Image::kStatusNormal, "normal"},
    {D88Image::kStatusDeletedData, "deleted data"},
    {D88Image::kStatusIdCrcError, "ID CRC error"},
    {D88Image::kStatusDataCrcError, "data CRC error"},
    {D88Image::kStatusNoAddressMark, "no address mark"},
    {D88Image::kStatusNoDataMark, "no data mark"},
};

constexpr ByteMeaning kDensityMeanings[] = {
    {0x00, "double density"},
    {0x40, "single density"},
};

constexpr ByteMeaning kDeletedMarkMeanings[] = {
    {0x00, "none"},
    {0x10, "deleted"},
};

template <std::size_t count>
const char* MeaningOf(const ByteMeaning (&table)[count], std::uint8_t value)
{
    for (const ByteMeaning& entry : table) {
        if (entry.value == value) {
            return entry.meaning;
        }
    }
    return "unknown";
}

const char* Plural(std::int32_t count, const char* one, const char* many)
{
    return count == 1 ? one : many;
}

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

// True when UTF-8 `text` holds a control character: C0, DEL or C1 (U+0080 to U+009F,
// which UTF-8 writes as 0xC2 0x80 to 0xC2 0x9F).
bool HoldsControlCharacter(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if (*p < 0x20 || *p == 0x7F || (p[0] == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F)) {
            return true;
        }
    }
    return false;
}

// The name as text for people: its Shift_JIS decoded to UTF-8, when the name holds a
// byte beyond ASCII, no control byte, and decodes as a whole into text without
// control characters. False otherwise.
bool DecodeName(const char* name, char* text, std::size_t room)
{
    bool beyondAscii = false;
    for (const char* p = name; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte < 0x20 || byte == 0x7F) {
            return false;
        }
        beyondAscii = beyondAscii || byte >= 0x80;
    }
    return beyondAscii && ShiftJisToUtf8(name, text, room) && !HoldsControlCharacter(text);
}

// The disk name's raw bytes, printable ASCII as is and every other byte as \xNN; the
// backslash is escaped too, so that each byte can be told from the output. Behind
// it, the name as text, where DecodeName gave it.
void PrintName(const char* name, const char* decoded)
{
    // 16 bytes of 4 characters each at most, the quotes and the decoded text.
    char line[256];
    std::size_t length = 0;
    line[length++] = '"';
    for (const char* p = name; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte == '\\') {
            line[length++] = '\\';
            line[length++] = '\\';
        } else if (byte >= 0x20 && byte <= 0x7E) {
            line[length++] = static_cast<char>(byte);
        } else {
            std::snprintf(line + length, sizeof line - length, "\\x%02X", byte);
            length += 4;
        }
    }
    line[length++] = '"';
    line[length] = '\0';
    if (decoded != nullptr) {
        Out("%s (%s)\n", line, decoded);
    } else {
        Out("%s\n", line);
    }
}

// True when every byte of `text` is printable ASCII: the name is its own text.
bool IsPlainAscii(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < 0x20 || *p > 0x7E) {
            return false;
        }
    }
    return true;
}

const char* MediaTypeName(std::int32_t value)
{
    for (const MediaType& type : kMediaTypes) {
        if (type.value == value) {
            return type.name;
        }
    }
    return "unknown";
}

// A record carries deleted data when its deleted mark or its status says so.
bool IsDeletedData(const D88Image::RecordHeader& record)
{
    return record.deletedMark == 0x10 || record.status == D88Image::kStatusDeletedData;
}

// The sectors of one track as their IDs give them: their number and their size code
// N, -1 when the codes differ; `more` when the track lists more records than are
// examined. Only the record headers are read, in one walk over the track.
struct TrackLayout {
    std::int32_t sectors = 0;
    std::int32_t sizeCode = 0;
    bool more = false;

    bool operator==(const TrackLayout& other) const
    {
        return sectors == other.sectors && sizeCode == other.sizeCode && more == other.more;
    }
};

// The error-marked and deleted-data records of a disk's examined records.
struct Health {
    std::int32_t examined = 0;
    std::int32_t errorRecords = 0;
    std::int32_t deletedRecords = 0;
};

// The place of one sector of a run: where d88cut's ReadSectors looks for it.
struct RunPlace {
    std::int32_t track, c, h, r;
};

// What d88cut finds at one sector of a run. A sector that delivers no byte, whether
// no record has its ID or the record holds no data, is missing. A sector behind the
// one that ends the run is never read.
enum class SectorFinding { Read, ErrorMarked, Missing, Short, NotRead };

// The account of an image, built by one walk over it in the order that d88cut reads
// it, and read by both renderings, the text and the JSON. It lies in static storage:
// the reader's 64 disks, a plan's 8 files and a run's 16 sectors bound it.

// One planned file: the plan's row, every sector of its run with what d88cut finds
// there, and so what it writes.
struct FileAccount {
    Cut cut;
    char name[16];
    std::int32_t sectors;    // the sectors that the run covers
    std::int32_t stoppedAt;  // the sector at which the run ends early; `sectors` if none
    SectorFinding stop;      // what ends it there: Missing or Short; Read if nothing
    std::int32_t errorMarked;
    bool readFailed;  // a read of the image failed inside the run: d88cut writes nothing
    RunPlace places[kMaxRunSectors];
    D88Image::RunSector found[kMaxRunSectors];  // the sectors walked, up to the stop
    SectorFinding findings[kMaxRunSectors];

    // d88cut writes the file, in full or in part, once its first sector is read.
    bool Written() const { return sectors > 0 && stoppedAt > 0 && !readFailed; }
};

struct DiskAccount {
    std::int32_t index;
    std::uint32_t offset;
    std::uint32_t size;
    char name[D88Image::kDiskNameSize];
    bool nameDecodes;
    char decodedName[128];
    std::int32_t mediaType;
    std::uint8_t writeProtect;
    bool judged;  // false when the header could not be read again
    HeaderJudgement judgement;
    TrackLayout layouts[D88Image::kTrackCount];
    Health health;
    Recognition recognition;
    std::int32_t fileCount;
    FileAccount files[kMaxPlanFiles];
};

struct ImageAccount {
    std::uint64_t imageSize;
    std::int32_t diskCount;
    bool moreDisksUnread;  // the 64th disk ends before the file does
    DiskAccount disks[D88Image::kMaxDisks];
};

// One track's records, for the track form.
struct TrackAccount {
    std::int32_t disk;
    std::int32_t track;
    std::int32_t count;                             // records listed, into `records`
    bool more;                                      // the track lists more than kMaxListedSectors
    std::int32_t sameAs[kMaxListedSectors + 1];     // the earlier record with its ID; -1 if none
    std::int32_t delivered[kMaxListedSectors + 1];  // bytes reading its ID delivers
};

ImageAccount account;
TrackAccount trackAccount;

// Lists the track's record headers into `records`; the result is the number listed,
// at most kMaxListedSectors, and `more` tells whether the track goes on behind them.
std::int32_t ListSectors(D88Image& image, std::int32_t track, bool& more)
{
    const std::int32_t count = image.ReadRecordHeaders(track, records, kMaxListedSectors + 1);
    NoteRead(image);
    more = count > kMaxListedSectors;
    return more ? kMaxListedSectors : count;
}

TrackLayout LayoutOf(D88Image& image, std::int32_t track, Health& health)
{
    TrackLayout layout;
    layout.sectors = ListSectors(image, track, layout.more);
    for (std::int32_t i = 0; i < layout.sectors; ++i) {
        const std::int32_t n = records[i].n;
        if (i == 0) {
            layout.sizeCode = n;
        } else if (n != layout.sizeCode) {
            layout.sizeCode = -1;
        }
        health.errorRecords += D88Image::IsErrorStatus(records[i].status) ? 1 : 0;
        health.deletedRecords += IsDeletedData(records[i]) ? 1 : 0;
    }
    health.examined += layout.sectors;
    return layout;
}

SectorFinding FindingOf(const D88Image::RunSector& sector)
{
    if (sector.got == 0) {
        return SectorFinding::Missing;
    }
    if (sector.found != D88Image::Found::Whole) {
        return SectorFinding::Short;
    }
    return D88Image::IsErrorStatus(static_cast<std::uint8_t>(sector.status))
               ? SectorFinding::ErrorMarked
               : SectorFinding::Read;
}

// The run is walked as d88cut's ReadSectors walks it, by the reader's own walk: the
// sector that delivers fewer bytes than its piece of the run ends it there. The run
// goes into sectorData, which holds far more than a plan's 16 sectors of 256 bytes.
void ExamineFile(D88Image& image, const Cut& cut, FileAccount& file)
{
    file.cut = cut;
    std::snprintf(file.name, sizeof file.name, "%s", cut.name);
    file.cut.name = file.name;
    const std::int32_t runLength = cut.offset + cut.size;
    const std::int32_t sectorSize =
        cut.n >= 0 && cut.n <= D88Image::kMaxSizeCode ? 128 << cut.n : 0;
    const std::int32_t sectors = sectorSize > 0 ? (runLength + sectorSize - 1) / sectorSize : 0;
    file.sectors = sectors < kMaxRunSectors ? sectors : kMaxRunSectors;
    file.stoppedAt = file.sectors;
    file.stop = SectorFinding::Read;
    file.errorMarked = 0;
    RunPlace at = {cut.track, cut.c, cut.h, cut.r};
    for (std::int32_t i = 0; i < file.sectors; ++i) {
        file.places[i] = at;
        file.findings[i] = SectorFinding::NotRead;
        image.StepRun(at.track, at.c, at.h, at.r);
    }
    std::int32_t walked = 0;
    image.WalkRun(cut.track, cut.c, cut.h, cut.r, cut.n, sectorData, runLength,
                  [&file, &walked](const D88Image::RunSector& sector) {
                      if (walked >= kMaxRunSectors) {
                          return;
                      }
                      const SectorFinding finding = FindingOf(sector);
                      file.found[walked] = sector;
                      file.findings[walked] = finding;
                      file.errorMarked += finding == SectorFinding::ErrorMarked ? 1 : 0;
                      if (finding == SectorFinding::Missing || finding == SectorFinding::Short) {
                          file.stoppedAt = walked;
                          file.stop = finding;
                      }
                      ++walked;
                  });
    file.readFailed = image.ReadFailed();
    NoteRead(image);
}

// Selects disk `index` as d88cut does; the disk was whole when the directory was
// built, so selecting it does not fail but on a read error, which is noted.
void SelectAsCutDoes(D88Image& image, std::int32_t index)
{
    image.SelectDisk(index);
    NoteRead(image);
    image.SetSectorRange(kFirstRunSector, kLastRunSector);
}

// The judgement of the current disk's header; false when no disk is current.
bool JudgeCurrentHeader(const D88Image& image, HeaderJudgement& judgement)
{
    const std::uint8_t* header = image.GetDiskHeader();
    if (header == nullptr) {
        return false;
    }
    const std::uint64_t offset = image.GetDiskOffset();
    const std::uint64_t size = image.GetImageSize();
    judgement = JudgeDiskHeader(header, size > offset ? size - offset : 0);
    return true;
}

// Everything about one disk, read in the order of the text report: the header, the
// tracks' records, the probes, and the runs of the plan's files.
void ExamineDisk(D88Image& image, std::int32_t index, DiskAccount& disk)
{
    SelectAsCutDoes(image, index);
    disk.index = index;
    disk.offset = image.GetDiskOffset();
    disk.size = image.GetDiskSize();
    std::snprintf(disk.name, sizeof disk.name, "%s", image.GetDiskName());
    disk.nameDecodes = DecodeName(disk.name, disk.decodedName, sizeof disk.decodedName);
    disk.mediaType = image.GetMediaType();
    const std::uint8_t* header = image.GetDiskHeader();
    disk.writeProtect = header != nullptr ? header[0x1A] : 0;
    disk.judged = JudgeCurrentHeader(image, disk.judgement);
    disk.health = Health();
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        disk.layouts[t] = LayoutOf(image, t, disk.health);
    }
    std::uint8_t probeBuffer[kProbeLength];
    disk.recognition = IdentifyDisk(image, probeBuffer, 0);
    readError = readError || disk.recognition.readFailed;
    PlanRoom room;
    disk.fileCount = 0;
    for (const Cut* cut = ListPlan(disk.recognition.kind, room);
         cut->name != nullptr && disk.fileCount < kMaxPlanFiles; ++cut) {
        ExamineFile(image, *cut, disk.files[disk.fileCount++]);
    }
}

void BuildAccount(D88Image& image)
{
    account.imageSize = image.GetImageSize();
    account.diskCount = image.GetDiskCount();
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        ExamineDisk(image, i, account.disks[i]);
    }
    // The reader stops at 64 disks; where the last of them ends before the file does,
    // the file may hold more, which no report can show.
    account.moreDisksUnread = false;
    if (account.diskCount == D88Image::kMaxDisks) {
        const DiskAccount& last = account.disks[D88Image::kMaxDisks - 1];
        account.moreDisksUnread =
            static_cast<std::uint64_t>(last.offset) + last.size < account.imageSize;
    }
}

// Why the file is no D88 image, into `reasons`; false when it is one. A file is none
// when it cannot hold one disk header, or when its first disk's header is implausible
// and d88cut finds nothing to write on any disk: then nothing in it was made by a D88
// writer that d88cut could use, and a report of its bytes as disks would mislead.
bool NotAD88Image(char* reasons, std::size_t room)
{
    if (account.diskCount == 0) {
        const unsigned long long size = account.imageSize;
        std::snprintf(reasons, room, "%llu %s, shorter than the 688 bytes of a disk header", size,
                      size == 1 ? "byte" : "bytes");
        return true;
    }
    const DiskAccount& first = account.disks[0];
    if (!first.judged || !first.judgement.Implausible()) {
        return false;
    }
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        for (std::int32_t f = 0; f < account.disks[i].fileCount; ++f) {
            if (account.disks[i].files[f].Written()) {
                return false;
            }
        }
    }
    DescribeImplausibility(first.judgement, reasons, room);
    return true;
}

// One track's records: which earlier record each one's ID repeats, and the bytes that
// reading each ID delivers. Every record but the last is followed by another header
// in the file, so its data are there in full, and only the last one's size is read,
// in case the file ends inside its data.
void BuildTrackAccount(D88Image& image, std::int32_t disk, std::int32_t track)
{
    TrackAccount& t = trackAccount;
    t.disk = disk;
    t.track = track;
    t.count = ListSectors(image, track, t.more);
    const std::int32_t lastListed = t.more ? kMaxListedSectors : t.count - 1;
    for (std::int32_t i = 0; i < t.count; ++i) {
        const D88Image::RecordHeader& record = records[i];
        std::int32_t first = 0;
        while (records[first].c != record.c || records[first].h != record.h ||
               records[first].r != record.r || records[first].n != record.n) {
            ++first;
        }
        t.sameAs[i] = first < i ? first : -1;
        t.delivered[i] = record.dataSize;
        if (first == i && i == lastListed) {
            t.delivered[i] = image.ReadSector(track, record.c, record.h, record.r, record.n,
                                              sectorData, kMaxDataSize);
            NoteRead(image);
        }
    }
}

// ---- The text report ----

void PrintLayout(const TrackLayout& layout)
{
    const char* sectors = Plural(layout.sectors, "sector", "sectors");
    if (layout.more) {
        Out("more than %d sectors", kMaxListedSectors);
    } else if (layout.sizeCode < 0) {
        Out("%d %s of mixed sizes", layout.sectors, sectors);
    } else if (layout.sizeCode <= D88Image::kMaxSizeCode) {
        Out("%d %s of %ld bytes", layout.sectors, sectors, 128L << layout.sizeCode);
    } else {
        Out("%d %s of size code %d", layout.sectors, sectors, layout.sizeCode);
    }
}

// Tracks a to b as "a" or "a-b".
void PrintRange(std::int32_t first, std::int32_t last)
{
    if (first == last) {
        Out("%d", first);
    } else {
        Out("%d-%d", first, last);
    }
}

void PrintHealth(const Health& health)
{
    Out("  records: %d error-marked, %d with deleted data\n", health.errorRecords,
        health.deletedRecords);
}

std::int32_t StoredTracks(const DiskAccount& disk)
{
    std::int32_t stored = 0;
    for (const TrackLayout& layout : disk.layouts) {
        stored += layout.sectors > 0 ? 1 : 0;
    }
    return stored;
}

// Which tracks hold sectors, and how many sectors of what size code: the layout most
// tracks share, then every run of tracks that differs from it. Then the count of
// error-marked and deleted-data records over the same walks.
void PrintTracks(const DiskAccount& disk)
{
    const TrackLayout* layouts = disk.layouts;
    const std::int32_t stored = StoredTracks(disk);
    if (stored == 0) {
        OutText("  tracks: none stored\n");
        PrintHealth(disk.health);
        return;
    }

    Out("  tracks: %d stored (", stored);
    const char* separator = "";
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        if (layouts[t].sectors > 0 && (t == 0 || layouts[t - 1].sectors == 0)) {
            std::int32_t last = t;
            while (last + 1 < D88Image::kTrackCount && layouts[last + 1].sectors > 0) {
                ++last;
            }
            OutText(separator);
            PrintRange(t, last);
            separator = ", ";
        }
    }
    OutText(")\n");

    // The most common layout; of equally common ones, the one on the lowest track.
    std::int32_t common = -1;
    std::int32_t commonCount = 0;
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        if (layouts[t].sectors == 0) {
            continue;
        }
        std::int32_t count = 0;
        for (const TrackLayout& other : disk.layouts) {
            count += other == layouts[t] ? 1 : 0;
        }
        if (count > commonCount) {
            common = t;
            commonCount = count;
        }
    }
    Out("  sectors: %d %s x ", commonCount, Plural(commonCount, "track", "tracks"));
    PrintLayout(layouts[common]);
    Out("%s\n", commonCount < stored ? ", except:" : "");
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        if (layouts[t].sectors == 0 || layouts[t] == layouts[common]) {
            continue;
        }
        std::int32_t last = t;
        while (last + 1 < D88Image::kTrackCount && layouts[last + 1] == layouts[t]) {
            ++last;
        }
        Out("    %s ", last == t ? "track" : "tracks");
        PrintRange(t, last);
        OutText(": ");
        PrintLayout(layouts[t]);
        OutText("\n");
        t = last;
    }
    PrintHealth(disk.health);
}

void PrintProbe(int index, const ProbeOutcome& outcome)
{
    const Probe& probe = kProbes[index];
    Out("  probe %d, %s, track %d (C %d H %d R %d N %d): ", index + 1, probe.looksFor, probe.track,
        probe.c, probe.h, probe.r, probe.n);
    const std::int32_t reach = probe.signatureOffset + probe.signatureLength;
    switch (outcome.result) {
        case ProbeResult::NotRead:
            OutText("not read\n");
            break;
        case ProbeResult::Missing:
            OutText("sector missing\n");
            break;
        case ProbeResult::Short:
            Out("sector short, %d of the %d bytes that the signature needs\n", outcome.bytesRead,
                reach);
            break;
        case ProbeResult::NoSignature:
            OutText("signature absent\n");
            break;
        case ProbeResult::BadKindByte:
            Out("signature found, but kind byte %d is outside %d to %d\n", outcome.kindByte,
                probe.kindByteBase, probe.kindByteBase + probe.kindCount - 1);
            break;
        case ProbeResult::ReadError:
            OutText("read error, the image could not be read here\n");
            break;
        case ProbeResult::Match:
            if (probe.kindByteOffset < 0) {
                OutText("signature found\n");
            } else {
                Out("signature found, kind byte %d: %s\n", outcome.kindByte,
                    kDiskKinds[probe.firstKind + outcome.kindByte - probe.kindByteBase].english);
            }
            break;
    }
}

// `count` sectors of a run, one "track T (C c H h R a-b N n)" per track they lie on.
void PrintRun(const RunPlace* places, std::int32_t count, std::int32_t n)
{
    const char* separator = "";
    for (std::int32_t i = 0; i < count;) {
        const RunPlace& start = places[i];
        std::int32_t last = i;
        while (last + 1 < count && places[last + 1].track == places[last].track) {
            ++last;
        }
        Out("%strack %d (C %d H %d R ", separator, start.track, start.c, start.h);
        PrintRange(start.r, places[last].r);
        Out(" N %d)", n);
        separator = ", ";
        i = last + 1;
    }
}

// What d88cut will find at each sector of a file's run, and so what it writes.
void PrintPlannedFile(const FileAccount& file)
{
    Out("  file %s: ", file.name);
    PrintRun(file.places, file.sectors, file.cut.n);
    Out(", %d %s: ", file.sectors, Plural(file.sectors, "sector", "sectors"));
    if (file.sectors == 0 || file.stoppedAt == 0) {
        Out("not written, its first sector is %s\n",
            file.stop == SectorFinding::Short ? "short" : "missing");
    } else if (file.stoppedAt < file.sectors) {
        OutText("written in part, reported as holding unreadable sectors\n");
    } else if (file.errorMarked > 0) {
        Out("written in full, %d %s error-marked\n", file.errorMarked,
            Plural(file.errorMarked, "sector", "sectors"));
    } else {
        OutText("written in full\n");
    }

    // A missing first sector: the verdict says it all.
    const bool firstMissing = file.stoppedAt == 0 && file.stop == SectorFinding::Missing;
    for (std::int32_t i = 0; i < file.sectors && !firstMissing; ++i) {
        const D88Image::RunSector& sector = file.found[i];
        const RunPlace place = {sector.track, sector.c, sector.h, sector.r};
        switch (file.findings[i]) {
            case SectorFinding::ErrorMarked:
                OutText("    ");
                PrintRun(&place, 1, file.cut.n);
                Out(": error-marked, status 0x%02X (%s), read all the same\n",
                    static_cast<unsigned>(sector.status),
                    MeaningOf(kStatusMeanings, static_cast<std::uint8_t>(sector.status)));
                break;
            case SectorFinding::Missing:
                OutText("    ");
                PrintRun(&place, 1, file.cut.n);
                OutText(": missing\n");
                break;
            case SectorFinding::Short:
                OutText("    ");
                PrintRun(&place, 1, file.cut.n);
                Out(": short, %d of %d bytes\n", sector.got, sector.wanted);
                break;
            case SectorFinding::Read:
            case SectorFinding::NotRead:
                break;
        }
    }
    // The run ends at the missing or short sector: what lies behind it is never read.
    if (file.stoppedAt > 0 && file.stoppedAt + 1 < file.sectors) {
        OutText("    not read: ");
        PrintRun(file.places + file.stoppedAt + 1, file.sectors - file.stoppedAt - 1, file.cut.n);
        OutText("\n");
    }
}

// The probe whose kind byte names no disk, from 1; 0 when none.
int BadKindByteProbe(const Recognition& recognition)
{
    int badKindByte = 0;
    for (int i = 0; i < kProbeCount; ++i) {
        if (recognition.probes[i].result == ProbeResult::BadKindByte) {
            badKindByte = i + 1;
        }
    }
    return badKindByte;
}

// What d88cut's recognition makes of the disk, probe by probe, decided by the very
// code that d88cut runs; for a disk that it extracts, what it will find at the
// sectors of each file of the plan.
void PrintRecognition(const DiskAccount& disk)
{
    const Recognition& recognition = disk.recognition;
    for (int i = 0; i < kProbeCount; ++i) {
        PrintProbe(i, recognition.probes[i]);
    }
    const int badKindByte = BadKindByteProbe(recognition);
    if (recognition.kind != 0) {
        Out("  d88cut: extracts it as %s (DiskNo. %d)\n", kDiskKinds[recognition.kind].english,
            kDiskKinds[recognition.kind].number);
    } else if (badKindByte != 0) {
        Out("  d88cut: skips it, the kind byte of probe %d names no disk\n", badKindByte);
    } else {
        OutText("  d88cut: skips it, no probe matched\n");
    }
    for (std::int32_t f = 0; f < disk.fileCount; ++f) {
        PrintPlannedFile(disk.files[f]);
    }
}

// The lines about a header that no D88 writer makes, and about a disk that the file
// does not hold in full; none for a sound disk.
void PrintHeaderWarnings(const DiskAccount& disk)
{
    if (!disk.judged) {
        return;
    }
    const HeaderJudgement& judgement = disk.judgement;
    if (judgement.Implausible()) {
        char reasons[512];
        DescribeImplausibility(judgement, reasons, sizeof reasons);
        Out("  header: implausible (%s)\n", reasons);
    }
    if (judgement.pastEnd > 0) {
        Out("  truncated: the disk size runs %llu %s past the end of the file\n",
            static_cast<unsigned long long>(judgement.pastEnd),
            judgement.pastEnd == 1 ? "byte" : "bytes");
    }
}

void PrintDisk(const DiskAccount& disk)
{
    Out("disk %d\n", disk.index);
    Out("  header offset: %lu (0x%lX)\n", static_cast<unsigned long>(disk.offset),
        static_cast<unsigned long>(disk.offset));
    OutText("  name: ");
    PrintName(disk.name, disk.nameDecodes ? disk.decodedName : nullptr);
    Out("  media type: 0x%02X (%s)\n", static_cast<unsigned>(disk.mediaType),
        MediaTypeName(disk.mediaType));
    Out("  disk size: %lu (0x%lX)\n", static_cast<unsigned long>(disk.size),
        static_cast<unsigned long>(disk.size));
    PrintHeaderWarnings(disk);
    PrintTracks(disk);
    PrintRecognition(disk);
}

void PrintImage(const char* path)
{
    const std::int32_t count = account.diskCount;
    Out("%s: %d %s\n", path, count, Plural(count, "disk", "disks"));
    if (account.moreDisksUnread) {
        Out("only the first %d disks were read; the image goes on behind them\n", count);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        OutText("\n");
        PrintDisk(account.disks[i]);
    }
}

// One line per record in stored order: its ID and the data size that the reader
// delivers for that ID, then a line of its density, deleted mark and status. A record
// whose ID an earlier record on the track already carries is never read: the reader
// finds the earlier one.
void PrintTrack()
{
    const TrackAccount& t = trackAccount;
    if (t.more) {
        Out("disk %d, track %d: more than %d sectors, the first %d listed\n", t.disk, t.track,
            kMaxListedSectors, kMaxListedSectors);
    } else {
        Out("disk %d, track %d: %d %s\n", t.disk, t.track, t.count,
            Plural(t.count, "sector", "sectors"));
    }
    for (std::int32_t i = 0; i < t.count; ++i) {
        const D88Image::RecordHeader& record = records[i];
        Out("  %d: C %d H %d R %d N %d, ", i + 1, record.c, record.h, record.r, record.n);
        if (t.sameAs[i] >= 0) {
            Out("same ID as sector %d, which is read instead\n", t.sameAs[i] + 1);
        } else {
            Out("%d %s\n", t.delivered[i], Plural(t.delivered[i], "byte", "bytes"));
        }
        Out("    density 0x%02X (%s), deleted mark 0x%02X (%s), status 0x%02X (%s)\n",
            record.density, MeaningOf(kDensityMeanings, record.density), record.deletedMark,
            MeaningOf(kDeletedMarkMeanings, record.deletedMark), record.status,
            MeaningOf(kStatusMeanings, record.status));
    }
}

// ---- The JSON document ----

// Text as a JSON string: valid UTF-8 as it is, but for the quote, the backslash and
// the control characters (C0, DEL and C1), which are escaped; every byte that is no
// part of valid UTF-8 is taken as its Latin-1 character and escaped as \u00XX, so that
// the document is UTF-8 whatever bytes a path holds.
void JsonString(const char* text)
{
    char chunk[256];
    std::size_t length = 0;
    chunk[length++] = '"';
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != 0) {
        if (length + 8 > sizeof chunk) {
            chunk[length] = '\0';
            OutText(chunk);
            length = 0;
        }
        const unsigned char byte = *p;
        // The length of the valid UTF-8 sequence at p, 0 when it is none.
        int sequence = 0;
        if (byte < 0x80) {
            sequence = 1;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            sequence = (p[1] & 0xC0) == 0x80 ? 2 : 0;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            const unsigned char low = byte == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = byte == 0xED ? 0x9F : 0xBF;
            sequence = p[1] >= low && p[1] <= high && (p[2] & 0xC0) == 0x80 ? 3 : 0;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            const unsigned char low = byte == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = byte == 0xF4 ? 0x8F : 0xBF;
            sequence = p[1] >= low && p[1] <= high && (p[2] & 0xC0) == 0x80 && (p[3] & 0xC0) == 0x80
                           ? 4
                           : 0;
        }
        const bool c1 = byte == 0xC2 && p[1] >= 0x80 && p[1] <= 0x9F;
        if (byte == '"' || byte == '\\') {
            chunk[length++] = '\\';
            chunk[length++] = static_cast<char>(byte);
            ++p;
        } else if (sequence == 1 && byte >= 0x20 && byte != 0x7F) {
            chunk[length++] = static_cast<char>(byte);
            ++p;
        } else if (sequence == 0 || sequence == 1) {
            length += static_cast<std::size_t>(
                std::snprintf(chunk + length, sizeof chunk - length, "\\u%04x", byte));
            ++p;
        } else if (c1) {
            length += static_cast<std::size_t>(
                std::snprintf(chunk + length, sizeof chunk - length, "\\u%04x", p[1]));
            p += 2;
        } else {
            for (int i = 0; i < sequence; ++i) {
                chunk[length++] = static_cast<char>(*p++);
            }
        }
    }
    chunk[length++] = '"';
    chunk[length] = '\0';
    OutText(chunk);
}

// `"key": ` and the string, or null for a null pointer.
void JsonKeyString(const char* key, const char* text)
{
    Out("\"%s\": ", key);
    if (text == nullptr) {
        OutText("null");
    } else {
        JsonString(text);
    }
}

const char* JsonBool(bool value)
{
    return value ? "true" : "false";
}

// The words of a probe's result, in the order of ProbeResult.
const char* ProbeResultWord(ProbeResult result)
{
    switch (result) {
        case ProbeResult::NotRead:
            return "not_read";
        case ProbeResult::Missing:
            return "missing";
        case ProbeResult::Short:
            return "short";
        case ProbeResult::NoSignature:
            return "no_signature";
        case ProbeResult::BadKindByte:
            return "bad_kind_byte";
        case ProbeResult::Match:
            return "match";
        case ProbeResult::ReadError:
            return "read_error";
    }
    return "read_error";
}

const char* FindingWord(SectorFinding finding)
{
    switch (finding) {
        case SectorFinding::Read:
            return "read";
        case SectorFinding::ErrorMarked:
            return "error_marked";
        case SectorFinding::Missing:
            return "missing";
        case SectorFinding::Short:
            return "short";
        case SectorFinding::NotRead:
            return "not_read";
    }
    return "not_read";
}

void JsonProbe(int index, const ProbeOutcome& outcome)
{
    const Probe& probe = kProbes[index];
    Out("{\"number\": %d, ", index + 1);
    JsonKeyString("looks_for", probe.looksFor);
    Out(", \"track\": %d, \"c\": %d, \"h\": %d, \"r\": %d, \"n\": %d, \"result\": \"%s\", "
        "\"bytes_read\": %d, \"kind_byte\": ",
        probe.track, probe.c, probe.h, probe.r, probe.n, ProbeResultWord(outcome.result),
        outcome.bytesRead);
    if (outcome.kindByte >= 0) {
        Out("%d}", outcome.kindByte);
    } else {
        OutText("null}");
    }
}

void JsonVerdict(const Recognition& recognition)
{
    const int kind = recognition.kind;
    if (kind != 0) {
        Out("{\"action\": \"extract\", \"kind\": %d, ", kDiskKinds[kind].number);
        JsonKeyString("kind_name", kDiskKinds[kind].english);
        OutText(", \"forced\": false, \"reason\": null}");
        return;
    }
    const char* reason = recognition.readFailed               ? "read_error"
                         : BadKindByteProbe(recognition) != 0 ? "bad_kind_byte"
                                                              : "no_probe_matched";
    Out("{\"action\": \"skip\", \"kind\": null, \"kind_name\": null, \"forced\": false, "
        "\"reason\": \"%s\"}",
        reason);
}

void JsonFile(const FileAccount& file)
{
    const char* outcome = "full";
    const char* reason = nullptr;
    if (file.readFailed) {
        outcome = "not_written";
        reason = "read_error";
    } else if (!file.Written()) {
        outcome = "not_written";
        reason = file.stop == SectorFinding::Short ? "first_sector_short" : "first_sector_missing";
    } else if (file.stoppedAt < file.sectors) {
        outcome = "partial";
        reason = file.stop == SectorFinding::Short ? "sector_short" : "sector_missing";
    }
    OutText("{");
    JsonKeyString("name", file.name);
    const Cut& cut = file.cut;
    Out(", \"track\": %d, \"c\": %d, \"h\": %d, \"r\": %d, \"n\": %d, \"offset\": %d, "
        "\"size\": %d, \"sector_count\": %d, \"outcome\": \"%s\", \"reason\": ",
        cut.track, cut.c, cut.h, cut.r, cut.n, cut.offset, cut.size, file.sectors, outcome);
    if (reason != nullptr) {
        Out("\"%s\"", reason);
    } else {
        OutText("null");
    }
    Out(", \"error_marked\": %d, \"sectors\": [", file.errorMarked);
    for (std::int32_t i = 0; i < file.sectors; ++i) {
        const RunPlace& place = file.places[i];
        const SectorFinding finding = file.findings[i];
        const bool read = finding != SectorFinding::NotRead;
        Out("%s{\"track\": %d, \"c\": %d, \"h\": %d, \"r\": %d, \"finding\": \"%s\", "
            "\"bytes\": %d, \"status\": ",
            i == 0 ? "" : ", ", place.track, place.c, place.h, place.r, FindingWord(finding),
            read ? file.found[i].got : 0);
        if (read && file.found[i].status >= 0) {
            Out("%d}", file.found[i].status);
        } else {
            OutText("null}");
        }
    }
    OutText("]}");
}

// The words of a header's implausibility, in DescribeImplausibility's order.
void JsonImplausible(const DiskAccount& disk)
{
    OutText("[");
    if (disk.judged) {
        const HeaderJudgement& j = disk.judgement;
        const struct {
            bool holds;
            const char* word;
        } reasons[] = {
            {j.unknownMediaType, "media_type"},       {j.oddWriteProtect, "write_protect"},
            {j.sizeBelowHeader, "size_below_header"}, {j.sizeBeyondFloppy, "size_beyond_floppy"},
            {j.noTrackInside, "no_track_inside"},
        };
        const char* separator = "";
        for (const auto& reason : reasons) {
            if (reason.holds) {
                Out("%s\"%s\"", separator, reason.word);
                separator = ", ";
            }
        }
    }
    OutText("]");
}

void JsonDisk(const DiskAccount& disk)
{
    Out("{\"index\": %d, \"offset\": %lu, ", disk.index, static_cast<unsigned long>(disk.offset));
    JsonKeyString("name", disk.nameDecodes          ? disk.decodedName
                          : IsPlainAscii(disk.name) ? disk.name
                                                    : nullptr);
    OutText(", \"name_bytes\": \"");
    for (const char* p = disk.name; *p != '\0'; ++p) {
        Out("%02x", static_cast<unsigned>(static_cast<unsigned char>(*p)));
    }
    Out("\", \"media_type\": %d, ", disk.mediaType);
    const char* mediaName = MediaTypeName(disk.mediaType);
    JsonKeyString("media_type_name", std::strcmp(mediaName, "unknown") != 0 ? mediaName : nullptr);
    Out(", \"write_protect\": %u, \"disk_size\": %lu, \"implausible\": ",
        static_cast<unsigned>(disk.writeProtect), static_cast<unsigned long>(disk.size));
    JsonImplausible(disk);
    Out(", \"truncated_by\": %llu, \"tracks_stored\": %d, \"tracks\": [",
        static_cast<unsigned long long>(disk.judged ? disk.judgement.pastEnd : 0),
        StoredTracks(disk));
    const char* separator = "";
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        const TrackLayout& layout = disk.layouts[t];
        if (layout.sectors == 0) {
            continue;
        }
        Out("%s{\"track\": %d, \"sectors\": %d, \"size_code\": ", separator, t, layout.sectors);
        if (layout.sizeCode >= 0) {
            Out("%d", layout.sizeCode);
        } else {
            OutText("null");
        }
        Out(", \"more_records\": %s}", JsonBool(layout.more));
        separator = ", ";
    }
    Out("], \"records\": {\"examined\": %d, \"error_marked\": %d, \"deleted_data\": %d}, "
        "\"probes\": [",
        disk.health.examined, disk.health.errorRecords, disk.health.deletedRecords);
    for (int i = 0; i < kProbeCount; ++i) {
        OutText(i == 0 ? "" : ", ");
        JsonProbe(i, disk.recognition.probes[i]);
    }
    OutText("], \"verdict\": ");
    JsonVerdict(disk.recognition);
    OutText(", \"files\": [");
    for (std::int32_t f = 0; f < disk.fileCount; ++f) {
        OutText(f == 0 ? "" : ", ");
        JsonFile(disk.files[f]);
    }
    OutText("]}");
}

// `{"format": 1, "image": PATH, ` with which every document starts.
void JsonStart(const char* path)
{
    OutText("{\"format\": 1, ");
    JsonKeyString("image", path);
}

void JsonImage(const char* path)
{
    JsonStart(path);
    Out(", \"image_size\": %llu, \"read_error\": %s, \"more_disks_unread\": %s, \"disks\": [",
        static_cast<unsigned long long>(account.imageSize), JsonBool(readError),
        JsonBool(account.moreDisksUnread));
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        OutText(i == 0 ? "\n" : ",\n");
        JsonDisk(account.disks[i]);
    }
    OutText("]}\n");
}

void JsonTrack(const char* path)
{
    const TrackAccount& t = trackAccount;
    JsonStart(path);
    Out(", \"read_error\": %s, \"disk\": %d, \"track\": %d, \"more_records\": %s, \"records\": [",
        JsonBool(readError), t.disk, t.track, JsonBool(t.more));
    for (std::int32_t i = 0; i < t.count; ++i) {
        const D88Image::RecordHeader& record = records[i];
        Out("%s{\"position\": %d, \"c\": %u, \"h\": %u, \"r\": %u, \"n\": %u, "
            "\"sector_count\": %d, \"data_size\": %d, \"delivered\": ",
            i == 0 ? "\n" : ",\n", i + 1, record.c, record.h, record.r, record.n,
            record.sectorCount, record.dataSize);
        if (t.sameAs[i] >= 0) {
            Out("null, \"same_id_as\": %d", t.sameAs[i] + 1);
        } else {
            Out("%d, \"same_id_as\": null", t.delivered[i]);
        }
        Out(", \"density\": %u, \"deleted_mark\": %u, \"status\": %u, \"error_marked\": %s, "
            "\"deleted_data\": %s}",
            record.density, record.deletedMark, record.status,
            JsonBool(D88Image::IsErrorStatus(record.status)), JsonBool(IsDeletedData(record)));
    }
    OutText("]}\n");
}

// ---- The command ----

bool json = false;  // --json: the account as a JSON document instead of the text

// A failure that leaves no account: its message on standard error, and with --json
// the error document on standard output, WORD and the same message.
#if defined(__GNUC__)
__attribute__((format(printf, 3, 4)))
#endif
int Fail(const char* path, const char* word, const char* format, ...)
{
    char message[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    PrintUtf8(stderr, "d88info: %s\n", message);
    if (json) {
        JsonStart(path);
        Out(", \"error\": \"%s\", ", word);
        JsonKeyString("message", message);
        OutText("}\n");
    }
    return 1;
}

int ReportImage(D88Image& image, const char* path)
{
    const bool openFailedRead = readError;
    BuildAccount(image);
    char reasons[512];
    if (!openFailedRead && NotAD88Image(reasons, sizeof reasons)) {
        return Fail(path, "not_d88", "%s: not a D88 image (%s)", path, reasons);
    }
    if (json) {
        JsonImage(path);
    } else {
        PrintImage(path);
    }
    return 0;
}

int ReportTrack(D88Image& image, const char* path, const char* diskText, const char* trackText)
{
    const std::int32_t disk = ParseNumber(diskText);
    const std::int32_t count = image.GetDiskCount();
    if (disk < 0 || disk >= count) {
        if (count == 0) {
            return Fail(path, "no_such_disk", "%s: %s is not a disk number (the image holds none)",
                        path, diskText);
        }
        return Fail(path, "no_such_disk", "%s: %s is not a disk number (0 to %d)", path, diskText,
                    count - 1);
    }
    image.SelectDisk(disk);
    NoteRead(image);
    const std::int32_t track = ParseNumber(trackText);
    if (track >= 0) {
        BuildTrackAccount(image, disk, track);
    }
    if (track < 0 || trackAccount.count == 0) {
        return Fail(path, readError ? "read_error" : "no_such_track", "disk %d has no track %s",
                    disk, trackText);
    }
    if (json) {
        JsonTrack(path);
    } else {
        PrintTrack();
    }
    return 0;
}

// The report's forms, each returning its exit status before the checks of the reads
// and of standard output. `path` is set to the image named, when one is.
int Report(int argc, char** argv, const char*& path)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        OutText(kHelp);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        OutText(kVersion);
        return 0;
    }
    // Options come first: --json, then -- that ends them, so that an image may be
    // named -name.
    int first = 1;
    if (first < argc && std::strcmp(argv[first], "--json") == 0) {
        json = true;
        ++first;
    }
    if (first < argc && std::strcmp(argv[first], "--") == 0) {
        ++first;
    }
    const int operands = argc - first;
    if (operands != 1 && operands != 3) {
        WriteUtf8(stderr, kUsage);
        return 1;
    }
    path = argv[first];
    static D88Image::TrackIndex trackIndex;
    D88Image image(trackIndex);
    if (!image.Open(path)) {
        return Fail(path, "cannot_open", "cannot open %s", path);
    }
    NoteRead(image);
    if (operands == 3) {
        return ReportTrack(image, path, argv[first + 1], argv[first + 2]);
    }
    return ReportImage(image, path);
}

}  // namespace

int RunD88Info(int argc, char** argv)
{
    outputError = 0;
    readError = false;
    json = false;
    const char* path = nullptr;
    int status = Report(argc, argv, path);
    if (readError) {
        PrintUtf8(stderr, "d88info: %s: read error, the image could not be read in full\n", path);
        status = 1;
    }
    // The report counts as written only once all of it has left the process.
    if (std::fflush(stdout) != 0 && outputError == 0) {
        outputError = errno != 0 ? errno : EIO;
    }
    NoteOutput();
    if (outputError != 0) {
        PrintUtf8(stderr, "d88info: cannot write the report: %s\n", std::strerror(outputError));
        status = 1;
    }
    return status;
}
