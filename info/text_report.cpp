// SPDX-License-Identifier: MIT
#include "info/text_report.h"

#include <cstdio>
#include <cstring>

#include "console/shown_name.h"
#include "game/disk_kind.h"
#include "info/known_good.h"
#include "info/meanings.h"
#include "info/output.h"

namespace {

// The disk name's raw bytes, printable ASCII as is and every other byte as \xHH; the
// backslash is escaped too, so that each byte can be told from the output (the names'
// rule for bytes of no known encoding). Behind it, the name as text, where it decodes
// into text that the rule leaves as it is.
void PrintName(const char* name, const char* decoded)
{
    // Four characters at most for each byte.
    char shown[4 * d88::Image::kDiskNameSize];
    ShowName(name, std::strlen(name), NameText::kBytes, shown, sizeof shown);
    if (decoded != nullptr) {
        Out("\"%s\" (%s)\n", shown, decoded);
    } else {
        Out("\"%s\"\n", shown);
    }
}

void PrintLayout(const TrackLayout& layout)
{
    const char* sectors = Plural(layout.sectors, "sector", "sectors");
    if (layout.more) {
        Out("more than %d sectors", kMaxListedSectors);
    } else if (layout.sizeCode < 0) {
        Out("%d %s of mixed sizes", layout.sectors, sectors);
    } else if (layout.sizeCode <= d88::Image::kMaxSizeCode) {
        Out("%d %s of %ld bytes", layout.sectors, sectors, 128L << layout.sizeCode);
    } else {
        Out("%d %s of size code %d", layout.sectors, sectors, layout.sizeCode);
    }
}

// Tracks a to b as "a" or "a-b".
void PrintRange(std::int32_t first, std::int32_t last)
{
    if (first == last) {
        Out("%d", first);
    } else {
        Out("%d-%d", first, last);
    }
}

void PrintHealth(const Health& health)
{
    Out("  records: %d error-marked, %d with deleted data\n", health.errorRecords,
        health.deletedRecords);
}

// Which tracks hold sectors, and how many sectors of what size code: the layout most
// tracks share, then every run of tracks that differs from it. Then the count of
// error-marked and deleted-data records over the same walks.
void PrintTracks(const DiskAccount& disk)
{
    const TrackLayout* layouts = disk.layouts;
    const std::int32_t stored = disk.storedTracks;
    if (stored == 0) {
        OutText("  tracks: none stored\n");
        PrintHealth(disk.health);
        return;
    }

    Out("  tracks: %d stored (", stored);
    const char* separator = "";
    for (std::int32_t t = 0; t < d88::Image::kTrackCount; ++t) {
        if (layouts[t].sectors > 0 && (t == 0 || layouts[t - 1].sectors == 0)) {
            std::int32_t last = t;
            while (last + 1 < d88::Image::kTrackCount && layouts[last + 1].sectors > 0) {
                ++last;
            }
            OutText(separator);
            PrintRange(t, last);
            separator = ", ";
        }
    }
    OutText(")\n");

    // The most common layout; of equally common ones, the one on the lowest track.
    std::int32_t common = -1;
    std::int32_t commonCount = 0;
    for (std::int32_t t = 0; t < d88::Image::kTrackCount; ++t) {
        if (layouts[t].sectors == 0) {
            continue;
        }
        std::int32_t count = 0;
        for (const TrackLayout& other : disk.layouts) {
            count += other == layouts[t] ? 1 : 0;
        }
        if (count > commonCount) {
            common = t;
            commonCount = count;
        }
    }
    Out("  sectors: %d %s x ", commonCount, Plural(commonCount, "track", "tracks"));
    PrintLayout(layouts[common]);
    Out("%s\n", commonCount < stored ? ", except:" : "");
    for (std::int32_t t = 0; t < d88::Image::kTrackCount; ++t) {
        if (layouts[t].sectors == 0 || layouts[t] == layouts[common]) {
            continue;
        }
        std::int32_t last = t;
        while (last + 1 < d88::Image::kTrackCount && layouts[last + 1] == layouts[t]) {
            ++last;
        }
        Out("    %s ", last == t ? "track" : "tracks");
        PrintRange(t, last);
        OutText(": ");
        PrintLayout(layouts[t]);
        OutText("\n");
        t = last;
    }
    PrintHealth(disk.health);
}

void PrintProbe(int index, const ProbeOutcome& outcome)
{
    const Probe& probe = kProbes[index];
    Out("  probe %d, %s, track %d (C %d H %d R %d N %d): ", index + 1, probe.looksFor, probe.track,
        probe.c, probe.h, probe.r, probe.n);
    const std::int32_t reach = probe.signatureOffset + probe.signatureLength;
    switch (outcome.result) {
        case ProbeResult::NotRead:
            OutText("not read\n");
            break;
        case ProbeResult::Missing:
            OutText("sector missing\n");
            break;
        case ProbeResult::Short:
            Out("sector short, %d of the %d bytes that the signature needs\n", outcome.bytesRead,
                reach);
            break;
        case ProbeResult::NoSignature:
            OutText("signature absent\n");
            break;
        case ProbeResult::BadKindByte:
            Out("signature found, but kind byte %d is outside %d to %d\n", outcome.kindByte,
                probe.kindByteBase, probe.kindByteBase + probe.kindCount - 1);
            break;
        case ProbeResult::ReadError:
            OutText("read error, the image could not be read here\n");
            break;
        case ProbeResult::Match:
            if (probe.kindByteOffset < 0) {
                OutText("signature found\n");
            } else {
                Out("signature found, kind byte %d: %s\n", outcome.kindByte,
                    kDiskKinds[probe.firstKind + outcome.kindByte - probe.kindByteBase].english);
            }
            break;
    }
}

// `count` sectors of a run, one "track T (C c H h R a-b N n)" per track they lie on.
void PrintRun(const RunPlace* places, std::int32_t count, std::int32_t n)
{
    const char* separator = "";
    for (std::int32_t i = 0; i < count;) {
        const RunPlace& start = places[i];
        std::int32_t last = i;
        while (last + 1 < count && places[last + 1].track == places[last].track) {
            ++last;
        }
        Out("%strack %d (C %d H %d R ", separator, start.track, start.c, start.h);
        PrintRange(start.r, places[last].r);
        Out(" N %d)", n);
        separator = ", ";
        i = last + 1;
    }
}

// What d88cut will find at each sector of a file's run, and so what it writes.
void PrintPlannedFile(const FileAccount& file)
{
    Out("  file %s: ", file.name);
    PrintRun(file.places, file.sectors, file.cut.n);
    Out(", %d %s: ", file.sectors, Plural(file.sectors, "sector", "sectors"));
    switch (file.outcome) {
        case FileOutcome::NotWritten:
            Out("not written, %s\n", NotWrittenText(file.reason));
            break;
        case FileOutcome::Partial:
            OutText("written in part, reported as holding unreadable sectors\n");
            break;
        case FileOutcome::Full:
            if (file.errorMarked > 0) {
                Out("written in full, %d %s error-marked\n", file.errorMarked,
                    Plural(file.errorMarked, "sector", "sectors"));
            } else {
                OutText("written in full\n");
            }
            break;
    }

    // A missing first sector, or a failed read: the verdict says it all.
    if (file.reason == FileReason::FirstSectorMissing || file.reason == FileReason::ReadFailed) {
        return;
    }
    for (std::int32_t i = 0; i < file.sectors; ++i) {
        const d88::Image::RunSector& sector = file.found[i];
        const RunPlace place = {sector.track, sector.c, sector.h, sector.r};
        switch (file.findings[i]) {
            case SectorFinding::ErrorMarked:
                OutText("    ");
                PrintRun(&place, 1, file.cut.n);
                Out(": error-marked, status 0x%02X (%s), read all the same\n",
                    static_cast<unsigned>(sector.status),
                    StatusName(static_cast<std::uint8_t>(sector.status)));
                break;
            case SectorFinding::Missing:
                OutText("    ");
                PrintRun(&place, 1, file.cut.n);
                OutText(": missing\n");
                break;
            case SectorFinding::Short:
                OutText("    ");
                PrintRun(&place, 1, file.cut.n);
                Out(": short, %d of %d bytes\n", sector.got, sector.wanted);
                break;
            case SectorFinding::Read:
            case SectorFinding::ReadFailed:
            case SectorFinding::NotRead:
                break;
        }
    }
    // The run ends at the missing or short sector: what lies behind it is never read.
    if (file.stoppedAt > 0 && file.stoppedAt + 1 < file.sectors) {
        OutText("    not read: ");
        PrintRun(file.places + file.stoppedAt + 1, file.sectors - file.stoppedAt - 1, file.cut.n);
        OutText("\n");
    }
}

// What d88cut's recognition makes of the disk, probe by probe, decided by the very
// code that d88cut runs; for a disk that it extracts, what it will find at the
// sectors of each file of the plan.
void PrintRecognition(const DiskAccount& disk)
{
    const Recognition& recognition = disk.recognition;
    for (int i = 0; i < kProbeCount; ++i) {
        PrintProbe(i, recognition.probes[i]);
    }
    switch (disk.verdict) {
        case DiskVerdict::Extract:
            Out("  d88cut: extracts it as %s (DiskNo. %d)\n", kDiskKinds[recognition.kind].english,
                kDiskKinds[recognition.kind].number);
            break;
        case DiskVerdict::SkipReadFailed:
            OutText("  d88cut: skips it, a read of the image failed\n");
            break;
        case DiskVerdict::SkipBadKindByte:
            Out("  d88cut: skips it, the kind byte of probe %d names no disk\n",
                disk.badKindByteProbe);
            break;
        case DiskVerdict::SkipNoProbe:
            OutText("  d88cut: skips it, no probe matched\n");
            break;
    }
    for (std::int32_t f = 0; f < disk.fileCount; ++f) {
        PrintPlannedFile(disk.files[f]);
    }
}

// The lines about a header that no D88 writer makes, and about a disk that the file
// does not hold in full; none for a sound disk.
void PrintHeaderWarnings(const DiskAccount& disk)
{
    if (!disk.judged) {
        return;
    }
    const d88judgement::HeaderJudgement& judgement = disk.judgement;
    if (judgement.Implausible()) {
        char reasons[512];
        d88judgement::DescribeImplausibility(judgement, reasons, sizeof reasons);
        Out("  header: implausible (%s)\n", reasons);
    }
    if (judgement.pastEnd > 0) {
        Out("  truncated: the disk size runs %llu %s past the end of the file\n",
            static_cast<unsigned long long>(judgement.pastEnd),
            judgement.pastEnd == 1 ? "byte" : "bytes");
    }
}

// The disk against the known-good lists, in a line or two.
void PrintKnownGood(const DiskCheck& check)
{
    if (check.rom >= 0) {
        const RomFacts facts = FactsOf(check.rom);
        Out("  known-good: %s %s (%s, %s%s%s%s) in %s%s%s\n",
            check.verdict == KnownVerdict::Exact ? "exact," : "with another header,", facts.rom,
            facts.software, facts.part, facts.label != nullptr ? " \"" : "",
            facts.label != nullptr ? facts.label : "", facts.label != nullptr ? "\"" : "",
            facts.list, check.crcOnly ? ", by size and CRC-32 only" : "",
            facts.badDump ? "; the list marks it a bad dump" : "");
        if (check.differences != 0) {
            OutText("  known-good: the list's header differs in:");
            for (int bit = 0; bit < 5; ++bit) {
                if ((check.differences & (1u << bit)) != 0) {
                    Out(" %s", kDifferenceWords[bit]);
                }
            }
            OutText("\n");
        }
        return;
    }
    if (check.nearest >= 0) {
        const RomFacts facts = FactsOf(check.nearest);
        Out("  known-good: none; nearest %s of %s (same size, other checksums), in %s\n", facts.rom,
            facts.software, facts.list);
    } else {
        OutText("  known-good: none; no listed rom has its size\n");
    }
}

void PrintDisk(const DiskAccount& disk, std::int32_t position)
{
    Out("disk %d\n", disk.index);
    Out("  header offset: %lu (0x%lX)\n", static_cast<unsigned long>(disk.offset),
        static_cast<unsigned long>(disk.offset));
    OutText("  name: ");
    PrintName(disk.name, disk.nameDecodes ? disk.decodedName : nullptr);
    Out("  media type: 0x%02X (%s)\n", static_cast<unsigned>(disk.mediaType),
        MediaTypeName(disk.mediaType));
    Out("  disk size: %lu (0x%lX)\n", static_cast<unsigned long>(disk.size),
        static_cast<unsigned long>(disk.size));
    PrintHeaderWarnings(disk);
    PrintTracks(disk);
    PrintRecognition(disk);
    const ImageCheck& check = LastCheck();
    if (check.checked) {
        PrintKnownGood(check.disks[position]);
    }
}

// The disks whose headers are implausible, as "disk 0" or "disks 0, 3, 5".
void PrintDamage(const ImageAccount& account)
{
    std::int32_t count = 0;
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        count += account.disks[i].Implausible() ? 1 : 0;
    }
    Out("a damaged D88 image: implausible %s on %s ", Plural(count, "header", "headers"),
        Plural(count, "disk", "disks"));
    const char* separator = "";
    for (std::int32_t i = 0; i < account.diskCount; ++i) {
        if (account.disks[i].Implausible()) {
            Out("%s%d", separator, i);
            separator = ", ";
        }
    }
    OutText("\n");
}

}  // namespace

void PrintImage(const char* path, const ImageAccount& account)
{
    const std::int32_t count = account.diskCount;
    Out("%s: %d %s\n", path, count, Plural(count, "disk", "disks"));
    if (account.moreDisksUnread) {
        Out("only the first %d disks were read; the image goes on behind them\n", count);
    }
    if (account.verdict == ImageVerdict::Damaged) {
        PrintDamage(account);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        OutText("\n");
        PrintDisk(account.disks[i], i);
    }
}

// One line per record in stored order: its ID and the data size that the reader
// delivers for that ID, then a line of its density, deleted mark and status. A record
// whose ID an earlier record on the track already carries is never read: the reader
// finds the earlier one.
void PrintTrack(const TrackAccount& t)
{
    if (t.more) {
        Out("disk %d, track %d: more than %d sectors, the first %d listed\n", t.disk, t.track,
            kMaxListedSectors, kMaxListedSectors);
    } else {
        Out("disk %d, track %d: %d %s\n", t.disk, t.track, t.count,
            Plural(t.count, "sector", "sectors"));
    }
    for (std::int32_t i = 0; i < t.count; ++i) {
        const d88::Image::RecordHeader& record = t.records[i];
        Out("  %d: C %d H %d R %d N %d, ", i + 1, record.c, record.h, record.r, record.n);
        if (t.sameAs[i] >= 0) {
            Out("same ID as sector %d, which is read instead\n", t.sameAs[i] + 1);
        } else {
            Out("%d %s\n", t.delivered[i], Plural(t.delivered[i], "byte", "bytes"));
        }
        Out("    density 0x%02X (%s), deleted mark 0x%02X (%s), status 0x%02X (%s)\n",
            record.density, DensityName(record.density), record.deletedMark,
            DeletedMarkName(record.deletedMark), record.status, StatusName(record.status));
    }
}

namespace {

struct SetLines {
    std::int32_t parts = 0;
    std::int32_t foundParts = 0;
};

void PrintSetPart(void* context, bool firstOfSoftware, std::int32_t rom, const FoundPart* found)
{
    SetLines& lines = *static_cast<SetLines*>(context);
    const RomFacts facts = FactsOf(rom);
    if (firstOfSoftware) {
        Out("\nknown-good set %s, in %s\n", facts.software, facts.list);
    }
    ++lines.parts;
    const bool named = std::strcmp(facts.part, facts.rom) != 0;  // a part of its own name
    Out("  %s%s%s%s%s%s: ", facts.part, facts.label != nullptr ? " \"" : "",
        facts.label != nullptr ? facts.label : "", facts.label != nullptr ? "\"" : "",
        named ? " " : "", named ? facts.rom : "");
    if (found == nullptr) {
        OutText("missing");
    } else if (found->disk < 0) {
        ++lines.foundParts;
        Out("found: %s, the whole image", found->image);
    } else {
        ++lines.foundParts;
        Out("found: %s, disk %d", found->image, found->disk);
    }
    OutText(facts.badDump ? " (a bad dump, the list says)\n" : "\n");
}

}  // namespace

void PrintSets()
{
    SetLines lines;
    ForEachSetPart(PrintSetPart, &lines);
}
