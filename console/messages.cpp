// SPDX-License-Identifier: MIT
#include "console/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "archive/archive.h"

#if defined(_WIN32)
#include <windows.h>
// The system's FormatMessage is a macro of windows.h: the name here is this layer's,
// as every program that includes messages.h without windows.h calls it.
#undef FormatMessage
#elif !defined(__EMSCRIPTEN__)
#include <langinfo.h>
#include <locale.h>
#define D88CUT_LOCALE_REASONS 1
#endif

namespace {

// A text formed piece by piece into a room that it never overruns.
struct Text {
    char* at;
    std::size_t room;
    std::size_t length;

    void Put(const char* text, std::size_t count)
    {
        if (length + 1 >= room) {
            return;
        }
        const std::size_t fits = count < room - 1 - length ? count : room - 1 - length;
        std::memcpy(at + length, text, fits);
        length += fits;
    }
    void Put(const char* text)
    {
        if (text != nullptr) {
            Put(text, std::strlen(text));
        }
    }
    void End()
    {
        if (room > 0) {
            at[length] = '\0';
        }
    }
};

// Writes formed text to standard error; on a Windows console as UTF-16.
void WriteError(const char* text, TextEncoding encoding)
{
    if (encoding == TextEncoding::WindowsConsole) {
        WriteUtf8(stderr, text);
        return;
    }
    std::fputs(text, stderr);
    // Standard error is unbuffered on POSIX, where this costs nothing; the Windows C
    // runtime may hold the message back, behind progress lines written later.
    std::fflush(stderr);
}

#if defined(_WIN32)
bool IsConsoleHandle(DWORD which)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}
#endif

}  // namespace

const char* MessageFormat(const Message& message, TextEncoding encoding, MessageLanguage language)
{
    if (language == MessageLanguage::English) {
        return message.english;
    }
    return encoding == TextEncoding::ShiftJis ? message.shiftJis : message.utf8;
}

const char* PhraseText(const Phrase& phrase, TextReader reader)
{
    if (reader.language == MessageLanguage::English) {
        return phrase.english;
    }
    return reader.encoding == TextEncoding::ShiftJis ? phrase.shiftJis : phrase.utf8;
}

const char* PhraseText(const Phrase& phrase)
{
    return PhraseText(phrase, StandardErrorReader());
}

std::size_t FormatMessage(char* text, std::size_t room, const Message& message,
                          TextEncoding encoding, MessageLanguage language, const char* first,
                          const char* second, const char* third)
{
    Text formed = {text, room, 0};
    const char* format = MessageFormat(message, encoding, language);
    const char* programName = ProgramName();
    if (language == MessageLanguage::English && programName[0] != '\0') {
        formed.Put(programName);
        formed.Put(": ");
    }
    const char* const arguments[] = {first, second, third};
    int next = 0;
    for (const char* at = format;;) {
        const char* mark = std::strchr(at, '%');
        if (mark == nullptr) {
            formed.Put(at);
            break;
        }
        formed.Put(at, static_cast<std::size_t>(mark - at));
        if (mark[1] == 's') {
            formed.Put(next < 3 ? arguments[next++] : nullptr);
            at = mark + 2;
        } else if (mark[1] >= '1' && mark[1] <= '3' && mark[2] == '$' && mark[3] == 's') {
            formed.Put(arguments[mark[1] - '1']);
            at = mark + 4;
        } else {
            formed.Put(mark, 1);
            at = mark + 1;
        }
    }
    formed.End();
    return formed.length;
}

void WriteMessage(const Message& message, const char* first, const char* second, const char* third)
{
    // Costs a write only when progress lines wait in the buffer; a failure stays
    // recorded on the stream for the check at exit.
    std::fflush(stdout);
    const TextEncoding encoding = StandardErrorEncoding();
    const MessageLanguage language = StandardErrorLanguage();
    // Into a pipe or a file, most messages are their bytes as they stand.
    if (first == nullptr && encoding != TextEncoding::WindowsConsole &&
        language == MessageLanguage::Japanese &&
        std::strchr(MessageFormat(message, encoding), '%') == nullptr) {
        WriteError(MessageFormat(message, encoding), encoding);
        return;
    }
    // Room for a path of the longest kind and the text around it.
    char text[4096 + 512];
    FormatMessage(text, sizeof text, message, encoding, language, first, second, third);
    WriteError(text, encoding);
}

void WriteDiskMessage(const Message& message, int index)
{
    char digits[12];
    std::snprintf(digits, sizeof digits, "%d", index);
    WriteMessage(message, digits);
}

void FormSystemReason(int error, TextReader reader, char* text, std::size_t room)
{
    if (room == 0) {
        return;
    }
    // The program never sets a locale: strerror is the C library's English text.
    std::snprintf(text, room, "%s", std::strerror(error));
#if defined(D88CUT_LOCALE_REASONS)
    if (reader.language != MessageLanguage::Japanese || reader.encoding != TextEncoding::Utf8) {
        return;
    }
    // The reader's locale as the environment names it, for this text alone; where it
    // is not installed, or its text would not be UTF-8, the English text stands.
    const locale_t own = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
    if (own == static_cast<locale_t>(0)) {
        return;
    }
    if (std::strcmp(nl_langinfo_l(CODESET, own), "UTF-8") == 0) {
        const char* reason = strerror_l(error, own);
        const std::size_t length = reason != nullptr ? std::strlen(reason) : 0;
        bool plain = length > 0 && length < room &&
                     d88archive::IsUtf8(reinterpret_cast<const std::uint8_t*>(reason),
                                        static_cast<std::int32_t>(length));
        for (std::size_t i = 0; plain && i < length; ++i) {
            const unsigned char byte = static_cast<unsigned char>(reason[i]);
            plain = byte >= 0x20 && byte != 0x7F;
        }
        if (plain) {
            std::memcpy(text, reason, length + 1);
        }
    }
    freelocale(own);
#else
    // No locale's text here: the Windows C runtime's reasons are English only, and the
    // error number is the runtime's, not one that the system's own messages know.
    (void)reader;
#endif
}

void WriteOpenFailure(const char* name, int error)
{
    if (!StandardErrorIsTerminal()) {
        WriteMessage(kOpenFailedMessage);
        return;
    }
    char reason[512] = "";
    if (error != 0) {
        FormSystemReason(error, StandardErrorReader(), reason, sizeof reason);
    }
    const char* separator = reason[0] != '\0' ? ": " : "";
    if (StandardErrorLanguage() == MessageLanguage::English) {
        const char* programName = ProgramName();
        PrintUtf8(stderr, "%s%scannot open %s%s%s\n", programName,
                  programName[0] != '\0' ? ": " : "", name, separator, reason);
    } else {
        WriteMessage(kOpenFailedMessage);
        PrintUtf8(stderr, "%s%s%s\n", name, separator, reason);
    }
    std::fflush(stderr);
}

void WriteUsage(const char* usage, const char* argv0, const Message* wrong, const char* argument,
                const char* synopsis)
{
    if (!StandardErrorIsTerminal()) {
        std::fprintf(stderr, usage, argv0, argv0);
        return;
    }
    if (wrong != nullptr) {
        WriteMessage(*wrong, argument);
    }
    char name[64];
    BaseName(argv0, name, sizeof name);
    char text[512];
    std::snprintf(text, sizeof text, synopsis != nullptr ? synopsis : usage, name, name);
    WriteUtf8(stderr, text);
    PrintUtf8(stderr, "Try '%s --help'.\n", name);
    std::fflush(stderr);
}

int FinishStandardOutput(int status)
{
    if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) {
        return status;
    }
    if (StandardOutputPipeClosed()) {
        return 1;
    }
    WriteMessage(kStandardOutputFailedMessage);
    return 1;
}

bool StandardOutputPipeClosed()
{
#if defined(_WIN32)
    // A pipe fails a write only once its reader has gone: on POSIX SIGPIPE ends the
    // program there without a word, and so must this.
    return GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) == FILE_TYPE_PIPE;
#else
    return false;
#endif
}

bool ChooseOwnConsole(unsigned long consoleProcesses, bool inputOnConsole, bool outputOnConsole,
                      bool errorOnConsole)
{
    return consoleProcesses == 1 && inputOnConsole && outputOnConsole && errorOnConsole;
}

bool ConsoleIsOwn()
{
#if defined(_WIN32)
    static int own = -1;  // a plain int: no guard of the C++ runtime
    if (own < 0) {
        DWORD processes[2];
        own =
            ChooseOwnConsole(GetConsoleProcessList(processes, 2), IsConsoleHandle(STD_INPUT_HANDLE),
                             IsConsoleHandle(STD_OUTPUT_HANDLE), IsConsoleHandle(STD_ERROR_HANDLE))
                ? 1
                : 0;
    }
    return own == 1;
#else
    return false;
#endif
}

void HoldOwnConsole(bool wroteFiles)
{
#if defined(_WIN32)
    if (!ConsoleIsOwn()) {
        return;
    }
    if (wroteFiles) {
        wchar_t wide[MAX_PATH + 1];
        char folder[3 * MAX_PATH + 1];
        const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, wide);
        if (length > 0 && length <= MAX_PATH && Utf16ToUtf8(wide, folder, sizeof folder) >= 0) {
            WriteMessage(kFilesWentToMessage, folder);
        }
    }
    WriteMessage(kPressEnterMessage);
    for (int ch = std::getchar(); ch != EOF && ch != '\n'; ch = std::getchar()) {
    }
#else
    (void)wroteFiles;
#endif
}
