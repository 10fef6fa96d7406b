// SPDX-License-Identifier: MIT
#include "tool/cutter.h"

#include <cstdio>

#include "d88/d88judgement.h"
#include "game/disk_kind.h"
#include "game/plans.h"
#include "tool/folder_record.h"
#include "tool/messages.h"
#include "tool/output_file.h"

namespace {

// The message for one run of skipped disks that share an outcome.
const Message& SkipMessage(DiskOutcome outcome)
{
    switch (outcome) {
        case DiskOutcome::ReadFailed:
            return kDisksReadFailedMessage;
        case DiskOutcome::NotLookedAt:
            return kDisksNotLookedAtMessage;
        default:
            return kDisksNotRecognisedMessage;
    }
}

// Whether a disk header looks like one that a D88 writer made: its own fields sound
// (the header judgement's media type, write-protect byte and disk size) and a track
// that starts inside the disk. `bytesInFile` counts the file's bytes from the header on.
bool LooksLikeD88Disk(const std::uint8_t* header, std::uint64_t bytesInFile)
{
    const d88judgement::HeaderJudgement judgement =
        d88judgement::JudgeDiskHeader(header, bytesInFile, nullptr);
    return judgement.FieldsSound() && !judgement.noTrackInside;
}

}  // namespace

void Cutter::DiskTaken(const WalkedDisk& disk)
{
    DiskAccount& account = accounts[disk.index];
    account = {DiskOutcome::NotRecognised, 0, 0};
    switch (disk.taking) {
        case DiskTaking::NotLookedAt:
            account.outcome = DiskOutcome::NotLookedAt;
            return;
        case DiskTaking::HeaderUnreadable:
            WriteDiskMessage(kDiskReadFailedMessage, disk.index);
            account.outcome = DiskOutcome::ReadFailed;
            return;
        default:
            break;
    }
    // The directory ends at the first header that the file does not hold in full, so
    // only its last disk can run past the file's end.
    const std::uint64_t imageSize = image.GetImageSize();
    if (disk.headerRead && disk.offset < imageSize && imageSize - disk.offset < disk.size) {
        partialDisk = disk.index;
        partialBytes = imageSize - disk.offset;
    }
    if (disk.probeReadFailed) {
        WriteDiskMessage(kProbeReadFailedMessage, disk.index);
    }
    if (disk.taking != DiskTaking::Taken) {
        account.outcome =
            disk.probeReadFailed ? DiskOutcome::ReadFailed : DiskOutcome::NotRecognised;
        // The header is still the current disk's.
        if (disk.index == 0) {
            firstDiskPlausible = disk.headerRead && !disk.probeReadFailed &&
                                 LooksLikeD88Disk(image.GetDiskHeader(), imageSize - disk.offset);
        }
        return;
    }
    // Under a DiskNo. nothing was recognised: a person reads what was done, a pipe gets
    // the bytes it always got.
    WriteMessage(disk.forced && StandardErrorIsTerminal() ? kTakenAsMessages[disk.kind]
                                                          : kRecognitionMessages[disk.kind]);
    account = {DiskOutcome::Cut, static_cast<std::uint8_t>(disk.kind), 0};
}

std::uint8_t* Cutter::RunBuffer(const WalkedDisk&, const Cut& cut, int, std::uint8_t* buffer)
{
    return RunInRecord(cut, buffer);
}

void Cutter::RunRead(const WalkedDisk& disk, const WalkedRun& run)
{
    const char* name = run.cut->name;
    // A run that the image failed to deliver is no run with missing sectors: nothing of
    // it is written.
    if (run.readFailed) {
        WriteMessage(kRunReadFailedMessage, name);
        return;
    }
    if (run.got == 0) {
        DiskAccount& account = accounts[disk.index];
        account.filesNotOnDisk =
            static_cast<std::uint16_t>(account.filesNotOnDisk | 1u << run.order);
        return;
    }
    std::printf(kProgressLine, name);
    const int slot = (disk.kind - kFirstDiskKind) * kMaxPlanFiles + run.order;
    if (!WriteCutFile(name, slot, run.bytes + run.cut->offset, run.cut->size, disk.kind,
                      disk.forced ? disk.kind : 0)) {
        WriteMessage(kWriteFailedMessage, name);
        ++failedWrites;
        return;
    }
    ++writtenFiles;
    if (run.got < run.length) {
        WriteMessage(kUnreadableSectorsMessage, name);
    }
    // The file holds what the image stores, as it stores it; the user hears that some
    // of it was read by the controller with an error.
    if (run.errorRecords > 0) {
        WriteMessage(kErrorMarkedSectorsMessage, name);
    }
}

void Cutter::TellWhatWasNotDone(const char* image, const WalkSummary& summary) const
{
    const int diskCount = summary.diskCount;
    // A run that did all it could asks nothing of standard error: no terminal check.
    bool anything = writtenFiles == 0 || partialDisk >= 0;
    for (int i = 0; i < diskCount && !anything; ++i) {
        anything = accounts[i].outcome != DiskOutcome::Cut || accounts[i].filesNotOnDisk != 0;
    }
    if (!anything || !StandardErrorIsTerminal()) {
        return;
    }
    const TextEncoding encoding = StandardErrorEncoding();
    const MessageLanguage language = StandardErrorLanguage();
    for (int first = 0; first < diskCount;) {
        const DiskAccount& account = accounts[first];
        int last = first;
        if (account.outcome == DiskOutcome::Cut) {
            PlanRoom room;
            const Cut* files = ListPlan(account.kind, room);
            for (int i = 0; files[i].name != nullptr; ++i) {
                if ((account.filesNotOnDisk >> i & 1u) != 0) {
                    WriteMessage(kFileNotOnDiskMessage, files[i].name);
                }
            }
        } else {
            while (last + 1 < diskCount && accounts[last + 1].outcome == account.outcome) {
                ++last;
            }
            char disks[32];
            FormatDiskRange(disks, sizeof disks, first, last, encoding, language);
            WriteMessage(SkipMessage(account.outcome), disks);
            if (first == 0 && account.outcome == DiskOutcome::NotRecognised && firstDiskPlausible) {
                WriteMessage(kGiveDiskNoMessage);
            }
        }
        first = last + 1;
    }
    if (partialDisk >= 0) {
        char bytes[32];
        char disk[4];
        FormatByteCount(bytes, sizeof bytes, partialBytes);
        std::snprintf(disk, sizeof disk, "%d", partialDisk);
        WriteMessage(kImageEndsInsideDiskMessage, bytes, disk, disk);
    }
    if (writtenFiles == 0) {
        WriteMessage(kNothingWrittenMessage, image);
    }
}
