// d88info run as a user runs it, on images built here; and d88info against d88cut on
// the same images, to show that what d88info promises is what d88cut does.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "imagegen/game_disks.h"
#include "tests/support.h"
#include "tool/messages.h"

using namespace testing_support;
using d88gen::Disk;

namespace {

std::string Binary(const char* variable, const char* built)
{
    const char* binary = std::getenv(variable);
    return binary != nullptr && *binary != '\0' ? binary : built;
}

std::string InfoBinary() { return Binary("D88INFO_BINARY", D88INFO_BINARY); }
std::string CutBinary() { return Binary("D88CUT_BINARY", D88CUT_BINARY); }

std::string Text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The lines of `text` that start with any of `prefixes`, in order.
std::string LinesStartingWith(const std::string& text, const std::vector<std::string>& prefixes)
{
    std::istringstream in(text);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        for (const std::string& prefix : prefixes) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                kept += line + "\n";
                break;
            }
        }
    }
    return kept;
}

// An image of `disks` in a fresh directory, and d88info run there on it.
struct InfoRun {
    ScratchDir dir;
    RunResult run;

    InfoRun(const std::vector<Disk>& disks, std::vector<std::string> extra = {})
    {
        EXPECT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage(disks)));
        std::vector<std::string> args = {"d88info", "image.d88"};
        args.insert(args.end(), extra.begin(), extra.end());
        run = RunProgram(InfoBinary(), args, dir.path());
    }
};

Disk WithOpening(Disk disk)
{
    d88gen::PutOpeningSignature(disk);
    return disk;
}

Disk WithCharacter(Disk disk, std::uint8_t kindByte)
{
    d88gen::PutCharacterSignature(disk, kindByte);
    return disk;
}

Disk WithMap(Disk disk, std::uint8_t mapNumber)
{
    d88gen::PutMapSignature(disk, mapNumber);
    return disk;
}

Disk Blank() { return d88gen::MakeBlankDisk("BLANK", "blank"); }

const char kProbe1[] = "  probe 1, opening disk, track 0 (C 0 H 0 R 1 N 1): ";
const char kProbe2[] = "  probe 2, character disk, track 19 (C 9 H 1 R 1 N 1): ";
const char kProbe3[] = "  probe 3, map disk, track 1 (C 0 H 1 R 3 N 1): ";

std::string Probes(const std::string& one, const std::string& two, const std::string& three,
                   const std::string& verdict)
{
    return kProbe1 + one + "\n" + kProbe2 + two + "\n" + kProbe3 + three + "\n  d88cut: " +
           verdict + "\n";
}

// One disk each: how recognition goes on it, probe by probe, and what d88cut then does.
struct RecognitionCase {
    const char* what;
    std::function<Disk()> make;
    std::string expected;
};

const std::vector<RecognitionCase>& RecognitionCases()
{
    static const std::vector<RecognitionCase> cases = {
        {"opening disk", [] { return d88gen::MakeGameDisk(1); },
         Probes("signature found", "not read", "not read",
                "extracts it as opening disk (DiskNo. 1)")},
        {"character disk Real", [] { return d88gen::MakeGameDisk(2); },
         Probes("signature absent", "signature found, kind byte 0: character disk Real", "not read",
                "extracts it as character disk Real (DiskNo. 2)")},
        {"character disk Fantasy", [] { return d88gen::MakeGameDisk(3); },
         Probes("signature absent", "signature found, kind byte 1: character disk Fantasy",
                "not read", "extracts it as character disk Fantasy (DiskNo. 3)")},
        {"map disk 1", [] { return d88gen::MakeGameDisk(4); },
         Probes("signature absent", "signature absent",
                "signature found, kind byte 1: map disk 1 (Glassland)",
                "extracts it as map disk 1 (Glassland) (DiskNo. 4)")},
        {"map disk 2", [] { return d88gen::MakeGameDisk(5); },
         Probes("signature absent", "signature absent",
                "signature found, kind byte 2: map disk 2 (Castle)",
                "extracts it as map disk 2 (Castle) (DiskNo. 5)")},
        {"map disk 3", [] { return d88gen::MakeGameDisk(6); },
         Probes("signature absent", "signature absent",
                "signature found, kind byte 3: map disk 3 (Moon Hill)",
                "extracts it as map disk 3 (Moon Hill) (DiskNo. 6)")},
        {"no signature anywhere", Blank,
         Probes("signature absent", "signature absent", "signature absent",
                "skips it, no probe matched")},
        {"opening signature, probe sector missing",
         [] {
             Disk disk = WithOpening(Blank());
             d88gen::RemoveSector(disk, 0, 1);
             return disk;
         },
         Probes("sector missing", "signature absent", "signature absent",
                "skips it, no probe matched")},
        {"opening signature cut off by a short probe sector",
         [] {
             Disk disk = WithOpening(Blank());
             d88gen::FindSector(disk, 0, 1)->data.resize(160);
             return disk;
         },
         Probes("sector short, 160 of the 161 bytes that the signature needs", "signature absent",
                "signature absent", "skips it, no probe matched")},
        {"opening signature one byte late",
         [] {
             Disk disk = Blank();
             std::memcpy(d88gen::FindSector(disk, 0, 1)->data.data() + 141,
                         "S E T [ V 2 ] M O D E", 21);
             return disk;
         },
         Probes("signature absent", "signature absent", "signature absent",
                "skips it, no probe matched")},
        {"character kind byte 2, map signature behind it",
         [] { return WithMap(WithCharacter(Blank(), 2), 1); },
         Probes("signature absent", "signature found, but kind byte 2 is outside 0 to 1",
                "not read", "skips it, the kind byte of probe 2 names no disk")},
        {"character probe track missing, map signature",
         [] {
             Disk disk = WithMap(WithCharacter(Blank(), 0), 2);
             disk.tracks.erase(19);
             return disk;
         },
         Probes("signature absent", "sector missing",
                "signature found, kind byte 2: map disk 2 (Castle)",
                "extracts it as map disk 2 (Castle) (DiskNo. 5)")},
        {"map number 0", [] { return WithMap(Blank(), 0); },
         Probes("signature absent", "signature absent",
                "signature found, but kind byte 0 is outside 1 to 3",
                "skips it, the kind byte of probe 3 names no disk")},
        {"map number 4", [] { return WithMap(Blank(), 4); },
         Probes("signature absent", "signature absent",
                "signature found, but kind byte 4 is outside 1 to 3",
                "skips it, the kind byte of probe 3 names no disk")},
        {"map signature cut off by a short probe sector",
         [] {
             Disk disk = WithMap(Blank(), 1);
             d88gen::FindSector(disk, 1, 3)->data.resize(28);
             return disk;
         },
         Probes("signature absent", "signature absent",
                "sector short, 28 of the 29 bytes that the signature needs",
                "skips it, no probe matched")},
        {"opening and character signatures: the opening probe comes first",
         [] { return WithCharacter(WithOpening(Blank()), 1); },
         Probes("signature found", "not read", "not read",
                "extracts it as opening disk (DiskNo. 1)")},
    };
    return cases;
}

// The kinds that d88cut announced on standard error, in order.
std::vector<int> AnnouncedKinds(const std::string& err)
{
    std::vector<int> kinds;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        for (int kind = 1; kind <= 6; ++kind) {
            if (line + "\n" == kRecognitionMessages[kind].shiftJis) {
                kinds.push_back(kind);
            }
        }
    }
    return kinds;
}

// The kinds that d88info says d88cut will extract, in order.
std::vector<int> PromisedKinds(const std::string& out)
{
    std::vector<int> kinds;
    std::istringstream in(out);
    const std::string marker = "(DiskNo. ";
    for (std::string line; std::getline(in, line);) {
        if (line.compare(0, 25, "  d88cut: extracts it as ") == 0) {
            kinds.push_back(line[line.rfind(marker) + marker.size()] - '0');
        }
    }
    return kinds;
}

}  // namespace

TEST(InfoEndToEnd, DescribesADiskWhole)
{
    Disk disk = d88gen::MakeGameDisk(5);
    disk.name = "MAP\\2\x83}\x01\"";
    disk.mediaType = 0x10;
    InfoRun info({disk});
    EXPECT_EQ(info.run.status, 0);
    EXPECT_EQ(Text(info.run.err), "");
    EXPECT_EQ(Text(info.run.out),
              "image.d88: 1 disk\n"
              "\n"
              "disk 0\n"
              "  header offset: 0 (0x0)\n"
              "  name: \"MAP\\\\2\\x83}\\x01\"\"\n"
              "  media type: 0x10 (2DD)\n"
              "  disk size: 348848 (0x552B0)\n"
              "  tracks: 80 stored (0-79)\n"
              "  sectors: 80 tracks x 16 sectors of 256 bytes\n" +
                  Probes("signature absent", "signature absent",
                         "signature found, kind byte 2: map disk 2 (Castle)",
                         "extracts it as map disk 2 (Castle) (DiskNo. 5)"));
}

TEST(InfoEndToEnd, ExplainsEachRecognition)
{
    for (const RecognitionCase& c : RecognitionCases()) {
        InfoRun info({c.make()});
        EXPECT_EQ(info.run.status, 0) << c.what;
        EXPECT_EQ(LinesStartingWith(Text(info.run.out), {"  probe ", "  d88cut: "}), c.expected)
            << c.what;
    }
}

TEST(InfoEndToEnd, NamesAndMediaTypesOfSeveralDisks)
{
    struct Case {
        std::string name;
        std::uint8_t mediaType;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"", 0x00, "  name: \"\"\n  media type: 0x00 (2D)\n"},
        {"ABCDEFGHIJKLMNOPQ", 0x20, "  name: \"ABCDEFGHIJKLMNOP\"\n  media type: 0x20 (2HD)\n"},
        {"~\x7F \x80\xFF", 0x30, "  name: \"~\\x7F \\x80\\xFF\"\n  media type: 0x30 (unknown)\n"},
        {std::string("A\0B", 3), 0xFF, "  name: \"A\"\n  media type: 0xFF (unknown)\n"},
    };
    std::vector<Disk> disks;
    std::string expected = "image.d88: 4 disks\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Disk disk;  // a header and no tracks: 688 bytes
        disk.name = cases[i].name;
        disk.mediaType = cases[i].mediaType;
        disks.push_back(disk);
        expected += "disk " + std::to_string(i) + "\n" + cases[i].expected +
                    "  disk size: 688 (0x2B0)\n  tracks: none stored\n";
    }
    InfoRun info(disks);
    EXPECT_EQ(info.run.status, 0);
    EXPECT_EQ(LinesStartingWith(Text(info.run.out),
                                {"image", "disk ", "  name", "  media", "  disk size", "  tracks"}),
              expected);
    EXPECT_EQ(LinesStartingWith(Text(info.run.out), {"  header offset"}),
              "  header offset: 0 (0x0)\n  header offset: 688 (0x2B0)\n"
              "  header offset: 1376 (0x560)\n  header offset: 2064 (0x810)\n");
}

TEST(InfoEndToEnd, SummarisesTracksWithTheirExceptions)
{
    Disk disk = d88gen::MakeGameDisk(4);
    disk.tracks.erase(5);
    disk.tracks.erase(79);
    d88gen::FindSector(disk, 0, 7)->n = 2;              // one size code apart: mixed sizes
    d88gen::FindSector(disk, 2, 7)->data.resize(100);   // the summary goes by the IDs alone
    for (int track : {10, 11, 13}) {                     // 8 sectors of 512 bytes
        disk.tracks[track].clear();
        for (int r = 1; r <= 8; ++r) {
            disk.tracks[track].push_back(d88gen::MakeSector(track / 2, track % 2, r, 2));
        }
    }
    disk.tracks[12].resize(15);
    disk.tracks[100] = {d88gen::MakeSector(50, 0, 1, 0)};
    disk.tracks[101] = {d88gen::MakeSector(50, 1, 1, 24, d88gen::Bytes(16, 0))};
    InfoRun info({disk});
    EXPECT_EQ(info.run.status, 0);
    EXPECT_EQ(LinesStartingWith(Text(info.run.out), {"  tracks", "  sectors", "    "}),
              "  tracks: 80 stored (0-4, 6-78, 100-101)\n"
              "  sectors: 73 tracks x 16 sectors of 256 bytes, except:\n"
              "    track 0: 16 sectors of mixed sizes\n"
              "    tracks 10-11: 8 sectors of 512 bytes\n"
              "    track 12: 15 sectors of 256 bytes\n"
              "    track 13: 8 sectors of 512 bytes\n"
              "    track 100: 1 sector of 128 bytes\n"
              "    track 101: 1 sector of size code 24\n");
}

TEST(InfoEndToEnd, ListsATracksRecords)
{
    Disk disk;
    disk.name = "ODD";
    std::vector<d88gen::SectorRecord>& records = disk.tracks[3];
    records.push_back(d88gen::MakeSector(1, 1, 9, 1));
    records.push_back(d88gen::MakeSector(1, 1, 2, 3, d88gen::Bytes(300, 7)));  // N says 1024
    records.push_back(d88gen::MakeSector(1, 1, 9, 1, d88gen::Bytes(10, 1)));   // the first's ID
    records.push_back(d88gen::MakeSector(0xFF, 0, 0xF5, 1, d88gen::Bytes()));  // no data at all
    InfoRun info({disk}, {"0", "3"});
    EXPECT_EQ(info.run.status, 0);
    EXPECT_EQ(Text(info.run.err), "");
    EXPECT_EQ(Text(info.run.out),
              "disk 0, track 3: 4 sectors\n"
              "  1: C 1 H 1 R 9 N 1, 256 bytes\n"
              "  2: C 1 H 1 R 2 N 3, 300 bytes\n"
              "  3: C 1 H 1 R 9 N 1, same ID as sector 1, which is read instead\n"
              "  4: C 255 H 0 R 245 N 1, 0 bytes\n");
}

TEST(InfoEndToEnd, ListsAtMost256RecordsOfATrack)
{
    Disk disk;
    for (int i = 0; i < 300; ++i) {
        disk.tracks[0].push_back(d88gen::MakeSector(0, 0, i % 256, 0, d88gen::Bytes(1, 0)));
    }
    InfoRun list({disk}, {"0", "0"});
    EXPECT_EQ(list.run.status, 0);
    const std::string out = Text(list.run.out);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1),
              "disk 0, track 0: more than 256 sectors, the first 256 listed\n");
    EXPECT_EQ(out.substr(out.rfind("  256:")), "  256: C 0 H 0 R 255 N 0, 1 byte\n");

    InfoRun summary({disk});
    EXPECT_EQ(LinesStartingWith(Text(summary.run.out), {"  sectors"}),
              "  sectors: 1 track x more than 256 sectors\n");
}

TEST(InfoEndToEnd, ErrorsGoToStandardErrorWithStatus1)
{
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    const char* usage = "usage: d88info IMAGE [DISK TRACK]\n";
    const std::vector<Case> cases = {
        {{"d88info"}, usage},
        {{"d88info", "image.d88", "0"}, usage},
        {{"d88info", "image.d88", "0", "0", "0"}, usage},
        {{"d88info", "missing.d88"}, "d88info: cannot open missing.d88\n"},
        {{"d88info", "missing.d88", "0", "0"}, "d88info: cannot open missing.d88\n"},
        {{"d88info", "image.d88", "2", "0"}, "d88info: image.d88 has no disk 2\n"},
        {{"d88info", "image.d88", "-1", "0"}, "d88info: image.d88 has no disk -1\n"},
        {{"d88info", "image.d88", "1x", "0"}, "d88info: image.d88 has no disk 1x\n"},
        {{"d88info", "image.d88", "", "0"}, "d88info: image.d88 has no disk \n"},
        {{"d88info", "image.d88", "1", "80"}, "d88info: disk 1 has no track 80\n"},
        {{"d88info", "image.d88", "1", "164"}, "d88info: disk 1 has no track 164\n"},
        {{"d88info", "image.d88", "1", "4294967296"},
         "d88info: disk 1 has no track 4294967296\n"},
        {{"d88info", "image.d88", "1", " 1"}, "d88info: disk 1 has no track  1\n"},
        // Track 2 of disk 0 is there, but its records carry a sector count of 0.
        {{"d88info", "image.d88", "0", "2"}, "d88info: disk 0 has no track 2\n"},
    };
    Disk unformatted = d88gen::MakeGameDisk(1);
    for (d88gen::SectorRecord& record : unformatted.tracks[2]) {
        record.sectorCount = 0;
    }
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88",
                                   d88gen::BuildImage({unformatted, d88gen::MakeGameDisk(2)})));
    for (const Case& c : cases) {
        const RunResult run = RunProgram(InfoBinary(), c.args, dir.path());
        const std::string what = c.args.size() > 2 ? c.args[2] + " " + c.args.back() : c.err;
        EXPECT_EQ(run.status, 1) << what;
        EXPECT_EQ(Text(run.out), "") << what;
        EXPECT_EQ(Text(run.err), c.err) << what;
    }
    EXPECT_EQ(ListFiles(dir.path()).size(), 1u);  // the image alone
}

TEST(InfoEndToEnd, AnImageWithoutDisks)
{
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "empty.d88", d88gen::Bytes(687, 0)));
    const RunResult run = RunProgram(InfoBinary(), {"d88info", "empty.d88"}, dir.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Text(run.out), "empty.d88: 0 disks\n");
    EXPECT_EQ(Text(run.err), "");
}

// d88info and d88cut on the same images: the disks that d88info says d88cut extracts
// are exactly those that d88cut announces, in the same order.
TEST(InfoAgreesWithCut, OnTheSampleImage)
{
    ScratchDir dir;
    std::vector<Disk> disks;
    for (int kind = 1; kind <= 6; ++kind) {
        disks.push_back(d88gen::MakeGameDisk(kind));
    }
    ASSERT_TRUE(d88gen::WriteBytes(dir / "sample.d88", d88gen::BuildImage(disks)));
    const RunResult info = RunProgram(InfoBinary(), {"d88info", "sample.d88"}, dir.path());
    const RunResult cut = RunProgram(CutBinary(), {"d88cut", "sample.d88"}, dir.path());
    EXPECT_EQ(PromisedKinds(Text(info.out)), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(AnnouncedKinds(Text(cut.err)), PromisedKinds(Text(info.out)));
}

TEST(InfoAgreesWithCut, OnEveryRecognitionCaseInOneImage)
{
    std::vector<Disk> disks;
    std::vector<int> expected;
    for (const RecognitionCase& c : RecognitionCases()) {
        disks.push_back(c.make());
        const std::vector<int> promised = PromisedKinds(c.expected);
        expected.insert(expected.end(), promised.begin(), promised.end());
    }
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage(disks)));
    const RunResult info = RunProgram(InfoBinary(), {"d88info", "image.d88"}, dir.path());
    const RunResult cut = RunProgram(CutBinary(), {"d88cut", "image.d88"}, dir.path());
    EXPECT_EQ(info.status, 0);
    EXPECT_EQ(cut.status, 0);
    EXPECT_EQ(PromisedKinds(Text(info.out)), expected);
    EXPECT_EQ(AnnouncedKinds(Text(cut.err)), expected);
}
