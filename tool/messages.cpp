// SPDX-License-Identifier: MIT
#include "tool/messages.h"

#include <cstdio>
#include <cstring>

const char* MessageFormat(const Message& message, TextEncoding encoding, MessageLanguage language)
{
    if (language == MessageLanguage::English) {
        return message.english;
    }
    return encoding == TextEncoding::ShiftJis ? message.shiftJis : message.utf8;
}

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

void WriteDiskMessage(const Message& message, int index)
{
    char digits[4];
    AppendNumber(digits, index);
    WriteMessage(message, digits);
}

void WriteMessage(const Message& message, const char* name)
{
    // Costs a write only when progress lines wait in the buffer; a failure stays
    // recorded on the stream for the check at exit.
    std::fflush(stdout);
    const TextEncoding encoding = StandardErrorEncoding();
    const char* format = MessageFormat(message, encoding, StandardErrorLanguage());
    if (encoding == TextEncoding::WindowsConsole) {
        char text[512];
        std::snprintf(text, sizeof text, format, name);
        WriteUtf8(stderr, text);
        return;
    }
    if (name == nullptr) {
        std::fputs(format, stderr);
    } else {
        std::fprintf(stderr, format, name);
    }
    // Standard error is unbuffered on POSIX, where this costs nothing; the Windows C
    // runtime may hold the message back, behind progress lines written later.
    std::fflush(stderr);
}

void WriteOpenFailure(const char* name, int error)
{
    if (!StandardErrorIsTerminal()) {
        WriteMessage(kOpenFailedMessage);
        return;
    }
    // The program never sets a locale: the reason is the C library's English text.
    const char* reason = error != 0 ? std::strerror(error) : nullptr;
    if (StandardErrorLanguage() == MessageLanguage::English) {
        if (reason != nullptr) {
            PrintUtf8(stderr, kOpenFailedMessage.english, name, reason);
        } else {
            PrintUtf8(stderr, "d88cut: cannot open %s\n", name);
        }
    } else {
        WriteMessage(kOpenFailedMessage);
        if (reason != nullptr) {
            PrintUtf8(stderr, "%s: %s\n", name, reason);
        } else {
            PrintUtf8(stderr, "%s\n", name);
        }
    }
    std::fflush(stderr);
}

void WriteUsage(const char* program)
{
    std::fprintf(stderr, kUsageMessage, program);
    if (StandardErrorIsTerminal()) {
        std::fputs(kTryHelpLine, stderr);
    }
}
