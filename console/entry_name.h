// SPDX-License-Identifier: MIT
// An archive entry's name, or any other name that came from an input, as text for
// people: the bytes as stored where the reader takes them (UTF-8, or Shift_JIS for a
// Shift_JIS reader), Shift_JIS converted to UTF-8 by the platform's converter
// otherwise, and a name of neither escaped; what could drive a terminal escaped by the
// one rule of console/shown_name.h. A file of its own, so that only a program that
// names entries links it.
#ifndef D88CONSOLE_ENTRY_NAME_H
#define D88CONSOLE_ENTRY_NAME_H

#include <cstddef>

#include "archive/archive.h"
#include "console/console.h"

// The entry's name as standard error's reader reads it: into a pipe the bytes as
// stored (Shift_JIS as the messages are, UTF-8 as the arguments are); on a terminal
// Shift_JIS converted to UTF-8 (the English form too: the terminal's encoding
// decides); a name of neither, or a Shift_JIS name too long to convert, escaped. Into
// `text`, which has room for `room` bytes with the null (four per byte of the name
// hold every name whole).
void FormEntryName(const d88archive::Entry& entry, char* text, std::size_t room);

// The entry's name as UTF-8 whatever the streams are, for reports that are UTF-8 text:
// Shift_JIS converted, a name of neither (or too long to convert) escaped.
void FormEntryNameUtf8(const d88archive::Entry& entry, char* text, std::size_t room);

// The entry's name as UTF-8 text with its control characters left in, for a document
// that escapes them by its own rules (JSON): as FormEntryNameUtf8 forms it, but for
// the escapes of a name in UTF-8 or Shift_JIS; a name that holds a null, or is of
// neither encoding, escaped.
void FormEntryText(const d88archive::Entry& entry, char* text, std::size_t room);

// A name of `length` bytes from a folder (a file's) as a stream of that encoding shows
// it: UTF-8 where its bytes are, else Shift_JIS where they are (as stored into a pipe,
// converted on a UTF-8 terminal), else escaped.
void FormInputName(const char* name, std::size_t length, TextEncoding stream, char* text,
                   std::size_t room);

// The archive's words for people as that reader reads them: the English of
// d88archive::KindName and DamageText for an English reader, a Japanese phrase of the
// same sense for a Japanese one (Shift_JIS bytes, or UTF-8 for a UTF-8 terminal and a
// Windows console). "" for Kind::kNone and for values of neither enumeration.
const char* KindPhrase(d88archive::Kind kind, TextReader reader);
const char* DamagePhrase(d88archive::Damage damage, TextReader reader);

// The damage of an entry as a phrase for that reader, with what only the entry knows:
// "it shares its data with NAME" for a kSharesData, the other entry's name formed as
// FormInputName forms a name for the reader's encoding; DamagePhrase otherwise.
void FormDamage(const d88archive::Entry& entry, d88archive::Damage damage, TextReader reader,
                char* text, std::size_t room);

// The same in English, for a report that is English wherever it goes, the name formed
// for a stream of that encoding.
void FormDamage(const d88archive::Entry& entry, d88archive::Damage damage, TextEncoding stream,
                char* text, std::size_t room);

#endif
