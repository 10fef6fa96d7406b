// SPDX-License-Identifier: MIT
#include "tool/d88cut.h"

#if defined(_WIN32)
#include "console/console.h"

// The command line as Windows holds it, UTF-16, so that an image may have any name
// whatever the ANSI code page; the tool takes it as UTF-8.
int wmain(int argc, wchar_t** wideArgv)
{
    char** argv = Utf8ArgumentVector(argc, wideArgv);
    if (argv == nullptr) {
        return 1;
    }
    return RunD88Cut(argc, argv);
}
#else
int main(int argc, char** argv)
{
    return RunD88Cut(argc, argv);
}
#endif
