#include "info/d88info.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "d88/d88image.h"
#include "game/disk_kind.h"
#include "game/recognition.h"

namespace {

constexpr char kUsage[] = "usage: d88info IMAGE [DISK TRACK]\n";

// Real disks hold a few dozen records per track at most. Listing more would cost a
// walk over the track for each record's size, and a crafted track of thousands of
// records would then take minutes.
constexpr std::int32_t kMaxListedSectors = 256;
constexpr std::int32_t kMaxDataSize = 65535;  // a sector header's 16-bit data size
constexpr std::int32_t kMaxSizeCode = 23;     // 128 << 23 bytes still fits a 32-bit count

std::uint8_t sectorIds[4 * (kMaxListedSectors + 1)];  // one more, to see that there are more
std::uint8_t sectorData[kMaxDataSize];

struct MediaType {
    std::int32_t value;
    const char* name;
};

constexpr MediaType kMediaTypes[] = {
    {0x00, "2D"},
    {0x10, "2DD"},
    {0x20, "2HD"},
};

// What each probe looks for, and the disks that d88cut knows, by DiskKind.
constexpr const char* kProbeNames[kProbeCount] = {"opening disk", "character disk", "map disk"};
constexpr const char* kKindNames[] = {
    nullptr,
    "opening disk",
    "character disk Real",
    "character disk Fantasy",
    "map disk 1 (Glassland)",
    "map disk 2 (Castle)",
    "map disk 3 (Moon Hill)",
};

const char* Plural(std::int32_t count, const char* one, const char* many)
{
    return count == 1 ? one : many;
}

// A decimal number of at most 9 digits and nothing else; -1 for any other text.
std::int32_t ParseNumber(const char* text)
{
    const std::size_t length = std::strlen(text);
    if (length == 0 || length > 9) {
        return -1;
    }
    std::int32_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return -1;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// The disk name's raw bytes, printable ASCII as is and every other byte as \xNN; the
// backslash is escaped too, so that each byte can be told from the output.
void PrintName(const char* name)
{
    std::fputc('"', stdout);
    for (const char* p = name; *p != '\0'; ++p) {
        const unsigned char byte = static_cast<unsigned char>(*p);
        if (byte == '\\') {
            std::fputs("\\\\", stdout);
        } else if (byte >= 0x20 && byte <= 0x7E) {
            std::fputc(byte, stdout);
        } else {
            std::printf("\\x%02X", byte);
        }
    }
    std::fputs("\"\n", stdout);
}

const char* MediaTypeName(std::int32_t value)
{
    for (const MediaType& type : kMediaTypes) {
        if (type.value == value) {
            return type.name;
        }
    }
    return "unknown";
}

// The sectors of one track as their IDs give them: their number and their size code
// N, -1 when the codes differ; `more` when the track lists more records than are
// examined. Only the IDs are read, in one walk over the track; the data sizes would
// cost a walk per record.
struct TrackLayout {
    std::int32_t sectors = 0;
    std::int32_t sizeCode = 0;
    bool more = false;

    bool operator==(const TrackLayout& other) const
    {
        return sectors == other.sectors && sizeCode == other.sizeCode && more == other.more;
    }
};

// Lists the track's IDs into sectorIds; the result is the number listed, at most
// kMaxListedSectors, and `more` tells whether the track goes on behind them.
std::int32_t ListSectors(D88Image& image, std::int32_t track, bool& more)
{
    const std::int32_t count = image.ReadSectorIds(track, sectorIds, sizeof sectorIds) / 4;
    more = count > kMaxListedSectors;
    return more ? kMaxListedSectors : count;
}

TrackLayout LayoutOf(D88Image& image, std::int32_t track)
{
    TrackLayout layout;
    layout.sectors = ListSectors(image, track, layout.more);
    for (std::int32_t i = 0; i < layout.sectors; ++i) {
        const std::int32_t n = sectorIds[4 * i + 3];
        if (i == 0) {
            layout.sizeCode = n;
        } else if (n != layout.sizeCode) {
            layout.sizeCode = -1;
        }
    }
    return layout;
}

void PrintLayout(const TrackLayout& layout)
{
    const char* sectors = Plural(layout.sectors, "sector", "sectors");
    if (layout.more) {
        std::printf("more than %d sectors", kMaxListedSectors);
    } else if (layout.sizeCode < 0) {
        std::printf("%d %s of mixed sizes", layout.sectors, sectors);
    } else if (layout.sizeCode <= kMaxSizeCode) {
        std::printf("%d %s of %ld bytes", layout.sectors, sectors, 128L << layout.sizeCode);
    } else {
        std::printf("%d %s of size code %d", layout.sectors, sectors, layout.sizeCode);
    }
}

// Tracks a to b as "a" or "a-b".
void PrintRange(std::int32_t first, std::int32_t last)
{
    if (first == last) {
        std::printf("%d", first);
    } else {
        std::printf("%d-%d", first, last);
    }
}

// Which tracks hold sectors, and how many sectors of what size code: the layout most
// tracks share, then every run of tracks that differs from it.
void PrintTracks(D88Image& image)
{
    TrackLayout layouts[D88Image::kTrackCount];
    std::int32_t stored = 0;
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        layouts[t] = LayoutOf(image, t);
        stored += layouts[t].sectors > 0 ? 1 : 0;
    }
    if (stored == 0) {
        std::printf("  tracks: none stored\n");
        return;
    }

    std::printf("  tracks: %d stored (", stored);
    const char* separator = "";
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        if (layouts[t].sectors > 0 && (t == 0 || layouts[t - 1].sectors == 0)) {
            std::int32_t last = t;
            while (last + 1 < D88Image::kTrackCount && layouts[last + 1].sectors > 0) {
                ++last;
            }
            std::fputs(separator, stdout);
            PrintRange(t, last);
            separator = ", ";
        }
    }
    std::printf(")\n");

    // The most common layout; of equally common ones, the one on the lowest track.
    std::int32_t common = -1;
    std::int32_t commonCount = 0;
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        if (layouts[t].sectors == 0) {
            continue;
        }
        std::int32_t count = 0;
        for (const TrackLayout& other : layouts) {
            count += other == layouts[t] ? 1 : 0;
        }
        if (count > commonCount) {
            common = t;
            commonCount = count;
        }
    }
    std::printf("  sectors: %d %s x ", commonCount, Plural(commonCount, "track", "tracks"));
    PrintLayout(layouts[common]);
    std::printf("%s\n", commonCount < stored ? ", except:" : "");
    for (std::int32_t t = 0; t < D88Image::kTrackCount; ++t) {
        if (layouts[t].sectors == 0 || layouts[t] == layouts[common]) {
            continue;
        }
        std::int32_t last = t;
        while (last + 1 < D88Image::kTrackCount && layouts[last + 1] == layouts[t]) {
            ++last;
        }
        std::printf("    %s ", last == t ? "track" : "tracks");
        PrintRange(t, last);
        std::printf(": ");
        PrintLayout(layouts[t]);
        std::printf("\n");
        t = last;
    }
}

void PrintProbe(int index, const ProbeOutcome& outcome)
{
    const Probe& probe = kProbes[index];
    std::printf("  probe %d, %s, track %d (C %d H %d R %d N %d): ", index + 1, kProbeNames[index],
                probe.track, probe.c, probe.h, probe.r, probe.n);
    const std::int32_t reach = probe.signatureOffset + probe.signatureLength;
    switch (outcome.result) {
    case ProbeResult::NotRead:
        std::printf("not read\n");
        break;
    case ProbeResult::Missing:
        std::printf("sector missing\n");
        break;
    case ProbeResult::Short:
        std::printf("sector short, %d of the %d bytes that the signature needs\n",
                    outcome.bytesRead, reach);
        break;
    case ProbeResult::NoSignature:
        std::printf("signature absent\n");
        break;
    case ProbeResult::BadKindByte:
        std::printf("signature found, but kind byte %d is outside %d to %d\n", outcome.kindByte,
                    probe.kindByteBase, probe.kindByteBase + probe.kindCount - 1);
        break;
    case ProbeResult::Match:
        if (probe.kindByteOffset < 0) {
            std::printf("signature found\n");
        } else {
            std::printf("signature found, kind byte %d: %s\n", outcome.kindByte,
                        kKindNames[probe.firstKind + outcome.kindByte - probe.kindByteBase]);
        }
        break;
    }
}

// What d88cut's recognition makes of the current disk, probe by probe, decided by the
// very code that d88cut runs.
void PrintRecognition(D88Image& image)
{
    std::uint8_t probeBuffer[kProbeLength];
    const Recognition recognition = IdentifyDisk(image, probeBuffer, 0);
    int badKindByte = 0;
    for (int i = 0; i < kProbeCount; ++i) {
        PrintProbe(i, recognition.probes[i]);
        if (recognition.probes[i].result == ProbeResult::BadKindByte) {
            badKindByte = i + 1;
        }
    }
    if (recognition.kind != 0) {
        std::printf("  d88cut: extracts it as %s (DiskNo. %d)\n", kKindNames[recognition.kind],
                    recognition.kind);
    } else if (badKindByte != 0) {
        std::printf("  d88cut: skips it, the kind byte of probe %d names no disk\n", badKindByte);
    } else {
        std::printf("  d88cut: skips it, no probe matched\n");
    }
}

void PrintDisk(D88Image& image, std::int32_t index)
{
    // As in d88cut: the disk was whole when the directory was built, so selecting it
    // does not fail, and d88cut's recognition does not ask.
    image.SelectDisk(index);
    image.SetSectorRange(1, 16);
    const std::uint32_t offset = image.GetDiskOffset();
    const std::uint32_t size = image.GetDiskSize();
    std::printf("disk %d\n", index);
    std::printf("  header offset: %lu (0x%lX)\n", static_cast<unsigned long>(offset),
                static_cast<unsigned long>(offset));
    std::printf("  name: ");
    PrintName(image.GetDiskName());
    std::printf("  media type: 0x%02X (%s)\n", static_cast<unsigned>(image.GetMediaType()),
                MediaTypeName(image.GetMediaType()));
    std::printf("  disk size: %lu (0x%lX)\n", static_cast<unsigned long>(size),
                static_cast<unsigned long>(size));
    PrintTracks(image);
    PrintRecognition(image);
}

int PrintImage(D88Image& image, const char* path)
{
    const std::int32_t count = image.GetDiskCount();
    std::printf("%s: %d %s\n", path, count, Plural(count, "disk", "disks"));
    for (std::int32_t i = 0; i < count; ++i) {
        std::printf("\n");
        PrintDisk(image, i);
    }
    return 0;
}

// The data size that the reader delivers for the ID of record `index`: that of the
// first record on the track with this ID.
std::int32_t SectorSize(D88Image& image, std::int32_t track, std::int32_t index)
{
    const std::uint8_t* id = sectorIds + 4 * index;
    return image.ReadSector(track, id[0], id[1], id[2], id[3], sectorData, kMaxDataSize);
}

// One line per record in stored order: its ID and the data size that the reader
// delivers for that ID. A record whose ID an earlier record on the track already
// carries is never read: the reader finds the earlier one.
int PrintTrack(D88Image& image, const char* path, const char* diskText, const char* trackText)
{
    const std::int32_t disk = ParseNumber(diskText);
    if (disk < 0 || disk >= image.GetDiskCount()) {
        std::fprintf(stderr, "d88info: %s has no disk %s\n", path, diskText);
        return 1;
    }
    image.SelectDisk(disk);
    const std::int32_t track = ParseNumber(trackText);
    bool more = false;
    const std::int32_t count = track < 0 ? 0 : ListSectors(image, track, more);
    if (count == 0) {
        std::fprintf(stderr, "d88info: disk %d has no track %s\n", disk, trackText);
        return 1;
    }

    if (more) {
        std::printf("disk %d, track %d: more than %d sectors, the first %d listed\n", disk, track,
                    kMaxListedSectors, kMaxListedSectors);
    } else {
        std::printf("disk %d, track %d: %d %s\n", disk, track, count,
                    Plural(count, "sector", "sectors"));
    }
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint8_t* id = sectorIds + 4 * i;
        std::printf("  %d: C %d H %d R %d N %d, ", i + 1, id[0], id[1], id[2], id[3]);
        std::int32_t first = 0;
        while (std::memcmp(sectorIds + 4 * first, id, 4) != 0) {
            ++first;
        }
        if (first < i) {
            std::printf("same ID as sector %d, which is read instead\n", first + 1);
        } else {
            const std::int32_t size = SectorSize(image, track, i);
            std::printf("%d %s\n", size, Plural(size, "byte", "bytes"));
        }
    }
    return 0;
}

}  // namespace

int RunD88Info(int argc, char** argv)
{
    if (argc != 2 && argc != 4) {
        std::fputs(kUsage, stderr);
        return 1;
    }
    D88Image image;
    if (!image.Open(argv[1])) {
        std::fprintf(stderr, "d88info: cannot open %s\n", argv[1]);
        return 1;
    }
    if (argc == 2) {
        return PrintImage(image, argv[1]);
    }
    return PrintTrack(image, argv[1], argv[2], argv[3]);
}
