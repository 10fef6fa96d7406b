// SPDX-License-Identifier: MIT
// The messages that d88cut and d88put both say of an archive, in one table: the
// archive's name, then an entry's name (as UTF-8 on a UTF-8 terminal, as stored into a
// pipe, escaped where it is neither UTF-8 nor Shift_JIS), or the kind of file it is.
#ifndef D88CONSOLE_ARCHIVE_MESSAGES_H
#define D88CONSOLE_ARCHIVE_MESSAGES_H

#include "console/messages.h"

constexpr Message kEntryDamagedMessage = {
    "%s: %s: "
    "\x89\xF3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xBD\x82\xDF\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82"
    "\xF1 (%s).\n",
    "%s: %s: 壊れているため読めません (%s).\n",
    "%s: %s: damaged, not read (%s)\n",
    "an entry of the archive is damaged (its CRC, its size or its compressed data): it was not "
    "read, the other entries were; the reason is said in the message's language",
};

constexpr Message kEntryEncryptedMessage = {
    "%s: %s: "
    "\x88\xC3\x8D\x86\x89\xBB\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xE9\x82\xBD\x82\xDF\x93\xC7\x82"
    "\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: %s: 暗号化されているため読めません.\n",
    "%s: %s: encrypted, not read\n",
    "an entry of the archive is encrypted: it is never read; extract it with an archiver and the "
    "password first",
};

constexpr Message kEntryMethodMessage = {
    "%s: %s: \x88\xB3\x8Fk\x95\xFB\x8E\xAE %s \x82\xCD\x93\xC7\x82\xDF\x82\xDC\x82\xB9\x82\xF1.\n",
    "%s: %s: 圧縮方式 %s は読めません.\n",
    "%s: %s: its method %s cannot be read\n",
    "an entry of the archive is compressed by a method that is not read here: extract it with an "
    "archiver first",
};

constexpr Message kOtherArchiveMessage = {
    "%s: %s \x82\xC5\x82\xB7. \x90\xE6\x82\xC9\x83"
    "A\x81[\x83J\x83"
    "C\x83u\x82\xF0\x93W\x8AJ\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "%s: %s です. 先にアーカイブを展開してください.\n",
    "%s: %s; extract it with an archiver first\n",
    "the file is an archive of a kind that is not read here (7z, RAR, xz, bzip2, tar): extract the "
    "D88 image with an archiver and name it",
};

constexpr Message kOtherDiskImageMessage = {
    "%s: %s \x82\xC5\x82\xB7. \x83"
    "f\x83"
    "B\x83X\x83N\x83"
    "C\x83\x81\x81[\x83W\x95\xCF\x8A\xB7\x83"
    "c\x81[\x83\x8B\x82\xC5 D88 "
    "\x82\xC9\x95\xCF\x8A\xB7\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2.\n",
    "%s: %s です. ディスクイメージ変換ツールで D88 に変換してください.\n",
    "%s: %s; convert it to D88 with a disk-image tool\n",
    "the file is a disk image of another format (a raw sector dump, IMD, TD0, HFE, ...): convert "
    "it to D88 with a disk-image tool first",
};

#endif
