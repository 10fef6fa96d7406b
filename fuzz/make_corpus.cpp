// Writes the fuzzers' seed corpus from the image catalogue: the reader's seeds are the
// images as they are, the tool's seeds a disk-number byte followed by the image.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "fuzz/catalogue.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: d88cut-corpus READER_DIR TOOL_DIR\n");
        return 1;
    }
    const std::string readerDir = argv[1];
    const std::string toolDir = argv[2];
    mkdir(readerDir.c_str(), 0755);
    mkdir(toolDir.c_str(), 0755);
    for (const catalogue::Entry& entry : catalogue::Entries()) {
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
