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

constexpr char kUsage[] = "usage: d88info IMAGE [DISK TRACK]\n";

constexpr char kHelp[] =
    "usage: d88info IMAGE [DISK TRACK]\n"
    "\n"
    "Shows what a D88 floppy image holds and what d88cut makes of it: for each disk\n"
    "its header offset, name, media type, size, the tracks and sectors it stores, its\n"
    "error-marked and deleted-data records, the probes that d88cut reads to recognise\n"
    "it and whether d88cut extracts it; for a disk that d88cut extracts, each file of\n"
    "its plan with the sectors it is cut from and what d88cut will find there. With a\n"
    "disk and a track, it lists that track's sector records instead: the ID, data\n"
    "size, density, deleted mark and status of each. It changes no file.\n"
    "\n"
    "  d88info IMAGE              every disk of the image\n"
    "  d88info IMAGE DISK TRACK   the records of track TRACK (0-163) of disk DISK\n"
    "                             (counted from 0, as the report counts them)\n"
    "  d88info --help, -h         this help\n"
    "  d88info --version          the version\n"
    "\n"
    "An image whose name starts with '-' is given as ./-name. The report is UTF-8 text\n"
    "on standard output. A disk header that no D88 writer makes is marked implausible,\n"
    "a disk that the file holds only in part truncated. A file shorter than a disk\n"
    "header, or whose first disk is implausible with nothing for d88cut on any disk,\n"
    "is not a D88 image: that is said on standard error instead of the report.\n"
    "\n"
    "Exit status: 0 when the report was written in full; 1 after a usage error, when\n"
    "the image cannot be opened, is not a D88 image or has no such disk or track, when\n"
    "a read of the image fails, or when the report cannot be written.\n"
    "\n"
    "See the manual page d88info(1) for every line of the report.\n";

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
// it, the name decoded as Shift_JIS where DecodeName gives it.
void PrintName(const char* name)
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
    char decoded[128];
    if (DecodeName(name, decoded, sizeof decoded)) {
        Out("%s (%s)\n", line, decoded);
    } else {
        Out("%s\n", line);
    }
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
    std::int32_t errorRecords = 0;
    std::int32_t deletedRecords = 0;
};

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
    return layout;
}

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

// Which tracks hold sectors, and how many sectors of what size code: the layout most
// tracks share, then every run of tracks that differs from it. Then the count of
// error-marked and deleted-data records over the same walks.
void PrintTracks(D88Image& image)
{
    TrackLayout layouts[D88Image::kTrackCount];
    Health health;
    std::int32_t stored = 0;
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        layouts[t] = LayoutOf(image, t, health);
        stored += layouts[t].sectors > 0 ? 1 : 0;
    }
    if (stored == 0) {
        OutText("  tracks: none stored\n");
        PrintHealth(health);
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
        for (const TrackLayout& other : layouts) {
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
    PrintHealth(health);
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

// The place of one sector of a run: where d88cut's ReadSectors looks for it.
struct RunPlace {
    std::int32_t track, c, h, r;
};

// The sector after `at` in a run, as the reader's ReadSectors steps.
RunPlace NextSector(const D88Image& image, RunPlace at)
{
    image.StepRun(at.track, at.c, at.h, at.r);
    return at;
}

// `count` sectors of a run from `first` on, one "track T (C c H h R a-b N n)" per
// track they lie on.
void PrintRun(const D88Image& image, RunPlace first, std::int32_t count, std::int32_t n)
{
    RunPlace at = first;
    const char* separator = "";
    std::int32_t left = count;
    while (left > 0) {
        const RunPlace start = at;
        RunPlace next = NextSector(image, at);
        --left;
        while (left > 0 && next.track == at.track) {
            at = next;
            next = NextSector(image, at);
            --left;
        }
        Out("%strack %d (C %d H %d R ", separator, start.track, start.c, start.h);
        PrintRange(start.r, at.r);
        Out(" N %d)", n);
        separator = ", ";
        at = next;
    }
}

// What d88cut finds at one sector of a run. A sector that delivers no byte, whether
// no record has its ID or the record holds no data, is missing.
enum class SectorFinding { Read, ErrorMarked, Missing, Short };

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

// What d88cut will find at the sectors of one file's run.
struct FileFindings {
    struct Note {
        D88Image::RunSector sector;
        SectorFinding finding;
    };
    std::int32_t sectors = 0;
    std::int32_t stoppedAt = 0;  // the sector at which the run ends early; `sectors` if none
    SectorFinding stop = SectorFinding::Read;
    RunPlace stoppedSector = {0, 0, 0, 0};
    std::int32_t errorMarked = 0;
    std::int32_t noteCount = 0;
    Note notes[kMaxRunSectors];

    // d88cut writes the file, in full or in part, once its first sector is read.
    bool Written() const { return sectors > 0 && stoppedAt > 0; }
};

// The run is walked as d88cut's ReadSectors walks it, by the reader's own walk: the
// sector that delivers fewer bytes than its piece of the run ends it there. The run
// goes into sectorData, which holds far more than a plan's 16 sectors of 256 bytes.
FileFindings ExamineFile(D88Image& image, const Cut& file)
{
    FileFindings found;
    const std::int32_t runLength = file.offset + file.size;
    const std::int32_t sectorSize =
        file.n >= 0 && file.n <= D88Image::kMaxSizeCode ? 128 << file.n : 0;
    found.sectors = sectorSize > 0 ? (runLength + sectorSize - 1) / sectorSize : 0;
    found.stoppedAt = found.sectors;
    std::int32_t walked = 0;
    image.WalkRun(file.track, file.c, file.h, file.r, file.n, sectorData, runLength,
                  [&found, &walked](const D88Image::RunSector& sector) {
                      const SectorFinding finding = FindingOf(sector);
                      found.errorMarked += finding == SectorFinding::ErrorMarked ? 1 : 0;
                      if (finding != SectorFinding::Read && found.noteCount < kMaxRunSectors) {
                          found.notes[found.noteCount++] = {sector, finding};
                      }
                      if (finding == SectorFinding::Missing || finding == SectorFinding::Short) {
                          found.stoppedAt = walked;
                          found.stop = finding;
                          found.stoppedSector = {sector.track, sector.c, sector.h, sector.r};
                      }
                      ++walked;
                  });
    NoteRead(image);
    if (found.stoppedAt == 0 && found.stop == SectorFinding::Missing) {
        found.noteCount = 0;  // the verdict says it all
    }
    return found;
}

// What d88cut will find at each sector of a file's run, and so what it writes.
void PrintPlannedFile(D88Image& image, const Cut& file)
{
    const FileFindings found = ExamineFile(image, file);
    const RunPlace first = {file.track, file.c, file.h, file.r};
    Out("  file %s: ", file.name);
    PrintRun(image, first, found.sectors, file.n);
    Out(", %d %s: ", found.sectors, Plural(found.sectors, "sector", "sectors"));
    if (!found.Written()) {
        Out("not written, its first sector is %s\n",
            found.stop == SectorFinding::Short ? "short" : "missing");
    } else if (found.stoppedAt < found.sectors) {
        OutText("written in part, reported as holding unreadable sectors\n");
    } else if (found.errorMarked > 0) {
        Out("written in full, %d %s error-marked\n", found.errorMarked,
            Plural(found.errorMarked, "sector", "sectors"));
    } else {
        OutText("written in full\n");
    }

    for (std::int32_t i = 0; i < found.noteCount; ++i) {
        const D88Image::RunSector& sector = found.notes[i].sector;
        OutText("    ");
        PrintRun(image, {sector.track, sector.c, sector.h, sector.r}, 1, file.n);
        switch (found.notes[i].finding) {
            case SectorFinding::ErrorMarked:
                Out(": error-marked, status 0x%02X (%s), read all the same\n",
                    static_cast<unsigned>(sector.status),
                    MeaningOf(kStatusMeanings, static_cast<std::uint8_t>(sector.status)));
                break;
            case SectorFinding::Missing:
                OutText(": missing\n");
                break;
            case SectorFinding::Short:
                Out(": short, %d of %d bytes\n", sector.got, sector.wanted);
                break;
            case SectorFinding::Read:
                break;
        }
    }
    // The run ends at the missing or short sector: what lies behind it is never read.
    if (found.stoppedAt > 0 && found.stoppedAt + 1 < found.sectors) {
        OutText("    not read: ");
        PrintRun(image, NextSector(image, found.stoppedSector), found.sectors - found.stoppedAt - 1,
                 file.n);
        OutText("\n");
    }
}

// What d88cut's recognition makes of the current disk, probe by probe, decided by the
// very code that d88cut runs; for a disk that it extracts, what it will find at the
// sectors of each file of the plan.
void PrintRecognition(D88Image& image)
{
    std::uint8_t probeBuffer[kProbeLength];
    const Recognition recognition = IdentifyDisk(image, probeBuffer, 0);
    readError = readError || recognition.readFailed;
    int badKindByte = 0;
    for (int i = 0; i < kProbeCount; ++i) {
        PrintProbe(i, recognition.probes[i]);
        if (recognition.probes[i].result == ProbeResult::BadKindByte) {
            badKindByte = i + 1;
        }
    }
    if (recognition.kind != 0) {
        Out("  d88cut: extracts it as %s (DiskNo. %d)\n", kDiskKinds[recognition.kind].english,
            kDiskKinds[recognition.kind].number);
    } else if (badKindByte != 0) {
        Out("  d88cut: skips it, the kind byte of probe %d names no disk\n", badKindByte);
    } else {
        OutText("  d88cut: skips it, no probe matched\n");
    }

    PlanRoom room;
    for (const Cut* file = ListPlan(recognition.kind, room); file->name != nullptr; ++file) {
        PrintPlannedFile(image, *file);
    }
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

// The lines about a header that no D88 writer makes, and about a disk that the file
// does not hold in full; none for a sound disk.
void PrintHeaderWarnings(const D88Image& image)
{
    HeaderJudgement judgement;
    if (!JudgeCurrentHeader(image, judgement)) {
        return;
    }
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

void PrintDisk(D88Image& image, std::int32_t index)
{
    SelectAsCutDoes(image, index);
    const std::uint32_t offset = image.GetDiskOffset();
    const std::uint32_t size = image.GetDiskSize();
    Out("disk %d\n", index);
    Out("  header offset: %lu (0x%lX)\n", static_cast<unsigned long>(offset),
        static_cast<unsigned long>(offset));
    OutText("  name: ");
    PrintName(image.GetDiskName());
    Out("  media type: 0x%02X (%s)\n", static_cast<unsigned>(image.GetMediaType()),
        MediaTypeName(image.GetMediaType()));
    Out("  disk size: %lu (0x%lX)\n", static_cast<unsigned long>(size),
        static_cast<unsigned long>(size));
    PrintHeaderWarnings(image);
    PrintTracks(image);
    PrintRecognition(image);
}

// True when d88cut, run on the image, writes at least one file from any of its disks.
bool CutWritesAnyFile(D88Image& image)
{
    for (std::int32_t i = 0; i < image.GetDiskCount(); ++i) {
        SelectAsCutDoes(image, i);
        std::uint8_t probeBuffer[kProbeLength];
        const Recognition recognition = IdentifyDisk(image, probeBuffer, 0);
        readError = readError || recognition.readFailed;
        PlanRoom room;
        for (const Cut* file = ListPlan(recognition.kind, room); file->name != nullptr; ++file) {
            if (ExamineFile(image, *file).Written()) {
                return true;
            }
        }
    }
    return false;
}

// Why the file is no D88 image, into `reasons`; false when it is one. A file is none
// when it cannot hold one disk header, or when its first disk's header is implausible
// and d88cut finds nothing to write on any disk: then nothing in it was made by a D88
// writer that d88cut could use, and a report of its bytes as disks would mislead.
bool NotAD88Image(D88Image& image, char* reasons, std::size_t room)
{
    if (image.GetDiskCount() == 0) {
        const unsigned long long size = image.GetImageSize();
        std::snprintf(reasons, room, "%llu %s, shorter than the 688 bytes of a disk header", size,
                      size == 1 ? "byte" : "bytes");
        return true;
    }
    HeaderJudgement first;
    SelectAsCutDoes(image, 0);
    if (!JudgeCurrentHeader(image, first) || !first.Implausible() || CutWritesAnyFile(image)) {
        return false;
    }
    DescribeImplausibility(first, reasons, room);
    return true;
}

int PrintImage(D88Image& image, const char* path)
{
    char reasons[512];
    if (!readError && NotAD88Image(image, reasons, sizeof reasons)) {
        PrintUtf8(stderr, "d88info: %s: not a D88 image (%s)\n", path, reasons);
        return 1;
    }
    const std::int32_t count = image.GetDiskCount();
    Out("%s: %d %s\n", path, count, Plural(count, "disk", "disks"));
    for (std::int32_t i = 0; i < count; ++i) {
        OutText("\n");
        PrintDisk(image, i);
    }
    return 0;
}

// One line per record in stored order: its ID and the data size that the reader
// delivers for that ID, then a line of its density, deleted mark and status. A record
// whose ID an earlier record on the track already carries is never read: the reader
// finds the earlier one. One walk lists the headers; every record but the last is
// followed by another header in the file, so its data are there in full, and only
// the last one's size is read, in case the file ends inside its data.
int PrintTrack(D88Image& image, const char* path, const char* diskText, const char* trackText)
{
    const std::int32_t disk = ParseNumber(diskText);
    if (disk < 0 || disk >= image.GetDiskCount()) {
        PrintUtf8(stderr, "d88info: %s has no disk %s\n", path, diskText);
        return 1;
    }
    image.SelectDisk(disk);
    NoteRead(image);
    const std::int32_t track = ParseNumber(trackText);
    bool more = false;
    const std::int32_t count = track < 0 ? 0 : ListSectors(image, track, more);
    if (count == 0) {
        PrintUtf8(stderr, "d88info: disk %d has no track %s\n", disk, trackText);
        return 1;
    }

    if (more) {
        Out("disk %d, track %d: more than %d sectors, the first %d listed\n", disk, track,
            kMaxListedSectors, kMaxListedSectors);
    } else {
        Out("disk %d, track %d: %d %s\n", disk, track, count, Plural(count, "sector", "sectors"));
    }
    const std::int32_t lastListed = more ? kMaxListedSectors : count - 1;
    for (std::int32_t i = 0; i < count; ++i) {
        const D88Image::RecordHeader& record = records[i];
        Out("  %d: C %d H %d R %d N %d, ", i + 1, record.c, record.h, record.r, record.n);
        std::int32_t first = 0;
        while (records[first].c != record.c || records[first].h != record.h ||
               records[first].r != record.r || records[first].n != record.n) {
            ++first;
        }
        if (first < i) {
            Out("same ID as sector %d, which is read instead\n", first + 1);
        } else {
            std::int32_t size = record.dataSize;
            if (i == lastListed) {
                size = image.ReadSector(track, record.c, record.h, record.r, record.n, sectorData,
                                        kMaxDataSize);
                NoteRead(image);
            }
            Out("%d %s\n", size, Plural(size, "byte", "bytes"));
        }
        Out("    density 0x%02X (%s), deleted mark 0x%02X (%s), status 0x%02X (%s)\n",
            record.density, MeaningOf(kDensityMeanings, record.density), record.deletedMark,
            MeaningOf(kDeletedMarkMeanings, record.deletedMark), record.status,
            MeaningOf(kStatusMeanings, record.status));
    }
    return 0;
}

}  // namespace

namespace {

// The report's forms, each returning its exit status before the checks of the reads
// and of standard output.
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
    if (argc != 2 && argc != 4) {
        WriteUtf8(stderr, kUsage);
        return 1;
    }
    D88Image image;
    if (!image.Open(argv[1])) {
        PrintUtf8(stderr, "d88info: cannot open %s\n", argv[1]);
        return 1;
    }
    NoteRead(image);
    if (argc == 4) {
        return PrintTrack(image, argv[1], argv[2], argv[3]);
    }
    const int status = PrintImage(image, argv[1]);
    return status;
}

}  // namespace

int RunD88Info(int argc, char** argv)
{
    outputError = 0;
    readError = false;
    int status = Report(argc, argv);
    if (readError) {
        PrintUtf8(stderr, "d88info: %s: read error, the image could not be read in full\n",
                  argv[1]);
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
