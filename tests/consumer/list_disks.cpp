// SPDX-License-Identifier: MIT
// Lists the disks of a D88 image, one line each: its index and its name.
#include <cstdio>

#include <d88/d88image.h>

int main(int argc, char** argv)
{
    d88::Image image;
    if (argc != 2 || !image.Open(argv[1])) {
        return 1;
    }
    for (std::int32_t i = 0; i < image.GetDiskCount(); ++i) {
        image.SelectDisk(i);
        std::printf("%d %s\n", image.GetCurrentDisk(), image.GetDiskName());
    }
    return 0;
}
