// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "put/directory_file.h"

namespace {

FileTime TimeOf(const struct stat& info)
{
#if defined(__APPLE__)
    const struct timespec& at = info.st_mtimespec;
#else
    const struct timespec& at = info.st_mtim;
#endif
    return {static_cast<std::int64_t>(at.tv_sec), static_cast<std::int32_t>(at.tv_nsec),
            at.tv_nsec == 0};
}

}  // namespace

DirectoryFileOutcome OpenRegularFile(const char* name, std::FILE*& stream, std::int64_t& size,
                                     FileTime& time)
{
    stream = nullptr;
    struct stat info;
    if (stat(name, &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? DirectoryFileOutcome::Absent
                                                   : DirectoryFileOutcome::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        return DirectoryFileOutcome::NotRegular;
    }
    // Without blocking, in case the name was swapped for a FIFO since: the open file's
    // own facts decide.
    const int descriptor = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT ? DirectoryFileOutcome::Absent : DirectoryFileOutcome::Failed;
    }
    if (fstat(descriptor, &info) != 0) {
        close(descriptor);
        return DirectoryFileOutcome::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        close(descriptor);
        return DirectoryFileOutcome::NotRegular;
    }
    stream = fdopen(descriptor, "rb");
    if (stream == nullptr) {
        close(descriptor);
        return DirectoryFileOutcome::Failed;
    }
    size = static_cast<std::int64_t>(info.st_size);
    time = TimeOf(info);
    return DirectoryFileOutcome::Opened;
}

bool StandsInDirectory(const char* name)
{
    struct stat info;
    return stat(name, &info) == 0;
}

bool ListCurrentDirectory(void (*visit)(const char* name, void* context), void* context)
{
    DIR* directory = opendir(".");
    if (directory == nullptr) {
        return false;
    }
    errno = 0;
    for (const dirent* entry; (entry = readdir(directory)) != nullptr;) {
        visit(entry->d_name, context);
    }
    const bool listed = errno == 0;
    closedir(directory);
    return listed;
}
