// SPDX-License-Identifier: MIT
// Every text the tool writes. Each Japanese message stands here once as its readable
// text (UTF-8, for a UTF-8 terminal) and once as the Shift_JIS bytes that go to pipes
// and files (the disks' names in them, in the game's table of disks); a test converts
// the one into the other to keep them the same. Beside them stand the message in
// English, for a terminal whose reader reads English, and what it means, for the help,
// the manual and the web page. Literals are split where a hex escape would otherwise
// swallow the letter behind it.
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
    const char* english;   // the message on a terminal that reads English (ASCII)
    const char* meaning;   // what it means, at length, for the manual and the web page
};

// "Usage: %s [d88file] (DiskNo.)\n"
constexpr char kUsageMessage[] = "Usage: %s [d88file] (DiskNo.)\n";

// Program name for the usage line when the argument vector holds none.
constexpr char kDefaultProgramName[] = "d88cut";

// Behind the usage line on a terminal.
constexpr char kTryHelpLine[] = "Try 'd88cut --help'.\n";

// "cutting ... %s\n", one line per output file, on standard output
constexpr char kProgressLine[] = "cutting ... %s\n";

// On a terminal the English form names the image and the system's reason; the
// Japanese forms are followed by a line "IMAGE: reason".
constexpr Message kOpenFailedMessage = {
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x83I\x81[\x83v\x83\x93\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n",
    "ファイルをオープンできません.\n",
    "d88cut: cannot open %s: %s\n",
    "the image cannot be opened",
};

constexpr Message kUnreadableSectorsMessage = {
    "%s: "
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xC8\x82\xA2\x83Z\x83N\x83^"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: 読み込めないセクタがありました.\n",
    "d88cut: %s: some sectors could not be read\n",
    "some sectors could not be read; the file holds zeros in their place",
};

constexpr Message kWriteFailedMessage = {
    "%s: \x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: ファイルに書き込めません.\n",
    "d88cut: %s: cannot write the file\n",
    "the file cannot be written; whatever stood at its name is left as it was",
};

constexpr Message kErrorMarkedSectorsMessage = {
    "%s: "
    "\x83G\x83\x89\x81[\x82\xCC\x82\xA0\x82\xE9\x83Z\x83N\x83^"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: エラーのあるセクタがありました.\n",
    "d88cut: %s: some sectors are marked with a read error\n",
    "the file was cut from sectors that the image marks with a read error",
};

constexpr Message kImageReadFailedMessage = {
    "\x83"
    "C\x83\x81\x81["
    "\x83W\x82\xF0\x8D\xC5\x8C\xE3\x82\xDC\x82\xC5\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n",
    "イメージを最後まで読み込めませんでした.\n",
    "d88cut: the image could not be read to its end\n",
    "reading the image failed before its end: the disks behind the failure were not seen",
};

constexpr Message kRunReadFailedMessage = {
    "%s: \x83"
    "C\x83\x81\x81["
    "\x83W\x82\xCC\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82"
    "\xBD.\n",
    "%s: イメージの読み込みに失敗しました.\n",
    "d88cut: %s: reading the image failed\n",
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
    "d88cut: disk %s could not be read\n",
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
    "d88cut: disk %s: reading for recognition failed\n",
    "reading a signature sector of disk N of the image failed: the disk was not "
    "recognised on a guess and was skipped (with a DiskNo. its plan runs all the same)",
};

// Standard output (the progress lines, the help, the version) did not reach its
// destination in full: a full disk, a closed descriptor, a pipe that failed.
constexpr Message kStandardOutputFailedMessage = {
    "\x95W\x8F\x80\x8Fo\x97\xCD\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "標準出力に書き込めません.\n",
    "d88cut: cannot write standard output\n",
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
    char english[kLastDiskKind + 1][64];
    char meaning[kLastDiskKind + 1][48];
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
        Compose(texts.english[kind], "d88cut: the ", kDiskKinds[kind].english, " was recognised\n");
        Compose(texts.meaning[kind], "the ", kDiskKinds[kind].english, " was recognised");
    }
    return texts;
}

inline constexpr RecognitionTexts kRecognitionTexts = ComposeRecognitionTexts();

constexpr Message RecognitionMessage(int kind)
{
    return {kRecognitionTexts.shiftJis[kind], kRecognitionTexts.utf8[kind],
            kRecognitionTexts.english[kind], kRecognitionTexts.meaning[kind]};
}

// Indexed by DiskKind; row 0 is no message.
constexpr Message kRecognitionMessages[] = {
    {nullptr, nullptr, nullptr, nullptr},
    RecognitionMessage(Opening),
    RecognitionMessage(CharacterReal),
    RecognitionMessage(CharacterFantasy),
    RecognitionMessage(Map1),
    RecognitionMessage(Map2),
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

// The account of what the tool did not do, written after the run only on a terminal:
// a disk or a run of disks that was skipped (the %s is "disk 3" or "disks 3 to 63" in
// the reader's language), a file of a plan that was not written, and the pointer to
// d88info when nothing was written at all.
constexpr Message kDisksNotRecognisedMessage = {
    "%s: \x94"
    "F\x8E\xAF\x82\xC5\x82\xAB\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x94\xF2\x82\xCE\x82\xB5\x82\xDC\x82"
    "\xB5"
    "\x82\xBD.\n",
    "%s: 認識できないため飛ばしました.\n",
    "d88cut: %s: not recognised, skipped\n",
    "no signature of a game disk was found on the disk: it was skipped",
};

constexpr Message kDisksReadFailedMessage = {
    "%s: "
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xBD\x82\xBD\x82\xDF\x94\xF2"
    "\x82\xCE\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: 読み込みに失敗したため飛ばしました.\n",
    "d88cut: %s: a read failed, skipped\n",
    "reading the disk's header or a signature sector failed: the disk was skipped",
};

constexpr Message kDisksNotLookedAtMessage = {
    "%s: DiskNo. \x82\xCD\x8D\xC5\x8F\x89\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xBE\x82\xAF\x82\xF0\x8Ew\x82\xB7\x82\xBD\x82\xDF\x8C\xA9\x82\xC4\x82\xA2\x82"
    "\xDC"
    "\x82\xB9\x82\xF1.\n",
    "%s: DiskNo. は最初のディスクだけを指すため見ていません.\n",
    "d88cut: %s: not looked at, DiskNo. names the first disk only\n",
    "with a DiskNo. only the image's first disk is cut: the disks behind it were not "
    "looked at",
};

constexpr Message kFileNotOnDiskMessage = {
    "%s: \x8D\xC5\x8F\x89\x82\xCC\x83Z\x83N\x83^\x82\xAA\x83"
    "f\x83"
    "B\x83X\x83N\x82\xC9\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC"
    "\x82"
    "\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD.\n",
    "%s: 最初のセクタがディスクにないため書き込みませんでした.\n",
    "d88cut: %s: not written, its first sector is not on the disk\n",
    "the first sector of the file is not on the disk: the file was not written, and "
    "whatever stood at its name is left as it was",
};

constexpr Message kNothingWrittenMessage = {
    "\x89\xBD\x82\xE0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82"
    "\xBD. "
    "\x83"
    "C\x83\x81\x81[\x83W\x82\xCC\x93\xE0\x97"
    "e\x82\xCD d88info %s \x82\xC5\x8C\xA9\x82\xE7\x82\xEA\x82\xDC\x82\xB7.\n",
    "何も書き込みませんでした. イメージの内容は d88info %s で見られます.\n",
    "d88cut: nothing was written; 'd88info %s' shows what the image holds\n",
    "no file was written: d88info tells, disk by disk, why",
};

// The messages that only a terminal gets, for the checks that go through them all.
constexpr const Message* kTerminalMessages[] = {
    &kDisksNotRecognisedMessage, &kDisksReadFailedMessage, &kDisksNotLookedAtMessage,
    &kFileNotOnDiskMessage,      &kNothingWrittenMessage,
};

// The text of the message that a reader of `encoding` and `language` gets, a format
// with at most one %s: the English text, the Shift_JIS bytes, or the UTF-8 text for a
// UTF-8 terminal and (converted to UTF-16 on the way) for a Windows console.
const char* MessageFormat(const Message& message, TextEncoding encoding,
                          MessageLanguage language = MessageLanguage::Japanese);

// "disk 3", "disks 3 to 63", or their Japanese forms in the encoding given: the disks
// `first` to `last` of the image, counted from 0, into `text` of `room` bytes.
void FormatDiskRange(char* text, std::size_t room, int first, int last, TextEncoding encoding,
                     MessageLanguage language);

// Writes the message to standard error, in the encoding that its reader wants (see
// console/console.h), with `name` in place of its %s; null for a message without.
// Standard output is flushed first, so that where both streams lead to one pipe or
// file the message stands after the progress lines written before it.
void WriteMessage(const Message& message, const char* name = nullptr);

// Writes a message about disk `index` of the image, with the index in place of its %s.
void WriteDiskMessage(const Message& message, int index);

// Writes that the image `name` cannot be opened; on a terminal with the system's
// reason for the error number `error` (none when it is 0).
void WriteOpenFailure(const char* name, int error);

// Writes the usage line for the program `program`; on a terminal, the pointer to
// --help behind it.
void WriteUsage(const char* program);

#endif
