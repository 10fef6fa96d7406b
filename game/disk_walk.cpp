// SPDX-License-Identifier: MIT
#include "game/disk_walk.h"

#include <cstring>

static_assert(kProbeLength <= kLongestRunBytes, "a probe is read into the run's buffer");

bool SelectWalkedDisk(d88::Image& image, WalkedDisk& disk)
{
    // A header that merely comes short (the file has shrunk since it was opened) leaves
    // no disk current, which no probe then matches.
    if (!image.SelectDisk(disk.index) && image.ReadFailed()) {
        disk.taking = DiskTaking::HeaderUnreadable;
        return false;
    }
    image.SetSectorRange(kFirstRunSector, kLastRunSector);
    if (image.GetCurrentDisk() == disk.index) {
        disk.headerRead = true;
        disk.offset = image.GetDiskOffset();
        disk.size = image.GetDiskSize();
    }
    return true;
}

void SettleWalkedDisk(d88::Image& image, int forcedKind, std::uint8_t* buffer, WalkedDisk& disk)
{
    disk.recognition = IdentifyDisk(image, buffer, forcedKind);
    disk.kind = disk.recognition.kind;
    disk.forced = forcedKind != 0;
    disk.probeReadFailed = disk.recognition.readFailed;
    disk.taking = disk.kind != 0 ? DiskTaking::Taken : DiskTaking::NotRecognised;
}

void ReadWalkedRun(d88::Image& image, const Cut& cut, std::uint8_t* buffer, bool listSectors,
                   WalkedRun& run)
{
    run.cut = &cut;
    run.length = cut.offset + cut.size;
    const std::int32_t sectorSize = 128 << cut.n;
    run.sectorCount = (run.length + sectorSize - 1) / sectorSize;
    run.walked = 0;
    run.bytes = buffer;
    // Every byte of the run that this disk did not deliver is zero, never a leftover of
    // an earlier read.
    std::memset(buffer, 0, static_cast<std::size_t>(run.length));
    if (!listSectors) {
        run.got = image.ReadSectors(cut.track, cut.c, cut.h, cut.r, cut.n, buffer, run.length);
    } else {
        run.got = image.WalkRun(cut.track, cut.c, cut.h, cut.r, cut.n, buffer, run.length,
                                [&run](const d88::Image::RunSector& sector) {
                                    if (run.walked < kLongestRunSectors) {
                                        run.sectors[run.walked++] = sector;
                                    }
                                });
    }
    // Both taken before anything else can read.
    run.readFailed = image.ReadFailed();
    run.errorRecords = image.GetReadReport().errorRecords;
    if (!listSectors || run.walked == run.sectorCount) {
        return;
    }
    std::int32_t track = cut.track;
    std::int32_t c = cut.c;
    std::int32_t h = cut.h;
    std::int32_t r = cut.r;
    for (int k = 0; k < run.sectorCount; ++k) {
        if (k >= run.walked) {
            // Behind the sector that ended the run: never looked at.
            run.sectors[k] = {track, c, h, r, d88::Image::Found::Missing, 0, 0, -1, 0};
        }
        image.StepRun(track, c, h, r);
    }
}

namespace {

struct WriteFinder : DiskWalkListener {
    bool found = false;
    void RunRead(const WalkedDisk&, const WalkedRun& run)
    {
        found = found || (!run.readFailed && run.got > 0);
    }
};

}  // namespace

bool WalkWritesAFile(d88::Image& image, std::uint8_t* buffer)
{
    WriteFinder finder;
    const WalkSummary summary = WalkDisks(image, 0, buffer, finder);
    return finder.found || summary.readFailures > 0;
}
