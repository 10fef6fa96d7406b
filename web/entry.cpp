// The page's two entry points: the command's and d88info's, each given a command line
// built from the page's strings. Every stdio stream is flushed before they return, so
// that each byte the program wrote has reached the page's capture when it reads it.
#include <emscripten/emscripten.h>

#include <cstdio>

#include "info/d88info.h"
#include "tool/d88cut.h"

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
