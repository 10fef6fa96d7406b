// SPDX-License-Identifier: MIT
// Fuzz target for the archive intake: the whole input is the file. It is told by its
// first bytes, opened as an archive where it is one, listed, and every readable entry
// is extracted and read back; each extraction must hand out exactly the bytes it counted.
// Then the intake takes the same bytes as a file, once to count its reads and once with
// one of them (chosen by the input) failing: a failed read must always be noticed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archive.h"
#include "fuzz/scratch.h"
#include "intake/intake.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "archive_fuzzer: %s\n", what);
        std::abort();
    }
}

// The intake over the file at `path`, each image's directory read as the programs
// read it; true when any failed read was noticed, as the programs notice one.
bool TakeIn(const char* path)
{
    static d88::Image image;
    static d88intake::EntryReport report;
    d88intake::Intake intake;
    switch (intake.Open(path, image)) {
        case d88intake::Intake::Opened::kFailed:
            return true;
        case d88intake::Intake::Opened::kPlain: {
            const bool failed = image.ReadFailed();
            image.Close();
            return failed;
        }
        case d88intake::Intake::Opened::kOtherKind:
            return false;
        case d88intake::Intake::Opened::kArchive:
            break;
    }
    bool noticed = false;
    while (intake.Next(report)) {
        if (report.verdict == d88intake::Verdict::kImage) {
            noticed = noticed || image.ReadFailed();
            image.Close();
        }
        noticed = noticed || (report.verdict == d88intake::Verdict::kDamaged &&
                              report.damage == d88archive::Damage::kReadFailed);
    }
    return noticed || intake.ReadFailed();
}

void TakeInWithAFault(const std::uint8_t* data, std::size_t size)
{
    static const std::string path = ScratchFile("archive");
    std::FILE* copy = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
    if (copy == nullptr) {
        return;
    }
    const bool written = std::fwrite(data, 1, size, copy) == size;
    if (std::fclose(copy) != 0 || !written) {
        return;
    }
    d88::PlanReadFault(0);
    TakeIn(path.c_str());
    const std::uint64_t reads = d88::ReadsCounted();
    if (reads == 0) {
        return;
    }
    std::uint64_t hash = 14695981039346656037ull;
    for (std::size_t i = 0; i < size; i += 1 + size / 64) {
        hash = (hash ^ data[i]) * 1099511628211ull;
    }
    d88::PlanReadFault(1 + hash % reads);
    const bool noticed = TakeIn(path.c_str());
    Check(!d88::ReadFaultFired() || noticed, "a failed read is noticed");
    d88::PlanReadFault(0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace d88archive;
    if (size == 0) {
        return 0;
    }
    d88archive::TellKind(data, size < 688 ? static_cast<std::int32_t>(size) : 688, size);
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (file == nullptr) {
        return 0;
    }
    static Archive archive;
    static Entry entry;
    if (archive.Open(file, size)) {
        std::uint32_t index = 0;
        while (archive.Next(entry)) {
            Check(entry.index == index++, "entries in order");
            Check(entry.nameLength >= 0 && entry.nameLength <= kMaxNameBytes, "name length");
            JudgePath(entry.name, entry.nameLength, entry.encoding);
            Extraction result{};
            std::FILE* extracted = archive.Extract(entry, result);
            Check((extracted == nullptr) == (result.damage != Damage::kNone), "file or damage");
            if (extracted != nullptr) {
                std::uint64_t count = 0;
                static std::uint8_t buffer[65536];
                std::size_t got = 0;
                while ((got = std::fread(buffer, 1, sizeof buffer, extracted)) > 0) {
                    count += got;
                }
                Check(count == result.bytes, "extracted bytes");
                Check(count <= kMaxEntryBytes, "entry limit");
                std::fclose(extracted);
            }
        }
        Check(archive.GetInflatedBytes() <= kMaxArchiveBytes + (1u << 16), "archive limit");
        archive.Close();
    }
    std::fclose(file);
    TakeInWithAFault(data, size);
    return 0;
}
