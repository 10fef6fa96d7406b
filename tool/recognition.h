// Recognition of the game disk that the current disk is, by signatures in three
// probe sectors.
#ifndef D88CUT_RECOGNITION_H
#define D88CUT_RECOGNITION_H

#include <cstdint>

#include "d88/d88image.h"

constexpr int kProbeCount = 3;
constexpr std::int32_t kProbeLength = 256;

enum class ProbeResult {
    NotRead,      // an earlier probe settled the disk
    Missing,      // no such sector on the disk
    Short,        // the sector holds fewer bytes than the signature reaches
    NoSignature,  // the signature is not there
    BadKindByte,  // the signature is there, but the kind byte names no disk
    Match,
};

struct ProbeOutcome {
    ProbeResult result;
    std::int32_t bytesRead;
    std::int32_t kindByte;  // -1 when the probe has none or did not read it
};

struct Recognition {
    int kind;  // a DiskKind, or 0 when the disk cannot be placed
    ProbeOutcome probes[kProbeCount];
};

// Reads the probes of the current disk of `image` into `buffer` (at least
// kProbeLength bytes) and settles its kind; a forced kind (1 to 6) is taken whatever
// the probes read, 0 leaves it to the signatures. Prints nothing.
Recognition IdentifyDisk(D88Image& image, std::uint8_t* buffer, int forcedKind);

// Identifies the current disk of the tool's reader, writes the kind's recognition
// message and runs its extraction plan; a disk that cannot be placed is skipped
// without a word.
void RecognizeDisk(int forcedKind);

#endif
