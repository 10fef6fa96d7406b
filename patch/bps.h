// SPDX-License-Identifier: MIT
// BPS, the patch of one file: the steps that write the target file from its first byte
// to its last, each reading bytes of the source at the same place (SourceRead), bytes
// carried in the patch (TargetRead), bytes of the source from a place that moves by a
// signed step (SourceCopy) or bytes of the target already written (TargetCopy); then the
// CRC-32s of source, target and the patch itself. Numbers are 7 bits a byte, the high
// bit ending them, each byte after the first counting one more than its bits say.
//
//   "BPS1", source size, target size, metadata size, metadata, steps,
//   CRC-32 of the source, of the target, of every byte before this one (little-endian)
//
// Here both files are game files, at most kLongestRunBytes long: a patch that declares
// more is not refused for its size before anything else is read (it may be a patch of a
// whole image), and nothing is ever allocated.
#ifndef D88PATCH_BPS_H
#define D88PATCH_BPS_H

#include <cstddef>
#include <cstdint>

namespace d88patch {

enum class BpsFault : std::uint8_t {
    kNone,
    kNotBps,      // no "BPS1" at its start
    kCutOff,      // it ends inside a number, the metadata or a step, or lacks its CRC-32s
    kPatchCrc,    // its own CRC-32 does not match its bytes: damaged
    kLarge,       // source or target larger than a game file (BpsHeader says how large)
    kBadStep,     // a step reads or writes past a file's end, or the steps end wrongly
    kSourceSize,  // the source given is not the size that the patch declares
    kSourceCrc,   // the source given is not the file the patch was made from
    kTargetCrc,   // the target written does not match its CRC-32
};

// A short English phrase for messages: "its own CRC-32 does not match its bytes".
const char* BpsFaultText(BpsFault fault);

struct BpsHeader {
    std::uint64_t sourceSize;
    std::uint64_t targetSize;
    std::size_t steps;     // where the steps start, after the metadata
    std::size_t stepsEnd;  // where they must end: the CRC-32s
    std::uint32_t sourceCrc;
    std::uint32_t targetCrc;
    std::uint32_t patchCrc;
};

// Reads the header and the CRC-32s of the patch of `size` bytes, and checks its own
// CRC-32. kLarge leaves the sizes and CRC-32s set (the patch CRC-32 checked as well), as
// do kNone and kPatchCrc.
BpsFault ReadBpsHeader(const std::uint8_t* patch, std::size_t size, std::int32_t largest,
                       BpsHeader& header);

// Writes the target into `target` (room for header.targetSize bytes), from the source,
// after ReadBpsHeader said kNone. The source's size and CRC-32 are checked first, every
// step against both files' ends as it is taken, and the target's CRC-32 last.
BpsFault ApplyBps(const std::uint8_t* patch, const BpsHeader& header, const std::uint8_t* source,
                  std::int32_t sourceSize, std::uint8_t* target);

// The most bytes that MakeBps writes for a target of `targetSize` bytes.
constexpr std::size_t MaxBpsBytes(std::int32_t targetSize)
{
    return 4 + 3 * 10 + 2 * static_cast<std::size_t>(targetSize) + 12;
}

// The patch from source to target, into `out` (room for MaxBpsBytes(targetSize)): runs
// of bytes that the source holds at the same place are SourceRead, the others
// TargetRead, no metadata. The same files always give the same bytes. Its size.
std::size_t MakeBps(const std::uint8_t* source, std::int32_t sourceSize,
                    const std::uint8_t* target, std::int32_t targetSize, std::uint8_t* out);

// The CRC-32 of BPS, zip and PNG.
std::uint32_t Crc32Of(const std::uint8_t* bytes, std::size_t count);

}  // namespace d88patch

#endif
