// SPDX-License-Identifier: MIT
// What the tool keeps for the whole process: its one reader and the transfer buffer
// that every probe and every cut reads into, from the buffer's first byte.
#ifndef D88CUT_TOOL_STATE_H
#define D88CUT_TOOL_STATE_H

#include <cstdint>

#include "d88/d88image.h"

constexpr std::int32_t kTransferBufferSize = 0x50000;  // 327,680 bytes

extern D88Image toolImage;
extern std::uint8_t transferBuffer[kTransferBufferSize];

// Output files of this run that could not be written; any makes the exit status 1.
extern int failedWrites;

// Reads of the image that failed in this run (as against its end); any makes the exit
// status 1.
extern int failedReads;

#endif
