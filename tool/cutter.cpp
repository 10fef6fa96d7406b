// SPDX-License-Identifier: MIT
#include "tool/cutter.h"

#include <cstdio>

#include "game/plans.h"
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
    if (disk.probeReadFailed) {
        WriteDiskMessage(kProbeReadFailedMessage, disk.index);
    }
    if (disk.taking != DiskTaking::Taken) {
        account.outcome =
            disk.probeReadFailed ? DiskOutcome::ReadFailed : DiskOutcome::NotRecognised;
        return;
    }
    WriteMessage(kRecognitionMessages[disk.kind]);
    account = {DiskOutcome::Cut, static_cast<std::uint8_t>(disk.kind), 0};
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
    if (!ReplaceOutputFile(name, run.bytes + run.cut->offset, run.cut->size)) {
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
    bool anything = writtenFiles == 0;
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
        }
        first = last + 1;
    }
    if (writtenFiles == 0) {
        WriteMessage(kNothingWrittenMessage, image);
    }
}
