// SPDX-License-Identifier: MIT
// The command line's mistakes as the reader should hear them, for the three programs: an
// option in the wrong place or one that the program does not take, and an image and a
// number given the other way round. They are said on a terminal only, before the usage
// line; into pipes and files the usage line and the open failure stay what they were.
#ifndef D88CONSOLE_COMMAND_LINE_H
#define D88CONSOLE_COMMAND_LINE_H

#include <cstddef>

#include "console/messages.h"

// True for an argument that reads as an option: '-' and more ("-" alone is a name).
bool LooksLikeOption(const char* argument);

// True when something stands at `name` in the file system (a file, a directory, a
// device, a link even to nothing): such a name is an image, whatever it looks like.
bool NamesSomething(const char* name);

// The option; said on a terminal before the usage line.
inline constexpr Message kUnknownOptionMessage = {
    "%s \x82\xC6\x82\xA2\x82\xA4\x83I\x83v\x83V\x83\x87\x83\x93\x82\xCD\x82\xA0\x82\xE8\x82\xDC"
    "\x82\xB9\x82\xF1.\n",
    "%s というオプションはありません.\n",
    "unknown option %s\n",
    "the command line holds an option that the program does not take, and no file has that "
    "name",
};

inline constexpr Message kOptionBeforeImageMessage = {
    "%s \x82\xCD\x83"
    "C\x83\x81\x81[\x83W\x82\xE6\x82\xE8\x91O\x82\xC9\x92u\x82\xAB\x82\xDC\x82\xB7.\n",
    "%s はイメージより前に置きます.\n",
    "%s must come before the image\n",
    "an option of the program stands behind the image: the options come first",
};

inline constexpr Message kOptionAloneMessage = {
    "%s \x82\xCD\x92P\x93\xC6\x82\xC5\x8Ew\x92\xE8\x82\xB5\x82\xDC\x82\xB7.\n",
    "%s は単独で指定します.\n",
    "%s counts only alone on the command line\n",
    "--help, -h and --version ask about the program only when they stand alone",
};

// The argument that is no image, then the command meant, as the reader would type it.
inline constexpr Message kNotAnImageMessage = {
    "%s \x82\xCD\x83"
    "C\x83\x81\x81[\x83W\x82\xC5\x82\xCD\x82\xA0\x82\xE8\x82\xDC\x82\xB9\x82\xF1. `%s` "
    "\x82\xCC\x82\xB1\x82\xC6\x82\xC5\x82\xB7\x82\xA9?\n",
    "%s はイメージではありません. `%s` のことですか?\n",
    "%s is not an image; did you mean `%s`?\n",
    "the image and the numbers behind it were given the other way round: the image comes first",
};

inline constexpr const Message* kCommandLineMessages[] = {
    &kUnknownOptionMessage,
    &kOptionBeforeImageMessage,
    &kOptionAloneMessage,
    &kNotAnImageMessage,
};

// The program's options that ask about it, which count only alone.
bool AsksAboutProgram(const char* argument);

// "PROGRAM A B C": the words in the order given, into `text` of `room` bytes, for
// kNotAnImageMessage.
void FormCommand(char* text, std::size_t room, const char* program, const char* const* words,
                 int count);

#endif
