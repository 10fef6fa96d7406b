#include "console/console.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

bool IsUtf8Name(const char* charset, std::size_t length)
{
    // "UTF-8" or "utf8" in any case, and nothing else.
    const char* forms[] = {"utf-8", "utf8"};
    for (const char* form : forms) {
        if (std::strlen(form) != length) {
            continue;
        }
        std::size_t i = 0;
        while (i < length && (charset[i] | 0x20) == form[i]) {
            ++i;
        }
        if (i == length) {
            return true;
        }
    }
    return false;
}

#if defined(_WIN32)
HANDLE HandleOf(std::FILE* stream)
{
    return GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
}

bool IsConsole(std::FILE* stream)
{
    DWORD mode = 0;
    return GetConsoleMode(HandleOf(stream), &mode) != 0;
}
#endif

TextEncoding EncodingOf(std::FILE* stream)
{
#if defined(_WIN32)
    return IsConsole(stream) ? TextEncoding::WindowsConsole : TextEncoding::ShiftJis;
#elif defined(__EMSCRIPTEN__)
    // In the web page every byte is captured as a pipe would carry it.
    (void)stream;
    return TextEncoding::ShiftJis;
#else
    return ChooseTextEncoding(isatty(fileno(stream)) == 1, std::getenv("LC_ALL"),
                              std::getenv("LC_CTYPE"), std::getenv("LANG"));
#endif
}

}  // namespace

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang)
{
    const char* const values[] = {lcAll, lcCtype, lang};
    const char* locale = nullptr;
    for (const char* value : values) {
        if (value != nullptr && *value != '\0') {
            locale = value;
            break;
        }
    }
    if (locale == nullptr) {
        return false;
    }
    const char* dot = std::strchr(locale, '.');
    if (dot == nullptr) {
        return false;
    }
    const char* charset = dot + 1;
    const char* modifier = std::strchr(charset, '@');
    const std::size_t length =
        modifier != nullptr ? static_cast<std::size_t>(modifier - charset) : std::strlen(charset);
    return IsUtf8Name(charset, length);
}

TextEncoding ChooseTextEncoding(bool terminal, const char* lcAll, const char* lcCtype,
                                const char* lang)
{
    return terminal && LocaleIsUtf8(lcAll, lcCtype, lang) ? TextEncoding::Utf8
                                                          : TextEncoding::ShiftJis;
}

TextEncoding StandardErrorEncoding()
{
    static const TextEncoding encoding = EncodingOf(stderr);
    return encoding;
}

TextEncoding StandardOutputEncoding()
{
    static const TextEncoding encoding = EncodingOf(stdout);
    return encoding;
}

void WriteUtf8(std::FILE* stream, const char* text)
{
#if defined(_WIN32)
    const TextEncoding encoding =
        stream == stderr ? StandardErrorEncoding() : StandardOutputEncoding();
    if (encoding == TextEncoding::WindowsConsole) {
        // What the stream holds goes first, so that lines keep their order.
        std::fflush(stream);
        wchar_t wide[4096];
        const int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, wide, 4096);
        if (count > 1) {
            DWORD written = 0;
            WriteConsoleW(HandleOf(stream), wide, static_cast<DWORD>(count - 1), &written, nullptr);
        }
        return;
    }
#endif
    std::fputs(text, stream);
}

void PrintUtf8(std::FILE* stream, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
#if defined(_WIN32)
    char line[4096];
    std::vsnprintf(line, sizeof line, format, arguments);
    WriteUtf8(stream, line);
#else
    std::vfprintf(stream, format, arguments);
#endif
    va_end(arguments);
}
