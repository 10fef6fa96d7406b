// SPDX-License-Identifier: MIT
// Whether a disk header looks like one that a D88 writer made, judged from its 688
// bytes and from how many bytes of the image file lie from its first byte on.

#ifndef D88INFO_DISK_HEADER_H
#define D88INFO_DISK_HEADER_H

#include <cstddef>
#include <cstdint>

// More than any floppy disk holds: 164 tracks of the densest formats stay well under
// 2 MiB, so a larger disk size is none that a writer stored.
constexpr std::uint32_t kLargestDiskSize = 4u << 20;

struct HeaderJudgement {
    std::uint8_t mediaType;
    std::uint8_t writeProtect;
    std::uint32_t diskSize;
    bool unknownMediaType;  // not 0x00, 0x10, 0x20, 0x30 or 0x40
    bool oddWriteProtect;   // byte 0x1A neither 0x00 nor 0x10
    bool sizeBelowHeader;   // the disk size is smaller than its own header
    bool sizeBeyondFloppy;  // the disk size is more than any floppy disk holds
    bool noTrackInside;     // no track-table entry points inside the disk
    std::uint64_t pastEnd;  // bytes by which the disk size runs past the end of the file

    bool Implausible() const
    {
        return unknownMediaType || oddWriteProtect || sizeBelowHeader || sizeBeyondFloppy ||
               noTrackInside;
    }
};

// `header` holds the disk header's 688 bytes; `bytesInFile` counts the bytes of the
// file from the header's first byte to the end of the file. A disk that runs past the
// end of the file is truncated, which says nothing about its header.
HeaderJudgement JudgeDiskHeader(const std::uint8_t* header, std::uint64_t bytesInFile);

// The reasons why the header is implausible, in plain words, separated by "; ", into
// `text` (room for `room` bytes with the NUL); empty for a plausible header.
void DescribeImplausibility(const HeaderJudgement& judgement, char* text, std::size_t room);

#endif
