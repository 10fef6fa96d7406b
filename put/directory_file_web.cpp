// SPDX-License-Identifier: MIT
// The page's part: its files stand in the module's memory, put there by the page, and
// no open of them can wait; the page lists its files itself.
#include <sys/stat.h>

#include <cerrno>

#include "put/directory_file.h"

DirectoryFileOutcome OpenRegularFile(const char* name, std::FILE*& stream, std::int64_t& size,
                                     FileTime& time)
{
    struct stat info;
    stream = nullptr;
    if (stat(name, &info) != 0) {
        return errno == ENOENT ? DirectoryFileOutcome::Absent : DirectoryFileOutcome::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        return DirectoryFileOutcome::NotRegular;
    }
    stream = std::fopen(name, "rb");
    if (stream == nullptr) {
        return DirectoryFileOutcome::Failed;
    }
    size = static_cast<std::int64_t>(info.st_size);
    time = {static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int32_t>(info.st_mtim.tv_nsec), info.st_mtim.tv_nsec == 0};
    return DirectoryFileOutcome::Opened;
}
