// SPDX-License-Identifier: MIT
// The folder's side of a put, for d88put and d88patch alike: the folder's record of its
// cut, read once, and each planned file read and judged against the image by it (or,
// where it knows the file not, by the file's time).
#ifndef D88PUT_FOLDER_FILES_H
#define D88PUT_FOLDER_FILES_H

#include <cstddef>
#include <cstdint>

#include "d88/d88image.h"
#include "put/put_core.h"
#include "record/record.h"

// Reads the folder's record into `record`, through `buffer` of `room` bytes: absent (or
// the image at `imagePath` itself), valid, or damaged. A record that is no regular file,
// or cannot be read, is damaged: nothing of it is trusted.
void ReadFolderRecord(const char* imagePath, d88record::Record& record, std::uint8_t* buffer,
                      std::size_t room);

// Reads the regular file at the cut's name in the current directory (its size and time
// from the open file, then, when the size is the plan's, its bytes) and judges it: the
// record's entry for it is its base where it counts (the same name from a disk of the
// same kind under `forcedKind`), else its time against the image's (`image`) says
// whether it is newer. `forced`: named with -f.
void ReadFolderFile(PutFile& file, const d88::Image::FileFacts& image,
                    const d88record::Record& record, int forcedKind, bool forced);

#endif
