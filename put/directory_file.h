// SPDX-License-Identifier: MIT
// The files at the plan's names in the current directory, as d88put reads them: only
// regular files (after following links), opened so that nothing can block, their size
// and last modification time from the open file; and the directory's names, for the
// names close to a planned one. One half per platform behind this header.
#ifndef D88PUT_DIRECTORY_FILE_H
#define D88PUT_DIRECTORY_FILE_H

#include <cstdint>

// A file's last modification time: seconds since 1970 and the nanoseconds within;
// `wholeSeconds` when the nanoseconds are zero, as where a file system keeps whole
// seconds only.
struct FileTime {
    std::int64_t seconds;
    std::int32_t nanoseconds;
    bool wholeSeconds;
};

enum class DirectoryFileOutcome {
    Absent,      // nothing at the name (a dangling link included)
    NotRegular,  // a FIFO, a device, a directory, a socket: not opened for reading
    Failed,      // it stands there but could not be looked at, opened or read
    Read,        // `size` and `time` come from the open file, `got` bytes were read
};

// Reads the regular file at `name`: the name is looked at first, and the open file
// again, so that what the name leads to cannot be swapped for a FIFO in between; a FIFO
// or a device is never opened in a way that waits. Its size and time come from the open
// file, and only when the size is `wanted` are its bytes read into `bytes`, with one byte
// more to tell a file that grew since (so `got` may be wanted + 1).
DirectoryFileOutcome ReadRegularFile(const char* name, std::uint8_t* bytes, std::int64_t wanted,
                                     std::int64_t& size, std::int64_t& got, FileTime& time);

// True when something stands at `name` (after following links).
bool StandsInDirectory(const char* name);

// True when `path` (links followed) is the file whose identity is `device` and `inode`,
// as the reader's file facts give them; false when nothing stands there or it cannot be
// looked at. On Windows the path is UTF-8, as the reader's. Not in the page's build.
bool IsSameFile(const char* path, std::uint64_t device, std::uint64_t inode);

// Hands each name of the current directory to `visit`; false when it cannot be listed.
// Not in the page's build.
// The identity of the file that `path` leads to (links followed); false when nothing
// stands there.
bool IdentityOf(const char* path, std::uint64_t& device, std::uint64_t& inode);

// True when both paths lead to one file (links followed), by its identity.
bool SameFiles(const char* a, const char* b);

bool ListCurrentDirectory(void (*visit)(const char* name, void* context), void* context);

#endif
