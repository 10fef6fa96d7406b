// SPDX-License-Identifier: MIT
#include "tool/messages.h"

#include <cstdio>
#include <cstring>

namespace {

// Disk numbers of at most two digits (the reader counts 64 disks at most), formed by
// hand as the plans form their names.
char* AppendNumber(char* at, int number)
{
    if (number >= 10) {
        *at++ = static_cast<char>('0' + number / 10 % 10);
    }
    *at++ = static_cast<char>('0' + number % 10);
    *at = '\0';
    return at;
}

char* Append(char* at, const char* text)
{
    const std::size_t length = std::strlen(text);
    std::memcpy(at, text, length + 1);
    return at + length;
}

// "ディスク" and "から", in Shift_JIS and in UTF-8.
constexpr char kDiskShiftJis[] =
    "\x83"
    "f\x83"
    "B\x83X\x83N";
constexpr char kDiskUtf8[] = "ディスク";
constexpr char kToShiftJis[] = "\x82\xA9\x82\xE7";
constexpr char kToUtf8[] = "から";

}  // namespace

void FormatDiskRange(char* text, std::size_t room, int first, int last, TextEncoding encoding,
                     MessageLanguage language)
{
    // The longest form, "ディスク63から64" in UTF-8, takes 21 bytes with its null.
    char formed[32];
    char* at = formed;
    if (language == MessageLanguage::English) {
        at = AppendNumber(Append(at, first == last ? "disk " : "disks "), first);
        if (first != last) {
            AppendNumber(Append(at, " to "), last);
        }
    } else {
        const bool shiftJis = encoding == TextEncoding::ShiftJis;
        at = AppendNumber(Append(at, shiftJis ? kDiskShiftJis : kDiskUtf8), first);
        if (first != last) {
            AppendNumber(Append(at, shiftJis ? kToShiftJis : kToUtf8), last);
        }
    }
    std::snprintf(text, room, "%s", formed);
}

void FormatByteCount(char* text, std::size_t room, unsigned long long count)
{
    char digits[24];
    const int length = std::snprintf(digits, sizeof digits, "%llu", count);
    char grouped[32];
    std::size_t at = 0;
    for (int i = 0; i < length; ++i) {
        if (i > 0 && (length - i) % 3 == 0) {
            grouped[at++] = ',';
        }
        grouped[at++] = digits[i];
    }
    grouped[at] = '\0';
    std::snprintf(text, room, "%s", grouped);
}
