// SPDX-License-Identifier: MIT
// The containers: zip's central directory and local headers, LZH's headers of levels
// 0 to 2, gzip's members and the ustar members of a .tar.gz; and the extraction of an
// entry into a temporary file, within the limits, with every CRC checked.
#include "archive/archive.h"

#include <algorithm>
#include <cstring>

#include "archive/archive_file.h"
#include "archive/codec.h"
#if defined(D88_FAULT_PLAN)
#include "d88/d88image.h"
#endif

namespace d88archive {

namespace {

constexpr std::uint32_t kZipLocal = 0x04034B50;
constexpr std::uint32_t kZipCentral = 0x02014B50;
constexpr std::uint32_t kZipEnd = 0x06054B50;
constexpr std::uint32_t kZip64End = 0x06064B50;
constexpr std::uint32_t kZip64Locator = 0x07064B50;
constexpr std::uint32_t kZipDescriptor = 0x08074B50;
constexpr std::uint16_t kZipEncrypted = 0x0001;
constexpr std::uint16_t kZipDescriptorFlag = 0x0008;
constexpr std::uint16_t kZipUtf8 = 0x0800;
constexpr std::uint16_t kZipStored = 0;
constexpr std::uint16_t kZipDeflate = 8;
constexpr std::int32_t kLeadBytes = 688;
constexpr std::int32_t kMaxTarMembers = kMaxListedEntries;

// One header, whole: a zip record with its name and extra field (the comment is not
// read), an LZH header of level 2, an extension header of level 1.
std::uint8_t record[46 + 65535 + 65535];
// Stored data on its way to the sink.
std::uint8_t chunk[1 << 16];

// Zip, LZH and gzip all store their numbers with the low byte first: the bytes 34 12 give 0x1234.
// Reading by bytes needs no alignment and does not depend on the machine's byte order.
std::uint16_t LE16(const std::uint8_t* bytes)
{
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::uint32_t LE32(const std::uint8_t* bytes)
{
    // Each byte is widened to 32 unsigned bits before its shift; a plain int would overflow when a
    // top byte of 0x80 or more moves up by 24.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::uint64_t LE64(const std::uint8_t* bytes)
{
    return LE32(bytes) | static_cast<std::uint64_t>(LE32(bytes + 4)) << 32;
}

// Whether a read of the archive's file failed since it was opened: whatever step made
// it, the listing says so (Listing::readFailed), so that no failure passes for an end.
bool readFailure = false;

// The bytes at `offset`, as many as there are up to `count`; `failed` on an I/O error.
std::size_t ReadFromFile(std::FILE* file, std::uint64_t offset, std::uint8_t* into,
                         std::size_t count, bool& failed)
{
    if (!SeekTo(file, offset)) {
        failed = true;
        readFailure = true;
        return 0;
    }
#if defined(D88_FAULT_PLAN)
    if (d88::ReadFaultDue()) {
        failed = true;
        readFailure = true;
        return 0;
    }
#endif
    const std::size_t got = std::fread(into, 1, count, file);
    if (got < count && std::ferror(file) != 0) {
        std::clearerr(file);
        failed = true;
        readFailure = true;
    }
    return got;
}

// The small reads (headers, records) go through a window of the file: an archive of
// many small entries is read in 64 KiB pieces, not a header at a time.
struct ReadWindow {
    std::FILE* file = nullptr;
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint8_t bytes[1 << 16];
};
ReadWindow readWindow;
constexpr std::size_t kSmallRead = 4096;

std::size_t ReadAt(std::FILE* file, std::uint64_t offset, std::uint8_t* into, std::size_t count,
                   bool& failed)
{
    if (count > kSmallRead) {
        return ReadFromFile(file, offset, into, count, failed);
    }
    ReadWindow& window = readWindow;
    if (window.file != file || offset < window.start || offset + count > window.end) {
        bool windowFailed = false;
        window.file = file;
        window.start = offset;
        window.end =
            offset + ReadFromFile(file, offset, window.bytes, sizeof window.bytes, windowFailed);
        if (windowFailed) {
            // Nothing of a failed read is kept: the next read asks the file again.
            window.file = nullptr;
            if (window.end - offset < count) {
                failed = true;
                return 0;
            }
        }
    }
    const std::uint64_t available = window.end - offset;
    const std::size_t got = available < count ? static_cast<std::size_t>(available) : count;
    std::memcpy(into, window.bytes + (offset - window.start), got);
    return got;
}

// False means either that the file ends too early or that reading failed; callers that report the
// difference look at `failed` afterwards.
bool ReadWhole(std::FILE* file, std::uint64_t offset, std::uint8_t* into, std::size_t count,
               bool& failed)
{
    return ReadAt(file, offset, into, count, failed) == count;
}

// ---- Where decoded bytes go ------------------------------------------------------

struct Output {
    std::FILE* file = nullptr;   // null: only counted and checked
    std::uint64_t produced = 0;  // bytes the decoder made, skipped ones too
    std::uint64_t room = 0;      // of the archive's limit, what is left for this
    std::uint64_t skip = 0;      // bytes to pass over first (a tar member's offset)
    std::uint64_t want = ~0ull;  // bytes wanted after them
    std::uint64_t written = 0;   // bytes taken (written, when there is a file)
    std::uint32_t crc32 = 0;
    std::uint16_t crc16 = 0;
    bool lzh = false;  // CRC-16 rather than CRC-32
    bool overEntry = false;
    bool overArchive = false;
    bool writeFailed = false;
    bool enough = false;  // all that was wanted came
    // The temporary file is made once the bytes could be an image (a disk header's
    // worth): an entry shorter than that is only counted and checked.
    bool fileOnceLong = false;
    std::uint8_t lead[kLeadBytes] = {};
    std::int32_t leadCount = 0;
    // The most bytes taken: an entry's limit, or a .tar.gz stream's, which holds many.
    std::uint64_t entryLimit = kMaxEntryBytes;
    // A tar scan's own work, for each piece that arrives, before it is taken.
    bool (*watch)(Output& output, const std::uint8_t* bytes, std::size_t count) = nullptr;
};

bool ToOutput(void* context, const std::uint8_t* bytes, std::size_t count)
{
    Output& out = *static_cast<Output*>(context);
    out.produced += count;
    if (out.produced > out.room) {
        out.overArchive = true;
        return false;
    }
    if (out.watch != nullptr && !out.watch(out, bytes, count)) {
        return false;
    }
    if (out.skip > 0) {
        const std::uint64_t passed = out.skip < count ? out.skip : count;
        out.skip -= passed;
        bytes += passed;
        count -= static_cast<std::size_t>(passed);
    }
    const std::uint64_t left = out.want - out.written;
    const std::size_t take = left < count ? static_cast<std::size_t>(left) : count;
    if (out.written + take > out.entryLimit) {
        out.overEntry = true;
        return false;
    }
    if (out.lzh) {
        out.crc16 = Crc16(out.crc16, bytes, take);
    } else {
        out.crc32 = Crc32(out.crc32, bytes, take);
    }
    if (out.leadCount < kLeadBytes) {
        const std::size_t room = static_cast<std::size_t>(kLeadBytes - out.leadCount);
        const std::size_t copied = take < room ? take : room;
        std::memcpy(out.lead + out.leadCount, bytes, copied);
        out.leadCount += static_cast<std::int32_t>(copied);
    }
    if (out.fileOnceLong && out.file == nullptr && out.written + take >= kLeadBytes) {
        // The bytes before these are all in the lead.
        out.file = OpenScratchFile();
        if (out.file != nullptr) {
            std::setvbuf(out.file, nullptr, _IONBF, 0);
        }
        if (out.file == nullptr ||
            (out.written > 0 && std::fwrite(out.lead, 1, out.written, out.file) != out.written)) {
            out.writeFailed = true;
            return false;
        }
    }
    if (out.file != nullptr && take > 0 && std::fwrite(bytes, 1, take, out.file) != take) {
        out.writeFailed = true;
        return false;
    }
    out.written += take;
    if (out.written == out.want) {
        out.enough = true;
        return false;
    }
    return true;
}

// What a stop of the decoder means for the entry.
Damage StopDamage(DecodeResult result, const Output& out)
{
    switch (result) {
        case DecodeResult::kDone:
            return Damage::kNone;
        case DecodeResult::kBadData:
            return Damage::kBadData;
        case DecodeResult::kCutOff:
            return Damage::kCutOff;
        case DecodeResult::kReadFailed:
            return Damage::kReadFailed;
        case DecodeResult::kStopped:
            break;
    }
    // kStopped means that ToOutput returned false, and the flags say why. When no limit and no
    // write failure is noted, the output had all it wanted, which is no damage.
    if (out.overArchive) {
        return Damage::kArchiveLimit;
    }
    if (out.overEntry) {
        return Damage::kEntryLimit;
    }
    return out.writeFailed ? Damage::kScratchFailed : Damage::kNone;
}

// Inflates the deflate stream at `offset` (at most `limit` bytes of it) into `out`;
// `used` is the stream's length in bytes on kDone.
DecodeResult InflateAt(std::FILE* file, std::uint64_t offset, std::uint64_t limit, Output& out,
                       std::uint64_t& used)
{
    // These are static and shared by all calls, so each call starts them afresh and two streams
    // cannot be decoded at the same time.
    static ByteSource source;
    static BitReader bits;
    static Window window;
    source.Start(file, offset, limit);
    bits.Start(source, false);
    window.Start(ToOutput, &out, 0);
    DecodeResult result = Inflate(bits, window);
    // The window may still hold decoded bytes when the stream ends. Flushing hands them to
    // ToOutput, which can refuse them at a limit, so a finished stream may still turn into
    // kStopped here.
    if (result == DecodeResult::kDone && !window.Flush()) {
        result = DecodeResult::kStopped;
    }
    // A deflate stream can end in the middle of a byte, while what follows it (a gzip trailer, a
    // zip descriptor) begins at the next whole one. Aligning first makes `used` the distance to
    // it.
    bits.AlignToByte();
    used = bits.BytesUsed();
    return result;
}

// The counterpart of InflateAt for LZH. The archive gives the decoded size and the decoder is told
// it; the length used is not returned, because the LZH header already says where the next entry
// begins.
DecodeResult DecodeLzhAt(std::FILE* file, std::uint64_t offset, std::uint64_t limit,
                         int dictionaryBits, std::uint64_t size, Output& out)
{
    static ByteSource source;
    static BitReader bits;
    static Window window;
    source.Start(file, offset, limit);
    bits.Start(source, true);
    window.Start(ToOutput, &out, ' ');
    DecodeResult result = DecodeLzh(bits, window, dictionaryBits, size);
    if (result == DecodeResult::kDone && !window.Flush()) {
        result = DecodeResult::kStopped;
    }
    return result;
}

// Passes stored data through the same sink as decoded data, so limits, checksums and the lead work
// alike for both. It yields kCutOff when the file ends before `count` bytes and kReadFailed on an
// I/O error.
DecodeResult CopyAt(std::FILE* file, std::uint64_t offset, std::uint64_t count, Output& out)
{
    bool failed = false;
    while (count > 0) {
        const std::size_t want =
            count < sizeof chunk ? static_cast<std::size_t>(count) : sizeof chunk;
        const std::size_t got = ReadAt(file, offset, chunk, want, failed);
        if (got == 0) {
            return failed ? DecodeResult::kReadFailed : DecodeResult::kCutOff;
        }
        if (!ToOutput(&out, chunk, got)) {
            return DecodeResult::kStopped;
        }
        // Moves on by what was read, not by what was asked for: a short read is followed by
        // another from the new offset, and the one that gets nothing decides the result.
        offset += got;
        count -= got;
    }
    return DecodeResult::kDone;
}

// ---- Entries' names and methods ---------------------------------------------------

void SetName(Entry& entry, const std::uint8_t* name, std::uint32_t length, NameEncoding encoding,
             NameSource source)
{
    // A longer name is cut at kMaxNameBytes and marked as cut. The path flags and the kind are
    // then judged from the bytes that were kept, so they must come after the copy.
    entry.nameCut = length > static_cast<std::uint32_t>(kMaxNameBytes);
    entry.nameLength = entry.nameCut ? kMaxNameBytes : static_cast<std::int32_t>(length);
    std::memcpy(entry.name, name, static_cast<std::size_t>(entry.nameLength));
    entry.encoding = encoding;
    entry.source = source;
    entry.pathFlags = JudgePath(entry.name, entry.nameLength, encoding);
    entry.nameKind = KindFromName(entry.name, entry.nameLength);
}

void SetMethod(Entry& entry, const char* text)
{
    std::snprintf(entry.method, sizeof entry.method, "%s", text);
}

// Zip's names in their order: the Unicode Path field where its CRC matches the name
// field, the UTF-8 flag, then the bytes' own judgement.
void SetZipName(Entry& entry, const std::uint8_t* name, std::uint32_t length,
                const std::uint8_t* extra, std::uint32_t extraLength, std::uint16_t flags)
{
    std::uint32_t at = 0;
    // Each extra field is an id and a size of two bytes each, then its data. A field that claims
    // to run past the end stops the walk, and the name falls back to the flag or to judgement.
    while (at + 4 <= extraLength) {
        const std::uint16_t id = LE16(extra + at);
        const std::uint16_t size = LE16(extra + at + 2);
        if (at + 4 + size > extraLength) {
            break;
        }
        const std::uint8_t* data = extra + at + 4;
        // The field's data is a version byte of 1, the CRC-32 of the ordinary name and then the
        // UTF-8 name. A CRC that does not match means that the ordinary name was changed after the
        // field was written, so the field is out of date and is passed over.
        if (id == 0x7075 && size >= 5 && data[0] == 1 && LE32(data + 1) == Crc32(0, name, length) &&
            IsUtf8(data + 5, size - 5)) {
            SetName(entry, data + 5, size - 5u, NameEncoding::kUtf8, NameSource::kUnicodePath);
            return;
        }
        at += 4u + size;
    }
    const std::int32_t judged = length > 65535 ? 65535 : static_cast<std::int32_t>(length);
    // The flag is checked against the bytes: a name that claims UTF-8 but is not valid is kept as
    // kEscaped, not judged as some other encoding.
    if ((flags & kZipUtf8) != 0) {
        SetName(entry, name, length,
                IsUtf8(name, judged) ? NameEncoding::kUtf8 : NameEncoding::kEscaped,
                NameSource::kUtf8Flag);
        return;
    }
    SetName(entry, name, length, JudgeName(name, judged), NameSource::kStored);
}

void SetZipMethod(Entry& entry, std::uint16_t method)
{
    struct Named {
        std::uint16_t code;
        const char* name;
    };
    // Names for display. Of these only stored and deflate can be extracted; entries with the
    // others are listed with the state kUnknownMethod.
    static constexpr Named kMethods[] = {
        {0, "stored"}, {8, "deflate"}, {9, "deflate64"}, {12, "bzip2"}, {14, "LZMA"},
        {93, "zstd"},  {95, "xz"},     {98, "PPMd"},     {99, "AES"},
    };
    for (const Named& named : kMethods) {
        if (named.code == method) {
            SetMethod(entry, named.name);
            return;
        }
    }
    std::snprintf(entry.method, sizeof entry.method, "method %u", static_cast<unsigned>(method));
}

// The zip64 extra field: the 64-bit values of those 32-bit fields that hold all ones.
void ReadZip64(const std::uint8_t* extra, std::uint32_t extraLength, std::uint64_t& size,
               std::uint64_t& packed, std::uint64_t* offset)
{
    std::uint32_t at = 0;
    while (at + 4 <= extraLength) {
        const std::uint16_t id = LE16(extra + at);
        const std::uint16_t fieldSize = LE16(extra + at + 2);
        if (at + 4 + fieldSize > extraLength) {
            return;
        }
        if (id == 0x0001) {
            const std::uint8_t* data = extra + at + 4;
            std::uint32_t used = 0;
            // The field holds values only for the headers that are all ones, always in this order.
            // If size and offset are all ones but packed is 500, size comes from the first eight
            // bytes and offset from the next eight, and packed is left alone.
            std::uint64_t* fields[3] = {&size, &packed, offset};
            for (std::uint64_t* field : fields) {
                // A null offset, as passed for a local header, is passed over. Where the field is
                // too short for another eight bytes, the value stays at all ones.
                if (field != nullptr && *field == 0xFFFFFFFFu && used + 8 <= fieldSize) {
                    *field = LE64(data + used);
                    used += 8;
                }
            }
            return;
        }
        at += 4u + fieldSize;
    }
}

// Zip has no separate mark for directories that is read here: an empty entry whose name ends in a
// separator counts as one. A cut name does not qualify, since its last kept byte is not the real
// end.
bool IsZipDirectoryName(const Entry& entry)
{
    return entry.nameLength > 0 && !entry.nameCut &&
           (entry.name[entry.nameLength - 1] == '/' || entry.name[entry.nameLength - 1] == '\\') &&
           entry.size == 0;
}

void StartEntry(Entry& entry)
{
    entry.nameLength = 0;
    entry.nameCut = false;
    entry.encoding = NameEncoding::kUtf8;
    entry.source = NameSource::kStored;
    entry.pathFlags = 0;
    entry.nameKind = Kind::kNone;
    entry.state = EntryState::kReadable;
    entry.damage = Damage::kNone;
    entry.method[0] = '\0';
    entry.sizeKnown = true;
    entry.size = 0;
    entry.packedSize = 0;
    entry.index = 0;
    entry.headerOffset = 0;
    entry.crc = 0;
    entry.methodCode = 0;
    entry.flags = 0;
    entry.sharesWith[0] = '\0';
    entry.sharesWithLength = 0;
}

void SetState(Entry& entry)
{
    // Marks an entry as too large from its declared size, before anything is decoded. A state that
    // already says why it cannot be read is kept. Sizes that are unknown or false are caught by
    // ToOutput during extraction.
    if (entry.state == EntryState::kReadable && entry.sizeKnown && entry.size > kMaxEntryBytes) {
        entry.state = EntryState::kTooLarge;
    }
}

// ---- Entries that share their data -------------------------------------------------

// A zip's central records, each with the bytes its entry takes from its local header
// on (at least the header's fixed 30 and the packed data): two entries whose spans
// overlap share their data, and the later of the two in archive order is refused by
// the other's name, so that no byte of the archive is inflated for two entries.
constexpr std::int32_t kMaxZipRecords = kMaxListedEntries;
constexpr std::uint32_t kMarked = 0x80000000u;
// Sorted by start to be marked, then back by index: then `start` holds the record's
// offset once it is listed, and `length` the record whose data it shares (itself when
// none).
struct Span {
    std::uint64_t start;
    std::uint32_t length;
    std::uint32_t index;  // its place among the records; kMarked once it shares
};

// Each member's place in the inflated stream, which the one pass over it keeps in a
// temporary file: its header (and name) stands in the 512 bytes before its data.
struct TarMember {
    std::uint64_t offset;
    std::uint64_t size;
};

// One archive is read at a time: a zip's spans and a .tar.gz's members share storage.
union ListedEntries {
    Span spans[kMaxZipRecords];
    TarMember tarMembers[kMaxListedEntries];
};
ListedEntries listed;
Span* const spans = listed.spans;
TarMember* const tarMembers = listed.tarMembers;

bool ByStart(const Span& a, const Span& b)
{
    return a.start < b.start || (a.start == b.start && a.index < b.index);
}

bool ByIndex(const Span& a, const Span& b)
{
    return (a.index & ~kMarked) < (b.index & ~kMarked);
}

// Heap sort of the spans: no allocation, n log n whatever their order.
void SortSpans(std::int32_t count, bool (*before)(const Span&, const Span&))
{
    auto sift = [before](std::int32_t root, std::int32_t end) {
        while (2 * root + 1 < end) {
            std::int32_t child = 2 * root + 1;
            if (child + 1 < end && before(spans[child], spans[child + 1])) {
                ++child;
            }
            if (!before(spans[root], spans[child])) {
                return;
            }
            const Span held = spans[root];
            spans[root] = spans[child];
            spans[child] = held;
            root = child;
        }
    };
    for (std::int32_t i = count / 2 - 1; i >= 0; --i) {
        sift(i, count);
    }
    for (std::int32_t end = count - 1; end > 0; --end) {
        const Span held = spans[0];
        spans[0] = spans[end];
        spans[end] = held;
        sift(0, end);
    }
}

// Marks each span that overlaps another: in start order the spans kept so far are
// apart, so a new one can overlap only the last kept; of the two, the later in
// archive order goes, and its length takes the other's index (a kept span's length is
// needed only while it is kept).
void MarkSharedSpans(std::int32_t count)
{
    SortSpans(count, ByStart);
    std::int32_t kept = -1;
    for (std::int32_t i = 0; i < count; ++i) {
        Span& span = spans[i];
        if (kept >= 0 && span.start < spans[kept].start + spans[kept].length) {
            Span& other = spans[kept];
            if (span.index > other.index) {
                span.length = other.index;
                span.index |= kMarked;
                continue;
            }
            other.length = span.index;
            other.index |= kMarked;
        }
        kept = i;
    }
    SortSpans(count, ByIndex);
    for (std::int32_t i = 0; i < count; ++i) {
        if ((spans[i].index & kMarked) == 0) {
            spans[i].length = static_cast<std::uint32_t>(i);
        }
        spans[i].index &= ~kMarked;
    }
}

// ---- tar members of a .tar.gz ----------------------------------------------------

std::int32_t tarMemberCount = 0;

struct TarScan {
    std::uint8_t header[512] = {};
    std::uint32_t filled = 0;
    std::uint64_t skip = 0;  // data and padding of the member being passed over
    bool ended = false;      // the end blocks, or a header that is no tar header
    bool full = false;       // more members than the table holds
    bool damaged = false;
    bool judged = false;  // the first block was seen
    bool tar = false;     // ... and it is a ustar header
};
TarScan tarScan;

// Reads a tar number: leading spaces, then octal digits up to the first other byte. "0000017" and
// a NUL give 15, and an empty field gives 0. The longest field read has 12 digits, which is 36
// bits, so the value cannot overflow.
std::uint64_t Octal(const std::uint8_t* field, int length)
{
    std::uint64_t value = 0;
    int i = 0;
    while (i < length && field[i] == ' ') {
        ++i;
    }
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
        value = value << 3 | static_cast<std::uint64_t>(field[i] - '0');
    }
    return value;
}

bool IsTarHeader(const std::uint8_t* header)
{
    if (std::memcmp(header + 257, "ustar", 5) != 0) {
        return false;
    }
    std::uint64_t sum = 0;
    for (int i = 0; i < 512; ++i) {
        // The checksum is the sum of all 512 header bytes, with its own eight bytes counted as
        // spaces (together 256), because that is how it was computed before it was stored.
        sum += (i >= 148 && i < 156) ? ' ' : header[i];
    }
    return sum == Octal(header + 148, 8);
}

void TakeTarHeader(std::uint64_t dataOffset)
{
    const std::uint8_t* header = tarScan.header;
    bool empty = true;
    for (int i = 0; i < 512 && empty; ++i) {
        empty = header[i] == 0;
    }
    const bool first = !tarScan.judged;
    tarScan.judged = true;
    if (empty || !IsTarHeader(header)) {
        tarScan.ended = true;
        tarScan.damaged = !empty && !first;
        return;
    }
    tarScan.tar = tarScan.tar || first;
    const std::uint64_t size = Octal(header + 124, 12);
    tarScan.skip = (size + 511) / 512 * 512;
    const std::uint8_t type = header[156];
    if (type != '0' && type != '\0' && type != '7') {
        return;  // directories, links, long names and pax headers are no members here
    }
    if (tarMemberCount == kMaxTarMembers) {
        tarScan.full = true;
        tarScan.ended = true;
        return;
    }
    TarMember& member = tarMembers[tarMemberCount++];
    member.offset = dataOffset;
    member.size = size;
}

// A member's name from its header: the prefix, '/', and the name field.
std::uint32_t TarName(const std::uint8_t* header, std::uint8_t* name)
{
    std::uint32_t length = 0;
    const std::uint8_t* prefix = header + 345;
    for (int i = 0; i < 155 && prefix[i] != 0; ++i) {
        name[length++] = prefix[i];
    }
    if (length > 0) {
        name[length++] = '/';
    }
    for (int i = 0; i < 100 && header[i] != 0; ++i) {
        name[length++] = header[i];
    }
    return length;
}

bool WatchTar(Output& out, const std::uint8_t* bytes, std::size_t count)
{
    std::uint64_t at = out.produced - count;  // the stream offset of bytes[0]
    std::size_t i = 0;
    while (i < count && !tarScan.ended) {
        if (tarScan.skip > 0) {
            const std::uint64_t passed = tarScan.skip < count - i ? tarScan.skip : count - i;
            tarScan.skip -= passed;
            i += static_cast<std::size_t>(passed);
            continue;
        }
        const std::size_t take =
            512 - tarScan.filled < count - i ? 512 - tarScan.filled : count - i;
        std::memcpy(tarScan.header + tarScan.filled, bytes + i, take);
        tarScan.filled += static_cast<std::uint32_t>(take);
        i += take;
        if (tarScan.filled == 512) {
            tarScan.filled = 0;
            TakeTarHeader(at + i);
            // A stream that is no tar is one entry, within one entry's limit.
            if (!tarScan.tar) {
                out.entryLimit = kMaxEntryBytes;
            }
        }
    }
    return true;
}

}  // namespace

const char* DamageText(Damage damage)
{
    switch (damage) {
        case Damage::kNone:
            return "no damage";
        case Damage::kCrc:
            return "its CRC does not match its data";
        case Damage::kSize:
            return "its size does not match the archive's record of it";
        case Damage::kBadData:
            return "its compressed data is damaged";
        case Damage::kCutOff:
            return "the archive ends inside it";
        case Damage::kBadHeader:
            return "its header is damaged";
        case Damage::kEntryLimit:
            return "it inflates past 256 MiB";
        case Damage::kArchiveLimit:
            return "the archive inflates past 1 GiB";
        case Damage::kNotReadable:
            return "it cannot be read";
        case Damage::kReadFailed:
            return "the archive could not be read";
        case Damage::kScratchFailed:
            return "no temporary file could be written";
        case Damage::kSharesData:
            return "it shares its data with another entry";
    }
    return "";
}


// ---- Opening -----------------------------------------------------------------------

bool Archive::OpenPath(const char* path)
{
    Close();
    std::uint64_t size = 0;
    std::FILE* opened = OpenForReading(path, size);
    if (opened == nullptr) {
        return false;
    }
    // Until Open succeeds the file belongs to this function, which closes it on failure. ownsFile
    // is set last, because Open begins with Close, which clears the flag.
    if (!Open(opened, size)) {
        std::fclose(opened);
        return false;
    }
    ownsFile = true;
    return true;
}

bool Archive::Open(std::FILE* from, std::uint64_t size)
{
    Close();
    readFailure = false;
    readWindow.file = nullptr;
    file = from;
    fileSize = size;
    bool failed = false;
    std::uint8_t lead[kLeadBytes] = {};
    const std::size_t got = ReadAt(file, 0, lead, sizeof lead, failed);
    kind = TellKind(lead, static_cast<std::int32_t>(got), size);
    if (!IsReadable(kind) || !Start()) {
        file = nullptr;
        kind = Kind::kNone;
        listing.readFailed = readFailure;
        return false;
    }
    listing.readFailed = readFailure;
    return true;
}

void Archive::Close()
{
    if (file != nullptr && ownsFile) {
        std::fclose(file);
    }
    file = nullptr;
    ownsFile = false;
    fileSize = 0;
    if (gzipFile != nullptr) {
        std::fclose(gzipFile);
        gzipFile = nullptr;
    }
    gzipDamage = Damage::kNone;
    kind = Kind::kNone;
    tarGzip = false;
    listing = Listing{};
    cursor = directoryOffset = directoryEnd = directoryCount = base = gzipDataOffset = 0;
    nextIndex = 0;
    recordIndex = 0;
    listed = inflated = 0;
    done = false;
}

bool Archive::Start()
{
    listing = Listing{};
    if (kind == Kind::kZip) {
        if (FindZipDirectory()) {
            cursor = directoryOffset;
            recordIndex = 0;
            return true;
        }
        // No directory: an archive only if its first local header is whole and names
        // its entry.
        listing.recovered = true;
        bool failed = false;
        std::uint8_t header[30];
        cursor = 0;
        return ReadWhole(file, 0, header, sizeof header, failed) && LE32(header) == kZipLocal &&
               LE16(header + 26) != 0 && 30u + LE16(header + 26) + LE16(header + 28) <= fileSize;
    }
    if (kind == Kind::kLzh) {
        cursor = 0;
        Entry probe;
        const bool first = NextLzh(probe);
        cursor = 0;
        done = false;
        listing = Listing{};
        return first;
    }
    return StartGzip();
}

void Archive::Rewind()
{
    // A second look spends the limit of inflated bytes afresh, as a second open would.
    inflated = 0;
    nextIndex = 0;
    recordIndex = 0;
    done = false;
    cursor = kind == Kind::kZip && !listing.recovered ? directoryOffset : 0;
}

bool Archive::Next(Entry& entry)
{
    while (!done) {
        StartEntry(entry);
        bool found = false;
        if (kind == Kind::kZip) {
            found = listing.recovered ? NextZipLocal(entry) : NextZipCentral(entry);
        } else if (kind == Kind::kLzh) {
            found = NextLzh(entry);
        } else if (kind == Kind::kGzip) {
            found = tarGzip ? NextTar(entry) : NextGzip(entry);
        }
        listing.readFailed = listing.readFailed || readFailure;
        if (!found) {
            done = true;
            return false;
        }
        if (entry.methodCode == 0xFFFF || (kind == Kind::kZip && IsZipDirectoryName(entry))) {
            continue;  // a directory
        }
        SetState(entry);
        entry.index = nextIndex++;
        return true;
    }
    return false;
}

// ---- zip ---------------------------------------------------------------------------

bool Archive::FindZipDirectory()
{
    // The end record stands in the last 22 bytes and a comment of up to 65,535.
    const std::uint64_t span = fileSize < 22 + 65535 ? fileSize : 22 + 65535;
    if (span < 22) {
        return false;
    }
    const std::uint64_t start = fileSize - span;
    bool failed = false;
    if (!ReadWhole(file, start, record, static_cast<std::size_t>(span), failed)) {
        return false;
    }
    std::int64_t at = static_cast<std::int64_t>(span) - 22;
    for (; at >= 0; --at) {
        if (LE32(record + at) == kZipEnd &&
            static_cast<std::uint64_t>(at) + 22 + LE16(record + at + 20) <= span) {
            break;
        }
    }
    if (at < 0) {
        return false;
    }
    const std::uint64_t endOffset = start + static_cast<std::uint64_t>(at);
    const std::uint8_t* end = record + at;
    std::uint64_t count = LE16(end + 10);
    std::uint64_t size = LE32(end + 12);
    std::uint64_t offset = LE32(end + 16);
    std::uint64_t recordsEnd = endOffset;
    if (endOffset >= 20 + 56) {
        std::uint8_t locator[20];
        std::uint8_t end64[56];
        if (ReadWhole(file, endOffset - 20, locator, sizeof locator, failed) &&
            LE32(locator) == kZip64Locator) {
            // The zip64 end record stands just before its locator (whose offset would
            // not count a self-extractor's front), and the directory before it.
            const std::uint64_t place = endOffset - 20 - 56;
            if (ReadWhole(file, place, end64, sizeof end64, failed) && LE32(end64) == kZip64End) {
                count = LE64(end64 + 32);
                size = LE64(end64 + 40);
                offset = LE64(end64 + 48);
                recordsEnd = place;
            }
        }
    }
    if (size > recordsEnd || offset > recordsEnd - size) {
        return false;
    }
    const std::uint64_t first = recordsEnd - size;
    // Walk the records once: a directory cut off or damaged is read from the local
    // headers instead.
    std::uint64_t place = first;
    const std::uint64_t delta = first - offset;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint8_t header[46];
        if (place + 46 > recordsEnd || !ReadWhole(file, place, header, sizeof header, failed) ||
            LE32(header) != kZipCentral) {
            return false;
        }
        if (i < static_cast<std::uint64_t>(kMaxZipRecords)) {
            // The spans from the 32-bit fields; a zip64 record's are read at its listing.
            std::uint8_t* extra = chunk;
            std::uint64_t size = LE32(header + 24);
            std::uint64_t packed = LE32(header + 20);
            std::uint64_t local = LE32(header + 42);
            const std::uint32_t nameLength = LE16(header + 28);
            const std::uint32_t extraLength = LE16(header + 30);
            if ((packed == 0xFFFFFFFFu || local == 0xFFFFFFFFu || size == 0xFFFFFFFFu) &&
                ReadWhole(file, place + 46 + nameLength, extra, extraLength, failed)) {
                ReadZip64(extra, extraLength, size, packed, &local);
            }
            Span& span = spans[i];
            span.start = local + delta;
            span.length =
                packed < 0xFFFFFFFFu - 30 ? static_cast<std::uint32_t>(30 + packed) : 0xFFFFFFFFu;
            span.index = static_cast<std::uint32_t>(i);
        }
        place += 46u + LE16(header + 28) + LE16(header + 30) + LE16(header + 32);
    }
    if (place > recordsEnd) {
        return false;
    }
    MarkSharedSpans(count < static_cast<std::uint64_t>(kMaxZipRecords)
                        ? static_cast<std::int32_t>(count)
                        : kMaxZipRecords);
    base = first - offset;
    directoryOffset = first;
    directoryEnd = place;
    directoryCount = count;
    return true;
}

bool Archive::NextZipCentral(Entry& entry)
{
    if (recordIndex >= directoryCount || cursor >= directoryEnd) {
        return false;
    }
    // The table of spans holds the first kMaxZipRecords: the entries behind are not
    // listed (Listing::entryCap).
    if (recordIndex >= static_cast<std::uint64_t>(kMaxZipRecords)) {
        listing.entryCap = true;
        return false;
    }
    bool failed = false;
    if (!ReadWhole(file, cursor, record, 46, failed)) {
        return false;
    }
    const std::uint32_t index = static_cast<std::uint32_t>(recordIndex++);
    spans[index].start = cursor;  // where the record stands, for the entries behind
    const std::uint16_t flags = LE16(record + 8);
    const std::uint16_t method = LE16(record + 10);
    const std::uint32_t nameLength = LE16(record + 28);
    const std::uint32_t extraLength = LE16(record + 30);
    const std::uint32_t commentLength = LE16(record + 32);
    entry.crc = LE32(record + 16);
    entry.packedSize = LE32(record + 20);
    entry.size = LE32(record + 24);
    entry.headerOffset = LE32(record + 42);
    if (!ReadWhole(file, cursor + 46, record + 46, nameLength + extraLength, failed)) {
        return false;
    }
    cursor += 46u + nameLength + extraLength + commentLength;
    const std::uint8_t* name = record + 46;
    const std::uint8_t* extra = name + nameLength;
    ReadZip64(extra, extraLength, entry.size, entry.packedSize, &entry.headerOffset);
    entry.headerOffset += base;
    entry.methodCode = method;
    entry.flags = static_cast<std::uint8_t>(flags & 0xFF);
    SetZipMethod(entry, method);
    SetZipName(entry, name, nameLength, extra, extraLength, flags);
    if (spans[index].length != index) {
        // Its data is another entry's, listed before it: named by that entry's name,
        // never read twice.
        entry.state = EntryState::kCorrupt;
        entry.damage = Damage::kSharesData;
        std::uint8_t other[46];
        const std::uint64_t at = spans[spans[index].length].start;
        static std::uint8_t otherName[65535];
        if (ReadWhole(file, at, other, sizeof other, failed) &&
            ReadWhole(file, at + 46, otherName, LE16(other + 28), failed)) {
            const std::int32_t length = std::min<std::int32_t>(
                LE16(other + 28), static_cast<std::int32_t>(sizeof entry.sharesWith));
            std::memcpy(entry.sharesWith, otherName, static_cast<std::size_t>(length));
            entry.sharesWithLength = length;
        }
    } else if ((flags & kZipEncrypted) != 0) {
        entry.state = EntryState::kEncrypted;
    } else if (method != kZipStored && method != kZipDeflate) {
        entry.state = EntryState::kUnknownMethod;
    } else {
        // The local header: its signature, and where the data starts and ends.
        std::uint8_t local[30];
        if (!ReadWhole(file, entry.headerOffset, local, sizeof local, failed) ||
            LE32(local) != kZipLocal) {
            entry.state = EntryState::kCorrupt;
            entry.damage = failed ? Damage::kReadFailed : Damage::kBadHeader;
        } else {
            const std::uint64_t data =
                entry.headerOffset + 30 + LE16(local + 26) + LE16(local + 28);
            if (data > fileSize || entry.packedSize > fileSize - data) {
                entry.state = EntryState::kCutOff;
            }
        }
    }
    return true;
}

// Recovery: the entry whose local header stands at the cursor, and the cursor moved
// behind its data (and its data descriptor).
bool Archive::NextZipLocal(Entry& entry)
{
    bool failed = false;
    std::uint8_t header[30];
    const std::size_t got = ReadAt(file, cursor, header, sizeof header, failed);
    listing.endOffset = cursor;
    if (got < sizeof header || LE32(header) != kZipLocal) {
        // The local headers end at the directory, or the file ends between entries;
        // anything else is a header cut off or damaged.
        const bool clean = (got >= 4 && (LE32(header) == kZipCentral || LE32(header) == kZipEnd)) ||
                           (got == 0 && !failed);
        listing.cutShort = !clean;
        return false;
    }
    const std::uint16_t flags = LE16(header + 6);
    const std::uint16_t method = LE16(header + 8);
    const std::uint32_t nameLength = LE16(header + 26);
    const std::uint32_t extraLength = LE16(header + 28);
    if (!ReadWhole(file, cursor + 30, record, nameLength + extraLength, failed)) {
        listing.cutShort = true;
        return false;
    }
    const std::uint8_t* name = record;
    const std::uint8_t* extra = record + nameLength;
    entry.headerOffset = cursor;
    entry.crc = LE32(header + 14);
    entry.packedSize = LE32(header + 18);
    entry.size = LE32(header + 22);
    ReadZip64(extra, extraLength, entry.size, entry.packedSize, nullptr);
    entry.methodCode = method;
    entry.flags = static_cast<std::uint8_t>(flags & 0xFF);
    SetZipMethod(entry, method);
    SetZipName(entry, name, nameLength, extra, extraLength, flags);
    const std::uint64_t data = cursor + 30 + nameLength + extraLength;
    const bool encrypted = (flags & kZipEncrypted) != 0;
    if (encrypted) {
        entry.state = EntryState::kEncrypted;
    } else if (method != kZipStored && method != kZipDeflate) {
        entry.state = EntryState::kUnknownMethod;
    }
    const bool described = (flags & kZipDescriptorFlag) != 0;
    std::uint64_t next = data + entry.packedSize;
    if (described && entry.packedSize == 0) {
        // The sizes follow the data: a deflate stream is inflated to its end to find it.
        if (!encrypted && method == kZipStored) {
            return FindStoredEnd(entry, data) || true;
        }
        if (encrypted || method != kZipDeflate) {
            listing.cutShort = true;  // named, and the listing ends
            done = true;
            return true;
        }
        static Output out;
        out = Output{};
        out.room = listed < kMaxArchiveBytes ? kMaxArchiveBytes - listed : 0;
        std::uint64_t used = 0;
        const DecodeResult result = InflateAt(file, data, fileSize - data, out, used);
        listed += out.produced;
        if (result != DecodeResult::kDone) {
            const Damage damage = StopDamage(result, out);
            readFailure = readFailure || damage == Damage::kReadFailed;
            entry.state = damage == Damage::kCutOff ? EntryState::kCutOff : EntryState::kCorrupt;
            entry.damage = damage;
            entry.sizeKnown = false;
            listing.cutShort = true;
            listing.limitReached = damage == Damage::kArchiveLimit;
            done = true;
            return true;
        }
        entry.packedSize = used;
        // The descriptor: a signature or not, then the CRC and sizes of 32 or 64 bits.
        std::uint8_t descriptor[24] = {};
        const std::size_t read = ReadAt(file, data + used, descriptor, sizeof descriptor, failed);
        const std::uint32_t skip = LE32(descriptor) == kZipDescriptor ? 4 : 0;
        entry.crc = LE32(descriptor + skip);
        if (read >= skip + 12 && LE32(descriptor + skip + 4) == used) {
            entry.size = LE32(descriptor + skip + 8);
            next = data + used + skip + 12;
        } else if (read >= skip + 20 && LE64(descriptor + skip + 4) == used) {
            entry.size = LE64(descriptor + skip + 12);
            next = data + used + skip + 20;
        } else {
            entry.state = EntryState::kCorrupt;
            entry.damage = Damage::kBadHeader;
            listing.cutShort = true;
            done = true;
            return true;
        }
    } else if (described) {
        // Sizes in the local header too: the descriptor follows the data.
        std::uint8_t signature[4] = {};
        ReadAt(file, next, signature, sizeof signature, failed);
        const bool zip64 = extraLength > 0 && entry.size > 0xFFFFFFFFu;
        next += (LE32(signature) == kZipDescriptor ? 4 : 0) + (zip64 ? 20 : 12);
    }
    if (data > fileSize || entry.packedSize > fileSize - data) {
        entry.state = EntryState::kCutOff;
        listing.cutShort = true;
        done = true;
        return true;
    }
    cursor = next;
    return true;
}

// Recovery of a stored entry whose sizes follow its data: the first data descriptor,
// signature and all, whose sizes are its distance from the data.
bool Archive::FindStoredEnd(Entry& entry, std::uint64_t data)
{
    bool failed = false;
    std::uint64_t at = data;
    const std::uint64_t last = data + kMaxEntryBytes;
    while (at < fileSize && at <= last) {
        const std::size_t got = ReadAt(file, at, chunk, sizeof chunk, failed);
        if (got < 16) {
            break;
        }
        for (std::size_t i = 0; i + 16 <= got; ++i) {
            // The signature alone may also occur inside stored data, so both sizes must equal the
            // distance from the data's start: with data at 1,000, a descriptor at 1,500 must say
            // 500 twice. An empty entry matches at once with 0.
            const std::uint64_t distance = at + i - data;
            if (LE32(chunk + i) == kZipDescriptor && LE32(chunk + i + 8) == distance &&
                LE32(chunk + i + 12) == distance) {
                entry.crc = LE32(chunk + i + 4);
                entry.packedSize = entry.size = distance;
                cursor = at + i + 16;
                return true;
            }
        }
        // Steps back 15 bytes so that a descriptor of 16 bytes split between two reads is seen
        // whole. After a full chunk of 65,536, places 0 to 65,520 have been tested and the next
        // read begins at 65,521. At least 16 bytes were read, so the loop moves on.
        at += got - 15;
    }
    // No descriptor before the file's end (or within the largest entry taken).
    entry.state = at <= last ? EntryState::kCutOff : EntryState::kTooLarge;
    entry.sizeKnown = false;
    listing.cutShort = true;
    done = true;
    return true;
}

// ---- LZH ---------------------------------------------------------------------------

bool Archive::NextLzh(Entry& entry)
{
    bool failed = false;
    listing.endOffset = cursor;
    const std::size_t got = ReadAt(file, cursor, record, 26, failed);
    if (got == 0 || record[0] == 0) {
        listing.cutShort = failed;  // the end mark, or the file's end
        return false;
    }
    if (got < 22 || record[2] != '-' || record[6] != '-') {
        listing.cutShort = true;
        return false;
    }
    const int level = record[20];
    std::uint8_t method[5];
    std::memcpy(method, record + 2, 5);
    std::uint64_t packed = LE32(record + 7);
    entry.size = LE32(record + 11);
    std::uint64_t dataOffset = 0;
    // The name: the directory's and the file's, which the headers may give apart.
    static std::uint8_t directory[65536];
    static std::uint8_t fileName[65536];
    std::uint32_t directoryLength = 0;
    std::uint32_t fileNameLength = 0;
    std::uint32_t extension = 0;  // the first extension header's size
    std::uint64_t extensionAt = 0;
    bool headerCrc = false;
    std::uint16_t headerCrcValue = 0;
    std::uint32_t headerLength = 0;
    if (level == 0 || level == 1) {
        headerLength = record[0] + 2u;
        if (headerLength < 24 || !ReadWhole(file, cursor, record, headerLength, failed)) {
            listing.cutShort = true;
            return false;
        }
        std::uint8_t sum = 0;
        for (std::uint32_t i = 2; i < headerLength; ++i) {
            sum = static_cast<std::uint8_t>(sum + record[i]);
        }
        fileNameLength = record[21];
        if (sum != record[1] || 22 + fileNameLength + 2 > headerLength) {
            listing.cutShort = true;
            return false;
        }
        std::memcpy(fileName, record + 22, fileNameLength);
        entry.crc = LE16(record + 22 + fileNameLength);
        if (level == 1) {
            if (headerLength < 22 + fileNameLength + 5) {
                listing.cutShort = true;
                return false;
            }
            extension = LE16(record + headerLength - 2);
        }
        extensionAt = cursor + headerLength;
        dataOffset = extensionAt;
    } else if (level == 2) {
        headerLength = LE16(record);
        if (headerLength < 26 || !ReadWhole(file, cursor, record, headerLength, failed)) {
            listing.cutShort = true;
            return false;
        }
        entry.crc = LE16(record + 21);
        extension = LE16(record + 24);
        extensionAt = cursor + 26;
        dataOffset = cursor + headerLength;
    } else {
        listing.cutShort = true;  // level 3 and others: not read
        return false;
    }
    // The extension headers: each its type, its data and the next one's size.
    // Read in one pass: level 2's from the header already read, level 1's through a
    // window of the file (the chunk buffer) that moves only when a header runs past
    // it, so that a chain of many small headers costs one read per 64 KiB.
    std::uint8_t* const chain = chunk;
    std::uint64_t chainStart = 0;
    std::uint64_t chainEnd = 0;
    const std::uint8_t* part = nullptr;
    std::uint64_t extensionBytes = 0;
    while (extension != 0) {
        if (extension < 3) {
            listing.cutShort = true;
            return false;
        }
        if (level == 2) {
            const std::uint64_t inside = extensionAt - cursor;
            if (inside + extension > headerLength) {
                listing.cutShort = true;
                return false;
            }
            part = record + inside;
        } else {
            if (extensionAt < chainStart || extensionAt + extension > chainEnd) {
                chainStart = extensionAt;
                chainEnd = chainStart + ReadAt(file, chainStart, chain, sizeof chunk, failed);
                if (extensionAt + extension > chainEnd) {
                    listing.cutShort = true;
                    return false;
                }
            }
            part = chain + (extensionAt - chainStart);
        }
        const std::uint8_t type = part[0];
        const std::uint32_t length = extension - 3;
        if (type == 0x00 && length >= 2) {
            headerCrc = true;
            headerCrcValue = LE16(part + 1);
        } else if (type == 0x01) {
            std::memcpy(fileName, part + 1, length);
            fileNameLength = length;
        } else if (type == 0x02) {
            std::memcpy(directory, part + 1, length);
            directoryLength = length;
        }
        extensionAt += extension;
        extensionBytes += extension;
        extension = LE16(part + extension - 2);
        if (level == 2 && extensionAt > cursor + headerLength) {
            listing.cutShort = true;
            return false;
        }
    }
    if (level == 1) {
        // Level 1 counts its extension headers in the data's size.
        if (extensionBytes > packed) {
            listing.cutShort = true;
            return false;
        }
        packed -= extensionBytes;
        dataOffset = extensionAt;
    }
    if (level == 2 && headerCrc) {
        // The CRC-16 of the whole header, taken with its own field as zeros.
        std::uint16_t crc = 0;
        std::uint32_t at = 26;
        crc = Crc16(crc, record, 26);
        std::uint32_t size = LE16(record + 24);
        while (size >= 3 && at + size <= headerLength) {
            if (record[at] == 0x00) {
                const std::uint8_t zeros[2] = {0, 0};
                crc = Crc16(crc, record + at, 1);
                crc = Crc16(crc, zeros, 2);
                crc = Crc16(crc, record + at + 3, size - 3);
            } else {
                crc = Crc16(crc, record + at, size);
            }
            const std::uint32_t next = LE16(record + at + size - 2);
            at += size;
            size = next;
        }
        crc = Crc16(crc, record + at, headerLength - at);
        if (crc != headerCrcValue) {
            entry.state = EntryState::kCorrupt;
            entry.damage = Damage::kBadHeader;
        }
    }
    // The name as one path: the directory's separators (0xFF) become '/'.
    static std::uint8_t path[65536 * 2];
    std::uint32_t length = 0;
    for (std::uint32_t i = 0; i < directoryLength; ++i) {
        path[length++] = directory[i] == 0xFF ? '/' : directory[i];
    }
    if (length > 0 && path[length - 1] != '/') {
        path[length++] = '/';
    }
    for (std::uint32_t i = 0; i < fileNameLength; ++i) {
        path[length++] = fileName[i] == 0xFF ? '/' : fileName[i];
    }
    const std::int32_t judged = length > 65535 ? 65535 : static_cast<std::int32_t>(length);
    SetName(entry, path, length, JudgeName(path, judged), NameSource::kStored);
    entry.headerOffset = dataOffset;
    entry.packedSize = packed;
    std::memcpy(entry.method, method, 5);
    entry.method[5] = '\0';
    entry.methodCode = 0xFFFE;
    if (std::memcmp(method, "-lhd-", 5) == 0) {
        entry.methodCode = 0xFFFF;
    } else if (std::memcmp(method, "-lh0-", 5) == 0) {
        entry.methodCode = 0;
    } else if (std::memcmp(method, "-lh5-", 5) == 0) {
        entry.methodCode = 13;
    } else if (std::memcmp(method, "-lh6-", 5) == 0) {
        entry.methodCode = 15;
    } else if (std::memcmp(method, "-lh7-", 5) == 0) {
        entry.methodCode = 16;
    } else if (entry.state == EntryState::kReadable) {
        entry.state = EntryState::kUnknownMethod;
    }
    if (dataOffset > fileSize || packed > fileSize - dataOffset) {
        if (entry.methodCode != 0xFFFF) {
            entry.state = EntryState::kCutOff;
        }
        listing.cutShort = true;
        done = true;
        cursor = fileSize;
        return true;
    }
    cursor = dataOffset + packed;
    return true;
}

// ---- gzip and .tar.gz --------------------------------------------------------------

namespace {

// The member header at `offset`: where its data starts, and its name (in `record`).
bool ReadGzipHeader(std::FILE* file, std::uint64_t offset, std::uint64_t& data,
                    std::uint32_t& nameAt, std::uint32_t& nameLength, bool& crcFailed)
{
    bool failed = false;
    std::uint8_t header[10];
    crcFailed = false;
    if (!ReadWhole(file, offset, header, sizeof header, failed) || header[0] != 0x1F ||
        header[1] != 0x8B || header[2] != 8 || (header[3] & 0xE0) != 0) {
        return false;
    }
    const std::uint8_t flags = header[3];
    std::uint64_t at = offset + 10;
    std::uint32_t crc = Crc32(0, header, sizeof header);
    nameAt = 0;
    nameLength = 0;
    if ((flags & 0x04) != 0) {
        std::uint8_t size[2];
        if (!ReadWhole(file, at, size, 2, failed)) {
            return false;
        }
        const std::uint16_t length = LE16(size);
        if (!ReadWhole(file, at + 2, record, length, failed)) {
            return false;
        }
        crc = Crc32(crc, size, 2);
        crc = Crc32(crc, record, length);
        at += 2u + length;
    }
    // The name and the comment, each up to its NUL however long, read a piece at a
    // time: the name's first bytes (as many as the record buffer holds) are kept there.
    for (int field = 0; field < 2; ++field) {
        if ((flags & (field == 0 ? 0x08 : 0x10)) == 0) {
            continue;
        }
        std::uint64_t length = 0;
        for (;;) {
            const std::size_t got = ReadAt(file, at, chunk, sizeof chunk, failed);
            if (got == 0) {
                return false;
            }
            const void* nul = std::memchr(chunk, 0, got);
            const std::size_t piece =
                nul != nullptr
                    ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - chunk) + 1
                    : got;
            crc = Crc32(crc, chunk, piece);
            const std::size_t text = nul != nullptr ? piece - 1 : piece;
            if (field == 0 && length < sizeof record) {
                const std::size_t room = static_cast<std::size_t>(sizeof record - length);
                std::memcpy(record + length, chunk, text < room ? text : room);
            }
            length += text;
            at += piece;
            if (nul != nullptr) {
                break;
            }
        }
        if (field == 0) {
            nameAt = 0;
            nameLength =
                static_cast<std::uint32_t>(length < sizeof record ? length : sizeof record);
        }
    }
    if ((flags & 0x02) != 0) {
        std::uint8_t check[2];
        if (!ReadWhole(file, at, check, 2, failed)) {
            return false;
        }
        crcFailed = LE16(check) != (crc & 0xFFFF);
        at += 2;
    }
    data = at;
    return true;
}

// The one pass over a gzip stream, kept until the archive is closed.
Output gzipPass;

// gzip: each member in turn into the output, each with its CRC-32 and size checked.
Damage ExtractGzip(std::FILE* file, std::uint64_t fileSize, Output& out)
{
    std::uint64_t offset = 0;
    for (;;) {
        std::uint64_t data = 0;
        std::uint32_t nameAt = 0;
        std::uint32_t nameLength = 0;
        bool crcFailed = false;
        if (!ReadGzipHeader(file, offset, data, nameAt, nameLength, crcFailed)) {
            // The first header must be good. Behind a complete member, bytes that form no gzip
            // header are taken as filling and end the extraction without damage.
            return offset == 0 ? Damage::kBadHeader : Damage::kNone;
        }
        if (crcFailed) {
            return Damage::kBadHeader;
        }
        // Each member has its own CRC, while `written` and the limits run on over all members;
        // `before` gives the part that belongs to this one.
        out.crc32 = 0;
        const std::uint64_t before = out.written;
        std::uint64_t used = 0;
        const Damage damage = StopDamage(InflateAt(file, data, fileSize - data, out, used), out);
        if (damage != Damage::kNone) {
            return damage;
        }
        bool failed = false;
        std::uint8_t trailer[8];
        if (!ReadWhole(file, data + used, trailer, 8, failed)) {
            return failed ? Damage::kReadFailed : Damage::kCutOff;
        }
        if (LE32(trailer) != out.crc32) {
            return Damage::kCrc;
        }
        // The trailer holds the size modulo 2^32, so it is compared in 32 bits.
        if (LE32(trailer + 4) != static_cast<std::uint32_t>(out.written - before)) {
            return Damage::kSize;
        }
        offset = data + used + 8;
        if (offset >= fileSize) {
            return Damage::kNone;
        }
    }
}

}  // namespace

bool Archive::StartGzip()
{
    std::uint32_t nameAt = 0;
    std::uint32_t nameLength = 0;
    bool crcFailed = false;
    if (!ReadGzipHeader(file, 0, gzipDataOffset, nameAt, nameLength, crcFailed)) {
        return false;
    }
    cursor = 0;
    if (crcFailed) {
        return true;  // its one entry is damaged
    }
    // The one pass over the stream: inflated whole into a temporary file (from a disk
    // header's worth on), each member's CRC-32 and size checked, and watched for a ustar
    // archive inside, whose members are then the entries, each a range of that file.
    tarMemberCount = 0;
    tarScan = TarScan{};
    Output& out = gzipPass;
    out = Output{};
    out.fileOnceLong = true;
    out.room = kMaxArchiveBytes;
    out.entryLimit = kMaxArchiveBytes;
    out.watch = WatchTar;
    gzipDamage = ExtractGzip(file, fileSize, out);
    listed = out.produced;
    gzipFile = out.file;
    out.file = nullptr;
    if (gzipFile != nullptr && (std::fflush(gzipFile) != 0) && gzipDamage == Damage::kNone) {
        gzipDamage = Damage::kScratchFailed;
    }
    if (gzipDamage == Damage::kReadFailed) {
        readFailure = true;
    }
    if (!tarScan.tar) {
        return true;
    }
    tarGzip = true;
    // Of a tar, the stream's damage is the listing's: a stream that does not end whole,
    // with its CRC-32 and size, vouches for none of its members.
    listing.limitReached = out.overArchive;
    listing.entryCap = tarScan.full;
    listing.cutShort = tarScan.damaged || gzipDamage != Damage::kNone;
    listing.gzipDamaged = gzipDamage != Damage::kNone;
    return true;
}

bool Archive::NextGzip(Entry& entry)
{
    // A plain gzip gives a single entry, however many members it has; ExtractGzip joins them.
    if (nextIndex > 0) {
        return false;
    }
    std::uint64_t data = 0;
    std::uint32_t nameAt = 0;
    std::uint32_t nameLength = 0;
    bool crcFailed = false;
    if (!ReadGzipHeader(file, 0, data, nameAt, nameLength, crcFailed)) {
        return false;
    }
    if (nameLength > 0) {
        SetName(entry, record + nameAt, nameLength,
                JudgeName(record + nameAt,
                          static_cast<std::int32_t>(nameLength > 65535 ? 65535 : nameLength)),
                NameSource::kStored);
    } else {
        SetName(entry, record, 0, NameEncoding::kUtf8, NameSource::kNone);
    }
    SetMethod(entry, "deflate");
    entry.methodCode = kZipDeflate;
    entry.headerOffset = 0;
    // The size in the trailer is kept modulo 2^32 and speaks for one member, so it is not offered
    // as the entry's size. The packed size is all that follows the first header, trailers and
    // further members included.
    entry.sizeKnown = false;
    entry.packedSize = fileSize - data;
    if (crcFailed) {
        entry.state = EntryState::kCorrupt;
        entry.damage = Damage::kBadHeader;
    }
    return true;
}

bool Archive::NextTar(Entry& entry)
{
    if (nextIndex >= static_cast<std::uint32_t>(tarMemberCount) || gzipFile == nullptr) {
        return false;
    }
    const TarMember& member = tarMembers[nextIndex];
    bool failed = false;
    std::uint8_t header[512];
    std::uint8_t name[512];
    if (member.offset < 512 || !ReadWhole(gzipFile, member.offset - 512, header, 512, failed)) {
        return false;
    }
    const std::uint32_t length = TarName(header, name);
    SetName(entry, name, length, JudgeName(name, static_cast<std::int32_t>(length)),
            NameSource::kStored);
    SetMethod(entry, "deflate");
    entry.methodCode = kZipDeflate;
    entry.headerOffset = member.offset;
    entry.size = member.size;
    entry.packedSize = 0;
    if (listing.gzipDamaged) {
        entry.state = EntryState::kCorrupt;
        entry.damage = Damage::kCrc;
    }
    return true;
}

// ---- Extraction --------------------------------------------------------------------

std::FILE* Archive::Extract(const Entry& entry, Extraction& result, bool imagesOnly)
{
    result = Extraction{Damage::kNone, 0, Kind::kNone};
    if (file == nullptr || entry.state != EntryState::kReadable) {
        result.damage = entry.state == EntryState::kCorrupt ? entry.damage : Damage::kNotReadable;
        return nullptr;
    }
    if (inflated >= kMaxArchiveBytes) {
        result.damage = Damage::kArchiveLimit;
        return nullptr;
    }
    static Output out;
    out = Output{};
    if (imagesOnly) {
        out.fileOnceLong = true;
    } else {
        out.file = OpenScratchFile();
        if (out.file == nullptr) {
            result.damage = Damage::kScratchFailed;
            return nullptr;
        }
        std::setvbuf(out.file, nullptr, _IONBF, 0);
    }
    out.room = kMaxArchiveBytes - inflated;
    Damage damage = Damage::kNone;
    bool failed = false;
    if (kind == Kind::kZip) {
        std::uint8_t local[30];
        if (!ReadWhole(file, entry.headerOffset, local, sizeof local, failed) ||
            LE32(local) != kZipLocal) {
            damage = failed ? Damage::kReadFailed : Damage::kBadHeader;
        } else {
            const std::uint64_t data =
                entry.headerOffset + 30 + LE16(local + 26) + LE16(local + 28);
            if (data > fileSize || entry.packedSize > fileSize - data) {
                damage = Damage::kCutOff;
            } else if (entry.methodCode == kZipStored) {
                damage = StopDamage(CopyAt(file, data, entry.packedSize, out), out);
            } else {
                std::uint64_t used = 0;
                const DecodeResult decoded = InflateAt(file, data, entry.packedSize, out, used);
                damage = StopDamage(decoded, out);
                // The data that the archive gives the entry ran out: damaged, not cut off.
                if (damage == Damage::kCutOff) {
                    damage = Damage::kBadData;
                }
            }
            if (damage == Damage::kNone && out.written != entry.size) {
                damage = Damage::kSize;
            }
            if (damage == Damage::kNone && out.crc32 != entry.crc) {
                damage = Damage::kCrc;
            }
        }
    } else if (kind == Kind::kLzh) {
        out.lzh = true;
        const std::uint64_t data = entry.headerOffset;
        if (entry.methodCode == 0) {
            damage = StopDamage(
                CopyAt(file, data, entry.size < entry.packedSize ? entry.size : entry.packedSize,
                       out),
                out);
        } else {
            damage = StopDamage(
                DecodeLzhAt(file, data, entry.packedSize, entry.methodCode, entry.size, out), out);
            if (damage == Damage::kCutOff) {
                damage = Damage::kBadData;
            }
        }
        if (damage == Damage::kNone && out.written != entry.size) {
            damage = Damage::kSize;
        }
        if (damage == Damage::kNone && out.crc16 != entry.crc) {
            damage = Damage::kCrc;
        }
    } else if (tarGzip) {
        // Its own bytes, from the stream's one pass: they alone count toward the limits.
        if (entry.size > 0) {
            damage = StopDamage(CopyAt(gzipFile, entry.headerOffset, entry.size, out), out);
        }
        if (damage == Damage::kNone && out.written != entry.size) {
            damage = Damage::kCutOff;
        }
    } else if (gzipDamage != Damage::kNone) {
        damage = gzipDamage;
    } else if (gzipFile != nullptr && out.fileOnceLong && out.file == nullptr) {
        // The stream's one pass made the entry's file: it is handed out as it is.
        std::FILE* made = gzipFile;
        gzipFile = nullptr;
        inflated += gzipPass.written;
        result.bytes = gzipPass.written;
        result.kind = TellKind(gzipPass.lead, gzipPass.leadCount, gzipPass.written);
        if (!SeekTo(made, 0)) {
            std::fclose(made);
            result.damage = Damage::kScratchFailed;
            return nullptr;
        }
        return made;
    } else if (gzipFile == nullptr && gzipPass.written < static_cast<std::uint64_t>(kLeadBytes)) {
        // Too short for a file of the pass: its bytes are the lead.
        ToOutput(&out, gzipPass.lead, static_cast<std::size_t>(gzipPass.written));
        damage = out.writeFailed ? Damage::kScratchFailed : Damage::kNone;
    } else {
        damage = ExtractGzip(file, fileSize, out);
    }
    inflated += out.produced;
    if (damage == Damage::kReadFailed || readFailure) {
        listing.readFailed = true;
    }
    result.bytes = out.written;
    result.kind = TellKind(out.lead, out.leadCount, out.written);
    std::FILE* scratch = out.file;
    if (damage == Damage::kNone && scratch != nullptr &&
        (std::fflush(scratch) != 0 || !SeekTo(scratch, 0))) {
        damage = Damage::kScratchFailed;
    }
    if (damage != Damage::kNone) {
        if (scratch != nullptr) {
            std::fclose(scratch);
        }
        result.damage = damage;
        return nullptr;
    }
    // Null with no damage: read whole and checked, too short to be an image.
    return scratch;
}

}  // namespace d88archive
