// SPDX-License-Identifier: MIT
// Every text of d88put's own, in the style of the other programs: each message for
// standard error as Shift_JIS bytes for pipes and files and as UTF-8 text for a UTF-8
// terminal or a Windows console, in English for a terminal whose reader reads English
// (the writer puts "d88put: " before it), and its meaning for the help and the manual.
// The messages that it shares with the other programs (the image cannot be opened, a
// read of it failed), and the writer, are console/messages.h's. Literals are split
// where a hex escape would otherwise swallow the letter behind it.
#ifndef D88PUT_PUT_MESSAGES_H
#define D88PUT_PUT_MESSAGES_H

#include "console/archive_messages.h"
#include "console/messages.h"

// The usage line, with the program's name twice.
constexpr char kPutUsageMessage[] =
    "Usage: %s [-f NAME]... d88file newd88file [DiskNo.]\n"
    "       %s -n [-f NAME]... d88file [DiskNo.]\n";

// The program's name: its English messages begin with it, and the usage line names it
// so when the argument vector holds none.
constexpr char kPutProgramName[] = "d88put";

// On a terminal, before the usage line: what was wrong with the command line (and the
// shared kNoImageMessage and kBadDiskNoMessage).
constexpr Message kNoNewImageMessage = {
    "\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81["
    "\x83W\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "新しいイメージが指定されていません.\n",
    "no new image named (or -n to write none)\n",
    "the command line names the image but not the new image, and has no -n",
};

// With -n, the argument in the DiskNo.'s place in place of %s: "out.d88".
constexpr Message kDryRunNoNewImageMessage = {
    "-n \x82\xC5\x82\xCD\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xDC\x82\xB9\x82\xF1 (%s \x82\xCD DiskNo. \x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1).\n",
    "-n では新しいイメージを指定しません (%s は DiskNo. ではありません).\n",
    "-n writes no new image: %s is not a DiskNo.\n",
    "with -n the command line names the image and at most a DiskNo.: what stands behind the image is no DiskNo. (a terminal only)",
};

constexpr Message kPutTooManyArgumentsMessage = {
    "\x88\xF8\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7: \x83"
    "C\x83\x81\x81[\x83W\x82\xC6\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W (-n \x82\xC5\x82\xCD\x95s\x97v) \x82\xCD"
    "1\x82\xC2\x82\xB8\x82\xC2, DiskNo. \x82\xCD"
    "1\x82\xC2\x82\xDC\x82\xC5\x82\xC5\x82\xB7.\n",
    "引数が多すぎます: イメージと新しいイメージ (-n では不要) は1つずつ, DiskNo. は1つまでです.\n",
    "too many arguments: one image, one new image (none with -n) and at most a DiskNo.\n",
    "the command line names more than the image, the new image and a DiskNo.",
};

// Standard output, one line per planned file: what d88put does with it.
constexpr char kPuttingLine[] = "putting ... %s\n";
constexpr char kUnchangedLine[] = "unchanged ... %s\n";
// With -n, what it would do: the bytes that differ, the reason of a refusal.
constexpr char kChangedLine[] = "changed ... %s (%ld bytes)\n";
constexpr char kRefusedLine[] = "refused ... %s (%s)\n";
constexpr char kAbsentLine[] = "absent ... %s\n";
// A file whose bytes change through another file's edit of bytes that both read: the
// put's line, and -n's with the bytes that change.
constexpr char kChangingThroughLine[] = "changing ... %s (through %s)\n";
constexpr char kChangedThroughLine[] = "changed ... %s (%ld bytes, through %s)\n";
// With -n: a file that differs but is not newer than the image (the name twice); files
// of a disk that the image lacks (the names, the disk, the image); a name close to a
// planned one (the name, the planned one).
constexpr char kStaleLine[] = "stale ... %s (not newer than the image: -f %s puts it)\n";
constexpr char kNotPutLine[] = "not put ... %s (no %s in %s)\n";
constexpr char kNearNameLine[] = "misnamed ... %s (to be %s)\n";

// The name and both sizes in place of %s: "CHR1A: 3300 / 3264", the file's first.
constexpr Message kWrongSizeMessage = {
    "%s \x83o\x83"
    "C\x83g: \x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x91\xE5\x82\xAB\x82\xB3\x82\xAA\x88\xE1\x82\xA2\x82\xDC\x82\xB7 "
    "(\x83t\x83@\x83"
    "C\x83\x8B / \x83"
    "C\x83\x81\x81[\x83W).\n",
    "%s バイト: ファイルの大きさが違います (ファイル / イメージ).\n",
    "%s bytes: the file's size differs (file / image)\n",
    "NAME: SIZE / PLANNED: the file's size is not the size that d88cut cuts; nothing is written",
};

constexpr Message kFileUnreadableMessage = {
    "%s: \x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: ファイルを読み込めません.\n",
    "%s: cannot read the file\n",
    "the file stands in the directory but cannot be read; nothing is written",
};

// The name and the sectors in place of %s: "MUS103: track 5 (C 2 H 1 R 5-8 N 1)".
constexpr Message kChangedOutsideImageMessage = {
    "%s: \x95\xCF\x8DX\x82\xB5\x82\xBD\x83o\x83"
    "C\x83g\x82\xAA\x83"
    "C\x83\x81\x81[\x83W\x82\xC9\x82\xC8\x82\xA2\x83Z\x83N\x83^"
    "\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7.\n",
    "%s: 変更したバイトがイメージにないセクタにあります.\n",
    "%s: changed bytes fall where the image has no sector\n",
    "NAME: SECTORS: changed bytes fall where the run's sector is missing or short, or behind it; "
    "nothing is written",
};

// Both names and the shared sectors in place of %s: "OP1, OP2: track 1 (C 0 H 1 R 10 N 1)".
constexpr Message kOverlapConflictMessage = {
    "%s: \x8B\xA4\x97L\x82\xB7\x82\xE9\x83Z\x83N\x83^\x82\xCC\x93\xAF\x82\xB6\x83o\x83"
    "C\x83g\x82\xAA\x88\xE1\x82\xA4\x92l\x82\xC9\x95\xCF\x8DX\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82"
    "\xDC\x82\xB7.\n",
    "%s: 共有するセクタの同じバイトが違う値に変更されています.\n",
    "%s: files that share sectors change one byte to different values\n",
    "NAME, NAME: SECTORS: two files that share sectors change one byte of the image to different "
    "values; neither is put, nothing is written",
};

constexpr Message kNothingToPutMessage = {
    "\x8F\x91\x82\xAB\x96\xDF\x82\xB7\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",
    "書き戻すファイルがありません.\n",
    "none of the files is in the directory: nothing to put\n",
    "the directory holds none of the files that d88cut cuts from the image; nothing is written",
};

// The names of the absent files, one space between them, in place of %s.
constexpr Message kAbsentFilesMessage = {
    "\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x82\xC8\x82\xA2\x82\xBD\x82\xDF, \x83"
    "C\x83\x81\x81[\x83W\x82\xCC\x82\xDC\x82\xDC\x82\xC9\x82\xB5\x82\xDC\x82\xB7: %s\n",
    "ファイルがないため, イメージのままにします: %s\n",
    "not in the directory, kept as the image has them: %s\n",
    "the files named are not in the directory: the image keeps them as it has them (said on a "
    "terminal only)",
};

constexpr Message kErrorMarkedKeptMessage = {
    "%s: \x83G\x83\x89\x81[\x82\xCC\x82\xA0\x82\xE9\x83Z\x83N\x83^\x82\xCD\x83X\x83"
    "e\x81[\x83^\x83X\x82\xAA\x82\xBB\x82\xCC\x82\xDC\x82\xDC\x8E"
    "c\x82\xE8\x82\xDC\x82\xB7.\n",
    "%s: エラーのあるセクタはステータスがそのまま残ります.\n",
    "%s: error-marked records keep their status\n",
    "the file was put into records that the image marks with a read error: they keep their status, "
    "so an emulator may still report the error",
};

constexpr Message kImageNotWrittenMessage = {
    "\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81["
    "\x83W\x82\xCD\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD."
    "\n",
    "新しいイメージは書き込みませんでした.\n",
    "the new image was not written\n",
    "after the problems reported above, the new image was not written",
};

constexpr Message kNewImageWriteFailedMessage = {
    "\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "新しいイメージに書き込めません.\n",
    "cannot write the new image\n",
    "the new image could not be written (no room, no permission, a directory of that name); "
    "whatever stood at its name stays as it was",
};

// The name and the option that puts it all the same in place of %s: "OP2 (-f OP2)".
constexpr Message kStaleMessage = {
    "%s: \x83"
    "C\x83\x81\x81["
    "\x83W\x82\xE6\x82\xE8\x90V\x82\xB5\x82\xAD\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x8F\x91\x82\xAB\x96"
    "\xDF\x82\xB5\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: イメージより新しくないため書き戻しません.\n",
    "%s: stale (not newer than the image): not put\n",
    "NAME (-f NAME): differs but is not newer than the image: not put; -f NAME puts it",
};

// Both names, then each clashing run (the bytes in each file and their values), and the
// option that puts the first all the same: "OP2, OP1: OP2 696-697 (41 42), OP1 3000-3001
// (30 31); -f OP2".
constexpr Message kOverKeptMessage = {
    "%s: \x83"
    "C\x83\x81\x81[\x83W\x82\xE6\x82\xE8\x90V\x82\xB5\x82\xAD\x82\xC8\x82\xA2"
    "2\x82\xC2\x96\xDA\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x8E\x9D\x82\xC2\x83o\x83"
    "C\x83g\x82\xF0\x95\xCF\x8DX\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7.\n",
    "%s: イメージより新しくない2つ目のファイルが持つバイトを変更しています.\n",
    "%s: changes bytes that the second file, not newer than the image, keeps\n",
    "NAME, OTHER: RUNS: NAME changes bytes that OTHER, not newer than the image, keeps: nothing "
    "is written",
};

constexpr Message kNotRegularMessage = {
    "%s: \x92\xCA\x8F\xED\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: 通常のファイルではありません.\n",
    "%s: not a regular file\n",
    "a FIFO, a device, a directory or a socket at the name: not read; nothing is written",
};

// The file, its first such byte, where that lies in the image and what lies there:
// "OP1 byte 3000 (image offset 12345): a record header of disk 0, track 3".
constexpr Message kOnStructureMessage = {
    "%s: \x95\xCF\x8DX\x82\xB5\x82\xBD\x83o\x83"
    "C\x83g\x82\xAA\x83w\x83"
    "b\x83_\x82\xCC\x8F\xE3\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7.\n",
    "%s: 変更したバイトがヘッダの上にあります.\n",
    "%s: a changed byte lies on a header\n",
    "NAME byte N (image offset M): WHAT: a changed byte lies on a disk header or a record header; "
    "nothing is written",
};

// The image's name in place of %s.
constexpr Message kNoDiskMessage = {
    "\x83Q\x81[\x83\x80\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xAA\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x8F\x91\x82\xAB\x96\xDF\x82\xB9\x82\xDC"
    "\x82\xB9\x82\xF1. \x97\x9D\x97R\x82\xCD d88info %s "
    "\x82\xC5\x8C\xA9\x82\xE7\x82\xEA\x82\xDC\x82\xB7.\n",
    "ゲームのディスクがないため書き戻せません. 理由は d88info %s で見られます.\n",
    "no disk of the game was recognised: nothing to put; 'd88info %s' tells why\n",
    "d88cut cuts nothing from the image: nothing is written",
};

// The name and the file whose edit reached it: "OP2 (OP1)".
constexpr Message kThroughMessage = {
    "%s: \x8A\x87\x8C\xCA\x93\xE0\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x95\xCF\x8DX\x82\xC5\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W\x82\xC6\x88\xE1\x82\xA2\x82\xDC\x82\xB7. "
    "\x90\xD8\x82\xE8\x8Fo\x82\xB5\x92\xBC\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "%s: 括弧内のファイルの変更で新しいイメージと違います. 切り出し直してください.\n",
    "%s: differs from the new image through the file in brackets; cut it again\n",
    "NAME (OTHER): OTHER's edit changed NAME's bytes: cut the new image again",
};

// The names and their disk in place of %s: "MUS100 to MUS106: map disk 1 (Glassland)".
constexpr Message kAbsentDiskMessage = {
    "%s: \x83"
    "C\x83\x81\x81[\x83W\x82\xC9\x82\xBB\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xAA\x82\xC8\x82\xA2\x82\xBD\x82\xDF\x8F\x91\x82\xAB\x96\xDF\x82\xB5\x82\xDC"
    "\x82\xB9\x82\xF1.\n",
    "%s: イメージにそのディスクがないため書き戻しません.\n",
    "%s: no such disk in the image: not put\n",
    "NAMES: DISK: the image holds no such disk: the files are not put (a terminal only)",
};

// The file's name and the planned one: "CHR1A (1) -> CHR1A".
constexpr Message kNearNameMessage = {
    "%s: \x8Cv\x89\xE6\x82\xC9\x82\xC8\x82\xA2\x96\xBC\x91O\x82\xC5\x82\xB7. "
    "\x96\xEE\x88\xF3\x82\xCC\x90\xE6\x82\xCC\x96\xBC\x91O\x82\xC8\x82\xE7\x8F\x91\x82\xAB\x96\xDF"
    "\x82\xB9\x82\xDC\x82\xB7.\n",
    "%s: 計画にない名前です. 矢印の先の名前なら書き戻せます.\n",
    "%s: not a planned name; renamed as shown, it would be put\n",
    "NAME -> PLANNED: a name close to a planned one: renamed, it would be put (a terminal only)",
};

constexpr Message kUntimedMessage = {
    "\x83"
    "C\x83\x81\x81[\x83W\x82\xC9\x8E\x9E\x8D\x8F\x82\xAA\x82\xC8\x82\xA2\x82\xBD\x82\xDF, "
    "\x88\xE1\x82\xA4\x83t\x83@\x83"
    "C\x83\x8B\x82\xCD\x82\xB7\x82\xD7\x82\xC4\x8F\x91\x82\xAB\x96\xDF\x82\xB5\x82\xDC\x82\xB7.\n",
    "イメージに時刻がないため, 違うファイルはすべて書き戻します.\n",
    "the image has no time (a pipe): every file that differs is put\n",
    "no time for the image: every file that differs is put (a terminal only)",
};

// NEWIMAGE as a stream (standard output, a FIFO, a character device) whose write broke
// off: what went out stays there.
constexpr Message kNewImageStreamCutMessage = {
    "\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W\x82\xCC\x88\xEA\x95\x94\x82\xBE\x82\xAF\x82\xAA\x8F\x91\x82\xAB\x8D\x9E"
    "\x82\xDC\x82\xEA\x82\xBD\x82\xA9\x82\xE0\x82\xB5\x82\xEA\x82\xDC\x82\xB9\x82\xF1.\n",
    "新しいイメージの一部だけが書き込まれたかもしれません.\n",
    "the new image could not be written in full: the stream may hold part of an image\n",
    "NEWIMAGE is a stream (standard output, a FIFO, a character device) and a write to it, or a "
    "read of the image, failed on the way: what went out stays there, so the stream may hold part "
    "of an image",
};

// NEWIMAGE leads to a kind of file that is neither replaced nor written as a stream.
constexpr Message kNewImageNotAFileMessage = {
    "\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W\x82\xCC\x96\xBC\x91O\x82\xCD\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xC8\x82"
    "\xA2\x8E\xED\x97\xDE\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xB7.\n",
    "新しいイメージの名前は書き込めない種類のファイルです.\n",
    "the new image's name is a directory, a block device, a socket or another kind of file "
    "it cannot be written to\n",
    "NEWIMAGE leads to a directory, a block device, a socket or another kind of file that is "
    "neither a regular file nor a stream; nothing is written, and it stays as it was",
};

// On a terminal before the usage line, and alone into pipes: a name given with -f that no
// plan holds.
constexpr Message kForcedNotPlannedMessage = {
    "-f %s: \x83Q\x81[\x83\x80\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x96\xBC\x91O\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 "
    "(\x88\xEA\x97\x97\x82\xCD --help \x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB7).\n",
    "-f %s: ゲームのファイルの名前ではありません (一覧は --help にあります).\n",
    "-f %s: not the name of a file of the game (--help lists them)\n",
    "-f names none of the game's files: a usage error, nothing is written",
};

// The name given with -f and the planned name it is close to: "chr1a", "CHR1A".
constexpr Message kForcedNearMessage = {
    "-f %s: \x83Q\x81[\x83\x80\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x96\xBC\x91O\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1. %s "
    "\x82\xCC\x82\xB1\x82\xC6\x82\xC5\x82\xB7\x82\xA9.\n",
    "-f %s: ゲームのファイルの名前ではありません. %s のことですか.\n",
    "-f %s: not the name of a file of the game; did you mean %s?\n",
    "-f names none of the game's files, but one close to it: a usage error, nothing is written",
};

// The file, each run of the bytes with its offsets in hex and decimal and the three values
// (as cut here, in the image now, in the file), and what to do: "CHR1A: 0x0010-0x0011
// (16-17): cut 41 42, image 45 46, file 43 44; -f CHR1A".
constexpr Message kBaseConflictMessage = {
    "%s: \x82\xB1\x82\xB1\x82\xC5\x90\xD8\x82\xE8\x8Fo\x82\xB5\x82\xBD\x8C\xE3\x82\xC9\x83"
    "C\x83\x81\x81[\x83W\x82\xC5\x82\xE0\x95\xCF\x8DX\x82\xB3\x82\xEA\x82\xBD\x83o\x83"
    "C\x83g\x82\xF0\x95\xCF\x8DX\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7.\n",
    "%s: ここで切り出した後にイメージでも変更されたバイトを変更しています.\n",
    "%s: changes bytes that the image too changed since they were cut here\n",
    "NAME: RUNS: the folder's record, the image and the file each hold these bytes differently "
    "(both sides changed them since the cut): nothing is written; -f NAME puts the file's bytes "
    "over the image's, and a cut of the image keeps this file beside",
};

// The file and the runs of the image's bytes that its bytes replace, as above.
constexpr Message kForcedOverMessage = {
    "%s: -f \x82\xC9\x82\xE6\x82\xE8\x83"
    "C\x83\x81\x81[\x83W\x82\xC5\x95\xCF\x8DX\x82\xB3\x82\xEA\x82\xBD\x83o\x83"
    "C\x83g\x82\xF0\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB7.\n",
    "%s: -f によりイメージで変更されたバイトを上書きします.\n",
    "%s: -f puts the file's bytes over bytes that the image changed since they were cut here\n",
    "NAME: RUNS: with -f, the file's bytes replace bytes that the image changed since the folder's "
    "record of the file",
};

// The file given with -f, then the files whose bytes in the image it replaces: "OP2: OP1".
constexpr Message kForcedUndoesMessage = {
    "%s: -f \x82\xC9\x82\xE6\x82\xE8"
    "2\x82\xC2\x96\xDA\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x83"
    "C\x83\x81\x81[\x83W\x82\xC9\x8E\x9D\x82\xC2\x83o\x83"
    "C\x83g\x82\xF0\x8F\x91\x82\xAB\x8A\xB7\x82\xA6\x82\xDC\x82\xB7.\n",
    "%s: -f により2つ目のファイルがイメージに持つバイトを書き換えます.\n",
    "%s: -f puts bytes over bytes that the second file holds in the image\n",
    "NAME: OTHER: with -f and no record of the folder, NAME's bytes go in where OTHER holds the "
    "image's bytes (which may be a later edit)",
};

// The record's name, then the command of a put in place: ".d88base", "d88put game.d88
// // game.d88".
constexpr Message kNoRecordMessage = {
    "%s \x82\xAA\x82\xC8\x82\xA2\x82\xBD\x82\xDF, \x83t\x83@\x83"
    "C\x83\x8B\x82\xCD\x8E\x9E\x8D\x8F\x82\xC5\x94\xBB\x92"
    "f\x82\xB5\x82\xDC\x82\xB5\x82\xBD. \x8C\xB3\x82\xCC\x83"
    "C\x83\x81\x81[\x83W\x82\xD6\x82\xCC\x8F\x91\x82\xAB\x96\xDF\x82\xB5\x82\xC5\x8BL\x98^"
    "\x82\xAA\x8D\xEC\x82\xE7\x82\xEA\x82\xDC\x82\xB7: %s\n",
    "%s がないため, ファイルは時刻で判断しました. 元のイメージへの書き戻しで記録が作られます: %s\n",
    "no %s in this folder: each file was judged by its time; a put in place starts one: %s\n",
    "the folder has no record of the files as cut there (a folder of files from elsewhere, or cut "
    "by an earlier version): the files are judged by their times; a put into the image itself "
    "starts a record, replacing no file of the folder (a terminal only)",
};

// The record's name in place of %s.
constexpr Message kRecordDamagedPutMessage = {
    "%s "
    "\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xBD\x82\xDF\x8Eg\x82\xA2\x82\xDC\x82\xB9"
    "\x82\xF1\x82\xC5\x82\xB5\x82\xBD. \x83t\x83@\x83"
    "C\x83\x8B\x82\xCD\x8E\x9E\x8D\x8F\x82\xC5\x94\xBB\x92"
    "f\x82\xB5\x82\xDC\x82\xB7.\n",
    "%s が壊れているため使いませんでした. ファイルは時刻で判断します.\n",
    "%s is damaged and was not used: each file is judged by its time\n",
    "the folder's record cannot be read as one: nothing of it is trusted, and each file is judged "
    "by its time",
};

// The disk's name and the DiskNo. in place of %s: "map disk 1 (Glassland)", "4".
constexpr Message kPutTakenAsMessage = {
    "\x8D\xC5\x8F\x89\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xF0%s\x82\xC6\x82\xB5\x82\xC4\x88\xB5\x82\xA2\x82\xDC\x82\xB5\x82\xBD "
    "(DiskNo. %s).\n",
    "最初のディスクを%sとして扱いました (DiskNo. %s).\n",
    "the first disk was taken as the %s (DiskNo. %s)\n",
    "under a DiskNo. the image's first disk is taken as that disk of the game, whatever its "
    "signatures say, as d88cut takes it (a terminal only)",
};

// The DiskNo. and the record's name in place of %s.
constexpr Message kFollowedDiskNoMessage = {
    "DiskNo. %s \x82\xCD %s \x82\xCC\x8BL\x98^\x82\xC7\x82\xA8\x82\xE8\x82\xC5\x82\xB7.\n",
    "DiskNo. %s は %s の記録どおりです.\n",
    "DiskNo. %s, as %s records the files were cut\n",
    "no DiskNo. was given, and the folder's record holds that every file was cut under this one: "
    "it is taken (a terminal only)",
};

// The names and the DiskNo. in place of %s: "INTDRV to OP2", "4".
constexpr Message kNotLookedAtMessage = {
    "%s: DiskNo. %s \x82\xCD\x8D\xC5\x8F\x89\x82\xCC\x83"
    "f\x83"
    "B\x83X\x83N\x82\xBE\x82\xAF\x82\xF0\x8Ew\x82\xB7\x82\xBD\x82\xDF\x8F\x91\x82\xAB\x96\xDF\x82"
    "\xB5\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: DiskNo. %s は最初のディスクだけを指すため書き戻しません.\n",
    "%s: not put, DiskNo. %s names the first disk only\n",
    "NAMES: under a DiskNo. only the image's first disk is taken: files of other disks are not put "
    "(a terminal only)",
};

// The new image's name in place of %s.
constexpr Message kNewImageIsInputMessage = {
    "%s: \x8F\x91\x82\xAB\x96\xDF\x82\xB7\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x82\xBD\x82\xDF, \x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81["
    "\x83W\x82\xC6\x82\xB5\x82\xC4\x8F\xE3\x8F\x91\x82\xAB\x82\xB5\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: 書き戻すファイルのため, 新しいイメージとして上書きしません.\n",
    "%s: a file that the put reads, not written over as the new image\n",
    "NEWIMAGE is one of the folder's files of the game, or its record: it is never replaced by the "
    "new image; nothing is written",
};

// The record's name in place of %s.
constexpr Message kRecordNotUpdatedMessage = {
    "\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W\x82\xCD\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD\x82\xAA, "
    "%s \x82\xF0\x8DX\x90V\x82\xC5\x82\xAB\x82\xDC\x82\xB9\x82\xF1.\n",
    "新しいイメージは書き込みましたが, %s を更新できません.\n",
    "the new image was written, but %s could not be updated\n",
    "the image was replaced, but the folder's record was not: the next put sees the edits already "
    "in the image and puts nothing twice",
};

// On a terminal after the per-file lines: what was done, in the reader's words (of
// kSummaryParts). Not among kAllPutMessages: its text is any line's.
constexpr Message kSummaryMessage = {
    "%s\n",
    "%s\n",
    "%s\n",
    "one line that says what the put did: the image written, the files put, those reached through "
    "another, the refusals (a terminal only)",
};

// The parts of the terminal's closing line (kSummaryMessage), in the reader's words; each
// %s a name or a count with names: "game.d88", "2 (OP1 CHR1A)".
constexpr Message kSummaryParts[] = {
    {"%s \x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB5\x82\xBD", "%s に書き込みました",
     "%s written", "the new image was written"},
    {"%s \x82\xCD\x82\xBB\x82\xCC\x82\xDC\x82\xDC\x82\xC5\x82\xB7", "%s はそのままです",
     "%s left as it stands", "the image was left as it stood"},
    {"\x89\xBD\x82\xE0\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82"
     "\xBD",
     "何も書き込みませんでした", "nothing written", "nothing was written"},
    {"\x8F\x91\x82\xAB\x96\xDF\x82\xB5 %s", "書き戻し %s", "put %s", "the files put"},
    {"\x91\xBC\x82\xCC\x83t\x83@\x83"
     "C\x83\x8B\x8Co\x97R\x82\xC5\x95\xCF\x89\xBB %s",
     "他のファイル経由で変化 %s", "changed through another %s",
     "the files whose bytes another file's edit changed"},
    {"\x8B\x91\x94\xDB %s", "拒否 %s", "refused %s", "the files refused"},
    {"\x8C\xC3\x82\xA2\x82\xBD\x82\xDF\x8F\x91\x82\xAB\x96\xDF\x82\xB3\x82\xB8 %s",
     "古いため書き戻さず %s", "stale, not put %s", "the files not put as stale"},
};
enum SummaryPart {
    kSummaryWritten,
    kSummaryLeft,
    kSummaryNothing,
    kSummaryPut,
    kSummaryThrough,
    kSummaryRefused,
    kSummaryStale,
};
// Every message of d88put's own, for the checks that go through them all.
constexpr const Message* kAllPutMessages[] = {
    &kWrongSizeMessage,
    &kFileUnreadableMessage,
    &kChangedOutsideImageMessage,
    &kOverlapConflictMessage,
    &kNothingToPutMessage,
    &kAbsentFilesMessage,
    &kErrorMarkedKeptMessage,
    &kImageNotWrittenMessage,
    &kNewImageWriteFailedMessage,
    &kStaleMessage,
    &kOverKeptMessage,
    &kNotRegularMessage,
    &kOnStructureMessage,
    &kNoDiskMessage,
    &kThroughMessage,
    &kAbsentDiskMessage,
    &kNearNameMessage,
    &kUntimedMessage,
    &kForcedNotPlannedMessage,
    &kForcedNearMessage,
    &kBaseConflictMessage,
    &kForcedOverMessage,
    &kForcedUndoesMessage,
    &kNoRecordMessage,
    &kRecordDamagedPutMessage,
    &kPutTakenAsMessage,
    &kFollowedDiskNoMessage,
    &kNotLookedAtMessage,
    &kNewImageIsInputMessage,
    &kRecordNotUpdatedMessage,
};

// The messages that only a terminal gets, before the usage line, for the same checks.
constexpr const Message* kPutUsageMessages[] = {
    &kNoNewImageMessage,
    &kPutTooManyArgumentsMessage,
    &kDryRunNoNewImageMessage,
};

// The messages of NEWIMAGE as a stream or as a file of the wrong kind, which the page
// never meets (it writes no stream), for the same checks.
constexpr const Message* kNewImageKindMessages[] = {
    &kNewImageStreamCutMessage,
    &kNewImageNotAFileMessage,
};

// The messages of an archive given as IMAGE. d88put puts into the one D88 image that an
// archive holds and writes it as a plain D88 file; the archive's name comes first, then
// an entry's name (as UTF-8 on a UTF-8 terminal, as stored into a pipe, escaped where it
// is neither UTF-8 nor Shift_JIS). The kinds of file and the damage are told as d88cut
// tells them.
constexpr Message kArchiveAsNewImageMessage = {
    "%s: \x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W\x82\xCC\x96\xBC\x91O\x82\xAA\x83"
    "A\x81[\x83J\x83"
    "C\x83u\x82\xBB\x82\xCC\x82\xE0\x82\xCC\x82\xC5\x82\xB7. "
    "\x95\xCA\x82\xCC\x96\xBC\x91O\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82"
    "\xA2.\n",
    "%s: 新しいイメージの名前がアーカイブそのものです. 別の名前を指定してください.\n",
    "%s: the new image would replace the archive itself; name another file\n",
    "NEWIMAGE is the archive that IMAGE names (by its name, a link or another name of it): the "
    "new image is a plain D88 file, never put into an archive, so it may not replace the archive; "
    "nothing is written",
};

constexpr Message kSeveralImagesMessage = {
    "%s: D88 \x83"
    "C\x83\x81\x81[\x83W\x82\xAA\x95\xA1\x90\x94\x93\xFC\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7 "
    "(%s). "
    "1\x82\xC2\x82\xF0\x93W\x8AJ\x82\xB5\x82\xC4\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82"
    "\xB3\x82\xA2.\n",
    "%s: D88 イメージが複数入っています (%s). 1つを展開して指定してください.\n",
    "%s: holds several D88 images (%s); extract the one to put into and name it\n",
    "the archive holds more than one D88 image, named in archive order: d88put puts into one "
    "image, so extract that one with an archiver and name it; nothing is written",
};

constexpr Message kNoImageToPutIntoMessage = {
    "%s: D88 \x83"
    "C\x83\x81\x81[\x83W\x82\xAA\x93\xFC\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: D88 イメージが入っていません.\n",
    "%s: holds no D88 image\n",
    "no entry of the archive is a D88 image: there is nothing to put into, and nothing is written",
};

constexpr Message kArchiveNotReadWholeMessage = {
    "%s: \x83"
    "A\x81[\x83J\x83"
    "C\x83u\x82\xF0\x8D\xC5\x8C\xE3\x82\xDC\x82\xC5\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1\x82\xC5"
    "\x82\xB5\x82\xBD.\n",
    "%s: アーカイブを最後まで読めませんでした.\n",
    "%s: the archive could not be read to its end\n",
    "the archive's listing is incomplete (its central directory missing or cut off, the file "
    "cut short, or the limit of inflated bytes reached): an image may be missing from it, so "
    "nothing is written",
};

constexpr Message kPutEntryNameMessage = {
    "%s: %s\n",
    "%s: %s\n",
    "%s: %s\n",
    "on a terminal, before the put from an archive: the archive and the entry put into",
};

// The archive's messages, which the page never meets (it opens no archive for a put),
// for the same checks.
constexpr const Message* kPutArchiveMessages[] = {
    &kArchiveAsNewImageMessage,   &kSeveralImagesMessage, &kNoImageToPutIntoMessage,
    &kArchiveNotReadWholeMessage, &kEntryDamagedMessage,  &kEntryEncryptedMessage,
    &kEntryMethodMessage,         &kOtherArchiveMessage,  &kOtherDiskImageMessage,
    &kPutEntryNameMessage,
};

#endif
