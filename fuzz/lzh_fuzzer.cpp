// SPDX-License-Identifier: MIT
// Fuzz target for the LZH decoder alone: byte 0 picks -lh5-, -lh6- or -lh7-, bytes 1 to
// 3 give the size to decode (up to 16 MiB), the rest is the compressed data. The decoder
// must end with a defined result, never give more than it was asked for, and never
// report success with fewer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "archive/codec.h"

namespace {

struct Count {
    std::uint64_t bytes = 0;
};

bool Counted(void* context, const std::uint8_t*, std::size_t count)
{
    static_cast<Count*>(context)->bytes += count;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace d88archive;
    if (size < 5) {
        return 0;
    }
    static const int kDictionaryBits[3] = {13, 15, 16};
    const int bits = kDictionaryBits[data[0] % 3];
    const std::uint64_t wanted = data[1] | data[2] << 8 | static_cast<std::uint64_t>(data[3]) << 16;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 4), size - 4, "rb");
    if (file == nullptr) {
        return 0;
    }
    static ByteSource source;
    static BitReader reader;
    static Window window;
    Count count;
    source.Start(file, 0, size - 4);
    reader.Start(source, true);
    window.Start(Counted, &count, ' ');
    const DecodeResult result = DecodeLzh(reader, window, bits, wanted);
    const bool flushed = window.Flush();
    if (!flushed || count.bytes > wanted ||
        (result == DecodeResult::kDone && count.bytes != wanted)) {
        std::fprintf(stderr, "lzh_fuzzer: %llu bytes of %llu\n",
                     static_cast<unsigned long long>(count.bytes),
                     static_cast<unsigned long long>(wanted));
        std::abort();
    }
    std::fclose(file);
    return 0;
}
