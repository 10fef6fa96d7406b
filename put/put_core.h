// SPDX-License-Identifier: MIT
// The way back: which bytes of an image the files that d88cut cut from it land on, and
// whether edited files can go back there. The disks are taken as d88cut takes them
// (the same recognition, the same forced kind, the same order, the same plans), and
// each file's slice is mapped, byte by byte, onto the data of the records that its run
// reads, as the reader's walk reports them. Nothing here opens or writes a file: it
// reads the image through the reader and hands out the patched image's pieces; the
// commands (d88put.cpp, d88patch.cpp) read the files, write the image and say what
// they did.
#ifndef D88PUT_PUT_CORE_H
#define D88PUT_PUT_CORE_H

#include <cstddef>
#include <cstdint>

#include "d88/d88image.h"
#include "game/plans.h"

// The most files that an image can yield: one of each name of the six plans.
constexpr int kMaxPutFiles = 32;

enum class PutState {
    Absent,     // not in the directory: the image keeps what it has
    Unchanged,  // every byte is what d88cut cuts
    Changed,    // some bytes differ, and all of them can go in
    Stale,      // some bytes differ, but the file is not newer than the image: not put
    Refused,    // some check failed: see the problem bits
};

// Why a file is refused; a file may have more than one.
enum PutProblem : unsigned {
    kWrongSize = 1u << 0,     // the file's size is not the plan's
    kUnreadable = 1u << 1,    // the file stands there but cannot be read
    kOutsideImage = 1u << 2,  // a changed byte falls where the run delivered nothing
    kConflict = 1u << 3,      // another file changes a shared byte to another value
    kNotRegular = 1u << 4,    // a FIFO, a device, a directory or a socket at the name
    kOverKept = 1u << 5,      // a changed byte that another file, not newer, keeps
    kOnStructure = 1u << 6,   // a changed byte lies on a disk header or a record header
    kBaseConflict = 1u << 7,  // an edit of a byte that the image too changed since the record
};

// A run of bytes of one file that the file, the folder's record and the image each hold
// differently: file bytes `index` to `index + length - 1`.
struct BaseRun {
    std::int32_t index;
    std::int32_t length;
};
constexpr int kMaxBaseRuns = 3;

// How two files' bytes clash on bytes of the image that both read.
enum ClashKind {
    kDisagree = 0,  // both change the byte, to different values
    kOverOld = 1,   // the first changes it, the second (not newer than the image) keeps it
    kClashKinds = 2,
};

// A run of bytes, consecutive in both files, that clash: file `a` from byte aIndex on,
// file `b` from bIndex on.
struct ClashRun {
    std::uint8_t kind;
    std::uint8_t a, b;
    std::int32_t aIndex, bIndex, length;
};
constexpr int kMaxClashRuns = 256;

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
    d88::Image::RunSector sectors[kLongestRunSectors];
    // The run as d88cut reads it, zeros where the image delivered nothing: the file is
    // its bytes from cut.offset on.
    std::uint8_t runBytes[kLongestRunBytes];

    PutState state;
    unsigned problems;
    std::int64_t fileSize;  // the file's size in the directory; -1 when absent or unread
    std::uint8_t fileBytes[kLongestRunBytes];
    std::int32_t changedBytes;     // bytes of the file that differ from the cut
    std::uint64_t outsideSectors;  // run sectors holding changed bytes that the image lacks

    // The folder's record of the file as it was last cut or put there, when it has one
    // for this name from a disk of this kind under this DiskNo.: then a byte is an edit
    // only where the file differs from the record, and the image's byte stays where the
    // file holds the record's. `kind` is the kind of the disk that the file comes from.
    int kind;
    bool based;
    std::uint8_t baseBytes[kLongestRunBytes];
    // The bytes that all three hold differently, and the first runs of them.
    std::int32_t baseClashBytes;
    int baseRunCount;
    BaseRun baseRuns[kMaxBaseRuns];

    // What the command learnt of the file's time: newer than the image (by the rule of
    // ComparesNewer), or named with -f, which counts as newer.
    bool newer;
    bool forced;
    // Bytes that another file's edit changes and that this file, put or unchanged, then
    // no longer holds as d88cut would cut them from the new image; `through` is the
    // first such file, -1 for none.
    std::int32_t throughBytes;
    int through;
    // The first changed byte that lies on structure, and what lies there.
    std::int32_t structureBytes;
    std::int32_t structureIndex;
    std::uint64_t structureOffset;
    char structureWhat[64];
};

struct PutSet {
    int count;
    PutFile files[kMaxPutFiles];
    // For a pair of conflicting files a < b: the sectors of a's run where they disagree.
    std::uint64_t conflictSectors[kMaxPutFiles][kMaxPutFiles];
    int readFailures;  // reads of the image that failed, each already reported
    // The image's time is known: a file that differs but is not newer is stale, and a
    // changed byte that an older file keeps is refused. Without a time, every file
    // that differs is put, as if cut from this image.
    bool timed;
    // The runs of clashing bytes, the first kMaxClashRuns of them; each pair's count.
    int clashRunCount;
    ClashRun clashRuns[kMaxClashRuns];
    std::int32_t clashRunsOf[kClashKinds][kMaxPutFiles][kMaxPutFiles];
    // The changed bytes that FindConflicts found, in the order of their places in the
    // image, and the next that PatchPiece writes.
    std::size_t editCount;
    std::size_t nextEdit;
    // The DiskNo. the disks were taken under, 0 for none.
    int forcedKind;
};

// True when byte `i` of the file is an edit to put: it differs from what the image holds
// there, and, where the folder's record knows the file, from the record too, over a
// byte that the image still holds as the record has it (or, with -f, whatever the
// image holds).
bool IsEdit(const PutFile& file, std::int32_t i);

// Takes every disk of the open image as d88cut does and fills `set` with the files that
// d88cut leaves, ordered by disk and plan; `buffer` holds at least kLongestRunBytes bytes.
// Takes them through the disk walk (game/disk_walk.h); reports each failed read of the
// image (by the shared messages) and counts it.
void CollectPutFiles(d88::Image& image, int forcedKind, PutSet& set, std::uint8_t* buffer);

// Judges one file against its cut, given the directory's bytes of it: `size` is the
// file's whole size, of which the first min(size, the plan's size) bytes are in
// file.fileBytes, and, when `based`, the record's in file.baseBytes. Sets its state
// (Unchanged, Changed or Refused) and problems: with a record, a byte that the file,
// the record and the image all hold differently refuses the file (kBaseConflict) unless
// it is forced, when the file's byte goes in.
void JudgeFile(PutFile& file, std::int64_t size);

// Where changed bytes of two files land on one byte of the image with different values,
// refuses both and notes the sectors; changed bytes of one file that land twice on one
// byte with different values refuse it likewise. Judges by the image bytes that each
// slice reads, not by the plans.
void FindConflicts(PutSet& set);

// Where a file's time stands against the image's: newer only when later, where either
// time has whole seconds only when later by more than 2 s; equal counts as not newer.
bool ComparesNewer(std::int64_t seconds, std::int32_t nanoseconds, bool wholeSeconds,
                   std::int64_t imageSeconds, std::int32_t imageNanoseconds,
                   bool imageWholeSeconds);

// After JudgeFile, with each file's `newer` and `forced` set: a file that differs but
// is not newer than a timed image, nor forced, is stale and is not put.
void ApplyTimes(PutSet& set);

// Where the image bytes that a changed byte goes into are read by another present file
// too: refuses the change when that file keeps the image's byte and is not newer than
// a timed image (kOverKept, both files), and counts, for each file put or unchanged,
// the bytes that it then no longer holds as the new image has them. After
// FindConflicts.
void FindSharedEffects(PutSet& set);

// Refuses each file with a changed byte on the image's structure: a disk header (the
// track table in it) or a record header of any track of any disk of the image, as the
// reader's walks read them. After FindConflicts; reads the image only when some byte
// changes. Counts a failed read of the image.
void FindStructureEdits(d88::Image& image, PutSet& set);

// True when no file is refused.
bool NoneRefused(const PutSet& set);

// Writes into `piece`, the image's bytes from file offset `start` on, as the reader
// reads them, the changed bytes of the files that land there. Only sound when no file
// is refused; the pieces must come in order, from the first, after FindConflicts.
void PatchPiece(PutSet& set, std::uint64_t start, std::uint8_t* piece, std::size_t length);

// The image as the reader reads it, patched with the set's changed bytes, handed out
// piece by piece (of the size of the pieces that cat moves) as a ByteSource's `next`
// hands them out: `context` is a PatchedImage. The image is closed once it is read to
// its end, before the new one is renamed into place, which Windows needs where the new
// image replaces it; `failed` says that a read failed or a change found no place.
struct PatchedImage {
    d88::Image* image;
    PutSet* set;
    std::uint64_t size;
    std::uint64_t done;
    bool failed;
};
std::int64_t NextPatchedPiece(void* context, const std::uint8_t*& bytes);

// True once the pieces have taken every changed byte: false when the image ended before
// a place that its records were read from (it has shrunk since).
bool AllPatched(const PutSet& set);

// The sectors of the file's run whose bits `mask` sets, as d88info names them, with
// consecutive sectors of one track joined: "track 1 (C 0 H 1 R 10-16 N 1)".
void FormatSectors(const PutFile& file, std::uint64_t mask, char* out, std::size_t room);

#endif
