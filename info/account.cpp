// SPDX-License-Identifier: MIT
#include "info/account.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "d88/d88format.h"

namespace {

constexpr std::int32_t kMaxDataSize = 65535;  // a sector header's 16-bit data size

bool readError = false;

ImageAccount account;
TrackAccount trackAccount;

// The records of the track being walked, and the data of the run being read, which
// holds far more than a plan's 16 sectors of 256 bytes.
D88Image::RecordHeader records[kMaxListedSectors + 1];
std::uint8_t sectorData[kMaxDataSize];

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

// Lists the track's record headers into `destination`; the result is the number
// listed, at most kMaxListedSectors, and `more` tells whether the track goes on.
std::int32_t ListSectors(D88Image& image, std::int32_t track, D88Image::RecordHeader* destination,
                         bool& more)
{
    const std::int32_t count = image.ReadRecordHeaders(track, destination, kMaxListedSectors + 1);
    NoteRead(image);
    more = count > kMaxListedSectors;
    return more ? kMaxListedSectors : count;
}

// One track's layout, its records counted into the disk's health and its error-marked
// and deleted-data records listed, as far as the list goes.
TrackLayout LayoutOf(D88Image& image, std::int32_t track, DiskAccount& disk)
{
    TrackLayout layout;
    layout.sectors = ListSectors(image, track, records, layout.more);
    for (std::int32_t i = 0; i < layout.sectors; ++i) {
        const D88Image::RecordHeader& record = records[i];
        if (i == 0) {
            layout.sizeCode = record.n;
        } else if (record.n != layout.sizeCode) {
            layout.sizeCode = -1;
        }
        const bool errorMarked = D88Image::IsErrorStatus(record.status);
        const bool deletedData = IsDeletedData(record.deletedMark, record.status);
        disk.health.errorRecords += errorMarked ? 1 : 0;
        disk.health.deletedRecords += deletedData ? 1 : 0;
        if (errorMarked || deletedData) {
            if (disk.markedCount < kMaxListedSectors) {
                disk.marked[disk.markedCount++] = {track,       record.c,   record.h,
                                                   record.r,    record.n,   record.status,
                                                   errorMarked, deletedData};
            } else {
                disk.moreMarked = true;
            }
        }
    }
    disk.health.examined += layout.sectors;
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

// What d88cut does with the file, decided from its walked run: nothing once a read of
// the image failed in it; nothing when its first sector delivers no whole piece;
// the file in part when a later sector ends the run; else the whole file.
void DecideFile(FileAccount& file, bool readFailed, SectorFinding stop)
{
    if (readFailed) {
        file.outcome = FileOutcome::NotWritten;
        file.reason = FileReason::ReadFailed;
    } else if (file.sectors == 0 || file.stoppedAt == 0) {
        file.outcome = FileOutcome::NotWritten;
        file.reason = stop == SectorFinding::Short ? FileReason::FirstSectorShort
                                                   : FileReason::FirstSectorMissing;
    } else if (file.stoppedAt < file.sectors) {
        file.outcome = FileOutcome::Partial;
        file.reason =
            stop == SectorFinding::Short ? FileReason::SectorShort : FileReason::SectorMissing;
    } else {
        file.outcome = FileOutcome::Full;
        file.reason = FileReason::None;
    }
}

// The run is walked as d88cut's ReadSectors walks it, by the reader's own walk: the
// sector that delivers fewer bytes than its piece of the run ends it there, and so
// does a failed read, at the sector it was reading.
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
    file.errorMarked = 0;
    file.remains = false;
    RunPlace at = {cut.track, cut.c, cut.h, cut.r};
    for (std::int32_t i = 0; i < file.sectors; ++i) {
        file.places[i] = at;
        file.findings[i] = SectorFinding::NotRead;
        image.StepRun(at.track, at.c, at.h, at.r);
    }
    std::int32_t walked = 0;
    SectorFinding stop = SectorFinding::Read;
    image.WalkRun(cut.track, cut.c, cut.h, cut.r, cut.n, sectorData, runLength,
                  [&](const D88Image::RunSector& sector) {
                      if (walked >= kMaxRunSectors) {
                          return;
                      }
                      const SectorFinding finding = FindingOf(sector);
                      file.found[walked] = sector;
                      file.findings[walked] = finding;
                      file.errorMarked += finding == SectorFinding::ErrorMarked ? 1 : 0;
                      if (finding == SectorFinding::Missing || finding == SectorFinding::Short) {
                          file.stoppedAt = walked;
                          stop = finding;
                      }
                      ++walked;
                  });
    const bool readFailed = image.ReadFailed();
    NoteRead(image);
    if (readFailed && walked > 0) {
        // The walk ends at the sector whose read failed, whatever it delivered.
        file.findings[walked - 1] = SectorFinding::ReadFailed;
        file.stoppedAt = walked - 1;
    }
    DecideFile(file, readFailed, stop);
}

// Selects disk `index` as d88cut does; the disk was whole when the directory was
// built, so selecting it does not fail but on a read error, which is noted.
void SelectAsCutDoes(D88Image& image, std::int32_t index)
{
    image.SelectDisk(index);
    NoteRead(image);
    image.SetSectorRange(kFirstRunSector, kLastRunSector);
}

// The judgement of the current disk's header and of the first record behind it;
// false when no disk is current.
bool JudgeCurrentHeader(D88Image& image, d88judgement::HeaderJudgement& judgement)
{
    const std::uint8_t* header = image.GetDiskHeader();
    if (header == nullptr) {
        return false;
    }
    const std::uint64_t offset = image.GetDiskOffset();
    const std::uint64_t size = image.GetImageSize();
    const std::uint64_t inFile = size > offset ? size - offset : 0;
    const std::uint32_t firstTrack = d88judgement::FirstTrackOffset(header, inFile);
    std::uint8_t record[d88format::kRecordHeaderBytes];
    const bool recordRead =
        firstTrack != 0 && firstTrack + static_cast<std::uint64_t>(sizeof record) <= inFile &&
        image.ReadImageBytes(offset + firstTrack, record, sizeof record) == sizeof record;
    NoteRead(image);
    judgement = d88judgement::JudgeDiskHeader(header, inFile, recordRead ? record : nullptr);
    return true;
}

DiskVerdict VerdictOf(const Recognition& recognition, int& badKindByteProbe)
{
    badKindByteProbe = 0;
    for (int i = 0; i < kProbeCount; ++i) {
        if (recognition.probes[i].result == ProbeResult::BadKindByte) {
            badKindByteProbe = i + 1;
        }
    }
    if (recognition.kind != 0) {
        return DiskVerdict::Extract;
    }
    if (recognition.readFailed) {
        return DiskVerdict::SkipReadFailed;
    }
    return badKindByteProbe != 0 ? DiskVerdict::SkipBadKindByte : DiskVerdict::SkipNoProbe;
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
    disk.writeProtect = header != nullptr ? header[d88format::kWriteProtectField] : 0;
    disk.judged = JudgeCurrentHeader(image, disk.judgement);
    disk.health = Health();
    disk.markedCount = 0;
    disk.moreMarked = false;
    disk.storedTracks = 0;
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        disk.layouts[t] = LayoutOf(image, t, disk);
        disk.storedTracks += disk.layouts[t].sectors > 0 ? 1 : 0;
    }
    std::uint8_t probeBuffer[kProbeLength];
    disk.recognition = IdentifyDisk(image, probeBuffer, 0);
    readError = readError || disk.recognition.readFailed;
    disk.verdict = VerdictOf(disk.recognition, disk.badKindByteProbe);
    PlanRoom room;
    disk.fileCount = 0;
    for (const Cut* cut = ListPlan(disk.recognition.kind, room);
         cut->name != nullptr && disk.fileCount < kMaxPlanFiles; ++cut) {
        ExamineFile(image, *cut, disk.files[disk.fileCount++]);
    }
}

// d88cut writes the files in disk order, so that a later disk's file of a name
// replaces an earlier one's: the cut that remains is the last one written.
void DecideWhatRemains()
{
    for (std::int32_t i = account.diskCount - 1; i >= 0; --i) {
        DiskAccount& disk = account.disks[i];
        for (std::int32_t f = 0; f < disk.fileCount; ++f) {
            FileAccount& file = disk.files[f];
            bool replaced = false;
            for (std::int32_t j = i + 1; j < account.diskCount && !replaced; ++j) {
                const DiskAccount& later = account.disks[j];
                for (std::int32_t g = 0; g < later.fileCount && !replaced; ++g) {
                    replaced = later.files[g].Written() &&
                               std::strcmp(later.files[g].name, file.name) == 0;
                }
            }
            file.remains = file.Written() && !replaced;
        }
    }
}

// Whether the file is a D88 image. It is none when it cannot hold one disk header;
// nor when its first disk's header is implausible, stands over none of the structure
// that a D88 writer lays out, and d88cut finds nothing to write on any disk: then
// nothing in it was made by a D88 writer, and a report of its bytes as disks would
// mislead. A read that failed while the image was opened leaves it a D88 image, of
// which the report tells what could be read.
ImageVerdict DecideImage(bool openFailedRead)
{
    if (account.diskCount == 0) {
        const unsigned long long size = account.imageSize;
        std::snprintf(account.notD88Reasons, sizeof account.notD88Reasons,
                      "%llu %s, shorter than the 688 bytes of a disk header", size,
                      size == 1 ? "byte" : "bytes");
        return openFailedRead ? ImageVerdict::Sound : ImageVerdict::NotD88;
    }
    bool written = false;
    bool implausible = false;
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        const DiskAccount& disk = account.disks[i];
        implausible = implausible || disk.Implausible();
        for (std::int32_t f = 0; f < disk.fileCount; ++f) {
            written = written || disk.files[f].Written();
        }
    }
    const DiskAccount& first = account.disks[0];
    if (!openFailedRead && !written && first.Implausible() &&
        !d88judgement::HoldsD88Structure(first.judgement)) {
        d88judgement::DescribeImplausibility(first.judgement, account.notD88Reasons,
                                             sizeof account.notD88Reasons);
        return ImageVerdict::NotD88;
    }
    return implausible ? ImageVerdict::Damaged : ImageVerdict::Sound;
}

}  // namespace

void ResetReads()
{
    readError = false;
}

void NoteRead(const D88Image& image)
{
    readError = readError || image.ReadFailed();
}

bool AnyReadFailed()
{
    return readError;
}

bool IsDeletedData(std::uint8_t deletedMark, std::uint8_t status)
{
    return deletedMark == d88format::kDeletedMark || status == d88format::kStatusDeletedData;
}

bool IsPlainAscii(const char* text)
{
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < 0x20 || *p > 0x7E) {
            return false;
        }
    }
    return true;
}

// The one walk over the image's disks.
const ImageAccount& BuildAccount(D88Image& image)
{
    const bool openFailedRead = readError;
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
    DecideWhatRemains();
    account.notD88Reasons[0] = '\0';
    account.verdict = DecideImage(openFailedRead);
    return account;
}

// One track's records: which earlier record each one's ID repeats, and the bytes that
// reading each ID delivers. Every record but the last is followed by another header
// in the file, so its data are there in full, and only the last one's size is read,
// in case the file ends inside its data.
const TrackAccount& BuildTrackAccount(D88Image& image, std::int32_t disk, std::int32_t track)
{
    TrackAccount& t = trackAccount;
    t.disk = disk;
    t.track = track;
    t.count = ListSectors(image, track, t.records, t.more);
    const std::int32_t lastListed = t.more ? kMaxListedSectors : t.count - 1;
    for (std::int32_t i = 0; i < t.count; ++i) {
        const D88Image::RecordHeader& record = t.records[i];
        std::int32_t first = 0;
        while (t.records[first].c != record.c || t.records[first].h != record.h ||
               t.records[first].r != record.r || t.records[first].n != record.n) {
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
    return t;
}
