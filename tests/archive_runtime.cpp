// SPDX-License-Identifier: MIT
// A program of the archive room's whole interface, built under the product's rules, for
// the check that the room needs only the C library at run time (runtime_test.cmake).
#include <cstdio>

#include "archive/archive.h"

int main(int argc, char** argv)
{
    d88archive::Archive archive;
    static d88archive::Entry entry;
    if (argc != 2 || !archive.OpenPath(argv[1])) {
        return 1;
    }
    while (archive.Next(entry)) {
        d88archive::Extraction result{};
        std::FILE* file = archive.Extract(entry, result);
        // The name's bytes in hexadecimal: showing names is the console's work.
        for (std::int32_t i = 0; i < entry.nameLength; ++i) {
            std::printf("%02x", entry.name[i]);
        }
        std::printf(": %s, %s\n", d88archive::DamageText(result.damage),
                    d88archive::KindName(result.kind));
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    return 0;
}
