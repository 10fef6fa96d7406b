// SPDX-License-Identifier: MIT
// The output file's primitives on Windows: CREATE_NEW, WriteFile, MoveFileExW,
// DeleteFileW, the volume and file index for identities, the file type for
// destinations, and the console's control handler.
#define _CRT_RAND_S  // rand_s, the C runtime's draw from the system's random source

#include <stdlib.h>
#include <windows.h>

#include "tool/output_file.h"
#include "tool/output_file_common.h"

bool DrawRandomBytes(std::uint64_t& bytes)
{
    unsigned int low = 0;
    unsigned int high = 0;
    if (rand_s(&low) != 0 || rand_s(&high) != 0) {
        return false;
    }
    bytes = std::uint64_t{high} << 32 | low;
    return true;
}

bool IsPathSeparator(char ch)
{
    return ch == '/' || ch == '\\' || ch == ':';
}

namespace {

// Room for a path in UTF-16: the longest that Windows takes.
constexpr int kWidePathRoom = 32768;

// A UTF-8 path in UTF-16, in `out`; false when it is not UTF-8 or too long.
bool Widen(const char* path, wchar_t* out)
{
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, out, kWidePathRoom) != 0;
}

// The temporary file while it may exist, for the console's control handler, which runs
// on a thread of its own; `temporaryArmed` says whether it may.
wchar_t temporaryPath[kWidePathRoom];
volatile LONG temporaryArmed = 0;

// Ctrl+C, Ctrl+Break, the console closing: the temporary file goes (it was opened
// with leave to delete it), and the default handler then ends the process.
BOOL WINAPI RemoveTemporaryFile(DWORD)
{
    if (temporaryArmed != 0) {
        DeleteFileW(temporaryPath);
    }
    return FALSE;
}

}  // namespace

void HoldSignals()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        SetConsoleCtrlHandler(RemoveTemporaryFile, TRUE);
    }
}

void ReleaseSignals()
{
}

Creation CreateExclusively(const char* path, OutputHandle& handle)
{
    if (!Widen(path, temporaryPath)) {
        return Creation::Failed;
    }
    InterlockedExchange(&temporaryArmed, 1);
    // Leave to delete: the control handler removes the file while it is open.
    HANDLE file = CreateFileW(temporaryPath, GENERIC_WRITE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        InterlockedExchange(&temporaryArmed, 0);  // the name is someone else's
        return error == ERROR_FILE_EXISTS ? Creation::NameTaken : Creation::Failed;
    }
    handle = reinterpret_cast<OutputHandle>(file);
    return Creation::Made;
}

bool WriteAll(OutputHandle handle, const std::uint8_t* bytes, std::int64_t size)
{
    for (std::int64_t done = 0; done < size;) {
        // In pieces that a DWORD holds.
        const std::int64_t left = size - done;
        const DWORD piece = left < 0x40000000 ? static_cast<DWORD>(left) : 0x40000000u;
        DWORD count = 0;
        if (!WriteFile(reinterpret_cast<HANDLE>(handle), bytes + done, piece, &count, nullptr) ||
            count == 0) {
            return false;
        }
        done += count;
    }
    return true;
}

bool CloseOutput(OutputHandle handle)
{
    return CloseHandle(reinterpret_cast<HANDLE>(handle)) != 0;
}

bool RenameOver(const char* from, const char* to)
{
    // `from` is the temporary file, already in wide form.
    (void)from;
    static wchar_t target[kWidePathRoom];
    // A read-only file at the name, or one held open without leave to delete it, makes
    // the move fail; what stands there then stays.
    const bool moved =
        Widen(to, target) && MoveFileExW(temporaryPath, target, MOVEFILE_REPLACE_EXISTING) != 0;
    if (moved) {
        InterlockedExchange(&temporaryArmed, 0);
    }
    return moved;
}

void RemoveTemporary(const char* path)
{
    (void)path;
    DeleteFileW(temporaryPath);
    InterlockedExchange(&temporaryArmed, 0);
}

namespace {

// Opens what stands at `path` (a link there taken itself when `followLinks` is false)
// with `access`, or INVALID_HANDLE_VALUE.
HANDLE OpenExisting(const char* path, DWORD access, bool followLinks)
{
    static wchar_t wide[kWidePathRoom];
    if (!Widen(path, wide)) {
        return INVALID_HANDLE_VALUE;
    }
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return CreateFileW(wide, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, flags, nullptr);
}

}  // namespace

bool EntryIdentity(const char* path, FileIdentity& identity, bool& isLink)
{
    HANDLE handle = OpenExisting(path, 0, false);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (known) {
        identity = {info.dwVolumeSerialNumber,
                    static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
        isLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    }
    return known;
}

bool CurrentDirectoryDevice(std::uint64_t& device)
{
    HANDLE handle = OpenExisting(".", 0, true);
    if (handle == INVALID_HANDLE_VALUE) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (known) {
        device = info.dwVolumeSerialNumber;
    }
    return known;
}

namespace {

// The stream that LookAtDestination opened, for OpenStream to take.
HANDLE openedStream = INVALID_HANDLE_VALUE;

}  // namespace

// A directory is refused; what opens for writing as a character device (NUL, CON) or a
// pipe is a stream, and that handle is the one written; a disk file, anything that
// cannot be opened so (nothing there, a read-only file) is replaced, or its write
// fails, as for any name.
Destination LookAtDestination(const char* path)
{
    static wchar_t wide[kWidePathRoom];
    if (!Widen(path, wide)) {
        return Destination::Replaceable;
    }
    const DWORD attributes = GetFileAttributesW(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return Destination::Refused;
    }
    HANDLE handle = OpenExisting(path, GENERIC_WRITE, true);
    if (handle == INVALID_HANDLE_VALUE) {
        return Destination::Replaceable;
    }
    const DWORD type = GetFileType(handle);
    if (type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE) {
        if (openedStream != INVALID_HANDLE_VALUE) {
            CloseHandle(openedStream);
        }
        openedStream = handle;
        return Destination::Stream;
    }
    CloseHandle(handle);
    return type == FILE_TYPE_DISK ? Destination::Replaceable : Destination::Refused;
}

bool OpenStream(const char* path, OutputHandle& handle)
{
    (void)path;
    if (openedStream == INVALID_HANDLE_VALUE) {
        return false;
    }
    handle = reinterpret_cast<OutputHandle>(openedStream);
    openedStream = INVALID_HANDLE_VALUE;
    return true;
}

// Windows has no name for standard output's file but "-".
bool NamesStandardOutput(const char* path)
{
    (void)path;
    return false;
}

OutputHandle StandardOutputHandle()
{
    return reinterpret_cast<OutputHandle>(GetStdHandle(STD_OUTPUT_HANDLE));
}

Move RenameNoReplace(const char* from, const char* to, bool fromTemporary)
{
    static wchar_t source[kWidePathRoom];
    static wchar_t target[kWidePathRoom];
    if (!fromTemporary && !Widen(from, source)) {
        return Move::Failed;
    }
    if (!Widen(to, target)) {
        return Move::Failed;
    }
    // Without MOVEFILE_REPLACE_EXISTING the move fails on any name that stands there.
    if (MoveFileExW(fromTemporary ? temporaryPath : source, target, 0) != 0) {
        if (fromTemporary) {
            InterlockedExchange(&temporaryArmed, 0);
        }
        return Move::Moved;
    }
    const DWORD error = GetLastError();
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? Move::NameTaken
                                                                       : Move::Failed;
}

bool FlushOutput(OutputHandle handle)
{
    return FlushFileBuffers(reinterpret_cast<HANDLE>(handle)) != 0;
}

// MoveFileExW's rename is made durable with the file system's own journal: Windows has
// no flush of a directory.
bool FlushDirectory(const char* path, std::size_t directoryLength)
{
    (void)path;
    (void)directoryLength;
    return true;
}

Existing ReadEntry(const char* name, std::uint8_t* bytes, std::size_t room, std::int64_t& size)
{
    HANDLE handle = OpenExisting(name, GENERIC_READ, false);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Existing::Absent
                                                                              : Existing::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(handle) != FILE_TYPE_DISK || GetFileInformationByHandle(handle, &info) == 0 ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
        CloseHandle(handle);
        return Existing::NotRegular;
    }
    size = static_cast<std::int64_t>(static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 |
                                     info.nFileSizeLow);
    const std::size_t wanted =
        static_cast<std::uint64_t>(size) < room ? static_cast<std::size_t>(size) : room;
    std::size_t done = 0;
    while (done < wanted) {
        DWORD count = 0;
        if (!ReadFile(handle, bytes + done, static_cast<DWORD>(wanted - done), &count, nullptr)) {
            CloseHandle(handle);
            return Existing::Failed;
        }
        if (count == 0) {
            break;
        }
        done += count;
    }
    CloseHandle(handle);
    return done == wanted ? Existing::Read : Existing::Failed;
}
