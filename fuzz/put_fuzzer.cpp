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
//
// Each file gets a time older or newer than the image's (or the image none, as a pipe
// has), and some are named as with -f: a file that differs but is not newer is stale
// and must not be put, and a change over a byte that an older file keeps as the image
// has it must be refused. Some images are made so that a sector's data is also a
// record header of another track, or holds the next disk's header: a change there must
// be refused too.
//
// Some files are judged by a record of the folder, as a cut leaves it: the cut itself,
// or bytes of an earlier image. A byte of such a file is an edit only where it differs
// from the record and the image still holds the record's byte; where the file, the
// record and the image all differ the file must be refused. The image's bytes are read
// as a record too: one that parses must come out of the writer byte for byte.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/scratch.h"
#include "put/put_core.h"
#include "record/record.h"

namespace {

std::string imagePath;
d88::Image image;
PutSet set;
std::uint8_t buffer[kLongestRunBytes];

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
                  file.cut.offset + file.cut.size, [&](const d88::Image::RunSector& sector) {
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

// The places that the reader reads as structure: every disk's header and every record
// header of every track, by the reader's own listing.
d88::Image::RecordHeader headers[65535];

// The changed places that lie on structure: every disk's header and every record
// header of every track, by the reader's own listing of the whole track (records
// behind the last changed place are never reached by it).
std::set<std::uint64_t> OnStructure(const std::set<std::uint64_t>& changed)
{
    std::set<std::uint64_t> hits;
    if (changed.empty()) {
        return hits;
    }
    const auto mark = [&](std::uint64_t start, std::uint64_t end) {
        for (auto it = changed.lower_bound(start); it != changed.end() && *it < end; ++it) {
            hits.insert(*it);
        }
    };
    std::set<std::uint64_t> walked;
    for (int d = 0; d < image.GetDiskCount(); ++d) {
        Check(image.SelectDisk(d), "select a disk for its structure");
        const std::uint64_t start = image.GetDiskOffset();
        mark(start, start + d88::Image::kDiskHeaderSize);
        for (int t = 0; t < d88::Image::kTrackCount; ++t) {
            const std::uint32_t entry = d88::DecodeLE32(image.GetDiskHeader() + 0x20 + 4 * t);
            if (start + entry > *changed.rbegin() || !walked.insert(start + entry).second) {
                continue;  // nothing behind the last change; a walk already listed
            }
            const std::int32_t listed = image.ReadRecordHeaders(t, headers, 65535);
            std::uint64_t at = start + entry;
            for (std::int32_t k = 0; k < listed && at <= *changed.rbegin(); ++k) {
                mark(at, at + d88::Image::kSectorHeaderSize);
                at +=
                    d88::Image::kSectorHeaderSize + static_cast<std::uint64_t>(headers[k].dataSize);
            }
        }
    }
    return hits;
}

void WriteImage(const std::uint8_t* bytes, std::size_t count)
{
    std::FILE* file = std::fopen(imagePath.c_str(), "wb");
    Check(file != nullptr && std::fwrite(bytes, 1, count, file) == count && std::fclose(file) == 0,
          "cannot write the image file");
}

void PutLE32(std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t value)
{
    for (int i = 0; i < 4 && at + static_cast<std::uint64_t>(i) < bytes.size(); ++i) {
        bytes[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    imagePath = ScratchFile("put");
    Check(!imagePath.empty(), "cannot create the image file");
    return 0;
}

namespace {

// The input's bytes as a folder's record: damaged, or one that the writer forms again.
d88record::Record parsed;
std::uint8_t formed[d88record::kMaxRecordBytes];

void CheckRecord(const std::uint8_t* data, std::size_t size)
{
    d88record::ParseRecord(data, size, parsed);
    if (parsed.state != d88record::RecordState::Valid) {
        Check(parsed.count == 0, "a damaged record has no entries");
        return;
    }
    static d88record::RecordWriter writer;
    d88record::StartRecord(writer, formed);
    for (int e = 0; e < parsed.count; ++e) {
        const d88record::Entry& entry = parsed.entries[e];
        const int slot = d88record::PlanSlot(entry.name);
        Check(slot >= 0 && !d88record::HasEntry(writer, slot), "a record's names planned, once");
        d88record::PutEntry(writer, slot, entry.kind, entry.diskNo, entry.bytes, entry.size);
    }
    Check(d88record::FinishRecord(writer) == size && std::memcmp(formed, data, size) == 0,
          "a record formed again as it was read");
}

// The edit rule of the folder's record, byte by byte.
bool IsEditByRecord(const PutFile& put, std::int32_t i)
{
    const std::uint8_t mine = put.fileBytes[i];
    const std::uint8_t image = put.runBytes[put.cut.offset + i];
    if (!put.based) {
        return mine != image;
    }
    return mine != image && mine != put.baseBytes[i] && image == put.baseBytes[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    CheckRecord(data + 1, size - 1);
    const int forcedKind = data[0] <= 6 ? data[0] : 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    WriteImage(bytes.data(), bytes.size());
    Check(image.Open(imagePath.c_str()), "open");
    CollectPutFiles(image, forcedKind, set, buffer);
    Check(set.readFailures == 0, "a read of a regular file failed");

    Draw draw = {0x9E3779B97F4A7C15ull};
    for (std::size_t i = 0; i < size; ++i) {
        draw.state = (draw.state ^ data[i]) * 0x100000001B3ull;
    }
    draw.state |= 1;
    // Now and then a sector's data made structure: a track of the file's disk starts in
    // it, or the disk ends in it, so that the next disk's header lies there.
    if (set.count > 0 && draw.Next() % 4 == 0) {
        const PutFile& put = set.files[draw.Next() % static_cast<std::uint32_t>(set.count)];
        if (put.walked > 0) {
            const d88::Image::RunSector& sector =
                put.sectors[draw.Next() % static_cast<std::uint32_t>(put.walked)];
            Check(image.SelectDisk(put.disk), "select the file's disk");
            const std::uint64_t disk = image.GetDiskOffset();
            const std::uint64_t place =
                sector.dataOffset +
                (sector.got > 0 ? draw.Next() % static_cast<std::uint32_t>(sector.got) : 0);
            if (place > disk) {
                if (draw.Next() % 2 == 0) {
                    PutLE32(bytes, disk + 0x20 + 4 * (100 + draw.Next() % 64), place - disk);
                } else {
                    PutLE32(bytes, disk + 0x1C, place - disk);
                }
                image.Close();
                WriteImage(bytes.data(), bytes.size());
                Check(image.Open(imagePath.c_str()), "open again");
                CollectPutFiles(image, forcedKind, set, buffer);
                Check(set.readFailures == 0, "a read of a regular file failed");
            }
        }
    }
    set.timed = draw.Next() % 4 != 0;
    for (int f = 0; f < set.count; ++f) {
        PutFile& put = set.files[f];
        const std::uint8_t* cut = put.runBytes + put.cut.offset;
        std::memcpy(put.fileBytes, cut, static_cast<std::size_t>(put.cut.size));
        const std::uint32_t mode = draw.Next() % 4;  // 0: untouched
        const std::int32_t sectorSize = 128 << put.cut.n;
        const std::int32_t sectorAt =
            static_cast<std::int32_t>(draw.Next() % static_cast<std::uint32_t>(put.runSectors)) *
            sectorSize;
        for (std::uint32_t e = 0; mode != 0 && e < 1 + draw.Next() % 8; ++e) {
            std::int32_t at = static_cast<std::int32_t>(
                mode == 1 ? draw.Next() % 64
                : mode == 2
                    ? draw.Next() % static_cast<std::uint32_t>(put.cut.size)
                    : sectorAt - put.cut.offset + static_cast<std::int32_t>(draw.Next() % 64));
            at = at < 0 ? 0 : at >= put.cut.size ? put.cut.size - 1 : at;
            put.fileBytes[at] = static_cast<std::uint8_t>(draw.Next());
        }
        const std::int64_t fileSize = draw.Next() % 32 == 0 ? put.cut.size - 1 : put.cut.size;
        put.newer = draw.Next() % 2 == 0;
        // A third of the files have a record: the cut as it stands, or with bytes of an
        // earlier image. Those are never forced here, so that every byte's fate is the
        // record's rule alone.
        put.based = draw.Next() % 3 == 0;
        put.forced = !put.based && draw.Next() % 8 == 0;
        if (put.based) {
            std::memcpy(put.baseBytes, cut, static_cast<std::size_t>(put.cut.size));
            for (std::uint32_t e = 0, n = draw.Next() % 4 == 0 ? draw.Next() % 8 : 0; e < n; ++e) {
                const std::int32_t at = static_cast<std::int32_t>(
                    draw.Next() % static_cast<std::uint32_t>(put.cut.size));
                put.baseBytes[at] = draw.Next() % 2 == 0 ? put.fileBytes[at]
                                                         : static_cast<std::uint8_t>(draw.Next());
            }
            put.newer = true;  // as the command sets it: no time decides
        }
        JudgeFile(put, fileSize);
    }
    ApplyTimes(set);
    // Each file's places, and which files read each place, for the shared bytes.
    std::vector<std::vector<std::uint64_t>> places(static_cast<std::size_t>(set.count));
    std::map<std::uint64_t, std::vector<std::pair<int, std::int32_t>>> readers;
    for (int f = 0; f < set.count; ++f) {
        PutFile& put = set.files[f];
        if ((put.problems & kWrongSize) != 0) {
            continue;
        }
        places[static_cast<std::size_t>(f)] = Places(put);
        for (std::int32_t i = 0; i < put.cut.size; ++i) {
            const std::uint64_t place =
                places[static_cast<std::size_t>(f)][static_cast<std::size_t>(i)];
            if (place != UINT64_MAX) {
                readers[place].push_back({f, i});
            }
        }
    }
    std::map<std::uint64_t, std::uint8_t> wanted;  // place -> value, from every edit
    bool disagree = false;
    bool outside = false;
    std::vector<bool> overKept(static_cast<std::size_t>(set.count), false);
    std::vector<bool> onStructure(static_cast<std::size_t>(set.count), false);
    std::map<std::uint64_t, std::vector<int>> changers;  // place -> the files changing it
    for (int f = 0; f < set.count; ++f) {
        PutFile& put = set.files[f];
        const std::uint8_t* cut = put.runBytes + put.cut.offset;
        if ((put.problems & kWrongSize) != 0) {
            Check(put.state == PutState::Refused, "wrong size");
            continue;
        }
        std::int32_t changed = 0;
        bool clash = false;
        for (std::int32_t i = 0; i < put.cut.size; ++i) {
            changed += IsEditByRecord(put, i) ? 1 : 0;
            clash = clash || (put.based && put.fileBytes[i] != cut[i] &&
                              put.fileBytes[i] != put.baseBytes[i] && cut[i] != put.baseBytes[i]);
        }
        Check(changed == put.changedBytes, "the changed bytes counted");
        Check(clash == ((put.problems & kBaseConflict) != 0),
              "a byte that the file, the record and the image hold differently refused");
        const bool stale = set.timed && changed > 0 && !put.newer && !put.forced;
        Check(stale == (put.state == PutState::Stale), "stale as the times say");
        Check((changed == 0 && !clash) == (put.state == PutState::Unchanged), "unchanged");
        if (stale) {
            continue;  // not put: its bytes do not count
        }
        for (std::int32_t i = 0; i < put.cut.size; ++i) {
            if (!IsEditByRecord(put, i)) {
                continue;
            }
            const std::uint64_t place =
                places[static_cast<std::size_t>(f)][static_cast<std::size_t>(i)];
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
            changers[place].push_back(f);
            for (const auto& [other, index] : readers[place]) {
                const PutFile& keeper = set.files[other];
                if (other != f && set.timed && !keeper.based && !keeper.newer && !put.forced &&
                    keeper.fileBytes[index] == keeper.runBytes[keeper.cut.offset + index]) {
                    overKept[static_cast<std::size_t>(f)] = true;
                }
            }
        }
    }
    std::set<std::uint64_t> changed;
    for (const auto& [place, files] : changers) {
        changed.insert(place);
    }
    for (std::uint64_t place : OnStructure(changed)) {
        for (int f : changers[place]) {
            onStructure[static_cast<std::size_t>(f)] = true;
        }
    }
    FindConflicts(set);
    bool conflict = false;
    for (int f = 0; f < set.count; ++f) {
        conflict = conflict || (set.files[f].problems & kConflict) != 0;
    }
    Check(conflict == disagree, "conflicts as the walks show them");
    FindSharedEffects(set);
    FindStructureEdits(image, set);
    Check(set.readFailures == 0, "a read of a regular file failed");
    for (int f = 0; f < set.count; ++f) {
        const unsigned problems = set.files[f].problems;
        Check(((problems & kOverKept) != 0) == overKept[static_cast<std::size_t>(f)],
              "a change over a byte that an older file keeps, as the walks show it");
        Check(((problems & kOnStructure) != 0) == onStructure[static_cast<std::size_t>(f)],
              "a change on structure, as the reader's listings show it");
    }
    if (!NoneRefused(set)) {
        image.Close();
        return 0;
    }
    Check(!outside, "no refusal with changes outside the runs");
    const std::uint64_t imageSize = image.GetImageSize();
    std::vector<std::uint8_t> copy(static_cast<std::size_t>(imageSize));
    Check(image.ReadImageBytes(0, copy.data(), imageSize) == imageSize, "read the image");
    Check(imageSize == bytes.size() &&
              (imageSize == 0 || std::memcmp(copy.data(), bytes.data(), bytes.size()) == 0),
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
            Check(copy[i] == bytes[static_cast<std::size_t>(i)], "a byte outside the changes kept");
        }
    }
    image.Close();
    return 0;
}
