// SPDX-License-Identifier: MIT
// A name that came from an input (an archive's entry, a disk's header, a file of a
// folder) as the programs show it to people and write it into their reports: nothing
// in it can drive a terminal. The characters that could are written as escapes:
//   C0 controls and DEL, and any byte that is no part of the name's encoding, as \xHH;
//   C1 controls (U+0080 to U+009F) and the bidirectional embeddings, overrides and
//   isolates (U+202A to U+202E, U+2066 to U+2069), written in UTF-8, as \u{HHHH};
//   the backslash as \\, so that the escaped form reads back one way.
// A name that holds none of them is shown as it is, byte for byte, backslashes too.
// The hexadecimal digits are capitals. The one rule for d88cut, d88info, d88put and the
// page; it knows nothing of archives or disks.
#ifndef D88CONSOLE_SHOWN_NAME_H
#define D88CONSOLE_SHOWN_NAME_H

#include <cstddef>
#include <cstdint>

// How a name's bytes are read.
enum class NameText : std::uint8_t {
    kUtf8,      // UTF-8 text; a byte of no valid sequence is escaped
    kShiftJis,  // Shift_JIS as stored, for a reader of Shift_JIS: a lead byte and its
                // trail byte (0x5C among them) stand together, whatever they are
    kBytes,     // bytes of no known encoding: always the escaped form, every byte
                // beyond printable ASCII as \xHH
};

// True when the name holds a character that the rule escapes (for kBytes, a byte
// beyond printable ASCII); a backslash alone needs no escaping.
bool NameNeedsEscaping(const char* name, std::size_t length, NameText how);

// The name as shown, into `text` with room for `room` bytes with the null: as it is
// where nothing needs escaping and it fits, the escaped form otherwise, cut short
// before the first character or escape that does not fit. The result is its length.
// Four bytes of room per byte of the name always hold it whole.
std::size_t ShowName(const char* name, std::size_t length, NameText how, char* text,
                     std::size_t room);

#endif
