// SPDX-License-Identifier: MIT
// What the current directory holds beyond the files that the image yields: names close
// to a planned one (another case, an extension as in "OP1.bin", a copy's number as in
// "CHR1A (1)"), each with the planned name it should have; and planned files of a disk
// that the image lacks. For a person at a terminal and -n's listing; the page tells
// both itself from its own list of files, and its build finds none.
#ifndef D88PUT_NEAR_NAMES_H
#define D88PUT_NEAR_NAMES_H

#include "put/put_core.h"

constexpr int kMaxNearNames = 32;
struct NearName {
    char name[64];
    const char* planned;  // the planned name it is close to
};

// Lists at most `room` of them into `names`, in the order of their names; the result is
// how many. A case-only variant of a planned name that `set` finds present is none: a
// file system that ignores case opened it as that file.
int FindNearNames(const PutSet& set, NearName* names, int room);

// A run of one kind's plan whose files stand in the directory although the image yields
// them from no disk: "MUS100" to "MUS106" of map disk 1.
struct AbsentRun {
    int kind;
    char first[8];
    char last[8];
};
constexpr int kMaxAbsentRuns = 64;

// Lists at most `room` of them into `runs`, in the order of the kinds and plans; the
// result is how many.
int FindAbsentRuns(const PutSet& set, AbsentRun* runs, int room);

// Finds the planned files of disks that the image lacks, and with `nearToo` the names
// close to a planned one; then tells them on standard error (for a terminal) or lists
// them on standard output (for -n), "not put ... NAMES (no DISK in IMAGE)" and
// "misnamed ... NAME (to be PLANNED)".
void FindDirectoryNames(const PutSet& set, bool nearToo);
void SayDirectoryNames();
void ListDirectoryNames(const char* imagePath);

#endif
