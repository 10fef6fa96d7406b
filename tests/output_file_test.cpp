// SPDX-License-Identifier: MIT
// The output file from outside, on the real binaries: the image kept by whatever name
// it is reached, d88put's new image written to a stream or refused by its kind, and
// runs killed by every signal that ends a process leaving no temporary file and no
// file but an old or a whole one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "imagegen/game_disks.h"
#include "put/put_messages.h"
#include "tests/support.h"
#include "tool/messages.h"

using namespace testing_support;

namespace {

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A message as a pipe or a file gets it.
std::string Say(const Message& message)
{
    return AsString(PlatformText(message.shiftJis));
}

const std::string& CutBinary()
{
    static const std::string binary = EnvOr("D88CUT_BINARY", D88CUT_BINARY);
    return binary;
}

const std::string& PutBinary()
{
    static const std::string binary = EnvOr("D88PUT_BINARY", D88PUT_BINARY);
    return binary;
}

// The opening disk alone: its cut writes INTDRV, MUSDRV, OP1 and OP2.
const Bytes& OpeningImage()
{
    static const Bytes image = d88gen::BuildImage({d88gen::MakeGameDisk(1)});
    return image;
}

// Runs `binary` with `args` through the shell, so that a descriptor can be opened for
// it (`redirect`, such as "3<OP1"), under the runner where one is set.
RunResult RunThroughShell(const std::string& binary, const std::string& args,
                          const std::string& redirect, const std::string& dir)
{
    std::string command = "exec";
    for (const std::string& word : RunnerWords()) {
        command += " '" + word + "'";
    }
    command += " \"$0\" " + args + " " + redirect;
    return RunProgram("/bin/sh", {"sh", "-c", command, binary}, dir);
}

}  // namespace

// The image stands at OP1 in the run's directory, and the run names it otherwise: by
// a chain of links longer than a walk of them would follow, a link whose target fills
// nearly all of PATH_MAX, a descriptor's name, or another of its hard links. However
// it is named, the cut's OP1 never replaces it: OP1 is refused as its own name is
// (status 1, the same messages), and the other files are cut.
TEST(TheImageKept, ByWhateverNameItIsReached)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "links, /proc and /dev/fd are the POSIX build's";
    }
    struct Case {
        const char* what;
        // Makes the names in `dir` and runs d88cut on the image by one of them.
        std::function<RunResult(const ScratchDir& dir)> run;
    };
    const Case cases[] = {
        {"a chain of 40 links",
         [](const ScratchDir& dir) {
             std::string previous = "OP1";
             for (int i = 1; i <= 40; ++i) {
                 const std::string link = "link" + std::to_string(i);
                 EXPECT_EQ(symlink(previous.c_str(), (dir / link).c_str()), 0);
                 previous = link;
             }
             return RunTool(CutBinary(), "d88cut", {"link40"}, dir.path());
         }},
        {"a link of a 4,083-character target, in a directory of its own",
         [](const ScratchDir& dir) {
             // The link's directory and its target together pass PATH_MAX.
             const std::string links = "a-directory-of-links-with-a-long-name";
             EXPECT_EQ(mkdir((dir / links).c_str(), 0755), 0);
             std::string target = "../";
             for (int i = 0; i < 2038; ++i) {
                 target += "./";
             }
             target += "/OP1";
             EXPECT_EQ(target.size(), 4083u);
             EXPECT_EQ(symlink(target.c_str(), (dir / links + "/long").c_str()), 0);
             return RunTool(CutBinary(), "d88cut", {links + "/long"}, dir.path());
         }},
        {"/proc/self/fd/3",
         [](const ScratchDir& dir) {
             return RunThroughShell(CutBinary(), "/proc/self/fd/3", "3<OP1", dir.path());
         }},
        {"/dev/fd/3",
         [](const ScratchDir& dir) {
             return RunThroughShell(CutBinary(), "/dev/fd/3", "3<OP1", dir.path());
         }},
        {"a hard link beside it",
         [](const ScratchDir& dir) {
             EXPECT_EQ(link((dir / "OP1").c_str(), (dir / "game.d88").c_str()), 0);
             return RunTool(CutBinary(), "d88cut", {"game.d88"}, dir.path());
         }},
        {"a hard link in another directory",
         [](const ScratchDir& dir) {
             EXPECT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
             EXPECT_EQ(link((dir / "OP1").c_str(), (dir / "sub/game.d88").c_str()), 0);
             return RunTool(CutBinary(), "d88cut", {"sub/game.d88"}, dir.path());
         }},
    };

    // The same cut with the image named OP1 itself, which 1.2 already kept.
    ScratchDir plain;
    ASSERT_TRUE(d88gen::WriteBytes(plain / "OP1", OpeningImage()));
    const RunResult expected = RunTool(CutBinary(), "d88cut", {"OP1"}, plain.path());
    ASSERT_EQ(expected.status, 1);
    ASSERT_EQ(ReadBytes(plain / "OP1"), OpeningImage());
    const std::map<std::string, Bytes> cut = ListFiles(plain.path());
    ASSERT_EQ(cut.size(), 4u);

    for (const Case& c : cases) {
        ScratchDir dir;
        ASSERT_TRUE(d88gen::WriteBytes(dir / "OP1", OpeningImage()));
        const RunResult run = c.run(dir);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(AsString(run.out), AsString(expected.out)) << c.what;
        EXPECT_EQ(AsString(run.err), AsString(expected.err)) << c.what;
        EXPECT_EQ(ReadBytes(dir / "OP1"), OpeningImage()) << c.what << ": the image is lost";
        for (const auto& [name, bytes] : cut) {
            EXPECT_EQ(ReadBytes(dir / name), bytes) << c.what << ": " << name;
        }
    }
}

// NEWIMAGE by what it leads to: a FIFO gets the image as a stream (read by a reader
// on the other end), and so do /dev/null, "-" and /dev/stdout (the lines then go to
// standard error); a stream that fails on the way (/dev/full) says it may hold part of
// an image; a directory is refused. None of them is replaced, and no temporary file is left.
TEST(NewImage, StreamsAreWrittenInPlaceAndOtherKindsRefused)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "FIFOs and devices are the POSIX build's";
    }
    std::string lines;
    for (const char* name : {"INTDRV", "MUSDRV", "OP1", "OP2"}) {
        lines += std::string("unchanged ... ") + name + "\n";
    }
    const std::string image = AsString(OpeningImage());
    struct Case {
        const char* newImage;
        bool fifo;  // made as a FIFO in the directory, read at the other end
        int status;
        std::string out, err;
        std::string readBack;  // what the FIFO's reader got
    };
    // The devices are named through links in the scratch directory, which lead where
    // the devices' own names do: a d88put that replaced what it was given would
    // replace the link, never the system's /dev/null.
    const Case cases[] = {
        {"new.d88", true, 0, lines, "", image},
        {"null", false, 0, lines, "", ""},
        {"-", false, 0, image, lines, ""},
        {"stdout", false, 0, image, lines, ""},
        {"full", false, 1, lines, Say(kNewImageStreamCutMessage), ""},
        {"sub", false, 1, lines, Say(kNewImageNotAFileMessage), ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        ASSERT_TRUE(d88gen::WriteBytes(dir / "game.d88", OpeningImage()));
        ASSERT_EQ(RunTool(CutBinary(), "d88cut", {"game.d88"}, dir.path()).status, 0);
        ASSERT_EQ(mkdir((dir / "sub").c_str(), 0755), 0);
        for (const char* device : {"null", "stdout", "full"}) {
            ASSERT_EQ(symlink((std::string("/dev/") + device).c_str(), (dir / device).c_str()), 0);
        }
        // The FIFO's reader reads until the last writer is gone: d88put, and the test's
        // own write end, held so that the read ends even where d88put never opens it.
        std::string readBack;
        std::thread reader;
        int keeper = -1;
        if (c.fifo) {
            ASSERT_EQ(mkfifo((dir / c.newImage).c_str(), 0644), 0);
            keeper = open((dir / c.newImage).c_str(), O_RDWR);
            const int end = open((dir / c.newImage).c_str(), O_RDONLY);
            ASSERT_GE(keeper, 0);
            ASSERT_GE(end, 0);
            reader = std::thread([&readBack, end] {
                char buffer[65536];
                ssize_t count;
                while ((count = read(end, buffer, sizeof buffer)) > 0) {
                    readBack.append(buffer, static_cast<std::size_t>(count));
                }
                close(end);
            });
        }
        const std::map<std::string, Entry> before = ListEntries(dir.path());
        const RunResult run = RunTool(PutBinary(), "d88put", {"game.d88", c.newImage}, dir.path());
        if (reader.joinable()) {
            close(keeper);
            reader.join();
        }
        EXPECT_EQ(run.status, c.status) << c.newImage;
        EXPECT_EQ(AsString(run.out), c.out) << c.newImage;
        EXPECT_EQ(AsString(run.err), c.err) << c.newImage;
        EXPECT_EQ(readBack, c.readBack) << c.newImage;
        EXPECT_TRUE(ListEntries(dir.path()) == before) << c.newImage << ": the directory changed";
    }
}

// The new messages say in both forms the same, and the manual page quotes them.
TEST(NewImage, MessagesAgree)
{
    for (const Message* message : kNewImageKindMessages) {
        EXPECT_EQ(FromShiftJis(message->shiftJis), message->utf8);
        EXPECT_EQ(std::string(message->english).find("d88put"), std::string::npos);
    }
}

namespace {

// Every signal whose default action ends the process and that a program can block:
// the standard ones and, where the runner leaves them alone, the real-time ones.
std::vector<int> EndingSignals()
{
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                                SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGSYS};
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's runtime catches the signals of faults itself and ends the run with
    // its own status: in such a build they are no test of the program's.
    for (int fault : {SIGBUS, SIGFPE, SIGSEGV}) {
        signals.erase(std::remove(signals.begin(), signals.end(), fault), signals.end());
    }
#endif
#if defined(__linux__)
    signals.insert(signals.end(), {SIGSTKFLT, SIGIO, SIGPWR});
    if (RunnerWords().empty()) {
        for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) {
            signals.push_back(signal);
        }
    }
#endif
    return signals;
}

double Seconds()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

// Each of those signals in turn, at a random moment of a run over a 64-disk image with
// earlier files at every name: the run ends by that signal or ends well, and leaves
// no temporary file and no file that is neither the earlier one nor the whole new one.
// No core file is let: a signal that dumps one is counted by its status alone.
TEST(Interruption, EverySignalThatEndsTheRunLeavesNoDebris)
{
    if (RunsUnderWine()) {
        GTEST_SKIP() << "POSIX signals do not reach the Windows build under Wine as signals";
    }
    rlimit noCore = {0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    std::vector<d88gen::Disk> disks;
    for (int i = 0; i < 64; ++i) {
        disks.push_back(d88gen::MakeGameDisk(i % 6 + 1));
    }
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage(disks)));

    // One whole run: the new files, and how long a run takes here.
    const double start = Seconds();
    ASSERT_EQ(RunTool(CutBinary(), "d88cut", {"image.d88"}, dir.path()).status, 0);
    const double length = Seconds() - start;
    std::map<std::string, Bytes> whole = ListFiles(dir.path());
    whole.erase("image.d88");
    ASSERT_EQ(whole.size(), 31u);
    auto old = [](const std::string& name) { return ToBytes("an earlier " + name + "\n"); };

    const std::vector<int> signals = EndingSignals();
    // D88CUT_INTERRUPTION_ROUNDS asks for more rounds of each signal (docs/robustness.md
    // records a long walk).
    const int rounds = std::atoi(EnvOr("D88CUT_INTERRUPTION_ROUNDS", "1").c_str());
    std::mt19937 random(20261219);
    std::uniform_real_distribution<double> moment(0.0, length * 1.2);
    int killed = 0;
    int finished = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int signal : signals) {
            const std::string what = "signal " + std::to_string(signal);
            for (const auto& [name, bytes] : whole) {
                ASSERT_TRUE(d88gen::WriteBytes(dir / name, old(name)));
            }
            const Started started =
                StartToolWith(CutBinary(), "d88cut", {"image.d88"}, dir.path(), RunOptions());
            ASSERT_GT(started.pid, 0);
            const double wait = moment(random);
            const timespec pause = {
                static_cast<time_t>(wait),
                static_cast<long>((wait - static_cast<double>(static_cast<time_t>(wait))) * 1e9)};
            nanosleep(&pause, nullptr);
            kill(started.pid, signal);
            const RunResult result = WaitFor(started);
            EXPECT_TRUE(result.signal == signal || (result.signal == 0 && result.status == 0))
                << what << ": status " << result.status << ", signal " << result.signal;
            killed += result.signal == signal ? 1 : 0;
            finished += result.signal == 0 ? 1 : 0;
            for (const auto& [name, entry] : ListEntries(dir.path())) {
                if (name == "image.d88") {
                    continue;
                }
                EXPECT_NE(name.rfind(".d88cut-", 0), 0u) << what << ": temporary file " << name;
                // An earlier round's file that differed from the folder's record, kept.
                if (!KeptFrom(name).empty()) {
                    EXPECT_TRUE(entry.bytes == old(KeptFrom(name))) << what << ": " << name;
                    continue;
                }
                const auto planned = whole.find(name);
                if (planned == whole.end()) {
                    ADD_FAILURE() << what << ": " << name << " is no planned file";
                    continue;
                }
                EXPECT_TRUE(entry.bytes == planned->second || entry.bytes == old(name))
                    << what << ": " << name << " is neither old nor whole";
            }
        }
    }
    EXPECT_GT(killed, 0);
    std::printf("%d runs: %d killed by their signal, %d at their end first\n",
                rounds * static_cast<int>(signals.size()), killed, finished);
}
