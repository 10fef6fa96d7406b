// SPDX-License-Identifier: MIT
// Fuzz target for d88put's judgement and patching. The input is as the tool fuzzer's: a
// disk-number byte (none, or 1 to 6), then the image. The files that d88cut would leave
// are collected by d88put's own code; each is then given fuzzed contents (what d88cut
// cuts, with bytes changed at places drawn from the input: inside the run's sectors,
// in missing or short ones, in sectors shared with other files), judged, and, when
// nothing is refused, put into a copy of the image. The copy must then differ from the
// image only where a changed byte of a file lies by the reader's own walk of that
// file's run (run again here, on the disk the file came from), every such byte must
// hold the file's value, and no byte may lie outside the image. A refused set must
// have a reason that the walk confirms.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fuzz/scratch.h"
#include "put/put_core.h"

namespace {

std::string imagePath;
D88Image image;
PutSet set;
std::uint8_t buffer[kMaxPutRun];

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "put_fuzzer: %s\n", what);
        std::abort();
    }
}

// A small generator of the file edits, seeded by the input's bytes.
struct Draw {
    std::uint64_t state;
    std::uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 16);
    }
};

// The image offsets that byte i of the file reads, by a fresh walk of its run on its
// disk; UINT64_MAX where the walk delivered nothing.
std::vector<std::uint64_t> Places(const PutFile& file)
{
    std::vector<std::uint64_t> places(static_cast<std::size_t>(file.cut.size), UINT64_MAX);
    Check(image.SelectDisk(file.disk), "select the file's disk again");
    image.SetSectorRange(kFirstRunSector, kLastRunSector);
    std::int32_t start = 0;
    image.WalkRun(file.cut.track, file.cut.c, file.cut.h, file.cut.r, file.cut.n, buffer,
                  file.cut.offset + file.cut.size, [&](const D88Image::RunSector& sector) {
                      for (std::int32_t p = 0; p < sector.got; ++p) {
                          const std::int32_t i = start + p - file.cut.offset;
                          if (i >= 0 && i < file.cut.size) {
                              places[static_cast<std::size_t>(i)] =
                                  sector.dataOffset + static_cast<std::uint64_t>(p);
                          }
                      }
                      start += sector.wanted;
                  });
    return places;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    imagePath = ScratchFile("put");
    Check(!imagePath.empty(), "cannot create the image file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const int forcedKind = data[0] <= 6 ? data[0] : 0;
    std::FILE* file = std::fopen(imagePath.c_str(), "wb");
    Check(file != nullptr && std::fwrite(data + 1, 1, size - 1, file) == size - 1 &&
              std::fclose(file) == 0,
          "cannot write the image file");
    Check(image.Open(imagePath.c_str()), "open");
    CollectPutFiles(image, forcedKind, set, buffer);
    Check(set.readFailures == 0, "a read of a regular file failed");

    Draw draw = {0x9E3779B97F4A7C15ull};
    for (std::size_t i = 0; i < size; ++i) {
        draw.state = (draw.state ^ data[i]) * 0x100000001B3ull;
    }
    draw.state |= 1;
    std::map<std::uint64_t, std::uint8_t> wanted;  // place -> value, from every edit
    bool disagree = false;
    bool outside = false;
    for (int f = 0; f < set.count; ++f) {
        PutFile& put = set.files[f];
        const std::uint8_t* cut = put.runBytes + put.cut.offset;
        std::memcpy(put.fileBytes, cut, static_cast<std::size_t>(put.cut.size));
        const std::uint32_t mode = draw.Next() % 4;  // 0: untouched
        for (std::uint32_t e = 0; mode != 0 && e < 1 + draw.Next() % 8; ++e) {
            const std::int32_t at = static_cast<std::int32_t>(
                mode == 1 ? draw.Next() % 64
                          : draw.Next() % static_cast<std::uint32_t>(put.cut.size));
            put.fileBytes[at] = static_cast<std::uint8_t>(draw.Next());
        }
        const std::int64_t fileSize = draw.Next() % 32 == 0 ? put.cut.size - 1 : put.cut.size;
        JudgeFile(put, fileSize);
        if (fileSize != put.cut.size) {
            Check(put.state == PutState::Refused && (put.problems & kWrongSize) != 0, "wrong size");
            continue;
        }
        const std::vector<std::uint64_t> places = Places(put);
        std::int32_t changed = 0;
        for (std::int32_t i = 0; i < put.cut.size; ++i) {
            if (put.fileBytes[i] == cut[i]) {
                continue;
            }
            ++changed;
            const std::uint64_t place = places[static_cast<std::size_t>(i)];
            if (place == UINT64_MAX) {
                outside = true;
                Check((put.problems & kOutsideImage) != 0, "a change outside the run not refused");
                continue;
            }
            Check(place < image.GetImageSize(), "a place outside the image");
            const auto found = wanted.find(place);
            if (found != wanted.end() && found->second != put.fileBytes[i]) {
                disagree = true;
            }
            wanted[place] = put.fileBytes[i];
        }
        Check(changed == put.changedBytes, "the changed bytes counted");
        Check((changed == 0) == (put.state == PutState::Unchanged), "unchanged");
    }
    FindConflicts(set);
    bool conflict = false;
    for (int f = 0; f < set.count; ++f) {
        conflict = conflict || (set.files[f].problems & kConflict) != 0;
    }
    Check(conflict == disagree, "conflicts as the walks show them");
    if (!NoneRefused(set)) {
        image.Close();
        return 0;
    }
    Check(!outside, "no refusal with changes outside the runs");
    const std::uint64_t imageSize = image.GetImageSize();
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(imageSize));
    Check(image.ReadImageBytes(0, copy.data(), imageSize) == imageSize, "read the image");
    Check(imageSize == size - 1 &&
              (imageSize == 0 || std::memcmp(copy.data(), data + 1, size - 1) == 0),
          "the image's bytes as stored");
    // In pieces of a few kilobytes, as the command hands them out.
    for (std::uint64_t start = 0; start < imageSize; start += 4096) {
        PatchPiece(set, start, copy.data() + start,
                   static_cast<std::size_t>(imageSize - start < 4096 ? imageSize - start : 4096));
    }
    Check(AllPatched(set), "every change put");
    for (std::uint64_t i = 0; i < imageSize; ++i) {
        const auto found = wanted.find(i);
        if (found != wanted.end()) {
            Check(copy[i] == found->second, "a changed byte put");
        } else {
            Check(copy[i] == data[1 + i], "a byte outside the changes kept");
        }
    }
    image.Close();
    return 0;
}
