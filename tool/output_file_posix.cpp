// SPDX-License-Identifier: MIT
// The output file's primitives on POSIX systems: open with O_EXCL, write, close,
// rename, unlink, lstat and stat for identities and destinations, and the signal mask
// that holds every signal while a temporary file may exist.
#include <fcntl.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>  // renameat2

#include "tool/output_file.h"
#include "tool/output_file_common.h"

bool DrawRandomBytes(std::uint64_t& bytes)
{
    // One getrandom on Linux.
    return getentropy(&bytes, sizeof bytes) == 0;
}

bool IsPathSeparator(char ch)
{
    return ch == '/';
}

namespace {

// Whether the signals are held, and the mask to go back to.
bool signalsHeld = false;
sigset_t maskBefore;

}  // namespace

// One sigprocmask blocks every signal that can be blocked (all but SIGKILL and
// SIGSTOP), without a handler: a signal sent meanwhile stays pending, and acts only
// once ReleaseSignals has run, when no temporary file exists. Its disposition is never
// touched, so an ignored signal stays ignored and a default one keeps its default
// (SIGQUIT's core dump included). A fault of the program's own (SIGSEGV and the like)
// is delivered by the kernel even while held.
void HoldSignals()
{
    if (signalsHeld) {
        return;
    }
    sigset_t all;
    sigfillset(&all);
    signalsHeld = sigprocmask(SIG_BLOCK, &all, &maskBefore) == 0;
}

void ReleaseSignals()
{
    if (signalsHeld) {
        signalsHeld = false;
        sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
    }
}

Creation CreateExclusively(const char* path, OutputHandle& handle)
{
    // O_EXCL: a name that exists, a symbolic link included, is never opened.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno == EEXIST ? Creation::NameTaken : Creation::Failed;
    }
    handle = fd;
    return Creation::Made;
}

bool WriteAll(OutputHandle handle, const std::uint8_t* bytes, std::int64_t size)
{
    const int fd = static_cast<int>(handle);
    const std::size_t wanted = static_cast<std::size_t>(size);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t count = write(fd, bytes + done, wanted - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool CloseOutput(OutputHandle handle)
{
    return close(static_cast<int>(handle)) == 0;
}

bool RenameOver(const char* from, const char* to)
{
    // rename replaces the name itself: a symbolic link there is replaced, not followed.
    return rename(from, to) == 0;
}

void RemoveTemporary(const char* path)
{
    unlink(path);
}

bool EntryIdentity(const char* path, FileIdentity& identity, bool& isLink)
{
    struct stat info;
    if (lstat(path, &info) != 0) {
        return false;
    }
    identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    isLink = S_ISLNK(info.st_mode);
    return true;
}

bool CurrentDirectoryDevice(std::uint64_t& device)
{
    struct stat info;
    if (stat(".", &info) != 0) {
        return false;
    }
    device = static_cast<std::uint64_t>(info.st_dev);
    return true;
}

Destination LookAtDestination(const char* path)
{
    struct stat target;
    if (stat(path, &target) != 0) {
        // Nothing there, a link to nothing, or a chain that cannot be followed: the
        // name is replaced, or the write fails, as for any name.
        return Destination::Replaceable;
    }
    struct stat output;
    if (fstat(STDOUT_FILENO, &output) == 0 && output.st_dev == target.st_dev &&
        output.st_ino == target.st_ino) {
        return Destination::StandardOutput;
    }
    if (S_ISREG(target.st_mode)) {
        return Destination::Replaceable;
    }
    return S_ISFIFO(target.st_mode) || S_ISCHR(target.st_mode) ? Destination::Stream
                                                               : Destination::Refused;
}

bool OpenStream(const char* path, OutputHandle& handle)
{
    int fd;
    do {
        // A FIFO's open waits here for its reader.
        fd = open(path, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode))) {
        close(fd);
        return false;
    }
    handle = fd;
    return true;
}

bool NamesStandardOutput(const char* path)
{
    return LookAtDestination(path) == Destination::StandardOutput;
}

OutputHandle StandardOutputHandle()
{
    return STDOUT_FILENO;
}

Move RenameNoReplace(const char* from, const char* to, bool fromTemporary)
{
    (void)fromTemporary;
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) {
        return Move::Moved;
    }
    if (errno == EEXIST) {
        return Move::NameTaken;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return Move::Failed;
    }
#endif
    // Where the rename cannot refuse a taken name: a hard link can, and the old name
    // then goes; where the file system has no hard links, a look at the name first.
    if (link(from, to) == 0) {
        unlink(from);
        return Move::Moved;
    }
    if (errno == EEXIST) {
        return Move::NameTaken;
    }
    struct stat info;
    if (lstat(to, &info) == 0) {
        return Move::NameTaken;
    }
    return rename(from, to) == 0 ? Move::Moved : Move::Failed;
}

bool FlushOutput(OutputHandle handle)
{
    return fsync(static_cast<int>(handle)) == 0;
}

bool FlushDirectory(const char* path, std::size_t directoryLength)
{
    char directory[kPathRoom];
    if (directoryLength == 0) {
        directory[0] = '.';
        directory[1] = '\0';
    } else {
        if (directoryLength >= sizeof directory) {
            return false;
        }
        for (std::size_t i = 0; i < directoryLength; ++i) {
            directory[i] = path[i];
        }
        directory[directoryLength] = '\0';
    }
    const int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // Some file systems cannot flush a directory (EINVAL): the rename is as durable as
    // they make it.
    const bool flushed = fsync(fd) == 0 || errno == EINVAL;
    close(fd);
    return flushed;
}

Existing ReadEntry(const char* name, std::uint8_t* bytes, std::size_t room, std::int64_t& size)
{
    // O_NOFOLLOW: a link is not read; O_NONBLOCK: a FIFO's open does not wait.
    const int fd = open(name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return errno == ENOENT  ? Existing::Absent
               : errno == ELOOP ? Existing::NotRegular
                                : Existing::Failed;
    }
    struct stat info;
    if (fstat(fd, &info) != 0) {
        close(fd);
        return Existing::Failed;
    }
    if (!S_ISREG(info.st_mode)) {
        close(fd);
        return Existing::NotRegular;
    }
    size = static_cast<std::int64_t>(info.st_size);
    const std::size_t wanted =
        static_cast<std::uint64_t>(size) < room ? static_cast<std::size_t>(size) : room;
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t count = read(fd, bytes + done, wanted - done);
        if (count > 0) {
            done += static_cast<std::size_t>(count);
        } else if (count == 0) {
            break;
        } else if (errno != EINTR) {
            close(fd);
            return Existing::Failed;
        }
    }
    close(fd);
    if (done != wanted) {
        return Existing::Failed;  // it shrank while it was read
    }
    return Existing::Read;
}
