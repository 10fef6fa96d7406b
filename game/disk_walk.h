// SPDX-License-Identifier: MIT
// One way through the disks of an image, as d88cut takes them: each disk of the
// directory in order (or only the first under a DiskNo.), selected with the sector
// range of the plans' runs, its kind settled by the probes or forced, and the run of
// each file of its kind's plan read. What happens is told to a listener as it happens,
// disk by disk and run by run; the walk prints nothing and keeps nothing.
#ifndef D88GAME_DISK_WALK_H
#define D88GAME_DISK_WALK_H

#include <cstdint>

#include "d88/d88image.h"
#include "game/plans.h"
#include "game/recognition.h"

// How a disk was taken.
enum class DiskTaking : std::uint8_t {
    Taken,             // its kind was settled, by its signatures or by the DiskNo.
    NotRecognised,     // no signature matched, or a probe's read failed
    HeaderUnreadable,  // reading its header failed: nothing more was read
    NotLookedAt,       // behind the first disk, under a DiskNo.
};

struct WalkedDisk {
    int index;  // its place in the image, counted from 0
    DiskTaking taking;
    int kind;              // when Taken, the DiskKind whose plan runs on it; 0 otherwise
    bool forced;           // the kind is the DiskNo.'s, whatever the signatures say
    bool probeReadFailed;  // a probe's read failed (the disk is placed only by a DiskNo.)
    bool headerRead;       // offset and size below are the header's
    std::uint64_t offset;  // where the disk starts in the image file
    std::uint32_t size;    // the disk size that its header gives
    Recognition recognition;
};

// One planned file's run on the current disk, as read.
struct WalkedRun {
    const Cut* cut;             // the plan's row, valid during the call
    int order;                  // its place in the plan, from 0
    std::int32_t length;        // the run's bytes: cut->offset + cut->size
    std::int32_t got;           // the bytes that whole sectors delivered (0: its first is missing)
    bool readFailed;            // a read of the image failed inside the run
    std::int32_t errorRecords;  // records read that the image marks with a read error
    int sectorCount;            // the sectors the run covers
    // Only for a listener that lists sectors (kListsSectors), 0 and unfilled otherwise:
    // of the run's sectors, those the walk reached (the last may be short or missing),
    // and every sector of the run, those walked as found, those behind as where the
    // run would have looked, Missing.
    int walked;
    d88::Image::RunSector sectors[kLongestRunSectors];
    // The run, `length` bytes, zeros wherever the image delivered nothing; the file is
    // its bytes from cut->offset on. Valid during the call.
    const std::uint8_t* bytes;
};

struct WalkSummary {
    int diskCount;
    bool directoryIncomplete;  // a failed read ended the directory before the file's end
    // Reads that failed: disk headers, probes, runs and the directory's; any is an
    // image not read in full.
    int readFailures;
};

// What a program does with the walk's events, each called as it happens. A listener
// derives from this and declares those it wants; the others do nothing. (A template
// rather than virtual functions: the programs link no C++ runtime.)
struct DiskWalkListener {
    // True in a listener that wants each run's sectors listed (WalkedRun::sectors);
    // the list costs a copy of every sector's account, which d88cut does without.
    static constexpr bool kListsSectors = false;
    // The disk's header was read and the disk is current, before any probe: a listener
    // may read the disk here (d88info reads its tracks).
    void HeaderRead(d88::Image&, const WalkedDisk&) {}
    // How the disk was taken; once for every disk of the directory, in order.
    void DiskTaken(const WalkedDisk&) {}
    // One file of the plan of a taken disk, in the plan's order.
    void RunRead(const WalkedDisk&, const WalkedRun&) {}
    // Where the run of `cut` is read, kLongestRunBytes bytes: the walk's own buffer, or
    // one of the listener's that its bytes should land in (d88cut's record of its cut).
    std::uint8_t* RunBuffer(const WalkedDisk&, const Cut&, int, std::uint8_t* buffer)
    {
        return buffer;
    }
};

// The steps of the walk, which WalkDisks takes in order.

// Selects disk `disk.index` with the plans' sector range and sets the disk's header
// fields; false when reading its header failed (taking HeaderUnreadable).
bool SelectWalkedDisk(d88::Image& image, WalkedDisk& disk);

// Settles the current disk's kind by its probes or the forced kind, read into `buffer`.
void SettleWalkedDisk(d88::Image& image, int forcedKind, std::uint8_t* buffer, WalkedDisk& disk);

// Reads the run of `cut` into `buffer` (kLongestRunBytes bytes); lists its sectors
// when `listSectors` says so.
void ReadWalkedRun(d88::Image& image, const Cut& cut, std::uint8_t* buffer, bool listSectors,
                   WalkedRun& run);

// Walks every disk of the open `image`; forcedKind 1 to 6 takes the first disk as that
// kind and looks at no disk behind it, 0 leaves each disk to its signatures. `buffer`
// holds kLongestRunBytes bytes, which every probe and run is read into.
template <typename Listener>
WalkSummary WalkDisks(d88::Image& image, int forcedKind, std::uint8_t* buffer, Listener& listener)
{
    WalkSummary summary = {};
    // A failed read ends the directory: the disks found before it are walked all the
    // same.
    summary.directoryIncomplete = image.ReadFailed();
    summary.diskCount = image.GetDiskCount();
    for (int i = 0; i < summary.diskCount; ++i) {
        WalkedDisk disk = {};
        disk.index = i;
        if (forcedKind != 0 && i > 0) {
            disk.taking = DiskTaking::NotLookedAt;  // a forced kind names the first disk only
            listener.DiskTaken(disk);
            continue;
        }
        if (!SelectWalkedDisk(image, disk)) {
            ++summary.readFailures;
            listener.DiskTaken(disk);
            continue;
        }
        if (disk.headerRead) {
            listener.HeaderRead(image, disk);
        }
        SettleWalkedDisk(image, forcedKind, buffer, disk);
        summary.readFailures += disk.probeReadFailed ? 1 : 0;
        listener.DiskTaken(disk);
        if (disk.taking != DiskTaking::Taken) {
            continue;
        }
        PlanRoom room;
        WalkedRun run;
        run.order = 0;
        for (const Cut* cut = ListPlan(disk.kind, room); cut->name != nullptr; ++cut, ++run.order) {
            ReadWalkedRun(image, *cut, listener.RunBuffer(disk, *cut, run.order, buffer),
                          Listener::kListsSectors, run);
            summary.readFailures += run.readFailed ? 1 : 0;
            listener.RunRead(disk, run);
        }
    }
    summary.readFailures += summary.directoryIncomplete ? 1 : 0;
    return summary;
}

// Whether d88cut writes a file of the open image: a planned file whose first sector a
// taken disk delivers whole, with no failed read in its run. d88info's verdict on a file
// and the intake's on an archive's entry whose first header is implausible decide by it,
// so that both judge an entry as the same bytes in a plain file are judged. True as well
// when a read failed in the walk, which the program's own walk then reports. `buffer`
// holds kLongestRunBytes bytes.
bool WalkWritesAFile(d88::Image& image, std::uint8_t* buffer);

#endif
