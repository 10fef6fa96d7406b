// SPDX-License-Identifier: MIT
// The image as the programs get it: through a pipe or a FIFO instead of a regular
// file, and with reads of it that fail. The real binaries run; a failed read is
// injected with strace, so that the binary tested is the one that ships.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "imagegen/catalogue.h"
#include "imagegen/game_disks.h"
#include "tests/archive_forms.h"
#include "tests/support.h"
#include "tool/messages.h"

using namespace testing_support;

namespace {

std::string Cut()
{
    return EnvOr("D88CUT_BINARY", D88CUT_BINARY);
}
std::string Info()
{
    return EnvOr("D88INFO_BINARY", D88INFO_BINARY);
}
std::string Put()
{
    return EnvOr("D88PUT_BINARY", D88PUT_BINARY);
}

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Everything a run leaves: its status, both streams and the files in its directory.
struct Outcome {
    int status;
    std::string out;
    std::string err;
    std::map<std::string, Bytes> files;
};

Outcome Finish(const RunResult& run, const std::string& dir)
{
    return {run.status, AsString(run.out), AsString(run.err), ListFiles(dir)};
}

void ExpectSame(const Outcome& got, const Outcome& wanted, const std::string& what)
{
    EXPECT_EQ(got.status, wanted.status) << what;
    EXPECT_EQ(got.out, wanted.out) << what;
    EXPECT_EQ(got.err, wanted.err) << what;
    EXPECT_TRUE(got.files == wanted.files) << what;
}

// The command words of `binary` with `args`, under the runner where one is set.
std::vector<std::string> Command(const std::string& binary, const std::vector<std::string>& args)
{
    std::vector<std::string> words = RunnerWords();
    words.push_back(binary);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Runs the command in `dir` with the image's bytes coming through a pipe, named to it
// as /dev/stdin in place of the image argument.
Outcome RunThroughPipe(const std::string& binary, const std::string& image,
                       std::vector<std::string> args, const std::string& dir)
{
    args.insert(args.begin(), "/dev/stdin");
    std::vector<std::string> argv = {"sh", "-c", "image=$1; shift; cat \"$image\" | \"$@\"", "sh",
                                     image};
    for (const std::string& word : Command(binary, args)) {
        argv.push_back(word);
    }
    return Finish(RunProgram("/bin/sh", argv, dir), dir);
}

Outcome RunDirect(const std::string& binary, const std::vector<std::string>& args,
                  const std::string& dir)
{
    const std::vector<std::string> words = Command(binary, args);
    std::vector<std::string> argv = {"env"};
    argv.insert(argv.end(), words.begin(), words.end());
    return Finish(RunProgram("/usr/bin/env", argv, dir), dir);
}

// `text` with every `from` replaced by `to`.
std::string Renamed(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::vector<catalogue::Entry> SampleAndCatalogue()
{
    Bytes sample;
    for (int kind = 1; kind <= 6; ++kind) {
        const Bytes disk = d88gen::BuildDisk(d88gen::MakeGameDisk(kind));
        sample.insert(sample.end(), disk.begin(), disk.end());
    }
    std::vector<catalogue::Entry> entries = {{"sample", sample, 0}};
    for (const catalogue::Entry& entry : catalogue::Entries()) {
        entries.push_back(entry);
    }
    return entries;
}

}  // namespace

// A pipe is read as the same bytes in a file would be: the same files, messages and
// status from d88cut, the same report from d88info (but for the name it is given).
TEST(ImageFromPipe, GivesWhatTheFileGives)
{
    for (const catalogue::Entry& entry : SampleAndCatalogue()) {
        ScratchDir home;
        const std::string image = home / "image.d88";
        ASSERT_TRUE(d88gen::WriteBytes(image, entry.image));
        std::vector<std::string> extra;
        if (entry.forcedKind != 0) {
            extra.push_back(std::to_string(entry.forcedKind));
        }
        ScratchDir fromFile;
        ScratchDir fromPipe;
        std::vector<std::string> args = {image};
        args.insert(args.end(), extra.begin(), extra.end());
        ExpectSame(RunThroughPipe(Cut(), image, extra, fromPipe.path()),
                   RunDirect(Cut(), args, fromFile.path()), entry.name + " (d88cut)");

        ScratchDir infoFile;
        ScratchDir infoPipe;
        Outcome viaPipe = RunThroughPipe(Info(), image, {}, infoPipe.path());
        Outcome viaFile = RunDirect(Info(), {image}, infoFile.path());
        // The report names the image as it was given.
        viaFile.out = Renamed(viaFile.out, image, "/dev/stdin");
        viaFile.err = Renamed(viaFile.err, image, "/dev/stdin");
        ExpectSame(viaPipe, viaFile, entry.name + " (d88info)");
    }
}

TEST(ImageFromPipe, FifoWithAWriterAndEndlessDevice)
{
    const std::vector<catalogue::Entry> entries = SampleAndCatalogue();
    ScratchDir home;
    const std::string image = home / "image.d88";
    const std::string fifo = home / "fifo";
    ASSERT_TRUE(d88gen::WriteBytes(image, entries[0].image));
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ScratchDir fromFile;
    ScratchDir fromFifo;
    std::vector<std::string> argv = {"sh", "-c",  "cat \"$1\" > \"$2\" & shift 2; exec \"$@\"",
                                     "sh", image, fifo};
    for (const std::string& word : Command(Cut(), {fifo})) {
        argv.push_back(word);
    }
    const Outcome viaFifo = Finish(RunProgram("/bin/sh", argv, fromFifo.path()), fromFifo.path());
    ExpectSame(viaFifo, RunDirect(Cut(), {image}, fromFile.path()), "FIFO");
    EXPECT_EQ(viaFifo.files.size(), 31u);

    // A stream that never ends is refused once it passes what an image can hold.
    if (RunnerWords().empty()) {
        ScratchDir work;
        const Outcome endless = RunDirect(Cut(), {"/dev/zero"}, work.path());
        EXPECT_EQ(endless.status, 1);
        EXPECT_EQ(endless.err, kOpenFailedMessage.shiftJis);
        EXPECT_TRUE(endless.files.empty());
    }
}

namespace {

// One read system call of the image file, as strace saw it.
struct ImageRead {
    std::size_t call;      // which read of the image it is, counted from 1
    std::uint64_t offset;  // where in the image it starts
    std::uint64_t length;  // bytes asked for
};

// Runs the command under strace and lists its reads of `image`, in order.
std::vector<ImageRead> TraceImageReads(const std::vector<std::string>& command,
                                       const std::string& image, const std::string& dir)
{
    const std::string log = dir + ".strace";
    std::vector<std::string> argv = StraceReadsOf(image, 0, log);
    argv.insert(argv.begin(), "env");
    argv.insert(argv.end(), command.begin(), command.end());
    RunProgram("/usr/bin/env", argv, dir);
    std::ifstream lines(log);
    std::vector<ImageRead> reads;
    std::uint64_t position = 0;
    // Lines such as "lseek(3, 688, SEEK_SET)   = 688" and "read(3, ""..., 688)  = 688",
    // with the process's number in front under -f.
    auto number = [](const std::string& text, std::size_t at) {
        return std::strtoll(text.c_str() + at, nullptr, 10);
    };
    for (std::string line; std::getline(lines, line);) {
        const std::size_t result = line.rfind("= ");
        if (result == std::string::npos) {
            continue;
        }
        const long long value = number(line, result + 2);
        if (line.find("lseek(") != std::string::npos &&
            line.find("SEEK_SET") != std::string::npos) {
            position = static_cast<std::uint64_t>(value);
        } else if (line.find("read(") != std::string::npos) {
            const std::size_t close = line.rfind(')', result);
            const std::size_t comma = line.rfind(", ", close);
            reads.push_back(
                {reads.size() + 1, position, static_cast<std::uint64_t>(number(line, comma + 2))});
            position += value > 0 ? static_cast<std::uint64_t>(value) : 0;
        }
    }
    std::remove(log.c_str());
    return reads;
}

// Runs the command with the `call`th read of `image` failing with EIO.
Outcome RunWithFailedRead(const std::vector<std::string>& command, const std::string& image,
                          std::size_t call, const std::string& dir)
{
    std::vector<std::string> argv = StraceReadsOf(image, call);
    argv.insert(argv.begin(), "env");
    argv.insert(argv.end(), command.begin(), command.end());
    return Finish(RunProgram("/usr/bin/env", argv, dir), dir);
}

Bytes Concatenate(const std::vector<Bytes>& disks, std::size_t first, std::size_t last)
{
    Bytes image;
    for (std::size_t i = first; i <= last && i < disks.size(); ++i) {
        image.insert(image.end(), disks[i].begin(), disks[i].end());
    }
    return image;
}

std::string Said(const Message& message, const std::string& value)
{
    char text[256];
    std::snprintf(text, sizeof text, message.shiftJis, value.c_str());
    return text;
}

}  // namespace

// A read of the image that fails is never its end: the disks, files and probes that it
// costs are reported, the rest is cut as ever, and the status is 1.
TEST(FailedImageRead, IsReportedWhereverItFalls)
{
    if (!RunnerWords().empty() || !StraceRuns()) {
        GTEST_SKIP() << "strace cannot run here (or the programs run under a runner)";
    }
    std::vector<Bytes> disks;
    std::vector<std::uint64_t> offsets;
    std::uint64_t offset = 0;
    for (int kind = 1; kind <= 6; ++kind) {
        disks.push_back(d88gen::BuildDisk(d88gen::MakeGameDisk(kind)));
        offsets.push_back(offset);
        offset += disks.back().size();
    }
    auto trackOffset = [&](std::size_t disk, int track) {
        const std::uint8_t* entry = disks[disk].data() + 32 + 4 * track;
        return offsets[disk] +
               (entry[0] | entry[1] << 8 | entry[2] << 16 | std::uint64_t{entry[3]} << 24);
    };
    ScratchDir home;
    const std::string image = home / "image.d88";
    ASSERT_TRUE(d88gen::WriteBytes(image, Concatenate(disks, 0, 5)));

    // What d88cut does on a part of the image, as the expected runs are put together.
    auto cutOf = [&](std::size_t first, std::size_t last, const std::string& forced) {
        ScratchDir part;
        ScratchDir work;
        const std::string path = part / "part.d88";
        d88gen::WriteBytes(path, Concatenate(disks, first, last));
        std::vector<std::string> args = {path};
        if (!forced.empty()) {
            args.push_back(forced);
        }
        return RunDirect(Cut(), args, work.path());
    };
    auto join = [](Outcome a, const std::string& message, const Outcome& b) {
        a.err += message + b.err;
        a.out += b.out;
        a.status = 1;
        for (const auto& [name, bytes] : b.files) {
            a.files[name] = bytes;
        }
        return a;
    };
    const Outcome none = {0, "", "", {}};
    const Outcome whole = cutOf(0, 5, "");
    Outcome withoutMusdrv = whole;
    withoutMusdrv.status = 1;
    withoutMusdrv.out.erase(withoutMusdrv.out.find("cutting ... MUSDRV\n"), 19);
    withoutMusdrv.files.erase("MUSDRV");
    withoutMusdrv.err.insert(withoutMusdrv.err.find('\n') + 1,
                             Said(kRunReadFailedMessage, "MUSDRV"));
    Outcome forcedMap = cutOf(0, 0, "4");
    forcedMap.err = Said(kProbeReadFailedMessage, "0") + forcedMap.err;
    forcedMap.status = 1;

    struct Case {
        const char* what;
        std::vector<std::string> args;
        // The read to fail: the first of the image's reads, from the `after`th on, that
        // covers byte `at` of the image.
        std::size_t after;
        std::uint64_t at;
        Outcome expected;
    };
    const Case cases[] = {
        {"the directory, at the third disk's header",
         {image},
         0,
         offsets[2],
         join(cutOf(0, 1, ""), Said(kImageReadFailedMessage, ""), none)},
        {"the second disk's header",
         {image},
         6,
         offsets[1],
         join(cutOf(0, 0, ""), Said(kDiskReadFailedMessage, "1"), cutOf(2, 5, ""))},
        {"the second disk's second probe",
         {image},
         6,
         trackOffset(1, 19),
         join(cutOf(0, 0, ""), Said(kProbeReadFailedMessage, "1"), cutOf(2, 5, ""))},
        {"the run of MUSDRV", {image}, 6, trackOffset(0, 66), withoutMusdrv},
        {"a probe under a forced kind", {image, "4"}, 6, trackOffset(0, 19), forcedMap},
    };
    for (const Case& c : cases) {
        ScratchDir traced;
        const std::vector<std::string> command = Command(Cut(), c.args);
        const std::vector<ImageRead> reads = TraceImageReads(command, image, traced.path());
        std::size_t call = 0;
        for (std::size_t i = c.after; i < reads.size() && call == 0; ++i) {
            if (reads[i].offset <= c.at && c.at < reads[i].offset + reads[i].length) {
                call = reads[i].call;
            }
        }
        ASSERT_NE(call, 0u) << c.what;
        ScratchDir work;
        ExpectSame(RunWithFailedRead(command, image, call, work.path()), c.expected, c.what);
    }
}

namespace {

// The opening disk as a plain image and as a zip's one stored entry.
struct ZippedImage {
    Bytes image;
    Bytes zip;
};
const ZippedImage& Zipped()
{
    static const ZippedImage zipped = [] {
        ZippedImage made;
        made.image = d88gen::BuildDisk(d88gen::MakeGameDisk(1));
        made.zip = archive_forms::Zip({archive_forms::Stored("game.d88", made.image)});
        return made;
    }();
    return zipped;
}

double Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

}  // namespace

// A zip through a pipe or a FIFO is read as that zip, as the same file named: its image
// cut, reported and put into, and the FIFO opened once (a second open would wait for a
// writer that never comes).
TEST(ArchiveFromPipe, IsReadAsTheArchive)
{
    if (!RunnerWords().empty()) {
        GTEST_SKIP() << "the programs run under a runner";
    }
    ScratchDir home;
    const std::string zip = home / "game.zip";
    ASSERT_TRUE(d88gen::WriteBytes(zip, Zipped().zip));
    ScratchDir fromFile;
    ScratchDir fromPipe;
    const Outcome direct = RunDirect(Cut(), {zip}, fromFile.path());
    EXPECT_EQ(direct.status, 0);
    EXPECT_FALSE(direct.files.empty());
    ExpectSame(RunThroughPipe(Cut(), zip, {}, fromPipe.path()), direct, "d88cut through a pipe");

    const std::string fifo = home / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* what;
        std::string binary;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"d88cut", Cut(), {fifo}},
        {"d88info", Info(), {fifo}},
        {"d88put -n", Put(), {"-n", fifo}},
    };
    for (const Case& c : cases) {
        // The files cut from the zip, for d88put to put back.
        ScratchDir work;
        RunDirect(Cut(), {zip}, work.path());
        std::vector<std::string> argv = {
            "sh", "-c", "cat \"$1\" > \"$2\" & shift 2; exec timeout 20 \"$@\"", "sh", zip, fifo};
        argv.push_back(c.binary);
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Outcome viaFifo = Finish(RunProgram("/bin/sh", argv, work.path()), work.path());
        EXPECT_EQ(viaFifo.status, 0) << c.what << ": " << viaFifo.err;
    }
}

// Every read of an archive that fails, in every program, is a failed read: status 1
// and a message, never a run that ends well with what was read before it.
TEST(FailedArchiveRead, NeverEndsWell)
{
    if (!RunnerWords().empty() || !StraceRuns()) {
        GTEST_SKIP() << "strace cannot run here (or the programs run under a runner)";
    }
    ScratchDir home;
    const std::string zip = home / "game.zip";
    ASSERT_TRUE(d88gen::WriteBytes(zip, Zipped().zip));
    struct Case {
        const char* what;
        std::string binary;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"d88cut", Cut(), {zip}},
        {"d88info", Info(), {zip}},
        {"d88info --json", Info(), {"--json", zip}},
        {"d88put -n", Put(), {"-n", zip}},
    };
    for (const Case& c : cases) {
        ScratchDir traced;
        RunDirect(Cut(), {zip}, traced.path());
        const std::vector<std::string> command = Command(c.binary, c.args);
        const std::size_t reads = TraceImageReads(command, zip, traced.path()).size();
        ASSERT_GT(reads, 1u) << c.what;
        // The last read finds the file's end: it fails like the others.
        for (std::size_t call = 1; call <= reads; ++call) {
            ScratchDir work;
            RunDirect(Cut(), {zip}, work.path());
            const Outcome failed = RunWithFailedRead(command, zip, call, work.path());
            EXPECT_EQ(failed.status, 1) << c.what << ", read " << call << " of " << reads;
            EXPECT_FALSE(failed.err.empty()) << c.what << ", read " << call;
            if (c.binary == Cut()) {
                const bool said =
                    failed.err.find(Said(kImageReadFailedMessage, "")) != std::string::npos ||
                    failed.err.find(kOpenFailedMessage.shiftJis) != std::string::npos;
                EXPECT_TRUE(said) << "read " << call << ": " << failed.err;
            }
        }
    }
}

// An entry that fails is not "no image in it": the closing message says entries could
// not be read, in d88cut's words and d88info's JSON.
TEST(FailedArchiveRead, TheClosingMessageSaysWhatFailed)
{
    Bytes zip = Zipped().zip;
    zip[14] ^= 0xFF;  // the local header's CRC, which the extraction checks
    const std::size_t central = zip.size() - 22 - (46 + 8);
    zip[central + 16] ^= 0xFF;  // and the central record's, which it is checked against
    ScratchDir home;
    ASSERT_TRUE(d88gen::WriteBytes(home / "bad.zip", zip));
    const Outcome cut = RunDirect(Cut(), {"bad.zip"}, home.path());
    EXPECT_EQ(cut.status, 1);
    EXPECT_NE(cut.err.find(Said(kNoImageReadMessage, "bad.zip")), std::string::npos) << cut.err;
    EXPECT_EQ(cut.err.find(Said(kNoImageInArchiveMessage, "bad.zip")), std::string::npos);
    const Outcome info = RunDirect(Info(), {"--json", "bad.zip"}, home.path());
    EXPECT_EQ(info.status, 1);
    EXPECT_NE(info.out.find("\"entries_not_read\""), std::string::npos) << info.out;
    EXPECT_EQ(info.out.find("\"not_d88\""), std::string::npos) << info.out;
}

// SIGTERM once an archive's image is cut acts then, not after the long entries behind
// it are inflated: the killed run ends well before a whole run would.
TEST(ArchiveInterruption, ASignalActsOnceTheImageIsWritten)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "POSIX signals do not reach the Windows build under Wine as signals";
    }
    std::vector<archive_forms::ZipEntry> entries = {
        archive_forms::Stored("game.d88", Zipped().image)};
    // Three entries of 256 MiB of zeros, within the archive's limit of 1 GiB.
    for (int i = 0; i < 3; ++i) {
        std::uint32_t crc = 0;
        archive_forms::ZipEntry zeros{"zeros" + std::to_string(i), 0, (256u << 20) - 1, 8,
                                      archive_forms::DeflatedZeros((256u << 20) - 1, crc)};
        zeros.crc = crc;
        entries.push_back(zeros);
    }
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "long.zip", archive_forms::Zip(entries)));
    const double start = Now();
    const RunResult whole = RunTool(Cut(), "d88cut", {"long.zip"}, dir.path());
    const double length = Now() - start;
    ASSERT_EQ(whole.status, 0);
    const std::map<std::string, Bytes> cut = ListFiles(dir.path());
    if (length < 0.4) {
        GTEST_SKIP() << "a whole run takes " << length << " s here: too quick to tell";
    }
    ScratchDir killedDir;
    ASSERT_TRUE(d88gen::WriteBytes(killedDir / "long.zip", archive_forms::Zip(entries)));
    const Started started =
        StartToolWith(Cut(), "d88cut", {"long.zip"}, killedDir.path(), RunOptions());
    ASSERT_GT(started.pid, 0);
    // Once the image's last file stands, the long entries are being inflated.
    const double begun = Now();
    while (ListFiles(killedDir.path()).size() < cut.size() && Now() - begun < 30) {
        const timespec pause = {0, 1000000};
        nanosleep(&pause, nullptr);
    }
    const double sent = Now();
    kill(started.pid, SIGTERM);
    const RunResult result = WaitFor(started);
    const double took = Now() - sent;
    EXPECT_EQ(result.signal, SIGTERM) << "status " << result.status << ": " << AsString(result.err);
    EXPECT_LT(took, length / 2) << "a whole run takes " << length << " s";
    EXPECT_TRUE(ListFiles(killedDir.path()) == cut);
}

// An entry is judged as the same bytes in a plain file are: an image whose first header
// is implausible but whose disks deliver planned files (long tracks of 65,535 records)
// is cut from a zip as from the plain file, by d88cut and d88info alike.
TEST(ArchiveEntries, AreJudgedAsPlainFilesAre)
{
    const Bytes image = catalogue::LongTracksImage(4, {0, 19, 1, 4, 5, 6, 7});
    ScratchDir home;
    ASSERT_TRUE(d88gen::WriteBytes(home / "long.d88", image));
    ASSERT_TRUE(d88gen::WriteBytes(home / "long.zip",
                                   archive_forms::Zip({archive_forms::Stored("long.d88", image)})));
    ScratchDir plain;
    ScratchDir zipped;
    const Outcome fromFile = RunDirect(Cut(), {home / "long.d88"}, plain.path());
    ASSERT_FALSE(fromFile.files.empty());
    ExpectSame(RunDirect(Cut(), {home / "long.zip"}, zipped.path()), fromFile, "d88cut");
    const Outcome report = RunDirect(Info(), {home / "long.zip"}, zipped.path());
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_EQ(report.out.find("not a D88 image"), std::string::npos) << report.out.substr(0, 400);
}
