// SPDX-License-Identifier: MIT
#include "d88/d88image.h"

#include <algorithm>
#include <cstring>

#if defined(_WIN32)
#if !defined(NOMINMAX)
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace {

// Fields of the 688-byte disk header.
constexpr int kHeaderMediaType = 27;
constexpr int kHeaderDiskSize = 28;
constexpr int kHeaderTrackTable = 32;
constexpr int kNameBytes = 16;

// Fields of the 16-byte sector header.
constexpr int kSectorCountField = 4;
constexpr int kDensityField = 6;
constexpr int kDeletedMarkField = 7;
constexpr int kStatusField = 8;
constexpr int kDataSizeField = 14;

// The most bytes taken in from an image that is not a regular file: 64 disks of the
// largest kind are about 80 MiB, so this leaves room, and a stream without end (a
// device such as /dev/urandom) is refused once it passes it.
constexpr std::uint64_t kMaxStreamedImage = std::uint64_t{256} << 20;

// An unnamed temporary file, open for reading and writing, that goes when it is closed.
std::FILE* OpenScratchFile()
{
#if defined(_WIN32)
    // The C runtime's tmpfile() creates its file in the root of the drive, where a user
    // may not write; the user's temporary folder is the place.
    wchar_t folder[MAX_PATH + 1];
    wchar_t path[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"d88", 0, path) == 0) {
        return nullptr;
    }
    const HANDLE handle =
        CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(path);
        return nullptr;
    }
    const int descriptor =
        _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_BINARY | _O_RDWR);
    if (descriptor < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(descriptor, "w+b");
    if (file == nullptr) {
        _close(descriptor);
    }
    return file;
#else
    return std::tmpfile();
#endif
}

// True, with the file's size, when `file` is a regular file, which the reader reads in
// place; false, with no size, for a pipe, a FIFO, a device or a terminal. False with
// `known` cleared when the file cannot be asked at all. `facts` gets the file's
// identity and, for a regular file, its modification time.
bool IsRegularFile(std::FILE* file, std::uint64_t& size, bool& known, D88Image::FileFacts& facts)
{
    facts = {};
#if defined(_WIN32)
    struct _stat64 info;
    known = _fstat64(_fileno(file), &info) == 0;
    const bool regular = known && (info.st_mode & _S_IFMT) == _S_IFREG;
    // _fstat64 has neither an identity nor more than whole seconds: the handle has both.
    BY_HANDLE_FILE_INFORMATION handleInfo;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    if (known && handle != INVALID_HANDLE_VALUE &&
        GetFileInformationByHandle(handle, &handleInfo) != 0) {
        facts.identified = true;
        facts.device = handleInfo.dwVolumeSerialNumber;
        facts.inode = static_cast<std::uint64_t>(handleInfo.nFileIndexHigh) << 32 |
                      handleInfo.nFileIndexLow;
        facts.links = handleInfo.nNumberOfLinks;
        if (regular) {
            // FILETIME counts 100 ns from 1601; 11,644,473,600 s lie before 1970.
            const std::uint64_t ticks =
                static_cast<std::uint64_t>(handleInfo.ftLastWriteTime.dwHighDateTime) << 32 |
                handleInfo.ftLastWriteTime.dwLowDateTime;
            facts.timed = true;
            facts.seconds = static_cast<std::int64_t>(ticks / 10000000) - 11644473600LL;
            facts.nanoseconds = static_cast<std::int32_t>(ticks % 10000000) * 100;
        }
    }
#else
    struct stat info;
    known = fstat(fileno(file), &info) == 0;
    const bool regular = known && S_ISREG(info.st_mode);
    if (known) {
        facts.identified = true;
        facts.device = static_cast<std::uint64_t>(info.st_dev);
        facts.inode = static_cast<std::uint64_t>(info.st_ino);
        facts.links = static_cast<std::uint64_t>(info.st_nlink);
        if (regular) {
            facts.timed = true;
#if defined(__APPLE__)
            facts.seconds = static_cast<std::int64_t>(info.st_mtimespec.tv_sec);
            facts.nanoseconds = static_cast<std::int32_t>(info.st_mtimespec.tv_nsec);
#else
            facts.seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
            facts.nanoseconds = static_cast<std::int32_t>(info.st_mtim.tv_nsec);
#endif
        }
    }
#endif
    facts.wholeSeconds = facts.timed && facts.nanoseconds == 0;
    size = regular && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    return regular;
}

// No sector count is larger than 65,535: a walk that has passed that many records
// without its count ending it could end only at the end of the file.
constexpr std::int32_t kMaxWalk = 65535;

// The index of record positions. A lookup that has walked this many records of a
// track without finding its sector or reaching the track's end indexes the track, so
// that later lookups on it need no walk; ordinary tracks never come near.
constexpr std::int32_t kIndexAfter = 256;
// Tracks indexed at once: the most that one disk's probes and plan read, and one more.
constexpr std::int32_t kIndexedTracks = 8;
// Every kCheckpointStep-th record's file offset is kept; a lookup walks from there.
constexpr std::int32_t kCheckpointStep = 64;
constexpr std::int32_t kCheckpoints = (kMaxWalk + kCheckpointStep - 1) / kCheckpointStep;

struct IndexedTrack {
    std::uint64_t start;  // file offset of the track's first record: the walk's only input
    std::int32_t first;   // its keys in RecordIndex::keys
    std::int32_t count;
    std::uint64_t checkpoints[kCheckpoints];  // file offset of record kCheckpointStep * i + 1
};

// Static, so that a reader on the stack stays small and nothing is allocated; one reader
// owns it at a time, and its Close drops it. Each key is a record's ID (C, H, R, N as
// one big-endian number) above the record's place in its walk, 0 for the first record:
// sorted, the first record of each ID comes first, and only that one is kept.
struct RecordIndex {
    const D88Image* owner;
    std::int32_t tracks;
    std::int32_t keysUsed;
    IndexedTrack track[kIndexedTracks];
    std::uint64_t keys[kIndexedTracks * kMaxWalk];
};
RecordIndex recordIndex;

std::uint64_t IdKey(const std::uint8_t* id)
{
    return static_cast<std::uint64_t>(id[0]) << 24 | static_cast<std::uint64_t>(id[1]) << 16 |
           static_cast<std::uint64_t>(id[2]) << 8 | static_cast<std::uint64_t>(id[3]);
}

}  // namespace

std::uint32_t DecodeLE32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t DecodeLE16(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(bytes[0]) | static_cast<std::int32_t>(bytes[1]) << 8;
}

D88Image::D88Image()
    : imageFile(nullptr),
      currentDisk(-1),
      diskCount(0),
      firstSector(1),
      lastSector(16),
      directory(),
      diskSize(0),
      diskOffset(0),
      trackOffsets(),
      mediaType(-1),
      diskName(),
      diskHeader(),
      readReport{0, 0, -1},
      imageSize(0),
      readFailed(false),
      fileFacts(),
      leadingCount(0),
      leadingBytes(),
      readPosition(0),
      windowStart(0),
      windowEnd(0)
{
}

D88Image::~D88Image()
{
    DropIndex();
    if (imageFile != nullptr) {
        std::fclose(imageFile);
    }
}

bool D88Image::Open(const char* path)
{
    // A reader handed a second image lets go of the first, so that its file is not lost.
    Close();
    if (path == nullptr) {
        return true;
    }
#if defined(_WIN32)
    // The path is UTF-8; Windows opens any name only through its UTF-16 form. A path
    // that is no UTF-8, or too long for the buffer, cannot be opened. One buffer
    // serves every reader: long enough for the longest path Windows has, and no
    // allocation.
    static wchar_t widePath[32768];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, widePath, 32768) == 0) {
        return false;
    }
    imageFile = _wfopen(widePath, L"rb");
#else
    imageFile = std::fopen(path, "rb");
#endif
    if (imageFile == nullptr) {
        return false;
    }
    // The reader's own window buffers the file: a stream buffer on top would only
    // cost an allocation and a copy.
    std::setvbuf(imageFile, nullptr, _IONBF, 0);
    DropWindow();
    readFailed = false;
    bool known = false;
    if (!IsRegularFile(imageFile, imageSize, known, fileFacts) && (!known || !TakeInStream())) {
        Close();
        return false;
    }
    return ReadDirectory();
}

bool D88Image::OpenStream(std::FILE* file)
{
    Close();
    if (file == nullptr) {
        return false;
    }
    imageFile = file;
    std::setvbuf(imageFile, nullptr, _IONBF, 0);
    DropWindow();
    readFailed = false;
    bool known = false;
    if (!IsRegularFile(imageFile, imageSize, known, fileFacts) && (!known || !TakeInStream())) {
        Close();
        return false;
    }
    fileFacts = {};
    return ReadDirectory();
}

// Every disk starts where the previous one's disk size says; the walk trusts the sizes
// and stops only at a header that the file does not hold in full, or at 64.
bool D88Image::ReadDirectory()
{
    std::uint32_t offset = 0;
    diskCount = 0;
    while (diskCount < kMaxDisks) {
        std::uint8_t header[kDiskHeaderSize];
        // Straight from the file: a window's worth of bytes per disk would be wasted here.
        const std::int32_t got = ReadFromFile(offset, header, kDiskHeaderSize);
        if (diskCount == 0) {
            std::memcpy(leadingBytes, header, static_cast<std::size_t>(got));
            leadingCount = got;
        }
        if (got < kDiskHeaderSize) {
            break;  // the end of the image, or a failed read, which readFailed tells
        }
        directory[diskCount] = offset;
        offset += DecodeLE32(header + kHeaderDiskSize);
        ++diskCount;
    }
    // A path that opens but cannot be read at all, such as a directory, is no image.
    if (diskCount == 0 && readFailed) {
        Close();
        readFailed = true;
        return false;
    }
    return true;
}

// Copies the whole stream of an image that is not a regular file into an unnamed
// temporary file, which then stands in for it, so that the walks can seek. False when
// the stream fails or passes kMaxStreamedImage, or when no temporary file can be had.
bool D88Image::TakeInStream()
{
    std::FILE* copy = OpenScratchFile();
    if (copy == nullptr) {
        return false;
    }
    std::setvbuf(copy, nullptr, _IONBF, 0);
    std::uint64_t total = 0;
    bool sound = true;
    // The window is free until the directory is read: it serves as the copy's buffer.
    while (sound) {
        const std::size_t got = std::fread(window, 1, sizeof window, imageFile);
        if (got == 0) {
            sound = std::ferror(imageFile) == 0;
            break;
        }
        total += got;
        sound = total <= kMaxStreamedImage && std::fwrite(window, 1, got, copy) == got;
    }
    if (!sound || std::fflush(copy) != 0) {
        std::fclose(copy);
        return false;
    }
    std::fclose(imageFile);
    imageFile = copy;
    imageSize = total;
    return true;
}

bool D88Image::Close()
{
    DropIndex();
    if (imageFile != nullptr) {
        std::fclose(imageFile);
        imageFile = nullptr;
    }
    diskCount = 0;
    currentDisk = -1;
    mediaType = -1;
    imageSize = 0;
    readFailed = false;
    fileFacts = {};
    leadingCount = 0;
    return true;
}

std::uint64_t D88Image::ReadImageBytes(std::uint64_t offset, std::uint8_t* destination,
                                       std::uint64_t count)
{
    readFailed = false;
    if (imageFile == nullptr) {
        return 0;
    }
    // In pieces that a 32-bit count holds.
    constexpr std::uint64_t kPiece = std::uint64_t{1} << 30;
    std::uint64_t done = 0;
    while (done < count) {
        const std::int32_t wanted =
            static_cast<std::int32_t>(count - done < kPiece ? count - done : kPiece);
        const std::int32_t got = ReadFromFile(offset + done, destination + done, wanted);
        done += static_cast<std::uint64_t>(got);
        if (got < wanted) {
            break;
        }
    }
    return done;
}

void D88Image::ClearCurrentDisk()
{
    diskOffset = 0xFFFFFFFFu;
    currentDisk = -1;
    mediaType = -1;
    diskSize = 0;
    diskName[0] = '\0';
}

bool D88Image::SelectDisk(std::int32_t index)
{
    readFailed = false;
    if (imageFile == nullptr) {
        return false;
    }
    ClearCurrentDisk();
    if (index < 0 || index >= diskCount) {
        return false;
    }
    DropWindow();

    // The header was whole when Open read it; if the file has shrunk since, none of
    // what came short is taken as a field and the disk stays cleared.
    std::uint8_t header[kDiskHeaderSize];
    Seek(directory[index]);
    if (ReadBytes(header, kDiskHeaderSize) < kDiskHeaderSize) {
        return false;
    }
    diskOffset = directory[index];
    std::memcpy(diskHeader, header, sizeof diskHeader);
    for (std::int32_t t = 0; t < kTrackCount; ++t) {
        trackOffsets[t] = DecodeLE32(header + kHeaderTrackTable + 4 * t);
    }
    mediaType = header[kHeaderMediaType];
    diskSize = DecodeLE32(header + kHeaderDiskSize);
    std::memset(diskName, 0, sizeof diskName);
    for (int i = 0; i < kNameBytes && header[i] != 0; ++i) {
        diskName[i] = static_cast<char>(header[i]);
    }
    currentDisk = index;
    return true;
}

void D88Image::SetSectorRange(std::int32_t first, std::int32_t last)
{
    firstSector = first;
    lastSector = last;
}

bool D88Image::SeekToTrack(std::int32_t track)
{
    if (imageFile == nullptr || track < 0 || track >= kTrackCount) {
        return false;
    }
    const std::uint32_t entry = trackOffsets[track];
    if (entry == 0 || entry > diskSize) {
        return false;
    }
    Seek(static_cast<std::uint64_t>(diskOffset) + entry);
    return true;
}

// Inline, as the walks' inner step: a call per record costs more than the record.
inline bool D88Image::ReadSectorHeader(SectorHeader& header)
{
    const std::uint8_t* bytes = ReadInPlace(kSectorHeaderSize);
    if (bytes == nullptr) {
        return false;  // the image ends inside the track: the walk ends here
    }
    header.id = bytes;
    header.sectorCount = DecodeLE16(bytes + kSectorCountField);
    header.dataSize = DecodeLE16(bytes + kDataSizeField);
    return true;
}

static bool IsByte(std::int32_t value)
{
    return value >= 0 && value <= 255;
}

std::int32_t D88Image::ReadSector(std::int32_t track, std::int32_t c, std::int32_t h,
                                  std::int32_t r, std::int32_t n, std::uint8_t* destination,
                                  std::int32_t maxLength)
{
    readReport = {0, 0, -1};
    readFailed = false;
    FoundRecord record;
    const std::int32_t got = FindAndRead(track, c, h, r, n, destination, maxLength, record);
    return got > 0 ? got : 0;
}

// The walk of a track's records, from the read position on in stored order: each
// header is handed to `visit` with its place in the walk, counted from 1, until
// `visit` returns true (Stopped, with the read position where `visit` left it), a
// record says the track has no records or the record's own count ends the track, the
// image ends (TrackEnd), or `limit` records have been visited (Limit). Between two
// records the walk skips the data of the first.
template <typename Visit>
inline D88Image::WalkEnd D88Image::WalkRecords(std::int64_t limit, Visit visit)
{
    for (std::int64_t k = 1; k <= limit; ++k) {
        SectorHeader header;
        if (!ReadSectorHeader(header) || header.sectorCount == 0) {
            return WalkEnd::TrackEnd;
        }
        if (visit(header, k)) {
            return WalkEnd::Stopped;
        }
        if (k == header.sectorCount) {
            return WalkEnd::TrackEnd;
        }
        Skip(header.dataSize);
    }
    return WalkEnd::Limit;
}

// Copies the data of the record whose header was just read, at most maxLength bytes,
// and adds the record to the report when any byte came. `record` takes the record's
// status and the file offset of its data.
inline std::int32_t D88Image::ReadRecordData(const SectorHeader& header, std::uint8_t* destination,
                                             std::int32_t maxLength, FoundRecord& record)
{
    const std::int32_t length = header.dataSize < maxLength ? header.dataSize : maxLength;
    const std::uint8_t status = header.id[kStatusField];  // the read may move the window
    record.status = status;
    record.dataOffset = readPosition;
    const std::int32_t got = length > 0 ? ReadBytes(destination, length) : 0;
    if (got > 0) {
        ++readReport.records;
        readReport.errorRecords += IsErrorStatus(status) ? 1 : 0;
        readReport.lastStatus = status;
    }
    return got;
}

// ReadSector without starting a new report, so that a run's report covers all of it,
// and with -1 for a sector that no record has the ID of; `record` takes the status and
// data offset of the record read from, and is left alone when there is none.
std::int32_t D88Image::FindAndRead(std::int32_t track, std::int32_t c, std::int32_t h,
                                   std::int32_t r, std::int32_t n, std::uint8_t* destination,
                                   std::int32_t maxLength, FoundRecord& record)
{
    if (maxLength < 0 || !SeekToTrack(track)) {
        return -1;
    }
    // Every read walks the track from its first record, skipping the data of the
    // records before the wanted one, unless the track is indexed. The records' own
    // sector counts end the walk, not the disk's size, and so do 65,535 records. The
    // wanted ID is compared as the four stored bytes; a value outside 0 to 255 matches
    // no record.
    const std::uint64_t start = readPosition;
    const bool storable = IsByte(c) && IsByte(h) && IsByte(r) && IsByte(n);
    const std::uint8_t wanted[4] = {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(h),
                                    static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(n)};
    if (recordIndex.owner == this) {
        const std::int32_t slot = IndexedTrackAt(start);
        if (slot >= 0) {
            return storable ? ReadIndexed(slot, wanted, destination, maxLength, record) : -1;
        }
    }
    std::int32_t got = -1;
    const WalkEnd end = WalkRecords(kIndexAfter, [&](const SectorHeader& header, std::int64_t) {
        if (!storable || std::memcmp(header.id, wanted, sizeof wanted) != 0) {
            return false;
        }
        got = ReadRecordData(header, destination, maxLength, record);
        return true;
    });
    if (end != WalkEnd::Limit) {
        return got;
    }
    // A long track: the rest of this lookup, and every later one on the track, go
    // through its index.
    const std::int32_t slot = IndexTrack(start);
    return storable ? ReadIndexed(slot, wanted, destination, maxLength, record) : -1;
}

// The slot of the index that holds the track whose walk starts at `start`, -1 when none
// does; only for the index's owner.
std::int32_t D88Image::IndexedTrackAt(std::uint64_t start)
{
    for (std::int32_t slot = 0; slot < recordIndex.tracks; ++slot) {
        if (recordIndex.track[slot].start == start) {
            return slot;
        }
    }
    return -1;
}

// Indexes the track whose walk starts at `start` by that same walk, with the same ends,
// and returns its slot. The index takes the place of any other reader's; when it is
// full, it starts again empty. A walk that met a failed read leaves its records in the
// slot for the lookup that asked, but not in the index.
namespace {

// The keys of one track, sorted: the walk wrote them in the order of their places, so
// a stable sort by the ID alone (a radix sort over its four bytes, each pass skipped
// where every key has the same byte there, as C, H and N mostly are) sorts them whole,
// in a few passes over the keys and without the comparisons of a general sort.
std::uint64_t sortScratch[kMaxWalk];

void SortKeys(std::uint64_t* keys, std::int32_t count)
{
    std::uint64_t* from = keys;
    std::uint64_t* to = sortScratch;
    for (int shift = 16; shift < 48; shift += 8) {
        std::int32_t start[257] = {};
        for (std::int32_t i = 0; i < count; ++i) {
            ++start[(from[i] >> shift & 0xFF) + 1];
        }
        if (count == 0 || start[(from[0] >> shift & 0xFF) + 1] == count) {
            continue;  // one byte value only: the order stays as it is
        }
        for (int b = 0; b < 256; ++b) {
            start[b + 1] += start[b];
        }
        for (std::int32_t i = 0; i < count; ++i) {
            to[start[from[i] >> shift & 0xFF]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != keys) {
        std::memcpy(keys, from, static_cast<std::size_t>(count) * sizeof keys[0]);
    }
}

}  // namespace

std::int32_t D88Image::IndexTrack(std::uint64_t start)
{
    if (recordIndex.owner != this) {
        recordIndex.owner = this;
        recordIndex.tracks = 0;
        recordIndex.keysUsed = 0;
    }
    constexpr std::int32_t kCapacity =
        static_cast<std::int32_t>(sizeof recordIndex.keys / sizeof recordIndex.keys[0]);
    if (recordIndex.tracks == kIndexedTracks || recordIndex.keysUsed > kCapacity - kMaxWalk) {
        recordIndex.tracks = 0;
        recordIndex.keysUsed = 0;
    }
    const std::int32_t slot = recordIndex.tracks;
    IndexedTrack& indexed = recordIndex.track[slot];
    std::uint64_t* keys = recordIndex.keys + recordIndex.keysUsed;
    std::int32_t count = 0;
    Seek(start);
    WalkRecords(kMaxWalk, [&](const SectorHeader& header, std::int64_t k) {
        const std::int32_t place = static_cast<std::int32_t>(k - 1);
        if (place % kCheckpointStep == 0) {
            indexed.checkpoints[place / kCheckpointStep] = readPosition - kSectorHeaderSize;
        }
        keys[count++] = IdKey(header.id) << 16 | static_cast<std::uint64_t>(place);
        return false;
    });
    SortKeys(keys, count);
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (kept == 0 || keys[i] >> 16 != keys[kept - 1] >> 16) {
            keys[kept++] = keys[i];
        }
    }
    indexed.start = start;
    indexed.first = recordIndex.keysUsed;
    indexed.count = kept;
    if (!readFailed) {
        ++recordIndex.tracks;
        recordIndex.keysUsed += kept;
    }
    return slot;
}

// Reads the first record with ID `wanted` of the indexed track in `slot`: from the
// checkpoint before it, the walk's steps up to it. -1 when the track has no such record.
std::int32_t D88Image::ReadIndexed(std::int32_t slot, const std::uint8_t* wanted,
                                   std::uint8_t* destination, std::int32_t maxLength,
                                   FoundRecord& record)
{
    const IndexedTrack& indexed = recordIndex.track[slot];
    const std::uint64_t* keys = recordIndex.keys + indexed.first;
    const std::uint64_t id = IdKey(wanted);
    const std::uint64_t* found = std::lower_bound(keys, keys + indexed.count, id << 16);
    if (found == keys + indexed.count || *found >> 16 != id) {
        return -1;
    }
    const std::int32_t place = static_cast<std::int32_t>(*found & 0xFFFF);
    Seek(indexed.checkpoints[place / kCheckpointStep]);
    SectorHeader header;
    for (std::int32_t i = place % kCheckpointStep; i > 0; --i) {
        if (!ReadSectorHeader(header)) {
            return -1;
        }
        Skip(header.dataSize);
    }
    if (!ReadSectorHeader(header)) {
        return -1;
    }
    return ReadRecordData(header, destination, maxLength, record);
}

void D88Image::DropIndex()
{
    if (recordIndex.owner == this) {
        recordIndex.owner = nullptr;
        recordIndex.tracks = 0;
        recordIndex.keysUsed = 0;
    }
}

// The walk of the listings: at most maxRecords of a track's records in stored order,
// each header handed to `list` with its place in the listing, by the lookups' walk
// but without its bound of 65,535 records. The result is the number listed.
template <typename List>
std::int32_t D88Image::ListRecords(std::int32_t track, std::int32_t maxRecords, List list)
{
    readFailed = false;
    if (!SeekToTrack(track)) {
        return 0;
    }
    std::int32_t listed = 0;
    // Records with differing counts can make the walk outrun any 32-bit record number,
    // which is why the walk counts its places in 64 bits.
    WalkRecords(maxRecords, [&](const SectorHeader& header, std::int64_t) {
        list(header, listed++);
        return false;
    });
    return listed;
}

std::int32_t D88Image::ReadSectorIds(std::int32_t track, std::uint8_t* destination,
                                     std::int32_t maxLength)
{
    return 4 * ListRecords(track, maxLength / 4,
                           [destination](const SectorHeader& header, std::int32_t i) {
                               std::memcpy(destination + 4 * i, header.id, 4);
                           });
}

std::int32_t D88Image::ReadRecordHeaders(std::int32_t track, RecordHeader* destination,
                                         std::int32_t maxRecords)
{
    return ListRecords(track, maxRecords,
                       [destination](const SectorHeader& header, std::int32_t i) {
                           const std::uint8_t* bytes = header.id;
                           destination[i] = {bytes[0],
                                             bytes[1],
                                             bytes[2],
                                             bytes[3],
                                             header.sectorCount,
                                             bytes[kDensityField],
                                             bytes[kDeletedMarkField],
                                             bytes[kStatusField],
                                             header.dataSize};
                       });
}

void D88Image::DropWindow()
{
    windowStart = 0;
    windowEnd = 0;
}

void D88Image::Seek(std::uint64_t offset)
{
    readPosition = offset;
}

void D88Image::Skip(std::int32_t count)
{
    readPosition += static_cast<std::uint64_t>(count);
}

// Moves the window to the read position. Near the end of the file it holds fewer
// bytes than its size, and reads deliver only those.
void D88Image::FillWindow()
{
    windowStart = readPosition;
    windowEnd =
        readPosition + static_cast<std::uint64_t>(ReadFromFile(readPosition, window, kWindowSize));
}

inline const std::uint8_t* D88Image::ReadInPlace(std::int32_t count)
{
    const std::uint64_t end = readPosition + static_cast<std::uint64_t>(count);
    if (readPosition < windowStart || end > windowEnd) {
        FillWindow();
        if (end > windowEnd) {
            return nullptr;
        }
    }
    const std::uint8_t* bytes = window + (readPosition - windowStart);
    readPosition = end;
    return bytes;
}

std::int32_t D88Image::ReadBytes(std::uint8_t* destination, std::int32_t count)
{
    const std::uint64_t end = readPosition + static_cast<std::uint64_t>(count);
    if (readPosition < windowStart || end > windowEnd) {
        if (count > kWindowSize) {
            const std::int32_t got = ReadFromFile(readPosition, destination, count);
            readPosition += static_cast<std::uint64_t>(got);
            return got;
        }
        FillWindow();
    }
    const std::uint64_t available = windowEnd - readPosition;
    const std::int32_t got = available < static_cast<std::uint64_t>(count)
                                 ? static_cast<std::int32_t>(available)
                                 : count;
    std::memcpy(destination, window + (readPosition - windowStart), static_cast<std::size_t>(got));
    readPosition += static_cast<std::uint64_t>(got);
    return got;
}

std::int32_t D88Image::ReadFromFile(std::uint64_t offset, std::uint8_t* destination,
                                    std::int32_t count)
{
    // Images reach past 2 GiB, beyond what fseek's long holds on 32-bit systems and on
    // Windows, so the seek takes a 64-bit position: off_t has 64 bits with the build's
    // _FILE_OFFSET_BITS=64. A position that the platform's off_t cannot hold reads
    // nothing, rather than bytes from somewhere else.
#if defined(_WIN32)
    const bool positioned = _fseeki64(imageFile, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    const bool positioned = (offset >> (8 * sizeof(off_t) - 1)) == 0 &&
                            fseeko(imageFile, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
    if (!positioned) {
        readFailed = true;
        return 0;
    }
    const std::size_t got = std::fread(destination, 1, static_cast<std::size_t>(count), imageFile);
    // Fewer bytes than asked for are the end of the image, or a read that failed: only
    // the stream's error flag tells them apart. The flag is cleared for the next read,
    // and the failure kept until the next call that reads.
    if (got < static_cast<std::size_t>(count) && std::ferror(imageFile)) {
        std::clearerr(imageFile);
        readFailed = true;
    }
    return static_cast<std::int32_t>(got);
}
