// SPDX-License-Identifier: MIT
// What kind of file a file is, from its first bytes: the archives read here, the
// archives and the other disk-image formats that are only told by name.
#include "archive/archive.h"

#include <cstring>

namespace d88archive {

namespace {

// The tables hold their texts in place, not as pointers: a program built as a
// position-independent executable relocates every pointer of its static data at each
// start, a plain image's run too.
enum Advice : std::uint8_t { kNoAdvice, kExtract, kConvert };

struct KindText {
    Kind kind;
    char name[24];
    Advice advice;
};

constexpr KindText kKinds[] = {
    {Kind::kZip, "zip archive", kNoAdvice},
    {Kind::kLzh, "LZH archive", kNoAdvice},
    {Kind::kGzip, "gzip file", kNoAdvice},
    {Kind::kSevenZip, "7z archive", kExtract},
    {Kind::kRar, "RAR archive", kExtract},
    {Kind::kXz, "xz file", kExtract},
    {Kind::kBzip2, "bzip2 file", kExtract},
    {Kind::kTar, "tar archive", kExtract},
    {Kind::kImd, "IMD disk image", kConvert},
    {Kind::kTd0, "TD0 disk image", kConvert},
    {Kind::kHfe, "HFE disk image", kConvert},
    {Kind::kScp, "SCP flux image", kConvert},
    {Kind::kMfi, "MFI disk image", kConvert},
    {Kind::kDmk, "DMK disk image", kConvert},
    {Kind::kFdi, "FDI disk image", kConvert},
    {Kind::kNfd, "NFD disk image", kConvert},
    {Kind::kHdm, "raw sector dump (HDM)", kConvert},
    {Kind::kRawSectors, "raw sector dump", kConvert},
};

// Magic bytes at the start of the file.
struct Magic {
    Kind kind;
    std::int32_t offset;
    std::int32_t length;
    char bytes[16];
};

constexpr Magic kMagics[] = {
    {Kind::kZip, 0, 4, "PK\x03\x04"},
    {Kind::kZip, 0, 4, "PK\x05\x06"},  // an archive of no entries
    {Kind::kGzip, 0, 3, "\x1F\x8B\x08"},
    {Kind::kSevenZip, 0, 6, "7z\xBC\xAF\x27\x1C"},
    {Kind::kRar, 0, 6, "Rar!\x1A\x07"},
    {Kind::kXz, 0, 6,
     "\xFD"
     "7zXZ\x00"},
    {Kind::kTar, 257, 5, "ustar"},
    {Kind::kImd, 0, 4, "IMD "},
    {Kind::kHfe, 0, 8, "HXCPICFE"},
    {Kind::kHfe, 0, 8, "HXCHFEV3"},
    {Kind::kScp, 0, 3, "SCP"},
    {Kind::kMfi, 0, 15, "MESSFLOPPYIMAGE"},
    {Kind::kMfi, 0, 15, "MAMEFLOPPYIMAGE"},
    {Kind::kNfd, 0, 14, "T98FDDIMAGE.R0"},
    {Kind::kNfd, 0, 14, "T98FDDIMAGE.R1"},
};

// The common floppy sizes of raw dumps: 2D, 2DD (8 and 9 sectors), 2HC, 2HD of 1.44 MB.
constexpr std::uint64_t kRawSizes[] = {327680, 655360, 737280, 1228800, 1474560};
constexpr std::uint64_t kHdmSize = 1261568;

std::uint32_t LE32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

bool IsLzhHeader(const std::uint8_t* bytes, std::int32_t count)
{
    // The method "-lh?-", "-lz?-" or "-pm?-" at offset 2, in every header level.
    if (count < 22 || bytes[2] != '-' || bytes[6] != '-') {
        return false;
    }
    const bool family = (bytes[3] == 'l' && (bytes[4] == 'h' || bytes[4] == 'z')) ||
                        (bytes[3] == 'p' && bytes[4] == 'm');
    return family && bytes[20] <= 3;
}

bool IsBzip2(const std::uint8_t* bytes, std::int32_t count)
{
    return count >= 10 && std::memcmp(bytes, "BZh", 3) == 0 && bytes[3] >= '1' && bytes[3] <= '9' &&
           std::memcmp(bytes + 4, "\x31\x41\x59\x26\x53\x59", 6) == 0;
}

// TD0: "TD" (or "td", compressed), a volume number of 0, and the header's CRC-16
// (polynomial 0xA097) over its first ten bytes.
bool IsTd0(const std::uint8_t* bytes, std::int32_t count)
{
    if (count < 12 ||
        !((bytes[0] == 'T' && bytes[1] == 'D') || (bytes[0] == 't' && bytes[1] == 'd'))) {
        return false;
    }
    std::uint16_t crc = 0;
    for (int i = 0; i < 10; ++i) {
        crc = static_cast<std::uint16_t>(crc ^ bytes[i] << 8);
        for (int b = 0; b < 8; ++b) {
            crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0xA097 : crc << 1);
        }
    }
    return crc == (bytes[10] | bytes[11] << 8);
}

// DMK: a write-protect byte of 0 or 0xFF, a track length of up to 0x4000 bytes, zeros
// where the header reserves them, and a file of as many tracks as it says.
bool IsDmk(const std::uint8_t* bytes, std::int32_t count, std::uint64_t fileSize)
{
    if (count < 16 || (bytes[0] != 0x00 && bytes[0] != 0xFF) || bytes[1] == 0) {
        return false;
    }
    for (int i = 5; i < 12; ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    const std::uint32_t trackLength = bytes[2] | bytes[3] << 8;
    if (trackLength < 0x80 || trackLength > 0x4000) {
        return false;
    }
    const std::uint64_t sides = (bytes[4] & 0x10) != 0 ? 1 : 2;
    return fileSize == 16 + bytes[1] * sides * trackLength;
}

// The PC-98 FDI: a 4,096-byte header of 32-bit fields that says the sector size and
// the data's size, which fill the rest of the file.
bool IsFdi(const std::uint8_t* bytes, std::int32_t count, std::uint64_t fileSize)
{
    if (count < 32 || LE32(bytes) != 0 || LE32(bytes + 8) != 4096) {
        return false;
    }
    const std::uint32_t sectorSize = LE32(bytes + 16);
    const bool sized =
        sectorSize == 128 || sectorSize == 256 || sectorSize == 512 || sectorSize == 1024;
    return sized && fileSize == 4096ull + LE32(bytes + 12);
}

}  // namespace

Kind TellKind(const std::uint8_t* bytes, std::int32_t count, std::uint64_t fileSize)
{
    for (const Magic& magic : kMagics) {
        if (count >= magic.offset + magic.length &&
            std::memcmp(bytes + magic.offset, magic.bytes,
                        static_cast<std::size_t>(magic.length)) == 0) {
            return magic.kind;
        }
    }
    if (IsLzhHeader(bytes, count)) {
        return Kind::kLzh;
    }
    if (IsBzip2(bytes, count)) {
        return Kind::kBzip2;
    }
    if (IsTd0(bytes, count)) {
        return Kind::kTd0;
    }
    if (IsFdi(bytes, count, fileSize)) {
        return Kind::kFdi;
    }
    if (IsDmk(bytes, count, fileSize)) {
        return Kind::kDmk;
    }
    if (fileSize == kHdmSize) {
        return Kind::kHdm;
    }
    for (const std::uint64_t size : kRawSizes) {
        if (fileSize == size) {
            return Kind::kRawSectors;
        }
    }
    return Kind::kNone;
}

Kind KindFromName(const std::uint8_t* name, std::int32_t length)
{
    struct Extension {
        const char* text;
        Kind kind;
    };
    static constexpr Extension kExtensions[] = {
        {".zip", Kind::kZip}, {".lzh", Kind::kLzh},  {".lha", Kind::kLzh},
        {".gz", Kind::kGzip}, {".tgz", Kind::kGzip}, {".7z", Kind::kSevenZip},
        {".rar", Kind::kRar}, {".xz", Kind::kXz},    {".bz2", Kind::kBzip2},
        {".tar", Kind::kTar},
    };
    for (const Extension& extension : kExtensions) {
        const std::int32_t size = static_cast<std::int32_t>(std::strlen(extension.text));
        if (length < size) {
            continue;
        }
        bool same = true;
        for (std::int32_t i = 0; i < size && same; ++i) {
            std::uint8_t byte = name[length - size + i];
            if (byte >= 'A' && byte <= 'Z') {
                byte = static_cast<std::uint8_t>(byte + ('a' - 'A'));
            }
            same = byte == static_cast<std::uint8_t>(extension.text[i]);
        }
        if (same) {
            return extension.kind;
        }
    }
    return Kind::kNone;
}

bool IsReadable(Kind kind)
{
    return kind == Kind::kZip || kind == Kind::kLzh || kind == Kind::kGzip;
}

bool IsArchive(Kind kind)
{
    return kind >= Kind::kZip && kind <= Kind::kTar;
}

const char* KindName(Kind kind)
{
    for (const KindText& text : kKinds) {
        if (text.kind == kind) {
            return text.name;
        }
    }
    return "";
}

const char* KindAdvice(Kind kind)
{
    for (const KindText& text : kKinds) {
        if (text.kind == kind) {
            return text.advice == kExtract   ? "extract it with an archiver first"
                   : text.advice == kConvert ? "convert it to D88 with a disk-image tool"
                                             : "";
        }
    }
    return "";
}

}  // namespace d88archive
