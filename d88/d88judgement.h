// SPDX-License-Identifier: MIT
// Whether a disk header is one that a D88 writer made, judged from its bytes, from the
// first sector record that its track table points at, and from how many bytes of the
// image file lie from its first byte on; and whether a file whose first header fails
// that judgement still holds the structure of a D88 image, so that it is a damaged
// image rather than a file of another kind. Pure judgement of bytes: nothing is read,
// allocated or printed here.
#ifndef D88_D88JUDGEMENT_H
#define D88_D88JUDGEMENT_H

#include <cstddef>
#include <cstdint>

namespace d88judgement {

// More than any floppy disk holds: 164 tracks of the densest formats stay well under
// 2 MiB, so a larger disk size is none that a writer stored.
constexpr std::uint32_t kLargestDiskSize = 4u << 20;

// The largest size code of a sector that a floppy controller writes (16 KiB).
constexpr int kLargestSizeCode = 7;

struct HeaderJudgement {
    std::uint8_t mediaType;
    std::uint8_t writeProtect;
    std::uint32_t diskSize;
    bool unknownMediaType;  // no media type of the format's table
    bool oddWriteProtect;   // byte 0x1A neither 0x00 nor 0x10
    bool sizeBelowHeader;   // the disk size is smaller than its own header
    bool sizeBeyondFloppy;  // the disk size is more than any floppy disk holds
    bool noTrackInside;     // no track-table entry points inside the disk

    // The structure behind the header's fields, judged where the table has a track.
    std::int32_t headerBytes;      // 688, or the 672 of older writers' shorter table
    std::int32_t misplacedTracks;  // entries that point into the header or past the disk
    std::uint32_t firstTrack;      // FirstTrackOffset
    bool firstTrackAstray;         // the first track does not start at the header's end
    bool firstRecordRead;          // the caller gave the first track's record header
    std::uint8_t firstSizeCode;    // its N
    std::int32_t firstDataSize;    // its data size
    bool firstRecordOdd;           // its size code and data size disagree

    std::uint64_t pastEnd;  // bytes by which the disk size runs past the end of the file

    // The header's own fields are ones a D88 writer stores: its media type,
    // write-protect byte and disk size.
    bool FieldsSound() const
    {
        return !unknownMediaType && !oddWriteProtect && !sizeBelowHeader && !sizeBeyondFloppy;
    }

    bool Implausible() const
    {
        return unknownMediaType || oddWriteProtect || sizeBelowHeader || sizeBeyondFloppy ||
               noTrackInside || misplacedTracks > 0 || firstTrackAstray || firstRecordOdd;
    }
};

// Where, from the header's first byte, the track that the table lists first starts:
// the lowest entry that points past the header and inside the disk, whose record
// header JudgeDiskHeader wants; 0 when the table lists no such track. `header` holds
// the disk header's 688 bytes; `bytesInFile` as for JudgeDiskHeader.
std::uint32_t FirstTrackOffset(const std::uint8_t* header, std::uint64_t bytesInFile);

// `header` holds the disk header's 688 bytes; `bytesInFile` counts the bytes of the
// file from the header's first byte to the end of the file; `firstRecord` holds the
// 16 bytes of the record header at FirstTrackOffset, or is null when there is none or
// the file does not hold it. A disk that runs past the end of the file is truncated,
// which says nothing about its header.
HeaderJudgement JudgeDiskHeader(const std::uint8_t* header, std::uint64_t bytesInFile,
                                const std::uint8_t* firstRecord);

// Whether a header that the judgement finds implausible still stands over the
// structure that a D88 writer lays out: two of a sound track table, the first track
// at the header's end and a first record whose size code and data size agree; or,
// where the header's own fields are sound, the table or the record. A file of another
// kind meets that by chance hardly ever; a D88 image with one damaged byte always.
bool HoldsD88Structure(const HeaderJudgement& judgement);

// The reasons why the header is implausible, in plain words, separated by "; ", into
// `text` (room for `room` bytes with the NUL); empty for a plausible header.
void DescribeImplausibility(const HeaderJudgement& judgement, char* text, std::size_t room);

// One reason of an implausible header: whether it holds, and its word in a report
// for scripts. The reasons are listed in DescribeImplausibility's order.
struct Reason {
    bool holds;
    const char* word;
};
constexpr int kReasonCount = 8;
void ListReasons(const HeaderJudgement& judgement, Reason (&reasons)[kReasonCount]);

}  // namespace d88judgement

#endif
