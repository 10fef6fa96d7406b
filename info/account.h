// SPDX-License-Identifier: MIT
// The account of an image: d88cut's own walk over its disks (game/disk_walk.h), with
// each disk's header and tracks read beside it, and every verdict on it decided here
// once, for the text report and the JSON document alike to render. It lies in static
// storage: the reader's 64 disks, a plan's files, the plans' longest run and the
// listing's 256 records a track bound it.
#ifndef D88INFO_ACCOUNT_H
#define D88INFO_ACCOUNT_H

#include <cstddef>
#include <cstdint>

#include "d88/d88image.h"
#include "d88/d88judgement.h"
#include "game/plans.h"
#include "game/recognition.h"

// Real disks hold a few dozen records per track at most; a crafted track of thousands
// of records is listed and counted only this far, so that the report stays quick. The
// error-marked and deleted-data records of a disk are listed as far, too.
constexpr std::int32_t kMaxListedSectors = 256;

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

// One error-marked or deleted-data record of a disk: where it lies and what it says.
struct MarkedRecord {
    std::int32_t track;
    std::uint8_t c, h, r, n;
    std::uint8_t status;
    bool errorMarked;
    bool deletedData;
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
// no record has its ID or the record holds no data, is missing; one whose read of the
// image failed ends the run with nothing written. A sector behind the one that ends
// the run is never read.
enum class SectorFinding { Read, ErrorMarked, Missing, Short, ReadFailed, NotRead };

// What d88cut does with a planned file, and why.
enum class FileOutcome { Full, Partial, NotWritten };
enum class FileReason {
    None,
    FirstSectorMissing,
    FirstSectorShort,
    ReadFailed,  // a read of the image failed inside the run: d88cut writes nothing
    SectorMissing,
    SectorShort,
};

// One planned file: the plan's row, every sector of its run with what d88cut finds
// there, and so what it writes, and whether its cut is the one that d88cut leaves.
struct FileAccount {
    Cut cut;
    char name[16];
    std::int32_t sectors;    // the sectors that the run covers
    std::int32_t stoppedAt;  // the sector at which the run ends early; `sectors` if none
    std::int32_t errorMarked;
    RunPlace places[kLongestRunSectors];
    d88::Image::RunSector found[kLongestRunSectors];  // the sectors walked, up to the stop
    SectorFinding findings[kLongestRunSectors];
    FileOutcome outcome;
    FileReason reason;
    bool remains;  // written, and no later disk's cut of the same name replaces it

    bool Written() const { return outcome != FileOutcome::NotWritten; }
};

// What d88cut does with a disk.
enum class DiskVerdict { Extract, SkipReadFailed, SkipBadKindByte, SkipNoProbe };

struct DiskAccount {
    std::int32_t index;
    std::uint32_t offset;
    std::uint32_t size;
    char name[d88::Image::kDiskNameSize];
    bool nameDecodes;
    char decodedName[128];
    std::int32_t mediaType;
    std::uint8_t writeProtect;
    bool judged;  // false when the header could not be read again
    d88judgement::HeaderJudgement judgement;
    TrackLayout layouts[d88::Image::kTrackCount];
    std::int32_t storedTracks;
    Health health;
    std::int32_t markedCount;  // records listed into `marked`
    bool moreMarked;           // the disk has more of them than are listed
    MarkedRecord marked[kMaxListedSectors];
    Recognition recognition;
    DiskVerdict verdict;
    int badKindByteProbe;  // the probe, from 1, whose kind byte names no disk; 0 if none
    std::int32_t fileCount;
    FileAccount files[kMaxPlanFiles];

    bool Implausible() const { return judged && judgement.Implausible(); }
};

// Whether the file is a D88 image: none (too short, or the first header stands over
// nothing a D88 writer lays out and d88cut finds nothing to write), a damaged one (a
// header is implausible), or a sound one.
enum class ImageVerdict { NotD88, Damaged, Sound };

struct ImageAccount {
    std::uint64_t imageSize;
    std::int32_t diskCount;
    bool moreDisksUnread;  // the 64th disk ends before the file does
    ImageVerdict verdict;
    char notD88Reasons[512];  // why it is no D88 image, for NotD88
    DiskAccount disks[d88::Image::kMaxDisks];
};

// One track's records, for the track form.
struct TrackAccount {
    std::int32_t disk;
    std::int32_t track;
    std::int32_t count;  // records listed, into `records`
    bool more;           // the track lists more than kMaxListedSectors
    d88::Image::RecordHeader
        records[kMaxListedSectors + 1];             // one more, to see that there are more
    std::int32_t sameAs[kMaxListedSectors + 1];     // the earlier record with its ID; -1 if none
    std::int32_t delivered[kMaxListedSectors + 1];  // bytes reading its ID delivers
};

// Forgets every read noted so far, for a new run of the program.
void ResetReads();
// Notes whether the reader's last call met a failed read of the image file.
void NoteRead(const d88::Image& image);
// True once any call of the reader met a failed read of the image file.
bool AnyReadFailed();

// Walks every disk of the open image as d88cut takes it, and decides each verdict; a
// failed read on the way is noted.
const ImageAccount& BuildAccount(d88::Image& image);

// Numbers the built account's disks from `first` rather than 0: the disks of an
// archive's later images follow those of the images before them in the report.
void NumberDisksFrom(std::int32_t first);

// Lists track `track` of disk `disk`, which SelectDisk has made current; the account
// names the disk `number` (its place in the report).
const TrackAccount& BuildTrackAccount(d88::Image& image, std::int32_t number, std::int32_t track);

// A record carries deleted data when its deleted mark or its status says so.
bool IsDeletedData(std::uint8_t deletedMark, std::uint8_t status);

// True when every byte of `text` is printable ASCII: the name is its own text.
bool IsPlainAscii(const char* text);

#endif
