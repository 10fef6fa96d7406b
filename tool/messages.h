// SPDX-License-Identifier: MIT
// Every text the tool writes. Each Japanese message stands here once as its readable
// text (UTF-8, for a UTF-8 terminal) and once as the Shift_JIS bytes that go to pipes
// and files (the disks' names in them, in the game's table of disks); a test converts
// the one into the other to keep them the same. Literals
// are split where a hex escape would otherwise swallow the letter behind it.
#ifndef D88CUT_MESSAGES_H
#define D88CUT_MESSAGES_H

#include <cstddef>
#include <initializer_list>

#include "console/console.h"
#include "game/disk_kind.h"

// A message for standard error: a format with at most one %s (a file name).
struct Message {
    const char* shiftJis;  // the bytes that pipes, files and other terminals get
    const char* utf8;      // the same text for a UTF-8 terminal or a Windows console
    const char* english;   // what it says, for the help text and the manual
};

// "Usage: %s [d88file] (DiskNo.)\n"
constexpr char kUsageMessage[] = "Usage: %s [d88file] (DiskNo.)\n";

// Program name for the usage line when the argument vector holds none.
constexpr char kDefaultProgramName[] = "d88cut";

// "cutting ... %s\n", one line per output file, on standard output
constexpr char kProgressLine[] = "cutting ... %s\n";

constexpr Message kOpenFailedMessage = {
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n",
    "ファイルをオープンできません.\n",
    "the image cannot be opened",
};

constexpr Message kUnreadableSectorsMessage = {
    "%s: "
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xC8\x82\xA2\x83Z\x83N\x83^"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: 読み込めないセクタがありました.\n",
    "some sectors could not be read; the file holds zeros in their place",
};

constexpr Message kWriteFailedMessage = {
    "%s: \x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: ファイルに書き込めません.\n",
    "the file cannot be written; whatever stood at its name is left as it was",
};

constexpr Message kErrorMarkedSectorsMessage = {
    "%s: "
    "\x83G\x83\x89\x81[\x82\xCC\x82\xA0\x82\xE9\x83Z\x83N\x83^"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: エラーのあるセクタがありました.\n",
    "the file was cut from sectors that the image marks with a read error",
};

constexpr Message kImageReadFailedMessage = {
    "\x83"
    "C\x83\x81\x81["
    "\x83W\x82\xF0\x8D\xC5\x8C\xE3\x82\xDC\x82\xC5\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n",
    "イメージを最後まで読み込めませんでした.\n",
    "reading the image failed before its end: the disks behind the failure were not seen",
};

constexpr Message kRunReadFailedMessage = {
    "%s: \x83"
    "C\x83\x81\x81["
    "\x83W\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82"
    "\xBD.\n",
    "%s: イメージの読み込みに失敗しました.\n",
    "reading the image failed in the file's sectors: the file was not written, and "
    "whatever stood at its name is left as it was",
};

// The disk is named by its place in the image, counted from 0 as d88info shows it.
constexpr Message kDiskReadFailedMessage = {
    "\x83"
    "f\x83"
    "B\x83X\x83N%"
    "s\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n",
    "ディスク%sを読み込めませんでした.\n",
    "reading the header of disk N of the image (counted from 0, as d88info shows it) "
    "failed: the disk was skipped",
};

constexpr Message kProbeReadFailedMessage = {
    "\x83"
    "f\x83"
    "B\x83X\x83N%s: "
    "\x8E\xAF\x95\xCA\x82\xCC\x82\xBD\x82\xDF\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E"
    "\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "ディスク%s: 識別のための読み込みに失敗しました.\n",
    "reading a signature sector of disk N of the image failed: the disk was not "
    "recognised on a guess and was skipped (with a DiskNo. its plan runs all the same)",
};

// Standard output (the progress lines, the help, the version) did not reach its
// destination in full: a full disk, a closed descriptor, a pipe that failed.
constexpr Message kStandardOutputFailedMessage = {
    "\x95W\x8F\x80\x8Fo\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "標準出力に書き込めません.\n",
    "standard output cannot be written",
};

// The recognition message of each disk: the disk's Japanese name from the game's
// table, then "を認識しました.", composed when the program is compiled.
constexpr char kRecognisedShiftJis[] =
    "\x82\xF0\x94"
    "F\x8E\xAF\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n";
constexpr char kRecognisedUtf8[] = "を認識しました.\n";

struct RecognitionTexts {
    char shiftJis[kLastDiskKind + 1][48];
    char utf8[kLastDiskKind + 1][64];
    char english[kLastDiskKind + 1][48];
};

// The three parts one after the other into `text`; a text longer than its room stops
// the compilation.
template <std::size_t room>
constexpr void Compose(char (&text)[room], const char* first, const char* second, const char* third)
{
    std::size_t length = 0;
    for (const char* part : {first, second, third}) {
        for (; *part != '\0'; ++part) {
            text[length++] = *part;
        }
    }
    text[length] = '\0';
}

constexpr RecognitionTexts ComposeRecognitionTexts()
{
    RecognitionTexts texts = {};
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        Compose(texts.shiftJis[kind], "", kDiskKinds[kind].shiftJis, kRecognisedShiftJis);
        Compose(texts.utf8[kind], "", kDiskKinds[kind].utf8, kRecognisedUtf8);
        Compose(texts.english[kind], "the ", kDiskKinds[kind].english, " was recognised");
    }
    return texts;
}

inline constexpr RecognitionTexts kRecognitionTexts = ComposeRecognitionTexts();

constexpr Message RecognitionMessage(int kind)
{
    return {kRecognitionTexts.shiftJis[kind], kRecognitionTexts.utf8[kind],
            kRecognitionTexts.english[kind]};
}

// Indexed by DiskKind; row 0 is no message.
constexpr Message kRecognitionMessages[] = {
    {nullptr, nullptr, nullptr},       RecognitionMessage(Opening),
    RecognitionMessage(CharacterReal), RecognitionMessage(CharacterFantasy),
    RecognitionMessage(Map1),          RecognitionMessage(Map2),
    RecognitionMessage(Map3),
};

// Every message for standard error, for the checks that go through them all.
constexpr const Message* kAllMessages[] = {
    &kOpenFailedMessage,
    &kUnreadableSectorsMessage,
    &kWriteFailedMessage,
    &kErrorMarkedSectorsMessage,
    &kImageReadFailedMessage,
    &kRunReadFailedMessage,
    &kDiskReadFailedMessage,
    &kProbeReadFailedMessage,
    &kStandardOutputFailedMessage,
    &kRecognitionMessages[Opening],
    &kRecognitionMessages[CharacterReal],
    &kRecognitionMessages[CharacterFantasy],
    &kRecognitionMessages[Map1],
    &kRecognitionMessages[Map2],
    &kRecognitionMessages[Map3],
};

// The text of the message that a reader of `encoding` gets, a format with at most one
// %s: the Shift_JIS bytes, or the UTF-8 text for a UTF-8 terminal and (converted to
// UTF-16 on the way) for a Windows console.
const char* MessageFormat(const Message& message, TextEncoding encoding);

// Writes the message to standard error, in the encoding that its reader wants (see
// console/console.h), with `name` in place of its %s; null for a message without.
// Standard output is flushed first, so that where both streams lead to one pipe or
// file the message stands after the progress lines written before it.
void WriteMessage(const Message& message, const char* name = nullptr);

// Writes a message about disk `index` of the image, with the index in place of its %s.
void WriteDiskMessage(const Message& message, int index);

#endif
