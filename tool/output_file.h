// SPDX-License-Identifier: MIT
// Writing an output file so that a failure never costs what stood at its name before.
#ifndef D88CUT_OUTPUT_FILE_H
#define D88CUT_OUTPUT_FILE_H

#include <cstdint>

// Writes `size` bytes to a new temporary file in the current directory and renames it
// over `name`. The new file gets the permissions of a plain create (0666 less the
// umask on POSIX). Whatever stood at `name` (a file, a symbolic link, which is
// replaced and never followed) stays as it was unless the whole file is written; on
// any failure the temporary file is removed and the result is false. On Windows a
// read-only file at the name, or one that another program holds open, is not
// replaced.
bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size);

#endif
