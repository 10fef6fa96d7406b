// SPDX-License-Identifier: MIT
// The two steps of taking a disk that d88put still calls itself, until it takes the
// disks through the disk walk (game/disk_walk.h) as d88cut does; then this goes.
// d88cut does not link them.
#ifndef D88CUT_EXTRACTION_H
#define D88CUT_EXTRACTION_H

#include <cstdint>

#include "d88/d88image.h"
#include "game/recognition.h"

// Makes disk `index` of `image` current with the sector range of the plans' runs;
// false, with the message written, when its header could not be read.
bool SelectDiskAsCut(D88Image& image, int index);

// Settles the current disk's kind as IdentifyDisk does, with the message written when
// a probe's read failed (Recognition::readFailed).
Recognition IdentifyDiskAsCut(D88Image& image, std::uint8_t* buffer, int forcedKind);

#endif
