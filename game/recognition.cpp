// SPDX-License-Identifier: MIT
#include "game/recognition.h"

#include <cstring>

#include "game/disk_kind.h"

namespace {

// The signatures as the disks carry them; the terminating NUL is not compared.
constexpr char kOpeningSignature[] = "S E T [ V 2 ] M O D E";
constexpr char kCharacterSignature[] = "\xD1\x3C\xD1";
constexpr char kMapSignature[] = "MIRTANOVEXAL";

constexpr std::int32_t LengthOf(std::size_t size)
{
    return static_cast<std::int32_t>(size - 1);
}

}  // namespace

// Each row: what it looks for; track, C, H, R, N; the signature's offset, bytes and
// length; the kind byte's offset and its value for the first kind; the first kind and
// the number of kinds.
const Probe kProbes[kProbeCount] = {
    {"opening disk", 0, 0, 0, 1, 1, 140, kOpeningSignature, LengthOf(sizeof kOpeningSignature), -1,
     0, Opening, 1},
    // Kind byte 0 for the Real disk, 1 for the Fantasy one.
    {"character disk", 19, 9, 1, 1, 1, 1, kCharacterSignature, LengthOf(sizeof kCharacterSignature),
     0, 0, CharacterReal, 2},
    // The kind byte is the map's number, 1 to 3.
    {"map disk", 1, 0, 1, 3, 1, 17, kMapSignature, LengthOf(sizeof kMapSignature), 16, 1, Map1, 3},
};

Recognition IdentifyDisk(d88::Image& image, std::uint8_t* buffer, int forcedKind)
{
    Recognition recognition = {};
    for (ProbeOutcome& outcome : recognition.probes) {
        outcome = {ProbeResult::NotRead, 0, -1};
    }

    for (int i = 0; i < kProbeCount; ++i) {
        const Probe& probe = kProbes[i];
        ProbeOutcome& outcome = recognition.probes[i];

        // A missing or short sector must not leave an earlier read's bytes where the
        // signature is compared.
        std::memset(buffer, 0, kProbeLength);
        outcome.bytesRead =
            image.ReadSector(probe.track, probe.c, probe.h, probe.r, probe.n, buffer, kProbeLength);
        const std::int32_t reach = probe.signatureOffset + probe.signatureLength;
        if (image.ReadFailed()) {
            outcome.result = ProbeResult::ReadError;
            recognition.readFailed = true;
        } else if (outcome.bytesRead == 0) {
            outcome.result = ProbeResult::Missing;
        } else if (outcome.bytesRead < reach) {
            outcome.result = ProbeResult::Short;
        } else if (std::memcmp(buffer + probe.signatureOffset, probe.signature,
                               static_cast<std::size_t>(probe.signatureLength)) != 0) {
            outcome.result = ProbeResult::NoSignature;
        } else {
            outcome.result = ProbeResult::Match;
        }

        int kind = 0;
        if (outcome.result == ProbeResult::Match) {
            kind = probe.firstKind;
            if (probe.kindByteOffset >= 0) {
                outcome.kindByte = buffer[probe.kindByteOffset];
                const std::int32_t index = outcome.kindByte - probe.kindByteBase;
                if (index < 0 || index >= probe.kindCount) {
                    outcome.result = ProbeResult::BadKindByte;
                    kind = 0;
                } else {
                    kind = probe.firstKind + index;
                }
            }
        }

        if (forcedKind != 0) {
            if (forcedKind >= probe.firstKind && forcedKind < probe.firstKind + probe.kindCount) {
                recognition.kind = forcedKind;
                return recognition;
            }
        } else if (outcome.result == ProbeResult::Match) {
            recognition.kind = kind;
            return recognition;
        } else if (outcome.result == ProbeResult::BadKindByte ||
                   outcome.result == ProbeResult::ReadError) {
            // The signature settles the disk's family, or the image fails: no later probe.
            return recognition;
        }
    }
    return recognition;
}
