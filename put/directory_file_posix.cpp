// SPDX-License-Identifier: MIT
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "put/directory_file.h"

namespace {

// Looks at files with POSIX calls: reads a regular file of an expected length together with its
// size and time, lists the current directory, and tells whether two paths lead to one file. A read
// goes from the name's facts to an open descriptor, then to the descriptor's own facts, and
// reaches the bytes only if the size is the expected one. Identity is the pair of device and inode
// number, taken after following links. No state is kept between calls.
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

// Reads until `count` bytes came or the file ended; -1 after a failed read.
std::int64_t ReadFully(int descriptor, std::uint8_t* bytes, std::int64_t count)
{
    std::int64_t got = 0;
    while (got < count) {
        const ssize_t n = read(descriptor, bytes + got, static_cast<std::size_t>(count - got));
        // A signal that interrupts the call before any byte came is no failure, so the same read
        // is tried again.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        // The end of the file is not an error: the caller gets the short count and compares it
        // with what it asked for.
        if (n == 0) {
            break;
        }
        got += n;
    }
    return got;
}

}  // namespace

DirectoryFileOutcome ReadRegularFile(const char* name, std::uint8_t* bytes, std::int64_t wanted,
                                     std::int64_t& size, std::int64_t& got, FileTime& time)
{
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
    DirectoryFileOutcome outcome = DirectoryFileOutcome::Read;
    // Overwrites the facts taken by name, so the size and time below belong to the file that is
    // really open.
    if (fstat(descriptor, &info) != 0) {
        outcome = DirectoryFileOutcome::Failed;
    } else if (!S_ISREG(info.st_mode)) {
        outcome = DirectoryFileOutcome::NotRegular;
    } else {
        size = static_cast<std::int64_t>(info.st_size);
        time = TimeOf(info);
        got = 0;
        // Another size still gives Read, with `got` at 0 and `bytes` untouched; the caller has to
        // compare sizes.
        if (size == wanted) {
            std::uint8_t more = 0;
            got = ReadFully(descriptor, bytes, wanted);
            // With `wanted` 100, a file that grew gives 100 + 1 = 101, an unchanged one 100, and
            // one that shrank to 90 gives 90 without the extra read.
            const std::int64_t extra = got == wanted ? ReadFully(descriptor, &more, 1) : 0;
            outcome = got < 0 || extra < 0 ? DirectoryFileOutcome::Failed : outcome;
            got += extra;
        }
    }
    close(descriptor);
    return outcome;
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
    // Taken before closedir, which may change errno itself.
    const bool listed = errno == 0;
    closedir(directory);
    return listed;
}

bool IsSameFile(const char* path, std::uint64_t device, std::uint64_t inode)
{
    struct stat info;
    // Inode numbers are unique only within one device, so both must match.
    return stat(path, &info) == 0 && static_cast<std::uint64_t>(info.st_dev) == device &&
           static_cast<std::uint64_t>(info.st_ino) == inode;
}

bool IdentityOf(const char* path, std::uint64_t& device, std::uint64_t& inode)
{
    struct stat info;
    if (stat(path, &info) != 0) {
        return false;
    }
    device = static_cast<std::uint64_t>(info.st_dev);
    inode = static_cast<std::uint64_t>(info.st_ino);
    return true;
}

bool SameFiles(const char* a, const char* b)
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    return IdentityOf(a, device, inode) && IsSameFile(b, device, inode);
}
