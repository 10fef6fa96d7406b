// SPDX-License-Identifier: MIT
// The archive room on archives that the machine's own archivers (zip, jlha, gzip, tar,
// 7zz) and Python's zipfile make at test time from the sample and catalogue images:
// each entry extracted byte for byte, the names judged, the kinds told, the damage
// named, the limits kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "archive/archive.h"
#include "console/entry_name.h"
#include "d88/d88image.h"
#include "imagegen/catalogue.h"
#include "tests/archive_forms.h"
#include "tests/support.h"

using namespace testing_support;
using namespace d88archive;

namespace {

// The images the archives hold: the sample, two catalogue images and random bytes.
struct Fixture {
    // The shell commands run in this directory and the finished archives are written here, so
    // names inside a command need no path. Tests reuse short names such as "a" and "cut", which is
    // why a command removes old ones first.
    ScratchDir dir;
    // The expected contents, keyed by the file name under which the same bytes lie in dir. Tests
    // compare extracted entries with these copies rather than reading the files back from disk.
    std::map<std::string, Bytes> files;
};

// Returns nothing because a fatal gtest assertion needs a void function. A failed write ends only
// this helper: the caller goes on, with the failure already recorded.
void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Builds the images at the first call and hands the same object to later ones, so they are made
// once per test program. The fixture is shared and mutable: a test that wants a changed image has
// to work on a copy, or later comparisons go wrong.
Fixture& Images()
{
    static Fixture* fixture = [] {
        // Inside this initializer the path must come from made->dir, not from Path(): Path() calls
        // Images(), and entering the initialization of a function's static again from within it is
        // undefined.
        auto* made = new Fixture;
        made->files["sample.d88"] = ReadBytes(D88CUT_SAMPLE_IMAGE);
        const std::vector<catalogue::Entry> entries = catalogue::Entries();
        made->files["first.d88"] = entries.at(0).image;
        made->files["second.d88"] = entries.at(1).image;
        // Bytes that the archivers cannot shrink, so they store them. The tests on stored entries,
        // and those that damage a byte 2,000 from an archive's end, rely on this large block.
        Bytes noise(300000);
        std::uint32_t state = 12345;
        for (auto& byte : noise) {
            // A linear congruential step that wraps modulo 2^32. The fixed seed gives the same
            // bytes on each run, and the top byte is taken because the low bits of such a
            // generator repeat after short periods. The first step gives 3554416254, hence the
            // byte 211.
            state = state * 1103515245u + 12345u;
            byte = static_cast<std::uint8_t>(state >> 24);
        }
        made->files["noise.bin"] = noise;
        // Data of one and of three byte values: the coders' tables of one symbol and of
        // a few, the short paths of their table headers.
        made->files["one.bin"] = Bytes(100000, 'A');
        Bytes three(100000);
        for (std::size_t i = 0; i < three.size(); ++i) {
            // The remainder is taken before the sum: i * 7 % 3 runs 0, 1, 2, 0 and so on, so the
            // data is ABCABC.
            three[i] = static_cast<std::uint8_t>('A' + i * 7 % 3);
        }
        made->files["three.bin"] = three;
        for (const auto& [name, bytes] : made->files) {
            WriteBytes(made->dir / name, bytes);
        }
        return made;
    }();
    return *fixture;
}

bool HaveTool(const char* tool)
{
    // The shell's own command -v exits with 0 when it finds the tool on the PATH. It runs in the
    // root directory, so asking does not need the images to be built.
    return RunProgram("/bin/sh", {"sh", "-c", std::string("command -v ") + tool}, "/").status == 0;
}

// Runs a shell command in the images' directory; the test fails when it does.
void Shell(const std::string& command)
{
    // Calling Images() here makes sure the image files exist before the command names them. In a
    // chain joined by && the first failing step gives the status, and its error output goes into
    // the message.
    const RunResult run = RunProgram("/bin/sh", {"sh", "-c", command}, Images().dir.path());
    // Fatal for this helper alone: the calling test carries on, and its own assertions on the
    // archive have to stop it.
    ASSERT_EQ(run.status, 0) << command << "\n" << std::string(run.err.begin(), run.err.end());
}

std::string MakeArchives()
{
    // Debian's own Python: a version manager's shim in front of it may fail when many
    // tests start it at once.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    // The start of a command line, without a trailing space: callers append a space, the form to
    // make, the output file and the members as name=file.
    return std::string(python) + " " + D88CUT_SOURCE_DIR + "/tests/make_archives.py";
}

// A copy of what one Entry and its Extraction said. The copy is needed because ReadArchive reuses
// a single Entry, which the next call of Next overwrites.
struct Listed {
    std::string name;  // the name bytes
    NameEncoding encoding;
    NameSource source;
    std::uint32_t pathFlags;
    Kind nameKind;
    // Told when the entry is listed, so it can be kReadable while damage still reports a failure
    // found during extraction, as with the entry that passes the size limit.
    EntryState state;
    std::string method;
    // Says kNone for a good extraction. The tests expect bytes to be empty when it says something
    // else.
    Damage damage;  // what Extract said
    Kind kind;      // of the extracted bytes
    Bytes bytes;
};

// The result of one walk through an archive. When opened is false the other members keep their
// empty defaults, so a test asserts it, or the number of entries, before indexing.
struct Opened {
    bool opened = false;
    bool tarGzip = false;
    Listing listing{};
    std::vector<Listed> entries;
};

// Reads from the stream's present position to its end, in blocks of up to 64 KiB. The caller keeps
// the stream and closes it. A read error ends the loop just as the end does, so the caller
// compares the size with what Extract reported.
Bytes ReadStream(std::FILE* file)
{
    Bytes bytes;
    std::uint8_t buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return bytes;
}

// Every entry of the archive at `path`, each extracted.
Opened ReadArchive(const std::string& path)
{
    Opened result;
    // One object serves all calls, so each archive is opened on the state left by the one before.
    // This also tests that reuse, and means that the function must not run in two threads at once.
    static Archive archive;
    result.opened = archive.OpenPath(path.c_str());
    if (!result.opened) {
        return result;
    }
    result.tarGzip = archive.IsTarGzip();
    // Static like the archive, and filled anew by Next. Extract gets it before the following Next,
    // while it still describes the current entry.
    static d88archive::Entry entry;
    while (archive.Next(entry)) {
        Listed listed;
        // Copied by its length and not as a C string: a name here is raw bytes in whichever
        // encoding the archive holds.
        listed.name.assign(reinterpret_cast<const char*>(entry.name), entry.nameLength);
        listed.encoding = entry.encoding;
        listed.source = entry.source;
        listed.pathFlags = entry.pathFlags;
        listed.nameKind = entry.nameKind;
        listed.state = entry.state;
        listed.method = entry.method;
        Extraction extraction{};
        // A null stream means that nothing was extracted. The bytes then stay empty, and
        // extraction.damage, copied in either case, holds the reason.
        std::FILE* file = archive.Extract(entry, extraction);
        listed.damage = extraction.damage;
        listed.kind = extraction.kind;
        if (file != nullptr) {
            listed.bytes = ReadStream(file);
            std::fclose(file);
            // An EXPECT, since a fatal assertion cannot be used in a function that returns a
            // value. It ties the count Extract reports to what the stream really holds.
            EXPECT_EQ(listed.bytes.size(), extraction.bytes);
        }
        result.entries.push_back(std::move(listed));
    }
    // Asked for after the last Next, so that it covers the whole walk, and before Close.
    result.listing = archive.GetListing();
    archive.Close();
    return result;
}

std::string Path(const std::string& name)
{
    return Images().dir / name;
}

// ---- Whole archives, every maker ----------------------------------------------------

struct Made {
    // One way of making an archive, with what must come out of it. The what text is also compared
    // in the test to pick out the gzip case of two members, so changing that text there changes
    // the expected bytes.
    const char* what;
    const char* tool;
    const char* command;  // makes "a" from the images
    // The names expected, in archive order. The part after the last separator also selects the
    // image whose bytes the entry must hold.
    std::vector<std::string> members;
    // The method name expected of the entries. An empty string turns the check off, for an archive
    // whose entries differ in method.
    const char* method;
};

// For each maker, runs its command, reads the archive through ReadArchive and compares names,
// states, methods and bytes. The archive must also be listed as whole, neither recovered nor cut
// short.
TEST(ArchiveRoundTrip, EachEntryComesBackByteForByte)
{
    // The finished archive is renamed to plain "a", so its format has to be told from its
    // contents. In the jlha commands the digit after a is the header level and o5 to o7 select the
    // method. Directories made along the way are absent from members, so the room must pass over
    // them.
    const std::vector<Made> cases = {
        {"zip, stored",
         "zip",
         "zip -q -0 a.zip sample.d88 first.d88 noise.bin && mv a.zip a",
         {"sample.d88", "first.d88", "noise.bin"},
         "stored"},
        {"zip, deflate",
         "zip",
         "zip -q -9 a.zip sample.d88 second.d88 noise.bin && mv a.zip a",
         {"sample.d88", "second.d88", "noise.bin"},
         "deflate"},
        {"zip from a pipe: a data descriptor and zip64 sizes",
         "zip",
         "zip -q a.zip - < sample.d88 && mv a.zip a",
         {"-"},
         "deflate"},
        {"zip of an empty file and a directory",
         "zip",
         "mkdir -p dir && : > dir/empty.d88 && zip -q -r a.zip dir sample.d88 && mv a.zip a",
         {"dir/empty.d88", "sample.d88"},
         ""},
        {"-lh5-, header level 0",
         "jlha",
         "jlha a0o5 a.lzh sample.d88 noise.bin && mv a.lzh a",
         {"sample.d88", "noise.bin"},
         "-lh5-"},
        {"-lh5-, header level 1",
         "jlha",
         "jlha a1o5 a.lzh sample.d88 first.d88 && mv a.lzh a",
         {"sample.d88", "first.d88"},
         "-lh5-"},
        {"-lh5-, header level 2",
         "jlha",
         "jlha a2o5 a.lzh sample.d88 second.d88 && mv a.lzh a",
         {"sample.d88", "second.d88"},
         "-lh5-"},
        {"-lh6-, header level 0",
         "jlha",
         "jlha a0o6 a.lzh sample.d88 && mv a.lzh a",
         {"sample.d88"},
         "-lh6-"},
        {"-lh6-, header level 1",
         "jlha",
         "jlha a1o6 a.lzh first.d88 && mv a.lzh a",
         {"first.d88"},
         "-lh6-"},
        {"-lh6-, header level 2",
         "jlha",
         "jlha a2o6 a.lzh sample.d88 && mv a.lzh a",
         {"sample.d88"},
         "-lh6-"},
        {"-lh7-, header level 0",
         "jlha",
         "jlha a0o7 a.lzh second.d88 && mv a.lzh a",
         {"second.d88"},
         "-lh7-"},
        {"-lh7-, header level 1",
         "jlha",
         "jlha a1o7 a.lzh sample.d88 && mv a.lzh a",
         {"sample.d88"},
         "-lh7-"},
        {"-lh7-, header level 2",
         "jlha",
         "jlha a2o7 a.lzh sample.d88 first.d88 && mv a.lzh a",
         {"sample.d88", "first.d88"},
         "-lh7-"},
        {"zip of few byte values",
         "zip",
         "zip -q -9 a.zip one.bin three.bin && mv a.zip a",
         {"one.bin", "three.bin"},
         "deflate"},
        {"-lh5- of few byte values",
         "jlha",
         "jlha a2o5 a.lzh one.bin three.bin && mv a.lzh a",
         {"one.bin", "three.bin"},
         "-lh5-"},
        {"-lh6- of few byte values",
         "jlha",
         "jlha a0o6 a.lzh one.bin three.bin && mv a.lzh a",
         {"one.bin", "three.bin"},
         "-lh6-"},
        {"-lh7- of few byte values",
         "jlha",
         "jlha a1o7 a.lzh one.bin three.bin && mv a.lzh a",
         {"one.bin", "three.bin"},
         "-lh7-"},
        {"LZH paths: level 0's backslashes",
         "jlha",
         "mkdir -p sub && cp first.d88 sub/ && jlha a0o5 a.lzh sub/first.d88 && mv a.lzh a",
         {"sub\\first.d88"},
         "-lh5-"},
        {"LZH paths: level 2's folder field and its directory entry",
         "jlha",
         "mkdir -p sub && cp first.d88 sub/ && jlha a2o5 a.lzh sub && mv a.lzh a",
         {"sub/first.d88"},
         "-lh5-"},
        {"gzip with its name", "gzip", "gzip -9 -c sample.d88 > a", {"sample.d88"}, "deflate"},
        {"gzip of two members",
         "gzip",
         "gzip -c first.d88 > a && gzip -c second.d88 >> a",
         {"first.d88"},
         "deflate"},
        {"tar.gz",
         "tar",
         "tar czf a sample.d88 noise.bin first.d88",
         {"sample.d88", "noise.bin", "first.d88"},
         "deflate"},
    };
    for (const Made& made : cases) {
        SCOPED_TRACE(made.what);
        if (!HaveTool(made.tool)) {
            // A missing archiver fails the test instead of skipping it, so that a format cannot go
            // untested unnoticed. The other makers still run.
            ADD_FAILURE() << made.tool << " is missing (.ci/run installs it)";
            continue;
        }
        // Old archives must go first: zip adds to an archive that already exists, and members of
        // an earlier case would turn up in this one.
        Shell(std::string("rm -rf a a.zip a.lzh dir sub && ") + made.command);
        const Opened opened = ReadArchive(Path("a"));
        ASSERT_TRUE(opened.opened);
        EXPECT_FALSE(opened.listing.recovered);
        EXPECT_FALSE(opened.listing.cutShort);
        // Fatal, because the loop below indexes both lists by the same i.
        ASSERT_EQ(opened.entries.size(), made.members.size());
        for (std::size_t i = 0; i < made.members.size(); ++i) {
            const Listed& entry = opened.entries[i];
            SCOPED_TRACE(made.members[i]);
            EXPECT_EQ(entry.name, made.members[i]);
            EXPECT_EQ(entry.state, EntryState::kReadable);
            EXPECT_EQ(entry.damage, Damage::kNone) << DamageText(entry.damage);
            // An archiver that finds no gain in compressing stores the data instead, so the method
            // of noise.bin may differ from the one asked for.
            if (*made.method != '\0' && made.members[i] != "noise.bin") {  // noise is stored
                EXPECT_EQ(entry.method, made.method);
            }
            Bytes expected;
            // zip names an entry read from its standard input "-", which is no key of the images,
            // so its source is given here.
            if (made.members[i] == "-") {
                expected = Images().files["sample.d88"];
            } else if (made.members[i] == "first.d88" &&
                       std::string(made.what) == "gzip of two members") {
                // A gzip file of several members is one entry: it takes the name of the first
                // member, and its bytes are the members' contents joined in order.
                expected = Images().files["first.d88"];
                const Bytes& second = Images().files["second.d88"];
                expected.insert(expected.end(), second.begin(), second.end());
            } else {
                // A member in a folder holds the image of its base name.
                const std::string& member = made.members[i];
                // Both separators count, since level 0 LZH keeps backslashes: in "sub\first.d88"
                // the last one is at 3, and the base name starts at 4.
                const std::size_t slash = member.find_last_of("/\\");
                const std::string base =
                    slash == std::string::npos ? member : member.substr(slash + 1);
                // A name without an image leaves expected empty, which is right for dir/empty.d88.
                // Asking count first keeps operator[] from adding an empty image to the shared
                // fixture.
                if (Images().files.count(base) != 0) {
                    expected = Images().files[base];
                }
            }
            EXPECT_TRUE(entry.bytes == expected) << entry.bytes.size() << " bytes";
        }
    }
}

// Joins the two halves of the program: the stream from Extract must work as the d88 reader's input
// without a file name, and give the same image size and disk count as the file opened by its path.
TEST(ArchiveRoundTrip, TheReaderTakesAnExtractedEntry)
{
    d88::Image plain;
    ASSERT_TRUE(plain.Open(Path("sample.d88").c_str()));
    Shell("rm -f a.lzh && jlha a2o7 a.lzh sample.d88");
    Archive archive;
    ASSERT_TRUE(archive.OpenPath(Path("a.lzh").c_str()));
    static d88archive::Entry entry;
    ASSERT_TRUE(archive.Next(entry));
    Extraction extraction{};
    std::FILE* file = archive.Extract(entry, extraction);
    ASSERT_NE(file, nullptr);
    d88::Image image;
    // The stream goes to the image just as Extract left it, without a rewind, so Extract must
    // return it ready for reading from its first byte.
    ASSERT_TRUE(image.OpenStream(file));
    EXPECT_EQ(image.GetImageSize(), plain.GetImageSize());
    EXPECT_EQ(image.GetDiskCount(), plain.GetDiskCount());
    EXPECT_FALSE(image.GetFileFacts().timed);
}

TEST(ArchiveRoundTrip, GzipWithoutANameSaysSo)
{
    // With -n gzip leaves out the name field, so the entry has no name at all. The source kNone
    // tells this apart from a stored name.
    Shell("gzip -n -c sample.d88 > a");
    const Opened opened = ReadArchive(Path("a"));
    ASSERT_EQ(opened.entries.size(), 1u);
    EXPECT_EQ(opened.entries[0].name, "");
    EXPECT_EQ(opened.entries[0].source, NameSource::kNone);
    EXPECT_TRUE(opened.entries[0].bytes == Images().files["sample.d88"]);
}

TEST(ArchiveRoundTrip, AnArchiveInsideIsListedAsOne)
{
    // Zips an archive into another. The outer one must list inner.zip as a single entry of kind
    // kZip, by its name and by its bytes, without opening it and listing first.d88 in its place.
    Shell(
        "rm -f a inner.zip && zip -q inner.zip first.d88 && zip -q a.zip inner.zip sample.d88 && "
        "mv a.zip a");
    const Opened opened = ReadArchive(Path("a"));
    ASSERT_EQ(opened.entries.size(), 2u);
    EXPECT_EQ(opened.entries[0].nameKind, Kind::kZip);
    EXPECT_EQ(opened.entries[0].kind, Kind::kZip);
    EXPECT_EQ(opened.entries[1].nameKind, Kind::kNone);
    EXPECT_EQ(opened.entries[1].kind, Kind::kNone);
}

// ---- Names ----------------------------------------------------------------------------

struct NameCase {
    // A single encoding and source hold for all names of a case, so names that should be judged
    // differently need cases of their own.
    const char* what;
    std::string command;             // makes "a"
    std::vector<std::string> names;  // the bytes expected, in order
    NameEncoding encoding;
    NameSource source;
};

// The Shift_JIS (code page 932) bytes of the names the tests use.
std::string Sjis(const std::string& utf8)
{
    // A fixed table, so the expected bytes do not depend on a converter. A new test name has to be
    // added here, as at() throws for an unknown one. A \x escape takes in all hex digits that
    // follow it, so the character after one must not be 0 to 9 or a to f.
    static const std::map<std::string, std::string> kNames = {
        {"ゲーム/ディスク１.d88",
         "\x83\x51\x81\x5B\x83\x80/\x83\x66\x83\x42\x83\x58\x83\x4E\x82\x50.d88"},
        {"表示/ソフト.d88", "\x95\x5C\x8E\xA6/\x83\x5C\x83\x74\x83\x67.d88"},
        {"表示\\ソフト.d88", "\x95\x5C\x8E\xA6\\\x83\x5C\x83\x74\x83\x67.d88"},
        {"表示\\ソ/ト", "\x95\x5C\x8E\xA6\\\x83\x5C/\x83\x67"},
    };
    return kNames.at(utf8);
}

TEST(ArchiveNames, EachFormatsNamesInItsOrder)
{
    const std::string game = "ゲーム/ディスク１.d88";
    const std::string table = "表示/ソフト.d88";  // trail bytes 0x5C in 表 and ソ
    // Together the cases fix which name wins: the Unicode Path field over the stored name, but
    // only when its CRC matches that name, and otherwise the stored bytes, as Shift_JIS. The first
    // case holds two names, which must come in the archive's order.
    const std::vector<NameCase> cases = {
        {"zip, Shift_JIS without the UTF-8 flag",
         MakeArchives() + " sjis-zip a '" + game + "=sample.d88' '" + table + "=first.d88'",
         {Sjis(game), Sjis(table)},
         NameEncoding::kShiftJis,
         NameSource::kStored},
        {"zip, the UTF-8 flag",
         MakeArchives() + " utf8-zip a '" + game + "=sample.d88'",
         {game},
         NameEncoding::kUtf8,
         NameSource::kUtf8Flag},
        {"zip, the Unicode Path field whose CRC matches",
         MakeArchives() + " unicode-path-zip a 1 '" + table + "=sample.d88'",
         {table},
         NameEncoding::kUtf8,
         NameSource::kUnicodePath},
        {"zip, the Unicode Path field whose CRC does not match",
         MakeArchives() + " unicode-path-zip a 0 '" + table + "=sample.d88'",
         {Sjis(table)},
         NameEncoding::kShiftJis,
         NameSource::kStored},
        {"LZH, Shift_JIS with a backslash",
         MakeArchives() + " lzh a -lh0- '表示\\ソフト.d88=sample.d88'",
         {Sjis("表示\\ソフト.d88")},
         NameEncoding::kShiftJis,
         NameSource::kStored},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        Shell("rm -f a && " + c.command);
        const Opened opened = ReadArchive(Path("a"));
        ASSERT_TRUE(opened.opened);
        ASSERT_EQ(opened.entries.size(), c.names.size());
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            EXPECT_EQ(opened.entries[i].name, c.names[i]);
            EXPECT_EQ(opened.entries[i].encoding, c.encoding);
            EXPECT_EQ(opened.entries[i].source, c.source);
            // The names contain folders but stay relative, so no path flag may be raised. In 表 and
            // ソ the second byte is 0x5C, and must not be taken for a separator either.
            EXPECT_EQ(opened.entries[i].pathFlags, 0u);
            EXPECT_EQ(opened.entries[i].damage, Damage::kNone);
        }
    }
}

TEST(ArchiveNames, SeparatorsAreNeverShiftJisTrailBytes)
{
    struct Case {
        std::string name;
        NameEncoding encoding;
        std::vector<int> separators;
    };
    const std::string table = Sjis("表示\\ソ/ト");  // 95 5C 8E A6 5C 83 5C 2F 83 67
    // The same ten bytes under two encodings. As Shift_JIS, the 0x5C at 1 and 6 are second halves
    // of characters, leaving the separators at 4 and 7. As escaped bytes there are no pairs, so
    // all of 1, 4, 6 and 7 count.
    const std::vector<Case> cases = {
        {table, NameEncoding::kShiftJis, {4, 7}},
        {table, NameEncoding::kEscaped, {1, 4, 6, 7}},
        {"a/b\\c", NameEncoding::kUtf8, {1, 3}},
        {"\x81", NameEncoding::kShiftJis, {}},  // a lead byte at the end stands alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.name.data());
        const int length = static_cast<int>(c.name.size());
        std::vector<int> found;
        // NextSeparator gives the length when no separator is left, which ends the loop. Each
        // search starts one past the last find, and must accept a start equal to the length when a
        // name ends in a separator.
        for (int at = NextSeparator(bytes, length, 0, c.encoding); at < length;
             at = NextSeparator(bytes, length, at + 1, c.encoding)) {
            found.push_back(at);
        }
        EXPECT_EQ(found, c.separators);
    }
}

TEST(ArchiveNames, JudgementsOfBytesAndPaths)
{
    struct Case {
        std::string bytes;
        NameEncoding encoding;
        std::uint32_t pathFlags;
    };
    // Plain ASCII counts as UTF-8; beyond that Shift_JIS is preferred when the bytes fit both. E3
    // 82 B2 reads as a pair and a half-width katakana, while the A0 in C3 A0 fits no Shift_JIS
    // character, so UTF-8 remains. For paths, a component must be exactly ".." to raise
    // kPathParent: "..a", "b.." and "c:.." do not.
    const std::vector<Case> cases = {
        {"DISK1.D88", NameEncoding::kUtf8, 0},
        {Sjis("ゲーム/ディスク１.d88"), NameEncoding::kShiftJis, 0},
        {"\xB2\xDD", NameEncoding::kShiftJis, 0},          // half-width katakana
        {"\xE3\x82\xB2.d88", NameEncoding::kShiftJis, 0},  // UTF-8 that is also Shift_JIS
        {"\xC3\xA0.d88", NameEncoding::kUtf8, 0},          // UTF-8 that is no Shift_JIS
        {"\x80\xFF.d88", NameEncoding::kEscaped, 0},
        {"\x81\x20", NameEncoding::kEscaped, 0},  // a lead byte without its trail
        {"../up.d88", NameEncoding::kUtf8, kPathParent},
        {"a/..\\b", NameEncoding::kUtf8, kPathParent},
        {"..a/b..", NameEncoding::kUtf8, 0},
        {"/etc/x", NameEncoding::kUtf8, kPathRoot},
        {"\\\\server\\x", NameEncoding::kUtf8, kPathRoot},
        {"C:/x.d88", NameEncoding::kUtf8, kPathDrive},
        {"c:..\\x", NameEncoding::kUtf8, kPathDrive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
        const int length = static_cast<int>(c.bytes.size());
        const NameEncoding encoding = JudgeName(bytes, length);
        EXPECT_EQ(encoding, c.encoding);
        // The judged encoding is passed on because JudgePath has to split the name, and which
        // bytes are separators depends on it.
        EXPECT_EQ(JudgePath(bytes, length, encoding), c.pathFlags);
    }
}

// ---- Kinds ------------------------------------------------------------------------------

TEST(ArchiveKinds, EachKindByItsFirstBytes)
{
    struct Case {
        const char* what;
        std::string command;  // makes "a", or "" for `bytes` at a file size
        Bytes bytes;
        // The size of the whole file as told to TellKind. It may be far larger than bytes, which
        // are just the start.
        std::uint64_t size;
        Kind kind;
    };
    // A std::string made from a literal ends at the literal's first zero byte, so this suits
    // signatures that can be told by the bytes before it. Headers with zeros inside are set byte
    // by byte below.
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // A header of 40 tracks whose length, low byte first, is 0x1900 or 6,400 bytes. With two sides
    // the file must have 16 + 40 * 2 * 6,400 = 512,016 bytes; the same header with a size of 1,000
    // is expected to be no DMK.
    Bytes dmk(16, 0);
    dmk[1] = 40;
    dmk[2] = 0x00;
    dmk[3] = 0x19;
    // Four-byte fields, low byte first, so setting byte 9 to 0x10 gives 0x1000. The file size that
    // fits is 4,096 + 1,261,568 = 1,265,664 bytes, as the case below states.
    Bytes fdi(32, 0);
    fdi[9] = 0x10;   // header size 4096
    fdi[13] = 0x40;  // data of 0x134000 bytes
    fdi[14] = 0x13;
    fdi[17] = 0x04;  // sectors of 1,024 bytes
    Bytes td0 = {'T', 'D', 0, 0, 0x15, 0, 0, 0, 0, 0};
    {
        // The header's checksum: a CRC of 16 bits, top bit first, polynomial 0xA097, starting at
        // 0, over the ten bytes above. It is computed here so that the header can be edited
        // without working it out by hand.
        std::uint16_t crc = 0;
        for (std::uint8_t byte : td0) {
            crc = static_cast<std::uint16_t>(crc ^ byte << 8);
            for (int b = 0; b < 8; ++b) {
                // The shift binds tighter than the exclusive or, so the polynomial is applied to
                // the shifted value. The cast drops the bit pushed out above bit 15.
                crc = static_cast<std::uint16_t>(crc & 0x8000 ? crc << 1 ^ 0xA097 : crc << 1);
            }
        }
        // Low byte first. Appending has to wait until the loop over td0 is done, as growing the
        // vector would invalidate its iterators.
        td0.push_back(static_cast<std::uint8_t>(crc));
        td0.push_back(static_cast<std::uint8_t>(crc >> 8));
    }
    // The last three cases have the same 64 bytes and differ in size alone: 1,261,568 is an HDM,
    // 737,280 raw sectors, and one byte more is nothing known. A D88 image is kNone as well, since
    // kNone means that there is no foreign format to report.
    const std::vector<Case> cases = {
        {"7z", "7zz a -bd -bso0 a.7z sample.d88 && mv a.7z a", {}, 0, Kind::kSevenZip},
        {"xz", "xz -c sample.d88 > a", {}, 0, Kind::kXz},
        {"bzip2", "bzip2 -c sample.d88 > a", {}, 0, Kind::kBzip2},
        {"tar", "tar cf a first.d88", {}, 0, Kind::kTar},
        {"zip", "zip -q a.zip first.d88 && mv a.zip a", {}, 0, Kind::kZip},
        {"LZH", "jlha a a.lzh first.d88 && mv a.lzh a", {}, 0, Kind::kLzh},
        {"gzip", "gzip -c first.d88 > a", {}, 0, Kind::kGzip},
        {"D88", "cp sample.d88 a", {}, 0, Kind::kNone},
        {"RAR", "", text("Rar!\x1A\x07\x01\x00"), 100, Kind::kRar},
        {"IMD", "", text("IMD 1.18: 01/01/2000"), 100, Kind::kImd},
        {"TD0", "", td0, 100, Kind::kTd0},
        {"HFE", "", text("HXCPICFE"), 100, Kind::kHfe},
        {"SCP", "", text("SCP\x19"), 100, Kind::kScp},
        {"MFI", "", text("MAMEFLOPPYIMAGE"), 100, Kind::kMfi},
        {"NFD", "", text("T98FDDIMAGE.R0\0"), 100, Kind::kNfd},
        {"DMK", "", dmk, 16 + 40 * 2 * 0x1900, Kind::kDmk},
        {"DMK of a wrong size", "", dmk, 1000, Kind::kNone},
        {"FDI", "", fdi, 4096 + 0x134000, Kind::kFdi},
        {"HDM", "", Bytes(64, 0xE5), 1261568, Kind::kHdm},
        {"raw 2DD", "", Bytes(64, 0xE5), 737280, Kind::kRawSectors},
        {"nothing known", "", Bytes(64, 0xE5), 737281, Kind::kNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = c.bytes;
        std::uint64_t size = c.size;
        if (!c.command.empty()) {
            Shell("rm -f a a.7z a.lzh && " + c.command);
            bytes = ReadBytes(Path("a"));
            // Taken before the cut below, so TellKind sees the first bytes together with the size
            // of the full file.
            size = bytes.size();
            bytes.resize(std::min<std::size_t>(bytes.size(), 688));
        }
        const Kind kind = TellKind(bytes.data(), static_cast<std::int32_t>(bytes.size()), size);
        EXPECT_EQ(kind, c.kind) << KindName(kind);
        if (kind == Kind::kNone) {
            continue;
        }
        EXPECT_STRNE(KindName(kind), "");
        // The kinds read here need no advice; every other one says what to do.
        EXPECT_EQ(*KindAdvice(kind) == '\0', IsReadable(kind));
    }
}

TEST(ArchiveKinds, FirstBytesOfAnArchiveThatIsNoneAreNoArchive)
{
    // A D88 image whose name field starts with zip's, LZH's or gzip's magic bytes.
    struct Case {
        const char* what;
        std::string lead;
    };
    // The lengths are given because the LZH lead has a zero byte inside, where a plain literal
    // would end. Its eighth byte is the literal's own closing zero. In the gzip lead the flag byte
    // 0xE0 sets the three reserved bits.
    const std::vector<Case> cases = {
        {"zip", std::string("PK\x03\x04", 4)},
        {"LZH", std::string("\x20\x00-lh5-", 8)},
        {"gzip with reserved flags", std::string("\x1F\x8B\x08\xE0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy, so the shared image stays whole. The lead overwrites the first bytes without
        // changing the size, and the rest gives no valid archive header, so OpenPath must refuse
        // the file although its magic bytes match.
        Bytes image = Images().files["first.d88"];
        std::copy(c.lead.begin(), c.lead.end(), image.begin());
        WriteBytes(Path("a"), image);
        Archive archive;
        EXPECT_FALSE(archive.OpenPath(Path("a").c_str()));
    }
}

// ---- Damage ---------------------------------------------------------------------------

// Each cut once in a plain zip and once in one of zip64 sizes (in the local headers too).
void CheckTruncatedZip(const std::string& options)
{
    SCOPED_TRACE(options);
    Shell("rm -f a.zip && zip " + options + " a.zip first.d88 sample.d88 noise.bin && mv a.zip a");
    const Bytes whole = ReadBytes(Path("a"));
    // Where the second and third local headers stand, from the listing of the whole.
    std::vector<std::size_t> local;
    // Writing the bound as i + 4 <= size keeps memcmp inside the data and cannot wrap around, as
    // size - 4 would for a short file.
    for (std::size_t i = 0; i + 4 <= whole.size(); ++i) {
        if (std::memcmp(whole.data() + i, "PK\x03\x04", 4) == 0) {
            local.push_back(i);
        }
    }
    // Guards the cuts below: if compressed data happened to contain the signature, there would be
    // a fourth find and local[1] or local[2] could be wrong.
    ASSERT_EQ(local.size(), 3u);
    std::size_t central = 0;
    // The first directory record marks the end of the entries' data, so the search stops there.
    for (std::size_t i = 0; i + 4 <= whole.size(); ++i) {
        if (std::memcmp(whole.data() + i, "PK\x01\x02", 4) == 0) {
            central = i;
            break;
        }
    }
    struct Case {
        const char* what;
        std::size_t length;
        std::vector<EntryState> states;
        bool cutShort;
    };
    // Without an end record the entries come from the local headers. cutShort stays false while
    // all entry data is there, even with the directory gone. A local header has 30 fixed bytes, so
    // with 20 of the second one left that entry is not listed, while a cut in an entry's data
    // lists it as kCutOff.
    const std::vector<Case> cases = {
        {"inside the directory",
         central + 60,
         {EntryState::kReadable, EntryState::kReadable, EntryState::kReadable},
         false},
        {"before the directory",
         central,
         {EntryState::kReadable, EntryState::kReadable, EntryState::kReadable},
         false},
        {"inside the third entry's data",
         local[2] + 1000,
         {EntryState::kReadable, EntryState::kReadable, EntryState::kCutOff},
         true},
        {"inside the second local header", local[1] + 20, {EntryState::kReadable}, true},
        {"inside the first entry's data", 100, {EntryState::kCutOff}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path("cut"), Bytes(whole.begin(), whole.begin() + static_cast<long>(c.length)));
        const Opened opened = ReadArchive(Path("cut"));
        ASSERT_TRUE(opened.opened);
        EXPECT_TRUE(opened.listing.recovered);
        EXPECT_EQ(opened.listing.cutShort, c.cutShort);
        ASSERT_EQ(opened.entries.size(), c.states.size());
        // In the order of the zip command above, which is the order of the local headers.
        const char* names[] = {"first.d88", "sample.d88", "noise.bin"};
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            EXPECT_EQ(opened.entries[i].name, names[i]);
            EXPECT_EQ(opened.entries[i].state, c.states[i]);
            if (c.states[i] == EntryState::kReadable) {
                EXPECT_TRUE(opened.entries[i].bytes == Images().files[names[i]]);
            } else {
                // Extract refuses an entry known to be cut off. The reason stays in its state, and
                // damage says only that it was not read.
                EXPECT_EQ(opened.entries[i].damage, Damage::kNotReadable);
            }
        }
    }
    // Cut inside the first local header: nothing is left of an archive.
    WriteBytes(Path("cut"), Bytes(whole.begin(), whole.begin() + 20));
    // Of the header's 30 fixed bytes 20 are left, so there is no entry to recover and opening must
    // fail, unlike the cuts above, which still gave at least one entry.
    EXPECT_FALSE(ReadArchive(Path("cut")).opened);
}

TEST(ArchiveDamage, ATruncatedZipIsReadFromItsLocalHeaders)
{
    // A fatal assertion inside the helper ends that call alone, so the zip64 form is still tested
    // when the plain one fails.
    CheckTruncatedZip("-q -9");
    CheckTruncatedZip("-q -9 -fz");
}

TEST(ArchiveDamage, AStreamedZipWithoutItsDirectoryIsReadEntryByEntry)
{
    // Sizes only in data descriptors: a deflate entry is inflated to its stream's end,
    // a stored one runs to the descriptor that its own size points back to.
    Shell("rm -f a && " + MakeArchives() +
          " stream-zip a first.d88=first.d88 noise.bin=noise.bin sample.d88=sample.d88");
    const Bytes whole = ReadBytes(Path("a"));
    const std::string central = "PK\x01\x02";
    // The offset of the first directory record, which is where the entries end. The cuts below are
    // measured from it because the compressed sizes are not fixed.
    const std::size_t directory = static_cast<std::size_t>(
        std::search(whole.begin(), whole.end(), central.begin(), central.end()) - whole.begin());
    struct Case {
        const char* what;
        std::size_t length;
        std::vector<EntryState> states;
    };
    // The stored entry takes 300,000 bytes in the middle. With f and s bytes for the parts around
    // it, directory / 2 - 50,000 is 100,000 + (f + s) / 2, which lies inside it as long as f and s
    // stay small beside it. The third entry is then beyond the cut and not listed.
    const std::vector<Case> cases = {
        {"cut inside the directory",
         directory + 10,
         {EntryState::kReadable, EntryState::kReadable, EntryState::kReadable}},
        {"cut inside the stored entry",
         directory / 2 - 50000,
         {EntryState::kReadable, EntryState::kCutOff}},
        {"cut inside the last deflate entry",
         directory - 1000,
         {EntryState::kReadable, EntryState::kReadable, EntryState::kCutOff}},
    };
    const char* names[] = {"first.d88", "noise.bin", "sample.d88"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(Path("cut"), Bytes(whole.begin(), whole.begin() + static_cast<long>(c.length)));
        const Opened opened = ReadArchive(Path("cut"));
        ASSERT_TRUE(opened.opened);
        EXPECT_TRUE(opened.listing.recovered);
        ASSERT_EQ(opened.entries.size(), c.states.size());
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            EXPECT_EQ(opened.entries[i].name, names[i]);
            EXPECT_EQ(opened.entries[i].state, c.states[i]);
            if (c.states[i] == EntryState::kReadable) {
                // For the stored entry this also checks where it was taken to end: a descriptor
                // found too early or too late would change the length.
                EXPECT_TRUE(opened.entries[i].bytes == Images().files[names[i]]);
            }
        }
    }
}

TEST(ArchiveDamage, ACutOffLzhOrGzipNamesItsEntry)
{
    Shell("rm -f a.lzh && jlha a2o7 a.lzh first.d88 sample.d88 && gzip -c sample.d88 > a.gz");
    const Bytes lzh = ReadBytes(Path("a.lzh"));
    // Taking 5,000 bytes off the end reaches into the second entry's data and leaves the first
    // whole. An LZH header gives the packed size, so the cut shows in the entry's state when it is
    // listed.
    WriteBytes(Path("cut"), Bytes(lzh.begin(), lzh.end() - 5000));
    Opened opened = ReadArchive(Path("cut"));
    ASSERT_EQ(opened.entries.size(), 2u);
    EXPECT_EQ(opened.entries[0].damage, Damage::kNone);
    EXPECT_EQ(opened.entries[1].state, EntryState::kCutOff);
    EXPECT_TRUE(opened.listing.cutShort);

    const Bytes gz = ReadBytes(Path("a.gz"));
    // gzip has no packed size in its header, so the cut is found during extraction and reported as
    // damage. The lengths lose half of the 8-byte trailer, half of the file, and all but the start
    // of the data: the header with its name takes 10 + 11 = 21 bytes, so 40 is past it.
    for (const std::size_t keep : {gz.size() - 4, gz.size() / 2, static_cast<std::size_t>(40)}) {
        SCOPED_TRACE(keep);
        WriteBytes(Path("cut"), Bytes(gz.begin(), gz.begin() + static_cast<long>(keep)));
        opened = ReadArchive(Path("cut"));
        ASSERT_EQ(opened.entries.size(), 1u);
        EXPECT_EQ(opened.entries[0].damage, Damage::kCutOff);
    }
}

TEST(ArchiveDamage, EveryCrcIsChecked)
{
    struct Case {
        const char* what;
        std::string command;
        // Where to flip a byte: from the archive's end, or at the first of these bytes.
        long at;
        std::vector<Damage> damages;
    };
    // A gzip file ends in 4 bytes of CRC-32 and 4 of size, so -5 hits the CRC and -2 the size. The
    // tar.gz has one CRC for the whole stream, so both members fail. A position of -2,000 falls in
    // noise.bin, ahead of the zip directory. A bad LZH header must not keep the next entry from
    // being read.
    const std::vector<Case> cases = {
        {"zip, stored: the second entry's data",
         "zip -q -0 a.zip first.d88 noise.bin && mv a.zip a",
         -2000,
         {Damage::kNone, Damage::kCrc}},
        {"zip, deflate: the second entry's data",
         "zip -q -9 a.zip first.d88 noise.bin && mv a.zip a",
         -2000,
         {Damage::kNone, Damage::kCrc}},
        {"LZH, -lh0-: the second entry's data",
         "jlha a1 a.lzh first.d88 noise.bin && mv a.lzh a",
         -2000,
         {Damage::kNone, Damage::kCrc}},
        {"LZH, level 2: the header of the first entry",
         "jlha a2o5 a.lzh first.d88 noise.bin && mv a.lzh a",
         0,
         {Damage::kBadHeader, Damage::kNone}},
        {"gzip: its CRC-32", "gzip -c sample.d88 > a", -5, {Damage::kCrc}},
        {"gzip: its size", "gzip -c sample.d88 > a", -2, {Damage::kSize}},
        {"tar.gz: its CRC-32", "tar czf a first.d88 second.d88", -6, {Damage::kCrc, Damage::kCrc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shell("rm -f a a.lzh && " + c.command);
        Bytes bytes = ReadBytes(Path("a"));
        // For -5 in a file of 100 bytes this gives 95. For 0 it gives the size itself, which is
        // outside the data and is replaced by the search below.
        std::size_t at = bytes.size() - static_cast<std::size_t>(-c.at);
        if (c.at == 0) {
            const std::string name = "first.d88";
            // The first place of the name is in the first entry's header, so the flip breaks the
            // header and not the data.
            at = static_cast<std::size_t>(
                std::search(bytes.begin(), bytes.end(), name.begin(), name.end()) - bytes.begin());
        }
        // An exclusive or with a value other than zero changes the byte whatever it was. at()
        // throws if the search found nothing, instead of writing past the end.
        bytes.at(at) ^= 0x5A;
        WriteBytes(Path("a"), bytes);
        const Opened opened = ReadArchive(Path("a"));
        ASSERT_TRUE(opened.opened);
        ASSERT_EQ(opened.entries.size(), c.damages.size());
        for (std::size_t i = 0; i < c.damages.size(); ++i) {
            EXPECT_EQ(opened.entries[i].damage, c.damages[i])
                << i << ": " << DamageText(opened.entries[i].damage);
            // Damaged data must not be handed out, not even in part: an entry has bytes exactly
            // when its damage is kNone.
            EXPECT_EQ(opened.entries[i].bytes.empty(), c.damages[i] != Damage::kNone);
        }
    }
}

TEST(ArchiveDamage, EntriesThatAreNotReadAreNamed)
{
    Shell(
        "rm -f a a2 *.zip && zip -q -P secret a.zip first.d88 && mv a.zip a && "
        "zip -q -Z bzip2 a2.zip second.d88 && mv a2.zip a2 && " +
        MakeArchives() + " lzh a3 -lh1- 'old.d88=first.d88' 'dir=noise.bin' && " + MakeArchives() +
        " lzh a4 -lhd- 'dir=noise.bin'");
    struct Case {
        const char* file;
        EntryState state;
        const char* method;
    };
    for (const Case& c : {Case{"a", EntryState::kEncrypted, "stored"},
                          Case{"a2", EntryState::kUnknownMethod, "bzip2"},
                          Case{"a3", EntryState::kUnknownMethod, "-lh1-"}}) {
        SCOPED_TRACE(c.file);
        const Opened opened = ReadArchive(Path(c.file));
        ASSERT_GE(opened.entries.size(), 1u);
        EXPECT_EQ(opened.entries[0].state, c.state);
        EXPECT_EQ(opened.entries[0].damage, Damage::kNotReadable);
        // The method is compared where it is the reason for the refusal; the encrypted entry is
        // refused for another one.
        if (c.state == EntryState::kUnknownMethod) {
            EXPECT_EQ(opened.entries[0].method, c.method);
        }
    }
    // -lhd- is a directory: skipped.
    EXPECT_EQ(ReadArchive(Path("a4")).entries.size(), 0u);
}

TEST(ArchiveDamage, ABombStopsAtTheLimits)
{
    // One entry of 257 MiB that declares 1,000 bytes: stopped at 256 MiB.
    Shell("rm -f bomb && " + MakeArchives() + " bomb-zip bomb 257 1");
    Opened opened = ReadArchive(Path("bomb"));
    ASSERT_EQ(opened.entries.size(), 1u);
    // The declared size looks harmless, so the listing calls the entry readable. The limit has to
    // act on the bytes as they are inflated, not on what the header declares.
    EXPECT_EQ(opened.entries[0].state, EntryState::kReadable);
    EXPECT_EQ(opened.entries[0].damage, Damage::kEntryLimit);
    // Five entries of 255 MiB: the first four, 1,020 MiB, come out (and fail their
    // declared size); the fifth passes 1 GiB of the archive.
    Shell("rm -f bomb && " + MakeArchives() + " bomb-zip bomb 255 5");
    opened = ReadArchive(Path("bomb"));
    ASSERT_EQ(opened.entries.size(), 5u);
    // Each entry stays below the 256 MiB for one entry, so the total is what counts: 4 * 255 =
    // 1,020 MiB fits in 1,024, and a fifth would make 1,275. The entries that failed their size
    // still count toward it.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(opened.entries[i].damage, Damage::kSize);
    }
    EXPECT_EQ(opened.entries[4].damage, Damage::kArchiveLimit);
}

// The archive, written to a file of the scratch directory, opened and read entry by
// entry as the programs read it.
Opened ReadBuilt(const archive_forms::Bytes& bytes, const std::string& name)
{
    const std::string path = Path(name);
    WriteBytes(path, bytes);
    return ReadArchive(path);
}

// Records that share one local header, or data that overlaps another entry's: the
// first in archive order is read, each other is refused by its name and never read;
// entries apart, in whatever order the directory lists them, are all read.
TEST(HostileArchives, EntriesSharingTheirDataAreRefusedByName)
{
    using namespace archive_forms;
    const Bytes data(5000, 'd');
    // The second argument adds 999 directory records for the same entry, so the archive lists
    // 1,000 entries over a single block of data.
    const Bytes overlap = Zip({Stored("disk", data)}, 999);
    WriteBytes(Path("overlap.zip"), overlap);
    Archive archive;
    static d88archive::Entry entry;
    ASSERT_TRUE(archive.OpenPath(Path("overlap.zip").c_str()));
    int refused = 0;
    int read = 0;
    while (archive.Next(entry)) {
        Extraction result{};
        std::FILE* file = archive.Extract(entry, result);
        if (file != nullptr) {
            std::fclose(file);
            ++read;
            // The one entry that is read must be the first of the archive, not just any one of
            // those sharing the data.
            EXPECT_EQ(entry.index, 0u);
            continue;
        }
        EXPECT_EQ(result.damage, Damage::kSharesData);
        char text[300];
        // The name of the entry that holds the data, as bytes with a length, so that a message can
        // say which one it is.
        EXPECT_EQ(std::string(entry.sharesWith, static_cast<std::size_t>(entry.sharesWithLength)),
                  "disk");
        FormDamage(entry, result.damage, TextEncoding::ShiftJis, text, sizeof text);
        EXPECT_STREQ(text, "it shares its data with disk");
        FormDamage(entry, result.damage, {TextEncoding::Utf8, MessageLanguage::Japanese}, text,
                   sizeof text);
        EXPECT_STREQ(text, "データを disk と共有しています");
        ++refused;
    }
    EXPECT_EQ(read, 1);
    EXPECT_EQ(refused, 999);
    // Shows that refused entries were not read at all: the count stays within the 5,000 bytes of
    // one copy, where 1,000 reads would make 5,000,000.
    EXPECT_LE(archive.GetInflatedBytes(), data.size());
    archive.Close();

    // A record whose data starts inside the first entry's, listed first: the one
    // listed first is read, the other refused by its name.
    Bytes inside = Zip({Stored("a", data), Stored("b", Bytes(100, 'b'))});
    const std::size_t local = 30 + 1 + data.size();  // where b's local header stands
    // b's central record: its local-header offset (the last 4 bytes of its 46) moved
    // into a's data.
    const std::size_t record = inside.size() - 22 - (46 + 1);
    // Proves the arithmetic before the bytes are patched: local is 30 + 1 + 5,000 = 5,031, or
    // 0x13A7, so the two low bytes of the offset must be A7 and 13.
    ASSERT_EQ(inside[record + 42] | inside[record + 43] << 8, static_cast<int>(local));
    // a's header and name fill the bytes 0 to 30, so 40 lies inside its data. There is no local
    // header at that place, yet the refusal must name the sharing.
    inside[record + 42] = 40;
    inside[record + 43] = 0;
    const Opened partly = ReadBuilt(inside, "inside.zip");
    ASSERT_EQ(partly.entries.size(), 2u);
    EXPECT_EQ(partly.entries[0].damage, Damage::kNone);
    EXPECT_EQ(partly.entries[1].damage, Damage::kSharesData);

    // Apart, the directory listing them back to front: both read.
    Bytes apart = Zip({Stored("a", data), Stored("b", Bytes(100, 'b'))});
    const std::size_t directory = local + 30 + 1 + 100;
    // Swaps the two directory records of 47 bytes by rotating the second to the front. Both have
    // the same length and keep their own offsets, so the end record and the local headers still
    // fit.
    std::rotate(apart.begin() + static_cast<std::ptrdiff_t>(directory),
                apart.begin() + static_cast<std::ptrdiff_t>(directory + 47),
                apart.begin() + static_cast<std::ptrdiff_t>(directory + 94));
    const Opened both = ReadBuilt(apart, "apart.zip");
    ASSERT_EQ(both.entries.size(), 2u);
    // Entries come in the directory's order, not in that of their data. The check for shared data
    // must therefore not take falling offsets for an overlap.
    EXPECT_EQ(both.entries[0].name, "b");
    for (const Listed& listed : both.entries) {
        EXPECT_EQ(listed.damage, Damage::kNone) << listed.name;
    }
}

// Empty fixed blocks cost their bits: a stream of many in front of its data gives the
// data, one of nothing else gives nothing; a gzip name of any length is passed to its
// end; a .tar.gz of hundreds of members lists them all, each counted by its own bytes.
TEST(HostileArchives, StreamsAreReadWhole)
{
    using namespace archive_forms;
    Bytes data(3000);
    for (std::size_t i = 0; i < data.size(); ++i) {
        // The cast keeps the low 8 bits: i = 37 gives 259, stored as 3. As 7 is odd, all 256 byte
        // values occur before the pattern repeats.
        data[i] = static_cast<std::uint8_t>(i * 7);
    }
    struct Case {
        const char* name;
        Bytes archive;
        std::size_t entries;
        std::size_t checked;  // the entry whose bytes are `data`
    };
    std::vector<std::pair<std::string, Bytes>> members;
    for (int i = 0; i < 300; ++i) {
        // Sizes from 1 to 7 bytes, so that neighbours differ and a slip from one member to another
        // shows in the counts.
        members.push_back({"m" + std::to_string(i) + ".txt", Bytes(1 + i % 7, 'x')});
    }
    // The one member that holds data stands far back, so reaching it means having passed 280
    // others correctly.
    members[280] = {"m280.d88", data};
    // An empty fixed block takes 3 header bits and a 7-bit end code, so 200,000 of them put
    // 250,000 bytes of stream in front of the data. A reader that gives up after many blocks
    // without output would fail here.
    const Case cases[] = {
        {"empty.zip", Zip({Deflate("empty", {}, 200000), Deflate("data", data, 200000)}), 2, 1},
        {"empty.gz", Gzip(data, "data", 200000), 1, 0},
        {"long-name.gz", Gzip(data, std::string(200000, 'n')), 1, 0},
        {"members.tar.gz", Gzip(Tar(members), ""), 300, 280},
    };
    for (const Case& c : cases) {
        const Opened opened = ReadBuilt(c.archive, c.name);
        ASSERT_EQ(opened.entries.size(), c.entries) << c.name;
        EXPECT_FALSE(opened.listing.cutShort || opened.listing.entryCap) << c.name;
        const Listed& checked = opened.entries[c.checked];
        EXPECT_EQ(checked.damage, Damage::kNone) << c.name;
        EXPECT_TRUE(checked.bytes == data) << c.name;
    }
    EXPECT_TRUE(ReadBuilt(cases[0].archive, "empty.zip").entries[0].bytes.empty());
    const Opened named = ReadBuilt(cases[2].archive, "long-name.gz");
    // The kept name stops at kMaxNameBytes, but all 200,000 bytes have to be passed over, or the
    // deflate data would be read from the wrong place and the check above would fail.
    EXPECT_EQ(named.entries[0].name, std::string(kMaxNameBytes, 'n'));

    // Each member's own bytes count toward the limits, the headers and the members
    // passed over not.
    WriteBytes(Path("members.tar.gz"), cases[3].archive);
    Archive archive;
    static d88archive::Entry entry;
    ASSERT_TRUE(archive.OpenPath(Path("members.tar.gz").c_str()));
    std::uint64_t bytes = 0;
    while (archive.Next(entry)) {
        Extraction result{};
        std::FILE* file = archive.Extract(entry, result);
        ASSERT_NE(file, nullptr);
        std::fclose(file);
        bytes += result.bytes;
    }
    // The sum is 1,196 bytes for the 299 small members and 3,000 for the large one, 4,196 in all.
    // Counting tar's blocks of 512 bytes instead would give far more, and so would counting again
    // what is inflated on the way to a later member.
    EXPECT_EQ(archive.GetInflatedBytes(), bytes);
}

}  // namespace
