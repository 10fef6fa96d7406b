// SPDX-License-Identifier: MIT
#include "tool/extraction.h"

#include <cstdio>
#include <cstring>

#include "game/plans.h"
#include "game/recognition.h"
#include "tool/messages.h"
#include "tool/output_file.h"
#include "tool/tool_state.h"

CutOutcome CutFile(const char* name, std::int32_t track, std::int32_t c, std::int32_t h,
                   std::int32_t r, std::int32_t n, std::int32_t offset, std::int32_t size)
{
    const std::int32_t runLength = offset + size;
    // Every byte of the file that this disk's run did not deliver is zero, never a
    // leftover of an earlier read.
    std::memset(transferBuffer, 0, static_cast<std::size_t>(runLength));
    const std::int32_t got = toolImage.ReadSectors(track, c, h, r, n, transferBuffer, runLength);
    // A run that the image failed to deliver is no run with missing sectors: nothing of
    // it is written.
    if (toolImage.ReadFailed()) {
        WriteMessage(kRunReadFailedMessage, name);
        ++failedReads;
        return CutOutcome::NotWritten;
    }
    if (got == 0) {
        return CutOutcome::NotOnDisk;
    }
    std::printf(kProgressLine, name);
    // The report of the run's read, taken before anything else can read.
    const bool errorMarked = toolImage.GetReadReport().errorRecords > 0;
    if (!ReplaceOutputFile(name, transferBuffer + offset, size)) {
        WriteMessage(kWriteFailedMessage, name);
        ++failedWrites;
        return CutOutcome::NotWritten;
    }
    ++writtenFiles;
    if (got < runLength) {
        WriteMessage(kUnreadableSectorsMessage, name);
    }
    // The file holds what the image stores, as it stores it; the user hears that some
    // of it was read by the controller with an error.
    if (errorMarked) {
        WriteMessage(kErrorMarkedSectorsMessage, name);
    }
    return CutOutcome::Written;
}

std::uint16_t RunExtractionPlan(DiskKind kind)
{
    PlanRoom room;
    std::uint16_t notOnDisk = 0;
    int index = 0;
    for (const Cut* file = ListPlan(kind, room); file->name != nullptr; ++file, ++index) {
        if (CutFile(file->name, file->track, file->c, file->h, file->r, file->n, file->offset,
                    file->size) == CutOutcome::NotOnDisk) {
            notOnDisk = static_cast<std::uint16_t>(notOnDisk | 1u << index);
        }
    }
    return notOnDisk;
}

bool SelectDiskAsCut(D88Image& image, int index)
{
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
    if (recognition.readFailed) {
        WriteDiskMessage(kProbeReadFailedMessage, image.GetCurrentDisk());
    }
    return recognition;
}

DiskAccount RecognizeDisk(int forcedKind)
{
    const Recognition recognition = IdentifyDiskAsCut(toolImage, transferBuffer, forcedKind);
    if (recognition.readFailed) {
        ++failedReads;
    }
    if (recognition.kind == 0) {
        return {recognition.readFailed ? DiskOutcome::ReadFailed : DiskOutcome::NotRecognised, 0,
                0};
    }
    WriteMessage(kRecognitionMessages[recognition.kind]);
    return {DiskOutcome::Cut, static_cast<std::uint8_t>(recognition.kind),
            RunExtractionPlan(static_cast<DiskKind>(recognition.kind))};
}
