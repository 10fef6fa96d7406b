// SPDX-License-Identifier: MIT
// Writes the fuzzers' seed corpus from the image catalogue: the reader's seeds are the
// images as they are, the tool's seeds a disk-number byte followed by the image, and
// d88info's seeds (when a third directory is named) a disk byte and a track byte for
// its track listing followed by the image.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "imagegen/catalogue.h"

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: d88cut-corpus READER_DIR TOOL_DIR [INFO_DIR]\n");
        return 1;
    }
    const std::string readerDir = argv[1];
    const std::string toolDir = argv[2];
    mkdir(readerDir.c_str(), 0755);
    mkdir(toolDir.c_str(), 0755);
    if (argc == 4) {
        mkdir(argv[3], 0755);
    }
    int index = 0;
    for (const catalogue::Entry& entry : catalogue::Entries()) {
        if (argc == 4) {
            // Disk 0 (byte 1 in the fuzzer's count, which starts at -1) and, in turn,
            // the tracks that the probes and the plans read: 0, 1, 2, 4, 16, 19 and 66.
            const std::uint8_t tracks[] = {0, 1, 2, 4, 16, 19, 66};
            d88gen::Bytes info = entry.image;
            info.insert(info.begin(), {1, static_cast<std::uint8_t>(tracks[index++ % 7] + 1)});
            if (!d88gen::WriteBytes(std::string(argv[3]) + "/" + entry.name, info)) {
                std::fprintf(stderr, "d88cut-corpus: cannot write %s\n", entry.name.c_str());
                return 1;
            }
        }
        d88gen::Bytes tool = entry.image;
        tool.insert(tool.begin(), static_cast<std::uint8_t>(entry.forcedKind));
        if (!d88gen::WriteBytes(readerDir + "/" + entry.name, entry.image) ||
            !d88gen::WriteBytes(toolDir + "/" + entry.name, tool)) {
            std::fprintf(stderr, "d88cut-corpus: cannot write %s\n", entry.name.c_str());
            return 1;
        }
    }
    return 0;
}
