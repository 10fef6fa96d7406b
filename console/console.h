// SPDX-License-Identifier: MIT
// Text for people, and what differs between the platforms in it: which encoding a
// reader of standard error wants, how UTF-8 text reaches a Windows console whatever
// its code page, Shift_JIS decoded by the platform's converter, and the command line
// taken as UTF-8 on Windows. Programs that read the tools' output through a pipe or a
// file get the same bytes as ever.
#ifndef D88CONSOLE_CONSOLE_H
#define D88CONSOLE_CONSOLE_H

#include <cstddef>
#include <cstdio>

enum class TextEncoding {
    ShiftJis,        // the bytes as they are: pipes, files, terminals of other encodings
    Utf8,            // a POSIX terminal whose locale's character set is UTF-8
    WindowsConsole,  // a Windows console: UTF-16 through WriteConsoleW
};

// True when the locale, the first non-empty of LC_ALL, LC_CTYPE and LANG, names UTF-8
// as its character set: the part after the dot (up to an @modifier) is "UTF-8" or
// "utf8" in any case. Null and empty values are skipped.
bool LocaleIsUtf8(const char* lcAll, const char* lcCtype, const char* lang);

// The encoding for a stream that is (or is not) a terminal, under that locale; the
// choice that TextEncodingOf makes, given its inputs.
TextEncoding ChooseTextEncoding(bool terminal, const char* lcAll, const char* lcCtype,
                                const char* lang);

// The encoding for a Windows stream that is (or is not) a console, that is, whose
// handle GetConsoleMode accepts: UTF-16 for a console, the bytes as they are for a
// pipe or a file.
TextEncoding ChooseWindowsTextEncoding(bool console);

// The language of the messages that a person reads on a terminal.
enum class MessageLanguage {
    Japanese,  // the tool's own messages; into pipes and files always
    English,
};

// The language for a terminal under these variables. The locale is the first
// non-empty of LC_ALL, LC_MESSAGES and LANG; when it is set and is neither C nor POSIX
// (with or without a character set) and LANGUAGE is not empty, the first entry of
// LANGUAGE (a list parted by colons) decides, otherwise the locale does. Japanese when
// the deciding value begins with "ja", English for every other value and for none.
MessageLanguage ChooseMessageLanguage(const char* lcAll, const char* lcMessages, const char* lang,
                                      const char* language);

// The language for a Windows console under the user's UI language (a LANGID, as
// GetUserDefaultUILanguage gives it): Japanese when its primary language is Japanese.
MessageLanguage ChooseWindowsMessageLanguage(unsigned int uiLanguage);

// Who reads a stream of text for people: the encoding and the language it wants.
struct TextReader {
    TextEncoding encoding;
    MessageLanguage language;
};

// The encoding that standard error (or standard output) wants, decided at the first
// call for each and kept for the process: one terminal check, no more.
TextEncoding StandardErrorEncoding();
TextEncoding StandardOutputEncoding();

// True when standard error is a terminal or a Windows console, that is, a person
// reads it; decided with its encoding, at no further cost.
bool StandardErrorIsTerminal();

// The language of standard error's messages: Japanese into a pipe or a file, on a
// terminal the one that ChooseMessageLanguage (on Windows ChooseWindowsMessageLanguage)
// picks; decided with its encoding.
MessageLanguage StandardErrorLanguage();

// Standard error's reader: its encoding and its language.
TextReader StandardErrorReader();

// Writes UTF-8 text to standard output or standard error: on a Windows console as
// UTF-16 through WriteConsoleW, everywhere else as the bytes they are.
void WriteUtf8(std::FILE* stream, const char* text);

// printf through WriteUtf8; on a Windows console, text longer than 4,095 bytes is cut.
#if defined(__GNUC__)
__attribute__((format(printf, 2, 3)))
#endif
void PrintUtf8(std::FILE* stream, const char* format, ...);

// UTF-16 text to UTF-8: the code units of `text` (each wchar_t holds one, as on
// Windows), up to its null, into `out`, which gets a null at the end. A surrogate
// without its partner is written in the three-byte form of its own value, which no
// strict UTF-8 decoder accepts, so that a name holding one stays a name that cannot
// be opened rather than becoming the name of another file. Returns the bytes written
// before the null, or -1 when they and the null do not fit in `size`.
std::ptrdiff_t Utf16ToUtf8(const wchar_t* text, char* out, std::size_t size);

// The argument vector of wmain (UTF-16) as the UTF-8 argument vector of main, with a
// null after the last argument, in one block that lives as long as the process; null
// when no memory is left or an argument is missing.
char** Utf8ArgumentVector(int argc, wchar_t** wideArgv);

// The longest Shift_JIS text that ShiftJisToUtf8 takes, in bytes: as long as an archive
// entry's name is kept (d88archive::kMaxNameBytes), which is longer than any disk name.
constexpr std::size_t kMaxShiftJisBytes = 1024;

// Shift_JIS `bytes` (up to their null, at most kMaxShiftJisBytes of them) as UTF-8 in
// `text`, which has room for `room` bytes with the null: by the browser's decoder in
// the web page, code page 932 on Windows, iconv (CP932, else SHIFT_JIS) elsewhere.
// False when the bytes are not valid Shift_JIS as a whole, or the text does not fit.
bool ShiftJisToUtf8(const char* bytes, char* text, std::size_t room);

// The program's name, as its English messages begin with it ("d88cut: ..."): set once,
// at the program's entry point, before it says anything. Empty until then.
void SetProgramName(const char* name);
const char* ProgramName();

// The last part of a path, the program's name as a person types it: behind the last
// '/' (on Windows also '\'), without a Windows ".exe".
void BaseName(const char* path, char* name, std::size_t room);

// Names the program, for its messages (console/messages.h), after the base name of
// the path that it was run by, until the program names itself; nothing for null.
void NameProgramAfter(const char* path);

// Runs a program's `run(argc, argv)` on the UTF-8 form of wmain's UTF-16 arguments,
// named after its first; 1 when they cannot be converted.
int RunWithUtf8Arguments(int argc, wchar_t** wideArgv, int (*run)(int argc, char** argv));

// The entry point of a program whose body is `run(argc, argv)` with UTF-8 arguments,
// named after the path it was run by.
// On Windows it is wmain, so that an image may have any name whatever the ANSI code
// page (the programs link with -municode); elsewhere plain main.
#if defined(_WIN32)
#define D88CUT_MAIN(run)                                  \
    int wmain(int argc, wchar_t** wideArgv)               \
    {                                                     \
        return RunWithUtf8Arguments(argc, wideArgv, run); \
    }
#else
#define D88CUT_MAIN(run)                                \
    int main(int argc, char** argv)                     \
    {                                                   \
        NameProgramAfter(argc > 0 ? argv[0] : nullptr); \
        return run(argc, argv);                         \
    }
#endif

#endif
