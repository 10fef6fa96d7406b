// SPDX-License-Identifier: MIT
// Test support: scratch directories, files as bytes, and running a command the way a
// user does, with its standard output and standard error kept apart.
#ifndef D88CUT_TESTS_SUPPORT_H
#define D88CUT_TESTS_SUPPORT_H

#include <map>
#include <string>
#include <vector>

#include "console/console.h"
#include "imagegen/d88writer.h"

// The reader of a pipe or a file: Shift_JIS bytes of the Japanese forms.
inline constexpr TextReader kPipeReader = {TextEncoding::ShiftJis, MessageLanguage::Japanese};

namespace testing_support {

using d88gen::Bytes;

// A new empty directory, removed with everything in it at the end of its scope.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

Bytes ReadBytes(const std::string& path);
Bytes ToBytes(const std::string& text);

// The regular files in `dir` and their contents.
// The folder's record that d88cut and d88put keep beside the files; the listings below
// leave it out.
inline constexpr char kRecordName[] = ".d88base";

// The planned name that d88cut kept an earlier file of under `name` ("CHR2B" for
// "CHR2B.kept-3"), or empty when `name` is no kept copy's.
std::string KeptFrom(const std::string& name);

std::map<std::string, Bytes> ListFiles(const std::string& dir);

// The UTF-8 text of Shift_JIS bytes, as code page 932 reads them (a test failure, and
// what converted, where they are no such text).
std::string FromShiftJis(const std::string& bytes);

struct RunResult {
    int status = -1;  // exit status, or -1 when the process did not exit normally
    int signal = 0;   // the signal that ended the process, or 0
    Bytes out;        // standard output; both streams, in order, when they were shared
    Bytes err;
};

// The value of the environment variable `name`, or `fallback` where it is unset or empty.
std::string EnvOr(const char* name, const std::string& fallback);

// True when the platform under test ends text lines in CR LF (D88CUT_TEXT_CRLF=1, as
// the Windows build does), and what a text stream of it carries for `text`.
bool TextLinesEndInCrLf();
Bytes PlatformText(const std::string& text);

// True when the runner is Wine: the programs under test are the Windows build.
bool RunsUnderWine();

// D88CUT_RUNNER: a command prefix that runs the programs under test (an emulator, a
// memory checker), split into words; none when unset.
std::vector<std::string> RunnerWords();

// Runs the program `binary` as `name`, with `args` (argument 0 excluded) in `dir`,
// under the runner where one is set; a runner is looked up on the PATH.
RunResult RunTool(const std::string& binary, const std::string& name,
                  const std::vector<std::string>& args, const std::string& dir);

// Runs `program` with `args` as its argument vector (args[0] is what the program sees
// as its name) in the working directory `dir`, with no standard input.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const std::string& dir);

// What stands at one name of a directory, as lstat sees it: a regular file and its
// bytes, a symbolic link and its target (never followed), or a directory and, in
// `bytes`, the names it holds, one a line.
struct Entry {
    enum Kind { kFile, kLink, kDirectory, kOther } kind = kOther;
    Bytes bytes;
    unsigned mode = 0;  // permission bits
    bool operator==(const Entry& other) const
    {
        return kind == other.kind && bytes == other.bytes && mode == other.mode;
    }
    bool operator!=(const Entry& other) const { return !(*this == other); }
};

// Every name in `dir`, hidden ones included, with what stands there.
std::map<std::string, Entry> ListEntries(const std::string& dir);

// Where the program's standard output (and standard error) lead.
enum class Output {
    kSeparate,    // each to a file of its own
    kSharedFile,  // both to one file, as `>log 2>&1`: RunResult::out gets it
    kSharedPipe,  // both to one pipe, as `2>&1 | cat`: RunResult::out gets it
    kFull,        // standard output to /dev/full, standard error to a file
    kClosed,      // standard output closed, standard error to a file
};

// How RunToolWith runs the program, beyond what RunTool does.
struct RunOptions {
    bool unprivileged = false;         // as the user nobody when the test runs as root
    long fileSizeLimit = -1;           // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored; -1: none
    bool sizeSignalAtDefault = false;  // with the limit, SIGXFSZ left at its default (no core)
    int umask = -1;                    // the process's umask; -1: the test's own
    Output output = Output::kSeparate;
    std::vector<int> ignoredSignals;  // ignored when the program starts, as under nohup
};

// Empty when a program can be run without privileges: the test is not root, or it is,
// the user nobody exists to run as, and what nobody cannot reach of the programs (a
// clone under a mode-0700 directory) can be copied to a place of mode 0755 under
// /tmp; otherwise why not.
std::string WhyNotUnprivileged();
inline bool CanRunUnprivileged()
{
    return WhyNotUnprivileged().empty();
}

// The user and group that an unprivileged run runs as: nobody's, when the test runs as
// root, and the test's own otherwise.
unsigned UnprivilegedUser();
unsigned UnprivilegedGroup();

// RunTool with the process's user, file size limit and umask set as `options` say.
RunResult RunToolWith(const std::string& binary, const std::string& name,
                      const std::vector<std::string>& args, const std::string& dir,
                      const RunOptions& options);

// RunProgram with options: the one way the tests start a program. An unprivileged run
// takes copies of the program and of every executable file that argv names, in a
// scratch directory that nobody can reach, where nobody cannot reach the originals.
RunResult RunProgramWith(const std::string& program, const std::vector<std::string>& argv,
                         const std::string& dir, const RunOptions& options);

// A program started and not yet waited for (as the tool is, under its runner, by
// RunToolWith), to be sent a signal while it runs; never as another user.
struct Started {
    int pid = -1;
    int pipe = -1;  // the read end for Output::kSharedPipe
    std::string dir;
};
Started StartToolWith(const std::string& binary, const std::string& name,
                      const std::vector<std::string>& args, const std::string& dir,
                      const RunOptions& options);
RunResult WaitFor(const Started& started);

// Whether strace runs here (a container may forbid tracing), for the tests that make
// a read of the image fail.
bool StraceRuns();

// The words that run a command under strace with its `when`th read of the file at
// `path` (counted from 1, reads of other files not counted) failing with EIO; with
// `when` 0, nothing fails and, where `log` is given, the reads of `path` and the seeks
// before them are written to `log`.
std::vector<std::string> StraceReadsOf(const std::string& path, std::size_t when,
                                       const std::string& log = "/dev/null");

}  // namespace testing_support

#endif
