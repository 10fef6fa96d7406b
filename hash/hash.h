// SPDX-License-Identifier: MIT
// The checksums that lists of known-good dumps give for a file: CRC-32 (the zip and
// gzip one, reflected, polynomial 0xEDB88320), MD5 and SHA-1, each fed in pieces and
// finished once. Standard headers only; nothing is allocated.
#ifndef HASH_HASH_H
#define HASH_HASH_H

#include <cstddef>
#include <cstdint>

namespace d88hash {

// The CRC-32 of `size` bytes at `data` following `crc`, the CRC-32 of what came
// before (0 for none).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

// The CRC-32 of A followed by B, from A's CRC, B's CRC and B's length: the CRC of a
// header's variant and the data behind it without a second pass over the data.
std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB);

// The CRC-32 of `count` zero bytes following `crc`, without touching them.
std::uint32_t Crc32Zeros(std::uint32_t crc, std::uint64_t count);

struct Md5 {
    std::uint32_t state[4];
    std::uint64_t length;  // bytes fed so far
    std::uint8_t block[64];

    Md5();
    void Update(const void* data, std::size_t size);
    void Finish(std::uint8_t digest[16]);
};

struct Sha1 {
    std::uint32_t state[5];
    std::uint64_t length;
    std::uint8_t block[64];

    Sha1();
    void Update(const void* data, std::size_t size);
    void Finish(std::uint8_t digest[20]);
};

// `size` bytes as lower-case hexadecimal digits and a NUL, into `text` (2 * size + 1).
void ToHex(const std::uint8_t* bytes, std::size_t size, char* text);

}  // namespace d88hash

#endif
