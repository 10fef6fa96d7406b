// SPDX-License-Identifier: MIT
#include "patch/bps.h"

#include "hash/hash.h"

namespace d88patch {

namespace {

// Reads, applies and writes BPS patches held in memory. ReadBpsHeader checks a patch's magic,
// sizes and own CRC-32 and notes where its steps lie; ApplyBps takes that header, checks the
// source and replays the steps into the target. MakeBps goes the other way, with a simple encoder
// that uses two of the four step kinds. Both directions share one variable-length number coding
// and the little-endian CRC trailer. Nothing here allocates, so the caller supplies buffers that
// are large enough.
constexpr std::uint8_t kMagic[4] = {'B', 'P', 'S', '1'};
// Three CRC-32 values of four bytes each: source, target, then the patch itself.
constexpr std::size_t kTrailer = 12;

std::uint32_t Le32(const std::uint8_t* p)
{
    // Each byte is widened before its shift: as a promoted int, a top byte of 0x80 or more shifted
    // by 24 would not fit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Reads a number at `at`, up to `end`; false when it is cut off or needs more than 63
// bits (no file is that large).
bool ReadNumber(const std::uint8_t* patch, std::size_t& at, std::size_t end, std::uint64_t& value)
{
    std::uint64_t data = 0;
    std::uint64_t shift = 1;
    // Seven bits a byte, lowest first; the high bit marks the last byte. Nine bytes at most keep
    // the sum within 64 bits.
    for (int bytes = 0; bytes < 9; ++bytes) {
        if (at >= end) {
            return false;
        }
        const std::uint8_t x = patch[at++];
        data += (x & 0x7Fu) * shift;
        if ((x & 0x80u) != 0) {
            value = data;
            return true;
        }
        shift <<= 7;
        // Each further byte adds an offset, so a longer form never repeats a shorter one's value:
        // 00 80 reads as 0 + 128 + 0 = 128.
        data += shift;
    }
    return false;
}

std::size_t WriteNumber(std::uint64_t value, std::uint8_t* out)
{
    std::size_t length = 0;
    for (;;) {
        const std::uint8_t x = static_cast<std::uint8_t>(value & 0x7Fu);
        value >>= 7;
        if (value == 0) {
            out[length++] = static_cast<std::uint8_t>(0x80u | x);
            return length;
        }
        out[length++] = x;
        // Undoes the offset that ReadNumber adds for each further byte; value is at least 1 here,
        // so it cannot wrap. 300 gives 2C, leaves 2, lowered to 1, then gives 81; read back, 44 +
        // 128 + 128 = 300.
        --value;
    }
}

void WriteLe32(std::uint32_t value, std::uint8_t* out)
{
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::uint32_t Crc32Of(const std::uint8_t* bytes, std::size_t count)
{
    return d88hash::Crc32(0, bytes, count);
}

const char* BpsFaultText(BpsFault fault)
{
    switch (fault) {
        case BpsFault::kNone:
            return "sound";
        case BpsFault::kNotBps:
            return "it is no BPS patch";
        case BpsFault::kCutOff:
            return "it is cut off";
        case BpsFault::kPatchCrc:
            return "its own CRC-32 does not match its bytes";
        case BpsFault::kLarge:
            return "it is of a file larger than any game file";
        case BpsFault::kBadStep:
            return "a step of it reads or writes past a file's end";
        case BpsFault::kSourceSize:
            return "the file is not the size it was made from";
        case BpsFault::kSourceCrc:
            return "the file is not the one it was made from";
        case BpsFault::kTargetCrc:
            return "the file it writes does not match its CRC-32";
    }
    return "?";
}

BpsFault ReadBpsHeader(const std::uint8_t* patch, std::size_t size, std::int32_t largest,
                       BpsHeader& header)
{
    header = {};
    if (size < sizeof kMagic || patch[0] != kMagic[0] || patch[1] != kMagic[1] ||
        patch[2] != kMagic[2] || patch[3] != kMagic[3]) {
        return BpsFault::kNotBps;
    }
    // The three numbers after the magic take at least one byte each, so the shortest patch has 19
    // bytes. This also keeps the subtraction of the trailer from wrapping.
    if (size < sizeof kMagic + 3 + kTrailer) {
        return BpsFault::kCutOff;
    }
    const std::size_t end = size - kTrailer;
    header.sourceCrc = Le32(patch + end);
    header.targetCrc = Le32(patch + end + 4);
    header.patchCrc = Le32(patch + end + 8);
    std::size_t at = sizeof kMagic;
    std::uint64_t metadata = 0;
    if (!ReadNumber(patch, at, end, header.sourceSize) ||
        !ReadNumber(patch, at, end, header.targetSize) || !ReadNumber(patch, at, end, metadata)) {
        return BpsFault::kCutOff;
    }
    // The patch's CRC covers all but its own four bytes, the other two CRCs included. It is worked
    // out before the sizes are judged, so that a size garbled by damage is reported as damage and
    // not as too large a file.
    const bool sound = Crc32Of(patch, size - 4) == header.patchCrc;
    if (header.sourceSize > static_cast<std::uint64_t>(largest) ||
        header.targetSize > static_cast<std::uint64_t>(largest)) {
        return sound ? BpsFault::kLarge : BpsFault::kPatchCrc;
    }
    if (!sound) {
        return BpsFault::kPatchCrc;
    }
    // Metadata is skipped unread; its length is compared with what remains, since adding it to the
    // position first could wrap.
    if (metadata > end - at) {
        return BpsFault::kCutOff;
    }
    header.steps = at + static_cast<std::size_t>(metadata);
    header.stepsEnd = end;
    return BpsFault::kNone;
}

// Needs a header for which ReadBpsHeader returned kNone, and room for its targetSize bytes in
// target. On a fault during the steps or at the final CRC, target may be partly or wholly written,
// so its contents count only after kNone.
BpsFault ApplyBps(const std::uint8_t* patch, const BpsHeader& header, const std::uint8_t* source,
                  std::int32_t sourceSize, std::uint8_t* target)
{
    if (static_cast<std::uint64_t>(sourceSize) != header.sourceSize) {
        return BpsFault::kSourceSize;
    }
    if (Crc32Of(source, static_cast<std::size_t>(sourceSize)) != header.sourceCrc) {
        return BpsFault::kSourceCrc;
    }
    const std::uint64_t targetSize = header.targetSize;
    const std::uint64_t sourceEnd = header.sourceSize;
    std::size_t at = header.steps;
    const std::size_t end = header.stepsEnd;
    std::uint64_t output = 0;
    std::uint64_t sourceFrom = 0;
    std::uint64_t targetFrom = 0;
    while (output < targetSize) {
        std::uint64_t command = 0;
        if (!ReadNumber(patch, at, end, command)) {
            return BpsFault::kCutOff;
        }
        const unsigned action = static_cast<unsigned>(command & 3u);
        // The low two bits choose the action, the rest hold the length less one: command 4 is
        // action 0 over 2 bytes.
        const std::uint64_t length = (command >> 2) + 1;
        if (length > targetSize - output) {
            return BpsFault::kBadStep;
        }
        switch (action) {
            case 0:  // SourceRead: the source's bytes at the same place
                if (output + length > sourceEnd) {
                    return BpsFault::kBadStep;
                }
                for (std::uint64_t i = 0; i < length; ++i, ++output) {
                    target[output] = source[output];
                }
                break;
            case 1:  // TargetRead: the bytes that follow in the patch
                if (length > end - at) {
                    return BpsFault::kCutOff;
                }
                for (std::uint64_t i = 0; i < length; ++i, ++output) {
                    target[output] = patch[at++];
                }
                break;
            default: {  // SourceCopy, TargetCopy: from a place moved by a signed step
                std::uint64_t step = 0;
                if (!ReadNumber(patch, at, end, step)) {
                    return BpsFault::kCutOff;
                }
                // A reference, so the move and the copy carry over to the next step of the same
                // kind; source and target copies keep separate positions.
                std::uint64_t& from = action == 2 ? sourceFrom : targetFrom;
                const std::uint64_t distance = step >> 1;
                // The lowest bit is the sign: 5 moves back by 2, 4 moves forward by 2.
                if ((step & 1u) != 0) {
                    if (distance > from) {
                        return BpsFault::kBadStep;
                    }
                    from -= distance;
                } else {
                    if (distance > targetSize + sourceEnd) {
                        return BpsFault::kBadStep;
                    }
                    from += distance;
                }
                if (action == 2) {
                    if (from > sourceEnd || length > sourceEnd - from) {
                        return BpsFault::kBadStep;
                    }
                    for (std::uint64_t i = 0; i < length; ++i, ++output) {
                        target[output] = source[from++];
                    }
                } else {
                    // Byte by byte from what is written already: the copy may overlap
                    // its own end, repeating a pattern.
                    if (from >= output) {
                        return BpsFault::kBadStep;
                    }
                    for (std::uint64_t i = 0; i < length; ++i, ++output) {
                        target[output] = target[from++];
                    }
                }
                break;
            }
        }
    }
    // The steps must end exactly where the trailer begins; bytes left over once the target is full
    // are a fault.
    if (at != end) {
        return BpsFault::kBadStep;
    }
    if (Crc32Of(target, static_cast<std::size_t>(targetSize)) != header.targetCrc) {
        return BpsFault::kTargetCrc;
    }
    return BpsFault::kNone;
}

// The size of out is not checked. Single differing bytes between single equal ones cost most:
// three step bytes for every two of the target, besides the header and trailer.
std::size_t MakeBps(const std::uint8_t* source, std::int32_t sourceSize,
                    const std::uint8_t* target, std::int32_t targetSize, std::uint8_t* out)
{
    std::size_t length = 0;
    for (std::uint8_t byte : kMagic) {
        out[length++] = byte;
    }
    length += WriteNumber(static_cast<std::uint64_t>(sourceSize), out + length);
    length += WriteNumber(static_cast<std::uint64_t>(targetSize), out + length);
    length += WriteNumber(0, out + length);
    std::int32_t i = 0;
    while (i < targetSize) {
        const bool same = i < sourceSize && source[i] == target[i];
        std::int32_t run = i + 1;
        // Extends the run while bytes stay equal, or stay different; places past the source's end
        // count as different. ABCD to ABXD gives 84 for AB, 81 and X, then 80 for D.
        while (run < targetSize && (run < sourceSize && source[run] == target[run]) == same) {
            ++run;
        }
        const std::uint64_t count = static_cast<std::uint64_t>(run - i);
        length += WriteNumber(((count - 1) << 2) | (same ? 0u : 1u), out + length);
        if (!same) {
            for (std::int32_t k = i; k < run; ++k) {
                out[length++] = target[k];
            }
        }
        i = run;
    }
    WriteLe32(Crc32Of(source, static_cast<std::size_t>(sourceSize)), out + length);
    WriteLe32(Crc32Of(target, static_cast<std::size_t>(targetSize)), out + length + 4);
    length += 8;
    // Comes last, because it covers the two CRCs just written.
    WriteLe32(Crc32Of(out, length), out + length);
    return length + 4;
}

}  // namespace d88patch
