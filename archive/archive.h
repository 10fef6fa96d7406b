// SPDX-License-Identifier: MIT
// Archives that hold D88 images: zip (stored and deflate entries, zip64 sizes), LZH
// (-lh0-, -lh5-, -lh6-, -lh7-, header levels 0, 1 and 2), gzip, and the ustar members
// of a .tar.gz. The decoders are this library's own: no other library, no allocation,
// no exceptions. The tables, the window and the input buffer are static, so one
// archive is read at a time, by one thread (the programs and the page's worker read one).
//
// How a program takes an image argument, in this order:
//  1. Open the file as an image (d88::Image::Open): the reader keeps its first bytes.
//  2. TellKind(GetLeadingBytes, GetImageSize). For a readable kind (IsReadable),
//     Archive::Open the file; when that fails, the file is no archive and is read as
//     D88, as any file is.
//  3. List the entries (Archive::Next) and Archive::Extract each that is Readable into
//     an unnamed temporary file, which d88::Image::OpenStream takes over; the entries
//     that are images by the reader's judgement are handled one after the other.
//  4. A file that is neither an archive nor a D88 image (no disk found) and whose kind
//     is told by name: say KindName and KindAdvice.
#ifndef D88ARCHIVE_ARCHIVE_H
#define D88ARCHIVE_ARCHIVE_H

#include <cstdint>
#include <cstdio>

namespace d88archive {

// ---- The kind of a file, from its first bytes -------------------------------------

enum class Kind : std::uint8_t {
    kNone,  // nothing this library knows: perhaps a D88 image
    // Read here.
    kZip,
    kLzh,
    kGzip,
    // Archives told by name only.
    kSevenZip,
    kRar,
    kXz,
    kBzip2,
    kTar,
    // Other disk-image formats, told by name only.
    kImd,
    kTd0,
    kHfe,
    kScp,
    kMfi,
    kDmk,
    kFdi,
    kNfd,
    kHdm,        // a raw 2HD dump of 1,261,568 bytes (77 cylinders of 8 sectors of 1 KiB)
    kRawSectors  // a raw dump of another common floppy size
};

// The kind of a file from its first `count` bytes (a D88 image's reader keeps up to 688)
// and its size in bytes (0 when unknown). The archives are told by their magic bytes;
// DMK, the PC-98 FDI and the raw dumps also by the size the header implies or the size
// alone, so a raw-dump verdict is only worth saying for a file that holds no D88 disk.
Kind TellKind(const std::uint8_t* bytes, std::int32_t count, std::uint64_t fileSize);

// The kind that a name's extension suggests (".zip", ".lzh", ".lha", ".gz", ".tgz",
// ".7z", ".rar", ".xz", ".bz2", ".tar", any case); kNone for others. For the entries of
// an archive, whose archives are listed but not opened.
Kind KindFromName(const std::uint8_t* name, std::int32_t length);

// True for zip, LZH and gzip, which Archive::Open reads.
bool IsReadable(Kind kind);
// True for the kinds that are archives (read here or told by name).
bool IsArchive(Kind kind);
// The kind's name for messages ("zip archive", "7z archive", "IMD disk image", ...);
// "" for kNone.
const char* KindName(Kind kind);
// What a person does with a file of a kind told by name: "extract it with an archiver
// first" or "convert it to D88 with a disk-image tool"; "" for kNone and the readable kinds.
const char* KindAdvice(Kind kind);

// ---- Entry names ----------------------------------------------------------------

// How an entry's name bytes are to be read. Names of ASCII only are kUtf8.
enum class NameEncoding : std::uint8_t {
    kUtf8,
    kShiftJis,  // code page 932: the console layer converts it
    kEscaped    // neither: show it escaped
};

// Where the name bytes came from.
enum class NameSource : std::uint8_t {
    kStored,       // the entry's name field, judged by its bytes
    kUtf8Flag,     // zip: the name field, which the UTF-8 flag (bit 11) marks as UTF-8
    kUnicodePath,  // zip: the Unicode Path extra field 0x7075, whose CRC matched the name
    kNone          // gzip without FNAME: name the entry after the archive (less ".gz")
};

bool IsUtf8(const std::uint8_t* bytes, std::int32_t length);

// The length of the valid UTF-8 sequence at `bytes`, of which `left` bytes are there
// (no overlong form, no surrogate, nothing past U+10FFFF), and its code point in
// `value`; 0 when there is none. An ASCII byte is a sequence of one.
std::size_t Utf8Sequence(const std::uint8_t* bytes, std::size_t left, std::uint32_t& value);
// Valid code page 932: ASCII, half-width katakana 0xA1-0xDF, and pairs of a lead byte
// (0x81-0x9F, 0xE0-0xFC) and a trail byte (0x40-0x7E, 0x80-0xFC).
bool IsShiftJis(const std::uint8_t* bytes, std::int32_t length);
// The verdicts, in each format's order: zip without the UTF-8 flag tries Shift_JIS,
// then UTF-8 (a flagless UTF-8 name that is no Shift_JIS); LZH and gzip try Shift_JIS,
// then UTF-8. Neither gives kEscaped.
NameEncoding JudgeName(const std::uint8_t* bytes, std::int32_t length);

// The path's separators are '/' and '\', never a Shift_JIS trail byte 0x5C (as in ソ or
// 表) of a name judged kShiftJis. The index of the first separator at or after `from`,
// or `length` when there is none.
std::int32_t NextSeparator(const std::uint8_t* name, std::int32_t length, std::int32_t from,
                           NameEncoding encoding);

// What a path holds that must not be taken as a place to write to, as bits.
constexpr std::uint32_t kPathParent = 1;  // a part that is ".."
constexpr std::uint32_t kPathDrive = 2;   // a drive: "C:" in front
constexpr std::uint32_t kPathRoot = 4;    // a leading separator: "/etc", "\\server"
std::uint32_t JudgePath(const std::uint8_t* name, std::int32_t length, NameEncoding encoding);

// ---- Entries and their damage ---------------------------------------------------

constexpr std::int32_t kMaxNameBytes = 1024;
// The entries that one listing holds: a zip's central records, a .tar.gz's members.
// Those behind are not listed (Listing::entryCap).
constexpr std::int32_t kMaxListedEntries = 16384;
constexpr std::uint64_t kMaxEntryBytes = 256ull << 20;  // inflated bytes of one entry
constexpr std::uint64_t kMaxArchiveBytes = 1ull << 30;  // inflated bytes of one archive

// Whether an entry can be extracted, as the listing sees it.
enum class EntryState : std::uint8_t {
    kReadable,
    kEncrypted,      // zip's encryption flag: named as such, never read
    kUnknownMethod,  // a method this library does not read: Entry::method names it
    kCutOff,         // its data runs past the end of the file
    kTooLarge,       // it declares more than kMaxEntryBytes
    kCorrupt         // the listing found it damaged: Entry::damage says how
};

// Why an entry was not extracted whole.
enum class Damage : std::uint8_t {
    kNone,
    kCrc,            // its bytes do not match the CRC the archive stores
    kSize,           // it inflates to another size than the archive stores
    kBadData,        // its compressed data cannot be decoded
    kCutOff,         // the file ends inside it
    kBadHeader,      // its local header or data descriptor is damaged
    kEntryLimit,     // it inflates past kMaxEntryBytes
    kArchiveLimit,   // the archive's entries inflate past kMaxArchiveBytes
    kNotReadable,    // its EntryState is not kReadable
    kReadFailed,     // the archive could not be read (an I/O error)
    kScratchFailed,  // no temporary file could be made or written
    kSharesData      // its data lies where another entry's does: Entry::sharesWith names it
};
// A short English phrase for messages: "its CRC does not match its data", ...
const char* DamageText(Damage damage);

struct Entry {
    std::uint8_t name[kMaxNameBytes];  // not NUL-terminated
    std::int32_t nameLength;
    bool nameCut;  // the name was longer than kMaxNameBytes: its first bytes are here
    NameEncoding encoding;
    NameSource source;
    std::uint32_t pathFlags;  // JudgePath of the name
    Kind nameKind;            // KindFromName of the name: an archive in the archive
    EntryState state;
    Damage damage;             // for kCorrupt
    char method[16];           // "stored", "deflate", "-lh5-", "method 14", ... NUL-terminated
    bool sizeKnown;            // false for gzip (and a damaged recovered entry)
    std::uint64_t size;        // the inflated size the archive declares
    std::uint64_t packedSize;  // its data's bytes in the archive
    std::uint32_t index;       // its place in archive order, from 0

    // Where the archive finds the entry again, for Archive::Extract only: zip's local
    // header, LZH's data, a tar member's data in the inflated stream.
    std::uint64_t headerOffset;
    std::uint32_t crc;
    std::uint16_t methodCode;  // zip's method number; LZH's dictionary bits (0 stored)
    std::uint8_t flags;
    // For Damage::kSharesData: the other entry's name as stored (its first bytes), for
    // the console to form as names are formed.
    char sharesWith[256];
    std::int32_t sharesWithLength;
};

// What Archive::Extract did.
struct Extraction {
    Damage damage;        // kNone when the entry was extracted whole and checked
    std::uint64_t bytes;  // bytes written to the temporary file
    Kind kind;            // TellKind of the entry's first bytes: an archive is not to be opened
};

// What the listing found of the archive as a whole.
struct Listing {
    // zip: the central directory is missing or cut off, so the entries come from the
    // local headers, in file order, as far as they go.
    bool recovered;
    // The entries end before the archive does: a header cut off or damaged, the end of
    // the local headers, or a recovered entry whose end could not be found.
    bool cutShort;
    bool limitReached;  // listing had to inflate past kMaxArchiveBytes and stopped
    bool gzipDamaged;   // .tar.gz: its CRC-32 or ISIZE does not match
    bool entryCap;      // more entries than kMaxListedEntries: the first were listed
    // A read of the archive's file failed (an I/O error): the listing stopped there, or
    // an entry could not be read. After a failed Open: the open failed by it, and the
    // file is no archive that could be told from anything else.
    bool readFailed;
    std::uint64_t endOffset;  // where the listing stopped reading headers
};

// An archive being read. Hold it in a local or at namespace scope: a function-local
// static (with its destructor) would bring in the C++ runtime's guard. An Entry is a
// plain struct of about 1 KiB, for a local or static storage alike.
class Archive {
public:
    Archive() = default;
    ~Archive() { Close(); }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Opens an archive of `size` bytes from a stream the caller opened for reading (in
    // binary mode) and keeps open until Close. False when its first bytes are of no
    // readable kind or its first header does not parse: then it is no archive.
    bool Open(std::FILE* file, std::uint64_t size);
    // As Open, for a path that this archive opens and closes (UTF-8 on Windows).
    bool OpenPath(const char* path);
    // After Open: the archive closes the file from now on (at Close), as OpenPath's.
    void OwnFile() { ownsFile = file != nullptr; }
    void Close();
    Kind GetKind() const { return kind; }
    // A gzip whose stream is a ustar archive (a .tar.gz): its members are the entries.
    bool IsTarGzip() const { return tarGzip; }

    // The next entry in archive order into `entry`; false at the end of the listing.
    // Directory entries (zip names ending in '/', LZH's -lhd-) are skipped. Open starts
    // the listing at the first entry; Rewind starts it again. A zip read from its local
    // headers inflates each entry whose sizes follow its data, to find where it ends
    // (at most kMaxArchiveBytes for the whole listing: Listing::limitReached).
    // What to say of a listing: when `recovered`, that the directory was missing or
    // cut off and the entries listed were read from the local headers; when
    // `cutShort`, that the entries stop before the archive's end.
    bool Next(Entry& entry);
    void Rewind();
    const Listing& GetListing() const { return listing; }

    // Extracts an entry of this archive's listing into an unnamed temporary file
    // (tmpfile(); on Windows a file deleted on close in the user's temporary folder),
    // checking every CRC and size the archive stores. The result is the file, at its
    // start, which the caller owns (d88::Image::OpenStream takes it), or null with
    // `result.damage` saying why; no file is handed out for a damaged entry. With
    // `imagesOnly`, none either for an entry shorter than a disk header (688 bytes),
    // which cannot be an image: it is read and checked whole without a temporary file,
    // and the result is null with kNone, result.kind and result.bytes telling it. The limits:
    // an entry that inflates past kMaxEntryBytes is stopped there (whatever it
    // declares), and the bytes inflated by all extractions of the archive, damaged ones
    // too, stop at kMaxArchiveBytes. An entry whose result.kind IsArchive is an archive
    // in the archive: list it by name, do not open it. A gzip stream is inflated once,
    // when the archive is opened (its CRC-32 and size checked then): a .tar.gz member is
    // copied from that pass, and only its own bytes count toward the limits.
    std::FILE* Extract(const Entry& entry, Extraction& result, bool imagesOnly = false);
    // Inflated bytes spent of kMaxArchiveBytes by Extract so far.
    std::uint64_t GetInflatedBytes() const { return inflated; }

private:
    bool Start();
    bool NextZipCentral(Entry& entry);
    bool NextZipLocal(Entry& entry);
    bool NextLzh(Entry& entry);
    bool NextGzip(Entry& entry);
    bool NextTar(Entry& entry);
    bool FindZipDirectory();
    bool FindStoredEnd(Entry& entry, std::uint64_t data);
    bool StartGzip();

    std::FILE* file = nullptr;
    bool ownsFile = false;
    std::uint64_t fileSize = 0;
    Kind kind = Kind::kNone;
    bool tarGzip = false;
    Listing listing{};
    // The listing's cursor.
    std::uint64_t cursor = 0;
    std::uint64_t directoryOffset = 0;  // zip: the central directory's first record
    std::uint64_t directoryEnd = 0;
    std::uint64_t directoryCount = 0;
    std::uint64_t base = 0;            // zip: bytes in front of the archive (a self-extractor's)
    std::uint64_t gzipDataOffset = 0;  // the first member's deflate stream
    // gzip: the stream inflated once at Open (from a disk header's worth on; shorter,
    // its bytes are the pass's lead), and what that pass found.
    std::FILE* gzipFile = nullptr;
    Damage gzipDamage = Damage::kNone;
    std::uint32_t nextIndex = 0;
    std::uint64_t recordIndex = 0;  // zip: the central records listed, directories too
    std::uint64_t listed = 0;       // inflated bytes spent by the listing
    std::uint64_t inflated = 0;     // inflated bytes spent by Extract
    bool done = false;
};

}  // namespace d88archive

#endif
