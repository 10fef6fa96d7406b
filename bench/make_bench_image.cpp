// SPDX-License-Identifier: MIT
// Writes a benchmark image of N game disks: `d88cut-bench-image OUTPUT.d88 N`.
#include <cstdio>
#include <cstdlib>

#include "bench/bench_images.h"

int main(int argc, char** argv)
{
    const int diskCount = argc == 3 ? std::atoi(argv[2]) : 0;
    if (diskCount < 1 || diskCount > 64) {
        std::fprintf(stderr, "usage: d88cut-bench-image OUTPUT.d88 DISKS (1 to 64)\n");
        return 1;
    }
    if (!d88gen::WriteBytes(argv[1], bench::BuildBenchImage(diskCount))) {
        std::fprintf(stderr, "d88cut-bench-image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
