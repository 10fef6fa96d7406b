// SPDX-License-Identifier: MIT
#include "tool/messages.h"

#include <cstdio>

const char* MessageFormat(const Message& message, TextEncoding encoding)
{
    return encoding == TextEncoding::ShiftJis ? message.shiftJis : message.utf8;
}

void WriteDiskMessage(const Message& message, int index)
{
    // At most 64 disks: two digits, formed by hand as the plans form their names.
    char digits[4] = {};
    if (index >= 10) {
        digits[0] = static_cast<char>('0' + index / 10 % 10);
        digits[1] = static_cast<char>('0' + index % 10);
    } else {
        digits[0] = static_cast<char>('0' + index);
    }
    WriteMessage(message, digits);
}

void WriteMessage(const Message& message, const char* name)
{
    // Costs a write only when progress lines wait in the buffer; a failure stays
    // recorded on the stream for the check at exit.
    std::fflush(stdout);
    const TextEncoding encoding = StandardErrorEncoding();
    const char* format = MessageFormat(message, encoding);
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
