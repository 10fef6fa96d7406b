// SPDX-License-Identifier: MIT
#if defined(_WIN32)
#define _CRT_RAND_S  // rand_s, the C runtime's draw from the system's random source
#endif

#include "tool/output_file.h"

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <ctime>

#if defined(_WIN32)
#include <stdlib.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#if defined(__linux__)
#include <sys/auxv.h>
#include <sys/random.h>
#endif
#endif

namespace {

// Temporary names are tried this many times before the write counts as failed; only a
// name taken by someone else makes a try fail, and each try draws a fresh name.
constexpr int kNameAttempts = 16;

std::uint64_t RotateLeft(std::uint64_t x, int bits)
{
    return x << bits | x >> (64 - bits);
}

// SipHash-2-4 of one 64-bit word under a 128-bit key: a keyed hash whose outputs tell
// nothing of the key, so that seeing one temporary name does not give away the next.
std::uint64_t KeyedHash(const std::uint64_t key[2], std::uint64_t word)
{
    std::uint64_t v0 = key[0] ^ 0x736f6d6570736575u;
    std::uint64_t v1 = key[1] ^ 0x646f72616e646f6du;
    std::uint64_t v2 = key[0] ^ 0x6c7967656e657261u;
    std::uint64_t v3 = key[1] ^ 0x7465646279746573u;
    auto round = [&] {
        v0 += v1;
        v1 = RotateLeft(v1, 13) ^ v0;
        v0 = RotateLeft(v0, 32);
        v2 += v3;
        v3 = RotateLeft(v3, 16) ^ v2;
        v0 += v3;
        v3 = RotateLeft(v3, 21) ^ v0;
        v2 += v1;
        v1 = RotateLeft(v1, 17) ^ v2;
        v2 = RotateLeft(v2, 32);
    };
    const std::uint64_t blocks[2] = {word, std::uint64_t{8} << 56};  // the word, then its length
    for (std::uint64_t block : blocks) {
        v3 ^= block;
        round();
        round();
        v0 ^= block;
    }
    v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i) {
        round();
    }
    return v0 ^ v1 ^ v2 ^ v3;
}

// 16 bytes from the system's random source, drawn once per process (and only when a
// file is written). Where none can be had, the clock and the process stand in: the
// names are then guessable, but since the temporary file is created exclusively, a
// guessed name can only make the write fail, never redirect it.
void DrawKey(std::uint64_t key[2])
{
    unsigned char bytes[16] = {};
    bool drawn = false;
#if defined(_WIN32)
    drawn = true;
    for (int i = 0; i < 4 && drawn; ++i) {
        unsigned int value = 0;
        drawn = rand_s(&value) == 0;
        for (int b = 0; b < 4; ++b) {
            bytes[4 * i + b] = static_cast<unsigned char>(value >> (8 * b));
        }
    }
#else
#if defined(__linux__)
    // The kernel hands every process 16 random bytes at its start (AT_RANDOM); the keyed
    // hash tells nothing of them, and taking them costs no system call.
    const auto* start = reinterpret_cast<const unsigned char*>(getauxval(AT_RANDOM));
    if (start != nullptr) {
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = start[i];
        }
        drawn = true;
    } else {
        drawn = getrandom(bytes, sizeof bytes, 0) == static_cast<ssize_t>(sizeof bytes);
    }
#endif
    if (!drawn) {
        const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            drawn = read(fd, bytes, sizeof bytes) == static_cast<ssize_t>(sizeof bytes);
            close(fd);
        }
    }
#endif
    key[0] = 0;
    key[1] = 0;
    for (int i = 0; i < 8; ++i) {
        key[0] |= std::uint64_t{bytes[i]} << (8 * i);
        key[1] |= std::uint64_t{bytes[8 + i]} << (8 * i);
    }
    if (!drawn) {
        int local = 0;
        key[0] ^= static_cast<std::uint64_t>(std::time(nullptr));
        key[1] ^= static_cast<std::uint64_t>(std::clock()) ^
                  static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&local));
#if !defined(_WIN32)
        key[1] ^= static_cast<std::uint64_t>(getpid()) << 32;
#endif
    }
}

// The next temporary name for `name`: ".d88cut-NAME-" and 16 hex digits. The leading
// dot keeps it out of plain directory listings while it exists.
void NextTemporaryName(const char* name, char* out, std::size_t room)
{
    static std::uint64_t key[2];
    static std::uint64_t drawn = 0;  // names drawn so far in this process
    if (drawn == 0) {
        DrawKey(key);
    }
    const std::uint64_t tag = KeyedHash(key, drawn++);
    // Formed by hand: printf would cost more than the rest of the name's making.
    static constexpr char kPrefix[] = ".d88cut-";
    static constexpr char kHex[] = "0123456789abcdef";
    std::size_t length = 0;
    for (const char* p = kPrefix; *p != '\0' && length + 1 < room; ++p) {
        out[length++] = *p;
    }
    for (const char* p = name; *p != '\0' && length + 1 < room; ++p) {
        out[length++] = *p;
    }
    if (length + 18 <= room) {
        out[length++] = '-';
        for (int shift = 60; shift >= 0; shift -= 4) {
            out[length++] = kHex[(tag >> shift) & 0xF];
        }
    }
    out[length] = '\0';
}

constexpr std::size_t kNameRoom = 64;

// What a signal's handler needs of the file being written: its name (below, by
// platform), and whether it may exist. The name is formed only while this is 0.
volatile std::sig_atomic_t temporaryArmed = 0;

// Marks the temporary name as one that may exist, once it is formed in full.
void ArmTemporaryName()
{
    std::atomic_signal_fence(std::memory_order_seq_cst);
    temporaryArmed = 1;
}

}  // namespace

#if defined(_WIN32)

namespace {

// The tool's output names are ASCII, and so are their temporary names.
void Widen(const char* text, wchar_t* out)
{
    while ((*out++ = static_cast<unsigned char>(*text++)) != 0) {
    }
}

// The temporary file being written, for the console's control handler, which runs on
// a thread of its own.
wchar_t temporaryPath[kNameRoom];

// Ctrl+C, Ctrl+Break, the console closing: the temporary file goes (it was opened
// with leave to delete it), and the default handler then ends the process.
BOOL WINAPI RemoveTemporaryFile(DWORD)
{
    if (temporaryArmed != 0) {
        DeleteFileW(temporaryPath);
    }
    return FALSE;
}

void CatchInterruptions()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        SetConsoleCtrlHandler(RemoveTemporaryFile, TRUE);
    }
}

// The image's file: its volume and index, its links, and its name in its directory
// (the last part of its final path, links resolved).
struct ImageFile {
    bool known = false;
    DWORD volume = 0;
    DWORD indexHigh = 0;
    DWORD indexLow = 0;
    DWORD links = 0;
    wchar_t name[MAX_PATH + 1] = {};
};
ImageFile imageFile;

// Volume and index of what stands at `path`; a link there is taken itself, not
// followed, when `followLinks` is false.
bool FileIdentity(const wchar_t* path, bool followLinks, BY_HANDLE_FILE_INFORMATION& info,
                  wchar_t* finalName, DWORD finalRoom)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE handle = CreateFileW(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool known = GetFileInformationByHandle(handle, &info) != 0;
    if (known && finalName != nullptr) {
        static wchar_t final[32768];
        const DWORD length = GetFinalPathNameByHandleW(handle, final, 32768, FILE_NAME_NORMALIZED);
        known = length > 0 && length < 32768;
        if (known) {
            const wchar_t* last = final;
            for (const wchar_t* p = final; *p != L'\0'; ++p) {
                if (*p == L'\\' || *p == L'/') {
                    last = p + 1;
                }
            }
            DWORD i = 0;
            for (; last[i] != L'\0' && i + 1 < finalRoom; ++i) {
                finalName[i] = last[i];
            }
            finalName[i] = L'\0';
        }
    }
    CloseHandle(handle);
    return known;
}

bool SameNameIgnoringCase(const char* name, const wchar_t* wide)
{
    auto lower = [](unsigned ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; };
    for (; *name != '\0' && *wide != L'\0'; ++name, ++wide) {
        if (lower(static_cast<unsigned char>(*name)) != lower(static_cast<unsigned>(*wide))) {
            return false;
        }
    }
    return *name == '\0' && *wide == L'\0';
}

// True when the file at `name` is the image itself. Only a name that is the image's
// own, or any name when the image has further links, is looked at.
bool IsTheImage(const char* name, const wchar_t* wideName)
{
    if (!imageFile.known || (imageFile.links <= 1 && !SameNameIgnoringCase(name, imageFile.name))) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    return FileIdentity(wideName, false, info, nullptr, 0) &&
           info.dwVolumeSerialNumber == imageFile.volume && info.nFileIndexHigh == imageFile.indexHigh &&
           info.nFileIndexLow == imageFile.indexLow;
}

}  // namespace

void RememberImage(const char* path)
{
    static wchar_t wide[32768];
    imageFile.known = false;
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 32768) == 0) {
        return;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (FileIdentity(wide, true, info, imageFile.name, MAX_PATH + 1)) {
        imageFile.known = true;
        imageFile.volume = info.dwVolumeSerialNumber;
        imageFile.indexHigh = info.nFileIndexHigh;
        imageFile.indexLow = info.nFileIndexLow;
        imageFile.links = info.nNumberOfLinks;
    }
}

bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size)
{
    wchar_t target[kNameRoom];
    char narrow[kNameRoom];
    Widen(name, target);
    if (IsTheImage(name, target)) {
        return false;
    }
    CatchInterruptions();
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        NextTemporaryName(name, narrow, sizeof narrow);
        Widen(narrow, temporaryPath);
        ArmTemporaryName();
        // Leave to delete: the control handler removes the file while it is open.
        file = CreateFileW(temporaryPath, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            temporaryArmed = 0;
            if (GetLastError() != ERROR_FILE_EXISTS) {
                return false;
            }
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool written = true;
    for (std::int32_t done = 0; done < size && written;) {
        DWORD count = 0;
        written = WriteFile(file, bytes + done, static_cast<DWORD>(size - done), &count, nullptr) &&
                  count > 0;
        done += static_cast<std::int32_t>(count);
    }
    const bool closed = CloseHandle(file) != 0;
    // A read-only file at the name, or one held open without leave to delete it, makes
    // the move fail; what stands there then stays.
    if (!written || !closed || !MoveFileExW(temporaryPath, target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporaryPath);
        temporaryArmed = 0;
        return false;
    }
    temporaryArmed = 0;
    return true;
}

#else

namespace {

#if defined(PATH_MAX)
constexpr std::size_t kPathRoom = PATH_MAX;
#else
constexpr std::size_t kPathRoom = 4096;
#endif

// The temporary file being written, for the signal handler.
char temporaryPath[kNameRoom];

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

// Output names are ASCII; a file system that folds case finds "op1" at "OP1".
bool SameNameIgnoringCase(const char* a, const char* b)
{
    auto lower = [](unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    return *a == *b;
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
    return lstat(name, &info) == 0 && info.st_dev == imageFile.device && info.st_ino == imageFile.inode;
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

bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size)
{
    if (IsTheImage(name)) {
        return false;
    }
    CatchInterruptions();
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        NextTemporaryName(name, temporaryPath, sizeof temporaryPath);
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
    const bool closed = close(fd) == 0;
    // rename replaces the name itself: a symbolic link there is replaced, not followed.
    if (!written || !closed || rename(temporaryPath, name) != 0) {
        unlink(temporaryPath);
        temporaryArmed = 0;
        return false;
    }
    temporaryArmed = 0;
    return true;
}

#endif
