#include "tool/messages.h"

#include <cstdio>

#include "console/console.h"

void WriteMessage(const Message& message, const char* name)
{
    const TextEncoding encoding = StandardErrorEncoding();
    if (encoding == TextEncoding::WindowsConsole) {
        char text[512];
        std::snprintf(text, sizeof text, message.utf8, name);
        WriteUtf8(stderr, text);
        return;
    }
    const char* format = encoding == TextEncoding::Utf8 ? message.utf8 : message.shiftJis;
    if (name == nullptr) {
        std::fputs(format, stderr);
    } else {
        std::fprintf(stderr, format, name);
    }
}
