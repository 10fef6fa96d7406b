// SPDX-License-Identifier: MIT
// d88cut's --help, -h and --version, and the command lines around them that must
// behave as they always have. Runs the binary named by D88CUT_BINARY under
// D88CUT_RUNNER when they are set (the Windows build under Wine), where
// D88CUT_TEXT_CRLF=1 says that text lines end in CR LF.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "d88cut_version.h"
#include "game/plans.h"
#include "imagegen/game_disks.h"
#include "tests/support.h"
#include "tool/messages.h"

using namespace testing_support;

namespace {

std::string Text(const std::string& text)
{
    if (EnvOr("D88CUT_TEXT_CRLF", "") != "1") {
        return text;
    }
    std::string crlf;
    for (char ch : text) {
        if (ch == '\n') {
            crlf += '\r';
        }
        crlf += ch;
    }
    return crlf;
}

std::string AsString(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

RunResult RunCut(const std::vector<std::string>& args, const std::string& dir)
{
    return RunTool(EnvOr("D88CUT_BINARY", D88CUT_BINARY), "d88cut", args, dir);
}

}  // namespace

TEST(Help, HelpAndVersionAloneOnTheCommandLine)
{
    ScratchDir dir;
    const RunResult help = RunCut({"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(AsString(help.err), "");
    const std::string text = AsString(help.out);
    // The synopsis, which a terminal reads as the usage line too.
    EXPECT_EQ(text.rfind(Text("Usage: d88cut [--] d88file [DiskNo.]\n"
                              "       d88cut --help | -h | --version\n"),
                         0),
              0u)
        << text;
    // Every disk with its number and the first and last file of its plan; the exit
    // statuses, the reading of captured messages, and an image named -name.
    for (int kind = 1; kind <= 6; ++kind) {
        PlanRoom room;
        const Cut* files = ListPlan(kind, room);
        int count = 0;
        while (files[count].name != nullptr) {
            ++count;
        }
        ASSERT_GT(count, 0);
        const std::string line = "  " + std::to_string(kind) + "  " + kDiskKinds[kind].english;
        const std::size_t at = text.find(line);
        ASSERT_NE(at, std::string::npos) << line;
        const std::string rest = text.substr(at, text.find('\n', at) - at);
        EXPECT_NE(rest.find(files[0].name), std::string::npos) << rest;
        EXPECT_NE(rest.find(files[count - 1].name), std::string::npos) << rest;
    }
    for (const char* piece :
         {"Exit status: 0", "iconv -f SHIFT_JIS -t UTF-8", "./-name", "-- ends the options",
          "LANGUAGE=ja", "is a disk of the game", "zip, LZH or gzip archive", "d88info IMAGE",
          "d88put IMAGE NEW", "man d88cut", "/usr/share/doc/d88cut/README.md"}) {
        EXPECT_NE(text.find(piece), std::string::npos) << piece;
    }
    // Every line fits a terminal of 80 columns.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        EXPECT_LE(line.size(), 79u) << line;
    }

    const RunResult shortHelp = RunCut({"-h"}, dir.path());
    EXPECT_EQ(shortHelp.status, 0);
    EXPECT_EQ(shortHelp.out, help.out);
    EXPECT_EQ(AsString(shortHelp.err), "");

    const RunResult version = RunCut({"--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(AsString(version.out), Text("d88cut " D88CUT_VERSION "\n"));
    EXPECT_EQ(AsString(version.err), "");
    // Nothing was written.
    EXPECT_TRUE(ListFiles(dir.path()).empty());
}

// Images whose names begin with "-": named as ./NAME, or anywhere but alone, they are
// read as ever; alone, any other such name is an image too.
TEST(Help, ImagesNamedLikeOptionsAreStillRead)
{
    ScratchDir dir;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "--help", d88gen::BuildImage({d88gen::MakeGameDisk(2)})));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "-x", d88gen::BuildImage({d88gen::MakeGameDisk(3)})));
    struct Case {
        std::vector<std::string> args;
        const Message* recognised;
    };
    const Case cases[] = {
        {{"./--help"}, &kRecognitionMessages[2]},
        {{"--help", "2"}, &kRecognitionMessages[2]},
        {{"-x"}, &kRecognitionMessages[3]},
        {{"-h", "1"}, &kOpenFailedMessage},  // no file -h: as before
        {{"--version", "1"}, &kOpenFailedMessage},
        {{"--helpx"}, &kOpenFailedMessage},
    };
    for (const Case& c : cases) {
        const RunResult run = RunCut(c.args, dir.path());
        const bool opened = c.recognised != &kOpenFailedMessage;
        EXPECT_EQ(run.status, opened ? 0 : 1) << c.args[0];
        EXPECT_EQ(AsString(run.err), Text(c.recognised->shiftJis)) << c.args[0];
        EXPECT_EQ(AsString(run.out).rfind(opened ? "cutting ... CHR" : "", 0), 0u) << c.args[0];
    }
}

TEST(Help, ManualPagesCarryTheVersion)
{
    const std::pair<const char*, const char*> pages[] = {{D88CUT_MANUAL_PAGE, "\n.TH D88CUT 1 "},
                                                         {D88INFO_MANUAL_PAGE, "\n.TH D88INFO 1 "},
                                                         {D88PUT_MANUAL_PAGE, "\n.TH D88PUT 1 "},
                                                         {D88PATCH_MANUAL_PAGE, "\n.TH D88PATCH 1 "}};
    for (const auto& [path, title] : pages) {
        std::ifstream page(path);
        std::stringstream text;
        text << page.rdbuf();
        EXPECT_NE(text.str().find(title), std::string::npos) << path;
        EXPECT_NE(text.str().find("\"d88cut " D88CUT_VERSION "\""), std::string::npos) << path;
    }
}
