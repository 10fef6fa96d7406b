// SPDX-License-Identifier: MIT
// An in-memory model of the D88 reader: what each of its operations must give on an
// image, worked out directly on the image's bytes. The fuzz targets check the reader,
// and the tool built on it, against it.
#ifndef D88CUT_FUZZ_READER_MODEL_H
#define D88CUT_FUZZ_READER_MODEL_H

#include <cstdint>
#include <cstring>

namespace model {

constexpr std::int32_t kMaxDisks = 64;
constexpr std::int32_t kTracks = 164;
constexpr std::int32_t kHeader = 688;

inline std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::int32_t Le16(const std::uint8_t* p)
{
    return p[0] | p[1] << 8;
}

// What the reader should do, worked out on the bytes in memory.
class Model {
public:
    Model(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    void Open()
    {
        open_ = true;
        count_ = 0;
        currentDisk = -1;
        mediaType = -1;
        std::uint32_t offset = 0;
        while (count_ < kMaxDisks && offset + static_cast<std::uint64_t>(kHeader) <= size_) {
            directory_[count_++] = offset;
            offset += Le32(data_ + offset + 28);
        }
    }

    void Close()
    {
        open_ = false;
        count_ = 0;
        currentDisk = -1;
        mediaType = -1;
    }

    bool SelectDisk(std::int32_t index)
    {
        if (!open_) {
            return false;
        }
        diskOffset_ = 0xFFFFFFFFu;
        currentDisk = -1;
        mediaType = -1;
        diskSize_ = 0;
        name[0] = '\0';
        if (index < 0 || index >= count_) {
            return false;
        }
        const std::uint8_t* header = data_ + directory_[index];
        diskOffset_ = directory_[index];
        for (int t = 0; t < kTracks; ++t) {
            tracks_[t] = Le32(header + 32 + 4 * t);
        }
        mediaType = header[27];
        diskSize_ = Le32(header + 28);
        std::memset(name, 0, sizeof name);
        for (int i = 0; i < 16 && header[i] != 0; ++i) {
            name[i] = static_cast<char>(header[i]);
        }
        currentDisk = index;
        return true;
    }

    void SetSectorRange(std::int32_t first, std::int32_t last)
    {
        first_ = first;
        last_ = last;
    }

    // ReadSector starts a new report; so does ReadSectors, whose report covers its run.
    std::int32_t ReadSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                            std::int32_t n, std::uint8_t* out, std::int32_t maxLength)
    {
        report = Report();
        return Find(track, c, h, r, n, out, maxLength);
    }

    std::int32_t ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                             std::int32_t n, std::uint8_t* out, std::int32_t length)
    {
        report = Report();
        if (n < 0 || n > 23) {
            return 0;
        }
        const std::int32_t size = 128 << n;
        std::int32_t total = 0;
        while (total < length) {
            const std::int32_t piece = size < length - total ? size : length - total;
            if (Find(track, c, h, r, n, out + total, piece) < piece) {
                break;
            }
            total += piece;
            if (r == last_) {
                ++track;
                r = first_;
                if (h == 0) {
                    h = 1;
                } else {
                    h = 0;
                    ++c;
                }
            } else {
                ++r;
            }
        }
        return total;
    }

    // The walk over a track's record headers that listing does: at most maxRecords,
    // ended by a sector count of 0, by the count of the record itself, or by the end of
    // the image; `visit` gets each header's 16 bytes and its place in the listing.
    template <typename Visit>
    std::int32_t WalkHeaders(std::int32_t track, std::int64_t maxRecords, Visit visit) const
    {
        std::uint64_t at;
        if (!TrackStart(track, at)) {
            return 0;
        }
        std::int32_t listed = 0;
        for (std::int64_t k = 1; k <= maxRecords; ++k) {
            if (at + 16 > size_) {
                break;
            }
            const std::uint8_t* header = data_ + at;
            const std::int32_t count = Le16(header + 4);
            at += 16 + static_cast<std::uint64_t>(Le16(header + 14));
            if (count == 0) {
                break;
            }
            visit(header, listed++);
            if (k == count) {
                break;
            }
        }
        return listed;
    }

    std::int32_t ReadSectorIds(std::int32_t track, std::uint8_t* out, std::int32_t maxLength) const
    {
        return 4 *
               WalkHeaders(track, maxLength / 4, [out](const std::uint8_t* header, std::int32_t i) {
                   std::memcpy(out + 4 * i, header, 4);
               });
    }

    // One record's header fields, as stored.
    struct Header {
        std::uint8_t c, h, r, n;
        std::int32_t sectorCount;
        std::uint8_t density, deletedMark, status;
        std::int32_t dataSize;
    };

    std::int32_t ReadRecordHeaders(std::int32_t track, Header* out, std::int32_t maxRecords) const
    {
        return WalkHeaders(track, maxRecords, [out](const std::uint8_t* header, std::int32_t i) {
            out[i] = {header[0], header[1], header[2], header[3],        Le16(header + 4),
                      header[6], header[7], header[8], Le16(header + 14)};
        });
    }

    // The records whose data the last ReadSector or ReadSectors copied, in full or in
    // part; an error is an ID or data CRC error or a missing address or data mark.
    struct Report {
        std::int32_t records = 0;
        std::int32_t errorRecords = 0;
        std::int32_t lastStatus = -1;
    };
    static bool IsError(std::uint8_t status)
    {
        return status == 0xA0 || status == 0xB0 || status == 0xE0 || status == 0xF0;
    }
    Report report;

    std::int32_t DiskCount() const { return count_; }
    std::uint32_t DiskSize() const { return diskSize_; }
    std::uint32_t DiskOffset() const { return diskOffset_; }

    std::int32_t currentDisk = -1;
    std::int32_t mediaType = -1;
    char name[17] = {};

private:
    // A read of one record, added to the current report.
    std::int32_t Find(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                      std::int32_t n, std::uint8_t* out, std::int32_t maxLength)
    {
        std::uint64_t at;
        if (maxLength < 0 || !TrackStart(track, at)) {
            return 0;
        }
        // No count is above 65,535, so a walk ends after that many records.
        for (std::int32_t k = 1; k <= 65535; ++k) {
            if (at + 16 > size_) {
                return 0;
            }
            const std::uint8_t* header = data_ + at;
            const std::int32_t count = Le16(header + 4);
            const std::int32_t dataSize = Le16(header + 14);
            at += 16;
            if (count == 0) {
                return 0;
            }
            if (header[0] == c && header[1] == h && header[2] == r && header[3] == n) {
                const std::int32_t wanted = dataSize < maxLength ? dataSize : maxLength;
                const std::uint64_t there = at < size_ ? size_ - at : 0;
                const std::int32_t got = wanted <= 0 ? 0
                                         : static_cast<std::uint64_t>(wanted) < there
                                             ? wanted
                                             : static_cast<std::int32_t>(there);
                if (got > 0) {
                    std::memcpy(out, data_ + at, static_cast<std::size_t>(got));
                    ++report.records;
                    report.errorRecords += IsError(header[8]) ? 1 : 0;
                    report.lastStatus = header[8];
                }
                return got;
            }
            if (k == count) {
                return 0;
            }
            at += static_cast<std::uint64_t>(dataSize);
        }
        return 0;
    }

    bool TrackStart(std::int32_t track, std::uint64_t& at) const
    {
        if (!open_ || track < 0 || track >= kTracks || tracks_[track] == 0 ||
            tracks_[track] > diskSize_) {
            return false;
        }
        at = static_cast<std::uint64_t>(diskOffset_) + tracks_[track];
        return true;
    }

    const std::uint8_t* data_;
    std::uint64_t size_;
    bool open_ = false;
    std::int32_t count_ = 0;
    std::uint32_t directory_[kMaxDisks] = {};
    std::uint32_t diskOffset_ = 0;
    std::uint32_t diskSize_ = 0;
    std::uint32_t tracks_[kTracks] = {};
    std::int32_t first_ = 1;
    std::int32_t last_ = 16;
};

}  // namespace model

#endif
