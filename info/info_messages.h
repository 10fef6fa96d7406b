// SPDX-License-Identifier: MIT
// Every text of d88info's own for standard error; the writer and the messages that the
// programs share are console/messages.h's. The report's failures are English wherever
// they go: into pipes and files, and to a terminal, they are the bytes they have always
// been, which name the program; the English form leaves the name to the writer. Only
// what was wrong with a command line, said on a terminal before the usage line, has a
// Japanese form, as every program's has. Literals are split where a hex escape would
// otherwise swallow the letter behind it.
#ifndef D88INFO_INFO_MESSAGES_H
#define D88INFO_INFO_MESSAGES_H

#include "console/messages.h"

// The usage line, into pipes and files as it stands (it names no program by %s).
constexpr char kUsage[] =
    "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n"
    "  (DISK: a disk's index in the report, counted from 0; TRACK: 0 to 163)\n";

// The program's name, as its English messages begin with it.
constexpr char kProgramName[] = "d88info";

// The image named and why it is none: too short for a disk header, or its first
// header implausible with nothing in it that a D88 writer lays out.
inline constexpr Message kNotD88Message = {
    "d88info: %s: not a D88 image (%s)\n",
    "d88info: %s: not a D88 image (%s)\n",
    "%s: not a D88 image (%s)\n",
    "the file is no D88 image, for the reason in brackets: nothing is reported",
};

// The image and the disk number given.
inline constexpr Message kNoDisksMessage = {
    "d88info: %s: %s is not a disk number (the image holds none)\n",
    "d88info: %s: %s is not a disk number (the image holds none)\n",
    "%s: %s is not a disk number (the image holds none)\n",
    "a track was asked for, and the image holds no disk",
};

// The image, the disk number given and the highest disk number.
inline constexpr Message kNoSuchDiskMessage = {
    "d88info: %s: %s is not a disk number (0 to %s)\n",
    "d88info: %s: %s is not a disk number (0 to %s)\n",
    "%s: %s is not a disk number (0 to %s)\n",
    "the disk asked for is none of the image's, counted from 0 as the report shows them",
};

// The disk and the track number given.
inline constexpr Message kNoSuchTrackMessage = {
    "d88info: disk %s has no track %s\n",
    "d88info: disk %s has no track %s\n",
    "disk %s has no track %s\n",
    "the track asked for is not a number from 0 to 163, or the disk stores no record on it",
};

// The image and the system's reason.
inline constexpr Message kCannotOpenReasonMessage = {
    "d88info: cannot open %s: %s\n",
    "d88info: cannot open %s: %s\n",
    "cannot open %s: %s\n",
    "the image cannot be opened, for the system's reason given",
};

inline constexpr Message kCannotOpenMessage = {
    "d88info: cannot open %s\n",
    "d88info: cannot open %s\n",
    "cannot open %s\n",
    "the image cannot be opened",
};

inline constexpr Message kReadErrorMessage = {
    "d88info: %s: read error, the image could not be read in full\n",
    "d88info: %s: read error, the image could not be read in full\n",
    "%s: read error, the image could not be read in full\n",
    "a read of the image failed: the report says what could be read",
};

// The system's reason.
inline constexpr Message kCannotWriteReportMessage = {
    "d88info: cannot write the report: %s\n",
    "d88info: cannot write the report: %s\n",
    "cannot write the report: %s\n",
    "standard output did not take the report in full",
};

// The file named, its kind and what to do with it: an archive of a kind not read here,
// or a disk image of another format. It is no D88 image, as every file that is none
// is said to be.
inline constexpr Message kOtherKindMessage = {
    "d88info: %s: not a D88 image (%s; %s)\n",
    "d88info: %s: not a D88 image (%s; %s)\n",
    "%s: not a D88 image (%s; %s)\n",
    "the file is an archive of a kind that is not read here (7z, RAR, xz, bzip2, tar) or a disk "
    "image of another format: it is told by name with what to do, and nothing is reported",
};

// The archive named and its kind.
inline constexpr Message kInfoNoImageMessage = {
    "d88info: %s: not a D88 image (%s, holding no D88 image)\n",
    "d88info: %s: not a D88 image (%s, holding no D88 image)\n",
    "%s: not a D88 image (%s, holding no D88 image)\n",
    "the archive was read, and none of its entries is a D88 image: the report lists them",
};

// The archive named: entries failed, and none that was read is a D88 image.
inline constexpr Message kInfoNoImageReadMessage = {
    "d88info: %s: no D88 image could be read (%s, entries not read)\n",
    "d88info: %s: no D88 image could be read (%s, entries not read)\n",
    "%s: no D88 image could be read (%s, entries not read)\n",
    "none of the archive's entries that could be read is a D88 image, and some could not be "
    "read (said above): the image may be among them",
};

// The archive and the entry: the images before it hold 64 disks, as many as one image may.
inline constexpr Message kInfoOverBudgetMessage = {
    "d88info: %s: %s: not looked at, the images before it hold 64 disks\n",
    "d88info: %s: %s: not looked at, the images before it hold 64 disks\n",
    "%s: %s: not looked at, the images before it hold 64 disks\n",
    "an archive's images count toward one budget of 64 disks, as the disks of one plain image "
    "do: the images behind it are not reported",
};

// The archive, the entry and why it was not read.
inline constexpr Message kEntryNotReadMessage = {
    "d88info: %s: %s: %s\n",
    "d88info: %s: %s: %s\n",
    "%s: %s: %s\n",
    "an entry of the archive is encrypted, compressed by a method not read here, or damaged: it "
    "was not read, the other entries were reported",
};

// The archive named.
inline constexpr Message kArchiveIncompleteMessage = {
    "d88info: %s: the archive could not be read to its end\n",
    "d88info: %s: the archive could not be read to its end\n",
    "%s: the archive could not be read to its end\n",
    "a zip's central directory is missing or cut off, or the archive's entries stop before its "
    "end: the entries found were reported",
};

// The archive, its entry and the image's failure, as for a plain image.
inline constexpr Message kEntryReadErrorMessage = {
    "d88info: %s: %s: read error, the image could not be read in full\n",
    "d88info: %s: %s: read error, the image could not be read in full\n",
    "%s: %s: read error, the image could not be read in full\n",
    "a read of an image taken out of the archive failed: the report says what could be read",
};

// The list of names (@FILE) and the system's reason.
inline constexpr Message kCannotReadNamesMessage = {
    "d88info: cannot read the list of names %s: %s\n",
    "d88info: cannot read the list of names %s: %s\n",
    "cannot read the list of names %s: %s\n",
    "a list of image names (@FILE) cannot be opened or read: the images it names are not "
    "reported",
};

// The known-good list, the line and what is wrong there.
inline constexpr Message kBadListMessage = {
    "d88info: %s: line %s: %s\n",
    "d88info: %s: line %s: %s\n",
    "%s: line %s: %s\n",
    "a known-good list (--dat) cannot be read or is not one: the images are reported without "
    "a verdict",
};

// The list written (--make-dat) and the system's reason.
inline constexpr Message kCannotWriteListMessage = {
    "d88info: cannot write %s: %s\n",
    "d88info: cannot write %s: %s\n",
    "cannot write %s: %s\n",
    "the known-good list asked for (--make-dat) cannot be written, or would stand over one of "
    "the images: no list is left behind",
};

// After several images' reports, on a terminal only: the images named, those reported
// and those that were not (each said on its own line above).
inline constexpr Message kRunSummaryMessage = {
    "d88info: %s images: %s reported, %s not reported\n",
    "d88info: %s images: %s reported, %s not reported\n",
    "%s images: %s reported, %s not reported\n",
    "several images were named: how many, how many were reported, and how many could not be "
    "opened, read or were no D88 image",
};

// On a terminal, before the usage line: what was wrong with the command line (and the
// shared kNoImageMessage).

inline constexpr Message kTrackWithoutDiskMessage = {
    "DISK \x82\xC6 TRACK \x82\xCD"
    "2\x82\xC2\x91\xB5\x82\xA6\x82\xC4\x8Ew\x92\xE8\x82\xB5\x82\xDC\x82\xB7.\n",
    "DISK と TRACK は2つ揃えて指定します.\n",
    "a disk needs its track: name DISK and TRACK together, or neither\n",
    "the command line names an image and one more argument, where a disk and a track go "
    "together",
};

inline constexpr Message kTooManyOperandsMessage = {
    "\x88\xF8\x90\x94\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7: \x83"
    "C\x83\x81\x81[\x83W\x82\xCD"
    "1\x82\xC2, DISK \x82\xC6 TRACK \x82\xCD"
    "1\x91g\x82\xDC\x82\xC5\x82\xC5\x82\xB7.\n",
    "引数が多すぎます: イメージは1つ, DISK と TRACK は1組までです.\n",
    "too many arguments: one image, and at most a disk and a track\n",
    "the command line names more than an image, a disk and a track",
};

// Every message of d88info's own, for the checks that go through them all.
inline constexpr const Message* kInfoMessages[] = {
    &kNotD88Message,          &kNoDisksMessage,           &kNoSuchDiskMessage,
    &kNoSuchTrackMessage,     &kCannotOpenReasonMessage,  &kCannotOpenMessage,
    &kReadErrorMessage,       &kCannotWriteReportMessage, &kTrackWithoutDiskMessage,
    &kTooManyOperandsMessage, &kOtherKindMessage,         &kInfoNoImageMessage,
    &kEntryNotReadMessage,    &kArchiveIncompleteMessage, &kEntryReadErrorMessage,
    &kInfoNoImageReadMessage, &kInfoOverBudgetMessage,    &kCannotReadNamesMessage,
    &kBadListMessage,         &kCannotWriteListMessage,   &kRunSummaryMessage,
};

#endif
