// SPDX-License-Identifier: MIT
// Recognition of the game disk that the current disk is, by signatures in three
// probe sectors.
#ifndef D88GAME_RECOGNITION_H
#define D88GAME_RECOGNITION_H

#include <cstdint>

#include "d88/d88image.h"

constexpr int kProbeCount = 3;
constexpr std::int32_t kProbeLength = 256;

// A probe sector, the signature that marks its kind of disk, and the byte that tells
// the disks of that kind apart. Probes are read in this order, which is also their
// priority: the first that matches settles the disk.
struct Probe {
    const char* looksFor;            // the disks it tells, as d88info names them
    std::int32_t track, c, h, r, n;  // the sector read
    std::int32_t signatureOffset;    // where in the sector the signature starts
    const char* signature;
    std::int32_t signatureLength;  // bytes compared
    std::int32_t kindByteOffset;   // where in the sector the kind byte is; -1: one kind only
    std::int32_t kindByteBase;     // the kind byte's value for firstKind
    int firstKind;                 // the DiskKind of a match, or of kind byte kindByteBase
    int kindCount;                 // the kinds that the kind byte tells apart
};

extern const Probe kProbes[kProbeCount];

enum class ProbeResult {
    NotRead,      // an earlier probe settled the disk
    Missing,      // no such sector on the disk
    Short,        // the sector holds fewer bytes than the signature reaches
    NoSignature,  // the signature is not there
    BadKindByte,  // the signature is there, but the kind byte names no disk
    Match,
    ReadError,  // reading the image failed: the sector is neither found nor missing
};

struct ProbeOutcome {
    ProbeResult result;
    std::int32_t bytesRead;
    std::int32_t kindByte;  // -1 when the probe has none or did not read it
};

struct Recognition {
    int kind;         // a DiskKind, or 0 when the disk cannot be placed
    bool readFailed;  // a probe's read failed: without a forced kind, the disk is not placed
    ProbeOutcome probes[kProbeCount];
};

// Reads the probes of the current disk of `image` into `buffer` (at least
// kProbeLength bytes) and settles its kind; a forced kind (1 to 6) is taken whatever
// the probes read, 0 leaves it to the signatures. A probe whose read fails settles
// nothing: no disk is placed on a guess, though a forced kind is still taken. Prints
// nothing.
Recognition IdentifyDisk(d88::Image& image, std::uint8_t* buffer, int forcedKind);

#endif
