// SPDX-License-Identifier: MIT
// What d88cut makes of the disk walk: each taken disk's recognition said, each planned
// file cut into the current directory as its run delivered it, each failure said as it
// happens; and for a person at a terminal, after the run, what was not done.
#ifndef D88CUT_CUTTER_H
#define D88CUT_CUTTER_H

#include <cstdint>

#include "d88/d88image.h"
#include "game/disk_walk.h"

// What became of each disk of the image, kept for the account that a terminal gets
// after the run: a few bytes a disk, set as the disks are cut.
enum class DiskOutcome : std::uint8_t {
    Cut,            // its kind was settled and its plan ran
    NotRecognised,  // no signature matched
    ReadFailed,     // its header or a signature sector could not be read
    NotLookedAt,    // behind the first disk, under a DiskNo.
};

struct DiskAccount {
    DiskOutcome outcome;
    std::uint8_t kind;             // the kind it was cut as
    std::uint16_t filesNotOnDisk;  // bit i: file i of the plan, its first sector missing
};

// The listener that cuts: one for each run of the tool.
class Cutter : public DiskWalkListener {
public:
    explicit Cutter(const d88::Image& image) : image(image) {}

    void DiskTaken(const WalkedDisk& disk);
    void RunRead(const WalkedDisk& disk, const WalkedRun& run);
    // Each run is read in place into the record of the cut (tool/folder_record.h).
    std::uint8_t* RunBuffer(const WalkedDisk& disk, const Cut& cut, int order,
                            std::uint8_t* buffer);

    // For a person at a terminal (into a pipe or a file, nothing): what the tool did not
    // do, disk by disk, with runs of disks skipped alike in one line, each planned file
    // whose first sector is missing, where the image ends inside a disk, and where to
    // look when nothing was written at all.
    void TellWhatWasNotDone(const char* image, const WalkSummary& summary) const;

    int FailedWrites() const { return failedWrites; }
    int WrittenFiles() const { return writtenFiles; }

private:
    const d88::Image& image;          // the walk's: its current disk is the one just taken
    int failedWrites = 0;             // output files that could not be written
    int writtenFiles = 0;             // output files written in full
    bool firstDiskPlausible = false;  // the first disk's header looks like a D88 writer's
    int partialDisk = -1;             // the disk that the image's end falls inside; -1: none
    std::uint64_t partialBytes = 0;   // the bytes of it that the image holds
    DiskAccount accounts[d88::Image::kMaxDisks] = {};
};

#endif
