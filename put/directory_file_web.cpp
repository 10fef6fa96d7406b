// SPDX-License-Identifier: MIT
// The page's part: its files stand in the module's memory, put there by the page, and
// no open of them can wait; the page lists its files itself.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "put/directory_file.h"

DirectoryFileOutcome ReadRegularFile(const char* name, std::uint8_t* bytes, std::int64_t wanted,
                                     std::int64_t& size, std::int64_t& got, FileTime& time)
{
    struct stat info;
    if (stat(name, &info) != 0) {
        return errno == ENOENT ? DirectoryFileOutcome::Absent : DirectoryFileOutcome::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        return DirectoryFileOutcome::NotRegular;
    }
    size = static_cast<std::int64_t>(info.st_size);
    time = {static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int32_t>(info.st_mtim.tv_nsec), info.st_mtim.tv_nsec == 0};
    got = 0;
    if (size != wanted) {
        return DirectoryFileOutcome::Read;
    }
    std::FILE* stream = std::fopen(name, "rb");
    if (stream == nullptr) {
        return DirectoryFileOutcome::Failed;
    }
    got = static_cast<std::int64_t>(std::fread(bytes, 1, static_cast<std::size_t>(wanted), stream));
    const bool failed = std::ferror(stream) != 0;
    std::fclose(stream);
    return failed ? DirectoryFileOutcome::Failed : DirectoryFileOutcome::Read;
}

// The page's files have one name each, in one folder of its memory: a name is its
// identity there.
bool IdentityOf(const char*, std::uint64_t&, std::uint64_t&)
{
    return false;
}

bool IsSameFile(const char*, std::uint64_t, std::uint64_t)
{
    return false;
}

bool SameFiles(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}
