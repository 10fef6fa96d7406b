// SPDX-License-Identifier: MIT
#include "console/console.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>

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

// What a reader of a stream wants: whether it is a person at a terminal, the encoding
// and the language.
struct Reader {
    bool decided;
    bool terminal;
    TextEncoding encoding;
    MessageLanguage language;
};

// The reader of a pipe or a file: the bytes as they have always been.
constexpr Reader kProgramReader = {true, false, TextEncoding::ShiftJis, MessageLanguage::Japanese};

Reader ReaderOf(std::FILE* stream)
{
#if defined(_WIN32)
    if (!IsConsole(stream)) {
        return kProgramReader;
    }
    return {true, true, ChooseWindowsTextEncoding(true),
            ChooseWindowsMessageLanguage(GetUserDefaultUILanguage())};
#elif defined(__EMSCRIPTEN__)
    // In the web page every byte is captured as a pipe would carry it.
    (void)stream;
    return kProgramReader;
#else
    // Into a pipe or a file, as in most runs of the tool, the locale is not read at
    // all: one ioctl decides.
    const int descriptor = stream == stderr ? STDERR_FILENO : STDOUT_FILENO;
    if (isatty(descriptor) != 1) {
        return kProgramReader;
    }
    return {true, true,
            ChooseTextEncoding(true, std::getenv("LC_ALL"), std::getenv("LC_CTYPE"),
                               std::getenv("LANG")),
            ChooseMessageLanguage(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"),
                                  std::getenv("LANG"), std::getenv("LANGUAGE"))};
#endif
}

const char* FirstSet(const char* first, const char* second, const char* third)
{
    const char* const values[] = {first, second, third};
    for (const char* value : values) {
        if (value != nullptr && *value != '\0') {
            return value;
        }
    }
    return nullptr;
}

// "C" or "POSIX", alone or with a character set or a modifier behind it.
bool IsPlainLocale(const char* locale)
{
    const char* const names[] = {"C", "POSIX"};
    for (const char* name : names) {
        std::size_t i = 0;
        while (name[i] != '\0' && locale[i] == name[i]) {
            ++i;
        }
        if (name[i] == '\0' && (locale[i] == '\0' || locale[i] == '.' || locale[i] == '@')) {
            return true;
        }
    }
    return false;
}

// The program's name, for its messages.
char programName[32];

// `length` bytes of `text` into `out` of `room` bytes, cut to fit, with a null.
void CopyName(char* out, std::size_t room, const char* text, std::size_t length)
{
    if (room == 0) {
        return;
    }
    const std::size_t fits = length < room - 1 ? length : room - 1;
    std::memcpy(out, text, fits);
    out[fits] = '\0';
}

}  // namespace

void SetProgramName(const char* name)
{
    CopyName(programName, sizeof programName, name, std::strlen(name));
}

const char* ProgramName()
{
    return programName;
}

void NameProgramAfter(const char* path)
{
    if (path != nullptr && programName[0] == '\0') {
        BaseName(path, programName, sizeof programName);
    }
}

void BaseName(const char* path, char* name, std::size_t room)
{
    const char* base = path;
    for (const char* at = path; *at != '\0'; ++at) {
#if defined(_WIN32)
        if (*at == '\\') {
            base = at + 1;
        }
#endif
        if (*at == '/') {
            base = at + 1;
        }
    }
    std::size_t length = std::strlen(base);
#if defined(_WIN32)
    if (length > 4 && _stricmp(base + length - 4, ".exe") == 0) {
        length -= 4;
    }
#endif
    CopyName(name, room, base, length);
}

bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang)
{
    const char* locale = FirstSet(lcAll, lcCtype, lang);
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

TextEncoding ChooseWindowsTextEncoding(bool console)
{
    return console ? TextEncoding::WindowsConsole : TextEncoding::ShiftJis;
}

MessageLanguage ChooseMessageLanguage(const char* lcAll, const char* lcMessages, const char* lang,
                                      const char* language)
{
    const char* deciding = FirstSet(lcAll, lcMessages, lang);
    if (deciding != nullptr && !IsPlainLocale(deciding) && language != nullptr &&
        *language != '\0') {
        deciding = language;  // its first entry, which ends at the first colon
    }
    return deciding != nullptr && deciding[0] == 'j' && deciding[1] == 'a'
               ? MessageLanguage::Japanese
               : MessageLanguage::English;
}

MessageLanguage ChooseWindowsMessageLanguage(unsigned int uiLanguage)
{
    // The primary language is the low ten bits of a LANGID; 0x11 is Japanese.
    return (uiLanguage & 0x3FFu) == 0x11u ? MessageLanguage::Japanese : MessageLanguage::English;
}

namespace {

// A stream's reader, decided at the first call for it, by hand rather than by a
// static initialised in the function: that would need the C++ runtime's guard, and so
// its whole library loaded at every start of the tool. Two threads that both decide
// decide alike.
const Reader& Decide(Reader& slot, std::FILE* stream)
{
    if (!slot.decided) {
        slot = ReaderOf(stream);
    }
    return slot;
}

Reader standardError = {false, false, TextEncoding::ShiftJis, MessageLanguage::Japanese};
Reader standardOutput = {false, false, TextEncoding::ShiftJis, MessageLanguage::Japanese};

}  // namespace

TextEncoding StandardErrorEncoding()
{
    return Decide(standardError, stderr).encoding;
}

TextEncoding StandardOutputEncoding()
{
    return Decide(standardOutput, stdout).encoding;
}

bool StandardErrorIsTerminal()
{
    return Decide(standardError, stderr).terminal;
}

MessageLanguage StandardErrorLanguage()
{
    return Decide(standardError, stderr).language;
}

TextReader StandardErrorReader()
{
    return {StandardErrorEncoding(), StandardErrorLanguage()};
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

std::ptrdiff_t Utf16ToUtf8(const wchar_t* text, char* out, std::size_t size)
{
    std::size_t length = 0;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        std::uint32_t code = static_cast<std::uint32_t>(text[i]) & 0xFFFFu;
        const std::uint32_t next = static_cast<std::uint32_t>(text[i + 1]) & 0xFFFFu;
        if (code >= 0xD800 && code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        unsigned char bytes[4];
        std::size_t count;
        if (code < 0x80) {
            bytes[0] = static_cast<unsigned char>(code);
            count = 1;
        } else if (code < 0x800) {
            bytes[0] = static_cast<unsigned char>(0xC0 | code >> 6);
            bytes[1] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 2;
        } else if (code < 0x10000) {
            bytes[0] = static_cast<unsigned char>(0xE0 | code >> 12);
            bytes[1] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 3;
        } else {
            bytes[0] = static_cast<unsigned char>(0xF0 | code >> 18);
            bytes[1] = static_cast<unsigned char>(0x80 | (code >> 12 & 0x3F));
            bytes[2] = static_cast<unsigned char>(0x80 | (code >> 6 & 0x3F));
            bytes[3] = static_cast<unsigned char>(0x80 | (code & 0x3F));
            count = 4;
        }
        if (length + count >= size) {
            return -1;
        }
        std::memcpy(out + length, bytes, count);
        length += count;
    }
    if (length >= size) {
        return -1;
    }
    out[length] = '\0';
    return static_cast<std::ptrdiff_t>(length);
}

char** Utf8ArgumentVector(int argc, wchar_t** wideArgv)
{
    if (argc < 0) {
        return nullptr;
    }
    // Each UTF-16 code unit takes at most three bytes of UTF-8 (a pair, four).
    std::size_t textSize = 0;
    for (int i = 0; i < argc; ++i) {
        if (wideArgv[i] == nullptr) {
            return nullptr;
        }
        textSize += 3 * std::wcslen(wideArgv[i]) + 1;
    }
    const std::size_t pointersSize = (static_cast<std::size_t>(argc) + 1) * sizeof(char*);
    void* block = std::malloc(pointersSize + textSize);
    if (block == nullptr) {
        return nullptr;
    }
    char** argv = static_cast<char**>(block);
    char* text = static_cast<char*>(block) + pointersSize;
    char* const end = text + textSize;
    for (int i = 0; i < argc; ++i) {
        const std::ptrdiff_t length =
            Utf16ToUtf8(wideArgv[i], text, static_cast<std::size_t>(end - text));
        argv[i] = text;
        text += length + 1;  // never -1: the block has room for the longest form
    }
    argv[argc] = nullptr;
    return argv;
}

int RunWithUtf8Arguments(int argc, wchar_t** wideArgv, int (*run)(int argc, char** argv))
{
    char** argv = Utf8ArgumentVector(argc, wideArgv);
    if (argv == nullptr) {
        return 1;
    }
    NameProgramAfter(argc > 0 ? argv[0] : nullptr);
    return run(argc, argv);
}
