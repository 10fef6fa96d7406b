// SPDX-License-Identifier: MIT
// The output file on Windows: CREATE_NEW, MoveFileExW, the console's control handler,
// and the image's identity by volume and file index.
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

namespace {

// The tool's output names are ASCII, and so are their temporary names.
void Widen(const char* text, wchar_t* out)
{
    while ((*out++ = static_cast<unsigned char>(*text++)) != 0) {
    }
}

// Room for a path in UTF-16: the longest that Windows takes.
constexpr int kWidePathRoom = 32768;

// The temporary file being written, for the console's control handler, which runs on
// a thread of its own: a name in the current directory, or one behind the directory
// part of another file's path.
wchar_t temporaryPath[kWidePathRoom + kNameRoom];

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
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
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

// True when the file at `name` is the image itself. Only a name that is the image's
// own, or any name when the image has further links, is looked at.
bool IsTheImage(const char* name, const wchar_t* wideName)
{
    if (!imageFile.known || (imageFile.links <= 1 && !SameNameIgnoringCase(name, imageFile.name))) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info;
    return FileIdentity(wideName, false, info, nullptr, 0) &&
           info.dwVolumeSerialNumber == imageFile.volume &&
           info.nFileIndexHigh == imageFile.indexHigh && info.nFileIndexLow == imageFile.indexLow;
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

namespace {

// Writes the bytes of `source` to a new temporary file and moves it over `target`. The
// temporary file's name is the first `directoryLength` units of `target` (its
// directory part, perhaps none) and a temporary name formed from `stem`.
bool WriteAndMove(const wchar_t* target, std::size_t directoryLength, const char* stem,
                  ByteSource source)
{
    CatchInterruptions();
    char narrow[kNameRoom];
    for (std::size_t i = 0; i < directoryLength; ++i) {
        temporaryPath[i] = target[i];
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < kNameAttempts && file == INVALID_HANDLE_VALUE; ++attempt) {
        NextTemporaryName(stem, narrow, sizeof narrow);
        Widen(narrow, temporaryPath + directoryLength);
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
    while (written) {
        const std::uint8_t* bytes = nullptr;
        const std::int64_t size = source.next(source.context, bytes);
        if (size <= 0) {
            written = size == 0;
            break;
        }
        for (std::int64_t done = 0; done < size && written;) {
            // In pieces that a DWORD holds.
            const std::int64_t left = size - done;
            const DWORD piece = left < 0x40000000 ? static_cast<DWORD>(left) : 0x40000000u;
            DWORD count = 0;
            written = WriteFile(file, bytes + done, piece, &count, nullptr) && count > 0;
            done += count;
        }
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

}  // namespace

bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size)
{
    wchar_t target[kNameRoom];
    Widen(name, target);
    if (IsTheImage(name, target)) {
        return false;
    }
    WholeFile file = {bytes, size, false};
    return WriteAndMove(target, 0, name, {NextOfWholeFile, &file});
}

bool ReplaceFileAtPath(const char* path, const char* stem, ByteSource source)
{
    static wchar_t target[kWidePathRoom];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, target, kWidePathRoom) == 0) {
        return false;
    }
    std::size_t directoryLength = 0;
    for (std::size_t i = 0; target[i] != L'\0'; ++i) {
        if (target[i] == L'\\' || target[i] == L'/' || target[i] == L':') {
            directoryLength = i + 1;
        }
    }
    return WriteAndMove(target, directoryLength, stem, source);
}
