// SPDX-License-Identifier: MIT
// The real d88cut with its standard error on a pseudo-terminal or on a pipe, under
// each kind of locale: readable UTF-8 only on a terminal whose locale's character set
// is UTF-8, the Shift_JIS bytes everywhere else; standard output never changes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "imagegen/game_disks.h"
#include "imagegen/game_files.h"
#include "tests/support.h"
#include "tool/messages.h"

using namespace testing_support;

namespace {

enum class Destination { Pipe, Terminal };

struct Locale {
    const char* lcAll;  // null: unset
    const char* lcCtype;
    const char* lang;
};

struct Captured {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(int fd)
{
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got > 0) {
            text.append(chunk, static_cast<std::size_t>(got));
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            return text;  // end of the pipe, or EIO once the terminal's last writer is gone
        }
    }
}

void SetOrUnset(const char* name, const char* value)
{
    if (value == nullptr) {
        unsetenv(name);
    } else {
        setenv(name, value, 1);
    }
}

// Runs d88cut on `image` in `dir`, standard output into a pipe, standard error into
// a pipe or onto a pseudo-terminal that passes bytes through as written (no "\n" to
// "\r\n"), with only the given locale variables set.
Captured RunWithStandardErrorOn(Destination destination, const Locale& locale,
                                const std::string& image, const std::string& dir)
{
    Captured captured;
    int outPipe[2];
    int errRead = -1;
    int errWrite = -1;
    if (pipe(outPipe) != 0) {
        ADD_FAILURE() << "pipe";
        return captured;
    }
    if (destination == Destination::Terminal) {
        if (openpty(&errRead, &errWrite, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty";
            return captured;
        }
        termios mode;
        tcgetattr(errWrite, &mode);
        mode.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR);
        tcsetattr(errWrite, TCSANOW, &mode);
    } else {
        int errPipe[2];
        if (pipe(errPipe) != 0) {
            ADD_FAILURE() << "pipe";
            return captured;
        }
        errRead = errPipe[0];
        errWrite = errPipe[1];
    }
    const std::string binary = D88CUT_BINARY;
    const pid_t pid = fork();
    if (pid == 0) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE", "LC_MESSAGES"}) {
            unsetenv(name);
        }
        SetOrUnset("LC_ALL", locale.lcAll);
        SetOrUnset("LC_CTYPE", locale.lcCtype);
        SetOrUnset("LANG", locale.lang);
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errWrite, 2);
        close(outPipe[0]);
        close(errRead);
        execl(binary.c_str(), "d88cut", image.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(outPipe[1]);
    close(errWrite);
    // The program writes less than either buffer holds, so one stream after the other.
    captured.out = ReadAll(outPipe[0]);
    captured.err = ReadAll(errRead);
    close(outPipe[0]);
    close(errRead);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        captured.status = WEXITSTATUS(status);
    }
    return captured;
}

}  // namespace

TEST(Terminal, MessagesByDestinationAndLocale)
{
    // An opening disk that lacks the second sector of its first file, and a map disk:
    // a message with a file name between two without.
    ScratchDir dir;
    d88gen::Disk opening = d88gen::MakeGameDisk(1);
    const d88gen::GameFile& first = d88gen::kGameFiles[0];
    d88gen::RemoveSector(opening, first.track, first.r + 1);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "image.d88",
                                   d88gen::BuildImage({opening, d88gen::MakeGameDisk(5)})));
    const std::string name = std::string(first.name);
    auto messages = [&](bool utf8) {
        const TextEncoding encoding = utf8 ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
        std::string unreadable = MessageFormat(kUnreadableSectorsMessage, encoding);
        unreadable.replace(unreadable.find("%s"), 2, name);
        return MessageFormat(kRecognitionMessages[1], encoding) + unreadable +
               MessageFormat(kRecognitionMessages[5], encoding);
    };
    const std::string shiftJis = messages(false);
    const std::string utf8 = messages(true);
    ASSERT_NE(shiftJis, utf8);

    struct Case {
        const char* what;
        Locale locale;
        bool utf8OnATerminal;
    };
    const Case cases[] = {
        {"no locale", {nullptr, nullptr, nullptr}, false},
        {"LANG=C", {nullptr, nullptr, "C"}, false},
        {"LC_ALL=POSIX", {"POSIX", nullptr, nullptr}, false},
        {"LC_CTYPE=C.UTF-8", {nullptr, "C.UTF-8", nullptr}, true},
        {"LANG=ja_JP.UTF-8", {nullptr, nullptr, "ja_JP.UTF-8"}, true},
        {"LC_ALL=en_US.utf8", {"en_US.utf8", nullptr, nullptr}, true},
        {"LANG=ja_JP.SJIS", {nullptr, nullptr, "ja_JP.SJIS"}, false},
        {"LANG=garbage", {nullptr, nullptr, "%%garbage.."}, false},
        {"LC_ALL=C over LANG=ja_JP.UTF-8", {"C", nullptr, "ja_JP.UTF-8"}, false},
        {"empty LC_ALL, LC_CTYPE=ja_JP.UTF-8", {"", "ja_JP.UTF-8", "C"}, true},
    };
    std::string progress;
    for (const Case& c : cases) {
        for (Destination destination : {Destination::Pipe, Destination::Terminal}) {
            const bool terminal = destination == Destination::Terminal;
            SCOPED_TRACE(std::string(c.what) + (terminal ? ", terminal" : ", pipe"));
            const Captured run =
                RunWithStandardErrorOn(destination, c.locale, "image.d88", dir.path());
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, terminal && c.utf8OnATerminal ? utf8 : shiftJis);
            if (progress.empty()) {
                progress = run.out;
                EXPECT_EQ(progress.rfind("cutting ... INTDRV\n", 0), 0u) << progress;
            }
            EXPECT_EQ(run.out, progress);
        }
    }
}

// A message that comes before any disk is read, on a UTF-8 terminal.
TEST(Terminal, OpenFailureReadsOnAUtf8Terminal)
{
    ScratchDir dir;
    const Captured run = RunWithStandardErrorOn(
        Destination::Terminal, {nullptr, nullptr, "C.UTF-8"}, "missing.d88", dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, kOpenFailedMessage.utf8);
    EXPECT_EQ(run.out, "");
}
