// SPDX-License-Identifier: MIT
#include "d88/d88judgement.h"

#include <cstdio>

#include "d88/d88format.h"

namespace d88judgement {

namespace {

// Judges a disk header in two stages. BoundsOf first settles where the header ends and where the
// disk ends, then the table's entries and the first record are measured against those limits.
// JudgeDiskHeader gathers the findings in a HeaderJudgement, and the later functions work from
// that result without going back to the bytes. A caller takes FirstTrackOffset, reads the record
// header there, and hands it to JudgeDiskHeader with the same header and byte count. No state is
// kept between calls.
std::uint32_t Le32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The result lies between 0 and 65535 and is never negative, so it compares directly with the
// signed sector size 128 << N.
std::int32_t Le16(const std::uint8_t* bytes)
{
    return static_cast<std::int32_t>(bytes[0]) | static_cast<std::int32_t>(bytes[1]) << 8;
}

// (688 - 32) / 4 gives 164 entries; the shorter header gives (672 - 32) / 4 = 160.
constexpr int kTrackEntries = (d88format::kDiskHeaderBytes - d88format::kTrackTableField) / 4;
constexpr int kShortTrackEntries =
    (d88format::kShortDiskHeaderBytes - d88format::kTrackTableField) / 4;

std::uint32_t Entry(const std::uint8_t* header, int track)
{
    return Le32(header + d88format::kTrackTableField + 4 * track);
}

// Where a track may start: past the header and before the disk's end. The disk ends
// where its size says, unless the size is itself implausible or no entry of the table
// points inside it: then the size is the damage, the disk ends at the end of the file,
// and one wrong size does not make every track misplaced.
struct Bounds {
    std::uint32_t headerBytes;
    std::uint64_t end;
    int entries;  // the table's entries: 164, or 160 behind a 672-byte header

    // The end is exclusive, and an entry of 0, which stands for no track, is never inside.
    bool Inside(std::uint32_t entry) const { return entry >= headerBytes && entry < end; }
};

Bounds BoundsOf(const std::uint8_t* header, std::uint64_t bytesInFile)
{
    const std::uint32_t size = Le32(header + d88format::kDiskSizeField);
    Bounds bounds = {d88format::kDiskHeaderBytes, size, kTrackEntries};
    bool anyInside = false;
    for (int t = 0; t < kTrackEntries && !anyInside; ++t) {
        // The header's length is not known yet, so the shorter one, 672, serves as the lower limit
        // here.
        const std::uint32_t entry = Entry(header, t);
        anyInside =
            entry >= static_cast<std::uint32_t>(d88format::kShortDiskHeaderBytes) && entry < size;
    }
    if (size < static_cast<std::uint32_t>(d88format::kDiskHeaderBytes) || size > kLargestDiskSize ||
        !anyInside) {
        // Capped at 4 MiB, so that in a long file an entry far behind any floppy's data still
        // counts as misplaced.
        bounds.end = bytesInFile < kLargestDiskSize ? bytesInFile : kLargestDiskSize;
    }
    // A shorter table's first track starts at 672, and the four entries behind it hold
    // that track's first record: they are no entries.
    std::uint32_t lowest = 0;
    // Only the 160 entries that both table lengths share are searched, since the last four may be
    // record bytes.
    for (int t = 0; t < kShortTrackEntries; ++t) {
        const std::uint32_t entry = Entry(header, t);
        if (entry >= static_cast<std::uint32_t>(d88format::kShortDiskHeaderBytes) &&
            entry < bounds.end && (lowest == 0 || entry < lowest)) {
            lowest = entry;
        }
    }
    // Only a lowest entry of exactly 672 selects the shorter table. With a lowest entry of 680 the
    // header stays at 688 bytes, and that entry is then counted as misplaced.
    if (lowest == static_cast<std::uint32_t>(d88format::kShortDiskHeaderBytes)) {
        bounds.headerBytes = d88format::kShortDiskHeaderBytes;
        bounds.entries = kShortTrackEntries;
    }
    return bounds;
}

// Takes the minimum over the whole table, so neither the order of the entries nor an empty first
// entry matters. The 0 for "none" cannot be mistaken for a track, because Inside() rejects
// everything below 672.
std::uint32_t LowestInside(const std::uint8_t* header, const Bounds& bounds)
{
    std::uint32_t lowest = 0;
    for (int t = 0; t < bounds.entries; ++t) {
        const std::uint32_t entry = Entry(header, t);
        if (bounds.Inside(entry) && (lowest == 0 || entry < lowest)) {
            lowest = entry;
        }
    }
    return lowest;
}

}  // namespace

std::uint32_t FirstTrackOffset(const std::uint8_t* header, std::uint64_t bytesInFile)
{
    return LowestInside(header, BoundsOf(header, bytesInFile));
}

HeaderJudgement JudgeDiskHeader(const std::uint8_t* header, std::uint64_t bytesInFile,
                                const std::uint8_t* firstRecord)
{
    // Zeroed, so the count of misplaced tracks starts at 0, and without a first record
    // firstRecordOdd stays false.
    HeaderJudgement judgement = {};
    judgement.mediaType = header[d88format::kMediaTypeField];
    judgement.writeProtect = header[d88format::kWriteProtectField];
    judgement.diskSize = Le32(header + d88format::kDiskSizeField);
    judgement.unknownMediaType =
        d88format::NameOf(d88format::kMediaTypes, judgement.mediaType) == nullptr;
    judgement.oddWriteProtect =
        d88format::NameOf(d88format::kWriteProtect, judgement.writeProtect) == nullptr;
    judgement.sizeBelowHeader =
        judgement.diskSize < static_cast<std::uint32_t>(d88format::kDiskHeaderBytes);
    judgement.sizeBeyondFloppy = judgement.diskSize > kLargestDiskSize;
    judgement.noTrackInside = true;
    // This test takes the stored size as it stands, not the end that BoundsOf may put in its
    // place. A stored size of 0 therefore sets noTrackInside even where every entry lies inside
    // the file.
    for (int t = 0; t < kTrackEntries; ++t) {
        const std::uint32_t entry = Entry(header, t);
        if (entry != 0 && entry < judgement.diskSize) {
            judgement.noTrackInside = false;
            break;
        }
    }

    const Bounds bounds = BoundsOf(header, bytesInFile);
    judgement.headerBytes = static_cast<std::int32_t>(bounds.headerBytes);
    for (int t = 0; t < bounds.entries; ++t) {
        const std::uint32_t entry = Entry(header, t);
        judgement.misplacedTracks += entry != 0 && !bounds.Inside(entry) ? 1 : 0;
    }
    judgement.firstTrack = LowestInside(header, bounds);
    // Without a first track nothing is astray; HoldsD88Structure has to ask for a track
    // separately.
    judgement.firstTrackAstray =
        judgement.firstTrack != 0 && judgement.firstTrack != bounds.headerBytes;
    judgement.firstRecordRead = judgement.firstTrack != 0 && firstRecord != nullptr;
    if (judgement.firstRecordRead) {
        judgement.firstSizeCode = firstRecord[d88format::kRecordNField];
        judgement.firstDataSize = Le16(firstRecord + d88format::kRecordDataSizeField);
        // The limit is tested first, so a wild size code such as 255 never reaches the shift. Code
        // 2 wants 128 << 2 = 512 bytes; code 1 with 512 bytes is odd.
        judgement.firstRecordOdd = judgement.firstSizeCode > kLargestSizeCode ||
                                   judgement.firstDataSize != 128 << judgement.firstSizeCode;
    }
    // Compared before subtracting, as the unsigned difference would wrap for a file longer than
    // the disk.
    judgement.pastEnd = judgement.diskSize > bytesInFile ? judgement.diskSize - bytesInFile : 0;
    return judgement;
}

bool HoldsD88Structure(const HeaderJudgement& judgement)
{
    const bool hasTrack = judgement.firstTrack != 0;
    // A sound table and a sound first record are each hard to meet by chance; the first
    // track at the header's end is one value of many, which other files meet now and then.
    const bool soundTable = hasTrack && judgement.misplacedTracks == 0;
    const bool soundRecord = judgement.firstRecordRead && !judgement.firstRecordOdd;
    const bool trackAtEnd = hasTrack && !judgement.firstTrackAstray;
    const bool fieldsSound = judgement.FieldsSound();
    const int found = (soundTable ? 1 : 0) + (soundRecord ? 1 : 0) + (trackAtEnd ? 1 : 0);
    // With a damaged size field, two of the three findings must hold. With sound fields one is
    // enough, but not trackAtEnd alone.
    return found >= 2 || (fieldsSound && (soundTable || soundRecord));
}

void ListReasons(const HeaderJudgement& j, Reason (&reasons)[kReasonCount])
{
    // The order must stay that of DescribeImplausibility, and a new reason also needs kReasonCount
    // and Implausible() changed. Reasons that do not hold are handed out too, with holds false.
    const Reason list[kReasonCount] = {
        {j.unknownMediaType, "media_type"},       {j.oddWriteProtect, "write_protect"},
        {j.sizeBelowHeader, "size_below_header"}, {j.sizeBeyondFloppy, "size_beyond_floppy"},
        {j.noTrackInside, "no_track_inside"},     {j.misplacedTracks > 0, "track_table"},
        {j.firstTrackAstray, "first_track"},      {j.firstRecordOdd, "first_record"},
    };
    for (int i = 0; i < kReasonCount; ++i) {
        reasons[i] = list[i];
    }
}

void DescribeImplausibility(const HeaderJudgement& judgement, char* text, std::size_t room)
{
    if (room == 0) {
        return;
    }
    std::size_t length = 0;
    text[0] = '\0';
    const auto add = [&](const char* reason) {
        const int written =
            std::snprintf(text + length, room - length, "%s%s", length > 0 ? "; " : "", reason);
        length += written > 0 ? static_cast<std::size_t>(written) : 0;
        // snprintf returns the length it wanted, not what fitted. With room for 16 bytes and a
        // reason of 40 characters, length is held at 15, so later reasons find room for the NUL
        // alone and the text stays terminated.
        length = length < room ? length : room - 1;
    };
    const HeaderJudgement& j = judgement;
    char reason[128];
    // The tests from here on cover the same eight conditions as Implausible(), which is what keeps
    // the text empty for a plausible header.
    if (j.unknownMediaType) {
        std::snprintf(reason, sizeof reason, "media type 0x%02X is no D88 media type", j.mediaType);
        add(reason);
    }
    if (j.oddWriteProtect) {
        std::snprintf(reason, sizeof reason, "write-protect byte 0x%02X is neither 0x00 nor 0x10",
                      j.writeProtect);
        add(reason);
    }
    if (j.sizeBelowHeader) {
        std::snprintf(reason, sizeof reason, "disk size %u is below the 688 bytes of its header",
                      static_cast<unsigned>(j.diskSize));
        add(reason);
    }
    if (j.sizeBeyondFloppy) {
        std::snprintf(reason, sizeof reason, "disk size %u is more than any floppy disk holds",
                      static_cast<unsigned>(j.diskSize));
        add(reason);
    }
    if (j.noTrackInside) {
        add("no track-table entry lies inside the disk");
    }
    if (j.misplacedTracks == 1) {
        add("1 track-table entry points into the header or past the disk");
    } else if (j.misplacedTracks > 1) {
        std::snprintf(reason, sizeof reason,
                      "%d track-table entries point into the header or past the disk",
                      static_cast<int>(j.misplacedTracks));
        add(reason);
    }
    if (j.firstTrackAstray) {
        std::snprintf(reason, sizeof reason,
                      "the first track starts at %u, not at the header's end (688 or 672)",
                      static_cast<unsigned>(j.firstTrack));
        add(reason);
    }
    if (j.firstRecordOdd) {
        std::snprintf(reason, sizeof reason,
                      "the first record's size code %u disagrees with its %d data bytes",
                      static_cast<unsigned>(j.firstSizeCode), static_cast<int>(j.firstDataSize));
        add(reason);
    }
}

}  // namespace d88judgement
