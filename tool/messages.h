// SPDX-License-Identifier: MIT
// Every text of d88cut's own; the messages that it shares with the other programs, and
// the writer, are console/messages.h's. Each Japanese message stands here once as its
// readable text (UTF-8, for a UTF-8 terminal) and once as the Shift_JIS bytes that go
// to pipes and files (the disks' names in them, in the game's table of disks); a test
// converts the one into the other to keep them the same. Beside them stand the message
// in English, for a terminal whose reader reads English (the writer puts "d88cut: "
// before it), and what it means, for the help, the manual and the web page. Literals
// are split where a hex escape would otherwise swallow the letter behind it.
#ifndef D88CUT_MESSAGES_H
#define D88CUT_MESSAGES_H

#include <cstddef>
#include <initializer_list>

#include "console/archive_messages.h"
#include "console/command_line.h"
#include "console/messages.h"
#include "game/disk_kind.h"

// "Usage: %s [d88file] (DiskNo.)\n", into pipes and files as it has always been.
constexpr char kUsageMessage[] = "Usage: %s [d88file] (DiskNo.)\n";

// The synopsis, which the help begins with and a terminal reads in place of the usage
// line; the program in each %s.
constexpr char kSynopsis[] =
    "Usage: %s [--] d88file [DiskNo.]\n"
    "       %s --help | -h | --version\n";

// The program's name: its English messages begin with it, and the usage line names it
// so when the argument vector holds none.
constexpr char kDefaultProgramName[] = "d88cut";

// Behind the usage line on a terminal, as the usage writer forms it for d88cut.
constexpr char kTryHelpLine[] = "Try 'd88cut --help'.\n";

// On a terminal, before the usage line: what was wrong with the command line (and
// the shared kNoImageMessage and kBadDiskNoMessage).

constexpr Message kTooManyArgumentsMessage = {
    "\x88\xF8\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7: \x83"
    "C\x83\x81\x81[\x83W\x82\xCD"
    "1\x82\xC2\x82\xB8\x82\xC2, DiskNo. \x82\xCD"
    "1\x82\xC2\x82\xDC\x82\xC5\x82\xC5\x82\xB7.\n",
    "引数が多すぎます: イメージは1つずつ, DiskNo. は1つまでです.\n",
    "too many arguments: one image at a time, and at most a DiskNo.\n",
    "the command line names more than one image and a DiskNo.",
};

// An option that d88cut does not take, where another program takes it.
constexpr Message kTakesNoOptionsMessage = {
    "d88cut \x82\xCC\x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD --help \x82\xC6 --version "
    "\x82\xBE\x82\xAF\x82\xC5\x82\xB7. \x83\x8C\x83|\x81[\x83g\x82\xCD `d88info --json` "
    "\x82\xC5\x8Fo\x82\xB9\x82\xDC\x82\xB7.\n",
    "d88cut のオプションは --help と --version だけです. レポートは `d88info --json` で出せます.\n",
    "takes no options but --help and --version; for a report, `d88info --json`\n",
    "the command line holds an option of another program: d88cut takes none but --help and "
    "--version, and d88info gives the report",
};

// On a console of its own, after the usage line: the images dropped on the program
// came as more arguments than it takes.
constexpr Message kDroppedSeveralMessage = {
    "\x83"
    "C\x83\x81\x81[\x83W\x82\xAA\x95\xA1\x90\x94\x93n\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD: "
    "1\x89\xF1\x82\xC9\x90\xD8\x82\xE8\x8Fo\x82\xB7\x82\xCC\x82\xCD"
    "1\x82\xC2\x82\xBE\x82\xAF\x82\xC5\x82\xB7. 1\x82\xC2\x82\xB8\x82\xC2\x83h\x83\x8D\x83"
    "b\x83v\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "イメージが複数渡されました: 1回に切り出すのは1つだけです. 1つずつドロップしてください.\n",
    "several images were given, and one image is cut at a time: drop them one by one\n",
    "several images were dropped on the program at once: nothing was cut; drop one image at "
    "a time",
};

// "cutting ... %s\n", one line per output file, on standard output
constexpr char kProgressLine[] = "cutting ... %s\n";

constexpr Message kUnreadableSectorsMessage = {
    "%s: "
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xC8\x82\xA2\x83Z\x83N\x83^"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: 読み込めないセクタがありました.\n",
    "%s: some sectors could not be read\n",
    "some sectors could not be read; the file holds zeros in their place",
};

constexpr Message kWriteFailedMessage = {
    "%s: \x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: ファイルに書き込めません.\n",
    "%s: cannot write the file\n",
    "the file cannot be written; whatever stood at its name is left as it was",
};

constexpr Message kErrorMarkedSectorsMessage = {
    "%s: "
    "\x83G\x83\x89\x81[\x82\xCC\x82\xA0\x82\xE9\x83Z\x83N\x83^"
    "\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: エラーのあるセクタがありました.\n",
    "%s: some sectors are marked with a read error\n",
    "the file was cut from sectors that the image marks with a read error",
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

// The parts one after the other into `text`; a text longer than its room stops the
// compilation.
template <std::size_t room>
constexpr void Compose(char (&text)[room], std::initializer_list<const char*> parts)
{
    std::size_t length = 0;
    for (const char* part : parts) {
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
        Compose(texts.shiftJis[kind], {kDiskKinds[kind].shiftJis, kRecognisedShiftJis});
        Compose(texts.utf8[kind], {kDiskKinds[kind].utf8, kRecognisedUtf8});
        Compose(texts.english[kind], {"the ", kDiskKinds[kind].english, " was recognised\n"});
        Compose(texts.meaning[kind], {"the ", kDiskKinds[kind].english, " was recognised"});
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

// An archive's messages of d88cut's own (those that d88put says too stand in
// console/archive_messages.h): the archive's name, then an entry's name.
constexpr Message kArchiveInArchiveMessage = {
    "%s: %s: \x83"
    "A\x81[\x83J\x83"
    "C\x83u\x82\xCC\x92\x86\x82\xCC\x83"
    "A\x81[\x83J\x83"
    "C\x83u (%s) \x82\xCD\x8AJ\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: %s: アーカイブの中のアーカイブ (%s) は開きません.\n",
    "%s: %s: an archive in the archive (%s), not opened\n",
    "an entry of the archive is itself an archive: it is listed, not opened; extract it first and "
    "name it",
};

constexpr Message kRecoveredListingMessage = {
    "%s: \x92\x86\x89\x9B\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x82\xAA\x82\xC8\x82\xA2\x82\xBD\x82\xDF, "
    "\x83\x8D\x81[\x83J\x83\x8B\x83w\x83"
    "b\x83_\x82\xA9\x82\xE7%"
    "s\x8C\xC2\x82\xCC\x83G\x83\x93\x83g\x83\x8A\x82\xF0\x93\xC7\x82\xDD\x82\xDC\x82\xB5\x82\xBD."
    "\n",
    "%s: 中央ディレクトリがないため, ローカルヘッダから%s個のエントリを読みました.\n",
    "%s: the central directory is missing or cut off; %s entries were read from the local "
    "headers\n",
    "the zip's central directory is missing or cut off (a download cut short): the entries were "
    "found from their local headers, as far as they go",
};

// The same for one entry: in Japanese the same bytes as the count 1 gives above.
constexpr Message kRecoveredOneEntryMessage = {
    "%s: \x92\x86\x89\x9B\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x82\xAA\x82\xC8\x82\xA2\x82\xBD\x82\xDF, "
    "\x83\x8D\x81[\x83J\x83\x8B\x83w\x83"
    "b\x83_\x82\xA9\x82\xE7"
    "1\x8C\xC2\x82\xCC\x83G\x83\x93\x83g\x83\x8A\x82\xF0\x93\xC7\x82\xDD\x82\xDC\x82\xB5\x82\xBD."
    "\n",
    "%s: 中央ディレクトリがないため, ローカルヘッダから1個のエントリを読みました.\n",
    "%s: the central directory is missing or cut off; 1 entry was read from the local "
    "headers\n",
    "the zip's central directory is missing or cut off (a download cut short): the one entry was "
    "found from its local header",
};

constexpr Message kListingCutShortMessage = {
    "%s: \x83"
    "A\x81[\x83J\x83"
    "C\x83u\x82\xCD\x93r\x92\x86\x82\xC5\x8FI\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7.\n",
    "%s: アーカイブは途中で終わっています.\n",
    "%s: the archive ends before its last entry\n",
    "the archive's entries stop before the file does, or the file ends inside them: the entries "
    "listed before were read",
};

constexpr Message kNoImageInArchiveMessage = {
    "%s: D88 \x83"
    "C\x83\x81\x81[\x83W\x82\xAA\x93\xFC\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: D88 イメージが入っていません.\n",
    "%s: holds no D88 image\n",
    "no entry of the archive is a D88 image: nothing was cut",
};

constexpr Message kEntryCapMessage = {
    "%s: \x83G\x83\x93\x83g\x83\x8A\x82\xAA 16384 "
    "\x8C\xC2\x82\xF0\x92\xB4\x82\xA6\x82\xE9\x82\xBD\x82\xDF, "
    "\x82\xBB\x82\xCC\x90\xE6\x82\xCD\x93\xC7\x82\xF1\x82\xC5\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: エントリが 16384 個を超えるため, その先は読んでいません.\n",
    "%s: more than 16384 entries; those behind were not read\n",
    "an archive's listing holds its first 16,384 entries (a zip's central records, a .tar.gz's "
    "members): those behind were not read, the exit status is 1",
};

constexpr Message kNoImageReadMessage = {
    "%s: D88 \x83"
    "C\x83\x81\x81[\x83W\x82\xCD\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD "
    "(\x93"
    "\xC7\x82\xDF\x82\xC8\x82\xA2\x83G\x83\x93\x83g\x83\x8A\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7"
    ").\n",
    "%s: D88 イメージは読めませんでした (読めないエントリがあります).\n",
    "%s: no D88 image could be read; some entries could not be read\n",
    "no entry of the archive that could be read is a D88 image, and some could not be read (said "
    "above): the image may be among them; nothing was cut",
};

constexpr Message kEntryOverBudgetMessage = {
    "%s: %s: \x82\xB1\x82\xCC\x91O\x82\xCC\x83"
    "C\x83\x81\x81[\x83W\x82\xC5\x83"
    "f\x83"
    "B\x83X\x83N\x82\xAA 64 "
    "\x96\x87\x82\xC9\x82\xC8\x82\xC1\x82\xBD\x82\xBD\x82\xDF\x8C\xA9\x82\xC4\x82"
    "\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: %s: この前のイメージでディスクが 64 枚になったため見ていません.\n",
    "%s: %s: not looked at, the images before it hold 64 disks\n",
    "an archive's images count toward one budget of 64 disks, as the disks of one plain image do: "
    "the images behind the 64th disk were not cut",
};

constexpr Message kEntryNameMessage = {
    "%s: %s\n",
    "%s: %s\n",
    "%s: %s\n",
    "on a terminal, before what each image of an archive gave: the archive and the entry",
};

constexpr Message kImagesNotLookedAtMessage = {
    "%s: DiskNo. \x82\xCD\x8D\xC5\x8F\x89\x82\xCC\x83"
    "C\x83\x81\x81[\x83W\x82\xCC\x8D\xC5\x8F\x89\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xBE\x82\xAF\x82\xF0\x8Ew\x82\xB7\x82\xBD\x82\xDF\x8C\xA9\x82\xC4\x82\xA2\x82"
    "\xDC\x82\xB9\x82\xF1.\n",
    "%s: DiskNo. は最初のイメージの最初のディスクだけを指すため見ていません.\n",
    "%s: not looked at, DiskNo. names the first disk of the first image only\n",
    "with a DiskNo. only the first disk of the archive's first image is cut: the images behind it "
    "were not looked at",
};

// The file and the name it was kept under: "CHR2B" and "CHR2B.kept-1". Said into pipes
// too: it is new, and only a folder with a record of its cut, or files that differ
// from what the run writes, meet it.
constexpr Message kKeptMessage = {
    "%s: "
    "\x82\xDC\x82\xBE\x8F\x91\x82\xAB\x96\xDF\x82\xB5\x82\xC4\x82\xA2\x82\xC8\x82\xA2\x95\xD2\x8FW"
    "\x82\xF0 %s \x82\xC6\x82\xB5\x82\xC4\x8E"
    "c\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: まだ書き戻していない編集を %s として残しました.\n",
    "%s: an edit not yet put was kept as %s\n",
    "NAME differed from what was last cut or put in this folder (an edit not yet put, or a "
    "file from elsewhere): it was renamed NAME.kept-N, the first such name that is free, "
    "before the new file took its name; rename it back to put it",
};

// The record's name in place of %s.
constexpr Message kRecordDamagedMessage = {
    "%s "
    "\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xBD\x82\xDF\x8Eg\x82\xA2\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD. "
    "\x90\xD8\x82\xE8\x8Fo\x82\xB5\x82\xBD\x82\xE0\x82\xCC\x82\xC6"
    "\x88\xE1\x82\xA4\x83t\x83@\x83"
    "C\x83\x8B\x82\xCD\x82\xB7\x82\xD7\x82\xC4\x95\xCA\x96\xBC\x82\xC5\x8E"
    "c\x82\xB5\x82\xDC\x82\xB7.\n",
    "%s が壊れているため使いませんでした. 切り出したものと違うファイルはすべて別名で残します.\n",
    "%s is damaged and was not used: each file that differs from the cut is kept beside\n",
    "the folder's record of what was last cut or put there cannot be read as one: nothing of it "
    "is trusted, every file that differs from what the run writes is kept under a new name, "
    "and the run writes a new record",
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
    &kEntryDamagedMessage,
    &kEntryEncryptedMessage,
    &kEntryMethodMessage,
    &kArchiveInArchiveMessage,
    &kRecoveredListingMessage,
    &kRecoveredOneEntryMessage,
    &kListingCutShortMessage,
    &kNoImageInArchiveMessage,
    &kNoImageReadMessage,
    &kEntryOverBudgetMessage,
    &kEntryCapMessage,
    &kOtherArchiveMessage,
    &kOtherDiskImageMessage,
    &kKeptMessage,
    &kRecordDamagedMessage,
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
    "%s: not recognised, skipped\n",
    "no signature of a game disk was found on the disk: it was skipped",
};

constexpr Message kDisksReadFailedMessage = {
    "%s: "
    "\x93\xC7\x82\xDD\x8D\x9E\x82\xDD\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xBD\x82\xBD\x82\xDF\x94\xF2"
    "\x82\xCE\x82\xB5\x82\xDC\x82\xB5\x82\xBD.\n",
    "%s: 読み込みに失敗したため飛ばしました.\n",
    "%s: a read failed, skipped\n",
    "reading the disk's header or a signature sector failed: the disk was skipped",
};

constexpr Message kDisksNotLookedAtMessage = {
    "%s: DiskNo. \x82\xCD\x8D\xC5\x8F\x89\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xBE\x82\xAF\x82\xF0\x8Ew\x82\xB7\x82\xBD\x82\xDF\x8C\xA9\x82\xC4\x82\xA2\x82"
    "\xDC"
    "\x82\xB9\x82\xF1.\n",
    "%s: DiskNo. は最初のディスクだけを指すため見ていません.\n",
    "%s: not looked at, DiskNo. names the first disk only\n",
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
    "%s: not written, its first sector is not on the disk\n",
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
    "nothing was written; 'd88info %s' shows what the image holds\n",
    "no file was written: d88info tells, disk by disk, why",
};

// Under a DiskNo., in place of the recognition message on a terminal: the first disk
// was taken as the DiskNo.'s kind, whatever its signatures say. "最初のディスクを",
// the disk's name, "として扱いました (DiskNo. N).", composed when the program is
// compiled.
constexpr char kFirstDiskShiftJis[] =
    "\x8D\xC5\x8F\x89\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xF0";
constexpr char kTakenAsShiftJis[] =
    "\x82\xC6\x82\xB5\x82\xC4\x88\xB5\x82\xA2\x82\xDC\x82\xB5\x82\xBD (DiskNo. ";

struct TakenAsTexts {
    char shiftJis[kLastDiskKind + 1][80];
    char utf8[kLastDiskKind + 1][112];
    char english[kLastDiskKind + 1][80];
    char meaning[kLastDiskKind + 1][128];
};

constexpr TakenAsTexts ComposeTakenAsTexts()
{
    constexpr const char* digits[] = {"0", "1", "2", "3", "4", "5", "6"};
    TakenAsTexts texts = {};
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        const DiskKindName& disk = kDiskKinds[kind];
        Compose(texts.shiftJis[kind],
                {kFirstDiskShiftJis, disk.shiftJis, kTakenAsShiftJis, digits[kind], ").\n"});
        Compose(texts.utf8[kind], {"最初のディスクを", disk.utf8, "として扱いました (DiskNo. ",
                                   digits[kind], ").\n"});
        Compose(texts.english[kind], {"the first disk was taken as the ", disk.english,
                                      " (DiskNo. ", digits[kind], ")\n"});
        Compose(texts.meaning[kind], {"under a DiskNo., the first disk was taken as the ",
                                      disk.english, ", whatever its signatures say"});
    }
    return texts;
}

inline constexpr TakenAsTexts kTakenAsTexts = ComposeTakenAsTexts();

constexpr Message TakenAsMessage(int kind)
{
    return {kTakenAsTexts.shiftJis[kind], kTakenAsTexts.utf8[kind], kTakenAsTexts.english[kind],
            kTakenAsTexts.meaning[kind]};
}

// Indexed by DiskKind; row 0 is no message.
constexpr Message kTakenAsMessages[] = {
    {nullptr, nullptr, nullptr, nullptr},
    TakenAsMessage(Opening),
    TakenAsMessage(CharacterReal),
    TakenAsMessage(CharacterFantasy),
    TakenAsMessage(Map1),
    TakenAsMessage(Map2),
    TakenAsMessage(Map3),
};

// Behind the line that skips the first disk, when its header looks like one that a
// D88 writer made: the disk may be a game disk whose signatures are gone.
constexpr Message kGiveDiskNoMessage = {
    "\x8D\xC5\x8F\x89\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xAA\x82\xC7\x82\xCC\x83Q\x81[\x83\x80\x83"
    "f\x83"
    "B\x83X\x83N\x82\xA9\x95\xAA\x82\xA9\x82\xC1\x82\xC4\x82\xA2\x82\xEA\x82\xCE, "
    "\x82\xBB\x82\xCC DiskNo. "
    "\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2 "
    "(--help \x82\xC9\x88\xEA\x97\x97\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7).\n",
    "最初のディスクがどのゲームディスクか分かっていれば, その DiskNo. を指定してください "
    "(--help に一覧があります).\n",
    "if you know which game disk the first disk is, give its DiskNo. (--help lists them)\n",
    "the first disk looks like a D88 disk but carries no game disk's signature: if it is a "
    "game disk, name its DiskNo. and the disk is cut as that disk",
};

// The image's file ends inside a disk: the bytes of it that the file holds (grouped
// by commas, "46,544"), then the disk's place in the image, twice (the Japanese forms
// take the disk first).
constexpr Message kImageEndsInsideDiskMessage = {
    "\x83"
    "C\x83\x81\x81[\x83W\x82\xCD\x83"
    "f\x83"
    "B\x83X\x83N%2$s\x82\xCC%1$s\x83o\x83"
    "C\x83g\x96\xDA\x82\xC5\x8FI\x82\xED\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7: \x83"
    "f\x83"
    "B\x83X\x83N%3$"
    "s\x82\xCD\x88\xEA\x95\x94\x82\xBE\x82\xAF\x93\xC7\x82\xDD\x82\xDC\x82\xB5\x82\xBD. "
    "\x82\xBB\x82\xCC\x8C\xE3\x82\xEB\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xCD\x83t\x83@\x83"
    "C\x83\x8B\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",
    "イメージはディスク%2$sの%1$sバイト目で終わっています: ディスク%3$sは一部だけ読みました. "
    "その後ろのディスクはファイルにありません.\n",
    "the image ends %s bytes into disk %s: disk %s was read in part; any disk behind it is "
    "not in the file\n",
    "the image's file ends before the disk that its header describes does: the disk was "
    "cut from what the file holds, and what stood behind the end cannot be known",
};

// The messages that only a terminal gets, for the checks that go through them all.
constexpr const Message* kTerminalMessages[] = {
    &kDisksNotRecognisedMessage,      &kDisksReadFailedMessage,
    &kDisksNotLookedAtMessage,        &kFileNotOnDiskMessage,
    &kNothingWrittenMessage,          &kGiveDiskNoMessage,
    &kImageEndsInsideDiskMessage,     &kNoImageMessage,
    &kTooManyArgumentsMessage,        &kBadDiskNoMessage,
    &kDroppedSeveralMessage,          &kTakesNoOptionsMessage,
    &kUnknownOptionMessage,           &kOptionAloneMessage,
    &kNotAnImageMessage,              &kTakenAsMessages[Opening],
    &kTakenAsMessages[CharacterReal], &kTakenAsMessages[CharacterFantasy],
    &kTakenAsMessages[Map1],          &kTakenAsMessages[Map2],
    &kTakenAsMessages[Map3],          &kEntryNameMessage,
    &kImagesNotLookedAtMessage,
};

// "46,544": a count of bytes, its digits grouped by threes, into `text` of `room` bytes.
void FormatByteCount(char* text, std::size_t room, unsigned long long count);

// "disk 3", "disks 3 to 63", or their Japanese forms in the encoding given: the disks
// `first` to `last` of the image, counted from 0, into `text` of `room` bytes.
void FormatDiskRange(char* text, std::size_t room, int first, int last, TextEncoding encoding,
                     MessageLanguage language);

#endif
