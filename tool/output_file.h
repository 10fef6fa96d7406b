// SPDX-License-Identifier: MIT
// Writing an output file so that a failure never costs what stood at its name before.
// The algorithm is in output_file_common.cpp; the platform's primitives in
// output_file_posix.cpp and output_file_windows.cpp.
#ifndef D88CUT_OUTPUT_FILE_H
#define D88CUT_OUTPUT_FILE_H

#include <cstddef>
#include <cstdint>

#include "d88/d88image.h"

// Writes `size` bytes to a new temporary file in the current directory and renames it
// over `name`. The new file gets the permissions of a plain create (0666 less the
// umask on POSIX). Whatever stood at `name` (a file, a symbolic link, which is
// replaced and never followed) stays as it was unless the whole file is written; on
// any failure the temporary file is removed and the result is false. On Windows a
// read-only file at the name, or one that another program holds open, is not
// replaced. The image that RememberImage was given is never replaced, by whatever
// name or link it stands at: the result is false and nothing is written.
//
// On POSIX every signal that can be held is held from the first temporary file on,
// until ReleaseSignals or a failed write (once its temporary file is removed): a
// signal that arrives meanwhile acts then, as it would have (its default action, a
// core dump included; an ignored one stays ignored; a handler of the program that
// calls this runs then), and never while a temporary file exists. SIGXFSZ of a write
// past a file size limit so ends the process as soon as that file is removed. On Windows, Ctrl+C, Ctrl+Break and the closing of the console remove the
// temporary file before the process ends.
// With `durable`, the file's bytes are flushed to the disk before the rename, and the
// rename after it.
bool ReplaceOutputFile(const char* name, const std::uint8_t* bytes, std::int32_t size,
                       bool durable = false);

// What stands at a name in the current directory, read when it is a regular file (a
// link there is not followed, a FIFO's open does not wait): at most `room` bytes of it
// into `bytes`, and its size.
enum class Existing { Absent, NotRegular, Read, Failed };
Existing ReadEntry(const char* name, std::uint8_t* bytes, std::size_t room, std::int64_t& size);

// True when the entry at `name` in the current directory is the image that
// RememberImage was given.
bool IsImageAtName(const char* name);

// What ReplaceOutputFileKeeping did.
enum class KeptWrite {
    Written,         // the file is at its name; nothing that stood there was an edit
    Kept,            // the file is at its name, and what stood there is at the kept name
    KeptNotWritten,  // what stood there is at the kept name, but the file is not written
    Failed,          // nothing written; whatever stood at the name stays as it was
};

// ReplaceOutputFile's write, for a file that may replace an edit: where a regular file
// stands at `name` whose bytes are neither `bytes` nor `base` (null: no base known),
// it is first renamed to the first free name of "NAME.kept-1", "NAME.kept-2", ...
// (`kept`, room `keptRoom`), which never replaces anything, and then the new file takes
// its name. A file that cannot be read is kept likewise; a link at the name is replaced,
// its target left alone. Where nothing stands at the name, it costs no more system calls
// than ReplaceOutputFile.
KeptWrite ReplaceOutputFileKeeping(const char* name, const std::uint8_t* bytes, std::int32_t size,
                                   const std::uint8_t* base, char* kept, std::size_t keptRoom);

// Lets the signals held since the first temporary file act, if any came; nothing when
// none were held. A program calls it once its last output file is written, before it
// flushes standard output.
void ReleaseSignals();

// The bytes of a file that ReplaceFileAtPath writes, handed out piece by piece: each
// call of `next` sets `piece` to the next bytes and gives their count, 0 at the end
// and -1 when they cannot be had (the write then fails).
struct ByteSource {
    std::int64_t (*next)(void* context, const std::uint8_t*& piece);
    void* context;
};

// What ReplaceFileAtPath did.
enum class PathWrite {
    Written,     // the file replaced, or the stream written, in full
    NotWritten,  // nothing written; whatever stood at the path stays as it was
    StreamCut,   // a stream's write failed on the way: it may hold part of the file
    NotAFile,    // the path leads to a directory, a block device, a socket or the like
};

// Writes the bytes of `source` at any `path`. Where the path leads (links followed)
// decides how:
// - nothing, or a regular file: ReplaceOutputFile's way. The temporary file, named
//   from `stem` (an ASCII word, such as the program's name), is made in the directory
//   that the path names, or the current one, and renamed over the path once the source
//   has ended (a source that reads a file may close it on its last call); a link at
//   the path is itself replaced. The signals are held as above, and let go before the
//   result is given.
// - standard output ("-", or a name of the file that standard output is, such as
//   /dev/stdout), a FIFO or a character device: written as a stream, in place, with no
//   temporary file and nothing held. A FIFO's write waits for its reader.
// - anything else: NotAFile, and nothing is opened.
// The image is not held back: a program that reads its image while it writes may
// replace it. On Windows the path is UTF-8 and may name any file.
// With `durable`, a file's bytes are flushed before its rename and the rename after it
// (a stream is written as ever).
PathWrite ReplaceFileAtPath(const char* path, const char* stem, ByteSource source,
                            bool durable = false);

// True when ReplaceFileAtPath would write `path` to standard output, so that a
// program can send its own lines elsewhere.
bool WritesToStandardOutput(const char* path);

// Takes note of which file the image is, by the identity that opening it learnt
// (`facts`), for the check above: no path is followed, so a name reached through any
// chain of links, a link of any length, a bind mount or a descriptor's name in /proc
// or /dev/fd keeps the image as well as its own name does. `path`, the name the image
// was opened by, only spares the check of output names that cannot be the image's:
// where it is the image's one name, only an output name equal to its last part is
// looked at; otherwise every output name is, unless the current directory lies on
// another device. Where the identity is not known, no output file is held back.
void RememberImage(const char* path, const d88::Image::FileFacts& facts);

#endif
