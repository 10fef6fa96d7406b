// SPDX-License-Identifier: MIT
// An archive entry's name as text for people: the bytes as stored where the reader
// takes them (UTF-8, or Shift_JIS for a Shift_JIS reader), Shift_JIS converted to
// UTF-8 by the platform's converter otherwise, and a name of neither escaped. A file of
// its own, so that only a program that names entries links it.
#ifndef D88CONSOLE_ENTRY_NAME_H
#define D88CONSOLE_ENTRY_NAME_H

#include <cstddef>

#include "archive/archive.h"

// The entry's name as standard error's reader reads it: into a pipe the bytes as
// stored (Shift_JIS as the messages are, UTF-8 as the arguments are); on a terminal
// Shift_JIS converted to UTF-8 (the English form too: the terminal's encoding
// decides); a name of neither, or a Shift_JIS name too long to convert, escaped. Into
// `text`, which has room for `room` bytes with the null.
void FormEntryName(const d88archive::Entry& entry, char* text, std::size_t room);

// The entry's name as UTF-8 whatever the streams are, for reports that are UTF-8 text:
// Shift_JIS converted, a name of neither (or too long to convert) escaped.
void FormEntryNameUtf8(const d88archive::Entry& entry, char* text, std::size_t room);

#endif
