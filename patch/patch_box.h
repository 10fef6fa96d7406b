// SPDX-License-Identifier: MIT
// The patch of the game's files: a zip of stored entries, written by this code alone,
// the same inputs always giving the same bytes (no time, no system, no extra field):
//   patch.txt   for people: what it changes, what it applies to, how to apply it
//   NAME.bps    one BPS per changed game file, in the plans' order: its source the
//               file as cut from the original, its target the edited file
// Any zip holding such entries is read (its entries through the archive room); a
// name in it that is neither is refused, so a patch never names a file to write.
#ifndef D88PATCH_PATCH_BOX_H
#define D88PATCH_PATCH_BOX_H

#include <cstddef>
#include <cstdint>

#include "game/plans.h"
#include "patch/bps.h"

namespace d88patch {

// One entry of the patch's zip.
struct ZipEntry {
    const char* name;
    const std::uint8_t* bytes;
    std::size_t size;
};

constexpr char kPatchTextName[] = "patch.txt";
constexpr int kMaxParts = 32;

// The zip's own bytes beyond its entries' names and bytes: a local header and a central
// one for each, and the end of the central directory.
constexpr std::size_t ZipOverhead(int entries)
{
    return static_cast<std::size_t>(entries) * (30 + 46) + 22;
}

// Writes the entries as a stored zip into `out` (room `room`): its size, 0 when it does
// not fit.
std::size_t WriteZip(const ZipEntry* entries, int count, std::uint8_t* out, std::size_t room);

// The game file that an entry's name is a part of: `name` of the form NAME.bps (".bps"
// in any case) with NAME a planned name, copied into `file` (8 bytes); its planned size
// and its disk's kind. False for any other name.
bool PartName(const std::uint8_t* name, std::int32_t length, char file[8], std::int32_t* size,
              int* kind);

// The patch formats told by their first bytes, which d88patch does not apply.
enum class Foreign : std::uint8_t { kNone, kIps, kUps, kXdelta, kPpf };
Foreign TellForeign(const std::uint8_t* bytes, std::size_t count);
// "IPS patch", ...
const char* ForeignName(Foreign kind);

// One part, for patch.txt: the file, its disk, the bytes that differ, and its source.
struct PartFacts {
    const char* name;
    int kind;
    std::int32_t changedBytes;
    const std::uint8_t* source;
    std::int32_t size;
};

// patch.txt, into `out` (room `room`): its size, cut short where it does not fit.
std::size_t FormPatchText(const PartFacts* parts, int count, std::uint8_t* out, std::size_t room);

}  // namespace d88patch

#endif
