// SPDX-License-Identifier: MIT
// The manual page against the tool: groff reads it without a warning on any device,
// and every message that the tool writes stands in it as a UTF-8 terminal shows it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support.h"
#include "patch/patch_messages.h"
#include "put/put_messages.h"
#include "tool/messages.h"

namespace {

// Result of one shell command. If popen fails, status stays -1 and text stays empty, so a test for
// status 0 fails then too.
struct CommandOutput {
    // As pclose returns it, a wait status and not the bare exit code: 0 means a normal exit with
    // code 0, and the other values are only good for telling failure.
    int status = -1;
    std::string text;  // standard output and standard error together
};

// The shell parses the command, so file names put into it must hold no blanks or shell characters.
// The appended redirection merges both streams into the one pipe.
CommandOutput RunCommand(const std::string& command)
{
    CommandOutput output;
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char chunk[4096];
    std::size_t got;
    // Reads up to end of file before pclose: a command still writing when the pipe closes could be
    // ended by SIGPIPE and report a false failure.
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.text.append(chunk, got);
    }
    output.status = pclose(pipe);
    return output;
}

// Without groff the shell itself still starts and exits with 127, so the status is not 0 and the
// callers skip.
bool HaveGroff()
{
    return RunCommand("groff --version").status == 0;
}

const std::string kPage = D88CUT_MANUAL_PAGE;
const std::string kPutPage = D88PUT_MANUAL_PAGE;
const std::string kPatchPage = D88PATCH_MANUAL_PAGE;

// Every message stands in the page as a UTF-8 terminal shows it, in the pieces around
// its "%s", where the page names the file or program.
void ExpectQuoted(const std::string& pagePath, const std::vector<std::string>& messages)
{
    // One long line per paragraph, no hyphenation and no overstriking, so that each
    // message stands in one piece.
    const CommandOutput page = RunCommand("groff -man -Tutf8 -P-cbou -rLL=300n -rHY=0 " + pagePath);
    // A failed ASSERT leaves only this helper, not the test that called it; the tests therefore
    // call it as their last step.
    ASSERT_EQ(page.status, 0);
    for (const std::string& message : messages) {
        // Cuts the final byte, the line end, before the conversion, so the search doesn't depend
        // on where the page breaks its lines.
        const std::string text =
            testing_support::FromShiftJis(message.substr(0, message.size() - 1));
        std::size_t start = 0;
        // For "no %s here" (10 bytes) the pieces are "no " and " here"; start then becomes 12 and
        // the loop ends. A text ending in "%s" yields a last empty piece, which find accepts
        // anywhere.
        while (start <= text.size()) {
            std::size_t end = text.find("%s", start);
            if (end == std::string::npos) {
                end = text.size();
            }
            const std::string piece = text.substr(start, end - start);
            EXPECT_NE(page.text.find(piece), std::string::npos)
                << "not in " << pagePath << ": " << piece;
            start = end + 2;
        }
    }
}

}  // namespace

TEST(ManualPage, GroffReadsItWithoutAWarning)
{
    if (!HaveGroff()) {
        GTEST_SKIP() << "groff is not installed";
    }
    for (const std::string& page : {kPage, kPutPage, kPatchPage}) {
        for (const char* device : {"ps", "utf8", "ascii"}) {
            // -ww turns on all warnings and -z drops the formatted page, so whatever text remains
            // is a diagnostic.
            const CommandOutput run =
                RunCommand("groff -man -ww -z -T" + std::string(device) + " " + page);
            EXPECT_EQ(run.status, 0) << page << " " << device;
            // Checked besides the status, because groff can warn and still exit with 0.
            EXPECT_EQ(run.text, "") << page << " " << device;
        }
    }
}

TEST(ManualPage, FitsTerminalsOf80Columns)
{
    if (!HaveGroff()) {
        GTEST_SKIP() << "groff is not installed";
    }
    const CommandOutput page = RunCommand("groff -man -Tascii -P-cbou -rLL=79n " + kPage);
    ASSERT_EQ(page.status, 0);
    std::size_t start = 0;
    for (std::size_t end; (end = page.text.find('\n', start)) != std::string::npos;
         start = end + 1) {
        // Counts bytes, which equal columns here: the device is ASCII, and -cbou keeps escape
        // sequences and overstriking out of the output.
        EXPECT_LE(end - start, 79u) << page.text.substr(start, end - start);
    }
}

TEST(ManualPage, QuotesEveryMessageOfTheTool)
{
    if (!HaveGroff()) {
        GTEST_SKIP() << "groff is not installed";
    }
    std::vector<std::string> messages = {kUsageMessage, kProgressLine, kTryHelpLine};
    for (const Message* message : kAllMessages) {
        messages.push_back(message->shiftJis);
        messages.push_back(message->english);
    }
    // Only the English text of these is looked up, unlike the messages above, which need both
    // languages in the page.
    for (const Message* message : kTerminalMessages) {
        messages.push_back(message->english);
    }
    ExpectQuoted(kPage, messages);
}

TEST(ManualPage, QuotesEveryMessageOfD88put)
{
    if (!HaveGroff()) {
        GTEST_SKIP() << "groff is not installed";
    }
    std::vector<std::string> messages = {kPuttingLine, kUnchangedLine, kChangingThroughLine,
                                         kStaleLine,   kNotPutLine,    kNearNameLine};
    for (const Message* message : kAllPutMessages) {
        messages.push_back(message->shiftJis);
        messages.push_back(message->english);
    }
    for (const Message* message : kPutUsageMessages) {
        messages.push_back(message->english);
    }
    ExpectQuoted(kPutPage, messages);
}

TEST(ManualPage, QuotesEveryMessageOfD88patch)
{
    if (!HaveGroff()) {
        GTEST_SKIP() << "groff is not installed";
    }
    std::vector<std::string> messages = {kPatchingLine, kAlreadyLine};
    for (const Message* message : kAllPatchMessages) {
        messages.push_back(message->shiftJis);
        messages.push_back(message->english);
    }
    ExpectQuoted(kPatchPage, messages);
}
