// SPDX-License-Identifier: MIT
// The output file on POSIX systems: open with O_EXCL, rename, the signal handler, and
// the image's identity by device and inode.
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tool/output_file.h"
#include "tool/output_file_common.h"

bool DrawRandomBytes(std::uint64_t& bytes)
{
    // One getrandom on Linux.
    return getentropy(&bytes, sizeof bytes) == 0;
}

namespace {

#if defined(PATH_MAX)
constexpr std::size_t kPathRoom = PATH_MAX;
#else
constexpr std::size_t kPathRoom = 4096;
#endif

// The temporary file being written, for the signal handler: a name in the current
// directory, or one behind the directory part of another file's path.
char temporaryPath[kPathRoom + kNameRoom];

constexpr int kCaughtSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

// Removes the temporary file, then lets the signal end the process as its default
// would: the handler was reset on entry (SA_RESETHAND), and the signal raised again
// is delivered once the handler returns. Only async-signal-safe calls.
extern "C" void RemoveTemporaryFile(int signal)
{
    if (temporaryArmed != 0) {
        unlink(temporaryPath);
    }
    raise(signal);
}

// Installed before the first temporary file: one sigaction per signal, and a second
// only for a signal that was not at its default (ignored under nohup, or caught by a
// program that runs the tool in-process), which gets its old action back.
void CatchInterruptions()
{
    static bool installed = false;
    if (installed) {
        return;
    }
    installed = true;
    struct sigaction action = {};
    action.sa_handler = RemoveTemporaryFile;
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : kCaughtSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    for (int signal : kCaughtSignals) {
        struct sigaction old = {};
        if (sigaction(signal, &action, &old) == 0 &&
            ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)) {
            sigaction(signal, &old, nullptr);
        }
    }
}

// The image's file, and the name it stands at in its directory once symbolic links
// are followed.
struct ImageFile {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
    nlink_t links = 0;
    char name[kPathRoom] = {};
};
ImageFile imageFile;

// The last part of `path`, behind its last slash.
const char* LastPart(const char* path)
{
    const char* last = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/') {
            last = p + 1;
        }
    }
    return last;
}

// Copies `text` into `out` behind its first `keep` bytes; false when it does not fit.
bool Append(char* out, std::size_t keep, const char* text)
{
    std::size_t length = keep;
    for (; *text != '\0'; ++text) {
        if (length + 1 >= kPathRoom) {
            return false;
        }
        out[length++] = *text;
    }
    out[length] = '\0';
    return true;
}

// True when the entry at `name` in the current directory is the image itself. lstat,
// not stat: a link at the name is replaced by the rename, not followed, so only the
// image's own entry (or, for an image of several hard links, any entry) is at risk.
bool IsTheImage(const char* name)
{
    if (!imageFile.known || (imageFile.links <= 1 && !SameNameIgnoringCase(name, imageFile.name))) {
        return false;
    }
    struct stat info;
    return lstat(name, &info) == 0 && info.st_dev == imageFile.device &&
           info.st_ino == imageFile.inode;
}

}  // namespace

void RememberImage(const char* path)
{
    // Each hop's path is made from the one before, in the other buffer.
    static char paths[2][kPathRoom];
    imageFile.known = false;
    const char* current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (lstat(current, &info) != 0) {
            return;
        }
        if (!S_ISLNK(info.st_mode)) {
            imageFile.known = Append(imageFile.name, 0, LastPart(current));
            imageFile.device = info.st_dev;
            imageFile.inode = info.st_ino;
            imageFile.links = info.st_nlink;
            return;
        }
        char target[kPathRoom];
        const ssize_t length = readlink(current, target, sizeof target - 1);
        if (length <= 0) {
            return;
        }
        target[length] = '\0';
        // A relative target is taken from the directory that holds the link.
        char* next = paths[hop % 2];
        const std::size_t keep =
            target[0] == '/' ? 0 : static_cast<std::size_t>(LastPart(current) - current);
        for (std::size_t i = 0; i < keep; ++i) {
            next[i] = current[i];
        }
        if (!Append(next, keep, target)) {
            return;
        }
        current = next;
    }
}

namespace {

// Writes the bytes of `source` to a new temporary file and renames it over `target`.
// The temporary file's name is the first `directoryLength` bytes of `target` (its
// directory part, perhaps none) and a temporary name formed from `stem`.
bool WriteAndRename(const char* target, std::size_t directoryLength, const char* stem,
                    ByteSource source)
{
    CatchInterruptions();
    for (std::size_t i = 0; i < directoryLength; ++i) {
        temporaryPath[i] = target[i];
    }
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        NextTemporaryName(stem, temporaryPath + directoryLength, kNameRoom);
        ArmTemporaryName();
        // O_EXCL: a name that exists, a symbolic link included, is never opened.
        fd = open(temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            temporaryArmed = 0;  // the name is someone else's, or nothing was made
            if (errno != EEXIST) {
                return false;
            }
        }
    }
    if (fd < 0) {
        return false;
    }
    bool written = true;
    while (written) {
        const std::uint8_t* bytes = nullptr;
        const std::int64_t size = source.next(source.context, bytes);
        if (size <= 0) {
            written = size == 0;
            break;
        }
        std::size_t done = 0;
        const std::size_t wanted = static_cast<std::size_t>(size);
        while (done < wanted && written) {
            const ssize_t count = write(fd, bytes + done, wanted - done);
            if (count > 0) {
                done += static_cast<std::size_t>(count);
            } else {
                written = count < 0 && errno == EINTR;
            }
        }
    }
    const bool closed = close(fd) == 0;
    // rename replaces the name itself: a symbolic link there is replaced, not followed.
    if (!written || !closed || rename(temporaryPath, target) != 0) {
        unlink(temporaryPath);
        temporaryArmed = 0;
        return false;
    }
    temporaryArmed = 0;
    return true;
}

}  // namespace

bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size)
{
    if (IsTheImage(name)) {
        return false;
    }
    WholeFile file = {bytes, size, false};
    return WriteAndRename(name, 0, name, {NextOfWholeFile, &file});
}

bool ReplaceFileAtPath(const char* path, const char* stem, ByteSource source)
{
    const std::size_t directoryLength = static_cast<std::size_t>(LastPart(path) - path);
    if (directoryLength >= kPathRoom) {
        return false;
    }
    return WriteAndRename(path, directoryLength, stem, source);
}
