// SPDX-License-Identifier: MIT
#include "put/put_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "game/recognition.h"
#include "tool/extraction.h"
#include "tool/messages.h"

namespace {

// One changed byte of a file: where it lands in the image and what it becomes.
struct Edit {
    std::uint64_t offset;
    std::uint8_t value;
    std::uint8_t file;
    std::uint8_t sector;  // the sector of the file's run that it lies in
};

// Every changed byte of every file, for the search of bytes that two changes share.
Edit edits[kMaxPutFiles * kMaxPutRun];

std::int32_t SectorSize(const Cut& cut)
{
    return 128 << cut.n;
}

// Where byte `i` of the file lands in the image: true, with the file offset, when the
// run read it from a record; false, with the run's sector, when the image lacks it.
bool PlaceOf(const PutFile& file, std::int32_t i, std::uint64_t& offset, int& sector)
{
    const std::int32_t inRun = file.cut.offset + i;
    const std::int32_t size = SectorSize(file.cut);
    sector = inRun / size;
    const std::int32_t within = inRun % size;
    if (sector >= file.walked || within >= file.sectors[sector].got) {
        return false;
    }
    offset = file.sectors[sector].dataOffset + static_cast<std::uint64_t>(within);
    return true;
}

PutFile* FileNamed(PutSet& set, const char* name)
{
    for (int i = 0; i < set.count; ++i) {
        if (std::strcmp(set.files[i].name, name) == 0) {
            return &set.files[i];
        }
    }
    if (set.count == kMaxPutFiles) {
        return nullptr;
    }
    return &set.files[set.count++];
}

// Walks the run of one file of the plan on the current disk; the file takes the place
// of any earlier disk's at its name when the run starts with a whole sector, as d88cut's
// output file does.
void CollectFile(D88Image& image, const Cut& cut, int disk, int order, PutSet& set,
                 std::uint8_t* buffer)
{
    const std::int32_t runLength = cut.offset + cut.size;
    const std::int32_t sectorSize = SectorSize(cut);
    const int runSectors = (runLength + sectorSize - 1) / sectorSize;
    if (runLength > kMaxPutRun || runSectors > kMaxPutSectors) {
        return;  // no plan has such a run
    }
    D88Image::RunSector sectors[kMaxPutSectors];
    int walked = 0;
    std::memset(buffer, 0, static_cast<std::size_t>(runLength));
    const std::int32_t got =
        image.WalkRun(cut.track, cut.c, cut.h, cut.r, cut.n, buffer, runLength,
                      [&](const D88Image::RunSector& sector) { sectors[walked++] = sector; });
    if (image.ReadFailed()) {
        WriteMessage(kRunReadFailedMessage, cut.name);
        ++set.readFailures;
        return;
    }
    if (got == 0) {
        return;  // d88cut writes nothing from this disk at the name
    }
    PutFile* file = FileNamed(set, cut.name);
    if (file == nullptr) {
        return;
    }
    std::snprintf(file->name, sizeof file->name, "%s", cut.name);
    file->cut = cut;
    file->cut.name = file->name;
    file->disk = disk;
    file->order = order;
    file->got = got;
    file->errorMarked = image.GetReadReport().errorRecords > 0;
    file->runSectors = runSectors;
    file->walked = walked;
    std::int32_t track = cut.track;
    std::int32_t c = cut.c;
    std::int32_t h = cut.h;
    std::int32_t r = cut.r;
    for (int k = 0; k < runSectors; ++k) {
        if (k < walked) {
            file->sectors[k] = sectors[k];
        } else {
            // Behind the sector that ended the run: never looked at.
            file->sectors[k] = {track, c, h, r, D88Image::Found::Missing, 0, 0, -1, 0};
        }
        image.StepRun(track, c, h, r);
    }
    std::memcpy(file->runBytes, buffer, static_cast<std::size_t>(runLength));
    file->state = PutState::Absent;
    file->problems = 0;
    file->fileSize = -1;
    file->changedBytes = 0;
    file->outsideSectors = 0;
}

}  // namespace

void CollectPutFiles(D88Image& image, int forcedKind, PutSet& set, std::uint8_t* buffer)
{
    set.count = 0;
    set.readFailures = 0;
    set.editCount = 0;
    set.nextEdit = 0;
    std::memset(set.conflictSectors, 0, sizeof set.conflictSectors);
    const bool directoryIncomplete = image.ReadFailed();
    const int diskCount = image.GetDiskCount();
    for (int i = 0; i < diskCount; ++i) {
        if (!SelectDiskAsCut(image, i)) {
            ++set.readFailures;
        } else {
            const Recognition recognition = IdentifyDiskAsCut(image, buffer, forcedKind);
            if (recognition.readFailed) {
                ++set.readFailures;
            }
            PlanRoom room;
            int order = 0;
            for (const Cut* cut = ListPlan(recognition.kind, room); cut->name != nullptr; ++cut) {
                CollectFile(image, *cut, i, order++, set, buffer);
            }
        }
        if (forcedKind != 0) {
            break;  // a forced kind names the first disk only
        }
    }
    if (directoryIncomplete) {
        WriteMessage(kImageReadFailedMessage);
        ++set.readFailures;
    }
    // In the order of the disks and plans that d88cut leaves the files from.
    // The files are large: an insertion sort moves each once into its place.
    static PutFile moving;
    for (int i = 1; i < set.count; ++i) {
        int j = i;
        auto before = [](const PutFile& a, const PutFile& b) {
            return a.disk != b.disk ? a.disk < b.disk : a.order < b.order;
        };
        if (!before(set.files[i], set.files[i - 1])) {
            continue;
        }
        moving = set.files[i];
        for (; j > 0 && before(moving, set.files[j - 1]); --j) {
            set.files[j] = set.files[j - 1];
        }
        set.files[j] = moving;
    }
}

void JudgeFile(PutFile& file, std::int64_t size)
{
    file.fileSize = size;
    file.changedBytes = 0;
    file.outsideSectors = 0;
    if (size != file.cut.size) {
        file.problems |= kWrongSize;
    } else {
        const std::uint8_t* cut = file.runBytes + file.cut.offset;
        for (std::int32_t i = 0; i < file.cut.size; ++i) {
            if (file.fileBytes[i] == cut[i]) {
                continue;
            }
            ++file.changedBytes;
            std::uint64_t offset = 0;
            int sector = 0;
            if (!PlaceOf(file, i, offset, sector)) {
                file.outsideSectors |= std::uint64_t{1} << sector;
                file.problems |= kOutsideImage;
            }
        }
    }
    file.state = file.problems != 0      ? PutState::Refused
                 : file.changedBytes > 0 ? PutState::Changed
                                         : PutState::Unchanged;
}

void FindConflicts(PutSet& set)
{
    std::size_t count = 0;
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        if (file.changedBytes == 0 || (file.problems & (kWrongSize | kUnreadable)) != 0) {
            continue;
        }
        const std::uint8_t* cut = file.runBytes + file.cut.offset;
        for (std::int32_t i = 0; i < file.cut.size; ++i) {
            std::uint64_t offset = 0;
            int sector = 0;
            if (file.fileBytes[i] != cut[i] && PlaceOf(file, i, offset, sector)) {
                edits[count++] = {offset, file.fileBytes[i], static_cast<std::uint8_t>(f),
                                  static_cast<std::uint8_t>(sector)};
            }
        }
    }
    std::sort(edits, edits + count, [](const Edit& a, const Edit& b) {
        return a.offset != b.offset ? a.offset < b.offset : a.file < b.file;
    });
    // The changes of one byte of the image, side by side: any two that differ conflict.
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && edits[end].offset == edits[start].offset) {
            ++end;
        }
        for (std::size_t x = start; x < end; ++x) {
            for (std::size_t y = x + 1; y < end; ++y) {
                if (edits[x].value == edits[y].value) {
                    continue;
                }
                const Edit& a = edits[x];  // the earlier file, as sorted
                set.files[a.file].problems |= kConflict;
                set.files[edits[y].file].problems |= kConflict;
                set.conflictSectors[a.file][edits[y].file] |= std::uint64_t{1} << a.sector;
            }
        }
        start = end;
    }
    set.editCount = count;
    set.nextEdit = 0;
    for (int f = 0; f < set.count; ++f) {
        if (set.files[f].problems != 0) {
            set.files[f].state = PutState::Refused;
        }
    }
}

bool NoneRefused(const PutSet& set)
{
    for (int f = 0; f < set.count; ++f) {
        if (set.files[f].state == PutState::Refused) {
            return false;
        }
    }
    return true;
}

void PatchPiece(PutSet& set, std::uint64_t start, std::uint8_t* piece, std::size_t length)
{
    const std::uint64_t end = start + length;
    for (; set.nextEdit < set.editCount && edits[set.nextEdit].offset < end; ++set.nextEdit) {
        const Edit& edit = edits[set.nextEdit];
        if (edit.offset >= start) {
            piece[edit.offset - start] = edit.value;
        }
    }
}

bool AllPatched(const PutSet& set)
{
    return set.nextEdit == set.editCount;
}

void FormatSectors(const PutFile& file, std::uint64_t mask, char* out, std::size_t room)
{
    std::size_t length = 0;
    out[0] = '\0';
    auto append = [&](const char* format, long a, long b, long c, long d) {
        if (length < room) {
            const int n = std::snprintf(out + length, room - length, format, a, b, c, d);
            length += n > 0 ? static_cast<std::size_t>(n) : 0;
        }
    };
    for (int k = 0; k < file.runSectors; ++k) {
        if ((mask >> k & 1) == 0) {
            continue;
        }
        // Joined with the sectors behind it on the same track, R after R.
        int last = k;
        while (last + 1 < file.runSectors && (mask >> (last + 1) & 1) != 0 &&
               file.sectors[last + 1].track == file.sectors[k].track &&
               file.sectors[last + 1].r == file.sectors[last].r + 1) {
            ++last;
        }
        const D88Image::RunSector& first = file.sectors[k];
        append(length == 0 ? "track %ld (C %ld H %ld R %ld" : ", track %ld (C %ld H %ld R %ld",
               first.track, first.c, first.h, first.r);
        if (last != k) {
            append("-%ld", file.sectors[last].r, 0, 0, 0);
        }
        append(" N %ld)", file.cut.n, 0, 0, 0);
        k = last;
    }
    if (length >= room && room > 0) {
        out[room - 1] = '\0';
    }
}
