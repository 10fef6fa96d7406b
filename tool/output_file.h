// SPDX-License-Identifier: MIT
// Writing an output file so that a failure never costs what stood at its name before.
// One half per platform: output_file_posix.cpp and output_file_windows.cpp.
#ifndef D88CUT_OUTPUT_FILE_H
#define D88CUT_OUTPUT_FILE_H

#include <cstdint>

// Writes `size` bytes to a new temporary file in the current directory and renames it
// over `name`. The new file gets the permissions of a plain create (0666 less the
// umask on POSIX). Whatever stood at `name` (a file, a symbolic link, which is
// replaced and never followed) stays as it was unless the whole file is written; on
// any failure the temporary file is removed and the result is false. On Windows a
// read-only file at the name, or one that another program holds open, is not
// replaced. The image that RememberImage was given is never replaced, by whatever
// name or link it stands at: the result is false and nothing is written.
//
// While the temporary file exists, SIGINT, SIGTERM, SIGHUP and SIGXFSZ (on Windows
// Ctrl+C, Ctrl+Break and the closing of the console) remove it before the process
// ends as the signal's default would have it; a signal that was ignored, or caught
// by the program that calls this, when the first file was written is left as it was.
bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size);

// The bytes of a file that ReplaceFileAtPath writes, handed out piece by piece: each
// call of `next` sets `piece` to the next bytes and gives their count, 0 at the end
// and -1 when they cannot be had (the write then fails).
struct ByteSource {
    std::int64_t (*next)(void* context, const std::uint8_t*& piece);
    void* context;
};

// ReplaceOutputFile for a file at any `path`, its bytes from `source`: the temporary
// file, named from `stem` (an ASCII word, such as the program's name), is made in the
// directory that the path names, or the current one, and renamed over the path once
// the source has ended (a source that reads a file may close it on its last call); the
// same permissions, the same signal handling, the same care for what stood there. The
// image is not held back: a program that reads its image while it writes may replace
// it. On Windows the path is UTF-8 and may name any file.
bool ReplaceFileAtPath(const char* path, const char* stem, ByteSource source);

// Takes note of which file the image at `path` is (following symbolic links to the
// file itself), and under which name it stands in its directory, for the check above.
// Where that cannot be learnt, no output file is held back.
void RememberImage(const char* path);

#endif
