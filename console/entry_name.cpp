// SPDX-License-Identifier: MIT
#include "console/entry_name.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "console/shown_name.h"

namespace {

// How a name of that encoding is formed.
enum class Form : std::uint8_t {
    kShownStored,  // as stored where it is UTF-8 or Shift_JIS, escaped by the rule
    kShownUtf8,    // Shift_JIS converted to UTF-8, escaped by the rule
    kText,         // Shift_JIS converted to UTF-8, control characters left in
};

void FormName(const std::uint8_t* bytes, std::size_t length, d88archive::NameEncoding encoding,
              Form form, char* text, std::size_t room)
{
    using d88archive::NameEncoding;
    const char* name = reinterpret_cast<const char*>(bytes);
    const bool holdsNull = std::memchr(name, 0, length) != nullptr;
    if (encoding == NameEncoding::kUtf8 ||
        (encoding == NameEncoding::kShiftJis && form == Form::kShownStored)) {
        if (form != Form::kText) {
            ShowName(name, length,
                     encoding == NameEncoding::kUtf8 ? NameText::kUtf8 : NameText::kShiftJis, text,
                     room);
            return;
        }
        if (!holdsNull && length < room) {
            std::memcpy(text, name, length);
            text[length] = '\0';
            return;
        }
    } else if (encoding == NameEncoding::kShiftJis && !holdsNull && length <= kMaxShiftJisBytes) {
        char stored[kMaxShiftJisBytes + 1];
        std::memcpy(stored, name, length);
        stored[length] = '\0';
        // Each Shift_JIS byte gives three bytes of UTF-8 at most.
        char converted[3 * kMaxShiftJisBytes + 1];
        if (ShiftJisToUtf8(stored, converted, sizeof converted)) {
            const std::size_t size = std::strlen(converted);
            if (form != Form::kText) {
                ShowName(converted, size, NameText::kUtf8, text, room);
                return;
            }
            if (size < room) {
                std::memcpy(text, converted, size + 1);
                return;
            }
        }
    }
    ShowName(name, length, NameText::kBytes, text, room);
}

void FormEntry(const d88archive::Entry& entry, Form form, char* text, std::size_t room)
{
    FormName(entry.name, static_cast<std::size_t>(entry.nameLength), entry.encoding, form, text,
             room);
}

}  // namespace

void FormEntryName(const d88archive::Entry& entry, char* text, std::size_t room)
{
    FormEntry(
        entry,
        StandardErrorEncoding() == TextEncoding::ShiftJis ? Form::kShownStored : Form::kShownUtf8,
        text, room);
}

void FormEntryNameUtf8(const d88archive::Entry& entry, char* text, std::size_t room)
{
    FormEntry(entry, Form::kShownUtf8, text, room);
}

void FormEntryText(const d88archive::Entry& entry, char* text, std::size_t room)
{
    FormEntry(entry, Form::kText, text, room);
}

void FormInputName(const char* name, std::size_t length, TextEncoding stream, char* text,
                   std::size_t room)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(name);
    const std::int32_t judged = length > static_cast<std::size_t>(INT32_MAX)
                                    ? INT32_MAX
                                    : static_cast<std::int32_t>(length);
    // A folder's names are UTF-8 where the system keeps its names so (Windows' wide
    // names reach the program as UTF-8 too); Shift_JIS only where they are not UTF-8.
    using d88archive::NameEncoding;
    const NameEncoding encoding = d88archive::IsUtf8(bytes, judged)       ? NameEncoding::kUtf8
                                  : d88archive::IsShiftJis(bytes, judged) ? NameEncoding::kShiftJis
                                                                          : NameEncoding::kEscaped;
    FormName(bytes, length, encoding,
             stream == TextEncoding::ShiftJis ? Form::kShownStored : Form::kShownUtf8, text, room);
}

void FormDamage(const d88archive::Entry& entry, d88archive::Damage damage, TextEncoding stream,
                char* text, std::size_t room)
{
    if (room == 0) {
        return;
    }
    if (damage == d88archive::Damage::kSharesData && entry.sharesWithLength > 0) {
        char name[4 * sizeof entry.sharesWith + 1];
        FormInputName(entry.sharesWith, static_cast<std::size_t>(entry.sharesWithLength), stream,
                      name, sizeof name);
        std::snprintf(text, room, "it shares its data with %s", name);
        return;
    }
    std::snprintf(text, room, "%s", d88archive::DamageText(damage));
}
