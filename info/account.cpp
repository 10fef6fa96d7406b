// SPDX-License-Identifier: MIT
#include "info/account.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/shown_name.h"
#include "d88/d88format.h"
#include "game/disk_walk.h"

namespace {

constexpr std::int32_t kMaxDataSize = 65535;  // a sector header's 16-bit data size

bool readError = false;

ImageAccount account;
TrackAccount trackAccount;

// The records of the track being walked; the data of a track's last record, which
// may be as long as a record's data size says; and the buffer of the disk walk's
// probes and runs.
d88::Image::RecordHeader records[kMaxListedSectors + 1];
std::uint8_t sectorData[kMaxDataSize];
std::uint8_t runBuffer[kLongestRunBytes];

// The name as text for people: its Shift_JIS decoded to UTF-8, when the name holds a
// byte beyond ASCII, no control byte, and decodes as a whole into text that holds
// nothing the names' rule escapes (console/shown_name.h). False otherwise.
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
    return beyondAscii && ShiftJisToUtf8(name, text, room) &&
           !NameNeedsEscaping(text, std::strlen(text), NameText::kUtf8);
}

// Lists the track's record headers into `destination`; the result is the number
// listed, at most kMaxListedSectors, and `more` tells whether the track goes on.
std::int32_t ListSectors(d88::Image& image, std::int32_t track,
                         d88::Image::RecordHeader* destination, bool& more)
{
    const std::int32_t count = image.ReadRecordHeaders(track, destination, kMaxListedSectors + 1);
    NoteRead(image);
    more = count > kMaxListedSectors;
    return more ? kMaxListedSectors : count;
}

// One track's layout, its records counted into the disk's health and its error-marked
// and deleted-data records listed, as far as the list goes.
TrackLayout LayoutOf(d88::Image& image, std::int32_t track, DiskAccount& disk)
{
    TrackLayout layout;
    layout.sectors = ListSectors(image, track, records, layout.more);
    for (std::int32_t i = 0; i < layout.sectors; ++i) {
        const d88::Image::RecordHeader& record = records[i];
        if (i == 0) {
            layout.sizeCode = record.n;
        } else if (record.n != layout.sizeCode) {
            layout.sizeCode = -1;
        }
        const bool errorMarked = d88::Image::IsErrorStatus(record.status);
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

SectorFinding FindingOf(const d88::Image::RunSector& sector)
{
    if (sector.got == 0) {
        return SectorFinding::Missing;
    }
    if (sector.found != d88::Image::Found::Whole) {
        return SectorFinding::Short;
    }
    return d88::Image::IsErrorStatus(static_cast<std::uint8_t>(sector.status))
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

// The judgement of the current disk's header and of the first record behind it;
// false when no disk is current.
bool JudgeCurrentHeader(d88::Image& image, d88judgement::HeaderJudgement& judgement)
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

// The header's fields of the current disk, its judgement and its tracks' layouts; a
// disk whose header was not read gets the reader's fields of no disk, and no judgement.
void TakeHeader(d88::Image& image, std::int32_t index, DiskAccount& disk)
{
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
    for (std::int32_t t = 0; t < d88::Image::kTrackCount; ++t) {
        disk.layouts[t] = header != nullptr ? LayoutOf(image, t, disk) : TrackLayout();
        disk.storedTracks += disk.layouts[t].sectors > 0 ? 1 : 0;
    }
    disk.fileCount = 0;
}

// What d88cut finds at the sectors of a planned file, from its run as the walk read it:
// the run ends at its first missing or short sector, or at the sector whose read of
// the image failed, whatever that one delivered; the sectors behind are never read.
void TakeRun(const WalkedRun& run, FileAccount& file)
{
    file.cut = *run.cut;
    std::snprintf(file.name, sizeof file.name, "%s", run.cut->name);
    file.cut.name = file.name;
    file.sectors = run.sectorCount;
    file.stoppedAt = file.sectors;
    file.errorMarked = 0;
    file.remains = false;
    SectorFinding stop = SectorFinding::Read;
    for (std::int32_t i = 0; i < file.sectors; ++i) {
        const d88::Image::RunSector& sector = run.sectors[i];
        file.places[i] = {sector.track, sector.c, sector.h, sector.r};
        file.found[i] = sector;
        file.findings[i] = SectorFinding::NotRead;
        if (i >= run.walked) {
            continue;
        }
        const SectorFinding finding = FindingOf(sector);
        file.findings[i] = finding;
        file.errorMarked += finding == SectorFinding::ErrorMarked ? 1 : 0;
        if (stop == SectorFinding::Read &&
            (finding == SectorFinding::Missing || finding == SectorFinding::Short)) {
            file.stoppedAt = i;
            stop = finding;
        }
    }
    if (run.readFailed && run.walked > 0) {
        file.findings[run.walked - 1] = SectorFinding::ReadFailed;
        file.stoppedAt = run.walked - 1;
    }
    DecideFile(file, run.readFailed, stop);
}

// The account's side of the disk walk: each disk's header, tracks and recognition,
// and what d88cut finds in each planned file's run.
struct AccountListener : DiskWalkListener {
    static constexpr bool kListsSectors = true;

    d88::Image& image;

    explicit AccountListener(d88::Image& walked) : image(walked) {}

    void HeaderRead(d88::Image& current, const WalkedDisk& disk)
    {
        // The header came in whole, but a read around it may have failed all the same.
        NoteRead(current);
        TakeHeader(current, disk.index, account.disks[disk.index]);
    }

    void DiskTaken(const WalkedDisk& disk)
    {
        DiskAccount& taken = account.disks[disk.index];
        if (!disk.headerRead) {
            // The reader holds no disk: the fields are those of none.
            TakeHeader(image, disk.index, taken);
        }
        taken.recognition = disk.recognition;
        taken.verdict = VerdictOf(disk.recognition, taken.badKindByteProbe);
        if (disk.taking == DiskTaking::HeaderUnreadable) {
            // A failed read of its header, not its signatures, kept the disk from being
            // recognised: no probe was read.
            for (ProbeOutcome& probe : taken.recognition.probes) {
                probe = {ProbeResult::NotRead, 0, -1};
            }
            taken.verdict = DiskVerdict::SkipReadFailed;
        }
    }

    void RunRead(const WalkedDisk& disk, const WalkedRun& run)
    {
        DiskAccount& taken = account.disks[disk.index];
        if (taken.fileCount < kMaxPlanFiles) {
            TakeRun(run, taken.files[taken.fileCount++]);
        }
    }
};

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

void NoteRead(const d88::Image& image)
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

// The one walk over the image's disks, d88cut's own.
const ImageAccount& BuildAccount(d88::Image& image)
{
    const bool openFailedRead = readError;
    account.imageSize = image.GetImageSize();
    AccountListener listener(image);
    const WalkSummary summary = WalkDisks(image, 0, runBuffer, listener);
    account.diskCount = summary.diskCount;
    readError = readError || summary.readFailures > 0;
    // The reader stops at 64 disks; where the last of them ends before the file does,
    // the file may hold more, which no report can show.
    account.moreDisksUnread = false;
    if (account.diskCount == d88::Image::kMaxDisks) {
        const DiskAccount& last = account.disks[d88::Image::kMaxDisks - 1];
        account.moreDisksUnread =
            static_cast<std::uint64_t>(last.offset) + last.size < account.imageSize;
    }
    DecideWhatRemains();
    account.notD88Reasons[0] = '\0';
    account.verdict = DecideImage(openFailedRead);
    return account;
}

void NumberDisksFrom(std::int32_t first)
{
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        account.disks[i].index = first + i;
    }
}

// One track's records: which earlier record each one's ID repeats, and the bytes that
// reading each ID delivers. Every record but the last is followed by another header
// in the file, so its data are there in full, and only the last one's size is read,
// in case the file ends inside its data.
const TrackAccount& BuildTrackAccount(d88::Image& image, std::int32_t number, std::int32_t track)
{
    TrackAccount& t = trackAccount;
    t.disk = number;
    t.track = track;
    t.count = ListSectors(image, track, t.records, t.more);
    const std::int32_t lastListed = t.more ? kMaxListedSectors : t.count - 1;
    for (std::int32_t i = 0; i < t.count; ++i) {
        const d88::Image::RecordHeader& record = t.records[i];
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
