// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "put/directory_file.h"

namespace {

// FILETIME counts 100 ns from 1601; the C library's times count seconds from 1970.
constexpr std::uint64_t kUnixEpochInFileTime = 116444736000000000ull;

}  // namespace

// Looks at the name, opens it, then asks the open handle for its facts. `size`, `got` and `time`
// are set only once the handle has passed as a disk file, so a caller must look at the outcome
// before using them.
DirectoryFileOutcome ReadRegularFile(const char* name, std::uint8_t* bytes, std::int64_t wanted,
                                     std::int64_t& size, std::int64_t& got, FileTime& time)
{
    struct _stat64 info;
    if (_stat64(name, &info) != 0) {
        return errno == ENOENT ? DirectoryFileOutcome::Absent : DirectoryFileOutcome::Failed;
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        return DirectoryFileOutcome::NotRegular;
    }
    // Without binary mode the C library would turn CR LF into LF and stop at a Ctrl-Z, and the
    // count would no longer match the size.
    const int descriptor = _open(name, _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        return errno == ENOENT ? DirectoryFileOutcome::Absent : DirectoryFileOutcome::Failed;
    }
    BY_HANDLE_FILE_INFORMATION facts;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    // Pipes and consoles have another handle type than disk files, so they are turned away here
    // even if the name looked regular before.
    if (handle == INVALID_HANDLE_VALUE || GetFileType(handle) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(handle, &facts) ||
        (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        _close(descriptor);
        return DirectoryFileOutcome::NotRegular;
    }
    // The size comes in two 32-bit halves; the high one is widened before the shift, so high 1 and
    // low 5 give 4294967301.
    size = static_cast<std::int64_t>(static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32 |
                                     facts.nFileSizeLow);
    const std::uint64_t ticks = static_cast<std::uint64_t>(facts.ftLastWriteTime.dwHighDateTime)
                                    << 32 |
                                facts.ftLastWriteTime.dwLowDateTime;
    // The unsigned difference wraps for times before 1970, and the cast makes it a negative count
    // of 100 ns ticks.
    const std::int64_t since = static_cast<std::int64_t>(ticks - kUnixEpochInFileTime);
    std::int64_t seconds = since / 10000000;
    std::int64_t rest = since % 10000000;
    // Division rounds toward zero, so a negative remainder borrows a second: -1 tick gives 0 and
    // -1, then -1 second and 9999999 ticks, which is 999999900 ns.
    if (rest < 0) {
        rest += 10000000;
        --seconds;
    }
    time = {seconds, static_cast<std::int32_t>(rest * 100), rest == 0};
    DirectoryFileOutcome outcome = DirectoryFileOutcome::Read;
    got = 0;
    if (size == wanted) {
        // One byte more tells a file that grew since its size was taken.
        std::uint8_t more = 0;
        // With `wanted` 3, a file of 3 bytes ends on an empty read with `got` 3, while a grown one
        // ends with `got` 4. The extra byte goes into `more`, so `bytes` needs room for `wanted`
        // bytes only.
        while (got <= wanted) {
            std::uint8_t* into = got < wanted ? bytes + got : &more;
            const unsigned count = got < wanted ? static_cast<unsigned>(wanted - got) : 1u;
            const int n = _read(descriptor, into, count);
            if (n < 0) {
                outcome = DirectoryFileOutcome::Failed;
                break;
            }
            if (n == 0) {
                break;
            }
            got += n;
        }
    }
    _close(descriptor);
    return outcome;
}

bool StandsInDirectory(const char* name)
{
    struct _stat64 info;
    return _stat64(name, &info) == 0;
}

bool ListCurrentDirectory(void (*visit)(const char* name, void* context), void* context)
{
    struct __finddata64_t entry;
    const intptr_t search = _findfirst64("*", &entry);
    if (search == -1) {
        // No match at all is reported as ENOENT, which counts as a listing without names, not as a
        // failure.
        return errno == ENOENT;
    }
    do {
        visit(entry.name, context);
    } while (_findnext64(search, &entry) == 0);
    _findclose(search);
    return true;
}

// The volume and file index: the path as UTF-16, as the reader opens it; the file
// opened for nothing but its identity, whoever else holds it open.
bool IdentityOf(const char* path, std::uint64_t& device, std::uint64_t& inode)
{
    wchar_t wide[32768];
    // The length -1 converts the terminating zero too, and malformed UTF-8 fails here instead of
    // being replaced by other characters that could name another file.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 32768) == 0) {
        return false;
    }
    // Backup semantics is what lets a directory be opened as well.
    const HANDLE handle =
        CreateFileW(wide, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION facts;
    const bool known = GetFileInformationByHandle(handle, &facts) != 0;
    CloseHandle(handle);
    device = facts.dwVolumeSerialNumber;
    inode = static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32 | facts.nFileIndexLow;
    return known;
}

bool IsSameFile(const char* path, std::uint64_t device, std::uint64_t inode)
{
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    return IdentityOf(path, volume, index) && volume == device && index == inode;
}

// False when either path cannot be opened, so two missing files do not count as the same.
bool SameFiles(const char* a, const char* b)
{
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    return IdentityOf(a, volume, index) && IsSameFile(b, volume, index);
}
