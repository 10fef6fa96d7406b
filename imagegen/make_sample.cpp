// SPDX-License-Identifier: MIT
// Writes the bundled sample image: the six game disks in order, with placeholder
// contents, so that d88cut can be tried without a real disk set.
#include <cstdio>

#include "imagegen/game_disks.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: d88cut-sample OUTPUT.d88\n");
        return 1;
    }
    std::vector<d88gen::Disk> disks;
    for (int kind = 1; kind <= 6; ++kind) {
        disks.push_back(d88gen::MakeGameDisk(kind));
    }
    if (!d88gen::WriteBytes(argv[1], d88gen::BuildImage(disks))) {
        std::fprintf(stderr, "d88cut-sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
