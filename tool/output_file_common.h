// SPDX-License-Identifier: MIT
// The output file's algorithm (output_file_common.cpp) and the platform's primitives it
// is built of, which output_file_posix.cpp and output_file_windows.cpp each define:
// create exclusively, write, close, rename, remove, an entry's identity, where a path
// leads, and the holding of signals while a temporary file may exist.
#ifndef D88CUT_OUTPUT_FILE_COMMON_H
#define D88CUT_OUTPUT_FILE_COMMON_H

#include <climits>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// Room for a temporary name: ".d88cut-", an output name, '-', 16 hex digits, the null.
constexpr std::size_t kNameRoom = 64;

// Room for a path in the platform's narrow form: UTF-8 on Windows, up to three bytes
// for each of the 32,767 units that Windows takes.
#if defined(_WIN32)
constexpr std::size_t kPathRoom = 3 * 32768;
#elif defined(PATH_MAX)
constexpr std::size_t kPathRoom = PATH_MAX;
#else
constexpr std::size_t kPathRoom = 4096;
#endif

// Temporary names are tried this many times before the write counts as failed; only a
// name taken by someone else makes a try fail, and each try takes the next name.
constexpr int kNameAttempts = 16;

// The next temporary name for the output file `name`: ".d88cut-NAME-" and 16 hex
// digits, random bytes drawn once per process plus the count of names made before.
// The leading dot keeps it out of plain directory listings while it exists. The file
// is created exclusively, so a name that someone guessed can only make a try fail,
// never redirect the write.
void NextTemporaryName(const char* name, char* out, std::size_t room);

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

// --- The platform's primitives --------------------------------------------------------

// An open file: a descriptor on POSIX, a HANDLE on Windows.
using OutputHandle = std::intptr_t;

// 8 bytes from the system's random source; false when none can be had.
bool DrawRandomBytes(std::uint64_t& bytes);

// Whether `ch` ends a directory part of a path ('/'; on Windows '\\' and ':' too).
bool IsPathSeparator(char ch);

// Called before each temporary file is made: from then on no signal (on Windows, no
// console event) can end the process and leave the file. ReleaseSignals (output_file.h)
// ends it.
void HoldSignals();

// What creating a file exclusively came to.
enum class Creation { Made, NameTaken, Failed };

// Creates the file at `path`, which must not exist (a symbolic link there counts as
// existing and is never followed), for writing, with a plain create's permissions.
Creation CreateExclusively(const char* path, OutputHandle& handle);

// Writes all `size` bytes; false when any write fails.
bool WriteAll(OutputHandle handle, const std::uint8_t* bytes, std::int64_t size);

// Closes a file that CreateExclusively made, or a stream OpenStream opened; false when
// closing reports a failed write.
bool CloseOutput(OutputHandle handle);

// Puts the file at `from` in the place of `to`, replacing whatever name is there (a
// symbolic link is replaced, not followed); false when it cannot.
bool RenameOver(const char* from, const char* to);

// Renames `from` to `to` only where nothing stands at `to` (a link, a file, anything):
// NameTaken leaves both as they were. `fromTemporary` when `from` is the temporary file
// being written.
enum class Move { Moved, NameTaken, Failed };
Move RenameNoReplace(const char* from, const char* to, bool fromTemporary);

// Makes the written bytes of the open file durable (fsync, FlushFileBuffers).
bool FlushOutput(OutputHandle handle);

// Makes a rename in the directory that the first `directoryLength` bytes of `path`
// name (none: the current one) durable, where the platform can; false on a failure.
bool FlushDirectory(const char* path, std::size_t directoryLength);

// Removes the temporary file at `path`, a write having failed.
void RemoveTemporary(const char* path);

// A file's identity: device and inode, or the volume's serial number and file index,
// as d88::Image::FileFacts has them.
struct FileIdentity {
    std::uint64_t device;
    std::uint64_t inode;
};

// The identity of the entry at `path`, a link there taken itself, not followed;
// `isLink` says whether it is one. False when nothing can be learnt.
bool EntryIdentity(const char* path, FileIdentity& identity, bool& isLink);

// The device of the current directory; false when it cannot be learnt.
bool CurrentDirectoryDevice(std::uint64_t& device);

// Where a path leads, links followed, for ReplaceFileAtPath.
enum class Destination {
    Replaceable,     // nothing, a regular file, or what cannot be asked: replaced
    StandardOutput,  // the file that standard output is
    Stream,          // a FIFO or a character device
    Refused,         // a directory, a block device, a socket, anything else
};
Destination LookAtDestination(const char* path);

// Opens the FIFO or the character device at `path` for writing, and makes sure that is
// what was opened; false when it cannot, or when another kind of file is there now.
bool OpenStream(const char* path, OutputHandle& handle);

// True when `path` leads to the file that standard output is (such as /dev/stdout).
bool NamesStandardOutput(const char* path);

// Standard output's own descriptor or handle, which is written without closing.
OutputHandle StandardOutputHandle();

#endif
