// SPDX-License-Identifier: MIT
// Reader for D88 floppy-disk images: one file holding one or more disks, each a
// 688-byte disk header with a track table, followed by the sector records of its
// tracks. The reader never prints and never allocates; it reports through booleans
// and byte counts, where 0 stands for every kind of failure.
#ifndef D88_D88IMAGE_H
#define D88_D88IMAGE_H

#include <cstdint>
#include <cstdio>

#include "d88/d88format.h"

// The reader's names stand in namespace d88.
namespace d88 {

// Little-endian numbers of the image, decoded one byte at a time so that neither the
// host's byte order nor the address's alignment matters.
std::uint32_t DecodeLE32(const std::uint8_t* bytes);
std::int32_t DecodeLE16(const std::uint8_t* bytes);

// An unnamed temporary file, open for reading and writing, that goes when it is closed:
// tmpfile(), and on Windows a file deleted on close in the user's temporary folder (the
// C runtime's tmpfile() would make it in the root of the drive, where a user may not
// write). Null when none can be had. The reader takes a stream into one; an archive's
// entry is taken out into one.
std::FILE* OpenScratchFile();

#if defined(D88_FAULT_PLAN)
// Fuzz builds only: the file reads of the reader (its image, a stream taken in, a
// scratch file) and of the archive room are counted from the plan on, and read number
// `failAt` (1 the next) fails as an I/O error does; 0 plans none. ReadFaultDue counts
// one read and tells whether it is to fail; ReadFaultFired, whether the planned one has.
void PlanReadFault(std::uint64_t failAt);
bool ReadFaultDue();
bool ReadFaultFired();
std::uint64_t ReadsCounted();
#endif

class Image {
public:
    static constexpr std::int32_t kMaxDisks = 64;
    static constexpr std::int32_t kTrackCount = 164;
    static constexpr std::int32_t kDiskHeaderSize = d88format::kDiskHeaderBytes;
    static constexpr std::int32_t kSectorHeaderSize = d88format::kRecordHeaderBytes;
    static constexpr std::int32_t kDiskNameSize = d88format::kDiskNameBytes + 1;  // and a NUL
    // The largest size code N that the reads take: 128 << 23 is the largest sector
    // size that is still a positive 32-bit count. A sector holds 128 << N bytes.
    static constexpr std::int32_t kMaxSizeCode = 23;

    // The floppy controller's status that a D88 sector record carries (record byte 8),
    // as d88format names them.
    static constexpr std::uint8_t kStatusNormal = d88format::kStatusNormal;
    static constexpr std::uint8_t kStatusDeletedData = d88format::kStatusDeletedData;
    static constexpr std::uint8_t kStatusIdCrcError = d88format::kStatusIdCrcError;
    static constexpr std::uint8_t kStatusDataCrcError = d88format::kStatusDataCrcError;
    static constexpr std::uint8_t kStatusNoAddressMark = d88format::kStatusNoAddressMark;
    static constexpr std::uint8_t kStatusNoDataMark = d88format::kStatusNoDataMark;

    // True for the statuses that mark a sector as read with an error: an ID or data CRC
    // error, or a missing address or data mark. Deleted data is no error.
    static bool IsErrorStatus(std::uint8_t status)
    {
        return status == kStatusIdCrcError || status == kStatusDataCrcError ||
               status == kStatusNoAddressMark || status == kStatusNoDataMark;
    }

    // Every field of one sector record's 16-byte header, as stored.
    struct RecordHeader {
        std::uint8_t c, h, r, n;   // the sector's ID
        std::int32_t sectorCount;  // records on the track, as this record says
        std::uint8_t density;      // byte 6: 0x00 double density, 0x40 single density
        std::uint8_t deletedMark;  // byte 7: 0x10 for a deleted-data address mark
        std::uint8_t status;       // byte 8: the controller's status
        std::int32_t dataSize;     // bytes of data that follow the header
    };

    // What the last ReadSector, ReadSectors or WalkRun call read from: the records
    // whose data it copied, in full or in part, and their statuses.
    struct ReadReport {
        std::int32_t records;       // records read from
        std::int32_t errorRecords;  // of those, records whose status IsErrorStatus
        std::int32_t lastStatus;    // status of the last record read from; -1 when none
    };

    // What a run's walk found at one of its sectors.
    enum class Found {
        Whole,    // a record with the sector's ID delivered all the run's bytes in it
        Short,    // a record with the ID delivered fewer, perhaps none: the run ends here
        Missing,  // no record of the track has the ID: the run ends here
    };
    // One sector of a run as the walk found it. The `got` bytes copied lie in the file
    // from dataOffset on, the place to write them back to.
    struct RunSector {
        std::int32_t track, c, h, r;  // where the run looked for it (N is the run's)
        Found found;
        std::int32_t wanted;       // the run's bytes that lie in this sector
        std::int32_t got;          // of those, the bytes copied: 0 when missing
        std::int32_t status;       // the record's status; -1 when missing
        std::uint64_t dataOffset;  // file offset of the record's data; 0 when missing
    };

    // The index of long walks, in storage that the program provides. A lookup walks its
    // track from the first record; on a track of hundreds of records, or one whose
    // records lie so far apart that each header is a read of the file, every lookup
    // would walk all of it again. A reader given an index copies such a track's record
    // headers into it once (the records of its walk, up to the lookups' bound of
    // 65,535, with the file offset of every 64th), sorted by ID as well, and then
    // answers every lookup and listing on it from there: on any disk of the image whose
    // track starts at any record of that walk, as a track's walk depends only on the
    // file's bytes from its first record on. Ordinary tracks never come near it: they
    // are walked as before, and a reader whose index no image fills spends nothing on
    // it but a test per lookup.
    //
    // It costs sizeof(TrackIndex), about 8.6 MiB, which stays untouched (no resident
    // memory) until a long track fills it: static storage in a program, never on the
    // stack. It holds 524,288 records: eight walks of 65,535, all that one disk's
    // probes and plan read, and one more; when a walk does not fit, it starts again
    // empty. One index serves one reader at a time: a reader empties it when it is
    // given it, at every Open and Close, and when another reader has used it since.
    //
    // A reader without an index reads every image alike, byte for byte; only each
    // lookup on a long track walks it again, up to 65,535 records, and each listing of
    // far-apart records reads each header from the file anew.
    class TrackIndex {
    private:
        friend class Image;
        static constexpr std::int32_t kRecords = 8 * 65536;
        static constexpr std::int32_t kLongestChain = 2 * 65536;
        static constexpr std::int32_t kCheckpointStep = 64;
        static constexpr std::int32_t kChains = 64;
        static constexpr std::int32_t kWalks = 16;
        // Bytes 0 to 8 of a record's header as stored (ID, count, density, deleted
        // mark, status), a spare byte, then bytes 14 and 15 (the data size).
        struct Record {
            std::uint8_t bytes[12];
        };
        // The records of one walk from the file offset `start` on, in stored order.
        // `closed` when the walk cannot go on behind them: the file ends there, or the
        // last has a count of 0; otherwise more lie behind the last.
        struct Chain {
            std::uint64_t start;
            std::uint64_t last;  // file offset of the last record
            std::int32_t first;  // its records in `records`, its places in `byId`
            std::int32_t length;
            std::int32_t firstCheckpoint;
            bool closed;
        };
        // A walk that starts at record `place` of a chain; `end` is the place behind
        // its last record.
        struct Walk {
            std::uint64_t start;
            std::int32_t chain;
            std::int32_t place;
            std::int32_t end;
        };
        const Image* owner;
        std::int32_t chainCount;
        std::int32_t recordsUsed;
        std::int32_t checkpointsUsed;
        std::int32_t walkCount;
        std::int32_t nextWalk;
        Chain chains[kChains];
        Walk walks[kWalks];
        Record records[kRecords];
        std::uint32_t byId[kRecords];  // each chain's places, sorted by ID, then by place
        std::uint64_t checkpoints[kRecords / kCheckpointStep + kChains];
        std::uint32_t scratch[kLongestChain];
    };

    // A reader without an index, and one with the index that `index` holds.
    Image();
    explicit Image(TrackIndex& index);
    ~Image();
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;

    // Opens the image and builds the directory of its disks; an image already open is
    // closed first. A null path only closes. False when the file cannot be read. An
    // image that is not a regular file (a pipe, a FIFO, a device) is taken in whole
    // first, into an unnamed temporary file, up to 256 MiB; a longer stream, or one
    // that fails, cannot be opened. On
    // Windows the path is UTF-8, whatever the ANSI code page, and may name any file:
    // Open converts it to UTF-16 in a buffer of its own (so two threads must not open
    // at once there), and a path that is not UTF-8 or longer than 32,767 UTF-16 units
    // cannot be opened. Elsewhere the path's bytes go to fopen as they are.
    // After Open no disk is current until SelectDisk makes one so.
    bool Open(const char* path);
    // Open for a stream that the caller has opened for reading (an archive's entry,
    // taken into an unnamed temporary file, say): the reader owns it from here on and
    // closes it, also when the result is false. The file's facts say that it has no
    // time of its own.
    bool OpenStream(std::FILE* file);
    // Closes the image, if one is open; always true.
    bool Close();
    // The open image's stream (null when none), for a reader beside this one that reads
    // it at offsets of its own (an archive in the file); this reader seeks before each
    // read, so the two do not disturb each other.
    std::FILE* GetFile() const { return imageFile; }
    // Hands the open image's stream to the caller, who closes it, and closes the image.
    std::FILE* ReleaseFile();
    // Gives the reader an index, or takes it away (null): what the reader's old index
    // held is dropped, and the new one starts empty.
    void UseTrackIndex(TrackIndex* index);
    std::int32_t GetDiskCount() const { return diskCount; }

    // The bytes of the open image: a regular file's size when it was opened, or what
    // was taken in from a pipe or another stream; 0 when none is open.
    std::uint64_t GetImageSize() const { return imageSize; }

    // What the one fstat of Open learnt of the image's file. `identified` when the
    // file's identity is known: device and inode (on Windows the volume's serial number
    // and the file index), by which a program tells whether a name it is about to
    // replace is the image, whatever path the image was named by. `timed` when the
    // file's last modification time is known (a regular file opened by Open; never a
    // stream taken in, nor one given to OpenStream): seconds since 1970 and the
    // nanoseconds within, and `wholeSeconds` when the nanoseconds are zero, as on file
    // systems and platforms that keep whole seconds only. `links` is the count of the
    // file's names (hard links) when it is identified, 0 otherwise.
    struct FileFacts {
        bool identified;
        bool timed;
        bool wholeSeconds;
        std::uint64_t device;
        std::uint64_t inode;
        std::uint64_t links;
        std::int64_t seconds;
        std::int32_t nanoseconds;
    };
    const FileFacts& GetFileFacts() const { return fileFacts; }

    // The first bytes of the image's file as Open read them (up to a disk header's
    // 688), for a program that tells other kinds of file by their first bytes without
    // reading them again; `count` is how many there are.
    const std::uint8_t* GetLeadingBytes(std::int32_t& count) const
    {
        count = leadingCount;
        return leadingBytes;
    }

    // Copies `count` bytes of the open image, as stored, from file offset `offset` on
    // into `destination`, past the reader's window and without moving it; the result
    // is the number of bytes copied, fewer at the end of the image. For a program that
    // changes the image: the walks report where each sector's data lies, and this gives
    // the bytes around them. ReadFailed tells a failed read from the image's end.
    std::uint64_t ReadImageBytes(std::uint64_t offset, std::uint8_t* destination,
                                 std::uint64_t count);

    // True when the last call of Open, SelectDisk, ReadSector, ReadSectors, WalkRun,
    // ReadSectorIds, ReadRecordHeaders or ReadImageBytes met a failed read of the image
    // file (an I/O error, as against the end of the file). What that call found before
    // the failure stands; nothing behind it was read. After Open, the directory holds
    // the disks found before the failure.
    bool ReadFailed() const { return readFailed; }

    // Makes disk `index` of the directory current by loading its header.
    bool SelectDisk(std::int32_t index);
    std::int32_t GetCurrentDisk() const { return currentDisk; }  // -1 when none
    // The name's bytes as stored, up to the first NUL, often Shift_JIS: not converted.
    const char* GetDiskName() const { return diskName; }
    // 0x00 2D, 0x10 2DD, 0x20 2HD, 0x30 1D, 0x40 1DD, as stored; -1 when no disk is current.
    std::int32_t GetMediaType() const { return mediaType; }
    std::uint32_t GetDiskSize() const { return diskSize; }
    std::uint32_t GetDiskOffset() const { return diskOffset; }  // all bits set when none
    // The current disk's 688 header bytes as stored, for the fields that the reader
    // does not decode (the write-protect byte 0x1A, the reserved bytes); null when no
    // disk is current.
    const std::uint8_t* GetDiskHeader() const { return currentDisk >= 0 ? diskHeader : nullptr; }

    // In the calls below, `track` is the index into the disk's track table (0 to 163),
    // which is 2 * C + H on the disks the tool reads, and N is the size code of a
    // sector of 128 << N bytes.

    // The first and last sector number of a track, which a run steps through before it
    // wraps to the other side or the next cylinder: 1 to 16 from construction on.
    void SetSectorRange(std::int32_t first, std::int32_t last);

    // Moves (track, c, h, r) to the sector that a run reads next: R + 1, or past
    // the last sector of the range the first sector of the next track, on the other
    // side, and on the next cylinder once the side comes back to 0.
    void StepRun(std::int32_t& track, std::int32_t& c, std::int32_t& h, std::int32_t& r) const
    {
        if (r != lastSector) {
            ++r;
            return;
        }
        ++track;
        r = firstSector;
        if (h == 0) {
            h = 1;
        } else {
            h = 0;
            ++c;
        }
    }

    // Copies at most maxLength bytes of the sector with ID (c, h, r, n) on `track` of
    // the current disk; the result is the number of bytes the image delivered. Of
    // records with the same ID the first in stored order is read; a record behind the
    // track's 65,535th is never found, as no sector count can end a walk past it.
    std::int32_t ReadSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                            std::int32_t n, std::uint8_t* destination, std::int32_t maxLength);

    // Reads `length` bytes of consecutive sectors from (track, c, h, r, n) on; the
    // result counts the bytes of the sectors that were read in full. A short sector
    // ends the run with what it delivered copied but not counted; behind that, and
    // from a missing sector on, the destination's bytes are untouched.
    std::int32_t ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                             std::int32_t n, std::uint8_t* destination, std::int32_t length)
    {
        return WalkRun(track, c, h, r, n, destination, length, [](const RunSector&) {});
    }

    // ReadSectors, handing each sector of the run to `visit` (a callable taking a
    // const RunSector&) as it is read: the sectors read in full, then the short or
    // missing one that ends the run, if any.
    template <typename Visit>
    std::int32_t WalkRun(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                         std::int32_t n, std::uint8_t* destination, std::int32_t length,
                         Visit visit)
    {
        readReport = {0, 0, -1};
        readFailed = false;
        if (n < 0 || n > kMaxSizeCode) {
            return 0;
        }
        const std::int32_t sectorSize = 128 << n;
        std::int32_t total = 0;
        while (total < length) {
            const std::int32_t wanted = sectorSize < length - total ? sectorSize : length - total;
            FoundRecord record;  // filled in only when a record has the ID: got >= 0
            const std::int32_t got =
                FindAndRead(track, c, h, r, n, destination + total, wanted, record);
            const RunSector sector = {track,
                                      c,
                                      h,
                                      r,
                                      got == wanted ? Found::Whole
                                      : got >= 0    ? Found::Short
                                                    : Found::Missing,
                                      wanted,
                                      got >= 0 ? got : 0,
                                      got >= 0 ? record.status : -1,
                                      got >= 0 ? record.dataOffset : 0};
            visit(sector);
            if (got != wanted) {
                break;  // a missing or short sector ends the run and is not counted
            }
            total += wanted;
            StepRun(track, c, h, r);
        }
        return total;
    }

    // Lists the IDs (C, H, R, N; 4 bytes each) of a track's sectors in stored order;
    // the result is the number of bytes listed.
    std::int32_t ReadSectorIds(std::int32_t track, std::uint8_t* destination,
                               std::int32_t maxLength);

    // Lists at most maxRecords of a track's records with all their header fields, in
    // stored order, by the same walk as ReadSectorIds; the result is the number listed.
    std::int32_t ReadRecordHeaders(std::int32_t track, RecordHeader* destination,
                                   std::int32_t maxRecords);

    // The records that the last ReadSector, ReadSectors or WalkRun call read from.
    const ReadReport& GetReadReport() const { return readReport; }

private:
    struct SectorHeader {
        // The header's 16 bytes where they lie in the window: valid only until the
        // next read, which may move the window.
        const std::uint8_t* id;
        std::int32_t sectorCount;
        std::int32_t dataSize;
    };

    void ClearCurrentDisk();
    bool TakeFile(bool keepFacts);
    bool TakeInStream();
    bool ReadDirectory();
    bool SeekToTrack(std::int32_t track);
    bool ReadSectorHeader(SectorHeader& header, std::int64_t place);
    // The record that a lookup read from.
    struct FoundRecord {
        std::int32_t status;
        std::uint64_t dataOffset;
    };
    enum class WalkEnd { Stopped, TrackEnd, Limit };
    template <typename Visit>
    WalkEnd WalkRecords(std::int64_t place, std::int64_t limit, Visit visit);
    template <typename List>
    std::int32_t ListRecords(std::int32_t track, std::int32_t maxRecords, List list);
    template <typename List>
    std::int32_t ListIndexed(std::int32_t chain, std::int32_t place, std::int32_t maxRecords,
                             List list);
    std::int32_t FindAndRead(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                             std::int32_t n, std::uint8_t* destination, std::int32_t maxLength,
                             FoundRecord& record);
    std::int32_t ReadRecordData(const SectorHeader& header, std::uint8_t* destination,
                                std::int32_t maxLength, FoundRecord& record);

    // The index, when the reader has one; see TrackIndex. Each takes a walk's first
    // record's file offset.
    TrackIndex::Walk* IndexedWalk(std::uint64_t start);
    TrackIndex::Walk* IndexWalk(std::uint64_t start);
    bool FindInChains(std::uint64_t start, std::int32_t bound, std::int32_t& chain,
                      std::int32_t& place) const;
    std::int32_t BuildChain(std::uint64_t start, std::int32_t limit);
    std::int32_t EndOfWalk(const TrackIndex::Chain& chain, std::int32_t place,
                           std::int32_t bound) const;
    std::uint64_t OffsetOf(const TrackIndex::Chain& chain, std::int32_t place) const;
    TrackIndex::Walk* RememberWalk(std::uint64_t start, std::int32_t chain, std::int32_t place);
    std::int32_t ReadIndexed(const TrackIndex::Walk& walk, const std::uint8_t* wanted,
                             std::uint8_t* destination, std::int32_t maxLength,
                             FoundRecord& record);
    bool IndexHeld();
    void EmptyIndex();

    // The file layer under the walks. A walk reads a track's headers one after another
    // and skips the data between them; serving those bytes from a window of the file
    // held in the reader costs no system call per header or skip. The window knows
    // only file offsets, nothing of records; it is dropped whenever another image is
    // opened or a disk is selected, so each disk is read afresh from the file.
    static constexpr std::int32_t kWindowSize = 32768;
    void DropWindow();
    void Seek(std::uint64_t offset);
    void Skip(std::int32_t count);
    std::int32_t ReadBytes(std::uint8_t* destination, std::int32_t count);
    const std::uint8_t* ReadInPlace(std::int32_t count, std::int64_t place);
    void FillWindow();
    bool MoveWindowTo(std::int32_t count, std::int64_t place);
    std::int32_t ReadFromFile(std::uint64_t offset, std::uint8_t* destination, std::int32_t count);

    std::FILE* imageFile;
    std::int32_t currentDisk;
    std::int32_t diskCount;
    std::int32_t firstSector;
    std::int32_t lastSector;
    std::uint32_t directory[kMaxDisks];
    std::uint32_t diskSize;
    std::uint32_t diskOffset;
    std::uint32_t trackOffsets[kTrackCount];
    std::int32_t mediaType;
    char diskName[kDiskNameSize];
    std::uint8_t diskHeader[kDiskHeaderSize];
    ReadReport readReport;
    std::uint64_t imageSize;
    bool readFailed;
    FileFacts fileFacts;
    std::int32_t leadingCount;
    std::uint8_t leadingBytes[kDiskHeaderSize];

    TrackIndex* trackIndex;        // null for none
    std::int64_t lastRefillPlace;  // the walk's place at the last read of the file
    std::int32_t refills;          // reads of the file by the walk so far
    bool overBudget;               // the last read was refused: the walk read enough
    bool unbounded;                // the walk reads as often as it needs
    bool indexHeld;                // the index holds walks of this reader's image
    std::uint64_t readPosition;    // where the next read begins in the image file
    std::uint64_t windowStart;     // file offset of window[0]
    std::uint64_t windowEnd;       // file offset behind the window's last byte of file data
    std::uint8_t window[kWindowSize];
};

}  // namespace d88

// The names of 1.2, before the reader's names stood in namespace d88: kept until 2.0.
using D88Image [[deprecated("use d88::Image")]] = d88::Image;
[[deprecated("use d88::DecodeLE32")]] inline std::uint32_t DecodeLE32(const std::uint8_t* bytes)
{
    return d88::DecodeLE32(bytes);
}
[[deprecated("use d88::DecodeLE16")]] inline std::int32_t DecodeLE16(const std::uint8_t* bytes)
{
    return d88::DecodeLE16(bytes);
}

#endif
