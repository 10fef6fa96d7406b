// SPDX-License-Identifier: MIT
// The judgement of entry names: which encoding their bytes are in, where their path
// separators are, and what in them must not be taken as a place to write to.
#include "archive/archive.h"

namespace d88archive {

namespace {

// Judges an entry name in two steps: JudgeName picks an encoding from the bytes alone, and
// JudgePath uses that encoding to split the name and flag risky parts. The encoding has to come
// first, because NextSeparator needs it to tell a real backslash from the second half of a
// Shift-JIS character. Nothing here changes the name or keeps state between calls.
bool IsAscii(const std::uint8_t* bytes, std::int32_t length)
{
    for (std::int32_t i = 0; i < length; ++i) {
        if (bytes[i] >= 0x80) {
            return false;
        }
    }
    return true;
}

bool IsShiftJisLead(std::uint8_t byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool IsShiftJisTrail(std::uint8_t byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

bool IsSeparator(std::uint8_t byte)
{
    return byte == '/' || byte == '\\';
}

}  // namespace

// Returns the sequence's length, or 0 if it is malformed, cut short or empty. `value` may hold a
// partial result after a 0, so use it only on success.
std::size_t Utf8Sequence(const std::uint8_t* bytes, std::size_t left, std::uint32_t& value)
{
    if (left == 0) {
        return 0;
    }
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    std::size_t more = 0;
    std::uint32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        value = lead & 0x1Fu;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        value = lead & 0x0Fu;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        value = lead & 0x07u;
        least = 0x10000;
    } else {
        return 0;
    }
    // A sequence needs more + 1 bytes, so this keeps the loop below within `left`.
    if (left <= more) {
        return 0;
    }
    for (std::size_t k = 1; k <= more; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) {
            return 0;
        }
        value = value << 6 | (bytes[k] & 0x3Fu);
    }
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if (value < least || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
        return 0;
    }
    return more + 1;
}

bool IsUtf8(const std::uint8_t* bytes, std::int32_t length)
{
    std::size_t i = 0;
    const std::size_t size = length > 0 ? static_cast<std::size_t>(length) : 0;
    while (i < size) {
        std::uint32_t value = 0;
        const std::size_t step = Utf8Sequence(bytes + i, size - i, value);
        if (step == 0) {
            return false;
        }
        i += step;
    }
    return true;
}

bool IsShiftJis(const std::uint8_t* bytes, std::int32_t length)
{
    std::int32_t i = 0;
    while (i < length) {
        const std::uint8_t byte = bytes[i];
        // ASCII and the half-width katakana (0xA1 to 0xDF) take one byte each.
        if (byte < 0x80 || (byte >= 0xA1 && byte <= 0xDF)) {
            ++i;
        } else if (IsShiftJisLead(byte) && i + 1 < length && IsShiftJisTrail(bytes[i + 1])) {
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

NameEncoding JudgeName(const std::uint8_t* bytes, std::int32_t length)
{
    if (IsAscii(bytes, length)) {
        return NameEncoding::kUtf8;
    }
    // Shift-JIS is tried before UTF-8, so bytes valid as both count as Shift-JIS: C3 A9 reads as
    // two katakana. E3 81 82 fails here, since 82 is a lead byte without a trail, and becomes
    // UTF-8.
    if (IsShiftJis(bytes, length)) {
        return NameEncoding::kShiftJis;
    }
    return IsUtf8(bytes, length) ? NameEncoding::kUtf8 : NameEncoding::kEscaped;
}

// Returns `length` when no separator is left. In Shift-JIS, 83 5C is one character, so its 5C is
// stepped over; in other encodings it is a separator.
std::int32_t NextSeparator(const std::uint8_t* name, std::int32_t length, std::int32_t from,
                           NameEncoding encoding)
{
    std::int32_t i = from < 0 ? 0 : from;
    while (i < length) {
        if (IsSeparator(name[i])) {
            return i;
        }
        // A lead byte takes its trail byte with it, whatever that is.
        const bool pair =
            encoding == NameEncoding::kShiftJis && IsShiftJisLead(name[i]) && i + 1 < length;
        i += pair ? 2 : 1;
    }
    return length;
}

std::uint32_t JudgePath(const std::uint8_t* name, std::int32_t length, NameEncoding encoding)
{
    std::uint32_t flags = 0;
    if (length > 0 && IsSeparator(name[0])) {
        flags |= kPathRoot;
    }
    if (length >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        flags |= kPathDrive;
    }
    std::int32_t start = 0;
    // `<=` also visits the empty part after a trailing separator; the last part ends at `length`,
    // so `start` becomes length + 1 and the loop stops.
    while (start <= length) {
        const std::int32_t end = NextSeparator(name, length, start, encoding);
        // Only a whole part of two dots counts: "a/../b" is flagged, "a..b" is not.
        if (end - start == 2 && name[start] == '.' && name[start + 1] == '.') {
            flags |= kPathParent;
        }
        start = end + 1;
    }
    return flags;
}

}  // namespace d88archive
