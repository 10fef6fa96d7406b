// SPDX-License-Identifier: MIT
// The checksums against the published test vectors, against the system's sha1sum and
// md5sum on files, fed whole and in pieces of every size, and the CRC's combination.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "hash/hash.h"
#include "tests/support.h"

namespace {

using testing_support::RunProgram;
using testing_support::ScratchDir;

// Hashes the data with one Update when piece is 0, else with one Update for each run of up to
// piece bytes, and gives the digest as hex text. Empty data with a piece size makes no Update call
// at all, so Finish must then give the empty message's digest from a fresh state.
std::string Md5Hex(const void* data, std::size_t size, std::size_t piece = 0)
{
    d88hash::Md5 md5;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (piece == 0) {
        md5.Update(p, size);
    } else {
        for (std::size_t at = 0; at < size; at += piece) {
            // The last run is cut to what is left: 10 bytes in pieces of 3 go in as 3, 3, 3 and 1.
            md5.Update(p + at, size - at < piece ? size - at : piece);
        }
    }
    std::uint8_t digest[16];
    md5.Finish(digest);
    // Two hex digits for each of the 16 bytes, and a terminating null, which the conversion to
    // std::string on return needs.
    char text[33];
    d88hash::ToHex(digest, 16, text);
    return text;
}

// Works as Md5Hex does, with a digest of 20 bytes and so 40 digits and the null.
std::string Sha1Hex(const void* data, std::size_t size, std::size_t piece = 0)
{
    d88hash::Sha1 sha1;
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (piece == 0) {
        sha1.Update(p, size);
    } else {
        for (std::size_t at = 0; at < size; at += piece) {
            sha1.Update(p + at, size - at < piece ? size - at : piece);
        }
    }
    std::uint8_t digest[20];
    sha1.Finish(digest);
    char text[41];
    d88hash::ToHex(digest, 20, text);
    return text;
}

TEST(Hash, PublishedVectors)
{
    struct Case {
        std::string text;
        std::uint32_t crc;
        const char* md5;
        const char* sha1;
    };
    const std::string million(1000000, 'a');
    const Case cases[] = {
        {"", 0x00000000, "d41d8cd98f00b204e9800998ecf8427e",
         "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"a", 0xe8b7be43, "0cc175b9c0f1b6a831c399e269772661",
         "86f7e437faa5a7fce15d1ddcb9eaeaea377667b8"},
        {"abc", 0x352441c2, "900150983cd24fb0d6963f7d28e17f72",
         "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"123456789", 0xcbf43926, "25f9e794323b453885f5181f1b624d0b",
         "f7c3bc1d808e04732adf679965ccc34ca7ae3441"},
        {"message digest", 0x20159d7f, "f96b697d7cb7938d525a2f31aaf161d0",
         "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 0x171a3f5f,
         "8215ef0796a20bcaaae116d3876c664a", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         0x7ca94a72, "57edf4a22be3c955ac49da2e2107b67a",
         "50abf5706a150990a08b2c5ea40fa0e585554732"},
        {million, 0xdc25bfbc, "7707d6ae4e027c70eea2a935c2296f21",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
    };
    // 55, 56 and 64 bytes: SHA-1's length in the last block, or in one of its own.
    const struct {
        // Padding takes a byte of 0x80 and 8 bytes of length: 55 + 1 + 8 fills one block of 64
        // exactly, 56 spills into a second, and 64 leaves the padding a whole block to itself.
        std::size_t size;
        const char* sha1;
    } edges[] = {
        {55, "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {56, "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {64, "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
    };
    for (const auto& e : edges) {
        const std::string text(e.size, 'a');
        EXPECT_EQ(Sha1Hex(text.data(), text.size()), e.sha1) << e.size;
    }
    for (const Case& c : cases) {
        // Cut to 20 characters so that a failure does not print the million-letter text.
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(d88hash::Crc32(0, c.text.data(), c.text.size()), c.crc);
        EXPECT_EQ(Md5Hex(c.text.data(), c.text.size()), c.md5);
        EXPECT_EQ(Sha1Hex(c.text.data(), c.text.size()), c.sha1);
        // In pieces that cross the 64-byte blocks anywhere, the same digests.
        for (std::size_t piece : {1u, 3u, 55u, 63u, 64u, 65u}) {
            // Pieces of 63 and 65 move the block boundary by one byte at each call, so a partly
            // filled buffer is met at many fill levels in the longer texts.
            EXPECT_EQ(Md5Hex(c.text.data(), c.text.size(), piece), c.md5);
            EXPECT_EQ(Sha1Hex(c.text.data(), c.text.size(), piece), c.sha1);
        }
    }
}

// The CRC of A then B from the two CRCs, and of zeros behind data, for lengths around
// the powers of two that the combination is built from.
TEST(Hash, CrcCombinesWithoutTheData)
{
    std::vector<std::uint8_t> bytes(70000);
    std::uint32_t seed = 1;
    for (std::uint8_t& b : bytes) {
        // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same bytes on every
        // run.
        seed = seed * 1103515245 + 12345;
        // The low bits of such a generator repeat after very short periods, so the byte is taken
        // from bit 16 up.
        b = static_cast<std::uint8_t>(seed >> 16);
    }
    // Splits of 0 and 70000 leave one side empty, whose CRC is 0.
    for (std::size_t split : {0u, 1u, 16u, 688u, 4095u, 4096u, 65537u, 70000u}) {
        const std::uint32_t a = d88hash::Crc32(0, bytes.data(), split);
        const std::uint32_t b = d88hash::Crc32(0, bytes.data() + split, bytes.size() - split);
        EXPECT_EQ(d88hash::Crc32Combine(a, b, bytes.size() - split),
                  d88hash::Crc32(0, bytes.data(), bytes.size()))
            << split;
        // The first argument carries on an earlier CRC, so feeding B after A must match the whole
        // too.
        EXPECT_EQ(d88hash::Crc32(a, bytes.data() + split, bytes.size() - split),
                  d88hash::Crc32(0, bytes.data(), bytes.size()));
    }
    for (std::size_t zeros : {0u, 1u, 7u, 256u, 5000u}) {
        std::vector<std::uint8_t> padded(bytes.begin(), bytes.begin() + 1000);
        padded.resize(1000 + zeros, 0);
        // The count of zeros is all that is passed; 0 of them must leave the CRC as it was.
        EXPECT_EQ(d88hash::Crc32Zeros(d88hash::Crc32(0, bytes.data(), 1000), zeros),
                  d88hash::Crc32(0, padded.data(), padded.size()))
            << zeros;
    }
}

// The system's own tools agree on files of sizes around the block and padding edges.
TEST(Hash, AgreesWithTheSystemsTools)
{
    ScratchDir dir;
    // 119 and 120 are 64 + 55 and 64 + 56: the same padding edge, one block later.
    for (std::size_t size : {0u, 55u, 56u, 64u, 119u, 120u, 348848u}) {
        std::vector<std::uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            // i * 7 alone would repeat every 256 bytes; i / 251 shifts the pattern, so byte 256 is
            // 1 where byte 0 is 0.
            bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
        }
        const std::string path = dir / ("f" + std::to_string(size));
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // An empty vector's data() may be null, so nothing is written for size 0.
        ASSERT_EQ(size == 0 ? 0 : std::fwrite(bytes.data(), 1, size, file), size);
        // Closing flushes the bytes, which must be on file before the tool reads them.
        ASSERT_EQ(std::fclose(file), 0);
        const struct {
            const char* tool;
            std::string ours;
        } tools[] = {{"sha1sum", Sha1Hex(bytes.data(), size)},
                     {"md5sum", Md5Hex(bytes.data(), size)}};
        for (const auto& t : tools) {
            const testing_support::RunResult run =
                RunProgram("/bin/sh", {"sh", "-c", std::string(t.tool) + " f" + std::to_string(size)},
                           dir.path());
            // A shell that finds no such command exits with 127. The skip leaves the whole test,
            // so later sizes and tools are not tried either.
            if (run.status != 0) {
                GTEST_SKIP() << t.tool << " cannot be run here";
            }
            const std::string out(run.out.begin(), run.out.end());
            // The tools print the digest first and the file's name after it, so only the first 40
            // or 32 characters are compared.
            EXPECT_EQ(out.substr(0, t.ours.size()), t.ours) << t.tool << " " << size;
        }
    }
}

}  // namespace
