// SPDX-License-Identifier: MIT
#include "info/disk_header.h"

#include <cstdio>

#include "d88/d88image.h"

namespace {

// Fields of the disk header that the reader does not hand out.
constexpr int kMediaTypeField = 0x1B;
constexpr int kWriteProtectField = 0x1A;
constexpr int kDiskSizeField = 0x1C;
constexpr int kTrackTableField = 0x20;

// The media types that D88 writers store: 2D, 2DD, 2HD, 1D and 1DD.
constexpr std::uint8_t kD88MediaTypes[] = {0x00, 0x10, 0x20, 0x30, 0x40};

bool IsD88MediaType(std::uint8_t value)
{
    for (std::uint8_t type : kD88MediaTypes) {
        if (type == value) {
            return true;
        }
    }
    return false;
}

}  // namespace

// The caller must supply all 688 bytes: the track table starts at 0x20, and its 164 entries of 4
// bytes end at 0x2B0, which is 688. The flags are set independently, so one header can raise
// several.
HeaderJudgement JudgeDiskHeader(const std::uint8_t* header, std::uint64_t bytesInFile)
{
    HeaderJudgement judgement = {};
    judgement.mediaType = header[kMediaTypeField];
    judgement.writeProtect = header[kWriteProtectField];
    judgement.diskSize = DecodeLE32(header + kDiskSizeField);
    judgement.unknownMediaType = !IsD88MediaType(judgement.mediaType);
    judgement.oddWriteProtect = judgement.writeProtect != 0x00 && judgement.writeProtect != 0x10;
    judgement.sizeBelowHeader =
        judgement.diskSize < static_cast<std::uint32_t>(D88Image::kDiskHeaderSize);
    judgement.sizeBeyondFloppy = judgement.diskSize > kLargestDiskSize;
    // One entry inside the disk is enough to clear this; zero entries are passed over. A disk size
    // of 0 leaves it true, since no unsigned entry is below 0.
    judgement.noTrackInside = true;
    for (int t = 0; t < D88Image::kTrackCount; ++t) {
        const std::uint32_t entry = DecodeLE32(header + kTrackTableField + 4 * t);
        if (entry != 0 && entry < judgement.diskSize) {
            judgement.noTrackInside = false;
            break;
        }
    }
    // Compared before subtracting because the unsigned difference would wrap: a size of 1000 with
    // 900 bytes left gives 100, with 1200 left it gives 0.
    judgement.pastEnd = judgement.diskSize > bytesInFile ? judgement.diskSize - bytesInFile : 0;
    return judgement;
}

void DescribeImplausibility(const HeaderJudgement& judgement, char* text, std::size_t room)
{
    // Counts the characters the full text would need, so it can pass `room`, which must be at
    // least 1 for the NUL written next.
    std::size_t length = 0;
    text[0] = '\0';
    const auto add = [&](const char* format, unsigned value) {
        // Once the text is cut, nothing more is added; without this test room - length would wrap
        // to a huge size. With room 16, a first reason of 40 characters keeps 15 and sets length
        // to 40.
        if (length < room) {
            const int written =
                std::snprintf(text + length, room - length, "%s", length > 0 ? "; " : "");
            length += written > 0 ? static_cast<std::size_t>(written) : 0;
        }
        if (length < room) {
            const int written = std::snprintf(text + length, room - length, format, value);
            length += written > 0 ? static_cast<std::size_t>(written) : 0;
        }
    };
    if (judgement.unknownMediaType) {
        add("media type 0x%02X is no D88 media type", judgement.mediaType);
    }
    if (judgement.oddWriteProtect) {
        add("write-protect byte 0x%02X is neither 0x00 nor 0x10", judgement.writeProtect);
    }
    if (judgement.sizeBelowHeader) {
        add("disk size %u is below the 688 bytes of its header", judgement.diskSize);
    }
    if (judgement.sizeBeyondFloppy) {
        add("disk size %u is more than any floppy disk holds", judgement.diskSize);
    }
    if (judgement.noTrackInside) {
        add("no track-table entry lies inside the disk", 0);  // the value goes unused
    }
}
