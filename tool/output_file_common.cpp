// SPDX-License-Identifier: MIT
// The output file's algorithm: the temporary name, the exclusive create, the write of
// the source's pieces, the close, the rename or the removal, the image's identity, and
// the streams. Each platform's primitives are in output_file_posix.cpp and
// output_file_windows.cpp.
#include "tool/output_file_common.h"

#include <cstring>
#include <ctime>

#include "tool/output_file.h"

namespace {

// The 8 hex digits of `half` as the bytes of a word, the digit of nibble k in byte k:
// each nibble spread to a byte of its own, then all eight turned into digits at once.
std::uint64_t HexDigits(std::uint32_t half)
{
    std::uint64_t x = half;
    x = (x | x << 16) & 0x0000FFFF0000FFFFu;
    x = (x | x << 8) & 0x00FF00FF00FF00FFu;
    x = (x | x << 4) & 0x0F0F0F0F0F0F0F0Fu;
    const std::uint64_t letters = ((x + 0x0606060606060606u) >> 4) & 0x0101010101010101u;
    return x + 0x3030303030303030u + letters * ('a' - '0' - 10);
}

// The 16 hex digits of `tag`, most significant first: two stores where the byte order
// is known, byte by byte elsewhere.
void PutHexDigits(std::uint64_t tag, char* out)
{
    std::uint64_t words[2] = {HexDigits(static_cast<std::uint32_t>(tag >> 32)),
                              HexDigits(static_cast<std::uint32_t>(tag))};
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    std::memcpy(out, words, sizeof words);
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    words[0] = __builtin_bswap64(words[0]);
    words[1] = __builtin_bswap64(words[1]);
    std::memcpy(out, words, sizeof words);
#else
    for (int i = 0; i < 16; ++i) {
        out[i] = static_cast<char>(words[i / 8] >> (8 * (7 - i % 8)));
    }
#endif
}

}  // namespace

void NextTemporaryName(const char* name, char* out, std::size_t room)
{
    static std::uint64_t seed;
    static std::uint64_t made = 0;  // names made so far in this process
    if (made == 0 && !DrawRandomBytes(seed)) {
        // No random source: the clock and where the stack lies stand in.
        int local = 0;
        seed = static_cast<std::uint64_t>(std::time(nullptr)) << 32 ^
               static_cast<std::uint64_t>(std::clock()) ^
               static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&local));
    }
    const std::uint64_t tag = seed + made++;
    // Formed by hand, a name being made for every file: printf would cost more than the
    // rest of the write.
    static constexpr char kPrefix[] = ".d88cut-";
    constexpr std::size_t kPrefixLength = sizeof kPrefix - 1;
    // What a name that leaves no room for the tag keeps: as much as fits, no tag.
    constexpr std::size_t kTagRoom = 18;  // '-', 16 digits, the null
    const std::size_t nameRoom = room > kPrefixLength + kTagRoom ? room - kTagRoom : 0;
    std::size_t length = 0;
    if (nameRoom > 0) {
        std::memcpy(out, kPrefix, kPrefixLength);
        length = kPrefixLength;
    } else {
        for (const char* p = kPrefix; *p != '\0' && length + 1 < room; ++p) {
            out[length++] = *p;
        }
    }
    for (const char* p = name; *p != '\0'; ++p) {
        if (length >= nameRoom) {
            for (; *p != '\0' && length + 1 < room; ++p) {
                out[length++] = *p;
            }
            out[length] = '\0';
            return;
        }
        out[length++] = *p;
    }
    out[length] = '-';
    PutHexDigits(tag, out + length + 1);
    out[length + 17] = '\0';
}

std::int64_t NextOfWholeFile(void* context, const std::uint8_t*& piece)
{
    WholeFile& file = *static_cast<WholeFile*>(context);
    piece = file.bytes;
    const std::int64_t size = file.given ? 0 : file.size;
    file.given = true;
    return size;
}

namespace {

// The last part of `path`, behind its last directory separator.
const char* LastPart(const char* path)
{
    const char* last = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (IsPathSeparator(*p)) {
            last = p + 1;
        }
    }
    return last;
}

// Hands the pieces of `source` to the file or stream at `handle`; false when the
// source fails or a write does.
bool WriteSource(OutputHandle handle, ByteSource source)
{
    for (;;) {
        const std::uint8_t* bytes = nullptr;
        const std::int64_t size = source.next(source.context, bytes);
        if (size <= 0) {
            return size == 0;
        }
        if (!WriteAll(handle, bytes, size)) {
            return false;
        }
    }
}

// The temporary file being written: a name in the current directory, or one behind the
// directory part of another file's path.
char temporaryPath[kPathRoom + kNameRoom];

void DropTemporary();

// Writes the bytes of `source` to a new temporary file, `temporaryPath`: the first
// `directoryLength` bytes of `target` (its directory part, perhaps none) and a
// temporary name formed from `stem`. With `durable`, the bytes are flushed before the
// file is closed. On a failure the temporary file is removed and the signals let go.
bool WriteTemporary(const char* target, std::size_t directoryLength, const char* stem,
                    ByteSource source, bool durable)
{
    HoldSignals();
    for (std::size_t i = 0; i < directoryLength; ++i) {
        temporaryPath[i] = target[i];
    }
    OutputHandle handle = 0;
    Creation creation = Creation::NameTaken;
    for (int attempt = 0; attempt < kNameAttempts && creation == Creation::NameTaken; ++attempt) {
        NextTemporaryName(stem, temporaryPath + directoryLength, kNameRoom);
        creation = CreateExclusively(temporaryPath, handle);
    }
    if (creation != Creation::Made) {
        return false;
    }
    const bool written = WriteSource(handle, source) && (!durable || FlushOutput(handle));
    const bool closed = CloseOutput(handle);
    if (!written || !closed) {
        DropTemporary();
        return false;
    }
    return true;
}

// Removes the temporary file after a failure. A signal that the failure brought
// (SIGXFSZ past a file size limit), or one that came meanwhile, acts now, the file
// gone: a failure is rare enough to pay for holding the signals again at the next file.
void DropTemporary()
{
    RemoveTemporary(temporaryPath);
    ReleaseSignals();
}

// Writes the bytes of `source` to a new temporary file and renames it over `target`;
// with `durable`, the file's bytes and then the rename are flushed.
bool WriteAndRename(const char* target, std::size_t directoryLength, const char* stem,
                    ByteSource source, bool durable = false)
{
    if (!WriteTemporary(target, directoryLength, stem, source, durable)) {
        return false;
    }
    if (!RenameOver(temporaryPath, target)) {
        DropTemporary();
        return false;
    }
    // The new file stands whole at its name; a failed flush of the directory only
    // leaves the rename as durable as the file system makes it.
    if (durable) {
        FlushDirectory(target, directoryLength);
    }
    return true;
}

// The image, as RememberImage learnt it.
struct ImageFile {
    bool known;   // false: no output name can be the image, or none is known
    bool byName;  // only an output name equal to `name` can be the image
    FileIdentity identity;
    char name[256];  // the image's one name in its directory, when `byName`
};
ImageFile imageFile;

// True when the entry at the output name `name` is the image itself. The entry, not
// what a link there leads to: the rename replaces a link, so only the image's own
// entry (or, for an image of several names, any of them) is at risk.
bool IsTheImage(const char* name)
{
    if (!imageFile.known || (imageFile.byName && !SameNameIgnoringCase(name, imageFile.name))) {
        return false;
    }
    FileIdentity identity;
    bool isLink = false;
    return EntryIdentity(name, identity, isLink) && identity.device == imageFile.identity.device &&
           identity.inode == imageFile.identity.inode;
}

}  // namespace

void RememberImage(const char* path, const d88::Image::FileFacts& facts)
{
    imageFile = {};
    if (!facts.identified) {
        return;
    }
    imageFile.identity = {facts.device, facts.inode};
    // The common case, in one call: the path is the image's own entry and its only
    // name, so that no output name but its last part can be the image.
    FileIdentity atPath;
    bool isLink = true;
    const char* last = LastPart(path);
    std::size_t length = 0;
    while (last[length] != '\0' && length < sizeof imageFile.name) {
        ++length;
    }
    if (facts.links <= 1 && length < sizeof imageFile.name && EntryIdentity(path, atPath, isLink) &&
        !isLink && atPath.device == facts.device && atPath.inode == facts.inode) {
        for (std::size_t i = 0; i <= length; ++i) {
            imageFile.name[i] = last[i];
        }
        imageFile.known = true;
        imageFile.byName = true;
        return;
    }
    // Reached through a link, or a file of several names: any output name may be the
    // image, unless the current directory is on another device, where no name of the
    // image can lie.
    std::uint64_t device = 0;
    imageFile.known = !CurrentDirectoryDevice(device) || device == facts.device;
}

bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size, bool durable)
{
    if (IsTheImage(name)) {
        return false;
    }
    WholeFile file = {bytes, size, false};
    return WriteAndRename(name, 0, name, {NextOfWholeFile, &file}, durable);
}

bool IsImageAtName(const char* name)
{
    return IsTheImage(name);
}

namespace {

// The file that stood at a name, read to be compared: the planned files are a few KiB.
std::uint8_t standing[64 * 1024];

// True when what stands at `name` is a file whose bytes are neither `bytes` nor `base`:
// an edit that the new file would cost. What cannot be read is kept too; a link, a
// directory or anything else that is no regular file is not (a link is replaced, its
// target stays).
bool StandsAsEdit(const char* name, const std::uint8_t* bytes, std::int32_t size,
                  const std::uint8_t* base)
{
    std::int64_t standingSize = 0;
    switch (ReadEntry(name, standing, sizeof standing, standingSize)) {
        case Existing::Absent:
        case Existing::NotRegular:
            return false;
        case Existing::Failed:
            return true;
        case Existing::Read:
            break;
    }
    if (standingSize != size) {
        return true;
    }
    const std::size_t count = static_cast<std::size_t>(size);
    return std::memcmp(standing, bytes, count) != 0 &&
           (base == nullptr || std::memcmp(standing, base, count) != 0);
}

// "NAME.kept-N" in `out`.
void FormKeptName(const char* name, int number, char* out, std::size_t room)
{
    std::size_t length = 0;
    for (const char* p = name; *p != '\0' && length + 1 < room; ++p) {
        out[length++] = *p;
    }
    char digits[12];
    int count = 0;
    for (int n = number; n > 0 || count == 0; n /= 10) {
        digits[count++] = static_cast<char>('0' + n % 10);
    }
    for (const char* p = ".kept-"; *p != '\0' && length + 1 < room; ++p) {
        out[length++] = *p;
    }
    while (count > 0 && length + 1 < room) {
        out[length++] = digits[--count];
    }
    out[length] = '\0';
}

}  // namespace

KeptWrite ReplaceOutputFileKeeping(const char* name, const std::uint8_t* bytes, std::int32_t size,
                                   const std::uint8_t* base, char* kept, std::size_t keptRoom)
{
    if (IsTheImage(name)) {
        return KeptWrite::Failed;
    }
    WholeFile file = {bytes, size, false};
    if (!WriteTemporary(name, 0, name, {NextOfWholeFile, &file}, false)) {
        return KeptWrite::Failed;
    }
    // Where nothing stands at the name, the one rename that any write makes.
    switch (RenameNoReplace(temporaryPath, name, true)) {
        case Move::Moved:
            return KeptWrite::Written;
        case Move::Failed:
            DropTemporary();
            return KeptWrite::Failed;
        case Move::NameTaken:
            break;
    }
    KeptWrite result = KeptWrite::Written;
    if (StandsAsEdit(name, bytes, size, base)) {
        // The edit goes to the first kept name that is free: no earlier kept copy is
        // ever replaced.
        constexpr int kMostKept = 9999;
        Move moved = Move::NameTaken;
        for (int number = 1; number <= kMostKept && moved == Move::NameTaken; ++number) {
            FormKeptName(name, number, kept, keptRoom);
            moved = RenameNoReplace(name, kept, false);
        }
        if (moved != Move::Moved) {
            DropTemporary();
            return KeptWrite::Failed;
        }
        result = KeptWrite::Kept;
    }
    if (!RenameOver(temporaryPath, name)) {
        DropTemporary();
        return result == KeptWrite::Kept ? KeptWrite::KeptNotWritten : KeptWrite::Failed;
    }
    return result;
}

bool WritesToStandardOutput(const char* path)
{
    return (path[0] == '-' && path[1] == '\0') || NamesStandardOutput(path);
}

PathWrite ReplaceFileAtPath(const char* path, const char* stem, ByteSource source, bool durable)
{
    const Destination destination =
        path[0] == '-' && path[1] == '\0' ? Destination::StandardOutput : LookAtDestination(path);
    if (destination == Destination::Refused) {
        return PathWrite::NotAFile;
    }
    if (destination != Destination::Replaceable) {
        OutputHandle handle = StandardOutputHandle();
        if (destination == Destination::Stream && !OpenStream(path, handle)) {
            return PathWrite::NotWritten;
        }
        bool written = WriteSource(handle, source);
        if (destination == Destination::Stream) {
            written = CloseOutput(handle) && written;
        }
        return written ? PathWrite::Written : PathWrite::StreamCut;
    }
    const std::size_t directoryLength = static_cast<std::size_t>(LastPart(path) - path);
    if (directoryLength >= kPathRoom) {
        return PathWrite::NotWritten;
    }
    const bool written = WriteAndRename(path, directoryLength, stem, source, durable);
    ReleaseSignals();
    return written ? PathWrite::Written : PathWrite::NotWritten;
}
