// SPDX-License-Identifier: MIT
#include "tool/extraction.h"

#include "game/plans.h"
#include "tool/messages.h"

bool SelectDiskAsCut(D88Image& image, int index)
{
    // Only a failed read stops here: a selection refused for another reason still gets the sector
    // range and returns true.
    if (!image.SelectDisk(index) && image.ReadFailed()) {
        WriteDiskMessage(kDiskReadFailedMessage, index);
        return false;
    }
    image.SetSectorRange(kFirstRunSector, kLastRunSector);
    return true;
}

Recognition IdentifyDiskAsCut(D88Image& image, std::uint8_t* buffer, int forcedKind)
{
    const Recognition recognition = IdentifyDisk(image, buffer, forcedKind);
    // The recognition goes back unchanged even then, so the caller must still test readFailed.
    if (recognition.readFailed) {
        WriteDiskMessage(kProbeReadFailedMessage, image.GetCurrentDisk());
    }
    return recognition;
}
