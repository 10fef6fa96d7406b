// SPDX-License-Identifier: MIT
// The page's two entry points: the command's and d88info's, each given a command line
// built from the page's strings. Standard output goes out line by line, as standard
// error does unbuffered, so that the page sees the lines of both in the order they were
// written: a message about a file follows the progress line of its cut. Every stream is
// flushed before an entry point returns, so that each byte the program wrote has
// reached the page when it reads the output.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "info/d88info.h"
#include "tool/d88cut.h"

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

}  // extern "C"
