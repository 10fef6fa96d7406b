// SPDX-License-Identifier: MIT
// The real d88cut with its standard error on a pseudo-terminal or on a pipe, under
// each kind of locale: into a pipe the Shift_JIS bytes whatever the locale; on a
// terminal the messages in the reader's language (Japanese as readable UTF-8 where the
// locale's character set is UTF-8), followed by what the tool did not do; standard
// output never changes.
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
#include "put/put_messages.h"
#include "tool/messages.h"

using namespace testing_support;

namespace {

enum class Destination { Pipe, Terminal };

struct Locale {
    const char* lcAll;  // null: unset
    const char* lcCtype;
    const char* lang;
    const char* lcMessages = nullptr;
    const char* language = nullptr;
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

// Runs d88cut (or `binary`) on `image` in `dir`, standard output into a pipe, standard error into
// a pipe or onto a pseudo-terminal that passes bytes through as written (no "\n" to
// "\r\n"), with only the given locale variables set; `argv0` is the name it is run by.
Captured RunWithStandardErrorOn(Destination destination, const Locale& locale,
                                const std::vector<std::string>& args, const std::string& dir,
                                const char* argv0 = "d88cut",
                                const std::string& binary = D88CUT_BINARY)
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
    const pid_t pid = fork();
    if (pid == 0) {
        for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE", "LC_MESSAGES"}) {
            unsetenv(name);
        }
        SetOrUnset("LC_ALL", locale.lcAll);
        SetOrUnset("LC_CTYPE", locale.lcCtype);
        SetOrUnset("LANG", locale.lang);
        SetOrUnset("LC_MESSAGES", locale.lcMessages);
        SetOrUnset("LANGUAGE", locale.language);
        std::vector<char*> argv = {const_cast<char*>(argv0)};
        for (const std::string& arg : args) {
            argv.push_back(const_cast<char*>(arg.c_str()));
        }
        argv.push_back(nullptr);
        const int in = open("/dev/null", O_RDONLY);
        if (in < 0 || chdir(dir.c_str()) != 0) {
            _exit(127);
        }
        dup2(in, 0);
        dup2(outPipe[1], 1);
        dup2(errWrite, 2);
        close(outPipe[0]);
        close(errRead);
        execv(binary.c_str(), argv.data());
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

// The message as a reader of that encoding and language gets it from d88cut, with
// its arguments in place.
std::string Said(const Message& message, TextEncoding encoding, MessageLanguage language,
                 const std::string& name = "", const std::string& second = "")
{
    SetProgramName("d88cut");
    char text[1024];
    FormatMessage(text, sizeof text, message, encoding, language, name.c_str(), second.c_str(),
                  second.c_str());
    return text;
}

std::string Disks(int first, int last, TextEncoding encoding, MessageLanguage language)
{
    char text[32];
    FormatDiskRange(text, sizeof text, first, last, encoding, language);
    return text;
}

// The three readers that a terminal may have.
enum class Reader { ShiftJis, Utf8, English };

TextEncoding EncodingOf(Reader reader)
{
    return reader == Reader::Utf8 ? TextEncoding::Utf8 : TextEncoding::ShiftJis;
}

MessageLanguage LanguageOf(Reader reader)
{
    return reader == Reader::English ? MessageLanguage::English : MessageLanguage::Japanese;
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
    auto messages = [&](Reader reader) {
        const TextEncoding encoding = EncodingOf(reader);
        const MessageLanguage language = LanguageOf(reader);
        return Said(kRecognitionMessages[1], encoding, language) +
               Said(kUnreadableSectorsMessage, encoding, language, first.name) +
               Said(kRecognitionMessages[5], encoding, language);
    };
    const std::string shiftJis = messages(Reader::ShiftJis);
    ASSERT_NE(shiftJis, messages(Reader::Utf8));
    ASSERT_EQ(messages(Reader::English),
              "d88cut: the opening disk was recognised\n"
              "d88cut: INTDRV: some sectors could not be read\n"
              "d88cut: the map disk 2 (Castle) was recognised\n");

    struct Case {
        const char* what;
        Locale locale;
        Reader onATerminal;
    };
    const Reader sjis = Reader::ShiftJis;
    const Reader utf8 = Reader::Utf8;
    const Reader english = Reader::English;
    const Case cases[] = {
        {"no locale", {nullptr, nullptr, nullptr}, english},
        {"LANG=C", {nullptr, nullptr, "C"}, english},
        {"LC_ALL=POSIX", {"POSIX", nullptr, nullptr}, english},
        {"LC_CTYPE=C.UTF-8", {nullptr, "C.UTF-8", nullptr}, english},
        {"LANG=C.UTF-8", {nullptr, nullptr, "C.UTF-8"}, english},
        {"LANG=ja_JP.UTF-8", {nullptr, nullptr, "ja_JP.UTF-8"}, utf8},
        {"LC_ALL=en_US.utf8", {"en_US.utf8", nullptr, nullptr}, english},
        {"LANG=en_US.UTF-8", {nullptr, nullptr, "en_US.UTF-8"}, english},
        {"LANG=ja_JP.SJIS", {nullptr, nullptr, "ja_JP.SJIS"}, sjis},
        {"LANG=garbage", {nullptr, nullptr, "%%garbage.."}, english},
        {"LC_ALL=C over LANG=ja_JP.UTF-8", {"C", nullptr, "ja_JP.UTF-8"}, english},
        // The character set from LC_CTYPE, the language from LANG.
        {"empty LC_ALL, LC_CTYPE=ja_JP.UTF-8, LANG=C", {"", "ja_JP.UTF-8", "C"}, english},
        {"LC_MESSAGES=ja_JP.UTF-8 over LANG=C.UTF-8",
         {nullptr, nullptr, "C.UTF-8", "ja_JP.UTF-8", nullptr},
         utf8},
        {"LANGUAGE=ja over LANG=en_US.UTF-8",
         {nullptr, nullptr, "en_US.UTF-8", nullptr, "ja"},
         utf8},
        {"LANGUAGE=en:ja over LANG=ja_JP.UTF-8",
         {nullptr, nullptr, "ja_JP.UTF-8", nullptr, "en:ja"},
         english},
        {"LANGUAGE=ja under LANG=C", {nullptr, nullptr, "C", nullptr, "ja"}, english},
    };
    std::string progress;
    for (const Case& c : cases) {
        for (Destination destination : {Destination::Pipe, Destination::Terminal}) {
            const bool terminal = destination == Destination::Terminal;
            SCOPED_TRACE(std::string(c.what) + (terminal ? ", terminal" : ", pipe"));
            const Captured run =
                RunWithStandardErrorOn(destination, c.locale, {"image.d88"}, dir.path());
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, terminal ? messages(c.onATerminal) : shiftJis);
            if (progress.empty()) {
                progress = run.out;
                EXPECT_EQ(progress.rfind("cutting ... INTDRV\n", 0), 0u) << progress;
            }
            EXPECT_EQ(run.out, progress);
        }
    }
}

// After the run a terminal hears what was not done: skipped disks, runs of them in one
// line, files whose first sector is missing, and where to look when nothing was
// written; a pipe hears none of it.
TEST(Terminal, WhatWasNotDone)
{
    ScratchDir dir;
    auto blank = [] { return d88gen::MakeBlankDisk("BLANK", "blank"); };
    // MUSDRV's first sector gone: the opening disk yields three files of four.
    d88gen::Disk opening = d88gen::MakeGameDisk(1);
    const d88gen::GameFile& musdrv = d88gen::kGameFiles[1];
    d88gen::RemoveSector(opening, musdrv.track, musdrv.r);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "mixed.d88",
                                   d88gen::BuildImage({opening, blank(), blank(), blank(),
                                                       d88gen::MakeGameDisk(5), blank()})));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "blank.d88", d88gen::BuildImage({blank(), blank()})));
    ASSERT_TRUE(d88gen::WriteBytes(
        dir / "forced.d88", d88gen::BuildImage({d88gen::MakeGameDisk(4), blank(), blank()})));

    struct Case {
        std::vector<std::string> args;
        std::vector<const Message*> said;  // during the run, without a name
        std::vector<const Message*> told;  // the same, as a terminal reads it
        std::string notOnDisk;             // a file whose first sector is missing
        const Message* skipped;            // disks 1 to 3 (or 0 to 1 of blank.d88)
        bool nothingWritten;
    };
    const Case cases[] = {
        {{"mixed.d88"},
         {&kRecognitionMessages[1], &kRecognitionMessages[5]},
         {&kRecognitionMessages[1], &kRecognitionMessages[5]},
         "MUSDRV",
         &kDisksNotRecognisedMessage,
         false},
        {{"blank.d88"}, {}, {}, "", &kDisksNotRecognisedMessage, true},
        // Under a DiskNo. nothing is recognised: a person reads what was done.
        {{"forced.d88", "4"},
         {&kRecognitionMessages[4]},
         {&kTakenAsMessages[4]},
         "",
         &kDisksNotLookedAtMessage,
         false},
    };
    for (const Case& c : cases) {
        for (Reader reader : {Reader::English, Reader::Utf8}) {
            const TextEncoding encoding = EncodingOf(reader);
            const MessageLanguage language = LanguageOf(reader);
            const Locale locale = {nullptr, nullptr,
                                   reader == Reader::English ? "en_US.UTF-8" : "ja_JP.UTF-8"};
            SCOPED_TRACE(c.args[0] + (reader == Reader::English ? ", English" : ", Japanese"));
            std::string during;
            for (const Message* message : c.told) {
                during += Said(*message, encoding, language);
            }
            std::string after;
            if (!c.notOnDisk.empty()) {
                after += Said(kFileNotOnDiskMessage, encoding, language, c.notOnDisk);
            }
            const bool blank = c.args[0] == "blank.d88";
            after += Said(*c.skipped, encoding, language,
                          Disks(blank ? 0 : 1,
                                blank               ? 1
                                : c.args.size() > 1 ? 2
                                                    : 3,
                                encoding, language));
            // A blank disk is a plausible D88 disk: it may be a game disk without its
            // signatures.
            if (blank) {
                after += Said(kGiveDiskNoMessage, encoding, language);
            }
            if (c.args[0] == "mixed.d88") {
                after += Said(kDisksNotRecognisedMessage, encoding, language,
                              Disks(5, 5, encoding, language));
            }
            if (c.nothingWritten) {
                after += Said(kNothingWrittenMessage, encoding, language, c.args[0]);
            }
            const Captured onTerminal =
                RunWithStandardErrorOn(Destination::Terminal, locale, c.args, dir.path());
            EXPECT_EQ(onTerminal.status, 0);
            EXPECT_EQ(onTerminal.err, during + after);
            const Captured intoPipe =
                RunWithStandardErrorOn(Destination::Pipe, locale, c.args, dir.path());
            EXPECT_EQ(intoPipe.status, 0);
            std::string shiftJis;
            for (const Message* message : c.said) {
                shiftJis += message->shiftJis;
            }
            EXPECT_EQ(intoPipe.err, shiftJis);
            EXPECT_EQ(intoPipe.out, onTerminal.out);
        }
    }
    // The English lines as a person reads them.
    const Captured mixed = RunWithStandardErrorOn(Destination::Terminal, {nullptr, nullptr, "C"},
                                                  {"mixed.d88"}, dir.path());
    EXPECT_EQ(mixed.err,
              "d88cut: the opening disk was recognised\n"
              "d88cut: the map disk 2 (Castle) was recognised\n"
              "d88cut: MUSDRV: not written, its first sector is not on the disk\n"
              "d88cut: disks 1 to 3: not recognised, skipped\n"
              "d88cut: disk 5: not recognised, skipped\n");
    EXPECT_EQ(mixed.out.find("MUSDRV"), std::string::npos);
    const Captured forced = RunWithStandardErrorOn(Destination::Terminal, {nullptr, nullptr, "C"},
                                                   {"forced.d88", "4"}, dir.path());
    EXPECT_EQ(forced.err,
              "d88cut: the first disk was taken as the map disk 1 (Glassland) (DiskNo. 4)\n"
              "d88cut: disks 1 to 2: not looked at, DiskNo. names the first disk only\n");
}

// The lines after the run that tell a person what to do or what the file lacks: a
// first disk that looks like a D88 disk but is no game disk gets the pointer to
// DiskNo.; an image whose file ends inside a disk gets where. A Shift_JIS terminal
// gets the pipe's bytes, then these lines; the pipe gets nothing more.
TEST(Terminal, WhatToDoAndWhereTheImageEnds)
{
    ScratchDir dir;
    // An opening disk whose signature sector is gone: plausible, and not recognised.
    d88gen::Disk unsigned_ = d88gen::MakeGameDisk(1);
    d88gen::RemoveSector(unsigned_, 0, 1);
    ASSERT_TRUE(d88gen::WriteBytes(dir / "unsigned.d88",
                                   d88gen::BuildImage({unsigned_, d88gen::MakeGameDisk(5)})));
    // Its header spoilt by a media type that no D88 writer stores: no pointer.
    d88gen::Bytes spoilt = d88gen::BuildImage({unsigned_, d88gen::MakeGameDisk(5)});
    spoilt[0x1B] = 0x55;
    ASSERT_TRUE(d88gen::WriteBytes(dir / "spoilt.d88", spoilt));
    // Three disks, the file cut off halfway into the third: a map disk, whose files lie
    // on its first tracks and are cut in full.
    const d88gen::Bytes first = d88gen::BuildDisk(d88gen::MakeGameDisk(1));
    const d88gen::Bytes third = d88gen::BuildDisk(d88gen::MakeGameDisk(6));
    d88gen::Bytes cutShort = d88gen::BuildImage(
        {d88gen::MakeGameDisk(1), d88gen::MakeGameDisk(2), d88gen::MakeGameDisk(6)});
    const std::size_t kept = third.size() / 2;
    cutShort.resize(2 * first.size() + kept);
    ASSERT_EQ(d88gen::BuildDisk(d88gen::MakeGameDisk(2)).size(), first.size());
    ASSERT_TRUE(d88gen::WriteBytes(dir / "short.d88", cutShort));
    char keptText[32];
    FormatByteCount(keptText, sizeof keptText, kept);

    struct Case {
        std::vector<std::string> args;
        std::string english;  // after the run, on an English terminal
    };
    const Case cases[] = {
        {{"unsigned.d88"},
         "d88cut: disk 0: not recognised, skipped\n"
         "d88cut: if you know which game disk the first disk is, give its DiskNo. (--help lists "
         "them)\n"},
        {{"spoilt.d88"}, "d88cut: disk 0: not recognised, skipped\n"},
        {{"short.d88"},
         "d88cut: the image ends " + std::string(keptText) +
             " bytes into disk 2: disk 2 was read in part; any disk behind it is "
             "not in the file\n"},
        {{"short.d88", "1"},
         "d88cut: disks 1 to 2: not looked at, DiskNo. names the first disk only\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const Captured pipe =
            RunWithStandardErrorOn(Destination::Pipe, {nullptr, nullptr, "C"}, c.args, dir.path());
        const Captured english = RunWithStandardErrorOn(
            Destination::Terminal, {nullptr, nullptr, "C"}, c.args, dir.path());
        const Captured shiftJis = RunWithStandardErrorOn(
            Destination::Terminal, {nullptr, nullptr, "ja_JP.SJIS"}, c.args, dir.path());
        EXPECT_EQ(pipe.status, 0);
        EXPECT_EQ(english.status, 0);
        EXPECT_EQ(english.out, pipe.out);
        EXPECT_EQ(shiftJis.out, pipe.out);
        ASSERT_GE(english.err.size(), c.english.size());
        EXPECT_EQ(english.err.substr(english.err.size() - c.english.size()), c.english);
        // Under a DiskNo. the Shift_JIS terminal reads "taken as" where the pipe has
        // the recognition message; otherwise the pipe's bytes come first, unchanged.
        if (c.args.size() == 1) {
            EXPECT_EQ(shiftJis.err.rfind(pipe.err, 0), 0u);
            EXPECT_GT(shiftJis.err.size(), pipe.err.size());
        } else {
            EXPECT_EQ(pipe.err, kRecognitionMessages[1].shiftJis);
            EXPECT_EQ(shiftJis.err.rfind(kTakenAsMessages[1].shiftJis, 0), 0u);
        }
    }
    // The image cut short: all three disks' files are cut, and the line in Japanese
    // names the same bytes and disk.
    const Captured japanese = RunWithStandardErrorOn(
        Destination::Terminal, {nullptr, nullptr, "ja_JP.UTF-8"}, {"short.d88"}, dir.path());
    EXPECT_NE(japanese.out.find("cutting ... MUS307\n"), std::string::npos);
    EXPECT_EQ(japanese.err,
              Said(kRecognitionMessages[1], TextEncoding::Utf8, MessageLanguage::Japanese) +
                  Said(kRecognitionMessages[2], TextEncoding::Utf8, MessageLanguage::Japanese) +
                  Said(kRecognitionMessages[6], TextEncoding::Utf8, MessageLanguage::Japanese) +
                  "イメージはディスク2の" + keptText +
                  "バイト目で終わっています: ディスク2は一部だけ読みました. "
                  "その後ろのディスクはファイルにありません.\n");
}

// The messages before any disk is read: the open failure with the system's reason and
// the usage line with the pointer to --help on a terminal, as ever into a pipe.
TEST(Terminal, OpenFailureAndUsage)
{
    ScratchDir dir;
    const std::string noFile = "missing.d88: No such file or directory\n";
    struct Case {
        std::vector<std::string> args;
        Locale locale;
        Destination destination;
        std::string err;
    };
    const std::string usage = "Usage: d88cut [d88file] (DiskNo.)\n";
    const std::string synopsis =
        "Usage: d88cut [--] d88file [DiskNo.]\n       d88cut --help | -h | --version\n";
    const std::string tryHelp = "Try 'd88cut --help'.\n";
    const Case cases[] = {
        {{"missing.d88"},
         {nullptr, nullptr, "C.UTF-8"},
         Destination::Terminal,
         "d88cut: cannot open " + noFile},
        {{"missing.d88"},
         {nullptr, nullptr, "ja_JP.UTF-8"},
         Destination::Terminal,
         kOpenFailedMessage.utf8 + noFile},
        {{"missing.d88"},
         {nullptr, nullptr, "ja_JP.SJIS"},
         Destination::Terminal,
         kOpenFailedMessage.shiftJis + noFile},
        {{"missing.d88"},
         {nullptr, nullptr, "C.UTF-8"},
         Destination::Pipe,
         kOpenFailedMessage.shiftJis},
        {{"."},
         {nullptr, nullptr, "C"},
         Destination::Terminal,
         "d88cut: cannot open .: Is a directory\n"},
        // On a terminal, what was wrong, then the usage and the pointer to --help.
        {{},
         {nullptr, nullptr, "ja_JP.UTF-8"},
         Destination::Terminal,
         kNoImageMessage.utf8 + synopsis + tryHelp},
        {{},
         {nullptr, nullptr, "C"},
         Destination::Terminal,
         "d88cut: no image named\n" + synopsis + tryHelp},
        {{"image.d88", "7"},
         {nullptr, nullptr, "C"},
         Destination::Terminal,
         "d88cut: DiskNo. must be 1 to 6, not 7\n" + synopsis + tryHelp},
        {{"image.d88", "x"},
         {nullptr, nullptr, "ja_JP.UTF-8"},
         Destination::Terminal,
         "DiskNo. は 1 から 6 です (x ではありません).\n" + synopsis + tryHelp},
        {{"a.d88", "b.d88", "c.d88"},
         {nullptr, nullptr, "C"},
         Destination::Terminal,
         "d88cut: too many arguments: one image at a time, and at most a DiskNo.\n" + synopsis +
             tryHelp},
        // Into a pipe the usage line alone, as ever.
        {{}, {nullptr, nullptr, "C"}, Destination::Pipe, usage},
        {{"image.d88", "7"}, {nullptr, nullptr, "ja_JP.UTF-8"}, Destination::Pipe, usage},
        {{"a.d88", "b.d88", "c.d88"}, {nullptr, nullptr, "C"}, Destination::Pipe, usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Captured run = RunWithStandardErrorOn(c.destination, c.locale, c.args, dir.path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // Run by its path: a terminal reads the base name, a pipe the path as ever.
    const std::string path = std::string(D88CUT_BINARY);
    const Captured terminal = RunWithStandardErrorOn(Destination::Terminal, {nullptr, nullptr, "C"},
                                                     {"image.d88", "0"}, dir.path(), path.c_str());
    EXPECT_EQ(terminal.err, "d88cut: DiskNo. must be 1 to 6, not 0\n" + synopsis + tryHelp);
    const Captured pipe = RunWithStandardErrorOn(Destination::Pipe, {nullptr, nullptr, "C"},
                                                 {"image.d88", "0"}, dir.path(), path.c_str());
    EXPECT_EQ(pipe.err, "Usage: " + path + " [d88file] (DiskNo.)\n");
}

// The command line's mistakes told as such on a terminal, by d88cut, d88info and d88put: an
// option in the wrong place, one that the program does not take, and an image and a
// number the other way round; each with status 1 and the usage behind it. A file whose
// name reads as an option is still the image, and into a pipe every case says what it
// always said.
TEST(Terminal, MistakesOfTheCommandLine)
{
    ScratchDir dir;
    const d88gen::Bytes image = d88gen::BuildImage({d88gen::MakeGameDisk(4)});
    ASSERT_TRUE(d88gen::WriteBytes(dir / "game.d88", image));
    ASSERT_TRUE(d88gen::WriteBytes(dir / "-old.d88", image));
    const std::string cutUsage = "Usage: d88cut [d88file] (DiskNo.)\n";
    const std::string cutTerminal =
        "Usage: d88cut [--] d88file [DiskNo.]\n"
        "       d88cut --help | -h | --version\n"
        "Try 'd88cut --help'.\n";
    const std::string infoUsage =
        "usage: d88info [--json] [--] IMAGE [DISK TRACK]\n"
        "  (DISK: a disk's index in the report, counted from 0; TRACK: 0 to 163)\n";
    const std::string infoTerminal = infoUsage + "Try 'd88info --help'.\n";
    const std::string noOpen = kOpenFailedMessage.shiftJis;
    const std::string putUsage =
        "Usage: d88put [-f NAME]... d88file newd88file [DiskNo.]\n"
        "       d88put -n [-f NAME]... d88file [DiskNo.]\n";
    const std::string putTerminal = putUsage + "Try 'd88put --help'.\n";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        std::string english;   // on an English terminal, before the usage
        std::string japanese;  // on a Japanese UTF-8 terminal, before the usage
        std::string pipe;      // into a pipe, as ever
    };
    const Case cases[] = {
        {"d88cut",
         {"--json", "game.d88"},
         "d88cut: takes no options but --help and --version; for a report, `d88info --json`\n",
         "d88cut のオプションは --help と --version だけです. レポートは `d88info --json` "
         "で出せます.\n",
         cutUsage},
        {"d88cut",
         {"-n", "game.d88"},
         "d88cut: unknown option -n\n",
         "-n というオプションはありません.\n",
         cutUsage},
        {"d88cut",
         {"-x"},
         "d88cut: unknown option -x\n",
         "-x というオプションはありません.\n",
         noOpen},
        {"d88cut",
         {"-x", "4"},
         "d88cut: unknown option -x\n",
         "-x というオプションはありません.\n",
         noOpen},
        {"d88cut",
         {"game.d88", "-x"},
         "d88cut: unknown option -x\n",
         "-x というオプションはありません.\n",
         cutUsage},
        {"d88cut",
         {"game.d88", "--help"},
         "d88cut: --help counts only alone on the command line\n",
         "--help は単独で指定します.\n",
         cutUsage},
        {"d88cut",
         {"game.d88", "--"},
         "d88cut: -- must come before the image\n",
         "-- はイメージより前に置きます.\n",
         cutUsage},
        {"d88cut",
         {"4", "game.d88"},
         "d88cut: 4 is not an image; did you mean `d88cut game.d88 4`?\n",
         "4 はイメージではありません. `d88cut game.d88 4` のことですか?\n",
         cutUsage},
        {"d88info",
         {"game.d88", "--json"},
         "d88info: --json must come before the image\n",
         "--json はイメージより前に置きます.\n",
         infoUsage},
        {"d88info",
         {"-x", "game.d88"},
         "d88info: unknown option -x\n",
         "-x というオプションはありません.\n",
         infoUsage},
        {"d88info",
         {"-x"},
         "d88info: unknown option -x\n",
         "-x というオプションはありません.\n",
         "d88info: cannot open -x: No such file or directory\n"},
        {"d88info",
         {"--json", "game.d88", "--"},
         "d88info: -- must come before the image\n",
         "-- はイメージより前に置きます.\n",
         infoUsage},
        {"d88info",
         {"game.d88", "1", "-h"},
         "d88info: -h counts only alone on the command line\n",
         "-h は単独で指定します.\n",
         "d88info: game.d88: 1 is not a disk number (0 to 0)\n"},
        {"d88info",
         {"1", "19", "game.d88"},
         "d88info: 1 is not an image; did you mean `d88info game.d88 1 19`?\n",
         "1 はイメージではありません. `d88info game.d88 1 19` のことですか?\n",
         "d88info: cannot open 1: No such file or directory\n"},
        {"d88put",
         {"-n", "game.d88", "out.d88"},
         "d88put: -n writes no new image: out.d88 is not a DiskNo.\n",
         "-n では新しいイメージを指定しません (out.d88 は DiskNo. ではありません).\n",
         putUsage},
        {"d88put",
         {"-x", "game.d88", "out.d88"},
         "d88put: unknown option -x\n",
         "-x というオプションはありません.\n",
         putUsage},
        {"d88put",
         {"game.d88", "-n"},
         "d88put: -n must come before the image\n",
         "-n はイメージより前に置きます.\n",
         putUsage},
        {"d88put",
         {"game.d88", "out.d88", "--help"},
         "d88put: --help counts only alone on the command line\n",
         "--help は単独で指定します.\n",
         putUsage},
    };
    for (const Case& c : cases) {
        const bool cut = std::string(c.program) == "d88cut";
        const bool put = std::string(c.program) == "d88put";
        const std::string binary = cut ? D88CUT_BINARY : put ? D88PUT_BINARY : D88INFO_BINARY;
        std::string line = c.program;
        for (const std::string& arg : c.args) {
            line += " " + arg;
        }
        SCOPED_TRACE(line);
        const Captured english =
            RunWithStandardErrorOn(Destination::Terminal, {nullptr, nullptr, "C.UTF-8"}, c.args,
                                   dir.path(), c.program, binary);
        const Captured japanese =
            RunWithStandardErrorOn(Destination::Terminal, {nullptr, nullptr, "ja_JP.UTF-8"}, c.args,
                                   dir.path(), c.program, binary);
        const Captured pipe =
            RunWithStandardErrorOn(Destination::Pipe, {nullptr, nullptr, "ja_JP.UTF-8"}, c.args,
                                   dir.path(), c.program, binary);
        const std::string& after = cut ? cutTerminal : put ? putTerminal : infoTerminal;
        EXPECT_EQ(english.err, c.english + after);
        EXPECT_EQ(japanese.err, c.japanese + after);
        EXPECT_EQ(pipe.err, c.pipe);
        for (const Captured* run : {&english, &japanese, &pipe}) {
            EXPECT_EQ(run->status, 1);
            EXPECT_EQ(run->out, "");
        }
    }
    // A file whose name reads as an option is the image, as ever; behind --, so is any
    // name, and d88info's report of it is the one the name gets.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-old.d88", "4"}, {"--", "-old.d88", "4"}}) {
        const Captured run = RunWithStandardErrorOn(Destination::Terminal, {nullptr, nullptr, "C"},
                                                    args, dir.path());
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("cutting ... MUS100"), std::string::npos);
    }
    const Captured named = RunWithStandardErrorOn(Destination::Pipe, {nullptr, nullptr, "C"},
                                                  {"--", "--json"}, dir.path());
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.err, noOpen);
}

// d88put in the same voice: its name before each English message, the open failure
// with the system's reason and the usage line with what was wrong on a terminal; into
// a pipe the Shift_JIS bytes and the usage line as ever.
TEST(Terminal, PutSpeaksAsItself)
{
    ScratchDir dir;
    ASSERT_TRUE(
        d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage({d88gen::MakeGameDisk(1)})));
    const Locale english = {nullptr, nullptr, "C"};
    const Locale japanese = {nullptr, nullptr, "ja_JP.UTF-8"};
    const std::string noFile = "nosuch.d88: No such file or directory\n";
    const std::string usage =
        "Usage: d88put [-f NAME]... d88file newd88file [DiskNo.]\n"
        "       d88put -n [-f NAME]... d88file [DiskNo.]\n";
    const std::string tryHelp = "Try 'd88put --help'.\n";
    struct Case {
        std::vector<std::string> args;
        Locale locale;
        Destination destination;
        std::string err;
    };
    const std::vector<std::string> missing = {"nosuch.d88", "out.d88"};
    const std::vector<std::string> nothing = {"image.d88", "new.d88"};
    const Case cases[] = {
        {missing, english, Destination::Terminal, "d88put: cannot open " + noFile},
        {missing, japanese, Destination::Terminal, kOpenFailedMessage.utf8 + noFile},
        {missing, english, Destination::Pipe, kOpenFailedMessage.shiftJis},
        {nothing, english, Destination::Terminal,
         "d88put: none of the files is in the directory: nothing to put\n"},
        {nothing, japanese, Destination::Terminal, kNothingToPutMessage.utf8},
        {nothing, japanese, Destination::Pipe, kNothingToPutMessage.shiftJis},
        {{}, english, Destination::Terminal, "d88put: no image named\n" + usage + tryHelp},
        {{"image.d88"},
         english,
         Destination::Terminal,
         "d88put: no new image named (or -n to write none)\n" + usage + tryHelp},
        {{"-n", "a.d88", "1", "2"},
         english,
         Destination::Terminal,
         "d88put: too many arguments: one image, one new image (none with -n) and at most a "
         "DiskNo.\n" +
             usage + tryHelp},
        {{"image.d88", "new.d88", "7"},
         japanese,
         Destination::Terminal,
         "DiskNo. は 1 から 6 です (7 ではありません).\n" + usage + tryHelp},
        {{"image.d88"}, english, Destination::Pipe, usage},
        {{"image.d88", "new.d88", "7"}, japanese, Destination::Pipe, usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Captured run = RunWithStandardErrorOn(c.destination, c.locale, c.args, dir.path(),
                                                    "d88put", D88PUT_BINARY);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
    // Run by its path: a terminal reads the base name, a pipe the path as ever.
    const std::string path = D88PUT_BINARY;
    const Captured terminal = RunWithStandardErrorOn(Destination::Terminal, english, {"image.d88"},
                                                     dir.path(), path.c_str(), path);
    EXPECT_EQ(terminal.err, "d88put: no new image named (or -n to write none)\n" + usage + tryHelp);
    const Captured pipe = RunWithStandardErrorOn(Destination::Pipe, english, {"image.d88"},
                                                 dir.path(), path.c_str(), path);
    EXPECT_EQ(pipe.err.rfind("Usage: " + path + " [-f NAME]", 0), 0u) << pipe.err;
}

// An image in a zip whose entry name is Shift_JIS without the UTF-8 flag, as Japanese
// Windows stores it: a terminal reads the entry's name converted before what the image
// gave (and one of neither encoding escaped); a pipe gets the plain image's bytes.
TEST(Terminal, EachImageOfAnArchiveIsNamed)
{
    ScratchDir dir;
    ASSERT_TRUE(
        d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage({d88gen::MakeGameDisk(1)})));
    const std::string script =
        "import zipfile\n"
        "class N(zipfile.ZipInfo):\n"
        "    def _encodeFilenameFlags(self):\n"
        "        return self.orig, 0\n"
        "data = open('image.d88', 'rb').read()\n"
        "with zipfile.ZipFile('game.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "    for stored in "
        "['\\u30b2\\u30fc\\u30e0/\\u30c7\\u30a3\\u30b9\\u30af1.d88'.encode('cp932'),"
        " b'bad\\xff.d88']:\n"
        "        info = N(str(len(z.filelist)))\n"
        "        info.orig = stored\n"
        "        info.compress_type = zipfile.ZIP_DEFLATED\n"
        "        z.writestr(info, data)\n";
    ASSERT_TRUE(d88gen::WriteBytes(dir / "make.py", ToBytes(script)));
    if (std::system(("cd '" + dir.path() + "' && python3 make.py").c_str()) != 0) {
        GTEST_SKIP() << "python3 cannot write the zip";
    }
    const std::string utf8Name = "ゲーム/ディスク1.d88";
    const std::string escaped = "bad\\xFF.d88";
    for (Reader reader : {Reader::English, Reader::Utf8}) {
        const TextEncoding encoding = EncodingOf(reader);
        const MessageLanguage language = LanguageOf(reader);
        const Locale locale = {nullptr, nullptr,
                               reader == Reader::English ? "en_US.UTF-8" : "ja_JP.UTF-8"};
        const Captured run =
            RunWithStandardErrorOn(Destination::Terminal, locale, {"game.zip"}, dir.path());
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, Said(kEntryNameMessage, encoding, language, "game.zip", utf8Name) +
                               Said(kRecognitionMessages[1], encoding, language) +
                               Said(kEntryNameMessage, encoding, language, "game.zip", escaped) +
                               Said(kRecognitionMessages[1], encoding, language));
    }
    const Captured piped = RunWithStandardErrorOn(
        Destination::Pipe, {nullptr, nullptr, "ja_JP.UTF-8"}, {"game.zip"}, dir.path());
    EXPECT_EQ(piped.status, 0);
    EXPECT_EQ(piped.err,
              Said(kRecognitionMessages[1], TextEncoding::ShiftJis, MessageLanguage::Japanese) +
                  Said(kRecognitionMessages[1], TextEncoding::ShiftJis, MessageLanguage::Japanese));
}

namespace {

// What of `text` could drive a terminal: a C0 control but the line's end, DEL, a C1
// control (in UTF-8 or as a raw byte), a bidirectional control, or a byte of no valid
// UTF-8 sequence; "" for none. With `shiftJis`, the text is Shift_JIS as stored, and
// only C0 controls and DEL are looked for.
std::string ControlIn(const std::string& text, bool shiftJis = false)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(text[i]);
        const std::string around =
            " at " + std::to_string(i) + " in: " + text.substr(i < 40 ? 0 : i - 40, 80);
        if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
            return "control byte " + std::to_string(byte) + around;
        }
        if (byte < 0x80 || shiftJis) {
            continue;
        }
        const std::size_t more = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC2 ? 1 : 0;
        if (more == 0 || i + more >= text.size() + 0 ||
            (more >= 1 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) != 0x80)) {
            return "a byte of no UTF-8 sequence" + around;
        }
        std::uint32_t value = byte & (0x3Fu >> more);
        for (std::size_t k = 1; k <= more; ++k) {
            value = value << 6 | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
        }
        if ((value >= 0x80 && value <= 0x9F) || (value >= 0x202A && value <= 0x202E) ||
            (value >= 0x2066 && value <= 0x2069)) {
            return "control character U+" + std::to_string(value) + around;
        }
        i += more;
    }
    return "";
}

}  // namespace

// A zip whose entries are named to drive a terminal (a screen clear, OSC 52's clipboard
// write, C1's CSI in UTF-8 and raw, lines forged by CR and LF, BS, BEL, DEL, the
// bidirectional override and isolates, bytes 80 FF, a backslash), images, a text and a
// damaged image among them; and a folder whose files are named so, near OP1. d88cut's
// and d88put's messages and d88info's report and messages carry every name escaped:
// no control byte from any name reaches the terminal, nor a pipe.
TEST(Terminal, NoNameDrivesTheTerminal)
{
    ScratchDir dir;
    ASSERT_TRUE(
        d88gen::WriteBytes(dir / "image.d88", d88gen::BuildImage({d88gen::MakeGameDisk(1)})));
    const std::string script =
        "import zipfile\n"
        "class N(zipfile.ZipInfo):\n"
        "    def _encodeFilenameFlags(self):\n"
        "        return self.orig, self.flag_bits & ~0x800 | self.utf8\n"
        "def add(z, stored, data, utf8=0, method=zipfile.ZIP_DEFLATED):\n"
        "    info = N(str(len(z.filelist)))\n"
        "    info.orig, info.utf8, info.compress_type = stored, utf8, method\n"
        "    z.writestr(info, data)\n"
        "    return info\n"
        "data = open('image.d88', 'rb').read()\n"
        "with zipfile.ZipFile('names.zip', 'w') as z:\n"
        "    for stored, utf8 in [(b'\\x1b[2J\\x1b[H.d88', 0), (b'\\x1b]52;c;aGk=\\x07.d88', 0),\n"
        "            ('\\u009b2J.d88'.encode(), 0x800), (b'\\x9b2J.d88', 0),\n"
        "            (b'a\\rd88cut: forged.d88', 0), (b'b\\nd88cut: forged.d88', 0),\n"
        "            (b'bs\\x08\\x08.d88', 0), (b'bel\\x07.d88', 0), (b'del\\x7f.d88', 0),\n"
        "            ('evil\\u202e88d.d88'.encode(), 0x800),\n"
        "            ('\\u2066iso\\u2069.d88'.encode(), 0x800), (b'\\x80\\xff.d88', 0),\n"
        "            (b'back\\\\slash\\x1b.d88', 0)]:\n"
        "        add(z, stored, data, utf8)\n"
        "    add(z, b'note\\x1b[31m.txt', b'not an image', 0, zipfile.ZIP_STORED)\n"
        "    damaged = add(z, b'damaged\\x1b[2J.d88', data, 0, zipfile.ZIP_STORED)\n"
        "with open('names.zip', 'r+b') as f:\n"
        "    at = damaged.header_offset + 30 + len(damaged.orig) + len(damaged.extra) + 100\n"
        "    f.seek(at)\n"
        "    byte = f.read(1)[0]\n"
        "    f.seek(at)\n"
        "    f.write(bytes([byte ^ 0xFF]))\n";
    ASSERT_TRUE(d88gen::WriteBytes(dir / "make.py", ToBytes(script)));
    if (std::system(("cd '" + dir.path() + "' && python3 make.py").c_str()) != 0) {
        GTEST_SKIP() << "python3 cannot write the zip";
    }
    // The escaped forms that the report and the messages name the entries by.
    const std::vector<std::string> shown = {"\\x1B[2J\\x1B[H.d88",
                                            "\\x1B]52;c;aGk=\\x07.d88",
                                            "\\u{009B}2J.d88",
                                            "\\x9B2J.d88",
                                            "a\\x0Dd88cut: forged.d88",
                                            "b\\x0Ad88cut: forged.d88",
                                            "bs\\x08\\x08.d88",
                                            "bel\\x07.d88",
                                            "del\\x7F.d88",
                                            "evil\\u{202E}88d.d88",
                                            "\\u{2066}iso\\u{2069}.d88",
                                            "\\x80\\xFF.d88",
                                            "back\\\\slash\\x1B.d88",
                                            "note\\x1B[31m.txt",
                                            "damaged\\x1B[2J.d88"};
    const Locale english = {nullptr, nullptr, "en_US.UTF-8"};
    const Locale japanese = {nullptr, nullptr, "ja_JP.UTF-8"};

    // d88cut: each image named on the terminal, the damaged entry said.
    const Captured cut =
        RunWithStandardErrorOn(Destination::Terminal, english, {"names.zip"}, dir.path());
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(ControlIn(cut.err), "");
    EXPECT_EQ(ControlIn(cut.out), "");
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i != 13) {  // the text is no image: nothing to say of it
            EXPECT_NE(cut.err.find("names.zip: " + shown[i]), std::string::npos) << shown[i];
        }
    }
    const Captured cutPiped =
        RunWithStandardErrorOn(Destination::Pipe, japanese, {"names.zip"}, dir.path());
    EXPECT_EQ(ControlIn(cutPiped.err, true), "");
    EXPECT_NE(cutPiped.err.find(shown.back()), std::string::npos) << cutPiped.err;

    // d88info: every entry in the report's headings, the damaged one on standard error.
    const Captured info = RunWithStandardErrorOn(Destination::Terminal, english, {"names.zip"},
                                                 dir.path(), "d88info", D88INFO_BINARY);
    EXPECT_EQ(info.status, 1);
    EXPECT_EQ(ControlIn(info.err), "");
    EXPECT_EQ(ControlIn(info.out), "");
    for (const std::string& name : shown) {
        EXPECT_NE(info.out.find("names.zip: " + name), std::string::npos) << name;
    }
    EXPECT_NE(info.err.find(shown.back()), std::string::npos) << info.err;

    // d88put: the damaged entry said, then (with it gone) the several images named.
    const Captured put =
        RunWithStandardErrorOn(Destination::Terminal, english, {"names.zip", "new.d88"}, dir.path(),
                               "d88put", D88PUT_BINARY);
    EXPECT_EQ(put.status, 1);
    EXPECT_EQ(ControlIn(put.err), "");
    EXPECT_NE(put.err.find("names.zip: " + shown.back()), std::string::npos) << put.err;

    // d88put's near names: files of the folder named as OP1 with an extension that
    // would drive the terminal, on standard error and in -n's listing.
    ScratchDir folder;
    ASSERT_TRUE(
        d88gen::WriteBytes(folder / "image.d88", d88gen::BuildImage({d88gen::MakeGameDisk(1)})));
    for (const char* name : {"OP1.\x1B]52;c;aGk=\x07", "OP1.\r\xE2\x80\xAE",
                             "OP1.\x9B"
                             "2J"}) {
        ASSERT_TRUE(d88gen::WriteBytes(folder / name, ToBytes("x")));
    }
    const Captured near =
        RunWithStandardErrorOn(Destination::Terminal, english, {"image.d88", "new.d88"},
                               folder.path(), "d88put", D88PUT_BINARY);
    EXPECT_EQ(ControlIn(near.err), "");
    for (const char* name : {"OP1.\\x1B]52;c;aGk=\\x07", "OP1.\\x0D\\u{202E}", "OP1.\\x9B2J"}) {
        EXPECT_NE(near.err.find(name), std::string::npos) << name << " in " << near.err;
    }
    const Captured listed = RunWithStandardErrorOn(Destination::Pipe, english, {"-n", "image.d88"},
                                                   folder.path(), "d88put", D88PUT_BINARY);
    EXPECT_EQ(ControlIn(listed.out, true), "");
    EXPECT_NE(listed.out.find("OP1.\\x1B]52;c;aGk=\\x07"), std::string::npos) << listed.out;
}
