// SPDX-License-Identifier: MIT
#include "hash/hash.h"

#include <cstring>

namespace d88hash {

namespace {

// Computes CRC-32, MD5 and SHA-1 over data that arrives in pieces. The CRC side rests on two
// tables built at compile time: kCrc takes eight bytes a step, and kShift moves a register over a
// run of zeros without walking it. Md5 and Sha1 share Feed and Pad, which take the block function
// as a parameter; Update carries up to 63 bytes from call to call in `block`, and Finish pads that
// remainder and writes out the state. Finish does not reset the object, so each one serves a
// single message.
constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;

// Eight tables of 256 entries: table[k][b] is the CRC of byte b followed by k zero
// bytes, so that eight bytes are taken in one step.
struct CrcTables {
    std::uint32_t t[8][256];
    constexpr CrcTables() : t()
    {
        for (std::uint32_t b = 0; b < 256; ++b) {
            std::uint32_t c = b;
            for (int k = 0; k < 8; ++k) {
                // In the reflected form a right shift multiplies by x; a 1 that falls out at the
                // bottom is reduced by the polynomial.
                c = (c & 1) != 0 ? (c >> 1) ^ kCrcPolynomial : c >> 1;
            }
            t[0][b] = c;
        }
        // A second pass, because the low byte of an entry can index any place in t[0], which must
        // be complete first.
        for (std::uint32_t b = 0; b < 256; ++b) {
            for (int k = 1; k < 8; ++k) {
                t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
            }
        }
    }
};
constexpr CrcTables kCrc;

// Multiplies two polynomials modulo the CRC's, in its reflected form.
std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product = 0;
    // Bit 31 stands for x^0, so the walk goes from the top bit down while b gains a factor x each
    // step. With a = 0x80000000, the polynomial 1, the result is b.
    for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
        if ((a & m) != 0) {
            product ^= b;
        }
        b = (b & 1) != 0 ? (b >> 1) ^ kCrcPolynomial : b >> 1;
    }
    return product;
}

// x to the power 8 * 2^k modulo the CRC's polynomial, for k = 0..63: the shift of a
// CRC over 2^k bytes.
struct ShiftTable {
    std::uint32_t power[64];
    constexpr ShiftTable() : power()
    {
        std::uint32_t p = 1u << 23;  // x^8, reflected
        for (int k = 0; k < 64; ++k) {
            power[k] = p;
            // Squared, inline: constexpr needs no call to a non-constexpr function.
            std::uint32_t product = 0;
            // The loop of MultiplyModulo with p as both factors: p stays whole for the bit tests
            // while b is shifted. Squaring doubles the exponent, which takes power[k] to power[k +
            // 1].
            std::uint32_t b = p;
            for (std::uint32_t m = 1u << 31; m != 0; m >>= 1) {
                if ((p & m) != 0) {
                    product ^= b;
                }
                b = (b & 1) != 0 ? (b >> 1) ^ kCrcPolynomial : b >> 1;
            }
            p = product;
        }
    }
};
constexpr ShiftTable kShift;

// The CRC register (not inverted) moved over `count` zero bytes.
std::uint32_t ShiftOverZeros(std::uint32_t crc, std::uint64_t count)
{
    // One multiplication for each 1 bit of the count: 5 is binary 101, so power[0] and power[2]
    // move the register over 1 + 4 bytes. A count of 0 leaves it as it is.
    for (int k = 0; count != 0; ++k, count >>= 1) {
        if ((count & 1) != 0) {
            crc = MultiplyModulo(kShift.power[k], crc);
        }
    }
    return crc;
}

// `bits` must be 1 to 31: with 0 the right shift would be by 32, which is undefined.
inline std::uint32_t RotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

inline std::uint32_t LoadLittle(const std::uint8_t* p)
{
    // Built from single bytes, so neither the alignment of p nor the host's byte order matters.
    // The casts come before the shifts, since a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::uint32_t LoadBig(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

constexpr std::uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};
// Four rotations for each round, used in turn: step 21 is in round 1 with 21 % 4 = 1, so it takes
// entry 5, a rotation by 9.
constexpr int kMd5Shifts[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

void Md5Block(std::uint32_t state[4], const std::uint8_t* block)
{
    std::uint32_t m[16];
    for (int i = 0; i < 16; ++i) {
        m[i] = LoadLittle(block + 4 * i);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        const int round = i / 16;
        if (round == 0) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (round == 1) {
            f = (d & b) | (~d & c);
            // Each round reads all 16 words once, in its own order: steps 16, 17 and 18 take words
            // 1, 6 and 11.
            g = (5 * i + 1) % 16;
        } else if (round == 2) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        // The old d is kept until the end because the new b still needs the old a.
        const std::uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kMd5Sines[i] + m[g], kMd5Shifts[round * 4 + i % 4]);
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Sha1Block(std::uint32_t state[5], const std::uint8_t* block)
{
    std::uint32_t w[80];
    for (int i = 0; i < 16; ++i) {
        w[i] = LoadBig(block + 4 * i);
    }
    for (int i = 16; i < 80; ++i) {
        // Each later word mixes four earlier ones, so the order must be ascending: w[16] comes
        // from w[13], w[8], w[2] and w[0].
        w[i] = RotateLeft(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    }
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            // The majority of the three bits at each position.
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t t = RotateLeft(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// Feeds whole blocks to `compress` and keeps the rest in `block`.
template <typename State, typename Compress>
void Feed(State* state, std::uint64_t& length, std::uint8_t* block, const void* data,
          std::size_t size, Compress compress)
{
    // Nothing to feed: an empty file's bytes may be no pointer at all.
    if (size == 0) {
        return;
    }
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    // The number of bytes waiting in `block` is not stored but follows from the length, so it must
    // be taken before the length grows.
    std::size_t held = static_cast<std::size_t>(length % 64);
    length += size;
    if (held != 0) {
        // With 60 bytes held and 10 new ones, 4 fill the block, it is compressed, and the other 6
        // go to the start of `block` below.
        const std::size_t take = size < 64 - held ? size : 64 - held;
        std::memcpy(block + held, p, take);
        p += take;
        size -= take;
        held += take;
        if (held < 64) {
            return;
        }
        compress(state, block);
    }
    // Whole blocks are compressed straight from the caller's memory, without a copy.
    for (; size >= 64; p += 64, size -= 64) {
        compress(state, p);
    }
    std::memcpy(block, p, size);
}

// The closing padding: 0x80, zeros, and the length in bits in the last 8 bytes, in
// the byte order that `big` names.
template <typename State, typename Compress>
void Pad(State* state, std::uint64_t length, std::uint8_t* block, bool big, Compress compress)
{
    std::size_t held = static_cast<std::size_t>(length % 64);
    // At most 63 bytes are held between calls, so the 0x80 byte has room.
    block[held++] = 0x80;
    // The length needs bytes 56 to 63. A remainder of 55 bytes becomes 56 and fits in one block;
    // one of 56 becomes 57 and takes a second block.
    if (held > 56) {
        std::memset(block + held, 0, 64 - held);
        compress(state, block);
        held = 0;
    }
    std::memset(block + held, 0, 56 - held);
    const std::uint64_t bits = length * 8;
    for (int i = 0; i < 8; ++i) {
        block[56 + i] = static_cast<std::uint8_t>(bits >> (big ? 56 - 8 * i : 8 * i));
    }
    compress(state, block);
}

}  // namespace

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size)
{
    const std::uint8_t* p = static_cast<const std::uint8_t*>(data);
    // Inverted on entry and again on return, so one call's result can be passed as the next call's
    // `crc`.
    std::uint32_t c = ~crc;
    for (; size >= 8; p += 8, size -= 8) {
        // The register covers only the first four of the eight bytes. The first byte has seven
        // more behind it and so uses table 7, the last uses table 0.
        const std::uint32_t low = c ^ LoadLittle(p);
        const std::uint32_t high = LoadLittle(p + 4);
        c = kCrc.t[7][low & 0xFF] ^ kCrc.t[6][(low >> 8) & 0xFF] ^ kCrc.t[5][(low >> 16) & 0xFF] ^
            kCrc.t[4][low >> 24] ^ kCrc.t[3][high & 0xFF] ^ kCrc.t[2][(high >> 8) & 0xFF] ^
            kCrc.t[1][(high >> 16) & 0xFF] ^ kCrc.t[0][high >> 24];
    }
    for (; size > 0; ++p, --size) {
        c = (c >> 8) ^ kCrc.t[0][(c ^ *p) & 0xFF];
    }
    return ~c;
}

std::uint32_t Crc32Combine(std::uint32_t crcA, std::uint32_t crcB, std::uint64_t lengthB)
{
    // No inversion is needed here: the all-ones start and end values of the two CRCs cancel out.
    // `lengthB` must be B's exact length in bytes, or the shift is wrong.
    return ShiftOverZeros(crcA, lengthB) ^ crcB;
}

std::uint32_t Crc32Zeros(std::uint32_t crc, std::uint64_t count)
{
    // The register runs inverted: zeros move ~crc, and the CRC of the zeros alone
    // (from an all-ones register) is folded in by the combination.
    return ~ShiftOverZeros(~crc, count);
}

Md5::Md5() : state{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}, length(0), block() {}

void Md5::Update(const void* data, std::size_t size)
{
    Feed(state, length, block, data, size, Md5Block);
}

void Md5::Finish(std::uint8_t digest[16])
{
    Pad(state, length, block, false, Md5Block);
    for (int i = 0; i < 16; ++i) {
        // MD5 writes each word low byte first: digest[5] is bits 8 to 15 of state[1].
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (8 * (i % 4)));
    }
}

Sha1::Sha1() : state{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0}, length(0), block()
{
}

void Sha1::Update(const void* data, std::size_t size)
{
    Feed(state, length, block, data, size, Sha1Block);
}

void Sha1::Finish(std::uint8_t digest[20])
{
    Pad(state, length, block, true, Sha1Block);
    for (int i = 0; i < 20; ++i) {
        // SHA-1 writes each word high byte first: digest[5] is bits 16 to 23 of state[1].
        digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
}

void ToHex(const std::uint8_t* bytes, std::size_t size, char* text)
{
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < size; ++i) {
        // The high half comes first, so 0x3F gives "3f".
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    text[2 * size] = '\0';
}

}  // namespace d88hash
