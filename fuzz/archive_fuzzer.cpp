// SPDX-License-Identifier: MIT
// Fuzz target for the archive intake: the whole input is the file. It is told by its
// first bytes, opened as an archive where it is one, listed, and every readable entry
// is extracted and read back; each extraction must hand out exactly the bytes it counted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "archive/archive.h"

namespace {

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "archive_fuzzer: %s\n", what);
        std::abort();
    }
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
    return 0;
}
