// SPDX-License-Identifier: MIT
#if defined(_WIN32)
#define _CRT_RAND_S  // rand_s, the C runtime's draw from the system's random source
#endif

#include "tool/output_file.h"

#include <cstddef>
#include <cstdio>
#include <ctime>

#if defined(_WIN32)
#include <stdlib.h>
#include <windows.h>
#else
#include <fcntl.h>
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

}  // namespace

#if defined(_WIN32)

namespace {

// The tool's output names are ASCII, and so are their temporary names.
void Widen(const char* text, wchar_t* out)
{
    while ((*out++ = static_cast<unsigned char>(*text++)) != 0) {
    }
}

}  // namespace

bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size)
{
    wchar_t target[kNameRoom];
    wchar_t temporary[kNameRoom];
    char narrow[kNameRoom];
    Widen(name, target);
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        NextTemporaryName(name, narrow, sizeof narrow);
        Widen(narrow, temporary);
        file = CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            return false;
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
    if (!written || !closed || !MoveFileExW(temporary, target, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary);
        return false;
    }
    return true;
}

#else

bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size)
{
    char temporary[kNameRoom];
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        NextTemporaryName(name, temporary, sizeof temporary);
        // O_EXCL: a name that exists, a symbolic link included, is never opened.
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            return false;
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
    if (!written || !closed || rename(temporary, name) != 0) {
        unlink(temporary);
        return false;
    }
    return true;
}

#endif
