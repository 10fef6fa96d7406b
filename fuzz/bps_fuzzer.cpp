// SPDX-License-Identifier: MIT
// Fuzz target for d88patch's reading of a patch: the input is a BPS patch of a game
// file (its source made from the input's first bytes), and, read as a zip, the patch's
// box. The decoder must give a fault or a target of exactly the declared size, never
// read or write past a buffer (the buffers are exactly the sizes allowed), and a
// target it gives must have the CRC-32 the patch states; a declared size larger than
// a game file must be said before anything is applied. A patch that the encoder makes
// of the input's halves must give the second half back.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "archive/archive.h"
#include "game/plans.h"
#include "patch/bps.h"
#include "patch/patch_box.h"

using namespace d88patch;

namespace {

d88archive::Archive archive;
d88archive::Entry entry;

void ReadAsZip(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return;
    }
    if (std::fwrite(data, 1, size, file) == size && std::fflush(file) == 0 &&
        archive.Open(file, size)) {
        int entries = 0;
        while (archive.Next(entry) && entries++ < 64) {
            char name[8];
            std::int32_t planned = 0;
            int kind = 0;
            if (!PartName(entry.name, entry.nameLength, name, &planned, &kind)) {
                continue;
            }
            d88archive::Extraction extraction;
            std::FILE* out = archive.Extract(entry, extraction);
            if (out != nullptr) {
                std::fclose(out);
            }
        }
        archive.Close();
    }
    std::fclose(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The source: up to a game file's size of the input, behind the patch's bytes.
    const std::size_t sourceSize = size % (static_cast<std::size_t>(kLongestRunBytes) + 1);
    std::vector<std::uint8_t> source(data, data + (sourceSize < size ? sourceSize : size));
    BpsHeader header;
    const BpsFault fault = ReadBpsHeader(data, size, kLongestRunBytes, header);
    if (fault == BpsFault::kNone) {
        if (header.sourceSize > static_cast<std::uint64_t>(kLongestRunBytes) ||
            header.targetSize > static_cast<std::uint64_t>(kLongestRunBytes)) {
            std::abort();
        }
        std::vector<std::uint8_t> target(static_cast<std::size_t>(header.targetSize));
        if (ApplyBps(data, header, source.data(), static_cast<std::int32_t>(source.size()),
                     target.data()) == BpsFault::kNone &&
            Crc32Of(target.data(), target.size()) != header.targetCrc) {
            std::abort();
        }
    }
    // The encoder over the input's halves, up to a game file's size each.
    const std::size_t half = size / 2 < static_cast<std::size_t>(kLongestRunBytes)
                                 ? size / 2
                                 : static_cast<std::size_t>(kLongestRunBytes);
    const auto halfSize = static_cast<std::int32_t>(half);
    std::vector<std::uint8_t> patch(MaxBpsBytes(halfSize));
    patch.resize(MakeBps(data, halfSize, data + size - half, halfSize, patch.data()));
    BpsHeader made;
    std::vector<std::uint8_t> back(half);
    if (ReadBpsHeader(patch.data(), patch.size(), kLongestRunBytes, made) != BpsFault::kNone ||
        ApplyBps(patch.data(), made, data, halfSize, back.data()) != BpsFault::kNone ||
        !std::equal(back.begin(), back.end(), data + size - half)) {
        std::abort();
    }
    ReadAsZip(data, size);
    return 0;
}
