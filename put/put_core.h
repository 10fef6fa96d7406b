// SPDX-License-Identifier: MIT
// The way back: which bytes of an image the files that d88cut cut from it land on, and
// whether edited files can go back there. The disks are taken as d88cut takes them
// (the same recognition, the same forced kind, the same order, the same plans), and
// each file's slice is mapped, byte by byte, onto the data of the records that its run
// reads, as the reader's walk reports them. Nothing here touches the file system; the
// command (d88put.cpp) reads the files, writes the image and says what it did.
#ifndef D88PUT_PUT_CORE_H
#define D88PUT_PUT_CORE_H

#include <cstddef>
#include <cstdint>

#include "d88/d88image.h"
#include "game/plans.h"

// The most files that an image can yield: one of each name of the six plans.
constexpr int kMaxPutFiles = 32;
// The longest run of any plan, and the most sectors of it.
constexpr std::int32_t kMaxPutRun = 0x1000;
constexpr int kMaxPutSectors = 32;

enum class PutState {
    Absent,     // not in the directory: the image keeps what it has
    Unchanged,  // every byte is what d88cut cuts
    Changed,    // some bytes differ, and all of them can go in
    Refused,    // some check failed: see the problem bits
};

// Why a file is refused; a file may have more than one.
enum PutProblem : unsigned {
    kWrongSize = 1u << 0,     // the file's size is not the plan's
    kUnreadable = 1u << 1,    // the file stands there but cannot be read
    kOutsideImage = 1u << 2,  // a changed byte falls where the run delivered nothing
    kConflict = 1u << 3,      // another file changes a shared byte to another value
};

// One file that the image yields: the cut that d88cut leaves at its name (the last disk
// whose run of it starts with a whole sector), where each byte of it lies, and what the
// directory holds at that name.
struct PutFile {
    char name[8];
    Cut cut;           // the plan's row; cut.name is `name`
    int disk;          // the disk it is cut from, counted from 0
    int order;         // its place in that disk's plan
    std::int32_t got;  // the run's bytes that whole sectors delivered (ReadSectors' result)
    bool errorMarked;  // the run read records that the image marks with a read error
    // The sectors of the run, in order: where the run looks for each (track, C, H, R),
    // and for the ones the walk reached, what it found there.
    int runSectors;
    int walked;
    D88Image::RunSector sectors[kMaxPutSectors];
    // The run as d88cut reads it, zeros where the image delivered nothing: the file is
    // its bytes from cut.offset on.
    std::uint8_t runBytes[kMaxPutRun];

    PutState state;
    unsigned problems;
    std::int64_t fileSize;  // the file's size in the directory; -1 when absent or unread
    std::uint8_t fileBytes[kMaxPutRun];
    std::int32_t changedBytes;     // bytes of the file that differ from the cut
    std::uint64_t outsideSectors;  // run sectors holding changed bytes that the image lacks
};

struct PutSet {
    int count;
    PutFile files[kMaxPutFiles];
    // For a pair of conflicting files a < b: the sectors of a's run where they disagree.
    std::uint64_t conflictSectors[kMaxPutFiles][kMaxPutFiles];
    int readFailures;  // reads of the image that failed, each already reported
    // The changed bytes that FindConflicts found, in the order of their places in the
    // image, and the next that PatchPiece writes.
    std::size_t editCount;
    std::size_t nextEdit;
};

// Takes every disk of the open image as d88cut does and fills `set` with the files that
// d88cut leaves, ordered by disk and plan; `buffer` holds at least kMaxPutRun bytes.
// Reports each failed read of the image (by the tool's messages) and counts it.
void CollectPutFiles(D88Image& image, int forcedKind, PutSet& set, std::uint8_t* buffer);

// Judges one file against its cut, given the directory's bytes of it: `size` is the
// file's whole size, of which the first min(size, the plan's size) bytes are in
// file.fileBytes. Sets its state (Unchanged, Changed or Refused) and problems.
void JudgeFile(PutFile& file, std::int64_t size);

// Where changed bytes of two files land on one byte of the image with different values,
// refuses both and notes the sectors; changed bytes of one file that land twice on one
// byte with different values refuse it likewise. Judges by the image bytes that each
// slice reads, not by the plans.
void FindConflicts(PutSet& set);

// True when no file is refused.
bool NoneRefused(const PutSet& set);

// Writes into `piece`, the image's bytes from file offset `start` on, as the reader
// reads them, the changed bytes of the files that land there. Only sound when no file
// is refused; the pieces must come in order, from the first, after FindConflicts.
void PatchPiece(PutSet& set, std::uint64_t start, std::uint8_t* piece, std::size_t length);

// True once the pieces have taken every changed byte: false when the image ended before
// a place that its records were read from (it has shrunk since).
bool AllPatched(const PutSet& set);

// The sectors of the file's run whose bits `mask` sets, as d88info names them, with
// consecutive sectors of one track joined: "track 1 (C 0 H 1 R 10-16 N 1)".
void FormatSectors(const PutFile& file, std::uint64_t mask, char* out, std::size_t room);

#endif
