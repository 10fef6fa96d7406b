// SPDX-License-Identifier: MIT
#include "patch/patch_box.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "game/disk_kind.h"
#include "hash/hash.h"
#include "record/record.h"

namespace d88patch {

namespace {

// Builds and recognises the pieces of a patch in plain memory: WriteZip lays stored entries out as
// a zip, FormPatchText words the note for people, PartName checks an entry's name against the
// planned files, and TellForeign spots other formats. The Put functions write little-endian and
// move a cursor through the zip, whose whole size is checked before the first byte is written.
// Text goes through Add, which keeps its length below the room. Nothing is allocated, and nothing
// is kept between calls.
void Put16(std::uint8_t*& out, unsigned value)
{
    *out++ = static_cast<std::uint8_t>(value);
    *out++ = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::uint8_t*& out, std::uint32_t value)
{
    // The low half goes first, so 0x04034B50 comes out as the bytes 50 4B 03 04.
    Put16(out, value & 0xFFFFu);
    Put16(out, value >> 16);
}

// The fields that a local and a central header share, from "version needed" on: stored,
// no flags, the time 00:00:00 and the date 1980-01-01, the zip's first day.
void PutCommon(std::uint8_t*& out, const ZipEntry& entry, std::uint32_t crc)
{
    Put16(out, 10);      // version needed: 1.0, stored entries
    Put16(out, 0);       // flags
    Put16(out, 0);       // method: stored
    Put16(out, 0);       // time
    Put16(out, 0x0021);  // date: 1980-01-01
    Put32(out, crc);
    // Written twice, as the packed and the unpacked size, which are equal for a stored entry.
    Put32(out, static_cast<std::uint32_t>(entry.size));
    Put32(out, static_cast<std::uint32_t>(entry.size));
    Put16(out, static_cast<unsigned>(std::strlen(entry.name)));
    Put16(out, 0);  // extra field
}

// Text formed into a buffer, cut short where it does not fit.
struct Text {
    char* out;
    std::size_t room;
    std::size_t length;
};

#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void Add(Text& text, const char* format, ...)
{
    // The last byte is kept for the terminator, and stopping here keeps the subtraction below from
    // wrapping.
    if (text.length + 1 >= text.room) {
        return;
    }
    std::va_list arguments;
    va_start(arguments, format);
    const int n = std::vsnprintf(text.out + text.length, text.room - text.length, format, arguments);
    va_end(arguments);
    text.length += n > 0 ? static_cast<std::size_t>(n) : 0;
    // vsnprintf returns the length it wanted: with room 100, length 90 and 30 more characters, 120
    // is pulled back to 99.
    if (text.length >= text.room) {
        text.length = text.room - 1;
    }
}

// Folds ASCII letters without asking the locale; bytes from 0x80 up pass unchanged.
char Lower(std::uint8_t c)
{
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
}

}  // namespace

std::size_t WriteZip(const ZipEntry* entries, int count, std::uint8_t* out, std::size_t room)
{
    std::size_t need = ZipOverhead(count);
    for (int i = 0; i < count; ++i) {
        // A name stands in both of its headers, the bytes once: a single patch.txt of 100 bytes
        // needs 98 + 18 + 100 = 216.
        need += 2 * std::strlen(entries[i].name) + entries[i].size;
    }
    if (need > room || count > 0xFFFF) {
        return 0;
    }
    std::uint8_t* at = out;
    std::uint32_t offsets[kMaxParts + 1];
    std::uint32_t crcs[kMaxParts + 1];
    // The arrays hold 33 entries, kMaxParts parts and patch.txt, so this has to come before the
    // loop that fills them.
    if (count > kMaxParts + 1) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        const ZipEntry& entry = entries[i];
        offsets[i] = static_cast<std::uint32_t>(at - out);
        crcs[i] = Crc32Of(entry.bytes, entry.size);
        Put32(at, 0x04034B50u);
        PutCommon(at, entry, crcs[i]);
        const std::size_t nameLength = std::strlen(entry.name);
        std::memcpy(at, entry.name, nameLength);
        at += nameLength;
        // An empty entry may come with a null pointer, which memcpy must not be given even for
        // zero bytes.
        if (entry.size > 0) {
            std::memcpy(at, entry.bytes, entry.size);
        }
        at += entry.size;
    }
    const std::uint32_t directory = static_cast<std::uint32_t>(at - out);
    for (int i = 0; i < count; ++i) {
        const ZipEntry& entry = entries[i];
        Put32(at, 0x02014B50u);
        Put16(at, 10);  // version made by: 1.0, MS-DOS attributes
        PutCommon(at, entry, crcs[i]);
        Put16(at, 0);  // comment
        Put16(at, 0);  // disk
        Put16(at, 0);  // internal attributes
        Put32(at, 0);  // external attributes
        Put32(at, offsets[i]);
        const std::size_t nameLength = std::strlen(entry.name);
        std::memcpy(at, entry.name, nameLength);
        at += nameLength;
    }
    // Taken before the end record is written, since `at` moves on and would count that record in.
    const std::uint32_t directorySize = static_cast<std::uint32_t>(at - out) - directory;
    Put32(at, 0x06054B50u);
    Put16(at, 0);
    Put16(at, 0);
    Put16(at, static_cast<unsigned>(count));
    Put16(at, static_cast<unsigned>(count));
    Put32(at, directorySize);
    Put32(at, directory);
    Put16(at, 0);  // comment
    return static_cast<std::size_t>(at - out);
}

bool PartName(const std::uint8_t* name, std::int32_t length, char file[8], std::int32_t* size,
              int* kind)
{
    // The length is tested first, so that the four bytes of the ending exist and NAME has 1 to 7
    // characters.
    if (length < 5 || length > 7 + 4 || name[length - 4] != '.' || Lower(name[length - 3]) != 'b' ||
        Lower(name[length - 2]) != 'p' || Lower(name[length - 1]) != 's') {
        return false;
    }
    char stem[8] = {};
    for (std::int32_t i = 0; i < length - 4; ++i) {
        // A zero inside NAME would make the stem read as a shorter name, so it is refused.
        if (name[i] == 0) {
            return false;
        }
        stem[i] = static_cast<char>(name[i]);
    }
    if (d88record::PlanSlot(stem, size, kind) < 0) {
        return false;
    }
    // Reached only for a planned name. All 8 bytes are copied, so the zeros behind a short name
    // come along.
    std::memcpy(file, stem, sizeof stem);
    return true;
}

Foreign TellForeign(const std::uint8_t* bytes, std::size_t count)
{
    auto starts = [&](const char* magic, std::size_t length) {
        // The count is compared first, so a file shorter than the magic is not read past its end.
        return count >= length && std::memcmp(bytes, magic, length) == 0;
    };
    if (starts("PATCH", 5)) {
        return Foreign::kIps;
    }
    if (starts("UPS1", 4)) {
        return Foreign::kUps;
    }
    // These are the letters VCD with the top bit of each set.
    if (starts("\xD6\xC3\xC4", 3)) {
        return Foreign::kXdelta;
    }
    // Three letters alone are weak evidence, so the version digits must fit too: PPF10, PPF20 or
    // PPF30.
    if (starts("PPF", 3) && count >= 5 && bytes[3] >= '1' && bytes[3] <= '3' && bytes[4] == '0') {
        return Foreign::kPpf;
    }
    return Foreign::kNone;
}

const char* ForeignName(Foreign kind)
{
    switch (kind) {
        case Foreign::kIps:
            return "IPS patch";
        case Foreign::kUps:
            return "UPS patch";
        case Foreign::kXdelta:
            return "xdelta (VCDIFF) patch";
        case Foreign::kPpf:
            return "PPF patch";
        case Foreign::kNone:
            break;
    }
    return "";
}

std::size_t FormPatchText(const PartFacts* parts, int count, std::uint8_t* out, std::size_t room)
{
    if (room == 0) {
        return 0;
    }
    Text text = {reinterpret_cast<char*>(out), room, 0};
    Add(text, "A patch of %d game file%s, made by d88patch.\n\n", count, count == 1 ? "" : "s");
    Add(text, "What it changes:\n");
    for (int i = 0; i < count; ++i) {
        Add(text, "  %-8s %-26s %ld bytes changed\n", parts[i].name, kDiskKinds[parts[i].kind].english,
            static_cast<long>(parts[i].changedBytes));
    }
    Add(text, "\nWhat it applies to: any copy whose files are these, whatever its layout\n");
    Add(text, "(headers, names, write-protect, the order of the disks, padding):\n");
    for (int i = 0; i < count; ++i) {
        std::uint8_t digest[20];
        d88hash::Sha1 hasher;
        // The source is hashed, not the edited file, because these lines tell which copies the
        // patch fits.
        hasher.Update(parts[i].source, static_cast<std::size_t>(parts[i].size));
        hasher.Finish(digest);
        // Two digits a byte and the terminator: 41 characters for the 20 bytes.
        char sha1[2 * sizeof digest + 1];
        d88hash::ToHex(digest, sizeof digest, sha1);
        Add(text, "  %-8s %5ld bytes  CRC-32 %08lX  SHA-1 %s\n", parts[i].name,
            static_cast<long>(parts[i].size),
            static_cast<unsigned long>(
                Crc32Of(parts[i].source, static_cast<std::size_t>(parts[i].size))),
            sha1);
    }
    Add(text, "\nHow to apply it:\n");
    Add(text, "  d88patch PATCH.zip game.d88 new.d88     (game.d88 may be a zip, LZH or gzip\n");
    Add(text, "                                          archive of the image; -n only checks)\n");
    Add(text, "  By hand, with any BPS patcher: d88cut game.d88 cuts the files into the\n");
    Add(text, "  current folder; apply each NAME.bps to the file NAME; then\n");
    Add(text, "  d88put game.d88 new.d88 puts them back into a copy of the image.\n");
    return text.length;
}

}  // namespace d88patch
