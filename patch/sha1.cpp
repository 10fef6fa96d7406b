// SPDX-License-Identifier: MIT
#include "patch/sha1.h"

namespace d88patch {

namespace {

// Computes SHA-1 in one pass over a buffer. Sha1 feeds whole 64-byte blocks to Block, which folds
// each into the five-word state h, then one or two padded blocks; Sha1Hex turns the digest into
// text. Rotate needs n from 1 to 31, since a shift by 32 is undefined.
std::uint32_t Rotate(std::uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Reads exactly 64 bytes and updates h in place, so blocks must come in message order.
void Block(std::uint32_t h[5], const std::uint8_t* block)
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        // Assembled big-endian by shifts, so host byte order and the alignment of block don't
        // matter.
        w[i] = static_cast<std::uint32_t>(block[4 * i]) << 24 |
               static_cast<std::uint32_t>(block[4 * i + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * i + 2]) << 8 |
               static_cast<std::uint32_t>(block[4 * i + 3]);
    }
    for (int i = 16; i < 80; ++i) {
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f = 0;
        std::uint32_t k = 0;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const std::uint32_t t = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = t;
    }
    // Adds to the old state instead of replacing it, which chains this block to those before it.
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

}  // namespace

void Sha1(const std::uint8_t* bytes, std::size_t count, std::uint8_t digest[kSha1Bytes])
{
    std::uint32_t h[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    std::size_t at = 0;
    // at never passes count, so the unsigned difference cannot wrap; a count of 0 skips the loop.
    for (; count - at >= 64; at += 64) {
        Block(h, bytes + at);
    }
    // The last bytes, the 0x80 that ends them and the length in bits, in one block or two.
    std::uint8_t tail[128] = {};
    const std::size_t left = count - at;
    for (std::size_t i = 0; i < left; ++i) {
        tail[i] = bytes[at + i];
    }
    tail[left] = 0x80;
    // The 0x80 and 8 length bytes must fit: 55 left fills 64 exactly, 56 needs a second block.
    const std::size_t blocks = left < 56 ? 1 : 2;
    const std::uint64_t bits = static_cast<std::uint64_t>(count) * 8;
    for (int i = 0; i < 8; ++i) {
        // Big-endian, lowest byte last: for 3 bytes, tail[63] is 24.
        tail[blocks * 64 - 1 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bits >> (8 * i));
    }
    for (std::size_t b = 0; b < blocks; ++b) {
        Block(h, tail + 64 * b);
    }
    for (int i = 0; i < 5; ++i) {
        for (int k = 0; k < 4; ++k) {
            digest[4 * i + k] = static_cast<std::uint8_t>(h[i] >> (24 - 8 * k));
        }
    }
}

void Sha1Hex(const std::uint8_t* bytes, std::size_t count, char text[2 * kSha1Bytes + 1])
{
    static const char kHex[] = "0123456789abcdef";
    std::uint8_t digest[kSha1Bytes];
    Sha1(bytes, count, digest);
    for (std::size_t i = 0; i < kSha1Bytes; ++i) {
        text[2 * i] = kHex[digest[i] >> 4];
        text[2 * i + 1] = kHex[digest[i] & 15];
    }
    // text needs room for 41 characters, this NUL included.
    text[2 * kSha1Bytes] = '\0';
}

}  // namespace d88patch
