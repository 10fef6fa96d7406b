// SPDX-License-Identifier: MIT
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
#include "fuzz/reader_model.h"
#include "fuzz/scratch.h"

namespace {

using model::Model;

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

void CheckState(const d88::Image& image, const Model& model)
{
    Check(image.GetDiskCount() == model.DiskCount(), "disk count");
    Check(image.GetCurrentDisk() == model.currentDisk, "current disk");
    Check(image.GetMediaType() == model.mediaType, "media type");
    Check(std::strcmp(image.GetDiskName(), model.name) == 0, "disk name");
    Check(image.GetDiskSize() == model.DiskSize(), "disk size");
    Check(image.GetDiskOffset() == model.DiskOffset(), "disk offset");
}

// The report of the last read: the records it copied from, the error-marked ones among
// them, and the last one's status.
void CheckReport(const d88::Image& image, const Model& model)
{
    const d88::Image::ReadReport& report = image.GetReadReport();
    Check(report.records == model.report.records, "read report: records");
    Check(report.errorRecords == model.report.errorRecords, "read report: error records");
    Check(report.lastStatus == model.report.lastStatus, "read report: last status");
}

// A destination of exactly `length` bytes, so that any byte written past it is caught,
// filled with a pattern so that bytes the reader should not touch can be compared.
struct Destination {
    explicit Destination(std::int32_t length)
        : size(length > 0 ? static_cast<std::size_t>(length) : 0),
          real(new std::uint8_t[size]),
          expected(new std::uint8_t[size])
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
        case 0:
            return in.ConsumeIntegralInRange(-2, 300);
        case 1:
            return in.ConsumeIntegralInRange(0, 16) * 256;
        case 2:
            return in.ConsumeIntegralInRange(-2, 0x1100);
        default:
            return in.ConsumeIntegralInRange(-1, kMaxLength);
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
    a.track =
        in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 167) : in.ConsumeIntegral<std::int32_t>();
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
    imagePath = ScratchFile("reader");
    Check(!imagePath.empty(), "cannot create the image file");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* file = std::fopen(imagePath.c_str(), "wb");
    Check(file != nullptr && std::fwrite(data, 1, size, file) == size && std::fclose(file) == 0,
          "cannot write the image file");

    FuzzedDataProvider in(data, size);
    Model model(data, size);
    // Half the images are read with an index of long walks, as the programs read them,
    // half without: the model's answers are the same for both.
    static d88::Image::TrackIndex trackIndex;
    d88::Image image;
    if (size % 2 == 1) {
        image.UseTrackIndex(&trackIndex);
    }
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
            {0, 0, 0, 1, 1},   {19, 9, 1, 1, 1}, {1, 0, 1, 3, 1},  {0, 0, 0, 13, 1},
            {66, 33, 0, 1, 1}, {2, 1, 0, 4, 1},  {16, 8, 0, 1, 1}, {4, 2, 0, 1, 1},
        };
        for (const Address& a : kTool) {
            Destination d(0x1000);
            const std::int32_t got =
                image.ReadSectors(a.track, a.c, a.h, a.r, a.n, d.real.get(), 0x1000);
            Check(got == model.ReadSectors(a.track, a.c, a.h, a.r, a.n, d.expected.get(), 0x1000),
                  "tool's ReadSectors count");
            Check(d.Same(), "tool's ReadSectors bytes");
            CheckReport(image, model);
        }
        if (i >= 3) {
            break;  // the rest of a many-disk image is left to the drawn calls
        }
    }

    for (int op = 0; op < kMaxOps && in.remaining_bytes() > 0; ++op) {
        switch (in.ConsumeIntegralInRange(0, 8)) {
            case 0: {
                const std::int32_t index = in.ConsumeIntegralInRange(-1, model.DiskCount());
                Check(image.SelectDisk(index) == model.SelectDisk(index), "select disk");
                CheckState(image, model);
                break;
            }
            case 1: {
                const bool odd = in.ConsumeBool();
                const std::int32_t first =
                    odd ? in.ConsumeIntegral<std::int32_t>() : in.ConsumeIntegralInRange(-1, 20);
                const std::int32_t last =
                    odd ? in.ConsumeIntegral<std::int32_t>() : in.ConsumeIntegralInRange(-1, 20);
                image.SetSectorRange(first, last);
                model.SetSectorRange(first, last);
                break;
            }
            case 2:
            case 3: {
                const Address a = PickAddress(in, model);
                const std::int32_t length = Length(in);
                Destination d(length);
                const std::int32_t got =
                    image.ReadSector(a.track, a.c, a.h, a.r, a.n, d.real.get(), length);
                Check(got >= 0 && got <= (length > 0 ? length : 0),
                      "ReadSector count out of range");
                Check(
                    got == model.ReadSector(a.track, a.c, a.h, a.r, a.n, d.expected.get(), length),
                    "ReadSector count");
                Check(d.Same(), "ReadSector bytes");
                CheckReport(image, model);
                break;
            }
            case 4:
            case 5: {
                const Address a = PickAddress(in, model);
                const std::int32_t length = Length(in);
                Destination d(length);
                const std::int32_t got =
                    image.ReadSectors(a.track, a.c, a.h, a.r, a.n, d.real.get(), length);
                Check(got >= 0 && got <= (length > 0 ? length : 0),
                      "ReadSectors count out of range");
                Check(
                    got == model.ReadSectors(a.track, a.c, a.h, a.r, a.n, d.expected.get(), length),
                    "ReadSectors count");
                Check(d.Same(), "ReadSectors bytes");
                CheckReport(image, model);
                break;
            }
            case 6: {
                const std::int32_t track = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 167)
                                                            : in.ConsumeIntegral<std::int32_t>();
                const std::int32_t length = Length(in);
                Destination d(length);
                const std::int32_t got = image.ReadSectorIds(track, d.real.get(), length);
                Check(got >= 0 && got % 4 == 0 && got <= (length > 0 ? length : 0),
                      "ReadSectorIds count out of range");
                Check(got == model.ReadSectorIds(track, d.expected.get(), length),
                      "ReadSectorIds count");
                Check(d.Same(), "ReadSectorIds bytes");
                break;
            }
            case 7: {
                // Exactly as many headers as asked for, so that one written past them is
                // caught; listing reads no data and leaves the last read's report alone.
                const std::int32_t track = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 167)
                                                            : in.ConsumeIntegral<std::int32_t>();
                const std::int32_t maxRecords = in.ConsumeIntegralInRange(-2, 80);
                const std::size_t room = maxRecords > 0 ? static_cast<std::size_t>(maxRecords) : 0;
                std::unique_ptr<d88::Image::RecordHeader[]> real(new d88::Image::RecordHeader[room]);
                std::unique_ptr<Model::Header[]> expected(new Model::Header[room]);
                const std::int32_t got = image.ReadRecordHeaders(track, real.get(), maxRecords);
                Check(got >= 0 && static_cast<std::size_t>(got) <= room,
                      "ReadRecordHeaders count out of range");
                Check(got == model.ReadRecordHeaders(track, expected.get(), maxRecords),
                      "ReadRecordHeaders count");
                for (std::int32_t i = 0; i < got; ++i) {
                    const d88::Image::RecordHeader& a = real[static_cast<std::size_t>(i)];
                    const Model::Header& b = expected[static_cast<std::size_t>(i)];
                    Check(a.c == b.c && a.h == b.h && a.r == b.r && a.n == b.n,
                          "ReadRecordHeaders ID");
                    Check(a.sectorCount == b.sectorCount, "ReadRecordHeaders sector count");
                    Check(a.density == b.density, "ReadRecordHeaders density");
                    Check(a.deletedMark == b.deletedMark, "ReadRecordHeaders deleted mark");
                    Check(a.status == b.status, "ReadRecordHeaders status");
                    Check(a.dataSize == b.dataSize, "ReadRecordHeaders data size");
                }
                CheckReport(image, model);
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
