// SPDX-License-Identifier: MIT
// The file layer of the archive library: the one file of it that knows the platforms.
#include "archive/archive_file.h"

#include "d88/d88image.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace d88archive {

bool SeekTo(std::FILE* file, std::uint64_t offset)
{
#if defined(_WIN32)
    return _fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::FILE* OpenForReading(const char* path, std::uint64_t& size)
{
    size = 0;
#if defined(_WIN32)
    // The path is UTF-8 whatever the ANSI code page: opened by its UTF-16 form.
    static wchar_t wide[32768];
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, wide, 32768) <= 0) {
        return nullptr;
    }
    std::FILE* file = _wfopen(wide, L"rb");
    if (file == nullptr) {
        return nullptr;
    }
    const bool sized = _fseeki64(file, 0, SEEK_END) == 0;
    const long long end = sized ? _ftelli64(file) : -1;
#else
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return nullptr;
    }
    const bool sized = fseeko(file, 0, SEEK_END) == 0;
    const off_t end = sized ? ftello(file) : -1;
#endif
    if (end < 0) {
        std::fclose(file);
        return nullptr;
    }
    size = static_cast<std::uint64_t>(end);
    return file;
}

std::FILE* OpenScratchFile()
{
    return d88::OpenScratchFile();
}

}  // namespace d88archive
