// SPDX-License-Identifier: MIT
// Every text of d88patch's own, in the style of the other programs: each message for
// standard error as Shift_JIS bytes for pipes and files and as UTF-8 text for a UTF-8
// terminal or a Windows console, in English for a terminal whose reader reads English
// (the writer puts "d88patch: " before it), and its meaning for the help and the
// manual. Literals are split where a hex escape would otherwise swallow the letter
// behind it.
#ifndef D88PATCH_PATCH_MESSAGES_H
#define D88PATCH_PATCH_MESSAGES_H

#include "console/messages.h"

// Holds the wording of d88patch as constants: the usage, the lines for standard output, the
// messages in four texts each (Shift_JIS, UTF-8 Japanese, English, meaning), and short phrases
// that can fill a message's %s. The three printed texts of a message are alternatives for the same
// arguments, so they must take the same number of %s in the same order. A new message or phrase
// also has to be entered in the list behind its group, or a walk over that list passes it by.
constexpr char kPatchProgramName[] = "d88patch";

// The usage lines, with the program's name in each %s (two, as the writer fills them):
// without -n a new image is named, with -n none.
constexpr char kPatchUsageMessage[] =
    "Usage: %s [-n] PATCH d88file [newd88file] [DiskNo.]\n"
    "       %s --make PATCH original.d88 [edited.d88]\n";

// Standard output: a line for each part, as it is put or made.
constexpr char kPatchingLine[] = "patching ... %s\n";
constexpr char kAlreadyLine[] = "already ... %s\n";
// %ld wants a long, so a std::int32_t count has to be cast when it is passed.
constexpr char kWouldPatchLine[] = "would patch ... %s (%ld bytes)\n";
// The count is of bytes that differ, not of the file's size: 3 edited bytes in a file of 2048 give
// 3.
constexpr char kPartLine[] = "part ... %s (%ld bytes changed)\n";

// The string is broken after \x83 because a hex escape takes every hex digit behind it: \x83b
// would be read as the one value 0x83B.
constexpr Message kNoPatchMessage = {
    "\x83p\x83"
    "b\x83`\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "パッチが指定されていません.\n",
    "no patch named\n",
    "the command line names no patch",
};

// Only the original is demanded; the edited image stands in brackets in the usage and may be left
// out.
constexpr Message kNoOriginalMessage = {
    "\x8C\xB3\x82\xCC\x83"
    "C\x83\x81\x81[\x83W\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "元のイメージが指定されていません.\n",
    "no original image named\n",
    "--make names the patch but not the original image",
};

// Stands in one piece, as no escape here has a hex digit behind it.
constexpr Message kPatchTooManyArgumentsMessage = {
    "\x88\xF8\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7.\n",
    "引数が多すぎます.\n",
    "too many arguments\n",
    "the command line names more than the patch, the images and a DiskNo.",
};

// Only the English text mentions -n as the other way out; the Japanese texts name the missing
// image alone.
constexpr Message kNoNewPatchImageMessage = {
    "\x90V\x82\xB5\x82\xA2\x83"
    "C\x83\x81\x81[\x83W\x82\xAA\x8Ew\x92\xE8\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "新しいイメージが指定されていません.\n",
    "no new image named (or -n to write none)\n",
    "the command line names the patch and the image but not the new image, and has no -n",
};

// There are two %s for four facts: the file and its image are joined in the first, both CRC-32
// values in the second.
constexpr Message kWrongSourceMessage = {
    "%s: \x82\xB1\x82\xCC\x83p\x83"
    "b\x83`\x82\xAA\x8D\xEC\x82\xE7\x82\xEA\x82\xBD\x83t\x83@\x83"
    "C\x83\x8B\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1: %s.\n",
    "%s: このパッチが作られたファイルではありません: %s.\n",
    "%s is not the file this patch was made from: %s\n",
    "NAME of IMAGE: CRC-32 FOUND, the patch expects EXPECTED: the copy's file is not the one the patch was made from (another version or a damaged copy); nothing is written",
};

// The second %s is a command for the reader to type, d88info with the image's name.
constexpr Message kWrongSourceSectorsMessage = {
    "%s \x82\xC9\x82\xCD\x8C\x87\x82\xAF\x82\xBD\x83Z\x83N\x83^\x82\xA9\x83G\x83\x89\x81[\x82\xCC\x82\xA0\x82\xE9\x83Z\x83N\x83^\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7: %s \x82\xC5\x8Am\x82\xA9\x82\xDF\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "%s には欠けたセクタかエラーのあるセクタがあります: %s で確かめてください.\n",
    "%s has missing or error-marked sectors: %s tells which\n",
    "NAME, d88info IMAGE: the file that did not match was read from missing or error-marked sectors; d88info says which",
};

// The English has "the" before the second %s, so the disk's name has to come without an article.
constexpr Message kDiskInNoImageMessage = {
    "%s: \x82\xBB\x82\xCC%s\x82\xAA\x83"
    "C\x83\x81\x81[\x83W\x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: その%sがイメージにありません.\n",
    "%s: its disk, the %s, is in no image given\n",
    "NAME, DISK: the patch changes a file of a disk that the image does not hold; nothing is written",
};

// One %s carries both the parts' names and the shared sectors, joined beforehand. Parts that agree
// on a shared byte are not meant.
constexpr Message kPartsDisagreeMessage = {
    "%s: \x83p\x83"
    "b\x83`\x82\xCC\x95\x94\x95\xAA\x82\xAA\x8B\xA4\x97L\x82\xB7\x82\xE9\x83o\x83"
    "C\x83g\x82\xF0\x95\xCA\x81X\x82\xCC\x92l\x82\xC9\x82\xB5\x82\xDC\x82\xB7.\n",
    "%s: パッチの部分が共有するバイトを別々の値にします.\n",
    "%s: parts of the patch change shared bytes to different values\n",
    "NAMES, SECTORS: two parts write different bytes where both files lie; nothing is written",
};

// The patch and the entry share one %s, as "PATCH: ENTRY".
constexpr Message kNotGameFileMessage = {
    "%s: \x83Q\x81[\x83\x80\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x96\xBC\x91O\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (\x83p\x83"
    "b\x83`\x82\xCD NAME.bps \x82\xC6 patch.txt \x82\xF0\x8E\x9D\x82\xBF\x82\xDC\x82\xB7).\n",
    "%s: ゲームのファイルの名前ではありません (パッチは NAME.bps と patch.txt を持ちます).\n",
    "%s: not a game file's name (a patch holds NAME.bps of the game's files and patch.txt)\n",
    "PATCH: ENTRY: an entry of the patch that is neither a game file's NAME.bps nor patch.txt; nothing is written",
};

// The digit 2 has to open a string of its own: behind \xC9 it would be taken into the escape, as
// digits count as hex too.
constexpr Message kPartTwiceMessage = {
    "%s: \x83p\x83"
    "b\x83`\x82\xC9"
    "2\x89\xF1\x82\xA0\x82\xE8\x82\xDC\x82\xB7.\n",
    "%s: パッチに2回あります.\n",
    "%s: twice in the patch\n",
    "PATCH: NAME: two parts of the patch are of one game file; nothing is written",
};

// Both sizes go into the second %s, the written one first, as in "1024 / 2048".
constexpr Message kWrongTargetSizeMessage = {
    "%s: \x83p\x83"
    "b\x83`\x82\xAA\x8F\x91\x82\xAD\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x91\xE5\x82\xAB\x82\xB3\x82\xAA\x83Q\x81[\x83\x80\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xC6\x88\xE1\x82\xA2\x82\xDC\x82\xB7 (%s).\n",
    "%s: パッチが書くファイルの大きさがゲームのファイルと違います (%s).\n",
    "%s: the patch writes a file of another size than the game file's (%s)\n",
    "NAME: WRITTEN / PLANNED: a part's target is not the game file's size; nothing is written",
};

// The text names the output but not which input it matches. Writing there would destroy a file
// that the user handed in to be read.
constexpr Message kOutputIsInputMessage = {
    "%s \x82\xCD\x93\xFC\x97\xCD\x82\xCC\x82\xD0\x82\xC6\x82\xC2\x82\xC5\x82\xB7: \x95\xCA\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x8Ew\x92\xE8\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "%s は入力のひとつです: 別のファイルを指定してください.\n",
    "%s is one of the inputs: name another file\n",
    "the file to write is the patch, the image or an image that --make reads; nothing is written",
};

// The second %s is the reason; the zip phrases below fit its parentheses, as in "the patch is
// damaged (a zip that does not open)".
constexpr Message kDamagedPatchMessage = {
    "%s: \x83p\x83"
    "b\x83`\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7 (%s).\n",
    "%s: パッチが壊れています (%s).\n",
    "%s: the patch is damaged (%s)\n",
    "PATCH: a part, or the zip, is cut off or does not match its CRC-32; nothing is written",
};

// The size and the CRC-32 come as one string in the second %s; they identify the image that the
// patch belongs to.
constexpr Message kImagePatchMessage = {
    "%s: \x83"
    "C\x83\x81\x81[\x83W\x91S\x91\xCC (%s) \x82\xCC\x83p\x83"
    "b\x83`\x82\xC5\x82\xB7: \x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x83p\x83"
    "b\x83`\x82\xF0, \x82\xBB\x82\xEA\x82\xAA\x8D\xEC\x82\xE7\x82\xEA\x82\xBD\x83"
    "C\x83\x81\x81[\x83W\x82\xA9\x82\xE7 --make \x82\xC5\x8D\xEC\x82\xC1\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "%s: イメージ全体 (%s) のパッチです: ファイルのパッチを, それが作られたイメージから --make で作ってください.\n",
    "%s: this patch is of a whole image (%s); make a patch of the files with --make, from the image it was made for\n",
    "PATCH: N bytes, CRC-32 X: a BPS of a whole image pins one layout; d88patch applies patches of the game's files",
};

// The kind brings the word "patch" with it, as in ForeignName's "IPS patch", so the text does not
// add it.
constexpr Message kForeignPatchMessage = {
    "%s \x82\xCD %s \x82\xC5\x82\xB7: \x93K\x97p\x82\xC5\x82\xAB\x82\xE9\x82\xCC\x82\xCD BPS \x82\xC5\x82\xB7. \x82\xBB\x82\xEA\x82\xAA\x8D\xEC\x82\xE7\x82\xEA\x82\xBD\x83"
    "C\x83\x81\x81[\x83W\x82\xC9\x8C\xB3\x82\xCC\x83p\x83"
    "b\x83`\x83\x83\x82\xC5\x93K\x97p\x82\xB5, --make \x8C\xB3 \x8C\x8B\x89\xCA \x82\xC5\x83t\x83@\x83"
    "C\x83\x8B\x82\xCC\x83p\x83"
    "b\x83`\x82\xF0\x8D\xEC\x82\xC1\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "%s は %s です: 適用できるのは BPS です. それが作られたイメージに元のパッチャで適用し, --make 元 結果 でファイルのパッチを作ってください.\n",
    "%s is an %s: only BPS applies here; apply it with its own patcher to the image it was made for, then make a patch of the files with --make ORIGINAL PATCHED\n",
    "PATCH, KIND: an IPS, UPS, xdelta or PPF patch; nothing is written",
};

// This is for a file of no known kind; one that TellForeign recognises has the more telling
// kForeignPatchMessage.
constexpr Message kNotAPatchMessage = {
    "%s \x82\xCD\x83p\x83"
    "b\x83`\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1 (NAME.bps \x82\xCC zip \x82\xA9 NAME.bps \x82\xD0\x82\xC6\x82\xC2).\n",
    "%s はパッチではありません (NAME.bps の zip か NAME.bps ひとつ).\n",
    "%s is no patch (a zip of NAME.bps, or one NAME.bps)\n",
    "PATCH: neither a zip of parts nor a BPS; nothing is written",
};

// A zip holding patch.txt alone is meant here too: that entry is allowed, but it changes nothing.
constexpr Message kEmptyPatchMessage = {
    "%s: \x83p\x83"
    "b\x83`\x82\xC9\x83t\x83@\x83"
    "C\x83\x8B\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: パッチにファイルがありません.\n",
    "%s: the patch holds no game file\n",
    "PATCH: a zip with no NAME.bps in it; nothing is written",
};

// One text serves a failed open, a failed read and a file that is too large, so it does not tell
// them apart.
constexpr Message kPatchUnreadableMessage = {
    "%s: \x83p\x83"
    "b\x83`\x82\xF0\x93\xC7\x82\xDD\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: パッチを読み込めません.\n",
    "%s: the patch cannot be read\n",
    "PATCH: the patch cannot be opened or read, or is larger than any patch of the game's files",
};

// A notice and not a refusal: the new image is still written, so kNotPatchedMessage does not
// belong behind it.
constexpr Message kAlreadyPatchedMessage = {
    "%s \x82\xCD\x82\xB1\x82\xCC\x83p\x83"
    "b\x83`\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x82\xB7\x82\xD7\x82\xC4\x8E\x9D\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7: \x83p\x83"
    "b\x83`\x8D\xCF\x82\xDD\x82\xC5\x82\xB7.\n",
    "%s はこのパッチのファイルをすべて持っています: パッチ済みです.\n",
    "%s already holds every file of this patch: already patched\n",
    "IMAGE: every part's target is already the copy's file; the new image is written as the image",
};

// A closing line that gives no cause; the refusal printed before it has to.
constexpr Message kNotPatchedMessage = {
    "\x83"
    "C\x83\x81\x81[\x83W\x82\xCD\x8F\x91\x82\xAB\x8D\x9E\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "イメージは書き込まれていません.\n",
    "no image written\n",
    "a refusal above: nothing is written",
};

// The counterpart of kNotPatchedMessage for --make, whose output is a patch and not an image.
constexpr Message kPatchNotWrittenMessage = {
    "\x83p\x83"
    "b\x83`\x82\xCD\x8F\x91\x82\xAB\x8D\x9E\x82\xDC\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1.\n",
    "パッチは書き込まれていません.\n",
    "no patch written\n",
    "a refusal above: no patch is written",
};

// It is the game files that are equal; the two images may still differ in layout.
constexpr Message kSameFilesMessage = {
    "%s \x82\xC6 %s \x82\xCD\x93\xAF\x82\xB6\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x8E\x9D\x82\xC1\x82\xC4\x82\xA2\x82\xDC\x82\xB7: \x83p\x83"
    "b\x83`\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s と %s は同じファイルを持っています: パッチはありません.\n",
    "%s and %s hold the same files: nothing to patch\n",
    "ORIGINAL, EDITED: no game file differs; no patch is written",
};

// The order of the last two arguments carries the sense: the image that has the file comes first,
// so a file found only in the edited image needs that image first.
constexpr Message kFileOnlyInMessage = {
    "%s: %s \x82\xC9\x82\xA0\x82\xE8, %s \x82\xC9\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: %s にあり, %s にありません.\n",
    "%s: in %s, not in %s\n",
    "NAME, IMAGE, OTHER: a game file that one image yields and the other does not; no patch is written",
};

// The reason is set inside parentheses before the newline, so it has to come without a newline of
// its own.
constexpr Message kEditRefusedMessage = {
    "%s: d88put \x82\xCC\x8BK\x91\xA5\x82\xC5\x92u\x82\xAF\x82\xDC\x82\xB9\x82\xF1 (%s).\n",
    "%s: d88put の規則で置けません (%s).\n",
    "%s: refused by d88put's rules (%s)\n",
    "NAME, WHY: an edited file that d88put would refuse; no patch is written",
};

// The %s takes a file's name or kScratchFilePhrase, which gives "cannot write a scratch file".
constexpr Message kOutputWriteFailedMessage = {
    "%s \x82\xF0\x8F\x91\x82\xAB\x8D\x9E\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s を書き込めません.\n",
    "cannot write %s\n",
    "the patch or the new image could not be written in full; nothing stands at its name",
};

// C and A are hex digits and force the splits; J and u are not, and stay joined to their \x83.
constexpr Message kSeveralPatchImagesMessage = {
    "%s \x82\xC9\x82\xCD\x95\xA1\x90\x94\x82\xCC\x83"
    "C\x83\x81\x81[\x83W\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB7: \x82\xD0\x82\xC6\x82\xC2\x82\xBE\x82\xAF\x82\xCC\x83"
    "A\x81[\x83J\x83"
    "C\x83u\x82\xC9\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "%s には複数のイメージがあります: ひとつだけのアーカイブにしてください.\n",
    "%s holds more than one image: give an archive of one\n",
    "IMAGE: an archive of several images; d88patch patches one image",
};

// The space before D88 ends the escape \xC9; without it the D and both digits would be read as
// part of it.
constexpr Message kNoPatchImageMessage = {
    "%s \x82\xC9 D88 \x83"
    "C\x83\x81\x81[\x83W\x82\xAA\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s に D88 イメージがありません.\n",
    "%s holds no D88 image\n",
    "IMAGE: no game disk, or an archive with no D88 image; nothing is written",
};

// Every message above, for the manual and the tests.
constexpr const Message* kAllPatchMessages[] = {
    &kNoPatchMessage,
    &kNoOriginalMessage,
    &kPatchTooManyArgumentsMessage,
    &kNoNewPatchImageMessage,
    &kWrongSourceMessage,
    &kWrongSourceSectorsMessage,
    &kDiskInNoImageMessage,
    &kPartsDisagreeMessage,
    &kNotGameFileMessage,
    &kPartTwiceMessage,
    &kWrongTargetSizeMessage,
    &kOutputIsInputMessage,
    &kDamagedPatchMessage,
    &kImagePatchMessage,
    &kForeignPatchMessage,
    &kNotAPatchMessage,
    &kEmptyPatchMessage,
    &kPatchUnreadableMessage,
    &kAlreadyPatchedMessage,
    &kNotPatchedMessage,
    &kPatchNotWrittenMessage,
    &kSameFilesMessage,
    &kFileOnlyInMessage,
    &kEditRefusedMessage,
    &kOutputWriteFailedMessage,
    &kSeveralPatchImagesMessage,
    &kNoPatchImageMessage,
};

// The phrases that d88patch's messages take: why the patch's zip is damaged, and what
// could not be written.
constexpr Phrase kZipNotOpenedPhrase = {
    "zip \x82\xC6\x82\xB5\x82\xC4\x8AJ\x82\xAF\x82\xDC\x82\xB9\x82\xF1",
    "zip として開けません",
    "a zip that does not open",
};

// A phrase has no meaning text, and no full stop or newline, since it is set inside a message.
// Both f and B are hex digits, hence the two splits close together.
constexpr Phrase kZipDirectoryDamagedPhrase = {
    "zip \x82\xCC\x83"
    "f\x83"
    "B\x83\x8C\x83N\x83g\x83\x8A\x82\xAA\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xA9\x93r\x92\x86\x82\xC5\x90\xD8\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7",
    "zip のディレクトリが壊れているか途中で切れています",
    "its zip directory is damaged or cut off",
};

// Stands where a file's name would, so the English carries its own article.
constexpr Phrase kScratchFilePhrase = {
    "\x88\xEA\x8E\x9E\x83t\x83@\x83"
    "C\x83\x8B",
    "一時ファイル",
    "a scratch file",
};

// Phrases are listed by address, so a new one has to be defined above this list.
inline constexpr const Phrase* kPatchPhrases[] = {
    &kZipNotOpenedPhrase,
    &kZipDirectoryDamagedPhrase,
    &kScratchFilePhrase,
};

#endif
