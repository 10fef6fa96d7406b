// SPDX-License-Identifier: MIT
// The voice of the three programs: a message in the forms that its readers want, the
// writer that picks the form for standard error's reader and names the program in
// English, the open failure, the usage line, the end of standard output, and the few
// messages that more than one program says. Each program keeps its own table of the
// rest, and sets its name once, before it says anything.
#ifndef D88CONSOLE_MESSAGES_H
#define D88CONSOLE_MESSAGES_H

#include <cstddef>

#include "console/console.h"

// A message for standard error. Its texts are formats whose only directives are %s,
// each taking the next argument, and %1$s to %3$s, each taking the one it numbers; the
// writer puts the arguments in by hand, so that no other % can do harm.
struct Message {
    const char* shiftJis;  // the bytes that pipes, files and other terminals get
    const char* utf8;      // the same text for a UTF-8 terminal or a Windows console
    const char* english;   // for a terminal that reads English (ASCII), behind "NAME: "
    const char* meaning;   // what it means, at length, for the manual and the web page
};

// A phrase of a program's own that a message takes through %s, in the same forms.
struct Phrase {
    const char* shiftJis;
    const char* utf8;
    const char* english;
};

// The phrase as that reader reads it (standard error's when none is given), as
// WriteMessage picks a message's form.
const char* PhraseText(const Phrase& phrase, TextReader reader);
const char* PhraseText(const Phrase& phrase);

// The text of the message that a reader of `encoding` and `language` gets, a format:
// the English text, the Shift_JIS bytes, or the UTF-8 text for a UTF-8 terminal and
// (converted to UTF-16 on the way) for a Windows console.
const char* MessageFormat(const Message& message, TextEncoding encoding,
                          MessageLanguage language = MessageLanguage::Japanese);

// The message as that reader reads it, its arguments in place, into `text` of `room`
// bytes (cut short if need be); in English behind the program's name and ": ". A
// missing argument puts nothing.
// Returns the length.
std::size_t FormatMessage(char* text, std::size_t room, const Message& message,
                          TextEncoding encoding, MessageLanguage language,
                          const char* first = nullptr, const char* second = nullptr,
                          const char* third = nullptr);

// Writes the message to standard error as its reader wants it (see console/console.h),
// with the arguments in place. Standard output is flushed first, so that where both
// streams lead to one pipe or file the message stands after the lines written before it.
void WriteMessage(const Message& message, const char* first = nullptr, const char* second = nullptr,
                  const char* third = nullptr);

// Writes a message about disk `index` of the image, with the index in place of its %s.
void WriteDiskMessage(const Message& message, int index);

// The system's reason for the error number `error` as that reader reads it, into
// `text` of `room` bytes: for a Japanese reader of a UTF-8 terminal the C library's
// text under the reader's own locale (Japanese where the system has its translation),
// when that locale is installed and its text is UTF-8; the C library's English text
// for every other reader and wherever the locale fails. Never empty for a known error.
void FormSystemReason(int error, TextReader reader, char* text, std::size_t room);

// Writes that the image `name` cannot be opened; on a terminal with the system's
// reason for the error number `error` (none when it is 0).
// The reason is FormSystemReason's for standard error's reader.
void WriteOpenFailure(const char* name, int error);

// Writes the program's usage text, a format with the program in each %s: into a pipe
// or a file as ever, the program as `argv0` gives it; on a terminal first what was
// wrong (`wrong` with `argument`, when given), then the usage with the program's base
// name, then "Try 'NAME --help'.". A program whose synopsis has grown since its usage
// line was fixed gives it as `synopsis`, the text that its help begins with too: a
// terminal reads it in place of `usage`.
void WriteUsage(const char* usage, const char* argv0, const Message* wrong = nullptr,
                const char* argument = nullptr, const char* synopsis = nullptr);

// The exit status once standard output has reached its destination in full: what
// stdio holds is written now; a write that failed on the way (a full disk, a closed
// descriptor) makes it 1, with kStandardOutputFailedMessage, except a pipe that its
// reader closed on Windows, which ends the program with 1 and no word, as SIGPIPE
// does elsewhere.
int FinishStandardOutput(int status);

// True on Windows when standard output is a pipe, where a failed write means that the
// pipe's reader has gone: a program then ends with status 1 and no message. Always
// false elsewhere, where SIGPIPE ends the program first.
bool StandardOutputPipeClosed();

// True when the program's console is its own, which Windows opened for it alone and
// closes as it ends (started from Explorer, or images dropped on it) and all three
// streams are on it; never on other platforms. Decided once.
bool ConsoleIsOwn();

// The choice that ConsoleIsOwn makes, given its inputs: the processes attached to the
// console, and whether each standard stream is the console.
bool ChooseOwnConsole(unsigned long consoleProcesses, bool inputOnConsole, bool outputOnConsole,
                      bool errorOnConsole);

// On a console of its own: says which folder the program wrote into (with
// `wroteFiles`), and waits for Enter before the window closes. Nothing elsewhere.
void HoldOwnConsole(bool wroteFiles);

// The messages that more than one program says. Literals are split where a hex
// escape would otherwise swallow the letter behind it.

// On a terminal WriteOpenFailure says the image's name and the system's reason: in
// English "cannot open NAME: REASON", behind the Japanese forms a line "NAME: REASON".
inline constexpr Message kOpenFailedMessage = {
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n",
    "ファイルをオープンできません.\n",
    "cannot open the image\n",
    "the image cannot be opened",
};

// Standard output (the progress lines, the help, the version) did not reach its
// destination in full: a full disk, a closed descriptor, a pipe that failed.
inline constexpr Message kStandardOutputFailedMessage = {
    "\x95W\x8F\x80\x8Fo\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "標準出力に書き込めません.\n",
    "cannot write standard output\n",
    "standard output cannot be written",
};

inline constexpr Message kImageReadFailedMessage = {
    "\x83"
    "C\x83\x81\x81["
    "\x83W\x82\xF0\x8D\xC5\x8C\xE3\x82\xDC\x82\xC5\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n",
    "イメージを最後まで読み込めませんでした.\n",
    "the image could not be read to its end\n",
    "reading the image failed before its end: the disks behind the failure were not seen",
};

inline constexpr Message kRunReadFailedMessage = {
    "%s: \x83"
    "C\x83\x81\x81["
    "\x83W\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82"
    "\xBD.\n",
    "%s: イメージの読み込みに失敗しました.\n",
    "%s: reading the image failed\n",
    "reading the image failed in the file's sectors: the file was not written, and "
    "whatever stood at its name is left as it was",
};

inline constexpr Message kDiskReadFailedMessage = {
    "\x83"
    "f\x83"
    "B\x83X\x83N%"
    "s\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n",
    "ディスク%sを読み込めませんでした.\n",
    "disk %s could not be read\n",
    "reading the header of disk N of the image (counted from 0, as d88info shows it) "
    "failed: the disk was skipped",
};

inline constexpr Message kProbeReadFailedMessage = {
    "\x83"
    "f\x83"
    "B\x83X\x83N%s: "
    "\x8E\xAF\x95\xCA\x82\xCC\x82\xBD\x82\xDF\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E"
    "\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "ディスク%s: 識別のための読み込みに失敗しました.\n",
    "disk %s: reading for recognition failed\n",
    "reading a signature sector of disk N of the image failed: the disk was not "
    "recognised on a guess and was skipped (with a DiskNo. its plan runs all the same)",
};

// On a terminal, before the usage line: what was wrong with the command line; the
// DiskNo. as given in place of %s.
inline constexpr Message kNoImageMessage = {
    "\x83"
    "C\x83\x81\x81["
    "\x83W\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "イメージが指定されていません.\n",
    "no image named\n",
    "the command line names no image",
};

inline constexpr Message kBadDiskNoMessage = {
    "DiskNo. \x82\xCD 1 \x82\xA9\x82\xE7 6 \x82\xC5\x82\xB7 (%s "
    "\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82"
    "\xB9\x82\xF1).\n",
    "DiskNo. は 1 から 6 です (%s ではありません).\n",
    "DiskNo. must be 1 to 6, not %s\n",
    "the DiskNo. is none of the game's disks, 1 to 6 (only its first character counts)",
};

inline constexpr Message kFilesWentToMessage = {
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xCD %s \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD.\n",
    "ファイルは %s に書き込みました.\n",
    "the files went to %s\n",
    "the folder that the files were written into, before a window of its own closes",
};

inline constexpr Message kPressEnterMessage = {
    "Enter \x83L\x81[\x82\xF0\x89\x9F\x82\xB7\x82\xC6\x82\xB1\x82\xCC\x83"
    "E\x83"
    "B\x83\x93\x83h\x83"
    "E\x82\xF0\x95\xC2\x82\xB6\x82\xDC\x82\xB7.\n",
    "Enter キーを押すとこのウィンドウを閉じます.\n",
    "press Enter to close this window\n",
    "the window is the program's own: it stays open until Enter is pressed",
};

inline constexpr const Message* kSharedMessages[] = {
    &kOpenFailedMessage,    &kStandardOutputFailedMessage, &kImageReadFailedMessage,
    &kRunReadFailedMessage, &kDiskReadFailedMessage,       &kProbeReadFailedMessage,
    &kFilesWentToMessage,   &kPressEnterMessage,
};

#endif
