// SPDX-License-Identifier: MIT
// Writes every readable entry of an archive to standard output, as `unzip -p` and
// `gzip -dc` do: the archive room's inflate and LZH decoders timed beside theirs
// (bench/archive_compare.sh).
#include <cstdio>

#include "archive/archive.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: d88archive-cat ARCHIVE\n");
        return 1;
    }
    d88archive::Archive archive;
    static d88archive::Entry entry;
    if (!archive.OpenPath(argv[1])) {
        std::fprintf(stderr, "d88archive-cat: %s: not a readable archive\n", argv[1]);
        return 1;
    }
    int status = 0;
    static unsigned char buffer[1 << 16];
    while (archive.Next(entry)) {
        d88archive::Extraction result{};
        std::FILE* file = archive.Extract(entry, result);
        if (file == nullptr) {
            std::fprintf(stderr, "d88archive-cat: entry %u: %s\n", entry.index,
                         d88archive::DamageText(result.damage));
            status = 1;
            continue;
        }
        std::size_t got = 0;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
            if (std::fwrite(buffer, 1, got, stdout) != got) {
                status = 1;
                break;
            }
        }
        std::fclose(file);
    }
    return std::fflush(stdout) == 0 ? status : 1;
}
