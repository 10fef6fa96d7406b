// SPDX-License-Identifier: MIT
#include "game/recognition.h"

#include <cstring>

#include "game/disk_kind.h"

const Probe kProbes[kProbeCount] = {
    {0, 0, 0, 1, 1, 140, "S E T [ V 2 ] M O D E", 21, -1, 0, Opening, 1},
    {19, 9, 1, 1, 1, 1, "\xD1\x3C\xD1", 3, 0, 0, CharacterReal, 2},
    {1, 0, 1, 3, 1, 17, "MIRTANOVEXAL", 12, 16, 1, Map1, 3},
};

Recognition IdentifyDisk(D88Image& image, std::uint8_t* buffer, int forcedKind)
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
