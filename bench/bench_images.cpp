// SPDX-License-Identifier: MIT
#include "bench/bench_images.h"

#include "imagegen/game_disks.h"

namespace bench {

// Builds each kind once, even for a small diskCount, then copies them in turn: disk 6 has the same
// bytes as disk 0.
d88gen::Bytes BuildBenchImage(int diskCount)
{
    d88gen::Bytes kinds[kKindCount];
    for (int k = 0; k < kKindCount; ++k) {
        kinds[k] = d88gen::BuildDisk(d88gen::MakeGameDisk(k + 1));
    }
    d88gen::Bytes image;
    image.reserve(static_cast<std::size_t>(diskCount) * kDiskBytes);
    for (int i = 0; i < diskCount; ++i) {
        // Kinds count from 1, the array from 0.
        const d88gen::Bytes& disk = kinds[KindOfDisk(i) - 1];
        image.insert(image.end(), disk.begin(), disk.end());
    }
    return image;
}

}  // namespace bench
