// SPDX-License-Identifier: MIT
// What the POSIX and the Windows halves of the output file (output_file_posix.cpp,
// output_file_windows.cpp) share: the temporary names, and the flag that tells a
// signal's handler whether the temporary file may exist.
#ifndef D88CUT_OUTPUT_FILE_COMMON_H
#define D88CUT_OUTPUT_FILE_COMMON_H

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Room for a temporary name: ".d88cut-", an output name, '-', 16 hex digits, the null.
constexpr std::size_t kNameRoom = 64;

// Temporary names are tried this many times before the write counts as failed; only a
// name taken by someone else makes a try fail, and each try takes the next name.
constexpr int kNameAttempts = 16;

// The next temporary name for the output file `name`: ".d88cut-NAME-" and 16 hex
// digits, random bytes drawn once per process plus the count of names made before.
// The leading dot keeps it out of plain directory listings while it exists. The file
// is created exclusively, so a name that someone guessed can only make a try fail,
// never redirect the write.
void NextTemporaryName(const char* name, char* out, std::size_t room);

// 8 bytes from the system's random source; false when none can be had. Each platform's
// half defines it.
bool DrawRandomBytes(std::uint64_t& bytes);

// Whether the temporary file may exist; the name is formed only while this is 0.
extern volatile std::sig_atomic_t temporaryArmed;

// Marks the temporary name as one that may exist, once it is formed in full.
void ArmTemporaryName();

// A file written from memory, as a byte source of one piece (see output_file.h).
struct WholeFile {
    const std::uint8_t* bytes;
    std::int64_t size;
    bool given;  // the piece was handed out; the next call ends the file
};
std::int64_t NextOfWholeFile(void* context, const std::uint8_t*& piece);

// Output names are ASCII; a file system that folds case finds "op1" at "OP1".
template <typename Char>
bool SameNameIgnoringCase(const char* name, const Char* other)
{
    auto lower = [](unsigned ch) { return ch >= 'A' && ch <= 'Z' ? ch + ('a' - 'A') : ch; };
    for (; *name != '\0' && *other != 0; ++name, ++other) {
        if (lower(static_cast<unsigned char>(*name)) !=
            lower(static_cast<std::make_unsigned_t<Char>>(*other))) {
            return false;
        }
    }
    return *name == '\0' && *other == 0;
}

#endif
