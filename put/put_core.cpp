// SPDX-License-Identifier: MIT
#include "put/put_core.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "d88/d88format.h"
#include "console/messages.h"
#include "game/disk_walk.h"

namespace {

// One changed byte of a file: where it lands in the image and what it becomes.
struct Edit {
    std::uint64_t offset;
    std::uint8_t value;
    std::uint8_t file;
    std::uint8_t sector;  // the sector of the file's run that it lies in
    std::int16_t index;   // its place in the file
    bool onStructure;     // found on a header by FindStructureEdits
    bool dropped;         // another file's forced byte goes there instead
};

// Every changed byte of every file, for the search of bytes that two changes share.
Edit edits[kMaxPutFiles * kLongestRunBytes];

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

// Adds one clashing byte to the runs: joined to the pair's last run where it follows
// on in both files.
std::int16_t lastRun[kClashKinds][kMaxPutFiles][kMaxPutFiles];

void ClearClashes(PutSet& set)
{
    set.clashRunCount = 0;
    std::memset(set.clashRunsOf, 0, sizeof set.clashRunsOf);
    std::memset(lastRun, 0xFF, sizeof lastRun);
}

void AddClash(PutSet& set, ClashKind kind, int a, std::int32_t aIndex, int b, std::int32_t bIndex)
{
    const std::int16_t last = lastRun[kind][a][b];
    if (last >= 0) {
        ClashRun& run = set.clashRuns[last];
        if (run.aIndex + run.length == aIndex && run.bIndex + run.length == bIndex) {
            ++run.length;
            return;
        }
    }
    ++set.clashRunsOf[kind][a][b];
    if (set.clashRunCount == kMaxClashRuns) {
        lastRun[kind][a][b] = -1;
        return;
    }
    lastRun[kind][a][b] = static_cast<std::int16_t>(set.clashRunCount);
    set.clashRuns[set.clashRunCount++] = {static_cast<std::uint8_t>(kind),
                                          static_cast<std::uint8_t>(a),
                                          static_cast<std::uint8_t>(b),
                                          aIndex,
                                          bIndex,
                                          1};
}

// True when the file's bytes stand for changes to put: changed, and not refused for
// what it is (its size, a failed read, not a regular file) nor stale.
bool GoesIn(const PutFile& file)
{
    return file.changedBytes > 0 && file.state != PutState::Stale &&
           (file.problems & (kWrongSize | kUnreadable | kNotRegular)) == 0;
}

// True when the directory's bytes of the file were read whole, whatever its state.
bool BytesRead(const PutFile& file)
{
    return file.state != PutState::Absent &&
           (file.problems & (kWrongSize | kUnreadable | kNotRegular)) == 0;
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

// Fills the set from the disk walk's events: a failed read is reported (the walk counts
// it), and each run that starts with a whole sector gives its file, which takes the place of
// any earlier disk's at its name, as d88cut's output file does.
struct PutCollector : DiskWalkListener {
    static constexpr bool kListsSectors = true;
    PutSet& set;

    explicit PutCollector(PutSet& into) : set(into) {}

    void DiskTaken(const WalkedDisk& disk)
    {
        if (disk.taking == DiskTaking::HeaderUnreadable) {
            WriteDiskMessage(kDiskReadFailedMessage, disk.index);
        } else if (disk.probeReadFailed) {
            WriteDiskMessage(kProbeReadFailedMessage, disk.index);
        }
    }

    void RunRead(const WalkedDisk& disk, const WalkedRun& run)
    {
        const Cut& cut = *run.cut;
        if (run.readFailed) {
            WriteMessage(kRunReadFailedMessage, cut.name);  // counted by the walk
            return;
        }
        if (run.got == 0) {
            return;  // d88cut writes nothing from this disk at the name
        }
        PutFile* file = FileNamed(set, cut.name);
        if (file == nullptr) {
            return;
        }
        std::snprintf(file->name, sizeof file->name, "%s", cut.name);
        file->cut = cut;
        file->cut.name = file->name;
        file->disk = disk.index;
        file->order = run.order;
        file->got = run.got;
        file->errorMarked = run.errorRecords > 0;
        file->runSectors = run.sectorCount;
        file->walked = run.walked;
        std::memcpy(file->sectors, run.sectors,
                    sizeof file->sectors[0] * static_cast<std::size_t>(run.sectorCount));
        std::memcpy(file->runBytes, run.bytes, static_cast<std::size_t>(run.length));
        file->kind = disk.kind;
        file->based = false;
        file->baseClashBytes = 0;
        file->baseRunCount = 0;
        file->state = PutState::Absent;
        file->problems = 0;
        file->fileSize = -1;
        file->changedBytes = 0;
        file->outsideSectors = 0;
        file->newer = false;
        file->forced = false;
        file->throughBytes = 0;
        file->through = -1;
        file->structureBytes = 0;
        file->structureIndex = 0;
        file->structureOffset = 0;
        file->structureWhat[0] = '\0';
    }
};

}  // namespace

void CollectPutFiles(d88::Image& image, int forcedKind, PutSet& set, std::uint8_t* buffer)
{
    set.count = 0;
    set.readFailures = 0;
    set.editCount = 0;
    set.nextEdit = 0;
    set.timed = false;
    set.forcedKind = forcedKind;
    ClearClashes(set);
    std::memset(set.conflictSectors, 0, sizeof set.conflictSectors);
    PutCollector collector(set);
    const WalkSummary summary = WalkDisks(image, forcedKind, buffer, collector);
    if (summary.directoryIncomplete) {
        WriteMessage(kImageReadFailedMessage);
    }
    // Every failed read of the walk: headers, probes, runs and the directory's.
    set.readFailures = summary.readFailures;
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

bool IsEdit(const PutFile& file, std::int32_t i)
{
    const std::uint8_t mine = file.fileBytes[i];
    const std::uint8_t image = file.runBytes[file.cut.offset + i];
    if (mine == image) {
        return false;
    }
    if (!file.based) {
        return true;
    }
    const std::uint8_t base = file.baseBytes[i];
    return mine != base && (image == base || file.forced);
}

namespace {

// Notes byte `i` as held differently by the file, the record and the image.
void AddBaseClash(PutFile& file, std::int32_t i)
{
    ++file.baseClashBytes;
    if (file.baseRunCount > 0) {
        BaseRun& last = file.baseRuns[file.baseRunCount - 1];
        if (last.index + last.length == i) {
            ++last.length;
            return;
        }
    }
    if (file.baseRunCount < kMaxBaseRuns) {
        file.baseRuns[file.baseRunCount++] = {i, 1};
    }
}

}  // namespace

void JudgeFile(PutFile& file, std::int64_t size)
{
    file.fileSize = size;
    file.changedBytes = 0;
    file.outsideSectors = 0;
    file.baseClashBytes = 0;
    file.baseRunCount = 0;
    if (size != file.cut.size) {
        file.problems |= kWrongSize;
    } else {
        const std::uint8_t* cut = file.runBytes + file.cut.offset;
        for (std::int32_t i = 0; i < file.cut.size; ++i) {
            if (file.based && file.fileBytes[i] != cut[i] &&
                file.fileBytes[i] != file.baseBytes[i] && cut[i] != file.baseBytes[i]) {
                AddBaseClash(file, i);
                if (!file.forced) {
                    file.problems |= kBaseConflict;
                }
            }
            if (!IsEdit(file, i)) {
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
    ClearClashes(set);
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        if (!GoesIn(file)) {
            continue;
        }
        for (std::int32_t i = 0; i < file.cut.size; ++i) {
            std::uint64_t offset = 0;
            int sector = 0;
            if (IsEdit(file, i) && PlaceOf(file, i, offset, sector)) {
                edits[count++] = {offset,
                                  file.fileBytes[i],
                                  static_cast<std::uint8_t>(f),
                                  static_cast<std::uint8_t>(sector),
                                  static_cast<std::int16_t>(i),
                                  false,
                                  false};
            }
        }
    }
    std::sort(edits, edits + count, [](const Edit& a, const Edit& b) {
        return a.offset != b.offset ? a.offset < b.offset
               : a.file != b.file   ? a.file < b.file
                                    : a.index < b.index;
    });
    // The changes of one byte of the image, side by side: any two that differ conflict.
    for (std::size_t start = 0; start < count;) {
        std::size_t end = start + 1;
        while (end < count && edits[end].offset == edits[start].offset) {
            ++end;
        }
        for (std::size_t x = start; x < end; ++x) {
            for (std::size_t y = x + 1; y < end; ++y) {
                if (edits[x].value == edits[y].value || edits[x].dropped || edits[y].dropped) {
                    continue;
                }
                // Where the folder's record knows both files, a forced file's byte wins
                // over the other's.
                const PutFile& fx = set.files[edits[x].file];
                const PutFile& fy = set.files[edits[y].file];
                if (fx.based && fy.based && fx.forced != fy.forced) {
                    edits[fx.forced ? y : x].dropped = true;
                    continue;
                }
                const Edit& a = edits[x];  // the earlier file, as sorted
                set.files[a.file].problems |= kConflict;
                set.files[edits[y].file].problems |= kConflict;
                set.conflictSectors[a.file][edits[y].file] |= std::uint64_t{1} << a.sector;
                AddClash(set, kDisagree, a.file, a.index, edits[y].file, edits[y].index);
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
        if (edit.offset >= start && !edit.dropped) {
            piece[edit.offset - start] = edit.value;
        }
    }
}

namespace {

constexpr std::size_t kPieceSize = 128 * 1024;
std::uint8_t piece[kPieceSize];

}  // namespace

std::int64_t NextPatchedPiece(void* context, const std::uint8_t*& bytes)
{
    PatchedImage& patched = *static_cast<PatchedImage*>(context);
    bytes = piece;
    const std::uint64_t left = patched.size - patched.done;
    const std::size_t wanted = left < kPieceSize ? static_cast<std::size_t>(left) : kPieceSize;
    if (wanted == 0) {
        patched.image->Close();
        patched.failed = !AllPatched(*patched.set);
        return patched.failed ? -1 : 0;
    }
    const std::uint64_t got = patched.image->ReadImageBytes(patched.done, piece, wanted);
    if (got != wanted || patched.image->ReadFailed()) {
        patched.failed = true;
        return -1;
    }
    PatchPiece(*patched.set, patched.done, piece, wanted);
    patched.done += wanted;
    return static_cast<std::int64_t>(wanted);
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
        const d88::Image::RunSector& first = file.sectors[k];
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

bool ComparesNewer(std::int64_t seconds, std::int32_t nanoseconds, bool wholeSeconds,
                   std::int64_t imageSeconds, std::int32_t imageNanoseconds, bool imageWholeSeconds)
{
    if (wholeSeconds || imageWholeSeconds) {
        return seconds > imageSeconds + 2;
    }
    return seconds != imageSeconds ? seconds > imageSeconds : nanoseconds > imageNanoseconds;
}

void ApplyTimes(PutSet& set)
{
    if (!set.timed) {
        return;
    }
    for (int f = 0; f < set.count; ++f) {
        PutFile& file = set.files[f];
        const bool differs = file.changedBytes > 0 &&
                             (file.problems & (kWrongSize | kUnreadable | kNotRegular)) == 0;
        // The record, where it knows the file, tells its edits: no time decides then.
        if (differs && !file.based && !file.newer && !file.forced) {
            // Not put: where the image lacks a sector behind its bytes does not matter.
            file.problems &= ~static_cast<unsigned>(kOutsideImage);
            file.outsideSectors = 0;
            file.state = file.problems != 0 ? PutState::Refused : PutState::Stale;
        }
    }
}

namespace {

// A stretch of the image that a file's slice reads in one record: the file's bytes
// from firstIndex on lie at [start, end).
struct Span {
    std::uint64_t start;
    std::uint64_t end;
    std::int32_t firstIndex;
    int file;
};

Span spans[kMaxPutFiles * kLongestRunSectors];

// One byte of the image that files a and b both read, at their bytes ia and ib.
void SharedByte(PutSet& set, int a, std::int32_t ia, int b, std::int32_t ib)
{
    PutFile& fa = set.files[a];
    PutFile& fb = set.files[b];
    const std::uint8_t image = fa.runBytes[fa.cut.offset + ia];
    const std::uint8_t va = fa.fileBytes[ia];
    const std::uint8_t vb = fb.fileBytes[ib];
    const bool aIn = GoesIn(fa) && IsEdit(fa, ia);
    const bool bIn = GoesIn(fb) && IsEdit(fb, ib);
    if (aIn == bIn) {
        return;  // neither changes it, or both do (alike, or refused as a conflict)
    }
    PutFile& changer = aIn ? fa : fb;
    PutFile& other = aIn ? fb : fa;
    const int c = aIn ? a : b;
    const int o = aIn ? b : a;
    const std::int32_t ic = aIn ? ia : ib;
    const std::int32_t io = aIn ? ib : ia;
    const std::uint8_t kept = aIn ? vb : va;
    if (kept != image) {
        return;  // the other is stale or refused there: its word does not count
    }
    if (set.timed && !other.based && !other.newer && !changer.forced) {
        // The other file may hold the image's byte because it was cut from this image
        // and left alone, or the changer may hold an earlier image's byte: only a
        // newer other file tells the two apart.
        changer.problems |= kOverKept;
        AddClash(set, kOverOld, c, ic, o, io);
        return;
    }
    if (other.state == PutState::Unchanged || other.state == PutState::Changed) {
        ++other.throughBytes;
        if (other.through < 0) {
            other.through = c;
        }
    }
}

}  // namespace

void FindSharedEffects(PutSet& set)
{
    if (set.editCount == 0) {
        return;
    }
    int count = 0;
    for (int f = 0; f < set.count; ++f) {
        const PutFile& file = set.files[f];
        if (!BytesRead(file)) {
            continue;
        }
        const std::int32_t size = SectorSize(file.cut);
        for (int k = 0; k < file.walked; ++k) {
            const std::int32_t first = k * size;
            const std::int32_t lo = std::max(first, file.cut.offset);
            const std::int32_t hi =
                std::min(first + file.sectors[k].got, file.cut.offset + file.cut.size);
            if (lo >= hi) {
                continue;
            }
            const std::uint64_t start =
                file.sectors[k].dataOffset + static_cast<std::uint64_t>(lo - first);
            spans[count++] = {start, start + static_cast<std::uint64_t>(hi - lo),
                              lo - file.cut.offset, f};
        }
    }
    // In the order of their places; nearly so already, as each file's run goes on.
    for (int i = 1; i < count; ++i) {
        const Span moving = spans[i];
        int j = i;
        for (; j > 0 && spans[j - 1].start > moving.start; --j) {
            spans[j] = spans[j - 1];
        }
        spans[j] = moving;
    }
    for (int i = 0; i < count; ++i) {
        for (int j = i + 1; j < count && spans[j].start < spans[i].end; ++j) {
            const Span& x = spans[i];
            const Span& y = spans[j];
            if (x.file == y.file) {
                continue;
            }
            const std::uint64_t end = std::min(x.end, y.end);
            for (std::uint64_t at = y.start; at < end; ++at) {
                SharedByte(set, x.file, x.firstIndex + static_cast<std::int32_t>(at - x.start),
                           y.file, y.firstIndex + static_cast<std::int32_t>(at - y.start));
            }
        }
    }
    for (int f = 0; f < set.count; ++f) {
        if (set.files[f].problems != 0) {
            set.files[f].state = PutState::Refused;
        }
    }
}

namespace {

// The headers of one track's records, as the reader's walk lists them.
constexpr std::int32_t kMaxListed = 65535;  // no walk passes as many records
d88::Image::RecordHeader records[kMaxListed];
// The file offsets at which a walk of the image's tracks starts, walked once each.
constexpr int kStartSlots = 1 << 14;
std::uint64_t walkedStarts[kStartSlots];

// True the first time `start` is seen (0 stands for an empty slot: no track starts at
// the file's first byte, which is a disk header).
bool FirstWalkFrom(std::uint64_t start)
{
    std::size_t slot = static_cast<std::size_t>((start * 0x9E3779B97F4A7C15ull) >> 50);
    for (;; slot = (slot + 1) % kStartSlots) {
        if (walkedStarts[slot] == start) {
            return false;
        }
        if (walkedStarts[slot] == 0) {
            walkedStarts[slot] = start;
            return true;
        }
    }
}

// Marks the changed bytes in [start, end) of the image as lying on `what`.
void MarkStructure(PutSet& set, std::uint64_t start, std::uint64_t end, const char* what, long disk,
                   long track)
{
    const Edit* from =
        std::lower_bound(edits, edits + set.editCount, start,
                         [](const Edit& e, std::uint64_t at) { return e.offset < at; });
    for (const Edit* e = from; e < edits + set.editCount && e->offset < end; ++e) {
        const std::size_t at = static_cast<std::size_t>(e - edits);
        if (edits[at].onStructure) {
            continue;
        }
        edits[at].onStructure = true;
        PutFile& file = set.files[e->file];
        file.problems |= kOnStructure;
        if (file.structureBytes++ == 0 || e->index < file.structureIndex) {
            file.structureIndex = e->index;
            file.structureOffset = e->offset;
            std::snprintf(file.structureWhat, sizeof file.structureWhat, what, disk, track);
        }
    }
}

}  // namespace

void FindStructureEdits(d88::Image& image, PutSet& set)
{
    if (set.editCount == 0) {
        return;
    }
    std::memset(walkedStarts, 0, sizeof walkedStarts);
    const std::uint64_t lastEdit = edits[set.editCount - 1].offset;
    const int diskCount = image.GetDiskCount();
    for (int d = 0; d < diskCount; ++d) {
        if (!image.SelectDisk(d)) {
            WriteDiskMessage(kDiskReadFailedMessage, d);
            ++set.readFailures;
            continue;
        }
        const std::uint64_t diskStart = image.GetDiskOffset();
        MarkStructure(set, diskStart, diskStart + d88::Image::kDiskHeaderSize,
                      "the header of disk %ld", d, 0);
        const std::uint8_t* header = image.GetDiskHeader();
        for (int t = 0; t < d88::Image::kTrackCount; ++t) {
            const std::uint32_t entry =
                d88::DecodeLE32(header + d88format::kTrackTableField + 4 * t);
            if (entry == 0 || entry > image.GetDiskSize() || !FirstWalkFrom(diskStart + entry)) {
                continue;
            }
            // A walk's records lie ever further on: only those before the last changed
            // byte matter, so the listing grows until it passes that byte.
            const std::uint64_t start = diskStart + entry;
            if (start > lastEdit) {
                continue;
            }
            std::int32_t listed = 0;
            for (std::int32_t room = 64;; room = std::min<std::int32_t>(room * 4, kMaxListed)) {
                listed = image.ReadRecordHeaders(t, records, room);
                std::uint64_t end = start;
                for (std::int32_t k = 0; k < listed; ++k) {
                    end += d88::Image::kSectorHeaderSize +
                           static_cast<std::uint64_t>(records[k].dataSize);
                }
                if (listed < room || room == kMaxListed || end > lastEdit || image.ReadFailed()) {
                    break;
                }
            }
            if (image.ReadFailed()) {
                WriteDiskMessage(kDiskReadFailedMessage, d);
                ++set.readFailures;
                break;
            }
            std::uint64_t at = diskStart + entry;
            for (std::int32_t k = 0; k < listed; ++k) {
                MarkStructure(set, at, at + d88::Image::kSectorHeaderSize,
                              "a record header of disk %ld, track %ld", d, t);
                at +=
                    d88::Image::kSectorHeaderSize + static_cast<std::uint64_t>(records[k].dataSize);
            }
        }
    }
    for (int f = 0; f < set.count; ++f) {
        if (set.files[f].problems != 0) {
            set.files[f].state = PutState::Refused;
        }
    }
}
