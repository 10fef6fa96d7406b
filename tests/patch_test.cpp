// SPDX-License-Identifier: MIT
// End-to-end tests of d88patch: the real binaries (d88cut, d88put, d88patch) in scratch
// directories. A patch made from the sample and its edit applies to copies of other
// layouts, each result cutting to the edited files with every byte outside the files'
// sectors as the copy had it (worked out with the reader's walk and the game's file
// table, not with d88patch's code); each refusal says what is wrong and writes nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "console/entry_name.h"
#include "d88/d88image.h"
#include "imagegen/game_disks.h"
#include "imagegen/game_files.h"
#include "patch/bps.h"
#include "patch/patch_box.h"
#include "patch/patch_messages.h"
#include "tests/support.h"

using namespace testing_support;
using d88gen::Disk;

namespace {

RunResult RunCut(const std::vector<std::string>& args, const std::string& dir)
{
    return RunTool(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", args, dir);
}

RunResult RunPut(const std::vector<std::string>& args, const std::string& dir)
{
    return RunTool(EnvOr("D88PUT_BINARY", D88PUT_BINARY), "d88put", args, dir);
}

RunResult RunPatch(const std::vector<std::string>& args, const std::string& dir)
{
    return RunTool(EnvOr("D88PATCH_BINARY", D88PATCH_BINARY), "d88patch", args, dir);
}

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A message of up to three %s as a pipe gets it.
std::string Said(const Message& message, const std::string& first = "",
                 const std::string& second = "", const std::string& third = "")
{
    char text[1024];
    std::snprintf(text, sizeof text, message.shiftJis, first.c_str(), second.c_str(),
                  third.c_str());
    return text;
}

std::vector<Disk> SampleDisks()
{
    std::vector<Disk> disks;
    for (int kind = 1; kind <= 6; ++kind) {
        disks.push_back(d88gen::MakeGameDisk(kind));
    }
    return disks;
}

// The files that d88cut cuts from `image`, by name.
std::map<std::string, Bytes> CutFiles(const Bytes& image)
{
    ScratchDir dir;
    EXPECT_TRUE(d88gen::WriteBytes(dir / "image.d88", image));
    EXPECT_EQ(RunCut({"image.d88"}, dir.path()).status, 0);
    std::map<std::string, Bytes> files = ListFiles(dir.path());
    files.erase("image.d88");
    return files;
}

const d88gen::GameFile& RowOf(const std::string& name)
{
    for (const d88gen::GameFile& file : d88gen::kGameFiles) {
        if (name == file.name) {
            return file;
        }
    }
    ADD_FAILURE() << "no such file " << name;
    return d88gen::kGameFiles[0];
}

// The image offsets that the file's bytes are read from on any disk of the image.
std::set<std::uint64_t> PlacesOf(const std::string& path, const std::string& name)
{
    const d88gen::GameFile& row = RowOf(name);
    std::set<std::uint64_t> places;
    d88::Image image;
    if (!image.Open(path.c_str())) {
        return places;
    }
    for (int disk = 0; disk < image.GetDiskCount(); ++disk) {
        if (!image.SelectDisk(disk)) {
            continue;
        }
        image.SetSectorRange(1, 16);
        std::vector<std::uint8_t> run(static_cast<std::size_t>(row.offset + row.size));
        std::int32_t start = 0;
        image.WalkRun(row.track, row.c, row.h, row.r, 1, run.data(),
                      static_cast<std::int32_t>(run.size()), [&](const d88::Image::RunSector& s) {
                          for (std::int32_t p = 0; p < s.got; ++p) {
                              if (start + p >= row.offset) {
                                  places.insert(s.dataOffset + static_cast<std::uint64_t>(p));
                              }
                          }
                          start += s.wanted;
                      });
    }
    return places;
}

// The edits of the translator: three files of three disks.
const struct {
    const char* name;
    std::size_t at;
    const char* text;
} kEdits[] = {{"OP1", 100, "XYZ"}, {"CHR1A", 10, "HELLO"}, {"MUS100", 0, "Q"}};

std::uint32_t Le32(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

void SetLe32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// A disk whose header is 672 bytes: its track table of 160 entries, the tracks 16 bytes
// earlier, as older D88 writers made them.
Bytes WithShortHeader(const Bytes& disk)
{
    Bytes shorter(disk.begin(), disk.begin() + 672);
    shorter.insert(shorter.end(), disk.begin() + 688, disk.end());
    for (std::size_t entry = 0; entry < 160; ++entry) {
        const std::uint32_t offset = Le32(shorter, 0x20 + 4 * entry);
        if (offset != 0) {
            SetLe32(shorter, 0x20 + 4 * entry, offset - 16);
        }
    }
    SetLe32(shorter, 0x1C, static_cast<std::uint32_t>(shorter.size()));
    return shorter;
}

Bytes Join(const std::vector<Bytes>& disks)
{
    Bytes image;
    for (const Bytes& disk : disks) {
        image.insert(image.end(), disk.begin(), disk.end());
    }
    return image;
}

// The six copies of other layouts, each the sample's disks with one change.
struct Variant {
    const char* name;
    Bytes image;
};

std::vector<Variant> Variants()
{
    std::vector<Bytes> disks;
    for (const Disk& disk : SampleDisks()) {
        disks.push_back(d88gen::BuildDisk(disk));
    }
    std::vector<Variant> variants;
    std::vector<Bytes> d = disks;
    d[1] = WithShortHeader(d[1]);
    variants.push_back({"one disk with a 672-byte header", Join(d)});
    d = disks;
    d[2][0x1A] = 0x10;
    variants.push_back({"one disk write-protected", Join(d)});
    d = disks;
    for (int i = 0; i < 17; ++i) {
        d[3][static_cast<std::size_t>(i)] = i < 8 ? static_cast<std::uint8_t>("RENAMED!"[i]) : 0;
    }
    variants.push_back({"one disk renamed", Join(d)});
    d = disks;
    std::swap(d[1], d[3]);
    variants.push_back({"two disks in another order", Join(d)});
    Bytes padded = Join(disks);
    padded.insert(padded.end(), 256, 0);
    variants.push_back({"256 bytes of padding at the end", padded});
    return variants;
}

// The sample, the translator's edit of it made with d88cut and d88put, and the patch
// made from both, in one scratch folder.
struct Translation {
    ScratchDir dir;
    Bytes original = d88gen::BuildImage(SampleDisks());
    Bytes edited;
    Bytes patch;
    std::map<std::string, Bytes> editedFiles;

    Translation()
    {
        EXPECT_TRUE(d88gen::WriteBytes(dir / "game.d88", original));
        const std::string cut = dir / "cut";
        EXPECT_EQ(std::system(("mkdir '" + cut + "'").c_str()), 0);
        EXPECT_EQ(RunCut({"../game.d88"}, cut).status, 0);
        for (const auto& edit : kEdits) {
            Bytes bytes = ReadBytes(cut + "/" + edit.name);
            std::copy(edit.text, edit.text + std::strlen(edit.text), bytes.begin() + static_cast<std::ptrdiff_t>(edit.at));
            EXPECT_TRUE(d88gen::WriteBytes(cut + "/" + edit.name, bytes));
        }
        EXPECT_EQ(RunPut({"../game.d88", "../edited.d88"}, cut).status, 0);
        edited = ReadBytes(dir / "edited.d88");
        editedFiles = CutFiles(edited);
        const RunResult made = RunPatch({"--make", "patch.zip", "game.d88", "edited.d88"}, dir.path());
        EXPECT_EQ(made.status, 0) << AsString(made.err);
        EXPECT_EQ(AsString(made.out), AsString(PlatformText("part ... OP1 (3 bytes changed)\n"
                                                            "part ... CHR1A (5 bytes changed)\n"
                                                            "part ... MUS100 (1 bytes changed)\n")));
        patch = ReadBytes(dir / "patch.zip");
    }
};

// Every offset where two images differ lies in one of the edited files' sectors of
// `before`.
void ExpectOnlyFilesChanged(const std::string& beforePath, const Bytes& before, const Bytes& after)
{
    ASSERT_EQ(before.size(), after.size());
    std::set<std::uint64_t> places;
    for (const auto& edit : kEdits) {
        const std::set<std::uint64_t> of = PlacesOf(beforePath, edit.name);
        places.insert(of.begin(), of.end());
    }
    std::size_t differing = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (before[i] != after[i]) {
            ++differing;
            EXPECT_TRUE(places.count(i) == 1) << "byte " << i << " changed outside the files";
        }
    }
    EXPECT_EQ(differing, 3u + 5u + 1u);
}

}  // namespace

// The patch of three files applies to each copy of another layout, and to one in a
// zip: each result cuts to the edited files byte for byte, and differs from the copy
// only in those files' bytes. Applied once more, the result is told as already patched.
TEST(Patch, AppliesToEveryLayoutOfTheSameFiles)
{
    Translation translation;
    const ScratchDir& dir = translation.dir;
    for (const Variant& variant : Variants()) {
        SCOPED_TRACE(variant.name);
        ASSERT_TRUE(d88gen::WriteBytes(dir / "copy.d88", variant.image));
        std::remove((dir / "new.d88").c_str());
        const RunResult applied = RunPatch({"patch.zip", "copy.d88", "new.d88"}, dir.path());
        EXPECT_EQ(applied.status, 0) << AsString(applied.err);
        EXPECT_EQ(AsString(applied.out), AsString(PlatformText("patching ... OP1\n"
                                                               "patching ... CHR1A\n"
                                                               "patching ... MUS100\n")));
        const Bytes result = ReadBytes(dir / "new.d88");
        EXPECT_TRUE(CutFiles(result) == translation.editedFiles);
        ExpectOnlyFilesChanged(dir / "copy.d88", variant.image, result);

        const RunResult again = RunPatch({"patch.zip", "new.d88", "again.d88"}, dir.path());
        EXPECT_EQ(again.status, 0);
        EXPECT_NE(AsString(again.err).find(Said(kAlreadyPatchedMessage, "new.d88")), std::string::npos);
        EXPECT_TRUE(ReadBytes(dir / "again.d88") == result);

        const RunResult listed = RunPatch({"-n", "patch.zip", "copy.d88"}, dir.path());
        EXPECT_EQ(listed.status, 0);
        EXPECT_EQ(AsString(listed.out), AsString(PlatformText("would patch ... OP1 (3 bytes)\n"
                                                              "would patch ... CHR1A (5 bytes)\n"
                                                              "would patch ... MUS100 (1 bytes)\n")));

        // The copy in a zip and in an LZH archive: the same image comes out.
        const struct {
            const char* archive;
            const char* command;
        } archives[] = {{"copy.zip", "zip -q copy.zip copy.d88"},
                        {"copy.lzh", "jlha a2o5 copy.lzh copy.d88"}};
        for (const auto& archive : archives) {
            std::remove((dir / archive.archive).c_str());
            if (std::system(("cd '" + dir.path() + "' && " + archive.command + " >/dev/null 2>&1").c_str()) != 0) {
                continue;  // the archiver is not installed
            }
            const RunResult unpacked = RunPatch({"patch.zip", archive.archive, "unpacked.d88"}, dir.path());
            EXPECT_EQ(unpacked.status, 0) << archive.archive << AsString(unpacked.err);
            EXPECT_TRUE(ReadBytes(dir / "unpacked.d88") == result) << archive.archive;
        }
    }
}

// The same files give the same patch, byte for byte, from two images or from the
// folder's files by d88put's rules; the patch names what it changes and applies to; a
// part alone is a patch of its file.
TEST(Patch, MadeTheSameWayEachTime)
{
    Translation translation;
    const ScratchDir& dir = translation.dir;
    ASSERT_EQ(RunPatch({"--make", "again.zip", "game.d88", "edited.d88"}, dir.path()).status, 0);
    EXPECT_TRUE(ReadBytes(dir / "again.zip") == translation.patch);
    // The folder the translator edited in.
    const RunResult folder = RunPatch({"--make", "../folder.zip", "../game.d88"}, dir / "cut");
    EXPECT_EQ(folder.status, 0) << AsString(folder.err);
    EXPECT_TRUE(ReadBytes(dir / "folder.zip") == translation.patch);
    // The zip holds patch.txt first, then the parts in the plans' order.
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && mkdir parts && cd parts && unzip -q ../patch.zip 2>/dev/null || python3 -c \"import zipfile; zipfile.ZipFile('../patch.zip').extractall()\"").c_str()), 0);
    const std::map<std::string, Bytes> parts = ListFiles(dir / "parts");
    ASSERT_EQ(parts.size(), 4u);
    const std::string text = AsString(parts.at("patch.txt"));
    const std::map<std::string, Bytes> originalFiles = CutFiles(translation.original);
    for (const auto& edit : kEdits) {
        EXPECT_NE(text.find(edit.name), std::string::npos);
        const Bytes& source = originalFiles.at(edit.name);
        char crc[16];
        std::snprintf(crc, sizeof crc, "%08X", d88patch::Crc32Of(source.data(), source.size()));
        EXPECT_NE(text.find(crc), std::string::npos) << edit.name;
    }
    EXPECT_NE(text.find("3 bytes changed"), std::string::npos);
    EXPECT_NE(text.find("SHA-1 "), std::string::npos);
    // CHR1A.bps alone changes CHR1A alone.
    ASSERT_TRUE(d88gen::WriteBytes(dir / "CHR1A.bps", parts.at("CHR1A.bps")));
    ASSERT_EQ(RunPatch({"CHR1A.bps", "game.d88", "one.d88"}, dir.path()).status, 0);
    std::map<std::string, Bytes> expected = originalFiles;
    expected["CHR1A"] = translation.editedFiles.at("CHR1A");
    EXPECT_TRUE(CutFiles(ReadBytes(dir / "one.d88")) == expected);
}

// Each refusal: status 1, what is wrong on standard error, nothing written.
TEST(Patch, RefusalsSayWhatIsWrongAndWriteNothing)
{
    Translation translation;
    const ScratchDir& dir = translation.dir;
    const std::map<std::string, Bytes> files = CutFiles(translation.original);

    // A copy whose CHR1A is another; one whose CHR1A lacks a sector; one without the
    // first map disk.
    std::vector<Disk> disks = SampleDisks();
    d88gen::FindSector(disks[1], 2, 5)->data[7] ^= 0xFF;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "other.d88", d88gen::BuildImage(disks)));
    disks = SampleDisks();
    d88gen::RemoveSector(disks[1], 2, 5);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "missing.d88", d88gen::BuildImage(disks)));
    disks = SampleDisks();
    disks.erase(disks.begin() + 3);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "nomap.d88", d88gen::BuildImage(disks)));
    const Bytes otherChr = CutFiles(ReadBytes(dir / "other.d88")).at("CHR1A");
    const Bytes missingChr = CutFiles(ReadBytes(dir / "missing.d88")).at("CHR1A");
    const Bytes& chr = files.at("CHR1A");
    char expects[64];
    auto crcText = [&](const Bytes& bytes) {
        std::snprintf(expects, sizeof expects, "CRC-32 %08X, the patch expects %08X",
                      d88patch::Crc32Of(bytes.data(), bytes.size()),
                      d88patch::Crc32Of(chr.data(), chr.size()));
        return std::string(expects);
    };

    // Patches made here: parts that disagree on OP1 and OP2's shared bytes (OP1 byte
    // 2304 is OP2 byte 0), a part of no game file, a part of another size, a damaged
    // part, a cut-off zip, a patch of the whole image, and the other formats.
    auto bps = [](const Bytes& source, Bytes target) {
        Bytes out(d88patch::MaxBpsBytes(static_cast<std::int32_t>(target.size())));
        out.resize(d88patch::MakeBps(source.data(), static_cast<std::int32_t>(source.size()),
                                     target.data(), static_cast<std::int32_t>(target.size()),
                                     out.data()));
        return out;
    };
    auto zip = [&](const std::string& name, const std::vector<std::pair<std::string, Bytes>>& entries) {
        std::vector<d88patch::ZipEntry> list;
        for (const auto& [entry, bytes] : entries) {
            list.push_back({entry.c_str(), bytes.data(), bytes.size()});
        }
        Bytes out(1 << 20);
        out.resize(d88patch::WriteZip(list.data(), static_cast<int>(list.size()), out.data(), out.size()));
        EXPECT_TRUE(d88gen::WriteBytes(dir / name, out));
    };
    Bytes op1 = files.at("OP1");
    Bytes op2 = files.at("OP2");
    op1[2304] = 'A';
    op2[0] = 'B';
    zip("disagree.zip", {{"OP1.bps", bps(files.at("OP1"), op1)}, {"OP2.bps", bps(files.at("OP2"), op2)}});
    zip("readme.zip", {{"OP1.bps", bps(files.at("OP1"), op1)}, {"../README.bps", bps(op1, op1)}});
    zip("size.zip", {{"OP1.bps", bps(files.at("OP1"), Bytes(op1.begin(), op1.begin() + 100))}});
    // A byte of CHR1A.bps's data: behind its local header's name.
    Bytes damaged = translation.patch;
    const std::string zipText = AsString(damaged);
    damaged[zipText.find("CHR1A.bps") + 9 + 6] ^= 0x55;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "damaged.zip", damaged));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "cutoff.zip", Bytes(translation.patch.begin(), translation.patch.begin() + 200)));
    Bytes partBytes = bps(files.at("OP1"), op1);
    partBytes.resize(partBytes.size() - 3);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "OP1.bps", partBytes));
    const Bytes whole = bps(translation.original, translation.edited);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "whole.bps", whole));
    char wholeText[64];
    std::snprintf(wholeText, sizeof wholeText, "%zu bytes, CRC-32 %08X", translation.original.size(),
                  d88patch::Crc32Of(translation.original.data(), translation.original.size()));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "game.ips", ToBytes(std::string("PATCH\0\0\x10\0\x01XEOF", 13))));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "game.ups", ToBytes("UPS1\x80\x80")));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "game.xdelta", ToBytes("\xD6\xC3\xC4\x00\x00")));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "game.ppf", ToBytes("PPF30\x02")));

    const struct {
        const char* what;
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {"another CHR1A", {"patch.zip", "other.d88", "new.d88"},
         Said(kWrongSourceMessage, "CHR1A of other.d88", crcText(otherChr))},
        {"a CHR1A with a missing sector", {"patch.zip", "missing.d88", "new.d88"},
         Said(kWrongSourceMessage, "CHR1A of missing.d88", crcText(missingChr)) +
             Said(kWrongSourceSectorsMessage, "CHR1A", "d88info missing.d88")},
        {"a disk in no image", {"patch.zip", "nomap.d88", "new.d88"},
         // The disk's name as pipes get it, in Shift_JIS: the first map disk's.
         Said(kDiskInNoImageMessage, "MUS100",
              "\x83}\x83" "b\x83v\x83" "f\x83" "B\x83X\x83N1(Glassland)")},
        {"parts that disagree", {"disagree.zip", "game.d88", "new.d88"},
         Said(kPartsDisagreeMessage, "OP1, OP2: track 1 (C 0 H 1 R 10 N 1)")},
        {"a name that is no game file", {"readme.zip", "game.d88", "new.d88"},
         Said(kNotGameFileMessage, "readme.zip: ../README.bps")},
        {"a target of another size", {"size.zip", "game.d88", "new.d88"},
         Said(kWrongTargetSizeMessage, "size.zip: OP1.bps", "100 / 4096")},
        {"the new image is the image", {"patch.zip", "game.d88", "game.d88"},
         Said(kOutputIsInputMessage, "game.d88")},
        {"the new image is the patch", {"patch.zip", "game.d88", "patch.zip"},
         Said(kOutputIsInputMessage, "patch.zip")},
        {"a patch made over its original", {"--make", "game.d88", "game.d88", "edited.d88"},
         Said(kOutputIsInputMessage, "game.d88")},
        {"a damaged patch", {"damaged.zip", "game.d88", "new.d88"},
         Said(kDamagedPatchMessage, "damaged.zip: CHR1A.bps",
              DamagePhrase(d88archive::Damage::kCrc, kPipeReader))},
        {"a cut-off patch", {"cutoff.zip", "game.d88", "new.d88"}, ""},
        {"a cut-off part", {"OP1.bps", "game.d88", "new.d88"},
         Said(kDamagedPatchMessage, "OP1.bps", "its own CRC-32 does not match its bytes")},
        {"a patch of the whole image", {"whole.bps", "game.d88", "new.d88"},
         Said(kImagePatchMessage, "whole.bps", wholeText)},
        {"an IPS patch", {"game.ips", "game.d88", "new.d88"}, Said(kForeignPatchMessage, "game.ips", "IPS patch")},
        {"a UPS patch", {"game.ups", "game.d88", "new.d88"}, Said(kForeignPatchMessage, "game.ups", "UPS patch")},
        {"an xdelta patch", {"game.xdelta", "game.d88", "new.d88"},
         Said(kForeignPatchMessage, "game.xdelta", "xdelta (VCDIFF) patch")},
        {"a PPF patch", {"game.ppf", "game.d88", "new.d88"}, Said(kForeignPatchMessage, "game.ppf", "PPF patch")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes gameBefore = ReadBytes(dir / "game.d88");
        const RunResult result = RunPatch(c.args, dir.path());
        EXPECT_EQ(result.status, 1);
        EXPECT_TRUE(result.out.empty()) << AsString(result.out);
        EXPECT_FALSE(result.err.empty());
        EXPECT_NE(AsString(result.err).find(c.said), std::string::npos) << AsString(result.err);
        EXPECT_FALSE(std::ifstream(dir / "new.d88").good());
        std::remove((dir / "new.d88").c_str());
        EXPECT_TRUE(ReadBytes(dir / "game.d88") == gameBefore);
        EXPECT_TRUE(ReadBytes(dir / "patch.zip") == translation.patch);
    }
}

// Both ways with an independent BPS implementation (npm's bps, run by Node): it applies
// each part to the cut file, and a part that it builds, with SourceCopy and TargetCopy
// among its steps, is applied by d88patch.
TEST(Patch, InteroperatesWithAnotherBpsImplementation)
{
    const std::string node = D88CUT_TEST_NODE;
    const std::string module = std::string(D88CUT_SOURCE_DIR) + "/web/node_modules/bps/bps.js";
    if (node.empty() || !std::ifstream(module).good()) {
        GTEST_SKIP() << "needs Node and npm's bps (npm ci in web/)";
    }
    Translation translation;
    const ScratchDir& dir = translation.dir;
    const std::map<std::string, Bytes> originalFiles = CutFiles(translation.original);
    ASSERT_EQ(std::system(("cd '" + dir.path() + "' && mkdir parts source edited").c_str()), 0);
    ASSERT_EQ(std::system(("cd '" + dir.path() + "/parts' && python3 -c \"import zipfile; zipfile.ZipFile('../patch.zip').extractall()\"").c_str()), 0);
    std::string command = "'" + node + "' '" + std::string(D88CUT_SOURCE_DIR) + "/tests/bps_interop.mjs' '" + module + "' '" + dir.path() + "'";
    for (const auto& edit : kEdits) {
        ASSERT_TRUE(d88gen::WriteBytes(dir / ("source/" + std::string(edit.name)), originalFiles.at(edit.name)));
        ASSERT_TRUE(d88gen::WriteBytes(dir / ("edited/" + std::string(edit.name)), translation.editedFiles.at(edit.name)));
        command += std::string(" ") + edit.name;
    }
    const RunResult run = RunProgram("/bin/sh", {"sh", "-c", command}, dir.path());
    ASSERT_EQ(run.status, 0) << AsString(run.out) << AsString(run.err);
    const std::string said = AsString(run.out);
    EXPECT_NE(said.find("applied MUS100"), std::string::npos) << said;
    EXPECT_NE(said.find("SourceCopy"), std::string::npos) << said;
    EXPECT_NE(said.find("TargetCopy"), std::string::npos) << said;

    const RunResult applied = RunPatch({"own/OP1.bps", "game.d88", "new.d88"}, dir.path());
    ASSERT_EQ(applied.status, 0) << AsString(applied.err);
    std::map<std::string, Bytes> expected = originalFiles;
    expected["OP1"] = ReadBytes(dir / "own/OP1");
    EXPECT_TRUE(CutFiles(ReadBytes(dir / "new.d88")) == expected);
}

// The command line: help and version alone, the usage line for too little or too much.
TEST(Patch, CommandLine)
{
    ScratchDir dir;
    const RunResult help = RunPatch({"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(AsString(help.out).rfind("Usage: d88patch PATCH d88file newd88file [DiskNo.]", 0), 0u);
    const RunResult version = RunPatch({"--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(AsString(version.out), AsString(PlatformText("d88patch " D88CUT_VERSION "\n")));
    const std::vector<std::vector<std::string>> wrong = {
        {}, {"patch.zip"}, {"patch.zip", "game.d88"}, {"-n", "patch.zip"},
        {"patch.zip", "game.d88", "new.d88", "1", "2"}, {"-n", "patch.zip", "game.d88", "1", "2"},
        {"patch.zip", "game.d88", "new.d88", "7"}, {"--make"}, {"--make", "patch.zip"},
        {"--make", "patch.zip", "a.d88", "b.d88", "c.d88"},
    };
    for (const auto& args : wrong) {
        const RunResult run = RunPatch(args, dir.path());
        EXPECT_EQ(run.status, 1) << args.size();
        EXPECT_TRUE(run.out.empty());
        EXPECT_EQ(AsString(run.err).rfind("Usage: ", 0), 0u) << AsString(run.err);
        EXPECT_TRUE(ListFiles(dir.path()).empty());
    }
}
