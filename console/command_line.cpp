// SPDX-License-Identifier: MIT
#include "console/command_line.h"

#include <cstdio>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#endif

// A null argument and an empty one are both no option.
bool LooksLikeOption(const char* argument)
{
    return argument != nullptr && argument[0] == '-' && argument[1] != '\0';
}

bool NamesSomething(const char* name)
{
#if defined(_WIN32)
    // Static, so 64 KiB stay off the stack. A name that is not UTF-8, or needs more than 32,768
    // units with its null, fails the conversion and names nothing.
    static wchar_t wide[32768];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide, 32768) == 0) {
        return false;
    }
    return GetFileAttributesW(wide) != INVALID_FILE_ATTRIBUTES;
#else
    struct stat facts;
    // lstat looks at the link itself; stat would follow it and miss one that points nowhere.
    return lstat(name, &facts) == 0;
#endif
}

bool AsksAboutProgram(const char* argument)
{
    return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
           std::strcmp(argument, "--version") == 0;
}

void FormCommand(char* text, std::size_t room, const char* program, const char* const* words,
                 int count)
{
    int length = std::snprintf(text, room, "%s", program);
    // snprintf returns the length it wanted, so a cut text ends the loop before `room - length`
    // can wrap round.
    for (int i = 0; i < count && length >= 0 && static_cast<std::size_t>(length) < room; ++i) {
        length +=
            std::snprintf(text + length, room - static_cast<std::size_t>(length), " %s", words[i]);
    }
}
