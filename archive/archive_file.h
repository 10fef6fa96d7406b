// SPDX-License-Identifier: MIT
// The archive library's file layer, where the platforms differ: moving to a 64-bit
// offset, opening a path, and the unnamed temporary file that an entry is extracted into.
#ifndef D88ARCHIVE_ARCHIVE_FILE_H
#define D88ARCHIVE_ARCHIVE_FILE_H

#include <cstdint>
#include <cstdio>

namespace d88archive {

bool SeekTo(std::FILE* file, std::uint64_t offset);
// The file at a UTF-8 path, for reading in binary mode, and its size; null when it
// cannot be opened or sized.
std::FILE* OpenForReading(const char* path, std::uint64_t& size);
// tmpfile(); on Windows a file deleted on close in the user's temporary folder.
std::FILE* OpenScratchFile();

}  // namespace d88archive

#endif
