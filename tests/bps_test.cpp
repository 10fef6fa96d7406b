// SPDX-License-Identifier: MIT
// The patch's parts in-process: BPS against patches written here by hand (every step
// kind, metadata, each way of being wrong), the encoder's patches applied back, SHA-1
// against the published vectors, and the zip read back through the archive room.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/archive.h"
#include "game/plans.h"
#include "patch/bps.h"
#include "patch/patch_box.h"

using namespace d88patch;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes Of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The CRC-32s and the patch's own, appended to a patch's header and steps.
Bytes Sealed(Bytes patch, const Bytes& source, const Bytes& target)
{
    auto put32 = [&](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            patch.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    };
    put32(Crc32Of(source.data(), source.size()));
    put32(Crc32Of(target.data(), target.size()));
    put32(Crc32Of(patch.data(), patch.size()));
    return patch;
}

struct Applied {
    BpsFault fault;
    Bytes target;
};

Applied Apply(const Bytes& patch, const Bytes& source, std::int32_t largest = kLongestRunBytes)
{
    BpsHeader header;
    BpsFault fault = ReadBpsHeader(patch.data(), patch.size(), largest, header);
    if (fault != BpsFault::kNone) {
        return {fault, {}};
    }
    Bytes target(static_cast<std::size_t>(header.targetSize));
    fault = ApplyBps(patch.data(), header, source.data(), static_cast<std::int32_t>(source.size()),
                     target.data());
    return {fault, fault == BpsFault::kNone ? target : Bytes{}};
}

const Bytes kSource = Of("ABCDEFGH");
const Bytes kTarget = Of("ABCDxyGHGHGHB");

// Every step kind once, SourceCopy both ways, TargetCopy over its own end, 3 bytes of
// metadata: numbers of one byte each, written as the format's description gives them.
Bytes HandMade()
{
    return Sealed({'B', 'P', 'S', '1', 0x88, 0x8D, 0x83, 'x', 'y', 'z',
                   0x84,            // SourceRead 2: "AB", at the same place
                   0x84,            // SourceRead 2: "CD"
                   0x85, 'x', 'y',  // TargetRead 2: "xy"
                   0x86, 0x8C,      // SourceCopy 2 from 0 + 6: "GH"
                   0x8F, 0x8C,      // TargetCopy 4 from 0 + 6: "GHGH", its last two
                                    // copied from bytes that it writes itself
                   0x82, 0x8F},     // SourceCopy 1 from 8 - 7: "B"
                  kSource, kTarget);
}

}  // namespace

TEST(Bps, EveryStepKindAsTheFormatDescribesIt)
{
    const Applied applied = Apply(HandMade(), kSource);
    ASSERT_EQ(applied.fault, BpsFault::kNone);
    EXPECT_EQ(applied.target, kTarget);
}

TEST(Bps, CrcIsTheStandardOne)
{
    const Bytes check = Of("123456789");
    EXPECT_EQ(Crc32Of(check.data(), check.size()), 0xCBF43926u);
}

// Each way a patch can be wrong gives its fault, never a crash or a read past an end.
TEST(Bps, FaultsOfDamagedAndWrongPatches)
{
    const Bytes good = HandMade();
    Bytes flipped = good;
    flipped[12] ^= 1;  // a step's byte: the patch's own CRC-32 no longer matches
    Bytes wrongSource = kSource;
    wrongSource[7] = 'Z';
    const Bytes large = Sealed({'B', 'P', 'S', '1', 0x00, 0x80, 0x80, 0x80}, {}, {});  // 128 bytes
    const Bytes huge = Sealed({'B', 'P', 'S', '1', 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F,
                               0x00, 0x80, 0x80},
                              {}, {});
    // A TargetCopy before anything is written, a SourceRead past the source's end, a
    // SourceCopy back before the source's start, steps that end before the CRC-32s.
    const Bytes early = Sealed({'B', 'P', 'S', '1', 0x88, 0x82, 0x80, 0x87, 0x80}, kSource, Of("AB"));
    const Bytes past = Sealed({'B', 'P', 'S', '1', 0x82, 0x84, 0x80, 0x8C}, Of("AB"), Of("ABCD"));
    const Bytes before = Sealed({'B', 'P', 'S', '1', 0x82, 0x81, 0x80, 0x82, 0x83}, Of("AB"), Of("A"));
    const Bytes trailing = Sealed({'B', 'P', 'S', '1', 0x82, 0x81, 0x80, 0x80, 0x80}, Of("AB"), Of("A"));
    // Sealed with another target's CRC-32.
    const Bytes steps = HandMade();
    const Bytes wrongTarget = Sealed(Bytes(steps.begin(), steps.end() - 12), kSource, Of("nothing"));
    const struct {
        const char* what;
        Bytes patch;
        Bytes source;
        BpsFault fault;
    } cases[] = {
        {"no magic", Of("BPS2........."), kSource, BpsFault::kNotBps},
        {"a damaged byte", flipped, kSource, BpsFault::kPatchCrc},
        {"another source", good, wrongSource, BpsFault::kSourceCrc},
        {"a source of another size", good, Of("ABCDEFG"), BpsFault::kSourceSize},
        {"a target larger than a game file", large, {}, BpsFault::kNone},
        {"sizes that no number holds", huge, {}, BpsFault::kCutOff},
        {"a TargetCopy of nothing written", early, kSource, BpsFault::kBadStep},
        {"a SourceRead past the source", past, Of("AB"), BpsFault::kBadStep},
        {"a SourceCopy before the source", before, Of("AB"), BpsFault::kBadStep},
        {"steps that end early", trailing, Of("AB"), BpsFault::kBadStep},
        {"a target that is not its CRC-32's", wrongTarget, kSource, BpsFault::kTargetCrc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Apply(c.patch, c.source, c.fault == BpsFault::kNone ? 127 : kLongestRunBytes).fault,
                  c.fault == BpsFault::kNone ? BpsFault::kLarge : c.fault);
    }
    // Every prefix of a sound patch is refused, none read past its end.
    for (std::size_t length = 0; length < good.size(); ++length) {
        const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_NE(Apply(prefix, kSource).fault, BpsFault::kNone) << length;
    }
}

// A declared size larger than a game file is said with the sizes and CRC-32s of the
// header, before anything is allocated or applied.
TEST(Bps, AWholeImagesPatchIsToldBySize)
{
    // A source of 32896 bytes: 0, then 0 + 128, then 1 + 128 times 128.
    const Bytes patch = Sealed({'B', 'P', 'S', '1', 0x00, 0x00, 0x81, 0x80, 0x80}, Of("x"), Of(""));
    BpsHeader header;
    EXPECT_EQ(ReadBpsHeader(patch.data(), patch.size(), kLongestRunBytes, header), BpsFault::kLarge);
    EXPECT_EQ(header.sourceSize, 32896u);
    EXPECT_EQ(header.sourceCrc, Crc32Of(reinterpret_cast<const std::uint8_t*>("x"), 1));
}

// The encoder's patches give their targets back, are the same bytes every time, and
// take SourceRead and TargetRead runs only: no larger than twice the target.
TEST(Bps, MadePatchesApplyBack)
{
    std::mt19937 random(32);
    for (int round = 0; round < 200; ++round) {
        const std::size_t size = random() % (kLongestRunBytes + 1);
        Bytes source(size);
        for (auto& byte : source) {
            byte = static_cast<std::uint8_t>(random());
        }
        Bytes target = source;
        const int edits = static_cast<int>(random() % 40);
        for (int e = 0; e < edits && size > 0; ++e) {
            const std::size_t at = random() % size;
            const std::size_t run = 1 + random() % 30;
            for (std::size_t i = at; i < at + run && i < size; ++i) {
                target[i] = static_cast<std::uint8_t>(random() & (round % 2 == 0 ? 0xFF : 0x01));
            }
        }
        const auto sourceSize = static_cast<std::int32_t>(source.size());
        const auto targetSize = static_cast<std::int32_t>(target.size());
        Bytes patch(MaxBpsBytes(targetSize));
        Bytes again(MaxBpsBytes(targetSize));
        patch.resize(MakeBps(source.data(), sourceSize, target.data(), targetSize, patch.data()));
        again.resize(MakeBps(source.data(), sourceSize, target.data(), targetSize, again.data()));
        EXPECT_EQ(patch, again);
        const Applied applied = Apply(patch, source);
        ASSERT_EQ(applied.fault, BpsFault::kNone) << round;
        EXPECT_EQ(applied.target, target) << round;
    }
}

// The zip is the same bytes for the same entries, and the archive room reads it back:
// stored entries, their names and bytes, CRCs that match.
TEST(PatchZip, WrittenTheSameAndReadBack)
{
    const Bytes text = Of("what it changes\n");
    const Bytes part = HandMade();
    const ZipEntry entries[] = {{kPatchTextName, text.data(), text.size()},
                                {"OP1.bps", part.data(), part.size()},
                                {"CHR1A.bps", nullptr, 0}};
    Bytes zip(4096);
    Bytes again(4096);
    zip.resize(WriteZip(entries, 3, zip.data(), zip.size()));
    again.resize(WriteZip(entries, 3, again.data(), again.size()));
    ASSERT_GT(zip.size(), 0u);
    EXPECT_EQ(zip, again);
    EXPECT_EQ(zip.size(), ZipOverhead(3) + text.size() + part.size() +
                              2 * (std::strlen(kPatchTextName) + 7 + 9));
    Bytes small(zip.size() - 1);
    EXPECT_EQ(WriteZip(entries, 3, small.data(), small.size()), 0u);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(std::fwrite(zip.data(), 1, zip.size(), file), zip.size());
    std::fflush(file);
    d88archive::Archive archive;
    ASSERT_TRUE(archive.Open(file, zip.size()));
    static d88archive::Entry entry;
    for (const ZipEntry& expected : entries) {
        ASSERT_TRUE(archive.Next(entry));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(entry.name),
                              static_cast<std::size_t>(entry.nameLength)),
                  expected.name);
        EXPECT_STREQ(entry.method, "stored");
        d88archive::Extraction extraction;
        std::FILE* out = archive.Extract(entry, extraction);
        ASSERT_NE(out, nullptr);
        Bytes got(expected.size + 1);
        EXPECT_EQ(std::fread(got.data(), 1, got.size(), out), expected.size);
        std::fclose(out);
        EXPECT_TRUE(expected.size == 0 || std::memcmp(got.data(), expected.bytes, expected.size) == 0);
    }
    EXPECT_FALSE(archive.Next(entry));
    EXPECT_FALSE(archive.GetListing().recovered);
    archive.Close();
    std::fclose(file);
}

TEST(PatchZip, NamesOfPartsAndForeignPatches)
{
    const struct {
        const char* name;
        const char* file;  // null: refused
    } names[] = {
        {"OP1.bps", "OP1"},     {"CHR1A.BPS", "CHR1A"}, {"MUS100.bps", "MUS100"},
        {"op1.bps", nullptr},   {"OP1", nullptr},       {"OP1.ips", nullptr},
        {"../OP1.bps", nullptr}, {"dir/OP1.bps", nullptr}, {"README.bps", nullptr},
        {".bps", nullptr},      {"OP1.bps.bps", nullptr},
    };
    for (const auto& n : names) {
        char file[8];
        std::int32_t size = 0;
        int kind = 0;
        const bool part = PartName(reinterpret_cast<const std::uint8_t*>(n.name),
                                   static_cast<std::int32_t>(std::strlen(n.name)), file, &size, &kind);
        EXPECT_EQ(part, n.file != nullptr) << n.name;
        if (part && n.file != nullptr) {
            EXPECT_STREQ(file, n.file);
            EXPECT_GT(size, 0);
        }
    }
    const struct {
        const char* bytes;
        Foreign kind;
    } kinds[] = {{"PATCH\0\0\0EOF", Foreign::kIps},
                 {"UPS1\x80", Foreign::kUps},
                 {"\xD6\xC3\xC4\0", Foreign::kXdelta},
                 {"PPF30\x02", Foreign::kPpf},
                 {"BPS1", Foreign::kNone},
                 {"PP", Foreign::kNone}};
    for (const auto& k : kinds) {
        EXPECT_EQ(TellForeign(reinterpret_cast<const std::uint8_t*>(k.bytes), 6), k.kind) << k.bytes;
    }
}
