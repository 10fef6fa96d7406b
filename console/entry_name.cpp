// SPDX-License-Identifier: MIT
#include "console/entry_name.h"

#include <cstdint>
#include <cstring>

#include "console/console.h"

namespace {

// The name as stored where `keepShiftJis` or the name is UTF-8; Shift_JIS converted to
// UTF-8 otherwise; escaped where neither serves.
void FormName(const d88archive::Entry& entry, bool keepShiftJis, char* text, std::size_t room)
{
    using d88archive::NameEncoding;
    // A zero byte inside the name would end the C string early and hide the rest, so such a name
    // goes to the escape below; the strict `<` keeps one byte for the null.
    if (entry.encoding != NameEncoding::kEscaped &&
        std::memchr(entry.name, 0, entry.nameLength) == nullptr &&
        static_cast<std::size_t>(entry.nameLength) < room) {
        std::memcpy(text, entry.name, entry.nameLength);
        text[entry.nameLength] = '\0';
        if (entry.encoding == NameEncoding::kUtf8 || keepShiftJis) {
            return;
        }
        char stored[kMaxShiftJisBytes + 1];
        // Exactly 64 bytes still convert, since `stored` has a 65th for the null.
        if (entry.nameLength <= static_cast<std::int32_t>(kMaxShiftJisBytes)) {
            std::memcpy(stored, entry.name, entry.nameLength);
            stored[entry.nameLength] = '\0';
            // UTF-8 can be longer: 64 half-width katakana become 192 bytes and need a room of 193.
            // On failure the escape overwrites whatever `text` holds by then.
            if (ShiftJisToUtf8(stored, text, room)) {
                return;
            }
        }
    }
    d88archive::EscapeName(entry.name, entry.nameLength, text, static_cast<std::int32_t>(room));
}

}  // namespace

void FormEntryName(const d88archive::Entry& entry, char* text, std::size_t room)
{
    // A Windows console counts as a UTF-8 reader here, because WriteUtf8 turns UTF-8 into UTF-16
    // for it.
    FormName(entry, StandardErrorEncoding() == TextEncoding::ShiftJis, text, room);
}

void FormEntryNameUtf8(const d88archive::Entry& entry, char* text, std::size_t room)
{
    FormName(entry, false, text, room);
}
