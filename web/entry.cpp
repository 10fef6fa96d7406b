// SPDX-License-Identifier: MIT
// The page's two entry points: the command's and d88info's, each given a command line
// built from the page's strings; and the game's disks, as the programs name them.
// Standard output goes out line by line, as standard error does unbuffered, so that the
// page sees the lines of both in the order they were written: a message about a file
// follows the progress line of its cut. Every stream is flushed before an entry point
// returns, so that each byte the program wrote has reached the page when it reads the
// output.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstring>

#include "game/disk_kind.h"
#include "info/d88info.h"
#include "tool/d88cut.h"
#include "tool/messages.h"

namespace {

// Set while the module starts, before any output.
struct LineBufferedOutput {
    LineBufferedOutput() { std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ); }
};
const LineBufferedOutput lineBufferedOutput;

}  // namespace

extern "C" {

// `d88cut IMAGE [DISKNO]`; an empty diskNo gives no second argument.
EMSCRIPTEN_KEEPALIVE int WebRunD88Cut(const char* image, const char* diskNo)
{
    char program[] = "d88cut";
    char* argv[] = {program, const_cast<char*>(image), const_cast<char*>(diskNo), nullptr};
    const int status = RunD88Cut(diskNo[0] != '\0' ? 3 : 2, argv);
    std::fflush(nullptr);
    return status;
}

// `d88info IMAGE`: the report on every disk of the image.
EMSCRIPTEN_KEEPALIVE int WebRunD88Info(const char* image)
{
    char program[] = "d88info";
    char* argv[] = {program, const_cast<char*>(image), nullptr};
    const int status = RunD88Info(2, argv);
    std::fflush(nullptr);
    return status;
}

// `d88info --json IMAGE`: the same account as one JSON document.
EMSCRIPTEN_KEEPALIVE int WebRunD88InfoJson(const char* image)
{
    char program[] = "d88info";
    char option[] = "--json";
    char* argv[] = {program, option, const_cast<char*>(image), nullptr};
    const int status = RunD88Info(3, argv);
    std::fflush(nullptr);
    return status;
}

// The game's disks, one line each, its fields parted by tabs: the DiskNo., the English
// name, the recognition message as a UTF-8 terminal shows it (without its line end),
// and what that message says.
EMSCRIPTEN_KEEPALIVE const char* WebDiskKinds()
{
    static char text[1024];
    int length = 0;
    for (int kind = kFirstDiskKind; kind <= kLastDiskKind; ++kind) {
        const Message& message = kRecognitionMessages[kind];
        length += std::snprintf(
            text + length, sizeof text - static_cast<std::size_t>(length), "%d\t%s\t%.*s\t%s\n",
            kDiskKinds[kind].number, kDiskKinds[kind].english,
            static_cast<int>(std::strlen(message.utf8) - 1), message.utf8, message.meaning);
    }
    return text;
}

}  // extern "C"
