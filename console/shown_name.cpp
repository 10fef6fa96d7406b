// SPDX-License-Identifier: MIT
#include "console/shown_name.h"

#include <cstring>

#include "archive/archive.h"

namespace {

// One character of a name, as the rule takes it.
enum class Piece : std::uint8_t {
    kPlain,      // `length` bytes shown as they are
    kBackslash,  // shown as they are, doubled in the escaped form
    kByte,       // one byte, \xHH
    kCodePoint,  // `length` bytes of UTF-8, \u{HHHH}
};

// Every unit that NextUnit returns spans at least one byte, so the loops that step by `length`
// always end. `codePoint` is decoded for UTF-8 only and stays 0 otherwise.
struct Unit {
    Piece piece;
    std::size_t length;
    std::uint32_t codePoint;
};

// C0 controls and DEL are missing here because NextUnit turns them into kByte before it decodes
// any UTF-8.
bool IsControlCodePoint(std::uint32_t value)
{
    return (value >= 0x80 && value <= 0x9F) || (value >= 0x202A && value <= 0x202E) ||
           (value >= 0x2066 && value <= 0x2069);
}

bool IsShiftJisLead(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// The gap at 0x7F keeps DEL from hiding as the second half of a pair.
bool IsShiftJisTrail(unsigned char byte)
{
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The character at `bytes`, `left` bytes before the name's end.
Unit NextUnit(const unsigned char* bytes, std::size_t left, NameText how)
{
    const unsigned char byte = bytes[0];
    if (byte == '\\') {
        return {Piece::kBackslash, 1, 0};
    }
    if (byte >= 0x20 && byte <= 0x7E) {
        return {Piece::kPlain, 1, 0};
    }
    // Below 0x80 only the C0 controls and DEL get this far.
    if (byte < 0x80 || how == NameText::kBytes) {
        return {Piece::kByte, 1, 0};
    }
    if (how == NameText::kShiftJis) {
        // Half-width katakana, one byte each.
        if (byte >= 0xA1 && byte <= 0xDF) {
            return {Piece::kPlain, 1, 0};
        }
        // Testing `left` first keeps the read of bytes[1] inside the name. The pair 0x83 0x5C
        // comes out as one plain unit, so its 0x5C is never doubled as a backslash.
        if (IsShiftJisLead(byte) && left >= 2 && IsShiftJisTrail(bytes[1])) {
            return {Piece::kPlain, 2, 0};
        }
        // Only the stray byte is consumed, so the byte after it is judged afresh: 0x81 0x1B gives
        // two escapes.
        return {Piece::kByte, 1, 0};
    }
    std::uint32_t value = 0;
    const std::size_t length = d88archive::Utf8Sequence(bytes, left, value);
    if (length == 0) {
        return {Piece::kByte, 1, 0};
    }
    return {IsControlCodePoint(value) ? Piece::kCodePoint : Piece::kPlain, length, value};
}

}  // namespace

bool NameNeedsEscaping(const char* name, std::size_t length, NameText how)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    std::size_t i = 0;
    while (i < length) {
        const Unit unit = NextUnit(bytes + i, length - i, how);
        if (unit.piece == Piece::kByte || unit.piece == Piece::kCodePoint) {
            return true;
        }
        i += unit.length;
    }
    return false;
}

std::size_t ShowName(const char* name, std::size_t length, NameText how, char* text,
                     std::size_t room)
{
    if (room == 0) {
        return 0;
    }
    // The strict comparison leaves a byte for the null. A name that is too long goes through the
    // loop below even if it is clean, and there its backslashes are doubled.
    if (length < room && !NameNeedsEscaping(name, length, how)) {
        std::memcpy(text, name, length);
        text[length] = '\0';
        return length;
    }
    static const char kHex[] = "0123456789ABCDEF";
    const auto* bytes = reinterpret_cast<const unsigned char*>(name);
    std::size_t out = 0;
    std::size_t i = 0;
    while (i < length) {
        const Unit unit = NextUnit(bytes + i, length - i, how);
        char piece[12];
        std::size_t size = 0;
        switch (unit.piece) {
            case Piece::kPlain:
                std::memcpy(piece, bytes + i, unit.length);
                size = unit.length;
                break;
            case Piece::kBackslash:
                piece[size++] = '\\';
                piece[size++] = '\\';
                break;
            case Piece::kByte:
                piece[size++] = '\\';
                piece[size++] = 'x';
                piece[size++] = kHex[bytes[i] >> 4];
                piece[size++] = kHex[bytes[i] & 15];
                break;
            case Piece::kCodePoint: {
                piece[size++] = '\\';
                piece[size++] = 'u';
                piece[size++] = '{';
                // Every code point escaped lies below U+10000: four digits.
                for (int shift = 12; shift >= 0; shift -= 4) {
                    // U+202E gives 2, 0, 2, E.
                    piece[size++] = kHex[(unit.codePoint >> shift) & 15];
                }
                piece[size++] = '}';
                break;
            }
        }
        // Equality stops too, as the null needs a byte: \x1B takes four, so it fits in a room of 5
        // but not of 4. Pieces go in whole or not at all, so no escape or multibyte character is
        // split.
        if (out + size >= room) {
            break;
        }
        std::memcpy(text + out, piece, size);
        out += size;
        i += unit.length;
    }
    text[out] = '\0';
    return out;
}
