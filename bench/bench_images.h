// SPDX-License-Identifier: MIT
// Images for the benchmarks and the comparison: game disks of the sample image's
// kind, one after another, disk i of kind i % 6 + 1. Every disk has the same regular
// layout (80 tracks of 16 records of 256 bytes, stored in track and sector order),
// which the baseline cutter knows in advance.
#ifndef D88CUT_BENCH_BENCH_IMAGES_H
#define D88CUT_BENCH_BENCH_IMAGES_H

#include <cstdint>

#include "imagegen/d88writer.h"

namespace bench {

constexpr int kKindCount = 6;
constexpr std::uint32_t kRecordSize = 16 + 256;
constexpr std::uint32_t kTrackBytes = 16 * kRecordSize;
constexpr std::uint32_t kDiskBytes = 688 + 80 * kTrackBytes;  // 348,848

// The kind (1 to 6) of disk `index` of a benchmark image.
constexpr int KindOfDisk(int index)
{
    return index % kKindCount + 1;
}

// Offset, in the image, of the record of sector R = r (1 to 16) on `track` of disk `disk`.
constexpr std::uint64_t RecordOffset(int disk, int track, int r)
{
    return static_cast<std::uint64_t>(disk) * kDiskBytes + 688 +
           static_cast<std::uint64_t>(track) * kTrackBytes +
           static_cast<std::uint64_t>(r - 1) * kRecordSize;
}

d88gen::Bytes BuildBenchImage(int diskCount);

}  // namespace bench

#endif
