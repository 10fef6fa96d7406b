// Fuzz target for the D88 reader. The whole input is the image; the calls made on it,
// and their arguments, are drawn from the input's last bytes. Every call is checked
// against a small in-memory model of the format, so the fuzzer finds both memory faults
// (through the sanitizers) and any read that gives a different count or different bytes
// than the image holds.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "d88/d88image.h"

namespace {

constexpr std::int32_t kMaxDisks = 64;
constexpr std::int32_t kTracks = 164;
constexpr std::int32_t kHeader = 688;
constexpr std::int32_t kMaxOps = 48;
// Room well past the tool's 327,680-byte transfer buffer.
constexpr std::int32_t kMaxLength = 400000;

std::string imagePath;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "reader_fuzzer: %s\n", what);
        std::abort();
    }
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::int32_t Le16(const std::uint8_t* p)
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

    std::int32_t ReadSector(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                            std::int32_t n, std::uint8_t* out, std::int32_t maxLength) const
    {
        std::uint64_t at;
        if (maxLength < 0 || !TrackStart(track, at)) {
            return 0;
        }
        for (std::int32_t k = 1;; ++k) {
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
                }
                return got;
            }
            if (k == count) {
                return 0;
            }
            at += static_cast<std::uint64_t>(dataSize);
        }
    }

    std::int32_t ReadSectors(std::int32_t track, std::int32_t c, std::int32_t h, std::int32_t r,
                             std::int32_t n, std::uint8_t* out, std::int32_t length) const
    {
        if (n < 0 || n > 23) {
            return 0;
        }
        const std::int32_t size = 128 << n;
        std::int32_t total = 0;
        while (total < length) {
            const std::int32_t piece = size < length - total ? size : length - total;
            if (ReadSector(track, c, h, r, n, out + total, piece) < piece) {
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

    std::int32_t ReadSectorIds(std::int32_t track, std::uint8_t* out, std::int32_t maxLength) const
    {
        std::uint64_t at;
        if (!TrackStart(track, at)) {
            return 0;
        }
        std::int32_t written = 0;
        for (std::int64_t k = 1; 4 * k <= maxLength; ++k) {
            if (at + 16 > size_) {
                break;
            }
            const std::uint8_t* header = data_ + at;
            const std::int32_t count = Le16(header + 4);
            at += 16 + static_cast<std::uint64_t>(Le16(header + 14));
            if (count == 0) {
                break;
            }
            std::memcpy(out + written, header, 4);
            written += 4;
            if (k == count) {
                break;
            }
        }
        return written;
    }

    std::int32_t DiskCount() const { return count_; }

    std::int32_t currentDisk = -1;
    std::int32_t mediaType = -1;
    char name[17] = {};

private:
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

void CheckState(const D88Image& image, const Model& model)
{
    Check(image.GetDiskCount() == model.DiskCount(), "disk count");
    Check(image.GetCurrentDisk() == model.currentDisk, "current disk");
    Check(image.GetMediaType() == model.mediaType, "media type");
    Check(std::strcmp(image.GetDiskName(), model.name) == 0, "disk name");
}

// A destination of exactly `length` bytes, so that any byte written past it is caught,
// filled with a pattern so that bytes the reader should not touch can be compared.
struct Destination {
    explicit Destination(std::int32_t length)
        : size(length > 0 ? static_cast<std::size_t>(length) : 0),
          real(new std::uint8_t[size]), expected(new std::uint8_t[size])
    {
        std::memset(real.get(), 0xA5, size);
        std::memset(expected.get(), 0xA5, size);
    }
    bool Same() const { return std::memcmp(real.get(), expected.get(), size) == 0; }
    std::size_t size;
    std::unique_ptr<std::uint8_t[]> real;
    std::unique_ptr<std::uint8_t[]> expected;
};

std::int32_t Length(FuzzedDataProvider& in)
{
    switch (in.ConsumeIntegralInRange(0, 3)) {
    case 0: return in.ConsumeIntegralInRange(-2, 300);
    case 1: return in.ConsumeIntegralInRange(0, 16) * 256;
    case 2: return in.ConsumeIntegralInRange(-2, 0x1100);
    default: return in.ConsumeIntegralInRange(-1, kMaxLength);
    }
}

struct Address {
    std::int32_t track, c, h, r, n;
};

// Mostly the ID of a record that the track holds, so that reads find sectors; otherwise
// any value, in range or not.
Address PickAddress(FuzzedDataProvider& in, const Model& model)
{
    Address a;
    a.track = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 167) : in.ConsumeIntegral<std::int32_t>();
    if (in.ConsumeBool()) {
        std::uint8_t ids[4 * 64];
        const std::int32_t listed = model.ReadSectorIds(a.track, ids, sizeof ids) / 4;
        if (listed > 0) {
            const std::uint8_t* id = ids + 4 * in.ConsumeIntegralInRange(0, listed - 1);
            a.c = id[0];
            a.h = id[1];
            a.r = id[2];
            a.n = id[3];
            return a;
        }
    }
    a.c = in.ConsumeIntegralInRange(-1, 256);
    a.h = in.ConsumeIntegralInRange(-1, 256);
    a.r = in.ConsumeIntegralInRange(-1, 256);
    a.n = in.ConsumeIntegralInRange(-1, 256);
    return a;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    std::string pattern = std::string(dir != nullptr ? dir : "/tmp") + "/d88-reader-fuzz-XXXXXX";
    const int fd = mkstemp(pattern.data());
    Check(fd >= 0, "cannot create the image file");
    close(fd);
    imagePath = pattern;
    std::atexit([] { unlink(imagePath.c_str()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(imagePath.c_str(), "wb");
    Check(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
          "cannot write the image file");

    FuzzedDataProvider in(data, size);
    Model model(data, size);
    D88Image image;
    CheckState(image, model);
    Check(image.ReadSector(0, 0, 0, 1, 1, nullptr, 0) == 0, "read before open");
    Check(!image.SelectDisk(0), "select before open");

    Check(image.Open(imagePath.c_str()), "open");
    model.Open();
    CheckState(image, model);

    // Every disk once, in order, with the tool's sector range.
    for (std::int32_t i = -1; i <= model.DiskCount(); ++i) {
        Check(image.SelectDisk(i) == model.SelectDisk(i), "select disk");
        CheckState(image, model);
        image.SetSectorRange(1, 16);
        model.SetSectorRange(1, 16);
        if (i < 0 || i == model.DiskCount()) {
            continue;
        }
        // The probes and the first sector of every plan's cut, as the tool reads them.
        static const Address kTool[] = {
            {0, 0, 0, 1, 1}, {19, 9, 1, 1, 1}, {1, 0, 1, 3, 1}, {0, 0, 0, 13, 1},
            {66, 33, 0, 1, 1}, {2, 1, 0, 4, 1}, {16, 8, 0, 1, 1}, {4, 2, 0, 1, 1},
        };
        for (const Address& a : kTool) {
            Destination d(0x1000);
            const std::int32_t got = image.ReadSectors(a.track, a.c, a.h, a.r, a.n, d.real.get(), 0x1000);
            Check(got == model.ReadSectors(a.track, a.c, a.h, a.r, a.n, d.expected.get(), 0x1000),
                  "tool's ReadSectors count");
            Check(d.Same(), "tool's ReadSectors bytes");
        }
        if (i >= 3) {
            break;  // the rest of a many-disk image is left to the drawn calls
        }
    }

    for (int op = 0; op < kMaxOps && in.remaining_bytes() > 0; ++op) {
        switch (in.ConsumeIntegralInRange(0, 7)) {
        case 0: {
            const std::int32_t index = in.ConsumeIntegralInRange(-1, model.DiskCount());
            Check(image.SelectDisk(index) == model.SelectDisk(index), "select disk");
            CheckState(image, model);
            break;
        }
        case 1: {
            const bool odd = in.ConsumeBool();
            const std::int32_t first = odd ? in.ConsumeIntegral<std::int32_t>() : in.ConsumeIntegralInRange(-1, 20);
            const std::int32_t last = odd ? in.ConsumeIntegral<std::int32_t>() : in.ConsumeIntegralInRange(-1, 20);
            image.SetSectorRange(first, last);
            model.SetSectorRange(first, last);
            break;
        }
        case 2:
        case 3: {
            const Address a = PickAddress(in, model);
            const std::int32_t length = Length(in);
            Destination d(length);
            const std::int32_t got = image.ReadSector(a.track, a.c, a.h, a.r, a.n, d.real.get(), length);
            Check(got >= 0 && got <= (length > 0 ? length : 0), "ReadSector count out of range");
            Check(got == model.ReadSector(a.track, a.c, a.h, a.r, a.n, d.expected.get(), length),
                  "ReadSector count");
            Check(d.Same(), "ReadSector bytes");
            break;
        }
        case 4:
        case 5: {
            const Address a = PickAddress(in, model);
            const std::int32_t length = Length(in);
            Destination d(length);
            const std::int32_t got = image.ReadSectors(a.track, a.c, a.h, a.r, a.n, d.real.get(), length);
            Check(got >= 0 && got <= (length > 0 ? length : 0), "ReadSectors count out of range");
            Check(got == model.ReadSectors(a.track, a.c, a.h, a.r, a.n, d.expected.get(), length),
                  "ReadSectors count");
            Check(d.Same(), "ReadSectors bytes");
            break;
        }
        case 6: {
            const std::int32_t track = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 167)
                                                        : in.ConsumeIntegral<std::int32_t>();
            const std::int32_t length = Length(in);
            Destination d(length);
            const std::int32_t got = image.ReadSectorIds(track, d.real.get(), length);
            Check(got >= 0 && got % 4 == 0 && got <= (length > 0 ? length : 0), "ReadSectorIds count out of range");
            Check(got == model.ReadSectorIds(track, d.expected.get(), length), "ReadSectorIds count");
            Check(d.Same(), "ReadSectorIds bytes");
            break;
        }
        default:
            // Opening again closes the image first; closing leaves no disk to read.
            if (in.ConsumeBool()) {
                Check(image.Open(imagePath.c_str()), "reopen");
                model.Open();
            } else {
                Check(image.Close(), "close");
                model.Close();
                Check(!image.SelectDisk(0), "select after close");
                model.SelectDisk(0);
            }
            CheckState(image, model);
            break;
        }
    }
    return 0;
}
