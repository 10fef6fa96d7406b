// SPDX-License-Identifier: MIT
// Shift_JIS to UTF-8 by the platform's own converter: the browser's decoder in the web
// page, the code page 932 converter on Windows, iconv elsewhere. A file of its own, so
// that only a program that decodes links it (and, with glibc, iconv's tables).
#include "console/console.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>
#else
#include <iconv.h>
#endif

#if defined(__EMSCRIPTEN__)
// In the web page the browser's own decoder converts: the C library's would bring its
// tables of every East Asian character set into the page, twice the page's weight.
// The result is the number of bytes written before the NUL, or -1.
// clang-format off: the body is JavaScript.
EM_JS(int, DecodeShiftJisInBrowser, (const char* bytes, int length, char* text, int room), {
    try {
        const decoded = new TextDecoder("shift_jis", {fatal : true})
                            .decode(HEAPU8.subarray(bytes, bytes + length));
        if (lengthBytesUTF8(decoded) + 1 > room) {
            return -1;
        }
        return stringToUTF8(decoded, text, room);
    } catch (e) {
        return -1;
    }
});
// clang-format on
#endif

bool ShiftJisToUtf8(const char* bytes, char* text, std::size_t room)
{
    const std::size_t length = std::strlen(bytes);
    if (length > kMaxShiftJisBytes || room == 0) {
        return false;
    }
#if defined(__EMSCRIPTEN__)
    return DecodeShiftJisInBrowser(bytes, static_cast<int>(length), text, static_cast<int>(room)) >=
           0;
#elif defined(_WIN32)
    wchar_t wide[kMaxShiftJisBytes];
    const int wideLength =
        MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length), wide,
                            static_cast<int>(kMaxShiftJisBytes));
    if (wideLength <= 0) {
        return false;
    }
    const int written = WideCharToMultiByte(CP_UTF8, 0, wide, wideLength, text,
                                            static_cast<int>(room) - 1, nullptr, nullptr);
    if (written <= 0) {
        return false;
    }
    text[written] = '\0';
    return true;
#else
    iconv_t converter = iconv_open("UTF-8", "CP932");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        converter = iconv_open("UTF-8", "SHIFT_JIS");
        if (converter == reinterpret_cast<iconv_t>(-1)) {
            return false;
        }
    }
    // iconv takes its input as a pointer to modifiable bytes: a copy of the text.
    char input[kMaxShiftJisBytes + 1];
    std::memcpy(input, bytes, length + 1);
    char* in = input;
    std::size_t inLeft = length;
    char* out = text;
    std::size_t outLeft = room - 1;
    // Any failure counts: an invalid or an unfinished double-byte character, no room.
    const bool converted =
        iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
        inLeft == 0 &&
        iconv(converter, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    if (!converted) {
        return false;
    }
    *out = '\0';
    return true;
#endif
}
