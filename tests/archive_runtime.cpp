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
        char name[64];
        d88archive::EscapeName(entry.name, entry.nameLength, name, sizeof name);
        d88archive::Extraction result{};
        std::FILE* file = archive.Extract(entry, result);
        std::printf("%s: %s, %s\n", name, d88archive::DamageText(result.damage),
                    d88archive::KindName(result.kind));
        if (file != nullptr) {
            std::fclose(file);
        }
    }
    return 0;
}
