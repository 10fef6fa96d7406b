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
#include <unistd.h>

#include <cstdlib>
#endif

namespace {

using namespace d88format;

// The most bytes taken in from an image that is not a regular file: 64 disks of the
// largest kind are about 80 MiB, so this leaves room, and a stream without end (a
// device such as /dev/urandom) is refused once it passes it.
constexpr std::uint64_t kMaxStreamedImage = std::uint64_t{256} << 20;

// An unnamed temporary file, open for reading and writing, that goes when it is closed.
std::FILE* MakeScratchFile()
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
#elif defined(__EMSCRIPTEN__)
    return std::tmpfile();
#else
    // The folder that TMPDIR names, as the platform's temporary files go: tmpfile()
    // would make it in /tmp whatever TMPDIR says. The name goes as soon as it is made.
    const char* folder = std::getenv("TMPDIR");
    if (folder == nullptr || folder[0] == '\0') {
        return std::tmpfile();
    }
    static char path[4096];
    const int length = std::snprintf(path, sizeof path, "%s/d88-XXXXXX", folder);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path) {
        return nullptr;
    }
    const int descriptor = mkstemp(path);
    if (descriptor < 0) {
        return nullptr;
    }
    unlink(path);
    std::FILE* file = fdopen(descriptor, "w+b");
    if (file == nullptr) {
        close(descriptor);
    }
    return file;
#endif
}

// True, with the file's size, when `file` is a regular file, which the reader reads in
// place; false, with no size, for a pipe, a FIFO, a device or a terminal. False with
// `known` cleared when the file cannot be asked at all. `facts` gets the file's
// identity and, for a regular file, its modification time.
bool IsRegularFile(std::FILE* file, std::uint64_t& size, bool& known, d88::Image::FileFacts& facts)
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
        facts.inode =
            static_cast<std::uint64_t>(handleInfo.nFileIndexHigh) << 32 | handleInfo.nFileIndexLow;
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

// A lookup that has walked this many records of a track without finding its sector or
// reaching the track's end, or a lookup or listing that has read the file this many
// times, hands the track to the index, when the reader has one; ordinary tracks never
// come near either.
constexpr std::int32_t kIndexAfter = 256;
constexpr std::int32_t kIndexAfterReads = 8;

// A header that lies this many bytes or more behind the window, after a skip of data,
// is read into a window of its own: the records lie too far apart for the window to
// hold two of them.
constexpr std::int32_t kFarSkip = 16384;

// Where an indexed record keeps its data size.
constexpr int kIndexedDataSize = 10;

// A record's ID (C, H, R, N), as stored, as one big-endian number.
std::uint32_t IdOf(const std::uint8_t* id)
{
    return static_cast<std::uint32_t>(id[0]) << 24 | static_cast<std::uint32_t>(id[1]) << 16 |
           static_cast<std::uint32_t>(id[2]) << 8 | static_cast<std::uint32_t>(id[3]);
}

}  // namespace

#if defined(D88_FAULT_PLAN)
namespace {
std::uint64_t faultAt = 0;
std::uint64_t readsCounted = 0;
bool faultFired = false;
}  // namespace

void d88::PlanReadFault(std::uint64_t failAt)
{
    faultAt = failAt;
    readsCounted = 0;
    faultFired = false;
}

bool d88::ReadFaultDue()
{
    ++readsCounted;
    if (faultAt != 0 && readsCounted == faultAt) {
        faultFired = true;
        return true;
    }
    return false;
}

bool d88::ReadFaultFired()
{
    return faultFired;
}

std::uint64_t d88::ReadsCounted()
{
    return readsCounted;
}
#endif

std::FILE* d88::OpenScratchFile()
{
    return MakeScratchFile();
}

std::uint32_t d88::DecodeLE32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::int32_t d88::DecodeLE16(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(bytes[0]) | static_cast<std::int32_t>(bytes[1]) << 8;
}

d88::Image::Image()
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
      trackIndex(nullptr),
      lastRefillPlace(0),
      refills(0),
      overBudget(false),
      unbounded(false),
      indexHeld(false),
      readPosition(0),
      windowStart(0),
      windowEnd(0)
{
}

d88::Image::Image(TrackIndex& index) : d88::Image()
{
    UseTrackIndex(&index);
}

d88::Image::~Image()
{
    UseTrackIndex(nullptr);
    if (imageFile != nullptr) {
        std::fclose(imageFile);
    }
}

bool d88::Image::Open(const char* path)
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
    return imageFile != nullptr && TakeFile(true);
}

bool d88::Image::OpenStream(std::FILE* file)
{
    Close();
    imageFile = file;
    return imageFile != nullptr && TakeFile(false);
}

// The steps of Open and OpenStream once the file is open: a stream is taken in whole,
// the file's facts kept (or, for a stream the caller opened, dropped: it has no time or
// identity of the caller's), and the directory read.
bool d88::Image::TakeFile(bool keepFacts)
{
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
    if (!keepFacts) {
        fileFacts = {};
    }
    return ReadDirectory();
}

// Every disk starts where the previous one's disk size says; the walk trusts the sizes
// and stops only at a header that the file does not hold in full, or at 64.
bool d88::Image::ReadDirectory()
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
        offset += d88::DecodeLE32(header + kDiskSizeField);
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
bool d88::Image::TakeInStream()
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
#if defined(D88_FAULT_PLAN)
        if (d88::ReadFaultDue()) {
            sound = false;
            break;
        }
#endif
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

bool d88::Image::Close()
{
    EmptyIndex();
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

std::FILE* d88::Image::ReleaseFile()
{
    std::FILE* file = imageFile;
    imageFile = nullptr;
    Close();
    return file;
}

std::uint64_t d88::Image::ReadImageBytes(std::uint64_t offset, std::uint8_t* destination,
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

void d88::Image::ClearCurrentDisk()
{
    diskOffset = 0xFFFFFFFFu;
    currentDisk = -1;
    mediaType = -1;
    diskSize = 0;
    diskName[0] = '\0';
}

bool d88::Image::SelectDisk(std::int32_t index)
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
        trackOffsets[t] = d88::DecodeLE32(header + kTrackTableField + 4 * t);
    }
    mediaType = header[kMediaTypeField];
    diskSize = d88::DecodeLE32(header + kDiskSizeField);
    std::memset(diskName, 0, sizeof diskName);
    for (int i = 0; i < kDiskNameBytes && header[kDiskNameField + i] != 0; ++i) {
        diskName[i] = static_cast<char>(header[kDiskNameField + i]);
    }
    currentDisk = index;
    return true;
}

void d88::Image::SetSectorRange(std::int32_t first, std::int32_t last)
{
    firstSector = first;
    lastSector = last;
}

bool d88::Image::SeekToTrack(std::int32_t track)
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
inline bool d88::Image::ReadSectorHeader(SectorHeader& header, std::int64_t place)
{
    const std::uint8_t* bytes = ReadInPlace(kSectorHeaderSize, place);
    if (bytes == nullptr) {
        return false;  // the image ends inside the track: the walk ends here
    }
    header.id = bytes;
    header.sectorCount = d88::DecodeLE16(bytes + kRecordSectorCountField);
    header.dataSize = d88::DecodeLE16(bytes + kRecordDataSizeField);
    return true;
}

static bool IsByte(std::int32_t value)
{
    return value >= 0 && value <= 255;
}

std::int32_t d88::Image::ReadSector(std::int32_t track, std::int32_t c, std::int32_t h,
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
// header is handed to `visit` with its place in the walk, counted from `place` (1 for
// a walk from the track's first record), until
// `visit` returns true (Stopped, with the read position where `visit` left it), a
// record says the track has no records or the record's own count ends the track, the
// image ends (TrackEnd), or `limit` records have been visited or the next header would
// take more reads of the file than `maxReads` allows (Limit). Between two records the
// walk skips the data of the first.
template <typename Visit>
inline d88::Image::WalkEnd d88::Image::WalkRecords(std::int64_t place, std::int64_t limit,
                                                   Visit visit)
{
    for (std::int64_t k = place; k <= limit; ++k) {
        SectorHeader header;
        if (!ReadSectorHeader(header, k)) {
            return overBudget ? WalkEnd::Limit : WalkEnd::TrackEnd;
        }
        if (header.sectorCount == 0) {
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
inline std::int32_t d88::Image::ReadRecordData(const SectorHeader& header,
                                               std::uint8_t* destination, std::int32_t maxLength,
                                               FoundRecord& record)
{
    const std::int32_t length = header.dataSize < maxLength ? header.dataSize : maxLength;
    const std::uint8_t status = header.id[kRecordStatusField];  // the read may move the window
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

// True when the reader's index holds walks of this reader's image: not when another
// reader has taken the index over since.
bool d88::Image::IndexHeld()
{
    if (trackIndex->owner != this) {
        indexHeld = false;
    }
    return indexHeld;
}

// ReadSector without starting a new report, so that a run's report covers all of it,
// and with -1 for a sector that no record has the ID of; `record` takes the status and
// data offset of the record read from, and is left alone when there is none.
std::int32_t d88::Image::FindAndRead(std::int32_t track, std::int32_t c, std::int32_t h,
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
    if (indexHeld && IndexHeld()) {
        const TrackIndex::Walk* walk = IndexedWalk(start);
        if (walk != nullptr) {
            return storable ? ReadIndexed(*walk, wanted, destination, maxLength, record) : -1;
        }
    }
    std::int32_t got = -1;
    const auto find = [&](const SectorHeader& header, std::int64_t) {
        if (!storable || std::memcmp(header.id, wanted, sizeof wanted) != 0) {
            return false;
        }
        got = ReadRecordData(header, destination, maxLength, record);
        return true;
    };
    if (WalkRecords(1, kIndexAfter, find) != WalkEnd::Limit) {
        return got;
    }
    if (trackIndex == nullptr) {
        // No index: the rest of the walk, up to its bound.
        WalkRecords(kIndexAfter + 1, kMaxWalk,
                    [&](const SectorHeader& header, std::int64_t k) { return find(header, k); });
        return got;
    }
    // A long track: the rest of this lookup, and every later one on the track, go
    // through the index.
    const TrackIndex::Walk* walk = IndexWalk(start);
    return walk != nullptr && storable ? ReadIndexed(*walk, wanted, destination, maxLength, record)
                                       : -1;
}

namespace {

// Sorts `count` places of a chain by their records' IDs, stably: the places come in
// their own order, so the result is sorted by ID, then by place. A radix sort over the
// ID's four bytes, each pass skipped where every record has the same byte there (as C,
// H and N mostly are): a few passes over the places, no comparisons.
void SortByIds(const std::uint8_t (*ids)[12], std::uint32_t* places, std::uint32_t* scratch,
               std::int32_t count)
{
    // How often each value of each byte occurs, for all four passes at once: the counts
    // do not depend on the order.
    std::int32_t start[4][257] = {};
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* id = ids[places[i]];
        ++start[0][id[0] + 1];
        ++start[1][id[1] + 1];
        ++start[2][id[2] + 1];
        ++start[3][id[3] + 1];
    }
    std::uint32_t* from = places;
    std::uint32_t* to = scratch;
    for (int byte = 3; byte >= 0; --byte) {
        std::int32_t* at = start[byte];
        if (count == 0 || at[ids[from[0]][byte] + 1] == count) {
            continue;  // one byte value only: the order stays as it is
        }
        for (int b = 0; b < 256; ++b) {
            at[b + 1] += at[b];
        }
        for (std::int32_t i = 0; i < count; ++i) {
            to[at[ids[from[i]][byte]]++] = from[i];
        }
        std::swap(from, to);
    }
    if (from != places) {
        std::memcpy(places, from, static_cast<std::size_t>(count) * sizeof places[0]);
    }
}

}  // namespace

// The walk that starts at `start`, when the index holds it whole: remembered from an
// earlier lookup, or found as a record of a chain that reaches as far as the walk.
d88::Image::TrackIndex::Walk* d88::Image::IndexedWalk(std::uint64_t start)
{
    TrackIndex& index = *trackIndex;
    for (std::int32_t i = 0; i < index.walkCount; ++i) {
        if (index.walks[i].start == start) {
            return &index.walks[i];
        }
    }
    std::int32_t chain = 0;
    std::int32_t place = 0;
    if (!FindInChains(start, kMaxWalk, chain, place)) {
        return nullptr;
    }
    return RememberWalk(start, chain, place);
}

// True, with the chain and the place, when a chain of the index has a record at
// `start` and holds the walk from it on as far as `bound` records or a closed end.
bool d88::Image::FindInChains(std::uint64_t start, std::int32_t bound, std::int32_t& chain,
                              std::int32_t& place) const
{
    const TrackIndex& index = *trackIndex;
    for (std::int32_t c = 0; c < index.chainCount; ++c) {
        const TrackIndex::Chain& candidate = index.chains[c];
        if (candidate.length == 0 || start < candidate.start || start > candidate.last) {
            continue;
        }
        // The last checkpoint at or before `start`, then the records' sizes onward.
        const std::uint64_t* checkpoints = index.checkpoints + candidate.firstCheckpoint;
        const std::int32_t count =
            (candidate.length + TrackIndex::kCheckpointStep - 1) / TrackIndex::kCheckpointStep;
        const std::int32_t k =
            static_cast<std::int32_t>(std::upper_bound(checkpoints, checkpoints + count, start) -
                                      checkpoints) -
            1;
        std::int32_t p = k * TrackIndex::kCheckpointStep;
        std::uint64_t offset = checkpoints[k];
        const TrackIndex::Record* records = index.records + candidate.first;
        while (offset < start && p < candidate.length) {
            offset +=
                static_cast<std::uint64_t>(kSectorHeaderSize) +
                static_cast<std::uint64_t>(d88::DecodeLE16(records[p].bytes + kIndexedDataSize));
            ++p;
        }
        if (offset == start && p < candidate.length &&
            (candidate.closed || p + bound <= candidate.length)) {
            chain = c;
            place = p;
            return true;
        }
    }
    return false;
}

d88::Image::TrackIndex::Walk* d88::Image::RememberWalk(std::uint64_t start, std::int32_t chain,
                                                       std::int32_t place)
{
    TrackIndex& index = *trackIndex;
    TrackIndex::Walk& walk = index.walks[index.nextWalk];
    index.nextWalk = (index.nextWalk + 1) % TrackIndex::kWalks;
    if (index.walkCount < TrackIndex::kWalks) {
        ++index.walkCount;
    }
    walk = {start, chain, place, EndOfWalk(index.chains[chain], place, kMaxWalk)};
    return &walk;
}

// The place behind the last record that the walk from `place` on visits, at most
// `bound` records, by the same ends as WalkRecords: a count of 0 (that record is not
// visited), the record's own count, the chain's closed end.
std::int32_t d88::Image::EndOfWalk(const TrackIndex::Chain& chain, std::int32_t place,
                                   std::int32_t bound) const
{
    const TrackIndex::Record* records = trackIndex->records + chain.first;
    for (std::int32_t k = 1; k <= bound; ++k) {
        const std::int32_t q = place + k - 1;
        if (q >= chain.length) {
            return q;
        }
        const std::int32_t count = d88::DecodeLE16(records[q].bytes + kRecordSectorCountField);
        if (count == 0) {
            return q;
        }
        if (k == count) {
            return q + 1;
        }
    }
    return place + bound;
}

// Indexes the walk from `start` on: a chain that holds `start` but not the whole walk
// is indexed again from its own start as far as the walk reaches, when that stays
// within the longest chain; otherwise the walk becomes a chain of its own. Null when the
// walk met a failed read, whose records the index does not keep.
d88::Image::TrackIndex::Walk* d88::Image::IndexWalk(std::uint64_t start)
{
    if (!IndexHeld()) {
        EmptyIndex();
    }
    TrackIndex& index = *trackIndex;
    std::uint64_t from = start;
    std::int32_t limit = kMaxWalk;
    std::int32_t place = 0;
    for (std::int32_t c = 0; c < index.chainCount; ++c) {
        TrackIndex::Chain& chain = index.chains[c];
        if (chain.length == 0 || start < chain.start || start > chain.last) {
            continue;
        }
        // Its place, by the records' sizes from the chain's start.
        const TrackIndex::Record* records = index.records + chain.first;
        std::uint64_t offset = chain.start;
        std::int32_t p = 0;
        while (offset < start && p < chain.length) {
            offset +=
                static_cast<std::uint64_t>(kSectorHeaderSize) +
                static_cast<std::uint64_t>(d88::DecodeLE16(records[p].bytes + kIndexedDataSize));
            ++p;
        }
        if (offset == start && p + kMaxWalk <= TrackIndex::kLongestChain) {
            from = chain.start;
            limit = p + kMaxWalk;
            place = p;
            chain.length = 0;  // replaced by the longer chain
            index.walkCount = 0;
            index.nextWalk = 0;
            break;
        }
    }
    const std::int32_t chain = BuildChain(from, limit);
    if (chain < 0) {
        return nullptr;
    }
    return RememberWalk(start, chain, place);
}

// Walks at most `limit` records from `start` on into a new chain, by the lookups' walk
// but with no count ending it; the result is the chain's number, -1 when the walk met a
// failed read. When the index has no room for the chain, it starts again empty.
std::int32_t d88::Image::BuildChain(std::uint64_t start, std::int32_t limit)
{
    TrackIndex& index = *trackIndex;
    const std::int32_t checkpointsNeeded = limit / TrackIndex::kCheckpointStep + 1;
    if (index.chainCount == TrackIndex::kChains ||
        index.recordsUsed > TrackIndex::kRecords - limit ||
        index.checkpointsUsed >
            static_cast<std::int32_t>(sizeof index.checkpoints / sizeof index.checkpoints[0]) -
                checkpointsNeeded) {
        EmptyIndex();
    }
    TrackIndex::Chain& chain = index.chains[index.chainCount];
    chain = {start, start, index.recordsUsed, 0, index.checkpointsUsed, false};
    TrackIndex::Record* records = index.records + chain.first;
    std::uint64_t* checkpoints = index.checkpoints + chain.firstCheckpoint;
    Seek(start);
    unbounded = true;
    // The walk keeps its length and last offset in locals, which the copies into the
    // records cannot touch, and hands them to the chain at the end.
    std::int32_t length = 0;
    std::uint64_t last = start;
    bool closed = false;
    while (length < limit) {
        SectorHeader header;
        if (!ReadSectorHeader(header, length + 1)) {
            closed = true;  // the image ends here
            break;
        }
        const std::uint64_t offset = readPosition - kSectorHeaderSize;
        if (length % TrackIndex::kCheckpointStep == 0) {
            checkpoints[length / TrackIndex::kCheckpointStep] = offset;
        }
        std::uint8_t* bytes = records[length].bytes;
        std::memcpy(bytes, header.id, 9);
        bytes[9] = 0;
        bytes[kIndexedDataSize] = header.id[kRecordDataSizeField];
        bytes[kIndexedDataSize + 1] = header.id[kRecordDataSizeField + 1];
        last = offset;
        ++length;
        if (header.sectorCount == 0) {
            closed = true;  // no walk goes past this record
            break;
        }
        Skip(header.dataSize);
    }
    chain.length = length;
    chain.last = last;
    chain.closed = closed;
    unbounded = false;
    if (readFailed) {
        return -1;
    }
    std::uint32_t* places = index.byId + chain.first;
    for (std::int32_t p = 0; p < chain.length; ++p) {
        places[p] = static_cast<std::uint32_t>(p);
    }
    SortByIds(&records[0].bytes, places, index.scratch, chain.length);
    index.recordsUsed += chain.length;
    index.checkpointsUsed +=
        (chain.length + TrackIndex::kCheckpointStep - 1) / TrackIndex::kCheckpointStep;
    indexHeld = true;
    return index.chainCount++;
}

std::uint64_t d88::Image::OffsetOf(const TrackIndex::Chain& chain, std::int32_t place) const
{
    const TrackIndex::Record* records = trackIndex->records + chain.first;
    std::int32_t p = place - place % TrackIndex::kCheckpointStep;
    std::uint64_t offset =
        trackIndex->checkpoints[chain.firstCheckpoint + place / TrackIndex::kCheckpointStep];
    for (; p < place; ++p) {
        offset += static_cast<std::uint64_t>(kSectorHeaderSize) +
                  static_cast<std::uint64_t>(d88::DecodeLE16(records[p].bytes + kIndexedDataSize));
    }
    return offset;
}

// Reads the first record with ID `wanted` of the indexed walk: its place from the
// places sorted by ID, its file offset from the checkpoint before it and the sizes of
// the records between. -1 when the walk has no such record.
std::int32_t d88::Image::ReadIndexed(const TrackIndex::Walk& walk, const std::uint8_t* wanted,
                                     std::uint8_t* destination, std::int32_t maxLength,
                                     FoundRecord& record)
{
    const TrackIndex::Chain& chain = trackIndex->chains[walk.chain];
    const TrackIndex::Record* records = trackIndex->records + chain.first;
    const std::uint32_t* places = trackIndex->byId + chain.first;
    const std::uint32_t id = IdOf(wanted);
    const std::uint32_t from = static_cast<std::uint32_t>(walk.place);
    const std::uint32_t* found =
        std::lower_bound(places, places + chain.length, from, [&](std::uint32_t p, std::uint32_t) {
            const std::uint32_t pId = IdOf(records[p].bytes);
            return pId < id || (pId == id && p < from);
        });
    if (found == places + chain.length || IdOf(records[*found].bytes) != id ||
        static_cast<std::int32_t>(*found) >= walk.end) {
        return -1;
    }
    const std::int32_t place = static_cast<std::int32_t>(*found);
    Seek(OffsetOf(chain, place) + kSectorHeaderSize);
    const SectorHeader header = {records[place].bytes,
                                 d88::DecodeLE16(records[place].bytes + kRecordSectorCountField),
                                 d88::DecodeLE16(records[place].bytes + kIndexedDataSize)};
    return ReadRecordData(header, destination, maxLength, record);
}

void d88::Image::EmptyIndex()
{
    indexHeld = false;
    if (trackIndex != nullptr) {
        trackIndex->owner = this;
        trackIndex->chainCount = 0;
        trackIndex->recordsUsed = 0;
        trackIndex->checkpointsUsed = 0;
        trackIndex->walkCount = 0;
        trackIndex->nextWalk = 0;
    }
}

void d88::Image::UseTrackIndex(TrackIndex* index)
{
    if (trackIndex != nullptr && trackIndex->owner == this) {
        trackIndex->owner = nullptr;
    }
    trackIndex = index;
    EmptyIndex();
}

// The walk of the listings: at most maxRecords of a track's records in stored order,
// each header handed to `list` with its place in the listing, by the lookups' walk
// but without its bound of 65,535 records. The result is the number listed. A listing
// that reads the file too often for its records, as when they lie far apart, is taken
// from the index instead, which then holds its track.
template <typename List>
std::int32_t d88::Image::ListRecords(std::int32_t track, std::int32_t maxRecords, List list)
{
    readFailed = false;
    if (!SeekToTrack(track)) {
        return 0;
    }
    const std::uint64_t start = readPosition;
    const bool indexed = maxRecords <= kMaxWalk && trackIndex != nullptr;
    std::int32_t chain = 0;
    std::int32_t place = 0;
    if (indexed && indexHeld && IndexHeld() && FindInChains(start, maxRecords, chain, place)) {
        return ListIndexed(chain, place, maxRecords, list);
    }
    std::int32_t listed = 0;
    // Records with differing counts can make the walk outrun any 32-bit record number,
    // which is why the walk counts its places in 64 bits.
    unbounded = !indexed;
    const WalkEnd end = WalkRecords(1, maxRecords, [&](const SectorHeader& header, std::int64_t) {
        list(header, listed++);
        return false;
    });
    unbounded = false;
    if (end == WalkEnd::Limit && indexed && listed < maxRecords) {
        const TrackIndex::Walk* walk = IndexWalk(start);
        if (walk != nullptr) {
            return ListIndexed(walk->chain, walk->place, maxRecords, list);
        }
    }
    return listed;
}

template <typename List>
std::int32_t d88::Image::ListIndexed(std::int32_t chain, std::int32_t place,
                                     std::int32_t maxRecords, List list)
{
    const TrackIndex::Chain& indexed = trackIndex->chains[chain];
    const TrackIndex::Record* records = trackIndex->records + indexed.first;
    const std::int32_t end = EndOfWalk(indexed, place, maxRecords);
    for (std::int32_t q = place; q < end; ++q) {
        const SectorHeader header = {records[q].bytes,
                                     d88::DecodeLE16(records[q].bytes + kRecordSectorCountField),
                                     d88::DecodeLE16(records[q].bytes + kIndexedDataSize)};
        list(header, q - place);
    }
    return end - place;
}

std::int32_t d88::Image::ReadSectorIds(std::int32_t track, std::uint8_t* destination,
                                       std::int32_t maxLength)
{
    return 4 * ListRecords(track, maxLength / 4,
                           [destination](const SectorHeader& header, std::int32_t i) {
                               std::memcpy(destination + 4 * i, header.id, 4);
                           });
}

std::int32_t d88::Image::ReadRecordHeaders(std::int32_t track, RecordHeader* destination,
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
                                             bytes[kRecordDensityField],
                                             bytes[kRecordDeletedMarkField],
                                             bytes[kRecordStatusField],
                                             header.dataSize};
                       });
}

void d88::Image::DropWindow()
{
    windowStart = 0;
    windowEnd = 0;
}

void d88::Image::Seek(std::uint64_t offset)
{
    readPosition = offset;
}

void d88::Image::Skip(std::int32_t count)
{
    readPosition += static_cast<std::uint64_t>(count);
}

// Moves the window to the read position. Near the end of the file it holds fewer
// bytes than its size, and reads deliver only those.
void d88::Image::FillWindow()
{
    windowStart = readPosition;
    windowEnd =
        readPosition + static_cast<std::uint64_t>(ReadFromFile(readPosition, window, kWindowSize));
}

// A header outside the window moves the window to it, unless a skip of data has put it
// far behind the window (not the header at `place` 1, which a seek put there): then
// the window holds the header alone, as the next one will lie as far away. With an
// index, a walk may read the file kIndexAfterReads times; past that, nothing is read
// and overBudget says why. True when the window holds the header.
bool d88::Image::MoveWindowTo(std::int32_t count, std::int64_t place)
{
    // A walk's reads are counted here, where they happen, so that the walk itself keeps
    // no count: a read at place 1, or at a place no later than the last read's, starts
    // a new walk's count. A walk whose first read comes at a later place goes on with
    // the last walk's count, and may be indexed sooner: never answered otherwise.
    if (place == 1 || place <= lastRefillPlace) {
        refills = 0;
    }
    lastRefillPlace = place;
    overBudget = trackIndex != nullptr && !unbounded && ++refills > kIndexAfterReads;
    if (overBudget) {
        return false;
    }
    if (place != 1 && readPosition >= windowEnd + kFarSkip) {
        windowStart = readPosition;
        windowEnd =
            readPosition + static_cast<std::uint64_t>(ReadFromFile(readPosition, window, count));
    } else {
        FillWindow();
    }
    return readPosition + static_cast<std::uint64_t>(count) <= windowEnd;
}

inline const std::uint8_t* d88::Image::ReadInPlace(std::int32_t count, std::int64_t place)
{
    const std::uint64_t end = readPosition + static_cast<std::uint64_t>(count);
    if ((readPosition < windowStart || end > windowEnd) && !MoveWindowTo(count, place)) {
        return nullptr;
    }
    const std::uint8_t* bytes = window + (readPosition - windowStart);
    readPosition = end;
    return bytes;
}

std::int32_t d88::Image::ReadBytes(std::uint8_t* destination, std::int32_t count)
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

std::int32_t d88::Image::ReadFromFile(std::uint64_t offset, std::uint8_t* destination,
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
#if defined(D88_FAULT_PLAN)
    if (d88::ReadFaultDue()) {
        readFailed = true;
        return 0;
    }
#endif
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
