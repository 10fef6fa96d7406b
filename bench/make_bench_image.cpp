// SPDX-License-Identifier: MIT
// Writes a benchmark image: `d88cut-bench-image OUTPUT.d88 N` for N game disks (1 to
// 64), `runaway` for a 64 MiB runaway walk, `long-tracks` for a map disk whose seven
// tracks are 65,535 records long, `chained-tracks` for two map disks whose 14 tracks
// start at different records of one chain of 65,550 records, `far-apart-records` for
// the same two disks in a chain of 252 records 32,753 bytes apart (the catalogue's
// crafted long walks, large), `two-long-tracks-disks` for two such map disks of seven
// long tracks each, the second's size bringing the directory back to the first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/bench_images.h"
#include "imagegen/catalogue.h"

int main(int argc, char** argv)
{
    const char* what = argc == 3 ? argv[2] : "";
    const int diskCount = std::atoi(what);
    d88gen::Bytes image;
    if (std::strcmp(what, "runaway") == 0) {
        image = catalogue::RunawayWalkImage(64u << 16);
    } else if (std::strcmp(what, "long-tracks") == 0) {
        image = catalogue::LongTracksImage(4, {0, 19, 1, 4, 5, 6, 7});
    } else if (std::strcmp(what, "chained-tracks") == 0) {
        image = catalogue::ChainedTracksImage(4, 65550 - 112, 0);
    } else if (std::strcmp(what, "far-apart-records") == 0) {
        image = catalogue::ChainedTracksImage(4, 252 - 112, 32753 - 16);
    } else if (std::strcmp(what, "two-long-tracks-disks") == 0) {
        // The long-tracks disk without its wrapping header, then a copy of it under
        // another name whose size wraps the directory back to the first.
        image = catalogue::LongTracksImage(4, {0, 19, 1, 4, 5, 6, 7});
        image.resize(image.size() - 688);
        d88gen::Bytes second = image;
        second[0] = 'B';
        const std::uint32_t size = static_cast<std::uint32_t>(0x100000000u - image.size());
        for (int i = 0; i < 4; ++i) {
            second[28 + i] = static_cast<std::uint8_t>(size >> (8 * i));
        }
        image.insert(image.end(), second.begin(), second.end());
    } else if (diskCount >= 1 && diskCount <= 64) {
        image = bench::BuildBenchImage(diskCount);
    } else {
        std::fprintf(
            stderr,
            "usage: d88cut-bench-image OUTPUT.d88 DISKS (1 to 64) | runaway | long-tracks | "
            "chained-tracks | far-apart-records | two-long-tracks-disks\n");
        return 1;
    }
    if (!d88gen::WriteBytes(argv[1], image)) {
        std::fprintf(stderr, "d88cut-bench-image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
